/*
 * Walks selected units of a stack over the hex map for the computer side, one hex at a time. Four
 * movers get a planned path from FindWalkPath, step along it with MoveUnitsI until a stop rule or
 * a failed step ends the walk, then cut the path back to the hexes walked. Withdraw plans nothing
 * and picks a neighbour at each step. Units are passed as stack positions, which go stale when a
 * stack changes, so their items are noted before a step and looked up again after it. Text gathers
 * in _report, and _waypoint or the target argument carries the result on to later units.
 */
#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/AIMove.h"
#include "src/Base/Hex.h"
#include "src/Base/Misc.h"
#include "src/Base/Side.h"
#include "src/Scenario/Rout.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Handed in full to each of the two searches in FindWalkPath, so one call may use it twice.
constexpr int PathTimeLimit = 250;
// Distance in hexes beyond which a target is swapped for a nearer point.
constexpr int ObjectiveLimit = 80;
constexpr int RoadSearchRadius = 10;
// Movement used that no allowance reaches: nothing picks the unit again this phase.
constexpr int ExhaustedMovement = 1000;
// The optional rule that keeps the order boxes as they are after a move.
constexpr int OptionFixedOrderBoxes = 0x100;

bool SameHex(HexCoord a, HexCoord b)
{
    return a._x == b._x && a._y == b._y;
}

} // namespace

// ---- intermediate objective and roads

bool AIMove::HasRoadSide(HexCoord hex) const
{
    if (!IsOnMap(hex._x, hex._y)) return false;
    // One side on one of these four layers is enough, so a hex where a road merely ends counts
    // too.
    const int layers[] = {LayerRoad, LayerPike, LayerRail, LayerTrail};
    for (const int k : layers) {
        const DirectionSet sides = SideFeature(hex._x, hex._y, k);
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next())
            if (sides.Contains(d)) return true;
    }
    return false;
}

// Scans the clamped block around the hex and keeps the closest road hex, the hex itself included.
// out is written only when something is found, so the caller must check the result first.
bool AIMove::NearestRoadHex(HexCoord hex, int radius, HexCoord &out) const
{
    if (!IsOnMap(hex._x, hex._y) || radius < 0) return false;
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    ClampRange(hex._x, hex._y, radius, min_x, max_x, min_y, max_y);
    int best = radius;
    bool found = false;
    for (int x = min_x; x <= max_x; ++x) {
        for (int y = min_y; y <= max_y; ++y) {
            const int distance = HexDistance(hex._x, hex._y, x, y);
            // best starts at the radius and equal distances pass, so a hex exactly at the radius
            // counts, and of two equally near hexes the later one scanned wins. The cheap distance
            // test comes first and spares the side lookups.
            if (distance > best || !HasRoadSide(HexCoord(x, y))) continue;
            best = distance;
            out = HexCoord(x, y);
            found = true;
        }
    }
    return found;
}

// Draws a distant target toward the start by a quarter of the remaining gap per round. With the
// start at column 0, the target at column 200 in the same row and a limit of 80, the column goes
// 200, 150, 113, 85, 64. False means a hex was off the map; true does not say that the target
// changed.
bool AIMove::IntermediateObjective(HexCoord from, HexCoord &target, int limit) const
{
    XC_TRACE(TraceLevel);
    // Nothing to bring closer: a target off the map is left for the caller to notice.
    if (!IsOnMap(target._x, target._y) || !IsOnMap(from._x, from._y)) return false;
    HexCoord point = target;
    bool moved = false;
    while (HexDistance(from, point) > limit) {
        HexCoord next = point;
        // Both branches divide a gap that is not negative, so the rounding is the same whichever
        // side the start lies on.
        next._x = from._x < point._x ? point._x - (point._x - from._x) / 4
                                     : point._x + (from._x - point._x) / 4;
        next._y = from._y < point._y ? point._y - (point._y - from._y) / 4
                                     : point._y + (from._y - point._y) / 4;
        // Within three hexes a quarter rounds to nothing: stop rather than loop.
        if (SameHex(next, point)) break;
        point = next;
        moved = true;
    }
    // A target already within the limit is kept as it is, even when it has no road.
    if (!moved) return true;
    // The point moves to a nearby road if there is one. That road hex may lie up to ten hexes from
    // the point, so the final target can be a little beyond the limit.
    HexCoord road;
    if (HasRoadSide(point))
        target = point;
    else if (NearestRoadHex(point, RoadSearchRadius, road))
        target = road;
    else
        target = point;
    return true;
}

