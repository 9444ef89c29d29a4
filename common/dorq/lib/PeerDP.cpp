// Runs the network session of a multi-player game: hosting, finding and joining a host, and
// carrying the players' messages between them.

#include "common/dorq/lib/PeerDP.h"

#include "common/addons/lib/Logging.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <set>

namespace
{

// Failure codes printed with the failure texts, in the form the texts were written for.
constexpr unsigned CodeFail = 0x80004005;
constexpr unsigned CodeInvalidArgument = 0x80070057;
constexpr unsigned CodeNotInitialized = 0x8007139F;
constexpr unsigned CodeTimeout = 0x800705B4;
constexpr unsigned CodeHostNotFound = 0x80072AF9;
constexpr unsigned CodeInvalidPlayer = 0x80070490;

// The first host numbers itself from a number drawn afresh for each session, and later players
// count up from it in the order they join, so the earliest-joined survivor is the one with the
// lowest id. Texts recorded in one session name ids the next one does not give out again, so they
// cannot be played back into it as someone's join. Below 2^30, three billion joins still fit.
constexpr XCPeerDP::PlayerId FirstPlayerIdRange = 1u << 30;

XCPeerDP::PlayerId FirstPlayerId()
{
    return 1 + QRandomGenerator::system()->bounded(FirstPlayerIdRange);
}
// Data a peer has not taken yet; beyond this it is dropped rather than stalling everyone.
constexpr qint64 MaxPendingBytes = 4 * static_cast<qint64>(peer::MaxFrameSize);
constexpr int EnumTries = 4;
// Dropped connections are written to the error log one by one up to this many a period; a flood
// of them (a client joining and leaving in a loop) is only counted.
constexpr int DropLinesPerPeriod = 20;
constexpr auto DropLogPeriod = std::chrono::seconds(10);
// One enumeration try waits at most this long, so an unreachable host does not freeze the window.
constexpr int EnumTryTimeoutMs = 1500;

std::mutex &HostsLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<XCPeerDP::FoundHost> &FoundHostList()
{
    static std::vector<XCPeerDP::FoundHost> hosts;
    return hosts;
}

void PrintNetFailure(const char *format, unsigned code)
{
    std::printf(format, code); // NOLINT: the texts are fixed formats with one code
    std::fflush(stdout);
}

peer::Token RandomToken()
{
    peer::Token token{};
    for (size_t i = 0; i < token.size(); i += 4) {
        const quint32 word = QRandomGenerator::system()->generate();
        std::memcpy(token.data() + i, &word, 4);
    }
    return token;
}

// IPv4 peers reached over a dual-stack socket are announced in their plain form.
QHostAddress PlainAddress(const QHostAddress &address)
{
    bool is_v4 = false;
    const quint32 v4 = address.toIPv4Address(&is_v4);
    return is_v4 ? QHostAddress(v4) : address;
}

} // namespace

// One machine cannot take more of the seats by using many of its network's addresses.
std::string XCPeerDP::NetworkOf(const QHostAddress &address)
{
    bool is_v4 = false;
    const quint32 v4 = address.toIPv4Address(&is_v4);
    if (is_v4)
        return QHostAddress(v4 & 0xFFFFFF00u).toString().toStdString() + "/24";
    Q_IPV6ADDR v6 = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        v6[i] = 0;
    return QHostAddress(v6).toString().toStdString() + "/64";
}

namespace
{

// A quiet link carries a ping this many times within the silence limit.
constexpr int PingsPerSilence = 6;
// What a player keeps of his texts to another until they are acknowledged: beyond this the other
// does not take his data. Below what a link may hold unsent, so that sending all of it again
// never passes that.
constexpr size_t MaxKeptBytes = 3 * static_cast<size_t>(peer::MaxFrameSize);
// A receiver acknowledges after so many texts or bytes, and at every beat.
constexpr size_t AckEveryTexts = 32;
constexpr size_t AckEveryBytes = 256 * 1024;
// A receiver's link holds at most this much carried for others before their senders wait.
constexpr size_t RelayBacklogBytes = 2 * static_cast<size_t>(peer::MaxLinkFrameSize);
// Frames kept for a host-to-be, or from it before the host was seen leaving.
constexpr size_t MaxHeldBytes = XCPeerDP::MaxUnreadBytesPerPlayer;
constexpr size_t MaxHeldFrames = 4096;
// How far Qt reads a link ahead of the session.
constexpr qint64 ReadAheadBytes = 1 << 20;

// What keeping one text costs: its bytes and the bookkeeping around them.
size_t KeptCost(const QByteArray &frame)
{
    constexpr size_t Bookkeeping = 64;
    return static_cast<size_t>(frame.size()) + Bookkeeping;
}

// Names travel to every player and into line-based messages: no control characters, and short
// enough that no peer refuses them.
std::string CleanName(const char *text)
{
    std::string name = text == nullptr ? std::string() : std::string(text);
    if (name.size() > peer::MaxNameLength)
        name.resize(peer::MaxNameLength);
    for (char &c : name) {
        if (!peer::IsCleanName(std::string_view(&c, 1)))
            c = ' ';
    }
    return name;
}

QByteArray ToBytes(const std::vector<uint8_t> &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()),
                      static_cast<qsizetype>(frame.size()));
}

} // namespace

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

    PeerMesh(XCPeerDP &session, const peer::AppId &app_id)
        : _session(session)
        , _app_id(app_id)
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
        // Member: the host has admitted the newcomer at the other end. Until then his texts wait,
        // each with its number.
        bool _admitted = true;
        std::deque<std::pair<uint32_t, std::vector<char>>> _early;
        size_t _early_bytes = 0;
        // The texts that came on this link: the last one's number.
        uint32_t _received = 0;
        // Host: a frame to carry whose receivers' links hold too much already, and the reading of
        // this link stopped until they take it.
        std::vector<uint8_t> _held;
        bool _paused = false;
        Clock::time_point _paused_since{};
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
    void OnIncoming();
    void MakeRoomFor(const QHostAddress &address);
    void MakeSeatFor(const std::string &network);
    bool SeatJoiner(Link *link);
    size_t PlayersFrom(const std::string &network) const;
    void LogDrop(const std::string &address, PlayerId id, const char *reason);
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
    bool Forward(Link *link, const std::vector<uint8_t> &body, bool force);
    void ResumeRelays(bool force);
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
    int BeatMs() const { return std::max(1, _silence_ms / PingsPerSilence); }

    XCPeerDP &_session;
    peer::AppId _app_id;
    int _timeout_ms = XCPeerDP::DefaultHandshakeTimeoutMs;
    int _admission_ms = 0;
    int _silence_ms = XCPeerDP::DefaultSilenceLimitMs;
    LogBudget _drop_log{DropLinesPerPeriod, DropLogPeriod};
    std::unique_ptr<QTcpServer> _server;
    std::unique_ptr<QTimer> _beat;
    std::atomic<uint16_t> _listen_port{0};
    std::vector<std::unique_ptr<Link>> _links;
    // Every other player in the session as the host listed him; this peer is not among them.
    std::map<PlayerId, peer::Member> _roster;
    std::map<PlayerId, peer::Member> _announced; // newcomers the host told us to expect
    std::map<PlayerId, Outbound> _out;
    std::map<PlayerId, Inbound> _in;
    // Host: the pairs it carries texts between, each told once.
    std::set<std::pair<PlayerId, PlayerId>> _relayed_pairs;
    // From the successor, before this peer saw the host leave.
    std::vector<std::pair<PlayerId, std::vector<uint8_t>>> _early_management;
    size_t _early_management_bytes = 0;
    PlayerId _own_id = 0;
    PlayerId _host_id = 0;
    PlayerId _highest_id = 0;
    bool _hosting = false;
    bool _resuming = false;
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

bool PeerMesh::Listen(const QHostAddress &local, uint16_t port)
{
    _server = std::make_unique<QTcpServer>();
    _server->setMaxPendingConnections(static_cast<int>(XCPeerDP::MaxHalfOpen));
    if (!_server->listen(local, port)) {
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "Cannot listen on %s port %u: %s",
               local.toString().toUtf8().constData(), port,
               _server->errorString().toUtf8().constData());
        _server.reset();
        return false;
    }
    _listen_port = _server->serverPort();
    connect(_server.get(), &QTcpServer::newConnection, this, [this] { OnIncoming(); });
    return true;
}

// Every link to a player carries something at least every few seconds, and one that carries
// nothing for the silence limit is taken for lost: a player whose computer stopped without closing
// its links is found as one that left. The beat also acknowledges what came since the last
// acknowledgement, and sends again through the host what it has not acknowledged for a while.
void PeerMesh::StartBeat()
{
    _beat = std::make_unique<QTimer>();
    connect(_beat.get(), &QTimer::timeout, this, [this] { Beat(); });
    _beat->start(BeatMs());
}

void PeerMesh::Beat()
{
    const auto now = Clock::now();
    const auto interval = std::chrono::milliseconds(BeatMs());
    const auto silence = std::chrono::milliseconds(_silence_ms);
    const std::vector<uint8_t> ping = peer::EncodePing();
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *link = _links[i].get();
        if (link->_dead)
            continue;
        const bool player = link->_state == State::Member || link->_state == State::Joining ||
                            link->_state == State::AwaitAdmit;
        if (!player)
            continue;
        // A link whose reading the host stopped has not gone quiet: its bytes wait unread.
        if (link->_state == State::Member && !link->_paused && now - link->_last_read > silence) {
            Lost(link, "went silent", true);
            continue;
        }
        if (now - link->_last_write >= interval)
            Write(link, ping);
    }
    if (_hosting) {
        // A receiver that has taken nothing of what waits for him for the silence limit does not
        // take his data: he goes, and what was held for him moves on.
        const bool stuck = std::any_of(_links.begin(), _links.end(), [&](const auto &link) {
            return !link->_dead && link->_paused && now - link->_paused_since > silence;
        });
        ResumeRelays(stuck);
    }
    std::vector<PlayerId> owed;
    for (const auto &[id, in] : _in) {
        if (in._unacked_texts > 0 || in._ack_owed)
            owed.push_back(id);
    }
    for (const PlayerId id : owed)
        SendAck(id);
    // Through the host a text can be lost on the way (a host changing hands): what the other has
    // not acknowledged for the silence limit goes again, once all sent before has left this
    // computer, so that a slow path is not sent more than it holds.
    Link *host = _hosting ? nullptr : FindLink(_host_id, State::Member);
    if (host == nullptr || host->_socket->bytesToWrite() > 0)
        return;
    std::vector<PlayerId> resend;
    for (const auto &[id, out] : _out) {
        if (out._relayed && !out._kept.empty() && now - out._progress >= silence)
            resend.push_back(id);
    }
    for (const PlayerId id : resend) {
        const auto out = _out.find(id);
        if (out == _out.end())
            continue;
        out->second._relayed_upto = out->second._acked;
        out->second._progress = now;
        FlushRelay(id);
    }
}

