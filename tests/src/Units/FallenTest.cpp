/*
 * Checks the record of a fallen leader: a counter, the hex and, from version 4, the fate and
 * whether the leader was replaced. The version passed to Read decides which fields it expects, so
 * a text must be read with the version it was laid out for. Write gives the current form, which is
 * read back here as version 19.
 */
#include "src/Units/Fallen.h"

#include "tests/src/Units/RecordFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using FallenTest = RecordFixture;

TEST_F(FallenTest, VersionThreeHasNoFate)
{
    std::istringstream in("1.1 1 1 2 0 0 0 4 5\n");
    Fallen fallen;
    ASSERT_TRUE(fallen.Read(in, _ob, 3));
    EXPECT_EQ(fallen._leader._item, Find("1.1"));
    EXPECT_EQ(fallen._hex, HexCoord(4, 5));
    EXPECT_EQ(fallen._fate, FallenKilled);
    EXPECT_FALSE(fallen._replaced);
}

TEST_F(FallenTest, VersionFourGivesFateAndReplaced)
{
    // After the hex 4 5 come fate 2, captured, and a 7, which is read as true.
    std::istringstream in("3.1 2 2 2 0 0 0 4 5 2 7\n");
    Fallen fallen;
    ASSERT_TRUE(fallen.Read(in, _ob, 4));
    EXPECT_EQ(fallen._fate, FallenCaptured);
    EXPECT_TRUE(fallen._replaced);
    EXPECT_EQ(fallen._leader._flags2, 0u);
}

TEST_F(FallenTest, WritesWithoutLineEndAndReadsBack)
{
    Counter leader(Find("3.1"));
    leader._flags2 = CounterTemporaryDisruption;
    leader._flags = CounterDisrupted;
    const Fallen fallen(leader, 8, 9, FallenWounded, false);
    std::ostringstream out;
    ASSERT_TRUE(fallen.Write(out, _ob));
    // The second flags value, 1, stands between the flags, 4096, and the hex, 8 9. With no line
    // end, Read has to accept a last number that runs up to the end of the stream.
    EXPECT_EQ(out.str(), "3.1 1 1 2 0 0 4096 1 8 9 1 0");
    std::istringstream in(out.str());
    Fallen back;
    ASSERT_TRUE(back.Read(in, _ob, 19));
    EXPECT_EQ(back._leader._item, Find("3.1"));
    EXPECT_EQ(back._leader._flags2, CounterTemporaryDisruption);
    EXPECT_EQ(back._hex, HexCoord(8, 9));
    EXPECT_EQ(back._fate, FallenWounded);
    EXPECT_FALSE(back._replaced);
}

TEST_F(FallenTest, DefaultRecordHasNoHex)
{
    const Fallen fallen;
    EXPECT_EQ(fallen._leader._item, nullptr);
    EXPECT_TRUE(fallen._hex.IsNone());
    EXPECT_EQ(fallen._fate, FallenKilled);
    EXPECT_FALSE(fallen._replaced);
}

TEST_F(FallenTest, UnknownLeaderOrMissingFieldsFail)
{
    // In turn: no item has path 9, the hex lacks its second number, and the replaced mark is
    // missing.
    for (const char *text :
         {"9 1 1 2 0 0 0 0 4 5 0 0\n", "1.1 1 1 2 0 0 0 0 4\n", "1.1 1 1 2 0 0 0 0 4 5 1\n"}) {
        std::istringstream in(text);
        Fallen fallen;
        _read_error = false;
        EXPECT_FALSE(fallen.Read(in, _ob, 19)) << text;
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(fallen._leader._item, nullptr);
    }
}

} // namespace
