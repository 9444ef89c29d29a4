/*
 * Checks the dice, the hex coordinate type and the plane geometry that movement, facing and line
 * of sight rest on. Hand-worked tables come first, then sweeps that compare each function with a
 * second, slower way to the same answer: distances between centres, a breadth-first walk, angles,
 * corner positions or points sampled along a line. The helpers between the tests supply those
 * second answers. Random sweeps use fixed seeds and count what they examined, so that a sweep
 * which skips nearly everything fails.
 */
#include "src/Base/Misc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Before any battle is created or loaded the program shows no units and no finished battle.
TEST(GameMarks, BothClearAtStart)
{
    // Both are globals, so this holds only while no test run earlier in the same process has set
    // them.
    EXPECT_FALSE(_game_ready);
    EXPECT_FALSE(_game_ended);
}

TEST(Dice, StaysWithinOneToN)
{
    SetRandomSeed(12345);
    bool seen_low = false;
    bool seen_high = false;
    for (int i = 0; i < 2000; ++i) {
        const int roll = Dice(6);
        ASSERT_GE(roll, 1);
        ASSERT_LE(roll, 6);
        seen_low |= roll == 1;
        seen_high |= roll == 6;
    }
    // Staying in range is not enough: a die that never reached 1 or 6 would pass the loop.
    EXPECT_TRUE(seen_low && seen_high);
}

TEST(Dice, SameSeedSameRolls)
{
    SetRandomSeed(99);
    const int a = Dice(100);
    const int b = Dice(100);
    SetRandomSeed(99);
    EXPECT_EQ(Dice(100), a);
    EXPECT_EQ(Dice(100), b);
    // The flag has to be given to both the seeding and the roll for the roll to repeat.
    SetRandomSeed(7, true);
    const int weather = Dice(100, true);
    SetRandomSeed(7, true);
    EXPECT_EQ(Dice(100, true), weather);
}

TEST(Dice, FirstRollFromSeedZero)
{
    // Seed 0 gives 12345 / 2^31 first: a six-sided die shows 1.
    SetRandomSeed(0);
    // The fraction is about 0.0000057; six times that is still below 1, so the roll takes the
    // lowest face.
    EXPECT_EQ(Dice(6), 1);
    EXPECT_EQ(Global_RandomSC.Seed(), 12345);
}

// Clockwise from Up. The order matters: the sector test takes the first and last match from it,
// and the side tests index their corner table in step with it.
constexpr std::array<int, 6> SixDirections = {DirectionUp,   DirectionUpRight,  DirectionDownRight,
                                              DirectionDown, DirectionDownLeft, DirectionUpLeft};

TEST(HexCoord, DefaultIsNoHexAndTextRoundTrips)
{
    const HexCoord none;
    EXPECT_TRUE(none.IsNone());
    EXPECT_EQ(none, HexCoord(-1, -1));
    // A coordinate off the map is not the same as no hex; only the pair (-1, -1) stands for that.
    EXPECT_FALSE(HexCoord(0, -1).IsNone());
    EXPECT_EQ(_torpedo_hex, HexCoord(-1, -1));

    std::ostringstream out;
    out << HexCoord(3, 12);
    EXPECT_EQ(out.str(), "3 12");
    std::istringstream in(" 7\n 4 9");
    HexCoord read;
    in >> read;
    // The numbers may be separated by line ends as well as blanks.
    EXPECT_EQ(read, HexCoord(7, 4));
    HexCoord partial(1, 1);
    in >> partial;
    // Only the 9 is left, so the second number is missing. The read fails and the target keeps its
    // old value instead of taking half a coordinate.
    EXPECT_FALSE(in);
    EXPECT_EQ(partial, HexCoord(1, 1));
}

