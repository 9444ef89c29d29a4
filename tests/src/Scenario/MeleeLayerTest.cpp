/*
 * Plays melee, and the reaction fire a move can draw, through the whole engine on a small map. A
 * test places counters in the defending hex and the hex below it, names the target with
 * BeginMeleeCommand, commits attackers with AddToMeleeCommand and then lets ResolveMelee draw the
 * losses and change the map. The order matters: without a defending hex or without attackers the
 * later calls answer with a refusal text, while an empty text from the two commands means success.
 * Pinned casualty ranges and seeds keep strengths and reports predictable. A second fixture adds
 * weapons so that TripWire can find a shooter and ResolveTripFire can carry out its shot.
 */
#include "src/Base/Counter.h"
#include "src/Base/Hex.h"
#include "src/Base/Misc.h"
#include "src/Scenario/TripFire.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The defending hex in the middle of the map and the attacking hex below it.
const HexCoord Defending(3, 3);

// Shared start for the melee tests: side 0 (items numbered "1.") attacks and side 1 (items
// numbered "2.") defends. The per-side arrays checked later, such as _lost_infantry, use the same
// indexes. Tests put their own counters on the map, since the fixture places none here.
class MeleeWorld : public EngineWorld<TripFire>
{
protected:
    void SetUp() override
    {
        EngineWorld<TripFire>::SetUp();
        // The neighbours are computed rather than written as coordinates, so the tests do not
        // depend on how the hex grid is laid out. A failed assertion here keeps the test body from
        // running with an unset hex.
        ASSERT_TRUE(NeighbourHex(DirectionDown, Defending._x, Defending._y, Size, Size, _below));
        ASSERT_TRUE(NeighbourHex(DirectionUp, Defending._x, Defending._y, Size, Size, _above));
        Pdata &p = _engine._pdata;
        UseWorldMoveRules(p);
        // Optional rules start switched off and reports start in their long form. A test that
        // needs a rule or the short report sets _options or _test_mode itself, after this point.
        _engine._options = 0;
        _engine._test_mode = false;
        // Both pools start equal and well above zero, so the battery test can see ammunition pass
        // from one side to the other by comparing pool 0 with 100.
        _engine._artillery_ammo = {100, 100};
        _engine.SetPhase(MeleePhase);
    }

    // Casualty ranges of one value each: every draw gives the same loss.
    void FixCasualties(double attack, double defense)
    {
        // Both values are per mille of the opposing force: attack is what the attackers lose out
        // of the defend force, defense what the defenders lose out of the attack force. With 100
        // and 500, a defend force of 300 costs the attackers 30, and an attack force of 450 costs
        // the defenders 225.
        Pdata &p = _engine._pdata;
        p._attack_low = p._attack_high = attack;
        p._defense_low = p._defense_high = defense;
    }

    // Adds up the strengths along the hex's linked stack. An empty hex gives 0, and so does a hex
    // whose counters have no strength left, so a result of 0 does not by itself prove that the hex
    // is empty.
    int Strength(HexCoord hex) const
    {
        int sum = 0;
        for (const auto *node = _engine._units[hex._x][hex._y].Head(); node != nullptr;
             node = node->_next)
            sum += node->_value._strength;
        return sum;
    }

    HexCoord _below;
    HexCoord _above;
};

// Goes through the refusals from an empty target to a target without attackers. Each step changes
// just enough for the next check to be reached, so the order of the placements is part of the
// test.
TEST_F(MeleeWorld, DefendingHexRefusals)
{
    EXPECT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "No units in target hex");
    Place("1.2.2.3", _below._x, _below._y);
    EXPECT_EQ(_engine.BeginMeleeCommand(_below._x, _below._y), "Cannot melee against own units");
    // The temporary array lives until the end of the full expression, so the pointer from data()
    // is still valid while the command runs.
    EXPECT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, std::array<int, 1>{1}.data(), 1),
              "No defending hex has been specified");
    Place("2.3", Defending._x, Defending._y);
    // The phase is checked here with the separate melee option set. The same call passes once the
    // phase is MeleePhase again, with the option still on, which shows that the phase alone caused
    // the refusal.
    _engine.SetPhase(OffensiveFirePhase);
    _engine._options = OptionSeparateMelee;
    EXPECT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y),
              "Can only initiate melee in Melee Phase");
    _engine.SetPhase(MeleePhase);
    EXPECT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    // An accepted target is remembered in the engine, and the defenders' strength is tallied at
    // once, before any attacker is named. AddToMeleeCommand, ShowOdds and ResolveMelee all build
    // on this state.
    EXPECT_EQ(_engine._defending_hex, Defending);
    EXPECT_EQ(_engine._defend_actual, 300);
    int odds = 99;
    EXPECT_EQ(_engine.ShowOdds(odds), "No attacking units have been selected");
    EXPECT_EQ(_engine.ResolveMelee(), "No attacking units have been selected");
    // A refused resolution must not cost anybody anything, so the defenders still have their full
    // 300.
    EXPECT_EQ(Strength(Defending), 300);
}

