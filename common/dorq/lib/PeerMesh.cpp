// The links of one session on its worker thread: hosting and joining begin here, each link lives
// and dies here, its frames go to the concern that takes them by the link's state, and the host's
// leaving hands the session to the next.

#include "common/dorq/lib/PeerMesh.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using mesh::PlainAddress;
using mesh::RandomToken;
using mesh::ToBytes;

namespace
{

// The first host numbers itself from a number drawn afresh for each session, and later players
// count up from it in the order they join, so the earliest-joined survivor is the one with the
// lowest id. Texts recorded in one session name ids the next one does not give out again, so they
// cannot be played back into it as someone's join. Below 2^30, three billion joins still fit.
constexpr XCPeerDP::PlayerId FirstPlayerIdRange = 1u << 30;

XCPeerDP::PlayerId FirstPlayerId()
{
    return 1 + QRandomGenerator::system()->bounded(FirstPlayerIdRange);
}

// How much Qt reads of a link at a time, ahead of the session (which reads every link on).
constexpr qint64 ReadAheadBytes = 1 << 20;
// What the system keeps of a link's sent bytes that its peer has not taken: with the session's own
// cap on what waits unsent, all that a peer who reads nothing leaves on this computer. Enough for
// the game's texts over a slow or distant link.
constexpr int SystemSendBytes = 256 << 10;
// Of those, what the system takes before it has sent what it holds: what the host sends next waits
// behind little more on a slow link, while the link stays as fast as the network lets it.
constexpr int SystemUnsentBytes = 16 << 10;

void SizeSystemBuffers(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SystemSendBytes);
    const auto fd = socket->socketDescriptor();
    if (fd >= 0) {
        const int unsent = SystemUnsentBytes;
        (void)::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsent,
                           sizeof(unsent));
    }
}

} // namespace

peer::Token mesh::RandomToken()
{
    peer::Token token{};
    for (size_t i = 0; i < token.size(); i += 4) {
        const quint32 word = QRandomGenerator::system()->generate();
        std::memcpy(token.data() + i, &word, 4);
    }
    return token;
}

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

PeerMesh::Link *PeerMesh::AddLink(QTcpSocket *socket, State state, int timeout_ms)
{
    auto owned = std::make_unique<Link>();
    Link *link = owned.get();
    link->_socket = socket;
    link->_state = state;
    link->_last_read = link->_last_write = Clock::now();
    socket->setReadBufferSize(ReadAheadBytes);
    if (socket->state() == QAbstractSocket::ConnectedState)
        SizeSystemBuffers(socket);
    connect(socket, &QTcpSocket::connected, socket, [socket] { SizeSystemBuffers(socket); });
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
    // Room in the socket's buffer: the host gives it more of what it carries for the player.
    connect(socket, &QTcpSocket::bytesWritten, socket, [this, link] { Pump(link); });
    _links.push_back(std::move(owned));
    return link;
}

void PeerMesh::OnReadable(Link *link)
{
    DrainForHost(link);
    if (link->_dead)
        return;
    const QByteArray data = link->_socket->readAll();
    if (!data.isEmpty())
        link->_last_read = Clock::now();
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
    if (_early_management_bytes + body.size() > _caps._held ||
        _early_management.size() >= mesh::MaxHeldFrames) {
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

PeerMesh::Link *PeerMesh::FindLink(PlayerId id, State state)
{
    for (const auto &link : _links) {
        if (!link->_dead && link->_id == id && link->_state == state)
            return link.get();
    }
    return nullptr;
}

void PeerMesh::SetCaps(const XCPeerDP::Caps &caps)
{
    _caps = caps;
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *link = _links[i].get();
        const bool player = link->_state == State::Member || link->_state == State::AwaitAdmit;
        if (link->_dead || !player)
            continue;
        link->_reader.SetMaxFrameSize(static_cast<uint32_t>(FrameCapOf(link)));
        // A frame begun beyond the new cap ends the link now rather than at its last byte.
        OnReadable(link);
    }
}

size_t PeerMesh::FrameCapOf(const Link *link) const
{
    if (link->_state == State::Member && !link->_admitted)
        return XCPeerDP::MaxEarlyBytes + 2;
    // The host may begin another battle, of any size: the others take its whole state.
    if (!_hosting && link->_id == _host_id)
        return peer::MaxLinkFrameSize;
    return _caps._frame;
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

// The link is dead at once and freed by a sweep soon after: nothing but _links keeps a link past
// the call that found it (waiting joins, joiners and held frames are states and fields of the
// links themselves), and only the sweep takes entries out of _links.
void PeerMesh::Kill(Link *link)
{
    if (link->_dead)
        return;
    link->_dead = true;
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
    ForgetCarried(id);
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
    const std::string address = PlainAddress(link->_socket->peerAddress()).toString().toStdString();
    // A player whose link to the host is lost is out of the game the host leads: he is told why
    // as far as this computer knows, whoever ended the link.
    if (state == State::Member && id == _host_id && !_hosting)
        LogHostLost(address, id, reason);
    else if (fault)
        LogDrop(address, id, reason);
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
    // The next host's link takes what a host may send.
    if (Link *next = FindLink(host, State::Member))
        next->_reader.SetMaxFrameSize(static_cast<uint32_t>(FrameCapOf(next)));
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
    _charges.Clear();
    _early_management.clear();
    // Sockets of dropped links may still wait for their deferred deletion.
    qDeleteAll(findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
    _server.reset();
    _beat.reset();
    _pinger.reset();
    _look_again.reset();
    _join_timer.reset();
    JoinFinished(false);
}