bool PeerMesh::StartHost(Start start)
{
    XC_TRACE(TraceLevel);
    _timeout_ms = start._timeout_ms;
    _admission_ms = start._admission_ms;
    _silence_ms = start._silence_ms;
    if (_server != nullptr || !Listen(start._local, start._port))
        return false;
    _own_id = start._first_id != 0 ? start._first_id : FirstPlayerId();
    _host_id = _own_id;
    _highest_id = _own_id;
    _hosting = true;
    _instance = RandomToken();
    _session_name = std::move(start._session_name);
    _name = std::move(start._name);
    _session.SetMembership(_own_id, _host_id, _name);
    StartBeat();
    return true;
}

void PeerMesh::StartJoin(const XCPeerDP::FoundHost &host, Start start,
                         std::vector<uint8_t> user_data, std::promise<bool> *done)
{
    XC_TRACE(TraceLevel);
    _join_done = done;
    _joining = true;
    _timeout_ms = start._timeout_ms;
    _silence_ms = start._silence_ms;
    _name = std::move(start._name);
    _session_name = host._session_name;
    if (_server != nullptr || !Listen(start._local, 0)) {
        JoinFinished(false);
        return;
    }
    StartBeat();
    _join_timer = std::make_unique<QTimer>();
    _join_timer->setSingleShot(true);
    connect(_join_timer.get(), &QTimer::timeout, this, [this] {
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "Joining the session timed out");
        JoinFinished(false);
    });
    _join_timer->start(XCPeerDP::JoinBoundMs(_timeout_ms));

    auto *socket = new QTcpSocket(this);
    Link *link = AddLink(socket, State::AwaitWelcome, _timeout_ms);
    link->_reader.SetMaxFrameSize(peer::MaxWelcomeSize);
    link->_address = PlainAddress(host._address).toString().toStdString();
    link->_port = host._port;
    peer::Hello hello = MakeHello(peer::HelloPurpose::Join);
    hello._user_data = std::move(user_data);
    const QByteArray frame = ToBytes(peer::EncodeHello(hello));
    connect(socket, &QTcpSocket::connected, socket, [this, link, frame] { Write(link, frame); });
    socket->connectToHost(host._address, host._port);
}

peer::Hello PeerMesh::MakeHello(peer::HelloPurpose purpose) const
{
    peer::Hello hello;
    hello._app_id = _app_id;
    hello._purpose = purpose;
    hello._sender_id = _own_id;
    hello._listen_port = ListenPort();
    hello._session_name = _session_name;
    hello._name = _name;
    return hello;
}

void PeerMesh::OnIncoming()
{
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        MakeRoomFor(socket->peerAddress());
        AddLink(socket, State::AwaitHello, _timeout_ms);
    }
}

// Connections from others that have not finished their handshake each hold a place until their
// timer runs out; beyond the caps the oldest of them is dropped, so the newest always gets its
// chance and a real player's join goes through a flood of them.
void PeerMesh::MakeRoomFor(const QHostAddress &address)
{
    const QHostAddress from = PlainAddress(address);
    size_t total = 0;
    size_t from_address = 0;
    Link *oldest = nullptr;
    Link *oldest_from_address = nullptr;
    for (const auto &link : _links) {
        const bool unfinished = link->_state == State::AwaitHello ||
                                link->_state == State::AwaitAnnounce ||
                                link->_state == State::Closing;
        if (link->_dead || !unfinished)
            continue;
        ++total;
        if (oldest == nullptr)
            oldest = link.get();
        if (PlainAddress(link->_socket->peerAddress()) != from)
            continue;
        ++from_address;
        if (oldest_from_address == nullptr)
            oldest_from_address = link.get();
    }
    if (from_address >= XCPeerDP::MaxHalfOpenPerAddress)
        Lost(oldest_from_address, "too many unfinished connections from its address", true);
    else if (total >= XCPeerDP::MaxHalfOpen)
        Lost(oldest, "too many unfinished connections", true);
}

PeerMesh::Link *PeerMesh::AddLink(QTcpSocket *socket, State state, int timeout_ms)
{
    auto owned = std::make_unique<Link>();
    Link *link = owned.get();
    link->_socket = socket;
    link->_state = state;
    link->_last_read = link->_last_write = Clock::now();
    // Qt reads ahead no further than this: a link whose reading stops holds its sender back.
    socket->setReadBufferSize(ReadAheadBytes);
    link->_timer = new QTimer(socket);
    link->_timer->setSingleShot(true);
    connect(link->_timer, &QTimer::timeout, socket, [this, link] {
        const char *why = "handshake timed out";
        if (link->_state == State::Member)
            why = "sent nothing after joining";
        else if (link->_state == State::Joining)
            why = "did not finish joining in time";
        else if (link->_state == State::AwaitAccept)
            why = "took the link but did not answer";
        Lost(link, why, true);
    });
    link->_timer->start(timeout_ms);
    connect(socket, &QTcpSocket::readyRead, socket, [this, link] { OnReadable(link); });
    connect(socket, &QTcpSocket::disconnected, socket,
            [this, link] { Lost(link, "connection closed", false); });
    connect(socket, &QTcpSocket::errorOccurred, socket, [this, link] {
        Lost(link, link->_socket->errorString().toUtf8().constData(), false);
    });
    // A receiver that took some of what waits for him may let a held frame go on.
    connect(socket, &QTcpSocket::bytesWritten, socket, [this] { ResumeRelays(false); });
    _links.push_back(std::move(owned));
    return link;
}

void PeerMesh::OnReadable(Link *link)
{
    DrainForHost(link);
    if (link->_dead || link->_paused)
        return;
    const QByteArray data = link->_socket->readAll();
    if (!data.isEmpty())
        link->_last_read = Clock::now();
    link->_reader.Feed(reinterpret_cast<const uint8_t *>(data.constData()),
                       static_cast<size_t>(data.size()));
    std::vector<uint8_t> body;
    std::string error;
    while (!link->_dead && !link->_paused) {
        switch (link->_reader.Next(body, error)) {
        case peer::FrameReader::Result::NeedMore:
            return;
        case peer::FrameReader::Result::Error:
            Lost(link, error.c_str(), true);
            return;
        case peer::FrameReader::Result::Frame:
            Handle(link, body);
            break;
        }
    }
}

void PeerMesh::Handle(Link *link, const std::vector<uint8_t> &body)
{
    switch (link->_state) {
    case State::AwaitHello:
        OnHello(link, body);
        return;
    case State::Joining:
        OnJoiningFrame(link, body);
        return;
    case State::AwaitWelcome:
        OnWelcome(link, body);
        return;
    case State::AwaitAdmit:
        OnAdmitFrame(link, body);
        return;
    case State::AwaitAccept:
        OnAccept(link, body);
        return;
    case State::Member:
        OnMemberFrame(link, body);
        return;
    case State::AwaitAnnounce:
    case State::Closing:
        Lost(link, "frame out of turn", true);
        return;
    }
}

void PeerMesh::OnHello(Link *link, const std::vector<uint8_t> &body)
{
    peer::Hello hello;
    std::string error;
    if (!peer::DecodeHello(body, hello, error))
        return Lost(link, error.c_str(), true);
    if (hello._app_id != _app_id)
        return Lost(link, "another application", true);
    if (hello._version != peer::ProtocolVersion)
        return Lost(link, "another protocol version", true);
    if (hello._purpose != peer::HelloPurpose::Enumerate && hello._session_name != _session_name)
        return Lost(link, "another session title", true);
    switch (hello._purpose) {
    case peer::HelloPurpose::Enumerate: {
        if (!_hosting)
            return Lost(link, "enumeration of a peer that does not host", true);
        peer::EnumReply reply;
        reply._app_id = _app_id;
        reply._instance = _instance;
        reply._session_name = _session_name;
        Write(link, peer::EncodeEnumReply(reply));
        link->_state = State::Closing;
        link->_socket->disconnectFromHost();
        return;
    }
    case peer::HelloPurpose::Join:
        return OnJoinHello(link, hello);
    case peer::HelloPurpose::Link:
        return OnLinkHello(link, hello);
    }
}

// Everyone this computer counts in the session: itself, the players it lists, and on the host the
// newcomers still joining (elsewhere those announced).
size_t PeerMesh::PlayerCount() const
{
    const auto joining = std::count_if(_links.begin(), _links.end(), [](const auto &link) {
        return !link->_dead && link->_state == State::Joining;
    });
    return 1 + _roster.size() + static_cast<size_t>(joining) + _announced.size();
}

// Joins do not wait for one another: each newcomer is welcomed at once with the players listed
// then, and learns of those admitted meanwhile from the host (their texts go through it).
void PeerMesh::OnJoinHello(Link *link, const peer::Hello &hello)
{
    if (!_hosting)
        return Lost(link, "join request to a peer that does not host", true);
    if (hello._listen_port == 0)
        return Lost(link, "joiner without a listening port", true);
    link->_address = PlainAddress(link->_socket->peerAddress()).toString().toStdString();
    link->_network = XCPeerDP::NetworkOf(link->_socket->peerAddress());
    if (link->_address.empty() || link->_address.size() > peer::MaxAddressLength)
        return Lost(link, "unusable peer address", true);
    if (!SeatJoiner(link))
        return;
    link->_id = ++_highest_id;
    link->_name = hello._name;
    link->_port = hello._listen_port;

    // Each member gets a credential of his own for the newcomer's link to him, and the newcomer
    // the list of them: no member learns what would let him pass for the newcomer with another.
    peer::Welcome welcome;
    welcome._instance = _instance;
    welcome._your_id = link->_id;
    welcome._host_id = _own_id;
    welcome._members.push_back(peer::Member{_own_id, _name, "", 0, {}});
    for (const auto &[id, member] : _roster) {
        welcome._members.push_back(
            peer::Member{id, member._name, member._address, member._port, RandomToken()});
    }
    // The welcome first: whatever the host tells the newcomer later (a player who left during
    // the announcements) comes after it.
    Write(link, peer::EncodeWelcome(welcome));
    if (link->_dead)
        return;
    link->_state = State::Joining;
    link->_timer->start(_timeout_ms);
    const peer::Member newcomer{link->_id, link->_name, link->_address, link->_port, {}};
    for (const peer::Member &member : welcome._members) {
        Link *member_link = FindLink(member._id, State::Member);
        if (member_link == nullptr)
            continue;
        peer::Member announced = newcomer;
        announced._token = member._token;
        Write(member_link, peer::EncodeAnnounce(announced));
    }
}