TEST(NeighbourHex, SixNeighboursOfAnEvenAndAnOddColumn)
{
    struct Case
    {
        int _x;
        int _y;
        int _direction;
        HexCoord _neighbour;
    };
    // Even columns lie half a row lower than odd ones. The right-hand neighbours of (2, 5) are
    // therefore in rows 5 and 6, those of (3, 5) in rows 4 and 5.
    const std::array cases = {
        Case{2, 5, DirectionUp, {2, 4}},        Case{2, 5, DirectionUpRight, {3, 5}},
        Case{2, 5, DirectionDownRight, {3, 6}}, Case{2, 5, DirectionDown, {2, 6}},
        Case{2, 5, DirectionDownLeft, {1, 6}},  Case{2, 5, DirectionUpLeft, {1, 5}},
        Case{3, 5, DirectionUp, {3, 4}},        Case{3, 5, DirectionUpRight, {4, 4}},
        Case{3, 5, DirectionDownRight, {4, 5}}, Case{3, 5, DirectionDown, {3, 6}},
        Case{3, 5, DirectionDownLeft, {2, 5}},  Case{3, 5, DirectionUpLeft, {2, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c._x << "," << c._y << " " << c._direction);
        HexCoord n;
        ASSERT_TRUE(NeighbourHex(c._direction, c._x, c._y, 10, 10, n));
        EXPECT_EQ(n, c._neighbour);
    }
}

TEST(NeighbourHex, RefusesOffTheMapAndNonDirections)
{
    struct Case
    {
        int _x;
        int _y;
        int _direction;
        bool _on_map;
    };
    // On a map 6 wide and 4 high the parity decides what an edge costs: in the top row an odd
    // column loses all three upper sides but an even one can still go Up-Right, and in the bottom
    // row it is the other way round. Zero and combined directions are refused even in the middle
    // of the map.
    constexpr std::array cases = {
        Case{0, 0, DirectionUp, false},
        Case{0, 0, DirectionUpLeft, false},
        Case{0, 0, DirectionDownLeft, false},
        Case{0, 0, DirectionUpRight, true},
        Case{0, 0, DirectionDownRight, true},
        Case{0, 0, DirectionDown, true},
        Case{1, 0, DirectionUp, false},
        Case{1, 0, DirectionUpRight, false},
        Case{1, 0, DirectionUpLeft, false},
        Case{1, 0, DirectionDownLeft, true},
        Case{4, 3, DirectionDown, false},
        Case{4, 3, DirectionDownLeft, false},
        Case{4, 3, DirectionDownRight, false},
        Case{4, 3, DirectionUpRight, true},
        Case{5, 3, DirectionDownRight, false},
        Case{5, 3, DirectionUpRight, false},
        Case{5, 3, DirectionDownLeft, true},
        Case{2, 2, DirectionNone, false},
        Case{2, 2, 0, false},
        Case{2, 2, DirectionUp | DirectionDown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c._x << "," << c._y << " " << c._direction);
        // Starts with a real coordinate, so the check below shows that a refusal overwrites the
        // result with no hex.
        HexCoord n(7, 7);
        EXPECT_EQ(NeighbourHex(c._direction, c._x, c._y, 6, 4, n), c._on_map);
        if (!c._on_map) {
            EXPECT_TRUE(n.IsNone());
        }
    }
}

// Neighbouring centres are exactly one row apart; every other pair is further.
bool CentresTouch(int x1, int y1, int x2, int y2)
{
    // Adjacent columns are 0.866 apart and differ by half a row, and 0.75 + 0.25 = 1. The next
    // nearest centres are about 1.73 away, so the small tolerance only absorbs rounding.
    const double dx = HexCenterX(x2) - HexCenterX(x1);
    const double dy = HexCenterY(x2, y2) - HexCenterY(x1, y1);
    return std::abs(std::hypot(dx, dy) - 1.0) < 1e-9;
}

// Maps whose last column is even and odd.
class SmallMap : public ::testing::TestWithParam<std::pair<int, int>>
{};

TEST_P(SmallMap, NeighboursAreTheTouchingHexesAndFromNeighbourInvertsThem)
{
    const auto [width, height] = GetParam();
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            SCOPED_TRACE(testing::Message() << "hex " << x << "," << y);
            std::set<std::pair<int, int>> found;
            for (const int direction : SixDirections) {
                HexCoord n;
                if (!NeighbourHex(direction, x, y, width, height, n)) continue;
                found.insert({n._x, n._y});
                DirectionSet back;
                back.FromNeighbour(x, y, n._x, n._y);
                // FromNeighbour recovers the direction that led here, and with the two hexes
                // exchanged it must give the opposite one.
                EXPECT_EQ(back.Value(), direction);
                back.FromNeighbour(n._x, n._y, x, y);
                EXPECT_EQ(back, DirectionSet(direction).Opposite());
            }
            std::set<std::pair<int, int>> touching;
            for (int x2 = 0; x2 < width; ++x2) {
                for (int y2 = 0; y2 < height; ++y2) {
                    // Tries every hex of the map, the start included; a pair that does not touch
                    // must give no direction, not the nearest one.
                    DirectionSet d;
                    d.FromNeighbour(x, y, x2, y2);
                    if (CentresTouch(x, y, x2, y2))
                        touching.insert({x2, y2});
                    else
                        EXPECT_EQ(d.Value(), DirectionNone) << "to " << x2 << "," << y2;
                }
            }
            EXPECT_EQ(found, touching);
        }
    }
}

