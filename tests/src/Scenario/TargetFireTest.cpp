/*
 * Plays out fire on a real engine map, from the legality check through casualties, ammunition and
 * leader loss to the terrain and formation modifiers. SetUp loads a small weapon table, fixes the
 * casualty rate and places one firing unit; a test then adds targets and changes single facts.
 * Check returns the refusal text, empty when fire is legal, while Shoot goes straight to the
 * engine's Fire without asking Check first. Test mode on the engine selects the short result
 * texts. Flags set by one shot stay on the counters, so tests clear them before firing again.
 */
#include "src/Scenario/Target.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Union 19th Indiana (450, rifles 'R') at (1, 6) facing Up; the Confederate 8th Georgia (300,
// muskets 'M') two hexes up the column at (1, 4). Every modifier is 0 and a fire value v always
// causes v / 10 casualties, so the outcomes can be worked out by hand.
class FireWorld : public EngineWorld<Target>
{
protected:
    void SetUp() override
    {
        EngineWorld<Target>::SetUp();
        _engine.AllocateSpotting();
        Pdata &p = _engine._pdata;
        // A row is a weapon code, then pairs of a starting range and the value from there on,
        // closed by -1; a $ ends the table. Rifles are worth 1.0 from range 1 and 0 from range 5,
        // so they reach 4 hexes; muskets reach 2 and 'N' reaches 8.
        std::istringstream weapons("R 1 1.0 5 0 -1\nM 1 1.0 3 0 -1\nN 1 0.5 9 0 -1\n"
                                   "; 1 1.0 9 0 -1\n$\n");
        ASSERT_TRUE(p.WeaponRead(weapons));
        p._max_stacking = 3000;
        p._max_counters = 12;
        p._max_visibility = 20;
        // Low and high are equal, which takes the spread out of the casualty draw: 100 per mille
        // of the fire value, whatever the dice say.
        p._fire_low = 100;
        p._fire_high = 100;
        p._crew_kill = 10;
        p._gun_loss = 20;
        // A die of 0 switches ammunition loss off, so other tests are not disturbed by it; the
        // ammunition test sets the die to 1.
        p._ammo_loss_die = 0;
        p._leader_loss_die = 0; // no leader falls unless a test says so
        p._terrain_height[TerrainForest] = 40;
        _engine._options = 0;
        _engine._artillery_ammo = {100, 100};
        _engine.GetDate()._hour = 12;
        _engine.SetPhase(OffensiveFirePhase);
        SetRandomSeed(8);
        SetChooserSeed(8);
        Place("1.2.2.3", 1, 6, DirectionUp);
    }

    // Drops the chooser seed that SetUp fixed, so that the fixed sequence does not carry over into
    // later tests.
    void TearDown() override { SetChooserSeed(std::nullopt); }

    // Unit positions count from 1 in the stack. The default fires the first counter in (1, 6), the
    // unit that SetUp placed.
    std::string Check(HexCoord to, std::vector<int> units = {1}, HexCoord from = {1, 6})
    {
        return _engine.CheckFire(from, to, units.data(), static_cast<int>(units.size())).Text();
    }

    // Resolves the fire without a legality check, so a test may shoot where Check would refuse.
    // The ammunition report comes back through an out parameter and is kept in _ammo for the test
    // to read.
    std::string Shoot(HexCoord to, int target = 1, std::vector<int> units = {1},
                      HexCoord from = {1, 6})
    {
        String ammo;
        const String text =
            _engine.Fire(from, to, units.data(), static_cast<int>(units.size()), target, ammo);
        _ammo = ammo.Text();
        return text.Text();
    }

    std::string _ammo;
};

