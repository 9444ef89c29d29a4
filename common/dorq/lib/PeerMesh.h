#pragma once
// The session's links on its worker thread (PeerMesh), shared by the files that hold its concerns:
// PeerMesh.cpp the links' lifetime, their frames and the host's change; PeerSeats.cpp joins and
// seats; PeerNumbering.cpp the texts' numbers and acknowledgements; PeerRelay.cpp which pairs the
// host carries and the frames of it; PeerCarry.cpp what goes out on each link, what the host
// carries and how it judges senders and receivers by it; PeerFloods.cpp pings, silence and the
// log of drops. Only the session (PeerDP.cpp) includes it.

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerCarry.h"
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/PeerFrame.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mesh
{

// Dropped connections are written to the error log one by one up to this many a period; a flood
// of them (a client joining and leaving in a loop) is only counted.
constexpr int DropLinesPerPeriod = 20;
constexpr auto DropLogPeriod = std::chrono::seconds(10);
// A link quiet for this share of the silence limit carries a ping.
constexpr int PingsPerSilence = 6;
// A ping may go this much before its link has been quiet for the interval, so that one wake pings
// every link that falls due about then; at most this share of the interval.
constexpr auto PingSlack = std::chrono::seconds(1);
constexpr int PingSlackShare = 5;
// Frames kept from the next host before the old one was seen leaving, at most.
constexpr size_t MaxHeldFrames = 4096;
// Joins started lately, by network and address, that the host remembers for choosing which join
// gives way: those of the last minute, at most so many.
constexpr auto RecentJoinsPeriod = std::chrono::minutes(1);
constexpr size_t MaxRecentJoins = 2048;
// A newcomer's join counts as one that has not answered its welcome only once the answer has had
// time to come: twice the round trip the system measured for his connection, never less than this
// (a delay the system does not see, as through a relay of the network's own) and never more than
// half the handshake time.
constexpr auto LeastAnswerTime = std::chrono::seconds(1);

inline QByteArray ToBytes(const std::vector<uint8_t> &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()),
                      static_cast<qsizetype>(frame.size()));
}

// IPv4 peers reached over a dual-stack socket are announced in their plain form.
inline QHostAddress PlainAddress(const QHostAddress &address)
{
    bool is_v4 = false;
    const quint32 v4 = address.toIPv4Address(&is_v4);
    return is_v4 ? QHostAddress(v4) : address;
}

peer::Token RandomToken();

} // namespace mesh

// The links of one session, living on the session's worker thread; only that thread touches it.
//
// Who plays is the host's word alone, and the host decides it from its own links alone. It
// welcomes a newcomer at once (several may join at the same time) and admits him once he has tried
// to link to every other player. A player leaves the game when he leaves, when the host's own link
// to him is lost, or when he floods the host; nothing another player says of him removes him.
// Two players without a link of their own (one refused the other, took the link without an
// answer, closed it, answered as someone else, or their link broke later) have their texts
// carried by the host, which names the sender from its own link to him; a pair carried so stays
// carried.
//
// Every text from one player to another has its number, counted per pair from 1 (on a link, the
// link's nth text is number n). The receiver takes each number once and in order and acknowledges
// what it took; the sender keeps what is not acknowledged yet. So a pair whose link breaks sends
// again through the host whatever may have been lost on the way, and so does every carried pair
// when the host changes: nothing is lost, nothing taken twice, and each sender's texts keep their
// order.
class PeerMesh : public QObject
{
public:
    using PlayerId = XCPeerDP::PlayerId;

    // What hosting or joining needs besides the host to join.
    struct Start
    {
        QHostAddress _local;
        uint16_t _port = 0;
        std::string _session_name;
        std::string _name;
        int _timeout_ms = XCPeerDP::DefaultHandshakeTimeoutMs;
        int _admission_ms = 0;
        PlayerId _first_id = 0; // 0: drawn afresh
        int _silence_ms = XCPeerDP::DefaultSilenceLimitMs;
    };

