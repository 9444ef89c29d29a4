// A whole side's turn played by the computer opponent on the two made benchmark battles
// (bench/game/Scenarios/bench120.scn, 120 x 120 hexes and about 200 counters a side; bench250.scn,
// 250 x 250 and about 600), both sides Automatic, in the user interface's step order (the
// headless player of tests/src/Ai/AutoPlay.h), with the path searches' normal time limits, from
// several seeds, with and without fog of war.
//
// A side's turn is every phase of one side in one turn: its phase start (the rules' phase start
// and the priming of its orders), the planning of its orders and every action. One benchmark
// iteration plays the battle's turns from one seed; the time reported is the slowest side's turn,
// and the counters give the mean, the planning, the largest single step and phase start, the
// solver's searches and how many of them hit their time limit. Each side's turn is also printed
// as a line on standard error, with the processor time of the playing thread beside the wall
// time (on a shared machine the wall time swells with the load, the processor time much less)
// and what its slowest step did; the slowest step of the whole game closes the case.
//
// The game folder is the build's benchmarks' home, or named by XC_GAME_DIR.

#include "bench/BenchGame.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "tests/src/Ai/AutoPlay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SideTurn
{
    int _turn = 0;
    int _side = 0;
    double _phase_start_ms = 0;
    double _plan_ms = 0;
    double _steps_ms = 0;
    double _largest_step_ms = 0;
    long _largest_step_solves = 0;
    std::string _largest_step_what;
    double _largest_phase_start_ms = 0;
    double _largest_phase_start_cpu_ms = 0; // the processor time of that phase start
    int _steps = 0;
    long _solves = 0;
    long _time_limit_hits = 0;
    double _phase_start_cpu_ms = 0;
    double _plan_cpu_ms = 0;
    double _steps_cpu_ms = 0;
    double _largest_step_cpu_ms = 0;

    double Total() const { return _phase_start_ms + _plan_ms + _steps_ms; }
    double TotalCpu() const { return _phase_start_cpu_ms + _plan_cpu_ms + _steps_cpu_ms; }
};

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Plays the battle's first `turns` turns; answers every side's turn, empty on a failure.
std::vector<SideTurn> PlayTurns(const char *scenario, int turns, bool fog, int seed,
                                double &start_ms, std::string &failure)
{
    std::vector<SideTurn> played;
    SetRandomSeed(seed);
    SetRandomSeed(seed, true);
    SetChooserSeed(seed);
    SetReactionShuffleSeed(static_cast<unsigned>(seed));
    auto engine = std::make_unique<Control>();
    auto_play::Player player(*engine);
    String report;
    const Clock::time_point t0 = Clock::now();
    if (!player.Start(scenario, fog, fog, report)) {
        failure = std::string(scenario) + " does not start";
        return {};
    }
    start_ms = Ms(t0, Clock::now());
    // The phase start is counted with the side whose phase it starts.
    double start_of_phase_ms = 0;
    double start_of_phase_cpu_ms = 0;
    long start_solves = 0;
    long start_hits = 0;
    for (;;) {
        const int now = static_cast<const Phase &>(*engine).Turn();
        if (now > turns) break;
        if (played.empty() || played.back()._turn != now ||
            played.back()._side != engine->CurrentSide()) {
            SideTurn turn;
            turn._turn = now;
            turn._side = engine->CurrentSide();
            played.push_back(turn);
        }
        SideTurn &turn = played.back();
        turn._phase_start_ms += start_of_phase_ms;
        if (start_of_phase_ms > turn._largest_phase_start_ms) {
            turn._largest_phase_start_ms = start_of_phase_ms;
            turn._largest_phase_start_cpu_ms = start_of_phase_cpu_ms;
        }
        turn._phase_start_cpu_ms += start_of_phase_cpu_ms;
        turn._solves += start_solves;
        turn._time_limit_hits += start_hits;
        auto_play::PhaseRecord record;
        if (!player.PlayPhase(record)) {
            failure = player._failure;
            return {};
        }
        turn._plan_ms += record._plan_ms;
        turn._steps_ms += record._steps_ms;
        if (record._largest_step_ms > turn._largest_step_ms) {
            turn._largest_step_what =
                "phase " + std::to_string(record._phase) + ", " + record._largest_step_what;
        }
        turn._largest_step_ms = std::max(turn._largest_step_ms, record._largest_step_ms);
        turn._plan_cpu_ms += record._plan_cpu_ms;
        turn._steps_cpu_ms += record._steps_cpu_ms;
        turn._largest_step_cpu_ms =
            std::max(turn._largest_step_cpu_ms, record._largest_step_cpu_ms);
        turn._largest_step_solves =
            std::max(turn._largest_step_solves, record._largest_step_solves);
        turn._steps += record._steps;
        turn._solves += record._solves;
        turn._time_limit_hits += record._time_limit_hits;
        const PathSolver::Tally before = engine->Solver().Counts();
        const Clock::time_point a = Clock::now();
        const double a_cpu = ThreadCpuMs();
        String phase_report;
        const bool goes_on = player.Advance(phase_report);
        start_of_phase_ms = Ms(a, Clock::now());
        start_of_phase_cpu_ms = ThreadCpuMs() - a_cpu;
        start_solves = engine->Solver().Counts()._solves - before._solves;
        start_hits = engine->Solver().Counts()._time_limit_hits - before._time_limit_hits;
        if (!goes_on) break;
    }
    return played;
}

