// The headless harness: the sample battle is played to its time limit through engine calls only,
// by a driver with a fixed seed that moves, fires and melees at random, and the whole-engine
// invariants are checked after every action.

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "src/Base/Hex.h"
#include "src/Base/Side.h"
#include "src/Scenario/Retreat.h"
#include "src/Scenario/Scenario.h"
#include "src/Scenario/TripFire.h"
#include "tests/GameHome.h"
#include "tests/src/Scenario/BattleInvariants.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {
using battle_invariants::Invariants;
using battle_invariants::TurnOf;

// Tests compare battles by this text. The check is an EXPECT because gtest's ASSERT macros need a
// function returning void.
std::string WriteText(const Scenario &engine)
{
    std::ostringstream out;
    EXPECT_TRUE(engine.Write(out));
    return out.str();
}

// A random player of both sides: moves, fires and melees through the engine's commands only.
class Driver
{
public:
    Driver(Scenario &engine, unsigned seed)
        : _engine(engine)
        , _random(seed)
    {}

    // One action of the current phase; false when it found nothing to try.
    bool Act(std::string &what)
    {
        // True also covers tries that came to nothing, such as a refused move or no enemy nearby.
        // False comes from a side that holds no hex or from an unknown phase, and makes Play end
        // the phase's actions.
        switch (_engine.CurrentPhase()) {
        case 0:
            // Without fire phases units fire in the movement phase as well.
            return Pick(3) == 0 ? FireOne(what) : MoveOne(what);
        case 1:
        case 2:
            return FireOne(what);
        case 3:
            return MeleeOne(what);
        default:
            return false;
        }
    }

    void PlaceArrivals()
    {
        const int side = _engine.CurrentSide();
        List<Reinforce> &arrived = _engine._arrived[side];
        // The head is removed whatever the placement answered; otherwise a refused arrival would
        // keep the loop from ending.
        while (arrived.Head() != nullptr) {
            List<HexCoord> hexes;
            (void)_engine.PlaceReinforcementCommand(arrived.Head()->_value, hexes);
            arrived.Remove(arrived.Head());
        }
    }

private:
    std::vector<HexCoord> OwnHexes() const
    {
        // Built anew for each action, since moves and fights change who holds a hex. Picks are
        // indexes into this list, so its order, x before y, is part of what a seed repeats.
        std::vector<HexCoord> hexes;
        for (int x = 0; x < _engine.Width(); ++x)
            for (int y = 0; y < _engine.Height(); ++y)
                if (_engine.HexSide(x, y) == _engine.CurrentSide()) hexes.emplace_back(x, y);
        return hexes;
    }

    // n must be above zero, so callers rule out empty lists first. The standard fixes the output
    // of mt19937 but not that of its distributions, so a plain remainder gives the same picks with
    // every standard library.
    int Pick(int n) { return static_cast<int>(_random() % static_cast<unsigned>(n)); }

    bool MoveOne(std::string &what)
    {
        const std::vector<HexCoord> hexes = OwnHexes();
        if (hexes.empty()) return false;
        const HexCoord from = hexes[static_cast<size_t>(Pick(static_cast<int>(hexes.size())))];
        HexCoord to;
        // The shift sets one of six direction bits; a pick of 3 gives 8. Without a neighbour that
        // way the try still counts as an action, and what stays empty.
        if (!_engine.Neighbour(DirectionSet(1 << Pick(6)), from._x, from._y, to)) return true;
        int positions[Move::MaxSelection];
        // The cut to MaxSelection keeps the loop inside the array. Positions count from 1, so a
        // stack of three gives 1, 2, 3.
        int count = std::min(_engine._units[from._x][from._y].Count(), Move::MaxSelection);
        for (int i = 0; i < count; ++i)
            positions[i] = i + 1;
        String report;
        const String refusal =
            _engine.MoveUnits(from._x, from._y, to._x, to._y, positions, count, report);
        if (refusal.IsEmpty()) ++_moves;
        what = "move " + std::to_string(from._x) + "," + std::to_string(from._y) + " to " +
               std::to_string(to._x) + "," + std::to_string(to._y) + ": " + refusal.Str();
        // Reaction fire at the hex entered, shot by shot, as the user interface asks for it.
        for (int shot = 0; refusal.IsEmpty() && shot < 10 && _engine.TripWire(to._x, to._y);
             ++shot) {
            // The cap of ten shots ends the loop even if TripWire keeps answering true.
            String ammo;
            (void)_engine.ResolveTripFire(ammo);
        }
        return true;
    }

