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

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// A view whose drawing steps and state a test may reach, and which records the rectangle of
// every background it draws.
class TestView : public WholeMapView
{
public:
    using MapDraw::DrawLineFeature;
    using MapDraw::DrawSprite;
    using MapDraw::DrawTerrain2D;
    using MapDraw::HexVariant;
    using MapDraw::OnBlinkTimer;
    using MapDraw::SaveSnapshotInBands;
    using MapDraw::Scaled;
    using MapDraw::ShadeIndex;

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
    void SetContourPen(int width, int colour)
    {
        _contour_width = width;
        _contour_colour = colour;
    }
    XCMemoryDC *Dc() { return _back_dc.get(); }
    const XCBitmap *GroundSheet(std::size_t scale) const { return _ground_2d._sheets[scale].get(); }
    const XCBitmap *TrenchSheet(bool three_d, std::size_t scale) const
    {
        return (three_d ? _trench_3d : _trench_2d)._sheets[scale].get();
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

// A map of one terrain everywhere, flat.
inline Map FlatMap(int width, int height, int terrain = TerrainClear)
{
    Map map(width, height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            map.SetTerrain(x, y, terrain);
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

// A window of the given client size over the map, created (buffer, art, timer) and started.
inline void OpenView(MapDraw &view, int width, int height)
{
    view.resize(width, height);
    view.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.OnCreate());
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

// The file of a 2D sheet at a flat level: "Map/2DGround" and level 0 give "Map/2DGround25.bmp".
inline std::string SheetAt(const std::string &base, int level)
{
    const int scale = level == 0 ? 25 : (level == 2 ? 100 : 50);
    return base + std::to_string(scale) + ".bmp";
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
