#pragma once
// A peer of the session spoken by hand over plain sockets: it joins the host with the session's
// own frames, links to the other players and answers theirs as any player's computer does, keeps
// its links alive, sends texts and reads what the host sends it. What it sends in the game is the
// test's to choose. Test code for the runs that play a hostile or careless peer against a host.

#include "common/dorq/lib/PeerDP.h"
#include "common/platform/PeerFrame.h"
#include "zrk/ModemM.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class RawSession
{
public:
    // How long one read or write may wait: a host that stalls shows as a failure, not a hang,
    // and a loaded one still answers within it.
    static constexpr int IoTimeoutMs = 30000;
    // Each link carries a ping this often, well within any silence limit.
    static constexpr int PingEveryMs = 2000;

    // Connects to the host's port on loopback, from the loopback address given (127.0.0.1 unless
    // another is named: every 127.x.y.z is this machine, and the host sees another address), and
    // listens on that address for the other players' links.
    explicit RawSession(uint16_t port, const char *from = "127.0.0.1")
        : _from(from)
    {
        _fd = Connect(port);
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Address(_from.c_str(), 0);
        socklen_t size = sizeof address;
        if (_listener < 0 ||
            ::bind(_listener, reinterpret_cast<const sockaddr *>(&address), size) != 0 ||
            ::listen(_listener, 16) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
            Close(_fd);
            return;
        }
        _listen_port = ntohs(address.sin_port);
    }
    ~RawSession()
    {
        _stop = true;
        if (_service.joinable()) _service.join();
        Close(_fd);
        Close(_listener);
        for (const auto &[fd, reader] : _links)
            ::close(fd);
    }
    RawSession(const RawSession &) = delete;
    RawSession &operator=(const RawSession &) = delete;

    bool Open() const { return _fd >= 0; }

    bool Send(const std::vector<uint8_t> &bytes) { return SendOn(_fd, bytes); }

    // The id the host gave, 0 when it gave none. It links to every player the host lists and
    // waits for the host to admit it; from then on it answers links and keeps its links alive.
    uint32_t Join(const std::string &name)
    {
        peer::Hello hello;
        hello._app_id = XCPeerDP::GameApplicationId;
        hello._purpose = peer::HelloPurpose::Join;
        hello._listen_port = _listen_port;
        hello._session_name = ModemMenu::SessionTitle;
        hello._name = name;
        if (!Send(peer::EncodeHello(hello))) return 0;
        std::vector<uint8_t> body;
        if (!NextFrame(body, IoTimeoutMs)) return 0;
        peer::Welcome welcome;
        std::string error;
        if (!peer::DecodeWelcome(body, welcome, error)) return 0;
        _id = welcome._your_id;
        std::vector<uint32_t> unlinked;
        for (const peer::Member &member : welcome._members) {
            if (member._id != welcome._host_id && !LinkTo(member))
                unlinked.push_back(member._id);
        }
        if (!Send(peer::EncodeLinked(unlinked))) return 0;
        for (;;) {
            if (!NextFrame(body, IoTimeoutMs)) return 0;
            uint32_t admitted = 0;
            std::string name;
            if (peer::KindOf(body) != peer::FrameKind::Admit) continue;
            if (!peer::DecodeAdmit(body, admitted, name, error)) return 0;
            // Another newcomer admitted while this one joined: the host carries their texts.
            if (admitted == _id) break;
        }
        _service = std::thread([this] { Serve(); });
        return _id;
    }

    bool SendText(const std::string &text)
    {
        const std::vector<uint8_t> frame = peer::EncodeText(text);
        return !frame.empty() && Send(frame);
    }

    // The next text the host sends, within the time given; none when it sends none or the link
    // closes.
    std::optional<std::string> NextText(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        std::vector<uint8_t> body;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !NextFrame(body, static_cast<int>(left.count())))
                return std::nullopt;
            if (peer::KindOf(body) != peer::FrameKind::Text) continue;
            std::vector<char> text;
            std::string error;
            if (peer::DecodeText(body, text, error) && !text.empty())
                return std::string(text.data(), text.size() - 1);
        }
    }

    // Whether the host has closed the link, looked for within the time given.
    bool Closed(int milliseconds)
    {
        std::vector<uint8_t> body;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            if (!NextFrame(body, 100) && _closed) return true;
        }
        return _closed;
    }

