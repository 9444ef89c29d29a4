// The dialogs of bids, the turn timer, keys and chat, answered through the dialog hooks, and the
// commands that run them against a window stand-in that records what they ask of it.

#include "zrk/ModemBids.h"

#include "common/dorq/lib/PeerDP.h"
#include "common/platform/ControlId.h"
#include "common/platform/Profile.h"
#include "common/vulm/lib/FileDialog.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Base/Phase.h"
#include "src/Base/Side.h"
#include "tests/common/platform/TestApplication.h"
#include "tests/zrk/ModemBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ModemChat.h"
#include "zrk/ModemRecord.h"
#include "zrk/ModemReplay.h"
#include "zrk/ModemText.h"
#include "zrk/ModemTurn.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The battle's turn (the movement layer's Turn hides the phase's).
int TurnOf(const Phase &phase)
{
    return phase.Turn();
}

using Calls = std::vector<std::string>;

// The window as the commands see it: every call noted as one line.
class RecordingHost : public ModemCommandHost
{
public:
    // Keeps a reference, so the engine has to outlive the host; the fixture's TearDown drops the
    // commands, then the host, then the engine.
    explicit RecordingHost(Control &engine)
        : _engine(engine)
    {}

    int Mode() const override { return _mode; }
    bool HasSession() const override { return _session; }
    bool IsCampaign() const override { return _campaign; }
    Control &Engine() override { return _engine; }
    QWidget *DialogParent() override { return nullptr; }
    void ErrorMessage(const char *text) override { _calls.push_back(std::string("error ") + text); }
    // Kept as a flag rather than noted as a call, so a test can expect an empty call list although
    // a dialog paused the scrolling.
    void PauseAutoScroll(bool pause) override { _paused = pause; }
    void StartTurnTimer() override { _calls.emplace_back("timer"); }
    void ShowTitle() override { _calls.emplace_back("title"); }
    void SaveBattle() override { _calls.emplace_back("save"); }
    void CloseWindow() override { _calls.emplace_back("close"); }
    int CampaignResult() const override { return _campaign_result; }
    void SetCampaignResult(int result) override { _campaign_result = result; }
    void SendTimer(int minutes) override { _calls.push_back("A " + std::to_string(minutes)); }
    void SendKey(const std::string &key) override { _calls.push_back("k " + key); }
    // Notes the request before it looks at the answer, so a cancelled dialog still leaves its
    // "ask" line; on Cancel `text` stays as the caller passed it.
    bool AskKey(int index, std::string &text) override
    {
        _calls.push_back("ask " + std::to_string(index));
        if (_typed_key == nullptr) return false;
        text = _typed_key;
        return true;
    }

    Control &_engine;
    int _mode = 0;
    bool _session = false;
    bool _campaign = false;
    bool _paused = false;
    // A value that the results checked here (0 and 1) cannot be mistaken for; still finding -7
    // means that SetCampaignResult was not called.
    int _campaign_result = -7;
    // What the key dialog answers; null: Cancel.
    const char *_typed_key = nullptr;
    Calls _calls;
};

// Adds a recording host and the commands under test to the sample battle. The commands work on
// `_email` and `_host` by reference, so a test sets both up directly and reads the outcome from
// them afterwards.
class ModemBids : public ModemBattle
{
protected:
    void SetUp() override
    {
        ModemBattle::SetUp();
        // One test saves an e-mail key in the profile; removing the file before and after each
        // test keeps such settings from reaching the next one.
        QFile::remove(ProfilePath());
        _host = std::make_unique<RecordingHost>(*_engine);
        _commands = std::make_unique<ModemCommands>(*_host, _email);
    }

    void TearDown() override
    {
        // The hooks go first, since they capture locals of a test that has ended. The rest is
        // taken down in reverse order of building, because the commands use the host and the host
        // uses the engine.
        ClearDialogHooks();
        _commands.reset();
        _host.reset();
        QFile::remove(ProfilePath());
        ModemBattle::TearDown();
    }

