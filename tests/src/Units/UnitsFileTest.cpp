/*
 * Checks reading and writing of whole battles. Text goes through Units::Read and Units::Write,
 * either directly or by way of a scenario file in the fixture's folder, and results are compared
 * as fields or as the text of a second writing. OldScenario builds one battle in the layout of
 * each older version, and BaseScenario is a valid file whose lines are replaced one at a time to
 * provoke errors. Tests share the fixture's record of message boxes and the global _read_error
 * flag. The counting buffer must wrap the stream before the read, since error lines are taken from
 * it.
 */
#include "common/addons/lib/CountingStreamBuffer.h"
#include "src/Units/Units.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads a battle from a string. The buffer between the string and Read counts lines, so a failing
// test can say where reading stopped. With convert set, the battle afterwards counts as one of the
// current version.
bool ReadText(Units &units, const std::string &text, bool convert, int *line = nullptr)
{
    std::istringstream stream(text);
    CountingStreamBuffer counted(stream.rdbuf());
    std::istream in(&counted);
    const bool read = units.Read(in, convert);
    // Asked for after the read, when the buffer has seen how far it went; it is filled on success
    // as well as on failure.
    if (line != nullptr) *line = counted.ReportLine();
    return read;
}

// Writes a battle to a string. A failed write is recorded as a test failure, but the text so far
// is still returned, so a comparison after it may fail as well.
std::string WriteText(const Units &units)
{
    std::ostringstream out;
    EXPECT_TRUE(units.Write(out));
    return out.str();
}

// Ends each line, the last one included, with a line feed, so a scenario's line numbers match the
// positions in the list counted from 1.
std::string Join(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

using UnitsFile = UnitsHome;

TEST_F(UnitsFile, SampleScenarioLoads)
{
    Units units;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    EXPECT_EQ(units._scenario_title, "Harrow Creek 14 May 1863");
    EXPECT_EQ(units.Width(), 20);
    EXPECT_EQ(units.Height(), 15);
    EXPECT_EQ(units._map_file, "Maps\\harrow.map");
    EXPECT_EQ(units._oob_file, "OOBs\\harrow.oob");
    EXPECT_EQ(units._param_file, "Data\\harrow.pdt");
    EXPECT_EQ(units.LastTurn(), 12);
    EXPECT_EQ(units._file_version, 19);
    // Two counters share hex 5 6, and the stack keeps its order: the leader first, then the
    // infantry.
    ASSERT_EQ(units._units[5][6].Count(), 2);
    EXPECT_EQ(units._units[5][6].Get(1)->_value.Name(), "Col. Jonas Kessler");
    EXPECT_EQ(units._units[5][6].Get(2)->_value.Name(), "14th Infantry");
    EXPECT_EQ(units.HexSide(12, 8), 1);
    EXPECT_EQ(units._scheduled.Count(), 3);
    EXPECT_EQ(units._releases.Count(), 1);
    EXPECT_EQ(units._releases.Head()->_value._item->_name, "Dunmore's Brigade");
    EXPECT_EQ(units._script_count, 2);
    // Both lists keep their names; only the chosen one keeps its entries.
    EXPECT_EQ(units._scripts[0]._name, "Hold Millbury");
    EXPECT_EQ(units._scripts[1]._name, "Strike at the creek");
    // Either list may be the chosen one, so the expected count follows the index: 3 entries for
    // the first, 2 for the second. With two lists, 1 less the index is the other one.
    EXPECT_EQ(units._scripts[units._script_index].Count(), units._script_index == 0 ? 3 : 2);
    EXPECT_EQ(units._scripts[1 - units._script_index].Count(), 0);
    // The objective's value depends on the turn: 50 on turn 3 and 100 on turn 8.
    EXPECT_EQ(units._objectives[10][6].Value(3), 50);
    EXPECT_EQ(units._objectives[10][6].Value(8), 100);
    EXPECT_EQ(units._objectives[3][4].Value(5, 1), 40);
    EXPECT_TRUE(units._objectives[19][12].IsExit());
    EXPECT_TRUE(units.HasBridge(5, 7));
    EXPECT_TRUE(units.TestHexFlags(15, 1, HexMine));
    EXPECT_EQ(units.TrenchValue(12, 8), 3);
    EXPECT_EQ(units._source[19][7], 1);
}

TEST_F(UnitsFile, EveryShippedScenarioLoadsAndWritesBackStably)
{
    int scenarios = 0;
    // The path is relative, so the working folder must contain Scenarios; otherwise the iterator
    // throws and the test fails.
    for (const auto &entry : std::filesystem::directory_iterator("Scenarios")) {
        if (entry.path().extension() != ".scn") continue;
        ++scenarios;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        Units units;
        ASSERT_TRUE(units.ReadScenarioFile(name.c_str())) << Boxes();
        const std::string first = WriteText(units);
        Units again;
        // The written text is read without conversion, which works because Write has already given
        // it the current version.
        ASSERT_TRUE(ReadText(again, first, false));
        // Two writings are compared and not the file itself, because Write uses its own layout and
        // version whatever the file had.
        EXPECT_EQ(WriteText(again), first);
    }
    // Without this an empty folder would pass, as the loop would have checked nothing.
    EXPECT_GE(scenarios, 1);
}

TEST_F(UnitsFile, SampleMapUsesEveryTerrainAndFeature)
{
    Units units;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    // One mark for each terrain type, set by the walk over the map. A type left unmarked is
    // reported by its name, so the sample map has to gain a hex of each type added to the game.
    std::vector<bool> terrain(TerrainTypeCount, false);
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y)
            terrain[units.Terrain(x, y)] = true;
    }
    for (int t = 0; t < TerrainTypeCount; ++t)
        EXPECT_TRUE(terrain[t]) << TerrainName(t).Text();
    for (int k = 0; k < FeatureLayerCount; ++k)
        EXPECT_FALSE(units.IsFeatureLayerEmpty(k)) << SideFeatureName(k).Text();
}

