// The multi-player layer's sessions and modes over loopback: the window hosts while scripted peers
// join and play, the window joins a scripted host, and the e-mail and hot-seat modes with their
// message log. Ports are picked at run time; every wait ends at a deadline.
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/platform/PeerFrame.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Ai/Control.h"
#include "tests/src/Scenario/EngineWorld.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/LoopbackPeer.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ModemChat.h"
#include "zrk/ModemM.h"
#include "zrk/ModemMulti.h"
#include "zrk/PhaseM.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// How long a raw client's socket waits for its host, as WaitFor does for the window.
constexpr int RawSocketWaitMs = TestWaitMs;

// A client that speaks the session's frames itself: it joins the host and sends what the test
// says, and need not ever become a player.
class RawJoiner
{
public:
    explicit RawJoiner(uint16_t port)
    {
        _socket.connectToHost(QHostAddress::LocalHost, port);
        _connected = _socket.waitForConnected(RawSocketWaitMs);
    }

    // The id the host gave, 0 when it turned the join away. It links to nobody and says it
    // reached everyone, then waits for the host to admit it.
    unsigned Join(const char *name = "Raw")
    {
        if (!_connected) return 0;
        peer::Hello hello;
        hello._app_id = XCPeerDP::GameApplicationId;
        hello._purpose = peer::HelloPurpose::Join;
        hello._listen_port = 1;
        hello._session_name = ModemMenu::SessionTitle;
        hello._name = name;
        Write(peer::EncodeHello(hello));
        std::vector<uint8_t> body;
        peer::Welcome welcome;
        std::string error;
        if (!NextFrame(body) || !peer::DecodeWelcome(body, welcome, error)) return 0;
        Write(peer::EncodeLinked({}));
        while (NextFrame(body)) {
            uint32_t admitted = 0;
            std::string name;
            if (peer::KindOf(body) == peer::FrameKind::Admit &&
                peer::DecodeAdmit(body, admitted, name, error) && admitted == welcome._your_id)
                return admitted;
        }
        return 0;
    }

    void Send(const std::string &text) { Write(peer::EncodeText(text)); }
    void Leave() { _socket.abort(); }

private:
    void Write(const std::vector<uint8_t> &bytes)
    {
        _socket.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<qint64>(bytes.size()));
        _socket.waitForBytesWritten(RawSocketWaitMs);
    }

    bool NextFrame(std::vector<uint8_t> &body)
    {
        std::string error;
        while (_reader.Next(body, error) == peer::FrameReader::Result::NeedMore) {
            if (!_socket.waitForReadyRead(RawSocketWaitMs)) return false;
            const QByteArray data = _socket.readAll();
            _reader.Feed(reinterpret_cast<const uint8_t *>(data.constData()),
                         static_cast<size_t>(data.size()));
        }
        return error.empty();
    }

    QTcpSocket _socket;
    bool _connected = false;
    peer::FrameReader _reader{peer::MaxFrameSize};
};

// The layers above: a session on the loopback interface, the phase layer's advance played by
// turning the side to move when asked, and the calls of the turn services recorded.
class SessionLayer : public ModemMenu
{
public:
    using ModemMenu::ModemMenu;
    using ModemMenu::SetMode;
    using ModemMenu::SetPhaseEndBound;

    void ConfigureSession(XCPeerDP &session) override
    {
        KeepOnLoopback(session, _port);
        if (_admission_ms >= 0) session.SetAdmissionTimeout(_admission_ms);
        // Started once already: the layer's own start of it then fails.
        if (_started_before) {
            EXPECT_TRUE(session.Initialize());
        }
    }
    void StartTurnTimer() override {}
    void ReadTimer(const modem::TimerFields &fields) override
    {
        _calls.push_back("ReadTimer " + std::to_string(fields._minutes));
    }
    // The phase layer's part: once the layer below lets the advance go on, the phase changes
    // (the side to move turns, or the next phase of the turn comes, when asked), the new
    // phase is taken up and the status line shows its title.
    bool AdvanceNext(bool confirm) override
    {
        const bool done = ModemMenu::AdvanceNext(confirm);
        if (!done) return false;
        _calls.emplace_back("AdvanceNext");
        if (_turn_on_advance) Engine()->SetSide(1 - Engine()->CurrentSide());
        // Four phases a side, as a battle played in phases goes.
        if (_next_on_advance)
            EXPECT_TRUE(Engine()->Phase::Next(Engine()->_pdata._first_side, 20, true, false));
        (void)NewPhase();
        ShowTitle();
        return done;
    }
    bool CheckStartup() override { return true; }

    uint16_t _port = 0;
    int _admission_ms = -1; // the layer's own unless set
    bool _started_before = false;
    bool _turn_on_advance = false;
    bool _next_on_advance = false;
    std::vector<std::string> _calls;
};

// The phase layer on a loopback session, for Next as a player of a network game.
class PhaseSessionLayer : public LoopbackLayer<PhaseMenu>
{
public:
    using LoopbackLayer::LoopbackLayer;

    void StartTurnTimer() override {}
    void RequestAI(AIRequest request) override
    {
        _ai_requests.push_back(request);
        PhaseMenu::RequestAI(request);
    }

    std::vector<AIRequest> _ai_requests;
};

class ModemSession : public FrameTest
{
protected:
    ModemSession()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        _first_paint = true;
        _test_mode = false;
        WriteOption("intro", 0);
        _window = std::make_unique<SessionLayer>(false, 1);
        // A battle of the game's files, so that its whole state reads on another computer.
        EXPECT_TRUE(OpenSampleBattle());
        EXPECT_TRUE(_window->Create());
        _window->resize(1000, 700);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        _window.reset();
        FrameTest::TearDown();
    }

    Control &Engine() const { return *_window->Engine(); }

    // The sample battle as File > New opens it, both sides played by hand.
    [[nodiscard]] bool OpenSampleBattle() const
    {
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {0, 0};
        const bool fogs[2] = {false, false};
        return Engine().New("main.scn", report, arrivals, releases, hexes, modes, fogs);
    }
    QString Status() const { return _window->StatusBar()->PaneText(0); }

    void AnswerPlayerDialog(const char *name, bool same_side)
    {
        SetDialogHook("PlayerDialog", [name, same_side](QDialog &dialog) {
            EXPECT_TRUE(SetControlText(&dialog, 101, QString::fromLatin1(name)));
            (void)SetControlCheck(&dialog, 102, same_side);
            return IDOK;
        });
    }

    // The address dialog of a caller answered with the address.
    static void AnswerAddressDialog(const std::string &address)
    {
        SetDialogHook("IPAddressDialog", [address](QDialog &dialog) {
            EXPECT_TRUE(SetControlText(&dialog, 1001, QString::fromStdString(address)));
            return IDOK;
        });
    }

    // The window joins the scripted host through Modes > "Direct-Play Caller" as "Guest", on the
    // host's side or the other.
    void JoinAs(ModemMenu &window, LoopbackPeer &host, const char *host_name, bool same_side)
    {
        ASSERT_TRUE(host.Host(host_name));
        AnswerPlayerDialog("Guest", same_side);
        AnswerAddressDialog("127.0.0.1:" + std::to_string(host._session.ListenPort()));
        ASSERT_TRUE(window.Commands().Run(ModemMenu::CallerCommand));
        ASSERT_EQ(window.Mode(), ModeCaller);
    }

    void Host()
    {
        AnswerPlayerDialog("Hostess", true);
        ASSERT_TRUE(_window->Commands().Run(ModemMenu::HostCommand));
        ASSERT_EQ(_window->Mode(), ModeHost);
        ASSERT_NE(_window->Session(), nullptr);
    }

    uint16_t Port() const { return _window->Session()->ListenPort(); }

    // A scripted player who joins and says so, listed once the host has taken his join.
    void ListPlayer(LoopbackPeer &player, const char *name, int side)
    {
        ASSERT_TRUE(player.Join(name, Port()));
        player.Send("e" + std::to_string(player.Id()) + ' ' + std::to_string(side) + ' ' + name);
        ASSERT_TRUE(WaitFor([&] { return _window->Players().SideOf(player.Id()) == side; }));
    }

    static std::string Perms(const std::string &path)
    {
        struct stat info
        {};
        if (::stat(path.c_str(), &info) != 0) return "missing";
        std::ostringstream out;
        out << std::oct << (info.st_mode & 0777);
        return out.str();
    }

    static std::string FileText(const std::string &path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::unique_ptr<SessionLayer> _window;
};