    // Thresholds that put the battle's score at the level.
    void SetLevel(int level)
    {
        // The thresholds are built round the present score instead of changing the score. With a
        // score of 10, level 1 gets {9, 10, 12, 13}: 10 is above the first threshold and just
        // reaches the second, which still counts as level 1. Level 2 gets {8, 9, 11, 12}, with 10
        // strictly between the middle two.
        const int s = _engine->VictoryScore();
        const std::array<std::array<int, 4>, 5> bands = {{
            {s, s + 1, s + 2, s + 3},
            {s - 1, s, s + 2, s + 3},
            {s - 2, s - 1, s + 1, s + 2},
            {s - 3, s - 2, s - 1, s + 1},
            {s - 4, s - 3, s - 2, s},
        }};
        _engine->_victory_levels = bands[static_cast<size_t>(level)];
        // Checks the table against the engine's own rule for scores that equal a threshold, so a
        // change of that rule shows up here and not as a wrong name in a dialog.
        ASSERT_EQ(_engine->VictoryLevel(), level);
    }

    // The rows of the dialog's combo box.
    static std::vector<std::string> Rows(QDialog &dialog, int id)
    {
        std::vector<std::string> rows;
        // The cast gives null both for a missing control and for one that is not a combo box; the
        // empty list then fails the caller's comparison instead of crashing.
        auto *combo = qobject_cast<QComboBox *>(FindControl(&dialog, id));
        if (combo == nullptr) return rows;
        for (int i = 0; i < combo->count(); ++i)
            rows.push_back(combo->itemText(i).toStdString());
        return rows;
    }

    QApplication &_app = TestApplication(); // before any widget
    modem::EmailState _email;
    std::unique_ptr<RecordingHost> _host;
    std::unique_ptr<ModemCommands> _commands;
};

// ---- bids

TEST_F(ModemBids, TheBidDialogShowsTheEnginesLevelAndTheFirstSidesNames)
{
    for (const int first_side : {0, 1}) {
        SCOPED_TRACE(first_side);
        _engine->_pdata._first_side = first_side;
        SetLevel(1);
        _host->_mode = 3;
        // The bid already stored must come up selected. Level 2 is expected in row 3 below,
        // because one row stands ahead of the first level.
        _email._bid = 2;
        std::string shown;
        std::vector<std::string> rows;
        int selected = -1;
        SetDialogHook(BidDialog::TemplateName, [&](QDialog &dialog) {
            shown = ControlText(&dialog, BidDialog::CurrentLevelId).toStdString();
            rows = Rows(dialog, BidDialog::ProposedLevelId);
            // Read before the text is set below, as that moves the selection to the row for level
            // 4.
            selected = qobject_cast<QComboBox *>(FindControl(&dialog, BidDialog::ProposedLevelId))
                           ->currentIndex();
            // The pause lasts just as long as the dialog, so it has to be checked from inside the
            // hook; after the command returns the flag is false again.
            EXPECT_TRUE(_host->_paused);
            EXPECT_TRUE(
                SetControlText(&dialog, BidDialog::ProposedLevelId,
                               QString::fromStdString(modem::VictoryLevelName(first_side, 4))));
            return IDOK;
        });
        _commands->OnModemBid();
        // Level 1 is named from the view of the side that moves first, so the same number gives a
        // Union or a Confederate defeat.
        EXPECT_EQ(shown, first_side == 0 ? "Union Minor Defeat" : "Confederate Minor Defeat");
        EXPECT_EQ(rows, modem::BidChoices(first_side));
        EXPECT_EQ(selected, 3);
        // By e-mail the bid only travels in the next file.
        EXPECT_EQ(_email._bid, 4);
        EXPECT_EQ(_email._opponent_bid, modem::NoBid);
        EXPECT_TRUE(_host->_calls.empty());
        EXPECT_FALSE(_host->_paused);
    }
}

TEST_F(ModemBids, BidsAreRefusedOutsideEmailAndCampaign)
{
    bool asked = false;
    // Catches whichever dialog might open, so `asked` staying false shows that the refusal comes
    // before a dialog is made.
    SetDialogHook(AnyDialog, [&](QDialog &) {
        asked = true;
        return IDCANCEL;
    });
    // Mode 3, the e-mail mode, is left out; it is the one in which both commands may go on without
    // a campaign.
    for (const int mode : {0, 1, 2, 4, 5}) {
        _host->_mode = mode;
        _commands->OnModemBid();
        _commands->OnModemRespond();
    }
    EXPECT_FALSE(asked);
    // Five modes with two refused commands each. The bid's error comes first in each pair, so
    // entries 0 and 1 are the two different texts.
    ASSERT_EQ(_host->_calls.size(), 10U);
    EXPECT_EQ(_host->_calls[0],
              "error Termination bid may only be placed during PBEM or Campaign Game");
    EXPECT_EQ(_host->_calls[1], "error Bids may only be responded to during PBEM");
    // In e-mail play, without a bid to answer.
    _host->_calls.clear();
    _host->_mode = 3;
    _commands->OnModemRespond();
    EXPECT_EQ(_host->_calls, (Calls{"error There is no bid from your opponent to respond to"}));
    EXPECT_FALSE(asked);
}

