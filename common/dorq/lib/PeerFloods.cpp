// Floods and silence: the beat that pings quiet links, finds silent ones and acknowledges, and the
// bounded log of dropped peers.

#include "common/dorq/lib/PeerMesh.h"

#include <algorithm>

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
        if (link->_state == State::Member && now - link->_last_read > silence) {
            Lost(link, "went silent", true);
            continue;
        }
        // A peer who takes nothing of what waits for him goes as one who went silent, however
        // little that is: nobody waits for him.
        if (link->_socket->bytesToWrite() > 0 && now - link->_taken > silence) {
            Lost(link, "peer does not take its data", true);
            continue;
        }
        if (now - link->_last_write >= interval)
            Write(link, ping);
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
