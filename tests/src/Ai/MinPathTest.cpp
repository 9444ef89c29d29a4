#include "src/Ai/MinPath.h"

#include "src/Base/Hex.h"
#include "tests/src/Ai/PathBattle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr int Limit = 250;

class MinPathTest : public ::testing::Test
{
protected:
    // Cost of every hex of a reach list, by hex.
    static std::map<HexCoord, int> Costs(const List<PathHex> &list)
    {
        std::map<HexCoord, int> costs;
        for (const ListNode<PathHex> *n = list.Head(); n != nullptr; n = n->_next)
            costs[HexCoord(n->_value._x, n->_value._y)] = n->_value._cost;
        return costs;
    }

    std::map<HexCoord, int> Reach(int x, int y, const Counter &counter)
    {
        List<PathHex> list;
        _battle.ReachableHexes(x, y, counter, list);
        return Costs(list);
    }

    // How many hexes of the map lie within the distance of (x, y).
    static int HexesWithin(int x, int y, int distance)
    {
        int count = 0;
        for (int i = 0; i < PathBattle::Size; ++i) {
            for (int j = 0; j < PathBattle::Size; ++j)
                count += HexDistance(x, y, i, j) <= distance ? 1 : 0;
        }
        return count;
    }

    PathBattle _battle;
};

// ---- the supply-wagon search in its modes

TEST_F(MinPathTest, WagonPathCostFollowsTheModeAndTheRoad)
{
    _battle.NewWagon(0);
    List<HexCoord> hexes;
    int cost = -1;
    // Five steps down one column of Clear at 2 each.
    EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnit, Limit), 5);
    EXPECT_EQ(cost, 10);
    EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnitAlso, Limit), 5);
    EXPECT_EQ(cost, 10);
    // No mode gives steps: no path, and the list and cost stay empty.
    for (const int mode : {MinPath::ModeNone, 4, MinPath::ModeReach}) {
        EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, mode, Limit), -1) << mode;
        EXPECT_EQ(hexes.Count(), 0);
        EXPECT_EQ(cost, 0);
    }

    // A road along the column: each step at the road rate 1.
    _battle.Road(4, 1, DirectionDown, 5);
    EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnit, Limit), 5);
    EXPECT_EQ(cost, 5);
    const std::vector<HexCoord> expected = {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}};
    EXPECT_EQ(Hexes(hexes), expected);
}

TEST_F(MinPathTest, CostsToTargetCountTheStepsTowardTheTarget)
{
    _battle.NewWagon(0);
    _battle.SetTerrain(4, 2, TerrainForest);
    _battle.SetTerrain(7, 7, TerrainWater);
    const HexCoord target(4, 3);
    // Out of the Forest into the Clear target costs the Clear rate 2, not the Forest's 3; from
    // two hexes up the one way through the Forest (3 + 2) beats the three Clear steps round it.
    // No step leads out of Water; a hex off the map has no path.
    const std::vector<HexCoord> starts = {{4, 2}, {4, 1}, {4, 3}, {7, 7}, {10, 0}, {4, 4}};
    const std::vector<int> expected = {2, 5, 0, -1, -1, 2};
    std::vector<int> costs;
    EXPECT_TRUE(_battle.CostsToTarget(target, starts, costs, MinPath::ModeUnit, Limit));
    EXPECT_EQ(costs, expected);
    // The path searches from each start agree.
    List<HexCoord> hexes;
    int cost = -1;
    ASSERT_EQ(_battle.FindPathMode(4, 2, 4, 3, hexes, cost, MinPath::ModeUnit, Limit), 1);
    EXPECT_EQ(cost, 2);
    EXPECT_EQ(_battle.FindPathMode(7, 7, 4, 3, hexes, cost, MinPath::ModeUnit, Limit), -1);

    // An off-map target leaves every start without a path; no mode without steps finds one.
    EXPECT_TRUE(_battle.CostsToTarget(HexCoord(-1, 3), starts, costs, MinPath::ModeUnit, Limit));
    EXPECT_EQ(costs, std::vector<int>(starts.size(), -1));
    EXPECT_TRUE(_battle.CostsToTarget(target, starts, costs, MinPath::ModeNone, Limit));
    EXPECT_EQ(costs, (std::vector<int>{-1, -1, 0, -1, -1, -1}));
}