TEST_P(SmallMap, DistanceIsSymmetricAndCountsTheShortestWalk)
{
    const auto [width, height] = GetParam();
    for (int x1 = 0; x1 < width; ++x1) {
        for (int y1 = 0; y1 < height; ++y1) {
            // Steps of the shortest walk to each hex, stored column by column at x * height + y;
            // -1 marks a hex not reached yet.
            std::vector<int> steps(width * height, -1);
            std::deque<HexCoord> open = {HexCoord(x1, y1)};
            steps[x1 * height + y1] = 0;
            // Breadth first: hexes leave the queue in order of their step count, so the first
            // count written to a hex is the lowest and is never replaced.
            while (!open.empty()) {
                const HexCoord h = open.front();
                open.pop_front();
                for (const int direction : SixDirections) {
                    HexCoord n;
                    if (NeighbourHex(direction, h._x, h._y, width, height, n) &&
                        steps[n._x * height + n._y] < 0) {
                        steps[n._x * height + n._y] = steps[h._x * height + h._y] + 1;
                        open.push_back(n);
                    }
                }
            }
            for (int x2 = 0; x2 < width; ++x2) {
                for (int y2 = 0; y2 < height; ++y2) {
                    SCOPED_TRACE(testing::Message()
                                 << x1 << "," << y1 << " to " << x2 << "," << y2);
                    // The walk may not leave the map while the distance formula knows no map, so
                    // equality also shows that the border never forces a detour.
                    EXPECT_EQ(HexDistance(x1, y1, x2, y2), steps[x2 * height + y2]);
                    EXPECT_EQ(HexDistance(x1, y1, x2, y2), HexDistance(x2, y2, x1, y1));
                }
            }
        }
    }
}

// Last columns 6 and 7, one even and one odd, because the two lose different neighbours at the
// right edge.
INSTANTIATE_TEST_SUITE_P(BothLastColumnParities, SmallMap,
                         ::testing::Values(std::pair{7, 6}, std::pair{8, 5}));

TEST(HexDistance, HandWorkedCases)
{
    EXPECT_EQ(HexDistance(0, 0, 1, 0), 1);
    EXPECT_EQ(HexDistance(0, 0, 1, 1), 1);
    EXPECT_EQ(HexDistance(1, 0, 0, 1), 2);
    EXPECT_EQ(HexDistance(0, 0, 4, 0), 4);
    EXPECT_EQ(HexDistance(0, 0, 0, 3), 3);
    EXPECT_EQ(HexDistance(5, 5, 5, 5), 0);
    EXPECT_EQ(HexDistance(3, 5, 9, 2), 6);
    EXPECT_EQ(HexDistance(2, 0, 2, 9), 9);
    // The centres are 5 columns and 9.5 rows apart. Five diagonal steps cover 2.5 rows on the way,
    // and 7 straight steps remain, which makes 12.
    EXPECT_EQ(HexDistance(1, 1, 6, 10), 12);
    EXPECT_EQ(HexDistance(HexCoord(6, 10), HexCoord(1, 1)), 12);
}

TEST(HexGeometry, CentresAndVertexOffsets)
{
    EXPECT_DOUBLE_EQ(HexCenterX(0), 0.0);
    // Two columns are the square root of 3 apart, with a row as the unit of length.
    EXPECT_DOUBLE_EQ(HexCenterX(2), 1.7320508075688772);
    EXPECT_DOUBLE_EQ(HexCenterY(2, 5), 5.5);
    EXPECT_DOUBLE_EQ(HexCenterY(3, 5), 5.0);
    // A negative odd column leaves remainder -1 and is placed like an even one.
    EXPECT_DOUBLE_EQ(HexCenterY(-1, 5), 5.5);

    struct Case
    {
        int _x1;
        int _x2;
        int _upper;
        int _lower;
    };
    // Over an even number of columns both offsets are 1.5 times that number, as in 4 to 0 with 6.
    // Over an odd number they differ by one, and the parity of the first column says which is
    // larger: 2 to 5 gives 4 and 5, 3 to 6 gives 5 and 4. Left and right count alike.
    constexpr std::array cases = {
        Case{2, 2, 0, 0}, Case{2, 3, 1, 2}, Case{2, 1, 1, 2}, Case{3, 4, 2, 1},
        Case{2, 4, 3, 3}, Case{3, 6, 5, 4}, Case{2, 5, 4, 5}, Case{4, 0, 6, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c._x1 << " to " << c._x2);
        EXPECT_EQ(UpperVertexOffset(c._x1, c._x2), c._upper);
        EXPECT_EQ(LowerVertexOffset(c._x1, c._x2), c._lower);
    }
}