TEST_F(FireWorld, RefusalTexts)
{
    Place("2.3", 1, 4, DirectionDown);
    EXPECT_EQ(Check({1, 4}), "");
    EXPECT_EQ(Check({1, 4}, {}), "No units have been selected to fire");
    EXPECT_EQ(Check({1, 5}), "Target hex is empty");
    // Six hexes away and so out of rifle range, but the empty hex is reported first. With a unit
    // placed there, the same call gives the range text: 6 - 4 = 2 hexes too far.
    EXPECT_EQ(Check({1, 0}), "Target hex is empty");
    Place("2.2", 1, 0, DirectionDown);
    EXPECT_EQ(Check({1, 0}), "Range of weapon exceeded by 2 hexes");
    Place("2.2", 1, 1, DirectionDown);
    EXPECT_EQ(Check({1, 1}), "Range of weapon exceeded by 1 hex");
    // Within rifle range at two hexes, but off to the side of a unit that faces Up, so the facing
    // test is the one that answers.
    Place("2.2", 3, 6, DirectionDown);
    EXPECT_EQ(Check({3, 6}), "Firing unit is not facing target");
    _engine.SetTerrain(1, 5, TerrainForest);
    EXPECT_EQ(Check({1, 4}), "Line-Of-Sight is blocked by terrain at (1, 5)");
    // The forest has to go again, or the line-of-sight text could hide the refusals that follow.
    _engine.SetTerrain(1, 5, TerrainClear);
    At(1, 6, 0)._flags |= CounterColumn;
    EXPECT_EQ(Check({1, 4}), "Units in column cannot fire");
    At(1, 6, 0)._flags = 0;
    _engine.SetSide(1);
    EXPECT_EQ(Check({1, 4}), "Cannot fire using units from other side");
    _engine.SetSide(0);
    _engine.GetDate()._hour = 1;
    // The target is two hexes away, one more than can be seen at night. The hour goes back to 12
    // before the phase test below.
    _engine._pdata._night_visibility = 1;
    EXPECT_EQ(Check({1, 4}), "Firing distance exceeds maximum night visibility");
    _engine.GetDate()._hour = 12;
    // SetUp leaves the options at 0; the phase refusal needs play in phases to be switched on.
    _engine._options = OptionPlayInPhases;
    _engine.SetPhase(MovementPhase);
    EXPECT_EQ(Check({1, 4}), "Cannot fire on units except in fire phases");
}

TEST_F(FireWorld, LeadersStackingAndBridges)
{
    Place("1.1", 1, 6); // the leader goes below the infantry: position 2
    Place("2.3", 1, 4, DirectionDown);
    EXPECT_EQ(Check({1, 4}, {2}), "No valid firing units have been selected");
    // A leader cannot fire alone, but one selected together with infantry does not spoil the fire.
    EXPECT_EQ(Check({1, 4}, {1, 2}), "");
    // Positions off the stack or repeated are left out.
    EXPECT_EQ(Check({1, 4}, {9, 2, 2}), "No valid firing units have been selected");
    // Below the 450 men in the firing hex, so the stack now counts as too large.
    _engine._pdata._max_stacking = 400;
    EXPECT_EQ(Check({1, 4}, {1}), "Cannot fire from over-stacked hex");
    _engine._pdata._max_stacking = 3000;
    // There is no unit in (1, 5); the bridge makes the hex a target, and rifles are then refused
    // because of their arm and not because the hex is empty.
    _engine._bridges[1][5]._value = 10;
    _engine._bridges[1][5]._sides = DirectionUp;
    EXPECT_EQ(Check({1, 5}, {1}), "Only artillery may fire at bridges");
    EXPECT_EQ(Check({1, 6}, {1}), "Cannot fire at own hex");
}

TEST_F(FireWorld, DirectFireLossesShortAndLong)
{
    Place("2.3", 1, 4, DirectionDown);
    // 450 men x 1.0 = 450; 450 x 100 per mille = 45 men.
    _engine._test_mode = true;
    EXPECT_EQ(Shoot({1, 4}), "45 Men");
    EXPECT_EQ(At(1, 4, 0)._strength, 255);
    EXPECT_TRUE(At(1, 6, 0).Has(CounterFired | CounterActive));
    // Index 1 is the Confederate side, the one that lost the men.
    EXPECT_EQ(_engine._lost_infantry[1], 45);
    _engine._test_mode = false;
    _engine.SetSide(1);
    _engine.SetSide(0);
    // Removes the marks left by the first shot, so that the second one starts from a fresh unit.
    At(1, 6, 0)._flags = 0;
    // Fire in the enemy's turn is halved: 225, so 22 men.
    _engine.SetSide(1);
    EXPECT_EQ(Shoot({1, 4}), "Loss of 22 to target unit\nRange = 2 Modifier = 0\nFire =  225\n");
    // The second loss comes off what the first one left: 255 - 22 = 233.
    EXPECT_EQ(At(1, 4, 0)._strength, 233);
}

