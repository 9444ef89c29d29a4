// The movement layer: lifecycle, the hex graph, selections, and moving a stack one hex with its
// checks, payment, captures, gunboat moves and the stop in an enemy zone of control.

#include "src/Scenario/Move.h"

#include "common/addons/lib/Logging.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// Gives -1 for a counter without an item, so callers can compare kinds without testing for null
// first.
int Kind(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

bool IsCombatUnit(const Counter &counter)
{
    return Kind(counter) == ItemUnit;
}

// A counter without an item counts as having no guns, so the capture code treats it like any other
// unit without artillery.
bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

int SideOf(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->_side;
}

// Everything except 0 maps to 0, so -1 for "no side" would come back as a real side. Capture
// therefore checks for 0 or 1 before asking.
int OtherSide(int side)
{
    return side == 0 ? 1 : 0;
}

} // namespace

// The refusal starts as an empty literal, not null, so it can be turned into a String before any
// command has failed.
Move::Move()
    : _move_refusal("")
{
    XC_TRACE(TraceMain);
}

Move::~Move()
{
    XC_TRACE(TraceMain);
}

// ---- the hex graph

micropather::State Move::HexState(int x, int y) const
{
    // Numbers the hexes row by row. On a map 10 wide, hex (3, 2) becomes 2 * 10 + 3 = 23. The
    // number is unique only while x lies within 0..Width() - 1.
    return static_cast<micropather::State>(y * Width() + x);
}

// Undoes HexState with the same width: 23 on a map 10 wide gives x = 23 % 10 = 3 and y = 23 / 10 =
// 2. The width must not be zero.
void Move::StateHex(micropather::State state, int &x, int &y) const
{
    const auto columns = static_cast<micropather::State>(Width());
    x = static_cast<int>(state % columns);
    y = static_cast<int>(state / columns);
}

// Plain hex distance, with terrain ignored. The solver needs an estimate that does not exceed the
// true cost, and this holds as long as each passable step costs at least 1. A StepCost that went
// lower could make the search settle for a path that is not the cheapest.
float Move::LeastCostEstimate(micropather::State a, micropather::State b)
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    StateHex(a, x1, y1);
    StateHex(b, x2, y2);
    return static_cast<float>(HexDistance(x1, y1, x2, y2));
}

void Move::AdjacentCost(micropather::State state, std::vector<micropather::StateCost> &adjacent)
{
    int x = 0;
    int y = 0;
    StateHex(state, x, y);
    // A state that lies outside the map gets no neighbours, which makes it a dead end for the
    // search.
    if (!IsOnMap(x, y)) return;
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord next;
        // At the map edge some directions lead nowhere; those are left out, while a neighbour that
        // cannot be entered is still listed.
        if (!Neighbour(d, x, y, next)) continue;
        const int cost = StepCost(x, y, next._x, next._y);
        // StepCost says 0 for "impossible", but the solver would read 0 as a free step, so it is
        // translated to Impassable here.
        adjacent.push_back({HexState(next._x, next._y),
                            cost == 0 ? micropather::Impassable : static_cast<float>(cost)});
    }
}

// Empty on purpose of the interface: the solver calls it for diagnostic output, so it has no
// effect on the paths found.
void Move::PrintStateInfo(micropather::State)
{}

// ---- selections and refusals

bool Move::Refuse(const char *text)
{
    // Keeps the pointer and does not copy the text, so callers must pass strings that live as long
    // as the engine, such as the MoveRefusal literals. The fixed false result lets a check refuse
    // and return in one statement.
    _move_refusal = text;
    return false;
}

// Looks at the stored text only on failure, because after a success it may still hold the refusal
// of an earlier command.
String Move::CommandResult(bool done) const
{
    return done ? String() : String(_move_refusal);
}

