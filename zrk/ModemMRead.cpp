// The multi-player layer's message dispatcher: every received or replayed message is parsed whole,
// its sender checked in network play, applied to the engine by the Qt-free applier, and shown
// (redraws, effects, boxes). Received texts are applied one at a time in their order of arrival:
// a handler that waits or opens a box lets the window take further texts meanwhile, and those are
// queued behind it instead of being applied inside it. Only a chat line is shown at once, and a
// Commander's advance that comes under such a box may bring this computer's word at once.
#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerDP.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "zrk/ModemM.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <string_view>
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
    if (waiting._bytes + text.size() > SessionCaps(sender)._unread) {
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
    if (_dispatching && TakeDuringBox(inbound)) return;
    Enqueue(std::move(inbound));
}

bool ModemMenu::TakeDuringBox(Inbound &inbound)
{
    const char code = inbound._text.empty() ? '\0' : inbound._text.front();
    if (code == 'c') {
        // Chat lines are never held and change nothing of the battle: one that comes while a
        // handler waits (a box up for its OK) is shown at once. A peer not listed yet waits in
        // line behind his join.
        if (IsStranger(inbound._sender)) return false;
        const size_t words = _dispatch_words;
        Receive(inbound);
        _dispatch_words = words;
        return true;
    }
    if (code == 'p') SayWordEarly(inbound);
    return false;
}

bool ModemMenu::HeldInABox() const
{
    if (!_dispatching || !_applying) return false;
    // A box of its own, over whatever was up when it began.
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == _applying->_modal) return false;
    // Handlers whose boxes are the phase box (a Commander's advance), a command report, the
    // "Timer Message", or news of the lists and the session: none sends anything once its box is
    // closed. A player entry ('d') may ask a new Commander for the key and send it, a key ('k') may
    // load the host's battle and send it, a whole state ('s') is read as a battle anew.
    if (_applying->_event == Event::Left || _applying->_event == Event::NewHost) return true;
    return _applying->_event == Event::Text && _applying->_code != '\0' &&
           std::string_view("pnAtuy").find(_applying->_code) != std::string_view::npos;
}

bool ModemMenu::ChangesPlayOrSends(const Inbound &inbound) const
{
    if (inbound._event == Event::Left || inbound._event == Event::NewHost) return true;
    if (inbound._event != Event::Text || inbound._text.empty()) return false;
    // The phase ('p', 's'), the lists and sides ('d', 'e', 'q', 't', 'u', 'y'), or a text sent
    // when applied ('e' on the host, 'd' to a new Commander, 'k' loading the host's battle).
    const char code = inbound._text.front();
    if (std::string_view("dekpqstuy").find(code) == std::string_view::npos) return false;
    // Judged by what it does here: only the host acts on a join, and a key does no more on a
    // computer that does not host than keep it for the saves.
    if ((code == 'e' || code == 'k') && !IsHost() && _mode != ModeHost) return false;
    // One the dispatcher will refuse or set aside changes nothing: anyone listed can send a text
    // he may not, and it must not hold another's word.
    return WillApply(inbound);
}

bool ModemMenu::WillApply(const Inbound &inbound) const
{
    // As the dispatcher judges it. What is queued ahead of it changes neither the players nor
    // the phase unless it counts itself (ChangesPlayOrSends), so it is judged as things stand.
    const char code = inbound._text.empty() ? '\0' : inbound._text.front();
    const unsigned sender = inbound._sender;
    if (!modem::IsOperationCode(code)) return false;
    if (code != 'c' && !inbound._retried && IsAhead(sender)) return false;
    if (code != 'e' && _session->IsHost() && IsStranger(sender)) return false;
    const Control &engine = *Engine();
    modem::Message parsed;
    std::string why;
    return modem::Parse(inbound._text, engine, parsed, why) &&
           CheckSender(parsed, sender, _session->HostId(), LocalId(), _players, engine)._verdict ==
               SenderVerdict::Accept;
}

