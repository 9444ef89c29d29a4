// The multi-player layer's dispatcher in the window: what each message makes the window do after
// the engine took it (the replay's next step, reports, boxes, the chain's advance and start-up,
// the key), with the message log and the replay as they are read back outside network play.
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/SmartDialog.h"
#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "tests/src/Scenario/EngineWorld.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ModemM.h"

#include <QCoreApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The layers above as a recorder of the chain's calls that reach them.
class DispatchLayer : public ModemMenu
{
public:
    using ModemMenu::ModemMenu;
    using ModemMenu::SetCompleted;
    using ModemMenu::SetMode;
    using ModemMenu::SetReplay;

    void SignalKey() override { _calls.push_back("SignalKey " + Key()); }
    void StartTurnTimer() override { _calls.emplace_back("StartTurnTimer"); }
    void ContinueReplay(bool paced) override
    {
        _calls.push_back(paced ? "ContinueReplay paced" : "ContinueReplay");
    }
    void NackData() override { _calls.emplace_back("NackData"); }
    void ReadTimer(const modem::TimerFields &fields) override
    {
        _calls.push_back("ReadTimer " + std::to_string(fields._minutes));
    }
    void ReadChat(const modem::ChatFields &fields) override
    {
        _calls.push_back("ReadChat " + fields._line);
    }
    void ReadTimerWarning() override { _calls.emplace_back("ReadTimerWarning"); }
    bool AdvanceNext(bool confirm) override
    {
        _calls.push_back(confirm ? "AdvanceNext true" : "AdvanceNext false");
        return ModemMenu::AdvanceNext(confirm);
    }
    bool Startup() override
    {
        _calls.emplace_back("Startup");
        return ModemMenu::Startup();
    }
    bool CheckStartup() override { return true; }

    Draw &View() const { return *_draw; }
    void SetSameSide(bool same) { _same_side_as_host = same; }
    void SetLocalSideOnly(int side) { _side = side; }
    bool ShowsReplayReports() const { return _show_replay_reports; }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(_calls);
        return taken;
    }

    std::vector<std::string> _calls;
};

class ModemMenuRead : public FrameTest
{
protected:
    ModemMenuRead()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        _first_paint = true;
        _test_mode = false;
        _command_report_allowed = true;
        WriteOption("intro", 0);
        _window = std::make_unique<DispatchLayer>(false, 1);
        Control &engine = *_window->Engine();
        MakeFrameMap(engine, "Dispatch Battle");
        ReadFrameRules(engine);
        EXPECT_TRUE(_window->Create());
        _window->resize(1000, 700);
        QCoreApplication::processEvents();
        _window->Take();
    }

    void TearDown() override
    {
        _window.reset();
        _test_mode = false;
        FrameTest::TearDown();
    }

    Control &Engine() const { return *_window->Engine(); }

    void Place(const char *path, int x, int y)
    {
        Counter counter(Engine()._ob.FindItem(path));
        Engine().AddUnit(counter, x, y);
    }

    std::unique_ptr<DispatchLayer> _window;
};

using Calls = std::vector<std::string>;

