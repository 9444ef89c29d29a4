/*
 * Checks how the computer opponent's planner spreads formations around an objective. Pure
 * functions come first: finding the outermost taken hexes for a direction of approach, then
 * shifting them outwards by a width. Frontage joins the two and adds clamping, terrain and
 * objective rules, and the choosers pair a flank hex with the nearest fit formation. The
 * deployment tests run the whole chain on a division, where each hex given out becomes part of the
 * front from which the next flanks are found. Assessments and enemy distances are computed from
 * the counters on the map, so the fixtures refresh them after placing units.
 */
#include "src/Base/Hex.h"
#include "tests/src/Ai/ControlBattle.h"

#include <gtest/gtest.h>

namespace {

List<HexCoord> HexList(std::initializer_list<HexCoord> hexes)
{
    List<HexCoord> list;
    for (const HexCoord &hex : hexes)
        list.Append(hex);
    return list;
}

// ---- flank hexes and the shift table

TEST(ControlFrontage, FlankHexesAreTheOutermostTakenHexesForTheOctant)
{
    // The objective (4, 4) competes with the taken hexes. Octant 0 keeps it as the left flank
    // although (3, 6) lies in a smaller column, while octant 1 picks (3, 6), so a flank is not
    // simply the extreme column. In octants 2 and 3 left and right change places, as the front is
    // seen from the other side.
    const List<HexCoord> taken = HexList({{5, 5}, {3, 6}, {7, 4}});
    const struct
    {
        int octant;
        HexCoord left;
        HexCoord right;
    } cases[] = {
        {0, {4, 4}, {7, 4}}, {1, {3, 6}, {7, 4}}, {2, {7, 4}, {3, 6}}, {3, {7, 4}, {3, 6}},
        {4, {4, 4}, {7, 4}}, {5, {3, 6}, {4, 4}}, {6, {7, 4}, {3, 6}}, {7, {3, 6}, {4, 4}},
    };
    for (const auto &c : cases) {
        HexCoord left;
        HexCoord right;
        Control::FlankHexes(c.octant, 4, 4, taken, left, right);
        EXPECT_EQ(left, c.left) << c.octant;
        EXPECT_EQ(right, c.right) << c.octant;
    }
    // Strict comparisons: of two equal candidates the first stays.
    HexCoord left;
    HexCoord right;
    Control::FlankHexes(0, 4, 4, HexList({{5, 5}, {5, 6}}), left, right);
    EXPECT_EQ(right, HexCoord(5, 5));
    // Nothing taken: both flanks on the objective.
    Control::FlankHexes(3, 4, 4, List<HexCoord>(), left, right);
    EXPECT_EQ(left, HexCoord(4, 4));
    EXPECT_EQ(right, HexCoord(4, 4));
}

// Width 5: u = 2, v = 3, from (10, 10).
TEST(ControlFrontage, ShiftTable)
{
    // One flank moves the full width along a row or column; the other is split into u = width / 2
    // rounded down and v = the rest. In octant 0 the formation is below, at larger y: defending
    // bends the left flank back towards it, (10 - 2, 10 + 3) = (8, 13), and attacking pushes the
    // right flank forward, (10 + 2, 10 - 3) = (12, 7). Octants 4 to 7 run along columns, so there
    // v goes to x and u to y, as in (13, 8).
    const struct
    {
        int octant;
        bool attack;
        HexCoord left;
        HexCoord right;
    } cases[] = {
        {0, false, {8, 13}, {15, 10}}, {0, true, {5, 10}, {12, 7}},  {1, false, {5, 10}, {12, 13}},
        {1, true, {8, 7}, {15, 10}},   {2, false, {15, 10}, {8, 7}}, {2, true, {12, 13}, {5, 10}},
        {3, false, {12, 7}, {5, 10}},  {3, true, {15, 10}, {8, 13}}, {4, false, {10, 15}, {13, 8}},
        {4, true, {7, 12}, {10, 5}},   {5, false, {7, 8}, {10, 15}}, {5, true, {10, 5}, {13, 12}},
        {6, false, {13, 12}, {10, 5}}, {6, true, {10, 15}, {7, 8}},  {7, false, {10, 5}, {7, 12}},
        {7, true, {13, 8}, {10, 15}},
    };
    for (const auto &c : cases) {
        HexCoord left(10, 10);
        HexCoord right(10, 10);
        Control::ShiftFlanks(c.octant, c.attack, 5, left, right);
        EXPECT_EQ(left, c.left) << c.octant << ' ' << c.attack;
        EXPECT_EQ(right, c.right) << c.octant << ' ' << c.attack;
    }
}

// The widths come to one and a half times a command distance, rounded down: the brigade distance
// for brigades and divisions, the division distance for corps and armies. Side 0 gives 4 * 3 / 2 =
// 6 and 6 * 3 / 2 = 9; side 1 gives 3 * 3 / 2 = 4 and 5 * 3 / 2 = 7. An army under an army plan
// gets double, with the rounding left to the end: side 1 expects 15, not 2 * 7 = 14. A corps is
// not widened by the plan.
TEST(ControlFrontage, WidthFromTheCommandDistances)
{
    ControlBattle battle(20, 20);
    const struct
    {
        int side;
        int echelon;
        bool army_plan;
        int width;
    } cases[] = {
        {0, ItemBrigade, false, 6}, {0, ItemDivision, false, 6}, {0, ItemCorps, false, 9},
        {0, ItemArmy, false, 9},    {0, ItemArmy, true, 18},     {0, ItemCorps, true, 9},
        {1, ItemBrigade, false, 4}, {1, ItemCorps, false, 7},    {1, ItemArmy, true, 15},
    };
    for (const auto &c : cases) {
        // Set for every case, because the battle is shared and the flag would otherwise carry over
        // from the case before.
        battle._army_plan = c.army_plan;
        CompoundItem *formation = battle.NewFormation(c.side, c.echelon);
        Order order(formation, OrderDefend, 5, 5, -1, -1, -1, -1, Counter(), -1, -1, 0);
        EXPECT_EQ(battle.FrontageWidth(order), c.width) << c.side << ' ' << c.echelon;
    }
}

class Frontage : public ::testing::Test
{
protected:
    Frontage()
        : _battle(20, 20)
    {
        _brigade = _battle.NewFormation(0, ItemBrigade);
    }

