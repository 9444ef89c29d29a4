/*
 * Plays the computer side's movement phase as a walk that can be resumed: each MoveAI call returns
 * after the first step that did something, and the pending flags, current order and current hex
 * keep the place for the next call. A pass puts reinforcements on the map first and then takes the
 * orders in turn. Within an order, MoveOrder is asked until it has no action left, the order's box
 * is rebuilt once, and then HexActions is asked hex by hex. MoveOrder chooses between marching in
 * column and advancing deployed, and hands the chosen stack positions to the path movers. Action
 * counts per phase end the walk even when actions keep undoing each other.
 */
#include "src/Ai/AIMove.h"

#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/Logging.h"
#include "src/Base/Hex.h"

#include <limits>

namespace {

// Passed as a retreat limit that no hex distance can exceed.
constexpr int NoRetreatLimit = std::numeric_limits<int>::max();
// A brigade's command group follows its lead unit when it is closer than this.
constexpr int FollowLeadDistance = 11;
// The follow state alternates between 1 and 2 once units follow the commander.
constexpr int MaxFollowState = 2;
// Movement used that the target mover leaves on a counter that could not move.
constexpr int ExhaustedMovement = 1000;

bool IsKind(const Counter &counter, int kind)
{
    return counter._item != nullptr && counter._item->Type() == kind;
}

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

// Compares only the counter's own formation and item with the order's formation; unlike LiesBelow
// it does not search through the levels in between.
bool BelongsToOrder(const Counter &counter, const Order &order)
{
    return counter._item != nullptr &&
           (counter.Formation() == order._formation || counter._item == order._formation);
}

// Below the formation in the order of battle, the formation itself excluded.
bool LiesBelow(const Counter &counter, const Item *formation)
{
    return counter._item != nullptr && counter._item != formation &&
           Item::Contains(formation, counter._item);
}

} // namespace

// The three pending flags start true, so the first MoveAI call begins a full pass.
AIMove::AIMove()
    : _hook(nullptr)
    , _placed_arrival(0)
    , _reinforcements_pending(true)
    , _objective_pending(true)
    , _box_pending(true)
    , _waypoint()
    , _follow_state(0)
    , _follow_hex()
    , _objective()
    , _in_position(false)
{
    XC_TRACE(TraceMain);
}

AIMove::~AIMove() = default;

// Clears what belongs to the march of one order. The pending flags and action counts are left to
// ForgetPhaseState.
void AIMove::ForgetOrderMarch()
{
    _waypoint = HexCoord();
    _follow_hex = HexCoord();
    _objective = HexCoord();
    _follow_state = 0;
    _in_position = false;
}

void AIMove::ForgetPhaseState()
{
    // A phase starts a fresh pass, even when the last one was left before its end.
    _reinforcements_pending = true;
    _objective_pending = true;
    _box_pending = true;
    // The counts are cleared here and not at the end of a pass in MoveAI, so a second pass in the
    // same phase goes on with what is left of each allowance.
    _unit_actions.clear();
    _order_actions.clear();
}

// The march and phase state is reset before the base class runs, so it is fresh even when AI::New
// answers false.
bool AIMove::New(const char *name, String &report, List<Arrival> &arrivals, List<int> &releases,
                 List<HexCoord> &hexes)
{
    ForgetOrderMarch();
    ForgetPhaseState();
    return AI::New(name, report, arrivals, releases, hexes);
}

String AIMove::NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                        List<int> &releases)
{
    ForgetOrderMarch();
    ForgetPhaseState();
    return AI::NewPhase(hexes, rout_list, arrivals, releases);
}

