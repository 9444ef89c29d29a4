// The computer opponent's unit actions: what each unit of an order does where it stands, one
// action per step, and the tests that decide it.

#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/AIMove.h"
#include "src/Base/Hex.h"
#include "src/Base/Side.h"

namespace {

// An entrenching unit in column stops when the enemy comes this close; one building
// breastworks only when the enemy is adjacent or one hex beyond.
constexpr int TrenchStopDistance = 10;
// Bridge repair uses the same limit, and at night it is also the lower bound for starting
// breastworks, so works begun at night are not stopped again at the distance where they were
// begun.
constexpr int BreastworksStopDistance = 2;
// A wagon kept under fire stays this many hexes farther away.
constexpr int WagonFiredOnMargin = 3;
// Bounds only the search for units short of ammunition; the search for a commander that follows it
// covers the whole map.
constexpr int WagonSearchRadius = 15;
// Infantry walks at most this far to cover exposed guns, on a path of fewer steps than this.
constexpr int SupportRadius = 3;
constexpr int SupportMaxSteps = 4;
// Exposure of guns of a defence order is judged this many times the exposure distance.
constexpr int DefendExposureFactor = 3;
constexpr int ExposureFactor = 2;
// Guns with friends this close are covered.
constexpr int CoverRadius = 3;
// A gunboat within this distance of an objective stays; else it heads for the nearest one.
constexpr int GunboatObjectiveRadius = 6;
constexpr int GunboatStopDistance = 2;
constexpr double PercentBase = 100.0;

// The hex nearest to `hex` within `radius`, other than `hex`, that `wanted` accepts; among equal
// distances the chooser decides, each further one replacing the choice when it draws true.
template <class Wanted>
HexCoord NearestHexWhere(const Map &map, HexCoord hex, int radius, RandomChooser &chooser,
                         Wanted wanted)
{
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    // The range is a square of columns and rows, so its corners can lie farther away than the
    // radius; the distance test inside the loop cuts them off.
    map.ClampRange(hex._x, hex._y, radius, min_x, max_x, min_y, max_y);
    HexCoord best;
    // Starting one beyond the radius makes the first accepted hex strictly nearer, so it takes the
    // branch that sets the choice outright and never depends on a draw.
    int best_distance = radius + 1;
    for (int x = min_x; x <= max_x; ++x) {
        for (int y = min_y; y <= max_y; ++y) {
            const HexCoord here(x, y);
            const int distance = HexDistance(hex, here);
            // The cheap tests come first because the predicate may walk stacks or even scan the
            // map. A hex farther than the best so far is dropped before the predicate is asked.
            if (here == hex || distance > radius || distance > best_distance) continue;
            if (!wanted(here)) continue;
            if (distance < best_distance) {
                best = here;
                best_distance = distance;
                chooser.TakeBetter();
            } else if (chooser.Offer()) {
                best = here;
            }
        }
    }
    // Stays a default coordinate when nothing was accepted; callers test it with IsNone.
    return best;
}

// A counter without an item is of no kind, so after a true result the caller may read the item
// without another null test.
bool IsKind(const Counter &counter, int kind)
{
    return counter._item != nullptr && counter._item->Type() == kind;
}

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

// Leaders, wagons and gunboats all give ArmNone, so a test for infantry or cavalry also rules out
// everything that is not an ordinary unit.
int Arm(const Counter &counter)
{
    return IsKind(counter, ItemUnit) ? counter._item->Arm() : ArmNone;
}

bool IsFootOrHorse(const Counter &counter)
{
    const int arm = Arm(counter);
    return arm == ArmInfantry || arm == ArmCavalry;
}

// The second half of the test matches a counter that is itself the formation's item. With a null
// formation the first half still matches counters that have no formation.
bool IsFormationOf(const Counter &counter, const Item *formation)
{
    return counter._item != nullptr &&
           (counter.Formation() == formation || counter._item == formation);
}

} // namespace

// ---- the hex and its units

int AIMove::PositionInHex(HexCoord hex, const Counter &counter) const
{
    // Positions count from 1 at the head of the stack, and 0 means that the counter is not in this
    // hex. Counters are matched by item, so a copy finds its original.
    if (!IsOnMap(hex._x, hex._y)) return 0;
    int position = 0;
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
        ++position;
        if (n->_value._item == counter._item) return position;
    }
    return 0;
}

int AIMove::UnitActionCount(const Item *item) const
{
    // Looks the item up without inserting it, so one that has not acted yet counts as 0 and leaves
    // no entry behind.
    const auto found = _unit_actions.find(item);
    return found == _unit_actions.end() ? 0 : found->second;
}

// Performs at most one action for the current hex and returns at once after it. The action may
// have moved counters out of this stack, so the walk along the nodes must not go on after a
// success.
bool AIMove::HexActions(Order &order, List<HexCoord> &hexes)
{
    const HexCoord hex = _current_hex;
    if (!IsOnMap(hex._x, hex._y) || HexSide(hex._x, hex._y) != CurrentSide()) return false;
    const int side = CurrentSide();
    int position = 0;
    for (HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
        ++position;
        Counter &unit = n->_value;
        const Item *item = unit._item;
        if (item == nullptr) continue;
        // A unit of the formation with no movement left falls through to the captured-gun branch,
        // where the side test passes over it if it belongs to the side to move.
        if (IsFormationOf(unit, order._formation) &&
            unit._movement_used < MovementAllowance(unit)) {
            if (!MayUnitAct(item)) continue;
            // The counter may leave the hex: its copy keeps what the withdrawal needs.
            const Counter before = unit;
            if (UnitActions(unit, order, hexes) || RoutedWithdrawal(before, hex, hexes)) {
                ++_unit_actions[item];
                return true;
            }
            hexes.Clear();
        } else if (item->_side != side) {
            // Reached for items of another side lying in a hex that the side to move holds, which
            // is how captured guns appear in a stack.
            if (!MayUnitAct(item)) continue;
            if (SpikeCapturedGuns(unit, position, hex, hexes)) {
                ++_unit_actions[item];
                return true;
            }
            hexes.Clear();
        }
    }
    return false;
}