// Holds the command range between the contact distance and twice that. With a contact distance of
// 5, a range of 3 gives 5, 8 gives 8 and 14 gives 10. MoveLeader passes the result to Withdraw as
// the distance to reach.
int AIMove::LeaderMoveRange(const Counter &leader) const
{
    const int c = CommandRange(leader, true);
    const int d = _aidata._contact_distance;
    if (c <= d) return d;
    if (c <= 2 * d) return c;
    return 2 * d;
}

// ---- reports

void AIMove::ReportMovingUnits(HexCoord start, const int *positions, int count)
{
    if (!IsOnMap(start._x, start._y) || !CanShowHex(start._x, start._y)) {
        _report = "Moving units at unknown location\n";
        return;
    }
    // Assigns rather than appends, so text from an earlier walk is dropped. Anything meant to stay
    // in the report has to be added after this.
    _report = String("Moving units") + AtHexText(start) + String("\n");
    // Under fog of war the hex is still named, but the units are not.
    if (HasFogOfWar(CurrentSide())) return;
    for (const Counter *c : Selected(start._x, start._y, positions, count))
        _report += String("    ") + c->Name() + String("\n");
}

// Adds the closing part to a report already begun. count is the number of movers left, and zero is
// read as their destruction, so call it before ExitRemoval sets count to zero for units that
// merely left the map.
void AIMove::ReportEndOfWalk(HexCoord end, int count)
{
    if (!IsOnMap(end._x, end._y)) return;
    MarkSpotted(end._x, end._y);
    // The hook has shown the fire that destroyed them at this hex already.
    if (count <= 0)
        _report += String("*** Target unit was eliminated ***\n") + AtHexText(end);
    else if (!CanShowHex(end._x, end._y))
        _report += "to hex at unknown location";
    else
        _report += String("to hex") + AtHexText(end);
}

// Replaces the report, so it must come before ReportEndOfWalk even though MoveLeader calls both
// after the walk is over.
void AIMove::ReportLeaderMove(HexCoord start, const Counter &leader)
{
    if (!IsOnMap(start._x, start._y) || !CanShowHex(start._x, start._y)) {
        _report = "Moving units at unknown location\n";
        return;
    }
    _report = String("Moving leader") + AtHexText(start) + String("\n");
    if (!HasFogOfWar(CurrentSide())) _report += String("    ") + leader.Name() + String("\n");
}

// ---- common steps

std::vector<const Item *> AIMove::SelectedItems(HexCoord hex, const int *positions, int count) const
{
    // Items still identify the units after a move has changed their positions. Collect them while
    // the positions are valid, that is before the step, and give them to Reselect afterwards.
    std::vector<const Item *> items;
    if (!IsOnMap(hex._x, hex._y)) return items;
    for (const Counter *c : Selected(hex._x, hex._y, positions, count))
        items.push_back(c->_item);
    return items;
}

// Turns items back into positions, counted from 1 at the head of the stack and written in
// ascending order. Units no longer in this hex simply drop out, so 0 means none of them is left
// here. The array needs room for MaxSelection entries.
int AIMove::Reselect(HexCoord hex, const std::vector<const Item *> &items, int *positions) const
{
    if (!IsOnMap(hex._x, hex._y)) return 0;
    int n = 0;
    int position = 1;
    for (const HexStack::Node *node = _units[hex._x][hex._y].Head(); node != nullptr;
         node = node->_next, ++position) {
        if (n < MaxSelection &&
            std::find(items.begin(), items.end(), node->_value._item) != items.end())
            positions[n++] = position;
    }
    return n;
}

// Extends the order boxes for whichever side holds the hex; a hex held by neither side 0 nor side
// 1 leaves them alone.
void AIMove::UpdateBoxAt(HexCoord hex)
{
    if (HasOption(OptionFixedOrderBoxes) || !IsOnMap(hex._x, hex._y)) return;
    const int side = HexSide(hex._x, hex._y);
    if (side == 0 || side == 1) ExtendOrderBoxesAt(hex._x, hex._y, side);
}

// Picks out the units that are building before calling ToggleEntrench, so that idle units in the
// selection are not toggled along with them. Positions without a counter are skipped.
bool AIMove::StopWorks(HexCoord hex, const int *positions, int count)
{
    if (!IsOnMap(hex._x, hex._y)) return false;
    std::vector<int> building;
    for (int i = 0; i < count; ++i) {
        const HexStack::Node *n = StackNode(hex, positions[i]);
        if (n != nullptr && n->_value.Has(CounterBuildingWorks)) building.push_back(positions[i]);
    }
    if (building.empty()) return false;
    return ToggleEntrench(hex._x, hex._y, building.data(), static_cast<int>(building.size()));
}

