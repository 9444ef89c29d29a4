/*
 * Checks the rules by which units fire on an enemy that moves near them. The first cases feed the
 * functions for range, chance and candidate hexes with fixed numbers. The search cases put a
 * FakeBoard of settable answers behind ReactionSearch and hand the same ReactionState back in for
 * a follow-up shot, since its factor carries the falling chance from one shot to the next. Further
 * cases pick firers and targets from hand-made counters. Draws come from the global generator, so
 * cases that count outcomes seed it first and compare frequencies with a tolerance.
 */
#include "src/Scenario/TripFire.h"

#include "src/Base/Counter.h"
#include "src/Base/Misc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The setting works in opposite ways for the two kinds of side. For a person AdfMin holds fire to
// a short range, 6 becoming 1 and 20 becoming 4, and AdfMax allows the full range. For a computer
// side AdfMin leaves guns their 20, while AdfMax cuts 5 to 3.
TEST(ReactionRange, PersonSettingsAndComputerSides)
{
    struct Case
    {
        int max;
        bool guns;
        bool person;
        int adf;
        bool ammo;
        int range;
    };
    const Case cases[] = {
        {6, false, true, AdfMin, true, 1},    {20, true, true, AdfMin, true, 4},
        {6, false, true, AdfMed, true, 4},    {20, true, true, AdfMed, true, 11},
        {6, false, true, AdfMax, true, 6},    {20, true, true, AdfMax, false, 20},
        {6, false, false, AdfMin, true, 4},   {20, true, false, AdfMin, true, 20},
        {20, true, false, AdfMax, false, 11}, {5, false, false, AdfMax, true, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReactionRange(c.max, c.guns, c.person, c.adf, c.ammo), c.range)
            << c.max << " " << c.guns << " " << c.person << " " << c.adf << " " << c.ammo;
}

// The expected plain chance follows 1 / (distance + 1): 1/2 at one hex, 1/4 at three. With
// attackers it follows 1 / distance, so 1/4 at four, and distance 0 must give 1.0 instead of
// dividing by zero.
TEST(ReactionChance, DistanceAttackersAndProportionalFire)
{
    EXPECT_DOUBLE_EQ(ReactionChance(1, false, false, 0, 1000), 0.5);
    EXPECT_DOUBLE_EQ(ReactionChance(3, false, false, 0, 1000), 0.25);
    EXPECT_DOUBLE_EQ(ReactionChance(1, true, false, 0, 1000), 1.0);
    EXPECT_DOUBLE_EQ(ReactionChance(0, true, false, 0, 1000), 1.0);
    EXPECT_DOUBLE_EQ(ReactionChance(4, true, false, 0, 1000), 0.25);
    // A full stack doubles the chance, half a stack leaves it, a small one lowers it.
    EXPECT_DOUBLE_EQ(ReactionChance(1, false, true, 1000, 1000), 1.0);
    EXPECT_DOUBLE_EQ(ReactionChance(1, false, true, 500, 1000), 0.5);
    // Proportional fire scales the chance by 2 x strength / maximum: 0.5 x 2 x 100 / 1000 = 0.1.
    // By that formula an empty hex would get 0, so strength 0 has to be a case of its own.
    EXPECT_DOUBLE_EQ(ReactionChance(1, false, true, 100, 1000), 0.1);
    // An empty hex keeps the plain chance.
    EXPECT_DOUBLE_EQ(ReactionChance(1, false, true, 0, 1000), 0.5);
}

TEST(ReactionCandidates, WithinRadiusClippedAndShuffledRepeatably)
{
    SetReactionShuffleSeed(11);
    const std::vector<HexCoord> a = ReactionCandidates(HexCoord(2, 3), 30, 25);
    SetReactionShuffleSeed(11);
    const std::vector<HexCoord> b = ReactionCandidates(HexCoord(2, 3), 30, 25);
    SetReactionShuffleSeed(12);
    const std::vector<HexCoord> c = ReactionCandidates(HexCoord(2, 3), 30, 25);
    // The seed outlives this test, so it is dropped again; otherwise later shuffles would go on
    // from the fixed one.
    SetReactionShuffleSeed(std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const std::set<HexCoord> unique(a.begin(), a.end());
    EXPECT_EQ(unique.size(), a.size());
    // Counted hex by hex over the 30 x 25 map, so the expected size takes in the clipping: (2, 3)
    // lies nearer to the left and upper edges than ReactionRadius.
    int expected = 0;
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 25; ++y)
            if (HexDistance(2, 3, x, y) <= ReactionRadius) ++expected;
    EXPECT_EQ(static_cast<int>(a.size()), expected);
    EXPECT_TRUE(unique.count(HexCoord(2, 3)) == 1);
    for (HexCoord hex : a) {
        EXPECT_GE(hex._x, 0);
        EXPECT_GE(hex._y, 0);
        EXPECT_LT(hex._x, 30);
        EXPECT_LT(hex._y, 25);
    }
    // The whole disc away from the edges: 1 + 3 x 20 x 21 hexes.
    EXPECT_EQ(ReactionCandidates(HexCoord(30, 30), 61, 61).size(), 1261u);
}

// A board with one enemy hex that may react, next to the mover or further away.
class FakeBoard : public ReactionBoard
{
public:
    bool FirePhasesOnly() const override { return _phases; }
    bool HasNonLeader(HexCoord) const override { return _non_leader; }
    bool MoverSeen(HexCoord) const override { return _seen; }
    int StackingStrength(HexCoord) const override { return _strength; }
    bool HasAttackers(HexCoord) const override { return _attackers; }
    bool Proportional() const override { return _proportional; }
    int MaxStacking() const override { return 1000; }
    // Only the firing hex is compared, so a hex listed in _reacting may react wherever the mover
    // stands.
    bool HexMayReact(HexCoord from, HexCoord) const override
    {
        return std::find(_reacting.begin(), _reacting.end(), from) != _reacting.end();
    }
    bool ChooseFirerAndTarget(HexCoord, HexCoord) override { return _firer; }
    // Counts the calls, so that a test can see that each ended sequence clears the marks exactly
    // once.
    void ClearReactionMarks(HexCoord) override { ++_cleared; }

    bool _phases = false;
    bool _non_leader = true;
    bool _seen = true;
    int _strength = 500;
    bool _attackers = false;
    bool _proportional = false;
    bool _firer = true;
    // (5, 4) touches the mover's hex (5, 5): the distance is 1, which gives a chance of 1/2, or 1
    // with attackers.
    std::vector<HexCoord> _reacting{HexCoord(5, 4)};
    int _cleared = 0;
};

const HexCoord Mover(5, 5);

// The whole 12 x 12 map lies within the radius of (5, 5), so no reacting hex a test sets can be
// missing from the list. The fixed seed gives every caller the same order.
std::vector<HexCoord> Around()
{
    SetReactionShuffleSeed(3);
    std::vector<HexCoord> candidates = ReactionCandidates(Mover, 12, 12);
    SetReactionShuffleSeed(std::nullopt);
    return candidates;
}

// With _attackers set the adjacent hex has a chance of 1, so each false result comes from the
// switch just changed and not from a lost draw.
TEST(ReactionSearch, NoneUnderManualDefensiveFireOrAgainstAnUnseenMover)
{
    const std::vector<HexCoord> candidates = Around();
    FakeBoard board;
    board._attackers = true; // would otherwise fire for sure
    board._phases = true;
    ReactionState state;
    SetRandomSeed(99);
    EXPECT_FALSE(ReactionSearch(board, state, Mover, candidates));
    EXPECT_TRUE(state._from.IsNone());

    board._phases = false;
    board._seen = false;
    EXPECT_FALSE(ReactionSearch(board, state, Mover, candidates));
    EXPECT_TRUE(state._from.IsNone());
    // _to is filled in although the search gave up, so a set _to does not mean that a shot was
    // found; _from stays None.
    EXPECT_EQ(state._to, Mover);
    // No dice were thrown for either.
    EXPECT_EQ(Global_RandomSC.Seed(), 99);

    board._seen = true;
    board._non_leader = false;
    EXPECT_FALSE(ReactionSearch(board, state, Mover, candidates));
}

TEST(ReactionSearch, AdjacentHexFiresHalfTheTimeThenLess)
{
    const std::vector<HexCoord> candidates = Around();
    FakeBoard board;
    SetRandomSeed(2024);
    const int trials = 4000;
    int first = 0;
    int second = 0;
    for (int i = 0; i < trials; ++i) {
        // A new state for each trial starts the divisor at 1 again, so every first search runs at
        // the plain 1/2.
        ReactionState state;
        if (!ReactionSearch(board, state, Mover, candidates)) continue;
        ++first;
        EXPECT_EQ(state._from, HexCoord(5, 4));
        // The factor divides the chance of the next draw. It is 3 after one shot, so searching
        // again with the same state runs at 1/2 / 3 = 1/6.
        EXPECT_EQ(state._factor, 3);
        if (ReactionSearch(board, state, Mover, candidates)) ++second;
    }
    // 1/2 for the first shot; a sixth of the first's survivors for the second (1/2 divided by 3).
    EXPECT_NEAR(static_cast<double>(first) / trials, 0.5, 0.03);
    // Divided by first and not by trials, because the second search runs only after a first shot.
    // With about 2000 of those the standard deviation is near 0.008, well inside the tolerance of
    // 0.03.
    EXPECT_NEAR(static_cast<double>(second) / first, 1.0 / 6.0, 0.03);
}

TEST(ReactionSearch, AttackersInTheHexDrawFireForCertainOnTheFirstShot)
{
    const std::vector<HexCoord> candidates = Around();
    FakeBoard board;
    board._attackers = true;
    SetRandomSeed(5);
    for (int i = 0; i < 200; ++i) {
        ReactionState state;
        ASSERT_TRUE(ReactionSearch(board, state, Mover, candidates));
        EXPECT_EQ(state._factor, 3);
    }
}

TEST(ReactionSearch, EndOfSequenceResetsTheDivisorAndMarks)
{
    const std::vector<HexCoord> candidates = Around();
    FakeBoard board;
    board._attackers = true;
    board._firer = false; // the hex passes its draw but has no unit and target to fire
    ReactionState state;
    // Starts above 1, so that a reset can be told from a state that was never touched.
    state._factor = 5;
    SetRandomSeed(8);
    EXPECT_FALSE(ReactionSearch(board, state, Mover, candidates));
    EXPECT_EQ(state._factor, 1);
    EXPECT_TRUE(state._from.IsNone());
    EXPECT_EQ(board._cleared, 1);

    // Nothing that may react: the next question starts afresh too.
    board._firer = true;
    board._reacting.clear();
    state._factor = 7;
    EXPECT_FALSE(ReactionSearch(board, state, Mover, candidates));
    EXPECT_EQ(state._factor, 1);
    EXPECT_EQ(board._cleared, 2);
}

// The candidate list keeps one order through all trials, so an even split has to come from draws
// inside the search. Taking the first passing hex of the list would give north either 0 or 2000.
TEST(ReactionSearch, TwoPassingHexesAreTakenAlike)
{
    const std::vector<HexCoord> candidates = Around();
    FakeBoard board;
    board._attackers = true; // both adjacent hexes always pass
    board._reacting = {HexCoord(5, 4), HexCoord(5, 6)};
    SetRandomSeed(31);
    int north = 0;
    const int trials = 2000;
    for (int i = 0; i < trials; ++i) {
        ReactionState state;
        ASSERT_TRUE(ReactionSearch(board, state, Mover, candidates));
        if (state._from == HexCoord(5, 4)) ++north;
    }
    EXPECT_NEAR(static_cast<double>(north) / trials, 0.5, 0.04);
}

// Holds one item of each kind that the rules tell apart. The counters made by Unit point to these
// members, so they must not outlive the fixture.
class ReactionUnits : public ::testing::Test
{
protected:
    ReactionUnits()
        : _infantry(0, nullptr, false)
        , _guns(0, nullptr, false)
        , _wagon(0, nullptr, false)
        , _boat(0, nullptr, 2)
        , _leader(0, nullptr)
    {
        _infantry._arm = ArmInfantry;
        _guns._arm = ArmArtillery;
        _guns._weapon = 'N';
    }

    static Counter Unit(Item &item, unsigned flags = 0)
    {
        Counter counter(&item);
        counter._strength = 100;
        counter._flags = flags;
        return counter;
    }

    UnitItem _infantry;
    UnitItem _guns;
    SupplyType _wagon;
    Gunboat _boat;
    Leader _leader;
};

TEST_F(ReactionUnits, WhoMayReact)
{
    EXPECT_TRUE(MayUnitReact(Unit(_infantry)));
    EXPECT_TRUE(MayUnitReact(Unit(_guns)));
    EXPECT_FALSE(MayUnitReact(Unit(_boat)));
    EXPECT_FALSE(MayUnitReact(Unit(_leader)));
    EXPECT_FALSE(MayUnitReact(Unit(_wagon)));
    EXPECT_FALSE(MayUnitReact(Unit(_infantry, CounterRepairingBridge)));
    EXPECT_FALSE(MayUnitReact(Unit(_infantry, CounterReactionFired)));
}

TEST_F(ReactionUnits, TargetChoice)
{
    // The counters are named locals because the target list holds pointers to them. The answer is
    // an index into that list, counted from 0, or -1 when nobody qualifies.
    const Counter wagon = Unit(_wagon);
    const Counter leader = Unit(_leader);
    const Counter steady = Unit(_infantry);
    const Counter attacking = Unit(_infantry, CounterAttacking);
    const Counter disrupted = Unit(_infantry, CounterDisrupted);
    const Counter spiked = Unit(_guns, CounterSpiked);
    RandomChooser chooser(&Global_RandomSC);
    // The attacking unit is preferred even when worth less than the others.
    EXPECT_EQ(ChooseReactionTarget({&wagon, &steady, &attacking}, {50, 40, 2}, 1, chooser), 2);
    // Leaders and wagons never; a steady unit before a disrupted one.
    EXPECT_EQ(
        ChooseReactionTarget({&leader, &wagon, &disrupted, &steady}, {90, 90, 80, 3}, 1, chooser),
        3);
    // Only the disrupted are left: then they are taken.
    EXPECT_EQ(ChooseReactionTarget({&leader, &disrupted}, {90, 4}, 1, chooser), 1);
    // The threshold itself still qualifies; below it nothing does.
    EXPECT_EQ(ChooseReactionTarget({&steady}, {2}, 2, chooser), 0);
    // The steady unit's 1 is below the threshold of 2, and spiked guns do not qualify even with 9,
    // so nobody is left.
    EXPECT_EQ(ChooseReactionTarget({&steady, &spiked}, {1, 9}, 2, chooser), -1);
}

TEST_F(ReactionUnits, EqualTargetsAreChosenAlike)
{
    const Counter a = Unit(_infantry);
    const Counter b = Unit(_infantry);
    const Counter c = Unit(_infantry);
    SetRandomSeed(17);
    int counts[3] = {0, 0, 0};
    const int trials = 3000;
    for (int i = 0; i < trials; ++i) {
        RandomChooser chooser(&Global_RandomSC);
        const int choice = ChooseReactionTarget({&a, &b, &c}, {5, 5, 5}, 1, chooser);
        // Stops the test at -1, which would otherwise index outside counts.
        ASSERT_GE(choice, 0);
        ++counts[choice];
    }
    for (int n : counts)
        EXPECT_NEAR(static_cast<double>(n) / trials, 1.0 / 3.0, 0.04);
}

TEST(ReactionText, FiringUnitLine)
{
    EXPECT_EQ(FiringUnitText("19th Indiana", false), "Firing unit: 19th Indiana\n");
    EXPECT_EQ(FiringUnitText("19th Indiana", true), "");
}

} // namespace
