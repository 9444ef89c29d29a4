#include "src/Ai/Column.h"

#include "tests/src/Ai/PathBattle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A road runs down column 5 from (5, 0) to (5, 8); the column stands on it facing up.
class ColumnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _battle.Road(5, 0, DirectionDown, 8);
        _brigade = _battle.NewFormation(0);
    }

    Item *Unit(int x, int y, unsigned flags = CounterColumn)
    {
        Item *item = _battle.NewUnit(0, ArmInfantry, 300, _brigade);
        _battle.Place(item, x, y, flags);
        return item;
    }

    struct Step
    {
        String text;
        HexCoord from;
        HexCoord to;
    };

    Step Next()
    {
        Step step;
        String captures;
        _battle.NextColumnStep(step.text, step.from, step.to, captures);
        return step;
    }

    PathBattle _battle;
    CompoundItem *_brigade = nullptr;
};

TEST_F(ColumnTest, CounterByCounterOneUnitPerStepAlongTheRoad)
{
    std::vector<Item *> units;
    for (int y = 2; y <= 5; ++y)
        units.push_back(Unit(5, y));
    String text;
    String captures;
    _battle.StartColumnMove(text, 5, 2, 5, 1, nullptr, 0, captures);
    EXPECT_STREQ(text.Text(), "");
    EXPECT_EQ(_battle.Where(units[0]), HexCoord(5, 1));

    for (int y = 3; y <= 5; ++y) {
        const Step step = Next();
        EXPECT_STREQ(step.text.Text(), "");
        EXPECT_EQ(step.from, HexCoord(5, y));
        EXPECT_EQ(step.to, HexCoord(5, y - 1));
        EXPECT_EQ(_battle.Where(units[y - 2]), HexCoord(5, y - 1));
        EXPECT_EQ(_battle.StackSize(5, y), 0);
    }
    // Nobody is left behind the tail: the move ends.
    const Step last = Next();
    EXPECT_STREQ(last.text.Text(), "");
    EXPECT_TRUE(last.from.IsNone());
    for (int y = 1; y <= 4; ++y)
        EXPECT_EQ(_battle.StackSize(5, y), 1) << y;
}

TEST_F(ColumnTest, TwoRoadStacksBehindTheTailAreAFork)
{
    HexCoord side;
    ASSERT_TRUE(_battle.Neighbour(DirectionSet(DirectionDownLeft), 5, 2, side));
    Item *head = Unit(5, 2);
    Unit(5, 3);
    Unit(side._x, side._y);
    String text;
    String captures;
    _battle.StartColumnMove(text, 5, 2, 5, 1, nullptr, 0, captures);
    ASSERT_STREQ(text.Text(), "");
    ASSERT_EQ(_battle.Where(head), HexCoord(5, 1));

    // A trail to the side stack makes it a second road-connected follower.
    _battle.Feature(5, 2, DirectionDownLeft, LayerTrail);
    const Step step = Next();
    EXPECT_STREQ(step.text.Text(), "Ambiguous next unit to move by column");
    EXPECT_TRUE(step.from.IsNone());
    EXPECT_EQ(_battle.StackSize(5, 2), 0);
    EXPECT_EQ(_battle.StackSize(5, 3), 1);
    EXPECT_EQ(_battle.StackSize(side._x, side._y), 1);
}

TEST_F(ColumnTest, RoadStackIsPreferredToAnOffRoadOne)
{
    HexCoord side;
    ASSERT_TRUE(_battle.Neighbour(DirectionSet(DirectionDownLeft), 5, 2, side));
    Unit(5, 2);
    Item *road = Unit(5, 3);
    Item *off = Unit(side._x, side._y);
    String text;
    String captures;
    _battle.StartColumnMove(text, 5, 2, 5, 1, nullptr, 0, captures);
    ASSERT_STREQ(text.Text(), "");
    const Step step = Next();
    EXPECT_STREQ(step.text.Text(), "");
    EXPECT_EQ(step.from, HexCoord(5, 3));
    EXPECT_EQ(_battle.Where(road), HexCoord(5, 2));
    EXPECT_EQ(_battle.Where(off), side);
}

