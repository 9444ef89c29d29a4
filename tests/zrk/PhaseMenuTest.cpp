// The phase layer on the sample battle: Next and its refusals, the advance phase by phase and
// turn by turn, the auto-save, the messages to the peers, the phase box's answers, the test-mode
// stops and the end of the battle at its time limit.

#include "common/dorq/lib/SplashDS.h"
#include "common/platform/CommandMap.h"
#include "common/platform/FilePath.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"
#include "src/Scenario/Scenario.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/OptionsM.h"
#include "zrk/PhaseM.h"
#include "zrk/Resources.h"
#include "zrk/Zrk.h"

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The layer above the phase layer, as the file layer will be: it records the saves and what the
// phase layer asks of the computer opponent, and lets a test set the multi-player mode.
class PhaseLayer : public PhaseMenu
{
public:
    using PhaseMenu::AIRequest;
    using PhaseMenu::PhaseMenu;
    using PhaseMenu::SetCompleted;
    using PhaseMenu::SetMode;
    using PhaseMenu::SetReplay;
    using PhaseMenu::SetSide;

    void OnFileSave() override { _saves.emplace_back(Folder().Str()); }
    bool CheckStartup() override { return true; }
    void RequestAI(AIRequest request) override
    {
        _requests.push_back(request);
        PhaseMenu::RequestAI(request);
    }
    bool NewPhase() override
    {
        ++_new_phases;
        return PhaseMenu::NewPhase();
    }

    std::vector<std::string> _saves;
    std::vector<AIRequest> _requests;
    int _new_phases = 0;
};

using Request = PhaseLayer::AIRequest;

// Side, phase code and turn.
using Moment = std::tuple<int, int, int>;

class PhaseMenuTest : public FrameTest
{
protected:
    PhaseMenuTest()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        WriteOption("intro", 0);
        SetRandomSeed(11);
        SetDialogHook(PhaseDialog::TemplateName, [this](QDialog &) {
            ++_phase_boxes;
            return _phase_box_answer;
        });
        // The command reports are read and closed; arrivals are left for later.
        SetDialogHook(AnyDialog, [](QDialog &) { return IDOK; });
        SetDialogHook(ArrivedDialog::TemplateName, [](QDialog &) { return IDCANCEL; });
        SetDialogHook(VictoryDialog::TemplateName, [this](QDialog &) {
            ++_victory_reports;
            return IDOK;
        });
        SetDialogHook(VictoryDialog::LeaderTemplateName, [this](QDialog &) {
            ++_victory_reports;
            return IDOK;
        });
    }

    void TearDown() override
    {
        _window.reset();
        _test_mode = false;
        _game_ended = false;
        _campaign_result = -1;
        FrameTest::TearDown();
    }

    // The window on "Harrow Creek", both sides played by people, with the optional rules given.
    PhaseLayer &Open(int options_on = 0, int options_off = 0)
    {
        _window = std::make_unique<PhaseLayer>(false, 0);
        Control &engine = *_window->Engine();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {0, 0};
        const bool fogs[2] = {false, false};
        EXPECT_TRUE(engine.New("main.scn", report, arrivals, releases, hexes, modes, fogs));
        SetScenarioName("main.scn");
        EXPECT_TRUE(_window->Create());
        // The window's settings have given the battle the rules of the profile.
        engine._options = (engine._options & ~options_off) | options_on;
        EXPECT_TRUE(SetOption<bool>("save", false));
        _window->resize(1000, 700);
        QCoreApplication::processEvents();
        return *_window;
    }

    Control &Engine() const { return *_window->Engine(); }
    Moment Now() const
    {
        return {Engine().CurrentSide(), Engine().CurrentPhase(),
                static_cast<const Phase &>(Engine()).Turn()};
    }
    QString Status() const { return _window->StatusBar()->PaneText(0); }

    // Record mode with the message log on a string buffer of the test.
    std::stringstream &LogToBuffer()
    {
        return ::LogToBuffer(*_window);
    }
    static std::string Codes(const std::string &log) { return MessageCodes(log); }

    std::unique_ptr<PhaseLayer> _window;
    int _phase_boxes = 0;
    int _phase_box_answer = IDOK;
    int _victory_reports = 0;
};

// ---- the order of the phases

