/*
 * Checks that a movement can be taken back and put forward again. UndoMarkStep runs before MoveTo:
 * it keeps both hexes as they were and leaves a trail in the hex being left. UndoMovement swaps
 * the kept state with the map, UndoHexes lists the hexes concerned, and ClearUndo drops snapshots
 * and trails together.
 */
#include "src/Scenario/Undo.h"

#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the order and any duplicates of the linked list, so comparisons check those too.
std::vector<HexCoord> Hexes(const List<HexCoord> &list)
{
    std::vector<HexCoord> hexes;
    for (const auto *node = list.Head(); node != nullptr; node = node->_next)
        hexes.push_back(node->_value);
    return hexes;
}

} // namespace

class UndoWorld : public EngineWorld<Undo>
{
protected:
    // One movement step of the whole stack of (x1, y1), as the movement commands take it.
    void Step(int x1, int y1, int x2, int y2)
    {
        // Has to come before MoveTo, or the snapshot would hold the hexes after the units had
        // left.
        _engine.UndoMarkStep(x1, y1, x2, y2);
        // Stack positions count from 1. They are collected before the move, while the stack is
        // still in the old hex.
        std::vector<int> positions;
        for (int i = 1; i <= StackSize(x1, y1); ++i)
            positions.push_back(i);
        // A failed ASSERT leaves only Step and not the calling test, so the caller has to check
        // the stacks itself.
        ASSERT_TRUE(
            _engine.MoveTo(x1, y1, x2, y2, positions.data(), static_cast<int>(positions.size())));
        for (int i = 1; i <= StackSize(x2, y2); ++i)
            At(x2, y2, i).AddMovementUsed(2);
        _engine.UpdateObjectiveOwner(x2, y2);
    }
};

TEST_F(UndoWorld, TwoStepMoveIsTakenBackWithObjectiveOwners)
{
    Place("1.2.2.1", 2, 4, DirectionUp);
    Place("1.2.2.3", 2, 4, DirectionUp, CounterColumn)._movement_used = 1;
    _engine._objectives[2][3]._owner = 1; // Confederate objectives on the way
    _engine._objectives[2][2]._owner = 1;

    // (2, 3) is entered by the first step and left by the second. Its snapshot must remain the
    // empty hex from before the first step, or the undo would put the stack back there as well.
    Step(2, 4, 2, 3);
    Step(2, 3, 2, 2);
    ASSERT_EQ(StackSize(2, 2), 2);
    ASSERT_EQ(_engine._objectives[2][2]._owner, 0);
    ASSERT_EQ(_engine._objectives[2][3]._owner, 0);
    // A trail is stored as 1 + direction index, which leaves 0 free to mean no trail.
    EXPECT_EQ(_engine.Trail(2, 4), 1); // left Up
    EXPECT_EQ(_engine.Trail(2, 3), 1);
    EXPECT_EQ(_engine.Trail(2, 2), 0);

    List<HexCoord> touched;
    _engine.UndoHexes(touched);
    EXPECT_EQ(Hexes(touched),
              (std::vector<HexCoord>{HexCoord(2, 4), HexCoord(2, 3), HexCoord(2, 2)}));

    _engine.UndoMovement();
    ASSERT_EQ(StackSize(2, 4), 2);
    EXPECT_EQ(StackSize(2, 3), 0);
    EXPECT_EQ(StackSize(2, 2), 0);
    EXPECT_EQ(At(2, 4, 1)._item, Find("1.2.2.1"));
    // Two steps at 2 each had raised the units to 4 and 5; the undo brings back 0 and 1.
    EXPECT_EQ(At(2, 4, 1)._movement_used, 0);
    EXPECT_EQ(At(2, 4, 2)._movement_used, 1);
    EXPECT_EQ(At(2, 4, 2)._flags, CounterColumn);
    EXPECT_EQ(_engine._objectives[2][3]._owner, 1);
    EXPECT_EQ(_engine._objectives[2][2]._owner, 1);

    // A swap: once more puts the moved state back.
    _engine.UndoMovement();
    EXPECT_EQ(StackSize(2, 4), 0);
    EXPECT_EQ(StackSize(2, 2), 2);
    EXPECT_EQ(_engine._objectives[2][2]._owner, 0);

    _engine.ClearUndo();
    EXPECT_FALSE(_engine.HasUndo());
    EXPECT_EQ(_engine.Trail(2, 4), 0);
    EXPECT_EQ(_engine.Trail(2, 3), 0);
    _engine.UndoMovement(); // nothing left to take back
    EXPECT_EQ(StackSize(2, 2), 2);
}

