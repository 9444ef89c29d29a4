#include "common/platform/ExposureCover.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{

// A put of the window's 100 x 100 top left corner, issued after request 1000.
constexpr std::uint32_t Mark = 1000;
const QRegion Corner(0, 0, 100, 100);

struct ExposureCase
{
    const char *_name;
    std::uint32_t _sequence;
    QRect _rect;
    bool _answered;
};

TEST(PutCovers, AnExposureMadeBeforeThePutOfAllItsPartIsAnswered)
{
    const std::array cases = {
        ExposureCase{"before the mark, inside", 990, QRect(10, 10, 50, 50), true},
        ExposureCase{"at the mark, inside", Mark, QRect(10, 10, 50, 50), true},
        ExposureCase{"the whole put part", 990, QRect(0, 0, 100, 100), true},
        ExposureCase{"after the mark", Mark + 1, QRect(10, 10, 50, 50), false},
        ExposureCase{"partly outside", 990, QRect(50, 50, 60, 10), false},
        ExposureCase{"wholly outside", 990, QRect(200, 0, 10, 10), false},
        ExposureCase{"empty", 990, QRect(10, 10, 0, 0), false},
    };
    for (const ExposureCase &c : cases) {
        SCOPED_TRACE(c._name);
        XCPutCovers covers;
        covers.Add(Mark, Corner);
        EXPECT_EQ(covers.Answered(c._sequence, c._rect, 0), c._answered);
    }
}

TEST(PutCovers, NothingIsAnsweredWithoutAPut)
{
    XCPutCovers covers;
    EXPECT_FALSE(covers.Answered(1, QRect(0, 0, 1, 1), 0));
    covers.Add(Mark, QRegion());
    EXPECT_FALSE(covers.Answered(1, QRect(0, 0, 1, 1), 0));
}

TEST(PutCovers, SequenceNumbersCompareAcrossTheirWrap)
{
    XCPutCovers covers;
    covers.Add(5, Corner); // the stream has wrapped past 2^32 since the exposure below
    EXPECT_TRUE(covers.Answered(0xfffffff0u, QRect(0, 0, 10, 10), 0));
    XCPutCovers late;
    late.Add(0xfffffff0u, Corner);
    EXPECT_FALSE(late.Answered(5, QRect(0, 0, 10, 10), 0));
}

TEST(PutCovers, AnExposureMayLieAcrossSeveralPartsOfOnePut)
{
    XCPutCovers covers;
    covers.Add(Mark, QRegion(0, 0, 50, 100) + QRegion(50, 0, 50, 100));
    EXPECT_TRUE(covers.Answered(990, QRect(40, 0, 20, 20), 0));
    // Two puts each covering half of it are two places in the stream: not joined.
    XCPutCovers two;
    two.Add(Mark, QRegion(0, 0, 50, 100));
    two.Add(Mark + 10, QRegion(50, 0, 50, 100));
    EXPECT_FALSE(two.Answered(990, QRect(40, 0, 20, 20), 0));
}

// Qt gathers a batch's parts until the last: once a part of it has gone on, the last goes too,
// covered or not, or Qt would wait for it.
TEST(PutCovers, TheLastPartOfABatchAPartOfWhichWentOnGoesOnToo)
{
    XCPutCovers covers;
    covers.Add(Mark, Corner);
    const QRect inside(0, 0, 10, 10);
    const QRect outside(200, 0, 10, 10);
    EXPECT_TRUE(covers.Answered(990, inside, 2));
    EXPECT_FALSE(covers.Answered(990, outside, 1));
    EXPECT_TRUE(covers.Answered(990, inside, 1)); // not the last: Qt needs it not
    EXPECT_FALSE(covers.Answered(990, inside, 0));
    // The next batch starts afresh.
    EXPECT_TRUE(covers.Answered(990, inside, 0));
}

} // namespace