TEST_F(PhaseMenuTest, NextAdvancesInTheOrderOfThePhaseScheme)
{
    constexpr int U = UnionSide;
    constexpr int C = ConfederateSide;
    constexpr int M = MovementPhase;
    constexpr int D = DefensiveFirePhase;
    constexpr int O = OffensiveFirePhase;
    constexpr int L = MeleePhase;
    struct Case
    {
        const char *_name;
        int _on;
        std::vector<Moment> _moments; // after each Next, from (Union, Movement, 1)
    };
    const std::vector<Case> cases = {
        {"turns", 0, {{C, M, 1}, {U, M, 2}, {C, M, 2}, {U, M, 3}}},
        {"separate melee",
         OptionSeparateMelee,
         {{U, L, 1}, {C, M, 1}, {C, L, 1}, {U, M, 2}, {U, L, 2}}},
        {"phases",
         OptionPlayInPhases,
         {{C, D, 1}, {U, O, 1}, {U, L, 1}, {C, M, 1}, {U, D, 1}, {C, O, 1}, {C, L, 1}, {U, M, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        _phase_boxes = 0;
        PhaseLayer &w = Open(c._on, OptionPlayInPhases | OptionSeparateMelee);
        ASSERT_EQ(Now(), Moment(U, M, 1));
        for (const Moment &expected : c._moments) {
            ASSERT_TRUE(w.Commands().Run(PhaseMenu::NextTurnCommand));
            EXPECT_EQ(Now(), expected);
            // Move mode in the Movement and Melee phases, fire mode in the fire phases.
            const int phase = std::get<1>(expected);
            EXPECT_EQ(w.MoveFireMode(), phase == M || phase == L);
        }
        // One phase box for every new phase.
        EXPECT_EQ(_phase_boxes, static_cast<int>(c._moments.size()));
        EXPECT_TRUE(w._saves.empty());
    }
}

TEST_F(PhaseMenuTest, BothNextCommandsAdvance)
{
    PhaseLayer &w = Open(0, OptionPlayInPhases | OptionSeparateMelee);
    ASSERT_TRUE(w.Commands().Run(PhaseMenu::NextPhaseCommand));
    EXPECT_EQ(Now(), Moment(ConfederateSide, MovementPhase, 1));
    ASSERT_TRUE(w.Commands().Run(PhaseMenu::NextTurnCommand));
    EXPECT_EQ(Now(), Moment(UnionSide, MovementPhase, 2));
}

TEST_F(PhaseMenuTest, TheTurnMenuFollowsTurnOrPhasePlayAndItsNextAdvances)
{
    struct Case
    {
        int _on;
        const char *_title;
        int _command;
    };
    for (const Case &c : {Case{0, "Turn", PhaseMenu::NextTurnCommand},
                          Case{OptionPlayInPhases, "Phase", PhaseMenu::NextPhaseCommand}}) {
        SCOPED_TRACE(c._title);
        PhaseLayer &w = Open(c._on, OptionPlayInPhases | OptionSeparateMelee);
        ASSERT_TRUE(w.Startup());
        const QMenuBar &bar = *w.MainMenuBar();
        ASSERT_NE(MenuBarItem(bar, 1), nullptr);
        EXPECT_EQ(MenuBarItem(bar, 1)->text(), c._title);
        QAction *next = FindMenuCommand(bar, c._command);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->text(), "Next");
        next->trigger();
        EXPECT_NE(Now(), Moment(UnionSide, MovementPhase, 1));
        _window.reset();
    }
    // Ctrl+N is the key of the phase advance.
    bool found = false;
    for (const AccelEntry &entry : ProgramAccel())
        if (entry._keys == QKeyCombination(Qt::ControlModifier, Qt::Key_N))
            found = entry._id == PhaseMenu::NextPhaseCommand;
    EXPECT_TRUE(found);
}

// ---- Next's decisions

TEST_F(PhaseMenuTest, NextsRefusalsAndHandOvers)
{
    struct Case
    {
        const char *_name;
        std::function<void(PhaseLayer &)> _set;
        bool _refused;
        bool _ai_started;
        bool _advanced;
    };
    const std::vector<Case> cases = {
        {"manual", [](PhaseLayer &) {}, false, false, true},
        {"no control (hot seat, the other side's machine)",
         [](PhaseLayer &w) {
             w.SetMode(ModeHotSeat);
             w.SetSide(ConfederateSide);
         },
         true, false, false},
        {"replay", [](PhaseLayer &w) { w.SetReplay(std::make_unique<std::istringstream>("")); },
         true, false, false},
        {"automatic side", [](PhaseLayer &w) { w.Engine()->SetAutomatic(UnionSide, false); }, true,
         false, false},
        {"commander control",
         [](PhaseLayer &w) { w.Engine()->SetCommanderControl(UnionSide, List<Item *>()); }, false,
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        PhaseLayer &w = Open();
        c._set(w);
        w.OnNext();
        EXPECT_EQ(Status() == PhaseMenu::RemoteRefusal, c._refused) << Status().toStdString();
        const bool started = !w._requests.empty() && w._requests.front() == Request::Start;
        EXPECT_EQ(started, c._ai_started);
        EXPECT_EQ(Now() != Moment(UnionSide, MovementPhase, 1), c._advanced);
    }
}

TEST_F(PhaseMenuTest, TheQuestionIsAskedWithAskOrInEmailAndHotSeatPlayButNotInTestMode)
{
    struct Case
    {
        bool _ask;
        int _mode;
        bool _test;
        bool _asked;
    };
    const Case cases[] = {
        {false, ModeOff, false, false},  {true, ModeOff, false, true},
        {false, ModeEmail, false, true}, {false, ModeHotSeat, false, true},
        {true, ModeOff, true, false},    {false, ModeHotSeat, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ask " << c._ask << " mode " << c._mode << " test " << c._test);
        PhaseLayer &w = Open();
        w.SetMode(c._mode);
        ASSERT_TRUE(SetOption<bool>("ask", c._ask));
        _test_mode = c._test;
        // The question is answered Cancel: an asked Next does not advance.
        _boxes.clear();
        SetMessageBoxHook([this](const char *text, const char *caption, int type) {
            _boxes += text;
            EXPECT_STREQ(caption, PhaseMenu::ConfirmCaption);
            EXPECT_EQ(type, MB_OKCANCEL | MB_ICONQUESTION);
            return IDCANCEL;
        });
        EXPECT_EQ(w.ConfirmAdvance(c._ask || w.IsPbemOrHotSeat()), !c._asked);
        EXPECT_EQ(_boxes.find("OK to advance") != std::string::npos, c._asked);
        _boxes.clear();
        w.OnNext();
        EXPECT_EQ(!_boxes.empty(), c._asked);
        EXPECT_EQ(Now() == Moment(UnionSide, MovementPhase, 1), c._asked);
        _test_mode = false;
        _window.reset();
    }
}

TEST_F(PhaseMenuTest, ArrivalsWaitingInTheMovementPhaseAreOfferedFirst)
{
    for (const bool place : {true, false}) {
        SCOPED_TRACE(place ? "OK" : "Cancel");
        PhaseLayer &w = Open(0, OptionPlayInPhases | OptionSeparateMelee);
        Control &engine = Engine();
        engine.ArriveScheduled(engine._scheduled.Get(1), 7, 1);
        ASSERT_GT(engine.Reinforcements(UnionSide).Count(), 0);
        ASSERT_TRUE(engine.HasReinforcementsPending());
        int offered = 0;
        SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &dialog) {
            ++offered;
            auto &arrived = static_cast<ArrivedDialog &>(dialog);
            arrived.List()->setCurrentRow(0);
            return place ? IDOK : IDCANCEL;
        });
        w.OnNext();
        EXPECT_EQ(offered, 1);
        // OK places the arrival and ends the command; Cancel lets the advance go on.
        EXPECT_EQ(Now() == Moment(UnionSide, MovementPhase, 1), place);
        EXPECT_EQ(engine.Reinforcements(UnionSide).Count() == 0, place);
        _window.reset();
    }
}

// ---- the end of a phase

TEST_F(PhaseMenuTest, TheAutoSaveGoesIntoSavesWhenTheSettingAndTheSideAllowIt)
{
    struct Case
    {
        const char *_name;
        bool _save;
        bool _automatic;
        int _mode;
        bool _replay;
        bool _saved;
    };
    const Case cases[] = {
        {"off", false, false, ModeOff, false, false},
        {"on", true, false, ModeOff, false, true},
        {"automatic side", true, true, ModeOff, false, false},
        {"network caller", true, false, ModeCaller, false, false},
        {"replay", true, false, ModeOff, true, false},
        {"record", true, false, ModeRecord, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        PhaseLayer &w = Open();
        ASSERT_TRUE(SetOption<bool>("save", c._save));
        if (c._automatic) Engine().SetAutomatic(UnionSide, false);
        w.SetMode(c._mode);
        if (c._replay) w.SetReplay(std::make_unique<std::istringstream>(""));
        if (c._mode == ModeRecord) LogToBuffer();
        // The chain's advance, as the computer opponent's steps and the peers' 'p' call it.
        (void)w.AdvanceNext(true);
        EXPECT_EQ(w._saves,
                  c._saved ? std::vector<std::string>{"Saves"} : std::vector<std::string>{});
        _window.reset();
    }
}

// ---- the peers

TEST_F(PhaseMenuTest, OneAdvanceTellsThePeersInOrderAndAPeersAdvanceIsNotSentBack)
{
    PhaseLayer &w = Open();
    w.SetMode(ModeRecord);
    for (const bool local : {true, false, true}) {
        SCOPED_TRACE(local ? "local" : "from a peer");
        std::stringstream &log = LogToBuffer();
        ASSERT_TRUE(w.AdvanceNext(local));
        const std::string codes = Codes(log.str());
        // The loss totals always follow the changed hexes (the phase start's rout checks may
        // have lost stragglers); unit positions and releases are told only when there are some.
        const std::regex order(local ? "pCh*lvi?w?n?" : "Ch*lvi?w?n?");
        EXPECT_TRUE(std::regex_match(codes, order)) << codes;
    }
    // The record mode's advance by the command, as the player gives it.
    std::stringstream &log = LogToBuffer();
    w.OnNext();
    EXPECT_EQ(Codes(log.str()).substr(0, 2), "pC");
}

// ---- the phase box and the computer opponent

TEST_F(PhaseMenuTest, EscapeOnThePhaseBoxEndsThePhaseStartWithoutResumingTheComputer)
{
    PhaseLayer &w = Open();
    _phase_box_answer = IDCANCEL;
    EXPECT_FALSE(w.AdvanceNext(true));
    EXPECT_EQ(_phase_boxes, 1);
    EXPECT_TRUE(std::find(w._requests.begin(), w._requests.end(), Request::Resume) ==
                w._requests.end());
    _phase_box_answer = IDOK;
    EXPECT_TRUE(w.AdvanceNext(true));
    EXPECT_FALSE(std::find(w._requests.begin(), w._requests.end(), Request::Resume) ==
                 w._requests.end());
}

TEST_F(PhaseMenuTest, InContinuousModeNoPhaseBoxShows)
{
    PhaseLayer &w = Open();
    w.OnContinuous();
    ASSERT_TRUE(w.IsContinuous());
    EXPECT_TRUE(w.AdvanceNext(true));
    EXPECT_EQ(_phase_boxes, 0);
}

TEST_F(PhaseMenuTest, TestModeStopsTheComputerOpponentUnlessThePassFileLetsItPlay)
{
    struct Case
    {
        const char *_pass; // null: no file
        bool _stops;       // in the Confederacy's Movement phase of turn 1
    };
    const Case cases[] = {{nullptr, true}, {"1B", true}, {"1A", false}, {"2B", false}};
    // The game's home is this test's folder, whatever an earlier test left.
    const std::string home = _GameHomeDirectory;
    _GameHomeDirectory = _home.Path().string();
    for (const Case &c : cases) {
        SCOPED_TRACE(c._pass == nullptr ? "no file" : c._pass);
        std::filesystem::remove("pass");
        if (c._pass != nullptr) std::ofstream("pass") << c._pass;
        PhaseLayer &w = Open(0, OptionPlayInPhases | OptionSeparateMelee);
        _test_mode = true;
        ASSERT_TRUE(w.AdvanceNext(true));
        const bool stopped =
            std::find(w._requests.begin(), w._requests.end(), Request::Stop) != w._requests.end();
        const bool resumed =
            std::find(w._requests.begin(), w._requests.end(), Request::Resume) != w._requests.end();
        EXPECT_EQ(stopped, c._stops);
        EXPECT_EQ(resumed, !c._stops);
        _test_mode = false;
        _window.reset();
    }
    _GameHomeDirectory = home;
    // Each stop is an engine-log line like any other: the date, the program and the severity
    // before it, and the line's end after it, so that the next line starts on its own.
    std::ifstream log(RealPath(EngineLogPath));
    const std::regex headed(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S*: \[INFO ID 1\] )" +
                            std::string(AIStoppedLine));
    int stops = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.find(AIStoppedLine) == std::string::npos) continue;
        ++stops;
        EXPECT_TRUE(std::regex_match(line, headed)) << line;
    }
    EXPECT_GE(stops, 1);
}

