/*
 * Checks the work Units does as phases pass: scheduled entries arriving, fixed counters being
 * released, marks being cleared, the battle ending and one script list being kept. Apart from the
 * last test, which reads an altered scenario, each test loads the test battle into a fresh Units,
 * sets the clock to 8:00 with side 0 in the movement phase and adds only the entries, releases or
 * counters it needs. Some call a single step such as ArriveReinforcements or ReleaseUnits, others
 * go through Next, which also changes the side and tells whether the battle goes on. Where a roll
 * could matter the seed is set first, so a result can be repeated.
 */
#include "common/addons/lib/CountingStreamBuffer.h"
#include "src/Units/Units.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using UnitsTurn = UnitsHome;

// The entry is dated 7:00, an hour before the clock that StartBattle sets, so it is due at the
// first call. A test that needs an entry still to come overwrites _date afterwards. The chance is
// taken as given, negative values included.
Scheduled MakeScheduled(const Units &units, const char *path, int chance, HexCoord hex)
{
    Scheduled entry;
    entry._date = Date(1863, 5, 14, 7, 0);
    entry._chance = chance;
    entry._hex = hex;
    entry._units.Append(MakeCounter(units, path, DirectionUp));
    return entry;
}

// Called after LoadTestBattle, so that these values stand over whatever the load set. The dates in
// the tests are chosen around 8:00: an entry or release at 7:00 or 8:00 is due, one at 9:00 is
// not.
void StartBattle(Units &units)
{
    units.SetDate(Date(1863, 5, 14, 8, 0));
    units.SetSide(0);
    units.SetPhase(MovementPhase);
}

TEST_F(UnitsTurn, EntryOfTheSideNotToMoveNeitherRollsNorGainsABonus)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    // Unit 4.2 belongs to side 1 while side 0 moves, so this entry is past its date and still has
    // to be passed over.
    units._scheduled.Append(MakeScheduled(units, "4.2", -20, HexCoord(19, 7)));
    SetRandomSeed(7);
    String text;
    List<Arrival> arrivals;
    units.ArriveReinforcements(text, arrivals);
    EXPECT_EQ(units._scheduled.Head()->_value._bonus, 0);
    // Each draw moves the seed on, so finding 7 again shows that the entry was skipped before any
    // roll and not merely rolled without luck.
    EXPECT_EQ(Global_RandomSC.Seed(), 7);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(UnitsTurn, LateEntryGainsAPointPerPhaseUpToTen)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    // A chance that no roll of 1 to 100 can meet, even with the whole bonus.
    units._scheduled.Append(MakeScheduled(units, "1.2", -20, HexCoord(0, 7)));
    SetRandomSeed(99);
    // Twelve rounds run two past the cap. The bonus goes 1, 2, 3 up to 10 and stays 10 in rounds
    // 11 and 12; the best total is -20 + 10 = -10, below the lowest roll, so the entry stays at
    // the head of the list throughout.
    for (int phase = 1; phase <= 12; ++phase) {
        String text;
        List<Arrival> arrivals;
        units.ArriveReinforcements(text, arrivals);
        EXPECT_EQ(units._scheduled.Head()->_value._bonus, std::min(phase, 10));
        EXPECT_EQ(arrivals.Count(), 0);
    }
}

TEST_F(UnitsTurn, DueEntryArrivesAtItsOwnHexWithoutArrivalHexes)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    // The entry that is not yet due goes in first on purpose: the due one is then second in the
    // list, which the position check below depends on.
    Scheduled later = MakeScheduled(units, "1.4", 100, HexCoord(0, 3));
    later._date = Date(1863, 5, 14, 9, 0);
    units._scheduled.Append(later);
    units._scheduled.Append(MakeScheduled(units, "1.2", 100, HexCoord(0, 7)));
    SetRandomSeed(3);
    String text;
    List<Arrival> arrivals;
    units.ArriveReinforcements(text, arrivals);
    EXPECT_EQ(text, "***** Reinforcements have arrived *****\n");
    ASSERT_EQ(arrivals.Count(), 1);
    // Positions count from 1 over the whole schedule as it stood before the call, entries not yet
    // due included: the 9:00 entry is 1 and the arriving one is 2.
    EXPECT_EQ(arrivals.Head()->_value._position, 2);
    EXPECT_EQ(arrivals.Head()->_value._hex, HexCoord(0, 7));
    // An arrival moves its entry from the schedule to the arrived list of its side. What stays
    // here is the 9:00 entry.
    EXPECT_EQ(units._scheduled.Count(), 1);
    ASSERT_EQ(units._arrived[0].Count(), 1);
    EXPECT_EQ(units._arrived[0].Head()->_value._hex, HexCoord(0, 7));
    EXPECT_TRUE(units.HasReinforcementsPending());
    // With side 0 to move, -1 gives that side's list. Comparing addresses shows that it is the
    // list itself and not a copy with equal contents.
    EXPECT_EQ(&units.Reinforcements(-1), &units._arrived[0]);
}