void ModemMenu::SayWordEarly(Inbound &inbound)
{
    // The word says that everything this computer sent before it belongs to the phase. Said
    // before the texts queued ahead of the advance are applied, it stays true only if nothing
    // this computer sends until then belongs to the phase:
    // - its player cannot act: the box holds his input, and from the word on nothing more is
    //   done in the phase here (as while waiting for the others' words); he is one the others wait
    //   for, never the Commander, whose own advance this is;
    // - the handler held in the box sends nothing after it (HeldInABox), and its phase change is
    //   over: the phase here is the one the advance ends;
    // - what waits before the advance is texts of the battle, chat lines, words, texts the
    //   dispatcher will refuse or set aside, and keys and joins where this computer does not
    //   host: none changes the phase or who plays it, none makes this computer send;
    // - the dispatcher does not give the event loop back before the advance is applied (an
    //   action of the player's under the box could end meanwhile, and send).
    if (!UsesPhaseEnds() || !HeldInABox() || _phase_end || _said_early || _ended) return;
    const unsigned sender = inbound._sender;
    if (sender == LocalId() || _dropping.count(sender) != 0 || IsAhead(sender)) return;
    const modem::PhaseMark mark = modem::CurrentPhaseMark(*Engine());
    if (ActingPlayers(mark._side).count(LocalId()) == 0) return;
    // Taken as the dispatcher will take it: the Commander of the side to move advances.
    if (!WillApply(inbound)) return;
    if (std::any_of(_inbox.begin(), _inbox.end(),
                    [this](const Inbound &queued) { return ChangesPlayOrSends(queued); }))
        return;
    XC_DETAIL("the end of the phase came while a box is up: the word said at once");
    SendTo(0, modem::PhaseEndedText(mark));
    _said_early = mark;
    inbound._worded = mark;
    ++_worded_waiting;
}

void ModemMenu::WordedAdvanceGone(const modem::PhaseMark &mark)
{
    _worded_waiting -= std::min<size_t>(_worded_waiting, 1);
    // Taken as a phase end, the advance has used the word (a word said since is of the phase
    // after it). One refused, or gone with its sender, leaves a word said for a phase that has
    // not ended here: the player has his control back, and the word is not said again for it.
    if (_said_early != mark) return;
    LogBounded("the advance this computer said its word for while a box was up did not end the "
               "phase here: the battle here may differ");
}

std::set<unsigned> ModemMenu::ActingPlayers(int side) const
{
    std::set<unsigned> acting;
    if (side != 0 && side != 1) return acting;
    ListIterator<MultiPlayer> it(_players.Side(side));
    bool commander = true;
    while (const ListNode<MultiPlayer> *node = it.Next()) {
        const MultiPlayer &player = node->_value;
        if (commander || player._organisations.Head() != nullptr) acting.insert(player._id);
        commander = false;
    }
    return acting;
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
        // Not while an advance this computer has said its word for waits: see SayWordEarly.
        if (_worded_waiting == 0 && std::chrono::steady_clock::now() >= budget_end) {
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
        _applying = Applying{inbound._event, inbound._text.empty() ? '\0' : inbound._text.front(),
                             QApplication::activeModalWidget()};
        ApplyInbound(inbound);
        _applying.reset();
        _news_waited = waited;
        if (inbound._worded) WordedAdvanceGone(*inbound._worded);
    }
    _dispatching = false;
    // What came in may have changed the battle and with it what the commands can do.
    RequestCommandUpdate();
}

void ModemMenu::ApplyInbound(const Inbound &inbound)
{
    switch (inbound._event) {
    case Event::Text:
        XC_DETAIL("from %u: %s", inbound._sender,
                  inbound._text.substr(0, std::min(inbound._text.find('\n'), MessageTraceLength))
                      .c_str());
        Receive(inbound);
        return;
    case Event::Left:
        PlayerGone(inbound);
        return;
    case Event::NewHost:
        BecameHost(inbound);
        return;
    case Event::Deadline:
        PhaseDeadline();
        return;
    case Event::HostWord: {
        modem::PhaseEndedWithout word;
        if (UsesPhaseEnds() && modem::ParsePhaseEndedWithout(inbound._text, word))
            TakeHostWord(word);
        return;
    }
    }
}