TEST(HexSector, HandWorkedBorders)
{
    struct Case
    {
        int _x1;
        int _y1;
        int _x2;
        int _y2;
        int _first;
        int _second;
    };
    // Two equal directions mean the target lies inside one sector. On a border the pair is given
    // in clockwise order: from (2, 5) to (3, 7) the centre is 60 degrees below the horizontal,
    // halfway between Down-Right and Down.
    constexpr std::array cases = {
        Case{2, 5, 4, 5, DirectionUpRight, DirectionDownRight},
        Case{2, 5, 3, 5, DirectionUpRight, DirectionUpRight},
        Case{3, 5, 4, 5, DirectionDownRight, DirectionDownRight},
        Case{2, 5, 3, 7, DirectionDownRight, DirectionDown},
        Case{2, 5, 3, 8, DirectionDown, DirectionDown},
        Case{2, 5, 3, 6, DirectionDownRight, DirectionDownRight},
        Case{2, 5, 3, 4, DirectionUp, DirectionUpRight},
        Case{3, 5, 2, 3, DirectionUpLeft, DirectionUp},
        Case{3, 5, 1, 5, DirectionDownLeft, DirectionUpLeft},
        Case{3, 5, 2, 5, DirectionDownLeft, DirectionDownLeft},
        Case{2, 5, 1, 5, DirectionUpLeft, DirectionUpLeft},
        Case{2, 5, 1, 7, DirectionDown, DirectionDownLeft},
        Case{2, 5, 2, 9, DirectionDown, DirectionDown},
        Case{2, 5, 2, 1, DirectionUp, DirectionUp},
        Case{2, 5, 2, 5, DirectionNone, DirectionNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c._x1 << "," << c._y1 << " to " << c._x2 << "," << c._y2);
        const HexSectorResult r = HexSector(c._x1, c._y1, c._x2, c._y2);
        EXPECT_EQ(r._first.Value(), c._first);
        EXPECT_EQ(r._second.Value(), c._second);
    }
}

constexpr double Pi = 3.14159265358979323846;

// Degrees counter-clockwise from the right, with rows growing downwards on the map.
double CentreAngle(int x1, int y1, int x2, int y2)
{
    const double dx = HexCenterX(x2) - HexCenterX(x1);
    // The operands are reversed against dx so that up counts as positive. A hex straight below
    // gives -90, returned as 270, the angle of DirectionDown.
    const double dy = HexCenterY(x1, y1) - HexCenterY(x2, y2);
    const double a = std::atan2(dy, dx) * 180.0 / Pi;
    return a < 0 ? a + 360.0 : a;
}

// The angle each direction points at.
double DirectionAngle(int direction)
{
    switch (direction) {
    case DirectionUpRight:
        return 30;
    case DirectionUp:
        return 90;
    case DirectionUpLeft:
        return 150;
    case DirectionDownLeft:
        return 210;
    case DirectionDown:
        return 270;
    // Stands for Down-Right; the callers pass only the six single directions.
    default:
        return 330;
    }
}

double AngleBetween(double a, double b)
{
    const double d = std::abs(a - b);
    // Goes the shorter way round the circle: 350 and 30 differ by 320, which is returned as 40.
    return d > 180 ? 360 - d : d;
}

// Targets exactly on a border are common on a hex grid, and rounding could put them on either side
// of the limit. The slack makes both neighbouring sectors claim them.
constexpr double AngleSlack = 1e-9;

TEST(HexSector, AgreesWithTheAngleBetweenCentres)
{
    // Start columns of both parities are covered, with targets on all sides of the starts.
    for (int x1 = 0; x1 < 6; ++x1) {
        for (int y1 = 0; y1 < 6; ++y1) {
            for (int x2 = 0; x2 < 16; ++x2) {
                for (int y2 = 0; y2 < 16; ++y2) {
                    if (x1 == x2 && y1 == y2) continue;
                    SCOPED_TRACE(testing::Message()
                                 << x1 << "," << y1 << " to " << x2 << "," << y2);
                    const double a = CentreAngle(x1, y1, x2, y2);
                    std::vector<int> sectors; // clockwise order from Up
                    for (const int d : SixDirections) {
                        // A sector reaches 30 degrees to either side of its direction. One match
                        // means the inside of a sector, two mean a border.
                        if (AngleBetween(a, DirectionAngle(d)) <= 30 + AngleSlack)
                            sectors.push_back(d);
                    }
                    ASSERT_FALSE(sectors.empty());
                    int first = sectors.front();
                    int second = sectors.back();
                    // The Up-Left / Up border wraps round the start of the clockwise order.
                    if (first == DirectionUp && second == DirectionUpLeft) std::swap(first, second);
                    const HexSectorResult r = HexSector(x1, y1, x2, y2);
                    EXPECT_EQ(r._first.Value(), first);
                    EXPECT_EQ(r._second.Value(), second);
                }
            }
        }
    }
}

