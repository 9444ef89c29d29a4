/*
 * Checks how a Pdata record is read from text, held to its ranges, written back, and queried for
 * weapons, weather, casualties and movement. CompactLines supplies 37 valid lines, which a case
 * takes whole, replaces, extends or cuts short; Join turns them into one text, and ReadCounted
 * passes it to Pdata::Read and returns the line of a failure. Tables of bad lines, weapon texts
 * and allowances drive the parameterized tests, so a new case there is one more row. Errors also
 * show in the shared flag _read_error, which must be cleared before a read whose outcome is
 * checked through it. Cases that roll dice set a seed first, so their results repeat.
 */
#include "src/Scenario/Pdata.h"

#include "common/addons/lib/CountingStreamBuffer.h"
#include "src/Base/Counter.h"
#include "src/Base/Misc.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A small complete parameter-data text, one group of fields per line so that a case can replace
// one line and know the line an error must name.
const std::vector<std::string> CompactLines = {
    "11 Compact Rules",                              // 1 version, title
    "0",                                             // 2 first side
    "6 0 18 0",                                      // 3 dawn, night
    "1 4 1 70",                                      // 4 twilight, visibilities
    "20 60",                                         // 5 turn minutes
    "3000 12 25",                                    // 6 stacking, counters, strength point
    "4 4 8 8 12 12 16 16",                           // 7 command distances
    "900 0 0 0 25 50",                               // 8 fatigue
    "7 12 6 4",                                      // 9 allowances
    "0 1 0 2 2 4 1 1 2",                             // 10 terrain costs
    "0 1 0 3 2 4 1 1 3",                             // 11
    "0 1 0 3 2 5 1 1 3",                             // 12
    "0 1 0 4 3 0 1 2 4",                             // 13
    "0 1 0 4 3 0 1 2 4",                             // 14
    "0 0 0 0 1 2 1 1 2 2",                           // 15 hexside costs
    "0 0 0 0 1 2 0 0 1 1",                           // 16
    "0 0 0 0 2 3 1 2 2 2",                           // 17
    "0 0 0 0 3 0 2 3 0 0",                           // 18
    "0 0 0 0 3 0 2 3 0 0",                           // 19
    "1 1 1 2 2",                                     // 20 elevation costs
    "1 1 1 2 2 2 2 2 3",                             // 21 facing, about face, formation
    "2",                                             // 22 rear move
    "24 1 1 2 2",                                    // 23 ammunition loss
    "R 1 1.2 3 0.7 5 0.4 -1",                        // 24 weapons
    "$",                                             // 25
    "25 0 2",                                        // 26 fire modifiers, gunboat divisor
    "0 0 0 -25 -10 0 -25 0 -15",                     // 27 terrain combat
    "0 0 0 0 -10 -15 -20 -35 -25 -25",               // 28 hexside combat
    "-15",                                           // 29 elevation combat
    "100 3 4 5 6 8 9 11 12 15 15",                   // 30 leader losses
    "0 0 0 40 15 0 25 6 0 6",                        // 31 heights
    "10 2 -25 5 6 4",                                // 32 breastworks, gunboat ammo, resupply
    "0 0 0 0 0 1 1 0 0",                             // 33 terrain flags
    "6 -15 6 -50 20 3 25 0 200 2 10",                // 34 works, bridges, night movement
    "1 1862 9 17 5 0 60 2 150 90 -10 1 Morning Fog", // 35 weather
    "0",                                             // 36
    "100 5 25 50 200 25 125 6 60"};                  // 37 casualties

// Ends every line with a newline, the last one included, so entry i of the vector is line i + 1 of
// the text and a reported line can be traced back to its entry.
std::string Join(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

struct ReadResult
{
    bool _ok;
    // 0 after a good read; a line number only when _ok is false.
    int _line;
};

// Reads through the line-counting buffer, as the Count layer does.
ReadResult ReadCounted(Pdata &pdata, const std::string &text)
{
    std::istringstream in(text);
    // The counting buffer draws on the buffer of in, and stream draws on the counting buffer, so
    // all three must be declared in this order and live until the line has been reported.
    CountingStreamBuffer counted(in.rdbuf());
    std::istream stream(&counted);
    // A refused read leaves this flag set. Without the reset, a flag left by an earlier read could
    // satisfy the _read_error check in PdataBadLineTest for the wrong reason.
    _read_error = false;
    // Kept in a variable because the line count is of use only once Read has returned: it then
    // tells where the reader stopped.
    const bool ok = pdata.Read(stream);
    return {ok, ok ? 0 : counted.ReportLine()};
}

Pdata CompactPdata()
{
    Pdata pdata;
    const ReadResult result = ReadCounted(pdata, Join(CompactLines));
    // A fatal ASSERT_TRUE cannot stand here, since it returns without a value and this function
    // returns a Pdata. After a failure the caller therefore still runs, with whatever record it
    // gets.
    EXPECT_TRUE(result._ok) << "line " << result._line;
    return pdata;
}

} // namespace

