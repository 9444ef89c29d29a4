/*
 * Checks the life of a whole battle: what a new Units holds, what changing options does to it, and
 * what remains after Reset, Forget or a failed load. The plain tests need no files and work on the
 * one-by-one battle that the constructor leaves. The fixture tests read a scenario or module data,
 * then compare the size and contents of the grids. Reset empties the battle but keeps its map and
 * order of battle, while Forget drops those as well.
 */
#include "src/Units/Units.h"

#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The object is const, so these queries must work without changing it. The grids already have one
// hex, which makes 0,0 a legal place to ask about before any map is loaded.
TEST(Units, NewLayerIsAValidEmptyOneByOneBattle)
{
    const Units units;
    EXPECT_EQ(units.Width(), 1);
    EXPECT_EQ(units.Height(), 1);
    EXPECT_EQ(units.TopUnit(0, 0), nullptr);
    EXPECT_EQ(units.HexSide(0, 0), -1);
    EXPECT_FALSE(units.HexShowsUnits(0, 0));
    EXPECT_FALSE(units._objectives[0][0].IsObjective());
    EXPECT_EQ(units._source[0][0], -1);
    EXPECT_FALSE(units.HasBridge(0, 0));
    EXPECT_EQ(units._options, 0x6fffcd4);
    EXPECT_EQ(units._infantry_points[1], 10);
    EXPECT_EQ(units._cavalry_points[0], 20);
    EXPECT_EQ(units._artillery_points[1], 30);
    EXPECT_EQ(units._ai_posture[0], 2);
    EXPECT_EQ(units._adf_artillery[1], 1);
    ASSERT_EQ(units._scripts.size(), 1u);
    EXPECT_EQ(units._scripts[0]._name, "AI Script #1");
    EXPECT_EQ(units._file_version, 19);
}

TEST(Units, SlotDefaultsAreNeutral)
{
    Units units;
    EXPECT_FALSE(units.IsAISide(0));
    EXPECT_EQ(units.SideAIMode(1), 0);
    EXPECT_EQ(units.StackingPercent(), 100);
    EXPECT_EQ(units.ColumnStackingPercent(), 100);
    EXPECT_EQ(units.StackingRange(), 0);
    EXPECT_TRUE(units.HasLineOfSight(0, 0, 0, 0));
    EXPECT_FALSE(units.HasFogOfWar(1));
    EXPECT_EQ(units.EnemyDistance(0, 0), 0);
    String status;
    // The argument of Caption follows the play-in-phases option, which is off in a new battle.
    EXPECT_EQ(units.StatusText(status), units.Caption(false));
    units._options = OptionPlayInPhases;
    EXPECT_EQ(units.StatusText(status), units.Caption(true));
}

TEST(Units, OptionsWithoutPhasesReturnToMovement)
{
    Units units;
    units.SetPhase(MeleePhase);
    // SetOptions is called instead of writing _options because it also adjusts the phase. With
    // phases on, melee stands; without them the battle has to fall back to movement.
    units.SetOptions(OptionPlayInPhases);
    EXPECT_EQ(units.CurrentPhase(), MeleePhase);
    units.SetOptions(0);
    EXPECT_EQ(units.CurrentPhase(), MovementPhase);
}

TEST(Units, OnMapResultsFlagIsAPreferenceThatANewBattleKeeps)
{
    Units units;
    EXPECT_TRUE(units._on_map_results);
    // Both values are tried, so a Reset that wrote a fixed value would fail one half of the test.
    units._on_map_results = false;
    units.Reset();
    EXPECT_FALSE(units._on_map_results);
    units._on_map_results = true;
    units.Reset();
    EXPECT_TRUE(units._on_map_results);
}

TEST(Units, AdvantageOfNoneChangesNothingAndAFullOneEverything)
{
    Units units;
    SetRandomSeed(17);
    int value = 5;
    units.ApplyAdvantage(value, 9, 0);
    EXPECT_EQ(value, 5);
    // At 100 the result no longer depends on chance: side 0 gets 0 and side 1 gets the limit
    // passed in, 9. At -100 it turns round, and side 1 gets 0.
    units._advantage = 100;
    units.ApplyAdvantage(value, 9, 0);
    EXPECT_EQ(value, 0);
    value = 5;
    units.ApplyAdvantage(value, 9, 1);
    EXPECT_EQ(value, 9);
    units._advantage = -100;
    value = 5;
    units.ApplyAdvantage(value, 9, 1);
    EXPECT_EQ(value, 0);
}

TEST(Units, ScriptListsResizeKeepingTheirNames)
{
    Units units;
    units._scripts[0]._name = "First";
    // Added lists are named by their number counted from 1, so index 2 is "AI Script #3".
    // Shrinking cuts from the end and leaves the first list alone.
    units.ResizeScripts(3);
    ASSERT_EQ(units._script_count, 3);
    EXPECT_EQ(units._scripts[0]._name, "First");
    EXPECT_EQ(units._scripts[2]._name, "AI Script #3");
    units.ResizeScripts(1);
    EXPECT_EQ(units._script_count, 1);
    EXPECT_EQ(units._scripts[0]._name, "First");
}