bool Move::ValidSelection(int x, int y, const int *positions, int count)
{
    if (!IsOnMap(x, y)) return Refuse(MoveRefusal::HexOffMap);
    // A count of 0 passes even with a null array; whether an empty selection makes sense is left
    // to the individual command.
    if (count < 0 || count > MaxSelection || (count > 0 && positions == nullptr))
        return Refuse(MoveRefusal::BadSelection);
    const int size = _units[x][y].Count();
    // Positions start at 1, so the array has one extra element and index 0 stays unused.
    std::array<bool, MaxSelection + 1> seen{};
    for (int i = 0; i < count; ++i) {
        const int p = positions[i];
        // The range tests must come before seen[p], since they keep the index inside the array. In
        // a stack of 3, the selection {1, 4} fails on the size and {2, 2} fails on the repeat.
        if (p < 1 || p > size || p > MaxSelection || seen[p])
            return Refuse(MoveRefusal::BadSelection);
        seen[p] = true;
    }
    return true;
}

// The pointers reach into the nodes of the stack, so fetch them again after anything that moves or
// removes counters.
std::vector<Counter *> Move::Selected(int x, int y, const int *positions, int count) const
{
    std::vector<Counter *> counters;
    for (HexStack::Node *node : Selection(x, y, positions, count))
        counters.push_back(&node->_value);
    return counters;
}

// Fetches the recorded hexes anew on each call and searches them one by one, so the answer follows
// the current undo record.
bool Move::IsUndoHex(int x, int y) const
{
    List<HexCoord> hexes;
    UndoHexes(hexes);
    for (const ListNode<HexCoord> *node = hexes.Head(); node != nullptr; node = node->_next) {
        if (node->_value._x == x && node->_value._y == y) return true;
    }
    return false;
}

// ---- moving a stack

String Move::MoveUnits(int x1, int y1, int x2, int y2, int *positions, int &count, String &report)
{
    XC_TRACE(TraceLevel);
    return CommandResult(MoveUnitsI(x1, y1, x2, y2, positions, count, report));
}

// Captures take effect here just as in the longer form; only their description is dropped.
bool Move::MoveUnitsI(int x1, int y1, int x2, int y2, int *positions, int &count)
{
    String report;
    return MoveUnitsI(x1, y1, x2, y2, positions, count, report);
}

bool Move::MoveUnitsI(int x1, int y1, int x2, int y2, int *positions, int &count, String &report)
{
    XC_TRACE(TraceLevel);
    if (!ValidSelection(x1, y1, positions, count)) return false;
    if (!IsOnMap(x2, y2)) return Refuse(MoveRefusal::OffMap);
    // A selection made up of gunboats has its own rules and skips CanMove, payment by PayStep and
    // captures. An empty selection goes on to CanMove, which refuses it.
    if (count > 0 && AllGunboats(x1, y1, positions, count))
        return WaterMove(x1, y1, x2, y2, positions, count);
    // CanMove may shorten count to what fits the stacking limits. Everything below works with the
    // shortened selection.
    if (!CanMove(x1, y1, x2, y2, positions, count)) return false;

    report = String();
    const int from_side = HexSide(x1, y1);
    const int to_side = HexSide(x2, y2);
    // The capture comes before the undo snapshot, so taking back the step does not bring back what
    // was captured. It also has to come before MoveTo, because it works on whoever holds the hex
    // at that moment.
    if (to_side != -1 && to_side != from_side) CaptureOnEntry(x2, y2, report);
    UndoMarkStep(x1, y1, x2, y2);
    DirectionSet direction;
    direction.FromNeighbour(x1, y1, x2, y2);
    PayStep(x1, y1, direction, positions, count);

    // The boats are dropped when a wholly embarked group steps from open water to land. This
    // happens before MoveTo, while the positions still refer to the hex being left.
    if (Terrain(x1, y1) == TerrainWater && Terrain(x2, y2) != TerrainWater &&
        !HasBridgeOrTrail(x1, y1) && AllEmbarked(x1, y1, positions, count))
        ClearInBoats(x1, y1, positions, count);

    // Positions in the old stack say nothing about the new one, so the movers are remembered by
    // item and recognised again after the move.
    std::set<const Item *> moved;
    for (const Counter *counter : Selected(x1, y1, positions, count))
        moved.insert(counter->_item);
    if (!MoveTo(x1, y1, x2, y2, positions, count)) {
        // A mine sank a boat after the snapshot; undo must not bring it back.
        ClearUndo();
    }
    const int holder = HexSide(x2, y2);
    // HexSide can answer -1 for a hex that nobody holds, and the test keeps that value from being
    // used as an index.
    if (holder == 0 || holder == 1) _spotted[holder][x2][y2] = 1;
    const int side = CurrentSide();
    UpdateContacts(x2, y2, side);
    // Entering a spotted enemy zone ends the movement of the arriving counters: with an allowance
    // of 12 and 5 used, the used amount becomes 12. Counters that already stood in the hex keep
    // what they have left.
    if (InSpottedEnemyZoc(x2, y2, side)) {
        for (HexStack::Node *node = _units[x2][y2].Head(); node != nullptr; node = node->_next) {
            if (moved.count(node->_value._item) != 0)
                node->_value._movement_used = MovementAllowance(node->_value);
        }
    }
    return true;
}

