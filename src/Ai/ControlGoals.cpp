// The planner's goals: the scenario's objective hexes, the balance of strength around each, and
// the weights that make the goals where the side is relatively strongest the likeliest targets.

#include "src/Ai/Control.h"
#include "src/Base/Misc.h"

namespace {

// Counters that add no strength: routed, uncrewed or spiked.
constexpr unsigned NoStrength = CounterRouted | CounterUncrewed | CounterSpiked;
// A counter with guns and a strength of 4 counts as 100, the same as a counter without guns at
// 100.
constexpr int GunWeight = 25;
constexpr int Exhausted = 2;
constexpr int Tired = 1;

} // namespace

// The cuts are applied in turn with integer division. A disrupted, tired counter with guns and
// strength 3 gives 75, then 37, then 18. A counter without guns at strength 1 drops to 0 as soon
// as it is disrupted.
int Control::EffectiveStrength(const Counter &counter) const
{
    if (counter._item == nullptr || counter.Has(NoStrength)) return 0;
    const int level = FatigueLevel(counter);
    if (level >= Exhausted) return 0;
    int strength = counter._strength;
    if (counter._item->HasGuns()) strength *= GunWeight;
    if (counter.IsDisrupted()) strength /= 2;
    if (level == Tired) strength /= 2;
    return strength;
}

// Signed sum seen from the given side: its own units add, units of any other side subtract.
// Stacked items that are not units are passed over, and a hex off the map counts as even.
int Control::BalanceAt(int side, int x, int y) const
{
    if (!IsOnMap(x, y)) return 0;
    int balance = 0;
    for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next) {
        const Counter &c = n->_value;
        if (c._item == nullptr || c._item->Type() != ItemUnit) continue;
        const int strength = EffectiveStrength(c);
        balance += c._item->_side == side ? strength : -strength;
    }
    return balance;
}

// Scans the whole map for the nearest hex held by the side. The result is 0 when the hex itself is
// held by it and FarAway when the side holds nothing.
int Control::DistanceFromSide(int side, int x, int y) const
{
    int best = FarAway;
    for (int hx = 0; hx < Width(); ++hx) {
        for (int hy = 0; hy < Height(); ++hy) {
            if (HexSide(hx, hy) != side) continue;
            const int d = HexDistance(hx, hy, x, y);
            if (d < best) best = d;
        }
    }
    return best;
}

// Appends in x, then y order. DrawEnemyGoal depends on that order, because it adds up weights
// along the list.
void Control::BuildGoals(List<Goal> &goals) const
{
    goals.Clear();
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            const Objective &objective = _objectives[x][y];
            if (objective.Value(Phase::Turn()) > 0) goals.Append(Goal(objective, HexCoord(x, y)));
        }
    }
}

// Overwrites balance and contested flag but leaves the weight alone, so WeighGoals has to run
// afterwards.
void Control::EvaluateGoals(int side, List<Goal> &goals) const
{
    const int r = _aidata._engagement_radius;
    const int enemy = 1 - side;
    for (auto *n = goals.Head(); n != nullptr; n = n->_next) {
        Goal &goal = n->_value;
        goal._balance = 0;
        goal._contested = false;
        const int owner = goal.Owner();
        // Both ranges start empty, with the maximum below the minimum.
        int min_x = 0;
        int max_x = -1;
        int min_y = 0;
        int max_y = -1;
        ClampRange(goal._hex._x, goal._hex._y, r, min_x, max_x, min_y, max_y);
        for (int x = min_x; x <= max_x; ++x) {
            for (int y = min_y; y <= max_y; ++y) {
                const int held = HexSide(x, y);
                // The clamped ranges form a rectangle, so the distance test cuts it down to the
                // radius. Hexes with side -1 add nothing.
                if (held == -1 || HexDistance(x, y, goal._hex._x, goal._hex._y) > r) continue;
                goal._balance += BalanceAt(side, x, y);
                // One hex of the opposing side within the radius is enough. A goal owned by
                // neither side stays uncontested.
                if ((owner == enemy && held == side) || (owner == side && held == enemy))
                    goal._contested = true;
            }
        }
        // PrimeOrders calls this before it has checked the side, and the order lists exist per
        // side, so another value must stop here.
        if (side != 0 && side != 1) continue;
        // Formations told to defend near the goal count while still on their way.
        for (const auto *o = _orderset.Orders(side).Head(); o != nullptr; o = o->_next) {
            const Order &order = o->_value;
            if (order._objective.IsNone() || !Order::IsDefend(order._type)) continue;
            if (HexDistance(order._objective, goal._hex) > r || order._box.IsEmpty()) continue;
            for (int x = order._box._x_min; x <= order._box._x_max; ++x) {
                for (int y = order._box._y_min; y <= order._box._y_max; ++y) {
                    // Hexes inside the radius were handled by the first pass. Adding them again
                    // would count their units twice.
                    if (SideAt(x, y) != side || HexDistance(x, y, goal._hex._x, goal._hex._y) <= r)
                        continue;
                    for (const HexStack::Node *u = _units[x][y].Head(); u != nullptr;
                         u = u->_next) {
                        const Counter &c = u->_value;
                        if (c._item == nullptr || c._item->Type() != ItemUnit) continue;
                        // The order's box may also hold units of other formations, which are not
                        // bound for this goal.
                        if (c.Formation() == order._formation)
                            goal._balance += EffectiveStrength(c);
                    }
                }
            }
        }
    }
}