// Reads the five numbers in the order Write puts them, after the base class's data. They go into
// locals first, so a short or refused file leaves the march members as they were. The pending
// flags are not stored: a loaded game starts its pass anew.
bool AIMove::Read(std::istream &in, bool convert)
{
    _objective_pending = true;
    _box_pending = true;
    _reinforcements_pending = true;
    // Not stored in the file; MoveOrder works it out again from the order's box.
    _in_position = false;
    ForgetPhaseState();
    if (!AI::Read(in, convert)) return false;
    HexCoord waypoint;
    HexCoord follow_hex;
    int follow_state = 0;
    if (!(in >> waypoint._x >> waypoint._y >> follow_hex._x >> follow_hex._y >> follow_state))
        return false;
    // The walkers index the map with these hexes: a file may not put them off it.
    const auto fits = [this](HexCoord hex) {
        // A hex of None is accepted because Write stores an unset waypoint or follow hex as it
        // stands.
        return hex.IsNone() || IsOnMap(hex._x, hex._y);
    };
    if (!fits(waypoint) || !fits(follow_hex) || follow_state < 0 || follow_state > MaxFollowState) {
        _read_error = true;
        return false;
    }
    _waypoint = waypoint;
    _follow_hex = follow_hex;
    _follow_state = follow_state;
    return true;
}

// The order of the fields and the blanks between them must match Read, which takes them back with
// the stream operators.
bool AIMove::Write(std::ostream &out) const
{
    if (!AI::Write(out)) return false;
    out << _waypoint._x << ' ' << _waypoint._y << ' ' << _follow_hex._x << ' ' << _follow_hex._y
        << ' ' << _follow_state << '\n';
    return true;
}

// ---- the step

String AIMove::MoveAI(String &text, List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    // The computer opponent's moves cannot be taken back.
    ClearUndo();
    // The hexes, report and placed arrival describe this call alone, so nothing from the last step
    // may linger in them.
    hexes.Clear();
    _report = String();
    _placed_arrival = 0;
    text = String();
    // The flag stays set while groups are being placed. With three groups that can all be placed,
    // three calls return one each; the fourth finds none, clears the flag and goes straight on to
    // the orders.
    if (_reinforcements_pending) {
        if (PlaceReinforcements(hexes)) {
            text = _report;
            return _report;
        }
        _reinforcements_pending = false;
    }
    // The current order changes only when OrderStep finds nothing to do, so after an action the
    // next call resumes with the same order.
    while (_current_order != nullptr) {
        if (OrderStep(_current_order->_value, hexes)) {
            // An empty answer tells the caller that the pass is over, so an action that left no
            // report must still get a text.
            if (_report.IsEmpty()) _report = "Moving units";
            text = _report;
            return _report;
        }
        NextOrderOfPass();
    }
    // The pass is over; the next one starts from the first order.
    _reinforcements_pending = true;
    _objective_pending = true;
    _box_pending = true;
    FirstOrder();
    _in_position = false;
    hexes.Clear();
    return String();
}

bool AIMove::PlaceReinforcements(List<HexCoord> &hexes)
{
    const int side = CurrentSide();
    if (side != 0 && side != 1) return false;
    List<Reinforce> &list = Reinforcements(side);
    int position = 0;
    for (ListNode<Reinforce> *node = list.Head(); node != nullptr; node = node->_next) {
        // Groups that cannot be placed are counted too, because the place refers to the list
        // before the removal: if the first two are skipped and the third is placed, PlacedArrival
        // answers 3.
        ++position;
        // A copy, so the group's data does not depend on the node that Remove takes out of the
        // list.
        const Reinforce group = node->_value;
        List<HexCoord> placed;
        if (group._units.Head() == nullptr || !PlaceUnit(group, placed)) continue;
        const HexCoord hex = group._hex;
        // A hex that may not be shown gives a neutral text, so the report reveals neither the
        // place nor the unit.
        if (!CanShowHex(hex._x, hex._y)) {
            _report = "Movement at unknown location";
        } else {
            _report = String("Placing reinforcements") + AtHexText(hex) + "\n";
            if (!HasFogOfWar(side)) {
                _report += String("    ") + group._units.Head()->_value.Name();
                if (group._units.Head()->_next != nullptr) _report += ", ...";
            }
        }
        hexes.Append(hex);
        // The function returns soon after this, so the loop never steps on from the removed node.
        list.Remove(node);
        _placed_arrival = position;
        AskTripWire(hex);
        return true;
    }
    return false;
}

