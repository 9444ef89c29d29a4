/*
 * Exercises what happens to stacks of counters in hexes: placing, ordering, moving, entering,
 * marking, supplying, shifting and removing them. Each test builds its own Units, loads the test
 * battle, sets up a few hexes and then reads the public grids and lists directly. A stack runs
 * from its head, the top, downwards, and the selection arrays hold positions in it counted from 1.
 * AddUnit puts a counter at the bottom, so the order of the calls fixes those numbers. The mine
 * tests also set the random seed first.
 */
#include "src/Units/Units.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UnitsStack = UnitsHome;

// Lists where each counter is drawn within the hex, from the top of the stack to the bottom.
std::vector<int> Positions(const HexStack &stack)
{
    std::vector<int> positions;
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next)
        positions.push_back(node->_value._position.Value());
    return positions;
}

std::vector<std::string> Names(const HexStack &stack)
{
    std::vector<std::string> names;
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next)
        names.push_back(node->_value.Name().Str());
    return names;
}

TEST_F(UnitsStack, SevenCountersFacingUpFanOutAndLeadersAreSeparate)
{
    Units units;
    LoadTestBattle(units);
    for (int i = 0; i < 7; ++i)
        units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 3, 3);
    units.AddUnit(MakeCounter(units, "1.1", DirectionUp), 3, 3);
    units.AddUnit(MakeCounter(units, "1.6", DirectionUp), 3, 3);
    // Six counters use up the six directions, starting from the facing and alternating left and
    // right, so the seventh starts again at Up. The last two entries are the leaders, who count
    // apart from the others and therefore begin at Up too.
    const std::vector<int> expected = {DirectionUp,       DirectionUpLeft,    DirectionUpRight,
                                       DirectionDownLeft, DirectionDownRight, DirectionDown,
                                       DirectionUp,       DirectionUp,        DirectionUpLeft};
    EXPECT_EQ(Positions(units._units[3][3]), expected);
}

TEST_F(UnitsStack, TopUnitSkipsSpikedAndUncrewedGunsUnlessThatIsAll)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp, CounterSpiked), 2, 2);
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp, CounterUncrewed), 2, 2);
    ASSERT_NE(units.TopUnit(2, 2), nullptr);
    // With nothing but disabled guns the head still stands for the hex, so the side is known.
    EXPECT_EQ(units.TopUnit(2, 2), &units._units[2][2].Head()->_value);
    EXPECT_EQ(units.HexSide(2, 2), 0);
    // The new counter lies at the bottom, below both guns, yet it now decides the side of the hex.
    // An empty hex gives -1 and a null top unit.
    units.AddUnit(MakeCounter(units, "4.2", DirectionUp), 2, 2);
    EXPECT_EQ(units.HexSide(2, 2), 1);
    EXPECT_EQ(units.HexSide(9, 9), -1);
    EXPECT_EQ(units.TopUnit(9, 9), nullptr);
}

TEST_F(UnitsStack, MoveInColumnToAdjacentHexTurnsTowardsItAndStacksOnTop)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.5", DirectionDown), 4, 3);
    units.AddUnit(MakeCounter(units, "1.2", DirectionDownRight, CounterColumn), 4, 4);
    units.AddUnit(MakeCounter(units, "1.1", DirectionDownRight, CounterColumn), 4, 4);
    units.AddUnit(MakeCounter(units, "1.4", DirectionDownRight, CounterColumn), 4, 4);
    units.AddUnit(MakeCounter(units, "1.3", DirectionDownRight), 4, 4);
    // The order of this array is the order of the new stack: the third counter, 7th Foot, goes on
    // top, then the first and the second. MoveTo writes to the array, which must hold 1, 2, 3
    // afterwards, the places of the moved counters in the destination.
    int selected[] = {3, 1, 2};
    ASSERT_TRUE(units.MoveTo(4, 4, 4, 3, selected, 3));
    EXPECT_EQ(selected[0], 1);
    EXPECT_EQ(selected[1], 2);
    EXPECT_EQ(selected[2], 3);
    const std::vector<std::string> expected = {"7th Foot", "4th Foot", "Col. Reed", "Lowe's Troop"};
    EXPECT_EQ(Names(units._units[4][3]), expected);
    // The movers faced DownRight; going from 4,4 to 4,3 turns them Up.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(units._units[4][3].Get(i)->_value._facing, DirectionSet(DirectionUp));
    // The leader alone takes Up; the two others, an even group, flank their facing.
    const std::vector<int> positions = {DirectionUpLeft, DirectionUpRight, DirectionUp,
                                        DirectionDown};
    EXPECT_EQ(Positions(units._units[4][3]), positions);
    ASSERT_EQ(units._units[4][4].Count(), 1);
    EXPECT_EQ(units._units[4][4].Head()->_value.Name(), "Hale's Battery");
}

