/*
 * Drives XCWindow through closing, opening, reading, saving and starting anew, and checks the
 * message boxes, dialogs, files and modified flag that result. NumbersWindow supplies the data
 * callbacks, which can count calls or fail on request, while WindowFixture answers boxes and
 * dialogs through hooks and records what was asked. A test sets the answers first, calls a window
 * method, then compares the records with the files in a scratch folder. The test mode, scenario
 * name, home directory and working folder belong to the whole process, so SetUp puts them in a
 * known state before a fixture test runs. The ScenarioName tests call the naming functions
 * directly.
 */
#include "common/vulm/lib/Window.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/FileDialog.h"
#include "tests/common/platform/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// A document of numbers, one a line: reading fails at the first word that is no number.
class NumbersWindow : public XCWindow
{
public:
    bool ReadData(std::istream &in, const char *) override
    {
        // Counted on entry, so a test can tell a file refused before reading from one that was
        // read and found bad.
        ++_reads;
        int number = 0;
        while (in >> number)
            _numbers.push_back(number);
        // The loop ends on a failed extraction either way; the end-of-file bit tells the two
        // apart. "1\n2\n3\n" runs out of input and gives true, while "12 twelve" stores 12, stops
        // at the t with input left and gives false.
        return in.eof();
    }
    bool WriteData(std::ostream &out) override
    {
        // The text goes out before the result is given, so a failing write still leaves output in
        // the stream, as a write broken off halfway would.
        out << _text;
        return _write_succeeds;
    }
    void GetSaveFileSpec(XCData &data) override
    {
        data.SetFilter("Battle Files (*.btl)|*.btl|");
        data.SetDefaultExt("btl");
        // Read back through IsBinary() in the test that saves with a path.
        data._binary = _binary_file;
    }
    // Counts the call and leaves _numbers alone.
    void NewData() override { ++_new_data; }

    std::vector<int> _numbers;
    std::string _text = "written\n";
    bool _write_succeeds = true;
    bool _binary_file = false;
    int _reads = 0;
    int _new_data = 0;
};

// Scripted message boxes and file dialogs, a scratch working folder, and test mode off.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(_dir.isValid());
        // Kept because the scratch folder is deleted with the fixture, and the process must not be
        // left standing in it.
        _old_folder = QDir::currentPath();
        // Relative names such as "Saves" or "Saves\\nowhere.btl" now resolve inside the scratch
        // folder.
        QDir::setCurrent(_dir.path());
        _GameHomeDirectory = _dir.path().toStdString();
        _test_mode = false;
        // Clears a name left by an earlier test, which could otherwise satisfy a later check.
        _scenario_name[0] = '\0';
        // Caption and text are joined as "caption: text", the form the tests compare. The answer
        // is looked up when the box appears, so a test may change _answer between two calls.
        SetMessageBoxHook([this](const char *text, const char *caption, int type) {
            _boxes.push_back(std::string(caption) + ": " + text);
            _box_types.push_back(type);
            return _answer;
        });
        SetFileDialogHook([this](const FileDialogRequest &request) -> std::optional<QString> {
            _dialogs.push_back(request);
            // An empty optional stands for a cancelled dialog.
            return _chosen;
        });
    }
    void TearDown() override
    {
        // Both hooks hold a pointer to this fixture, so they must be removed before it is
        // destroyed.
        SetMessageBoxHook(nullptr);
        SetFileDialogHook(nullptr);
        _test_mode = false;
        QDir::setCurrent(_old_folder);
    }

    QString Path(const char *name) const { return _dir.filePath(name); }
    static std::string Contents(const QString &path)
    {
        QFile file(path);
        // A marker rather than an empty string, so that a file never written is not mistaken for
        // one written empty.
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll().toStdString();
    }
    static void Write(const QString &path, const std::string &text)
    {
        QFile file(path);
        // ASSERT_TRUE needs a function returning void, and on failure it leaves this function, not
        // the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
    }

    // Members are built in the order they are declared, so this one must stay above _window.
    QApplication &_app = TestApplication(); // before any widget
    QTemporaryDir _dir;
    QString _old_folder;
    NumbersWindow _window;
    // A question a test did not prepare for is cancelled.
    int _answer = IDCANCEL;
    // Empty until a test sets it, so file dialogs are cancelled by default.
    std::optional<QString> _chosen;
    std::vector<std::string> _boxes;
    std::vector<int> _box_types;
    std::vector<FileDialogRequest> _dialogs;
};

