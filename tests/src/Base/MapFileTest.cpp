/*
 * Checks that maps survive being written and read, and that damaged files are refused. Written
 * turns a Map into text, Map::Read takes text back, and ExpectSameMap compares the two. Version 1
 * text made by hand supplies the plain form, and WithLine damages one line of it at a time for the
 * bad cases. The SubMap fixture adds a temporary home folder for maps that name a larger map file
 * and show a window of it. Several tests touch program-wide state, namely the title, the read
 * error flag, the home folder and the message box hook, and put it back afterwards.
 */
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "src/Base/Map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The size checks are ASSERTs because the loops below index both maps with the size of the first.
// They leave only this helper, not the calling test. Version is not compared, so a version 1 map
// can equal its version 2 copy.
void ExpectSameMap(const Map &a, const Map &b)
{
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    EXPECT_EQ(a.BaseElevation(), b.BaseElevation());
    EXPECT_EQ(a.ContourInterval(), b.ContourInterval());
    EXPECT_EQ(a.HalfContours(), b.HalfContours());
    EXPECT_EQ(a.Spare(), b.Spare());
    EXPECT_EQ(a.ShadingMode(), b.ShadingMode());
    EXPECT_EQ(a.CompassOrientation(), b.CompassOrientation());
    EXPECT_EQ(a.Title(), b.Title());
    for (int x = 0; x < a.Width(); ++x)
        for (int y = 0; y < a.Height(); ++y)
            EXPECT_EQ(a.GetHex(x, y), b.GetHex(x, y)) << x << "," << y;
    // Labels are numbered from 1, and Get's result is dereferenced at once, so unequal counts have
    // to stop the comparison here.
    ASSERT_EQ(a.Labels().Count(), b.Labels().Count());
    for (int i = 1; i <= a.Labels().Count(); ++i)
        EXPECT_EQ(a.Labels().Get(i)->_value, b.Labels().Get(i)->_value) << i;
}

// A 3 x 3 map with every terrain once, every feature layer somewhere, and labels.
Map SampleMap()
{
    Map map(3, 3);
    map.SetTitle("Sample Creek");
    map.SetElevationScale(350, 20, 1);
    map.SetDisplay(2, 3);
    map.SetSpare(-7);
    for (int t = 0; t < TerrainTypeCount; ++t) {
        // Spreads the nine terrains row by row: t = 5 goes to column 2, row 1, with level 23. The
        // last hex gets 35, the highest level a file can hold.
        map.SetTerrain(t % 3, t / 3, t);
        map.SetElevationLevel(t % 3, t / 3, t * 4 + 3); // 3 .. 35
    }
    // The four layers on the centre hex use four different sides, because layers of one group
    // clear each other on a shared side.
    map.SetFeatureMirrored(1, 1, DirectionUp, LayerTrail);
    map.SetFeatureMirrored(1, 1, DirectionDown, LayerRoad);
    map.SetFeatureMirrored(1, 1, DirectionUpRight, LayerPike);
    map.SetFeatureMirrored(1, 1, DirectionDownLeft, LayerRail);
    map.SetFeatureMirrored(0, 0, DirectionDownRight, LayerStream);
    map.SetFeatureMirrored(2, 2, DirectionUp, LayerCreek);
    map.SetFeatureMirrored(2, 0, DirectionDown, LayerFence);
    map.SetFeatureMirrored(0, 2, DirectionUp, LayerStone);
    map.SetFeatureMirrored(1, 0, DirectionDown, LayerEmbank);
    map.SetFeatureMirrored(1, 2, DirectionUpLeft, LayerCut);
    map.Labels().Append(MapLabel(1.5, 0.25, 2, 1, "Sample Creek", 1));
    // The leading blank belongs to the text and has to survive the round trip.
    map.Labels().Append(MapLabel(0, 2.5, 0, 2, " Old Mill", 0));
    return map;
}

std::string Written(const Map &map, const String &password = String())
{
    std::ostringstream out;
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
    EXPECT_TRUE(map.Write(out, password));
    return out.str();
}

