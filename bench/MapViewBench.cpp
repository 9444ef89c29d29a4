// The headline, what a player waits for after the view moves: the 250 x 250 battle with its
// units, the first redraw after a jump across the map and after a zoom from the next level, with
// the window's repaint (timed until the X server has taken it, under an X server:
// QT_QPA_PLATFORM=xcb), at every level at 1920 x 1080 and 3840 x 2160, each finding nothing kept
// from before (every kept picture of the terrain and all converted art given back, untimed, before
// it); beside it the same with no terrain ever kept (the view drawn directly, which the headline is
// never to be slower than), with the display settings the program ships, and (cached) jumps to and
// fro between two places with the art and the tiles the moves and the idle time after them kept.
// Then: the map view's back buffer on the shipped 250 x 250 map with the shipped art: a full
// redraw at 1920 x 1080 and 3840 x 2160 at every level, at the oblique levels also from a
// pre-drawn picture of the map; one scroll step of a column and of a row (at the oblique levels a
// full redraw), and the redraw of one hex; the overview of that map; the snapshot of a 200 x 150
// map made by the battle generator. The generated 120 x 120 battle with all its units (about 200
// counters a side) drawn by the whole chain of the forces layers: a full redraw at every level at
// both sizes, and one hex redrawn at level 4; the same battle at levels 0 and 1 with each range
// overlay of the final layer on, in both hex-overlay styles. The sample battle and the 250 x 250
// battle with their units, a full redraw at the same place again and again (the program left idle
// there first, so that at the flat levels the kept tiles hold it) at every level at both sizes and
// a scroll step by the arrow keys' calls, each alone and with the window's repaint; the flat
// levels' full redraws of the 250 x 250 battle also where the kept tiles do not hold the view, and
// with the terrain drawn every time; its flat levels' scroll steps with the buffer's pixels moved
// at every step, and with every step shown by the window's scroll or by a whole repaint. The full
// redraws with the masked pictures copied by their opaque runs and drawn by the painter, in one
// run.
// Offscreen unless asked otherwise; the view is a shown top-level window, as the program's is.

#include "bench/BenchHome.h"
#include "bench/PageCache.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Dib.h"
#include "gr/Draw.h"
#include "gr/JumpMap.h"
#include "src/Ai/Control.h"
#include "src/Base/Map.h"
#include "tools/BattleMaker.h"
#include "tools/ViewSetUp.h"

#include <QApplication>
#include <QGuiApplication>

#if defined(XC_BENCH_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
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

// The scenes, each made when a benchmark first needs it, so that a case run alone holds only
// its own (the snapshot's peak memory is read from the whole process).
Scene *the_scene = nullptr;
Scene *the_battle = nullptr;

bool OpenScene(Scene &scene, const char *map_file = "")
{
    scene._view = std::make_unique<BenchView>(&scene._map);
    scene._view->SetMapFileName(map_file);
    if (!view_set_up::Open(*scene._view, QSize(1920, 1080))) return false;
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

// A battle with its units on the engine the view draws, centred on its fullest hex; one at a
// time, the last one asked for.
struct ForcesScene
{
    view_set_up::Battle _battle;
    HexCoord _centre;
    std::string _scenario;
};
std::unique_ptr<ForcesScene> the_forces;

ForcesScene &Forces(const char *scenario)
{
    if (the_forces != nullptr && the_forces->_scenario == scenario) return *the_forces;
    the_forces.reset();
    auto scene = std::make_unique<ForcesScene>();
    scene->_scenario = scenario;
    if (!view_set_up::Start(scene->_battle, scenario) ||
        !view_set_up::Open(*scene->_battle._view, QSize(1920, 1080))) {
        std::fprintf(stderr, "MapViewBench: no battle %s in %s\n", scenario, XC_BENCH_HOME);
        std::exit(1);
    }
    scene->_battle._view->ToggleBlink();
    scene->_battle._view->SetCurrentHex(-1, -1);
    scene->_centre = panel_scene::FullestHex(scene->_battle._engine);
    the_forces = std::move(scene);
    return *the_forces;
}

// The battle's view at a level and client size, centred on its fullest hex.
AllClientView<Draw> &ForcesAt(int level, int width, int height,
                              const char *scenario = "bench120.scn")
{
    ForcesScene &scene = Forces(scenario);
    auto &view = *scene._battle._view;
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

// The same full redraw with the masked pictures copied by their opaque runs and drawn through
// the painter, alternating which goes first, in one run: both times and their ratio.
void BenchRedrawRunsOrPainter(benchmark::State &state)
{
    BenchView &view = ViewAt(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                             static_cast<int>(state.range(2)));
    // Both draw the terrain every time: the kept terrain picture would copy it for both.
    MapDraw::KeepTerrainPictures(false);
    double runs_s = 0;
    double painter_s = 0;
    bool runs_first = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool runs = (side == 0) == runs_first;
            XCDC::UseOpaqueRuns(runs);
            const auto t0 = std::chrono::steady_clock::now();
            view.RedrawAll();
            const double spent =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            (runs ? runs_s : painter_s) += spent;
        }
        runs_first = !runs_first;
    }
    XCDC::UseOpaqueRuns(true);
    MapDraw::KeepTerrainPictures(true);
    const double n = static_cast<double>(state.iterations());
    state.counters["runs_ms"] = 1000 * runs_s / n;
    state.counters["painter_ms"] = 1000 * painter_s / n;
    state.counters["runs_over_painter"] = runs_s / painter_s;
}
BENCHMARK(BenchRedrawRunsOrPainter)
    ->ArgNames({"level", "width", "height"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {3840}, {2160}})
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
    const Control &engine = the_forces->_battle._engine;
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
            if (!the_forces->_battle._engine._units[x][y].IsEmpty()) hexes.emplace_back(x, y);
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