bool AIMove::OrderStep(Order &order, List<HexCoord> &hexes)
{
    if (_objective_pending) {
        // MayOrderMove counts counters over the whole map, so it comes after the cheap tests. An
        // order without a type or objective skips straight to the hex stage.
        if (order._type != OrderNone && !order._objective.IsNone() && MayOrderAct(order) &&
            MayOrderMove(order) && MoveOrder(order, hexes)) {
            ++_order_actions[order._formation];
            return true;
        }
        // A refused attempt may have left part of a path in the list, which must not be shown with
        // a later action.
        hexes.Clear();
        _objective_pending = false;
        FirstHex();
    }
    // Done once per order and pass. Repeating it on each call would send the cursor back to the
    // first hex and restart the scan.
    if (_box_pending) {
        RebuildOrderBox(order, CurrentSide());
        _box_pending = false;
        FirstHex();
    }
    // The cursor stays on a hex after an action, so the next call tries the same hex again and
    // moves on only when nothing is left to do there.
    while (!_current_hex.IsNone()) {
        if (HexActions(order, hexes)) return true;
        hexes.Clear();
        NextHex();
    }
    return false;
}

// Waypoint, follow hex and follow state belong to one order; the next order would otherwise march
// toward its predecessor's goal.
void AIMove::NextOrderOfPass()
{
    NextOrder();
    _in_position = false;
    _objective = HexCoord();
    _follow_hex = HexCoord();
    _waypoint = HexCoord();
    _follow_state = 0;
    _objective_pending = true;
    _box_pending = true;
}

// At night an order with sequence 0 sits out the objective phase. OrderStep still goes on to its
// hexes.
bool AIMove::MayOrderAct(const Order &order) const
{
    return order._sequence != 0 || !IsNight();
}

// Tests the allowance without counting the action. Counts 0 to 19 pass; at 20 the refusal is
// logged once and the count raised to 21, so later calls refuse silently.
bool AIMove::MayUnitAct(const Item *item)
{
    int &count = _unit_actions[item];
    if (count < MaxUnitActions) return true;
    if (count == MaxUnitActions) {
        XC_LOG(LogToAiLog, false, LogWarning, 1000,
               "in %s(), %s has taken %d actions in this phase and is left alone",
               "AIMove::HexActions", item->_name.Text(), count);
        ++count;
    }
    return false;
}

// The allowance follows the counters now on the map: four counters give 80 actions. Should 70 be
// spent and one counter be lost, the allowance drops to 60 and the order stops without a log line,
// since only an exact match is logged. With no counters the allowance is 0.
bool AIMove::MayOrderMove(const Order &order)
{
    int units = 0;
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next)
                if (BelongsToOrder(n->_value, order)) ++units;
        }
    }
    const int count = _order_actions[order._formation];
    if (count < MaxOrderActionsPerUnit * units) return true;
    if (count == MaxOrderActionsPerUnit * units) {
        XC_LOG(LogToAiLog, false, LogWarning, 1000,
               "in %s(), the order of %s has taken %d actions in this phase and stops",
               "AIMove::MoveOrder", order._formation->_name.Text(), count);
        ++_order_actions[order._formation];
    }
    return false;
}

// Replaces the report. The name is added only without fog of war, and neither place nor name when
// the hex may not be shown.
void AIMove::ActionReport(const char *text, HexCoord hex, const Counter &counter)
{
    if (!CanShowHex(hex._x, hex._y)) {
        _report = "Movement at unknown location";
        return;
    }
    _report = String(text) + AtHexText(hex) + "\n";
    if (!HasFogOfWar(CurrentSide())) _report += String("    ") + counter.Name();
}

void AIMove::AskTripWire(HexCoord hex)
{
    (void)TripWire(hex._x, hex._y);
}

// ---- the objective phase

