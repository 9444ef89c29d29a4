// The multi-player layer's sessions and modes: hosting and joining a network game, the session's
// events, entering and leaving e-mail and hot-seat play with their message log, and the players'
// lists and dialog as the player rules change them.
#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/Xc.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "zrk/ModemChat.h"
#include "zrk/ModemDialogs.h"
#include "zrk/ModemM.h"
#include "zrk/ModemMulti.h"

#include <QEvent>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The highlight mode in which the map shows the organisations commanded by the local side.
constexpr int CommandedHighlight = 15;

std::string Joined(const char *before, const std::string &name, const char *after)
{
    // A peer's name is an argument, never a format.
    return std::string(before) + name + after;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Hosting and joining

void ModemMenu::ConfigureSession(XCPeerDP &)
{}

void ModemMenu::SessionFailure(const char *text)
{
    DiscardSession();
    XC_LOG(LogToErrorLog, true, LogError, ErrorId, "%s", text);
}

void ModemMenu::DiscardSession()
{
    if (_session) {
        LogDroppedChat();
        _session->Close();
    }
    // What is still counted is said before the session's ids mean nothing any more.
    _chat_report_at = {};
    LogDroppedChat();
    _session.reset();
    _inbox.clear();
    _waiting.clear();
    _refusals.clear();
    _dropping.clear();
    _set_aside.clear();
    _held.clear();
    _early_words.clear();
    _kept.clear();
    _kept_total = {};
    _refusal_told = false;
    _phase_end.reset();
    _said_early.reset();
    _worded_waiting = 0;
    _phase_end_open = false;
    _advance_sent = false;
    _ended.reset();
    _ended_marks.clear();
    _passed.clear();
    _since_word.clear();
    _word_seen.clear();
    _words_taken.clear();
    _pending_words.clear();
    _host_words.clear();
    _own_words_told.clear();
    _no_word_line.reset();
    _word_host = 0;
    FlushBoundedLog();
}

bool ModemMenu::StartSession(bool host, const std::string &name)
{
    _session = std::make_unique<XCPeerDP>(this, XCPeerDP::GameApplicationId);
    _session->SetAdmissionTimeout(AdmissionTimeoutMs);
    _session->SetTextLimit({'c', ChatLinesPerSecond, ChatBurst, MaxChatWaiting});
    ConfigureSession(*_session);
    if (_session_observer) _session_observer(*_session, false);
    if (!_session->Initialize() || !_session->CreateDeviceAddress() ||
        !_session->SetPlayerName(name.c_str())) {
        SessionFailure(InitError);
        return false;
    }
    if (host && !_session->Host(SessionTitle)) {
        SessionFailure(HostError);
        return false;
    }
    if (host) _word_host = _session->OwnId();
    if (host && _session_observer) _session_observer(*_session, true);
    // A caller takes the host's battle first: the one he held before is not the game's.
    if (host) SizeSession();
    return true;
}

XCPeerDP::Caps ModemMenu::SessionCaps(unsigned sender) const
{
    return _session ? _session->CapsOf(sender) : XCPeerDP::CapsFor(peer::MaxFrameSize);
}

void ModemMenu::SizeSession()
{
    if (!_session || Engine()->Width() <= 0) return;
    const std::vector<std::string> state = modem::Texts(*Engine()).All(_side);
    if (!state.empty()) _session->SetLargestText(LargestTextOf(state.front().size()));
}

void ModemMenu::OnModemServer()
{
    XC_TRACE(TraceLevel);
    if (_mode == ModeHost) {
        if (CanClose()) ModemClose();
        StartTurnTimer();
        return;
    }
    if (!LeaveForNewMode()) return;
    PlayerDialog dialog(true, this);
    if (dialog.DoModal() != QDialog::Accepted) return;
    const std::string name = dialog.Name().toStdString();
    _same_side_as_host = dialog.SameSideAsHost();
    if (!StartSession(true, name)) return;
    _mode = ModeHost;
    _side = 0;
    _player_name = name;
    StartPlayer(name);
    OnModemComm();
    Reset();
}

void ModemMenu::OnModemClient()
{
    XC_TRACE(TraceLevel);
    if (_mode == ModeCaller) {
        if (CanClose()) ModemClose();
        StartTurnTimer();
        return;
    }
    if (!LeaveForNewMode()) return;
    PlayerDialog player(false, this);
    if (player.DoModal() != QDialog::Accepted) return;
    const std::string name = player.Name().toStdString();
    _same_side_as_host = player.SameSideAsHost();
    IPAddressDialog address(this);
    if (address.DoModal() != QDialog::Accepted) return;
    if (!StartSession(false, name)) return;
    if (!_session->EnumHosts(address.Address().toStdString().c_str()) ||
        !_session->Connect(nullptr, 0)) {
        SessionFailure(CallerError);
        return;
    }
    _word_host = _session->HostId();
    if (_session_observer) _session_observer(*_session, true);
    _mode = ModeCaller;
    _side = _same_side_as_host ? 0 : 1;
    _player_name = name;
    StartPlayer(name);
    SendJoin();
    OnModemComm();
    Reset();
}

void ModemMenu::SendJoin()
{
    if (!_session) return;
    SendTo(0, modem::Texts::Join(_session->OwnId(), _side, _player_name));
}

void ModemMenu::SendCopy(unsigned id)
{
    if (!_session) return;
    XcWaitCursor wait;
    for (const std::string &text : modem::Texts(*Engine()).All(_side))
        SendTo(id, text);
}

// ---------------------------------------------------------------------------------------------
// Session events

bool ModemMenu::event(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case XCPeerDP::TextReceived:
        OnReceive();
        return true;
    case XCPeerDP::PlayerJoined:
        NewPlayer();
        return true;
    case XCPeerDP::HostMigrated:
        NewHost();
        return true;
    case XCPeerDP::PlayerLeft:
        LostPlayer();
        return true;
    default:
        return OptionsMenu::event(event);
    }
}

