#include "src/Scenario/Pdata.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/Misc.h"
#include "src/Base/ValueRange.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr int UpperRows = 26;
constexpr int LowerRows = 26;
constexpr char FirstSignCode = ';';
constexpr char LastSignCode = '@';
constexpr char CommentMark = '#';
constexpr double PerMille = 1000.0;
constexpr double ExpectedDraw = 0.5;

constexpr std::array<const char *, Pdata::WeaponCodeCount> WeaponNames = {
    "Repeating",       "Breechloading", "Carbine",       "32pdr SB",         "32pdr Rifle",
    "10in Columbiad",  "24pdr Siege",   "12pdr How",     "42pdr SB",         "24pdr How",
    "6pdr Rifle",      "6pdr SB",       "SB Musket",     "Napoleon",         "Blakely Rifle",
    "Pistol",          "12pdr James",   "Rifle Musket",  "Shotgun",          "3in Rifle",
    "20pdr Parrott",   "30pdr Parrott", "Whitworth",     "10pdr Parrott",    "100pdr Parrott",
    "9in Dahlgren",    "42pdr Rifle",   "12pdr Mt How",  "Brooke Rifle",     "13in Mortar",
    "24pdr Coehorn",   "18pdr Rifle",   "8in Howitzer",  "6pdr Wiard",       "12pdr Wiard",
    "6pdr James",      "Mixed Arms",    "Multiple Arms", "8in Columbiad",    "24pdr Rifle",
    "24pdr SB",        "8in Dahlgren",  "3.67in Sawyer", "4.5in Rifle",      "6.4in Howitzer",
    "3in Naval Rifle", "14pdr James",   "10in Mortar",   "2.25in Mtn Rifle", "200lb Parrott",
    "6.5in Rifle",     "Spencer",       "11in Dahlgren", "15in Dahlgren",    "No Weapon",
    "placeholder",     "placeholder",   "placeholder"};

// The defaults of the fields the lookups fall back on.
const WeatherData FairWeather;
const String NoName;

bool Fail()
{
    _read_error = true;
    return false;
}

