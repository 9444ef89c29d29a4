// The map view's back buffer on the shipped 250 x 250 map with the shipped art: a full redraw at
// 1920 x 1080 and 3840 x 2160 at the flat levels, one scroll step of a column and of a row, and
// the redraw of one hex. Offscreen; the view is a shown top-level window, as the program's is.

#include "bench/BenchHome.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"
#include "tools/WholeMapView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

constexpr int MapCentre = 125;

struct Scene
{
    Map _map;
    std::unique_ptr<WholeMapView> _view;
};

Scene *the_scene = nullptr;

// The view at a level and client size, centred on the middle of the map.
WholeMapView &ViewAt(int level, int width, int height)
{
    WholeMapView &view = *the_scene->_view;
    if (view.ClientSize() != QSize(width, height)) {
        view.resize(width, height);
        QApplication::processEvents();
    }
    view.SetZoomLevel(level, MapCentre, MapCentre);
    return view;
}

int HexesShown(const WholeMapView &view)
{
    const QSize client = view.ClientSize();
    const HexRange range = view.VisibleHexRange(view.ViewOriginX(), view.ViewOriginY(),
                                                client.width(), client.height());
    return range._columns * range._rows;
}

void BenchRedrawAll(benchmark::State &state)
{
    WholeMapView &view = ViewAt(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                static_cast<int>(state.range(2)));
    for (auto _ : state) {
        view.RedrawAll();
        benchmark::DoNotOptimize(view.BackBuffer());
    }
    state.SetItemsProcessed(state.iterations() * HexesShown(view));
    state.counters["hexes"] = HexesShown(view);
}
BENCHMARK(BenchRedrawAll)
    ->ArgNames({"level", "width", "height"})
    ->Args({0, 1920, 1080})
    ->Args({1, 1920, 1080})
    ->Args({2, 1920, 1080})
    ->Args({0, 3840, 2160})
    ->Args({1, 3840, 2160})
    ->Args({2, 3840, 2160})
    ->Unit(benchmark::kMillisecond);

// One step of a column (axis 0) or a row (axis 1), to and fro: the shifted copy of the buffer and
// the exposed strip.
void BenchScrollStep(benchmark::State &state)
{
    WholeMapView &view = ViewAt(static_cast<int>(state.range(0)), 1920, 1080);
    const bool columns = state.range(1) == 0;
    const int start = columns ? view.PosX() : view.PosY();
    int step = 1;
    for (auto _ : state) {
        if (columns)
            view.SetScrollX(start + step);
        else
            view.SetScrollY(start + step);
        step = step == 1 ? 0 : 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BenchScrollStep)
    ->ArgNames({"level", "axis"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);

// One hex redrawn, as after every change of a hex, cycling over the hexes in view.
void BenchRedrawHex(benchmark::State &state)
{
    WholeMapView &view = ViewAt(static_cast<int>(state.range(0)), 1920, 1080);
    const QSize shown = view.VisibleHexCount();
    int n = 0;
    for (auto _ : state) {
        const int column = view.PosX() + n % shown.width();
        const int row = view.PosY() + (n / shown.width()) % shown.height();
        view.RedrawHex(column, row);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BenchRedrawHex)->ArgName("level")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const fs::path home = EnterBenchHome("map-view-bench", {"Map", "Maps", "Resources"});
    Scene scene;
    if (!ReadGameFile("Maps\\bench250.map",
                      [&scene](std::istream &in) { return scene._map.Read(in); })) {
        std::fprintf(stderr, "MapViewBench: no Maps/bench250.map in %s\n", XC_BENCH_HOME);
        return 1;
    }
    scene._view = std::make_unique<WholeMapView>(&scene._map);
    scene._view->resize(1920, 1080);
    scene._view->show();
    QApplication::processEvents();
    if (!scene._view->OnCreate()) return 1;
    scene._view->Startup();
    // Blinking would redraw the current hex between the measured runs.
    scene._view->ToggleBlink();
    the_scene = &scene;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    the_scene = nullptr;
    scene._view.reset();
    LeaveBenchHome(home);
    return 0;
}
