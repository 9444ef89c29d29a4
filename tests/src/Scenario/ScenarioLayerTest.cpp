/*
 * The start of a phase, the step to the next phase and the stack cursor are tested here on a
 * placed battle. NewPhase runs the opening steps for the current phase and side and joins their
 * reports into one text, which is empty when no step has anything to say. The cursor tests call
 * NextStack and PrevStack repeatedly, because each answer depends on where the last one left the
 * cursor. Phase, side and options have to be set before these calls, since they decide which steps
 * run and which hexes qualify.
 */
#include "src/Base/Hex.h"
#include "src/Scenario/Scenario.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>

class ScenarioLayer : public EngineWorld<Scenario>
{
protected:
    void SetUp() override
    {
        EngineWorld<Scenario>::SetUp();
        _engine.AllocateSpotting();
        _engine._test_mode = true;
        _engine._options = OptionIsolationRules;
        _engine._pdata._first_side = 0;
        // With nothing to build up, a trench is finished by the first step that digs, so one
        // NewPhase is enough to report it.
        _engine._pdata._trench_construction = 0;
        _engine._pdata._bridge_repair = 2;
        _engine._pdata._bridge_maximum = 200;
        _engine._pdata._max_stacking = 3000;
    }

    // Routs, arrivals and releases go into local lists and are dropped; the changed hexes stay in
    // _hexes.
    std::string NewPhase()
    {
        List<HexCoord> routs;
        List<Arrival> arrivals;
        List<int> releases;
        return _engine.NewPhase(_hexes, routs, arrivals, releases).Str();
    }

    List<HexCoord> _hexes;
};

// One unit or leader for every step that reports, so that the report shows the order of the steps.
TEST_F(ScenarioLayer, MovementPhaseStartRunsItsStepsInTheirOrder)
{
    // Isolation: a unit behind creeks.
    for (int bit = DirectionUp; bit < DirectionNone; bit <<= 1)
        _engine.SetFeatureMirrored(5, 5, DirectionSet(bit), LayerCreek);
    Place("1.3.2.2", 5, 5);
    // Command: a unit whose disruption was only temporary.
    Counter &shaken = Place("1.2.3.2", 1, 1, DirectionUp, CounterDisrupted);
    // Place takes flags for the first flag word only. This mark lies in the second one and has to
    // be added afterwards.
    shaken._flags2 |= CounterTemporaryDisruption;
    // Resupply from a wagon in the hex; trench digging in the same hex.
    Place("4", 2, 3);
    // One counter serves two steps: low ammunition makes it draw on the wagon, and building works
    // while in column means digging a trench.
    Place("1.2.2.3", 2, 3, DirectionUp, CounterLowAmmo | CounterBuildingWorks | CounterColumn);
    // Replacement: the brigade commander fell; the attached leader takes over.
    Place("1.2.2.2", 2, 3);
    _engine.AddFallenLeader(Counter(Find("1.2.2.1")), 2, 3, FallenKilled);
    // Bridge repair toward the hex below.
    Place("1.2.2.4", 6, 1, DirectionDown, CounterRepairingBridge);

    // Comparing the whole text ties down the order as well as the content, so moving one step
    // breaks this test even if its own lines stay right.
    EXPECT_EQ(NewPhase(), "***** The following units are isolated *****\n"
                          "2nd Michigan at (5, 5)\n"
                          "***** 1 units undisrupted out of 1 units checked *****\n"
                          "***** 1 units resupplied out of 1 units checked *****\n"
                          "***** Leaders that have been replaced *****\n"
                          "Col. Cedar with Maj. Spare at (2, 3)\n"
                          "**** Hexes with new trenches ****\n"
                          "     at (2, 3)\n"
                          "**** Units repairing bridges ****\n"
                          "    Battery B at (6, 1)\n");
}

