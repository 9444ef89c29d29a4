// What the host carries: texts and acknowledgements between two players without a link of their
// own, the pairs it carries, and what a computer sends through the host once its link to a player
// is lost.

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
// says. It goes out at once: the host never stops reading a sender for a receiver's sake. What it
// carries counts against its sender until the receiver acknowledges it (Carry), so a sender who
// floods another is the one who goes, and the receiver keeps taking everyone else's texts.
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
        if (_roster.count(to) == 0 || !PassAck(from, to, number))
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
        const bool carried = Carry(link, target._id, target._number, cost);
        if (link->_dead)
            return;
        if (carried)
            Write(receiver, peer::EncodeRelayed(from, target._number, view));
    }
}

// Whether the host carries the sender's text with that number to the player: not when the player
// has acknowledged it, nor again soon after it carried it (it is on its way). A sender sends again
// what stays unacknowledged for the silence limit (the player may have passed over it, when one
// before it was lost on the way to him): that goes, and counts once, at what it costs now, or at
// what it cost before when that was more (that copy may still be on its way). An honest sender
// sends the same text again; a number first sent small carries nothing bigger past his share.
// False too when the sender would have more waiting for the player than he may: then he floods
// and is dropped.
bool PeerMesh::Carry(Link *link, PlayerId to, uint32_t number, size_t cost)
{
    Carried &carried = _carried[{to, link->_id}];
    if (carried._acked_once && number <= carried._acked)
        return false;
    const auto now = Clock::now();
    const auto again = carried._texts.find(number);
    size_t counted = 0;
    if (again != carried._texts.end()) {
        if (now - again->second._at < std::chrono::milliseconds(_silence_ms / 2))
            return false;
        counted = again->second._cost;
        cost = std::max(cost, counted);
    }
    // All that waits for the player from this sender, this text counted once.
    const size_t bytes = carried._bytes - std::min(carried._bytes, counted) + cost;
    if (bytes > _caps._kept) {
        const std::string why = "floods player " + std::to_string(to) +
                                ": more of his texts wait for that player than an honest player "
                                "leaves unacknowledged";
        Lost(link, why.c_str(), true);
        return false;
    }
    carried._bytes = bytes;
    carried._texts[number] = Carried::Text{cost, now};
    carried._highest = std::max(carried._highest, number);
    return true;
}

// Whether the host passes on the player's acknowledgement of the sender's texts: only one that
// takes a step past the last (the first on this host may be any, for what came before it carried
// the pair), and after the first never one beyond what it carried. So acknowledgements to a sender
// never outnumber the texts carried from him. What is acknowledged no longer counts against him.
bool PeerMesh::PassAck(PlayerId from, PlayerId to, uint32_t number)
{
    Carried &carried = _carried[{from, to}];
    if (carried._acked_once && (number <= carried._acked || number > carried._highest))
        return false;
    carried._acked_once = true;
    carried._acked = number;
    while (!carried._texts.empty() && carried._texts.begin()->first <= number) {
        carried._bytes -= std::min(carried._bytes, carried._texts.begin()->second._cost);
        carried._texts.erase(carried._texts.begin());
    }
    return true;
}

size_t PeerMesh::PendingCapOf(const Link *link) const
{
    if (!_hosting || link->_state != State::Member)
        return _caps._pending;
    size_t senders = 0;
    for (auto it = _carried.lower_bound({link->_id, 0});
         it != _carried.end() && it->first.first == link->_id; ++it) {
        if (it->second._bytes > 0)
            ++senders;
    }
    return _caps._pending + senders * _caps._kept;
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
