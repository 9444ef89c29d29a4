#pragma once
// The multi-player layer of the main window: who plays which side and who may act now. It keeps
// the mode (off, network host or caller, e-mail, record, hot-seat), the network session, the
// message log and the replay stream, the players of a network game, and answers the control
// questions that every command of the layers above asks before acting. The battle-changing
// actions of those layers reach the other players only through its forwarding operations.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerDP.h"
#include "zrk/ModemControl.h"
#include "zrk/ModemPlayerRules.h"
#include "zrk/ModemPlayers.h"
#include "zrk/ModemText.h"
#include "zrk/OptionsM.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct Arrival;
class CommDialog;
class QKeyEvent;
class QString;
class Counter;
class MultiDialog;
class ReportDialog;

// Test observer (unset in the program): a session before it listens (false) and once it does
// (true).
inline std::function<void(XCPeerDP &, bool listening)> _session_observer;
class ModemMenu;
// Test observer (unset in the program): an e-mail or hot-seat turn was read back from the battle
// text given, its fog-of-war flags exchanged, before the turn begins.
inline std::function<void(ModemMenu &, const std::string &battle)> _email_turn_observer;

class ModemMenu : public OptionsMenu, public PlayerHost
{
public:
    // How much of a message the log-level-2 trace of sent and received texts shows.
    static constexpr size_t MessageTraceLength = 100;
    // The "Modes" menu.
    static constexpr int HostCommand = 1001;
    static constexpr int CallerCommand = 1002;
    static constexpr int EmailCommand = 1003;
    static constexpr int HotSeatCommand = 1004;
    static constexpr int RecordCommand = 1005;
    static constexpr int KeyCommand = 1006;
    static constexpr int ResyncCommand = 1007;
    static constexpr int RestartCommand = 1008;
    static constexpr int BidCommand = 1009;
    static constexpr int RespondCommand = 1010;
    static constexpr int CommCommand = 1011;
    static constexpr int TimerCommand = 1012;
    static constexpr int MultiCommand = 1013;
    static constexpr int ScrollToEnemyCommand = 1014;
    // The one-shot timers of this layer: the replay step and the turn timer's expiry.
    static constexpr int ReplayTimer = 5;
    static constexpr int TurnTimer = 6;
    // The error log's id for the failures of this layer.
    static constexpr int ErrorId = 900;
    // The error log's id of a message that could not be written to the message log.
    static constexpr int LogErrorId = 108;
    static constexpr const char *LogWriteError = "Error writing to log file";
    static constexpr const char *RecordRefusal =
        "Must toggle special modes off before starting Record";
    static constexpr const char *RecordRefusalTitle = "Modem State Error";
    static constexpr const char *ReportTemplate = "ReportOkDialog";

    ModemMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~ModemMenu() override;

    // ---- the mode
    int Mode() const { return _mode; }
    int Side() const { return _side; }
    bool IsNetworkMode() const;
    bool IsLocalGame() const;
    bool IsPbemOrHotSeat() const;
    bool HoldsGameState() const;
    bool IsReplaying() const;
    // The battle-changed flag, never set on a network caller, whose battle is the host's.
    void SetModified(bool flag);
    bool ScrollToEnemy() const { return _scroll_to_enemy; }
    bool IsCompleted() const { return _completed; }
    XCPeerDP *Session() const { return _session.get(); }
    MultiPlayers &Players() { return _players; }

    // ---- control questions
    bool CommanderHasControl();
    bool IsCommander(int side) const;
    int64_t CommandingPlayer(const Item *item) const;
    bool CommandsUnit(const Counter &counter) const;
    bool CommandsHex(int x, int y) const;
    bool CanCommandUnits(const int *selected, int count, int x, int y) const;
    bool PbemActsForRemote();

    // ---- the chain's operations
    bool CanClose() override;
    // In network play a phase ends here only once every player of the side that moved has said
    // he has seen its end: until then the answer is false, and the advance runs again by itself.
    bool AdvanceNext(bool local) override;
    // The phase has changed: texts that waited for it are tried again.
    bool NewPhase() override;
    String &GetTitle(String &title) override;
    bool HasLocalControl() override;
    bool Startup() override;
    // The network key has changed; the file layer acts on it.
    virtual void SignalKey();