// Stops works and brings units that are not in column into it. True means works were stopped or a
// combat unit changed formation. A change by other counters is made but not reported, and callers
// use the result to decide whether the enemy may react.
bool AIMove::PrepareMarch(HexCoord hex, const int *positions, int count)
{
    XC_TRACE(TraceLevel);
    bool acted = StopWorks(hex, positions, count);
    if (!IsOnMap(hex._x, hex._y)) return acted;
    for (int i = 0; i < count; ++i) {
        const HexStack::Node *n = StackNode(hex, positions[i]);
        if (n == nullptr || n->_value.IsColumn()) continue;
        const bool combat = IsCombat(n->_value);
        // Units are changed one by one because a selection can mix formations, and those already
        // in column must stay as they are.
        const int one = positions[i];
        if (ChangeFormation(hex._x, hex._y, &one, 1) && combat) acted = true;
    }
    return acted;
}

// Reverse of PrepareMarch: takes units out of column, with the same meaning of the result for
// combat units.
bool AIMove::DeployUnits(HexCoord hex, const int *positions, int count, bool force)
{
    XC_TRACE(TraceLevel);
    if (!IsOnMap(hex._x, hex._y)) return false;
    bool acted = false;
    for (int i = 0; i < count; ++i) {
        const HexStack::Node *n = StackNode(hex, positions[i]);
        if (n == nullptr || !n->_value.IsColumn()) continue;
        // Unless forced, a unit at work is left alone. MoveToWaypoint forces it at the start hex
        // only when the units are about to leave.
        if (!force && n->_value.Has(CounterBuildingWorks)) continue;
        const bool combat = IsCombat(n->_value);
        const int one = positions[i];
        if (ChangeFormation(hex._x, hex._y, &one, 1) && combat) acted = true;
    }
    return acted;
}

// One tired unit is enough to stop the whole selection.
bool AIMove::WeakStop(HexCoord hex, const int *positions, int count) const
{
    if (!IsOnMap(hex._x, hex._y)) return false;
    for (const Counter *c : Selected(hex._x, hex._y, positions, count)) {
        // Units in these states have no say in the stop, however much movement they have used.
        if (!IsCombat(*c) || c->IsDisrupted() || c->IsRouted() || c->Has(CounterFixed) ||
            c->Has(CounterEmplaced))
            continue;
        // Multiplying before dividing keeps the fraction: an allowance of 10 gives 20 / 3 = 6, so
        // the stop comes at 6 points used.
        if (c->_movement_used >= (2 * MovementAllowance(*c)) / 3) return true;
    }
    return false;
}

// Looks at the hex ahead, so it must be asked before the step is made. Without the optional rule
// it does not stop anything.
bool AIMove::MixedStop(HexCoord hex, HexCoord next, const int *positions, int count) const
{
    if (!HasOption(OptionMixedOrganizationPenalty)) return false;
    if (!IsOnMap(hex._x, hex._y) || !IsOnMap(next._x, next._y)) return false;
    for (const Counter *c : Selected(hex._x, hex._y, positions, count))
        if (HasMixedOrganization(next._x, next._y, *c)) return true;
    return false;
}

bool AIMove::CrossingOrderTest(HexCoord hex, const int *positions, int count) const
{
    if (!IsOnMap(hex._x, hex._y)) return false;
    for (const Counter *c : Selected(hex._x, hex._y, positions, count)) {
        const Order *order = c->_item == nullptr ? nullptr : _orderset.FindOrder(c->_item);
        // The formation's order is consulted only when the unit has none of its own, so a unit's
        // own order without the flag outweighs a formation's order with it.
        if (order == nullptr && c->Formation() != nullptr)
            order = _orderset.FindOrder(c->Formation());
        if (order != nullptr && (order->_flags & OrderCrossingAhead) != 0) return true;
    }
    return false;
}

int AIMove::UnitEffectiveRange(const Counter &counter) const
{
    // The in-position state is known for the order being moved only.
    bool full = false;
    // The full range applies to the formation of the current order and to units directly under it;
    // for others the flag stays false.
    if (_in_position && _current_order != nullptr) {
        const Item *formation = _current_order->_value._formation;
        full = formation != nullptr &&
               (counter._item == formation || counter.Formation() == formation);
    }
    return EffectiveRange(counter, full);
}

