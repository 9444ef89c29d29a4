/*
 * Checks the stages a goal passes through before a plan can use it: the list is built from the
 * map's objectives, balances and contest flags are filled in for one side, weights are derived
 * from the balances, and a goal is picked to attack or defend. Tests of weighing and picking hand
 * in goals with chosen balances instead of running the earlier stages. The picking functions
 * return pointers into the list passed to them, so results can be compared by node address.
 */
#include "src/Base/Misc.h"
#include "tests/src/Ai/ControlBattle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the list order, so comparing the result checks the sequence of the goals as well as their
// hexes.
std::vector<HexCoord> GoalHexes(const List<Goal> &goals)
{
    std::vector<HexCoord> hexes;
    for (const auto *n = goals.Head(); n != nullptr; n = n->_next)
        hexes.push_back(n->_value._hex);
    return hexes;
}

// Sets the balance and the contest flag directly, so weighing and picking can be tested without
// placing units or calling EvaluateGoals. The weight stays as the constructor leaves it; tests
// that depend on it set it or call WeighGoals first.
Goal MakeGoal(int x, int y, int owner, int balance, bool contested)
{
    Objective objective;
    objective._owner = owner;
    objective._value = {5, 5};
    Goal goal(objective, HexCoord(x, y));
    goal._balance = balance;
    goal._contested = contested;
    return goal;
}

// ---- the goal list

TEST(ControlGoals, OnlyOwnedObjectivesOfPositiveValueBecomeGoalsColumnByColumn)
{
    ControlBattle battle(10, 10);
    // Set before the objective in column 1, yet expected after it: the order comes from the map
    // columns, not from the calls.
    battle.SetObjective(2, 3, 0, 5);
    battle.SetObjective(1, 7, 1, 10);
    battle.SetObjective(4, 4, -1, 5); // no owner
    battle.SetObjective(6, 6, 1, 0);  // no value this turn
    battle.SetObjective(5, 1, 1, -3); // a negative objective
    List<Goal> goals;
    // BuildGoals has to drop this entry; if it only appended, (9, 9) would come ahead of the two
    // real goals.
    goals.Append(MakeGoal(9, 9, 0, 0, false)); // left over from an earlier priming
    battle.BuildGoals(goals);
    EXPECT_EQ(GoalHexes(goals), (std::vector<HexCoord>{{1, 7}, {2, 3}}));
    for (const auto *n = goals.Head(); n != nullptr; n = n->_next) {
        EXPECT_EQ(n->_value._balance, 0);
        EXPECT_EQ(n->_value._weight, 0.0);
        EXPECT_FALSE(n->_value._contested);
    }
    EXPECT_EQ(goals.Head()->_value.Owner(), 1);
}

TEST(ControlGoals, EffectiveStrengthOfOneUnit)
{
    ControlBattle battle(4, 4);
    CompoundItem *brigade = battle.NewFormation(0, ItemBrigade);
    Item *foot = battle.NewUnit(0, brigade, ArmInfantry, 400);
    Item *guns = battle.NewUnit(0, brigade, ArmArtillery, 6);
    // Infantry counts its men, while 6 guns count as 150, or 25 per gun. Disruption halves either
    // figure, 300 fatigue halves the 400 men as well, and 600 fatigue or a rout leaves nothing.
    const struct
    {
        Item *item;
        unsigned flags;
        int fatigue;
        int strength;
    } cases[] = {
        {foot, 0, 0, 400},           {foot, CounterDisrupted, 0, 200},
        {foot, 0, 300, 200},         {foot, CounterDisrupted, 450, 100},
        {foot, 0, 600, 0},           {foot, CounterRouted, 0, 0},
        {guns, 0, 0, 150},           {guns, CounterDisrupted, 0, 75},
        {guns, CounterSpiked, 0, 0}, {guns, CounterUncrewed, 0, 0},
    };
    for (const auto &c : cases) {
        Counter counter(c.item);
        counter._flags = c.flags;
        counter._fatigue = c.fatigue;
        EXPECT_EQ(battle.EffectiveStrength(counter), c.strength)
            << c.flags << ' ' << c.fatigue << ' ' << counter._strength;
    }
}