TEST(MapFile, EveryTerrainAndLayerReadsBackIdentically)
{
    const Map map = SampleMap();
    // Guards the sample itself: an empty layer is left out of the file, so it would pass the round
    // trip untested.
    for (int k = 0; k < FeatureLayerCount; ++k)
        ASSERT_FALSE(map.IsFeatureLayerEmpty(k)) << k;
    const std::string text = Written(map);
    EXPECT_EQ(text.substr(0, 35), "ZRKMAP 2\nSample Creek\n2 3\nGRIDS\n3 3");

    Map back;
    std::istringstream in(text);
    ASSERT_TRUE(back.Read(in));
    ExpectSameMap(back, map);
    EXPECT_EQ(back.Version(), 2);
    EXPECT_EQ(Written(back), text); // the scrambler is keyed alike every time
}

TEST(MapFile, GridsAreScrambledAndEmptyLayersLeftOut)
{
    Map map(6, 1);
    map.SetTitle("Plain");
    const std::string text = Written(map);
    // Six clear hexes at level 0 would be "      " and "000000" unscrambled.
    EXPECT_EQ(text.find("000000"), std::string::npos);
    // The header holds width, height, base elevation, contour interval, half contours, spare value
    // and a bit mask of the layers present, here 0. The blank after the mask shows that version 2
    // adds another number, the checksum.
    EXPECT_NE(text.find("\n6 1 0 30 0 0 0 "), std::string::npos);
    Map back;
    std::istringstream in(text);
    ASSERT_TRUE(back.Read(in));
    ExpectSameMap(back, map);
}

TEST(MapFile, UntitledMapTakesTheProgramTitle)
{
    const String saved = _map_title;
    _map_title = "Program Title";
    Map map(2, 2);
    map.SetTerrain(1, 1, TerrainWater);
    const std::string text = Written(map);
    // Restored before the first ASSERT, which could otherwise end the test with the changed title
    // still in place.
    _map_title = saved;
    EXPECT_EQ(text.substr(0, 23), "ZRKMAP 2\nProgram Title\n");
    Map back;
    std::istringstream in(text);
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.Title(), "Program Title");
    EXPECT_EQ(back.Terrain(1, 1), TerrainWater);
}

