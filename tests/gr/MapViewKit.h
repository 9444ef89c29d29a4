#pragma once
// What the map-view tests share: a view that lets a test reach its drawing steps and records the
// rectangles it redraws, small maps built by hand, homes holding chosen probe-art files, and the
// reading of one probe pixel back into the file and cell drawn there.

#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Xc.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"
#include "tests/GameHome.h"
#include "tests/common/platform/TestApplication.h"
#include "tools/ArtProbe.h"
#include "tools/WholeMapView.h"

#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A view whose drawing steps and state a test may reach, and which records the rectangle of
// every background it draws.
class TestView : public WholeMapView
{
public:
    using MapDraw::ChooseStreamPieces;
    using MapDraw::DrawLineFeature;
    using MapDraw::DrawSprite;
    using MapDraw::DrawTerrain2D;
    using MapDraw::FrontClip;
    using MapDraw::GroundLift3D;
    using MapDraw::HexVariant;
    using MapDraw::OnBlinkTimer;
    using MapDraw::SaveSnapshotInBands;
    using MapDraw::Scaled;
    using MapDraw::ShadeIndex;
    using MapDraw::SpriteSize;

    // No scroll bars that come and go to resize the client under a test.
    explicit TestView(Map *map)
        : WholeMapView(map)
    {}
    // The highlight colour is one value for every view: a test leaves it as it found it.
    ~TestView() override { _highlight = false; }

    void DrawBackground(XCDC *dc, const XCRect &rect) override
    {
        _drawn.push_back(rect);
        MapDraw::DrawBackground(dc, rect);
    }
    bool UseAltArt() const override { return _use_alt; }

    // The level alone, without the scroll sizes a zoom change sets.
    void SetZoom(int level) { _zoom = level; }
    void SetHighlight(bool on) { _highlight = on; }
    // What the forces layer hands the view at start-up.
    void SetMapFileName(const char *name) { _map_file_name = name; }
    void SetContourPen(int width, int colour)
    {
        _contour_width = width;
        _contour_colour = colour;
    }
    XCMemoryDC *Dc() { return _back_dc.get(); }
    const XCBitmap *GroundSheet(std::size_t scale) const { return _ground_2d._sheets[scale].Get(); }
    const std::string &GroundSheetFile(std::size_t scale) const
    {
        return _ground_2d._sheets[scale].Path();
    }
    const XCBitmap *TrenchSheet(bool three_d, std::size_t scale) const
    {
        return (three_d ? _trench_3d : _trench_2d)._sheets[scale].Get();
    }
    const XCBitmap *Symbols() const { return _symbol_sheet.get(); }
    // The four hex texts: elevations, coordinates, combat modifiers, unit strength.
    bool ShowsHexText(int i) const
    {
        const std::array<bool, 4> shown = {_show_elevations, _show_coordinates, _show_modifiers,
                                           _show_strength};
        return shown[static_cast<std::size_t>(i)];
    }

    // Draws only the hexes of the range, with nothing under them, into a buffer cleared to grey.
    void DrawOnly(int column, int row, int columns = 1, int rows = 1)
    {
        XCDC *dc = _back_dc.get();
        dc->FillSolidRect({0, 0, BackBuffer()->Width(), BackBuffer()->Height()}, Rgb(1, 2, 3));
        dc->SetViewportOrg(-ViewOriginX(), -ViewOriginY());
        if (Is3D())
            DrawTerrain3D(dc, column, row, columns, rows);
        else
            DrawTerrain2D(dc, column, row, columns, rows);
        dc->SetViewportOrg(0, 0);
    }

    // The window's part of the buffer.
    QImage Client() const
    {
        return BackBuffer()->Image().copy(0, 0, ClientSize().width(), ClientSize().height());
    }
    // The colour at a whole-map pixel.
    QRgb At(int x, int y) const
    {
        return BackBuffer()->Image().pixel(x - ViewOriginX(), y - ViewOriginY());
    }

    std::vector<XCRect> _drawn;
    bool _use_alt = false;
};

// Every text drawn while it lives, as data.
class TextRecorder
{
public:
    TextRecorder() { SetTextRecord(&_texts); }
    ~TextRecorder() { SetTextRecord(nullptr); }
    TextRecorder(const TextRecorder &) = delete;
    TextRecorder &operator=(const TextRecorder &) = delete;

    // The texts drawn with that string.
    std::vector<XCDrawnText> Of(const QString &text) const
    {
        std::vector<XCDrawnText> found;
        for (const XCDrawnText &t : _texts)
            if (t._text == text) found.push_back(t);
        return found;
    }

