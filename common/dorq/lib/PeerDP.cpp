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
    void Shutdown();
    uint16_t ListenPort() const { return _listen_port.load(); }

private:
    struct Link
    {
        enum class State
        {
            AwaitHello,    // accepted; the peer must say who it is
            AwaitAnnounce, // a newcomer linked before the host announced it
            AwaitWelcome,  // our join request to the host
            AwaitAccept,   // our link to a member, as a newcomer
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
        uint16_t _port = 0;
        QTimer *_timer = nullptr;
        bool _dead = false;
        // A joiner on the host has sent its first text (always true without an admission time).
        bool _admitted = true;
    };
    using State = Link::State;

    bool Listen(const QHostAddress &local, uint16_t port);
    void OnIncoming();
    void MakeRoomFor(const QHostAddress &address);
    void MakeSeatFor(const std::string &address);
    size_t PlayersFrom(const std::string &address) const;
    void LogDrop(const std::string &address, PlayerId id, const char *reason);
    Link *AddLink(QTcpSocket *socket, State state);
    void OnReadable(Link *link);
    void Handle(Link *link, const std::vector<uint8_t> &body);
    void OnHello(Link *link, const std::vector<uint8_t> &body);
    void OnJoinHello(Link *link, const peer::Hello &hello);
    void OnLinkHello(Link *link, const peer::Hello &hello);
    void CompleteLink(Link *link, const peer::Member &member);
    void OnWelcome(Link *link, const std::vector<uint8_t> &body);
    void OnAccept(Link *link, const std::vector<uint8_t> &body);
    void SkipMember(Link *link);
    void OnMemberFrame(Link *link, const std::vector<uint8_t> &body);
    void OnManagement(Link *link, const std::vector<uint8_t> &body);
    PlayerId SuccessorId() const;
    void OnAnnounce(Link *link, const std::vector<uint8_t> &body);
    void OnRemove(Link *link, const std::vector<uint8_t> &body);
    void OpenLink(const peer::Member &member);
    void Lost(Link *link, const char *reason, bool fault);
    void Kill(Link *link);
    void Migrate();
    void JoinFinished(bool ok);
    void Write(Link *link, const std::vector<uint8_t> &frame);
    void Write(Link *link, const QByteArray &frame);
    void MemberReady(Link *link);
    size_t PlayerCount() const;
    Link *FindLink(PlayerId id, State state);
    void ScheduleSweep();
    peer::Hello MakeHello(peer::HelloPurpose purpose) const;

    XCPeerDP &_session;
    peer::AppId _app_id;
    int _timeout_ms = XCPeerDP::DefaultHandshakeTimeoutMs;
    int _admission_ms = 0;
    LogBudget _drop_log{DropLinesPerPeriod, DropLogPeriod};
    std::unique_ptr<QTcpServer> _server;
    std::atomic<uint16_t> _listen_port{0};
    std::vector<std::unique_ptr<Link>> _links;
    std::map<PlayerId, peer::Member> _announced; // newcomers the host told us to expect
    // From the successor, before this peer saw the host leave.
    std::vector<std::pair<PlayerId, std::vector<uint8_t>>> _early_management;
    PlayerId _own_id = 0;
    PlayerId _host_id = 0;
    PlayerId _highest_id = 0;
    bool _hosting = false;
    peer::Token _instance{};
    peer::Token _own_token{};
    std::string _session_name;
    std::string _name;
    bool _joining = false;
    size_t _pending_accepts = 0;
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

bool PeerMesh::StartHost(Start start)
{
    XC_TRACE(TraceLevel);
    _timeout_ms = start._timeout_ms;
    _admission_ms = start._admission_ms;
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
    return true;
}

void PeerMesh::StartJoin(const XCPeerDP::FoundHost &host, Start start,
                         std::vector<uint8_t> user_data, std::promise<bool> *done)
{
    XC_TRACE(TraceLevel);
    _join_done = done;
    _joining = true;
    _timeout_ms = start._timeout_ms;
    _name = std::move(start._name);
    _session_name = host._session_name;
    if (_server != nullptr || !Listen(start._local, 0)) {
        JoinFinished(false);
        return;
    }
    _join_timer = std::make_unique<QTimer>();
    _join_timer->setSingleShot(true);
    connect(_join_timer.get(), &QTimer::timeout, this, [this] {
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "Joining the session timed out");
        JoinFinished(false);
    });
    _join_timer->start(2 * _timeout_ms);

    auto *socket = new QTcpSocket(this);
    Link *link = AddLink(socket, State::AwaitWelcome);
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
    hello._token = _own_token;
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
        AddLink(socket, State::AwaitHello);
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

PeerMesh::Link *PeerMesh::AddLink(QTcpSocket *socket, State state)
{
    auto owned = std::make_unique<Link>();
    Link *link = owned.get();
    link->_socket = socket;
    link->_state = state;
    link->_timer = new QTimer(socket);
    link->_timer->setSingleShot(true);
    connect(link->_timer, &QTimer::timeout, socket, [this, link] {
        Lost(link, link->_state == State::Member ? "sent nothing after joining" : "handshake timed out",
             true);
    });
    link->_timer->start(_timeout_ms);
    connect(socket, &QTcpSocket::readyRead, socket, [this, link] { OnReadable(link); });
    connect(socket, &QTcpSocket::disconnected, socket,
            [this, link] { Lost(link, "connection closed", false); });
    connect(socket, &QTcpSocket::errorOccurred, socket, [this, link] {
        if (link->_state == State::AwaitAccept &&
            link->_socket->error() == QAbstractSocket::ConnectionRefusedError)
            return SkipMember(link);
        Lost(link, link->_socket->errorString().toUtf8().constData(), false);
    });
    _links.push_back(std::move(owned));
    return link;
}

void PeerMesh::OnReadable(Link *link)
{
    if (link->_dead)
        return;
    const QByteArray data = link->_socket->readAll();
    link->_reader.Feed(reinterpret_cast<const uint8_t *>(data.constData()),
                       static_cast<size_t>(data.size()));
    std::vector<uint8_t> body;
    std::string error;
    while (!link->_dead) {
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
    case State::AwaitWelcome:
        OnWelcome(link, body);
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

size_t PeerMesh::PlayerCount() const
{
    const auto members = std::count_if(_links.begin(), _links.end(), [](const auto &link) {
        return !link->_dead && link->_state == State::Member;
    });
    return 1 + static_cast<size_t>(members) + _announced.size();
}

void PeerMesh::OnJoinHello(Link *link, const peer::Hello &hello)
{
    if (!_hosting)
        return Lost(link, "join request to a peer that does not host", true);
    if (PlayerCount() >= peer::MaxPlayers || _highest_id == UINT32_MAX)
        return Lost(link, "session full", true);
    if (hello._listen_port == 0)
        return Lost(link, "joiner without a listening port", true);
    link->_id = ++_highest_id;
    link->_token = RandomToken();
    link->_name = hello._name;
    link->_address = PlainAddress(link->_socket->peerAddress()).toString().toStdString();
    link->_port = hello._listen_port;
    if (link->_address.empty() || link->_address.size() > peer::MaxAddressLength)
        return Lost(link, "unusable peer address", true);
    if (PlayersFrom(link->_address) >= XCPeerDP::MaxPlayersPerAddress)
        return Lost(link, "session full: its address has all the seats it may take", true);
    MakeSeatFor(link->_address);

    peer::Welcome welcome;
    welcome._instance = _instance;
    welcome._your_id = link->_id;
    welcome._host_id = _own_id;
    welcome._your_token = link->_token;
    welcome._members.push_back(peer::Member{_own_id, _name, "", 0, {}});
    const peer::Member announce{link->_id, link->_name, link->_address, link->_port, link->_token};
    const std::vector<uint8_t> announce_frame = peer::EncodeAnnounce(announce);
    for (const auto &other : _links) {
        if (other->_dead || other->_state != State::Member)
            continue;
        welcome._members.push_back(
            peer::Member{other->_id, other->_name, other->_address, other->_port, {}});
        Write(other.get(), announce_frame);
    }
    Write(link, peer::EncodeWelcome(welcome));
    MemberReady(link);
    // A player says who he is at once; a joiner that says nothing does not keep its seat.
    if (_admission_ms > 0 && !link->_dead) {
        link->_admitted = false;
        link->_timer->start(_admission_ms);
    }
}

// The joiners of one address that have spoken: each of them may have become a player.
size_t PeerMesh::PlayersFrom(const std::string &address) const
{
    return static_cast<size_t>(std::count_if(_links.begin(), _links.end(), [&](const auto &link) {
        return !link->_dead && link->_state == State::Member && link->_admitted &&
               link->_address == address;
    }));
}

// Joiners of one address that have not sent anything yet each hold a seat until their admission
// time runs out; beyond the cap the oldest of them gives way to the newcomer.
void PeerMesh::MakeSeatFor(const std::string &address)
{
    size_t silent = 0;
    Link *oldest = nullptr;
    for (const auto &link : _links) {
        if (link->_dead || link->_state != State::Member || link->_admitted ||
            link->_address != address)
            continue;
        ++silent;
        if (oldest == nullptr)
            oldest = link.get();
    }
    if (silent >= XCPeerDP::MaxSilentJoinersPerAddress)
        Lost(oldest, "too many joiners from its address that sent nothing", true);
}

void PeerMesh::OnLinkHello(Link *link, const peer::Hello &hello)
{
    const PlayerId id = hello._sender_id;
    // Several links may wait for the same id; the announcement's credential picks the real one.
    if (id == 0 || id == _own_id || FindLink(id, State::Member) != nullptr)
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

void PeerMesh::CompleteLink(Link *link, const peer::Member &member)
{
    link->_name = member._name;
    link->_address = member._address;
    link->_port = member._port;
    Write(link, peer::EncodeAccept(_own_id));
    MemberReady(link);
}

void PeerMesh::MemberReady(Link *link)
{
    link->_state = State::Member;
    link->_timer->stop();
    link->_reader.SetMaxFrameSize(peer::MaxFrameSize);
    _highest_id = std::max(_highest_id, link->_id);
    _session.OnCreatePlayer(link->_id, link->_name);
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
    _own_token = welcome._your_token;
    _session.SetMembership(_own_id, _host_id, _name);
    for (const peer::Member &member : welcome._members) {
        _highest_id = std::max(_highest_id, member._id);
        if (member._id == _host_id) {
            link->_id = member._id;
            link->_name = member._name;
        }
    }
    MemberReady(link);
    for (const peer::Member &member : welcome._members) {
        if (member._id != _host_id)
            OpenLink(member);
    }
    if (_pending_accepts == 0)
        JoinFinished(true);
}

void PeerMesh::OpenLink(const peer::Member &member)
{
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(member._address))) {
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "The host gave an unusable address for %s",
               member._name.c_str());
        JoinFinished(false);
        return;
    }
    auto *socket = new QTcpSocket(this);
    Link *link = AddLink(socket, State::AwaitAccept);
    link->_id = member._id;
    link->_name = member._name;
    link->_address = member._address;
    link->_port = member._port;
    const QByteArray frame = ToBytes(peer::EncodeHello(MakeHello(peer::HelloPurpose::Link)));
    connect(socket, &QTcpSocket::connected, socket, [this, link, frame] { Write(link, frame); });
    ++_pending_accepts;
    socket->connectToHost(address, member._port);
}

void PeerMesh::OnAccept(Link *link, const std::vector<uint8_t> &body)
{
    PlayerId id = 0;
    std::string error;
    if (!peer::DecodeAccept(body, id, error))
        return Lost(link, error.c_str(), true);
    if (id != link->_id)
        return Lost(link, "a different player answered", true);
    MemberReady(link);
    if (_pending_accepts > 0 && --_pending_accepts == 0)
        JoinFinished(true);
}

// Every player listens for links as long as he plays: a member whose address refuses them is no
// player (a client that joined and never became one) and must not keep the newcomer out. The
// newcomer goes on without him.
void PeerMesh::SkipMember(Link *link)
{
    if (link->_dead)
        return;
    LogDrop(link->_address, link->_id, "takes no links; joined without it");
    Kill(link);
    if (_pending_accepts > 0 && --_pending_accepts == 0)
        JoinFinished(true);
}

void PeerMesh::OnMemberFrame(Link *link, const std::vector<uint8_t> &body)
{
    const auto kind = peer::KindOf(body);
    if (kind == peer::FrameKind::Text) {
        std::vector<char> text;
        std::string error;
        if (!peer::DecodeText(body, text, error))
            return Lost(link, error.c_str(), true);
        if (!link->_admitted) {
            // Several joiners of one address may have waited silent; the first to speak beyond
            // the address's seats is turned away as a join into a full session is.
            if (PlayersFrom(link->_address) >= XCPeerDP::MaxPlayersPerAddress)
                return Lost(link, "session full: its address has all the seats it may take", true);
            link->_admitted = true;
            link->_timer->stop();
        }
        if (!_session.OnReceive(std::move(text), link->_id))
            Lost(link, "sends more than the game takes in", true);
        return;
    }
    if (kind == peer::FrameKind::Announce || kind == peer::FrameKind::Remove)
        return OnManagement(link, body);
    Lost(link, "unexpected frame", true);
}

// Only the host manages the players. Right after the host leaves, its successor may speak before
// this peer has seen the host go: the successor's frames wait until then.
void PeerMesh::OnManagement(Link *link, const std::vector<uint8_t> &body)
{
    if (link->_id == _host_id) {
        if (peer::KindOf(body) == peer::FrameKind::Announce)
            return OnAnnounce(link, body);
        return OnRemove(link, body);
    }
    if (link->_id != SuccessorId() || _early_management.size() >= peer::MaxPlayers)
        return Lost(link, "player management from a peer that does not host", true);
    _early_management.emplace_back(link->_id, body);
}

// Who would host if the host left now.
PeerMesh::PlayerId PeerMesh::SuccessorId() const
{
    PlayerId successor = _own_id;
    for (const auto &link : _links) {
        if (!link->_dead && link->_state == State::Member && link->_id != _host_id)
            successor = std::min(successor, link->_id);
    }
    return successor;
}

void PeerMesh::OnAnnounce(Link *link, const std::vector<uint8_t> &body)
{
    peer::Member member;
    std::string error;
    if (!peer::DecodeAnnounce(body, member, error))
        return Lost(link, error.c_str(), true);
    if (member._id == _own_id || FindLink(member._id, State::Member) != nullptr ||
        _announced.count(member._id) != 0 || member._address.empty() || member._port == 0 ||
        PlayerCount() >= peer::MaxPlayers)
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

void PeerMesh::OnRemove(Link *link, const std::vector<uint8_t> &body)
{
    PlayerId id = 0;
    std::string error;
    if (!peer::DecodeRemove(body, id, error))
        return Lost(link, error.c_str(), true);
    _announced.erase(id);
    if (Link *member = FindLink(id, State::Member))
        Lost(member, "removed by the host", false);
    else if (Link *waiting = FindLink(id, State::AwaitAnnounce))
        Kill(waiting);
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
    if (link->_dead)
        return;
    link->_socket->write(frame);
    if (link->_socket->bytesToWrite() > MaxPendingBytes)
        Lost(link, "peer does not take its data", true);
}

void PeerMesh::Send(PlayerId id, const QByteArray &frame)
{
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *link = _links[i].get();
        if (!link->_dead && link->_state == State::Member && (id == 0 || link->_id == id))
            Write(link, frame);
    }
}

void PeerMesh::Drop(PlayerId id, const std::string &reason)
{
    if (Link *member = FindLink(id, State::Member))
        Lost(member, reason.c_str(), true);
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

void PeerMesh::Kill(Link *link)
{
    if (link->_dead)
        return;
    link->_dead = true;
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

void PeerMesh::Lost(Link *link, const char *reason, bool fault)
{
    if (link->_dead)
        return;
    const State state = link->_state;
    if (fault)
        LogDrop(PlainAddress(link->_socket->peerAddress()).toString().toStdString(), link->_id,
                reason);
    Kill(link);
    switch (state) {
    case State::Member:
        _session.OnDestroyPlayer(link->_id);
        if (_hosting) {
            const std::vector<uint8_t> remove = peer::EncodeRemove(link->_id);
            for (size_t i = 0; i < _links.size(); ++i) {
                if (!_links[i]->_dead && _links[i]->_state == State::Member)
                    Write(_links[i].get(), remove);
            }
        }
        if (link->_id == _host_id)
            Migrate();
        return;
    case State::AwaitWelcome:
    case State::AwaitAccept:
        JoinFinished(false);
        return;
    case State::AwaitHello:
    case State::AwaitAnnounce:
    case State::Closing:
        return;
    }
}

void PeerMesh::Migrate()
{
    PlayerId host = _own_id;
    for (const auto &link : _links) {
        if (!link->_dead && link->_state == State::Member)
            host = std::min(host, link->_id);
    }
    _host_id = host;
    _hosting = host == _own_id;
    _session.OnHostMigrate(host);
    std::vector<std::pair<PlayerId, std::vector<uint8_t>>> early;
    early.swap(_early_management);
    Link *new_host = FindLink(host, State::Member);
    for (const auto &[sender, body] : early) {
        if (new_host != nullptr && !new_host->_dead && sender == host)
            OnManagement(new_host, body);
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
    // Sockets of dropped links may still wait for their deferred deletion.
    qDeleteAll(findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
    _server.reset();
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
    PeerMesh::Start start{
        _device_address->_address, _device_address->_port, title,    _player_name.Str(),
        _handshake_timeout_ms,     _admission_timeout_ms,  _first_id};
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
    PeerMesh::Start start{_device_address->_address, 0, host._session_name, _player_name.Str(),
                          _handshake_timeout_ms};
    QMetaObject::invokeMethod(
        mesh, [&] { mesh->StartJoin(host, std::move(start), std::move(data), &done); },
        Qt::BlockingQueuedConnection);
    // The worker's own deadline ends the join; this wait only guards against a stuck worker.
    const auto limit = std::chrono::milliseconds(4 * _handshake_timeout_ms);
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

void XCPeerDP::DropPlayer(PlayerId id, const char *reason)
{
    if (_peer == nullptr || id == 0 || id == OwnId())
        return;
    PeerMesh *mesh = _peer.get();
    QMetaObject::invokeMethod(
        mesh, [mesh, id, why = std::string(reason != nullptr ? reason : "")] { mesh->Drop(id, why); },
        Qt::QueuedConnection);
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
