/*
 * Checks how Assess sums up a formation's strength, position, make-up and arrival marks as
 * counters are added and assessments are merged. Add works on the assessment's own figures, Merge
 * brings those of another assessment into separate strength totals, and NominalTotal and
 * EffectiveTotal join the two. The flags whose names begin with _all start out true and are struck
 * off by units that do not fit. Counters come from the fixture's order of battle by path, such as
 * 1.2.2.
 */
#include "src/Ai/Assess.h"

#include "tests/src/Ai/OrderFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(Assess, NewAssessmentCountsNothing)
{
    const Assess assess;
    EXPECT_EQ(assess._count, 0);
    // With no units the centre is (-1, -1), so no mean is taken over a count of 0. The all-flags
    // are true here too and say something about units once _count is above 0.
    EXPECT_EQ(assess.Centre(), HexCoord(-1, -1));
    EXPECT_TRUE(assess._box.IsEmpty());
    EXPECT_EQ(assess.NominalTotal(), 0);
    EXPECT_EQ(assess.EffectiveTotal(), 0);
    EXPECT_FALSE(assess._arrived);
    EXPECT_TRUE(assess._all_arrived);
    EXPECT_TRUE(assess._all_fixed);
    EXPECT_TRUE(assess._all_cavalry);
    EXPECT_TRUE(assess._all_artillery);
    EXPECT_TRUE(assess._all_gunboats);
    EXPECT_TRUE(assess._commander_hex.IsNone());
}

struct StrengthCase
{
    const char *_what;
    const char *_path;
    int _strength;
    unsigned _flags;
    int _fatigue;
    int _nominal;
    int _effective;
    int _count;
};

using AssessStrength = OrderFixture;

TEST_F(AssessStrength, NominalAndEffectiveStrengthOfOneCounter)
{
    // A gun stands for 25, so six give 150. Disruption halves the effective strength, and so does
    // fatigue from 300; from 600 nothing is left. 399 halved twice gives 99. Routed units and guns
    // out of use drop to 0 effective but keep their nominal strength and still count as units,
    // unlike the leader and the wagon.
    constexpr std::array Cases = {
        StrengthCase{"fresh infantry", "1.2.2", 400, 0, 0, 400, 400, 1},
        StrengthCase{"disrupted and tired", "1.2.2", 400, CounterDisrupted, 450, 400, 100, 1},
        StrengthCase{"just below tired", "1.2.2", 400, 0, 299, 400, 400, 1},
        StrengthCase{"tired", "1.2.2", 400, 0, 300, 400, 200, 1},
        StrengthCase{"just below spent", "1.2.2", 400, 0, 599, 400, 200, 1},
        StrengthCase{"spent", "1.2.2", 400, 0, 600, 400, 0, 1},
        StrengthCase{"odd halves round down", "1.2.2", 399, CounterDisrupted, 300, 399, 99, 1},
        StrengthCase{"routed", "1.2.2", 400, CounterRouted, 0, 400, 0, 1},
        StrengthCase{"six guns", "1.2.3", 6, 0, 0, 150, 150, 1},
        StrengthCase{"uncrewed guns", "1.2.3", 6, CounterUncrewed, 0, 150, 0, 1},
        StrengthCase{"spiked guns", "1.2.3", 6, CounterSpiked, 0, 150, 0, 1},
        StrengthCase{"gunboats count guns", "2", 5, 0, 0, 125, 125, 1},
        StrengthCase{"leader adds no strength", "1.2.1", 2, 0, 0, 0, 0, 0},
        StrengthCase{"wagon is ignored", "3", 800, 0, 0, 0, 0, 0},
    };
    for (const StrengthCase &c : Cases) {
        SCOPED_TRACE(c._what);
        Counter counter = Make(c._path);
        counter._strength = c._strength;
        counter._flags = c._flags;
        counter._fatigue = c._fatigue;
        Assess assess(Find("1"));
        assess.Add(counter, 3, 4, false);
        EXPECT_EQ(assess._own_nominal, c._nominal);
        EXPECT_EQ(assess._own_effective, c._effective);
        EXPECT_EQ(assess._count, c._count);
        EXPECT_EQ(assess._merged_nominal, 0);
    }
}

TEST_F(AssessStrength, WagonLeavesNoTrace)
{
    Assess assess(Find("1"));
    assess.Add(Make("3"), 3, 4, false);
    EXPECT_TRUE(assess._box.IsEmpty());
    // The wagon was added as not arrived and is no cavalry, yet both flags stay true: Add passes
    // over it.
    EXPECT_TRUE(assess._all_arrived);
    EXPECT_TRUE(assess._all_cavalry);
}

TEST_F(AssessStrength, CentreIsTheIntegerMeanOfTheUnits)
{
    Assess assess(Find("1.2"));
    assess.Add(Make("1.2.2"), 3, 4, false);
    assess.Add(Make("1.2.3"), 6, 9, false);
    // The leader widens the box only.
    assess.Add(Make("1.2.1"), 12, 0, false);
    EXPECT_EQ(assess._count, 2);
    // x is (3 + 6) / 2 = 4 and y is (4 + 9) / 2 = 6, both rounded down.
    EXPECT_EQ(assess.Centre(), HexCoord(4, 6));
    EXPECT_EQ(assess._box._x_min, 3);
    EXPECT_EQ(assess._box._x_max, 12);
    EXPECT_EQ(assess._box._y_min, 0);
    EXPECT_EQ(assess._box._y_max, 9);
}