TEST_F(FireWorld, EliminationAndCrewKills)
{
    Counter &georgia = Place("2.3", 1, 4, DirectionDown);
    // The fire is worth 45 casualties, but the unit can lose no more than its 40 men. The counter
    // then leaves the map and is entered in the engine's list of the dead.
    georgia._strength = 40;
    _engine._test_mode = true;
    EXPECT_EQ(Shoot({1, 4}), "40 Men, Unit eliminated");
    EXPECT_EQ(StackSize(1, 4), 0);
    EXPECT_EQ(_engine._dead.Count(), 1);

    At(1, 6, 0)._flags = 0;
    Place("2.4", 1, 4, DirectionDown); // guns: small arms kill the crew, not the guns
    EXPECT_EQ(Shoot({1, 4}), "Crew Killed");
    EXPECT_TRUE(At(1, 4, 0).IsUncrewed());
    // All guns are still there; the loss of the crew is shown by the counter's state and not by
    // its strength.
    EXPECT_EQ(At(1, 4, 0)._strength, 4);
    At(1, 6, 0)._flags = 0;
    // Nothing left to kill: the fire only tires the guns.
    EXPECT_EQ(Shoot({1, 4}), "Fatigue");
}

TEST_F(FireWorld, BridgeFireStopsAtTheBridgeValue)
{
    Place("1.2.2.4", 1, 6, DirectionUp); // position 2: 6 guns, 'N' 0.5 x 6 x 50 = 150
    // The fire is worth 15, but the bridge has just 8 points to lose, so 8 is reported and the
    // value stops at 0.
    _engine._bridges[1][4]._value = 8;
    _engine._bridges[1][4]._sides = DirectionUp;
    _engine._test_mode = true;
    EXPECT_EQ(Check({1, 4}, {2}), "");
    EXPECT_EQ(Shoot({1, 4}, 1, {2}), "8");
    EXPECT_EQ(_engine._bridges[1][4]._value, 0);
    _engine._test_mode = false;
    At(1, 6, 2)._flags = 0; // the battery, second in the stack
    EXPECT_EQ(Shoot({1, 4}, 1, {2}), "Fire had no effect\nRange = 2 Modifier = 0\nFire =  150\n");
    // Both shots cost a point of artillery ammunition, even the second one, which found nothing
    // left to destroy.
    EXPECT_EQ(_engine._artillery_ammo[0], 98);
}

TEST_F(FireWorld, AmmunitionRunsLowThenOut)
{
    Place("2.3", 1, 4, DirectionDown);
    _engine._pdata._ammo_loss_die = 1;
    // With a die of 1 this range is hit at each shot, so the unit goes from full to low and then
    // to out of ammunition in two steps.
    _engine._pdata._infantry_ammo_loss = {1, 1};
    Shoot({1, 4});
    EXPECT_EQ(_ammo, "1 firing unit with low ammunition\n");
    EXPECT_TRUE(At(1, 6, 0).Has(CounterLowAmmo));
    // A unit low on ammunition may not fire in the offensive phase of its own turn. Without the
    // change of phase, the empty answer expected after clearing CounterFired would not come.
    _engine.SetPhase(DefensiveFirePhase);
    EXPECT_EQ(Check({1, 4}), "Cannot fire using unit that has already fired");
    At(1, 6, 0).ClearFlags(CounterFired);
    EXPECT_EQ(Check({1, 4}), "");
    Shoot({1, 4});
    EXPECT_EQ(_ammo, "1 firing unit out of ammunition\n");
    At(1, 6, 0).ClearFlags(CounterFired);
    EXPECT_EQ(Check({1, 4}), "Units with no ammo cannot fire");
}

TEST_F(FireWorld, ScatterStaysWithinTwoHexes)
{
    for (int i = 0; i < 500; ++i) {
        HexCoord hex(4, 4);
        _engine.ScatterHex(hex);
        EXPECT_LE(HexDistance(hex, HexCoord(4, 4)), 2);
        // In the corner, scattering could lead off the map, so this hex is checked for staying on
        // it.
        HexCoord corner(0, 0);
        _engine.ScatterHex(corner);
        EXPECT_TRUE(_engine.IsOnMap(corner._x, corner._y));
    }
    String ammo;
    int units[] = {1};
    _engine._test_mode = true;
    // The only unit here is the firer at (1, 6), at least four hexes from (5, 5). Even a shot that
    // scatters by two hexes finds nobody to hit.
    EXPECT_STREQ(_engine.IndirectFireAtHex({1, 6}, {5, 5}, units, 1, ammo).Text(), "No Effect");
}