    // Fills _left and _right for the brigade. Its position is passed in rather than read from the
    // map, so the brigade needs no counters.
    void Flanks(int type, int ox, int oy, const List<HexCoord> &taken, bool gunboats = false)
    {
        const Order order(_brigade, type, ox, oy, -1, -1, -1, -1, Counter(), -1, -1, 0);
        // The formation stands below its objective: octant 0.
        _battle.Frontage(order, ox, oy + 4, taken, gunboats, _left, _right);
    }

    ControlBattle _battle;
    CompoundItem *_brigade;
    HexCoord _left;
    HexCoord _right;
};

TEST_F(Frontage, NothingTakenPutsBothFlanksOnTheObjective)
{
    Flanks(OrderDefend, 10, 10, List<HexCoord>());
    EXPECT_EQ(_left, HexCoord(10, 10));
    EXPECT_EQ(_right, HexCoord(10, 10));
}

// Width 6 splits into 3 and 3, so the defender's flanks are (10 - 3, 10 + 3) and (10 + 6, 10).
TEST_F(Frontage, ExtremeAttackHalvesTheWidth)
{
    const List<HexCoord> taken = HexList({{10, 10}});
    // Brigade width 6.
    Flanks(OrderDefend, 10, 10, taken);
    EXPECT_EQ(_left, HexCoord(7, 13));
    EXPECT_EQ(_right, HexCoord(16, 10));
    Flanks(OrderAttack, 10, 10, taken);
    EXPECT_EQ(_left, HexCoord(4, 10));
    EXPECT_EQ(_right, HexCoord(13, 7));
    // Half of 6 is 3, which splits unevenly into u = 1 and v = 2: the right flank is (10 + 1, 10 -
    // 2) = (11, 8) and the left one (10 - 3, 10) = (7, 10).
    Flanks(OrderAttackExtreme, 10, 10, taken);
    EXPECT_EQ(_left, HexCoord(7, 10));
    EXPECT_EQ(_right, HexCoord(11, 8));
}

// Each coordinate is clamped by itself. The attack's left flank would be (1 - 6, 18) = (-5, 18)
// and becomes (0, 18); the defence's would be (14, 21) and (23, 18) and become (14, 19) and (19,
// 18).
TEST_F(Frontage, FlanksAreClampedIntoTheMap)
{
    Flanks(OrderAttack, 1, 18, HexList({{1, 18}}));
    EXPECT_EQ(_left, HexCoord(0, 18));
    EXPECT_EQ(_right, HexCoord(4, 15));
    Flanks(OrderDefend, 17, 18, HexList({{17, 18}}));
    EXPECT_EQ(_left, HexCoord(14, 19));
    EXPECT_EQ(_right, HexCoord(19, 18));
}

TEST_F(Frontage, WaterFlankFallsBackToTheObjectiveUnlessGunboatsMarshAlways)
{
    const List<HexCoord> taken = HexList({{10, 10}});
    // These are exactly the two hexes a width 6 defence of (10, 10) shifts to, water on the right
    // and marsh on the left, so each flank tests one terrain.
    _battle.SetTerrainAt(16, 10, TerrainWater);
    _battle.SetTerrainAt(7, 13, TerrainMarsh);
    Flanks(OrderDefend, 10, 10, taken);
    EXPECT_EQ(_right, HexCoord(10, 10));
    EXPECT_EQ(_left, HexCoord(10, 10));
    Flanks(OrderDefend, 10, 10, taken, true);
    EXPECT_EQ(_right, HexCoord(16, 10));
    EXPECT_EQ(_left, HexCoord(10, 10));
    // A hex off the map stays unusable even with gunboats.
    EXPECT_TRUE(_battle.IsUnusableSpot(-1, 3, true));
    EXPECT_FALSE(_battle.IsUnusableSpot(3, 3, false));
}

// A negative objective of the formation's side is held on the spot.
TEST_F(Frontage, NegativeOwnObjectiveKeepsBothFlanksOnIt)
{
    // The owner matches the brigade's side. With a taken hex on the objective the flanks would
    // otherwise be (7, 13) and (16, 10), as in the width test above.
    _battle.SetObjective(10, 10, 0, -5);
    Flanks(OrderDefend, 10, 10, HexList({{10, 10}}));
    EXPECT_EQ(_left, HexCoord(10, 10));
    EXPECT_EQ(_right, HexCoord(10, 10));
}

// ---- who may join a deployment

TEST(ControlFrontage, CanJoin)
{
    ControlBattle battle(10, 10);
    CompoundItem *division = battle.NewFormation(0, ItemDivision);
    // The assessment is filled by hand, so no counters are needed: 700 of 1000 is 70 %, which is
    // enough for an attack as long as there is no army plan.
    Assess a(division);
    a._own_nominal = 1000;
    a._own_effective = 700;
    a._all_fixed = false;
    EXPECT_TRUE(battle.CanJoin(a, OrderAttack));
    battle._army_plan = true;
    // Below the division floor of 80 %: no "A" attack, but "AE" and defence.
    EXPECT_FALSE(battle.CanJoin(a, OrderAttack));
    EXPECT_TRUE(battle.CanJoin(a, OrderAttackExtreme));
    EXPECT_TRUE(battle.CanJoin(a, OrderDefend));
    // Exactly 80 % passes: the floor is inclusive.
    a._own_effective = 800;
    EXPECT_TRUE(battle.CanJoin(a, OrderAttack));
    // A formation whose units are all fixed may not even defend, however strong it is.
    a._all_fixed = true;
    EXPECT_FALSE(battle.CanJoin(a, OrderDefend));
    Assess empty(division);
    EXPECT_FALSE(battle.CanJoin(empty, OrderDefend));
    // Automated defensive fire: everyone joins in the defensive fire phase.
    battle._options = 0x400;
    // The same default assessment that was refused just above is now accepted, so this rule
    // overrides the usual grounds for refusal.
    battle.SetPhase(1);
    EXPECT_TRUE(battle.CanJoin(empty, OrderDefend));
}

// ---- the choosers

class Choosers : public ::testing::Test
{
protected:
    // The formation without units is put first in the candidates, so a chooser that merely took
    // the head of the list would be caught. The assessments are rebuilt once the brigades stand on
    // the map, since the choosers judge strength and position by them.
    Choosers()
        : _battle(20, 20)
    {
        _near = _battle.Brigade(0, nullptr, 8, 7);
        _far = _battle.Brigade(0, nullptr, 5, 5);
        _empty = _battle.NewFormation(0, ItemBrigade);
        _battle.RebuildAssessments();
        _candidates.Append(_battle.NoOrder(_empty));
        _candidates.Append(_battle.NoOrder(_far));
        _candidates.Append(_battle.NoOrder(_near));
    }