    PeerMesh(XCPeerDP &session, const peer::AppId &app_id, const XCPeerDP::Caps &caps)
        : _session(session)
        , _app_id(app_id)
        , _caps(caps)
    {
    }

    bool StartHost(Start start);
    void StartJoin(const XCPeerDP::FoundHost &host, Start start, std::vector<uint8_t> user_data,
                   std::promise<bool> *done);
    void Send(PlayerId id, const QByteArray &frame);
    void Drop(PlayerId id, const std::string &reason);
    void Cut(PlayerId id)
    {
        if (Link *link = FindLink(id, State::Member))
            Lost(link, "link cut", false);
    }
    void Shutdown();
    // The caps for the battle played: from now on, and for the frames still being read.
    void SetCaps(const XCPeerDP::Caps &caps);
    uint16_t ListenPort() const { return _listen_port.load(); }

private:
    using Clock = std::chrono::steady_clock;

    struct Link
    {
        enum class State
        {
            AwaitHello,    // accepted; the peer must say who it is
            Joining,       // host: a welcomed newcomer, linking to the other players
            AwaitAnnounce, // a newcomer linked before the host announced it
            AwaitWelcome,  // our join request to the host
            AwaitAdmit,    // our link to the host while we link to the other players
            AwaitAccept,   // our link to a player, as a newcomer
            Member,
            Closing // answered an enumeration
        };
        QTcpSocket *_socket = nullptr;
        peer::FrameReader _reader;
        State _state = State::AwaitHello;
        PlayerId _id = 0;
        peer::Token _token{};
        std::string _name;
        std::string _address;
        std::string _network; // the seats' grouping of the remote address
        uint16_t _port = 0;
        QTimer *_timer = nullptr;
        bool _dead = false;
        // Host: the player has sent his first text (always true without an admission time).
        bool _spoken = true;
        // Host, a newcomer joining: he answered the welcome (an honest one does at once), which
        // went out then; his answer may take this long.
        bool _answered = false;
        Clock::time_point _welcomed{};
        Clock::duration _answer_time{};
        // Member: the host has admitted the newcomer at the other end. Until then his texts wait,
        // each with its number.
        bool _admitted = true;
        std::deque<std::pair<uint32_t, std::vector<char>>> _early;
        size_t _early_bytes = 0;
        // The texts that came on this link: the last one's number.
        uint32_t _received = 0;
        // What goes out on the link: all the bytes given to its socket so far; of those, where
        // the carried frames that may still wait in the socket's own buffer begin and end; on the
        // host, the texts it carries to the player that wait for his link; and what his link takes.
        uint64_t _handed = 0;
        std::deque<std::pair<uint64_t, uint64_t>> _carried_spans;
        carry::CarriedQueue _carried;
        carry::Pace _pace;
        carry::Intake _intake;
        // Frames only a host takes, come before this computer hosts (the sender saw the host
        // leave first).
        std::deque<std::vector<uint8_t>> _for_host;
        size_t _for_host_bytes = 0;
        // Host, a newcomer still joining: the players who told the host they have no link to him.
        std::vector<PlayerId> _unlinked_by;
        Clock::time_point _last_read{};
        Clock::time_point _last_write{};
    };
    using State = Link::State;

    // This computer's texts to another player.
    struct Outbound
    {
        struct Kept
        {
            uint32_t _number = 0;
            QByteArray _frame; // the text frame
        };
        uint32_t _next = 1;
        uint32_t _acked = 0;
        std::deque<Kept> _kept; // sent, not acknowledged yet
        size_t _kept_bytes = 0;
        // Carried by the host, for good, and sent through the present host up to this number.
        bool _relayed = false;
        uint32_t _relayed_upto = 0;
        // When the oldest text kept was sent, or the last acknowledgement came.
        Clock::time_point _progress{};
        bool _full_told = false;
    };
    // Another player's texts to this computer.
    struct Inbound
    {
        uint32_t _next = 1;
        size_t _unacked_texts = 0;
        size_t _unacked_bytes = 0;
        bool _ack_owed = false;
    };