TEST_F(MeleeWorld, CommitShowAndClear)
{
    Place("2.3", Defending._x, Defending._y);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    Place("1.2.3.2", _below._x, _below._y, DirectionDown);
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int first[] = {1};
    const int second[] = {2};
    // Each counter placed goes below the others: the 19th Indiana, facing the defender, is first.
    EXPECT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, first, 1), "");
    // Neither refusal may touch the tally: committing position 1 twice must not count its 450 men
    // twice, and the second unit, facing away from the defenders, must not be added. Count and
    // strength below therefore still describe a single attacker.
    EXPECT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, first, 1),
              "Unit is already commited to attack");
    EXPECT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, second, 1),
              "Cannot attack when not facing defending hex");
    EXPECT_EQ(_engine._attack_count, 1);
    EXPECT_EQ(_engine._attack_actual, 450);
    // Positions that name no counter commit nothing, not even the valid ones beside them.
    At(_below._x, _below._y, 2)._facing = DirectionUp;
    const int past[] = {2, 3};
    EXPECT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, past, 2),
              "No attacking units have been selected");
    EXPECT_EQ(_engine._attack_count, 1);
    EXPECT_FALSE(At(_below._x, _below._y, 2).Has(CounterAttacking));
    // 99 lies outside the odds classes, which run from -3 to 3, so a changed value proves that
    // ShowOdds wrote to its output argument.
    int odds = 99;
    const String shown = _engine.ShowOdds(odds);
    EXPECT_NE(odds, 99);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix. The figures behind it are left open.
    EXPECT_EQ(std::string(shown.Text()).rfind("Attack force of ", 0), 0u) << shown.Text();
    _engine.ClearMelee();
    EXPECT_TRUE(_engine._defending_hex.IsNone());
    EXPECT_FALSE(At(_below._x, _below._y, 1).Has(CounterAttacking));
}

// Runs the creek rule through the real command, where two units in one call are checked one after
// the other. The first passes as the single unit at the crossing, and the second is refused
// because it would be number two.
TEST_F(MeleeWorld, CreekAllowsOneAttackingUnit)
{
    Place("2.3", Defending._x, Defending._y);
    // In column: only a column crosses a creek by its road.
    Place("1.2.2.3", _below._x, _below._y, DirectionUp, CounterColumn);
    Place("1.2.3.2", _below._x, _below._y, DirectionUp, CounterColumn);
    // The creek and its road lie on the side between the two hexes. Both are needed: the creek
    // brings in the limit of one unit, and the road lets the columns cross at all, so that the
    // limit is the refusal reported.
    _engine.SetFeatureMirrored(_below._x, _below._y, DirectionUp, LayerCreek);
    _engine.SetFeatureMirrored(_below._x, _below._y, DirectionUp, LayerRoad);
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int both[] = {1, 2};
    EXPECT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, both, 2),
              "Only one unit can melee across a bridge at one time");
    // The first stays committed.
    EXPECT_EQ(_engine._attack_count, 1);
}

// Covers the case where both sides are wiped out. On the plain strengths, three times 300 is 900
// against 450 attackers, and twice 450 is 900 against 300 defenders. An attack force that loses
// everything cannot take the hex, whatever the defenders lost.
TEST_F(MeleeWorld, DefenderHoldsWhenTheAttackersLoseTheirForce)
{
    Place("2.3", Defending._x, Defending._y);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int one[] = {1};
    ASSERT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1), "");
    // The attackers lose three times the defend force, the defenders twice the attack force.
    FixCasualties(3000, 2000);
    // The totals no longer depend on chance once each range has a single value. The seed keeps
    // other draws made during the resolution repeatable.
    SetRandomSeed(5);
    const String report = _engine.ResolveMelee();
    EXPECT_NE(std::string(report.Text()).find("Attacker fails to take hex\n"), std::string::npos)
        << report.Text();
    // The defender stays, not disrupted, though it lost everything it had.
    EXPECT_EQ(_engine.HexSide(Defending._x, Defending._y), -1);
    EXPECT_EQ(Strength(_below), 0);
    // ResolveMelee ends the melee it resolved: the defending hex is forgotten, and a new melee has
    // to start with BeginMeleeCommand again.
    EXPECT_TRUE(_engine._defending_hex.IsNone());
}

