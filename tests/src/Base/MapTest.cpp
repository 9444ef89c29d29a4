/*
 * Checks a hex map's cell queries, its character grids and its reshaping operations on small maps
 * whose results can be worked out by hand. The grid tests go through a global scrambler that
 * KeyScrambler returns to its start, so writing and reading must use the same key, the same order
 * of grids and maps of the same size. Plain text can be read once SetVersion has lowered the
 * format version. The reshaping tests follow terrain, side features and labels through a shift,
 * resize or paste, with most attention to what is lost or kept at the edge.
 */
#include "src/Base/Map.h"

#include "common/addons/lib/Scrambler.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

// Grid readers decide from the format version whether to descramble.
class VersionedMap : public Map
{
public:
    using Map::Map;
    // A new map has version 2, for which the readers descramble; the tests set 1 to feed them
    // plain characters.
    void SetVersion(int version) { _version = version; }
};

// Redirects the standard output stream for the life of the object.
class CaptureOut
{
public:
    CaptureOut()
        : _old(std::cout.rdbuf(_text.rdbuf()))
    {}
    // The body runs before the members are destroyed, so the standard stream has its old buffer
    // back before the one inside _text goes away.
    ~CaptureOut() { std::cout.rdbuf(_old); }
    // Two objects holding the same old buffer would both restore it, and the first to go would end
    // the capture of the other.
    CaptureOut(const CaptureOut &) = delete;
    CaptureOut &operator=(const CaptureOut &) = delete;
    std::string Text() const { return _text.str(); }

private:
    // Must stay declared before _old: members are built in this order, and the initialiser of _old
    // already uses this stream's buffer.
    std::ostringstream _text;
    std::streambuf *_old;
};

// Joins the label texts in list order, each followed by a semicolon, so that one string comparison
// checks order, number and content.
std::string Labels(const Map &map)
{
    std::string texts;
    for (const ListNode<MapLabel> *node = map.Labels().Head(); node != nullptr; node = node->_next)
        texts += node->_value._text.Str() + ";";
    return texts;
}

TEST(Map, NewMapHoldsClearHexesAtLevelZero)
{
    const Map map;
    EXPECT_EQ(map.Width(), 1);
    EXPECT_EQ(map.Height(), 1);
    EXPECT_EQ(map.Version(), 2);
    EXPECT_EQ(map.Terrain(0, 0), TerrainClear);
    EXPECT_EQ(map.Elevation(0, 0), 0);
    EXPECT_EQ(map.ContourInterval(), 30);
    EXPECT_EQ(map.ShadingMode(), 0);
    EXPECT_EQ(map.CompassOrientation(), 0);
    EXPECT_TRUE(map.IsOnMap(0, 0));
    EXPECT_FALSE(map.IsOnMap(1, 0));
    EXPECT_FALSE(map.IsOnMap(0, -1));
}

TEST(Map, ElevationAndHexTextUseTheScale)
{
    Map map(3, 2);
    map.SetElevationScale(400, 30, 0);
    map.SetElevationLevel(2, 1, 3);
    // Base plus level times interval: 400 + 3 * 30 = 490.
    EXPECT_EQ(map.Elevation(2, 1), 490);
    EXPECT_EQ(map.HexText(2, 1), "Clear 490ft at (2, 1)");
}

TEST(Map, InsideTownOrForestNeedsEveryNeighbourOnTheMap)
{
    Map map(4, 4);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            map.SetTerrain(x, y, x == 2 ? TerrainForest : TerrainTown);
    map.SetTerrain(2, 2, TerrainClear); // not next to (1, 1), whose column is odd
    // The neighbours of (1, 1) are (1, 0), (2, 0), (2, 1), (1, 2), (0, 1) and (0, 0), all town or
    // forest here; the two kinds may be mixed.
    EXPECT_TRUE(map.IsInsideTownOrForest(1, 1));
    EXPECT_TRUE(map.IsInsideTownOrForest(0, 0)); // off-map neighbours do not count
    // (0, 1) is a neighbour of both (1, 1) and (0, 0), so this one orchard hex turns both answers.
    // An orchard is not clear, yet it does not count as town or forest.
    map.SetTerrain(0, 1, TerrainOrchard);
    EXPECT_FALSE(map.IsInsideTownOrForest(1, 1));
    EXPECT_FALSE(map.IsInsideTownOrForest(0, 0));
    EXPECT_FALSE(map.IsTownOrForest(0, 1));
    EXPECT_TRUE(map.IsNotClear(0, 1));
    EXPECT_FALSE(map.IsNotClear(2, 2));
}

