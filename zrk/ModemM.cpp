// The multi-player layer of the main window: its modes, its session and who plays which side.

#include "zrk/ModemM.h"

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/Xc.h"
#include "zrk/ModemChat.h"
#include "zrk/ModemMulti.h"
#include "zrk/ModemText.h"

// Lays network, e-mail, hot-seat and recording play over the single-machine game of `OptionsMenu`.
// Menu commands pass through one dispatcher that starts or ends a mode, and `_mode` then steers
// the rest. Questions of control go to free functions, which judge by the snapshot `State()`
// builds, the player lists and the engine. A change in the battle goes out through a `Modem...`
// method, which turns it into texts; `SendOrLog` gives these to the session in network play and
// otherwise to the log. The end of a phase runs in two steps, `AdvanceNext` and then `NewPhase`,
// which share `_ended`.
ModemMenu::ModemMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : OptionsMenu(campaign_game, campaign_side, parent)
    , _report_dialog(std::make_unique<ReportDialog>(false))
    , _focus_callback(this, &ModemMenu::FocusSelectedOrg)
    , _assign_callback(this, &ModemMenu::AssignSelected)
    , _deassign_callback(this, &ModemMenu::DeassignSelected)
    , _promote_callback(this, &ModemMenu::PromoteSelected)
    , _switch_callback(this, &ModemMenu::SwitchSelected)
{
    CommandTable &table = _commands.AddLayer("ModemMenu");
    // Both handlers cover the whole id range, so a command added inside it arrives here at once,
    // but does nothing until `OnModesCommand` has a case for it.
    table.OnCommandRange(HostCommand, ScrollToEnemyCommand, [this](int id) { OnModesCommand(id); });
    table.OnUpdateRange(HostCommand, ScrollToEnemyCommand,
                        [this](CommandUi &update) { OnUpdateModes(update); });
    MakeServices();
}

ModemMenu::~ModemMenu()
{
    // The session is closed and dropped while the dialogs still exist. All of this happens in the
    // body because members and the base class are destroyed only after it, when the methods of
    // this class can no longer be relied on.
    if (_session) _session->Close();
    _session.reset();
    _comm_dialog.reset();
    _multi_dialog.reset();
    _report_dialog.reset();
}

// ---------------------------------------------------------------------------------------------
// The mode

ModemState ModemMenu::State() const
{
    // A fresh copy is filled on each call. It does not follow later changes, so ask again after
    // the mode, the side or the session has changed. Without a session the local id is 0.
    ModemState state;
    state._mode = _mode;
    state._side = _side;
    state._completed = _completed;
    state._replaying = IsReplaying();
    state._session = _session != nullptr;
    state._local_id = _session ? _session->OwnId() : 0;
    // Its word said while a box held its Commander's advance: nothing more is done in the phase
    // until the advance is applied.
    state._ending_phase = _phase_end.has_value() || (_said_early && _worded_waiting > 0);
    return state;
}

bool ModemMenu::IsNetworkMode() const
{
    // The leading `::` picks the free function; without it the lookup would stop at this method,
    // which takes no argument. The wrappers below do the same.
    return ::IsNetworkMode(_mode);
}
bool ModemMenu::IsLocalGame() const
{
    return ::IsLocalGame(_mode);
}
bool ModemMenu::IsPbemOrHotSeat() const
{
    return ::IsPbemOrHotSeat(_mode);
}
bool ModemMenu::HoldsGameState() const
{
    return ::HoldsGameState(_mode);
}
bool ModemMenu::IsReplaying() const
{
    return _replay != nullptr;
}

void ModemMenu::SetModified(bool flag)
{
    // A caller's window is not marked as modified, in keeping with `CanClose`, which lets a caller
    // leave without a question.
    if (_mode != ModeCaller) SetModifiedFlag(flag);
}

// ---------------------------------------------------------------------------------------------
// Control questions

bool ModemMenu::CommanderHasControl()
{
    return ::CommanderHasControl(State(), *Engine(), _players);
}

bool ModemMenu::IsCommander(int side) const
{
    return _players.IsCommander(side, _session ? _session->OwnId() : 0);
}

int64_t ModemMenu::CommandingPlayer(const Item *item) const
{
    return _players.CommandingPlayer(item);
}

bool ModemMenu::CommandsUnit(const Counter &counter) const
{
    return ::CommandsUnit(State(), _players, counter);
}

