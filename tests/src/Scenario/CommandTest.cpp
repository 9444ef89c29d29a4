/*
 * Exercises the chain of command on small battles placed by hand on a Count engine. CheckListMake
 * gathers the commanding leaders, CheckListReports links them to the formations above, and
 * CommandUpdate works on the same list, leaving a leader's effective rating in his counter's
 * strength and a failed check as disruption. CommandCheck then reports how many disrupted units
 * recovered. Dice decide these checks, so the tests either loop over random seeds or raise a
 * rating to 6, which passes on any roll.
 */
#include "src/Scenario/Command.h"

#include "src/Scenario/Count.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>

class CommandWorld : public EngineWorld<Count>
{
protected:
    // Returns the report text alone; the hexes where a unit recovered go to _hexes, so a test that
    // reads them after repeated checks clears the list before each one.
    std::string Check() { return CommandCheck(_engine, _list, _hexes).Str(); }

    CommandCheckList _list;
    List<HexCoord> _hexes;
};

TEST(RatingLetter, RunsFromAForSixToFForOne)
{
    EXPECT_EQ(RatingLetter(6), 'A');
    EXPECT_EQ(RatingLetter(1), 'F');
}

TEST_F(CommandWorld, OnlyCommandingLeadersOfTheSideToMoveAreListed)
{
    Place("1.1", 1, 1);
    Place("1.2.2.1", 2, 2);
    Place("1.2.2.2", 2, 2); // attached, commands nothing
    Place("2.1", 5, 5);     // the other side
    Counter &replacement = Place("1.2.3.1", 3, 3, DirectionUp, CounterReplacementLeader);
    CheckListMake(_engine, _list);
    // Five counters are placed and three remain: the attached leader and the one of the other side
    // drop out, while the replacement leader stays in.
    ASSERT_EQ(_list.Count(), 3);
    EXPECT_EQ(_list.Get(1)->_value._leader->_item, Find("1.1"));
    EXPECT_EQ(_list.Get(2)->_value._hex, HexCoord(2, 2));
    // Entries point at the counters on the map and not at copies, so the address itself is
    // compared.
    EXPECT_EQ(_list.Get(3)->_value._leader, &replacement);
}

TEST_F(CommandWorld, SuperiorIsTheDeepestListedFormationAbove)
{
    Place("1.1", 1, 1);
    Place("1.2.2.1", 2, 2);
    Place("1.3.1", 3, 3);
    Place("1.3.2.1", 4, 4);
    CheckListMake(_engine, _list);
    CheckListReports(_list);
    ASSERT_EQ(_list.Count(), 4);
    // This leader heads formation 1 itself and no listed formation stands above it, so the pointer
    // is null.
    EXPECT_EQ(_list.Get(1)->_value._superior, nullptr);
    // The division commander of the Iron Brigade is not on the map: the corps is next.
    EXPECT_EQ(_list.Get(2)->_value._superior, Find("1"));
    EXPECT_EQ(_list.Get(3)->_value._superior, Find("1"));
    EXPECT_EQ(_list.Get(4)->_value._superior, Find("1.3"));
}

// Rook (3) leads the corps; Ash (2) and Oak (4) the divisions; Cedar (2) and Birch (3) brigades of
// Ash, Elm (2) a brigade of Oak. A leader who passes hands on what he got plus one.
TEST_F(CommandWorld, SuccessAboveRaisesTheRatingsBelowAndFailureGivesNothing)
{
    Counter &rook = Place("1.1", 1, 1);
    Counter &ash = Place("1.2.1", 2, 2);
    Counter &oak = Place("1.3.1", 3, 3);
    Counter &cedar = Place("1.2.2.1", 4, 4);
    Counter &birch = Place("1.2.3.1", 5, 5);
    Counter &elm = Place("1.3.2.1", 6, 6);
    bool seen_pass = false;
    bool seen_fail = false;
    // The same counters go through forty updates, so a bonus added to the last result instead of
    // the leader's own rating would pile up and break the sums below.
    for (int seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        CommandUpdate(_engine, _list);
        const bool rook_passed = !rook.IsDisrupted();
        EXPECT_EQ(rook._strength, 3);
        EXPECT_EQ(ash._strength, rook_passed ? 3 : 2);
        EXPECT_EQ(oak._strength, rook_passed ? 5 : 4);
        // When Rook passes, Ash gets 1 and hands on 1 + 1 = 2, so Cedar shows 2 + 2 = 4; when Rook
        // fails, Ash got 0 and hands on 1, giving Cedar 3. A failed Ash gives 0 whatever Rook did.
        const int from_ash = ash.IsDisrupted() ? 0 : (rook_passed ? 2 : 1);
        EXPECT_EQ(cedar._strength, 2 + from_ash);
        EXPECT_EQ(birch._strength, 3 + from_ash);
        const int from_oak = oak.IsDisrupted() ? 0 : (rook_passed ? 2 : 1);
        EXPECT_EQ(elm._strength, 2 + from_oak);
        seen_pass = seen_pass || rook_passed;
        seen_fail = seen_fail || !rook_passed;
    }
    // Without these two checks the loop could succeed on seeds that only ever took one of the
    // branches.
    EXPECT_TRUE(seen_pass);
    EXPECT_TRUE(seen_fail);
}

