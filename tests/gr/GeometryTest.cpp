// Hex geometry per zoom level: the constants, hex centres and pixels both ways, the visible hex
// range, the outlines with their contour flags and the 3D corner pulls, label anchors, cursors.

#include "gr/Geometry.h"

#include "src/Base/Map.h"
#include "tests/GameHome.h"
#include "tests/common/platform/TestApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives the tests a geometry at a chosen zoom level with its cursor slots readable. The level goes
// straight into the base's field, so an out-of-range one such as 7 or -1 reaches the getters as it
// is. The geometry works on the map passed by pointer, so that map must outlive it, and a test may
// change elevations or shading between two calls on one object.
class GeometryAt : public Geometry
{
public:
    explicit GeometryAt(Map *map, int level = 1)
        : Geometry(map)
    {
        // Set in the body because the field belongs to the base class, which a derived initializer
        // list cannot reach; it replaces whatever level the base constructor chose.
        _zoom = level;
    }
    // Needs no other call after it: the next query already answers for the new level.
    void SetZoom(int level) { _zoom = level; }
    // An empty slot means that no cursor was made for it. The index is not checked.
    const std::optional<QCursor> &Cursor(std::size_t i) const { return _cursors[i]; }
};

Map BlankMap(int width, int height)
{
    // The tests count on a new map being level at height 0: the expected centres at levels 3 and 4
    // contain no lift.
    return Map(width, height);
}

// One row of expected values. They are written out instead of derived, because the halves follow
// no single rounding: a pitch of 13 has the half 7, while 55 has 27.
struct LevelCase
{
    // The rows for 7 and -1 repeat the numbers of level 1, which is what a level outside 0 to 4
    // falls back to.
    int _level;
    // In the order of the checks below: RowHeight, HalfRowHeight, QuarterWidth, ColumnPitch,
    // HalfColumnPitch, ElevationStep, CliffShiftX, CliffShiftY and TopMargin. The initializers are
    // positional, so a field moved here silently shifts every row of the table.
    int _rh, _h, _q, _p, _hp, _s, _kx, _ky, _tm;
    QPoint _centre_00; // hex (0, 0)
    QPoint _centre_10; // hex (1, 0)
};

// The table of the levels as written down, with centres worked out by hand.
constexpr std::array LevelCases = {
    LevelCase{0, 15, 8, 4, 13, 7, 0, 0, 0, 8, {13, 23}, {26, 16}},
    LevelCase{1, 30, 15, 8, 26, 13, 0, 0, 0, 15, {26, 45}, {52, 30}},
    LevelCase{2, 60, 30, 16, 52, 26, 0, 0, 0, 30, {52, 90}, {104, 60}},
    LevelCase{3, 32, 16, 18, 55, 27, 4, 3, 3, 48, {55, 80}, {110, 64}},
    LevelCase{4, 64, 32, 37, 111, 55, 8, 7, 5, 96, {111, 160}, {222, 128}},
    LevelCase{7, 30, 15, 8, 26, 13, 0, 0, 0, 15, {26, 45}, {52, 30}},
    LevelCase{-1, 30, 15, 8, 26, 13, 0, 0, 0, 15, {26, 45}, {52, 30}},
};

class GeometryTest : public ::testing::Test
{
protected:
    // A home of no art: the logs of the missing cursors go to its log files.
    void SetUp() override { _home.Enter("geometry"); }
    void TearDown() override { _home.Leave(); }

    // Declared before the home, so the application exists before anything else in the fixture; Qt
    // needs one before pixmaps and cursors can be made.
    QApplication &_app = TestApplication();
    GameHome _home;
};

