#include "src/Ai/AIMove.h"
#include "src/Base/Hex.h"
#include "tests/src/Ai/AIMoveWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

// The 19th Indiana starts at (3, 6) near the bottom of the board and walks up.
const HexCoord Start(3, 6);

class AIMovePath : public AIMoveWorld
{
protected:
    void SetUp() override
    {
        AIMoveWorld::SetUp();
        _indiana = Find("1.2.2.3");
    }

    // Rifles and muskets that hit hard enough for reaction fire; the computer opponent's enemy
    // fires as far as it may.
    void ArmForReactionFire()
    {
        std::istringstream weapons("R 1 10.0 5 0 -1\nM 1 10.0 3 0 -1\n$\n");
        ASSERT_TRUE(_engine._pdata.WeaponRead(weapons));
        _engine._adf_infantry = {AdfMax, AdfMax};
        _engine._adf_artillery = {AdfMax, AdfMax};
    }

    void Road(HexCoord hex) { _engine.GetHex(hex._x, hex._y).SetFeature(DirectionUp, LayerRoad); }

    Item *_indiana = nullptr;
    List<HexCoord> _hexes;
};

// ---- intermediate objective

TEST_F(AIMovePath, FarObjectiveIsBroughtWithinTheLimitAndSnappedToARoad)
{
    _engine.Resize(250, 3);
    _engine.AllocateGrids();
    const HexCoord from(0, 1);
    // Quarter steps toward the start: 200, 150, 113, 85, 64 (64 hexes away).
    HexCoord target(200, 1);
    ASSERT_TRUE(_engine.IntermediateObjective(from, target, 80));
    EXPECT_EQ(target, HexCoord(64, 1));

    // A road six hexes on wins over the bare point.
    Road(HexCoord(70, 1));
    target = HexCoord(200, 1);
    ASSERT_TRUE(_engine.IntermediateObjective(from, target, 80));
    EXPECT_EQ(target, HexCoord(70, 1));

    // Two roads at the same distance: the later in the scan, columns outer, wins.
    Road(HexCoord(62, 1));
    Road(HexCoord(66, 1));
    target = HexCoord(200, 1);
    ASSERT_TRUE(_engine.IntermediateObjective(from, target, 80));
    EXPECT_EQ(target, HexCoord(66, 1));

    // A road at the point itself is taken as it is.
    Road(HexCoord(64, 1));
    target = HexCoord(200, 1);
    ASSERT_TRUE(_engine.IntermediateObjective(from, target, 80));
    EXPECT_EQ(target, HexCoord(64, 1));
}

TEST_F(AIMovePath, NearOrMissingObjectiveStaysAsItIs)
{
    HexCoord near(5, 1);
    EXPECT_TRUE(_engine.IntermediateObjective(HexCoord(0, 1), near, 80));
    EXPECT_EQ(near, HexCoord(5, 1));
    // Off the map, or no objective at all: nothing to bring closer.
    HexCoord none;
    EXPECT_FALSE(_engine.IntermediateObjective(HexCoord(0, 1), none, 80));
    EXPECT_EQ(none, HexCoord());
    HexCoord off(40, 40);
    EXPECT_FALSE(_engine.IntermediateObjective(HexCoord(0, 1), off, 80));
    EXPECT_EQ(off, HexCoord(40, 40));
}

TEST_F(AIMovePath, TinyLimitEndsInsteadOfLoopingForever)
{
    // Within three columns a quarter step rounds to nothing; the point must still come back.
    HexCoord target(7, 0);
    EXPECT_TRUE(_engine.IntermediateObjective(HexCoord(0, 0), target, 0));
    EXPECT_EQ(target, HexCoord(3, 0));
}