bool AIMove::ContactDeploy(HexCoord hex, const int *positions, int count)
{
    bool deployed = false;
    return ContactDeploy(hex, positions, count, deployed);
}

// Deploys a column that has come under fire or near a seen enemy. The result tells the walk to
// stop, which happens for artillery alone; other units deploy and walk on, and the caller learns
// of it through deployed.
bool AIMove::ContactDeploy(HexCoord hex, const int *positions, int count, bool &deployed)
{
    deployed = false;
    if (!IsOnMap(hex._x, hex._y) || count <= 0) return false;
    if (CrossingOrderTest(hex, positions, count)) return false;
    // Once a unit has left column this ends the call, so a walk can ask again at every hex without
    // deploying twice.
    if (!AllInColumn(hex._x, hex._y, positions, count)) return false;
    const bool artillery = AllArtillery(hex._x, hex._y, positions, count);
    int range = _aidata._column_distance;
    if (artillery) {
        // The shortest reach among the guns decides: ranges of 6 and 4 give 4. INT_MAX is just a
        // start value for the minimum.
        range = INT_MAX;
        for (const Counter *c : Selected(hex._x, hex._y, positions, count))
            range = std::min(range, UnitEffectiveRange(*c));
    }
    // A distance of 0 is taken as no seen enemy within range. Having been fired on is enough by
    // itself, whatever can be seen.
    if (!HasFiredOnUnit(hex._x, hex._y, nullptr) &&
        NearestSeenUnitDistance(hex._x, hex._y, OtherSide(CurrentSide()), range) == 0)
        return false;
    deployed = DeployUnits(hex, positions, count, true);
    return deployed && artillery;
}

// Checks the first limit hexes, start included, and the sides leading out of them. With a limit of
// 6 that is six hexes and up to six sides, so water further along is ignored.
bool AIMove::PathCrossesWater(const List<HexCoord> &path, int limit) const
{
    int i = 0;
    for (const ListNode<HexCoord> *n = path.Head(); n != nullptr && i < limit; n = n->_next, ++i) {
        const HexCoord h = n->_value;
        if (!IsOnMap(h._x, h._y)) continue;
        if (Terrain(h._x, h._y) == TerrainWater) return true;
        if (n->_next == nullptr) break;
        const HexCoord next = n->_next->_value;
        DirectionSet d;
        d.FromNeighbour(h._x, h._y, next._x, next._y);
        // Two hexes with no direction between them share no side to test.
        if (d != DirectionSet(DirectionNone) &&
            IsCreekOrCutCrossing(h._x, h._y, next._x, next._y, d))
            return true;
    }
    return false;
}

bool AIMove::ExitRemoval(HexCoord hex, int *positions, int &count)
{
    if (count <= 0 || HasTripFire() || !IsOnMap(hex._x, hex._y)) return false;
    if (!IsNegativeObjective(hex._x, hex._y, HexSide(hex._x, hex._y))) return false;
    // Read while the units are still on the hex, so the report follows what could be seen before
    // they went.
    const bool show = CanShowHex(hex._x, hex._y);
    if (!RemoveFromMap(hex._x, hex._y, positions, count)) return false;
    if (show) _report += "\nRemoving units from map";
    // Tells the caller that nobody is left to face or deploy; the positions no longer mean
    // anything.
    count = 0;
    return true;
}

// Writes to the counters themselves, so the mark outlasts the walk. MoveToTarget uses it when a
// call achieved nothing.
void AIMove::MarkExhausted(HexCoord hex, const int *positions, int count)
{
    if (!IsOnMap(hex._x, hex._y)) return;
    for (Counter *c : Selected(hex._x, hex._y, positions, count))
        c->_movement_used = ExhaustedMovement;
}