private:
    static sockaddr_in Address(const char *host, uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &address.sin_addr);
        return address;
    }

    static void Close(int &fd)
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // A connection from our own address to one on loopback, with the read and write waits set.
    int Connect(uint16_t port, const char *to = "127.0.0.1") const
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        timeval timeout{IoTimeoutMs / 1000, (IoTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        const sockaddr_in source = Address(_from.c_str(), 0);
        const sockaddr_in address = Address(to, port);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            Close(fd);
        }
        return fd;
    }

    // Frames on one socket are whole whichever thread writes them.
    bool SendOn(int fd, const std::vector<uint8_t> &bytes)
    {
        const std::lock_guard<std::mutex> lock(_send_lock);
        size_t sent = 0;
        while (fd >= 0 && sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return fd >= 0;
    }

    // A newcomer's link to a player: the credential the host gave for it, the player's answer.
    bool LinkTo(const peer::Member &member)
    {
        const int fd = Connect(member._port, member._address.c_str());
        if (fd < 0) return false;
        peer::Hello hello;
        hello._app_id = XCPeerDP::GameApplicationId;
        hello._purpose = peer::HelloPurpose::Link;
        hello._sender_id = _id;
        hello._token = member._token;
        hello._listen_port = _listen_port;
        hello._session_name = ModemMenu::SessionTitle;
        peer::FrameReader reader;
        std::vector<uint8_t> body;
        std::string error;
        uint32_t answered = 0;
        bool ok = SendOn(fd, peer::EncodeHello(hello));
        while (ok && reader.Next(body, error) == peer::FrameReader::Result::NeedMore) {
            uint8_t buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            ok = n > 0;
            if (ok) reader.Feed(buffer, static_cast<size_t>(n));
        }
        ok = ok && peer::DecodeAccept(body, answered, error) && answered == member._id;
        if (!ok) {
            ::close(fd);
            return false;
        }
        _links.emplace(fd, peer::FrameReader(peer::MaxLinkFrameSize));
        return true;
    }

    // As long as the session lasts: the other players' links answered, what they send read and
    // let go, and every link pinged.
    void Serve()
    {
        auto pinged = std::chrono::steady_clock::now();
        while (!_stop) {
            std::vector<pollfd> ready{{_listener, POLLIN, 0}};
            for (const auto &[fd, reader] : _links)
                ready.push_back({fd, POLLIN, 0});
            if (::poll(ready.data(), ready.size(), 100) > 0) {
                for (const pollfd &one : ready) {
                    if ((one.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                    if (one.fd == _listener) {
                        const int fd = ::accept(_listener, nullptr, nullptr);
                        if (fd >= 0) _links.emplace(fd, peer::FrameReader());
                        continue;
                    }
                    Read(one.fd);
                }
            }
            const auto now = std::chrono::steady_clock::now();
            if (now - pinged < std::chrono::milliseconds(PingEveryMs)) continue;
            pinged = now;
            const std::vector<uint8_t> ping = peer::EncodePing();
            (void)SendOn(_fd, ping);
            for (const auto &[fd, reader] : _links)
                (void)SendOn(fd, ping);
        }
    }

    void Read(int fd)
    {
        uint8_t buffer[4096];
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
            if (!peer::DecodeHello(body, hello, error)) continue;
            reader.SetMaxFrameSize(peer::MaxLinkFrameSize);
            (void)SendOn(fd, peer::EncodeAccept(_id));
        }
    }

    bool NextFrame(std::vector<uint8_t> &body, int milliseconds)
    {
        std::string error;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (_reader.Next(body, error) == peer::FrameReader::Result::NeedMore) {
            if (_fd < 0 || _closed) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{_fd, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
            uint8_t buffer[4096];
            const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                _closed = true;
                return false;
            }
            _reader.Feed(buffer, static_cast<size_t>(n));
        }
        if (!error.empty()) return false;
        Acknowledge(body);
        return true;
    }

    // Texts from the host, and those it carries from others, are acknowledged as a player's
    // computer does, so that their senders need not keep them.
    void Acknowledge(const std::vector<uint8_t> &body)
    {
        std::string error;
        if (peer::KindOf(body) == peer::FrameKind::Text) {
            (void)SendOn(_fd, peer::EncodeAck(++_host_texts));
            return;
        }
        uint32_t from = 0;
        uint32_t number = 0;
        std::vector<char> text;
        if (peer::DecodeRelayed(body, from, number, text, error))
            (void)SendOn(_fd, peer::EncodeRelayAck(from, number));
    }

    std::string _from;
    int _fd = -1;
    int _listener = -1;
    uint16_t _listen_port = 0;
    uint32_t _id = 0;
    bool _closed = false;
    peer::FrameReader _reader{peer::MaxLinkFrameSize};
    uint32_t _host_texts = 0;
    // The other players' links and the service thread that keeps them; the main thread only
    // touches them before the thread starts.
    std::map<int, peer::FrameReader> _links;
    std::thread _service;
    std::atomic<bool> _stop{false};
    std::mutex _send_lock;
};
