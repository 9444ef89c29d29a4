/*
 * Pins down the order of play in a battle by stepping a Phase with Next and comparing side, phase
 * and turn with literal tables. RunBattle collects the states until Next answers false, so a table
 * proves the order and the stopping point together. Other tests cover the date, the caption, the
 * text form, copying and the local-control flag. Each test builds its own Phase, so no state
 * passes from one to another.
 */
#include "src/Base/Phase.h"

#include "src/Base/Side.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct State
{
    int _side;
    int _phase;
    int _turn;
    bool operator==(const State &) const = default;
};

std::ostream &operator<<(std::ostream &out, const State &s)
{
    return out << "(side " << s._side << ", phase " << s._phase << ", turn " << s._turn << ")";
}

State Of(const Phase &p)
{
    return {p.CurrentSide(), p.CurrentPhase(), p.Turn()};
}

// Steps until the battle is over, recording each state reached.
std::vector<State> RunBattle(Phase &p, int first_side, bool phases, bool melee)
{
    std::vector<State> seen = {Of(p)};
    // Next changes p, so the caller's phase stands at its end afterwards. The cap of 100 steps
    // turns a Next that never answers false into a table mismatch instead of a hang.
    for (int guard = 0; guard < 100 && p.Next(first_side, 30, phases, melee); ++guard)
        seen.push_back(Of(p));
    return seen;
}

constexpr int M = MovementPhase;
constexpr int D = DefensiveFirePhase;
constexpr int O = OffensiveFirePhase;
constexpr int L = MeleePhase;

TEST(Phase, FourPhasesPerSide)
{
    Phase p;
    p.SetLastTurn(2);
    // Each row is one turn. Defensive fire switches the current side: after {0, M, 1} comes {1, D,
    // 1}, and {0, O, 1} switches back. The turn rises only after the second side's melee, from {1,
    // L, 1} to {0, M, 2}.
    const std::vector<State> expected = {
        {0, M, 1}, {1, D, 1}, {0, O, 1}, {0, L, 1}, {1, M, 1}, {0, D, 1}, {1, O, 1}, {1, L, 1},
        {0, M, 2}, {1, D, 2}, {0, O, 2}, {0, L, 2}, {1, M, 2}, {0, D, 2}, {1, O, 2}, {1, L, 2},
    };
    EXPECT_EQ(RunBattle(p, UnionSide, true, false), expected);
    // Play in phases wins over movement and melee.
    Phase q;
    q.SetLastTurn(2);
    EXPECT_EQ(RunBattle(q, UnionSide, true, true), expected);
}

TEST(Phase, FourPhasesWithTheConfederatesFirst)
{
    Phase p(Date(), ConfederateSide, MovementPhase);
    // Side 0 closes the turn here, so the end of a turn follows first_side and not the side's
    // number.
    const std::vector<State> expected = {
        {1, M, 1}, {0, D, 1}, {1, O, 1}, {1, L, 1}, {0, M, 1}, {1, D, 1}, {0, O, 1}, {0, L, 1},
    };
    EXPECT_EQ(RunBattle(p, ConfederateSide, true, false), expected);
}

TEST(Phase, MovementAndMeleePerSide)
{
    Phase p;
    p.SetLastTurn(2);
    const std::vector<State> expected = {
        {0, M, 1}, {0, L, 1}, {1, M, 1}, {1, L, 1}, {0, M, 2}, {0, L, 2}, {1, M, 2}, {1, L, 2},
    };
    EXPECT_EQ(RunBattle(p, UnionSide, false, true), expected);
}

TEST(Phase, MovementAndMeleeTakesAStrayFirePhaseAsTheSidesLast)
{
    Phase p(Date(), UnionSide, OffensiveFirePhase);
    p.SetLastTurn(2);
    // This mode has no fire phases, so Next takes one as the end of the side's part: {0, O, 1}
    // goes to {1, M, 1}, not to side 0's melee.
    ASSERT_TRUE(p.Next(UnionSide, 30, false, true));
    EXPECT_EQ(Of(p), (State{1, M, 1}));
    p.SetPhase(DefensiveFirePhase);
    ASSERT_TRUE(p.Next(UnionSide, 30, false, true));
    EXPECT_EQ(Of(p), (State{0, M, 2}));
    // On the last turn a stray phase of the second side ends the battle like its melee phase.
    p.SetSide(ConfederateSide);
    p.SetPhase(DefensiveFirePhase);
    EXPECT_FALSE(p.Next(UnionSide, 30, false, true));
    EXPECT_EQ(Of(p), (State{1, D, 2}));
}

