// Losses of the Units layer: counting them, the loss part of the victory result, leader values,
// ammunition pools, formation tallies, and the small pieces of state that peers exchange.

#include "common/addons/lib/Logging.h"
#include "src/Base/Side.h"
#include "src/Base/ValueRange.h"
#include "src/Units/Units.h"

#include <climits>
#include <istream>
#include <ostream>

namespace {
// Divisor for infantry and cavalry losses in LossSummary, applied after the rate is multiplied in:
// rate 3 with 40 lost gives 120 / 25, so 4 whole points.
constexpr int MenPerPoint = 25;
constexpr int WagonStrengthPerPoint = 10;
constexpr int PointsPerBoat = 10;
// Kept as a double so that the division of the victory level span in FallenLeaderValue does not
// truncate.
constexpr double VictorySpanPerLeaderPoint = 15.0;
constexpr int RatingWeight = 4;
constexpr double ArmyFactor = 1.0;
constexpr double CorpsFactor = 0.25;
constexpr double DivisionFactor = 0.125;
constexpr double BrigadeFactor = 0.0625;
constexpr double LesserLeaderFactor = 0.5;
constexpr double KilledFactor = 0.75;
constexpr double WoundedFactor = 0.5;
constexpr double CapturedFactor = 1.0;
// A line break takes the place of the blank before every tenth counter of a hex.
constexpr int CountersPerLine = 10;
// From here on, the versions at which a field enters the stream. WriteHexUnits and ParseHexUnits
// must test the same one for the same field, or every value after it is read out of place.
constexpr int SpottingPairVersion = 5;
constexpr int BridgeVersion = 6;
constexpr int TrenchVersion = 16;
constexpr int Flags2Version = 19;

// Wagons and gunboats do not pass this test. The null check comes first, so callers may use the
// counter's item freely once it returns true.
bool IsCombatUnit(const Counter &counter)
{
    return counter._item != nullptr && counter._item->Type() == ItemUnit;
}

// The loss arrays hold two entries, so this guards each index taken from an item or a caller; -1,
// used for no side, fails it.
bool IsSide(int side)
{
    return side == 0 || side == 1;
}

// A leader without a formation gets the full army factor, and so does any formation type not named
// here.
double EchelonFactor(const Item *formation)
{
    if (formation == nullptr) return ArmyFactor;
    switch (formation->Type()) {
    case ItemCorps:
        return CorpsFactor;
    case ItemDivision:
        return DivisionFactor;
    case ItemBrigade:
        return BrigadeFactor;
    default:
        return ArmyFactor;
    }
}

// A fate that is neither wounded nor captured is valued as killed.
double FateFactor(int fate)
{
    switch (fate) {
    case FallenWounded:
        return WoundedFactor;
    case FallenCaptured:
        return CapturedFactor;
    default:
        return KilledFactor;
    }
}

} // namespace

// ---------------------------------------------------------------- counting losses