// Fills sections that the sample leaves out and checks that a second writing equals the first.
// Comparing text covers the fields that Write puts out without a check for each; a field it leaves
// out would go unnoticed.
TEST_F(UnitsFile, WriteReadWriteGivesTheSameText)
{
    Units units;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    // Some state a battle adds, so every section is written.
    units._entry_cost[3][3] = static_cast<signed char>(200);
    // The two sides' marks in the same hex differ, 1 and 2, so swapped sides would change the
    // text.
    units._spotted[0][4][4] = 1;
    units._spotted[1][4][4] = 2;
    // The mark for bodies is a bit in the same number as the casualties, so both must survive
    // together.
    units._casualties[1][6][6] = 120 | BodiesMark;
    units.SetBreastworks(7, 7, DirectionUp | DirectionDown);
    units._exited.Append(MakeCounter(units, "1.2.3", DirectionUp));
    units._dead.Append(MakeCounter(units, "3.2.2", DirectionDown));
    units._saved.Append(MakeCounter(units, "1.5", DirectionDown));
    // The fate and the replaced mark are set away from their defaults, killed and not replaced, so
    // losing either shows up.
    units._fallen.Append(
        Fallen(MakeCounter(units, "3.1", DirectionUp), 14, 7, FallenWounded, true));
    Reinforce group;
    group._hex = HexCoord(0, 7);
    group._units.Append(MakeCounter(units, "1.3.3", DirectionUp));
    units._arrived[0].Append(group);
    const std::string first = WriteText(units);
    Units again;
    int line = 0;
    ASSERT_TRUE(ReadText(again, first, false, &line)) << "line " << line << "\n" << first;
    EXPECT_EQ(WriteText(again), first);
    // The entry-cost byte of 200 is written as the signed -56.
    EXPECT_NE(first.find("\n6 3 3 -56\n"), std::string::npos);
    // The field is a signed char, so the stored -56 must be cast to unsigned before it compares
    // equal to 200.
    EXPECT_EQ(static_cast<unsigned char>(again._entry_cost[3][3]), 200);
}

// The hexes where the writer's search over the grids turns: the map's corners, the last row of a
// column followed by the first of the next, two neighbours in the middle.
std::vector<HexCoord> EdgeHexes(const Units &units)
{
    const int w = units.Width();
    const int h = units.Height();
    // On a map of 20 by 15 these are 0 0, 0 14, 1 0, 10 7, 10 8, 19 0 and 19 14. The order
    // matters, since values are derived from a hex's place in this list.
    return {HexCoord(0, 0),         HexCoord(0, h - 1),         HexCoord(1, 0),
            HexCoord(w / 2, h / 2), HexCoord(w / 2, h / 2 + 1), HexCoord(w - 1, 0),
            HexCoord(w - 1, h - 1)};
}

// Every per-hex state of the table's hexes set, each hex with values of its own; the sides'
// spotted marks and casualties alone on either side or on both.
void SetEdgeHexes(Units &units)
{
    // Five units for seven hexes: the sixth and seventh hex repeat the first two paths, so a unit
    // may stand in two places. That is enough for a test of the file, though not for one of the
    // rules.
    const char *paths[] = {"1.2.3", "3.2.2", "1.5", "3.1", "1.3.3"};
    int i = 0;
    for (const HexCoord hex : EdgeHexes(units)) {
        const int x = hex._x;
        const int y = hex._y;
        units._entry_cost[x][y] = static_cast<signed char>(i + 1);
        // The index modulo 3 picks the sides: remainder 0 marks the first side alone, 1 the second
        // alone, 2 both. Casualties below follow the same pattern, so the third hex gets 30 and
        // 60.
        units._spotted[0][x][y] = i % 3 == 1 ? 0 : 1;
        units._spotted[1][x][y] = i % 3 == 0 ? 0 : 2;
        units._casualties[0][x][y] = i % 3 == 1 ? 0 : 10 * (i + 1);
        units._casualties[1][x][y] = i % 3 == 0 ? 0 : 20 * (i + 1);
        // Moves a single side bit around the hex. There are six sides, so the seventh hex starts
        // again with the first.
        units.SetBreastworks(x, y, DirectionUp << (i % 6));
        units._bridges[x][y]._sides = DirectionDown;
        units._bridges[x][y]._value = 25 * (i + 1);
        // A different flag bit for each hex, from 1024 for the first to 65536 for the seventh.
        units._hex_flags[x][y] = 1024 << i;
        // Both 0 and 1 are real values here, and the region test expects a line for either.
        units._source[x][y] = i % 2;
        units._trench_value[x][y] = 100 * (i + 1);
        units._units[x][y].Append(MakeCounter(units, paths[i % 5], DirectionUp));
        ++i;
    }
}