TEST_F(MinPathTest, CostsToTargetWithFallbacksEndOnceTheCheapestIsKnown)
{
    _battle.NewWagon(0);
    _battle.SetTerrain(7, 7, TerrainWater);
    const HexCoord target(4, 3);
    const std::vector<HexCoord> starts = {{4, 6}, {4, 4}, {7, 7}, {4, 1}};
    std::vector<int> costs;
    // The cheapest, 2 from (4, 4), is known before the dearer starts are reached.
    EXPECT_TRUE(_battle.CostsToTarget(target, starts, costs, MinPath::ModeUnit, Limit,
                                      {300, 100, 400, 200}));
    EXPECT_EQ(costs, (std::vector<int>{MinPath::NotCheapest, 2, MinPath::NotCheapest,
                                       MinPath::NotCheapest}));
    // A start without a path that would cost no more than the cheapest keeps the search going
    // until it is known to have none; so does one whose fallback ties.
    for (const int fallback : {1, 2}) {
        EXPECT_TRUE(_battle.CostsToTarget(target, starts, costs, MinPath::ModeUnit, Limit,
                                          {300, 100, fallback, 200}));
        EXPECT_EQ(costs, (std::vector<int>{6, 2, -1, 4})) << fallback;
    }
}

TEST_F(MinPathTest, SharedSolverCachesOnlyWhenTheResetIsOff)
{
    _battle.NewWagon(0);
    List<HexCoord> hexes;
    int cost = 0;
    _battle.SetResetBeforeSearch(false);
    ASSERT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnit, Limit), 5);
    // A road built now is not seen: the neighbour costs and the route were kept.
    _battle.Road(4, 1, DirectionDown, 5);
    EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnit, Limit), 5);
    EXPECT_EQ(cost, 10);
    _battle.SetResetBeforeSearch(true);
    EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnit, Limit), 5);
    EXPECT_EQ(cost, 5);
}

// A goal no neighbour can step into (Blocked ground) has no path, and no search is made to learn
// it: a search would try every hex it can reach first. Without the reset, the search goes by the
// costs it kept and is made as before.
TEST_F(MinPathTest, GoalThatCannotBeEnteredHasNoPathWithoutASearch)
{
    _battle.NewWagon(0);
    _battle.SetTerrain(4, 6, TerrainBlocked);
    List<HexCoord> hexes;
    int cost = -1;
    _battle.Solver().ClearCounts();
    EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnit, Limit), -1);
    EXPECT_EQ(hexes.Count(), 0);
    EXPECT_EQ(cost, 0);
    EXPECT_EQ(_battle.Solver().Counts()._solves, 0);
    int selection[] = {1};
    _battle.Infantry(4, 1, CounterColumn);
    EXPECT_EQ(_battle.FindPathStrict(4, 1, 4, 6, selection, 1, hexes, Limit), -1);
    EXPECT_EQ(_battle.FindPath(4, 1, 4, 6, selection, 1, hexes, Limit), -1);
    EXPECT_EQ(_battle.LastResult(), PathSolver::Result::NoSolution);
    EXPECT_EQ(_battle.Solver().Counts()._solves, 0);
    _battle.SetResetBeforeSearch(false);
    EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnit, Limit), -1);
    EXPECT_EQ(_battle.Solver().Counts()._solves, 1);
}