TEST_F(ModemBids, NoBidInACampaignStoresMinusOneAndNothingElse)
{
    // The mode stays 0 here: being a campaign is enough by itself to allow a bid.
    _host->_campaign = true;
    // An earlier bid is in place, so the check for NoBid proves that it was overwritten and not
    // just left at its default.
    _email._bid = 3;
    const std::string before = BattleText(*_engine);
    SetDialogHook(BidDialog::TemplateName, [](QDialog &dialog) {
        EXPECT_TRUE(SetControlText(&dialog, BidDialog::ProposedLevelId, "No Bid"));
        return IDOK;
    });
    _commands->OnModemBid();
    EXPECT_EQ(_email._bid, modem::NoBid);
    EXPECT_EQ(_email._opponent_bid, modem::NoBid);
    EXPECT_TRUE(_host->_calls.empty());
    EXPECT_EQ(_host->_campaign_result, -7);
    EXPECT_EQ(BattleText(*_engine), before);
}

TEST_F(ModemBids, ACampaignBidIsAcceptedAtOnce)
{
    // The Confederacy first, a bid of Minor Victory: the launcher gets 1 for the Union.
    _engine->_pdata._first_side = 1;
    _host->_campaign = true;
    // Moves one phase on from the start, so the acceptance has to end a battle that is already
    // under way.
    ASSERT_TRUE(_engine->NextPhase());
    const int turn = TurnOf(*_engine);
    SetDialogHook(BidDialog::TemplateName, [](QDialog &dialog) {
        EXPECT_TRUE(
            SetControlText(&dialog, BidDialog::ProposedLevelId, "Confederate Minor Victory"));
        return IDOK;
    });
    _commands->OnModemBid();
    EXPECT_EQ(_email._bid, 3);
    EXPECT_EQ(_email._opponent_bid, 3);
    // The bid is a level of the first side and the result a level of the Union. With the
    // Confederacy first the scale of 0 to 4 is turned round: 4 - 3 = 1.
    EXPECT_EQ(_host->_campaign_result, 1);
    // The order counts: the battle is saved in its ended state before the window closes.
    EXPECT_EQ(_host->_calls, (Calls{"title", "timer", "save", "close"}));
    EXPECT_EQ(TurnOf(*_engine), turn);
    // Accepting ends the battle by making the current turn the last one and going to the melee
    // phase of the second side, here side 0. No phase follows that, which is why NextPhase refuses
    // below.
    EXPECT_EQ(_engine->LastTurn(), turn);
    EXPECT_EQ(_engine->CurrentSide(), 0);
    EXPECT_EQ(_engine->CurrentPhase(), MeleePhase);
    EXPECT_FALSE(_engine->NextPhase());
}

TEST_F(ModemBids, TheResponseShowsBothLevelsAndAcceptEndsTheBattle)
{
    _host->_mode = 3;
    SetLevel(2);
    // Level 0 is a real bid and differs from NoBid, which is -1; a plain test for zero would take
    // it for no bid at all.
    _email._opponent_bid = 0;
    std::string current;
    std::string proposed;
    // The hook captures this by reference, so the same hook declines the first time and accepts
    // once the value is changed.
    int answer = IDCANCEL;
    SetDialogHook(RespondDialog::TemplateName, [&](QDialog &dialog) {
        current = ControlText(&dialog, RespondDialog::CurrentLevelId).toStdString();
        proposed = ControlText(&dialog, RespondDialog::ProposedLevelId).toStdString();
        EXPECT_EQ(ControlText(&dialog, IDOK), "Accept");
        EXPECT_EQ(ControlText(&dialog, IDCANCEL), "Decline");
        return answer;
    });
    const std::string before = BattleText(*_engine);
    _commands->OnModemRespond();
    EXPECT_EQ(current, "Draw");
    EXPECT_EQ(proposed, "Union Major Defeat");
    // Decline does nothing.
    EXPECT_TRUE(_host->_calls.empty());
    EXPECT_EQ(BattleText(*_engine), before);

    // Declining left the opponent's bid in place; otherwise this second call would end in the "no
    // bid" error and not in the dialog.
    answer = IDOK;
    _commands->OnModemRespond();
    // Outside a campaign the window stays; the result is the Union's level.
    EXPECT_EQ(_host->_calls, (Calls{"title", "timer", "save"}));
    // The result is set outside a campaign too. With the Union first the proposed level 0 is
    // passed on without being turned round.
    EXPECT_EQ(_host->_campaign_result, 0);
    EXPECT_FALSE(_engine->NextPhase());
}