// With results off the map a phase start puts the computer opponent's speed 0 back to the default,
// so that a person sees its steps; a test run keeps the speed it was given, and with it no report
// box stops the run.
TEST_F(PhaseMenuTest, APhaseStartAtSpeedZeroWithResultsOffTheMapResetsTheSpeedOutsideTestRuns)
{
    // The game's home is this test's folder, whatever an earlier test left; "pass" lets the
    // computer opponent play on in the test run.
    const std::string home = _GameHomeDirectory;
    _GameHomeDirectory = _home.Path().string();
    std::ofstream("pass") << "9B";
    for (const bool test_run : {false, true}) {
        SCOPED_TRACE(test_run ? "test run" : "a person's run");
        PhaseLayer &w = Open(0, OptionPlayInPhases | OptionSeparateMelee);
        ASSERT_TRUE(SetOption<bool>("onmap", false));
        Global_Delay = 0;
        Global_IsAI = 0;
        _test_mode = test_run;
        ASSERT_TRUE(w.AdvanceNext(true));
        const bool reset = std::find(w._requests.begin(), w._requests.end(),
                                     Request::DefaultSpeed) != w._requests.end();
        EXPECT_EQ(reset, !test_run);
        EXPECT_EQ(Global_IsAI, test_run ? 0 : 1024);
        EXPECT_EQ(Global_Delay, 0);
        _test_mode = false;
        _window.reset();
    }
    _GameHomeDirectory = home;
}

