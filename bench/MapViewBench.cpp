// The map view's back buffer on the shipped 250 x 250 map with the shipped art: a full redraw at
// 1920 x 1080 and 3840 x 2160 at every level, at the oblique levels also from a pre-drawn
// picture of the map; one scroll step of a column and of a row (at the oblique levels a full
// redraw), and the redraw of one hex; the overview of that map; the snapshot of a 200 x 150 map
// made by the battle generator. The generated 120 x 120 battle with all its units (about 200
// counters a side) drawn by the whole chain of the forces layers: a full redraw at every level at
// both sizes, and one hex redrawn at level 4; the same battle at levels 0 and 1 with each range
// overlay of the final layer on, in both hex-overlay styles. Offscreen; the view is a shown
// top-level window, as the program's is.

#include "bench/BenchHome.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Dib.h"
#include "gr/Draw.h"
#include "gr/JumpMap.h"
#include "src/Ai/Control.h"
#include "src/Base/Map.h"
#include "tools/BattleMaker.h"
#include "tools/PanelScene.h"
#include "tools/WholeMapView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int MapCentre = 125;
constexpr unsigned SnapshotSeed = 29;
// The pre-drawn picture covers the top-left corner of the map: what the largest client shows at
// level 3, where it is drawn 55 / 111 across and half down.
constexpr int PictureWidth = 3840 * 111 / 55 + 1;
constexpr int PictureHeight = 2160 * 2;

// The view, with the overview, the hexes each redraw visits and the map's file name in reach.
class BenchView : public AllClientView<JumpMap>
{
public:
    using AllClientView<JumpMap>::AllClientView;
    using JumpMap::BuildOverview;
    using MapDraw::TerrainRange;
    void SetMapFileName(const char *name) { _map_file_name = name; }
};

struct Scene
{
    Map _map;
    std::unique_ptr<BenchView> _view;
};

// The battle with its units, on the engine the view draws.
struct ForcesScene
{
    Control _engine;
    std::unique_ptr<AllClientView<Draw>> _view;
    HexCoord _centre;
};

// The scenes, each made when a benchmark first needs it, so that a case run alone holds only
// its own (the snapshot's peak memory is read from the whole process).
Scene *the_scene = nullptr;
Scene *the_battle = nullptr;
ForcesScene *the_forces = nullptr;

bool OpenScene(Scene &scene, const char *map_file = "")
{
    scene._view = std::make_unique<BenchView>(&scene._map);
    scene._view->SetMapFileName(map_file);
    scene._view->resize(1920, 1080);
    scene._view->show();
    QApplication::processEvents();
    if (!scene._view->OnCreate()) return false;
    scene._view->Startup();
    // Blinking would redraw the current hex between the measured runs.
    scene._view->ToggleBlink();
    return true;
}

Scene &Bench250()
{
    static Scene scene;
    if (the_scene == nullptr) {
        if (!ReadGameFile("Maps\\bench250.map",
                          [](std::istream &in) { return scene._map.Read(in); }) ||
            !OpenScene(scene, "bench250.map")) {
            std::fprintf(stderr, "MapViewBench: no Maps/bench250.map in %s\n", XC_BENCH_HOME);
            std::exit(1);
        }
        the_scene = &scene;
    }
    return *the_scene;
}

// The battle generator's 200 x 150 map, with a fixed seed.
Scene &Battle200()
{
    static Scene scene;
    if (the_battle == nullptr) {
        std::ifstream pdt("Data/harrow.pdt", std::ios::binary);
        std::ostringstream source;
        source << pdt.rdbuf();
        battle_maker::Recipe recipe;
        recipe._width = 200;
        recipe._height = 150;
        recipe._seed = SnapshotSeed;
        battle_maker::Maker maker(recipe);
        battle_maker::Made made;
        std::string error;
        std::istringstream map_text;
        if (maker.Make(source.str(), made, error)) map_text.str(made._map);
        if (!error.empty() || !scene._map.Read(map_text) || !OpenScene(scene)) {
            std::fprintf(stderr, "MapViewBench: no battle map: %s\n", error.c_str());
            std::exit(1);
        }
        the_battle = &scene;
    }
    return *the_battle;
}

