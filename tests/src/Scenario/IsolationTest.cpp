#include "src/Scenario/Isolation.h"

#include "src/Base/Hex.h"
#include "src/Scenario/Move.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>

class IsolationWorld : public EngineWorld<Move>
{
protected:
    void SetUp() override
    {
        EngineWorld<Move>::SetUp();
        _grid.Allocate(Size, Size, 0);
    }

    std::string Check() { return CheckIsolation(_engine, _grid, _hexes).Str(); }

    // Creek on every side of the hex, mirrored onto the neighbours.
    void CreekAround(int x, int y)
    {
        for (int bit = DirectionUp; bit < DirectionNone; bit <<= 1)
            _engine.SetFeatureMirrored(x, y, DirectionSet(bit), LayerCreek);
    }

    IsolationGrid _grid;
    List<HexCoord> _hexes;
};

TEST_F(IsolationWorld, EdgesAndBlockedHexesAndOwnSourcesAreSources)
{
    EXPECT_TRUE(IsIsolationSource(_engine, 0, 3));
    EXPECT_TRUE(IsIsolationSource(_engine, 7, 3));
    EXPECT_TRUE(IsIsolationSource(_engine, 3, 0));
    EXPECT_TRUE(IsIsolationSource(_engine, 3, 7));
    EXPECT_FALSE(IsIsolationSource(_engine, 3, 3));
    _engine.SetTerrain(3, 3, TerrainBlocked);
    EXPECT_TRUE(IsIsolationSource(_engine, 3, 3));
    _engine._source[4][4] = 1;
    EXPECT_FALSE(IsIsolationSource(_engine, 4, 4));
    _engine._source[4][4] = 0;
    EXPECT_TRUE(IsIsolationSource(_engine, 4, 4));
}

TEST_F(IsolationWorld, OpenGroundConnectsAndNothingIsReported)
{
    Counter &unit = Place("1.2.2.3", 3, 3, DirectionUp, CounterIsolated);
    EXPECT_EQ(Check(), "");
    EXPECT_FALSE(unit.Has(CounterIsolated));
    // The flag changed, so the hex is listed.
    ASSERT_EQ(_hexes.Count(), 1);
    EXPECT_EQ(_hexes.Head()->_value, HexCoord(3, 3));
}

TEST_F(IsolationWorld, CreekWithoutRoadCutsTheLineAndARoadRestoresIt)
{
    Counter &unit = Place("1.2.2.3", 3, 3);
    CreekAround(3, 3);
    EXPECT_EQ(Check(), "***** The following units are isolated *****\n"
                       "19th Indiana at (3, 3)\n");
    EXPECT_TRUE(unit.Has(CounterIsolated));

    _engine.SetFeatureMirrored(3, 3, DirectionSet(DirectionDown), LayerTrail);
    EXPECT_EQ(Check(), "");
    EXPECT_FALSE(unit.Has(CounterIsolated));
}

TEST_F(IsolationWorld, EnemyRingIsolatesButTheEdgeNever)
{
    Counter &inside = Place("1.2.2.3", 3, 3);
    for (int bit = DirectionUp; bit < DirectionNone; bit <<= 1) {
        HexCoord n;
        ASSERT_TRUE(_engine.Neighbour(DirectionSet(bit), 3, 3, n));
        Place("2.3", n._x, n._y);
    }
    Counter &edge = Place("1.3.2.2", 0, 0);
    EXPECT_EQ(Check(), "***** The following units are isolated *****\n"
                       "19th Indiana at (3, 3)\n");
    EXPECT_TRUE(inside.Has(CounterIsolated));
    EXPECT_FALSE(edge.Has(CounterIsolated));
}

TEST_F(IsolationWorld, OwnHexInEnemyZoneOfControlStaysPassable)
{
    // A Confederate unit at (3,5) facing up holds the hexes in front of it; a Union unit stands in
    // one of them. Zones of control close an empty hex, never one the side holds.
    Place("2.3", 3, 5, DirectionUp);
    Place("1.2.3.2", 3, 4);
    EXPECT_FALSE(IsIsolationPassable(_engine, 3, 5));
    EXPECT_TRUE(IsIsolationPassable(_engine, 3, 4));
    EXPECT_TRUE(_engine.InEnemyZoc(3, 4));
}

TEST_F(IsolationWorld, WaterIsCrossedOnlyByTrailOrStrongBridge)
{
    _engine._options &= ~OptionBridgeRules;
    _engine.SetTerrain(3, 4, TerrainWater);
    EXPECT_FALSE(IsolationCrossingOpen(_engine, HexCoord(3, 3), HexCoord(3, 4)));
    _engine._bridges[3][3]._sides = DirectionSet(DirectionDown);
    _engine._bridges[3][3]._value = 1;
    EXPECT_TRUE(IsolationCrossingOpen(_engine, HexCoord(3, 3), HexCoord(3, 4)));
    // Under the bridge rules a quarter of the maximum is needed.
    _engine._options |= OptionBridgeRules;
    _engine._pdata._bridge_maximum = 200;
    EXPECT_FALSE(IsolationCrossingOpen(_engine, HexCoord(3, 3), HexCoord(3, 4)));
    _engine._bridges[3][3]._value = 50;
    EXPECT_TRUE(IsolationCrossingOpen(_engine, HexCoord(3, 3), HexCoord(3, 4)));
    _engine._bridges[3][3] = Bridge();
    _engine.SetFeatureMirrored(3, 4, DirectionSet(DirectionUpRight), LayerTrail);
    EXPECT_TRUE(IsolationCrossingOpen(_engine, HexCoord(3, 3), HexCoord(3, 4)));
}