// Blanks and whole '#' comment lines before the next token.
void SkipComments(std::istream &in)
{
    for (;;) {
        in >> std::ws;
        if (in.peek() != CommentMark) return;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
}

template <class T>
bool ReadValue(std::istream &in, T &value)
{
    SkipComments(in);
    T read{};
    if (!(in >> read)) return Fail();
    value = read;
    return true;
}

// The values a field may take. The rules multiply and add these fields with strengths, fatigue
// and each other in int arithmetic: every ceiling below keeps those sums and products inside an
// int, and the floors keep the meaning (a negative cost or time has none).
constexpr ValueRange AnyInt = AnyValue;
constexpr ValueRange SideRange = BoolValue;
constexpr ValueRange FlagRange = BoolValue;
constexpr ValueRange HourRange{0, 23};
constexpr ValueRange MinuteRange{0, 59};
// Turns are shorter than a day: the clock carries over at most one day per turn.
constexpr ValueRange TurnMinutesRange{0, 1439};
// Hexes: the widest map is 1000 hexes.
constexpr ValueRange HexesRange{0, 1000};
constexpr ValueRange PercentRange = PercentValue;
// Movement points, costs and allowances; a cost of 0 keeps its meaning "may not enter".
constexpr ValueRange CostRange{0, 1000};
constexpr ValueRange AllowanceRange{1, 1000};
// Percentages added to fire and melee values: -100 takes all away, above that they add.
constexpr ValueRange ModifierRange{-100, 1000};
// A percentage that scales a value: 100 leaves it as it is.
constexpr ValueRange ScaleRange{0, 1000};
// Men. Stacking limits are divided by 3 (works) and cut to 2/3 (density fire): smaller ones fail.
constexpr ValueRange StackingRange{2, 1000000};
constexpr ValueRange CountersRange{0, 1000};
constexpr ValueRange StrengthPointRange{1, 1000};
// Fatigue points, and values that grow towards a threshold over turns.
constexpr ValueRange FatigueRange{0, 100000};
// Faces of a die and the chances counted in them.
constexpr ValueRange DieRange{1, 10000};
constexpr ValueRange OptionalDieRange{0, 10000};
constexpr ValueRange FacesRange{0, 10000};
constexpr ValueRange DivisorRange{1, 100000};
constexpr ValueRange FeetRange{0, 10000};
constexpr ValueRange ManFeetRange{0, 1000};
constexpr ValueRange BridgeRange{0, 100000};
// The three bits the movement layer tests.
constexpr ValueRange TerrainFlagsRange{0, 7};
// Fire values per weapon and range, casualty factors per mille, and the fatigue multiplier.
constexpr double MaxFireValue = 1000.0;
constexpr double MaxPerMille = 1000.0;
constexpr double MaxFatigueMultiplier = 100.0;

bool ReadIn(std::istream &in, int &value, ValueRange range)
{
    if (!ReadValue(in, value)) return false;
    if (!range.Contains(value)) return Fail();
    return true;
}

// A double between 0 and the ceiling; infinities and not-a-number fail too.
bool ReadIn(std::istream &in, double &value, double high)
{
    if (!ReadValue(in, value)) return false;
    if (!(value >= 0.0 && value <= high)) return Fail();
    return true;
}

template <size_t N>
bool ReadArray(std::istream &in, std::array<int, N> &values, ValueRange range)
{
    return std::all_of(values.begin(), values.end(),
                       [&in, range](int &value) { return ReadIn(in, value, range); });
}

template <size_t N, size_t M>
bool ReadTable(std::istream &in, std::array<std::array<int, M>, N> &table, ValueRange range)
{
    return std::all_of(table.begin(), table.end(),
                       [&in, range](std::array<int, M> &row) { return ReadArray(in, row, range); });
}

bool ReadBool(std::istream &in, bool &value)
{
    int number = 0;
    if (!ReadIn(in, number, FlagRange)) return false;
    value = number == 1;
    return true;
}

// The shortest text that reads back as the same double.
std::string DoubleText(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

template <size_t N>
void WriteArray(std::ostream &out, const std::array<int, N> &values)
{
    for (size_t i = 0; i < N; ++i)
        out << (i == 0 ? "" : " ") << values[i];
    out << '\n';
}

template <size_t N, size_t M>
void WriteTable(std::ostream &out, const std::array<std::array<int, M>, N> &table)
{
    for (const auto &row : table)
        WriteArray(out, row);
}

int Casualties(int base, bool expected, double low, double high)
{
    const double lo = low / PerMille * base;
    const double hi = high / PerMille * base;
    const double draw = expected ? ExpectedDraw : static_cast<double>(RandomFraction());
    return static_cast<int>(lo + draw * (hi - lo + 1.0));
}

} // namespace

WeatherData::WeatherData()
    : _chance(0)
    , _visibility(100)
    , _move_cost(100)
    , _artillery_modifier(100)
    , _attack_modifier(100)
    , _flags(false)
{}

bool WeatherData::Read(std::istream &in)
{
    XC_TRACE(TraceFrequent);
    WeatherData entry;
    if (!entry._date.Read(in)) return false;
    if (!(in >> entry._chance >> entry._visibility >> entry._move_cost >>
          entry._artillery_modifier >> entry._attack_modifier >> entry._flags))
        return false;
    // Checked before the name is taken, so that a bad value names its own line.
    if (!PercentRange.Contains(entry._chance) || !HexesRange.Contains(entry._visibility) ||
        !ScaleRange.Contains(entry._move_cost) || !ScaleRange.Contains(entry._artillery_modifier) ||
        !ModifierRange.Contains(entry._attack_modifier))
        return Fail();
    // The name follows one separating character.
    if (in.get() == std::char_traits<char>::eof()) return false;
    if (!ReadLineRest(in, entry._name)) return false;
    *this = entry;
    return true;
}

void WeatherData::Write(std::ostream &out) const
{
    _date.Write(out);
    out << ' ' << _chance << ' ' << _visibility << ' ' << _move_cost << ' ' << _artillery_modifier
        << ' ' << _attack_modifier << ' ' << (_flags ? 1 : 0) << ' ' << _name << '\n';
}

bool WeatherData::operator==(const WeatherData &other) const
{
    return DateEqual(_date, other._date) && _chance == other._chance &&
           _visibility == other._visibility && _move_cost == other._move_cost &&
           _artillery_modifier == other._artillery_modifier &&
           _attack_modifier == other._attack_modifier && _flags == other._flags &&
           _name == other._name;
}

Pdata::Pdata()
    : _param_version(DefaultVersion)
    , _first_side(0)
    , _dawn_hour(6)
    , _dawn_minute(0)
    , _night_hour(18)
    , _night_minute(0)
    , _twilight_hours(1)
    , _twilight_visibility(4)
    , _night_visibility(1)
    , _max_visibility(70)
    , _day_turn_minutes(0)
    , _night_turn_minutes(0)
    , _max_stacking(0)
    , _max_counters(0)
    , _strength_point(25)
    , _command_distance{}
    , _max_fatigue(0)
    , _reserved_fatigue{}
    , _day_recovery(0)
    , _night_recovery(0)
    , _allowance{1, 1, 1, 1}
    , _terrain_cost{}
    , _hexside_cost{}
    , _elevation_cost{}
    , _facing_cost{}
    , _about_face_cost{}
    , _formation_cost{}
    , _rear_move(1)
    , _ammo_loss_die(24)
    , _infantry_ammo_loss{1, 1}
    , _artillery_ammo_loss{1, 1}
    , _weapon_fire(static_cast<size_t>(WeaponCodeCount) * MaxRange, 0.0)
    , _enfilade_modifier(0)
    , _cavalry_fire_modifier(0)
    , _gunboat_divisor(1)
    , _terrain_combat{}
    , _hexside_combat{}
    , _elevation_combat(0)
    , _leader_loss_die(100)
    , _leader_loss{}
    , _terrain_height{}
    , _man_height(0)
    , _breastworks_building(0)
    , _breastworks_movement(0)
    , _breastworks_combat(0)
    , _gunboat_ammo_loss(5)
    , _artillery_resupply{6, 4}
    , _terrain_flags{}
    , _abatis_movement(6)
    , _abatis_fire(0)
    , _trench_movement(6)
    , _trench_fire(-50)
    , _trench_construction(0)
    , _skirmisher_cost(3)
    , _night_attack_penalty(0)
    , _poor_weather(false)
    , _bridge_maximum(200)
    , _bridge_repair(2)
    , _night_movement_penalty(10)
    , _crew_kill(100)
    , _fire_low(5.0)
    , _fire_high(25.0)
    , _attack_low(50.0)
    , _attack_high(200.0)
    , _defense_low(25.0)
    , _defense_high(125.0)
    , _fatigue_multiplier(6.0)
    , _gun_loss(60)
{
    _terrain_flags[TerrainMarsh] = 1;
    _terrain_flags[TerrainTown] = 1;
    ClearCombatModifiers();
}

bool Pdata::Read(std::istream &in)
{
    XC_TRACE(TraceMain);
    // A failed read must leave neither half-read tables nor a grown weather list behind.
    Pdata fresh;
    if (!fresh.ReadFields(in)) return Fail();
    *this = fresh;
    return true;
}

bool Pdata::ReadFields(std::istream &in)
{
    if (!ReadGeneral(in) || !ReadMovement(in) || !WeaponRead(in) || !ReadCombat(in) ||
        !ReadWorks(in) || !ReadWeather(in) || !ReadCasualties(in))
        return false;
    // Anything but comments after the last field means the fields are out of step.
    SkipComments(in);
    if (in.peek() != std::char_traits<char>::eof()) return Fail();
    return true;
}

bool Pdata::ReadGeneral(std::istream &in)
{
    if (!ReadValue(in, _param_version)) return false;
    // The title is the rest of the version's line, after one separating character.
    const int next = in.peek();
    if (next == ' ' || next == '\t') in.get();
    if (!ReadLineRest(in, _param_title)) return Fail();
    return ReadIn(in, _first_side, SideRange) && ReadIn(in, _dawn_hour, HourRange) &&
           ReadIn(in, _dawn_minute, MinuteRange) && ReadIn(in, _night_hour, HourRange) &&
           ReadIn(in, _night_minute, MinuteRange) && ReadIn(in, _twilight_hours, HourRange) &&
           ReadIn(in, _twilight_visibility, HexesRange) &&
           ReadIn(in, _night_visibility, HexesRange) && ReadIn(in, _max_visibility, HexesRange) &&
           ReadIn(in, _day_turn_minutes, TurnMinutesRange) &&
           ReadIn(in, _night_turn_minutes, TurnMinutesRange) &&
           ReadIn(in, _max_stacking, StackingRange) && ReadIn(in, _max_counters, CountersRange) &&
           ReadIn(in, _strength_point, StrengthPointRange) &&
           ReadTable(in, _command_distance, HexesRange) && ReadIn(in, _max_fatigue, FatigueRange) &&
           ReadArray(in, _reserved_fatigue, AnyInt) && ReadIn(in, _day_recovery, PercentRange) &&
           ReadIn(in, _night_recovery, PercentRange);
}

bool Pdata::ReadMovement(std::istream &in)
{
    return ReadArray(in, _allowance, AllowanceRange) && ReadTable(in, _terrain_cost, CostRange) &&
           ReadTable(in, _hexside_cost, CostRange) && ReadArray(in, _elevation_cost, CostRange) &&
           ReadArray(in, _facing_cost, CostRange) && ReadArray(in, _about_face_cost, CostRange) &&
           ReadArray(in, _formation_cost, CostRange) && ReadIn(in, _rear_move, CostRange) &&
           ReadIn(in, _ammo_loss_die, DieRange) && ReadArray(in, _infantry_ammo_loss, FacesRange) &&
           ReadArray(in, _artillery_ammo_loss, FacesRange);
}

bool Pdata::ReadCombat(std::istream &in)
{
    return ReadIn(in, _enfilade_modifier, ModifierRange) &&
           ReadIn(in, _cavalry_fire_modifier, ModifierRange) &&
           ReadIn(in, _gunboat_divisor, DivisorRange) &&
           ReadArray(in, _terrain_combat, ModifierRange) &&
           ReadArray(in, _hexside_combat, ModifierRange) &&
           ReadIn(in, _elevation_combat, ModifierRange) &&
           ReadIn(in, _leader_loss_die, OptionalDieRange) &&
           ReadTable(in, _leader_loss, FacesRange) && ReadArray(in, _terrain_height, FeetRange) &&
           ReadIn(in, _man_height, ManFeetRange);
}

bool Pdata::ReadWorks(std::istream &in)
{
    return ReadIn(in, _breastworks_building, ScaleRange) &&
           ReadIn(in, _breastworks_movement, CostRange) &&
           ReadIn(in, _breastworks_combat, ModifierRange) &&
           ReadIn(in, _gunboat_ammo_loss, PercentRange) &&
           ReadArray(in, _artillery_resupply, CostRange) &&
           ReadArray(in, _terrain_flags, TerrainFlagsRange) &&
           ReadIn(in, _abatis_movement, CostRange) && ReadIn(in, _abatis_fire, ModifierRange) &&
           ReadIn(in, _trench_movement, CostRange) && ReadIn(in, _trench_fire, ModifierRange) &&
           ReadIn(in, _trench_construction, FatigueRange) &&
           ReadIn(in, _skirmisher_cost, CostRange) &&
           ReadIn(in, _night_attack_penalty, FatigueRange) && ReadBool(in, _poor_weather) &&
           ReadIn(in, _bridge_maximum, BridgeRange) && ReadIn(in, _bridge_repair, CostRange) &&
           ReadIn(in, _night_movement_penalty, FatigueRange);
}

bool Pdata::ReadCasualties(std::istream &in)
{
    return ReadIn(in, _crew_kill, DivisorRange) && ReadIn(in, _fire_low, MaxPerMille) &&
           ReadIn(in, _fire_high, MaxPerMille) && ReadIn(in, _attack_low, MaxPerMille) &&
           ReadIn(in, _attack_high, MaxPerMille) && ReadIn(in, _defense_low, MaxPerMille) &&
           ReadIn(in, _defense_high, MaxPerMille) &&
           ReadIn(in, _fatigue_multiplier, MaxFatigueMultiplier) &&
           ReadIn(in, _gun_loss, DivisorRange);
}

bool Pdata::WeaponRead(std::istream &in)
{
    XC_TRACE(TraceLevel);
    std::vector<double> table(static_cast<size_t>(WeaponCodeCount) * MaxRange, 0.0);
    for (;;) {
        SkipComments(in);
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) return Fail();
        if (c == EndOfWeapons) break;
        const int row = WeaponRow(static_cast<char>(c));
        if (row < 0) return Fail();
        double *values = table.data() + static_cast<size_t>(row) * MaxRange;
        // A step function: each value holds from its range up to the next pair's range.
        int previous_range = 1;
        double previous_value = 0.0;
        for (;;) {
            int range = 0;
            if (!ReadValue(in, range)) return false;
            if (range == EndOfPairs) break;
            if (range < 1 || range > MaxRange) return Fail();
            double value = 0.0;
            if (!ReadIn(in, value, MaxFireValue)) return false;
            for (int r = previous_range; r < range; ++r)
                values[r - 1] = previous_value;
            values[range - 1] = value;
            previous_range = range;
            previous_value = value;
        }
    }
    _weapon_fire = std::move(table);
    return true;
}