// What a player waits for: the back buffer drawn, and (repaint 1) the window painted from it
// and the X server done with every request that sent (nothing waits for a server offscreen).
// Run under an X server for the second figure: QT_QPA_PLATFORM=xcb with a screen as large as
// the largest client.
const char *const Battles[] = {"main.scn", "bench250.scn"};

// Under an X server: the offscreen platform may offer the X interface too (for its GL), with no
// connection.
bool UnderX()
{
#if defined(XC_BENCH_XCB) && QT_CONFIG(xcb)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return QGuiApplication::platformName() == QLatin1String("xcb") && x11 != nullptr &&
           x11->connection() != nullptr;
#else
    return false;
#endif
}

// Waits until the X server has done all that was sent to it: one request with an answer, which
// it answers only after the ones before.
void WaitForServer()
{
#if defined(XC_BENCH_XCB) && QT_CONFIG(xcb)
    if (!UnderX()) return;
    xcb_connection_t *connection =
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
#endif
}

void Repaint(XCScroller &view)
{
    view.PaintPending();
    WaitForServer();
}

// The battle's view with its client at the size asked for: a real window takes its new size
// from the server.
AllClientView<Draw> *ShownBattle(benchmark::State &state, int battle, int level, QSize client)
{
    auto &view =
        ForcesAt(level, client.width(), client.height(), Battles[static_cast<size_t>(battle)]);
    for (int tries = 0; view.ClientSize() != client && tries < 100; ++tries) {
        WaitForServer();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (view.ClientSize() != client) {
        state.SkipWithError("the window is smaller than asked for (the screen too small?)");
        return nullptr;
    }
    // As the program does while its start-up dialogs wait: the art files mapped, not read.
    view.PrepareArt();
    view.SetZoomLevel(level, the_forces->_centre._x, the_forces->_centre._y);
    Repaint(view);
    return &view;
}

// The place the next jump goes to: a run of a case goes on from where the run before it stopped
// (the benchmark library runs a case a few times), never to the place it is at.
std::size_t next_place = 0;

// What a move finds kept from before it.
enum class Kept {
    Nothing, // every kept picture, all converted art, what the view learnt of the places it drew
             // and what the drawing layer keeps (texts, lines' pixels) given back, untimed,
             // before the move
    Cached,  // what the moves before it left, with the idle time after each (untimed)
    OnDisk,  // as Nothing, and the art files' pages out of the system's cache too: a level whose
             // art nobody used for a while (the peer draws from the disk as well)
};

// The faults of the process's memory so far (minor and major): a page of fresh memory costs about
// as much as drawing a few thousand pixels on this machine.
long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The view's scroll bars as the program has them (shown as needed: at level 0 the whole of
// bench250 fits 3840 x 2160 and they hide, the client growing by their width) while one lives;
// the benchmarks' view has none otherwise.
class ProgramsBars
{
public:
    explicit ProgramsBars(XCScroller &view)
        : _view(view)
    {
        Set(Qt::ScrollBarAsNeeded);
    }
    ~ProgramsBars() { Set(Qt::ScrollBarAlwaysOff); }
    ProgramsBars(const ProgramsBars &) = delete;
    ProgramsBars &operator=(const ProgramsBars &) = delete;

private:
    void Set(Qt::ScrollBarPolicy policy)
    {
        _view.setHorizontalScrollBarPolicy(policy);
        _view.setVerticalScrollBarPolicy(policy);
        QApplication::processEvents();
    }
    XCScroller &_view;
};

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Whether the case keeps pictures of the terrain (the peer draws without, and puts it back).
bool keep_terrain = true;

// The moves of the headline, bench250 with its units, in a view of the size asked for with the
// program's scroll bars. Move 0, a jump: the view jumps to a hex far from the last (six places
// across the map in turn) and makes it current, as the overview's click does. Move 1, a zoom:
// from the next level (drawn there, and its tiles kept as the idle time keeps them, untimed) to
// this one about the battle's fullest hex, giving back the other level's art and tiles. Each is
// timed with what the program's event loop does after it before its timers (the bars shown or
// hidden, the client resized) and the window's repaint, until the X server has taken it. After each
// move, the peer: the view drawn directly at the same place, finding nothing kept, timed the same
// way.
void MoveShown(benchmark::State &state, Kept kept)
{
    const int level = static_cast<int>(state.range(0));
    const QSize client(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const bool jump = state.range(3) == 0;
    AllClientView<Draw> *view = ShownBattle(state, 1, level, client);
    if (view == nullptr) return;
    const ProgramsBars bars(*view);
    const HexCoord centre = the_forces->_centre;
    const Control &engine = the_forces->_battle._engine;
    const int w = engine.Width();
    // Far apart, each from the one before it, and at every level and size a place of its own
    // (rows 80 to 170 stay apart even where the map's whole width is in view).
    const std::vector<HexCoord> places = {{w / 8, 80},      {7 * w / 8, 170}, {w / 5, 100},
                                          {4 * w / 5, 150}, {w / 2 + 3, 120}, {w / 3, 135}};
    const int other = (level + 1) % 5;
    // Away and back: the picture of the terrain the setting up kept at the centre is dropped.
    view->SetZoomLevel(other, centre._x, centre._y);
    view->SetZoomLevel(level, centre._x, centre._y);
    Repaint(*view);
    int from_picture = 0;
    long faults = 0;
    double fastest = std::numeric_limits<double>::infinity();
    std::vector<double> moved;
    std::vector<double> drawn;
    const auto forget = [view] {
        view->DropKeptPictures();
        view->DropConvertedArt();
        view->ForgetDrawnPlaces();
        XCDC::ForgetKeptDrawing();
    };
    for (auto _ : state) {
        if (!jump) {
            view->SetZoomLevel(other, centre._x, centre._y);
            QApplication::processEvents();
            Repaint(*view);
            // What the program keeps after a while at a level: what the zoom gives back.
            view->FillKeptPicture();
            // What a freshly started program has not learnt yet (the zoom gives none of it back).
            view->ForgetDrawnPlaces();
            XCDC::ForgetKeptDrawing();
        } else if (kept != Kept::Cached) {
            forget();
        }
        if (kept == Kept::OnDisk) DropFromPageCache("Map");
        const long faults_before = PageFaults();
        const auto t0 = std::chrono::steady_clock::now();
        if (jump) {
            // Cached, to and fro between two places, whose tiles the view keeps both.
            const std::size_t count = kept == Kept::Cached ? 2 : places.size();
            const HexCoord to = places[next_place++ % count];
            view->JumpTo(view->HexCentre(to._x, to._y));
        } else {
            view->SetZoomLevel(level, centre._x, centre._y);
        }
        // What the event loop does next, as it does it: the events posted (the scroll bars'
        // show or hide, the window's update), then the repaint; its timers after that, untimed.
        QCoreApplication::sendPostedEvents();
        Repaint(*view);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        QApplication::processEvents();
        state.SetIterationTime(seconds);
        moved.push_back(seconds);
        fastest = std::min(fastest, seconds);
        faults += PageFaults() - faults_before;
        from_picture += view->TerrainFromPicture() ? 1 : 0;
        if (kept == Kept::Cached) {
            // What the program does when left alone after the move.
            view->FillKeptPicture();
            continue;
        }
        // The peer: the view drawn directly where the move left it.
        forget();
        if (kept == Kept::OnDisk) DropFromPageCache("Map");
        MapDraw::KeepTerrainPictures(false);
        const auto d0 = std::chrono::steady_clock::now();
        view->RedrawAll();
        view->UpdateViewport();
        Repaint(*view);
        drawn.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - d0).count());
        MapDraw::KeepTerrainPictures(keep_terrain);
    }
    view->SetCurrentHex(-1, -1);
    const double n = static_cast<double>(state.iterations());
    if (!drawn.empty()) {
        // Side by side in the same run: the move against the view drawn directly.
        state.counters["drawn_ms"] = Median(drawn) * 1000;
        state.counters["over_drawn"] = Median(moved) / Median(drawn);
    }
    // Copied from a kept picture, and the page faults of a move, on average.
    state.counters["from_picture"] = from_picture / n;
    state.counters["faults"] = static_cast<double>(faults) / n;
    // On a shared machine the fastest move is the one least disturbed: compares builds when the
    // medians drift with the load.
    state.counters["fastest_ms"] = fastest * 1000;
    state.counters["under_x"] = UnderX() ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
}

