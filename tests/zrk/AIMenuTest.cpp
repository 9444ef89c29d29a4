// The computer-opponent layer of the main window on the sample battle: the "A/I" menu's modes
// and refusals in every multi-player mode, the activities of a turn, a whole turn played through
// the timer-driven steps against the headless driver, reaction fire and what it sends, the
// network guard, the action speeds and the pause, the step display and the Order Dialog in use,
// and the mine hit of a computer-opponent move.

#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Retreat.h"
#include "src/Scenario/TripFire.h"
#include "tests/EngineText.h"
#include "tests/common/platform/AccessibleInput.h"
#include "tests/src/Ai/AutoPlay.h"
#include "tests/src/Scenario/EngineWorld.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ModemBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/AIM.h"
#include "zrk/ModemFile.h"
#include "zrk/ModemText.h"
#include "zrk/OptionsM.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The layer above the computer opponent's, as the phase layer will be: it records each advance,
// and, when asked to, ends the phase as the headless driver does and resumes the computer
// opponent.
class AIWindow : public AIMenu
{
public:
    using AIMenu::AIMenu;
    using AIMenu::CheckTripFire;
    using AIMenu::SetActivity;
    using ModemMenu::SetCompleted;
    using ModemMenu::SetMode;
    using ModemMenu::SetSide;

    struct Advance
    {
        int _turn;
        int _side;
        int _phase;
        int _stage;
        bool _confirm;
    };

    bool CheckStartup() override { return true; }

    bool AdvanceNext(bool confirm) override
    {
        Control &engine = *Engine();
        _phase_end_battles.push_back(SharedBattle(engine));
        _advances.push_back({static_cast<const Phase &>(engine).Turn(), engine.CurrentSide(),
                             engine.CurrentPhase(), Stage(), confirm});
        (void)AIMenu::AdvanceNext(confirm);
        if (!_play_on) return true;
        // As the phase layer tells the other computers: the advance, then what the new phase
        // changed.
        if (_send_phases) ModemAdvance();
        if (engine.PhaseEndRecordsSides()) engine.SetSides();
        if (!engine.NextPhase()) {
            _ended = true;
            return true;
        }
        List<HexCoord> changed;
        List<HexCoord> routs;
        List<Arrival> arrivals;
        List<int> releases;
        (void)engine.NewPhase(changed, routs, arrivals, releases);
        if (_send_phases) ModemPhaseStart(changed, arrivals, releases);
        if (_stop_turn == 0 || static_cast<const Phase &>(engine).Turn() < _stop_turn) ResumeAI();
        return true;
    }

    void ActionWait(int milliseconds) override
    {
        _waits.push_back(milliseconds);
        if (_on_wait) _on_wait();
        if (_waiting) AIMenu::ActionWait(milliseconds);
    }

    // What every computer must hold alike and only the messages bring: the battle's header
    // (the clock, the strengths and losses) and every counter on the map.
    static std::string SharedBattle(const Control &engine)
    {
        constexpr size_t HeaderLines = 12;
        std::ostringstream out;
        EXPECT_TRUE(engine.Units::Write(out));
        std::string shared;
        const std::vector<std::string> lines = TextLines(out.str());
        for (size_t i = 0; i < lines.size(); ++i)
            if (i < HeaderLines || lines[i].rfind("1 ", 0) == 0) shared += lines[i] + '\n';
        return shared;
    }

    std::vector<Advance> _advances;
    // At each phase end, before the next phase.
    std::vector<std::string> _phase_end_battles;
    std::vector<int> _waits;
    // Run at each wait, as input let through by the shots before it.
    std::function<void()> _on_wait;
    // The waits are waited (in slices of the clock, however fast it runs), or only recorded.
    bool _waiting = true;
    bool _play_on = false;
    bool _send_phases = false;
    // The turn at whose start the play stops; 0 for none.
    int _stop_turn = 0;
    bool _ended = false;
};

void Seed(unsigned seed)
{
    SetRandomSeed(static_cast<int>(seed));
    SetRandomSeed(static_cast<int>(seed), true);
    SetChooserSeed(static_cast<int>(seed));
    SetReactionShuffleSeed(seed);
}

int TurnOf(const Control &engine)
{
    return static_cast<const Phase &>(engine).Turn();
}

class AIMenuTest : public FrameTest
{
protected:
    AIMenuTest()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        ResetWindowStartValues();
        WriteOption("intro", 0);
        Global_Delay = 0;
        Global_IsAI = 0;
        Global_Delay_In_Replay = 0;
        _torpedo_hex = HexCoord(-1, -1);
    }

    void TearDown() override
    {
        _window.reset();
        ResetWindowStartValues();
        _in_replay = false;
        _torpedo_hex = HexCoord(-1, -1);
        SetClockHook(nullptr);
        SetChooserSeed(std::nullopt);
        SetReactionShuffleSeed(std::nullopt);
        FrameTest::TearDown();
    }

    // The sample battle with both sides automatic and the results on the map, this computer the
    // Confederacy's in that multi-player mode; the Union moves first.
    AIWindow &OpenAwayFromTheTurn(int mode)
    {
        AIWindow &w = Open(2, 2, false, false);
        EXPECT_TRUE(SetOptionValue("onmap", 1));
        w.SetMode(mode);
        w.SetSide(1);
        return w;
    }

    // The sample battle with the sides' modes and fog flags, in turns or in phases, in a window
    // with the step display in Run mode or not.
    AIWindow &Open(int mode0 = 0, int mode1 = 0, bool fog = false, bool phases = false,
                   bool run = false, unsigned seed = 7)
    {
        _window = std::make_unique<AIWindow>(false, 1);
        // The step display starts in Run mode only in test mode.
        _test_mode = run;
        EXPECT_TRUE(_window->Create());
        _test_mode = false;
        // The battle comes after the window, as a battle is opened: the window's creation gives
        // the engine the rules of the settings.
        Control &engine = *_window->Engine();
        Seed(seed);
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {mode0, mode1};
        const bool fogs[2] = {fog, fog};
        EXPECT_TRUE(engine.New("main.scn", report, arrivals, releases, hexes, modes, fogs))
            << _boxes;
        if (phases)
            engine._options |= OptionPlayInPhases;
        else
            engine._options &= ~OptionPlayInPhases;
        engine.Solver().SetTimeLimitsEnabled(false);
        _isai[0] = mode0 != 0;
        _isai[1] = mode1 != 0;
        // The settings gave the delays their saved values.
        Global_Delay = 0;
        Global_IsAI = 0;
        Global_Delay_In_Replay = 0;
        _window->resize(1000, 700);
        _window->show();
        QCoreApplication::processEvents();
        (void)_window->Startup();
        return *_window;
    }

    // Lets the window's timers and posted events run until the condition holds; false when it
    // did not come within the guard.
    static bool RunUntil(const std::function<bool()> &done, int guard = 400000)
    {
        for (int i = 0; i < guard; ++i) {
            if (done()) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return done();
    }

    // Record mode with the message log on a buffer of the test.
    std::stringstream &LogToBuffer(AIWindow &w)
    {
        w.SetMode(ModeRecord);
        return ::LogToBuffer(w);
    }

    // The reference: the headless driver plays the same battle to the start of the next turn.
    std::string HeadlessTurn(bool fog, bool phases, unsigned seed, int &phase_count)
    {
        Seed(seed);
        Control engine;
        auto_play::Player player(engine);
        String report;
        EXPECT_TRUE(player.Start("main.scn", fog, fog, report)) << _boxes;
        if (phases)
            engine._options |= OptionPlayInPhases;
        else
            engine._options &= ~OptionPlayInPhases;
        engine.Solver().SetTimeLimitsEnabled(false);
        const int turn = TurnOf(engine);
        phase_count = 0;
        while (TurnOf(engine) == turn) {
            auto_play::PhaseRecord record;
            EXPECT_TRUE(player.PlayPhase(record)) << player._failure;
            ++phase_count;
            String phase_report;
            if (!player.Advance(phase_report) || HasFailure()) break;
        }
        return WriteText(engine);
    }

    QString Status() const { return _window->StatusBar()->PaneText(0); }

    std::unique_ptr<AIWindow> _window;
};

// ---- the window plays as the headless driver

struct TurnCase
{
    const char *_name;
    bool _fog;
    bool _phases;
    bool _on_map;
};

class AIMenuTurnTest : public AIMenuTest, public ::testing::WithParamInterface<TurnCase>
{};

TEST_P(AIMenuTurnTest, AWholeTurnThroughTheStepsEndsWithTheHeadlessDriversBattle)
{
    const TurnCase &c = GetParam();
    constexpr unsigned seed = 11;
    int phases = 0;
    const std::string expected = HeadlessTurn(c._fog, c._phases, seed, phases);
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(phases, 0);

    AIWindow &w = Open(2, 2, c._fog, c._phases, !c._on_map, seed);
    ASSERT_TRUE(SetOptionValue("onmap", c._on_map ? 1 : 0));
    Control &engine = *w.Engine();
    w._play_on = true;
    const int turn = TurnOf(engine);
    w._stop_turn = turn + 1;
    w.ResumeAI();
    ASSERT_TRUE(RunUntil([&] { return TurnOf(engine) != turn || w._ended; }))
        << "stage " << w.Stage() << " activity " << w.Activity() << " after " << w._advances.size()
        << " advances";
    EXPECT_EQ(WriteText(engine), expected);

    // Each phase ended once, at stage 2, with the confirmation asked for.
    ASSERT_EQ(static_cast<int>(w._advances.size()), phases);
    for (size_t i = 0; i < w._advances.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w._advances[i]._stage, AIMenu::StageDone);
        EXPECT_TRUE(w._advances[i]._confirm);
        if (i > 0) {
            const AIWindow::Advance &a = w._advances[i - 1];
            const AIWindow::Advance &b = w._advances[i];
            EXPECT_NE(std::make_tuple(a._turn, a._side, a._phase),
                      std::make_tuple(b._turn, b._side, b._phase));
        }
    }
    // At delay 0 in Run mode the step display was never shown.
    EXPECT_FALSE(w.ActionDialog()->isVisible());
    EXPECT_TRUE(w.isEnabled());
}

