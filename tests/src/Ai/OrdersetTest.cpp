/*
 * Checks the order lists and strength assessments kept for the two sides, and the text format in
 * which orders are saved. Tests fill one set through the helpers, act on it, then compare a side's
 * list as formation paths, so both content and sequence are pinned. Assessment tests add units
 * first and merge or update afterwards, because weak flags and commanders are derived from those
 * totals. Reading is held to all-or-nothing: a bad text must leave the earlier lists as they were.
 * The cursor tests at the end apply the same rule to a saved list place and hex.
 */
#include "src/Ai/Orderset.h"

#include "src/Base/Map.h"
#include "tests/src/Ai/OrderFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty set and
// nothing carries over between them.
class OrderSetTest : public OrderFixture
{
protected:
    // An order of the item with an empty box and no objective.
    Order Plain(const char *path, int type = OrderNone)
    {
        // After the type come the objective, the four box bounds, the commander's counter and hex,
        // and the flags, the same sequence as in the saved text. A pair of -1 stands for no hex.
        return Order(Find(path), type, -1, -1, -1, -1, -1, -1, Counter(), -1, -1, 0);
    }

    // The side is taken from the formation itself, so a caller cannot file an order under the
    // wrong list by mistake. A sequence of 0 means unscripted.
    void Append(const char *path, int sequence = 0)
    {
        Order order = Plain(path);
        order._sequence = sequence;
        ASSERT_TRUE(_set.AppendOrder(order, order._formation->_side));
    }

    // The formations of a side's orders, as paths, in list order.
    std::vector<std::string> Paths(int side) const
    {
        std::vector<std::string> paths;
        for (const ListNode<Order> *node = _set.Orders(side).Head(); node != nullptr;
             node = node->_next)
            paths.push_back(_ob.PathOf(node->_value._formation).Str());
        return paths;
    }

    OrderSet _set;
};

using PathList = std::vector<std::string>;

// Non-zero sequences come first in ascending order, then the zeros. C (1) leads, B and E (both 2)
// keep the order in which they were appended, and A and D (both 0) follow in theirs.
TEST_F(OrderSetTest, SortPutsScriptedOrdersFirstAndKeepsTies)
{
    // A seq 0, B seq 2, C seq 1, D seq 0, E seq 2.
    Append("1", 0);
    Append("1.2", 2);
    Append("1.3", 1);
    Append("2", 0);
    Append("1.2.2", 2);
    _set.SortOrders(0);
    EXPECT_EQ(Paths(0), (PathList{"1.3", "1.2", "1.2.2", "1", "2"}));
}

// Taken as unsigned, -1 is the largest value, so it sorts after 5. It is still not zero, so it
// stays ahead of the unscripted order.
TEST_F(OrderSetTest, SortComparesSequencesUnsigned)
{
    Append("1", 0);
    Append("1.2", -1);
    Append("1.3", 5);
    _set.SortOrders(0);
    EXPECT_EQ(Paths(0), (PathList{"1.3", "1.2", "1"}));
}

TEST_F(OrderSetTest, SortLeavesUnscriptedListsAlone)
{
    Append("1.3");
    Append("1");
    Append("1.2");
    // The node's address is kept because equal paths alone could not tell an untouched list from
    // one rebuilt in the same order.
    ListNode<Order> *first = _set.Orders(0).Head();
    _set.SortOrders(0);
    EXPECT_EQ(Paths(0), (PathList{"1.3", "1", "1.2"}));
    // Not even rebuilt: the walk of the computer opponent may hold a node.
    EXPECT_EQ(_set.Orders(0).Head(), first);
}

// The search goes by the formation's own side, so one call serves both lists. A formation without
// an order and a null item both give null.
TEST_F(OrderSetTest, FindsTheOrderInTheItemsSide)
{
    Append("1.2");
    Append("4");
    EXPECT_EQ(_set.FindOrder(Find("1.2"))->_formation, Find("1.2"));
    EXPECT_EQ(_set.FindOrder(Find("4"))->_formation, Find("4"));
    EXPECT_EQ(_set.FindOrder(Find("1.3")), nullptr);
    EXPECT_EQ(_set.FindOrder(nullptr), nullptr);
}

