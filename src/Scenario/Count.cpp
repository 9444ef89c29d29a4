/*
 * Answers rule questions by walking hex stacks. Hex queries hand a small predicate or value
 * function to AnyIn, CountIn or SumIn, which follow the stack's nodes from its head; selection
 * queries first turn positions into nodes through Selection and then apply the same kind of
 * predicate. ReadModuleData lets the Units layer load before filling _pdata, and Forget resets it;
 * weapon ranges, daylight, bridge loads and weather are then worked out from that record. The
 * ammunition forecast is the costly query, since it scans the whole map. Counters are changed only
 * by ClearInBoats; the other queries just read.
 */
#include "src/Scenario/Count.h"

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "src/Base/Side.h"

#include <algorithm>

namespace {

constexpr int PercentBase = 100;

// A counter with no item is of no kind, so tests built on this answer false for it instead of
// following a null pointer.
bool IsKind(const Counter &counter, int kind)
{
    return counter._item != nullptr && counter._item->Type() == kind;
}

bool IsCombatUnit(const Counter &counter)
{
    return IsKind(counter, ItemUnit);
}

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

// ArmNone for anything but a unit lets callers compare with infantry or cavalry without a separate
// type test.
int Arm(const Counter &counter)
{
    return IsCombatUnit(counter) ? counter._item->Arm() : ArmNone;
}

// The -1 for a missing item never equals a real side, but it does satisfy a test for a different
// side.
int SideOf(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->_side;
}

// The shared test for a counter out of action. Rout is not part of it, so callers that also
// exclude routed units test that separately.
bool IsDead(const Counter &counter)
{
    return counter.Has(CounterSpiked | CounterUncrewed);
}

// Men down to their leading digit, as the map shows a stack's size.
int LeadingDigit(int men)
{
    constexpr int Ten = 10;
    // Everything below ten, 0 included, shows as 1, so 7 men give 1.
    if (men < Ten) return 1;
    int scale = 1;
    // Scale ends at the power of ten of the leading digit: for 347 it goes 1, 10, 100 and stops
    // because 347 / 100 is 3.
    while (men / scale >= Ten)
        scale *= Ten;
    // The integer division must come first to drop the lower digits: 347 / 100 * 100 is 300.
    return men / scale * scale;
}

// Stops at the first match and is false for an empty stack. Callers that negate it to ask "none of
// these" therefore get true for an empty hex unless they check for that themselves.
template <class Test>
bool AnyIn(const HexStack &stack, Test test)
{
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next) {
        if (test(node->_value)) return true;
    }
    return false;
}

template <class Test>
int CountIn(const HexStack &stack, Test test)
{
    int n = 0;
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next)
        n += test(node->_value) ? 1 : 0;
    return n;
}

// The value function both selects and weighs: returning 0 leaves a counter out of the sum.
template <class Value>
int SumIn(const HexStack &stack, Value value)
{
    int sum = 0;
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next)
        sum += value(node->_value);
    return sum;
}

} // namespace

Count::Count()
{
    XC_TRACE(TraceConstructor);
}

Count::~Count()
{
    XC_TRACE(TraceConstructor);
}

bool Count::ReadModuleData()
{
    XC_TRACE(TraceMain);
    // When the lower layer fails, the parameter step is skipped and the failure is passed on.
    if (!Units::ReadModuleData()) return false;
    // Without a file of its own a scenario plays by the defaults, not by the last one's data.
    if (_param_file.IsEmpty()) {
        _pdata = Pdata();
        return true;
    }
    return ReadParameterData();
}

void Count::Forget()
{
    Units::Forget();
    _pdata = Pdata();
}

bool Count::ReadParameterData()
{
    const String path = GameFile(DataFolder, _param_file.Text());
    // The record parses itself in place from the stream; it is not built as a temporary and
    // swapped in on success.
    return ReadGameFile(path, [this](std::istream &in) { return _pdata.Read(in); });
}

// ---------------------------------------------------------------- one hex

bool Count::HasEnemy(int x, int y, int side) const
{
    // -1 marks a hex off the map and must be caught before it is used as an index. The other stack
    // queries have no such check, so they need coordinates on the map.
    if (x == -1 || y == -1) return false;
    const int enemy = OtherSide(side);
    return AnyIn(_units[x][y], [enemy](const Counter &c) { return SideOf(c) == enemy; });
}