// The plain success story, followed from the report to the map. The hex falls because the
// defenders' loss of 225 is greater than the attackers' 30.
TEST_F(MeleeWorld, DefeatedDefenderRetreatsAndAttackersAdvance)
{
    Place("2.3", Defending._x, Defending._y, DirectionDown);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int one[] = {1};
    ASSERT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1), "");
    FixCasualties(100, 500);
    SetRandomSeed(9);
    const String report = _engine.ResolveMelee();
    // Georgia faces the attackers: no flank; without weapon data nobody is fire capable, so no
    // modifier applies. Losses: 10% of 300 = 30 to the attackers, 50% of 450 = 225 to the
    // defenders.
    EXPECT_EQ(report, "Loss of 225 to defender and 30 to attacker\nDefender defeated\n"
                      "Attack force of 450 (actual 450)\nDefend force of 300 (actual 300)\n");
    // The defenders gave ground one hex, disrupted and meleed.
    int found = 0;
    // The whole map is searched because the direction of the retreat is left open; just its length
    // of one hex is fixed. The strength of 75 is what remains of 300 after losing 225.
    for (int x = 0; x < Size; ++x)
        for (int y = 0; y < Size; ++y)
            for (int i = 0; i < StackSize(x, y); ++i)
                if (At(x, y, i)._item == Find("2.3")) {
                    ++found;
                    EXPECT_EQ(HexDistance(x, y, Defending._x, Defending._y), 1);
                    EXPECT_EQ(At(x, y, i)._strength, 75);
                    EXPECT_TRUE(At(x, y, i).IsDisrupted());
                    EXPECT_TRUE(At(x, y, i).Has(CounterMeleed));
                }
    // Without this count the checks inside the loop could pass by never running. It also catches a
    // counter that was copied to the new hex instead of moved.
    EXPECT_EQ(found, 1);
    EXPECT_EQ(_engine._lost_infantry[1], 225);
    EXPECT_EQ(_engine._lost_infantry[0], 30);
    // The attackers stand in the defending hex, no longer attacking but meleed.
    ASSERT_EQ(StackSize(Defending._x, Defending._y), 1);
    const Counter &advanced = At(Defending._x, Defending._y, 0);
    EXPECT_EQ(advanced._item, Find("1.2.2.3"));
    EXPECT_FALSE(advanced.Has(CounterAttacking));
    EXPECT_TRUE(advanced.Has(CounterMeleed));
    EXPECT_EQ(StackSize(_below._x, _below._y), 0);
}

// The uncrewed battery adds nothing to the defend force, which therefore stays at 300 although two
// counters stand in the hex. The defenders lose 45 and the attackers 150, so the attack fails.
TEST_F(MeleeWorld, HeldHexIsDisruptedButNotItsGunsWithoutCrews)
{
    Place("2.3", Defending._x, Defending._y, DirectionDown);
    Place("2.4", Defending._x, Defending._y, DirectionDown, CounterUncrewed);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int one[] = {1};
    ASSERT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1), "");
    // The attackers lose 50% of the 300 defenders, 150, less than their 450: the defenders,
    // losing 10% of 450, hold and are disrupted.
    FixCasualties(500, 100);
    SetRandomSeed(9);
    const String report = _engine.ResolveMelee();
    EXPECT_NE(std::string(report.Text()).find("Attacker fails to take hex\n"), std::string::npos)
        << report.Text();
    // Both counters must be met, otherwise a missing one would let the test pass unchecked. The
    // battery matters most here: disrupting the hex must skip guns that have no crew.
    int checked = 0;
    for (int i = 0; i < StackSize(Defending._x, Defending._y); ++i) {
        const Counter &c = At(Defending._x, Defending._y, i);
        if (c._item == Find("2.3")) {
            EXPECT_TRUE(c.IsDisrupted());
            ++checked;
        } else if (c._item == Find("2.4")) {
            EXPECT_TRUE(c.IsUncrewed());
            EXPECT_FALSE(c.IsDisrupted());
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2);
}

