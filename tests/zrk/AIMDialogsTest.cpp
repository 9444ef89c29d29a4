// The computer opponent's dialogs on the sample battle: the step display's pacing, keys and
// speeds, the orders of a leader under the player's command handed back for placing, the leader
// choice with its lines, greying and result, the advantage slider and the defensive fire levels.

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/Dc.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "common/vulm/lib/Window.h"
#include "gr/MapDraw.h"
#include "src/Ai/Control.h"
#include "tests/GameHome.h"
#include "tests/common/platform/AccessibleInput.h"
#include "tests/common/platform/TestApplication.h"
#include "tests/gr/MapViewKit.h"
#include "tests/zrk/DialogBattle.h"
#include "zrk/AIM.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The callback keeps the address of the counter, not a copy, so the counter must outlive the
// dialog that gets it. The fixtures hold their counters as members, while the step display is a
// local of the test body and the order dialog is reset in TearDown.
std::unique_ptr<Callbackk> CountInto(CallCount &calls)
{
    return std::make_unique<ClassCallbackk<CallCount>>(&calls, &CallCount::Call);
}

// A home with the probe art, entered before the engine is made, which reads its data there.
struct ProbeHome
{
    ProbeHome() { _home.Enter("aim-dialogs", HomeArt::Probe); }
    ~ProbeHome() { _home.Leave(); }
    GameHome _home;
};

// The sample battle ("main.scn", both sides by hand) in a home with the probe art, with a main
// window for the dialogs and the message boxes caught.
class AIMDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Answers each message box with OK at once, so a test does not stop at one, and gathers
        // the texts so that a failed load can print them. The hook captures this fixture, which is
        // why TearDown has to take it off.
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes += text;
            return IDOK;
        });
        // This flag is not a member of the fixture, so a value left by an earlier test would still
        // stand when the battle is loaded.
        _read_error = false;
        ResetValues();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {0, 0};
        const bool fogs[2] = {false, false};
        // A failure here returns from this SetUp only. A derived SetUp goes on after the call, so
        // it has to ask HasFatalFailure before it uses the engine.
        ASSERT_TRUE(_engine.New("main.scn", report, arrivals, releases, hexes, modes, fogs))
            << _boxes;
        // The window stands at a known place and size away from the screen's corner;
        // IsCentredOnItsParent measures the dialog against this rectangle.
        _main.setGeometry(40, 30, 600, 500);
        _main.show();
    }

    // The hooks capture the fixture or locals of the test body, so they come off before another
    // test runs. The global values go back as well, since a test may leave a delay or a replay
    // flag changed.
    void TearDown() override
    {
        ClearDialogHooks();
        SetDocumentOpenerHook(nullptr);
        SetMessageBoxHook(nullptr);
        ResetValues();
    }

    // Puts the globals that the step display reads at a known start: both sides played by people,
    // no replay, no test mode, and 1024 for each of the three delays. The speed test counts on
    // those equal delays when it checks that the other two did not move.
    static void ResetValues()
    {
        _isai[0] = false;
        _isai[1] = false;
        _in_replay = false;
        _in_pause = false;
        _test_mode = false;
        _pause_auto_scrollX = false;
        Global_Delay = 1024;
        Global_IsAI = 1024;
        Global_Delay_In_Replay = 1024;
    }

    // Paths are dotted numbers down the order of battle: "1.1" is Gen. Whitcombe, "1.3" Dunmore's
    // Brigade and "1.2.1" Col. Kessler, who leads the brigade before it.
    Item *Find(const char *path) { return _engine._ob.FindItem(path); }

    // Removes the item's counter from the map; false when it stands nowhere.
    bool TakeOffMap(const Item *item)
    {
        for (int x = 0; x < _engine.Width(); ++x) {
            for (int y = 0; y < _engine.Height(); ++y) {
                HexStack &stack = _engine._units[x][y];
                for (HexStack::Node *n = stack.Head(); n != nullptr; n = n->_next) {
                    if (n->_value._item != item) continue;
                    // The node is gone after this, so the method returns at once and does not step
                    // on from it. Just the first counter found with the item is removed.
                    stack.Remove(n);
                    return true;
                }
            }
        }
        return false;
    }

    QApplication &_app = TestApplication(); // before any widget
    // Members are made in the order they are declared and destroyed in reverse. The home is thus
    // entered before _engine is built and left after _main and _engine are gone; moving _engine
    // above this line would build it outside the home.
    ProbeHome _probe;
    GameHome &_home = _probe._home;
    std::string _boxes;
    Control _engine;
    QWidget _main;
};

// ---- the step display

class AIActionTest : public AIMDialogsTest
{
protected:
    // The dialog takes its first Run state from _test_mode while it is being made, so a test that
    // wants it running sets the flag before calling this. The first callback is for a step, the
    // second for a cancel.
    std::unique_ptr<AIAction> Make()
    {
        return std::make_unique<AIAction>(AIAction::TemplateName, &_main, CountInto(_steps),
                                          CountInto(_cancels));
    }

    // The cast gives null for a control that is not a push button, so a wrong id shows as a null
    // result and not as a bad pointer.
    static QPushButton *Button(AIAction &dialog, int id)
    {
        return qobject_cast<QPushButton *>(FindControl(&dialog, id));
    }

    CallCount _steps;
    CallCount _cancels;
};

TEST_F(AIActionTest, IsMadeHiddenWithItsControlsAndRunsOnlyInTestMode)
{
    for (const bool test_mode : {false, true}) {
        SCOPED_TRACE(test_mode);
        _test_mode = test_mode;
        auto dialog = Make();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->objectName(), "AIDialog");
        EXPECT_EQ(dialog->windowTitle(), "A/I Action Dialog");
        EXPECT_EQ(dialog->IsRunning(), test_mode);
        EXPECT_EQ(ControlText(dialog.get(), AIAction::RunId), test_mode ? "Pause" : "Run");
        EXPECT_EQ(ControlText(dialog.get(), AIAction::StepId), "Step");
        EXPECT_NE(qobject_cast<QPlainTextEdit *>(FindControl(dialog.get(), AIAction::TextId)),
                  nullptr);
        EXPECT_NE(Button(*dialog, AIAction::CancelId), nullptr);
        EXPECT_NE(Button(*dialog, AIAction::HelpId), nullptr);
    }
}