bool Count::HasFriendly(int x, int y, int side) const
{
    return AnyIn(_units[x][y], [side](const Counter &c) { return SideOf(c) == side; });
}

bool Count::HasNonPhasingUnit(int x, int y) const
{
    const int side = CurrentSide();
    return AnyIn(_units[x][y], [side](const Counter &c) { return SideOf(c) != side; });
}

bool Count::HasLeader(int x, int y) const
{
    return AnyIn(_units[x][y], [](const Counter &c) { return c.IsLeader(); });
}

// One steady counter is enough. A leader, a wagon and a routed regiment together still make a hex
// without an effective unit.
bool Count::HasEffectiveUnit(int x, int y) const
{
    return AnyIn(_units[x][y], [](const Counter &c) {
        return !c.IsLeader() && !IsKind(c, ItemSupply) && !c.IsRouted() && !IsDead(c);
    });
}

// Looser than HasEffectiveUnit: wagons and routed units count here.
bool Count::HasCrewedUnit(int x, int y) const
{
    return AnyIn(_units[x][y], [](const Counter &c) { return !c.IsLeader() && !c.IsUncrewed(); });
}

// The emptiness check is needed because an empty stack also has no live counter, and an empty hex
// must not qualify.
bool Count::HexHasNoLiveUnits(int x, int y) const
{
    const HexStack &stack = _units[x][y];
    return !stack.IsEmpty() && !AnyIn(stack, [](const Counter &c) { return !IsDead(c); });
}

bool Count::HexHasNoFighters(int x, int y) const
{
    const HexStack &stack = _units[x][y];
    return !stack.IsEmpty() && !AnyIn(stack, [](const Counter &c) {
        // Being in column makes only guns idle; infantry or cavalry in column still counts as a
        // fighter.
        const bool idle =
            c.IsLeader() || IsKind(c, ItemSupply) || IsDead(c) || (HasGuns(c) && c.IsColumn());
        return !idle;
    });
}

// Leaders and dead counters do not defend a hex, but wagons and routed units do. With no movers
// the answer is false whatever stands there.
bool Count::IsUndefendedEnemyHex(bool movers, int x, int y) const
{
    if (!movers || HexSide(x, y) != OtherSide(CurrentSide())) return false;
    return !AnyIn(_units[x][y], [](const Counter &c) { return !c.IsLeader() && !IsDead(c); });
}

bool Count::HasArtilleryOf(int x, int y, int side, bool with_limbered) const
{
    return AnyIn(_units[x][y], [side, with_limbered](const Counter &c) {
        return SideOf(c) == side && HasGuns(c) && (with_limbered || !c.IsColumn());
    });
}

bool Count::HasCommittedAttacker(int x, int y) const
{
    return AnyIn(_units[x][y], [](const Counter &c) { return c.Has(CounterAttacking); });
}

// A null formation accepts any counter that was fired on. Otherwise formations are matched by
// pointer, so it must be the very same object.
bool Count::HasFiredOnUnit(int x, int y, const CompoundItem *formation) const
{
    const Item *wanted = formation;
    return AnyIn(_units[x][y], [wanted](const Counter &c) {
        return c.Has(CounterFiredOn) && (wanted == nullptr || c.Formation() == wanted);
    });
}

// Guns may join any formation, so they are ignored both as the counter asked about and in the
// stack. The counter itself may already be in the hex, since it never differs from its own
// formation.
bool Count::HasMixedOrganization(int x, int y, const Counter &counter) const
{
    if (!IsCombatUnit(counter) || HasGuns(counter)) return false;
    const Item *formation = counter.Formation();
    return AnyIn(_units[x][y], [formation](const Counter &c) {
        return IsCombatUnit(c) && !HasGuns(c) && c.Formation() != formation;
    });
}

// A single wagon must hold the whole amount: two wagons of 30 do not satisfy a request for 50.
bool Count::HasWagonWithAtLeast(int x, int y, int amount) const
{
    return AnyIn(_units[x][y], [amount](const Counter &c) {
        return IsKind(c, ItemSupply) && c._strength >= amount;
    });
}

