// The computer-opponent layer of the main window: its menu, and playing the opponent's actions step
// by step through the window.

#include "zrk/AIM.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/Xc.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Direction.h"
#include "src/Base/Misc.h"
#include "zrk/ScrollPause.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// The report mode of the step display around reaction fire: its Run flag as continuous mode and
// the action delay as the reports' auto-close time.
class ReportMode
{
public:
    // Pushing in the constructor and popping in the destructor keeps the window's report modes
    // balanced on every way out of a scope. A null dialog is allowed and counts as not running.
    ReportMode(ApplWindow &window, AIAction *dialog, int side)
        : _window(window)
    {
        _window.PushReportMode(dialog, dialog != nullptr && dialog->IsRunning(), Delay(side));
    }
    ~ReportMode() { _window.PopReportMode(); }
    // A copy would pop the same report mode a second time, so copying is ruled out.
    ReportMode(const ReportMode &) = delete;
    ReportMode &operator=(const ReportMode &) = delete;

private:
    ApplWindow &_window;
};

// The one default that SpeedResult and OnDefaultSpeedAI write into the delay globals.
constexpr int DefaultDelay = AIAction::DefaultDelay;
// The wait between shots sleeps in slices this long, painting in between.
constexpr int WaitSlice = 10;

// The three delays before and after a speed change, at log level 2 and above.
void LogSpeeds(const XCSourceLocation &where, int side)
{
    // The side is range-checked before it indexes _isai, so a side other than 0 or 1 is logged as
    // false instead of reading outside the array.
    if (_loglevel < 2) return;
    const bool isai = (side == 0 || side == 1) && _isai[side];
    XCDetail(where, "_isai %s, _in_replay %s, delay %d, Global_IsAI %d, Global_Delay_In_Replay %d",
             isai ? "true" : "false", _in_replay ? "true" : "false", Global_Delay, Global_IsAI,
             Global_Delay_In_Replay);
}

// Guard for coordinates that may still hold the (-1, -1) used here for "no hex". The steps test
// with it before drawing, sending or asking about a hex that may not have been chosen.
bool IsHex(const Control &engine, HexCoord hex)
{
    return engine.IsOnMap(hex._x, hex._y);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

AIMenu::AIMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : ModemMenu(campaign_game, campaign_side, parent)
    , _stage(StageShown)
    , _activity(ActivityMove)
    , _action_hex(-1, -1)
    , _wait_cursor(Qt::WaitCursor)
    , _step_cursor(cursor())
    , _target_hex(-1, -1)
    , _trip_fire_hook(this, &AIMenu::TripFireCallback)
    , _paused_step(false)
{
    XC_TRACE(TraceConstructor);
    // From here on the engine can report reaction fire through TripFireCallback. The hook is a
    // member of this object, so the pointer must be taken back before the object goes, which the
    // destructor does.
    _engine->_hook = &_trip_fire_hook;

    CommandTable &table = _commands.AddLayer("AIMenu");
    table.OnCommandRange(FirstModeCommand, LastModeCommand, [this](int id) { OnModeCommand(id); });
    table.OnUpdateRange(FirstModeCommand, LastModeCommand,
                        [this](CommandUi &update) { OnUpdateAI(update); });
    table.On(AdvantageCommand, this, &AIMenu::OnAdvantage)
        .On(AdfCommand, this, &AIMenu::OnSetADF)
        .On(ActivateCommand, this, &AIMenu::OnActivateAI);
    table.OnCommandRange(TopSpeedCommand, ReplaySlowDownCommand,
                         [this](int id) { OnSpeedCommand(id); });
    table.On(PauseCommand, this, &AIMenu::OnPause);
    table.OnCommandRange(TopSpeedAllCommand, DefaultSpeedAllCommand,
                         [this](int id) { OnSpeedCommand(id); });
    table.On(ShowAllSpeedsCommand, this, &AIMenu::OnShowAllSpeeds)
        .On(ConfirmSpeedChangesCommand, this, &AIMenu::OnConfirmSpeeds);
}

AIMenu::~AIMenu()
{
    XC_TRACE(TraceConstructor);
    // The engine outlives this layer: it must not call back into it.
    if (_engine && _engine->_hook == &_trip_fire_hook) _engine->_hook = nullptr;
    // Both dialogs hold callbacks into this object, so they are released while its members are
    // still whole.
    _action_dialog.reset();
    _order_dialog.reset();
}

// ---------------------------------------------------------------------------------------------
// The chain

void AIMenu::MakeDialogs()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    ModemMenu::MakeDialogs();
    // The dialog gets AICallback as its way to run the next step. CheckAI and ShowStepReport set
    // no timer when results are not shown on the map, so in that mode the step sequence depends on
    // this callback.
    _action_dialog = std::make_unique<AIAction>(
        AIAction::TemplateName, this,
        std::make_unique<ClassCallbackk<AIMenu>>(this, &AIMenu::AICallback),
        std::make_unique<ClassCallbackk<AIMenu>>(this, &AIMenu::ClearActionMarks));
    _order_dialog = std::make_unique<OrderDialog>(
        OrderDialog::TemplateName, this, _engine.get(),
        std::make_unique<ClassCallbackk<AIMenu>>(this, &AIMenu::ShowOrderOnMap),
        std::make_unique<ClassCallbackk<AIMenu>>(this, &AIMenu::ApplyOrders));
}