TEST(Phase, OnePhasePerSide)
{
    Phase p;
    p.SetLastTurn(3);
    const std::vector<State> expected = {
        {0, M, 1}, {1, M, 1}, {0, M, 2}, {1, M, 2}, {0, M, 3}, {1, M, 3},
    };
    EXPECT_EQ(RunBattle(p, UnionSide, false, false), expected);
}

TEST(Phase, LastPhaseOfTheLastTurnChangesNothing)
{
    Phase p(Date(1862, 9, 17, 6, 0), ConfederateSide, MovementPhase);
    EXPECT_FALSE(p.Next(UnionSide, 30, false, false));
    EXPECT_EQ(Of(p), (State{1, M, 1}));
    EXPECT_TRUE(DateEqual(p.GetDate(), Date(1862, 9, 17, 6, 0)));
    p.SetPhase(MeleePhase);
    EXPECT_FALSE(p.Next(UnionSide, 30, true, false));
    EXPECT_FALSE(p.Next(UnionSide, 30, false, true));
    EXPECT_EQ(Of(p), (State{1, L, 1}));
}

TEST(Phase, TurnBeyondTheLastEndsTheBattleToo)
{
    Phase p(Date(), ConfederateSide, MovementPhase);
    // Turn 5 of 4: a check for equality with the last turn would let this battle run on.
    p.SetTurn(5);
    p.SetLastTurn(4);
    EXPECT_FALSE(p.Next(UnionSide, 30, false, false));
}

TEST(Phase, TheClockMovesOnlyAtTheEndOfTheTurn)
{
    Phase p(Date(1862, 9, 17, 23, 40), UnionSide, MovementPhase);
    p.SetLastTurn(5);
    ASSERT_TRUE(p.Next(UnionSide, 40, false, false));
    EXPECT_TRUE(DateEqual(p.GetDate(), Date(1862, 9, 17, 23, 40)));
    // The first step only passed play to side 1. This one closes the turn and adds the 40 minutes,
    // which carry 23:40 over midnight to 0:20 on the 18th.
    ASSERT_TRUE(p.Next(UnionSide, 40, false, false));
    EXPECT_TRUE(DateEqual(p.GetDate(), Date(1862, 9, 18, 0, 20)));
    EXPECT_EQ(Of(p), (State{0, M, 2}));
}

TEST(Phase, CaptionShowsPhaseOrTurn)
{
    Phase p(Date(1862, 9, 17, 13, 5), UnionSide, MovementPhase);
    p.SetTurn(3);
    p.SetLastTurn(20);
    EXPECT_EQ(p.Caption(true), " 1:05PM September 17 1862 Union Movement Phase, Turn 3 of 20");
    EXPECT_EQ(p.Caption(false), " 1:05PM September 17 1862 Union Turn, Turn 3 of 20");
    p.SetSide(ConfederateSide);
    p.SetPhase(MeleePhase);
    p.SetDate(Date(1862, 9, 18, 0, 0));
    // Passing false drops the phase name for movement only; melee keeps its name. Midnight is
    // marked M and noon N, with an extra space in place of the second letter of AM or PM.
    EXPECT_EQ(p.Caption(false), "12:00M  September 18 1862 Confederate Melee Phase, Turn 3 of 20");
    p.SetSide(2);
    p.SetPhase(DefensiveFirePhase);
    p.SetDate(Date(1862, 9, 18, 12, 0));
    EXPECT_EQ(p.Caption(true), "12:00N  September 18 1862 Defensive Fire Phase, Turn 3 of 20");
}

TEST(Phase, PhaseNames)
{
    EXPECT_EQ(std::string(PhaseName(0)), "Movement Phase");
    EXPECT_EQ(std::string(PhaseName(1)), "Defensive Fire Phase");
    EXPECT_EQ(std::string(PhaseName(2)), "Offensive Fire Phase");
    EXPECT_EQ(std::string(PhaseName(3)), "Melee Phase");
    // Outside 0 to 3 the name is empty but not null, since a std::string cannot be built from a
    // null pointer.
    EXPECT_EQ(std::string(PhaseName(4)), "");
    EXPECT_EQ(std::string(PhaseName(-1)), "");
}

TEST(Phase, WriteOfTheDefault)
{
    std::ostringstream out;
    Phase().Write(out);
    EXPECT_EQ(out.str(), "1861 1 1 12 0 0 0 1 1");
}