TEST_F(GeometryTest, EachLevelHasItsConstantsAndCentres)
{
    Map map = BlankMap(10, 8);
    for (const LevelCase &c : LevelCases) {
        SCOPED_TRACE("level " + std::to_string(c._level));
        GeometryAt g(&map, c._level);
        EXPECT_EQ(g.RowHeight(), c._rh);
        EXPECT_EQ(g.HalfRowHeight(), c._h);
        EXPECT_EQ(g.QuarterWidth(), c._q);
        EXPECT_EQ(g.ColumnPitch(), c._p);
        EXPECT_EQ(g.HalfColumnPitch(), c._hp);
        EXPECT_EQ(g.ElevationStep(), c._s);
        EXPECT_EQ(g.CliffShiftX(), c._kx);
        EXPECT_EQ(g.CliffShiftY(), c._ky);
        EXPECT_EQ(g.TopMargin(), c._tm);
        // An even column sits half a row lower than an odd one. At level 1 hex (0, 0) has y = 15
        // margin + 30 = 45, and hex (1, 0) has 15 + 15 = 30.
        EXPECT_EQ(g.HexCentre(0, 0), c._centre_00);
        EXPECT_EQ(g.HexCentre(1, 0), c._centre_10);
        // Ten columns take eleven pitches, since the centre of column 0 already lies one pitch in:
        // 26 * 11 = 286 at level 1.
        EXPECT_EQ(g.MapPixelWidth(), c._p * 11);
        // Eight rows take nine row heights plus the top margin: 30 * 9 + 15 = 285 at level 1.
        EXPECT_EQ(g.MapPixelHeight(), c._rh * 9 + c._tm);
        // A hex maps back to itself from its centre.
        EXPECT_EQ(g.PixelToHex(c._centre_00.x(), c._centre_00.y()), HexCoord(0, 0));
        EXPECT_EQ(g.PixelToHex(c._centre_10.x(), c._centre_10.y()), HexCoord(1, 0));
    }
}

TEST_F(GeometryTest, OddnessOfANegativeColumnIsItsSign)
{
    // In C++ -1 % 2 is -1, so an oddness test written as "== 1" would take column -1 for even and
    // put it half a row too low.
    Map map = BlankMap(4, 4);
    GeometryAt g(&map, 1);
    // Column -1 is odd: half a row higher than column -2, which is even.
    EXPECT_EQ(g.HexCentre(-1, 2), QPoint(0, 15 + 60 + 15));
    EXPECT_EQ(g.HexCentre(-2, 2), QPoint(-26, 30 + 60 + 15));
}

TEST_F(GeometryTest, ElevationLiftsOnlyTheObliqueLevels)
{
    Map map = BlankMap(4, 4);
    map.SetElevationLevel(2, 1, 2);
    Map flat = BlankMap(4, 4);
    // Height 2 times the elevation step of each level: 2 * 4 = 8 at level 3 and 2 * 8 = 16 at
    // level 4; the flat levels have a step of 0.
    const std::array<int, 5> lifts = {0, 0, 0, 8, 16};
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        GeometryAt g(&map, level);
        GeometryAt f(&flat, level);
        // Comparing with a level map of the same size isolates the lift from the margin and the
        // row offsets. A lift moves the centre up, so it is subtracted from y.
        EXPECT_EQ(g.HexCentreY(2, 1), f.HexCentreY(2, 1) - lifts[static_cast<std::size_t>(level)]);
        EXPECT_EQ(g.HexCentreX(2, 1), f.HexCentreX(2, 1));
    }
}

