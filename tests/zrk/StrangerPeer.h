#pragma once
// A peer who reaches the host's port and speaks the session's frames himself over plain sockets,
// for the tests and runs that play a stranger against a host: he joins as a player's computer
// does and then keeps his links on a thread of his own, answering, refusing or misusing them as
// told; and join requests that are never finished, from several addresses at a steady pace.

#include "common/dorq/lib/PeerDP.h"
#include "common/platform/PeerFrame.h"
#include "zrk/ModemM.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace stranger_table {

// Plain blocking sockets on loopback, from the address given: every 127.x.y.z is this machine,
// and the host sees the address (and counts its network's seats) as given.
class PlainSocket
{
public:
    static constexpr int WaitMs = 10000;

    // With `receive_bytes`, the kernel's receive buffer of the socket is that small (set before
    // connecting, so that the window the other end sees is sized from it): what the other end
    // sends then waits on its own computer rather than here.
    static int Connect(const std::string &from, const std::string &to, uint16_t port,
                       int receive_bytes = 0)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        timeval timeout{WaitMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (receive_bytes > 0 &&
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_bytes, sizeof receive_bytes) != 0) {
            ::close(fd);
            return -1;
        }
        const sockaddr_in source = Address(from, 0);
        const sockaddr_in target = Address(to, port);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static int Listen(const std::string &on, uint16_t &port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Address(on, 0);
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), size) != 0 ||
            ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
            if (fd >= 0) ::close(fd);
            return -1;
        }
        port = ntohs(address.sin_port);
        return fd;
    }

    static bool SendAll(int fd, const std::vector<uint8_t> &bytes)
    {
        size_t sent = 0;
        while (fd >= 0 && sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return fd >= 0;
    }

    // The next frame on a socket within the time given; false on a close, an error or no frame.
    static bool NextFrame(int fd, peer::FrameReader &reader, std::vector<uint8_t> &body,
                          int milliseconds)
    {
        std::string error;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const auto result = reader.Next(body, error);
            if (result == peer::FrameReader::Result::Frame) return true;
            if (result == peer::FrameReader::Result::Error) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
            uint8_t buffer[8192];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            reader.Feed(buffer, static_cast<size_t>(n));
        }
    }

    // The other end closed or reset the connection (what it sent before is passed over).
    static bool Ended(int fd)
    {
        for (;;) {
            uint8_t buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) continue;
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
    }

private:
    static sockaddr_in Address(const std::string &host, uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        return address;
    }
};

inline peer::Hello StrangerHello(peer::HelloPurpose purpose, const std::string &name,
                                 uint16_t listen_port)
{
    peer::Hello hello;
    hello._app_id = XCPeerDP::GameApplicationId;
    hello._purpose = purpose;
    hello._listen_port = listen_port;
    hello._session_name = ModemMenu::SessionTitle;
    hello._name = name;
    return hello;
}

// The stranger: he joins as a player's computer does (links to every player listed, names those
// he could not reach, waits for the host's admission), then keeps his links on a thread of his
// own: he answers or refuses the links of newcomers as told, acknowledges what he takes, pings,
// and sends what the test hands him. Told to, he links to the other players as each newcomer the
// host announces to him, with the credential the announcement gave him, and says a text of his
// own on every link a player takes (to the players his welcome listed).
class Stranger
{
public:
    enum class Links
    {
        Answer, // as a player
        Close,  // every newcomer's link closed at once
        Silent  // every newcomer's link taken and never answered
    };

    // With `receive_bytes`, his link to the host has a kernel receive buffer that small.
    explicit Stranger(uint16_t host_port, std::string from = "127.0.7.2", int receive_bytes = 0)
        : _from(std::move(from))
    {
        _host = PlainSocket::Connect(_from, "127.0.0.1", host_port, receive_bytes);
        _listener = PlainSocket::Listen(_from, _listen_port);
    }
    ~Stranger()
    {
        _stop = true;
        if (_service.joinable()) _service.join();
        for (const int fd : {_host, _listener})
            if (fd >= 0) ::close(fd);
        for (const auto &[fd, reader] : _links)
            ::close(fd);
        for (const int fd : _silent_links)
            ::close(fd);
    }
    Stranger(const Stranger &) = delete;
    Stranger &operator=(const Stranger &) = delete;

