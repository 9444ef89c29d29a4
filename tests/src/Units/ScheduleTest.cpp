/*
 * Checks scheduled reinforcements: a date and a chance in front of the fields of an ordinary
 * group, and a list of arrival hexes with percentages behind its units. The layout grew with the
 * versions, so a table holds one text for each step and the values expected from it. Other tests
 * cover the round trip, deep copies, the cut down to a plain group on arrival, and failed reads,
 * which must leave the record unchanged and set the shared _read_error flag.
 */
#include "src/Units/Schedule.h"

#include "tests/src/Units/RecordFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

namespace {

using ScheduleTest = RecordFixture;

// One file version with its text and what Read must make of it. Fields the version lacks are
// expected as 0: the bonus before 18, the arrival hexes before 15.
struct VersionCase
{
    const char *_name;
    int _version;
    const char *_text;
    int _chance;
    int _bonus;
    // The number of arrival hexes expected, not their values; the test checks the first one when
    // there is one.
    int _hexes;
};
// Each text is followed by "5", the next section's code, which must stay unread.
const std::array VersionCases = {
    VersionCase{"V14HasNoArrivalHexes", 14, "1862 9 17 6 0 50 1 10 12 1\n    1.2 1 1 450 0 0 0\n5",
                50, 0, 0},
    VersionCase{"V15CountZero", 15, "1862 9 17 6 0 50 1 10 12 1\n    1.2 1 1 450 0 0 0\n    0\n5",
                50, 0, 0},
    VersionCase{"V17NoBonus", 17,
                "1862 9 17 6 0 50 1 10 12 1\n    1.2 1 1 450 0 0 0\n    1\n    10 13 40\n5", 50, 0,
                1},
    VersionCase{"V18Bonus", 18,
                "1862 9 17 6 0 50 7 1 10 12 1\n    1.2 1 1 450 0 0 0\n    1\n    10 13 40\n5", 50,
                7, 1},
    VersionCase{"V19Flags2", 19,
                "1862 9 17 6 0 50 7 1 10 12 1\n    1.2 1 1 450 0 0 0 0\n    1\n    10 13 40\n5", 50,
                7, 1},
};
using ScheduleVersionTest = ::testing::TestWithParam<VersionCase>;
TEST_P(ScheduleVersionTest, ReadsWhatTheVersionHolds)
{
    OB ob;
    std::istringstream text(RecordOB);
    ASSERT_TRUE(ob.Read(text));
    std::istringstream in(GetParam()._text);
    Scheduled group;
    _read_error = false;
    const int version = GetParam()._version;
    // The second flags value is asked for by the same constant the counters use, so the 19 text
    // has one number more in its unit line than the 18 text.
    ASSERT_TRUE(group.Read(in, ob, version, version >= Counter::Flags2Version));
    EXPECT_FALSE(_read_error);
    EXPECT_TRUE(DateEqual(group._date, Date(1862, 9, 17, 6, 0)));
    EXPECT_EQ(group._chance, GetParam()._chance);
    EXPECT_EQ(group._bonus, GetParam()._bonus);
    EXPECT_EQ(group._displacement, 1);
    EXPECT_EQ(group._hex, HexCoord(10, 12));
    ASSERT_EQ(group._units.Count(), 1);
    EXPECT_EQ(group._units.Get(1)->_value._item, ob.FindItem("1.2"));
    ASSERT_EQ(group._hexes.Count(), GetParam()._hexes);
    if (GetParam()._hexes > 0) {
        EXPECT_EQ(group._hexes.Get(1)->_value._hex, HexCoord(10, 13));
        EXPECT_EQ(group._hexes.Get(1)->_value._percent, 40);
    }
    // A reader that expects a field too many would swallow the 5. Read as version 15, the version
    // 14 text would take it for the count of arrival hexes.
    int next = 0;
    EXPECT_TRUE(in >> next);
    EXPECT_EQ(next, 5);
}
INSTANTIATE_TEST_SUITE_P(Scheduled, ScheduleVersionTest, ::testing::ValuesIn(VersionCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(ScheduleTest, WritesAndReadsBackInOrder)
{
    Scheduled group;
    group._date = Date(1863, 7, 2, 14, 30);
    group._chance = 60;
    group._bonus = 3;
    group._displacement = 1;
    group._hex = HexCoord(4, 5);
    group._units.Append(Counter(Find("3.1")));
    group._units.Append(Counter(Find("3.2")));
    ArrivalHex first;
    first._hex = HexCoord(4, 6);
    first._percent = 30;
    ArrivalHex second;
    second._hex = HexCoord(5, 6);
    second._percent = 70;
    group._hexes.Append(first);
    group._hexes.Append(second);
    std::ostringstream out;
    ASSERT_TRUE(group.Write(out, _ob));
    // The first line ends with bonus 3, displacement 1, hex 4 5 and two units. The count of
    // arrival hexes has a line of its own after the units, even when it is 0.
    EXPECT_EQ(out.str(), "1863 7 2 14 30 60 3 1 4 5 2\n"
                         "    3.1 1 1 2 0 0 0 0\n"
                         "    3.2 1 1 400 0 0 0 0\n"
                         "    2\n"
                         "    4 6 30\n"
                         "    5 6 70\n");

    std::istringstream in(out.str());
    Scheduled back;
    ASSERT_TRUE(back.Read(in, _ob, 19, true));
    EXPECT_TRUE(DateEqual(back._date, group._date));
    EXPECT_EQ(back._chance, 60);
    EXPECT_EQ(back._bonus, 3);
    ASSERT_EQ(back._units.Count(), 2);
    EXPECT_EQ(back._units.Get(2)->_value._item, Find("3.2"));
    ASSERT_EQ(back._hexes.Count(), 2);
    EXPECT_EQ(back._hexes.Get(1)->_value._hex, HexCoord(4, 6));
    EXPECT_EQ(back._hexes.Get(2)->_value._percent, 70);
    std::ostringstream again;
    back.Write(again, _ob);
    EXPECT_EQ(again.str(), out.str());
}

TEST_F(ScheduleTest, CopiesAreDeepAndArrivalTakesTheReinforcePart)
{
    Scheduled group;
    group._hex = HexCoord(2, 3);
    group._displacement = 4;
    group._units.Append(Counter(Find("1.2")));
    group._hexes.Append(ArrivalHex());
    Scheduled copy = group;
    // Emptying the source shows that the copy owns its lists; shared nodes would leave it empty or
    // dangling.
    group._units.Clear();
    group._hexes.Clear();
    EXPECT_EQ(copy._units.Count(), 1);
    EXPECT_EQ(copy._hexes.Count(), 1);
    // The assignment keeps the group part alone and drops date, chance, bonus and arrival hexes,
    // which mean nothing once the group is on the map.
    const Reinforce arrived = copy;
    EXPECT_EQ(arrived._units.Count(), 1);
    EXPECT_EQ(arrived._hex, HexCoord(2, 3));
    EXPECT_EQ(arrived._displacement, 4);
}

TEST_F(ScheduleTest, AnyBadArrivalHexFailsTheRecord)
{
    // The bad token sits in the middle of the file, not at its end.
    std::istringstream in("1862 9 17 6 0 50 0 0 10 12 0\n    2\n    3 4 50\n    x 5 50\n0\n");
    Scheduled group;
    // A value that differs from the text's 50, so that a chance stored before the failure would be
    // noticed.
    group._chance = 11;
    _read_error = false;
    EXPECT_FALSE(group.Read(in, _ob, 19, true));
    EXPECT_TRUE(_read_error);
    EXPECT_EQ(group._chance, 11);
}

// An arrival hex needs no order of battle, so this test does without the fixture.
TEST(ArrivalHex, ReadsThreeNumbersOrFails)
{
    ArrivalHex hex;
    std::istringstream good("3 4 50");
    ASSERT_TRUE(hex.Read(good));
    EXPECT_EQ(hex._hex, HexCoord(3, 4));
    EXPECT_EQ(hex._percent, 50);
    // A letter in place of the percentage with good numbers after it, a text that ends early, and
    // a lone minus sign, which is no number.
    for (const char *bad : {"3 4 x\n7 8 9\n", "3 4", "3 - 4"}) {
        std::istringstream in(bad);
        ArrivalHex other;
        _read_error = false;
        EXPECT_FALSE(other.Read(in)) << bad;
        EXPECT_TRUE(_read_error);
        EXPECT_TRUE(other._hex.IsNone());
        EXPECT_EQ(other._percent, 0);
    }
}

TEST_F(ScheduleTest, BadDateFails)
{
    // Month 13 makes the date invalid although each field is a number.
    std::istringstream in("1862 13 17 6 0 50 0 0 10 12 0\n    0\n");
    Scheduled group;
    _read_error = false;
    EXPECT_FALSE(group.Read(in, _ob, 19, true));
    EXPECT_TRUE(_read_error);
}

} // namespace
