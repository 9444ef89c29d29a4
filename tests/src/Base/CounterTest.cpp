/*
 * Checks with GoogleTest how an order of battle is read from text, searched and written back, and
 * how a counter standing for one of its items is read, repaired, changed and saved. Most tests
 * parse the shared Fixture text into an OB, pick items by a dotted path such as 1.2.2.2.2 and
 * compare what those items or their counters answer. Table-driven suites feed single good and bad
 * inputs to the same readers. Failures are reported twice, by a false or null result and through
 * the global _read_error, so a test that checks the flag has to clear it before the call it
 * examines. The running sum _ob_check_sum is global as well and belongs to the latest read.
 */
#include "src/Base/Counter.h"

#include "common/addons/lib/CountingStreamBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

namespace {

// Every item kind, both sides, formations four deep, in the writer's own layout (no check sum).
const std::string Fixture = "3\n"
                            "Union A Army of the Cumberland\n"
                            "\tBegin\n"
                            "\tL 1 2 7 Gen. Thomas Rook\n"
                            "\tC XIV Corps\n"
                            "\t\tBegin\n"
                            "\t\tL 2 3 8 Gen. Alder Finch\n"
                            "\t\tD First Division\n"
                            "\t\t\tBegin\n"
                            "\t\t\tL 3 3 9 Gen. Birch\n"
                            "\t\t\tB Iron Brigade\n"
                            "\t\t\t\tBegin\n"
                            "\t\t\t\tL 2 4 10 Col. Cedar\n"
                            "\t\t\t\tU 450 3 I A 0 1 19th Indiana\n"
                            "\t\t\t\tU 6 4 A N 0 2 Battery B\n"
                            "\t\t\t\tU 300 2 C R 0 3 1st Cavalry Corps Escort\n"
                            "\t\t\t\tL 1 1 13 Maj. Spare Oak\n"
                            "\t\t\t\tEnd\n"
                            "\t\t\tEnd\n"
                            "\t\tEnd\n"
                            "\tU 4 3 E P 5 4 Siege Guns\n"
                            "\tEnd\n"
                            "Union G.3 6 3 X 0 5 River Flotilla\n"
                            "Union S 800 0 Union Supply Wagon\n"
                            "Confederate A Army of the Ridge\n"
                            "\tBegin\n"
                            "\tL 1 1 11 Gen. Ash Marlowe\n"
                            "\tB Horse Brigade\n"
                            "\t\tBegin\n"
                            "\t\tL 2 2 12 Gen. Stuart Vale\n"
                            "\t\tU 400 3 C S 0 6 3rd Cavalry\n"
                            "\t\tU 4 3 H N 0 7 Horse Battery\n"
                            "\t\tEnd\n"
                            "\tG 2 2 Y 0 8 Ram Tennessee\n"
                            "\tEnd\n"
                            "Confederate S 600 0 Rebel Supply Wagon\n";

// Clears the global error flag first, so that a flag left set by an earlier test or read cannot be
// taken for the outcome of this one. The caller gets the result of Read itself and can then look
// at _read_error too.
bool ReadText(OB &ob, const std::string &text)
{
    _read_error = false;
    std::istringstream in(text);
    return ob.Read(in);
}

// The check is an EXPECT because GoogleTest's ASSERT macros return without a value and so cannot
// be used in a function that returns one. After a failed write the partial text still comes back
// to the caller.
std::string WriteText(const OB &ob)
{
    std::ostringstream out;
    EXPECT_TRUE(ob.Write(out));
    return out.str();
}

// GoogleTest builds a new fixture object for each test, so a test may add children or reread _ob
// without disturbing the next.
class OBFixture : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests may rely on a fully
    // parsed Fixture.
    void SetUp() override { ASSERT_TRUE(ReadText(_ob, Fixture)); }

    // A path that finds nothing is recorded as a failure but null is still returned. Tests that
    // dereference the result at once therefore depend on the path existing in Fixture.
    Item *Find(const char *path)
    {
        Item *item = _ob.FindItem(path);
        EXPECT_NE(item, nullptr) << path;
        return item;
    }

    // Owns the items through its tree of unique pointers. Pointers from Find, and counters made
    // from them, must not be used once this tree is cleared or replaced.
    OB _ob;
};

// The round trip works on exact text, so a change in indentation, field order or number format of
// the writer shows up here and requires Fixture to change with it.
TEST_F(OBFixture, WritesBackWhatItReadAndReadsItsOwnOutput)
{
    const std::string written = WriteText(_ob);
    // Has to be fatal: substr on the next line throws if the written text is shorter than Fixture,
    // and a shorter text cannot pass this comparison.
    ASSERT_EQ(written.substr(0, Fixture.size()), Fixture);
    const std::string last = written.substr(Fixture.size());
    // With position 0, rfind can match only at the start, which makes it a starts-with test.
    // Together with the two checks below, it shows that exactly one line follows the items.
    EXPECT_EQ(last.rfind("Checksum ", 0), 0u) << last;
    EXPECT_EQ(last.back(), '\n');
    EXPECT_EQ(last.find('\n'), last.size() - 1);

    // The second pass includes the Checksum line that Fixture lacks, so the reader has to accept
    // the sum the writer computed.
    OB again;
    ASSERT_TRUE(ReadText(again, written));
    EXPECT_EQ(WriteText(again), written);
}

TEST_F(OBFixture, EveryItemIsFoundByItsPath)
{
    List<Item *> items;
    _ob.CollectAll(items);
    List<Item *> formations;
    _ob.CollectFormations(formations);
    // CollectAll gives the leaves without the formations: 7 leaders, 6 units, 2 gunboats and 2
    // wagons make 17. The 2 armies, corps, division and 2 brigades come from CollectFormations
    // instead.
    EXPECT_EQ(items.Count(), 17);
    EXPECT_EQ(formations.Count(), 6);
    for (const List<Item *> *list : {&items, &formations}) {
        ListIterator<Item *> walk(*list);
        while (const auto *node = walk.Next()) {
            const String path = _ob.PathOf(node->_value);
            SCOPED_TRACE(path.Text());
            // "0" is the answer for an item that has no path, so it must not turn up for an item
            // of this tree.
            EXPECT_NE(path, "0");
            EXPECT_EQ(_ob.FindItem(path.Text()), node->_value);
        }
    }
}

TEST_F(OBFixture, PathsCountChildrenFromOne)
{
    // Traced through Fixture: army 1, its second child the corps (the first is its leader), then
    // the division, the brigade and, after Col. Cedar, the second child of the brigade. Leaders
    // take a number like other children.
    EXPECT_EQ(Find("1.2.2.2.2")->_name, "19th Indiana");
    EXPECT_EQ(_ob.PathOf(Find("1.2.2.2.2")), "1.2.2.2.2");
    EXPECT_EQ(Find("4.3")->_name, "Ram Tennessee");
    EXPECT_EQ(Find("2")->_name, "River Flotilla");
    // A path through a leaf stops at the leaf.
    EXPECT_EQ(Find("1.3.5"), Find("1.3"));
    // The leader belongs to no tree, so a search by PathOf cannot reach it. Null gets the same "0"
    // rather than a crash.
    Leader stranger(0, nullptr);
    EXPECT_EQ(_ob.PathOf(&stranger), "0");
    EXPECT_EQ(_ob.PathOf(nullptr), "0");
    // An item inside a formation of no order of battle has no path here either.
    CompoundItem foreign(0, ItemBrigade, nullptr, false);
    foreign._children.push_back(std::make_unique<Leader>(0, &foreign));
    EXPECT_EQ(_ob.PathOf(foreign._children.front().get()), "0");
}

