/*
 * The scenario rules outside the phase sequence are tested here: weather, objectives and victory,
 * field works and bridges, ammunition held back for later arrivals, status texts, the cursor walk
 * and the script displays. Most of them are free functions that take the engine or its parameter
 * data, so a test sets the fields it needs, calls one function and reads the result or the changed
 * engine. Random results are handled with certain or impossible chances, or by trying several
 * seeds. The fixture's helpers fill in weather entries and objectives by hand.
 */
#include "src/Scenario/Scenario.h"

#include "src/Scenario/Count.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>

class ScenarioWorld : public EngineWorld<Count>
{
protected:
    // Entries are kept in the order of the calls and not sorted by date, which the weather tests
    // make use of.
    void AddWeather(const Date &date, int chance, const char *name)
    {
        WeatherData weather;
        weather._date = date;
        weather._chance = chance;
        weather._name = name;
        _engine._pdata._weather_list.Append(weather);
    }

    // spec is only stored here; nothing derives the numbers from it, so single, a and b must be
    // given to match. Allocate sizes the records by turn before anything writes to them.
    Objective &MakeObjective(int x, int y, int owner, const char *spec, int single, int a, int b)
    {
        Objective &objective = _engine._objectives[x][y];
        objective.Allocate(_engine.LastTurn());
        objective._owner = owner;
        objective._spec = spec;
        objective._single = single;
        objective._value = {a, b};
        return objective;
    }

    List<HexCoord> _hexes;
};

// ---- weather

TEST_F(ScenarioWorld, InitialWeatherCountsOnlyTheEntriesThatHaveCome)
{
    // 0 means no weather. Other results are places in the list, counted from 1.
    EXPECT_EQ(InitialWeather(_engine._pdata, _engine.GetDate()), 0);
    const Date now = _engine.GetDate();
    AddWeather(Date(1861, 1, 1, 8, 0), 50, "Rain");
    AddWeather(Date(1861, 1, 1, 13, 0), 50, "Fog"); // after now: stops the walk
    AddWeather(Date(1861, 1, 1, 9, 0), 50, "Mist");
    // Rain is due and counts. Fog is not due and ends the walk, so Mist is not reached although
    // its hour has passed: the answer is 1, not 2.
    EXPECT_EQ(InitialWeather(_engine._pdata, now), 1);
}

TEST_F(ScenarioWorld, FirstEntryNotYetDueGivesNoWeatherAtStart)
{
    AddWeather(Date(1861, 1, 1, 14, 0), 100, "Rain");
    EXPECT_EQ(InitialWeather(_engine._pdata, _engine.GetDate()), 0);
    EXPECT_EQ(UpdateWeather(_engine._pdata, 0, _engine.GetDate()), 0);
    // The clock stands exactly at the time of the entry, and that already counts as due.
    EXPECT_EQ(UpdateWeather(_engine._pdata, 0, Date(1861, 1, 1, 14, 0)), 1);
}

TEST_F(ScenarioWorld, TwoDueEntriesAtOneHundredPercentLeaveTheLaterCurrent)
{
    AddWeather(Date(1861, 1, 1, 8, 0), 100, "Rain");
    AddWeather(Date(1861, 1, 1, 9, 0), 100, "Fog");
    // The second argument picks the twister, the generator that the weather draws from.
    SetRandomSeed(11, true);
    EXPECT_EQ(UpdateWeather(_engine._pdata, 0, _engine.GetDate()), 2);
    // Nothing after the last entry.
    EXPECT_EQ(UpdateWeather(_engine._pdata, 2, _engine.GetDate()), 2);
}

TEST_F(ScenarioWorld, ChanceZeroNeverComesAndEarlierEntriesAreNeverChosenAgain)
{
    AddWeather(Date(1861, 1, 1, 8, 0), 100, "Rain");
    AddWeather(Date(1861, 1, 1, 9, 0), 0, "Fog");
    // A chance of 0 must fail on every draw, so several seeds are tried. Starting from 1 must also
    // give 1: Rain is behind, Fog cannot come, and the current weather stays.
    for (int seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed, true);
        EXPECT_EQ(UpdateWeather(_engine._pdata, 0, _engine.GetDate()), 1);
        EXPECT_EQ(UpdateWeather(_engine._pdata, 1, _engine.GetDate()), 1);
    }
}

