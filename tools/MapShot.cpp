// Draws a whole map through the map view into a PNG picture, as the window would show it with a
// client as large as the map, or as the view's snapshot, or as the jump dialog's overview: the
// pictures of the documentation are made with it.
// Usage: MapShot [options] <home folder> <map file below the home> <zoom level> <picture.png>
// [current column] [current row]
// Options: -o outlines, -c contours, -l labels and the compass, -e elevations, -k coordinates,
// -m <text> a hex message at the current hex, -s the snapshot (no labels, texts, message or
// current outline), -j <width>x<height> the overview with the window's frame and the current hex
// (the window then shows a quarter of the map's width and height).

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Xc.h"
#include "gr/JumpMap.h"
#include "src/Base/Map.h"
#include "tools/WholeMapView.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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

int main(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: MapShot [-o] [-c] [-l] [-e] [-k] [-m text] [-s] [-j WxH] "
                             "<home> <map file> <level> <picture.png> [column row]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path picture = std::filesystem::absolute(options._rest[3]);
    std::filesystem::current_path(options._rest[0]);
    InitLogPaths(std::filesystem::current_path().string(), true);

    Map map;
    if (!ReadGameFile(options._rest[1].c_str(),
                      [&map](std::istream &in) { return map.Read(in); })) {
        std::fprintf(stderr, "MapShot: cannot read the map %s\n", options._rest[1].c_str());
        return 1;
    }
    const int level = std::atoi(options._rest[2].c_str());
    AllClientView<JumpMap> view(&map);
    // The size of the whole map at that level, which every level sets from its geometry.
    view.SetZoomLevel(level, 0, 0);
    const bool overview = options._overview.isValid();
    const QSize whole(view.MapPixelWidth(), view.MapPixelHeight());
    view.resize(overview ? whole / 4 : whole);
    view.show();
    QApplication::processEvents();
    if (!view.OnCreate()) {
        std::fprintf(stderr, "MapShot: no drawing surface\n");
        return 1;
    }
    view.Startup();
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
