// The hex information panel's redraw on a hex of twelve counters of the shipped 120 x 120 battle
// with the shipped art, in the vertical layout (a panel beside a 1080-line map) and in the
// horizontal one (a panel under a 1920-wide map), in the normal and in the tab view. Offscreen;
// the panel is a shown top-level window.

#include "bench/BenchHome.h"
#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "gr/MapDraw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "tools/PanelScene.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

constexpr int Counters = 12;

struct Scene
{
    Control _engine;
    HexCoord _hex;
    std::unique_ptr<HexInfo> _panel;
};

Scene *TheScene = nullptr;

// Layout 0: vertical, 188 x 1004 (a client of 184 x 1000); 1: horizontal, 1920 x 125.
HexInfo &PanelAt(int layout, bool tab)
{
    HexInfo &panel = *TheScene->_panel;
    const bool vertical = layout == 0;
    panel.SetPosition(vertical ? HexInfoPosition::Left : HexInfoPosition::Bottom);
    const QSize size = vertical ? QSize(188, 1004) : QSize(1920, 125);
    if (panel.size() != size) {
        panel.resize(size);
        QApplication::processEvents();
    }
    if (tab)
        panel.OnTabDown();
    else
        panel.OnTabUp();
    panel.SetHex(TheScene->_hex._x, TheScene->_hex._y);
    return panel;
}

void BenchHexInfoOutput(benchmark::State &state)
{
    HexInfo &panel = PanelAt(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        panel.Output();
        benchmark::DoNotOptimize(panel.Surface());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BenchHexInfoOutput)
    ->ArgNames({"layout", "tab"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const fs::path home = EnterBenchHome(
        "hex-info-bench", {"Map", "Info", "Resources", "Maps", "OOBs", "Scenarios", "Data"});
    {
        Scene scene;
        if (!panel_scene::Start(scene._engine, "bench120.scn")) {
            std::fprintf(stderr, "HexInfoBench: no bench120 battle in %s\n", XC_BENCH_HOME);
            return 1;
        }
        const std::unique_ptr<XCBitmap> symbols = MapDraw::LoadMapBitmap("2DSymbols50.bmp");
        SymbolSheet = symbols.get();
        scene._hex = panel_scene::Crowd(scene._engine, Counters);
        const int crowd = scene._engine._units[scene._hex._x][scene._hex._y].Count();
        if (crowd != Counters) {
            std::fprintf(stderr, "HexInfoBench: the hex holds %d counters, not %d\n", crowd,
                         Counters);
            return 1;
        }
        scene._panel = std::make_unique<HexInfo>(&scene._engine);
        scene._panel->show();
        TheScene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        TheScene = nullptr;
        scene._panel.reset();
        SymbolSheet = nullptr;
    }
    LeaveBenchHome(home);
    return 0;
}