// Tests the step in a fixed order, and the first rule that fails supplies the refusal text. The
// selection is cut to the stacking limits first, so the later tests judge the group that would
// really move.
bool Move::CanMove(int x1, int y1, int x2, int y2, const int *positions, int &count)
{
    const int given = count;
    // A refused move leaves the caller's count as it was.
    auto refuse = [&](const char *text) {
        count = given;
        return Refuse(text);
    };
    const Pdata &p = _pdata;
    FitSelectionToStacking(x1, y1, positions, count);
    // Zero here means an empty request, or a first counter that already exceeds the limits by
    // itself.
    if (count == 0) return refuse(MoveRefusal::NotAllowed);
    if (CurrentPhase() != 0) return refuse(MoveRefusal::MovePhase);
    const int side = CurrentSide();
    if (HexSide(x1, y1) != side) return refuse(MoveRefusal::MoveSide);
    DirectionSet direction;
    direction.FromNeighbour(x1, y1, x2, y2);
    if (!direction.IsValid()) return refuse(MoveRefusal::NotAdjacent);
    const int to_side = HexSide(x2, y2);
    // An enemy-held target is acceptable only when EntersUndefendedEnemyHex agrees; MoveUnitsI
    // then captures what stands there.
    if (to_side != -1 && to_side != HexSide(x1, y1) &&
        !EntersUndefendedEnemyHex(x1, y1, x2, y2, positions, count))
        return refuse(MoveRefusal::EnemyHex);
    if (Terrain(x2, y2) == TerrainBlocked) return refuse(MoveRefusal::BlockedHex);
    const int load = MaxBridgeLoad(x1, y1, positions, count);
    if (HasBridge(x2, y2) && _bridges[x2][y2]._value < load)
        return refuse(MoveRefusal::BridgeTooWeak);
    const int n = CountNonLeaders(x1, y1, positions, count);
    const bool road = FollowsRoad(x1, y1, x2, y2, n, load, true);
    // Without boats for the whole group, a step into or out of water needs two things together:
    // each selected counter in column, and a road connection that carries the group.
    if ((Terrain(x1, y1) == TerrainWater || Terrain(x2, y2) == TerrainWater) &&
        !AllEmbarked(x1, y1, positions, count) && !(AllInColumn(x1, y1, positions, count) && road))
        return refuse(MoveRefusal::WaterWithoutBoats);
    if (Terrain(x2, y2) != TerrainWater && AnyGunboat(x1, y1, positions, count))
        return refuse(MoveRefusal::BoatsOnWater);
    // The rule concerns open water only; on a bridge or ford, leaders may stay behind without
    // troops.
    if (Terrain(x1, y1) == TerrainWater && !HasBridge(x1, y1) && !IsFord(x1, y1) &&
        LeavesLeadersAlone(x1, y1, positions, count))
        return refuse(MoveRefusal::LeadersLeftInWater);
    if (to_side == side) {
        // Reaching the limit exactly is allowed. With a maximum of 1000, adding 400 to a stack of
        // 600 passes, while adding 400 to 700 gives 1100 and is refused.
        if (StackStrength(x2, y2, false) + SelectedStackingStrength(x1, y1, positions, count) >
            p._max_stacking)
            return refuse(MoveRefusal::StackingLimit);
        if (CountUnits(x2, y2) + n > p._max_counters) return refuse(MoveRefusal::CounterLimit);
    }
    if (!HasOption(OptionWeakZoc) && InEnemyZoc(x1, y1, side) && InEnemyZoc(x2, y2, side))
        return refuse(MoveRefusal::ZocToZoc);
    // Compares the distance to the nearest seen enemy before (a) and after (b) the step with the
    // nearest friend after it (c). With a = 3, b = 2 and no friend near, c is 4 and the step is
    // refused; a friend next to the target makes c = 1 and allows it. Entering an occupied hex is
    // exempt.
    if (AllLeaders(x1, y1, positions, count) && SideAIMode(side) == 0) {
        const int enemy = OtherSide(side);
        const int a = NearestSeenUnitDistance(x1, y1, enemy, 4);
        const int b = NearestSeenUnitDistance(x2, y2, enemy, 4);
        const int c = NearestFriendlyDistance(x2, y2, side, 4, x1, y1);
        if (b != 0 && b <= a && b <= c && _units[x2][y2].IsEmpty())
            return refuse(MoveRefusal::LeaderThreat);
    }
    // The helper has already stored its own refusal, so count is restored by hand here and the
    // text is left alone.
    if (!CheckEachUnitMove(x1, y1, direction, positions, count)) {
        count = given;
        return false;
    }
    return true;
}

