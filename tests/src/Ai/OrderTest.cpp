/*
 * Checks an order of the battle AI: how its octant follows from box and objective, how it is
 * written to and read from one text line, whether its places fit a map, and in which sequence the
 * hexes of its box are walked. The octant ties these together: it is computed on construction and
 * by Set, saved in the line, and turned by ScanOrder into the number that FirstScanHex and
 * NextScanHex take. Tests that need formations and leaders look them up by path in the small order
 * of battle of OrderFixture; the others pass null or an empty Counter.
 */
#include "src/Ai/Order.h"

#include "tests/src/Ai/OrderFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Start point, target point and the octant expected for the way from the first to the second. Rows
// grow downward, so a smaller y2 means up.
struct OctantCase
{
    int _x1;
    int _y1;
    int _x2;
    int _y2;
    int _octant;
};

// The expected values add up from three parts: 4 when the column distance is at least the row
// distance, 2 when the target lies lower, 1 when it lies further right. From (5, 5) to (0, 9) the
// distances are 5 and 4, the target is lower and to the left, so 4 + 2 + 0 = 6. Equal distances
// count as horizontal, which is why the same point gives 4.
TEST(Order, OctantOfEveryDirection)
{
    constexpr std::array Cases = {
        OctantCase{5, 5, 5, 5, 4},  // the same point
        OctantCase{5, 5, 5, 0, 0},  // straight up
        OctantCase{5, 5, 6, 0, 1},  // up, a little right
        OctantCase{5, 5, 5, 9, 2},  // straight down
        OctantCase{5, 5, 7, 9, 3},  // down, a little right
        OctantCase{5, 5, 0, 5, 4},  // straight left
        OctantCase{5, 5, 9, 5, 5},  // straight right
        OctantCase{5, 5, 0, 9, 6},  // left, a little down
        OctantCase{5, 5, 9, 9, 7},  // down-right diagonal counts as horizontal
        OctantCase{5, 5, 2, 2, 4},  // up-left diagonal
        OctantCase{5, 5, 8, 2, 5},  // up-right diagonal
        OctantCase{5, 5, 1, 0, 0},  // up, a little left
        OctantCase{0, 0, -1, 1, 6}, // down-left diagonal
    };
    for (const OctantCase &c : Cases) {
        // The rows share one EXPECT, so the trace adds the two points to a failure message to tell
        // which row failed.
        SCOPED_TRACE(::testing::Message()
                     << c._x1 << "," << c._y1 << " -> " << c._x2 << "," << c._y2);
        EXPECT_EQ(Order::Direction(c._x1, c._y1, c._x2, c._y2), c._octant);
    }
}

// The distance between the two ends is 4294967295, more than a 32-bit int holds, so a plain int
// subtraction would be undefined behaviour. The least int is spelled -2147483647 - 1 because
// 2147483648 alone does not fit an int.
TEST(Order, ExtremeCoordinatesDoNotOverflow)
{
    EXPECT_EQ(Order::Direction(-2147483647 - 1, 0, 2147483647, 0), 5);
    EXPECT_EQ(Order::Direction(0, 2147483647, 0, -2147483647 - 1), 0);
}

// An order built without arguments has octant 0, unlike one built with all places given as -1,
// which is written with octant 4 in OrderWithoutCommanderReadsBack.
TEST(Order, DefaultOrderHasNoOrderAndNoPlaces)
{
    const Order order;
    EXPECT_EQ(order._formation, nullptr);
    EXPECT_EQ(order._type, OrderNone);
    EXPECT_TRUE(order._objective.IsNone());
    EXPECT_TRUE(order._box.IsEmpty());
    EXPECT_EQ(order._commander._item, nullptr);
    EXPECT_TRUE(order._commander_hex.IsNone());
    EXPECT_EQ(order._octant, 0);
    EXPECT_EQ(order._flags, 0u);
    EXPECT_EQ(order._sequence, 0);
    EXPECT_EQ(order._mode, OrderModeDefault);
}

TEST(Order, OctantPointsFromTheBoxCentreToTheObjective)
{
    // Box 2..6 x 4..9: centre (4, 6) by integer division.
    const Order at_centre(nullptr, OrderDefend, 4, 6, 2, 6, 4, 9, Counter(), -1, -1, 0);
    // The box arguments run x_min, x_max, y_min, y_max, not corner by corner: (2 + 6) / 2 = 4 and
    // (4 + 9) / 2 = 6. The objective is that very hex, hence octant 4.
    EXPECT_EQ(at_centre.BoxCentre(), HexCoord(4, 6));
    EXPECT_EQ(at_centre._octant, 4);
    const Order above(nullptr, OrderAttack, 4, 0, 2, 6, 4, 9, Counter(), -1, -1, 0);
    EXPECT_EQ(above._octant, 0);
    EXPECT_EQ(above._sequence, 0);
    EXPECT_EQ(above._mode, OrderModeDefault);
}