const TurnCase TurnCases[] = {
    {"Turns", false, false, true},
    {"TurnsFog", true, false, true},
    {"Phases", false, true, true},
    {"PhasesFog", true, true, true},
    {"TurnsInTheStepDisplay", false, false, false},
    {"PhasesFogInTheStepDisplay", true, true, false},
};

INSTANTIATE_TEST_SUITE_P(AIMenu, AIMenuTurnTest, ::testing::ValuesIn(TurnCases),
                         [](const ::testing::TestParamInfo<TurnCase> &info) {
                             return std::string(info.param._name);
                         });

// ---- what the steps leave on the map

// The steps redraw only what each changes, and show it at once: after a phase played through
// them, the map must hold what one whole redraw of the same battle draws, and the window must
// have painted all of it, in the flat and in the oblique view.
struct PictureCase
{
    const char *_name;
    int _level;
    bool _fog;
};

class AIMenuPictureTest : public AIMenuTest, public ::testing::WithParamInterface<PictureCase>
{};

TEST_P(AIMenuPictureTest, APhaseOfStepsLeavesTheMapAsAWholeRedrawDrawsIt)
{
    const PictureCase &c = GetParam();
    AIWindow &w = Open(2, 2, c._fog, false, true, 11);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    Draw &view = *w.MapView();
    const HexCoord centre = engine.ForcesCentre(nullptr);
    ASSERT_TRUE(view.SetZoomLevel(c._level, centre._x, centre._y));
    QCoreApplication::processEvents();
    const std::string before = WriteText(engine);
    w.ResumeAI();
    ASSERT_TRUE(RunUntil([&] { return !w._advances.empty(); }));
    // The phase changed the battle: there was something to redraw.
    ASSERT_NE(WriteText(engine), before);
    // What the window shows once the steps are over: every part still waiting is painted.
    QCoreApplication::processEvents();
    const QImage stepped = view.BackBuffer()->Image().copy();
    const QImage shown = view.viewport()->grab().toImage().convertToFormat(stepped.format());

    view.RedrawAll();
    const QImage whole = view.BackBuffer()->Image();
    ASSERT_EQ(stepped.size(), whole.size());
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (stepped.pixel(x, y) != whole.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0) << "pixels the steps left unlike a whole redraw";
    // The viewport paints what the buffer holds, nothing else.
    EXPECT_EQ(shown.copy(0, 0, std::min(shown.width(), stepped.width()),
                         std::min(shown.height(), stepped.height())),
              stepped.copy(0, 0, std::min(shown.width(), stepped.width()),
                           std::min(shown.height(), stepped.height())));
}

const PictureCase PictureCases[] = {
    {"Flat", 2, false},
    {"FlatFog", 2, true},
    {"Oblique", 4, false},
};

INSTANTIATE_TEST_SUITE_P(AIMenu, AIMenuPictureTest, ::testing::ValuesIn(PictureCases),
                         [](const ::testing::TestParamInfo<PictureCase> &info) {
                             return std::string(info.param._name);
                         });

// ---- the "A/I" menu

// Per multi-player mode and own side, what each of 900 to 907 does: R refused, else the mode it
// gives (M manual, C commander control, A automatic, F automatic with fog of war).
TEST_F(AIMenuTest, AModeChangeShowsOnTheStatusLineAtOnce)
{
    AIWindow &w = Open();
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    w.ShowTitle();
    ASSERT_FALSE(Status().contains("A/I Control"));
    // The Union, to move, given to the computer opponent and taken back.
    ASSERT_TRUE(w.Commands().Run(AIMenu::FirstModeCommand + 2));
    EXPECT_TRUE(Status().contains(" A/I Control")) << Status().toStdString();
    w.StopAI();
    ASSERT_TRUE(w.Commands().Run(AIMenu::FirstModeCommand));
    EXPECT_FALSE(Status().contains("A/I Control")) << Status().toStdString();
}

struct ModeRow
{
    int _mode;
    int _own_side;
    const char *_results;
};
const ModeRow ModeRows[] = {
    {ModeOff, 0, "MCAFMCAF"},     {ModeHost, 0, "MCARRRRR"},  {ModeHost, 1, "RRRRMCAR"},
    {ModeCaller, 1, "RRRRMCAR"},  {ModeEmail, 0, "MCARRRRR"}, {ModeRecord, 1, "MCAFMCAF"},
    {ModeHotSeat, 0, "MCARRRRR"},
};

TEST_F(AIMenuTest, ModeCommandsGiveTheModeOrTheRefusalCheckTheirItemAndResumeTheSideToMove)
{
    AIWindow &w = Open();
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    ASSERT_EQ(engine.CurrentSide(), 0);
    // The Leader Selection Dialog is closed without a choice.
    SetDialogHook(LeaderDialog::TemplateName, [](QDialog &) { return IDOK; });
    for (const ModeRow &row : ModeRows) {
        for (int i = 0; i < 8; ++i) {
            const int id = AIMenu::FirstModeCommand + i;
            const int side = i / 4;
            const char result = row._results[i];
            SCOPED_TRACE(std::to_string(row._mode) + " own side " + std::to_string(row._own_side) +
                         " command " + std::to_string(id));
            w.StopAI();
            engine.SetManual(0);
            engine.SetManual(1);
            _isai[0] = _isai[1] = false;
            w.SetMode(row._mode);
            w.SetSide(row._own_side);
            w.ClearMessage();
            w.SetModifiedFlag(false);
            ASSERT_TRUE(w.Commands().Run(id));
            if (result == 'R') {
                EXPECT_EQ(Status(), AIMenu::SpecialModesRefusal);
                EXPECT_EQ(engine.SideAIMode(side), AI::ModeManual);
                EXPECT_FALSE(_isai[side]);
                EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
                continue;
            }
            const int mode = result == 'M' ? 0 : result == 'C' ? 1 : 2;
            EXPECT_EQ(engine.SideAIMode(side), mode);
            EXPECT_EQ(engine.HasFogOfWar(side), result == 'F');
            EXPECT_EQ(_isai[side], mode != 0);
            EXPECT_TRUE(w.IsModified() || row._mode == ModeCaller);
            // Exactly the item of the side's mode is checked.
            for (int k = 0; k < 4; ++k) {
                CommandUi update(AIMenu::FirstModeCommand + side * 4 + k);
                ASSERT_TRUE(w.Commands().Update(update));
                ASSERT_TRUE(update._checked.has_value());
                EXPECT_EQ(*update._checked, k == i % 4) << k;
            }
            // The computer opponent takes up the side to move at once, in network play only on
            // the computer whose side is to move.
            const bool resumes = mode != 0 && side == engine.CurrentSide() &&
                                 ((row._mode != ModeHost && row._mode != ModeCaller) ||
                                  row._own_side == engine.CurrentSide());
            EXPECT_EQ(w.HasTimer(AIMenu::StepTimer), resumes);
        }
    }
    w.StopAI();
}

TEST_F(AIMenuTest, ActivateRefusesRemotePlayAndThePause)
{
    AIWindow &w = Open();
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    w.SetMode(ModeHotSeat);
    ASSERT_TRUE(w.Commands().Run(AIMenu::ActivateCommand));
    EXPECT_EQ(Status(), AIMenu::SpecialModesRefusal);
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
    w.SetMode(ModeOff);
    _in_pause = true;
    ASSERT_TRUE(w.Commands().Run(AIMenu::ActivateCommand));
    EXPECT_EQ(Status(), AIMenu::PausedRefusal);
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
    _in_pause = false;
    // A side played by hand: the computer conducts its fire only.
    ASSERT_TRUE(w.Commands().Run(AIMenu::ActivateCommand));
    EXPECT_EQ(w.Activity(), AIMenu::ActivityConductFire);
    EXPECT_TRUE(w.HasTimer(AIMenu::StepTimer) || w.Stage() == AIMenu::StageDone);
    w.StopAI();
    EXPECT_EQ(w.Activity(), AIMenu::ActivityMove);
}