TEST_F(MinPathTest, SearchOverItsTimeLimitHasNoPath)
{
    _battle.NewWagon(0);
    // Every reading of the clock is a second later than the one before.
    std::int64_t now = 0;
    _battle.Solver().SetClock([&now] { return now += 1000000000; });
    List<HexCoord> hexes;
    int cost = -1;
    EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnit, Limit), -1);
    EXPECT_EQ(hexes.Count(), 0);
    EXPECT_EQ(cost, 0);
    int selection[] = {1};
    _battle.Infantry(4, 1, CounterColumn);
    EXPECT_EQ(_battle.FindPath(4, 1, 4, 6, selection, 1, hexes, Limit), -1);
    // Without a limit the same search runs to its end.
    EXPECT_EQ(_battle.FindPathMode(4, 1, 4, 6, hexes, cost, MinPath::ModeUnit, 0), 5);
    EXPECT_EQ(_battle.FindPath(4, 1, 4, 6, selection, 1, hexes, 0), 6);
}

// ---- the selection searches

TEST_F(MinPathTest, StackingLimitTurnsOnlyTheSelectionPathAside)
{
    _battle.Infantry(4, 1, CounterColumn);
    // A friendly hex that one more unit would overstack.
    _battle.Place(_battle.NewUnit(0, ArmInfantry, 2900), 4, 2);
    int selection[] = {1};
    List<HexCoord> hexes;

    const int strict = _battle.FindPathStrict(4, 1, 4, 4, selection, 1, hexes, Limit);
    EXPECT_EQ(strict, 4);
    const std::vector<HexCoord> straight = {{4, 1}, {4, 2}, {4, 3}, {4, 4}};
    EXPECT_EQ(Hexes(hexes), straight);

    const int around = _battle.FindPath(4, 1, 4, 4, selection, 1, hexes, Limit);
    EXPECT_EQ(around, 5);
    const std::vector<HexCoord> path = Hexes(hexes);
    EXPECT_EQ(path.front(), HexCoord(4, 1));
    EXPECT_EQ(path.back(), HexCoord(4, 4));
    EXPECT_EQ(std::count(path.begin(), path.end(), HexCoord(4, 2)), 0);
    EXPECT_EQ(_battle.PathMode(), MinPath::ModeSelection);
}

// Right after the strict search, the selection's search takes the costs that search weighed
// and still turns aside where the stacking limits refuse a step: the same path as its own search
// gives, with the steps weighed once. Asked for other hexes, it weighs them itself.
TEST_F(MinPathTest, SelectionSearchAfterTheStrictOneFindsItsOwnPath)
{
    _battle.Infantry(4, 1, CounterColumn);
    _battle.Place(_battle.NewUnit(0, ArmInfantry, 2900), 4, 2);
    int selection[] = {1};
    List<HexCoord> own;
    ASSERT_EQ(_battle.FindPath(4, 1, 4, 4, selection, 1, own, Limit), 5);
    List<HexCoord> strict;
    ASSERT_EQ(_battle.FindPathStrict(4, 1, 4, 4, selection, 1, strict, Limit), 4);
    List<HexCoord> after;
    EXPECT_EQ(_battle.FindPathAfterStrict(4, 1, 4, 4, selection, 1, after, Limit), 5);
    EXPECT_EQ(Hexes(after), Hexes(own));
    EXPECT_EQ(_battle.PathMode(), MinPath::ModeSelection);
    // Another goal than the strict search's: a search of its own, the same as FindPath's.
    ASSERT_EQ(_battle.FindPath(4, 1, 4, 5, selection, 1, own, Limit), 6);
    EXPECT_EQ(_battle.FindPathAfterStrict(4, 1, 4, 5, selection, 1, after, Limit), 6);
    EXPECT_EQ(Hexes(after), Hexes(own));
}