// Covers the links in both directions: _parent upwards, FirstChild downwards, and Contains, which
// follows them over several levels.
TEST_F(OBFixture, FormationsHoldTheirChildrenAndParents)
{
    Item *corps = Find("1.2");
    Item *brigade = Find("1.2.2.2");
    Item *unit = Find("1.2.2.2.3");
    EXPECT_EQ(corps->Type(), ItemCorps);
    EXPECT_EQ(brigade->Type(), ItemBrigade);
    EXPECT_EQ(unit->_parent, brigade);
    EXPECT_EQ(brigade->FirstChild(), Find("1.2.2.2.1"));
    EXPECT_EQ(unit->FirstChild(), nullptr);
    // Being a leader at the head of a formation makes a commander; a unit or an army is simply
    // answered with false, so callers need not test the type first.
    EXPECT_TRUE(Item::IsCommander(Find("1.2.2.2.1")));
    EXPECT_FALSE(Item::IsCommander(unit));
    EXPECT_FALSE(Item::IsCommander(Find("1")));
    EXPECT_TRUE(Item::Contains(corps, unit));
    // An item counts as contained in itself, so code that needs a strictly lower item has to
    // exclude equality on its own.
    EXPECT_TRUE(Item::Contains(unit, unit));
    EXPECT_FALSE(Item::Contains(unit, corps));
    EXPECT_FALSE(Item::Contains(Find("4"), unit));
    EXPECT_TRUE(corps->HasLeader());
    EXPECT_FALSE(unit->HasLeader());
    // Depth counts the formations above an item: brigade, division, corps and army give 4, one
    // less than the five numbers of its path.
    EXPECT_EQ(unit->Depth(), 4);
    EXPECT_EQ(unit->_side, 0);
    EXPECT_EQ(Find("4.2.2")->_side, 1);
}

// Sides are numbered 0 for Union and 1 for Confederate. Another side number gives null instead of
// failing.
TEST_F(OBFixture, EachSideHasItsFirstTopLevelWagon)
{
    EXPECT_EQ(_ob.SupplyItem(0), Find("3"));
    EXPECT_EQ(_ob.SupplyItem(1), Find("5"));
    EXPECT_EQ(_ob.SupplyItem(2), nullptr);
    EXPECT_EQ(_ob.SupplyItem(0)->Strength(), 800);
}

// One row of expected answers for an item of Fixture. Kinds without a weapon answer a blank, and
// kinds without an arm answer -1, which holds for gunboats too although they do have guns.
struct KindCase
{
    const char *_path;
    int _type;
    int _strength;
    int _count;
    int _rating;
    char _weapon;
    int _arm;
    bool _guns;
    bool _combat;
    bool _emplaced;
    int _picture;
};

// The virtual-style questions can be put to any kind of item, so formations and wagons need
// harmless answers as well. For a leader the first number of his line is the strength and the
// second the rating: "L 2 3 8" gives 2, 3 and picture 8.
TEST_F(OBFixture, EveryKindAnswersItsOwnValues)
{
    constexpr std::array Cases = {
        KindCase{"1", ItemArmy, 0, 1, 0, ' ', -1, false, false, false, 0},
        KindCase{"1.2.2", ItemDivision, 0, 1, 0, ' ', -1, false, false, false, 0},
        KindCase{"1.2.1", ItemLeader, 2, 1, 3, ' ', -1, false, true, false, 8},
        KindCase{"1.2.2.2.2", ItemUnit, 450, 1, 3, 'A', 0, false, true, false, 1},
        KindCase{"1.2.2.2.3", ItemUnit, 6, 1, 4, 'N', 1, true, true, false, 2},
        KindCase{"1.2.2.2.4", ItemUnit, 300, 1, 2, 'R', 2, false, true, false, 3},
        KindCase{"1.3", ItemUnit, 4, 1, 3, 'P', 1, true, true, true, 4},
        KindCase{"4.2.3", ItemUnit, 4, 1, 3, 'N', 3, true, true, false, 7},
        KindCase{"2", ItemGunboat, 6, 3, 3, 'X', -1, true, true, false, 5},
        KindCase{"4.3", ItemGunboat, 2, 1, 2, 'Y', -1, true, true, false, 8},
        KindCase{"3", ItemSupply, 800, 1, 0, ' ', -1, false, false, false, 0},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c._path);
        const Item *item = Find(c._path);
        // Stops the test before the dereferences below; Find has already recorded the missing path
        // but does not end the test.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Type(), c._type);
        EXPECT_EQ(item->Strength(), c._strength);
        EXPECT_EQ(item->Count(), c._count);
        EXPECT_EQ(item->Rating(), c._rating);
        EXPECT_EQ(item->WeaponCode(), c._weapon);
        EXPECT_EQ(item->Arm(), c._arm);
        EXPECT_EQ(item->HasGuns(), c._guns);
        EXPECT_EQ(item->IsCombatOrLeader(), c._combat);
        EXPECT_EQ(item->IsEmplaced(), c._emplaced);
        EXPECT_EQ(item->PictureNumber(), c._picture);
    }
    // In "U 4 3 E P 5 4" the 5 after the weapon is the extra value and the last number is the
    // picture.
    EXPECT_EQ(Find("1.3")->_extra, 5);
}

// The two rules also differ in letter case: a leaf's word matches whatever the case, a formation's
// substring has to match it exactly. So "corps" finds the Corps Escort but not XIV Corps.
TEST_F(OBFixture, CollectByNameMatchesUnitsByWordAndFormationsBySubstring)
{
    List<Item *> found;
    _ob.CollectByName("corps", found);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found.Get(1)->_value, Find("1.2.2.2.4"));

    // The list still holds the earlier match, yet the count becomes 2 and not 3: CollectByName
    // empties the list before it fills it. The order of the results is that of the tree, formation
    // before its contents.
    _ob.CollectByName("Corps", found);
    ASSERT_EQ(found.Count(), 2);
    EXPECT_EQ(found.Get(1)->_value, Find("1.2"));
    EXPECT_EQ(found.Get(2)->_value, Find("1.2.2.2.4"));

    // Whole words only for leaves: "Cav" is part of "Cavalry".
    _ob.CollectByName("cav", found);
    EXPECT_EQ(found.Count(), 0);
}

// Unlike CollectByName, CollectLeaders adds to the list it is given, which is why one list can
// gather the leaders over the loop. The Union leaders are visited too and left out because of the
// side argument.
TEST_F(OBFixture, CollectLeadersKeepsToTheSide)
{
    List<Item *> leaders;
    for (const auto &item : _ob._items)
        item->CollectLeaders(1, leaders);
    ASSERT_EQ(leaders.Count(), 2);
    EXPECT_EQ(leaders.Get(1)->_value, Find("4.1"));
    EXPECT_EQ(leaders.Get(2)->_value, Find("4.2.1"));
}

// Cavalry and horse artillery both pass, and the brigade's leader does not count against it. One
// boat among the children is enough to change the answer.
TEST_F(OBFixture, AllCavalryUntilAGunboatJoins)
{
    Item *horse = Find("4.2");
    EXPECT_TRUE(horse->IsAllCavalry());
    EXPECT_FALSE(Find("1.2.2.2")->IsAllCavalry());
    EXPECT_FALSE(Find("4")->IsAllCavalry()); // holds the ram
    // The children are a member of CompoundItem, so the cast is needed to add one. It holds
    // because 4.2 was read from a B line, which makes a formation.
    auto *brigade = static_cast<CompoundItem *>(horse);
    brigade->_children.push_back(std::make_unique<Gunboat>(1, brigade, 1));
    EXPECT_FALSE(horse->IsAllCavalry());
}

