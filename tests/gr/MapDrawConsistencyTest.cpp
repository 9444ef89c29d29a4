// Every partial redraw leaves the buffer as a full redraw would: scroll steps (the shifted copy
// and the exposed strip, or at the oblique levels a full redraw), blink ticks, a new current hex,
// hex messages, a changed hex redrawn alone and any sub-rectangle; on the sample battle at each
// flat level and on a map of steep hills at the oblique ones (hex by hex and from a pre-drawn
// picture), two window sizes, the shipped and the probe art, and with the overlays on (outlines,
// contours, coordinates, labels with the compass). And the ground cells tile: an all-Clear map
// shows no margin black inside its hexes. The pictures of the terrain a view keeps, of its client
// or of the whole map, filled when the program is idle, equal the terrain drawn anew after every
// change and move.

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/vulm/lib/Dib.h"
#include "tests/gr/MapViewKit.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace {

struct ConsistencyCase
{
    HomeArt _art;
    int _level;
    QSize _client;
    bool _overlays = false;
    bool _predrawn = false; // the oblique levels from a picture of the map
};

std::string CaseName(const ConsistencyCase &c)
{
    return std::string(c._art == HomeArt::Normal ? "Shipped" : "Probe") + "Level" +
           std::to_string(c._level) + "Client" + std::to_string(c._client.width()) + "x" +
           std::to_string(c._client.height()) + (c._overlays ? "Overlays" : "") +
           (c._predrawn ? "Picture" : "");
}

std::vector<ConsistencyCase> ConsistencyCases()
{
    std::vector<ConsistencyCase> cases;
    for (HomeArt art : {HomeArt::Normal, HomeArt::Probe})
        for (int level : {0, 1, 2, 3, 4})
            for (QSize client : {QSize(200, 150), QSize(257, 181)})
                cases.push_back({art, level, client});
    for (HomeArt art : {HomeArt::Normal, HomeArt::Probe})
        for (int level : {0, 1, 2, 3, 4})
            cases.push_back({art, level, QSize(257, 181), true});
    for (int level : {3, 4})
        for (bool overlays : {false, true})
            cases.push_back({HomeArt::Probe, level, QSize(257, 181), overlays, true});
    return cases;
}

// A picture whose every pixel differs from its neighbours', wider than whole periods of 111
// columns, so that a stretch that samples other pixels for a part than for the whole shows.
void WritePicture(const std::string &path)
{
    constexpr int Width = 2050;
    constexpr int Height = 1101;
    Dib dib(Width, Height, 0);
    ASSERT_FALSE(dib.IsEmpty());
    for (int y = 0; y < Height; ++y) {
        unsigned char *row = dib.Bits() + (Height - 1 - y) * dib.RowBytes();
        for (int x = 0; x < Width; ++x) {
            row[3 * x] = static_cast<unsigned char>(x);
            row[3 * x + 1] = static_cast<unsigned char>(y);
            row[3 * x + 2] = static_cast<unsigned char>(x * 7 + y * 13);
        }
    }
    ASSERT_TRUE(dib.WriteFile(path.c_str()));
}