TEST_F(MinPathTest, MountedCavalryKeepsOutOfCoverOffTheRoad)
{
    Pdata &p = _battle._pdata;
    p._terrain_flags[TerrainForest] = Move::TerrainCavalryDisruption;
    _battle.SetTerrain(4, 2, TerrainForest);
    struct Case
    {
        int arm;
        unsigned flags;
        bool road;
        bool through_forest;
    };
    const Case cases[] = {
        {ArmCavalry, CounterColumn, false, false},                   // cover costs 2 x 12
        {ArmCavalry, CounterColumn | CounterDisrupted, false, true}, // unsteady: no rule
        {ArmCavalry, 0, false, true},                                // dismounted
        {ArmInfantry, CounterColumn, false, true},                   // not cavalry
        {ArmCavalry, CounterColumn, true, true},                     // a road leads in
    };
    for (const Case &c : cases) {
        PathBattle battle;
        battle._pdata = p;
        battle.SetTerrain(4, 2, TerrainForest);
        if (c.road) battle.Road(4, 1, DirectionDown, 2);
        battle.Place(battle.NewUnit(0, c.arm, 300), 4, 1, c.flags);
        int selection[] = {1};
        List<HexCoord> hexes;
        ASSERT_GT(battle.FindPath(4, 1, 4, 3, selection, 1, hexes, Limit), 0);
        const std::vector<HexCoord> path = Hexes(hexes);
        EXPECT_EQ(std::count(path.begin(), path.end(), HexCoord(4, 2)) == 1, c.through_forest)
            << c.arm << " " << c.flags << " " << c.road;
    }
}

TEST_F(MinPathTest, SameHexGivesZeroAndTheHex)
{
    _battle.NewWagon(0);
    _battle.Infantry(3, 3, CounterColumn);
    int selection[] = {1};
    List<HexCoord> hexes;
    hexes.Append(HexCoord(9, 9)); // emptied first
    EXPECT_EQ(_battle.FindPath(3, 3, 3, 3, selection, 1, hexes, Limit), 0);
    EXPECT_EQ(Hexes(hexes), std::vector<HexCoord>{HexCoord(3, 3)});
    EXPECT_EQ(_battle.FindPathStrict(3, 3, 3, 3, selection, 1, hexes, Limit), 0);
    EXPECT_EQ(Hexes(hexes), std::vector<HexCoord>{HexCoord(3, 3)});
    int cost = -1;
    EXPECT_EQ(_battle.FindPathMode(3, 3, 3, 3, hexes, cost, MinPath::ModeUnit, Limit), 0);
    EXPECT_EQ(Hexes(hexes), std::vector<HexCoord>{HexCoord(3, 3)});
    EXPECT_EQ(cost, 0);
}

TEST_F(MinPathTest, EndpointsOffTheMapHaveNoPath)
{
    _battle.NewWagon(0);
    _battle.Infantry(0, 1, CounterColumn);
    struct Case
    {
        int x1, y1, x2, y2;
    };
    // (10, 0) would number the state of (0, 1) and (0, -1) a state of no hex at all.
    const Case cases[] = {{-1, -1, 4, 4}, {4, 4, -1, -1}, {10, 0, 0, 1},    {0, 1, 10, 0},
                          {0, -1, 0, 1},  {0, 1, 0, 10},  {-1, -1, -1, -1}, {10, 10, 10, 10}};
    int selection[] = {1};
    for (const Case &c : cases) {
        List<HexCoord> hexes;
        hexes.Append(HexCoord(5, 5));
        int cost = 7;
        EXPECT_EQ(
            _battle.FindPathMode(c.x1, c.y1, c.x2, c.y2, hexes, cost, MinPath::ModeUnit, Limit), -1)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(hexes.Count(), 0);
        EXPECT_EQ(cost, 0);
        hexes.Append(HexCoord(5, 5));
        EXPECT_EQ(_battle.FindPath(c.x1, c.y1, c.x2, c.y2, selection, 1, hexes, Limit), -1);
        EXPECT_EQ(hexes.Count(), 0);
        EXPECT_EQ(_battle.FindPathStrict(c.x1, c.y1, c.x2, c.y2, selection, 1, hexes, Limit), -1);
        List<PathHex> reach;
        _battle.ReachableHexes(c.x1, c.y1, _battle._units[0][1].Head()->_value, reach);
        if (!_battle.IsOnMap(c.x1, c.y1)) {
            EXPECT_EQ(reach.Count(), 0);
        }
    }
}