bool AIMove::MoveOrder(Order &order, List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    // None means that AdvanceDeployed has run the cursor past the last hex, which ends the
    // objective phase.
    if (_current_hex.IsNone()) return false;
    Trace("Move", order);
    const HexCoord start = order._commander_hex.IsNone() ? _current_hex : order._commander_hex;
    _objective = order._objective;
    // Only the working copy is brought nearer, to at most 80 hexes from the start; the order keeps
    // its real objective for the tests that need it.
    if (!_objective.IsNone()) IntermediateObjective(start, _objective, ObjectiveDistanceLimit);
    if (order._formation != nullptr && order._formation->Type() == ItemLeader)
        return MoveLeaderOrder(order, hexes);
    if (order._commander_hex.IsNone()) return MoveWithoutCommander(order, hexes);
    // The flag stays on the order, and CrossingAhead answers false once it is set, so the path
    // search is not repeated.
    if (!_objective.IsNone() &&
        CrossingAhead(order, _current_hex, _objective, _aidata._engagement_radius))
        order._flags |= OrderCrossingAhead;
    // Once true this holds until the order or pass changes, so units shifting the box do not set
    // the order marching again.
    if (!_in_position) _in_position = InPosition(order);
    if (ShouldMarch(order)) {
        // The waypoint outlives the call, so the following units of the order head for the same
        // place.
        if (_waypoint.IsNone()) _waypoint = _objective;
        return MarchOrder(order, hexes);
    }
    return AdvanceDeployed(order, hexes);
}

// The order's formation is itself the leader's item, so only his own counter in the cursor hex
// will do; if he is not there, nothing moves.
bool AIMove::MoveLeaderOrder(const Order &order, List<HexCoord> &hexes)
{
    const HexCoord hex = _current_hex;
    int position = 0;
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
        ++position;
        if (n->_value._item != order._formation) continue;
        int selection[] = {position};
        int count = 1;
        // MoveToTarget takes its target by reference; the copy keeps _objective unchanged.
        HexCoord target = _objective;
        return MoveToTarget(hex, target, selection, count, false, LeaderMoveRange(n->_value),
                            hexes);
    }
    return false;
}

bool AIMove::CrossingAhead(const Order &order, HexCoord hex, HexCoord target, int limit)
{
    // Distance is checked before the path search, which may take up to a quarter of a second.
    if (order.HasCrossingAhead() || hex == target || HexDistance(hex, target) > limit) return false;
    List<HexCoord> path;
    int cost = 0;
    (void)FindPathMode(hex._x, hex._y, target._x, target._y, path, cost, ModeUnit, PathSearchMs);
    if (path.Count() < 2) return false;
    int index = 0;
    // Looks at the first limit hexes and the step out of each. With a limit of 5, hexes 0 to 4 are
    // tested for water and the last step tested leads into hex 5.
    for (const ListNode<HexCoord> *n = path.Head(); n != nullptr && index < limit;
         n = n->_next, ++index) {
        const HexCoord here = n->_value;
        if (Terrain(here._x, here._y) == TerrainWater) return true;
        // Comes after the water test, so the last hex of a short path is still checked.
        if (n->_next == nullptr) break;
        const HexCoord next = n->_next->_value;
        DirectionSet d;
        d.FromNeighbour(here._x, here._y, next._x, next._y);
        if (d.IsValid() && IsCreekOrCutCrossing(here._x, here._y, next._x, next._y, d)) return true;
    }
    return false;
}

// Holds only for defending orders whose box contains the objective and whose box centre is within
// contact distance of it. A long box that merely touches the objective with one end does not
// count.
bool AIMove::InPosition(const Order &order) const
{
    const HexCoord objective = order._objective;
    if (objective.IsNone() || !Order::IsDefend(order._type)) return false;
    if (IsNegativeObjective(objective._x, objective._y, CurrentSide())) return false;
    const BoundingBox &box = order._box;
    if (box.IsEmpty() || objective._x < box._x_min || objective._x > box._x_max ||
        objective._y < box._y_min || objective._y > box._y_max)
        return false;
    return HexDistance(order.BoxCentre(), objective) <= _aidata._contact_distance;
}

bool AIMove::BoxHasFiredOnUnit(const Order &order) const
{
    const BoundingBox &box = order._box;
    if (box.IsEmpty()) return false;
    const int side = CurrentSide();
    for (int x = box._x_min; x <= box._x_max; ++x) {
        for (int y = box._y_min; y <= box._y_max; ++y) {
            // The box may reach over the map edge, so the bounds test must come before the hex is
            // read. Any hex of the side inside the box counts, even one held by another order's
            // units.
            if (IsOnMap(x, y) && HexSide(x, y) == side && HasFiredOnUnit(x, y, nullptr))
                return true;
        }
    }
    return false;
}