TEST_F(GeometryTest, PixelsOffTheMapGiveTheNearestEdge)
{
    Map map = BlankMap(6, 5);
    for (int level : {0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE(level);
        GeometryAt g(&map, level);
        EXPECT_EQ(g.PixelToHex(-500, -500), HexCoord(0, 0));
        // Only x is off the map here, so the row must still come from y; the next check does the
        // reverse and keeps the column.
        EXPECT_EQ(g.PixelToHex(-1, g.HexCentreY(0, 3)), HexCoord(0, 3));
        EXPECT_EQ(g.PixelToHex(g.HexCentreX(2, 0), -40), HexCoord(2, 0));
        EXPECT_EQ(g.PixelToHex(5000, 5000), HexCoord(5, 4));
        // The height is taken from column 1 because the last column, 5, is odd too; the centre of
        // an even column would lie on the border between two rows of column 5.
        EXPECT_EQ(g.PixelToHex(g.MapPixelWidth() + 3, g.HexCentreY(1, 2)), HexCoord(5, 2));
        EXPECT_EQ(g.PixelToHex(g.HexCentreX(3, 0), g.MapPixelHeight() + 9), HexCoord(3, 4));
    }
}

TEST_F(GeometryTest, ALiftedHexOwnsThePixelsOfItsRaisedTop)
{
    Map map = BlankMap(5, 6);
    // Height 2 at level 3 lifts the hex by 8 pixels, so its top side moves from y 160 to 152 and
    // covers the lowest pixels of hex (2, 2).
    map.SetElevationLevel(2, 3, 2);
    GeometryAt g(&map, 3);
    // Flat, the hex (2, 3) would have its centre at 32 + 96 + 48 = 176 and its top at 160.
    EXPECT_EQ(g.HexCentreY(2, 3), 176 - 8);
    const int x = g.HexCentreX(2, 3);
    // Exactly the 8 rows gained by the lift; y 151, checked after the loop, is the first one that
    // still belongs to the hex above.
    for (int y = 152; y < 160; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(g.PixelToHex(x, y), HexCoord(2, 3)); // the band says (2, 2)
    }
    EXPECT_EQ(g.PixelToHex(x, 151), HexCoord(2, 2));
    // At a flat level the same pixels belong to the hex above.
    g.SetZoom(1);
    // At level 1 the centre of (2, 3) is at y 135 and its top side at 120, unlifted, so 16 pixels
    // above the centre is y 119, just inside (2, 2).
    EXPECT_EQ(g.PixelToHex(g.HexCentreX(2, 3), g.HexCentreY(2, 3) - 16), HexCoord(2, 2));
}

// Every pixel inside some hex of the block maps to a hex that holds it, at every level.
void ExpectEveryPixelInItsHex(GeometryAt &g, const Map &map)
{
    // Counted so that the check cannot pass by finding no pixel inside a hex at all.
    int checked = 0;
    // The margin of 10 pixels around the map brings in outlines that reach past its edge; pixels
    // that no hex holds are skipped below.
    for (int y = -10; y < g.MapPixelHeight() + 10; ++y) {
        for (int x = -10; x < g.MapPixelWidth() + 10; ++x) {
            bool inside = false;
            for (int c = 0; c < map.Width() && !inside; ++c)
                for (int r = 0; r < map.Height() && !inside; ++r)
                    inside = g.HexHolds(c, r, x, y);
            if (!inside) continue;
            ++checked;
            const HexCoord hex = g.PixelToHex(x, y);
            // Asks only that the answer holds the pixel, not that it is the first hex found above,
            // so where outlines share a pixel either hex will do. The assertion leaves this helper
            // alone: a caller goes on with its next check.
            ASSERT_TRUE(g.HexHolds(hex._x, hex._y, x, y))
                << "pixel " << x << "," << y << " gave " << hex._x << "," << hex._y;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(GeometryTest, EveryPixelOfABlockMapsToAHexThatHoldsIt)
{
    Map map = BlankMap(7, 6);
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        GeometryAt g(&map, level);
        ExpectEveryPixelInItsHex(g, map);
        // Being held by a hex is not enough for a centre, which must give exactly its own hex.
        for (int c = 0; c < map.Width(); ++c)
            for (int r = 0; r < map.Height(); ++r)
                EXPECT_EQ(g.PixelToHex(g.HexCentreX(c, r), g.HexCentreY(c, r)), HexCoord(c, r));
    }
}

TEST_F(GeometryTest, APixelNearASlantedSideGoesToTheHexBeside)
{
    Map map = BlankMap(6, 6);
    GeometryAt g(&map, 1);
    // Hex (2, 2) has its top-right corner at x 78 + 8 and its column band ends at 78 + 13: the
    // pixel (90, 91) lies in the band of column 2, but inside hex (3, 2) beside it.
    ASSERT_EQ(g.HexCentre(2, 2), QPoint(78, 105));
    EXPECT_FALSE(g.HexHolds(2, 2, 90, 91));
    // Column 3 is odd, so hex (3, 2) has its centre at (104, 90) and its left corner at (86, 90):
    // its lower left side passes left of the pixel.
    EXPECT_TRUE(g.HexHolds(3, 2, 90, 91));
    EXPECT_EQ(g.PixelToHex(90, 91), HexCoord(3, 2));
    EXPECT_EQ(g.PixelToHex(86, 91), HexCoord(2, 2));
    // At level 4 the band reaches 18 pixels past the top-right corner (370).
    g.SetZoom(4);
    ASSERT_EQ(g.HexCentre(2, 2), QPoint(333, 288));
    EXPECT_EQ(g.PixelToHex(387, 257), HexCoord(3, 2));
    EXPECT_EQ(g.PixelToHex(370, 257), HexCoord(2, 2));
}

TEST_F(GeometryTest, EveryPixelIsInItsHexOnGentleSlopesIn3D)
{
    Map map = BlankMap(7, 7);
    // The fixed seed gives the same heights on every run, since the output of this generator is
    // laid down by the C++ standard.
    std::mt19937 random(5);
    for (int c = 0; c < map.Width(); ++c)
        for (int r = 0; r < map.Height(); ++r)
            map.SetElevationLevel(c, r, static_cast<int>(random() % 2) + r / 3);
    // Only the oblique levels are tried, as elevation moves nothing at the flat ones. The slope is
    // kept gentle: a height is 0 or 1 plus a third of the row, so hexes one row apart differ by at
    // most 2.
    for (int level : {3, 4}) {
        SCOPED_TRACE(level);
        GeometryAt g(&map, level);
        ExpectEveryPixelInItsHex(g, map);
    }
}

// Brute force: the hexes whose outline holds a pixel of the rectangle.
std::vector<HexCoord> Touching(const Geometry &g, const Map &map, int x, int y, int w, int h)
{
    // Tries each pixel of the rectangle against each hex, with the right and bottom ends excluded.
    // It shares only HexHolds with the range under test, so a wrong shortcut in the range shows up
    // as a hex left out.
    std::vector<HexCoord> hexes;
    for (int c = 0; c < map.Width(); ++c) {
        for (int r = 0; r < map.Height(); ++r) {
            bool touches = false;
            for (int py = y; py < y + h && !touches; ++py)
                for (int px = x; px < x + w && !touches; ++px)
                    touches = g.HexHolds(c, r, px, py);
            if (touches) hexes.emplace_back(c, r);
        }
    }
    return hexes;
}

TEST_F(GeometryTest, VisibleRangeCoversEveryHexTouchingTheRectangle)
{
    // One generator feeds all the modes, levels and trials, so an extra draw anywhere changes
    // every case after it.
    std::mt19937 random(11);
    for (int mode = 0; mode < Map::ShadingModeCount; ++mode) {
        // Shading mode 2 has no oblique view.
        const int last_level = mode == 2 ? 2 : 4;
        for (int level = 0; level <= last_level; ++level) {
            Map map = BlankMap(9, 8);
            map.SetDisplay(mode, 0);
            for (int c = 0; c < map.Width(); ++c)
                for (int r = 0; r < map.Height(); ++r)
                    map.SetElevationLevel(c, r, static_cast<int>(random() % 3));
            GeometryAt g(&map, level);
            // Unsigned, so that the remainder below stays unsigned; it is cast back to int before
            // 20 is taken off, which would otherwise wrap around for small values.
            const auto width = static_cast<unsigned>(g.MapPixelWidth());
            const auto height = static_cast<unsigned>(g.MapPixelHeight());
            for (int trial = 0; trial < 40; ++trial) {
                // Starts from -20 up to 21 pixels short of the map's width, so some rectangles
                // hang over the left or top edge and others over the right or bottom.
                const int x = static_cast<int>(random() % width) - 20;
                const int y = static_cast<int>(random() % height) - 20;
                const int w = 1 + static_cast<int>(random() % 90);
                const int h = 1 + static_cast<int>(random() % 90);
                SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level) +
                             " rect " + std::to_string(x) + "," + std::to_string(y) + " " +
                             std::to_string(w) + "x" + std::to_string(h));
                const HexRange range = g.VisibleHexRange(x, y, w, h);
                // The range must stay within the grid even for a rectangle that hangs over an
                // edge, so that a loop over it needs no bounds check of its own.
                EXPECT_GE(range._column, 0);
                EXPECT_GE(range._row, 0);
                EXPECT_LE(range._column + range._columns, map.Width());
                EXPECT_LE(range._row + range._rows, map.Height());
                // The range may hold hexes that do not touch the rectangle; only one left out is
                // an error.
                for (const HexCoord &hex : Touching(g, map, x, y, w, h)) {
                    EXPECT_TRUE(hex._x >= range._column &&
                                hex._x < range._column + range._columns && hex._y >= range._row &&
                                hex._y < range._row + range._rows)
                        << "hex " << hex._x << "," << hex._y << " left out";
                }
            }
        }
    }
}

TEST_F(GeometryTest, ShadedMapsWidenTheRangeByOneBefore)
{
    // With 20 by 20 hexes the rectangle from 300 to 400 lies well inside the 546 by 645 pixels of
    // the map, so no clamping at an edge can hide the extra column and row.
    Map map = BlankMap(20, 20);
    GeometryAt g(&map, 1);
    const HexRange plain = g.VisibleHexRange(300, 300, 100, 100);
    map.SetDisplay(1, 0);
    const HexRange shaded = g.VisibleHexRange(300, 300, 100, 100);
    EXPECT_EQ(shaded._column, plain._column - 1);
    EXPECT_EQ(shaded._row, plain._row - 1);
    // One more column together with a start one earlier leaves the far end where it was; the rows
    // behave the same.
    EXPECT_EQ(shaded._columns, plain._columns + 1);
    EXPECT_EQ(shaded._rows, plain._rows + 1);
}

// The edge of a hex a segment runs along: (hex, direction index), the same for both hexes of a
// shared side.
using EdgeId = std::pair<HexCoord, int>;

EdgeId Canonical(const Map &map, HexCoord hex, int index)
{
    HexCoord other;
    // Clockwise from Up, so the opposite direction is always three further on.
    const std::array<int, 6> bits = {DirectionUp,   DirectionUpRight,  DirectionDownRight,
                                     DirectionDown, DirectionDownLeft, DirectionUpLeft};
    // A shared side is named after the smaller of its two hexes. Side 0 (Up) of (2, 3) is side (0
    // + 3) % 6 = 3 (Down) of (2, 2), and both calls give the same id. A side on the map's edge has
    // no neighbour and keeps its own hex.
    if (map.Neighbour(DirectionSet(bits[static_cast<std::size_t>(index)]), hex._x, hex._y, other) &&
        other < hex)
        return {other, (index + 3) % 6};
    return {hex, index};
}

// Which side of the hex runs from a to b, by its corners; -1 for none.
int SideOf(const Geometry::Polygon &outline, QPoint a, QPoint b)
{
    // Polygon points 0..5 are the top-left, top-right, right, bottom-right, bottom-left and left
    // corners: the sides in direction order Up, Up-Right, Down-Right, Down, Down-Left, Up-Left.
    const std::array<std::pair<int, int>, 6> sides = {
        {{0, 1}, {1, 2}, {2, 3}, {4, 3}, {5, 4}, {0, 5}}};
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const QPoint p = outline[static_cast<std::size_t>(sides[i].first)];
        const QPoint q = outline[static_cast<std::size_t>(sides[i].second)];
        // Either direction counts, because the outline may run along a side the opposite way to
        // the table.
        if ((a == p && b == q) || (a == q && b == p)) return static_cast<int>(i);
    }
    return -1;
}

