// The phase layer of the main window: advancing from phase to phase, each phase's start and end,
// and the end of the battle.

#include "zrk/PhaseM.h"

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/SplashDS.h"
#include "common/platform/CommandMap.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/Scroller.h"
#include "common/vulm/lib/Xc.h"
#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "src/Scenario/Scenario.h"
#include "zrk/ApplOptions.h"
#include "zrk/Zrk.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Carries the battle from one phase to the next. The Next command first settles who may act: a
// side the computer plays is handed to its layer, a player without command only reports that he is
// done, and otherwise AdvanceNext runs. That ends the old phase while the engine still stands in
// it, moves the engine on, then opens the new phase with its box or ends the battle. Requests to
// the computer opponent all pass through one virtual method.
constexpr int ManualMode = AI::ModeManual;
constexpr int AutomaticMode = AI::ModeAutomatic;

// Pauses edge scrolling in window-edge mode until Resume or the end of the scope, whichever
// comes first; Keep leaves the pause on after the scope (a side the computer opponent plays).
class PhasePause
{
public:
    // _paused also records that this object set the pause, so in other scrolling types neither
    // Resume nor the destructor touches the scroller.
    PhasePause()
        : _paused(_scrolling_type == 1)
    {
        if (_paused) XCScroller::PauseAutoScroll(true);
    }
    ~PhasePause() { Resume(); }
    PhasePause(const PhasePause &) = delete;
    PhasePause &operator=(const PhasePause &) = delete;
    void Resume()
    {
        if (_paused) XCScroller::PauseAutoScroll(false);
        _paused = false;
    }
    void Keep() { _paused = false; }

private:
    bool _paused;
};

} // namespace

// The box copies _test_mode as its auto-close setting here, so a later change of _test_mode does
// not reach it.
PhaseMenu::PhaseMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : StatusMenu(campaign_game, campaign_side, parent)
    , _phase_box(std::make_unique<PhaseDialog>(Engine(), this, _test_mode))
    , _error_log(RealPath(ErrorLogPath))
{
    CommandTable &table = _commands.AddLayer("PhaseMenu");
    table.On(NextPhaseCommand, this, &PhaseMenu::OnNext);
    table.On(NextTurnCommand, this, &PhaseMenu::OnNext);
}

// Defined here because the header only forward-declares XCSplashDS, and unique_ptr needs the full
// type to delete it.
PhaseMenu::~PhaseMenu() = default;

void PhaseMenu::RequestAI(AIRequest request)
{
    switch (request) {
    case AIRequest::Start:
        StartAI();
        break;
    case AIRequest::Stop:
        StopAI();
        break;
    case AIRequest::Activate:
        OnActivateAI();
        break;
    case AIRequest::DefaultSpeed:
        OnDefaultSpeedAI();
        break;
    case AIRequest::Resume:
        ResumeAI();
        break;
    }
}

// ---- Next

void PhaseMenu::OnNext()
{
    XC_TRACE(TraceLevel);
    Control &engine = *Engine();
    const int side = engine.CurrentSide();
    // An automatic side is refused even with local control, so the later test for a side that is
    // not manual never meets AutomaticMode.
    if (!(HasLocalControl() || PbemActsForRemote()) || engine.SideAIMode(side) == AutomaticMode) {
        ErrorMessage(RemoteRefusal);
        return;
    }
    if (Draw *view = ApplWindow::MapView()) {
        view->ClearRangeHighlight();
        view->ClearHighlight();
        view->RedrawAll();
    }
    if (engine.SideAIMode(side) != ManualMode || PbemActsForRemote()) {
        RequestAI(AIRequest::Start);
        return;
    }
    // An arrival box closed with OK ends this command, and the player must choose Next again to
    // advance; a cancelled box falls through to the steps below.
    if (engine.HasReinforcementsPending() && CheckArrived()) return;
    if (!CommanderHasControl()) {
        ModemPlayerDone();
        return;
    }
    if (ConfirmAdvance(IsOptionSet("ask") || IsPbemOrHotSeat())) AdvanceNext(true);
}

