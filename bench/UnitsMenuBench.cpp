// The unit commands layer on the made 250 x 250 battle (bench/game/Scenarios/bench250.scn) with the
// build's art, offscreen: the Artillery Dialog's refresh (fill and mark over the whole map), which
// runs after every move while a battery is selected, and a path move of the selected units over
// 20 hexes through the window (the engine's step, the redraws and the peer message of each step,
// written to a message log in memory) at 1920 x 1080 in zoom levels 1 and 4.

#include "bench/BenchHome.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/SmartDialog.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Phase.h"
#include "src/Units/Reinforce.h"
#include "zrk/MeleeM.h"
#include "zrk/PhaseM.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr int PathLength = 20;

// The top of the chain with the record mode's log in memory.
class BenchWindow : public MeleeMenu
{
public:
    using MeleeMenu::MeleeMenu;
    using ModemMenu::SetMode;
    bool CheckStartup() override { return true; }
};

struct Scene
{
    std::unique_ptr<BenchWindow> _window;
    HexCoord _from;
    HexCoord _to;
};

Scene *TheScene = nullptr;

bool OpenBattle(Control &engine)
{
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {0, 0};
    const bool fogs[2] = {false, false};
    return engine.New("bench250.scn", report, arrivals, releases, hexes, modes, fogs);
}

// A unit of the side to move with a path of PathLength hexes straight along a column of the
// map, searched from the middle outwards.
bool FindMover(Control &engine, HexCoord &from, HexCoord &to)
{
    const int side = engine.CurrentSide();
    for (int d = 0; d < engine.Width() / 2; ++d)
        for (const int x : {engine.Width() / 2 - d, engine.Width() / 2 + d})
            for (int y = 0; y + PathLength < engine.Height(); ++y) {
                if (engine.HexSide(x, y) != side || engine._units[x][y].Count() != 1) continue;
                const int unit = 1;
                for (const int dy : {PathLength, -PathLength}) {
                    if (!engine.IsOnMap(x, y + dy)) continue;
                    List<HexCoord> path;
                    if (engine.FindPath(x, y, x, y + dy, &unit, 1, path, 0) == PathLength + 1) {
                        from = {x, y};
                        to = {x, y + dy};
                        return true;
                    }
                }
            }
    return false;
}

void BenchArtRefresh(benchmark::State &state)
{
    ArtDialog *dialog = TheScene->_window->Artillery();
    int listed = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dialog->Refresh());
        listed = dialog->List()->count();
    }
    state.counters["batteries"] = listed;
}
BENCHMARK(BenchArtRefresh)->Unit(benchmark::kMillisecond);

void BenchPathMove(benchmark::State &state)
{
    BenchWindow &w = *TheScene->_window;
    Control &engine = *w.Engine();
    const int level = static_cast<int>(state.range(0));
    w.MapView()->ChangeZoom(level, false);
    w.MapView()->ScrollToHex(
        TheScene->_from._x, TheScene->_from._y + (TheScene->_to._y - TheScene->_from._y) / 2, true);
    QCoreApplication::processEvents();
    const HexCoord from = TheScene->_from;
    const HexCoord to = TheScene->_to;
    std::stringstream *log = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        engine.ClearUndo();
        auto buffer = std::make_unique<std::stringstream>();
        log = buffer.get();
        w.SetLog(std::move(buffer));
        const int first = 0;
        w.SelectUnits(from._x, from._y, &first, 1);
        // The pointed hex is where a right click on it would have left it.
        w.MapView()->ScrollToHex(to._x, to._y, false);
        const QPoint at = w.MapView()->HexCentre(to._x, to._y) -
                          QPoint(w.MapView()->ViewOriginX(), w.MapView()->ViewOriginY());
        w.MapView()->OnRButtonDown(at, false);
        w.SelectUnits(from._x, from._y, &first, 1);
        state.ResumeTiming();
        w.MoveAlongPath();
        state.PauseTiming();
        if (w.MapView()->CurrentHex() != to) {
            state.SkipWithError("the path move stopped on the way");
            break;
        }
        // Back to the start for the next run.
        engine.UndoMovement();
        engine.ClearUndo();
        w.MapView()->RedrawAll();
        state.ResumeTiming();
    }
    state.counters["steps"] = PathLength;
    state.counters["ms_per_step"] = benchmark::Counter(
        static_cast<double>(PathLength) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (log != nullptr) state.counters["bytes_sent"] = static_cast<double>(log->str().size());
}
BENCHMARK(BenchPathMove)->ArgName("level")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const fs::path home = EnterBenchHome(
        "units-menu-bench", {"Map", "Maps", "Resources", "Data", "OOBs", "Scenarios", "Screens"});
    SetMessageBoxHook([](const char *text, const char *, int) {
        std::fprintf(stderr, "message: %s\n", text);
        return IDOK;
    });
    // The phase box that the start shows waits for the player (it closes by itself only in test
    // mode): answered at once, or the benchmark never starts.
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &) { return IDOK; });
    int result = 0;
    {
        Scene scene;
        scene._window = std::make_unique<BenchWindow>(false, 0);
        Control &engine = *scene._window->Engine();
        if (!OpenBattle(engine)) {
            std::fprintf(stderr, "bench250.scn could not be opened\n");
            result = 1;
        } else if (!scene._window->Create()) {
            std::fprintf(stderr, "the window could not be made\n");
            result = 1;
        } else {
            scene._window->resize(1920, 1080);
            scene._window->show();
            scene._window->Startup();
            QCoreApplication::processEvents();
            engine.SetPhase(MovementPhase);
            // Every step of the 20 is allowed: the allowances do not run out on the way.
            for (int &allowance : engine._pdata._allowance)
                allowance = 1000;
            engine.Solver().SetTimeLimitsEnabled(false);
            scene._window->SetMode(ModeRecord);
            if (!FindMover(engine, scene._from, scene._to)) {
                std::fprintf(stderr, "no unit with a straight path of %d hexes\n", PathLength);
                result = 1;
            } else {
                TheScene = &scene;
                benchmark::RunSpecifiedBenchmarks();
                TheScene = nullptr;
            }
        }
        scene._window.reset();
    }
    benchmark::Shutdown();
    LeaveBenchHome(home);
    return result;
}
