#include "src/Scenario/Spotted.h"

#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>

class SpottedWorld : public EngineWorld<Spotted>
{
protected:
    void SetUp() override
    {
        EngineWorld<Spotted>::SetUp();
        _engine.AllocateSpotting();
        _engine._pdata._max_visibility = 20;
        _engine._pdata._terrain_height[TerrainForest] = 40;
        _engine.GetDate()._hour = 12;
    }

    int Value(int side, int x, int y) { return _engine._spotted[side][x][y]; }

    std::set<HexCoord> Refresh()
    {
        List<HexCoord> changed;
        _engine.RefreshSpotting(changed);
        std::set<HexCoord> hexes;
        for (const auto *node = changed.Head(); node != nullptr; node = node->_next)
            hexes.insert(node->_value);
        return hexes;
    }
};

// Column 1 top to bottom: Union spotter at row 0, Confederates farther down.
TEST_F(SpottedWorld, MovingSpotterSeesCloseAndContactsFar)
{
    Place("1.2.2.3", 1, 0);
    Place("2.3", 1, 3);
    Place("2.2", 1, 5);
    _engine.SpotFromHex(1, 0, 0, 6);
    EXPECT_EQ(Value(0, 1, 3), Spotted::Seen);
    EXPECT_EQ(Value(0, 1, 5), Spotted::Contact);
}

TEST_F(SpottedWorld, WeakSpottersOnlyMakeContactClose)
{
    Place("4", 1, 0); // the Union wagon alone
    Place("2.3", 1, 2);
    Place("2.2", 1, 5);
    _engine.SpotFromHex(1, 0, 0, 6);
    EXPECT_EQ(Value(0, 1, 2), Spotted::Contact);
    EXPECT_EQ(Value(0, 1, 5), Spotted::Unseen);
}

TEST_F(SpottedWorld, RecomputationSeesEverythingInSightAndReportsChanges)
{
    Place("1.2.2.3", 1, 0);
    Place("2.3", 1, 7); // 7 hexes: beyond 5 but within the visibility
    Place("2.2", 5, 0);
    _engine.SetTerrain(3, 0, TerrainForest); // between (1, 0) and (5, 0)
    const std::set<HexCoord> changed = Refresh();
    EXPECT_EQ(Value(0, 1, 7), Spotted::Seen);
    EXPECT_EQ(Value(0, 5, 0), Spotted::Unseen);
    // Own hexes and enemy hexes mark themselves.
    EXPECT_EQ(Value(0, 1, 0), Spotted::Seen);
    EXPECT_EQ(Value(1, 1, 7), Spotted::Seen);
    // The enemy infantry sees the Union unit back.
    EXPECT_EQ(Value(1, 1, 0), Spotted::Seen);
    EXPECT_EQ(changed, (std::set<HexCoord>{{1, 0}, {1, 7}, {5, 0}}));
    EXPECT_TRUE(Refresh().empty());
}

TEST_F(SpottedWorld, UncrewedGunsDoNotSpotAndHoldNoLiveUnits)
{
    Place("1.2.2.4", 1, 0, DirectionUp, CounterUncrewed);
    Place("2.3", 1, 2);
    Refresh();
    EXPECT_FALSE(_engine.HexHasSpottingUnit(1, 0, false));
    EXPECT_EQ(Value(0, 1, 2), Spotted::Unseen);
    EXPECT_EQ(Value(0, 1, 0), Spotted::Unseen);
    Place("1.1", 1, 0); // a leader spots
    Refresh();
    EXPECT_EQ(Value(0, 1, 2), Spotted::Seen);
}

TEST_F(SpottedWorld, WorksOnEmptyHexesAreSeenFromAfar)
{
    Place("1.2.2.3", 1, 0);
    _engine.SetHexFlags(1, 6, HexTrench);
    Refresh();
    EXPECT_EQ(Value(0, 1, 6), Spotted::Seen);
    EXPECT_EQ(Value(0, 1, 5), Spotted::Unseen);
}

TEST_F(SpottedWorld, FixedUnitsSeenCloseGetReleasePending)
{
    Counter &fixed = Place("1.2.2.3", 1, 0, DirectionUp, CounterFixed);
    Place("2.3", 1, 6);
    Refresh();
    EXPECT_FALSE(fixed.Has(CounterReleasePending));
    Place("2.2", 1, 5);
    Refresh();
    EXPECT_TRUE(At(1, 0, 0).Has(CounterReleasePending));
}

TEST_F(SpottedWorld, FiringRevealsOnlyToAnEnemyThatCanSee)
{
    Place("1.2.2.3", 1, 0);
    Place("2.3", 1, 4);
    _engine.SetTerrain(1, 2, TerrainForest);
    _engine.MarkSpotted(1, 0);
    EXPECT_EQ(Value(1, 1, 0), Spotted::Unseen);
    _engine.SetTerrain(1, 2, TerrainClear);
    _engine.MarkSpotted(1, 0);
    EXPECT_EQ(Value(1, 1, 0), Spotted::Seen);
    EXPECT_TRUE(Refresh().count({1, 0}) > 0);
}