TEST_F(ScenarioWorld, WeatherDrawsComeFromTheTwisterOnly)
{
    AddWeather(Date(1861, 1, 1, 8, 0), 50, "Rain");
    AddWeather(Date(1861, 1, 1, 20, 0), 50, "Fog"); // not due, still drawn for
    // Both generators get a known seed, and after the update the next number of each is noted.
    // Seeding again and drawing twice from the twister by hand must lead to the same two numbers,
    // which shows two twister draws for two entries and none from the other generator.
    SetRandomSeed(5);
    SetRandomSeed(5, true);
    (void)UpdateWeather(_engine._pdata, 0, _engine.GetDate());
    const int after_twister = Dice(100, true);
    const int after_sc = Dice(100);
    SetRandomSeed(5);
    SetRandomSeed(5, true);
    (void)Dice(100, true);
    (void)Dice(100, true);
    EXPECT_EQ(Dice(100, true), after_twister);
    EXPECT_EQ(Dice(100), after_sc);
}

// ---- objectives and victory

TEST_F(ScenarioWorld, ExitHexScoresItsPointsForTheHolder)
{
    MakeObjective(1, 1, 0, "-1", Objective::NoValue, -1, -1);
    EXPECT_EQ(ObjectivePoints(_engine, 0), 0);
    MakeObjective(1, 1, 0, "-1", Objective::NoValue, -5, -5);
    // An exit hex keeps its points negated and lowered by one, so -1 stands for 0 points and -5
    // for 4.
    EXPECT_EQ(ObjectivePoints(_engine, 0), 4);
    _engine._objectives[1][1]._owner = 1;
    EXPECT_EQ(ObjectivePoints(_engine, 0), -4);
}

TEST_F(ScenarioWorld, FixedValueCountsOnlyForTheFirstSide)
{
    MakeObjective(2, 2, 1, "30", Objective::NoValue, 30, 30);
    // Side 1 holds the hex. Side 0 gets nothing, but it is not charged 30 either, unlike with the
    // exit hex above.
    EXPECT_EQ(ObjectivePoints(_engine, 0), 0);
    EXPECT_EQ(ObjectivePoints(_engine, 1), 30);
}

TEST_F(ScenarioWorld, TwoValuesScoreEveryRecordedTurn)
{
    Objective &objective = MakeObjective(3, 3, 0, "20/10", Objective::TwoValues, 20, 10);
    // SetSides writes the present owner under the present turn, so turn and owner must both be set
    // before each call.
    for (int turn = 1; turn <= 5; ++turn) {
        _engine.SetTurn(turn);
        objective._owner = turn <= 3 ? 0 : 1;
        SetSides(_engine);
    }
    EXPECT_EQ(ObjectivePoints(_engine, 0), 3 * 20 - 2 * 10);
    // From the other side's view the signs turn.
    EXPECT_EQ(ObjectivePoints(_engine, 1), 2 * 10 - 3 * 20);
}

TEST_F(ScenarioWorld, OneValueScoresOnlyTheCurrentTurnForTheFirstSide)
{
    Objective &objective = MakeObjective(4, 4, 0, "1-10[7]", Objective::OneValue, 0, 0);
    // Records count from 0 and turns from 1, so index 2 belongs to turn 3.
    objective._turn_values[0][2] = 7;
    _engine.SetTurn(3);
    EXPECT_EQ(ObjectivePoints(_engine, 0), 7);
    objective._owner = 1;
    EXPECT_EQ(ObjectivePoints(_engine, 0), 0);
}

TEST_F(ScenarioWorld, ComputerMadeObjectiveGetsNoOwnerRecord)
{
    Objective &made = MakeObjective(5, 5, 1, "20/10", Objective::TwoValues, 20, 10);
    made._ai_made = 1;
    Objective &real = MakeObjective(6, 6, 1, "20/10", Objective::TwoValues, 20, 10);
    _engine.SetTurn(2);
    SetSides(_engine);
    // -1 marks a turn without a recorded owner, and index 1 is turn 2.
    EXPECT_EQ(made._owner_by_turn[1], -1);
    EXPECT_EQ(real._owner_by_turn[1], 1);
}

TEST_F(ScenarioWorld, SetSidesPastTheLastTurnWritesNothing)
{
    Objective &objective = MakeObjective(1, 2, 0, "20/10", Objective::TwoValues, 20, 10);
    _engine.SetTurn(11); // one past the ten recorded turns
    SetSides(_engine);
    EXPECT_EQ(objective._owner_by_turn.size(), 10u);
}