TEST_F(ScenarioLayer, IsolationStepRunsOnlyUnderItsRule)
{
    // Directions are single bits, and shifting walks through them up to DirectionNone, so creeks
    // close the hex in on each side.
    for (int bit = DirectionUp; bit < DirectionNone; bit <<= 1)
        _engine.SetFeatureMirrored(5, 5, DirectionSet(bit), LayerCreek);
    Counter &unit = Place("1.3.2.2", 5, 5);
    // The position is the one that is reported as isolated in the test above; clearing the options
    // is what silences it here.
    _engine._options = 0;
    EXPECT_EQ(NewPhase(), "");
    EXPECT_FALSE(unit.Has(CounterIsolated));
}

TEST_F(ScenarioLayer, FireAndMeleePhasesRunNoMovementSteps)
{
    Place("4", 2, 3);
    Counter &low = Place("1.2.2.3", 2, 3, DirectionUp, CounterLowAmmo);
    for (int phase : {1, 3}) {
        _engine.SetPhase(phase);
        EXPECT_EQ(NewPhase(), "") << phase;
        // In the movement phase the wagon in the hex would resupply this unit, so the flag still
        // being set shows that the step did not run.
        EXPECT_TRUE(low.Has(CounterLowAmmo));
    }
}

TEST_F(ScenarioLayer, WeatherChangesOnlyAtTheFirstSidesMovementPhase)
{
    WeatherData rain;
    rain._date = Date(1861, 1, 1, 8, 0);
    rain._chance = 100;
    rain._name = "Rain";
    _engine._pdata._weather_list.Append(rain);
    _engine.SetSide(1);
    (void)NewPhase();
    // The entry is due and has a chance of 100, so any look at the weather would have changed it.
    // 0 stands for no weather, and entries count from 1.
    EXPECT_EQ(_engine._weather, 0);
    _engine.SetSide(0);
    (void)NewPhase();
    EXPECT_EQ(_engine._weather, 1);
}

TEST_F(ScenarioLayer, NextPhaseClearsTheCursorAndTakesTheTurnLengthBeforeTheClockMoves)
{
    // The day and night lengths differ so that the time added at the end shows which of them was
    // used.
    _engine._pdata._day_turn_minutes = 20;
    _engine._pdata._night_turn_minutes = 60;
    // Both positions start on real hexes, so that the empty ones after the loop show they were
    // cleared.
    _engine._stack_cursor = HexCoord(2, 2);
    _torpedo_hex = HexCoord(1, 1);
    const Date before = _engine.GetDate();
    int phases = 0;
    // The loop does not assume how many phases make a turn. The limit of 20 ends it should the
    // turn never advance.
    while (_engine.Phase::Turn() == 1 && phases < 20) {
        ASSERT_TRUE(_engine.NextPhase());
        ++phases;
    }
    EXPECT_EQ(_engine._stack_cursor, HexCoord());
    EXPECT_EQ(_torpedo_hex, HexCoord());
    EXPECT_FALSE(DateEqual(before, _engine.GetDate()));
    Date expected = before;
    expected.AddMinutes(20);
    EXPECT_TRUE(DateEqual(expected, _engine.GetDate()));
}

TEST_F(ScenarioLayer, StackCursorVisitsQualifyingHexesAndWraps)
{
    // Movement phase of the Union: hexes whose units can still move qualify with the flag.
    Place("1.2.2.3", 1, 2);
    Counter &moved = Place("1.2.3.2", 3, 4);
    Place("2.3", 2, 2); // the other side's
    // Having used movement takes (3, 4) out of the walk when the flag is true, so one qualifying
    // hex is left.
    moved._movement_used = 1;
    EXPECT_EQ(_engine.NextStack(true), HexCoord(1, 2));
    EXPECT_EQ(_engine.NextStack(true), HexCoord());
    // After the end it starts again at the top.
    EXPECT_EQ(_engine.NextStack(true), HexCoord(1, 2));
    // The cursor stands on the only qualifying hex. Going back first answers the empty hex and
    // then enters again from the end of the map.
    EXPECT_EQ(_engine.PrevStack(true), HexCoord());
    EXPECT_EQ(_engine.PrevStack(true), HexCoord(1, 2));
}