TEST_F(AIMovePath, RoadSidesAndNearestRoadHex)
{
    EXPECT_FALSE(_engine.HasRoadSide(Start));
    const int layers[] = {LayerRoad, LayerPike, LayerRail, LayerTrail};
    for (const int k : layers) {
        _engine.GetHex(1, 1).ClearFeature(DirectionSet(63), LayerRoad);
        _engine.GetHex(1, 1) = Hex();
        _engine.GetHex(1, 1).SetFeature(DirectionDownLeft, k);
        EXPECT_TRUE(_engine.HasRoadSide(HexCoord(1, 1))) << k;
    }
    _engine.GetHex(1, 1) = Hex();
    _engine.GetHex(1, 1).SetFeature(DirectionDown, LayerStream);
    EXPECT_FALSE(_engine.HasRoadSide(HexCoord(1, 1)));
    HexCoord found;
    EXPECT_FALSE(_engine.NearestRoadHex(Start, 10, found));
    Road(HexCoord(5, 6));
    ASSERT_TRUE(_engine.NearestRoadHex(Start, 10, found));
    EXPECT_EQ(found, HexCoord(5, 6));
    EXPECT_FALSE(_engine.NearestRoadHex(Start, 1, found));
}

TEST_F(AIMovePath, LeaderMoveRangeFromCommandRange)
{
    // Contact distance 3: a short range is raised to it, a long one capped at twice it.
    const struct
    {
        int command;
        int range;
    } cases[] = {{1, 3}, {3, 3}, {5, 5}, {6, 6}, {7, 6}, {20, 6}};
    Counter cedar(Find("1.2.2.1"));
    for (const auto &c : cases) {
        for (auto &row : _engine._pdata._command_distance)
            row = {c.command, c.command};
        EXPECT_EQ(_engine.LeaderMoveRange(cedar), c.range) << c.command;
    }
}

// ---- the target mover

TEST_F(AIMovePath, TargetWalkReportsAdjacentHexesFromTheStart)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
    Distances();
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 0);
    ASSERT_TRUE(_engine.MoveToTarget(Start, target, positions, count, false, 0, _hexes));
    const std::vector<HexCoord> path = Hexes(_hexes);
    // Column infantry pays 2 a Clear hex of its 6: three hexes straight up.
    const std::vector<HexCoord> expected = {Start, HexCoord(3, 5), HexCoord(3, 4), HexCoord(3, 3)};
    EXPECT_EQ(path, expected);
    EXPECT_TRUE(Adjacent(path));
    EXPECT_EQ(Where(_indiana), HexCoord(3, 3));
    EXPECT_EQ(target, HexCoord(3, 3));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Report(), "Moving units at (3, 6)\n    19th Indiana\nto hex at (3, 3)");
}

// A failed search opens every hex it can reach: toward a hex cut off by water the laxer
// zones-of-control search proves there is no way, and the selection's own search is spared.
// The hex lies inside an island of land (its neighbours are land, water beyond them), so that
// it can be entered and only a search can tell that it cannot be reached.
TEST_F(AIMovePath, WalkPathSearchesOnceTowardACutOffHex)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
    const HexCoord island(3, 1);
    for (int x = 0; x < Size; ++x)
        for (int y = 0; y < Size; ++y)
            if (HexDistance(island, HexCoord(x, y)) == 2) _engine.SetTerrain(x, y, TerrainWater);
    Distances();
    const int positions[1] = {1};
    _engine.Solver().ClearCounts();
    EXPECT_FALSE(_engine.FindWalkPath(Start, island, positions, 1, _hexes));
    EXPECT_EQ(_engine.Solver().Counts()._solves, 1);
    EXPECT_EQ(Hexes(_hexes), std::vector<HexCoord>{Start});

    // A hex that can be reached over open ground: no step the laxer search weighed meets the
    // stacking limits, so the selection's search would retrace it; one search, its path.
    _engine.Solver().ClearCounts();
    EXPECT_TRUE(_engine.FindWalkPath(Start, HexCoord(3, 4), positions, 1, _hexes));
    EXPECT_EQ(_engine.Solver().Counts()._solves, 1);
    const std::vector<HexCoord> expected = {Start, HexCoord(3, 5), HexCoord(3, 4)};
    EXPECT_EQ(Hexes(_hexes), expected);

    // A friend the mover would overstack stands on the straight way: both searches, and the
    // selection's path, which goes round him.
    Place("1.2.3.2", 3, 5);
    _engine._pdata._max_stacking = 600;
    _engine.Solver().ClearCounts();
    EXPECT_TRUE(_engine.FindWalkPath(Start, HexCoord(3, 4), positions, 1, _hexes));
    EXPECT_EQ(_engine.Solver().Counts()._solves, 2);
    const std::vector<HexCoord> around = Hexes(_hexes);
    ASSERT_EQ(around.size(), 4u);
    EXPECT_EQ(around.front(), Start);
    EXPECT_EQ(std::count(around.begin(), around.end(), HexCoord(3, 5)), 0);
    EXPECT_EQ(around.back(), HexCoord(3, 4));
}