TEST(IsFacing, HandWorkedCases)
{
    EXPECT_TRUE(IsFacing(4, 4, DirectionUp, 4, 2));
    EXPECT_FALSE(IsFacing(4, 4, DirectionUp, 4, 6));
    EXPECT_TRUE(IsFacing(4, 4, DirectionDown, 4, 6));
    // The neighbours on either side of the facing are in the arc, the others are not.
    EXPECT_TRUE(IsFacing(4, 4, DirectionUp, 5, 4));
    EXPECT_TRUE(IsFacing(4, 4, DirectionUp, 3, 4));
    EXPECT_FALSE(IsFacing(4, 4, DirectionUp, 5, 5));
    // (6, 4) lies in the facing direction itself, (5, 5) is 60 degrees off and just inside, (4, 4)
    // is 120 degrees off.
    EXPECT_TRUE(IsFacing(5, 4, DirectionDownRight, 6, 4));
    EXPECT_TRUE(IsFacing(5, 4, DirectionDownRight, 5, 5));
    EXPECT_FALSE(IsFacing(5, 4, DirectionDownRight, 4, 4));
    // A unit's own hex is faced whichever single direction is given.
    for (const int facing : SixDirections)
        EXPECT_TRUE(IsFacing(3, 3, facing, 3, 3)) << facing;
    EXPECT_FALSE(IsFacing(3, 3, DirectionNone, 3, 2));
    EXPECT_FALSE(IsFacing(3, 3, DirectionUp | DirectionUpRight, 3, 2));
    EXPECT_FALSE(IsFacing(3, 3, 0, 3, 2));
}

TEST(IsFacing, AgreesWithTheFrontArcOfTheCentres)
{
    for (int x1 = 0; x1 < 6; ++x1) {
        for (int y1 = 0; y1 < 6; ++y1) {
            for (int x2 = 0; x2 < 16; ++x2) {
                for (int y2 = 0; y2 < 16; ++y2) {
                    if (x1 == x2 && y1 == y2) continue;
                    const double a = CentreAngle(x1, y1, x2, y2);
                    for (const int facing : SixDirections) {
                        const bool in_arc =
                            AngleBetween(a, DirectionAngle(facing)) <= 60 + AngleSlack;
                        EXPECT_EQ(IsFacing(x1, y1, facing, x2, y2), in_arc)
                            << x1 << "," << y1 << " facing " << facing << " to " << x2 << "," << y2;
                    }
                }
            }
        }
    }
}

TEST(HexLine, HandWorkedLines)
{
    // (0,0) has its centre at (0, 0.5), (1,0) at (0.866, 0).
    HexLineResult line = HexLine(0, 0, 1, 0);
    EXPECT_DOUBLE_EQ(line._slope, -0.57735026918962584);
    EXPECT_DOUBLE_EQ(line._intercept, 0.5);
    line = HexLine(1, 0, 3, 0);
    EXPECT_DOUBLE_EQ(line._slope, 0.0);
    EXPECT_DOUBLE_EQ(line._intercept, 0.0);
    // From centre (0, 0.5) to (1.732, 3.5): a rise of 3 over 1.732. The reversed pair below has to
    // give the same line.
    line = HexLine(0, 0, 2, 3);
    EXPECT_DOUBLE_EQ(line._slope, 1.7320508075688772);
    EXPECT_DOUBLE_EQ(line._intercept, 0.5);
    line = HexLine(2, 3, 0, 0);
    EXPECT_DOUBLE_EQ(line._slope, 1.7320508075688772);
    EXPECT_DOUBLE_EQ(line._intercept, 0.5);
    // Two hexes in one column have no usable slope because the column difference is zero. Callers
    // must treat that case before they use the line, as the sweeps below do by skipping it.
    EXPECT_FALSE(std::isfinite(HexLine(4, 1, 4, 6)._slope));
}