    // The id the host gave, 0 when it turned him away. `before_links` runs between the host's
    // welcome and his first link to a player.
    uint32_t Join(const std::string &name, const std::function<void()> &before_links = {})
    {
        if (_host < 0 || _listener < 0) return 0;
        const peer::Hello hello = StrangerHello(peer::HelloPurpose::Join, name, _listen_port);
        if (!PlainSocket::SendAll(_host, peer::EncodeHello(hello))) return 0;
        std::vector<uint8_t> body;
        peer::Welcome welcome;
        std::string error;
        if (!PlainSocket::NextFrame(_host, _reader, body, PlainSocket::WaitMs) ||
            !peer::DecodeWelcome(body, welcome, error))
            return 0;
        _id = welcome._your_id;
        if (before_links) before_links();
        for (const peer::Member &member : welcome._members) {
            if (member._id == welcome._host_id) continue;
            _members[member._id] = member;
            if (!LinkAs(member, _id, member._token, "")) _unreached.push_back(member._id);
        }
        if (!PlainSocket::SendAll(_host, peer::EncodeLinked(_unreached))) return 0;
        for (;;) {
            if (!PlainSocket::NextFrame(_host, _reader, body, PlainSocket::WaitMs)) return 0;
            uint32_t admitted = 0;
            std::string admitted_name;
            if (peer::KindOf(body) == peer::FrameKind::Admit &&
                peer::DecodeAdmit(body, admitted, admitted_name, error) && admitted == _id)
                break;
        }
        _service = std::thread([this] { Serve(); });
        return _id;
    }

