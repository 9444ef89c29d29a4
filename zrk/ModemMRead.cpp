// The multi-player layer's message dispatcher: every received or replayed message is parsed whole,
// its sender checked in network play, applied to the engine by the Qt-free applier, and shown
// (redraws, effects, boxes). Received texts are applied one at a time in their order of arrival:
// a handler that waits or opens a box lets the window take further texts meanwhile, and those are
// queued behind it instead of being applied inside it.
// The command map comes before the engine's headers, which declare a function named like its
// update record.
// clang-format off
#include "zrk/ModemM.h"
// clang-format on

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerDP.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"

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
    _inbox.push_back({std::move(text), sender, false});
    DrainInbox();
}

void ModemMenu::DrainInbox()
{
    // A text arriving while a handler runs waits for it to return.
    if (_dispatching) return;
    _dispatching = true;
    while (!_inbox.empty()) {
        const Inbound inbound = std::move(_inbox.front());
        _inbox.pop_front();
        XC_DETAIL("from %u: %s", inbound._sender,
                  inbound._text.substr(0, std::min(inbound._text.find('\n'), MessageTraceLength))
                      .c_str());
        Verdict verdict = Verdict::Applied;
        (void)Dispatch(inbound, IsNetworkMode() && _session != nullptr, verdict);
    }
    _dispatching = false;
}

bool ModemMenu::SetAside(const Inbound &inbound)
{
    if (_set_aside.size() >= MaxSetAside ||
        _set_aside_bytes + inbound._text.size() > MaxSetAsideBytes)
        return false;
    _set_aside.push_back(inbound);
    _set_aside.back()._retried = true;
    _set_aside_bytes += inbound._text.size();
    return true;
}

void ModemMenu::ReleaseSetAside()
{
    if (_set_aside.empty()) return;
    // They arrived before everything still queued.
    while (!_set_aside.empty()) {
        _inbox.push_front(std::move(_set_aside.back()));
        _set_aside.pop_back();
    }
    _set_aside_bytes = 0;
}

void ModemMenu::Refuse(char code, unsigned sender, const std::string &reason)
{
    XC_LOG(LogToErrorLog, false, LogWarning, ErrorId, "message %s from player %u refused: %s",
           CodeText(code).c_str(), sender, reason.c_str());
    if (_refusal_told) return;
    _refusal_told = true;
    ErrorMessage(RejectNotice);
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
    // A character that carries no operation: the next message at once.
    if (!modem::IsOperationCode(code)) return Finish(code, modem::Outcome::Continue);

    Control &engine = *Engine();
    modem::Receiver receiver = ReceiverState();
    if (network) {
        modem::Message parsed;
        std::string why;
        if (!modem::Parse(text, engine, parsed, why)) {
            Refuse(code, inbound._sender, why);
            return Finish(code, modem::Outcome::Reject);
        }
        // A player's later texts keep their place behind one of his that waits for its phase.
        for (const Inbound &held : _set_aside) {
            if (held._sender != inbound._sender) continue;
            Inbound behind = inbound;
            behind._retried = false;
            if (_set_aside.size() < MaxSetAside &&
                _set_aside_bytes + text.size() <= MaxSetAsideBytes) {
                _set_aside.push_back(std::move(behind));
                _set_aside_bytes += text.size();
                verdict = Verdict::SetAside;
                return modem::Outcome::Continue;
            }
            Refuse(code, inbound._sender, "too many messages set aside");
            return Finish(code, modem::Outcome::Reject);
        }
        const SenderCheck check = CheckSender(parsed, inbound._sender, _session->HostId(), _players,
                                              engine.CurrentSide());
        if (check._verdict == SenderVerdict::SetAside && !inbound._retried) {
            if (SetAside(inbound)) {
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
        const HexCoord message_hex = _draw->HexMessageHex();
        if (message_hex._x != -1 && message_hex._y != -1) PumpMessages(ReportTime());
        (void)AdvanceNext(false);
        // Texts set aside for the phase that has now begun are tried again, first in line.
        ReleaseSetAside();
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
    case 'd':
        Rules().ReadPlayer(std::get<modem::PlayerFields>(fields));
        break;
    case 'e':
        // The joiner is who the session says sent it, whatever the text claims.
        if (network) Rules().ReadJoin(std::get<modem::PlayerFields>(fields), inbound._sender);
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
