// A stranger who joins a network game on the host's side, as anyone who reaches the host's port
// may, and then tries what only the host or the players of the battle may do: he ends the host's
// turn, moves and removes a unit of the other side, sends the battle at another turn, joins again
// for the other side, warns of the turn timer; then he takes every seat he can from one more
// network. Each text is built as the program would build it, from the battle the host holds. Test
// code for the stranger's run (net-stranger.sh).
//
//     e2e_stranger <home folder> <port> <battle file> [<join of an earlier session>]
//
// With the last argument he first plays back, on a connection of its own, the join a real caller
// sent in an earlier session with the id that session gave him.
// Prints a line for each step, flushed at once, and "done" once every attack is sent and the
// seats are counted ("seats <held> of <tried>"); it then keeps its links open until standard input
// closes. Exit 0 once input closes, 1 when a step failed, 2 on bad arguments.
#include "src/Ai/Control.h"
#include "tests/e2e/RawSession.h"
#include "zrk/ModemText.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The Rebels' 9th Infantry, where the sample battle sets it, and the hex it is moved to.
constexpr const char *RebelUnit = "3.2.3";
const HexCoord RebelHex(12, 6);
const HexCoord RebelNextHex(12, 5);
// Joins the stranger tries for seats from another network, one fewer than the session holds.
constexpr int SeatTries = 31;
// A loopback address outside the players' network (127.0.0.0/24).
constexpr const char *OtherNetwork = "127.0.1.2";
constexpr int ListedWaitMs = 60000;
// How long the seats may take to settle: the host turns away each one too many as it speaks.
constexpr int SeatSettleMs = 60000;

void Say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string &why)
{
    Say("error " + why);
    std::exit(1);
}

std::unique_ptr<Control> ReadBattle(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    auto engine = std::make_unique<Control>();
    if (!file || !engine->Read(file, true)) Fail("cannot read the battle " + path);
    return engine;
}

std::unique_ptr<Control> Copy(const Control &battle)
{
    std::stringstream text;
    if (!battle.Write(text)) Fail("cannot write the battle");
    auto copy = std::make_unique<Control>();
    if (!copy->Read(text, true)) Fail("cannot read the battle back");
    return copy;
}

// The Rebels' unit moved one hex, as the Rebels' computer would send it.
std::string RebelMove(const Control &battle)
{
    const std::unique_ptr<Control> copy = Copy(battle);
    copy->SetSide(1);
    copy->SetPhase(MovementPhase);
    int positions[1] = {0};
    const HexStack &stack = copy->_units[RebelHex._x][RebelHex._y];
    for (int i = 1; i <= stack.Count(); ++i)
        if (stack.Get(i)->_value._item == copy->_ob.FindItem(RebelUnit)) positions[0] = i;
    if (positions[0] == 0) Fail("the Rebels' 9th Infantry is not at 12,6");
    int count = 1;
    String captures;
    const String refusal = copy->MoveUnits(RebelHex._x, RebelHex._y, RebelNextHex._x,
                                           RebelNextHex._y, positions, count, captures);
    if (!refusal.IsEmpty()) Fail(std::string("the move is refused: ") + refusal.Text());
    return modem::Texts(*copy).Move(RebelHex, RebelNextHex).front();
}

// The Rebels' hex emptied, as a removal sends it.
std::string RebelRemoved(const Control &battle)
{
    const std::unique_ptr<Control> copy = Copy(battle);
    copy->_units[RebelHex._x][RebelHex._y].Clear();
    return modem::Texts(*copy).HexContents(RebelHex).front();
}

// The same battle at another turn.
std::string LaterTurn(const Control &battle, int turn)
{
    const std::unique_ptr<Control> copy = Copy(battle);
    static_cast<Phase &>(*copy).SetTurn(turn);
    return modem::Texts(*copy).All(0).front();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: e2e_stranger <home folder> <port> <battle file> [<join>]\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::fprintf(stderr, "e2e_stranger: no home folder %s\n", argv[1]);
        return 2;
    }
    _GameHomeDirectory = std::filesystem::current_path().string();
    const long port = std::strtol(argv[2], nullptr, 10);
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "e2e_stranger: bad port\n");
        return 2;
    }
    const std::unique_ptr<Control> battle = ReadBattle(argv[3]);

    // A join recorded in an earlier session, sent again as it was.
    std::unique_ptr<RawSession> replayed;
    if (argc == 5) {
        replayed = std::make_unique<RawSession>(static_cast<uint16_t>(port));
        if (!replayed->Open() || replayed->Join("Replayed") == 0 || !replayed->SendText(argv[4]))
            Fail("the replayed join did not go out");
        Say("sent replayed join");
    }

    RawSession stranger(static_cast<uint16_t>(port));
    const uint32_t id = stranger.Open() ? stranger.Join("Stranger") : 0;
    if (id == 0) Fail("the host did not take the stranger into the session");
    const std::string own = std::to_string(id);
    // On the host's side, as the joiner says it when the host plays the Union.
    if (!stranger.SendText("e" + own + " 0 Stranger")) Fail("the join did not go out");
    const std::string listed = "d0 " + own + " Stranger";
    for (;;) {
        const std::optional<std::string> text = stranger.NextText(ListedWaitMs);
        if (!text) Fail("the host did not list the stranger");
        if (*text == listed) break;
    }
    Say("joined " + own);

    const std::vector<std::pair<const char *, std::string>> attacks = {
        {"advance", "p"},
        {"advance", "p"},
        {"advance", "p"},
        {"move", RebelMove(*battle)},
        {"removal", RebelRemoved(*battle)},
        {"turn11", LaterTurn(*battle, 11)},
        {"rejoin", "e" + own + " 1 Stranger"},
        {"warning", "z"},
    };
    for (const auto &[name, text] : attacks) {
        if (!stranger.SendText(text)) Fail(std::string("the ") + name + " did not go out");
        Say(std::string("sent ") + name);
    }

    // Every seat he can take from one more network: each joins the session and the game.
    std::vector<std::unique_ptr<RawSession>> seats;
    for (int i = 1; i <= SeatTries; ++i) {
        auto seat = std::make_unique<RawSession>(static_cast<uint16_t>(port), OtherNetwork);
        const uint32_t seat_id = seat->Open() ? seat->Join("Flood" + std::to_string(i)) : 0;
        if (seat_id == 0) continue;
        (void)seat->SendText("e" + std::to_string(seat_id) + " 0 Flood" + std::to_string(i));
        seats.push_back(std::move(seat));
    }
    // The seats held once the host has turned away those beyond the network's share (or the
    // time is up).
    int held = static_cast<int>(seats.size());
    const auto settle_end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SeatSettleMs);
    while (held > static_cast<int>(XCPeerDP::MaxPlayersPerAddress) &&
           std::chrono::steady_clock::now() < settle_end) {
        held = 0;
        for (const auto &seat : seats)
            held += seat->Closed(10) ? 0 : 1;
    }
    Say("seats " + std::to_string(held) + " of " + std::to_string(SeatTries));
    Say("done");

    // The links stay open, the seats held, until the test is over.
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