TEST_F(AIMenuTest, AdvantageAndAutoDefensiveFireRefuseOrStoreTheDialogsValues)
{
    AIWindow &w = Open();
    Control &engine = *w.Engine();
    engine._advantage = 0;
    // The slider at the left end: +100 for the Union.
    SetDialogHook(AdvantageDialog::TemplateName, [](QDialog &dialog) {
        static_cast<QSlider *>(FindControl(&dialog, AdvantageDialog::SliderId))->setValue(0);
        return IDOK;
    });
    w.SetMode(ModeEmail);
    ASSERT_TRUE(w.Commands().Run(AIMenu::AdvantageCommand));
    EXPECT_EQ(Status(), AIMenu::AdvantageRefusal);
    EXPECT_EQ(engine._advantage, 0);
    w.SetMode(ModeRecord);
    ASSERT_TRUE(w.Commands().Run(AIMenu::AdvantageCommand));
    EXPECT_EQ(engine._advantage, 100);

    SetDialogHook(ADFDialog::TemplateName, [](QDialog &dialog) {
        static_cast<QRadioButton *>(FindControl(&dialog, ADFDialog::FirstInfantryId + 2))
            ->setChecked(true);
        static_cast<QRadioButton *>(FindControl(&dialog, ADFDialog::FirstArtilleryId))
            ->setChecked(true);
        return IDOK;
    });
    w.SetMode(ModeOff);
    engine._options |= OptionPlayInPhases;
    engine._options &= ~AIMenu::PbemDefensiveFireRule;
    ASSERT_TRUE(w.Commands().Run(AIMenu::AdfCommand));
    EXPECT_EQ(Status(), AIMenu::AdfRuleRefusal);
    engine._options &= ~OptionPlayInPhases;
    w.SetMode(ModeHotSeat);
    w.SetSide(1);
    ASSERT_TRUE(w.Commands().Run(AIMenu::AdfCommand));
    EXPECT_EQ(Status(), AIMenu::AdfRemoteRefusal);
    w.SetMode(ModeOff);
    engine._adf_infantry[0] = 1;
    engine._adf_artillery[0] = 1;
    ASSERT_TRUE(w.Commands().Run(AIMenu::AdfCommand));
    EXPECT_EQ(engine._adf_infantry[0], 2);
    EXPECT_EQ(engine._adf_artillery[0], 0);
}

// ---- activities

// Plays the phase of the side to move through the ticks, recording each activity an action came
// from; false when the phase did not end.
bool PlayPhaseTicks(AIWindow &w, std::vector<int> &activities)
{
    for (int tick = 0; tick < 100000; ++tick) {
        if (!w.HasTimer(AIMenu::StepTimer)) return w.Stage() == AIMenu::StageDone;
        const bool done = w.Stage() == AIMenu::StageDone;
        if (w.Stage() == AIMenu::StageChosen &&
            (activities.empty() || activities.back() != w.Activity()))
            activities.push_back(w.Activity());
        w.OnTimer(AIMenu::StepTimer);
        if (done) return true;
    }
    return false;
}

TEST_F(AIMenuTest, WithoutPhasesATurnFiresMovesFiresAndMeleesInThatOrder)
{
    AIWindow &w = Open(2, 2, false, false);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    w._play_on = true;
    bool moved = false;
    for (int half = 0; half < 4; ++half) {
        SCOPED_TRACE(half);
        const size_t before = w._advances.size();
        const int side = engine.CurrentSide();
        if (half == 0) w.ResumeAI();
        std::vector<int> activities;
        ASSERT_TRUE(PlayPhaseTicks(w, activities));
        ASSERT_EQ(w._advances.size(), before + 1);
        EXPECT_EQ(w._advances.back()._side, side);
        // A subsequence of fire, movement, fire, melee: empty activities are skipped.
        const std::vector<int> order = {AIMenu::ActivityFireFirst, AIMenu::ActivityMove,
                                        AIMenu::ActivityFire, AIMenu::ActivityMelee};
        size_t at = 0;
        for (int activity : activities) {
            while (at < order.size() && order[at] != activity)
                ++at;
            EXPECT_LT(at, order.size()) << "activity " << activity << " out of order";
            ++at;
        }
        moved = moved || std::find(activities.begin(), activities.end(), AIMenu::ActivityMove) !=
                             activities.end();
    }
    EXPECT_TRUE(moved);
}

// The other computers hold the battle only through the messages: a peer that applies the
// messages of the computer opponent's turn (its shots confirmed, its melees, its moves with the
// reaction fire they draw, the phases' starts) holds the same battle at every phase end.
TEST_F(AIMenuTest, APeerApplyingATurnsMessagesHoldsTheSameBattleAtEveryPhaseEnd)
{
    for (const unsigned seed : {7u, 11u, 23u}) {
        SCOPED_TRACE(seed);
        AIWindow &w = Open(2, 2, false, false, false, seed);
        ASSERT_TRUE(SetOptionValue("onmap", 1));
        Control &engine = *w.Engine();
        const std::string start = WriteText(engine);
        std::stringstream &log = LogToBuffer(w);
        w._play_on = true;
        w._send_phases = true;
        w._stop_turn = TurnOf(engine) + 1;
        w.ResumeAI();
        ASSERT_TRUE(RunUntil([&] { return TurnOf(engine) == w._stop_turn || w._ended; }));
        ASSERT_GE(w._phase_end_battles.size(), 2u);

        Control peer;
        std::istringstream in(start);
        ASSERT_TRUE(peer.Read(in, false));
        RecordingView view;
        std::istringstream records(log.str());
        std::string record;
        size_t phase_end = 0;
        while (modem::ReadRecord(records, record) == modem::RecordRead::Record &&
               phase_end < w._phase_end_battles.size()) {
            modem::Receiver receiver;
            receiver._side = 1 - peer.CurrentSide();
            if (record == "p") {
                SCOPED_TRACE(phase_end);
                const std::vector<std::string> expected =
                    TextLines(w._phase_end_battles[phase_end++]);
                const std::vector<std::string> got = TextLines(AIWindow::SharedBattle(peer));
                for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i)
                    ASSERT_EQ(i < got.size() ? got[i] : "<end>",
                              i < expected.size() ? expected[i] : "<end>")
                        << "line " << i + 1;
                if (peer.PhaseEndRecordsSides()) peer.SetSides();
                ASSERT_TRUE(peer.NextPhase());
                continue;
            }
            const modem::Applied done = modem::Applier(peer, view).Apply(record, receiver);
            ASSERT_NE(done._outcome, modem::Outcome::Reject) << record;
        }
        EXPECT_EQ(phase_end, w._phase_end_battles.size());
        _window.reset();
    }
}

TEST_F(AIMenuTest, AReinforcementTheComputerOpponentPlacesLeavesTheOtherComputersArrivalsToo)
{
    AIWindow &w = Open(2, 2, false, false);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    const int side = engine.CurrentSide();
    // The side's first scheduled group arrives, as a new phase makes it arrive; the other
    // computers hold it among their arrivals as well (the arrival's message).
    ListNode<Scheduled> *due = engine._scheduled.Head();
    while (due != nullptr && due->_value.Side() != side)
        due = due->_next;
    ASSERT_NE(due, nullptr);
    engine.ArriveScheduled(due, -1, -1);
    ASSERT_EQ(engine.Reinforcements(side).Count(), 1);
    const std::string start = WriteText(engine);
    std::stringstream &log = LogToBuffer(w);

    w.ResumeAI();
    std::vector<int> activities;
    ASSERT_TRUE(PlayPhaseTicks(w, activities));
    ASSERT_EQ(engine.Reinforcements(side).Count(), 0) << "the computer opponent placed it";

    Control peer;
    std::istringstream in(start);
    ASSERT_TRUE(peer.Read(in, false));
    ASSERT_EQ(peer.Reinforcements(side).Count(), 1);
    RecordingView view;
    std::istringstream records(log.str());
    std::string record;
    while (modem::ReadRecord(records, record) == modem::RecordRead::Record) {
        if (record == "p") break;
        modem::Receiver receiver;
        receiver._side = 1 - peer.CurrentSide();
        const modem::Applied done = modem::Applier(peer, view).Apply(record, receiver);
        ASSERT_NE(done._outcome, modem::Outcome::Reject) << record;
    }
    EXPECT_EQ(peer.Reinforcements(side).Count(), 0);
    EXPECT_EQ(AIWindow::SharedBattle(peer), AIWindow::SharedBattle(engine));
}

// The last loss state ('v') a message log holds: what a computer replaying it ends with.
std::string LastLossState(const std::string &log)
{
    std::string last;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] == 'v') last = line;
    // Each message ends with "|".
    if (!last.empty() && last.back() == '|') last.pop_back();
    return last;
}

TEST_F(AIMenuTest, TheLossesOfTheComputerOpponentsFireAndMeleeReachTheMessageLog)
{
    // Its fire and melee are chosen, sent, and resolved a step later: the ammunition spent and
    // the losses of the resolution must follow it to the other computers and the record.
    AIWindow &w = Open(2, 2, false, false);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    std::stringstream &log = LogToBuffer(w);
    w._play_on = true;
    std::ostringstream initial;
    engine.WriteLossState(initial);
    bool changed = false;
    for (int half = 0; half < 4; ++half) {
        SCOPED_TRACE(half);
        if (half == 0) w.ResumeAI();
        int tick = 0;
        for (; tick < 100000 && w.HasTimer(AIMenu::StepTimer) && w.Stage() != AIMenu::StageDone;
             ++tick)
            w.OnTimer(AIMenu::StepTimer);
        ASSERT_EQ(w.Stage(), AIMenu::StageDone);
        std::ostringstream now;
        engine.WriteLossState(now);
        changed = changed || now.str() != initial.str();
        if (now.str() != initial.str()) {
            EXPECT_EQ(LastLossState(log.str()), "v" + now.str());
        }
        w.OnTimer(AIMenu::StepTimer);
    }
    // The seed's battle has losses in its first two turns, or the test shows nothing.
    EXPECT_TRUE(changed);
}