// Leaves hexes with at least one entry, the first being the start, whether or not a way was found.
// The movers ignore the result and read the head without a null check, so this rule must hold.
bool AIMove::FindWalkPath(HexCoord from, HexCoord to, const int *positions, int count,
                          List<HexCoord> &hexes)
{
    hexes.Clear();
    bool found = false;
    if (IsOnMap(from._x, from._y) && IsOnMap(to._x, to._y)) {
        // Every step the selection's search may take, the zones-of-control search may take too.
        // A failed search opens all the hexes it can reach, so when the laxer search proves
        // there is no way at all, the selection's search is spared; its path is still preferred
        // whenever there is one, and searched for unless the laxer search shows it would be the
        // same.
        List<HexCoord> strict;
        const bool strict_found = FindPathStrict(from._x, from._y, to._x, to._y, positions, count,
                                                 strict, PathTimeLimit) >= 0;
        // LastResult has to be read here, before another search replaces it. A search that merely
        // ran out of time does not count as proof, so the second one is still tried.
        const bool no_way = !strict_found && LastResult() == PathSolver::Result::NoSolution;
        if (!no_way && StrictSearchServesSelection()) {
            // The selection's search would retrace the strict one step for step.
            hexes = strict;
            found = strict_found;
        } else if (!no_way) {
            found = FindPathAfterStrict(from._x, from._y, to._x, to._y, positions, count, hexes,
                                        PathTimeLimit) >= 0;
            // A strict path is better than none when the selection's own search fails.
            if (!found && strict_found) {
                hexes = strict;
                found = true;
            }
        }
    }
    // The walk reads the list from its start hex.
    if (hexes.Head() == nullptr || !SameHex(hexes.Head()->_value, from)) {
        hexes.Clear();
        hexes.Append(from);
        found = false;
    }
    return found;
}

// Cuts the planned path back to the hexes really walked. If end is not on the path, the list
// becomes that single hex, so it is not left empty.
void AIMove::TrimPathAfter(List<HexCoord> &hexes, HexCoord end)
{
    ListNode<HexCoord> *n = hexes.Head();
    while (n != nullptr && !SameHex(n->_value, end))
        n = n->_next;
    if (n == nullptr) {
        hexes.Clear();
        hexes.Append(end);
        return;
    }
    while (n->_next != nullptr)
        hexes.Remove(n->_next);
}

// True means the trip wire went off, not that anyone was lost. Callers therefore test count for
// zero as well, and must use the refreshed positions from then on.
bool AIMove::ReactionFireAt(HexCoord hex, int *positions, int &count)
{
    if (!IsOnMap(hex._x, hex._y) || !TripWire(hex._x, hex._y)) return false;
    const std::vector<const Item *> items = SelectedItems(hex, positions, count);
    if (_hook != nullptr) (*_hook)();
    // Losses and retreats reorder the stack: find the movers again by their items.
    count = Reselect(hex, items, positions);
    return true;
}

// Chooses a step for Withdraw among neighbours that the whole selection can enter. out is set only
// on success.
bool AIMove::WithdrawalHex(HexCoord from, const int *positions, int count, HexCoord &out)
{
    if (!IsOnMap(from._x, from._y)) return false;
    const bool cavalry = AnyMountedCavalry(from._x, from._y, positions, count);
    DirectionSet preferred(0);
    DirectionSet second(0);
    const int here = ED(from);
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (!Neighbour(d, from._x, from._y, n)) continue;
        // Only a strictly higher ED qualifies, so a step to an equal value, which could lead to
        // pacing back and forth, is ruled out.
        if (HasCrossingNearby(n._x, n._y) || ED(n) <= here) continue;
        // CanMove gets a copy because it may lower the number; a hex that would take just part of
        // the units is refused, which keeps them together.
        int allowed = count;
        if (!CanMove(from._x, from._y, n._x, n._y, positions, allowed) || allowed != count)
            continue;
        if (cavalry && _units[n._x][n._y].IsEmpty())
            preferred.Add(d);
        else
            second.Add(d);
    }
    // A single empty hex open to cavalry outranks all occupied ones. For other units preferred
    // stays empty and the second set is used.
    const DirectionSet choice = preferred.IsEmpty() ? second : preferred;
    if (choice.IsEmpty()) return false;
    const HexCoord best = BestRetreatHex(from._x, from._y, CurrentSide(), choice);
    if (!IsOnMap(best._x, best._y)) return false;
    out = best;
    return true;
}

// ---- the movers