TEST(Pdata, DefaultsAreTheRecordsOwn)
{
    // Nothing is read here, so these are the values a caller sees before any Read. CasualtyRanges
    // also works on a default record and depends on its casualty factors.
    const Pdata pdata;
    EXPECT_EQ(pdata._param_version, 11);
    EXPECT_EQ(pdata._strength_point, 25);
    EXPECT_EQ(pdata._leader_loss_die, 100);
    EXPECT_EQ(pdata._ammo_loss_die, 24);
    EXPECT_EQ(pdata._gunboat_divisor, 1);
    EXPECT_EQ(pdata._trench_fire, -50);
    EXPECT_EQ(pdata._terrain_flags[TerrainMarsh], 1);
    EXPECT_EQ(pdata._terrain_flags[TerrainTown], 1);
    EXPECT_EQ(pdata._terrain_flags[TerrainClear], 0);
    EXPECT_EQ(pdata._artillery_resupply[0], 6);
    EXPECT_EQ(pdata._artillery_resupply[1], 4);
    EXPECT_DOUBLE_EQ(pdata._fatigue_multiplier, 6.0);
    EXPECT_EQ(pdata._weather_list.Count(), 0);
    EXPECT_EQ(pdata.WeaponValue('R', 1), 0.0);
}

TEST(Pdata, ReadsTheCompactText)
{
    const Pdata pdata = CompactPdata();
    EXPECT_EQ(pdata._param_title, "Compact Rules");
    EXPECT_EQ(pdata._night_hour, 18);
    EXPECT_EQ(pdata._max_stacking, 3000);
    EXPECT_EQ(pdata._command_distance[1][0], 8);
    EXPECT_EQ(pdata._command_distance[3][1], 16);
    EXPECT_EQ(pdata._allowance[AllowCavalry], 12);
    EXPECT_EQ(pdata._terrain_cost[MoverMountedCavalry][TerrainMarsh], 5);
    EXPECT_EQ(pdata._hexside_cost[MoverArtillery][LayerStone], 3);
    EXPECT_EQ(pdata._formation_cost[2], 3);
    EXPECT_EQ(pdata._leader_loss[LeaderMeleeKill][1], 12);
    EXPECT_EQ(pdata._man_height, 6);
    EXPECT_EQ(pdata._trench_construction, 20);
    EXPECT_EQ(pdata._night_attack_penalty, 25);
    EXPECT_FALSE(pdata._poor_weather);
    EXPECT_EQ(pdata._night_movement_penalty, 10);
    EXPECT_EQ(pdata._gun_loss, 60);
    ASSERT_EQ(pdata._weather_list.Count(), 1);
    // Weather entries are counted from 1, because index 0 stands for no weather.
    EXPECT_EQ(pdata.WeatherName(1), "Morning Fog");
    EXPECT_TRUE(pdata.WeatherHasFlags(1, 1));
    // The weapon line gives the pairs 1 1.2, 3 0.7 and 5 0.4. A value holds until the next pair,
    // so range 2 still has 1.2 and range 4 has 0.7. The last pair covers only its own range, which
    // leaves range 6 at 0.
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 2), 1.2);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 4), 0.7);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 5), 0.4);
    EXPECT_EQ(pdata.WeaponValue('R', 6), 0.0);
}

TEST(Pdata, CommentsAndBlankLinesMayStandBetweenFields)
{
    std::vector<std::string> lines = CompactLines;
    // The insertions run from the back to the front, so each offset still counts positions in
    // CompactLines. In the opposite order every insertion would shift the places after it.
    lines.insert(lines.begin() + 25, "# fire modifiers follow");
    lines.insert(lines.begin() + 24, "  # weapons follow");
    lines.insert(lines.begin() + 1, "");
    lines.insert(lines.begin(), "# a parameter-data file");
    lines[36] += " # weather ends";
    Pdata pdata;
    const ReadResult result = ReadCounted(pdata, Join(lines));
    EXPECT_TRUE(result._ok) << "line " << result._line;
    // Comparing whole records shows that comments and blank lines change no field, not merely that
    // the read succeeds.
    EXPECT_TRUE(pdata == CompactPdata());
}

// One replacement for one line of CompactLines. The other 36 lines stay valid, so a refusal can
// only come from this text.
struct BadLineCase
{
    const char *_name;
    int _line; // the line replaced, from 1; also the line the error must name
    const char *_text;
};