// The limit counts characters after each bare line feed has become two. In the last case 1022
// letters leave one free place, the line end needs two, so both it and the "z" behind it are
// dropped and 1022 characters remain. A line end that already has its carriage return is not given
// a second one.
TEST_F(AIActionTest, ShownTextHasCarriageReturnsAndStopsAt1023Characters)
{
    struct Case
    {
        std::string _text;
        std::string _shown;
    };
    const std::string long_line(2000, 'x');
    // A line end that would straddle the cut goes whole.
    const std::string straddling = std::string(1022, 'y') + "\nz";
    const std::vector<Case> cases = {
        {"Fire at (3, 4)\nLosses 20", "Fire at (3, 4)\r\nLosses 20"},
        {"one\r\ntwo\n", "one\r\ntwo\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"", ""},
        {long_line, long_line.substr(0, 1023)},
        {straddling, std::string(1022, 'y')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._text.substr(0, 30));
        EXPECT_EQ(AIAction::ShownText(c._text.c_str()), c._shown);
    }
}

// SetText returns while the step still waits. The player is kept from the map by the disabled main
// window, not by a modal loop, and the turn goes on when the step callback runs. Whatever closes
// the dialog must therefore enable the main window again.
TEST_F(AIActionTest, AStepWaitsForStepWithTheMainWindowDisabled)
{
    auto dialog = Make();
    dialog->SetText(0, "3rd Infantry fires at (5, 6)\nLosses 12");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(_main.isEnabled());
    // In Qt a disabled widget disables its children but not child windows, so the dialog stays
    // usable although its parent is off.
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_EQ(
        qobject_cast<QPlainTextEdit *>(FindControl(dialog.get(), AIAction::TextId))->toPlainText(),
        "3rd Infantry fires at (5, 6)\nLosses 12");
    EXPECT_STREQ(dialog->Text().Text(), "3rd Infantry fires at (5, 6)\nLosses 12");
    // Run is off: no timer, and waiting changes nothing.
    EXPECT_EQ(dialog->TimerInterval(), -1);
    QTest::qWait(20);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(_steps._calls, 0);

    ASSERT_TRUE(ClickControl(dialog.get(), AIAction::StepId));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(_main.isEnabled());
    EXPECT_EQ(_steps._calls, 1);
    EXPECT_EQ(_cancels._calls, 0);
}

TEST_F(AIActionTest, TheFirstTextPlacesItAtTheScreensBottomRightOnce)
{
    auto dialog = Make();
    EXPECT_FALSE(dialog->IsPositioned());
    dialog->SetText(1, "first");
    ASSERT_TRUE(dialog->IsPositioned());
    const QRect screen = dialog->screen()->geometry();
    const QRect frame = dialog->frameGeometry();
    // The frame ends 20 pixels before the screen's right edge and 60 above its bottom. A frame of
    // 400 by 300 on a screen of 1920 by 1080 would stand at 1920 - 400 - 20 = 1500 and 1080 - 300
    // - 60 = 720.
    EXPECT_EQ(frame.x(), screen.width() - frame.width() - 20);
    EXPECT_EQ(frame.y(), screen.height() - frame.height() - 60);
    // The player's own placement stays for the later texts.
    dialog->move(10, 20);
    // Ends the first step, so that the second text has to show the dialog anew; that is the moment
    // at which a repeated placement would move it back to the corner.
    dialog->OnOK();
    dialog->SetText(1, "second");
    EXPECT_EQ(dialog->pos(), QPoint(10, 20));
}

TEST_F(AIActionTest, RunAtTopSpeedStepsWithoutShowing)
{
    _test_mode = true;
    Global_Delay = 0;
    auto dialog = Make();
    ASSERT_TRUE(dialog->IsRunning());
    bool shown = false;
    for (int step = 0; step < 3; ++step) {
        dialog->SetText(0, "move");
        shown = shown || dialog->isVisible();
        // Interval 0 is a live timer, unlike -1, which stands for none. It fires when events are
        // next processed, so SetText returns before the step runs, and each pass of processEvents
        // below gives one step. Visibility is looked at on both sides of that call.
        EXPECT_EQ(dialog->TimerInterval(), 0);
        QCoreApplication::processEvents();
        shown = shown || dialog->isVisible();
    }
    EXPECT_FALSE(shown);
    EXPECT_EQ(_steps._calls, 3);
    EXPECT_TRUE(_main.isEnabled());
}

TEST_F(AIActionTest, RunAtASlowerSpeedShowsAndStepsOnItsTimer)
{
    _test_mode = true;
    _isai[1] = true;
    // The text is for side 1, which the computer plays, so its timer takes this delay of 30 and
    // not Global_Delay, which still stands at 1024.
    Global_IsAI = 30;
    auto dialog = Make();
    dialog->SetText(1, "melee at (4, 4)");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->TimerInterval(), 30);
    // Waits for the step itself and not for a fixed time, so a slow machine does not fail the test
    // before the limit of TestWaitMs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return _steps._calls == 1; }, TestWaitMs));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(_main.isEnabled());
}