// Searches for a ranged weapon that can still fire. Counters whose weapon has range 0 are passed
// over, so an empty hex or one without ranged weapons also answers true.
bool Count::AllOutOfAmmo(int x, int y) const
{
    return !AnyIn(_units[x][y], [this](const Counter &c) {
        return c._item != nullptr && WeaponMaxRange(c._item->WeaponCode()) > 0 &&
               !c.Has(CounterOutOfAmmo);
    });
}

bool Count::IsAdjacentToEnemy(int x, int y, int side) const
{
    // Directions are single bits, so doubling moves to the next hex side until DirectionNone. The
    // side passed on is the asker's own; HasEnemy turns it into the opponent.
    for (int d = DirectionUp; d < DirectionNone; d *= 2) {
        HexCoord neighbour;
        if (Neighbour(DirectionSet(d), x, y, neighbour) &&
            HasEnemy(neighbour._x, neighbour._y, side))
            return true;
    }
    return false;
}

int Count::CountUnits(int x, int y) const
{
    return CountIn(_units[x][y], [](const Counter &c) { return !c.IsLeader(); });
}

int Count::CountEffectiveUnits(int x, int y) const
{
    return CountIn(_units[x][y],
                   [](const Counter &c) { return !c.IsLeader() && !c.IsRouted() && !IsDead(c); });
}

int Count::CountGunboats(int x, int y) const
{
    return CountIn(_units[x][y], [](const Counter &c) { return IsKind(c, ItemGunboat); });
}

int Count::CountOtherSideUnits(int x, int y) const
{
    // Measured against the holder of the hex, not against the player whose turn it is.
    const int side = HexSide(x, y);
    return CountIn(_units[x][y],
                   [side](const Counter &c) { return !c.IsLeader() && SideOf(c) != side; });
}

// Guns are converted to men so that one sum covers the stack: 6 guns count 480 men normally and
// 300 in light counting.
int Count::StackStrength(int x, int y, bool light) const
{
    const int per_gun = light ? LightMenPerGun : MenPerGun;
    return SumIn(_units[x][y], [per_gun](const Counter &c) {
        if (!IsCombatUnit(c) || IsDead(c)) return 0;
        return HasGuns(c) ? c._strength * per_gun : c._strength;
    });
}

// Has no test for spiked or uncrewed guns, unlike StackStrength, so their 80 men each stay in this
// total.
int Count::ArtilleryStackingStrength(int x, int y) const
{
    return SumIn(_units[x][y],
                 [](const Counter &c) { return HasGuns(c) ? c._strength * MenPerGun : 0; });
}

// Returns guns or men in their own units, without the conversion StackStrength makes.
int Count::StrengthByArm(int x, int y, bool guns) const
{
    return SumIn(_units[x][y], [guns](const Counter &c) {
        return IsCombatUnit(c) && HasGuns(c) == guns ? c._strength : 0;
    });
}

// Cavalry counts only out of column, at three quarters. Multiplying before dividing keeps the
// precision: 250 men give 750 / 4, or 187, while 3 / 4 alone would be 0.
int Count::InfantryEquivalentStrength(int x, int y) const
{
    constexpr int CavalryShare = 3;
    constexpr int CavalryShareBase = 4;
    return SumIn(_units[x][y], [](const Counter &c) {
        if (Arm(c) == ArmInfantry) return c._strength;
        if (Arm(c) == ArmCavalry && !c.IsColumn())
            return c._strength * CavalryShare / CavalryShareBase;
        return 0;
    });
}

int Count::DisplayStrength(int x, int y, bool &limbered, bool guns) const
{
    const HexStack &stack = _units[x][y];
    // Each unit is rounded before adding, so 347 and 280 men show as 300 + 200 = 500. On this path
    // limbered keeps whatever the caller put in it.
    if (!guns) {
        return SumIn(stack, [](const Counter &c) {
            return IsCombatUnit(c) && !HasGuns(c) ? LeadingDigit(c._strength) : 0;
        });
    }
    limbered = false;
    int total = 0;
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next) {
        const Counter &c = node->_value;
        if (!HasGuns(c) || c.Has(CounterSpiked)) continue;
        // Guns in column raise the flag instead of the total: 4 guns in action and 6 in column
        // return 4 with limbered true.
        if (c.IsColumn())
            limbered = true;
        else
            total += c._strength;
    }
    return total;
}

// ---------------------------------------------------------------- a selection

