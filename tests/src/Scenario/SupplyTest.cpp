/*
 * Checks how ammunition passes from wagons to the units of the side to move. A test places
 * counters on the map, calls ResupplySide through the fixture, then compares the report text, the
 * ammunition flags, the points left in the wagons and the hexes collected in a list. The grid has
 * to be allocated, filled with SupplyUnreached, before the first call; grid and list are then
 * shared by later calls in the same test. What a unit takes from a wagon is the AmmoNeeded amount,
 * which is tested on its own first.
 */
#include "src/Scenario/Supply.h"

#include "src/Base/Hex.h"
#include "src/Scenario/Count.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>

class SupplyWorld : public EngineWorld<Count>
{
protected:
    void SetUp() override
    {
        EngineWorld<Count>::SetUp();
        _grid.Allocate(Size, Size, SupplyUnreached);
    }

    std::string Resupply() { return ResupplySide(_engine, _grid, _hexes).Str(); }

    // Walks the linked list that Resupply passes to ResupplySide; an empty list has a null head
    // and gives false.
    bool HasHex(HexCoord hex) const
    {
        for (const auto *node = _hexes.Head(); node != nullptr; node = node->_next)
            if (node->_value == hex) return true;
        return false;
    }

    SupplyGrid _grid;
    List<HexCoord> _hexes;
};

TEST(AmmoNeeded, IsATenthOfTheStrengthRoundedUp)
{
    struct Case
    {
        int strength;
        int need;
    };
    // Exact tenths stay as they are (450 gives 45), while a remainder adds one: 11 gives 2 and 455
    // gives 46. Even a single man needs one point.
    for (const Case c : {Case{1, 1}, Case{10, 1}, Case{11, 2}, Case{450, 45}, Case{455, 46}}) {
        Counter counter;
        counter._strength = c.strength;
        EXPECT_EQ(AmmoNeeded(counter), c.need) << c.strength;
    }
}

TEST_F(SupplyWorld, WagonInTheUnitsHexSuppliesIt)
{
    Counter &wagon = Place("4", 3, 3);
    Counter &unit = Place("1.2.2.3", 3, 3, DirectionUp, CounterOutOfAmmo);
    EXPECT_EQ(Resupply(), "***** 1 units resupplied out of 1 units checked *****\n");
    EXPECT_FALSE(unit.Has(CounterOutOfAmmo | CounterLowAmmo));
    // The unit has 450 men, so it takes 45 points from the wagon's 800.
    EXPECT_EQ(wagon._strength, 800 - 45);
    EXPECT_TRUE(HasHex(HexCoord(3, 3)));
}

TEST_F(SupplyWorld, NearestWagonWithinFiveHexesIsUsedAndNothingIsReportedWithoutNeed)
{
    Place("1.2.2.3", 2, 2, DirectionUp, CounterLowAmmo);
    Counter &near = Place("4", 2, 4);
    // Five hexes away, so this wagon is in reach too; its untouched 800 points show that the
    // nearer one, at distance 2, was chosen.
    Counter &far = Place("4", 2, 7);
    EXPECT_EQ(Resupply(), "***** 1 units resupplied out of 1 units checked *****\n");
    EXPECT_EQ(near._strength, 800 - 45);
    EXPECT_EQ(far._strength, 800);
    EXPECT_TRUE(HasHex(HexCoord(2, 4)));
    EXPECT_TRUE(HasHex(HexCoord(2, 2)));
    // Nobody needs ammunition now: no report.
    EXPECT_EQ(Resupply(), "");
}

TEST_F(SupplyWorld, WagonBeyondFiveHexesIsOutOfReach)
{
    Counter &unit = Place("1.2.2.3", 0, 0, DirectionUp, CounterLowAmmo);
    // Six hexes down the same column, one more than the supply range.
    Place("4", 0, 6);
    EXPECT_EQ(Resupply(), "***** 0 units resupplied out of 1 units checked *****\n");
    EXPECT_TRUE(unit.Has(CounterLowAmmo));
}

TEST_F(SupplyWorld, WagonNextToTheEnemySuppliesOnlyItsOwnHex)
{
    Counter &away = Place("1.2.3.2", 4, 1, DirectionUp, CounterLowAmmo);
    Place("4", 4, 3);
    // Shares the wagon's hex and is supplied although an enemy is adjacent; the unit at (4, 1) is
    // just two hexes off and still gets nothing.
    Counter &beside = Place("1.2.2.3", 4, 3, DirectionUp, CounterLowAmmo);
    Place("2.3", 4, 4); // a Confederate unit next to the wagon's hex
    EXPECT_EQ(Resupply(), "***** 1 units resupplied out of 2 units checked *****\n");
    EXPECT_FALSE(beside.Has(CounterLowAmmo));
    EXPECT_TRUE(away.Has(CounterLowAmmo));
}