// Tries the actions in a fixed order of priority and stops at the first that succeeds, so a unit
// standing next to an enemy objective takes it before it thinks of deploying or entrenching.
// Changing the order changes the behaviour of the computer player.
bool AIMove::UnitActions(Counter &unit, Order &order, List<HexCoord> &hexes)
{
    XC_TRACE(TraceFrequent);
    const HexCoord hex = _current_hex;
    const int position = PositionInHex(hex, unit);
    if (position == 0) return false;
    // Each action works on a copy: a counter that moves leaves its node behind.
    const Counter u = unit;
    const bool night = IsNight();
    // A failed attempt may already have added hexes to the list; clearing them here keeps the next
    // attempt from reporting a walk that did not happen. The conditions before each action
    // short-circuit, so an action that does not apply is not called at all.
    const auto tried = [&hexes](bool acted) {
        if (!acted) hexes.Clear();
        return acted;
    };
    if (tried(IsKind(u, ItemLeader) && LeaderAction(u, position, hex, hexes))) return true;
    if (tried(IsKind(u, ItemUnit) && TakeAdjacentObjective(u, position, hex, hexes))) return true;
    if (tried(IsKind(u, ItemSupply) && MayOrderAct(order) && WagonAction(u, position, hex, hexes)))
        return true;
    // Covering guns, deploying, pulling guns back and unlimbering are left out at night. Leaders,
    // objectives, wagons, facing, works, gunboats, recrewing and repairs go on.
    if (tried(!night && SupportArtillery(u, position, hex, hexes))) return true;
    if (tried(!night && ShouldDeploy(u, hex) && FormationAction(u, hex, hexes))) return true;
    if (tried(FacingAction(u, hex, hexes))) return true;
    if (tried(!night && IsExposedGunUnit(u, hex) && ArtilleryWithdrawal(position, hex, hexes)))
        return true;
    if (tried(!night && UnlimberAction(u, position, hex, hexes))) return true;
    // This action gets the live counter, not the copy, because it sets the column flag on the
    // counter before it starts a trench.
    if (tried(EntrenchAction(unit, position, hex, hexes))) return true;
    if (tried(GunboatAction(u, position, hex, hexes))) return true;
    if (tried(RecrewAction(u, position, hex, hexes))) return true;
    return tried(BridgeRepairAction(u, position, hex, hexes));
}

bool AIMove::RoutedWithdrawal(const Counter &unit, HexCoord hex, List<HexCoord> &hexes)
{
    const int contact = _aidata._contact_distance;
    if (!unit.IsRouted() || EnemyDistance(hex._x, hex._y) >= contact) return false;
    const Item *formation = unit.Formation();
    // Stays true only if each gunless unit in the hex is routed and has not moved yet. Leaders
    // then go along; if even one steady unit remains, the leaders stay with it.
    bool all_routed = true;
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
        const Counter &c = n->_value;
        if (IsKind(c, ItemUnit) && !HasGuns(c) && (!c.IsRouted() || c._movement_used != 0))
            all_routed = false;
    }
    int selection[MaxSelection];
    int count = 0;
    int position = 0;
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head();
         n != nullptr && count < MaxSelection; n = n->_next) {
        ++position;
        const Counter &c = n->_value;
        const bool routed_here =
            c.Formation() == formation && c.IsRouted() && c._movement_used == 0;
        // Selects the routed, unmoved units of the same formation as one group. With two routed
        // units and one steady unit in the stack, the two leave and the leader stays.
        if (routed_here || (all_routed && c.IsLeader())) selection[count++] = position;
    }
    // Possible when the unit that brought us here has already spent movement, since it is then not
    // selected itself.
    if (count == 0) return false;
    return Withdraw(hex, selection, count, contact, hexes);
}

bool AIMove::SpikeCapturedGuns(const Counter &unit, int position, HexCoord hex,
                               List<HexCoord> &hexes)
{
    // Only guns take the mark: anything else would be "spiked" again at every step.
    if (unit.Has(CounterSpiked) || !HasGuns(unit)) return false;
    const int selection[] = {position};
    if (!SpikeBattery(hex._x, hex._y, selection, 1)) return false;
    ActionReport("Spiking artillery", hex, unit);
    hexes.Append(hex);
    AskTripWire(hex);
    return true;
}

// ---- 1: leaders

bool AIMove::HasGunlessUnitOnShownMap(const Item *formation) const
{
    // Scans the whole map but looks only into hexes that show their units. Units of subordinate
    // formations count too, through Item::Contains.
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            if (HexSide(x, y) != formation->_side || !HexShowsUnits(x, y)) continue;
            for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next) {
                const Counter &c = n->_value;
                if (IsKind(c, ItemUnit) && !HasGuns(c) && Item::Contains(formation, c.Formation()))
                    return true;
            }
        }
    }
    return false;
}

