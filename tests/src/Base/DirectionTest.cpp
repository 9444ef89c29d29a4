/*
 * Checks DirectionSet, which keeps the six hex sides as bits 1, 2, 4, 8, 16 and 32, clockwise from
 * Up. The value 64 stands for None and is distinct from the empty set 0. The tests cover set
 * operations, turning, adjacency, names and indices, then the two stream forms, one a decimal
 * number and the other a single character. Tables hold the expected results for single directions,
 * None and mixed sets.
 */
#include "src/Base/Direction.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <vector>

namespace {

TEST(DirectionSet, IterationFromUpVisitsTheSixAndStopsAtNone)
{
    std::vector<int> seen;
    DirectionSet d(DirectionUp);
    // Next moves to the following bit, so the loop ends when 32 becomes 64, the value IsValid
    // rejects.
    for (; d.IsValid(); d.Next())
        seen.push_back(d.Value());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 8, 16, 32}));
    EXPECT_EQ(d.Value(), 64);
}

TEST(DirectionSet, DefaultIsTheEmptySet)
{
    const DirectionSet d;
    EXPECT_TRUE(d.IsEmpty());
    // The empty set counts as valid; only IsEmpty tells it from a set with sides in it.
    EXPECT_TRUE(d.IsValid());
    EXPECT_EQ(d.Value(), 0);
}

TEST(DirectionSet, AddRemoveAndContainsWorkOnBits)
{
    DirectionSet d;
    d.Add(DirectionUp);
    d.Add(DirectionSet(DirectionDown));
    EXPECT_EQ(d.Value(), 9);
    EXPECT_TRUE(d.Contains(DirectionDown));
    // Any one of the bits is enough.
    EXPECT_TRUE(d.Contains(DirectionDown | DirectionUpLeft));
    EXPECT_FALSE(d.Contains(DirectionUpRight | DirectionDownLeft));
    // Removing a side that is not in the set does no harm: taking 1 and 2 out of 9 leaves 8.
    d.Remove(DirectionUp | DirectionUpRight);
    EXPECT_EQ(d.Value(), 8);
    d.Remove(DirectionSet(DirectionDown));
    EXPECT_TRUE(d.IsEmpty());
    d.Set(DirectionNone);
    EXPECT_FALSE(d.IsValid());
    EXPECT_TRUE(d == DirectionSet(64));
    EXPECT_TRUE(d != DirectionSet(32));
}

struct TurnCase
{
    int _from;
    int _clockwise;
    int _counter_clockwise;
    int _opposite;
};
// Single directions wrap round: clockwise from Up-Left (32) is Up (1), not 64. None stays None
// whichever way it turns. For the set 9, doubling gives 18 and integer halving gives 4, so the Up
// bit drops out instead of wrapping to Up-Left.
constexpr std::array TurnCases = {
    TurnCase{DirectionUp, DirectionUpRight, DirectionUpLeft, DirectionDown},
    TurnCase{DirectionUpRight, DirectionDownRight, DirectionUp, DirectionDownLeft},
    TurnCase{DirectionDownRight, DirectionDown, DirectionUpRight, DirectionUpLeft},
    TurnCase{DirectionDown, DirectionDownLeft, DirectionDownRight, DirectionUp},
    TurnCase{DirectionDownLeft, DirectionUpLeft, DirectionDown, DirectionUpRight},
    TurnCase{DirectionUpLeft, DirectionUp, DirectionDownLeft, DirectionDownRight},
    TurnCase{DirectionNone, DirectionNone, DirectionNone, DirectionNone},
    // Sets simply double or halve; the empty set has no opposite.
    TurnCase{0, 0, 0, DirectionNone},
    TurnCase{9, 18, 4, DirectionNone},
};

TEST(DirectionSet, ClockwiseCounterClockwiseAndOpposite)
{
    for (const TurnCase &c : TurnCases) {
        SCOPED_TRACE(c._from);
        const DirectionSet d(c._from);
        EXPECT_EQ(d.Clockwise().Value(), c._clockwise);
        EXPECT_EQ(d.CounterClockwise().Value(), c._counter_clockwise);
        EXPECT_EQ(d.Opposite().Value(), c._opposite);
    }
}

TEST(DirectionSet, RotateTurnsStepByStep)
{
    struct Case
    {
        int _from;
        int _n;
        int _to;
    };
    // Positive counts turn clockwise, negative ones counter-clockwise, and six steps make a full
    // circle. Seven steps from Up are therefore one step, to Up-Right; three steps back from
    // Up-Right pass Up and Up-Left and end at Down-Left.
    constexpr std::array cases = {
        Case{DirectionUp, -1, DirectionUpLeft},
        Case{DirectionUp, 7, DirectionUpRight},
        Case{DirectionUp, 0, DirectionUp},
        Case{DirectionDownLeft, 2, DirectionUp},
        Case{DirectionUpRight, -3, DirectionDownLeft},
        Case{DirectionDown, 6, DirectionDown},
        Case{DirectionNone, 3, DirectionNone},
        Case{DirectionNone, -2, DirectionNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c._from << " by " << c._n);
        EXPECT_EQ(DirectionSet(c._from).Rotate(c._n).Value(), c._to);
    }
}

