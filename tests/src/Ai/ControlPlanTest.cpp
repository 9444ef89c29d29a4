/*
 * Exercises planning from the priming of the queue to the installed orders. Priming puts orders
 * for a side's top items in the queue; PlanOrders then works the queue down through the
 * subordinates and returns false when it is finished, or true when it stops to hand an order to
 * the player, who answers with PlaceOrders. Further tests call single steps directly: scripts, the
 * army plan's assignment of goals, withdrawal and the reserve. Those tests must first prepare what
 * the step reads, such as assessments, evaluated goals or enemy distances.
 */
#include "tests/src/Ai/ControlBattle.h"

#include <gtest/gtest.h>

namespace {

// The default date lies one hour before the clock set in the Plan fixture, so an entry is due
// unless a later year is given. The sequence number lets a test tell which entry was applied.
AIScriptEntry Entry(Item *item, HexCoord hex, int type, int sequence, int year = 1863)
{
    AIScriptEntry entry;
    entry._script._item = item;
    entry._script._date = Date(year, 5, 14, 7, 0);
    entry._script._hex = hex;
    entry._script._order = type;
    entry._sequence = sequence;
    return entry;
}

// Side 0 is the side to move in these tests. Both sides start with posture 2, under which priming
// neither sends top items to a goal nor replaces existing orders; tests of other postures
// overwrite it.
class Plan : public ::testing::Test
{
protected:
    Plan()
        : _battle(20, 20)
    {
        _battle.GetDate() = Date(1863, 5, 14, 8, 0);
        _battle._ai_posture = {2, 2};
    }

    // Returns the battle's own list by reference, so entries appended here are the ones the
    // planner sees, and consumed entries disappear from it.
    List<AIScriptEntry> &Scripts() { return _battle._scripts[0]._entries; }