TEST_F(GeometryTest, FlatOutlinesDrawEveryEdgeOnce)
{
    Map map = BlankMap(6, 5);
    // Contours change no outline in 2D: the grid's own shape skips reading the levels.
    map.SetElevationLevel(2, 2, 3);
    map.SetElevationLevel(0, 4, 2);
    map.SetElevationLevel(5, 0, 1);
    map.SetElevationLevel(5, 4, 4);
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        GeometryAt g(&map, level);
        std::map<EdgeId, int> drawn;
        for (int c = 0; c < map.Width(); ++c) {
            for (int r = 0; r < map.Height(); ++r) {
                const Geometry::Polygon outline = g.HexPolygon(c, r);
                const HexOutline line = g.HexOutlineEdges(c, r);
                // Written as i + 1 < count because count - 1 would wrap around for an empty
                // outline.
                for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(line._count); ++i) {
                    const int side = SideOf(outline, line._points[i], line._points[i + 1]);
                    ASSERT_GE(side, 0) << "hex " << c << "," << r << " segment " << i;
                    ++drawn[Canonical(map, {c, r}, side)];
                }
                const HexBottom bottom = g.HexBottomEdge(c, r);
                // The bottom side is not part of the outline and is counted separately, as side 3
                // (Down).
                if (bottom._drawn) ++drawn[Canonical(map, {c, r}, 3)];
                bool flat_bottom = false;
                const HexOutline flat = g.FlatHexOutline(c, r, flat_bottom);
                // Must hold before the points are compared one by one. Contour flags are left out
                // of the comparison, since they depend on the heights.
                ASSERT_EQ(flat._count, line._count) << "hex " << c << "," << r;
                for (std::size_t i = 0; i < static_cast<std::size_t>(line._count); ++i)
                    EXPECT_EQ(flat._points[i], line._points[i]) << "hex " << c << "," << r;
                EXPECT_EQ(flat_bottom, bottom._drawn) << "hex " << c << "," << r;
            }
        }
        // Every side of every hex, counted once per shared side.
        std::map<EdgeId, int> expected;
        // Assigned, not added up, so the two hexes of a shared side leave a single entry of 1.
        // Comparing the whole maps then catches a side never drawn as well as one drawn twice.
        for (int c = 0; c < map.Width(); ++c)
            for (int r = 0; r < map.Height(); ++r)
                for (int side = 0; side < 6; ++side)
                    expected[Canonical(map, {c, r}, side)] = 1;
        EXPECT_EQ(drawn, expected);
    }
}