// Many rows lie just outside a range: a night turn of 1440 minutes is one above the highest
// accepted, 1439, and a stacking limit of 1 is one below the lowest, 2. In weapon lines only -1
// ends the pairs, so -2 is refused as a range. ValuesAtTheBoundsOfTheirRangesRead holds accepted
// values at such limits, so a changed range may need an edit in both places.
const std::array BadLineCases = {
    BadLineCase{"FirstSideTwo", 2, "2"}, BadLineCase{"MaxStackingOne", 6, "1 12 25"},
    BadLineCase{"StrengthPointZero", 6, "3000 12 0"},
    BadLineCase{"LetterForANumber", 10, "0 x 0 2 2 4 1 1 2"},
    BadLineCase{"InfantryAllowanceZero", 9, "0 12 6 4"},
    BadLineCase{"SupplyAllowanceNegative", 9, "7 12 6 -1"},
    BadLineCase{"AmmunitionLossDieZero", 23, "0 1 1 2 2"},
    BadLineCase{"RangeOverHundred", 24, "R 1 1.2 101 0.7 -1"},
    BadLineCase{"RangeZero", 24, "R 0 1.2 -1"},
    BadLineCase{"RangeMinusTwo", 24, "R 1 1.2 -2 0.7 -1"},
    BadLineCase{"ValueNotANumber", 24, "R 1 1.2 3 x -1"},
    BadLineCase{"NoWeaponCode", 24, "% 1 1.2 -1"}, BadLineCase{"GunboatDivisorZero", 26, "25 0 0"},
    BadLineCase{"LeaderLossDieNegative", 30, "-1 3 4 5 6 8 9 11 12 15 15"},
    BadLineCase{"PoorWeatherTwo", 34, "6 -15 6 -50 20 3 25 2 200 2 10"},
    BadLineCase{"WeatherMonthThirteen", 35, "1 1862 13 17 5 0 60 2 150 90 -10 1 Fog"},
    BadLineCase{"WeatherFlagsTwo", 35, "1 1862 9 17 5 0 60 2 150 90 -10 2 Fog"},
    BadLineCase{"CrewKillZero", 37, "0 5 25 50 200 25 125 6 60"},
    BadLineCase{"GunLossZero", 37, "100 5 25 50 200 25 125 6 0"},
    BadLineCase{"CasualtyNotANumber", 37, "100 5 high 50 200 25 125 6 60"},
    // Values outside the ranges the rules compute with: a cost below 0 made the path search
    // loop, a negative turn length ran the clock backwards.
    BadLineCase{"TerrainCostMinusOne", 12, "0 1 0 3 -1 5 1 1 3"},
    BadLineCase{"TerrainCostNearTheIntLimit", 13, "0 1 0 4 3 0 1 2147483647 4"},
    BadLineCase{"HexsideCostOverCeiling", 16, "0 1001 0 0 1 2 0 0 1 1"},
    BadLineCase{"ElevationCostNegative", 20, "1 1 -1 2 2"},
    BadLineCase{"FacingCostNegative", 21, "1 1 1 2 2 2 2 2 -3"},
    BadLineCase{"RearMoveNegative", 22, "-2"}, BadLineCase{"DayTurnNegative", 5, "-20 60"},
    BadLineCase{"NightTurnOfADay", 5, "20 1440"}, BadLineCase{"DawnHourTwentyFour", 3, "24 0 18 0"},
    BadLineCase{"NightMinuteSixty", 3, "6 0 18 60"},
    BadLineCase{"VisibilityOverTheWidestMap", 4, "1 4 1 1001"},
    BadLineCase{"CountersOverCeiling", 6, "3000 1001 25"},
    BadLineCase{"CommandDistanceNegative", 7, "4 4 8 -8 12 12 16 16"},
    BadLineCase{"RecoveryOverHundred", 8, "900 0 0 0 25 101"},
    BadLineCase{"AllowanceOverCeiling", 9, "7 1001 6 4"},
    BadLineCase{"AmmunitionLossNegative", 23, "24 1 -1 2 2"},
    BadLineCase{"FireValueNegative", 24, "R 1 1.2 3 -0.7 -1"},
    BadLineCase{"FireValueOverCeiling", 24, "R 1 1000.5 -1"},
    BadLineCase{"ModifierBelowMinusHundred", 26, "-101 0 2"},
    BadLineCase{"TerrainCombatOverCeiling", 27, "0 0 0 -25 -10 0 1001 0 -15"},
    BadLineCase{"LeaderLossThresholdNegative", 30, "100 3 4 5 -6 8 9 11 12 15 15"},
    BadLineCase{"ManHeightOverCeiling", 31, "0 0 0 40 15 0 25 6 0 1001"},
    BadLineCase{"GunboatAmmunitionLossOverHundred", 32, "10 2 -25 101 6 4"},
    BadLineCase{"TerrainFlagsEight", 33, "0 0 0 0 0 1 8 0 0"},
    BadLineCase{"BridgeMaximumNegative", 34, "6 -15 6 -50 20 3 25 0 -200 2 10"},
    BadLineCase{"WeatherChanceOverHundred", 35, "1 1862 9 17 5 0 101 2 150 90 -10 1 Fog"},
    BadLineCase{"WeatherMoveCostNegative", 35, "1 1862 9 17 5 0 60 2 -150 90 -10 1 Fog"},
    BadLineCase{"WeatherYearZero", 35, "1 0 9 17 5 0 60 2 150 90 -10 1 Fog"},
    BadLineCase{"CasualtyFactorNegative", 37, "100 -5 25 50 200 25 125 6 60"},
    BadLineCase{"FatigueMultiplierOverCeiling", 37, "100 5 25 50 200 25 125 101 60"},
    BadLineCase{"GunLossOverCeiling", 37, "100 5 25 50 200 25 125 6 100001"}};

class PdataBadLineTest : public ::testing::TestWithParam<BadLineCase>
{};

TEST_P(PdataBadLineTest, RefusesWithTheLineAndKeepsTheRecord)
{
    std::vector<std::string> lines = CompactLines;
    lines[GetParam()._line - 1] = GetParam()._text;
    Pdata pdata = CompactPdata();
    pdata._weather_list.Clear();
    const Pdata before = pdata;
    const ReadResult result = ReadCounted(pdata, Join(lines));
    EXPECT_FALSE(result._ok);
    EXPECT_TRUE(_read_error);
    EXPECT_EQ(result._line, GetParam()._line);
    // A read is all or nothing: after a refusal the caller still holds the record it had before.
    EXPECT_TRUE(pdata == before);
}

// GoogleTest makes the case name part of the test name, so each _name must be unique within its
// table and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(Pdata, PdataBadLineTest, ::testing::ValuesIn(BadLineCases),
                         [](const auto &info) { return std::string(info.param._name); });

