// A peer that storms a host for a while: it joins and leaves in a loop, and in between sends bad
// frames, texts of random bytes, floods of chat lines and messages it has no right to send, some
// of it after saying it joins the game, some of it without. It speaks the session's frames itself
// over plain sockets, linking to the other players as a player's computer does. Test code for the
// soak run of network play (net-soak.sh).
//
//     e2e_storm <port> <seconds> [seed]
//
// Prints one line of counts at the end; exit 0 once the time is over, 2 on bad arguments.
#include "tests/e2e/RawSession.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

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
    RawSession link(port);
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
