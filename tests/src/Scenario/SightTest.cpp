#include "src/Scenario/Sight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<int, int>;

// The grid drawn independently of the engine: columns sqrt(3)/2 apart, one row per unit, even
// columns half a row lower; each hex a flat-topped hexagon with an inner radius of one half.
const double ColumnStep = std::sqrt(3.0) / 2.0;
const double OuterRadius = 1.0 / std::sqrt(3.0);

struct Point
{
    double x;
    double y;
};

Point Centre(int x, int y)
{
    return Point{x * ColumnStep, y + (x % 2 == 0 ? 0.5 : 0.0)};
}

// Below 0 inside the hexagon, 0 on its border, above 0 outside.
double Outside(Point p, int x, int y)
{
    const Point c = Centre(x, y);
    const double dx = std::fabs(p.x - c.x);
    const double dy = std::fabs(p.y - c.y);
    return std::max(dy, ColumnStep * dx + 0.5 * dy) - 0.5;
}

double DistanceToSegment(Point p, Point a, Point b)
{
    const double vx = b.x - a.x;
    const double vy = b.y - a.y;
    double t = ((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// What a fine sampling of the segment between two centres finds.
struct SampledLine
{
    std::vector<Cell> interior; // hexes whose inside the line crosses, in order along it
    std::set<Cell> touched;     // every hex the line reaches, borders included
    std::set<std::pair<Cell, Cell>> shared_sides; // pairs the line runs between, on their side
    bool through_vertex = false;                  // the line passes a hex corner
};

SampledLine SampleLine(int x1, int y1, int x2, int y2)
{
    constexpr double Tolerance = 1e-9;
    const Point a = Centre(x1, y1);
    const Point b = Centre(x2, y2);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const int samples = static_cast<int>(length * 1000.0) + 2;
    SampledLine result;
    std::set<Cell> seen;
    std::vector<Cell> previous;
    std::vector<Cell> on;
    for (int k = 0; k <= samples; ++k) {
        const double t = static_cast<double>(k) / samples;
        const Point p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        const int column = static_cast<int>(std::floor(p.x / ColumnStep + 0.5));
        const int row = static_cast<int>(std::floor(p.y));
        on.clear();
        Cell inside{-1000, -1000};
        // A hexagon reaches less than one column step and one row from its centre.
        for (int x = column - 1; x <= column + 1; ++x)
            for (int y = row - 1; y <= row + 1; ++y) {
                const double f = Outside(p, x, y);
                if (f < -Tolerance) inside = {x, y};
                if (f <= Tolerance) on.push_back({x, y});
            }
        // Neighbouring samples mostly find the same hexes: record only what changed.
        if (on == previous) continue;
        previous = on;
        if (inside.first != -1000 && seen.insert(inside).second) result.interior.push_back(inside);
        result.touched.insert(on.begin(), on.end());
        if (on.size() == 2) result.shared_sides.insert({on[0], on[1]});
    }
    // Corners are checked exactly: a sample may step over the single point where a line meets one.
    for (const Cell &cell : result.touched) {
        const Point c = Centre(cell.first, cell.second);
        for (int corner = 0; corner < 6; ++corner) {
            const double angle = corner * M_PI / 3.0;
            const Point v{c.x + OuterRadius * std::cos(angle), c.y + OuterRadius * std::sin(angle)};
            if (DistanceToSegment(v, a, b) < 1e-7) result.through_vertex = true;
        }
    }
    return result;
}

bool OnMap(const Cell &cell, int width, int height)
{
    return cell.first >= 0 && cell.first < width && cell.second >= 0 && cell.second < height;
}

std::vector<Cell> TestedHexes(int width, int height, int x1, int y1, int x2, int y2,
                              SightWalk &outcome)
{
    std::vector<Cell> tested;
    outcome = WalkSightLine(width, height, x1, y1, x2, y2, [&](int x, int y) {
        tested.push_back({x, y});
        return false;
    });
    return tested;
}

// On random maps and random pairs of hexes, a line that crosses hexes through their insides
// tests exactly the hexes a fine sampling finds, in the same order, and nothing else.
TEST(SightWalk, GeneralLineTestsTheHexesTheSampledLineCrosses)
{
    std::mt19937 random(20260912);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        const int width = std::uniform_int_distribution<int>(2, 24)(random);
        const int height = std::uniform_int_distribution<int>(2, 24)(random);
        std::uniform_int_distribution<int> column(0, width - 1);
        std::uniform_int_distribution<int> row(0, height - 1);
        const int x1 = column(random);
        const int y1 = row(random);
        const int x2 = column(random);
        const int y2 = row(random);
        if (x1 == x2) continue;
        const HexSectorResult sector = HexSector(x1, y1, x2, y2);
        if (sector._first != sector._second) continue;
        const SampledLine line = SampleLine(x1, y1, x2, y2);
        if (line.through_vertex) continue;
        if (!std::all_of(line.touched.begin(), line.touched.end(),
                         [&](const Cell &cell) { return OnMap(cell, width, height); }))
            continue;
        std::vector<Cell> expected;
        for (const Cell &cell : line.interior)
            if (cell != Cell{x1, y1} && cell != Cell{x2, y2}) expected.push_back(cell);
        SightWalk outcome{};
        const std::vector<Cell> tested = TestedHexes(width, height, x1, y1, x2, y2, outcome);
        ASSERT_EQ(outcome, SightWalk::Clear) << x1 << "," << y1 << " -> " << x2 << "," << y2;
        ASSERT_EQ(tested, expected) << x1 << "," << y1 << " -> " << x2 << "," << y2;
        ++compared;
    }
    EXPECT_GT(compared, 1000);
}

// Along a sector border the line runs through centres and along shared sides; with random
// blocking hexes the walk blocks exactly when a hex it crosses inside blocks, or when both hexes
// of a side it runs along block.
TEST(SightWalk, BorderLineBlocksLikeTheSampledLine)
{
    std::mt19937 random(77);
    int compared = 0;
    int blocked = 0;
    for (int round = 0; round < 20000 && compared < 600; ++round) {
        const int width = std::uniform_int_distribution<int>(2, 20)(random);
        const int height = std::uniform_int_distribution<int>(2, 20)(random);
        std::uniform_int_distribution<int> column(0, width - 1);
        std::uniform_int_distribution<int> row(0, height - 1);
        const int x1 = column(random);
        const int y1 = row(random);
        const int x2 = column(random);
        const int y2 = row(random);
        if (x1 == x2) continue;
        const HexSectorResult sector = HexSector(x1, y1, x2, y2);
        if (sector._first == sector._second) continue;
        const SampledLine line = SampleLine(x1, y1, x2, y2);
        for (int pattern = 0; pattern < 8; ++pattern) {
            std::set<Cell> blocking;
            for (int x = 0; x < width; ++x)
                for (int y = 0; y < height; ++y)
                    if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
                        blocking.insert({x, y});
            const auto blocks = [&](const Cell &cell) {
                return cell != Cell{x1, y1} && cell != Cell{x2, y2} && blocking.count(cell) > 0;
            };
            bool expected = std::any_of(line.interior.begin(), line.interior.end(), blocks);
            for (const auto &[a, b] : line.shared_sides)
                expected |= blocks(a) && blocks(b);
            const SightWalk outcome =
                WalkSightLine(width, height, x1, y1, x2, y2, [&](int x, int y) {
                    return blocking.count({x, y}) > 0;
                });
            ASSERT_EQ(outcome, expected ? SightWalk::Blocked : SightWalk::Clear)
                << x1 << "," << y1 << " -> " << x2 << "," << y2 << " pattern " << pattern;
            blocked += expected;
        }
        ++compared;
    }
    EXPECT_EQ(compared, 600);
    EXPECT_GT(blocked, 100);
}

TEST(SightWalk, NeighboursAndTheSameHexTestNothing)
{
    const auto everything_blocks = [](int, int) {
        return true;
    };
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(WalkSightLine(6, 6, x, y, x, y, everything_blocks), SightWalk::Clear);
            for (DirectionSet d = DirectionUp; d.IsValid(); d.Next()) {
                HexCoord n;
                if (!NeighbourHex(d, x, y, 6, 6, n)) continue;
                EXPECT_EQ(WalkSightLine(6, 6, x, y, n._x, n._y, everything_blocks),
                          SightWalk::Clear)
                    << x << "," << y << " " << d.Value();
            }
        }
}

TEST(SightWalk, SameColumnTestsEveryHexBetween)
{
    SightWalk outcome{};
    EXPECT_EQ(TestedHexes(3, 9, 1, 7, 1, 2, outcome),
              (std::vector<Cell>{{1, 6}, {1, 5}, {1, 4}, {1, 3}}));
    EXPECT_EQ(outcome, SightWalk::Clear);
}

// Straight right from (0, 2): the line runs through the centres of even columns and along the
// side between (1, 2) and (1, 3), and between (3, 2) and (3, 3).
TEST(SightWalk, StraightLineBlocksAtASharedSideOnlyWhenBothHexesBlock)
{
    struct Case
    {
        std::set<Cell> blocking;
        SightWalk expected;
    };
    const Case cases[] = {
        {{{1, 2}}, SightWalk::Clear},           {{{1, 3}}, SightWalk::Clear},
        {{{1, 2}, {1, 3}}, SightWalk::Blocked}, {{{1, 2}, {3, 3}}, SightWalk::Clear},
        {{{2, 2}}, SightWalk::Blocked},         {{{2, 1}, {2, 3}}, SightWalk::Clear},
        {{{3, 3}, {3, 2}}, SightWalk::Blocked}, {{{4, 2}}, SightWalk::Clear}, // the target itself
    };
    for (const Case &c : cases)
        EXPECT_EQ(WalkSightLine(6, 6, 0, 2, 4, 2,
                                [&](int x, int y) {
                                    return c.blocking.count({x, y}) > 0;
                                }),
                  c.expected);
}

TEST(SightWalk, SharedSidePartnerOffTheMapNeverBlocks)
{
    // From odd column 1 row 0 straight right, the partners in even columns are in row -1.
    EXPECT_EQ(WalkSightLine(6, 3, 1, 0, 5, 0, [](int x, int y) { return x % 2 == 0 && y == 0; }),
              SightWalk::Clear);
    EXPECT_EQ(WalkSightLine(6, 3, 1, 0, 5, 0, [](int x, int y) { return x == 3 && y == 0; }),
              SightWalk::Blocked);
}

TEST(SightWalk, EndsOffTheMapAreLost)
{
    EXPECT_EQ(WalkSightLine(4, 4, 0, 0, 4, 0, [](int, int) { return false; }), SightWalk::Lost);
    EXPECT_EQ(WalkSightLine(4, 4, -1, 0, 2, 0, [](int, int) { return false; }), SightWalk::Lost);
}

// Heights by hand: an observer on level ground looks at a target 4 hexes away 40 feet higher;
// the line is 10 feet up over the first hex, 20 over the second, 30 over the third.
TEST(SightLineHeight, ComparesTheHexWithTheLineAboveIt)
{
    struct Case
    {
        int h, height, d, distance, rise;
        bool blocks;
    };
    const Case cases[] = {
        {0, 10, 1, 4, 40, false}, // exactly at the line
        {0, 11, 1, 4, 40, true},  {10, 10, 2, 4, 40, false}, {10, 11, 2, 4, 40, true},
        {30, 0, 3, 4, 40, false}, {0, 1, 2, 4, 0, true}, // level ground: any height above 0 blocks
        {0, 0, 2, 4, 0, false},   {-20, 15, 2, 4, 0, false}, // a valley between two hills
        {-20, 25, 2, 4, 0, true}, {-10, 0, 1, 2, -30, true}, // looking down a slope over a ridge
    };
    for (const Case &c : cases)
        EXPECT_EQ(RisesAboveSightLine(c.h, c.height, c.d, c.distance, c.rise), c.blocks)
            << c.h << " " << c.height << " " << c.d << " " << c.distance << " " << c.rise;
}

TEST(Visibility, TwilightNightAndWeather)
{
    struct Case
    {
        bool twilight, night;
        int weather;
        int expected;
    };
    // Day 20, twilight 8, night 3.
    const Case cases[] = {
        {false, false, 0, 20}, {true, false, 0, 8},    {false, true, 0, 3},
        {true, true, 0, 8},    {false, false, 12, 12}, {false, false, 25, 20},
        {false, true, 2, 2},   {false, true, 5, 3},    {true, false, 4, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VisibilityRange(20, 8, 3, c.twilight, c.night, c.weather), c.expected)
            << c.twilight << c.night << " " << c.weather;
}

} // namespace

// ---------------------------------------------------------------- the sight layer on a battle

#include "tests/src/Scenario/EngineWorld.h"

class SightWorld : public EngineWorld<Sight>
{
protected:
    void SetUp() override
    {
        EngineWorld<Sight>::SetUp();
        _engine.SetElevationScale(0, 10, 0);
        _engine._pdata._terrain_height[TerrainForest] = 40;
        _engine._pdata._man_height = 6;
        _engine._pdata._max_visibility = 20;
        _engine._pdata._dawn_hour = 5;
        _engine._pdata._twilight_hours = 1;
        _engine._pdata._night_hour = 20;
        SetTime(12);
    }

    void SetTime(int hour)
    {
        _engine.GetDate()._hour = hour;
        _engine.GetDate()._minute = 0;
    }

    bool Sees(int x1, int y1, int x2, int y2)
    {
        return _engine.CheckLineOfSight(x1, y1, x2, y2, true);
    }
};

// Straight down column 1, from row 0 to row 4, over rows 1 to 3.
TEST_F(SightWorld, TerrainBlocksWithItsHexAndText)
{
    EXPECT_TRUE(Sees(1, 0, 1, 4));
    _engine.SetTerrain(1, 2, TerrainForest);
    EXPECT_FALSE(Sees(1, 0, 1, 4));
    EXPECT_EQ(_engine._blocked_at, HexCoord(1, 2));
    EXPECT_STREQ(Sight::LineOfSightMessage().Text(),
                 "Line-Of-Sight is blocked by terrain at (1, 2)");
    EXPECT_STREQ(_engine.LookCommand(1, 0, 1, 4).Text(), "No units in hex to look from");
    // The same check without report leaves no blocking hex.
    EXPECT_FALSE(_engine.HasLineOfSight(1, 0, 1, 4));
    EXPECT_EQ(_engine._blocked_at, HexCoord());
    // Neighbours always see each other, even across forest and at visibility 0.
    _engine._pdata._max_visibility = 0;
    EXPECT_TRUE(Sees(1, 1, 1, 2));
    EXPECT_TRUE(Sees(1, 2, 1, 2));
}

TEST_F(SightWorld, HeightsDecideOverTheLine)
{
    // Observer on level 4 (40 feet), target on level 0 four hexes down; the line falls 10 feet a
    // hex: 30 feet over row 1, 20 over row 2, 10 over row 3.
    _engine.SetElevationLevel(1, 0, 4);
    _engine.SetElevationLevel(1, 2, 2); // 20 feet: exactly at the line
    EXPECT_TRUE(Sees(1, 0, 1, 4));
    _engine.SetElevationLevel(1, 3, 2); // 20 feet above a line at 10
    EXPECT_FALSE(Sees(1, 0, 1, 4));
    EXPECT_EQ(_engine._blocked_at, HexCoord(1, 3));
    // A valley between two hills: nothing in it rises to the line.
    _engine.SetElevationLevel(1, 3, 0);
    _engine.SetElevationLevel(1, 2, 0);
    _engine.SetElevationLevel(1, 4, 4);
    _engine.SetTerrain(1, 2, TerrainForest); // 40 feet of trees under a line at 40
    EXPECT_TRUE(Sees(1, 0, 1, 4));
    _engine._pdata._terrain_height[TerrainForest] = 41;
    EXPECT_FALSE(Sees(1, 0, 1, 4));
}

TEST_F(SightWorld, CrewedUnitsBlockButLeadersAndUncrewedGunsDoNot)
{
    Place("1.1", 1, 2); // a leader
    EXPECT_TRUE(Sees(1, 0, 1, 4));
    Place("1.2.2.4", 1, 2, DirectionUp, CounterUncrewed);
    EXPECT_TRUE(Sees(1, 0, 1, 4));
    Place("2.3", 1, 2);
    EXPECT_FALSE(Sees(1, 0, 1, 4));
    EXPECT_STREQ(Sight::LineOfSightMessage().Text(), "Line-Of-Sight is blocked by units at (1, 2)");
    _engine._pdata._man_height = 0;
    EXPECT_TRUE(Sees(1, 0, 1, 4));
}

class HiddenSight : public Sight
{
public:
    bool HexShowsUnits(int, int) const override { return false; }
};

TEST(SightFog, HiddenUnitsBlockOnlyWhileSpottingIsRecomputed)
{
    HiddenSight engine;
    std::istringstream in(WorldOB);
    ASSERT_TRUE(engine._ob.Read(in));
    engine.Resize(8, 8);
    engine.AllocateGrids();
    engine._pdata._man_height = 6;
    engine.GetDate()._hour = 12;
    engine.AddUnit(Counter(engine._ob.FindItem("2.3")), 1, 2);
    EXPECT_TRUE(engine.CheckLineOfSight(1, 0, 1, 4, false));
    engine._spotting_pass = true;
    EXPECT_FALSE(engine.CheckLineOfSight(1, 0, 1, 4, false));
}

TEST_F(SightWorld, VisibilityByTimeOfDayAndWeather)
{
    EXPECT_EQ(_engine.MaxVisibility(), 20);
    SetTime(5);
    EXPECT_EQ(_engine.MaxVisibility(), _engine._pdata._twilight_visibility);
    SetTime(2);
    EXPECT_EQ(_engine.MaxVisibility(), _engine._pdata._night_visibility);
    EXPECT_FALSE(Sees(1, 0, 1, 4));
    EXPECT_STREQ(Sight::LineOfSightMessage().Text(), "Range exceeds maximum visibility");
    SetTime(12);
    WeatherData fog;
    fog._visibility = 3;
    _engine._pdata._weather_list.Append(fog);
    _engine._weather = 1;
    EXPECT_EQ(_engine.MaxVisibility(), 3);
    EXPECT_TRUE(Sees(1, 0, 1, 3));
    EXPECT_FALSE(Sees(1, 0, 1, 4));
}

TEST_F(SightWorld, LookCommandTexts)
{
    Place("2.3", 1, 0);
    EXPECT_STREQ(_engine.LookCommand(1, 0, 1, 4).Text(), "Cannot look using units from other side");
    _engine.SetSide(1);
    EXPECT_STREQ(_engine.LookCommand(1, 0, 1, 4).Text(), "");
    _engine.SetTerrain(1, 1, TerrainForest);
    EXPECT_STREQ(_engine.LookCommand(1, 0, 1, 4).Text(),
                 "Line-Of-Sight is blocked by terrain at (1, 1)");
    EXPECT_EQ(_engine._blocked_at, HexCoord(1, 1));
    EXPECT_STREQ(_engine.LookCommand(1, 0, 30, 30).Text(), "Failure of general LOS algorithm");
}