bool AIMove::HoldsUnitOf(HexCoord hex, const Item *formation) const
{
    if (formation == nullptr || HexSide(hex._x, hex._y) != formation->_side) return false;
    // Guns count as a place for the leader only when the formation shows no gunless unit anywhere.
    // The leader of a pure artillery formation may thus stay with a battery, while one of a mixed
    // formation looks for its infantry or cavalry.
    bool guns_count = false;
    bool guns_known = false;
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
        const Counter &c = n->_value;
        if (!IsKind(c, ItemUnit) || !Item::Contains(formation, c.Formation())) continue;
        if (!HasGuns(c)) return true;
        // The answer needs a scan of the whole map, so it is worked out at the first battery met
        // and kept for the others in the stack.
        if (!guns_known) {
            guns_count = !HasGunlessUnitOnShownMap(formation);
            guns_known = true;
        }
        if (guns_count) return true;
    }
    return false;
}

HexCoord AIMove::NearestHexHolding(HexCoord hex, const Item *formation, int min_distance) const
{
    RandomChooser chooser(DecisionValue());
    // The enemy distance is tested before the stack because it is the cheaper test. With a minimum
    // of 0 it lets every hex through, and only the presence of the formation decides.
    return NearestHexWhere(*this, hex, _aidata._enemy_horizon, chooser, [&](HexCoord here) {
        return EnemyDistance(here._x, here._y) >= min_distance && HoldsUnitOf(here, formation);
    });
}

bool AIMove::LeaderAction(const Counter &unit, int position, HexCoord hex, List<HexCoord> &hexes)
{
    const Item *formation = unit.Formation();
    if (formation == nullptr) return false;
    const int range = LeaderMoveRange(unit);
    const int distance = EnemyDistance(hex._x, hex._y);
    const bool high = formation->Type() == ItemArmy || formation->Type() == ItemCorps;
    const Item *parent = formation->_parent;
    // A leader is misplaced in two cases: an army or corps leader with the enemy inside his range,
    // or any leader whose hex holds no unit of his formation or of its parent. A division leader
    // who stands with his troops stays, however near the enemy is.
    const bool misplaced =
        (high && distance < range) ||
        (!HoldsUnitOf(hex, formation) && (parent == nullptr || !HoldsUnitOf(hex, parent)));
    if (!misplaced) return false;
    // Army and corps leaders first try the centre of their troops, and only if it lies at least
    // their range from the enemy. If that fails they go on to the search that the lower leaders
    // use.
    if (high) {
        const HexCoord centre = FriendlyCentre(hex._x, hex._y, range, formation, 0);
        if (!centre.IsNone() && centre != hex && EnemyDistance(centre._x, centre._y) >= range &&
            MoveLeader(unit, hex, centre, hexes))
            return true;
        hexes.Clear();
    }
    const int min_distance = high ? _aidata._contact_distance : 0;
    HexCoord goal = NearestHexHolding(hex, formation, min_distance);
    if (goal.IsNone() && parent != nullptr) goal = NearestHexHolding(hex, parent, min_distance);
    // Once a goal is found, the outcome of this move is final; a failed move does not fall back to
    // the withdrawal below.
    if (!goal.IsNone()) return MoveLeader(unit, hex, goal, hexes);
    // With nowhere to go, the leader withdraws only if the enemy is inside his range: with a range
    // of 5 he leaves at distance 4 and stays at distance 5.
    if (distance >= range) return false;
    int selection[] = {position};
    int count = 1;
    return Withdraw(hex, selection, count, range, hexes);
}

// ---- 2: objectives next door

bool AIMove::TakeAdjacentObjective(const Counter &unit, int position, HexCoord hex,
                                   List<HexCoord> &hexes)
{
    const int other = OtherSide(unit._item->_side);
    // Goes round the neighbours in a fixed order and takes the first objective that can be
    // entered, not the most valuable. Only objectives owned by the other side count, so an unowned
    // one draws no unit.
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord next;
        if (!Neighbour(d, hex._x, hex._y, next)) continue;
        const Objective &objective = _objectives[next._x][next._y];
        if (!objective.IsObjective() || objective._owner != other) continue;
        // Set up anew for each neighbour, so that a refused move cannot leave a changed selection
        // or count to the next attempt.
        int selection[] = {position};
        int count = 1;
        ReportMovingUnits(hex, selection, count);
        if (!MoveUnitsI(hex._x, hex._y, next._x, next._y, selection, count)) continue;
        hexes.Append(hex);
        hexes.Append(next);
        ReportEndOfWalk(next, count);
        return true;
    }
    return false;
}

// ---- 3: supply wagons

HexCoord AIMove::WagonTarget(const Counter &unit, HexCoord hex)
{
    const int side = HexSide(hex._x, hex._y);
    RandomChooser chooser(DecisionValue());
    HexCoord best = NearestHexWhere(*this, hex, WagonSearchRadius, chooser, [&](HexCoord here) {
        if (HexSide(here._x, here._y) != side) return false;
        for (const HexStack::Node *n = _units[here._x][here._y].Head(); n != nullptr;
             n = n->_next) {
            const Counter &c = n->_value;
            // Only steady, gunless units that are not mounted cavalry draw a wagon; batteries
            // short of ammunition do not.
            if (IsKind(c, ItemUnit) && !HasGuns(c) && !IsMountedCavalry(c) &&
                c.Has(CounterLowAmmo | CounterOutOfAmmo) && !c.IsRouted())
                return true;
        }
        return false;
    });
    if (!best.IsNone()) return best;
    // No unit short of ammunition: stay with the formation's commander.
    const Item *formation = unit.Formation();
    // A wagon without a formation, or one that is its own formation, has no commander to follow,
    // so any leader of a division on its side will do.
    const bool own = formation == nullptr || formation == unit._item;
    int best_cost = 0;
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            const HexCoord here(x, y);
            if (here == hex || HexSide(x, y) != side) continue;
            bool commander = false;
            for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next) {
                const Counter &c = n->_value;
                if (!c.IsCommandingLeader()) continue;
                const Item *led = c.Formation();
                if (own ? (led != nullptr && led->Type() == ItemDivision)
                        : c.CommandsFormation(formation))
                    commander = true;
            }
            if (!commander) continue;
            List<HexCoord> path;
            int cost = 0;
            const int distance = HexDistance(hex, here);
            const int steps =
                FindPathMode(hex._x, hex._y, x, y, path, cost, ModeUnit, PathSearchMs);
            // Without a path, or beyond the enemy horizon, twice the distance stands in for the
            // cost. A commander 7 hexes away with no path costs 14 and loses to one whose path
            // costs 12.
            if (steps < 0 || distance > _aidata._enemy_horizon) cost = 2 * distance;
            // Only a lower cost replaces the choice, so among equals the first in scan order, by
            // column and then by row, is kept.
            if (best.IsNone() || cost < best_cost) {
                best = here;
                best_cost = cost;
            }
        }
    }
    return best;
}

