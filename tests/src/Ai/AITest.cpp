/*
 * Checks the groundwork of the computer opponent on small Clear maps: the enemy-distance grid, fog
 * and display, the cursor over the order list, order lookups and boxes, and the start of a phase.
 * AiBattle derives from AI, so a test places counters and appends orders first, then runs a step
 * such as ComputeEnemyDistances, FirstOrder or NewPhase, and reads the outcome back through the
 * queries. The order of the steps matters, because the front band that FirstOrder measures comes
 * from the distance grid.
 */
#include "src/Ai/AI.h"

#include "src/Base/Misc.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// A Clear map of the given size with helpers to put units of formations on it; side 0 moves in
// the movement phase.
class AiBattle : public AI
{
public:
    // The map gets its size before the grids are allocated for it. A test that calls Resize again
    // has to call AllocateGrids again as well, or the grids keep the old size.
    AiBattle(int width, int height)
    {
        Resize(width, height);
        AllocateGrids();
        AllocateTrail();
        if constexpr (requires { AllocateSpotting(); }) AllocateSpotting();
        SetSide(0);
        SetPhase(0);
        _options = 0;
        _aidata.SetDefaults();
    }

    CompoundItem *NewFormation(int side)
    {
        auto item = std::make_unique<CompoundItem>(side, ItemBrigade, nullptr, false);
        item->_name = String("Brigade");
        return static_cast<CompoundItem *>(Keep(std::move(item)));
    }

    // The unit points up to its parent, but the order of battle owns it and the parent's _children
    // is left alone here. Use NewCommander for an item that the formation itself must hold.
    Item *NewUnit(int side, CompoundItem *parent, int arm = ArmInfantry)
    {
        auto item = std::make_unique<UnitItem>(side, parent, false);
        item->_arm = arm;
        item->_strength = 400;
        item->_weapon = 'R';
        item->_name = String("Foot");
        return Keep(std::move(item));
    }

    Item *NewLeader(int side, CompoundItem *parent)
    {
        auto item = std::make_unique<Leader>(side, parent);
        item->_command = 3;
        item->_name = String("General");
        return Keep(std::move(item));
    }

    // A leader that the formation holds as its first item: its commander.
    Item *NewCommander(int side, CompoundItem *parent)
    {
        auto item = std::make_unique<Leader>(side, parent);
        item->_command = 3;
        item->_name = String("Colonel");
        // The address is read before the move, which empties the unique_ptr. The formation owns
        // this leader, so it does not go through Keep; a second owner would delete it twice.
        Item *raw = item.get();
        parent->_children.insert(parent->_children.begin(), std::move(item));
        return raw;
    }

    void Place(Item *item, int x, int y, unsigned flags = 0)
    {
        Counter counter(item);
        counter._flags |= flags;
        AddUnit(counter, x, y);
    }

    // Writes the spotting grid directly, with no line of sight worked out; side is the one that
    // sees the hex, not the one whose units stand there.
    void Spot(int side, int x, int y, int value) { _spotted[side][x][y] = value; }

    // An order of the formation over the box, objective at its top left.
    void AddOrder(Item *formation, int side, int x_min, int x_max, int y_min, int y_max)
    {
        Order order(formation, OrderDefend, x_min, y_min, x_min, x_max, y_min, y_max, Counter(), -1,
                    -1, 0);
        // A failed ASSERT leaves this helper and not the test that called it, so the test would
        // run on with the order absent from the list.
        ASSERT_TRUE(_orderset.AppendOrder(order, side));
    }

private:
    // Gives the item to the order of battle and returns its address, which stays good as the list
    // grows because the list holds owning pointers and not the items themselves.
    Item *Keep(std::unique_ptr<Item> item)
    {
        Item *raw = item.get();
        _ob._items.push_back(std::move(item));
        return raw;
    }
};

// ---- the enemy-distance grid