TEST_F(ModemSession, TheHostTakesAJoinerAndRefusesWhatOnlyTheHostMaySend)
{
    SessionLayer &w = *_window;
    Host();
    const unsigned host_id = w.LocalId();
    EXPECT_TRUE(w.IsCommander(0));
    EXPECT_EQ(w.Players().Side(0).Count(), 1);
    const std::string state = modem::Texts(Engine()).All(0).front();

    LoopbackPeer rebel;
    ASSERT_TRUE(rebel.Join("Rebel", Port()));
    // The newcomer gets the battle, then every player with his organisations.
    ASSERT_TRUE(WaitFor([&] { return !rebel.With('t').empty(); }));
    EXPECT_EQ(Status(), "Player 'Rebel' has joined the game");
    // A name is shown as it is, never taken for markup.
    const QList<QLabel *> labels = w.StatusBar()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel *label) {
        return label->text() == Status() && label->textFormat() == Qt::PlainText;
    }));
    ASSERT_FALSE(rebel._texts.empty());
    EXPECT_EQ(rebel._texts.front().second, state);
    EXPECT_TRUE(rebel.Has("d0 " + std::to_string(host_id) + " Hostess"));
    EXPECT_EQ(rebel.With('t').front().rfind("t0 " + std::to_string(host_id) + ' ', 0), 0U);

    // A join that names another id than the session's id of its sender is someone else's, said in
    // another session or by another peer: refused. His own is taken; a second one moves nobody.
    rebel.Send("e999 1 Rebel");
    rebel.Send("e" + std::to_string(rebel.Id()) + " 1 Rebel");
    ASSERT_TRUE(WaitFor([&] { return w.Players().SideOf(rebel.Id()) == 1; }));
    EXPECT_EQ(w.Players().SideOf(999), -1);
    ASSERT_TRUE(WaitFor([&] { return rebel.Has("d1 " + std::to_string(rebel.Id()) + " Rebel"); }));
    rebel.Send("e" + std::to_string(rebel.Id()) + " 0 Rebel");
    ASSERT_TRUE(WaitFor([&] {
        return ErrorLog().find("message 'e' from player " + std::to_string(rebel.Id()) +
                               " refused: he has joined the game already") != std::string::npos;
    }));
    EXPECT_EQ(w.Players().SideOf(rebel.Id()), 1);
    EXPECT_NE(ErrorLog().find("refused: it names another player's id"), std::string::npos);
    // The player is told once that messages were refused; the rest goes to the error log.
    EXPECT_EQ(Status(), QString::fromLatin1(ModemMenu::RejectNotice));

    // Membership and promotion are the host's; a done mark names its sender only.
    w.StatusBar()->SetPaneText(0, "");
    rebel.Send("d0 77 Evil");
    rebel.Send("y1 0");
    rebel.Send("j999");
    rebel.Send("j" + std::to_string(rebel.Id()));
    ASSERT_TRUE(WaitFor([&] {
        const MultiPlayer *entry = w.Players().Find(1, rebel.Id());
        return entry != nullptr && entry->IsDone();
    }));
    EXPECT_EQ(w.Players().SideOf(77), -1);
    EXPECT_TRUE(w.IsCommander(0));
    EXPECT_EQ(Status(), "");
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("message 'd' from player " + std::to_string(rebel.Id()) + " refused"),
              std::string::npos);
    EXPECT_NE(log.find("message 'y'"), std::string::npos);
    EXPECT_NE(log.find("message 'j'"), std::string::npos);

    // The same command leaves the mode and the session.
    w.SetModifiedFlag(false);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::HostCommand));
    EXPECT_EQ(w.Mode(), ModeOff);
    EXPECT_EQ(w.Session(), nullptr);
}

TEST_F(ModemSession, ABattleMessageOfTheSideNotToMoveWaitsForTheNextAdvance)
{
    SessionLayer &w = *_window;
    Host();
    // The Rebels' Commander; a Union player and a second Rebel, each holding an organisation.
    LoopbackPeer rebel;
    LoopbackPeer ally;
    LoopbackPeer second;
    ListPlayer(rebel, "Rebel", 1);
    ListPlayer(ally, "Ally", 0);
    ListPlayer(second, "Second", 1);
    for (const auto &[peer, side] : {std::pair{&ally, 0}, std::pair{&second, 1}}) {
        const List<Item *> tops = MultiPlayers::SideTopOrganizations(Engine()._ob, side);
        ASSERT_GT(tops.Count(), 0);
        ASSERT_TRUE(w.Players().SetAssignments(side, peer->Id(), {tops.Get(1)->_value}));
    }
    Engine().SetSide(1);
    Objective &objective = Engine()._objectives[1][1];
    objective._value = {0, 0};

    // The phase ends here once every Rebel has said he has seen its end: the Commander by his
    // advance, the second Rebel by his word.
    const auto ended = [&] {
        second.Send(modem::PhaseEndedText(modem::CurrentPhaseMark(Engine())));
    };
    // Still not the Union's turn when tried again after the advance: dropped.
    ally.Send("b1 1 3");
    ASSERT_TRUE(WaitFor([&] { return w.SetAsideCount() == 1; }));
    EXPECT_EQ(objective._value[0], 0);
    rebel.Send("p");
    ASSERT_TRUE(WaitFor([&] { return w.IsEndingPhase(); }));
    EXPECT_TRUE(w._calls.empty());
    ended();
    ASSERT_TRUE(WaitFor([&] { return !w._calls.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return w.SetAsideCount() == 0; }));
    EXPECT_EQ(objective._value[0], 0);

    // The Union's turn after the advance: applied then, in the order sent, while the Rebels'
    // texts went on meanwhile.
    w._turn_on_advance = true;
    ally.Send("b1 1 3");
    ally.Send("b1 1 2");
    ASSERT_TRUE(WaitFor([&] { return w.SetAsideCount() == 2; }));
    second.Send("b1 1 1");
    ASSERT_TRUE(WaitFor([&] { return objective._value[0] == 1; }));
    rebel.Send("p");
    ended();
    ASSERT_TRUE(WaitFor([&] { return w.SetAsideCount() == 0 && objective._value[0] != 1; }));
    EXPECT_EQ(Engine().CurrentSide(), 0);
    EXPECT_EQ(objective._value[0], 2);
}

// A text set aside never holds up its sender's texts that may be taken now, and it waits only
// for the next phase change this computer makes, its own advance included.
TEST_F(ModemSession, ATextSetAsideWaitsForTheHostsOwnAdvanceAndHoldsBackNothingElse)
{
    SessionLayer &w = *_window;
    Host();
    LoopbackPeer rebel;
    LoopbackPeer second;
    ListPlayer(rebel, "Rebel", 1);
    ListPlayer(second, "Second", 1);
    const List<Item *> tops = MultiPlayers::SideTopOrganizations(Engine()._ob, 1);
    ASSERT_GT(tops.Count(), 0);
    ASSERT_TRUE(w.Players().SetAssignments(1, second.Id(), {tops.Get(1)->_value}));
    Objective &objective = Engine()._objectives[1][1];
    objective._value = {0, 0};
    ASSERT_EQ(Engine().CurrentSide(), 0);

    // In the Union's phase the second Rebel's battle message waits; his chat line does not.
    second.Send("b1 1 3");
    ASSERT_TRUE(WaitFor([&] { return w.SetAsideCount() == 1; }));
    second.Send(modem::Texts::Chat(false, false, "after the held one"));
    ASSERT_TRUE(WaitFor([&] {
        return w.Chat() != nullptr && w.Chat()->LogText().find("after the held one") !=
                                          std::string::npos;
    }));
    EXPECT_EQ(w.SetAsideCount(), 1U);

    // The host ends the Union's phase itself: the message is tried at once in the Rebels'
    // phase, and the second Rebel's next one is taken as it comes.
    w._turn_on_advance = true;
    ASSERT_TRUE(w.AdvanceNext(true));
    EXPECT_EQ(Engine().CurrentSide(), 1);
    ASSERT_TRUE(WaitFor([&] { return w.SetAsideCount() == 0 && objective._value[0] == 3; }));
    second.Send("b1 1 5");
    ASSERT_TRUE(WaitFor([&] { return objective._value[0] == 5; }));
    EXPECT_EQ(w.SetAsideCount(), 0U);
    ASSERT_TRUE(WaitFor([&] { return rebel.Has("p"); }));
}

TEST_F(ModemSession, ACallerAppliesTextsThatArriveDuringTheKeyDialogAfterItInOrder)
{
    SessionLayer &w = *_window;
    const std::string state = modem::Texts(Engine()).All(0).front();
    LoopbackPeer host;
    ASSERT_NO_FATAL_FAILURE(JoinAs(w, host, "Boss", false));
    EXPECT_EQ(w.Side(), 1);
    const std::string join = "e" + std::to_string(w.LocalId()) + " 1 Guest";
    ASSERT_TRUE(WaitFor([&] { return host.Has(join); }));

    std::vector<std::string> during;
    bool arrived = false;
    SetDialogHook("KeyDialog", [&](QDialog &dialog) {
        host.Send("A5");
        host.Send("A7");
        arrived = WaitFor([&] { return w.PendingCount() == 2; });
        during = w._calls;
        EXPECT_TRUE(SetControlText(&dialog, 101, "Secret"));
        return IDOK;
    });
    host.Send(state);
    host.Send("d1 " + std::to_string(w.LocalId()) + " Guest");
    ASSERT_TRUE(WaitFor([&] { return host.Has("kSecret"); }));
    ASSERT_TRUE(WaitFor([&] { return w._calls.size() == 2; }));
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(during.empty());
    EXPECT_EQ(w._calls, (std::vector<std::string>{"ReadTimer 5", "ReadTimer 7"}));
    EXPECT_NE(_boxes.find("You are the Commander for your side"), std::string::npos);
    EXPECT_EQ(w.Key(), "Secret");
    EXPECT_TRUE(w.IsCommander(1));
    // The host's battle was taken whole, from the caller's side.
    EXPECT_EQ(ErrorLog().find("refused"), std::string::npos);
    EXPECT_EQ(w.Side(), 1);

    // A caller leaves without the save question.
    w.SetModifiedFlag(true);
    _boxes.clear();
    ASSERT_TRUE(w.Commands().Run(ModemMenu::CallerCommand));
    EXPECT_EQ(w.Mode(), ModeOff);
    EXPECT_EQ(w.Session(), nullptr);
    EXPECT_EQ(_boxes, "");
}