bool ModemMenu::Keep(const Inbound &inbound)
{
    // A sender's own texts alone fill his share: one who fills it never shuts out another.
    const size_t bytes = inbound._text.size();
    const auto found = _kept.find(inbound._sender);
    const Kept his = found == _kept.end() ? Kept{} : found->second;
    const size_t share = SessionCaps(inbound._sender)._unread;
    if (his._texts >= MaxSetAsidePerSender || his._bytes + bytes > share ||
        _kept_total._texts >= MaxSetAside || _kept_total._bytes + bytes > peer::MaxPlayers * share)
        return false;
    Kept &kept = _kept[inbound._sender];
    ++kept._texts;
    kept._bytes += bytes;
    ++_kept_total._texts;
    _kept_total._bytes += bytes;
    return true;
}

void ModemMenu::Unkeep(const Inbound &inbound)
{
    const size_t bytes = inbound._text.size();
    if (const auto kept = _kept.find(inbound._sender); kept != _kept.end()) {
        kept->second._texts -= std::min<size_t>(kept->second._texts, 1);
        kept->second._bytes -= std::min(kept->second._bytes, bytes);
        if (kept->second._texts == 0) _kept.erase(kept);
    }
    _kept_total._texts -= std::min<size_t>(_kept_total._texts, 1);
    _kept_total._bytes -= std::min(_kept_total._bytes, bytes);
}

bool ModemMenu::SetAside(const Inbound &inbound, bool checked)
{
    if (!Keep(inbound)) return false;
    _set_aside.push_back(inbound);
    // One that failed its check gets one more try; one that only waited for its phase is checked
    // then for the first time. It belongs to a phase to come: there it may be held again.
    _set_aside.back()._retried = checked;
    _set_aside.back()._released = false;
    _set_aside.back()._worded.reset();
    // Only received texts are set aside, each counted where it was first seen.
    if (!_set_aside.back()._counted) {
        _set_aside.back()._counted = true;
        _set_aside.back()._after_words = _dispatch_words;
    }
    return true;
}

void ModemMenu::ReleaseSetAside()
{
    if (_set_aside.empty()) return;
    // They arrived before everything still queued. One that waited for its phase unchecked is
    // checked now; one checked once already is refused if it fails again.
    while (!_set_aside.empty()) {
        Unkeep(_set_aside.back());
        _waiting[_set_aside.back()._sender]._bytes += _set_aside.back()._text.size();
        _inbox.push_front(std::move(_set_aside.back()));
        _set_aside.pop_back();
    }
}

size_t ModemMenu::HeldCount() const
{
    size_t count = 0;
    for (const auto &[player, texts] : _held)
        count += texts.size();
    return count;
}

void ModemMenu::Receive(const Inbound &inbound)
{
    Verdict verdict = Verdict::Applied;
    if (!IsNetworkMode() || _session == nullptr) {
        (void)Dispatch(inbound, false, verdict);
        return;
    }
    const char code = inbound._text.empty() ? '\0' : inbound._text.front();
    if (code == modem::PhaseEndedCode || code == modem::PhaseEndedWithoutCode) {
        ReadPhaseWord(inbound);
        return;
    }
    const unsigned sender = inbound._sender;
    // Counted where first seen, in the order he sent them, as on every computer: only what goes
    // to everyone (a chat line may go to a side alone).
    const bool counts = !inbound._counted && code != 'c' && sender != LocalId();
    if (counts) ++_since_word[sender];
    const size_t words = _words_taken[sender];
    // While this computer waits for his word, it cannot tell yet whether what he sends after his
    // last word belongs to the phase ending or to the next: his word, or the host's, says so.
    const bool held = code != 'c' && !inbound._released && _phase_end && !_phase_end_open &&
                      (counts || inbound._after_words == words) &&
                      _phase_end->_awaited.count(sender) != 0 && _players.SideOf(sender) >= 0 &&
                      !HasSaid(sender, _phase_end->_mark);
    if (held) {
        if (Keep(inbound)) {
            _held[sender].push_back(inbound);
            _held[sender].back()._worded.reset();
            _held[sender].back()._counted = true;
            _held[sender].back()._after_words = words;
        } else {
            Refuse(code, sender, "too many messages set aside");
        }
    } else if (counts) {
        // One set aside is kept marked as counted, after the words taken so far.
        _dispatch_words = words;
        (void)Dispatch(inbound, true, verdict);
    } else {
        _dispatch_words = inbound._after_words;
        (void)Dispatch(inbound, true, verdict);
    }
    if (counts) CheckPendingWord(sender);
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
    end._deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(_phase_end_bound_ms);
    // The players of the side that moved who could act in the phase (its Commander, and those
    // holding organisations), as listed now: each says he has seen the end (the Commander by his
    // 'p') after everything he did in it.
    end._awaited = ActingPlayers(end._mark._side);
    end._awaited.erase(LocalId());
    // Said already when the advance came while a box was up here.
    const bool said = _said_early == end._mark;
    _said_early.reset();
    if (local) {
        SendTo(0, modem::Texts::Advance().front());
        _advance_sent = true;
    } else if (!said) {
        SendTo(0, modem::PhaseEndedText(end._mark));
    }
    _phase_end = std::move(end);
    _beginning_phase_end = true;
    CheckPhaseEnd();
    _beginning_phase_end = false;
    if (_phase_end_open) return;
    StatusMessage(PhaseEndWait);
    // Only the host ends a phase without a player's word, and it alone times the wait.
    if (IsHost()) ArmPhaseDeadline(_phase_end->_deadline);
}

