// A stranger at a network host's port, for trying by hand what he may do against the players
// (test code): one way per run, then he keeps his links until standard input closes.
//
//     e2e_stranger_ways <port> report               # joins, tells the host he has no link to any
//                                                   # player his welcome listed
//     e2e_stranger_ways <port> refuse               # joins, then closes every newcomer's link
//     e2e_stranger_ways <port> hold                 # join requests from four addresses, one a
//                                                   # second, none ever finished
//     e2e_stranger_ways <port> credential           # joins, then links to the players as each
//                                                   # newcomer with the credential he was given
//     e2e_stranger_ways <port> slow                 # joins, tells the host he has no link to any
//                                                   # player, reads nothing more from the host;
//                                                   # two more fill what waits for him there
//     e2e_stranger_ways <port> joins-network <address>  # joins, takes every newcomer's link and
//                                                   # never answers; join requests never finished
//                                                   # from that address, one every half second
//     e2e_stranger_ways <port> joins-forty          # the same, the requests from forty networks,
//                                                   # one every twentieth of a second
//     e2e_stranger_ways <port> joins-forty-answered # the same, each request answering its
//                                                   # welcome as an honest newcomer does
//     e2e_stranger_ways <port> flood <name>         # joins, tells the host he has no link to the
//                                                   # player of that name and has it carry him
//                                                   # texts of 60,000 bytes as fast as it takes them
//     e2e_stranger_ways <port> again <name>...      # joins, tells the host he has no link to the
//                                                   # players of those names, has it carry them
//                                                   # tiny texts numbered from 2 (never taken: 1
//                                                   # is missing), and once the host would carry
//                                                   # them again the same numbers with texts of
//                                                   # 60,000 bytes, each frame naming them all
//     e2e_stranger_ways <port> say                  # joins, and once the host lists him sends
//                                                   # each line of his input as a text of his to
//                                                   # the host and on his link to every player
//
// Prints a line for each step, flushed at once: "joined <id>", "listed", "said <text>", "sent",
// "holding <n>", "impersonated <taken> refused <refused>", "filling <sent>", "flooding <sent>",
// "tiny sent", "dropped" (the host closed his link). Exit 0 once input closes, 1 when the join
// failed, 2 on bad arguments.
#include "tests/zrk/StrangerPeer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