// A seat for the newcomer, or false with him turned away. Joins under way hold seats only for a
// while and only so many per network: beyond that the oldest of them gives way, so joins that
// never finish cannot keep out one that does.
bool PeerMesh::SeatJoiner(Link *link)
{
    if (_highest_id == UINT32_MAX) {
        Lost(link, "session full", true);
        return false;
    }
    if (PlayersFrom(link->_network) >= XCPeerDP::MaxPlayersPerAddress) {
        Lost(link, "session full: its network has all the seats it may take", true);
        return false;
    }
    size_t joining_here = 0;
    Link *oldest_here = nullptr;
    for (const auto &other : _links) {
        if (other->_dead || other->_state != State::Joining || other->_network != link->_network)
            continue;
        ++joining_here;
        if (oldest_here == nullptr)
            oldest_here = other.get();
    }
    if (joining_here >= XCPeerDP::MaxJoiningPerAddress)
        Lost(oldest_here, "gave way to a newer join from its network", true);
    MakeSeatFor(link->_network);
    while (PlayerCount() >= peer::MaxPlayers) {
        // The oldest join of the network with the most joins under way.
        std::map<std::string, size_t> joins;
        for (const auto &other : _links) {
            if (!other->_dead && other->_state == State::Joining)
                ++joins[other->_network];
        }
        if (joins.empty()) {
            Lost(link, "session full", true);
            return false;
        }
        size_t most = 0;
        for (const auto &[network, count] : joins)
            most = std::max(most, count);
        for (const auto &other : _links) {
            if (!other->_dead && other->_state == State::Joining && joins[other->_network] == most) {
                Lost(other.get(), "gave way to a newer join: the session is full", true);
                break;
            }
        }
    }
    return !link->_dead;
}

// The newcomer names the players he could not link to; he plays from now on, and the host carries
// his texts with them.
void PeerMesh::OnJoiningFrame(Link *link, const std::vector<uint8_t> &body)
{
    const auto kind = peer::KindOf(body);
    if (kind == peer::FrameKind::Ping)
        return;
    std::vector<uint32_t> unlinked;
    std::string error;
    if (kind != peer::FrameKind::Linked)
        return Lost(link, "frame out of turn", true);
    if (!peer::DecodeLinked(body, unlinked, error))
        return Lost(link, error.c_str(), true);
    Admit(link, unlinked);
}

void PeerMesh::Admit(Link *link, const std::vector<PlayerId> &unlinked)
{
    LinkReady(link);
    const PlayerId id = link->_id;
    _roster[id] = peer::Member{id, link->_name, link->_address, link->_port, {}};
    _session.OnCreatePlayer(id, link->_name);
    // The newcomers still joining hear of him too: they have no link to him.
    Broadcast(peer::EncodeAdmit(id, link->_name), true);
    std::vector<PlayerId> pairs = unlinked;
    pairs.insert(pairs.end(), link->_unlinked_by.begin(), link->_unlinked_by.end());
    link->_unlinked_by.clear();
    for (const PlayerId other : pairs) {
        if (_roster.count(id) == 0)
            return;
        RelayBetween(id, other);
    }
    // A player says who he is at once; a joiner that says nothing does not keep its seat.
    if (_admission_ms > 0 && !link->_dead) {
        link->_spoken = false;
        link->_timer->start(_admission_ms);
    }
}

// On the host: two players have no link of their own. Each is told once that their texts go
// through the host from now on.
void PeerMesh::RelayBetween(PlayerId first, PlayerId second)
{
    if (first == second || first == _own_id || second == _own_id || _roster.count(first) == 0 ||
        _roster.count(second) == 0)
        return;
    if (!_relayed_pairs.insert(std::minmax(first, second)).second)
        return;
    XC_LOG(LogToErrorLog, false, LogWarning, 0,
           "Players %u and %u have no link to each other: the host carries their texts", first,
           second);
    for (const auto &[to, other] : {std::pair{first, second}, std::pair{second, first}}) {
        if (Link *link = FindLink(to, State::Member))
            Write(link, peer::EncodeRelayWith(other));
    }
}

// The newcomer is gone before the host admitted him: the players who expected him forget him.
void PeerMesh::JoinAborted(Link *link)
{
    Broadcast(peer::EncodeRemove(link->_id), false);
}

// The joiners of one network that have spoken: each of them may have become a player.
size_t PeerMesh::PlayersFrom(const std::string &network) const
{
    return static_cast<size_t>(std::count_if(_links.begin(), _links.end(), [&](const auto &link) {
        return !link->_dead && link->_state == State::Member && link->_spoken &&
               link->_network == network;
    }));
}

// Joiners of one network that have not sent anything yet each hold a seat until their admission
// time runs out; beyond the cap the oldest of them gives way to the newcomer.
void PeerMesh::MakeSeatFor(const std::string &network)
{
    size_t silent = 0;
    Link *oldest = nullptr;
    for (const auto &link : _links) {
        if (link->_dead || link->_state != State::Member || link->_spoken ||
            link->_network != network)
            continue;
        ++silent;
        if (oldest == nullptr)
            oldest = link.get();
    }
    if (silent >= XCPeerDP::MaxSilentJoinersPerAddress)
        Lost(oldest, "too many joiners from its network that sent nothing", true);
}

void PeerMesh::OnLinkHello(Link *link, const peer::Hello &hello)
{
    const PlayerId id = hello._sender_id;
    // Several links may wait for the same id; the announcement's credential picks the real one.
    if (id == 0 || id == _own_id || FindLink(id, State::Member) != nullptr ||
        _roster.count(id) != 0)
        return Lost(link, "link from a player id in use", true);
    link->_id = id;
    link->_token = hello._token;
    const auto announced = _announced.find(id);
    if (announced == _announced.end()) {
        // The host's announcement may still be on its way; the handshake timer keeps running.
        link->_state = State::AwaitAnnounce;
        return;
    }
    // A forged link must not use up the announcement the real newcomer needs.
    if (announced->second._token != link->_token)
        return Lost(link, "link with a wrong credential", true);
    const peer::Member member = announced->second;
    _announced.erase(announced);
    CompleteLink(link, member);
}

// A newcomer's link to this player: it carries his texts once the host has admitted him.
void PeerMesh::CompleteLink(Link *link, const peer::Member &member)
{
    link->_name = member._name;
    link->_address = member._address;
    link->_port = member._port;
    link->_admitted = false;
    Write(link, peer::EncodeAccept(_own_id));
    LinkReady(link);
}

void PeerMesh::LinkReady(Link *link)
{
    link->_state = State::Member;
    link->_timer->stop();
    link->_reader.SetMaxFrameSize(peer::MaxLinkFrameSize);
    _highest_id = std::max(_highest_id, link->_id);
}

void PeerMesh::OnWelcome(Link *link, const std::vector<uint8_t> &body)
{
    peer::Welcome welcome;
    std::string error;
    if (!peer::DecodeWelcome(body, welcome, error))
        return Lost(link, error.c_str(), true);
    _own_id = welcome._your_id;
    _host_id = welcome._host_id;
    _highest_id = std::max(_own_id, _host_id);
    _instance = welcome._instance;
    _session.SetMembership(_own_id, _host_id, _name);
    for (const peer::Member &member : welcome._members) {
        _highest_id = std::max(_highest_id, member._id);
        _roster[member._id] = member;
        if (member._id == _host_id) {
            link->_id = member._id;
            link->_name = member._name;
        }
    }
    // The host's link waits for the admission; the join's own deadline bounds it.
    link->_state = State::AwaitAdmit;
    link->_timer->stop();
    link->_reader.SetMaxFrameSize(peer::MaxLinkFrameSize);
    for (const peer::Member &member : welcome._members) {
        if (member._id != _host_id)
            OpenLink(member);
    }
    if (_pending_accepts == 0)
        ReportLinks();
}

void PeerMesh::OpenLink(const peer::Member &member)
{
    ++_pending_accepts;
    if (Dial(member, State::AwaitAccept, peer::HelloPurpose::Link) != nullptr)
        return;
    XC_LOG(LogToErrorLog, false, LogWarning, 0, "The host gave an unusable address for %s",
           member._name.c_str());
    LinkFailed(member._id);
}

PeerMesh::Link *PeerMesh::Dial(const peer::Member &member, State state,
                               peer::HelloPurpose purpose)
{
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(member._address)))
        return nullptr;
    auto *socket = new QTcpSocket(this);
    Link *link = AddLink(socket, state, LinkWaitMs());
    link->_id = member._id;
    link->_name = member._name;
    link->_address = member._address;
    link->_port = member._port;
    peer::Hello hello = MakeHello(purpose);
    hello._token = member._token;
    const QByteArray frame = ToBytes(peer::EncodeHello(hello));
    connect(socket, &QTcpSocket::connected, socket, [this, link, frame] { Write(link, frame); });
    socket->connectToHost(address, member._port);
    return link;
}

void PeerMesh::OnAccept(Link *link, const std::vector<uint8_t> &body)
{
    PlayerId id = 0;
    std::string error;
    if (!peer::DecodeAccept(body, id, error))
        return Lost(link, error.c_str(), true);
    if (id != link->_id)
        return Lost(link, "a different player answered", true);
    LinkReady(link);
    if (_pending_accepts > 0 && --_pending_accepts == 0)
        ReportLinks();
}

// A player who refused the newcomer's link, took it without answering, closed it or answered as
// someone else: the host carries the texts between the two.
void PeerMesh::LinkFailed(PlayerId id)
{
    _unlinked.push_back(id);
    _out[id]._relayed = true;
    if (_pending_accepts > 0 && --_pending_accepts == 0)
        ReportLinks();
}