// The headline: the first redraw after the view moves, what a player meets the first time at a
// place: nothing the runs before kept stands in for it.
void BenchBattleMoveShown(benchmark::State &state)
{
    MoveShown(state, Kept::Nothing);
}
BENCHMARK(BenchBattleMoveShown)
    ->ArgNames({"level", "width", "height", "move"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}, {0, 1}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {3840}, {2160}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The headline's moves to a level whose art files' pages the system's cache no longer holds:
// both the move and the view drawn directly read the art from the disk.
void BenchBattleMoveShownFromDisk(benchmark::State &state)
{
    MoveShown(state, Kept::OnDisk);
}
BENCHMARK(BenchBattleMoveShownFromDisk)
    ->ArgNames({"level", "width", "height", "move"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}, {0, 1}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {3840}, {2160}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same moves with no picture of the terrain kept at all, the terrain drawn at every redraw:
// the view drawn directly, which the headline is never to be slower than.
void BenchBattleMoveShownDrawn(benchmark::State &state)
{
    keep_terrain = false;
    MapDraw::KeepTerrainPictures(false);
    MoveShown(state, Kept::Nothing);
    MapDraw::KeepTerrainPictures(true);
    keep_terrain = true;
}
BENCHMARK(BenchBattleMoveShownDrawn)
    ->ArgNames({"level", "width", "height", "move"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}, {0, 1}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {3840}, {2160}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The headline's moves with the map's display settings as the program ships them (hex outlines,
// labels with their white halo, slope marks, bases, leaders on top, carnage), which the view
// above leaves off: the first picture a player with the shipped settings meets.
void BenchBattleMoveShownShipped(benchmark::State &state)
{
    AllClientView<Draw> *view =
        ShownBattle(state, 1, static_cast<int>(state.range(0)),
                    QSize(static_cast<int>(state.range(1)), static_cast<int>(state.range(2))));
    if (view == nullptr) return;
    // Every setting it changes is put back as it was when the case ends, so that no case run
    // after it in the same process draws with them.
    struct Shipped
    {
        struct Settings
        {
            bool _outlines;
            bool _slopes;
            bool _labels;
            bool _alt_labels;
            bool _bases;
            bool _leaders_on_top;
            bool _carnage;
        };
        explicit Shipped(Draw &view)
            : _view(view)
            , _was{view.Outlines(), view.Slopes(),       view.Labels(), view.AltLabels(),
                   view.Bases(),    view.LeadersOnTop(), view.Carnage()}
        {
            Set({true, true, true, true, true, true, true});
        }
        ~Shipped() { Set(_was); }
        void Set(const Settings &settings)
        {
            if (_view.Outlines() != settings._outlines) _view.ToggleOutlines();
            if (_view.Slopes() != settings._slopes) _view.ToggleSlopes();
            _view.SetLabels(settings._labels, false);
            _view.SetAltLabels(settings._alt_labels);
            _view.SetBases(settings._bases);
            _view.SetLeadersOnTop(settings._leaders_on_top);
            _view.SetCarnage(settings._carnage);
        }
        Draw &_view;
        Settings _was;
    };
    const Shipped shipped(*view);
    MoveShown(state, Kept::Nothing);
}
BENCHMARK(BenchBattleMoveShownShipped)
    ->ArgNames({"level", "width", "height", "move"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}, {0, 1}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {3840}, {2160}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Cached: jumps to and fro between two of the places with what the moves before kept and the
// program's idle time after each (the art of the level, and at the flat levels the tiles of both
// places: every jump from the third on copies its terrain). A zoom gives back the art and the
// tiles of the level it leaves: it finds nothing kept, as in the headline.
void BenchBattleMoveShownCached(benchmark::State &state)
{
    MoveShown(state, Kept::Cached);
}
BENCHMARK(BenchBattleMoveShownCached)
    ->ArgNames({"level", "width", "height", "move"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}, {0}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {3840}, {2160}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A full redraw of the battle with its units, and with the repaint, again and again at one place
// (cached: after the idle time there).
void BenchBattleShown(benchmark::State &state)
{
    const int level = static_cast<int>(state.range(0));
    const QSize client(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const bool repaint = state.range(3) != 0;
    AllClientView<Draw> *view = ShownBattle(state, static_cast<int>(state.range(4)), level, client);
    if (view == nullptr) return;
    // The program left idle at the place: the tiles its client shows are kept.
    view->FillKeptPicture();
    for (auto _ : state) {
        view->RedrawAll();
        if (repaint) Repaint(*view);
    }
    state.counters["under_x"] = UnderX() ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BenchBattleShown)
    ->ArgNames({"level", "width", "height", "repaint", "battle"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}, {0, 1}, {0}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {3840}, {2160}, {0, 1}, {0}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}, {0, 1}, {1}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {3840}, {2160}, {0, 1}, {1}})
    ->Unit(benchmark::kMillisecond);

// The same full redraws of bench250 at the flat levels with the terrain drawn every time, as
// before the view kept a picture of it: the figure to compare with.
void BenchBattleShownDrawn(benchmark::State &state)
{
    MapDraw::KeepTerrainPictures(false);
    BenchBattleShown(state);
    MapDraw::KeepTerrainPictures(true);
}
BENCHMARK(BenchBattleShownDrawn)
    ->ArgNames({"level", "width", "height", "repaint", "battle"})
    ->ArgsProduct({{0, 1, 2}, {1920}, {1080}, {0, 1}, {1}})
    ->ArgsProduct({{0, 1, 2}, {3840}, {2160}, {0, 1}, {1}})
    ->Unit(benchmark::kMillisecond);

// The same full redraws of bench250 at the flat levels where the kept terrain picture does not
// hold the view: before each the view moves a column (or, where the map's width is all in view, a
// row) to or fro without drawing, as a jump would leave it, so that every redraw draws its terrain
// and takes the map's fingerprint.
void BenchBattleMovedShownOnce(benchmark::State &state)
{
    const int level = static_cast<int>(state.range(0));
    const QSize client(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const bool repaint = state.range(3) != 0;
    AllClientView<Draw> *view = ShownBattle(state, 1, level, client);
    if (view == nullptr) return;
    // Across, or down where the map's width is all in view; between two places beside the one a
    // case before may have left a picture of.
    const bool across = view->MaxX() > 0;
    const int at = across ? view->PosX() : view->PosY();
    const int way = at + 2 <= (across ? view->MaxX() : view->MaxY()) ? 1 : -1;
    const int from = at + way;
    const int to = at + 2 * way;
    if (to < 0) {
        state.SkipWithError("the whole map is in view: nowhere to move");
        return;
    }
    bool moved = false;
    for (auto _ : state) {
        moved = !moved;
        if (across)
            view->SetPositionX(moved ? to : from);
        else
            view->SetPositionY(moved ? to : from);
        view->RedrawAll();
        if (repaint) Repaint(*view);
    }
    if (view->TerrainFromPicture()) state.SkipWithError("the terrain came from the picture");
    state.counters["under_x"] = UnderX() ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
}
void BenchBattleMovedShown(benchmark::State &state)
{
    BenchBattleMovedShownOnce(state);
}
BENCHMARK(BenchBattleMovedShown)
    ->ArgNames({"level", "width", "height", "repaint"})
    ->ArgsProduct({{0, 1, 2}, {1920}, {1080}, {0, 1}})
    ->ArgsProduct({{0, 1, 2}, {3840}, {2160}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One scroll step of the battle (axis 0 a column, 1 a row) as the arrow keys make it, to and fro
// about the map's middle, with the repaint (at the oblique levels the line steps leave it to the
// next paint, which is counted here as the step's).
void BenchBattleScrollShown(benchmark::State &state)
{
    const int level = static_cast<int>(state.range(0));
    const bool columns = state.range(1) == 0;
    const bool repaint = state.range(2) != 0;
    AllClientView<Draw> *view =
        ShownBattle(state, static_cast<int>(state.range(3)), level, QSize(1920, 1080));
    if (view == nullptr) return;
    const Control &engine = the_forces->_battle._engine;
    view->SetZoomLevel(level, engine.Width() / 2, engine.Height() / 2);
    Repaint(*view);
    const QPoint start(view->PosX(), view->PosY());
    auto step = [&](bool forward) {
        if (columns)
            forward ? view->ScrollRight() : view->ScrollLeft();
        else
            forward ? view->ScrollDown() : view->ScrollUp();
    };
    step(true);
    const bool moved = QPoint(view->PosX(), view->PosY()) != start;
    step(false);
    Repaint(*view);
    if (!moved) {
        state.SkipWithError("the whole map is in view: nothing to scroll");
        return;
    }
    bool forward = true;
    for (auto _ : state) {
        step(forward);
        forward = !forward;
        if (repaint) Repaint(*view);
    }
    if (QPoint(view->PosX(), view->PosY()) != start && forward)
        state.SkipWithError("the view did not come back: no room to scroll");
    state.counters["under_x"] = UnderX() ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BenchBattleScrollShown)
    ->ArgNames({"level", "axis", "repaint", "battle"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {0, 1}, {0}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {0, 1}, {1}})
    ->Unit(benchmark::kMicrosecond);

// The flat levels' scroll steps of bench250 with the buffer's pixels moved at every step, as
// before the buffer lay in memory with room around it: the figure to compare with.
void BenchBattleScrollInPlace(benchmark::State &state)
{
    XCDeviceBitmap::UseRoom(false);
    BenchBattleScrollShown(state);
    XCDeviceBitmap::UseRoom(true);
}
BENCHMARK(BenchBattleScrollInPlace)
    ->ArgNames({"level", "axis", "repaint", "battle"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}, {1}})
    ->Unit(benchmark::kMicrosecond);

// The flat levels' scroll steps of bench250 with every step shown by the window system's scroll
// of the window's pixels and only the strip painted, as before (show:0), and with every step
// painted whole from the buffer (show:1): the figures to compare with.
void BenchBattleScrollShownAs(benchmark::State &state)
{
    XCScroller::SetStepShow(state.range(4) == 0 ? XCScroller::StepShow::WindowScroll
                                                : XCScroller::StepShow::PaintWhole);
    BenchBattleScrollShown(state);
    XCScroller::SetStepShow(XCScroller::StepShow::ByAxis);
}
BENCHMARK(BenchBattleScrollShownAs)
    ->ArgNames({"level", "axis", "repaint", "battle", "show"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}, {1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The data of an overlay around the battle's fullest hex, which is current: its commander with
// the widest command, the hexes its first unit can reach, and the hexes within a rifle's range.
void SetOverlay(Draw &view, int kind)
{
    Control &engine = the_forces->_battle._engine;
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

// The outlined overlays with every line drawn by the painter, as before the drawing layer wrote
// solid lines from their steps' pixels: the same pictures, for comparing the two.
void BenchOverlayRedrawAllPainter(benchmark::State &state)
{
    XCDC::UseLineStamps(false);
    BenchOverlayRedrawAll(state);
    XCDC::UseLineStamps(true);
}
BENCHMARK(BenchOverlayRedrawAllPainter)
    ->ArgNames({"level", "overlay", "style"})
    ->ArgsProduct({{0, 1}, {1, 2}, {1}})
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
    for (const char *map : {"bench250.map", "bench120.map", "harrow.map"})
        fs::create_symlink(fs::path(XC_BENCH_HOME) / "Maps" / map, home / "Maps" / map);
    if (!WritePicture(home / "Maps" / "bench250%100.bmp")) {
        std::fprintf(stderr, "MapViewBench: cannot write the pre-drawn picture\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (Scene *scene : {the_scene, the_battle})
        if (scene != nullptr) scene->_view.reset();
    the_forces.reset();
    the_scene = nullptr;
    the_battle = nullptr;
    LeaveBenchHome(home);
    return 0;
}