void ModemMenu::OnReceive()
{
    // A post may outlive the session that made it.
    if (!_session) return;
    std::unique_ptr<char[]> text = _session->PopReceived();
    if (text == nullptr) return;
    LogDroppedChat();
    QueueReceived(std::string(text.get()), _session->LastSenderId());
}

void ModemMenu::NewPlayer()
{
    if (!_session) return;
    const std::unique_ptr<char[]> name = _session->PopPlayerName();
    const unsigned id = _session->PopPlayerId();
    if (name == nullptr) return;
    XC_DETAIL("player joined: '%s' (%u)", name.get(), id);
    ErrorMessage(Joined("Player '", name.get(), "' has joined the game"));
    if (!_session->IsHost()) return;
    // A host started from the command line has no battle yet; it sends it once loaded.
    if (!_pending_host_start) SendCopy(id);
    SendPlayersTo(id);
}

void ModemMenu::NewHost()
{
    if (!_session) return;
    Inbound news;
    news._event = Event::NewHost;
    Enqueue(std::move(news));
}

// Texts that came before the news are applied first, as they would have been had it not come.
void ModemMenu::BecameHost(const Inbound &)
{
    if (!_session) return;
    HostChanged();
    if (!_session || !_session->IsHost()) return;
    // The session may report more than one change before they are taken here (the next host
    // lost too, as after this computer stood still a while): it became the host once, and is
    // told so once.
    if (_mode == ModeHost) return;
    XC_DETAIL("this computer is now the host");
    _mode = ModeHost;
    SetHostButtons(true);
    MessageBox(NewHostText, MessageTitle);
}

void ModemMenu::HostChanged()
{
    _word_host = _session->HostId();
    // Words of the new host that came before the news of it.
    std::deque<Inbound> early = std::move(_early_words);
    _early_words.clear();
    for (const Inbound &word : early)
        Unkeep(word);
    for (const Inbound &word : early) {
        if (_session == nullptr) return;
        if (_dropping.count(word._sender) == 0) ReadPhaseWord(word);
    }
    // Once when this computer becomes the host, however many changes the session reported.
    if (_session == nullptr || !_session->IsHost() || _mode == ModeHost) return;
    // A computer that waited for the old host's word may not have had it: the new host says
    // again the words it took, and times its own wait from when it began.
    for (const modem::PhaseEndedWithout &word : _host_words)
        SendTo(0, modem::PhaseEndedWithoutText(word));
    if (_phase_end && !_phase_end_open) ArmPhaseDeadline(_phase_end->_deadline);
}