TEST(Order, SetMovesTheObjectiveAndTheOctant)
{
    Order order(nullptr, OrderDefend, 4, 0, 2, 6, 4, 9, Counter(), -1, -1, OrderWeak);
    // From the unchanged box centre (4, 6) the new objective lies 8 columns right in the same row,
    // so the octant turns from 0 to 5. The flags are no argument of Set and must survive it.
    order.Set(OrderAttackExtreme, 12, 6, OrderModeReserve, 3);
    EXPECT_EQ(order._type, OrderAttackExtreme);
    EXPECT_EQ(order._objective, HexCoord(12, 6));
    EXPECT_EQ(order._octant, 5);
    EXPECT_EQ(order._mode, OrderModeReserve);
    EXPECT_EQ(order._sequence, 3);
    EXPECT_EQ(order._flags, OrderWeak);
}

TEST(Order, TypeAndModeWords)
{
    EXPECT_TRUE(Order::IsAttack(OrderAttack));
    EXPECT_TRUE(Order::IsAttack(OrderAttackExtreme));
    EXPECT_FALSE(Order::IsAttack(OrderNone));
    EXPECT_TRUE(Order::IsDefend(OrderDefendExtreme));
    EXPECT_TRUE(Order::IsDefend(OrderDefend));
    EXPECT_FALSE(Order::IsDefend(OrderNone));
    EXPECT_STREQ(Order::TypeCode(OrderDefendExtreme), "DE");
    EXPECT_STREQ(Order::TypeCode(OrderAttackExtreme), "AE");
    EXPECT_STREQ(Order::TypeLabel(OrderNone), "No Order");
    EXPECT_STREQ(Order::TypeLabel(OrderDefendExtreme), "Defend (Extreme)");
    EXPECT_STREQ(Order::ModeCode(OrderModeDefault), "UDF");
    EXPECT_STREQ(Order::ModeCode(OrderModeFallBack), "FBA");
    EXPECT_STREQ(Order::ModeCode(OrderModeReserve), "RES");
    // Values outside the tables must yield a placeholder instead of reading past the end: three
    // marks for a mode, two for a type.
    EXPECT_STREQ(Order::ModeCode(OrderModeCount), "???");
    EXPECT_STREQ(Order::TypeCode(-1), "??");
}

// Tests of the saved line. They need the order of battle because formation and commander are
// stored as paths such as 1.2 and 1.2.1, which Write and Read translate through _ob.
class OrderLine : public OrderFixture
{
protected:
    // Iron Brigade attacking (10, 12) from the box 3..5 x 4..8 (centre (4, 6)), led by Cedar at
    // (4, 5), mounted and preparing a melee attack, weak, scripted.
    Order Sample()
    {
        Counter cedar = Make("1.2.1");
        cedar._facing = DirectionDown;
        cedar._position = DirectionDown;
        // CounterAttacking is set on purpose, so that the tests can see Write drop it while the
        // column bit stays.
        cedar._flags = CounterColumn | CounterAttacking;
        cedar._flags2 = CounterTemporaryDisruption;
        Order order(Find("1.2"), OrderAttack, 10, 12, 3, 5, 4, 8, cedar, 4, 5, OrderWeak);
        // Neither value is the default, so reading back 0 and OrderModeDefault proves that the
        // line does not carry them.
        order._sequence = 7;
        order._mode = OrderModeScript;
        return order;
    }
};

// The words are formation, type, objective, box, the commander's counter, octant, commander hex
// and order flags. The 7 near the end is the octant, not the sequence, which happens to be 7 too:
// from centre (4, 6) to (10, 12) both distances are 6, so 4 + 2 + 1.
TEST_F(OrderLine, WritesTheFieldsInOrder)
{
    std::ostringstream out;
    ASSERT_TRUE(Sample().Write(out, _ob));
    // The attacking bit 0x80 is not saved: 0x40000 = 262144 remains.
    EXPECT_EQ(out.str(), "1.2 3 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1");
}