TEST_F(UnitsTurn, ArrivalHexIsChosenByItsPercent)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    Scheduled entry = MakeScheduled(units, "1.2", 100, HexCoord(0, 7));
    ArrivalHex never;
    never._hex = HexCoord(0, 2);
    // The hex with no chance stands first, so the choice has to pass over it, and the one at 100
    // has to be taken whatever the roll. The entry's own hex (0, 7) would show up if the list of
    // hexes were ignored.
    never._percent = 0;
    ArrivalHex always;
    always._hex = HexCoord(0, 12);
    always._percent = 100;
    entry._hexes.Append(never);
    entry._hexes.Append(always);
    units._scheduled.Append(entry);
    SetRandomSeed(11);
    String text;
    List<Arrival> arrivals;
    units.ArriveReinforcements(text, arrivals);
    ASSERT_EQ(arrivals.Count(), 1);
    EXPECT_EQ(arrivals.Head()->_value._hex, HexCoord(0, 12));
    EXPECT_EQ(units._arrived[0].Head()->_value._hex, HexCoord(0, 12));
}

TEST_F(UnitsTurn, ArrivalsRepeatWithTheSameSeed)
{
    // Builds the whole battle anew for each run, so that the seed is all that could make two runs
    // differ. The result lists the positions that arrived: if the first and third entries come in,
    // it is "1 3 ".
    const auto run = [this](int seed) {
        Units units;
        LoadTestBattle(units);
        StartBattle(units);
        for (int i = 0; i < 8; ++i)
            units._scheduled.Append(MakeScheduled(units, "1.2", 50, HexCoord(0, i)));
        SetRandomSeed(seed);
        String text;
        List<Arrival> arrivals;
        units.ArriveReinforcements(text, arrivals);
        std::string positions;
        for (const auto *node = arrivals.Head(); node != nullptr; node = node->_next)
            positions += std::to_string(node->_value._position) + " ";
        return positions;
    };
    EXPECT_EQ(run(2024), run(2024));
    // Two runs in which nobody arrives would also be equal, so the comparison above means
    // something only if at least one entry came in.
    EXPECT_FALSE(run(2024).empty());
}

TEST_F(UnitsTurn, ReleaseOfABrigadeClearsEveryUnitBelowIt)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp, CounterFixed), 2, 2);
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp, CounterFixed), 8, 8);
    units.AddUnit(MakeCounter(units, "4.2", DirectionUp, CounterFixed), 9, 9);
    // The chance is left at its default, and the test counts on that default to release at the
    // first call without setting a seed.
    Release release;
    release._date = Date(1863, 5, 14, 8, 0);
    release._item = units._ob.FindItem("1");
    units._releases.Append(release);
    String text;
    List<int> released;
    List<HexCoord> changed;
    units.ReleaseUnits(text, released, changed);
    EXPECT_EQ(text, "***** Units that have been released *****\nAshford Brigade\n");
    ASSERT_EQ(released.Count(), 1);
    EXPECT_EQ(released.Head()->_value, 1);
    EXPECT_FALSE(units._units[2][2].Head()->_value.Has(CounterFixed));
    EXPECT_FALSE(units._units[8][8].Head()->_value.Has(CounterFixed));
    EXPECT_TRUE(units._units[9][9].Head()->_value.Has(CounterFixed));
    // The two hexes are (2, 2) and (8, 8), where units 1.2 and 1.4 lost their mark. Unit 4.2 on
    // (9, 9) is outside item 1 and is not reported.
    EXPECT_EQ(changed.Count(), 2);
    EXPECT_EQ(units._releases.Count(), 0);
}