// A refusal must leave both lists empty. The cases are an order with no formation, a side 1
// formation offered to side 0, and a side index of 2, which is past the two lists.
TEST_F(OrderSetTest, RefusesOrdersWithoutFormationOrOfTheOtherSide)
{
    EXPECT_FALSE(_set.AppendOrder(Order(), 0));
    EXPECT_FALSE(_set.AppendOrder(Plain("4"), 0));
    EXPECT_FALSE(_set.AppendOrder(Plain("1"), 2));
    EXPECT_FALSE(_set.ReplaceOrder(Order()));
    EXPECT_FALSE(_set.ReplaceOrderFirst(Order()));
    EXPECT_EQ(_set.Orders(0).Count(), 0);
    EXPECT_EQ(_set.Orders(1).Count(), 0);
}

TEST_F(OrderSetTest, ReplaceDropsTheOldOrderAndAppendsOrPrepends)
{
    Append("1");
    Append("1.2");
    Append("1.3");
    ASSERT_TRUE(_set.ReplaceOrder(Plain("1", OrderAttack)));
    EXPECT_EQ(Paths(0), (PathList{"1.2", "1.3", "1"}));
    EXPECT_EQ(_set.FindOrder(Find("1"))->_type, OrderAttack);
    ASSERT_TRUE(_set.ReplaceOrderFirst(Plain("1.3", OrderDefend)));
    EXPECT_EQ(Paths(0), (PathList{"1.3", "1.2", "1"}));
    EXPECT_EQ(_set.FindOrder(Find("1.3"))->_type, OrderDefend);
    // Formation 2 has no order to drop yet, so replacing amounts to a plain append.
    ASSERT_TRUE(_set.ReplaceOrder(Plain("2")));
    EXPECT_EQ(Paths(0), (PathList{"1.3", "1.2", "1", "2"}));
}

TEST_F(OrderSetTest, ClearingOneSideKeepsTheOther)
{
    Append("1");
    Append("4");
    _set.ClearOrders(0);
    EXPECT_EQ(_set.Orders(0).Count(), 0);
    EXPECT_EQ(_set.Orders(1).Count(), 1);
    // Asking for an assessment creates it when there is none, so the zero count after Clear has
    // something to prove.
    _set.FindAssessment(Find("4"));
    _set.Clear();
    EXPECT_EQ(_set.Orders(1).Count(), 0);
    EXPECT_EQ(_set.Assessments().Count(), 0);
}

// Each unit goes to the first order in the list that covers it. That is why the single unit's
// order must stand before its brigade's: the other way round, the brigade would take the unit.
TEST_F(OrderSetTest, BoxesGrowFromTheFirstMatchingOrderOnly)
{
    Append("1.2.2"); // a scripted single unit's order comes before its brigade's
    Append("1.2");
    Append("1.3");
    _set.ExtendOrderBox(Make("1.2.2"), 4, 5);
    _set.ExtendOrderBox(Make("1.2.3"), 6, 2);
    Counter cedar = Make("1.2.1");
    _set.ExtendOrderBox(cedar, 5, 7);
    _set.ExtendOrderBox(Make("1.2.4"), 9, 9); // no commander: box only
    EXPECT_EQ(_set.FindOrder(Find("1.2.2"))->_box, BoundingBox(4, 5));
    const Order *brigade = _set.FindOrder(Find("1.2"));
    // The minimum is 5 and not 4, because the unit at (4, 5) went to its own order. The brigade's
    // box spans only (6, 2), (5, 7) and (9, 9).
    EXPECT_EQ(brigade->_box._x_min, 5);
    EXPECT_EQ(brigade->_box._x_max, 9);
    EXPECT_EQ(brigade->_box._y_min, 2);
    EXPECT_EQ(brigade->_box._y_max, 9);
    EXPECT_EQ(brigade->_commander._item, Find("1.2.1"));
    EXPECT_EQ(brigade->_commander_hex, HexCoord(5, 7));
    EXPECT_TRUE(_set.FindOrder(Find("1.3"))->_box.IsEmpty());
    _set.ClearBoxes(0);
    EXPECT_TRUE(_set.FindOrder(Find("1.2"))->_box.IsEmpty());
    EXPECT_TRUE(_set.FindOrder(Find("1.2.2"))->_box.IsEmpty());
}