    std::vector<XCDrawnText> _texts;
};

// "" when equal, else where the two pictures first differ and how many pixels do.
inline std::string Difference(const QImage &got, const QImage &full)
{
    if (got.size() != full.size()) return "sizes differ";
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != full.pixel(x, y)) {
                if (count++ == 0) first = QPoint(x, y);
            }
    if (count == 0) return "";
    std::ostringstream out;
    out << count << " pixels differ, the first at " << first.x() << "," << first.y();
    return out.str();
}

// One scroll step each way, the buffer checked after each: check(what).
template <class View, class Check>
void ScrollEachWay(View &view, Check check)
{
    view.ScrollRight();
    check("right");
    view.ScrollLeft();
    check("left");
    view.ScrollDown();
    check("down");
    view.ScrollUp();
    check("up");
}

// A map of one terrain everywhere, flat.
inline Map FlatMap(int width, int height, int terrain = TerrainClear)
{
    Map map(width, height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            map.SetTerrain(x, y, terrain);
    return map;
}

// The variant as the rule gives it: a generator seeded with the column, row draws discarded.
inline int RuleVariant(int column, int row, int n)
{
    RandomSC random(column);
    for (int i = 0; i < row; ++i)
        (void)random.Next();
    return static_cast<int>(random.Next() * n);
}

inline void SetFeature(Map &map, int x, int y, int layer, int set)
{
    map.GetHex(x, y).StoreFeature(layer, DirectionSet(set));
}

// The neighbour of a hex in one direction; the test's own look-up, by the map.
inline HexCoord NeighbourHex(const Map &map, int x, int y, int direction)
{
    HexCoord hex;
    if (!map.Neighbour(DirectionSet(direction), x, y, hex)) return HexCoord();
    return hex;
}

// Adds the feature on a side of the hex and on the facing side of its neighbour, as maps store
// the shared hexside features.
inline void AddSide(Map &map, int x, int y, int layer, int direction)
{
    auto add = [&map, layer](int at_x, int at_y, int side) {
        Hex &hex = map.GetHex(at_x, at_y);
        hex.StoreFeature(layer, DirectionSet(hex.Feature(layer).Value() | side));
    };
    add(x, y, direction);
    const HexCoord next = NeighbourHex(map, x, y, direction);
    if (!next.IsNone()) add(next._x, next._y, DirectionSet(direction).Opposite().Value());
}

// A map of steep hills, up to level 35 (at level 4 such a hex rises four and a half rows), with
// every terrain and hexside feature the oblique view draws; the same map every time.
inline Map HillyMap(int width = 24, int height = 20)
{
    struct Hill
    {
        int _x, _y, _top, _fall;
    };
    constexpr std::array<Hill, 3> Hills = {{{6, 5, 35, 6}, {16, 12, 24, 5}, {20, 3, 16, 4}}};
    constexpr std::array<int, 16> Terrains = {
        TerrainClear,  TerrainClear, TerrainClear, TerrainClear,  TerrainClear, TerrainForest,
        TerrainForest, TerrainTown,  TerrainTown,  TerrainField,  TerrainField, TerrainOrchard,
        TerrainRough,  TerrainMarsh, TerrainWater, TerrainBlocked};
    constexpr std::array<int, 9> Layers = {LayerTrail, LayerRoad,   LayerPike,
                                           LayerRail,  LayerStream, LayerCreek,
                                           LayerFence, LayerStone,  LayerEmbank};
    Map map(width, height);
    std::mt19937 random(11);
    auto pick = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            int level = 0;
            for (const Hill &hill : Hills)
                level =
                    std::max(level, hill._top - hill._fall * HexDistance(x, y, hill._x, hill._y));
            map.SetElevationLevel(x, y, level);
            map.SetTerrain(x, y, Terrains[static_cast<std::size_t>(pick(16))]);
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            for (int layer : Layers)
                if (pick(6) == 0)
                    AddSide(map, x, y, layer, DirectionBits[static_cast<std::size_t>(pick(6))]);
            // A cut faces the higher side of a step.
            for (int direction : DirectionBits) {
                const HexCoord next = NeighbourHex(map, x, y, direction);
                if (!next.IsNone() &&
                    map.ElevationLevel(next._x, next._y) > map.ElevationLevel(x, y) && pick(3) == 0)
                    SetFeature(map, x, y, LayerCut,
                               map.SideFeature(x, y, LayerCut).Value() | direction);
            }
        }
    }
    return map;
}

