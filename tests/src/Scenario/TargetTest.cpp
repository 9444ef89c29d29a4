/*
 * Tests the rules of fire one function at a time, on hand-built items and parameter data and
 * without an engine or a map. The checks follow a shot in its natural order: range, whether the
 * unit may fire, the casualty draw, chance losses, modifiers, and last the texts for the player.
 * Tests of random functions set a seed and compare counts over many draws with the expected share,
 * within a tolerance. The texts are compared letter by letter, line breaks included, in the long
 * form and, where there is one, the short form of test mode.
 */
#include "src/Scenario/Target.h"

#include "src/Base/Counter.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "src/Scenario/Pdata.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

// Rifles from range 1 to 4; a mortar that reaches from 3 to 6; a gun with a hole in its table.
Pdata WeaponData()
{
    // The hole is in row 'H': 1.0 from range 1, 0 from 3, 1.0 again from 5 and 0 from 9. It
    // reaches 1 to 2 and 5 to 8, but not 3 or 4.
    Pdata pdata;
    std::istringstream weapons("R 1 2.0 5 0 -1\nM 3 1.0 7 0 -1\nH 1 1.0 3 0 5 1.0 9 0 -1\n$\n");
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(pdata.WeaponRead(weapons));
    return pdata;
}

TEST(RangeRefusal, ExceededLackingAndHoles)
{
    const Pdata pdata = WeaponData();
    ASSERT_EQ(WeaponMinRange(pdata, 'M'), 3);
    struct Case
    {
        char code;
        int distance;
        const char *text;
    };
    // The number in the text is the distance to the nearest end of the reach: 'R' ends at 4, so 7
    // is 3 too far, and 'M' begins at 3, so 1 is 2 too near. A range inside the hole is neither,
    // hence the error text.
    const Case cases[] = {
        {'R', 5, "Range of weapon exceeded by 1 hex"},
        {'R', 7, "Range of weapon exceeded by 3 hexes"},
        {'M', 7, "Range of weapon exceeded by 1 hex"},
        {'M', 2, "Range of weapon lacking by 1 hex"},
        {'M', 1, "Range of weapon lacking by 2 hexes"},
        {'H', 3, "Error: weapon type is not defined in parameter data"},
        {'H', 9, "Range of weapon exceeded by 1 hex"},
        // A code without any value: nothing reaches, so any range exceeds.
        {'Z', 2, "Range of weapon exceeded by 2 hexes"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(RangeRefusalText(pdata, c.code, c.distance).Text(), c.text)
            << c.code << " " << c.distance;
}

// The fire-legality table: one unit, one fact changed at a time, each gives its own text; where
// two tests apply, the earlier one in the table answers.
class UnitFireTable : public ::testing::Test
{
protected:
    // Sets up a case in which infantry, guns and boat may all fire. Tests copy _facts before
    // changing one, so a change cannot leak into the next check.
    UnitFireTable()
        : _infantry(0, nullptr, false)
        , _cavalry(0, nullptr, false)
        , _guns(0, nullptr, false)
        , _wagon(0, nullptr, false)
        , _boat(0, nullptr, 2)
    {
        _infantry._arm = ArmInfantry;
        _infantry._weapon = 'R';
        _infantry._strength = 400;
        _cavalry._arm = ArmCavalry;
        _cavalry._weapon = 'R';
        _guns._arm = ArmArtillery;
        _guns._weapon = 'H';
        _facts._phase = OffensiveFirePhase;
        _facts._own_side = true;
        _facts._artillery_ammo = 10;
    }

    // The counter is built on a pointer to the item. The items are members of the fixture and so
    // outlive the counters made from them.
    Counter Unit(Item &item, unsigned flags = 0, int movement_used = 0)
    {
        Counter counter(&item);
        counter._flags = flags;
        counter._movement_used = movement_used;
        return counter;
    }

    // UnitFireRefusal returns null when the unit may fire. That becomes an empty string here,
    // since a std::string must not be built from a null pointer.
    static std::string Refusal(const Counter &counter, const UnitFireFacts &facts)
    {
        const char *text = UnitFireRefusal(counter, facts);
        return text == nullptr ? "" : text;
    }

    UnitItem _infantry;
    UnitItem _cavalry;
    UnitItem _guns;
    SupplyType _wagon;
    Gunboat _boat;
    UnitFireFacts _facts;
};

TEST_F(UnitFireTable, EachConditionGivesItsText)
{
    EXPECT_EQ(Refusal(Unit(_infantry), _facts), "");
    EXPECT_EQ(Refusal(Unit(_guns), _facts), "");
    EXPECT_EQ(Refusal(Unit(_boat), _facts), "");

    UnitFireFacts phases = _facts;
    phases._fire_phases_only = true;
    phases._phase = MovementPhase;
    EXPECT_EQ(Refusal(Unit(_infantry), phases), "Cannot fire on units except in fire phases");
    // The any-phase fact overrides the restriction to fire phases, although the phase is still the
    // movement phase.
    phases._any_phase = true;
    EXPECT_EQ(Refusal(Unit(_infantry), phases), "");

    UnitFireFacts melee = _facts;
    melee._separate_melee = true;
    melee._phase = MeleePhase;
    EXPECT_EQ(Refusal(Unit(_infantry), melee), "Cannot fire on units in Melee Phase");
    // The melee phase stops just the side to move; the other side may still fire.
    melee._own_side = false;
    EXPECT_EQ(Refusal(Unit(_infantry), melee), "");

    UnitFireFacts water = _facts;
    water._water = true;
    EXPECT_EQ(Refusal(Unit(_infantry), water), "Cannot fire while in water hex");
    // A gunboat belongs on water, so the same fact does not stop it.
    EXPECT_EQ(Refusal(Unit(_boat), water), "");

    EXPECT_EQ(Refusal(Unit(_infantry, CounterFired), _facts),
              "Cannot fire using unit that has already fired");
    UnitFireFacts enemy_turn = _facts;
    enemy_turn._own_side = false;
    // The fired mark counts in the unit's own turn. In the enemy's turn the same counter may fire.
    EXPECT_EQ(Refusal(Unit(_infantry, CounterFired), enemy_turn), "");

    EXPECT_EQ(Refusal(Unit(_infantry, CounterMeleed), _facts),
              "Cannot fire using unit that has meleed");
    // Two reasons apply and the spiked guns are named, so that test stands before the one for the
    // crew.
    EXPECT_EQ(Refusal(Unit(_guns, CounterSpiked | CounterUncrewed), _facts),
              "Spiked artillery unit cannot fire");
    EXPECT_EQ(Refusal(Unit(_guns, CounterUncrewed), _facts), "Uncrewed artillery unit cannot fire");
    UnitFireFacts recrew = _facts;
    recrew._can_recrew = true;
    EXPECT_EQ(Refusal(Unit(_guns, CounterUncrewed), recrew), "");
    // Being able to recrew lifts the refusal for a missing crew, but not the one for an overrun
    // battery.
    EXPECT_EQ(Refusal(Unit(_guns, CounterUncrewed | CounterOverrun), recrew),
              "Overrun artillery unit cannot fire");

    EXPECT_EQ(Refusal(Unit(_infantry, CounterLowAmmo), _facts),
              "Units low on ammo cannot fire during their turn");
    UnitFireFacts defensive = _facts;
    defensive._phase = DefensiveFirePhase;
    // Low ammunition stops a unit in the offensive phase of its own turn. Defensive fire and fire
    // in the enemy's turn remain allowed.
    EXPECT_EQ(Refusal(Unit(_infantry, CounterLowAmmo), defensive), "");
    EXPECT_EQ(Refusal(Unit(_infantry, CounterLowAmmo), enemy_turn), "");

    // No ammunition at all is stricter than low ammunition: the refusal holds in the defensive
    // phase too.
    EXPECT_EQ(Refusal(Unit(_infantry, CounterOutOfAmmo), defensive),
              "Units with no ammo cannot fire");
    EXPECT_EQ(Refusal(Unit(_infantry, CounterRouted), _facts), "Routed units cannot fire");
    // The same column flag gives three texts, chosen by arm: mounted for cavalry, limbered for
    // artillery and the general one for infantry.
    EXPECT_EQ(Refusal(Unit(_cavalry, CounterColumn), _facts), "Mounted cavalry cannot fire");
    EXPECT_EQ(Refusal(Unit(_guns, CounterColumn), _facts), "Limbered artillery cannot fire");
    EXPECT_EQ(Refusal(Unit(_infantry, CounterColumn), _facts), "Units in column cannot fire");
    EXPECT_EQ(Refusal(Unit(_cavalry, CounterDismounting), _facts),
              "Dismounting cavalry cannot fire");

    UnitFireFacts no_ammo = _facts;
    // The artillery stock feeds guns and gunboats; infantry does not draw on it.
    no_ammo._artillery_ammo = 0;
    EXPECT_EQ(Refusal(Unit(_guns), no_ammo), "No artillery ammunition");
    EXPECT_EQ(Refusal(Unit(_boat), no_ammo), "No artillery ammunition");
    EXPECT_EQ(Refusal(Unit(_infantry), no_ammo), "");

    EXPECT_EQ(Refusal(Unit(_guns, 0, 2), _facts), "Artillery cannot move and fire in same turn");
    // The flag excuses guns that moved unlimbered. Boats and infantry may move and fire without
    // it.
    EXPECT_EQ(Refusal(Unit(_guns, CounterMovedUnlimbered, 2), _facts), "");
    EXPECT_EQ(Refusal(Unit(_boat, 0, 2), _facts), "");
    EXPECT_EQ(Refusal(Unit(_infantry, 0, 2), _facts), "");

    EXPECT_EQ(Refusal(Unit(_wagon), _facts), "Supply wagons cannot fire");
}

TEST_F(UnitFireTable, EarlierTestsWin)
{
    // Three reasons apply at once; the answer shows that ammunition is tested before rout and
    // column. Moving a test within UnitFireRefusal would change such texts.
    EXPECT_EQ(Refusal(Unit(_infantry, CounterRouted | CounterColumn | CounterOutOfAmmo), _facts),
              "Units with no ammo cannot fire");
    EXPECT_EQ(Refusal(Unit(_cavalry, CounterColumn | CounterDismounting), _facts),
              "Mounted cavalry cannot fire");
    EXPECT_EQ(Refusal(Unit(_guns, CounterMeleed | CounterSpiked), _facts),
              "Cannot fire using unit that has meleed");
    // A wagon can never fire, yet in column it gets the column text, so the wagon test comes
    // later.
    EXPECT_EQ(Refusal(Unit(_wagon, CounterColumn), _facts), "Units in column cannot fire");
}

// Fire Low 5 and Fire High 25 per mille.
class FireDraw : public ::testing::Test
{
protected:
    FireDraw()
    {
        _pdata._fire_low = 5;
        _pdata._fire_high = 25;
        SetRandomSeed(4242);
    }

    // Draws the result many times and counts how often each number of casualties came up. The map
    // is ordered, so its first and last keys are the lowest and the highest result.
    std::map<int, int> Counts(int value, int modifier, bool optional, int draws)
    {
        std::map<int, int> counts;
        for (int i = 0; i < draws; ++i)
            ++counts[FireResult(_pdata, value, modifier, optional)];
        return counts;
    }

    Pdata _pdata;
};

TEST_F(FireDraw, ValueOfOneThousandGivesFiveToTwentyFiveEvenly)
{
    constexpr int Draws = 42000;
    const std::map<int, int> counts = Counts(1000, 0, false, Draws);
    ASSERT_EQ(counts.begin()->first, 5);
    ASSERT_EQ(counts.rbegin()->first, 25);
    // The 21 keys between 5 and 25 mean that no value in between was left out.
    ASSERT_EQ(counts.size(), 21u);
    for (const auto &[casualties, n] : counts)
        EXPECT_NEAR(n, Draws / 21, 200) << casualties;
}

TEST_F(FireDraw, ValueOfOneHundredGivesZeroToThree)
{
    constexpr int Draws = 60000;
    const std::map<int, int> counts = Counts(100, 0, false, Draws);
    ASSERT_EQ(counts.size(), 4u);
    // The limits are 0.5 and 2.5. The shares fit a draw of 0.5, 1.5 or 2.5 that is then rounded up
    // or down with equal chance: 0 and 3 can come about in one way of six, 1 and 2 in two.
    EXPECT_NEAR(counts.at(0), Draws / 6, 400);
    EXPECT_NEAR(counts.at(1), Draws / 3, 400);
    EXPECT_NEAR(counts.at(2), Draws / 3, 400);
    EXPECT_NEAR(counts.at(3), Draws / 6, 400);
    // With the flag set there is no draw but the middle of the range: 15 per mille of 1000 is 15,
    // and of 100 it is 1.5, rounded up to 2.
    EXPECT_EQ(_pdata.FireCasualties(1000, true), 15);
    EXPECT_EQ(_pdata.FireCasualties(100, true), 2);
}

TEST_F(FireDraw, ModifiersScaleTheValue)
{
    // -50 percent of 1000 is 500: from 2.5 to 12.5, so 2 to 13.
    const std::map<int, int> half = Counts(1000, -50, false, 20000);
    // The ends are reached by rounding 2.5 down and 12.5 up, which is why the range is wider than
    // the limits themselves.
    EXPECT_EQ(half.begin()->first, 2);
    EXPECT_EQ(half.rbegin()->first, 13);
    // +100 percent doubles: 10 to 50.
    const std::map<int, int> doubled = Counts(1000, 100, false, 20000);
    EXPECT_EQ(doubled.begin()->first, 10);
    EXPECT_EQ(doubled.rbegin()->first, 50);
    // -100 or less leaves nothing.
    EXPECT_EQ(Counts(1000, -100, false, 1000), (std::map<int, int>{{0, 1000}}));
    // A modifier below -100 must not turn the fire value negative; the result stays 0 in all 1000
    // draws.
    EXPECT_EQ(Counts(1000, -150, false, 1000), (std::map<int, int>{{0, 1000}}));
}

TEST_F(FireDraw, OptionalResultsAverageTwoDraws)
{
    // The mean of two draws from 5..25 is rarely at the ends: each end needs both draws there.
    constexpr int Draws = 44100;
    const std::map<int, int> counts = Counts(1000, 0, true, Draws);
    EXPECT_EQ(counts.begin()->first, 5);
    EXPECT_EQ(counts.rbegin()->first, 25);
    // 5 needs (5,5) or (5,6): 3 of 441; 25 needs (25,25) only: 1 of 441.
    EXPECT_NEAR(counts.at(5), Draws * 3 / 441, 60);
    // The pair (24, 25) has the mean 24.5 and drops to 24, so the top end has a single pair while
    // the bottom end has three.
    EXPECT_NEAR(counts.at(25), Draws / 441, 40);
    // A mean of 15 takes in the pairs with a sum of 30 or 31, 41 of 441, or about 4100 draws
    // against 300 for the value 5.
    EXPECT_GT(counts.at(15), counts.at(5) * 5);
}

TEST(FireDice, RandomDivideRoundsUpByTheRemainder)
{
    SetRandomSeed(9);
    // Divides without a remainder, so there is nothing to round and the result is certain.
    EXPECT_EQ(RandomDivide(40, 20), 2);
    int ups = 0;
    constexpr int Draws = 30000;
    for (int i = 0; i < Draws; ++i) {
        const int q = RandomDivide(25, 20);
        ASSERT_TRUE(q == 1 || q == 2);
        ups += q == 2;
    }
    // Remainder 5 of 20: one more a quarter of the time.
    EXPECT_NEAR(ups, Draws / 4, 400);
    // 1.5 is cut to 1 and 7.5 to 7, so fractions are dropped; 0.5 would become 0 and is raised to
    // 1.
    EXPECT_EQ(ScaleAtLeastOne(3, 1, 2), 1);
    EXPECT_EQ(ScaleAtLeastOne(1, 1, 2), 1);
    EXPECT_EQ(ScaleAtLeastOne(10, 3, 4), 7);
}

TEST(FireDice, ChancesGrowWithTheLoss)
{
    SetRandomSeed(31);
    constexpr int Draws = 30000;
    int leader = 0;
    int fatigue = 0;
    for (int i = 0; i < Draws; ++i) {
        leader += LeaderLossCheck(50);
        fatigue += LossFatigueChance(75);
    }
    EXPECT_NEAR(leader, Draws / 2, 400);      // 50 / 100
    EXPECT_NEAR(fatigue, Draws * 3 / 4, 400); // 75 / 100
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(LeaderLossCheck(0));
}

TEST(FireDice, RemnantsOfMenScatterButGunsAndWagonsDoNot)
{
    UnitItem men(0, nullptr, false);
    men._arm = ArmInfantry;
    UnitItem guns(0, nullptr, false);
    guns._arm = ArmArtillery;
    SupplyType wagons(0, nullptr, false);
    Counter target(&men);
    // The strength before the loss. RemnantLost subtracts the casualties itself, so 12 with a loss
    // of 4 leaves the 8 men that are judged.
    target._strength = 12;
    SetRandomSeed(5);
    int lost = 0;
    constexpr int Draws = 20000;
    for (int i = 0; i < Draws; ++i)
        lost += RemnantLost(target, 4); // 8 left: 20 percent
    EXPECT_NEAR(lost, Draws / 5, 300);
    target._strength = 100;
    // Fifty men left are too many to scatter.
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(RemnantLost(target, 50));
    Counter battery(&guns);
    battery._strength = 2;
    Counter train(&wagons);
    train._strength = 1;
    for (int i = 0; i < 100; ++i) {
        // One gun left, and below no wagon points left at all, are remnants far smaller than the 8
        // men above, yet the chance does not apply to them.
        EXPECT_FALSE(RemnantLost(battery, 1));
        EXPECT_FALSE(RemnantLost(train, 1));
    }
}

TEST(FireModifiers, FatigueAndQuality)
{
    UnitItem men(0, nullptr, false);
    men._arm = ArmInfantry;
    UnitItem guns(0, nullptr, false);
    guns._arm = ArmArtillery;
    struct Case
    {
        int fatigue;
        int men_modifier;
        int gun_modifier;
    };
    // With a maximum fatigue of 900 the steps lie at 300, 600 and 900, and the table tests both
    // sides of each. Guns suffer twice the penalty of men.
    const Case cases[] = {{0, 0, 0},       {299, 0, 0},     {300, -10, -20}, {599, -10, -20},
                          {600, -20, -40}, {899, -20, -40}, {900, -40, -80}};
    for (const Case &c : cases) {
        Counter unit(&men);
        unit._fatigue = c.fatigue;
        Counter battery(&guns);
        battery._fatigue = c.fatigue;
        EXPECT_EQ(FatigueFireModifier(unit, 900), c.men_modifier) << c.fatigue;
        EXPECT_EQ(FatigueFireModifier(battery, 900), c.gun_modifier) << c.fatigue;
    }
    // Indexed by quality: 0 to 2 lose ten percent, 3 and 4 change nothing, 5 and 6 gain ten. Guns
    // get 0 at any quality.
    const std::array<int, 7> quality_modifier = {-10, -10, -10, 0, 0, 10, 10};
    for (int q = 0; q < 7; ++q) {
        men._quality = q;
        guns._quality = q;
        EXPECT_EQ(QualityFireModifier(Counter(&men)), quality_modifier[q]) << q;
        EXPECT_EQ(QualityFireModifier(Counter(&guns)), 0) << q;
    }
}

TEST(FireTexts, ShortLossTexts)
{
    UnitItem men(0, nullptr, false);
    men._arm = ArmInfantry;
    UnitItem guns(0, nullptr, false);
    guns._arm = ArmArtillery;
    SupplyType wagons(0, nullptr, false);
    // The noun follows the arm of the item, and a loss of 1 takes the singular.
    EXPECT_STREQ(LossText(&men, 1).Text(), "1 Man");
    EXPECT_STREQ(LossText(&men, 37).Text(), "37 Men");
    EXPECT_STREQ(LossText(&guns, 1).Text(), "1 Gun");
    EXPECT_STREQ(LossText(&guns, 2).Text(), "2 Guns");
    EXPECT_STREQ(LossText(&wagons, 1).Text(), "1 Supply");
    EXPECT_STREQ(LossText(&wagons, 3).Text(), "3 Supplies");
}

// Every outcome of a fire in its long and its short (test mode) text.
TEST(FireTexts, OutcomesLongAndShort)
{
    UnitItem men(0, nullptr, false);
    men._arm = ArmInfantry;
    UnitItem guns(1, nullptr, false);
    guns._arm = ArmArtillery;
    Gunboat boat(0, nullptr, 2);
    struct Case
    {
        // The values go in by position: item, loss, crews killed, added fatigue, eliminated, ship
        // sunk and leader text.
        FireOutcome outcome;
        const char *long_text;
        const char *short_text;
    };
    const Case cases[] = {
        {{&men, 0, 0, 0, false, false, ""}, "Fire had no effect\n", "No Effect"},
        {{&men, 0, 0, 12, false, false, ""}, "Fire increased fatigue of target unit\n", "Fatigue"},
        {{&men, 37, 0, 90, false, false, ""}, "Loss of 37 to target unit\n", "37 Men"},
        {{&men, 1, 0, 2, false, false, ""}, "Loss of 1 to target unit\n", "1 Man"},
        {{&men, 12, 0, 30, true, false, ""},
         "Loss of 12 to target unit\n*** Target unit was eliminated ***\n",
         "12 Men, Unit eliminated"},
        // A gunboat has guns: its loss is named in guns.
        {{&boat, 3, 0, 900, true, true, ""},
         "Loss of 3 to target unit\n*** Target ship sunk ***\n",
         "3 Guns, Ship sunk"},
        {{&guns, 0, 3, 9, false, false, ""}, "Artillery crew was killed\n", "Crew Killed"},
        {{&guns, 2, 0, 9, false, false, ""}, "Loss of 2 to target unit\n", "2 Guns"},
        {{&men, 40, 0, 80, true, false, "Killed: Col. Ames\nWounded: Maj. Bell\n"},
         "Loss of 40 to target unit\n*** Target unit was eliminated ***\n"
         "Killed: Col. Ames\nWounded: Maj. Bell\n",
         "40 Men, Unit eliminated, Leader casualty"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(FireOutcomeText(c.outcome, false).Text(), c.long_text);
        EXPECT_STREQ(FireOutcomeText(c.outcome, true).Text(), c.short_text);
    }
}

TEST(FireTexts, DetailBridgeLeadersIndirectAndAmmunition)
{
    // After range and modifier come the firing values as pairs of value and own modifier; a
    // modifier of 0 is not printed.
    EXPECT_STREQ(FireDetailText({3, -25, {{120, 0}, {45, -10}}}).Text(),
                 "Range = 3 Modifier = -25\nFire =  120 45 (mod -10)\n");
    // With no values listed, the space after the equals sign remains.
    EXPECT_STREQ(FireDetailText({1, 0, {}}).Text(), "Range = 1 Modifier = 0\nFire = \n");

    EXPECT_STREQ(BridgeFireText(4, false).Text(), "Loss of 4 to bridge\n");
    EXPECT_STREQ(BridgeFireText(4, true).Text(), "4");
    EXPECT_STREQ(BridgeFireText(0, false).Text(), "Fire had no effect\n");
    EXPECT_STREQ(BridgeFireText(0, true).Text(), "No Effect");

    EXPECT_STREQ(LeaderFireText(true, "Killed: Gen. Cole\n", false).Text(),
                 "Fire caused check for leader loss\nKilled: Gen. Cole\n");
    // The short text leaves out the line about the check but keeps the leader's fate in full,
    // unlike the short text of an ordinary fire.
    EXPECT_STREQ(LeaderFireText(true, "Killed: Gen. Cole\n", true).Text(), "Killed: Gen. Cole\n");
    EXPECT_STREQ(LeaderFireText(false, "", false).Text(), "Fire had no effect\n");
    EXPECT_STREQ(LeaderFireText(false, "", true).Text(), "No Effect");

    EXPECT_STREQ(IndirectFireText("5th Ohio", {7, 3}, 20, false).Text(),
                 "Target unit: 5th Ohio at (7, 3)\nFire increased fatigue of target unit\n");
    EXPECT_STREQ(IndirectFireText("5th Ohio", {7, 3}, 20, true).Text(), "Fatigue");
    EXPECT_STREQ(IndirectFireText("5th Ohio", {7, 3}, 0, false).Text(), "Fire had no effect\n");
    EXPECT_STREQ(IndirectFireText("5th Ohio", {7, 3}, 0, true).Text(), "No Effect");

    // Nothing to report gives an empty text, so the caller can join it to others without a stray
    // line.
    EXPECT_STREQ(AmmoReportText(0, 0, false).Text(), "");
    EXPECT_STREQ(AmmoReportText(1, 1, false).Text(),
                 "1 firing unit with low ammunition\n1 firing unit out of ammunition\n");
    // The arguments are units now low, units now out, and whether a gunboat lost ammunition. The
    // plural is chosen for each line separately.
    EXPECT_STREQ(AmmoReportText(3, 2, true).Text(),
                 "3 firing units with low ammunition\n2 firing units out of ammunition\n"
                 "Gunboat with loss of ammunition\n");
}

} // namespace