    bool FireOne(std::string &what)
    {
        const std::vector<HexCoord> hexes = OwnHexes();
        if (hexes.empty()) return false;
        const HexCoord from = hexes[static_cast<size_t>(Pick(static_cast<int>(hexes.size())))];
        const int enemy = OtherSide(_engine.CurrentSide());
        std::vector<HexCoord> targets;
        int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
        _engine.ClampRange(from._x, from._y, 4, min_x, max_x, min_y, max_y);
        for (int x = min_x; x <= max_x; ++x)
            for (int y = min_y; y <= max_y; ++y)
                if (_engine.HexSide(x, y) == enemy) targets.emplace_back(x, y);
        if (targets.empty()) return true;
        const HexCoord to = targets[static_cast<size_t>(Pick(static_cast<int>(targets.size())))];
        // Pick cannot take zero, so this relies on HexSide naming a side only where units stand.
        const int stack = _engine._units[from._x][from._y].Count();
        const int firer = 1 + Pick(stack);
        const int units[1] = {firer};
        const String refusal = _engine.CheckFire(from, to, units, 1);
        what = "fire " + std::to_string(from._x) + "," + std::to_string(from._y) + " at " +
               std::to_string(to._x) + "," + std::to_string(to._y) + ": " + refusal.Str();
        if (refusal.IsEmpty()) {
            String ammo;
            // The target's position is drawn only for a permitted shot, so a refused one uses
            // fewer random numbers. Adding or moving a draw changes all later choices of the same
            // seed.
            const int targets_there = _engine._units[to._x][to._y].Count();
            (void)_engine.Fire(from, to, units, 1, 1 + Pick(targets_there), ammo);
            ++_fires;
        }
        return true;
    }

    bool MeleeOne(std::string &what)
    {
        const std::vector<HexCoord> hexes = OwnHexes();
        if (hexes.empty()) return false;
        const HexCoord from = hexes[static_cast<size_t>(Pick(static_cast<int>(hexes.size())))];
        HexCoord to;
        if (!_engine.Neighbour(DirectionSet(1 << Pick(6)), from._x, from._y, to)) return true;
        what = "melee " + std::to_string(from._x) + "," + std::to_string(from._y) + " at " +
               std::to_string(to._x) + "," + std::to_string(to._y);
        if (!_engine.BeginMeleeCommand(to._x, to._y).IsEmpty()) return true;
        int positions[Move::MaxSelection];
        const int count = std::min(_engine._units[from._x][from._y].Count(), Move::MaxSelection);
        for (int i = 0; i < count; ++i)
            positions[i] = i + 1;
        (void)_engine.AddToMeleeCommand(from._x, from._y, positions, count);
        if (_engine.CheckResolve().IsEmpty()) {
            (void)_engine.ResolveMelee();
            what += " resolved";
            ++_melees;
        }
        // Done whether or not the melee was resolved, so that a half-prepared one does not carry
        // over into the next action.
        _engine.ClearMelee();
        return true;
    }

    Scenario &_engine;
    std::mt19937 _random;

public:
    // Actions carried out, so that a battle that never fights shows.
    int _moves = 0;
    int _fires = 0;
    int _melees = 0;
};

class BattleHarness : public GameHomeTest
{
protected:
    BattleHarness()
        : GameHomeTest("battle-harness")
    {}

    void TearDown() override
    {
        // These two seeds are not held by an engine object, so they would outlast the test;
        // nullopt takes them off.
        SetChooserSeed(std::nullopt);
        SetReactionShuffleSeed(std::nullopt);
        GameHomeTest::TearDown();
    }

    static void Seed(unsigned seed)
    {
        SetRandomSeed(static_cast<int>(seed));
        SetRandomSeed(static_cast<int>(seed), true);
        SetChooserSeed(static_cast<int>(seed));
        SetReactionShuffleSeed(seed);
    }