// Here the hexes are not adjacent and the counter is not in column, so the move must leave the
// facing as it was.
TEST_F(UnitsStack, RoutedCounterMovedFarKeepsItsFacing)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionDownLeft, CounterRouted), 4, 4);
    int first[] = {1};
    ASSERT_TRUE(units.MoveTo(4, 4, 9, 9, first, 1));
    EXPECT_EQ(units._units[9][9].Head()->_value._facing, DirectionSet(DirectionDownLeft));
    EXPECT_TRUE(units._units[4][4].IsEmpty());
}

TEST_F(UnitsStack, MinedHexWithoutGunboatKeepsItsStack)
{
    Units units;
    LoadTestBattle(units);
    units.SetHexFlags(8, 8, HexMine);
    units.AddUnit(MakeCounter(units, "4.2", DirectionUp), 8, 8);
    SetRandomSeed(12345);
    // One entry could miss a mine that goes off half the time, so the move is repeated twenty
    // times. Each pass empties 8,7 again, which keeps the newcomer at position 1.
    for (int i = 0; i < 20; ++i) {
        units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 8, 7);
        int first[] = {1};
        EXPECT_TRUE(units.MoveTo(8, 7, 8, 8, first, 1));
    }
    EXPECT_EQ(units._units[8][8].Count(), 21);
    EXPECT_TRUE(units._dead.IsEmpty());
}

// MoveTo returns false when the gunboat sinks. A survivor stays in the hex and carries the mine
// mark. The hex is mined once, before the loop, yet a strike is expected on every pass, so the
// mine must not be used up.
TEST_F(UnitsStack, GunboatInMinedHexIsLostWithEvenChancesAndAlwaysMarked)
{
    Units units;
    LoadTestBattle(units);
    units.SetHexFlags(15, 1, HexMine);
    SetRandomSeed(4242);
    int sunk = 0;
    constexpr int Trials = 200;
    for (int i = 0; i < Trials; ++i) {
        units.AddUnit(MakeCounter(units, "3", DirectionUp), 15, 0);
        int first[] = {1};
        const bool afloat = units.MoveTo(15, 0, 15, 1, first, 1);
        ASSERT_EQ(units._units[15][1].Count(), afloat ? 1 : 0);
        if (afloat) {
            EXPECT_TRUE(units._units[15][1].Head()->_value.Has(CounterMineStruck));
            // Emptied so that the next pass finds one counter or none, never a leftover boat.
            units._units[15][1].Clear();
        } else {
            ++sunk;
            EXPECT_EQ(_torpedo_hex, HexCoord(15, 1));
        }
    }
    // For even chances about 100 of the 200 should sink; anything from 51 to 149 passes. Each loss
    // must add 6 guns and 30 points to the totals of side 0.
    EXPECT_GT(sunk, Trials / 4);
    EXPECT_LT(sunk, 3 * Trials / 4);
    EXPECT_EQ(units._dead.Count(), sunk);
    EXPECT_EQ(units._lost_gunboats[0], sunk);
    EXPECT_EQ(units._lost_guns[0], 6 * sunk);
    EXPECT_EQ(units._gunboat_points[0], 30 * sunk);
}