TEST_F(ModemBids, HelpInTheBidDialogsOpensTheManual)
{
    namespace fs = std::filesystem;
    fs::create_directories("Manuals");
    std::ofstream("Manuals/zrk.pdf") << "%PDF-1.4\n";
    std::vector<std::string> opened;
    // Takes the path in place of a real viewer being started.
    SetDocumentOpenerHook([&opened](const std::string &path) { opened.push_back(path); });
    const auto help = [](QDialog &dialog) {
        // Help must not end the dialog: it is still visible after the click, and the hook itself
        // then cancels it. Both dialogs answer to the same help control id, so one hook serves for
        // both.
        EXPECT_TRUE(ClickControl(&dialog, BidDialog::HelpId));
        EXPECT_TRUE(dialog.isVisible());
        return IDCANCEL;
    };
    SetDialogHook(BidDialog::TemplateName, help);
    SetDialogHook(RespondDialog::TemplateName, help);
    _host->_mode = 3;
    // Without a pending bid the response command would stop at its error and open no dialog.
    _email._opponent_bid = 2;
    _commands->OnModemBid();
    _commands->OnModemRespond();
    SetDocumentOpenerHook(nullptr);
    ASSERT_EQ(opened.size(), 2U);
    // Compared in canonical form, since the temporary folder may be reached through a symbolic
    // link.
    for (const std::string &path : opened)
        EXPECT_EQ(fs::path(path), fs::canonical(_home.Path() / "Manuals" / "zrk.pdf"));
    // Cancel and Decline changed nothing.
    EXPECT_EQ(_email._bid, modem::NoBid);
    EXPECT_TRUE(_host->_calls.empty());
}

// ---- turn timer

TEST_F(ModemBids, TheTimerIsSetByTheHostAlone)
{
    // The first call has no session and the second has one but is in mode 2, a caller; each stops
    // at its own error.
    _commands->OnModemTimer();
    _host->_session = true;
    _host->_mode = 2;
    _commands->OnModemTimer();
    EXPECT_EQ(_host->_calls, (Calls{"error Timer can only be established under network play",
                                    "error Only the modem host can establish timer"}));

    struct Row
    {
        const char *_typed;
        int _answer;
        int _minutes;
    };
    // Text that is no number and negative numbers give 0, large ones are cut to 1440 minutes (24
    // hours), and spaces round a number are ignored. The minutes of the cancelled row are not
    // looked at.
    const Row rows[] = {{"30", IDOK, 30}, {"abc", IDOK, 0},    {"99999", IDOK, 1440},
                        {"-5", IDOK, 0},  {"12", IDCANCEL, 0}, {" 45 ", IDOK, 45}};
    _host->_mode = 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row._typed);
        _host->_calls.clear();
        // The rows build on each other, as the dialog opens with the minutes set last: after "30"
        // it shows 30, after "99999" it shows 1440.
        const int before = _commands->TimerMinutes();
        std::string shown;
        SetDialogHook(TimerDialog::TemplateName, [&](QDialog &dialog) {
            shown = ControlText(&dialog, TimerDialog::MinutesId).toStdString();
            EXPECT_TRUE(SetControlText(&dialog, TimerDialog::MinutesId, row._typed));
            return row._answer;
        });
        _commands->OnModemTimer();
        EXPECT_EQ(shown, std::to_string(before));
        if (row._answer == IDOK) {
            EXPECT_EQ(_commands->TimerMinutes(), row._minutes);
            // The host restarts its own timer and then sends the limited value, so "99999" goes
            // out as "A 1440".
            EXPECT_EQ(_host->_calls, (Calls{"timer", "A " + std::to_string(row._minutes)}));
        } else {
            EXPECT_EQ(_commands->TimerMinutes(), before);
            EXPECT_TRUE(_host->_calls.empty());
        }
    }
}