TEST(MapFile, WriterRefusesWhatTheFileCannotHold)
{
    const struct
    {
        const char *_what;
        // Puts one value into an otherwise writable map that the file format cannot hold.
        void (*_spoil)(Map &);
    } cases[] = {
        {"level 36",
         [](Map &map) {
             map.SetElevationLevel(0, 0, 36);
         }},
        {"negative level",
         [](Map &map) {
             map.SetElevationLevel(1, 0, -1);
         }},
        {"feature value 96",
         [](Map &map) {
             map.GetHex(0, 0).StoreFeature(LayerRoad, 96);
         }},
        {"title line break",
         [](Map &map) {
             map.SetTitle("two\nlines");
         }},
        {"label line break",
         [](Map &map) {
             map.Labels().Append(MapLabel(0, 0, 0, 0, "a\rb", 0));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c._what);
        Map map(2, 1);
        map.SetTitle("Fine");
        // Level 35 and feature value 95 are the largest accepted. Writing them first proves that
        // the later refusal comes from the spoiled value alone.
        map.SetElevationLevel(0, 0, 35);
        map.GetHex(1, 0).StoreFeature(LayerRail, 95);
        std::ostringstream fine;
        ASSERT_TRUE(map.Write(fine));
        c._spoil(map);
        std::ostringstream out;
        EXPECT_FALSE(map.Write(out));
    }
}

// Written by hand: plain grids, no checksum.
constexpr const char *VersionOneMap = "ZRKMAP 1\r\n"
                                      "Test Valley\r\n"
                                      "1 2\n"
                                      "GRIDS\n"
                                      "5 2 100 20 0 7 3\n"
                                      " wftx\n"
                                      "osdr?\n"
                                      "09az5\n"
                                      "12345\n"
                                      " !\"#$\n"
                                      "%&'()\n"
                                      "_    \n"
                                      "    ,\n"
                                      "10.5 1.5 1 1 2 Blue Creek\n"
                                      "2 0.5 0 0 0 Hill\n";

TEST(MapFile, HandMadeVersionOneMapReadsPlainGrids)
{
    // The text holds two rows for each grid: terrain, elevation, then trail and road, since layer
    // mask 3 has only the lowest two bits set. Two label lines follow. The first two lines end in
    // "\r\n", and the title has to come out without the "\r".
    Map map;
    std::istringstream in(VersionOneMap);
    ASSERT_TRUE(map.Read(in));
    EXPECT_EQ(map.Version(), 1);
    EXPECT_EQ(map.Title(), "Test Valley");
    EXPECT_EQ(map.ShadingMode(), 1);
    EXPECT_EQ(map.CompassOrientation(), 2);
    EXPECT_EQ(map.Width(), 5);
    EXPECT_EQ(map.Height(), 2);
    EXPECT_EQ(map.Spare(), 7);
    // Indexed row first, as the rows stand in the file, while the map's own calls take x first.
    // The unknown terrain letter '?' reads as 0, the same as 'x'.
    const int terrains[2][5] = {{1, 2, 3, 6, 0}, {4, 5, 7, 8, 0}};
    const int levels[2][5] = {{0, 9, 10, 35, 5}, {1, 2, 3, 4, 5}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(map.Terrain(x, y), terrains[y][x]) << x << "," << y;
            EXPECT_EQ(map.ElevationLevel(x, y), levels[y][x]) << x << "," << y;
            // The trail characters run from a blank to ')', which is 0 to 9 across both rows.
            EXPECT_EQ(map.SideFeature(x, y, LayerTrail).Value(), x + 5 * y) << x << "," << y;
        }
    }
    // Level 'a' is 10, so 100 + 10 * 20 = 300.
    EXPECT_EQ(map.Elevation(2, 0), 300);
    EXPECT_EQ(map.SideFeature(0, 0, LayerRoad).Value(), 63);
    // A comma has code 44, and 44 - 32 = 12, the Down-Right and Down sides.
    EXPECT_EQ(map.SideFeature(4, 1, LayerRoad).Value(), 12);
    EXPECT_TRUE(map.IsFeatureLayerEmpty(LayerPike));
    ASSERT_EQ(map.Labels().Count(), 2);
    // The text is the rest of the line after five numbers, so it may contain blanks.
    EXPECT_EQ(map.Labels().Get(1)->_value._text, "Blue Creek");
    EXPECT_EQ(map.Labels().Get(1)->_value._colour, 2);
    EXPECT_EQ(map.Labels().Get(2)->_value._text, "Hill");

    // Written again it becomes version 2 and reads back the same.
    Map back;
    std::istringstream again(Written(map));
    ASSERT_TRUE(back.Read(again));
    ExpectSameMap(back, map);
    EXPECT_EQ(back.Version(), 2);
}

// _name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct BadMapCase
{
    const char *_name;
    std::string _text;
};

// Returns the version 1 text with one line replaced, counting from 1. The other lines keep their
// content, including any "\r".
std::string WithLine(int line, const std::string &replacement)
{
    std::istringstream in(VersionOneMap);
    std::string out;
    std::string text;
    for (int n = 1; std::getline(in, text); ++n)
        out += (n == line ? replacement : text) + "\n";
    return out;
}

std::vector<BadMapCase> BadMapCases()
{
    std::string checksum = Written(SampleMap());
    // Adding 6 skips "GRIDS\n", so the search finds the end of the header line, whose last number
    // is the checksum. The extra digit changes that number and leaves the grids intact.
    const size_t at = checksum.find('\n', checksum.find("GRIDS\n") + 6);
    checksum = checksum.substr(0, at) + "1" + checksum.substr(at);
    // Most texts differ from the good map in one line only, so that line has to cause the refusal.
    // Mask 1023 promises ten layers where the text has rows for two. A contour interval of
    // 2000000000 would overflow an int when multiplied by level 35.
    return {
        {"Empty", ""},
        {"NotAMapFile", WithLine(1, "MAP 1")},
        {"VersionZero", WithLine(1, "ZRKMAP 0")},
        {"VersionThree", WithLine(1, "ZRKMAP 3")},
        {"ShadingThree", WithLine(3, "3 2")},
        {"CompassFour", WithLine(3, "1 4")},
        {"UnknownSection", WithLine(4, "TERRAIN")},
        {"ZeroWidth", WithLine(5, "0 2 100 20 0 7 3")},
        {"WidthOverThousand", WithLine(5, "1001 2 100 20 0 7 3")},
        {"NegativeHeight", WithLine(5, "5 -2 100 20 0 7 3")},
        {"HugeContourInterval", WithLine(5, "5 2 100 2000000000 0 7 3")},
        {"MostNegativeBase", WithLine(5, "5 2 -2147483648 20 0 7 3")},
        {"HalfContoursTwo", WithLine(5, "5 2 100 20 2 7 3")},
        {"UnknownLayer", WithLine(5, "5 2 100 20 0 7 1024")},
        {"ShortGridRow", WithLine(7, "osd")},
        {"MissingLayers", WithLine(5, "5 2 100 20 0 7 1023")},
        {"DamagedLabel", WithLine(14, "10.5 1.5 one 1 2 Blue Creek")},
        {"ChecksumMismatch", checksum},
        {"EncryptedWithoutKey", Written(SampleMap(), "secret")},
    };
}