// Scales the enemy goals linearly between their lowest and highest balance. Balances of -100, 0
// and 300 give weights 0, 0.25 and 1. The side's own goals get 0, and goals owned by neither side
// keep the weight they had.
void Control::WeighGoals(int side, List<Goal> &goals) const
{
    const int enemy = 1 - side;
    bool any = false;
    int lo = 0;
    int hi = 0;
    for (const auto *n = goals.Head(); n != nullptr; n = n->_next) {
        if (n->_value.Owner() != enemy) continue;
        const int b = n->_value._balance;
        // The first enemy goal sets both bounds. Starting from 0 instead would distort the scale
        // when all balances lie on one side of zero.
        if (!any || b < lo) lo = b;
        if (!any || b > hi) hi = b;
        any = true;
    }
    for (auto *n = goals.Head(); n != nullptr; n = n->_next) {
        Goal &goal = n->_value;
        // Equal bounds, as with a single enemy goal, would divide by zero, so those goals all get
        // full weight.
        if (goal.Owner() == enemy)
            goal._weight = hi == lo ? 1.0 : static_cast<double>(goal._balance - lo) / (hi - lo);
        else if (goal.Owner() == side)
            goal._weight = 0.0;
    }
}

// Suppose the list holds an uncontested goal of weight 0.5, then contested ones of 0.25 and 0.75.
// The total is 1.0 and the running sums are 0.5, 0.75 and 1.5, so a draw up to 0.75 picks the
// second goal and a higher one the third. Without a contested enemy goal the one nearest to the
// side's hexes is taken; null means the enemy owns none.
Goal *Control::DrawEnemyGoal(int side, List<Goal> &goals) const
{
    const int enemy = 1 - side;
    double total = 0.0;
    for (const auto *n = goals.Head(); n != nullptr; n = n->_next) {
        if (n->_value.Owner() == enemy && n->_value._contested) total += n->_value._weight;
    }
    const double draw = total * static_cast<double>(RandomFraction());
    // Uncontested goals earlier in the list add their weight too, favouring later contested ones.
    double running = 0.0;
    for (auto *n = goals.Head(); n != nullptr; n = n->_next) {
        Goal &goal = n->_value;
        if (goal.Owner() != enemy) continue;
        running += goal._weight;
        // With a total of 0 the draw is 0 as well, and the first contested goal wins even at
        // weight 0.
        if (goal._contested && running >= draw) return &goal;
    }
    return GoalNearestEnemy(enemy, goals);
}

// Picks the contested own goal with the lowest balance. A strictly lower balance replaces the best
// outright, and the chooser settles ties. Null means the side owns no goal at all.
Goal *Control::WeakestOwnGoal(int side, List<Goal> &goals) const
{
    RandomChooser chooser(TimeSeed());
    Goal *best = nullptr;
    for (auto *n = goals.Head(); n != nullptr; n = n->_next) {
        Goal &goal = n->_value;
        if (goal.Owner() != side || !goal._contested) continue;
        if (best == nullptr || goal._balance < best->_balance) {
            best = &goal;
            chooser.TakeBetter();
        } else if (goal._balance == best->_balance && chooser.Offer()) {
            best = &goal;
        }
    }
    return best != nullptr ? best : GoalNearestEnemy(side, goals);
}

// Measures from each of the owner's goals to the nearest hex of the other side; on a tie the
// earlier goal stays.
Goal *Control::GoalNearestEnemy(int owner, List<Goal> &goals) const
{
    const int other = 1 - owner;
    Goal *best = nullptr;
    int best_distance = FarAway;
    for (auto *n = goals.Head(); n != nullptr; n = n->_next) {
        Goal &goal = n->_value;
        if (goal.Owner() != owner) continue;
        const int d = DistanceFromSide(other, goal._hex._x, goal._hex._y);
        // The null test lets a goal at FarAway still be returned when the other side holds no hex.
        if (best == nullptr || d < best_distance) {
            best = &goal;
            best_distance = d;
        }
    }
    return best;
}

bool Control::EnemyHasGoal(const List<Goal> &goals) const
{
    const int enemy = 1 - CurrentSide();
    for (const auto *n = goals.Head(); n != nullptr; n = n->_next) {
        if (n->_value.Owner() == enemy) return true;
    }
    return false;
}