TEST_F(ModemBids, TimerMessagesAreClampedAndTold)
{
    struct Row
    {
        int _sent;
        int _minutes;
        const char *_box;
    };
    const Row rows[] = {{20, 20, "Timer has been set to 20 minutes"},
                        {99999, 1440, "Timer has been set to 1440 minutes"},
                        {-5, 0, "Timer has been canceled"},
                        {0, 0, "Timer has been canceled"}};
    for (const Row &row : rows) {
        _boxes.clear();
        _host->_calls.clear();
        // The receiving side limits the number itself instead of relying on the sender: 99999
        // becomes 1440 and -5 becomes 0, which counts as cancelling.
        _commands->ReadTimer(row._sent);
        EXPECT_EQ(_commands->TimerMinutes(), row._minutes);
        // There is no "A" line: a received timer is applied but not sent on, otherwise two players
        // could keep passing it back and forth.
        EXPECT_EQ(_host->_calls, (Calls{"timer"}));
        EXPECT_EQ(_boxes, (std::vector<std::string>{row._box}));
    }
}

// ---- keys

TEST_F(ModemBids, ANewKeyIsAskedOnACallerAndSentNotKept)
{
    for (const int mode : {0, 1, 3, 4, 5}) {
        _host->_mode = mode;
        _commands->OnModemKey();
    }
    // Round brackets make a list of five equal entries, one for each refused mode.
    EXPECT_EQ(_host->_calls, Calls(5, "error Encryption keys are only used with modem callers"));
    _host->_calls.clear();
    _host->_mode = 2;
    _host->_typed_key = "river crossing";
    _commands->OnModemKey();
    EXPECT_EQ(_host->_calls, (Calls{"ask -1", "k river crossing"}));
    _host->_calls.clear();
    _host->_typed_key = nullptr;
    _commands->OnModemKey();
    EXPECT_EQ(_host->_calls, (Calls{"ask -1"}));
}

TEST_F(ModemBids, TheEmailKeyIsASettingWithTheBuiltInDefault)
{
    EXPECT_EQ(EmailKeySetting().Value(), modem::DefaultEmailKey);
    EmailKeySetting setting;
    ASSERT_TRUE(setting.Set("Our Own Club Key"));
    setting.Save();
    // A new object has to read the value back from the profile, so this checks the saving and not
    // just the member set above.
    EXPECT_EQ(EmailKeySetting().Value(), "Our Own Club Key");
    // Nothing the profile would not give back, and no empty key (it would leave the text plain).
    for (const char *bad : {"", "tab\there", "caf\xC3\xA9"}) {
        EXPECT_FALSE(setting.Set(bad)) << bad;
        // Goes past Set, as a profile edited by hand would, to show that reading applies the same
        // rule and falls back to the default.
        WriteProfileString("Options", EmailKeySetting::Key, QString::fromUtf8(bad));
        EXPECT_EQ(EmailKeySetting().Value(), modem::DefaultEmailKey) << bad;
    }
}

// ---- the record file