TEST_F(AIActionTest, RunOffKeepsTheDialogUpUntilStep)
{
    _test_mode = true;
    Global_Delay = 40;
    auto dialog = Make();
    dialog->SetText(0, "fire");
    ASSERT_EQ(dialog->TimerInterval(), 40);
    // Pause: the timer dies and the dialog stays; the button offers Run again.
    ASSERT_TRUE(ClickControl(dialog.get(), AIAction::RunId));
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_EQ(ControlText(dialog.get(), AIAction::RunId), "Run");
    EXPECT_EQ(dialog->TimerInterval(), -1);
    // More than twice the delay of 40, so a timer that had outlived the pause would have stepped
    // by now.
    QTest::qWait(100);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(_steps._calls, 0);
    // Run again steps at once.
    ASSERT_TRUE(ClickControl(dialog.get(), AIAction::RunId));
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_EQ(ControlText(dialog.get(), AIAction::RunId), "Pause");
    EXPECT_EQ(_steps._calls, 1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(AIActionTest, CancelAndEscapeStopTheTurn)
{
    // Each way of cancelling: the button, Escape in the text, Escape on a button.
    enum class Way { Button, EscapeInText, EscapeOnStep };
    for (const Way way : {Way::Button, Way::EscapeInText, Way::EscapeOnStep}) {
        SCOPED_TRACE(static_cast<int>(way));
        _test_mode = true;
        Global_Delay = 500;
        // The counters belong to the fixture while each way gets a new dialog, so they start again
        // from zero to make the counts below belong to one way.
        _cancels._calls = 0;
        _steps._calls = 0;
        auto dialog = Make();
        dialog->SetText(0, "move");
        // Set here so that the check below can see the cancel clear it.
        _pause_auto_scrollX = true;
        switch (way) {
        case Way::Button:
            ASSERT_TRUE(ClickControl(dialog.get(), AIAction::CancelId));
            break;
        case Way::EscapeInText:
            QTest::keyClick(FindControl(dialog.get(), AIAction::TextId), Qt::Key_Escape);
            break;
        case Way::EscapeOnStep:
            QTest::keyClick(FindControl(dialog.get(), AIAction::StepId), Qt::Key_Escape);
            break;
        }
        EXPECT_EQ(_cancels._calls, 1);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(_main.isEnabled());
        // The timer had 500 ms to run, far longer than the short wait below, so this check is the
        // one that shows it was stopped and not merely still pending.
        EXPECT_EQ(dialog->TimerInterval(), -1);
        EXPECT_FALSE(_pause_auto_scrollX);
        QTest::qWait(20);
        EXPECT_EQ(_steps._calls, 0);
    }
}

// F9 turns Run on while a step waits, so that step is given at once and the count is 1. The next
// text starts a timer of 700; F9 on the dialog itself turns Run off, kills that timer and leaves
// the text up. Return then gives the waiting step, which makes 2.
TEST_F(AIActionTest, F9TogglesRunFromTheKeyboard)
{
    auto dialog = Make();
    // Changed after the dialog was made: the delay is read when a timer starts, not kept from
    // construction.
    Global_Delay = 700;
    dialog->SetText(0, "fire");
    ASSERT_FALSE(dialog->IsRunning());
    QTest::keyClick(FindControl(dialog.get(), AIAction::TextId), Qt::Key_F9);
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_EQ(_steps._calls, 1);
    dialog->SetText(0, "next");
    EXPECT_EQ(dialog->TimerInterval(), 700);
    QTest::keyClick(dialog.get(), Qt::Key_F9);
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_EQ(dialog->TimerInterval(), -1);
    EXPECT_TRUE(dialog->isVisible());
    // Return presses the default button, Step.
    QTest::keyClick(FindControl(dialog.get(), AIAction::TextId), Qt::Key_Return);
    EXPECT_EQ(_steps._calls, 2);
}

// A screen reader presses buttons through their accessible interfaces, which reach a button
// under a modal box where the mouse and the keys do not: while a box waits (a step's "Fire
// Report"), no button of the step display may act, or the next step would run inside the box's
// loop; once the box is answered they act again.
TEST_F(AIActionTest, ButtonsPressedThroughAccessibilityWaitForAModalBox)
{
    struct Case
    {
        const char *_name;
        int _id;
    };
    const Case cases[] = {{"Step", AIAction::StepId},
                          {"Run", AIAction::RunId},
                          {"Cancel", AIAction::CancelId},
                          {"Help", AIAction::HelpId}};
    std::vector<std::string> opened;
    // Records the path in place of opening a viewer. The hook holds a reference to the local list,
    // and TearDown removes it.
    SetDocumentOpenerHook([&opened](const std::string &path) { opened.push_back(path); });
    std::filesystem::create_directories("Manuals");
    std::ofstream("Manuals/zrk.pdf") << "%PDF-1.4\n";
    Global_Delay = 700;
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        _steps._calls = 0;
        _cancels._calls = 0;
        opened.clear();
        auto dialog = Make();
        dialog->SetText(0, "Fire at (5, 6)");
        ASSERT_TRUE(dialog->isVisible());
        auto *button = Button(*dialog, c._id);
        ASSERT_NE(button, nullptr);
        // Each of the four buttons changes at least one of these values: Step its count and the
        // visibility, Run its state and caption, Cancel its count, Help the list of opened
        // documents. One comparison therefore serves every case, both for "nothing happened" and
        // for "something did".
        const auto state = [&] {
            return std::make_tuple(_steps._calls, _cancels._calls, opened.size(),
                                   dialog->IsRunning(), dialog->isVisible(), _main.isEnabled(),
                                   ControlText(dialog.get(), AIAction::RunId).toStdString());
        };
        const auto waiting = state();
        // The press itself has to report success, so an unchanged state means that the dialog held
        // the press back, not that the press failed to arrive.
        ASSERT_TRUE(WhileAModalBoxWaits(&_main, [&] { EXPECT_TRUE(PressAccessibly(*button)); }));
        EXPECT_EQ(state(), waiting) << "the press acted under the box";
        // The box answered, the same press acts.
        ASSERT_TRUE(PressAccessibly(*button));
        EXPECT_NE(state(), waiting) << "the press did nothing without a box";
    }
}

TEST_F(AIActionTest, HelpStopsTheTimerAndOpensTheManual)
{
    namespace fs = std::filesystem;
    fs::create_directories("Manuals");
    std::ofstream("Manuals/zrk.pdf") << "%PDF-1.4\n";
    std::vector<std::string> opened;
    SetDocumentOpenerHook([&opened](const std::string &path) { opened.push_back(path); });
    _test_mode = true;
    auto dialog = Make();
    dialog->SetText(0, "fire");
    // This is the people's delay from ResetValues, since neither side is the computer's and no
    // replay runs.
    ASSERT_EQ(dialog->TimerInterval(), 1024);
    ASSERT_TRUE(ClickControl(dialog.get(), AIAction::HelpId));
    // Without this the turn would step on, and hide the dialog, while the player reads the manual.
    EXPECT_EQ(dialog->TimerInterval(), -1);
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(fs::path(opened[0]).filename(), "zrk.pdf");
}

TEST_F(AIActionTest, SpeedsChangeTheDelayOfTheSideToMove)
{
    enum class Speed { Top, Up, Default, Down };
    struct Case
    {
        Speed _speed;
        int _from;
        int _to;
    };
    // The cases fit these rules: slowing down multiplies by four thirds while the delay is below
    // 16384, so 13626 gives 18168 and 16383 gives 21844, while 16384 and more stay. From 0, where
    // multiplying would lead nowhere, it goes to 1024. Speeding up takes three quarters in whole
    // numbers, so 1024 gives 768 and 1 gives 0.
    const std::vector<Case> cases = {
        {Speed::Down, 0, 1024},      {Speed::Down, 13626, 18168}, {Speed::Down, 18168, 18168},
        {Speed::Down, 16383, 21844}, {Speed::Down, 16384, 16384}, {Speed::Up, 1, 0},
        {Speed::Up, 1024, 768},      {Speed::Up, 0, 0},           {Speed::Default, 7, 1024},
        {Speed::Top, 500, 0},
    };
    // Which delay the side to move has: people's, the computer opponent's, or the replay's.
    enum class Whose { People, Computer, Replay };
    auto dialog = Make();
    for (const Whose whose : {Whose::People, Whose::Computer, Whose::Replay}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(whose) << " speed "
                                            << static_cast<int>(c._speed) << " from " << c._from);
            // Puts the three delays back to 1024 before each case, so the sum checked below is
            // 2048 for the two that must stay plus the new value of the third. A change from 1024
            // to 768 gives 2816, whichever delay it was.
            ResetValues();
            _isai[1] = whose == Whose::Computer;
            _in_replay = whose == Whose::Replay;
            // A reference to the one delay that the call should change. The calls below pass side
            // 1, so _isai[1] is the flag that decides between people and computer.
            int &delay = whose == Whose::People     ? Global_Delay
                         : whose == Whose::Computer ? Global_IsAI
                                                    : Global_Delay_In_Replay;
            delay = c._from;
            switch (c._speed) {
            case Speed::Top:
                dialog->TopSpeed(1);
                break;
            case Speed::Up:
                dialog->SpeedUp(1);
                break;
            case Speed::Default:
                dialog->DefaultSpeed(1);
                break;
            case Speed::Down:
                dialog->SlowDown(1);
                break;
            }
            EXPECT_EQ(delay, c._to);
            // The other two delays stay.
            EXPECT_EQ(Global_Delay + Global_IsAI + Global_Delay_In_Replay, 2048 + c._to);
        }
    }
}

TEST_F(AIActionTest, SpeedChangesAreLoggedBeforeAndAfter)
{
    // The log level is shared by the whole program. It is put back before the log is read, so a
    // failing check further down cannot leave it raised for later tests.
    const int saved = _loglevel;
    SetLogLevel(2);
    _isai[0] = true;
    Global_IsAI = 1024;
    auto dialog = Make();
    dialog->SpeedUp(0);
    SetLogLevel(saved);
    std::ifstream in(RealPath(EngineLogPath));
    std::stringstream log;
    log << in.rdbuf();
    const std::string text = log.str();
    // The delay in the middle of the line is Global_Delay, which stays at 1024 in both lines, as
    // side 0 is the computer's here. Only Global_IsAI moves, from 1024 to three quarters of it,
    // 768.
    const std::string before = "in AIAction::SpeedUp(), _isai true, _in_replay false, delay 1024, "
                               "Global_IsAI 1024, Global_Delay_In_Replay 1024";
    const std::string after = "in AIAction::SpeedUp(), _isai true, _in_replay false, delay 1024, "
                              "Global_IsAI 768, Global_Delay_In_Replay 1024";
    const auto first = text.find(before);
    ASSERT_NE(first, std::string::npos) << text;
    // The search starts at the first line's place, so the line with the new value must come behind
    // the one with the old.
    EXPECT_NE(text.find(after, first), std::string::npos) << text;
}

// Run is off, so the shown step was waiting for a button. Top speed takes the dialog and its
// buttons away, so it has to give that step itself; otherwise the turn would stand still with no
// way to go on.
TEST_F(AIActionTest, TopSpeedHidesTheDialogAndItsWaitingStepFollows)
{
    auto dialog = Make();
    dialog->SetText(0, "fire");
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_FALSE(_main.isEnabled());
    dialog->TopSpeed(0);
    EXPECT_EQ(Global_Delay, 0);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(_main.isEnabled());
    EXPECT_EQ(_steps._calls, 1);
    // Hidden, it only changes the delay.
    Global_Delay = 300;
    dialog->TopSpeed(0);
    EXPECT_EQ(Global_Delay, 0);
    EXPECT_EQ(_steps._calls, 1);
}