// Uses the short report and forces a leader loss. Defenders losing 225 against 33 for the
// attackers are beaten, and the general's fate is drawn on top of that.
TEST_F(MeleeWorld, ShortReportWithALeaderCasualty)
{
    Place("2.3", Defending._x, Defending._y, DirectionDown);
    Place("2.1", Defending._x, Defending._y, DirectionDown);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    Pdata &p = _engine._pdata;
    // All three thresholds are 1, and the fates are tried in the order wound, kill, capture. A
    // roll of 1 therefore already stops at the wound, and the later two are never reached.
    p._leader_loss_die = 1;
    p._leader_loss[LeaderMeleeWound] = {1, 1};
    p._leader_loss[LeaderMeleeKill] = {1, 1};
    p._leader_loss[LeaderMeleeCapture] = {1, 1};
    _engine._test_mode = true;
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int one[] = {1};
    ASSERT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1), "");
    FixCasualties(100, 500);
    SetRandomSeed(9);
    // Taken before the melee so that the check below measures the growth of the list and does not
    // assume that it started empty.
    const int fallen = _engine._fallen.Count();
    // The leader adds 10 to the defenders: 330; the attackers lose 10% of it.
    EXPECT_EQ(_engine.ResolveMelee(), "33 Attacker, 225 Defender, Leader casualty");
    // The wounded general left the hex and joined the fallen.
    EXPECT_EQ(_engine._fallen.Count(), fallen + 1);
    for (int x = 0; x < Size; ++x)
        for (int y = 0; y < Size; ++y)
            for (int i = 0; i < StackSize(x, y); ++i)
                EXPECT_NE(At(x, y, i)._item, Find("2.1"));
}

// A hex without defenders is still a valid target when it holds a bridge on the side towards the
// attackers. The loss then comes off the bridge's value, 12 - 9 = 3, instead of off any units.
TEST_F(MeleeWorld, BridgeMelee)
{
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    _engine._bridges[Defending._x][Defending._y]._sides = DirectionSet(DirectionDown);
    _engine._bridges[Defending._x][Defending._y]._value = 12;
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    EXPECT_TRUE(_engine.IsBridgeMelee());
    const int one[] = {1};
    ASSERT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1), "");
    int odds = 0;
    // With a bridge as the target there are no two forces to compare, so a fixed text takes the
    // place of the odds.
    EXPECT_EQ(_engine.ShowOdds(odds), "Bridge Melee initiated");
    // 2% of 450 is 9 points off the bridge.
    FixCasualties(100, 20);
    SetRandomSeed(4);
    EXPECT_EQ(_engine.ResolveMelee(), "Loss of 9 to bridge\n");
    EXPECT_EQ(_engine._bridges[Defending._x][Defending._y]._value, 3);
    // The attacker is still in its own hex, since damaging a bridge brings no advance. It is
    // marked as having meleed, and its attacking mark is gone.
    const Counter &attacker = At(_below._x, _below._y, 0);
    EXPECT_TRUE(attacker.Has(CounterMeleed));
    EXPECT_FALSE(attacker.Has(CounterAttacking));
    EXPECT_FALSE(attacker.IsDisrupted());
}

// Cavalry in column counts as mounted, which BeginMeleeCommand records for the checks made on each
// attacker. The formation is tested before the arm: infantry in line is refused for the line, and
// the same infantry in column is refused for being infantry.
TEST_F(MeleeWorld, MountedCavalryDefenders)
{
    Place("2.2", Defending._x, Defending._y, DirectionDown, CounterColumn);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    EXPECT_TRUE(_engine._defenders_mounted);
    const int one[] = {1};
    EXPECT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1),
              "Cannot melee attack mounted cavalry with units in line");
    At(_below._x, _below._y, 0)._flags |= CounterColumn;
    EXPECT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1),
              "Cannot melee attack mounted cavalry with infantry");
}