TEST(AIEnemyDistance, FallsByOnePerStepUpToTheHorizon)
{
    // One column of 30 hexes: the distance along it is the row difference.
    AiBattle battle(1, 30);
    battle.Data()._enemy_horizon = 20;
    CompoundItem *enemy = battle.NewFormation(1);
    battle.Place(battle.NewUnit(1, enemy), 0, 0);
    // A unit of the side to move is no seed.
    CompoundItem *own = battle.NewFormation(0);
    // As a seed it would put 0 at row 29 and 4 at row 25; the table expects the horizon, 20, at
    // both.
    battle.Place(battle.NewUnit(0, own), 0, 29);
    battle.ComputeEnemyDistances();
    const struct
    {
        int row;
        int distance;
    } cases[] = {{0, 0}, {1, 1}, {5, 5}, {19, 19}, {20, 20}, {25, 20}, {29, 20}};
    for (const auto &c : cases)
        EXPECT_EQ(battle.EnemyDistance(0, c.row), c.distance) << c.row;
    EXPECT_EQ(battle.MaxEnemyDistance(), 20);
    // Off the map: as far as it gets.
    EXPECT_EQ(battle.EnemyDistance(0, 30), 20);
    EXPECT_EQ(battle.EnemyDistance(-1, 0), 20);
}

TEST(AIEnemyDistance, NearestOfTwoSeedsWins)
{
    AiBattle battle(1, 12);
    battle.Data()._enemy_horizon = 6;
    CompoundItem *enemy = battle.NewFormation(1);
    battle.Place(battle.NewUnit(1, enemy), 0, 1);
    battle.Place(battle.NewUnit(1, enemy), 0, 9);
    battle.ComputeEnemyDistances();
    // Row 5 is four steps from both seeds and is the peak. Row 6 is five from row 1 but three from
    // row 9, so it takes 3; the horizon of 6 is not reached.
    const int expected[12] = {1, 0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2};
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(battle.EnemyDistance(0, y), expected[y]) << y;
}

TEST(AIEnemyDistance, LeadersAndRoutedUnitsAreNoSeeds)
{
    AiBattle battle(3, 8);
    battle.Data()._enemy_horizon = 5;
    CompoundItem *enemy = battle.NewFormation(1);
    battle.Place(battle.NewLeader(1, enemy), 1, 1);
    battle.Place(battle.NewUnit(1, enemy), 1, 4, CounterRouted);
    // With no seed on the map the grid must still be filled, and each hex reads the horizon, 5.
    // Counted as a seed, the routed unit would give 0 at (1, 4) and the leader 0 at (1, 1).
    battle.ComputeEnemyDistances();
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(battle.EnemyDistance(x, y), 5) << x << ',' << y;
    }
    // The enemy of the other side to move is side 0, which has nobody either.
    battle.SetSide(1);
    battle.ComputeEnemyDistances();
    EXPECT_EQ(battle.EnemyDistance(1, 4), 5);
}

TEST(AIEnemyDistance, GridFollowsANewMapSize)
{
    AiBattle battle(2, 2);
    battle.Data()._enemy_horizon = 3;
    battle.Resize(1, 6);
    // Has to follow Resize, since the old grid was made for 2 by 2 hexes and the enemy will stand
    // at row 5. Row 0 is five steps from it and reads 3, the horizon.
    battle.AllocateGrids();
    CompoundItem *enemy = battle.NewFormation(1);
    battle.Place(battle.NewUnit(1, enemy), 0, 5);
    battle.ComputeEnemyDistances();
    EXPECT_EQ(battle.EnemyDistance(0, 5), 0);
    EXPECT_EQ(battle.EnemyDistance(0, 3), 2);
    EXPECT_EQ(battle.EnemyDistance(0, 0), 3);
}

// ---- modes, fog and display

class AIFog : public ::testing::Test
{
protected:
    // The flag is not part of the battle object, so if left set it would lift the fog in tests
    // that run later in the same process.
    void TearDown() override { _game_ended = false; }
    AiBattle _battle{4, 4};
};

