// The Units layer's stacks: top and side of a hex, placing counters inside a hex, moving and
// reordering them, their per-phase flags and the small per-hex accessors.

#include "common/addons/lib/Logging.h"
#include "src/Base/Side.h"
#include "src/Base/ValueRange.h"
#include "src/Units/Units.h"

#include <algorithm>
#include <array>

namespace {
// Directions tried, as turns from the facing, for a counter added on its own.
constexpr std::array<int, 6> AddTurns = {0, -1, 1, -2, 2, 3};
// Directions tried for the counters of a group: an odd group centres on the facing, an even one
// flanks it.
constexpr std::array<int, 6> OddGroupTurns = {0, -1, 1, -2, 2, 6};
constexpr std::array<int, 6> EvenGroupTurns = {-1, 1, -2, 2, 6, 0};
constexpr int MineSinks = 51;
constexpr int Percent = 100;

bool IsLeaderCounter(const Counter &counter)
{
    return counter.IsLeader();
}

bool IsWagon(const Counter &counter)
{
    return counter._item != nullptr && counter._item->Type() == ItemSupply;
}

bool IsGunboat(const Counter &counter)
{
    return counter._item != nullptr && counter._item->Type() == ItemGunboat;
}

// Gives -1 for a counter without an item, the same answer HexSide gives for an empty hex.
int ItemSide(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->_side;
}

// The positions taken in a stack by the counters of one class.
DirectionSet Occupied(const HexStack &stack, bool leaders)
{
    // Leaders and other counters are kept in separate sets, so a leader may share a direction with
    // a unit without either being moved aside.
    DirectionSet occupied(0);
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next) {
        if (IsLeaderCounter(node->_value) == leaders) occupied.Add(node->_value._position);
    }
    return occupied;
}

// The first free direction of the turns from base; base itself when all are taken.
template <size_t N>
DirectionSet FreePosition(DirectionSet base, DirectionSet occupied, const std::array<int, N> &turns)
{
    for (const int k : turns) {
        const DirectionSet candidate = base.Rotate(k);
        if (!occupied.Contains(candidate)) return candidate;
    }
    return base;
}

} // namespace

// ---------------------------------------------------------------- top and side

const Counter *Units::TopUnit(int x, int y) const
{
    // The walk looks for the first counter the spiked and uncrewed test does not match, so a gun
    // both spiked and uncrewed lying over infantry does not decide whose hex it is. If no counter
    // qualifies, the head of the stack stands in, and an empty hex gives null.
    const HexStack &stack = _units[x][y];
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next) {
        if (!node->_value.Has(CounterSpiked | CounterUncrewed)) return &node->_value;
    }
    return stack.IsEmpty() ? nullptr : &stack.Head()->_value;
}

Counter *Units::TopUnit(int x, int y)
{
    // Reuses the search of the const overload. Casting const away is legal because this object is
    // not const here.
    return const_cast<Counter *>(static_cast<const Units *>(this)->TopUnit(x, y));
}

// The side of a hex is that of its TopUnit, not a vote of the whole stack. The answer is -1 for an
// empty hex and for a top counter without an item.
int Units::HexSide(int x, int y) const
{
    const Counter *top = TopUnit(x, y);
    return top == nullptr ? -1 : ItemSide(*top);
}

// n counts from 1 and skips leaders; an n below 1 or beyond the last such counter gives null.
Counter *Units::NthNonLeader(int x, int y, int n)
{
    int seen = 0;
    for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        if (!IsLeaderCounter(node->_value) && ++seen == n) return &node->_value;
    }
    return nullptr;
}

// One counter that is no leader, no wagon and not routed is enough. UpdateObjectiveOwner asks this
// before a hex may change hands.
bool Units::HasFormedUnit(int x, int y) const
{
    for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        const Counter &counter = node->_value;
        if (!IsLeaderCounter(counter) && !IsWagon(counter) && !counter.IsRouted()) return true;
    }
    return false;
}