TEST_F(PhaseMenuTest, AnErrorLogThatGrowsIsReportedOnceAndAnOldOneNever)
{
    {
        std::ofstream old(RealPath(ErrorLogPath), std::ios::app);
        old << "left by an earlier run\n";
    }
    PhaseLayer &w = Open();
    _loglevel = 3;
    ASSERT_TRUE(w.AdvanceNext(true));
    EXPECT_EQ(_boxes.find("detected errlog"), std::string::npos) << _boxes;
    {
        std::ofstream grown(RealPath(ErrorLogPath), std::ios::app);
        grown << "written during this run\n";
    }
    ASSERT_TRUE(w.AdvanceNext(true));
    EXPECT_NE(_boxes.find("detected errlog"), std::string::npos) << _boxes;
    _boxes.clear();
    // The report's own line does not raise it again.
    ASSERT_TRUE(w.AdvanceNext(true));
    EXPECT_EQ(_boxes.find("detected errlog"), std::string::npos) << _boxes;
    _loglevel = 0;
}

// ---- the end of the battle

TEST_F(PhaseMenuTest, TheBattleRunsByNextToTheTimeLimitAndTheVictoryScreen)
{
    for (const int on : {0, OptionPlayInPhases}) {
        SCOPED_TRACE(on == 0 ? "turns" : "phases");
        _phase_boxes = 0;
        _victory_reports = 0;
        _boxes.clear();
        _campaign_result = -1;
        _game_ended = false;
        PhaseLayer &w = Open(on, OptionSeparateMelee);
        const int last_turn = static_cast<const Phase &>(Engine()).LastTurn();
        // The first arrivals offered are placed through the dialog (which ends that Next), the
        // later ones left for the phase to advance.
        int offers_taken = 0;
        int waiting = -1;
        int placed = 0;
        SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &dialog) {
            if (offers_taken == 3) return IDCANCEL;
            ++offers_taken;
            waiting = Engine().Reinforcements(-1).Count();
            static_cast<ArrivedDialog &>(dialog).List()->setCurrentRow(0);
            return IDOK;
        });
        int advances = 0;
        Moment before = Now();
        while (!w.IsCompleted() && advances < 200) {
            w.OnNext();
            ++advances;
            if (waiting >= 0 && Engine().Reinforcements(-1).Count() < waiting) ++placed;
            waiting = -1;
            if (w.IsCompleted()) break;
            // The clock never goes back and the turn moves on only after the second side.
            const Moment now = Now();
            EXPECT_GE(std::get<2>(now), std::get<2>(before));
            if (std::get<2>(now) != std::get<2>(before)) {
                EXPECT_EQ(std::get<2>(now), std::get<2>(before) + 1);
                EXPECT_EQ(std::get<0>(before), ConfederateSide);
            }
            before = now;
        }
        ASSERT_TRUE(w.IsCompleted());
        const int per_turn = on == 0 ? 2 : 8;
        EXPECT_GT(placed, 0);
        EXPECT_EQ(advances, last_turn * per_turn + offers_taken);
        EXPECT_EQ(w._new_phases, last_turn * per_turn - 1);
        EXPECT_EQ(std::get<2>(Now()), last_turn);
        EXPECT_TRUE(_game_ended);
        EXPECT_EQ(Engine().SideAIMode(UnionSide), 0);
        EXPECT_EQ(Engine().SideAIMode(ConfederateSide), 0);
        EXPECT_FALSE(Engine().HasFogOfWar(UnionSide));
        EXPECT_FALSE(Engine().HasFogOfWar(ConfederateSide));
        EXPECT_NE(_boxes.find(PhaseMenu::TimeLimitText), std::string::npos);
        EXPECT_EQ(_victory_reports, 1);
        const VictoryShown shown =
            ShowVictory(Engine().VictoryLevel(), Engine()._pdata._first_side);
        EXPECT_EQ(_campaign_result, shown._result);
        ASSERT_NE(w.VictorySplash(), nullptr);
        // The next battle's start removes the victory picture.
        ASSERT_TRUE(w.Startup());
        EXPECT_EQ(w.VictorySplash(), nullptr);
        _window.reset();
    }
}