TEST(LineCrossesHexSide, EndCornersCountAndOtherValuesDoNot)
{
    // The horizontal line through the centre of (0,0) meets the right-hand corner level with it,
    // which ends both right-hand sides; it is parallel to the top and bottom sides.
    EXPECT_TRUE(LineCrossesHexSide(DirectionUpRight, 0, 0, 0.0, 0.5));
    EXPECT_TRUE(LineCrossesHexSide(DirectionDownRight, 0, 0, 0.0, 0.5));
    EXPECT_TRUE(LineCrossesHexSide(DirectionUpLeft, 0, 0, 0.0, 0.5));
    EXPECT_TRUE(LineCrossesHexSide(DirectionDownLeft, 0, 0, 0.0, 0.5));
    EXPECT_FALSE(LineCrossesHexSide(DirectionUp, 0, 0, 0.0, 0.5));
    EXPECT_FALSE(LineCrossesHexSide(DirectionDown, 0, 0, 0.0, 0.5));
    // Just above the centre line of (1,0): only the upper side pair.
    EXPECT_TRUE(LineCrossesHexSide(DirectionUpRight, 1, 0, 0.0, -0.1));
    EXPECT_FALSE(LineCrossesHexSide(DirectionDownRight, 1, 0, 0.0, -0.1));
    for (const int side : {0, DirectionNone, DirectionUp | DirectionDown})
        EXPECT_FALSE(LineCrossesHexSide(side, 0, 0, 0.1, 0.5)) << side;
}

TEST(LineCrossesSegment, CrossingParallelAndMissing)
{
    // The segment from (0, 0) to (2, 2) meets y = 2 - x at (1, 1).
    EXPECT_TRUE(LineCrossesSegment(0, 0, 2, 2, -1, 2));
    // Touches only the end point (0, 0), which counts as a crossing; the order of the ends does
    // not matter.
    EXPECT_TRUE(LineCrossesSegment(2, 2, 0, 0, -1, 0));
    EXPECT_FALSE(LineCrossesSegment(0, 0, 2, 2, 1, 0.5));
    // The meeting point (2.5, 2.5) lies beyond the end of the segment.
    EXPECT_FALSE(LineCrossesSegment(0, 0, 2, 2, -1, 5));
}

TEST(Between, InclusiveInEitherOrderInSinglePrecision)
{
    EXPECT_TRUE(Between(1, 1, 2));
    EXPECT_TRUE(Between(1, 2, 2));
    EXPECT_TRUE(Between(3, 2, 1));
    EXPECT_FALSE(Between(1, 0.5, 2));
    EXPECT_FALSE(Between(2, 2.5, 1));
    // Equal once rounded to single precision.
    EXPECT_TRUE(Between(1.0, 1.0 + 1e-9, 1.0));
    // One millionth is several steps of single precision at 1, so this difference survives the
    // rounding.
    EXPECT_FALSE(Between(1.0, 1.0 + 1e-6, 1.0));
    EXPECT_FALSE(Between(0, std::numeric_limits<double>::quiet_NaN(), 1));
    // Beyond the range of single precision: as the tested value it lies outside, and as a bound,
    // below, it excludes nothing.
    EXPECT_FALSE(Between(0, 1e300, 1));
    EXPECT_TRUE(Between(-1e300, 0, 1));
}

// Signed distance-like value of a point from the line y = slope * x + intercept.
double Side(double x, double y, const HexLineResult &line)
{
    // Measured vertically and not at right angles, since only the sign and closeness to zero are
    // used. Rows grow downwards, so a positive value is below the line.
    return y - (line._slope * x + line._intercept);
}

// The hex whose centre is nearest to a point: the hex that holds it.
HexCoord HexAt(double px, double py)
{
    HexCoord best;
    double best_d = std::numeric_limits<double>::max();
    // The nearest column by distance alone can be off by one, because hexes of adjacent columns
    // interlock. Its two neighbours are therefore searched as well, with two rows of margin either
    // way.
    const int column = static_cast<int>(std::lround(px / HexCenterX(1)));
    for (int x = column - 1; x <= column + 1; ++x) {
        for (int y = static_cast<int>(py) - 2; y <= static_cast<int>(py) + 2; ++y) {
            const double d = std::hypot(px - HexCenterX(x), py - HexCenterY(x, y));
            // Strictly less, so on a tie the first hex tried stays.
            if (d < best_d) {
                best_d = d;
                best = HexCoord(x, y);
            }
        }
    }
    return best;
}

