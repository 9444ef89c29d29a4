#pragma once
// A peer of the session spoken by hand over a plain socket: it joins the host with the session's
// own frames, sends texts and reads what the host sends it, and never links to the other players
// nor answers their links (nothing listens where it says it does). Test code for the runs that
// play a hostile or careless peer against a host.

#include "common/dorq/lib/PeerDP.h"
#include "common/platform/PeerFrame.h"
#include "zrk/ModemM.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class RawSession
{
public:
    // How long one read or write may wait: a host that stalls shows as a failure, not a hang.
    static constexpr int IoTimeoutMs = 2000;

    // Connects to the host's port on loopback, from the loopback address given (127.0.0.1 unless
    // another is named: every 127.x.y.z is this machine, and the host sees another address).
    explicit RawSession(uint16_t port, const char *from = "127.0.0.1")
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_fd < 0) return;
        timeval timeout{IoTimeoutMs / 1000, (IoTimeoutMs % 1000) * 1000};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        bool bound = ::inet_pton(AF_INET, from, &source.sin_addr) == 1 &&
                     ::bind(_fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) == 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!bound ||
            ::connect(_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    ~RawSession()
    {
        if (_fd >= 0) ::close(_fd);
    }
    RawSession(const RawSession &) = delete;
    RawSession &operator=(const RawSession &) = delete;

    bool Open() const { return _fd >= 0; }

    bool Send(const std::vector<uint8_t> &bytes)
    {
        size_t sent = 0;
        while (_fd >= 0 && sent < bytes.size()) {
            const ssize_t n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return _fd >= 0;
    }

    // The id the host gave, 0 when it gave none.
    uint32_t Join(const std::string &name)
    {
        peer::Hello hello;
        hello._app_id = XCPeerDP::GameApplicationId;
        hello._purpose = peer::HelloPurpose::Join;
        // Nothing listens there: the other players cannot link to this peer.
        hello._listen_port = 1;
        hello._session_name = ModemMenu::SessionTitle;
        hello._name = name;
        if (!Send(peer::EncodeHello(hello))) return 0;
        std::vector<uint8_t> body;
        if (!NextFrame(body, IoTimeoutMs)) return 0;
        peer::Welcome welcome;
        std::string error;
        return peer::DecodeWelcome(body, welcome, error) ? welcome._your_id : 0;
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
        return !body.empty() || error.empty();
    }

    int _fd = -1;
    bool _closed = false;
    peer::FrameReader _reader{peer::MaxFrameSize};
};