void Units::AddLosses(const Item *item, int x, int y, int amount, bool spiked, bool whole_gunboat)
{
    // The amount goes to one counter chosen by item type, then by arm. Wagons and gunboats return
    // early, so only units reach AddCasualties at the end. AddWithin is given LossValue
    // throughout, the same range ParseLossState demands of these counters when they come back in.
    XC_TRACE(TraceLevel);
    if (item == nullptr || !IsSide(item->_side)) return;
    const int s = item->_side;
    switch (item->Type()) {
    case ItemSupply:
        _lost_wagons[s] = AddWithin(_lost_wagons[s], amount, LossValue);
        return;
    case ItemGunboat:
        _lost_guns[s] = AddWithin(_lost_guns[s], amount, LossValue);
        // Guns lost are counted in either case; the boat itself and its points only when the
        // caller says the whole boat is gone. Unlike the other point members, which are rates
        // multiplied in LossSummary, the gunboat points are a running total: an item with a Count
        // of 2 adds 20.
        if (whole_gunboat) {
            _lost_gunboats[s] = AddWithin(_lost_gunboats[s], 1, LossValue);
            _gunboat_points[s] =
                AddWithin(_gunboat_points[s], PointsPerBoat * item->Count(), LossValue);
        }
        return;
    case ItemUnit:
        break;
    default:
        return;
    }
    switch (item->Arm()) {
    case ArmInfantry:
        _lost_infantry[s] = AddWithin(_lost_infantry[s], amount, LossValue);
        break;
    case ArmCavalry:
        _lost_cavalry[s] = AddWithin(_lost_cavalry[s], amount, LossValue);
        break;
    // Both artillery arms share this branch. Its early return also skips AddCasualties, so guns
    // lost in an enemy hex leave no mark on the hex either.
    case ArmArtillery:
    case ArmHorseArtillery:
        // Guns lost where the enemy stands are counted as abandoned, not here.
        if (IsOnMap(x, y) && HexSide(x, y) == OtherSide(s)) return;
        if (spiked)
            _lost_spiked_guns[s] = AddWithin(_lost_spiked_guns[s], amount, LossValue);
        else
            _lost_guns[s] = AddWithin(_lost_guns[s], amount, LossValue);
        break;
    default:
        return;
    }
    AddCasualties(amount, x, y, s);
}

void Units::EliminateUnits(int x, int y, const int *positions, int count)
{
    XC_TRACE(TraceLevel);
    // The positions are turned into nodes once, before anything is removed, because taking a
    // counter out would shift the positions behind it. Losses are then counted while the stack is
    // still whole, and removal follows in a loop of its own.
    const std::vector<HexStack::Node *> nodes = Selection(x, y, positions, count);
    for (const HexStack::Node *node : nodes) {
        const Counter &counter = node->_value;
        if (counter._item == nullptr) continue;
        const int type = counter._item->Type();
        // Other counters, such as wagons, still leave the stack below, but add no losses and do
        // not join the dead.
        if (type != ItemUnit && type != ItemGunboat) continue;
        AddLosses(counter._item, x, y, counter._strength, counter.Has(CounterSpiked), false);
        _dead.Append(counter);
    }
    HexStack &stack = _units[x][y];
    for (HexStack::Node *node : nodes)
        stack.Remove(node);
}

void Units::RemoveToDead(int x, int y, HexStack::Node *node)
{
    if (node == nullptr || !IsOnMap(x, y)) return;
    // Moves one counter without counting losses, unlike EliminateUnits. The value is taken before
    // Remove, so nothing relies on the node afterwards.
    _dead.Append(node->_value);
    _units[x][y].Remove(node);
}

// ---------------------------------------------------------------- summary

