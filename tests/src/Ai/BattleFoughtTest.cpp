// The shipped sample battle and a made battle are fought when the computer opponent plays both
// sides: in every game both sides fire and lose men, over a few games both sides melee, and the
// attacker takes an objective of the defender's in at least one game. Each game's statistics are
// printed, so that a failure says what was missing.

#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "tests/GameHome.h"
#include "tests/src/Ai/AutoPlay.h"
#include "tests/src/Ai/BattleTally.h"
#include "tools/BattleMaker.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using auto_play::BattleTally;

struct Game
{
    unsigned _seed;
    bool _fog;
};

class BattleFought : public GameHomeTest
{
protected:
    BattleFought()
        : GameHomeTest("battle-fought")
    {}

    void TearDown() override
    {
        SetChooserSeed(std::nullopt);
        SetReactionShuffleSeed(std::nullopt);
        GameHomeTest::TearDown();
    }

    // Plays the scenario's first `turns` turns (or to its end) with both sides run by the
    // computer opponent; the tally of the game, printed.
    BattleTally Play(const char *scenario, int turns, const Game &game)
    {
        SetRandomSeed(static_cast<int>(game._seed));
        SetRandomSeed(static_cast<int>(game._seed), true);
        SetChooserSeed(static_cast<int>(game._seed));
        SetReactionShuffleSeed(game._seed);
        auto engine = std::make_unique<Control>();
        auto_play::Player player(*engine);
        BattleTally tally;
        String report;
        EXPECT_TRUE(player.Start(scenario, game._fog, game._fog, report)) << _boxes;
        if (HasFailure()) return tally;
        // Searches run to their end, so that the game does not depend on the machine's speed.
        engine->Solver().SetTimeLimitsEnabled(false);
        tally.Start(*engine);
        player._after_step = [&](const std::string &) {
            tally.Step(*engine);
            return true;
        };
        while (static_cast<const Phase &>(*engine).Turn() <= turns) {
            auto_play::PhaseRecord record;
            if (!player.PlayPhase(record)) {
                ADD_FAILURE() << scenario << ": " << player._failure;
                break;
            }
            tally.Phase(record);
            String phase_report;
            const bool goes_on = player.Advance(phase_report);
            tally.Step(*engine);
            if (!goes_on) break;
        }
        tally.End(*engine);
        std::ostringstream text;
        tally.Print(text);
        std::cout << "[ " << scenario << ", seed " << game._seed << (game._fog ? ", fog of war" : "")
                  << " ] " << text.str();
        EXPECT_EQ(_boxes, "");
        return tally;
    }

    // Every game: both sides fire and lose men. Over the games: both sides melee, and the first
    // side, the attacker, takes one of the other side's objectives in at least one.
    void ExpectFought(const char *scenario, int turns, const std::vector<Game> &games)
    {
        BattleTally::Pair melees{};
        long taken = 0;
        for (const Game &game : games) {
            SCOPED_TRACE(std::string(scenario) + ", seed " + std::to_string(game._seed));
            const BattleTally tally = Play(scenario, turns, game);
            for (size_t side = 0; side < 2; ++side) {
                SCOPED_TRACE(side == 0 ? "Union" : "Confederate");
                EXPECT_GT(tally._shots[side], 0) << "no shot";
                EXPECT_GT(tally._men_lost[side], 0) << "no loss";
                melees[side] += tally._melees[side];
            }
            taken += tally.Taken(tally._first_side);
        }
        EXPECT_GT(melees[0], 0) << scenario << ": the Union never meleed";
        EXPECT_GT(melees[1], 0) << scenario << ": the Confederates never meleed";
        EXPECT_GT(taken, 0) << scenario << ": the attacker took no objective";
    }
};

} // namespace

// The sample battle to its end: twelve turns on a small map.
TEST_F(BattleFought, SampleBattle)
{
    ExpectFought("main.scn", 12, {{1, false}, {5, true}, {9, false}});
}

// A made battle with its river, bridges, towns and arrivals, for its first four turns.
TEST_F(BattleFought, MadeBattle)
{
    const battle_maker::Recipe recipe{._name = "made",
                                      ._title = {},
                                      ._width = 36,
                                      ._height = 32,
                                      ._counters_per_side = 40,
                                      ._seed = 44,
                                      ._last_turn = 6};
    battle_maker::Made made;
    std::string scenario;
    std::string error;
    ASSERT_TRUE(battle_maker::MakeIntoCurrentFolder(recipe, made, scenario, error)) << error;
    ExpectFought("made.scn", 4, {{1, false}, {2, true}, {3, false}});
}