TEST_F(ScenarioLayer, VictoryLevelOfTheLayerUsesTheScenarioThresholds)
{
    _engine.SetVictoryLevels(-10, 0, 10, 20);
    Objective &objective = _engine._objectives[1][1];
    objective.Allocate(_engine.LastTurn());
    objective._owner = 0;
    objective._spec = "10";
    objective._value = {10, 10};
    EXPECT_EQ(_engine.ObjectivePoints(), 10);
    EXPECT_EQ(_engine.VictoryLevel(), VictoryMinorVictory);
    objective._owner = 1;
    // Held by the other side, the objective gives 0 and not minus 10. A score of 0 is still a
    // minor defeat, while -10 would reach the major one.
    EXPECT_EQ(_engine.VictoryLevel(), VictoryMinorDefeat);
}

TEST_F(ScenarioLayer, StatusTextEndsWithLightAndVisibility)
{
    String text;
    _engine.StatusText(text);
    const std::string status = text.Str();
    // The text is compared only up to the number, so the test does not depend on how far one can
    // see.
    const std::string tail = " (visibility = ";
    EXPECT_NE(status.find(", Day" + tail), std::string::npos) << status;
}

TEST_F(ScenarioLayer, MovedUnitsThatCanFireQualifyOnlyWithoutTheMoveFlag)
{
    _engine._pdata._weapon_fire.assign(_engine._pdata._weapon_fire.size(), 0.0);
    // The table has one row of MaxRange values for each weapon letter, with range 1 first. 'R' is
    // 17 letters after 'A', so its range 1 is at 17 x MaxRange and its range 5 four places further
    // on.
    for (int range = 1; range <= 5; ++range)
        _engine._pdata._weapon_fire[('R' - 'A') * Pdata::MaxRange + range - 1] = 0.5;
    Counter &moved = Place("1.2.2.3", 3, 3, DirectionDown);
    moved._movement_used = 3;
    _engine._pdata._max_counters = 10;
    Place("2.3", 3, 4, DirectionUp);
    _engine.Recompute();
    // The unit has moved: with the move flag nothing qualifies; without it, it can still fire.
    EXPECT_EQ(_engine.NextStack(true), HexCoord());
    EXPECT_EQ(_engine.NextStack(false), HexCoord(3, 3));
    EXPECT_EQ(_engine.NextStack(false), HexCoord());
    // Once it has fired it no longer qualifies.
    moved.SetFlags(CounterFired);
    // The previous call ended the walk, so this one searches the map from the top and still finds
    // nothing.
    EXPECT_EQ(_engine.NextStack(false), HexCoord());
}

TEST_F(ScenarioLayer, InTheMeleePhaseTheCursorStopsNextToTheEnemyAndDropsAPreparedMelee)
{
    _engine._pdata._max_counters = 10;
    _engine._pdata._allowance = {7, 12, 6, 4};
    for (auto &costs : _engine._pdata._terrain_cost)
        costs.fill(1);
    Place("1.2.2.3", 1, 1, DirectionDown);
    Place("1.2.3.2", 3, 3, DirectionDown);
    Place("2.3", 3, 4, DirectionUp);
    _engine.Recompute();
    _engine.SetPhase(3);
    // An empty answer means the melee was accepted. The test stops here otherwise, because there
    // would be no prepared melee for the cursor to drop.
    ASSERT_EQ(_engine.BeginMeleeCommand(3, 4), "");
    // The unit at (1, 1) is of the same side but has no enemy beside it, so the cursor passes over
    // it.
    EXPECT_EQ(_engine.NextStack(true), HexCoord(3, 3));
    EXPECT_EQ(_engine._defending_hex, HexCoord());
    EXPECT_EQ(_engine.NextStack(true), HexCoord());
}