bool Pdata::ReadWeather(std::istream &in)
{
    XC_TRACE(TraceLevel);
    List<WeatherData> entries;
    for (;;) {
        int mark = 0;
        if (!ReadValue(in, mark)) return false;
        if (mark != WeatherEntryMark) break;
        WeatherData entry;
        if (!entry.Read(in)) return Fail();
        entries.Append(entry);
    }
    _weather_list = entries;
    return true;
}

bool Pdata::Write(std::ostream &out) const
{
    XC_TRACE(TraceMain);
    WriteGeneral(out);
    WriteMovement(out);
    WriteWeapons(out);
    WriteCombat(out);
    WriteWorks(out);
    out << "# weather: 1, date, chance, visibility, move cost, artillery and attack modifiers,"
           " flags, name; 0 ends\n";
    for (const auto *node = _weather_list.Get(-1); node != nullptr; node = node->_next) {
        out << WeatherEntryMark << ' ';
        node->_value.Write(out);
    }
    out << "0\n";
    WriteCasualties(out);
    return static_cast<bool>(out);
}

void Pdata::WriteGeneral(std::ostream &out) const
{
    out << "# parameter data: version and title\n" << _param_version;
    if (!_param_title.IsEmpty()) out << ' ' << _param_title;
    out << "\n# first side\n"
        << _first_side << "\n# dawn, night\n"
        << _dawn_hour << ' ' << _dawn_minute << '\n'
        << _night_hour << ' ' << _night_minute << '\n'
        << "# twilight hours; twilight, night and maximum visibility\n"
        << _twilight_hours << '\n'
        << _twilight_visibility << ' ' << _night_visibility << ' ' << _max_visibility << '\n'
        << "# day and night turn minutes\n"
        << _day_turn_minutes << ' ' << _night_turn_minutes << '\n'
        << "# max stacking, max counters, strength point\n"
        << _max_stacking << ' ' << _max_counters << ' ' << _strength_point << '\n'
        << "# command distances, Union and Confederate: brigade, division, corps, army\n";
    WriteTable(out, _command_distance);
    out << "# max fatigue, three reserved, day and night recovery\n" << _max_fatigue << '\n';
    WriteArray(out, _reserved_fatigue);
    out << _day_recovery << ' ' << _night_recovery << '\n';
}