// The step text on one line: its units and hexes joined.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Args: the seed of every generator of the game.
void SideTurns(benchmark::State &state, const char *scenario, int turns, bool fog)
{
    const int seed = static_cast<int>(state.range(0));
    const std::filesystem::path game = BenchGameFolder("bench120.scn");
    if (game.empty()) {
        state.SkipWithError("no game folder with the benchmark battles (set XC_GAME_DIR)");
        return;
    }
    const InBenchGame in_game(game, "ai-turn-bench-logs");
    std::vector<SideTurn> all;
    for (auto _ : state) {
        double start_ms = 0;
        std::string failure;
        const std::vector<SideTurn> played =
            PlayTurns(scenario, turns, fog, seed, start_ms, failure);
        if (played.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        double worst = 0;
        const SideTurn *slowest_step = nullptr;
        for (const SideTurn &turn : played) {
            worst = std::max(worst, turn.Total());
            if (slowest_step == nullptr || turn._largest_step_ms > slowest_step->_largest_step_ms)
                slowest_step = &turn;
            std::fprintf(stderr,
                         "%s fog %d seed %d turn %d side %d: %.1f ms (phase start %.1f, at most "
                         "%.1f; planning %.1f, steps %.1f in %d, largest step %.1f); processor "
                         "%.1f ms (largest step %.1f, largest phase start %.1f); searches %ld (at "
                         "most %ld in one step), "
                         "time-limit hits %ld; slowest step: %s\n",
                         scenario, fog ? 1 : 0, seed, turn._turn, turn._side, turn.Total(),
                         turn._phase_start_ms, turn._largest_phase_start_ms, turn._plan_ms,
                         turn._steps_ms, turn._steps, turn._largest_step_ms, turn.TotalCpu(),
                         turn._largest_step_cpu_ms, turn._largest_phase_start_cpu_ms, turn._solves,
                         turn._largest_step_solves, turn._time_limit_hits,
                         OneLine(turn._largest_step_what).c_str());
        }
        std::fprintf(stderr, "%s fog %d seed %d: start %.1f ms\n", scenario, fog ? 1 : 0, seed,
                     start_ms);
        if (slowest_step != nullptr) {
            std::fprintf(stderr, "%s fog %d seed %d: slowest step %.1f ms, turn %d side %d, %s\n",
                         scenario, fog ? 1 : 0, seed, slowest_step->_largest_step_ms,
                         slowest_step->_turn, slowest_step->_side,
                         OneLine(slowest_step->_largest_step_what).c_str());
        }
        state.SetIterationTime(worst / 1000.0);
        all.insert(all.end(), played.begin(), played.end());
    }
    if (!all.empty()) {
        double total = 0, plan = 0, step = 0, worst_cpu = 0, step_cpu = 0, phase_start = 0,
               phase_start_cpu = 0;
        long solves = 0, hits = 0;
        int steps = 0;
        for (const SideTurn &turn : all) {
            total += turn.Total();
            plan = std::max(plan, turn._plan_ms);
            step = std::max(step, turn._largest_step_ms);
            phase_start = std::max(phase_start, turn._largest_phase_start_ms);
            phase_start_cpu = std::max(phase_start_cpu, turn._largest_phase_start_cpu_ms);
            worst_cpu = std::max(worst_cpu, turn.TotalCpu());
            step_cpu = std::max(step_cpu, turn._largest_step_cpu_ms);
            solves += turn._solves;
            hits += turn._time_limit_hits;
            steps += turn._steps;
        }
        const double n = static_cast<double>(all.size());
        state.counters["side_turns"] = n;
        state.counters["mean_turn_ms"] = total / n;
        state.counters["max_plan_ms"] = plan;
        state.counters["max_step_ms"] = step;
        state.counters["max_phase_start_ms"] = phase_start;
        state.counters["max_phase_start_cpu_ms"] = phase_start_cpu;
        state.counters["max_turn_cpu_ms"] = worst_cpu;
        state.counters["max_step_cpu_ms"] = step_cpu;
        state.counters["steps/turn"] = steps / n;
        state.counters["searches/turn"] = static_cast<double>(solves) / n;
        state.counters["limit_hits"] = static_cast<double>(hits);
    }
    SetChooserSeed(std::nullopt);
    SetReactionShuffleSeed(std::nullopt);
}

// Both battles to their end (sixteen turns), from six seeds each, with and without fog of war.
// One game of bench120 takes seconds, one of bench250 minutes: choose with --benchmark_filter,
// e.g. 'bench120' or 'bench250_open/seed:1863$'.
constexpr int BattleTurns = 16;
const std::vector<int64_t> Seeds = {1863, 7, 61, 250, 4077, 90210};

BENCHMARK_CAPTURE(SideTurns, bench120_open, "bench120.scn", BattleTurns, false)
    ->ArgName("seed")
    ->ArgsProduct({Seeds})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(SideTurns, bench120_fog, "bench120.scn", BattleTurns, true)
    ->ArgName("seed")
    ->ArgsProduct({Seeds})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(SideTurns, bench250_open, "bench250.scn", BattleTurns, false)
    ->ArgName("seed")
    ->ArgsProduct({Seeds})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(SideTurns, bench250_fog, "bench250.scn", BattleTurns, true)
    ->ArgName("seed")
    ->ArgsProduct({Seeds})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