    int OnCreate() override;
    void OnTimer(int id) override;

    // ---- the "Modes" menu
    void OnModemRecord();
    void OnModemResync();
    void OnScrollToEnemyAction();
    void OnUpdateModes(CommandUi &update);

    // ---- the services of the turn timer, chat and replay
    void StartTurnTimer() override;
    virtual void OnModemComm();
    virtual void ContinueReplay(bool paced);
    virtual void NackData();
    // Messages 'A', 'c' and 'z' as the dispatcher hands them on, their fields parsed and the
    // sender checked: the turn timer set, a chat line, the turn timer's last-minute warning.
    virtual void ReadTimer(const modem::TimerFields &fields);
    virtual void ReadChat(const modem::ChatFields &fields);
    virtual void ReadTimerWarning();

    // ---- the battle files of e-mail, hot-seat and network play, for the file layer: true when
    // the stream is still good (writing) or the battle was read and accepted (reading)
    bool EmailWrite(std::ostream &out);
    // What EmailWrite has to tell the player, told once the file is on the disk.
    void DocumentWritten(bool saved) override;
    bool EmailRead(std::istream &in);
    bool ModemWrite(std::ostream &out);
    bool ModemRead(std::istream &in);

    // ---- sending
    // One text to a player, or to all the others for id 0; nothing without a session.
    void SendTo(unsigned id, const std::string &text);
    // Each text to all peers in network play, into the message log in e-mail, record and
    // hot-seat play; nothing when off.
    void SendOrLog(const std::vector<std::string> &texts);
    // The text, "|" and a line end into the message log; a failed write is logged once.
    void LogMessage(std::string_view text);
    // The message log, with the file's name for its write error; a test may give a stream of
    // its own.
    void SetLog(std::unique_ptr<std::ostream> log, std::string name = MessageLogName)
    {
        _log = std::move(log);
        _log_name = std::move(name);
        _log_failed = false;
    }
    std::ostream *Log() const { return _log.get(); }

    // The forwarding operations; hex coordinates are column and row.
    void ModemMove(int from_x, int from_y, int to_x, int to_y);
    void ModemHexUpdate(int x, int y);
    void ModemHexContents(int x, int y);
    void ModemHexData(int x, int y);
    void ModemHexList(const List<HexCoord> &hexes);
    void ModemFire(int position, int from_x, int from_y, DirectionSet direction, int to_x,
                   int to_y);
    void ModemMelee(int x, int y);
    // A melee's outcome once it is carried out: the hex and its neighbours ('g'), without the
    // melee's effects ('a') that announced it.
    void ModemMeleeResult(int x, int y);
    void ModemExplosion(int x, int y);
    void ModemLosses();
    void ModemHexValue(int x, int y);
    void ModemHexReport(const char *text, int x, int y);
    void ModemCommandReport(const char *text);
    void ModemUnitPositions(const List<Arrival> &arrivals);
    void ModemReleases(const List<int> &released);
    void ModemPlaceArrival(int position, int x, int y);
    void ModemNewPhase();
    // All a phase start changed, in one go (Texts::PhaseStart).
    void ModemPhaseStart(const List<HexCoord> &changed, const List<Arrival> &arrivals,
                         const List<int> &released);
    void ModemAdvance();
    void ModemPlayerDone();
    void SendAll();

protected:
    // The mode, for the file layer's start-up and for tests of the layers above.
    void SetMode(int mode) { _mode = mode; }
    void SetCompleted(bool completed) { _completed = completed; }
    void SetReplay(std::unique_ptr<std::istream> replay) { _replay = std::move(replay); }

    ModemState State() const;

    int _mode = ModeOff;
    int _side = 0;
    bool _same_side_as_host = false;
    std::unique_ptr<XCPeerDP> _session;
    std::string _key;
    MultiPlayers _players;
    std::array<std::string, 2> _passwords;
    TextCipher _cipher;
    std::unique_ptr<std::ostream> _log;
    std::unique_ptr<std::istream> _replay;
    int _bid = -1;
    int _opponent_bid = -1;
    int _timer_minutes = 0;
    bool _completed = false;
    bool _pemx_loaded = false;
    bool _pending_host_start = false;
    bool _scroll_to_enemy = true;
    bool _show_replay_reports = true;
    std::optional<QCursor> _saved_cursor;
    std::unique_ptr<CommDialog> _comm_dialog;
    std::unique_ptr<MultiDialog> _multi_dialog;
    std::unique_ptr<ReportDialog> _report_dialog;