namespace {

// True for an empty selection, as std::all_of is; AnySelected is false for one.
template <class Test>
bool AllSelected(const std::vector<HexStack::Node *> &nodes, Test test)
{
    return std::all_of(nodes.begin(), nodes.end(),
                       [&test](const HexStack::Node *node) { return test(node->_value); });
}

template <class Test>
bool AnySelected(const std::vector<HexStack::Node *> &nodes, Test test)
{
    return std::any_of(nodes.begin(), nodes.end(),
                       [&test](const HexStack::Node *node) { return test(node->_value); });
}

template <class Test>
int CountSelected(const std::vector<HexStack::Node *> &nodes, Test test)
{
    return static_cast<int>(
        std::count_if(nodes.begin(), nodes.end(),
                      [&test](const HexStack::Node *node) { return test(node->_value); }));
}

} // namespace

bool Count::AllLeaders(int x, int y, const int *positions, int count) const
{
    return AllSelected(Selection(x, y, positions, count),
                       [](const Counter &c) { return c.IsLeader(); });
}

bool Count::AllLeadersOrRouted(int x, int y, const int *positions, int count) const
{
    return AllSelected(Selection(x, y, positions, count),
                       [](const Counter &c) { return c.IsLeader() || c.IsRouted(); });
}

// Without the emptiness check an empty hex would count as all artillery.
bool Count::AllArtillery(int x, int y, const int *positions, int count) const
{
    return !_units[x][y].IsEmpty() && AllSelected(Selection(x, y, positions, count),
                                                  [](const Counter &c) { return HasGuns(c); });
}

bool Count::AllGunboats(int x, int y, const int *positions, int count) const
{
    return !_units[x][y].IsEmpty() &&
           AllSelected(Selection(x, y, positions, count),
                       [](const Counter &c) { return IsKind(c, ItemGunboat); });
}

bool Count::AllInColumn(int x, int y, const int *positions, int count) const
{
    return AllSelected(Selection(x, y, positions, count),
                       [](const Counter &c) { return c.IsLeader() || c.IsColumn(); });
}

// Leaders ride along with any selection but cannot make it embarked by themselves, hence the
// second test for at least one other counter. Gunboats need neither the boats flag nor column.
bool Count::AllEmbarked(int x, int y, const int *positions, int count) const
{
    const auto nodes = Selection(x, y, positions, count);
    return AllSelected(nodes,
                       [](const Counter &c) {
                           return c.IsLeader() || IsKind(c, ItemGunboat) ||
                                  (c.Has(CounterInBoats) && c.IsColumn());
                       }) &&
           AnySelected(nodes, [](const Counter &c) { return !c.IsLeader(); });
}

// Also true when the selection holds no combat unit at all.
bool Count::NoSteadyCombatUnit(int x, int y, const int *positions, int count) const
{
    return !AnySelected(Selection(x, y, positions, count), [](const Counter &c) {
        return IsCombatUnit(c) && !c.IsRouted() && !c.IsDisrupted();
    });
}

bool Count::AnyMountedCavalry(int x, int y, const int *positions, int count) const
{
    return !_units[x][y].IsEmpty() &&
           AnySelected(Selection(x, y, positions, count),
                       [this](const Counter &c) { return IsMountedCavalry(c); });
}

bool Count::AnyHasGuns(int x, int y, const int *positions, int count) const
{
    return AnySelected(Selection(x, y, positions, count),
                       [](const Counter &c) { return HasGuns(c); });
}

bool Count::AnyGunboat(int x, int y, const int *positions, int count) const
{
    return AnySelected(Selection(x, y, positions, count),
                       [](const Counter &c) { return IsKind(c, ItemGunboat); });
}

int Count::CountNonLeaders(int x, int y, const int *positions, int count) const
{
    return CountSelected(Selection(x, y, positions, count),
                         [](const Counter &c) { return !c.IsLeader(); });
}

int Count::CountSelectedGunboats(int x, int y, const int *positions, int count) const
{
    return CountSelected(Selection(x, y, positions, count),
                         [](const Counter &c) { return IsKind(c, ItemGunboat); });
}