class Consistency : public ::testing::TestWithParam<ConsistencyCase>
{
protected:
    void SetUp() override
    {
        _home.Enter("consistency", GetParam()._art);
        if (GetParam()._level >= 3) {
            _map = HillyMap();
        } else {
            ASSERT_TRUE(ReadGameFile("Maps\\harrow.map",
                                     [this](std::istream &in) { return _map.Read(in); }));
        }
        // Two map-label symbols in view, one between hexes.
        _map.Labels().Append(MapLabel(9.5, 6.5, 1, 1, "Mill", 3));
        _map.Labels().Append(MapLabel(11.0, 8.0, 1, 1, "Church", 5));
        // Labels of every alignment and a large one, some reaching over the view's edges.
        _map.Labels().Append(MapLabel(8.2, 6.0, 2, 0, "Harrow Mill Road", 1));
        _map.Labels().Append(MapLabel(12.5, 9.5, 4, 2, "Long Ridge", 2));
        _map.Labels().Append(MapLabel(6.5, 4.2, 0, 1, "Ford", 0));
        _view = std::make_unique<TestView>(&_map);
        if (GetParam()._predrawn) {
            WritePicture((_home.Path() / "Maps" / "hilly%100.bmp").string());
            _view->SetMapFileName("hilly.map");
            _view->SetHandDrawn3DMap(true);
        }
        OpenView(*_view, GetParam()._client.width(), GetParam()._client.height());
        ASSERT_EQ(_view->HasPredrawn(), GetParam()._predrawn);
        ASSERT_TRUE(_view->SetZoomLevel(GetParam()._level, 10, 7));
        if (GetParam()._overlays) {
            _view->ToggleOutlines();
            _view->ToggleContours();
            _view->ToggleCoordinates();
            _view->SetLabels(true, true);
            _view->SetHexMessage("Range: 4", 10, 6);
        }
        _view->SetCurrentHex(9, 7);
    }
    void TearDown() override
    {
        _view.reset();
        _home.Leave();
    }

    // The buffer after the partial redraws against a full redraw at the same place.
    void ExpectAsFullRedraw(const char *what)
    {
        const QImage partial = _view->Client();
        _view->RedrawAll();
        EXPECT_EQ(Difference(partial, _view->Client()), "") << what;
    }

    QApplication &_app = TestApplication();
    GameHome _home;
    Map _map;
    std::unique_ptr<TestView> _view;
};

TEST_P(Consistency, ScrollStepsEqualAFullRedraw)
{
    ASSERT_GT(_view->PosX(), 0);
    ASSERT_LT(_view->PosX(), _view->MaxX());
    ASSERT_GT(_view->PosY(), 0);
    ASSERT_LT(_view->PosY(), _view->MaxY());
    _view->RedrawAll();
    ScrollEachWay(*_view, [this](const char *what) { ExpectAsFullRedraw(what); });
    // Two steps at once in one axis: one shifted copy of two columns.
    _view->ScrollTo(_view->PosX() + 2, _view->PosY());
    ExpectAsFullRedraw("two columns");
}

TEST_P(Consistency, BlinkTicksAndANewCurrentHexEqualAFullRedraw)
{
    _view->OnBlinkTimer();
    ExpectAsFullRedraw("hidden");
    _view->OnBlinkTimer();
    ExpectAsFullRedraw("shown");
    _view->SetCurrentHex(10, 8);
    ExpectAsFullRedraw("moved");
    _view->OnBlinkTimer();
    _view->SetCurrentHex(11, 6);
    ExpectAsFullRedraw("moved while hidden");
}

// Ticks one after the other put back the pictures the first took: the buffer stays as a full
// redraw draws it, in either phase.
TEST_P(Consistency, BlinkTicksInARowEqualAFullRedraw)
{
    for (int round = 0; round < 2; ++round) {
        for (int tick = 0; tick < 3; ++tick)
            _view->OnBlinkTimer();
        ExpectAsFullRedraw(_view->BlinkPhase() ? "shown" : "hidden");
    }
}

TEST_P(Consistency, HexMessagesEqualAFullRedraw)
{
    _view->SetHexMessage("A long message over several hexes of the map", 9, 7);
    ExpectAsFullRedraw("long");
    _view->SetHexMessage("Range: 3", 11, 8);
    ExpectAsFullRedraw("short elsewhere");
    // At the map's left edge the text moves right, beyond what its length alone would clear.
    _view->ScrollTo(0, _view->PosY());
    _view->SetHexMessage("A message moved right where the map begins: long enough", 0, 8);
    ExpectAsFullRedraw("at the left edge");
    _view->SetHexMessage("D", 0, 9);
    ExpectAsFullRedraw("short at the left edge");
    // A report of several lines at a hex by the view's right edge: kept within the view, it moves
    // when the view scrolls.
    _view->ScrollTo(_view->MaxX() / 2, _view->MaxY() / 2);
    const QSize client = _view->ClientSize();
    const HexCoord right = _view->PixelToHex(_view->ViewOriginX() + client.width() - 3,
                                             _view->ViewOriginY() + client.height() / 2);
    _view->SetHexMessage("Firing unit: 9th Infantry\nLoss of 1 to target unit\n"
                         "Range = 1 Modifier = -50\nFire =  12\n",
                         right._x, right._y);
    ExpectAsFullRedraw("several lines at the right edge");
    ScrollEachWay(*_view, [this](const char *what) { ExpectAsFullRedraw(what); });
    _view->SetHexMessage("Range: 1", right._x, right._y);
    ExpectAsFullRedraw("one line where several stood");
}