// Takes down in the opposite order to MakeDialogs: this layer's dialogs first, the base's after
// them. With both pointers null StartAI returns at once, so no step starts between here and the
// next MakeDialogs.
void AIMenu::DestroyDialogs()
{
    XC_TRACE(TraceLevel);
    _action_dialog.reset();
    _order_dialog.reset();
    ModemMenu::DestroyDialogs();
}

void AIMenu::ClearSelection()
{
    ModemMenu::ClearSelection();
    // The order dialog exists only between MakeDialogs and DestroyDialogs, hence the test. CheckAI
    // calls this method too, so every newly chosen action also hides the order dialog.
    if (_order_dialog) _order_dialog->hide();
}

void AIMenu::OnKeyDown(int key)
{
    ModemMenu::OnKeyDown(key);
    if (key == Qt::Key_Escape) StopAI();
}

void AIMenu::OnTimer(int id)
{
    ModemMenu::OnTimer(id);
    if (id != StepTimer) return;
    setCursor(_step_cursor);
    // The timer is killed before the step runs because the step usually sets it again for its
    // successor. Killing it afterwards would throw away that new timer and the opponent would
    // stand still.
    KillTimer(StepTimer);
    // A step redraws its hexes, their neighbours, the old and the new current hex, many of them
    // overlapping: each part is drawn once, before the window shows it.
    const StepShown shown(*this);
    // Declared after the StepShown so that it is destroyed first: the batch ends before
    // StepShown's destructor may call StopAI, which draws on its own.
    const MapDraw::RedrawBatch batch(*_draw);
    AICallback();
}

// ---------------------------------------------------------------------------------------------
// The "A/I" menu

AIMenu::StepRunning::StepRunning(AIMenu &menu)
    : _menu(menu)
{
    // A count and not a flag, because steps nest: AIOk calls CheckAI, and a move inside CheckAI
    // can reach ShowTripFire, and all three hold one of these.
    ++_menu._steps_running;
}

AIMenu::StepRunning::~StepRunning()
{
    // Inner steps just lower the count. The outermost one, bringing it to 0, hands over the mode
    // commands that OnModeCommand queued meanwhile.
    if (--_menu._steps_running > 0 || _menu._deferred_modes.empty()) return;
    // After the step has returned to the event loop, not from inside it.
    AIMenu *menu = &_menu;
    // The menu is also the timer's context object, so Qt drops the call if the menu is destroyed
    // before the event loop gets to it.
    QTimer::singleShot(0, menu, [menu] { menu->RunDeferredModes(); });
}

AIMenu::StepShown::StepShown(AIMenu &menu)
    : _menu(menu)
{
    // The outermost step forgets any earlier stop, so that only an Escape pressed during this step
    // is acted on at its end. A nested step, such as a StartAI reached from a tick that advances
    // the phase, must leave the note alone.
    if (_menu._steps_shown++ == 0) _menu._stopped_in_phase.reset();
}

AIMenu::StepShown::~StepShown()
{
    if (--_menu._steps_shown > 0 || !_menu._stopped_in_phase) return;
    // The stop holds for the turn, side and phase in which it was asked for. If Escape came in
    // phase 1 and the step then advanced to phase 2, the tuples differ and the new phase plays on;
    // if the phase is still 1, StopAI runs again and kills the timer the step has set.
    const bool same_phase = *_menu._stopped_in_phase == _menu.PhaseNow();
    _menu._stopped_in_phase.reset();
    // The step went on after the key and may have set the timer again.
    if (same_phase) _menu.StopAI();
}

std::tuple<int, int, int> AIMenu::PhaseNow() const
{
    return {_engine->Phase::Turn(), _engine->CurrentSide(), _engine->CurrentPhase()};
}

void AIMenu::RunDeferredModes()
{
    // A step begun since keeps them for its own end.
    if (_steps_running > 0) return;
    const std::vector<int> modes = std::move(_deferred_modes);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. Looping over the
    // local copy also lets OnModeCommand add to the member again without disturbing the loop.
    _deferred_modes.clear();
    for (const int id : modes)
        OnModeCommand(id);
}

void AIMenu::OnModeCommand(int id)
{
    XC_TRACE(TraceLevel);
    // Changing a side's mode under a running step would pull the plan from beneath it, and
    // ShowTripFire lets input in between shots. The command is therefore kept and replayed in
    // order by RunDeferredModes.
    if (_steps_running > 0) {
        _deferred_modes.push_back(id);
        return;
    }
    // The commands lie in blocks of four per side: manual, commander control, automatic, automatic
    // with fog of war. An id 6 above FirstModeCommand gives side 6 / 4 = 1 and kind 6 % 4 = 2, so
    // side 1 becomes automatic. OnUpdateAI splits ids the same way, and the two must stay in step.
    const int side = (id - FirstModeCommand) / 4;
    const int kind = (id - FirstModeCommand) % 4;
    const bool fog_command = kind == 3;
    // Outside a local game a player may change just the own side, and the fog of war kind is
    // refused for both sides.
    if (!IsLocalGame() && (fog_command || side != Side())) {
        ErrorMessage(SpecialModesRefusal);
        return;
    }
    switch (kind) {
    case 0:
        _engine->SetManual(side);
        break;
    case 1: {
        const EdgeScrollPause pause;
        LeaderDialog dialog(LeaderDialog::TemplateName, this, _engine.get(), side);
        (void)RunModal(dialog);
        // The choice counts however the dialog was closed.
        _engine->SetCommanderControl(side, dialog.Result());
        break;
    }
    case 2:
        _engine->SetAutomatic(side, false);
        break;
    default:
        _engine->SetAutomaticFOW(side);
        break;
    }
    // The window's own note of who plays the side, read by OnPause and LogSpeeds. It has to follow
    // every change made to the engine's mode above.
    _isai[side] = kind != 0;
    SetModified(true);
    _draw->RedrawAll();
    RefreshCurrentHex();
    // The status line tells whether the side to move is the computer opponent's.
    ShowTitle();
    // ResumeAI looks at the side to move, not at the side just changed. Setting the waiting side
    // to automatic during a manual side's turn therefore starts nothing.
    if (kind != 0) ResumeAI();
}