TEST(ControlGoals, BalanceCountsCombatUnitsOnlyWithTheSideSign)
{
    ControlBattle battle(4, 4);
    CompoundItem *brigade = battle.NewFormation(0, ItemBrigade);
    battle.NewCommander(0, brigade);
    // The commander is the brigade's only child at this point, so front() is sure to be him.
    battle.Place(brigade->_children.front().get(), 1, 1);
    battle.Place(battle.NewUnit(0, brigade, ArmInfantry, 400), 1, 1);
    battle.Place(battle.NewUnit(0, brigade, ArmArtillery, 4), 1, 1);
    // 400 men plus 4 guns at 25 make 500; the commander on the same hex adds nothing.
    EXPECT_EQ(battle.BalanceAt(0, 1, 1), 500);
    EXPECT_EQ(battle.BalanceAt(1, 1, 1), -500);
    EXPECT_EQ(battle.BalanceAt(0, 2, 2), 0);
    // Column -1 lies off the map and gives 0, just as the empty hex above does.
    EXPECT_EQ(battle.BalanceAt(0, -1, 2), 0);
}

TEST(ControlGoals, DistanceFromSide)
{
    ControlBattle battle(10, 10);
    EXPECT_EQ(battle.DistanceFromSide(0, 5, 5), Control::FarAway);
    battle.Brigade(0, nullptr, 5, 8);
    battle.Brigade(0, nullptr, 5, 2);
    // Both brigades are 3 rows away from (5, 5). From (5, 3) they are 5 and 1 away, and the
    // smaller distance counts.
    EXPECT_EQ(battle.DistanceFromSide(0, 5, 5), 3);
    EXPECT_EQ(battle.DistanceFromSide(0, 5, 3), 1);
    EXPECT_EQ(battle.DistanceFromSide(1, 5, 3), Control::FarAway);
}

// Balance within the engagement radius, contest, and defenders still on their way.
TEST(ControlGoals, EvaluateSetsBalanceContestAndDefendersOnTheirWay)
{
    ControlBattle battle(12, 12);
    battle.Data()._engagement_radius = 3;
    battle.SetObjective(5, 5, 1, 10);      // the enemy's
    battle.SetObjective(1, 1, 0, 10);      // the side's own
    battle.Brigade(0, nullptr, 5, 7, 400); // 2 steps from the enemy goal
    battle.Brigade(0, nullptr, 5, 9, 350); // 4 steps: too far
    battle.Brigade(1, nullptr, 5, 4, 300); // enemy, 1 step
    CompoundItem *marching = battle.Brigade(0, nullptr, 10, 10, 250);
    // Told to defend next to the own goal, still far away.
    battle.AddOrder(Order(marching, OrderDefend, 1, 2, 10, 10, 10, 10, Counter(), -1, -1, 0), 0);
    battle.BuildGoals(battle.GoalList());
    battle.EvaluateGoals(0, battle.GoalList());
    ASSERT_EQ(battle.GoalList().Count(), 2);
    // Goals are listed column by column, so (1, 1) comes first. Both references stay usable below
    // because EvaluateGoals updates the goals in place.
    const Goal &own = battle.GoalList().Head()->_value;
    const Goal &enemy = battle.GoalList().Head()->_next->_value;
    ASSERT_EQ(own._hex, HexCoord(1, 1));
    // 400 - 300 = 100; the 350 men at 4 steps lie outside the radius of 3.
    EXPECT_EQ(enemy._balance, 100);
    EXPECT_TRUE(enemy._contested);
    // No unit stands near (1, 1). The whole 250 comes from the marching brigade, whose order aims
    // at a hex one step from the goal.
    EXPECT_EQ(own._balance, 250);
    EXPECT_FALSE(own._contested);

    // The same goals seen by the other side: the balance turns over, its own goal is contested.
    battle.EvaluateGoals(1, battle.GoalList());
    EXPECT_EQ(enemy._balance, -100);
    EXPECT_TRUE(enemy._contested);
    // The marching brigade's order belongs to side 0 and is not counted for side 1. The earlier
    // 250 must be overwritten, not added to.
    EXPECT_EQ(own._balance, 0);
}