void ModemMenu::LostPlayer()
{
    if (!_session) return;
    const std::unique_ptr<char[]> name = _session->PopPlayerName();
    const unsigned id = _session->PopPlayerId();
    if (name == nullptr) return;
    XC_DETAIL("player left: '%s' (%u)", name.get(), id);
    _dropping.erase(id);
    if (_players.SideOf(id) < 0) {
        // Never a player of the lists: nothing to tell anyone, only the log. What he sent and is
        // still waiting goes with him.
        LogBounded(Joined("peer '", name.get(), "' left without having played") + " (" +
                   std::to_string(id) + ")");
        ForgetSender(id);
        return;
    }
    Inbound gone;
    gone._event = Event::Left;
    gone._text = name.get();
    gone._sender = id;
    Enqueue(std::move(gone));
}

void ModemMenu::PlayerGone(const Inbound &gone)
{
    ForgetSender(gone._sender);
    _passed.erase(gone._sender);
    Rules().PlayerLeft(gone._sender, gone._text);
    // A phase end that waited for him waits no more.
    CheckPhaseEnd();
}

void ModemMenu::SessionNews(const std::string &text, const char *title)
{
    // Never a box inside another; news that waited for a box comes after it, a few at most.
    if (_news_box_up || (_news_waited && _news_boxes_after >= MaxNewsBoxesAfterBox)) {
        StatusMessage(text.c_str());
        LogBounded(text);
        return;
    }
    _news_boxes_after = _news_waited ? _news_boxes_after + 1 : 0;
    _news_box_up = true;
    (void)MessageBoxX(text.c_str(), title, MB_OK);
    _news_box_up = false;
}

// ---------------------------------------------------------------------------------------------
// E-mail and hot-seat play, leaving a mode

bool ModemMenu::OpenMessageLog()
{
    XC_TRACE(TraceLevel);
    _log.reset();
    _log_failed = false;
    const std::string path = RealPath(MessageLogName);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    (void)std::remove(path.c_str());
    // Made anew by this process, never through a link left in its place, and readable by its
    // owner only: it holds the turn in clear.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    bool made = fd >= 0;
    if (made) {
        made = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
        made = ::close(fd) == 0 && made;
    }
    std::unique_ptr<std::ofstream> out;
    if (made) {
        out = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
        made = out->is_open() && out->good();
    }
    if (!made) {
        XC_LOG(LogToErrorLog, true, LogError, ErrorId, "%s%s", LogOpenError,
               ShownPath(MessageLogName).c_str());
        return false;
    }
    SetLog(std::move(out), MessageLogName);
    return true;
}

bool ModemMenu::ModemEmailStart()
{
    if (!LeaveForNewMode()) return false;
    if (!OpenMessageLog()) return false;
    _mode = ModeEmail;
    _side = 0;
    _same_side_as_host = false;
    Reset();
    StartTurnTimer();
    return true;
}

void ModemMenu::OnModemEmail()
{
    XC_TRACE(TraceLevel);
    if (_mode == ModeEmail) {
        if (CanClose()) {
            ModemClose();
            Reset();
        }
        StartTurnTimer();
        return;
    }
    (void)ModemEmailStart();
}

void ModemMenu::OnModemHotSeat()
{
    XC_TRACE(TraceLevel);
    if (_mode == ModeHotSeat) {
        if (CanClose()) {
            ModemClose();
            Reset();
        }
        StartTurnTimer();
        return;
    }
    if (!LeaveForNewMode()) return;
    if (!OpenMessageLog()) return;
    _mode = ModeHotSeat;
    _side = 0;
    _same_side_as_host = false;
    Reset();
}

