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
// Several strangers at once, each from a network of his own (127.0.60.2, 127.0.61.2, ...), each
// joining, telling the host he has no link to the player of that name and having it carry him
// texts of 65,000 bytes (chat lines for the other side only, which that player does not show):
//
//     e2e_stranger_ways <port> over <count> <name>  # three texts each, numbered 1 to 3, and a
//                                                   # fourth: beyond an honest player's share
//     e2e_stranger_ways <port> leave <count> <name> # three texts each, numbered 1 to 3 (within
//                                                   # the share), then all leave together a
//                                                   # second after the last has gone out
//     e2e_stranger_ways <port> repeat <count> <name> <every s> <for s>
//                                                   # the texts numbered 2 to 4 (1 never comes,
//                                                   # so none is ever taken) every so many
//                                                   # seconds, for so long; those the host turns
//                                                   # away from a full session are left out
//
// Prints a line for each step, flushed at once: "joined <id>", "listed", "said <text>", "sent",
// "holding <n>", "impersonated <taken> refused <refused>", "filling <sent>", "flooding <sent>",
// "tiny sent", "dropped" (the host closed his link); for several: "refused <name>" (the host did not take him),
// "joined <n> of <count>" (they wait for a line of input to begin), "sent" (every stranger's
// frames are out), "dropped <name>" (as the host closes each one's link), "left", "round <n> by
// <strangers still there>", "done". Exit 0 once input closes, 1 when the join failed, 2 on bad
// arguments.
#include "tests/zrk/StrangerPeer.h"

#include <algorithm>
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

using stranger_table::Stranger;

void Say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The size of each text the several strangers have carried: about one of the sample battle's
// largest frames, so that three fit in a sender's share and a fourth does not.
constexpr size_t ManyTextBytes = 65000;
// The first of their networks, one /24 each: the host takes only so many players from one.
constexpr int FirstNetwork = 60;
constexpr int MostStrangers = 40;

// Several strangers against one player, as `over`, `leave` and `repeat` play them: each step
// said as it happens, every stranger the host drops said as his link closes (looked for every
// 50 ms), until standard input closes.
int PlayMany(const std::string &way, uint16_t port, int count, const std::string &victim_name,
             int every_s, int for_s)
{
    using Clock = std::chrono::steady_clock;
    std::vector<std::unique_ptr<Stranger>> strangers;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Stranger" + std::to_string(i + 1);
        auto stranger = std::make_unique<Stranger>(
            port, "127.0." + std::to_string(FirstNetwork + i) + ".2");
        const uint32_t id = stranger->Join(name);
        if (id == 0) {
            // A full session turns the rest away: only the repeating run goes on with fewer.
            Say("refused " + name);
            if (way != "repeat") return 1;
            continue;
        }
        stranger->SendText("e" + std::to_string(id) + " 0 " + name);
        strangers.push_back(std::move(stranger));
        names.push_back(name);
    }
    Say("joined " + std::to_string(strangers.size()) + " of " + std::to_string(count));
    if (strangers.empty()) return 1;
    const uint32_t victim = strangers.front()->IdOf(victim_name);
    if (victim == 0) {
        Say("error no player named " + victim_name);
        return 1;
    }
    // A chat line of 65,000 bytes for the Rebels' side only ("c", side only "1", the host's side
    // "0"): the Union's players take it and show nothing.
    const std::string text = "c10" + std::string(ManyTextBytes - 3, 'c');
    const uint32_t first = way == "repeat" ? 2 : 1;
    const uint32_t last = way == "leave" ? 3 : 4;
    for (const auto &stranger : strangers)
        stranger->Send(peer::EncodeLinked({victim}));

    // They begin at the first line of input ("go"), so that the test can be ready for them.
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::thread input([&go, &done] {
        std::string line;
        while (std::getline(std::cin, line))
            go = true;
        done = true;
    });
    std::vector<bool> told(strangers.size(), false);
    while (!go && !done)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto began = Clock::now();
    auto sent_at = Clock::time_point{};
    bool sent = false;
    bool left = false;
    bool finished = false;
    int round = 0;
    auto next_round = began;
    while (!done) {
        const auto now = Clock::now();
        for (size_t i = 0; i < strangers.size(); ++i) {
            if (strangers[i] != nullptr && !told[i] && strangers[i]->HostClosed()) {
                told[i] = true;
                Say("dropped " + names[i]);
            }
        }
        if (way == "repeat") {
            if (!finished && now - began >= std::chrono::seconds(for_s)) {
                finished = true;
                Say("done");
            }
            if (!finished && now >= next_round) {
                int there = 0;
                for (size_t i = 0; i < strangers.size(); ++i) {
                    if (told[i]) continue;
                    strangers[i]->SendCarriedAs({victim}, first, last, text);
                    ++there;
                }
                Say("round " + std::to_string(++round) + " by " + std::to_string(there));
                next_round += std::chrono::seconds(every_s);
            }
        } else if (round == 0) {
            for (const auto &stranger : strangers)
                stranger->SendCarriedAs({victim}, first, last, text);
            round = 1;
        } else if (!sent) {
            sent = std::all_of(strangers.begin(), strangers.end(),
                               [](const auto &stranger) { return stranger->Pending() == 0; });
            if (sent) {
                sent_at = now;
                Say("sent");
            }
        } else if (way == "leave" && !left && now - sent_at >= std::chrono::seconds(1)) {
            // All together: each closes his links as his program would at its exit.
            strangers.clear();
            left = true;
            Say("left");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    input.join();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace stranger_table;
    const std::string way = argc >= 3 ? argv[2] : "";
    const long port = argc >= 3 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (way == "over" || way == "leave" || way == "repeat") {
        const long count = argc >= 5 ? std::strtol(argv[3], nullptr, 10) : 0;
        const long every = argc >= 7 ? std::strtol(argv[5], nullptr, 10) : 0;
        const long seconds = argc >= 7 ? std::strtol(argv[6], nullptr, 10) : 0;
        if (port <= 0 || port > 65535 || count < 1 || count > MostStrangers ||
            argc != (way == "repeat" ? 7 : 5) ||
            (way == "repeat" && (every < 1 || seconds < 1))) {
            std::fprintf(stderr, "usage: e2e_stranger_ways <port> over|leave <count> <name>, or "
                                 "repeat <count> <name> <every s> <for s>\n");
            return 2;
        }
        return PlayMany(way, static_cast<uint16_t>(port), static_cast<int>(count), argv[4],
                        static_cast<int>(every), static_cast<int>(seconds));
    }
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
            // The host carries a number again once its earlier copy has gone to the player (a
            // tiny one goes at once) and the silence limit has passed since it was carried.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(XCPeerDP::DefaultSilenceLimitMs + 1000));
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
