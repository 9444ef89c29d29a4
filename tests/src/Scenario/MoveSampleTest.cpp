// The shipped sample battle loaded through the whole chain and moved by the commands: refusals
// leave the written battle as it was, and any sequence of commands keeps every counter in one
// place.

#include "src/Scenario/Move.h"
#include "tests/src/Units/UnitsHome.h"

#include <map>
#include <random>

namespace {

// Serialises the battle through Write, so that two states can be compared as plain text. A failed
// write is recorded as a test failure, but the text gathered so far is still returned.
std::string Written(const Move &engine)
{
    std::ostringstream out;
    EXPECT_TRUE(engine.Write(out));
    return out.str();
}

// How often each item stands on the map or in the dead, exited and fallen lists.
std::map<const Item *, int> Places(const Move &engine)
{
    // Indexing creates a missing key with count 0 before the increment. An item found twice
    // therefore shows as 2, and a lost item has no key at all.
    std::map<const Item *, int> places;
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            for (const HexStack::Node *n = engine._units[x][y].Head(); n != nullptr; n = n->_next)
                ++places[n->_value._item];
        }
    }
    for (const HexStack::Node *n = engine._dead.Head(); n != nullptr; n = n->_next)
        ++places[n->_value._item];
    for (const HexStack::Node *n = engine._exited.Head(); n != nullptr; n = n->_next)
        ++places[n->_value._item];
    // A fallen entry wraps the leader's counter, so the item is one member deeper than in the dead
    // and exited lists.
    for (const ListNode<Fallen> *n = engine._fallen.Head(); n != nullptr; n = n->_next)
        ++places[n->_value._leader._item];
    return places;
}

using MoveSample = UnitsHome;

TEST_F(MoveSample, TheLoadedBattleMovesAndRefusesWithoutChange)
{
    Move engine;
    ASSERT_TRUE(engine.ReadScenarioFile("main.scn")) << Boxes();
    ASSERT_EQ(engine.CurrentPhase(), 0);
    ASSERT_EQ(engine.CurrentSide(), 0);
    // Taken after loading and before the first command, so the comparison below shows only what
    // the refused move did.
    const std::string before = Written(engine);
    int enemy[] = {1};
    int count = 1;
    String report;
    EXPECT_EQ(engine.MoveUnits(12, 8, 11, 8, enemy, count, report),
              "Cannot move units from other side");
    EXPECT_EQ(Written(engine), before);

    // The regiment under its colonel steps Up and pays for it.
    ASSERT_EQ(engine._units[5][6].Get(2)->_value.Name(), "14th Infantry");
    // The item identifies the regiment throughout the test, because its counter passes from one
    // stack to another while the item pointer stays the same.
    const Item *regiment = engine._units[5][6].Get(2)->_value._item;
    int mover[] = {2};
    // Set again so that this call does not depend on what the refused one left in the variable.
    count = 1;
    ASSERT_EQ(engine.MoveUnits(5, 6, 5, 5, mover, count, report), "");
    const Counter &moved = engine._units[5][5].Head()->_value;
    EXPECT_EQ(moved._item, regiment);
    EXPECT_GT(moved._movement_used, 0);
    EXPECT_EQ(engine._units[5][6].Count(), 1);
    engine.UndoMovement();
    engine.ClearUndo();
    // Spotting marks stay; the stacks are as they were.
    ASSERT_EQ(engine._units[5][6].Count(), 2);
    // Position 2 again: the undo must restore the order within the stack as well as the hex.
    EXPECT_EQ(engine._units[5][6].Get(2)->_value._item, regiment);
    EXPECT_EQ(engine._units[5][6].Get(2)->_value._movement_used, 0);
    EXPECT_TRUE(engine._units[5][5].IsEmpty());
}

TEST_F(MoveSample, AnySequenceOfCommandsKeepsEveryCounterInOnePlace)
{
    Move engine;
    ASSERT_TRUE(engine.ReadScenarioFile("main.scn")) << Boxes();
    const std::map<const Item *, int> start = Places(engine);
    // The fixed seed repeats the same sequence in each run, so the round number printed on failure
    // leads back to the same command.
    std::mt19937 random(1863);
    int made = 0;
    for (int round = 0; round < 3000; ++round) {
        // Commands go to hexes that hold counters, of either side.
        std::vector<HexCoord> occupied;
        // Rebuilt in each round, since the previous command may have emptied one hex and filled
        // another.
        for (int i = 0; i < engine.Width(); ++i) {
            for (int j = 0; j < engine.Height(); ++j) {
                if (!engine._units[i][j].IsEmpty()) occupied.emplace_back(i, j);
            }
        }
        ASSERT_FALSE(occupied.empty());
        const HexCoord at = occupied[random() % occupied.size()];
        const int x = at._x;
        const int y = at._y;
        std::vector<int> positions;
        // Positions count from 1. Each counter is picked with even odds, so empty selections and
        // enemy counters also reach the commands and exercise their refusals.
        for (int p = 1; p <= engine._units[x][y].Count(); ++p) {
            if (random() % 2 == 0) positions.push_back(p);
        }
        int count = static_cast<int>(positions.size());
        String report;
        // An empty text means success. Starting with a non-empty one keeps undo rounds, side
        // changes and moves off the map out of the tally of commands made.
        String text("skipped");
        switch (random() % 10) {
        case 0:
        case 1:
        case 2:
        case 3: {
            HexCoord next;
            if (!engine.Neighbour(DirectionFromIndex(static_cast<int>(random() % 6)), x, y, next))
                break;
            text = engine.MoveUnits(x, y, next._x, next._y, positions.data(), count, report);
            break;
        }
        case 4:
            text = engine.TurnCounterclockwiseCommand(x, y, positions.data(), count);
            break;
        case 5:
            text = engine.ChangeFormationCommand(x, y, positions.data(), count);
            break;
        case 6:
            text = engine.RemoveFromMapCommand(x, y, positions.data(), count);
            break;
        case 7:
            engine.UndoMovement();
            engine.ClearUndo();
            break;
        case 8:
            // The undo record is dropped before the side changes, so that a later undo does not
            // reach back into the other side's moves.
            engine.ClearUndo();
            engine.SetSide(1 - engine.CurrentSide());
            engine.ResetMovementUsed();
            break;
        default:
            text = engine.AboutFaceCommand(x, y, positions.data(), count);
            break;
        }
        made += text.IsEmpty() ? 1 : 0;
        const std::map<const Item *, int> places = Places(engine);
        for (const auto &[item, n] : start) {
            const auto it = places.find(item);
            ASSERT_TRUE(it != places.end() && it->second == 1)
                << item->_name << " after round " << round;
        }
        // Each starting item was found above, so equal sizes also rule out an item that was not
        // there at the start.
        ASSERT_EQ(places.size(), start.size());
    }
    // Guards against an empty pass: if nearly all commands were refused, the placement check would
    // have proved little.
    EXPECT_GT(made, 100);
}

} // namespace