// The state of one hex as text, for comparing two battles hex by hex.
std::string HexState(const Units &units, int x, int y)
{
    // Values stand in a fixed order with spaces between them, so two states are equal only if each
    // field is. A new per-hex field has to be added here, or the comparison will not see it.
    std::ostringstream state;
    // The entry cost is a char type and would be printed as a character without the cast.
    state << static_cast<int>(units._entry_cost[x][y]) << ' ' << units._spotted[0][x][y] << ' '
          << units._spotted[1][x][y] << ' ' << units._casualties[0][x][y] << ' '
          << units._casualties[1][x][y] << ' ' << units.Breastworks(x, y).Value() << ' '
          << units._bridges[x][y]._sides.Value() << ' ' << units._bridges[x][y]._value << ' '
          << units._hex_flags[x][y] << ' ' << units._source[x][y] << ' '
          << units._trench_value[x][y] << ' ' << units._objectives[x][y]._owner;
    // Units are named by their paths because the two battles have separate orders of battle, whose
    // items have different addresses.
    for (const auto *node = units._units[x][y].Head(); node != nullptr; node = node->_next)
        state << ' ' << units._ob.PathOf(node->_value._item);
    return state.str();
}

// A second writing could repeat the same mistake and still match, so this test compares the two
// battles hex by hex. A value that slipped into a neighbouring hex shows up at both places.
TEST_F(UnitsFile, HexStateAtTheGridsEdgesReadsBackInItsHex)
{
    Units units;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    SetEdgeHexes(units);
    const std::string text = WriteText(units);
    Units again;
    int line = 0;
    ASSERT_TRUE(ReadText(again, text, false, &line)) << "line " << line << "\n" << text;
    // The sizes must agree before the loops, which use the first battle's size to index both.
    ASSERT_EQ(again.Width(), units.Width());
    ASSERT_EQ(again.Height(), units.Height());
    int differing = 0;
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y) {
            const std::string written = HexState(units, x, y);
            const std::string read = HexState(again, x, y);
            // Equal hexes are passed over and each differing one is reported with both states, so
            // one run shows the whole pattern of a fault.
            if (written == read) continue;
            ++differing;
            ADD_FAILURE() << "hex " << x << ' ' << y << ": " << written << " read as " << read;
        }
    }
    EXPECT_EQ(differing, 0);
}

// A region's lines name its hexes from the region's corner, and only the hexes inside it: a
// window of whole columns, one of a few rows, one hanging over the map's corner.
TEST_F(UnitsFile, RegionWritesTheHexesInsideItFromItsCorner)
{
    Units units;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    SetEdgeHexes(units);
    const int w = units.Width();
    const int h = units.Height();
    struct Window
    {
        int _x0, _y0, _width, _height;
    };
    // On a map of 20 by 15 the second window covers columns 9 to 11 and rows 7 and 8, and so holds
    // the two middle hexes. The third starts at -2 -3 and reaches 1 1, and the last runs past the
    // far corner.
    for (const Window window : {Window{1, 0, w - 1, h}, Window{w / 2 - 1, h / 2, 3, 2},
                                Window{-2, -3, 4, 5}, Window{w - 2, h - 2, 5, 5}}) {
        std::ostringstream out;
        ASSERT_TRUE(units.WriteRegion(out, window._x0, window._y0, window._width, window._height));
        const std::string text = out.str();
        const std::string name = "region " + std::to_string(window._x0) + ' ' +
                                 std::to_string(window._y0) + ' ' + std::to_string(window._width) +
                                 ' ' + std::to_string(window._height);
        int i = 0;
        for (const HexCoord hex : EdgeHexes(units)) {
            // Coordinates count from the window's corner: hex 0 0 in the window at -2 -3 is
            // written as 2 3. For a hex before the corner they are negative and no line may match.
            const std::string at =
                std::to_string(hex._x - window._x0) + ' ' + std::to_string(hex._y - window._y0);
            // The lower bounds belong to the window and the upper ones do not: from column 9 with
            // width 3, column 11 is inside and 12 outside.
            const bool inside = hex._x >= window._x0 && hex._x < window._x0 + window._width &&
                                hex._y >= window._y0 && hex._y < window._y0 + window._height;
            // The line feeds on both sides make the search match whole lines. Without them 1 0 1
            // could be found at the start of a longer line.
            for (const std::string &line :
                 {"\n10 " + at + ' ' + std::to_string(DirectionUp << (i % 6)) + '\n',
                  "\n11 " + at + ' ' + std::to_string(DirectionDown) + ' ' +
                      std::to_string(25 * (i + 1)) + '\n',
                  "\n14 " + at + ' ' + std::to_string(1024 << i) + '\n',
                  "\n15 " + at + ' ' + std::to_string(i % 2) + '\n'}) {
                // Works both ways: a hex inside must have its line, and a hex outside must not.
                EXPECT_EQ(text.find(line) != std::string::npos, inside)
                    << name << ", hex " << hex._x << ' ' << hex._y << ": " << line;
            }
            // Must advance for hexes outside the window too, or the expected values would no
            // longer fit those set by SetEdgeHexes.
            ++i;
        }
    }
}