TEST_F(ModemBids, TheRecordFileIsAskedInSavesAndOpened)
{
    // A fresh game folder: "Saves" is made before the dialog opens in it.
    QDir("Saves").removeRecursively();
    std::vector<FileDialogRequest> requests;
    std::vector<bool> saves_there;
    // Empty means that the dialog was cancelled; the hook captures it by reference, so each later
    // step just assigns a new path.
    std::optional<QString> answer;
    SetFileDialogHook([&](const FileDialogRequest &request) {
        requests.push_back(request);
        // Looked up while the dialog is being asked for, as a check after the call could not tell
        // whether the folder was made in time.
        saves_there.push_back(QDir("Saves").exists());
        return answer;
    });
    modem::RecordLog log;
    EXPECT_FALSE(OpenLogFile(nullptr, log));
    EXPECT_FALSE(log.IsOpen());
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(requests[0]._save);
    EXPECT_EQ(requests[0]._default_ext, "btr");
    EXPECT_EQ(requests[0]._filter, "Replay Files (*.btr)|*.btr|");
    EXPECT_TRUE(requests[0]._flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(requests[0]._initial_path.endsWith("/Saves/battle.btr"))
        << requests[0]._initial_path.toStdString();
    EXPECT_EQ(saves_there, std::vector<bool>{true});

    const QString path = QDir::current().absoluteFilePath("Saves/battle.btr");
    answer = path;
    ASSERT_TRUE(OpenLogFile(nullptr, log));
    EXPECT_TRUE(log.IsOpen());
    EXPECT_TRUE(log.Write("C0"));
    // A file that does not open keeps the log that was open.
    answer = QDir::current().absoluteFilePath("no such folder/x.btr");
    // The new file has to open before the old one is given up. The write of "C1" below still lands
    // in the first file, which in the end holds both lines.
    EXPECT_FALSE(OpenLogFile(nullptr, log));
    EXPECT_EQ(_boxes, (std::vector<std::string>{"Error opening replay file"}));
    EXPECT_TRUE(log.Write("C1"));
    // Closed before the file is read back, so that nothing is left in a buffer. Each written line
    // ends in '|' and a line feed.
    log.Close();
    std::ifstream in(path.toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "C0|\nC1|\n");
    EXPECT_NE(OpenReplayFile(path), nullptr);
    EXPECT_EQ(OpenReplayFile(QDir::current().absoluteFilePath("Saves/none.btr")), nullptr);
    // The hook refers to locals of this test, so it must be gone before they are.
    SetFileDialogHook(nullptr);
}

// ---- chat

class ModemChat : public ::testing::Test
{
protected:
    void SetUp() override { _home.Enter("modem-chat"); }
    void TearDown() override
    {
        ClearDialogHooks();
        _home.Leave();
    }

    GameHome _home;

    QApplication &_app = TestApplication();
};

TEST_F(ModemChat, LinesAreBuiltSentAndShown)
{
    QWidget window;
    // The numbers behind the checks below: 600 * 3/4 = 450 and 500 * 3/4 = 375, counted from the
    // corner at (20, 20). The tolerance of 2 allows for rounding of the centre.
    window.setGeometry(20, 20, 600, 500);
    std::vector<std::pair<bool, std::string>> sent;
    CommDialog dialog(&window, "Ann", [&](bool side_only, const std::string &line) {
        sent.emplace_back(side_only, line);
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.objectName(), CommDialog::TemplateName);
    // Its centre at three quarters of the main window.
    const QPoint centre = dialog.geometry().center();
    EXPECT_NEAR(centre.x(), 20 + 450, 2);
    EXPECT_NEAR(centre.y(), 20 + 375, 2);

    ASSERT_TRUE(SetControlText(&dialog, CommDialog::InputId, "hold the ford"));
    EXPECT_EQ(dialog.BuildLine(), "Ann: hold the ford");
    ASSERT_TRUE(SetControlCheck(&dialog, CommDialog::SideOnlyId, true));
    // Brackets round the name mark a line for the sender's own side.
    EXPECT_EQ(dialog.BuildLine(), "(Ann): hold the ford");
    // Sending does four things at once: it passes the line to the callback with the side flag,
    // adds it to the log, empties the input and shows the window, which was hidden until now.
    dialog.OnSend();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NEAR(dialog.geometry().center().x(), 20 + 450, 2);
    EXPECT_NEAR(dialog.geometry().center().y(), 20 + 375, 2);
    EXPECT_EQ(ControlText(&dialog, CommDialog::InputId), "");
    EXPECT_EQ(dialog.LogText(), "(Ann): hold the ford");
    EXPECT_EQ(sent, (std::vector<std::pair<bool, std::string>>{{true, "(Ann): hold the ford"}}));

    // The input takes at most 1023 characters.
    auto *input = qobject_cast<QLineEdit *>(FindControl(&dialog, CommDialog::InputId));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->maxLength(), 1023);
}

TEST_F(ModemChat, TheLogKeepsItsLast1023CharactersAndTheCaretAtTheEnd)
{
    CommDialog dialog(nullptr, "Ann", {});
    std::string all;
    for (int i = 0; i < 80; ++i) {
        const std::string line = "Bob: line number " + std::to_string(i);
        all += (all.empty() ? "" : "\r\n") + line;
        dialog.AddText(line);
    }
    ASSERT_GT(all.size(), 1023U);
    EXPECT_EQ(dialog.LogText(), all.substr(all.size() - 1023));
    auto *log = qobject_cast<QPlainTextEdit *>(FindControl(&dialog, CommDialog::LogId));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->textCursor().atEnd());
}

