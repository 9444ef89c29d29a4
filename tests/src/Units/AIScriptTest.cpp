/*
 * Checks how a list of AI script entries is read from text and written back: a line with the entry
 * count and the plan's name, then a line for each entry with its path, date, hex and order. Paths
 * are looked up in the fixture's order of battle, which therefore has to be loaded first. The
 * reading tests look at the name, the entries and the shared _read_error flag, which must be
 * cleared beforehand to tell anything. The writing test compares exact text, then the text of a
 * second round.
 */
#include "src/Units/AIScript.h"

#include "tests/src/Units/RecordFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using AIScriptTest = RecordFixture;

TEST_F(AIScriptTest, ReadsTheWholeNameAndNumbersTheEntries)
{
    std::istringstream in("2 Hold the ridge, then strike\n"
                          "3 1862 9 17 6 0 10 12 1\n"
                          "3.2 1862 9 17 9 30 -1 -1 3\n");
    AIScriptList list;
    in >> std::ws;
    ASSERT_TRUE(list.Read(in, _ob));
    EXPECT_EQ(list._name, "Hold the ridge, then strike");
    ASSERT_EQ(list.Count(), 2);
    const AIScriptEntry &first = list._entries.Get(1)->_value;
    const AIScriptEntry &second = list._entries.Get(2)->_value;
    EXPECT_EQ(first._sequence, 1);
    EXPECT_EQ(first._script._item, Find("3"));
    EXPECT_EQ(first._script._hex, HexCoord(10, 12));
    EXPECT_EQ(first._script._order, 1);
    EXPECT_EQ(second._sequence, 2);
    EXPECT_TRUE(DateEqual(second._script._date, Date(1862, 9, 17, 9, 30)));
    EXPECT_TRUE(second._script._hex.IsNone());
}

TEST_F(AIScriptTest, UnknownEntriesAreDroppedAndNumbersCloseUp)
{
    // Paths 0 and 7.7 find nothing in the order of battle, so one of three entries stays and its
    // number moves from 2 to 1. The read succeeds all the same, but leaves _read_error set.
    std::istringstream in("3 Plan\n"
                          "0 1862 9 17 6 0 10 12 1\n"
                          "3.1 1862 9 17 7 0 10 12 2\n"
                          "7.7 1862 9 17 8 0 10 12 2\n");
    AIScriptList list;
    _read_error = false;
    ASSERT_TRUE(list.Read(in, _ob));
    EXPECT_TRUE(_read_error);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list._entries.Get(1)->_value._sequence, 1);
    EXPECT_EQ(list._entries.Get(1)->_value._script._item, Find("3.1"));
}

TEST_F(AIScriptTest, EmptyNameAndCarriageReturns)
{
    std::istringstream in("1\r\n3 1862 9 17 6 0 10 12 1\r\n0 Second\r\n");
    AIScriptList first;
    AIScriptList second;
    ASSERT_TRUE(first.Read(in, _ob));
    // This goes on where the first Read stopped, so that one must have taken its own lines whole,
    // carriage returns included.
    ASSERT_TRUE(second.Read(in, _ob));
    EXPECT_EQ(first._name, "");
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(second._name, "Second");
    EXPECT_EQ(second.Count(), 0);
}

TEST_F(AIScriptTest, WritesRelativeHexesAndReadsBack)
{
    AIScriptList list;
    list._name = "Right hook";
    AIScript attack;
    attack._item = Find("3");
    attack._date = Date(1862, 9, 17, 6, 0);
    attack._hex = HexCoord(12, 14);
    attack._order = 3;
    AIScript hold;
    hold._item = Find("3.2");
    hold._order = 1;
    list._entries.Append(AIScriptEntry{attack, 1});
    list._entries.Append(AIScriptEntry{hold, 2});

    std::ostringstream shifted;
    // The shift is subtracted: 12 14 less 2 4 gives 10 10, while a missing hex stays -1 -1.
    ASSERT_TRUE(list.Write(shifted, _ob, 2, 4));
    EXPECT_EQ(shifted.str(), "2 Right hook\n"
                             "3 1862 9 17 6 0 10 10 3\n"
                             "3.2 1861 1 1 12 0 -1 -1 1\n");

    std::ostringstream out;
    ASSERT_TRUE(list.Write(out, _ob, 0, 0));
    std::istringstream in(out.str());
    AIScriptList back;
    ASSERT_TRUE(back.Read(in, _ob));
    EXPECT_EQ(back._name, "Right hook");
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back._entries.Get(1)->_value._script._hex, HexCoord(12, 14));
    EXPECT_EQ(back._entries.Get(2)->_value._sequence, 2);
    std::ostringstream again;
    back.Write(again, _ob, 0, 0);
    EXPECT_EQ(again.str(), out.str());
}

TEST_F(AIScriptTest, OverlongPathFailsTheList)
{
    std::istringstream in("1 Plan\n1." + std::string(300, '1') + " 1862 9 17 6 0 10 12 1\n");
    AIScriptList list;
    list._name = "Old";
    _read_error = false;
    EXPECT_FALSE(list.Read(in, _ob));
    EXPECT_TRUE(_read_error);
    // A failed read must leave the old name in place.
    EXPECT_EQ(list._name, "Old");
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(AIScriptTest, MissingEntryFailsTheList)
{
    std::istringstream in("2 Plan\n3 1862 9 17 6 0 10 12 1\n");
    AIScriptList list;
    EXPECT_FALSE(list.Read(in, _ob));
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