void Pdata::WriteMovement(std::ostream &out) const
{
    out << "# allowances: infantry, cavalry, artillery, supply\n";
    WriteArray(out, _allowance);
    out << "# terrain costs per mover (line, column, cavalry, artillery, wagon):"
           " Blocked Clear Water Forest Orchard Marsh Town Field Rough\n";
    WriteTable(out, _terrain_cost);
    out << "# hexside costs per mover:"
           " Trail Road Pike Rail Stream Creek Fence Stone Embank Cut\n";
    WriteTable(out, _hexside_cost);
    out << "# elevation costs per mover\n";
    WriteArray(out, _elevation_cost);
    out << "# facing, about face and formation costs: infantry, cavalry, artillery\n";
    WriteArray(out, _facing_cost);
    WriteArray(out, _about_face_cost);
    WriteArray(out, _formation_cost);
    out << "# rear move\n"
        << _rear_move << '\n'
        << "# ammunition-loss die; infantry and artillery losses, Union and Confederate\n"
        << _ammo_loss_die << '\n';
    WriteArray(out, _infantry_ammo_loss);
    WriteArray(out, _artillery_ammo_loss);
}

void Pdata::WriteWeapons(std::ostream &out) const
{
    out << "# weapons: code, then range and value pairs of a step function, -1; $ ends\n";
    for (int row = 0; row < WeaponCodeCount; ++row) {
        const double *values = _weapon_fire.data() + static_cast<size_t>(row) * MaxRange;
        int max = 0;
        for (int r = MaxRange; r >= 1 && max == 0; --r) {
            if (values[r - 1] != 0.0) max = r;
        }
        if (max == 0) continue;
        const char code = row < UpperRows ? static_cast<char>('A' + row)
                          : row < UpperRows + LowerRows
                              ? static_cast<char>('a' + row - UpperRows)
                              : static_cast<char>(FirstSignCode + row - UpperRows - LowerRows);
        out << code;
        // A pair wherever the value changes, and one at the maximum range.
        double previous = 0.0;
        for (int r = 1; r <= max; ++r) {
            if (values[r - 1] != previous || r == max)
                out << ' ' << r << ' ' << DoubleText(values[r - 1]);
            previous = values[r - 1];
        }
        out << ' ' << EndOfPairs << '\n';
    }
    out << EndOfWeapons << '\n';
}