// The battle as every computer must hold it: the units' part without the spotted maps and the
// computer opponent's order scripts, which are each computer's own.
std::string SharedBattle(Control &engine)
{
    engine.ClearSpotted();
    for (AIScriptList &list : engine._scripts)
        list._entries.Clear();
    std::ostringstream out;
    EXPECT_TRUE(engine.Units::Write(out));
    return out.str();
}

// Applies every message of a message log to the engine as a computer of the host's side does;
// answers how many there were.
size_t ApplyMessages(Control &engine, const std::string &text)
{
    RecordingView view;
    modem::Receiver receiver;
    receiver._same_side_as_host = true;
    size_t messages = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("|\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "an unended message: " << text.substr(at);
            break;
        }
        const std::string message = text.substr(at, end - at);
        const modem::Applied applied = modem::Applier(engine, view).Apply(message, receiver);
        EXPECT_NE(applied._outcome, modem::Outcome::Reject) << message << applied._error;
        at = end + 2;
        ++messages;
    }
    return messages;
}

// The battle the messages brought equals the one sent, line by line.
void ExpectSameBattle(Control &sent_engine, Control &got_engine)
{
    const std::vector<std::string> sent = TextLines(SharedBattle(sent_engine));
    const std::vector<std::string> got = TextLines(SharedBattle(got_engine));
    ASSERT_EQ(sent.size(), got.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], got[i]) << "line " << i + 1;
}

TEST_F(AIMenuTest, AComputerReplayingTheComputerOpponentsMessagesEndsInItsBattle)
{
    // Both sides' first parts of several battles: a second engine that starts from the same
    // battle and applies only the messages must end in the same battle (reaction marks cleared,
    // units that could not move, melee outcomes and losses included).
    for (unsigned seed : {3U, 7U, 11U, 19U}) {
        SCOPED_TRACE(seed);
        AIWindow &w = Open(2, 2, false, false, false, seed);
        ASSERT_TRUE(SetOptionValue("onmap", 1));
        Control &engine = *w.Engine();
        Control mirror;
        {
            std::istringstream in(WriteText(engine));
            ASSERT_TRUE(mirror.Read(in, false));
        }
        std::stringstream &log = LogToBuffer(w);
        w.ResumeAI();
        for (int tick = 0;
             tick < 100000 && w.HasTimer(AIMenu::StepTimer) && w.Stage() != AIMenu::StageDone;
             ++tick)
            w.OnTimer(AIMenu::StepTimer);
        ASSERT_EQ(w.Stage(), AIMenu::StageDone);
        EXPECT_GT(ApplyMessages(mirror, log.str()), 0U);
        ExpectSameBattle(engine, mirror);
        _window.reset();
    }
}

TEST_F(AIMenuTest, AGroupTheComputerOpponentPlacesLeavesTheArrivedGroupsOfEveryComputer)
{
    // The groups waiting to be placed are part of every computer's battle: the computer
    // opponent's placement must reach the others as a player's does, naming the group by its
    // place in the list, or they keep it waiting while its units stand on the map. The
    // Confederacy's two scheduled groups arrive at once in its first part; the first cannot be
    // placed (its hex is the enemy's), so the one placed is not the first.
    AIWindow &w = Open(2, 2, false, false);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    const auto play_part = [&] {
        for (int tick = 0;
             tick < 100000 && w.HasTimer(AIMenu::StepTimer) && w.Stage() != AIMenu::StageDone;
             ++tick)
            w.OnTimer(AIMenu::StepTimer);
        ASSERT_EQ(w.Stage(), AIMenu::StageDone);
    };
    w._play_on = true;
    w.ResumeAI();
    for (int part = 0; part < 4 && engine.CurrentSide() != 1; ++part) {
        ASSERT_NO_FATAL_FAILURE(play_part());
        // The advance to the next phase, which resumes the computer opponent.
        w.OnTimer(AIMenu::StepTimer);
    }
    const int side = engine.CurrentSide();
    ASSERT_EQ(side, 1);
    ListIterator<Scheduled> walk(engine._scheduled);
    while (auto *node = walk.Next())
        if (node->_value.Side() == side) engine.ArriveScheduled(node, -1, -1);
    List<Reinforce> &arrived = engine.Reinforcements(side);
    ASSERT_GE(arrived.Count(), 2) << "the side to move needs two groups to arrive";
    HexCoord enemy(-1, -1);
    for (int x = 0; x < engine.Width() && enemy._x == -1; ++x)
        for (int y = 0; y < engine.Height() && enemy._x == -1; ++y)
            if (engine.HexSide(x, y) == 1 - side) enemy = HexCoord(x, y);
    ASSERT_NE(enemy._x, -1);
    arrived.Head()->_value._hex = enemy;
    const Item *const blocked = arrived.Head()->_value._units.Head()->_value._item;
    const int waiting = arrived.Count();

    Control mirror;
    {
        std::istringstream in(WriteText(engine));
        ASSERT_TRUE(mirror.Read(in, false));
    }
    std::stringstream &log = LogToBuffer(w);
    ASSERT_NO_FATAL_FAILURE(play_part());
    ASSERT_LT(arrived.Count(), waiting) << "the computer opponent placed no group";
    ASSERT_NE(arrived.Head(), nullptr);
    EXPECT_EQ(arrived.Head()->_value._units.Head()->_value._item, blocked);

    EXPECT_GT(ApplyMessages(mirror, log.str()), 0U);
    EXPECT_EQ(mirror.Reinforcements(side).Count(), arrived.Count());
    ExpectSameBattle(engine, mirror);
}

TEST_F(AIMenuTest, InPhasesEachPhaseRunsItsOneActivity)
{
    AIWindow &w = Open(2, 2, false, true);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    w._play_on = true;
    w.ResumeAI();
    for (int phase = 0; phase < 8; ++phase) {
        const int code = engine.CurrentPhase();
        SCOPED_TRACE(std::to_string(phase) + " phase code " + std::to_string(code));
        std::vector<int> activities;
        ASSERT_TRUE(PlayPhaseTicks(w, activities));
        const int expected = code == 0   ? AIMenu::ActivityMove
                             : code == 3 ? AIMenu::ActivityMelee
                                         : AIMenu::ActivityFire;
        EXPECT_LE(activities.size(), 1u);
        if (!activities.empty()) {
            EXPECT_EQ(activities[0], expected);
        }
        if (code == 0) {
            EXPECT_EQ(activities.size(), 1u);
        }
    }
}

TEST_F(AIMenuTest, ActivateOnAManualSideFiresOnlyAndAdvancesOnlyWhenActingForTheRemoteSide)
{
    // Played in phases up to the first fire phase by the computer, then both sides by hand.
    AIWindow &w = Open(2, 2, false, true);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    w._play_on = true;
    w.ResumeAI();
    std::vector<int> activities;
    ASSERT_TRUE(PlayPhaseTicks(w, activities));
    ASSERT_EQ(engine.CurrentPhase(), DefensiveFirePhase);
    w.StopAI();
    engine.SetManual(0);
    engine.SetManual(1);
    _isai[0] = _isai[1] = false;
    w._play_on = false;
    w._advances.clear();

    ASSERT_TRUE(w.Commands().Run(AIMenu::ActivateCommand));
    activities.clear();
    ASSERT_TRUE(PlayPhaseTicks(w, activities));
    for (int activity : activities)
        EXPECT_EQ(activity, AIMenu::ActivityConductFire);
    EXPECT_TRUE(w._advances.empty());
    EXPECT_EQ(w.Activity(), AIMenu::ActivityMove);

    // In e-mail play the computer conducts the away player's defensive fire and ends the phase.
    w.SetMode(ModeEmail);
    w.SetSide(1 - engine.CurrentSide());
    engine._options |= AIMenu::PbemDefensiveFireRule;
    ASSERT_TRUE(w.PbemActsForRemote());
    ASSERT_TRUE(w.Commands().Run(AIMenu::ActivateCommand));
    ASSERT_TRUE(PlayPhaseTicks(w, activities));
    EXPECT_EQ(w._advances.size(), 1u);
    EXPECT_EQ(w.Activity(), AIMenu::ActivityMove);
}

// ---- the network guard

// Nothing of the side to move was played: no step runs, no action shows, the battle as before.
void ExpectUnplayed(AIWindow &w, const std::string &before)
{
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
    EXPECT_FALSE(w.ActionDialog()->isVisible());
    EXPECT_EQ(WriteText(*w.Engine()), before);
}

// Once the Confederacy, this computer's side, is to move, its computer opponent plays it.
void ExpectOwnSideToMoveIsPlayed(AIWindow &w)
{
    Control &engine = *w.Engine();
    for (int phase = 0; phase < 8 && engine.CurrentSide() == 0; ++phase) {
        if (engine.PhaseEndRecordsSides()) engine.SetSides();
        ASSERT_TRUE(engine.NextPhase());
    }
    ASSERT_EQ(engine.CurrentSide(), 1);
    w.ResumeAI();
    EXPECT_TRUE(w.HasTimer(AIMenu::StepTimer));
    w.StopAI();
}