TEST(Map, NeighbourAndClampRangeStayOnTheMap)
{
    const Map map(10, 8);
    HexCoord next;
    EXPECT_TRUE(map.Neighbour(DirectionDownRight, 2, 5, next));
    EXPECT_EQ(next, HexCoord(3, 6));
    // From odd column 9 the step leads to column 10, one past the last.
    EXPECT_FALSE(map.Neighbour(DirectionUpRight, 9, 3, next));
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    // Radius 3 around (1, 6) gives columns -2 to 4 and rows 3 to 9, which are cut to 0 to 4 and 3
    // to 7. Both ends are inclusive.
    map.ClampRange(1, 6, 3, min_x, max_x, min_y, max_y);
    EXPECT_EQ(min_x, 0);
    EXPECT_EQ(max_x, 4);
    EXPECT_EQ(min_y, 3);
    EXPECT_EQ(max_y, 7);
}

TEST(Map, CrossingsOfCreeksCutsAndRoads)
{
    Map map(6, 6);
    EXPECT_FALSE(map.IsCreekOrCutCrossing(4, 4, 4, 3, DirectionUp));
    map.GetHex(4, 3).SetFeature(DirectionDown, LayerCut); // the far hex's cut counts too
    EXPECT_TRUE(map.IsCreekOrCutCrossing(4, 4, 4, 3, DirectionUp));
    // The cut is removed so that the next answer can come only from the creek on the near hex.
    map.GetHex(4, 3).ClearFeature(DirectionDown, LayerCut);
    map.GetHex(4, 4).SetFeature(DirectionUp, LayerCreek);
    EXPECT_TRUE(map.IsCreekOrCutCrossing(4, 4, 4, 3, DirectionUp));
    EXPECT_TRUE(map.IsObstacleCrossing(4, 4, 4, 3, DirectionUp));
    // The creek is not cleared here: a pike over the same side is enough to make the crossing no
    // obstacle.
    map.GetHex(4, 4).SetFeature(DirectionUp, LayerPike);
    EXPECT_FALSE(map.IsObstacleCrossing(4, 4, 4, 3, DirectionUp));
}

TEST(Map, ChecksumAddsSizeTextTerrainAndFeatures)
{
    Map map(2, 1);
    // Width 2, height 1, the character codes 65 and 66, and 1 for each of the two clear hexes make
    // 136.
    EXPECT_EQ(map.Checksum("AB"), 2 + 1 + 65 + 66 + 1 + 1);
    map.GetHex(0, 0).SetFeature(DirectionUp | DirectionDown, LayerRoad);
    EXPECT_EQ(map.Checksum("AB"), 136 + 9);
    map.SetTerrain(1, 0, TerrainRough);
    // The 3 is width plus height, 1 the hex that is still clear, 8 the rough one, and 9 the Up (1)
    // and Down (8) road sides.
    EXPECT_EQ(map.Checksum(""), 3 + 1 + 8 + 9);
}

// The characters a writer produced, unscrambled by keying the machine again.
std::string Unscrambled(const Map &map, const std::string &written, const String &key)
{
    // Keying starts the character sequence again, so the text must begin with the first character
    // written after the writer's own keying. Encoding a character a second time at the same place
    // in the sequence gives back the plain one.
    map.KeyScrambler(key);
    std::string plain;
    // Line ends are written as they are and take no step of the sequence; encoding them here would
    // put every later character out of step.
    for (char c : written)
        plain += c == '\n' ? c : MapScrambler.EncodeChar(c);
    return plain;
}