TEST_F(AIFog, FogFlagsAndTheEndedBattle)
{
    EXPECT_FALSE(_battle.HasFogOfWar(0));
    EXPECT_FALSE(_battle.HasFogOfWar(1));
    _battle.SetAIFog(1, true);
    EXPECT_FALSE(_battle.HasFogOfWar(0));
    EXPECT_TRUE(_battle.HasFogOfWar(1));
    EXPECT_TRUE(_battle.OpponentHasFogOfWar(0));
    EXPECT_FALSE(_battle.OpponentHasFogOfWar(1));
    EXPECT_FALSE(_battle.HasFogOfWar(2));
    _game_ended = true;
    EXPECT_FALSE(_battle.HasFogOfWar(1));
    // The opponent's flag is the flag itself, battle over or not.
    EXPECT_TRUE(_battle.OpponentHasFogOfWar(0));
    _battle.Reset();
    EXPECT_FALSE(_battle.OpponentHasFogOfWar(0));
}

TEST_F(AIFog, ModesAndStackingValues)
{
    EXPECT_EQ(_battle.SideAIMode(0), AI::ModeManual);
    _battle.SetAIMode(1, AI::ModeAutomatic);
    _battle.SetAIMode(0, 7);
    EXPECT_EQ(_battle.SideAIMode(1), AI::ModeAutomatic);
    EXPECT_EQ(_battle.SideAIMode(0), AI::ModeManual);
    EXPECT_EQ(_battle.StackingPercent(), 50);
    EXPECT_EQ(_battle.ColumnStackingPercent(), 60);
    EXPECT_EQ(_battle.StackingRange(), 12);
    EXPECT_EQ(_battle.MaxEnemyDistance(), 20);
}

TEST_F(AIFog, HexShowsUnitsUnderFog)
{
    CompoundItem *own = _battle.NewFormation(0);
    _battle.Place(_battle.NewUnit(0, own), 1, 1);
    EXPECT_FALSE(_battle.HexShowsUnits(2, 2));
    EXPECT_TRUE(_battle.HexShowsUnits(1, 1));
    _battle.SetAIFog(0, true);
    // Side 0 plays under fog: its units show only where side 1 sees them.
    EXPECT_FALSE(_battle.HexShowsUnits(1, 1));
    _battle.Spot(1, 1, 1, 1);
    EXPECT_TRUE(_battle.HexShowsUnits(1, 1));
}

TEST_F(AIFog, EveryUnitShowsOnceTheBattleHasEnded)
{
    CompoundItem *own = _battle.NewFormation(0);
    CompoundItem *enemy = _battle.NewFormation(1);
    _battle.Place(_battle.NewUnit(0, own), 1, 1);
    _battle.Place(_battle.NewUnit(1, enemy, ArmArtillery), 2, 2, CounterSpiked);
    _battle.SetAIFog(0, true);
    _battle.SetAIFog(1, true);
    EXPECT_FALSE(_battle.HexShowsUnits(1, 1));
    EXPECT_FALSE(_battle.HexShowsUnits(2, 2));
    _game_ended = true;
    EXPECT_TRUE(_battle.HexShowsUnits(1, 1));
    EXPECT_TRUE(_battle.HexShowsUnits(2, 2));
    EXPECT_FALSE(_battle.HexShowsUnits(3, 3));
}

TEST_F(AIFog, SpikedGunsHideFromAFoggedOpponent)
{
    CompoundItem *own = _battle.NewFormation(0);
    _battle.Place(_battle.NewUnit(0, own, ArmArtillery), 2, 2, CounterSpiked);
    EXPECT_TRUE(_battle.HexShowsUnits(2, 2));
    // Spiked guns follow the fog rule with the sides changed over: side 0 owns these, but the fog
    // of side 1 hides them and spotting by side 0 reveals them again. An ordinary unit of side 0
    // depends on its own side's fog and on spotting by side 1.
    _battle.SetAIFog(1, true);
    EXPECT_FALSE(_battle.HexShowsUnits(2, 2));
    _battle.Spot(0, 2, 2, 1);
    EXPECT_TRUE(_battle.HexShowsUnits(2, 2));
}