TEST_P(Consistency, RedrawingAnyPartChangesNothing)
{
    _view->RedrawAll();
    const QImage full = _view->Client();
    std::mt19937 random(7);
    const int ox = _view->ViewOriginX();
    const int oy = _view->ViewOriginY();
    const QSize client = _view->ClientSize();
    for (int trial = 0; trial < 40; ++trial) {
        const int x =
            ox - 20 + static_cast<int>(random() % static_cast<unsigned>(client.width() + 20));
        const int y =
            oy - 20 + static_cast<int>(random() % static_cast<unsigned>(client.height() + 20));
        const int w = 1 + static_cast<int>(random() % 70);
        const int h = 1 + static_cast<int>(random() % 70);
        _view->RedrawRect({x, y, x + w, y + h});
        ASSERT_EQ(Difference(_view->Client(), full), "")
            << "after " << x << "," << y << " " << w << "x" << h;
    }
    for (int column = 0; column < _map.Width(); ++column)
        for (int row = 0; row < _map.Height(); ++row)
            _view->RedrawHex(column, row);
    EXPECT_EQ(Difference(_view->Client(), full), "") << "after hexes";
}

TEST_P(Consistency, EveryPixelOfTheClientIsDrawnAnew)
{
    // Magenta is no colour the art, the probe or the overlays draw.
    constexpr Colour Stale = Rgb(255, 0, 255);
    const QSize client = _view->ClientSize();
    _view->Dc()->FillSolidRect({0, 0, client.width(), client.height()}, Stale);
    _view->RedrawAll();
    const QImage drawn = _view->Client();
    int stale = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            stale += (drawn.pixel(x, y) & 0xFFFFFF) == 0xFF00FF ? 1 : 0;
    EXPECT_EQ(stale, 0);
}