// Adjacent means the same side or one step away, in either order and across the wrap between
// Up-Left and Up. None is adjacent to nothing, not even itself.
TEST(DirectionSet, IsAdjacent)
{
    EXPECT_TRUE(DirectionSet(DirectionUp).IsAdjacent(DirectionUpLeft));
    EXPECT_TRUE(DirectionSet(DirectionUpLeft).IsAdjacent(DirectionUp));
    EXPECT_TRUE(DirectionSet(DirectionDown).IsAdjacent(DirectionDown));
    EXPECT_TRUE(DirectionSet(DirectionDown).IsAdjacent(DirectionDownRight));
    EXPECT_FALSE(DirectionSet(DirectionUp).IsAdjacent(DirectionDown));
    EXPECT_FALSE(DirectionSet(DirectionUp).IsAdjacent(DirectionDownLeft));
    EXPECT_FALSE(DirectionSet(DirectionNone).IsAdjacent(DirectionNone));
    EXPECT_FALSE(DirectionSet(DirectionNone).IsAdjacent(DirectionUpLeft));
    EXPECT_FALSE(DirectionSet(DirectionUpLeft).IsAdjacent(DirectionNone));
}

TEST(DirectionSet, NamesAndIndices)
{
    struct Case
    {
        int _value;
        const char *_name;
        int _index;
    };
    // A name and an index from 0 to 5 belong to exactly one side. Everything else, whether empty,
    // several sides or out of range, shares "None" and 6 with the real None value.
    constexpr std::array cases = {
        Case{1, "Up", 0},    Case{2, "Up-Right", 1},   Case{4, "Down-Right", 2},
        Case{8, "Down", 3},  Case{16, "Down-Left", 4}, Case{32, "Up-Left", 5},
        Case{64, "None", 6}, Case{0, "None", 6},       Case{9, "None", 6},
        Case{63, "None", 6}, Case{128, "None", 6},     Case{-1, "None", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._value);
        EXPECT_EQ(DirectionSet(c._value).Name(), c._name);
        EXPECT_EQ(DirectionIndex(c._value), c._index);
    }
}

TEST(DirectionSet, FromIndex)
{
    // Indices below 0 are held at Up, while those above 5 become None.
    EXPECT_EQ(DirectionFromIndex(-3).Value(), DirectionUp);
    EXPECT_EQ(DirectionFromIndex(0).Value(), DirectionUp);
    EXPECT_EQ(DirectionFromIndex(3).Value(), DirectionDown);
    EXPECT_EQ(DirectionFromIndex(5).Value(), DirectionUpLeft);
    EXPECT_EQ(DirectionFromIndex(6).Value(), DirectionNone);
    EXPECT_EQ(DirectionFromIndex(40).Value(), DirectionNone);
}

TEST(DirectionSet, IntTextForm)
{
    std::ostringstream out;
    out << DirectionSet(36) << ' ' << DirectionSet(DirectionNone);
    EXPECT_EQ(out.str(), "36 64");
    std::istringstream in(" 9\n64 x");
    DirectionSet a;
    DirectionSet b;
    DirectionSet c(DirectionDown);
    in >> a >> b;
    EXPECT_EQ(a.Value(), 9);
    EXPECT_EQ(b.Value(), 64);
    // The "x" is no number, so the read fails and c keeps the value it had.
    EXPECT_FALSE(in >> c);
    EXPECT_EQ(c.Value(), DirectionDown);
}

TEST(DirectionSet, CharTextForm)
{
    std::ostringstream out;
    // The character code is the set's value plus 32, the code of a blank: 9 becomes ')' (41), 0 a
    // blank, 63 '_' (95) and 1 '!' (33).
    DirectionSet(9).WriteChar(out);
    DirectionSet(0).WriteChar(out);
    DirectionSet(DirectionAll).WriteChar(out);
    DirectionSet(DirectionUp).WriteChar(out);
    EXPECT_EQ(out.str(), ") _!");

    // Blanks are the empty set, so the reader does not skip them.
    std::istringstream in(") _!");
    std::vector<int> read;
    // Starts from None, which is not in the text, and stops when ReadChar fails at the end of the
    // stream.
    for (DirectionSet d(DirectionNone); d.ReadChar(in);)
        read.push_back(d.Value());
    EXPECT_EQ(read, (std::vector<int>{9, 0, 63, 1}));
}

TEST(DirectionSet, CharFormRefusesCharactersOutsideTheSets)
{
    // The accepted codes run from 32 to 95. "\x1f" is 31 and "`" is 96, the nearest codes on
    // either side.
    for (const char *text : {"\n", "`", "~", "\x1f"}) {
        // Traced as a number because two of these characters do not print.
        SCOPED_TRACE(static_cast<int>(text[0]));
        std::istringstream in(text);
        DirectionSet d(DirectionDown);
        EXPECT_FALSE(d.ReadChar(in));
        EXPECT_EQ(d.Value(), DirectionDown);
    }
}

} // namespace