void PeerMesh::ReportLinks()
{
    std::sort(_unlinked.begin(), _unlinked.end());
    _unlinked.erase(std::unique(_unlinked.begin(), _unlinked.end()), _unlinked.end());
    if (Link *host = FindLink(_host_id, State::AwaitAdmit))
        Write(host, peer::EncodeLinked(_unlinked));
}

// The host's answers while the newcomer waits for his admission.
void PeerMesh::OnAdmitFrame(Link *link, const std::vector<uint8_t> &body)
{
    const auto kind = peer::KindOf(body);
    if (kind == peer::FrameKind::Ping)
        return;
    std::string error;
    if (kind == peer::FrameKind::Remove) {
        // A player who left meanwhile.
        PlayerId id = 0;
        if (!peer::DecodeRemove(body, id, error) || id == _own_id || id == _host_id)
            return Lost(link, "unusable removal", true);
        _roster.erase(id);
        Forget(id);
        for (size_t i = 0; i < _links.size(); ++i) {
            Link *other = _links[i].get();
            if (other->_dead || other->_id != id || other == link)
                continue;
            const bool awaited = other->_state == State::AwaitAccept;
            Kill(other);
            // Nothing to report of a player who is gone.
            if (awaited && _pending_accepts > 0 && --_pending_accepts == 0)
                ReportLinks();
        }
        _lost_while_joining.erase(id);
        std::erase(_unlinked, id);
        return;
    }
    PlayerId id = 0;
    std::string name;
    if (kind != peer::FrameKind::Admit || !peer::DecodeAdmit(body, id, name, error))
        return Lost(link, "frame out of turn", true);
    if (id != _own_id) {
        // Admitted while this newcomer joined: no link between the two, the host carries them.
        if (id == _host_id || _roster.count(id) != 0 || _roster.size() + 2 > peer::MaxPlayers)
            return Lost(link, "admission of an unusable player", true);
        _highest_id = std::max(_highest_id, id);
        _roster[id] = peer::Member{id, name, "", 0, {}};
        _out[id]._relayed = true;
        return;
    }
    link->_state = State::Member;
    // Everyone the host still lists, the host first, as though each had just joined.
    const auto host = _roster.find(_host_id);
    if (host != _roster.end())
        _session.OnCreatePlayer(host->first, host->second._name);
    for (const auto &[player, member] : _roster) {
        if (player != _host_id)
            _session.OnCreatePlayer(player, member._name);
    }
    // Links lost after the report: the host hears of them now, as from any player.
    if (!_lost_while_joining.empty()) {
        const std::vector<PlayerId> lost(_lost_while_joining.begin(), _lost_while_joining.end());
        _lost_while_joining.clear();
        Write(link, peer::EncodeLinked(lost));
    }
    JoinFinished(true);
}

void PeerMesh::OnMemberFrame(Link *link, const std::vector<uint8_t> &body)
{
    const auto kind = peer::KindOf(body);
    if (!kind.has_value())
        return Lost(link, "unexpected frame", true);
    switch (*kind) {
    case peer::FrameKind::Text:
        return OnText(link, body);
    case peer::FrameKind::Ping:
        return;
    case peer::FrameKind::Ack:
        return OnAck(link, body);
    case peer::FrameKind::Linked:
    case peer::FrameKind::Relay:
    case peer::FrameKind::RelayAck:
        return OnHostFrame(link, body);
    case peer::FrameKind::Announce:
    case peer::FrameKind::Remove:
    case peer::FrameKind::Admit:
    case peer::FrameKind::RelayWith:
    case peer::FrameKind::Relayed:
    case peer::FrameKind::RelayedAck:
        return OnManagement(link, body);
    default:
        return Lost(link, "unexpected frame", true);
    }
}

// What a player sends the host alone: his report of players he has no link with, and what the
// host is to carry to them. A computer that is to host next keeps them until it does: their sender
// saw the host leave first. Elsewhere they are not for this computer.
void PeerMesh::OnHostFrame(Link *link, const std::vector<uint8_t> &body)
{
    if (!_hosting) {
        if (SuccessorId() != _own_id || link->_for_host_bytes + body.size() > MaxHeldBytes)
            return;
        link->_for_host_bytes += body.size();
        link->_for_host.push_back(body);
        return;
    }
    if (peer::KindOf(body) == peer::FrameKind::Linked)
        return OnReport(link, body);
    (void)Forward(link, body, false);
}

void PeerMesh::OnText(Link *link, const std::vector<uint8_t> &body)
{
    std::vector<char> text;
    std::string error;
    if (!peer::DecodeText(body, text, error))
        return Lost(link, error.c_str(), true);
    const uint32_t number = ++link->_received;
    if (!link->_admitted) {
        // The newcomer's texts wait for the host's word that he plays.
        if (link->_early_bytes + text.size() > XCPeerDP::MaxUnreadBytesPerPlayer)
            return Lost(link, "sends more than the game takes in", true);
        link->_early_bytes += text.size();
        link->_early.emplace_back(number, std::move(text));
        return;
    }
    if (!link->_spoken) {
        // Several joiners of one network may have waited silent; the first to speak beyond the
        // network's seats is turned away as a join into a full session is.
        if (PlayersFrom(link->_network) >= XCPeerDP::MaxPlayersPerAddress)
            return Lost(link, "session full: its network has all the seats it may take", true);
        link->_spoken = true;
        link->_timer->stop();
    }
    Take(link->_id, number, std::move(text), link);
}

// A text of another player, over a link of his own (direct) or carried by the host: taken when it
// is the next of his, passed over when taken already. On a link of his own nothing can come out of
// turn; through the host a text may, after one lost on the way, and it waits to be sent again.
void PeerMesh::Take(PlayerId from, uint32_t number, std::vector<char> text, Link *direct)
{
    Inbound &in = _in[from];
    if (number != in._next) {
        if (number > in._next && direct != nullptr)
            return Lost(direct, "texts out of turn", true);
        in._ack_owed = true;
        return;
    }
    ++in._next;
    ++in._unacked_texts;
    in._unacked_bytes += text.size();
    if (!_session.OnReceive(std::move(text), from)) {
        // Only the host drops a flood, from its own link; elsewhere what does not fit is left
        // and the sender stays, as the host decides.
        Link *link = direct != nullptr ? direct : FindLink(from, State::Member);
        if ((_hosting || from == _host_id) && link != nullptr)
            return Lost(link, "sends more than the game takes in", true);
        LogLeft(from, "a text of his left: he sends more than the game takes in");
    }
    if (in._unacked_texts >= AckEveryTexts || in._unacked_bytes >= AckEveryBytes)
        SendAck(from);
}

void PeerMesh::OnAck(Link *link, const std::vector<uint8_t> &body)
{
    uint32_t number = 0;
    std::string error;
    if (!peer::DecodeAck(body, number, error))
        return Lost(link, error.c_str(), true);
    Acked(link->_id, number);
}

// The player has taken this computer's texts up to the number: they need not be kept any longer.
void PeerMesh::Acked(PlayerId id, uint32_t number)
{
    const auto found = _out.find(id);
    if (found == _out.end())
        return;
    Outbound &out = found->second;
    // Nothing beyond what was sent, nothing twice.
    if (number <= out._acked || number >= out._next)
        return;
    while (!out._kept.empty() && out._kept.front()._number <= number) {
        out._kept_bytes -= std::min(out._kept_bytes, KeptCost(out._kept.front()._frame));
        out._kept.pop_front();
    }
    out._acked = number;
    out._relayed_upto = std::max(out._relayed_upto, number);
    out._progress = Clock::now();
    out._full_told = false;
}

// Tells the player how far his texts have come: over the link of the two, or through the host.
void PeerMesh::SendAck(PlayerId from)
{
    const auto found = _in.find(from);
    if (found == _in.end())
        return;
    Inbound &in = found->second;
    const uint32_t number = in._next - 1;
    const auto out = _out.find(from);
    const bool relayed = out != _out.end() && out->second._relayed;
    Link *link = relayed ? nullptr : FindLink(from, State::Member);
    if (link != nullptr) {
        Write(link, peer::EncodeAck(number));
    } else {
        Link *host = _hosting || from == _host_id ? nullptr : FindLink(_host_id, State::Member);
        if (host == nullptr)
            return;
        Write(host, peer::EncodeRelayAck(from, number));
    }
    const auto again = _in.find(from);
    if (again == _in.end())
        return;
    again->second._unacked_texts = 0;
    again->second._unacked_bytes = 0;
    again->second._ack_owed = false;
}

// A player's word to the host that he has no link to others. It removes nobody: the host carries
// the texts between them.
void PeerMesh::OnReport(Link *link, const std::vector<uint8_t> &body)
{
    std::vector<uint32_t> unlinked;
    std::string error;
    if (!peer::DecodeLinked(body, unlinked, error))
        return Lost(link, error.c_str(), true);
    for (const PlayerId id : unlinked) {
        if (id == link->_id || id == _own_id)
            continue;
        if (_roster.count(id) != 0) {
            RelayBetween(link->_id, id);
            continue;
        }
        // A newcomer still joining: once admitted.
        if (Link *joiner = FindLink(id, State::Joining)) {
            if (std::find(joiner->_unlinked_by.begin(), joiner->_unlinked_by.end(), link->_id) ==
                joiner->_unlinked_by.end())
                joiner->_unlinked_by.push_back(link->_id);
        }
    }
}

