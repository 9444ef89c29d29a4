// Order planning, top-down through the order of battle: priming the top formations from the
// side's posture, refining each queued order into its subordinates' orders, scripts, arrivals,
// withdrawal of spent formations and the reserve.

#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"

#include <vector>

namespace {

constexpr int PercentScale = 100;

// Checked before a side is used as an index into the per-side arrays and order lists.
bool ValidSide(int side)
{
    return side == 0 || side == 1;
}

} // namespace

// ---- helpers

bool Control::IsDue(const AIScript &script) const
{
    // An entry stays due after its date has passed, so it would apply again in each later planning
    // run if it were not removed from the list once used.
    return DateNotAfter(script._date, GetDate());
}

AIScriptList *Control::SelectedScripts()
{
    // An index outside the list, such as -1, means no script is in use. Callers treat null as
    // having no entries.
    if (_script_index < 0 || _script_index >= static_cast<int>(_scripts.size())) return nullptr;
    return &_scripts[static_cast<size_t>(_script_index)];
}

bool Control::UnderManualLeader(const Item *item) const
{
    if (item == nullptr || !ValidSide(item->_side) ||
        _manual_leaders[item->_side].Head() == nullptr)
        return false;
    // The walk starts at the parent, so a manual leader commanding the item itself does not count
    // here. What matters is the commander named in the current order of each formation above.
    for (const Item *up = item->_parent; up != nullptr; up = up->_parent) {
        const Order *order = _orderset.FindOrder(up);
        if (order != nullptr && IsManualLeader(order->_commander._item)) return true;
    }
    return false;
}

// An empty list also counts as having no orders.
bool Control::AllNoOrders(const List<Order> &list)
{
    for (const auto *n = list.Head(); n != nullptr; n = n->_next) {
        if (n->_value._type != OrderNone) return false;
    }
    return true;
}

// Compares effective with nominal strength in whole percent, rounded down: 45 of 200 gives 22. A
// formation with nominal strength 0 is never spent, which also avoids dividing by zero.
bool Control::IsSpent(const Assess &assessment, int type) const
{
    const int nominal = assessment.NominalTotal();
    if (nominal == 0) return false;
    const int p = assessment.EffectiveTotal() * PercentScale / nominal;
    // Under the extreme orders a formation fights on until the percentage rounds down to 0, as
    // with 1 of 200.
    if (type == OrderDefendExtreme || type == OrderAttackExtreme) return p == 0;
    if (assessment._all_cavalry) return p < _aidata._cavalry_spent;
    if (assessment._all_artillery) return p < _aidata._artillery_spent;
    return p < _aidata._infantry_spent;
}

// ---- orders from assessments

Order Control::OrderFromAssessment(const Assess &assessment, int type, int x, int y) const
{
    const BoundingBox &box = assessment._box;
    const unsigned flags = assessment.EffectiveTotal() != assessment.NominalTotal() ? 1U : 0U;
    return Order(assessment._formation, type, x, y, box._x_min, box._x_max, box._y_min, box._y_max,
                 assessment._commander, assessment._commander_hex._x, assessment._commander_hex._y,
                 flags);
}

Order Control::NoOrder(Item *item)
{
    return OrderFromAssessment(*_orderset.FindAssessment(item), OrderNone, -1, -1);
}

// Reads _goals, so the goals must have been built and evaluated first. If the item's side owns no
// goal, the result is an order of type none.
Order Control::DefendOrder(Item *item, int type)
{
    const Goal *goal = WeakestOwnGoal(item->_side, _goals);
    if (goal == nullptr) return NoOrder(item);
    return OrderFromAssessment(*_orderset.FindAssessment(item), type, goal->_hex._x, goal->_hex._y);
}

// Needs weighted goals, because the target is a random draw. Two calls with the same goals may
// give different objectives.
Order Control::AttackOrder(Item *item, int type)
{
    const Goal *goal = DrawEnemyGoal(item->_side, _goals);
    if (goal == nullptr) return NoOrder(item);
    return OrderFromAssessment(*_orderset.FindAssessment(item), type, goal->_hex._x, goal->_hex._y);
}