    ControlBattle _battle;
    CompoundItem *_near;
    CompoundItem *_far;
    CompoundItem *_empty;
    List<Order> _candidates;
};

// The flank is settled first, then the candidate nearest to it. Objective (7, 5) is one hex from
// (8, 5) and two from (5, 5), so the second flank wins and the brigade at (8, 7) gets it. Flanks
// of (-1, -1) mean there is none to fill, and the choice fails.
TEST_F(Choosers, ByObjectiveTakesTheFlankNearerTheObjective)
{
    FlankChoice choice;
    ASSERT_TRUE(_battle.ChooseByObjective({5, 5}, {8, 5}, _candidates, 7, 5, choice));
    EXPECT_EQ(choice._flank, HexCoord(8, 5));
    EXPECT_EQ(choice._mode, OrderModeDefendSecondNearObjective);
    EXPECT_EQ(choice._candidate->_value._formation, _near);
    ASSERT_TRUE(_battle.ChooseByObjective({5, 5}, {8, 5}, _candidates, 5, 6, choice));
    EXPECT_EQ(choice._flank, HexCoord(5, 5));
    EXPECT_EQ(choice._mode, OrderModeDefendFirstNearObjective);
    EXPECT_EQ(choice._candidate->_value._formation, _far);
    EXPECT_FALSE(_battle.ChooseByObjective({-1, -1}, {-1, -1}, _candidates, 5, 6, choice));
}

TEST_F(Choosers, ByEnemyTakesTheFlankNearerTheEnemy)
{
    _battle.Brigade(1, nullptr, 19, 5);
    // The distances were computed in the constructor for an empty map, so they must be renewed now
    // that an enemy stands on it.
    _battle.ComputeEnemyDistances();
    FlankChoice choice;
    ASSERT_TRUE(_battle.ChooseByEnemy({5, 5}, {12, 5}, _candidates, choice));
    EXPECT_EQ(choice._flank, HexCoord(12, 5));
    EXPECT_EQ(choice._mode, OrderModeDefendSecondNearEnemy);
    EXPECT_EQ(choice._candidate->_value._formation, _near);
    // With the flanks swapped the same hex wins but the mode changes from second to first: the
    // mode records which argument was chosen, not where the hex lies.
    ASSERT_TRUE(_battle.ChooseByEnemy({12, 5}, {5, 5}, _candidates, choice));
    EXPECT_EQ(choice._flank, HexCoord(12, 5));
    EXPECT_EQ(choice._mode, OrderModeDefendFirstNearEnemy);
}

// The closest pairing over both flanks wins. The brigade at (5, 5) is two hexes from (5, 7), while
// the one at (8, 7) is three away; in the second call (8, 7) is next to (8, 8), which beats any
// pairing with (1, 1).
TEST_F(Choosers, AttackerNearestAFlankWithItsMode)
{
    FlankChoice choice;
    ASSERT_TRUE(_battle.ChooseAttacker({5, 7}, {15, 5}, _candidates, choice));
    EXPECT_EQ(choice._flank, HexCoord(5, 7));
    EXPECT_EQ(choice._mode, OrderModeAttackFirstFlank);
    EXPECT_EQ(choice._candidate->_value._formation, _far);
    ASSERT_TRUE(_battle.ChooseAttacker({1, 1}, {8, 8}, _candidates, choice));
    EXPECT_EQ(choice._flank, HexCoord(8, 8));
    EXPECT_EQ(choice._mode, OrderModeAttackSecondFlank);
    EXPECT_EQ(choice._candidate->_value._formation, _near);
}

// Both flanks are valid here, so the missing strength alone makes the three choosers fail.
TEST_F(Choosers, CandidateWithoutStrengthIsNeverChosen)
{
    List<Order> only_empty;
    only_empty.Append(_battle.NoOrder(_empty));
    FlankChoice choice;
    EXPECT_FALSE(_battle.ChooseAttacker({5, 5}, {6, 6}, only_empty, choice));
    EXPECT_FALSE(_battle.ChooseByObjective({5, 5}, {6, 6}, only_empty, 5, 5, choice));
    EXPECT_FALSE(_battle.ChooseByEnemy({5, 5}, {6, 6}, only_empty, choice));
}

// ---- a whole deployment

// A division of four brigades defends (10, 10); an enemy unit stands east of the front.
class Deployment : public ::testing::Test
{
protected:
    Deployment()
        : _battle(20, 20)
    {
        _division = _battle.NewFormation(0, ItemDivision);
        _b1 = _battle.Brigade(0, _division, 10, 12);
        _b2 = _battle.Brigade(0, _division, 6, 12);
        // Left without a unit until the test decides its arm and strength.
        _b3 = _battle.NewFormation(0, ItemBrigade, _division);
        _b4 = _battle.Brigade(0, _division, 10, 16);
        _battle.Brigade(1, nullptr, 19, 10);
        _battle.ComputeEnemyDistances();
    }