bool AIMove::BoxSpottedByEnemy(const Order &order) const
{
    const BoundingBox &box = order._box;
    if (box.IsEmpty()) return false;
    const int side = CurrentSide();
    for (int x = box._x_min; x <= box._x_max; ++x) {
        for (int y = box._y_min; y <= box._y_max; ++y) {
            if (IsOnMap(x, y) && HexSide(x, y) == side && SpottedByEnemy(x, y) != 0) return true;
        }
    }
    return false;
}

// True means march in column, false means advance deployed. The first test that applies decides,
// so a crossing ahead outweighs even fire on the order's box.
bool AIMove::ShouldMarch(const Order &order) const
{
    if (order.HasCrossingAhead()) return true;
    if (_in_position || BoxHasFiredOnUnit(order)) return false;
    const HexCoord hex = _current_hex;
    const int distance = EnemyDistance(hex._x, hex._y);
    if (distance > _aidata._stacking_range) return true;
    const int terrain = Terrain(hex._x, hex._y);
    // Stands before the spotting test: on terrain that disrupts lines, an order seen by the enemy
    // still marches while it is beyond contact distance.
    if ((_pdata._terrain_flags[static_cast<size_t>(terrain)] & TerrainLineDisruption) != 0 &&
        distance > _aidata._contact_distance)
        return true;
    if (BoxSpottedByEnemy(order)) return false;
    return distance > _aidata._engagement_radius;
}

// Requiring unused movement means a unit that has marched is not picked again, so repeated calls
// work through the order's units.
bool AIMove::IsMarchEligible(const Counter &counter, const Order &order) const
{
    return LiesBelow(counter, order._formation) && counter._movement_used == 0 &&
           IsKind(counter, ItemUnit) && !counter.IsRouted() && !counter.IsUncrewed() &&
           !counter.Has(CounterFixed) && !counter.Has(CounterEmplaced) &&
           !counter.Has(CounterSpiked);
}

int AIMove::MarchUnitPosition(HexCoord hex, const Order &order) const
{
    int position = 0;
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
        ++position;
        if (IsMarchEligible(n->_value, order)) return position;
    }
    return 0;
}

// The command group goes first, then a unit waiting with the commander on an exit hex, then the
// lead unit. The list is cleared between attempts because a failed one may leave hexes behind.
bool AIMove::MarchOrder(Order &order, List<HexCoord> &hexes)
{
    if (MarchCommandGroup(order, hexes)) return true;
    hexes.Clear();
    if (MarchFromExit(order, hexes)) return true;
    hexes.Clear();
    if (MarchLeadUnit(order, hexes)) return true;
    hexes.Clear();
    return false;
}

bool AIMove::MarchCommandGroup(Order &order, List<HexCoord> &hexes)
{
    const Item *formation = order._formation;
    const HexCoord command = order._commander_hex;
    if (formation == nullptr || formation->Type() != ItemBrigade || command.IsNone()) return false;
    int selection[MaxSelection];
    int count = 0;
    bool commander = false;
    int position = 0;
    for (const HexStack::Node *n = _units[command._x][command._y].Head(); n != nullptr;
         n = n->_next) {
        ++position;
        const Counter &c = n->_value;
        // The brigade's own commander must be in column. Leaders of formations above the brigade
        // go along with him, but without him the group does not move.
        if (!c.IsLeader() || c._movement_used != 0 || count >= MaxSelection) continue;
        const Item *own = c.Formation();
        if (c.CommandsFormation(formation)) {
            if (!c.IsColumn()) continue;
            commander = true;
        } else if (own == nullptr || !Item::Contains(own, formation)) {
            continue;
        }
        selection[count++] = position;
    }
    if (!commander) return false;
    HexCoord lead_hex;
    const bool lead = FindOrderUnit(order, _objective, lead_hex) != nullptr;
    const bool elsewhere = lead && lead_hex != command;
    // With the lead unit 10 hexes away the group follows it; at 11 it first tries to take a unit
    // from its own hex to the waypoint, and follows only when there is none.
    if (elsewhere && HexDistance(command, lead_hex) < FollowLeadDistance) {
        return MoveTowardUnit(command, lead_hex, selection, count, _aidata._contact_distance,
                              hexes);
    }
    // With a crossing ahead the commander takes no unit along and can only follow the lead unit.
    const int unit = order.HasCrossingAhead() ? 0 : MarchUnitPosition(command, order);
    if (unit != 0 && count < MaxSelection) {
        selection[count++] = unit;
        return MoveToTarget(command, _waypoint, selection, count, order.IsWeak(),
                            _aidata._contact_distance, hexes);
    }
    // The lead unit shares the hex or does not exist, so the group has nobody to follow and
    // MarchOrder tries its next choice.
    if (!elsewhere) return false;
    return MoveTowardUnit(command, lead_hex, selection, count, _aidata._contact_distance, hexes);
}