void Pdata::WriteCombat(std::ostream &out) const
{
    out << "# enfilade and cavalry fire modifiers, gunboat divisor\n"
        << _enfilade_modifier << ' ' << _cavalry_fire_modifier << ' ' << _gunboat_divisor << '\n'
        << "# terrain, hexside and elevation combat modifiers\n";
    WriteArray(out, _terrain_combat);
    WriteArray(out, _hexside_combat);
    out << _elevation_combat << '\n'
        << "# leader-loss die; thresholds Union and Confederate: fire wound, fire kill,"
           " melee wound, melee kill, melee capture\n"
        << _leader_loss_die << '\n';
    WriteTable(out, _leader_loss);
    out << "# terrain heights, man height\n";
    WriteArray(out, _terrain_height);
    out << _man_height << '\n';
}

void Pdata::WriteWorks(std::ostream &out) const
{
    out << "# breastworks building, movement, combat; gunboat ammunition loss;"
           " artillery resupply\n"
        << _breastworks_building << ' ' << _breastworks_movement << ' ' << _breastworks_combat
        << '\n'
        << _gunboat_ammo_loss << '\n';
    WriteArray(out, _artillery_resupply);
    out << "# terrain flags\n";
    WriteArray(out, _terrain_flags);
    out << "# abatis movement, fire; trench movement, fire, construction\n"
        << _abatis_movement << ' ' << _abatis_fire << '\n'
        << _trench_movement << ' ' << _trench_fire << ' ' << _trench_construction << '\n'
        << "# skirmisher cost, night attack penalty, poor weather\n"
        << _skirmisher_cost << ' ' << _night_attack_penalty << ' ' << (_poor_weather ? 1 : 0)
        << '\n'
        << "# bridge maximum, repair; night movement penalty\n"
        << _bridge_maximum << ' ' << _bridge_repair << '\n'
        << _night_movement_penalty << '\n';
}