    // The unit has to be placed before the assessments are rebuilt, and the subordinates collected
    // before they are deployed. A failed ASSERT here leaves this helper but not the calling test.
    void Deploy(int b3_arm, int b3_strength)
    {
        _battle.Place(_battle.NewUnit(0, _b3, b3_arm, b3_strength), 14, 12);
        _battle.RebuildAssessments();
        _order = Order(_division, OrderDefend, 10, 10, -1, -1, -1, -1, Counter(), -1, -1, 0);
        // A mode that the flank choosers do not give, so a subordinate sent along with its parent
        // can be recognised by it.
        _order._mode = OrderModeArmyDefend;
        bool changed = false;
        _battle.CollectSubordinates(_order, _list, changed);
        ASSERT_TRUE(changed);
        ASSERT_EQ(_list.Count(), 4);
        _battle.DeploySubordinates(_order, _list, changed);
    }

    ControlBattle _battle;
    CompoundItem *_division;
    CompoundItem *_b1;
    CompoundItem *_b2;
    CompoundItem *_b3;
    CompoundItem *_b4;
    Order _order;
    List<Order> _list;
};

// The first to the objective, the next two to flank hexes, the fourth with the parent.
TEST_F(Deployment, ObjectiveThenTwoFlanksThenWithTheParent)
{
    Deploy(ArmInfantry, 400);
    // Keeps the loop below within the four entries of the expected table.
    ASSERT_EQ(_list.Count(), 4);
    // The list ends up in order of placement. The brigade at (10, 12) is nearest to (10, 10) and
    // takes it, which makes (7, 13) and (16, 10) the flanks for width 6. The second choice goes by
    // the enemy at (19, 10), so (16, 10) is filled by the brigade at (14, 12). The third goes by
    // the objective again and fills (7, 13) from (6, 12). The last brigade gets the parent's hex
    // and mode.
    const struct
    {
        CompoundItem *brigade;
        HexCoord hex;
        int mode;
    } expected[] = {
        {_b1, {10, 10}, OrderModeDefendFirstNearObjective},
        {_b3, {16, 10}, OrderModeDefendSecondNearEnemy},
        {_b2, {7, 13}, OrderModeDefendFirstNearObjective},
        {_b4, {10, 10}, OrderModeArmyDefend},
    };
    const std::vector<Order> placed = Orders(_list);
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i]._formation, expected[i].brigade) << i;
        EXPECT_EQ(placed[i]._objective, expected[i].hex) << i;
        EXPECT_EQ(placed[i]._mode, expected[i].mode) << i;
        EXPECT_EQ(placed[i]._type, OrderDefend) << i;
    }
}