TEST_F(ModemSession, FailuresToHostOrJoinLeaveNoSessionAndTheModeAsItWas)
{
    SessionLayer &w = *_window;
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    w._port = taken.serverPort();
    AnswerPlayerDialog("Hostess", true);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::HostCommand));
    EXPECT_EQ(w.Mode(), ModeOff);
    EXPECT_EQ(w.Session(), nullptr);
    EXPECT_NE(_boxes.find("Error establishing system as host"), std::string::npos);

    // Nobody hosts at the address.
    w._port = 0;
    _boxes.clear();
    const std::string address = "127.0.0.1:" + std::to_string(taken.serverPort());
    taken.close();
    AnswerAddressDialog(address);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::CallerCommand));
    EXPECT_EQ(w.Mode(), ModeOff);
    EXPECT_EQ(w.Session(), nullptr);
    EXPECT_NE(_boxes.find("Error establishing system as caller"), std::string::npos);
    EXPECT_NE(ErrorLog().find("[ERROR ID 900]"), std::string::npos);

    // Cancel in the player dialog: nothing at all.
    _boxes.clear();
    SetDialogHook("PlayerDialog", [](QDialog &) { return IDCANCEL; });
    ASSERT_TRUE(w.Commands().Run(ModemMenu::HostCommand));
    EXPECT_EQ(w.Mode(), ModeOff);
    EXPECT_EQ(_boxes, "");
    EXPECT_EQ(w.Session(), nullptr);
}

TEST_F(ModemSession, EmailAndHotSeatKeepTheirLogForTheOwnerOnly)
{
    SessionLayer &w = *_window;
    std::filesystem::create_directories("Saves");
    {
        std::ofstream old("Saves/pbemail.yyy");
        old << "an old turn|\n";
    }
    ::chmod("Saves/pbemail.yyy", 0644);
    w.SetModifiedFlag(false);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::EmailCommand));
    ASSERT_EQ(w.Mode(), ModeEmail);
    EXPECT_EQ(w.Side(), 0);
    EXPECT_EQ(Perms("Saves/pbemail.yyy"), "600");
    w.ModemNewPhase();
    EXPECT_EQ(FileText("Saves/pbemail.yyy"), "C" + std::to_string(Engine()._weather) + "|\n");

    // A new scenario starts the log afresh, owner-only again.
    w.ModemNew();
    EXPECT_EQ(FileText("Saves/pbemail.yyy"), "");
    EXPECT_EQ(Perms("Saves/pbemail.yyy"), "600");

    // The same command leaves; hot-seat then refuses a recording and the record command does not
    // end it.
    w.SetModifiedFlag(false);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::EmailCommand));
    EXPECT_EQ(w.Mode(), ModeOff);
    EXPECT_EQ(w.Log(), nullptr);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::HotSeatCommand));
    ASSERT_EQ(w.Mode(), ModeHotSeat);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::RecordCommand));
    EXPECT_NE(_boxes.find("Must toggle special modes off before starting Record"),
              std::string::npos);
    EXPECT_EQ(w.Mode(), ModeHotSeat);

    // Entering e-mail play from hot-seat leaves hot-seat first.
    ASSERT_TRUE(w.Commands().Run(ModemMenu::EmailCommand));
    EXPECT_EQ(w.Mode(), ModeEmail);
    w.SetModifiedFlag(false);
    EXPECT_TRUE(w.ModemOff());
    EXPECT_EQ(w.Mode(), ModeOff);

    // A log that cannot be made keeps the mode.
    std::filesystem::remove("Saves/pbemail.yyy");
    std::filesystem::create_directories("Saves/pbemail.yyy/blocked");
    _boxes.clear();
    ASSERT_TRUE(w.Commands().Run(ModemMenu::HotSeatCommand));
    EXPECT_EQ(w.Mode(), ModeOff);
    EXPECT_NE(_boxes.find("Error opening log file: " +
                          (std::filesystem::current_path() / "Saves/pbemail.yyy").string()),
              std::string::npos)
        << _boxes;
    std::filesystem::remove_all("Saves/pbemail.yyy");
}

TEST_F(ModemSession, RecordStopsInItsModeAndAFailedWriteNamesTheLogsOwnFile)
{
    SessionLayer &w = *_window;
    // Off and without a session there is nothing to close.
    w.ModemClose();
    EXPECT_EQ(w.Mode(), ModeOff);

    w.SetMode(ModeRecord);
    auto record = std::make_unique<std::stringstream>();
    record->setstate(std::ios::badbit);
    w.SetLog(std::move(record), "Saves/battle.btr");
    w.ModemNewPhase();
    EXPECT_NE(_boxes.find("Saves/battle.btr file write error"), std::string::npos);
    EXPECT_EQ(_boxes.find("pbemail"), std::string::npos);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::RecordCommand));
    EXPECT_EQ(w.Mode(), ModeOff);
    EXPECT_EQ(w.Log(), nullptr);

    // The players' dialog needs a session.
    ASSERT_TRUE(w.Commands().Run(ModemMenu::MultiCommand));
    EXPECT_EQ(Status(), "Multi-Player dialog only available under network play");
}

TEST_F(ModemSession, ASessionThatCannotStartSaysSoLeavesNoSessionAndKeepsTheMode)
{
    SessionLayer &w = *_window;
    w._started_before = true;
    AnswerPlayerDialog("Player", true);
    AnswerAddressDialog("127.0.0.1:1");
    for (const int command : {ModemMenu::HostCommand, ModemMenu::CallerCommand}) {
        SCOPED_TRACE(command);
        _boxes.clear();
        const std::string log_before = ErrorLog();
        ASSERT_TRUE(w.Commands().Run(command));
        EXPECT_EQ(w.Mode(), ModeOff);
        EXPECT_EQ(w.Session(), nullptr);
        EXPECT_NE(_boxes.find(ModemMenu::InitError), std::string::npos) << _boxes;
        // The step that failed is named, not a later one.
        EXPECT_EQ(_boxes.find(ModemMenu::HostError), std::string::npos) << _boxes;
        EXPECT_EQ(_boxes.find(ModemMenu::CallerError), std::string::npos) << _boxes;
        const std::string log = ErrorLog().substr(log_before.size());
        EXPECT_NE(log.find(ModemMenu::InitError), std::string::npos) << log;
        EXPECT_NE(log.find("[ERROR ID 900]"), std::string::npos) << log;
        EXPECT_EQ(w.Players().Side(0).Count() + w.Players().Side(1).Count(), 0);
    }
    // Nothing was left behind: the next start works.
    w._started_before = false;
    _boxes.clear();
    ASSERT_TRUE(w.Commands().Run(ModemMenu::HostCommand));
    EXPECT_EQ(w.Mode(), ModeHost);
    EXPECT_NE(w.Session(), nullptr);
    EXPECT_EQ(_boxes, "");
}

TEST_F(ModemSession, NextMarksAPlayerWhoIsNotTheCommanderDoneAndTheCommanderAdvances)
{
    // The phase layer joins a scripted host on the host's side, as its second player.
    _window.reset();
    PhaseSessionLayer w(false, 0);
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {0, 0};
    const bool fogs[2] = {false, false};
    ASSERT_TRUE(w.Engine()->New("main.scn", report, arrivals, releases, hexes, modes, fogs));
    ASSERT_TRUE(w.Create());
    ASSERT_TRUE(SetOption<bool>("ask", false));
    SetDialogHook(AnyDialog, [](QDialog &) { return IDOK; });
    SetDialogHook(ArrivedDialog::TemplateName, [](QDialog &) { return IDCANCEL; });
    Control &engine = *w.Engine();
    engine.SetSide(0);
    engine.SetPhase(MovementPhase);
    const std::string state = modem::Texts(engine).All(0).front();

    LoopbackPeer host;
    ASSERT_NO_FATAL_FAILURE(JoinAs(w, host, "Boss", true));
    ASSERT_EQ(w.Side(), 0);
    const unsigned own = w.LocalId();
    const std::string join = "e" + std::to_string(own) + " 0 Guest";
    ASSERT_TRUE(WaitFor([&] { return host.Has(join); }));
    host.Send(state);
    host.Send("d0 " + std::to_string(host.Id()) + " Boss");
    host.Send("d0 " + std::to_string(own) + " Guest");
    ASSERT_TRUE(WaitFor([&] { return w.Players().Find(0, own) != nullptr; }));
    ASSERT_FALSE(w.IsCommander(0));
    ASSERT_TRUE(w.HasLocalControl());
    const auto now = [&] {
        return std::make_tuple(engine.CurrentSide(), engine.CurrentPhase(),
                               static_cast<const Phase &>(engine).Turn());
    };
    const auto before = now();

    // Not the Commander: Next marks him done and tells the others; the phase stays.
    w._ai_requests.clear();
    ASSERT_TRUE(w.Commands().Run(PhaseMenu::NextTurnCommand));
    const std::string done = "j" + std::to_string(own);
    ASSERT_TRUE(WaitFor([&] { return host.Has(done); }));
    const MultiPlayer *entry = w.Players().Find(0, own);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsDone());
    EXPECT_FALSE(w.Players().Find(0, host.Id())->IsDone());
    EXPECT_EQ(now(), before);
    EXPECT_TRUE(w._ai_requests.empty());
    EXPECT_TRUE(host.With('p').empty());

    // Promoted to Commander, the same Next ends the phase and tells the others at once; the
    // phase changes here once the other Union player has said he has seen its end, and nothing
    // more is done in it meanwhile.
    host.Send("y2 0");
    ASSERT_TRUE(WaitFor([&] { return w.IsCommander(0); }));
    ASSERT_TRUE(w.Commands().Run(PhaseMenu::NextTurnCommand));
    ASSERT_TRUE(WaitFor([&] { return !host.With('p').empty(); }));
    EXPECT_EQ(now(), before);
    EXPECT_TRUE(w.IsEndingPhase());
    EXPECT_FALSE(w.HasLocalControl());
    EXPECT_EQ(w.StatusBar()->PaneText(0), ModemMenu::PhaseEndWait);
    host.Send(modem::PhaseEndedText({std::get<2>(before), std::get<1>(before),
                                     std::get<0>(before)}));
    ASSERT_TRUE(WaitFor([&] { return now() != before; }));
    EXPECT_FALSE(w.IsEndingPhase());
    EXPECT_EQ(host.With('p').size(), 1U);
    EXPECT_EQ(std::count(host._texts.begin(), host._texts.end(), std::make_pair(own, done)), 1);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::CallerCommand));
    EXPECT_EQ(w.Session(), nullptr);
}

