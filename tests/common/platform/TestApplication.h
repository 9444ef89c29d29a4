#pragma once
// One QApplication for a user-interface test program (the test registration runs it offscreen),
// and a profile folder of the test's own, so no test reads or writes a player's settings.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

// The longest a test waits for what the program does in its own time (a window shown, a timer's
// end, a peer's bytes, a sound's end): enough for a loaded two-core machine running the
// sanitizer build. A wait ends as soon as its event comes, so a passing run never waits it out.
constexpr int TestWaitMs = 60000;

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
