/*
 * Checks the release record: a date, the chance, and the path of the unit or formation set free.
 * Read returns 0 for success, unlike the other records' Read, which return true, so its result
 * must be compared and not used as a condition. Its last argument tells whether the text holds a
 * chance.
 */
#include "src/Units/Release.h"

#include "tests/src/Units/RecordFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using ReleaseTest = RecordFixture;

TEST_F(ReleaseTest, VersionTwoHasNoChance)
{
    std::istringstream in("1862 9 17 6 0 1.2\n");
    Release release;
    ASSERT_EQ(release.Read(in, _ob, false), 0);
    EXPECT_TRUE(DateEqual(release._date, Date(1862, 9, 17, 6, 0)));
    // Without a chance in the text the release is certain.
    EXPECT_EQ(release._chance, 100);
    EXPECT_EQ(release._item, Find("1.2"));
}

TEST_F(ReleaseTest, LaterVersionsGiveTheChanceAndMayNameAFormation)
{
    std::istringstream in("1862 9 17 6 0 75 3\n");
    Release release;
    ASSERT_EQ(release.Read(in, _ob, true), 0);
    EXPECT_EQ(release._chance, 75);
    EXPECT_EQ(release._item, Find("3"));
}

TEST_F(ReleaseTest, WritesAndReadsBack)
{
    Release release;
    release._date = Date(1863, 7, 3, 13, 0);
    release._chance = 40;
    release._item = Find("3.2");
    std::ostringstream out;
    ASSERT_TRUE(release.Write(out, _ob));
    EXPECT_EQ(out.str(), "1863 7 3 13 0 40 3.2\n");
    std::istringstream in(out.str());
    Release back;
    ASSERT_EQ(back.Read(in, _ob, true), 0);
    EXPECT_EQ(back._item, release._item);
    EXPECT_EQ(back._chance, 40);
    EXPECT_TRUE(DateEqual(back._date, release._date));
}

TEST_F(ReleaseTest, UnknownOrOverlongPathFails)
{
    // In turn: an unknown path, path 0, a path of 256 characters, and no path, where 75 is taken
    // as the chance and nothing follows.
    for (const std::string &text :
         {std::string("1862 9 17 6 0 75 9\n"), std::string("1862 9 17 6 0 75 0\n"),
          "1862 9 17 6 0 75 " + std::string(256, '1') + "\n", std::string("1862 9 17 6 0 75\n")}) {
        std::istringstream in(text);
        Release release;
        _read_error = false;
        EXPECT_NE(release.Read(in, _ob, true), 0) << text;
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(release._item, nullptr);
        // The text says 75, so 100 shows that the failed read left the record as it was.
        EXPECT_EQ(release._chance, 100);
    }
}

} // namespace
