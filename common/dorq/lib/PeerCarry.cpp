// What goes out on each link to a player, what the host carries from one player to another, and
// how senders and receivers are judged by it. A computer's own frames go onto a link at once; on
// the host, what it carries for a receiver waits with it, charged to its sender, and his link is
// given a little at a time, shared among the senders. A sender goes for what he has carried, a
// receiver for what his own link takes: nobody for what another does.

#include "common/dorq/lib/PeerCarry.h"

#include "common/dorq/lib/PeerMesh.h"

#include <algorithm>
#include <string>

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace carry
{

// Where the least served sender with texts waiting stands; a sender whose texts begin to wait
// starts from there, or from where he stood if that is further on.
uint64_t CarriedQueue::VirtualTime() const
{
    bool any = false;
    uint64_t least = 0;
    for (const auto &[id, sender] : _senders) {
        if (sender._frames.empty())
            continue;
        least = any ? std::min(least, sender._start) : sender._start;
        any = true;
    }
    return any ? least : _served;
}

void CarriedQueue::Push(PlayerId sender, uint32_t number, QByteArray bytes)
{
    const uint64_t now = VirtualTime();
    Sender &queue = _senders[sender];
    if (queue._frames.empty())
        queue._start = std::max(queue._start, now);
    _bytes += static_cast<uint64_t>(bytes.size());
    ++_count;
    queue._frames.push_back(Frame{sender, number, std::move(bytes)});
}

std::optional<CarriedQueue::Frame> CarriedQueue::Next()
{
    Sender *next = nullptr;
    uint64_t next_end = 0;
    for (auto &[id, sender] : _senders) {
        if (sender._frames.empty())
            continue;
        const uint64_t end =
            sender._start + static_cast<uint64_t>(sender._frames.front()._bytes.size());
        if (next == nullptr || end < next_end) {
            next = &sender;
            next_end = end;
        }
    }
    if (next == nullptr)
        return std::nullopt;
    Frame frame = std::move(next->_frames.front());
    next->_frames.pop_front();
    next->_start = next_end;
    _served = next_end;
    _bytes -= static_cast<uint64_t>(frame._bytes.size());
    --_count;
    return frame;
}

void CarriedQueue::Discard(PlayerId sender)
{
    const auto found = _senders.find(sender);
    if (found == _senders.end())
        return;
    for (const Frame &frame : found->second._frames) {
        _bytes -= static_cast<uint64_t>(frame._bytes.size());
        --_count;
    }
    _senders.erase(found);
}

void Pace::Note(Clock::time_point now, uint64_t taken, bool busy)
{
    if (!_started) {
        _started = true;
        _at = now;
        _taken = taken;
        _busy = busy;
        return;
    }
    _busy = _busy && busy;
    if (now - _at < Interval)
        return;
    // Only an interval when texts waited all through tells what the link can take; an idle one
    // only what was sent.
    if (_busy) {
        const double seconds = std::chrono::duration<double>(now - _at).count();
        const double rate = static_cast<double>(taken > _taken ? taken - _taken : 0) / seconds;
        _per_second = _per_second == 0 ? rate : 0.75 * _per_second + 0.25 * rate;
    }
    _at = now;
    _taken = taken;
    _busy = busy;
}

uint64_t Pace::InFlight() const
{
    return std::max(LeastInFlight, static_cast<uint64_t>(_per_second * InFlightSeconds));
}

bool Intake::TakesTooLittle(Clock::time_point now, uint64_t taken, uint64_t waiting,
                            Clock::duration window)
{
    _samples.push_back(Sample{now, taken, waiting});
    // Judged against the newest sample at least a window old; those before it are of no more use.
    while (_samples.size() >= 2 && now - _samples[1]._at >= window)
        _samples.pop_front();
    const Sample &then = _samples.front();
    if (now - then._at < window || then._waiting == 0)
        return false;
    const uint64_t took = taken > then._taken ? taken - then._taken : 0;
    // All that waited then is taken: he keeps up, however little that was (a computer that stood
    // still a while and then took it all).
    if (took >= then._waiting)
        return false;
    const double seconds = std::chrono::duration<double>(now - then._at).count();
    return static_cast<double>(took) < static_cast<double>(LeastIntakePerSecond) * seconds;
}

CarriedCharges::Verdict CarriedCharges::Carry(PlayerId receiver, PlayerId sender, uint32_t number,
                                              size_t cost, size_t share, Clock::time_point now,
                                              Clock::duration again_after, uint64_t taken)
{
    Pair &pair = _pairs[{receiver, sender}];
    if (pair._acked_once && number <= pair._acked)
        return Verdict::Skip;
    const auto earlier = pair._texts.find(number);
    if (earlier != pair._texts.end()) {
        // An honest sender sends a text again only when it has stayed unacknowledged for the
        // silence limit; while its earlier copy is still on its way it would be a second one.
        const bool left = earlier->second._end != 0 && taken >= earlier->second._end;
        if (!left || now - earlier->second._at < again_after)
            return Verdict::Skip;
    }
    if (pair._bytes + cost > share)
        return Verdict::Floods;
    pair._bytes += cost;
    Text &text = pair._texts[number];
    text._cost += cost;
    text._at = now;
    text._end = 0;
    pair._highest = std::max(pair._highest, number);
    return Verdict::Carry;
}

void CarriedCharges::Handed(PlayerId receiver, PlayerId sender, uint32_t number, uint64_t end)
{
    const auto pair = _pairs.find({receiver, sender});
    if (pair == _pairs.end())
        return;
    const auto text = pair->second._texts.find(number);
    if (text != pair->second._texts.end())
        text->second._end = end;
}

bool CarriedCharges::PassAck(PlayerId receiver, PlayerId sender, uint32_t number)
{
    Pair &pair = _pairs[{receiver, sender}];
    if (pair._acked_once && (number <= pair._acked || number > pair._highest))
        return false;
    pair._acked_once = true;
    pair._acked = number;
    while (!pair._texts.empty() && pair._texts.begin()->first <= number) {
        pair._bytes -= std::min(pair._bytes, pair._texts.begin()->second._cost);
        pair._texts.erase(pair._texts.begin());
    }
    return true;
}

size_t CarriedCharges::Bytes(PlayerId receiver, PlayerId sender) const
{
    const auto pair = _pairs.find({receiver, sender});
    return pair == _pairs.end() ? 0 : pair->second._bytes;
}

void CarriedCharges::Forget(PlayerId id)
{
    std::erase_if(_pairs, [id](const auto &entry) {
        return entry.first.first == id || entry.first.second == id;
    });
}

} // namespace carry

