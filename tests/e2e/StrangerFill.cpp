// Strangers who fill, all at once, everything a computer of a network game holds for a peer, for
// the run that measures what that costs the players' computers (net-memory.sh). Test code.
//
//     e2e_fill <home folder> <port> <battle file> <players> <joins>
//
// The caps are those the players' computers have for the battle the host holds (the file, read in
// the home folder given). <players> strangers join the host's side, four from each network from
// 127.0.100.0/24 on. Each says he has seen the battle's phase end and then sends every computer
// texts that wait there for the next phase until his share is full; sends the first player
// listed (the host-to-be: the earliest-joined caller) frames for the next host up to what it keeps;
// has the host carry texts to every other stranger, as many as an honest player may leave
// unacknowledged with one, while he himself reads nothing more from the host;
// and last begins, on every link, a frame as long as a player's may be and never ends it. Meanwhile
// <joins> joins that never finish are kept under way from two more networks, each linked to the
// players and sending them what a newcomer may before his admission, and 32 connections begin
// their hello and never end it. Prints "joined <n>" and then "filled" once all is sent, and holds
// everything until standard input closes. Exit 0 then, 1 when a stranger could not join, 2 on bad
// arguments.
#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "tests/zrk/StrangerPeer.h"
#include "zrk/ModemM.h"
#include "zrk/ModemText.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

void Say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

long Number(const char *text)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' ? value : -1;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace stranger_table;
    if (argc != 6) {
        std::fprintf(stderr, "usage: e2e_fill <home folder> <port> <battle file> <players> <joins>\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    const long port = Number(argv[2]);
    const long players = Number(argv[4]);
    const long joins = Number(argv[5]);
    if (error || port <= 0 || port > 65535 || players < 2 || players > 30 || joins < 0) {
        std::fprintf(stderr, "e2e_fill: bad arguments\n");
        return 2;
    }
    _GameHomeDirectory = std::filesystem::current_path().string();
    std::ifstream file(argv[3], std::ios::binary);
    Control battle;
    const std::vector<std::string> state =
        file && battle.Read(file, true) ? modem::Texts(battle).All(0) : std::vector<std::string>{};
    if (state.empty()) {
        Say("error cannot read the battle " + std::string(argv[3]));
        return 1;
    }
    // What the players' computers hold for a peer in this battle, as they size it.
    const XCPeerDP::Caps caps =
        XCPeerDP::CapsFor(ModemMenu::LargestTextOf(state.front().size()));
    const modem::PhaseMark mark = modem::CurrentPhaseMark(battle);
    Say("caps text " + std::to_string(caps._text) + " frame " + std::to_string(caps._frame) +
        " pending " + std::to_string(caps._pending));

    std::vector<std::unique_ptr<Stranger>> strangers;
    for (long i = 0; i < players; ++i) {
        const std::string from =
            "127.0." + std::to_string(100 + i / 4) + "." + std::to_string(2 + i % 4);
        auto stranger = std::make_unique<Stranger>(static_cast<uint16_t>(port), from);
        const std::string name = "Filler" + std::to_string(i);
        const uint32_t id = stranger->Join(name);
        if (id == 0) {
            Say("error stranger " + std::to_string(i) + " could not join");
            return 1;
        }
        const std::vector<uint8_t> join = peer::EncodeText(modem::Texts::Join(id, 0, name));
        stranger->Send(join);
        if (!stranger->Listed().empty()) stranger->SendOnLink(stranger->Listed().front(), join);
        strangers.push_back(std::move(stranger));
    }
    Say("joined " + std::to_string(strangers.size()));

    // Texts that wait for the next phase: the share's count of texts, as many bytes as it takes.
    const size_t text_bytes = caps._unread / ModemMenu::MaxSetAsidePerSender - 1;
    const std::vector<uint8_t> waiting = peer::EncodeText("b" + std::string(text_bytes - 1, '1'));
    const std::vector<uint8_t> said = peer::EncodeText(modem::PhaseEndedText(mark));
    // Frames for the next host, each a text to carry; and to each stranger, from every other, as
    // many carried texts as an honest player may leave unacknowledged with one receiver.
    constexpr size_t ForHostText = 32 << 10;
    const int carried_texts = static_cast<int>(caps._kept / XCPeerDP::TextCost(ForHostText + 1));
    const size_t for_host = caps._held / (ForHostText + 64);
    // The first player his welcome listed: the caller who joined first, who hosts next.
    const uint32_t next_host = strangers.front()->Listed().front();
    for (size_t i = 0; i < strangers.size(); ++i) {
        Stranger &stranger = *strangers[i];
        stranger.Send(said);
        stranger.SendOnLink(next_host, said);
        for (size_t n = 0; n < ModemMenu::MaxSetAsidePerSender; ++n) {
            stranger.Send(waiting);
            stranger.SendOnLink(next_host, waiting);
        }
        for (size_t n = 0; n < for_host; ++n) {
            stranger.SendOnLink(next_host,
                                peer::EncodeRelay({peer::RelayTarget{next_host,
                                                                     static_cast<uint32_t>(n + 1)}},
                                                  std::string(ForHostText, 'h')));
        }
    }
    // Each reads nothing more from the host, which carries every other one's texts to him.
    for (const auto &stranger : strangers)
        stranger->SetReadHost(false);
    for (const auto &sender : strangers) {
        for (const auto &receiver : strangers) {
            if (receiver != sender)
                sender->SendCarried(receiver->Id(), ForHostText, carried_texts);
        }
    }
    for (const auto &stranger : strangers)
        stranger->BeginEndlessFrames(next_host, static_cast<uint32_t>(caps._frame));

    std::unique_ptr<UnfinishedJoins> unfinished;
    if (joins > 0) {
        unfinished = std::make_unique<UnfinishedJoins>(
            static_cast<uint16_t>(port), std::vector<std::string>{"127.0.120.2", "127.0.121.2"},
            static_cast<size_t>(joins), XCPeerDP::MaxEarlyBytes,
            static_cast<uint32_t>(XCPeerDP::MaxEarlyBytes + 2));
    }
    const BegunHellos hellos(static_cast<uint16_t>(port),
                             {"127.0.130.2", "127.0.131.2", "127.0.132.2", "127.0.133.2"},
                             XCPeerDP::MaxHalfOpenPerAddress);
    // Every stranger's frames are out (or his host stopped taking them).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (const auto &stranger : strangers) {
        while (stranger->Pending() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Say("filled");
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    if (unfinished != nullptr) {
        Say("unfinished joins " + std::to_string(unfinished->Started()) + " linked " +
            std::to_string(unfinished->Linked()));
    }
    Say("begun hellos " + std::to_string(hellos.Opened()));
    return 0;
}