bool ModemMenu::ModemOff()
{
    switch (_mode) {
    case ModeOff:
        return CanClose();
    case ModeHost:
    case ModeCaller:
    case ModeEmail:
    case ModeHotSeat: {
        if (!CanClose()) return false;
        const bool turn_based = IsPbemOrHotSeat();
        ModemClose();
        if (turn_based) Reset();
        return true;
    }
    case ModeRecord:
        ModemClose();
        return true;
    default:
        return false;
    }
}

void ModemMenu::ModemClose()
{
    XC_TRACE(TraceLevel);
    if (_mode == ModeOff || IsNetworkMode()) {
        // Without a session there is nothing to close.
        if (!_session) return;
        _mode = ModeOff;
        DiscardSession();
        Reset();
        return;
    }
    _mode = ModeOff;
    if (!_log) return;
    bool closed = true;
    if (auto *file = dynamic_cast<std::ofstream *>(_log.get())) {
        file->close();
        closed = !file->fail();
    } else {
        _log->flush();
        closed = !_log->fail();
    }
    _log.reset();
    if (!closed) ShowMessageBox(CloseError, CloseErrorTitle, MB_OK);
}

void ModemMenu::ModemNew()
{
    _passwords = {};
    _completed = false;
    if (IsPbemOrHotSeat()) (void)OpenMessageLog();
}

void ModemMenu::SetSide(int side)
{
    Rules().SetSide(side);
}

// ---------------------------------------------------------------------------------------------
// Players

PlayerRules ModemMenu::Rules()
{
    return PlayerRules(_players, *Engine(), *this);
}

void ModemMenu::MakeMultiDialog()
{
    if (_multi_dialog) return;
    _multi_dialog = std::make_unique<MultiDialog>(
        _players, *Engine(),
        MultiDialog::Callbacks{&_focus_callback, &_assign_callback, &_deassign_callback,
                               &_promote_callback, &_switch_callback},
        this);
}

void ModemMenu::RemakeMultiDialog()
{
    if (!_multi_dialog) return;
    // Its trees keep the order of battle's items: a battle read since has replaced them.
    const bool shown = _multi_dialog->isVisible();
    const bool commander = _multi_dialog->IsCommander();
    const bool host = _multi_dialog->IsHost();
    _multi_dialog.reset();
    MakeMultiDialog();
    _multi_dialog->SetCommander(commander);
    _multi_dialog->SetHost(host);
    if (shown) _multi_dialog->show();
}

void ModemMenu::StartPlayer(const std::string &name)
{
    MakeMultiDialog();
    _multi_dialog->SetCommander(false);
    _multi_dialog->SetHost(false);
    _multi_dialog->FillTrees();
    Rules().StartPlayer(name);
}

AddedPlayer ModemMenu::AddPlayer(const std::string &name, int side, unsigned id)
{
    return Rules().AddPlayer(name, side, id);
}

void ModemMenu::RemovePlayer(unsigned id)
{
    Rules().RemovePlayer(id);
}

void ModemMenu::Promote(int position, int side)
{
    (void)Rules().Promote(position, side);
}

void ModemMenu::SwapPlayerLists()
{
    Rules().SwapPlayerLists();
}

void ModemMenu::ResetAssignments(int side)
{
    Rules().ResetAssignments(side);
}

void ModemMenu::ClearDoneFlags()
{
    Rules().ClearDoneFlags(Engine()->CurrentSide());
}

void ModemMenu::MarkPlayerDone(unsigned id, int side)
{
    Rules().MarkPlayerDone(id, side);
}

void ModemMenu::SendPlayersTo(unsigned id)
{
    Rules().SendPlayersTo(id);
}

void ModemMenu::ShowPlayerOrgs()
{
    if (!_session) return;
    List<Item *> mine;
    List<Item *> others;
    _players.CommandedOrganizations(_side, LocalId(), mine, others);
    _draw->HighlightCommanded(mine, others);
}

void ModemMenu::AssignSelected()
{
    if (!_multi_dialog) return;
    Rules().AssignSelected(_multi_dialog->SelectedRow(), _multi_dialog->SelectedSide(),
                           _multi_dialog->SelectedOrg());
}