    uint32_t Id() const { return _id; }
    // The players whose links refused him as he joined.
    const std::vector<uint32_t> &Unreached() const { return _unreached; }
    // The id of the player his welcome listed by that name, 0 when none.
    uint32_t IdOf(const std::string &name) const
    {
        for (const auto &[id, member] : _members)
            if (member._name == name) return id;
        return 0;
    }
    // The host closed his link.
    bool HostClosed() const { return _host_closed; }
    // The players his welcome listed, the host left out.
    std::vector<uint32_t> Listed() const
    {
        std::vector<uint32_t> ids;
        for (const auto &[id, member] : _members)
            ids.push_back(id);
        return ids;
    }
    // On the host link, in order, from his thread.
    void Send(std::vector<uint8_t> frame)
    {
        const std::lock_guard<std::mutex> lock(_lock);
        _outgoing.push_back(std::move(frame));
    }
    void SendText(const std::string &text) { Send(peer::EncodeText(text)); }
    // On his link to a player his welcome listed, in order, from his thread.
    void SendOnLink(uint32_t player, std::vector<uint8_t> frame)
    {
        const std::lock_guard<std::mutex> lock(_lock);
        _link_outgoing.emplace_back(player, std::move(frame));
    }
    // A frame of that many bytes begun on the host link and on his link to the player, its last
    // byte never sent: what each computer reads of it waits there for the rest.
    void BeginEndlessFrames(uint32_t player, uint32_t size)
    {
        const std::vector<uint8_t> begun = BegunFrame(size);
        Send(begun);
        SendOnLink(player, begun);
        // A ping would end them.
        _quiet = true;
    }
    // Frames handed to him and not sent yet.
    size_t Pending()
    {
        const std::lock_guard<std::mutex> lock(_lock);
        return _outgoing.size() + _link_outgoing.size() + _in_hand;
    }
    static std::vector<uint8_t> BegunFrame(uint32_t size)
    {
        std::vector<uint8_t> bytes(peer::LengthSize + size - 1, 'x');
        for (size_t i = 0; i < peer::LengthSize; ++i)
            bytes[i] = static_cast<uint8_t>(size >> (8 * (peer::LengthSize - 1 - i)));
        bytes[peer::LengthSize] = static_cast<uint8_t>(peer::FrameKind::Text);
        return bytes;
    }
    void SetLinks(Links links) { _links_way = links; }
    // Told not to, he takes nothing more from his link to the host (it fills up on the host).
    void SetReadHost(bool read) { _read_host = read; }
    // He takes from his link to the host so many bytes at a time, one take each so many
    // milliseconds (timed from the last, so that his own work does not slow the pace), as a
    // computer behind a slow link does: an honest player all the same, acknowledging what he gets.
    void SetReadHostPace(size_t bytes, int pause_ms)
    {
        _read_bytes = std::clamp<size_t>(bytes, 1, ReadBytes);
        _read_pause_ms = pause_ms;
    }
    // The texts that came to him on his link to the host, sent or carried by the host, in order.
    std::vector<std::string> HostTexts()
    {
        const std::lock_guard<std::mutex> lock(_lock);
        return _host_texts_got;
    }
    // When his thread took the first text so on his link to the host; none while none came.
    std::optional<std::chrono::steady_clock::time_point> GotAt(const std::string &text)
    {
        const std::lock_guard<std::mutex> lock(_lock);
        const auto found = std::find(_host_texts_got.begin(), _host_texts_got.end(), text);
        if (found == _host_texts_got.end()) return std::nullopt;
        return _host_texts_at[static_cast<size_t>(found - _host_texts_got.begin())];
    }
    // His thread stops at once, sending and answering nothing more; his sockets close when he is
    // destroyed. So several stop first and then close their links within moments of one another.
    void Stop() { _stop = true; }
    // Texts of so many bytes, as many as told, for the host to carry to a player: numbered as his
    // texts to that player, from 1.
    void SendCarried(uint32_t to, size_t bytes, int count)
    {
        const std::string text(bytes, 'c');
        for (int i = 0; i < count; ++i)
            Send(peer::EncodeRelay({peer::RelayTarget{to, ++_carried_sent[to]}}, text));
    }
    // The text for the host to carry to the players under each number from `first` to `last`,
    // each frame naming them all: numbers chosen by hand, as a sender who sends one again.
    void SendCarriedAs(const std::vector<uint32_t> &to, uint32_t first, uint32_t last,
                       const std::string &text)
    {
        for (uint32_t number = first; number <= last; ++number) {
            std::vector<peer::RelayTarget> targets;
            for (const uint32_t id : to)
                targets.push_back(peer::RelayTarget{id, number});
            Send(peer::EncodeRelay(targets, text));
        }
    }
    void ImpersonateNewcomers(const std::string &text)
    {
        const std::lock_guard<std::mutex> lock(_lock);
        _impersonation = text;
    }
    // Links a player took from him as someone else.
    int Impersonations() const { return _impersonations; }
    // Links as someone else that players refused.
    int RefusedImpersonations() const { return _refused; }
    // The frames his thread has sent the host so far.
    int Sent() const { return _sent; }
    // The texts the host carried to him from a player.
    int CarriedFrom(uint32_t id)
    {
        const std::lock_guard<std::mutex> lock(_lock);
        return _carried[id];
    }

private:
    // A link to a player as the player `as` with the credential; on the player's answer, the text
    // (if any) goes on it and it is kept.
    bool LinkAs(const peer::Member &member, uint32_t as, const peer::Token &token,
                const std::string &text)
    {
        const int fd = PlainSocket::Connect(_from, member._address, member._port);
        if (fd < 0) return false;
        peer::Hello hello = StrangerHello(peer::HelloPurpose::Link, "", _listen_port);
        hello._sender_id = as;
        hello._token = token;
        peer::FrameReader reader;
        std::vector<uint8_t> body;
        std::string error;
        uint32_t answered = 0;
        if (!PlainSocket::SendAll(fd, peer::EncodeHello(hello)) ||
            !PlainSocket::NextFrame(fd, reader, body, PlainSocket::WaitMs) ||
            !peer::DecodeAccept(body, answered, error) || answered != member._id) {
            ::close(fd);
            return false;
        }
        if (!text.empty()) (void)PlainSocket::SendAll(fd, peer::EncodeText(text));
        _links.emplace(fd, peer::FrameReader(peer::MaxLinkFrameSize));
        if (as == _id) _member_links[member._id] = fd;
        return true;
    }