void Pdata::WriteCasualties(std::ostream &out) const
{
    out << "# crew kill; fire, attack and defense casualties low and high (per mille)\n"
        << _crew_kill << '\n'
        << DoubleText(_fire_low) << ' ' << DoubleText(_fire_high) << '\n'
        << DoubleText(_attack_low) << ' ' << DoubleText(_attack_high) << '\n'
        << DoubleText(_defense_low) << ' ' << DoubleText(_defense_high) << '\n'
        << "# fatigue multiplier, gun loss\n"
        << DoubleText(_fatigue_multiplier) << '\n'
        << _gun_loss << '\n';
}

int Pdata::WeaponRow(char code)
{
    if (code >= 'A' && code <= 'Z') return code - 'A';
    if (code >= 'a' && code <= 'z') return UpperRows + code - 'a';
    if (code >= FirstSignCode && code <= LastSignCode)
        return UpperRows + LowerRows + code - FirstSignCode;
    return -1;
}

double Pdata::WeaponValue(char code, int range) const
{
    const int row = WeaponRow(code);
    if (row < 0 || range < 1 || range > MaxRange) return 0.0;
    return _weapon_fire[static_cast<size_t>(row) * MaxRange + range - 1];
}

const char *Pdata::WeaponName(char code)
{
    const int row = WeaponRow(code);
    return row < 0 ? "" : WeaponNames[row];
}

