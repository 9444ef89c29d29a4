#pragma once
// What the host carries and how it judges its players by it: the texts it carries for each
// receiver wait with it, charged to their senders, and the receiver's link is given a little at a
// time, shared among the senders by bytes (`CarriedQueue`); each sender's texts count against his
// own share until the receiver acknowledges them, every copy of a text sent again too
// (`CarriedCharges`); and a receiver is judged by what his own link takes while something waits
// for it, whoever put it there (`Intake`). PeerMesh drives them from its links (PeerCarry.cpp).

#include <QByteArray>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace carry
{

using PlayerId = uint32_t;
using Clock = std::chrono::steady_clock;

// The least a player's link must take, in bytes a second over the silence limit, while something
// waits for it: a sixty-fourth of 1 Mbit/s. A game's texts are a few KiB a phase, so one who
// takes less is not playing; one who takes more stays, however much others send him.
constexpr uint64_t LeastIntakePerSecond = 2048;
// Carried texts are handed to a link's socket while less than this waits in it: enough to keep a
// link busy between two wake-ups, small enough that what comes next (the host's own texts, a
// sender's chat line) never waits behind more than this and one text.
constexpr uint64_t HandedAtOnce = 16 << 10;
// And while what is on its way to the receiver, handed and not yet taken by his link, is less than
// half a second of what his link takes, or than this: the network's own queues before a slow link
// may hold seconds, and what comes next would wait behind all of it.
constexpr uint64_t LeastInFlight = 32 << 10;
constexpr double InFlightSeconds = 0.5;
// How often the host looks again at a link whose texts wait only for what is on its way: the
// system tells it when its own buffer has room, not when the receiver has taken what was sent.
constexpr auto LookAgain = std::chrono::milliseconds(20);

// The texts the host carries to one receiver, waiting for his link. Each sender's wait in their
// order; the link takes them from the senders in turn by bytes: the next is the one that would
// finish first were every sender served alike (self-clocked fair queueing on the bytes each has
// had), so a sender's short text never waits behind another's long ones, and a sender who sends
// much takes only his share of the link while others send too.
class CarriedQueue
{
public:
    struct Frame
    {
        PlayerId _sender = 0;
        uint32_t _number = 0;
        QByteArray _bytes;
    };

    void Push(PlayerId sender, uint32_t number, QByteArray bytes);
    std::optional<Frame> Next();
    // What of the sender waits here goes, unsent: he left or was dropped.
    void Discard(PlayerId sender);
    bool Empty() const { return _bytes == 0 && _count == 0; }
    uint64_t Bytes() const { return _bytes; }

private:
    struct Sender
    {
        std::deque<Frame> _frames;
        // Bytes served to this sender, as the link's virtual clock counts them: where his next
        // text starts.
        uint64_t _start = 0;
    };
    // The virtual clock: where the least served sender with texts waiting stands, or where the last
    // text served ended when none waits. A sender whose texts begin to wait starts from it, so
    // being idle earns nobody a head start.
    uint64_t VirtualTime() const;

    std::map<PlayerId, Sender> _senders;
    uint64_t _served = 0; // where the last text served ended, on the virtual clock
    uint64_t _bytes = 0;
    size_t _count = 0;
};

// What a receiver's link takes while texts wait for it (bytes a second, smoothed over a few
// fifths of a second), and so how much may be on its way to him at once.
class Pace
{
public:
    // `taken`: all the bytes his link has taken so far; `busy`: texts wait for him with the host.
    void Note(Clock::time_point now, uint64_t taken, bool busy);
    uint64_t InFlight() const;

private:
    static constexpr auto Interval = std::chrono::milliseconds(200);

    bool _started = false;
    bool _busy = false; // texts waited for him all through the interval so far
    Clock::time_point _at{};
    uint64_t _taken = 0;
    double _per_second = 0;
};

// Whether a player's link takes enough of what waits for it: sampled at every beat, and judged
// against the sample of one silence limit before. He takes too little when what waited for him
// then is not all taken and he took less than the least intake over that time, or nothing at all.
// Only his own link counts: who put the texts there, or left since, does not.
class Intake
{
public:
    // `taken`: all the bytes his link has taken so far; `waiting`: what waits for him now, with
    // this computer and in its socket.
    [[nodiscard]] bool TakesTooLittle(Clock::time_point now, uint64_t taken, uint64_t waiting,
                                      Clock::duration window);

private:
    struct Sample
    {
        Clock::time_point _at{};
        uint64_t _taken = 0;
        uint64_t _waiting = 0;
    };
    std::deque<Sample> _samples;
};

// On the host: what each sender has had it carry to each receiver that the receiver has not
// acknowledged. It counts against the sender, never the receiver: an honest sender has no more of
// it than he keeps for the receiver himself (his share), so one with more floods the receiver and
// goes. A number carried again counts again, each copy as a new text would, and goes again only
// as an honest sender sends again: once its earlier copy has left the host (the receiver's link
// has taken it) and the silence limit after it was carried.
class CarriedCharges
{
public:
    enum class Verdict
    {
        Carry, // charged: it goes to the receiver
        Skip,  // not carried, nothing wrong: acknowledged, or a copy sent again too soon
        Floods // beyond the sender's share: he floods the receiver
    };

    // `taken`: what the receiver's link has taken so far, to tell whether an earlier copy has left.
    [[nodiscard]] Verdict Carry(PlayerId receiver, PlayerId sender, uint32_t number, size_t cost,
                                size_t share, Clock::time_point now, Clock::duration again_after,
                                uint64_t taken);
    // The copy of the text went onto the receiver's link, to have left once it has taken `end`.
    void Handed(PlayerId receiver, PlayerId sender, uint32_t number, uint64_t end);
    // Whether the host passes on the receiver's acknowledgement of the sender's texts: only one
    // that takes a step past the last (the first on this host may be any, for what came before it
    // carried the pair), and after the first never one beyond what it carried. So acknowledgements
    // never outnumber the texts carried. What is acknowledged no longer counts.
    [[nodiscard]] bool PassAck(PlayerId receiver, PlayerId sender, uint32_t number);
    // What the sender has carried to the receiver, unacknowledged.
    size_t Bytes(PlayerId receiver, PlayerId sender) const;
    // The player is gone, as sender and as receiver.
    void Forget(PlayerId id);
    void Clear() { _pairs.clear(); }

private:
    struct Text
    {
        size_t _cost = 0;        // every copy's
        Clock::time_point _at{}; // when the last copy was carried
        uint64_t _end = 0;       // where the last copy ends on the receiver's link; 0: still here
    };
    struct Pair
    {
        std::map<uint32_t, Text> _texts; // by number
        size_t _bytes = 0;
        uint32_t _highest = 0; // the highest number carried
        uint32_t _acked = 0;   // the acknowledgement passed on last
        bool _acked_once = false;
    };
    // By receiver, then sender.
    std::map<std::pair<PlayerId, PlayerId>, Pair> _pairs;
};

} // namespace carry
