#pragma once
// One QApplication for a user-interface test program (the test registration runs it offscreen),
// and a profile folder of the test's own, so no test reads or writes a player's settings.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

inline QApplication &TestApplication()
{
    static int argc = 1;
    static char name[] = "zrk-test";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir profile_dir;
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *app;
    const QByteArray folder = QDir::toNativeSeparators(profile_dir.path()).toUtf8();
    ::setenv("ZRK_CONFIG_DIR", folder.constData(), 1);
    // Never destroyed: Qt's own objects must not outlive it in the static teardown.
    return *new QApplication(argc, argv);
}