TEST_F(AIMenuTest, ACallerNeverPlaysTheSideToMoveItHoldsAsAutomaticButPlaysItsOwn)
{
    AIWindow &w = OpenAwayFromTheTurn(ModeCaller);
    Control &engine = *w.Engine();
    ASSERT_EQ(engine.CurrentSide(), 0);
    const std::string before = WriteText(engine);
    w.ResumeAI();
    w.StartAI();
    ExpectUnplayed(w, before);

    // The caller's own side to move: its computer plays it.
    ExpectOwnSideToMoveIsPlayed(w);
}

TEST_F(AIMenuTest, AnEmailPlayerAwayFromTheTurnNeverPlaysTheOpponentsSideItHoldsAsAutomatic)
{
    // Both sides automatic, as a file from an opponent who gave his side to the computer
    // opponent leaves them; this computer plays the Confederacy, the Union is to move.
    AIWindow &w = OpenAwayFromTheTurn(ModeEmail);
    Control &engine = *w.Engine();
    ASSERT_EQ(engine.CurrentSide(), 0);
    ASSERT_NE(engine.CurrentPhase(), DefensiveFirePhase);
    ASSERT_FALSE(w.PbemActsForRemote());
    const std::string before = WriteText(engine);
    // Neither the resume nor the player giving his own side to the computer opponent once his
    // turn is over starts it for the side to move.
    w.ResumeAI();
    w.StartAI();
    ASSERT_TRUE(w.Commands().Run(AIMenu::FirstModeCommand + 1 * 4 + 2));
    ExpectUnplayed(w, before);

    // The own side to move: its computer plays it.
    ExpectOwnSideToMoveIsPlayed(w);
}

// ---- reaction fire

// The hexes of each side's units in the sample battle, for reaction fire between them.
HexCoord FirstHexOf(const Control &engine, int side)
{
    for (int x = 0; x < engine.Width(); ++x)
        for (int y = 0; y < engine.Height(); ++y)
            if (!engine._units[x][y].IsEmpty() && engine.HexSide(x, y) == side)
                return HexCoord(x, y);
    return HexCoord();
}

// A reaction shot made pending by hand: the first enemy stack fires at the first stack of the
// side to move, its first unit at the first unit there.
void PendShot(Control &engine)
{
    engine._from = FirstHexOf(engine, 1 - engine.CurrentSide());
    engine._to = FirstHexOf(engine, engine.CurrentSide());
    engine._firer_position = 1;
    engine._target_position = 1;
}

// A clock that moves on 40 ms at each reading, so that waits end without sleeping.
void FastClock()
{
    auto now = std::make_shared<std::uint64_t>(0);
    SetClockHook([now] { return *now += 40; });
}

struct ShotCase
{
    const char *_name;
    bool _ai_side;
    bool _message;      // a message stands on the map before the shot
    bool _show_hex;     // through the computer opponent's move callback
    const char *_waits; // the waits before and after the shot, in delays
};
const ShotCase ShotCases[] = {
    {"ManualMoveWithMessage", false, true, false, "1"},
    {"ManualMoveWithoutMessage", false, false, false, ""},
    {"ComputerMoveWithMessage", true, true, true, "1"},
    {"ComputerMoveWithoutMessage", true, false, true, "1"},
};

TEST_F(AIMenuTest, AReactionShotWaitsAsItsSideAndTheMapMessageSayAndSendsItsMessages)
{
    for (const ShotCase &c : ShotCases) {
        SCOPED_TRACE(c._name);
        AIWindow &w = Open(c._ai_side ? 2 : 0, 0);
        ASSERT_TRUE(SetOptionValue("onmap", 1));
        Control &engine = *w.Engine();
        // Distinct delays: the wait must be the side to move's.
        Global_Delay = 300;
        Global_IsAI = 200;
        const int delay = c._ai_side ? 200 : 300;
        FastClock();
        std::stringstream &log = LogToBuffer(w);
        // One shot only: the target is in no danger of another.
        PendShot(engine);
        const HexCoord target = engine._to;
        if (c._message) w.MapView()->SetHexMessage(String("Before"), target._x, target._y);
        if (c._show_hex)
            (*w.TripFireHook())();
        else
            w.ShowTripFire(true, false);
        const std::string codes = MessageCodes(log.str());
        ASSERT_FALSE(codes.empty());
        const std::string shot = c._show_hex ? "hfgglvB" : "fgglvB";
        ASSERT_EQ(codes.size() % shot.size(), 0u) << codes;
        for (size_t at = 0; at < codes.size(); at += shot.size())
            EXPECT_EQ(codes.substr(at, shot.size()), shot);
        const size_t shots = codes.size() / shot.size();
        // Before each shot after the first, and before the first as the case says; after the
        // last for the computer opponent's side.
        std::vector<int> expected;
        if (c._message && !c._ai_side) expected.push_back(delay);
        for (size_t i = 1; i < shots; ++i)
            expected.push_back(delay);
        if (c._ai_side) expected.push_back(delay);
        EXPECT_EQ(w._waits, expected) << shots << " shots";
        EXPECT_FALSE(engine.HasTripFire());
        // The shot at hex is current, its report on the map.
        EXPECT_EQ(w.MapView()->CurrentHex(), target);
        EXPECT_EQ(w.MapView()->HexMessageHex(), target);
        EXPECT_FALSE(w.MapView()->HexMessage().IsEmpty());
        _window.reset();
        SetClockHook(nullptr);
    }
}

// The hex of the item's counter; none when it is not on the map.
HexCoord HexOfItem(const Control &engine, const char *path)
{
    const Item *item = engine._ob.FindItem(path);
    for (int x = 0; x < engine.Width(); ++x)
        for (int y = 0; y < engine.Height(); ++y)
            for (const auto *node = engine._units[x][y].Head(); node != nullptr; node = node->_next)
                if (node->_value._item == item) return HexCoord(x, y);
    return HexCoord();
}

// Moves the enemy's stacks, one each, onto the free hexes around the hex; answers the first.
HexCoord Surround(Control &engine, HexCoord hex)
{
    const int enemy = 1 - engine.HexSide(hex._x, hex._y);
    std::vector<HexCoord> filled;
    const auto source = [&] {
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y)
                if (engine.HexSide(x, y) == enemy &&
                    std::find(filled.begin(), filled.end(), HexCoord(x, y)) == filled.end())
                    return HexCoord(x, y);
        return HexCoord();
    };
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord near;
        if (!engine.Neighbour(d, hex._x, hex._y, near) ||
            !engine._units[near._x][near._y].IsEmpty())
            continue;
        const HexCoord from = source();
        if (!engine.IsOnMap(from._x, from._y)) break;
        for (const auto *node = engine._units[from._x][from._y].Head(); node != nullptr;
             node = node->_next) {
            // Facing the hex, which is then in front of it.
            Counter counter = node->_value;
            counter._facing.FromNeighbour(near._x, near._y, hex._x, hex._y);
            engine.AddUnit(counter, near._x, near._y);
        }
        engine._units[from._x][from._y].Clear();
        filled.push_back(near);
    }
    return filled.empty() ? HexCoord() : filled.front();
}

// Marks every unit of the side not to move as having fired in reaction: none of them may fire.
std::vector<HexCoord> MarkEnemyReacted(Control &engine)
{
    std::vector<HexCoord> marked;
    const int enemy = 1 - engine.CurrentSide();
    for (int x = 0; x < engine.Width(); ++x)
        for (int y = 0; y < engine.Height(); ++y) {
            if (engine.HexSide(x, y) != enemy) continue;
            for (auto *node = engine._units[x][y].Head(); node != nullptr; node = node->_next)
                node->_value.SetFlags(CounterReactionFired);
            marked.emplace_back(x, y);
        }
    return marked;
}

bool HasReactionMark(const Control &engine, HexCoord hex)
{
    for (const auto *node = engine._units[hex._x][hex._y].Head(); node != nullptr;
         node = node->_next)
        if (node->_value.Has(CounterReactionFired)) return true;
    return false;
}

// A trip-wire test that draws no fire clears the reaction-fire marks around the mover: a change of
// the battle that the other computers learn of only by the hexes' messages, one 'g' per hex.
TEST_F(AIMenuTest, ATripWireTestThatClearsReactionMarksSendsEachClearedHex)
{
    AIWindow &w = Open(0, 0);
    Control &engine = *w.Engine();
    const int own = engine.CurrentSide();
    bool tested = false;
    for (int x = 0; x < engine.Width() && !tested; ++x)
        for (int y = 0; y < engine.Height() && !tested; ++y) {
            if (engine.HexSide(x, y) != own) continue;
            // The enemy next to the mover, in sight of it.
            if (!engine.IsOnMap(Surround(engine, HexCoord(x, y))._x, 0)) continue;
            const std::vector<HexCoord> marked = MarkEnemyReacted(engine);
            ASSERT_FALSE(marked.empty());
            std::stringstream &log = LogToBuffer(w);
            EXPECT_FALSE(w.CheckTripFire(x, y, false));
            std::vector<HexCoord> cleared;
            for (const HexCoord hex : marked)
                if (!HasReactionMark(engine, hex)) cleared.push_back(hex);
            // A mover the enemy cannot see is no test: no marks are touched.
            if (cleared.empty()) {
                EXPECT_EQ(log.str(), "");
                continue;
            }
            tested = true;
            std::istringstream records(log.str());
            std::string record;
            std::vector<std::string> sent;
            while (modem::ReadRecord(records, record) == modem::RecordRead::Record)
                sent.push_back(record);
            ASSERT_EQ(sent.size(), cleared.size()) << log.str();
            for (const HexCoord hex : cleared) {
                const std::string expected = modem::Texts(engine).HexContents(hex).front();
                EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end())
                    << hex._x << "," << hex._y;
            }
            // Taken once: a second test with nothing marked sends nothing.
            std::stringstream &again = LogToBuffer(w);
            EXPECT_FALSE(w.CheckTripFire(x, y, false));
            EXPECT_EQ(again.str(), "");
        }
    EXPECT_TRUE(tested) << "no hex of the side to move is seen by the enemy";
}