// Each range includes its bounds; a cost of 0 still reads as "may not enter".
TEST(Pdata, ValuesAtTheBoundsOfTheirRangesRead)
{
    const std::array<std::pair<int, const char *>, 8> bounds = {{
        {3, "0 0 23 59"},
        {5, "0 1439"},
        {9, "1 1000 1 1000"},
        {10, "0 1000 0 0 0 0 0 0 0"},
        {24, "R 1 0 2 1000 -1"},
        {26, "-100 1000 100000"},
        {35, "1 9999 12 31 23 59 100 1000 1000 0 -100 0 Storm"},
        {37, "100000 0 1000 0 0 0 0 100 100000"},
    }};
    for (const auto &[line, text] : bounds) {
        // All rounds share the same assertions, so the text is added to a failure message to tell
        // which replacement was refused.
        SCOPED_TRACE(text);
        std::vector<std::string> lines = CompactLines;
        lines[static_cast<size_t>(line - 1)] = text;
        Pdata pdata;
        const ReadResult result = ReadCounted(pdata, Join(lines));
        EXPECT_TRUE(result._ok) << "line " << result._line;
    }
}

TEST(Pdata, RefusesTrailingFieldsAndMissingOnes)
{
    std::vector<std::string> longer = CompactLines;
    longer.push_back("5");
    Pdata pdata;
    EXPECT_EQ(ReadCounted(pdata, Join(longer))._line, 38);

    std::vector<std::string> shorter = CompactLines;
    // Takes away the casualty line, so the input ends where fields are still due. That counts as a
    // failed read and does not fall back on defaults.
    shorter.pop_back();
    EXPECT_FALSE(ReadCounted(pdata, Join(shorter))._ok);

    std::vector<std::string> no_end = CompactLines;
    no_end.resize(24);
    EXPECT_FALSE(ReadCounted(pdata, Join(no_end))._ok);
}

TEST(Pdata, LeaderLossDieZeroMeansNoLeaderLosses)
{
    std::vector<std::string> lines = CompactLines;
    lines[29] = "0 3 4 5 6 8 9 11 12 15 15";
    Pdata pdata;
    ASSERT_TRUE(ReadCounted(pdata, Join(lines))._ok);
    EXPECT_FALSE(pdata.HasLeaderLosses());
    SetRandomSeed(7);
    // A die of 0 has no faces to roll, so the roll must come out too high to meet a threshold.
    // Even the doubled melee capture threshold has to stay below it.
    for (int i = 0; i < 50; ++i)
        EXPECT_GT(pdata.LeaderLossRoll(), pdata._leader_loss[LeaderMeleeCapture][0] * 2);

    // Set directly on the record, without another read. From here the roll is an ordinary die with
    // both ends included, 1 to 6.
    pdata._leader_loss_die = 6;
    for (int i = 0; i < 200; ++i) {
        const int roll = pdata.LeaderLossRoll();
        EXPECT_GE(roll, 1);
        EXPECT_LE(roll, 6);
    }
}

TEST(Pdata, ReadingAgainReplacesTheWeatherList)
{
    Pdata pdata;
    const std::string text = Join(CompactLines);
    ASSERT_TRUE(ReadCounted(pdata, text)._ok);
    ASSERT_TRUE(ReadCounted(pdata, text)._ok);
    // One entry and not two: the second read replaces the list instead of adding to it.
    EXPECT_EQ(pdata._weather_list.Count(), 1);

    // ReadWeather takes the weather section alone. A leading 1 announces an entry and a 0 ends the
    // list. The fields are year, month, day, hour, minute, chance, visibility, move cost,
    // artillery modifier, attack modifier and flags, then the name up to the end of the line.
    std::istringstream weather("1 1863 7 1 5 0 80 3 120 100 0 0 Haze\n"
                               "1 1863 7 1 9 0 20 10 100 100 0 0 Clear\n0");
    ASSERT_TRUE(pdata.ReadWeather(weather));
    // Two and not three, since the entry from the full reads above must be gone.
    ASSERT_EQ(pdata._weather_list.Count(), 2);
    EXPECT_EQ(pdata.WeatherName(1), "Haze");
    EXPECT_EQ(pdata.WeatherName(2), "Clear");
}