// FindItem raises the error flag when a path leads nowhere, as LookupTest shows. These searches
// must not, since a name typed in place of a path is an ordinary case and not a broken file.
TEST_F(OBFixture, FindsByNameOrPathWithoutSettingTheErrorFlag)
{
    _read_error = false;
    EXPECT_EQ(_ob.FindItemByName("Iron Brigade"), Find("1.2.2.2"));
    EXPECT_EQ(_ob.FindItemByPathOrName("Horse Battery"), Find("4.2.3"));
    EXPECT_EQ(_ob.FindItemByPathOrName("4.2.3"), Find("4.2.3"));
    // Looks like a path but goes past the five top-level items, and no item bears it as a name, so
    // both ways of searching come up empty.
    EXPECT_EQ(_ob.FindItemByPathOrName("9"), nullptr);
    EXPECT_EQ(_ob.FindItemByPathOrName("Nobody"), nullptr);
    EXPECT_FALSE(_read_error);
}

// Comparing the pointer, not the name, shows that the old item itself survives. The new text
// therefore has to be parsed apart from the current items, which are replaced after success.
TEST_F(OBFixture, FailedReadKeepsThePreviousOrderOfBattle)
{
    Item *army = Find("1");
    EXPECT_FALSE(ReadText(_ob, "3\nUnion X Nothing\n"));
    EXPECT_TRUE(_read_error);
    EXPECT_EQ(_ob.FindItem("1"), army);
}

