#pragma once
// Waiting on a test's event loop, and counting what it delivers.

#include "tests/common/platform/TestApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs the event loop until the condition holds, or gives up after the limit (false).
inline bool WaitFor(const std::function<bool()> &condition, int limit_ms = TestWaitMs)
{
    QTimer tick; // wakes the loop so the deadline is seen
    tick.start(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Counts the paints of a widget it filters.
class PaintCount : public QObject
{
public:
    int _paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++_paints;
        return false;
    }
};
