/*
 * Tests the source of chooser seeds and the choice among six scored directions. SetChooserSeed
 * fixes a sequence, ChooserSeed takes the next value from it, and a RandomChooser built from that
 * value settles ties in BestScoredDirection.
 */
#include "src/Scenario/Retreat.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

class ChooserSeedTest : public ::testing::Test
{
protected:
    // The seed outlives the test object, so it is cleared here to keep one test's sequence out of
    // the next.
    ~ChooserSeedTest() override { SetChooserSeed(std::nullopt); }
};

TEST_F(ChooserSeedTest, AFixedSeedRepeatsTheSequence)
{
    SetChooserSeed(1234);
    std::vector<int> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(ChooserSeed());
    SetChooserSeed(1234);
    std::vector<int> second;
    for (int i = 0; i < 5; ++i)
        second.push_back(ChooserSeed());
    EXPECT_EQ(first, second);
    // Successive choosers do not share one seed.
    EXPECT_NE(first[0], first[1]);
    SetChooserSeed(4321);
    EXPECT_NE(ChooserSeed(), first[0]);
}

TEST_F(ChooserSeedTest, HighestScoreWinsAndOnlyScoredDirectionsCount)
{
    RandomChooser chooser(1);
    EXPECT_EQ(BestScoredDirection({}, chooser), -1);
    // An unscored direction is not a zero: if it were, it would beat -3, the best score here.
    EXPECT_EQ(BestScoredDirection({std::nullopt, -5, std::nullopt, -3, std::nullopt, -9}, chooser),
              3);
    EXPECT_EQ(BestScoredDirection({0, std::nullopt, 0, 0, 7, 0}, chooser), 4);
}

TEST_F(ChooserSeedTest, EqualScoresAreChosenEvenly)
{
    SetChooserSeed(99);
    std::map<int, int> counts;
    constexpr int Draws = 30000;
    for (int i = 0; i < Draws; ++i) {
        RandomChooser chooser(ChooserSeed());
        ++counts[BestScoredDirection({4, 2, 4, std::nullopt, 4, 1}, chooser)];
    }
    // Checked before the lookups below, since indexing a map adds missing keys. Three tied
    // directions share 30000 draws, about 10000 each.
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_NEAR(counts[0], Draws / 3, 500);
    EXPECT_NEAR(counts[2], Draws / 3, 500);
    EXPECT_NEAR(counts[4], Draws / 3, 500);

    // A new best restarts the competition: the earlier equals of a lower score do not count.
    counts.clear();
    for (int i = 0; i < Draws; ++i) {
        RandomChooser chooser(ChooserSeed());
        ++counts[BestScoredDirection({1, 1, 1, 1, 8, 8}, chooser)];
    }
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_NEAR(counts[4], Draws / 2, 500);
}

TEST_F(ChooserSeedTest, SeededChoicesRepeat)
{
    const auto run = [] {
        // Seeding inside the lambda restarts the sequence for each run, and six equal scores leave
        // every choice to the chooser.
        SetChooserSeed(555);
        std::vector<int> choices;
        for (int i = 0; i < 50; ++i) {
            RandomChooser chooser(ChooserSeed());
            choices.push_back(BestScoredDirection({3, 3, 3, 3, 3, 3}, chooser));
        }
        return choices;
    };
    EXPECT_EQ(run(), run());
}

} // namespace