    ControlBattle _battle;
};

// ---- spent formations

TEST(ControlPlanSpent, ThresholdsByTypeAndMakeUp)
{
    ControlBattle battle(4, 4);
    const struct
    {
        int effective;
        bool cavalry;
        bool artillery;
        int type;
        bool spent;
    } cases[] = {
        {450, false, false, OrderDefend, false}, // 45 %, infantry threshold 40
        {390, false, false, OrderDefend, true},
        {390, false, false, OrderAttackExtreme, false}, // "AE" and "DE": spent only at 0 %
        {0, false, false, OrderAttackExtreme, true},
        {5, false, false, OrderDefendExtreme, true}, // 0.5 % is 0 in whole percent
        {890, true, false, OrderAttack, true},       // cavalry threshold 90
        {900, true, false, OrderAttack, false},
        {490, false, true, OrderNone, true}, // artillery threshold 50
        {500, false, true, OrderNone, false},
    };
    for (const auto &c : cases) {
        Assess a;
        // Own and merged strength together make 1000 nominal, so an effective strength of 450 is
        // 45 %. The comparison is strict: exactly 90 % for cavalry or 50 % for artillery is not
        // yet spent.
        a._own_nominal = 600;
        a._merged_nominal = 400;
        a._own_effective = c.effective;
        a._all_cavalry = c.cavalry;
        a._all_artillery = c.artillery;
        EXPECT_EQ(battle.IsSpent(a, c.type), c.spent) << c.effective << ' ' << c.type;
    }
    // An assessment without any nominal strength has no percentage to compute and counts as not
    // spent.
    Assess empty;
    EXPECT_FALSE(battle.IsSpent(empty, OrderDefend));
}

// ---- priming

TEST_F(Plan, PrimingQueuesOneOrderPerTopItemOfTheSideToMove)
{
    CompoundItem *first = _battle.Brigade(0, nullptr, 3, 3);
    CompoundItem *second = _battle.NewFormation(0, ItemDivision);
    // This brigade belongs to the division, so it gets no queue entry of its own; the division's
    // entry stands for both.
    _battle.Brigade(0, second, 6, 6);
    _battle.Brigade(1, nullptr, 15, 15);
    _battle.PrimeOrders();
    const std::vector<Order> queued = Orders(_battle.ToPlan());
    ASSERT_EQ(queued.size(), 2U);
    EXPECT_EQ(queued[0]._formation, first);
    EXPECT_EQ(queued[1]._formation, second);
    for (const Order &order : queued) {
        EXPECT_EQ(order._type, OrderNone);
        EXPECT_EQ(order._mode, OrderModeDefault);
    }
    // The box is taken from where the brigade stands, column 3.
    EXPECT_EQ(queued[0]._box._x_min, 3);
}

TEST_F(Plan, DefendPostureSendsTopItemsToTheWeakestOwnGoal)
{
    // Posture 1 for side 0 makes priming hand out defend orders.
    _battle._ai_posture = {1, 2};
    _battle.SetObjective(4, 4, 0, 10);
    _battle.SetObjective(15, 4, 0, 10);
    CompoundItem *brigade = _battle.Brigade(0, nullptr, 1, 3);
    // Has no units on the map, so there is nothing to send and its order must stay without a type.
    CompoundItem *empty = _battle.NewFormation(0, ItemBrigade);
    _battle.Brigade(1, nullptr, 15, 6);
    _battle.PrimeOrders();
    // The enemy stands within the engagement radius of 12 of both goals, the brigade of the one
    // at (4, 4) only: the goal at (15, 4) is the weaker.
    const Order order = Find(_battle.ToPlan(), brigade);
    EXPECT_EQ(order._type, OrderDefend);
    EXPECT_EQ(order._objective, HexCoord(15, 4));
    EXPECT_EQ(Find(_battle.ToPlan(), empty)._type, OrderNone);
}

// Priming starts from the orders already installed for the side. An attack is redrawn only if its
// objective is held by the side, the posture attacks and the enemy still owns a goal; the three
// calls below change these conditions one after another.
TEST_F(Plan, ExistingTopOrdersSurvivePrimingExceptAttacksOnHeldHexes)
{
    _battle.SetObjective(10, 10, 1, 10); // the enemy still owns a goal
    CompoundItem *holder = _battle.Brigade(0, nullptr, 3, 3);
    CompoundItem *keeper = _battle.Brigade(0, nullptr, 5, 5);
    Order attack = _battle.NoOrder(holder);
    attack.Set(OrderAttack, 3, 3, OrderModeDefault, 0); // a hex the side holds
    _battle.AddOrder(attack, 0);
    Order defend = _battle.NoOrder(keeper);
    defend.Set(OrderDefend, 5, 5, OrderModeDefault, 0);
    _battle.AddOrder(defend, 0);

    // Posture 2: nothing is replaced.
    _battle.PrimeOrders();
    EXPECT_EQ(Find(_battle.ToPlan(), holder)._type, OrderAttack);
    EXPECT_EQ(Find(_battle.ToPlan(), keeper)._type, OrderDefend);

    // An attacking posture draws a new goal for the attack whose objective is held.
    _battle._ai_posture = {3, 2};
    _battle.PrimeOrders();
    const Order fresh = Find(_battle.ToPlan(), holder);
    EXPECT_EQ(fresh._type, OrderAttack);
    EXPECT_EQ(fresh._objective, HexCoord(10, 10));
    // The keeper's objective is held by its own side too, but a defend order is meant to stay on
    // such a hex.
    EXPECT_EQ(Find(_battle.ToPlan(), keeper)._objective, HexCoord(5, 5));

    // Without an enemy goal the attack stays.
    _battle.SetObjective(10, 10, 0, 10);
    // The objective falls back from (10, 10) to (3, 3), which shows that the redrawn attack went
    // only into the queue and left the installed order as it was.
    _battle.PrimeOrders();
    EXPECT_EQ(Find(_battle.ToPlan(), holder)._objective, HexCoord(3, 3));
}

// ---- planning

TEST_F(Plan, EmptyQueueOnlyRunsTheFinalSteps)
{
    Order order;
    List<Order> list;
    // Cleared first, so that finding it set afterwards shows that PlanOrders set it even with
    // nothing to plan.
    _battle.SetResetBeforeSearch(false);
    EXPECT_FALSE(_battle.PlanOrders(order, list));
    EXPECT_TRUE(_battle.ResetBeforeSearch());
    EXPECT_EQ(_battle.Orders().Orders(0).Count(), 0);
}

// Only the division is queued, yet three orders end up installed: its own, and one for each
// brigade, derived from the division's defend order.
TEST_F(Plan, PlanningInstallsTheQueueTopDown)
{
    CompoundItem *division = _battle.NewFormation(0, ItemDivision);
    CompoundItem *b1 = _battle.Brigade(0, division, 5, 8);
    CompoundItem *b2 = _battle.Brigade(0, division, 9, 8);
    _battle.RebuildAssessments();
    Order top = _battle.NoOrder(division);
    top.Set(OrderDefend, 7, 5, OrderModeDefault, 0);
    _battle.Queue(top);
    Order order;
    List<Order> list;
    EXPECT_FALSE(_battle.PlanOrders(order, list));
    EXPECT_EQ(_battle.ToPlan().Count(), 0);
    const List<Order> &orders = _battle.Orders().Orders(0);
    EXPECT_EQ(orders.Count(), 3);
    EXPECT_EQ(_battle.OrderOf(division)._objective, HexCoord(7, 5));
    EXPECT_EQ(_battle.OrderOf(b1)._type, OrderDefend);
    EXPECT_EQ(_battle.OrderOf(b2)._type, OrderDefend);
    // The cursor sits on the first order.
    EXPECT_EQ(_battle.CurrentOrder(), orders.Head());
}

// A formation commanded by a leader the player picked is handed out, then placed by the player.
TEST_F(Plan, ManualLeaderOrderIsHandedOutAndPlacingContinues)
{
    CompoundItem *division = _battle.NewFormation(0, ItemDivision);
    Item *general = _battle.NewCommander(0, division);
    _battle.Place(general, 7, 9);
    CompoundItem *b1 = _battle.Brigade(0, division, 5, 8);
    CompoundItem *b2 = _battle.Brigade(0, division, 9, 8);
    // Brigades with leaders of their own do not borrow the general.
    _battle.Place(_battle.NewCommander(0, b1), 5, 8);
    _battle.Place(_battle.NewCommander(0, b2), 9, 8);
    List<Item *> leaders;
    leaders.Append(general);
    // Handing the general to the player also primes the queue, as the count below shows without a
    // call to PrimeOrders. The side no longer counts as an AI side, although its other leaders are
    // still planned for.
    _battle.SetCommanderControl(0, leaders);
    EXPECT_TRUE(_battle.IsManualLeader(general));
    EXPECT_FALSE(_battle.IsAISide(0));
    ASSERT_EQ(_battle.ToPlan().Count(), 1);
    EXPECT_EQ(_battle.ToPlan().Head()->_value._commander._item, general);

    Order order;
    List<Order> list;
    _battle.SetResetBeforeSearch(false);
    // True means that planning has paused: the order is the one for the player to decide, and the
    // list holds a blank order for each of the two brigades.
    ASSERT_TRUE(_battle.PlanOrders(order, list));
    EXPECT_TRUE(_battle.ResetBeforeSearch());
    EXPECT_EQ(order._formation, division);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Find(list, b1)._type, OrderNone);
    // The order stays queued until PlaceOrders answers it, so an interrupted turn can ask for it
    // again.
    EXPECT_EQ(_battle.ToPlan().Count(), 1);
    // Asking again hands out the same order: nothing was consumed.
    Order again;
    ASSERT_TRUE(_battle.PlanOrders(again, list));
    EXPECT_EQ(again._formation, division);