void Pdata::WeaponRanges(char code, int &medium, int &max) const
{
    if (max == 0) {
        for (int r = MaxRange; r >= 1 && max == 0; --r) {
            if (WeaponValue(code, r) != 0.0) max = r;
        }
    }
    medium = max / 2 + 1;
}

int Pdata::MovementAllowance(const Counter &counter, bool two_thirds) const
{
    if (counter.Has(CounterEmplaced) || counter._item == nullptr) return 0;
    const Item &item = *counter._item;
    switch (item.Type()) {
    case ItemLeader:
        return _allowance[counter.IsColumn() ? AllowCavalry : AllowInfantry];
    case ItemSupply:
        return _allowance[AllowSupply];
    case ItemGunboat:
        return GunboatAllowance;
    case ItemUnit:
        break;
    default:
        return 0;
    }
    int allowance = 0;
    switch (item.Arm()) {
    case ArmInfantry:
        allowance = _allowance[AllowInfantry];
        break;
    case ArmArtillery:
        allowance = _allowance[AllowArtillery];
        break;
    case ArmCavalry:
        allowance = _allowance[counter.IsColumn() ? AllowCavalry : AllowInfantry];
        break;
    case ArmHorseArtillery:
        allowance = _allowance[AllowCavalry];
        break;
    default:
        return 0;
    }
    if (!counter.IsDisrupted()) return allowance;
    return two_thirds ? 2 * allowance / 3 : allowance / 2;
}

int Pdata::FireCasualties(int base, bool expected) const
{
    return Casualties(base, expected, _fire_low, _fire_high);
}

int Pdata::AttackCasualties(int base, bool expected) const
{
    return Casualties(base, expected, _attack_low, _attack_high);
}

int Pdata::DefenseCasualties(int base, bool expected) const
{
    return Casualties(base, expected, _defense_low, _defense_high);
}

void Pdata::ClearCombatModifiers()
{
    _enfilade_modifier = 0;
    _cavalry_fire_modifier = 0;
    _terrain_combat.fill(0);
    _hexside_combat.fill(0);
    _elevation_combat = 0;
    _man_height = 0;
    _gunboat_divisor = 1;
}

int Pdata::LeaderLossRoll() const
{
    return HasLeaderLosses() ? Dice(_leader_loss_die) : NoLeaderLossRoll;
}

const WeatherData *Pdata::WeatherEntry(int w) const
{
    if (w < 1) return nullptr;
    const auto *node = _weather_list.Get(w);
    return node == nullptr ? nullptr : &node->_value;
}

int Pdata::WeatherChance(int w) const
{
    constexpr int FairChance = 100;
    if (w == 0) return FairChance;
    const WeatherData *entry = WeatherEntry(w);
    return entry == nullptr ? 0 : entry->_chance;
}

int Pdata::WeatherVisibility(int w) const
{
    const WeatherData *entry = WeatherEntry(w);
    return entry == nullptr ? 0 : entry->_visibility;
}

int Pdata::WeatherMoveCost(int w) const
{
    const WeatherData *entry = WeatherEntry(w);
    return entry == nullptr ? FairWeather._move_cost : entry->_move_cost;
}

int Pdata::WeatherArtilleryModifier(int w) const
{
    const WeatherData *entry = WeatherEntry(w);
    return entry == nullptr ? FairWeather._artillery_modifier : entry->_artillery_modifier;
}

int Pdata::WeatherAttackModifier(int w) const
{
    const WeatherData *entry = WeatherEntry(w);
    return entry == nullptr ? 0 : entry->_attack_modifier;
}