void ModemMenu::CheckPhaseEnd()
{
    if (!_phase_end || _phase_end_open) return;
    for (const unsigned player : _phase_end->_awaited) {
        if (_players.SideOf(player) >= 0 && !HasSaid(player, _phase_end->_mark)) return;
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
    TellNoWordAgain();
}

bool ModemMenu::HasEndedHere(const modem::PhaseMark &mark) const
{
    const Control &engine = *Engine();
    return std::count(_ended_marks.begin(), _ended_marks.end(), mark) != 0 ||
           modem::PhaseBefore(mark, modem::CurrentPhaseMark(engine), engine._pdata._first_side);
}

void ModemMenu::TellNoWordAgain()
{
    if (!_no_word_line) return;
    const modem::PhaseMark &mark = _no_word_line->_mark;
    // The phase that has just ended (the last of the battle has no new phase after it): the new
    // phase, or the battle's end, has written its own line by now.
    if ((_ended && *_ended == mark) || (!_ended_marks.empty() && _ended_marks.back() == mark)) {
        StatusMessage(_no_word_line->_text.c_str());
        _no_word_line.reset();
        return;
    }
    // One that ended otherwise (a whole battle read since) is no news any more.
    if (HasEndedHere(mark)) _no_word_line.reset();
}

void ModemMenu::NotePhaseEnded(unsigned player, const modem::PhaseMark &mark)
{
    std::deque<modem::PhaseMark> &marks = _passed[player];
    if (std::count(marks.begin(), marks.end(), mark) != 0) return;
    marks.push_back(mark);
    // A player is at most a phase or two ahead; words older than that are of no use.
    if (marks.size() > MaxPhaseMarks) marks.pop_front();
}

bool ModemMenu::HasSaid(unsigned player, const modem::PhaseMark &mark) const
{
    const auto marks = _passed.find(player);
    return marks != _passed.end() &&
           std::count(marks->second.begin(), marks->second.end(), mark) != 0;
}

bool ModemMenu::IsAhead(unsigned player) const
{
    return HasSaid(player, modem::CurrentPhaseMark(*Engine()));
}

std::deque<ModemMenu::Inbound> ModemMenu::TakeHeld(unsigned player)
{
    std::deque<Inbound> texts;
    const auto held = _held.find(player);
    if (held == _held.end()) return texts;
    texts = std::move(held->second);
    _held.erase(held);
    for (const Inbound &text : texts)
        Unkeep(text);
    return texts;
}

void ModemMenu::DispatchAgain(std::deque<Inbound> texts, bool in_phase)
{
    for (Inbound &text : texts) {
        // A text may end the session, or drop its sender with all he sent.
        if (_session == nullptr || _dropping.count(text._sender) != 0) return;
        text._released = in_phase;
        Receive(text);
    }
}

void ModemMenu::TakeWord(unsigned player, const modem::PhaseMark &mark)
{
    // A host's word that still waited for his texts: every one that will come before his own
    // word has come.
    if (const auto pending = _pending_words.find(player); pending != _pending_words.end()) {
        modem::PhaseEndedWithout word = pending->second._word;
        word._count = _since_word[player];
        LogBounded("not all of player " + std::to_string(player) + "'s texts of the phase the host "
                   "ended without him reached this computer before his word");
        TakeHostWord(word);
    }
    // What he sent before his word belongs to the phase it was sent in: it goes first.
    DispatchAgain(TakeHeld(player), true);
    if (_session == nullptr || _dropping.count(player) != 0) return;
    _since_word[player] = 0;
    ++_words_taken[player];
    _word_seen.insert(player);
    NotePhaseEnded(player, mark);
    CheckPhaseEnd();
}

bool ModemMenu::IsWordHost(unsigned sender) const
{
    return sender != 0 && _session != nullptr &&
           (sender == _session->HostId() || sender == _word_host);
}

void ModemMenu::ReadPhaseWord(const Inbound &inbound)
{
    const std::string &text = inbound._text;
    const char code = text.front();
    const unsigned sender = inbound._sender;
    // The host as the texts taken here know it: what it said before it left is still its word.
    const unsigned host = IsWordHost(sender) ? sender : _session->HostId();
    const SenderCheck check = CheckPhaseWord(code, sender, host, LocalId(), _players);
    if (code == modem::PhaseEndedCode) {
        modem::PhaseMark mark;
        if (check._verdict != SenderVerdict::Accept)
            Refuse(code, sender, check._reason);
        else if (!modem::ParsePhaseEnded(text, mark))
            Refuse(code, sender, "it names no phase");
        else
            TakeWord(sender, mark);
        return;
    }
    if (check._verdict != SenderVerdict::Accept) {
        // A listed player whom this computer does not know as the host yet may be the new one:
        // his word waits for the news of it, once.
        if (!inbound._retried && _players.SideOf(sender) >= 0 && Keep(inbound)) {
            _early_words.push_back(inbound);
            _early_words.back()._retried = true;
            return;
        }
        Refuse(code, sender, check._reason);
        return;
    }
    modem::PhaseEndedWithout word;
    if (!modem::ParsePhaseEndedWithout(text, word)) {
        Refuse(code, sender, "it names no phase and player");
        return;
    }
    TakeHostWord(word);
}

void ModemMenu::RememberHostWord(const modem::PhaseEndedWithout &word)
{
    if (std::count(_host_words.begin(), _host_words.end(), word) != 0) return;
    _host_words.push_back(word);
    if (_host_words.size() > MaxHostWords) _host_words.pop_front();
}

void ModemMenu::TakeHostWord(const modem::PhaseEndedWithout &word)
{
    const unsigned player = word._player;
    // A word said again by a new host may be of a phase long past here.
    const bool ended_here = HasEndedHere(word._mark);
    if (player == LocalId()) {
        // This computer's own texts went out before its word as they did. The player is told,
        // even when the phase has just ended here with the others' words (he was held up, and
        // the host ended it without him meanwhile); once for each phase, and never of one long
        // past.
        const bool told =
            std::count(_own_words_told.begin(), _own_words_told.end(), word._mark) != 0;
        const bool lately =
            !ended_here || std::count(_ended_marks.begin(), _ended_marks.end(), word._mark) != 0;
        if (told || !lately) return;
        _own_words_told.push_back(word._mark);
        if (_own_words_told.size() > MaxHostWords) _own_words_told.pop_front();
        if (!ended_here) NotePhaseEnded(player, word._mark);
        RememberHostWord(word);
        TellNoWord(word, false);
        return;
    }
    // Said already, too late, or of nobody listed: nothing changes. A host's word of this phase
    // that waited for his texts waits no more; one of another phase still does.
    if (_players.SideOf(player) < 0 || HasSaid(player, word._mark) || ended_here) {
        const auto pending = _pending_words.find(player);
        if (pending != _pending_words.end() && pending->second._word._mark == word._mark)
            _pending_words.erase(pending);
        return;
    }
    const size_t since = _since_word[player];
    // Without a word of his seen here this computer has not counted from where the host did:
    // all that came of him belongs to the phase.
    const size_t count = _word_seen.count(player) != 0 ? word._count : since;
    if (since < count) {
        // More of his texts reached the host than have come here: the cut waits for them.
        if (_pending_words.count(player) == 0) {
            const auto deadline = std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(_phase_end_bound_ms);
            _pending_words[player] = {word, deadline};
            ArmPhaseDeadline(deadline);
        }
        return;
    }
    _pending_words.erase(player);
    RememberHostWord(word);
    std::deque<Inbound> before = TakeHeld(player);
    std::deque<Inbound> after;
    // Held are only his texts since his last word, counted in `since`.
    const size_t applied = since - std::min(since, before.size());
    if (count < applied) {
        // More of his texts came here before the host's word than reached the host before it:
        // those were applied here in the phase, and belong to the next one elsewhere.
        LogBounded("player " + std::to_string(player) + "'s texts crossed the host's word that "
                   "the phase ended without him: the battle here may differ");
        if (!_refusal_told) {
            _refusal_told = true;
            ErrorMessage(RejectNotice);
        }
        after = std::move(before);
        before.clear();
    } else {
        while (before.size() > count - applied) {
            after.push_front(std::move(before.back()));
            before.pop_back();
        }
    }
    DispatchAgain(std::move(before), true);
    if (_session == nullptr || _dropping.count(player) != 0) return;
    _since_word[player] = since - count;
    const size_t words = ++_words_taken[player];
    _word_seen.insert(player);
    NotePhaseEnded(player, word._mark);
    TellNoWord(word, IsHost());
    // What he sent after the cut belongs to the next phase: here now it is set aside.
    for (Inbound &text : after)
        text._after_words = words;
    DispatchAgain(std::move(after), false);
    CheckPhaseEnd();
}

void ModemMenu::CheckPendingWord(unsigned player)
{
    const auto pending = _pending_words.find(player);
    if (pending == _pending_words.end()) return;
    if (_since_word[player] < pending->second._word._count) return;
    const modem::PhaseEndedWithout word = pending->second._word;
    _pending_words.erase(pending);
    TakeHostWord(word);
}

void ModemMenu::ArmPhaseDeadline(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    QTimer::singleShot(std::max<std::chrono::milliseconds::rep>(left.count(), 0) + 1,
                       Qt::PreciseTimer, this, [this] {
                           if (!UsesPhaseEnds()) return;
                           // The host decides at once, even while a box is up here.
                           SpeakForSilent();
                           if (_pending_words.empty()) return;
                           // A host's word here that waits for texts is taken in its place
                           // among them.
                           Inbound deadline;
                           deadline._event = Event::Deadline;
                           Enqueue(std::move(deadline));
                       });
}

void ModemMenu::SpeakForSilent()
{
    if (!IsHost() || !UsesPhaseEnds() || !_phase_end || _phase_end_open) return;
    if (std::chrono::steady_clock::now() < _phase_end->_deadline) {
        ArmPhaseDeadline(_phase_end->_deadline);
        return;
    }
    // The host ends the phase for everyone without the players still silent, where it has
    // taken their texts so far: each computer takes that as the player's own word. The host
    // takes it first of all it has still to take, even when a box it shows holds the rest up.
    const modem::PhaseMark mark = _phase_end->_mark;
    std::vector<modem::PhaseEndedWithout> words;
    bool waiting = false;
    for (const unsigned player : _phase_end->_awaited) {
        if (_players.SideOf(player) < 0 || HasSaid(player, mark)) continue;
        // His word came and waits behind a box here: he is not silent. It is taken in its place
        // once the box is closed, and the wait looked at again after it.
        if (WordWaits(player, mark)) {
            waiting = true;
            continue;
        }
        if (!_phase_end->_spoken_for.insert(player).second) continue;
        words.push_back({mark, player, _since_word[player]});
    }
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        const std::string text = modem::PhaseEndedWithoutText(*word);
        SendTo(0, text);
        Inbound own;
        own._event = Event::HostWord;
        own._text = text;
        own._during_box = _news_box_up;
        _inbox.push_front(std::move(own));
    }
    if (waiting) {
        Inbound again;
        again._event = Event::Deadline;
        Enqueue(std::move(again));
    } else if (!words.empty()) {
        DrainInbox();
    }
}