TEST_F(UnitsStack, GroupsEnteringOneHexPayForTheCombatUnitsBeforeThem)
{
    Units units;
    LoadTestBattle(units);
    Reinforce first;
    first._hex = HexCoord(0, 7);
    for (const char *path : {"1.2", "1.4", "1.5", "1.1"})
        first._units.Append(MakeCounter(units, path, DirectionUp));
    // Units of one group do not charge each other, so all four enter with nothing used, and in
    // column.
    units.EnterHex(first, 2);
    for (const auto *node = units._units[0][7].Head(); node != nullptr; node = node->_next) {
        EXPECT_EQ(node->_value._movement_used, 0);
        EXPECT_TRUE(node->_value.IsColumn());
    }
    Reinforce second;
    second._hex = HexCoord(0, 7);
    second._units.Append(MakeCounter(units, "1.3", DirectionUp));
    units.EnterHex(second, 2);
    // Three combat units entered earlier at a cost of 2 each, so the gun pays 6; the leader is not
    // counted. The gun then raises the cost for whoever comes next to 8.
    EXPECT_EQ(units._units[0][7].Get(0)->_value._movement_used, 6);
    EXPECT_EQ(units._entry_cost[0][7], 8);
}

TEST_F(UnitsStack, OverrunMarkClearsOnlyOnUncrewedGunsOfTheSideToMove)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp, CounterOverrun | CounterUncrewed), 2, 2);
    units.AddUnit(MakeCounter(units, "1.1", DirectionUp, CounterReplacementLeader), 2, 2);
    units.AddUnit(MakeCounter(units, "4.3", DirectionUp, CounterOverrun | CounterUncrewed), 6, 6);
    units.AddUnit(MakeCounter(units, "4.2", DirectionUp), 6, 6);
    units.SetSide(0);
    // The side must be set first, because it decides whose marks go. Only the given flag is
    // cleared: the leader below the gun keeps a different mark, and the gun of side 1 stays
    // overrun.
    units.ClearUnitFlagEverywhere(CounterOverrun);
    EXPECT_FALSE(units._units[2][2].Get(1)->_value.Has(CounterOverrun));
    EXPECT_TRUE(units._units[2][2].Get(2)->_value.Has(CounterReplacementLeader));
    EXPECT_TRUE(units._units[6][6].Get(1)->_value.Has(CounterOverrun));
}

TEST_F(UnitsStack, SelectedCountersMoveToTopAndBottomInSelectedOrder)
{
    Units units;
    LoadTestBattle(units);
    for (const char *path : {"1.2", "1.3", "1.4", "1.5"})
        units.AddUnit(MakeCounter(units, path, DirectionUp), 5, 5);
    int to_top[] = {4, 2};
    // Positions 4 and 2 come up in that order, giving old positions 4, 2, 1, 3. The next call
    // counts in this new order, so its 1 and 3 are Lowe's Troop and 4th Foot.
    units.MoveUnitsToTop(5, 5, to_top, 2);
    std::vector<std::string> expected = {"Lowe's Troop", "Hale's Battery", "4th Foot", "7th Foot"};
    EXPECT_EQ(Names(units._units[5][5]), expected);
    int to_bottom[] = {1, 3};
    units.MoveUnitsToBottom(5, 5, to_bottom, 2);
    expected = {"Hale's Battery", "7th Foot", "Lowe's Troop", "4th Foot"};
    EXPECT_EQ(Names(units._units[5][5]), expected);
}

TEST_F(UnitsStack, RestackPlacesFromTheFacingOrItsOpposite)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 5, 5);
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp), 5, 5);
    int second[] = {2};
    units.RestackUnits(5, 5, second, 1);
    EXPECT_EQ(units._units[5][5].Get(2)->_value._position, DirectionSet(DirectionUpLeft));
    // Placing backward begins opposite the facing, so a counter facing Up goes to Down.
    units.RestackUnitsBackward(5, 5, second, 1);
    EXPECT_EQ(units._units[5][5].Get(2)->_value._position, DirectionSet(DirectionDown));
}