// ---- peers that would crash, stall or take over the host

class ModemSessionGuard : public ModemSession
{
protected:
    // Every text sent before it has been applied: the player's chat line is in the host's log.
    void Settle(LoopbackPeer &player, const std::string &marker)
    {
        player.Send(modem::Texts::Chat(false, false, marker));
        ASSERT_TRUE(WaitFor([&] {
            return _window->Chat() != nullptr &&
                   _window->Chat()->LogText().find(marker) != std::string::npos &&
                   _window->PendingCount() == 0;
        }));
    }

    std::string NewLog(size_t before) const { return ErrorLog().substr(before); }

    static size_t Lines(const std::string &text, const std::string &part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

// Players of the Rebels played in process: listed by the host's window as real joiners are, and
// leaving as the session would report it.
std::vector<unsigned> FeedPlayers(SessionLayer &w, int count)
{
    std::vector<unsigned> ids;
    for (int i = 0; i < count; ++i) {
        const unsigned id = w.LocalId() + 100 + static_cast<unsigned>(i);
        const std::string name = "Fed" + std::to_string(i + 1);
        w.Session()->FeedJoined(id, name);
        const std::string join = modem::Texts::Join(id, 1, name);
        std::vector<char> text(join.begin(), join.end());
        text.push_back('\0');
        EXPECT_TRUE(w.Session()->FeedText(std::move(text), id));
        ids.push_back(id);
    }
    EXPECT_TRUE(WaitFor([&] { return w.Players().Side(1).Count() == count; }));
    return ids;
}

// While the box of the first leave is up, as a player reads it, the others leave: each is told in
// a box of its own once the one before is closed, never one inside another; a few at most, the
// rest on the status line.
TEST_F(ModemSessionGuard, NewsOfTheSessionWaitsForTheBoxUpAndFollowsItAFewBoxesAtMost)
{
    SessionLayer &w = *_window;
    Host();
    constexpr int Players = ModemMenu::MaxNewsBoxesAfterBox + 3;
    const std::vector<unsigned> ids = FeedPlayers(w, Players);
    int depth = 0;
    int deepest = 0;
    std::vector<std::string> shown;
    SetMessageBoxHook([&](const char *text, const char *, int) {
        shown.emplace_back(text);
        deepest = std::max(deepest, ++depth);
        if (shown.size() == 1) {
            for (size_t i = 1; i < ids.size(); ++i)
                w.Session()->FeedLeft(ids[i]);
            (void)WaitFor([&] { return w.PendingCount() == ids.size() - 1; });
        }
        --depth;
        return IDOK;
    });
    w.Session()->FeedLeft(ids.front());
    ASSERT_TRUE(WaitFor([&] {
        return w.Players().Side(1).Count() == 0 && w.PendingCount() == 0 && !w.IsNewsBoxUp();
    }));
    EXPECT_EQ(deepest, 1);
    std::vector<std::string> boxes;
    for (int i = 1; i <= 1 + ModemMenu::MaxNewsBoxesAfterBox; ++i)
        boxes.push_back("Player 'Fed" + std::to_string(i) + "' has left the game");
    EXPECT_EQ(shown, boxes);
    // The rest of the storm is on the status line, the last of it showing.
    EXPECT_EQ(Status(), QString("Player 'Fed%1' has left the game").arg(Players));
}

// Waits as a box the player reads does, the session's news delivered to the window meanwhile,
// until the condition holds; false when it never did.
bool WhileModal(QObject &window, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        QCoreApplication::sendPostedEvents(&window);
        if (done()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The host's program ends while the caller plays on its side: the caller is told that the host
// left, that he now commands the side and that he is now the host, each in a box of its own, one
// after the other, as a player closes them.
TEST_F(ModemSessionGuard, ACallerWhoseHostLeavesIsToldInBoxesOneAfterTheOther)
{
    SessionLayer &w = *_window;
    LoopbackPeer host;
    ASSERT_NO_FATAL_FAILURE(JoinAs(w, host, "Host", true));
    host.Send(modem::Texts::Player(0, host.Id(), "Host"));
    host.Send(modem::Texts::Player(0, w.LocalId(), "Guest"));
    ASSERT_TRUE(WaitFor([&] { return w.Players().Side(0).Count() == 2; }));

    int depth = 0;
    int deepest = 0;
    std::vector<std::string> shown;
    SetMessageBoxHook([&](const char *text, const char *, int) {
        shown.emplace_back(text);
        deepest = std::max(deepest, ++depth);
        // The player reads the first box while the session hands the host's part over.
        if (shown.size() == 1) {
            EXPECT_TRUE(WhileModal(w, [&] { return w.PendingCount() > 0; }));
        }
        --depth;
        return IDOK;
    });
    host._session.Close();
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 3 && !w.IsNewsBoxUp(); }));
    EXPECT_EQ(shown, (std::vector<std::string>{"Player 'Host' has left the game",
                                               "You are the Commander for your side",
                                               ModemMenu::NewHostText}));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(w.Mode(), ModeHost);
}

TEST_F(ModemSessionGuard, AStormOfJoinsThatLeaveAgainShowsNoBoxAndLogsWithinItsBudget)
{
    SessionLayer &w = *_window;
    Host();
    LoopbackPeer ally;
    ListPlayer(ally, "Ally", 0);
    const size_t log_before = ErrorLog().size();
    constexpr int Loops = 60;
    std::vector<unsigned> ids;
    for (int i = 0; i < Loops; ++i) {
        RawJoiner raw(Port());
        const unsigned id = raw.Join("Storm");
        ASSERT_NE(id, 0U);
        ids.push_back(id);
        raw.Leave();
    }
    // The session has seen every one leave; the ally's line comes after the news of it.
    ASSERT_TRUE(WaitFor([&] {
        return std::none_of(ids.begin(), ids.end(),
                            [&](unsigned id) { return w.Session()->IsMember(id); });
    }));
    Settle(ally, "Ally: still here");
    EXPECT_EQ(_boxes, "");
    const std::string log = NewLog(log_before);
    EXPECT_LE(Lines(log, "left without having played"),
              static_cast<size_t>(ModemMenu::LogLinesPerPeriod));
    EXPECT_EQ(w.Players().Side(0).Count(), 2);
    EXPECT_EQ(w.Players().Side(1).Count(), 0);
}

TEST_F(ModemSessionGuard, JoinsThatNeverBecomePlayersCannotHoldTheSeats)
{
    SessionLayer &w = *_window;
    // Long enough for the real player's join to be said on a loaded machine.
    w._admission_ms = 8000;
    Host();
    std::vector<std::unique_ptr<RawJoiner>> silent;
    for (size_t i = 1; i < peer::MaxPlayers; ++i) {
        silent.push_back(std::make_unique<RawJoiner>(Port()));
        EXPECT_NE(silent.back()->Join("Silent"), 0U);
    }
    // A real player still finds a seat, and joins though some of them take no links.
    LoopbackPeer player;
    ListPlayer(player, "Player", 1);
    // Those that said nothing have gone by their admission time, unseen by the player.
    ASSERT_TRUE(WaitFor([&] {
        for (unsigned id = w.LocalId() + 1; id < player.Id(); ++id)
            if (w.Session()->IsMember(id)) return false;
        return true;
    }));
    Settle(player, "Player: here");
    EXPECT_EQ(_boxes, "");
    EXPECT_EQ(w.Players().SideOf(player.Id()), 1);
    // Their going is in the error log, one by one or counted once the session closes.
    w.SetModifiedFlag(false);
    ASSERT_TRUE(w.Commands().Run(ModemMenu::HostCommand));
    const std::string log = ErrorLog();
    EXPECT_TRUE(log.find("sent nothing after joining") != std::string::npos ||
                log.find("more peers (not written one by one)") != std::string::npos);
    EXPECT_EQ(_boxes, "");
}

// ---- a phase end without a player's word

// The window is the second player of a scripted host, the Union's Commander; a scripted Union
// player who holds the First Division joins after it (and, when asked, another player before
// it, who then hosts once the host is gone). The window waits for the Union player's word at the
// host's advance.
class PhaseWord : public ModemSessionGuard
{
protected:
    static constexpr int BoundMs = 500;