TEST(VictoryLevel, BoundariesCountAsReached)
{
    // Four rising limits separate five levels. The two lower ones still belong to the defeat below
    // them and the two upper ones already to the victory above, so a draw covers 1 to 9 only.
    const std::array<int, 4> levels{-10, 0, 10, 20};
    struct Case
    {
        int score;
        int level;
    };
    for (const Case c :
         {Case{-11, VictoryMajorDefeat}, Case{-10, VictoryMajorDefeat},
          Case{-9, VictoryMinorDefeat}, Case{0, VictoryMinorDefeat}, Case{1, VictoryDraw},
          Case{9, VictoryDraw}, Case{10, VictoryMinorVictory}, Case{19, VictoryMinorVictory},
          Case{20, VictoryMajorVictory}, Case{99, VictoryMajorVictory}})
        EXPECT_EQ(VictoryLevel(c.score, levels), c.level) << c.score;
}

TEST(VictoryLevel, TextsNameTheSideExceptForADraw)
{
    EXPECT_EQ(SideVictoryText(0, VictoryMinorVictory), "Union Minor Victory");
    EXPECT_EQ(SideVictoryText(1, VictoryMajorDefeat), "Confederate Major Defeat");
    EXPECT_EQ(SideVictoryText(1, VictoryDraw), "Draw");
    EXPECT_STREQ(VictoryLevelName(VictoryMinorDefeat), "Minor Defeat");
}

TEST_F(ScenarioWorld, VictoryScoreAddsTheOtherSidesLossesAndTakesTheFirstSides)
{
    MakeObjective(2, 2, 0, "30", Objective::NoValue, 30, 30);
    _engine._gunboat_points = {5, 12};
    // Side 0 has 30 from the objective, gains the 12 at the other side's index and loses its own
    // 5: 37. Side 1 ends at -7 and not at -37, because the fixed objective is not charged to the
    // side that lacks it.
    EXPECT_EQ(VictoryScore(_engine, 0), 30 + 12 - 5);
    EXPECT_EQ(VictoryScore(_engine, 1), 0 + 5 - 12);
}

TEST(PhaseEndRecordsSides, OnlyTheSecondSidesLastPhase)
{
    struct Case
    {
        int phase;
        int side;
        int options;
        bool records;
    };
    const int first = 0;
    // Without options the turn ends with phase 0 of the second side. Playing in phases or with
    // separate melee moves that end to phase 3, and phase 0 then no longer records.
    for (const Case c :
         {Case{0, 1, 0, true}, Case{0, 0, 0, false}, Case{3, 1, 0, false},
          Case{3, 1, OptionPlayInPhases, true}, Case{0, 1, OptionPlayInPhases, false},
          Case{3, 1, OptionSeparateMelee, true}, Case{3, 0, OptionSeparateMelee, false},
          Case{2, 1, OptionPlayInPhases, false}})
        EXPECT_EQ(PhaseEndRecordsSides(c.phase, c.side, c.options, first), c.records)
            << c.phase << " " << c.side << " " << c.options;
    // Here side 1 moves first, so side 0 is the second side and its phase 0 ends the turn.
    EXPECT_TRUE(PhaseEndRecordsSides(0, 0, 0, 1));
}

// ---- field works and bridge repair

TEST_F(ScenarioWorld, FullStrengthBuildersAlwaysFinishTheirSideOnly)
{
    _engine._pdata._max_stacking = 3000;
    _engine._pdata._breastworks_building = 100;
    // 1000 men facing Up: chance 1.0. A small group facing Down: chance 0.1 at most.
    Counter &up = Place("1.2.2.3", 2, 2, DirectionUp, CounterBuildingWorks);
    up._strength = 1000;
    Counter &down = Place("1.2.3.2", 2, 2, DirectionDown, CounterBuildingWorks);
    down._strength = 1;
    SetRandomSeed(3);
    const std::string report = BuildWorks(_engine, _hexes).Str();
    // Only the start is compared, because a line for the group facing Down may follow if its small
    // chance comes up.
    EXPECT_EQ(report.rfind("**** Units constructed breastworks ****\n     at (2, 2)\n", 0), 0u)
        << report;
    EXPECT_TRUE(_engine.Breastworks(2, 2).Contains(DirectionUp));
    EXPECT_FALSE(up.Has(CounterBuildingWorks));
    // Whether this group finishes is left to the draw. What must hold is that the works stand
    // exactly when the building flag is gone.
    EXPECT_EQ(_engine.Breastworks(2, 2).Contains(DirectionDown), !down.Has(CounterBuildingWorks));
    ASSERT_GE(_hexes.Count(), 1);
    EXPECT_EQ(_hexes.Head()->_value, HexCoord(2, 2));
}