    bool Listen(const QHostAddress &local, uint16_t port);
    void StartBeat();
    void Beat();
    void Ping();
    static bool IsPlayerLink(const Link *link);
    static bool WaitsUnread(const Link *link);
    void OnIncoming();
    void MakeRoomFor(const QHostAddress &address);
    void MakeSeatFor(const std::string &network);
    bool SeatJoiner(Link *link);
    size_t PlayersFrom(const std::string &network) const;
    void RememberJoin(const Link *link);
    void JoinBecamePlayer(PlayerId id);
    Link *GiveWay(const std::vector<Link *> &candidates, bool by_address) const;
    // The largest frame this computer takes on a link to a player.
    size_t FrameCapOf(const Link *link) const;
    void LogLine(const std::string &line);
    void LogDrop(const std::string &address, PlayerId id, const char *reason);
    void LogHostLost(const std::string &address, PlayerId id, const char *reason);
    // Of a player who stays: what this computer left of his, or of its own to him.
    void LogLeft(PlayerId id, const char *what);
    Link *AddLink(QTcpSocket *socket, State state, int timeout_ms);
    void OnReadable(Link *link);
    void Handle(Link *link, const std::vector<uint8_t> &body);
    void OnHello(Link *link, const std::vector<uint8_t> &body);
    void OnJoinHello(Link *link, const peer::Hello &hello);
    void OnJoiningFrame(Link *link, const std::vector<uint8_t> &body);
    void Admit(Link *link, const std::vector<PlayerId> &unlinked);
    void RelayBetween(PlayerId first, PlayerId second);
    void JoinAborted(Link *link);
    void OnLinkHello(Link *link, const peer::Hello &hello);
    void CompleteLink(Link *link, const peer::Member &member);
    void OnWelcome(Link *link, const std::vector<uint8_t> &body);
    void OnAdmitFrame(Link *link, const std::vector<uint8_t> &body);
    void OnAccept(Link *link, const std::vector<uint8_t> &body);
    void LinkFailed(PlayerId id);
    void ReportLinks();
    void OnMemberFrame(Link *link, const std::vector<uint8_t> &body);
    void OnHostFrame(Link *link, const std::vector<uint8_t> &body);
    void DrainForHost(Link *link);
    void OnText(Link *link, const std::vector<uint8_t> &body);
    void Take(PlayerId from, uint32_t number, std::vector<char> text, Link *direct);
    void OnAck(Link *link, const std::vector<uint8_t> &body);
    void Acked(PlayerId id, uint32_t number);
    void SendAck(PlayerId from);
    void OnReport(Link *link, const std::vector<uint8_t> &body);
    void Forward(Link *link, const std::vector<uint8_t> &body);
    // What goes out on a link and what the host carries (PeerCarry.cpp).
    void Carry(Link *from, Link *to, uint32_t number, std::string_view text, size_t cost);
    void Pump(Link *link);
    void Hand(Link *link, const QByteArray &frame);
    static uint64_t Untaken(const Link *link);
    static uint64_t Taken(const Link *link, uint64_t untaken);
    uint64_t CarriedInSocket(Link *link) const;
    bool TakesTooLittle(Link *link, Clock::time_point now);
    void ForgetCarried(PlayerId id);
    bool AnswerOverdue(const Link *link) const;
    void OnManagement(Link *link, const std::vector<uint8_t> &body);
    PlayerId SuccessorId() const;
    void Unlinked(PlayerId id);
    void OnAnnounce(Link *link, const std::vector<uint8_t> &body);
    void OnAdmitted(Link *link, const std::vector<uint8_t> &body);
    void OnRemove(Link *link, const std::vector<uint8_t> &body);
    void OnRelayWith(Link *link, const std::vector<uint8_t> &body);
    void StartRelay(PlayerId id);
    void OnRelayed(Link *link, const std::vector<uint8_t> &body);
    void OnRelayedAck(Link *link, const std::vector<uint8_t> &body);
    bool Keep(PlayerId id, const QByteArray &frame);
    void FlushRelay(PlayerId id);
    void OpenLink(const peer::Member &member);
    // A link of ours to a player, its hello sent once connected; null for an unusable address.
    Link *Dial(const peer::Member &member, State state, peer::HelloPurpose purpose);
    void Lost(Link *link, const char *reason, bool fault);
    void Kill(Link *link);
    void Forget(PlayerId id);
    void RemovePlayer(PlayerId id);
    void Broadcast(const std::vector<uint8_t> &frame, bool joiners_too);
    void Migrate();
    void JoinFinished(bool ok);
    void Write(Link *link, const std::vector<uint8_t> &frame);
    void Write(Link *link, const QByteArray &frame);
    void LinkReady(Link *link);
    size_t PlayerCount() const;
    Link *FindLink(PlayerId id, State state);
    void ScheduleSweep();
    peer::Hello MakeHello(peer::HelloPurpose purpose) const;
    // How long a newcomer's link to a player may take: within the host's time for the join.
    int LinkWaitMs() const { return std::max(1, _timeout_ms / 2); }
    int BeatMs() const { return std::max(1, _silence_ms / mesh::PingsPerSilence); }
    int PingSlackMs() const
    {
        return std::min(static_cast<int>(std::chrono::milliseconds(mesh::PingSlack).count()),
                        BeatMs() / mesh::PingSlackShare);
    }

