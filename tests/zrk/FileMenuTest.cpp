// The file layer: the battle file of each mode, new battles from the sample scenario through the
// setup dialogs, saving and reopening, the start-up action of each start mode, the save question,
// battle files that do not read, and the refusals of the File menu.

#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/FileDialog.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "src/Base/Side.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/FileM.h"
#include "zrk/Zrk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSlider>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The main window as the file layer sees it: the multi-player layer's start actions, leaving a
// mode and the replay recorded; the start-up action runs only when the test calls it.
class FileLayer : public FileMenu
{
public:
    using FileMenu::FileMenu;
    using ModemMenu::OpenMessageLog;
    using ModemMenu::SetCompleted;
    using ModemMenu::SetMode;
    using ModemMenu::SetReplay;
    using ModemMenu::SetSide;

    bool CheckStartup() override { return _startup_armed ? FileMenu::CheckStartup() : true; }
    bool RunStartup()
    {
        _startup_armed = true;
        return CheckStartup();
    }

    // The network modes are only recorded: no session is opened.
    void StartModeAction(int mode) override
    {
        _calls.push_back("mode " + std::to_string(mode));
        if (mode != ModeHost && mode != ModeCaller) FileMenu::StartModeAction(mode);
    }
    bool LeaveMode() override
    {
        _calls.emplace_back("leave");
        return _leave_ok && FileMenu::LeaveMode();
    }
    void StartReplay(const char *path) override { _calls.push_back(std::string("replay ") + path); }
    // The end of a test run is recorded: the test's process goes on.
    void EndTestRun(int exit_code) override { _exit_codes.push_back(exit_code); }

    std::vector<std::string> _calls;
    std::vector<int> _exit_codes;
    bool _leave_ok = true;
    bool _startup_armed = false;
};

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class FileMenuTest : public FrameTest
{
protected:
    FileMenuTest()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        ResetWindowStartValues();
        _game_ready = false;
        _game_ended = false;
        _in_replay = false;
        _scenario_name[0] = '\0';
        _campaign_mail_state = 0;
        WriteOption("intro", 0);
        // Every setup dialog as it starts: both sides played by hand, no advantage.
        SetDialogHook(AnyDialog, [this](QDialog &dialog) {
            _dialogs.push_back(dialog.objectName().toStdString());
            return IDOK;
        });
        SetFileDialogHook([this](const FileDialogRequest &request) -> std::optional<QString> {
            _requests.push_back(request);
            if (_answers.empty()) return std::nullopt;
            std::optional<QString> answer = _answers.front();
            _answers.erase(_answers.begin());
            return answer;
        });
    }

    void TearDown() override
    {
        _window.reset();
        SetFileDialogHook(nullptr);
        _test_mode = false;
        _game_ready = false;
        FrameTest::TearDown();
    }

    FileLayer &Open(const char *filename = "", int start_mode = 0, bool open_saved = false,
                    bool campaign = false, int campaign_side = 0)
    {
        _window = std::make_unique<FileLayer>(String(filename), start_mode, open_saved, campaign,
                                              campaign_side);
        EXPECT_TRUE(_window->Create());
        _window->resize(1000, 700);
        QCoreApplication::processEvents();
        return *_window;
    }

    // A file dialog's next answer: a path of the test's home, or a cancel.
    void AnswerFile(const std::string &relative)
    {
        _answers.emplace_back(QString::fromStdString((_home.Path() / relative).string()));
    }
    void CancelFile() { _answers.emplace_back(std::nullopt); }

    std::string HomeFile(const std::string &relative) const
    {
        return (_home.Path() / relative).string();
    }

    // The engine's battle as a battle file holds it.
    std::string BattleText() const
    {
        std::ostringstream out;
        EXPECT_TRUE(_window->Engine()->Write(out));
        return out.str();
    }

    // A new battle from the sample scenario through File > New.
    void NewSampleBattle()
    {
        AnswerFile("Scenarios/main.scn");
        _window->OnFileNew();
        ASSERT_TRUE(_game_ready) << _boxes << ErrorLog();
    }

    QString Status() const { return _window->StatusBar()->PaneText(0); }

    std::unique_ptr<FileLayer> _window;
    std::vector<FileDialogRequest> _requests;
    std::vector<std::optional<QString>> _answers;
    std::vector<std::string> _dialogs;
};

// ---- the battle file of each mode

TEST_F(FileMenuTest, EachModeHasItsBattleFileKind)
{
    struct Case
    {
        int mode;
        const char *name;
        const char *filter;
        const char *extension;
        bool binary;
    };
    const Case cases[] = {
        {ModeOff, "Saves\\battle.btl", "Battle Files (*.btl)|*.btl|", "btl", false},
        {ModeRecord, "Saves\\battle.btl", "Battle Files (*.btl)|*.btl|", "btl", false},
        {ModeEmail, "Saves\\battle.bte", "PBEM Battle Files (*.bte)|*.bte|", "bte", false},
        {ModeHotSeat, "Saves\\battle.btt", "Hot Seat Battle Files (*.btt)|*.btt|", "btt", false},
        {ModeHost, "Saves\\battle.btx", "Encrypted Battle Files (*.btx)|*.btx|", "btx", true},
        {ModeCaller, "Saves\\battle.btx", "Encrypted Battle Files (*.btx)|*.btx|", "btx", true},
    };
    FileLayer &w = Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        w.SetMode(c.mode);
        XCData open;
        w.GetOpenFileSpec(open);
        XCData save;
        w.GetSaveFileSpec(save);
        for (const XCData *data : {&open, &save}) {
            EXPECT_STREQ(data->_file_name.Text(), c.name);
            EXPECT_STREQ(data->_filter.Text(), c.filter);
            EXPECT_STREQ(data->_default_ext.Text(), c.extension);
            EXPECT_EQ(data->_binary, c.binary);
        }
        EXPECT_EQ(open._flags, 4108);
        EXPECT_EQ(save._flags, 14);
    }
}

TEST_F(FileMenuTest, OnlyALeadingFolderCounts)
{
    EXPECT_STREQ(FileMenu::WithoutScenariosFolder("Scenarios\\a.btl").Text(), "a.btl");
    EXPECT_STREQ(FileMenu::WithoutScenariosFolder("Scenarios/a.btl").Text(), "a.btl");
    EXPECT_STREQ(FileMenu::WithoutScenariosFolder("MyScenarios\\a.btl").Text(),
                 "MyScenarios\\a.btl");
    EXPECT_STREQ(FileMenu::WithoutScenariosFolder("oldScenarios.btl").Text(), "oldScenarios.btl");
    EXPECT_STREQ(FileMenu::InSavesFolder("a.btl").Text(), "Saves\\a.btl");
    EXPECT_STREQ(FileMenu::InSavesFolder("Saves\\a.btl").Text(), "Saves\\a.btl");
    EXPECT_STREQ(FileMenu::InSavesFolder("MySaves.btl").Text(), "Saves\\MySaves.btl");
    EXPECT_STREQ(FileMenu::InSavesFolder("/data/battles/a.btl").Text(), "/data/battles/a.btl");
}