TEST(LineCrossesHexSide, AgreesWithTheCornersOnEitherSideOfRandomLines)
{
    // Half a side and a whole side of a hex that is one row high; the whole side is also the
    // distance from the centre to the left and right corners.
    constexpr double s = 0.28867513459481287;
    constexpr double t = 0.5773502691896257;
    // Corner offsets at the two ends of each side, in the order of SixDirections.
    constexpr std::array<std::array<double, 4>, 6> ends = {{
        {-s, -0.5, s, -0.5},
        {s, -0.5, t, 0.0},
        {t, 0.0, s, 0.5},
        {s, 0.5, -s, 0.5},
        {-s, 0.5, -t, 0.0},
        {-t, 0.0, -s, -0.5},
    }};
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> column(0, 19);
    std::uniform_int_distribution<int> row(0, 19);
    int crossings = 0;
    for (int pair = 0; pair < 400; ++pair) {
        const int x1 = column(random);
        const int x2 = column(random);
        // A line within one column has no finite slope.
        if (x1 == x2) continue;
        // The two rows may be drawn in either order, since C++ does not fix the order of
        // arguments. Either way gives a valid line.
        const HexLineResult line = HexLine(x1, row(random), x2, row(random));
        for (int x = 0; x < 20; ++x) {
            for (int y = 0; y < 20; ++y) {
                for (int i = 0; i < 6; ++i) {
                    const double a =
                        Side(HexCenterX(x) + ends[i][0], HexCenterY(x, y) + ends[i][1], line);
                    const double b =
                        Side(HexCenterX(x) + ends[i][2], HexCenterY(x, y) + ends[i][3], line);
                    // A line through a corner is a tie for the float comparison: left out.
                    if (std::abs(a) < 1e-6 || std::abs(b) < 1e-6) continue;
                    // A straight line passes between two corners exactly when they lie on opposite
                    // sides of it.
                    const bool crosses = (a < 0) != (b < 0);
                    crossings += crosses;
                    ASSERT_EQ(
                        LineCrossesHexSide(SixDirections[i], x, y, line._slope, line._intercept),
                        crosses)
                        << "pair " << pair << " hex " << x << "," << y << " side " << i;
                }
            }
        }
    }
    // Guards against a sweep that compares only misses.
    EXPECT_GT(crossings, 1000);
}

// The crossings told from the corners give what the exact test gives for every side of every hex
// around lines between centres anywhere on the largest map, lines through corners (the exact
// test's ties) and steep lines included.
TEST(HexSideCrossings, AgreeWithTheExactTestAroundLinesThroughCornersAndFarOut)
{
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> coordinate(0, 999);
    std::uniform_int_distribution<int> offset(-7, 7);
    int through_corner = 0;
    int crossings = 0;
    for (int pair = 0; pair < 1500; ++pair) {
        const int x1 = coordinate(random);
        const int y1 = coordinate(random);
        // Short lines in every direction take the lines through corners often; a few long and
        // steep ones weigh the margin where the slope is large.
        const bool steep = pair % 10 == 0;
        // A steep pair spans one column and up to 999 rows. At column 999 the clamp gives the same
        // column again, and the pair is skipped below.
        const int x2 = std::clamp(x1 + (steep ? 1 : offset(random)), 0, 999);
        const int y2 = steep ? coordinate(random) : std::clamp(y1 + offset(random), 0, 999);
        if (x1 == x2) continue;
        const HexLineResult line = HexLine(x1, y1, x2, y2);
        // Built once for each line and moved from hex to hex with SetHex, which has to come before
        // the questions about that hex.
        HexSideCrossings sides(line);
        const int steps = steep ? 3 : 1;
        // Goes one column beyond both ends, so hexes off the map, such as column -1, are tested
        // too.
        for (int x = std::min(x1, x2) - 1; x <= std::max(x1, x2) + 1; ++x) {
            const int low = std::min(y1, y2) - 1;
            const int high = std::max(y1, y2) + 1;
            // Steep lines cover up to a thousand rows, so only every third row is taken in the
            // middle, while the rows close to both ends are all visited.
            for (int y = low; y <= high; y += y < low + 3 || y > high - 3 ? 1 : steps) {
                sides.SetHex(x, y);
                for (int i = 0; i < 6; ++i) {
                    const bool exact =
                        LineCrossesHexSide(SixDirections[i], x, y, line._slope, line._intercept);
                    ASSERT_EQ(sides.Crosses(SixDirections[i]), exact)
                        << x1 << "," << y1 << " -> " << x2 << "," << y2 << ": hex " << x << "," << y
                        << " side " << i;
                    crossings += exact;
                }
                // The upper right and the right corner: every corner is one of these of a hex.
                const double centre = Side(HexCenterX(x), HexCenterY(x, y), line);
                // Going right by some distance lowers the signed value by the slope times that
                // distance, and going up half a row lowers it by 0.5. The corner values follow
                // from the centre's without another call to Side.
                for (const double corner : {centre - line._slope * 0.28867513459481287 - 0.5,
                                            centre - line._slope * 0.5773502691896257}) {
                    through_corner += std::abs(corner) < 1e-9;
                }
            }
        }
    }
    // Makes sure that the ties, the hard case here, really occurred.
    EXPECT_GT(through_corner, 100);
    EXPECT_GT(crossings, 10000);
    EXPECT_FALSE(HexSideCrossings(HexLine(0, 0, 3, 1)).Crosses(DirectionNone));
}