// A hex that no neighbour can step into (here, every neighbour is water) cannot be reached: the
// walk learns it without a search, where a search would first try every hex it can reach.
TEST_F(AIMovePath, WalkPathDoesNotSearchTowardAHexNothingCanEnter)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
    const HexCoord island(3, 1);
    for (const int d : {DirectionUp, DirectionUpRight, DirectionDownRight, DirectionDown,
                        DirectionDownLeft, DirectionUpLeft}) {
        const HexCoord n = Toward(island, d);
        _engine.SetTerrain(n._x, n._y, TerrainWater);
    }
    Distances();
    const int positions[1] = {1};
    _engine.Solver().ClearCounts();
    EXPECT_FALSE(_engine.FindWalkPath(Start, island, positions, 1, _hexes));
    EXPECT_EQ(_engine.Solver().Counts()._solves, 0);
    EXPECT_EQ(Hexes(_hexes), std::vector<HexCoord>{Start});
    // A unit's own hex is its goal without any step into it.
    List<HexCoord> path;
    EXPECT_EQ(_engine.FindPath(Start._x, Start._y, Start._x, Start._y, positions, 1, path, 0), 0);
    EXPECT_EQ(Hexes(path), std::vector<HexCoord>{Start});
}

TEST_F(AIMovePath, TargetWalkRefusedAtOnceLeavesNoHexesAndExhaustsTheUnit)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
    At(Start._x, Start._y, 0)._movement_used = 5;
    Distances();
    _hexes.Append(HexCoord(0, 0));
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 0);
    EXPECT_FALSE(_engine.MoveToTarget(Start, target, positions, count, false, 0, _hexes));
    EXPECT_EQ(_hexes.Count(), 0);
    EXPECT_EQ(Where(_indiana), Start);
    EXPECT_EQ(CounterOf(_indiana)._movement_used, 1000);
}

TEST_F(AIMovePath, TargetWalkLimbersAndStopsShortOfTheEnemy)
{
    // The enemy five hexes up; the group stops once the next hex would bring it nearer while it
    // is within the stop distance of 4.
    Place("2.3", 3, 1, DirectionDown);
    Place("1.2.2.3", Start._x, Start._y, DirectionUp);
    Distances();
    ASSERT_EQ(ED(Start), 5);
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 2);
    ASSERT_TRUE(_engine.MoveToTarget(Start, target, positions, count, false, 4, _hexes));
    // Into column, one step to ED 4, then the stop: the next hex would be nearer still.
    EXPECT_TRUE(CounterOf(_indiana).IsColumn());
    EXPECT_EQ(Where(_indiana), HexCoord(3, 5));
    EXPECT_EQ(Hexes(_hexes), (std::vector<HexCoord>{Start, HexCoord(3, 5)}));
}

TEST_F(AIMovePath, WeakOrderStopsAfterTwoThirdsOfTheAllowance)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
    Distances();
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 0);
    // 6 points: after two hexes (4 used) the weak stop holds.
    ASSERT_TRUE(_engine.MoveToTarget(Start, target, positions, count, true, 0, _hexes));
    EXPECT_EQ(Where(_indiana), HexCoord(3, 4));
}