// ---- new battles, saving and reopening

TEST_F(FileMenuTest, NewBattleFromTheSampleScenarioThroughTheSetupDialogs)
{
    FileLayer &w = Open();
    NewSampleBattle();
    ASSERT_FALSE(_requests.empty());
    EXPECT_EQ(_requests[0]._default_ext, "scn");
    EXPECT_EQ(_requests[0]._file_name, "main.scn");
    EXPECT_EQ(_requests[0]._flags, 4108);
    EXPECT_EQ(_requests[0]._filter, "Scenario Files (*.scn)|*.scn|");
    // The setup dialog, then the first phase's box of the battle that starts.
    EXPECT_EQ(_dialogs, (std::vector<std::string>{"ChooseDialog", "BlankDialog"}));
    EXPECT_STREQ(_scenario_name, "main");
    EXPECT_STREQ(w.Engine()->_scenario_title.Text(), "Harrow Creek 14 May 1863");
    EXPECT_TRUE(w.IsModified());
    EXPECT_TRUE(w.FileName().IsEmpty());
    // Both sides by hand; the required rules joined to the setting.
    EXPECT_FALSE(_isai[0]);
    EXPECT_FALSE(_isai[1]);
    EXPECT_EQ(OptionValue("rules") & FileMenu::NewBattleRules, FileMenu::NewBattleRules);
    EXPECT_EQ(w.Engine()->_options & FileMenu::NewBattleRules, FileMenu::NewBattleRules);
}

TEST_F(FileMenuTest, ALocalBattleSavedAndReopenedIsTheSameFile)
{
    FileLayer &w = Open();
    NewSampleBattle();
    const std::string battle = BattleText();

    AnswerFile("Saves/first.btl");
    w.OnSaveAs();
    EXPECT_FALSE(w.IsModified());
    EXPECT_STREQ(_scenario_name, "first");
    const std::string first = ReadAll(HomeFile("Saves/first.btl"));
    EXPECT_EQ(first, battle);
    EXPECT_EQ(_requests.back()._flags, 14);
    EXPECT_EQ(_requests.back()._default_ext, "btl");

    AnswerFile("Saves/first.btl");
    w.OnFileOpen();
    EXPECT_EQ(BattleText(), battle);
    EXPECT_FALSE(w.IsModified());
    EXPECT_TRUE(_game_ready);

    AnswerFile("Saves/second.btl");
    w.OnSaveAs();
    EXPECT_EQ(ReadAll(HomeFile("Saves/second.btl")), first);

    // Save writes under the current path without a dialog.
    const size_t dialogs = _requests.size();
    w.SetModified(true);
    std::filesystem::remove(HomeFile("Saves/second.btl"));
    w.OnSave();
    EXPECT_EQ(_requests.size(), dialogs);
    EXPECT_EQ(ReadAll(HomeFile("Saves/second.btl")), first);
}

TEST_F(FileMenuTest, OldBattleReadsFromSavesWhateverFolderTheChooserPutInFront)
{
    FileLayer &w = Open();
    NewSampleBattle();
    const std::string battle = BattleText();
    WriteAll(HomeFile("Saves/kept.btl"), battle);
    w.Reset();
    _game_ready = false;
    EXPECT_TRUE(w.OldBattle("Scenarios\\kept.btl"));
    EXPECT_EQ(BattleText(), battle);
    EXPECT_STREQ(w.FileName().Text(), "Saves\\kept.btl");
    // The name of a battle opened is cut at ".scn" only.
    EXPECT_STREQ(_scenario_name, "kept.btl");
    EXPECT_FALSE(w.IsModified());
}

// ---- files that do not read