TEST_F(GeometryTest, FlatContourFlagsMarkEveryChangeOfLevel)
{
    Map map = BlankMap(5, 5);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            map.SetElevationLevel(x, y, 1);
    // Around the even hex (2, 2): Up is (2, 1), Up-Right (3, 2), Up-Left (1, 2).
    map.SetElevationLevel(2, 1, 2);
    map.SetElevationLevel(3, 2, 0);
    GeometryAt g(&map, 1);
    const HexOutline line = g.HexOutlineEdges(2, 2);
    ASSERT_EQ(line._count, 4);    // left corner, top-left, top-right, right corner
    // Flag i belongs to the segment from point i to point i + 1.
    EXPECT_FALSE(line._flags[0]); // Up-Left at the same level
    EXPECT_TRUE(line._flags[1]);  // Up higher: a flat level marks any difference
    EXPECT_TRUE(line._flags[2]);  // Up-Right lower
    g.SetZoom(3);
    const HexOutline oblique = g.HexOutlineEdges(2, 2);
    EXPECT_FALSE(oblique._flags[1]); // in 3D only a lower neighbour makes a contour
    EXPECT_TRUE(oblique._flags[2]);
}

// Heights of the three lower neighbours of hex (2, 2), which itself has height 1, and the outline
// they should give.
struct PullCase
{
    const char *_name;
    int _down_left;
    int _down;
    int _down_right;
    // Four points from the left corner to the right one, and a fifth when a lower neighbour adds
    // its side: Down-Left in front, Down-Right at the end.
    std::vector<QPoint> _points;
    std::vector<bool> _flags; // one per segment
    bool _bottom_drawn;
    bool _bottom_lower;
};