TEST_F(AIMovePath, BatteryDeploysAndStopsWhereItFirstSeesTheEnemyInRange)
{
    // Guns reaching 6, 4 when not in position: the enemy comes into view at four hexes.
    for (int r = 0; r < 6; ++r)
        _engine._pdata._weapon_fire[static_cast<size_t>('N' - 'A') * Pdata::MaxRange + r] = 1.0;
    Place("2.3", 3, 0, DirectionDown);
    // Two limbered steps (4 of 8 points) leave enough to unlimber (3).
    const HexCoord from(3, 6);
    Place("1.2.2.4", from._x, from._y, DirectionUp, CounterColumn);
    Distances();
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 1);
    ASSERT_TRUE(_engine.MoveToTarget(from, target, positions, count, false, 0, _hexes));
    const HexCoord stop(3, 4);
    EXPECT_EQ(Where(Find("1.2.2.4")), stop);
    EXPECT_FALSE(CounterOf(Find("1.2.2.4")).IsColumn());
    EXPECT_EQ(Hexes(_hexes).back(), stop);
    EXPECT_EQ(Hexes(_hexes).size(), 3u);
}

TEST_F(AIMovePath, WalkOntoAnExitHexLeavesTheMap)
{
    const HexCoord from(3, 3);
    const HexCoord exit(3, 0);
    _engine.SetExit(exit, 0);
    Place("1.2.2.3", from._x, from._y, DirectionUp, CounterColumn);
    Distances();
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target = exit;
    ASSERT_TRUE(_engine.MoveToTarget(from, target, positions, count, false, 0, _hexes));
    EXPECT_EQ(Where(_indiana), HexCoord());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Hexes(_hexes).back(), exit);
    EXPECT_EQ(Report(), "Moving units at (3, 3)\n    19th Indiana\nto hex at (3, 0)\n"
                        "Removing units from map");
}

// ---- reaction fire

class AIMoveReaction : public AIMovePath
{
protected:
    void SetUp() override
    {
        AIMovePath::SetUp();
        ArmForReactionFire();
        // The 8th Georgia stands beside the second hex of the walk, facing it.
        _enemy = Toward(HexCoord(3, 5), DirectionUpLeft);
        Place("2.3", _enemy._x, _enemy._y, DirectionDownRight);
        // A unit committed to an attack in the hex entered draws fire at one hex for certain.
        Place("1.2.3.2", 3, 5, DirectionUp, CounterAttacking);
        Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
        Distances();
        _engine._hook = &_hook;
    }

    HexCoord _enemy;
    RecordingHook _hook{_engine};
};

TEST_F(AIMoveReaction, FireThatDestroysTheGroupEndsTheWalkThere)
{
    _hook._destroy = true;
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 0);
    ASSERT_TRUE(_engine.MoveToTarget(Start, target, positions, count, false, 0, _hexes));
    EXPECT_EQ(_hook._calls, 1);
    ASSERT_EQ(_hook._hexes.size(), 1u);
    EXPECT_EQ(_hook._hexes[0], HexCoord(3, 5));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Where(_indiana), HexCoord());
    EXPECT_EQ(Hexes(_hexes), (std::vector<HexCoord>{Start, HexCoord(3, 5)}));
    EXPECT_EQ(Report(),
              "Moving units at (3, 6)\n    19th Indiana\n*** Target unit was eliminated ***\n"
              " at (3, 5)");
}

TEST_F(AIMoveReaction, SurvivorsWalkOnAfterTheHook)
{
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 0);
    ASSERT_TRUE(_engine.MoveToTarget(Start, target, positions, count, false, 0, _hexes));
    EXPECT_GE(_hook._calls, 1);
    EXPECT_EQ(_hook._hexes[0], HexCoord(3, 5));
    EXPECT_EQ(count, 1);
    const std::vector<HexCoord> path = Hexes(_hexes);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), Start);
    EXPECT_EQ(path.back(), Where(_indiana));
    EXPECT_TRUE(Adjacent(path));
}

TEST_F(AIMoveReaction, WithoutAHookTheWalkStillEnds)
{
    _engine._hook = nullptr;
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 0);
    EXPECT_TRUE(_engine.MoveToTarget(Start, target, positions, count, false, 0, _hexes));
    EXPECT_EQ(_hook._calls, 0);
    EXPECT_EQ(count, 1);
}