    // ---- e-mail and hot-seat files, network save, record and replay, bids, timer, keys, chat
public:
    // The local part of an e-mail or hot-seat turn from the battle of the file read last: true
    // when that battle was read.
    bool EmailBattleStart(bool new_turn, bool centre);
    // The enciphered form is written.
    bool UsePemx() const;
    // Plays a record file (".btr", or the e-mail turn's message log).
    bool ModemReplay(const QString &path);
    // One step of the replay (timer 5).
    void ReplayTimeout();
    void OnModemRestart();
    void OnModemBid();
    void OnModemRespond();
    void AcceptBid(int side);
    void OnModemTimer();
    void OnModemKey();
    // Timer 6: the warning, then the forced advance.
    void TurnTimeout();
    // The chat window's send callback: message 'c'.
    void SendChat(bool side_only, const std::string &line);
    // The key of the enciphered e-mail form (setting "pbemkey").
    const std::string &EmailKey() const;
    CommDialog *Chat() const { return _comm_dialog.get(); }
    int TimerMinutes() const { return _timer_minutes; }
    int Bid() const { return _bid; }
    int OpponentBid() const { return _opponent_bid; }
    // The status bar's turn-timer indicator as last set.
    int TimerIcon() const;

    void OnKeyDown(int key) override;
    void OnDestroy() override;

protected:
    // Asks the record file and opens it into the message log; false on Cancel or failure.
    bool OpenLogFile();
    // The local side's e-mail password, asked when it has none; the file's, checked.
    bool EmailPassword();
    bool EmailVerify();
    // The key dialog with that index (-1 the network key, 0 and 1 the sides' passwords); true on
    // OK with the text. A test layer may answer it.
    virtual bool AskKey(int index, std::string &text);
    // The message log "Saves/pbemail.yyy" reopened for appending, still its owner's alone.
    bool ReopenMessageLog();
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Mode 0: the record file asked and opened, then mode 4 with the whole state first.
    void StartRecording();
    // The chat window becomes the window's own when network play first shows it.
    void AdoptChat();
    struct Services;
    struct ServicesDeleter
    {
        void operator()(Services *services) const;
    };
    void MakeServices();
    std::unique_ptr<Services, ServicesDeleter> _services;
    // ---- end of e-mail, replay, bids, timer, keys and chat

private:
    void OnModesCommand(int id);
    // A write to the message log failed: logged once until the log is replaced.
    bool _log_failed = false;
    std::string _log_name = MessageLogName;