// Used for arriving formations; planned orders and unit scripts go through InstallOrderFirst. Both
// sort the current side's orders again and then call FirstOrder.
void Control::InstallOrder(const Order &order)
{
    (void)_orderset.ReplaceOrder(order);
    const int side = CurrentSide();
    if (ValidSide(side)) _orderset.SortOrders(side);
    FirstOrder();
}

void Control::InstallOrderFirst(const Order &order)
{
    (void)_orderset.ReplaceOrderFirst(order);
    const int side = CurrentSide();
    if (ValidSide(side)) _orderset.SortOrders(side);
    FirstOrder();
}

// ---- assessments and priming

void Control::RebuildAssessments()
{
    const int side = CurrentSide();
    if (!ValidSide(side)) return;
    // The old assessments go first, since the passes below add units to whatever is there.
    _orderset.ResetAssessments(side);
    if (const AIScriptList *scripts = SelectedScripts()) {
        for (const auto *n = scripts->_entries.Head(); n != nullptr; n = n->_next) {
            Item *item = n->_value._script._item;
            if (item == nullptr || item->_side != side || item->Type() <= ItemBrigade) continue;
            // Formations under a manual leader are left out, just as their script entries are
            // later spent without effect.
            if (!IsDue(n->_value._script) || UnderManualLeader(item)) continue;
            (void)_orderset.FindAssessment(item);
        }
    }
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            if (HexSide(x, y) != side) continue;
            for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next)
                _orderset.AddUnit(n->_value, x, y, false);
        }
    }
    for (const auto *r = Reinforcements(side).Head(); r != nullptr; r = r->_next) {
        const HexCoord hex = r->_value._hex;
        for (const auto *u = r->_value._units.Head(); u != nullptr; u = u->_next)
            _orderset.AddUnit(u->_value, hex._x, hex._y, true);
    }
    // A brigade without its own commander on the map borrows its parent's.
    std::vector<Item *> brigades;
    // The brigades are gathered before any is changed, because the next loop calls FindAssessment
    // and Add on the same set that is being walked here.
    for (const auto *n = _orderset.Assessments().Head(); n != nullptr; n = n->_next) {
        const Assess &a = n->_value;
        if (a._formation != nullptr && a._formation->Type() == ItemBrigade && !a._all_artillery &&
            a._commander_hex.IsNone())
            brigades.push_back(a._formation);
    }
    for (Item *brigade : brigades) {
        if (brigade->_parent == nullptr) continue;
        // Taken as a copy, so that the second FindAssessment call cannot disturb the parent's
        // data. The search goes one level up; if the parent has no commander on the map either,
        // the brigade stays without.
        const Assess parent = *_orderset.FindAssessment(brigade->_parent);
        if (parent._commander_hex.IsNone()) continue;
        _orderset.FindAssessment(brigade)->Add(parent._commander, parent._commander_hex._x,
                                               parent._commander_hex._y, false);
    }
    // Merging comes last, when units, reinforcements and borrowed commanders have all been added.
    _orderset.MergeAll(side);
}

// Existing orders other than attacks are kept. An attack is replaced once the current side holds
// its objective, provided the posture is not none and the enemy still owns a goal to turn to.
bool Control::NeedsNewOrder(const Item *item, const Order *order) const
{
    if (order == nullptr) return true;
    if (!Order::IsAttack(order->_type)) return false;
    const HexCoord objective = order->_objective;
    if (SideAt(objective._x, objective._y) != CurrentSide()) return false;
    const int posture = ValidSide(item->_side) ? _ai_posture[item->_side] : DefaultPosture;
    return posture != OrderNone && EnemyHasGoal(_goals);
}

Order Control::MakeOrder(Item *item)
{
    const Order *existing = _orderset.FindOrder(item);
    if (!NeedsNewOrder(item, existing)) return *existing;
    // A formation without nominal strength gets no objective, whatever the posture.
    if (_orderset.FindAssessment(item)->NominalTotal() <= 0) return NoOrder(item);
    const int posture = ValidSide(item->_side) ? _ai_posture[item->_side] : DefaultPosture;
    switch (posture) {
    case OrderDefendExtreme:
    case OrderDefend:
        return DefendOrder(item, posture);
    case OrderAttack:
    case OrderAttackExtreme:
        return AttackOrder(item, posture);
    default:
        return NoOrder(item);
    }
}