// One failing counter refuses the step for the whole selection. Nothing is charged in this pass,
// so a refusal halfway through leaves no counter partly paid.
bool Move::CheckEachUnitMove(int x, int y, DirectionSet direction, const int *positions, int count)
{
    HexCoord next;
    if (!Neighbour(direction, x, y, next)) return Refuse(MoveRefusal::OffMap);
    const int n = CountNonLeaders(x, y, positions, count);
    const bool embarked = AllEmbarked(x, y, positions, count);
    for (const Counter *counter : Selected(x, y, positions, count)) {
        if (!CanUnitMove(*counter)) return false;
        const int cost = UnitMoveCost(*counter, x, y, direction, n, embarked);
        if (cost == 0) return Refuse(MoveRefusal::NotAllowed);
        // A unit that has not yet spent movement may always make one step.
        if (counter->_movement_used != 0 &&
            MovementAllowance(*counter) < counter->_movement_used + cost)
            return Refuse(MoveRefusal::AllowanceExceeded);
        const int side = SideOf(*counter);
        if (counter->IsRouted()) {
            const int enemy = OtherSide(side);
            const int a = NearestSeenUnitDistance(x, y, enemy, 7);
            const int b = NearestSeenUnitDistance(next._x, next._y, enemy, 7);
            const int c = NearestFriendlyDistance(next._x, next._y, side, 7, x, y);
            // Refuses a routed counter that comes no farther from an enemy within 6 hexes, unless
            // a friend is nearer than that enemy. With a = 4 and b = 3, a friend at distance 2
            // allows the step and none nearby refuses it. Next to an enemy (b = 1) a friend does
            // not help.
            if (b != 0 && b <= 6 && b <= a && (b == 1 || b <= c))
                return Refuse(MoveRefusal::RoutedTowardsEnemy);
        }
        if (Kind(*counter) == ItemSupply && HasWagonWithAtLeast(next._x, next._y, 1))
            return Refuse(MoveRefusal::SecondWagon);
    }
    return true;
}