// On the host: a text or an acknowledgement to carry from the sender of this link to players he
// names, each with his number. The sender is the one whose link it came on, whatever the frame
// says. A receiver whose link holds too much already waits, and so does the sender (the host
// stops reading his link) until the receiver has taken it; with `force`, a receiver that has kept
// him waiting for too long is dropped as one who does not take his data. False when held.
bool PeerMesh::Forward(Link *link, const std::vector<uint8_t> &body, bool force)
{
    const PlayerId from = link->_id;
    std::string error;
    std::vector<std::pair<PlayerId, std::vector<uint8_t>>> frames;
    if (peer::KindOf(body) == peer::FrameKind::Relay) {
        std::vector<peer::RelayTarget> targets;
        std::vector<char> text;
        if (!peer::DecodeRelay(body, targets, text, error)) {
            Lost(link, error.c_str(), true);
            return true;
        }
        const std::string_view view(text.data(), text.size() - 1);
        for (const peer::RelayTarget &target : targets) {
            if (target._id == from || target._id == _own_id) {
                Lost(link, "relay to itself or to the host", true);
                return true;
            }
            frames.emplace_back(target._id, peer::EncodeRelayed(from, target._number, view));
        }
    } else {
        PlayerId to = 0;
        uint32_t number = 0;
        if (!peer::DecodeRelayAck(body, to, number, error)) {
            Lost(link, error.c_str(), true);
            return true;
        }
        if (to == from || to == _own_id) {
            Lost(link, "relay to itself or to the host", true);
            return true;
        }
        frames.emplace_back(to, peer::EncodeRelayedAck(from, number));
    }
    // Players who left meanwhile hear nothing.
    std::vector<std::pair<Link *, const std::vector<uint8_t> *>> writes;
    for (const auto &[to, frame] : frames) {
        if (_roster.count(to) == 0)
            continue;
        if (Link *target = FindLink(to, State::Member))
            writes.emplace_back(target, &frame);
    }
    for (auto &[target, frame] : writes) {
        const auto waiting = static_cast<size_t>(target->_socket->bytesToWrite());
        if (waiting + frame->size() <= RelayBacklogBytes)
            continue;
        if (!force) {
            if (!link->_paused) {
                link->_paused = true;
                link->_paused_since = Clock::now();
            }
            link->_held = body;
            return false;
        }
        Lost(target, "does not take its data", true);
    }
    for (const auto &[target, frame] : writes)
        Write(target, *frame);
    return true;
}

// Held frames go on once their receivers have room (with `force`, whatever it takes), and their
// senders' links are read again.
void PeerMesh::ResumeRelays(bool force)
{
    if (_resuming || !_hosting)
        return;
    _resuming = true;
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *link = _links[i].get();
        if (link->_dead || !link->_paused)
            continue;
        const std::vector<uint8_t> held = std::move(link->_held);
        link->_held.clear();
        if (!Forward(link, held, force))
            continue;
        link->_paused = false;
        link->_last_read = Clock::now();
        // What it sent meanwhile waits in its buffers: read on, after this round (if the link
        // still lives then).
        QTcpSocket *socket = link->_socket;
        QMetaObject::invokeMethod(
            socket,
            [this, socket] {
                for (size_t j = 0; j < _links.size(); ++j) {
                    if (_links[j]->_socket == socket && !_links[j]->_dead)
                        OnReadable(_links[j].get());
                }
            },
            Qt::QueuedConnection);
    }
    _resuming = false;
}

// Only the host manages the players and carries texts to them. Right after the host leaves, its
// successor may speak before this peer has seen the host go: the successor's frames wait until
// then.
void PeerMesh::OnManagement(Link *link, const std::vector<uint8_t> &body)
{
    if (link->_id == _host_id && !_hosting) {
        switch (peer::KindOf(body).value_or(peer::FrameKind::Text)) {
        case peer::FrameKind::Announce:
            return OnAnnounce(link, body);
        case peer::FrameKind::Admit:
            return OnAdmitted(link, body);
        case peer::FrameKind::RelayWith:
            return OnRelayWith(link, body);
        case peer::FrameKind::Relayed:
            return OnRelayed(link, body);
        case peer::FrameKind::RelayedAck:
            return OnRelayedAck(link, body);
        default:
            return OnRemove(link, body);
        }
    }
    if (_hosting || link->_id != SuccessorId())
        return Lost(link, "player management from a peer that does not host", true);
    const auto kind = peer::KindOf(body);
    const bool carried = kind == peer::FrameKind::Relayed || kind == peer::FrameKind::RelayedAck;
    if (_early_management_bytes + body.size() > MaxHeldBytes ||
        _early_management.size() >= MaxHeldFrames) {
        // What is carried is sent again by its sender; the players' list may not be cut short.
        if (carried)
            return;
        return Lost(link, "too much player management before the host left", true);
    }
    _early_management_bytes += body.size();
    _early_management.emplace_back(link->_id, body);
}

// Who hosts if the host leaves now: the earliest-joined player the host lists whom this computer
// reaches over a link of its own (or this computer itself).
PeerMesh::PlayerId PeerMesh::SuccessorId() const
{
    PlayerId successor = _own_id;
    for (const auto &entry : _roster) {
        const PlayerId id = entry.first;
        if (id == _host_id || id >= successor)
            continue;
        const auto out = _out.find(id);
        if (out != _out.end() && out->second._relayed)
            continue;
        const bool linked = std::any_of(_links.begin(), _links.end(), [&](const auto &link) {
            return !link->_dead && link->_id == id && link->_state == State::Member;
        });
        if (linked)
            successor = id;
    }
    return successor;
}

void PeerMesh::OnAnnounce(Link *link, const std::vector<uint8_t> &body)
{
    peer::Member member;
    std::string error;
    if (!peer::DecodeAnnounce(body, member, error))
        return Lost(link, error.c_str(), true);
    if (member._id == _own_id || _roster.count(member._id) != 0 ||
        FindLink(member._id, State::Member) != nullptr || _announced.count(member._id) != 0 ||
        member._address.empty() || member._port == 0 || PlayerCount() >= peer::MaxPlayers)
        return Lost(link, "announcement of an unusable player", true);
    _highest_id = std::max(_highest_id, member._id);
    bool linked = false;
    while (Link *waiting = FindLink(member._id, State::AwaitAnnounce)) {
        if (!linked && waiting->_token == member._token) {
            CompleteLink(waiting, member);
            linked = true;
        } else {
            Lost(waiting, "link with a wrong credential", true);
        }
    }
    if (linked)
        return;
    _announced.emplace(member._id, std::move(member));
}

// The host admits a newcomer: from now on he plays here too, and what he said meanwhile counts.
// Without a link of the two (the newcomer could not make it, or joined while this computer did),
// the host carries their texts.
void PeerMesh::OnAdmitted(Link *link, const std::vector<uint8_t> &body)
{
    PlayerId id = 0;
    std::string name;
    std::string error;
    if (!peer::DecodeAdmit(body, id, name, error))
        return Lost(link, error.c_str(), true);
    if (id == _own_id || id == _host_id || _roster.count(id) != 0)
        return;
    Link *newcomer = FindLink(id, State::Member);
    if (newcomer != nullptr && !newcomer->_admitted) {
        newcomer->_admitted = true;
        _roster[id] = peer::Member{id, name, newcomer->_address, newcomer->_port, {}};
        _session.OnCreatePlayer(id, name);
        std::deque<std::pair<uint32_t, std::vector<char>>> early;
        early.swap(newcomer->_early);
        newcomer->_early_bytes = 0;
        for (auto &[number, text] : early) {
            if (newcomer->_dead)
                break;
            Take(id, number, std::move(text), newcomer);
        }
        return;
    }
    if (_roster.size() + 2 > peer::MaxPlayers)
        return Lost(link, "admission of an unusable player", true);
    const auto announced = _announced.find(id);
    peer::Member member = announced != _announced.end() ? announced->second
                                                        : peer::Member{id, name, "", 0, {}};
    member._name = name;
    member._token = {};
    if (announced != _announced.end())
        _announced.erase(announced);
    while (Link *waiting = FindLink(id, State::AwaitAnnounce))
        Kill(waiting);
    _highest_id = std::max(_highest_id, id);
    _roster[id] = member;
    _out[id]._relayed = true;
    _session.OnCreatePlayer(id, name);
}

void PeerMesh::OnRemove(Link *link, const std::vector<uint8_t> &body)
{
    PlayerId id = 0;
    std::string error;
    if (!peer::DecodeRemove(body, id, error))
        return Lost(link, error.c_str(), true);
    if (id == _own_id)
        return;
    _announced.erase(id);
    const bool listed = _roster.erase(id) != 0;
    Forget(id);
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *other = _links[i].get();
        if (!other->_dead && other->_id == id && other != link)
            Kill(other);
    }
    if (listed)
        _session.OnDestroyPlayer(id);
}

// The host says that this computer's texts with a player go through it from now on.
void PeerMesh::OnRelayWith(Link *link, const std::vector<uint8_t> &body)
{
    PlayerId id = 0;
    std::string error;
    if (!peer::DecodeRelayWith(body, id, error))
        return Lost(link, error.c_str(), true);
    if (id == _own_id || id == _host_id)
        return;
    StartRelay(id);
}

// A pair moves to the host's relay, for good: the link of the two is ended, and whatever this
// computer sent the other that he has not acknowledged goes again through the host.
void PeerMesh::StartRelay(PlayerId id)
{
    Outbound &out = _out[id];
    const bool already = out._relayed;
    out._relayed = true;
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *other = _links[i].get();
        if (!other->_dead && other->_id == id && other->_state == State::Member) {
            // A newcomer not admitted yet: his texts so far are sent again once he plays.
            Kill(other);
        }
    }
    if (!already)
        out._relayed_upto = out._acked;
    FlushRelay(id);
}

void PeerMesh::OnRelayed(Link *link, const std::vector<uint8_t> &body)
{
    PlayerId from = 0;
    uint32_t number = 0;
    std::vector<char> text;
    std::string error;
    if (!peer::DecodeRelayed(body, from, number, text, error))
        return Lost(link, error.c_str(), true);
    // The host carries only what players send: none of its own, none of this computer's, and
    // nothing of one it does not list.
    if (from == _own_id || from == _host_id || _roster.count(from) == 0)
        return;
    Take(from, number, std::move(text), nullptr);
}

void PeerMesh::OnRelayedAck(Link *link, const std::vector<uint8_t> &body)
{
    PlayerId from = 0;
    uint32_t number = 0;
    std::string error;
    if (!peer::DecodeRelayedAck(body, from, number, error))
        return Lost(link, error.c_str(), true);
    if (from == _own_id || from == _host_id)
        return;
    Acked(from, number);
}