bool ModemMenu::WordWaits(unsigned player, const modem::PhaseMark &mark) const
{
    return std::any_of(_inbox.begin(), _inbox.end(), [&](const Inbound &queued) {
        modem::PhaseMark said;
        return queued._event == Event::Text && queued._sender == player && !queued._text.empty() &&
               queued._text.front() == modem::PhaseEndedCode &&
               modem::ParsePhaseEnded(queued._text, said) && said == mark;
    });
}

void ModemMenu::PhaseDeadline()
{
    if (!UsesPhaseEnds()) return;
    const auto now = std::chrono::steady_clock::now();
    // The host's own wait, looked at again once the words that waited behind a box are taken.
    if (_phase_end && now >= _phase_end->_deadline) {
        SpeakForSilent();
        if (!UsesPhaseEnds()) return;
    }
    // A host's word that waited too long for his texts: taken with those that came.
    std::vector<modem::PhaseEndedWithout> overdue;
    for (const auto &[player, pending] : _pending_words) {
        if (pending._deadline <= now) overdue.push_back(pending._word);
    }
    for (modem::PhaseEndedWithout &word : overdue) {
        if (_pending_words.count(word._player) == 0) continue;
        _pending_words.erase(word._player);
        LogBounded("not all of player " + std::to_string(word._player) + "'s texts of the phase "
                   "the host ended without him reached this computer: the battle here may differ");
        word._count = _since_word[word._player];
        TakeHostWord(word);
        if (!UsesPhaseEnds()) return;
    }
}