// A record whose every field differs from its neighbours, so that a writer and reader that
// disagree on the order of two fields cannot round-trip it.
Pdata DistinctPdata()
{
    Pdata pdata = CompactPdata();
    // Consecutive numbers, each folded into its field's range.
    int next = 1;
    // Both bounds can be reached, and next advances on every call. The first call, for the dawn
    // hour, gives 0 + 1 % 24 = 1; the eleventh, for the stacking limit, gives 2 + 11 % 999999 =
    // 13. The ranges must lie within those the reader accepts, or the round trip is refused.
    auto in = [&next](int low, int high) {
        return low + next++ % (high - low + 1);
    };
    // Draws on the same running number as in, so an array continues the sequence where the field
    // before it stopped.
    auto fill = [&in](auto &values, int low, int high) {
        for (auto &value : values)
            value = in(low, high);
    };
    // A reader that skipped white space before the title would lose these blanks.
    pdata._param_title = "  Two leading blanks";
    pdata._first_side = 1;
    pdata._dawn_hour = in(0, 23);
    pdata._dawn_minute = in(0, 59);
    pdata._night_hour = in(0, 23);
    pdata._night_minute = in(0, 59);
    pdata._twilight_hours = in(0, 23);
    pdata._twilight_visibility = in(0, 1000);
    pdata._night_visibility = in(0, 1000);
    pdata._max_visibility = in(0, 1000);
    pdata._day_turn_minutes = in(0, 1439);
    pdata._night_turn_minutes = in(0, 1439);
    pdata._max_stacking = in(2, 1000000);
    pdata._max_counters = in(0, 1000);
    pdata._strength_point = in(1, 1000);
    for (auto &row : pdata._command_distance)
        fill(row, 0, 1000);
    pdata._max_fatigue = in(0, 100000);
    fill(pdata._reserved_fatigue, -1000, 1000);
    pdata._day_recovery = in(0, 100);
    pdata._night_recovery = in(0, 100);
    fill(pdata._allowance, 1, 1000);
    for (auto &row : pdata._terrain_cost)
        fill(row, 0, 1000);
    for (auto &row : pdata._hexside_cost)
        fill(row, 0, 1000);
    fill(pdata._elevation_cost, 0, 1000);
    fill(pdata._facing_cost, 0, 1000);
    fill(pdata._about_face_cost, 0, 1000);
    fill(pdata._formation_cost, 0, 1000);
    pdata._rear_move = in(0, 1000);
    pdata._ammo_loss_die = in(1, 10000);
    fill(pdata._infantry_ammo_loss, 0, 10000);
    fill(pdata._artillery_ammo_loss, 0, 10000);
    pdata._enfilade_modifier = in(-100, 1000);
    pdata._cavalry_fire_modifier = in(-100, 1000);
    pdata._gunboat_divisor = in(1, 100000);
    fill(pdata._terrain_combat, -100, 1000);
    fill(pdata._hexside_combat, -100, 1000);
    pdata._elevation_combat = in(-100, 1000);
    pdata._leader_loss_die = in(0, 10000);
    for (auto &row : pdata._leader_loss)
        fill(row, 0, 10000);
    fill(pdata._terrain_height, 0, 10000);
    pdata._man_height = in(0, 1000);
    pdata._breastworks_building = in(0, 1000);
    pdata._breastworks_movement = in(0, 1000);
    pdata._breastworks_combat = in(-100, 1000);
    pdata._gunboat_ammo_loss = in(0, 100);
    fill(pdata._artillery_resupply, 0, 1000);
    fill(pdata._terrain_flags, 0, 7);
    pdata._abatis_movement = in(0, 1000);
    pdata._abatis_fire = in(-100, 1000);
    pdata._trench_movement = in(0, 1000);
    pdata._trench_fire = in(-100, 1000);
    pdata._trench_construction = in(0, 100000);
    pdata._skirmisher_cost = in(0, 1000);
    pdata._night_attack_penalty = in(0, 100000);
    pdata._poor_weather = true;
    pdata._bridge_maximum = in(0, 100000);
    pdata._bridge_repair = in(0, 1000);
    pdata._night_movement_penalty = in(0, 100000);
    pdata._crew_kill = in(1, 100000);
    pdata._fire_low = 0.1;
    // A third has no exact decimal form, so the writer must print enough digits for the reader to
    // get the identical double back. The comparison of records allows no rounding. The 1e-7 below
    // tests a very small value in the same way.
    pdata._fire_high = 1.0 / 3.0;
    pdata._attack_low = 51.25;
    pdata._attack_high = 1e-7;
    pdata._defense_low = 24.5;
    pdata._defense_high = 126.75;
    pdata._fatigue_multiplier = 5.5;
    pdata._gun_loss = in(1, 100000);
    pdata._weather_list.Clear();
    // Only the date is set, so the entry goes out with an empty name and must come back as an
    // entry of its own, without taking text from the one after it.
    WeatherData empty_name;
    empty_name._date = Date(1863, 7, 2, 4, 30);
    pdata._weather_list.Append(empty_name);
    WeatherData blank_led;
    blank_led._name = " Heavy Rain";
    blank_led._move_cost = 175;
    pdata._weather_list.Append(blank_led);
    // Every kind of code, values with gaps, a value of 0 inside and a maximum at 100.
    const std::array<char, 4> codes = {'A', 'z', ';', '@'};
    for (size_t i = 0; i < codes.size(); ++i) {
        // The table has one row per weapon code: A to Z take rows 0 to 25, a to z rows 26 to 51,
        // and ; to @ rows 52 to 57. The four codes are thus the first row, the last letter, and
        // both ends of the punctuation group.
        const size_t row = i == 0 ? 0 : i == 1 ? 51 : i == 2 ? 52 : 57;
        // The table is flat, with MaxRange values per row, and range r sits at values[r - 1].
        double *values = pdata._weapon_fire.data() + row * Pdata::MaxRange;
        values[0] = 0.1 * static_cast<double>(i + 1);
        // Index 3 is range 4, and ranges 2 and 3 stay at 0. Since the reader carries a value
        // across a gap, the pairs 1 0.1 and 4 7.25 alone would read back as 0.1 at ranges 2 and 3.
        // The text must therefore state where a value drops to 0.
        values[3] = 7.25;
        values[4] = 7.25;
        values[6] = 0.0;
        values[9] = 2.5;
        values[Pdata::MaxRange - 1] = 1.0 / 7.0;
    }
    return pdata;
}