TEST_F(AIFog, CanShowHexFollowsTheOtherSidesSpotting)
{
    EXPECT_TRUE(_battle.CanShowHex(3, 3));
    _battle.SetAIFog(0, true);
    EXPECT_FALSE(_battle.CanShowHex(3, 3));
    _battle.Spot(1, 3, 3, 1);
    EXPECT_TRUE(_battle.CanShowHex(3, 3));
    EXPECT_FALSE(_battle.CanShowHex(4, 3));
}

// ---- the cursor

TEST(AICursor, OneHexBoxIsFinishedByOneStepInEveryScanOrder)
{
    AiBattle battle(6, 6);
    CompoundItem *brigade = battle.NewFormation(0);
    for (int octant = 0; octant < OctantCount; ++octant) {
        // The list is emptied for each octant so that Head is the order just appended and not the
        // one from the pass before.
        battle.ClearAllOrders();
        battle.AddOrder(brigade, 0, 2, 2, 3, 3);
        battle.Orders().Orders(0).Head()->_value._octant = octant;
        battle.FirstOrder();
        EXPECT_EQ(battle.CurrentScanOrder(), octant);
        EXPECT_EQ(battle.CurrentHex(), HexCoord(2, 3)) << octant;
        battle.NextHex();
        EXPECT_TRUE(battle.CurrentHex().IsNone()) << octant;
    }
}

TEST(AICursor, WalksTheBoxThenTheNextOrder)
{
    AiBattle battle(6, 6);
    CompoundItem *first = battle.NewFormation(0);
    CompoundItem *second = battle.NewFormation(0);
    battle.AddOrder(first, 0, 1, 2, 1, 2);
    battle.AddOrder(second, 0, 4, 4, 4, 4);
    // Octant 3 starts at the bottom right and walks rows leftward, upward.
    battle.Orders().Orders(0).Head()->_value._octant = 3;
    battle.FirstOrder();
    const HexCoord walk[] = {HexCoord(2, 2), HexCoord(1, 2), HexCoord(2, 1), HexCoord(1, 1)};
    for (const HexCoord &hex : walk) {
        EXPECT_EQ(battle.CurrentHex(), hex);
        battle.NextHex();
    }
    // NextHex stops at the end of the box and does not run on into the second order; the caller
    // has to ask for that with NextOrder.
    EXPECT_TRUE(battle.CurrentHex().IsNone());
    battle.NextOrder();
    ASSERT_NE(battle.CurrentOrder(), nullptr);
    EXPECT_EQ(battle.CurrentOrder()->_value._formation, second);
    EXPECT_EQ(battle.CurrentHex(), HexCoord(4, 4));
    battle.NextOrder();
    EXPECT_EQ(battle.CurrentOrder(), nullptr);
    EXPECT_TRUE(battle.CurrentHex().IsNone());
    EXPECT_EQ(battle.CurrentScanOrder(), 1);
}

TEST(AICursor, EmptyBoxStartsNowhereAndHasNoFront)
{
    AiBattle battle(6, 6);
    CompoundItem *brigade = battle.NewFormation(0);
    // Built by hand because AddOrder would make the objective equal to the box's corner: here the
    // objective (1, 1) is on the map while the box is empty.
    Order order(brigade, OrderDefend, 1, 1, -1, -1, -1, -1, Counter(), -1, -1, 0);
    ASSERT_TRUE(battle.Orders().AppendOrder(order, 0));
    battle.FirstOrder();
    ASSERT_NE(battle.CurrentOrder(), nullptr);
    EXPECT_TRUE(battle.CurrentHex().IsNone());
    EXPECT_EQ(battle.FrontNearest(), AI::FrontNone);
    EXPECT_EQ(battle.FrontFarthest(), AI::FrontNoneFarthest);
}