LossSummaryResult Units::LossSummary() const
{
    XC_TRACE(TraceLevel);
    // The result is worked out afresh on each call and no member is changed, so asking twice does
    // not count anything twice.
    LossSummaryResult r;
    for (int s = 0; s < 2; ++s) {
        r._infantry_lost[s] = _lost_infantry[s];
        r._cavalry_lost[s] = _lost_cavalry[s];
        r._guns_lost[s] = _lost_guns[s] + _lost_spiked_guns[s];
        r._gunboats_lost[s] = _lost_gunboats[s];
        r._wagons_lost[s] = _lost_wagons[s];
        r._infantry_points[s] = _infantry_points[s] * _lost_infantry[s] / MenPerPoint;
        r._cavalry_points[s] = _cavalry_points[s] * _lost_cavalry[s] / MenPerPoint;
        // Spiked guns are worth half, rounded down: at rate 5, 4 lost and 3 spiked guns give 20 +
        // 15 / 2 = 27.
        r._artillery_points[s] =
            _artillery_points[s] * _lost_guns[s] + _artillery_points[s] * _lost_spiked_guns[s] / 2;
        // Taken over as it stands, since AddLosses has already turned boats into points.
        r._gunboat_points[s] = _gunboat_points[s];
        r._wagon_points[s] = _wagon_points[s] * _lost_wagons[s] / WagonStrengthPerPoint;
    }
    // Guns left spiked or without crew in a hex their side no longer holds count as lost.
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            // The first pass finds whose guns are abandoned and who has a working unit here. With
            // no working unit holder stays -1, which differs from both sides, so guns left alone
            // in a hex count as lost too.
            int abandoned = -1;
            int holder = -1;
            for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                const Counter &counter = node->_value;
                if (!IsCombatUnit(counter)) continue;
                if (counter.Has(CounterSpiked | CounterUncrewed))
                    abandoned = counter._item->_side;
                else
                    holder = counter._item->_side;
            }
            if (!IsSide(abandoned) || abandoned == holder) continue;
            for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                const Counter &counter = node->_value;
                if (!IsCombatUnit(counter) || counter._item->_side != abandoned ||
                    !counter.Has(CounterSpiked | CounterUncrewed))
                    continue;
                // Only points are added here, not the count of guns lost. At rate 5, 3 uncrewed
                // guns give 15 points and 3 spiked ones 7.
                const int points = counter._strength * _artillery_points[abandoned];
                r._artillery_points[abandoned] += counter.Has(CounterSpiked) ? points / 2 : points;
            }
        }
    }
    // Without this option the leader counts and points keep their initial values.
    if ((_options & OptionLeaderVictoryPoints) == 0) return r;
    for (const auto *node = _fallen.Head(); node != nullptr; node = node->_next) {
        const Fallen &fallen = node->_value;
        const Item *leader = fallen._leader._item;
        // A fallen leader with no hex recorded adds neither to the count nor to the points.
        if (fallen._hex.IsNone() || leader == nullptr || !IsSide(leader->_side)) continue;
        r._leaders_lost[leader->_side] += 1;
        r._leader_points[leader->_side] += FallenLeaderValue(fallen);
    }
    return r;
}

int Units::FallenLeaderValue(const Fallen &fallen) const
{
    const Counter &leader = fallen._leader;
    if (leader._item == nullptr) return 1;
    const bool replacement = leader.Has(CounterReplacementLeader);
    // A replacement is rated as strength 1, whatever the item it stands on says.
    const int a = replacement ? 1 : leader._item->Strength();
    const int b = leader.RatingOrOne();
    // With a span of 300 between the first and last victory level and a + b = 5, this gives 20 +
    // 20 = 40. A corps commander then comes to 10 if captured, 7 if killed (7.5 cut off) and 5 if
    // wounded.
    double v = (_victory_levels[3] - _victory_levels[0]) / VictorySpanPerLeaderPoint +
               RatingWeight * (a + b);
    v *= EchelonFactor(leader.Formation());
    const bool commands = Item::IsCommander(leader._item) || leader.Has(CounterActingCommander);
    // The halving applies once, even to a replacement who also holds no command.
    if (replacement || !commands) v *= LesserLeaderFactor;
    v *= FateFactor(fallen._fate);
    const int value = static_cast<int>(v);
    // No fallen leader is worth less than 1: 40 for a brigade leader without command who is
    // wounded shrinks to 0.625, which truncates to 0 and is raised here.
    return value < 1 ? 1 : value;
}

int Units::AmmoPerGun(int side) const
{
    if (!IsSide(side)) return 0;
    // Only crewed guns on the map share the pool, so losing a crew raises the figure for the rest.
    long long guns = 0;
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                const Counter &counter = node->_value;
                if (counter._item != nullptr && counter._item->_side == side &&
                    counter._item->HasGuns() && !counter.IsUncrewed())
                    guns += counter._strength;
            }
        }
    }
    // Rounded down, so 100 rounds among 8 guns give 12. A side with no crewed guns gets 0, which
    // also avoids dividing by zero.
    return guns <= 0 ? 0 : static_cast<int>(_artillery_ammo[side] / guns);
}

void Units::ConsumePool(int side, int amount)
{
    if (!IsSide(side)) return;
    _artillery_ammo[side] -= amount;
    // Using more than is left empties the pool: 5 less 8 becomes 0, not -3.
    if (_artillery_ammo[side] < 0) _artillery_ammo[side] = 0;
}