TEST_F(FireWorld, LeadersAloneMayFall)
{
    Place("2.1", 1, 4);
    _engine._pdata._leader_loss_die = 1;
    // A die of 1 cannot fall into {0, 0} but falls into {1, 1}, so a leader who fails to escape
    // the check is killed and not wounded.
    _engine._pdata._leader_loss[LeaderFireWound] = {0, 0};
    _engine._pdata._leader_loss[LeaderFireKill] = {1, 1};
    _engine._test_mode = true;
    // 45 casualties' worth of fire: the check passes 45 / 95 of the time.
    std::string text;
    // One shot may well miss, with a chance of 50 / 95. Twenty misses in a row come to about three
    // in a million, and the fixed seed makes the run repeatable.
    for (int i = 0; i < 20 && text.empty(); ++i) {
        At(1, 6, 0)._flags = 0;
        const std::string result = Shoot({1, 4});
        if (result != "No Effect") text = result;
    }
    EXPECT_EQ(text, "Killed: Gen. Vale\n");
    EXPECT_EQ(StackSize(1, 4), 0);
    EXPECT_EQ(_engine._fallen.Count(), 1);
}

TEST_F(FireWorld, IndirectFireNeedsDesignatedWeaponsOutOfSight)
{
    Place("2.3", 1, 2, DirectionDown);
    _engine.SetTerrain(1, 4, TerrainForest);
    int rifles[] = {1};
    // Rifles are not designated for indirect fire, so the answer is no even though the forest
    // hides the target; an empty selection gives no as well.
    EXPECT_FALSE(_engine.NeedsIndirectFire(rifles, 1, {1, 6}, {1, 2}));
    EXPECT_FALSE(_engine.NeedsIndirectFire(rifles, 0, {1, 6}, {1, 2}));
    EXPECT_EQ(Check({1, 2}), "Line-Of-Sight is blocked by terrain at (1, 4)");
    EXPECT_STREQ(_engine.CheckIndirectFire({1, 6}, {1, 2}, rifles, 1).Text(),
                 "Only designated units may fire indirect");
}

// The target at (1, 4) is fired on from (1, 6) below it: its Down hexside faces the firer.
TEST_F(FireWorld, TerrainModifiersOnTheSidesFacingTheFirer)
{
    Pdata &p = _engine._pdata;
    // All modifiers are percentages and negative here, so cover lowers the fire value. The amounts
    // differ, which lets a sum show what it is made of.
    p._terrain_combat[TerrainForest] = -25;
    p._hexside_combat[LayerStone] = -35;
    p._hexside_combat[LayerEmbank] = -20;
    p._breastworks_combat = -30;
    p._abatis_fire = -10;
    p._trench_fire = -40;
    p._elevation_combat = -15;
    Counter &target = Place("2.3", 1, 4, DirectionDown);
    // Captures the target by reference, so changes made to the counter below show up in the next
    // call.
    const auto modifier = [&] {
        return _engine.TerrainFireModifier({1, 6}, {1, 4}, target);
    };
    EXPECT_EQ(modifier(), 0);
    _engine.SetTerrain(1, 4, TerrainForest);
    EXPECT_EQ(modifier(), -25);
    _engine.GetHex(1, 4).SetFeature(DirectionUp, LayerStone); // the far side: no cover
    EXPECT_EQ(modifier(), -25);
    _engine.GetHex(1, 4).SetFeature(DirectionDown, LayerStone);
    // Forest and wall add up: -25 - 35 = -60.
    EXPECT_EQ(modifier(), -60);
    target._movement_used = 2; // a wall helps only units that stood still
    EXPECT_EQ(modifier(), -25);
    _engine.GetHex(1, 4).SetFeature(DirectionDown, LayerEmbank);
    // The embankment still counts for a unit that has moved, unlike the wall: -25 - 20 = -45.
    EXPECT_EQ(modifier(), -45);
    target._movement_used = 0;
    _engine.AddBreastworks(1, 4, DirectionDown);
    EXPECT_EQ(modifier(), -90); // -25 - 35 - 20 - 30, floored at -90
    _engine.SetTerrain(1, 4, TerrainClear);
    // Without the forest the sum is -35 - 20 - 30 = -85, just above the floor, so the full sum
    // shows again.
    EXPECT_EQ(modifier(), -85);
    // Clears wall, embankment and breastworks, so that trench and abatis can be measured alone.
    _engine.GetHex(1, 4).StoreFeature(LayerStone, DirectionSet(0));
    _engine.GetHex(1, 4).StoreFeature(LayerEmbank, DirectionSet(0));
    _engine.SetBreastworks(1, 4, DirectionNone);
    _engine.SetHexFlags(1, 4, HexTrench);
    EXPECT_EQ(modifier(), -40);
    _engine.SetHexFlags(1, 4, HexAbatis); // abatis counts instead of the trench
    EXPECT_EQ(modifier(), -10);
    _engine.ClearHexFlags(1, 4, HexAbatis | HexTrench);
    _engine.SetElevationLevel(1, 4, 1);
    EXPECT_EQ(modifier(), -15);
    _engine.SetElevationLevel(1, 4, 5); // at most two levels count
    // Two levels at -15 each; the other three add nothing.
    EXPECT_EQ(modifier(), -30);
}