    // ==== Sessions, modes, players and the message dispatcher ================================
public:
    static constexpr const char *MessageLogName = "Saves/pbemail.yyy";
    static constexpr const char *SessionTitle = "Campaign Kessmoor";
    static constexpr const char *InitError = "Error initializing Direct Play";
    static constexpr const char *HostError = "Error establishing system as host";
    static constexpr const char *CallerError = "Error establishing system as caller";
    // Followed by where the message log lies.
    static constexpr const char *LogOpenError = "Error opening log file: ";
    static constexpr const char *CloseError = "Error closing replay file";
    static constexpr const char *CloseErrorTitle = "Modem Error";
    static constexpr const char *NewHostText = "You are now the host computer";
    static constexpr const char *MultiRefusal =
        "Multi-Player dialog only available under network play";
    static constexpr const char *ReportCaption = "Report";
    // Told once a session when a received message was refused.
    static constexpr const char *RejectNotice =
        "A message from another player was refused: the battle may differ from the others'. "
        "\"Resync with Remote\" sets it right";
    // Messages kept until the next phase change (battle messages of the side not to move, and all
    // a player sends once he has said the phase played here has ended), or until a player's word
    // says which phase they belong to: each sender has a share of this many texts, and of as many
    // bytes as the session lets a player's texts wait for the window (two of the battle's largest
    // texts: a phase's moves and a whole state fit); his own texts alone count against it, and past
    // either his message is refused. The store holds at most every seat's share.
    static constexpr size_t MaxSetAsidePerSender = 4096;
    static constexpr size_t MaxSetAside = 32 * MaxSetAsidePerSender;
    // The largest text a player sends in a battle, which sizes what the session holds for any one
    // peer: the battle's whole state, with room to grow, and never below this.
    static constexpr size_t MinLargestText = 64u << 10;
    static size_t LargestTextOf(size_t whole_state_bytes)
    {
        return std::max(MinLargestText, 2 * whole_state_bytes);
    }
    // The ends of phases each player has said he has seen, the latest so many.
    static constexpr size_t MaxPhaseMarks = 8;
    // On the status line while this computer waits for the others to end the phase.
    static constexpr const char *PhaseEndWait = "Waiting for the other players to end the phase";
    // How long the host waits for a player's word that he has seen a phase end before it ends the
    // phase without him, for everyone ('Q').
    static constexpr int PhaseEndBoundMs = 10000;
    // Told on every computer when the phase ended without a player's word, and to that player.
    static constexpr const char *NoWordText =
        "Player '%s' has not ended the phase: it ends without him";
    static constexpr const char *NoOwnWordText = "The phase has ended without your word";
    // A joiner says who he is at once ('e'); one that has sent nothing after this long is dropped.
    static constexpr int AdmissionTimeoutMs = 10000;
    // Chat lines a player may send: on average so many a second, in bursts of at most so many,
    // with at most so many waiting to be shown. A person types far slower; the rest is dropped.
    static constexpr double ChatLinesPerSecond = 4;
    static constexpr double ChatBurst = 16;
    static constexpr size_t MaxChatWaiting = 16;
    // A player whose messages are refused this many times within the period is dropped by the
    // host; a caller only logs it.
    static constexpr int MaxRefusals = 32;
    // News that came while a box was up is shown in boxes after it, one at a time, so many in a
    // row at most; a storm of it beyond those goes to the status line and the error log.
    static constexpr int MaxNewsBoxesAfterBox = 3;
    static constexpr auto RefusalPeriod = std::chrono::seconds(10);
    // Refused messages and the comings and goings of peers that never played: so many lines a
    // period in the error log one by one, the rest counted.
    static constexpr int LogLinesPerPeriod = 20;
    static constexpr auto LogPeriod = std::chrono::seconds(10);
    // Received texts are applied for at most about a frame's time in one turn of the event loop;
    // the rest wait for the next turn, so the window keeps answering through a backlog.
    static constexpr auto DrainBudget = std::chrono::milliseconds(16);

    // ---- the "Modes" commands of sessions and modes
    void OnModemServer();
    void OnModemClient();
    void OnModemEmail();
    void OnModemHotSeat();
    void OnModemMulti();
    // Enters e-mail play (also the file layer's start mode): true when the mode is on.
    bool ModemEmailStart();
    // Leaves the mode; whether the caller may go on.
    bool ModemOff();
    // Leaves the mode for one that starts from an empty battle: the battle is offered for saving
    // first, whatever the mode; whether the caller may go on.
    bool LeaveForNewMode();
    void ModemClose();
    // A new scenario: passwords emptied, completion cleared, the message log afresh in e-mail and
    // hot-seat play.
    void ModemNew();
    // The local side; with a session a change swaps the lists and tells the others ('q').
    void SetSide(int side);

    // ---- sending to one player
    void SendCopy(unsigned id);
    void SendJoin();
    // What the session holds for a peer's texts, for the battle played (the largest frame's before a
    // session or a battle, and for the host's texts on the other computers).
    XCPeerDP::Caps SessionCaps(unsigned sender) const;