TEST_F(ColumnTest, FirstDestinationIsNeverAFollowerHex)
{
    // The head turns off the road into a hex next to both (5, 2) and (5, 3); the third unit
    // stands off the road behind (5, 3).
    HexCoord turn;
    HexCoord behind;
    ASSERT_TRUE(_battle.Neighbour(DirectionSet(DirectionDownLeft), 5, 2, turn));
    ASSERT_TRUE(_battle.Neighbour(DirectionSet(DirectionDownRight), 5, 3, behind));
    Item *head = Unit(5, 2);
    Item *second = Unit(5, 3);
    Item *third = Unit(behind._x, behind._y);
    String text;
    String captures;
    _battle.StartColumnMove(text, 5, 2, turn._x, turn._y, nullptr, 0, captures);
    ASSERT_STREQ(text.Text(), "");
    ASSERT_EQ(_battle.Where(head), turn);

    Step step = Next();
    EXPECT_EQ(step.from, HexCoord(5, 3));
    EXPECT_EQ(_battle.Where(second), HexCoord(5, 2));
    // From (5, 3) the head's hex comes last in the scan and holds a unit in column, but it was
    // handled: the off-road unit follows.
    step = Next();
    EXPECT_STREQ(step.text.Text(), "");
    EXPECT_EQ(step.from, behind);
    EXPECT_EQ(_battle.Where(third), HexCoord(5, 3));
    EXPECT_EQ(_battle.Where(head), turn);
}

TEST_F(ColumnTest, OnTheRoadOnlyTheLeadingUnitMovesAndTheColumnStops)
{
    Item *first = Unit(5, 2);
    Item *second = Unit(5, 2);
    Unit(5, 3);
    int selection[] = {1, 2};
    String text;
    String captures;
    _battle.StartColumnMove(text, 5, 2, 5, 1, selection, 2, captures);
    EXPECT_STREQ(text.Text(), "");
    EXPECT_EQ(_battle.Where(first), HexCoord(5, 1));
    EXPECT_EQ(_battle.Where(second), HexCoord(5, 2));
    EXPECT_EQ(_battle._column_formation, _brigade);
    // The tail hex still holds a unit of the column on the road: it has closed up.
    const Step step = Next();
    EXPECT_STREQ(step.text.Text(), "");
    EXPECT_TRUE(step.from.IsNone());
    EXPECT_EQ(step.to, HexCoord(5, 2));
    EXPECT_EQ(_battle.StackSize(5, 3), 1);
}

TEST_F(ColumnTest, OffTheRoadTheWholeSelectionMoves)
{
    Item *first = Unit(2, 5);
    Item *second = Unit(2, 5);
    int selection[] = {1, 2};
    String text;
    String captures;
    _battle.StartColumnMove(text, 2, 5, 2, 4, selection, 2, captures);
    EXPECT_STREQ(text.Text(), "");
    EXPECT_EQ(_battle.Where(first), HexCoord(2, 4));
    EXPECT_EQ(_battle.Where(second), HexCoord(2, 4));
}

TEST_F(ColumnTest, FormationFollowsWithItsLeadersOneUnitAtATime)
{
    Item *head = Unit(5, 2);
    Item *leader = _battle.NewLeader(0, _brigade);
    _battle.Place(leader, 5, 3, CounterColumn);
    Item *second = Unit(5, 3);
    Item *third = Unit(5, 3);
    // A unit of another brigade behind is not part of the column.
    Item *stranger = _battle.NewUnit(0, ArmInfantry, 300, _battle.NewFormation(0));
    _battle.Place(stranger, 5, 4, CounterColumn);
    int selection[] = {1};
    String text;
    String captures;
    _battle.StartColumnMove(text, 5, 2, 5, 1, selection, 1, captures);
    ASSERT_STREQ(text.Text(), "");
    ASSERT_EQ(_battle.Where(head), HexCoord(5, 1));

    Step step = Next();
    EXPECT_STREQ(step.text.Text(), "");
    EXPECT_EQ(step.from, HexCoord(5, 3));
    EXPECT_EQ(_battle.Where(leader), HexCoord(5, 2));
    EXPECT_EQ(_battle.Where(second), HexCoord(5, 2));
    EXPECT_EQ(_battle.Where(third), HexCoord(5, 3));
    // The third unit is still in the tail hex on the road: the column has closed up.
    step = Next();
    EXPECT_TRUE(step.from.IsNone());
    EXPECT_EQ(_battle.Where(stranger), HexCoord(5, 4));
}