bool AIMove::MoveToWaypoint(HexCoord start, int *positions, int &count, int approach_limit,
                            int retreat_limit, const Order &order, List<HexCoord> &hexes)
{
    // Walks toward _waypoint. True means that something was done, be it a step, a change of
    // formation or facing, or works stopped, so it can be returned without a hex gained.
    XC_TRACE(TraceLevel);
    // No waypoint chosen: nowhere to walk, and nothing to stop or deploy for.
    if (!IsOnMap(start._x, start._y) || count <= 0 || !IsOnMap(_waypoint._x, _waypoint._y))
        return false;
    ReportMovingUnits(start, positions, count);
    bool acted = false;
    if (!SameHex(start, _waypoint)) acted = StopWorks(start, positions, count);
    const bool far = HexDistance(start, _waypoint) >= _aidata._engagement_radius &&
                     ED(start) >= _aidata._column_distance;

    (void)FindWalkPath(start, _waypoint, positions, count, hexes);
    // The slowest unit sets how many hexes ahead are checked for water.
    int allowance = INT_MAX;
    for (const Counter *c : Selected(start._x, start._y, positions, count))
        allowance = std::min(allowance, MovementAllowance(*c));
    // A crossing puts the units in column and switches off the contact rules below, so that the
    // column is not deployed halfway over.
    const bool crossing =
        PathCrossesWater(hexes, allowance) && !AllGunboats(start._x, start._y, positions, count);
    const bool exposed = AnyMountedCavalry(start._x, start._y, positions, count) ||
                         SpottedByEnemy(start._x, start._y) != 0 ||
                         HasFiredOnUnit(start._x, start._y, nullptr);
    if (crossing) {
        // The call stands left of the || on purpose: the other way round, it would be skipped
        // whenever acted was already true.
        acted = PrepareMarch(start, positions, count) || acted;
    } else if (!far && exposed) {
        const bool away = !SameHex(start, _waypoint);
        acted = DeployUnits(start, positions, count, away) || acted;
        // Facing is skipped for units that are all still in column and about to leave.
        if (!(AllInColumn(start._x, start._y, positions, count) && away))
            acted = FaceWithCommander(start, positions, count, order) || acted;
    }
    // A change at the start can draw fire before the first step. If nobody survives, the path is
    // the start hex alone.
    if (acted && ReactionFireAt(start, positions, count) && count == 0) {
        hexes.Clear();
        hexes.Append(start);
        ReportEndOfWalk(start, 0);
        return true;
    }
    // Taken before the walk, to be compared with the state at its end.
    const bool unsteady = NoSteadyCombatUnit(start._x, start._y, positions, count);

    HexCoord c = start;
    bool faced_contact = false;
    // The head is the start hex, so the walk begins with the entry after it.
    for (const ListNode<HexCoord> *node = hexes.Head()->_next; node != nullptr;
         node = node->_next) {
        const HexCoord n = node->_value;
        const int ec = ED(c);
        const int en = ED(n);
        // Steps that keep ED equal pass both tests. With an approach limit of 3, going from 4 to 3
        // is allowed but from 3 to 2 is not; with a retreat limit of 8, 6 to 7 is allowed but 7 to
        // 8 is not.
        if ((en < ec && ec <= approach_limit) || (ec < en && en >= retreat_limit)) break;
        if (!crossing) {
            if (ec == 2 && en == 1 && !faced_contact) {
                // The flag limits the turn to one per walk, even if the path reaches this
                // situation again.
                faced_contact = true;
                acted = FaceUnits(c, positions, count, BestFacing(n)) || acted;
            }
            // Without mounted cavalry, units do not go on from one hex with ED 1 to another unless
            // that hex is the waypoint itself.
            if (ec == 1 && en == 1 && !SameHex(n, _waypoint) &&
                !AnyMountedCavalry(c._x, c._y, positions, count))
                break;
        }
        if (MixedStop(c, n, positions, count)) break;
        if (!crossing) {
            bool deployed = false;
            // Asked for the hex they stand on, before leaving it, so guns that deploy stay here.
            const bool stop = ContactDeploy(c, positions, count, deployed);
            acted = acted || deployed;
            if (stop) break;
        }
        if ((order._flags & OrderWeak) != 0 && WeakStop(c, positions, count)) break;
        const std::vector<const Item *> items = SelectedItems(c, positions, count);
        // On failure c is still the last hex reached, which is what the trimming and the report
        // below rely on.
        if (!MoveUnitsI(c._x, c._y, n._x, n._y, positions, count)) break;
        c = n;
        count = Reselect(c, items, positions);
        if (count == 0) break;
        if (ReactionFireAt(n, positions, count) && count == 0) break;
    }

    TrimPathAfter(hexes, c);
    UpdateBoxAt(c);
    ReportEndOfWalk(c, count);
    if (count > 0 && ExitRemoval(c, positions, count)) {
        // Later units of the order are sent to the same exit hex.
        _waypoint = c;
        return true;
    }
    const bool moved = !SameHex(c, start);
    if (!acted && !moved) {
        hexes.Clear();
        return false;
    }
    if (count == 0) return true;
    // Units that began far off stay as they marched; the rest turn and, if the conditions below
    // hold, deploy.
    if (moved && !far) {
        (void)FaceUnits(c, positions, count, DirectionNone);
        if ((crossing && SameHex(c, _waypoint)) ||
            AnyMountedCavalry(c._x, c._y, positions, count) || SpottedByEnemy(c._x, c._y) != 0 ||
            HasFiredOnUnit(c._x, c._y, nullptr)) {
            if (DeployUnits(c, positions, count, true)) (void)TripWire(c._x, c._y);
        }
    }
    // A long march leaves _waypoint alone, so the next units keep the original goal.
    if (far) return true;
    // Units that lost their last steady combat unit on the way do not set the goal for the others.
    if (!unsteady && NoSteadyCombatUnit(c._x, c._y, positions, count)) return true;
    // The next units of the order head for where these stopped.
    _waypoint = c;
    return true;
}

