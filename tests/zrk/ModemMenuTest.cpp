/*
 * Checks the multi-player menu layer through a real window: its starting values, what each mode
 * allows, the "Modes" commands and the codes that its forwarding operations write to the message
 * log. A recording subclass stands on top of the layer, so a test can set protected state and see
 * which calls of the chain reach the layers above. The fixture opens that window over a small
 * battle. Tests then set a mode, run an operation or command, and read the result from the log
 * buffer, the status bar or the collected message boxes.
 */
#include "common/platform/FilePath.h"
#include "common/platform/CommandMap.h"
#include "src/Ai/Control.h"
#include "tests/src/Scenario/EngineWorld.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ModemM.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The layer above the multi-player layer, as the computer-opponent menu will be: it records the
// chain's calls that reach it and lets a test set the mode.
class RecordingLayer : public ModemMenu
{
public:
    using ModemMenu::ModemMenu;
    using ModemMenu::SetCompleted;
    using ModemMenu::SetMode;
    using ModemMenu::SetReplay;
    using ModemMenu::SetSide;

    // Records the call and stops there, since no layer above exists here to act on the key.
    void SignalKey() override { _calls.emplace_back("SignalKey"); }
    // Unlike its neighbours this one also runs the base version, so the layer's own turn timer
    // code is exercised as well as recorded.
    void StartTurnTimer() override
    {
        _calls.emplace_back("StartTurnTimer");
        ModemMenu::StartTurnTimer();
    }
    // The base version is not called, so a recorded request to go on never steps the replay by
    // itself.
    void ContinueReplay(bool paced) override
    {
        _calls.push_back(paced ? "ContinueReplay paced" : "ContinueReplay");
    }
    // Answers true without consulting the base, so the start-up check cannot hold back a test's
    // Startup().
    bool CheckStartup() override { return true; }

    ReportDialog *Report() const { return _report_dialog.get(); }

    // Calls in the order they arrived. Nothing empties the list between steps, so a test that
    // compares it whole clears it first, as the advance test does before Startup().
    std::vector<std::string> _calls;
};

class ModemMenuTest : public FrameTest
{
protected:
    ModemMenuTest()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        // The base fixture is set up first; the shared flags and the intro option are then given
        // the values these tests need, before any window exists.
        FrameTest::SetUp();
        _first_paint = true;
        _test_mode = false;
        WriteOption("intro", 0);
    }

    void TearDown() override
    {
        // The window goes before the base fixture is torn down, so it is not left alive over an
        // environment that has already been taken apart.
        _window.reset();
        _test_mode = false;
        FrameTest::TearDown();
    }

    static void MakeBattle(Control &engine)
    {
        MakeFrameMap(engine, "Modes Battle");
        ReadFrameRules(engine);
    }

    // Each test calls this itself, because the campaign flag is fixed at construction. The
    // returned reference is good until the fixture drops the window in TearDown() or another
    // Open() replaces it.
    RecordingLayer &Open(bool campaign = false)
    {
        _window = std::make_unique<RecordingLayer>(campaign, 1);
        // The battle is put into the engine before Create(), so the window is created over a map
        // and rules that are already there.
        MakeBattle(*_window->Engine());
        EXPECT_TRUE(_window->Create());
        _window->resize(1000, 700);
        // Lets the events queued by creating and resizing the window run now rather than in the
        // middle of a test.
        QCoreApplication::processEvents();
        return *_window;
    }

    void Place(const char *path, int x, int y)
    {
        Control &engine = *_window->Engine();
        Counter counter(engine._ob.FindItem(path));
        engine.AddUnit(counter, x, y);
    }

    // Record mode with the message log on a string buffer of the test.
    std::stringstream &LogToBuffer()
    {
        // The leading :: is required: inside the class the plain name finds this member, which
        // takes no argument, and hides the free function.
        return ::LogToBuffer(*_window);
    }

    static std::string Codes(const std::string &log) { return MessageCodes(log); }

    QString Status() const { return _window->StatusBar()->PaneText(0); }

    std::unique_ptr<RecordingLayer> _window;
};

// ---- members, predicates and the chain