TEST_F(UnitsFile, ScenarioWithCarriageReturnsReadsLikeTheOriginal)
{
    std::ifstream file("Scenarios/main.scn");
    std::stringstream text;
    text << file.rdbuf();
    std::string crlf;
    for (const char c : text.str()) {
        // Puts a carriage return before each line feed, as in a file saved with Windows line ends,
        // and leaves the other characters alone.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    Units plain;
    ASSERT_TRUE(ReadText(plain, text.str(), false));
    Units windows;
    int line = 0;
    ASSERT_TRUE(ReadText(windows, crlf, false, &line)) << "line " << line << Boxes();
    // Comparing the written text shows that no carriage return has stuck to a name or title.
    EXPECT_EQ(WriteText(windows), WriteText(plain));
}

TEST_F(UnitsFile, WriterAlwaysWritesVersionNineteen)
{
    Units units;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    // The version held in memory tells what was read and has no influence on the layout that Write
    // chooses.
    units._file_version = 12;
    const std::string text = WriteText(units);
    EXPECT_EQ(text.substr(0, 3), "19\n");
}

TEST_F(UnitsFile, NameLinesAreHeldWithTheirFolderAndWrittenBare)
{
    Units units;
    std::ifstream file("Scenarios/main.scn");
    std::stringstream text;
    text << file.rdbuf();
    std::string scenario = text.str();
    const auto at = scenario.find("harrow.map\n");
    // Replaces the ten characters of harrow.map and leaves the line feed. The text then names the
    // map with its folder and the other two files without one, and both forms must load.
    scenario.replace(at, 10, "Maps\\harrow.map");
    ASSERT_TRUE(ReadText(units, scenario, true)) << Boxes();
    EXPECT_EQ(units._map_file, "Maps\\harrow.map");
    // Folders are added when names are read and taken off when they are written; otherwise they
    // would pile up with each round.
    EXPECT_NE(WriteText(units).find("\nharrow.map\nharrow.oob\nharrow.pdt\n"), std::string::npos);
}

TEST_F(UnitsFile, ReadErrorLeftFromAnotherFileDoesNotSpoilTheRead)
{
    Units units;
    // The flag is global and outlives a read, so each entry point, ReadScenarioFile here and Read
    // below, has to start by clearing it.
    _read_error = true;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    _read_error = true;
    std::ifstream file("Scenarios/main.scn");
    std::stringstream text;
    text << file.rdbuf();
    int line = 0;
    EXPECT_TRUE(ReadText(units, text.str(), true, &line));
}

// ---------------------------------------------------------------- older versions

std::string OldScenario(int v)
{
    // Gives the text from the named version on and an empty string before it, so a field's first
    // version stands next to the field.
    const auto from = [v](int version, const std::string &text) {
        return v >= version ? text : std::string();
    };
    const std::string flags2 = from(19, " 1");
    std::vector<std::string> lines = {
        std::to_string(v),
        "Old|battle",
        "1863 5 14 7 0 0 0 2 12",
        "11 21 31" + from(17, " 3") + from(11, " 7"),
        "12 22 32" + from(17, " 4") + from(11, " 8"),
        "50 150 300 500",
        "3 4 1 -20" + from(4, " 256") + from(13, " 2") + from(14, " 1"),
        "100 90 and the rest of the line",
        "harrow.map",
        "harrow.oob",
        "harrow.pdt",
        "1 2 3 4 5 6" + from(12, " 7 8") + from(17, " 9 10") + from(11, " 11 12"),
    };
    if (v >= 8) lines.push_back("0 2 2 0");
    // Infantry at hex 5 6. The 16 points of an old file and the 400 men of a newer one must give
    // the same strength, at 25 men a point.
    lines.push_back(std::string("1 1.2.2 4 4 ") + (v < 7 ? "16" : "400") + " 5 0 0" + flags2 +
                    " 5 6");
    lines.push_back("1 2 2 2 10 0 0 0" + from(19, " 0") + " 1 7");
    // Before version 7 a group has one facing, the final 4, and bare paths. Later each unit is a
    // full counter with a facing of its own.
    if (v < 7) {
        lines.push_back("2 1863 5 14 8 0 70 0 0 7 1 4");
        lines.push_back("    1.2.4");
    } else {
        lines.push_back("2 1863 5 14 8 0 70" + from(18, " 3") + " 0 0 7 1");
        lines.push_back("    1.2.4 4 4 450 0 0 0" + from(19, " 0"));
        if (v >= 15) {
            lines.push_back("    1");
            lines.push_back("    0 6 100");
        }
    }
    // Version 2 has no chance, so the path follows the date directly.
    lines.push_back("4 1863 5 14 9 0" + std::string(v > 2 ? " 40" : "") + " 1.3");
    lines.push_back("3 1.1 2 2 3 0 0 0" + from(19, " 0") + " 4 7" + from(4, " 1 1"));
    lines.push_back("11 5 7 4 2");
    // From version 5 there is a spotted value for each side. The single 2 of older files holds for
    // both.
    lines.push_back(v >= 5 ? "8 12 6 1 2" : "8 12 6 2");
    lines.push_back("17 12 8 3");
    lines.push_back("0");
    // Version 9 has no script part, so its file ends with the 0 that closes the sections.
    if (v != 9) {
        lines.push_back("1 0");
        lines.push_back("1 Old plan");
        lines.push_back("3 1863 5 14 7 0 11 7 1");
    }
    return Join(lines);
}

TEST_F(UnitsFile, OlderVersionsReadWithTheirDefaults)
{
    // Runs through each version from the oldest to the current one, so a raised current version is
    // tried as soon as the constant changes.
    for (int v = Units::OldestVersion; v <= Units::CurrentVersion; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        Units units;
        int line = 0;
        ASSERT_TRUE(ReadText(units, OldScenario(v), false, &line)) << "line " << line;
        EXPECT_EQ(units._read_version, v);
        EXPECT_EQ(units._file_version, v);
        // The bar in the title line is read as a space.
        EXPECT_EQ(units._scenario_title, "Old battle");
        EXPECT_EQ(units.Turn(), 2);
        EXPECT_EQ(units._infantry_points[1], 12);
        EXPECT_EQ(units._gunboat_points[0], v >= 17 ? 3 : 0);
        EXPECT_EQ(units._wagon_points[1], v >= 11 ? 8 : 0);
        EXPECT_EQ(units._ai_posture[1], 4);
        EXPECT_TRUE(units._army_plan);
        EXPECT_EQ(units._advantage, -20);
        // Version 3 and older hold no options and get the default set, not 0.
        EXPECT_EQ(units._options, v >= 4 ? 256 : DefaultOptions);
        EXPECT_EQ(units._weather, v >= 13 ? 2 : 0);
        EXPECT_EQ(units._alt_art, v >= 14);
        // The words after the two numbers in that line are ignored.
        EXPECT_EQ(units._artillery_ammo[1], 90);
        EXPECT_EQ(units._lost_guns[1], 6);
        EXPECT_EQ(units._lost_spiked_guns[0], v >= 12 ? 7 : 0);
        EXPECT_EQ(units._lost_gunboats[1], v >= 17 ? 10 : 0);
        EXPECT_EQ(units._lost_wagons[0], v >= 11 ? 11 : 0);
        // Files before version 8 lack the automatic fire line, and the settings then start at 1.
        EXPECT_EQ(units._adf_artillery[0], v >= 8 ? 2 : 1);
        EXPECT_EQ(units._adf_infantry[1], v >= 8 ? 2 : 1);
        ASSERT_EQ(units._units[5][6].Count(), 1);
        const Counter &infantry = units._units[5][6].Head()->_value;
        EXPECT_EQ(infantry._strength, 400);
        // Old fatigue counts in hundreds: 5 becomes 500. From version 7 the number is taken as it
        // stands.
        EXPECT_EQ(infantry._fatigue, v < 7 ? 500 : 5);
        EXPECT_EQ(infantry._flags2, v >= 19 ? 1u : 0u);
        ASSERT_EQ(units._units[1][7].Count(), 1);
        // This unit scales by 50, so 10 points become 500, unlike the 25 men a point of the
        // infantry above.
        EXPECT_EQ(units._units[1][7].Head()->_value._strength, v < 7 ? 500 : 10);
        ASSERT_EQ(units._scheduled.Count(), 1);
        const Scheduled &scheduled = units._scheduled.Head()->_value;
        EXPECT_EQ(scheduled._bonus, v >= 18 ? 3 : 0);
        EXPECT_EQ(scheduled._hexes.Count(), v >= 15 ? 1 : 0);
        EXPECT_EQ(scheduled._units.Head()->_value._facing, DirectionSet(DirectionDownRight));
        ASSERT_EQ(units._releases.Count(), 1);
        // A release without a chance is certain, hence 100.
        EXPECT_EQ(units._releases.Head()->_value._chance, v > 2 ? 40 : 100);
        ASSERT_EQ(units._fallen.Count(), 1);
        EXPECT_EQ(units._fallen.Head()->_value._fate, v >= 4 ? FallenWounded : FallenKilled);
        EXPECT_EQ(units._fallen.Head()->_value._replaced, v >= 4);
        // Old bridge values scale by 25, so 2 becomes 50.
        EXPECT_EQ(units._bridges[5][7]._value, v < 7 ? 50 : 2);
        EXPECT_EQ(units._spotted[0][12][6], v >= 5 ? 0 : 2);
        EXPECT_EQ(units._spotted[1][12][6], 2);
        EXPECT_EQ(units.TrenchValue(12, 8), 3);
        EXPECT_EQ(units._script_count, 1);
        // Even without a script part there is one list, empty and with a made-up name, so the
        // script count is 1 for each version.
        EXPECT_EQ(units._scripts[0].Count(), v == 9 ? 0 : 1);
        EXPECT_EQ(units._scripts[0]._name, v == 9 ? "AI Script #1" : "Old plan");
    }
}

// Strength points of an old file can scale past the unit's full strength: cut as on any read,
// so that the battle writes and reads back the same.
TEST_F(UnitsFile, OldStrengthPointsAreCutToTheFullStrength)
{
    std::string text = OldScenario(6);
    const std::string counter = "1 1.2.2 4 4 16";
    const size_t at = text.find(counter);
    ASSERT_NE(at, std::string::npos);
    // Only the path changes, from 1.2.2 to 1.2.3, a smaller unit; the 16 points and the rest of
    // the line stay.
    text = text.substr(0, at) + "1 1.2.3 4 4 16" + text.substr(at + counter.size());
    Units units;
    ASSERT_TRUE(ReadText(units, text, false));
    ASSERT_EQ(units._units[5][6].Count(), 1);
    EXPECT_EQ(units._units[5][6].Head()->_value._strength, 380); // 16 points would be 400 men
    std::ostringstream first;
    ASSERT_TRUE(units.Write(first));
    Units again;
    ASSERT_TRUE(ReadText(again, first.str(), false));
    std::ostringstream second;
    ASSERT_TRUE(again.Write(second));
    EXPECT_EQ(first.str(), second.str());
}

// Conversion raises the battle's version to 19 but keeps the version of the file in _read_version,
// so the two differ only after such a read.
TEST_F(UnitsFile, ConvertingReadLeavesTheCurrentVersion)
{
    Units units;
    ASSERT_TRUE(ReadText(units, OldScenario(6), true));
    EXPECT_EQ(units._read_version, 6);
    EXPECT_EQ(units._file_version, 19);
}

// ---------------------------------------------------------------- bad inputs

// A valid scenario; the cases below replace one of its lines (numbered from 1).
const std::vector<std::string> BaseScenario = {
    "19",                            // 1
    "Test battle",                   // 2
    "1863 5 14 7 0 0 0 1 12",        // 3
    "10 20 30 0 5",                  // 4
    "10 20 30 0 5",                  // 5
    "50 150 300 500",                // 6
    "1 2 0 0 117439700 0 0",         // 7
    "240 160",                       // 8
    "harrow.map",                    // 9
    "harrow.oob",                    // 10
    "harrow.pdt",                    // 11
    "0 0 0 0 0 0 0 0 0 0 0 0",       // 12
    "1 1 1 1",                       // 13
    "1 1.2.2 4 4 420 0 0 0 0 5 6",   // 14
    "2 1863 5 14 7 30 80 0 0 0 7 1", // 15
    "    1.2.4 2 2 450 0 0 0 0",     // 16
    "    1",                         // 17
    "    0 7 100",                   // 18
    "4 1863 5 14 8 30 50 1.3",       // 19
    "5 0 0 3 4 1",                   // 20
    "    1.5 2 2 300 0 0 0 0",       // 21
    "7 10 6 1-6[50] 7-12[100] 1",    // 22
    "0",                             // 23
    "1 0",                           // 24
    "1 Plan",                        // 25
    "3 1863 5 14 7 0 11 7 1",        // 26
};

// One change to BaseScenario that must make the read fail, and the line the message then has to
// name.
struct BadCase
{
    const char *_name;
    int _line;         // the line replaced
    const char *_text; // its replacement, nullptr to end the file before it
    int _error_line;   // the line the message must name
};

constexpr BadCase BadCases[] = {
    {"VersionAboveNineteen", 1, "20", 1},
    {"VersionOne", 1, "1", 1},
    {"TurnZero", 3, "1863 5 14 7 0 0 0 0 12", 3},
    {"TurnAfterLastTurn", 3, "1863 5 14 7 0 0 0 13 12", 3},
    {"LastTurnTooLarge", 3, "1863 5 14 7 0 0 0 1 5000", 3},
    {"UnknownPhase", 3, "1863 5 14 7 0 0 7 1 12", 3},
    {"LettersInWeights", 5, "10 twenty 30 0 5", 5},
    {"MapNameLeavesItsFolder", 9, "..\\secret.map", 9},
    {"AbsoluteOrderOfBattleName", 10, "/etc/passwd", 10},
    {"ParameterNameWithDrive", 11, "c:harrow.pdt", 11},
    {"CounterOffTheMap", 14, "1 1.2.2 4 4 420 0 0 0 0 20 6", 14},
    {"CounterNamesAFormation", 14, "1 1.2 4 4 420 0 0 0 0 5 6", 14},
    {"CounterOfUnknownItem", 14, "1 9.9 4 4 420 0 0 0 0 5 6", 14},
    {"UnknownSectionCode", 14, "18 5 6", 14},
    {"ScheduledHexOffTheMap", 15, "2 1863 5 14 7 30 80 0 0 -1 7 1", 18},
    {"ArrivalHexOffTheMap", 18, "    0 15 100", 18},
    {"ReleaseOfUnknownItem", 19, "4 1863 5 14 8 30 50 0", 19},
    {"ReinforcementSideTwo", 20, "5 2 0 3 4 1", 20},
    {"ObjectiveOwnerFive", 22, "7 10 6 1-6[50] 7-12[100] 5", 22},
    {"ObjectiveRangesStopEarly", 22, "7 10 6 1-6[50] 1", 22},
    {"ObjectiveOfLetters", 22, "7 10 6 many 1", 22},
    {"ObjectiveOffTheMap", 22, "7 10 16 5 1", 22},
    {"NoFinalZeroAndNoScripts", 23, nullptr, 23},
    {"ScriptCountZero", 24, "0 0", 24},
    {"ScriptIndexPastTheCount", 24, "1 1", 24},
    {"ScriptHexOffTheMap", 26, "3 1863 5 14 7 0 25 7 1", 25},
    // Values outside the ranges the rules can compute with.
    {"YearZero", 3, "0 5 14 7 0 0 0 1 12", 3},
    {"YearTenThousand", 3, "10000 5 14 7 0 0 0 1 12", 3},
    {"NegativePoints", 4, "10 -20 30 0 5", 4},
    {"PointsOverHundred", 5, "10 20 101 0 5", 5},
    {"GunboatPointsOverLossCeiling", 5, "10 20 30 1000001 5", 5},
    {"VictoryLevelOverAMillion", 6, "50 150 300 1000001", 6},
    {"PostureMinusOne", 7, "-1 2 0 0 117439700 0 0", 7},
    {"PostureFive", 7, "1 5 0 0 117439700 0 0", 7},
    {"AdvantageOverHundred", 7, "1 2 0 101 117439700 0 0", 7},
    {"NegativeWeather", 7, "1 2 0 0 117439700 -1 0", 7},
    {"NegativeAmmunition", 8, "-240 160", 8},
    {"NegativeLoss", 12, "0 0 0 0 -1 0 0 0 0 0 0 0", 12},
    {"LossOverAMillion", 12, "0 0 0 0 0 0 0 0 0 0 0 1000001", 12},
    {"AutomaticFireThree", 13, "1 3 1 1", 13},
    {"CounterFacingOver127", 14, "1 1.2.2 128 4 420 0 0 0 0 5 6", 14},
    {"CounterPositionOfAllSides", 14, "1 1.2.2 4 127 420 0 0 0 0 5 6", 14},
    {"CounterNegativeStrength", 14, "1 1.2.2 4 4 -1 0 0 0 0 5 6", 14},
    {"CounterFatigueOverCeiling", 14, "1 1.2.2 4 4 420 100001 0 0 0 5 6", 14},
    {"CounterMovementUsedOverCeiling", 14, "1 1.2.2 4 4 420 0 10000001 0 0 5 6", 14},
    {"CounterMovementUsedBelowFloor", 14, "1 1.2.2 4 4 420 0 -10000001 0 0 5 6", 14},
    {"ArrivalChanceOverHundred", 15, "2 1863 5 14 7 30 101 0 0 0 7 1", 15},
    {"ArrivalBonusNegative", 15, "2 1863 5 14 7 30 80 -1 0 0 7 1", 15},
    {"ArrivalHexPercentNegative", 18, "    0 7 -5", 18},
    {"ReleaseChanceOverHundred", 19, "4 1863 5 14 8 30 150 1.3", 19},
    {"ReleaseOnTheThirtiethOfFebruary", 19, "4 1863 2 30 8 30 50 1.3", 19},
    {"SpottedThree", 22, "8 10 6 0 3", 22},
    {"BodiesNegative", 22, "9 10 6 -5 0", 22},
    {"BreastworksOver127", 22, "10 10 6 200", 22},
    {"BridgeValueNegative", 22, "11 10 6 100 -1", 22},
    {"TrenchValueOverCeiling", 22, "17 10 6 100001", 22},
    {"FallenFateThree", 22, "3 1.1 1 1 3 0 0 0 0 10 6 3 0", 22},
    {"FallenHexOffTheMap", 22, "3 1.1 1 1 3 0 0 0 0 10 60 1 0", 22},
    {"ScriptOrderMinusOne", 26, "3 1863 5 14 7 0 11 7 -1", 26},
    {"ScriptOrderSix", 26, "3 1863 5 14 7 0 11 7 6", 26},
    {"ScriptOrderIntMax", 26, "3 1863 5 14 7 0 11 7 2147483647", 26},
};

// The parameter comes in through the interface class because UnitsHome is already a test fixture;
// TestWithParam would bring in a second test base.
class UnitsBadInput : public UnitsHome, public ::testing::WithParamInterface<BadCase>
{};

TEST_P(UnitsBadInput, IsRefusedNamingTheLine)
{
    const BadCase &bad = GetParam();
    std::vector<std::string> lines = BaseScenario;
    if (bad._text == nullptr)
        lines.resize(static_cast<size_t>(bad._line - 1));
    else
        lines[static_cast<size_t>(bad._line - 1)] = bad._text;
    WriteFile("Scenarios/bad.scn", Join(lines));
    Units units;
    EXPECT_FALSE(units.ReadScenarioFile("bad.scn"));
    const std::string expected = Shown("Scenarios\\bad.scn") +
                                 " file data error, at or before line " +
                                 std::to_string(bad._error_line) + "\n";
    EXPECT_NE(Boxes().find(expected), std::string::npos) << Boxes();
}

INSTANTIATE_TEST_SUITE_P(Units, UnitsBadInput, ::testing::ValuesIn(BadCases),
                         [](const auto &info) { return std::string(info.param._name); });

// Shows that BaseScenario itself is accepted, so that a refusal in the cases above comes from the
// replaced line.
TEST_F(UnitsFile, TheBaseOfTheBadCasesReads)
{
    WriteFile("Scenarios/good.scn", Join(BaseScenario));
    Units units;
    EXPECT_TRUE(units.ReadScenarioFile("good.scn")) << Boxes();
}

// A file the scenario names is missing: one box names it, and no data error repeats it.
TEST_F(UnitsFile, MissingFileIsReportedOnce)
{
    // A line of BaseScenario, the name put there, and the file the box must show. For the map that
    // is the picture nomap.bmp, which is tried after nomap.map is not found.
    struct Missing
    {
        int _line;
        const char *_name;
        const char *_box;
    };
    for (const Missing &missing :
         {Missing{9, "nomap.map", "Maps\\nomap.bmp"}, Missing{10, "none.oob", "OOBs\\none.oob"},
          Missing{11, "none.pdt", "Data\\none.pdt"}}) {
        SCOPED_TRACE(missing._name);
        // Boxes pile up in the fixture, so each round starts with none; the count below would
        // otherwise include the earlier rounds.
        _boxes.clear();
        std::vector<std::string> lines = BaseScenario;
        lines[static_cast<size_t>(missing._line - 1)] = missing._name;
        WriteFile("Scenarios/bad.scn", Join(lines));
        Units units;
        EXPECT_FALSE(units.ReadScenarioFile("bad.scn"));
        ASSERT_EQ(_boxes.size(), 1u) << Boxes();
        EXPECT_EQ(Boxes(), Shown(missing._box) + " not found\n");
    }
}

// The folder in front of a name is matched without regard to case, as every path of the game.
TEST_F(UnitsFile, FolderPrefixOfANameIgnoresCase)
{
    std::vector<std::string> lines = BaseScenario;
    lines[8] = "maps\\harrow.map";
    lines[9] = "OOBS\\harrow.oob";
    lines[10] = "data\\harrow.pdt";
    Units units;
    ASSERT_TRUE(ReadText(units, Join(lines), true)) << Boxes();
    // The folder is held in the game's own spelling whatever the file used, which lets Write
    // recognise it and take it off again.
    EXPECT_EQ(units._map_file, "Maps\\harrow.map");
    EXPECT_EQ(units._oob_file, "OOBs\\harrow.oob");
    EXPECT_EQ(units._param_file, "Data\\harrow.pdt");
    std::ostringstream out;
    ASSERT_TRUE(units.Write(out));
    EXPECT_NE(out.str().find("\nharrow.map\nharrow.oob\nharrow.pdt\n"), std::string::npos)
        << out.str();
}

TEST_F(UnitsFile, ShortMapNameIsNotRetriedAsPicture)
{
    std::vector<std::string> lines = BaseScenario;
    // Two characters leave no extension to exchange for .bmp, so the box must name the file as
    // given.
    lines[8] = "ab";
    WriteFile("Scenarios/bad.scn", Join(lines));
    Units units;
    EXPECT_FALSE(units.ReadScenarioFile("bad.scn"));
    EXPECT_TRUE(BoxContains(Shown("Maps\\ab") + " not found")) << Boxes();
    EXPECT_FALSE(BoxContains(".bmp")) << Boxes();
}

TEST_F(UnitsFile, ObjectiveLineEndingInCarriageReturnHasNoOwnersPerTurn)
{
    std::vector<std::string> lines = BaseScenario;
    // The space and the carriage return after the owner must not be taken for the start of the
    // owners per turn; -1 below means that none is given.
    lines[21] = "7 10 6 20/10 1 \r";
    Units units;
    ASSERT_TRUE(ReadText(units, Join(lines), true)) << Boxes();
    EXPECT_EQ(units._objectives[10][6]._owner, 1);
    EXPECT_EQ(units._objectives[10][6]._owner_by_turn[0], -1);
}

TEST_F(UnitsFile, ObjectiveOwnersPerTurnAreRead)
{
    std::vector<std::string> lines = BaseScenario;
    // After the owner, 1, come twelve more values, one for each of the 12 turns. They are held
    // from index 0, so index 2 is the third value, 1.
    lines[21] = "7 10 6 20/10 1 0 0 1 1 -1 -1 -1 -1 -1 -1 -1 -1";
    Units units;
    ASSERT_TRUE(ReadText(units, Join(lines), true)) << Boxes();
    EXPECT_EQ(units._objectives[10][6]._owner_by_turn[2], 1);
    EXPECT_EQ(units._objectives[10][6]._owner_by_turn[0], 0);
    // The form 20/10 is kept as a kind of its own, apart from the ranges of turns such as 1-6[50].
    EXPECT_EQ(units._objectives[10][6]._single, Objective::TwoValues);
}

TEST_F(UnitsFile, GroupWithoutUnitsIsDropped)
{
    std::vector<std::string> lines = BaseScenario;
    lines[19] = "5 0 0 3 4 0";
    // The counter line has to go with the count of 0, or its path would be read as the next
    // section code. A blank line in its place is skipped.
    lines[20] = "";
    Units units;
    ASSERT_TRUE(ReadText(units, Join(lines), true)) << Boxes();
    EXPECT_EQ(units._arrived[0].Count(), 0);
}

TEST_F(UnitsFile, ScriptEntryOfUnknownItemIsDroppedWithoutError)
{
    std::vector<std::string> lines = BaseScenario;
    // A count without a name, which is why the list gets the name AI Script #1.
    lines[24] = "2";
    lines[25] = "9.9 1863 5 14 7 0 11 7 1";
    lines.push_back("3 1863 5 14 7 0 11 7 2");
    Units units;
    ASSERT_TRUE(ReadText(units, Join(lines), false)) << Boxes();
    // The list's own Read sets the flag for a dropped entry, but for a whole battle that is no
    // error and the flag must end up clear.
    EXPECT_FALSE(_read_error);
    ASSERT_EQ(units._scripts[0].Count(), 1);
    EXPECT_EQ(units._scripts[0]._name, "AI Script #1");
    // The entry that stays was second in the file and now has number 1, so the numbers have no
    // gap.
    EXPECT_EQ(units._scripts[0]._entries.Head()->_value._sequence, 1);
}

} // namespace
