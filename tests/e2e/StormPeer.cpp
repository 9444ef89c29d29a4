// A peer that storms a host for a while: it joins and leaves in a loop, and in between sends bad
// frames, texts of random bytes, floods of chat lines and messages it has no right to send, some
// of it after saying it joins the game, some of it without. It speaks the session's frames itself
// over plain sockets, never links to the other players and never answers their links. Test code
// for the soak run of network play (net-soak.sh).
//
//     e2e_storm <port> <seconds> [seed]
//
// Prints one line of counts at the end; exit 0 once the time is over, 2 on bad arguments.
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/PeerFrame.h"
#include "zrk/ModemM.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// How long one read or write may wait: a host that stalls shows as failed joins, not a hang.
constexpr int IoTimeoutMs = 2000;
constexpr int FloodTexts = 200;
constexpr int RandomTexts = 60;
constexpr size_t LongestRandomText = 300;

struct Counts
{
    long _joins = 0;
    long _failed_joins = 0;
    long _texts = 0;
    long _bad_frames = 0;
};

class Connection
{
public:
    explicit Connection(uint16_t port)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_fd < 0) return;
        timeval timeout{IoTimeoutMs / 1000, (IoTimeoutMs % 1000) * 1000};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    ~Connection()
    {
        if (_fd >= 0) ::close(_fd);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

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
        peer::FrameReader reader(peer::MaxWelcomeSize);
        std::vector<uint8_t> body;
        std::string error;
        uint8_t buffer[4096];
        while (reader.Next(body, error) == peer::FrameReader::Result::NeedMore) {
            const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return 0;
            reader.Feed(buffer, static_cast<size_t>(n));
        }
        peer::Welcome welcome;
        return peer::DecodeWelcome(body, welcome, error) ? welcome._your_id : 0;
    }

    bool SendText(const std::string &text)
    {
        const std::vector<uint8_t> frame = peer::EncodeText(text);
        return !frame.empty() && Send(frame);
    }

    bool Open() const { return _fd >= 0; }

private:
    int _fd = -1;
};

std::string RandomText(std::mt19937 &random)
{
    std::uniform_int_distribution<size_t> length(1, LongestRandomText);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string text(length(random), ' ');
    for (char &c : text)
        c = static_cast<char>(byte(random));
    return text;
}

std::vector<uint8_t> BadFrame(std::mt19937 &random)
{
    switch (random() % 4) {
    case 0:
        return {0, 0, 0, 0};
    case 1:
        return {0x7f, 0xff, 0xff, 0xff, 7};
    case 2:
        return {0, 0, 0, 3, 7, 'a', 'b'}; // a text without its NUL
    default:
        return {0, 0, 0, 4, 0xEE, 0xEE, 0xEE, 0xEE};
    }
}

// One visit: a join, something, the leave.
void Visit(uint16_t port, std::mt19937 &random, Counts &counts)
{
    Connection link(port);
    if (!link.Open()) {
        ++counts._failed_joins;
        return;
    }
    const uint32_t id = link.Join("Storm");
    if (id == 0) {
        ++counts._failed_joins;
        return;
    }
    ++counts._joins;
    const std::string join = "e" + std::to_string(id) + ' ' + std::to_string(random() % 2) + " Storm";
    switch (random() % 6) {
    case 0: // joins and leaves at once
        return;
    case 1:
        counts._bad_frames += link.Send(BadFrame(random)) ? 1 : 0;
        return;
    case 2: // random texts without joining the game
        for (int i = 0; i < RandomTexts && link.SendText(RandomText(random)); ++i)
            ++counts._texts;
        return;
    case 3: // joins the game, then floods the chat
        if (!link.SendText(join)) return;
        for (int i = 0; i < FloodTexts; ++i) {
            if (!link.SendText("c00Storm: line " + std::to_string(i))) return;
            ++counts._texts;
        }
        return;
    case 4: // joins the game, then sends what is refused
        if (!link.SendText(join)) return;
        for (int i = 0; i < RandomTexts; ++i) {
            static const char *const refused[] = {"kStolen", "d0 1 Usurper", "A1", "s0\nnonsense",
                                                  "x1 1 junk", "y2 0", "q"};
            const std::string text = random() % 2 == 0 ? RandomText(random)
                                                         : refused[random() % 7];
            if (!link.SendText(text)) return;
            ++counts._texts;
        }
        return;
    default: // joins the session and says nothing for a while
        ::usleep(200 * 1000);
        return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_storm <port> <seconds> [seed]\n");
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10);
    const long seconds = std::strtol(argv[2], nullptr, 10);
    if (port <= 0 || port > 65535 || seconds <= 0) {
        std::fprintf(stderr, "e2e_storm: bad port or time\n");
        return 2;
    }
    std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1863);
    Counts counts;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
        Visit(static_cast<uint16_t>(port), random, counts);
    std::printf("storm joins %ld failed %ld texts %ld bad-frames %ld\n", counts._joins,
                counts._failed_joins, counts._texts, counts._bad_frames);
    return 0;
}