namespace
{

// What the system holds of a link's sent bytes that the peer has not taken yet.
uint64_t UntakenInSystem(const QTcpSocket *socket)
{
    const auto fd = socket->socketDescriptor();
    int bytes = 0;
    if (fd < 0 || ::ioctl(static_cast<int>(fd), SIOCOUTQ, &bytes) != 0 || bytes < 0)
        return 0;
    return static_cast<uint64_t>(bytes);
}

} // namespace

void PeerMesh::Hand(Link *link, const QByteArray &frame)
{
    const qint64 written = link->_socket->write(frame);
    if (written > 0)
        link->_handed += static_cast<uint64_t>(written);
    link->_last_write = Clock::now();
}

// What was handed to the link and the player's link has not taken: in the socket's buffer or
// the system's.
uint64_t PeerMesh::Untaken(const Link *link)
{
    return static_cast<uint64_t>(link->_socket->bytesToWrite()) + UntakenInSystem(link->_socket);
}

uint64_t PeerMesh::Taken(const Link *link, uint64_t untaken)
{
    return link->_handed - std::min(link->_handed, untaken);
}

// Of what waits in the socket's own buffer, the bytes of carried frames: never more than was
// handed at once and one frame.
uint64_t PeerMesh::CarriedInSocket(Link *link) const
{
    const uint64_t gone = link->_handed - static_cast<uint64_t>(link->_socket->bytesToWrite());
    while (!link->_carried_spans.empty() && link->_carried_spans.front().second <= gone)
        link->_carried_spans.pop_front();
    uint64_t bytes = 0;
    for (const auto &[start, end] : link->_carried_spans)
        bytes += end - std::max(start, gone);
    return bytes;
}

void PeerMesh::Write(Link *link, const std::vector<uint8_t> &frame)
{
    Write(link, mesh::ToBytes(frame));
}

