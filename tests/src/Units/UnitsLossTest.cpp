/*
 * Checks how Units counts losses, turns them into points, and carries hexes, loss totals, the
 * fallen list and a map region to and from text. Apart from the region test, which loads a
 * scenario, each test calls LoadTestBattle before MakeCounter, because MakeCounter looks its path
 * up in the order of battle loaded into that Units. Arrays by side hold the Union at 0 and the
 * Confederates at 1. The tests of reading write from one Units and read into another, whose
 * earlier contents show whether a failed read left it alone.
 */
#include "src/Units/Units.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

using UnitsLoss = UnitsHome;

TEST_F(UnitsLoss, EliminatingAHexCountsOnlyItsCombatUnits)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp), 5, 5);
    units.AddUnit(MakeCounter(units, "1.1", DirectionUp), 5, 5);
    units.AddUnit(MakeCounter(units, "2", DirectionUp), 5, 5);
    // The numbers are places in the hex's stack and count from 1, so these three name every
    // counter just added.
    int all[] = {1, 2, 3};
    units.EliminateUnits(5, 5, all, 3);
    EXPECT_EQ(units._lost_infantry[0], 400);
    EXPECT_EQ(units.BodiesCount(5, 5, 0), 400);
    // The leader and the wagon leave the hex with the infantry, but only the 400 men of the 7th
    // Foot enter the dead list, the bodies and the losses. An elimination adds nothing to the
    // wagon losses.
    ASSERT_EQ(units._dead.Count(), 1);
    EXPECT_EQ(units._dead.Head()->_value.Name(), "7th Foot");
    EXPECT_TRUE(units._units[5][5].IsEmpty());
    EXPECT_EQ(units._lost_wagons[0], 0);
}

TEST_F(UnitsLoss, SunkGunboatCountsItsGunsBoatAndPoints)
{
    Units units;
    LoadTestBattle(units);
    // The same call adds 6 guns and one boat for the side that owns the item. The last argument
    // marks the loss as a gunboat, and such a loss leaves no bodies in the hex.
    units.AddLosses(units._ob.FindItem("3"), 15, 1, 6, false, true);
    EXPECT_EQ(units._lost_guns[0], 6);
    EXPECT_EQ(units._lost_gunboats[0], 1);
    EXPECT_EQ(units._gunboat_points[0], 30);
    EXPECT_EQ(units.BodiesCount(15, 1, 0), 0);
}

TEST_F(UnitsLoss, GunsLostWhereTheEnemyStandsAreNotCounted)
{
    Units units;
    LoadTestBattle(units);
    // The enemy cavalry has to stand in the hex before the loss is added, since the hex's
    // occupants decide whether the guns count.
    units.AddUnit(MakeCounter(units, "4.2", DirectionUp), 6, 6);
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp, CounterUncrewed), 6, 6);
    units.AddLosses(units._ob.FindItem("1.3"), 6, 6, 6, false, false);
    EXPECT_EQ(units._lost_guns[0], 0);
    // Hex (7, 7) holds no enemy, so this loss counts. With the fifth argument true, the 4 guns go
    // to the spiked total, which scores at half the rate of guns lost outright.
    units.AddLosses(units._ob.FindItem("1.3"), 7, 7, 4, true, false);
    EXPECT_EQ(units._lost_spiked_guns[0], 4);
}

TEST_F(UnitsLoss, AbandonedGunsScoreForTheSideThatLeftThem)
{
    Units units;
    LoadTestBattle(units);
    Counter gun = MakeCounter(units, "1.3", DirectionUp, CounterUncrewed);
    // Each counter stands for 2 of the battery's 6 guns, so the two counters in the hex make 4
    // guns, and 30 x 4 = 120 points.
    gun._strength = 2;
    units.AddUnit(gun, 6, 6);
    units.AddUnit(gun, 6, 6);
    EXPECT_EQ(units.LossSummary()._artillery_points[0], 120);
    // Friendly infantry in the same hex takes the score back to 0. LossSummary works these points
    // out from the map at each call, so they can fall again, unlike the stored loss totals.
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp), 6, 6);
    EXPECT_EQ(units.LossSummary()._artillery_points[0], 0);
}