// Hex (2, 2) at level 3, elevation 1, centre (165, 140): corners left (128, 140), top-left
// (147, 124), top-right (183, 124), right (202, 140), bottom-left (147, 156), bottom-right
// (183, 156); a higher neighbour pulls by 3 across and 3 up per level.
const std::vector<PullCase> &PullCases()
{
    // Down-Left and Down-Right pull the left and right corners inward: two levels move (128, 140)
    // to (134, 134). Down pulls the bottom corners outward: one level moves (147, 156) to (144,
    // 153), and two move (183, 156) to (189, 150).
    static const std::vector<PullCase> cases = {
        {"AllLevel",
         1,
         1,
         1,
         {{128, 140}, {147, 124}, {183, 124}, {202, 140}},
         {false, false, false},
         false,
         false},
        {"DownLeftHigherByTwo",
         3,
         1,
         1,
         {{134, 134}, {147, 124}, {183, 124}, {202, 140}},
         {false, false, false},
         false,
         false},
        {"DownLeftLower",
         0,
         1,
         1,
         {{147, 156}, {128, 140}, {147, 124}, {183, 124}, {202, 140}},
         {true, false, false, false},
         false,
         false},
        {"DownLeftLowerDownHigher",
         0,
         2,
         1,
         {{144, 153}, {128, 140}, {147, 124}, {183, 124}, {202, 140}},
         {true, false, false, false},
         false,
         false},
        {"DownRightHigher",
         1,
         1,
         2,
         {{128, 140}, {147, 124}, {183, 124}, {199, 137}},
         {false, false, false},
         false,
         false},
        {"DownRightLowerDownHigherByTwo",
         1,
         3,
         0,
         {{128, 140}, {147, 124}, {183, 124}, {202, 140}, {189, 150}},
         {false, false, false, true},
         false,
         false},
        {"DownLower",
         1,
         0,
         1,
         {{128, 140}, {147, 124}, {183, 124}, {202, 140}},
         {false, false, false},
         true,
         true},
    };
    return cases;
}