TEST(AICursor, FrontBandCountsLineUnitsOfTheFormationOnly)
{
    AiBattle battle(1, 12);
    battle.Data()._enemy_horizon = 10;
    CompoundItem *enemy = battle.NewFormation(1);
    battle.Place(battle.NewUnit(1, enemy), 0, 0);
    CompoundItem *brigade = battle.NewFormation(0);
    CompoundItem *other = battle.NewFormation(0);
    battle.Place(battle.NewUnit(0, brigade), 0, 3);
    battle.Place(battle.NewUnit(0, brigade), 0, 6);
    // Nearer, but routed, a leader or of another formation: not in the line.
    battle.Place(battle.NewUnit(0, brigade), 0, 2, CounterRouted);
    battle.Place(battle.NewLeader(0, brigade), 0, 1);
    battle.Place(battle.NewUnit(0, other), 0, 8);
    // The distances must be ready before FirstOrder reads them for the band. With the enemy at row
    // 0, distance equals row, so the two line units give 3 and 6. Counting the leader would make
    // the nearest 1, counting the routed unit would make it 2, and the other formation's unit
    // would push the farthest to 8.
    battle.ComputeEnemyDistances();
    battle.AddOrder(brigade, 0, 0, 0, 1, 9);
    battle.FirstOrder();
    EXPECT_EQ(battle.FrontNearest(), 3);
    EXPECT_EQ(battle.FrontFarthest(), 6);
    // Outside the movement phase the band is not measured again.
    battle.SetPhase(2);
    battle.ComputeEnemyDistances();
    // An empty box would measure as FrontNone, so a nearest distance still at 3 shows that the old
    // band was kept.
    battle.Orders().Orders(0).Head()->_value._box = BoundingBox();
    battle.FirstOrder();
    EXPECT_EQ(battle.FrontNearest(), 3);
}

TEST(AICursor, ClearingTheSideToMoveDropsTheCursor)
{
    AiBattle battle(6, 6);
    CompoundItem *own = battle.NewFormation(0);
    CompoundItem *enemy = battle.NewFormation(1);
    battle.AddOrder(own, 0, 1, 1, 1, 1);
    battle.AddOrder(enemy, 1, 3, 3, 3, 3);
    battle.FirstOrder();
    battle.ClearOrders(1);
    EXPECT_NE(battle.CurrentOrder(), nullptr);
    battle.ClearOrders(0);
    EXPECT_EQ(battle.CurrentOrder(), nullptr);
    EXPECT_TRUE(battle.CurrentHex().IsNone());
}

TEST(AICursor, ClearingTheListTheCursorStandsInDropsItWhicheverSideMoves)
{
    // A mode change for a side whose last phase left the cursor in its list, made while the other
    // side moves: a resumed turn must not step on from a freed order.
    AiBattle battle(6, 6);
    CompoundItem *own = battle.NewFormation(0);
    battle.AddOrder(own, 0, 1, 1, 1, 1);
    battle.FirstOrder();
    ASSERT_NE(battle.CurrentOrder(), nullptr);
    // The side to move is now 1 while the cursor still points into side 0's list, so a check of
    // the side to move alone would miss it.
    battle.SetSide(1);
    battle.ClearOrders(0);
    EXPECT_EQ(battle.CurrentOrder(), nullptr);
}