TEST_F(IsolationWorld, ReportNamesEightUnitsThenSumsUp)
{
    CreekAround(3, 3);
    for (int i = 0; i < 10; ++i)
        Place("1.2.2.3", 3, 3);
    std::string expected = "***** The following units are isolated *****\n";
    for (int i = 0; i < 8; ++i)
        expected += "19th Indiana at (3, 3)\n";
    expected += "and others...\n";
    EXPECT_EQ(Check(), expected);
}

TEST_F(IsolationWorld, GunboatsSpikedGunsAndUnbridgedWaterAreNeverIsolated)
{
    CreekAround(3, 3);
    Counter &spiked = Place("1.2.2.4", 3, 3, DirectionUp, CounterSpiked);
    EXPECT_EQ(Check(), "");
    EXPECT_FALSE(spiked.Has(CounterIsolated));
    CreekAround(5, 3);
    _engine.SetTerrain(5, 3, TerrainWater);
    _engine.SetSide(1);
    Counter &boat = Place("3", 5, 3);
    EXPECT_EQ(Check(), "");
    EXPECT_FALSE(boat.Has(CounterIsolated));
}

TEST_F(IsolationWorld, ConnectedBatteryRegainsAmmunitionStepByStepWhileThePoolLasts)
{
    Counter &battery = Place("1.2.2.4", 3, 3, DirectionUp, CounterOutOfAmmo);
    _engine._artillery_ammo = {0, 100};
    EXPECT_EQ(Check(), "");
    EXPECT_TRUE(battery.Has(CounterOutOfAmmo));
    _engine._artillery_ammo = {100, 0};
    EXPECT_EQ(Check(), "");
    EXPECT_TRUE(battery.Has(CounterLowAmmo));
    EXPECT_FALSE(battery.Has(CounterOutOfAmmo));
    EXPECT_EQ(Check(), "");
    EXPECT_FALSE(battery.Has(CounterLowAmmo | CounterOutOfAmmo));
    EXPECT_EQ(_engine._artillery_ammo[0], 100);
}

// The check's connections equal a fill that asks every hex it meets hex by hex (the passable,
// source and flood-fill rules on their own), on a larger map with both sides' units scattered
// about, facing every way, and creeks across: zones of control cut the ground into pieces.
TEST_F(IsolationWorld, ConnectionsAreThoseOfTheFillHexByHex)
{
    constexpr int Side = 24;
    _engine.Resize(Side, Side);
    _engine.AllocateGrids();
    _grid.Allocate(Side, Side, 0);
    const char *paths[] = {"1.2.2.3", "1.2.3.2", "1.3.2.2", "2.2", "2.3", "2.4"};
    const DirectionSet facings[] = {DirectionUp,   DirectionUpRight,  DirectionDownRight,
                                    DirectionDown, DirectionDownLeft, DirectionUpLeft};
    // A fixed scatter: every few hexes a unit of one side or the other, more of the enemy.
    for (int i = 0; i < 90; ++i) {
        const int x = (i * 7 + i / 5) % Side;
        const int y = (i * 11 + 3) % Side;
        if (!_engine._units[x][y].IsEmpty()) continue;
        Place(paths[i % 6 < 2 ? i % 2 : 3 + i % 3], x, y, facings[i % 6]);
    }
    for (int y = 2; y < Side - 2; ++y)
        _engine.SetFeatureMirrored(12, y, DirectionSet(DirectionUpRight), LayerCreek);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        _engine.SetSide(side);
        (void)Check();
        IsolationGrid expected;
        expected.Allocate(Side, Side, 0);
        for (int x = 0; x < Side; ++x)
            for (int y = 0; y < Side; ++y)
                if (expected(x, y) == 0 && IsIsolationSource(_engine, x, y) &&
                    IsIsolationPassable(_engine, x, y))
                    IsolationFloodFill(_engine, expected, HexCoord(x, y));
        int connected = 0;
        for (int x = 0; x < Side; ++x) {
            for (int y = 0; y < Side; ++y) {
                EXPECT_EQ(_grid(x, y), expected(x, y)) << "at (" << x << ", " << y << ")";
                connected += expected(x, y);
            }
        }
        // Both connected and cut-off ground, so that the comparison means something.
        EXPECT_GT(connected, 100);
        EXPECT_LT(connected, Side * Side - 20);
    }
}