// GoogleTest finds this overload by the argument's type and prints the short name instead of the
// whole map text.
void PrintTo(const BadMapCase &c, std::ostream *out)
{
    *out << c._name;
}

class BadMapTest : public ::testing::TestWithParam<BadMapCase>
{};

TEST_P(BadMapTest, IsADataErrorThatLeavesTheMapAsItWas)
{
    Map map(2, 2);
    map.SetTerrain(1, 0, TerrainMarsh);
    // The flag is shared by the whole program. Clearing it first ties the later check to this
    // read, and clearing it again keeps it out of the following tests.
    _read_error = false;
    std::istringstream in(GetParam()._text);
    EXPECT_FALSE(map.Read(in));
    EXPECT_TRUE(_read_error);
    _read_error = false;
    // The version 1 text is five columns wide, so a partly applied read would show in the width or
    // in the marsh hex.
    EXPECT_EQ(map.Width(), 2);
    EXPECT_EQ(map.Terrain(1, 0), TerrainMarsh);
}

// BadMapCases runs while tests are being registered, before any test body, so it cannot rely on
// state that a test sets up.
INSTANTIATE_TEST_SUITE_P(MapFile, BadMapTest, ::testing::ValuesIn(BadMapCases()),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(MapFile, ThousandColumnsIsTheLargestWidth)
{
    // Pairs with the 1001 column case among the bad maps. Version 1 needs neither scrambling nor a
    // checksum, so the rows can be built directly.
    const std::string row(1000, 'w');
    std::string text = "ZRKMAP 1\nWide\n0 0\nGRIDS\n1000 1 0 30 0 0 0\n" + row + "\n" +
                       std::string(1000, '0') + "\n";
    Map map;
    std::istringstream in(text);
    ASSERT_TRUE(map.Read(in));
    EXPECT_EQ(map.Width(), 1000);
    EXPECT_EQ(map.Terrain(999, 0), TerrainWater);
}

TEST(MapFile, EncryptedMapNeedsTheRightKey)
{
    const Map map = SampleMap();
    const std::string text = Written(map, "battle key");
    // ENCRYPTED stands in place of the GRIDS section, and the labels are hidden along with the
    // grids.
    EXPECT_NE(text.find("ENCRYPTED\n"), std::string::npos);
    EXPECT_EQ(text.find("GRIDS"), std::string::npos);
    EXPECT_EQ(text.find("Old Mill"), std::string::npos);

    Map back;
    std::istringstream in(text);
    ASSERT_TRUE(back.Read(in, "battle key"));
    ExpectSameMap(back, map);

    Map wrong;
    std::istringstream again(text);
    // One letter differs from the right key. The failed read leaves the new map at its initial
    // width of 1.
    EXPECT_FALSE(wrong.Read(again, "battle kex"));
    EXPECT_EQ(wrong.Width(), 1);
}

// A home folder of its own, with a Maps folder, as the current folder for one test.
class SubMap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "xc-map-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own buffer;
        // afterwards pattern holds the real folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _home = pattern;
        fs::create_directory(_home / "Maps");
        _saved_folder = fs::current_path();
        _saved_home = _GameHomeDirectory;
        fs::current_path(_home);
        _GameHomeDirectory = _home.string();
        // Collects the texts that would be shown and answers IDOK, so no box waits for a user. The
        // lambda holds this, so TearDown has to remove it before the fixture is destroyed.
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes.emplace_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        // Leaves the temporary folder before it is deleted below.
        fs::current_path(_saved_folder);
        _GameHomeDirectory = _saved_home;
        fs::remove_all(_home);
    }

    void Save(const std::string &name, const std::string &text)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a test reads it. Binary mode keeps the line ends as given.
        std::ofstream(_home / "Maps" / name, std::ios::binary) << text;
    }

    // Builds a map that has no grids of its own: the larger file's name, a window line of column,
    // row, width and height, then label lines.
    static std::string Reference(const std::string &name, const std::string &window,
                                 const std::string &labels = "")
    {
        return "ZRKMAP 2\nWindow\n2 1\nSUBMAP\n" + name + "\n" + window + "\n" + labels;
    }

    fs::path _home;
    fs::path _saved_folder;
    std::string _saved_home;
    std::vector<std::string> _boxes;
};