// Only orders one level below count: 1.2.2 lies two levels below 1 and is left out. The others
// keep their list order, and Get counts from 1.
TEST_F(OrderSetTest, CollectsTheOrdersOfDirectSubordinates)
{
    Append("1.2.2");
    Append("1.2");
    Append("1");
    Append("1.3");
    Order own;
    List<Order> list;
    ASSERT_TRUE(_set.CollectSubordinateOrders(Find("1"), own, list));
    EXPECT_EQ(own._formation, Find("1"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1)->_value._formation, Find("1.2"));
    EXPECT_EQ(list.Get(2)->_value._formation, Find("1.3"));
    List<Order> none;
    Order untouched;
    // Formation 2 has no order, so the call fails and must leave both output arguments alone.
    EXPECT_FALSE(_set.CollectSubordinateOrders(Find("2"), untouched, none));
    EXPECT_EQ(untouched._formation, nullptr);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(OrderSetTest, NewAssessmentTakesInThoseBelow)
{
    _set.AddUnit(Make("1.2.2"), 2, 2, false);
    _set.AddUnit(Make("1.3.2"), 8, 4, false);
    _set.AddUnit(Make("4.2"), 20, 20, false);
    Assess *division = _set.FindAssessment(Find("1"));
    EXPECT_EQ(division->_own_nominal, 0);
    // 400 from 1.2.2 and 300 from 1.3.2. The division has no unit directly under it, so its own
    // total stays 0 and the strength shows only in the merged one.
    EXPECT_EQ(division->_merged_nominal, 700);
    EXPECT_EQ(division->Centre(), HexCoord(5, 3));
    // Adding the three units made one assessment for each of their formations, and asking for the
    // division made the fourth. The units themselves got none.
    EXPECT_EQ(_set.Assessments().Count(), 4);
    // Found again, not made again.
    EXPECT_EQ(_set.FindAssessment(Find("1")), division);
    EXPECT_EQ(_set.Assessments().Count(), 4);
}

TEST_F(OrderSetTest, UnitWithItsOwnAssessmentCountsThereAndInItsFormation)
{
    // The unit's own assessment has to exist before the unit is added, since adding makes one only
    // for the formation.
    _set.FindAssessment(Find("1.2.2"));
    _set.FindAssessment(Find("1.2"));
    _set.AddUnit(Make("1.2.2"), 3, 3, false);
    EXPECT_EQ(_set.FindAssessment(Find("1.2.2"))->_own_nominal, 400);
    EXPECT_EQ(_set.FindAssessment(Find("1.2"))->_own_nominal, 400);
    EXPECT_EQ(_set.Assessments().Count(), 2);
}

// Looking up the unit and looking up its formation lead to the same assessment here. Counting both
// would give 250 men and a count of 2.
TEST_F(OrderSetTest, UnitThatIsItsOwnFormationCountsOnce)
{
    // The flotilla has no parent: it is its own formation.
    _set.FindAssessment(Find("2"));
    _set.AddUnit(Make("2"), 3, 3, false);
    EXPECT_EQ(_set.Assessments().Count(), 1);
    EXPECT_EQ(_set.FindAssessment(Find("2"))->_own_nominal, 125);
    EXPECT_EQ(_set.FindAssessment(Find("2"))->_count, 1);
}

TEST_F(OrderSetTest, ResetMakesAssessmentsForSingleUnitOrdersOnly)
{
    Append("1.2");
    Append("1.2.2");
    Append("1.2.1");
    // This one has no order behind it and must be gone after the reset, which starts from an empty
    // list.
    _set.FindAssessment(Find("1.3"));
    _set.ResetAssessments(0);
    ASSERT_EQ(_set.Assessments().Count(), 2);
    EXPECT_EQ(_set.Assessments().Get(1)->_value._formation, Find("1.2.2"));
    EXPECT_EQ(_set.Assessments().Get(2)->_value._formation, Find("1.2.1"));
}

TEST_F(OrderSetTest, MergeAllMarksWeakOrdersAndTakesTheCommanders)
{
    Append("1");
    Append("1.2");
    Append("1.3");
    // Both flags are set beforehand so that the checks below show them being cleared, not merely
    // never set.
    _set.FindOrder(Find("1.3"))->_flags = OrderWeak | OrderCrossingAhead;
    // Iron Brigade: 400 men disrupted and tired (100 effective) and 6 guns (150): 250 of 550.
    Counter indiana = Make("1.2.2");
    indiana._flags = CounterDisrupted;
    indiana._fatigue = 450;
    _set.AddUnit(indiana, 2, 3, false);
    _set.AddUnit(Make("1.2.3"), 2, 4, false);
    _set.AddUnit(Make("1.2.1"), 2, 3, false);
    // Horse Brigade: 300 men and 4 guns (100), all effective.
    _set.AddUnit(Make("1.3.2"), 6, 3, false);
    _set.AddUnit(Make("1.3.3"), 6, 4, false);
    // The division's commander alone in its own assessment: 650 of 950 after merging.
    _set.AddUnit(Make("1.1"), 4, 1, false);
    _set.MergeAll(0);

    const Order *division = _set.FindOrder(Find("1"));
    const Order *iron = _set.FindOrder(Find("1.2"));
    const Order *horse = _set.FindOrder(Find("1.3"));
    EXPECT_EQ(_set.FindAssessment(Find("1"))->NominalTotal(), 950);
    // 250 from the Iron Brigade and 400 from the Horse Brigade. 650 of 950 is about 68 percent, so
    // the division is not weak, while its brigade with 250 of 550, about 45 percent, is.
    EXPECT_EQ(_set.FindAssessment(Find("1"))->EffectiveTotal(), 650);
    EXPECT_FALSE(division->IsWeak());
    EXPECT_EQ(division->_commander._item, Find("1.1"));
    EXPECT_EQ(division->_commander_hex, HexCoord(4, 1));
    EXPECT_TRUE(iron->IsWeak());
    EXPECT_EQ(iron->_commander._item, Find("1.2.1"));
    EXPECT_EQ(iron->_commander_hex, HexCoord(2, 3));
    EXPECT_FALSE(horse->IsWeak());
    EXPECT_FALSE(horse->HasCrossingAhead());
    // No commander of this brigade was added, so its order has no commander hex.
    EXPECT_TRUE(horse->_commander_hex.IsNone());
}

// With nothing present the comparison would be 0 of 0. That counts as not weak, and a flag left
// from before is cleared.
TEST_F(OrderSetTest, OrderOfAFormationWithoutUnitsIsNotWeak)
{
    Append("1.3");
    _set.FindOrder(Find("1.3"))->_flags = OrderWeak;
    _set.UpdateFlags(0);
    EXPECT_FALSE(_set.FindOrder(Find("1.3"))->IsWeak());
    EXPECT_EQ(_set.FindAssessment(Find("1.3"))->Centre(), HexCoord(-1, -1));
}

// The line falls between 65 and 66 percent. 66 of 100 is slightly under an exact two thirds and
// still passes, so changing the comparison to exact thirds would break this test.
TEST_F(OrderSetTest, WeakLineIsJustBelowTwoThirds)
{
    // 65 of 100 effective is weak, 66 of 100 is not.
    for (const int effective : {65, 66}) {
        SCOPED_TRACE(effective);
        // A new set for each value keeps the first round's flag and totals out of the second.
        OrderSet set;
        Order order = Plain("1.3");
        ASSERT_TRUE(set.AppendOrder(order, 0));
        Assess *assess = set.FindAssessment(Find("1.3"));
        assess->_own_nominal = 100;
        assess->_own_effective = effective;
        set.UpdateFlags(0);
        EXPECT_EQ(set.FindOrder(Find("1.3"))->IsWeak(), effective == 65);
    }
}

// Orders of both sides as a battle file holds them, on a 30 x 20 map, with the newer counter
// format.
const char *OrdersText = "3\n"
                         "1 3 10 12 3 5 4 8 1.1 8 8 3 0 0 0 0 7 4 5 0\n"
                         "1.2 0 4 4 2 6 3 5 1.2.1 1 1 2 10 0 262144 0 4 3 3 1\n"
                         "2 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 4 -1 -1 0\n"
                         "1\n"
                         "4 4 29 19 20 22 10 11 4.1 32 32 2 0 3 0 1 7 21 10 3\n";

// Comparing the written text with the input catches a field that is lost, moved or formatted
// differently, even where no single check names it. The objective (29, 19) is the last hex of the
// map and must be accepted.
TEST_F(OrderSetTest, WrittenOrdersReadBackAsTheyWere)
{
    const Map map(30, 20);
    std::istringstream in(OrdersText);
    ASSERT_TRUE(_set.ReadOrders(in, _ob, true, map));
    EXPECT_EQ(Paths(0), (PathList{"1", "1.2", "2"}));
    EXPECT_EQ(Paths(1), (PathList{"4"}));
    const Order *rebel = _set.FindOrder(Find("4"));
    EXPECT_EQ(rebel->_type, OrderAttackExtreme);
    EXPECT_EQ(rebel->_objective, HexCoord(29, 19));
    EXPECT_EQ(rebel->_commander._item, Find("4.1"));
    EXPECT_EQ(rebel->_commander._flags2, 1u);
    EXPECT_EQ(rebel->_commander_hex, HexCoord(21, 10));
    EXPECT_EQ(rebel->_flags, 3u);

    std::ostringstream out;
    ASSERT_TRUE(_set.WriteOrders(out, _ob));
    EXPECT_EQ(out.str(), OrdersText);
    OrderSet again;
    std::istringstream back(out.str());
    ASSERT_TRUE(again.ReadOrders(back, _ob, true, map));
    std::ostringstream twice;
    ASSERT_TRUE(again.WriteOrders(twice, _ob));
    EXPECT_EQ(twice.str(), OrdersText);
}

// Two zero counts are a valid file, so this read succeeds and replaces what was there, unlike the
// refused texts below.
TEST_F(OrderSetTest, ReadingReplacesTheListsAndEmptiesTheAssessments)
{
    Append("1.3");
    _set.FindAssessment(Find("1.3"));
    std::istringstream in("0\n0\n");
    ASSERT_TRUE(_set.ReadOrders(in, _ob, true, Map(30, 20)));
    EXPECT_EQ(_set.Orders(0).Count(), 0);
    EXPECT_EQ(_set.Assessments().Count(), 0);
}

// The counter has one number fewer after 262144. Read in the newer format, the 4 would land in the
// second flag word and shift the hex, so the checks cover fields on both sides of the gap.
TEST_F(OrderSetTest, OlderFilesReadWithoutTheSecondFlagWord)
{
    std::istringstream in("1\n1.2 0 4 4 2 6 3 5 1.2.1 1 1 2 10 0 262144 4 3 3 1\n0\n");
    ASSERT_TRUE(_set.ReadOrders(in, _ob, false, Map(30, 20)));
    const Order *order = _set.FindOrder(Find("1.2"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->_commander._fatigue, 10);
    EXPECT_EQ(order->_commander._flags2, 0u);
    EXPECT_EQ(order->_commander_hex, HexCoord(3, 3));
    EXPECT_EQ(order->_flags, OrderWeak);
}

struct BadOrders
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *_name;
    const char *_text;
};

// Only the parameter interface is added, because the fixture already derives from GoogleTest's
// Test and TestWithParam would bring in a second one.
class OrderSetRefuses : public OrderSetTest, public ::testing::WithParamInterface<BadOrders>
{};

// SecondSideBad shows why lists may be replaced only at the end: its first side reads well, yet
// 1.3 must still be there once the second side fails.
TEST_P(OrderSetRefuses, AndKeepsTheOrdersItHad)
{
    Append("1.3");
    Append("4");
    std::istringstream in(GetParam()._text);
    // The flag is shared between tests, so it is cleared first to tie the later check to this
    // read.
    _read_error = false;
    EXPECT_FALSE(_set.ReadOrders(in, _ob, true, Map(30, 20)));
    EXPECT_TRUE(_read_error);
    EXPECT_EQ(Paths(0), (PathList{"1.3"}));
    EXPECT_EQ(Paths(1), (PathList{"4"}));
}

// Most rows take a good order and spoil one thing. Columns run from 0 to 29 and rows from 0 to 19,
// so 30 and 20 are the first values off the map.
constexpr std::array BadOrderTexts = {
    BadOrders{"NoCount", ""},
    BadOrders{"NegativeCount", "-1\n0\n"},
    BadOrders{"CountNotANumber", "x\n0\n"},
    BadOrders{"FewerOrdersThanCounted", "2\n1 3 10 12 3 5 4 8 1.1 8 8 3 0 0 0 0 7 4 5 0\n0\n"},
    BadOrders{"SecondSideMissing", "1\n1 3 10 12 3 5 4 8 1.1 8 8 3 0 0 0 0 7 4 5 0\n"},
    BadOrders{"SecondSideBad", "1\n1 3 10 12 3 5 4 8 1.1 8 8 3 0 0 0 0 7 4 5 0\n"
                               "1\n4 9 29 19 20 22 10 11 4.1 32 32 2 0 3 0 1 7 21 10 3\n"},
    BadOrders{"NoFormation", "1\n0 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 4 -1 -1 0\n0\n"},
    BadOrders{"UnknownFormation", "1\n8 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 4 -1 -1 0\n0\n"},
    BadOrders{"FormationOfTheOtherSide", "1\n4 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 4 -1 -1 0\n0\n"},
    BadOrders{"BoxOffTheMap", "1\n1 3 10 12 3 30 4 8 1.1 8 8 3 0 0 0 0 7 4 5 0\n0\n"},
    BadOrders{"ObjectiveOffTheMap", "1\n1 3 10 20 3 5 4 8 1.1 8 8 3 0 0 0 0 7 4 5 0\n0\n"},
    BadOrders{"CommanderOffTheMap", "1\n1 3 10 12 3 5 4 8 1.1 8 8 3 0 0 0 0 7 30 5 0\n0\n"},
    BadOrders{"OrderTypeOutOfRange", "1\n1 7 10 12 3 5 4 8 1.1 8 8 3 0 0 0 0 7 4 5 0\n0\n"},
};

INSTANTIATE_TEST_SUITE_P(OrderSet, OrderSetRefuses, ::testing::ValuesIn(BadOrderTexts),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(OrderCursor, ReadsAndWritesThePlaceAndTheHex)
{
    const Map map(30, 20);
    OrderCursor cursor;
    std::istringstream in("2 29 19\n");
    ASSERT_TRUE(cursor.Read(in, map));
    EXPECT_EQ(cursor._position, 2);
    EXPECT_EQ(cursor._hex, HexCoord(29, 19));
    std::ostringstream out;
    ASSERT_TRUE(cursor.Write(out));
    EXPECT_EQ(out.str(), "2 29 19\n");
    // The cursor still holds place 2 and hex (29, 19), so this also shows that a good read
    // overwrites both. The pair -1 -1 is accepted as no hex.
    std::istringstream none("0 -1 -1\n");
    ASSERT_TRUE(cursor.Read(none, map));
    EXPECT_EQ(cursor._position, 0);
    EXPECT_TRUE(cursor._hex.IsNone());
}

// A single -1, as in "1 -1 5", is not the no-hex pair and is refused. "1 2" ends after two good
// numbers, so values must not be stored before the whole text has been read.
TEST(OrderCursor, RefusesPlacesNoListHasAndHexesOffTheMap)
{
    const Map map(30, 20);
    for (const char *text : {"-1 0 0", "1 30 0", "1 0 20", "1 -1 5", "1 2", "x 1 1"}) {
        SCOPED_TRACE(text);
        OrderCursor cursor;
        // Values that differ from every input make a partly stored read visible.
        cursor._position = 4;
        cursor._hex = HexCoord(1, 1);
        std::istringstream in(text);
        _read_error = false;
        EXPECT_FALSE(cursor.Read(in, map));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(cursor._position, 4);
        EXPECT_EQ(cursor._hex, HexCoord(1, 1));
    }
}

} // namespace