TEST_F(MinPathTest, MalformedSelectionHasNoPath)
{
    _battle.Infantry(2, 2, CounterColumn);
    List<HexCoord> hexes;
    int missing[] = {2};
    EXPECT_EQ(_battle.FindPath(2, 2, 2, 5, missing, 1, hexes, Limit), -1);
    int twice[] = {1, 1};
    EXPECT_EQ(_battle.FindPathStrict(2, 2, 2, 5, twice, 2, hexes, Limit), -1);
    EXPECT_EQ(_battle.FindPath(2, 2, 2, 5, nullptr, 1, hexes, Limit), -1);
    EXPECT_EQ(hexes.Count(), 0);
}

// ---- the reach search

TEST_F(MinPathTest, UnitsThatCannotMoveReachOnlyTheirHex)
{
    struct Case
    {
        int arm;
        unsigned flags;
    };
    const Case cases[] = {
        {ArmInfantry, CounterColumn | CounterFired},
        {ArmInfantry, CounterColumn | CounterMeleed},
        {ArmInfantry, CounterColumn | CounterFixed},
        {ArmArtillery, CounterColumn | CounterUncrewed},
        {ArmArtillery, 0}, // unlimbered
    };
    for (const Case &c : cases) {
        Counter &unit = _battle.Place(_battle.NewUnit(0, c.arm, 4), 5, 5, c.flags);
        const std::map<HexCoord, int> reach = Reach(5, 5, unit);
        EXPECT_EQ(reach, (std::map<HexCoord, int>{{HexCoord(5, 5), 0}})) << c.arm << " " << c.flags;
    }
    // Limbered artillery moves.
    Counter &limbered = _battle.Place(_battle.NewUnit(0, ArmArtillery, 4), 5, 5, CounterColumn);
    EXPECT_GT(Reach(5, 5, limbered).size(), 1u);
}

TEST_F(MinPathTest, ReachCostsAreCheapestFirstAndWithinTheBudget)
{
    // Column infantry: allowance 6, Clear 2 a hex, so three hexes out.
    Counter &unit = _battle.Infantry(5, 5, CounterColumn);
    List<PathHex> list;
    _battle.ReachableHexes(5, 5, unit, list);
    EXPECT_EQ(list.Count(), HexesWithin(5, 5, 3));
    int last = 0;
    for (const ListNode<PathHex> *n = list.Head(); n != nullptr; n = n->_next) {
        const PathHex &hex = n->_value;
        EXPECT_EQ(hex._cost, 2 * HexDistance(5, 5, hex._x, hex._y)) << hex._x << "," << hex._y;
        EXPECT_GE(hex._cost, last);
        last = hex._cost;
        if (hex._previous == nullptr) {
            EXPECT_EQ(n, list.Head());
            continue;
        }
        const PathHex &from = hex._previous->_value;
        EXPECT_EQ(HexDistance(from._x, from._y, hex._x, hex._y), 1);
        EXPECT_EQ(hex._cost - from._cost, 2);
    }
    // Movement already spent shrinks the budget: 5 left is two hexes.
    unit._movement_used = 1;
    EXPECT_EQ(static_cast<int>(Reach(5, 5, unit).size()), HexesWithin(5, 5, 2));
}