TEST_F(UnitsLoss, SummaryTruncatesEachDivision)
{
    Units units;
    LoadTestBattle(units);
    // The totals are set directly, so only the arithmetic of LossSummary is under test. Each value
    // is picked to leave a remainder: 490 / 25 is 19.6 and gives 19. The multiplication has to
    // come first, as 49 / 25 cut to 1 and then multiplied by 10 would give only 10.
    units._lost_infantry = {49, 0};
    units._lost_cavalry = {0, 26};
    units._lost_guns = {2, 0};
    units._lost_spiked_guns = {3, 0};
    units._lost_wagons = {0, 19};
    units._wagon_points = {0, 5};
    const LossSummaryResult r = units.LossSummary();
    EXPECT_EQ(r._infantry_points[0], 19);   // 10 x 49 / 25
    EXPECT_EQ(r._cavalry_points[1], 20);    // 20 x 26 / 25
    EXPECT_EQ(r._artillery_points[0], 105); // 30 x 2 + 30 x 3 / 2
    // Spiked guns are worth half but count in full as guns lost: 2 + 3 = 5.
    EXPECT_EQ(r._guns_lost[0], 5);
    EXPECT_EQ(r._wagon_points[1], 9); // 5 x 19 / 10
    EXPECT_EQ(r._leaders_lost[0], 0);
}

TEST_F(UnitsLoss, FallenLeadersCountOnlyWithTheirOptionalRule)
{
    Units units;
    LoadTestBattle(units);
    units.SetVictoryLevels(0, 50, 100, 150);
    units._fallen.Append(Fallen(MakeCounter(units, "1.1", DirectionUp), 3, 3, FallenKilled, false));
    // The hex (-1, -1) lies off the map. This entry stays out of the Confederate count below even
    // with the optional rule on.
    units._fallen.Append(
        Fallen(MakeCounter(units, "4.1", DirectionUp), -1, -1, FallenKilled, false));
    units._options = 0;
    EXPECT_EQ(units.LossSummary()._leaders_lost[0], 0);
    units._options = OptionLeaderVictoryPoints;
    const LossSummaryResult r = units.LossSummary();
    EXPECT_EQ(r._leaders_lost[0], 1);
    // The single point is the 1.4 worked out in the next test for the same leader and victory
    // levels, cut to a whole number.
    EXPECT_EQ(r._leader_points[0], 1);
    EXPECT_EQ(r._leaders_lost[1], 0);
}

TEST_F(UnitsLoss, FallenLeaderValueFollowsEchelonRoleAndFate)
{
    Units units;
    LoadTestBattle(units);
    units.SetVictoryLevels(0, 50, 100, 150);
    const Counter reed = MakeCounter(units, "1.1", DirectionUp);
    // (150 / 15 + 4 x (3 + 2)) x 0.0625 x 0.75 = 1.4
    EXPECT_EQ(units.FallenLeaderValue(Fallen(reed, 3, 3, FallenKilled, false)), 1);
    // Ten times the victory level lifts the first term from 150 / 15 = 10 to 1500 / 15 = 100,
    // while the 20 from the leader's own ratings stays as it was.
    units.SetVictoryLevels(0, 500, 1000, 1500);
    // (100 + 20) x 0.0625 = 7.5: killed 5, wounded 3, captured 7
    EXPECT_EQ(units.FallenLeaderValue(Fallen(reed, 3, 3, FallenKilled, false)), 5);
    EXPECT_EQ(units.FallenLeaderValue(Fallen(reed, 3, 3, FallenWounded, false)), 3);
    EXPECT_EQ(units.FallenLeaderValue(Fallen(reed, 3, 3, FallenCaptured, false)), 7);
    // An attached leader, no commander: (100 + 8) x 0.0625 x 0.5 x 1 = 3.4
    const Counter pine = MakeCounter(units, "1.6", DirectionUp);
    EXPECT_EQ(units.FallenLeaderValue(Fallen(pine, 3, 3, FallenCaptured, false)), 3);
    // With no victory levels only the ratings remain: 8 x 0.0625 x 0.5 = 0.25, before the wound
    // lowers it further. The expected 1 shows that a value which would be cut to 0 is raised to
    // one point.
    units.SetVictoryLevels(0, 0, 0, 0);
    EXPECT_EQ(units.FallenLeaderValue(Fallen(pine, 3, 3, FallenWounded, false)), 1);
}