    // ---- the dispatcher: one received or replayed message applied. The replay goes on as the
    // outcome says (ContinueReplay, NackData), and the outcome is returned as well.
    modem::Outcome ReadMessage(const std::string &text);
    // The same for a caller that paces the replay itself by the outcome: neither ContinueReplay
    // nor NackData is called.
    modem::Outcome ApplyMessage(const std::string &text);
    bool IsHexSpotted(int x, int y) const;
    bool ShouldShowAction(int x, int y) const;
    // Texts received but not yet applied, and those set aside until the next phase advance.
    size_t PendingCount() const { return _inbox.size(); }
    size_t SetAsideCount() const { return _set_aside.size(); }
    // Texts of players this computer waits for, held until their word says which phase they
    // belong to.
    size_t HeldCount() const;
    // Every text kept here for later: set aside, held, or a word waiting for the news of a host.
    size_t KeptCount() const { return _kept_total._texts; }
    // A box of the session (a player left, a key arrived, a new host) is up now.
    bool IsNewsBoxUp() const { return _news_box_up; }
    // Network play: this computer waits for the other players to end the phase.
    bool IsEndingPhase() const { return _phase_end.has_value(); }

    // ---- players
    void StartPlayer(const std::string &name);
    AddedPlayer AddPlayer(const std::string &name, int side, unsigned id);
    void RemovePlayer(unsigned id);
    void Promote(int position, int side);
    void SwapPlayerLists();
    void ResetAssignments(int side);
    void ClearDoneFlags();
    void MarkPlayerDone(unsigned id, int side);
    void SendPlayersTo(unsigned id);
    void ShowPlayerOrgs();
    void AssignSelected();
    void DeassignSelected();
    void PromoteSelected();
    void SwitchSelected();
    void FocusSelectedOrg();
    MultiDialog *Multi() const { return _multi_dialog.get(); }
    const std::string &Key() const { return _key; }

    // ---- what the player rules need of the window
    using ApplWindow::ErrorMessage;
    bool HasSession() const override;
    unsigned LocalId() const override;
    bool IsHost() const override;
    void Send(unsigned to, const std::string &text) override;
    int LocalSide() const override { return _side; }
    void SetLocalSide(int side) override { _side = side; }
    bool SameSideAsHost() const override { return _same_side_as_host; }
    void SetSameSideAsHost(bool same) override { _same_side_as_host = same; }
    void MessageBox(const std::string &text, const char *title) override;
    void ErrorMessage(const std::string &text) override;
    bool AskNetworkKey(std::string &key) override;
    void SetNetworkKey(const std::string &key) override { _key = key; }
    void PlayersChanged() override;
    void AssignmentsChanged() override;
    void SetCommanderButtons(bool on) override;
    void SetHostButtons(bool on) override;
    void ShowPlayersDialog() override;
    void CommandedChanged() override;
    void LocalSideSwitched() override;
    void SetScrollToEnemy(bool on) override { _scroll_to_enemy = on; }

protected:
    // The session events posted by the network session.
    bool event(QEvent *event) override;
    void OnReceive();
    void NewPlayer();
    void NewHost();
    void LostPlayer();
    // The one routine that makes the message log "Saves/pbemail.yyy": any old one deleted, the new
    // one readable and writable by its owner only (it holds a turn in clear). False, with the
    // error logged and shown, when it cannot be made.
    bool OpenMessageLog();
    // A new session before it is started: tests place it on the loopback interface.
    virtual void ConfigureSession(XCPeerDP &session);
    // The host's wait for a player's word at a phase end; a test may shorten it.
    void SetPhaseEndBound(int milliseconds) { _phase_end_bound_ms = milliseconds; }
    // Cancel in a replay's report box: no more reports, report time 0.
    void CancelReplayReports();
    // News of the session (a player left, a key arrived, a new host) in a box. At most one such
    // box is up at a time: news that comes while one is up, or that arrived while one was, goes
    // to the status line and the error log instead.
    void SessionNews(const std::string &text, const char *title);

private:
    class WindowShow;
    // What the session reported, applied in the order it came: a text, a player of the lists
    // gone, another computer (or this one) now the host; a wait of a phase end that may have run
    // out, in its place among them; and the host's own word that a phase ends without a player's.
    enum class Event { Text, Left, NewHost, Deadline, HostWord };
    struct Inbound
    {
        std::string _text; // the text, or the name of the player who left
        unsigned _sender = 0; // its sender, or the id of the player who left
        // It was set aside once already: a second failure refuses it.
        bool _retried = false;
        Event _event = Event::Text;
        // It came while a box of the session was up: its news goes to the status line.
        bool _during_box = false;
        // Counted among its sender's texts since his last word of a phase end, and which of his
        // words it came after (the count of them here then).
        bool _counted = false;
        size_t _after_words = 0;
        // Held for its sender's word once already, and let go into the phase it belongs to.
        bool _released = false;
        // A Commander's advance this computer said its word for as it came, while a box held the
        // texts before it, and the phase it ends: set only while it waits in the inbox.
        std::optional<modem::PhaseMark> _worded{};
    };
    // What one sender has waiting in the inbox.
    struct Waiting
    {
        size_t _bytes = 0;
        size_t _chat_lines = 0;
    };
    // The refusals of one sender in the current period.
    struct Refusals
    {
        int _count = 0;
        std::chrono::steady_clock::time_point _period_end{};
    };
    enum class Verdict { Applied, SetAside };