TEST(Pdata, WriteThenReadGivesTheSameRecordAndText)
{
    const Pdata original = DistinctPdata();
    std::ostringstream first;
    ASSERT_TRUE(original.Write(first));
    Pdata copy;
    const ReadResult result = ReadCounted(copy, first.str());
    // The written text goes into the message because the reported line refers to that text, which
    // exists in no file.
    ASSERT_TRUE(result._ok) << "line " << result._line << "\n" << first.str();
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(copy._param_title, "  Two leading blanks");
    EXPECT_EQ(copy.WeatherName(1), "");
    EXPECT_EQ(copy.WeatherName(2), " Heavy Rain");
    EXPECT_DOUBLE_EQ(copy.WeaponValue('@', 100), 1.0 / 7.0);
    std::ostringstream second;
    ASSERT_TRUE(copy.Write(second));
    // Writing the copy must give the same text again, so repeated loading and saving does not let
    // the file drift.
    EXPECT_EQ(second.str(), first.str());
}

TEST(Pdata, TheShippedFileReadsAndWritesBackIdentically)
{
    // XC_TEST_SOURCE_DIR comes from the build and must name the directory that contains game/Data.
    const std::string path = std::string(XC_TEST_SOURCE_DIR) + "/game/Data/harrow.pdt";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    Pdata pdata;
    const ReadResult result = ReadCounted(pdata, text.str());
    ASSERT_TRUE(result._ok) << "line " << result._line;
    EXPECT_GE(pdata._weather_list.Count(), 1);
    EXPECT_GT(pdata.WeaponValue('R', 1), 0.0);
    EXPECT_GT(pdata.WeaponValue('N', 1), 0.0);
    std::ostringstream written;
    ASSERT_TRUE(pdata.Write(written));
    // The data file must match the writer's output character for character. An edit that reads
    // well but differs from it in spacing or number format fails here.
    EXPECT_EQ(written.str(), text.str());
}

struct WeaponCase
{
    const char *_name;
    const char *_text;             // one weapon, then '$'
    // Range r is at _values[r - 1].
    std::array<double, 8> _values; // ranges 1 to 8
    // The farthest range with a value other than 0, or 0 when there is none.
    int _max;
    // In these rows it equals _max / 2 + 1 in whole numbers: 6 gives 4, 5 gives 3, and 0 gives 1.
    int _medium;
};

// A pair fills the ranges skipped since the previous pair with the previous value, starting from
// range 0 and value 0. In GapBeforeFirstPair, 3 10.0 leaves ranges 1 and 2 at 0, and 6 4.0 carries
// 10 into 4 and 5. A lower range fills nothing. In CodeGivenTwiceStartsAgain the second R starts
// over: 3 1 sets ranges 1 and 2 to 0 and range 3 to 1, while range 4 keeps its 9 from the first.
const std::array WeaponCases = {
    WeaponCase{"SingleRange", "R 1 2.5 -1 $", {2.5, 0, 0, 0, 0, 0, 0, 0}, 1, 1},
    WeaponCase{"GapBeforeFirstPair", "R 3 10.0 6 4.0 -1 $", {0, 0, 10, 10, 10, 4, 0, 0}, 6, 4},
    WeaponCase{"NoPairs", "R -1 $", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 1},
    WeaponCase{"ZeroInside", "R 1 3 2 0 4 1 -1 $", {3, 0, 0, 1, 0, 0, 0, 0}, 4, 3},
    WeaponCase{"LowerRangeOnlySetsItself", "R 5 2 2 7 -1 $", {0, 7, 0, 0, 2, 0, 0, 0}, 5, 3},
    WeaponCase{"CommentBeforeCode", "# rifles\nR 2 1.5 -1\n$", {0, 1.5, 0, 0, 0, 0, 0, 0}, 2, 2},
    WeaponCase{
        "CodeGivenTwiceStartsAgain", "R 1 9 4 9 -1 R 3 1 -1 $", {0, 0, 1, 9, 0, 0, 0, 0}, 4, 3}};

class PdataWeaponTest : public ::testing::TestWithParam<WeaponCase>
{};

TEST_P(PdataWeaponTest, StepFunctionFillsTheRanges)
{
    Pdata pdata;
    pdata._weapon_fire.assign(pdata._weapon_fire.size(), 9.0); // the reader starts from 0.0
    std::istringstream in(GetParam()._text);
    // WeaponRead is called here without ReadCounted, so the test has to clear the flag itself.
    _read_error = false;
    ASSERT_TRUE(pdata.WeaponRead(in));
    for (int r = 1; r <= 8; ++r) {
        SCOPED_TRACE(r);
        EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', r), GetParam()._values[r - 1]);
    }
    // The text never names M, so its row must have lost the 9.0 as well: the read replaces the
    // tables of all weapons, not just those it lists.
    EXPECT_EQ(pdata.WeaponValue('M', 1), 0.0);
    int medium = 0;
    // Passing 0 asks WeaponRanges to find the maximum itself; another value would be taken as
    // given.
    int max = 0;
    pdata.WeaponRanges('R', medium, max);
    EXPECT_EQ(max, GetParam()._max);
    EXPECT_EQ(medium, GetParam()._medium);
}