    // The player tells the division to attack (12, 3) and leaves the brigades without orders.
    order.Set(OrderAttack, 12, 3, OrderModeDefault, 0);
    // Installs the division's order and queues its two subordinates in its place, which takes the
    // queue from 1 entry to 2.
    _battle.PlaceOrders(order, list);
    EXPECT_EQ(_battle.ToPlan().Count(), 2);
    EXPECT_EQ(_battle.OrderOf(division)._type, OrderAttack);
    EXPECT_EQ(_battle.Orders().Orders(0).Head()->_value._formation, division);

    // The brigades' leaders are not the player's: planning now runs to the end.
    EXPECT_FALSE(_battle.PlanOrders(order, list));
    EXPECT_EQ(_battle.ToPlan().Count(), 0);
    // The player's blank orders are respected: the planner does not derive an attack for the
    // brigades from the division's own.
    EXPECT_EQ(_battle.OrderOf(b1)._type, OrderNone);
    EXPECT_EQ(_battle.OrderOf(b2)._type, OrderNone);
}

// ---- scripts

TEST_F(Plan, DueFormationScriptsApplyInListOrderAndAreConsumed)
{
    // Entries 1 and 3 both name this brigade and are both due, so the later one in the list
    // overwrites the earlier. Entry 2 names another formation and entry 4 is not due, so these two
    // remain, in their old order.
    CompoundItem *brigade = _battle.Brigade(0, nullptr, 5, 5);
    CompoundItem *other = _battle.Brigade(0, nullptr, 8, 8);
    Scripts().Append(Entry(brigade, {3, 3}, OrderAttack, 1));
    Scripts().Append(Entry(other, {4, 4}, OrderDefend, 2));
    Scripts().Append(Entry(brigade, {6, 2}, OrderDefendExtreme, 3));
    Scripts().Append(Entry(brigade, {9, 9}, OrderAttack, 4, 1864)); // not yet due
    _battle.RebuildAssessments();
    Order order = _battle.NoOrder(brigade);
    bool changed = false;
    _battle.ApplyFormationScripts(order, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(order._type, OrderDefendExtreme);
    EXPECT_EQ(order._objective, HexCoord(6, 2));
    EXPECT_EQ(order._mode, OrderModeScript);
    EXPECT_EQ(order._sequence, 3);
    ASSERT_EQ(Scripts().Count(), 2);
    EXPECT_EQ(Scripts().Head()->_value._script._item, other);
    EXPECT_EQ(Scripts().Head()->_next->_value._sequence, 4);
}

// Compares the two kinds of script entry when the player commands the formation above: a formation
// entry is removed without being applied, while a unit entry stays in the list. Units outside the
// player's command are scripted as usual.
TEST_F(Plan, ScriptsUnderAManualLeader)
{
    CompoundItem *division = _battle.NewFormation(0, ItemDivision);
    Item *general = _battle.NewCommander(0, division);
    _battle.Place(general, 7, 9);
    CompoundItem *brigade = _battle.Brigade(0, division, 5, 8);
    Item *unit = brigade->_children.front().get();
    CompoundItem *free = _battle.Brigade(0, nullptr, 12, 12);
    Item *free_unit = free->_children.front().get();
    List<Item *> leaders;
    leaders.Append(general);
    _battle.SetCommanderControl(0, leaders);
    _battle.RebuildAssessments();
    Order top = _battle.NoOrder(division);
    ASSERT_EQ(top._commander._item, general);
    _battle.AddOrder(top, 0);
    EXPECT_TRUE(_battle.UnderManualLeader(brigade));
    EXPECT_FALSE(_battle.UnderManualLeader(free));

    // A formation entry is lost without effect.
    Scripts().Append(Entry(brigade, {3, 3}, OrderAttack, 1));
    Order order = _battle.NoOrder(brigade);
    bool changed = false;
    _battle.ApplyFormationScripts(order, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(order._type, OrderNone);
    // The entry is gone although nothing changed, so it cannot take effect later if the player
    // gives up the general.
    EXPECT_EQ(Scripts().Count(), 0);

    // A unit entry waits; one outside the player's command is installed first and consumed.
    Scripts().Append(Entry(unit, {4, 4}, OrderDefend, 2));
    Scripts().Append(Entry(free_unit, {11, 11}, OrderAttack, 5));
    _battle.ApplyUnitScripts();
    ASSERT_EQ(Scripts().Count(), 1);
    EXPECT_EQ(Scripts().Head()->_value._script._item, unit);
    const Order scripted = _battle.OrderOf(free_unit);
    EXPECT_EQ(scripted._type, OrderAttack);
    EXPECT_EQ(scripted._objective, HexCoord(11, 11));
    EXPECT_EQ(scripted._mode, OrderModeScript);
    // The scripted unit's order goes ahead of the division's order that was installed earlier.
    EXPECT_EQ(_battle.Orders().Orders(0).Head()->_value._formation, free_unit);
}

// ---- army plan

// Every goal drawn lies on a hex the side holds: the assignment still ends, each subordinate
// assigned at most once.
TEST_F(Plan, AttackAssignmentEndsWhenEveryGoalIsHeld)
{
    // There is a single goal, so every draw returns it, and it is already held. A loop that kept
    // drawing until it found an open goal would not end; here the nearer corps is assigned once
    // and the other keeps its order unchanged.
    _battle._army_plan = true;
    CompoundItem *army = _battle.NewFormation(0, ItemArmy);
    CompoundItem *near = _battle.NewFormation(0, ItemCorps, army);
    CompoundItem *far = _battle.NewFormation(0, ItemCorps, army);
    _battle.Brigade(0, near, 10, 9);
    _battle.Brigade(0, far, 2, 2);
    _battle.Brigade(0, nullptr, 10, 10); // holds the enemy's goal
    _battle.SetObjective(10, 10, 1, 10);
    _battle.RebuildAssessments();
    // The order of these calls matters: BuildGoals starts goals with balance and weight 0,
    // EvaluateGoals fills in the balances, and WeighGoals turns them into the weights used by the
    // draw.
    _battle.BuildGoals(_battle.GoalList());
    _battle.EvaluateGoals(0, _battle.GoalList());
    _battle.WeighGoals(0, _battle.GoalList());
    List<Order> list;
    for (CompoundItem *corps : {near, far}) {
        Order order = _battle.NoOrder(corps);
        order.Set(OrderAttack, 10, 10, OrderModeDefault, 0);
        list.Append(order);
    }
    Order order = _battle.NoOrder(army);
    order.Set(OrderAttack, 10, 10, OrderModeDefault, 0);
    _battle.AssignAttackGoals(order, list);
    EXPECT_EQ(Find(list, near)._mode, OrderModeArmyAttack);
    EXPECT_EQ(Find(list, far)._mode, OrderModeDefault);
}

// Here the goal is still open, since only an enemy brigade stands near it. The assignment must
// stop after the first corps instead of sending the far one to the same hex.
TEST_F(Plan, AttackAssignmentStopsAtASubordinateWithAnOpenObjective)
{
    _battle._army_plan = true;
    CompoundItem *army = _battle.NewFormation(0, ItemArmy);
    CompoundItem *near = _battle.NewFormation(0, ItemCorps, army);
    CompoundItem *far = _battle.NewFormation(0, ItemCorps, army);
    _battle.Brigade(0, near, 10, 6);
    _battle.Brigade(0, far, 2, 2);
    _battle.Brigade(1, nullptr, 10, 3);
    _battle.SetObjective(10, 4, 1, 10);
    _battle.RebuildAssessments();
    _battle.BuildGoals(_battle.GoalList());
    _battle.EvaluateGoals(0, _battle.GoalList());
    _battle.WeighGoals(0, _battle.GoalList());
    List<Order> list;
    list.Append(_battle.NoOrder(near));
    list.Append(_battle.NoOrder(far));
    Order order = _battle.NoOrder(army);
    order.Set(OrderAttack, 10, 4, OrderModeDefault, 0);
    _battle.AssignAttackGoals(order, list);
    // The near corps takes the goal; drawn again, the goal's nearest is that corps: the end.
    const Order assigned = Find(list, near);
    EXPECT_EQ(assigned._type, OrderAttack);
    EXPECT_EQ(assigned._objective, HexCoord(10, 4));
    EXPECT_EQ(assigned._mode, OrderModeArmyAttack);
    EXPECT_EQ(Find(list, far)._type, OrderNone);
}

// A corps made up of cavalry alone does not defend by itself: a second corps is sent to a
// contested goal, and a third is left without an order.
TEST_F(Plan, DefendAssignmentGivesCavalryACompanion)
{
    _battle._army_plan = true;
    CompoundItem *army = _battle.NewFormation(0, ItemArmy);
    CompoundItem *horse = _battle.NewFormation(0, ItemCorps, army);
    CompoundItem *foot = _battle.NewFormation(0, ItemCorps, army);
    CompoundItem *spare = _battle.NewFormation(0, ItemCorps, army);
    CompoundItem *cavalry = _battle.NewFormation(0, ItemBrigade, horse);
    _battle.Place(_battle.NewUnit(0, cavalry, ArmCavalry, 300), 5, 5);
    _battle.Brigade(0, foot, 14, 5);
    _battle.Brigade(0, spare, 18, 18);
    // 14 columns from the goal at (5, 4), outside the engagement radius of 12, but 5 columns from
    // the one at (14, 4). Only the latter is therefore contested.
    _battle.Brigade(1, nullptr, 19, 3);
    _battle.SetObjective(5, 4, 0, 10);
    _battle.SetObjective(14, 4, 0, 10);
    _battle.RebuildAssessments();
    _battle.BuildGoals(_battle.GoalList());
    // Weights are not needed in this test: they are given to enemy goals, while defending looks at
    // the own goals' contest flags.
    _battle.EvaluateGoals(0, _battle.GoalList());
    List<Order> list;
    for (CompoundItem *corps : {horse, foot, spare})
        list.Append(_battle.NoOrder(corps));
    Order order = _battle.NoOrder(army);
    order.Set(OrderDefend, 5, 4, OrderModeDefault, 0);
    _battle.AssignDefendGoals(order, list);
    EXPECT_EQ(Find(list, horse)._objective, HexCoord(5, 4));
    EXPECT_EQ(Find(list, horse)._mode, OrderModeArmyDefend);
    // The only contested own goal is the one at (14, 4); the foot corps is nearest it.
    EXPECT_EQ(Find(list, foot)._objective, HexCoord(14, 4));
    EXPECT_EQ(Find(list, foot)._type, OrderDefend);
    EXPECT_EQ(Find(list, spare)._type, OrderNone);
}

// ---- withdrawal and arrivals

// One column of hexes: the only way from the enemy is down the column.
TEST(ControlPlanWithdraw, SpentBrigadeFallsBackToContactDistance)
{
    // Contact distance is 5 here. The enemy is at row 8, so a spent brigade at row 10 has to go
    // back to row 13, where the one called edge already stands.
    ControlBattle battle(1, 20);
    battle.Brigade(1, nullptr, 0, 8);
    CompoundItem *spent = battle.NewFormation(0, ItemBrigade);
    // A routed unit has an effective strength of 0, which puts the brigade under any threshold for
    // being spent.
    battle.Place(battle.NewUnit(0, spent), 0, 10, CounterRouted);
    CompoundItem *edge = battle.NewFormation(0, ItemBrigade);
    battle.Place(battle.NewUnit(0, edge), 0, 13, CounterRouted);
    // Only 3 steps from the enemy, but at full strength: closeness alone does not cause a
    // withdrawal.
    CompoundItem *fresh = battle.Brigade(0, nullptr, 0, 11);
    // Distances and assessments are taken after all units are placed; WithdrawSpent needs both to
    // tell who is spent and how far back to go.
    battle.ComputeEnemyDistances();
    battle.RebuildAssessments();
    battle.AddOrder(battle.NoOrder(spent), 0);
    battle.AddOrder(battle.NoOrder(edge), 0);
    battle.AddOrder(battle.NoOrder(fresh), 0);
    battle.WithdrawSpent();
    const Order back = battle.OrderOf(spent);
    EXPECT_EQ(back._type, OrderDefend);
    EXPECT_EQ(back._objective, HexCoord(0, 13));
    EXPECT_EQ(back._mode, OrderModeFallBack);
    // Exactly at contact distance: examined, but stays.
    EXPECT_EQ(battle.OrderOf(edge)._mode, OrderModeDefault);
    EXPECT_EQ(battle.OrderOf(fresh)._mode, OrderModeDefault);
}

// Both candidates march in column with a commander present, so the distance to the goal decides
// between them, and one brigade alone is committed.
TEST(ControlPlanWithdraw, ReserveInColumnGoesToTheThreatenedGoal)
{
    ControlBattle battle(20, 20);
    battle.SetObjective(5, 5, 0, 10);
    // 900 men against the 200 beside the goal make it contested and threatened.
    battle.Brigade(1, nullptr, 5, 3, 900);
    battle.Brigade(0, nullptr, 5, 6, 200);
    CompoundItem *near = battle.NewFormation(0, ItemBrigade);
    battle.Place(battle.NewCommander(0, near), 9, 9, CounterColumn);
    battle.Place(battle.NewUnit(0, near), 9, 9, CounterColumn);
    CompoundItem *far = battle.NewFormation(0, ItemBrigade);
    battle.Place(battle.NewCommander(0, far), 15, 15, CounterColumn);
    battle.Place(battle.NewUnit(0, far), 15, 15, CounterColumn);
    battle.RebuildAssessments();
    // The far brigade is listed first on purpose: taking the first suitable order would pick the
    // wrong one.
    battle.AddOrder(battle.NoOrder(far), 0);
    battle.AddOrder(battle.NoOrder(near), 0);
    battle.BuildGoals(battle.GoalList());
    battle.EvaluateGoals(0, battle.GoalList());
    battle.CommitReserve();
    const Order reserve = battle.OrderOf(near);
    // An attack order although side 0 owns the goal; the reserve mode tells it apart from an
    // ordinary attack.
    EXPECT_EQ(reserve._type, OrderAttack);
    EXPECT_EQ(reserve._objective, HexCoord(5, 5));
    EXPECT_EQ(reserve._mode, OrderModeReserve);
    EXPECT_EQ(battle.OrderOf(far)._type, OrderNone);
}

} // namespace