    void Start(LoopbackPeer &host, LoopbackPeer &quiet, LoopbackPeer *first = nullptr)
    {
        SessionLayer &w = *_window;
        w.SetPhaseEndBound(BoundMs);
        w._turn_on_advance = true;
        Engine().SetSide(0);
        Engine()._objectives[1][1]._value = {0, 0};
        ASSERT_TRUE(host.Host("Boss"));
        if (first != nullptr) ASSERT_TRUE(first->Join("First", host.Port()));
        AnswerPlayerDialog("Guest", true);
        AnswerAddressDialog("127.0.0.1:" + std::to_string(host.Port()));
        ASSERT_TRUE(w.Commands().Run(ModemMenu::CallerCommand));
        ASSERT_EQ(w.Mode(), ModeCaller);
        ASSERT_TRUE(quiet.Join("Quiet", host.Port()));
        host.Send(modem::Texts::Player(0, host.Id(), "Boss"));
        if (first != nullptr) host.Send(modem::Texts::Player(0, first->Id(), "First"));
        host.Send(modem::Texts::Player(0, w.LocalId(), "Guest"));
        host.Send(modem::Texts::Player(0, quiet.Id(), "Quiet"));
        host.Send("t0 " + std::to_string(quiet.Id()) + " 1\n1.2");
        ASSERT_TRUE(WaitFor([&] {
            return w.CommandingPlayer(Engine()._ob.FindItem("1.2")) == quiet.Id();
        }));
        // His word of an earlier phase end, as every computer says at each: this computer counts
        // his texts from there, as the host does.
        quiet.Send(modem::PhaseEndedText({UnionPhase()._turn, 0, 1}));
        Settle(quiet, "counted from here");
        // The host's advance: the window waits for the Union player.
        _phase = UnionPhase();
        host.Send("p");
        ASSERT_TRUE(WaitFor([&] { return w.IsEndingPhase(); }));
    }

    modem::PhaseMark UnionPhase() const { return modem::CurrentPhaseMark(Engine()); }
    int Value() const { return Engine()._objectives[1][1]._value[0]; }
    bool Ended() const { return !_window->IsEndingPhase() && UnionPhase() != _phase; }

    // The Union player's objective values 1, 2, ... in turn.
    void Send(LoopbackPeer &quiet, int count)
    {
        for (int i = 0; i < count; ++i)
            quiet.Send("b1 1 " + std::to_string(++_sent));
    }

    std::string Word(const LoopbackPeer &quiet, size_t count) const
    {
        return modem::PhaseEndedWithoutText({_phase, quiet.Id(), count});
    }