TEST_F(OrderLine, ReadsBackAllButSequenceModeAndAttacking)
{
    const Order sample = Sample();
    std::ostringstream out;
    ASSERT_TRUE(sample.Write(out, _ob));
    std::istringstream in(out.str());
    Order read;
    // The last argument says that the counter in the line carries a second flag word; it has to
    // match the layout of the text, as nothing in the line marks which one it is.
    ASSERT_TRUE(read.Read(in, _ob, true));
    EXPECT_EQ(read._formation, Find("1.2"));
    EXPECT_EQ(read._type, OrderAttack);
    EXPECT_EQ(read._objective, HexCoord(10, 12));
    EXPECT_EQ(read._box, sample._box);
    EXPECT_EQ(read._commander._item, Find("1.2.1"));
    EXPECT_EQ(read._commander._facing, DirectionSet(DirectionDown));
    EXPECT_EQ(read._commander._flags, CounterColumn);
    EXPECT_EQ(read._commander._flags2, CounterTemporaryDisruption);
    EXPECT_EQ(read._commander._strength, 2);
    EXPECT_EQ(read._octant, 7);
    EXPECT_EQ(read._commander_hex, HexCoord(4, 5));
    EXPECT_EQ(read._flags, OrderWeak);
    EXPECT_EQ(read._sequence, 0);
    EXPECT_EQ(read._mode, OrderModeDefault);
}

// The same line without the word 1 after 262144. Read with true, it would take the octant 7 for
// the second flag word and come out one word short at the end.
TEST_F(OrderLine, OlderFilesHaveNoSecondFlagWord)
{
    std::istringstream in("1.2 3 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 7 4 5 1\n");
    Order read;
    ASSERT_TRUE(read.Read(in, _ob, false));
    EXPECT_EQ(read._commander._flags, CounterColumn);
    EXPECT_EQ(read._commander._flags2, 0u);
    EXPECT_EQ(read._octant, 7);
    EXPECT_EQ(read._commander_hex, HexCoord(4, 5));
    EXPECT_EQ(read._flags, OrderWeak);
}

// A missing commander is written as the path 0 and missing places as pairs of -1. Reading these
// must give the empty values back without raising _read_error.
TEST_F(OrderLine, OrderWithoutCommanderReadsBack)
{
    const Order order(Find("4"), OrderDefendExtreme, -1, -1, -1, -1, -1, -1, Counter(), -1, -1, 0);
    std::ostringstream out;
    ASSERT_TRUE(order.Write(out, _ob));
    EXPECT_EQ(out.str(), "4 0 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 4 -1 -1 0");
    std::istringstream in(out.str());
    Order read;
    _read_error = false;
    ASSERT_TRUE(read.Read(in, _ob, true));
    EXPECT_FALSE(_read_error);
    EXPECT_EQ(read._formation, Find("4"));
    EXPECT_EQ(read._type, OrderDefendExtreme);
    EXPECT_EQ(read._commander._item, nullptr);
    EXPECT_EQ(read._octant, 4);
    EXPECT_TRUE(read._box.IsEmpty());
    EXPECT_TRUE(read._commander_hex.IsNone());
}

TEST_F(OrderLine, FormationWordZeroReadsAsNoFormation)
{
    std::istringstream in("0 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 4 -1 -1 0");
    // The target starts with a real formation and an attack, so the null formation and OrderNone
    // checked below can only come from the line.
    Order read(Find("1"), OrderAttack, 1, 1, 1, 1, 1, 1, Counter(), -1, -1, 0);
    _read_error = false;
    ASSERT_TRUE(read.Read(in, _ob, true));
    EXPECT_FALSE(_read_error);
    EXPECT_EQ(read._formation, nullptr);
    EXPECT_EQ(read._type, OrderNone);
}

TEST_F(OrderLine, LongestFormationWordIsReadLongerFails)
{
    // 255 characters that name no item fail as an unknown item, 256 as an overlong word; neither
    // overruns anything.
    for (const int length : {255, 256, 5000}) {
        SCOPED_TRACE(length);
        std::istringstream in(std::string(static_cast<size_t>(length), '1') +
                              " 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 4 -1 -1 0");
        Order read;
        // Cleared in each round, or the error of the previous length would satisfy the check
        // below.
        _read_error = false;
        EXPECT_FALSE(read.Read(in, _ob, true));
        EXPECT_TRUE(_read_error);
    }
}