// The rectangle MapDraw::RedrawHexArea takes around a hex: a columns and b rows each way.
inline XCRect AroundHex(const Geometry &view, int column, int row, int a = 1, int b = 1)
{
    const int cx = view.HexCentreX(column, row);
    const int cy = view.HexCentreY(column, row);
    return {cx - a * view.ColumnPitch(), cy - b * view.RowHeight(), cx + a * view.ColumnPitch(),
            cy + b * view.RowHeight()};
}

// The view's own blink timer, found by its period; null when the view has none.
inline QTimer *BlinkTimer(const MapDraw &view)
{
    for (QTimer *timer : view.findChildren<QTimer *>())
        if (timer->interval() == MapDraw::BlinkPeriod) return timer;
    return nullptr;
}

// A window of the given client size over the map, created (buffer, art, timer) and started. Its
// blink timer is stopped: a test ticks it by hand (OnBlinkTimer), where the clock would tick in
// between a test's steps on a slow machine and flip the outline under it.
inline void OpenView(MapDraw &view, int width, int height)
{
    view.resize(width, height);
    view.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.OnCreate());
    QTimer *blink = BlinkTimer(view);
    ASSERT_TRUE(blink != nullptr || !view.IsBlinking());
    if (blink != nullptr) blink->stop();
    view.Startup();
}

// A probe pixel read back: the file's name and the cell; an empty name for none.
struct ProbeHit
{
    std::string _file;
    int _cell = -1;
    bool operator==(const ProbeHit &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const ProbeHit &hit)
{
    return out << (hit._file.empty() ? "nothing" : hit._file) << " cell " << hit._cell;
}

inline const std::vector<ArtFile> &Catalogue()
{
    static const std::vector<ArtFile> catalogue = ArtCatalogue();
    return catalogue;
}

inline ProbeHit Decode(QRgb pixel)
{
    int file = 0;
    int cell = 0;
    const ProbeRgb rgb{static_cast<std::uint8_t>(qRed(pixel)),
                       static_cast<std::uint8_t>(qGreen(pixel)),
                       static_cast<std::uint8_t>(qBlue(pixel))};
    if (!DecodeProbe(rgb, file, cell) || file >= static_cast<int>(Catalogue().size())) return {};
    return {Catalogue()[static_cast<std::size_t>(file)]._name, cell};
}

// The file of a sheet at a level: "Map/2DGround" and level 0 give "Map/2DGround25.bmp",
// "Map/3DGround" and level 3 "Map/3DGround50.bmp".
inline std::string SheetAt(const std::string &base, int level)
{
    const int scale = level == 0 ? 25 : (level == 2 || level == 4 ? 100 : 50);
    return base + std::to_string(scale) + ".bmp";
}

// The file names of sheets at scales, as a probe home leaves them out: "2DRoads" at 25 and 50
// give "2DRoads25.bmp" and "2DRoads50.bmp".
inline std::set<std::string> SheetFiles(const std::vector<const char *> &bases,
                                        std::initializer_list<int> scales)
{
    std::set<std::string> files;
    for (const char *base : bases)
        for (int scale : scales)
            files.insert(base + std::to_string(scale) + ".bmp");
    return files;
}

// A game home whose "Map/" holds the probe art's files except those named (below "Map/", as
// "2DRoads50.bmp" or "Alt/2DGround25.bmp"), and whose "Resources/" holds its cursors.
class ProbeHome
{
public:
    void Enter(const char *prefix, const std::set<std::string> &left_out = {}, bool alt = true)
    {
        namespace fs = std::filesystem;
        _home.Enter(prefix);
        const fs::path probe = fs::path(XC_TEST_BINARY_DIR) / "probe-art";
        ASSERT_TRUE(fs::is_directory(probe / "Map")) << "build the probe art first";
        for (const auto &entry : fs::recursive_directory_iterator(probe / "Map")) {
            if (!entry.is_regular_file()) continue;
            const std::string name = fs::relative(entry.path(), probe / "Map").generic_string();
            if (left_out.contains(name) || (!alt && name.starts_with("Alt/"))) continue;
            const fs::path to = _home.Path() / "Map" / name;
            fs::create_directories(to.parent_path());
            fs::create_symlink(entry.path(), to);
        }
        fs::create_directory_symlink(probe / "Resources", _home.Path() / "Resources");
    }
    void Leave() { _home.Leave(); }
    const std::filesystem::path &Path() const { return _home.Path(); }

private:
    GameHome _home;
};

// Which of a hex's six neighbours are land, for the tables of shore pieces.
struct Land
{
    bool _u, _ur, _dr, _d, _dl, _ul;
};