void AIMenu::OnUpdateAI(CommandUi &update)
{
    const int side = (update._id - FirstModeCommand) / 4;
    const int kind = (update._id - FirstModeCommand) % 4;
    // The check marks come from the engine and not from _isai, which cannot tell the three
    // computer modes apart. Automatic is split by the fog flag, so at most one of a side's four
    // entries is checked.
    const int mode = _engine->SideAIMode(side);
    const bool fog = _engine->HasFogOfWar(side);
    switch (kind) {
    case 0:
        update.SetCheck(mode == AI::ModeManual);
        break;
    case 1:
        update.SetCheck(mode == AI::ModeCommanderControl);
        break;
    case 2:
        update.SetCheck(mode == AI::ModeAutomatic && !fog);
        break;
    default:
        update.SetCheck(mode == AI::ModeAutomatic && fog);
        break;
    }
}

void AIMenu::OnAdvantage()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    AdvantageDialog dialog(AdvantageDialog::TemplateName, this, _engine->_advantage);
    if (RunModal(dialog) != QDialog::Accepted) return;
    // Tested after the dialog and not before it, so the current value can be looked at in any game
    // while a change is refused outside a local one.
    if (!IsLocalGame()) {
        ErrorMessage(AdvantageRefusal);
        return;
    }
    _engine->_advantage = dialog.Value();
    SetModified(true);
}

void AIMenu::OnSetADF()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    // Under play in phases these settings are open only when the defensive fire rule is on as
    // well; without play in phases this test lets them through.
    if ((_engine->_options & PlayInPhasesRule) != 0 &&
        (_engine->_options & PbemDefensiveFireRule) == 0) {
        ErrorMessage(AdfRuleRefusal);
        return;
    }
    if (!HasLocalControl()) {
        ErrorMessage(AdfRemoteRefusal);
        return;
    }
    // The values are kept per side, and the side to move is the one whose values are edited. It is
    // read once, so the values shown and the values stored belong to the same side.
    const int side = _engine->CurrentSide();
    ADFDialog dialog(ADFDialog::TemplateName, this, _engine->_adf_infantry[side],
                     _engine->_adf_artillery[side]);
    if (RunModal(dialog) != QDialog::Accepted) return;
    _engine->_adf_infantry[side] = dialog.Infantry();
    _engine->_adf_artillery[side] = dialog.Artillery();
    SetModified(true);
}

// ---------------------------------------------------------------------------------------------
// Activation, start and resumption

bool AIMenu::MayRunAI()
{
    // In a network game the right to run the opponent hangs on command alone; the e-mail case
    // below has its own test, and in the other modes nothing holds it back.
    if (IsNetworkMode()) return CommanderHasControl();
    // Away from the turn an e-mail player holds the opponent's side as the opponent's file left
    // it, often automatic: only the turn's own side, or the opponent's defensive fire this
    // computer conducts, is played here, never the opponent's turn.
    if (Mode() == ModeEmail) return HasLocalControl() || PbemActsForRemote();
    return true;
}

void AIMenu::OnActivateAI()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (!IsLocalGame() && !PbemActsForRemote()) {
        ErrorMessage(SpecialModesRefusal);
        return;
    }
    if (_in_pause) {
        ErrorMessage(PausedRefusal);
        return;
    }
    if (!MayRunAI()) return;
    _draw->ClearRangeHighlight();
    _draw->ClearHighlight();
    ClearMessage();
    if (_engine->SideAIMode(_engine->CurrentSide()) == AI::ModeManual) {
        // The computer conducts only this side's fire for the phase.
        _engine->ComputeEnemyDistances();
        _engine->PrimeOrders();
        // Set before StartAI because SetAIPhase leaves this activity as it is. The end of the fire
        // or StopAI sets it back to ActivityMove, so the next start follows the phase again.
        _activity = ActivityConductFire;
    }
    StartAI();
}

// The quiet counterpart of OnActivateAI: it shows no refusals and leaves a manual side alone,
// where OnActivateAI would conduct that side's fire.
void AIMenu::ResumeAI()
{
    XC_TRACE(TraceLevel);
    if (!MayRunAI()) return;
    if (_engine->SideAIMode(_engine->CurrentSide()) != AI::ModeManual) StartAI();
}

void AIMenu::SetAIPhase()
{
    if (_activity == ActivityConductFire) return;
    const int options = _engine->_options;
    const int phase = _engine->CurrentPhase();
    // Without play in phases one start covers the whole turn: NextActivity leads from the first
    // fire through move and fire to melee. The exception is phase 3 under the separate melee rule,
    // which begins at melee and so plays nothing else.
    if ((options & PlayInPhasesRule) == 0) {
        _activity =
            (options & SeparateMeleeRule) != 0 && phase == 3 ? ActivityMelee : ActivityFireFirst;
        return;
    }
    // With play in phases the phase fixes the single activity: 0 is movement, 3 is melee and any
    // other phase is fire.
    _activity = phase == 0 ? ActivityMove : phase == 3 ? ActivityMelee : ActivityFire;
}