TEST(HexLine, SideWalkFollowsTheSampledLine)
{
    // The walk that line of sight makes: leave each hex by the side the line crosses, trying the
    // sector direction first, then its clockwise and counter-clockwise neighbours.
    constexpr int Size = 24;
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> coordinate(0, Size - 1);
    int walked = 0;
    for (int pair = 0; pair < 300; ++pair) {
        const HexCoord from(coordinate(random), coordinate(random));
        const HexCoord to(coordinate(random), coordinate(random));
        const HexSectorResult sector = HexSector(from._x, from._y, to._x, to._y);
        // On a sector border there is no single direction to try first, and within one column
        // there is no slope.
        if (from._x == to._x || sector._first != sector._second) continue;
        const HexLineResult line = HexLine(from._x, from._y, to._x, to._y);

        // The hexes that points along the line fall in, in order.
        std::vector<HexCoord> sampled = {from};
        bool near_corner = false;
        const double x1 = HexCenterX(from._x);
        const double x2 = HexCenterX(to._x);
        constexpr int Samples = 20000;
        // The last sample is the target's centre, so the sampled list runs from the start hex to
        // the target.
        for (int k = 1; k <= Samples; ++k) {
            const double px = x1 + (x2 - x1) * k / Samples;
            const double py = line._slope * px + line._intercept;
            const HexCoord h = HexAt(px, py);
            if (h != sampled.back()) sampled.push_back(h);
        }
        // Where the line passes a corner the hex order is a tie; the test leaves those out.
        for (size_t k = 1; k < sampled.size(); ++k) {
            DirectionSet d;
            d.FromNeighbour(sampled[k - 1]._x, sampled[k - 1]._y, sampled[k]._x, sampled[k]._y);
            // Two successive hexes that do not touch mean the samples jumped over a hex whose
            // corner the line barely clips.
            near_corner |= !d.IsValid();
        }
        if (near_corner) continue;

        std::vector<HexCoord> walk = {from};
        // The size limit ends a walk that has gone astray; it is then longer than the sampled
        // list, and the comparison below fails.
        while (walk.back() != to && walk.size() <= sampled.size()) {
            const HexCoord h = walk.back();
            // If none of the three sides is crossed this stays without a direction, NeighbourHex
            // refuses it and the test reports where the walk got stuck.
            DirectionSet exit(DirectionNone);
            for (const DirectionSet side :
                 {sector._first, sector._first.Clockwise(), sector._first.CounterClockwise()}) {
                // The line is endless and also crosses the side by which the walk came in. Only
                // the three sides facing the target are tried, so the walk cannot turn back.
                if (LineCrossesHexSide(side, h._x, h._y, line._slope, line._intercept)) {
                    exit = side;
                    break;
                }
            }
            HexCoord next;
            ASSERT_TRUE(NeighbourHex(exit, h._x, h._y, Size, Size, next))
                << "pair " << pair << " stuck at " << h;
            walk.push_back(next);
        }
        EXPECT_EQ(walk, sampled) << "pair " << pair << " from " << from << " to " << to;
        ++walked;
    }
    // Many pairs are skipped above; this makes sure enough were walked.
    EXPECT_GT(walked, 100);
}

TEST(AtHexText, EndsAMessageAboutAHex)
{
    EXPECT_EQ(AtHexText(3, 12), " at (3, 12)");
    EXPECT_EQ(AtHexText(0, 0), " at (0, 0)");
    // The coordinates are printed as given, without a range check, even for no hex. The text
    // begins with a blank so that it can follow a message directly.
    EXPECT_EQ(AtHexText(-1, -1), " at (-1, -1)");
    EXPECT_EQ(AtHexText(HexCoord(14, 2)), " at (14, 2)");
}

} // namespace
