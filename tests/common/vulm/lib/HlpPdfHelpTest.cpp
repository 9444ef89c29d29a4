/*
 * Checks that PdfHelp finds a manual, hands it to whatever opens documents and reports a failure.
 * The Help tests put a hook in place of the opener and look at the paths it gets. The
 * DesktopOpener tests take that hook away and let a script on the path play the desktop's program,
 * collecting message boxes through another hook. Opening runs in a separate process, so these
 * tests process Qt events until a result or a deadline comes. The last test uses a real viewer on
 * an X server.
 */
#include "common/vulm/lib/HlpPdfHelp.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "tests/common/platform/QtTestApp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test a home folder with a manual and a log folder, and makes it the current folder.
// The current folder, the home folder setting and the hook belong to the whole process, so
// TearDown puts them back for the tests that follow.
class Help : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _home = fs::temp_directory_path() /
                ("xc-help-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(_home);
        fs::create_directories(_home / "Logs");
        fs::create_directories(_home / "Manuals");
        std::ofstream(_home / "Manuals" / "zrk.pdf") << "%PDF-1.4\n";
        InitLogPaths(_home.string(), true);
        _saved_folder = fs::current_path();
        _saved_home = _GameHomeDirectory;
        fs::current_path(_home);
        SetDocumentOpenerHook([this](const std::string &path) { _opened.push_back(path); });
    }
    void TearDown() override
    {
        SetDocumentOpenerHook(nullptr);
        // Leaves the folder before it is removed, so the process does not stay in one that no
        // longer exists.
        fs::current_path(_saved_folder);
        _GameHomeDirectory = _saved_home;
        fs::remove_all(_home);
    }
    std::string EngineLog() const
    {
        std::ifstream in(_home / "Logs" / "engine.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path _home;
    fs::path _saved_folder;
    std::string _saved_home;
    std::vector<std::string> _opened;
};

TEST_F(Help, OpensTheDocumentFromTheManualsFolderByItsFullPath)
{
    PdfHelp("zrk.pdf");
    ASSERT_EQ(_opened.size(), 1u);
    EXPECT_EQ(fs::path(_opened[0]), fs::canonical(_home / "Manuals" / "zrk.pdf"));
}

TEST_F(Help, FindsTheDocumentBelowTheHomeFolderFromElsewhere)
{
    // The current folder becomes Logs, which has no Manuals below it, so the manual can be found
    // only through the home folder setting.
    _GameHomeDirectory = _home.string();
    fs::current_path(_home / "Logs");
    PdfHelp("zrk.pdf");
    ASSERT_EQ(_opened.size(), 1u);
    EXPECT_EQ(fs::path(_opened[0]), fs::canonical(_home / "Manuals" / "zrk.pdf"));
}

// A missing manual must not reach the opener; the log names the full path that was tried, as a
// warning.
TEST_F(Help, MissingDocumentIsOnlyLogged)
{
    PdfHelp("user.pdf");
    EXPECT_TRUE(_opened.empty());
    const std::string log = EngineLog();
    EXPECT_NE(log.find((_home / "Manuals" / "user.pdf").string() + " not found"), std::string::npos)
        << log;
    EXPECT_NE(log.find("WARNING"), std::string::npos);
}

// The desktop's opener is found on the path: these tests put a stand-in there that answers as
// the real one does (0 shown; 3 no method available), and records what it was asked to open.
class DesktopOpener : public Help
{
protected:
    void SetUp() override
    {
        Help::SetUp();
        EnsureQtApp();
        // Removes the hook that Help::SetUp has just set, so that opening goes on to the program
        // on the path.
        SetDocumentOpenerHook(nullptr);
        fs::create_directories(_home / "bin");
        // A std::string must not be built from a null pointer, which getenv returns when PATH is
        // not set.
        _saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", (_home / "bin").c_str(), 1);
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes.emplace_back(text);
            return 1;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        ::setenv("PATH", _saved_path.c_str(), 1);
        Help::TearDown();
    }
    void StandIn(int exit_code)
    {
        const fs::path script = _home / "bin" / "xdg-open";
        // The script writes its first argument without a line end, so Asked gives back exactly the
        // path. With code 3 it also prints the message and exits with 3; with 0 it prints nothing.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (_home / "asked").string()
                              << "\"\n[ " << exit_code
                              << " -eq 0 ] || echo \"xdg-open: no method available\"\nexit "
                              << exit_code << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    // Hands the manual to the desktop's opener and waits until the opener is done.
    std::string OpenManual()
    {
        const std::string pdf = (_home / "Manuals" / "zrk.pdf").string();
        // A QPointer turns null when its object is deleted, so the opener can be checked before it
        // is used even if it has gone by then.
        QPointer<QProcess> opener = OpenWithDesktop(pdf);
        // An EXPECT, as the ASSERT macros return without a value and cannot be used in a function
        // that returns a string.
        EXPECT_NE(opener, nullptr);
        if (opener != nullptr) {
            EXPECT_TRUE(opener->waitForFinished(TestWaitMs));
        }
        // Lets Qt deliver what is still queued, so that a box due after the process ended is
        // recorded before the test looks.
        QCoreApplication::processEvents();
        return pdf;
    }
    std::string Asked() const
    {
        std::ifstream in(_home / "asked");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string _saved_path;
    std::vector<std::string> _boxes;
};

TEST_F(DesktopOpener, ShownDocumentSaysNothing)
{
    StandIn(0);
    const std::string pdf = OpenManual();
    EXPECT_EQ(Asked(), pdf);
    EXPECT_TRUE(_boxes.empty());
}

// A failure must show in two places: one box that names the document and the reason, and the
// script's own output in the error log.
TEST_F(DesktopOpener, NothingToShowTheDocumentIsToldInABox)
{
    StandIn(3);
    const std::string pdf = OpenManual();
    ASSERT_EQ(_boxes.size(), 1u);
    EXPECT_NE(_boxes[0].find("Cannot show " + pdf), std::string::npos);
    EXPECT_NE(_boxes[0].find("no program to view PDF documents"), std::string::npos);
    std::ifstream in(_home / "Logs" / "error.log");
    std::ostringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("no method available"), std::string::npos);
}

TEST_F(DesktopOpener, MissingOpenerIsToldInABox)
{
    // No stand-in: nothing on the path opens documents.
    PdfHelp("zrk.pdf");
    // PdfHelp hands back no process to wait for, so the test runs the event loop until a box
    // appears, and the deadline keeps a failure from hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWaitMs);
    while (_boxes.empty() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(_boxes.size(), 1u);
    EXPECT_NE(_boxes[0].find("zrk.pdf: no program to view PDF documents"), std::string::npos);
}

TEST_F(DesktopOpener, HelpHandsTheFoundDocumentToTheOpener)
{
    StandIn(0);
    PdfHelp("zrk.pdf");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWaitMs);
    // The script's record is the sign that it ran; until then the file is missing and Asked
    // returns an empty string.
    while (Asked().empty() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(fs::path(Asked()), fs::canonical(_home / "Manuals" / "zrk.pdf"));
}

// On a real X server (see RealWindows.sh): the shipped manual opens in the viewer that setup
// installs, through the desktop's opener. Skipped elsewhere.
TEST(RealWindowHelp, ShippedManualOpensInAViewerWindow)
{
    EnsureQtApp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    const fs::path home = fs::path(XC_TEST_BINARY_DIR) / "home";
    ASSERT_TRUE(fs::exists(home / "Manuals" / "zrk.pdf"));
    const fs::path saved = fs::current_path();
    // The manual is looked for from the current folder, so the test moves to the prepared home and
    // goes back later.
    fs::current_path(home);
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](const char *text, const char *, int) {
        boxes.emplace_back(text);
        return 1;
    });
    PdfHelp("zrk.pdf");
    // The viewer's window, by the document's name in its title.
    const auto viewer_window = [] {
        QProcess windows;
        windows.start("xwininfo", {"-root", "-tree"});
        windows.waitForFinished(5000);
        for (const QString &line : QString::fromLocal8Bit(windows.readAll()).split('\n')) {
            // A line of the window tree begins with the window's id, which is what xkill needs
            // below.
            if (line.contains("zrk.pdf")) return line.trimmed().section(' ', 0, 0);
        }
        return QString();
    };
    QString shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWaitMs);
    // A box means that opening failed, so there is no point in waiting on for a window.
    while (shown.isEmpty() && boxes.empty() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        shown = viewer_window();
    }
    // The hook and the folder are restored before the checks, because a failed ASSERT leaves the
    // test at once and the hook refers to a local vector.
    SetMessageBoxHook(nullptr);
    fs::current_path(saved);
    // The text after << is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_FALSE(shown.isEmpty());
    // The viewer goes away again, leaving the screen to the other tests.
    QProcess::execute("xkill", {"-id", shown});
    // Shares the deadline of the first wait, so both together stay within about one TestWaitMs.
    while (!viewer_window().isEmpty() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

} // namespace