bool ModemMenu::CommandsHex(int x, int y) const
{
    return ::CommandsHex(State(), _players, *Engine(), x, y);
}

bool ModemMenu::CanCommandUnits(const int *selected, int count, int x, int y) const
{
    return ::CanCommandUnits(State(), _players, *Engine(), selected, count, x, y);
}

bool ModemMenu::PbemActsForRemote()
{
    return ::PbemActsForRemote(State(), *Engine());
}

// ---------------------------------------------------------------------------------------------
// The chain's operations

bool ModemMenu::CanClose()
{
    // A caller's battle is the host's, and a replay changes nothing of one's own.
    if (_mode == ModeCaller || IsReplaying()) return true;
    return OptionsMenu::CanClose();
}

bool ModemMenu::AdvanceNext(bool local)
{
    // Where phase ends are in use, an advance must find the gate open. `BeginPhaseEnd` may open it
    // at once, and the advance then goes on in this same call; otherwise false stops it here, and
    // it has to be asked for again once the gate is open.
    if (UsesPhaseEnds() && !_phase_end_open) {
        BeginPhaseEnd(local);
        if (!_phase_end_open) return false;
    }
    // The gate was open for this one advance.
    if (_phase_end_open) {
        // The mark of the phase being left is taken before `_phase_end` is reset, since it may be
        // stored there. With no phase end under way, the engine is asked, which must happen before
        // it moves on to the next phase.
        _ended = _phase_end ? _phase_end->_mark : modem::CurrentPhaseMark(*Engine());
        _phase_end.reset();
        _phase_end_open = false;
        // Texts held for a word that is no longer awaited (he is no player of the lists any
        // more) wait for the new phase with those set aside.
        for (auto &[player, texts] : _held) {
            // Each player's texts are moved in the order they came, so they keep their sequence
            // among themselves. `_held` is cleared afterwards because only emptied entries remain
            // in it.
            for (Inbound &text : texts)
                _set_aside.push_back(std::move(text));
        }
        _held.clear();
    }
    ClearDoneFlags();
    return true;
}

bool ModemMenu::NewPhase()
{
    // Texts that waited for the phase that has now begun are tried again, first in line.
    if (_ended) {
        // The ended phase is struck from each player's marks and remembered in `_ended_marks`.
        // That list is bounded: one mark is added at a time and the oldest is dropped when the
        // size passes `MaxPhaseMarks`.
        for (auto &[player, marks] : _passed)
            std::erase(marks, *_ended);
        _ended_marks.push_back(*_ended);
        if (_ended_marks.size() > MaxPhaseMarks) _ended_marks.pop_front();
        _ended.reset();
    }
    _said_early.reset();
    ReleaseSetAside();
    // The queued call runs from the event loop and not at this point, so no waiting text is
    // handled before control has passed to `OptionsMenu::NewPhase`. With `this` as its context, Qt
    // drops the call if the window is destroyed first.
    if (!_inbox.empty())
        QMetaObject::invokeMethod(this, [this] { DrainInbox(); }, Qt::QueuedConnection);
    return OptionsMenu::NewPhase();
}

String &ModemMenu::GetTitle(String &title)
{
    OptionsMenu::GetTitle(title);
    // A null suffix means the title stays as the base class has set it.
    if (const char *suffix = TitleSuffix(State(), Engine()->CurrentSide())) title += suffix;
    return title;
}

bool ModemMenu::HasLocalControl()
{
    return ::HasLocalControl(State(), *Engine());
}

bool ModemMenu::Startup()
{
    _players.ResetAssignments(0, Engine()->_ob);
    _players.ResetAssignments(1, Engine()->_ob);
    RemakeMultiDialog();
    StartTurnTimer();
    SizeSession();
    return OptionsMenu::Startup();
}

void ModemMenu::SignalKey()
{}

int ModemMenu::OnCreate()
{
    const int result = OptionsMenu::OnCreate();
    // When the base class fails with -1, the report dialog is not created, as it takes this window
    // as its parent.
    if (result == -1) return -1;
    _report_dialog->Create(ReportTemplate, this);
    return result;
}

void ModemMenu::OnTimer(int id)
{
    OptionsMenu::OnTimer(id);
    // Each timer fires once: whatever its id, it is stopped after the base class has seen the
    // tick. The stop must come before the two handlers, or it would kill a timer that a handler
    // has just started again under the same id.
    KillTimer(id);
    if (id == ReplayTimer) ReplayTimeout();
    if (id == TurnTimer) TurnTimeout();
}