TEST_F(ModemChat, TheCaptionBlinksOnce)
{
    CommDialog dialog(nullptr, "Ann", {});
    dialog.AddText("Bob: hello");
    EXPECT_EQ(dialog.Flashes(), 1);
    EXPECT_TRUE(dialog.IsFlashTimerActive());
    // The first flash comes with the text and the second from the timer, which then stops itself;
    // a timer that kept running would make this wait fail.
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsFlashTimerActive(); }));
    EXPECT_EQ(dialog.Flashes(), 2);
    // Closing only hides it.
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    dialog.AddText("Bob: again");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ModemChat, ReceivedLinesAreShownByModeAndDigits)
{
    struct Row
    {
        int _mode;
        char _side_only;
        char _same;
        bool _receiver_same;
        bool _shown;
    };
    // A line is shown in modes 1 and 2 when it is for everybody ('0') or when its second digit
    // agrees with the receiver's side. So '1', '1' is hidden from a receiver on the other side,
    // while '1', '0' is shown to him. In the last row the digits are zero characters, which do not
    // count as '0', and the line stays hidden.
    const Row rows[] = {
        {1, '0', '0', false, true},  {2, '0', '1', true, true},   {1, '1', '1', true, true},
        {2, '1', '1', false, false}, {2, '1', '0', false, true},  {1, '1', '0', true, false},
        {3, '0', '0', false, false}, {0, '0', '0', false, false}, {1, '\0', '\0', true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row._mode) + row._side_only + row._same);
        // A new window for each row, so a hidden line leaves an empty log.
        CommDialog dialog(nullptr, "Ann", {});
        modem::ChatFields chat{row._side_only, row._same, "Bob: hi"};
        EXPECT_EQ(ReadChat(dialog, row._mode, chat, row._receiver_same), row._shown);
        EXPECT_EQ(dialog.LogText(), row._shown ? "Bob: hi" : "");
    }
}

// One player of a loopback session with its chat window: every text received is parsed and shown
// as the window's message handler does.
class ChatPeer : public QObject
{
public:
    ChatPeer(int mode, bool same_side_as_host, const char *name)
        : _session(this, XCPeerDP::GameApplicationId)
        , _mode(mode)
        , _same_side_as_host(same_side_as_host)
        , _dialog(nullptr, name, {})
    {
        // Port 0 lets the system choose a free port, so several peers can run on one machine. Both
        // settings are made before the tests call Initialize.
        _session.SetLocalAddress(QHostAddress::LocalHost);
        _session.SetPort(0);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == XCPeerDP::TextReceived) {
            // The event just announces the text; the text itself is taken from the session, may be
            // null, and is owned by the caller afterwards.
            const std::unique_ptr<char[]> text = _session.PopReceived();
            if (text != nullptr) {
                // Counted before parsing, so a test can tell a text that did not arrive from one
                // that arrived but was not shown.
                ++_received;
                modem::Message message;
                std::string why;
                // The code is checked before the fields are taken, since std::get throws when the
                // variant holds another kind of message.
                if (modem::Parse(text.get(), _engine, message, why) && message._code == 'c')
                    (void)ReadChat(_dialog, _mode, std::get<modem::ChatFields>(message._fields),
                                   _same_side_as_host);
            }
            return true;
        }
        // Joining and leaving are counted alike, so `_joined` is a number of events and not of
        // players present. The name and the id are both taken out to keep later events matched
        // with their own entries.
        if (event->type() == XCPeerDP::PlayerJoined || event->type() == XCPeerDP::PlayerLeft) {
            (void)_session.PopPlayerName();
            (void)_session.PopPlayerId();
            ++_joined;
            return true;
        }
        return QObject::event(event);
    }

    Control _engine;
    XCPeerDP _session;
    int _mode;
    bool _same_side_as_host;
    CommDialog _dialog;
    int _received = 0;
    int _joined = 0;
};