TEST_F(AIMoveReaction, OnlyTheMoversCountAfterFireInACrowdedHex)
{
    // The friendly unit already in the entered hex must not be taken for one of the movers when
    // they die.
    struct KillMovers : Callbackk
    {
        MoveEngine *_engine = nullptr;
        const Item *_mover = nullptr;
        int _calls = 0;
        void operator()() override
        {
            ++_calls;
            _engine->Kill(HexCoord(3, 5), _mover);
            _engine->_from = HexCoord();
        }
    } kill;
    kill._engine = &_engine;
    kill._mover = _indiana;
    _engine._hook = &kill;
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 0);
    ASSERT_TRUE(_engine.MoveToTarget(Start, target, positions, count, false, 0, _hexes));
    EXPECT_EQ(kill._calls, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Where(Find("1.2.3.2")), HexCoord(3, 5));
    EXPECT_NE(Report().find("*** Target unit was eliminated ***\n at (3, 5)"), std::string::npos);
}

// ---- withdrawal, leader and following movers

TEST_F(AIMovePath, WithdrawalWalksAwayUntilFarEnough)
{
    Place("2.3", 3, 1, DirectionDown);
    const HexCoord from(3, 2);
    Place("1.2.2.3", from._x, from._y, DirectionUp);
    Distances();
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    ASSERT_TRUE(_engine.Withdraw(from, positions, count, 3, _hexes));
    const std::vector<HexCoord> path = Hexes(_hexes);
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.front(), from);
    EXPECT_TRUE(Adjacent(path));
    for (size_t i = 1; i < path.size(); ++i)
        EXPECT_GT(ED(path[i]), ED(path[i - 1]));
    EXPECT_EQ(path.back(), Where(_indiana));
    EXPECT_GE(ED(Where(_indiana)), 3);
    EXPECT_EQ(Report().rfind("Moving units at (3, 2)\n    19th Indiana\nto hex at (", 0), 0u);

    // Far enough already: nothing to do.
    _hexes.Clear();
    int again[AIMove::MaxSelection] = {PositionOf(Where(_indiana), _indiana)};
    int one = 1;
    EXPECT_FALSE(_engine.Withdraw(Where(_indiana), again, one, 3, _hexes));
    EXPECT_EQ(_hexes.Count(), 0);
}

TEST_F(AIMovePath, LeaderWalksToHisTroopsOrWithdrawsWithoutThem)
{
    Place("1.2.2.1", Start._x, Start._y, DirectionUp);
    Place("1.2.2.3", 3, 3, DirectionUp);
    Distances();
    const Item *cedar = Find("1.2.2.1");
    const Counter leader = CounterOf(cedar);
    ASSERT_TRUE(_engine.MoveLeader(leader, Start, HexCoord(3, 3), _hexes));
    EXPECT_EQ(Where(cedar), HexCoord(3, 3));
    const std::vector<HexCoord> path = Hexes(_hexes);
    EXPECT_EQ(path.front(), Start);
    EXPECT_EQ(path.back(), HexCoord(3, 3));
    EXPECT_TRUE(Adjacent(path));
    EXPECT_EQ(Report(), "Moving leader at (3, 6)\n    Col. Cedar\nto hex at (3, 3)");

    // An empty goal is no place for him: he would withdraw, and with no enemy near he stays.
    _hexes.Clear();
    const Counter again = CounterOf(cedar);
    EXPECT_FALSE(_engine.MoveLeader(again, HexCoord(3, 3), HexCoord(6, 6), _hexes));
    EXPECT_EQ(Where(cedar), HexCoord(3, 3));
}

TEST_F(AIMovePath, FollowingMoverChecksTheEnemyFromTheSecondHexOn)
{
    Place("2.3", 3, 0, DirectionDown);
    Place("1.2.2.1", 3, 5, DirectionUp, CounterColumn);
    Distances();
    ASSERT_EQ(ED(HexCoord(3, 5)), 5);
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 2);
    // Within the stop distance of 5 already, the first step is still taken; the second is not.
    ASSERT_TRUE(_engine.MoveTowardUnit(HexCoord(3, 5), target, positions, count, 5, _hexes));
    EXPECT_EQ(Where(Find("1.2.2.1")), HexCoord(3, 4));
    EXPECT_EQ(target, HexCoord(3, 4));
    EXPECT_EQ(Hexes(_hexes), (std::vector<HexCoord>{HexCoord(3, 5), HexCoord(3, 4)}));
    EXPECT_EQ(Report(), "Moving units at (3, 5)\n    Col. Cedar\nto hex at (3, 4)");
}