TEST_F(UnitsTurn, ReleaseOfOneUnitClearsOnlyThatCounter)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp, CounterFixed), 2, 2);
    // Both counters share one hex, so a release that cleared the whole stack would show. Get
    // counts from 1 in the order of adding: 1 is unit 1.2 and 2 is unit 1.4.
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp, CounterFixed), 2, 2);
    Release release;
    release._date = Date(1863, 5, 14, 8, 0);
    release._item = units._ob.FindItem("1.4");
    units._releases.Append(release);
    String text;
    List<int> released;
    List<HexCoord> changed;
    units.ReleaseUnits(text, released, changed);
    EXPECT_TRUE(units._units[2][2].Get(1)->_value.Has(CounterFixed));
    EXPECT_FALSE(units._units[2][2].Get(2)->_value.Has(CounterFixed));
}

TEST_F(UnitsTurn, ReleaseWithoutChanceWaitsForAScriptOfTheComputerOpponent)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    Release release;
    release._date = Date(1863, 5, 14, 8, 0);
    release._chance = 0;
    release._item = units._ob.FindItem("1.4");
    units._releases.Append(release);
    // The two releases wait for different reasons: the first is due but has chance 0, the copy has
    // chance 100 but is dated an hour ahead. The clock stands still during the loop, so neither
    // reason goes away.
    Release future = release;
    future._chance = 100;
    future._date = Date(1863, 5, 14, 9, 0);
    units._releases.Append(future);
    SetRandomSeed(5);
    for (int i = 0; i < 20; ++i) {
        String text;
        List<int> released;
        List<HexCoord> changed;
        units.ReleaseUnits(text, released, changed);
        EXPECT_TRUE(text.IsEmpty());
    }
    EXPECT_EQ(units._releases.Count(), 2);
}

TEST_F(UnitsTurn, ReleaseChanceIsAFractionNotAWholeNumber)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    Release release;
    release._date = Date(1863, 5, 14, 8, 0);
    release._chance = 50;
    release._item = units._ob.FindItem("1.4");
    units._releases.Append(release);
    SetRandomSeed(31);
    int phases = 0;
    // In whole numbers 50 / 100 is 0, and the release would then never happen; the limit of 40
    // ends the loop in that case and lets the check below fail instead of hanging.
    while (units._releases.Count() > 0 && phases < 40) {
        String text;
        List<int> released;
        List<HexCoord> changed;
        units.ReleaseUnits(text, released, changed);
        ++phases;
    }
    // Half a chance per phase: forty phases without a release would be a one in 10^12 event.
    EXPECT_EQ(units._releases.Count(), 0);
}

TEST_F(UnitsTurn, SideMarksClearOnTheSideToMove)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp, CounterFixed | CounterReleasePending), 2,
                  2);
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp, CounterFixed), 2, 2);
    units.AddUnit(MakeCounter(units, "4.2", DirectionUp, CounterFixed | CounterReleasePending), 9,
                  9);
    String text;
    List<HexCoord> changed;
    units.ClearSideMarks(text, changed);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(units._units[2][2].Get(1)->_value.Has(CounterFixed | CounterReleasePending));
    // Unit 1.4 is fixed without a pending release, so it keeps its mark: the pending mark is what
    // lets a counter go, not its side or its hex.
    EXPECT_TRUE(units._units[2][2].Get(2)->_value.Has(CounterFixed));
    EXPECT_TRUE(units._units[9][9].Head()->_value.Has(CounterReleasePending));
    ASSERT_EQ(changed.Count(), 1);
    EXPECT_EQ(changed.Head()->_value, HexCoord(2, 2));
}

TEST_F(UnitsTurn, BattleWithoutObjectivesGoesOnToItsLastTurn)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    units.SetLastTurn(2);
    units._options = 0;
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 2, 2);
    int phases = 0;
    // Next returns true for each phase it starts and false once the battle is over, so the count
    // is the number of phases begun after the first.
    while (units.Next(0, 30))
        ++phases;
    // Union and Rebel phases of turn 1, the Union phase of turn 2, then the end.
    EXPECT_EQ(phases, 3);
    EXPECT_EQ(units.Turn(), 2);
}