TEST_F(CommandWorld, RatingSixNeverFailsAndIsTheCap)
{
    Counter &rook = Place("1.1", 1, 1);
    Counter &oak = Place("1.3.1", 3, 3);
    Counter &elm = Place("1.3.2.1", 4, 4);
    // A leader at 6 passes every time, and 6 + 1 stays 6.
    static_cast<Leader *>(Find("1.3.1"))->_command = 6;
    for (int seed = 1; seed <= 30; ++seed) {
        SetRandomSeed(seed);
        CommandUpdate(_engine, _list);
        EXPECT_EQ(oak._strength, 6);
        EXPECT_FALSE(oak.IsDisrupted());
        // Oak always passes here, so Elm's bonus depends on Rook alone: 1 when he fails, 2 when he
        // passes.
        EXPECT_EQ(elm._strength, rook.IsDisrupted() ? 2 + 1 : 2 + 2);
    }
}

TEST_F(CommandWorld, LeaderFarFromHisSuperiorIsDetachedWithoutModifier)
{
    // The first index is the echelon, counted from 0 for the brigade, and the second the side. The
    // two leaders stand six hexes apart in one column, beyond the limit of 3.
    _engine._pdata._command_distance[2][0] = 3; // corps distance of the Union
    Counter &rook = Place("1.1", 0, 0);
    Counter &oak = Place("1.3.1", 0, 6);
    static_cast<Leader *>(Find("1.1"))->_command = 6; // always passes
    SetRandomSeed(7);
    CommandUpdate(_engine, _list);
    EXPECT_FALSE(rook.Has(CounterDetached));
    EXPECT_TRUE(oak.Has(CounterDetached));
    EXPECT_EQ(oak._strength, 4);

    // Within range he gets the corps commander's +1; with distance 0 there is no limit.
    _engine._pdata._command_distance[2][0] = 0;
    // The second update must also take back the detached flag left by the first.
    CommandUpdate(_engine, _list);
    EXPECT_FALSE(oak.Has(CounterDetached));
    EXPECT_EQ(oak._strength, 5);
}

TEST_F(CommandWorld, IsolatedLeaderIgnoresHisSuperior)
{
    static_cast<Leader *>(Find("1.1"))->_command = 6;
    static_cast<Leader *>(Find("1.3.1"))->_command = 6;
    Place("1.1", 1, 1);
    Counter &oak = Place("1.3.1", 3, 3, DirectionUp, CounterIsolated);
    Counter &elm = Place("1.3.2.1", 4, 4);
    CommandUpdate(_engine, _list);
    // The cap would give 6 with or without help from above, so Elm's rating is the real proof:
    // help from Rook would make it 2 + 2 = 4.
    EXPECT_EQ(oak._strength, 6);
    // Oak passed with nothing given: Elm gets +1.
    EXPECT_EQ(elm._strength, 3);
}