// ---------------------------------------------------------------------------------------------
// The "Modes" menu

void ModemMenu::OnModesCommand(int id)
{
    // In a campaign game only the commands that switch the mode are refused; the others still
    // reach the dispatch below.
    if (IsCampaignGame() && IsModeSwitch(id)) {
        ErrorMessage(CampaignModeRefusal);
        return;
    }
    switch (id) {
    case HostCommand:
        OnModemServer();
        break;
    case CallerCommand:
        OnModemClient();
        break;
    case EmailCommand:
        OnModemEmail();
        break;
    case HotSeatCommand:
        OnModemHotSeat();
        break;
    case MultiCommand:
        OnModemMulti();
        break;
    case RecordCommand:
        OnModemRecord();
        break;
    case ResyncCommand:
        OnModemResync();
        break;
    case ScrollToEnemyCommand:
        OnScrollToEnemyAction();
        break;
    case CommCommand:
        OnModemComm();
        break;
    default:
        break;
    }
}

bool ModemMenu::LeaveForNewMode()
{
    // Leaving a recording asks nothing of its own, but the mode entered next empties the battle:
    // the player is asked first, as when leaving any other mode.
    if (_mode == ModeRecord && !CanClose()) return false;
    // Reached only when the player has not declined. The result of `ModemOff` is passed on, so a
    // caller must not enter the new mode on false.
    return ModemOff();
}

void ModemMenu::OnModemRecord()
{
    // The command is a toggle: chosen while recording, it ends the recording. A recording starts
    // only from `ModeOff`; in any other mode the player gets a message and nothing changes.
    if (_mode == ModeRecord) {
        ModemClose();
        return;
    }
    if (_mode != ModeOff) {
        ShowMessageBox(RecordRefusal, RecordRefusalTitle, MB_OK);
        return;
    }
    StartRecording();
}

void ModemMenu::OnModemResync()
{
    // A null result means that the resync is allowed; otherwise it is the text to show.
    if (const char *refusal = ResyncRefusal(_mode, _side, Engine()->CurrentSide())) {
        ErrorMessage(refusal);
        return;
    }
    SendAll();
    // Every receiver takes the battle up as after a load, each Commander holding his whole side
    // again; the lists here follow, or the computers would disagree on who commands what.
    if (!IsNetworkMode()) return;
    _players.ResetAssignments(0, Engine()->_ob);
    _players.ResetAssignments(1, Engine()->_ob);
    // Told only after both sides are reset, so that neither call sees one side new and the other
    // old.
    AssignmentsChanged();
    CommandedChanged();
}

void ModemMenu::OnScrollToEnemyAction()
{
    _scroll_to_enemy = !_scroll_to_enemy;
}

void ModemMenu::OnUpdateModes(CommandUi &update)
{
    // The commands left to the default, such as `ResyncCommand`, are single actions without an on
    // or off state, so they get no check mark.
    switch (update._id) {
    case HostCommand:
    case CallerCommand:
    case EmailCommand:
    case HotSeatCommand:
    case RecordCommand:
    case ScrollToEnemyCommand:
        update.SetCheck(IsModeCommandChecked(update._id, _mode, _scroll_to_enemy));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Sending

void ModemMenu::SendTo(unsigned id, const std::string &text)
{
    // The session answers nothing the sender could act on: there is no acknowledgement.
    if (!_session) return;
    // Only the start of the text is traced. A line end at index 5 gives 5 characters, unless
    // `MessageTraceLength` is smaller; with no line end, `find` returns the largest `size_t` and
    // the limit decides. `substr` copes with a text shorter than that.
    XC_DETAIL("to %u: %s", id,
              text.substr(0, std::min(text.find('\n'), MessageTraceLength)).c_str());
    (void)_session->SendTo(id, text.c_str());
}

void ModemMenu::SendOrLog(const std::vector<std::string> &texts)
{
    if (_mode == ModeOff) return;
    for (const std::string &text : texts) {
        if (IsNetworkMode())
            SendTo(0, text);
        else
            LogMessage(text);
    }
}

void ModemMenu::LogMessage(std::string_view text)
{
    if (!_log) return;
    *_log << text << "|\n";
    // Flushing after each message brings a write error to light here and not at some later
    // message. A failed stream stays failed, so `_log_failed` keeps the error from being reported
    // again for every message that follows.
    _log->flush();
    if (!*_log && !_log_failed) {
        _log_failed = true;
        (void)XC_FILE_ERROR(LogErrorId, _log_name, "file write error");
    }
}

void ModemMenu::ModemMove(int from_x, int from_y, int to_x, int to_y)
{
    // `SendOrLog` makes the same test, but testing here as well saves building the texts when no
    // one is to get them. The senders below follow this pattern.
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).Move({from_x, from_y}, {to_x, to_y}));
}