bool AIMove::WagonOffRoad(int position, HexCoord hex, List<HexCoord> &hexes)
{
    // Applies only to a wagon standing on a road in terrain other than clear; elsewhere it does
    // not have to make way.
    if (!HasRoadSide(hex) || Terrain(hex._x, hex._y) == TerrainClear) return false;
    int selection[] = {position};
    int count = 1;
    ReportMovingUnits(hex, selection, count);
    const int here = EnemyDistance(hex._x, hex._y);
    RandomChooser chooser(DecisionValue());
    HexCoord choice;
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord next;
        if (!Neighbour(d, hex._x, hex._y, next) || HasRoadSide(next)) continue;
        // The wagon may leave the road sideways or to the rear, but not to a hex nearer the enemy
        // than its own.
        if (EnemyDistance(next._x, next._y) < here) continue;
        // The test gets its own count because it may lower it; the count for the real move must
        // still be 1 afterwards.
        int n = 1;
        if (!CanMove(hex._x, hex._y, next._x, next._y, selection, n) || n == 0) continue;
        if (chooser.Offer()) choice = next;
    }
    if (choice.IsNone()) return false;
    if (!MoveUnitsI(hex._x, hex._y, choice._x, choice._y, selection, count)) return false;
    hexes.Append(hex);
    ReportEndOfWalk(choice, count);
    hexes.Append(choice);
    return true;
}

bool AIMove::WagonAction(const Counter &unit, int position, HexCoord hex, List<HexCoord> &hexes)
{
    // With a contact distance of 4, a wagon withdraws at 4 hexes or less and asks for 7. Once
    // fired on, it withdraws at 7 or less and asks for 10. The gap between the two numbers keeps
    // it from moving back and forth at the limit.
    int distance = _aidata._contact_distance;
    if (unit.Has(CounterFiredOn)) distance += WagonFiredOnMargin;
    if (EnemyDistance(hex._x, hex._y) <= distance) {
        int selection[] = {position};
        int count = 1;
        if (Withdraw(hex, selection, count, distance + WagonFiredOnMargin, hexes)) return true;
        hexes.Clear();
    }
    HexCoord target = WagonTarget(unit, hex);
    if (!target.IsNone() && HexDistance(hex, target) > _aidata._wagon_distance) {
        int selection[] = {position};
        int count = 1;
        if (MoveToTarget(hex, target, selection, count, false, _aidata._wagon_distance, hexes))
            return true;
        hexes.Clear();
    }
    // The position is looked up again after the two attempts above instead of being reused; 0
    // means that the wagon is no longer in this hex.
    const int now = PositionInHex(hex, unit);
    return now != 0 && WagonOffRoad(now, hex, hexes);
}

// ---- 4: infantry covering guns

bool AIMove::IsExposedArtilleryHex(HexCoord hex, bool defend) const
{
    const int side = CurrentSide();
    if (HexSide(hex._x, hex._y) != side || !HasArtilleryOf(hex._x, hex._y, side, true) ||
        InfantryEquivalentStrength(hex._x, hex._y) != 0)
        return false;
    // With an exposure distance of 4, guns count as exposed when the enemy is within 8 hexes, or
    // within 12 under a defence order. Any infantry strength in the hex has already ruled them
    // out.
    const int factor = defend ? DefendExposureFactor : ExposureFactor;
    return EnemyDistance(hex._x, hex._y) <= factor * _aidata._artillery_exposure;
}

bool AIMove::WalkToArtillery(int position, HexCoord hex, HexCoord target, List<HexCoord> &hexes)
{
    // This first search only measures the way, into a list of its own. The second search, made for
    // the actual selection, gives the path to walk. A negative result passes the step test and
    // leaves the decision to the second search.
    List<HexCoord> probe;
    int cost = 0;
    const int steps =
        FindPathMode(hex._x, hex._y, target._x, target._y, probe, cost, ModeUnitAlso, PathSearchMs);
    if (steps >= SupportMaxSteps) return false;
    int selection[] = {position};
    int count = 1;
    hexes.Clear();
    if (FindPath(hex._x, hex._y, target._x, target._y, selection, count, hexes, PathSearchMs) < 0)
        return false;
    HexCoord at = hex;
    ListNode<HexCoord> *node = hexes.Head();
    ListNode<HexCoord> *last = node;
    // The head of the list is the starting hex, so the walk begins at the second node. It ends at
    // a refused step, or when pruning has left nobody in the selection.
    for (node = node == nullptr ? nullptr : node->_next; node != nullptr && count > 0;
         node = node->_next) {
        const HexCoord next = node->_value;
        if (!MoveUnitsI(at._x, at._y, next._x, next._y, selection, count)) break;
        at = next;
        last = node;
        // After a trip wire the selection may no longer hold, so it is pruned against the hex just
        // entered before the next step uses it.
        if (TripWire(next._x, next._y)) {
            if (_hook != nullptr) (*_hook)();
            PruneSelection(next._x, next._y, selection, count);
        }
    }
    // The list keeps only the hexes walked.
    while (last != nullptr && last->_next != nullptr)
        hexes.Remove(last->_next);
    UpdateBoxAt(at);
    if (at == hex) {
        hexes.Clear();
        return false;
    }
    ReportEndOfWalk(at, count);
    return true;
}