// A path for which FindItem has no item; the name becomes part of the test's name.
struct LookupCase
{
    const char *_name;
    const char *_path;
};
// The limits come from Fixture: it has five top-level items, so 6 is one too far, and its first
// army has three children, so 1.4 is too. Adding items there can make these rows find something.
const std::array LookupCases = {
    LookupCase{"PathZero", "0"},         LookupCase{"PastTheTopLevel", "6"},
    LookupCase{"PastAChildList", "1.4"}, LookupCase{"NegativeNumber", "1.-1"},
    LookupCase{"NotANumber", "x"},       LookupCase{"DotWithoutNumber", "1."},
    LookupCase{"EmptyText", ""},
};
using LookupTest = ::testing::TestWithParam<LookupCase>;
TEST_P(LookupTest, GivesNoItemAndSetsTheErrorFlag)
{
    OB ob;
    ASSERT_TRUE(ReadText(ob, Fixture));
    // The read has just used the same flag, so it is cleared again to make the check below speak
    // for FindItem alone.
    _read_error = false;
    EXPECT_EQ(ob.FindItem(GetParam()._path), nullptr);
    EXPECT_TRUE(_read_error);
}
// GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
// The _name texts are written without blanks for that reason.
INSTANTIATE_TEST_SUITE_P(OB, LookupTest, ::testing::ValuesIn(LookupCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(ReadItemPath, RefusesAPathOverTheLimit)
{
    // The parentheses matter: they ask for MaxPathLength copies of '1', whereas braces would build
    // a string from two characters.
    const std::string longest(OB::MaxPathLength, '1');
    // Leading blanks are skipped and do not count towards the limit; the path ends at the blank
    // before 7.
    std::istringstream fits("  " + longest + " 7");
    std::string path;
    _read_error = false;
    ASSERT_TRUE(ReadItemPath(fits, path));
    EXPECT_EQ(path, longest);
    EXPECT_FALSE(_read_error);

    // One character over the limit fails the stream as well as the call, so later extractions from
    // it fail too instead of taking the rest of the path for the next field.
    std::istringstream too_long(longest + "1 7");
    EXPECT_FALSE(ReadItemPath(too_long, path));
    EXPECT_TRUE(_read_error);
    EXPECT_TRUE(too_long.fail());
}

struct ReadCase
{
    const char *_name;
    const char *_text;
    int _error_line; // 0 when the file is good
};
// The overflow rows rest on the conversion of version 2 points, 25 men or 50 supplies each.
// 100000000 points would be 2500000000 men, beyond a 32-bit int, so the range has to be checked
// without first overflowing. 4001 points make 100025 men and pass the ceiling that 100000 still
// meets. Formations may nest in their own kind, but a corps may not stand under a division. An End
// missing at the end of the file is accepted, a missing Begin is not.
const std::array ReadCases = {
    ReadCase{"GoodSmallFile", "3\nUnion L 1 2 3 Ab\n", 0},
    ReadCase{"LowerCaseKind", "3\nUnion A X\nBegin\nL 1 2 3 Ab\ng 1 2 A 0 0 Boat\nEnd\n", 5},
    ReadCase{"UnknownKind", "3\nUnion A X\nBegin\nQ 1 2 3 Ab\nEnd\n", 4},
    ReadCase{"CorpsInsideDivision", "3\nUnion D X\nBegin\nC Y\nBegin\nEnd\nEnd\n", 4},
    ReadCase{"DivisionInsideDivision", "3\nUnion D X\nBegin\nD Y\nBegin\nEnd\nEnd\n", 0},
    ReadCase{"MissingBegin", "3\nUnion B X\nL 1 2 3 Ab\n", 3},
    ReadCase{"MissingEndAtTheEnd", "3\nUnion B X\nBegin\nL 1 2 3 Ab\n", 0},
    ReadCase{"BadArmLetter", "3\nUnion U 100 2 Q A 0 1 Foot\n", 2},
    ReadCase{"LongArmWord", "3\nUnion U 100 2 II A 0 1 Foot\n", 2},
    ReadCase{"LeaderNumberMissing", "3\nUnion L 1 x 3 Ab\n", 2},
    ReadCase{"GunboatOfNoBoats", "3\nUnion G.0 1 2 A 0 0 Boat\n", 2},
    ReadCase{"GunboatTokenWithText", "3\nUnion G.2x 1 2 A 0 0 Boat\n", 2},
    ReadCase{"UnknownSideWord", "3\nRebel L 1 2 3 Ab\n", 2},
    ReadCase{"StrengthPointsOverflow", "2\nUnion U 100000000 2 I A 0 1 Foot\n", 2},
    ReadCase{"SupplyPointsOverflow", "2\nUnion S -100000000 0 Wagon\n", 2},
    ReadCase{"NumberTooBig", "3\nUnion L 1 99999999999 3 Ab\n", 2},
    ReadCase{"VersionFour", "4\nUnion L 1 2 3 Ab\n", 1},
    ReadCase{"VersionZero", "0\n", 1},
    ReadCase{"NoVersion", "Union L 1 2 3 Ab\n", 1},
    ReadCase{"CheckSumMatches", "3\nUnion L 1 2 3 Ab\nChecksum 245\n", 0},
    ReadCase{"CheckSumWrong", "3\nUnion L 1 2 3 Ab\nChecksum 246\n", 3},
    ReadCase{"ItemAfterCheckSum", "3\nUnion L 1 2 3 Ab\nChecksum 245\nUnion L 1 2 3 Ab\n", 4},
    // Ratings, strengths and counts outside the ranges the rules compute with.
    ReadCase{"CommandRatingSeven", "3\nUnion L 7 2 3 Ab\n", 2},
    ReadCase{"LeadershipRatingNegative", "3\nUnion L 1 -1 3 Ab\n", 2},
    ReadCase{"RatingsAtTheirBounds", "3\nUnion L 0 6 3 Ab\n", 0},
    ReadCase{"MenAtTheCeiling", "3\nUnion U 100000 6 I A 0 1 Foot\n", 0},
    ReadCase{"MenOverTheCeiling", "3\nUnion U 100001 2 I A 0 1 Foot\n", 2},
    ReadCase{"MenNegative", "3\nUnion U -1 2 I A 0 1 Foot\n", 2},
    ReadCase{"QualitySeven", "3\nUnion U 100 7 I A 0 1 Foot\n", 2},
    ReadCase{"GunsOverTheCeiling", "3\nUnion U 1001 2 A N 0 1 Battery\n", 2},
    ReadCase{"StrengthPointsOverTheCeiling", "2\nUnion U 4001 2 I A 0 1 Foot\n", 2},
    ReadCase{"SuppliesNegative", "3\nUnion S -1 0 Wagon\n", 2},
    ReadCase{"GunboatGunsOverTheCeiling", "3\nUnion G 1001 2 A 0 0 Boat\n", 2},
    ReadCase{"GunboatOfTooManyBoats", "3\nUnion G.1001 1 2 A 0 0 Boat\n", 2},
    ReadCase{"GunboatOfMostBoats", "3\nUnion G.1000 1 2 A 0 0 Boat\n", 0},
    // The totals are checked once the file is read: the line after its last.
    ReadCase{"SideOfMoreThanAMillion",
             "3\nUnion U 100000 2 I A 0 1 A\nUnion U 100000 2 I A 0 1 B\n"
             "Union U 100000 2 I A 0 1 C\nUnion U 100000 2 I A 0 1 D\n"
             "Union U 100000 2 I A 0 1 E\nUnion U 100000 2 I A 0 1 F\n"
             "Union U 100000 2 I A 0 1 G\nUnion U 100000 2 I A 0 1 H\n"
             "Union U 100000 2 I A 0 1 I\nUnion U 100000 2 I A 0 1 J\n"
             "Union S 1 0 K\n",
             13},
    ReadCase{"TwoSidesOfAMillionEach",
             "3\nUnion U 100000 2 I A 0 1 A\nUnion U 100000 2 I A 0 1 B\n"
             "Union U 100000 2 I A 0 1 C\nUnion U 100000 2 I A 0 1 D\n"
             "Union U 100000 2 I A 0 1 E\nUnion U 100000 2 I A 0 1 F\n"
             "Union U 100000 2 I A 0 1 G\nUnion U 100000 2 I A 0 1 H\n"
             "Union U 100000 2 I A 0 1 I\nUnion U 99500 2 I A 0 1 J\n"
             "Union S 500 0 K\nConfederate U 100000 2 I A 0 1 L\n",
             0},
};
using ReadTest = ::testing::TestWithParam<ReadCase>;
TEST_P(ReadTest, AcceptsOrReportsTheLine)
{
    // Three layers, built in this order: the text, a buffer that counts lines as they pass through
    // it, and the stream OB reads. Each one uses the one before, so the text has to be declared
    // first to be destroyed last.
    std::istringstream text(GetParam()._text);
    CountingStreamBuffer counted(text.rdbuf());
    std::istream in(&counted);
    OB ob;
    _read_error = false;
    EXPECT_EQ(ob.Read(in), GetParam()._error_line == 0);
    EXPECT_EQ(_read_error, GetParam()._error_line != 0);
    if (GetParam()._error_line != 0) {
        EXPECT_EQ(counted.ReportLine(), GetParam()._error_line);
    }
}
INSTANTIATE_TEST_SUITE_P(OB, ReadTest, ::testing::ValuesIn(ReadCases),
                         [](const auto &info) { return std::string(info.param._name); });

// Tries both sides of the limit, so an off-by-one in the count is caught. The tiny strengths keep
// the sum far below the limit on a side's total, which would otherwise refuse the file for another
// reason.
TEST(OBRead, MoreThanTenThousandItemsAreRefused)
{
    for (const int items : {10000, 10001}) {
        SCOPED_TRACE(items);
        std::string text = "3\n";
        // Two wagons, which a file without them would get, are among the items.
        text += "Union S 0 0 W\nConfederate S 0 0 W\n";
        // Starts at 2 because the wagons are already in the text, which gives exactly the wanted
        // number of items.
        for (int i = 2; i < items; ++i)
            text += "Union L 1 1 0 A\n";
        std::istringstream in(text);
        OB ob;
        _read_error = false;
        EXPECT_EQ(ob.Read(in), items <= 10000);
    }
}

TEST(OBRead, CheckSumAddsTokensNumbersAndNames)
{
    // 'L' 76, then 1 + 2 + 3, then 'A' 65 and 'b' 98.
    OB ob;
    ASSERT_TRUE(ReadText(ob, "3\nUnion L 1 2 3 Ab\n"));
    // 76 + 6 + 163 is 245: neither the version nor the side word is added. The wagons that the
    // read supplies for both sides leave the sum alone as well, so it covers just what the text
    // holds.
    EXPECT_EQ(_ob_check_sum, 245);
    // Clear also resets the global sum, so it has to be looked at before the order of battle is
    // emptied.
    ob.Clear();
    EXPECT_EQ(_ob_check_sum, 0);
}

// Version 2 counts foot and horse in points of 25 men and supplies in points of 50: 20 becomes
// 500, 12 becomes 300 and 10 becomes 500. Guns, boats and a leader's rating are plain numbers in
// both versions and stay as they are.
TEST(OBRead, OlderFilesGiveStrengthPoints)
{
    OB ob;
    ASSERT_TRUE(ReadText(ob, "2\n"
                             "Union B Old Brigade\nBegin\n"
                             "U 20 3 I A 0 1 Foot\n"
                             "U 4 3 A N 0 2 Guns\n"
                             "U 12 3 C R 0 3 Horse\n"
                             "L 3 2 0 Leader\n"
                             "End\n"
                             "Union S 10 0 Wagon\n"
                             "Union G 5 2 X 0 0 Boat\n"));
    // The version read is remembered even though the values are already converted. Applying the
    // conversion again on the strength of this field would multiply them twice.
    EXPECT_EQ(ob._version, 2);
    EXPECT_EQ(ob.FindItem("1.1")->Strength(), 500);
    EXPECT_EQ(ob.FindItem("1.2")->Strength(), 4);
    EXPECT_EQ(ob.FindItem("1.3")->Strength(), 300);
    EXPECT_EQ(ob.FindItem("1.4")->Strength(), 3);
    EXPECT_EQ(ob.FindItem("2")->Strength(), 500);
    EXPECT_EQ(ob.FindItem("3")->Strength(), 5);
    // Written as version 3, in men and supplies.
    const std::string written = WriteText(ob);
    // The first line is now 3, which tells the next reader that 500 is already in men. The tabs
    // are the writer's own; the text read above had none.
    EXPECT_EQ(written.rfind("3\nUnion B Old Brigade\n\tBegin\n\tU 500 3 I A 0 1 Foot\n", 0), 0u)
        << written;
}

// The number after the dot is the count of boats, and a bare G stands for one.
TEST(OBRead, GunboatTokensGiveTheBoats)
{
    OB ob;
    ASSERT_TRUE(ReadText(ob, "3\nUnion G.3 6 3 X 0 5 Flotilla\nUnion G 1 1 X 0 0 Launch\n"
                             "Union G.1 1 1 X 0 0 Skiff\n"));
    EXPECT_EQ(ob.FindItem("1")->Count(), 3);
    EXPECT_EQ(ob.FindItem("2")->Count(), 1);
    EXPECT_EQ(ob.FindItem("3")->Count(), 1);
    const std::string written = WriteText(ob);
    EXPECT_NE(written.find("Union G.3 6 3 X 0 5 Flotilla\n"), std::string::npos);
    // Skiff was read from G.1 but comes back as a bare G: a single boat is written without its
    // number, so the two spellings merge.
    EXPECT_NE(written.find("Union G 1 1 X 0 0 Skiff\n"), std::string::npos);
}

// Z, S, M and G are further letters for infantry. They are accepted on reading although the arm
// cannot tell them apart afterwards.
TEST(OBRead, ArmLettersMapToArms)
{
    OB ob;
    ASSERT_TRUE(ReadText(ob, "3\nUnion B X\nBegin\n"
                             "U 1 1 Z A 0 0 a\nU 1 1 S A 0 0 b\nU 1 1 M A 0 0 c\n"
                             "U 1 1 G A 0 0 d\nU 1 1 E A 0 0 e\nU 1 1 H A 0 0 f\nEnd\n"));
    for (const char *path : {"1.1", "1.2", "1.3", "1.4"})
        EXPECT_EQ(ob.FindItem(path)->Arm(), ArmInfantry) << path;
    EXPECT_EQ(ob.FindItem("1.5")->Arm(), ArmArtillery);
    EXPECT_TRUE(ob.FindItem("1.5")->IsEmplaced());
    EXPECT_EQ(ob.FindItem("1.6")->Arm(), ArmHorseArtillery);
    // The letter is not kept: every infantry unit is written as I.
    const std::string written = WriteText(ob);
    EXPECT_NE(written.find("\tU 1 1 I A 0 0 a\n\tU 1 1 I A 0 0 b\n"), std::string::npos);
    // E survives where the infantry letters do not, because the emplaced state is stored with the
    // unit and tells it from other artillery.
    EXPECT_NE(written.find("\tU 1 1 E A 0 0 e\n"), std::string::npos);
}

// A copy of Fixture with a carriage return before each line feed must give the same items. Names
// run to the end of their line, so they are where a stray return would be kept.
TEST(OBRead, LinesMayEndInCarriageReturns)
{
    std::string crlf;
    for (const char c : Fixture) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    OB plain;
    OB dos;
    ASSERT_TRUE(ReadText(plain, Fixture));
    ASSERT_TRUE(ReadText(dos, crlf));
    EXPECT_EQ(dos.FindItem("1.2.2.2.2")->_name, "19th Indiana");
    EXPECT_EQ(WriteText(dos), WriteText(plain));
}

TEST(OBRead, NamesHoldNoNulAndLoseTheirCarriageReturns)
{
    OB ob;
    // The explicit length is needed because the string constructor that takes a bare pointer would
    // stop at the NUL and hand over a harmless leader named A.
    EXPECT_FALSE(ReadText(ob, std::string("3\nUnion L 1 2 3 A\0b\n", 21)));
    EXPECT_TRUE(_read_error);
    // Two returns in a row, so dropping just one before the line feed would not be enough.
    ASSERT_TRUE(ReadText(ob, "3\nUnion L 1 2 3 Ab\r\r\n"));
    EXPECT_EQ(ob.FindItem("1")->_name, "Ab");
}

// The name is the last field and may be missing. A reader that skipped blanks across the line end
// would take the whole second leader line as the first one's name and lose an item.
TEST(OBRead, EmptyNamesStayOnTheirLine)
{
    OB ob;
    ASSERT_TRUE(ReadText(ob, "3\nUnion L 1 2 3\nUnion L 4 5 6 Next\n"));
    EXPECT_EQ(ob.FindItem("1")->_name, "");
    EXPECT_EQ(ob.FindItem("2")->_name, "Next");
    OB again;
    ASSERT_TRUE(ReadText(again, WriteText(ob)));
    EXPECT_EQ(again.FindItem("2")->_name, "Next");
}

TEST(OBRead, SidesWithoutAWagonGetOne)
{
    OB ob;
    ASSERT_TRUE(ReadText(ob, "3\nUnion L 1 2 3 Ab\n"));
    // One leader and two added wagons. The size is fatal because the lines below dereference the
    // wagons.
    ASSERT_EQ(ob._items.size(), 3u);
    // The wagon is a real item with a path of its own, appended after those read, so existing
    // paths do not shift.
    EXPECT_EQ(ob.SupplyItem(0), ob.FindItem("2"));
    EXPECT_EQ(ob.SupplyItem(0)->_name, "Union Supply Wagon");
    EXPECT_EQ(ob.SupplyItem(1)->_name, "Rebel Supply Wagon");
    EXPECT_EQ(ob.SupplyItem(1)->Strength(), 500);
    EXPECT_EQ(ob.SupplyItem(1)->_side, 1);
}

// The order of battle is built by hand and never passes through Read, so the wagons have to be
// supplied by Write. The text gets both although the object holds only the leader, whose rating
// and picture stay at 0.
TEST(OBWrite, AddsWagonsForSidesWithout)
{
    OB ob;
    auto leader = std::make_unique<Leader>(0, nullptr);
    leader->_command = 1;
    leader->_name = "Solo";
    ob._items.push_back(std::move(leader));
    const std::string written = WriteText(ob);
    EXPECT_EQ(written.rfind("3\nUnion L 1 0 0 Solo\nUnion S 500 0 Union Supply Wagon\n"
                            "Confederate S 500 0 Rebel Supply Wagon\nChecksum ",
                            0),
              0u)
        << written;
}

// Write has to refuse an item whose line could not be parsed again, since the loss would otherwise
// show up only at the next read. The first case is a unit whose weapon was never set.
TEST(OBWrite, RefusesWhatWouldNotReadBack)
{
    OB ob;
    auto unit = std::make_unique<UnitItem>(0, nullptr, false);
    unit->_name = "No weapon";
    ob._items.push_back(std::move(unit));
    std::ostringstream out;
    EXPECT_FALSE(ob.Write(out));

    OB boats;
    auto flotilla = std::make_unique<Gunboat>(0, nullptr, 2);
    flotilla->_weapon = 'X';
    // A line feed would end the item's line early and leave "lines" to be read as an item of its
    // own.
    flotilla->_name = "Two\nlines";
    boats._items.push_back(std::move(flotilla));
    EXPECT_FALSE(boats.Write(out));
    // Changes nothing but the name, so the success below proves that the line feed was the cause
    // of the refusal.
    static_cast<Gunboat *>(boats._items.front().get())->_name = "One line";
    EXPECT_TRUE(boats.Write(out));
}

// The absent End lines are not the reason for the failure, as a file may stop inside a formation.
// It is the 200 levels, which the reader must refuse before its nesting grows without bound.
TEST(OBRead, NestingIsCapped)
{
    std::string deep = "3\nUnion B X\nBegin\n";
    for (int i = 0; i < 200; ++i)
        deep += "B Y\nBegin\n";
    OB ob;
    EXPECT_FALSE(ReadText(ob, deep));
    EXPECT_TRUE(_read_error);
}

// The singular is used for exactly 1, so 0 takes the plural. Infantry is what a new unit is until
// _arm is set, and a kind without a name of its own, such as a leader, gives "Unknown".
TEST(ItemNames, StrengthAndKindNames)
{
    UnitItem foot(0, nullptr, false);
    UnitItem guns(0, nullptr, false);
    guns._arm = ArmArtillery;
    UnitItem horse_guns(0, nullptr, false);
    horse_guns._arm = ArmHorseArtillery;
    UnitItem horse(0, nullptr, false);
    horse._arm = ArmCavalry;
    SupplyType wagon(0, nullptr, false);
    Gunboat boat(0, nullptr, 2);
    Leader leader(0, nullptr);
    EXPECT_STREQ(StrengthUnitName(&foot, 1), "Man");
    EXPECT_STREQ(StrengthUnitName(&foot, 2), "Men");
    EXPECT_STREQ(StrengthUnitName(&guns, 1), "Gun");
    EXPECT_STREQ(StrengthUnitName(&boat, 0), "Guns");
    EXPECT_STREQ(StrengthUnitName(&wagon, 1), "Supply");
    EXPECT_STREQ(StrengthUnitName(&wagon, 3), "Supplies");
    EXPECT_STREQ(UnitKindName(&foot), "Infantry");
    EXPECT_STREQ(UnitKindName(&guns), "Artillery");
    EXPECT_STREQ(UnitKindName(&horse), "Cavalry");
    EXPECT_STREQ(UnitKindName(&horse_guns), "Horse Art");
    EXPECT_STREQ(UnitKindName(&wagon), "Wagons");
    EXPECT_STREQ(UnitKindName(&boat), "Gunboats");
    EXPECT_STREQ(UnitKindName(&leader), "Unknown");
    EXPECT_TRUE(ItemExtraText(&foot).IsEmpty());
}

// From 1 to 6 boats the factor is 0.3 plus a tenth per boat: 1 gives 0.4 and 6 gives 0.9. The
// numbers outside that range give 0, as does an item that is no gunboat.
TEST(ItemNames, GunboatFactorBySix)
{
    Gunboat boat(0, nullptr, 1);
    UnitItem foot(0, nullptr, false);
    constexpr std::array<double, 8> Expected = {0.0, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.0};
    // The boat itself is made with a count of 1 throughout, so it is the argument that decides.
    // The comparison allows for rounding because tenths have no exact binary form.
    for (int boats = 0; boats < 8; ++boats)
        EXPECT_DOUBLE_EQ(GunboatFactor(&boat, boats), Expected[boats]) << boats;
    EXPECT_DOUBLE_EQ(GunboatFactor(&foot, 3), 0.0);
}

// ---------------------------------------------------------------- Counter

class CounterFixture : public OBFixture
{
protected:
    // Reads one counter line against the fixture's items and reports a failure with the offending
    // text. The checks are non-fatal since a counter has to be returned either way.
    Counter Read(const std::string &text, bool with_flags2 = true)
    {
        std::istringstream in(text);
        Counter counter;
        _read_error = false;
        EXPECT_TRUE(counter.Read(in, _ob, with_flags2)) << text;
        EXPECT_FALSE(_read_error);
        return counter;
    }

    // The flags are added to those the constructor has set. Assigning them would wipe what comes
    // from the item, such as the emplaced mark of the guns at 1.3.
    Counter Make(const char *path, unsigned flags = 0)
    {
        Counter counter(Find(path));
        counter._flags |= flags;
        return counter;
    }
};

// A counter line that is accepted though its values do not fit the item, and the state expected
// after the repair. The fields of the line are path, facing, position, strength, fatigue, movement
// used and the two flag words.
struct RepairCase
{
    const char *_name;
    const char *_line;
    int _facing;
    int _position;
    int _strength;
    unsigned _flags;
};
// The flag numbers are sums. 3072 is the two leader marks, which a leader keeps; 7169 is 3072 +
// 4097, and the foot unit keeps just 4097, routed and disrupted. 3328 is 3072 + 256: on uncrewed
// guns one of the two bits means overrun and stays, while the other is dropped. 64 is the value
// for no direction, which is filled from the other direction field when that one is set. A
// strength of 999 is cut to the unit's 450, but a leader's 9 is kept over his rating of 2.
const std::array RepairCases = {
    RepairCase{"FacingNoneTakesPosition", "1.2.2.2.2 64 8 400 0 0 0 0", 8, 8, 400, 0},
    RepairCase{"PositionNoneTakesFacing", "1.2.2.2.2 4 64 400 0 0 0 0", 4, 4, 400, 0},
    RepairCase{"BothNoneStayNone", "1.2.2.2.2 64 64 400 0 0 0 0", 64, 64, 400, 0},
    RepairCase{"StrengthCutToTheItems", "1.2.2.2.2 1 1 999 0 0 0 0", 1, 1, 450, 0},
    RepairCase{"LeaderKeepsHisStrength", "1.2.1 1 1 9 0 0 0 0", 1, 1, 9, 0},
    // The command rating of a leader rated 0, lowered by the night.
    RepairCase{"LeaderKeepsANegativeRating", "1.2.1 1 1 -1 0 0 0 0", 1, 1, -1, 0},
    RepairCase{"WagonAlwaysInColumn", "3 1 1 800 0 0 0 0", 1, 1, 800, CounterColumn},
    RepairCase{"EmplacedNeverFixed", "1.3 1 1 4 0 0 512 0", 1, 1, 4, CounterEmplaced},
    RepairCase{"UnitLosesLeaderMarks", "1.2.2.2.2 1 1 400 0 0 7169 0", 1, 1, 400,
               CounterRouted | CounterDisrupted},
    RepairCase{"LeaderKeepsLeaderMarks", "1.2.1 1 1 2 0 0 3072 0", 1, 1, 2,
               CounterReplacementLeader | CounterActingCommander},
    RepairCase{"UncrewedGunsLoseRoutDisruptionColumn", "1.2.2.2.3 1 1 6 0 0 266497 0", 1, 1, 6,
               CounterUncrewed},
    RepairCase{"OverrunGunsKeepTheOverrunMark", "1.2.2.2.3 1 1 6 0 0 3328 0", 1, 1, 6,
               CounterUncrewed | CounterOverrun},
    RepairCase{"UncrewedFootKeepsItsMarks", "1.2.2.2.2 1 1 400 0 0 4353 0", 1, 1, 400,
               CounterUncrewed | CounterRouted | CounterDisrupted},
    // Works and bridge repair (0x200000, 0x10000000) are for foot and horse only.
    RepairCase{"FootKeepsWorksAndBridgeRepair", "1.2.2.2.2 1 1 400 0 0 270532608 0", 1, 1, 400,
               CounterBuildingWorks | CounterRepairingBridge},
    RepairCase{"WagonNeverBuildsWorks", "3 1 1 800 0 0 270532608 0", 1, 1, 800, CounterColumn},
    RepairCase{"GunsNeverRepairBridges", "1.2.2.2.3 1 1 6 0 0 270532608 0", 1, 1, 6, 0},
};
using RepairTest = ::testing::TestWithParam<RepairCase>;
// A repair is silent: Read succeeds and the error flag stays clear, so callers are not told that a
// value was changed.
TEST_P(RepairTest, ReadRepairsTheCounter)
{
    OB ob;
    ASSERT_TRUE(ReadText(ob, Fixture));
    std::istringstream in(GetParam()._line);
    Counter counter;
    _read_error = false;
    ASSERT_TRUE(counter.Read(in, ob, true));
    EXPECT_EQ(counter._facing, GetParam()._facing);
    EXPECT_EQ(counter._position, GetParam()._position);
    EXPECT_EQ(counter._strength, GetParam()._strength);
    EXPECT_EQ(counter._flags, GetParam()._flags);
}
INSTANTIATE_TEST_SUITE_P(Counter, RepairTest, ::testing::ValuesIn(RepairCases),
                         [](const auto &info) { return std::string(info.param._name); });

// The line is a std::string, unlike in the other tables, because one row is put together with 300
// repeated digits.
struct BadCounterCase
{
    const char *_name;
    std::string _line;
};
// These values are refused where RepairCases are mended. A direction must be a single bit: 3 is
// two of them (1 + 2) and 0 is none. A counter cannot stand for a formation, so 1.2 fails although
// it is a good path. Strength -1 fails here for a unit but is kept for a leader.
const std::array BadCounterCases = {
    BadCounterCase{"PathNamesAFormation", "1.2 1 1 1 0 0 0 0"},
    BadCounterCase{"UnknownPath", "9 1 1 1 0 0 0 0"},
    BadCounterCase{"PathZero", "0 1 1 1 0 0 0 0"},
    BadCounterCase{"PathTooLong", "1." + std::string(300, '1') + " 1 1 1 0 0 0 0"},
    BadCounterCase{"FieldMissing", "1.2.2.2.2 1 1 400 0 0"},
    BadCounterCase{"FlagsNotANumber", "1.2.2.2.2 1 1 400 0 0 x 0"},
    BadCounterCase{"Flags2Missing", "1.2.2.2.2 1 1 400 0 0 0"},
    BadCounterCase{"Empty", ""},
    BadCounterCase{"FacingOver127", "1.2.2.2.2 128 1 400 0 0 0 0"},
    BadCounterCase{"FacingOfTwoDirections", "1.2.2.2.2 3 1 400 0 0 0 0"},
    BadCounterCase{"PositionOfNoDirection", "1.2.2.2.2 1 0 400 0 0 0 0"},
    BadCounterCase{"StrengthNegative", "1.2.2.2.2 1 1 -1 0 0 0 0"},
    BadCounterCase{"StrengthBelowMinusOne", "1.2.2.2.2 1 1 -2 0 0 0 0"},
    BadCounterCase{"FatigueOverTheCeiling", "1.2.2.2.2 1 1 400 100001 0 0 0"},
    BadCounterCase{"MovementUsedOverTheCeiling", "1.2.2.2.2 1 1 400 0 10000001 0 0"},
    BadCounterCase{"MovementUsedBelowTheFloor", "1.2.2.2.2 1 1 400 0 -10000001 0 0"},
};
using BadCounterTest = ::testing::TestWithParam<BadCounterCase>;
TEST_P(BadCounterTest, FailsAndSetsTheErrorFlag)
{
    OB ob;
    ASSERT_TRUE(ReadText(ob, Fixture));
    std::istringstream in(GetParam()._line);
    // Starts on a different item from those in the lines, so that a partial overwrite by the
    // failed read would be noticed.
    Counter counter(ob.FindItem("4.2.2"));
    _read_error = false;
    EXPECT_FALSE(counter.Read(in, ob, true));
    EXPECT_TRUE(_read_error);
    // The counter read into is left as it was.
    EXPECT_EQ(counter._item, ob.FindItem("4.2.2"));
}
INSTANTIATE_TEST_SUITE_P(Counter, BadCounterTest, ::testing::ValuesIn(BadCounterCases),
                         [](const auto &info) { return std::string(info.param._name); });

// The flags written are 2147483648 + 4096, mine struck and disrupted; the attacking mark is left
// out and so is gone after reading. The sum is above the largest signed 32-bit number, so the word
// has to be written and read as unsigned.
TEST_F(CounterFixture, WritesEightFieldsWithoutAttacking)
{
    Counter counter = Make("1.2.2.2.2");
    counter._facing = DirectionDown;
    counter._position = DirectionUpRight;
    counter._strength = 400;
    counter._fatigue = 100;
    counter._movement_used = 3;
    counter._flags = CounterDisrupted | CounterAttacking | CounterMineStruck;
    counter._flags2 = CounterTemporaryDisruption;
    std::ostringstream out;
    ASSERT_TRUE(counter.Write(out, _ob));
    EXPECT_EQ(out.str(), "1.2.2.2.2 8 2 400 100 3 2147487744 1");

    const Counter back = Read(out.str());
    EXPECT_EQ(back._item, counter._item);
    EXPECT_EQ(back._facing, counter._facing);
    EXPECT_EQ(back._position, counter._position);
    EXPECT_EQ(back._strength, 400);
    EXPECT_EQ(back._fatigue, 100);
    EXPECT_EQ(back._movement_used, 3);
    EXPECT_EQ(back._flags, CounterDisrupted | CounterMineStruck);
    EXPECT_EQ(back._flags2, CounterTemporaryDisruption);
}

// Writing succeeds without a usable path and puts "0" in its place. PathZero in BadCounterCases
// shows that a reader does not take such a line back.
TEST_F(CounterFixture, WritesPathZeroForAStrayItem)
{
    Leader stray(0, nullptr);
    Counter counter(&stray);
    std::ostringstream out;
    ASSERT_TRUE(counter.Write(out, _ob));
    EXPECT_EQ(out.str(), "0 1 1 0 0 0 0 0");
}

// Without the second word the read must stop after the first flags, or it would swallow the next
// value in the file, here the 7.
TEST_F(CounterFixture, OlderFilesHaveNoSecondFlagWord)
{
    std::istringstream in("1.2.2.2.2 1 1 400 0 0 4096 7");
    Counter counter;
    // Set beforehand to show that the older format resets the second word rather than leaving what
    // the counter held.
    counter._flags2 = CounterTemporaryDisruption;
    ASSERT_TRUE(counter.Read(in, _ob, false));
    EXPECT_EQ(counter._flags2, 0u);
    int next = 0;
    in >> next;
    EXPECT_EQ(next, 7);
}

// A counter starts from its item: the strength is copied, for a leader that is his command rating,
// and emplaced guns start with their mark. Without an item the pointer is null and the facing
// still a valid direction.
TEST_F(CounterFixture, NewCounterTakesTheItemsStrength)
{
    const Counter guns = Make("1.3");
    EXPECT_EQ(guns._strength, 4);
    EXPECT_EQ(guns._flags, CounterEmplaced);
    EXPECT_EQ(guns._facing, DirectionUp);
    EXPECT_EQ(guns._position, DirectionUp);
    const Counter leader = Make("1.2.1");
    EXPECT_EQ(leader._strength, 2);
    const Counter none;
    EXPECT_EQ(none._item, nullptr);
    EXPECT_EQ(none._facing, DirectionUp);
    EXPECT_EQ(none._flags, 0u);
}

TEST_F(CounterFixture, RoutTurnsAboutAndLimbersUnlessEmplaced)
{
    Counter foot = Make("1.2.2.2.2", CounterAttacking | CounterFixed | CounterSkirmishers |
                                         CounterBuildingWorks | CounterDisrupted);
    foot._flags2 = CounterTemporaryDisruption;
    foot.Rout();
    // Routed and column are set while attacking, fixed, skirmishers, works and disruption are all
    // dropped. The second word is cleared with them, as its temporary mark has no disruption left
    // to describe.
    EXPECT_EQ(foot._flags, CounterRouted | CounterColumn);
    EXPECT_EQ(foot._flags2, 0u);
    EXPECT_EQ(foot._facing, DirectionDown);

    Counter guns = Make("1.3");
    guns.Rout();
    // Emplaced guns turn about as well but do not go into column, since they cannot limber.
    EXPECT_EQ(guns._flags, CounterEmplaced | CounterRouted);
    EXPECT_EQ(guns._facing, DirectionDown);

    // Already routed or uncrewed: nothing happens.
    foot.Rout();
    EXPECT_EQ(foot._facing, DirectionDown);
    Counter crewless = Make("1.2.2.2.3", CounterUncrewed);
    crewless.Rout();
    EXPECT_EQ(crewless._flags, CounterUncrewed);
    EXPECT_EQ(crewless._facing, DirectionUp);
}

// Rallying removes the rout but not the disruption, and drops the temporary mark so that the
// disruption lasts. The morale-checked mark is set at the same time.
TEST_F(CounterFixture, RallyLeavesAPermanentDisruption)
{
    Counter foot = Make("1.2.2.2.2", CounterRouted | CounterDisrupted);
    foot._flags2 = CounterTemporaryDisruption;
    foot.Rally();
    EXPECT_EQ(foot._flags, CounterDisrupted | CounterMoraleChecked);
    EXPECT_EQ(foot._flags2, 0u);
}

// A disruption is held in two places: the mark in the first word, and in the second word whether
// it is temporary. Making it permanent clears the second, and a later temporary one must not
// weaken it again.
TEST_F(CounterFixture, DisruptionTemporaryOrPermanent)
{
    Counter foot = Make("1.2.2.2.2");
    foot.SetDisrupted(true);
    EXPECT_TRUE(foot.IsDisrupted());
    EXPECT_EQ(foot._flags2, CounterTemporaryDisruption);
    foot.SetDisrupted(false);
    EXPECT_EQ(foot._flags2, 0u);
    // A permanent disruption stays permanent.
    foot.SetDisrupted(true);
    EXPECT_EQ(foot._flags2, 0u);
    foot.ClearDisrupted();
    EXPECT_FALSE(foot.IsDisrupted());

    Counter busy = Make("1.2.2.2.2", CounterBuildingWorks | CounterAttacking | CounterColumn);
    busy.Disorder();
    // Disorder ends the attack and the building of works but keeps the column.
    EXPECT_EQ(busy._flags, CounterDisrupted | CounterColumn);
    Counter routed = Make("1.2.2.2.2", CounterRouted | CounterAttacking);
    routed.Disorder();
    // For a routed counter Disorder changes nothing, not even the attacking mark.
    EXPECT_EQ(routed._flags, CounterRouted | CounterAttacking);
}

// Column and skirmishers exclude each other: switching the formation of skirmishers puts them in
// column, and a second switch leaves neither mark.
TEST_F(CounterFixture, FormationAndFacingToggles)
{
    Counter foot = Make("1.2.2.2.2", CounterSkirmishers);
    foot.ToggleFormation();
    EXPECT_EQ(foot._flags, CounterColumn);
    foot.ToggleFormation();
    EXPECT_EQ(foot._flags, 0u);
    foot.ToggleSkirmishers();
    EXPECT_EQ(foot._flags, CounterSkirmishers);
    foot.ToggleSkirmishers();
    EXPECT_EQ(foot._flags, 0u);

    // From up, one step back gives up-left; two steps forward pass up and reach up-right. Turning
    // about gives the opposite side, down-left. The first step also covers the wrap from the first
    // direction to the last.
    foot.TurnCounterClockwise();
    EXPECT_EQ(foot._facing, DirectionUpLeft);
    foot.TurnClockwise();
    foot.TurnClockwise();
    EXPECT_EQ(foot._facing, DirectionUpRight);
    foot.TurnAbout();
    EXPECT_EQ(foot._facing, DirectionDownLeft);
    foot.AddMovementUsed(3);
    foot.AddMovementUsed(2);
    EXPECT_EQ(foot._movement_used, 5);
}

// The replacement name hides the item's own, but the item's kind has to be checked first because
// the bit is shared with the overrun mark of guns.
TEST_F(CounterFixture, NameAndRating)
{
    EXPECT_EQ(Counter().Name(), "None");
    EXPECT_EQ(Make("1.2.2.2.5", CounterReplacementLeader).Name(), "Replacement Leader");
    EXPECT_EQ(Make("1.2.2.2.5").Name(), "Maj. Spare Oak");
    // On artillery the same bit is overrun: the name stays.
    EXPECT_EQ(Make("1.2.2.2.3", CounterOverrun).Name(), "Battery B");

    EXPECT_EQ(Counter().RatingOrOne(), 1);
    EXPECT_EQ(Make("1.2.2.2.3").RatingOrOne(), 4);
    // Battery B is rated 4, yet any one of these three marks brings it down to 1, the same value
    // an empty counter gives.
    EXPECT_EQ(Make("1.2.2.2.3", CounterUncrewed).RatingOrOne(), 1);
    EXPECT_EQ(Make("1.2.2.2.3", CounterRecrewed).RatingOrOne(), 1);
    EXPECT_EQ(Make("1.2.2.2.3", CounterOverrun).RatingOrOne(), 1);
    EXPECT_EQ(Make("1.2.1").RatingOrOne(), 3);
}

// Acting command moves a leader up one formation only if he heads his own. Maj. Spare Oak is the
// fifth child of the brigade, not its commander, so the mark leaves him there.
TEST_F(CounterFixture, ActingCommanderLeadsOneLevelUp)
{
    Item *brigade = Find("1.2.2.2");
    Item *division = Find("1.2.2");
    EXPECT_EQ(Make("1.2.2.2.1").Formation(), brigade);
    EXPECT_EQ(Make("1.2.2.2.1", CounterActingCommander).Formation(), division);
    EXPECT_EQ(Make("1.2.2.2.5", CounterActingCommander).Formation(), brigade);
    EXPECT_EQ(Make("1.2.2.2.2").Formation(), brigade);
    // An item at the top level has no parent and is its own formation, so null is returned for an
    // empty counter alone in these cases.
    EXPECT_EQ(Make("2").Formation(), Find("2"));
    EXPECT_EQ(Counter().Formation(), nullptr);
    // An army commander acting for a formation above the top stays with his army.
    EXPECT_EQ(Make("1.1", CounterActingCommander).Formation(), Find("1"));
}

// Cedar heads the brigade, Birch the division and Finch the corps; Spare is a second leader in the
// brigade who commands nothing unless marked as a replacement.
TEST_F(CounterFixture, CommandStructure)
{
    Item *brigade = Find("1.2.2.2");
    Item *division = Find("1.2.2");
    Item *indiana = Find("1.2.2.2.2");
    const Counter cedar = Make("1.2.2.2.1");
    const Counter birch = Make("1.2.2.1");
    const Counter finch = Make("1.2.1");
    const Counter spare = Make("1.2.2.2.5");

    EXPECT_TRUE(cedar.IsCommandingLeader());
    EXPECT_FALSE(spare.IsCommandingLeader());
    EXPECT_TRUE(Make("1.2.2.2.5", CounterReplacementLeader).IsCommandingLeader());
    EXPECT_FALSE(Make("1.2.2.2.2").IsCommandingLeader());

    // Command is exact, not inherited: Birch commands the division but not the brigade inside it.
    EXPECT_TRUE(cedar.CommandsFormation(brigade));
    EXPECT_FALSE(cedar.CommandsFormation(division));
    EXPECT_TRUE(birch.CommandsFormation(division));
    EXPECT_FALSE(birch.CommandsFormation(brigade));
    EXPECT_FALSE(spare.CommandsFormation(brigade));
    EXPECT_FALSE(cedar.CommandsFormation(nullptr));
    EXPECT_TRUE(Make("1.2.2.2.5", CounterReplacementLeader).CommandsFormation(brigade));
    EXPECT_TRUE(Make("1.2.2.2.1", CounterActingCommander).CommandsFormation(division));

    EXPECT_TRUE(cedar.LeadsFormationOf(indiana));
    EXPECT_FALSE(birch.LeadsFormationOf(indiana));
    EXPECT_FALSE(cedar.LeadsFormationOf(nullptr));

    // A superior's formation has to lie above the one that directly holds the item. Cedar fails
    // for the Indiana unit because the brigade is its direct parent, and Birch fails for the
    // brigade because the division is.
    EXPECT_TRUE(finch.IsSuperiorLeaderOf(indiana));
    EXPECT_TRUE(birch.IsSuperiorLeaderOf(indiana));
    EXPECT_FALSE(cedar.IsSuperiorLeaderOf(indiana));
    EXPECT_FALSE(birch.IsSuperiorLeaderOf(brigade));
    // Acting for the division, the brigade's commander stands above his own brigade's units.
    EXPECT_TRUE(Make("1.2.2.2.1", CounterActingCommander).IsSuperiorLeaderOf(indiana));
    // Acting, Birch stands for the corps, which is above the division that holds the brigade, so
    // the answer turns to true.
    EXPECT_TRUE(Make("1.2.2.1", CounterActingCommander).IsSuperiorLeaderOf(brigade));
    EXPECT_FALSE(Make("1.2.2.2.2").IsSuperiorLeaderOf(indiana));
    EXPECT_FALSE(finch.IsSuperiorLeaderOf(Find("1")));
}

} // namespace
