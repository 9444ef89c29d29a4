#include "src/Base/TextBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The builder's digits are the stream's: the battle texts written through either must match.
TEST(TextBuilder, NumbersAreWrittenAsAStreamWritesThem)
{
    TextBuilder text;
    std::ostringstream stream;
    const auto both = [&](auto value) {
        text.Number(value);
        text.Char(' ');
        stream << value << ' ';
    };
    for (const int value : {0, 7, -7, 10, -10, 99, 100, 262144, INT_MAX, INT_MIN})
        both(value);
    for (const unsigned value : {0U, 9U, 4294967295U, 0x80000000U})
        both(value);
    for (const long long value : {LLONG_MIN, LLONG_MAX, -1LL})
        both(value);
    both(static_cast<short>(-32768));
    both(static_cast<unsigned short>(65535));
    both(UINTMAX_MAX);
    EXPECT_EQ(text.View(), stream.str());
}

// A text much longer than the first room grows keeping what it held, whatever mix of pieces
// fills it.
TEST(TextBuilder, LongTextKeepsEveryPieceInOrder)
{
    TextBuilder text;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        text.Numbers(' ', i, -i);
        text.Text("path.");
        text.Number(i * 37);
        text.Char('\n');
        expected +=
            std::to_string(i) + ' ' + std::to_string(-i) + " path." + std::to_string(i * 37) + '\n';
    }
    EXPECT_EQ(text.View(), expected);
    EXPECT_FALSE(text.IsEmpty());
    text.Clear();
    EXPECT_TRUE(text.IsEmpty());
    text.Text("again");
    EXPECT_EQ(text.View(), "again");
}

} // namespace