    PlayerRules Rules();
    modem::Receiver ReceiverState() const;
    bool StartSession(bool host, const std::string &name);
    // The session's caps sized from the battle held, once there are both.
    void SizeSession();
    void DiscardSession();
    void SessionFailure(const char *text);
    void QueueReceived(std::string text, unsigned sender);
    void Enqueue(Inbound inbound);
    Inbound TakeInbound();
    void DrainInbox();
    void ApplyInbound(const Inbound &inbound);
    // A player of the lists gone, or another computer or this one made host, in its place among
    // the texts.
    void PlayerGone(const Inbound &gone);
    void BecameHost(const Inbound &news);
    // A text the session cannot take from this sender any more: he is dropped, his texts
    // waiting here with him.
    void DropSender(unsigned sender, const char *reason);
    // Nothing of his waits any more, and his refusals are forgotten.
    void ForgetSender(unsigned sender);
    void CountRefusal(unsigned sender);
    // Lines for the error log that a flood can bring, within the log's budget.
    void LogBounded(const std::string &line);
    void LogBounded(const std::string &line, LogBudget &budget);
    void FlushBoundedLog();
    void LogDroppedChat();
    // A peer that was never a listed player, not the host and not this computer.
    bool IsStranger(unsigned id) const;
    modem::Outcome Dispatch(const Inbound &inbound, bool network, Verdict &verdict);
    modem::Outcome Finish(char code, modem::Outcome outcome);
    void Refuse(char code, unsigned sender, const std::string &reason);
    // Kept for the next phase change: `checked` when it failed its sender check once already.
    bool SetAside(const Inbound &inbound, bool checked);
    void ReleaseSetAside();
    // A text kept here (set aside, held, or a word waiting for its host) counts against its
    // sender's share: false, and nothing counted, when it is full.
    bool Keep(const Inbound &inbound);
    void Unkeep(const Inbound &inbound);
    // A received text in network play: the words of phase ends, a text held for its sender's
    // word, or the dispatcher.
    void Receive(const Inbound &inbound);
    // A text that came while the handler of an earlier one waits in a box it put up: a chat line
    // of a listed player is shown at once (true: it is not queued); a Commander's advance may
    // bring this computer's word at once.
    bool TakeDuringBox(Inbound &inbound);
    // The handler applied now waits for the OK of a box it put up itself, after any phase change
    // it makes, and is one that sends nothing once the box is closed.
    bool HeldInABox() const;
    void SayWordEarly(Inbound &inbound);
    // An advance this computer said its word for has left the inbox: applied, or gone with its
    // sender.
    void WordedAdvanceGone(const modem::PhaseMark &mark);
    // A queued event or text that may change the phase, the players' lists or sides, or make this
    // computer send a text when it is applied.
    bool ChangesPlayOrSends(const Inbound &inbound) const;
    // The dispatcher would apply the text now: its sender may send it, in this phase.
    bool WillApply(const Inbound &inbound) const;
    // The player's word that he has seen that phase end waits in the inbox.
    bool WordWaits(unsigned player, const modem::PhaseMark &mark) const;
    // The players of the side who could act in its phase: its Commander, and those holding
    // organisations.
    std::set<unsigned> ActingPlayers(int side) const;

