// Draws a whole map through the map view into a PNG picture, as the window would show it with a
// client as large as the map, or as the view's snapshot, or as the jump dialog's overview: the
// pictures of the documentation are made with it.
// Usage: MapShot [options] <home folder> <map file below the home> <zoom level> <picture.png>
// [current column] [current row]
// Options: -o outlines, -c contours, -l labels and the compass, -e elevations, -k coordinates,
// -m <text> a hex message at the current hex, -s the snapshot (no labels, texts, message or
// current outline), -j <width>x<height> the overview with the window's frame and the current hex
// (the window then shows a quarter of the map's width and height).
// A battle: -b makes the map file a scenario, drawn with its units through the whole chain of the
// map view; -r <1|2|4|5> adds a range overlay around the current hex (visible hexes, the command
// range of its widest-ranging leader, the hexes its first unit can reach, the hexes its first
// unit can fire at), -y <0|1> the overlay style (shading, outline); -a shows the computer
// opponent's orders.

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Xc.h"
#include "gr/Draw.h"
#include "gr/JumpMap.h"
#include "src/Ai/Control.h"
#include "src/Base/Map.h"
#include "tools/ViewSetUp.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct Options
{
    bool _outlines = false;
    bool _contours = false;
    bool _labels = false;
    bool _elevations = false;
    bool _coordinates = false;
    bool _snapshot = false;
    std::string _message;
    QSize _overview;
    bool _battle = false;
    int _overlay = 0;
    int _style = 0;
    bool _orders = false;
    std::vector<std::string> _rest;
};

bool ParseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o") {
            options._outlines = true;
        } else if (arg == "-c") {
            options._contours = true;
        } else if (arg == "-l") {
            options._labels = true;
        } else if (arg == "-e") {
            options._elevations = true;
        } else if (arg == "-k") {
            options._coordinates = true;
        } else if (arg == "-s") {
            options._snapshot = true;
        } else if (arg == "-b") {
            options._battle = true;
        } else if (arg == "-a") {
            options._orders = true;
        } else if (arg == "-r" && i + 1 < argc) {
            options._overlay = std::atoi(argv[++i]);
            if (options._overlay != 1 && options._overlay != 2 && options._overlay != 4 &&
                options._overlay != 5)
                return false;
        } else if (arg == "-y" && i + 1 < argc) {
            options._style = std::atoi(argv[++i]);
        } else if (arg == "-m" && i + 1 < argc) {
            options._message = argv[++i];
        } else if (arg == "-j" && i + 1 < argc) {
            int w = 0;
            int h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return false;
            options._overview = QSize(w, h);
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else {
            options._rest.push_back(arg);
        }
    }
    return options._rest.size() == 4 || options._rest.size() == 6;
}

} // namespace

// The data of the overlay around the current hex, found as the frame finds it for its menu
// commands, handed to the view.
void SetOverlay(Control &engine, Draw &view, int kind)
{
    const HexCoord hex = view.CurrentHex();
    view.ToggleRangeHighlight(kind);
    if (!engine.IsOnMap(hex._x, hex._y)) return;
    const Counter *leader = nullptr;
    const Counter *unit = nullptr;
    for (const auto *node = engine._units[hex._x][hex._y].Head(); node != nullptr;
         node = node->_next) {
        const Counter &c = node->_value;
        if (c.IsLeader()) {
            if (leader == nullptr ||
                engine.CommandRange(c, false) > engine.CommandRange(*leader, false))
                leader = &c;
        } else if (unit == nullptr) {
            unit = &c;
        }
    }
    List<HexCoord> hexes;
    switch (kind) {
    case Draw::RangeCommand:
        view.SetCommandRange(leader != nullptr ? *leader : Counter(), hex._x, hex._y);
        break;
    case Draw::RangeReachable: {
        List<PathHex> reach;
        if (unit != nullptr) engine.ReachableHexes(hex._x, hex._y, *unit, reach);
        for (const auto *node = reach.Head(); node != nullptr; node = node->_next)
            hexes.Append(HexCoord(node->_value._x, node->_value._y));
        view.SetReachableHexes(hexes);
        break;
    }
    case Draw::RangeFire: {
        const int range = unit != nullptr && unit->_item != nullptr
                              ? engine.WeaponMaxRange(unit->_item->WeaponCode())
                              : 0;
        for (int x = hex._x - range; unit != nullptr && x <= hex._x + range; ++x)
            for (int y = hex._y - range; y <= hex._y + range; ++y) {
                if (!engine.IsOnMap(x, y) || HexDistance(hex._x, hex._y, x, y) > range) continue;
                if (engine.CanFireAtTarget(*unit, hex, HexCoord(x, y), false, true))
                    hexes.Append(HexCoord(x, y));
                engine._blocked_at = HexCoord();
            }
        if (hexes.Count() == 0) hexes.Append(hex);
        view.SetFireRange(hexes);
        break;
    }
    default:
        break;
    }
}

