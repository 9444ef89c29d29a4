// The multi-player layer's message dispatcher: every received or replayed message is parsed whole,
// its sender checked in network play, applied to the engine by the Qt-free applier, and shown
// (redraws, effects, boxes). Received texts are applied one at a time in their order of arrival:
// a handler that waits or opens a box lets the window take further texts meanwhile, and those are
// queued behind it instead of being applied inside it.
#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerDP.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "zrk/ModemM.h"

#include <QTimer>

#include <algorithm>
#include <cctype>
#include <variant>

namespace {

// The code as the error log shows it: a printable character, or its number.
std::string CodeText(char code)
{
    const auto byte = static_cast<unsigned char>(code);
    if (std::isprint(byte) != 0) return std::string("'") + code + "'";
    return "#" + std::to_string(byte);
}

} // namespace

// What the applier asks the window to show.
class ModemMenu::WindowShow : public modem::View
{
public:
    explicit WindowShow(ModemMenu &window)
        : _window(window)
    {}

    void RefreshHex(HexCoord hex) override { _window.RedrawHexAndPanel(hex._x, hex._y); }
    void RedrawHex(HexCoord hex) override { _window._draw->RedrawHex(hex._x, hex._y); }
    void ShowActionHex(HexCoord hex) override { _window.ShowActionHex(hex._x, hex._y, false); }
    void RedrawFireLine() override { _window._draw->RedrawFireLine(); }
    void RedrawLine(HexCoord from, HexCoord to) override
    {
        _window._draw->RedrawLine(from._x, from._y, to._x, to._y);
    }
    void FireEffects(const Item *item, DirectionSet facing, HexCoord from, HexCoord to) override
    {
        _window.FireEffects(item, facing, from._x, from._y, to._x, to._y);
    }
    void MeleeEffects(HexCoord hex) override { _window.MeleeEffects(hex._x, hex._y); }
    void ExplosionEffects(HexCoord hex) override
    {
        _window.ExplosionEffects(nullptr, hex._x, hex._y);
    }
    void ObjectiveChanged(HexCoord hex) override
    {
        if (_window._draw->CurrentHex() == hex) _window._hex_info->SetHex(hex._x, hex._y);
    }

private:
    ModemMenu &_window;
};

modem::Receiver ModemMenu::ReceiverState() const
{
    modem::Receiver receiver;
    receiver._side = _side;
    receiver._same_side_as_host = _same_side_as_host;
    receiver._in_replay = IsReplaying();
    receiver._scroll_to_enemy = _scroll_to_enemy;
    receiver._shows_objectives = _draw == nullptr || _draw->ShowObjectives();
    receiver._local_id = LocalId();
    return receiver;
}

bool ModemMenu::IsHexSpotted(int x, int y) const
{
    WindowShow view(const_cast<ModemMenu &>(*this));
    return modem::Applier(*Engine(), view).IsHexSpotted({x, y});
}

bool ModemMenu::ShouldShowAction(int x, int y) const
{
    WindowShow view(const_cast<ModemMenu &>(*this));
    return modem::Applier(*Engine(), view).ShouldShowAction({x, y}, ReceiverState());
}

// ---------------------------------------------------------------------------------------------
// Ordered dispatch of received texts

void ModemMenu::QueueReceived(std::string text, unsigned sender)
{
    // A sender on his way out: what he still sends goes with him, unlogged.
    if (_dropping.count(sender) != 0) return;
    const auto found = _waiting.find(sender);
    const Waiting waiting = found == _waiting.end() ? Waiting{} : found->second;
    // What waits here is popped from the session at once, so the session's own cap on a sender's
    // unread texts is kept here as well: a box left open must not let a flood grow without end.
    if (waiting._bytes + text.size() > XCPeerDP::MaxUnreadBytesPerPlayer) {
        DropSender(sender, "sends more than the game takes in");
        return;
    }
    const bool chat = !text.empty() && text.front() == 'c';
    if (chat && waiting._chat_lines >= MaxChatWaiting) {
        LogBounded("a chat line from player " + std::to_string(sender) +
                   " dropped: too many of his lines wait to be shown");
        return;
    }
    Inbound inbound;
    inbound._text = std::move(text);
    inbound._sender = sender;
    Enqueue(std::move(inbound));
}