// Keeps a text for the player until he acknowledges it, numbered. A player who has left so much
// unacknowledged does not take his data: the host or the player on the host's link is lost as any
// such link is; another player gets nothing more from here until he acknowledges.
bool PeerMesh::Keep(PlayerId id, const QByteArray &frame)
{
    Outbound &out = _out[id];
    const size_t cost = KeptCost(frame);
    if (out._kept_bytes + cost > MaxKeptBytes) {
        if (_hosting || id == _host_id) {
            if (Link *link = FindLink(id, State::Member))
                Lost(link, "does not acknowledge what it gets", true);
            return false;
        }
        if (!out._full_told) {
            out._full_told = true;
            LogLeft(id, "texts to him left: he does not acknowledge what he gets");
        }
        return false;
    }
    if (out._kept.empty())
        out._progress = Clock::now();
    out._kept.push_back(Outbound::Kept{out._next++, frame});
    out._kept_bytes += cost;
    return true;
}

// Sends through the host the texts kept for a carried player that have not gone through it yet,
// in their order.
void PeerMesh::FlushRelay(PlayerId id)
{
    if (_hosting)
        return;
    const auto found = _out.find(id);
    if (found == _out.end() || !found->second._relayed)
        return;
    Link *host = FindLink(_host_id, State::Member);
    if (host == nullptr)
        return;
    Outbound &out = found->second;
    for (const Outbound::Kept &kept : out._kept) {
        if (kept._number <= out._relayed_upto)
            continue;
        const auto offset = static_cast<qsizetype>(peer::LengthSize + 1);
        const std::string_view text(kept._frame.constData() + offset,
                                    static_cast<size_t>(kept._frame.size() - offset - 1));
        out._relayed_upto = kept._number;
        Write(host, peer::EncodeRelay({peer::RelayTarget{id, kept._number}}, text));
        if (host->_dead)
            return;
    }
}

// Frames for the host that came before this computer hosted go first, in their order.
void PeerMesh::DrainForHost(Link *link)
{
    while (_hosting && !link->_dead && !link->_paused && !link->_for_host.empty()) {
        std::vector<uint8_t> body = std::move(link->_for_host.front());
        link->_for_host.pop_front();
        link->_for_host_bytes -= std::min(link->_for_host_bytes, body.size());
        OnHostFrame(link, body);
    }
}

PeerMesh::Link *PeerMesh::FindLink(PlayerId id, State state)
{
    for (const auto &link : _links) {
        if (!link->_dead && link->_id == id && link->_state == state)
            return link.get();
    }
    return nullptr;
}

void PeerMesh::Write(Link *link, const std::vector<uint8_t> &frame)
{
    Write(link, ToBytes(frame));
}

void PeerMesh::Write(Link *link, const QByteArray &frame)
{
    if (link->_dead || frame.isEmpty())
        return;
    link->_socket->write(frame);
    link->_last_write = Clock::now();
    if (link->_socket->bytesToWrite() > MaxPendingBytes)
        Lost(link, "peer does not take its data", true);
}

// To one player or to all: over the link of the two, or through the host for a pair it carries.
// Each text is kept, with its number, until its receiver acknowledges it.
void PeerMesh::Send(PlayerId id, const QByteArray &frame)
{
    std::vector<PlayerId> to;
    if (id != 0) {
        to.push_back(id);
    } else {
        for (const auto &[player, member] : _roster)
            to.push_back(player);
        // Newcomers linked to this computer whom the host has not admitted yet hear it too.
        for (const auto &link : _links) {
            if (!link->_dead && link->_state == State::Member && !link->_admitted)
                to.push_back(link->_id);
        }
    }
    std::vector<peer::RelayTarget> batch;
    for (const PlayerId player : to) {
        if (player == _own_id)
            continue;
        Link *link = FindLink(player, State::Member);
        if (link == nullptr && _roster.count(player) == 0)
            continue;
        const auto known = _out.find(player);
        const bool relayed = known != _out.end() && known->second._relayed;
        if (link != nullptr && !relayed) {
            if (Keep(player, frame))
                Write(link, frame);
            continue;
        }
        // Through the host, once there is one to carry it (a newcomer's before his admission).
        if (!relayed || _hosting || player == _host_id || !Keep(player, frame))
            continue;
        Outbound &out = _out[player];
        const uint32_t number = out._next - 1;
        if (out._relayed_upto + 1 == number)
            batch.push_back(peer::RelayTarget{player, number});
        else
            FlushRelay(player);
    }
    if (batch.empty())
        return;
    Link *host = FindLink(_host_id, State::Member);
    if (host == nullptr)
        return;
    for (const peer::RelayTarget &target : batch)
        _out[target._id]._relayed_upto = target._number;
    const auto offset = static_cast<qsizetype>(peer::LengthSize + 1);
    const std::string_view text(frame.constData() + offset,
                                static_cast<size_t>(frame.size() - offset - 1));
    Write(host, peer::EncodeRelay(batch, text));
}

// To every player's link, and to the newcomers still joining when they must hear it too.
void PeerMesh::Broadcast(const std::vector<uint8_t> &frame, bool joiners_too)
{
    const QByteArray bytes = ToBytes(frame);
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *link = _links[i].get();
        if (!link->_dead &&
            (link->_state == State::Member || (joiners_too && link->_state == State::Joining)))
            Write(link, bytes);
    }
}

// The host drops a player for everyone, and a player may leave the host (who is then gone for
// him). Of another player nobody's word but the host's counts: he stays, and this is logged.
void PeerMesh::Drop(PlayerId id, const std::string &reason)
{
    Link *member = FindLink(id, State::Member);
    if (_hosting || id == _host_id) {
        if (member != nullptr)
            Lost(member, reason.c_str(), true);
        return;
    }
    if (_roster.count(id) != 0) {
        const std::string why = reason + "; he stays: the host alone removes a player";
        LogLeft(id, why.c_str());
    }
}

void PeerMesh::LogLeft(PlayerId id, const char *what)
{
    const auto now = LogBudget::Clock::now();
    if (const int more = _drop_log.Overflow(now); more > 0) {
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "Dropped %d more peers (not written one by one)",
               more);
    }
    if (_drop_log.Take(now))
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "Player %u: %s", id, what);
}

void PeerMesh::LogDrop(const std::string &address, PlayerId id, const char *reason)
{
    const auto now = LogBudget::Clock::now();
    if (const int more = _drop_log.Overflow(now); more > 0) {
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "Dropped %d more peers (not written one by one)",
               more);
    }
    if (_drop_log.Take(now)) {
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "Dropped peer %s (player %u): %s",
               address.c_str(), id, reason);
    }
}

// The link is dead at once and freed by a sweep soon after: nothing but _links keeps a link past
// the call that found it (waiting joins, joiners and held frames are states and fields of the
// links themselves), and only the sweep takes entries out of _links.
void PeerMesh::Kill(Link *link)
{
    if (link->_dead)
        return;
    link->_dead = true;
    link->_paused = false;
    link->_held.clear();
    link->_for_host.clear();
    link->_timer->stop();
    link->_socket->disconnect();
    link->_timer->disconnect();
    link->_socket->abort();
    link->_socket->deleteLater();
    ScheduleSweep();
}

void PeerMesh::ScheduleSweep()
{
    if (_sweep_pending)
        return;
    _sweep_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _sweep_pending = false;
            std::erase_if(_links, [](const auto &link) { return link->_dead; });
        },
        Qt::QueuedConnection);
}

// What this computer kept of its texts with a player who is gone.
void PeerMesh::Forget(PlayerId id)
{
    _out.erase(id);
    _in.erase(id);
    std::erase_if(_relayed_pairs,
                  [id](const auto &pair) { return pair.first == id || pair.second == id; });
}

// On the host: the player is gone for everyone.
void PeerMesh::RemovePlayer(PlayerId id)
{
    if (_roster.erase(id) == 0)
        return;
    Forget(id);
    _session.OnDestroyPlayer(id);
    Broadcast(peer::EncodeRemove(id), true);
}

void PeerMesh::Lost(Link *link, const char *reason, bool fault)
{
    if (link->_dead)
        return;
    const State state = link->_state;
    const PlayerId id = link->_id;
    const bool admitted = link->_admitted;
    if (fault)
        LogDrop(PlainAddress(link->_socket->peerAddress()).toString().toStdString(), id, reason);
    Kill(link);
    switch (state) {
    case State::Member:
        if (_hosting)
            RemovePlayer(id);
        else if (id == _host_id)
            Migrate();
        else if (_roster.count(id) != 0 || !admitted)
            Unlinked(id);
        return;
    case State::Joining:
        JoinAborted(link);
        return;
    case State::AwaitWelcome:
    case State::AwaitAdmit:
        JoinFinished(false);
        return;
    case State::AwaitAccept:
        LinkFailed(id);
        return;
    case State::AwaitHello:
    case State::AwaitAnnounce:
    case State::Closing:
        return;
    }
}

// This computer lost its link to another player: their texts go through the host from now on,
// and the host hears so (a newcomer tells it in his report, or once admitted when he had reported
// already). Whatever the other had not acknowledged goes again that way.
void PeerMesh::Unlinked(PlayerId id)
{
    Outbound &out = _out[id];
    if (!out._relayed) {
        out._relayed = true;
        out._relayed_upto = out._acked;
    }
    if (Link *host = FindLink(_host_id, State::Member)) {
        Write(host, peer::EncodeLinked({id}));
        FlushRelay(id);
        return;
    }
    if (FindLink(_host_id, State::AwaitAdmit) == nullptr)
        return;
    if (_pending_accepts > 0)
        _unlinked.push_back(id);
    else
        _lost_while_joining.insert(id);
}