// The steps build on each other: orders are made from the assessments, and their objectives come
// from goals that have been built, evaluated and weighed in that order. One order for each top
// item of the side then enters _to_plan, which PlanOrders works off.
void Control::PrimeOrders()
{
    XC_TRACE(TraceMain);
    const int side = CurrentSide();
    // Stays off during planning; PlanOrders turns it on again at both of its exits.
    SetResetBeforeSearch(false);
    RebuildAssessments();
    BuildGoals(_goals);
    EvaluateGoals(side, _goals);
    WeighGoals(side, _goals);
    _to_plan.Clear();
    if (!ValidSide(side)) return;
    for (const auto &top : _ob._items) {
        Item *item = top.get();
        if (item == nullptr || item->_side != side) continue;
        const Order order = MakeOrder(item);
        _to_plan.Append(order);
        Trace("Prime", order);
    }
}

// ---- the planning loop

void Control::CollectSubordinates(const Order &order, List<Order> &list, bool &changed)
{
    list.Clear();
    changed = false;
    const Item *formation = order._formation;
    if (formation == nullptr || !formation->IsFormation()) return;
    Order own;
    if (!_orderset.CollectSubordinateOrders(formation, own, list)) own = Order();
    // Compares the queued order with the stored one, so this must happen before PlaceOrders
    // installs the queued order. Afterwards the two would match and the change would not reach the
    // subordinates.
    changed = own._type != order._type || own._objective != order._objective;
    const auto *compound = static_cast<const CompoundItem *>(formation);
    for (const auto &child : compound->_children) {
        Item *item = child.get();
        // Subordinate formations that have no order yet join the list with an order of type none,
        // so that planning can give them one.
        if (item == nullptr || !item->IsFormation() || _orderset.FindOrder(item) != nullptr)
            continue;
        list.Append(NoOrder(item));
    }
}

void Control::ApplyScriptEntry(Order &order, const AIScriptEntry &entry)
{
    order.Set(entry._script._order, entry._script._hex._x, entry._script._hex._y, OrderModeScript,
              entry._sequence);
}

// Due entries are applied in list order, so the last one wins when several name the same
// formation. Setting changed makes the new order reach the subordinates.
void Control::ApplyFormationScripts(Order &order, bool &changed)
{
    AIScriptList *scripts = SelectedScripts();
    if (scripts == nullptr || order._formation == nullptr) return;
    for (auto *n = scripts->_entries.Head(); n != nullptr;) {
        // The next node is fetched first because the current one may be removed below.
        auto *next = n->_next;
        const AIScriptEntry &entry = n->_value;
        Item *item = entry._script._item;
        if (item == order._formation && item->IsFormation() && IsDue(entry._script)) {
            // Under a leader the player commands the entry is spent without effect.
            if (!UnderManualLeader(item)) {
                ApplyScriptEntry(order, entry);
                Trace("SCR 1", order);
                changed = true;
            }
            scripts->_entries.Remove(n);
        }
        n = next;
    }
}

// Handles items that are not formations. Unlike formation entries, those under a manual leader
// stay in the list and can still apply once that leader is gone.
void Control::ApplyUnitScripts()
{
    AIScriptList *scripts = SelectedScripts();
    if (scripts == nullptr) return;
    const int side = CurrentSide();
    for (auto *n = scripts->_entries.Head(); n != nullptr;) {
        auto *next = n->_next;
        // Copied, unlike the reference in ApplyFormationScripts.
        const AIScriptEntry entry = n->_value;
        Item *item = entry._script._item;
        if (item != nullptr && item->_side == side && !item->IsFormation() &&
            IsDue(entry._script) && !UnderManualLeader(item)) {
            Order order = NoOrder(item);
            ApplyScriptEntry(order, entry);
            Trace("SCR 2", order);
            // Installed directly instead of queued, as a single unit has no subordinates to plan
            // for.
            InstallOrderFirst(order);
            scripts->_entries.Remove(n);
        }
        n = next;
    }
}