TEST(AIQuestions, OrdersOfUnitsAndFormations)
{
    AiBattle battle(6, 6);
    CompoundItem *brigade = battle.NewFormation(0);
    CompoundItem *loose = battle.NewFormation(0);
    Item *unit = battle.NewUnit(0, brigade);
    battle.AddOrder(brigade, 0, 1, 1, 1, 1);
    EXPECT_EQ(battle.OrderTypeOf(brigade), OrderDefend);
    EXPECT_EQ(battle.OrderTypeOf(loose), OrderNone);
    EXPECT_EQ(battle.OrderTypeOf(nullptr), OrderNone);
    const Counter counter(unit);
    EXPECT_TRUE(battle.HasDefendOrder(counter));
    Order found;
    // The counter names its unit and the order names the brigade, so the match goes through the
    // unit's parent. On success the order is written to found.
    ASSERT_TRUE(battle.FindUnitOrder(counter, found));
    EXPECT_EQ(found._formation, brigade);
    const Counter stray(battle.NewUnit(0, loose));
    EXPECT_FALSE(battle.HasDefendOrder(stray));
    EXPECT_FALSE(battle.FindUnitOrder(stray, found));
    EXPECT_FALSE(battle.IsNegativeObjective(-1, -1, 0));
}

TEST(AIQuestions, NegativeObjectiveOfTheOwnerOnly)
{
    AiBattle battle(6, 6);
    // The value must be negative and the side asking must own the hex: -5 counts for side 1 and
    // not for side 0, while 5 at (3, 3) does not count even for its owner. Column 6 is one past
    // the map's edge and answers false.
    battle._objectives[2][2]._owner = 1;
    battle._objectives[2][2]._value = {-5, 0};
    battle._objectives[3][3]._owner = 1;
    battle._objectives[3][3]._value = {5, 0};
    EXPECT_TRUE(battle.IsNegativeObjective(2, 2, 1));
    EXPECT_FALSE(battle.IsNegativeObjective(2, 2, 0));
    EXPECT_FALSE(battle.IsNegativeObjective(3, 3, 1));
    EXPECT_FALSE(battle.IsNegativeObjective(4, 4, 1));
    EXPECT_FALSE(battle.IsNegativeObjective(6, 2, 1));
}

TEST(AIBoxes, RebuildTakesTheFormationsUnitsAndItsCommander)
{
    AiBattle battle(6, 6);
    CompoundItem *brigade = battle.NewFormation(0);
    CompoundItem *other = battle.NewFormation(0);
    battle.Place(battle.NewCommander(0, brigade), 2, 5);
    battle.Place(battle.NewUnit(0, brigade), 1, 4);
    battle.Place(battle.NewUnit(0, brigade), 3, 2);
    battle.Place(battle.NewUnit(0, other), 5, 0);
    // The box starts at (0, 0), so a rebuild that merely widened it would leave both minimums at
    // 0. The two units give x 1 to 3 and y 2 to 4, and the commander at row 5 raises y_max to 5.
    // The other brigade's unit at (5, 0) would show as x_max 5.
    Order order(brigade, OrderAttack, 0, 0, 0, 0, 0, 0, Counter(), -1, -1, 0);
    battle.RebuildOrderBox(order, 0);
    EXPECT_EQ(order._box._x_min, 1);
    EXPECT_EQ(order._box._x_max, 3);
    EXPECT_EQ(order._box._y_min, 2);
    EXPECT_EQ(order._box._y_max, 5);
    EXPECT_EQ(order._commander_hex, HexCoord(2, 5));
    // Units of the other side never count.
    Order none(brigade, OrderAttack, 0, 0, 0, 0, 0, 0, Counter(), -1, -1, 0);
    battle.RebuildOrderBox(none, 1);
    EXPECT_TRUE(none._box.IsEmpty());
}

TEST(AIBoxes, ArrivalsExtendTheirOrdersBoxAtTheEntryHex)
{
    AiBattle battle(6, 6);
    CompoundItem *brigade = battle.NewFormation(0);
    battle.AddOrder(brigade, 0, 1, 1, 1, 1);
    Reinforce group;
    group._hex = HexCoord(4, 5);
    group._units.Append(Counter(battle.NewUnit(0, brigade)));
    battle.Reinforcements(0).Append(group);
    battle.ExtendOrderBoxesForArrivals();
    const BoundingBox &box = battle.Orders().Orders(0).Head()->_value._box;
    EXPECT_EQ(box._x_max, 4);
    EXPECT_EQ(box._y_max, 5);
    // The old corner at 1 remains, which shows that the box was widened to take in (4, 5) and not
    // rebuilt around it.
    EXPECT_EQ(box._x_min, 1);
}

