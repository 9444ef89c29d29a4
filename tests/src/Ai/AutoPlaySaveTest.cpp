// What headless play saves reads back: a made battle, started late on New Year's Eve so that its
// night turns carry the clock over midnight into the next month and year, is played by the
// computer opponent on both sides to its end. Its orders come from its scripts. At the end of every
// phase the battle is saved, read back as a saved battle is opened and saved again to the very same
// text, and the clock shows the time the turns have reached.

#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "tests/GameHome.h"
#include "tests/src/Ai/AutoPlay.h"
#include "tools/BattleMaker.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using auto_play::Variant;

using auto_play::PhaseRecord;
using auto_play::Player;

// The made battle's rules: night turns of 60 minutes until dawn at 4:30, day turns of 20 after.
constexpr const char *StartClock = "1863 12 31 22 40";
constexpr int LastTurn = 8;

// The clock at the start of each turn, worked out by hand from 22:40 on December 31.
const std::array<Date, LastTurn> TurnClocks = {
    Date(1863, 12, 31, 22, 40), Date(1863, 12, 31, 23, 40), Date(1864, 1, 1, 0, 40),
    Date(1864, 1, 1, 1, 40),    Date(1864, 1, 1, 2, 40),    Date(1864, 1, 1, 3, 40),
    Date(1864, 1, 1, 4, 40),    Date(1864, 1, 1, 5, 0),
};

class AutoPlaySave : public ::testing::TestWithParam<Variant>
{
protected:
    void SetUp() override
    {
        _home.Enter("auto-play-save");
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes += text;
            _boxes += "\n";
            return IDOK;
        });
        SetRandomSeed(3);
        SetRandomSeed(3, true);
        SetChooserSeed(3);
        SetReactionShuffleSeed(3);
    }

    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetChooserSeed(std::nullopt);
        SetReactionShuffleSeed(std::nullopt);
        _home.Leave();
    }

    // Makes the battle and moves its start to StartClock (its phase line is the third).
    void MakeNightBattle()
    {
        battle_maker::Recipe recipe;
        recipe._name = "night";
        recipe._width = 30;
        recipe._height = 28;
        recipe._counters_per_side = 24;
        recipe._seed = 12;
        recipe._last_turn = LastTurn;
        battle_maker::Made made;
        std::string scenario;
        std::string error;
        ASSERT_TRUE(battle_maker::MakeIntoCurrentFolder(recipe, made, scenario, error)) << error;
        std::istringstream in(scenario);
        std::ostringstream out;
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (n == 3) line = std::string(StartClock) + line.substr(NthBlank(line, 5));
            out << line << '\n';
        }
        std::ofstream("Scenarios/night.scn", std::ios::binary) << out.str();
    }

    static size_t NthBlank(const std::string &line, int n)
    {
        size_t at = 0;
        for (int i = 0; i < n; ++i)
            at = line.find(' ', at + 1);
        return at;
    }

    void ExpectClock(const Control &engine, int turn, const std::string &where)
    {
        const Date &date = static_cast<const Phase &>(engine).GetDate();
        EXPECT_TRUE(DateEqual(date, TurnClocks[static_cast<size_t>(turn - 1)]))
            << where << ": turn " << turn << " shows " << date.ShortText().Str();
    }

    GameHome _home;
    std::string _boxes;
};

const Variant SavedVariants[] = {
    {"open, whole turns", false, false},
    {"fog of war, in phases", true, true},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Variants, AutoPlaySave, ::testing::ValuesIn(SavedVariants),
                         auto_play::VariantName<::testing::TestParamInfo<Variant>>);

TEST_P(AutoPlaySave, EveryPhaseSavesWhatReadsBackThroughMidnight)
{
    MakeNightBattle();
    ASSERT_FALSE(HasFatalFailure());
    auto engine = std::make_unique<Control>();
    Player player(*engine);
    String report;
    ASSERT_TRUE(player.Start("night.scn", GetParam()._fog, GetParam()._fog, report)) << _boxes;
    if (GetParam()._phases)
        engine->_options |= OptionPlayInPhases;
    else
        engine->_options &= ~OptionPlayInPhases;
    engine->Solver().SetTimeLimitsEnabled(false);
    ExpectClock(*engine, 1, "start");

    // The scripts are due from the start; the first side's planning turns its entries into orders
    // and takes them off the list.
    const AIScriptList &script = engine->_scripts[static_cast<size_t>(engine->_script_index)];
    std::vector<AIScript> due;
    for (const auto *entry = script._entries.Head(); entry != nullptr; entry = entry->_next)
        due.push_back(entry->_value._script);
    ASSERT_FALSE(due.empty());

    std::string why;
    EXPECT_TRUE(auto_play::SaveReadsBack(*engine, why)) << "start: " << why;
    int moves = 0;
    for (int phases = 0;; ++phases) {
        ASSERT_LT(phases, 8 * LastTurn) << "the battle does not end";
        PhaseRecord record;
        ASSERT_TRUE(player.PlayPhase(record)) << player._failure;
        moves += record._moves;
        if (phases == 0) {
            EXPECT_LT(script.Count(), static_cast<int>(due.size()));
            int scripted = 0;
            for (const auto *order = engine->Orders().Orders(0).Head(); order != nullptr;
                 order = order->_next) {
                for (const AIScript &entry : due)
                    scripted += entry._item == order->_value._formation &&
                                entry._hex == order->_value._objective &&
                                entry._order == order->_value._type;
            }
            EXPECT_GT(scripted, 0) << "no order was made from the scripts";
        }
        String phase_report;
        const bool goes_on = player.Advance(phase_report);
        const std::string where = "phase " + std::to_string(phases);
        EXPECT_TRUE(auto_play::SaveReadsBack(*engine, why)) << where << ": " << why;
        if (!goes_on) break;
        ExpectClock(*engine, static_cast<const Phase &>(*engine).Turn(), where);
    }
    EXPECT_EQ(static_cast<const Phase &>(*engine).Turn(), LastTurn);
    EXPECT_GT(moves, 0) << "the computer opponent never moved";
    EXPECT_EQ(_boxes, "");
}