TEST_F(UnitsLoss, AmmunitionPerGunAndPool)
{
    Units units;
    LoadTestBattle(units);
    units._artillery_ammo = {240, 100};
    // With no guns on the map the answer is 0, so the division by the number of guns must be
    // guarded.
    EXPECT_EQ(units.AmmoPerGun(0), 0);
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp), 2, 2);
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp), 3, 3);
    // The uncrewed battery is not among the guns that share the pool: 240 / (6 + 6) = 20, whereas
    // counting it would give 240 / 18 = 13.
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp, CounterUncrewed), 4, 4);
    EXPECT_EQ(units.AmmoPerGun(0), 20);
    units.ConsumePool(1, 30);
    EXPECT_EQ(units._artillery_ammo[1], 70);
    // Only 70 rounds are left, so a demand for 300 stops at 0 and the pool does not go negative.
    units.ConsumePool(1, 300);
    EXPECT_EQ(units._artillery_ammo[1], 0);
}

TEST_F(UnitsLoss, OrganizationsTallyStrengthBelowEachFormation)
{
    Units units;
    LoadTestBattle(units);
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp, CounterDisrupted), 2, 2);
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp), 2, 2);
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp, CounterUncrewed), 3, 2);
    units.AddUnit(MakeCounter(units, "4.2", DirectionUp, CounterRouted), 9, 9);
    // The argument is the number of men each gun stands for, so the crewed battery adds 6 x 25 =
    // 150 to the 450 infantry. The uncrewed battery adds nothing.
    units.TallyOrganizations(25);
    ASSERT_EQ(units._organizations.Count(), 2);
    const Organization &union_brigade = units._organizations.Get(1)->_value;
    EXPECT_EQ(union_brigade._strength, 450 + 6 * 25);
    // Disrupted men count as routed here, just as the routed cavalry does below. The battery is in
    // good order and adds nothing to this figure.
    EXPECT_EQ(union_brigade._routed_strength, 450);
    const Organization &rebel_brigade = units._organizations.Get(2)->_value;
    EXPECT_EQ(rebel_brigade._strength, 400);
    EXPECT_EQ(rebel_brigade._routed_strength, 400);
}

TEST_F(UnitsLoss, HexStateBreaksLinesBeforeEveryTenthCounterAndReadsBack)
{
    Units units;
    LoadTestBattle(units);
    for (int i = 0; i < 25; ++i)
        units._units[4][4].Append(MakeCounter(units, "1.2", DirectionUp));
    units._spotted[0][4][4] = 2;
    units._spotted[1][4][4] = 1;
    units._objectives[4][4]._owner = 1;
    units._entry_cost[4][4] = -3;
    units._casualties[1][4][4] = 75;
    units.SetBreastworks(4, 4, DirectionUp);
    units._bridges[4][4] = Bridge{DirectionDown, 40};
    units.SetTrenchValue(4, 4, 2);
    std::ostringstream out;
    units.WriteHexUnits(out, HexCoord(4, 4));
    const std::string text = out.str();
    // Of 25 counters, the breaks fall after the 10th and the 20th, and none follows the last.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    const std::string counter = "1.2 1 1 450 0 0 0 0";
    // Each counter takes 19 characters. Nine of them with a space after each make 180, and the
    // tenth brings it to 199, so the line feed stands in place of the space before the eleventh.
    EXPECT_EQ(text.find("\n"), text.find(counter, 0) + 9 * (counter.size() + 1) + counter.size());
    // After the counters come the two spotted values, the owner, the entry cost, the casualties of
    // each side, the breastworks bits, the bridge's direction and value, and the trench value. The
    // 1 is DirectionUp and the 8 is DirectionDown.
    EXPECT_NE(text.find(" 2 1 1 -3 0 75 1 8 40 2"), std::string::npos) << text;

    Units other;
    LoadTestBattle(other);
    std::istringstream in(text);
    EXPECT_TRUE(other.ReadHexUnits(in, HexCoord(4, 4), false));
    EXPECT_EQ(other._units[4][4].Count(), 25);
    // With the last argument false the spotted values are read past but not stored, while the rest
    // of the hex is. The second read below passes true and stores them.
    EXPECT_EQ(other._spotted[0][4][4], 0);
    EXPECT_EQ(other._objectives[4][4]._owner, 1);
    EXPECT_EQ(other._entry_cost[4][4], -3);
    EXPECT_EQ(other._bridges[4][4]._value, 40);
    EXPECT_EQ(other.TrenchValue(4, 4), 2);
    std::istringstream again(text);
    EXPECT_TRUE(other.ReadHexUnits(again, HexCoord(4, 4), true));
    EXPECT_EQ(other._spotted[0][4][4], 2);
    EXPECT_EQ(other._spotted[1][4][4], 1);
}

