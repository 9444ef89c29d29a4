// A relay between one player's computer and the host, on loopback, that can hold what the player
// sends: so a test can have a player's message reach the other computers before the host, as a
// slow network would. Test code for the crossing run (net-crossing.sh).
//
//     e2e_proxy <host port>
//
// Listens on a free loopback port and prints "listening <port>"; every connection to it is
// relayed to the host's port. Commands on standard input, each answered once in force: "hold"
// ("held": what the clients send is kept, not relayed), "release" ("released": what was kept is
// relayed, and the rest as it comes). Exit 0 once standard input closes, 2 on bad arguments.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Pair
{
    int _client = -1;
    int _host = -1;
    std::string _held; // from the client, not yet relayed
};

void Say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool SendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void Close(Pair &pair)
{
    ::close(pair._client);
    ::close(pair._host);
    pair._client = pair._host = -1;
}

} // namespace

int main(int argc, char **argv)
{
    const long host_port = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (host_port <= 0 || host_port > 65535) {
        std::fprintf(stderr, "usage: e2e_proxy <host port>\n");
        return 2;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        std::perror("e2e_proxy");
        return 1;
    }
    Say("listening " + std::to_string(ntohs(address.sin_port)));

    std::vector<Pair> pairs;
    bool holding = false;
    std::string command;
    for (;;) {
        std::vector<pollfd> ready{{0, POLLIN, 0}, {listener, POLLIN, 0}};
        for (const Pair &pair : pairs) {
            ready.push_back({pair._client, POLLIN, 0});
            ready.push_back({pair._host, POLLIN, 0});
        }
        if (::poll(ready.data(), ready.size(), -1) < 0) return 1;
        if (ready[0].revents != 0) {
            char buffer[256];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) return 0;
            command.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = command.find('\n')) != std::string::npos;) {
                const std::string line = command.substr(0, end);
                command.erase(0, end + 1);
                if (line == "hold") {
                    holding = true;
                    Say("held");
                } else if (line == "release") {
                    holding = false;
                    for (Pair &pair : pairs) {
                        if (!SendAll(pair._host, pair._held.data(), pair._held.size()))
                            Close(pair);
                        pair._held.clear();
                    }
                    Say("released");
                }
            }
        }
        if (ready[1].revents != 0) {
            Pair pair;
            pair._client = ::accept(listener, nullptr, nullptr);
            const sockaddr_in host = Loopback(static_cast<uint16_t>(host_port));
            pair._host = ::socket(AF_INET, SOCK_STREAM, 0);
            if (pair._client >= 0 &&
                ::connect(pair._host, reinterpret_cast<const sockaddr *>(&host), sizeof host) == 0)
                pairs.push_back(pair);
            else
                Close(pair);
        }
        for (size_t i = 2; i < ready.size(); ++i) {
            if (ready[i].revents == 0) continue;
            Pair &pair = pairs[(i - 2) / 2];
            if (pair._client < 0) continue;
            const bool from_client = ready[i].fd == pair._client;
            char buffer[65536];
            const ssize_t n = ::recv(ready[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                Close(pair);
                continue;
            }
            if (from_client && holding) {
                pair._held.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (!SendAll(from_client ? pair._host : pair._client, buffer, static_cast<size_t>(n)))
                Close(pair);
        }
        std::erase_if(pairs, [](const Pair &pair) { return pair._client < 0; });
    }
}