void ModemMenu::Enqueue(Inbound inbound)
{
    inbound._during_box = _news_box_up;
    if (inbound._event == Event::Text) {
        Waiting &waiting = _waiting[inbound._sender];
        waiting._bytes += inbound._text.size();
        if (!inbound._text.empty() && inbound._text.front() == 'c') ++waiting._chat_lines;
    }
    _inbox.push_back(std::move(inbound));
    DrainInbox();
}

ModemMenu::Inbound ModemMenu::TakeInbound()
{
    Inbound inbound = std::move(_inbox.front());
    _inbox.pop_front();
    if (inbound._event != Event::Text) return inbound;
    const auto waiting = _waiting.find(inbound._sender);
    if (waiting == _waiting.end()) return inbound;
    Waiting &left = waiting->second;
    left._bytes -= std::min(left._bytes, inbound._text.size());
    if (!inbound._text.empty() && inbound._text.front() == 'c' && left._chat_lines > 0)
        --left._chat_lines;
    if (left._bytes == 0 && left._chat_lines == 0) _waiting.erase(waiting);
    return inbound;
}

void ModemMenu::DrainInbox()
{
    // A text arriving while a handler runs waits for it to return; one arriving while the rest of
    // a backlog waits for the next turn of the event loop waits behind that backlog.
    if (_dispatching || _drain_pending) return;
    _dispatching = true;
    const auto budget_end = std::chrono::steady_clock::now() + DrainBudget;
    while (!_inbox.empty()) {
        if (std::chrono::steady_clock::now() >= budget_end) {
            _drain_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _drain_pending = false;
                    DrainInbox();
                },
                Qt::QueuedConnection);
            break;
        }
        const Inbound inbound = TakeInbound();
        // News that came while a box was up waited for it: it is shown after it, a few boxes at
        // most.
        const bool waited = _news_waited;
        _news_waited = inbound._during_box;
        ApplyInbound(inbound);
        _news_waited = waited;
    }
    _dispatching = false;
    // What came in may have changed the battle and with it what the commands can do.
    RequestCommandUpdate();
}

void ModemMenu::ApplyInbound(const Inbound &inbound)
{
    switch (inbound._event) {
    case Event::Text: {
        XC_DETAIL("from %u: %s", inbound._sender,
                  inbound._text.substr(0, std::min(inbound._text.find('\n'), MessageTraceLength))
                      .c_str());
        Verdict verdict = Verdict::Applied;
        (void)Dispatch(inbound, IsNetworkMode() && _session != nullptr, verdict);
        return;
    }
    case Event::Left:
        PlayerGone(inbound);
        return;
    case Event::NewHost:
        BecameHost(inbound);
        return;
    }
}

bool ModemMenu::SetAside(const Inbound &inbound, bool checked)
{
    if (_set_aside.size() >= MaxSetAside ||
        _set_aside_bytes + inbound._text.size() > MaxSetAsideBytes)
        return false;
    _set_aside.push_back(inbound);
    // One that failed its check gets one more try; one that only waited for its phase is checked
    // then for the first time.
    _set_aside.back()._retried = checked;
    _set_aside_bytes += inbound._text.size();
    return true;
}

void ModemMenu::ReleaseSetAside()
{
    if (_set_aside.empty()) return;
    // They arrived before everything still queued. One that waited for its phase unchecked is
    // checked now; one checked once already is refused if it fails again.
    while (!_set_aside.empty()) {
        _waiting[_set_aside.back()._sender]._bytes += _set_aside.back()._text.size();
        _inbox.push_front(std::move(_set_aside.back()));
        _set_aside.pop_back();
    }
    _set_aside_bytes = 0;
}

// ---------------------------------------------------------------------------------------------
// The ends of phases in network play

bool ModemMenu::UsesPhaseEnds() const
{
    return IsNetworkMode() && _session != nullptr && !IsReplaying();
}