// Under the capture option a beaten battery does not retreat with its strength reduced. It stays
// behind with all 4 guns, loses its crew and shares the hex with the attackers, which is why the
// stack holds two counters.
TEST_F(MeleeWorld, BatteryOverrunUnderArtilleryCapture)
{
    _engine._options = OptionArtilleryCapture;
    Place("2.4", Defending._x, Defending._y, DirectionUp);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    // Only the sum is compared later, because the size of the share that changes hands is not
    // fixed here.
    const int ammo = _engine._artillery_ammo[0] + _engine._artillery_ammo[1];
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int one[] = {1};
    ASSERT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1), "");
    FixCasualties(10, 2000);
    SetRandomSeed(3);
    const String report = _engine.ResolveMelee();
    EXPECT_NE(std::string(report.Text()).find("Defender defeated\n"), std::string::npos)
        << report.Text();
    // The battery keeps its guns, stays, and is overrun; the attackers join it.
    ASSERT_EQ(StackSize(Defending._x, Defending._y), 2);
    const Counter *battery = nullptr;
    // The battery is looked up by its item, so the test does not depend on which counter ends up
    // on top.
    for (int i = 0; i < 2; ++i)
        if (At(Defending._x, Defending._y, i)._item == Find("2.4"))
            battery = &At(Defending._x, Defending._y, i);
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->_strength, 4);
    EXPECT_TRUE(battery->IsUncrewed());
    EXPECT_TRUE(battery->Has(CounterOverrun));
    // Its ammunition share went to the captor: the pools' sum is unchanged.
    EXPECT_EQ(_engine._artillery_ammo[0] + _engine._artillery_ammo[1], ammo);
    EXPECT_GT(_engine._artillery_ammo[0], 100);
}

// A wagon alone gives no defend force, so the hex is simply overrun and no casualty range has to
// be pinned. Without a supply item for side 0 the wagon cannot change hands and leaves the map,
// yet the report still counts it as captured.
TEST_F(MeleeWorld, WagonWithoutACaptorItemIsDestroyedAndCounted)
{
    Place("5", Defending._x, Defending._y);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    _engine._ob._supply[0] = nullptr;
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int one[] = {1};
    ASSERT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1), "");
    int odds = 0;
    EXPECT_EQ(_engine.ShowOdds(odds), "Automatic victory");
    const String report = _engine.ResolveMelee();
    EXPECT_EQ(report, "Defending hex overrun\n1 supply units captured\n");
    EXPECT_EQ(_engine._lost_wagons[1], 600);
    // Only the attackers stand in the hex.
    ASSERT_EQ(StackSize(Defending._x, Defending._y), 1);
    EXPECT_EQ(At(Defending._x, Defending._y, 0)._item, Find("1.2.2.3"));
}

// The captor's own wagon item, "4", replaces "5" and carries half of the supplies, 600 / 2 = 300.
// The loser is still charged with the full 600.
TEST_F(MeleeWorld, WagonChangesHands)
{
    Place("5", Defending._x, Defending._y);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int one[] = {1};
    ASSERT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1), "");
    EXPECT_EQ(_engine.ResolveMelee(), "Defending hex overrun\n1 supply units captured\n");
    EXPECT_EQ(_engine._lost_wagons[1], 600);
    ASSERT_EQ(StackSize(Defending._x, Defending._y), 2);
    bool taken = false;
    for (int i = 0; i < 2; ++i) {
        const Counter &c = At(Defending._x, Defending._y, i);
        if (c._item == Find("4")) {
            taken = true;
            EXPECT_EQ(c._strength, 300);
        }
    }
    EXPECT_TRUE(taken);
}

// The short report is a single word, but it must not shorten the work: the wagon is captured or
// removed and counted just as with the long text.
TEST_F(MeleeWorld, ShortOverrunStillTakesTheWagons)
{
    Place("5", Defending._x, Defending._y);
    Place("1.2.2.3", _below._x, _below._y, DirectionUp);
    _engine._test_mode = true;
    ASSERT_EQ(_engine.BeginMeleeCommand(Defending._x, Defending._y), "");
    const int one[] = {1};
    ASSERT_EQ(_engine.AddToMeleeCommand(_below._x, _below._y, one, 1), "");
    EXPECT_EQ(_engine.ResolveMelee(), "Overrun");
    // The attackers never share the hex with an enemy wagon.
    for (int i = 0; i < StackSize(Defending._x, Defending._y); ++i)
        EXPECT_EQ(At(Defending._x, Defending._y, i)._item->_side, 0);
    EXPECT_EQ(_engine._lost_wagons[1], 600);
}