// The order of the tests decides which text the user sees when a counter carries several of these
// flags.
bool Move::CanUnitMove(const Counter &counter)
{
    if (counter.Has(CounterEmplaced)) return Refuse(MoveRefusal::Emplaced);
    if (counter.Has(CounterMeleed)) return Refuse(MoveRefusal::Meleed);
    if (counter.Has(CounterFired)) return Refuse(MoveRefusal::Fired);
    if (counter.Has(CounterFixed)) return Refuse(MoveRefusal::MoveFixed);
    if (counter.Has(CounterUncrewed)) return Refuse(MoveRefusal::MoveUncrewed);
    if (counter.Has(CounterSpiked)) return Refuse(MoveRefusal::MoveSpiked);
    if (counter.Has(CounterBuildingWorks)) return Refuse(MoveRefusal::MoveEntrenching);
    if (counter.Has(CounterRepairingBridge)) return Refuse(MoveRefusal::MoveRepairing);
    return true;
}

// Repeats the phase, side and adjacency tests because gunboats do not pass through CanMove. Each
// step costs a flat 1, and the selection moves whole, without being cut to a limit.
bool Move::WaterMove(int x1, int y1, int x2, int y2, int *positions, int count)
{
    XC_TRACE(TraceFrequent);
    if (count == 0) return Refuse(MoveRefusal::NotAllowed);
    if (CurrentPhase() != 0) return Refuse(MoveRefusal::MovePhase);
    const int side = CurrentSide();
    if (HexSide(x1, y1) != side) return Refuse(MoveRefusal::MoveSide);
    const int to_side = HexSide(x2, y2);
    if (to_side != -1 && to_side != side) return Refuse(MoveRefusal::EnemyHex);
    DirectionSet direction;
    direction.FromNeighbour(x1, y1, x2, y2);
    if (!direction.IsValid()) return Refuse(MoveRefusal::NotAdjacent);
    if (Terrain(x2, y2) != TerrainWater) return Refuse(MoveRefusal::BoatsOnWater);
    // One selected gunboat entering a hex that already has two makes 3 and is refused; one joining
    // one makes 2 and passes.
    if (to_side == side &&
        CountSelectedGunboats(x1, y1, positions, count) + CountGunboats(x2, y2) > 2)
        return Refuse(MoveRefusal::GunboatLimit);
    const std::vector<Counter *> selected = Selected(x1, y1, positions, count);
    // The whole selection is checked before the first counter is charged. With an allowance of 8,
    // a boat that has used 7 may still move, and one that has used 8 may not.
    for (const Counter *counter : selected) {
        if (counter->_movement_used >= MovementAllowance(*counter))
            return Refuse(MoveRefusal::AllowanceExceeded);
        if (counter->Has(CounterFixed)) return Refuse(MoveRefusal::MoveFixed);
    }
    // The snapshot comes before the payment so that undo gives the movement back.
    UndoMarkStep(x1, y1, x2, y2);
    for (Counter *counter : selected)
        counter->AddMovementUsed(1);
    if (!MoveTo(x1, y1, x2, y2, positions, count)) {
        // The sunk boat is on the dead list; undo must not bring it back.
        ClearUndo();
        // The function still returns true, because the step was carried out. CommandResult
        // therefore yields an empty string, and the text can be read only from _move_refusal.
        _move_refusal = MoveRefusal::Sunk;
    }
    return true;
}

// Must run while the counters are still in the hex they leave, since both the positions and the
// costs refer to it.
void Move::PayStep(int x, int y, DirectionSet direction, const int *positions, int count)
{
    HexCoord next;
    if (!Neighbour(direction, x, y, next)) return;
    const int n = CountNonLeaders(x, y, positions, count);
    const bool embarked = AllEmbarked(x, y, positions, count);
    for (Counter *counter : Selected(x, y, positions, count)) {
        const int cost = UnitMoveCost(*counter, x, y, direction, n, embarked);
        PayMovement(*counter, next._x, next._y, cost);
        // Gunboats carried in a mixed selection pay, but the disruption rules below do not apply
        // to them.
        if (Kind(*counter) == ItemGunboat) continue;
        // Guns moved out of column are marked and become disrupted, whatever terrain they enter.
        if (HasGuns(*counter) && !counter->IsColumn()) {
            counter->SetFlags(CounterMovedUnlimbered);
            counter->SetDisrupted(true);
        }
        if (IsRestrictedEntry(*counter, x, y, next._x, next._y, n)) counter->SetDisrupted(true);
    }
}