void ModemMenu::BeginPhaseEnd(bool local)
{
    // Already waiting for this end: the advance runs once it is complete.
    if (_phase_end) return;
    PhaseEnd end;
    end._mark = modem::CurrentPhaseMark(*Engine());
    end._local = local;
    // The players of the side that moved who could act in the phase (its Commander, and those
    // holding organisations), as listed now: each says he has seen the end (the Commander by his
    // 'p') after everything he did in it.
    const int side = end._mark._side;
    if (side == 0 || side == 1) {
        ListIterator<MultiPlayer> it(_players.Side(side));
        bool commander = true;
        while (const ListNode<MultiPlayer> *node = it.Next()) {
            const MultiPlayer &player = node->_value;
            const bool acts = commander || player._organisations.Head() != nullptr;
            commander = false;
            if (acts && player._id != LocalId()) end._awaited.insert(player._id);
        }
    }
    if (local) {
        SendTo(0, modem::Texts::Advance().front());
        _advance_sent = true;
    } else {
        SendTo(0, modem::PhaseEndedText(end._mark));
    }
    _phase_end = std::move(end);
    _beginning_phase_end = true;
    CheckPhaseEnd();
    _beginning_phase_end = false;
    if (!_phase_end_open) StatusMessage(PhaseEndWait);
}

void ModemMenu::CheckPhaseEnd()
{
    if (!_phase_end || _phase_end_open) return;
    for (const unsigned player : _phase_end->_awaited) {
        const bool listed = _players.SideOf(player) >= 0;
        if (listed && !std::count(_passed[player].begin(), _passed[player].end(),
                                  _phase_end->_mark))
            return;
    }
    if (_beginning_phase_end) {
        _phase_end_open = true;
        return;
    }
    QMetaObject::invokeMethod(this, [this] { RunPhaseEnd(); }, Qt::QueuedConnection);
}

void ModemMenu::RunPhaseEnd()
{
    if (!_phase_end || _phase_end_open || !UsesPhaseEnds()) return;
    const bool local = _phase_end->_local;
    _phase_end_open = true;
    StatusMessage("");
    // The whole chain's advance, as when the end began: it goes through the gate now.
    (void)AdvanceNext(local);
    _phase_end_open = false;
}

void ModemMenu::NotePhaseEnded(unsigned player, const modem::PhaseMark &mark)
{
    std::deque<modem::PhaseMark> &marks = _passed[player];
    if (std::count(marks.begin(), marks.end(), mark) != 0) return;
    marks.push_back(mark);
    // A player is at most a phase or two ahead; words older than that are of no use.
    if (marks.size() > MaxPhaseMarks) marks.pop_front();
}

bool ModemMenu::IsAhead(unsigned player) const
{
    const auto marks = _passed.find(player);
    if (marks == _passed.end()) return false;
    const modem::PhaseMark now = modem::CurrentPhaseMark(*Engine());
    return std::count(marks->second.begin(), marks->second.end(), now) != 0;
}

bool ModemMenu::IsStranger(unsigned id) const
{
    return _session == nullptr || (id != _session->OwnId() && id != _session->HostId() &&
                                   _players.SideOf(id) < 0);
}

void ModemMenu::Refuse(char code, unsigned sender, const std::string &reason)
{
    LogBounded("message " + CodeText(code) + " from player " + std::to_string(sender) +
               " refused: " + reason);
    if (!_refusal_told) {
        _refusal_told = true;
        ErrorMessage(RejectNotice);
    }
    CountRefusal(sender);
}

void ModemMenu::CountRefusal(unsigned sender)
{
    if (_session == nullptr || sender == 0 || sender == _session->OwnId()) return;
    const auto now = std::chrono::steady_clock::now();
    Refusals &refusals = _refusals[sender];
    if (now >= refusals._period_end) refusals = Refusals{0, now + RefusalPeriod};
    if (++refusals._count < MaxRefusals) return;
    DropSender(sender, "its messages keep being refused");
}

void ModemMenu::DropSender(unsigned sender, const char *reason)
{
    if (_session == nullptr) return;
    // The host alone removes a player, from what reaches it; elsewhere only the host himself
    // can be left. Another player stays in the game here as everywhere: what of his does not fit
    // is left (his refused messages, a text beyond his share), the rest is taken as it comes.
    if (!_session->IsHost() && sender != _session->HostId()) {
        LogBounded("player " + std::to_string(sender) + " not dropped: " + reason +
                       "; the host alone removes a player",
                   _drop_log);
        return;
    }
    if (!_dropping.insert(sender).second) return;
    LogBounded("player " + std::to_string(sender) + " dropped: " + reason, _drop_log);
    // The host drops him for everyone; a caller leaving the host takes the host for gone.
    // Nothing more of his is taken here meanwhile.
    _session->DropPlayer(sender, reason);
    ForgetSender(sender);
}

