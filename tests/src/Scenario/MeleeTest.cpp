/*
 * Checks the melee rules as plain functions, without an engine or a map. The facts an engine would
 * gather are filled in by hand as small structures, and the functions answer with a refusal text,
 * a force, a loss or a report. The tests roughly follow the course of a melee: target and
 * attackers are checked, strengths become forces, losses are drawn and spread over the units, and
 * leaders, wagons and reports come last. Functions that draw at random are either given ranges of
 * one value or seeded just before the call.
 */
#include "src/Scenario/Melee.h"

#include "src/Base/Counter.h"
#include "src/Base/Hex.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "src/Scenario/Pdata.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Shows two kinds of rounding that must not be mixed up. ScaleDown rounds down, 7 / 3 to 2, but
// keeps at least 1 of anything that was there, so 1 / 4 stays 1. ApplyMeleeModifier also drops the
// fraction, 7 less 50% giving 3, but may reach 0 and stops there, even at -150%.
TEST(MeleeScale, ScaleDownKeepsSomethingAndModifiersFloorAtNothing)
{
    EXPECT_EQ(ScaleDown(1, 1, 4), 1);
    EXPECT_EQ(ScaleDown(0, 1, 4), 0);
    EXPECT_EQ(ScaleDown(100, 3, 4), 75);
    EXPECT_EQ(ScaleDown(7, 1, 3), 2);
    EXPECT_EQ(ApplyMeleeModifier(100, 0), 100);
    EXPECT_EQ(ApplyMeleeModifier(100, 25), 125);
    EXPECT_EQ(ApplyMeleeModifier(7, -50), 3);
    EXPECT_EQ(ApplyMeleeModifier(100, -100), 0);
    EXPECT_EQ(ApplyMeleeModifier(100, -150), 0);
}