bool AIMove::SupportArtillery(const Counter &unit, int position, HexCoord hex,
                              List<HexCoord> &hexes)
{
    if (Arm(unit) != ArmInfantry || unit.IsDisrupted() || unit.Has(CounterFixed) || unit.IsRouted())
        return false;
    const int side = unit._item->_side;
    const bool guns_here = HasArtilleryOf(hex._x, hex._y, side, true);
    // Position 1 is the head of the stack. Infantry already sharing the hex with guns moves to the
    // bottom, and that counts as its action for this step.
    if (guns_here && position == 1) {
        const int selection[] = {1};
        ReportMovingUnits(hex, selection, 1);
        // The command answers with a text, and an empty one means that it succeeded. On any other
        // answer the unit goes on to the tests below.
        if (ToBottomOfStackCommand(hex._x, hex._y, selection, 1).IsEmpty()) {
            _report = String("Unit moves to back") + AtHexText(hex) + "\n";
            if (!HasFogOfWar(CurrentSide())) _report += String("    ") + unit.Name() + "\n";
            hexes.Append(hex);
            return true;
        }
    }
    // A unit that makes up more than half of the infantry strength beside these guns stays with
    // them. Of 800 in the hex, a unit of 500 stays, while one of 300 may go to cover other guns.
    if (guns_here && unit._strength > InfantryEquivalentStrength(hex._x, hex._y) / 2) return false;
    const int limit = _pdata._max_stacking;
    const int strength = unit._strength;
    const bool defend = HasDefendOrder(unit);
    const DirectionSet facing = unit._facing;
    // A unit in line first looks at two neighbouring hexes chosen relative to its facing, which
    // takes a single move and no path search. Columns go straight to the wider search.
    if (!unit.IsColumn()) {
        for (const DirectionSet d : {facing.Rotate(2), facing.CounterClockwise()}) {
            HexCoord next;
            if (!Neighbour(d, hex._x, hex._y, next) || !IsExposedArtilleryHex(next, defend) ||
                limit < StackStrength(next._x, next._y, false) + strength)
                continue;
            int selection[] = {position};
            int count = 1;
            ReportMovingUnits(hex, selection, count);
            if (!MoveUnitsI(hex._x, hex._y, next._x, next._y, selection, count)) continue;
            hexes.Append(hex);
            hexes.Append(next);
            UpdateBoxAt(next);
            ReportEndOfWalk(next, count);
            return true;
        }
    }
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    ClampRange(hex._x, hex._y, SupportRadius, min_x, max_x, min_y, max_y);
    const int selection[] = {position};
    ReportMovingUnits(hex, selection, 1);
    // Takes the first suitable hex in scan order that can be reached, not the nearest one. The
    // unit goes only to hexes that its present facing covers and where the stacking limit leaves
    // room for its strength.
    for (int x = min_x; x <= max_x; ++x) {
        for (int y = min_y; y <= max_y; ++y) {
            const HexCoord target(x, y);
            if (target == hex || HexDistance(hex, target) > SupportRadius ||
                limit < StackStrength(x, y, false) + strength ||
                !IsFacing(hex._x, hex._y, facing, x, y) || !IsExposedArtilleryHex(target, defend))
                continue;
            if (WalkToArtillery(position, hex, target, hexes)) return true;
            hexes.Clear();
        }
    }
    return false;
}

// ---- 5: deploying columns

bool AIMove::FormationAction(const Counter &unit, HexCoord hex, List<HexCoord> &hexes)
{
    int selection[MaxSelection];
    int count = 0;
    int position = 0;
    const Counter *last = &unit;
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head();
         n != nullptr && count < MaxSelection; n = n->_next) {
        ++position;
        const Counter &c = n->_value;
        // Units of the same facing that also have reason to deploy change together with this one,
        // whatever their formation, so a stack deploys in one step.
        if (c._facing != unit._facing || !ShouldDeploy(c, hex)) continue;
        selection[count++] = position;
        last = &c;
    }
    if (count == 0) return false;
    // Copied before the change, because the pointer leads into the stack that the change works on,
    // and the report still needs the counter afterwards.
    const Counter named = *last;
    if (!ChangeFormation(hex._x, hex._y, selection, count)) return false;
    ActionReport("Changing formation of units", hex, named);
    // The turn is a bonus: its result is ignored, since the change of formation alone already
    // makes this a completed action. The facing used is the one from before the change.
    if (!FacingOk(hex, unit._facing))
        (void)TurnUnits(selection, count, hex, unit._facing, DirectionSet(DirectionNone));
    hexes.Append(hex);
    AskTripWire(hex);
    return true;
}

