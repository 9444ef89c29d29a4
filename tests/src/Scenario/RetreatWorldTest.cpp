/*
 * Stacks that must retreat after melee are tested here on a small placed battle: where a group may
 * go, what is lost when part or all of it cannot leave, and what the report says. RetreatWorld
 * sets the options, stacking limits, ammunition and both random seeds before a test, and
 * CornerWorld builds a trap at the map corner on top of that. The tests place counters, call the
 * engine directly or through Retire, then read back stacks and loss totals.
 */
#include "src/Scenario/Retreat.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>

class RetreatWorld : public EngineWorld<Retreat>
{
protected:
    void SetUp() override
    {
        EngineWorld<Retreat>::SetUp();
        _engine._options = 0;
        _engine._pdata._max_stacking = 3000;
        _engine._pdata._max_counters = 12;
        _engine._artillery_ammo = {60, 60};
        SetRandomSeed(21);
        SetChooserSeed(21);
    }

    void TearDown() override { SetChooserSeed(std::nullopt); }

    // Unit numbers are places in the stack, counted from 1. hex is a reference because the retreat
    // moves it: after the call it holds the group's new position.
    std::string Retire(HexCoord &hex, std::vector<int> units, int steps)
    {
        int count = static_cast<int>(units.size());
        return _engine.RetreatAfterMelee(hex, units.data(), count, steps).Text();
    }
};

TEST_F(RetreatWorld, NoEnemyNearMeansNoRetreatHex)
{
    Place("1.2.3.2", 3, 4);
    int units[] = {1};
    EXPECT_TRUE(_engine.ChooseRetreatHex(3, 4, units, 1, false).IsNone());
    Place("2.3", 3, 7, DirectionUp); // three hexes away: now there is somewhere to go
    const HexCoord next = _engine.ChooseRetreatHex(3, 4, units, 1, false);
    ASSERT_FALSE(next.IsNone());
    EXPECT_GT(HexDistance(next, HexCoord(3, 7)), 3);
}

TEST_F(RetreatWorld, SeededChoicesRepeat)
{
    Place("1.2.3.2", 3, 4);
    Place("2.3", 3, 5, DirectionUp);
    int units[] = {1};
    const auto run = [&] {
        // Seeding again inside the lambda starts both runs from the same state; otherwise the
        // second run would go on where the first stopped.
        SetChooserSeed(5);
        std::vector<HexCoord> choices;
        for (int i = 0; i < 20; ++i)
            choices.push_back(_engine.ChooseRetreatHex(3, 4, units, 1, false));
        return choices;
    };
    const std::vector<HexCoord> first = run();
    EXPECT_EQ(first, run());
    // The enemy starts at distance 1, so a distance of 2 means a step away from it, not sideways
    // along it.
    for (const HexCoord &hex : first)
        EXPECT_EQ(HexDistance(hex, HexCoord(3, 5)), 2);
}

TEST_F(RetreatWorld, GunsThatCannotLeaveAreLost)
{
    Place("1.2.2.3", 3, 4, DirectionDown);
    Place("1.2.2.4", 3, 4, DirectionDown); // unlimbered
    Place("2.3", 3, 5, DirectionUp);
    HexCoord hex(3, 4);
    const std::string report = Retire(hex, {1, 2}, 2);
    // rfind with position 0 matches at the start of the report only, so later text is left open.
    EXPECT_EQ(report.rfind("Units that could not leave hex and were eliminated:\nBattery B\n", 0),
              0u)
        << report;
    EXPECT_EQ(_engine._lost_guns[0], 6);
    EXPECT_EQ(_engine._artillery_ammo[0], 60 - 60 / 6);
    EXPECT_NE(hex, HexCoord(3, 4));
    EXPECT_EQ(StackSize(3, 4), 0);
}

// In the corner (0, 0), with forest-free but blocked ground below and the enemy beside it
// facing it, the group has nowhere to go.
class CornerWorld : public RetreatWorld
{
protected:
    void SetUp() override
    {
        RetreatWorld::SetUp();
        _engine.SetTerrain(0, 1, TerrainBlocked);
        _engine.SetTerrain(1, 1, TerrainBlocked);
        Place("2.3", 1, 0, DirectionDownLeft);
        Counter &wisconsin = Place("1.2.3.2", 0, 0, DirectionUpRight);
        wisconsin._strength = 3;
    }
};

TEST_F(CornerWorld, TrappedInAZoneOfControlTheGroupIsLost)
{
    HexCoord hex(0, 0);
    EXPECT_EQ(Retire(hex, {1}, 1),
              "Units that could not retreat out of ZOC and were eliminated:\n6th Wisconsin\n");
    EXPECT_EQ(StackSize(0, 0), 0);
    EXPECT_EQ(_engine._lost_infantry[0], 3);
}

TEST_F(CornerWorld, PartialRetreatShedsStrengthPointsFirst)
{
    _engine._options = OptionPartialRetreats;
    HexCoord hex(0, 0);
    // The same 3 strength points appear in two lines of the report, as a lost unit and as lost
    // points, but the loss total below must count them once: 3, not 6.
    EXPECT_EQ(Retire(hex, {1}, 1),
              "Units that could not retreat out of ZOC and were eliminated:\n6th Wisconsin\n"
              "3 lost due to overstacking or ZOC\n\n");
    EXPECT_EQ(StackSize(0, 0), 0);
    EXPECT_EQ(_engine._lost_infantry[0], 3);
}