TEST(MapGrids, WritersScrambleTheLettersOfEachGrid)
{
    Map map(3, 2);
    map.SetTerrain(0, 0, TerrainWater);
    map.SetTerrain(1, 0, TerrainRough);
    map.SetTerrain(2, 1, 42); // not a terrain: written as blocked
    map.SetElevationLevel(0, 0, 12);
    map.SetElevationLevel(2, 0, 9);
    map.SetElevationLevel(1, 1, 35);
    map.GetHex(1, 1).SetFeature(DirectionAll, LayerStream);
    map.GetHex(2, 0).SetFeature(DirectionUp | DirectionDown, LayerStream);

    std::ostringstream out;
    // Keyed once for all three writers: the sequence runs on from one grid into the next.
    map.KeyScrambler("key");
    ASSERT_TRUE(map.GroundWrite(out));
    ASSERT_TRUE(map.ElevationWrite(out));
    ASSERT_TRUE(map.FeatureLayerWrite(out, LayerStream));
    EXPECT_NE(out.str(), "wr \n  x\nc09\n0z0\n  )\n _ \n");
    // Levels above 9 continue with letters, so 12 is c and 35 is z. A feature set is the character
    // 32 places above its value: no sides is a blank, Up and Down (9) is a closing bracket, all
    // six (63) an underscore.
    EXPECT_EQ(Unscrambled(map, out.str(), "key"), "wr \n  x\nc09\n0z0\n  )\n _ \n");
}

TEST(MapGrids, ScrambledGridsReadBackAsWritten)
{
    Map map(4, 3);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 3; ++y) {
            // The three formulas stay within what one character of each grid can hold: a known
            // terrain, a level below 36 and a set of six sides below 64. A larger value would not
            // come back as written.
            map.SetTerrain(x, y, (x + 4 * y) % TerrainTypeCount);
            map.SetElevationLevel(x, y, (x * 7 + y * 5) % 36);
            map.GetHex(x, y).SetFeature((x * 11 + y * 3) % 64, LayerFence);
        }
    }
    std::ostringstream out;
    map.KeyScrambler("title");
    ASSERT_TRUE(map.GroundWrite(out) && map.ElevationWrite(out) &&
                map.FeatureLayerWrite(out, LayerFence));

    // The grids carry no size of their own, so the reading map must already have the writer's
    // width and height.
    Map back(4, 3);
    std::istringstream in(out.str());
    back.KeyScrambler("title");
    // The && chain reads left to right and stops at the first failure. The order must match the
    // writers, since both the stream position and the scrambler depend on what came before.
    ASSERT_TRUE(back.GroundRead(in) && back.ElevationRead(in) &&
                back.FeatureLayerRead(in, LayerFence));
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(back.GetHex(x, y), map.GetHex(x, y)) << x << "," << y;
}

TEST(MapGrids, PlainGridsReadLettersDigitsAndFeatureCharacters)
{
    VersionedMap map(4, 1);
    map.SetVersion(1);
    // The feature row holds the codes 31, 95, 127 and 33, which less 32 are -1, 63, 95 and 1. The
    // second row ends in a carriage return and a line feed, which the reader must accept as one
    // line end.
    std::istringstream in("w?dr\n9az0\r\n\x1f_\x7f!\n");
    ASSERT_TRUE(map.GroundRead(in));
    ASSERT_TRUE(map.ElevationRead(in));
    // The capture begins after the first two grids, so the text compared at the end comes from the
    // feature reader alone.
    CaptureOut out;
    ASSERT_TRUE(map.FeatureLayerRead(in, LayerRail));
    EXPECT_EQ(map.Terrain(0, 0), TerrainWater);
    EXPECT_EQ(map.Terrain(1, 0), TerrainBlocked); // unknown letters read as blocked
    EXPECT_EQ(map.Terrain(2, 0), TerrainField);
    EXPECT_EQ(map.ElevationLevel(0, 0), 9);
    EXPECT_EQ(map.ElevationLevel(1, 0), 10);
    EXPECT_EQ(map.ElevationLevel(2, 0), 35);
    EXPECT_TRUE(map.SideFeature(0, 0, LayerRail).IsEmpty());
    EXPECT_EQ(map.SideFeature(1, 0, LayerRail).Value(), 63);
    EXPECT_EQ(map.SideFeature(2, 0, LayerRail).Value(), 95); // stored as the file holds it
    EXPECT_EQ(map.SideFeature(3, 0, LayerRail).Value(), 1);
    EXPECT_EQ(out.Text(), "Hex(0,0) Side: Rail Invalid DirectionSet value: -1\n");
}