// The host is gone: the earliest-joined player it listed whom this computer reaches over a link of
// its own hosts from now on. Those listed before him are gone for this computer too: it reaches
// none of them, and no host of theirs would keep it. A new host drops the players it has no link
// to, as it would had they lost theirs. The texts the old host was carrying go again through the
// new one.
void PeerMesh::Migrate()
{
    const PlayerId old_host = _host_id;
    if (_roster.erase(old_host) != 0)
        _session.OnDestroyPlayer(old_host);
    Forget(old_host);
    const PlayerId host = SuccessorId();
    std::vector<PlayerId> unreached;
    for (const auto &[id, member] : _roster) {
        if (id < host)
            unreached.push_back(id);
    }
    for (const PlayerId id : unreached) {
        _roster.erase(id);
        Forget(id);
        for (size_t i = 0; i < _links.size(); ++i) {
            if (!_links[i]->_dead && _links[i]->_id == id)
                Kill(_links[i].get());
        }
        _session.OnDestroyPlayer(id);
    }
    _host_id = host;
    _hosting = host == _own_id;
    // Joins the old host had under way end with it.
    for (const auto &[id, member] : _announced)
        Forget(id);
    _announced.clear();
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *link = _links[i].get();
        if (link->_dead || !((link->_state == State::Member && !link->_admitted) ||
                             link->_state == State::AwaitAnnounce))
            continue;
        Kill(link);
        if (_roster.count(link->_id) == 0)
            Forget(link->_id);
    }
    _session.OnHostMigrate(host);
    if (_hosting) {
        std::vector<PlayerId> unlinked;
        for (const auto &[id, member] : _roster) {
            const auto out = _out.find(id);
            if (FindLink(id, State::Member) == nullptr ||
                (out != _out.end() && out->second._relayed))
                unlinked.push_back(id);
        }
        for (const PlayerId id : unlinked)
            RemovePlayer(id);
        _early_management.clear();
        _early_management_bytes = 0;
        for (size_t i = 0; i < _links.size(); ++i)
            DrainForHost(_links[i].get());
        return;
    }
    for (size_t i = 0; i < _links.size(); ++i) {
        _links[i]->_for_host.clear();
        _links[i]->_for_host_bytes = 0;
    }
    std::vector<std::pair<PlayerId, std::vector<uint8_t>>> early;
    early.swap(_early_management);
    _early_management_bytes = 0;
    for (const auto &[sender, body] : early) {
        Link *new_host = FindLink(host, State::Member);
        if (new_host == nullptr || _host_id != host)
            break;
        if (sender == host)
            OnManagement(new_host, body);
    }
    std::vector<PlayerId> carried;
    for (const auto &[id, out] : _out) {
        if (out._relayed)
            carried.push_back(id);
    }
    for (const PlayerId id : carried) {
        const auto out = _out.find(id);
        if (out == _out.end())
            continue;
        out->second._relayed_upto = out->second._acked;
        FlushRelay(id);
    }
}

void PeerMesh::JoinFinished(bool ok)
{
    if (!_joining)
        return;
    _joining = false;
    if (_join_timer != nullptr)
        _join_timer->stop();
    _join_done->set_value(ok);
    _join_done = nullptr;
}

void PeerMesh::Shutdown()
{
    XC_TRACE(TraceLevel);
    if (const int more = _drop_log.Flush(); more > 0) {
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "Dropped %d more peers (not written one by one)",
               more);
    }
    for (const auto &link : _links) {
        if (link->_dead)
            continue;
        link->_dead = true;
        link->_socket->disconnect();
        link->_timer->disconnect();
        link->_socket->abort();
    }
    _links.clear();
    _out.clear();
    _in.clear();
    _relayed_pairs.clear();
    _early_management.clear();
    // Sockets of dropped links may still wait for their deferred deletion.
    qDeleteAll(findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
    _server.reset();
    _beat.reset();
    _join_timer.reset();
    JoinFinished(false);
}

XCPeerDP::XCPeerDP(QObject *notify_window, const ApplicationId &application_id)
    : _notify_window(notify_window)
    , _application_id(application_id)
{
}

XCPeerDP::~XCPeerDP()
{
    Close();
}

bool XCPeerDP::Initialize()
{
    XC_TRACE(TraceLevel);
    if (_peer != nullptr) {
        PrintNetFailure("Failed Initializing DirectPlay: 0x%X\n", CodeFail);
        return false;
    }
    _thread = std::make_unique<QThread>();
    _peer = std::make_unique<PeerMesh>(*this, _application_id);
    _peer->moveToThread(_thread.get());
    _thread->start();
    return true;
}

bool XCPeerDP::CreateDeviceAddress()
{
    XC_TRACE(TraceLevel);
    if (_peer == nullptr) {
        PrintNetFailure("Failed Creating the IDirectPlay8Address Object: 0x%X\n",
                        CodeNotInitialized);
        return false;
    }
    _device_address = std::make_unique<DeviceAddress>(DeviceAddress{_local_address, _port});
    return true;
}

bool XCPeerDP::SetPlayerName(const char *name)
{
    XC_TRACE(TraceLevel);
    const std::string text = CleanName(name);
    _player_name = text.c_str();
    const std::lock_guard<std::mutex> lock(_players_lock);
    if (_own_id != 0)
        _members[_own_id] = text;
    return true;
}

bool XCPeerDP::Host(const char *session_name)
{
    XC_TRACE(TraceLevel);
    if (_peer == nullptr || _device_address == nullptr) {
        PrintNetFailure("Failed Hosting: 0x%X\n", CodeNotInitialized);
        return false;
    }
    const std::string title = CleanName(session_name);
    bool ok = false;
    PeerMesh *mesh = _peer.get();
    PeerMesh::Start start{_device_address->_address,
                          _device_address->_port,
                          title,
                          _player_name.Str(),
                          _handshake_timeout_ms,
                          _admission_timeout_ms,
                          _first_id,
                          _silence_limit_ms};
    QMetaObject::invokeMethod(
        mesh, [&] { ok = mesh->StartHost(std::move(start)); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        PrintNetFailure("Failed Hosting: 0x%X\n", CodeFail);
        return false;
    }
    return true;
}

unsigned XCPeerDP::CreateHostAddress(const char *host_name)
{
    XC_TRACE(TraceLevel);
    std::string host;
    uint16_t port = 0;
    if (host_name == nullptr || !peer::ParseHostPort(host_name, host, port)) {
        PrintNetFailure("Failed Adding Hostname to Host Address: 0x%X\n", CodeInvalidArgument);
        return CodeInvalidArgument;
    }
    _host_address = std::make_unique<HostAddress>(HostAddress{host, port});
    return 0;
}

bool XCPeerDP::EnumHosts(const char *host_name)
{
    XC_TRACE(TraceLevel);
    if (_peer == nullptr) {
        PrintNetFailure("Failed Creating Host Address: 0x%X\n", CodeNotInitialized);
        return false;
    }
    const unsigned code = CreateHostAddress(host_name);
    if (code != 0) {
        PrintNetFailure("Failed Creating Host Address: 0x%X\n", code);
        return false;
    }
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(_host_address->_host))) {
        const QHostInfo info = QHostInfo::fromName(QString::fromStdString(_host_address->_host));
        if (info.addresses().isEmpty()) {
            PrintNetFailure("Failed Enumerating the Hosts:  0x%X\n", CodeHostNotFound);
            return false;
        }
        address = info.addresses().constFirst();
    }
    for (int attempt = 0; attempt < EnumTries; ++attempt) {
        if (QueryHost(address, _host_address->_port))
            break;
    }
    return true;
}

// One enumeration try, on the calling thread: true when the host answered at all.
bool XCPeerDP::QueryHost(const QHostAddress &address, uint16_t port)
{
    const int timeout_ms = std::min(_handshake_timeout_ms, EnumTryTimeoutMs);
    QTcpSocket socket;
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(timeout_ms))
        return socket.error() == QAbstractSocket::ConnectionRefusedError;
    peer::Hello hello;
    hello._app_id = _application_id;
    hello._purpose = peer::HelloPurpose::Enumerate;
    socket.write(ToBytes(peer::EncodeHello(hello)));
    peer::FrameReader reader;
    std::vector<uint8_t> body;
    std::string error;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        const QByteArray data = socket.readAll();
        reader.Feed(reinterpret_cast<const uint8_t *>(data.constData()),
                    static_cast<size_t>(data.size()));
        const auto result = reader.Next(body, error);
        if (result == peer::FrameReader::Result::Error)
            return true;
        if (result == peer::FrameReader::Result::Frame) {
            peer::EnumReply reply;
            // A session of another application or version is not ours to list.
            if (peer::DecodeEnumReply(body, reply, error) && reply._app_id == _application_id &&
                reply._version == peer::ProtocolVersion) {
                OnEnumHostsResponse(FoundHost{reply._app_id, reply._instance, reply._session_name,
                                       address, port});
            }
            return true;
        }
        if (socket.state() != QAbstractSocket::ConnectedState)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        socket.waitForReadyRead(static_cast<int>(std::max<int64_t>(left.count(), 1)));
    }
    return false;
}

void XCPeerDP::OnEnumHostsResponse(FoundHost host)
{
    const std::lock_guard<std::mutex> lock(HostsLock());
    auto &hosts = FoundHostList();
    const bool listed = std::any_of(hosts.begin(), hosts.end(), [&](const FoundHost &other) {
        return other._instance == host._instance;
    });
    if (!listed)
        hosts.insert(hosts.begin(), std::move(host));
}

std::vector<XCPeerDP::FoundHost> XCPeerDP::FoundHosts()
{
    const std::lock_guard<std::mutex> lock(HostsLock());
    return FoundHostList();
}

void XCPeerDP::ClearFoundHosts()
{
    const std::lock_guard<std::mutex> lock(HostsLock());
    FoundHostList().clear();
}

bool XCPeerDP::Connect(const void *user_data, size_t user_data_size)
{
    XC_TRACE(TraceLevel);
    FoundHost host;
    {
        const std::lock_guard<std::mutex> lock(HostsLock());
        if (FoundHostList().empty()) {
            PrintNetFailure("Failed Duplicating Host Address: 0x%x\n", CodeFail);
            return false;
        }
        host = FoundHostList().front();
    }
    if (_peer == nullptr || _device_address == nullptr || user_data_size > peer::MaxUserDataSize ||
        (user_data == nullptr && user_data_size != 0)) {
        PrintNetFailure("Failed Connecting to Host: 0x%x\n", CodeInvalidArgument);
        return false;
    }
    const auto *bytes = static_cast<const uint8_t *>(user_data);
    std::vector<uint8_t> data(bytes, bytes + user_data_size);
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    PeerMesh *mesh = _peer.get();
    PeerMesh::Start start{_device_address->_address,
                          0,
                          host._session_name,
                          _player_name.Str(),
                          _handshake_timeout_ms,
                          0,
                          0,
                          _silence_limit_ms};
    QMetaObject::invokeMethod(
        mesh, [&] { mesh->StartJoin(host, std::move(start), std::move(data), &done); },
        Qt::BlockingQueuedConnection);
    // The worker's own deadline ends the join; this wait only guards against a stuck worker.
    const auto limit = std::chrono::milliseconds(2 * JoinBoundMs(_handshake_timeout_ms));
    if (result.wait_for(limit) != std::future_status::ready) {
        QMetaObject::invokeMethod(mesh, [mesh] { mesh->Shutdown(); },
                                  Qt::BlockingQueuedConnection);
        PrintNetFailure("Failed Connecting to Host: 0x%x\n", CodeTimeout);
        return false;
    }
    if (!result.get()) {
        PrintNetFailure("Failed Connecting to Host: 0x%x\n", CodeFail);
        return false;
    }
    return true;
}

