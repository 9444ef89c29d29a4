// StartupProbe: the program exactly as zrk starts it (the application object, the real main
// window on the X server), for the start-up benchmark (StartupBench). Only the dialog hooks are
// added: the A/I Selection Dialog is left on the screen for the benchmark to answer by a key, as
// a player does, and is only watched; the phase box the start-up shows over the map is closed as
// a click would. On standard output, each as one line with a time of the monotonic clock in
// nanoseconds (the clock every process of the machine shares, so the benchmark compares it with
// its own):
//   answered <t>   the A/I Selection Dialog was answered (its OK taken);
//   drawn <t>      the map view has painted the battle on the screen;
//   input <t>      a key press or a mouse button press has come to the program (once for each);
//   painted <level> <column> <row> <width> <height> <window width> <window height> <x> <y> <t>
//                  the map view has painted after its level, its current hex, its size, its
//                  place in the main window (x, y) or the main window's size changed (the first
//                  such line is the one after "drawn");
//   drew <t>       the view drawn directly, as asked on standard input (below), is on its way
//                  to the X server.
// A line "draw" on standard input draws the map view where it is, directly, finding nothing
// kept: every kept picture, all converted art, what the view learnt of the places it drew and
// the drawing layer's kept drawing given back first, and no terrain kept while it draws; the
// window is painted at once. The peer of a move's time (StartupBench --moves).
// Then it runs on as the program would, until ended by a signal.
// Usage: StartupProbe <zrk's command line ...>

#include "common/platform/Dc.h"
#include "common/vulm/lib/SmartDialog.h"
#include "gr/Draw.h"
#include "zrk/Appl.h"
#include "zrk/FileM.h"
#include "zrk/PhaseM.h"
#include "zrk/Zrk.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QInputEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

Application application;

long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void Tell(const char *what)
{
    std::printf("%s %lld\n", what, MonotonicNanoseconds());
    std::fflush(stdout);
}

// Tells "drawn" at the map view's first paint of a loaded battle, then "painted" at each paint
// after which the view shows another level, current hex or size than at the last one told: the
// stamps are taken from the event loop after the paint, so the picture has gone to the X server.
class PaintWatch : public QObject
{
public:
    PaintWatch(ApplWindow &window, QObject *parent)
        : QObject(parent)
        , _window(window)
    {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || _window.Engine()->Width() <= 0) return false;
        const Draw &view = *_window.MapView();
        const QSize size = view.ClientSize();
        const QSize window = _window.size();
        const QPoint at = view.viewport()->mapTo(&_window, QPoint(0, 0));
        const State now{view.Zoom(),    view.CurrentHex()._x, view.CurrentHex()._y,
                        size.width(),   size.height(),        window.width(),
                        window.height(), at.x(),              at.y()};
        if (_told && now == _last) return false;
        const bool first = !_told;
        _told = true;
        _last = now;
        QTimer::singleShot(0, [first, now] {
            if (first) Tell("drawn");
            char what[128];
            std::snprintf(what, sizeof what, "painted %d %d %d %d %d %d %d %d %d", now._level,
                          now._column, now._row, now._width, now._height, now._window_width,
                          now._window_height, now._x, now._y);
            Tell(what);
        });
        return false;
    }

private:
    struct State
    {
        int _level = -1;
        int _column = -1;
        int _row = -1;
        int _width = 0;
        int _height = 0;
        int _window_width = 0;
        int _window_height = 0;
        int _x = 0;
        int _y = 0;
        bool operator==(const State &) const = default;
    };
    ApplWindow &_window;
    bool _told = false;
    State _last;
};

// Tells "input" as a key or button press comes to the program, once however far it travels.
class InputWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A key the menus take as a shortcut comes as its override request only.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride &&
            event->type() != QEvent::MouseButtonPress)
            return false;
        const auto stamp = static_cast<QInputEvent *>(event)->timestamp();
        if (stamp == _last) return false;
        _last = stamp;
        Tell("input");
        return false;
    }

private:
    quint64 _last = 0;
};

// Reads the lines of standard input; "draw" draws the map view directly (above).
class DrawRequests : public QObject
{
public:
    DrawRequests(ApplWindow &window, QObject *parent)
        : QObject(parent)
        , _window(window)
        , _notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
    {
        connect(_notifier, &QSocketNotifier::activated, this, [this] { OnInput(); });
    }

private:
    void OnInput()
    {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The end of the input (or none given): nothing more to ask.
            _notifier->setEnabled(false);
            return;
        }
        _pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = _pending.find('\n')) != std::string::npos;) {
            const std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            if (line == "draw") DrawDirectly();
        }
    }

    void DrawDirectly()
    {
        Draw &view = *_window.MapView();
        view.DropKeptPictures();
        view.DropConvertedArt();
        view.ForgetDrawnPlaces();
        XCDC::ForgetKeptDrawing();
        MapDraw::KeepTerrainPictures(false);
        view.RedrawAll();
        view.UpdateViewport();
        view.PaintPending();
        MapDraw::KeepTerrainPictures(true);
        Tell("drew");
    }

    ApplWindow &_window;
    QSocketNotifier *_notifier;
    std::string _pending;
};

} // namespace

int main(int argc, char *argv[])
{
    SetDialogHook(ChooseDialog::TemplateName, [](QDialog &dialog) {
        QObject::connect(&dialog, &QDialog::accepted, [] {
            Tell("answered");
            if (auto *window = dynamic_cast<ApplWindow *>(application.MainWindow())) {
                QWidget *map = window->MapView()->viewport();
                map->installEventFilter(new PaintWatch(*window, map));
                qApp->installEventFilter(new InputWatch(window));
                (void)new DrawRequests(*window, window);
            }
        });
        // Left to the player's key.
        return 0;
    });
    // The phase box the start-up shows over the map waits for a click: closed as a click would.
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &) { return IDOK; });
    return application.Run(argc, argv);
}