TEST_F(UnitsLoss, LossStateAndFallenListTravelAndReadBack)
{
    Units units;
    LoadTestBattle(units);
    units._artillery_ammo = {120, 80};
    units._lost_infantry = {1, 2};
    units._lost_wagons = {13, 14};
    units._fallen.Append(
        Fallen(MakeCounter(units, "4.1", DirectionUp), 6, 6, FallenCaptured, true));
    std::ostringstream out;
    units.WriteLossState(out);
    // The text is seven pairs, Union first in each, with ammunition at the front, infantry next
    // and wagons at the end. ReadLossState depends on this order.
    EXPECT_EQ(out.str(), "120 80 1 2 0 0 0 0 0 0 0 0 13 14");
    std::ostringstream fallen;
    units.WriteFallenList(fallen);

    Units other;
    LoadTestBattle(other);
    std::istringstream in(out.str());
    EXPECT_TRUE(other.ReadLossState(in));
    EXPECT_EQ(other._artillery_ammo[1], 80);
    EXPECT_EQ(other._lost_infantry[1], 2);
    EXPECT_EQ(other._lost_wagons[0], 13);
    // The entry added beforehand shows that ReadFallenList replaces the list: adding to it would
    // give a count of 2.
    other._fallen.Append(Fallen());
    std::istringstream fallen_in(fallen.str());
    EXPECT_TRUE(other.ReadFallenList(fallen_in));
    ASSERT_EQ(other._fallen.Count(), 1);
    EXPECT_EQ(other._fallen.Head()->_value._fate, FallenCaptured);
    EXPECT_EQ(other._fallen.Head()->_value._hex, HexCoord(6, 6));
}

TEST_F(UnitsLoss, ShortLossStateChangesNothing)
{
    Units units;
    LoadTestBattle(units);
    units._artillery_ammo = {30, 40};
    units._lost_infantry = {5, 6};
    // Five numbers stand where fourteen are needed. The first four would fill the ammunition and
    // infantry pairs, so the old values survive only if nothing is stored until the whole text has
    // been read.
    std::istringstream in("10 20 7 8 9");
    EXPECT_FALSE(units.ReadLossState(in));
    EXPECT_EQ(units._artillery_ammo[0], 30);
    EXPECT_EQ(units._lost_infantry[0], 5);
    EXPECT_EQ(units._lost_infantry[1], 6);
}