TEST_F(ModemMenuTest, StartsOffWithTheInitialValuesAndTheReportBoxMade)
{
    RecordingLayer &w = Open();
    EXPECT_EQ(w.Mode(), ModeOff);
    EXPECT_EQ(w.Side(), 0);
    EXPECT_FALSE(w.SameSideAsHost());
    EXPECT_EQ(w.Session(), nullptr);
    EXPECT_TRUE(w.ScrollToEnemy());
    EXPECT_FALSE(w.IsCompleted());
    EXPECT_FALSE(w.IsReplaying());
    EXPECT_EQ(w.Log(), nullptr);
    ASSERT_NE(w.Report(), nullptr);
    // The modeless box is made hidden with the window, as a child of the main window.
    EXPECT_EQ(w.Report()->parentWidget(), &w);
    EXPECT_FALSE(w.Report()->isVisible());
}

struct PredicateCase
{
    int _mode;
    bool _network, _local, _pbem_or_hot_seat, _holds;
};
// The last column is true for every mode but ModeOff and ModeCaller. A recorded game counts as
// local and still holds the state, so that predicate cannot be derived from the network one.
const PredicateCase PredicateCases[] = {
    {ModeOff, false, true, false, false},    {ModeHost, true, false, false, true},
    {ModeCaller, true, false, false, false}, {ModeEmail, false, false, true, true},
    {ModeRecord, false, true, false, true},  {ModeHotSeat, false, false, true, true},
};

TEST_F(ModemMenuTest, ModePredicatesFollowTheMode)
{
    RecordingLayer &w = Open();
    for (const PredicateCase &c : PredicateCases) {
        SCOPED_TRACE(c._mode);
        w.SetMode(c._mode);
        EXPECT_EQ(w.IsNetworkMode(), c._network);
        EXPECT_EQ(w.IsLocalGame(), c._local);
        EXPECT_EQ(w.IsPbemOrHotSeat(), c._pbem_or_hot_seat);
        EXPECT_EQ(w.HoldsGameState(), c._holds);
    }
}

TEST_F(ModemMenuTest, SetModifiedNeverMarksACallersBattle)
{
    RecordingLayer &w = Open();
    for (int mode = ModeOff; mode <= ModeHotSeat; ++mode) {
        SCOPED_TRACE(mode);
        w.SetMode(mode);
        // Cleared directly in each round; otherwise the mark left by the mode before ModeCaller
        // would still be set and the check would fail for the wrong reason.
        w.SetModifiedFlag(false);
        w.SetModified(true);
        EXPECT_EQ(w.IsModified(), mode != ModeCaller);
    }
}

TEST_F(ModemMenuTest, ACallerOrAReplayClosesWithoutTheSaveQuestion)
{
    RecordingLayer &w = Open();
    struct Case
    {
        int _mode;
        bool _replay;
        bool _asked;
    };
    const Case cases[] = {
        {ModeCaller, false, false}, {ModeOff, true, false},     {ModeOff, false, true},
        {ModeHost, false, true},    {ModeHotSeat, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._mode);
        _boxes.clear();
        w.SetMode(c._mode);
        // An empty stream is enough to count as a replay, since nothing is read from it here; the
        // null pointer ends the replay left by an earlier case.
        w.SetReplay(c._replay ? std::make_unique<std::istringstream>("") : nullptr);
        // Set through the flag itself, because SetModified() leaves a caller's battle unmarked and
        // the caller case would then prove nothing.
        w.SetModifiedFlag(true);
        // The message-box hook answers OK, neither Yes nor No: the question keeps the window.
        const bool closes = w.CanClose();
        EXPECT_EQ(!_boxes.empty(), c._asked);
        EXPECT_EQ(closes, !c._asked);
    }
}