void Move::PayMovement(Counter &counter, int x, int y, int cost)
{
    XC_TRACE(TraceLevel);
    // The surcharge depends on the hex being entered and comes on top of the cost handed in: a
    // step of 3 with a surcharge of 2 is charged as 5.
    if (InEnemyScreen(x, y, SideOf(counter))) cost += _pdata._skirmisher_cost;
    counter.AddMovementUsed(cost);
    NightMoveFatigue(counter);
    counter.ClearFlags(CounterAttacking);
    counter.SetFlags(CounterActive);
}

void Move::CaptureOnEntry(int x, int y, String &report)
{
    Capture(x, y, &report);
}

void Move::CaptureInHex(int x, int y)
{
    Capture(x, y, nullptr);
}

// Deduces the captor as the opponent of whoever holds the hex, so the captors must not be in it
// yet. Positions are collected during the walk and eliminated in one call afterwards, because
// removing counters on the way would shift the positions still to come.
void Move::Capture(int x, int y, String *report)
{
    const int owner = HexSide(x, y);
    if (owner != 0 && owner != 1) return;
    // Undo would bring back what the capture removes: a hex already in the record ends it.
    if (IsUndoHex(x, y)) ClearUndo();
    const int mover = OtherSide(owner);
    const bool capture_rule = HasOption(OptionArtilleryCapture);
    std::vector<int> removed;
    int guns = 0;
    int position = 1;
    for (HexStack::Node *node = _units[x][y].Head(); node != nullptr;
         node = node->_next, ++position) {
        Counter &counter = node->_value;
        if (counter.IsLeader()) {
            if (report != nullptr) {
                if (!report->IsEmpty()) *report += " / ";
                *report += counter.Name();
            }
            AddFallenLeader(counter, x, y, FallenCaptured);
            removed.push_back(position);
        } else if (HasGuns(counter)) {
            int f = AmmoPerGun(owner);
            // With 2 per gun and a battery of 6, f becomes 2 * 6 = 12; without the option it stays
            // 2 whatever the battery's size.
            if (HasOption(OptionPerCannonAmmo)) f *= counter._strength;
            // Under the capture rule a battery stays on the map as uncrewed and overrun.
            // Ammunition changes hands only if the guns were neither spiked nor already uncrewed,
            // so a battery overrun twice is not paid for twice. Without the rule the battery is
            // removed, the owner's pool is charged and the captor gains nothing.
            if (capture_rule) {
                const bool spiked = counter.Has(CounterSpiked);
                if (!spiked) guns += counter._strength;
                if (!spiked && !counter.IsUncrewed()) {
                    ConsumePool(owner, f);
                    ConsumePool(mover, -f);
                }
                counter.ClearFlags(CounterRouted | CounterColumn);
                counter.SetFlags(CounterUncrewed | CounterOverrun);
            } else {
                ConsumePool(owner, f);
                removed.push_back(position);
            }
        } else {
            removed.push_back(position);
        }
    }
    if (!removed.empty()) EliminateUnits(x, y, removed.data(), static_cast<int>(removed.size()));
    if (report != nullptr && guns > 0) {
        char text[48];
        // The separator is needed only after leader names, giving "4 Guns" alone or "Name / 4
        // Guns".
        std::snprintf(text, sizeof text, report->IsEmpty() ? "%d Guns" : " / %d Guns", guns);
        *report += text;
    }
}

