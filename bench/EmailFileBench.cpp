// The enciphered e-mail battle file of the large made battle (bench/game/Scenarios/bench250.scn,
// 250 x 250 hexes, about 600 counters a side) with the message log of one turn of the computer
// opponent: its first side's first turn, every action recorded with the messages the interface's
// computer-opponent steps send (each move step's hexes as moves, each shot with its hexes and
// report, each melee with its neighbourhood and report), after the whole-state record that opens
// every e-mail turn. One iteration writes the battle, writes the file enciphered (passwords
// already hashed), reads and checks it, and reads the battle into the engine keeping the old one
// should it fail, as the e-mail turn start does.
//
// Beside it the measure of the target: the same battle written and read by the engine alone
// (`BenchPlainBattle`). The e-mail file should take at most three times as long.
//
// The game folder is the build's benchmarks' home, or named by XC_GAME_DIR. Playing the
// turn that makes the log takes some seconds once, before the timing.

#include "bench/BenchGame.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "tests/src/Ai/AutoPlay.h"
#include "zrk/ModemFile.h"
#include "zrk/ModemText.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using auto_play::ActivityFireFirst;
using auto_play::ActivityMelee;
using auto_play::ActivityMove;
using auto_play::ActivityNone;
// A phase that never runs out of actions is a fault, not a benchmark.
constexpr int MaxActions = 100000;
constexpr const char *BattleScenario = "bench250.scn";

// Plays the side to move's phase, recording what the interface would send for each action.
class TurnRecorder
{
public:
    TurnRecorder(Control &engine, std::ostringstream &log)
        : _engine(engine)
        , _texts(engine)
        , _log(log)
    {}

    void Record(const std::vector<std::string> &texts)
    {
        for (const std::string &text : texts) {
            if (modem::WriteRecord(_log, text)) ++_records;
        }
    }

    bool PlayPhase()
    {
        for (int plans = 0;; ++plans) {
            Order order;
            List<Order> list;
            if (!_engine.PlanOrders(order, list)) break;
            if (plans > MaxActions) return false;
            _engine.PlaceOrders(order, list);
        }
        int activity = FirstActivity();
        for (int actions = 0; actions < MaxActions; ++actions) {
            while (activity != ActivityNone && !Act(activity))
                activity = NextActivity(activity);
            if (activity == ActivityNone) return true;
        }
        return false;
    }

    int _records = 0;

private:
    int FirstActivity() const { return auto_play::FirstActivity(_engine); }
    int NextActivity(int activity) const { return auto_play::NextActivity(_engine, activity); }

    // One action of the activity and its messages; false when the activity has none left.
    bool Act(int activity)
    {
        String text;
        if (activity == ActivityMove) {
            List<HexCoord> hexes;
            (void)_engine.MoveAI(text, hexes);
            if (text.IsEmpty()) return false;
            HexCoord previous;
            for (const auto *node = hexes.Head(); node != nullptr; node = node->_next) {
                const HexCoord hex = node->_value;
                Record(_texts.Move(previous.IsNone() ? hex : previous, hex));
                Record(_texts.HexValue(hex));
                previous = hex;
            }
            return true;
        }
        HexCoord action;
        if (activity == ActivityMelee) {
            (void)_engine.MeleeAI(text, action);
            if (text.IsEmpty()) return false;
            String report;
            (void)_engine.MeleeOk(report, action);
            Record(_texts.Melee(action));
            Record(modem::Texts::HexReport(report.Str(), action));
            return true;
        }
        HexCoord target;
        int unit = 0;
        (void)_engine.FireAI(text, action, target, unit, activity == ActivityFireFirst);
        if (text.IsEmpty()) return false;
        Record(_texts.Fire(unit, action, _engine._fire_to_direction, target));
        String report;
        String detail;
        (void)_engine.FireOk(report, action, target, detail);
        Record(_texts.HexData(action));
        Record(_texts.HexData(target));
        Record(modem::Texts::HexReport(report.Str(), target));
        return true;
    }

    Control &_engine;
    modem::Texts _texts;
    std::ostringstream &_log;
};

// The battle after the turn and the turn's log, made once per program run.
struct Turn
{
    std::unique_ptr<Control> _engine;
    std::string _log;
    int _records = 0;
    std::string _failure;
};