// ---- the orders of a leader under the player's command

class OrderDialogTest : public AIMDialogsTest
{
protected:
    // The leader must be put under the player's command before PlanOrders is called, since it is
    // his order that the planning hands back. PlanOrders answers true when there are orders to
    // place and fills _order with that of his formation and _list with those of the formations
    // below it.
    void SetUp() override
    {
        AIMDialogsTest::SetUp();
        // A failed load ends the base SetUp but not this one, and the steps below need a loaded
        // battle.
        if (HasFatalFailure()) return;
        _side = _engine.CurrentSide();
        _leader = Find(_side == 0 ? "1.1" : "3.1");
        ASSERT_NE(_leader, nullptr);
        List<Item *> leaders;
        leaders.Append(_leader);
        _engine.SetCommanderControl(_side, leaders);
        ASSERT_TRUE(_engine.PlanOrders(_order, _list));
        _dialog = std::make_unique<OrderDialog>(OrderDialog::TemplateName, &_main, &_engine,
                                                CountInto(_changes), CountInto(_oks));
    }

    void TearDown() override
    {
        // The dialog was given the engine, the main window and callbacks into this fixture, so it
        // goes first, while they still stand.
        _dialog.reset();
        AIMDialogsTest::TearDown();
    }

    QListWidget *Formations() const
    {
        return qobject_cast<QListWidget *>(
            FindControl(_dialog.get(), OrderDialog::FormationListId));
    }
    QRadioButton *TypeButton(int type) const
    {
        return qobject_cast<QRadioButton *>(FindControl(_dialog.get(), OrderDialog::TypeIds[type]));
    }
    // The type whose button is checked; -1 for none.
    int CheckedType() const
    {
        int checked = -1;
        // Goes through the whole row and does not stop at the first checked button, so that two
        // checked at once are reported.
        for (int type = 0; type < OrderTypeCount; ++type) {
            if (IsControlChecked(_dialog.get(), OrderDialog::TypeIds[type])) {
                EXPECT_EQ(checked, -1) << "two buttons checked";
                checked = type;
            }
        }
        return checked;
    }

    int _side = 0;
    Item *_leader = nullptr;
    Order _order;
    List<Order> _list;
    CallCount _changes;
    CallCount _oks;
    std::unique_ptr<OrderDialog> _dialog;
};

TEST_F(OrderDialogTest, IsMadeHiddenWithItsControls)
{
    EXPECT_FALSE(_dialog->isVisible());
    EXPECT_FALSE(_dialog->IsActive());
    EXPECT_EQ(_dialog->objectName(), "OrderDialog");
    EXPECT_EQ(_dialog->windowTitle(), "Order Dialog");
    const char *texts[] = {"Defend (Extreme)", "Defend", "No Order", "Attack", "Attack (Extreme)"};
    // The ids run down while the types run up: type 0, Defend (Extreme), is 107 and type 4, Attack
    // (Extreme), is 103. Both arrays have five entries and are read up to OrderTypeCount, so a new
    // order type needs an entry in each.
    const int ids[] = {107, 106, 105, 104, 103};
    for (int type = 0; type < OrderTypeCount; ++type)
        EXPECT_EQ(ControlText(_dialog.get(), ids[type]), texts[type]);
    for (int id : {108, 109, 110, 111, 112, 1, 2, 9})
        EXPECT_NE(FindControl(_dialog.get(), id), nullptr) << id;
}

TEST_F(OrderDialogTest, ShowsThePlannedOrderOfTheLeaderAndItsSubordinates)
{
    ASSERT_EQ(_side, 0) << "the sample battle starts with the Union";
    _dialog->ShowOrders(_order, _list);
    EXPECT_TRUE(_dialog->isVisible());
    EXPECT_TRUE(_dialog->IsActive());
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::LeaderNameId), "Gen. Amos Whitcombe");
    QListWidget *list = Formations();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Third Division");
    EXPECT_EQ(list->item(1)->text(), "Kessler's Brigade");
    EXPECT_EQ(list->item(2)->text(), "Dunmore's Brigade");
    // Row 0 stands for the main order, and the rows below it follow the list of subordinate
    // orders, so row 1 is the head of that list.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(CheckedType(), _order._type);
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::ObjectiveId),
              OrderDialog::HexText(_order._objective));
    EXPECT_EQ(
        ControlText(_dialog.get(), OrderDialog::LocationId),
        QStringLiteral("(%1, %2)").arg(_order._commander_hex._x).arg(_order._commander_hex._y));
    const Assess *assessment = _engine.Orders().FindAssessment(_order._formation);
    // The total is the divisor of the health percentage below, so it must not be zero. The share
    // is cut to whole percent: 1700 effective of 1800 would be 170000 / 1800, shown as 94%.
    ASSERT_GT(assessment->NominalTotal(), 0);
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::SizeId),
              QString::number(assessment->NominalTotal()));
    EXPECT_EQ(
        ControlText(_dialog.get(), OrderDialog::HealthId),
        QStringLiteral("%1%").arg(assessment->EffectiveTotal() * 100 / assessment->NominalTotal()));
    // Showing ran the change callback once, so the map shows the order.
    EXPECT_EQ(_changes._calls, 1);
    // A subordinate's line shows its own order.
    list->setCurrentRow(1);
    // The addresses are compared, not the contents: the selected order is the very entry in the
    // dialog's list, so what the buttons change in it is what SubordinateOrders hands over later.
    EXPECT_EQ(_dialog->SelectedOrder(), &_dialog->SubordinateOrders().Head()->_value);
    EXPECT_EQ(CheckedType(), _list.Head()->_value._type);
    EXPECT_EQ(_changes._calls, 2);
}

// Column 0, row 0 is a real hex and is written out; a HexCoord made without values is the one that
// means no hex.
TEST_F(OrderDialogTest, HexTextIsCoordinatesOrNone)
{
    EXPECT_EQ(OrderDialog::HexText(HexCoord(3, 14)), "(3, 14)");
    EXPECT_EQ(OrderDialog::HexText(HexCoord(0, 0)), "(0, 0)");
    EXPECT_EQ(OrderDialog::HexText(HexCoord()), "None");
}

TEST_F(OrderDialogTest, AFormationOfNoStrengthShowsZeroHealth)
{
    // Pell's Brigade is still to arrive: its assessment holds nothing.
    Order none;
    // With a nominal total of zero there is nothing to divide by, so the health has to be given as
    // 0% without the division. The order also has no objective, and the list of subordinates may
    // be empty.
    none._formation = Find("3.3");
    none._type = OrderNone;
    _dialog->ShowOrders(none, List<Order>());
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::SizeId), "0");
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::HealthId), "0%");
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::ObjectiveId), "None");
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::LeaderNameId), "None");
}

