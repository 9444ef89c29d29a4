/*
 * The morale rules are tested here as functions on single counters, without an engine or a placed
 * battle. Exact rules are checked with tables of cases, random ones with many seeded rolls whose
 * set of results or average is compared. MoraleValue gives the number that RoutRoll and
 * DisruptionRoll roll against, and SpreadRout carries a failure from hex to hex through a
 * callback, which lets the tests record its path and set it beside a plain recursion. The
 * remaining tests cover the report texts, the rally value and the recovery from fatigue.
 */
#include "src/Scenario/Rout.h"

#include "src/Base/Counter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds one infantry item and one artillery item, both rated 4. Counters are built on the
// addresses of these fields, so the items outlive the counters a test makes.
class MoraleTest : public ::testing::Test
{
protected:
    MoraleTest()
        : _men(0, nullptr, false)
        , _guns(0, nullptr, false)
    {
        _men._arm = ArmInfantry;
        _men._quality = 4;
        _guns._arm = ArmArtillery;
        _guns._quality = 4;
        // A fixed seed repeats the same rolls in every run, so the loops over random results give
        // the same answer each time.
        SetRandomSeed(2024);
    }

    UnitItem _men;
    UnitItem _guns;
};

TEST_F(MoraleTest, ValueFromRatingAndSituation)
{
    struct Case
    {
        unsigned flags;
        MoraleFacts facts;
        int expected;
    };
    // Each row before the last changes one thing against the rating of 4. Read the facts by
    // position: the first adds 1, the second takes 2, the number is subtracted as it stands, the
    // fourth adds 1 and the last takes 1.
    const Case cases[] = {
        {0, {}, 4},
        {0, {true, false, 0, false, false}, 5},
        {CounterLowAmmo, {}, 3},
        {CounterOutOfAmmo, {}, 3},
        {0, {false, true, 0, false, false}, 2},
        {0, {false, false, 1, false, false}, 3},
        {0, {false, false, 2, false, false}, 2},
        {CounterOffFront, {}, 2},
        {CounterDisrupted, {}, 3},
        {0, {false, false, 0, true, false}, 5},
        {0, {false, false, 0, false, true}, 3},
        // Everything against it: 4 - 1 - 2 - 2 - 2 - 1 - 1 is below 0.
        {CounterLowAmmo | CounterOffFront | CounterDisrupted, {false, true, 2, false, true}, 0},
    };
    for (const Case &c : cases) {
        Counter unit(&_men);
        unit._flags = c.flags;
        EXPECT_EQ(MoraleValue(unit, c.facts), c.expected) << std::hex << c.flags;
    }
    Counter uncrewed(&_guns);
    uncrewed._flags = CounterUncrewed;
    // The battery is rated 4 as well, so lacking a crew costs it 3.
    EXPECT_EQ(MoraleValue(uncrewed, {}), 1);
}

TEST_F(MoraleTest, SixNeverFailsAndZeroAlwaysFails)
{
    // A check fails when the die is above the value. Rolls of 1 to 6 are never above 6 and always
    // above 0, so these two values leave nothing to chance.
    for (int i = 0; i < 600; ++i) {
        // Each roll gets a new counter, because flags set by one roll would influence the next.
        Counter steady(&_men);
        EXPECT_FALSE(DisruptionRoll(steady, 6));
        EXPECT_FALSE(steady.IsDisrupted());
        Counter shaken(&_men);
        EXPECT_TRUE(DisruptionRoll(shaken, 0));
        EXPECT_TRUE(shaken.IsDisrupted());

        Counter holds(&_men);
        holds._flags = CounterColumn;
        const RoutRollResult pass = RoutRoll(holds, 6, 0, 25);
        EXPECT_TRUE(pass._checked);
        EXPECT_FALSE(pass._must_rout);
        // A pass still disorders.
        EXPECT_TRUE(holds.IsDisrupted());
        Counter breaks(&_men);
        EXPECT_TRUE(RoutRoll(breaks, 0, 0, 25)._must_rout);
        EXPECT_TRUE(breaks.Has(CounterMustRout));
    }
}

TEST_F(MoraleTest, RoutRollChecksOnceAndSparesUnlimberedGuns)
{
    // Against morale 0 a roll would fail for certain, so the missing failure shows that a unit
    // already marked as checked is not rolled for again.
    Counter checked(&_men);
    checked._flags = CounterMoraleChecked;
    EXPECT_FALSE(RoutRoll(checked, 0, 0, 25)._checked);
    EXPECT_FALSE(checked.Has(CounterMustRout));

    // Three batteries meet the same hopeless morale of 0. Unlimbered with a third argument of 1
    // the guns stay, with 2 they rout, and in column they rout even with 0. The battery that stays
    // is still marked as checked.
    for (int i = 0; i < 100; ++i) {
        Counter battery(&_guns);
        EXPECT_FALSE(RoutRoll(battery, 0, 1, 25)._must_rout);
        EXPECT_TRUE(battery.Has(CounterMoraleChecked));
        Counter exhausted(&_guns);
        EXPECT_TRUE(RoutRoll(exhausted, 0, 2, 25)._must_rout);
        Counter limbered(&_guns);
        limbered._flags = CounterColumn;
        EXPECT_TRUE(RoutRoll(limbered, 0, 0, 25)._must_rout);
    }
}