// The Union's 1.2.3 surrounded by the enemy, and the engine's reaction shot at it pending.
void PendReactionShotsAtSurrounded(Control &engine)
{
    const HexCoord target = HexOfItem(engine, "1.2.3");
    const HexCoord firer = Surround(engine, target);
    ASSERT_TRUE(engine.IsOnMap(firer._x, firer._y));
    engine._from = firer;
    engine._to = target;
    engine._firer_position = 1;
    engine._target_position = 1;
}

TEST_F(AIMenuTest, TheSecondReactionShotAlwaysWaits)
{
    // The target surrounded by the enemy: the seeds in turn until a sequence has two shots.
    for (unsigned seed = 1; seed < 30; ++seed) {
        AIWindow &w = Open(0, 0, false, false, false, seed);
        ASSERT_TRUE(SetOptionValue("onmap", 1));
        Control &engine = *w.Engine();
        Global_Delay = 300;
        FastClock();
        std::stringstream &log = LogToBuffer(w);
        ASSERT_NO_FATAL_FAILURE(PendReactionShotsAtSurrounded(engine));
        w.ShowTripFire(true, false);
        const size_t shots = MessageCodes(log.str()).size() / 6;
        if (shots < 2) {
            _window.reset();
            SetClockHook(nullptr);
            continue;
        }
        // No message stood on the map before the first shot: each later one waited.
        EXPECT_EQ(w._waits, std::vector<int>(shots - 1, 300)) << seed;
        return;
    }
    ADD_FAILURE() << "no seed gave two reaction shots";
}

// Input is let through between reaction shots, while the engine's step still holds the orders a
// change of mode frees: a side's mode chosen then takes effect once the shots are over.
TEST_F(AIMenuTest, AModeChosenBetweenReactionShotsWaitsForTheShotsToEnd)
{
    AIWindow &w = Open();
    Control &engine = *w.Engine();
    FastClock();
    ASSERT_NO_FATAL_FAILURE(PendReactionShotsAtSurrounded(engine));
    ASSERT_EQ(engine.SideAIMode(1), AI::ModeManual);
    int mode_when_chosen = -1;
    QTimer::singleShot(0, &w, [&] {
        EXPECT_TRUE(w.Commands().Run(AIMenu::FirstModeCommand + 1 * 4 + 2));
        mode_when_chosen = engine.SideAIMode(1);
    });
    w.ShowTripFire(true, false);
    ASSERT_NE(mode_when_chosen, -1) << "the shot let no input through";
    EXPECT_EQ(mode_when_chosen, AI::ModeManual);
    EXPECT_EQ(engine.SideAIMode(1), AI::ModeManual);
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.SideAIMode(1), AI::ModeAutomatic);
}

