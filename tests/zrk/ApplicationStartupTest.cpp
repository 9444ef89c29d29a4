/*
 * Runs the application's start-up in a temporary home folder and checks the folders, logs,
 * scenario name and main window that result. Each test builds an argument list by hand, passes it
 * to InitInstance, then reads process-wide variables and files under the home. The fixture makes
 * that home the current folder before the test body and resets the shared values afterwards, so
 * flags set by one command line do not carry over into the next test.
 */
#include "zrk/Zrk.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Window.h"
#include "tests/common/platform/TestApplication.h"
#include "zrk/ModemM.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace
{

// A file that cannot be opened gives "<missing>", which keeps a deleted log distinct from an empty
// one, which gives "".
std::string Contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

// The folder must already exist, since QFile does not create it. A failed ASSERT_TRUE leaves only
// this helper, not the calling test.
void Write(const QString &path, const char *text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Start-up in a scratch home folder, with every process-wide value put back afterwards.
class ApplicationStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(_home.isValid());
        // Must be read before setCurrent replaces it, as TearDown returns to it.
        _old_folder = QDir::currentPath();
        QDir::setCurrent(_home.path());
        // The main window reads its sound table from the home's "Data" folder.
        ASSERT_TRUE(QDir(_home.path()).mkdir("Data"));
        ASSERT_TRUE(QFile::copy(XC_TEST_SOURCE_DIR "/game/Data/sounds.dat",
                                _home.filePath("Data/sounds.dat")));
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetPumpMessagesHook(nullptr);
        _in_test = false;
        _test_mode = false;
        _continuous_start = false;
        _wait_for_pass = false;
        _loglevel = 0;
        InitLogPaths("", false);
        // Leaves the scratch folder before the destructor of _home deletes it.
        QDir::setCurrent(_old_folder);
    }

    QTemporaryDir _home;
    QString _old_folder;
};

TEST_F(ApplicationStartup, SetsUpTheHomeFolderTheLogsAndTheWindow)
{
    ASSERT_TRUE(QDir(_home.path()).mkdir("Logs"));
    Write(_home.filePath("Logs/error.log"), "an old error\n");
    Write(_home.filePath("Logs/ai.log"), "last run\n");
    Write(_home.filePath("Logs/path.log"), "last run\n");
    Write(_home.filePath("pass"), ""); // the wait for it ends at once

    char program[] = "/opt/zrk/bin/zrk";
    char flags[] = "-TP";
    char level[] = "-L1";
    char name[] = "Scenarios\\Bull Run.scn";
    char *argv[] = {program, flags, level, name, nullptr};
    Application application;
    ASSERT_TRUE(application.InitInstance(4, argv));

    // The home is the current folder, not the folder of the program path in argv[0].
    EXPECT_EQ(_GameHomeDirectory, _home.path().toStdString());
    EXPECT_EQ(ProgramFileName, "zrk");
    EXPECT_EQ(Contents(_home.filePath("Logs/error.log")), "an old error\n");
    EXPECT_EQ(Contents(_home.filePath("Logs/ai.log")), "<missing>");
    EXPECT_EQ(Contents(_home.filePath("Logs/path.log")), "<missing>");
    // Read while the application is still alive, so the start-up lines must have reached the disk
    // by now.
    const std::string engine_log = Contents(_home.filePath("Logs/engine.log"));
    EXPECT_NE(engine_log.find("zrk: [INFO ID 1] zrk 4.05.6 startup"), std::string::npos);
    EXPECT_NE(engine_log.find("_loglevel is 1, _ai_loglevel is 0"), std::string::npos);
    // The parameters are logged without the program name, joined by single spaces, with the
    // backslash unchanged.
    EXPECT_NE(engine_log.find("command line parameters: -TP -L1 Scenarios\\Bull Run.scn"),
              std::string::npos);
    EXPECT_STREQ(_scenario_name, "Bull Run");
    EXPECT_TRUE(_in_test);
    EXPECT_FALSE(application._launched);
    ASSERT_NE(application.MainWindow(), nullptr);
    EXPECT_TRUE(application.MainWindow()->isVisible());
    // The top of the window chain so far, with its Modes menu above the Settings menu.
    EXPECT_NE(dynamic_cast<ModemMenu *>(application.MainWindow()), nullptr);
    // A null layer would make the comparison below dereference nothing, hence the ASSERT first.
    const std::string *layer = application.MainWindow()->Commands().HandlingLayer(40002);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(*layer, "OptionsMenu");
    const std::string *modes = application.MainWindow()->Commands().HandlingLayer(1001);
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(*modes, "ModemMenu");
    EXPECT_EQ(application.ExitInstance(0), 0);
}

TEST_F(ApplicationStartup, ASavedBattlesNameKeepsItsExtensionAScenariosLosesIt)
{
    struct Case
    {
        const char *_file;
        const char *_name;
    };
    for (const Case c : {Case{"Saves\\late.btl", "late.btl"}, Case{"late.btl", "late.btl"},
                         Case{"Scenarios\\Bull Run.scn", "Bull Run"}}) {
        SCOPED_TRACE(c._file);
        char program[] = "zrk";
        char flags[] = "-To";
        // InitInstance takes mutable char pointers, so the literal is copied into a string whose
        // buffer can be passed.
        std::string file = c._file;
        char *argv[] = {program, flags, file.data(), nullptr};
        // Built anew for each case, so one application is destroyed before the next starts.
        Application application;
        ASSERT_TRUE(application.InitInstance(3, argv));
        EXPECT_STREQ(_scenario_name, c._name);
    }
}

// A fresh home has neither folder: the logs need theirs at once, and "Saves" is where a player
// puts an e-mail turn before he opens it, before anything was ever saved.
TEST_F(ApplicationStartup, MakesTheLogAndSavesFoldersWhenTheyAreMissing)
{
    char program[] = "zrk";
    char *argv[] = {program, nullptr};
    Application application;
    ASSERT_TRUE(application.InitInstance(1, argv));
    // Without the log, Contents gives "<missing>", which has no "startup" in it, so this also
    // proves the file was made.
    EXPECT_NE(Contents(_home.filePath("Logs/engine.log")).find("startup"), std::string::npos);
    EXPECT_TRUE(QDir(_home.filePath("Saves")).exists());
}

} // namespace