void ModemMenu::DeassignSelected()
{
    if (!_multi_dialog || _multi_dialog->SelectedOrg() == nullptr) return;
    Rules().DeassignSelected(_multi_dialog->SelectedOrg());
}

void ModemMenu::PromoteSelected()
{
    if (!_multi_dialog) return;
    Rules().PromoteSelected(_multi_dialog->SelectedRow(), _multi_dialog->SelectedSide());
}

void ModemMenu::SwitchSelected()
{
    if (!_multi_dialog) return;
    Rules().SwitchSelected(_multi_dialog->SelectedRow(), _multi_dialog->SelectedSide());
}

void ModemMenu::FocusSelectedOrg()
{
    const Item *chosen = _multi_dialog ? _multi_dialog->SelectedOrg() : nullptr;
    // The map still shows what the dialog chose last: nobody has highlighted anything since.
    const bool shown = _multi_org_shown != nullptr &&
                       _draw->HighlightMode() == ForcesDraw::OrganizationUnits &&
                       _draw->HighlightedOrganization() == _multi_org_shown;
    if (chosen != nullptr) {
        if (!shown) {
            _highlight_before_multi = _draw->HighlightMode();
            _org_before_multi = _draw->HighlightedOrganization();
        }
        _multi_org_shown = chosen;
        _draw->HighlightOrganization(chosen);
        return;
    }
    // The choice went with the dialog: the map shows again what it showed before.
    _multi_org_shown = nullptr;
    if (!shown) return;
    _draw->HighlightOrganization(nullptr);
    if (_highlight_before_multi == ForcesDraw::OrganizationUnits)
        _draw->HighlightOrganization(_org_before_multi);
    else if (_highlight_before_multi == ForcesDraw::CommandedUnits)
        ShowPlayerOrgs();
    else if (_highlight_before_multi != ForcesDraw::NoHighlight)
        _draw->ToggleHighlight(_highlight_before_multi);
}

void ModemMenu::OnModemMulti()
{
    if (!_session) {
        ErrorMessage(MultiRefusal);
        return;
    }
    MakeMultiDialog();
    _multi_dialog->show();
    _multi_dialog->raise();
}

// ---------------------------------------------------------------------------------------------
// What the player rules need of the window

bool ModemMenu::HasSession() const
{
    return _session != nullptr;
}

unsigned ModemMenu::LocalId() const
{
    return _session ? _session->OwnId() : 0;
}

bool ModemMenu::IsHost() const
{
    return _session && _session->IsHost();
}

void ModemMenu::Send(unsigned to, const std::string &text)
{
    SendTo(to, text);
}

void ModemMenu::MessageBox(const std::string &text, const char *title)
{
    SessionNews(text, title);
}

void ModemMenu::ErrorMessage(const std::string &text)
{
    ApplWindow::ErrorMessage(text.c_str());
}

bool ModemMenu::AskNetworkKey(std::string &key)
{
    KeyDialog dialog(-1, this);
    if (dialog.DoModal() != QDialog::Accepted) return false;
    key = dialog.Key().toStdString();
    return true;
}

void ModemMenu::PlayersChanged()
{
    if (_multi_dialog) _multi_dialog->FillLists();
}

void ModemMenu::AssignmentsChanged()
{
    if (_multi_dialog) _multi_dialog->RefreshPictures();
}

void ModemMenu::SetCommanderButtons(bool on)
{
    if (_multi_dialog) _multi_dialog->SetCommander(on);
}

void ModemMenu::SetHostButtons(bool on)
{
    if (_multi_dialog) _multi_dialog->SetHost(on);
}

void ModemMenu::ShowPlayersDialog()
{
    OnModemMulti();
}

void ModemMenu::CommandedChanged()
{
    if (_draw->HighlightMode() == CommandedHighlight) ShowPlayerOrgs();
}

void ModemMenu::LocalSideSwitched()
{
    if (_draw->HighlightMode() == CommandedHighlight)
        ShowPlayerOrgs();
    else
        _draw->RedrawAll();
    // Local or remote control changed with the side: the status line says so at once.
    ShowTitle();
    RefreshCurrentHex();
    ClearOld();
    if (_multi_dialog) _multi_dialog->FillTrees();
}