TEST(ControlGoals, WeightsSpanTheEnemyGoalsBalances)
{
    ControlBattle battle(10, 10);
    List<Goal> goals;
    goals.Append(MakeGoal(1, 1, 1, -500, true));
    goals.Append(MakeGoal(2, 2, 0, 900, true));
    goals.Append(MakeGoal(3, 3, 1, 1500, false));
    goals.Append(MakeGoal(4, 4, 1, 0, false));
    // A leftover weight on the side's own goal, which WeighGoals must set back to 0.
    goals.Head()->_next->_value._weight = 7.0;
    battle.WeighGoals(0, goals);
    std::vector<double> weights;
    for (const auto *n = goals.Head(); n != nullptr; n = n->_next)
        weights.push_back(n->_value._weight);
    // The enemy goals run from -500 to 1500, a span of 2000, so a balance of 0 gets (0 + 500) /
    // 2000 = 0.25. The own goal's 900 does not enter the span.
    EXPECT_EQ(weights, (std::vector<double>{0.0, 0.0, 1.0, 0.25}));

    // With one enemy goal the span is 0, and the weight is 1 instead of the result of a division
    // by zero.
    List<Goal> single;
    single.Append(MakeGoal(1, 1, 1, -300, false));
    battle.WeighGoals(0, single);
    EXPECT_EQ(single.Head()->_value._weight, 1.0);
}

TEST(ControlGoals, SingleEnemyGoalIsDrawnContestedOrNot)
{
    ControlBattle battle(10, 10);
    List<Goal> goals;
    goals.Append(MakeGoal(3, 3, 1, 0, true));
    goals.Append(MakeGoal(6, 6, 0, 0, true));
    battle.WeighGoals(0, goals);
    for (int seed = 1; seed <= 5; ++seed) {
        SetRandomSeed(seed);
        EXPECT_EQ(battle.DrawEnemyGoal(0, goals), &goals.Head()->_value) << seed;
    }
    goals.Head()->_value._contested = false;
    EXPECT_EQ(battle.DrawEnemyGoal(0, goals), &goals.Head()->_value);
    // The enemy owns nothing: no goal for an attack.
    List<Goal> own;
    own.Append(MakeGoal(6, 6, 0, 0, true));
    EXPECT_EQ(battle.DrawEnemyGoal(0, own), nullptr);
}

TEST(ControlGoals, ZeroWeightContestedGoalIsDrawnWhenTheDrawIsZero)
{
    ControlBattle battle(10, 10);
    List<Goal> goals;
    goals.Append(MakeGoal(1, 1, 1, 0, true));
    goals.Append(MakeGoal(2, 2, 1, 0, false));
    // The only contested goal has weight 0, so the contested weights add up to 0. It must still
    // win over the uncontested goal of weight 1.
    goals.Head()->_value._weight = 0.0;
    goals.Head()->_next->_value._weight = 1.0;
    SetRandomSeed(3);
    EXPECT_EQ(battle.DrawEnemyGoal(0, goals), &goals.Head()->_value);
}