void Say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace stranger_table;
    const std::string way = argc >= 3 ? argv[2] : "";
    const long port = argc >= 3 ? std::strtol(argv[1], nullptr, 10) : 0;
    const bool joins = way == "joins-network" || way == "joins-forty" ||
                       way == "joins-forty-answered";
    if (port <= 0 || port > 65535 ||
        (way != "report" && way != "refuse" && way != "hold" && way != "credential" &&
         way != "slow" && way != "flood" && way != "again" && way != "say" && !joins) ||
        ((way == "joins-network" || way == "flood" || way == "again") && argc < 4)) {
        std::fprintf(stderr, "usage: e2e_stranger_ways <port> report|refuse|hold|credential|slow|"
                             "joins-network <address>|joins-forty|joins-forty-answered|"
                             "flood <name>|again <name>...|say\n");
        return 2;
    }
    std::unique_ptr<Stranger> stranger;
    std::unique_ptr<HeldJoins> held;
    std::vector<std::unique_ptr<Stranger>> fillers;
    if (way == "hold") {
        held = std::make_unique<HeldJoins>(
            static_cast<uint16_t>(port),
            std::vector<std::string>{"127.0.11.2", "127.0.12.2", "127.0.13.2", "127.0.14.2"},
            250);
    } else {
        stranger = std::make_unique<Stranger>(static_cast<uint16_t>(port));
        const uint32_t id = stranger->Join("Stranger");
        if (id == 0) {
            Say("error the host did not take the stranger");
            return 1;
        }
        stranger->SendText("e" + std::to_string(id) + " 0 Stranger");
        Say("joined " + std::to_string(id));
        if (way == "report" || way == "slow") {
            const std::vector<uint32_t> named = stranger->Listed();
            stranger->Send(peer::EncodeLinked(named));
            std::string ids;
            for (const uint32_t id : named)
                ids += " " + std::to_string(id);
            Say("reported" + ids);
        }
        if (way == "slow") {
            // Once the host carries the players' texts to him, he reads nothing more, and two
            // more strangers fill what waits for him, in large texts and then small ones.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            stranger->SetReadHost(false);
            for (const char *from : {"127.0.9.2", "127.0.10.2"}) {
                fillers.push_back(std::make_unique<Stranger>(static_cast<uint16_t>(port), from));
                const uint32_t filler = fillers.back()->Join("Filler");
                if (filler == 0) {
                    Say("error the host did not take a filler");
                    return 1;
                }
                fillers.back()->SendText("e" + std::to_string(filler) + " 0 Filler");
            }
            fillers[0]->SendCarried(id, 32 << 10, 1200);
            fillers[1]->SendCarried(id, 100, 2000);
        } else if (joins) {
            stranger->SetLinks(Stranger::Links::Silent);
            std::vector<std::string> from;
            if (way == "joins-network") {
                from.push_back(argv[3]);
            } else {
                for (int i = 0; i < 40; ++i)
                    from.push_back("127.0." + std::to_string(20 + i) + ".2");
            }
            held = std::make_unique<HeldJoins>(
                static_cast<uint16_t>(port), from, way == "joins-network" ? 500 : 50,
                way == "joins-forty-answered" ? HeldJoins::Welcome::Answered
                                              : HeldJoins::Welcome::Unanswered);
        } else if (way == "flood") {
            const uint32_t victim = stranger->IdOf(argv[3]);
            if (victim == 0) {
                Say("error no player named " + std::string(argv[3]));
                return 1;
            }
            stranger->Send(peer::EncodeLinked({victim}));
            stranger->SendCarried(victim, 60000, 2000);
        } else if (way == "again") {
            std::vector<uint32_t> victims;
            for (int i = 3; i < argc; ++i) {
                victims.push_back(stranger->IdOf(argv[i]));
                if (victims.back() == 0) {
                    Say("error no player named " + std::string(argv[i]));
                    return 1;
                }
            }
            stranger->Send(peer::EncodeLinked(victims));
            stranger->SendCarriedAs(victims, 2, 21, "cccc");
            Say("tiny sent");
            // The host carries a number again once half its silence limit has passed.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(XCPeerDP::DefaultSilenceLimitMs / 2 + 1000));
            stranger->SendCarriedAs(victims, 2, 21, std::string(60000, 'c'));
        } else if (way == "say") {
            // Listed once the host names him in a player entry: "d<side> <id> <name>".
            const auto listed = [&] {
                for (const std::string &text : stranger->HostTexts()) {
                    std::istringstream entry(text.size() > 1 && text[0] == 'd' ? text.substr(1)
                                                                               : std::string());
                    int side = -1;
                    uint32_t named = 0;
                    if (entry >> side >> named && named == id) return true;
                }
                return false;
            };
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!listed()) {
                if (std::chrono::steady_clock::now() >= end) {
                    Say("error the host did not list the stranger");
                    return 1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            Say("listed");
        } else if (way == "refuse") {
            stranger->SetLinks(Stranger::Links::Close);
        } else {
            stranger->ImpersonateNewcomers("cforged by the stranger");
        }
        Say("sent");
    }
    // Reports what he holds or tried every second until standard input closes.
    std::atomic<bool> done{false};
    std::thread reporter([&] {
        int last_held = -1;
        int last_tried = -1;
        bool told_dropped = false;
        while (!done) {
            if (held != nullptr && held->Sent() != last_held) {
                last_held = held->Sent();
                Say("holding " + std::to_string(last_held));
            }
            if (!fillers.empty()) {
                const int sent = fillers[0]->Sent() + fillers[1]->Sent();
                if (sent != last_tried) {
                    last_tried = sent;
                    Say("filling " + std::to_string(sent));
                }
            } else if (way == "flood" || way == "again") {
                if (stranger->Sent() != last_tried) {
                    last_tried = stranger->Sent();
                    Say("flooding " + std::to_string(last_tried));
                }
                if (stranger->HostClosed() && !told_dropped) {
                    told_dropped = true;
                    Say("dropped");
                }
            } else if (stranger != nullptr) {
                const int tried = stranger->Impersonations() + stranger->RefusedImpersonations();
                if (tried != last_tried) {
                    last_tried = tried;
                    Say("impersonated " + std::to_string(stranger->Impersonations()) + " refused " +
                        std::to_string(stranger->RefusedImpersonations()));
                }
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    std::string line;
    while (std::getline(std::cin, line)) {
        if (way != "say" || line.empty()) continue;
        stranger->SendText(line);
        for (const uint32_t player : stranger->Listed())
            stranger->SendOnLink(player, peer::EncodeText(line));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (stranger->Pending() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Say(stranger->Pending() == 0 ? "said " + line : "error not all sent: " + line);
    }
    done = true;
    reporter.join();
    return 0;
}