TEST_F(SpottedWorld, NearestSeenEffectiveUnit)
{
    Place("1.2.2.3", 1, 0);
    Place("2.1", 1, 2); // a leader: not effective
    Place("2.3", 1, 4, DirectionUp, CounterRouted);
    EXPECT_EQ(_engine.NearestSeenUnitDistance(1, 0, 1, 10), 0);
    Place("2.2", 1, 5);
    EXPECT_EQ(_engine.NearestSeenUnitDistance(1, 0, 1, 10), 5);
    EXPECT_EQ(_engine.NearestSeenUnitDistance(1, 0, 1, 4), 0);
    EXPECT_TRUE(_engine.CanSideSeeHex(1, 5, 1, 10));
    EXPECT_TRUE(_engine.IsVisibleToEnemy(1, 5, -1));
}

TEST_F(SpottedWorld, ScreensMakeContactWithoutSight)
{
    _engine.GetDate()._hour = 1; // night: nothing beyond the next hex is seen
    _engine._pdata._night_visibility = 1;
    Place("1.2.2.3", 1, 6, DirectionUp, CounterSkirmishers);
    Place("2.3", 2, 4, DirectionDown);
    Refresh();
    EXPECT_EQ(Value(0, 2, 4), Spotted::Contact);
    At(1, 6, 0).ClearFlags(CounterSkirmishers);
    Refresh();
    EXPECT_EQ(Value(0, 2, 4), Spotted::Unseen);
}

// The recomputation's reach is exactly the visibility, on every side of the spotter: hexes at the
// visibility's distance are seen, one hex farther are not (worked out by hand on a 20 x 20 map,
// spotter at (9, 9), visibility 6).
TEST_F(SpottedWorld, RecomputationReachesTheVisibilityOnEverySide)
{
    _engine.Resize(20, 20);
    _engine.AllocateGrids();
    _engine.AllocateSpotting();
    _engine._pdata._max_visibility = 6;
    struct Case
    {
        int _x;
        int _y;
        int _seen;
    };
    const Case cases[] = {
        {3, 9, Spotted::Seen},  {2, 9, Spotted::Unseen},  // left
        {15, 9, Spotted::Seen}, {16, 9, Spotted::Unseen}, // right
        {9, 3, Spotted::Seen},  {9, 2, Spotted::Unseen},  // up
        {9, 15, Spotted::Seen}, {9, 16, Spotted::Unseen}, // down
        {15, 6, Spotted::Seen}, {15, 5, Spotted::Unseen}, // right, up the diagonal
        {3, 12, Spotted::Seen}, {3, 13, Spotted::Unseen}, // left, down the diagonal
    };
    Place("1.2.2.3", 9, 9);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "enemy at (" << c._x << ", " << c._y << ")");
        Place("2.3", c._x, c._y);
        Refresh();
        EXPECT_EQ(Value(0, c._x, c._y), c._seen);
        // The enemy's own view is the same line the other way.
        EXPECT_EQ(Value(1, 9, 9), c._seen);
        _engine._units[c._x][c._y].Clear();
    }
}