// Uses the stacking scale of 80 men a gun: a 400-man regiment and a 5-gun battery make 800.
int Count::SelectedStackingStrength(int x, int y, const int *positions, int count) const
{
    int sum = 0;
    for (const HexStack::Node *node : Selection(x, y, positions, count)) {
        const Counter &c = node->_value;
        if (!IsCombatUnit(c) || c.IsUncrewed()) continue;
        sum += HasGuns(c) ? c._strength * MenPerGun : c._strength;
    }
    return sum;
}

// Leaders are not movers for this purpose, so a selection of leaders alone never enters an
// undefended hex in this sense.
bool Count::EntersUndefendedEnemyHex(int from_x, int from_y, int to_x, int to_y,
                                     const int *positions, int count) const
{
    return IsUndefendedEnemyHex(CountNonLeaders(from_x, from_y, positions, count) > 0, to_x, to_y);
}

void Count::ClearInBoats(int x, int y, const int *positions, int count)
{
    // The nodes belong to the hex's own stack, so clearing the flag changes the real counters.
    for (HexStack::Node *node : Selection(x, y, positions, count))
        node->_value.ClearFlags(CounterInBoats);
}

// ---------------------------------------------------------------- one counter or item

int Count::MovementAllowance(const Counter &counter) const
{
    // The parameter record works out the allowance; the optional rule is looked up here and passed
    // in.
    return _pdata.MovementAllowance(counter, HasOption(OptionTwoThirdsDisrupted));
}

// The floor of 1 applies only with skirmishers out: 400 men become 350, and 30 become 1 rather
// than -20.
int Count::EffectiveStrength(const Counter &counter) const
{
    if (!counter.Has(CounterSkirmishers)) return counter._strength;
    return std::max(1, counter._strength - SkirmisherMen);
}

// Column is what marks cavalry as mounted. Rout is not tested, unlike in the two methods below.
bool Count::IsMountedCavalry(const Counter &counter) const
{
    return Arm(counter) == ArmCavalry && counter.IsColumn();
}

bool Count::IsInfantryInColumn(const Counter &counter) const
{
    return !counter.IsRouted() && Arm(counter) == ArmInfantry && counter.IsColumn();
}

bool Count::IsInLine(const Counter &counter) const
{
    const int arm = Arm(counter);
    return !counter.IsRouted() && (arm == ArmInfantry || arm == ArmCavalry) && !counter.IsColumn();
}

bool Count::IsIndirectFireWeapon(const Item &item) const
{
    if (item.Type() == ItemGunboat) return true;
    const char code = item.WeaponCode();
    return code == 'd' || code == 'e' || code == 'v';
}

// Searching from the longest range down means a gap in the table does not matter: values at 1, 2
// and 5 give 5. A result of 0 means no effect at any range.
int Count::WeaponMaxRange(char code) const
{
    for (int r = Pdata::MaxRange; r >= 1; --r) {
        if (_pdata.WeaponValue(code, r) != 0.0) return r;
    }
    return 0;
}

bool Count::IsRearMove(const Counter &counter, int x, int y, DirectionSet direction) const
{
    if (!HasOption(OptionRearMove) || counter.IsDisrupted()) return false;
    if (direction != counter._facing.Opposite()) return false;
    HexCoord to;
    // Must succeed before the terrain tests, which use the neighbour's coordinates.
    if (!Neighbour(direction, x, y, to)) return false;
    // The step may be level or downhill: from level 3 to 3 or 2 passes, to 4 does not.
    return Terrain(x, y) == TerrainClear && Terrain(to._x, to._y) == TerrainClear &&
           ElevationLevel(x, y) >= ElevationLevel(to._x, to._y);
}

int Count::AIFireThreshold(const Counter &counter) const
{
    constexpr int MenPerFirePoint = 50;
    const int side = SideOf(counter);
    // The negative side is tested first so that it never reaches SideAIMode.
    if (side < 0 || SideAIMode(side) == 0) return 1;
    // With enough ammunition guns use the lowest threshold; when it is short, a 6-gun battery asks
    // for 6.
    if (HasGuns(counter))
        return HasAmmoForRemainingTurns(side) ? 1 : std::max(1, counter._strength);
    // 420 men give 8, and 30 men, whose division yields 0, are raised to 1.
    return std::max(1, counter._strength / MenPerFirePoint);
}

// ---------------------------------------------------------------- rules and time of day