    void Serve()
    {
        auto pinged = std::chrono::steady_clock::now();
        while (!_stop) {
            std::vector<std::vector<uint8_t>> outgoing;
            {
                const std::lock_guard<std::mutex> lock(_lock);
                outgoing.assign(_outgoing.begin(), _outgoing.end());
                _outgoing.clear();
            }
            std::vector<std::pair<uint32_t, std::vector<uint8_t>>> on_links;
            {
                const std::lock_guard<std::mutex> lock(_lock);
                on_links.assign(_link_outgoing.begin(), _link_outgoing.end());
                _link_outgoing.clear();
                _in_hand = outgoing.size() + on_links.size();
            }
            for (const auto &frame : outgoing) {
                if (_stop) break;
                if (PlainSocket::SendAll(_host, frame)) ++_sent;
            }
            for (const auto &[player, frame] : on_links) {
                const auto link = _member_links.find(player);
                if (!_stop && link != _member_links.end() && _links.count(link->second) != 0)
                    (void)PlainSocket::SendAll(link->second, frame);
            }
            {
                const std::lock_guard<std::mutex> lock(_lock);
                _in_hand = 0;
            }
            // A link the host closed is read no more (it would be readable for ever).
            std::vector<pollfd> ready{{_read_host && !_host_closed ? _host : -1, POLLIN, 0},
                                      {_listener, POLLIN, 0}};
            for (const auto &[fd, reader] : _links)
                ready.push_back({fd, POLLIN, 0});
            if (::poll(ready.data(), ready.size(), 20) > 0) {
                for (const pollfd &one : ready) {
                    if ((one.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                    if (one.fd == _listener)
                        Accept();
                    else if (one.fd == _host)
                        ReadHost();
                    else
                        ReadLink(one.fd);
                }
            }
            const auto now = std::chrono::steady_clock::now();
            if (_quiet || now - pinged < std::chrono::seconds(1)) continue;
            pinged = now;
            (void)PlainSocket::SendAll(_host, peer::EncodePing());
            for (const auto &[fd, reader] : _links)
                (void)PlainSocket::SendAll(fd, peer::EncodePing());
        }
    }

    void Accept()
    {
        const int fd = ::accept(_listener, nullptr, nullptr);
        if (fd < 0) return;
        if (_links_way == Links::Close) {
            ::close(fd);
            return;
        }
        if (_links_way == Links::Silent) {
            _silent_links.push_back(fd);
            return;
        }
        _links.emplace(fd, peer::FrameReader());
    }

    void ReadHost()
    {
        uint8_t buffer[ReadBytes];
        if (_read_pause_ms > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (_next_read > now) std::this_thread::sleep_for(_next_read - now);
            _next_read = std::max(_next_read, now) + std::chrono::milliseconds(_read_pause_ms);
        }
        const ssize_t n = ::recv(_host, buffer, _read_bytes, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            _host_closed = true;
        if (n <= 0) return;
        _reader.Feed(buffer, static_cast<size_t>(n));
        std::vector<uint8_t> body;
        std::string error;
        while (_reader.Next(body, error) == peer::FrameReader::Result::Frame) {
            uint32_t id = 0;
            uint32_t number = 0;
            std::vector<char> text;
            peer::Member member;
            switch (peer::KindOf(body).value_or(peer::FrameKind::Ping)) {
            case peer::FrameKind::Text:
                (void)PlainSocket::SendAll(_host, peer::EncodeAck(++_host_texts));
                if (peer::DecodeText(body, text, error)) Got(text);
                break;
            case peer::FrameKind::Relayed:
                // As a player's computer, he takes each sender's numbers once and in order and
                // acknowledges what he took: a number past a gap, or one he has, is passed over.
                if (peer::DecodeRelayed(body, id, number, text, error) &&
                    number == _relayed_taken[id] + 1) {
                    _relayed_taken[id] = number;
                    (void)PlainSocket::SendAll(_host, peer::EncodeRelayAck(id, number));
                    Got(text);
                    const std::lock_guard<std::mutex> lock(_lock);
                    ++_carried[id];
                }
                break;
            case peer::FrameKind::Announce:
                if (peer::DecodeAnnounce(body, member, error)) Announced(member);
                break;
            default:
                break;
            }
        }
    }

    void Got(const std::vector<char> &text)
    {
        const std::lock_guard<std::mutex> lock(_lock);
        _host_texts_got.emplace_back(text.data());
        _host_texts_at.push_back(std::chrono::steady_clock::now());
    }

    // A newcomer the host announced: with the credential given for him, links to the others.
    void Announced(const peer::Member &newcomer)
    {
        std::string text;
        {
            const std::lock_guard<std::mutex> lock(_lock);
            text = _impersonation;
        }
        if (text.empty()) return;
        for (const auto &[id, member] : _members) {
            if (LinkAs(member, newcomer._id, newcomer._token, text))
                ++_impersonations;
            else
                ++_refused;
        }
    }

    void ReadLink(int fd)
    {
        uint8_t buffer[8192];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) {
            ::close(fd);
            _links.erase(fd);
            return;
        }
        peer::FrameReader &reader = _links.at(fd);
        reader.Feed(buffer, static_cast<size_t>(n));
        std::vector<uint8_t> body;
        std::string error;
        while (reader.Next(body, error) == peer::FrameReader::Result::Frame) {
            peer::Hello hello;
            if (peer::DecodeHello(body, hello, error)) {
                reader.SetMaxFrameSize(peer::MaxLinkFrameSize);
                (void)PlainSocket::SendAll(fd, peer::EncodeAccept(_id));
            }
        }
    }

    static constexpr size_t ReadBytes = 8192;

    std::string _from;
    int _host = -1;
    int _listener = -1;
    uint16_t _listen_port = 0;
    uint32_t _id = 0;
    uint32_t _host_texts = 0;
    std::vector<uint32_t> _unreached;
    peer::FrameReader _reader{peer::MaxLinkFrameSize};
    // The players his welcome listed, with the address and port to link to; his links and their
    // readers.
    std::map<uint32_t, peer::Member> _members;
    std::map<int, peer::FrameReader> _links;
    std::vector<int> _silent_links;
    std::atomic<Links> _links_way{Links::Answer};
    std::atomic<bool> _read_host{true};
    std::atomic<size_t> _read_bytes{ReadBytes};
    std::atomic<int> _read_pause_ms{0};
    std::chrono::steady_clock::time_point _next_read{};
    std::vector<std::string> _host_texts_got;
    std::vector<std::chrono::steady_clock::time_point> _host_texts_at;
    std::atomic<bool> _quiet{false};
    std::atomic<bool> _host_closed{false};
    std::atomic<int> _sent{0};
    std::map<uint32_t, uint32_t> _carried_sent;
    // The last number he took of each sender's texts carried by the host.
    std::map<uint32_t, uint32_t> _relayed_taken;
    std::atomic<int> _impersonations{0};
    std::atomic<int> _refused{0};
    std::mutex _lock;
    std::deque<std::vector<uint8_t>> _outgoing;
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> _link_outgoing;
    size_t _in_hand = 0;
    // His own links to the players his welcome listed, by player.
    std::map<uint32_t, int> _member_links;
    std::string _impersonation;
    std::map<uint32_t, int> _carried;
    std::thread _service;
    std::atomic<bool> _stop{false};
};

// Join requests from several addresses, one after another at a steady pace, none ever finished:
// each holds whatever a join in progress holds on the host until the host ends it. Told to, each
// answers its welcome at once, as an honest newcomer does.
class HeldJoins
{
public:
    enum class Welcome
    {
        Unanswered,
        Answered
    };

    HeldJoins(uint16_t host_port, std::vector<std::string> from, int every_ms,
              Welcome welcome = Welcome::Unanswered)
    {
        _thread = std::thread([this, host_port, from = std::move(from), every_ms, welcome] {
            size_t next = 0;
            std::vector<int> held;
            while (!_stop) {
                const std::string &address = from[next++ % from.size()];
                const int fd = PlainSocket::Connect(address, "127.0.0.1", host_port);
                if (fd >= 0 &&
                    PlainSocket::SendAll(fd, peer::EncodeHello(StrangerHello(
                                                 peer::HelloPurpose::Join, "Holder", 1)))) {
                    held.push_back(fd);
                    ++_sent;
                    peer::FrameReader reader(peer::MaxWelcomeSize);
                    std::vector<uint8_t> body;
                    if (welcome == Welcome::Answered &&
                        PlainSocket::NextFrame(fd, reader, body, every_ms) &&
                        peer::KindOf(body) == peer::FrameKind::Welcome)
                        (void)PlainSocket::SendAll(fd, peer::EncodePing());
                }
                for (int waited = 0; waited < every_ms && !_stop; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            for (const int fd : held)
                ::close(fd);
        });
    }
    ~HeldJoins()
    {
        _stop = true;
        _thread.join();
    }
    HeldJoins(const HeldJoins &) = delete;
    HeldJoins &operator=(const HeldJoins &) = delete;

    int Sent() const { return _sent; }

private:
    std::atomic<bool> _stop{false};
    std::atomic<int> _sent{0};
    std::thread _thread;
};

// Joins that go as far as a stranger's may without ever finishing: each takes its welcome, links to
// every player listed with the credential the welcome gave for him, sends each of them texts up to
// so many bytes and begins a frame it never ends, and never tells the host how its links went. So
// many are kept under way at once, from the addresses given in turn: one the host ended is started
// again.
class UnfinishedJoins
{
public:
    UnfinishedJoins(uint16_t host_port, std::vector<std::string> from, size_t at_once,
                    size_t early_bytes, uint32_t begun_frame)
    {
        _thread = std::thread([=, this, from = std::move(from)] {
            struct Join
            {
                int _host = -1;
                std::vector<int> _links;
            };
            std::vector<Join> joins;
            size_t next = 0;
            while (!_stop) {
                // Those the host ended (it closes their connection) make room for new ones.
                std::erase_if(joins, [](Join &join) {
                    if (!PlainSocket::Ended(join._host)) return false;
                    ::close(join._host);
                    for (const int fd : join._links)
                        ::close(fd);
                    return true;
                });
                while (joins.size() < at_once && !_stop) {
                    Join join;
                    join._host = Start(from[next++ % from.size()], host_port, early_bytes,
                                       begun_frame, join._links);
                    if (join._host < 0) break;
                    joins.push_back(std::move(join));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            for (const Join &join : joins) {
                ::close(join._host);
                for (const int fd : join._links)
                    ::close(fd);
            }
        });
    }
    ~UnfinishedJoins()
    {
        _stop = true;
        _thread.join();
    }
    UnfinishedJoins(const UnfinishedJoins &) = delete;
    UnfinishedJoins &operator=(const UnfinishedJoins &) = delete;

    int Started() const { return _started; }
    // Links to players that a player took.
    int Linked() const { return _linked; }

private:
    int Start(const std::string &address, uint16_t host_port, size_t early_bytes,
              uint32_t begun_frame, std::vector<int> &links)
    {
        const int host = PlainSocket::Connect(address, "127.0.0.1", host_port);
        peer::FrameReader reader(peer::MaxWelcomeSize);
        std::vector<uint8_t> body;
        peer::Welcome welcome;
        std::string error;
        if (host < 0 ||
            !PlainSocket::SendAll(host, peer::EncodeHello(StrangerHello(
                                            peer::HelloPurpose::Join, "Unfinished", 1))) ||
            !PlainSocket::NextFrame(host, reader, body, PlainSocket::WaitMs) ||
            !peer::DecodeWelcome(body, welcome, error)) {
            if (host >= 0) ::close(host);
            return -1;
        }
        ++_started;
        const std::string text(1000, 'e');
        for (const peer::Member &member : welcome._members) {
            if (member._id == welcome._host_id) continue;
            const int fd = PlainSocket::Connect(address, member._address, member._port);
            if (fd < 0) continue;
            peer::Hello hello = StrangerHello(peer::HelloPurpose::Link, "", 1);
            hello._sender_id = welcome._your_id;
            hello._token = member._token;
            peer::FrameReader link_reader;
            uint32_t answered = 0;
            if (!PlainSocket::SendAll(fd, peer::EncodeHello(hello)) ||
                !PlainSocket::NextFrame(fd, link_reader, body, PlainSocket::WaitMs) ||
                !peer::DecodeAccept(body, answered, error)) {
                ::close(fd);
                continue;
            }
            ++_linked;
            for (size_t sent = 0; sent + text.size() <= early_bytes; sent += text.size() + 64)
                (void)PlainSocket::SendAll(fd, peer::EncodeText(text));
            (void)PlainSocket::SendAll(fd, Stranger::BegunFrame(begun_frame));
            links.push_back(fd);
        }
        return host;
    }

    std::atomic<bool> _stop{false};
    std::atomic<int> _started{0};
    std::atomic<int> _linked{0};
    std::thread _thread;
};

// Connections that begin their hello and never end it, so many from each address given, each
// opened again once the host ends it.
class BegunHellos
{
public:
    BegunHellos(uint16_t host_port, std::vector<std::string> from, size_t per_address)
    {
        _thread = std::thread([=, this, from = std::move(from)] {
            std::vector<int> open;
            while (!_stop) {
                std::erase_if(open, [](int fd) {
                    if (!PlainSocket::Ended(fd)) return false;
                    ::close(fd);
                    return true;
                });
                for (size_t i = open.size(); i < from.size() * per_address && !_stop; ++i) {
                    const int fd = PlainSocket::Connect(from[i % from.size()], "127.0.0.1",
                                                        host_port);
                    if (fd < 0) break;
                    std::vector<uint8_t> begun = Stranger::BegunFrame(peer::MaxHandshakeFrameSize);
                    begun[peer::LengthSize] = static_cast<uint8_t>(peer::FrameKind::Hello);
                    (void)PlainSocket::SendAll(fd, begun);
                    open.push_back(fd);
                    ++_opened;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            for (const int fd : open)
                ::close(fd);
        });
    }
    ~BegunHellos()
    {
        _stop = true;
        _thread.join();
    }
    BegunHellos(const BegunHellos &) = delete;
    BegunHellos &operator=(const BegunHellos &) = delete;

    int Opened() const { return _opened; }

private:
    std::atomic<bool> _stop{false};
    std::atomic<int> _opened{0};
    std::thread _thread;
};

// A route on loopback to the host's port that holds what goes each way so long before passing it
// on: a computer that connects to its port is that far away from the host. The host sees its
// connections come from the address given.
class DelayedRoute
{
public:
    DelayedRoute(uint16_t host_port, int delay_ms, std::string from = "127.0.0.1",
                 const std::string &listen_on = "127.0.0.1")
        : _host_port(host_port)
        , _delay(std::chrono::milliseconds(delay_ms))
        , _from(std::move(from))
    {
        _listener = PlainSocket::Listen(listen_on, _port);
        _thread = std::thread([this] { Serve(); });
    }
    ~DelayedRoute()
    {
        _stop = true;
        _thread.join();
        if (_listener >= 0) ::close(_listener);
        for (const Way &way : _ways)
            ::close(way._in);
    }
    DelayedRoute(const DelayedRoute &) = delete;
    DelayedRoute &operator=(const DelayedRoute &) = delete;

    uint16_t Port() const { return _port; }

private:
    using Clock = std::chrono::steady_clock;

    // One direction of a connection: what came in on one socket, each piece with the time it is
    // due on the other. Each connection is two ways, sharing their sockets.
    struct Way
    {
        int _in = -1;
        int _out = -1;
        std::deque<std::pair<Clock::time_point, std::vector<uint8_t>>> _held;
        bool _ended = false;
        bool _shut = false;
    };

    void Serve()
    {
        while (!_stop) {
            std::vector<pollfd> ready{{_listener, POLLIN, 0}};
            for (const Way &way : _ways)
                ready.push_back({way._ended ? -1 : way._in, POLLIN, 0});
            (void)::poll(ready.data(), ready.size(), 5);
            if ((ready[0].revents & POLLIN) != 0) Accept();
            for (size_t i = 1; i < ready.size() && i - 1 < _ways.size(); ++i) {
                if ((ready[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                Way &way = _ways[i - 1];
                std::vector<uint8_t> bytes(65536);
                const ssize_t n = ::recv(way._in, bytes.data(), bytes.size(), MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    way._ended = true;
                    continue;
                }
                if (n < 0) continue;
                bytes.resize(static_cast<size_t>(n));
                way._held.emplace_back(Clock::now() + _delay, std::move(bytes));
            }
            const auto now = Clock::now();
            for (Way &way : _ways) {
                while (!way._held.empty() && way._held.front().first <= now) {
                    (void)PlainSocket::SendAll(way._out, way._held.front().second);
                    way._held.pop_front();
                }
                // The other end hears of a close once all that came before it has gone.
                if (way._ended && way._held.empty() && !way._shut) {
                    ::shutdown(way._out, SHUT_WR);
                    way._shut = true;
                }
            }
        }
    }

    void Accept()
    {
        const int client = ::accept(_listener, nullptr, nullptr);
        if (client < 0) return;
        const int host = PlainSocket::Connect(_from, "127.0.0.1", _host_port);
        if (host < 0) {
            ::close(client);
            return;
        }
        _ways.push_back(Way{client, host, {}, false, false});
        _ways.push_back(Way{host, client, {}, false, false});
    }

    uint16_t _host_port;
    Clock::duration _delay;
    std::string _from;
    uint16_t _port = 0;
    int _listener = -1;
    std::deque<Way> _ways;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

} // namespace stranger_table