TEST_P(Consistency, AChangedHexRedrawnAloneEqualsAFullRedraw)
{
    // A Town stands highest over its hex; Clear leaves the most of what was there to clear.
    for (int column = _view->PosX(); column < std::min(_view->PosX() + 4, _map.Width()); ++column) {
        for (int row = _view->PosY(); row < std::min(_view->PosY() + 5, _map.Height()); ++row) {
            const int was = _map.Terrain(column, row);
            for (int terrain : {TerrainTown, TerrainClear, was}) {
                _map.SetTerrain(column, row, terrain);
                _view->RedrawHex(column, row);
                ExpectAsFullRedraw(("hex " + std::to_string(column) + "," + std::to_string(row) +
                                    " terrain " + std::to_string(terrain))
                                       .c_str());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MapDraw, Consistency, ::testing::ValuesIn(ConsistencyCases()),
                         [](const auto &info) { return CaseName(info.param); });

class Tiling : public ::testing::TestWithParam<HomeArt>
{
protected:
    QApplication &_app = TestApplication();
};

TEST_P(Tiling, AnAllClearMapShowsNoMarginInsideItsHexes)
{
    GameHome home;
    home.Enter("tiling", GetParam());
    Map map = FlatMap(12, 9);
    TestView view(&map);
    OpenView(view, 1450, 740); // the whole map at level 4: 1443 x 736
    view.SetCurrentHex(-1, -1);
    for (int level : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(view.SetZoomLevel(level, 0, 0));
        ASSERT_EQ(view.PosX(), 0);
        auto held = [&view](int x, int y) {
            const HexCoord hex = view.PixelToHex(x, y);
            return view.HexHolds(hex._x, hex._y, x, y);
        };
        int black = 0;
        QPoint first;
        for (int y = 1; y < view.MapPixelHeight(); ++y)
            for (int x = 1; x < view.MapPixelWidth(); ++x) {
                // Inside: held by a hex, and so are its four neighbours; the outline of the whole
                // map is the ground cells' border, whose cells stop where a missing hex would be.
                if (!held(x, y) || !held(x - 1, y) || !held(x + 1, y) || !held(x, y - 1) ||
                    !held(x, y + 1))
                    continue;
                if (view.At(x, y) != qRgb(0, 0, 0)) continue;
                if (black++ == 0) first = QPoint(x, y);
            }
        EXPECT_EQ(black, 0) << "the first at " << first.x() << "," << first.y();
    }
    home.Leave();
}

INSTANTIATE_TEST_SUITE_P(MapDraw, Tiling, ::testing::Values(HomeArt::Normal, HomeArt::Probe),
                         [](const auto &info) {
                             return std::string(info.param == HomeArt::Normal ? "Shipped"
                                                                              : "Probe");
                         });

// The picture of the terrain a flat level keeps: after each change of what the terrain is drawn
// from, the next full redraw equals one that draws the terrain anew, and so does the redraw that
// copies the picture taken again. A change whose redraw came from a stale picture shows as a
// difference.
struct PictureChange
{
    const char *_what;
    std::function<void(TestView &, Map &)> _before; // may be empty
    std::function<void(TestView &, Map &)> _change;
    bool _shows; // the change alters what the client shows
};

const std::vector<PictureChange> &PictureChanges()
{
    constexpr int Column = 10;
    constexpr int Row = 7;
    static const std::vector<PictureChange> changes = {
        {"slopes off", {}, [](TestView &v, Map &) { v.ToggleSlopes(); }, true},
        {"outlines on", {}, [](TestView &v, Map &) { v.ToggleOutlines(); }, true},
        {"contours on", {}, [](TestView &v, Map &) { v.ToggleContours(); }, true},
        // The contour pen is set without a redraw; it shows at the next one.
        {"another contour pen", [](TestView &v, Map &) { v.ToggleContours(); },
         [](TestView &v, Map &) { v.SetContourPen(3, 0); }, true},
        // The map changed under the view, with no redraw of its own.
        {"a hex's terrain",
         {},
         [](TestView &, Map &m) { m.SetTerrain(Column, Row, TerrainWater); },
         true},
        {"a hex's elevation",
         {},
         [](TestView &, Map &m) { m.SetElevationLevel(Column, Row, 0); },
         true},
        {"a road along a side",
         {},
         [](TestView &, Map &m) { AddSide(m, Column, Row, LayerRail, DirectionDown); },
         true},
        {"a label symbol",
         {},
         [](TestView &, Map &m) {
             m.Labels().Append(MapLabel(Column + 0.5, Row + 0.5, 1, 1, "Mill", 3));
         },
         true},
        {"a taller client", {}, [](TestView &v, Map &) { v.resize(257, 201); }, true},
        // Back where the picture was taken, with nothing changed: the picture holds it.
        {"another level and back",
         {},
         [](TestView &v, Map &) {
             const int level = v.Zoom();
             ASSERT_TRUE(v.SetZoomLevel(level == 0 ? 1 : 0, Column, Row));
             ASSERT_TRUE(v.SetZoomLevel(level, Column, Row));
         },
         false},
        {"scrolled away and back",
         {},
         [](TestView &v, Map &) {
             v.ScrollRight();
             v.ScrollDown();
             v.ScrollLeft();
             v.ScrollUp();
         },
         false},
    };
    return changes;
}

// A flat level.
class TerrainPicture : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { _home.Enter("terrain-picture", HomeArt::Probe); }
    void TearDown() override
    {
        MapDraw::KeepTerrainPictures(true);
        _home.Leave();
    }

    QApplication &_app = TestApplication();
    GameHome _home;
};

TEST_P(TerrainPicture, AFullRedrawAfterAChangeEqualsOneDrawnAnew)
{
    for (const PictureChange &change : PictureChanges()) {
        SCOPED_TRACE(change._what);
        Map map = HillyMap();
        TestView view(&map);
        OpenView(view, 257, 181);
        view.ToggleBlink();
        ASSERT_TRUE(view.SetZoomLevel(GetParam(), 10, 7));
        if (change._before) change._before(view, map);
        // Nothing is kept before the program is idle: drawn again, the terrain is drawn; the
        // tiles drawn as the idle time draws them, they hold it.
        view.RedrawAll();
        EXPECT_FALSE(view.TerrainFromPicture());
        view.FillKeptPicture();
        view.RedrawAll();
        ASSERT_TRUE(view.TerrainFromPicture());
        const QImage before = view.Client();
        change._change(view, map);
        QCoreApplication::processEvents();
        view.RedrawAll();
        const QImage first = view.Client();
        view.FillKeptPicture();
        view.RedrawAll();
        EXPECT_TRUE(view.TerrainFromPicture()) << "kept again";
        const QImage kept = view.Client();
        MapDraw::KeepTerrainPictures(false);
        view.RedrawAll();
        MapDraw::KeepTerrainPictures(true);
        EXPECT_FALSE(view.TerrainFromPicture());
        const QImage fresh = view.Client();
        EXPECT_EQ(Difference(fresh, before) != "", change._shows) << "the change shows";
        EXPECT_EQ(Difference(first, fresh), "") << "the first redraw after the change";
        EXPECT_EQ(Difference(kept, fresh), "") << "from the picture taken again";
    }
}

INSTANTIATE_TEST_SUITE_P(MapDraw, TerrainPicture, ::testing::Values(0, 1, 2),
                         [](const auto &info) { return "Level" + std::to_string(info.param); });

// The kept tiles: drawn, those the client shows, only when the program is idle, so that a redraw
// at a place never shown draws its terrain; a jump back, and a scroll that exposes a large strip,
// copy from them; the tiles of places shown long ago are given back; every picture equals one
// drawn anew.
class MapPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _home.Enter("map-picture", HomeArt::Probe);
        _map = HillyMap(60, 50);
        _view = std::make_unique<TestView>(&_map);
        OpenView(*_view, 257, 181);
        _view->ToggleBlink();
        ASSERT_TRUE(_view->SetZoomLevel(0, 10, 7));
    }
    void TearDown() override
    {
        _view.reset();
        _home.Leave();
    }

    // The client against a full redraw that draws the terrain.
    void ExpectAsDrawn(const char *what)
    {
        const QImage shown = _view->Client();
        MapDraw::KeepTerrainPictures(false);
        _view->RedrawAll();
        MapDraw::KeepTerrainPictures(true);
        EXPECT_EQ(Difference(shown, _view->Client()), "") << what;
    }

    QApplication &_app = TestApplication();
    GameHome _home;
    Map _map;
    std::unique_ptr<TestView> _view;
};