INSTANTIATE_TEST_SUITE_P(Pdata, PdataWeaponTest, ::testing::ValuesIn(WeaponCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(Pdata, FailedWeaponReadKeepsTheTables)
{
    Pdata pdata = CompactPdata();
    // M is complete and valid, and the error comes only with range 0 in the second weapon. M must
    // still not be stored, because the tables change together or not at all.
    std::istringstream in("M 1 1.0 -1 R 1 5.0 0 1.0 -1 $");
    _read_error = false;
    EXPECT_FALSE(pdata.WeaponRead(in));
    EXPECT_TRUE(_read_error);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 1), 1.2);
    EXPECT_EQ(pdata.WeaponValue('M', 1), 0.0);
}

TEST(Pdata, WeaponLookupsOutsideTheTables)
{
    Pdata pdata;
    // With every entry at 1.0, a result of 0.0 can only come from the checks on range and code,
    // not from an empty row.
    pdata._weapon_fire.assign(pdata._weapon_fire.size(), 1.0);
    EXPECT_EQ(pdata.WeaponValue('R', 0), 0.0);
    EXPECT_EQ(pdata.WeaponValue('R', 101), 0.0);
    // The characters : and [ stand directly beside the valid codes ; and Z, so they catch a bound
    // that is off by one.
    EXPECT_EQ(pdata.WeaponValue(':', 1), 0.0);
    EXPECT_EQ(pdata.WeaponValue('[', 1), 0.0);
    EXPECT_EQ(pdata.WeaponValue('#', 1), 0.0);
    EXPECT_EQ(pdata.WeaponValue(';', 1), 1.0);
    EXPECT_EQ(pdata.WeaponValue('@', 100), 1.0);
    int medium = 0;
    int max = 7; // a given maximum is kept
    pdata.WeaponRanges('R', medium, max);
    EXPECT_EQ(max, 7);
    // The medium range follows from the given maximum: 7 / 2 + 1 = 4.
    EXPECT_EQ(medium, 4);
}

TEST(Pdata, WeaponNames)
{
    EXPECT_STREQ(Pdata::WeaponName('A'), "Repeating");
    EXPECT_STREQ(Pdata::WeaponName('R'), "Rifle Musket");
    EXPECT_STREQ(Pdata::WeaponName('Z'), "9in Dahlgren");
    EXPECT_STREQ(Pdata::WeaponName('a'), "42pdr Rifle");
    EXPECT_STREQ(Pdata::WeaponName('k'), "Mixed Arms");
    EXPECT_STREQ(Pdata::WeaponName('z'), "Spencer");
    EXPECT_STREQ(Pdata::WeaponName(';'), "11in Dahlgren");
    EXPECT_STREQ(Pdata::WeaponName('<'), "15in Dahlgren");
    EXPECT_STREQ(Pdata::WeaponName('='), "No Weapon");
    EXPECT_STREQ(Pdata::WeaponName('@'), "placeholder");
    // A character that is no weapon code gives an empty string and not a null pointer, which
    // EXPECT_STREQ would tell apart from "".
    EXPECT_STREQ(Pdata::WeaponName(':'), "");
    EXPECT_STREQ(Pdata::WeaponName(' '), "");
}

TEST(Pdata, WeatherLookupsForNoneAnEntryAndPastTheList)
{
    const Pdata pdata = CompactPdata();
    // Index 0 means no weather and yields neutral values: chance, move cost and artillery modifier
    // are 100, and the attack modifier is 0.
    EXPECT_EQ(pdata.WeatherChance(0), 100);
    EXPECT_EQ(pdata.WeatherVisibility(0), 0);
    EXPECT_EQ(pdata.WeatherMoveCost(0), 100);
    EXPECT_EQ(pdata.WeatherArtilleryModifier(0), 100);
    EXPECT_EQ(pdata.WeatherAttackModifier(0), 0);
    EXPECT_FALSE(pdata.WeatherHasFlags(1, 0));
    EXPECT_EQ(pdata.WeatherName(0), "");
    EXPECT_TRUE(DateEqual(pdata.WeatherDate(0), Date()));

    EXPECT_EQ(pdata.WeatherChance(1), 60);
    EXPECT_EQ(pdata.WeatherVisibility(1), 2);
    EXPECT_EQ(pdata.WeatherMoveCost(1), 150);
    EXPECT_EQ(pdata.WeatherArtilleryModifier(1), 90);
    EXPECT_EQ(pdata.WeatherAttackModifier(1), -10);
    EXPECT_TRUE(DateEqual(pdata.WeatherDate(1), Date(1862, 9, 17, 5, 0)));

    // An index past the list gives the same move cost and visibility as no weather, but a chance
    // of 0 instead of 100.
    EXPECT_EQ(pdata.WeatherChance(2), 0);
    EXPECT_EQ(pdata.WeatherMoveCost(2), 100);
    EXPECT_EQ(pdata.WeatherVisibility(2), 0);
    EXPECT_EQ(pdata.WeatherName(2), "");
}

TEST(Pdata, CasualtyRanges)
{
    const Pdata pdata; // fire 5..25, attack 50..200, defense 25..125 per mille
    // With true the middle of the range is used instead of a random value: (5 + 25) / 2 = 15 per
    // mille, so 1000 men lose 15.
    EXPECT_EQ(pdata.FireCasualties(1000, true), 15);
    // 100 men at 15 per mille are 1.5, and 100 at 125 per mille are 12.5. The results 2 and 13
    // show that a half is rounded up, not to the nearest even number.
    EXPECT_EQ(pdata.FireCasualties(100, true), 2);
    EXPECT_EQ(pdata.AttackCasualties(100, true), 13);
    EXPECT_EQ(pdata.DefenseCasualties(200, true), 15);
    SetRandomSeed(12345);
    // One slot for each result from 0 to 25, indexed by the casualties themselves.
    std::array<int, 26> seen{};
    for (int i = 0; i < 2000; ++i) {
        const int casualties = pdata.FireCasualties(1000, false);
        ASSERT_GE(casualties, 5);
        // These two checks must be fatal and come before the count, since a result outside the
        // range would index past the array.
        ASSERT_LE(casualties, 25);
        ++seen[casualties];
    }
    // Both ends of the range must turn up in the 2000 draws, so a draw that leaves out either
    // bound fails.
    EXPECT_GT(seen[5], 0);
    EXPECT_GT(seen[25], 0);
}