bool XCPeerDP::SendTo(PlayerId id, const char *text)
{
    if (text == nullptr)
        return SendData(id, nullptr, 0);
    return SendData(id, text, std::strlen(text) + 1);
}

bool XCPeerDP::SendData(PlayerId id, const void *bytes, size_t size)
{
    const auto *text = static_cast<const char *>(bytes);
    // Exactly one NUL, at the end: the receivers drop anything else together with its sender.
    if (_peer == nullptr || text == nullptr || size == 0 || text[size - 1] != '\0' ||
        std::memchr(text, '\0', size - 1) != nullptr) {
        PrintNetFailure("Failed sending data: 0x%x\n", CodeInvalidArgument);
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(_players_lock);
        if (_own_id == 0 || id == _own_id || (id != 0 && _members.count(id) == 0)) {
            PrintNetFailure("Failed sending data: 0x%x\n", CodeInvalidPlayer);
            return false;
        }
    }
    const std::vector<uint8_t> frame = peer::EncodeText(std::string_view(text, size - 1));
    if (frame.empty()) {
        PrintNetFailure("Failed sending data: 0x%x\n", CodeInvalidArgument);
        return false;
    }
    PeerMesh *mesh = _peer.get();
    QMetaObject::invokeMethod(
        mesh, [mesh, id, data = ToBytes(frame)] { mesh->Send(id, data); }, Qt::QueuedConnection);
    return true;
}

std::unique_ptr<char[]> XCPeerDP::PopReceived()
{
    const std::lock_guard<std::mutex> lock(_received_lock);
    if (_received.empty())
        return nullptr;
    Received &oldest = _received.front();
    auto text = std::make_unique<char[]>(oldest._text.size());
    std::copy(oldest._text.begin(), oldest._text.end(), text.get());
    _last_sender = oldest._sender;
    size_t &unread = _unread_bytes[oldest._sender];
    unread -= std::min(unread, oldest._text.size());
    // Many senders come and go in a long session: a sender with nothing unread takes no room.
    if (unread == 0)
        _unread_bytes.erase(oldest._sender);
    if (_text_limit._code != '\0' && !oldest._text.empty() &&
        oldest._text.front() == _text_limit._code) {
        size_t &waiting = _allowances[oldest._sender]._waiting;
        waiting -= std::min<size_t>(waiting, 1);
    }
    _received.pop_front();
    return text;
}

std::map<XCPeerDP::PlayerId, size_t> XCPeerDP::TakeDroppedTexts()
{
    const std::lock_guard<std::mutex> lock(_received_lock);
    std::map<PlayerId, size_t> dropped;
    for (auto &[sender, allowance] : _allowances) {
        if (allowance._dropped == 0)
            continue;
        dropped[sender] = allowance._dropped;
        allowance._dropped = 0;
    }
    return dropped;
}

bool XCPeerDP::IsMember(PlayerId id) const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    return _members.count(id) != 0;
}

std::vector<XCPeerDP::PlayerId> XCPeerDP::Members() const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    std::vector<PlayerId> ids;
    for (const auto &[id, name] : _members)
        ids.push_back(id);
    return ids;
}

void XCPeerDP::DropPlayer(PlayerId id, const char *reason)
{
    if (_peer == nullptr || id == 0 || id == OwnId())
        return;
    PeerMesh *mesh = _peer.get();
    QMetaObject::invokeMethod(
        mesh, [mesh, id, why = std::string(reason != nullptr ? reason : "")] { mesh->Drop(id, why); },
        Qt::QueuedConnection);
}

void XCPeerDP::CutLink(PlayerId id)
{
    if (_peer == nullptr)
        return;
    PeerMesh *mesh = _peer.get();
    QMetaObject::invokeMethod(mesh, [mesh, id] { mesh->Cut(id); }, Qt::QueuedConnection);
}

XCPeerDP::PlayerId XCPeerDP::LastSenderId() const
{
    return _last_sender;
}

std::unique_ptr<char[]> XCPeerDP::PopPlayerName()
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    if (_player_names.empty())
        return nullptr;
    const std::string &name = _player_names.front();
    auto text = std::make_unique<char[]>(name.size() + 1);
    std::copy(name.begin(), name.end(), text.get());
    text[name.size()] = '\0';
    _player_names.pop_front();
    return text;
}

XCPeerDP::PlayerId XCPeerDP::PopPlayerId()
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    if (_player_ids.empty())
        return 0;
    const PlayerId id = _player_ids.front();
    _player_ids.pop_front();
    return id;
}

std::unique_ptr<char[]> XCPeerDP::GetPlayerName(PlayerId id)
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    const auto member = _members.find(id);
    if (member == _members.end()) {
        PrintNetFailure("Failed GetPeerInfo: 0x%X\n", CodeInvalidPlayer);
        return nullptr;
    }
    const std::string &name = member->second;
    auto text = std::make_unique<char[]>(name.size() + 1);
    std::copy(name.begin(), name.end(), text.get());
    text[name.size()] = '\0';
    return text;
}

bool XCPeerDP::HasTcpIpProvider() const
{
    // TCP is this session's only transport and is always built in.
    return true;
}

void XCPeerDP::Close()
{
    XC_TRACE(TraceLevel);
    {
        const std::lock_guard<std::mutex> lock(_notify_lock);
        // Events posted before the close are taken back too, so no handler runs on them.
        if (_notify_window != nullptr && QCoreApplication::instance() != nullptr) {
            for (const QEvent::Type type : {TextReceived, PlayerJoined, HostMigrated, PlayerLeft})
                QCoreApplication::removePostedEvents(_notify_window, type);
        }
        _notify_window = nullptr;
    }
    if (_peer != nullptr) {
        PeerMesh *mesh = _peer.get();
        QMetaObject::invokeMethod(mesh, [mesh] { mesh->Shutdown(); },
                                  Qt::BlockingQueuedConnection);
        _thread->quit();
        _thread->wait();
        _peer.reset();
        _thread.reset();
    }
    ClearFoundHosts();
    _device_address.reset();
    _host_address.reset();
    {
        const std::lock_guard<std::mutex> lock(_received_lock);
        _received.clear();
        _unread_bytes.clear();
        _allowances.clear();
    }
    const std::lock_guard<std::mutex> lock(_players_lock);
    _player_names.clear();
    _player_ids.clear();
    _members.clear();
    _own_id = 0;
    _host_id = 0;
    _is_host = false;
}

XCPeerDP::PlayerId XCPeerDP::OwnId() const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    return _own_id;
}

XCPeerDP::PlayerId XCPeerDP::HostId() const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    return _host_id;
}

bool XCPeerDP::IsHost() const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    return _is_host;
}

uint16_t XCPeerDP::ListenPort() const
{
    return _peer == nullptr ? 0 : _peer->ListenPort();
}

void XCPeerDP::Post(QEvent::Type type)
{
    const std::lock_guard<std::mutex> lock(_notify_lock);
    if (_notify_window != nullptr)
        QCoreApplication::postEvent(_notify_window, new QEvent(type));
}

bool XCPeerDP::OnReceive(std::vector<char> text, PlayerId sender)
{
    {
        const std::lock_guard<std::mutex> lock(_received_lock);
        size_t &unread = _unread_bytes[sender];
        if (unread + text.size() > MaxUnreadBytesPerPlayer)
            return false;
        if (!WithinTextLimit(text, sender))
            return true;
        unread += text.size();
        _received.push_back(Received{std::move(text), sender});
    }
    Post(TextReceived);
    return true;
}

bool XCPeerDP::WithinTextLimit(const std::vector<char> &text, PlayerId sender)
{
    if (_text_limit._code == '\0' || text.empty() || text.front() != _text_limit._code)
        return true;
    Allowance &allowance = _allowances[sender];
    const auto now = std::chrono::steady_clock::now();
    if (!allowance._started) {
        allowance._started = true;
        allowance._tokens = _text_limit._burst;
    } else {
        const std::chrono::duration<double> since = now - allowance._filled;
        allowance._tokens = std::min(_text_limit._burst,
                                     allowance._tokens + since.count() * _text_limit._per_second);
    }
    allowance._filled = now;
    if (allowance._tokens < 1 || allowance._waiting >= _text_limit._max_waiting) {
        ++allowance._dropped;
        return false;
    }
    allowance._tokens -= 1;
    ++allowance._waiting;
    return true;
}

void XCPeerDP::OnCreatePlayer(PlayerId id, const std::string &name)
{
    {
        const std::lock_guard<std::mutex> lock(_players_lock);
        _members[id] = name;
        _player_names.push_back(name);
        _player_ids.push_back(id);
    }
    Post(PlayerJoined);
}

void XCPeerDP::OnDestroyPlayer(PlayerId id)
{
    {
        // What the text limit kept of him goes with him, unless a count is still to be told.
        const std::lock_guard<std::mutex> lock(_received_lock);
        const auto allowance = _allowances.find(id);
        if (allowance != _allowances.end() && allowance->second._dropped == 0 &&
            allowance->second._waiting == 0)
            _allowances.erase(allowance);
    }
    {
        const std::lock_guard<std::mutex> lock(_players_lock);
        const auto member = _members.find(id);
        _player_names.push_back(member == _members.end() ? std::string() : member->second);
        _player_ids.push_back(id);
        if (member != _members.end())
            _members.erase(member);
    }
    Post(PlayerLeft);
}

void XCPeerDP::SetMembership(PlayerId own_id, PlayerId host_id, const std::string &own_name)
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    _own_id = own_id;
    _host_id = host_id;
    _is_host = own_id == host_id;
    _members[own_id] = own_name;
}

void XCPeerDP::OnHostMigrate(PlayerId host_id)
{
    {
        const std::lock_guard<std::mutex> lock(_players_lock);
        _host_id = host_id;
        _is_host = host_id == _own_id;
    }
    Post(HostMigrated);
}