// Draws the view as the options ask and writes the picture: 0 written, else the exit code.
template <class View>
int Shoot(View &view, const Options &options, const std::filesystem::path &picture, int level)
{
    // The size of the whole map at that level, which every level sets from its geometry.
    view.SetZoomLevel(level, 0, 0);
    const bool overview = options._overview.isValid();
    const QSize whole(view.MapPixelWidth(), view.MapPixelHeight());
    if (!view_set_up::Open(view, overview ? whole / 4 : whole)) {
        std::fprintf(stderr, "MapShot: no drawing surface\n");
        return 1;
    }
    view.SetZoomLevel(level, 0, 0);
    if (options._rest.size() == 6) {
        const int column = std::atoi(options._rest[4].c_str());
        const int row = std::atoi(options._rest[5].c_str());
        if (overview) view.SetZoomLevel(level, column, row);
        view.SetCurrentHex(column, row);
    } else {
        view.SetCurrentHex(-1, -1);
    }
    if (options._outlines) view.ToggleOutlines();
    if (options._contours) view.ToggleContours();
    if (options._elevations) view.ToggleElevations();
    if (options._coordinates) view.ToggleCoordinates();
    if (options._labels) view.SetLabels(true, false);
    if (!options._message.empty())
        view.SetHexMessage(options._message.c_str(), view.CurrentHex()._x, view.CurrentHex()._y);
    if constexpr (std::is_base_of_v<Draw, View>) {
        if (options._orders) view.ToggleAIOrders();
        if (options._overlay != 0) SetOverlay(*view.Engine(), view, options._overlay);
    }
    view.RedrawAll();
    if (options._snapshot) {
        const String failure = view.SaveSnapshot(picture.string());
        if (!failure.IsEmpty()) {
            std::fprintf(stderr, "MapShot: %s\n", failure.Text());
            return 1;
        }
        return 0;
    }
    QImage shot;
    if (overview) {
        XCDeviceBitmap bitmap;
        if (!bitmap.Create(options._overview.width(), options._overview.height(), false)) return 1;
        XCMemoryDC dc;
        dc.SelectObject(&bitmap);
        view.DrawJumpMap(&dc, options._overview.width(), options._overview.height());
        dc.RestoreBitmap();
        shot = bitmap.Image().copy();
    } else {
        shot = view.BackBuffer()->Image().copy(0, 0, view.ClientSize().width(),
                                               view.ClientSize().height());
    }
    if (!shot.save(QString::fromStdString(picture.string()))) {
        std::fprintf(stderr, "MapShot: cannot write %s\n", picture.string().c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: MapShot [-o] [-c] [-l] [-e] [-k] [-m text] [-s] [-j WxH] "
                             "[-b [-r overlay] [-y style] [-a]] "
                             "<home> <map or scenario file> <level> <picture.png> [column row]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path picture = std::filesystem::absolute(options._rest[3]);
    std::filesystem::current_path(options._rest[0]);
    InitLogPaths(std::filesystem::current_path().string(), true);
    const int level = std::atoi(options._rest[2].c_str());

    if (options._battle) {
        view_set_up::Battle battle;
        if (!view_set_up::Start(battle, options._rest[1].c_str())) {
            std::fprintf(stderr, "MapShot: cannot read the battle %s\n", options._rest[1].c_str());
            return 1;
        }
        _hex_highlight_type = options._style;
        return Shoot(*battle._view, options, picture, level);
    }
    Map map;
    if (!ReadGameFile(options._rest[1].c_str(),
                      [&map](std::istream &in) { return map.Read(in); })) {
        std::fprintf(stderr, "MapShot: cannot read the map %s\n", options._rest[1].c_str());
        return 1;
    }
    AllClientView<JumpMap> view(&map);
    return Shoot(view, options, picture, level);
}