// Searches column by column and returns the first match as a position counted from 1, with its hex
// in hex. Without a match it returns 0 and leaves hex untouched. With commander set, item is a
// formation and the match is the leader commanding it, not the counter of the item itself.
int Units::FindCounter(const Item *item, HexCoord &hex, bool commander) const
{
    XC_TRACE(TraceLevel);
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            int position = 1;
            for (const auto *node = _units[x][y].Head(); node != nullptr;
                 node = node->_next, ++position) {
                const Counter &counter = node->_value;
                const bool found = commander
                                       ? counter.IsCommandingLeader() && counter.Formation() == item
                                       : counter._item == item;
                if (found) {
                    hex = HexCoord(x, y);
                    return position;
                }
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------- placing and moving

std::vector<HexStack::Node *> Units::Selection(int x, int y, const int *positions, int count) const
{
    // Positions are turned into nodes before a caller changes the stack, because each removal
    // would renumber the counters below it. The nodes keep the order of positions, not that of the
    // stack, and the moving methods rely on this.
    std::vector<HexStack::Node *> nodes;
    if (positions == nullptr) return nodes;
    const HexStack &stack = _units[x][y];
    for (int i = 0; i < count; ++i) {
        // Position 0 would name the bottom counter; a selection counts from 1.
        if (positions[i] < 1) continue;
        HexStack::Node *node = stack.Get(positions[i]);
        // A position given twice selects its counter once: it can be removed only once.
        if (node != nullptr && std::find(nodes.begin(), nodes.end(), node) == nodes.end())
            nodes.push_back(node);
    }
    return nodes;
}

void Units::AddUnit(const Counter &counter, int x, int y)
{
    HexStack &stack = _units[x][y];
    Counter placed = counter;
    // Only counters of the same class block a direction. Of units that face the same way, the
    // first gets the facing, the next two the turns -1 and 1; once all the directions are taken, a
    // newcomer shares the facing.
    const DirectionSet occupied = Occupied(stack, IsLeaderCounter(counter));
    placed._position = FreePosition(counter._facing, occupied, AddTurns);
    stack.Append(placed);
}

// Gives each counter of the group a position around its facing, or around the opposite direction
// when backward is set; the facing itself is not changed. It writes through the pointers and
// neither adds to nor reorders target, so MoveTo can call it before the counters arrive.
void Units::RestackGroup(const std::vector<Counter *> &group, const HexStack &target,
                         bool backward) const
{
    for (const bool leaders : {true, false}) {
        int n = 0;
        // The parity is taken per class. Three units facing alike in an empty hex get the turns 0,
        // -1 and 1, while two get -1 and 1; a leader moving with them does not alter that count.
        for (const Counter *counter : group)
            n += IsLeaderCounter(*counter) == leaders ? 1 : 0;
        DirectionSet occupied = Occupied(target, leaders);
        for (Counter *counter : group) {
            if (IsLeaderCounter(*counter) != leaders) continue;
            const DirectionSet base = backward ? counter->_facing.Opposite() : counter->_facing;
            counter->_position = n % 2 != 0 ? FreePosition(base, occupied, OddGroupTurns)
                                            : FreePosition(base, occupied, EvenGroupTurns);
            // Without this, counters of the group with the same facing would all choose the same
            // position.
            occupied.Add(counter->_position);
        }
    }
}

// Puts a reinforcement group on the map and charges it for entering. Each counter pays the cost
// found on arrival, and each one of type ItemUnit raises the price for the next group: with entry
// 4, cost 2 and three units, all pay 4 and the hex then stores 10.
void Units::EnterHex(const Reinforce &group, int cost)
{
    XC_TRACE(TraceLevel);
    const int x = group._hex._x;
    const int y = group._hex._y;
    if (!IsOnMap(x, y)) return;
    const int entry = _entry_cost[x][y];
    int running = entry;
    for (const auto *node = group._units.Head(); node != nullptr; node = node->_next) {
        // A copy is changed, so the counters held by the reinforcement group stay as they were.
        Counter counter = node->_value;
        counter.AddMovementUsed(entry);
        if (!IsGunboat(counter)) counter.SetFlags(CounterColumn);
        AddUnit(counter, x, y);
        if (counter._item != nullptr && counter._item->Type() == ItemUnit) running += cost;
    }
    // Runs once the whole group is placed, since the owner depends on the stack as it then stands.
    UpdateObjectiveOwner(x, y);
    _entry_cost[x][y] = static_cast<signed char>(running);
}

// Moves the selected counters to the top of the target hex in the order they were selected, then
// resolves a mine there. The result is false only when the mine sinks a gunboat. positions is
// rewritten on the way, so the caller must not reuse its old numbers for the source hex.
bool Units::MoveTo(int from_x, int from_y, int to_x, int to_y, int *positions, int count)
{
    XC_TRACE(TraceLevel);
    DirectionSet d;
    d.FromNeighbour(from_x, from_y, to_x, to_y);
    const std::vector<HexStack::Node *> nodes = Selection(from_x, from_y, positions, count);
    std::vector<Counter *> group;
    for (HexStack::Node *node : nodes) {
        Counter &counter = node->_value;
        // Counters in column, routed counters and gunboats turn to face the way they move; the
        // others keep their facing. With no direction between the two hexes, nobody turns.
        if (d != DirectionSet(DirectionNone) &&
            (counter.IsColumn() || counter.IsRouted() || IsGunboat(counter)))
            counter._facing = d;
        group.push_back(&counter);
    }
    HexStack &target = _units[to_x][to_y];
    // Must come before the removals below, because group points into nodes of the source stack.
    // The target does not hold the group yet, so only its earlier occupants block positions.
    RestackGroup(group, target, false);
    HexStack &source = _units[from_x][from_y];
    // Prepending in reverse keeps the selected order: for positions 2 and 4, the fourth counter
    // goes on top first and the second then lands above it.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const Counter moved = (*it)->_value;
        source.Remove(*it);
        target.Prepend(moved);
    }
    // The moved counters now lead the target stack, so the same selection is numbered from 1
    // there.
    for (int i = 0; i < count; ++i)
        positions[i] = i + 1;

    bool result = true;
    if (TestHexFlags(to_x, to_y, HexMine) && !target.IsEmpty()) {
        const int roll = Dice(target.Count());
        // Get takes 0 as the bottom counter, so a roll of 1 strikes that one and a higher roll
        // strikes position roll - 1. In a stack of three, rolls 1, 2 and 3 mean the third, first
        // and second counter. A struck counter that is no gunboat is unharmed.
        HexStack::Node *struck = target.Get(roll == 1 ? 0 : roll - 1);
        if (struck != nullptr && IsGunboat(struck->_value) &&
            MineAttack(HexCoord(to_x, to_y), struck->_value)) {
            // Copied because RemoveToDead takes the node out of the stack, while AddLosses still
            // needs the item, strength and spiked state.
            const Counter lost = struck->_value;
            RemoveToDead(_torpedo_hex._x, _torpedo_hex._y, struck);
            AddLosses(lost._item, _torpedo_hex._x, _torpedo_hex._y, lost._strength,
                      lost.Has(CounterSpiked), true);
            result = false;
        }
    }
    // Left until after the mine, so that a gunboat sunk on entry cannot claim the objective.
    if (!target.IsEmpty()) UpdateObjectiveOwner(to_x, to_y);
    return result;
}

// The counter is marked as struck whether or not it sinks. A roll of 50 leaves it afloat and 51
// sinks it; only then is _torpedo_hex set, which MoveTo reads for the removal and the losses.
bool Units::MineAttack(HexCoord hex, Counter &counter)
{
    counter.SetFlags(CounterMineStruck);
    if (Dice(Percent) < MineSinks) return false;
    _torpedo_hex = hex;
    return true;
}

// Takes out all the selected counters before putting any back, then prepends in reverse so that
// the first one selected ends on top. Positions 3 and 1 leave the old third counter first and the
// old first counter second.
void Units::MoveUnitsToTop(int x, int y, const int *positions, int count)
{
    const std::vector<HexStack::Node *> nodes = Selection(x, y, positions, count);
    HexStack &stack = _units[x][y];
    std::vector<Counter> moved;
    for (HexStack::Node *node : nodes) {
        moved.push_back(node->_value);
        stack.Remove(node);
    }
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        stack.Prepend(*it);
}

void Units::MoveUnitsToBottom(int x, int y, const int *positions, int count)
{
    const std::vector<HexStack::Node *> nodes = Selection(x, y, positions, count);
    HexStack &stack = _units[x][y];
    std::vector<Counter> moved;
    for (HexStack::Node *node : nodes) {
        moved.push_back(node->_value);
        stack.Remove(node);
    }
    // Appending in forward order keeps the selected order, with the last one selected at the very
    // bottom.
    for (const Counter &counter : moved)
        stack.Append(counter);
}

void Units::RestackUnits(int x, int y, const int *positions, int count)
{
    std::vector<Counter *> group;
    for (HexStack::Node *node : Selection(x, y, positions, count)) {
        // The group already stands in the stack that RestackGroup examines. Clearing every old
        // position first keeps the counters from blocking each other with places they are about to
        // give up.
        node->_value._position = DirectionNone;
        group.push_back(&node->_value);
    }
    RestackGroup(group, _units[x][y], false);
}

// Works like RestackUnits but spreads the counters around the direction opposite to their facing.
void Units::RestackUnitsBackward(int x, int y, const int *positions, int count)
{
    std::vector<Counter *> group;
    for (HexStack::Node *node : Selection(x, y, positions, count)) {
        node->_value._position = DirectionNone;
        group.push_back(&node->_value);
    }
    RestackGroup(group, _units[x][y], true);
}

void Units::TurnUnitsClockwise(int x, int y, const int *positions, int count)
{
    for (HexStack::Node *node : Selection(x, y, positions, count))
        node->_value.TurnClockwise();
}

void Units::TurnUnitsCounterClockwise(int x, int y, const int *positions, int count)
{
    for (HexStack::Node *node : Selection(x, y, positions, count))
        node->_value.TurnCounterClockwise();
}

void Units::TurnAboutUnits(int x, int y, const int *positions, int count)
{
    for (HexStack::Node *node : Selection(x, y, positions, count))
        node->_value.TurnAbout();
}

void Units::ToggleUnitsFormation(int x, int y, const int *positions, int count)
{
    for (HexStack::Node *node : Selection(x, y, positions, count)) {
        Counter &counter = node->_value;
        if (counter._item == nullptr) continue;
        const int type = counter._item->Type();
        // Wagons and gunboats in the selection are passed over.
        if (type != ItemLeader && type != ItemUnit) continue;
        // Tested before the toggle, since that changes the column state. In play by phases,
        // cavalry leaving column is marked as dismounting.
        if ((_options & OptionPlayInPhases) != 0 && counter._item->Arm() == ArmCavalry &&
            counter.IsColumn())
            counter.SetFlags(CounterDismounting);
        counter.ToggleFormation();
    }
}

void Units::ToggleUnitsMarker(int x, int y, const int *positions, int count)
{
    for (HexStack::Node *node : Selection(x, y, positions, count)) {
        Counter &counter = node->_value;
        if (counter._item == nullptr) continue;
        const int arm = counter._item->Type() == ItemUnit ? counter._item->Arm() : ArmNone;
        const bool formed = !counter.IsColumn() && !counter.IsDisrupted() && !counter.IsRouted();
        // Skirmishers already out can be recalled in any state. Sending them out takes infantry or
        // cavalry that is neither in column, disrupted nor routed.
        if (counter.Has(CounterSkirmishers) ||
            ((arm == ArmInfantry || arm == ArmCavalry) && formed))
            counter.ToggleSkirmishers();
    }
}

// The whole amount comes from the first wagon that can cover it and is never split. With wagons of
// 3 and 5 and an amount of 4, the second drops to 1; if no single wagon has enough, nothing is
// drawn and the caller is not told.
void Units::DrawSupply(int amount, int keep_x, int keep_y, int x, int y)
{
    HexStack &stack = _units[x][y];
    for (auto *node = stack.Head(); node != nullptr; node = node->_next) {
        Counter &wagon = node->_value;
        if (!IsWagon(wagon) || wagon._strength < amount) continue;
        wagon._strength -= amount;
        // An emptied wagon leaves the map unless it stands in the hex to keep. The loop must end
        // here, as the node may no longer be followed after its removal.
        if (wagon._strength == 0 && (x != keep_x || y != keep_y)) stack.Remove(node);
        return;
    }
}

// Swaps instead of copying, so the caller's stack and owner receive what the hex held, and a
// second call with the same arguments puts it back.
void Units::ExchangeHexState(int x, int y, HexStack &stack, int &owner)
{
    _units[x][y].Exchange(stack);
    std::swap(_objectives[x][y]._owner, owner);
}

// Leaves the owner of the objective as it is, unlike ExchangeHexState.
void Units::ExchangeHexUnits(int x, int y, HexStack &stack)
{
    _units[x][y].Exchange(stack);
}

// Moves everything tied to a hex by dx and dy; a width or height of -1 stands for the current map
// size. The cells are moved first, then the hexes named by scheduled groups and scripts, which
// follow different rules at the edge.
void Units::ShiftContents(int dx, int dy, int width, int height)
{
    XC_TRACE(TraceLevel);
    if (width == -1) width = _width;
    if (height == -1) height = _height;
    ShiftGrids(dx, dy, width, height);
    for (auto *entry = _scheduled.Head(); entry != nullptr; entry = entry->_next) {
        HexCoord &hex = entry->_value._hex;
        // A scheduled group pushed off the map is kept and enters at the nearest edge: x 2 shifted
        // by -5 becomes 0. The inner max keeps the upper bound from falling below 0, which
        // std::clamp does not allow.
        hex._x = std::clamp(hex._x + dx, 0, std::max(width - 1, 0));
        hex._y = std::clamp(hex._y + dy, 0, std::max(height - 1, 0));
    }
    for (AIScriptList &list : _scripts) {
        ListIterator<AIScriptEntry> walk(list._entries);
        while (auto *node = walk.Next()) {
            HexCoord &hex = node->_value._script._hex;
            // A script without a hex must be left alone; shifting its marker would make it look
            // like a place on or off the map.
            if (hex.IsNone()) continue;
            hex._x += dx;
            hex._y += dy;
            // Unlike a scheduled group, a script whose hex leaves the area is dropped.
            if (hex._x < 0 || hex._x >= width || hex._y < 0 || hex._y >= height)
                list._entries.Remove(node);
        }
    }
}

void Units::ShiftGrids(int dx, int dy, int width, int height)
{
    // Copies of the old cells make the order of the visit irrelevant.
    Grid<HexStack> units;
    Grid<Objective> objectives;
    Grid<int> flags;
    Grid<int> source;
    Grid<Bridge> bridges;
    Grid<DirectionSet> breastworks;
    units.Allocate(_width, _height, HexStack());
    objectives.Allocate(_width, _height, Objective());
    flags.Allocate(_width, _height, 0);
    // Cells that receive nothing keep the values given here, which for the source grid is -1
    // rather than 0.
    source.Allocate(_width, _height, -1);
    bridges.Allocate(_width, _height, Bridge());
    breastworks.Allocate(_width, _height, DirectionSet(0));
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            const int from_x = x - dx;
            const int from_y = y - dy;
            // With dx 2, column 5 takes column 3, while columns 0 and 1 would read from -2 and -1
            // and stay blank. Cells at or beyond width and height stay blank too.
            if (!IsOnMap(from_x, from_y) || x >= width || y >= height) continue;
            // Stacks and objectives are taken out of the old cells rather than copied. That works
            // because each old cell feeds at most one new cell.
            units[x][y].Exchange(_units[from_x][from_y]);
            objectives[x][y] = std::move(_objectives[from_x][from_y]);
            flags[x][y] = _hex_flags[from_x][from_y];
            source[x][y] = _source[from_x][from_y];
            bridges[x][y] = _bridges[from_x][from_y];
            breastworks[x][y] = _breastworks[from_x][from_y];
        }
    }
    _units = std::move(units);
    _objectives = std::move(objectives);
    _hex_flags = std::move(flags);
    _source = std::move(source);
    _bridges = std::move(bridges);
    _breastworks = std::move(breastworks);
}