void AIMenu::StartAI()
{
    XC_TRACE(TraceLevel);
    // The steps show themselves in the window's dialogs: none before the window is made.
    if (!_action_dialog || !_order_dialog || !MayRunAI()) return;
    SetAIPhase();
    Order order;
    List<Order> list;
    bool ask = false;
    {
        // The inner block ends the wait cursor before the order dialog can appear.
        const XcWaitCursor wait;
        ask = _engine->PlanOrders(order, list);
    }
    setCursor(_step_cursor);
    // When the plan needs the player's word, nothing is played yet. ApplyOrders hands the edited
    // orders to the engine and queues ActivateCommand, which brings control back through
    // OnActivateAI to this method.
    if (ask) {
        // The turn goes on when the dialog's OK posts command 910.
        _order_dialog->ShowOrders(order, list);
        return;
    }
    if (_draw->ShowAIOrders()) _draw->RedrawAll();
    // A step can let input in between shots, so Escape may arrive while CheckAI is still at work.
    // This guard repeats the stop at the end, after CheckAI has set its timer.
    const StepShown shown(*this);
    CheckAI();
}

bool AIMenu::NextActivity()
{
    // In phases each start has one activity, and the next one belongs to a later phase. Returning
    // false tells CheckAI that this side has finished.
    if ((_engine->_options & PlayInPhasesRule) != 0) return false;
    switch (_activity) {
    case ActivityFireFirst:
        _activity = ActivityMove;
        return true;
    case ActivityMove:
        _activity = ActivityFire;
        return true;
    case ActivityFire:
        _activity = ActivityMelee;
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// One step

void AIMenu::CheckAI()
{
    XC_TRACE(TraceLevel);
    // CheckAI chooses the next action and leaves a stage for AICallback: StageChosen when there is
    // an action, StageDone when there is none. A move has already been made by then, while fire
    // and melee are merely announced and are resolved later by AIOk.
    const StepRunning step(*this);
    const int side = _engine->CurrentSide();
    ClearOld();
    ClearMelee();
    ClearSelection();
    // Clearing redraws the whole view: only a message on the map needs it, and most steps (the
    // moves) leave none.
    if (!_draw->HexMessageHex().IsNone()) _draw->SetHexMessage(String(""), -1, -1);
    setCursor(_wait_cursor);

    String text;
    HexCoord hex(-1, -1);
    int unit = 0;
    // An empty text means that the current activity has nothing left to do, so the loop tries the
    // next one. With no fire left in a game without phases, ActivityFire gives way to
    // ActivityMelee; if that yields no text either, NextActivity returns false and the loop ends
    // with empty text.
    for (;;) {
        // Cleared on each pass so that a hex or unit from an activity that came to nothing is not
        // taken for the next one's.
        text = String("");
        hex = HexCoord(-1, -1);
        unit = 0;
        switch (_activity) {
        case ActivityMove:
            text = CheckMove();
            break;
        case ActivityFire:
        case ActivityConductFire:
            // The firing hex goes straight into _action_hex, which AIOk and the reaction fire
            // check use on later ticks. The target comes back in the local hex and is stored after
            // the loop.
            text = CheckFire(_action_hex, hex, unit, false);
            break;
        case ActivityMelee:
            // The melee hex is the action hex: the attackers around it draw reaction fire and
            // the melee is resolved there.
            (void)_engine->MeleeAI(text, _action_hex);
            hex = _action_hex;
            _draw->SetMeleeMarker(false);
            break;
        case ActivityFireFirst:
            text = CheckFire(_action_hex, hex, unit, true);
            break;
        default:
            break;
        }
        if (!text.IsEmpty() || !NextActivity()) break;
    }

    if (text.IsEmpty()) {
        _stage = StageDone;
        if (_engine->_on_map_results) {
            // The phase is not advanced here but on the next tick, when AICallback finds
            // StageDone. That leaves the last report on the map for one delay.
            SetTimer(StepTimer, Delay(side));
        } else {
            setCursor(_step_cursor);
            if (_action_dialog) _action_dialog->SetText(side, CompletedText);
        }
        return;
    }

    // Kept for the next tick, where AIOk passes it to FireOk as the target of the announced shot.
    _target_hex = hex;
    if (IsHex(*_engine, hex)) ShowActionHex(hex._x, hex._y, false);
    if (_activity == ActivityFire || _activity == ActivityConductFire ||
        _activity == ActivityFireFirst) {
        UnitFireEffects(_action_hex._x, _action_hex._y, unit, hex._x, hex._y);
        ModemFire(unit, _action_hex._x, _action_hex._y, _engine->_fire_to_direction, hex._x,
                  hex._y);
    } else if (_activity == ActivityMelee && IsHex(*_engine, hex)) {
        _draw->RedrawHexAndNeighbours(hex._x, hex._y);
        // A melee the player cannot see is neither played with effects nor announced to the other
        // computers. It is still resolved, and AIOk sends its result.
        if (_engine->IsHexVisible(hex._x, hex._y)) {
            MeleeEffects(hex._x, hex._y);
            ModemMelee(hex._x, hex._y);
            ModemHexReport(text.Text(), hex._x, hex._y);
        }
    }
    _stage = StageChosen;
    if (_engine->_on_map_results) {
        SetTimer(StepTimer, Delay(side));
    } else {
        setCursor(_step_cursor);
        if (_action_dialog) _action_dialog->SetText(side, text.Text());
    }
}

String AIMenu::CheckFire(HexCoord &from, HexCoord &to, int &unit, bool first)
{
    String text;
    // Printing the whole map costs more than most steps: only taken when messages go out.
    const bool sending = Mode() != ModeOff;
    const MapFingerprint before = sending ? Fingerprint(*_engine) : MapFingerprint{};
    (void)_engine->FireAI(text, from, to, unit, first);
    List<HexCoord> sent;
    if (IsHex(*_engine, from)) {
        _draw->RedrawFireLine();
        ModemHexContents(from._x, from._y);
        // This hex has just been sent, so it goes on the list that SendOtherChangedHexes skips.
        sent.Append(from);
    }
    if (sending) SendOtherChangedHexes(before, sent);
    return text;
}

String AIMenu::CheckMove()
{
    XC_TRACE(TraceLevel);
    const int side = _engine->CurrentSide();
    String text;
    List<HexCoord> hexes;
    // A step may change more than the hexes it lists (a formation changed before a walk that
    // found no way): the other computers learn of every changed hex. Nothing is sent without a
    // mode, and the prints are skipped then.
    const bool sending = Mode() != ModeOff;
    const MapFingerprint before = sending ? Fingerprint(*_engine) : MapFingerprint{};
    (void)_engine->MoveAI(text, hexes);

    HexCoord previous(-1, -1);
    for (const ListNode<HexCoord> *node = hexes.Head(); node != nullptr; node = node->_next) {
        const HexCoord hex = node->_value;
        // The first hex is its own predecessor. A path A, B, C is sent as A to A, A to B and B to
        // C, and a path of a single hex still produces one message.
        if (previous._x == -1) previous = hex;
        ModemMove(previous._x, previous._y, hex._x, hex._y);
        ModemHexValue(hex._x, hex._y);
        previous = hex;
    }
    // A group placed leaves the arrived groups of every computer, as a player's placement does.
    if (const int placed = _engine->PlacedArrival(); placed > 0 && hexes.Head() != nullptr)
        ModemPlaceArrival(placed, hexes.Head()->_value._x, hexes.Head()->_value._y);
    (void)_engine->TakeReactionMarksCleared();
    // Has to come before the list is shortened for display below, because the list tells which
    // hexes were already sent.
    if (sending) SendOtherChangedHexes(before, hexes);

    if (const ListNode<HexCoord> *head = hexes.Head()) {
        const HexCoord first = head->_value;
        const HexCoord last = hexes.Get(0)->_value;
        const bool first_shown = _engine->CanShowHex(first._x, first._y);
        const bool last_shown = _engine->CanShowHex(last._x, last._y);
        // The list is cut to what may be shown. With a visible start and a hidden end just the
        // start remains and is redrawn and marked; with both hidden the list is empty and the map
        // gives nothing away.
        if (!first_shown || !last_shown) {
            // A move out of the opponent's sight can neither be taken back nor shown whole.
            _engine->ClearUndo();
            hexes.Clear();
            if (first_shown)
                hexes.Append(first);
            else if (last_shown)
                hexes.Append(last);
        }
    }
    for (const ListNode<HexCoord> *node = hexes.Head(); node != nullptr; node = node->_next) {
        _draw->RedrawHex(node->_value._x, node->_value._y);
        RedrawAround(node->_value._x, node->_value._y, false);
    }
    if (const ListNode<HexCoord> *last = hexes.Get(0))
        ShowActionHex(last->_value._x, last->_value._y, false);
    if (!text.IsEmpty()) SetModified(true);

    {
        // Covers the mine report and the reaction fire drawn by the move, so both follow the step
        // dialog's run state and delay. The mine comes first and the fire after it.
        const ReportMode mode(*this, _action_dialog.get(), side);
        ShowMineHit();
        if (_engine->HasTripFire()) ShowTripFire(true, false);
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// The ticks

void AIMenu::AICallback()
{
    XC_TRACE(TraceLevel);
    const int side = _engine->CurrentSide();
    // Each tick does one stage. StageChosen resolves the announced action through AIOk, which
    // leaves StageShown after fire or melee; StageShown lets the enemy react and chooses again
    // through CheckAI; StageDone advances the game. For moves AIOk goes directly to CheckAI, so
    // they pass from StageChosen to StageChosen.
    switch (_stage) {
    case StageShown: {
        {
            const ReportMode mode(*this, _action_dialog.get(), side);
            // Reaction fire against a unit that has just fired. Melee is left out because its
            // attackers drew their fire in StageChosen, before the resolution.
            if (_activity != ActivityMelee && IsHex(*_engine, _action_hex))
                (void)CheckTripFire(_action_hex._x, _action_hex._y, true);
        }
        update();
        CheckAI();
        break;
    }
    case StageChosen:
        // The attackers stand around the melee hex, so each neighbour holding a committed attacker
        // is checked. This must precede AIOk: reaction fire has to strike before the melee is
        // resolved.
        if (_activity == ActivityMelee && IsHex(*_engine, _action_hex)) {
            const ReportMode mode(*this, _action_dialog.get(), side);
            for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
                HexCoord neighbour;
                if (_engine->Neighbour(d, _action_hex._x, _action_hex._y, neighbour) &&
                    IsHex(*_engine, neighbour) &&
                    _engine->HasCommittedAttacker(neighbour._x, neighbour._y))
                    (void)CheckTripFire(neighbour._x, neighbour._y, true);
            }
        }
        AIOk();
        break;
    case StageDone: {
        update();
        // Fire conducted for a manual side ends without advancing, since the rest of the phase
        // belongs to the player. Fire played here for a remote e-mail side does advance.
        const bool advance = _activity != ActivityConductFire || PbemActsForRemote();
        // Reset before the advance, whose new phase may start the computer opponent again.
        if (_activity == ActivityConductFire) _activity = ActivityMove;
        if (advance) (void)AdvanceNext(true);
        break;
    }
    default:
        break;
    }
}

void AIMenu::AIOk()
{
    XC_TRACE(TraceLevel);
    const StepRunning step(*this);
    const EdgeScrollPause pause;
    SetModified(true);
    // CheckMove carried the move out when it was chosen, so there is nothing to resolve and the
    // next action is sought at once.
    if (_activity == ActivityMove) {
        CheckAI();
        return;
    }
    const int side = _engine->CurrentSide();
    String report;
    // The report is placed at the melee hex or, for fire, at the target set further down.
    HexCoord at = _action_hex;
    if (_activity == ActivityMelee) {
        (void)_engine->MeleeOk(report, _action_hex);
        UpdateAfterMelee(_action_hex._x, _action_hex._y);
        // The melee was announced when chosen; its outcome exists only now, and the other
        // computers hold the battle only through messages.
        if (IsHex(*_engine, _action_hex)) ModemMeleeResult(_action_hex._x, _action_hex._y);
    } else {
        String detail;
        (void)_engine->FireOk(report, _action_hex, _target_hex, detail);
        _draw->RedrawLine(_action_hex._x, _action_hex._y, _target_hex._x, _target_hex._y);
        ShowFireLine(_action_hex._x, _action_hex._y, _target_hex._x, _target_hex._y);
        ModemHexData(_action_hex._x, _action_hex._y);
        ModemHexData(_target_hex._x, _target_hex._y);
        ModemHexReport(report.Text(), _target_hex._x, _target_hex._y);
        // Appended after the report was sent, so the other computers get it without the detail.
        // Under fog of war it is withheld here as well.
        if (!_engine->HasFogOfWar(side)) report += detail;
        at = _target_hex;
    }
    // The resolution spent ammunition and cost losses that the messages of the choice, sent
    // before it, could not carry.
    ModemLosses();
    _stage = StageShown;
    ShowStepReport(report, at);
}

void AIMenu::ShowStepReport(const String &report, HexCoord hex)
{
    const int side = _engine->CurrentSide();
    // On the map the timer brings the next step. In the dialog no timer is set, and the step waits
    // for AICallback to be called from there.
    if (_engine->_on_map_results) {
        _draw->SetHexMessage(report, hex._x, hex._y);
        SetTimer(StepTimer, Delay(side));
    } else {
        if (_action_dialog) _action_dialog->SetText(side, report.Text());
    }
}

void AIMenu::StopAI()
{
    XC_TRACE(TraceLevel);
    // Inside a shown step the timer killed below may be set again before the step returns. The
    // phase is noted so that StepShown's destructor can repeat the stop.
    if (_steps_shown > 0) _stopped_in_phase = PhaseNow();
    KillTimer(StepTimer);
    // Left standing, this activity would make SetAIPhase return early, and the next start would
    // conduct fire whatever the phase.
    if (_activity == ActivityConductFire) _activity = ActivityMove;
    ClearActionMarks();
}

void AIMenu::ClearActionMarks()
{
    XC_TRACE(TraceLevel);
    update();
    // The ends are copied before the engine's fields are cleared, because the redraw needs the old
    // line's place while the painting must no longer find a line there.
    const HexCoord from = _engine->_fire_from;
    const HexCoord to = _engine->_fire_to;
    _engine->_fire_from = HexCoord(-1, -1);
    _engine->_fire_to = HexCoord(-1, -1);
    _draw->RedrawLine(from._x, from._y, to._x, to._y);
    if (IsHex(*_engine, to)) _draw->RedrawHex(to._x, to._y);
    ClearMelee();
}

// ---------------------------------------------------------------------------------------------
// Orders of leaders under the player's command

void AIMenu::ApplyOrders()
{
    XC_TRACE(TraceLevel);
    const Order order = _order_dialog->MainOrder();
    const List<Order> list = _order_dialog->SubordinateOrders();
    // The orders must be with the engine before the queued command runs, since StartAI plans from
    // there.
    _engine->PlaceOrders(order, list);
    // The turn starts once the dialog has closed.
    QMetaObject::invokeMethod(
        this, [this] { (void)_commands.Run(ActivateCommand); }, Qt::QueuedConnection);
}

void AIMenu::ShowOrderOnMap()
{
    if (!_order_dialog->IsActive()) {
        update();
        _draw->ShowAIOrders(Order());
        return;
    }
    const Order *order = _order_dialog->SelectedOrder();
    if (order == nullptr) return;
    _draw->ShowAIOrders(*order);
    const HexCoord commander = order->_commander_hex;
    // The map scrolls to the commander only if the engine has an assessment of the order's
    // formation. The selection below does not depend on that: it prefers the objective and falls
    // back to the commander's hex.
    if (order->_formation != nullptr &&
        _engine->Orders().FindAssessment(order->_formation) != nullptr &&
        IsHex(*_engine, commander))
        _draw->ScrollToHex(commander._x, commander._y, false);
    const HexCoord objective = order->_objective;
    if (IsHex(*_engine, objective))
        SelectHex(objective._x, objective._y);
    else if (IsHex(*_engine, commander))
        SelectHex(commander._x, commander._y);
}

// ---------------------------------------------------------------------------------------------
// Reaction fire and the mine hit

bool AIMenu::CheckTripFire(int column, int row, bool select_units)
{
    XC_TRACE(TraceLevel);
    if (!_engine->IsOnMap(column, row)) return false;
    const bool fires = _engine->TripWire(column, row);
    // Sent before the result is looked at, because the check can clear marks even when nobody
    // fires.
    SendReactionMarksCleared();
    if (!fires) return false;
    ShowTripFire(select_units, false);
    return true;
}

void AIMenu::SendOtherChangedHexes(const MapFingerprint &before, List<HexCoord> sent)
{
    // The list is passed by value because the changed hexes are appended to this copy. The count
    // remembers where the already sent ones end: with 3 sent and 2 more changed the list has 5
    // entries, the first 3 are skipped and 2 go out. This relies on new entries being added at the
    // end.
    int known = 0;
    for (const ListNode<HexCoord> *node = sent.Head(); node != nullptr; node = node->_next)
        ++known;
    AppendChangedHexes(*_engine, before, Fingerprint(*_engine), sent);
    for (const ListNode<HexCoord> *node = sent.Head(); node != nullptr; node = node->_next) {
        if (known-- > 0) continue;
        ModemHexContents(node->_value._x, node->_value._y);
    }
}

void AIMenu::SendReactionMarksCleared()
{
    const List<HexCoord> cleared = _engine->TakeReactionMarksCleared();
    for (const ListNode<HexCoord> *node = cleared.Head(); node != nullptr; node = node->_next)
        ModemHexContents(node->_value._x, node->_value._y);
}

void AIMenu::TripFireCallback()
{
    // Reached from the engine through the hook set in the constructor. No selection is restored,
    // but the target hex is shown and sent first.
    ShowTripFire(false, true);
}

void AIMenu::ShowTripFire(bool select_units, bool show_hex)
{
    // Messages are pumped between shots, so a mode command can arrive in here. Counting as a
    // running step makes OnModeCommand defer it.
    const StepRunning step(*this);
    XC_TRACE(TraceLevel);
    const int side = _engine->CurrentSide();
    bool first = true;
    HexCoord target(-1, -1);
    do {
        if (!_engine->HasTripFire()) break;
        // True when a person moves the units; fire conducted for a manual side counts as the
        // computer's play.
        const bool manual_move =
            _engine->SideAIMode(side) == AI::ModeManual && _activity != ActivityConductFire;
        // For a person's move even the first shot waits if a message is on the map. In the
        // computer's play the first shot goes ahead, and from the second on the previous report
        // gets its delay.
        if (!_draw->HexMessage().IsEmpty() && (manual_move || !first)) {
            // The message already on the map stays readable for one delay.
            const XcWaitCursor wait;
            ActionWait(Delay(side));
        }
        _draw->SetHexMessage(String(""), -1, -1);
        // Firer, target and unit are copied before the shot is resolved, because drawing, messages
        // and the loop test still need them afterwards.
        const HexCoord from = _engine->_from;
        target = _engine->_to;
        const int unit = _engine->_firer_position;
        if (show_hex) {
            ShowActionHex(target._x, target._y, false);
            ModemHexData(target._x, target._y);
        }
        _draw->RedrawHex(from._x, from._y);
        UnitFireEffects(from._x, from._y, unit, target._x, target._y);
        String detail;
        String report = _engine->ResolveTripFire(detail);
        if (select_units) {
            // The selected positions are read from the hex display and selected again after the
            // shot, so the player's choice survives a change in the target hex.
            const std::vector<int> selection = _hex_info->SelectedIndices(MaxSelection);
            SelectUnits(target._x, target._y, selection.data(), static_cast<int>(selection.size()));
        }
        ShowFireLine(from._x, from._y, target._x, target._y);
        _draw->RedrawLine(from._x, from._y, target._x, target._y);
        ModemFire(unit, from._x, from._y, _engine->_fire_to_direction, target._x, target._y);
        ReportMessage(report.Text(), FireReportCaption, target._x, target._y);
        if (_engine->_on_map_results) {
            ModemHexReport(report.Text(), target._x, target._y);
        } else {
            String full = report;
            full += detail;
            ModemHexReport(full.Text(), target._x, target._y);
        }
        ClearOld();
        first = false;
        // Input and network texts that came during the shot are handled between shots.
        XcPumpMessages();
    } while (IsHex(*_engine, target) && _engine->TripWire(target._x, target._y));
    // The loop's own test calls TripWire once more after the last shot, so the marks are sent
    // after the loop to include what that call cleared.
    SendReactionMarksCleared();
    // Gives the last report its delay in the computer's play. A person moving units is not held
    // up; the wait comes only if another shot follows.
    if (_engine->SideAIMode(side) != AI::ModeManual || _activity == ActivityConductFire)
        ActionWait(Delay(side));
}

void AIMenu::ActionWait(int milliseconds)
{
    // At top speed the delay is 0 and the wait returns without painting.
    if (milliseconds <= 0) return;
    const std::uint64_t start = TickCount();
    for (;;) {
        const std::uint64_t passed = TickCount() - start;
        if (passed >= static_cast<std::uint64_t>(milliseconds)) break;
        // Only the window's repaints are let through: the map keeps drawing, nothing else runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        // Cannot wrap below zero, since the loop has already ended once the time passed reaches
        // the wait. A wait of 25 sleeps roughly 10, 10 and 5, so the last slice does not overrun
        // by design.
        const auto left = static_cast<std::uint64_t>(milliseconds) - passed;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min<std::uint64_t>(left, WaitSlice)));
    }
}

void AIMenu::ShowMineHit()
{
    // Works as a one-time notice: a valid hex means a hit still to be shown, and resetting it at
    // the end keeps the next step from showing it again.
    const HexCoord hex = _torpedo_hex;
    if (!IsHex(*_engine, hex)) return;
    _draw->SetHexMessage(String(MineHitText), hex._x, hex._y);
    ExplosionEffects(nullptr, hex._x, hex._y);
    ModemExplosion(hex._x, hex._y);
    _engine->ClearHexFlags(hex._x, hex._y, HexMine);
    // Redrawn after the flag is cleared, so the hex is painted without its mine.
    _draw->RedrawHex(hex._x, hex._y);
    _torpedo_hex = HexCoord(-1, -1);
}

// ---------------------------------------------------------------------------------------------
// Action speeds and the pause

int AIMenu::SpeedResult(int id, int before)
{
    // Top speed gives 0 and the default command DefaultDelay whatever the delay was; faster and
    // slower start from the delay passed in. An id outside these groups returns that delay
    // unchanged.
    switch (id) {
    case TopSpeedCommand:
    case AITopSpeedCommand:
    case ReplayTopSpeedCommand:
    case TopSpeedAllCommand:
        return 0;
    case SpeedUpCommand:
    case AISpeedUpCommand:
    case ReplaySpeedUpCommand:
        return AIAction::FasterDelay(before);
    case DefaultSpeedCommand:
    case AIDefaultSpeedCommand:
    case ReplayDefaultSpeedCommand:
    case DefaultSpeedAllCommand:
        return DefaultDelay;
    case SlowDownCommand:
    case AISlowDownCommand:
    case ReplaySlowDownCommand:
        return AIAction::SlowerDelay(before);
    default:
        return before;
    }
}

void AIMenu::OnSpeedCommand(int id)
{
    XC_TRACE(TraceLevel);
    const int side = _engine->CurrentSide();
    // The player's four commands go through the step dialog, which must exist by then. The
    // computer's and the replay's delays are set directly in their globals.
    switch (id) {
    case TopSpeedCommand:
        _action_dialog->TopSpeed(side);
        break;
    case SpeedUpCommand:
        _action_dialog->SpeedUp(side);
        break;
    case DefaultSpeedCommand:
        _action_dialog->DefaultSpeed(side);
        break;
    case SlowDownCommand:
        _action_dialog->SlowDown(side);
        break;
    case AIDefaultSpeedCommand:
        OnDefaultSpeedAI();
        break;
    default:
        LogSpeeds(XC_HERE, side);
        if (id >= AITopSpeedCommand && id <= AISlowDownCommand) {
            Global_IsAI = SpeedResult(id, Global_IsAI);
        } else if (id >= ReplayTopSpeedCommand && id <= ReplaySlowDownCommand) {
            Global_Delay_In_Replay = SpeedResult(id, Global_Delay_In_Replay);
        } else {
            // The commands for all speeds give 0 or DefaultDelay, neither of which depends on the
            // old value, so 0 can be passed. One result then goes to all three delays.
            const int value = SpeedResult(id, 0);
            Global_Delay = value;
            Global_IsAI = value;
            Global_Delay_In_Replay = value;
        }
        LogSpeeds(XC_HERE, side);
        break;
    }
    if (IsOptionSet("confirmspeeds")) OnShowAllSpeeds();
}

void AIMenu::OnDefaultSpeedAI()
{
    XC_TRACE(TraceLevel);
    const int side = _engine->CurrentSide();
    LogSpeeds(XC_HERE, side);
    Global_IsAI = DefaultDelay;
    LogSpeeds(XC_HERE, side);
}

std::string AIMenu::AllSpeedsText()
{
    char buffer[SpeedsTextSize + 1];
    // snprintf cuts the text to the buffer and always ends it with a null. The 1024 in the text is
    // written out and does not follow DefaultDelay, so a new default has to be entered here too.
    std::snprintf(buffer, sizeof buffer,
                  "Game Action Delays (in milliseconds):\n\nPlayer Turn\t\t\t%-6d\nAI "
                  "Turn\t\t\t\t%-6d\nReplay\t\t\t\t%-6d\n\nSmaller is faster, 0 is fastest, 1024 "
                  "is default\n\nAt speeds faster than default, no sound",
                  Global_Delay, Global_IsAI, Global_Delay_In_Replay);
    return buffer;
}

void AIMenu::OnShowAllSpeeds()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    (void)MessageBoxX(AllSpeedsText().c_str(), SpeedsCaption, MB_OK);
}

void AIMenu::OnConfirmSpeeds()
{
    XC_TRACE(TraceLevel);
    (void)ToggleOption("confirmspeeds");
}

void AIMenu::OnPause()
{
    XC_TRACE(TraceLevel);
    const bool was_paused = _in_pause;
    _in_pause = !_in_pause;
    const int side = _engine->CurrentSide();
    const bool ai_side = (side == 0 || side == 1) && _isai[side];
    if (was_paused) {
        // Only a turn that was waiting for its next step goes on.
        if (ai_side && _paused_step) SetTimer(StepTimer, Delay(side));
        _paused_step = false;
        ClearMessage();
        return;
    }
    if (ai_side) {
        // Asked before the timer is killed, since afterwards the answer would be lost and the
        // resume could not tell a waiting turn from an idle one.
        _paused_step = HasTimer(StepTimer);
        KillTimer(StepTimer);
        StatusMessage(AIPausedText);
    } else {
        StatusMessage(GamePausedText);
    }
}