// Marches toward a distant target. target is changed twice over: first drawn closer if too far,
// then moved along with the steps, so the caller gets back a hex near the units and not the goal
// it passed in.
bool AIMove::MoveToTarget(HexCoord start, HexCoord &target, int *positions, int &count, bool weak,
                          int stop_distance, List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    if (!IsOnMap(start._x, start._y) || count <= 0) return false;
    ReportMovingUnits(start, positions, count);
    const bool prepared = PrepareMarch(start, positions, count);
    if (prepared && ReactionFireAt(start, positions, count) && count == 0) {
        hexes.Clear();
        hexes.Append(start);
        ReportEndOfWalk(start, 0);
        return true;
    }
    bool acted = prepared;
    // Both are settled once at the start and hold for the whole walk; either one switches off the
    // stop distance and the contact deployment.
    const bool gunboats = AllGunboats(start._x, start._y, positions, count);
    const bool crossing_order = CrossingOrderTest(start, positions, count);
    (void)IntermediateObjective(start, target, ObjectiveLimit);
    (void)FindWalkPath(start, target, positions, count, hexes);

    HexCoord c = start;
    for (const ListNode<HexCoord> *node = hexes.Head()->_next; node != nullptr;
         node = node->_next) {
        const HexCoord n = node->_value;
        if (!gunboats && !crossing_order) {
            // With a stop distance of 4, the step from ED 5 to 4 is made and the one from 4 to 3
            // is refused.
            if (ED(n) < ED(c) && ED(c) <= stop_distance) break;
            bool deployed = false;
            const bool stop = ContactDeploy(c, positions, count, deployed);
            acted = acted || deployed;
            if (stop) break;
        }
        if (weak && WeakStop(c, positions, count)) break;
        const std::vector<const Item *> items = SelectedItems(c, positions, count);
        if (!MoveUnitsI(c._x, c._y, n._x, n._y, positions, count)) break;
        count = Reselect(n, items, positions);
        // Every boat sunk by the mine: the walk is reported as ending where it was.
        if (count == 0 && SameHex(n, _torpedo_hex)) break;
        // On a road hex the target becomes the hex just left, one behind these units; elsewhere it
        // is the hex just entered. It must be set before c moves on.
        target = HasRoadSide(n) ? c : n;
        c = n;
        if (count == 0) break;
        if (ReactionFireAt(n, positions, count) && count == 0) break;
    }

    TrimPathAfter(hexes, c);
    UpdateBoxAt(c);
    // Formation changes count as action, so units that only prepared or deployed are not marked
    // exhausted.
    if (!acted && SameHex(c, start)) {
        MarkExhausted(start, positions, count);
        hexes.Clear();
        return false;
    }
    ReportEndOfWalk(c, count);
    if (SameHex(c, _torpedo_hex) && IsOnMap(c._x, c._y)) {
        if (CanShowHex(c._x, c._y)) _report += "\nTorpedo! Ship sunk!";
    }
    if (count > 0) {
        // Removal comes first: units taken off the map need no facing.
        if (!ExitRemoval(c, positions, count) && ED(c) < stop_distance)
            (void)FaceUnits(c, positions, count, DirectionNone);
    }
    return true;
}

