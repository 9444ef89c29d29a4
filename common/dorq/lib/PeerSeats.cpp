// Joins and seats: who may join the session, how long a join under way holds its seat and what
// gives way to a newer one; the newcomer's side of a join (his links to the players, his report,
// his admission); and the host's word that a player joins or leaves, as every other computer
// takes it.

#include "common/dorq/lib/PeerMesh.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

using mesh::PlainAddress;
using mesh::RandomToken;
using mesh::ToBytes;

namespace
{

// How long a newcomer's answer to his welcome may take to come: twice the round trip the system
// measured on his connection (none where it measured nothing), within the least answer time and
// half the handshake time.
std::chrono::steady_clock::duration AnswerTime(const QTcpSocket &socket, int timeout_ms)
{
    std::chrono::microseconds round_trip{0};
    tcp_info info{};
    socklen_t size = sizeof info;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd >= 0 && ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
        round_trip = std::chrono::microseconds(info.tcpi_rtt);
    const std::chrono::steady_clock::duration most = std::chrono::milliseconds(timeout_ms / 2);
    const std::chrono::steady_clock::duration least = mesh::LeastAnswerTime;
    return std::clamp<std::chrono::steady_clock::duration>(2 * round_trip, std::min(least, most),
                                                           most);
}

} // namespace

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
    RememberJoin(link);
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
    link->_welcomed = Clock::now();
    link->_answer_time = AnswerTime(*link->_socket, _timeout_ms);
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
// while (the handshake time) and only so many per network; beyond that one of them gives way to the
// newcomer (GiveWay), so joins that never finish cannot keep out one that does. Joiners admitted
// who have not spoken yet hold seats the same way when the session would be full.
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
    std::vector<Link *> here;
    for (const auto &other : _links) {
        if (!other->_dead && other->_state == State::Joining && other->_network == link->_network)
            here.push_back(other.get());
    }
    if (here.size() >= XCPeerDP::MaxJoiningPerAddress)
        Lost(GiveWay(here, true), "gave way to a newer join from its network", true);
    MakeSeatFor(link->_network);
    while (PlayerCount() >= peer::MaxPlayers) {
        std::vector<Link *> seated;
        for (const auto &other : _links) {
            const bool joining = other->_state == State::Joining;
            const bool silent = other->_state == State::Member && !other->_spoken;
            if (!other->_dead && other.get() != link && (joining || silent))
                seated.push_back(other.get());
        }
        if (seated.empty()) {
            Lost(link, "session full", true);
            return false;
        }
        Lost(GiveWay(seated, false), "gave way to a newer join: the session is full", true);
    }
    return !link->_dead;
}

// The host remembers the joins of the last minute by network and address until they become
// players: an honest newcomer's join leaves no trace, one that never finishes counts against its
// address and network.
void PeerMesh::RememberJoin(const Link *link)
{
    const auto now = Clock::now();
    while (!_recent_joins.empty() && (now - _recent_joins.front()._at > mesh::RecentJoinsPeriod ||
                                      _recent_joins.size() >= mesh::MaxRecentJoins))
        _recent_joins.pop_front();
    _recent_joins.push_back(RecentJoin{now, link->_network, link->_address, link->_id});
}

void PeerMesh::JoinBecamePlayer(PlayerId id)
{
    std::erase_if(_recent_joins, [id](const RecentJoin &join) { return join._id == id; });
}

// Of the joins that may make room, the one that does: first a join that has not answered its
// welcome when its answer had time to come (an honest newcomer answers at once, and he may be far
// away), then one whose address (within a network) or network (within the session) started the
// most joins lately that did not become players, then the oldest. So a newcomer whose join is under
// way keeps his seat while joins that are never finished come, one after another, from another
// address of his network or from many networks.
PeerMesh::Link *PeerMesh::GiveWay(const std::vector<Link *> &candidates, bool by_address) const
{
    const auto started = [&](const Link *link) {
        return std::count_if(_recent_joins.begin(), _recent_joins.end(), [&](const RecentJoin &join) {
            return by_address ? join._address == link->_address : join._network == link->_network;
        });
    };
    // Joiners admitted already have answered; a join whose answer may still be on its way is not
    // taken for one that will not answer.
    const auto answered = [this](const Link *link) { return !AnswerOverdue(link); };
    Link *chosen = nullptr;
    long chosen_started = 0;
    for (Link *link : candidates) {
        const long count = started(link);
        // The candidates come in the order of _links, oldest first: a later one is chosen only when
        // it goes before the chosen one.
        if (chosen == nullptr || (!answered(link) && answered(chosen)) ||
            (answered(link) == answered(chosen) && count > chosen_started)) {
            chosen = link;
            chosen_started = count;
        }
    }
    return chosen;
}

// A join that has not answered its welcome although the answer has had time to come.
bool PeerMesh::AnswerOverdue(const Link *link) const
{
    return link->_state == State::Joining && !link->_answered &&
           Clock::now() - link->_welcomed >= link->_answer_time;
}

// The newcomer names the players he could not link to; he plays from now on, and the host carries
// his texts with them.
void PeerMesh::OnJoiningFrame(Link *link, const std::vector<uint8_t> &body)
{
    const auto kind = peer::KindOf(body);
    if (kind == peer::FrameKind::Ping) {
        link->_answered = true;
        return;
    }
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
    // A player says who he is at once; a joiner that says nothing does not keep its seat, and his
    // join counts as unfinished until he speaks.
    if (_admission_ms == 0)
        JoinBecamePlayer(id);
    if (_admission_ms > 0 && !link->_dead) {
        link->_spoken = false;
        link->_timer->start(_admission_ms);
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
    link->_reader.SetMaxFrameSize(static_cast<uint32_t>(FrameCapOf(link)));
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
    // The host's link waits for the admission; the join's own deadline bounds it. The welcome is
    // answered at once: a join that answers never gives way to one that does not.
    link->_state = State::AwaitAdmit;
    link->_timer->stop();
    link->_reader.SetMaxFrameSize(static_cast<uint32_t>(FrameCapOf(link)));
    Write(link, peer::EncodePing());
    if (link->_dead)
        return;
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
        newcomer->_reader.SetMaxFrameSize(static_cast<uint32_t>(FrameCapOf(newcomer)));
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