bool PhaseMenu::ConfirmAdvance(bool ask)
{
    if (!ask || _test_mode) return true;
    const PhasePause pause;
    return MessageBoxX(ConfirmText, ConfirmCaption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// ---- the chain

bool PhaseMenu::AdvanceNext(bool local)
{
    XC_TRACE(TraceLevel);
    if (!StatusMenu::AdvanceNext(local)) return false;
    // Must come before the engine's NextPhase, because EndOfPhase reads CurrentSide as the side
    // that has just moved.
    EndOfPhase();
    if (_phase_end_observer) _phase_end_observer(*this);
    if (local) ModemAdvance();
    // A cancelled phase box and the end of the battle both give false, just as a refusal by the
    // layer below does.
    if (Engine()->NextPhase()) return NewPhase();
    EndGame();
    return false;
}

void PhaseMenu::EndOfPhase()
{
    XC_TRACE(TraceLevel);
    Control &engine = *Engine();
    if (engine.PhaseEndRecordsSides()) engine.SetSides();
    if (AutoSaves(IsOptionSet("save"), engine.SideAIMode(engine.CurrentSide()), Mode(),
                  IsReplaying())) {
        SetFolder(SavesFolder.Text());
        OnFileSave();
    }
    ClearMessage();
    ClearOld();
    ClearMelee();
    ClearSelection();
}

bool PhaseMenu::NewPhase()
{
    XC_TRACE(TraceLevel);
    // The layers below take up the new phase first (the multi-player layer's waiting texts).
    (void)StatusMenu::NewPhase();
    Control &engine = *Engine();
    bool resume = true;
    // The file is looked for as every game file is: in the current folder, then at home.
    const std::string pass_folder =
        std::filesystem::exists(PassFileName) ? std::string() : _GameHomeDirectory;
    // For example, the text 5 followed by the letter of the side to move stops on turn 5 only,
    // while 0 or no number before the letter stops on every turn of that side.
    if (_test_mode && PassFileStopsAI(pass_folder, static_cast<const Phase &>(engine).Turn(),
                                      engine.CurrentSide())) {
        XC_LOG(LogToEngineLog, false, LogInfo, 1, "%s", AIStoppedLine);
        RequestAI(AIRequest::Stop);
        resume = false;
    }
    StartTurnTimer();
    ShowTitle();
    ClearMarks();
    SetModified(true);
    // A machine without command that does not act for the remote side skips engine.NewPhase and
    // what is sent from its results.
    if (!CommanderHasControl() && !PbemActsForRemote()) return StartOfPhase(resume);

    repaint();
    if (_error_log.Grown()) {
        XC_LOG(LogToEngineLog, _loglevel >= 3 || _test_mode, LogError, ErrorLogId, ErrorLogLine,
               ShownPath(_error_log.Path()).c_str());
        // The report may itself have written to the log.
        _error_log.Retake();
    }

    List<HexCoord> changed;
    List<HexCoord> redraw;
    List<Arrival> arrivals;
    List<int> releases;
    String report;
    {
        const XcWaitCursor wait;
        report = engine.NewPhase(changed, redraw, arrivals, releases);
        ShowTitle();
        const int side = engine.CurrentSide();
        if (Draw *view = ApplWindow::MapView()) {
            // With fog of war, ClearOld stands in for drawing the redraw list; the changed hexes
            // are drawn in both cases.
            if (engine.HasFogOfWar(side))
                ClearOld();
            else
                view->RedrawHexes(redraw);
            view->RedrawHexes(changed);
            view->RefreshPhaseHighlight();
        }
        RefreshCurrentHex();
        ModemPhaseStart(changed, arrivals, releases);
    }
    const int side = engine.CurrentSide();
    if (!report.IsEmpty()) {
        ModemCommandReport(report.Text());
        CommandReport(report.Text(), side);
    }
    // Has to precede StartOfPhase, which sends Resume and then reads the side's mode to decide
    // whether the scroll pause stays.
    if (PbemActsForRemote() && engine.SideAIMode(side) == ManualMode)
        RequestAI(AIRequest::Activate);
    return StartOfPhase(resume);
}

bool PhaseMenu::StartOfPhase(bool resume)
{
    XC_TRACE(TraceLevel);
    PhasePause pause;
    // A box still open from an earlier phase is accepted first, so that the one dialog object is
    // not run again inside its own modal loop.
    if (_phase_box->isVisible()) _phase_box->accept();
    const int phase = Engine()->CurrentPhase();
    SetMoveFireMode(phase == MovementPhase || phase == MeleePhase);
    const bool local = HasLocalControl();
    if (!local && Mode() == ModeEmail && !PbemActsForRemote()) return true;
    // Run is reached only in local play that is not continuous, so only there can Cancel stop the
    // start.
    if (local && !IsContinuous() && _phase_box->Run() != QDialog::Accepted) return false;
    if (resume) {
        Control &engine = *Engine();
        // A test run keeps the speed it was given: nobody reads the steps there, and at the
        // default speed every reaction fire would wait in a report box for a person.
        if (!_test_mode && Delay(engine.CurrentSide()) == 0 && !engine._on_map_results)
            RequestAI(AIRequest::DefaultSpeed);
        RequestAI(AIRequest::Resume);
        // While the computer opponent plays the side the map keeps still under it.
        if (engine.SideAIMode(engine.CurrentSide()) != ManualMode) pause.Keep();
    } else {
        pause.Keep();
    }
    return true;
}

bool PhaseMenu::Startup()
{
    XC_TRACE(TraceLevel);
    const PhasePause pause;
    if (!StatusMenu::Startup()) return false;
    const int phase = Engine()->CurrentPhase();
    SetMoveFireMode(phase == MovementPhase || phase == MeleePhase);
    _victory_splash.reset();
    PlayRandomMusic();
    // Unlike StartOfPhase, this shows the box in continuous play too, and Cancel makes the startup
    // fail.
    if (HasLocalControl()) return _phase_box->Run() == QDialog::Accepted;
    return true;
}

// ---- the end of the battle

void PhaseMenu::EndGame()
{
    XC_TRACE(TraceLevel);
    if (_end_game_observer) _end_game_observer(*this);
    Control &engine = *Engine();
    _game_ended = true;
    _in_pause = false;
    SetCompleted(true);
    // Both sides become manual and lose their fog of war before RedrawAll, so the final map is
    // drawn without fog for either.
    engine.SetManual(0);
    engine.SetManual(1);
    engine.SetFogOfWar(0, false);
    engine.SetFogOfWar(1, false);
    if (Draw *view = ApplWindow::MapView()) view->RedrawAll();
    RefreshCurrentHex();
    // The status line says the battle is over before the boxes of its end come up.
    ShowTitle();
    // A test run ends here with no boxes or victory picture; the flush hands the scenario name to
    // whatever reads the output at once.
    if (_test_mode) {
        OnFileExit();
        std::fputs(_scenario_name, stdout);
        std::fputs("\n", stdout);
        std::fflush(stdout);
        return;
    }
    {
        const PhasePause pause;
        (void)MessageBoxX(TimeLimitText, TimeLimitCaption, MB_OK);
    }
    VictoryScreen();
    OnVictory();
    EmailSave();
}

void PhaseMenu::VictoryScreen()
{
    XC_TRACE(TraceLevel);
    const Control &engine = *Engine();
    const VictoryShown shown = ShowVictory(engine.VictoryLevel(), engine._pdata._first_side);
    _campaign_result = shown._result;
    StopMusic();
    // Destroys the old picture before the next is made; the assignment alone would build the new
    // one while the old still existed.
    _victory_splash.reset();
    _victory_splash =
        MakeVictorySplash(shown, IsOptionSet("sound") || IsOptionSet("music"), SoundPlayer(), this);
}

void PhaseMenu::EmailSave()
{
    XC_TRACE(TraceLevel);
    if (HasLocalControl() || Mode() != ModeEmail || IsReplaying() || PbemActsForRemote()) return;
    {
        const PhasePause pause;
        (void)MessageBoxX(EmailEndText, EmailEndCaption, MB_OK);
    }
    SetFolder(SavesFolder.Text());
    OnFileSave();
    // The close is queued so that it runs from the event loop once EndGame and its callers have
    // returned, not in the middle of the phase change.
    if (IsCampaignGame())
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}