TEST_F(AIMenuTest, TheWaitBetweenShotsKeepsPaintingButRunsNothingElse)
{
    AIWindow &w = Open();
    QCoreApplication::processEvents();
    PaintCount counter;
    QWidget *view = w.MapView()->viewport();
    view->installEventFilter(&counter);
    bool timer_ran = false;
    QTimer::singleShot(0, &w, [&] { timer_ran = true; });
    view->update();
    FastClock();
    w.ActionWait(300);
    EXPECT_GT(counter._paints, 0);
    EXPECT_FALSE(timer_ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(timer_ran);
    view->removeEventFilter(&counter);
}

// ---- the mine hit

TEST_F(AIMenuTest, AMineHitShowsAtTheMineHexClearsItsMineAndResetsTheMineHex)
{
    AIWindow &w = Open();
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    std::stringstream &log = LogToBuffer(w);
    const HexCoord mine(5, 5);
    engine.SetHexFlags(mine._x, mine._y, HexMine);
    w.ShowMineHit();
    EXPECT_TRUE(log.str().empty()) << "no mine hex, nothing";
    _torpedo_hex = mine;
    w.ShowMineHit();
    EXPECT_EQ(std::string(w.MapView()->HexMessage().Text()), AIMenu::MineHitText);
    EXPECT_EQ(w.MapView()->HexMessageHex(), mine);
    EXPECT_FALSE(engine.TestHexFlags(mine._x, mine._y, HexMine));
    EXPECT_EQ(_torpedo_hex, HexCoord(-1, -1));
    EXPECT_EQ(MessageCodes(log.str()), "Dgv");
}

// ---- a computer-opponent move on the river: the gunboat's walk

// A river down one column of a clear map: the Confederate gunboat ("3") at its foot ordered to
// attack, and the one objective far up the river, which it heads for.
constexpr int RiverWidth = 12;
constexpr int RiverHeight = 24;
const HexCoord RiverStart(4, 20);
const HexCoord RiverObjective(4, 8);

void MakeRiver(Control &engine)
{
    std::istringstream in(WorldOB);
    _read_error = false;
    ASSERT_TRUE(engine._ob.Read(in));
    engine.Resize(RiverWidth, RiverHeight);
    engine.AllocateGrids();
    engine.AllocateTrail();
    engine.SetSide(1);
    engine.SetPhase(MovementPhase);
    engine.SetTurn(1);
    engine.SetLastTurn(10);
    engine._options = 0;
    Pdata &p = engine._pdata;
    UseWorldMoveRules(p);
    p._dawn_hour = 6;
    p._night_hour = 19;
    Date date = engine.GetDate();
    date._hour = 12;
    date._minute = 0;
    engine.SetDate(date);
    for (int y = 0; y < RiverHeight; ++y)
        engine.SetTerrain(RiverStart._x, y, TerrainWater);
    Counter boat(engine._ob.FindItem("3"));
    boat._facing = DirectionSet(DirectionUp);
    engine.AddUnit(boat, RiverStart._x, RiverStart._y);
    Objective &objective = engine._objectives[RiverObjective._x][RiverObjective._y];
    objective._owner = 0;
    objective._value = {10, 10};
    const Order order(engine._ob.FindItem("3"), OrderAttack, -1, -1, RiverStart._x, RiverStart._x,
                      RiverStart._y, RiverStart._y, Counter(), -1, -1, 0);
    ASSERT_TRUE(engine.Orders().AppendOrder(order, 1));
    engine.FirstOrder();
}

// "column row", as the messages write a hex.
std::string HexFields(HexCoord hex)
{
    return std::to_string(hex._x) + ' ' + std::to_string(hex._y);
}

class RiverTest : public AIMenuTest
{
protected:
    // The window on the river, the move activity of the boat's side, the dice seeded.
    AIWindow &OpenRiver(unsigned seed)
    {
        _window = std::make_unique<AIWindow>(false, 1);
        MakeRiver(*_window->Engine());
        EXPECT_TRUE(_window->Create());
        // The window's settings gave the battle their rules: the river's are none.
        _window->Engine()->_options = 0;
        Global_Delay = 0;
        Global_IsAI = 0;
        _window->resize(1000, 700);
        _window->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(SetOptionValue("onmap", 1));
        _window->SetActivity(AIMenu::ActivityMove);
        Seed(seed);
        return *_window;
    }

    // The messages of the log, each without its "|" and line end.
    static std::vector<std::string> Messages(const std::string &log)
    {
        std::vector<std::string> messages;
        size_t start = 0;
        for (size_t end = log.find("|\n"); end != std::string::npos; end = log.find("|\n", start)) {
            messages.push_back(log.substr(start, end - start));
            start = end + 2;
        }
        return messages;
    }
};

TEST_F(RiverTest, OneMoveStepSendsEachHexOfTheWalkPairedWithTheHexBefore)
{
    constexpr unsigned seed = 5;
    // The reference: the engine alone takes the same step and lists the hexes it touched.
    List<HexCoord> walk;
    {
        Control engine;
        MakeRiver(engine);
        Seed(seed);
        String text;
        (void)engine.MoveAI(text, walk);
        ASSERT_FALSE(text.IsEmpty());
    }
    ASSERT_GT(walk.Count(), 2);

    AIWindow &w = OpenRiver(seed);
    Control &engine = *w.Engine();
    std::stringstream &log = LogToBuffer(w);
    ASSERT_FALSE(w.CheckMove().IsEmpty());

    std::vector<std::string> expected;
    HexCoord previous(-1, -1);
    const modem::Texts texts(engine);
    for (const ListNode<HexCoord> *node = walk.Head(); node != nullptr; node = node->_next) {
        const HexCoord hex = node->_value;
        if (previous._x == -1) previous = hex;
        for (const std::string &text : texts.Move(previous, hex))
            expected.push_back(text);
        for (const std::string &text : texts.HexValue(hex))
            expected.push_back(text);
        previous = hex;
    }
    EXPECT_EQ(Messages(log.str()), expected);
    // One move message per hex of the walk, the first hex paired with itself.
    EXPECT_EQ(MessageCodes(log.str()), std::string(static_cast<size_t>(walk.Count()), 'x'));
    // The first names the start hex as from and to, the units there after the step on both.
    const std::string start_units = [&] {
        std::ostringstream out;
        engine.WriteHexUnits(out, RiverStart);
        return out.str();
    }();
    const std::string start = HexFields(RiverStart) + ' ' + start_units;
    ASSERT_FALSE(Messages(log.str()).empty());
    EXPECT_EQ(Messages(log.str()).front(), 'x' + start + ' ' + start);
    // The boat stands at the walk's end, shown there.
    const HexCoord end = walk.Get(0)->_value;
    EXPECT_EQ(HexOfItem(engine, "3"), end);
    EXPECT_EQ(w.MapView()->CurrentHex(), end);
}

TEST_F(RiverTest, AComputerOpponentMoveOntoAMineShowsTheHitAtTheMineHex)
{
    // The mine is one hex up the river, on the boat's way; whether it sinks the boat is the
    // dice's: the seeds in turn until both outcomes have been seen.
    const HexCoord mine(RiverStart._x, RiverStart._y - 1);
    bool sunk_seen = false;
    bool survived_seen = false;
    for (unsigned seed = 1; seed < 60 && !(sunk_seen && survived_seen); ++seed) {
        SCOPED_TRACE(seed);
        AIWindow &w = OpenRiver(seed);
        Control &engine = *w.Engine();
        engine.SetHexFlags(mine._x, mine._y, HexMine);
        std::stringstream &log = LogToBuffer(w);
        (void)w.CheckMove();
        const bool sunk = !engine.IsOnMap(HexOfItem(engine, "3")._x, HexOfItem(engine, "3")._y);
        const std::vector<std::string> messages = Messages(log.str());
        const std::string codes = MessageCodes(log.str());
        if (sunk) {
            sunk_seen = true;
            // The engine's report says it, the map shows it at the mine hex, the peers get the
            // explosion there, and the mine and the mine hex are gone.
            EXPECT_EQ(std::string(w.MapView()->HexMessage().Text()), AIMenu::MineHitText);
            EXPECT_EQ(w.MapView()->HexMessageHex(), mine);
            EXPECT_FALSE(engine.TestHexFlags(mine._x, mine._y, HexMine));
            EXPECT_EQ(_torpedo_hex, HexCoord(-1, -1));
            ASSERT_GE(codes.size(), 3u);
            EXPECT_EQ(codes.substr(codes.size() - 3), "Dgv") << codes;
            EXPECT_EQ(messages[messages.size() - 3], "D" + HexFields(mine));
            // No move beyond the mine was sent.
            const HexCoord beyond(mine._x, mine._y - 1);
            for (const std::string &message : messages)
                EXPECT_EQ(message.find(' ' + HexFields(beyond) + ' '), std::string::npos)
                    << message;
        } else {
            survived_seen = true;
            EXPECT_EQ(codes.find('D'), std::string::npos) << codes;
            EXPECT_NE(std::string(w.MapView()->HexMessage().Text()), AIMenu::MineHitText);
            EXPECT_EQ(_torpedo_hex, HexCoord(-1, -1));
        }
        _window.reset();
    }
    EXPECT_TRUE(sunk_seen);
    EXPECT_TRUE(survived_seen);
}

// ---- speeds and the pause

struct SpeedCase
{
    int _id;
    bool _ai_side;
    bool _replay;
    int _before[3]; // people, computer opponent, replay
    int _after[3];
};
const SpeedCase SpeedCases[] = {
    {1612, false, false, {0, 5, 6}, {1024, 5, 6}},
    {1612, false, false, {13626, 5, 6}, {18168, 5, 6}},
    {1612, false, false, {18168, 5, 6}, {18168, 5, 6}},
    {1610, false, false, {1, 5, 6}, {0, 5, 6}},
    {1610, true, false, {4, 1024, 6}, {4, 768, 6}},
    {1609, true, false, {4, 1024, 6}, {4, 0, 6}},
    {1611, false, true, {4, 5, 6}, {4, 5, 1024}},
    {1612, false, true, {4, 5, 0}, {4, 5, 1024}},
    {1613, false, false, {4, 500, 6}, {4, 0, 6}},
    {1614, false, false, {4, 1024, 6}, {4, 768, 6}},
    {1615, false, false, {4, 100, 6}, {4, 1024, 6}},
    {1616, false, false, {4, 0, 6}, {4, 1024, 6}},
    {1616, false, false, {4, 13626, 6}, {4, 18168, 6}},
    {1617, false, false, {4, 5, 600}, {4, 5, 0}},
    {1618, false, false, {4, 5, 1024}, {4, 5, 768}},
    {1619, false, false, {4, 5, 6}, {4, 5, 1024}},
    {1620, false, false, {4, 5, 16384}, {4, 5, 16384}},
    {1622, false, false, {4, 5, 6}, {0, 0, 0}},
    {1623, false, false, {4, 5, 6}, {1024, 1024, 1024}},
};

TEST_F(AIMenuTest, SpeedCommandsChangeTheirDelay)
{
    AIWindow &w = Open();
    for (const SpeedCase &c : SpeedCases) {
        SCOPED_TRACE(std::to_string(c._id) + " from " + std::to_string(c._before[0]) + " " +
                     std::to_string(c._before[1]) + " " + std::to_string(c._before[2]));
        _isai[0] = c._ai_side;
        _in_replay = c._replay;
        Global_Delay = c._before[0];
        Global_IsAI = c._before[1];
        Global_Delay_In_Replay = c._before[2];
        ASSERT_TRUE(w.Commands().Run(c._id));
        EXPECT_EQ(Global_Delay, c._after[0]);
        EXPECT_EQ(Global_IsAI, c._after[1]);
        EXPECT_EQ(Global_Delay_In_Replay, c._after[2]);
    }
    _in_replay = false;
    EXPECT_TRUE(_boxes.empty()) << "no confirmation unless asked for";
}

TEST_F(AIMenuTest, ShowAllSpeedsAndItsConfirmationAfterAChange)
{
    AIWindow &w = Open();
    std::vector<std::string> captions;
    SetMessageBoxHook([&](const char *text, const char *caption, int type) {
        _boxes += text;
        captions.emplace_back(caption);
        EXPECT_EQ(type, MB_OK);
        return IDOK;
    });
    Global_Delay = 1024;
    Global_IsAI = 0;
    Global_Delay_In_Replay = 18168;
    ASSERT_TRUE(w.Commands().Run(AIMenu::ShowAllSpeedsCommand));
    EXPECT_EQ(_boxes, "Game Action Delays (in milliseconds):\n\n"
                      "Player Turn\t\t\t1024  \n"
                      "AI Turn\t\t\t\t0     \n"
                      "Replay\t\t\t\t18168 \n\n"
                      "Smaller is faster, 0 is fastest, 1024 is default\n\n"
                      "At speeds faster than default, no sound");
    EXPECT_EQ(captions, std::vector<std::string>{AIMenu::SpeedsCaption});

    _boxes.clear();
    ASSERT_FALSE(IsOptionSet("confirmspeeds"));
    ASSERT_TRUE(w.Commands().Run(AIMenu::ConfirmSpeedChangesCommand));
    EXPECT_TRUE(IsOptionSet("confirmspeeds"));
    CommandUi update(AIMenu::ConfirmSpeedChangesCommand);
    ASSERT_TRUE(w.Commands().Update(update));
    EXPECT_EQ(update._checked, std::optional<bool>(true));
    ASSERT_TRUE(w.Commands().Run(AIMenu::AISlowDownCommand));
    EXPECT_NE(_boxes.find("AI Turn\t\t\t\t1024  \n"), std::string::npos) << _boxes;
}

TEST_F(AIMenuTest, PauseStopsTheComputerOpponentsStepAndUnpausingRearmsIt)
{
    AIWindow &w = Open(2, 0);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Global_IsAI = 1024;
    w.ResumeAI();
    ASSERT_TRUE(w.HasTimer(AIMenu::StepTimer));
    ASSERT_TRUE(w.Commands().Run(AIMenu::PauseCommand));
    EXPECT_TRUE(_in_pause);
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
    EXPECT_EQ(Status(), AIMenu::AIPausedText);
    ASSERT_TRUE(w.Commands().Run(AIMenu::PauseCommand));
    EXPECT_FALSE(_in_pause);
    EXPECT_TRUE(w.HasTimer(AIMenu::StepTimer));
    w.StopAI();
    // Without a step waiting, unpausing starts nothing.
    ASSERT_TRUE(w.Commands().Run(AIMenu::PauseCommand));
    ASSERT_TRUE(w.Commands().Run(AIMenu::PauseCommand));
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));

    // A side played by hand: the other text.
    _isai[0] = false;
    ASSERT_TRUE(w.Commands().Run(AIMenu::PauseCommand));
    EXPECT_EQ(Status(), AIMenu::GamePausedText);
    ASSERT_TRUE(w.Commands().Run(AIMenu::PauseCommand));
}

// ---- the step display and the Order Dialog in use

