#pragma once
// The one application object a user-interface test program needs for fonts, cursors and events.

#include <QApplication>
#include <QCoreApplication>

inline void EnsureQtApp()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "xc-test";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}
