// Draws a whole map through the map view into a PNG picture, as the window would show it with a
// client as large as the map: the pictures of the documentation are made with it.
// Usage: MapShot <home folder> <map file below the home> <zoom level> <picture.png>
// [current column] [current row]

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"
#include "tools/WholeMapView.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr,
                     "usage: MapShot <home> <map file> <level> <picture.png> [column row]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path picture = std::filesystem::absolute(argv[4]);
    std::filesystem::current_path(argv[1]);
    InitLogPaths(std::filesystem::current_path().string(), true);

    Map map;
    if (!ReadGameFile(argv[2], [&map](std::istream &in) { return map.Read(in); })) {
        std::fprintf(stderr, "MapShot: cannot read the map %s\n", argv[2]);
        return 1;
    }
    const int level = std::atoi(argv[3]);
    WholeMapView view(&map);
    // The size of the whole map at that level, which every level sets from its geometry.
    view.SetZoomLevel(level, 0, 0);
    view.resize(view.MapPixelWidth(), view.MapPixelHeight());
    view.show();
    QApplication::processEvents();
    if (!view.OnCreate()) {
        std::fprintf(stderr, "MapShot: no drawing surface\n");
        return 1;
    }
    view.Startup();
    view.SetZoomLevel(level, 0, 0);
    if (argc == 7)
        view.SetCurrentHex(std::atoi(argv[5]), std::atoi(argv[6]));
    else
        view.SetCurrentHex(-1, -1);
    view.RedrawAll();
    const QImage shot = view.BackBuffer()->Image().copy(0, 0, view.ClientSize().width(),
                                                        view.ClientSize().height());
    if (!shot.save(QString::fromStdString(picture.string()))) {
        std::fprintf(stderr, "MapShot: cannot write %s\n", picture.string().c_str());
        return 1;
    }
    return 0;
}