// ---- the waypoint mover

TEST_F(AIMovePath, WaypointWalkLeavesTheWaypointWhereItStopped)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
    Distances();
    // Five hexes away: nearer than the engagement radius, so not a far march.
    _engine.SetMarch(HexCoord(3, 1), 0, HexCoord());
    Order order(Find("1.2.2"), OrderAttack, 3, 1, 0, Size - 1, 0, Size - 1, Counter(), -1, -1, 0);
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    ASSERT_TRUE(_engine.MoveToWaypoint(Start, positions, count, 1, 20, order, _hexes));
    EXPECT_EQ(Where(_indiana), HexCoord(3, 3));
    EXPECT_EQ(Hexes(_hexes).front(), Start);
    EXPECT_TRUE(Adjacent(Hexes(_hexes)));
    // Near enough to the waypoint: the next units head for where this one stopped.
    EXPECT_EQ(_engine.Waypoint(), HexCoord(3, 3));
}

TEST_F(AIMovePath, FarMarchKeepsTheWaypoint)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
    Distances();
    // Six hexes, the engagement radius, far from any enemy: a march, not an approach.
    _engine.SetMarch(HexCoord(3, 0), 0, HexCoord());
    Order order(Find("1.2.2"), OrderAttack, 3, 0, 0, Size - 1, 0, Size - 1, Counter(), -1, -1, 0);
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    ASSERT_TRUE(_engine.MoveToWaypoint(Start, positions, count, 1, 20, order, _hexes));
    EXPECT_EQ(Where(_indiana), HexCoord(3, 3));
    EXPECT_EQ(_engine.Waypoint(), HexCoord(3, 0));
}

TEST_F(AIMovePath, NoWaypointNoWalk)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn | CounterBuildingWorks);
    Distances();
    Order order(Find("1.2.2"), OrderAttack, 3, 0, 0, Size - 1, 0, Size - 1, Counter(), -1, -1, 0);
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    EXPECT_FALSE(_engine.MoveToWaypoint(Start, positions, count, 1, 20, order, _hexes));
    EXPECT_TRUE(CounterOf(_indiana).Has(CounterBuildingWorks));
}

TEST_F(AIMovePath, WaypointWalkStopsAtTheApproachLimit)
{
    Place("2.3", 3, 0, DirectionDown);
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
    Distances();
    ASSERT_EQ(ED(Start), 6);
    _engine.SetMarch(HexCoord(3, 1), 0, HexCoord());
    Order order(Find("1.2.2"), OrderAttack, 3, 1, 0, Size - 1, 0, Size - 1, Counter(), -1, -1, 0);
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    // Approach limit 5: from ED 5 no step may bring the unit nearer.
    ASSERT_TRUE(_engine.MoveToWaypoint(Start, positions, count, 5, 20, order, _hexes));
    EXPECT_EQ(Where(_indiana), HexCoord(3, 5));
}

TEST_F(AIMovePath, UnitInContactDoesNotSlideAlongTheFront)
{
    // The enemy faces away: its zone of control does not hold the unit at its rear.
    const HexCoord enemy(3, 2);
    Place("2.3", enemy._x, enemy._y, DirectionUp);
    const HexCoord from = Toward(enemy, DirectionDown);
    Place("1.2.2.3", from._x, from._y, DirectionUp);
    Distances();
    // The only short way to the waypoint passes the hex beside the enemy, also in contact.
    const HexCoord along = Toward(enemy, DirectionDownRight);
    const HexCoord waypoint = Toward(along, DirectionUpRight);
    ASSERT_EQ(ED(from), 1);
    ASSERT_EQ(ED(along), 1);
    ASSERT_EQ(ED(waypoint), 2);
    _engine.SetMarch(waypoint, 0, HexCoord());
    Order order(Find("1.2.2"), OrderAttack, 3, 2, 0, Size - 1, 0, Size - 1, Counter(), -1, -1, 0);
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    EXPECT_FALSE(_engine.MoveToWaypoint(from, positions, count, 0, 20, order, _hexes));
    EXPECT_EQ(Where(_indiana), from);
    EXPECT_EQ(_hexes.Count(), 0);

    // When the hex along the front is the waypoint itself, it may be entered.
    _engine.SetMarch(along, 0, HexCoord());
    EXPECT_TRUE(_engine.MoveToWaypoint(from, positions, count, 0, 20, order, _hexes));
    EXPECT_EQ(Where(_indiana), along);
}