void Units::TallyOrganizations(int strength_point)
{
    XC_TRACE(TraceLevel);
    // The tally is rebuilt from nothing. All formations are listed before the map is walked, so
    // one with no counters on the map still appears, with zeros.
    _organizations.Clear();
    List<Item *> formations;
    _ob.CollectFormations(formations);
    for (const auto *node = formations.Head(); node != nullptr; node = node->_next)
        _organizations.Append(Organization{static_cast<CompoundItem *>(node->_value), 0, 0});
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                const Counter &counter = node->_value;
                if (!IsCombatUnit(counter)) continue;
                const int arm = counter._item->Arm();
                int contribution = counter._strength;
                // Guns are converted to the scale of men by the caller's factor: 4 guns at 25
                // count as 100. Guns without a crew count as 0.
                if (arm == ArmArtillery || arm == ArmHorseArtillery)
                    contribution = counter.IsUncrewed() ? 0 : counter._strength * strength_point;
                const bool shaken = counter.IsRouted() || counter.IsDisrupted();
                // The search does not stop at the first match. A unit adds to each formation that
                // contains it, so the totals of nested formations overlap and must not be summed.
                for (auto *org = _organizations.Head(); org != nullptr; org = org->_next) {
                    if (!Item::Contains(org->_value._formation, counter._item)) continue;
                    org->_value._strength += contribution;
                    // The routed strength is a part of the total above, not an addition to it, and
                    // includes disrupted units.
                    if (shaken) org->_value._routed_strength += contribution;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- partial state

HexUnits Units::HexUnitsAt(HexCoord hex) const
{
    HexUnits units;
    const int x = hex._x;
    const int y = hex._y;
    // A hex off the map yields a default HexUnits rather than an error.
    if (!IsOnMap(x, y)) return units;
    units._stack = _units[x][y];
    units._spotted = {_spotted[0][x][y], _spotted[1][x][y]};
    units._owner = _objectives[x][y]._owner;
    units._entry_cost = _entry_cost[x][y];
    units._casualties = {_casualties[0][x][y], _casualties[1][x][y]};
    units._breastworks = _breastworks[x][y];
    units._bridge = _bridges[x][y];
    units._trench_value = _trench_value[x][y];
    return units;
}

void Units::WriteHexUnits(std::ostream &out, HexCoord hex) const
{
    // Off the map nothing is written, not even a count of zero.
    if (!IsOnMap(hex._x, hex._y)) return;
    WriteHexUnits(out, HexUnitsAt(hex));
}

// The fields older battle versions lack are left out here exactly as ParseHexUnits skips them.
void Units::WriteHexUnits(std::ostream &out, const HexUnits &units) const
{
    out << units._stack.Count();
    int i = 0;
    for (const auto *node = units._stack.Head(); node != nullptr; node = node->_next, ++i) {
        // The test for i > 0 matters because 0 % 10 is also 0; without it a line break would
        // follow the count directly.
        out << (i > 0 && i % CountersPerLine == 0 ? '\n' : ' ');
        node->_value.Write(out, _ob);
    }
    out << ' ' << units._spotted[0];
    if (_file_version >= SpottingPairVersion) out << ' ' << units._spotted[1];
    out << ' ' << units._owner << ' ' << units._entry_cost << ' ' << units._casualties[0] << ' '
        << units._casualties[1] << ' ' << units._breastworks;
    if (_file_version >= BridgeVersion)
        out << ' ' << units._bridge._sides << ' ' << units._bridge._value;
    if (_file_version >= TrenchVersion) out << ' ' << units._trench_value;
}

bool Units::ParseHexUnits(std::istream &in, HexUnits &units) const
{
    XC_TRACE(TraceLevel);
    // Reading may raise the file error mark even though this method is const, so its earlier value
    // is kept and put back on success and failure alike.
    const bool flagged = _read_error;
    // Everything is read into a local, and the caller's object is touched only after the last
    // field has passed.
    HexUnits read;
    const bool whole = [&] {
        int n = 0;
        // The count is bounded before the loop, so a bad number cannot make the stack grow without
        // limit.
        if (!(in >> n) || n < 0 || n > MaxHexCounters) return false;
        for (int i = 0; i < n; ++i) {
            Counter counter;
            if (!counter.Read(in, _ob, _file_version >= Flags2Version) || counter._item == nullptr)
                return false;
            read._stack.Append(counter);
        }
        // The hex's values keep the ranges a battle file holds them to, so that a battle changed
        // by a message is always saved as one that reads back.
        if (!ReadInRange(in, read._spotted[0], SpottedValue)) return false;
        // Older versions carry a single spotting value, which then stands for both sides; newer
        // ones overwrite this copy.
        read._spotted[1] = read._spotted[0];
        if (_file_version >= SpottingPairVersion &&
            !ReadInRange(in, read._spotted[1], SpottedValue))
            return false;
        if (!(in >> read._owner) || read._owner < -1 || read._owner > 1) return false;
        // ApplyHexUnits narrows this to a signed char, so a value such as 200, which that type
        // cannot hold, is refused here.
        if (!(in >> read._entry_cost) || read._entry_cost < SCHAR_MIN ||
            read._entry_cost > SCHAR_MAX)
            return false;
        // The range is checked on a plain int before the value goes into its own field.
        int breastworks = 0;
        if (!ReadInRange(in, read._casualties[0], BodiesValue) ||
            !ReadInRange(in, read._casualties[1], BodiesValue) ||
            !ReadInRange(in, breastworks, DirectionsValue))
            return false;
        read._breastworks = breastworks;
        if (_file_version >= BridgeVersion) {
            int sides = 0;
            if (!ReadInRange(in, sides, DirectionsValue) ||
                !ReadInRange(in, read._bridge._value, BridgeValue))
                return false;
            read._bridge._sides = sides;
        }
        // For versions before the trench field this is a success without reading further, and the
        // trench value keeps its default.
        return _file_version < TrenchVersion || ReadInRange(in, read._trench_value, FatigueValue);
    }();
    // A message that does not read is refused; it is no file, so the file error mark stays.
    _read_error = flagged;
    if (!whole) return false;
    units = std::move(read);
    return true;
}

void Units::ApplyHexUnits(HexCoord hex, const HexUnits &units, bool with_spotting)
{
    const int x = hex._x;
    const int y = hex._y;
    if (!IsOnMap(x, y)) return;
    // The hex's stack is replaced, not merged with the new one.
    _units[x][y] = units._stack;
    // When false, the map keeps its own spotting values, although the message still carries them
    // and they were parsed.
    if (with_spotting) {
        _spotted[0][x][y] = units._spotted[0];
        _spotted[1][x][y] = units._spotted[1];
    }
    _objectives[x][y]._owner = units._owner;
    _entry_cost[x][y] = static_cast<signed char>(units._entry_cost);
    _casualties[0][x][y] = units._casualties[0];
    _casualties[1][x][y] = units._casualties[1];
    _breastworks[x][y] = units._breastworks;
    _bridges[x][y] = units._bridge;
    _trench_value[x][y] = units._trench_value;
}

bool Units::ReadHexUnits(std::istream &in, HexCoord hex, bool with_spotting)
{
    HexUnits units;
    // The hex is tested first, so for one off the map the stream is left unread. A failed parse
    // leaves the map as it was.
    if (!IsOnMap(hex._x, hex._y) || !ParseHexUnits(in, units)) return false;
    ApplyHexUnits(hex, units, with_spotting);
    return true;
}

void Units::WriteFallenList(std::ostream &out) const
{
    WriteFallenList(out, _fallen);
}

void Units::WriteFallenList(std::ostream &out, const List<Fallen> &list) const
{
    // The count must come first, since ParseFallenList uses it to know how many records follow.
    out << list.Count();
    for (const auto *node = list.Head(); node != nullptr; node = node->_next) {
        out << '\n';
        node->_value.Write(out, _ob);
    }
}

bool Units::ParseFallenList(std::istream &in, List<Fallen> &list) const
{
    XC_TRACE(TraceLevel);
    // Saved and restored as in ParseHexUnits, so a refused message does not look like a damaged
    // battle file.
    const bool flagged = _read_error;
    List<Fallen> read;
    const bool whole = [&] {
        int count = 0;
        if (!(in >> count) || count < 0) return false;
        // Every record takes input, so a count beyond the payload fails at the first missing one.
        for (int i = 0; i < count; ++i) {
            Fallen fallen;
            if (!fallen.Read(in, _ob, _file_version)) return false;
            read.Append(fallen);
        }
        return true;
    }();
    _read_error = flagged;
    if (!whole) return false;
    // Reached only when all records were read, so a list cut short never replaces the caller's.
    list = read;
    return true;
}

bool Units::ReadFallenList(std::istream &in)
{
    List<Fallen> list;
    if (!ParseFallenList(in, list)) return false;
    _fallen = list;
    return true;
}

LossState Units::CurrentLossState() const
{
    // The order must follow the members of LossState. All seven are pairs of ints, so two
    // exchanged entries would compile and silently swap values.
    return LossState{_artillery_ammo,   _lost_infantry, _lost_cavalry, _lost_guns,
                     _lost_spiked_guns, _lost_gunboats, _lost_wagons};
}

void Units::WriteLossState(std::ostream &out) const
{
    WriteLossState(out, CurrentLossState());
}

void Units::WriteLossState(std::ostream &out, const LossState &state)
{
    // This order is the stream format and must match the one in ParseLossState; nothing in the
    // output names the values.
    const std::array<const std::array<int, 2> *, 7> pairs{
        &state._artillery_ammo,   &state._lost_infantry, &state._lost_cavalry, &state._lost_guns,
        &state._lost_spiked_guns, &state._lost_gunboats, &state._lost_wagons};
    // Empty for the first pair only, so the line has no leading blank.
    const char *separator = "";
    for (const auto *pair : pairs) {
        out << separator << (*pair)[0] << ' ' << (*pair)[1];
        separator = " ";
    }
}

// All fourteen values, whatever the battle's version: the writer always writes them all. Each
// holds the range the battle file's reader holds it to, so that an applied state still saves a
// battle that reads back.
bool Units::ParseLossState(std::istream &in, LossState &state)
{
    LossState read;
    const std::array<std::array<int, 2> *, 7> pairs{
        &read._artillery_ammo,   &read._lost_infantry, &read._lost_cavalry, &read._lost_guns,
        &read._lost_spiked_guns, &read._lost_gunboats, &read._lost_wagons};
    for (auto *pair : pairs) {
        // The pair is recognized by its address: ammunition has a range of its own, the six loss
        // pairs share LossValue.
        const ValueRange range = pair == &read._artillery_ammo ? AmmunitionValue : LossValue;
        if (!ReadInRange(in, (*pair)[0], range) || !ReadInRange(in, (*pair)[1], range))
            return false;
    }
    state = read;
    return true;
}

void Units::ApplyLossState(const LossState &state)
{
    // The totals are overwritten, not added to, so applying the same state twice changes nothing
    // further.
    _artillery_ammo = state._artillery_ammo;
    _lost_infantry = state._lost_infantry;
    _lost_cavalry = state._lost_cavalry;
    _lost_guns = state._lost_guns;
    _lost_spiked_guns = state._lost_spiked_guns;
    _lost_gunboats = state._lost_gunboats;
    _lost_wagons = state._lost_wagons;
}

bool Units::ReadLossState(std::istream &in)
{
    // Parsed into a local first, so either all seven pairs change or none.
    LossState state;
    if (!ParseLossState(in, state)) return false;
    ApplyLossState(state);
    return true;
}
