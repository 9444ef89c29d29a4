// The relay: which pairs of players the host carries texts between, the frames that ask it to
// and that it carries, and what a computer sends through the host once its link to a player is
// lost. What waits with the host for each receiver and how each sender is judged is PeerCarry.cpp.

#include "common/dorq/lib/PeerMesh.h"

#include <algorithm>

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

// What a player sends the host alone: his report of players he has no link with, and what the
// host is to carry to them. A computer that is to host next keeps them until it does: their sender
// saw the host leave first (and a sender keeps what is not acknowledged, so beyond the cap it goes
// again). Elsewhere, or from a newcomer not admitted here, they are not for this computer.
void PeerMesh::OnHostFrame(Link *link, const std::vector<uint8_t> &body)
{
    if (!_hosting) {
        if (!link->_admitted || SuccessorId() != _own_id ||
            link->_for_host_bytes + body.size() > _caps._held)
            return;
        link->_for_host_bytes += body.size();
        link->_for_host.push_back(body);
        return;
    }
    if (peer::KindOf(body) == peer::FrameKind::Linked)
        return OnReport(link, body);
    Forward(link, body);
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
// says. The host never stops reading a sender for a receiver's sake: what it carries waits with it
// for the receiver's link, charged to its sender (Carry), so a sender who floods another is the
// one who goes, and the receiver keeps taking everyone else's texts.
void PeerMesh::Forward(Link *link, const std::vector<uint8_t> &body)
{
    const PlayerId from = link->_id;
    std::string error;
    if (peer::KindOf(body) != peer::FrameKind::Relay) {
        PlayerId to = 0;
        uint32_t number = 0;
        if (!peer::DecodeRelayAck(body, to, number, error))
            return Lost(link, error.c_str(), true);
        if (to == from || to == _own_id)
            return Lost(link, "relay to itself or to the host", true);
        // Players who left meanwhile hear nothing.
        if (_roster.count(to) == 0 || !_charges.PassAck(from, to, number))
            return;
        if (Link *target = FindLink(to, State::Member))
            Write(target, peer::EncodeRelayedAck(from, number));
        return;
    }
    std::vector<peer::RelayTarget> targets;
    std::vector<char> text;
    if (!peer::DecodeRelay(body, targets, text, error))
        return Lost(link, error.c_str(), true);
    for (const peer::RelayTarget &target : targets) {
        if (target._id == from || target._id == _own_id)
            return Lost(link, "relay to itself or to the host", true);
    }
    const std::string_view view(text.data(), text.size() - 1);
    const size_t cost = XCPeerDP::TextCost(text.size());
    for (const peer::RelayTarget &target : targets) {
        // Players who left meanwhile hear nothing.
        Link *receiver = _roster.count(target._id) != 0 ? FindLink(target._id, State::Member)
                                                        : nullptr;
        if (receiver == nullptr)
            continue;
        Carry(link, receiver, target._number, view, cost);
        if (link->_dead)
            return;
    }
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
    while (_hosting && !link->_dead && !link->_for_host.empty()) {
        std::vector<uint8_t> body = std::move(link->_for_host.front());
        link->_for_host.pop_front();
        link->_for_host_bytes -= std::min(link->_for_host_bytes, body.size());
        OnHostFrame(link, body);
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
