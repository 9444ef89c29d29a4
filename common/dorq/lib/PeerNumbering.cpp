// Texts between players: each numbered per pair, kept by its sender until acknowledged, taken by
// its receiver once and in order, and acknowledged.

#include "common/dorq/lib/PeerMesh.h"

#include <algorithm>

namespace
{

// A receiver acknowledges after so many texts or bytes, and at every beat.
constexpr size_t AckEveryTexts = 32;
constexpr size_t AckEveryBytes = 256 * 1024;

// What keeping one text frame costs, as the host counts it too.
size_t KeptCost(const QByteArray &frame)
{
    return XCPeerDP::TextCost(static_cast<size_t>(frame.size()) - peer::LengthSize - 1);
}

} // namespace

void PeerMesh::OnText(Link *link, const std::vector<uint8_t> &body)
{
    std::vector<char> text;
    std::string error;
    if (!peer::DecodeText(body, text, error))
        return Lost(link, error.c_str(), true);
    const uint32_t number = ++link->_received;
    if (!link->_admitted) {
        // The newcomer's texts wait for the host's word that he plays; an honest newcomer sends
        // little before it, and beyond that the host carries what he sends.
        const size_t cost = text.size() + sizeof(std::pair<uint32_t, std::vector<char>>);
        if (link->_early_bytes + cost > XCPeerDP::MaxEarlyBytes)
            return Lost(link, "sent more than a newcomer does before his admission", true);
        link->_early_bytes += cost;
        link->_early.emplace_back(number, std::move(text));
        return;
    }
    if (!link->_spoken) {
        // Several joiners of one network may have waited silent; the first to speak beyond the
        // network's seats is turned away as a join into a full session is.
        if (PlayersFrom(link->_network) >= XCPeerDP::MaxPlayersPerAddress)
            return Lost(link, "session full: its network has all the seats it may take", true);
        link->_spoken = true;
        JoinBecamePlayer(link->_id);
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

// Keeps a text for the player until he acknowledges it, numbered. A player who has left so much
// unacknowledged does not take his data: the host or the player on the host's link is lost as any
// such link is; another player gets nothing more from here until he acknowledges.
bool PeerMesh::Keep(PlayerId id, const QByteArray &frame)
{
    Outbound &out = _out[id];
    const size_t cost = KeptCost(frame);
    if (out._kept_bytes + cost > _caps._kept) {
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