// The forest sits one column left of the town, so a window shifted by one column is noticed. Of
// the labels, "Far" lies outside the window used below, and the other two lie inside.
Map LargeMap()
{
    Map map(8, 6);
    map.SetTitle("Large");
    map.SetElevationScale(500, 10, 0);
    map.SetTerrain(4, 2, TerrainTown);
    map.SetTerrain(3, 2, TerrainForest);
    map.SetTerrain(7, 3, TerrainOrchard);
    map.SetFeatureMirrored(4, 1, DirectionUpLeft, LayerStream);
    map.SetFeatureMirrored(4, 1, DirectionDown, LayerRoad);
    map.Labels().Append(MapLabel(4.5, 2.5, 0, 0, "Zeta", 0));
    map.Labels().Append(MapLabel(0.5, 0.5, 0, 0, "Far", 0));
    map.Labels().Append(MapLabel(7.5, 1.5, 0, 0, "Edge", 0));
    return map;
}

TEST_F(SubMap, WindowOfTheLargerMapWithItsOwnLabelsInTextOrder)
{
    Save("big.map", Written(LargeMap()));
    // Column 3 is odd: the window starts at column 4, so the hex layout stays right.
    Map map;
    std::istringstream in(Reference("big.map", "3 1 4 3", "1.5 0.5 0 0 0 Mill\n2 1 0 1 1 Alpha\n"));
    ASSERT_TRUE(map.Read(in)) << (_boxes.empty() ? "" : _boxes.front());
    EXPECT_EQ(map.Width(), 4);
    EXPECT_EQ(map.Height(), 3);
    EXPECT_EQ(map.Title(), "Window");
    // Title, shading and compass come from the window's own text, the elevation scale from the
    // larger map.
    EXPECT_EQ(map.ShadingMode(), 2);
    EXPECT_EQ(map.CompassOrientation(), 1);
    EXPECT_EQ(map.BaseElevation(), 500);
    // With the window starting at (4, 1), the town at (4, 2) becomes (0, 1) and the orchard at (7,
    // 3) becomes (3, 2).
    EXPECT_EQ(map.Terrain(0, 1), TerrainTown);
    EXPECT_EQ(map.Terrain(3, 2), TerrainOrchard);
    // The stream's Up-Left side now faces off the map; the road stays.
    EXPECT_TRUE(map.SideFeature(0, 0, LayerStream).IsEmpty());
    EXPECT_EQ(map.SideFeature(0, 0, LayerRoad), DirectionSet(DirectionDown));
    EXPECT_EQ(map.SideFeature(0, 1, LayerRoad), DirectionSet(DirectionUp));
    std::string labels;
    for (const ListNode<MapLabel> *node = map.Labels().Head(); node != nullptr; node = node->_next)
        labels += node->_value._text.Str() + ";";
    // The window's own labels come first, sorted by text although Mill was written before Alpha.
    // Those taken from the larger map follow in their own order.
    EXPECT_EQ(labels, "Alpha;Mill;Zeta;Edge;");
    // Label positions move with the window: Zeta goes from (4.5, 2.5) to (0.5, 1.5).
    EXPECT_DOUBLE_EQ(map.Labels().Get(3)->_value._position._x, 0.5);
    EXPECT_DOUBLE_EQ(map.Labels().Get(3)->_value._position._y, 1.5);
    EXPECT_TRUE(_boxes.empty());
}