// No Order is the type that takes no objective, but the field goes on showing the last hex. Here
// Attack gets (5, 6), No Order then ignores the click on (2, 2), and Defend (Extreme) picks up (5,
// 6) from the field. A change to the field under No Order would thus reach the next order chosen.
TEST_F(OrderDialogTest, TypeButtonsSetTheSelectedOrderAndNoOrderLeavesTheDisplay)
{
    _dialog->ShowOrders(_order, _list);
    Formations()->setCurrentRow(1);
    // Showing the orders and choosing the row have each run the change callback already, so the
    // later checks count from here and not from zero.
    const int changes = _changes._calls;
    // Attack keeps the shown objective and redraws the map.
    _dialog->SetObjective(5, 6);
    ASSERT_EQ(_dialog->SelectedOrder()->_type, OrderNone) << "a new subordinate has no order";
    EXPECT_EQ(_changes._calls, changes) << "no objective for No Order";
    ASSERT_TRUE(ClickControl(_dialog.get(), OrderDialog::TypeIds[OrderAttack]));
    EXPECT_EQ(_dialog->SelectedOrder()->_type, OrderAttack);
    EXPECT_EQ(_changes._calls, changes + 1);
    _dialog->SetObjective(5, 6);
    EXPECT_EQ(_dialog->SelectedOrder()->_objective, HexCoord(5, 6));
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::ObjectiveId), "(5, 6)");
    EXPECT_EQ(_changes._calls, changes + 2);
    // No Order: the type changes, the objective field and the map do not.
    ASSERT_TRUE(ClickControl(_dialog.get(), OrderDialog::TypeIds[OrderNone]));
    EXPECT_EQ(_dialog->SelectedOrder()->_type, OrderNone);
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::ObjectiveId), "(5, 6)");
    EXPECT_EQ(_changes._calls, changes + 2);
    // And now a right click leaves it alone.
    _dialog->SetObjective(2, 2);
    EXPECT_EQ(_dialog->SelectedOrder()->_objective, HexCoord(5, 6));
    EXPECT_EQ(ControlText(_dialog.get(), OrderDialog::ObjectiveId), "(5, 6)");
    // Defend (Extreme) takes the shown objective.
    ASSERT_TRUE(ClickControl(_dialog.get(), OrderDialog::TypeIds[OrderDefendExtreme]));
    EXPECT_EQ(_dialog->SelectedOrder()->_type, OrderDefendExtreme);
    EXPECT_EQ(_dialog->SelectedOrder()->_objective, HexCoord(5, 6));
    // The main order is untouched.
    EXPECT_EQ(_dialog->MainOrder()._type, _order._type);
    EXPECT_EQ(_dialog->MainOrder()._objective, _order._objective);
}

TEST_F(OrderDialogTest, AnObjectiveOffTheMapOrWhileInactiveIsIgnored)
{
    _dialog->ShowOrders(_order, _list);
    ASSERT_TRUE(ClickControl(_dialog.get(), OrderDialog::TypeIds[OrderAttack]));
    const HexCoord before = _dialog->SelectedOrder()->_objective;
    // Columns and rows run from 0, so Width() and Height() are themselves the first values off the
    // map. The dialog must test both ends before it stores the hex.
    for (const HexCoord hex : {HexCoord(-1, -1), HexCoord(_engine.Width(), 0),
                               HexCoord(0, _engine.Height()), HexCoord(-5, 3)}) {
        _dialog->SetObjective(hex._x, hex._y);
        EXPECT_EQ(_dialog->SelectedOrder()->_objective, before) << hex._x << "," << hex._y;
    }
    ASSERT_TRUE(ClickControl(_dialog.get(), OrderDialog::CancelId));
    // This hex is on the map, so it is the closed dialog that turns it away. The selected order
    // can still be read after the cancel.
    _dialog->SetObjective(1, 1);
    EXPECT_EQ(_dialog->SelectedOrder()->_objective, before);
}

TEST_F(OrderDialogTest, OkHandsTheOrdersOverForPlacing)
{
    // What the menu layer's OK callback does with them.
    struct Placer
    {
        void Place()
        {
            // Noted inside the callback, because afterwards the dialog is inactive in either case.
            // The dialog must close itself before it hands the orders over.
            _placed_while_active = _dialog->IsActive();
            _engine->PlaceOrders(_dialog->MainOrder(), _dialog->SubordinateOrders());
            ++_count;
        }
        OrderDialog *_dialog = nullptr;
        Control *_engine = nullptr;
        // Starts as the wrong answer, so the check passes only if the callback ran and set it.
        bool _placed_while_active = true;
        int _count = 0;
    };
    Placer placer;
    placer._engine = &_engine;
    auto dialog = std::make_unique<OrderDialog>(
        OrderDialog::TemplateName, &_main, &_engine, CountInto(_changes),
        std::make_unique<ClassCallbackk<Placer>>(&placer, &Placer::Place));
    // The callback is made before the dialog exists, so the pointer is filled in afterwards; it
    // has to be set before OK can be pressed. The placer is declared first and so outlives the
    // dialog that calls it.
    placer._dialog = dialog.get();
    dialog->ShowOrders(_order, _list);
    qobject_cast<QListWidget *>(FindControl(dialog.get(), OrderDialog::FormationListId))
        ->setCurrentRow(2);
    ASSERT_TRUE(ClickControl(dialog.get(), OrderDialog::TypeIds[OrderDefend]));
    dialog->SetObjective(3, 9);
    const int changes = _changes._calls;
    ASSERT_TRUE(ClickControl(dialog.get(), OrderDialog::OkId));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_EQ(_changes._calls, changes + 1) << "the map's order display is cleared";
    ASSERT_EQ(placer._count, 1);
    EXPECT_FALSE(placer._placed_while_active);
    // The edited order of Dunmore's Brigade went to the engine's plan.
    bool found = false;
    for (const ListNode<Order> *n = _engine.ToPlan().Head(); n != nullptr; n = n->_next) {
        // Row 2 of the list is Dunmore's Brigade, path "1.3". The plan is searched by formation,
        // so the check does not depend on where the engine puts the order.
        if (n->_value._formation != Find("1.3")) continue;
        found = true;
        EXPECT_EQ(n->_value._type, OrderDefend);
        EXPECT_EQ(n->_value._objective, HexCoord(3, 9));
    }
    EXPECT_TRUE(found);
    // A second OK does nothing more.
    dialog->OnOK();
    EXPECT_EQ(placer._count, 1);
}

// Escape pressed in the list counts as Cancel. The OK callback is not run, so the edited orders go
// nowhere, and the change callback runs once more so that the map drops them. Being inactive
// afterwards, the dialog lets a second cancel pass without another redraw.
TEST_F(OrderDialogTest, CancelLeavesTheOrdersUnplaced)
{
    _dialog->ShowOrders(_order, _list);
    ASSERT_TRUE(ClickControl(_dialog.get(), OrderDialog::TypeIds[OrderAttackExtreme]));
    const int planned = _engine.ToPlan().Count();
    const int changes = _changes._calls;
    _pause_auto_scrollX = true;
    QTest::keyClick(Formations(), Qt::Key_Escape);
    // The division's order still waits to be planned, and no order was installed for it.
    ASSERT_EQ(_engine.ToPlan().Count(), planned);
    EXPECT_EQ(_engine.ToPlan().Head()->_last->_value._formation, _order._formation);
    EXPECT_EQ(_engine.Orders().FindOrder(_order._formation), nullptr);
    EXPECT_FALSE(_dialog->isVisible());
    EXPECT_FALSE(_dialog->IsActive());
    EXPECT_EQ(_oks._calls, 0);
    EXPECT_EQ(_changes._calls, changes + 1);
    EXPECT_FALSE(_pause_auto_scrollX);
    // Cancelled, a second Cancel changes nothing.
    _dialog->OnCancel();
    EXPECT_EQ(_changes._calls, changes + 1);
}