struct MakeupCase
{
    const char *_what;
    const char *_path;
    bool _cavalry;
    bool _artillery;
    bool _gunboats;
};

TEST_F(AssessStrength, MakeUpOfTheUnitsAdded)
{
    // Horse artillery passes as both cavalry and artillery. The commanding leader strikes off no
    // flag, while a leader who commands nothing clears all three, just as infantry does.
    constexpr std::array Cases = {
        MakeupCase{"infantry", "1.2.2", false, false, false},
        MakeupCase{"foot artillery", "1.2.3", false, true, false},
        MakeupCase{"cavalry", "1.3.2", true, false, false},
        MakeupCase{"horse artillery", "1.3.3", true, true, false},
        MakeupCase{"gunboats", "2", false, true, true},
        MakeupCase{"leader commanding nothing", "1.2.4", false, false, false},
        MakeupCase{"commanding leader", "1.2.1", true, true, true},
    };
    for (const MakeupCase &c : Cases) {
        SCOPED_TRACE(c._what);
        Assess assess(Find("1.2"));
        assess.Add(Make(c._path), 5, 5, false);
        EXPECT_EQ(assess._all_cavalry, c._cavalry);
        EXPECT_EQ(assess._all_artillery, c._artillery);
        EXPECT_EQ(assess._all_gunboats, c._gunboats);
    }
}

TEST_F(AssessStrength, CommandingLeaderBecomesTheCommander)
{
    Assess assess(Find("1.2"));
    assess.Add(Make("1.2.4"), 1, 1, false);
    EXPECT_TRUE(assess._commander_hex.IsNone());
    EXPECT_EQ(assess._box, BoundingBox(1, 1));
    Counter cedar = Make("1.2.1");
    cedar._flags = CounterColumn;
    assess.Add(cedar, 7, 2, false);
    EXPECT_EQ(assess._commander._item, Find("1.2.1"));
    EXPECT_EQ(assess._commander._flags, CounterColumn);
    EXPECT_EQ(assess._commander_hex, HexCoord(7, 2));
    EXPECT_EQ(assess._count, 0);
}

TEST_F(AssessStrength, FixedAndArrivedMarks)
{
    Assess assess(Find("1.2"));
    Counter fixed = Make("1.2.2");
    fixed._flags = CounterFixed;
    assess.Add(fixed, 1, 1, true);
    EXPECT_TRUE(assess._all_fixed);
    EXPECT_TRUE(assess._arrived);
    EXPECT_TRUE(assess._all_arrived);
    // A leader that was already there does not spoil all-arrived.
    assess.Add(Make("1.2.4"), 1, 1, false);
    EXPECT_TRUE(assess._all_arrived);
    // One line unit that is neither fixed nor arrived clears both all-marks, but _arrived stays
    // set by the first counter.
    assess.Add(Make("1.2.3"), 1, 1, false);
    EXPECT_FALSE(assess._all_fixed);
    EXPECT_FALSE(assess._all_arrived);
    EXPECT_TRUE(assess._arrived);
}

TEST_F(AssessStrength, MergeTakesOwnStrengthsOnlyAndTheSumsAsTheyStand)
{
    Assess brigade(Find("1.2"));
    Counter tired = Make("1.2.2");
    tired._fatigue = 300;
    brigade.Add(tired, 2, 2, false);
    brigade.Add(Make("1.2.3"), 4, 6, false);
    // Something already merged into the brigade is not passed on as strength.
    Assess below(Find("1.2"));
    below.Add(Make("1.3.2"), 10, 10, false);
    brigade.Merge(below);
    // The brigade's own strength is 400 + 150 nominal and 200 + 150 effective, the tired unit
    // counting half. These 300 from below stop here: passed on, they would make the division's
    // merged nominal 850 instead of 550.
    ASSERT_EQ(brigade._merged_nominal, 300);

    Assess division(Find("1"));
    division.Add(Make("1.3.2"), 0, 0, true);
    division.Merge(brigade);
    EXPECT_EQ(division._own_nominal, 300);
    EXPECT_EQ(division._merged_nominal, 550);
    EXPECT_EQ(division._merged_effective, 350);
    EXPECT_EQ(division.NominalTotal(), 850);
    EXPECT_EQ(division.EffectiveTotal(), 650);
    // Sums: own (0, 0) plus the brigade's (2+4+10, 2+6+10), four units in all.
    EXPECT_EQ(division._sum_x, 16);
    EXPECT_EQ(division._sum_y, 18);
    EXPECT_EQ(division._count, 4);
    // 18 / 4 rounds down to 4. Position and count do carry over from the unit merged into the
    // brigade, unlike its strength.
    EXPECT_EQ(division.Centre(), HexCoord(4, 4));
    EXPECT_FALSE(division._all_artillery);
    // The division's own unit is cavalry and has arrived, yet merging the brigade clears both
    // flags.
    EXPECT_FALSE(division._all_cavalry);
    EXPECT_FALSE(division._all_arrived);
    // The box is not merged.
    EXPECT_EQ(division._box, BoundingBox(0, 0));
}

} // namespace