TEST(MapGrids, ShortRowOrEndOfFileFailsTheReader)
{
    VersionedMap map(3, 2);
    map.SetVersion(1);
    // The third cell of the first row is already the line end, which must not be taken for a
    // terrain letter or skipped in favour of the next row.
    std::istringstream short_row("ww\nwww\n");
    EXPECT_FALSE(map.GroundRead(short_row));
    EXPECT_EQ(map.Terrain(0, 0), TerrainWater); // cells read so far stay
    std::istringstream ended("www\nww");
    EXPECT_FALSE(map.GroundRead(ended));
}

TEST(MapGrids, GibberishIsAnyCharacterThatIsNoTerrainLetter)
{
    std::istringstream clean("t t \n twx\n");
    EXPECT_FALSE(Map::MapGibberish(clean, 4, 2, false));
    std::istringstream hash("t t \n t#x\n");
    EXPECT_TRUE(Map::MapGibberish(hash, 4, 2, false));
    EXPECT_EQ(hash.get(), 'x'); // stops at the first bad character
    // The second row is absent: too little text counts as gibberish just as a bad character does.
    std::istringstream ended("t t \n");
    EXPECT_TRUE(Map::MapGibberish(ended, 4, 2, false));
}

TEST(MapGrids, FeatureLayerEmptiness)
{
    Map map(3, 3);
    EXPECT_TRUE(map.IsFeatureLayerEmpty(LayerCut));
    // The last hex of the map is used, so a scan that stops one row or column early would miss it.
    map.GetHex(2, 2).SetFeature(DirectionDown, LayerCut);
    EXPECT_FALSE(map.IsFeatureLayerEmpty(LayerCut));
    EXPECT_TRUE(map.IsFeatureLayerEmpty(LayerEmbank));
}

TEST(MapReshape, ShiftMovesWholeColumnPairs)
{
    // An odd column count is rounded away from zero to an even one: 1 moves by 2 and -3 by 4,
    // while 2 stays 2. Odd columns lie half a row higher than even ones, so a move that changed
    // the parity would give a hex other neighbours. The target (-1, -1) means the hex leaves the
    // map.
    const struct
    {
        int _dx;
        int _dy;
        HexCoord _from;
        HexCoord _to;
    } cases[] = {{1, 0, {1, 1}, {3, 1}}, {-1, 0, {3, 1}, {1, 1}}, {0, -1, {2, 2}, {2, 1}},
                 {2, 1, {0, 0}, {2, 1}}, {-3, 0, {5, 2}, {1, 2}}, {6, 0, {0, 0}, {-1, -1}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c._dx << "," << c._dy);
        Map map(6, 4);
        map.SetTerrain(c._from._x, c._from._y, TerrainTown);
        // The label sits half a unit off the hex coordinates, which shows that a shift keeps the
        // fraction.
        map.Labels().Append(MapLabel(c._from._x + 0.5, c._from._y + 0.5, 0, 0, "here", 0));
        map.Shift(c._dx, c._dy);
        int towns = 0;
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 4; ++y)
                if (map.Terrain(x, y) == TerrainTown) {
                    ++towns;
                    EXPECT_EQ(HexCoord(x, y), c._to);
                }
        EXPECT_EQ(towns, c._to.IsNone() ? 0 : 1);
        EXPECT_EQ(map.Labels().Count(), c._to.IsNone() ? 0 : 1);
        if (!c._to.IsNone()) {
            EXPECT_DOUBLE_EQ(map.Labels().Head()->_value._position._x, c._to._x + 0.5);
            EXPECT_DOUBLE_EQ(map.Labels().Head()->_value._position._y, c._to._y + 0.5);
        }
    }
}