TEST_F(UnitsTurn, BattleEndsWhenTheLosingSideHasNothingToGainWith)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    units._options = 0;
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 2, 2);
    // Side 0 owns the one objective given a value here and has the only counter on the map, so
    // side 1 is behind with nothing to take it back.
    Objective &objective = units._objectives[10][6];
    objective.Allocate(10);
    ASSERT_TRUE(objective.ParseObjectiveValues("30", 10));
    objective._owner = 0;
    EXPECT_FALSE(units.Next(0, 30));
    // Nothing else changes between the two calls. An entry of side 1 still on the schedule is
    // enough to keep the battle going, even though its chance is only 50.
    units._scheduled.Append(MakeScheduled(units, "4.2", 50, HexCoord(19, 7)));
    EXPECT_TRUE(units.Next(0, 30));
}

TEST_F(UnitsTurn, MovementPhaseStartClearsThePhaseMarks)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    units._options = 0;
    Counter moved = MakeCounter(units, "1.2", DirectionUp,
                                CounterFired | CounterMeleed | CounterMovedUnlimbered);
    moved._movement_used = 4;
    units.AddUnit(moved, 2, 2);
    // One fired-on counter for each side. When the turn passes to side 1, unit 1.4 of side 0 loses
    // the mark and unit 4.2 of side 1 keeps it.
    units.AddUnit(MakeCounter(units, "4.2", DirectionUp, CounterFiredOn), 9, 9);
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp, CounterFiredOn), 3, 3);
    ASSERT_TRUE(units.Next(0, 30));
    EXPECT_EQ(units.CurrentSide(), 1);
    const Counter &counter = units._units[2][2].Head()->_value;
    EXPECT_FALSE(counter.Has(CounterFired | CounterMeleed | CounterMovedUnlimbered));
    EXPECT_EQ(counter._movement_used, 0);
    // Fired-on marks go from the side that does not move now.
    EXPECT_FALSE(units._units[3][3].Head()->_value.Has(CounterFiredOn));
    EXPECT_TRUE(units._units[9][9].Head()->_value.Has(CounterFiredOn));
}

TEST_F(UnitsTurn, PhaseReportClearsEntryCostsAndListsClearedHexes)
{
    Units units;
    LoadTestBattle(units);
    StartBattle(units);
    // This hex gets an entry cost but no flag. Its cost is zeroed without a report, while the
    // flagged hex (5, 5) is the one listed as changed.
    units._entry_cost[4][4] = 6;
    units.SetCostFlag(5, 5);
    String text;
    List<Arrival> arrivals;
    List<int> released;
    List<HexCoord> changed;
    units.Next(text, arrivals, released, changed);
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_EQ(changed.Count(), 1);
    EXPECT_EQ(changed.Head()->_value, HexCoord(5, 5));
    EXPECT_EQ(units._entry_cost[4][4], 0);
    EXPECT_FALSE(units.CostFlag(5, 5));
}

TEST_F(UnitsTurn, NewScenarioKeepsExactlyOneScriptList)
{
    std::ifstream file("Scenarios/main.scn");
    std::stringstream text;
    text << file.rdbuf();
    std::string scenario = text.str();
    const std::string scripts = "2 0\n3 Hold Millbury\n";
    const auto at = scenario.find(scripts);
    ASSERT_NE(at, std::string::npos);
    // The leading number goes from 2 to 3, the count checked below, and a list named Reserve plan
    // with one entry is put in front. substr(4) drops the four characters "2 0\n" and keeps "3
    // Hold Millbury\n".
    scenario.replace(at, scripts.size(),
                     "3 0\n1 Reserve plan\n3 1863 5 14 9 0 4 7 0\n" + scripts.substr(4));
    // Several seeds let the choice fall on different lists; the rule of one kept list has to hold
    // whichever is taken.
    for (int seed : {1, 2, 3, 4, 5, 6}) {
        SetRandomSeed(seed * 7919);
        Units units;
        std::istringstream in(scenario);
        ASSERT_TRUE(units.ReadScenario(in)) << Boxes();
        ASSERT_EQ(units._script_count, 3);
        int kept = 0;
        for (const AIScriptList &list : units._scripts)
            kept += list.Count() > 0 ? 1 : 0;
        EXPECT_EQ(kept, 1);
        EXPECT_GT(units._scripts[units._script_index].Count(), 0);
        // The name is there whether or not this list was the one kept, so the lists passed over
        // lose their entries but not their names.
        EXPECT_EQ(units._scripts[0]._name, "Reserve plan");
    }
}

} // namespace