bool AIMove::DeployAtHex(HexCoord hex, List<HexCoord> &hexes)
{
    if (!IsOnMap(hex._x, hex._y) || HexSide(hex._x, hex._y) != CurrentSide()) return false;
    int selection[MaxSelection];
    int count = 0;
    int position = 0;
    Counter named;
    // Either a near enemy or any unit in the hex that was fired on is enough. Deploying needs
    // clear terrain as well; in all other cases the hex recalls its skirmishers instead.
    const bool near = EnemyDistance(hex._x, hex._y) <= _aidata._column_distance ||
                      HasFiredOnUnit(hex._x, hex._y, nullptr);
    if (Terrain(hex._x, hex._y) == TerrainClear && near) {
        for (const HexStack::Node *n = _units[hex._x][hex._y].Head();
             n != nullptr && count < MaxSelection; n = n->_next) {
            ++position;
            const Counter &c = n->_value;
            // Each column is tested alone, so one that cannot change is left out and does not get
            // into the selection of those that can.
            const int one[] = {position};
            if (!c.IsColumn() || !ShouldDeploy(c, hex) ||
                !CanChangeFormation(hex._x, hex._y, one, 1))
                continue;
            selection[count++] = position;
            named = c;
        }
        if (count == 0 || !ChangeFormation(hex._x, hex._y, selection, count)) return false;
        ActionReport("Changing formation of units", hex, named);
    } else {
        for (const HexStack::Node *n = _units[hex._x][hex._y].Head();
             n != nullptr && count < MaxSelection; n = n->_next) {
            ++position;
            const Counter &c = n->_value;
            if (Arm(c) != ArmInfantry || !c.Has(CounterSkirmishers) || c._movement_used != 0)
                continue;
            selection[count++] = position;
            named = c;
        }
        if (count == 0 || !ToggleSkirmishers(hex._x, hex._y, selection, count)) return false;
        ActionReport("Recalling skirmishers", hex, named);
    }
    hexes.Append(hex);
    AskTripWire(hex);
    return true;
}

// ---- 6: facing

bool AIMove::FacingAction(const Counter &unit, HexCoord hex, List<HexCoord> &hexes)
{
    const DirectionSet facing = unit._facing;
    // Routed, uncrewed and spiked counters, limbered guns, wagons and gunboats do not turn here,
    // nor does a unit whose facing is already acceptable.
    if (unit.IsRouted() || unit.IsUncrewed() || unit.Has(CounterSpiked) ||
        (HasGuns(unit) && unit.IsColumn()) || IsKind(unit, ItemSupply) ||
        IsKind(unit, ItemGunboat) || FacingOk(hex, facing))
        return false;
    const DirectionSet target = ChooseFacing(hex, facing);
    if (!target.IsValid()) return false;
    const bool fog = HasFogOfWar(CurrentSide());
    String report("Changed facing of\n");
    int selection[MaxSelection];
    int count = 0;
    int position = 0;
    const Item *formation = unit.Formation();
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head();
         n != nullptr && count < MaxSelection; n = n->_next) {
        ++position;
        const Counter &c = n->_value;
        // Only units of this formation that share the old facing turn along, so that one target
        // direction fits the whole selection.
        if (!IsFormationOf(c, formation) || c._facing != facing || c.IsUncrewed() ||
            c.Has(CounterSpiked) || IsKind(c, ItemSupply) || IsKind(c, ItemGunboat))
            continue;
        selection[count++] = position;
        if (!fog) report += String("    ") + c.Name() + "\n";
    }
    if (count == 0) return false;
    // Works are stopped before the turn, and both steps are carried out before either result is
    // tested. If only the stop succeeds, the hex has still changed and the action counts.
    const bool stopped = StopWorks(hex, selection, count);
    const bool turned = TurnTo(hex, selection, count, facing, target);
    if (!turned && !stopped) return false;
    // When the hex may not be shown, the report drops both names and place, so that it does not
    // give away the position.
    if (!CanShowHex(hex._x, hex._y)) {
        _report = "Moving units at unknown location\n";
    } else {
        _report = report + "to " + target.Name() + AtHexText(hex);
    }
    hexes.Append(hex);
    return true;
}

// ---- 7 and 8: guns

bool AIMove::ArtilleryWithdrawal(int position, HexCoord hex, List<HexCoord> &hexes)
{
    int selection[] = {position};
    int count = 1;
    // Preparing the march can change the unit even if the withdrawal then finds no way out. In
    // that case the step still counts as an action and is reported with the starting hex alone.
    const bool prepared = PrepareMarch(hex, selection, count);
    if (Withdraw(hex, selection, count, 2 * _aidata._contact_distance, hexes)) return true;
    if (!prepared) return false;
    hexes.Clear();
    hexes.Append(hex);
    ReportEndOfWalk(hex, count);
    AskTripWire(hex);
    return true;
}

bool AIMove::UnlimberAction(const Counter &unit, int position, HexCoord hex, List<HexCoord> &hexes)
{
    // Only guns still in column are handled here; the formation change brings them into action,
    // and the turn after it is optional, as it is for deploying units.
    if (!HasGuns(unit) || !unit.IsColumn() || !ShouldUnlimber(unit, hex)) return false;
    const int selection[] = {position};
    if (!ChangeFormation(hex._x, hex._y, selection, 1)) return false;
    if (!FacingOk(hex, unit._facing))
        (void)TurnUnits(selection, 1, hex, unit._facing, DirectionSet(DirectionNone));
    ActionReport("Unlimbering artillery", hex, unit);
    hexes.Append(hex);
    AskTripWire(hex);
    return true;
}

// ---- 9: field works