TEST_F(UndoWorld, ASecondChangeKeepsTheFirstSnapshot)
{
    Counter &unit = Place("1.2.2.3", 3, 3, DirectionUp);
    _engine.UndoSnapshot(3, 3);
    unit.TurnClockwise();
    _engine.UndoSnapshot(3, 3);
    unit.TurnClockwise();
    List<HexCoord> touched;
    _engine.UndoHexes(touched);
    EXPECT_EQ(touched.Count(), 1);
    _engine.UndoMovement();
    // Had the second snapshot replaced the first, the unit would still face one turn clockwise
    // from Up.
    EXPECT_EQ(At(3, 3, 1)._facing, DirectionSet(DirectionUp));
}

TEST_F(UndoWorld, OnlySnapshottedHexesChange)
{
    Place("1.2.2.3", 1, 1);
    Place("2.2", 5, 5);
    _engine.UndoSnapshot(1, 1);
    At(1, 1, 1)._strength = 100; // taken back
    At(5, 5, 1)._strength = 100; // not snapshotted: stays
    // Ammunition is no part of a hex snapshot, so the 3 must survive the undo.
    _engine._artillery_ammo[0] = 3;
    _engine.UndoMovement();
    EXPECT_EQ(At(1, 1, 1)._strength, 450);
    EXPECT_EQ(At(5, 5, 1)._strength, 100);
    EXPECT_EQ(_engine._artillery_ammo[0], 3);
}

TEST_F(UndoWorld, RoutTrailsAreSweptOnClear)
{
    _engine.MarkTrail(4, 4, 5, 4); // no snapshot, as a rout move
    _engine.UndoMarkStep(1, 1, 1, 2);
    EXPECT_NE(_engine.Trail(4, 4), 0);
    EXPECT_EQ(_engine.Trail(1, 1), 1 + DirectionIndex(DirectionSet(DirectionDown)));
    List<HexCoord> touched;
    // (1, 1) is listed twice, first for its snapshot and again for its trail, so users of the list
    // must bear duplicates.
    _engine.UndoHexes(touched);
    EXPECT_EQ(Hexes(touched), (std::vector<HexCoord>{HexCoord(1, 1), HexCoord(1, 2), HexCoord(1, 1),
                                                     HexCoord(4, 4)}));
    _engine.ClearUndo();
    EXPECT_EQ(_engine.Trail(4, 4), 0);
    EXPECT_EQ(_engine.Trail(1, 1), 0);
    // The list still held four hexes; a count of 0 shows that UndoHexes empties it first.
    _engine.UndoHexes(touched);
    EXPECT_EQ(touched.Count(), 0);
}

TEST_F(UndoWorld, TrailsPointTheWayUnitsLeft)
{
    struct Way
    {
        int _x2;
        int _y2;
        int _direction;
    };
    // From the odd column 3, row 3: neighbours of an odd column sit at the same and upper rows.
    for (const int d : {DirectionUp, DirectionUpRight, DirectionDownRight, DirectionDown,
                        DirectionDownLeft, DirectionUpLeft}) {
        HexCoord to;
        ASSERT_TRUE(_engine.Neighbour(DirectionSet(d), 3, 3, to));
        _engine.UndoMarkStep(3, 3, to._x, to._y);
        EXPECT_EQ(_engine.Trail(3, 3), 1 + DirectionIndex(DirectionSet(d))) << d;
    }
    // The loop left a trail other than 0 in (3, 3), so this shows that a step to a distant hex
    // wipes the old trail.
    _engine.UndoMarkStep(3, 3, 6, 6); // no neighbour: no trail
    EXPECT_EQ(_engine.Trail(3, 3), 0);
}
