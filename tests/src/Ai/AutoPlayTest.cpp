// The computer opponent plays both sides of the sample battle to its time limit, headless, in the
// user interface's step order (see AutoPlay.h): with and without fog of war, with and without play
// in phases. The battle must end at its last turn, no phase may run away, the whole-engine
// invariants must hold after every action, a saved battle must read back to the same file at every
// step, and the same seed must play the same battle and write the same computer-opponent log.

#include "tests/src/Ai/AutoPlay.h"

#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Retreat.h"
#include "src/Scenario/TripFire.h"
#include "tests/EngineText.h"
#include "tests/GameHome.h"
#include "tests/src/Scenario/BattleInvariants.h"
#include "tools/BattleMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using auto_play::PhaseRecord;
using auto_play::Player;
using auto_play::Variant;
using battle_invariants::Invariants;
using battle_invariants::TurnOf;

// The log without the time stamps that open its lines.
std::string ReadLogWithoutTimes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    static const std::regex stamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}",
                                  std::regex::multiline);
    return std::regex_replace(out.str(), stamp, "");
}

class AutoPlay : public GameHomeTest, public ::testing::WithParamInterface<Variant>
{
protected:
    AutoPlay()
        : GameHomeTest("auto-play")
    {}

    void TearDown() override
    {
        _ai_loglevel = 0;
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

    // Saves the battle, reads it into a fresh engine and saves that: both files must agree.
    void CheckWriteReadWrite(const Control &engine, const std::string &where)
    {
        std::string why;
        if (!auto_play::SaveReadsBack(engine, why))
            ADD_FAILURE() << where << ": " << why << "\n" << _boxes;
    }

    // Plays the sample battle to its end with both sides run by the computer opponent; answers
    // the final battle file, empty on a failure.
    std::string Play(unsigned seed, const Variant &variant, bool check_files,
                     const char *scenario = "main.scn")
    {
        Seed(seed);
        _records.clear();
        auto engine = std::make_unique<Control>();
        Player player(*engine);
        String report;
        EXPECT_TRUE(player.Start(scenario, variant._fog, variant._fog, report)) << _boxes;
        if (HasFailure()) return std::string();
        if (variant._phases)
            engine->_options |= OptionPlayInPhases;
        else
            engine->_options &= ~OptionPlayInPhases;
        // Searches run to their end, so that the play does not hang on the machine's speed.
        engine->Solver().SetTimeLimitsEnabled(false);
        _counters = 0;
        for (int x = 0; x < engine->Width(); ++x)
            for (int y = 0; y < engine->Height(); ++y)
                _counters += engine->_units[x][y].Count();
        for (const auto *entry = engine->_scheduled.Head(); entry != nullptr; entry = entry->_next)
            _counters += entry->_value._units.Count();
        const auto &allowance = engine->_pdata._allowance;
        _actions_per_counter = *std::max_element(allowance.begin(), allowance.end()) + 4;
        Invariants invariants(*engine);
        invariants.Start();
        int step = 0;
        player._after_step = [&](const std::string &what) {
            invariants.Check(what);
            ++step;
            if (check_files)
                CheckWriteReadWrite(*engine, "step " + std::to_string(step) + " (" + what + ")");
            return !HasFailure();
        };
        const int last_turn = engine->LastTurn();
        for (int phases = 0;; ++phases) {
            PhaseRecord record;
            if (!player.PlayPhase(record)) {
                ADD_FAILURE() << "turn " << record._turn << " side " << record._side << " phase "
                              << record._phase << ": " << player._failure;
                return std::string();
            }
            _records.push_back(record);
            const int turn = TurnOf(*engine);
            String phase_report;
            const bool goes_on = player.Advance(phase_report);
            invariants.Check("phase start");
            if (check_files) CheckWriteReadWrite(*engine, "phase " + std::to_string(phases));
            if (HasFailure()) return std::string();
            if (!goes_on) {
                EXPECT_EQ(turn, last_turn) << "the battle ended before its time limit";
                break;
            }
            if (phases > 8 * last_turn) {
                ADD_FAILURE() << "the battle does not end: " << phases << " phases";
                return std::string();
            }
        }
        EXPECT_EQ(_boxes, "");
        return WriteText(*engine);
    }

    // The largest number of actions of one phase, and the totals of each kind.
    void Totals(int &largest, int &moves, int &fires, int &melees, int &reaction) const
    {
        largest = moves = fires = melees = reaction = 0;
        for (const PhaseRecord &record : _records) {
            largest = std::max(largest, record._steps);
            moves += record._moves;
            fires += record._fires;
            melees += record._melees;
            reaction += record._reaction_shots;
        }
    }

    // A phase does at most this many actions per counter: a step for every movement point of
    // the largest allowance of the battle's rules, a formation change and a turn, one shot and
    // one melee.
    int _actions_per_counter = 0;

    std::vector<PhaseRecord> _records;
    // Counters of the battle at its start, arrivals included, both sides together.
    int _counters = 0;
};

const Variant AllVariants[] = {
    {"open, whole turns", false, false},
    {"fog of war, whole turns", true, false},
    {"open, in phases", false, true},
    {"fog of war, in phases", true, true},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Variants, AutoPlay, ::testing::ValuesIn(AllVariants),
                         auto_play::VariantName<::testing::TestParamInfo<Variant>>);

TEST_P(AutoPlay, PlaysToTheEndWithBoundedPhases)
{
    const std::string end = Play(20261212, GetParam(), false);
    ASSERT_FALSE(end.empty());
    int largest = 0, moves = 0, fires = 0, melees = 0, reaction = 0;
    Totals(largest, moves, fires, melees, reaction);
    EXPECT_GT(_counters, 0);
    EXPECT_LE(largest, _counters * _actions_per_counter);
    // The computer opponent did play: it moved and fought.
    EXPECT_GT(moves, 0);
    EXPECT_GT(fires + melees, 0);
    std::cout << "[ " << GetParam()._name << " ] phases " << _records.size() << ", largest phase "
              << largest << " actions; moves " << moves << ", shots " << fires << ", melees "
              << melees << ", reaction shots " << reaction << "\n";
}

TEST_P(AutoPlay, SavedBattleReadsBackAtEveryStep)
{
    EXPECT_FALSE(Play(77, GetParam(), true).empty());
}

TEST_P(AutoPlay, SameSeedPlaysTheSameBattleAndLog)
{
    // The computer opponent writes its decisions and its shots to its log at level 4.
    _ai_loglevel = 4;
    const std::string first = Play(5, GetParam(), false);
    const std::string first_log = ReadLogWithoutTimes(_home.Path() / "Logs" / "ai.log");
    const std::string second = Play(5, GetParam(), false);
    const std::string second_log = ReadLogWithoutTimes(_home.Path() / "Logs" / "ai.log");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first_log.empty()) << "the computer opponent wrote no log";
    EXPECT_EQ(first_log, second_log);
}

// A battle of the generator, with its river, bridges, towns and arrivals, plays to its end too.
TEST_P(AutoPlay, MadeBattlePlaysToTheEnd)
{
    battle_maker::Recipe recipe;
    recipe._name = "made";
    recipe._width = 36;
    recipe._height = 32;
    recipe._counters_per_side = 40;
    recipe._seed = 44;
    recipe._last_turn = 6;
    battle_maker::Made made;
    std::string scenario;
    std::string error;
    ASSERT_TRUE(battle_maker::MakeIntoCurrentFolder(recipe, made, scenario, error)) << error;

    EXPECT_FALSE(Play(9, GetParam(), false, "made.scn").empty());
    int largest = 0, moves = 0, fires = 0, melees = 0, reaction = 0;
    Totals(largest, moves, fires, melees, reaction);
    EXPECT_LE(largest, _counters * _actions_per_counter);
    EXPECT_GT(moves, 0);
    std::cout << "[ made, " << GetParam()._name << " ] phases " << _records.size()
              << ", largest phase " << largest << " actions; moves " << moves << ", shots " << fires
              << ", melees " << melees << "\n";
}
