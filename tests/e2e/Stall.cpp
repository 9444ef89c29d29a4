// A player of a network game who stalls it, for the runs of a phase end that waits: he joins the
// host through the program's own session, on the side given, says who he is as a joiner does,
// keeps his links, and then:
// - "silent": he never says that he has seen a phase end. After the line "answer-others" on his
//   input he says it to every computer but the host's, each time another computer says it.
// - "filler": after the line "fill" on his input he tells the host that he has seen the end of the
//   phase the last word of a phase end named (or the one the line names: "fill <turn> <phase>
//   <side>"), then sends it texts that wait for the next phase there until his share is full.
// Test code for the runs by hand of the phase-end wait.
//
//     e2e_stall <silent|filler> <name> <side> <host address:port>
//
// Prints a line for each thing that happens, flushed at once: "joined <id>", "heard <text>" for
// the words of phase ends, advances and the texts naming him, "said <text>", "filled <count>".
// Exit 0 once input closes, 1 when the join failed, 2 on bad arguments.
#include "common/dorq/lib/PeerDP.h"
#include "zrk/ModemM.h"
#include "zrk/ModemText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

void Say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class Staller : public QObject
{
public:
    Staller(bool filler, std::string name, int side)
        : _filler(filler)
        , _name(std::move(name))
        , _side(side)
        , _session(this, XCPeerDP::GameApplicationId)
    {}
    ~Staller() override { _session.Close(); }

    bool Join(const std::string &address)
    {
        if (!_session.Initialize() || !_session.CreateDeviceAddress() ||
            !_session.SetPlayerName(_name.c_str()) || !_session.EnumHosts(address.c_str()) ||
            !_session.Connect(nullptr, 0))
            return false;
        const std::string join = modem::Texts::Join(_session.OwnId(), _side, _name);
        (void)_session.SendTo(0, join.c_str());
        Say("joined " + std::to_string(_session.OwnId()));
        return true;
    }

    void Command(const std::string &line)
    {
        if (line == "answer-others") {
            _answer_others = true;
            Say("answers others");
        } else if (line.rfind("fill", 0) == 0 && _filler) {
            // "fill <turn> <phase> <side>" names the phase; plain "fill" takes the last word's.
            std::istringstream in(line.substr(4));
            modem::PhaseMark mark;
            if (in >> mark._turn >> mark._phase >> mark._side) _mark = mark;
            Fill();
        }
    }

    bool event(QEvent *event) override
    {
        switch (static_cast<int>(event->type())) {
        case XCPeerDP::TextReceived: {
            const std::unique_ptr<char[]> text = _session.PopReceived();
            if (text != nullptr) Heard(_session.LastSenderId(), text.get());
            return true;
        }
        case XCPeerDP::PlayerJoined:
        case XCPeerDP::PlayerLeft:
        case XCPeerDP::HostMigrated: {
            const std::unique_ptr<char[]> name = _session.PopPlayerName();
            (void)_session.PopPlayerId();
            return true;
        }
        default:
            return QObject::event(event);
        }
    }

private:
    void Heard(unsigned sender, const std::string &text)
    {
        const char code = text.empty() ? '\0' : text.front();
        const std::string own = std::to_string(_session.OwnId());
        modem::PhaseMark mark;
        modem::PhaseEndedWithout word;
        if (modem::ParsePhaseEnded(text, mark)) {
            _mark = mark;
            Say("heard " + text + " from " + std::to_string(sender));
            if (_answer_others && sender != _session.HostId() && _answered.insert(text).second) {
                // His word to each computer but the host's.
                const std::string own_word = modem::PhaseEndedText(mark);
                for (const unsigned id : _session.Members()) {
                    if (id != _session.HostId() && id != _session.OwnId())
                        (void)_session.SendTo(id, own_word.c_str());
                }
                Say("said " + own_word + " to all but the host");
            }
        } else if (modem::ParsePhaseEndedWithout(text, word)) {
            _mark = word._mark;
            Say("heard " + text + " from " + std::to_string(sender));
        } else if (code == 'p' && text.size() == 1) {
            Say("heard p from " + std::to_string(sender));
        } else if ((code == 't' || code == 'd') && text.find(' ' + own + ' ') != std::string::npos) {
            Say("heard " + text.substr(0, text.find('\n')) + " from " + std::to_string(sender));
        }
    }

    // To the host alone, where the others' early texts wait while it ends the phase.
    void Fill()
    {
        const unsigned host = _session.HostId();
        const std::string word = modem::PhaseEndedText(_mark);
        (void)_session.SendTo(host, word.c_str());
        Say("said " + word + " to the host");
        // An objective's value: it waits for the next phase, and is refused there.
        for (size_t i = 0; i < ModemMenu::MaxSetAsidePerSender; ++i)
            (void)_session.SendTo(host, "b1 1 9");
        Say("filled " + std::to_string(ModemMenu::MaxSetAsidePerSender));
    }

    bool _filler;
    std::string _name;
    int _side;
    XCPeerDP _session;
    bool _answer_others = false;
    std::set<std::string> _answered;
    modem::PhaseMark _mark{1, 0, 0};
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5 || (std::string(argv[1]) != "silent" && std::string(argv[1]) != "filler")) {
        std::fprintf(stderr, "usage: e2e_stall <silent|filler> <name> <side> <host:port>\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    Staller player(std::string(argv[1]) == "filler", argv[2], std::atoi(argv[3]) == 1 ? 1 : 0);
    if (!player.Join(argv[4])) {
        Say("error the join failed");
        return 1;
    }
    // Lines of input are taken in the event loop; its end ends the player.
    std::thread input([&player] {
        std::string line;
        while (std::getline(std::cin, line)) {
            QMetaObject::invokeMethod(
                &player, [&player, line] { player.Command(line); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int result = QCoreApplication::exec();
    input.join();
    return result;
}