void ModemMenu::TellNoWord(const modem::PhaseEndedWithout &word, bool decided_here)
{
    const int side = _players.SideOf(word._player);
    const MultiPlayer *player = side >= 0 ? _players.Find(side, word._player) : nullptr;
    const std::string name = player != nullptr ? player->_name.Str() : std::string();
    const std::string phase = "turn " + std::to_string(word._mark._turn) + ", phase " +
                              std::to_string(word._mark._phase) + ", side " +
                              std::to_string(word._mark._side);
    const std::string who = "player " + std::to_string(word._player) + " ('" + name + "')";
    if (decided_here) {
        const int tenths = (_phase_end_bound_ms + 50) / 100;
        const std::string bound = std::to_string(tenths / 10) +
                                  (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "");
        LogBounded("the end of " + phase + " ended without " + who + ": no word from him within " +
                   bound + " s");
    } else {
        LogBounded("the end of " + phase + " ended by the host without " + who);
    }
    std::string text = NoOwnWordText;
    if (word._player != LocalId()) {
        text = NoWordText;
        text.replace(text.find("%s"), 2, name);
    }
    ErrorMessage(text);
    // It stays on the status line once the new phase has begun: said again then, when that
    // phase has not ended here yet.
    if (!HasEndedHere(word._mark)) _no_word_line = NoWordLine{word._mark, text};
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
    std::vector<modem::PhaseMark> worded;
    for (const Inbound &queued : _inbox) {
        if (his(queued) && queued._worded) worded.push_back(*queued._worded);
    }
    std::erase_if(_inbox, his);
    for (const modem::PhaseMark &mark : worded)
        WordedAdvanceGone(mark);
    for (std::deque<Inbound> *store : {&_set_aside, &_early_words}) {
        for (const Inbound &kept : *store) {
            if (his(kept)) Unkeep(kept);
        }
        std::erase_if(*store, his);
    }
    (void)TakeHeld(sender);
    _pending_words.erase(sender);
    _since_word.erase(sender);
    _word_seen.erase(sender);
    _words_taken.erase(sender);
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

    const int weather = engine._weather;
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
        if (network) TakeWord(inbound._sender, modem::CurrentPhaseMark(engine));
        const HexCoord message_hex = _draw->HexMessageHex();
        if (message_hex._x != -1 && message_hex._y != -1) PumpMessages(ReportTime());
        (void)AdvanceNext(false);
        TellNoWordAgain();
        break;
    }
    case 'C':
        // The new phase's title went up with its advance, before the weather its start brought.
        if (engine._weather != weather) RefreshTitle();
        break;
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