// ---------------------------------------------------------------- unit flags

void Units::ClearHexUnitFlag(int x, int y, unsigned flag)
{
    // CounterOverrun is a special case: it is cleared only in hexes held by _side, and there only
    // from uncrewed counters. The comparison is with the whole value, so a mask combining it with
    // other flags is cleared without these limits.
    if (flag == CounterOverrun && HexSide(x, y) != _side) return;
    for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        Counter &counter = node->_value;
        if (flag == CounterOverrun && !counter.IsUncrewed()) continue;
        counter.ClearFlags(flag);
    }
}

void Units::ClearUnitFlagEverywhere(unsigned flag)
{
    for (int x = 0; x < _width; ++x) {
        // The limits on CounterOverrun apply here too, so clearing that flag does not reach every
        // counter.
        for (int y = 0; y < _height; ++y)
            ClearHexUnitFlag(x, y, flag);
    }
}

void Units::ClearUnitFlagOnSide(unsigned flag, int side)
{
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            // The hex's side decides, so all counters of a matching stack are handled, whatever
            // their own side.
            if (HexSide(x, y) == side) ClearHexUnitFlag(x, y, flag);
        }
    }
}

void Units::ResetMovementUsed()
{
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                Counter &counter = node->_value;
                // A counter that used no movement is skipped entirely, and so keeps
                // CounterMovedUnlimbered if it carries it.
                if (counter._movement_used == 0) continue;
                counter._movement_used = 0;
                counter.ClearFlags(CounterMovedUnlimbered);
            }
        }
    }
}