TEST(Phase, ReadBackAndNegativeTurn)
{
    // Fields run year, month, day, hour, minute, side, phase, turn, last turn. Both records share
    // one stream, so the second Read must begin where the first stopped. Its turn of -2 is
    // accepted and becomes 0.
    std::istringstream in("1862 9 17 6 0 1 2 4 12\n1863 7 1 5 0 0 3 -2 8");
    Phase p;
    ASSERT_TRUE(p.Read(in));
    EXPECT_EQ(Of(p), (State{1, O, 4}));
    EXPECT_EQ(p.LastTurn(), 12);
    EXPECT_TRUE(DateEqual(p.GetDate(), Date(1862, 9, 17, 6, 0)));
    ASSERT_TRUE(p.Read(in));
    EXPECT_EQ(Of(p), (State{0, L, 0}));
    EXPECT_EQ(p.LastTurn(), 8);
}

TEST(Phase, ReadRefusesBadDataAndChangesNothing)
{
    // In order: last turn missing, side 2, side -1, phase 4, September 31, and a letter for the
    // turn.
    for (const char *text :
         {"1862 9 17 6 0 1 2 4", "1862 9 17 6 0 2 0 1 1", "1862 9 17 6 0 -1 0 1 1",
          "1862 9 17 6 0 0 4 1 1", "1862 9 31 6 0 0 0 1 1", "1862 9 17 6 0 0 0 x 1"}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        // Date, phase, turn and last turn all differ from those in the texts, so a field stored
        // before the refusal would show.
        Phase p(Date(1863, 7, 3, 15, 30), ConfederateSide, MeleePhase);
        p.SetTurn(6);
        p.SetLastTurn(9);
        EXPECT_FALSE(p.Read(in));
        EXPECT_EQ(Of(p), (State{1, L, 6}));
        EXPECT_EQ(p.LastTurn(), 9);
        EXPECT_TRUE(DateEqual(p.GetDate(), Date(1863, 7, 3, 15, 30)));
    }
}

TEST(Phase, ResetAndAssign)
{
    Phase p(Date(1863, 7, 3, 15, 30), ConfederateSide, MeleePhase);
    p.SetTurn(6);
    p.SetLastTurn(9);
    Phase q;
    q.Assign(p);
    EXPECT_EQ(Of(q), (State{1, L, 6}));
    EXPECT_EQ(q.LastTurn(), 9);
    EXPECT_TRUE(DateEqual(q.GetDate(), p.GetDate()));
    p.Reset();
    EXPECT_EQ(Of(p), (State{0, M, 1}));
    EXPECT_EQ(p.LastTurn(), 1);
    EXPECT_TRUE(DateEqual(p.GetDate(), Date()));
}

// The local-control flag belongs to this machine, not to the battle: a phase made in any way
// starts with it on, and no copy, read or write of the battle carries it.
class LocalPhase : public Phase
{
public:
    using Phase::Phase;
    // Sets the field that LocalControl reports, as the checks below show.
    void Answer(int flag) { _spare = flag; }
};

TEST(Phase, LocalControlIsOnAtStartAndStaysOutOfTheBattle)
{
    EXPECT_EQ(Phase().LocalControl(), 1);
    EXPECT_EQ(Phase(Date(1863, 7, 3, 15, 30), ConfederateSide, MeleePhase).LocalControl(), 1);

    // Assign copies the battle's state only, whichever way the flags differ.
    for (int mine : {0, 1}) {
        LocalPhase from;
        from.Answer(1 - mine);
        from.SetTurn(4);
        LocalPhase to;
        to.Answer(mine);
        to.Assign(from);
        // The copied turn proves that Assign did something, so the unchanged flag is not the
        // result of an empty call.
        EXPECT_EQ(to.Turn(), 4);
        EXPECT_EQ(to.LocalControl(), mine);
    }

    // Written without it: the text is that of the same phase with the flag on.
    LocalPhase off;
    off.Answer(0);
    std::ostringstream written;
    off.Write(written);
    std::ostringstream plain;
    Phase().Write(plain);
    EXPECT_EQ(written.str(), plain.str());

    // Read without it: a phase read keeps its own flag.
    LocalPhase reader;
    // A new phase has the flag on, so only a flag turned off can show that Read does not set it
    // again.
    reader.Answer(0);
    std::istringstream in("1862 9 17 6 0 1 2 4 12");
    ASSERT_TRUE(reader.Read(in));
    EXPECT_EQ(reader.Turn(), 4);
    EXPECT_EQ(reader.LocalControl(), 0);
}

} // namespace