TEST_F(MoraleTest, RoutedUnitsThatFailAgainLoseStragglers)
{
    // A set collects the different losses, so the comparison below fails both when a possible loss
    // does not turn up and when an impossible one does.
    std::set<int> losses;
    for (int i = 0; i < 300; ++i) {
        Counter routed(&_men);
        routed._flags = CounterRouted;
        routed._strength = 500;
        const RoutRollResult result = RoutRoll(routed, 2, 0, 25);
        // A roll of 1 or 2 passes against morale 2 and says nothing about losses after a failure.
        if (!result._must_rout) continue;
        // Rolls 3 to 6 against morale 2: 1 to 4 strength points of 25 men.
        EXPECT_EQ(result._stragglers % 25, 0);
        EXPECT_EQ(routed._strength, 500 - result._stragglers);
        losses.insert(result._stragglers);
    }
    EXPECT_EQ(losses, (std::set<int>{25, 50, 75, 100}));

    Counter few(&_men);
    few._flags = CounterRouted;
    few._strength = 20;
    // The smallest failure against 0 costs 1 x 25 men, more than the 20 present. The loss is cut
    // to 19 so that one man remains, and the result reports the 19 actually lost.
    const RoutRollResult last = RoutRoll(few, 0, 0, 25);
    EXPECT_EQ(few._strength, 1);
    EXPECT_EQ(last._stragglers, 19);

    std::set<int> guns_lost;
    for (int i = 0; i < 300; ++i) {
        Counter guns(&_guns);
        // The guns are in column because, as tested above, unlimbered guns can be spared the rout.
        guns._flags = CounterRouted | CounterColumn;
        // Ten guns are more than the largest loss of 6, so no loss is cut short and the six values
        // stay distinct.
        guns._strength = 10;
        guns_lost.insert(RoutRoll(guns, 0, 0, 25)._stragglers);
    }
    // Guns lose the difference itself: 1 to 6 against morale 0, keeping one gun.
    EXPECT_EQ(guns_lost, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

// The spread as a plain recursion, for comparing orders on small maps.
void RecursiveSpread(HexCoord hex, int depth, int width, int height,
                     const std::function<bool(HexCoord, int)> &check)
{
    // A failing neighbour finishes its whole spread before the next direction is looked at. The
    // recursion ends only if check sooner or later answers false for each hex, since neighbours
    // lead back to one another.
    for (int d = 0; d < 6; ++d) {
        HexCoord neighbour;
        if (!NeighbourHex(DirectionFromIndex(d), hex._x, hex._y, width, height, neighbour))
            continue;
        if (check(neighbour, depth)) RecursiveSpread(neighbour, depth + 1, width, height, check);
    }
}

TEST(RoutSpread, VisitsDepthFirstInDirectionOrder)
{
    // From (2, 2) on a 5 x 5 map; (2, 1) and (3, 1) fail once, nothing else does.
    std::vector<std::pair<HexCoord, int>> visits;
    // A hex is erased on its first visit and so fails once. Without that, (2, 1) and (3, 1) would
    // set each other off without end.
    std::set<HexCoord> failing{{2, 1}, {3, 1}};
    // The starting hex is not checked first; (2, 2) turns up later, at depth 2, as a neighbour of
    // (2, 1). A hex can be visited several times, as (2, 1) is again at depth 3, and each visit is
    // recorded.
    SpreadRout({2, 2}, 5, 5, [&](HexCoord hex, int depth) {
        visits.push_back({hex, depth});
        return failing.erase(hex) > 0;
    });
    // Column 2 sits lower than columns 1 and 3: its side neighbours share its row and the next.
    const std::vector<std::pair<HexCoord, int>> expected = {
        {{2, 1}, 1},              // Up: fails
        {{2, 0}, 2}, {{3, 1}, 2}, // from (2, 1): Up-Right fails
        {{3, 0}, 3}, {{4, 0}, 3}, {{4, 1}, 3}, {{3, 2}, 3}, {{2, 1}, 3}, {{2, 0}, 3}, // (3, 1)
        {{3, 2}, 2}, {{2, 2}, 2}, {{1, 2}, 2}, {{1, 1}, 2},              // the rest of (2, 1)
        {{3, 2}, 1}, {{3, 3}, 1}, {{2, 3}, 1}, {{1, 3}, 1}, {{1, 2}, 1}, // the rest of (2, 2)
    };
    EXPECT_EQ(visits, expected);
}

TEST(RoutSpread, SameOrderAsTheRecursionOnRandomMaps)
{
    // The two walks must agree on whatever maps come up, so the test does not depend on the
    // sequence that a library's std::rand gives.
    std::srand(7);
    for (int round = 0; round < 50; ++round) {
        // Widths run from 3 to 9 and heights from 3 to 7. As 7 and 5 share no factor, the first 35
        // rounds each have a different size.
        const int width = 3 + round % 7;
        const int height = 3 + round % 5;
        std::set<HexCoord> held;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (std::rand() % 3 != 0) held.insert({x, y});
        const auto run = [&](bool recursive) {
            // Each run needs its own copy, because check erases from it; a shared set would leave
            // the second run with hexes already used up.
            std::set<HexCoord> unchecked = held;
            std::vector<std::pair<HexCoord, int>> visits;
            // The depth is part of the answer, so a walk that visits the right hexes at wrong
            // depths also goes astray. The erase runs before the remainder is tested: a hex is
            // used up even if the answer is then false, which keeps the walk finite.
            const auto check = [&](HexCoord hex, int depth) {
                visits.push_back({hex, depth});
                // A hex fails while it still has units to check, two times in three.
                return unchecked.erase(hex) > 0 && (hex._x + hex._y + depth) % 3 != 0;
            };
            if (recursive)
                RecursiveSpread({width / 2, height / 2}, 1, width, height, check);
            else
                SpreadRout({width / 2, height / 2}, width, height, check);
            return visits;
        };
        EXPECT_EQ(run(false), run(true)) << round;
    }
}

TEST(RoutSpread, AVeryLongLineOfFailingHexesNeedsNoDeepRecursion)
{
    // One column of 300000 hexes, each failing once: the depth grows along the whole column.
    constexpr int Height = 300000;
    std::vector<bool> checked(Height, false);
    int deepest = 0;
    SpreadRout({0, 0}, 1, Height, [&](HexCoord hex, int depth) {
        deepest = std::max(deepest, depth);
        if (checked[hex._y]) return false;
        checked[hex._y] = true;
        return true;
    });
    // Row y is first reached at depth y, so the last row fails at depth 299999. Its own look back
    // at the row above is one deeper, which makes 300000.
    EXPECT_EQ(deepest, Height);
}

TEST(MoraleReports, RoutReportNamesEightUnits)
{
    std::vector<RoutedUnitLine> units;
    for (int i = 1; i <= 10; ++i)
        units.push_back({String(("Regiment " + std::to_string(i)).c_str()), {i, 2 * i}, i == 2});
    // Ten units are handed over, eight get a line and one closing line stands for the others. The
    // number of units checked cannot be seen from the list, so it is passed separately.
    EXPECT_STREQ(RoutReport(10, 14, units).Text(),
                 "***** 10 units routed out of 14 units checked *****\n"
                 "Regiment 1 at (1, 2)\n"
                 "Regiment 2 at (2, 4) [lost stragglers]\n"
                 "Regiment 3 at (3, 6)\n"
                 "Regiment 4 at (4, 8)\n"
                 "Regiment 5 at (5, 10)\n"
                 "Regiment 6 at (6, 12)\n"
                 "Regiment 7 at (7, 14)\n"
                 "Regiment 8 at (8, 16)\n"
                 "and others...\n");
    // Eight is the boundary: each unit still has its line and the closing line must be absent.
    units.resize(8);
    EXPECT_EQ(std::string(RoutReport(8, 8, units).Text()).find("others"), std::string::npos);
    // A check without a rout still gives the heading, while no checks at all give an empty text.
    EXPECT_STREQ(RoutReport(0, 3, {}).Text(),
                 "***** 0 units routed out of 3 units checked *****\n");
    EXPECT_STREQ(RoutReport(0, 0, {}).Text(), "");
    // A very long name is carried whole.
    const std::string long_name(5000, 'x');
    const std::string report =
        RoutReport(1, 1, {{String(long_name.c_str()), {0, 0}, false}}).Text();
    EXPECT_NE(report.find(long_name + " at (0, 0)\n"), std::string::npos);
}

TEST(MoraleReports, CountReports)
{
    // The middle words are put in as given, so a count of 1 keeps the plural.
    EXPECT_STREQ(MoraleCountReport(2, "units disrupted", 5).Text(),
                 "***** 2 units disrupted out of 5 units checked *****\n");
    EXPECT_STREQ(MoraleCountReport(1, "units rallied", 3).Text(),
                 "***** 1 units rallied out of 3 units checked *****\n");
    EXPECT_STREQ(MoraleCountReport(0, "units recovered all fatigue", 7).Text(),
                 "***** 0 units recovered all fatigue out of 7 units checked *****\n");
}

TEST(Rally, LeadersRaiseTheValue)
{
    // own holds the ratings of leaders with the unit, neighbours those of leaders next to it.
    struct Case
    {
        int rating;
        std::vector<int> own;
        std::vector<int> neighbours;
        bool night;
        int expected;
    };
    // Leaders are taken in list order: with {2, 5} the first raises 3 to 4 and the second then
    // lifts it to 5. Halving comes last: rating 4 with a leader of 6 becomes 6 and then 3 at
    // night, and a lone 3 becomes 2 because 1.5 is rounded up.
    const Case cases[] = {
        {3, {}, {}, false, 3},     {3, {2}, {}, false, 4}, // a weaker leader adds one
        {3, {2, 2}, {}, false, 4},                         // ... only once
        {3, {5}, {}, false, 5},                            // a better one lends his rating
        {3, {5, 2}, {}, false, 5},                         // after which weaker ones add nothing
        {3, {2, 5}, {}, false, 5}, {3, {}, {6}, false, 6}, // by day neighbours help
        {3, {}, {6}, true, 2}, // not at night, and the value is halved up
        {4, {6}, {}, true, 3},     {1, {}, {}, true, 1},   {0, {}, {}, false, 1}, // at least 1
        {0, {}, {}, true, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RallyValue(c.rating, c.own, c.neighbours, c.night), c.expected)
            << c.rating << " night " << c.night;
}

TEST(Rest, RemovesOnAverageRecoveryPlusOne)
{
    UnitItem men(0, nullptr, false);
    men._arm = ArmInfantry;
    SetRandomSeed(77);
    constexpr int Draws = 20000;
    long long removed = 0;
    int checked = 0;
    int recovered = 0;
    for (int i = 0; i < Draws; ++i) {
        Counter unit(&men);
        // A fatigue of 1000 lies far above the largest draw of 49, so no recovery is cut off at 0
        // and the average is not pulled down.
        unit._fatigue = 1000;
        (void)RestCounter(unit, false, 2, 24, 49, false, checked, recovered);
        removed += 1000 - unit._fatigue;
    }
    EXPECT_EQ(checked, Draws);
    EXPECT_EQ(recovered, 0);
    // int(2 x random x 25) is even from 0 to 49: 24.5 on average.
    EXPECT_NEAR(static_cast<double>(removed) / Draws, 24.5, 0.3);

    // Night recovery doubled at level 0 by the higher rates: 0 to 197, 98.5 on average.
    removed = 0;
    for (int i = 0; i < Draws; ++i) {
        Counter unit(&men);
        // 250 is again above the largest draw, here 197, so nobody recovers fully and recovered
        // must stay 0.
        unit._fatigue = 250;
        (void)RestCounter(unit, true, 0, 24, 49, true, checked, recovered);
        removed += 250 - unit._fatigue;
    }
    // Draws spread evenly over about 200 values have a standard deviation near 58, or 0.4 for the
    // mean of 20000. The tolerance is about three times that, and the 0.3 allowed by day follows
    // the same measure.
    EXPECT_NEAR(static_cast<double>(removed) / Draws, 98.5, 1.2);
    EXPECT_EQ(recovered, 0);

    // Little fatigue is often all gone; it never goes below 0.
    for (int i = 0; i < 100; ++i) {
        Counter unit(&men);
        unit._fatigue = 5;
        (void)RestCounter(unit, false, 0, 24, 49, false, checked, recovered);
        EXPECT_GE(unit._fatigue, 0);
    }
    // recovered was still 0 before this loop, as checked above, so the count comes from these 100
    // units.
    EXPECT_GT(recovered, 50);
}

TEST(Rest, SomeUnitsDoNotRest)
{
    UnitItem men(0, nullptr, false);
    // Each flag stands alone in its round, so each must be enough by itself to keep the unit from
    // resting.
    const unsigned busy[] = {CounterRouted, CounterUncrewed, CounterActive, CounterBuildingWorks,
                             CounterRepairingBridge};
    int checked = 0;
    int recovered = 0;
    for (const unsigned flags : busy) {
        Counter unit(&men);
        unit._fatigue = 500;
        unit._flags = flags;
        EXPECT_FALSE(RestCounter(unit, false, 1, 50, 50, false, checked, recovered));
        EXPECT_EQ(unit._fatigue, 500);
    }
    // A unit without fatigue has nothing to recover and is not counted either, so checked is still
    // 0 after all six calls.
    Counter fresh(&men);
    EXPECT_FALSE(RestCounter(fresh, false, 0, 50, 50, false, checked, recovered));
    EXPECT_EQ(checked, 0);
}

} // namespace
