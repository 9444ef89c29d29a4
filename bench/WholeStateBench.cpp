// The whole-state message of the multi-player layer on the made battles
// (bench/game/Scenarios/bench120.scn and bench250.scn): one iteration of `BenchWholeState` builds
// the 's' text of the battle as a newcomer or a resync gets it and applies it to a receiving engine
// that has no battle yet, as a caller's first message does. It should take no longer than reading
// the same battle from its file: `BenchLoadScenario` starts the battle from its scenario file, as
// the program opens it; `BenchReadBattle`, the stricter measure, reads the battle from its
// battle-file text, the same text the whole state carries. `BenchWriteWholeState` times the writing
// alone.
//
// The game folder is the build's benchmarks' home, or named by XC_GAME_DIR.

#include "bench/BenchGame.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/PeerFrame.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "zrk/ModemText.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct Battle
{
    std::unique_ptr<Control> _engine;
    // The battle file's text and the whole-state message of the Union's player.
    std::string _file;
    std::string _state;
    std::string _failure;
};

// The scenario started as a new battle, both sides by hand, from a fixed seed.
bool StartBattle(Control &engine, const char *scenario)
{
    SetRandomSeed(1863);
    SetRandomSeed(1863, true);
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {AI::ModeManual, AI::ModeManual};
    const bool fogs[2] = {false, false};
    return engine.New(scenario, report, arrivals, releases, hexes, modes, fogs);
}

// The battle started once per program run; the current folder is the game folder from then on.
const Battle &Started(const std::string &scenario)
{
    static std::map<std::string, Battle> battles;
    if (auto found = battles.find(scenario); found != battles.end()) return found->second;
    Battle &made = battles[scenario];
    const std::filesystem::path game = BenchGameFolder("bench250.scn");
    if (game.empty()) {
        made._failure = "no game folder with the benchmark battles (set XC_GAME_DIR)";
        return made;
    }
    static const InBenchGame in_game(game, "whole-state-bench-logs");
    made._engine = std::make_unique<Control>();
    if (!StartBattle(*made._engine, scenario.c_str())) {
        made._failure = scenario + " does not start";
        return made;
    }
    std::ostringstream file;
    if (!made._engine->Write(file)) made._failure = scenario + " does not write";
    made._file = file.str();
    const std::vector<std::string> all = modem::Texts(*made._engine).All(0);
    if (all.size() != 1)
        made._failure = scenario + ": no whole state";
    else
        made._state = all.front();
    if (made._state.size() + 1 > peer::MaxFrameSize)
        made._failure = scenario + ": the whole state does not fit in one session frame";
    return made;
}

void BenchWholeState(benchmark::State &state, const char *scenario)
{
    const Battle &battle = Started(scenario);
    if (!battle._failure.empty()) {
        state.SkipWithError(battle._failure.c_str());
        return;
    }
    modem::Receiver receiver;
    receiver._same_side_as_host = true;
    for (auto _ : state) {
        const std::vector<std::string> texts = modem::Texts(*battle._engine).All(0);
        Control engine;
        modem::View view;
        const modem::Applied applied = modem::Applier(engine, view).Apply(texts.front(), receiver);
        if (applied._outcome == modem::Outcome::Reject) {
            state.SkipWithError("the whole state does not apply");
            return;
        }
        benchmark::DoNotOptimize(engine.Width());
    }
    state.counters["bytes"] = static_cast<double>(battle._state.size());
}

// The scenario-load figure: the same battle started from its scenario file, as the program opens
// it (the scenario, its map, order of battle and parameters read, the battle set up).
void BenchLoadScenario(benchmark::State &state, const char *scenario)
{
    const Battle &battle = Started(scenario);
    if (!battle._failure.empty()) {
        state.SkipWithError(battle._failure.c_str());
        return;
    }
    for (auto _ : state) {
        Control engine;
        if (!StartBattle(engine, scenario)) {
            state.SkipWithError("the scenario does not start");
            return;
        }
        benchmark::DoNotOptimize(engine.Width());
    }
}

// The writing half of `BenchWholeState` alone.
void BenchWriteWholeState(benchmark::State &state, const char *scenario)
{
    const Battle &battle = Started(scenario);
    if (!battle._failure.empty()) {
        state.SkipWithError(battle._failure.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(modem::Texts(*battle._engine).All(0));
}

void BenchReadBattle(benchmark::State &state, const char *scenario)
{
    const Battle &battle = Started(scenario);
    if (!battle._failure.empty()) {
        state.SkipWithError(battle._failure.c_str());
        return;
    }
    for (auto _ : state) {
        Control engine;
        std::istringstream stream(battle._file);
        CountingStreamBuffer counted(stream.rdbuf());
        std::istream in(&counted);
        _read_error = false;
        if (!engine.Read(in, true)) {
            state.SkipWithError("the battle does not read");
            return;
        }
        benchmark::DoNotOptimize(engine.Width());
    }
    state.counters["bytes"] = static_cast<double>(battle._file.size());
}

} // namespace

BENCHMARK_CAPTURE(BenchWholeState, bench120, "bench120.scn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchReadBattle, bench120, "bench120.scn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchLoadScenario, bench120, "bench120.scn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchWriteWholeState, bench120, "bench120.scn")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchWholeState, bench250, "bench250.scn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchReadBattle, bench250, "bench250.scn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchLoadScenario, bench250, "bench250.scn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchWriteWholeState, bench250, "bench250.scn")
    ->Unit(benchmark::kMillisecond);