// This computer's own frames go onto the link at once, ahead of what the host carries for the
// player. More of them waiting than its own share (what it may leave unacknowledged, and room for
// everything to go again) and the peer does not take what this computer itself sends him: he goes.
void PeerMesh::Write(Link *link, const QByteArray &frame)
{
    if (link->_dead || frame.isEmpty())
        return;
    Hand(link, frame);
    const uint64_t own =
        static_cast<uint64_t>(link->_socket->bytesToWrite()) - CarriedInSocket(link);
    if (own > _caps._pending)
        Lost(link, "peer does not take its data", true);
}

// On the host: the sender's text for a receiver, charged to the sender (beyond his share he floods
// the receiver and goes), then waiting for the receiver's link.
void PeerMesh::Carry(Link *from, Link *to, uint32_t number, std::string_view text, size_t cost)
{
    using Verdict = carry::CarriedCharges::Verdict;
    const Verdict verdict =
        _charges.Carry(to->_id, from->_id, number, cost, _caps._kept, Clock::now(),
                       std::chrono::milliseconds(_silence_ms), Taken(to, Untaken(to)));
    switch (verdict) {
    case Verdict::Skip:
        return;
    case Verdict::Floods: {
        const std::string why = "floods player " + std::to_string(to->_id) +
                                ": more of his texts wait for that player than an honest player "
                                "leaves unacknowledged";
        Lost(from, why.c_str(), true);
        return;
    }
    case Verdict::Carry:
        break;
    }
    to->_carried.Push(from->_id, number,
                      mesh::ToBytes(peer::EncodeRelayed(from->_id, number, text)));
    Pump(to);
}

// Gives the link what the host carries for it, the senders in turn, while little waits in its
// socket and little more is on its way to the player than his link takes in half a second; called
// again as the socket's buffer empties, and every little while as long as texts wait for him.
void PeerMesh::Pump(Link *link)
{
    if (link->_dead || link->_carried.Empty())
        return;
    const auto now = Clock::now();
    uint64_t untaken = Untaken(link);
    link->_pace.Note(now, Taken(link, untaken), true);
    const uint64_t in_flight = link->_pace.InFlight();
    while (!link->_dead && !link->_carried.Empty() && untaken < in_flight &&
           static_cast<uint64_t>(link->_socket->bytesToWrite()) < carry::HandedAtOnce) {
        std::optional<carry::CarriedQueue::Frame> frame = link->_carried.Next();
        if (!frame.has_value())
            return;
        const uint64_t start = link->_handed;
        Hand(link, frame->_bytes);
        link->_carried_spans.emplace_back(start, link->_handed);
        _charges.Handed(link->_id, frame->_sender, frame->_number, link->_handed);
        untaken += link->_handed - start;
    }
    if (link->_dead)
        return;
    if (link->_carried.Empty()) {
        link->_pace.Note(now, Taken(link, untaken), false);
        return;
    }
    if (_look_again == nullptr) {
        _look_again = std::make_unique<QTimer>();
        _look_again->setSingleShot(true);
        connect(_look_again.get(), &QTimer::timeout, this, [this] {
            for (size_t i = 0; i < _links.size(); ++i)
                Pump(_links[i].get());
        });
    }
    if (!_look_again->isActive())
        _look_again->start(carry::LookAgain);
}

// A player's link that takes too little while something waits for it, whoever put it there, is
// lost as one that went silent is: nobody waits for him. What waits is this computer's own frames
// and the texts it carries for him, in its socket, in the system's buffer or with it still.
bool PeerMesh::TakesTooLittle(Link *link, Clock::time_point now)
{
    const uint64_t untaken = Untaken(link);
    if (!link->_intake.TakesTooLittle(now, Taken(link, untaken),
                                      untaken + link->_carried.Bytes(),
                                      std::chrono::milliseconds(_silence_ms)))
        return false;
    Lost(link, "peer does not take its data", true);
    return true;
}

// The player is gone: what he had carried waits for nobody and goes unsent, and what was carried
// to him no longer counts against anyone.
void PeerMesh::ForgetCarried(PlayerId id)
{
    _charges.Forget(id);
    for (const auto &link : _links)
        link->_carried.Discard(id);
}