TEST(MapReshape, ShiftLeftClearsEdgeFeaturesButKeepsRoads)
{
    Map map(6, 4);
    Hex &hex = map.GetHex(2, 1);
    hex.SetFeature(DirectionUpLeft | DirectionUp, LayerStream);
    hex.SetFeature(DirectionDownLeft, LayerFence);
    hex.SetFeature(DirectionUpLeft, LayerCut);
    hex.SetFeature(DirectionUpLeft | DirectionDownLeft, LayerRoad);
    // Moves by two columns, so (2, 1) lands on the left edge, where its left-hand sides have no
    // neighbour. Streams, fences and cuts lose those sides, while roads may run off the map.
    map.Shift(-1, 0);
    const Hex &moved = map.GetHex(0, 1);
    EXPECT_EQ(moved.Feature(LayerStream), DirectionSet(DirectionUp));
    EXPECT_TRUE(moved.Feature(LayerFence).IsEmpty());
    EXPECT_TRUE(moved.Feature(LayerCut).IsEmpty());
    EXPECT_EQ(moved.Feature(LayerRoad), DirectionSet(DirectionUpLeft | DirectionDownLeft));
}

TEST(MapReshape, ResizeKeepsTheCornerAndClearsTheNewEdges)
{
    Map map(10, 10);
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            map.SetTerrain(x, y, TerrainForest);
            for (int k : {LayerTrail, LayerStream, LayerFence, LayerEmbank})
                map.GetHex(x, y).SetFeature(DirectionAll, k);
        }
    }
    map.SetTerrain(5, 3, TerrainTown);
    for (const auto &[x, y, text] : {std::tuple{5.5, 3.5, "kept"},
                                     {5.99, 0.0, "edge"},
                                     {6.0, 1.0, "right"},
                                     {1.0, 4.0, "below"}})
        map.Labels().Append(MapLabel(x, y, 0, 0, text, 0));
    // Labels stay only where x is below 6 and y below 4: 5.99 is kept, exactly 6.0 and exactly 4.0
    // are dropped.
    map.Resize(6, 4);
    EXPECT_EQ(map.Width(), 6);
    EXPECT_EQ(map.Height(), 4);
    EXPECT_EQ(map.Terrain(5, 3), TerrainTown);
    EXPECT_EQ(map.Terrain(0, 0), TerrainForest);
    // Odd column 5 loses its right sides, and in the bottom row its Down side.
    EXPECT_EQ(map.SideFeature(5, 3, LayerStream).Value(), 1 + 16 + 32);
    // Top row, odd column: only Up-Right (2) and Down-Right (4) now lead off the map through a new
    // edge. Up stays, because the top edge has not moved.
    EXPECT_EQ(map.SideFeature(5, 0, LayerFence).Value(), 63 - 2 - 4);
    // Even columns of the bottom row lose all three lower sides.
    EXPECT_EQ(map.SideFeature(4, 3, LayerEmbank).Value(), 1 + 2 + 32);
    EXPECT_EQ(map.SideFeature(4, 2, LayerStream).Value(), 63);
    EXPECT_EQ(map.SideFeature(5, 3, LayerTrail).Value(), 63);
    EXPECT_EQ(Labels(map), "kept;edge;");
}

TEST(MapReshape, MirrorCopiesTwoSidedFeaturesAcrossTheSide)
{
    Map map(8, 8);
    map.GetHex(4, 4).SetFeature(DirectionUp, LayerRoad);
    map.GetHex(4, 4).SetFeature(DirectionDown, LayerCut);
    // The road on the Up side of (4, 4) also appears as Down on (4, 3). The cut stays on its own
    // hex, since cuts belong to one side only.
    map.MirrorAllFeatures();
    EXPECT_EQ(map.SideFeature(4, 3, LayerRoad), DirectionSet(DirectionDown));
    EXPECT_TRUE(map.SideFeature(4, 5, LayerCut).IsEmpty());
}