    XCPeerDP &_session;
    peer::AppId _app_id;
    XCPeerDP::Caps _caps;
    int _timeout_ms = XCPeerDP::DefaultHandshakeTimeoutMs;
    int _admission_ms = 0;
    int _silence_ms = XCPeerDP::DefaultSilenceLimitMs;
    LogBudget _drop_log{mesh::DropLinesPerPeriod, mesh::DropLogPeriod};
    std::unique_ptr<QTcpServer> _server;
    std::unique_ptr<QTimer> _beat;
    std::unique_ptr<QTimer> _pinger;
    // Host: looks again at the links whose carried texts wait for what is on its way to them.
    std::unique_ptr<QTimer> _look_again;
    // When the beat comes next, at the latest.
    Clock::time_point _next_beat{};
    std::atomic<uint16_t> _listen_port{0};
    std::vector<std::unique_ptr<Link>> _links;
    // Every other player in the session as the host listed him; this peer is not among them.
    std::map<PlayerId, peer::Member> _roster;
    std::map<PlayerId, peer::Member> _announced; // newcomers the host told us to expect
    std::map<PlayerId, Outbound> _out;
    std::map<PlayerId, Inbound> _in;
    // Host: the pairs it carries texts between, each told once.
    std::set<std::pair<PlayerId, PlayerId>> _relayed_pairs;
    // Host: what each player carried to each other that the other has not acknowledged.
    carry::CarriedCharges _charges;
    // Host: the joins started lately that have not become players yet, oldest first.
    struct RecentJoin
    {
        Clock::time_point _at;
        std::string _network;
        std::string _address;
        PlayerId _id = 0;
    };
    std::deque<RecentJoin> _recent_joins;
    // From the successor, before this peer saw the host leave.
    std::vector<std::pair<PlayerId, std::vector<uint8_t>>> _early_management;
    size_t _early_management_bytes = 0;
    PlayerId _own_id = 0;
    PlayerId _host_id = 0;
    PlayerId _highest_id = 0;
    bool _hosting = false;
    peer::Token _instance{};
    std::string _session_name;
    std::string _name;
    // Newcomer: the join's promise, the links still awaited and those that failed.
    bool _joining = false;
    size_t _pending_accepts = 0;
    std::vector<PlayerId> _unlinked;
    std::set<PlayerId> _lost_while_joining;
    std::promise<bool> *_join_done = nullptr;
    std::unique_ptr<QTimer> _join_timer;
    bool _sweep_pending = false;
};