// The class follows from the attackers' loss divided by the defenders' loss, and negative classes
// favour the defender. The limits are 2, 1.6 and 1.2 on one side and their inverses 0.5, 0.625 and
// 5/6 on the other. A ratio that hits a limit exactly gets the milder class, so 160 / 100 is -1
// and 161 / 100 is -2.
TEST(MeleeOdds, ClassBoundaries)
{
    struct Case
    {
        int attacker_loss;
        int defender_loss;
        int odds;
    };
    // The rows sit on and just beside each limit, so a changed comparison shows up at once. For
    // example, 83 / 100 is just under 5/6 and leaves the neutral class, while 5 / 6 itself stays
    // in it.
    const Case cases[] = {
        {201, 100, -3},
        {200, 100, -2}, // exactly 2 is not above 2
        {161, 100, -2},
        {160, 100, -1},
        {121, 100, -1},
        {120, 100, 0},
        {100, 100, 0},
        {5, 6, 0}, // exactly 5/6 is not below it
        {83, 100, 1},
        {625, 1000, 1},
        {624, 1000, 2},
        {50, 100, 2}, // exactly 0.5 gives 2
        {49, 100, 3},
        // Without an expected defender loss there is no ratio to take.
        {5, 0, -3},
        {0, 0, 0},
        {0, 10, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OddsClassOf(c.attacker_loss, c.defender_loss), c.odds)
            << c.attacker_loss << " / " << c.defender_loss;
}

TEST(MeleeOdds, DefaultCasualtiesOfEqualForcesFavourTheDefender)
{
    const Pdata pdata;
    // Expected losses by hand: attackers 50 + 0.5 x 151 = 125, defenders 25 + 0.5 x 101 = 75.
    EXPECT_EQ(pdata.AttackCasualties(1000, true), 125);
    // The flag true asks for the expected loss, not a random draw, so no seed is needed here.
    EXPECT_EQ(pdata.DefenseCasualties(1000, true), 75);
    // 125 / 75 is about 1.67, above 1.6 but not above 2, hence class -2: with equal forces the
    // attack is expected to cost more than it gains.
    EXPECT_EQ(MeleeOddsClass(pdata, 1000, 1000), -2);
    // A zero attack force expects no defender loss: strongest class for the defender.
    EXPECT_EQ(MeleeOddsClass(pdata, 0, 1000), -3);
}

// The sign of the class picks the side and its size picks the word, from slight for 1 to strong
// for 3. With fog, both the forces and that word are hidden, so 3 and -3 reveal no more than which
// side has the advantage.
TEST(MeleeOdds, TextsWithAndWithoutFog)
{
    MeleeForces forces;
    forces._attack_force = 500;
    forces._attack_actual = 450;
    forces._defend_force = 300;
    forces._defend_actual = 320;
    EXPECT_EQ(OddsText(forces, 3, false),
              "Attack force of 500 (actual 450)\nDefend force of 300 (actual 320)\n"
              "Advantage (strong) attacker");
    EXPECT_EQ(OddsText(forces, -1, false),
              "Attack force of 500 (actual 450)\nDefend force of 300 (actual 320)\n"
              "Advantage (slight) defender");
    EXPECT_EQ(OddsText(forces, 0, false),
              "Attack force of 500 (actual 450)\nDefend force of 300 (actual 320)\n"
              "No prediction");
    EXPECT_EQ(OddsText(forces, 3, true), "Advantage attacker");
    EXPECT_EQ(OddsText(forces, -3, true), "Advantage defender");
    EXPECT_EQ(OddsText(forces, 0, true), "No prediction");
}

// Items of one small order of battle for the unit-level tests.
class MeleeUnits : public ::testing::Test
{
protected:
    // The first argument is the side, so only the enemy wagon belongs to side 1. Everyone starts
    // with quality 3, high enough to avoid the penalty for poor quality; the test of that rule
    // lowers it to 2.
    MeleeUnits()
        : _infantry(0, nullptr, false)
        , _cavalry(0, nullptr, false)
        , _guns(0, nullptr, false)
        , _wagon(0, nullptr, false)
        , _enemy_wagon(1, nullptr, false)
        , _boat(0, nullptr, 2)
        , _leader(0, nullptr)
    {
        _infantry._arm = ArmInfantry;
        _infantry._weapon = 'R';
        _infantry._quality = 3;
        _cavalry._arm = ArmCavalry;
        _cavalry._weapon = 'C';
        _cavalry._quality = 3;
        _guns._arm = ArmArtillery;
        _guns._weapon = 'N';
        _guns._quality = 3;
        _leader._leadership = 3;
    }

    // The counter points to the fixture's item and does not own it, so a later change to the item,
    // such as its quality, shows through the counter. The flags are replaced as a whole, which
    // leaves exactly those the test names.
    static Counter Unit(Item &item, int strength, unsigned flags = 0)
    {
        Counter counter(&item);
        counter._strength = strength;
        counter._flags = flags;
        return counter;
    }

    UnitItem _infantry;
    UnitItem _cavalry;
    UnitItem _guns;
    SupplyType _wagon;
    SupplyType _enemy_wagon;
    Gunboat _boat;
    Leader _leader;
};

// A null result means that the unit may attack. The table also fixes the order of the checks: a
// unit both fixed and routed is refused as fixed, and six guns are refused as artillery, not as
// too small, although 6 is below the minimum of 10. Leaders pass with strength 3 and even when
// disrupted.
TEST_F(MeleeUnits, UnitAttackRefusals)
{
    struct Case
    {
        Counter counter;
        const char *text;
    };
    const Case cases[] = {
        {Unit(_infantry, 10), nullptr},
        {Unit(_infantry, 9), "Unit is too small to attack"},
        {Unit(_infantry, 400, CounterFixed | CounterRouted), "Fixed unit cannot initiate melee"},
        {Unit(_infantry, 400, CounterRouted), "Cannot attack with units that have been routed"},
        {Unit(_infantry, 400, CounterDisrupted),
         "Cannot attack with units that have been disrupted"},
        {Unit(_leader, 3, CounterDisrupted), nullptr},
        {Unit(_cavalry, 400, CounterDismounting), "Cannot attack with cavalry that is dismounting"},
        {Unit(_guns, 6), "Cannot attack with artillery"},
        {Unit(_boat, 10), "Cannot attack with artillery"},
        {Unit(_wagon, 500, CounterColumn), "Non-fighting unit in attacking force"},
    };
    for (const Case &c : cases) {
        const char *refusal = UnitAttackRefusal(c.counter);
        if (c.text == nullptr)
            EXPECT_EQ(refusal, nullptr) << c.counter.Name();
        else
            EXPECT_STREQ(refusal, c.text) << c.counter.Name();
    }
}

TEST_F(MeleeUnits, CreekAllowsOneAttackingUnit)
{
    AttackFromFacts facts;
    facts._creek = true;
    // The stacking limits are set far above what is used, so that the creek rule alone can refuse.
    facts._max_counters = 8;
    facts._max_stacking = 3000;
    const Counter unit = Unit(_infantry, 400);
    // The count includes the unit being checked: 1 means that it attacks alone, and 2 that another
    // is already committed.
    facts._attackers_with_it = 1;
    EXPECT_EQ(AttackFromRefusal(unit, facts), nullptr);
    facts._attackers_with_it = 2;
    EXPECT_STREQ(AttackFromRefusal(unit, facts),
                 "Only one unit can melee across a bridge at one time");
    // Without the creek the second unit passes.
    facts._creek = false;
    EXPECT_EQ(AttackFromRefusal(unit, facts), nullptr);
}

// Many rows break more than one rule or differ from another row in a single fact, so the table
// pins down which refusal comes first. Swapping two checks in AttackFromRefusal would change the
// text a player sees and fail a row here.
TEST_F(MeleeUnits, AttackFromRefusalsInOrder)
{
    // Only the limits are set, as the other facts start out in a state that permits the attack.
    // Each variant below then spoils one of them.
    AttackFromFacts open;
    open._max_counters = 2;
    open._max_stacking = 1000;
    const Counter unit = Unit(_infantry, 400);
    struct Case
    {
        AttackFromFacts facts;
        Counter counter;
        const char *text;
    };
    AttackFromFacts far = open;
    far._adjacent = false;
    AttackFromFacts blocked = open;
    blocked._can_move_in = false;
    // Built on the blocked case: a usable bridge makes up for a side that the unit could not
    // otherwise cross.
    AttackFromFacts bridge = blocked;
    bridge._bridge_ok = true;
    AttackFromFacts facing = open;
    facing._facing_ok = false;
    // Two attackers already fill a limit of two. A leader may still join, because leaders do not
    // count towards it, and they need not face the defenders either.
    AttackFromFacts crowded = open;
    crowded._attack_count = 2;
    AttackFromFacts heavy = open;
    // 601 committed plus the unit's 400 makes 1001, one more than the limit of 1000.
    heavy._attack_actual = 601;
    AttackFromFacts mounted = open;
    // Against mounted cavalry the formation is checked before the arm, and cavalry in column
    // passes. The leader, let through by the facing and count rules, is refused here.
    mounted._defenders_mounted = true;
    const Case cases[] = {
        {far, Unit(_infantry, 400, CounterAttacking), "Cannot attack from non-adjacent hex"},
        {open, Unit(_infantry, 400, CounterAttacking), "Unit is already commited to attack"},
        {blocked, unit, "Units cannot make move into attacking hex"},
        {bridge, unit, nullptr},
        {open, Unit(_infantry, 400, CounterMeleed | CounterRouted),
         "Cannot attack with units that have already attacked"},
        {facing, unit, "Cannot attack when not facing defending hex"},
        {facing, Unit(_leader, 3), nullptr},
        {crowded, unit, "Number of attacking units exceeds stacking limitations"},
        {crowded, Unit(_leader, 3), nullptr},
        {heavy, unit, "Total attacking force exceeds stacking limitations"},
        {mounted, unit, "Cannot melee attack mounted cavalry with units in line"},
        {mounted, Unit(_infantry, 400, CounterColumn),
         "Cannot melee attack mounted cavalry with infantry"},
        {mounted, Unit(_cavalry, 400, CounterColumn), nullptr},
        {mounted, Unit(_leader, 3), "Dismounted leaders cannot melee against mounted cavalry"},
    };
    int row = 0;
    for (const Case &c : cases) {
        const char *refusal = AttackFromRefusal(c.counter, c.facts);
        if (c.text == nullptr)
            EXPECT_EQ(refusal, nullptr) << "row " << row;
        else
            EXPECT_STREQ(refusal, c.text) << "row " << row;
        // The row number goes into the failure message, because many rows use the same unit and
        // its name would not tell them apart.
        ++row;
    }
}

// Starts from a hex with enemy units, the plain valid target, and changes a few facts at a time. A
// null answer means that the hex may be attacked.
TEST(MeleeHex, RefusalsAndBridgeTargets)
{
    MeleeHexFacts enemy;
    enemy._shows_units = true;
    enemy._has_units = true;
    EXPECT_EQ(MeleeHexRefusal(enemy), nullptr);
    EXPECT_FALSE(IsBridgeTarget(enemy));

    MeleeHexFacts phase = enemy;
    // The phase matters here with both switches on: the caller asks for the check, and the phase
    // rules are in force.
    phase._check_phase = true;
    phase._phase_rules = true;
    phase._phase = OffensiveFirePhase;
    EXPECT_STREQ(MeleeHexRefusal(phase), "Can only initiate melee in Melee Phase");
    phase._phase = MeleePhase;
    EXPECT_EQ(MeleeHexRefusal(phase), nullptr);

    MeleeHexFacts empty;
    EXPECT_STREQ(MeleeHexRefusal(empty), "No units in target hex");
    MeleeHexFacts bridge = empty;
    // An empty hex is refused unless it has a bridge with some value left. It then counts as a
    // bridge target, which the hex with enemy units above does not.
    bridge._bridge_value = 3;
    EXPECT_EQ(MeleeHexRefusal(bridge), nullptr);
    EXPECT_TRUE(IsBridgeTarget(bridge));

    MeleeHexFacts spiked = enemy;
    // The hex does hold units, but none of them can fight, so this case needs a text of its own
    // and not the one for an empty hex.
    spiked._no_live_units = true;
    EXPECT_STREQ(MeleeHexRefusal(spiked), "Cannot melee against uncrewed or spiked artillery");
    MeleeHexFacts own = enemy;
    own._own_side = true;
    EXPECT_STREQ(MeleeHexRefusal(own), "Cannot melee against own units");
    // A hex emptied by fire may be entered even when it was last held by the mover's side.
    own._cleared_by_fire = true;
    EXPECT_EQ(MeleeHexRefusal(own), nullptr);
}

// Starts from a case that is allowed and spoils one fact in each copy. It takes one attacker and a
// bridge on the line between the hexes, and the hex must not have been cleared by fire.
TEST(MeleeHex, BridgeMeleeConditions)
{
    BridgeMeleeFacts ok;
    ok._attackers = 1;
    ok._defending_hex = true;
    ok._bridge_value = 2;
    ok._bridge_on_line = true;
    EXPECT_TRUE(BridgeMeleeOk(ok));
    BridgeMeleeFacts two = ok;
    two._attackers = 2;
    EXPECT_FALSE(BridgeMeleeOk(two));
    BridgeMeleeFacts aside = ok;
    aside._bridge_on_line = false;
    EXPECT_FALSE(BridgeMeleeOk(aside));
    BridgeMeleeFacts held = ok;
    held._held = true;
    EXPECT_FALSE(BridgeMeleeOk(held));
    // The hex counts as held only while something in it can fight, so abandoned guns do not
    // protect the bridge.
    held._no_live_units = true;
    EXPECT_TRUE(BridgeMeleeOk(held));
    BridgeMeleeFacts cleared = ok;
    cleared._cleared_by_fire = true;
    EXPECT_FALSE(BridgeMeleeOk(cleared));
}

// Two numbers come back for each defender: the men present and the force they are worth. Cuts for
// condition come off the value and leave the men as they are, so 400 routed men still report 400
// but fight as 100. A counter that does not count must be left out of both sums.
TEST_F(MeleeUnits, DefenderShares)
{
    DefenderFacts facts;
    // One gun stands for 100 men, which puts guns and men on the same scale.
    facts._strength_point = 100;
    // A routed and isolated unit adds its men but no force.
    ForceShare share = DefenderShare(Unit(_infantry, 400, CounterRouted | CounterIsolated), facts);
    EXPECT_TRUE(share._counts);
    EXPECT_EQ(share._actual, 400);
    EXPECT_EQ(share._value, 0);
    share = DefenderShare(Unit(_infantry, 400, CounterRouted), facts);
    EXPECT_EQ(share._value, 100);
    // Six guns are 600 men, worth a third.
    share = DefenderShare(Unit(_guns, 6), facts);
    EXPECT_EQ(share._actual, 600);
    EXPECT_EQ(share._value, 200);
    // Meleed halves, cavalry in line three quarters: 400 -> 200 -> 150.
    share = DefenderShare(Unit(_cavalry, 400, CounterMeleed), facts);
    EXPECT_EQ(share._value, 150);
    EXPECT_FALSE(share._mounted);
    share = DefenderShare(Unit(_cavalry, 400, CounterColumn), facts);
    EXPECT_EQ(share._value, 400);
    EXPECT_TRUE(share._mounted);
    // Leaders, wagons and uncrewed guns are no defenders.
    EXPECT_FALSE(DefenderShare(Unit(_leader, 3), facts)._counts);
    EXPECT_FALSE(DefenderShare(Unit(_wagon, 500, CounterColumn), facts)._counts);
    EXPECT_FALSE(DefenderShare(Unit(_guns, 6, CounterUncrewed), facts)._counts);
    // A leader in the hex +10, exhaustion -20: -10 in all.
    facts._leader_in_hex = true;
    facts._fatigue_level = 2;
    facts._max_fatigue = true;
    EXPECT_EQ(DefenderShare(Unit(_infantry, 400), facts)._value, 360);
    // Poor quality under the rule: another -10.
    facts._quality_rule = true;
    // This changes the fixture's own item. It does not reach other tests, because each test gets a
    // fresh fixture.
    _infantry._quality = 2;
    EXPECT_EQ(DefenderShare(Unit(_infantry, 400), facts)._value, 320);
}

// The attackers' bonuses and penalties are added into one percentage first. For the mounted
// charge, 400 plus 50% is 600. The support of the defenders works against the attackers, which is
// why the positive 5 is subtracted.
TEST_F(MeleeUnits, AttackerShares)
{
    AttackerFacts facts;
    facts._clear_to_clear = true;
    facts._flank = true;
    facts._fire_capable = true;
    facts._support = 5;
    // A mounted charge on the flank by a fire-capable unit: 25 + 20 + 10 - 5 = +50.
    ForceShare share = AttackerShare(Unit(_cavalry, 400, CounterColumn), facts);
    EXPECT_EQ(share._actual, 400);
    EXPECT_EQ(share._value, 600);
    EXPECT_TRUE(share._mounted);
    // Infantry gets no charge: +25.
    share = AttackerShare(Unit(_infantry, 400), facts);
    EXPECT_EQ(share._value, 500);
    EXPECT_FALSE(share._mounted);
    // A bridge melee keeps only terrain, weather, quality, fatigue and the leader.
    facts._bridge = true;
    facts._terrain = -30;
    facts._weather = -10;
    facts._fatigue_level = 1;
    facts._leader_bonus = true;
    EXPECT_EQ(AttackerShare(Unit(_infantry, 400), facts)._value, 240);
    // Leaders are no attackers in the tally.
    EXPECT_FALSE(AttackerShare(Unit(_leader, 3), facts)._counts);
}

// The first number is compared with the second: at least as many gives 10, at least half gives 5,
// less gives 0. 200 against 400 is exactly half and still gets 5, while 200 against 401 does not.
// Two empty hexes count as equal.
TEST(MeleeSupport, FacingDefendersAgainstTheAttackingHex)
{
    EXPECT_EQ(SupportModifier(400, 400), 10);
    EXPECT_EQ(SupportModifier(200, 400), 5);
    EXPECT_EQ(SupportModifier(200, 401), 0);
    EXPECT_EQ(SupportModifier(0, 0), 10);
}

// Terrain uses the worst feature instead of adding them up: creek -30 and stone -40 give -40, and
// breastworks at -50 replace the creek's -30. Height is then added to that.
TEST(MeleeTerrain, WorstFeatureBreastworksAndHeight)
{
    Pdata pdata;
    // The table is cleared first, so that a layer not named here cannot slip in with a default
    // value.
    pdata._hexside_combat.fill(0);
    pdata._hexside_combat[LayerStone] = -40;
    pdata._hexside_combat[LayerCreek] = -5;
    pdata._breastworks_combat = -50;
    pdata._elevation_combat = -15;
    EXPECT_EQ(MeleeTerrainModifier(pdata, 0, false, 0), 0);
    // A creek is always -30, whatever the table says.
    EXPECT_EQ(MeleeTerrainModifier(pdata, 1u << LayerCreek, false, 0), -30);
    EXPECT_EQ(MeleeTerrainModifier(pdata, (1u << LayerCreek) | (1u << LayerStone), false, 0), -40);
    EXPECT_EQ(MeleeTerrainModifier(pdata, 1u << LayerCreek, true, 0), -50);
    // Two levels uphill cost 2 x 15 on top of the creek, -30 - 30 = -60. Attacking downhill, as in
    // the next line, brings no bonus.
    EXPECT_EQ(MeleeTerrainModifier(pdata, 1u << LayerCreek, false, 2), -60);
    EXPECT_EQ(MeleeTerrainModifier(pdata, 1u << LayerCreek, false, -3), -30);
    // Never below -90.
    EXPECT_EQ(MeleeTerrainModifier(pdata, 1u << LayerStone, true, 4), -90);
}

// Casualty ranges of one value each, so that every draw gives the low end.
Pdata FixedCasualties(double attack, double defense)
{
    Pdata pdata;
    pdata._attack_low = pdata._attack_high = attack;
    pdata._defense_low = pdata._defense_high = defense;
    return pdata;
}

// Each loss is measured on the other side's force: with 100 and 500 per mille, the attackers lose
// 100 of 1000 and the defenders 200 of 400. The defenders are beaten only if they lose more than
// the attackers and the attack force is not used up. Mounted losses are divided by four after that
// decision.
TEST(MeleeLossDraw, DefeatAndHold)
{
    struct Case
    {
        double attack; // per mille of the defend force lost by the attackers
        double defense;
        bool mounted;
        int attacker;
        int defender;
        bool defeated;
        bool disrupt;
    };
    // Attack force 400, defend force 1000.
    const Case cases[] = {
        // 100 against 200: defeated.
        {100, 500, false, 100, 200, true, true},
        // Equal losses: the defender holds, and its loss is capped by the attack force.
        {200, 500, false, 200, 200, false, true},
        {100, 2000, false, 100, 800, true, true},
        // The attackers lose their whole force: the hex holds, its defenders stay in order,
        // though their drawn loss was larger.
        {400, 2000, false, 400, 800, false, false},
        {500, 2000, false, 500, 800, false, false},
        // Mounted against mounted: decided on the full draws, then quartered.
        {100, 500, true, 25, 50, true, true},
    };
    for (const Case &c : cases) {
        const Pdata pdata = FixedCasualties(c.attack, c.defense);
        MeleeForces forces;
        forces._attack_force = 400;
        forces._defend_force = 1000;
        // The first flag leaves out the averaging of two draws, and the empty function means that
        // nothing adjusts the losses after they are drawn.
        const MeleeLosses losses = DrawMeleeLosses(pdata, forces, false, c.mounted, {});
        EXPECT_EQ(losses._attacker, c.attacker) << c.attack << " " << c.defense;
        EXPECT_EQ(losses._defender, c.defender) << c.attack << " " << c.defense;
        EXPECT_EQ(losses._defeated, c.defeated) << c.attack << " " << c.defense;
        EXPECT_EQ(losses._disrupt_defenders, c.disrupt) << c.attack << " " << c.defense;
    }
}

TEST(MeleeLossDraw, BiasToNoDefenderLossHolds)
{
    const Pdata pdata = FixedCasualties(100, 500);
    MeleeForces forces;
    forces._attack_force = 400;
    forces._defend_force = 1000;
    // The callback receives the defenders' loss first and the attackers' second, both by
    // reference. Unadjusted, the draw would be 200 against 100 and the hex would fall. That it
    // holds shows that the callback runs before the outcome is decided.
    const MeleeLosses losses =
        DrawMeleeLosses(pdata, forces, false, false, [](int &defender, int &attacker) {
            defender = 0;
            attacker += 1;
        });
    EXPECT_EQ(losses._defender, 0);
    EXPECT_EQ(losses._attacker, 101);
    EXPECT_FALSE(losses._defeated);
}

// The casualty ranges and the forces are the same for both sides, so the result depends on the
// place in the random sequence and not on which function makes the draw. That is why a2, the
// second draw, can stand for the defenders' loss.
TEST(MeleeLossDraw, OptionalResultsAverageTwoDraws)
{
    Pdata pdata;
    pdata._attack_low = 0;
    pdata._attack_high = 999;
    pdata._defense_low = 0;
    pdata._defense_high = 999;
    MeleeForces forces;
    forces._attack_force = 1000;
    forces._defend_force = 1000;
    SetRandomSeed(4242);
    const int a1 = pdata.AttackCasualties(1000, false);
    const int a2 = pdata.AttackCasualties(1000, false);
    const int d1 = pdata.DefenseCasualties(1000, false);
    const int d2 = pdata.DefenseCasualties(1000, false);
    // Setting the same seed again replays the same four draws: a1, a2, d1 and d2 are numbers one
    // to four. The averaged result pairs the first with the third for the attackers and the second
    // with the fourth for the defenders.
    SetRandomSeed(4242);
    const MeleeLosses one = DrawMeleeLosses(pdata, forces, false, false, {});
    EXPECT_EQ(one._attacker, a1);
    EXPECT_EQ(one._defender, a2);
    SetRandomSeed(4242);
    const MeleeLosses two = DrawMeleeLosses(pdata, forces, true, false, {});
    // Drawn in the order attacker, defender, attacker, defender.
    EXPECT_EQ(two._attacker, (a1 + d1) / 2);
    EXPECT_EQ(two._defender, (a2 + d2) / 2);
}

// Repeats the sharing over many seeds, because the split is random and a rule that holds for one
// seed may break for another. The units can bear 820 men in total, so the run covers both bearable
// and excessive losses.
TEST_F(MeleeUnits, LossesNeverExceedStrengths)
{
    for (int seed = 1; seed <= 200; ++seed) {
        SetRandomSeed(seed);
        Counter a = Unit(_infantry, 120);
        Counter b = Unit(_infantry, 300);
        Counter c = Unit(_guns, 4);
        std::vector<Counter *> units{&a, &b, &c};
        // The loss runs from 157 to 1550. It is passed by reference and comes back as the sum of
        // the shares actually given out, which may be less than was asked.
        int loss = 150 + seed * 7;
        int fatigue_calls = 0;
        const std::vector<UnitLoss> shares =
            ShareDefenderLosses(units, loss, 3, 100, false, [&](Counter &, int share) {
                EXPECT_GE(share, 0);
                ++fatigue_calls;
            });
        ASSERT_EQ(shares.size(), 3u);
        EXPECT_EQ(fatigue_calls, 3);
        int sum = 0;
        for (const UnitLoss &s : shares) {
            EXPECT_GE(s._counter->_strength, 0);
            EXPECT_GE(s._taken, 0);
            sum += s._share;
        }
        EXPECT_EQ(loss, sum) << "seed " << seed;
        // What was taken off never passes the strength present: 120 + 300 men and 4 guns.
        EXPECT_LE(loss, 120 + 300 + 400) << "seed " << seed;
        // The shares come back in the order of the units passed in. A share is in men, but what
        // was taken is in the unit's own strength, so the battery is compared in guns.
        EXPECT_EQ(120 - a._strength, shares[0]._taken);
        EXPECT_EQ(4 - c._strength, shares[2]._taken);
    }
}

// The counterpart to the capped case: 150 is well within the 800 men present, so none of it may be
// lost to rounding. Only the total is checked, 800 - 150 = 650, since the split varies with the
// seed.
TEST_F(MeleeUnits, ALossTheUnitsCanBearIsAppliedInFull)
{
    for (int seed = 1; seed <= 50; ++seed) {
        SetRandomSeed(seed);
        Counter a = Unit(_infantry, 400);
        Counter b = Unit(_infantry, 400);
        std::vector<Counter *> units{&a, &b};
        int loss = 150;
        ShareDefenderLosses(units, loss, 2, 100, false, {});
        EXPECT_EQ(loss, 150);
        EXPECT_EQ(a._strength + b._strength, 650);
    }
}

// 400 is asked of 250 men, so the cap has to work on every seed. The loss handed back must equal
// what really left the two units, because the caller reports and counts that number.
TEST_F(MeleeUnits, AttackerLossesCappedAndSpread)
{
    for (int seed = 1; seed <= 100; ++seed) {
        SetRandomSeed(seed);
        Counter a = Unit(_infantry, 50);
        Counter b = Unit(_cavalry, 200);
        std::vector<Counter *> units{&a, &b};
        int loss = 400;
        const auto shares = ShareAttackerLosses(units, loss, 2, {});
        EXPECT_GE(a._strength, 0);
        EXPECT_GE(b._strength, 0);
        EXPECT_EQ(loss, (50 - a._strength) + (200 - b._strength));
        EXPECT_EQ(shares[0]._taken + shares[1]._taken, loss);
    }
    // No units counted: nothing applied.
    int loss = 10;
    // With nobody to carry it, the loss is set to 0, so the caller does not report men who were
    // never taken off.
    EXPECT_TRUE(ShareAttackerLosses({}, loss, 0, {}).empty());
    EXPECT_EQ(loss, 0);
}

// Compares the same loss of 350 on a battery with and without the capture rule.
TEST_F(MeleeUnits, BatteryOverrunUnderArtilleryCapture)
{
    SetRandomSeed(77);
    Counter battery = Unit(_guns, 6);
    std::vector<Counter *> units{&battery};
    int loss = 350;
    const auto shares = ShareDefenderLosses(units, loss, 1, 100, true, {});
    // The only defender takes the whole loss, yet keeps its guns.
    EXPECT_EQ(loss, 350);
    EXPECT_EQ(shares[0]._taken, 0);
    EXPECT_EQ(battery._strength, 6);
    // It stays when the others leave, and is overrun.
    EXPECT_FALSE(LeavesWithDefenders(battery, true));
    EXPECT_TRUE(LeavesWithDefenders(battery, false));
    EXPECT_TRUE(LeavesWithDefenders(Unit(_infantry, 100), true));
    EXPECT_TRUE(LeavesWithDefenders(Unit(_leader, 3), true));
    EXPECT_FALSE(LeavesWithDefenders(Unit(_wagon, 100), true));
    // The battery is given marks that only make sense with a crew, to show that OverrunGuns
    // removes them. The temporary disruption lives in a second set of flags and must go as well.
    battery.SetFlags(CounterRouted | CounterColumn);
    battery.SetDisrupted(true);
    OverrunGuns(battery);
    EXPECT_FALSE(battery.IsRouted());
    EXPECT_FALSE(battery.IsColumn());
    EXPECT_FALSE(battery.IsDisrupted());
    EXPECT_FALSE(battery.Has2(CounterTemporaryDisruption));
    EXPECT_TRUE(battery.IsUncrewed());
    EXPECT_TRUE(battery.Has(CounterOverrun));

    // Without the rule the guns go: 350 men are three guns.
    SetRandomSeed(77);
    // 350 / 100 is 3 whole guns, and the remaining 50 men cost no further gun: 6 - 3 = 3.
    Counter lost = Unit(_guns, 6);
    std::vector<Counter *> alone{&lost};
    loss = 350;
    ShareDefenderLosses(alone, loss, 1, 100, false, {});
    EXPECT_EQ(lost._strength, 3);
}

// Each threshold is the highest roll that still gives its fate, with one value for each side. For
// side 0, rolls 1 and 2 wound, 3 kills, 4 and 5 capture, and 6 leaves the leader unharmed, shown
// as -1. The same roll of 2 kills on side 1, whose wound limit is 1.
TEST(MeleeLeaders, FateByCumulativeThresholds)
{
    Pdata pdata;
    pdata._leader_loss[LeaderMeleeWound] = {2, 1};
    pdata._leader_loss[LeaderMeleeKill] = {3, 2};
    pdata._leader_loss[LeaderMeleeCapture] = {5, 4};
    EXPECT_EQ(MeleeLeaderFate(pdata, 0, 1), FallenWounded);
    EXPECT_EQ(MeleeLeaderFate(pdata, 0, 2), FallenWounded);
    EXPECT_EQ(MeleeLeaderFate(pdata, 0, 3), FallenKilled);
    EXPECT_EQ(MeleeLeaderFate(pdata, 0, 5), FallenCaptured);
    EXPECT_EQ(MeleeLeaderFate(pdata, 0, 6), -1);
    EXPECT_EQ(MeleeLeaderFate(pdata, 1, 2), FallenKilled);
    EXPECT_EQ(MeleeLeaderFate(pdata, 1, 5), -1);
    EXPECT_EQ(LeaderFateLine(FallenWounded, "Gen. Ash"), "Wounded: Gen. Ash\n");
    EXPECT_EQ(LeaderFateLine(FallenKilled, "Gen. Ash"), "Killed: Gen. Ash\n");
    EXPECT_EQ(LeaderFateLine(FallenCaptured, "Gen. Ash"), "Captured: Gen. Ash\n");
    // The heading is dropped when there is nothing to list, so a report never shows an empty
    // section.
    EXPECT_EQ(HeadedLines("Leader casualties:\n", ""), "");
    EXPECT_EQ(HeadedLines("Leader casualties:\n", "Killed: Gen. Ash\n"),
              "Leader casualties:\nKilled: Gen. Ash\n");
}

// Captured supplies are halved and rounded down, 501 to 250, but a last unit is kept, 1 staying 1.
// Half of the given movement is marked as used, 9 giving 4, and the fixed mark is cleared for the
// new owner.
TEST_F(MeleeUnits, WagonCapture)
{
    Counter wagon = Unit(_wagon, 501, CounterColumn | CounterFixed);
    EXPECT_TRUE(CaptureWagon(wagon, &_enemy_wagon, 9));
    EXPECT_EQ(wagon._item, &_enemy_wagon);
    EXPECT_EQ(wagon._strength, 250);
    EXPECT_EQ(wagon._movement_used, 4);
    EXPECT_FALSE(wagon.Has(CounterFixed));
    Counter last = Unit(_wagon, 1);
    EXPECT_TRUE(CaptureWagon(last, &_enemy_wagon, 8));
    EXPECT_EQ(last._strength, 1);
    // No wagon item on the other side: nothing changes hands, the caller eliminates it.
    Counter orphan = Unit(_wagon, 300);
    EXPECT_FALSE(CaptureWagon(orphan, nullptr, 8));
    EXPECT_EQ(orphan._item, &_wagon);
    EXPECT_EQ(orphan._strength, 300);
    EXPECT_EQ(SuppliesCapturedText(0), "");
    EXPECT_EQ(SuppliesCapturedText(2), "2 supply units captured\n");
}

// The long report lists both losses, the outcome, the forces and the leaders' fates. The short one
// keeps just the losses, attacker first, where the long one names the defender first.
TEST(MeleeReports, LongAndShort)
{
    MeleeForces forces;
    forces._attack_force = 500;
    forces._attack_actual = 450;
    forces._defend_force = 300;
    forces._defend_actual = 320;
    MeleeLosses losses;
    losses._attacker = 40;
    losses._defender = 90;
    losses._defeated = true;
    EXPECT_EQ(NormalMeleeReport(forces, losses, true, "Leader casualties:\nKilled: X\n", false),
              "Loss of 90 to defender and 40 to attacker\nDefender defeated\n"
              "Attack force of 500 (actual 450)\nDefend force of 300 (actual 320)\n"
              "Leader casualties:\nKilled: X\n");
    losses._defeated = false;
    EXPECT_EQ(NormalMeleeReport(forces, losses, false, "", false),
              "Loss of 90 to defender and 40 to attacker\nAttacker fails to take hex\n"
              "Attack force of 500 (actual 450)\nDefend force of 300 (actual 320)\n");
    // The short report looks at the flag and not at the text of the leaders' fates, so the text
    // passed here must not appear.
    EXPECT_EQ(NormalMeleeReport(forces, losses, false, "ignored", true),
              "40 Attacker, 90 Defender");
    EXPECT_EQ(NormalMeleeReport(forces, losses, true, "", true),
              "40 Attacker, 90 Defender, Leader casualty");
    EXPECT_EQ(BridgeMeleeReport(3, false), "Loss of 3 to bridge\n");
    EXPECT_EQ(BridgeMeleeReport(3, true), "3");
}

} // namespace
