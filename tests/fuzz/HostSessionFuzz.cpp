// A hosting window of network play (the multi-player layer with its players' dialog, chat window
// and report box, Qt offscreen) fed by peers played in process: each input is a sequence of
// joins, leaves and texts, every text cut from a session frame by the session's own frame reader
// and handed to the session's receive path (its caps and its limit on chat lines), then applied
// by the window as it takes the session's events. Boxes and dialogs are answered at once.
// After every input each peer leaves; then nothing waits any more, the lists hold the host alone,
// every organisation a player held is one of the battle's (a stale one would be read freed), and
// a battle changed on the way still reads back.
//
// An input, byte by byte: an operation, then its operands.
//   0 join (a name of up to 8 bytes follows, its length first)     4 whole state ('s') from a peer,
//   1 leave (which peer)                                               the sample battle with bytes
//   2 any text from a peer (its length, then the text)                 changed (count, then place
//   3 join message ('e') from a peer (its side)                        and byte for each)
//   5 key ('k'), 6 chat line ('c'): from a peer, the text's length and bytes follow
//   7 one turn of the event loop
// "From a peer" takes one byte naming a peer that joined, or a stranger when none did.
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/platform/PeerFrame.h"
#include "common/platform/Profile.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Ai/Control.h"
#include "tests/fuzz/ModemFuzzHome.h"
#include "tests/zrk/LoopbackPeer.h"
#include "zrk/Appl.h"
#include "zrk/ApplOptions.h"
#include "zrk/ModemM.h"
#include "zrk/ModemText.h"
#include "zrk/Zrk.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using fuzz_home::Check;

namespace {

constexpr unsigned FirstPeerId = 2;
constexpr size_t MaxPeers = 31;
constexpr unsigned StrangerId = 99;
// Turns of the event loop after the input, for what it left to be applied.
constexpr int SettleTurns = 200;

// The host numbers itself 1, as every input's peers are numbered from 2.
class HostWindow : public LoopbackLayer<ModemMenu>
{
public:
    using LoopbackLayer::LoopbackLayer;

    void ConfigureSession(XCPeerDP &session) override
    {
        LoopbackLayer::ConfigureSession(session);
        session.SetFirstId(1);
    }
};

// Reads the input front to back; past its end every byte is 0.
class Bytes
{
public:
    Bytes(const std::uint8_t *data, std::size_t size)
        : _data(data)
        , _size(size)
    {}

    bool AtEnd() const { return _at >= _size; }
    std::uint8_t Next() { return _at < _size ? _data[_at++] : 0; }
    std::string Text(std::size_t length)
    {
        std::string text;
        for (std::size_t i = 0; i < length && !AtEnd(); ++i)
            text += static_cast<char>(Next());
        return text;
    }

private:
    const std::uint8_t *_data;
    std::size_t _size;
    std::size_t _at = 0;
};

HostWindow *&Window()
{
    static HostWindow *window = nullptr;
    return window;
}

void Turn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The text as a session frame, cut out again by the session's frame reader, into the session's
// receive path as a peer's link would hand it on.
void Deliver(XCPeerDP &session, unsigned sender, const std::string &text)
{
    const std::vector<std::uint8_t> frame = peer::EncodeText(text);
    if (frame.empty()) return;
    peer::FrameReader reader(peer::MaxFrameSize);
    reader.Feed(frame.data(), frame.size());
    std::vector<std::uint8_t> body;
    std::string error;
    while (reader.Next(body, error) == peer::FrameReader::Result::Frame) {
        std::vector<char> received;
        // A text with a NUL inside is no text: the link would drop its sender.
        if (!peer::DecodeText(body, received, error)) return;
        if (!session.FeedText(std::move(received), sender)) return;
    }
}

class Peers
{
public:
    explicit Peers(XCPeerDP &session)
        : _session(session)
    {}