// One faulty line; _name becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
struct BadLine
{
    const char *_name;
    const char *_text;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OrderLineRefuses : public OrderFixture, public ::testing::WithParamInterface<BadLine>
{};

TEST_P(OrderLineRefuses, AndKeepsTheOrder)
{
    std::istringstream in(GetParam()._text);
    // Formation, type and objective differ from those in the bad lines, so a Read that stored
    // words before it had checked the whole line would show up here.
    Order read(Find("1.3"), OrderDefend, 2, 3, 1, 4, 1, 5, Counter(), -1, -1, OrderWeak);
    _read_error = false;
    EXPECT_FALSE(read.Read(in, _ob, true));
    EXPECT_TRUE(_read_error);
    // Many of the faults are well-formed words, such as type 5 or a reversed box, which extraction
    // alone accepts. Read must therefore put the stream into the failed state itself.
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(read._formation, Find("1.3"));
    EXPECT_EQ(read._type, OrderDefend);
    EXPECT_EQ(read._objective, HexCoord(2, 3));
    EXPECT_EQ(read._flags, OrderWeak);
}

// Each line is the good line "1.2 3 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1" with one
// fault.
constexpr std::array BadLines = {
    BadLine{"UnknownFormation", "7.7 3 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"TypeAboveRange", "1.2 5 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"TypeBelowRange", "1.2 -1 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"TypeNotANumber", "1.2 A 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"OctantAboveRange", "1.2 3 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 8 4 5 1"},
    BadLine{"OctantBelowRange", "1.2 3 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 -1 4 5 1"},
    BadLine{"ObjectiveHalfNone", "1.2 3 -1 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"ObjectiveNegative", "1.2 3 -2 -2 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"BoxHalfEmpty", "1.2 3 10 12 -1 -1 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"BoxColumnsReversed", "1.2 3 10 12 5 3 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"BoxRowsReversed", "1.2 3 10 12 3 5 8 4 1.2.1 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"CommanderHexHalfNone", "1.2 3 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 -1 1"},
    BadLine{"CommanderIsAFormation", "1.2 3 10 12 3 5 4 8 1.2 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"CommanderUnknown", "1.2 3 10 12 3 5 4 8 9.9 8 8 2 0 0 262144 1 7 4 5 1"},
    BadLine{"CutInTheCounter", "1.2 3 10 12 3 5 4 8 1.2.1 8 8 2"},
    BadLine{"CutBeforeTheFlags", "1.2 3 10 12 3 5 4 8 1.2.1 8 8 2 0 0 262144 1 7 4 5"},
    BadLine{"Empty", ""},
};

INSTANTIATE_TEST_SUITE_P(Order, OrderLineRefuses, ::testing::ValuesIn(BadLines),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(Order, FitsMapChecksEveryPlace)
{
    // A 10 x 8 map: columns 0..9, rows 0..7.
    const Order inside(nullptr, OrderDefend, 9, 7, 0, 9, 0, 7, Counter(), 9, 0, 0);
    // The largest column 9 and row 7 are still on the map.
    EXPECT_TRUE(inside.FitsMap(10, 8));
    const Order nowhere(nullptr, OrderDefend, -1, -1, -1, -1, -1, -1, Counter(), -1, -1, 0);
    // Places that are none, given as -1, do not count as off the map.
    EXPECT_TRUE(nowhere.FitsMap(10, 8));
    // From here on each order has a single value one past the edge, column 10 or row 8, with the
    // others valid or none, so the refusal can only come from that place.
    const Order box_wide(nullptr, OrderDefend, 1, 1, 0, 10, 0, 7, Counter(), -1, -1, 0);
    EXPECT_FALSE(box_wide.FitsMap(10, 8));
    const Order box_tall(nullptr, OrderDefend, 1, 1, 0, 9, 0, 8, Counter(), -1, -1, 0);
    EXPECT_FALSE(box_tall.FitsMap(10, 8));
    const Order objective_off(nullptr, OrderDefend, 10, 1, 0, 1, 0, 1, Counter(), -1, -1, 0);
    EXPECT_FALSE(objective_off.FitsMap(10, 8));
    const Order commander_off(nullptr, OrderDefend, 1, 1, 0, 1, 0, 1, Counter(), 3, 8, 0);
    EXPECT_FALSE(commander_off.FitsMap(10, 8));
}

// Every hex of the walk, from the first until it leaves the box.
std::vector<HexCoord> Walk(const Order &order, int scan_order)
{
    std::vector<HexCoord> hexes;
    // The limit of 100 hexes ends the loop if NextScanHex never returns none; the test then fails
    // on the comparison instead of hanging. The boxes walked here have 6 hexes.
    for (HexCoord hex = order.FirstScanHex(scan_order); !hex.IsNone() && hexes.size() < 100;
         hex = order.NextScanHex(scan_order, hex))
        hexes.push_back(hex);
    return hexes;
}

Order BoxOrder(int x_min, int x_max, int y_min, int y_max)
{
    // No objective is needed, as the scan tests pass the scan number themselves instead of asking
    // ScanOrder.
    return Order(nullptr, OrderDefend, -1, -1, x_min, x_max, y_min, y_max, Counter(), -1, -1, 0);
}

TEST(OrderScan, EightWalksOfATwoByThreeBox)
{
    // Columns 3..4, rows 7..9.
    const Order order = BoxOrder(3, 4, 7, 9);
    using H = HexCoord;
    // Indexed by scan number, built from the same parts as the octant: 1 starts at the right, 2
    // starts at the bottom, 4 runs along columns instead of rows. Scan 5 = 4 + 1 starts at (4, 7),
    // goes down column 4 to (4, 9), then goes on at (3, 7).
    const std::array<std::vector<HexCoord>, OctantCount> Expected = {{
        {H(3, 7), H(4, 7), H(3, 8), H(4, 8), H(3, 9), H(4, 9)},
        {H(4, 7), H(3, 7), H(4, 8), H(3, 8), H(4, 9), H(3, 9)},
        {H(3, 9), H(4, 9), H(3, 8), H(4, 8), H(3, 7), H(4, 7)},
        {H(4, 9), H(3, 9), H(4, 8), H(3, 8), H(4, 7), H(3, 7)},
        {H(3, 7), H(3, 8), H(3, 9), H(4, 7), H(4, 8), H(4, 9)},
        {H(4, 7), H(4, 8), H(4, 9), H(3, 7), H(3, 8), H(3, 9)},
        {H(3, 9), H(3, 8), H(3, 7), H(4, 9), H(4, 8), H(4, 7)},
        {H(4, 9), H(4, 8), H(4, 7), H(3, 9), H(3, 8), H(3, 7)},
    }};
    for (int scan = 0; scan < OctantCount; ++scan) {
        SCOPED_TRACE(scan);
        EXPECT_EQ(Walk(order, scan), Expected[scan]);
    }
}

TEST(OrderScan, OneHexBoxIsDoneAfterOneStep)
{
    const Order order = BoxOrder(6, 6, 2, 2);
    for (int scan = 0; scan < OctantCount; ++scan) {
        SCOPED_TRACE(scan);
        EXPECT_EQ(order.FirstScanHex(scan), HexCoord(6, 2));
        EXPECT_TRUE(order.NextScanHex(scan, HexCoord(6, 2)).IsNone());
    }
}

// NextScanHex must also give none for a hex handed in from outside, since an empty box has nowhere
// to go on.
TEST(OrderScan, EmptyBoxHasNoHex)
{
    const Order order;
    for (int scan = 0; scan < OctantCount; ++scan) {
        SCOPED_TRACE(scan);
        EXPECT_TRUE(order.FirstScanHex(scan).IsNone());
        EXPECT_TRUE(order.NextScanHex(scan, HexCoord(0, 0)).IsNone());
    }
}

TEST(OrderScan, WalkStartsAtTheSideNearestTheObjective)
{
    // Box 0..4 x 10..14 (centre (2, 12)); objective far up and a little right: octant 1, the
    // walk starts on the top row at the right.
    const Order order(nullptr, OrderAttack, 3, 0, 0, 4, 10, 14, Counter(), -1, -1, 0);
    // The objective is 1 column right and 12 rows up from the centre, so the octant is 0 + 0 + 1.
    // The checks below rest on it, hence ASSERT.
    ASSERT_EQ(order._octant, 1);
    EXPECT_EQ(order.ScanOrder(), 1);
    EXPECT_EQ(order.FirstScanHex(order.ScanOrder()), HexCoord(4, 10));
}

// Without CounterColumn a commander on the map changes the scan from 5 to 1 and from 6 to 2. By
// the walks above this keeps the starting corner but goes along rows instead of columns; in column
// the octant is used as it is.
TEST_F(OrderLine, CommanderInLineTurnsTheScanHalfRound)
{
    Counter cedar = Make("1.2.1");
    Order order(Find("1.2"), OrderAttack, 10, 2, 0, 4, 0, 4, cedar, -1, -1, 0);
    ASSERT_EQ(order._octant, 5);
    // No commander on the map: the octant itself.
    EXPECT_EQ(order.ScanOrder(), 5);
    order.SetCommander(cedar, 2, 2);
    EXPECT_EQ(order.ScanOrder(), 1);
    cedar._flags = CounterColumn;
    order.SetCommander(cedar, 2, 2);
    EXPECT_EQ(order.ScanOrder(), 5);
    // Written directly, so the objective no longer matches it; ScanOrder has to work from the
    // stored octant.
    order._octant = 6;
    cedar._flags = 0;
    order.SetCommander(cedar, 2, 2);
    EXPECT_EQ(order.ScanOrder(), 2);
}

} // namespace