// Where each unit on the map stands.
std::map<const Item *, HexCoord> Positions(const Control &engine)
{
    std::map<const Item *, HexCoord> positions;
    for (int x = 0; x < engine.Width(); ++x)
        for (int y = 0; y < engine.Height(); ++y)
            for (const auto *node = engine._units[x][y].Head(); node != nullptr; node = node->_next)
                positions[node->_value._item] = HexCoord(x, y);
    return positions;
}

TEST_F(PhaseMenuTest, WithBothSidesAutomaticTheBattlePlaysItselfToTheVictoryScreen)
{
    PhaseLayer &w = Open(0, OptionPlayInPhases | OptionSeparateMelee);
    Control &engine = Engine();
    // Results on the map at delay 0: each step is one timer tick, no step display waits.
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Global_Delay = 0;
    Global_IsAI = 0;
    Global_Delay_In_Replay = 0;
    engine.Solver().SetTimeLimitsEnabled(false);
    SetRandomSeed(5);
    // The last turn but one: two turns of both sides to the end.
    const int last_turn = static_cast<const Phase &>(engine).LastTurn();
    engine.SetTurn(last_turn - 1);
    ASSERT_EQ(Now(), Moment(UnionSide, MovementPhase, last_turn - 1));
    const std::string battle = [&] {
        std::ostringstream out;
        EXPECT_TRUE(engine.Write(out));
        return out.str();
    }();
    const std::map<const Item *, HexCoord> placed = Positions(engine);

    // The start: the side not to move first, then the side to move, which starts its turn.
    ASSERT_TRUE(w.Commands().Run(AIMenu::FirstModeCommand + 4 + 2));
    ASSERT_TRUE(w.Commands().Run(AIMenu::FirstModeCommand + 2));
    ASSERT_EQ(engine.SideAIMode(UnionSide), AI::ModeAutomatic);
    ASSERT_EQ(engine.SideAIMode(ConfederateSide), AI::ModeAutomatic);

    // From here on only the window's timers and posted events run.
    constexpr int MaxTicks = 2000000;
    int ticks = 0;
    std::vector<Moment> phases = {Now()};
    while (w.VictorySplash() == nullptr && ticks < MaxTicks) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        ++ticks;
        if (!w.IsCompleted() && Now() != phases.back()) phases.push_back(Now());
    }
    ASSERT_NE(w.VictorySplash(), nullptr)
        << "after " << ticks << " ticks at " << std::get<0>(Now()) << " " << std::get<1>(Now())
        << " " << std::get<2>(Now()) << ", stage " << w.Stage() << " activity " << w.Activity();
    // Each side's turn in order, then the end at the time limit.
    const std::vector<Moment> expected = {
        {UnionSide, MovementPhase, last_turn - 1},
        {ConfederateSide, MovementPhase, last_turn - 1},
        {UnionSide, MovementPhase, last_turn},
        {ConfederateSide, MovementPhase, last_turn},
    };
    EXPECT_EQ(phases, expected);
    EXPECT_EQ(w._new_phases, 3);
    EXPECT_TRUE(w.IsCompleted());
    EXPECT_TRUE(_game_ended);
    EXPECT_NE(_boxes.find(PhaseMenu::TimeLimitText), std::string::npos) << _boxes;
    EXPECT_EQ(_victory_reports, 1);
    const VictoryShown shown = ShowVictory(engine.VictoryLevel(), engine._pdata._first_side);
    EXPECT_EQ(_campaign_result, shown._result);
    // The battle was played, and handed back to the players at its end.
    std::ostringstream after;
    ASSERT_TRUE(engine.Write(after));
    EXPECT_NE(after.str(), battle);
    // Each side's computer opponent moved some of its units.
    const std::map<const Item *, HexCoord> now = Positions(engine);
    std::array<int, 2> moved{0, 0};
    for (const auto &[item, hex] : placed) {
        const auto found = now.find(item);
        if (found != now.end() && found->second != hex) ++moved[static_cast<size_t>(item->_side)];
    }
    EXPECT_GT(moved[0], 0);
    EXPECT_GT(moved[1], 0);
    EXPECT_EQ(engine.SideAIMode(UnionSide), AI::ModeManual);
    EXPECT_EQ(engine.SideAIMode(ConfederateSide), AI::ModeManual);
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
}

