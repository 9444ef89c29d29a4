// A top-level map view on the sample battle in a real window: drawn, scrolled one column to the
// right, its current hex's outline blinked three times (hidden at the end: the ticks after the
// first put their pictures straight on the screen), then the window's backing store shown again
// as an expose would show it, and its back buffer's client part written out, for
// MapViewWindow.sh to compare with a photograph of the window. Runs in a game home: Map/ art and
// Maps/harrow.map.
// Usage: MapViewWindow <buffer.png>; prints "ready" once the window shows the scrolled map.

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"
#include "tests/common/platform/TestEvents.h"
#include "tools/WholeMapView.h"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int ClientWidth = 480;
constexpr int ClientHeight = 360;
// The longest the window system may take to show the window: enough for a loaded machine.
constexpr int ExposeLimitMilliseconds = 60000;

// Lets the window system and the paint events catch up: once the window is shown on the server,
// every posted event (the paints) is delivered and the server has taken all the program sent it
// (a round trip), however slow the machine.
void Settle(QWidget &window)
{
    QElapsedTimer clock;
    clock.start();
    while ((window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) &&
           clock.elapsed() < ExposeLimitMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QGuiApplication::sync();
}

// The view with its blink tick in reach.
class BlinkingView : public WholeMapView
{
public:
    using MapDraw::OnBlinkTimer;
    using WholeMapView::WholeMapView;
};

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
    BlinkingView view(&map);
    view.setWindowTitle("mapview");
    view.resize(ClientWidth, ClientHeight);
    view.show();
    Settle(view);
    if (!view.OnCreate()) return 1;
    view.Startup();
    if (!view.SetZoomLevel(1, 10, 7)) return 1;
    view.SetCurrentHex(9, 7);
    view.ToggleBlink(); // the outline stays, so the photograph cannot catch it hidden
    Settle(view);
    const int before = view.PosX();
    view.ScrollRight();
    Settle(view);
    if (view.PosX() != before + 1) {
        std::fprintf(stderr, "MapViewWindow: the view did not scroll\n");
        return 1;
    }
    // The timer is off: the ticks come from here, one settled after the other. The first draws
    // the outline's rectangle; the next ones go straight to the screen, with no paint.
    PaintCount paints;
    for (int tick = 0; tick < 3; ++tick) {
        if (tick == 1) view.viewport()->installEventFilter(&paints);
        view.OnBlinkTimer();
        Settle(view);
    }
    view.viewport()->removeEventFilter(&paints);
    if (view.BlinkPhase()) return 1;
    if (paints._paints != 0) {
        std::fprintf(stderr, "MapViewWindow: the blink ticks painted the view %d times\n",
                     paints._paints);
        return 1;
    }
    // What the window system holds for the window, shown as it stands.
    QBackingStore *store = view.window()->backingStore();
    store->flush(QRegion(QRect(QPoint(0, 0), view.window()->size())), view.windowHandle());
    Settle(view);
    const QImage client = view.BackBuffer()->Image().copy(0, 0, view.ClientSize().width(),
                                                          view.ClientSize().height());
    if (!client.save(argv[1])) return 1;
    std::printf("ready %dx%d\n", view.ClientSize().width(), view.ClientSize().height());
    std::fflush(stdout);
    // Stays up until the photograph is taken and the script ends it.
    return application.exec();
}
