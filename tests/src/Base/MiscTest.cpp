#include "src/Base/Misc.h"

#include <gtest/gtest.h>

namespace
{

TEST(Dice, StaysWithinOneToN)
{
    SetRandomSeed(12345);
    bool seen_low = false;
    bool seen_high = false;
    for (int i = 0; i < 2000; ++i) {
        const int roll = Dice(6);
        ASSERT_GE(roll, 1);
        ASSERT_LE(roll, 6);
        seen_low |= roll == 1;
        seen_high |= roll == 6;
    }
    EXPECT_TRUE(seen_low && seen_high);
}

TEST(Dice, SameSeedSameRolls)
{
    SetRandomSeed(99);
    const int a = Dice(100);
    const int b = Dice(100);
    SetRandomSeed(99);
    EXPECT_EQ(Dice(100), a);
    EXPECT_EQ(Dice(100), b);
    SetRandomSeed(7, true);
    const int weather = Dice(100, true);
    SetRandomSeed(7, true);
    EXPECT_EQ(Dice(100, true), weather);
}

TEST(Dice, FirstRollFromSeedZero)
{
    // Seed 0 gives 12345 / 2^31 first: a six-sided die shows 1.
    SetRandomSeed(0);
    EXPECT_EQ(Dice(6), 1);
    EXPECT_EQ(Global_RandomSC.Seed(), 12345);
}

} // namespace