TEST_F(CommandWorld, TemporaryDisruptionAlwaysRecoversAndMineStruckNever)
{
    Place("1.2.2.1", 2, 2);
    Counter &temporary = Place("1.2.2.3", 2, 2, DirectionUp, CounterDisrupted);
    temporary._flags2 |= CounterTemporaryDisruption;
    Counter &struck = Place("1.2.2.3", 2, 2, DirectionUp, CounterDisrupted | CounterMineStruck);
    for (int seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        // Recovery cleared the disruption in the round before, so both flags are set again for
        // this seed.
        temporary.SetFlags(CounterDisrupted);
        temporary._flags2 |= CounterTemporaryDisruption;
        _hexes.Clear();
        // Only disrupted counters are checked, so the leader in the hex is not among the two.
        EXPECT_EQ(Check(), "***** 1 units undisrupted out of 2 units checked *****\n");
        EXPECT_FALSE(temporary.IsDisrupted());
        EXPECT_TRUE(struck.IsDisrupted());
        ASSERT_EQ(_hexes.Count(), 1);
        EXPECT_EQ(_hexes.Head()->_value, HexCoord(2, 2));
    }
}

TEST_F(CommandWorld, AtNightAUnitWithoutCommanderCannotRecover)
{
    _engine.GetDate()._hour = 23;
    ASSERT_TRUE(_engine.IsNight());
    Counter &unit = Place("1.2.2.3", 2, 2, DirectionUp, CounterDisrupted);
    for (int seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        EXPECT_EQ(Check(), "***** 0 units undisrupted out of 1 units checked *****\n");
        // No leader is placed at all, which leaves the unit detached.
        EXPECT_TRUE(unit.Has(CounterDetached));
    }
}

TEST_F(CommandWorld, CommanderInRangeHelpsAndOutOfRangeDetaches)
{
    _engine._pdata._command_distance[0][0] = 2; // brigade distance
    static_cast<Leader *>(Find("1.2.2.1"))->_command = 6;
    Place("1.2.2.1", 2, 2);
    Counter &near = Place("1.2.2.3", 2, 3);
    Counter &far = Place("1.2.2.3", 2, 6);
    Counter &guns = Place("1.2.2.4", 2, 2);
    // The update runs first so that the list and the leader's strength are current when
    // LeaderModifier asks for them.
    CommandUpdate(_engine, _list);
    EXPECT_EQ(LeaderModifier(_engine, _list, near, HexCoord(2, 3)), 6);
    EXPECT_FALSE(near.Has(CounterDetached));
    EXPECT_EQ(LeaderModifier(_engine, _list, far, HexCoord(2, 6)), 0);
    EXPECT_TRUE(far.Has(CounterDetached));
    // Guns get no help from a leader.
    EXPECT_EQ(LeaderModifier(_engine, _list, guns, HexCoord(2, 2)), 0);
    // A disrupted unit in range with a leader at 6 recovers on any roll.
    near.SetFlags(CounterDisrupted);
    EXPECT_EQ(Check(), "***** 1 units undisrupted out of 1 units checked *****\n");
    EXPECT_FALSE(near.IsDisrupted());
}

TEST_F(CommandWorld, RangesFollowTheEchelonAndTripleForCavalry)
{
    // Rows are brigade, division, corps and army; columns are the two sides. All eight values
    // differ, so a wrong row or column cannot pass by chance.
    _engine._pdata._command_distance = {{{2, 3}, {4, 5}, {6, 7}, {8, 9}}};
    EXPECT_EQ(CommandRange(_engine, Counter(Find("1.1")), false), 6);     // corps
    EXPECT_EQ(CommandRange(_engine, Counter(Find("1.2.1")), false), 4);   // division
    EXPECT_EQ(CommandRange(_engine, Counter(Find("1.2.2.1")), false), 2); // brigade
    EXPECT_EQ(CommandRange(_engine, Counter(Find("1.2.2.2")), false), 0); // attached
    // The leader belongs to side 1, so the second column applies: 3 is the plain brigade value,
    // not tripled.
    EXPECT_EQ(CommandRange(_engine, Counter(Find("2.1")), false), 3);     // mixed brigade
    EXPECT_EQ(CommandRange(_engine, Counter(Find("1.2.2.2")), true), 2);  // forced
    // The distance to a superior is read one row further down than the leader's own: 1.1 commands
    // at 6 but may be 8 from the army.
    EXPECT_EQ(SuperiorRange(_engine, Counter(Find("1.1"))), 8);           // corps -> army
    EXPECT_EQ(SuperiorRange(_engine, Counter(Find("1.2.1"))), 6);         // division -> corps
    EXPECT_EQ(SuperiorRange(_engine, Counter(Find("1.2.2.1"))), 4);       // brigade -> division
}