TEST_F(GeometryTest, ObliqueCornersArePulledByHigherNeighbours)
{
    for (const PullCase &c : PullCases()) {
        SCOPED_TRACE(c._name);
        // A new map for each case, so no height carries over from the one before.
        Map map = BlankMap(5, 5);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                map.SetElevationLevel(x, y, 1);
        map.SetElevationLevel(1, 3, c._down_left); // column 2 is even: Down-Left is (1, 3)
        map.SetElevationLevel(2, 3, c._down);
        map.SetElevationLevel(3, 3, c._down_right);
        GeometryAt g(&map, 3);
        // x is 3 * 55 = 165; y is 48 + 2 * 32 + 32 = 144, less a lift of 4 for height 1. All the
        // points in the table rest on this centre.
        ASSERT_EQ(g.HexCentre(2, 2), QPoint(165, 140));
        const HexOutline line = g.HexOutlineEdges(2, 2);
        ASSERT_EQ(line._count, static_cast<int>(c._points.size()));
        for (std::size_t i = 0; i < c._points.size(); ++i)
            EXPECT_EQ(line._points[i], c._points[i]) << "point " << i;
        for (std::size_t i = 0; i < c._flags.size(); ++i)
            EXPECT_EQ(line._flags[i], c._flags[i]) << "segment " << i;
        const HexBottom bottom = g.HexBottomEdge(2, 2);
        // The ends of the bottom edge stay unpulled in every case, even where a higher Down
        // neighbour has moved the same corner in the outline.
        EXPECT_EQ(bottom._from, QPoint(147, 156));
        EXPECT_EQ(bottom._to, QPoint(183, 156));
        EXPECT_EQ(bottom._drawn, c._bottom_drawn);
        EXPECT_EQ(bottom._lower, c._bottom_lower);
    }
}

TEST_F(GeometryTest, BottomEdgeAtAFlatLevel)
{
    Map map = BlankMap(3, 3);
    map.SetElevationLevel(1, 1, 2);
    GeometryAt g(&map, 1);
    const HexBottom inner = g.HexBottomEdge(1, 1); // Down (1, 2) is lower
    EXPECT_TRUE(inner._lower);
    // Lower but not drawn: at a flat level this side already belongs to the outline of the hex
    // below. Only the last row, which has no such hex, draws its own bottom.
    EXPECT_FALSE(inner._drawn);
    const HexBottom edge = g.HexBottomEdge(1, 2); // no Down neighbour
    EXPECT_TRUE(edge._drawn);
    EXPECT_FALSE(edge._lower);
}