TEST_F(ModemMenuRead, EachCodeEndsInItsOutcomeAndTheReplaysNextStep)
{
    DispatchLayer &w = *_window;
    Place("1.2.2.3", 3, 3);
    for (int i = 0; i < 3; ++i)
        Engine().Reinforcements(0).Append(Reinforce());
    while (Engine()._releases.Count() < 3)
        Engine()._releases.Append(Release());
    const std::string contents = modem::Texts(Engine()).HexContents({3, 3}).front();
    struct Case
    {
        std::string _text;
        modem::Outcome _outcome;
        Calls _calls;
    };
    const Case cases[] = {
        {"E", modem::Outcome::Continue, {"ContinueReplay"}},
        {"", modem::Outcome::Continue, {"ContinueReplay"}},
        {contents, modem::Outcome::Continue, {"ContinueReplay"}},
        {"D3 4", modem::Outcome::Paced, {"ContinueReplay paced"}},
        {"a3 4", modem::Outcome::Paced, {"ContinueReplay paced"}},
        {"D3 40", modem::Outcome::Reject, {"NackData"}},
        {"r5", modem::Outcome::Reject, {"NackData"}},
        {"w5", modem::Outcome::Continue, {"ContinueReplay"}},
        {"C999", modem::Outcome::Reject, {"NackData"}},
        {"A30", modem::Outcome::Continue, {"ReadTimer 30", "ContinueReplay"}},
        {"c01hello", modem::Outcome::Continue, {"ReadChat hello", "ContinueReplay"}},
        {"z", modem::Outcome::Continue, {"ReadTimerWarning", "ContinueReplay"}},
        // The replay goes on before the file layer acts on the new key.
        {"kSecret", modem::Outcome::Continue, {"ContinueReplay", "SignalKey Secret"}},
        {"p", modem::Outcome::Continue, {"AdvanceNext false", "ContinueReplay"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._text);
        EXPECT_EQ(w.ReadMessage(c._text), c._outcome);
        EXPECT_EQ(w.Take(), c._calls);
    }
    // A replay that paces itself by the outcome gets it alone.
    EXPECT_EQ(w.ApplyMessage("D3 4"), modem::Outcome::Paced);
    EXPECT_EQ(w.ApplyMessage("r5"), modem::Outcome::Reject);
    EXPECT_EQ(w.ApplyMessage("kOther"), modem::Outcome::Continue);
    EXPECT_EQ(w.Take(), Calls{"SignalKey Other"});
    // 'r' of a present entry and 'w' of a missing one: nothing else was taken out.
    EXPECT_EQ(Engine().Reinforcements(0).Count(), 3);
    EXPECT_EQ(Engine()._releases.Count(), 3);
}

TEST_F(ModemMenuRead, AShotLeavesNoFireHexesAndMarksOnlyAHostsBattleChanged)
{
    DispatchLayer &w = *_window;
    Place("1.2.2.3", 3, 3);
    Place("2.2", 3, 2);
    const std::string shot =
        modem::Texts(Engine()).Fire(1, {3, 3}, DirectionSet(DirectionNone), {3, 2}).front();
    for (int mode : {ModeHost, ModeCaller}) {
        SCOPED_TRACE(mode);
        w.SetMode(mode);
        w.SetModifiedFlag(false);
        EXPECT_EQ(w.ReadMessage(shot), modem::Outcome::Paced);
        EXPECT_EQ(Engine()._fire_from, HexCoord(-1, -1));
        EXPECT_EQ(Engine()._fire_to, HexCoord(-1, -1));
        EXPECT_EQ(w.IsModified(), mode == ModeHost);
    }
}

TEST_F(ModemMenuRead, ACommandReportIsShownOnlyOnItsSide)
{
    DispatchLayer &w = *_window;
    int shown = 0;
    SetDialogHook(ReportDialog::CommandTemplate, [&](QDialog &) {
        ++shown;
        return IDOK;
    });
    for (int side : {0, 1}) {
        SCOPED_TRACE(side);
        shown = 0;
        w.SetLocalSideOnly(side);
        EXPECT_EQ(w.ReadMessage("n1 Report"), modem::Outcome::Continue);
        EXPECT_EQ(shown, side == 1 ? 1 : 0);
    }
}

TEST_F(ModemMenuRead, AWholeStateSetsTheSideSwapsTheListsAndStartsTheBattle)
{
    DispatchLayer &w = *_window;
    // A battle of the game's files: the whole state names its map and order of battle.
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {0, 0};
    const bool fogs[2] = {false, false};
    ASSERT_TRUE(Engine().New("main.scn", report, arrivals, releases, hexes, modes, fogs));
    const int width = Engine().Width();
    const std::string state = modem::Texts(Engine()).All(0).front();
    struct Case
    {
        bool _same_side;
        int _side;
        bool _swapped;
    };
    for (const Case c : {Case{true, 0, false}, Case{false, 1, true}}) {
        SCOPED_TRACE(c._same_side);
        w.SetLocalSideOnly(0);
        w.SetSameSide(c._same_side);
        w.Players().Clear();
        w.Players().Add("Host", 0, 7, Engine()._ob);
        w.Take();
        EXPECT_EQ(w.ReadMessage(state), modem::Outcome::Continue);
        EXPECT_EQ(w.Side(), c._side);
        EXPECT_EQ(w.Players().SideOf(7), c._swapped ? 1 : 0);
        const Calls calls = w.Take();
        ASSERT_GE(calls.size(), 3U);
        // The turn timer restarts, then the chain starts the battle, then the replay goes on.
        EXPECT_EQ(calls.front(), "StartTurnTimer");
        EXPECT_NE(std::find(calls.begin(), calls.end(), "Startup"), calls.end());
        EXPECT_EQ(calls.back(), "ContinueReplay");
    }
    // A state that does not read stops the replay and keeps the battle.
    EXPECT_EQ(w.ReadMessage("s0\nnot a battle"), modem::Outcome::Reject);
    EXPECT_EQ(w.Take(), Calls{"NackData"});
    EXPECT_EQ(Engine().Width(), width);
}

TEST_F(ModemMenuRead, ReportsShowOnTheMapInABoxOrInTheModelessBox)
{
    DispatchLayer &w = *_window;
    // One line: at the hex, or for 'm' at the map's centre.
    EXPECT_EQ(w.ReadMessage("B3 4 Fired"), modem::Outcome::Continue);
    EXPECT_STREQ(w.View().HexMessage().Text(), "Fired");
    EXPECT_EQ(w.View().HexMessageHex(), HexCoord(3, 4));
    EXPECT_EQ(w.ReadMessage("mAll quiet"), modem::Outcome::Continue);
    EXPECT_EQ(w.View().HexMessageHex(), HexCoord(4, 4));

    // Several lines in e-mail play: a modal box each until one is cancelled.
    std::vector<std::string> boxes;
    int answer = IDOK;
    SetDialogHook(ReportDialog::OkCancelTemplate, [&](QDialog &box) {
        boxes.push_back(box.windowTitle().toStdString());
        return answer;
    });
    w.SetMode(ModeEmail);
    const int report_time = w.ReportTime();
    EXPECT_EQ(w.ReadMessage("B3 4 first\nsecond"), modem::Outcome::Continue);
    answer = IDCANCEL;
    EXPECT_EQ(w.ReadMessage("B3 4 first\nsecond"), modem::Outcome::Continue);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Report", "Report"}));
    EXPECT_FALSE(w.ShowsReplayReports());
    EXPECT_EQ(w.ReportTime(), 0);
    EXPECT_NE(report_time, 0);
    EXPECT_EQ(w.ReadMessage("mthird\nfourth"), modem::Outcome::Continue);
    EXPECT_EQ(boxes.size(), 2U);

    // In network play the modeless box shows the report, as plain text.
    w.SetMode(ModeHost);
    EXPECT_EQ(w.ReadMessage("B3 4 <b>bold</b>\nsecond"), modem::Outcome::Continue);
    EXPECT_EQ(boxes.size(), 2U);
    const QList<ReportDialog *> reports = w.findChildren<ReportDialog *>();
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                            [](const ReportDialog *report) { return report->isVisible(); }));
}