// An uncontested goal's weight counts toward the contested goals after it.
TEST(ControlGoals, EarlierUncontestedWeightFavoursTheNextContestedGoal)
{
    ControlBattle battle(10, 10);
    List<Goal> goals;
    goals.Append(MakeGoal(1, 1, 1, 0, false));
    goals.Append(MakeGoal(2, 2, 1, 0, true));
    goals.Append(MakeGoal(3, 3, 1, 0, true));
    // The contested weights sum to 0 + 1 = 1, but the running sum has already reached 1 at the
    // second goal. It therefore covers the whole range of the draw, and the third goal is not
    // reached with any seed.
    goals.Head()->_value._weight = 1.0;
    goals.Head()->_next->_value._weight = 0.0;
    goals.Head()->_next->_next->_value._weight = 1.0;
    for (int seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed * 7919);
        EXPECT_EQ(battle.DrawEnemyGoal(0, goals), &goals.Head()->_next->_value) << seed;
    }
}

TEST(ControlGoals, NearestGoalToTheOtherSideFirstOfEqualWins)
{
    ControlBattle battle(12, 12);
    battle.Brigade(1, nullptr, 8, 8);
    List<Goal> goals;
    goals.Append(MakeGoal(1, 1, 0, 0, false));
    goals.Append(MakeGoal(8, 5, 0, 0, false));
    goals.Append(MakeGoal(8, 11, 0, 0, false));
    goals.Append(MakeGoal(8, 7, 1, 0, false)); // the other owner's
    // (8, 5) and (8, 11) are both 3 steps from the enemy at (8, 8), so list order decides. (8, 7)
    // is closer but has the wrong owner.
    EXPECT_EQ(battle.GoalNearestEnemy(0, goals), &goals.Head()->_next->_value);
    // Side 0 has no units here, so there is no distance to compare; side 1's only goal must be
    // returned all the same.
    EXPECT_EQ(battle.GoalNearestEnemy(1, goals), &goals.Head()->_next->_next->_next->_value);
    EXPECT_TRUE(battle.EnemyHasGoal(goals));
    goals.Head()->_next->_next->_next->_value._objective._owner = 0;
    EXPECT_FALSE(battle.EnemyHasGoal(goals));
}

TEST(ControlGoals, WeakestOwnGoalIsTheContestedOneWithTheLowestBalance)
{
    ControlBattle battle(12, 12);
    battle.Brigade(1, nullptr, 8, 8);
    List<Goal> goals;
    goals.Append(MakeGoal(1, 1, 0, 100, true));
    goals.Append(MakeGoal(2, 2, 0, -200, true));
    goals.Append(MakeGoal(3, 3, 0, -900, false)); // not contested
    goals.Append(MakeGoal(4, 4, 1, -999, true));  // the enemy's
    goals.Append(MakeGoal(5, 5, 0, 50, true));
    EXPECT_EQ(battle.WeakestOwnGoal(0, goals), &goals.Head()->_next->_value);

    // Without a contested own goal: the own goal nearest the enemy.
    for (auto *n = goals.Head(); n != nullptr; n = n->_next)
        n->_value._contested = false;
    // The goal at (4, 4) belongs to the enemy, which leaves (5, 5) as the own goal closest to (8,
    // 8).
    EXPECT_EQ(battle.WeakestOwnGoal(0, goals)->_hex, HexCoord(5, 5));

    List<Goal> none;
    none.Append(MakeGoal(4, 4, 1, 0, true));
    EXPECT_EQ(battle.WeakestOwnGoal(0, none), nullptr);
}

TEST(ControlGoals, WeakestOwnGoalTieTakesOneOfTheTied)
{
    ControlBattle battle(12, 12);
    List<Goal> goals;
    goals.Append(MakeGoal(1, 1, 0, 10, true));
    goals.Append(MakeGoal(2, 2, 0, -40, true));
    goals.Append(MakeGoal(3, 3, 0, -40, true));
    // No seed is set and either tied goal may come back, so only the shared balance is checked,
    // over several calls.
    for (int i = 0; i < 10; ++i) {
        const Goal *goal = battle.WeakestOwnGoal(0, goals);
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->_balance, -40);
    }
}

} // namespace