    void Join(const std::string &name)
    {
        if (_joined.size() >= MaxPeers) return;
        const unsigned id = _next_id++;
        _joined.push_back(id);
        _session.FeedJoined(id, name);
    }
    void Leave(std::uint8_t which)
    {
        if (_joined.empty()) return;
        const std::size_t at = which % _joined.size();
        _session.FeedLeft(_joined[at]);
        _joined.erase(_joined.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void LeaveAll()
    {
        while (!_joined.empty())
            Leave(0);
    }
    unsigned Pick(std::uint8_t which) const
    {
        return _joined.empty() ? StrangerId : _joined[which % _joined.size()];
    }

private:
    XCPeerDP &_session;
    std::vector<unsigned> _joined;
    unsigned _next_id = FirstPeerId;
};

std::string ChangedState(Bytes &bytes)
{
    std::string state = modem::Texts(*Window()->Engine()).All(0).front();
    const int changes = bytes.Next() % 8;
    for (int i = 0; i < changes && state.size() > 2; ++i) {
        const std::size_t high = bytes.Next();
        const std::size_t low = bytes.Next();
        const std::size_t at = 2 + ((high << 8 | low) * 31) % (state.size() - 2);
        state[at] = static_cast<char>(bytes.Next());
    }
    return state;
}

void Run(Bytes &bytes, Peers &peers, XCPeerDP &session)
{
    while (!bytes.AtEnd()) {
        switch (bytes.Next() % 8) {
        case 0:
            peers.Join(bytes.Text(bytes.Next() % 9));
            break;
        case 1:
            peers.Leave(bytes.Next());
            break;
        case 2: {
            const unsigned sender = peers.Pick(bytes.Next());
            Deliver(session, sender, bytes.Text(bytes.Next()));
            break;
        }
        case 3: {
            const unsigned sender = peers.Pick(bytes.Next());
            Deliver(session, sender,
                    "e" + std::to_string(sender) + ' ' + std::to_string(bytes.Next() % 2) +
                        " Peer" + std::to_string(sender));
            break;
        }
        case 4: {
            const unsigned sender = peers.Pick(bytes.Next());
            Deliver(session, sender, ChangedState(bytes));
            break;
        }
        case 5:
        case 6: {
            const char code = bytes.Next() % 2 == 0 ? 'k' : 'c';
            const unsigned sender = peers.Pick(bytes.Next());
            Deliver(session, sender, code + bytes.Text(bytes.Next()));
            break;
        }
        default:
            Turn();
            break;
        }
    }
}

void CheckPlayersOrganisations(HostWindow &window)
{
    const Control &engine = *window.Engine();
    for (int side = 0; side < 2; ++side) {
        ListIterator<MultiPlayer> players(window.Players().Side(side));
        while (const ListNode<MultiPlayer> *player = players.Next()) {
            ListIterator<Item *> orgs(player->_value._organisations);
            while (const ListNode<Item *> *org = orgs.Next()) {
                const bool flagged = _read_error;
                const String path = engine._ob.PathOf(org->_value);
                Check(engine._ob.FindItem(path.Text()) == org->_value);
                _read_error = flagged;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    modem_fuzz::MakeSampleBattle("host-session-fuzz");
    const std::string config = (fuzz_home::Home() / "config").string();
    ::setenv("ZRK_CONFIG_DIR", config.c_str(), 1);
    static int argc = 1;
    static char name[] = "host-session-fuzz";
    static char *argv[] = {name, nullptr};
    // Lives as long as the process: Qt's own objects must not outlive it at exit.
    static QApplication *const application = new QApplication(argc, argv);
    (void)application;
    WriteProfileInt(OptionsSection, "intro", 0);
    WriteProfileInt(OptionsSection, "sound", 0);
    WriteProfileInt(OptionsSection, "music", 0);
    SetDialogHook(AnyDialog, [](QDialog &dialog) {
        // The player dialog names the host; every other dialog is answered OK as it stands.
        (void)SetControlText(&dialog, 101, QStringLiteral("Host"));
        return IDOK;
    });
    _first_paint = true;
    _test_mode = false;
    _initial_view = -1;
    // Kept for the whole run, as the program keeps its window.
    auto *window = new HostWindow(false, 0);
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {0, 0};
    const bool fogs[2] = {false, false};
    Check(window->Engine()->New("main.scn", report, arrivals, releases, hexes, modes, fogs));
    Check(window->Create());
    window->resize(1000, 700);
    Check(window->Commands().Run(ModemMenu::HostCommand));
    Check(window->Mode() == ModeHost && window->Session() != nullptr);
    Window() = window;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    HostWindow &window = *Window();
    XCPeerDP &session = *window.Session();
    Bytes bytes(data, size);
    Peers peers(session);
    Run(bytes, peers, session);
    peers.LeaveAll();
    for (int turn = 0; turn < SettleTurns && window.PendingCount() > 0; ++turn)
        Turn();
    Turn();
    Check(window.PendingCount() == 0);
    Check(window.Players().Side(0).Count() + window.Players().Side(1).Count() == 1);
    Check(window.Players().SideOf(session.OwnId()) >= 0);
    CheckPlayersOrganisations(window);
    // The next input starts from the sample battle again, taken up by the window as after a load.
    const std::string battle = modem_fuzz::BattleText(*window.Engine());
    if (battle != modem_fuzz::SampleText()) {
        modem_fuzz::CheckReadsBack(*window.Engine());
        Check(fuzz_home::ReadBattle(*window.Engine(), modem_fuzz::SampleText()));
        (void)window.Startup();
    }
    return 0;
}