TEST_F(SubMap, MissingFileIsOneNotFoundError)
{
    Map map;
    std::istringstream in(Reference("none.map", "0 0 2 2", "1 1 0 0 0 Label\n"));
    EXPECT_FALSE(map.Read(in));
    // One box only: the missing file is not reported again as a data error, and the label line
    // after it is not taken over.
    ASSERT_EQ(_boxes.size(), 1u);
    EXPECT_EQ(_boxes[0], ShownPath("Maps\\none.map") + " not found");
    EXPECT_EQ(map.Labels().Count(), 0);
}

TEST_F(SubMap, MapNamingItselfStopsAtTheNestingLimit)
{
    // The file names itself as the larger map, so without a nesting limit reading would never end.
    Save("self.map", Reference("self.map", "0 0 2 2"));
    Map map;
    std::ifstream in(_home / "Maps" / "self.map");
    EXPECT_FALSE(map.Read(in));
    EXPECT_FALSE(_boxes.empty());
}

TEST_F(SubMap, ChainWithinTheLimitIsRead)
{
    Save("big.map", Written(LargeMap()));
    Save("mid.map", Reference("big.map", "2 0 6 6"));
    Map map;
    // The offsets add up through the chain: (2, 2) in mid.map plus its own start at (2, 0) is (4,
    // 2) in big.map.
    std::istringstream in(Reference("mid.map", "2 2 2 2"));
    ASSERT_TRUE(map.Read(in));
    EXPECT_EQ(map.Terrain(0, 0), TerrainTown); // (4, 2) of the large map
}

TEST_F(SubMap, NamesThatLeaveTheMapsFolderAreRefused)
{
    Save("big.map", Written(LargeMap()));
    // A complete, readable map, so for the names leading to it only the name can be the reason for
    // refusal.
    std::ofstream(_home / "outside.map") << Written(LargeMap());
    // Both slash styles, an absolute path, a drive prefix and a climb out through a subfolder.
    for (const char *name : {"../outside.map", "..\\outside.map", "/etc/passwd", "C:big.map",
                             "sub\\..\\..\\outside.map"}) {
        SCOPED_TRACE(name);
        Map map;
        std::istringstream in(Reference(name, "0 0 2 2"));
        EXPECT_FALSE(map.Read(in));
    }
    // A folder name inside Maps stays inside it.
    fs::create_directory(_home / "Maps" / "sub");
    std::ofstream(_home / "Maps" / "sub" / "big.map") << Written(LargeMap());
    Map map;
    std::istringstream in(Reference("sub\\big.map", "4 2 1 1"));
    ASSERT_TRUE(map.Read(in));
    EXPECT_EQ(map.Terrain(0, 0), TerrainTown);
}

TEST_F(SubMap, WindowOutOfRangeIsADataError)
{
    Save("big.map", Written(LargeMap()));
    // Zero width, a width over 1000, a negative column, a missing number and a word instead of a
    // number. The larger map is good, so the window line alone causes each failure.
    for (const char *window : {"0 0 0 2", "0 0 1001 2", "-1 0 2 2", "0 0 2", "x 0 2 2"}) {
        SCOPED_TRACE(window);
        Map map;
        std::istringstream in(Reference("big.map", window));
        EXPECT_FALSE(map.Read(in));
    }
}

TEST_F(SubMap, EncryptedLargerMapOpensWithTheSameKey)
{
    Save("big.map", Written(LargeMap(), "key"));
    Map map;
    std::istringstream in(Reference("big.map", "4 2 1 1"));
    EXPECT_FALSE(map.Read(in));
    // The failed read has used up the first stream, so the same text needs a new one. The key
    // given for the window, which is itself plain text, is passed on to the larger map.
    std::istringstream again(Reference("big.map", "4 2 1 1"));
    ASSERT_TRUE(map.Read(again, "key"));
    EXPECT_EQ(map.Terrain(0, 0), TerrainTown);
}

} // namespace