bool AIMove::EntrenchAction(Counter &unit, int position, HexCoord hex, List<HexCoord> &hexes)
{
    const int selection[] = {position};
    const int distance = EnemyDistance(hex._x, hex._y);
    if (unit.Has(CounterBuildingWorks)) {
        // A column at work stops with the enemy at 10 hexes or less, any other unit at 2 or less.
        // While the work goes on the result is false, so the later actions are still tried.
        const int stop = unit.IsColumn() ? TrenchStopDistance : BreastworksStopDistance;
        if (distance > stop || !ToggleEntrench(hex._x, hex._y, selection, 1)) return false;
        ActionReport("Units stopped construction", hex, unit);
        hexes.Append(hex);
        return true;
    }
    if (ShouldDigTrench(unit, hex)) {
        // A trench is dug by a unit marked as in column; the mark stays if the start is refused.
        unit.SetFlags(CounterColumn);
        if (ToggleEntrench(hex._x, hex._y, selection, 1)) {
            ActionReport("Units making entrenchments", hex, unit);
            hexes.Append(hex);
            return true;
        }
        return false;
    }
    // This test makes its own random draw after the trench test has failed. Where both kinds of
    // work are possible and the chance is 30 per cent, a unit starts one of them with 1 - 0.7 *
    // 0.7, or 51 per cent, in a step.
    if (ShouldBuildBreastworks(unit, hex) && ToggleEntrench(hex._x, hex._y, selection, 1)) {
        ActionReport("Units making entrenchments", hex, unit);
        hexes.Append(hex);
        return true;
    }
    return false;
}

bool AIMove::MayEntrench(const Counter &counter)
{
    if (!IsFootOrHorse(counter) || !_in_position) return false;
    if (counter.Has(CounterBuildingWorks) || counter.IsColumn() || counter.IsDisrupted() ||
        counter.IsRouted())
        return false;
    if (counter._movement_used != 0 || counter.Has(CounterFired | CounterMeleed)) return false;
    if (FatigueLevel(counter) != 0) return false;
    const int side = counter._item->_side;
    // The side indexes a table of chances, so anything but 0 and 1 has to be turned away first.
    if (side != 0 && side != 1) return false;
    // The chance is held in per cent: 25 lets a draw below 0.25 pass. The draw comes last, so a
    // unit that fails another condition uses up no random number.
    return RandomFraction() < _aidata._entrench_chance[side] / PercentBase;
}

bool AIMove::ShouldDigTrench(const Counter &counter, HexCoord hex)
{
    if (!MayEntrench(counter)) return false;
    return !TestHexFlags(hex._x, hex._y, HexTrench) && _pdata._trench_construction != 0 &&
           EnemyDistance(hex._x, hex._y) > _aidata._engagement_radius;
}

bool AIMove::ShouldBuildBreastworks(const Counter &counter, HexCoord hex)
{
    if (!MayEntrench(counter)) return false;
    const DirectionSet facing = counter._facing;
    if (SideFeature(hex._x, hex._y, LayerStone).Contains(facing) ||
        Breastworks(hex._x, hex._y).Contains(facing))
        return false;
    const int distance = EnemyDistance(hex._x, hex._y);
    const int radius = _aidata._engagement_radius;
    // With an engagement radius of 8, breastworks are begun at night with the enemy 3 to 8 hexes
    // away, and by day only from 9 hexes on.
    if (IsNight()) return distance > BreastworksStopDistance && distance <= radius;
    return distance > radius;
}

// ---- 10: gunboats

bool AIMove::GunboatAction(const Counter &unit, int position, HexCoord hex, List<HexCoord> &hexes)
{
    if (!IsKind(unit, ItemGunboat) || unit._movement_used != 0) return false;
    const int turn = Phase::Turn();
    HexCoord nearest;
    int best = 0;
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            const Objective &objective = _objectives[x][y];
            if (!objective.IsObjective() || objective.Value(turn) == 0) continue;
            const int distance = HexDistance(hex, HexCoord(x, y));
            // One objective of value this turn within 6 hexes, whichever side owns it, ends the
            // search at once and keeps the boat where it is.
            if (distance <= GunboatObjectiveRadius) return false;
            if (nearest.IsNone() || distance < best) {
                nearest = HexCoord(x, y);
                best = distance;
            }
        }
    }
    // Without any objective on the map the boats have nowhere to go.
    if (nearest.IsNone()) return false;
    int selection[] = {position};
    int count = 1;
    return MoveToTarget(hex, nearest, selection, count, false, GunboatStopDistance, hexes);
}

// ---- 11: recrewing

bool AIMove::RecrewAction(const Counter &unit, int position, HexCoord hex, List<HexCoord> &hexes)
{
    if (!unit.IsUncrewed()) return false;
    int crew = 0;
    int place = 0;
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
        ++place;
        // The battery's own position is passed over, and the first suitable unit from the head of
        // the stack becomes the crew.
        if (place != position && CanRecrewWith(n->_value, unit)) {
            crew = place;
            break;
        }
    }
    if (crew == 0) return false;
    // The battery comes first and the crew second.
    const int selection[] = {position, crew};
    if (!RecrewBattery(hex._x, hex._y, selection, 2)) return false;
    ActionReport("Recrewing artillery", hex, unit);
    hexes.Append(hex);
    AskTripWire(hex);
    return true;
}

// ---- 12: bridges

bool AIMove::ShouldStopRepair(const Counter &counter, HexCoord hex, DirectionSet facing) const
{
    // Repair ends for one of three reasons: the enemy is within 2 hexes, the hex ahead holds no
    // bridge, or the bridge already bears this unit's load. A load of 3 is met by a bridge value
    // of 3.
    if (EnemyDistance(hex._x, hex._y) <= BreastworksStopDistance) return true;
    HexCoord next;
    if (!Neighbour(facing, hex._x, hex._y, next) || !HasBridge(next._x, next._y)) return true;
    return _bridges[next._x][next._y]._value >= BridgeLoad(counter);
}

