#include "src/Scenario/Replace.h"

#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ReplaceWorld : public EngineWorld<Replace>
{
protected:
    // The leader falls: his counter leaves the map and is recorded where he stood.
    void Fall(const char *path, int x, int y, unsigned flags = 0)
    {
        // The counter is built from the item, not taken from a stack, so a test need not place the
        // leader first. Extra flags are added to those already set.
        Counter fallen(Find(path));
        fallen._flags |= flags;
        _engine.AddFallenLeader(fallen, x, y, FallenKilled);
    }

    std::string Report(int side = -1) { return _engine.ReplacedLeaders(_hexes, side).Str(); }

    std::vector<HexCoord> Hexes() const
    {
        std::vector<HexCoord> hexes;
        for (const auto *node = _hexes.Head(); node != nullptr; node = node->_next)
            hexes.push_back(node->_value);
        return hexes;
    }

    const Fallen &Record(int n) const { return _engine._fallen.Get(n)->_value; }

    List<HexCoord> _hexes;
};

TEST_F(ReplaceWorld, AddFallenLeaderRecordsTheCounterAndHex)
{
    Counter leader(Find("1.2.2.1"));
    // Fatigue belongs to the counter, not the item, so finding 120 in the record shows that the
    // counter's state is kept too.
    leader._fatigue = 120;
    _engine.AddFallenLeader(leader, 3, 4, FallenWounded);
    ASSERT_EQ(_engine._fallen.Count(), 1);
    EXPECT_EQ(Record(1)._leader._item, Find("1.2.2.1"));
    EXPECT_EQ(Record(1)._leader._fatigue, 120);
    EXPECT_EQ(Record(1)._hex, HexCoord(3, 4));
    EXPECT_EQ(Record(1)._fate, FallenWounded);
    EXPECT_FALSE(Record(1)._replaced);
}

TEST_F(ReplaceWorld, AttachedLeaderTakesOverTheBrigade)
{
    // This unit stands in the leader's own hex, where a replacement leader would join it. The
    // stack staying at 1 shows that an attached leader is preferred, even from farther away.
    Place("1.2.2.3", 2, 2);
    Place("1.2.2.2", 4, 4);
    Place("1.2.2.3", 4, 4);
    Fall("1.2.2.1", 2, 2);
    EXPECT_EQ(Report(), "***** Leaders that have been replaced *****\n"
                        "Col. Cedar with Maj. Spare at (4, 4)\n");
    const Counter &spare = At(4, 4, 1);
    EXPECT_TRUE(spare.Has(CounterActingCommander));
    EXPECT_TRUE(spare.Has(CounterColumn));
    EXPECT_FALSE(spare.Has(CounterReplacementLeader));
    EXPECT_EQ(spare.Formation(), Find("1.2.2"));
    EXPECT_EQ(StackSize(2, 2), 1); // no replacement leader
    EXPECT_EQ(Hexes(), std::vector<HexCoord>{HexCoord(4, 4)});
    EXPECT_TRUE(Record(1)._replaced);
    _hexes.Clear();
    EXPECT_EQ(Report(), ""); // replaced once only
}

TEST_F(ReplaceWorld, ReplacementLeaderJoinsTheNearestLiveUnit)
{
    Place("1.2.3.2", 6, 6, DirectionDown);
    Place("1.2.3.2", 2, 1, DirectionUpLeft)._flags = CounterUncrewed; // not live
    // The nearest unit that qualifies: those at (2, 1) and (1, 2) are ruled out by state and by
    // brigade, and the one at (6, 6) is farther off.
    Place("1.2.3.2", 3, 1, DirectionDownRight);
    Place("1.2.2.3", 1, 2); // another brigade's unit, nearer still
    Fall("1.2.3.1", 1, 1, CounterColumn);
    EXPECT_EQ(Report(), "***** Leaders that have been replaced *****\n"
                        "Col. Birch with Replacement Leader at (3, 1)\n");
    ASSERT_EQ(StackSize(3, 1), 2);
    const Counter &replacement = At(3, 1, 1);
    // The replacement reuses the fallen leader's item, so only the flag tells the two apart. Stack
    // positions count from 1, so he stands ahead of the unit he joins.
    EXPECT_EQ(replacement._item, Find("1.2.3.1"));
    EXPECT_TRUE(replacement.Has(CounterReplacementLeader));
    EXPECT_TRUE(replacement.Has(CounterColumn));
    EXPECT_EQ(replacement._facing, DirectionSet(DirectionDownRight));
    EXPECT_EQ(replacement.RatingOrOne(), 1);
    EXPECT_EQ(Hexes(), std::vector<HexCoord>{HexCoord(3, 1)});
}

TEST_F(ReplaceWorld, BrigadeGoneLeavesTheRecordForLater)
{
    // A spiked counter does not count as live, so nobody can be joined and the record stays open
    // for the next report.
    Place("1.2.3.2", 5, 5)._flags = CounterSpiked;
    Fall("1.2.3.1", 1, 1);
    EXPECT_EQ(Report(), "");
    EXPECT_FALSE(Record(1)._replaced);
    EXPECT_TRUE(Hexes().empty());
    Place("1.2.3.2", 6, 5); // the brigade is back next turn
    EXPECT_EQ(Report(), "***** Leaders that have been replaced *****\n"
                        "Col. Birch with Replacement Leader at (6, 5)\n");
    EXPECT_TRUE(Record(1)._replaced);
}