TEST_F(SupplyWorld, CreekWithoutRoadBlocksThePathAndARoadOpensIt)
{
    Counter &unit = Place("1.2.2.3", 3, 3, DirectionUp, CounterLowAmmo);
    Place("4", 3, 5);
    // Relies on the directions being single bits with DirectionNone above the last of them, so the
    // shift visits the hexsides in turn and rings the unit with creek.
    for (int bit = DirectionUp; bit < DirectionNone; bit <<= 1)
        _engine.SetFeatureMirrored(3, 3, DirectionSet(bit), LayerCreek);
    EXPECT_EQ(Resupply(), "***** 0 units resupplied out of 1 units checked *****\n");
    EXPECT_TRUE(unit.Has(CounterLowAmmo));

    // The wagon lies straight down the column, so a road over the Down hexside is enough to let
    // supply through.
    _engine.SetFeatureMirrored(3, 3, DirectionSet(DirectionDown), LayerRoad);
    EXPECT_EQ(Resupply(), "***** 1 units resupplied out of 1 units checked *****\n");
    EXPECT_FALSE(unit.Has(CounterLowAmmo));
}

TEST_F(SupplyWorld, RoutedUnitIsCountedButNeverResupplied)
{
    Place("4", 3, 3);
    Counter &routed = Place("1.2.2.3", 3, 3, DirectionUp, CounterLowAmmo | CounterRouted);
    EXPECT_EQ(Resupply(), "***** 0 units resupplied out of 1 units checked *****\n");
    EXPECT_TRUE(routed.Has(CounterLowAmmo));
}

TEST_F(SupplyWorld, WagonWithTooFewPointsGivesNothing)
{
    Counter &wagon = Place("4", 3, 3);
    // One point short of the 45 needed: the wagon keeps its 44 points, so there is no partial
    // supply.
    wagon._strength = 44;
    Counter &unit = Place("1.2.2.3", 3, 3, DirectionUp, CounterLowAmmo);
    EXPECT_EQ(Resupply(), "***** 0 units resupplied out of 1 units checked *****\n");
    EXPECT_TRUE(unit.Has(CounterLowAmmo));
    EXPECT_EQ(wagon._strength, 44);
}

TEST_F(SupplyWorld, EmptiedWagonsLeaveTheMap)
{
    // One in the unit's own hex, cleaned up after the hex is done.
    Place("4", 3, 3)._strength = 45;
    Place("1.2.2.3", 3, 3, DirectionUp, CounterLowAmmo);
    // One in another hex, taken away as it is emptied.
    Place("1.3.2.2", 6, 1, DirectionUp, CounterOutOfAmmo);
    // The unit at (6, 1) uses up all 50 points, which leaves the wagon empty.
    Place("4", 6, 2)._strength = 50;
    EXPECT_EQ(Resupply(), "***** 2 units resupplied out of 2 units checked *****\n");
    EXPECT_EQ(StackSize(3, 3), 1);
    EXPECT_EQ(StackSize(6, 2), 0);
}

TEST_F(SupplyWorld, EqualDistancesTakeTheFirstWagonInScanOrder)
{
    Place("1.2.2.3", 3, 3, DirectionUp, CounterLowAmmo);
    // Placed first but not chosen: both wagons are two hexes away, and the scan order of the map
    // decides, not the order of placing.
    Counter &right = Place("4", 5, 3);
    Counter &left = Place("4", 1, 3);
    EXPECT_EQ(Resupply(), "***** 1 units resupplied out of 1 units checked *****\n");
    EXPECT_EQ(left._strength, 800 - 45);
    EXPECT_EQ(right._strength, 800);
}

TEST_F(SupplyWorld, OnlyTheSideToMoveIsResupplied)
{
    Place("5", 3, 3);
    Counter &rebel = Place("2.3", 3, 3, DirectionUp, CounterLowAmmo);
    // The rebel's need does not count while the other side moves, so there is no report at all,
    // not one with zero units.
    EXPECT_EQ(Resupply(), "");
    _engine.SetSide(1);
    EXPECT_EQ(Resupply(), "***** 1 units resupplied out of 1 units checked *****\n");
    EXPECT_FALSE(rebel.Has(CounterLowAmmo));
}
