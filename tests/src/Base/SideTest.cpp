/*
 * Checks the opposite side, the name and the letter of a side against one table, for both sides
 * and for numbers that are neither.
 */
#include "src/Base/Side.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(Side, OtherSideNamesAndLetters)
{
    struct Case
    {
        int _side;
        int _other;
        const char *_name;
        char _letter;
    };
    // Numbers other than 0 and 1 share one answer: -1, Unknown and X.
    constexpr std::array cases = {
        Case{0, 1, "Union", 'A'},     Case{1, 0, "Rebel", 'B'},     Case{2, -1, "Unknown", 'X'},
        Case{-1, -1, "Unknown", 'X'}, Case{64, -1, "Unknown", 'X'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._side);
        EXPECT_EQ(OtherSide(c._side), c._other);
        EXPECT_EQ(std::string(SideName(c._side)), c._name);
        EXPECT_EQ(SideLetter(c._side), c._letter);
    }
}

} // namespace