void ModemMenu::ForgetSender(unsigned sender)
{
    // What he sent and is still waiting, here or for the next phase, would only be refused.
    const auto his = [sender](const Inbound &inbound) {
        return inbound._event == Event::Text && inbound._sender == sender;
    };
    std::erase_if(_inbox, his);
    for (const Inbound &held : _set_aside) {
        if (his(held)) _set_aside_bytes -= std::min(_set_aside_bytes, held._text.size());
    }
    std::erase_if(_set_aside, his);
    _waiting.erase(sender);
    _refusals.erase(sender);
}

void ModemMenu::LogBounded(const std::string &line)
{
    LogBounded(line, _bounded_log);
}

void ModemMenu::LogBounded(const std::string &line, LogBudget &budget)
{
    const auto now = LogBudget::Clock::now();
    if (const int more = budget.Overflow(now); more > 0) {
        XC_LOG(LogToErrorLog, false, LogWarning, ErrorId,
               "%d more lines about other players not written one by one", more);
    }
    if (budget.Take(now)) {
        XC_LOG(LogToErrorLog, false, LogWarning, ErrorId, "%s", line.c_str());
        return;
    }
    // The count is written once the period is over, even when nothing else comes.
    if (_bounded_flush_pending) return;
    _bounded_flush_pending = true;
    QTimer::singleShot(LogPeriod, this, [this] {
        _bounded_flush_pending = false;
        FlushBoundedLog();
    });
}

void ModemMenu::FlushBoundedLog()
{
    for (LogBudget *budget : {&_bounded_log, &_drop_log}) {
        if (const int more = budget->Flush(); more > 0) {
            XC_LOG(LogToErrorLog, false, LogWarning, ErrorId,
                   "%d more lines about other players not written one by one", more);
        }
    }
}

void ModemMenu::LogDroppedChat()
{
    if (_session != nullptr) {
        for (const auto &[sender, count] : _session->TakeDroppedTexts())
            _chat_dropped[sender] += count;
    }
    if (_chat_dropped.empty()) return;
    // One line per sender and period, with the count: a flood of lines makes a line of its own.
    const auto now = std::chrono::steady_clock::now();
    if (now < _chat_report_at) {
        if (!_chat_report_pending) {
            _chat_report_pending = true;
            QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   _chat_report_at - now + std::chrono::milliseconds(1)),
                               this, [this] {
                                   _chat_report_pending = false;
                                   LogDroppedChat();
                               });
        }
        return;
    }
    if (_chat_dropped.size() == 1) {
        XC_LOG(LogToErrorLog, false, LogWarning, ErrorId,
               "%zu chat lines from player %u dropped: he sends faster than anyone types",
               _chat_dropped.begin()->second, _chat_dropped.begin()->first);
    } else {
        size_t lines = 0;
        for (const auto &[sender, count] : _chat_dropped)
            lines += count;
        XC_LOG(LogToErrorLog, false, LogWarning, ErrorId,
               "%zu chat lines from %zu players dropped: they send faster than anyone types",
               lines, _chat_dropped.size());
    }
    _chat_dropped.clear();
    _chat_report_at = now + LogPeriod;
}

// ---------------------------------------------------------------------------------------------
// The dispatcher

modem::Outcome ModemMenu::ReadMessage(const std::string &text)
{
    const bool continues = _continues_replay;
    _continues_replay = true;
    Verdict verdict = Verdict::Applied;
    const modem::Outcome outcome = Dispatch({text, 0, false}, false, verdict);
    _continues_replay = continues;
    return outcome;
}

modem::Outcome ModemMenu::ApplyMessage(const std::string &text)
{
    const bool continues = _continues_replay;
    _continues_replay = false;
    Verdict verdict = Verdict::Applied;
    const modem::Outcome outcome = Dispatch({text, 0, false}, false, verdict);
    _continues_replay = continues;
    return outcome;
}