    // ---- the ends of phases in network play. Every computer applies every text of a phase
    // before its end: a computer that sees a phase end (its Commander's 'p', or its own advance)
    // says so to all ('P'), and the phase changes there once every player of the side that moved
    // has said so too. What a player sends after his word belongs to the next phase and waits
    // for it; a player who leaves is no longer waited for.
    bool UsesPhaseEnds() const;
    void BeginPhaseEnd(bool local);
    // Opens the gate when nobody is awaited any more: at once inside BeginPhaseEnd, else by the
    // advance run again from the event loop.
    void CheckPhaseEnd();
    void RunPhaseEnd();
    // The player's word that he has seen the end of that phase.
    void NotePhaseEnded(unsigned player, const modem::PhaseMark &mark);
    bool HasSaid(unsigned player, const modem::PhaseMark &mark) const;
    // The player has said he has seen the end of the phase being played here: his texts belong
    // to the next one.
    bool IsAhead(unsigned player) const;
    // A player's own word ('P', or the Commander's 'p'): what was held of his goes first, into
    // the phase it was sent in.
    void TakeWord(unsigned player, const modem::PhaseMark &mark);
    // 'P' and 'Q' as received.
    void ReadPhaseWord(const Inbound &inbound);
    // The host's word that the phase ends without the player's: where his texts since his last
    // word are cut. When fewer of them have come here than the host had, the cut waits for the
    // rest (within the bound).
    void TakeHostWord(const modem::PhaseEndedWithout &word);
    // A text of the player was counted: a host's word waiting for it may now be taken.
    void CheckPendingWord(unsigned player);
    // The texts held of the player, no longer counted as kept.
    std::deque<Inbound> TakeHeld(unsigned player);
    // Texts taken out of a store, dispatched in their order: `in_phase` when they belong to the
    // phase being played (they are not held again).
    void DispatchAgain(std::deque<Inbound> texts, bool in_phase);
    void RememberHostWord(const modem::PhaseEndedWithout &word);
    // The bound of a wait: the host ends the phase without the players still silent, and a host's
    // word that waited too long for the texts before it is taken with those that came.
    void ArmPhaseDeadline(std::chrono::steady_clock::time_point deadline);
    void SpeakForSilent();
    void PhaseDeadline();
    // The host ended the phase without the player's word: the log, and the players told.
    void TellNoWord(const modem::PhaseEndedWithout &word, bool decided_here);
    // Once the new phase has begun after an advance, what the players were told of the phase
    // ended without someone's word is said again on the status line, over the new phase's own.
    void TellNoWordAgain();
    // That phase has ended here: one of those ended lately, or one played before the phase now.
    bool HasEndedHere(const modem::PhaseMark &mark) const;
    // Another computer, or this one, hosts now: words of a new host that came before this
    // computer knew of it are taken, and a new host here says again the words it took.
    void HostChanged();
    bool IsWordHost(unsigned sender) const;
    struct PhaseEnd
    {
        modem::PhaseMark _mark;
        bool _local = false;
        std::set<unsigned> _awaited;
        // When the host ends it without the players still silent.
        std::chrono::steady_clock::time_point _deadline{};
        // The players the host has said it ends without.
        std::set<unsigned> _spoken_for;
    };
    // The host's words kept to be said again by a new host.
    static constexpr size_t MaxHostWords = 64;
    std::optional<PhaseEnd> _phase_end;
    // The phase this computer said its word for while a box held its Commander's advance, until
    // that advance is applied or the phase changes; and how many such advances wait in the
    // inbox.
    std::optional<modem::PhaseMark> _said_early;
    size_t _worded_waiting = 0;
    // What the dispatcher applies now, and the modal box that was up when it began.
    struct Applying
    {
        Event _event = Event::Text;
        char _code = '\0';
        QPointer<QWidget> _modal;
    };
    std::optional<Applying> _applying;
    bool _phase_end_open = false;
    bool _beginning_phase_end = false;
    bool _advance_sent = false;
    // The phase whose end was run last, until the new phase forgets the words about it.
    std::optional<modem::PhaseMark> _ended;
    // The phases ended here lately: a word about one of them comes too late to change anything.
    std::deque<modem::PhaseMark> _ended_marks;
    // Per player, the ends of phases he has said he has seen (the latest few).
    std::map<unsigned, std::deque<modem::PhaseMark>> _passed;
    // Per player, his texts taken since his last word (chat lines and words not counted), and the
    // players whose word this computer has seen at all: only then does its count match the
    // host's.
    std::map<unsigned, size_t> _since_word;
    std::set<unsigned> _word_seen;
    // Per player, how many of his words (his own, or the host's for him) were taken here.
    std::map<unsigned, size_t> _words_taken;
    // The words of its sender taken before the text being dispatched, for one set aside.
    size_t _dispatch_words = 0;
    // Texts of players this computer waits for, held until their word.
    std::map<unsigned, std::deque<Inbound>> _held;
    // The host's words waiting for more of the player's texts.
    struct PendingWord
    {
        modem::PhaseEndedWithout _word;
        std::chrono::steady_clock::time_point _deadline{};
    };
    std::map<unsigned, PendingWord> _pending_words;
    // The host's words taken here lately, which this computer says again if it becomes the host.
    std::deque<modem::PhaseEndedWithout> _host_words;
    // The phases the local player was told ended without his word: a word said again for one of
    // them (by a new host) tells him nothing new.
    std::deque<modem::PhaseMark> _own_words_told;
    // What the status line said of a phase ended without someone's word, while that phase has
    // not ended here yet: said again once the new phase has begun.
    struct NoWordLine
    {
        modem::PhaseMark _mark;
        std::string _text;
    };
    std::optional<NoWordLine> _no_word_line;
    // Words of the host from a player this computer does not know as the host yet.
    std::deque<Inbound> _early_words;
    // The host as the events taken here know it: its texts sent before it left still count as
    // the host's.
    unsigned _word_host = 0;
    int _phase_end_bound_ms = PhaseEndBoundMs;
    // What each sender has kept here, and all of it.
    struct Kept
    {
        size_t _texts = 0;
        size_t _bytes = 0;
    };
    std::map<unsigned, Kept> _kept;
    Kept _kept_total;
    void ShowReport(const std::string &text, HexCoord hex);
    void MakeMultiDialog();
    // The players' dialog made anew over the battle now loaded, as it was shown.
    void RemakeMultiDialog();