TEST_F(ScenarioWorld, BuildersWithNoChanceNeverFinish)
{
    _engine._pdata._max_stacking = 3000;
    _engine._pdata._breastworks_building = 0;
    Counter &builder = Place("1.2.2.3", 2, 2, DirectionUp, CounterBuildingWorks);
    // No report may appear under any of ten seeds, so that the result is not one lucky draw.
    for (int seed = 1; seed <= 10; ++seed) {
        SetRandomSeed(seed);
        EXPECT_EQ(BuildWorks(_engine, _hexes), "");
    }
    EXPECT_TRUE(builder.Has(CounterBuildingWorks));
    EXPECT_FALSE(_engine.Breastworks(2, 2).Contains(DirectionAll));
}

TEST_F(ScenarioWorld, TrenchGrowsByStartedHundredsAndFinishes)
{
    _engine._pdata._trench_construction = 10;
    Counter &digger = Place("1.2.2.3", 3, 3, DirectionUp, CounterBuildingWorks | CounterColumn);
    // A started hundred counts in full, so 450 men dig like 500.
    digger._strength = 450; // 5 points a turn
    EXPECT_EQ(BuildWorks(_engine, _hexes), "");
    EXPECT_EQ(_engine.TrenchValue(3, 3), 5);
    EXPECT_EQ(_hexes.Count(), 1);
    // The second turn brings 5 + 5 = 10, the required total. The trench becomes a flag of the hex,
    // and the running value goes back to 0.
    EXPECT_EQ(BuildWorks(_engine, _hexes), "**** Hexes with new trenches ****\n     at (3, 3)\n");
    EXPECT_TRUE(_engine.TestHexFlags(3, 3, HexTrench));
    EXPECT_EQ(_engine.TrenchValue(3, 3), 0);
    EXPECT_FALSE(digger.Has(CounterBuildingWorks | CounterColumn));
}

TEST_F(ScenarioWorld, TrenchWithZeroConstructionFinishesAtOnce)
{
    _engine._pdata._trench_construction = 0;
    // The skirmisher flag does not keep the unit from digging.
    Place("1.2.2.3", 3, 3, DirectionUp, CounterBuildingWorks | CounterColumn | CounterSkirmishers);
    EXPECT_EQ(BuildWorks(_engine, _hexes), "**** Hexes with new trenches ****\n     at (3, 3)\n");
}

TEST_F(ScenarioWorld, BridgeRepairAddsAtLeastOneAndStopsAtTheMaximum)
{
    _engine._pdata._bridge_repair = 2;
    _engine._pdata._bridge_maximum = 3;
    Counter &repairer = Place("1.2.2.3", 3, 3, DirectionDown, CounterRepairingBridge);
    repairer._strength = 30; // 2 x 30 / 100 = 0, counted as 1
    EXPECT_EQ(RepairBridges(_engine, _hexes),
              "**** Units repairing bridges ****\n    19th Indiana at (3, 3)\n");
    // The unit stands at (3, 3) and faces Down, and its work is entered for the hex it faces, (3,
    // 4).
    EXPECT_EQ(_engine._bridges[3][4]._value, 1);
    // One short of the maximum, the least addition of 1 completes the bridge and ends the order.
    _engine._bridges[3][4]._value = 2;
    (void)RepairBridges(_engine, _hexes);
    EXPECT_EQ(_engine._bridges[3][4]._value, 3);
    EXPECT_FALSE(repairer.Has(CounterRepairingBridge));
}

TEST_F(ScenarioWorld, RepairStopsSilentlyAtTheEdgeAndWaitsWhenDisruptedOrFacingTheEnemy)
{
    Counter &edge = Place("1.2.2.3", 3, 0, DirectionUp, CounterRepairingBridge);
    EXPECT_EQ(RepairBridges(_engine, _hexes), "");
    EXPECT_FALSE(edge.Has(CounterRepairingBridge));
    // No hex lies above row 0, so the order is dropped without a report, yet the hex is still
    // listed as changed.
    EXPECT_EQ(_hexes.Count(), 1);

    Counter &shaken =
        Place("1.2.3.2", 5, 5, DirectionUp, CounterRepairingBridge | CounterDisrupted);
    Counter &facing = Place("1.3.2.2", 1, 1, DirectionDown, CounterRepairingBridge);
    // This enemy stands in the hex that the unit faces. As with disruption, the work pauses and
    // the order is kept, while at the map edge it was cancelled.
    Place("2.3", 1, 2);
    EXPECT_EQ(RepairBridges(_engine, _hexes), "");
    EXPECT_TRUE(shaken.Has(CounterRepairingBridge));
    EXPECT_TRUE(facing.Has(CounterRepairingBridge));
}