TEST(MapReshape, HexScannedFirstWinsAConflictingMirror)
{
    Map map(8, 8);
    map.GetHex(4, 4).SetFeature(DirectionUp, LayerRoad);
    map.GetHex(4, 3).SetFeature(DirectionDown, LayerTrail);
    // Both features lie on the same shared side. (4, 3) comes before (4, 4) in the scan, so its
    // trail is copied over and the road is removed.
    map.MirrorAllFeatures();
    EXPECT_EQ(map.SideFeature(4, 4, LayerTrail), DirectionSet(DirectionUp));
    EXPECT_TRUE(map.SideFeature(4, 4, LayerRoad).IsEmpty());
    EXPECT_EQ(map.SideFeature(4, 3, LayerTrail), DirectionSet(DirectionDown));
    EXPECT_TRUE(map.SideFeature(4, 3, LayerRoad).IsEmpty());
}

TEST(MapReshape, SetAndClearMirroredTouchBothHexesOfATwoSidedFeature)
{
    Map map(5, 5);
    map.SetFeatureMirrored(3, 2, DirectionUpLeft, LayerRail); // odd column: (2, 1)
    EXPECT_EQ(map.SideFeature(2, 1, LayerRail), DirectionSet(DirectionDownRight));
    // An embankment is one-sided, so the mirrored call leaves the hex above untouched.
    map.SetFeatureMirrored(3, 2, DirectionUp, LayerEmbank);
    EXPECT_TRUE(map.SideFeature(3, 1, LayerEmbank).IsEmpty());
    map.SetFeatureMirrored(0, 0, DirectionUp, LayerRoad); // off the map: this hex only
    EXPECT_EQ(map.SideFeature(0, 0, LayerRoad), DirectionSet(DirectionUp));
    // Clearing works from either hex: the rail was set from (3, 2) and is removed here from (2,
    // 1).
    map.ClearFeatureMirrored(2, 1, DirectionDownRight, LayerRail);
    EXPECT_TRUE(map.SideFeature(3, 2, LayerRail).IsEmpty());
    EXPECT_TRUE(map.SideFeature(2, 1, LayerRail).IsEmpty());
}

TEST(MapReshape, PasteCopiesHexesInsertsLabelsInTextOrderAndMirrors)
{
    Map map(10, 10);
    map.Labels().Append(MapLabel(1, 1, 0, 0, "Beta", 0));
    map.Labels().Append(MapLabel(2, 2, 0, 0, "Mill", 0));
    Map other(4, 4);
    other.SetTerrain(3, 3, TerrainTown);
    other.SetTerrain(0, 0, TerrainMarsh);
    other.GetHex(0, 1).SetFeature(DirectionUp, LayerStream);
    other.Labels().Append(MapLabel(4, 2, 0, 0, "Ridge", 0)); // lands on x = width
    other.Labels().Append(MapLabel(1, 1, 0, 0, "Alpha", 0));
    other.Labels().Append(MapLabel(4.5, 1, 0, 0, "Gone", 0)); // beyond the edge
    // The column offset is even, which keeps the parity of the pasted hexes. Ridge lands on x =
    // 10, which Paste still accepts, and Gone on 10.5, which it drops.
    map.Paste(other, 6, 0);
    EXPECT_EQ(map.Terrain(9, 3), TerrainTown);
    EXPECT_EQ(map.Terrain(6, 0), TerrainMarsh);
    EXPECT_EQ(map.SideFeature(6, 0, LayerStream), DirectionSet(DirectionDown)); // mirrored
    EXPECT_EQ(Labels(map), "Alpha;Beta;Mill;Ridge;");

    // Works on a copy so that CropLabels and ShiftLabels each start from the list with Ridge on
    // the border. Both are stricter than Paste and remove a label at x equal to the width.
    Map cropped = map;
    cropped.CropLabels();
    EXPECT_EQ(Labels(cropped), "Alpha;Beta;Mill;");
    map.ShiftLabels(0, 0);
    EXPECT_EQ(Labels(map), "Alpha;Beta;Mill;");
}