TEST_F(MapPicture, IsFilledWhenIdleAndCopiedOnlyWhereItHoldsThePlace)
{
    TestView &view = *_view;
    // The zoom's redraw drew the terrain and left the client's tiles to the idle time.
    EXPECT_TRUE(view.HasPictureWork());
    view.RedrawAll();
    EXPECT_FALSE(view.TerrainFromPicture()) << "nothing kept before the program is idle";
    // Idle: the event loop's own time fills the picture.
    QElapsedTimer waited;
    waited.start();
    while (view.HasPictureWork() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_FALSE(view.HasPictureWork());
    view.RedrawAll();
    EXPECT_TRUE(view.TerrainFromPicture());
    ExpectAsDrawn("first");
    const QPoint start(view.PosX(), view.PosY());
    const QPoint far(view.MaxX(), view.MaxY());
    ASSERT_GT(far.x() - start.x(), 30);
    ASSERT_GT(far.y() - start.y(), 15);
    view.ScrollTo(far.x(), far.y());
    EXPECT_FALSE(view.TerrainFromPicture()) << "a place never shown";
    ExpectAsDrawn("jumped");
    view.FillKeptPicture();
    view.ScrollTo(start.x(), start.y());
    EXPECT_TRUE(view.TerrainFromPicture()) << "back where the picture holds it";
    ExpectAsDrawn("back");
    // Another level and back: the level's picture was given back with it.
    ASSERT_TRUE(view.SetZoomLevel(1, 10, 7));
    ASSERT_TRUE(view.SetZoomLevel(0, 10, 7));
    EXPECT_FALSE(view.TerrainFromPicture());
    EXPECT_EQ(view.KeptPictureBytes(), 0);
    ExpectAsDrawn("zoomed back");
    // A changed display setting: drawn, and kept again when idle.
    view.FillKeptPicture();
    view.ToggleSlopes();
    EXPECT_FALSE(view.TerrainFromPicture());
    ExpectAsDrawn("slopes off");
    view.FillKeptPicture();
    view.RedrawAll();
    EXPECT_TRUE(view.TerrainFromPicture());
    ExpectAsDrawn("slopes off, kept");
    // A changed hex in view: the picture no longer holds the place.
    _map.SetTerrain(view.PosX() + 2, view.PosY() + 2, TerrainWater);
    view.RedrawAll();
    EXPECT_FALSE(view.TerrainFromPicture());
    ExpectAsDrawn("a hex changed");
}

TEST_F(MapPicture, AScrollOfALargeStripTakesItFromThePicture)
{
    TestView &view = *_view;
    view.FillKeptPicture();
    const int rows = view.VisibleHexCount().height() / 2 + 1;
    const int columns = view.VisibleHexCount().width() / 2 + 1;
    // Each step there and back, the idle time after each: a step back exposes a strip of tiles
    // kept from before.
    for (const QPoint step : {QPoint(0, rows), QPoint(0, -rows), QPoint(columns, 0),
                              QPoint(-columns, 0), QPoint(0, 1), QPoint(1, 0)}) {
        SCOPED_TRACE(std::to_string(step.x()) + "," + std::to_string(step.y()));
        view._drawn.clear();
        view.ScrollTo(view.PosX() + step.x(), view.PosY() + step.y());
        ASSERT_EQ(view._drawn.size(), 1u) << "a strip, not the whole client";
        ExpectAsDrawn("scrolled");
        view.FillKeptPicture();
    }
}

TEST_F(MapPicture, TheTilesOfPlacesShownLongAgoAreGivenBack)
{
    TestView &view = *_view;
    const QSize client = view.ClientSize();
    // The tiles a client may touch: one more across and down than it covers whole.
    const long long client_tiles = (client.width() / MapDraw::KeptTile + 2LL) *
                                   (client.height() / MapDraw::KeptTile + 2LL);
    const long long tile_bytes = 4LL * MapDraw::KeptTile * MapDraw::KeptTile;
    const std::array corners = {QPoint(0, 0), QPoint(view.MaxX(), 0),
                                QPoint(view.MaxX(), view.MaxY()), QPoint(0, view.MaxY())};
    for (const QPoint at : corners) {
        view.ScrollTo(at.x(), at.y());
        view.FillKeptPicture();
        EXPECT_LE(view.KeptPictureBytes(), MapDraw::KeptClients * client_tiles * tile_bytes);
    }
    // The last place is kept; the first, two places before it, is given back.
    view.RedrawAll();
    EXPECT_TRUE(view.TerrainFromPicture());
    view.ScrollTo(corners[0].x(), corners[0].y());
    EXPECT_FALSE(view.TerrainFromPicture());
    ExpectAsDrawn("drawn again");
}

} // namespace