// ---- start and status

TEST_F(ScenarioWorld, AmmunitionOfArtilleryStillToArriveIsReserved)
{
    _engine._pdata._artillery_resupply = {10, 20};
    _engine._artillery_ammo = {100, 15};
    Scheduled group;
    // Batteries reserve ammunition; the infantry unit appended next must add nothing.
    group._units.Append(Counter(Find("1.2.2.4"))); // 6 guns
    group._units.Append(Counter(Find("1.2.2.3")));
    _engine._scheduled.Append(group);
    Scheduled rebels;
    rebels._units.Append(Counter(Find("2.4")));
    _engine._scheduled.Append(rebels);
    _engine._options &= ~OptionPerCannonAmmo;
    ReserveScheduledAmmo(_engine);
    // Without the rule for single cannons a battery takes its side's rate once: 100 - 10 = 90. The
    // other side needs 20, has 15 and ends at 0.
    EXPECT_EQ(_engine._artillery_ammo[0], 90);
    EXPECT_EQ(_engine._artillery_ammo[1], 0); // not below 0
    _engine._options |= OptionPerCannonAmmo;
    ReserveScheduledAmmo(_engine);
    // The groups are still scheduled, so the second call reserves again from what is left, now for
    // each gun: 6 x 10 = 60.
    EXPECT_EQ(_engine._artillery_ammo[0], 90 - 60);
}

TEST_F(ScenarioWorld, ConditionTextNamesTheLightVisibilityAndWeather)
{
    _engine._pdata._poor_weather = false;
    EXPECT_EQ(ConditionText(_engine, 4), "Day (visibility = 4 hexes)");
    EXPECT_EQ(ConditionText(_engine, 1), "Day (visibility = 1 hex)");
    _engine.GetDate()._hour = _engine._pdata._dawn_hour;
    _engine.GetDate()._minute = _engine._pdata._dawn_minute;
    EXPECT_EQ(ConditionText(_engine, 2), "Dawn (visibility = 2 hexes)");
    _engine._pdata._poor_weather = true;
    EXPECT_EQ(ConditionText(_engine, 2), "Poor Weather (visibility = 2 hexes)");
    // Poor weather is still switched on, yet the text says Night. Night is named ahead of poor
    // weather, and poor weather was named ahead of Dawn above.
    _engine.GetDate()._hour = 23;
    AddWeather(Date(1861, 1, 1, 8, 0), 100, "Rain");
    _engine._weather = 1;
    EXPECT_EQ(ConditionText(_engine, 1), "Night (visibility = 1 hex) (Rain)");
}

TEST_F(ScenarioWorld, TitleFallsBackToTheParameterData)
{
    _engine._pdata._param_title = "Rules";
    EXPECT_EQ(Title(_engine), "Rules");
    _engine._scenario_title = "Sample";
    EXPECT_EQ(Title(_engine), "Sample");
}

TEST_F(ScenarioWorld, ForgottenBattleLeavesNoTitleAndTheDefaultRules)
{
    _engine._pdata._param_title = "Rules";
    _engine._pdata._max_visibility = 5;
    _engine._scenario_title = "Sample";
    _engine.Forget();
    EXPECT_TRUE(Title(_engine).IsEmpty());
    // Comparing with a fresh Pdata keeps the default number out of the test, so changing that
    // default does not break it.
    EXPECT_EQ(_engine._pdata._max_visibility, Pdata()._max_visibility);
    EXPECT_EQ(_engine.Width(), 1);
    EXPECT_EQ(_engine.Height(), 1);
}

// ---- stack cursor and display queries