// ---------------------------------------------------------------- per-hex values

bool Units::HasBridgeOrTrail(int x, int y) const
{
    return HasBridge(x, y) || !SideFeature(x, y, LayerTrail).IsEmpty();
}

void Units::SetCostFlag(int x, int y)
{
    // The mark shares a byte with the entry cost, so it is set by OR to leave the other bits
    // alone. The cast is needed because the operation is done in int.
    _entry_cost[x][y] = static_cast<signed char>(_entry_cost[x][y] | CostClearedByFire);
}

void Units::ClearCostFlag(int x, int y)
{
    _entry_cost[x][y] = static_cast<signed char>(_entry_cost[x][y] & ~CostClearedByFire);
}

int Units::AddCasualties(int men, int x, int y, int side)
{
    // An x of -1 means there is no hex to record and gives 0; any other bad place or side gives
    // -1. Testing it first keeps the two answers apart.
    if (x == -1) return 0;
    if (y == -1 || !IsOnMap(x, y) || (side != 0 && side != 1)) return -1;
    _casualties[side][x][y] = AddWithin(_casualties[side][x][y], men, BodiesValue);
    // Returns the cell as stored, BodiesMark included, whereas BodiesCount strips that mark.
    return _casualties[side][x][y];
}

int Units::BodiesCount(int x, int y, int side) const
{
    return _casualties[side][x][y] & ~BodiesMark;
}