TEST(Units, PointWeightsTravelInTheirOrder)
{
    Units units;
    // Each pair is side 0, then side 1. All ten numbers differ, so a swapped row or side would
    // show: artillery is the third pair and wagons the fifth.
    units.SetPointWeights({{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}});
    EXPECT_EQ(units._artillery_points[1], 6);
    EXPECT_EQ(units._wagon_points[0], 9);
    EXPECT_EQ(units.PointWeights()[3][1], 8);
}

using UnitsLifecycle = UnitsHome;

TEST_F(UnitsLifecycle, ResetKeepsFileNamesAndOrderOfBattle)
{
    Units units;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    units.Reset();
    EXPECT_EQ(units._map_file, "Maps\\harrow.map");
    EXPECT_EQ(units._param_file, "Data\\harrow.pdt");
    EXPECT_NE(units._ob.FindItem("1.2.2"), nullptr);
    EXPECT_EQ(units.Width(), 20);
    EXPECT_TRUE(units._units[5][6].IsEmpty());
    EXPECT_EQ(units._scheduled.Count(), 0);
    EXPECT_FALSE(units._objectives[10][6].IsObjective());
    EXPECT_TRUE(units._scenario_title.IsEmpty());
}

// The second read matters as much as the first: after Forget the grids have one hex, and loading
// must bring them back to the full width times height.
TEST_F(UnitsLifecycle, ForgetLeavesNoBattleAtAllAndTheNextReadAWholeOne)
{
    Units units;
    EXPECT_FALSE(units.HoldsBattle());
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    EXPECT_TRUE(units.HoldsBattle());
    units.Forget();
    EXPECT_FALSE(units.HoldsBattle());
    EXPECT_EQ(units.Width(), 1);
    EXPECT_EQ(units.Height(), 1);
    EXPECT_EQ(units._units.Size(), 1u);
    EXPECT_EQ(units._objectives.Size(), 1u);
    EXPECT_TRUE(units._map_file.IsEmpty());
    EXPECT_TRUE(units._oob_file.IsEmpty());
    EXPECT_TRUE(units._param_file.IsEmpty());
    EXPECT_TRUE(units.Title().IsEmpty());
    EXPECT_TRUE(units._scenario_title.IsEmpty());
    EXPECT_EQ(units.TopUnit(0, 0), nullptr);
    EXPECT_EQ(units._scheduled.Count(), 0);
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    EXPECT_EQ(units.Width(), 20);
    EXPECT_EQ(units._units.Size(), static_cast<size_t>(units.Width() * units.Height()));
    // A map made in memory is a battle too.
    units.Forget();
    units.Resize(3, 2);
    EXPECT_TRUE(units.HoldsBattle());
}

TEST_F(UnitsLifecycle, SmallerMapGetsFreshGrids)
{
    Map small(3, 2);
    small.SetTitle("Small");
    std::ofstream out("Maps/small.map", std::ios::binary);
    ASSERT_TRUE(small.Write(out));
    // Closed before loading, so that the whole map is on disk when ReadModuleData opens it.
    out.close();
    Units units;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    // The file was written with a forward slash but is named here with a backslash, as in the
    // scenario files, so the loader has to accept that form.
    units._map_file = "Maps\\small.map";
    ASSERT_TRUE(units.ReadModuleData());
    EXPECT_EQ(units.Width(), 3);
    EXPECT_EQ(units._units.Size(), 6u);
    EXPECT_EQ(units._objectives.Size(), 6u);
    // Nothing of the larger battle may show through in the hexes that both maps share.
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 2; ++y) {
            EXPECT_TRUE(units._units[x][y].IsEmpty());
            EXPECT_EQ(units._source[x][y], -1);
            EXPECT_EQ(units._hex_flags[x][y], 0);
        }
    }
}

TEST_F(UnitsLifecycle, FailedOrderOfBattleLeavesAOneByOneMap)
{
    WriteFile("OOBs/broken.oob", "3\nUnion Q nothing\n");
    Units units;
    units._map_file = "Maps\\harrow.map";
    units._oob_file = "OOBs\\broken.oob";
    EXPECT_FALSE(units.ReadModuleData());
    EXPECT_EQ(units.Width(), 1);
    EXPECT_EQ(units._units.Size(), 1u);
    EXPECT_TRUE(BoxContains(Shown("OOBs\\broken.oob") + " file data error, at or before line 2"))
        << Boxes();
}

TEST_F(UnitsLifecycle, PerCannonAmmunitionDividesThePoolByGunsPerBattery)
{
    Units units;
    LoadTestBattle(units);
    units._artillery_ammo = {240, 90};
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp), 2, 2);
    Counter four = MakeCounter(units, "1.3", DirectionUp);
    four._strength = 4;
    Scheduled later;
    later._units.Append(four);
    units._scheduled.Append(later);
    // An uncrewed gun is not counted. With its 6 guns the result would be 240 x 16 / 3 = 1280.
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp, CounterUncrewed), 3, 3);
    // Called last because the pool is converted here from the batteries present, both on the map
    // and still scheduled. The average is 5 guns, so 240 becomes 1200.
    units.SetOptions(OptionPerCannonAmmo);
    // 240 x (6 + 4) guns / 2 batteries; the Rebels have none and keep their pool.
    EXPECT_EQ(units._artillery_ammo[0], 1200);
    EXPECT_EQ(units._artillery_ammo[1], 90);
}

} // namespace