// A watching enemy faces the hex of the attacking unit, but the manual defensive fire option keeps
// TripWire quiet. One refusal would prove little, as a call can also decline by chance, so it is
// asked twenty times. With no shot pending, ResolveTripFire returns an empty text.
TEST_F(MeleeWorld, NoReactionFireUnderManualDefensiveFire)
{
    Place("2.3", _above._x, _above._y, DirectionDown);
    Place("1.2.2.3", Defending._x, Defending._y, DirectionUp, CounterAttacking);
    _engine._options = OptionManualDefensiveFire;
    SetReactionShuffleSeed(1);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(_engine.TripWire(Defending._x, Defending._y));
    // This fixture has no TearDown of its own, so the test gives the fixed seed back by hand.
    SetReactionShuffleSeed(std::nullopt);
    EXPECT_FALSE(_engine.HasTripFire());
    String ammo;
    EXPECT_EQ(_engine.ResolveTripFire(ammo), "");
}

} // namespace

namespace {

// The 8th Georgia watches the hex above the 19th Indiana, which moves into it.
class ReactionWorld : public MeleeWorld
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because it selects the melee phase and this fixture
        // then overrides it with the movement phase.
        MeleeWorld::SetUp();
        _engine.AllocateSpotting();
        Pdata &p = _engine._pdata;
        // The melee tests run without weapon data, and nobody is fire capable there. Reaction fire
        // needs the table, so a failed read ends the set-up.
        std::istringstream weapons("R 1 10.0 5 0 -1\nM 1 10.0 3 0 -1\n$\n");
        ASSERT_TRUE(p.WeaponRead(weapons));
        p._max_visibility = 20;
        // Low and high are equal, so the fire result does not vary within its range.
        p._fire_low = 100;
        p._fire_high = 100;
        p._ammo_loss_die = 0;
        p._leader_loss_die = 0;
        _engine.GetDate()._hour = 12;
        _engine.SetPhase(MovementPhase);
        _engine._adf_infantry = {AdfMax, AdfMax};
        _engine._adf_artillery = {AdfMax, AdfMax};
        Place("2.3", _above._x, _above._y, DirectionDown);
        Place("1.2.2.3", _below._x, _below._y, DirectionUp);
        // The shuffle of possible firers, the general draws and the chooser each have a seed of
        // their own, and all of them must be fixed for a repeatable shot.
        SetReactionShuffleSeed(21);
        SetRandomSeed(21);
        SetChooserSeed(21);
    }

    void TearDown() override
    {
        SetReactionShuffleSeed(std::nullopt);
        SetChooserSeed(std::nullopt);
    }
};

// Follows one shot from the move that provokes it to the clearing of its marks: move, TripWire,
// ResolveTripFire, then TripWire again until it answers false.
TEST_F(ReactionWorld, ShotAtTheMoverEndsItsUndo)
{
    int units[] = {1};
    int count = 1;
    String report;
    ASSERT_EQ(
        _engine.MoveUnits(_below._x, _below._y, Defending._x, Defending._y, units, count, report),
        "");
    ASSERT_TRUE(_engine.HasUndo());
    bool fired = false;
    // A single call may decline even with a firer in place, so the question is repeated until a
    // shot is pending, up to 40 times.
    for (int i = 0; i < 40 && !fired; ++i)
        fired = _engine.TripWire(Defending._x, Defending._y);
    ASSERT_TRUE(fired);
    EXPECT_TRUE(_engine.HasTripFire());
    EXPECT_EQ(_engine._from, _above);
    EXPECT_EQ(_engine._to, Defending);
    // These positions count from 1, while At counts from 0, so position 1 is the counter read with
    // At(..., 0) below.
    EXPECT_EQ(_engine._firer_position, 1);
    EXPECT_EQ(_engine._target_position, 1);
    String ammo;
    const String text = _engine.ResolveTripFire(ammo);
    EXPECT_EQ(std::string(text.Text()).rfind("Firing unit: 8th Georgia\n", 0), 0u) << text.Text();
    // Resolving uses up the pending shot. The firer is marked so that it is not picked again for
    // the same mover.
    EXPECT_FALSE(_engine.HasTripFire());
    EXPECT_TRUE(At(_above._x, _above._y, 0).Has(CounterReactionFired));
    EXPECT_LT(At(Defending._x, Defending._y, 0)._strength, 450);
    // The move can no longer be taken back: its losses stay counted.
    EXPECT_FALSE(_engine.HasUndo());
    // The unit that fired does not fire again at this mover; the next false answer clears
    // the marks for the next mover.
    while (_engine.TripWire(Defending._x, Defending._y))
        ADD_FAILURE() << "a second shot from the only firer";
    EXPECT_FALSE(At(_above._x, _above._y, 0).Has(CounterReactionFired));
    EXPECT_EQ(_engine._factor, 1);
}

} // namespace