TEST_F(FireWorld, FormationModifiersAndTheFlank)
{
    Pdata &p = _engine._pdata;
    p._enfilade_modifier = 50;
    p._cavalry_fire_modifier = 20;
    Counter &facing = Place("2.3", 1, 4, DirectionDown);
    EXPECT_EQ(_engine.TargetFormationModifier({1, 6}, {1, 4}, facing), 0);
    EXPECT_FALSE(facing.Has(CounterOffFront));
    facing._facing = DirectionUp; // fired on from behind
    EXPECT_EQ(_engine.TargetFormationModifier({1, 6}, {1, 4}, facing), 50);
    // The call does more than return a number: it marks a target hit from off its front. The flag
    // is cleared before the column case, which must not set it.
    EXPECT_TRUE(facing.Has(CounterOffFront));
    facing.ClearFlags(CounterOffFront);
    facing.SetFlags(CounterColumn); // a column is enfiladed from any side, but not off its front
    EXPECT_EQ(_engine.TargetFormationModifier({1, 6}, {1, 4}, facing), 50);
    EXPECT_FALSE(facing.Has(CounterOffFront));

    Counter &horse = Place("2.2", 3, 4, DirectionDown, CounterColumn);
    // Mounted cavalry has a modifier of its own, 20, which is used in place of the 50 for
    // enfilade.
    EXPECT_EQ(_engine.TargetFormationModifier({3, 6}, {3, 4}, horse), 20);
    // Faces away from the firer and is in column as well; the modifier is 50 once, not twice, and
    // the off-front mark stays unset.
    Counter &guns = Place("2.4", 5, 4, DirectionUp, CounterColumn);
    EXPECT_EQ(_engine.TargetFormationModifier({5, 6}, {5, 4}, guns), 50);
    EXPECT_FALSE(guns.Has(CounterOffFront));
}

TEST_F(FireWorld, AWornGunboatSinksUnderAnyFire)
{
    Counter &boat = Place("3", 1, 4, DirectionDown); // 2 boats: f = 0.5, sunk from 500
    // Puts the boat right at the sinking point, so plain rifle fire is enough to finish it.
    boat._fatigue = 500;
    _engine._test_mode = true;
    EXPECT_EQ(Shoot({1, 4}), "10 Guns, Ship sunk");
    EXPECT_EQ(StackSize(1, 4), 0);
    EXPECT_EQ(_engine._lost_gunboats[1], 1);
}

TEST_F(FireWorld, IndirectFireOnlyTires)
{
    // Reaches from range 2 to 8. The target is four hexes away, well inside.
    std::istringstream mortar("d 2 1.0 9 0 -1\n$\n");
    ASSERT_TRUE(_engine._pdata.WeaponRead(mortar));
    // The cast holds because this label names a unit. The weapon is changed on the item, so it
    // applies to the counter placed below.
    static_cast<UnitItem *>(Find("1.2.2.4"))->_weapon = 'd';
    _engine._pdata._max_fatigue = 900;
    Place("1.2.2.4", 1, 6, DirectionUp); // position 2
    Counter &georgia = Place("2.3", 1, 2, DirectionDown);
    _engine.SetTerrain(1, 4, TerrainForest); // out of sight: only indirect fire reaches
    int battery[] = {2};
    EXPECT_TRUE(_engine.NeedsIndirectFire(battery, 1, {1, 6}, {1, 2}));
    EXPECT_STREQ(_engine.CheckIndirectFire({1, 6}, {1, 2}, battery, 1).Text(), "");
    String ammo;
    const std::string text = _engine.IndirectFireAtHex({1, 6}, {1, 2}, battery, 1, ammo).Text();
    EXPECT_EQ(text, "Target unit: 8th Georgia at (1, 2)\nFire increased fatigue of target unit\n");
    // Indirect fire costs the target no men, it adds fatigue, yet it still uses up one point of
    // artillery ammunition.
    EXPECT_EQ(georgia._strength, 300);
    EXPECT_GT(georgia._fatigue, 0);
    EXPECT_EQ(_engine._artillery_ammo[0], 99);
}