TEST_F(ColumnTest, OnTheRoadTheStepTakesTheLeadersOfTheUnitsBrigadeOnly)
{
    // A division of two brigades; its commander leads the head on the road.
    CompoundItem *division = _battle.NewFormation(0, ItemDivision);
    CompoundItem *first = _battle.NewFormation(0, ItemBrigade, division);
    CompoundItem *second = _battle.NewFormation(0, ItemBrigade, division);
    Item *general = _battle.NewLeader(0, division);
    _battle.Place(general, 5, 2, CounterColumn);
    _battle.Place(_battle.NewUnit(0, ArmInfantry, 300, first), 5, 2, CounterColumn);
    // Behind: a colonel of the first brigade over a unit of the second and one of the first.
    Item *colonel = _battle.NewLeader(0, first);
    _battle.Place(colonel, 5, 3, CounterColumn);
    Item *follower = _battle.NewUnit(0, ArmInfantry, 300, second);
    _battle.Place(follower, 5, 3, CounterColumn);
    _battle.Place(_battle.NewUnit(0, ArmInfantry, 300, first), 5, 3, CounterColumn);
    int selection[] = {1, 2};
    String text;
    String captures;
    _battle.StartColumnMove(text, 5, 2, 5, 1, selection, 2, captures);
    ASSERT_STREQ(text.Text(), "");
    EXPECT_EQ(_battle._column_formation, division);
    EXPECT_EQ(_battle.StackSize(5, 1), 2);

    const Step step = Next();
    EXPECT_STREQ(step.text.Text(), "");
    EXPECT_EQ(step.from, HexCoord(5, 3));
    EXPECT_EQ(_battle._column_group, second);
    EXPECT_EQ(_battle.Where(follower), HexCoord(5, 2));
    EXPECT_EQ(_battle.Where(colonel), HexCoord(5, 3));
    EXPECT_EQ(_battle.StackSize(5, 2), 1);
}

TEST_F(ColumnTest, OffTheRoadTheCheapestFormationHexFollowsWhole)
{
    // Off the road in column 2: the hex down-right is scanned first but its units would cross a
    // stream (2 + 2); the hex below costs 2.
    HexCoord costly;
    ASSERT_TRUE(_battle.Neighbour(DirectionSet(DirectionDownRight), 2, 2, costly));
    _battle.Feature(2, 2, DirectionDownRight, LayerStream);
    Unit(2, 2);
    Item *wading = Unit(costly._x, costly._y);
    Item *first = Unit(2, 3);
    Item *second = Unit(2, 3);
    int selection[] = {1};
    String text;
    String captures;
    _battle.StartColumnMove(text, 2, 2, 2, 1, selection, 1, captures);
    ASSERT_STREQ(text.Text(), "");

    const Step step = Next();
    EXPECT_STREQ(step.text.Text(), "");
    EXPECT_EQ(step.from, HexCoord(2, 3));
    EXPECT_EQ(_battle.Where(first), HexCoord(2, 2));
    EXPECT_EQ(_battle.Where(second), HexCoord(2, 2));
    EXPECT_EQ(_battle.Where(wading), costly);
}

TEST_F(ColumnTest, RefusedStepReturnsTheMovementText)
{
    Unit(5, 2);
    Item *fired = Unit(5, 3, CounterColumn | CounterFired);
    String text;
    String captures;
    _battle.StartColumnMove(text, 5, 2, 5, 1, nullptr, 0, captures);
    ASSERT_STREQ(text.Text(), "");
    const Step step = Next();
    EXPECT_STREQ(step.text.Text(), "Unit that has fired cannot move");
    EXPECT_TRUE(step.from.IsNone());
    EXPECT_EQ(_battle.Where(fired), HexCoord(5, 3));
}

TEST_F(ColumnTest, StartOffTheMapIsRefused)
{
    String text;
    String captures;
    _battle.StartColumnMove(text, -1, 0, 0, 0, nullptr, 0, captures);
    EXPECT_STREQ(text.Text(), MoveRefusal::HexOffMap);
    const Step step = Next();
    EXPECT_TRUE(step.from.IsNone());
}

} // namespace