// The generated 120 x 120 battle, both sides played by hand without fog of war, its units shown.
ForcesScene &Forces120()
{
    static ForcesScene scene;
    if (the_forces == nullptr) {
        if (!panel_scene::Start(scene._engine, "bench120.scn")) {
            std::fprintf(stderr, "MapViewBench: no bench120 battle in %s\n", XC_BENCH_HOME);
            std::exit(1);
        }
        _game_ready = true;
        scene._view = std::make_unique<AllClientView<Draw>>(&scene._engine);
        scene._view->resize(1920, 1080);
        scene._view->show();
        QApplication::processEvents();
        if (!scene._view->OnCreate()) std::exit(1);
        scene._view->Startup();
        scene._view->ToggleBlink();
        scene._view->SetCurrentHex(-1, -1);
        scene._centre = panel_scene::FullestHex(scene._engine);
        the_forces = &scene;
    }
    return *the_forces;
}

// The battle's view at a level and client size, centred on its fullest hex.
AllClientView<Draw> &ForcesAt(int level, int width, int height)
{
    ForcesScene &scene = Forces120();
    auto &view = *scene._view;
    if (view.ClientSize() != QSize(width, height)) {
        view.resize(width, height);
        QApplication::processEvents();
    }
    view.SetZoomLevel(level, scene._centre._x, scene._centre._y);
    return view;
}

// The view at a level and client size, centred on a hex, by default the middle of the map.
BenchView &ViewAt(int level, int width, int height, int centre = MapCentre)
{
    BenchView &view = *Bench250()._view;
    if (view.ClientSize() != QSize(width, height)) {
        view.resize(width, height);
        QApplication::processEvents();
    }
    view.SetZoomLevel(level, centre, centre);
    return view;
}

int HexesShown(const BenchView &view)
{
    const QSize client = view.ClientSize();
    const int ox = view.ViewOriginX();
    const int oy = view.ViewOriginY();
    const HexRange range = view.TerrainRange({ox, oy, ox + client.width(), oy + client.height()});
    return range._columns * range._rows;
}

