// A route to a network host's port that holds what goes each way so long before passing it on:
// a computer that joins through it is that far from the host (test code, for trying by hand a
// caller across the Internet where the kernel has no delay of its own to give).
//
//     e2e_route <host port> <delay ms> [<address to listen on>]
//
// Listens on a free port of that address (127.0.0.1 unless given) and prints "listening <port>";
// the host sees the connections come from 127.0.0.1. Exit 0 once standard input closes, 2 on bad
// arguments.
#include "tests/zrk/StrangerPeer.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    const long port = argc >= 3 ? std::strtol(argv[1], nullptr, 10) : 0;
    const long delay = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : -1;
    if (port <= 0 || port > 65535 || delay < 0 || delay > 10000) {
        std::fprintf(stderr, "usage: e2e_route <host port> <delay ms> [<address to listen on>]\n");
        return 2;
    }
    const stranger_table::DelayedRoute route(static_cast<uint16_t>(port), static_cast<int>(delay),
                                             "127.0.0.1", argc >= 4 ? argv[3] : "127.0.0.1");
    std::printf("listening %u\n", route.Port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