int Units::SpottedByEnemy(int x, int y) const
{
    // _spotted is indexed by the side that does the spotting, so the row of the occupant's
    // opponent is read. A hex without a side has no enemy and gives 0.
    const int enemy = OtherSide(HexSide(x, y));
    return enemy < 0 ? 0 : _spotted[enemy][x][y];
}

bool Units::IsInContact(int x, int y) const
{
    // Only level 2 counts as contact; a lower nonzero level still makes the hex visible in
    // IsHexVisible.
    return !_units[x][y].IsEmpty() && SpottedByEnemy(x, y) == 2;
}

// Any one reason is enough: the enemy spots the occupant, the occupant's side has no fog of war,
// or a side without fog has spotted the hex.
bool Units::IsHexVisible(int x, int y) const
{
    if (SpottedByEnemy(x, y) != 0) return true;
    const int occupant = HexSide(x, y);
    if (occupant != -1 && !HasFogOfWar(occupant)) return true;
    if (_spotted[0][x][y] != 0 && !HasFogOfWar(0)) return true;
    if (_spotted[1][x][y] != 0 && !HasFogOfWar(1)) return true;
    // What remains is shown only if neither side has fog. With fog for side 0 alone, an empty hex
    // that side 1 has not spotted stays hidden.
    return !HasFogOfWar(0) && !HasFogOfWar(1);
}

void Units::ClearSpotted()
{
    _spotted[0].Fill(0);
    _spotted[1].Fill(0);
}

void Units::ClearSpottedHex(int x, int y)
{
    _spotted[0][x][y] = 0;
    _spotted[1][x][y] = 0;
}