TEST(MapReshape, PasteOfAMapIntoItselfEnds)
{
    Map map(4, 4);
    map.SetTerrain(0, 0, TerrainWater);
    map.Labels().Append(MapLabel(0.5, 0.5, 0, 0, "B", 0));
    map.Labels().Append(MapLabel(1.5, 0.5, 0, 0, "A", 0));
    // Source and target lists are the same object, so a walk that also met the labels it had just
    // inserted would not end. The list starts as B, A: the pasted B finds no later text and goes
    // last, the pasted A goes before the first B.
    map.Paste(map, 2, 0);
    EXPECT_EQ(map.Terrain(2, 0), TerrainWater);
    EXPECT_EQ(Labels(map), "A;B;A;B;");
}

TEST(MapReshape, ElevationExpansionAndNormalisation)
{
    Map map(3, 1);
    map.SetElevationLevel(0, 0, 5);
    map.SetElevationLevel(1, 0, 13);
    map.SetElevationLevel(2, 0, 40);
    map.ExpandHalfContours(); // no half contours: nothing changes
    EXPECT_EQ(map.ElevationLevel(0, 0), 5);
    map.SetElevationScale(0, 30, 1);
    // Levels double and the interval halves, so heights stay the same: 5 * 30 and 10 * 15 are both
    // 150.
    map.ExpandHalfContours();
    EXPECT_EQ(map.ElevationLevel(0, 0), 10);
    EXPECT_EQ(map.ContourInterval(), 15);

    Map scaled = map;
    scaled.NormaliseElevations(true);
    EXPECT_EQ(scaled.ElevationLevel(0, 0), 49);  // 10 * 128 / 26
    EXPECT_EQ(scaled.ElevationLevel(1, 0), 128); // 26 * 128 / 26
    // The lowest level, 10, is taken off first: 10, 26 and 80 become 0, 16 and 70.
    map.NormaliseElevations(false);
    EXPECT_EQ(map.ElevationLevel(0, 0), 0);
    EXPECT_EQ(map.ElevationLevel(1, 0), 16);
    EXPECT_EQ(map.ElevationLevel(2, 0), 26); // 70 capped
}

TEST(Map, ClearLeavesOneDefaultHex)
{
    Map map(5, 5);
    // Each setting gets a value other than its default, so the checks below fail if Clear leaves
    // one alone.
    map.SetElevationScale(200, 10, 1);
    map.SetDisplay(2, 3);
    map.SetTerrain(0, 0, TerrainWater);
    map.GetHex(0, 0).SetFeature(DirectionDown, LayerRoad);
    map.Clear();
    EXPECT_EQ(map.Width(), 1);
    EXPECT_EQ(map.Height(), 1);
    EXPECT_EQ(map.GetHex(0, 0), Hex());
    EXPECT_EQ(map.ContourInterval(), 30);
    EXPECT_EQ(map.BaseElevation(), 0);
    EXPECT_EQ(map.HalfContours(), 0);
    EXPECT_EQ(map.ShadingMode(), 0);
    EXPECT_EQ(map.CompassOrientation(), 0);
}

TEST(Map, CopiesAreIndependent)
{
    Map map(3, 3);
    map.SetTerrain(1, 1, TerrainRough);
    map.Labels().Append(MapLabel(1, 1, 0, 0, "Hill", 0));
    Map copy(map);
    copy.SetTerrain(1, 1, TerrainMarsh);
    copy.Labels().Append(MapLabel(2, 2, 0, 0, "Ford", 0));
    EXPECT_EQ(map.Terrain(1, 1), TerrainRough);
    EXPECT_EQ(map.Labels().Count(), 1);
    // Self-assignment must not release the grid before copying from it.
    map = map;
    EXPECT_EQ(map.Terrain(1, 1), TerrainRough);
}

} // namespace