    // Plays the battle to its end; answers the final battle file.
    std::string Play(unsigned seed, bool check_files)
    {
        // Seeding comes before the engine exists, so that anything drawn while the battle loads
        // repeats as well.
        Seed(seed);
        auto engine = std::make_unique<Scenario>();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        EXPECT_TRUE(engine->New("main.scn", report, arrivals, releases, hexes)) << _boxes;
        Invariants invariants(*engine);
        invariants.Start();
        Driver driver(*engine, seed);
        int phases = 0;
        int per_turn = 0;
        const int last_turn = engine->LastTurn();
        for (;;) {
            // The arrival lists filled by New and NewPhase are not read here; PlaceArrivals takes
            // the units from the engine's own _arrived list.
            if (engine->CurrentPhase() == 0) driver.PlaceArrivals();
            invariants.Check("arrivals placed");
            for (int action = 0; action < ActionsPerPhase; ++action) {
                std::string what;
                if (!driver.Act(what)) break;
                // The description goes with the check, so that a broken invariant can be traced to
                // the action before it.
                invariants.Check(what);
                // Stops at the first failure, before one broken state is reported again for each
                // later action. The tests take the empty string as a failed game.
                if (HasFatalFailure() || HasFailure()) return std::string();
            }
            // The holders of the objectives are recorded as the user interface records them.
            if (engine->PhaseEndRecordsSides()) engine->SetSides();
            const int turn = TurnOf(*engine);
            const bool goes_on = engine->NextPhase();
            // The step that ends the battle is counted too. With movement and melee for two sides,
            // turn 2 begins at the fourth step, so per_turn is 4 and a battle of 10 turns must
            // count 40.
            ++phases;
            if (per_turn == 0 && goes_on && TurnOf(*engine) == 2) per_turn = phases;
            if (!goes_on) {
                EXPECT_EQ(turn, last_turn);
                break;
            }
            EXPECT_LE(TurnOf(*engine), last_turn);
            List<HexCoord> changed;
            List<HexCoord> routs;
            List<Arrival> arrived;
            List<int> released;
            (void)engine->NewPhase(changed, routs, arrived, released);
            invariants.Check("phase start");
            if (check_files) CheckWriteReadWrite(*engine);
            // An ASSERT inside CheckWriteReadWrite leaves only that function, so failures are
            // looked for here. The limit of 1000 phases stops a battle that never ends.
            if (HasFailure() || phases > 1000) return std::string();
        }
        // Reached only by a game played to its end; after a failed one the fixture keeps the
        // earlier counts.
        _moves = driver._moves;
        _fires = driver._fires;
        _melees = driver._melees;
        // The end stays the end.
        EXPECT_FALSE(engine->NextPhase());
        // Every turn had the same phases, and the last one was played to its end.
        EXPECT_GT(per_turn, 1);
        EXPECT_EQ(phases, per_turn * last_turn);
        return WriteText(*engine);
    }

    void CheckWriteReadWrite(const Scenario &engine)
    {
        // Writes, reads into a new engine and writes again. A value lost or altered in reading
        // shows as a difference, but one that is never written goes unnoticed.
        const std::string first = WriteText(engine);
        Scenario again;
        std::istringstream stream(first);
        // Sits between the text and the reader to count lines, so that a failed read can report
        // where it stopped. It uses the buffer of stream, which must outlive it.
        CountingStreamBuffer counted(stream.rdbuf());
        std::istream in(&counted);
        _read_error = false;
        ASSERT_TRUE(again.Read(in, false)) << "line " << counted.ReportLine() << _boxes;
        EXPECT_EQ(WriteText(again), first);
    }

    static constexpr int ActionsPerPhase = 30;

    int _moves = 0;
    int _fires = 0;
    int _melees = 0;
};
} // namespace

TEST_F(BattleHarness, SampleBattleRunsToItsEndKeepingTheInvariants)
{
    const std::string end = Play(20261212, true);
    EXPECT_FALSE(end.empty());
    // The driver did fight: the invariants were checked over moves, fire and melee.
    EXPECT_GT(_moves, 100);
    EXPECT_GT(_fires, 0);
    EXPECT_GT(_melees, 0);
}

TEST_F(BattleHarness, SameSeedWritesTheSameBattle)
{
    const std::string first = Play(77, false);
    // Played in the same process, so it also shows that the first game left nothing behind that
    // changes the second.
    const std::string second = Play(77, false);
    // Two failed games would both give empty strings and compare equal, so this is ruled out
    // first.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST_F(BattleHarness, ManySeedsKeepTheInvariants)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Only seeds 3 and 6 also check the written file at each new phase.
        EXPECT_FALSE(Play(seed, seed % 3 == 0).empty());
        // A failure stays set for the whole test, so Play would give up after the first action of
        // each later seed.
        if (HasFailure()) break;
    }
}