// The Order Dialog stands beside the map while the player gives orders: a box that comes up
// meanwhile holds back its buttons pressed through accessibility too, until it is answered.
TEST_F(OrderDialogTest, ButtonsPressedThroughAccessibilityWaitForAModalBox)
{
    struct Case
    {
        const char *_name;
        int _id;
    };
    const Case cases[] = {{"OK", OrderDialog::OkId}, {"Cancel", OrderDialog::CancelId}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        // Both cases use the fixture's dialog. The first ends with it closed, so the orders are
        // shown again to make it active for the second.
        _dialog->ShowOrders(_order, _list);
        Formations()->setCurrentRow(1);
        ASSERT_TRUE(ClickControl(_dialog.get(), OrderDialog::TypeIds[OrderDefend]));
        auto *button = qobject_cast<QAbstractButton *>(FindControl(_dialog.get(), c._id));
        ASSERT_NE(button, nullptr);
        // OK and Cancel both close the dialog and run the change callback, and OK runs its own
        // callback too, so a press that gets through alters this tuple in either case. The order's
        // type is in it to show that a held press edits nothing.
        const auto state = [&] {
            return std::make_tuple(_oks._calls, _changes._calls, _dialog->IsActive(),
                                   _dialog->isVisible(), _dialog->SelectedOrder()->_type,
                                   CheckedType());
        };
        const auto waiting = state();
        ASSERT_TRUE(WhileAModalBoxWaits(&_main, [&] { EXPECT_TRUE(PressAccessibly(*button)); }));
        EXPECT_EQ(state(), waiting) << "the press acted under the box";
        ASSERT_TRUE(PressAccessibly(*button));
        EXPECT_NE(state(), waiting) << "the press did nothing without a box";
    }
}

// Down moves to the first subordinate, Space presses the radio button and Return in the list acts
// as OK. The edit can still be read from the dialog's list after it closes, which is what the OK
// callback relies on.
TEST_F(OrderDialogTest, TheKeyboardChoosesTheLineAndTheOrder)
{
    _dialog->ShowOrders(_order, _list);
    QTest::keyClick(Formations(), Qt::Key_Down);
    ASSERT_EQ(Formations()->currentRow(), 1);
    QTest::keyClick(TypeButton(OrderAttackExtreme), Qt::Key_Space);
    EXPECT_EQ(_dialog->SelectedOrder()->_type, OrderAttackExtreme);
    EXPECT_EQ(CheckedType(), OrderAttackExtreme);
    QTest::keyClick(Formations(), Qt::Key_Return);
    EXPECT_EQ(_oks._calls, 1);
    EXPECT_EQ(_dialog->SubordinateOrders().Head()->_value._type, OrderAttackExtreme);
}

TEST_F(OrderDialogTest, AnUnknownTypeChecksNoButton)
{
    _dialog->ShowOrders(_order, _list);
    // A button was checked before the odd order came, so the -1 below shows that the old mark was
    // cleared and not just that none was set.
    ASSERT_NE(CheckedType(), -1);
    Order odd = _order;
    odd._type = 7;
    _dialog->ShowOrders(odd, _list);
    EXPECT_EQ(CheckedType(), -1);
}

// Decode turns a pixel of the probe art back into the picture file and cell it was drawn from. The
// points (4, 4) and (73, 83) lie in the portrait, while column 74 and row 84 are already outside
// it, which fixes its right and lower edges.
TEST_F(OrderDialogTest, PaintsTheCommandersPortraitCell)
{
    _dialog->ShowOrders(_order, _list);
    const QImage image = _dialog->grab().toImage();
    const int cell = _leader->PictureNumber();
    ASSERT_EQ(cell, 1) << "Gen. Whitcombe wears portrait 1";
    for (const QPoint at : {QPoint(4, 4), QPoint(40, 40), QPoint(73, 83)})
        EXPECT_EQ(Decode(image.pixel(at)), (ProbeHit{"Info/Leaders.bmp", cell})) << at.x();
    EXPECT_NE(Decode(image.pixel(QPoint(74, 40))), (ProbeHit{"Info/Leaders.bmp", cell}));
    EXPECT_NE(Decode(image.pixel(QPoint(40, 84))), (ProbeHit{"Info/Leaders.bmp", cell}));
}

// ---- the choice of leaders

class LeaderDialogTest : public AIMDialogsTest
{
protected:
    // The lines of the side's dialog, read as the dialog shows them, after it is answered.
    std::vector<std::string> Lines(LeaderDialog &dialog)
    {
        std::vector<std::string> lines;
        SetDialogHook(LeaderDialog::TemplateName, [&lines](QDialog &shown) {
            auto *list = qobject_cast<QListWidget *>(FindControl(&shown, LeaderDialog::ListId));
            for (int i = 0; list != nullptr && i < list->count(); ++i)
                lines.push_back(list->item(i)->text().toStdString());
            return IDOK;
        });
        // The hook runs inside this call, on the filled dialog, and its IDOK closes it. Some tests
        // ignore the returned lines and call the method for this run alone, because they then ask
        // the dialog which lines are greyed.
        dialog.DoModal();
        return lines;
    }

    static std::vector<std::string> Names(const List<Item *> &items)
    {
        std::vector<std::string> names;
        for (const ListNode<Item *> *n = items.Head(); n != nullptr; n = n->_next)
            names.emplace_back(n->_value->_name.Text());
        return names;
    }
};