// The recomputation against the rules stated without order: an own hex sees an enemy (or is seen
// by it) when a line of sight joins them within reach, a spotter making the other hex seen and a
// weak spotter making contact within three hexes; a fixed unit is released when an enemy spotter
// within five hexes sees it, or, under the alternate rule, when an enemy within five hexes is out
// of its sight. On random ground with random stacks of every kind, for either side to move.
TEST_F(SpottedWorld, RecomputationMatchesTheRulesOnRandomGround)
{
    constexpr int Side = 24;
    struct Kind
    {
        const char *_path;
        unsigned _flags;
    };
    const Kind union_kinds[] = {{"1.2.2.3", 0},
                                {"1.2.2.3", CounterFixed},
                                {"1.2.2.3", CounterRouted},
                                {"1.2.2.4", CounterUncrewed},
                                {"1.2.2.4", CounterFixed},
                                {"1.1", 0},
                                {"4", 0},
                                {"4", CounterFixed}};
    const Kind rebel_kinds[] = {{"2.3", 0},
                                {"2.3", CounterFixed},
                                {"2.2", CounterRouted},
                                {"2.4", CounterUncrewed},
                                {"2.4", CounterSpiked | CounterFixed},
                                {"2.1", 0},
                                {"5", 0}};
    const auto rank = [](int value) {
        return value == Spotted::Seen ? 2 : value == Spotted::Contact ? 1 : 0;
    };
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        _engine.Resize(Side, Side);
        _engine.AllocateGrids();
        _engine.AllocateSpotting();
        _engine._pdata._max_visibility = 4 + static_cast<int>(seed % 4) * 3;
        _engine._options = seed % 2 == 0 ? OptionAlternateFixedRelease : 0;
        const int own = static_cast<int>(seed / 2 % 2);
        _engine.SetSide(own);
        std::mt19937 random(seed);
        const auto below = [&random](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        for (int x = 0; x < Side; ++x)
            for (int y = 0; y < Side; ++y) {
                _engine.SetElevationLevel(x, y, below(3));
                _engine.SetTerrain(x, y, below(7) == 0 ? TerrainForest : TerrainClear);
            }
        for (int n = 0; n < 60; ++n) {
            const int x = below(Side);
            const int y = below(Side);
            const bool rebel = n % 2 == 1;
            if (!_engine._units[x][y].IsEmpty() && _engine.HexSide(x, y) != (rebel ? 1 : 0))
                continue;
            const Kind &kind = rebel ? rebel_kinds[below(std::size(rebel_kinds))]
                                     : union_kinds[below(std::size(union_kinds))];
            Place(kind._path, x, y, DirectionUp, kind._flags);
        }

        // The expected marks and releases, every pair of hexes weighed once.
        const int enemy = 1 - own;
        const int reach = std::max(_engine.MaxVisibility(), Spotted::LeastSpottingRange);
        const bool alternate = _engine._options != 0;
        const auto live = [this](int x, int y) {
            return !_engine.HexHasNoLiveUnits(x, y);
        };
        int expected[2][Side][Side] = {};
        bool released[Side][Side] = {};
        _engine._spotting_pass = true;
        for (int fx = 0; fx < Side; ++fx)
            for (int fy = 0; fy < Side; ++fy) {
                if (_engine._units[fx][fy].IsEmpty()) continue;
                if (_engine.HexSide(fx, fy) == enemy) {
                    if (live(fx, fy)) expected[enemy][fx][fy] = 2;
                    continue;
                }
                if (live(fx, fy)) expected[own][fx][fy] = 2;
                // Looked at: enemy hexes, and own hexes of dead units only (guns without crews).
                for (int hx = 0; hx < Side; ++hx)
                    for (int hy = 0; hy < Side; ++hy) {
                        const int d = HexDistance(fx, fy, hx, hy);
                        if (d == 0 || d > reach || _engine._units[hx][hy].IsEmpty()) continue;
                        const bool enemy_held = _engine.HexSide(hx, hy) == enemy;
                        if (!enemy_held && live(hx, hy)) continue;
                        const bool sight = _engine.CheckLineOfSight(fx, fy, hx, hy, false);
                        if (!sight) {
                            released[fx][fy] |=
                                enemy_held && alternate && d <= Spotted::ReleaseRange;
                            continue;
                        }
                        int &by_enemy = expected[enemy][fx][fy];
                        int &by_own = expected[own][hx][hy];
                        if (_engine.HexHasSpottingUnit(hx, hy, false)) {
                            by_enemy = 2;
                            released[fx][fy] |= enemy_held && d <= Spotted::ReleaseRange;
                        } else if (_engine.HexHasSpottingUnit(hx, hy, true) &&
                                   d <= Spotted::CloseRange) {
                            by_enemy = std::max(by_enemy, 1);
                        }
                        if (_engine.HexHasSpottingUnit(fx, fy, false))
                            by_own = 2;
                        else if (_engine.HexHasSpottingUnit(fx, fy, true) &&
                                 d <= Spotted::CloseRange)
                            by_own = std::max(by_own, 1);
                    }
            }
        _engine._spotting_pass = false;
        for (int x = 0; x < Side; ++x)
            for (int y = 0; y < Side; ++y) {
                if (_engine._units[x][y].IsEmpty()) continue;
                const int holder = _engine.HexSide(x, y);
                int &mark = expected[1 - holder][x][y];
                if (mark == 0 && _engine.InEnemyScreen(x, y, holder)) mark = 1;
            }

        Refresh();
        for (int x = 0; x < Side; ++x)
            for (int y = 0; y < Side; ++y) {
                SCOPED_TRACE(testing::Message() << "hex (" << x << ", " << y << ")");
                EXPECT_EQ(rank(Value(0, x, y)), expected[0][x][y]);
                EXPECT_EQ(rank(Value(1, x, y)), expected[1][x][y]);
                for (const auto *node = _engine._units[x][y].Head(); node != nullptr;
                     node = node->_next) {
                    const Counter &c = node->_value;
                    EXPECT_EQ(c.Has(CounterReleasePending), c.Has(CounterFixed) && released[x][y]);
                }
            }
        for (int x = 0; x < Side; ++x)
            for (int y = 0; y < Side; ++y)
                _engine._units[x][y].Clear();
    }
}