    modem::PhaseMark _phase;
    int _sent = 0;
};

// The host's word cuts the Union player's texts where the host did, whatever came here before it:
// those before the cut are in the phase, the rest wait for his next.
struct CutCase
{
    const char *_name;
    int _held;      // his texts that came here before the host's word
    size_t _count;  // how many of them the host had
    int _after;     // his texts that come after the host's word
    int _value;     // the objective's value he set in the phase
    size_t _aside;  // his texts left for a phase of his side
    bool _too_late; // the rest of the phase's texts never came
};

void PrintTo(const CutCase &c, std::ostream *os) { *os << c._name; }

const CutCase CutCases[] = {
    {"MoreCameHereThanTheHostHad", 2, 1, 0, 1, 1, false},
    {"TheHostHadMoreThanCameHere", 1, 2, 1, 2, 0, false},
    {"NoneInThePhase", 1, 0, 0, 0, 1, false},
    {"TheRestNeverCome", 1, 3, 0, 1, 0, true},
};

class PhaseWordCut : public PhaseWord, public ::testing::WithParamInterface<CutCase>
{};

TEST_P(PhaseWordCut, TheHostsWordCutsHisTextsWhereTheHostDid)
{
    const CutCase &c = GetParam();
    SessionLayer &w = *_window;
    LoopbackPeer host;
    LoopbackPeer quiet;
    ASSERT_NO_FATAL_FAILURE(Start(host, quiet));
    // While the window waits for his word, what he sends is held: it may belong to either phase.
    Send(quiet, c._held);
    ASSERT_TRUE(WaitFor([&] { return w.HeldCount() == static_cast<size_t>(c._held); }));
    EXPECT_EQ(Value(), 0);
    const size_t log_before = ErrorLog().size();
    host.Send(Word(quiet, c._count));
    if (c._after > 0) {
        // The cut waits for his texts that reached the host before its word.
        Settle(host, "the host's word is in");
        EXPECT_TRUE(w.IsEndingPhase());
        Send(quiet, c._after);
    }
    ASSERT_TRUE(WaitFor([&] { return Ended(); })) << ErrorLog();
    EXPECT_EQ(Value(), c._value);
    EXPECT_EQ(w.SetAsideCount(), c._aside);
    EXPECT_EQ(w.HeldCount(), 0U);
    EXPECT_EQ(Status(), "Player 'Quiet' has not ended the phase: it ends without him");
    const std::string log = NewLog(log_before);
    EXPECT_NE(log.find("ended by the host without player " + std::to_string(quiet.Id()) +
                       " ('Quiet')"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("not all of player") != std::string::npos, c._too_late) << log;
    EXPECT_GE(w.Players().SideOf(quiet.Id()), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PhaseWordCut, ::testing::ValuesIn(CutCases),
                         [](const auto &info) { return std::string(info.param._name); });

// The host leaves while the window waits: the window hosts now, and ends the phase itself
// without the silent player once its own wait has lasted the bound.
TEST_F(PhaseWord, TheHostLeavingDuringTheWaitLeavesTheNewHostToEndIt)
{
    SessionLayer &w = *_window;
    LoopbackPeer host;
    LoopbackPeer quiet;
    ASSERT_NO_FATAL_FAILURE(Start(host, quiet));
    Send(quiet, 1);
    ASSERT_TRUE(WaitFor([&] { return w.HeldCount() == 1; }));
    host._session.Close();
    ASSERT_TRUE(WaitFor([&] { return Ended(); })) << ErrorLog();
    EXPECT_EQ(w.Mode(), ModeHost);
    // The silent player is told, with the one text of his the window had.
    EXPECT_TRUE(WaitFor([&] { return quiet.Has(Word(quiet, 1)); }));
    EXPECT_EQ(Value(), 1);
    EXPECT_NE(ErrorLog().find("ended without player " + std::to_string(quiet.Id()) +
                              " ('Quiet'): no word from him within 0.5 s"),
              std::string::npos);
    EXPECT_GE(w.Players().SideOf(quiet.Id()), 0);
}

// The player who hosts once the host is gone says the phase ended before the window knows him as
// the host: his word waits for the news, and is taken then; a word of the silent player himself,
// never the host, is refused then.
TEST_F(PhaseWord, AWordOfTheNextHostWaitsForTheNewsThatHeHosts)
{
    SessionLayer &w = *_window;
    LoopbackPeer host;
    LoopbackPeer quiet;
    LoopbackPeer next;
    ASSERT_NO_FATAL_FAILURE(Start(host, quiet, &next));
    quiet.Send(Word(quiet, 0));
    next.Send(Word(quiet, 0));
    ASSERT_TRUE(WaitFor([&] { return w.KeptCount() == 2; }));
    EXPECT_TRUE(w.IsEndingPhase());
    const size_t log_before = ErrorLog().size();
    host._session.Close();
    ASSERT_TRUE(WaitFor([&] { return Ended(); })) << ErrorLog();
    EXPECT_EQ(w.Mode(), ModeCaller);
    EXPECT_EQ(w.KeptCount(), 0U);
    const std::string log = NewLog(log_before);
    EXPECT_NE(log.find("message 'Q' from player " + std::to_string(quiet.Id()) +
                       " refused: only the host sends it"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ended by the host without player " + std::to_string(quiet.Id())),
              std::string::npos);
}

// The host's wait for a silent player ends at its bound even while a box of the session is up
// there, as a player reads it: the others are told at once, and the host takes its own word once
// the box is closed.
TEST_F(ModemSessionGuard, TheHostEndsThePhaseWithoutASilentPlayerWhileABoxIsUp)
{
    SessionLayer &w = *_window;
    Host();
    w.SetPhaseEndBound(500);
    w._turn_on_advance = true;
    LoopbackPeer quiet;
    LoopbackPeer leaver;
    ListPlayer(quiet, "Quiet", 0);
    ListPlayer(leaver, "Leaver", 1);
    ASSERT_TRUE(w.Players().SetAssignments(0, quiet.Id(), {Engine()._ob.FindItem("1.2")}));
    const modem::PhaseMark union_phase = modem::CurrentPhaseMark(Engine());
    ASSERT_FALSE(w.AdvanceNext(true));
    ASSERT_TRUE(w.IsEndingPhase());
    const std::string word = modem::PhaseEndedWithoutText({union_phase, quiet.Id(), 1});
    bool told_during_box = false;
    SetMessageBoxHook([&](const char *, const char *, int) {
        told_during_box = WhileModal(w, [&] { return quiet.Has(word); });
        EXPECT_TRUE(w.IsEndingPhase());
        return IDOK;
    });
    leaver._session.Close();
    ASSERT_TRUE(WaitFor([&] { return !w.IsEndingPhase() && !w.IsNewsBoxUp(); })) << ErrorLog();
    EXPECT_TRUE(told_during_box);
    EXPECT_NE(modem::CurrentPhaseMark(Engine()), union_phase);
    EXPECT_EQ(quiet.With('Q'), std::vector<std::string>{word});
    EXPECT_GE(w.Players().SideOf(quiet.Id()), 0);
}

// ---- what the players are told of phase ends and hosts, once and not again

// The window is a Union player holding Kessler's Brigade and a scripted player its Commander; the
// scripted host, a Union player holding Dunmore's Brigade, has ended the phase without the
// window's word, as it does for a player whose computer stood still past the bound. Once that
// computer goes on, its links bring the texts in whatever order they come.
enum class OwnWordOrder { AfterThePhaseEndedHere, WhileThePhaseEndWaits, BeforeTheAdvance };

struct OwnWordCase
{
    const char *_name;
    OwnWordOrder _order;
};

void PrintTo(const OwnWordCase &c, std::ostream *os)
{
    *os << c._name;
}

const OwnWordCase OwnWordCases[] = {
    {"AfterThePhaseEndedHere", OwnWordOrder::AfterThePhaseEndedHere},
    {"WhileThePhaseEndWaits", OwnWordOrder::WhileThePhaseEndWaits},
    {"BeforeTheCommandersAdvance", OwnWordOrder::BeforeTheAdvance},
};

class OwnWord : public ModemSessionGuard, public ::testing::WithParamInterface<OwnWordCase>
{};

TEST_P(OwnWord, TheSilentPlayerIsToldOnTheStatusLineOnceTheNewPhaseHasBegun)
{
    const OwnWordCase &c = GetParam();
    SessionLayer &w = *_window;
    w._next_on_advance = true;
    Engine().SetSide(0);
    Engine().SetPhase(MovementPhase);
    LoopbackPeer host;
    LoopbackPeer chief;
    ASSERT_TRUE(host.Host("Boss"));
    ASSERT_TRUE(chief.Join("Chief", host.Port()));
    AnswerPlayerDialog("Guest", true);
    AnswerAddressDialog("127.0.0.1:" + std::to_string(host.Port()));
    ASSERT_TRUE(w.Commands().Run(ModemMenu::CallerCommand));
    ASSERT_EQ(w.Mode(), ModeCaller);
    const std::string own = std::to_string(w.LocalId());
    host.Send(modem::Texts::Player(0, chief.Id(), "Chief"));
    host.Send(modem::Texts::Player(0, host.Id(), "Boss"));
    host.Send(modem::Texts::Player(0, w.LocalId(), "Guest"));
    host.Send("t0 " + std::to_string(host.Id()) + " 1\n1.3");
    host.Send("t0 " + own + " 1\n1.2");
    ASSERT_TRUE(WaitFor([&] {
        return w.CommandingPlayer(Engine()._ob.FindItem("1.2")) == w.LocalId() &&
               w.CommandingPlayer(Engine()._ob.FindItem("1.3")) == host.Id();
    }));

    const modem::PhaseMark phase = modem::CurrentPhaseMark(Engine());
    const std::string word = modem::PhaseEndedWithoutText({phase, w.LocalId(), 0});
    const std::string hosts_own = modem::PhaseEndedText(phase);
    const auto ended = [&] {
        return !w.IsEndingPhase() && modem::CurrentPhaseMark(Engine()) != phase;
    };
    const size_t log_before = ErrorLog().size();
    switch (c._order) {
    case OwnWordOrder::AfterThePhaseEndedHere:
        chief.Send("p");
        ASSERT_TRUE(WaitFor([&] { return w.IsEndingPhase(); }));
        host.Send(hosts_own);
        ASSERT_TRUE(WaitFor(ended));
        host.Send(word);
        break;
    case OwnWordOrder::WhileThePhaseEndWaits:
        chief.Send("p");
        ASSERT_TRUE(WaitFor([&] { return w.IsEndingPhase(); }));
        host.Send(word);
        Settle(host, "the host's word is in");
        EXPECT_TRUE(w.IsEndingPhase());
        host.Send(hosts_own);
        ASSERT_TRUE(WaitFor(ended));
        break;
    case OwnWordOrder::BeforeTheAdvance:
        host.Send(word);
        host.Send(hosts_own);
        Settle(host, "the host's word is in");
        EXPECT_FALSE(w.IsEndingPhase());
        chief.Send("p");
        ASSERT_TRUE(WaitFor(ended));
        break;
    }
    Settle(host, "the phase has begun");
    EXPECT_EQ(Status().toStdString(), ModemMenu::NoOwnWordText);

    // The same word said again (a new host says the words it took) is no news: the status line
    // keeps what it shows, the log has the phase end once.
    w.ShowTitle();
    const std::string title = Status().toStdString();
    host.Send(word);
    Settle(host, "the word said again is in");
    EXPECT_EQ(Status().toStdString(), title);
    const std::string log = NewLog(log_before);
    EXPECT_EQ(Lines(log, "ended by the host without player " + own + " ('Guest')"), 1U) << log;
}

INSTANTIATE_TEST_SUITE_P(Table, OwnWord, ::testing::ValuesIn(OwnWordCases),
                         [](const auto &info) { return std::string(info.param._name); });

// A new host says again the words 'Q' it took, for a computer that may have missed the old
// host's. One of a phase long past here (more phases have ended since than the latest few this
// computer keeps in mind) is no news: neither logged nor told again, whether it names another
// player or the window's own.
struct OldWordCase
{
    const char *_name;
    bool _of_window;
};

void PrintTo(const OldWordCase &c, std::ostream *os)
{
    *os << c._name;
}

const OldWordCase OldWordCases[] = {{"OfAnotherPlayer", false}, {"OfTheWindowsPlayer", true}};

class OldWord : public ModemSessionGuard, public ::testing::WithParamInterface<OldWordCase>
{};

TEST_P(OldWord, AWordOfAPhaseLongPastSaidAgainByANewHostChangesNothing)
{
    const OldWordCase &c = GetParam();
    SessionLayer &w = *_window;
    w._next_on_advance = true;
    Engine().SetSide(0);
    Engine().SetPhase(MovementPhase);
    LoopbackPeer host;
    LoopbackPeer next;
    LoopbackPeer quiet;
    ASSERT_TRUE(host.Host("Boss"));
    // Joined before the window: he hosts once the host is gone.
    ASSERT_TRUE(next.Join("Next", host.Port()));
    AnswerPlayerDialog("Guest", true);
    AnswerAddressDialog("127.0.0.1:" + std::to_string(host.Port()));
    ASSERT_TRUE(w.Commands().Run(ModemMenu::CallerCommand));
    ASSERT_EQ(w.Mode(), ModeCaller);
    ASSERT_TRUE(quiet.Join("Quiet", host.Port()));
    // Turns enough for the phases below.
    Engine().SetLastTurn(static_cast<const Phase &>(Engine()).Turn() + 3);
    host.Send(modem::Texts::Player(0, host.Id(), "Boss"));
    host.Send(modem::Texts::Player(1, next.Id(), "Next"));
    host.Send(modem::Texts::Player(0, w.LocalId(), "Guest"));
    host.Send(modem::Texts::Player(0, quiet.Id(), "Quiet"));
    host.Send("t0 " + std::to_string(quiet.Id()) + " 1\n1.2");
    host.Send("t0 " + std::to_string(w.LocalId()) + " 1\n1.3");
    ASSERT_TRUE(WaitFor([&] {
        return w.CommandingPlayer(Engine()._ob.FindItem("1.2")) == quiet.Id() &&
               w.CommandingPlayer(Engine()._ob.FindItem("1.3")) == w.LocalId() &&
               w.Players().SideOf(next.Id()) == 1;
    }));
    const unsigned silent = c._of_window ? w.LocalId() : quiet.Id();
    const std::string who = "ended by the host without player " + std::to_string(silent);

    // The Union's first phase ends without the silent player's word.
    const modem::PhaseMark first = modem::CurrentPhaseMark(Engine());
    const std::string word = modem::PhaseEndedWithoutText({first, silent, 0});
    host.Send("p");
    host.Send(word);
    ASSERT_TRUE(WaitFor([&] { return ErrorLog().find(who) != std::string::npos; })) << ErrorLog();
    if (c._of_window) quiet.Send(modem::PhaseEndedText(first));
    ASSERT_TRUE(
        WaitFor([&] { return !w.IsEndingPhase() && modem::CurrentPhaseMark(Engine()) != first; }));

    // More phases end than this computer keeps in mind, each with every player's word.
    for (size_t i = 0; i <= ModemMenu::MaxPhaseMarks; ++i) {
        const modem::PhaseMark mark = modem::CurrentPhaseMark(Engine());
        if (mark._side == 0) {
            quiet.Send(modem::PhaseEndedText(mark));
            host.Send("p");
        } else {
            next.Send("p");
        }
        ASSERT_TRUE(WaitFor([&] {
            return !w.IsEndingPhase() && modem::CurrentPhaseMark(Engine()) != mark;
        })) << "phase end "
            << i << ": " << ErrorLog();
    }

    // The host leaves; the next host says again the words he took.
    host._session.Close();
    ASSERT_TRUE(WaitFor([&] {
        return w.Session()->HostId() == next.Id() && w.Players().SideOf(host.Id()) < 0 &&
               w.PendingCount() == 0 && !w.IsNewsBoxUp();
    }));
    w.ShowTitle();
    const std::string title = Status().toStdString();
    const size_t log_before = ErrorLog().size();
    next.Send(word);
    Settle(next, "the old word is in");
    EXPECT_EQ(Status().toStdString(), title);
    const std::string log = NewLog(log_before);
    EXPECT_EQ(log.find(who), std::string::npos) << log;
    EXPECT_EQ(log.find("not all of player"), std::string::npos) << log;
    EXPECT_EQ(w.KeptCount(), 0U);
    EXPECT_FALSE(w.IsEndingPhase());
}

INSTANTIATE_TEST_SUITE_P(Table, OldWord, ::testing::ValuesIn(OldWordCases),
                         [](const auto &info) { return std::string(info.param._name); });

// The host leaves, and the player who hosts after him leaves too before this computer has taken
// the news of the first change (here while the player reads the box of the host's leave; after a
// computer stood still, all of it comes at once): the window becomes the host once, and is told so
// once.
TEST_F(ModemSessionGuard, TwoChangesOfHostTakenTogetherTellTheWindowOnceThatItHosts)
{
    SessionLayer &w = *_window;
    LoopbackPeer host;
    LoopbackPeer next;
    ASSERT_TRUE(host.Host("Host"));
    ASSERT_TRUE(next.Join("Next", host.Port()));
    AnswerPlayerDialog("Guest", true);
    AnswerAddressDialog("127.0.0.1:" + std::to_string(host.Port()));
    ASSERT_TRUE(w.Commands().Run(ModemMenu::CallerCommand));
    ASSERT_EQ(w.Mode(), ModeCaller);
    host.Send(modem::Texts::Player(0, host.Id(), "Host"));
    host.Send(modem::Texts::Player(1, next.Id(), "Next"));
    host.Send(modem::Texts::Player(0, w.LocalId(), "Guest"));
    ASSERT_TRUE(WaitFor(
        [&] { return w.Players().Side(0).Count() == 2 && w.Players().Side(1).Count() == 1; }));

    std::vector<std::string> shown;
    SetMessageBoxHook([&](const char *text, const char *, int) {
        shown.emplace_back(text);
        if (shown.size() == 1) {
            // While the player reads the first box, the next host leaves as well.
            EXPECT_TRUE(WhileModal(w, [&] { return w.Session()->HostId() == next.Id(); }));
            next._session.Close();
            EXPECT_TRUE(WhileModal(w, [&] { return w.Session()->IsHost(); }));
            EXPECT_TRUE(WhileModal(w, [&] { return w.PendingCount() >= 3; }));
        }
        return IDOK;
    });
    const size_t log_before = ErrorLog().size();
    host._session.Close();
    ASSERT_TRUE(WaitFor([&] {
        return w.Players().SideOf(next.Id()) < 0 && w.PendingCount() == 0 && !w.IsNewsBoxUp();
    }));
    EXPECT_EQ(w.Mode(), ModeHost);
    const std::string all = [&] {
        std::string text;
        for (const std::string &box : shown)
            text += box + '\n';
        return text + NewLog(log_before);
    }();
    EXPECT_EQ(Lines(all, ModemMenu::NewHostText), 1U) << all;
}

TEST_F(ModemSessionGuard, AStrangersKeyIsRefusedAndAPlayersKeyTaken)
{
    SessionLayer &w = *_window;
    Host();
    RawJoiner stranger(Port());
    const unsigned stranger_id = stranger.Join("Stranger");
    ASSERT_NE(stranger_id, 0U);
    stranger.Send("kStolen");
    // He spoke before joining the game: dropped, and his key never taken.
    ASSERT_TRUE(WaitFor([&] { return !w.Session()->IsMember(stranger_id); }));
    LoopbackPeer rebel;
    ListPlayer(rebel, "Rebel", 1);
    rebel.Send("kShared");
    ASSERT_TRUE(WaitFor([&] { return w.Key() == "Shared"; }));
    EXPECT_NE(ErrorLog().find("message 'k' from player " + std::to_string(stranger_id) +
                              " refused"),
              std::string::npos);
    EXPECT_EQ(_boxes, "");
}

TEST_F(ModemSessionGuard, AWholeStateThatDoesNotReadLeavesTheBattleAndTheListsItems)
{
    SessionLayer &w = *_window;
    Host();
    LoopbackPeer ally;
    ListPlayer(ally, "Ally", 0);
    Engine().SetSide(0);
    const Item *first_item = Engine()._ob._items.front().get();
    ASSERT_NE(w.Multi(), nullptr);
    // A battle naming a map that is nowhere: it fails well into its reading.
    std::string state = modem::Texts(Engine()).All(0).front();
    const size_t map_name = state.find("\nharrow.map");
    ASSERT_NE(map_name, std::string::npos);
    state.replace(map_name + 1, 10, "nowhere.map");
    ally.Send(state);
    ASSERT_TRUE(WaitFor([&] { return ErrorLog().find("message 's'") != std::string::npos; }));
    // The battle held is the very one the lists and the players' dialog know.
    EXPECT_EQ(Engine()._ob._items.front().get(), first_item);
    EXPECT_EQ(w.Players().ImageOf(Engine()._ob._items.front().get()), 1);
    EXPECT_EQ(_boxes, "");
    // The player leaves: the dialog's pictures are refreshed over items that still live.
    ally._session.Close();
    ASSERT_TRUE(WaitFor([&] { return w.Players().Side(0).Count() == 1; }));
    EXPECT_EQ(w.Players().ImageOf(first_item), 1);
}

TEST_F(ModemSessionGuard, AChatFloodIsCutToItsRateAndTheLogSaysSoInFewLines)
{
    SessionLayer &w = *_window;
    Host();
    LoopbackPeer rebel;
    ListPlayer(rebel, "Rebel", 1);
    ASSERT_NE(w.Chat(), nullptr);
    const int flashes_before = w.Chat()->Flashes();
    const size_t log_before = ErrorLog().size();
    const auto start = std::chrono::steady_clock::now();
    constexpr int Flood = 2000;
    for (int i = 0; i < Flood; ++i)
        rebel.Send(modem::Texts::Chat(false, false, "Rebel: line " + std::to_string(i)));
    // His done mark comes after every line of the flood.
    rebel.Send("j" + std::to_string(rebel.Id()));
    ASSERT_TRUE(WaitFor([&] {
        const MultiPlayer *entry = w.Players().Find(1, rebel.Id());
        return entry != nullptr && entry->IsDone() && w.PendingCount() == 0;
    }));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each line shown flashes the caption once at once and at most once more on its timer.
    const double allowed = ModemMenu::ChatBurst + ModemMenu::ChatLinesPerSecond * seconds + 1;
    EXPECT_LE(w.Chat()->Flashes() - flashes_before, static_cast<int>(2 * allowed));
    EXPECT_GT(w.Chat()->Flashes(), flashes_before);
    // The drops are said, as counts, in a line or so a period.
    ASSERT_TRUE(WaitFor([&] {
        return NewLog(log_before).find("chat lines from player " + std::to_string(rebel.Id())) !=
               std::string::npos;
    }));
    const std::string log = NewLog(log_before);
    EXPECT_LE(static_cast<double>(Lines(log, "chat lines from player")),
              2 + seconds / std::chrono::duration<double>(ModemMenu::LogPeriod).count());
    EXPECT_EQ(w.Players().SideOf(rebel.Id()), 1);
}

TEST_F(ModemSessionGuard, APlayerWhoseMessagesKeepBeingRefusedIsDroppedAndTheLogStaysShort)
{
    SessionLayer &w = *_window;
    Host();
    LoopbackPeer rebel;
    ListPlayer(rebel, "Rebel", 1);
    LoopbackPeer ally;
    ListPlayer(ally, "Ally", 0);
    const size_t log_before = ErrorLog().size();
    constexpr int Flood = 1000;
    for (int i = 0; i < Flood && w.Session()->IsMember(rebel.Id()); ++i) {
        const char code = "EQWdyx%"[i % 7];
        rebel.Send(std::string(1, code) + "garbage " + std::to_string(i));
    }
    ASSERT_TRUE(WaitFor([&] { return w.Players().SideOf(rebel.Id()) < 0; }));
    Settle(ally, "Ally: after the flood");
    const std::string log = NewLog(log_before);
    EXPECT_LE(Lines(log, " refused: "), static_cast<size_t>(ModemMenu::LogLinesPerPeriod));
    EXPECT_NE(log.find("player " + std::to_string(rebel.Id()) +
                       " dropped: its messages keep being refused"),
              std::string::npos);
    EXPECT_EQ(_boxes, "Player 'Rebel' has left the game\n");
}

// ---- who may send what: the host's window against its players and a stranger

// The battle as another computer would hold it after a change, for building the texts a sender
// would send from there.
std::unique_ptr<Control> BattleCopy(const Control &battle)
{
    std::stringstream text;
    EXPECT_TRUE(battle.Write(text));
    auto copy = std::make_unique<Control>();
    EXPECT_TRUE(copy->Read(text, true));
    return copy;
}

std::string SavedBattle(const Control &battle)
{
    std::ostringstream text;
    EXPECT_TRUE(battle.Write(text));
    return text.str();
}

// The move of one unit into the first neighbour (from Up, clockwise) that takes it, made on a
// copy of the battle at that side's turn: where it went, and the 'x' its mover's computer sends.
std::pair<HexCoord, std::string> UnitMove(const Control &battle, const char *unit, HexCoord from)
{
    const Item *item = battle._ob.FindItem(unit);
    int position = 0;
    for (int i = 1; i <= battle._units[from._x][from._y].Count(); ++i)
        if (battle._units[from._x][from._y].Get(i)->_value._item == item) position = i;
    EXPECT_NE(position, 0) << unit << " is not in the hex";
    for (const int direction : DirectionBits) {
        HexCoord to;
        if (!battle.Neighbour(DirectionSet(direction), from._x, from._y, to)) continue;
        const std::unique_ptr<Control> copy = BattleCopy(battle);
        copy->SetSide(copy->HexSide(from._x, from._y));
        int positions[1] = {position};
        int count = 1;
        String captures;
        if (copy->MoveUnits(from._x, from._y, to._x, to._y, positions, count, captures).IsEmpty())
            return {to, modem::Texts(*copy).Move(from, to).front()};
    }
    ADD_FAILURE() << unit << " can move nowhere";
    return {};
}

// The host's window: the Union's Commander, holding the division; an ally on the Union holding
// Kessler's Brigade; the Rebels' Commander; and a stranger who joined the Union and holds nothing.
// The Union is to move. Every message the table refuses leaves the battle as it was (its save
// compared) and is logged; those it takes are applied.
class SenderRights : public ModemSessionGuard
{
protected:
    enum class Who { Stranger, Ally, Rebel };

    void SetUp() override
    {
        ModemSessionGuard::SetUp();
        ASSERT_NO_FATAL_FAILURE(Host());
        // Hosting starts afresh: the battle is opened again, as the host's File > New does.
        ASSERT_TRUE(OpenSampleBattle());
        // The lists take up the new battle's organisations, as after every load.
        (void)_window->Startup();
        Engine().SetSide(0);
        ASSERT_NO_FATAL_FAILURE(ListPlayer(_ally, "Ally", 0));
        ASSERT_NO_FATAL_FAILURE(ListPlayer(_rebel, "Rebel", 1));
        ASSERT_NO_FATAL_FAILURE(ListPlayer(_stranger, "Stranger", 0));
        Item *brigade = Engine()._ob.FindItem("1.2");
        ASSERT_NE(brigade, nullptr);
        ASSERT_TRUE(_window->Players().SetAssignments(0, _ally.Id(), {brigade}));
    }

    LoopbackPeer &Peer(Who who)
    {
        switch (who) {
        case Who::Stranger:
            return _stranger;
        case Who::Ally:
            return _ally;
        case Who::Rebel:
            return _rebel;
        }
        return _stranger;
    }

    LoopbackPeer _ally;
    LoopbackPeer _rebel;
    LoopbackPeer _stranger;
};

TEST_F(SenderRights, EachMessageIsTakenOnlyFromWhoMaySendItThen)
{
    SessionLayer &w = *_window;
    const Control &battle = Engine();
    // Where the ally's 22nd Infantry (Kessler's), the host's battery (the division's own) and the
    // Rebels' 9th Infantry stand.
    const HexCoord allys(5, 8);
    const HexCoord hosts(4, 6);
    const HexCoord rebels(12, 6);
    const auto [allys_to, allys_move] = UnitMove(battle, "1.2.3", allys);

    std::string emptied;
    {
        const std::unique_ptr<Control> copy = BattleCopy(battle);
        copy->_units[rebels._x][rebels._y].Clear();
        emptied = modem::Texts(*copy).HexContents(rebels).front();
    }
    const auto whole_state = [&](int turn) {
        const std::unique_ptr<Control> copy = BattleCopy(battle);
        static_cast<Phase &>(*copy).SetTurn(turn);
        return modem::Texts(*copy).All(0).front();
    };
    const std::string stranger_id = std::to_string(_stranger.Id());

    // Each text is made as its sender would make it when he sends it.
    using Text = std::function<std::string()>;
    const auto fixed = [](std::string text) {
        return [text] {
            return text;
        };
    };
    struct Case
    {
        const char *_name;
        Who _sender;
        int _side_to_move;
        Text _text;
        bool _taken;
    };
    const Case cases[] = {
        // A stranger who joined the host's side, as he tried it.
        {"StrangerEndsTheHostsTurn", Who::Stranger, 0, fixed("p"), false},
        {"StrangerMovesAUnionUnit", Who::Stranger, 0, fixed(UnitMove(battle, "1.4", hosts).second),
         false},
        {"StrangerMovesTheRebels9th", Who::Stranger, 0,
         fixed(UnitMove(battle, "3.2.3", rebels).second), false},
        {"StrangerRemovesTheRebels9th", Who::Stranger, 0, fixed(emptied), false},
        {"StrangerSendsTurn11", Who::Stranger, 0, [&] { return whole_state(11); }, false},
        {"StrangerJoinsAgainAsARebel", Who::Stranger, 0, fixed("e" + stranger_id + " 1 Stranger"),
         false},
        {"StrangerWarnsOfTheTimer", Who::Stranger, 0, fixed("z"), false},
        // Players beyond their rights.
        {"RebelSetsTheTimer", Who::Rebel, 0, fixed("A5"), false},
        {"AllyChangesTheWeather", Who::Ally, 0, fixed("C1"), false},
        {"AllyEndsTheUnionsTurn", Who::Ally, 0, fixed("p"), false},
        {"AllyMovesTheHostsUnit", Who::Ally, 0, fixed(UnitMove(battle, "1.4", hosts).second),
         false},
        {"AllySendsTurn11", Who::Ally, 0, [&] { return whole_state(11); }, false},
        // What they may do.
        {"AllyMovesHisOwn", Who::Ally, 0, fixed(allys_move), true},
        {"AllyResyncsTheBattleInPlay", Who::Ally, 0, [&] { return whole_state(1); }, true},
        {"RebelEndsHisTurn", Who::Rebel, 1, fixed("p"), true},
    };
    int settled = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        Engine().SetSide(c._side_to_move);
        w._calls.clear();
        LoopbackPeer &sender = Peer(c._sender);
        const std::string before = SavedBattle(Engine());
        const size_t log_before = ErrorLog().size();
        const std::string text = c._text();
        sender.Send(text);
        ASSERT_NO_FATAL_FAILURE(Settle(sender, "settled " + std::to_string(++settled)));
        const std::string refused = std::string("message '") + text.front() + "' from player " +
                                    std::to_string(sender.Id()) + " refused";
        const bool logged = NewLog(log_before).find(refused) != std::string::npos;
        EXPECT_EQ(logged, !c._taken) << NewLog(log_before);
        if (c._taken) continue;
        EXPECT_EQ(SavedBattle(Engine()), before);
        EXPECT_TRUE(w._calls.empty());
    }
    // Taken: the ally's unit stands where he moved it, and the Rebels' advance ran.
    const ListNode<Counter> *moved = Engine()._units[allys_to._x][allys_to._y].Get(1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->_value._item, Engine()._ob.FindItem("1.2.3"));
    EXPECT_EQ(w._calls, std::vector<std::string>{"AdvanceNext"});
    // Refused: the stranger still holds his place on the Union, nothing more.
    EXPECT_EQ(w.Players().SideOf(_stranger.Id()), 0);
    EXPECT_TRUE(w.IsCommander(0));
}

// Who keeps sending what a caller refuses: the host, or a fellow player the host has listed.
struct RefusedSender
{
    const char *_name;
    bool _host;
};

void PrintTo(const RefusedSender &c, std::ostream *os) { *os << c._name; }

class CallerRefusals : public ModemSessionGuard, public ::testing::WithParamInterface<RefusedSender>
{};

// A caller counts a peer's refused messages as the host does, at the same rate. A host that
// floods is left: taken for gone, and the caller hosts what is left of the game. A fellow player
// stays: only the host removes a player, from what reaches it, so that no player's word can drop
// another; the caller refuses and logs what does not fit and takes what does, and every computer
// lists the same players.
TEST_P(CallerRefusals, ACallerLeavesAFloodingHostAndKeepsAFloodingFellow)
{
    SessionLayer &w = *_window;
    LoopbackPeer host;
    ASSERT_NO_FATAL_FAILURE(JoinAs(w, host, "Boss", true));
    LoopbackPeer fellow;
    if (!GetParam()._host) {
        ASSERT_TRUE(fellow.Join("Fellow", host._session.ListenPort()));
        ASSERT_TRUE(WaitFor([&] { return w.Session()->IsMember(fellow.Id()); }));
        host.Send("d1 " + std::to_string(fellow.Id()) + " Fellow");
        ASSERT_TRUE(WaitFor([&] { return w.Players().SideOf(fellow.Id()) == 1; }));
    }
    LoopbackPeer &sender = GetParam()._host ? host : fellow;
    const unsigned flooder = sender.Id();
    const size_t log_before = ErrorLog().size();
    constexpr int Flood = 10 * ModemMenu::MaxRefusals;
    for (int i = 0; i < Flood; ++i)
        sender.Send("Z" + std::to_string(i));
    if (GetParam()._host) {
        // Gone from the session, then from the window's lists once it has taken the news.
        ASSERT_TRUE(WaitFor([&] {
            return !w.Session()->IsMember(flooder) && w.Players().SideOf(flooder) == -1 &&
                   _boxes.find("You are now the host computer") != std::string::npos;
        })) << _boxes;
        const std::string log = NewLog(log_before);
        EXPECT_NE(log.find("player " + std::to_string(flooder) +
                           " dropped: its messages keep being refused"),
                  std::string::npos)
            << log;
        EXPECT_LE(Lines(log, " refused: "), static_cast<size_t>(ModemMenu::LogLinesPerPeriod));
        EXPECT_TRUE(w.Session()->IsHost());
        EXPECT_EQ(w.Mode(), ModeHost);
        return;
    }
    ASSERT_TRUE(WaitFor([&] {
        return NewLog(log_before).find("player " + std::to_string(flooder) + " not dropped: its "
                                       "messages keep being refused") != std::string::npos;
    })) << NewLog(log_before);
    // After the flood his chat line is taken as any, and every computer still lists him.
    fellow.Send(modem::Texts::Chat(false, false, "Fellow: still here"));
    ASSERT_TRUE(WaitFor([&] {
        return w.Chat() != nullptr &&
               w.Chat()->LogText().find("Fellow: still here") != std::string::npos;
    }));
    const std::vector<unsigned> everyone{host.Id(), w.LocalId(), fellow.Id()};
    EXPECT_EQ(host._session.Members(), everyone);
    EXPECT_EQ(w.Session()->Members(), everyone);
    EXPECT_EQ(fellow._session.Members(), everyone);
    EXPECT_EQ(w.Players().SideOf(fellow.Id()), 1);
    EXPECT_EQ(_boxes.find("has left the game"), std::string::npos) << _boxes;
    EXPECT_LE(Lines(NewLog(log_before), " refused: "),
              static_cast<size_t>(ModemMenu::LogLinesPerPeriod));
    EXPECT_EQ(w.Mode(), ModeCaller);
}

INSTANTIATE_TEST_SUITE_P(ModemSessionGuard, CallerRefusals,
                         ::testing::Values(RefusedSender{"Host", true},
                                           RefusedSender{"FellowPlayer", false}),
                         [](const auto &info) { return std::string(info.param._name); });

} // namespace