TEST(StackCursor, WalksColumnsAndWrapsToNone)
{
    EXPECT_EQ(CursorForward(HexCoord(2, 3), 8, 5), HexCoord(2, 4));
    EXPECT_EQ(CursorForward(HexCoord(2, 4), 8, 5), HexCoord(3, 0));
    // (7, 4) is the last hex of a map 8 wide and 5 high. The walk answers the empty hex there and
    // does not go straight on to (0, 0).
    EXPECT_EQ(CursorForward(HexCoord(7, 4), 8, 5), HexCoord());
    EXPECT_EQ(CursorBackward(HexCoord(3, 0), 8, 5), HexCoord(2, 4));
    EXPECT_EQ(CursorBackward(HexCoord(2, 4), 8, 5), HexCoord(2, 3));
    EXPECT_EQ(CursorBackward(HexCoord(0, 0), 8, 5), HexCoord());
}

TEST_F(ScenarioWorld, ForcesCentreAvoidsAnOccupiedCentreWithoutAFormation)
{
    // With no units on the map the two forms differ: the call without a formation gives (0, 0),
    // the one with a formation the empty hex.
    EXPECT_EQ(ForcesCentre(_engine, nullptr), HexCoord(0, 0));
    EXPECT_EQ(ForcesCentre(_engine, Find("1.3")), HexCoord());
    Place("1.2.2.3", 2, 2);
    Place("1.3.2.2", 4, 4);
    // The same unit is placed a second time, which gives formation 1.2 counters at (2, 2) and (3,
    // 3). Their average of 2.5 is cut down to 2 in both coordinates.
    Place("1.2.2.3", 3, 3);
    // Centre (3, 3) is taken: its Up neighbour is free.
    EXPECT_EQ(ForcesCentre(_engine, nullptr), HexCoord(3, 2));
    // With a formation the centre itself is answered.
    EXPECT_EQ(ForcesCentre(_engine, Find("1.2")), HexCoord(2, 2));
    EXPECT_EQ(ForcesCentre(_engine, Find("1.3")), HexCoord(4, 4));
}

TEST_F(ScenarioWorld, ScriptBoxesAndDates)
{
    _engine.ResizeScripts(1);
    AIScriptList &list = _engine._scripts[0];
    auto add = [&](const char *path, const Date &date, HexCoord hex) {
        AIScriptEntry entry;
        entry._script._item = Find(path);
        entry._script._date = date;
        entry._script._hex = hex;
        list._entries.Append(entry);
    };
    add("1.2", Date(1861, 1, 1, 13, 0), HexCoord(5, 5));
    add("1.2", Date(1861, 1, 1, 15, 0), HexCoord(6, 6));
    add("1.3", Date(1861, 1, 1, 14, 0), HexCoord(1, 1));
    List<BoundingHex> boxes;
    ScriptBounds(_engine, 0, boxes);
    // The three entries name two formations. Calling twice on the same list must still leave two
    // boxes, one for each formation.
    ScriptBounds(_engine, 0, boxes);
    ASSERT_EQ(boxes.Count(), 2);
    Place("1.2.2.3", 2, 2);
    Place("1.2.3.2", 4, 6);
    ScriptDisplayLists(_engine, boxes);
    // Without a commander on the map the hex is the middle of the formation's units: (2, 2) and
    // (4, 6) give (3, 4).
    EXPECT_EQ(OrderHex(Find("1.2"), boxes), HexCoord(3, 4));
    Place("1.2.1", 1, 1); // the division's commander
    ScriptDisplayLists(_engine, boxes);
    // Once the commander is on the map his hex is used in place of the average.
    EXPECT_EQ(OrderHex(Find("1.2"), boxes), HexCoord(1, 1));
    // No script entry names formation 1, so it has no box and gets the empty hex.
    EXPECT_EQ(OrderHex(Find("1"), boxes), HexCoord());

    const Date two(1861, 1, 1, 14, 0);
    // 1.2.2 has no entry of its own and follows the one of 1.2 above it. At 14:00 the entry of
    // 13:00 is in force; at 12:00 none has begun.
    EXPECT_EQ(ScriptObjective(_engine, 0, Find("1.2.2"), two), HexCoord(5, 5));
    EXPECT_EQ(ScriptObjective(_engine, 0, Find("1.2.2"), Date(1861, 1, 1, 12, 0)), HexCoord());
    EXPECT_TRUE(DateEqual(ScriptDate(_engine, 0, Find("1.2.2"), two), Date(1861, 1, 1, 15, 0)));
    // The one entry of 1.3 is at 14:00 itself, which does not count as later. With no further
    // entry the answer is a date far beyond the battle.
    EXPECT_TRUE(DateEqual(ScriptDate(_engine, 0, Find("1.3"), two), Date(1870, 1, 1, 12, 0)));
}