TEST_F(GeometryTest, PrismAndSmallHexagonsAtLevelThree)
{
    Map map = BlankMap(4, 4);
    GeometryAt g(&map, 3);
    const QPoint c = g.HexCentre(1, 1); // (110, 96)
    ASSERT_EQ(c, QPoint(110, 96));
    const Geometry::Prism prism = g.HexPrism3D(1, 1);
    // The hex's six corners with the lower half set 8 pixels down: the left and right corners
    // appear twice, at y 96 and 104, and the bottom side moves from 112 to 120. The ninth point
    // repeats the first to close the shape.
    const Geometry::Prism expected = {{{92, 80},
                                       {128, 80},
                                       {147, 96},
                                       {147, 104},
                                       {128, 120},
                                       {92, 120},
                                       {73, 104},
                                       {73, 96},
                                       {92, 80}}};
    EXPECT_EQ(prism, expected);
    EXPECT_EQ(g.HexOutline3D(1, 1)[0], QPoint(112, 85));
    EXPECT_EQ(g.HexOutline3DTurned(1, 1)[0], QPoint(117, 90));
    // Point 5 of the turned hexagon coincides with point 0 of the plain one.
    EXPECT_EQ(g.HexOutline3DTurned(1, 1)[5], QPoint(112, 85));
    EXPECT_EQ(g.HexOutline3DWide(1, 1)[1], QPoint(129, 96));
    g.SetZoom(4);
    // Point 4 lies opposite point 1, and level 4 doubles the sizes: 19 pixels to the right at
    // level 3 become 38 to the left here.
    EXPECT_EQ(g.HexOutline3DWide(1, 1)[4] - g.HexCentre(1, 1), QPoint(-38, 0));
}

TEST_F(GeometryTest, ALabelAtAHexMiddleLandsOnItsCentre)
{
    Map map = BlankMap(8, 8);
    // Height 5 on one of the sampled hexes makes the check cover the lift too: a label that
    // ignored it would be 20 pixels off at level 3.
    map.SetElevationLevel(3, 4, 5);
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        GeometryAt g(&map, level);
        for (const HexCoord hex : {HexCoord(0, 0), HexCoord(3, 4), HexCoord(6, 2)}) {
            // Exact at levels 1 and 2; elsewhere the odd pitches (13, 55, 111) and the half row
            // of 8 for 15 leave up to a pixel out.
            const int slack = level == 1 || level == 2 ? 0 : 1;
            EXPECT_NEAR(g.LabelPixelX(hex._x + 0.5), g.HexCentreX(hex._x, hex._y), slack);
            EXPECT_NEAR(g.LabelPixelY(hex._x + 0.5, hex._y + 0.5), g.HexCentreY(hex._x, hex._y),
                        slack);
        }
    }
}

TEST_F(GeometryTest, ALabelOffTheMapTakesTheNearestHexsLift)
{
    Map map = BlankMap(4, 3);
    map.SetElevationLevel(3, 2, 4); // the bottom-right corner
    map.SetElevationLevel(0, 0, 1);
    // At level 4 each height lifts by 8 pixels. The row part is 7.5 * 64 = 480 and -2.5 * 64 =
    // -160, with the margin of 96 added to both; neither sum contains the extra half row of 32
    // that an even column gets.
    GeometryAt g(&map, 4);
    // Beyond the bottom-right corner: the corner's lift of 32, no reading outside the grid.
    EXPECT_EQ(g.LabelPixelY(9.5, 7.5), 480 + 96 - 32);
    // Before the top-left corner: the corner's lift of 8.
    EXPECT_EQ(g.LabelPixelY(-3.5, -2.5), -160 + 96 - 8);
}

TEST_F(GeometryTest, CursorsComeFromTheResourcePictures)
{
    // The fixture's home has no art and must be left before another is entered. TearDown calls
    // Leave on it a second time.
    _home.Leave();
    Map map = BlankMap(2, 2);
    {
        GameHome home;
        home.Enter("geometry-cursors", HomeArt::Probe);
        // The cursors are made while the geometry is constructed, so the home with the art has to
        // be entered first.
        GeometryAt g(&map);
        for (std::size_t i = 0; i < CursorArts.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(g.Cursor(i).has_value());
            EXPECT_EQ(g.Cursor(i)->hotSpot(), QPoint(CursorArts[i]._hot_x, CursorArts[i]._hot_y));
            EXPECT_EQ(g.Cursor(i)->pixmap().size(),
                      QSize(CursorArts[i]._size, CursorArts[i]._size));
        }
        // This slot has no picture of its own and stays empty even with the art in place.
        EXPECT_FALSE(g.Cursor(6).has_value());
        home.Leave();
    }
    GameHome bare;
    bare.Enter("geometry-no-cursors");
    // Without art the geometry is still constructed and every slot is simply empty.
    GeometryAt g(&map);
    for (std::size_t i = 0; i < XCScroller::CursorCount; ++i)
        EXPECT_FALSE(g.Cursor(i).has_value());
    bare.Leave();
}

} // namespace