TEST_F(LeaderDialogTest, ListsEverySidesLeaderUnderItsFormation)
{
    struct Case
    {
        int _side;
        std::vector<std::string> _lines;
    };
    // A brigade's leader is set two spaces in under the leader of his division, and the spaces are
    // part of the line's text.
    const std::vector<Case> cases = {
        {0,
         {"Gen. Amos Whitcombe, Third Division", "  Col. Jonas Kessler, Kessler's Brigade",
          "  Col. Elias Dunmore, Dunmore's Brigade"}},
        {1,
         {"Gen. Thaddeus Rayburn, Rayburn's Division", "  Col. Amory Coulter, Coulter's Brigade",
          "  Col. Virgil Pell, Pell's Brigade"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._side);
        LeaderDialog dialog(LeaderDialog::TemplateName, &_main, &_engine, c._side);
        EXPECT_EQ(dialog.windowTitle(), "Leader Selection Dialog");
        EXPECT_EQ(Lines(dialog), c._lines);
        // All are in play (Pell is still to arrive); the division's leader rides in column.
        for (int line = 0; line < 3; ++line) {
            EXPECT_FALSE(dialog.Leaders().IsGreyed(line)) << line;
            ASSERT_NE(dialog.Leaders().GetUnit(line), nullptr);
            EXPECT_EQ(dialog.Leaders().GetUnit(line)->IsColumn(), line == 0) << line;
        }
        EXPECT_EQ(dialog.Leaders().GetUnit(3), nullptr);
        EXPECT_EQ(dialog.Leaders().GetUnit(-1), nullptr);
        EXPECT_EQ(dialog.Result().Count(), 0);
    }
}

// The sides are 0 and 1. With any of these two numbers just outside, the dialog must not look up a
// side's data; it opens with an empty list and closes with an empty result.
TEST_F(LeaderDialogTest, ASideOutsideTheTwoListsNobody)
{
    for (const int side : {-1, 2}) {
        LeaderDialog dialog(LeaderDialog::TemplateName, &_main, &_engine, side);
        EXPECT_TRUE(Lines(dialog).empty()) << side;
        EXPECT_EQ(dialog.Result().Count(), 0);
    }
}

TEST_F(LeaderDialogTest, AFallenLeaderIsGreyedAndStillChosen)
{
    ASSERT_TRUE(TakeOffMap(Find("1.2.1")));
    LeaderDialog dialog(LeaderDialog::TemplateName, &_main, &_engine, 0);
    SetDialogHook(LeaderDialog::TemplateName, [](QDialog &shown) {
        auto *list = qobject_cast<QListWidget *>(FindControl(&shown, LeaderDialog::ListId));
        list->item(1)->setSelected(true);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Leaders().IsGreyed(0));
    EXPECT_TRUE(dialog.Leaders().IsGreyed(1));
    EXPECT_FALSE(dialog.Leaders().IsGreyed(2));
    EXPECT_EQ(Names(dialog.Result()), std::vector<std::string>{"Col. Jonas Kessler"});
}

TEST_F(LeaderDialogTest, ArrivedReinforcementLeadersAreInPlay)
{
    // Pell, taken from the schedule into the Rebel side's arrived groups.
    Item *pell = Find("3.3.1");
    for (ListNode<Scheduled> *s = _engine._scheduled.Head(); s != nullptr; s = s->_next) {
        for (ListNode<Counter> *c = s->_value._units.Head(); c != nullptr; c = c->_next) {
            // Another item takes Pell's place in the waiting group, so the group and its count
            // stay as they were and only Pell is missing. He then stands neither on the map nor in
            // the schedule, and his line must be grey until he is added to the arrived groups.
            if (c->_value._item == pell) c->_value._item = Find("3.3.2");
        }
    }
    LeaderDialog before(LeaderDialog::TemplateName, &_main, &_engine, 1);
    (void)Lines(before);
    EXPECT_TRUE(before.Leaders().IsGreyed(2));
    Reinforce arrived;
    arrived._units.Append(Counter(pell));
    _engine._arrived[1].Append(arrived);
    LeaderDialog after(LeaderDialog::TemplateName, &_main, &_engine, 1);
    (void)Lines(after);
    EXPECT_FALSE(after.Leaders().IsGreyed(2));
}

// The lines are selected in the order 2, 0 and come back as 0, 2. The selection is read from the
// list on any closing, so the answer IDCANCEL does not empty it.
TEST_F(LeaderDialogTest, TheResultIsInLineOrderHoweverItCloses)
{
    struct Case
    {
        const char *_name;
        int _answer;
    };
    for (const Case c : {Case{"ok", IDOK}, Case{"cancel", IDCANCEL}}) {
        SCOPED_TRACE(c._name);
        LeaderDialog dialog(LeaderDialog::TemplateName, &_main, &_engine, 0);
        SetDialogHook(LeaderDialog::TemplateName, [&c](QDialog &shown) {
            auto *list = qobject_cast<QListWidget *>(FindControl(&shown, LeaderDialog::ListId));
            list->item(2)->setSelected(true);
            list->item(0)->setSelected(true);
            return c._answer;
        });
        dialog.DoModal();
        EXPECT_EQ(Names(dialog.Result()),
                  (std::vector<std::string>{"Gen. Amos Whitcombe", "Col. Elias Dunmore"}));
    }
}

TEST_F(LeaderDialogTest, TheKeyboardSelectsAllAndEscapeStillHandsThemOver)
{
    LeaderDialog dialog(LeaderDialog::TemplateName, &_main, &_engine, 1);
    SetDialogHook(LeaderDialog::TemplateName, [](QDialog &shown) {
        QWidget *list = FindControl(&shown, LeaderDialog::ListId);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Escape);
        // The Escape above has closed the dialog, so the hook gives no answer of its own, and the
        // Rejected below comes from the key.
        return 0;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_EQ(dialog.Result().Count(), 3);
    // Handed over, the choice becomes the side's manual leaders.
    _engine.SetCommanderControl(1, dialog.Result());
    EXPECT_EQ(_engine.SideAIMode(1), AI::ModeCommanderControl);
    EXPECT_EQ(Names(_engine.ManualLeaders(1)),
              (std::vector<std::string>{"Gen. Thaddeus Rayburn", "Col. Amory Coulter",
                                        "Col. Virgil Pell"}));
}

TEST_F(LeaderDialogTest, IsCentredOnItsParent)
{
    LeaderDialog dialog(LeaderDialog::TemplateName, &_main, &_engine, 0);
    QPoint centre;
    SetDialogHook(LeaderDialog::TemplateName, [&centre](QDialog &shown) {
        // Read while the dialog is up, since its place is what the player sees then and not what
        // it has before or after.
        centre = shown.geometry().center();
        return IDOK;
    });
    dialog.DoModal();
    const QRect parent(_main.mapToGlobal(QPoint(0, 0)), _main.size());
    // Centres of odd and even sizes can round apart by a pixel in each direction, so a distance of
    // 2 in sum is allowed.
    EXPECT_LE((centre - parent.center()).manhattanLength(), 2);
}

// ---- the advantage

class AdvantageDialogTest : public AIMDialogsTest
{
protected:
    // Runs the dialog for the value; the hook sees the slider.
    int Run(int value, const std::function<int(QSlider &)> &answer, int *result = nullptr)
    {
        AdvantageDialog dialog(AdvantageDialog::TemplateName, &_main, value);
        SetDialogHook(AdvantageDialog::TemplateName, [&answer](QDialog &shown) {
            auto *slider = qobject_cast<QSlider *>(FindControl(&shown, AdvantageDialog::SliderId));
            return answer(*slider);
        });
        const int code = RunModal(dialog);
        if (result != nullptr) *result = code;
        return dialog.Value();
    }
};

TEST_F(AdvantageDialogTest, TheSliderStandsAtTheValueFromTheLeft)
{
    struct Case
    {
        int _value;
        int _position;
    };
    // The slider stands at 100 minus the value, as its left end, 0, means an advantage of 100 and
    // its right end, 200, means -100. So 30 stands at 70 and -45 at 145.
    for (const Case c :
         {Case{0, 100}, Case{100, 0}, Case{-100, 200}, Case{30, 70}, Case{-45, 145}}) {
        SCOPED_TRACE(c._value);
        // No slider position is negative, so this value would show that the hook did not run.
        int position = -1;
        const int value = Run(c._value, [&position](QSlider &slider) {
            EXPECT_EQ(slider.minimum(), 0);
            EXPECT_EQ(slider.maximum(), 200);
            EXPECT_EQ(slider.tickInterval(), 10);
            position = slider.value();
            return IDOK;
        });
        EXPECT_EQ(position, c._position);
        EXPECT_EQ(value, c._value) << "untouched, it hands the value back";
    }
}

TEST_F(AdvantageDialogTest, TheEndsAndTheMiddleGiveTheValue)
{
    struct Case
    {
        int _position;
        int _value;
    };
    for (const Case c : {Case{100, 0}, Case{0, 100}, Case{200, -100}, Case{130, -30}}) {
        SCOPED_TRACE(c._position);
        // The start value 25 is none of the expected results, so each must come from the position
        // set in the hook: 130 gives 100 - 130 = -30.
        EXPECT_EQ(Run(25,
                      [&c](QSlider &slider) {
                          slider.setValue(c._position);
                          return IDOK;
                      }),
                  c._value);
    }
}

TEST_F(AdvantageDialogTest, KeysMoveTheSliderAndCancelReportsRejected)
{
    struct Case
    {
        Qt::Key _key;
        int _value;
    };
    // The slider starts in the middle, at 100. Home takes it to 0 and End to 200; Page Up adds
    // ten, giving 110 and a value of -10, and Right adds one, giving 101 and -1. A key that raises
    // the position thus lowers the value.
    for (const Case c : {Case{Qt::Key_Home, 100}, Case{Qt::Key_End, -100},
                         Case{Qt::Key_PageUp, -10}, Case{Qt::Key_Right, -1}}) {
        SCOPED_TRACE(c._key);
        int code = 0;
        const int value = Run(
            0,
            [&c](QSlider &slider) {
                QTest::keyClick(&slider, c._key);
                QTest::keyClick(&slider, Qt::Key_Return);
                // Return has already accepted the dialog, so the hook adds no answer and the code
                // below is the key's.
                return 0;
            },
            &code);
        EXPECT_EQ(code, QDialog::Accepted);
        EXPECT_EQ(value, c._value);
    }
    int code = 0;
    (void)Run(
        0, [](QSlider &) { return IDCANCEL; }, &code);
    EXPECT_EQ(code, QDialog::Rejected);
}

TEST_F(AdvantageDialogTest, ShowsTheEndsTexts)
{
    std::vector<QString> texts;
    Run(0, [&texts](QSlider &slider) {
        for (const QLabel *label : slider.parentWidget()->findChildren<QLabel *>())
            texts.push_back(label->text());
        return IDOK;
    });
    for (const char *text : {"Union", "Advantage", "Rebel", "0"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), QString(text)), texts.end()) << text;
    // Both ends are labelled 100, without a sign: the scale names the size of the advantage, and
    // the side's name at that end tells whose it is.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), QString("100")), 2);
}

// ---- the automatic defensive fire levels

class ADFDialogTest : public AIMDialogsTest
{
protected:
    // The levels after a run from those levels; the hook sees the dialog.
    std::pair<int, int> Run(int infantry, int artillery, const std::function<int(QDialog &)> &hook)
    {
        ADFDialog dialog(ADFDialog::TemplateName, &_main, infantry, artillery);
        EXPECT_EQ(dialog.windowTitle(), "Auto DF Dialog");
        SetDialogHook(ADFDialog::TemplateName, hook);
        RunModal(dialog);
        return {dialog.Infantry(), dialog.Artillery()};
    }

    // Ids 101 to 103 are the infantry levels 0 to 2 and 104 to 106 the artillery levels 0 to 2.
    // The ids come back rising, so a full choice has one from each row, infantry first.
    static std::vector<int> Checked(const QDialog &dialog)
    {
        std::vector<int> ids;
        for (int id = 101; id <= 106; ++id) {
            if (IsControlChecked(&dialog, id)) ids.push_back(id);
        }
        return ids;
    }
};

TEST_F(ADFDialogTest, TheLevelsCheckTheirButtons)
{
    struct Case
    {
        int _infantry;
        int _artillery;
        std::vector<int> _checked;
    };
    // A level is added to the first id of its row: infantry 1 checks 102 and artillery 2 checks
    // 106. In the last case infantry 3 has no button, yet the artillery row still gets its own.
    const std::vector<Case> cases = {
        {0, 0, {101, 104}},
        {1, 2, {102, 106}},
        {2, 1, {103, 105}},
        // Levels outside the rows check nothing and come back unchanged.
        {5, -1, {}},
        {3, 0, {104}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c._infantry << " " << c._artillery);
        std::vector<int> checked;
        const auto levels = Run(c._infantry, c._artillery, [&checked](QDialog &shown) {
            checked = Checked(shown);
            return IDOK;
        });
        EXPECT_EQ(checked, c._checked);
        EXPECT_EQ(levels, std::make_pair(c._infantry, c._artillery));
    }
}

TEST_F(ADFDialogTest, EachButtonGivesItsLevel)
{
    for (int id = 101; id <= 106; ++id) {
        SCOPED_TRACE(id);
        const auto levels = Run(1, 1, [id](QDialog &shown) {
            EXPECT_TRUE(ClickControl(&shown, id));
            return IDOK;
        });
        // Each row has three buttons, so the remainder is the level within the row: 106 gives 5 %
        // 3 = 2 for artillery, 103 gives 2 % 3 = 2 for infantry. The other row must keep the 1 it
        // started with.
        const int level = (id - 101) % 3;
        EXPECT_EQ(levels, id <= 103 ? std::make_pair(level, 1) : std::make_pair(1, level));
    }
}

// From infantry 0 and artillery 2, Space on 103 gives infantry 2 with 106 still checked; Space on
// 104 then gives artillery 0. Return on a radio button accepts the dialog, so the result is 2 and
// 0.
TEST_F(ADFDialogTest, TheRowsAreSeparateAndTheKeyboardChooses)
{
    const auto levels = Run(0, 2, [](QDialog &shown) {
        QTest::keyClick(FindControl(&shown, 103), Qt::Key_Space);
        // Choosing in one row leaves the other's choice.
        EXPECT_EQ(Checked(shown), (std::vector<int>{103, 106}));
        QTest::keyClick(FindControl(&shown, 104), Qt::Key_Space);
        QTest::keyClick(FindControl(&shown, 104), Qt::Key_Return);
        return 0;
    });
    EXPECT_EQ(levels, std::make_pair(2, 0));
}

} // namespace

// ---- help

TEST_F(AIMDialogsTest, EveryDialogsHelpOpensTheManual)
{
    namespace fs = std::filesystem;
    fs::create_directories("Manuals");
    std::ofstream("Manuals/zrk.pdf") << "%PDF-1.4\n";
    std::vector<std::string> opened;
    SetDocumentOpenerHook([&opened](const std::string &path) { opened.push_back(path); });
    // The Help button has id 9 in each of these dialogs. The lambda is called directly for the
    // order dialog, which is shown without a modal loop, and serves as the hook for the three that
    // run modally.
    const auto help = [](QDialog &shown) {
        EXPECT_TRUE(ClickControl(&shown, 9)) << shown.objectName().toStdString();
        return IDOK;
    };
    // The callbacks may be null here because the test presses nothing but Help and shows no
    // orders.
    OrderDialog order(OrderDialog::TemplateName, &_main, &_engine, nullptr, nullptr);
    order.show();
    help(order);
    LeaderDialog leaders(LeaderDialog::TemplateName, &_main, &_engine, 0);
    AdvantageDialog advantage(AdvantageDialog::TemplateName, &_main, 0);
    ADFDialog adf(ADFDialog::TemplateName, &_main);
    for (QDialog *dialog : std::initializer_list<QDialog *>{&leaders, &advantage, &adf}) {
        // Hooks are found by the dialog's object name, so one loop can set the right hook for each
        // of the three.
        SetDialogHook(dialog->objectName(), help);
        RunModal(*dialog);
    }
    // One manual for the order dialog and one for each of the three modal dialogs.
    ASSERT_EQ(opened.size(), 4U);
    for (const std::string &path : opened)
        EXPECT_EQ(fs::path(path).filename(), "zrk.pdf");
}

// A leader not in play carries the mark that on a unit means disrupted: its line is greyed, but
// shows no disrupted mark.
TEST_F(LeaderDialogTest, LinesDrawTheLeadersSymbolsAndGreyTheAbsent)
{
    std::unique_ptr<XCBitmap> symbols = MapDraw::LoadMapBitmap("2DSymbols50.bmp");
    ASSERT_FALSE(symbols->IsNull());
    ASSERT_TRUE(TakeOffMap(Find("1.2.1")));
    // A bare pointer to a bitmap that the local symbols owns. It is set back to null before the
    // fatal checks below, so a failing one cannot return with the pointer left on a freed bitmap;
    // the text record is handled in the same way.
    SymbolSheet = symbols.get();
    LeaderDialog dialog(LeaderDialog::TemplateName, &_main, &_engine, 0);
    (void)Lines(dialog);
    std::vector<XCDrawnText> texts;
    SetTextRecord(&texts);
    constexpr int Line = IconList::LineHeight;
    std::vector<ProbeHit> symbol;
    for (int line = 0; line < 3; ++line) {
        QImage image(200, 3 * Line, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Each line is drawn into the middle third of an image three lines high, whatever its own
        // number, so symbol and text must follow the given rectangle and not the line's place in
        // the list.
        dialog.Leaders().DrawItem(painter, QRect(0, Line, 200, Line), line, false, false);
        symbol.push_back(Decode(image.pixel(10, Line + 7)));
    }
    SetTextRecord(nullptr);
    SymbolSheet = nullptr;
    ASSERT_EQ(symbol[0]._file, "Map/2DSymbols50.bmp");
    ASSERT_EQ(texts.size(), 3U);
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(symbol[line], symbol[0]) << "every line a Union leader's symbol";
        EXPECT_EQ(texts[line]._rect._left, 27) << "no disrupted mark before the text";
        EXPECT_EQ(texts[line]._colour == dialog.Leaders().GreyTextColour(), line == 1);
    }
}