// A simpler walk than MoveToTarget: no reaction fire, no deployment on contact and no weak stop. A
// change of formation alone does not count, so the result is false unless a hex was gained.
bool AIMove::MoveTowardUnit(HexCoord start, HexCoord &target, int *positions, int &count,
                            int stop_distance, List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    if (!IsOnMap(start._x, start._y) || count <= 0) return false;
    ReportMovingUnits(start, positions, count);
    (void)PrepareMarch(start, positions, count);
    (void)IntermediateObjective(start, target, ObjectiveLimit);
    (void)FindWalkPath(start, target, positions, count, hexes);

    HexCoord c = start;
    for (const ListNode<HexCoord> *node = hexes.Head()->_next; node != nullptr;
         node = node->_next) {
        const HexCoord n = node->_value;
        // The first step is exempt. With a stop distance of 2, units starting at ED 2 may still go
        // to 1, but will not go closer after that.
        if (!SameHex(c, start) && ED(n) < ED(c) && ED(c) <= stop_distance) break;
        const std::vector<const Item *> items = SelectedItems(c, positions, count);
        if (!MoveUnitsI(c._x, c._y, n._x, n._y, positions, count)) break;
        count = Reselect(n, items, positions);
        target = n;
        c = n;
        if (count == 0) break;
    }

    TrimPathAfter(hexes, c);
    UpdateBoxAt(c);
    if (SameHex(c, start)) {
        hexes.Clear();
        return false;
    }
    ReportEndOfWalk(c, count);
    return true;
}

// Walks one leader to the goal, or has him withdraw when the path leads nowhere or ends in a hex
// not held by his side.
bool AIMove::MoveLeader(const Counter &leader, HexCoord start, HexCoord goal, List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    if (!IsOnMap(start._x, start._y) || leader._item == nullptr) return false;
    // The counter is found again by its item: the reference may be a copy.
    const Counter copy = leader;
    // Full size even for one leader, because Reselect may write up to MaxSelection entries.
    int positions[MaxSelection] = {};
    int count = 0;
    int position = 1;
    for (const HexStack::Node *n = _units[start._x][start._y].Head(); n != nullptr;
         n = n->_next, ++position) {
        if (n->_value._item == copy._item) {
            positions[0] = position;
            count = 1;
            break;
        }
    }
    if (count == 0) return false;
    const Item *formation = copy.Formation();
    bool prepared = false;
    if (formation == nullptr || formation->Type() != ItemBrigade)
        prepared = PrepareMarch(start, positions, count);

    (void)FindWalkPath(start, goal, positions, count, hexes);
    // The last entry of the path; FindWalkPath ensures that there is a head to ask.
    const HexCoord last = hexes.Head()->_last->_value;
    if (SameHex(last, start) || HexSide(last._x, last._y) != copy._item->_side) {
        // Withdraw appends to the list, so the start hex left by the search has to go or it would
        // appear twice.
        hexes.Clear();
        return Withdraw(start, positions, count, LeaderMoveRange(copy), hexes);
    }

    HexCoord c = start;
    for (const ListNode<HexCoord> *node = hexes.Head()->_next; node != nullptr;
         node = node->_next) {
        const HexCoord n = node->_value;
        const std::vector<const Item *> items = SelectedItems(c, positions, count);
        if (!MoveUnitsI(c._x, c._y, n._x, n._y, positions, count)) break;
        count = Reselect(n, items, positions);
        c = n;
        if (count == 0) break;
    }
    TrimPathAfter(hexes, c);
    UpdateBoxAt(c);
    if (!prepared && SameHex(c, start)) {
        hexes.Clear();
        return false;
    }
    ReportLeaderMove(start, copy);
    ReportEndOfWalk(c, count);
    return true;
}

// Steps away until ED reaches distance or no hex qualifies. hexes must come in empty, since the
// walk is appended to it. False means no hex was gained, and the list is then untouched.
bool AIMove::Withdraw(HexCoord start, int *positions, int &count, int distance,
                      List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    if (!IsOnMap(start._x, start._y) || count <= 0) return false;
    ReportMovingUnits(start, positions, count);
    HexCoord c = start;
    while (ED(c) < distance) {
        HexCoord n;
        if (!WithdrawalHex(c, positions, count, n)) break;
        const std::vector<const Item *> items = SelectedItems(c, positions, count);
        if (!MoveUnitsI(c._x, c._y, n._x, n._y, positions, count)) break;
        // The hex left behind is added only once the step has succeeded, and the final hex after
        // the loop: a walk over A, B and C adds A and B here and C below.
        hexes.Append(c);
        c = n;
        count = Reselect(c, items, positions);
        if (count == 0) break;
        if (ReactionFireAt(n, positions, count) && count == 0) break;
    }
    if (SameHex(c, start)) return false;
    hexes.Append(c);
    ReportEndOfWalk(c, count);
    return true;
}
