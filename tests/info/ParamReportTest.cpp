// The parameter data report against texts written by hand: a small set of rules made for its
// edge cases, and the rules of the shipped sample battle; and the weather section without entries.

#include "info/ParamReport.h"

#include "src/Scenario/Pdata.h"
#include "tests/GameHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadExpected(const char *name)
{
    const std::filesystem::path path =
        std::filesystem::path(XC_TEST_SOURCE_DIR) / "tests" / "info" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text cut at each "\r\n"; a lone "\r" or "\n" stays inside its line.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos;
         start = end + 2, end = text.find("\r\n", start))
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Line by line first, so that a difference names its line; then byte for byte.
void ExpectSameText(const std::string &report, const std::string &expected)
{
    const std::vector<std::string> got = Lines(report);
    const std::vector<std::string> want = Lines(expected);
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(got[i], want[i]);
    }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(report, expected);
}

WeatherData Weather(Date date, int chance, int visibility, int move_cost, int artillery, int attack,
                    bool flags, const char *name)
{
    WeatherData entry;
    entry._date = date;
    entry._chance = chance;
    entry._visibility = visibility;
    entry._move_cost = move_cost;
    entry._artillery_modifier = artillery;
    entry._attack_modifier = attack;
    entry._flags = flags;
    entry._name = name;
    return entry;
}

// Rules made for the report's edge cases: dawn on the hour, dusk off it, no faces on either die,
// one weather entry with flags, doubles with fractions, a capital and a lower-case code with the
// same values, a run reaching the table's end and a sign code. Every table entry differs from
// its neighbours, so that a swapped index shows.
Pdata SmallRules()
{
    Pdata p;
    p._param_title = "Test Rules";
    p._first_side = 1;
    p._dawn_hour = 5;
    p._dawn_minute = 0;
    p._night_hour = 19;
    p._night_minute = 30;
    p._twilight_hours = 1;
    p._day_turn_minutes = 20;
    p._night_turn_minutes = 60;
    p._max_stacking = 1000;
    p._max_counters = 8;
    p._command_distance = {{{4, 5}, {8, 9}, {12, 13}, {16, 17}}};
    p._max_fatigue = 500;
    p._day_recovery = 10;
    p._night_recovery = 30;
    p._night_attack_penalty = 20;
    p._allowance = {8, 12, 6, 4};
    for (int mover = 0; mover < MoverClassCount; ++mover) {
        const int base = 100 * (mover + 1);
        for (int k = 0; k < TerrainTypeCount; ++k)
            p._terrain_cost[mover][k] = base + k;
        for (int k = 0; k < FeatureLayerCount; ++k)
            p._hexside_cost[mover][k] = base + 10 + k;
        p._elevation_cost[mover] = base + 99;
    }
    p._facing_cost = {1, 2, 3};
    p._about_face_cost = {4, 5, 6};
    p._formation_cost = {7, 8, 9};
    p._ammo_loss_die = 0;
    p._infantry_ammo_loss = {1, 2};
    p._artillery_ammo_loss = {3, 4};
    p._enfilade_modifier = 25;
    p._cavalry_fire_modifier = -50;
    p._gunboat_divisor = 2;
    for (int k = 0; k < TerrainTypeCount; ++k)
        p._terrain_combat[k] = k - 10;
    for (int k = 0; k < FeatureLayerCount; ++k)
        p._hexside_combat[k] = k + 20;
    p._elevation_combat = -15;
    p._leader_loss_die = 0;
    p._leader_loss = {{{3, 4}, {5, 6}, {8, 9}, {11, 12}, {15, 15}}};
    for (int k = 0; k < TerrainTypeCount; ++k)
        p._terrain_height[k] = 10 * k;
    p._man_height = 6;
    p._breastworks_building = 10;
    p._breastworks_movement = 4;
    p._breastworks_combat = -25;
    p._abatis_fire = -10;
    p._trench_construction = 20;
    p._weather_list.Append(
        Weather(Date(1863, 7, 1, 5, 0), 40, 3, 120, 90, -10, true, "Morning Fog"));
    p._weather_list.Append(Weather(Date(1863, 7, 1, 14, 30), 100, 20, 100, 100, 0, false, "Clear"));
    p._fire_low = 0.5;
    p._fire_high = 1.25;
    p._defense_high = 123.456789;
    // 'D' has no value at range 1 and is left out; 'C' falls to 0 and rises again.
    std::istringstream weapons("C 1 1.1 2 0 4 0.7 -1\n"
                               "D 3 10 -1\n"
                               "R 1 4.0 2 4.0 3 2.0 5 2.0 -1\n"
                               "r 1 4.0 2 4.0 3 2.0 5 2.0 -1\n"
                               "z 1 1 100 1 -1\n"
                               "; 1 0.5 3 0.5 6 1.25 -1\n"
                               "$\n");
    EXPECT_TRUE(p.WeaponRead(weapons));
    return p;
}

TEST(ParameterReport, SmallRulesReadAsWrittenByHand)
{
    ExpectSameText(ParameterReport(SmallRules()), ReadExpected("ParamReportSmall.txt"));
}

TEST(ParameterReport, WeatherWithoutEntriesReadsNone)
{
    Pdata rules = SmallRules();
    rules._weather_list.Clear();
    const std::string report = ParameterReport(rules);
    EXPECT_NE(
        report.find("\r\n\r\nWeather\r\n    None\r\n\r\nCasualty Calculation Multipliers\r\n"),
        std::string::npos);
    // Everything else stays as it was.
    std::string expected = ReadExpected("ParamReportSmall.txt");
    const size_t from = expected.find("Weather\r\n") + 9;
    const size_t to = expected.find("\r\nCasualty");
    expected.replace(from, to - from, "    None\r\n");
    EXPECT_EQ(report, expected);
}

class ShippedRules : public GameHomeTest
{
protected:
    ShippedRules()
        : GameHomeTest("param-report")
    {}
};

TEST_F(ShippedRules, SampleBattleRulesReadAsWrittenByHand)
{
    std::ifstream in("Data/harrow.pdt");
    ASSERT_TRUE(in);
    Pdata rules;
    ASSERT_TRUE(rules.Read(in));
    ExpectSameText(ParameterReport(rules), ReadExpected("ParamReportHarrow.txt"));
}

} // namespace