TEST_F(AIMovePath, FogHidesTheHexesAndTheNames)
{
    _engine.SetAIFog(0, true);
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn);
    Distances();
    int positions[AIMove::MaxSelection] = {1};
    int count = 1;
    HexCoord target(3, 0);
    ASSERT_TRUE(_engine.MoveToTarget(Start, target, positions, count, false, 0, _hexes));
    EXPECT_EQ(Report(), "Moving units at unknown location\nto hex at unknown location");
}

// ---- common steps

TEST_F(AIMovePath, PrepareMarchStopsWorksAndLimbers)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterBuildingWorks);
    Place("1.2.2.4", Start._x, Start._y, DirectionUp);
    Distances();
    const int both[] = {1, 2};
    EXPECT_TRUE(_engine.PrepareMarch(Start, both, 2));
    EXPECT_FALSE(CounterOf(_indiana).Has(CounterBuildingWorks));
    EXPECT_TRUE(CounterOf(Find("1.2.2.4")).IsColumn());
    // Already marching: nothing left to do.
    At(Start._x, Start._y, 1)._movement_used = 0;
    const int guns[] = {2};
    EXPECT_FALSE(_engine.PrepareMarch(Start, guns, 1));
}

TEST_F(AIMovePath, DeployLeavesBuildersInColumnUnlessForced)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp, CounterColumn | CounterBuildingWorks);
    Place("1.2.3.2", Start._x, Start._y, DirectionUp, CounterColumn);
    Distances();
    const int builders[] = {1};
    EXPECT_FALSE(_engine.DeployUnits(Start, builders, 1, false));
    EXPECT_TRUE(CounterOf(_indiana).IsColumn());
    const int both[] = {1, 2};
    EXPECT_TRUE(_engine.DeployUnits(Start, both, 2, false));
    EXPECT_FALSE(CounterOf(Find("1.2.3.2")).IsColumn());
    EXPECT_TRUE(CounterOf(_indiana).IsColumn());
}

TEST_F(AIMovePath, ContactDeployWhenTheEnemyIsSeenWithinColumnDistance)
{
    Place("2.3", 3, 1, DirectionDown);
    Place("1.2.2.3", 3, 4, DirectionUp, CounterColumn);
    Distances();
    const int one[] = {1};
    bool deployed = false;
    // Three hexes, within the column distance of 4: it deploys and, being no gun, walks on.
    EXPECT_FALSE(_engine.ContactDeploy(HexCoord(3, 4), one, 1, deployed));
    EXPECT_TRUE(deployed);
    EXPECT_FALSE(CounterOf(_indiana).IsColumn());
    // A battery stops where it deployed. Its guns reach 6, 4 when not in position.
    for (int r = 0; r < 6; ++r)
        _engine._pdata._weapon_fire[static_cast<size_t>('N' - 'A') * Pdata::MaxRange + r] = 1.0;
    Place("1.2.2.4", 3, 5, DirectionUp, CounterColumn);
    EXPECT_TRUE(_engine.ContactDeploy(HexCoord(3, 5), one, 1, deployed));
    EXPECT_TRUE(deployed);
}

TEST_F(AIMovePath, WeakStopCountsOnlySteadyCombatUnits)
{
    Place("1.2.2.3", Start._x, Start._y, DirectionUp);
    const int one[] = {1};
    const struct
    {
        int used;
        unsigned flags;
        bool stop;
    } cases[] = {{3, 0, false},
                 {4, 0, true},
                 {6, CounterDisrupted, false},
                 {6, CounterRouted, false},
                 {6, CounterFixed, false}};
    for (const auto &c : cases) {
        Counter &unit = At(Start._x, Start._y, 0);
        unit._movement_used = c.used;
        unit._flags = c.flags;
        EXPECT_EQ(_engine.WeakStop(Start, one, 1), c.stop) << c.used << " " << c.flags;
    }
}

} // namespace