// One row of the save question's table. The fields from _modified to _write_succeeds set up the
// window and the answer; the last three say what must come of it.
struct QuestionCase
{
    const char *_name;
    bool _modified;
    bool _test_mode;
    bool _has_path;
    int _answer;
    bool _write_succeeds;
    bool _asked;
    bool _may_close;
    bool _written;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of the bytes of the
// struct.
void PrintTo(const QuestionCase &c, std::ostream *out) { *out << c._name; }

// Values go by position, so a new field must be added to the rows at the same place. In the last
// row the data is modified, has no path and the answer is Yes: the save turns into a save as,
// whose dialog is cancelled because _chosen is empty, so the question is asked but nothing is
// written and the window stays.
constexpr std::array QuestionCases = {
    QuestionCase{"UnchangedDataIsNotAsked", false, false, true, IDYES, true, false, true, false},
    QuestionCase{"TestModeNeverAsks", true, true, true, IDCANCEL, true, false, true, false},
    QuestionCase{"CancelKeepsTheWindow", true, false, true, IDCANCEL, true, true, false, false},
    QuestionCase{"NoDropsTheChanges", true, false, true, IDNO, true, true, true, false},
    QuestionCase{"YesSavesAndCloses", true, false, true, IDYES, true, true, true, true},
    QuestionCase{"YesWithAFailedSaveKeepsTheWindow", true, false, true, IDYES, false, true, false,
                 false},
    QuestionCase{"YesWithACancelledSaveAsKeepsTheWindow", true, false, false, IDYES, true, true,
                 false, false},
};

// WindowFixture derives from the plain Test class, so the parameter support has to be added as a
// second base.
class SaveQuestion : public WindowFixture, public ::testing::WithParamInterface<QuestionCase>
{
};

TEST_P(SaveQuestion, AnswersAsTheUserChose)
{
    const QuestionCase &c = GetParam();
    const QString target = Path("battle.btl");
    if (c._has_path)
        _window.SetFileName(target.toUtf8().constData());
    _window.SetModifiedFlag(c._modified);
    _test_mode = c._test_mode;
    _answer = c._answer;
    _window._write_succeeds = c._write_succeeds;

    // The question, the save and any error box all happen inside this call.
    EXPECT_EQ(_window.CanClose(), c._may_close);
    // A failed save adds its own error box after the question.
    ASSERT_EQ(_boxes.size(), (c._asked ? 1u : 0u) + (c._asked && !c._write_succeeds ? 1u : 0u));
    if (c._asked) {
        EXPECT_EQ(_boxes[0], "File Has Changed: Do you want to save the current file?");
        EXPECT_EQ(_box_types[0], MB_YESNOCANCEL | MB_ICONQUESTION);
    }
    // Where no path was set or the write failed, the target does not exist and Contents gives its
    // marker, which differs from the written text.
    EXPECT_EQ(Contents(target) == "written\n", c._written);
    // The flag survives exactly where closing is refused. After No and in test mode it is cleared
    // although nothing was written.
    EXPECT_EQ(_window.IsModified(), !c._may_close);
}

// The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Window, SaveQuestion, ::testing::ValuesIn(QuestionCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(WindowFixture, ExitClosesOnlyWhenTheQuestionAgrees)
{
    _window.show();
    _window.SetModifiedFlag(true);
    _answer = IDCANCEL;
    _window.OnFileExit();
    EXPECT_TRUE(_window.isVisible()); // the close is posted, not done at once
    // Delivers the posted close; with Cancel as the answer the window must still be there
    // afterwards.
    QCoreApplication::processEvents();
    EXPECT_TRUE(_window.isVisible());
    EXPECT_EQ(_boxes.size(), 1u);

    _answer = IDNO;
    _window.OnFileExit();
    QCoreApplication::processEvents();
    EXPECT_FALSE(_window.isVisible());
}

TEST_F(WindowFixture, SaveWithoutAPathIsSaveAs)
{
    _chosen = Path("Saves/First Bull Run.btl");
    // Made beforehand, since saving into a folder that does not exist is an open error.
    ASSERT_TRUE(QDir(_dir.path()).mkdir("Saves"));
    _window.SetFolder("Saves");
    _window.SetModifiedFlag(true);
    _window.OnFileSave();
    ASSERT_EQ(_dialogs.size(), 1u);
    EXPECT_TRUE(_dialogs[0]._save);
    EXPECT_EQ(_dialogs[0]._folder, "Saves");
    EXPECT_EQ(_dialogs[0]._filter, "Battle Files (*.btl)|*.btl|");
    EXPECT_EQ(_dialogs[0]._default_ext, "btl");
    EXPECT_EQ(Contents(*_chosen), "written\n");
    // The window takes over the chosen path, and the scenario name follows it without folder and
    // extension.
    EXPECT_EQ(_window.FileName(), _chosen->toUtf8().constData());
    EXPECT_STREQ(_scenario_name, "First Bull Run");
    EXPECT_FALSE(_window.IsModified());
}

TEST_F(WindowFixture, SaveWithAPathAsksNothing)
{
    const QString target = Path("battle.btl");
    _window.SetFileName(target.toUtf8().constData());
    _window._binary_file = true;
    _window.OnFileSave();
    EXPECT_TRUE(_dialogs.empty());
    // The save specification is consulted even though no dialog was shown.
    EXPECT_TRUE(_window.IsBinary());
    EXPECT_EQ(Contents(target), "written\n");
}

TEST_F(WindowFixture, CancelledSaveAsWritesNothing)
{
    _window.SetModifiedFlag(true);
    _window.OnFileSaveAs();
    EXPECT_EQ(_dialogs.size(), 1u);
    EXPECT_TRUE(_window.FileName().IsEmpty());
    EXPECT_TRUE(_window.IsModified());
    // No file at all: neither a target nor a scratch file is left behind.
    EXPECT_TRUE(QDir(_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(WindowFixture, TestModeSaveAsWritesTheTrialNameInTheWorkingFolder)
{
    _test_mode = true;
    SetScenarioName("Scenarios\\Bull Run.scn");
    _window.OnFileSaveAs();
    EXPECT_TRUE(_dialogs.empty());
    // The scenario name is first reduced to "Bull Run", then the trial suffix and extension are
    // added. The result has no folder, so it lands in the working folder.
    EXPECT_STREQ(_window.FileName().Text(), "Bull Run TEST TRIAL.btl");
    EXPECT_EQ(Contents(Path("Bull Run TEST TRIAL.btl")), "written\n");
    // Unlike a save as through the dialog, the trial save leaves the scenario name without the
    // suffix.
    EXPECT_STREQ(_scenario_name, "Bull Run");
}

TEST_F(WindowFixture, ADataErrorOnLineTwelveIsReportedAsLineTwelve)
{
    std::string text;
    for (int line = 1; line <= 11; ++line)
        text += std::to_string(line) + "\n";
    text += "12 twelve\n13\n14\n";
    Write(Path("battle.btl"), text);
    _window.SetFileName(Path("battle.btl").toUtf8().constData());
    _window.SetModifiedFlag(true);

    EXPECT_FALSE(_window.ReadFile());
    ASSERT_EQ(_boxes.size(), 1u);
    // The player's box names the file and the line, nothing of the log line's header.
    EXPECT_EQ(_boxes[0], "ERROR: " + Path("battle.btl").toStdString() +
                             " file data error, at or before line 12");
    // The numbers 1 to 12 were stored before the bad word; a failed read does not take them back.
    EXPECT_EQ(_window._numbers.size(), 12u);
    EXPECT_TRUE(_window.IsModified());
}

TEST_F(WindowFixture, AGoodReadClearsTheModifiedFlag)
{
    Write(Path("battle.btl"), "1\n2\n3\n");
    _window.SetFileName(Path("battle.btl").toUtf8().constData());
    _window.SetModifiedFlag(true);
    EXPECT_TRUE(_window.ReadFile());
    EXPECT_EQ(_window._numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(_window.IsModified());
    EXPECT_TRUE(_boxes.empty());
}

TEST_F(WindowFixture, AMissingFileIsReportedNotRead)
{
    _window.SetFileName("Saves\\nowhere.btl");
    EXPECT_FALSE(_window.ReadFile());
    ASSERT_EQ(_boxes.size(), 1u);
    // Named where the player would look for it, not as the program writes it.
    EXPECT_EQ(_boxes[0], "ERROR: " + QDir::current().filePath("Saves/nowhere.btl").toStdString() +
                             " not found");
    // The missing file is found out before ReadData is called.
    EXPECT_EQ(_window._reads, 0);
}

TEST_F(WindowFixture, AFailedWriteKeepsTheOldFile)
{
    const QString target = Path("battle.btl");
    Write(target, "the old battle\n");
    _window.SetFileName(target.toUtf8().constData());
    _window.SetModifiedFlag(true);
    _window._text = "half a battle";
    _window._write_succeeds = false;

    EXPECT_FALSE(_window.WriteFile());
    EXPECT_EQ(Contents(target), "the old battle\n");
    // The listing also proves that the scratch file of the failed save was removed.
    EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files), QStringList{"battle.btl"});
    ASSERT_EQ(_boxes.size(), 1u);
    EXPECT_EQ(_boxes[0], "ERROR: " + target.toStdString() + " file write error");
    EXPECT_TRUE(_window.IsModified());
}

// A link planted at the scratch name is never written through: the save is refused.
TEST_F(WindowFixture, ALinkAtTheScratchNameIsRefused)
{
    const QString target = Path("battle.btl");
    const QString outside = Path("elsewhere.txt");
    Write(target, "the old battle\n");
    Write(outside, "not the game's\n");
    // The link is created at the second name and points to the first, so writing through it would
    // change the outside file.
    ASSERT_TRUE(QFile::link(outside, target + ".saving"));
    _window.SetFileName(target.toUtf8().constData());
    _window.SetModifiedFlag(true);
    _window._text = "a new battle";

    EXPECT_FALSE(_window.WriteFile());
    EXPECT_EQ(Contents(target), "the old battle\n");
    EXPECT_EQ(Contents(outside), "not the game's\n");
    ASSERT_EQ(_boxes.size(), 1u);
    EXPECT_NE(_boxes[0].find("battle.btl file open error"), std::string::npos);
    EXPECT_TRUE(_window.IsModified());
}

TEST_F(WindowFixture, AWriteIntoAMissingFolderIsAnOpenError)
{
    _window.SetFileName(Path("no such folder/battle.btl").toUtf8().constData());
    EXPECT_FALSE(_window.WriteFile());
    ASSERT_EQ(_boxes.size(), 1u);
    EXPECT_EQ(_boxes[0],
              "ERROR: " + Path("no such folder/battle.btl").toStdString() + " file open error");
}

TEST_F(WindowFixture, OpenReadsTheChosenFileAndNamesTheScenario)
{
    ASSERT_TRUE(QDir(_dir.path()).mkdir("Scenarios"));
    Write(Path("Scenarios/Shiloh.scn"), "7\n");
    _chosen = Path("Scenarios/Shiloh.scn");
    _window.SetFolder("Scenarios");
    _window.OnFileOpen();
    ASSERT_EQ(_dialogs.size(), 1u);
    EXPECT_FALSE(_dialogs[0]._save);
    EXPECT_EQ(_window._numbers, (std::vector<int>{7}));
    EXPECT_STREQ(_scenario_name, "Shiloh");
}

TEST_F(WindowFixture, NewAsksFirstThenStartsEmpty)
{
    _window.SetFileName("x.btl");
    _window.SetModifiedFlag(true);
    _answer = IDCANCEL;
    _window.OnFileNew();
    // Cancel must stop everything: the data callback has not been called.
    EXPECT_EQ(_window._new_data, 0);
    _answer = IDNO;
    _window.OnFileNew();
    // No drops the changes and goes on, so the path and the modified flag are cleared as well.
    EXPECT_EQ(_window._new_data, 1);
    EXPECT_TRUE(_window.FileName().IsEmpty());
    EXPECT_FALSE(_window.IsModified());
}

struct NameCase
{
    const char *_path;
    const char *_name;
};

TEST(ScenarioName, IsTheBaseNameWithoutFolderOrExtension)
{
    // Both kinds of slash end a folder, and the cut is made at the last dot: "v1.2.btl" gives
    // "v1.2". A path ending in a separator gives an empty name.
    const std::array cases = {
        NameCase{"Scenarios\\Bull Run.scn", "Bull Run"},
        NameCase{"Scenarios/Bull Run.scn", "Bull Run"},
        NameCase{"/home/me/Saves\\Shiloh Day 2.btl", "Shiloh Day 2"},
        NameCase{"Saves/v1.2.btl", "v1.2"},
        NameCase{"main", "main"},
        NameCase{"Saves\\", ""},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c._path);
        SetScenarioName(c._path);
        EXPECT_STREQ(_scenario_name, c._name);
    }
    const std::string long_name(700, 'x');
    SetScenarioName(long_name.c_str());
    // The name is cut to fit its buffer, the last place being kept for the terminating null.
    EXPECT_EQ(std::string(_scenario_name), std::string(ScenarioNameSize - 1, 'x'));
}

// An opened battle loses its folder and a ".scn" ending, while other extensions stay:
// "Saves\\late.btl" gives "late.btl", where SetScenarioName would give "late".
TEST(ScenarioName, OfABattleOpenedIsItsFileNameCutOnlyAtScn)
{
    const std::array cases = {
        NameCase{"Scenarios\\Bull Run.scn", "Bull Run"},
        NameCase{"Scenarios/Bull Run.scn", "Bull Run"},
        NameCase{"late.btl", "late.btl"},
        NameCase{"Saves\\late.btl", "late.btl"},
        NameCase{"/home/me/Saves/v1.2.btl", "v1.2.btl"},
        NameCase{"Saves\\battle.btt", "battle.btt"},
        NameCase{"main", "main"},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c._path);
        SetOpenedScenarioName(c._path);
        EXPECT_STREQ(_scenario_name, c._name);
    }
}

} // namespace