TEST_F(ModemMenuTest, LocalControlFollowsTheModeAndIsKeptInThePhase)
{
    RecordingLayer &w = Open();
    Control &engine = *w.Engine();
    struct Case
    {
        int _mode;
        int _side;
        int _to_move;
        bool _completed;
        bool _replay;
        bool _control;
        const char *_suffix;
    };
    // With the mode off or recording, the side to move does not matter: side 1 has control while
    // side 0 moves. In the other modes the two must match, so hot seat with side 0 while side 1
    // moves is remote. A replay or a completed game takes control away even when they match.
    const Case cases[] = {
        {ModeOff, 1, 0, false, false, true, ""},
        {ModeRecord, 1, 0, false, false, true, ""},
        {ModeOff, 0, 0, false, true, false, ""},
        {ModeHost, 0, 0, false, false, true, " (Local Control)"},
        {ModeHost, 0, 1, false, false, false, " (Remote Control)"},
        {ModeCaller, 1, 1, false, false, true, " (Local Control)"},
        {ModeHotSeat, 0, 1, false, false, false, " (Remote Control)"},
        {ModeEmail, 0, 0, false, false, true, " (Local Control)"},
        {ModeEmail, 0, 0, true, false, false, " (Completed)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c._mode << ' ' << c._side << ' ' << c._to_move);
        w.SetMode(c._mode);
        w.SetSide(c._side);
        engine.SetSide(c._to_move);
        w.SetCompleted(c._completed);
        w.SetReplay(c._replay ? std::make_unique<std::istringstream>("") : nullptr);
        // The engine is first given the opposite of the expected answer, so the check after
        // HasLocalControl() passes only if that call stored its result in the engine.
        engine.SetLocalControl(c._control ? 0 : 1);
        EXPECT_EQ(w.HasLocalControl(), c._control);
        EXPECT_EQ(engine.LocalControl(), c._control ? 1 : 0);
        String base;
        engine.StatusText(base);
        String title;
        w.GetTitle(title);
        // The title is the engine's status text with the suffix appended, so comparing against
        // that text keeps the test free of the phase's wording.
        EXPECT_EQ(std::string(title.Text()), std::string(base.Text()) + c._suffix);
    }
}

TEST_F(ModemMenuTest, WithoutASessionEveryUnitMayBeCommanded)
{
    RecordingLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    Place("2.2", 3, 3);
    const int selected[] = {1, 2};
    for (int mode : {ModeOff, ModeEmail, ModeRecord, ModeHotSeat}) {
        SCOPED_TRACE(mode);
        w.SetMode(mode);
        EXPECT_TRUE(w.CommandsHex(3, 3));
        EXPECT_TRUE(w.CanCommandUnits(selected, 2, 3, 3));
        // The permission does not come from being a commander: this is false in the same modes in
        // which both units may be commanded.
        EXPECT_FALSE(w.IsCommander(0));
    }
}

TEST_F(ModemMenuTest, AdvanceClearsTheDoneMarksAndStartupStartsTheTurnTimer)
{
    RecordingLayer &w = Open();
    w.Players().Add("Host", 0, 7, w.Engine()->_ob);
    w.Players().Add("Guest", 0, 8, w.Engine()->_ob);
    // Asserted so that the later check of the flag cannot pass merely because the mark was never
    // set.
    ASSERT_TRUE(w.Players().MarkDone(8, 0));
    EXPECT_TRUE(w.AdvanceNext(false));
    EXPECT_EQ(w.Players().Find(0, 8)->_flags & MultiPlayer::DoneFlag, 0);
    // Drops whatever the advance recorded, leaving only the calls made by Startup().
    w._calls.clear();
    (void)w.Startup();
    EXPECT_EQ(w._calls, std::vector<std::string>{"StartTurnTimer"});
}

TEST_F(ModemMenuTest, TheReplayTimerIsKilledAndStepsTheReplay)
{
    RecordingLayer &w = Open();
    w.SetTimer(ModemMenu::ReplayTimer, 1000);
    // With no record left the step ends the replay.
    _boxes.clear();
    // The handler is called directly, so the 1000 set above never has to run out.
    w.OnTimer(ModemMenu::ReplayTimer);
    EXPECT_FALSE(w.HasTimer(ModemMenu::ReplayTimer));
    EXPECT_EQ(_boxes, "End of Battle Replay\n");
    // The timer's step does not pass through the overridden ContinueReplay(), which would have
    // left an entry here.
    EXPECT_TRUE(w._calls.empty());
}

// ---- the "Modes" menu

TEST_F(ModemMenuTest, CheckMarksFollowTheModeAndScrollToEnemy)
{
    RecordingLayer &w = Open();
    // Indexed by mode, with 0 matching no command for ModeOff. The last two entries are out of
    // numeric order: recording is command 1005 and hot seat is 1004.
    const int checked_for[] = {0, 1001, 1002, 1003, 1005, 1004};
    for (int mode = ModeOff; mode <= ModeHotSeat; ++mode) {
        w.SetMode(mode);
        for (int id = 1001; id <= 1005; ++id) {
            SCOPED_TRACE(testing::Message() << mode << ' ' << id);
            CommandUi update(id);
            ASSERT_TRUE(w.Commands().Update(update));
            // Comparing with an optional tells an item set to unchecked from one whose check mark
            // was never set at all.
            EXPECT_EQ(update._checked, std::optional<bool>(id == checked_for[mode]));
        }
    }
    CommandUi scroll(1014);
    ASSERT_TRUE(w.Commands().Update(scroll));
    EXPECT_EQ(scroll._checked, std::optional<bool>(true));
    ASSERT_TRUE(w.Commands().Run(1014));
    EXPECT_FALSE(w.ScrollToEnemy());
    ASSERT_TRUE(w.Commands().Update(scroll));
    EXPECT_EQ(scroll._checked, std::optional<bool>(false));
    EXPECT_EQ(*w.Commands().HandlingLayer(1001), "ModemMenu");
}

TEST_F(ModemMenuTest, ACampaignBattleRefusesEveryModeSwitch)
{
    RecordingLayer &w = Open(true);
    for (int id = 1001; id <= 1005; ++id) {
        SCOPED_TRACE(id);
        // Emptied each round so that the refusal read below comes from this command and not from
        // the one before.
        w.StatusBar()->SetPaneText(0, "");
        // Run() reports that the command was handled, which is true even when the handler refuses
        // the switch.
        ASSERT_TRUE(w.Commands().Run(id));
        EXPECT_EQ(Status(), "Special mode cannot be invoked during campaign battle");
        EXPECT_EQ(w.Mode(), ModeOff);
    }
    // "Scroll to Enemy Action" is no mode.
    ASSERT_TRUE(w.Commands().Run(1014));
    EXPECT_FALSE(w.ScrollToEnemy());
}

TEST_F(ModemMenuTest, ResyncRefusesOffModeAndRemoteControlAndOtherwiseWritesTheWholeState)
{
    RecordingLayer &w = Open();
    std::stringstream &log = LogToBuffer();
    ASSERT_TRUE(w.Commands().Run(1007));
    EXPECT_EQ(Status(), "Resync only applies when using modem");
    w.SetMode(ModeHotSeat);
    // Side 0 is to move, so taking side 1 makes the control remote; going back to side 0 below
    // lifts the refusal.
    w.SetSide(1);
    ASSERT_TRUE(w.Commands().Run(1007));
    EXPECT_EQ(Status(), "Resync can only be performed under local control");
    EXPECT_EQ(log.str(), "");
    w.SetSide(0);
    ASSERT_TRUE(w.Commands().Run(1007));
    EXPECT_EQ(Codes(log.str()), "s");
    // Searching backwards from position 0 can match only at the start, so this tests that the log
    // begins with the state's header.
    EXPECT_EQ(log.str().rfind("s0\n", 0), 0U);
}

TEST_F(ModemMenuTest, RecordIsRefusedInAnotherSpecialMode)
{
    RecordingLayer &w = Open();
    w.SetMode(ModeHotSeat);
    ASSERT_TRUE(w.Commands().Run(1005));
    EXPECT_EQ(_boxes, "Must toggle special modes off before starting Record\n");
    EXPECT_EQ(w.Mode(), ModeHotSeat);
}

// ---- sending

TEST_F(ModemMenuTest, EachForwardingOperationLogsItsCodesInOrder)
{
    RecordingLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    Place("2.2", 3, 2);
    List<HexCoord> hexes;
    hexes.Append(HexCoord(3, 3));
    hexes.Append(HexCoord(3, 2));
    List<Arrival> arrivals;
    arrivals.Append(Arrival{1, HexCoord(3, 3)});
    List<int> released;
    released.Append(4);
    struct Case
    {
        const char *_name;
        std::function<void()> _call;
        const char *_codes;
    };
    // Composite operations repeat the codes of simpler ones. The phase start reads as C for the
    // new phase, hhl for the list of two hexes, then v, i for the arrival and w for the release. A
    // melee in the corner writes fewer g than one inside the map, as some neighbours lie off it.
    const std::vector<Case> cases = {
        {"move", [&] { w.ModemMove(3, 3, 3, 4); }, "x"},
        {"hex update", [&] { w.ModemHexUpdate(3, 3); }, "o"},
        {"hex contents", [&] { w.ModemHexContents(3, 3); }, "g"},
        {"hex data", [&] { w.ModemHexData(3, 3); }, "h"},
        {"hex list", [&] { w.ModemHexList(hexes); }, "hhl"},
        {"fire", [&] { w.ModemFire(1, 3, 3, DirectionUp, 3, 2); }, "fgglv"},
        {"melee inside", [&] { w.ModemMelee(3, 3); }, "aggggggglv"},
        {"melee in a corner", [&] { w.ModemMelee(0, 0); }, "agggglv"},
        {"explosion", [&] { w.ModemExplosion(3, 3); }, "Dgv"},
        {"losses", [&] { w.ModemLosses(); }, "lv"},
        {"hex value not negative", [&] { w.ModemHexValue(3, 3); }, ""},
        {"hex report", [&] { w.ModemHexReport("first\nsecond", 3, 3); }, "B"},
        {"command report", [&] { w.ModemCommandReport("Report"); }, "n"},
        {"place arrival", [&] { w.ModemPlaceArrival(1, 3, 3); }, "rhv"},
        {"new phase", [&] { w.ModemNewPhase(); }, "C"},
        {"phase start", [&] { w.ModemPhaseStart(hexes, arrivals, released); }, "Chhlviw"},
        {"advance", [&] { w.ModemAdvance(); }, "p"},
        {"whole state", [&] { w.SendAll(); }, "s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        w.SetMode(ModeRecord);
        // A new buffer for each case keeps the codes of earlier operations out of the comparison.
        std::stringstream &log = LogToBuffer();
        c._call();
        EXPECT_EQ(Codes(log.str()), c._codes);
        // Off, nothing is written.
        w.SetMode(ModeOff);
        // A log is attached here too, so the empty result is due to the mode and not to a missing
        // stream.
        std::stringstream &off = LogToBuffer();
        c._call();
        EXPECT_EQ(off.str(), "");
    }
}

TEST_F(ModemMenuTest, TheCommandReportIsNotLoggedInEmailPlayNorTheAdvanceDuringAReplay)
{
    RecordingLayer &w = Open();
    w.SetMode(ModeEmail);
    std::stringstream &log = LogToBuffer();
    w.ModemCommandReport("Report");
    w.ModemNewPhase();
    EXPECT_EQ(Codes(log.str()), "C");
    w.SetMode(ModeHotSeat);
    w.ModemCommandReport("Report");
    EXPECT_EQ(Codes(log.str()), "Cn");
    // The digit after n is the side, and a bar with a line end closes the message.
    EXPECT_NE(log.str().find("n0 Report|\n"), std::string::npos);
    // An empty replay is still a replay, which is enough to hold back the p; once it is removed
    // the same call writes it.
    w.SetReplay(std::make_unique<std::istringstream>(""));
    w.ModemAdvance();
    EXPECT_EQ(Codes(log.str()), "Cn");
    w.SetReplay(nullptr);
    w.ModemAdvance();
    EXPECT_EQ(Codes(log.str()), "Cnp");
}

TEST_F(ModemMenuTest, AFailedLogWriteIsReportedOnce)
{
    RecordingLayer &w = Open();
    w.SetMode(ModeRecord);
    std::stringstream &log = LogToBuffer();
    // Makes every later write to the buffer fail, as a broken file would, without touching the
    // disk.
    log.setstate(std::ios::badbit);
    w.ModemNewPhase();
    w.ModemAdvance();
    // One box with the error's words (the log line's header stays in the log), not one per
    // message.
    EXPECT_EQ(_boxes.find("[ERROR ID"), std::string::npos);
    EXPECT_NE(_boxes.find(ShownPath("Saves/pbemail.yyy") + " file write error"), std::string::npos);
    // The first and last match coincide only if the words occur once. The check above is needed
    // with it, since two failed searches would also compare equal.
    EXPECT_EQ(_boxes.find("file write error"), _boxes.rfind("file write error"));
}

TEST_F(ModemMenuTest, ThePlayerDoneMessageNeedsASession)
{
    RecordingLayer &w = Open();
    // Recording is a mode in which other messages are logged, so the empty log comes from the
    // missing session.
    w.SetMode(ModeRecord);
    std::stringstream &log = LogToBuffer();
    w.ModemPlayerDone();
    EXPECT_EQ(log.str(), "");
}

} // namespace