void Control::PlanSubordinates(const Order &order, List<Order> &list, bool changed)
{
    if (order._type != OrderNone) {
        if (order._formation != nullptr && order._formation->Type() == ItemArmy && _army_plan)
            PlanArmy(order, list, changed);
        else
            DeploySubordinates(order, list, changed);
    } else if (changed) {
        // An order that has just become none is passed down by clearing the subordinates' orders.
        // If it was none before, their orders stand.
        for (auto *n = list.Head(); n != nullptr; n = n->_next)
            n->_value.Set(OrderNone, -1, -1, OrderModeDefault, 0);
    }
}

void Control::PlanArmy(const Order &order, List<Order> &list, bool changed)
{
    const int t = order._type;
    // A changed attack order assigns goals again even when subordinates already have orders. A
    // changed defence order does not: goals are handed out only while all subordinates are without
    // orders.
    if (Order::IsAttack(t) && (AllNoOrders(list) || changed))
        AssignAttackGoals(order, list);
    else if (Order::IsDefend(t) && AllNoOrders(list))
        AssignDefendGoals(order, list);
    if (t != OrderNone) PlaceArrivedSubordinates(order, list);
}

List<Order>::Node *Control::NearestSubordinate(List<Order> &list, int type, int x, int y)
{
    // For a plain OrderAttack, subordinates that already have orders are considered too, so the
    // caller must decide whether to replace them.
    const bool only_unordered =
        type == OrderDefendExtreme || type == OrderDefend || type == OrderAttackExtreme;
    List<Order>::Node *best = nullptr;
    int best_distance = FarAway;
    for (auto *n = list.Head(); n != nullptr; n = n->_next) {
        const Order &order = n->_value;
        if (order._formation == nullptr) continue;
        if (only_unordered && order._type != OrderNone) continue;
        const Assess *a = _orderset.FindAssessment(order._formation);
        // A subordinate with no nominal strength cannot take a goal. Distance is measured from the
        // centre of its assessment.
        if (a->NominalTotal() <= 0) continue;
        const int d = HexDistance(a->Centre(), HexCoord(x, y));
        if (best == nullptr || d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    return best;
}

// The first goal is the army's own objective, later ones are drawn at random, and each goes to the
// subordinate nearest to it. The loop stops as soon as the nearest one has been assigned already
// or is busy, even if others are still free.
void Control::AssignAttackGoals(const Order &order, List<Order> &list)
{
    HexCoord g = order._objective;
    if (g.IsNone() || order._formation == nullptr) return;
    const int side = order._formation->_side;
    const int t = order._type;
    // Each subordinate is assigned at most once: when every goal drawn lies on a hex the side
    // already holds, the nearest subordinate would otherwise be re-assigned for ever.
    std::vector<const List<Order>::Node *> assigned;
    for (;;) {
        List<Order>::Node *q = NearestSubordinate(list, t, g._x, g._y);
        if (q == nullptr) return;
        for (const auto *done : assigned) {
            if (done == q) return;
        }
        const Order &current = q->_value;
        // An existing order is replaced only when the current side holds its objective. Otherwise
        // the subordinate is still on its task and the assignment ends.
        if (current._type != OrderNone &&
            SideAt(current._objective._x, current._objective._y) != CurrentSide())
            return;
        q->_value.Set(t, g._x, g._y, OrderModeArmyAttack, 0);
        assigned.push_back(q);
        const Goal *next = DrawEnemyGoal(side, _goals);
        if (next == nullptr) return;
        g = next->_hex;
    }
}

// Starts with the army's objective and ends as soon as the chosen subordinate is neither all
// cavalry nor all artillery.
void Control::AssignDefendGoals(const Order &order, List<Order> &list)
{
    HexCoord g = order._objective;
    if (g.IsNone() || order._formation == nullptr) return;
    const int side = order._formation->_side;
    const int t = order._type;
    for (;;) {
        List<Order>::Node *q = NearestSubordinate(list, t, g._x, g._y);
        if (q == nullptr) return;
        if (q->_value._type == OrderNone) q->_value.Set(t, g._x, g._y, OrderModeArmyDefend, 0);
        // Cavalry and guns do not hold a goal alone: the next goal gets a subordinate too.
        const Assess *a = _orderset.FindAssessment(q->_value._formation);
        if (!a->_all_cavalry && !a->_all_artillery) return;
        const Goal *next = WeakestOwnGoal(side, _goals);
        if (next == nullptr) return;
        // Only unordered subordinates qualify for defence, so q is not met again.
        g = next->_hex;
    }
}

void Control::OrderForArrival(const Assess &assessment)
{
    Item *formation = assessment._formation;
    if (formation == nullptr) return;
    const Order *existing = _orderset.FindOrder(formation);
    // An arriving formation that already has an order other than none keeps it.
    if (existing != nullptr && existing->_type != OrderNone) return;
    const int side = formation->_side;
    int type = OrderDefend;
    Goal *goal = WeakestOwnGoal(side, _goals);
    // Without a goal of its own to defend, the side sends the arrival to attack an enemy goal. If
    // there are no goals for either side, it attacks towards the middle of the map: hex 20, 15 on
    // a map of 40 by 30.
    if (goal == nullptr) {
        type = OrderAttack;
        goal = DrawEnemyGoal(side, _goals);
    }
    HexCoord hex(Width() / 2, Height() / 2);
    if (goal != nullptr) {
        // Counts the newcomer at its goal at once, so that the next arrival sees the new balance.
        // With contested goals at -50 and -20, an arrival of strength 40 raises the first to -10,
        // and the next formation goes to the second.
        goal->_balance += assessment.EffectiveTotal();
        hex = goal->_hex;
    }
    InstallOrder(OrderFromAssessment(assessment, type, hex._x, hex._y));
}

void Control::PlanArrivals()
{
    // The assessments are copied out first, because OrderForArrival changes the order set while
    // the arrivals are worked through.
    std::vector<Assess> arrived;
    for (const auto *n = _orderset.Assessments().Head(); n != nullptr; n = n->_next) {
        if (n->_value._arrived && n->_value.NominalTotal() > 0) arrived.push_back(n->_value);
    }
    for (const Assess &a : arrived)
        OrderForArrival(a);
}

// Walks away from the enemy one hex at a time until the contact distance is reached or no usable
// neighbour lies farther off. Each step strictly increases the distance, so the walk cannot
// circle. A start already at contact distance comes back unchanged.
HexCoord Control::FallBackHex(HexCoord start, bool gunboats) const
{
    RandomSC generator(DecisionValue());
    const int contact = _aidata._contact_distance;
    HexCoord p = start;
    while (EnemyDistance(p._x, p._y) < contact) {
        // The chooser is new for each step because the candidates are new; the generator behind it
        // is shared by the whole walk.
        RandomChooser chooser(&generator);
        HexCoord choice;
        bool found = false;
        const int here = EnemyDistance(p._x, p._y);
        // Directions are single bits, so doubling runs through the six neighbours as 1, 2, 4, 8,
        // 16 and 32.
        for (int d = 1; d <= 32; d <<= 1) {
            HexCoord n;
            if (!Neighbour(DirectionSet(d), p._x, p._y, n)) continue;
            if (EnemyDistance(n._x, n._y) <= here || IsUnusableSpot(n._x, n._y, gunboats)) continue;
            if (chooser.Offer()) {
                choice = n;
                found = true;
            }
        }
        if (!found) break;
        p = choice;
    }
    return p;
}

void Control::FallBack(Order &order, HexCoord centre, bool gunboats)
{
    const HexCoord h = FallBackHex(centre, gunboats);
    if (!IsOnMap(h._x, h._y)) return;
    // A formation without an order falls back to defend; any other order keeps its type and
    // changes objective. If the hex found is off the map, the order is left as it was.
    const int type = order._type == OrderNone ? OrderDefend : order._type;
    order.Set(type, h._x, h._y, OrderModeFallBack, 0);
}

void Control::WithdrawSpent()
{
    std::vector<Assess> assessments;
    for (const auto *n = _orderset.Assessments().Head(); n != nullptr; n = n->_next)
        assessments.push_back(n->_value);
    const int contact = _aidata._contact_distance;
    for (auto it = assessments.rbegin(); it != assessments.rend(); ++it) {
        const Assess &a = *it;
        if (a._formation == nullptr) continue;
        const int kind = a._formation->Type();
        if (kind != ItemDivision && kind != ItemBrigade) continue;
        const HexCoord c = a.Centre();
        if (c.IsNone()) continue;
        const int distance = EnemyDistance(c._x, c._y);
        if (distance > contact) continue;
        // Points into the order set, so FallBack changes the stored order in place. The orders of
        // subordinates are not touched here.
        Order *order = _orderset.FindOrder(a._formation);
        if (order == nullptr) continue;
        // The player's leaders decide on withdrawal themselves, except where the commander is a
        // replacement leader.
        if (IsManualLeader(order->_commander._item) &&
            !order->_commander.Has(CounterReplacementLeader))
            continue;
        if (!IsSpent(a, order->_type)) continue;
        // At exactly the contact distance the order stays, since FallBackHex would just return the
        // centre.
        if (distance < contact) FallBack(*order, c, a._all_gunboats);
    }
}

// Candidates are brigades with no active order whose commander is in column and has a known hex.
// The result points into the order set, so the caller changes the stored order directly.
Order *Control::NearestColumnBrigade(HexCoord goal)
{
    const int side = CurrentSide();
    if (!ValidSide(side)) return nullptr;
    Order *best = nullptr;
    int best_distance = FarAway;
    for (auto *n = _orderset.Orders(side).Head(); n != nullptr; n = n->_next) {
        Order &order = n->_value;
        if (order._type != OrderNone || order._formation == nullptr ||
            order._formation->Type() != ItemBrigade || !order._commander.IsColumn())
            continue;
        if (order._commander_hex.IsNone()) continue;
        const int d = HexDistance(order._commander_hex, goal);
        if (best == nullptr || d < best_distance) {
            best = &order;
            best_distance = d;
        }
    }
    return best;
}

void Control::CommitReserve()
{
    const Goal *goal = WeakestOwnGoal(CurrentSide(), _goals);
    // A reserve moves only when the weakest goal has a negative balance. Arrivals have already
    // been added by then, so a reinforced goal may no longer need it. One brigade at most is sent
    // per call.
    if (goal == nullptr || goal->_balance >= 0) return;
    Order *reserve = NearestColumnBrigade(goal->_hex);
    if (reserve != nullptr)
        reserve->Set(OrderAttack, goal->_hex._x, goal->_hex._y, OrderModeReserve, 0);
}

// Returns true when the player has to decide: order and list then hold the case, which stays in
// the queue until PlaceOrders is called with the result. Calling this again without PlaceOrders
// brings up the same order. False means planning is complete.
bool Control::PlanOrders(Order &order, List<Order> &list)
{
    XC_TRACE(TraceMain);
    while (_to_plan.Head() != nullptr) {
        // Takes the tail of the queue, where PlaceOrders adds subordinates, so planning goes depth
        // first. With A and B queued, B is taken first; its subordinates B1 and B2 follow A in the
        // queue, and B2, then B1, are planned before A.
        order = _to_plan.Head()->_last->_value;
        Trace("Need", order);
        bool changed = false;
        CollectSubordinates(order, list, changed);
        ApplyFormationScripts(order, changed);
        const Counter &commander = order._commander;
        if (IsManualLeader(commander._item) && !commander.Has(CounterReplacementLeader) &&
            commander._item != order._formation) {
            // The player sets this order and its subordinates' orders.
            SetResetBeforeSearch(true);
            return true;
        }
        PlanSubordinates(order, list, changed);
        PlaceOrders(order, list);
    }
    // These steps need the finished orders: arrivals fill gaps that planning left, and withdrawal
    // then overrides the objectives of spent formations.
    PlanArrivals();
    WithdrawSpent();
    // Unit scripts wait in the list until a movement phase, even if their date has passed.
    if (CurrentPhase() == MovementPhase) {
        CommitReserve();
        ApplyUnitScripts();
    }
    SetResetBeforeSearch(true);
    return false;
}

void Control::PlaceOrders(const Order &order, const List<Order> &list)
{
    // The planned order must leave the queue before the subordinates are appended; afterwards the
    // tail would be one of them and the wrong entry would go.
    if (_to_plan.Head() != nullptr) _to_plan.Remove(_to_plan.Head()->_last);
    InstallOrderFirst(order);
    for (const auto *n = list.Head(); n != nullptr; n = n->_next) {
        // Planning must never meet an order without a formation.
        if (n->_value._formation == nullptr) continue;
        _to_plan.Append(n->_value);
        Trace("Place", n->_value);
    }
}