TEST_F(ModemChat, OverLoopbackSideOnlyLinesReachTheSendersSideAlone)
{
    // The host and Alpha play the Union, Beta the Confederacy.
    ChatPeer host(1, true, "Host");
    ChatPeer alpha(2, true, "Alpha");
    ChatPeer beta(2, false, "Beta");
    ASSERT_TRUE(host._session.Initialize() && host._session.CreateDeviceAddress() &&
                host._session.SetPlayerName("Host") && host._session.Host("Campaign Kessmoor"));
    // The host's port was chosen by the system, so the address can be put together only now that
    // it is listening.
    const std::string address = "127.0.0.1:" + std::to_string(host._session.ListenPort());
    for (ChatPeer *peer : {&alpha, &beta}) {
        ASSERT_TRUE(peer->_session.Initialize() && peer->_session.CreateDeviceAddress() &&
                    peer->_session.SetPlayerName(peer == &alpha ? "Alpha" : "Beta") &&
                    peer->_session.EnumHosts(address.c_str()) &&
                    peer->_session.Connect(nullptr, 0));
    }
    // With three players in the session each one hears of the two others. The ids are collected
    // after this, when everybody is connected.
    ASSERT_TRUE(
        WaitFor([&] { return host._joined == 2 && alpha._joined == 2 && beta._joined == 2; }));
    const std::vector<unsigned> union_players = {host._session.OwnId(), alpha._session.OwnId()};

    // Alpha to his side only, then Beta to all.
    ASSERT_TRUE(SetControlText(&alpha._dialog, CommDialog::InputId, "flank them"));
    ASSERT_TRUE(SetControlCheck(&alpha._dialog, CommDialog::SideOnlyId, true));
    const std::string secret = alpha._dialog.BuildLine();
    SendChat(alpha._session, true, true, secret, union_players);
    ASSERT_TRUE(WaitFor([&] { return host._received == 1; }));
    // The line is for everybody, so it reaches the host and Alpha although the list names just
    // Beta himself.
    SendChat(beta._session, false, false, "Beta: good luck", {beta._session.OwnId()});
    ASSERT_TRUE(WaitFor([&] { return host._received == 2 && alpha._received == 1; }));
    // Time for a stray text to reach Beta before looking.
    (void)WaitFor([] { return false; }, 300);
    EXPECT_EQ(host._dialog.LogText(), "(Alpha): flank them\r\nBeta: good luck");
    EXPECT_EQ(alpha._dialog.LogText(), "Beta: good luck");
    // The count shows that the line was not delivered to Beta at all; an empty log alone could
    // also mean that it arrived and was hidden.
    EXPECT_EQ(beta._received, 0);
    EXPECT_EQ(beta._dialog.LogText(), "");
}

TEST_F(ModemChat, TheWindowIsMadeOnceWithTheSessionsName)
{
    std::unique_ptr<CommDialog> dialog;
    std::vector<std::string> errors;
    const auto error = [&](const char *text) {
        errors.emplace_back(text);
    };
    // Without a session the error goes to the callback, the result is null and the owner's pointer
    // stays empty.
    EXPECT_EQ(OnModemComm(dialog, nullptr, nullptr, {}, error), nullptr);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Comm dialog only available when modem is being used"}));
    EXPECT_EQ(dialog, nullptr);

    ChatPeer host(1, true, "Host");
    // The session's name differs from the one given to the peer's own window, so "Cato" in the
    // built line must come from the session.
    ASSERT_TRUE(host._session.Initialize() && host._session.CreateDeviceAddress() &&
                host._session.SetPlayerName("Cato") && host._session.Host("Campaign Kessmoor"));
    CommDialog *shown = OnModemComm(dialog, nullptr, &host._session, {}, error);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    ASSERT_TRUE(SetControlText(shown, CommDialog::InputId, "ready"));
    EXPECT_EQ(shown->BuildLine(), "Cato: ready");
    shown->reject();
    // Closing just hid the window, so the second call finds it, returns the same object and shows
    // it again.
    EXPECT_EQ(OnModemComm(dialog, nullptr, &host._session, {}, error), shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(errors.size(), 1U);
    // `host` is declared after `dialog` and would be destroyed first; the reset keeps the window
    // from outliving the session it was made with.
    dialog.reset();
}

} // namespace