TEST(Pdata, ClearCombatModifiers)
{
    Pdata pdata = CompactPdata();
    pdata._man_height = 6;
    pdata.ClearCombatModifiers();
    EXPECT_EQ(pdata._enfilade_modifier, 0);
    EXPECT_EQ(pdata._terrain_combat[TerrainForest], 0);
    EXPECT_EQ(pdata._hexside_combat[LayerStone], 0);
    EXPECT_EQ(pdata._elevation_combat, 0);
    EXPECT_EQ(pdata._man_height, 0);
    // The compact text sets the divisor to 2. Clearing brings it to 1 and not 0, because it is
    // divided by and the reader accepts nothing below 1.
    EXPECT_EQ(pdata._gunboat_divisor, 1);
    EXPECT_EQ(pdata._trench_fire, -50); // works are no combat modifiers
}

struct AllowanceCase
{
    const char *_name;
    int _type; // ItemUnit, ItemLeader, ItemSupply, ItemGunboat
    // Used only for ItemUnit; the other kinds are built without an arm, and their rows carry
    // ArmNone.
    int _arm;
    unsigned _flags;
    // Selects how far disruption cuts a unit's allowance, rounded down: two thirds of 7 is 4.67
    // and gives 4, half of 7 is 3.5 and gives 3. Disrupted mounted cavalry at half gets 12 / 2 =
    // 6, while the disrupted leader and wagon keep their full 7 and 4.
    bool _two_thirds;
    int _allowance;
};

// Allowances 7 infantry, 12 cavalry, 6 artillery, 4 supply.
const std::array AllowanceCases = {
    AllowanceCase{"Infantry", ItemUnit, ArmInfantry, 0, false, 7},
    AllowanceCase{"DisruptedInfantryTwoThirds", ItemUnit, ArmInfantry, CounterDisrupted, true, 4},
    AllowanceCase{"DisruptedInfantryHalf", ItemUnit, ArmInfantry, CounterDisrupted, false, 3},
    AllowanceCase{"Artillery", ItemUnit, ArmArtillery, CounterColumn, false, 6},
    AllowanceCase{"MountedCavalry", ItemUnit, ArmCavalry, CounterColumn, false, 12},
    AllowanceCase{"DismountedCavalry", ItemUnit, ArmCavalry, 0, false, 7},
    AllowanceCase{"DisruptedMountedCavalry", ItemUnit, ArmCavalry, CounterColumn | CounterDisrupted,
                  false, 6},
    AllowanceCase{"HorseArtillery", ItemUnit, ArmHorseArtillery, 0, false, 12},
    AllowanceCase{"EmplacedArtillery", ItemUnit, ArmArtillery, CounterEmplaced, false, 0},
    AllowanceCase{"MountedLeader", ItemLeader, ArmNone, CounterColumn, false, 12},
    AllowanceCase{"DisruptedLeaderOnFoot", ItemLeader, ArmNone, CounterDisrupted, false, 7},
    AllowanceCase{"DisruptedWagon", ItemSupply, ArmNone, CounterDisrupted, false, 4},
    AllowanceCase{"Gunboat", ItemGunboat, ArmNone, 0, false, 6}};

class PdataAllowanceTest : public ::testing::TestWithParam<AllowanceCase>
{};

TEST_P(PdataAllowanceTest, ByKindArmAndState)
{
    const AllowanceCase &c = GetParam();
    // Declared before the counter, which gets only a raw pointer to it, so the item is destroyed
    // after the counter.
    std::unique_ptr<Item> item;
    if (c._type == ItemUnit) {
        auto unit = std::make_unique<UnitItem>(0, nullptr, false);
        // Set while the pointer still has the type UnitItem; after the move below it is held as a
        // plain Item.
        unit->_arm = c._arm;
        item = std::move(unit);
    } else if (c._type == ItemLeader) {
        item = std::make_unique<Leader>(0, nullptr);
    } else if (c._type == ItemSupply) {
        item = std::make_unique<SupplyType>(0, nullptr, false);
    } else {
        item = std::make_unique<Gunboat>(0, nullptr, 2);
    }
    Counter counter(item.get());
    counter._flags = c._flags;
    const Pdata pdata = CompactPdata();
    // The column flag decides between riding and walking for cavalry and leaders: with it they get
    // the cavalry's 12, without it the infantry's 7. Horse artillery gets 12 even without the
    // flag, and an emplaced battery gets 0.
    EXPECT_EQ(pdata.MovementAllowance(counter, c._two_thirds), c._allowance);
}

INSTANTIATE_TEST_SUITE_P(Pdata, PdataAllowanceTest, ::testing::ValuesIn(AllowanceCases),
                         [](const auto &info) { return std::string(info.param._name); });