TEST_F(AIMenuTest, WithoutRunTheStepDisplayWaitsForStepAndCancelStopsTheTurnUntilActivate)
{
    AIWindow &w = Open(2, 0);
    ASSERT_TRUE(SetOptionValue("onmap", 0));
    Global_IsAI = 1024;
    AIAction &dialog = *w.ActionDialog();
    w.ResumeAI();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_FALSE(w.isEnabled());
    const int stage = w.Stage();
    const std::string text = dialog.Text().Text();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(w.Stage(), stage);
    EXPECT_EQ(dialog.TimerInterval(), -1);

    static_cast<QPushButton *>(FindControl(&dialog, AIAction::StepId))->click();
    EXPECT_TRUE(w.Stage() != stage || dialog.Text().Text() != text);
    EXPECT_TRUE(dialog.isVisible());

    const std::string battle = WriteText(*w.Engine());
    static_cast<QPushButton *>(FindControl(&dialog, AIAction::CancelId))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(w.isEnabled());
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(WriteText(*w.Engine()), battle);
    EXPECT_FALSE(dialog.isVisible());

    ASSERT_TRUE(w.Commands().Run(AIMenu::ActivateCommand));
    EXPECT_TRUE(dialog.isVisible());
}

// A screen reader presses Step through the button's accessible interface, which the window
// system does not hold back under a modal box as it holds back the mouse and the keys. Pressed so
// while a step's reaction "Fire Report" waits, it must wait for the report as a click does: the
// next step run inside the report's loop would leave the report disabled under a window that no
// input reaches. Once the report is answered, the turn goes on step by step.
TEST_F(AIMenuTest, AStepPressedThroughAccessibilityWhileAFireReportWaitsWaitsForTheReport)
{
    AIWindow &w = Open(2, 2, false, false, false, 11);
    ASSERT_TRUE(SetOptionValue("onmap", 0));
    Control &engine = *w.Engine();
    w._play_on = true;
    // Reports shown as boxes, and each step waiting for Step.
    Global_IsAI = 1024;
    // Which makes the steps wait between shots and the animations between frames: not here.
    FastClock();
    w._waiting = false;
    struct NoFrameWaits
    {
        NoFrameWaits()
            : _previous(SetFrameWaitHook([](int) {}))
        {}
        ~NoFrameWaits() { (void)SetFrameWaitHook(_previous); }
        FrameWaitHook _previous;
    } const no_frame_waits;
    AIAction &dialog = *w.ActionDialog();
    auto *step = qobject_cast<QPushButton *>(FindControl(&dialog, AIAction::StepId));
    ASSERT_NE(step, nullptr);
    bool pressed = false;
    bool report_takes_input = false;
    std::string battle_before;
    std::string battle_after;
    SetDialogHook(ReportDialog::OkTemplate, [&](QDialog &box) {
        if (pressed) return IDOK;
        pressed = true;
        battle_before = WriteText(engine);
        EXPECT_TRUE(PressAccessibly(*step));
        battle_after = WriteText(engine);
        const QWidget *ok = FindControl(&box, ReportDialog::OkId);
        report_takes_input = box.isEnabled() && ok != nullptr && ok->isEnabled();
        return IDOK;
    });
    w.ResumeAI();
    for (int i = 0; i < 4000 && !pressed && !w._ended; ++i) {
        ASSERT_TRUE(dialog.isVisible()) << "step " << i;
        step->click();
    }
    ASSERT_TRUE(pressed) << "no fire report in the battle";
    EXPECT_TRUE(battle_after == battle_before) << "a step ran inside the report";
    EXPECT_TRUE(report_takes_input) << "the report was left disabled";
    // The step the report came in ended as every step does: the display waits for Step, the
    // window disabled beneath it; and Step goes on.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_FALSE(w.isEnabled());
    const std::string waiting = WriteText(engine);
    const std::string text = dialog.Text().Text();
    for (int i = 0; i < 50 && WriteText(engine) == waiting && dialog.Text().Text() == text; ++i)
        step->click();
    EXPECT_TRUE(WriteText(engine) != waiting || dialog.Text().Text() != text);
}

TEST_F(AIMenuTest, EscapeStopsTheTurnOnTheMapUntilActivate)
{
    AIWindow &w = Open(2, 0);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    w.ResumeAI();
    ASSERT_TRUE(w.HasTimer(AIMenu::StepTimer));
    w.OnKeyDown(Qt::Key_Escape);
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
    const std::string battle = WriteText(*w.Engine());
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(WriteText(*w.Engine()), battle);
    ASSERT_TRUE(w.Commands().Run(AIMenu::ActivateCommand));
    EXPECT_TRUE(w.HasTimer(AIMenu::StepTimer));
    w.StopAI();
}

TEST_F(AIMenuTest, EscapeTypedOnTheMapThePanelOrTheWindowStopsTheTurn)
{
    AIWindow &w = Open(2, 0);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    // The key as the window system hands it over: to the widget that has the keyboard, and on to
    // its parents when that one leaves it.
    const std::vector<std::pair<const char *, QWidget *>> targets = {
        {"map", w.MapView()}, {"panel", w.Panel()}, {"window", &w}};
    for (const auto &[name, target] : targets) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(w.Commands().Run(AIMenu::ActivateCommand));
        ASSERT_TRUE(w.HasTimer(AIMenu::StepTimer));
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
        // Nothing moves after it, however long the window runs.
        const std::string battle = WriteText(*w.Engine());
        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(WriteText(*w.Engine()), battle);
    }
}

// A step's reaction shots let input through while timer 1 is not running: an Escape taken then
// must still stop the turn once the step is over, as it does between steps.
TEST_F(AIMenuTest, AnEscapeTakenDuringAStepsShotsStopsTheTurnOnceTheStepIsOver)
{
    AIWindow &w = Open(2, 2, false, false, false, 11);
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    w._play_on = true;
    w._stop_turn = 0;
    const auto phase_now = [&] {
        return std::make_tuple(TurnOf(engine), engine.CurrentSide(), engine.CurrentPhase());
    };
    std::optional<std::tuple<int, int, int>> escaped_in;
    w._on_wait = [&] {
        if (escaped_in) return;
        escaped_in = phase_now();
        w.OnKeyDown(Qt::Key_Escape);
        EXPECT_TRUE(w.StepDue()) << "the step is still under way";
    };
    w.ResumeAI();
    ASSERT_TRUE(RunUntil([&] { return escaped_in || w._ended; }, 4000000));
    ASSERT_TRUE(escaped_in) << "no reaction shot in the turn";
    ASSERT_EQ(phase_now(), *escaped_in) << "the step ended the phase";
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
    EXPECT_FALSE(w.StepDue());
    const std::string battle = WriteText(engine);
    for (int i = 0; i < 200; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(WriteText(engine), battle);
    EXPECT_EQ(phase_now(), *escaped_in);
    ASSERT_TRUE(w.Commands().Run(AIMenu::ActivateCommand));
    EXPECT_TRUE(w.StepDue());
    w.StopAI();
}

TEST_F(AIMenuTest, TheOrderDialogForAManualLeaderPlacesItsOrdersOnlyOnOk)
{
    AIWindow &w = Open();
    ASSERT_TRUE(SetOptionValue("onmap", 1));
    Control &engine = *w.Engine();
    // The Union's first leader is kept under the player's command.
    SetDialogHook(LeaderDialog::TemplateName, [](QDialog &dialog) {
        auto *list = static_cast<QListWidget *>(FindControl(&dialog, LeaderDialog::ListId));
        list->item(0)->setSelected(true);
        return IDOK;
    });
    ASSERT_TRUE(w.Commands().Run(AIMenu::FirstModeCommand + 1));
    ASSERT_EQ(engine.SideAIMode(0), AI::ModeCommanderControl);
    OrderDialog &orders = *w.Orders();
    ASSERT_TRUE(orders.IsActive());
    ASSERT_TRUE(orders.isVisible());
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
    ASSERT_NE(orders.SelectedOrder(), nullptr);

    // "No Order" changes the order, not the map's display or the objective field.
    orders.OnType(OrderAttack);
    const Order shown = w.MapView()->ShownOrder();
    EXPECT_EQ(shown._type, OrderAttack);
    auto *objective_field =
        static_cast<QLineEdit *>(FindControl(&orders, OrderDialog::ObjectiveId));
    const QString objective_text = objective_field->text();
    orders.OnType(OrderNone);
    EXPECT_EQ(orders.SelectedOrder()->_type, OrderNone);
    EXPECT_EQ(w.MapView()->ShownOrder()._type, OrderAttack);
    EXPECT_EQ(objective_field->text(), objective_text);
    // Nor does a right click give a No Order an objective.
    const HexCoord objective = orders.SelectedOrder()->_objective;
    orders.SetObjective(3, 3);
    EXPECT_EQ(orders.SelectedOrder()->_objective, objective);

    // Cancel: nothing placed, the turn does not start.
    const std::string battle = WriteText(engine);
    orders.OnCancel();
    EXPECT_FALSE(orders.IsActive());
    EXPECT_FALSE(orders.isVisible());
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(WriteText(engine), battle);
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));

    // OK: the orders placed and command 910 posted, which starts the turn.
    w.ResumeAI();
    ASSERT_TRUE(orders.IsActive());
    orders.OnType(OrderDefend);
    orders.OnOK();
    EXPECT_FALSE(orders.isVisible());
    EXPECT_NE(WriteText(engine), battle);
    EXPECT_FALSE(w.HasTimer(AIMenu::StepTimer));
    EXPECT_TRUE(RunUntil([&] { return w.HasTimer(AIMenu::StepTimer) || orders.IsActive(); }, 1000));
    w.StopAI();
}

} // namespace