    std::string _player_name;
    std::deque<Inbound> _inbox;
    std::map<unsigned, Waiting> _waiting;
    std::map<unsigned, Refusals> _refusals;
    // Senders dropped whose leave the session has not reported yet.
    std::set<unsigned> _dropping;
    LogBudget _bounded_log{LogLinesPerPeriod, LogPeriod};
    // Players dropped, apart: a flood of refusals must not hide who was dropped for it.
    LogBudget _drop_log{LogLinesPerPeriod, LogPeriod};
    bool _bounded_flush_pending = false;
    bool _drain_pending = false;
    bool _news_box_up = false;
    // Chat lines the session dropped, per sender, said at most once a period.
    std::map<unsigned, size_t> _chat_dropped;
    std::chrono::steady_clock::time_point _chat_report_at{};
    bool _chat_report_pending = false;
    // The news of the inbound applied now came while a box was up, and how many such boxes
    // have followed one another.
    bool _news_waited = false;
    int _news_boxes_after = 0;
    std::deque<Inbound> _set_aside;
    bool _dispatching = false;
    // The dispatcher goes on with the replay itself (ReadMessage), or leaves that to its caller.
    bool _continues_replay = true;
    bool _refusal_told = false;
    // The map's highlight before the players' dialog showed its chosen organisation, given back
    // when the choice goes; and the organisation the dialog showed last.
    int _highlight_before_multi = -1;
    const Item *_org_before_multi = nullptr;
    const Item *_multi_org_shown = nullptr;
    ClassCallbackk<ModemMenu> _focus_callback;
    ClassCallbackk<ModemMenu> _assign_callback;
    ClassCallbackk<ModemMenu> _deassign_callback;
    ClassCallbackk<ModemMenu> _promote_callback;
    ClassCallbackk<ModemMenu> _switch_callback;
};