TEST_F(PhaseMenuTest, InTestModeTheEndWritesOnlyTheScenarioName)
{
    PhaseLayer &w = Open(0, OptionPlayInPhases | OptionSeparateMelee);
    Engine().SetTurn(static_cast<const Phase &>(Engine()).LastTurn());
    Engine().SetSide(ConfederateSide);
    _test_mode = true;
    _boxes.clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(w.AdvanceNext(true));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "main\n");
    EXPECT_TRUE(w.IsCompleted());
    EXPECT_EQ(_boxes, "");
    EXPECT_EQ(_victory_reports, 0);
    EXPECT_EQ(w.VictorySplash(), nullptr);
    EXPECT_EQ(_campaign_result, -1);
}

TEST_F(PhaseMenuTest, TheStatusLineSaysCompletedWhileTheBoxesOfTheEndShow)
{
    PhaseLayer &w = Open(0, OptionPlayInPhases | OptionSeparateMelee);
    Engine().SetTurn(static_cast<const Phase &>(Engine()).LastTurn());
    Engine().SetSide(ConfederateSide);
    w.ShowTitle();
    ASSERT_FALSE(Status().endsWith(" (Completed)"));
    QString at_time_limit;
    QString at_victory;
    SetMessageBoxHook([&](const char *text, const char *, int) {
        if (std::string(text) == PhaseMenu::TimeLimitText) at_time_limit = Status();
        return IDOK;
    });
    for (const char *victory : {VictoryDialog::TemplateName, VictoryDialog::LeaderTemplateName})
        SetDialogHook(victory, [&](QDialog &) {
            at_victory = Status();
            return IDOK;
        });
    EXPECT_FALSE(w.AdvanceNext(true));
    EXPECT_TRUE(at_time_limit.endsWith(" (Completed)")) << at_time_limit.toStdString();
    EXPECT_TRUE(at_victory.endsWith(" (Completed)")) << at_victory.toStdString();
}

TEST_F(PhaseMenuTest, TheEmailTurnsEndSavesTheFileForTheOpponent)
{
    struct Case
    {
        const char *_name;
        int _mode;
        int _side;
        bool _saved;
    };
    const Case cases[] = {
        {"e-mail, the opponent to move", ModeEmail, ConfederateSide, true},
        {"e-mail, still to move", ModeEmail, UnionSide, false},
        {"hot seat", ModeHotSeat, ConfederateSide, false},
        {"off", ModeOff, ConfederateSide, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        PhaseLayer &w = Open();
        w.SetMode(c._mode);
        w.SetSide(c._side);
        _boxes.clear();
        w.EmailSave();
        EXPECT_EQ(_boxes.find(PhaseMenu::EmailEndText) != std::string::npos, c._saved);
        EXPECT_EQ(w._saves,
                  c._saved ? std::vector<std::string>{"Saves"} : std::vector<std::string>{});
        _window.reset();
    }
}

} // namespace