bool AIMove::MarchFromExit(Order &order, List<HexCoord> &hexes)
{
    const HexCoord command = order._commander_hex;
    if (command.IsNone() || !IsExitHex(command._x, command._y)) return false;
    const int unit = MarchUnitPosition(command, order);
    if (unit == 0) return false;
    // Sized for the maximum selection because AccompanyingLeaders appends to it.
    int selection[MaxSelection] = {unit};
    int count = 1;
    AccompanyingLeaders(command, order._formation, selection, count, true, MayMarch(order), true);
    return MoveToTarget(command, _waypoint, selection, count, order.IsWeak(),
                        _aidata._contact_distance, hexes);
}

bool AIMove::MarchLeadUnit(Order &order, List<HexCoord> &hexes)
{
    HexCoord hex;
    // Sought toward the waypoint, the hex this march heads for, while MarchCommandGroup looks
    // toward the objective.
    const Counter *lead = FindOrderUnit(order, _waypoint, hex);
    if (lead == nullptr) return false;
    int selection[MaxSelection] = {PositionInHex(hex, *lead)};
    if (selection[0] == 0) return false;
    int count = 1;
    AccompanyingLeaders(hex, order._formation, selection, count, true, MayMarch(order), true);
    return MoveToTarget(hex, _waypoint, selection, count, order.IsWeak(), _aidata._contact_distance,
                        hexes);
}

// Moves the shared cursor itself, so the next call resumes at the hex of the last action.
// OrderStep must therefore call FirstHex before its own scan.
bool AIMove::AdvanceDeployed(Order &order, List<HexCoord> &hexes)
{
    while (!_current_hex.IsNone()) {
        if (AdvanceAtHex(order, hexes)) return true;
        hexes.Clear();
        NextHex();
    }
    return false;
}

bool AIMove::AdvanceAtHex(Order &order, List<HexCoord> &hexes)
{
    const HexCoord hex = _current_hex;
    if (!IsOnMap(hex._x, hex._y)) return false;
    const int contact = _aidata._contact_distance;
    if (!_objective.IsNone() && CrossingAhead(order, hex, _objective, contact))
        order._flags |= OrderCrossingAhead;
    bool deployed = false;
    // Units that still have to cross stay as they are, since deploying would hold up the crossing.
    if (!order.HasCrossingAhead() &&
        (SpottedByEnemy(hex._x, hex._y) != 0 || BoxHasFiredOnUnit(order) ||
         EnemyDistance(hex._x, hex._y) <= contact))
        deployed = DeployAtHex(hex, hexes);
    int position = 0;
    for (const HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
        ++position;
        const Counter &c = n->_value;
        if (!LiesBelow(c, order._formation) || !IsKind(c, ItemUnit) || c.IsRouted() ||
            c.IsUncrewed() || c.Has(CounterFixed) || c.Has(CounterEmplaced) || c.Has(CounterSpiked))
            continue;
        // A deployment in this call lifts the test for the whole hex, so units that have just
        // changed formation may still move.
        if (c._movement_used != 0 && !deployed) continue;
        if (!HasGuns(c)) {
            // A copy, because the move can take the counter out of the stack that the reference
            // points into.
            const Counter unit = c;
            if (MoveUnitTowardWaypoint(unit, order, hexes)) return true;
            hexes.Clear();
            continue;
        }
        // Guns that should unlimber here are not marched past their firing position.
        if (ShouldUnlimber(c, hex)) continue;
        int selection[] = {position};
        int count = 1;
        HexCoord target = _objective;
        // Guns stop at twice the contact distance, so a contact distance of 5 keeps them 10 hexes
        // off.
        if (MoveToTarget(hex, target, selection, count, order.IsWeak(), 2 * contact, hexes))
            return true;
        hexes.Clear();
    }
    // A deployment is an action of its own: the step shows it rather than going on silently.
    return deployed;
}