int Count::InfantryBridgeLoad() const
{
    // The three loads are a quarter, a half and three quarters of the maximum, rounded down: a
    // maximum of 10 gives 2, 5 and 7. Without the bridge rules each is 1.
    return HasOption(OptionBridgeRules) ? _pdata._bridge_maximum / 4 : 1;
}

int Count::CavalryBridgeLoad() const
{
    return HasOption(OptionBridgeRules) ? _pdata._bridge_maximum / 2 : 1;
}

int Count::HeavyBridgeLoad() const
{
    return HasOption(OptionBridgeRules) ? _pdata._bridge_maximum * 3 / 4 : 1;
}

// Runs from the dawn minute up to but not including the night minute, for a dawn hour before the
// night hour. With dawn at 5:30 and night at 19:15, 19:14 is day and 19:15 is not.
bool Count::IsDaytime() const
{
    const int h = _date._hour;
    const int m = _date._minute;
    const int dawn = _pdata._dawn_hour;
    const int night = _pdata._night_hour;
    return (h > dawn && h < night) || (h == dawn && m >= _pdata._dawn_minute) ||
           (h == night && m < _pdata._night_minute);
}

// Twilight is in whole hours, so the end keeps dawn's minute: from 5:30 with one hour, dawn lasts
// through 6:29.
bool Count::IsDawn() const
{
    const int h = _date._hour;
    const int m = _date._minute;
    const int dawn = _pdata._dawn_hour;
    const int end = dawn + _pdata._twilight_hours;
    return (h == dawn && m >= _pdata._dawn_minute) || (dawn < h && h < end) ||
           (h == end && m < _pdata._dawn_minute);
}

bool Count::IsDusk() const
{
    const int h = _date._hour;
    const int m = _date._minute;
    const int night = _pdata._night_hour;
    const int twilight = _pdata._twilight_hours;
    // The hour in which twilight begins needs its minute checked; the full hours after it do not.
    // With night at 19:15 and two hours of twilight, dusk starts at 17:15, all of hour 18 counts,
    // and the last line covers 19:00 to 19:14.
    if (h + twilight != night) {
        if (night - twilight < h && h < night) return true;
    } else if (m >= _pdata._night_minute) {
        return true;
    }
    return h == night && m < _pdata._night_minute;
}

bool Count::IsFullDaylight() const
{
    return IsDaytime() && !IsDawn() && !IsDusk();
}

bool Count::IsNight() const
{
    return !IsDaytime() && !IsDawn() && !IsDusk();
}

int Count::WeatherMoveCost(int cost) const
{
    const int percent = _pdata.WeatherMoveCost(_weather);
    const int scaled = cost * percent / PercentBase;
    if (cost == 0) return 0;
    // Rounding down could swallow the penalty: 3 at 125 percent is 375 / 100, or 3, so it is
    // raised to 4. Costs of 0 have already returned and stay impassable.
    if (percent > PercentBase && scaled == cost) return cost + 1;
    // 0 would make the step impassable, which no weather means.
    if (cost > 0 && scaled < 1) return 1;
    return scaled;
}

int Count::ArtilleryAmmoUsers(int side) const
{
    const bool ai = SideAIMode(side) != 0;
    const bool per_cannon = HasOption(OptionPerCannonAmmo);
    int users = 0;
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                const Counter &c = node->_value;
                if (SideOf(c) != side || !HasGuns(c) || c.IsColumn() || IsDead(c)) continue;
                // An AI side counts only guns that have an enemy within range; otherwise range is
                // not considered.
                if (ai && WeaponMaxRange(c._item->WeaponCode()) < EnemyDistance(x, y)) continue;
                // A 6-gun battery is 6 users under the per-cannon option and 1 without it.
                users += per_cannon ? c._strength : 1;
            }
        }
    }
    return users;
}

bool Count::HasAmmoForRemainingTurns(int side) const
{
    const int users = ArtilleryAmmoUsers(side);
    // No users gives 0 rather than a division by zero. The share is rounded down, so 100 rounds
    // among 30 users make 3 each.
    const int per_user = users == 0 ? 0 : _artillery_ammo[side] / users;
    // With a last turn of 20 and 3 rounds each, turn 17 passes since 2 < 3, while turn 16 fails
    // since 3 is not below 3.
    return LastTurn() - Turn() - 1 < per_user;
}