TEST_F(MinPathTest, UnmovedUnitMayAlwaysMakeOneStep)
{
    // Every hex is Rough, 7 a step, more than the allowance of 6.
    for (int x = 0; x < PathBattle::Size; ++x) {
        for (int y = 0; y < PathBattle::Size; ++y)
            _battle.SetTerrain(x, y, TerrainRough);
    }
    Counter &unit = _battle.Infantry(5, 5, CounterColumn);
    const std::map<HexCoord, int> fresh = Reach(5, 5, unit);
    EXPECT_EQ(fresh.size(), 7u);
    for (const auto &[hex, cost] : fresh)
        EXPECT_EQ(cost, hex == HexCoord(5, 5) ? 0 : 6);
    unit._movement_used = 1;
    EXPECT_EQ(Reach(5, 5, unit).size(), 1u);
}

TEST_F(MinPathTest, DisruptingEntryCostsTheLostAllowanceOncePerPath)
{
    // Forest everywhere, 3 a step, and entering it disrupts anything not on a road.
    Pdata &p = _battle._pdata;
    p._allowance[0] = 12;
    p._terrain_flags[TerrainForest] = Move::TerrainAllDisruption;
    for (int x = 0; x < PathBattle::Size; ++x) {
        for (int y = 0; y < PathBattle::Size; ++y)
            _battle.SetTerrain(x, y, TerrainForest);
    }
    Counter &unit = _battle.Infantry(5, 5, CounterColumn);
    struct Case
    {
        int options;
        int first;  // 3 + 12 - what a disrupted unit keeps
        int second; // one more plain step
    };
    const Case cases[] = {{0, 3 + 12 - 6, 3 + 12 - 6 + 3},
                          {OptionTwoThirdsDisrupted, 3 + 12 - 8, 3 + 12 - 8 + 3}};
    for (const Case &c : cases) {
        _battle._options = c.options;
        const std::map<HexCoord, int> reach = Reach(5, 5, unit);
        EXPECT_EQ(static_cast<int>(reach.size()), HexesWithin(5, 5, 2)) << c.options;
        for (const auto &[hex, cost] : reach) {
            const int d = HexDistance(5, 5, hex._x, hex._y);
            EXPECT_EQ(cost, d == 0 ? 0 : d == 1 ? c.first : c.second) << c.options;
        }
    }
}

TEST_F(MinPathTest, WeakZocEndsTheReachAtTheFirstSeenZocHex)
{
    // An enemy two hexes up faces down; (5, 3) is in its zone of control.
    _battle.Place(_battle.NewUnit(1, ArmInfantry, 400), 5, 2, 0, DirectionDown);
    Counter &unit = _battle.Infantry(5, 5, CounterColumn);
    struct Case
    {
        int options;
        int cost;
    };
    // Two Clear steps of 2 reach (5, 3); under Weak ZOC it takes all that is left of 6.
    const Case cases[] = {{0, 4}, {OptionWeakZoc, 6}};
    for (const Case &c : cases) {
        _battle._options = c.options;
        const std::map<HexCoord, int> reach = Reach(5, 5, unit);
        ASSERT_EQ(reach.count(HexCoord(5, 3)), 1u) << c.options;
        EXPECT_EQ(reach.at(HexCoord(5, 3)), c.cost) << c.options;
        EXPECT_EQ(reach.count(HexCoord(5, 2)), 0u);
    }
}

TEST_F(MinPathTest, BridgeCrossedOnlyAtTheRoadRate)
{
    // A friendly unit in (5, 4) denies the road rate, so the bridge up from (5, 5) is closed.
    Counter &unit = _battle.Infantry(5, 5, CounterColumn);
    _battle.Infantry(5, 4);
    EXPECT_EQ(Reach(5, 5, unit).at(HexCoord(5, 4)), 2);
    _battle._bridges[5][5] = Bridge{DirectionSet(DirectionUp), 2};
    _battle._bridges[5][4] = Bridge{DirectionSet(DirectionDown), 2};
    // Around by a neighbour instead.
    EXPECT_EQ(Reach(5, 5, unit).at(HexCoord(5, 4)), 4);
}

} // namespace
