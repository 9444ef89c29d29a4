// A top-level map view on the sample battle in a real window: drawn, scrolled one column to the
// right, then its back buffer's client part is written out, for MapViewWindow.sh to compare with
// a photograph of the window. Runs in a game home: Map/ art and Maps/harrow.map.
// Usage: MapViewWindow <buffer.png>; prints "ready" once the window shows the scrolled map.

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"
#include "tools/WholeMapView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int ClientWidth = 480;
constexpr int ClientHeight = 360;
constexpr int SettleMilliseconds = 500;

// Lets the window system and the paint events catch up.
void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < SettleMilliseconds) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MapViewWindow <buffer.png>\n");
        return 2;
    }
    QApplication application(argc, argv);
    InitLogPaths(std::filesystem::current_path().string(), true);
    Map map;
    if (!ReadGameFile("Maps\\harrow.map", [&map](std::istream &in) { return map.Read(in); }))
        return 1;
    WholeMapView view(&map);
    view.setWindowTitle("mapview");
    view.resize(ClientWidth, ClientHeight);
    view.show();
    Settle();
    if (!view.OnCreate()) return 1;
    view.Startup();
    if (!view.SetZoomLevel(1, 10, 7)) return 1;
    view.SetCurrentHex(9, 7);
    view.ToggleBlink(); // the outline stays, so the photograph cannot catch it hidden
    Settle();
    const int before = view.PosX();
    view.ScrollRight();
    Settle();
    if (view.PosX() != before + 1) {
        std::fprintf(stderr, "MapViewWindow: the view did not scroll\n");
        return 1;
    }
    const QImage client = view.BackBuffer()->Image().copy(0, 0, view.ClientSize().width(),
                                                          view.ClientSize().height());
    if (!client.save(argv[1])) return 1;
    std::printf("ready %dx%d\n", view.ClientSize().width(), view.ClientSize().height());
    std::fflush(stdout);
    // Stays up until the photograph is taken and the script ends it.
    return application.exec();
}