TEST_F(UnitsStack, SupplyDrawnToNothingRemovesTheWagonOutsideTheKeepHex)
{
    Units units;
    LoadTestBattle(units);
    Counter wagon = MakeCounter(units, "2", DirectionUp);
    wagon._strength = 30;
    units.AddUnit(wagon, 7, 7);
    // A wagon holding less than the amount asked for gives nothing: 40 from 30 leaves 30.
    units.DrawSupply(40, -1, -1, 7, 7);
    EXPECT_EQ(units._units[7][7].Head()->_value._strength, 30);
    units.DrawSupply(10, -1, -1, 7, 7);
    EXPECT_EQ(units._units[7][7].Head()->_value._strength, 20);
    // The first pair of coordinates names the hex where an empty wagon is kept. Here it is the
    // wagon's own hex, so the counter stays with nothing left; the -1, -1 of the last call
    // protects no hex.
    units.DrawSupply(20, 7, 7, 7, 7);
    ASSERT_EQ(units._units[7][7].Count(), 1);
    units._units[7][7].Head()->_value._strength = 5;
    units.DrawSupply(5, -1, -1, 7, 7);
    EXPECT_TRUE(units._units[7][7].IsEmpty());
}

TEST_F(UnitsStack, ShiftMovesHexContentsScheduledHexesAndScripts)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 2, 3);
    units.SetHexFlags(2, 3, HexAbatis);
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp), 19, 14);
    Scheduled entry;
    entry._hex = HexCoord(19, 0);
    units._scheduled.Append(entry);
    AIScript kept;
    kept._item = units._ob.FindItem("1");
    kept._hex = HexCoord(3, 3);
    AIScript lost = kept;
    lost._hex = HexCoord(19, 3);
    units._scripts[0]._entries.Append(AIScriptEntry{kept, 1});
    units._scripts[0]._entries.Append(AIScriptEntry{lost, 2});
    // Everything moves by 1 across and 2 down, so 2,3 becomes 3,5. Past the edge the kinds differ:
    // the scheduled entry at 19,0 is held in the last column and ends at 19,2, while the script at
    // 19,3 is dropped, as is the counter at 19,14.
    units.ShiftContents(1, 2, -1, -1);
    EXPECT_EQ(units._units[3][5].Count(), 1);
    EXPECT_TRUE(units.TestHexFlags(3, 5, HexAbatis));
    EXPECT_TRUE(units._units[2][3].IsEmpty());
    EXPECT_FALSE(units.TestHexFlags(2, 3, HexAbatis));
    // The counter pushed past the map's corner is gone.
    int total = 0;
    for (int x = 0; x < units.Width(); ++x)
        for (int y = 0; y < units.Height(); ++y)
            total += units._units[x][y].Count();
    EXPECT_EQ(total, 1);
    EXPECT_EQ(units._scheduled.Head()->_value._hex, HexCoord(19, 2));
    ASSERT_EQ(units._scripts[0].Count(), 1);
    EXPECT_EQ(units._scripts[0]._entries.Head()->_value._script._hex, HexCoord(4, 5));
}

TEST_F(UnitsStack, FindCounterScansColumnsAndFindsCommanders)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 6, 2);
    units.AddUnit(MakeCounter(units, "1.1", DirectionUp), 6, 2);
    HexCoord hex;
    // The result is the position in the stack, with 0 for a counter that is not on the map. The
    // hex is written only on success, which the last check shows by keeping 1,1.
    EXPECT_EQ(units.FindCounter(units._ob.FindItem("1.1"), hex, false), 2);
    EXPECT_EQ(hex, HexCoord(6, 2));
    HexCoord commander;
    // Given a formation and true, the search finds its leader, the second counter in the stack.
    EXPECT_EQ(units.FindCounter(units._ob.FindItem("1"), commander, true), 2);
    HexCoord none(1, 1);
    EXPECT_EQ(units.FindCounter(units._ob.FindItem("4.1"), none, false), 0);
    EXPECT_EQ(none, HexCoord(1, 1));
}

