/*
 * Checks a group of reinforcements: displacement, hex and unit count on one line, then the units.
 * Version 6 texts give one facing for the whole group and bare paths, while versions 7 and 19 give
 * a full counter for each unit. Read takes the version and, apart from it, whether counters carry
 * a second flags value; the two must agree with the text. Round trips compare the text of two
 * writings, which covers the fields that Write puts out without naming each one.
 */
#include "src/Units/Reinforce.h"

#include "tests/src/Units/RecordFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

namespace {

using ReinforceTest = RecordFixture;

TEST_F(ReinforceTest, OldFilesGiveOneFacingAndBarePaths)
{
    // Displacement 0, hex 10 12, two units, facing 4 for both, then their paths.
    std::istringstream in("0 10 12 2 4 1.2 1.3\n");
    Reinforce group;
    ASSERT_TRUE(group.Read(in, _ob, 6, false));
    EXPECT_EQ(group._displacement, 0);
    EXPECT_EQ(group._hex, HexCoord(10, 12));
    ASSERT_EQ(group._units.Count(), 2);
    const Counter &first = group._units.Get(1)->_value;
    const Counter &second = group._units.Get(2)->_value;
    EXPECT_EQ(first._item, Find("1.2"));
    // The old text gives no strength, so it comes from the order of battle: 450 men here and 6
    // guns below.
    EXPECT_EQ(first._strength, 450);
    EXPECT_EQ(second._item, Find("1.3"));
    EXPECT_EQ(second._strength, 6);
    for (const Counter *counter : {&first, &second}) {
        EXPECT_EQ(counter->_facing, DirectionDownRight);
        EXPECT_EQ(counter->_fatigue, 0);
        EXPECT_EQ(counter->_movement_used, 0);
        EXPECT_EQ(counter->_flags, 0u);
    }
    EXPECT_EQ(group.Side(), 0);
}

// A wagon travels in column; an older file's bare unit must come out as a current file's read of
// the same counter, or the battle written from it reads back different.
TEST_F(ReinforceTest, OldFileUnitsReadAsTheirCurrentFormWould)
{
    // Two units follow the facing 4: the wagon with path 2 and the infantry with path 1.2.
    std::istringstream old_file("0 10 12 2 4 2 1.2\n");
    Reinforce group;
    ASSERT_TRUE(group.Read(old_file, _ob, 6, false));
    std::ostringstream first;
    ASSERT_TRUE(group.Write(first, _ob));
    EXPECT_EQ(group._units.Get(1)->_value._flags, CounterColumn);

    std::istringstream current(first.str());
    Reinforce back;
    ASSERT_TRUE(back.Read(current, _ob, 19, true));
    std::ostringstream second;
    ASSERT_TRUE(back.Write(second, _ob));
    EXPECT_EQ(second.str(), first.str());
}

TEST_F(ReinforceTest, CountersFromVersionSevenFlags2WhenAsked)
{
    std::istringstream v7("3 5 6 1\n    3.2 8 8 300 40 2 4096\n");
    Reinforce group;
    ASSERT_TRUE(group.Read(v7, _ob, 7, false));
    ASSERT_EQ(group._units.Count(), 1);
    EXPECT_EQ(group._units.Get(1)->_value._strength, 300);
    EXPECT_EQ(group._units.Get(1)->_value._fatigue, 40);
    EXPECT_EQ(group._units.Get(1)->_value._flags, CounterDisrupted);
    EXPECT_EQ(group.Side(), 1);

    std::istringstream v19("3 5 6 1\n    3.2 8 8 300 40 2 4096 1\n");
    // The group still holds the unit of the first text. The check below passes only if this read
    // replaces it, since the older counter had no second flags value.
    ASSERT_TRUE(group.Read(v19, _ob, 19, true));
    EXPECT_EQ(group._units.Get(1)->_value._flags2, CounterTemporaryDisruption);
}

TEST_F(ReinforceTest, WritesAndReadsBack)
{
    Reinforce group;
    group._displacement = 2;
    group._hex = HexCoord(7, 9);
    Counter foot(Find("1.2"));
    foot._facing = DirectionDownLeft;
    foot._flags = CounterColumn;
    group._units.Append(foot);
    group._units.Append(Counter(Find("1.1")));
    std::ostringstream out;
    ASSERT_TRUE(group.Write(out, _ob));
    // 16 is the facing down-left and 262144 the column flag. Strengths not set by the test come
    // from the order of battle, 450 and 2.
    EXPECT_EQ(out.str(), "2 7 9 2\n"
                         "    1.2 16 1 450 0 0 262144 0\n"
                         "    1.1 1 1 2 0 0 0 0\n");

    std::istringstream in(out.str());
    Reinforce back;
    ASSERT_TRUE(back.Read(in, _ob, 19, true));
    std::ostringstream again;
    back.Write(again, _ob);
    EXPECT_EQ(again.str(), out.str());
}

TEST_F(ReinforceTest, GroupWithoutUnitsHasNoSide)
{
    std::istringstream in("0 3 4 0\n");
    Reinforce group;
    ASSERT_TRUE(group.Read(in, _ob, 19, true));
    EXPECT_EQ(group._units.Count(), 0);
    // The side is taken from the units, so an empty group answers -1, which is neither side.
    EXPECT_EQ(group.Side(), -1);
}

// One text that Read must refuse. The version also decides whether the counters are read with a
// second flags value, which starts at 19.
struct BadGroupCase
{
    // Becomes part of the test's name, so GoogleTest needs it unique and made of letters, digits
    // and underscores.
    const char *_name;
    std::string _text;
    int _version;
};
// Path 1 does exist, but it is a formation and cannot stand in a group as a unit. The overlong
// path has 402 characters.
const std::array BadGroupCases = {
    BadGroupCase{"UnknownPathOld", "0 10 12 1 4 9\n", 6},
    BadGroupCase{"FormationPathOld", "0 10 12 1 4 1\n", 6},
    BadGroupCase{"FacingMissingOld", "0 10 12 1\n", 6},
    BadGroupCase{"UnknownCounterPath", "0 10 12 1\n    9 1 1 1 0 0 0 0\n", 19},
    BadGroupCase{"CounterPathZero", "0 10 12 1\n    0 1 1 1 0 0 0 0\n", 19},
    BadGroupCase{"PathTooLong", "0 10 12 1\n    1." + std::string(400, '2') + " 1 1 1 0 0 0 0\n",
                 19},
    BadGroupCase{"FewerUnitsThanCounted", "0 10 12 2\n    1.2 1 1 1 0 0 0 0\n", 19},
    BadGroupCase{"HexNotANumber", "0 x 12 1\n", 19},
};
using BadGroupTest = ::testing::TestWithParam<BadGroupCase>;
TEST_P(BadGroupTest, FailsAndKeepsTheRecord)
{
    // The parameterized suite does not derive from the record fixture, so each case loads the
    // order of battle itself.
    OB ob;
    std::istringstream text(RecordOB);
    ASSERT_TRUE(ob.Read(text));
    Reinforce group;
    group._hex = HexCoord(1, 1);
    group._units.Append(Counter(ob.FindItem("1.2")));
    std::istringstream in(GetParam()._text);
    _read_error = false;
    EXPECT_FALSE(group.Read(in, ob, GetParam()._version, GetParam()._version >= 19));
    EXPECT_TRUE(_read_error);
    // Read must change the group only once the whole text has proved good; a partly read group
    // would show here.
    EXPECT_EQ(group._hex, HexCoord(1, 1));
    EXPECT_EQ(group._units.Count(), 1);
}
INSTANTIATE_TEST_SUITE_P(Reinforce, BadGroupTest, ::testing::ValuesIn(BadGroupCases),
                         [](const auto &info) { return std::string(info.param._name); });

} // namespace