TEST(AIQuestions, DecisionValueMixesCursorAndClock)
{
    AiBattle battle(6, 6);
    CompoundItem *brigade = battle.NewFormation(0);
    battle.AddOrder(brigade, 0, 2, 2, 3, 3);
    battle.FirstOrder();
    ASSERT_EQ(battle.CurrentHex(), HexCoord(2, 3));
    Date &date = battle.GetDate();
    date._year = 1863;
    date._month = 5;
    date._day = 14;
    date._hour = 7;
    date._minute = 0;
    // 2 ^ 3 ^ 1863 ^ 5 ^ 14 ^ 7 ^ 0, worked bit by bit.
    EXPECT_EQ(battle.DecisionValue(), 1866);
}

// ---- the phase start

class AINewPhase : public ::testing::Test
{
protected:
    String Start()
    {
        List<HexCoord> hexes;
        List<HexCoord> routs;
        List<Arrival> arrivals;
        List<int> releases;
        return _battle.NewPhase(hexes, routs, arrivals, releases);
    }

    AiBattle _battle{6, 6};
};

TEST_F(AINewPhase, BoxesFollowTheUnitsAndTheCursorTakesTheFirstOrder)
{
    CompoundItem *brigade = _battle.NewFormation(0);
    _battle.Place(_battle.NewUnit(0, brigade), 1, 2);
    _battle.Place(_battle.NewUnit(0, brigade), 3, 4);
    // The order's box is stale: the phase start rebuilds it from the units.
    _battle.AddOrder(brigade, 0, 5, 5, 0, 0);
    Start();
    ASSERT_NE(_battle.CurrentOrder(), nullptr);
    const BoundingBox &box = _battle.CurrentOrder()->_value._box;
    // Nothing of the stale box at (5, 0) may remain, or x_max would be 5 and y_min 0.
    EXPECT_EQ(box._x_min, 1);
    EXPECT_EQ(box._x_max, 3);
    EXPECT_EQ(box._y_min, 2);
    EXPECT_EQ(box._y_max, 4);
    EXPECT_FALSE(_battle.CurrentHex().IsNone());
}

TEST_F(AINewPhase, NoOrdersNoCursor)
{
    CompoundItem *enemy = _battle.NewFormation(1);
    _battle.AddOrder(enemy, 1, 1, 1, 1, 1);
    Start();
    EXPECT_EQ(_battle.CurrentOrder(), nullptr);
    EXPECT_TRUE(_battle.CurrentHex().IsNone());
}

TEST_F(AINewPhase, ASideUnderFogGetsNoReport)
{
    // Two like battles with a routed unit of the side to move: only the one without fog reports.
    CompoundItem *brigade = _battle.NewFormation(0);
    _battle.Place(_battle.NewUnit(0, brigade), 2, 2, CounterRouted);
    AiBattle open(6, 6);
    CompoundItem *other = open.NewFormation(0);
    open.Place(open.NewUnit(0, other), 2, 2, CounterRouted);
    _battle.SetAIFog(0, true);
    const String fogged = Start();
    EXPECT_STREQ(fogged.Text(), "");
    List<HexCoord> hexes;
    List<HexCoord> routs;
    List<Arrival> arrivals;
    List<int> releases;
    const String plain = open.NewPhase(hexes, routs, arrivals, releases);
    // The control for the check above: the same position without fog yields text, so the empty
    // report came from the fog flag.
    EXPECT_STRNE(plain.Text(), "") << "the unfogged report";
}

} // namespace