void BenchRedrawAll(benchmark::State &state)
{
    BenchView &view = ViewAt(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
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
    ->Args({3, 1920, 1080})
    ->Args({4, 1920, 1080})
    ->Args({3, 3840, 2160})
    ->Args({4, 3840, 2160})
    ->Unit(benchmark::kMillisecond);

// The battle with all its units (units 1), or its terrain alone (units 0: as before a battle is
// ready), for the forces' share; counters in view.
void BenchForcesRedrawAll(benchmark::State &state)
{
    auto &view = ForcesAt(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                          static_cast<int>(state.range(2)));
    _game_ready = state.range(3) != 0;
    for (auto _ : state) {
        view.RedrawAll();
        benchmark::DoNotOptimize(view.BackBuffer());
    }
    _game_ready = true;
    const QSize client = view.ClientSize();
    const HexRange range = view.VisibleHexRange(view.ViewOriginX(), view.ViewOriginY(),
                                                client.width(), client.height());
    int counters = 0;
    const Control &engine = the_forces->_engine;
    for (int x = range._column; x < range._column + range._columns; ++x)
        for (int y = range._row; y < range._row + range._rows; ++y)
            counters += engine._units[x][y].Count();
    state.counters["counters"] = counters;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BenchForcesRedrawAll)
    ->ArgNames({"level", "width", "height", "units"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}, {0, 1}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {3840}, {2160}, {1}})
    ->Unit(benchmark::kMillisecond);

// One hex of the battle redrawn at level 4, as after a unit moves, cycling over the hexes that
// hold units in view.
void BenchForcesRedrawHex(benchmark::State &state)
{
    auto &view = ForcesAt(4, 1920, 1080);
    const QSize shown = view.VisibleHexCount();
    std::vector<HexCoord> hexes;
    for (int x = view.PosX(); x < view.PosX() + shown.width(); ++x)
        for (int y = view.PosY(); y < view.PosY() + shown.height(); ++y)
            if (!the_forces->_engine._units[x][y].IsEmpty()) hexes.emplace_back(x, y);
    if (hexes.empty()) {
        state.SkipWithError("no units in view");
        return;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        const HexCoord hex = hexes[n++ % hexes.size()];
        view.RedrawHex(hex._x, hex._y);
    }
    state.counters["hexes"] = static_cast<double>(hexes.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BenchForcesRedrawHex)->Unit(benchmark::kMicrosecond);

// The data of an overlay around the battle's fullest hex, which is current: its commander with
// the widest command, the hexes its first unit can reach, and the hexes within a rifle's range.
void SetOverlay(Draw &view, int kind)
{
    Control &engine = the_forces->_engine;
    const HexCoord centre = the_forces->_centre;
    view.ClearRangeHighlight();
    view.SetCurrentHex(centre._x, centre._y);
    if (kind == Draw::RangeNone) {
        view.RedrawAll();
        return;
    }
    view.ToggleRangeHighlight(kind);
    const HexStack &stack = engine._units[centre._x][centre._y];
    const Counter *leader = nullptr;
    const Counter *unit = nullptr;
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next) {
        const Counter &c = node->_value;
        if (c.IsLeader()) {
            if (leader == nullptr ||
                engine.CommandRange(c, false) > engine.CommandRange(*leader, false))
                leader = &c;
        } else if (unit == nullptr) {
            unit = &c;
        }
    }
    constexpr int FireReach = 6;
    List<HexCoord> hexes;
    switch (kind) {
    case Draw::RangeCommand:
        view.SetCommandRange(leader != nullptr ? *leader : Counter(), centre._x, centre._y);
        break;
    case Draw::RangeReachable: {
        List<PathHex> reach;
        if (unit != nullptr) engine.ReachableHexes(centre._x, centre._y, *unit, reach);
        for (const auto *node = reach.Head(); node != nullptr; node = node->_next)
            hexes.Append(HexCoord(node->_value._x, node->_value._y));
        view.SetReachableHexes(hexes);
        break;
    }
    case Draw::RangeFire:
        for (int x = centre._x - FireReach; x <= centre._x + FireReach; ++x)
            for (int y = centre._y - FireReach; y <= centre._y + FireReach; ++y)
                if (engine.IsOnMap(x, y) && HexDistance(centre._x, centre._y, x, y) <= FireReach)
                    hexes.Append(HexCoord(x, y));
        view.SetFireRange(hexes);
        break;
    default:
        view.RedrawAll();
        break;
    }
}

// The battle at 1920 x 1080 with an overlay on (0 none, 1 visible hexes, 2 command range,
// 4 reachable hexes, 5 fire range) in a style (0 shading, 1 outline); hexes listed by the
// overlay's data.
void BenchOverlayRedrawAll(benchmark::State &state)
{
    auto &view = ForcesAt(static_cast<int>(state.range(0)), 1920, 1080);
    const int kind = static_cast<int>(state.range(1));
    _hex_highlight_type = static_cast<int>(state.range(2));
    SetOverlay(view, kind);
    for (auto _ : state) {
        view.RedrawAll();
        benchmark::DoNotOptimize(view.BackBuffer());
    }
    state.counters["listed"] = kind == Draw::RangeReachable ? view.ReachableHexes().Count()
                               : kind == Draw::RangeFire    ? view.FireRangeHexes().Count()
                                                            : 0;
    state.SetItemsProcessed(state.iterations());
    view.ClearRangeHighlight();
    view.SetCurrentHex(-1, -1);
    _hex_highlight_type = 0;
}
BENCHMARK(BenchOverlayRedrawAll)
    ->ArgNames({"level", "overlay", "style"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The oblique levels from the pre-drawn picture, at the map's top-left corner, which it covers.
void BenchRedrawPredrawn(benchmark::State &state)
{
    BenchView &view = ViewAt(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                             static_cast<int>(state.range(2)), 0);
    if (!view.HasPredrawn()) {
        state.SkipWithError("no pre-drawn picture");
        return;
    }
    view.SetHandDrawn3DMap(true);
    for (auto _ : state) {
        view.RedrawAll();
        benchmark::DoNotOptimize(view.BackBuffer());
    }
    view.SetHandDrawn3DMap(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BenchRedrawPredrawn)
    ->ArgNames({"level", "width", "height"})
    ->Args({3, 1920, 1080})
    ->Args({4, 1920, 1080})
    ->Args({3, 3840, 2160})
    ->Args({4, 3840, 2160})
    ->Unit(benchmark::kMillisecond);

// One step of a column (axis 0) or a row (axis 1), to and fro: the shifted copy of the buffer and
// the exposed strip, at the oblique levels a full redraw.
void BenchScrollStep(benchmark::State &state)
{
    BenchView &view = ViewAt(static_cast<int>(state.range(0)), 1920, 1080);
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
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMicrosecond);

// One hex redrawn, as after every change of a hex, cycling over the hexes in view.
void BenchRedrawHex(benchmark::State &state)
{
    BenchView &view = ViewAt(static_cast<int>(state.range(0)), 1920, 1080);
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
BENCHMARK(BenchRedrawHex)
    ->ArgName("level")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond);

// The whole map into a PNG file at a level: time, and the process's peak resident size, which
// is the case's own when it runs alone (--benchmark_filter).
void BenchSaveSnapshot(benchmark::State &state)
{
    BenchView &view = *Battle200()._view;
    const int level = static_cast<int>(state.range(0));
    view.SetZoomLevel(level, 100, 75);
    const std::string file = (fs::current_path() / "snapshot.png").string();
    constexpr double KilobytesPerMegabyte = 1024.0;
    rusage usage{};
    // The view with its art and buffer, before any snapshot.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["view_MB"] = static_cast<double>(usage.ru_maxrss) / KilobytesPerMegabyte;
    for (auto _ : state) {
        const String failure = view.SaveSnapshot(file);
        if (!failure.IsEmpty()) state.SkipWithError(failure.Text());
    }
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / KilobytesPerMegabyte;
    state.counters["Mpixels"] =
        static_cast<double>(view.MapPixelWidth()) * view.MapPixelHeight() / 1e6;
    state.counters["file_MB"] =
        static_cast<double>(fs::file_size(file)) / (KilobytesPerMegabyte * KilobytesPerMegabyte);
    state.SetItemsProcessed(state.iterations() * view.MapPixelHeight());
}
BENCHMARK(BenchSaveSnapshot)
    ->ArgName("level")
    ->Arg(4)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The overview of the 250 x 250 map at the jump dialog's largest size.
void BenchBuildOverview(benchmark::State &state)
{
    BenchView &view = ViewAt(1, 1920, 1080);
    for (auto _ : state) {
        view.BuildOverview(640, 480);
        benchmark::DoNotOptimize(view.Overview());
    }
    state.SetItemsProcessed(state.iterations() * 250 * 250);
}
BENCHMARK(BenchBuildOverview)->Unit(benchmark::kMillisecond);

// A picture of some texture, 24 bits a pixel, as a pre-drawn map picture would be.
bool WritePicture(const fs::path &path)
{
    Dib dib(PictureWidth, PictureHeight, 0);
    if (dib.IsEmpty()) return false;
    for (int y = 0; y < PictureHeight; ++y) {
        unsigned char *row = dib.Bits() + static_cast<std::ptrdiff_t>(y) * dib.RowBytes();
        for (int x = 0; x < PictureWidth; ++x) {
            row[3 * x] = static_cast<unsigned char>(x ^ y);
            row[3 * x + 1] = static_cast<unsigned char>(x + y);
            row[3 * x + 2] = static_cast<unsigned char>(x * y >> 4);
        }
    }
    return dib.WriteFile(path.string().c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const fs::path home =
        EnterBenchHome("map-view-bench", {"Map", "Resources", "Data", "OOBs", "Scenarios"});
    // A folder of maps of its own, which the pre-drawn picture joins.
    fs::create_directories(home / "Maps");
    for (const char *map : {"bench250.map", "bench120.map"})
        fs::create_symlink(fs::path(XC_BENCH_HOME) / "Maps" / map, home / "Maps" / map);
    if (!WritePicture(home / "Maps" / "bench250%100.bmp")) {
        std::fprintf(stderr, "MapViewBench: cannot write the pre-drawn picture\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (Scene *scene : {the_scene, the_battle})
        if (scene != nullptr) scene->_view.reset();
    if (the_forces != nullptr) the_forces->_view.reset();
    the_scene = nullptr;
    the_battle = nullptr;
    the_forces = nullptr;
    LeaveBenchHome(home);
    return 0;
}