modem::Outcome ModemMenu::Finish(char code, modem::Outcome outcome)
{
    if (!_continues_replay) return outcome;
    switch (outcome) {
    case modem::Outcome::Continue:
        ContinueReplay(false);
        break;
    case modem::Outcome::Paced:
        ContinueReplay(true);
        break;
    case modem::Outcome::Reject:
        NackData();
        break;
    }
    (void)code;
    return outcome;
}

modem::Outcome ModemMenu::Dispatch(const Inbound &inbound, bool network, Verdict &verdict)
{
    XC_TRACE(TraceFrequent);
    verdict = Verdict::Applied;
    const std::string &text = inbound._text;
    const char code = text.empty() ? '\0' : text.front();
    if (network && code == modem::PhaseEndedCode) {
        modem::PhaseMark mark;
        if (IsStranger(inbound._sender) || inbound._sender == LocalId())
            Refuse(code, inbound._sender, "the sender is not a listed player");
        else if (!modem::ParsePhaseEnded(text, mark))
            Refuse(code, inbound._sender, "it names no phase");
        else {
            NotePhaseEnded(inbound._sender, mark);
            CheckPhaseEnd();
        }
        return modem::Outcome::Continue;
    }
    // What a player sends after his word that the phase played here has ended belongs to the
    // next phase: it waits for it, whatever it is (his chat lines excepted). One set aside once
    // already for failing its check is judged now.
    if (network && code != 'c' && !inbound._retried && IsAhead(inbound._sender)) {
        if (SetAside(inbound, false)) {
            verdict = Verdict::SetAside;
            return modem::Outcome::Continue;
        }
        Refuse(code, inbound._sender, "too many messages set aside");
        return Finish(code, modem::Outcome::Reject);
    }
    // A character that carries no operation: the next message at once. No player sends one, so
    // from a peer it counts as refused.
    if (!modem::IsOperationCode(code)) {
        if (network) Refuse(code, inbound._sender, "it carries no operation");
        return Finish(code, modem::Outcome::Continue);
    }

    Control &engine = *Engine();
    modem::Receiver receiver = ReceiverState();
    if (network) {
        // A joiner's first word is his join; a joiner who says anything else first is no player.
        if (code != 'e' && _session->IsHost() && IsStranger(inbound._sender)) {
            LogBounded("message " + CodeText(code) + " from player " +
                       std::to_string(inbound._sender) + " refused: he has not joined the game");
            DropSender(inbound._sender, "it spoke before joining the game");
            return Finish(code, modem::Outcome::Reject);
        }
        modem::Message parsed;
        std::string why;
        if (!modem::Parse(text, engine, parsed, why)) {
            Refuse(code, inbound._sender, why);
            return Finish(code, modem::Outcome::Reject);
        }
        const SenderCheck check = CheckSender(parsed, inbound._sender, _session->HostId(),
                                              _session->OwnId(), _players, engine);
        if (check._verdict == SenderVerdict::SetAside && !inbound._retried) {
            if (SetAside(inbound, true)) {
                verdict = Verdict::SetAside;
                return modem::Outcome::Continue;
            }
            Refuse(code, inbound._sender, check._reason + "; too many messages set aside");
            return Finish(code, modem::Outcome::Reject);
        }
        if (check._verdict != SenderVerdict::Accept) {
            Refuse(code, inbound._sender, check._reason);
            return Finish(code, modem::Outcome::Reject);
        }
        receiver._same_battle = check._same_battle;
        // A whole state from another player than the host keeps the receiver's own side: the
        // sender's side says where the sender plays, not where the receiver does.
        if (code == 's' && inbound._sender != _session->HostId()) {
            const int sender_side = std::get<modem::WholeStateFields>(parsed._fields)._side;
            receiver._same_side_as_host = sender_side == _side;
        }
    }

    WindowShow view(*this);
    modem::Applied done = modem::Applier(engine, view).Apply(text, receiver);
    if (done._outcome == modem::Outcome::Reject) {
        if (network) Refuse(code, inbound._sender, done._error);
        // The battle was read anew from what it was: the window takes it up as after a load,
        // for every item and counter it knew is new.
        if (done._restored) (void)Startup();
        return Finish(code, modem::Outcome::Reject);
    }
    if (done._modified) SetModified(true);
    const modem::Fields &fields = done._message._fields;

    switch (code) {
    case 's': {
        // A whole battle now, whatever was held before: one to draw and to save. A replay's
        // battle starts over: a replay watched before may have ended it.
        _game_ready = true;
        if (receiver._in_replay) {
            _game_ended = false;
            _completed = false;
        }
        if (done._swap_lists) SwapPlayerLists();
        if (done._side >= 0) _side = done._side;
        StartTurnTimer();
        const bool started = Startup();
        return Finish(code, started ? modem::Outcome::Continue : modem::Outcome::Reject);
    }
    case 'B': {
        const auto &report = std::get<modem::HexReportFields>(fields);
        ShowReport(report._text, report._hex);
        break;
    }
    case 'm':
        ShowReport(std::get<modem::TextFields>(fields)._text,
                   {engine.Width() / 2, engine.Height() / 2});
        break;
    case 'n': {
        const auto &report = std::get<modem::CommandReportFields>(fields);
        if (report._side == _side) CommandReport(report._text.c_str(), report._side);
        break;
    }
    case 'p': {
        // The Commander's advance is also his word that he has seen the phase end.
        if (network) NotePhaseEnded(inbound._sender, modem::CurrentPhaseMark(engine));
        const HexCoord message_hex = _draw->HexMessageHex();
        if (message_hex._x != -1 && message_hex._y != -1) PumpMessages(ReportTime());
        (void)AdvanceNext(false);
        break;
    }
    case 'k':
        _key = std::get<modem::TextFields>(fields)._text;
        (void)Finish(code, modem::Outcome::Continue);
        SignalKey();
        return modem::Outcome::Continue;
    case 'A':
        ReadTimer(std::get<modem::TimerFields>(fields));
        break;
    case 'c':
        ReadChat(std::get<modem::ChatFields>(fields));
        break;
    case 'z':
        ReadTimerWarning();
        break;
    case 'd': {
        // A player who has left since is not listed again.
        const auto &player = std::get<modem::PlayerFields>(fields);
        if (!network || player._id == LocalId() || _session->IsMember(player._id))
            Rules().ReadPlayer(player);
        break;
    }
    case 'e':
        // The joiner is who the session says sent it, whatever the text claims; one who has left
        // since is not listed.
        if (network && _session->IsMember(inbound._sender))
            Rules().ReadJoin(std::get<modem::PlayerFields>(fields), inbound._sender);
        break;
    case 'j':
        Rules().ReadPlayerDone(std::get<modem::PlayerIdFields>(fields));
        break;
    case 'q':
        Rules().ReadSwapSide();
        break;
    case 't':
        Rules().ReadAssign(std::get<modem::AssignFields>(fields));
        break;
    case 'u':
        Rules().ReadSwitch(std::get<modem::PlayerFields>(fields));
        break;
    case 'y':
        Rules().ReadPromote(std::get<modem::PromoteFields>(fields));
        break;
    default:
        break;
    }
    return Finish(code, done._outcome);
}

// ---------------------------------------------------------------------------------------------
// Reports

void ModemMenu::CancelReplayReports()
{
    _show_replay_reports = false;
    SetReportTime(0);
}

void ModemMenu::ShowReport(const std::string &text, HexCoord hex)
{
    if (text.find('\n') == std::string::npos) {
        _draw->SetHexMessage(String(text.c_str()), hex._x, hex._y);
        return;
    }
    if (IsNetworkMode()) {
        _report_dialog->SetText(text.c_str(), ReportCaption);
        return;
    }
    // E-mail and hot-seat turns, and replays, show their reports one box at a time.
    const bool replayed = _mode == ModeOff || IsPbemOrHotSeat();
    if (!replayed || !_show_replay_reports) return;
    ReportDialog box(ReportDialog::OkCancelTemplate, this, true);
    box.SetText(text.c_str(), ReportCaption);
    if (box.DoModal() != QDialog::Accepted) CancelReplayReports();
}
