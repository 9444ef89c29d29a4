#pragma once
// The one application object a user-interface test program needs for fonts, cursors and events.

#include <QApplication>
#include <QCoreApplication>

inline void EnsureQtApp()
{
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "xc-test";
    static char *argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own statics (input devices) may already be gone, and tearing
    // the application down after them crashes.
    new QApplication(argc, argv);
}