TEST_F(UnitsLoss, HexStateThatDoesNotReadWholeChangesNothing)
{
    Units units;
    LoadTestBattle(units);
    units._units[4][4].Append(MakeCounter(units, "1.2", DirectionUp));
    units._units[4][4].Append(MakeCounter(units, "1.4", DirectionDown));
    units._objectives[4][4]._owner = 0;
    units.SetTrenchValue(4, 4, 3);
    std::ostringstream out;
    units.WriteHexUnits(out, HexCoord(4, 4));
    const std::string whole = out.str();

    Units other;
    LoadTestBattle(other);
    // The counter comes from the order of battle of the Units being read into, because the loop
    // compares its item with what that same order of battle finds. Its regiment and the owner 1
    // differ from those in the written text, so a partial store would show.
    other._units[4][4].Append(MakeCounter(other, "4.2", DirectionUp));
    other._objectives[4][4]._owner = 1;
    // Most of these texts start with a count of 0, so the values of the hex follow at once. In "0
    // 0 0 2" the two spotted values are 0 and the owner is 2; in "0 0 0 0 300" the entry cost is
    // 300.
    const struct
    {
        const char *name;
        std::string text;
    } cases[] = {
        {"cut after the counters", whole.substr(0, whole.find(" 0 0 0 "))},
        {"cut before the trench value", whole.substr(0, whole.rfind(' '))},
        {"unknown item", "1 9.9 1 1 450 0 0 0 0 0 0 0 0 0 0 64 64 0 0"},
        {"formation as a counter", "1 1 1 1 450 0 0 0 0 0 0 0 0 0 0 64 64 0 0"},
        {"owner out of range", "0 0 0 2 0 0 0 64 64 0 0"},
        {"entry cost beyond a byte", "0 0 0 0 300 0 0 64 64 0 0"},
        {"too many counters", "513 1.2 1 1 450 0 0 0 0"},
        {"negative count", "-1 0 0 0 0 0 0 64 64 0 0"},
        // The ranges a battle file keeps, so that a changed battle still saves as one that reads.
        {"spotted value out of range", "0 3 0 0 0 0 0 64 64 0 0"},
        {"negative casualties", "0 0 0 0 0 -5 0 64 64 0 0"},
        {"breastworks beyond the direction bits", "0 0 0 0 0 0 0 128 64 0 0"},
        {"bridge value out of range", "0 0 0 0 0 0 0 64 64 100001 0"},
        {"negative trench value", "0 0 0 0 0 0 0 64 64 0 -1"},
    };
    for (const auto &c : cases) {
        // The flag is shared, so it is cleared before each case. It must still be false
        // afterwards: ReadHexUnits reports bad text through its return value alone.
        _read_error = false;
        std::istringstream in(c.text);
        EXPECT_FALSE(other.ReadHexUnits(in, HexCoord(4, 4), true)) << c.name;
        EXPECT_FALSE(_read_error) << c.name;
        // This has to be an ASSERT, as the next check reads the head of the list.
        ASSERT_EQ(other._units[4][4].Count(), 1) << c.name;
        EXPECT_EQ(other._units[4][4].Head()->_value._item, other._ob.FindItem("4.2")) << c.name;
        EXPECT_EQ(other._objectives[4][4]._owner, 1) << c.name;
    }
    // Here the text is good and only the hex is wrong, so the refusal comes from the coordinates.
    std::istringstream off_map(whole);
    EXPECT_FALSE(other.ReadHexUnits(off_map, HexCoord(-1, 4), true));
    std::istringstream in(whole);
    // The same Units takes the whole text after all the refusals, and its two counters replace the
    // one that stood there.
    EXPECT_TRUE(other.ReadHexUnits(in, HexCoord(4, 4), true));
    EXPECT_EQ(other._units[4][4].Count(), 2);
    EXPECT_EQ(other.TrenchValue(4, 4), 3);
}

TEST_F(UnitsLoss, FallenListThatDoesNotReadWholeChangesNothing)
{
    Units units;
    LoadTestBattle(units);
    units._fallen.Append(Fallen(MakeCounter(units, "4.1", DirectionUp), 6, 6, FallenKilled, false));
    units._fallen.Append(Fallen(MakeCounter(units, "1.1", DirectionUp), 2, 3, FallenWounded, true));
    std::ostringstream out;
    units.WriteFallenList(out);
    const std::string whole = out.str();
    // The four texts are a list cut short inside its last entry, a count of 3 with no entries, a
    // negative count, and something that is not a number.
    for (const std::string &text : {whole.substr(0, whole.size() - 4), std::string("3\n"),
                                    std::string("-2"), std::string("x")}) {
        Units other;
        LoadTestBattle(other);
        other._fallen.Append(Fallen(MakeCounter(other, "1.6", DirectionUp), 1, 1, 0, false));
        std::istringstream in(text);
        EXPECT_FALSE(other.ReadFallenList(in)) << text;
        ASSERT_EQ(other._fallen.Count(), 1) << text;
        EXPECT_EQ(other._fallen.Head()->_value._hex, HexCoord(1, 1)) << text;
    }
}

TEST_F(UnitsLoss, RegionIsWrittenRelativeToItsCorner)
{
    Units units;
    ASSERT_TRUE(units.ReadScenarioFile("main.scn")) << Boxes();
    std::ostringstream out;
    // The corner is (10, 5) and the region is 5 hexes wide, so column 14 is the last one inside
    // it. Coordinates are written less the corner: (13, 7) becomes 3 2 and (14, 7) becomes 4 2.
    ASSERT_TRUE(units.WriteRegion(out, 10, 5, 5, 4));
    const std::string text = out.str();
    // Battery and commander of the Rebels at (13, 7) and (14, 7); the town objectives.
    EXPECT_NE(text.find("\n1 3.4 32 32 4 0 0 0 0 3 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n1 3.1 32 32 2 0 0 0 0 4 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n7 0 1 1-6[50] 7-12[100] 1\n"), std::string::npos) << text;
    // The line feed at the front of each search ties it to the start of a line, so the same digits
    // further along a line do not match.
    EXPECT_EQ(text.find("\n1 1.1 "), std::string::npos) << text;
    EXPECT_EQ(text.find("\n2 1863"), std::string::npos) << text;
}

} // namespace