TEST_F(ModemMenuRead, TheAdvanceWaitsOnlyWhileAHexTextIsUp)
{
    DispatchLayer &w = *_window;
    std::vector<unsigned> waits;
    SetPumpMessagesHook([&](unsigned milliseconds) { waits.push_back(milliseconds); });
    w.SetReportTime(700);
    EXPECT_EQ(w.ReadMessage("p"), modem::Outcome::Continue);
    EXPECT_TRUE(waits.empty());
    w.View().SetHexMessage("Hit", 2, 2);
    EXPECT_EQ(w.ReadMessage("p"), modem::Outcome::Continue);
    SetPumpMessagesHook(nullptr);
    EXPECT_EQ(waits, std::vector<unsigned>{700});
}

// A replayed weather, taken after the title of its phase went up: the line that shows the title
// names it at once; a message on the line stays, and the title after it names the weather.
TEST_F(ModemMenuRead, AWeatherTakenIsNamedByTheTitleShownAndLeavesAMessageUp)
{
    DispatchLayer &w = *_window;
    const auto line = [&w] {
        return w.StatusBar()->PaneText(0).toStdString();
    };
    const auto title = [&w] {
        String text;
        return std::string(w.GetTitle(text).Text());
    };
    Engine()._weather = 1;
    w.ShowTitle();
    ASSERT_NE(line().find("(Morning Mist)"), std::string::npos) << line();
    EXPECT_EQ(w.ReadMessage("C2"), modem::Outcome::Continue);
    EXPECT_EQ(line(), title());
    EXPECT_NE(line().find("(Rain Showers)"), std::string::npos) << line();

    w.ErrorMessage("Cannot advance phase while under Remote Control");
    EXPECT_EQ(w.ReadMessage("C3"), modem::Outcome::Continue);
    EXPECT_EQ(line(), "Cannot advance phase while under Remote Control");
    w.ClearMessage();
    EXPECT_NE(line().find("(Clearing)"), std::string::npos) << line();
}

TEST_F(ModemMenuRead, SpottedHexesAndShownActionsFollowFogAndTheSideToMove)
{
    DispatchLayer &w = *_window;
    Place("2.2", 5, 5);
    struct Case
    {
        bool _fog;
        int _side;
        bool _scroll;
        bool _spotted;
        bool _shown;
    };
    const Case cases[] = {
        {false, 1, true, true, true},
        {false, 0, true, true, false},  // the local side's own action
        {false, 1, false, true, false}, // "Scroll to Enemy Action" off
        {true, 1, true, false, false},  // hidden and never seen by the other side
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c._fog << c._side << c._scroll);
        Engine().SetFogOfWar(0, c._fog);
        w.SetLocalSideOnly(c._side);
        if (w.ScrollToEnemy() != c._scroll) w.OnScrollToEnemyAction();
        EXPECT_EQ(w.IsHexSpotted(2, 6), c._spotted);
        EXPECT_EQ(w.ShouldShowAction(2, 6), c._shown);
    }
    // A hex held by the other side is always spotted.
    EXPECT_TRUE(w.IsHexSpotted(5, 5));
}

} // namespace