bool Pdata::WeatherHasFlags(int bits, int w) const
{
    const WeatherData *entry = WeatherEntry(w);
    return entry != nullptr && ((entry->_flags ? 1 : 0) & bits) != 0;
}

const String &Pdata::WeatherName(int w) const
{
    const WeatherData *entry = WeatherEntry(w);
    return entry == nullptr ? NoName : entry->_name;
}

const Date &Pdata::WeatherDate(int w) const
{
    const WeatherData *entry = WeatherEntry(w);
    return entry == nullptr ? FairWeather._date : entry->_date;
}

bool Pdata::operator==(const Pdata &other) const
{
    if (_weather_list.Count() != other._weather_list.Count()) return false;
    for (int w = 1; w <= _weather_list.Count(); ++w) {
        if (!(*WeatherEntry(w) == *other.WeatherEntry(w))) return false;
    }
    return _param_version == other._param_version && _param_title == other._param_title &&
           _first_side == other._first_side && _dawn_hour == other._dawn_hour &&
           _dawn_minute == other._dawn_minute && _night_hour == other._night_hour &&
           _night_minute == other._night_minute && _twilight_hours == other._twilight_hours &&
           _twilight_visibility == other._twilight_visibility &&
           _night_visibility == other._night_visibility &&
           _max_visibility == other._max_visibility &&
           _day_turn_minutes == other._day_turn_minutes &&
           _night_turn_minutes == other._night_turn_minutes &&
           _max_stacking == other._max_stacking && _max_counters == other._max_counters &&
           _strength_point == other._strength_point &&
           _command_distance == other._command_distance && _max_fatigue == other._max_fatigue &&
           _reserved_fatigue == other._reserved_fatigue && _day_recovery == other._day_recovery &&
           _night_recovery == other._night_recovery && _allowance == other._allowance &&
           _terrain_cost == other._terrain_cost && _hexside_cost == other._hexside_cost &&
           _elevation_cost == other._elevation_cost && _facing_cost == other._facing_cost &&
           _about_face_cost == other._about_face_cost && _formation_cost == other._formation_cost &&
           _rear_move == other._rear_move && _ammo_loss_die == other._ammo_loss_die &&
           _infantry_ammo_loss == other._infantry_ammo_loss &&
           _artillery_ammo_loss == other._artillery_ammo_loss &&
           _weapon_fire == other._weapon_fire && _enfilade_modifier == other._enfilade_modifier &&
           _cavalry_fire_modifier == other._cavalry_fire_modifier &&
           _gunboat_divisor == other._gunboat_divisor && _terrain_combat == other._terrain_combat &&
           _hexside_combat == other._hexside_combat &&
           _elevation_combat == other._elevation_combat &&
           _leader_loss_die == other._leader_loss_die && _leader_loss == other._leader_loss &&
           _terrain_height == other._terrain_height && _man_height == other._man_height &&
           _breastworks_building == other._breastworks_building &&
           _breastworks_movement == other._breastworks_movement &&
           _breastworks_combat == other._breastworks_combat &&
           _gunboat_ammo_loss == other._gunboat_ammo_loss &&
           _artillery_resupply == other._artillery_resupply &&
           _terrain_flags == other._terrain_flags && _abatis_movement == other._abatis_movement &&
           _abatis_fire == other._abatis_fire && _trench_movement == other._trench_movement &&
           _trench_fire == other._trench_fire &&
           _trench_construction == other._trench_construction &&
           _skirmisher_cost == other._skirmisher_cost &&
           _night_attack_penalty == other._night_attack_penalty &&
           _poor_weather == other._poor_weather && _bridge_maximum == other._bridge_maximum &&
           _bridge_repair == other._bridge_repair &&
           _night_movement_penalty == other._night_movement_penalty &&
           _crew_kill == other._crew_kill && _fire_low == other._fire_low &&
           _fire_high == other._fire_high && _attack_low == other._attack_low &&
           _attack_high == other._attack_high && _defense_low == other._defense_low &&
           _defense_high == other._defense_high &&
           _fatigue_multiplier == other._fatigue_multiplier && _gun_loss == other._gun_loss;
}