const Turn &PlayedTurn()
{
    static const Turn turn = [] {
        Turn made;
        const fs::path game = BenchGameFolder(BattleScenario);
        if (game.empty()) {
            made._failure = "no game folder with the benchmark battles (set XC_GAME_DIR)";
            return made;
        }
        const InBenchGame in_game(game, "email-file-bench-logs");
        SetRandomSeed(1863);
        SetRandomSeed(1863, true);
        made._engine = std::make_unique<Control>();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {AI::ModeAutomatic, AI::ModeAutomatic};
        const bool fogs[2] = {false, false};
        if (!made._engine->New(BattleScenario, report, arrivals, releases, hexes, modes, fogs)) {
            made._failure = std::string(BattleScenario) + " does not start";
        } else {
            std::ostringstream log;
            TurnRecorder recorder(*made._engine, log);
            const int side = made._engine->CurrentSide();
            recorder.Record(modem::Texts(*made._engine).All(side));
            // Every phase of the side's first turn.
            while (made._failure.empty() && made._engine->CurrentSide() == side) {
                if (!recorder.PlayPhase()) made._failure = "a phase never ends";
                recorder.Record(modem::Texts::Advance());
                if (made._engine->PhaseEndRecordsSides()) made._engine->SetSides();
                if (!made._engine->NextPhase()) break;
                List<HexCoord> changed;
                List<HexCoord> routs;
                (void)made._engine->NewPhase(changed, routs, arrivals, releases);
            }
            made._log = log.str();
            made._records = recorder._records;
        }
        return made;
    }();
    return turn;
}

// Empty when the engine cannot write its battle.
std::string BattleText(const Control &engine)
{
    std::ostringstream out;
    return engine.Write(out) ? out.str() : std::string();
}

bool ReadBattle(Control &engine, const std::string &text)
{
    std::istringstream stream(text);
    CountingStreamBuffer counted(stream.rdbuf());
    std::istream in(&counted);
    return engine.Read(in, true);
}

// Reading the battles names the map and order of battle, which live in the game folder.
class InGameFolder
{
public:
    InGameFolder()
        : _previous(fs::current_path())
    {
        fs::current_path(BenchGameFolder(BattleScenario));
    }
    ~InGameFolder() { fs::current_path(_previous); }
    InGameFolder(const InGameFolder &) = delete;
    InGameFolder &operator=(const InGameFolder &) = delete;

private:
    fs::path _previous;
};

void BenchPlainBattle(benchmark::State &state)
{
    const Turn &turn = PlayedTurn();
    if (!turn._failure.empty()) {
        state.SkipWithError(turn._failure.c_str());
        return;
    }
    InGameFolder folder;
    Control &engine = *turn._engine;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = BattleText(engine);
        if (!ReadBattle(engine, text)) {
            state.SkipWithError("the battle does not read back");
            break;
        }
        bytes = text.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["battle_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The enciphered file of the played turn, its passwords hashed, the battle as it stands.
modem::EmailFile TurnFile(const Turn &turn)
{
    modem::EmailFile file;
    file._enciphered = true;
    file._passwords = {modem::HashPassword("union password"),
                       modem::HashPassword("rebel password")};
    file._header = modem::EmailHeaderFor(false, turn._engine->CurrentSide(), -1, -1);
    file._battle = BattleText(*turn._engine);
    file._log = turn._log;
    return file;
}

void BenchEmailFile(benchmark::State &state)
{
    const Turn &turn = PlayedTurn();
    if (!turn._failure.empty()) {
        state.SkipWithError(turn._failure.c_str());
        return;
    }
    InGameFolder folder;
    Control &engine = *turn._engine;
    modem::EmailFile sample = TurnFile(turn);
    size_t bytes = 0;
    for (auto _ : state) {
        sample._battle = BattleText(engine);
        std::ostringstream out;
        if (!modem::WriteEmailFile(out, sample, modem::DefaultEmailKey)) {
            state.SkipWithError("the e-mail file is not written");
            break;
        }
        const std::string file = out.str();
        std::istringstream in(file);
        modem::EmailFile read;
        if (!modem::ReadEmailFile(in, modem::DefaultEmailKey, read) ||
            !modem::ReadStateKeeping(engine, read._battle, true)) {
            state.SkipWithError("the e-mail file does not read back");
            break;
        }
        bytes = file.size();
        benchmark::DoNotOptimize(read._seed);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["log_bytes"] = static_cast<double>(turn._log.size());
    state.counters["log_records"] = turn._records;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The file alone, without the engine's writing and reading: the cipher, the checks and the copies.
void BenchEmailFileText(benchmark::State &state)
{
    const Turn &turn = PlayedTurn();
    if (!turn._failure.empty()) {
        state.SkipWithError(turn._failure.c_str());
        return;
    }
    const modem::EmailFile sample = TurnFile(turn);
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        if (!modem::WriteEmailFile(out, sample, modem::DefaultEmailKey)) {
            state.SkipWithError("the e-mail file is not written");
            break;
        }
        const std::string file = out.str();
        std::istringstream in(file);
        modem::EmailFile read;
        if (!modem::ReadEmailFile(in, modem::DefaultEmailKey, read)) {
            state.SkipWithError("the e-mail file does not read back");
            break;
        }
        bytes = file.size();
        benchmark::DoNotOptimize(read._seed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

} // namespace

BENCHMARK(BenchPlainBattle)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchEmailFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchEmailFileText)->Unit(benchmark::kMillisecond);