void ModemMenu::ModemHexUpdate(int x, int y)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).HexUpdate({x, y}));
}

void ModemMenu::ModemHexContents(int x, int y)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).HexContents({x, y}));
}

void ModemMenu::ModemHexData(int x, int y)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).HexData({x, y}));
}

void ModemMenu::ModemHexList(const List<HexCoord> &hexes)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).HexList(hexes));
}

void ModemMenu::ModemFire(int position, int from_x, int from_y, DirectionSet direction, int to_x,
                          int to_y)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).Fire(position, {from_x, from_y}, direction, {to_x, to_y}));
}

void ModemMenu::ModemMelee(int x, int y)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).Melee({x, y}));
}

void ModemMenu::ModemMeleeResult(int x, int y)
{
    if (_mode == ModeOff) return;
    // The hexes only: the confirmation sends the losses ('l', 'v') of every action.
    std::vector<std::string> texts = modem::Texts(*Engine()).Melee({x, y});
    // The first character tells the kind of a text. The test for an empty text must come first,
    // because `front()` on an empty string is undefined. A text starting with "l" is dropped, for
    // example, while one starting with a letter not named here stays.
    std::erase_if(texts, [](const std::string &text) {
        return text.empty() || text.front() == 'a' || text.front() == 'l' || text.front() == 'v';
    });
    SendOrLog(texts);
}

void ModemMenu::ModemExplosion(int x, int y)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).Explosion({x, y}));
}

void ModemMenu::ModemLosses()
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).Losses());
}

void ModemMenu::ModemHexValue(int x, int y)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).HexValue({x, y}));
}

void ModemMenu::ModemHexReport(const char *text, int x, int y)
{
    if (_mode == ModeOff) return;
    // A null text goes out as an empty one, so the hex is still reported.
    SendOrLog(modem::Texts::HexReport(text != nullptr ? text : "", {x, y}));
}

void ModemMenu::ModemCommandReport(const char *text)
{
    // An e-mail turn is read by the opponent only; the report is the mover's own.
    if (_mode == ModeOff || _mode == ModeEmail) return;
    SendOrLog(modem::Texts::CommandReport(_side, text != nullptr ? text : ""));
}

void ModemMenu::ModemUnitPositions(const List<Arrival> &arrivals)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts::UnitPositions(arrivals));
}

void ModemMenu::ModemReleases(const List<int> &released)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts::Releases(released));
}

void ModemMenu::ModemPlaceArrival(int position, int x, int y)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).PlaceArrival(position, {x, y}));
}

void ModemMenu::ModemNewPhase()
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).NewPhase());
}

void ModemMenu::ModemPhaseStart(const List<HexCoord> &changed, const List<Arrival> &arrivals,
                                const List<int> &released)
{
    if (_mode == ModeOff) return;
    SendOrLog(modem::Texts(*Engine()).PhaseStart(changed, arrivals, released));
}

void ModemMenu::ModemAdvance()
{
    // During a replay nothing is sent, so the advances being replayed are not sent or logged anew.
    if (_mode == ModeOff || IsReplaying()) return;
    // In network play the advance went out as the phase's end began.
    if (_advance_sent) {
        // The flag holds back one advance only. It is cleared as it is used, so the next advance
        // goes out here unless the flag has been set again.
        _advance_sent = false;
        return;
    }
    SendOrLog(modem::Texts::Advance());
}

void ModemMenu::ModemPlayerDone()
{
    // Whatever the mode, only a session has players to tell.
    if (!_session) return;
    const unsigned id = _session->OwnId();
    // The own list is marked as well as the message sent, both with the same id, so this computer
    // counts the player as done just as the others are told.
    _players.MarkDone(id, _players.SideOf(id));
    SendTo(0, modem::Texts::PlayerDone(id));
}

void ModemMenu::SendAll()
{
    if (_mode == ModeOff) return;
    // The cursor object lives to the end of the method, so it covers both building the texts of
    // the whole battle and handing them over.
    XcWaitCursor wait;
    SendOrLog(modem::Texts(*Engine()).All(_side));
}
