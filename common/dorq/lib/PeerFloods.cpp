// Floods and silence: the beat that pings quiet links, finds silent ones and acknowledges, and the
// bounded log of dropped peers.

#include "common/dorq/lib/PeerMesh.h"

#include <algorithm>
#include <chrono>

#include <poll.h>

// Every link to a player carries something at least every few seconds, and one that carries
// nothing for the silence limit is taken for lost: a player whose computer stopped without closing
// its links is found as one that left. A link is pinged once it has been quiet for the ping
// interval, or up to the slack before, whenever its last frame went, so that a computer that
// stands still for the silence limit less one interval keeps its seat. The beat finds silent
// links, acknowledges what came since the last acknowledgement, and sends again through the host
// what it has not acknowledged for a while; the pings go with it (Ping).
void PeerMesh::StartBeat()
{
    _beat = std::make_unique<QTimer>();
    // Precise: a link due just after a beat waits for it, which must not come late.
    _beat->setTimerType(Qt::PreciseTimer);
    connect(_beat.get(), &QTimer::timeout, this, [this] {
        // Qt's next beat is one interval after the one it meant now, never after this.
        _next_beat = Clock::now() + std::chrono::milliseconds(BeatMs());
        Beat();
        Ping();
    });
    _beat->start(BeatMs());
    _next_beat = Clock::now() + std::chrono::milliseconds(BeatMs());
    _pinger = std::make_unique<QTimer>();
    _pinger->setSingleShot(true);
    _pinger->setTimerType(Qt::PreciseTimer);
    connect(_pinger.get(), &QTimer::timeout, this, [this] { Ping(); });
}

bool PeerMesh::IsPlayerLink(const Link *link)
{
    return !link->_dead && (link->_state == State::Member || link->_state == State::Joining ||
                            link->_state == State::AwaitAdmit);
}

// Pings every link that falls due within the slack, so that one wake serves them all: a ping
// comes early by up to the slack, never late. A link that falls due after the next beat waits
// for that beat; one that falls due before it is pinged the slack early, so that at idle it comes
// a slack nearer the beat each interval until it falls within the slack after a beat: idle links
// end up pinged together with the beat, once an interval. (Pinging each link only within the
// slack of another would leave groups more than the slack apart as they are for good.) A frame
// written meanwhile only puts a link's turn off, and a link made meanwhile falls due after the
// next beat, so the wait is never too long.
void PeerMesh::Ping()
{
    const auto now = Clock::now();
    const auto interval = std::chrono::milliseconds(BeatMs());
    const auto slack = std::chrono::milliseconds(PingSlackMs());
    const std::vector<uint8_t> ping = peer::EncodePing();
    auto next = Clock::time_point::max();
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *link = _links[i].get();
        if (!IsPlayerLink(link))
            continue;
        const auto due = link->_last_write + interval;
        if (due >= _next_beat)
            continue;
        if (due - slack <= now)
            Write(link, ping);
        else
            next = std::min(next, due - slack);
    }
    if (next == Clock::time_point::max()) {
        _pinger->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
    _pinger->start(static_cast<int>(std::max<int64_t>(1, wait.count())));
}

// Whatever the peer sent has come: it may wait unread only because this computer stood still.
bool PeerMesh::WaitsUnread(const Link *link)
{
    if (link->_socket->bytesAvailable() > 0)
        return true;
    pollfd ready{};
    ready.fd = static_cast<int>(link->_socket->socketDescriptor());
    ready.events = POLLIN;
    return ready.fd >= 0 && ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

void PeerMesh::Beat()
{
    const auto now = Clock::now();
    const auto silence = std::chrono::milliseconds(_silence_ms);
    for (size_t i = 0; i < _links.size(); ++i) {
        Link *link = _links[i].get();
        if (!IsPlayerLink(link))
            continue;
        if (link->_state == State::Member && now - link->_last_read > silence &&
            !WaitsUnread(link)) {
            Lost(link, "went silent", true);
            continue;
        }
        if (TakesTooLittle(link, now))
            continue;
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

// One line of the drop log, within its rate; beyond it lines are counted and told later.
void PeerMesh::LogLine(const std::string &line)
{
    const auto now = LogBudget::Clock::now();
    if (const int more = _drop_log.Overflow(now); more > 0) {
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "Dropped %d more peers (not written one by one)",
               more);
    }
    if (_drop_log.Take(now))
        XC_LOG(LogToErrorLog, false, LogWarning, 0, "%s", line.c_str());
}

void PeerMesh::LogLeft(PlayerId id, const char *what)
{
    LogLine("Player " + std::to_string(id) + ": " + what);
}

void PeerMesh::LogDrop(const std::string &address, PlayerId id, const char *reason)
{
    LogLine("Dropped peer " + address + " (player " + std::to_string(id) + "): " + reason);
}

void PeerMesh::LogHostLost(const std::string &address, PlayerId id, const char *reason)
{
    LogLine("Lost the link to the host " + address + " (player " + std::to_string(id) + "): " +
            reason);
}