TEST_F(UnitsStack, FormationTogglesMarkDismountingCavalryWhenPlayingInPhases)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.5", DirectionUp, CounterColumn), 2, 2);
    units.AddUnit(MakeCounter(units, "2", DirectionUp, CounterColumn), 2, 2);
    units._options = OptionPlayInPhases;
    int both[] = {1, 2};
    units.ToggleUnitsFormation(2, 2, both, 2);
    // The reference stays good through the second toggle because the counter is changed in place.
    const Counter &cavalry = units._units[2][2].Get(1)->_value;
    EXPECT_FALSE(cavalry.IsColumn());
    EXPECT_TRUE(cavalry.Has(CounterDismounting));
    // Wagons have no formation to change.
    EXPECT_TRUE(units._units[2][2].Get(2)->_value.IsColumn());
    units._options = 0;
    // A count of 1 takes only the cavalry from the array.
    units.ToggleUnitsFormation(2, 2, both, 1);
    EXPECT_TRUE(cavalry.IsColumn());
}

TEST_F(UnitsStack, SkirmishersDeployOnlyFromFormedInfantryAndCavalry)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 2, 2);
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp, CounterColumn), 2, 2);
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp), 2, 2);
    units.AddUnit(MakeCounter(units, "1.5", DirectionUp, CounterDisrupted | CounterSkirmishers), 2,
                  2);
    int all[] = {1, 2, 3, 4};
    // Of the four, only the infantry in line gains skirmishers; the infantry in column and the gun
    // are left alone. The disrupted cavalry could not deploy them, but it may lose them.
    units.ToggleUnitsMarker(2, 2, all, 4);
    EXPECT_TRUE(units._units[2][2].Get(1)->_value.Has(CounterSkirmishers));
    EXPECT_FALSE(units._units[2][2].Get(2)->_value.Has(CounterSkirmishers));
    EXPECT_FALSE(units._units[2][2].Get(3)->_value.Has(CounterSkirmishers));
    // One that has them can always call them in.
    EXPECT_FALSE(units._units[2][2].Get(4)->_value.Has(CounterSkirmishers));
}

TEST_F(UnitsStack, PositionGivenTwiceMovesItsCounterOnce)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 4, 4);
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp), 4, 4);
    // Position 7 is past the end of a stack of two and is ignored, just like the repeated 2.
    int twice[] = {2, 2, 7};
    ASSERT_TRUE(units.MoveTo(4, 4, 8, 8, twice, 3));
    EXPECT_EQ(units._units[8][8].Count(), 1);
    EXPECT_EQ(units._units[4][4].Count(), 1);
    int again[] = {1, 1};
    units.EliminateUnits(4, 4, again, 2);
    EXPECT_EQ(units._dead.Count(), 1);
    // The loss is booked once, 450 men; counting the repeat would give 900.
    EXPECT_EQ(units._lost_infantry[0], 450);
}

TEST_F(UnitsStack, CasualtiesKeepTheirMarkApart)
{
    Units units;
    LoadTestBattle(units);
    // Coordinates off the map add nothing, and the result tells which one was wrong: 0 for x, -1
    // for y.
    EXPECT_EQ(units.AddCasualties(50, -1, 3, 0), 0);
    EXPECT_EQ(units.AddCasualties(50, 3, -1, 0), -1);
    EXPECT_EQ(units.AddCasualties(50, 3, 3, 1), 50);
    units.SetSecondSideBodiesMark(3, 3);
    // Setting the mark must not disturb the number, so the count still reads 50.
    EXPECT_EQ(units.BodiesCount(3, 3, 1), 50);
    EXPECT_TRUE(units.SecondSideBodiesMark(3, 3));
    EXPECT_FALSE(units.FirstSideBodiesMark(3, 3));
    EXPECT_TRUE(units.HasBodies(3, 3));
}

} // namespace