DirectionSet AIMove::RepairDirection(const Counter &counter, HexCoord hex) const
{
    const DirectionSet none(DirectionNone);
    if (counter._movement_used != 0 || !HasOption(OptionBridgeRules) ||
        _pdata._bridge_repair == 0 || !IsFootOrHorse(counter) || counter.IsRouted() ||
        counter.IsDisrupted())
        return none;
    const int enemy = OtherSide(HexSide(hex._x, hex._y));
    const int load = BridgeLoad(counter);
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord next;
        if (!Neighbour(d, hex._x, hex._y, next)) continue;
        // The other side can be negative when this hex belongs to nobody; the test is then skipped
        // and no neighbour is ruled out as hostile.
        if (enemy >= 0 && HexSide(next._x, next._y) == enemy) continue;
        const Bridge &bridge = _bridges[next._x][next._y];
        // The bridge must run along the line of march, so both the direction and its opposite have
        // to be among its sides. A bridge that crosses that line is no use to the unit.
        const DirectionSet along(d.Value() | d.Opposite().Value());
        if (!bridge._sides.Contains(along) || bridge._value >= load) continue;
        // A repair that the stop test would end at once would start and stop for ever.
        if (ShouldStopRepair(counter, hex, d)) continue;
        return d;
    }
    return none;
}

bool AIMove::BridgeRepairAction(const Counter &unit, int position, HexCoord hex,
                                List<HexCoord> &hexes)
{
    int selection[] = {position};
    int count = 1;
    // A unit already repairing only checks whether to stop; it does not look for another bridge
    // while its work goes on.
    if (unit.Has(CounterRepairingBridge)) {
        if (!ShouldStopRepair(unit, hex, unit._facing) ||
            !ToggleBridgeRepair(hex._x, hex._y, selection, count))
            return false;
        ActionReport("Units stopped repair", hex, unit);
        hexes.Append(hex);
        return true;
    }
    const DirectionSet d = RepairDirection(unit, hex);
    if (!d.IsValid()) return false;
    bool prepared = PrepareMarch(hex, selection, count);
    if (count == 0) return false;
    // Read from the stack after the preparation, because that may have changed the counter or its
    // place in the selection; the copy passed in still shows the old facing.
    const Counter &now = _units[hex._x][hex._y].Get(selection[0])->_value;
    if (now._facing != d && TurnTo(hex, selection, count, now._facing, d)) prepared = true;
    if (ToggleBridgeRepair(hex._x, hex._y, selection, count)) {
        ActionReport("Units repairing bridge", hex, unit);
        hexes.Append(hex);
        return true;
    }
    // If the repair is refused, but the unit was made ready or turned, that change is reported as
    // the action of this step.
    if (!prepared) return false;
    ReportMovingUnits(hex, selection, count);
    ReportEndOfWalk(hex, count);
    hexes.Append(hex);
    AskTripWire(hex);
    return true;
}

// ---- the tests

bool AIMove::ShouldDeploy(const Counter &counter, HexCoord hex) const
{
    if (!IsKind(counter, ItemUnit) || !counter.IsColumn()) return false;
    if (counter.Has(CounterSpiked | CounterBuildingWorks | CounterFixed | CounterUncrewed |
                    CounterRouted))
        return false;
    // A unit whose formation has no order does not deploy. With an order, one sign of danger
    // suffices: being spotted, a unit of the order fired on, or the enemy within contact distance.
    const Order *order = Orders().FindOrder(counter.Formation());
    if (order == nullptr) return false;
    return SpottedByEnemy(hex._x, hex._y) != 0 || BoxHasFiredOnUnit(*order) ||
           EnemyDistance(hex._x, hex._y) <= _aidata._contact_distance;
}

bool AIMove::IsExposedGunUnit(const Counter &counter, HexCoord hex) const
{
    if (!HasGuns(counter) || IsKind(counter, ItemGunboat)) return false;
    if (counter.Has(CounterEmplaced) || counter.IsColumn() || counter.Has(CounterFixed))
        return false;
    const int side = counter._item->_side;
    // Guns of a side without artillery ammunition count as exposed wherever the enemy is, because
    // this comes before the tests of sight and distance.
    if ((side == 0 || side == 1) && _artillery_ammo[static_cast<size_t>(side)] == 0) return true;
    if (SpottedByEnemy(hex._x, hex._y) == 0 ||
        EnemyDistance(hex._x, hex._y) > _aidata._engagement_radius ||
        InfantryEquivalentStrength(hex._x, hex._y) != 0)
        return false;
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    ClampRange(hex._x, hex._y, CoverRadius, min_x, max_x, min_y, max_y);
    for (int x = min_x; x <= max_x; ++x) {
        for (int y = min_y; y <= max_y; ++y) {
            if ((x == hex._x && y == hex._y) || HexDistance(hex, HexCoord(x, y)) > CoverRadius)
                continue;
            // A single effective friendly stack with infantry strength within 3 hexes covers the
            // guns. The guns' own hex is left out of the loop because its infantry was tested
            // above.
            if (HexSide(x, y) == side && HasEffectiveUnit(x, y) &&
                InfantryEquivalentStrength(x, y) != 0)
                return false;
        }
    }
    return true;
}

bool AIMove::ShouldUnlimber(const Counter &counter, HexCoord hex) const
{
    if (!HasGuns(counter) || IsKind(counter, ItemGunboat) || IsExposedGunUnit(counter, hex) ||
        HasCrossingNearby(hex._x, hex._y))
        return false;
    const Order *order = Orders().FindOrder(counter.Formation());
    // Whether the order is in position feeds into the effective range, so the same battery may
    // unlimber at a different distance on the march than in position.
    const bool full = order != nullptr && InPosition(*order);
    const int range = EffectiveRange(counter, full);
    const int distance = EnemyDistance(hex._x, hex._y);
    // With a range of 6 and a contact distance of 3, an enemy at 5 hexes makes the guns unlimber
    // only if they are spotted; at 3 hexes they do so in any case.
    return (SpottedByEnemy(hex._x, hex._y) != 0 && distance <= range) ||
           distance <= _aidata._contact_distance;
}
