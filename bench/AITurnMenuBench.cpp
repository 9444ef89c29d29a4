// BenchAITurnThroughMenu: the Union's first turn of the made benchmark battle bench120.scn (both
// sides Automatic) played through the computer-opponent layer of the main window, one timer tick
// per step as the window plays it, offscreen at 1920 x 1080 with the build's art, in the 2D
// normal view (zoom level 2) and the 3D normal view (level 4); results on the map, delay 0.
//
// The same turn is played first by the headless player (tests/src/Ai/AutoPlay.h) from the same
// seed, which gives the engine's own time; the interface's share is the window's time less that,
// per step (a step being a tick that showed or confirmed an action). The path searches' time
// limits are off in both plays, so that both play the very same turn.

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Retreat.h"
#include "src/Scenario/TripFire.h"
#include "tests/src/Ai/AutoPlay.h"
#include "zrk/AIM.h"
#include "zrk/OptionsM.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Under callgrind only the window's timed turn is counted (instruction counts compare versions
// on a busy machine); elsewhere the toggles do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define XC_COUNT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define XC_COUNT_TOGGLE()
#endif

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr unsigned Seed = 1863;
constexpr const char *Battle = "bench120.scn";

void SeedAll()
{
    SetRandomSeed(static_cast<int>(Seed));
    SetRandomSeed(static_cast<int>(Seed), true);
    SetChooserSeed(static_cast<int>(Seed));
    SetReactionShuffleSeed(Seed);
}

// The layer above the computer opponent's: an advance ends the measured turn.
class BenchWindow : public AIMenu
{
public:
    using AIMenu::AIMenu;
    bool CheckStartup() override { return true; }
    bool AdvanceNext(bool) override
    {
        _advanced = true;
        return true;
    }
    void OnTimer(int id) override
    {
        if (id == StepTimer) ++_ticks;
        AIMenu::OnTimer(id);
    }
    bool _advanced = false;
    int _ticks = 0;
};

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The processor time of the whole program so far, in milliseconds: beside the wall times, a
// figure that a busy machine sways far less (time spent waiting for a processor is not in it).
double CpuMs()
{
    timespec now{};
    (void)clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string BattleText(const Control &engine)
{
    std::ostringstream out;
    (void)engine.Write(out);
    return out.str();
}

// The battle after the headless turn, to tell whether the window played the very same turn.
std::string HeadlessBattle;

// The engine's own time for the Union's first phase: planning and every action.
double HeadlessTurnMs(int &steps, double &cpu_ms)
{
    SeedAll();
    Control engine;
    auto_play::Player player(engine);
    String report;
    if (!player.Start(Battle, false, false, report)) return -1;
    engine.Solver().SetTimeLimitsEnabled(false);
    auto_play::PhaseRecord record;
    const Clock::time_point t0 = Clock::now();
    const double cpu0 = CpuMs();
    if (!player.PlayPhase(record)) return -1;
    const double ms = Ms(t0, Clock::now());
    cpu_ms = CpuMs() - cpu0;
    steps = record._steps;
    HeadlessBattle = BattleText(engine);
    return ms;
}

void BenchAITurnThroughMenu(benchmark::State &state)
{
    const int level = static_cast<int>(state.range(0));
    int headless_steps = 0;
    double engine_cpu_ms = 0;
    const double engine_ms = HeadlessTurnMs(headless_steps, engine_cpu_ms);
    if (engine_ms < 0) {
        state.SkipWithError("the headless turn did not play");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        BenchWindow window(false, 1);
        (void)window.Create();
        window.resize(1920, 1080);
        window.show();
        QCoreApplication::processEvents();
        Control &engine = *window.Engine();
        SeedAll();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {2, 2};
        const bool fogs[2] = {false, false};
        if (!engine.New(Battle, report, arrivals, releases, hexes, modes, fogs)) {
            state.SkipWithError("bench120.scn did not open");
            return;
        }
        engine.Solver().SetTimeLimitsEnabled(false);
        _isai[0] = _isai[1] = true;
        (void)SetOptionValue("onmap", 1);
        Global_Delay = Global_IsAI = Global_Delay_In_Replay = 0;
        (void)window.Startup();
        const HexCoord centre = engine.ForcesCentre(nullptr);
        (void)window.MapView()->SetZoomLevel(level, centre._x, centre._y);
        QCoreApplication::processEvents();
        state.ResumeTiming();

        const Clock::time_point t0 = Clock::now();
        const double cpu0 = CpuMs();
        XC_COUNT_TOGGLE();
        window.ResumeAI();
        // The window's own timer 1 paces the steps; what each shows is drawn in between.
        while (!window._advanced && window.HasTimer(AIMenu::StepTimer))
            QCoreApplication::processEvents();
        XC_COUNT_TOGGLE();
        const int ticks = window._ticks;
        const double window_ms = Ms(t0, Clock::now());
        const double window_cpu_ms = CpuMs() - cpu0;
        state.PauseTiming();
        const bool same = BattleText(engine) == HeadlessBattle;
        // A move is one tick, a shot or a melee two (chosen and shown, then confirmed): the
        // engine's step count is the divisor.
        const double share = (window_ms - engine_ms) / std::max(headless_steps, 1);
        state.counters["ticks"] = ticks;
        state.counters["steps"] = headless_steps;
        state.counters["engine_ms"] = engine_ms;
        state.counters["window_ms"] = window_ms;
        state.counters["ui_ms_per_step"] = share;
        // The same share in processor time.
        const double cpu_share = (window_cpu_ms - engine_cpu_ms) / std::max(headless_steps, 1);
        state.counters["ui_cpu_ms_per_step"] = cpu_share;
        state.counters["same_turn"] = same ? 1 : 0;
        std::fprintf(stderr,
                     "level %d: window %.0f ms, engine %.0f ms, %d steps, %d ticks, interface "
                     "%.2f ms per step (processor time: window %.0f ms, engine %.0f ms, interface "
                     "%.2f ms per step)%s%s\n",
                     level, window_ms, engine_ms, headless_steps, ticks, share, window_cpu_ms,
                     engine_cpu_ms, cpu_share,
                     window._advanced ? "" : " (the turn did not end)",
                     same ? "" : " (not the headless turn)");
        window.SetModifiedFlag(false);
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BenchAITurnThroughMenu)
    ->ArgName("zoom")
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const fs::path previous = fs::current_path();
    fs::current_path(XC_BENCH_HOME);
    InitLogPaths(XC_BENCH_HOME, false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::current_path(previous);
    return 0;
}