bool AIMove::MoveWithoutCommander(Order &order, List<HexCoord> &hexes)
{
    const int contact = _aidata._contact_distance;
    // A waypoint that lies too close to the enemy is dropped in favour of the objective.
    if (_waypoint.IsNone() ||
        (_waypoint != _objective && EnemyDistance(_waypoint._x, _waypoint._y) < contact))
        _waypoint = _objective;
    HexCoord hex;
    int position = 0;
    // An order for a single unit finds it only in the cursor hex; other orders take their lead
    // unit wherever it stands.
    if (order._formation != nullptr && order._formation->Type() == ItemUnit) {
        hex = _current_hex;
        int p = 0;
        for (const HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
            ++p;
            if (n->_value._item == order._formation) {
                position = p;
                break;
            }
        }
    } else {
        const Counter *lead = FindOrderUnit(order, _objective, hex);
        if (lead != nullptr) position = PositionInHex(hex, *lead);
    }
    if (position == 0) return false;
    // A copy, since its item is still needed after the move has changed the stack.
    const Counter unit = _units[hex._x][hex._y].Get(position)->_value;
    const bool far_reaching = HasGuns(unit) || IsMountedCavalry(unit);
    // With a contact distance of 5, guns and mounted cavalry get limits of 5 and 10, other units 1
    // and 5.
    const int approach = far_reaching ? contact : 1;
    const int march = far_reaching ? 2 * contact : contact;
    const int distance = EnemyDistance(hex._x, hex._y);
    bool keep = false;
    // The first matching case decides whether the unit keeps marching through MoveToTarget or
    // closes in through MoveToWaypoint. Guns that should unlimber stop marching even when the
    // enemy is far off, unless a crossing lies ahead.
    if (order.HasCrossingAhead() || IsKind(unit, ItemGunboat))
        keep = true;
    else if (HasGuns(unit) && ShouldUnlimber(unit, hex))
        keep = false;
    else if (unit.IsColumn() && distance > _aidata._column_distance)
        keep = true;
    else if (unit.IsColumn() && unit._movement_used != 0 &&
             unit._movement_used != ExhaustedMovement)
        keep = true;
    else
        keep = distance > _aidata._stacking_range;
    int selection[] = {position};
    int count = 1;
    if (!keep) return MoveToWaypoint(hex, selection, count, approach, NoRetreatLimit, order, hexes);
    const bool moved = MoveToTarget(hex, _waypoint, selection, count, order.IsWeak(), march, hexes);
    const ListNode<HexCoord> *last = hexes.Get(0);
    // Compared with the order's own objective, since the waypoint may be an intermediate hex short
    // of it.
    if (moved && last != nullptr && last->_value == order._objective)
        UnlimberAtObjective(order._objective, unit._item);
    return moved;
}

// Looks the unit up by its item because its stack position may differ after the move. Nothing
// happens when it is not in column or should stay limbered.
void AIMove::UnlimberAtObjective(HexCoord hex, const Item *item)
{
    int position = 0;
    for (HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next) {
        ++position;
        const Counter &c = n->_value;
        if (c._item != item) continue;
        if (!c.IsColumn() || !ShouldUnlimber(c, hex)) return;
        const int selection[] = {position};
        if (!ChangeFormation(hex._x, hex._y, selection, 1)) return;
        const DirectionSet facing = c._facing;
        // A facing of None as target lets TurnUnits choose one. The answer is ignored because the
        // march already counts as the action.
        if (!FacingOk(hex, facing))
            (void)TurnUnits(selection, 1, hex, facing, DirectionSet(DirectionNone));
        return;
    }
}