TEST_F(FileMenuTest, ABattleFileThatDoesNotReadKeepsTheBattleAndItsPath)
{
    FileLayer &w = Open();
    NewSampleBattle();
    AnswerFile("Saves/good.btl");
    w.OnSaveAs();
    const std::string battle = BattleText();
    std::string broken = battle;
    // A battle cut short in its order of battle.
    broken.resize(broken.size() / 2);
    WriteAll(HomeFile("Saves/broken.btl"), broken);

    struct Case
    {
        const char *how;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Open",
         [&] {
             AnswerFile("Saves/broken.btl");
             w.OnFileOpen();
         }},
        {"OldBattle",
         [&] {
             EXPECT_FALSE(w.OldBattle("broken.btl"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        _boxes.clear();
        c.open();
        // The player reads where the file is and what is wrong with it; the log names the file
        // the same way, with the place in the source.
        EXPECT_EQ(
            _boxes.rfind(HomeFile("Saves/broken.btl") + " file data error, at or before line ", 0),
            0u)
            << _boxes;
        EXPECT_EQ(_boxes.find(".cpp"), std::string::npos) << _boxes;
        EXPECT_EQ(_boxes.find("ERROR ID"), std::string::npos) << _boxes;
        EXPECT_NE(
            ErrorLog().find(HomeFile("Saves/broken.btl") + " file data error, at or before line"),
            std::string::npos)
            << ErrorLog();
        EXPECT_NE(ErrorLog().find(".cpp, line "), std::string::npos);
        EXPECT_EQ(BattleText(), battle);
        EXPECT_TRUE(_game_ready);
        EXPECT_FALSE(w.IsModified());
        EXPECT_STREQ(_scenario_name, "good");
        EXPECT_NE(std::string(w.FileName().Text()).find("good.btl"), std::string::npos);
    }
    // The next save goes to the good file, with the battle of before.
    std::filesystem::remove(HomeFile("Saves/good.btl"));
    w.OnSave();
    EXPECT_EQ(ReadAll(HomeFile("Saves/good.btl")), battle);
    EXPECT_EQ(ReadAll(HomeFile("Saves/broken.btl")), broken);
}

// A damaged battle file is one failure: File > Open says so in one box, the data error naming the
// file where it lies and the line. Reopening a battle by name (start-up, the chooser) follows the
// data error with its own box.
TEST_F(FileMenuTest, ADamagedBattleFileGivesOneBoxThroughOpen)
{
    FileLayer &w = Open();
    NewSampleBattle();
    AnswerFile("Saves/good.btl");
    w.OnSaveAs();
    const std::string battle = BattleText();
    std::string token;
    {
        std::istringstream in(battle);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            token += (number == 7 ? std::string("1440 abc") : line) + "\n";
    }
    std::string garbage;
    for (int i = 0; i < 2000; ++i)
        garbage += static_cast<char>((i * 37 + 11) % 256);
    // Cut within line 31.
    size_t cut = 0;
    for (int lines = 0; lines < 30; ++lines)
        cut = battle.find('\n', cut) + 1;
    cut += 3;

    struct Case
    {
        const char *kind;
        int mode;
        const char *name;
        std::string text;
        int line; // the line the data error names
    };
    const Case cases[] = {
        {"a bad token", ModeOff, "damaged.btl", token, 7},
        {"a cut file", ModeOff, "damaged.btl", battle.substr(0, cut), 31},
        {"binary garbage", ModeOff, "damaged.btl", garbage, 1},
        {"an empty file", ModeOff, "damaged.btl", "", 1},
        // The e-mail reader knows the line it stopped at; the file's reader names the file.
        {"an e-mail file without its marker", ModeEmail, "damaged.bte", "x\ny\n", 3},
        {"an e-mail file cut in its last line", ModeEmail, "damaged.bte", "x\ny", 2},
        {"an empty e-mail file", ModeEmail, "damaged.bte", "", 1},
        {"an e-mail file with a bad header line", ModeEmail, "damaged.bte",
         "----- PEM Header -----\nx y\n", 2},
    };
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](const char *text, const char *caption, int) {
        boxes.push_back(std::string(caption) + "|" + text);
        return IDOK;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        w.SetMode(c.mode);
        const std::string relative = std::string("Saves/") + c.name;
        WriteAll(HomeFile(relative), c.text);
        const std::string data_error = "ERROR|" + HomeFile(relative) +
                                       " file data error, at or before line " +
                                       std::to_string(c.line);

        boxes.clear();
        AnswerFile(relative);
        w.OnFileOpen();
        EXPECT_EQ(boxes, std::vector<std::string>{data_error});
        EXPECT_EQ(BattleText(), battle);

        boxes.clear();
        EXPECT_FALSE(w.OldBattle(c.name));
        EXPECT_EQ(boxes, (std::vector<std::string>{
                             data_error, "Incorrect password (else file read error)|Error reading "
                                         "battle file"}));
        EXPECT_EQ(BattleText(), battle);
        w.SetMode(ModeOff);
    }
}

TEST_F(FileMenuTest, AScenarioWithADataErrorLeavesNoBattleAndTheCampaignFileUntouched)
{
    std::ifstream in(HomeFile("Scenarios/main.scn"));
    std::string text;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        text += (number == 12 ? std::string("x y z w") : line) + "\n";
    WriteAll(HomeFile("Scenarios/bad.scn"), text);
    // A campaign battle reads its ".btc" as a scenario and saves over it when it starts.
    WriteAll(HomeFile("Saves/bad.btc"), text);

    FileLayer &w = Open("Saves\\bad", 0, false, true);
    EXPECT_STREQ(w.StartFileName().Text(), "Saves\\bad.btc");
    EXPECT_FALSE(w.RunStartup());
    EXPECT_NE(ErrorLog().find("bad.btc file data error, at or before line 12"), std::string::npos)
        << ErrorLog();
    EXPECT_FALSE(_game_ready);
    EXPECT_FALSE(w.IsModified());
    EXPECT_EQ(ReadAll(HomeFile("Saves/bad.btc")), text);
    // Closing a campaign battle saves it, but there is none.
    EXPECT_TRUE(w.CanClose());
    EXPECT_EQ(ReadAll(HomeFile("Saves/bad.btc")), text);

    // Nothing half read can be saved either.
    AnswerFile("Saves/half.btl");
    w.OnSaveAs();
    EXPECT_FALSE(std::filesystem::exists(HomeFile("Saves/half.btl")));
}

// The sample scenario under another name, one of its lines replaced.
void WriteChangedScenario(const std::string &path, const std::string &from, int number,
                          const std::string &replacement)
{
    std::ifstream in(from);
    std::string text;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        text += (n == number ? replacement : line) + "\n";
    WriteAll(path, text);
}

TEST_F(FileMenuTest, ANewBattleThatDoesNotStartLeavesTheBattleOfBeforeAsItWas)
{
    const std::string sample = HomeFile("Scenarios/main.scn");
    WriteChangedScenario(HomeFile("Scenarios/bad.scn"), sample, 12, "x y z w");
    // An objective valued from turn 2 on: its turns are refused as the scenario is read.
    WriteChangedScenario(HomeFile("Scenarios/turns.scn"), sample, 45, "7 3 4 2-12[20/40] 0");
    FileLayer &w = Open();
    NewSampleBattle();
    AnswerFile("Saves/good.btl");
    w.OnSaveAs();
    // Played on since it was saved: closing must still ask.
    w.SetModified(true);
    const std::string battle = BattleText();
    const QString title = w.windowTitle();
    const QString status = Status();
    ASSERT_FALSE(status.isEmpty());
    // The battle of before is not saved when the new one is asked for.
    SetMessageBoxHook([this](const char *text, const char *, int) {
        _boxes += text;
        _boxes += '\n';
        return std::string(text).find("Do you want to save") == std::string::npos ? IDOK : IDNO;
    });

    struct Case
    {
        const char *what;
        const char *scenario;
        const char *reported;
    };
    const Case cases[] = {
        {"data error", "Scenarios/bad.scn", "bad.scn file data error, at or before line 12"},
        {"turn values", "Scenarios/turns.scn", "Invalid turn value(s)"},
        {"missing", "Scenarios/nowhere.scn", "nowhere.scn not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        _boxes.clear();
        AnswerFile(c.scenario);
        w.OnFileNew();
        EXPECT_NE(_boxes.find(c.reported), std::string::npos) << _boxes;
        EXPECT_EQ(BattleText(), battle);
        EXPECT_TRUE(_game_ready);
        EXPECT_EQ(w.windowTitle(), title);
        EXPECT_EQ(Status(), status);
        EXPECT_NE(std::string(w.FileName().Text()).find("good.btl"), std::string::npos);
        EXPECT_STREQ(_scenario_name, "good");
        EXPECT_TRUE(w.IsModified());
    }
}

TEST_F(FileMenuTest, ANewBattleThatDoesNotStartWhereNoneWasLeavesNone)
{
    WriteChangedScenario(HomeFile("Scenarios/bad.scn"), HomeFile("Scenarios/main.scn"), 12,
                         "x y z w");
    FileLayer &w = Open();
    const QString title = w.windowTitle();
    AnswerFile("Scenarios/bad.scn");
    w.OnFileNew();
    EXPECT_NE(ErrorLog().find("bad.scn file data error, at or before line 12"), std::string::npos);
    // Nothing of the half read scenario: no map, no title, no date or turn on the status line.
    EXPECT_FALSE(_game_ready);
    EXPECT_FALSE(w.HoldsBattle());
    EXPECT_EQ(w.Engine()->Width(), 1);
    EXPECT_EQ(w.Engine()->Height(), 1);
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_EQ(Status(), "");
    // No phase to end, so nothing changed for closing to ask about.
    for (const int next : {PhaseMenu::NextPhaseCommand, PhaseMenu::NextTurnCommand}) {
        SCOPED_TRACE(next);
        CommandUi update(next);
        ASSERT_TRUE(w.Commands().Update(update));
        EXPECT_FALSE(update._enabled);
        EXPECT_FALSE(w.Commands().Run(next));
    }
    EXPECT_EQ(w.Engine()->CurrentPhase(), 0);
    EXPECT_EQ(w.Engine()->CurrentSide(), 0);
    EXPECT_FALSE(w.IsModified());
    _boxes.clear();
    EXPECT_TRUE(w.CanClose());
    EXPECT_TRUE(_boxes.empty()) << _boxes;

    // A scenario that reads starts as ever.
    NewSampleBattle();
    EXPECT_TRUE(w.HoldsBattle());
    EXPECT_TRUE(Status().contains("7:00AM May 14 1863 Union Turn")) << Status().toStdString();
    CommandUi update(PhaseMenu::NextPhaseCommand);
    ASSERT_TRUE(w.Commands().Update(update));
    EXPECT_TRUE(update._enabled);
}

// A file that is not there is named where the player would look for it, in the box and in the
// error log alike, whichever way the program came to it.
TEST_F(FileMenuTest, AMissingFileIsReportedWhereItWouldLieAndStartsNothing)
{
    FileLayer &w = Open();
    struct Case
    {
        const char *how;
        std::function<bool()> open;
        std::string path;
    };
    const Case cases[] = {
        {"a scenario from the command line", [&] { return w.NewScenario("nowhere.scn"); },
         HomeFile("Scenarios/nowhere.scn")},
        {"a scenario in its folder", [&] { return w.NewScenario("Scenarios\\nowhere.scn"); },
         HomeFile("Scenarios/nowhere.scn")},
        {"a saved battle reopened", [&] { return w.OldBattle("gone.btl"); },
         HomeFile("Saves/gone.btl")},
        {"a battle file opened",
         [&] {
             AnswerFile("Saves/gone.btl");
             w.OnFileOpen();
             return _game_ready;
         },
         HomeFile("Saves/gone.btl")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        _boxes.clear();
        std::filesystem::remove(HomeFile("Logs/error.log"));
        EXPECT_FALSE(c.open());
        EXPECT_EQ(_boxes, c.path + " not found\n");
        const std::string log = ErrorLog();
        EXPECT_NE(log.find("[ERROR ID 100]"), std::string::npos) << log;
        EXPECT_EQ(log.substr(log.rfind(") ") + 2), c.path + " not found\n") << log;
        EXPECT_FALSE(_game_ready);
        EXPECT_TRUE(_dialogs.empty());
    }
}

// ---- closing

TEST_F(FileMenuTest, TheSaveQuestionOnClose)
{
    struct Case
    {
        int answer;
        bool closes;
        bool written;
    };
    for (const Case c :
         {Case{IDCANCEL, false, false}, Case{IDNO, true, false}, Case{IDYES, true, true}}) {
        SCOPED_TRACE(c.answer);
        FileLayer &w = Open();
        NewSampleBattle();
        AnswerFile("Saves/close.btl");
        w.OnSaveAs();
        std::filesystem::remove(HomeFile("Saves/close.btl"));
        w.SetModified(true);
        std::string asked;
        SetMessageBoxHook([&](const char *text, const char *caption, int) {
            asked = std::string(caption) + ": " + text;
            return c.answer;
        });
        EXPECT_EQ(w.CanClose(), c.closes);
        EXPECT_EQ(asked, "File Has Changed: Do you want to save the current file?");
        EXPECT_EQ(std::filesystem::exists(HomeFile("Saves/close.btl")), c.written);
        _window.reset();
        _game_ready = false;
    }
}

// Every item of the "Modes" menu on a changed battle, played normally or recorded, with every
// question, dialog and file dialog cancelled: the battle stays as it was. The items that enter a
// mode starting from an empty battle ask the save question first, and Cancel keeps the mode too.
TEST_F(FileMenuTest, NoModesItemLosesAChangedBattleWithoutTheSaveQuestion)
{
    constexpr const char *Question = "File Has Changed: Do you want to save the current file?";
    // Host, caller, e-mail and hot-seat; recording keeps the battle it starts from.
    const auto empties_battle = [](int id) {
        return id >= 1001 && id <= 1004;
    };
    for (const int start : {ModeOff, ModeRecord}) {
        for (int id = 1001; id <= 1014; ++id) {
            SCOPED_TRACE("mode " + std::to_string(start) + ", command " + std::to_string(id));
            FileLayer &w = Open();
            NewSampleBattle();
            if (start == ModeRecord) {
                std::filesystem::create_directories(HomeFile("Saves"));
                AnswerFile("Saves/record.btr");
                ASSERT_TRUE(w.Commands().Run(1005));
                ASSERT_EQ(w.Mode(), ModeRecord) << _boxes;
            }
            w.SetModified(true);
            const std::string battle = BattleText();
            std::vector<std::string> asked;
            SetMessageBoxHook([&](const char *text, const char *caption, int) {
                asked.push_back(std::string(caption) + ": " + text);
                return IDCANCEL;
            });
            SetDialogHook(AnyDialog, [](QDialog &) { return IDCANCEL; });
            _answers.clear();
            (void)w.Commands().Run(id);

            EXPECT_EQ(BattleText(), battle);
            EXPECT_TRUE(_game_ready);
            const bool question = std::find(asked.begin(), asked.end(), Question) != asked.end();
            EXPECT_EQ(question, empties_battle(id));
            if (empties_battle(id)) {
                EXPECT_EQ(w.Mode(), start);
                EXPECT_TRUE(w.IsModified());
            }
            // "Record Battle" again only stops the recording.
            if (start == ModeRecord && id == 1005) {
                EXPECT_EQ(w.Mode(), ModeOff);
            }
            _window.reset();
            _game_ready = false;
            SetMessageBoxHook([this](const char *text, const char *, int) {
                _boxes += text;
                _boxes += '\n';
                return IDOK;
            });
            SetDialogHook(AnyDialog, [](QDialog &) { return IDOK; });
        }
    }
}

TEST_F(FileMenuTest, ACampaignBattleSavesWithoutAskingAndNeverUnderAnotherName)
{
    WriteAll(HomeFile("Saves/camp.btc"), ReadAll(HomeFile("Scenarios/main.scn")));
    FileLayer &w = Open("Saves\\camp", 0, false, true);
    EXPECT_TRUE(w.RunStartup());
    ASSERT_TRUE(_game_ready) << ErrorLog();
    EXPECT_EQ(_dialogs, (std::vector<std::string>{"CampaignDialog", "BlankDialog"}));
    // Saved at once as a battle, and again on closing, without a question.
    const std::string battle = BattleText();
    EXPECT_EQ(ReadAll(HomeFile("Saves/camp.btc")), battle);
    std::filesystem::remove(HomeFile("Saves/camp.btc"));
    w.SetModified(true);
    _boxes.clear();
    EXPECT_TRUE(w.CanClose());
    EXPECT_TRUE(_boxes.empty()) << _boxes;
    EXPECT_EQ(ReadAll(HomeFile("Saves/camp.btc")), battle);
    w.OnSaveAs();
    EXPECT_EQ(Status(), "Battle cannot be saved during campaign battle");
}

// ---- the refusals of the File menu

TEST_F(FileMenuTest, RefusalsInOrder)
{
    struct Case
    {
        const char *what;
        bool campaign;
        int start_mode;
        int mode;
        int side; // the local side; the Union is to move
        const char *new_refusal;
        const char *open_refusal;
    };
    const Case cases[] = {
        {"campaign", true, 5, ModeCaller, 1, "New battle cannot be started during campaign battle",
         "New battle cannot be opened during campaign battle"},
        {"host waiting", false, 1, ModeCaller, 1, "Waiting for connection from Modem Caller",
         "Waiting for connection from Modem Caller"},
        {"caller", false, 0, ModeCaller, 1, "Modem host is responsible for starting scenario",
         "Modem host is responsible for reading battle file"},
        {"hot-seat, other side", false, 0, ModeHotSeat, 1,
         "Cannot start new scenario while under Remote Control",
         "Cannot read battle file while under Remote Control"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FileLayer &w = Open("", c.start_mode, false, c.campaign);
        w.SetMode(c.mode);
        w.SetSide(c.side);
        w.OnFileNew();
        EXPECT_EQ(Status(), c.new_refusal);
        w.OnFileOpen();
        EXPECT_EQ(Status(), c.open_refusal);
        EXPECT_TRUE(_requests.empty());
        _window.reset();
    }

    FileLayer &w = Open();
    NewSampleBattle();
    w.SetMode(ModeCaller);
    w.StatusMessage("");
    w.OnSave();
    EXPECT_EQ(Status(), "Modem host is responsible for saving battle file");
    w.StatusMessage("");
    w.OnSaveAs();
    EXPECT_EQ(Status(), "Modem host is responsible for saving battle file");
}

TEST_F(FileMenuTest, AHostStartWaitsForTheCallersKey)
{
    FileLayer &w = Open("main.scn", 1);
    EXPECT_TRUE(w.PendingHostStart());
    EXPECT_TRUE(w.RunStartup());
    EXPECT_EQ(w._calls, std::vector<std::string>{"mode 1"});
    EXPECT_FALSE(_game_ready);
    w.OnFileNew();
    EXPECT_EQ(Status(), "Waiting for connection from Modem Caller");
    w.SignalKey();
    EXPECT_FALSE(w.PendingHostStart());
    EXPECT_TRUE(_game_ready);
    EXPECT_STREQ(w.Engine()->_scenario_title.Text(), "Harrow Creek 14 May 1863");
    // A later key only tells the host, in network play.
    w.SetMode(ModeHost);
    _boxes.clear();
    w.SignalKey();
    EXPECT_EQ(_boxes, "New encryption key has been received\n");
}

// ---- the start-up action

TEST_F(FileMenuTest, EachStartModeActsAtStartUp)
{
    {
        // A saved battle to open by name.
        FileLayer &w = Open();
        NewSampleBattle();
        AnswerFile("Saves/start.btl");
        w.OnSaveAs();
        _window.reset();
        _game_ready = false;
    }
    struct Case
    {
        const char *what;
        int start_mode;
        bool open_saved;
        const char *filename;
        bool prompt;
        const char *mode_call;
        bool chooser;
        bool open_dialog;
        bool battle;
    };
    const Case cases[] = {
        {"normal, scenario", 0, false, "main.scn", false, "mode 0", false, false, true},
        {"normal, scenario, prompt on", 0, false, "main.scn", true, "mode 0", false, false, true},
        {"normal, nothing, prompt on", 0, false, "", true, "mode 0", true, false, false},
        {"normal, nothing", 0, false, "", false, "mode 0", false, false, false},
        {"saved battle by name", 0, true, "start.btl", false, "mode 0", false, false, true},
        {"saved battle from the chooser", 0, true, "Scenarios\\start.btl", false, "mode 0", false,
         false, true},
        {"saved battle, no name", 0, true, "", false, "mode 0", false, true, false},
        {"host", 1, false, "main.scn", false, "mode 1", false, false, false},
        {"caller", 2, false, "", false, "mode 2", false, false, false},
        {"hot-seat", 5, false, "main.scn", false, "mode 5", false, false, true},
        {"no action", 6, false, "", true, "mode 6", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        _dialogs.clear();
        _requests.clear();
        _answers.clear();
        WriteOption("prompt", c.prompt ? 1 : 0);
        // The chooser is cancelled.
        SetDialogHook(FileSelDialog::TemplateName, [this](QDialog &) {
            _dialogs.emplace_back(FileSelDialog::TemplateName);
            return IDCANCEL;
        });
        FileLayer &w = Open(c.filename, c.start_mode, c.open_saved);
        CancelFile();
        (void)w.RunStartup();
        ASSERT_FALSE(w._calls.empty());
        EXPECT_EQ(w._calls[0], c.mode_call);
        EXPECT_EQ(!_dialogs.empty() && _dialogs[0] == FileSelDialog::TemplateName, c.chooser);
        EXPECT_EQ(!_requests.empty() && _requests[0]._default_ext == "btl", c.open_dialog);
        EXPECT_EQ(_game_ready, c.battle);
        _window.reset();
        _game_ready = false;
        SetDialogHook(FileSelDialog::TemplateName, nullptr);
    }
}

// A test run that cannot start its battle prints why, as the error log words it (the line of a
// data error included), and ends with exit code 1, leaving no battle.
TEST_F(FileMenuTest, ATestRunWhoseScenarioFailsPrintsWhyAndEndsWithExitCode1)
{
    struct Case
    {
        const char *what;
        const char *scenario;
        int line_changed; // 0: the sample scenario as it is
        const char *new_line;
        std::string printed;
    };
    const Case cases[] = {
        {"missing", "nothere.scn", 0, "",
         "Unable to open scenario file " + HomeFile("Scenarios/nothere.scn") + "\n"},
        {"data error on line 12", "bad.scn", 12, "x y z w",
         HomeFile("Scenarios/bad.scn") + " file data error, at or before line 12\n"},
        // Told by the order of battle's own read, which the scenario's read passes on.
        {"its order of battle missing", "nooob.scn", 10, "gone.oob",
         HomeFile("OOBs/gone.oob") + " not found\n"},
    };
    FileLayer &w = Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.line_changed != 0) {
            std::ifstream in(HomeFile("Scenarios/main.scn"));
            std::string text;
            std::string line;
            for (int number = 1; std::getline(in, line); ++number)
                text += (number == c.line_changed ? std::string(c.new_line) : line) + "\n";
            WriteAll(HomeFile(std::string("Scenarios/") + c.scenario), text);
        }
        w._exit_codes.clear();
        _test_mode = true;
        ::testing::internal::CaptureStdout();
        const bool started = w.NewScenario(c.scenario);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        _test_mode = false;
        EXPECT_FALSE(started);
        EXPECT_EQ(printed, c.printed) << ErrorLog();
        EXPECT_EQ(w._exit_codes, std::vector<int>{1});
        EXPECT_FALSE(_game_ready);
        EXPECT_FALSE(w.IsModified());
    }
}

// A test run of a saved battle that cannot be read ends the same way, with the error log's words.
TEST_F(FileMenuTest, ATestRunWhoseSavedBattleFailsPrintsWhyAndEndsWithExitCode1)
{
    FileLayer &w = Open();
    NewSampleBattle();
    std::istringstream battle(BattleText());
    std::string text;
    std::string line;
    for (int number = 1; std::getline(battle, line); ++number)
        text += (number == 3 ? std::string("x y") : line) + "\n";
    WriteAll(HomeFile("Saves/broken.btl"), text);
    struct Case
    {
        const char *name;
        std::string printed;
    };
    const Case cases[] = {
        {"gone.btl", HomeFile("Saves/gone.btl") + " not found\n"},
        {"broken.btl", HomeFile("Saves/broken.btl") + " file data error, at or before line 3\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w._exit_codes.clear();
        _test_mode = true;
        ::testing::internal::CaptureStdout();
        const bool read = w.OldBattle(c.name);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        _test_mode = false;
        EXPECT_FALSE(read);
        EXPECT_EQ(printed, c.printed) << ErrorLog();
        EXPECT_EQ(w._exit_codes, std::vector<int>{1});
    }
}

// A test run of a saved battle ("-T -o") plays on once the battle is read: the computer opponent
// takes up the side to move, as it does in a new battle.
TEST_F(FileMenuTest, ATestRunOfASavedBattlePlaysOnOnceItIsRead)
{
    _test_mode = true;
    std::string battle;
    {
        FileLayer &w = Open("main.scn");
        ASSERT_TRUE(w.RunStartup()) << ErrorLog();
        w.StopAI();
        // Saved by a person who played both sides by hand.
        w.Engine()->SetManual(0);
        w.Engine()->SetManual(1);
        battle = BattleText();
    }
    _window.reset();
    WriteAll(HomeFile("Saves/auto.btl"), battle);

    FileLayer &w = Open("auto.btl", 0, true);
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
    ASSERT_TRUE(w.RunStartup());
    ASSERT_TRUE(_game_ready) << ErrorLog();
    for (int side = 0; side < 2; ++side)
        EXPECT_EQ(w.Engine()->SideAIMode(side), Control::ModeAutomatic) << "side " << side;
    EXPECT_TRUE(w.HasTimer(AIMenu::StepTimer));
    w.StopAI();
    _test_mode = false;
}

// ---- phase ends

TEST_F(FileMenuTest, ATestRunSavesAfterEveryPhaseUnderTheTestName)
{
    FileLayer &w = Open();
    NewSampleBattle();
    _test_mode = true;
    EXPECT_TRUE(w.AdvanceNext(false));
    const std::string saved = HomeFile("main TEST TRIAL.btl");
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(ReadAll(saved), BattleText());
}

TEST_F(FileMenuTest, AHotSeatPhaseEndSavesReloadsAndGreetsTheOtherPlayer)
{
    FileLayer &w = Open("main.scn", ModeHotSeat);
    _boxes.clear();
    ASSERT_TRUE(w.RunStartup());
    ASSERT_EQ(w.Mode(), ModeHotSeat);
    ASSERT_TRUE(_game_ready) << ErrorLog();
    EXPECT_NE(_boxes.find("Ready for Union player"), std::string::npos) << _boxes;
    AnswerFile("Saves/seat.btt");
    w.OnSaveAs();
    ASSERT_TRUE(std::filesystem::exists(HomeFile("Saves/seat.btt"))) << ErrorLog();
    // The phase layer has handed the move to the Confederates.
    w.Engine()->SetSide(1);
    w.SetModified(true);
    std::vector<std::string> captions;
    SetMessageBoxHook([&](const char *text, const char *caption, int) {
        captions.push_back(std::string(caption) + ": " + text);
        return IDOK;
    });
    EXPECT_TRUE(w.AdvanceNext(false));
    // Saved without a question, read back, and the other player greeted.
    for (const std::string &caption : captions)
        EXPECT_EQ(caption.find("File Has Changed"), std::string::npos) << caption;
    EXPECT_TRUE(_game_ready);
    EXPECT_EQ(w.Engine()->CurrentSide(), 1);
    EXPECT_FALSE(w.IsModified());
    EXPECT_NE(std::string(w.FileName().Text()).find("seat.btt"), std::string::npos);
    EXPECT_EQ(ReadAll(HomeFile("Saves/seat.btt")).rfind("----- PEM", 0), 0U);
    std::string shown;
    for (const std::string &caption : captions)
        shown += caption + "\n";
    EXPECT_NE(shown.find("Confederate"), std::string::npos) << shown;
}

// ---- snapshot and replay

TEST_F(FileMenuTest, SnapshotRefusedDuringAReplayAndWrittenOtherwise)
{
    FileLayer &w = Open();
    NewSampleBattle();
    w.SetReplay(std::make_unique<std::istringstream>("x"));
    w.OnSnapshot();
    EXPECT_EQ(Status(), "Replay has to be finished first");
    EXPECT_TRUE(_requests.size() == 1);
    w.SetReplay(nullptr);

    AnswerFile("Saves/shot.png");
    w.OnSnapshot();
    ASSERT_EQ(_requests.size(), 2U);
    EXPECT_EQ(_requests[1]._default_ext, "png");
    EXPECT_EQ(_requests[1]._file_name, "snapshot.png");
    EXPECT_EQ(_requests[1]._filter, "PNG Files (*.png)|*.png|JPEG Files (*.jpg)|*.jpg|");
    QImage shot(QString::fromStdString(HomeFile("Saves/shot.png")));
    EXPECT_FALSE(shot.isNull());
}

TEST_F(FileMenuTest, ReplayOnlyWithoutAMultiPlayerMode)
{
    FileLayer &w = Open();
    for (const int mode : {ModeHost, ModeCaller, ModeEmail, ModeRecord, ModeHotSeat}) {
        SCOPED_TRACE(mode);
        w.SetMode(mode);
        _boxes.clear();
        w.OnReplay();
        EXPECT_EQ(_boxes, "Cannot replay while using Special modes\n");
        EXPECT_TRUE(_requests.empty());
    }
    w.SetMode(ModeOff);
    AnswerFile("Saves/main.btr");
    w.OnReplay();
    ASSERT_EQ(_requests.size(), 1U);
    EXPECT_EQ(_requests[0]._default_ext, "btr");
    EXPECT_EQ(_requests[0]._file_name, "main.btr");
    ASSERT_EQ(w._calls.size(), 1U);
    EXPECT_NE(w._calls[0].find("main.btr"), std::string::npos);
}

// A battle watched as a replay in a window that had none (started with -l) is a battle like any
// other: Save, Save As and the exit's question write it. A second replay in the same window shows
// a battle that has not ended, whatever the first one reached.
TEST_F(FileMenuTest, AReplayedBattleSavesAndASecondReplayStartsUncompleted)
{
    FileLayer &recorder = Open();
    NewSampleBattle();
    std::filesystem::create_directories(HomeFile("Saves"));
    AnswerFile("Saves/watched.btr");
    recorder.OnModemRecord();
    ASSERT_EQ(recorder.Mode(), ModeRecord);
    recorder.OnModemRecord();
    ASSERT_EQ(recorder.Mode(), ModeOff);
    _window.reset();
    _game_ready = false;

    FileLayer &w = Open();
    const QString replay = QString::fromStdString(HomeFile("Saves/watched.btr"));
    const auto replay_to_the_end = [&w] {
        for (int tick = 0; tick < 10 && w.IsReplaying(); ++tick)
            w.OnTimer(ModemMenu::ReplayTimer);
        ASSERT_FALSE(w.IsReplaying());
    };
    ASSERT_TRUE(w.ModemReplay(replay));
    replay_to_the_end();
    ASSERT_NE(_boxes.find("End of Battle Replay"), std::string::npos);
    const std::string battle = BattleText();
    AnswerFile("Saves/replayed.btl");
    w.OnSave();
    EXPECT_EQ(ReadAll(HomeFile("Saves/replayed.btl")), battle);
    AnswerFile("Saves/replayed-as.btl");
    w.OnSaveAs();
    EXPECT_EQ(ReadAll(HomeFile("Saves/replayed-as.btl")), battle);
    std::filesystem::remove(HomeFile("Saves/replayed-as.btl"));
    w.SetModified(true);
    SetMessageBoxHook([](const char *, const char *, int) { return IDYES; });
    EXPECT_TRUE(w.CanClose());
    EXPECT_EQ(ReadAll(HomeFile("Saves/replayed-as.btl")), battle);

    // The battle the first replay reached was over; the second starts it again.
    w.SetCompleted(true);
    _game_ended = true;
    w.ShowTitle();
    ASSERT_NE(Status().toStdString().find(" (Completed)"), std::string::npos);
    ASSERT_TRUE(w.ModemReplay(replay));
    w.OnTimer(ModemMenu::ReplayTimer);
    ASSERT_TRUE(w.IsReplaying());
    EXPECT_FALSE(w.IsCompleted());
    EXPECT_FALSE(_game_ended);
    EXPECT_EQ(Status().toStdString().find(" (Completed)"), std::string::npos)
        << Status().toStdString();
    replay_to_the_end();
}

// ---- e-mail play

// The player is told that the file is ready once it is there, and not when it could not be saved.
TEST_F(FileMenuTest, TheEmailFileIsWrittenBeforeThePlayerIsToldItIsReady)
{
    FileLayer &w = Open();
    NewSampleBattle();
    w.SetMode(ModeEmail);
    ASSERT_TRUE(w.OpenMessageLog());
    // The turn has passed to the other side: this player's part is done.
    w.SetSide(OtherSide(w.Engine()->CurrentSide()));
    ASSERT_FALSE(w.HasLocalControl());
    const std::string path = HomeFile("Saves/turn.bte");
    std::vector<std::string> told;
    SetMessageBoxHook([&](const char *text, const char *, int) {
        told.push_back(std::string(text) + " / " +
                       (std::filesystem::exists(path) ? ReadAll(path).substr(0, 22) : "no file"));
        return IDOK;
    });
    AnswerFile("Saves/turn.bte");
    w.OnSaveAs();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(told,
              std::vector<std::string>{
                  "Battle file is ready to be E-Mailed to your opponent / ----- PEM Header -----"});
    // A save that fails tells nothing: a folder stands where the file would go.
    told.clear();
    std::filesystem::create_directories(HomeFile("Saves/folder.bte"));
    AnswerFile("Saves/folder.bte");
    w.OnSaveAs();
    for (const std::string &box : told)
        EXPECT_EQ(box.find("ready to be E-Mailed"), std::string::npos) << box;
}

TEST_F(FileMenuTest, SaveAsInEmailPlayGoesThroughTheEmailWriter)
{
    FileLayer &w = Open();
    NewSampleBattle();
    w.SetMode(ModeEmail);
    AnswerFile("Saves/mail.bte");
    w.OnSaveAs();
    EXPECT_EQ(_requests.back()._default_ext, "bte");
    // Whatever the e-mail writer gives, it is not the engine's local battle file.
    const std::string path = HomeFile("Saves/mail.bte");
    if (std::filesystem::exists(path)) {
        EXPECT_EQ(ReadAll(path).rfind("----- PEM", 0), 0U);
    } else {
        EXPECT_NE(ErrorLog().find("mail.bte file write error"), std::string::npos);
    }
}

// ---- the new battle's setup

TEST_F(FileMenuTest, SetupOfANewBattleByKindOfGame)
{
    struct Case
    {
        const char *what;
        bool campaign;
        int campaign_side;
        int mode;
        bool test_mode;
        bool continuous;
        bool phase_play;
        const char *dialog;
        std::array<int, 2> modes;
        std::array<bool, 2> fogs;
        std::array<bool, 2> isai;
        int side;
        int advantage;
        bool rules_written;
    };
    // The dialogs answered: the campaign's Commander Control; the Union "Automatic with FOW" and
    // the slider at 0; the Rebel side with fog of war and the slider at 200.
    const Case cases[] = {
        {"campaign by e-mail",
         true,
         1,
         ModeEmail,
         false,
         false,
         false,
         "CampaignDialog",
         {1, 1},
         {true, false},
         {true, true},
         1,
         0,
         true},
        {"campaign, local",
         true,
         0,
         ModeOff,
         false,
         false,
         false,
         "CampaignDialog",
         {1, 2},
         {false, true},
         {true, true},
         0,
         0,
         true},
        {"local",
         false,
         0,
         ModeOff,
         false,
         false,
         false,
         "ChooseDialog",
         {2, 0},
         {true, false},
         {true, false},
         1,
         100,
         true},
        {"record",
         false,
         0,
         ModeRecord,
         false,
         false,
         false,
         "ChooseDialog",
         {2, 0},
         {true, false},
         {true, false},
         1,
         100,
         true},
        {"local, continuous",
         false,
         0,
         ModeOff,
         false,
         true,
         false,
         "",
         {2, 2},
         {false, false},
         {true, true},
         0,
         7,
         true},
        {"local, test run in phases",
         false,
         0,
         ModeOff,
         true,
         true,
         true,
         "",
         {2, 2},
         {false, false},
         {true, true},
         0,
         7,
         false},
        {"local, test run in turns",
         false,
         0,
         ModeOff,
         true,
         true,
         false,
         "",
         {2, 2},
         {false, false},
         {true, true},
         0,
         7,
         false},
        {"hot-seat",
         false,
         0,
         ModeHotSeat,
         false,
         false,
         false,
         "RuleDialog",
         {0, 0},
         {true, true},
         {false, false},
         0,
         0,
         true},
        {"network host",
         false,
         0,
         ModeHost,
         false,
         false,
         false,
         "NewModemDialog",
         {0, 0},
         {true, false},
         {false, false},
         1,
         -100,
         true},
        {"e-mail",
         false,
         0,
         ModeEmail,
         false,
         false,
         false,
         "NewModemDialog",
         {0, 0},
         {true, false},
         {false, false},
         1,
         -100,
         true},
    };
    SetDialogHook(CampaignDialog::TemplateName, [this](QDialog &d) {
        _dialogs.emplace_back(CampaignDialog::TemplateName);
        EXPECT_TRUE(SetControlCheck(&d, CampaignDialog::CommanderId, true));
        return IDOK;
    });
    SetDialogHook(ChooseDialog::TemplateName, [this](QDialog &d) {
        _dialogs.emplace_back(ChooseDialog::TemplateName);
        EXPECT_TRUE(SetControlCheck(&d, ChooseDialog::UnionManualId + 3, true));
        static_cast<QSlider *>(FindControl(&d, ChooseDialog::SliderId))->setValue(0);
        return IDOK;
    });
    SetDialogHook(NewModemDialog::TemplateName, [this](QDialog &d) {
        _dialogs.emplace_back(NewModemDialog::TemplateName);
        EXPECT_TRUE(SetControlCheck(&d, NewModemDialog::RebelId, true));
        EXPECT_TRUE(SetControlCheck(&d, NewModemDialog::FogId, true));
        static_cast<QSlider *>(FindControl(&d, NewModemDialog::SliderId))->setValue(200);
        return IDOK;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        _dialogs.clear();
        FileLayer &layer = Open("", 0, false, c.campaign, c.campaign_side);
        layer.SetMode(c.mode);
        layer.SetSide(0);
        _test_mode = c.test_mode;
        _continuous_start = c.continuous;
        _test_phase_play = c.phase_play;
        _test_turn_play = !c.phase_play;
        _isai[0] = _isai[1] = false;
        const int setting = OptionValue("rules");
        int modes[2] = {-1, -1};
        bool fogs[2] = {false, false};
        int advantage = 7;
        int rules = 0x100 | 0x1;
        layer.NewAIFOWSettings(modes, fogs, advantage, rules);
        EXPECT_EQ(_dialogs, c.dialog[0] != '\0' ? std::vector<std::string>{c.dialog}
                                                : std::vector<std::string>{});
        EXPECT_EQ(modes[0], c.modes[0]);
        EXPECT_EQ(modes[1], c.modes[1]);
        EXPECT_EQ(fogs[0], c.fogs[0]);
        EXPECT_EQ(fogs[1], c.fogs[1]);
        EXPECT_EQ(_isai[0], c.isai[0]);
        EXPECT_EQ(_isai[1], c.isai[1]);
        EXPECT_EQ(layer.Side(), c.side);
        EXPECT_EQ(advantage, c.advantage);
        EXPECT_EQ(rules & FileMenu::NewBattleRules, FileMenu::NewBattleRules);
        if (c.test_mode) {
            EXPECT_EQ((rules & 0x100) != 0, c.phase_play);
        }
        EXPECT_EQ(OptionValue("rules"), c.rules_written ? rules : setting);
        _test_mode = false;
        _continuous_start = false;
        _window.reset();
    }
}

// ---- the file chooser

TEST_F(FileMenuTest, TheChooserOpensASavedBattleFromSaves)
{
    FileLayer &w = Open();
    NewSampleBattle();
    const std::string battle = BattleText();
    AnswerFile("Saves/chosen.btl");
    w.OnSaveAs();
    w.Reset();
    _game_ready = false;
    SetDialogHook(FileSelDialog::TemplateName, [](QDialog &d) {
        EXPECT_TRUE(SetControlCheck(&d, FileSelDialog::ByNameId, true));
        auto *list = static_cast<QListWidget *>(FindControl(&d, FileSelDialog::ListId));
        const auto found = list->findItems("chosen.btl", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (!found.isEmpty()) list->setCurrentItem(found.front());
        return IDOK;
    });
    w.OnFileSelection();
    EXPECT_EQ(w._calls, (std::vector<std::string>{"leave", "mode 0"}));
    EXPECT_TRUE(w.OpenSaved());
    EXPECT_STREQ(w.StartFileName().Text(), "Saves\\chosen.btl");
    ASSERT_TRUE(_game_ready);
    EXPECT_EQ(BattleText(), battle);
}

TEST_F(FileMenuTest, TheChooserStopsWhenLeavingTheModeIsRefused)
{
    FileLayer &w = Open();
    NewSampleBattle();
    const std::string battle = BattleText();
    w._leave_ok = false;
    SetDialogHook(FileSelDialog::TemplateName, [](QDialog &) { return IDOK; });
    w.OnFileSelection();
    EXPECT_EQ(w._calls, std::vector<std::string>{"leave"});
    EXPECT_EQ(BattleText(), battle);
    EXPECT_TRUE(w.IsModified());
}

} // namespace