TEST_F(ReplaceWorld, CorpsCommanderIsFollowedByTheBestDivisionCommander)
{
    Place("1.2.1", 1, 1);   // Gen. Ash, rating 2
    // Rating decides before distance: Oak's 4 beats Ash's 2 although Ash is next to the fallen
    // commander. Each promotion then opens the post below, down to the brigade, which gets a
    // replacement leader.
    Place("1.3.1", 6, 6);   // Gen. Oak, rating 4
    Place("1.3.2.1", 5, 5); // Col. Elm commands Oak's only brigade
    Place("1.3.2.2", 5, 6);
    Fall("1.1", 1, 2);
    EXPECT_EQ(Report(), "***** Leaders that have been replaced *****\n"
                        "Gen. Rook with Gen. Oak at (6, 6)\n"
                        "Gen. Oak with Col. Elm at (5, 5)\n"
                        "Col. Elm with Replacement Leader at (5, 5)\n");
    const Counter &oak = At(6, 6, 1);
    EXPECT_TRUE(oak.Has(CounterActingCommander));
    EXPECT_EQ(oak.Formation(), Find("1"));
    ASSERT_EQ(StackSize(5, 5), 2);
    const Counter &replacement = At(5, 5, 1);
    const Counter &elm = At(5, 5, 2);
    EXPECT_TRUE(replacement.Has(CounterReplacementLeader));
    EXPECT_TRUE(elm.Has(CounterActingCommander));
    EXPECT_EQ(elm.Formation(), Find("1.3"));
    EXPECT_FALSE(At(1, 1, 1).Has(CounterActingCommander));
    // The hexes come in the reverse of the report's order, and (5, 5) appears twice because two
    // replacements happened there.
    EXPECT_EQ(Hexes(), (std::vector<HexCoord>{HexCoord(5, 5), HexCoord(5, 5), HexCoord(6, 6)}));
}

TEST_F(ReplaceWorld, EqualRatingsGoToTheNearerCommander)
{
    // Both division commanders must rate 2 here, or rating would settle the choice before distance
    // is compared.
    static_cast<Leader *>(Find("1.3.1"))->_command = 2; // Oak now rates as Ash
    Place("1.2.1", 2, 2, DirectionUp, CounterDetached); // Gen. Ash, nearer
    Place("1.3.1", 6, 6);
    // Cedar is nearer to Ash, so Birch winning shows rating going first at this level too. No
    // other counter of Birch's brigade is placed, so its replacement leader appears in Birch's own
    // hex.
    Place("1.2.3.1", 3, 6); // Col. Birch, rating 3, beats Col. Cedar
    Place("1.2.2.1", 3, 5);
    Fall("1.1", 1, 1);
    EXPECT_EQ(Report(), "***** Leaders that have been replaced *****\n"
                        "Gen. Rook with Gen. Ash at (2, 2)\n"
                        "Gen. Ash with Col. Birch at (3, 6)\n"
                        "Col. Birch with Replacement Leader at (3, 6)\n");
    // Taking over the corps clears the detached flag that Ash was placed with.
    EXPECT_FALSE(At(2, 2, 1).Has(CounterDetached));
    EXPECT_TRUE(At(2, 2, 1).Has(CounterActingCommander));
}

TEST_F(ReplaceWorld, AttachedLeaderOfTheFormationTakesOverAtOnce)
{
    // A second leader directly under the corps stands in for its commander.
    static_cast<CompoundItem *>(Find("1"))->_children.push_back(
        std::make_unique<Leader>(0, static_cast<CompoundItem *>(Find("1"))));
    // The corps already has three children, so the leader just added is found as the fourth.
    Item *aide = Find("1.4");
    aide->_name = "Col. Aide";
    // Oak is much nearer but is passed over. The aide leaves no post empty, so the report has a
    // single line.
    Place("1.3.1", 1, 1);
    Place("1.4", 6, 6);
    Fall("1.1", 1, 2);
    EXPECT_EQ(Report(), "***** Leaders that have been replaced *****\n"
                        "Gen. Rook with Col. Aide at (6, 6)\n");
    EXPECT_FALSE(At(1, 1, 1).Has(CounterActingCommander));
}

TEST_F(ReplaceWorld, OnlyCommandingLeadersOfTheSideAreReplaced)
{
    Place("1.2.2.1", 2, 2);
    Place("1.2.2.3", 2, 2);
    Place("2.3", 6, 6);
    Fall("1.2.2.2", 2, 2); // an attached leader commands nothing
    Fall("2.1", 6, 6);     // the Confederate brigade's commander
    // Sides count from 0 while paths count from 1, so side 0 leaves the leader under path 2 for
    // the later call.
    EXPECT_EQ(Report(0), "");
    EXPECT_FALSE(Record(1)._replaced);
    EXPECT_FALSE(Record(2)._replaced);
    EXPECT_EQ(Report(1), "***** Leaders that have been replaced *****\n"
                         "Gen. Vale with Replacement Leader at (6, 6)\n");
    EXPECT_FALSE(Record(1)._replaced);
    EXPECT_TRUE(Record(2)._replaced);
}