// Keeps the longest leading part of the selection that fits. With a limit of 1000 and strengths
// 600, 300 and 200, the sum reaches 900 and then 1100, so count becomes 2. Later counters are not
// tried, even if a smaller one would fit. Leaders use up neither strength nor counter places.
void Move::FitSelectionToStacking(int x, int y, const int *positions, int &count) const
{
    const Pdata &p = _pdata;
    int men = 0;
    int number = 1;
    int wagons = 0;
    const std::vector<Counter *> selected = Selected(x, y, positions, count);
    for (int i = 0; i < static_cast<int>(selected.size()); ++i) {
        const Counter &counter = *selected[i];
        if (counter.IsLeader()) continue;
        const bool combat = IsCombatUnit(counter);
        const bool wagon = Kind(counter) == ItemSupply;
        // number already includes the counter being looked at, so with a maximum of 8 it is the
        // ninth non-leader that stops the loop.
        if ((combat && men + counter._strength > p._max_stacking) || number > p._max_counters ||
            (wagon && wagons > 0)) {
            count = i;
            return;
        }
        if (combat) men += counter._strength;
        if (wagon) ++wagons;
        ++number;
    }
}

void Move::ExhaustMovement(int x, int y, const int *positions, int count)
{
    for (Counter *counter : Selected(x, y, positions, count))
        counter->_movement_used = MovementAllowance(*counter);
}

void Move::PruneSelection(int x, int y, int *positions, int &count) const
{
    const int size = _units[x][y].Count();
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        // Compacts the array in place and keeps the order: in a stack of 3, {2, 5, 3} becomes {2,
        // 3}. Repeated positions are not filtered out.
        if (positions[i] >= 1 && positions[i] <= size) positions[kept++] = positions[i];
    }
    count = kept;
}

bool Move::HasCrossingNearby(int x, int y) const
{
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord next;
        if (!Neighbour(d, x, y, next)) continue;
        // A load of 1 is asked for, so a bridge too weak for a heavier group can still count.
        if (BridgeCrossing(x, y, next._x, next._y, 1) || IsFordCrossing(x, y, next._x, next._y))
            return true;
    }
    return false;
}

// The search starts at range and accepts only smaller distances, so a result equal to range means
// nobody was found nearer. With range 4, a friend at 3 gives 3, while one at 4 gives the same 4 as
// none at all.
int Move::NearestFriendlyDistance(int x, int y, int side, int range, int ex, int ey) const
{
    int best = range;
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    ClampRange(x, y, range, min_x, max_x, min_y, max_y);
    for (int i = min_x; i <= max_x; ++i) {
        for (int j = min_y; j <= max_y; ++j) {
            if (i == ex && j == ey) continue;
            const int d = HexDistance(x, y, i, j);
            if (d < best && HexSide(i, j) == side && HasEffectiveUnit(i, j)) best = d;
        }
    }
    return best;
}

Counter *Move::HighestRankingCounter(int x, int y)
{
    Counter *best = nullptr;
    for (HexStack::Node *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        // Rank is the numeric item type. The strict comparison keeps the counter nearest the head
        // of the stack on a tie, and an empty stack yields null.
        if (best == nullptr || Kind(node->_value) > Kind(*best)) best = &node->_value;
    }
    return best;
}

Counter *Move::HighestRankingSelected(int x, int y, const int *positions, int count)
{
    Counter *best = nullptr;
    for (Counter *counter : Selected(x, y, positions, count)) {
        if (best == nullptr || Kind(*counter) > Kind(*best)) best = counter;
    }
    return best;
}

// True when someone stays behind and they are all leaders. In a stack of unit, leader, leader,
// selecting position 1 gives true and selecting position 2 gives false, because the unit remains.
// Taking the whole stack gives false.
bool Move::LeavesLeadersAlone(int x, int y, const int *positions, int count) const
{
    std::set<int> chosen(positions, positions + count);
    int left = 0;
    int position = 1;
    for (const HexStack::Node *node = _units[x][y].Head(); node != nullptr;
         node = node->_next, ++position) {
        if (chosen.count(position) != 0) continue;
        if (!node->_value.IsLeader()) return false;
        ++left;
    }
    return left > 0;
}