// From the same hex as infantry this brigade was sent to the flank (16, 10); as artillery it gets
// the parent's objective and mode instead.
TEST_F(Deployment, ArtilleryBrigadeOfAMixedDivisionGoesToTheObjective)
{
    Deploy(ArmArtillery, 6);
    const Order guns = Find(_list, _b3);
    EXPECT_EQ(guns._objective, HexCoord(10, 10));
    EXPECT_EQ(guns._mode, OrderModeArmyDefend);
}

// A subordinate that keeps its order holds its hex in the front; one without strength is dropped.
TEST_F(Deployment, KeptOrdersAreTakenAndEmptyFormationsGetNoOrder)
{
    // Makes a fifth subordinate, which is why Deploy, with its check for four, is not used here.
    CompoundItem *empty = _battle.NewFormation(0, ItemBrigade, _division);
    _battle.Place(_battle.NewUnit(0, _b3, ArmInfantry, 400), 14, 12);
    _battle.RebuildAssessments();
    Order kept = _battle.NoOrder(_b4);
    kept.Set(OrderDefend, 12, 10, OrderModeDefault, 0);
    // Filed before the collecting, so that the brigade enters the list with an order of its own;
    // without one it went to (10, 10) in the first deployment test.
    _battle.AddOrder(kept, 0);
    _order = Order(_division, OrderDefend, 10, 10, -1, -1, -1, -1, Counter(), -1, -1, 0);
    bool changed = false;
    _battle.CollectSubordinates(_order, _list, changed);
    // Collecting still lists the formation without strength; it is the deployment that drops it
    // and leaves four.
    ASSERT_EQ(_list.Count(), 5);
    changed = false;
    _battle.DeploySubordinates(_order, _list, changed);
    EXPECT_EQ(Find(_list, _b4)._objective, HexCoord(12, 10));
    for (const Order &order : Orders(_list))
        EXPECT_NE(order._formation, empty);
    EXPECT_EQ(_list.Count(), 4);
}

} // namespace
