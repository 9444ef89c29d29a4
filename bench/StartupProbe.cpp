// StartupProbe: the program exactly as zrk starts it (the application object, the real main
// window on the X server), for the start-up benchmark (StartupBench). Only the dialog hooks are
// added: the A/I Selection Dialog is left on the screen for the benchmark to answer by a key, as
// a player does, and is only watched; the phase box the start-up shows over the map is closed as
// a click would. On standard output, each as one line with a time of the monotonic clock in
// nanoseconds (the clock every process of the machine shares, so the benchmark compares it with
// its own):
//   answered <t>   the A/I Selection Dialog was answered (its OK taken);
//   drawn <t>      the map view has painted the battle on the screen.
// Then it runs on as the program would, until ended by a signal.
// Usage: StartupProbe <zrk's command line ...>

#include "common/vulm/lib/SmartDialog.h"
#include "gr/Draw.h"
#include "zrk/Appl.h"
#include "zrk/FileM.h"
#include "zrk/PhaseM.h"
#include "zrk/Zrk.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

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

// Tells "drawn" at the map view's first paint of a loaded battle: the stamp is taken from the
// event loop after that paint, so the picture has gone to the X server.
class PaintWatch : public QObject
{
public:
    PaintWatch(ApplWindow &window, QObject *parent)
        : QObject(parent)
        , _window(window)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_told && _window.Engine()->Width() > 0) {
            _told = true;
            QTimer::singleShot(0, [] { Tell("drawn"); });
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    ApplWindow &_window;
    bool _told = false;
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
            }
        });
        // Left to the player's key.
        return 0;
    });
    // The phase box the start-up shows over the map waits for a click: closed as a click would.
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &) { return IDOK; });
    return application.Run(argc, argv);
}
