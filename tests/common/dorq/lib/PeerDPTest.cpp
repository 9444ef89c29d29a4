#include "common/dorq/lib/PeerDP.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "tests/GameHome.h"

#include "common/platform/PeerFrame.h"
#include "tests/common/platform/TestApplication.h"
#include "tests/common/platform/TestEvents.h"

#include <QApplication>
#include <QEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using PlayerId = XCPeerDP::PlayerId;
using Player = std::pair<PlayerId, std::string>;

// Every wait below ends at this deadline at the latest, so a fault fails the test, never hangs it.
constexpr int WaitLimitMs = TestWaitMs;
// Short enough that the timeout cases finish quickly, long enough for a loaded machine.
constexpr int ShortHandshakeMs = 400;
constexpr const char *SessionTitle = "Campaign Kessmoor";

XCPeerDP::ApplicationId App(uint8_t seed)
{
    XCPeerDP::ApplicationId id{};
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<uint8_t>(seed + i);
    return id;
}
const XCPeerDP::ApplicationId GameApp = App(0x40);
const XCPeerDP::ApplicationId OtherApp = App(0x90);

// Stands in for the main window: takes one queue entry per posted event, as its handlers do.
class Recorder : public QObject
{
public:
    bool event(QEvent *event) override
    {
        switch (static_cast<int>(event->type())) {
        case XCPeerDP::TextReceived: {
            ++_text_events;
            if (_hold)
                return true;
            const std::unique_ptr<char[]> text = _session->PopReceived();
            if (text != nullptr)
                _texts.emplace_back(_session->LastSenderId(), text.get());
            return true;
        }
        case XCPeerDP::PlayerJoined:
        case XCPeerDP::PlayerLeft: {
            const std::unique_ptr<char[]> name = _session->PopPlayerName();
            const PlayerId id = _session->PopPlayerId();
            auto &list = event->type() == XCPeerDP::PlayerJoined ? _joined : _left;
            list.emplace_back(id, name == nullptr ? "<none>" : name.get());
            return true;
        }
        case XCPeerDP::HostMigrated:
            ++_migrations;
            return true;
        default:
            return QObject::event(event);
        }
    }

    XCPeerDP *_session = nullptr;
    // Texts are left in the session's queue, as by an interface that is busy.
    bool _hold = false;
    std::vector<Player> _texts;
    std::vector<Player> _joined;
    std::vector<Player> _left;
    int _migrations = 0;
    int _text_events = 0;
};

// One player: the session and its notification object, on loopback only.
struct Peer
{
    explicit Peer(const XCPeerDP::ApplicationId &app = GameApp)
        : _session(&_recorder, app)
    {
        _recorder._session = &_session;
        _session.SetLocalAddress(QHostAddress::LocalHost);
        _session.SetPort(0);
    }

    // The ids of the tests are counted from 1 unless the session draws its own (`first_id` 0).
    bool Host(const char *name, PlayerId first_id = 1)
    {
        _session.SetFirstId(first_id);
        return _session.Initialize() && _session.CreateDeviceAddress() &&
               _session.SetPlayerName(name) && _session.Host(SessionTitle);
    }

    bool Join(const char *name, const Peer &host)
    {
        return Join(name, host._session.ListenPort());
    }

    bool Join(const char *name, uint16_t port)
    {
        const std::string address = "127.0.0.1:" + std::to_string(port);
        return _session.Initialize() && _session.CreateDeviceAddress() &&
               _session.SetPlayerName(name) && _session.EnumHosts(address.c_str()) &&
               _session.Connect(nullptr, 0);
    }

    Recorder _recorder;
    XCPeerDP _session;
};

std::vector<Player> Sorted(std::vector<Player> players)
{
    std::sort(players.begin(), players.end());
    return players;
}

class PeerSession : public ::testing::Test
{
protected:
    void SetUp() override { TestApplication(); }
};

// A host with two callers that have all seen each other join.
class ThreePlayers : public PeerSession
{
protected:
    void SetUp() override
    {
        PeerSession::SetUp();
        ASSERT_TRUE(_host.Host("Host"));
        ASSERT_TRUE(_alpha.Join("Alpha", _host));
        ASSERT_TRUE(_beta.Join("Beta", _host));
        ASSERT_TRUE(WaitFor([&] {
            return _host._recorder._joined.size() == 2 && _alpha._recorder._joined.size() == 2 &&
                   _beta._recorder._joined.size() == 2;
        }));
    }

    Peer _host;
    Peer _alpha;
    Peer _beta;
};

TEST_F(ThreePlayers, HostNumbersPlayersInJoinOrderAndEveryoneSeesEveryone)
{
    EXPECT_EQ(_host._session.OwnId(), 1u);
    EXPECT_EQ(_alpha._session.OwnId(), 2u);
    EXPECT_EQ(_beta._session.OwnId(), 3u);
    EXPECT_TRUE(_host._session.IsHost());
    EXPECT_FALSE(_alpha._session.IsHost());
    EXPECT_FALSE(_beta._session.IsHost());
    for (const Peer *peer : {&_host, &_alpha, &_beta})
        EXPECT_EQ(peer->_session.HostId(), 1u);

    EXPECT_EQ(Sorted(_host._recorder._joined), (std::vector<Player>{{2, "Alpha"}, {3, "Beta"}}));
    EXPECT_EQ(Sorted(_alpha._recorder._joined), (std::vector<Player>{{1, "Host"}, {3, "Beta"}}));
    EXPECT_EQ(Sorted(_beta._recorder._joined), (std::vector<Player>{{1, "Host"}, {2, "Alpha"}}));

    const std::unique_ptr<char[]> name = _beta._session.GetPlayerName(2);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name.get(), "Alpha");
    EXPECT_EQ(_beta._session.GetPlayerName(99), nullptr);
}

TEST_F(ThreePlayers, TextsReachAllOrOneWithTheirSenderAndNeverLoopBack)
{
    ASSERT_TRUE(_alpha._session.SendTo(0, "hello"));
    ASSERT_TRUE(_beta._session.SendTo(1, "only host"));
    ASSERT_TRUE(WaitFor([&] {
        return _host._recorder._texts.size() == 2 && _beta._recorder._texts.size() == 1;
    }));
    EXPECT_EQ(Sorted(_host._recorder._texts),
              (std::vector<Player>{{2, "hello"}, {3, "only host"}}));
    EXPECT_EQ(_beta._recorder._texts, (std::vector<Player>{{2, "hello"}}));
    EXPECT_TRUE(_alpha._recorder._texts.empty());
    EXPECT_EQ(_alpha._session.PopReceived(), nullptr);
    EXPECT_EQ(_alpha._session.PopPlayerId(), 0u);
    EXPECT_EQ(_alpha._session.PopPlayerName(), nullptr);
}

TEST_F(ThreePlayers, RefusesSendsTheReceiversWouldDrop)
{
    EXPECT_FALSE(_alpha._session.SendTo(99, "nobody"));
    EXPECT_FALSE(_alpha._session.SendTo(2, "myself"));
    const char inner_nul[] = {'a', '\0', 'b', '\0'};
    EXPECT_FALSE(_alpha._session.SendData(0, inner_nul, sizeof inner_nul));
    const char unterminated[] = {'a', 'b'};
    EXPECT_FALSE(_alpha._session.SendData(0, unterminated, sizeof unterminated));
    const char whole[] = "whole";
    EXPECT_TRUE(_alpha._session.SendData(3, whole, sizeof whole));
    ASSERT_TRUE(WaitFor([&] { return _beta._recorder._texts.size() == 1; }));
    EXPECT_EQ(_beta._recorder._texts.front(), Player(2, "whole"));
}

TEST_F(ThreePlayers, ThousandTextsEachKeepTheirOrderPerSender)
{
    constexpr int Count = 1000;
    for (int i = 0; i < Count; ++i) {
        for (Peer *peer : {&_host, &_alpha, &_beta}) {
            const std::string text = "n " + std::to_string(i);
            ASSERT_TRUE(peer->_session.SendTo(0, text.c_str()));
        }
    }
    ASSERT_TRUE(WaitFor([&] {
        return _host._recorder._texts.size() == 2 * Count &&
               _alpha._recorder._texts.size() == 2 * Count &&
               _beta._recorder._texts.size() == 2 * Count;
    }));
    for (Peer *peer : {&_host, &_alpha, &_beta}) {
        std::map<PlayerId, int> next;
        for (const auto &[sender, text] : peer->_recorder._texts) {
            ASSERT_NE(sender, peer->_session.OwnId());
            ASSERT_EQ(text, "n " + std::to_string(next[sender]++));
        }
        EXPECT_EQ(next.size(), 2u);
    }
}

// The texts one player received from each other, checked to be 0, 1, 2, ... once each and in
// order; the count of them.
int CountInOrder(const std::vector<Player> &texts, PlayerId sender, const std::string &tag)
{
    int next = 0;
    for (const auto &[from, text] : texts) {
        if (from != sender)
            continue;
        const std::string expected = tag + " " + std::to_string(next);
        EXPECT_EQ(text.substr(0, expected.size() + 1), expected + " ") << "text " << next;
        if (text.substr(0, expected.size() + 1) != expected + " ")
            return -1;
        ++next;
    }
    return next;
}

// Long enough that the sockets' buffers hold many of them when a link breaks.
std::string Numbered(const std::string &tag, int i)
{
    return tag + " " + std::to_string(i) + " " + std::string(4000, 'p');
}

// The link between two players breaks while both are sending: the host carries the pair's texts
// from then on, and every text arrives once and in order, those lost with the broken link's
// buffers sent again through the host. Nobody leaves.
TEST_F(ThreePlayers, TextsInFlightWhenAPairsLinkBreaksArriveOnceAndInOrder)
{
    constexpr int Count = 2000;
    for (int i = 0; i < Count; ++i) {
        ASSERT_TRUE(_alpha._session.SendTo(3, Numbered("a", i).c_str()));
        ASSERT_TRUE(_beta._session.SendTo(2, Numbered("b", i).c_str()));
        if (i == Count / 2)
            _alpha._session.CutLink(3);
    }
    ASSERT_TRUE(WaitFor([&] {
        return _beta._recorder._texts.size() >= Count && _alpha._recorder._texts.size() >= Count;
    })) << _beta._recorder._texts.size() << " and " << _alpha._recorder._texts.size();
    // Anything doubled would come in now.
    (void)WaitFor([] { return false; }, 200);
    EXPECT_EQ(CountInOrder(_beta._recorder._texts, 2, "a"), Count);
    EXPECT_EQ(CountInOrder(_alpha._recorder._texts, 3, "b"), Count);
    EXPECT_TRUE(_host._recorder._texts.empty());
    for (const Peer *peer : {&_host, &_alpha, &_beta}) {
        EXPECT_TRUE(peer->_recorder._left.empty());
        EXPECT_EQ(peer->_session.Members(), (std::vector<PlayerId>{1, 2, 3}));
    }
}

TEST_F(ThreePlayers, APlayerLeavingIsReportedWithNameAndId)
{
    _beta._session.Close();
    ASSERT_TRUE(WaitFor([&] {
        return _host._recorder._left.size() == 1 && _alpha._recorder._left.size() == 1;
    }));
    EXPECT_EQ(_host._recorder._left.front(), Player(3, "Beta"));
    EXPECT_EQ(_alpha._recorder._left.front(), Player(3, "Beta"));
    EXPECT_EQ(_alpha._recorder._migrations, 0);
    EXPECT_EQ(_alpha._session.GetPlayerName(3), nullptr);
    EXPECT_FALSE(_alpha._session.SendTo(3, "gone"));
}

TEST_F(ThreePlayers, HostLeavingHandsTheSessionToTheEarliestJoinedSurvivor)
{
    _host._session.Close();
    ASSERT_TRUE(WaitFor([&] {
        return _alpha._recorder._migrations == 1 && _beta._recorder._migrations == 1;
    }));
    EXPECT_EQ(_alpha._recorder._left, (std::vector<Player>{{1, "Host"}}));
    EXPECT_EQ(_beta._recorder._left, (std::vector<Player>{{1, "Host"}}));
    EXPECT_EQ(_alpha._session.HostId(), 2u);
    EXPECT_EQ(_beta._session.HostId(), 2u);
    EXPECT_TRUE(_alpha._session.IsHost());
    EXPECT_FALSE(_beta._session.IsHost());

    // The new host takes newcomers and numbers them past everyone seen so far.
    Peer gamma;
    ASSERT_TRUE(gamma.Join("Gamma", _alpha));
    EXPECT_EQ(gamma._session.OwnId(), 4u);
    EXPECT_EQ(gamma._session.HostId(), 2u);
    ASSERT_TRUE(WaitFor([&] {
        return _beta._recorder._joined.size() == 3 && gamma._recorder._joined.size() == 2;
    }));
    EXPECT_EQ(_beta._recorder._joined.back(), Player(4, "Gamma"));
    EXPECT_EQ(Sorted(gamma._recorder._joined), (std::vector<Player>{{2, "Alpha"}, {3, "Beta"}}));
    EXPECT_EQ(_alpha._recorder._migrations, 1);
    EXPECT_EQ(_beta._recorder._migrations, 1);
}

// Two players whose texts the host carries, while the host leaves: the earliest-joined player
// hosts and carries them from then on, and what was on its way through the old host goes again.
TEST_F(PeerSession, TextsCarriedByAHostThatLeavesGoAgainThroughTheNextHost)
{
    Peer host;
    Peer alpha;
    Peer beta;
    Peer gamma;
    ASSERT_TRUE(host.Host("Host"));
    ASSERT_TRUE(alpha.Join("Alpha", host));
    ASSERT_TRUE(beta.Join("Beta", host));
    ASSERT_TRUE(gamma.Join("Gamma", host));
    // Gamma plays once the host admitted him; the admission reaches Beta in its own time.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<PlayerId> members = beta._session.Members();
        return std::find(members.begin(), members.end(), 4u) != members.end();
    }));
    beta._session.CutLink(4);
    ASSERT_TRUE(beta._session.SendTo(4, "before"));
    ASSERT_TRUE(WaitFor([&] { return gamma._recorder._texts.size() == 1; }));
    constexpr int Count = 2000;
    for (int i = 0; i < Count; ++i) {
        ASSERT_TRUE(beta._session.SendTo(4, Numbered("b", i).c_str()));
        ASSERT_TRUE(gamma._session.SendTo(3, Numbered("g", i).c_str()));
        if (i == Count / 4)
            host._session.Close();
    }
    ASSERT_TRUE(WaitFor([&] {
        return gamma._recorder._texts.size() >= Count + 1 && beta._recorder._texts.size() >= Count;
    })) << gamma._recorder._texts.size() << " and " << beta._recorder._texts.size();
    (void)WaitFor([] { return false; }, 200);
    std::vector<Player> to_gamma(gamma._recorder._texts.begin() + 1, gamma._recorder._texts.end());
    EXPECT_EQ(CountInOrder(to_gamma, 3, "b"), Count);
    EXPECT_EQ(CountInOrder(beta._recorder._texts, 4, "g"), Count);
    for (const Peer *peer : {&alpha, &beta, &gamma}) {
        EXPECT_EQ(peer->_session.HostId(), 2u);
        EXPECT_EQ(peer->_session.Members(), (std::vector<PlayerId>{2, 3, 4}));
    }
}

TEST_F(ThreePlayers, NothingIsDeliveredOnceClosed)
{
    constexpr int Count = 20;
    for (int i = 0; i < Count; ++i)
        ASSERT_TRUE(_host._session.SendTo(2, "late"));
    // Take the texts straight from the queue without running the event loop, so one event per
    // text is still waiting to be delivered when the session closes.
    int popped = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs);
    while (popped < Count - 1 && std::chrono::steady_clock::now() < deadline) {
        if (_alpha._session.PopReceived() != nullptr)
            ++popped;
        else
            std::this_thread::yield();
    }
    ASSERT_EQ(popped, Count - 1);
    EXPECT_EQ(_alpha._session.LastSenderId(), 1u);
    _alpha._session.Close();
    ASSERT_TRUE(WaitFor([&] { return _host._recorder._left.size() == 1; }));
    EXPECT_EQ(_alpha._recorder._text_events, 0);
    EXPECT_TRUE(_alpha._recorder._left.empty());
    EXPECT_EQ(_alpha._session.PopReceived(), nullptr);
    EXPECT_EQ(_alpha._session.OwnId(), 0u);
}

TEST_F(PeerSession, FindsEachHostOnceNewestFirstAndJoinsTheNewest)
{
    Peer first;
    Peer second;
    Peer stranger(OtherApp);
    ASSERT_TRUE(first.Host("First"));
    ASSERT_TRUE(second.Host("Second"));
    ASSERT_TRUE(stranger.Host("Stranger"));
    Peer caller;
    ASSERT_TRUE(caller._session.Initialize());
    ASSERT_TRUE(caller._session.CreateDeviceAddress());
    ASSERT_TRUE(caller._session.SetPlayerName("Caller"));
    const auto address = [](const Peer &host) {
        return "127.0.0.1:" + std::to_string(host._session.ListenPort());
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(caller._session.EnumHosts(address(first).c_str()));
    ASSERT_TRUE(caller._session.EnumHosts(address(stranger).c_str()));
    ASSERT_TRUE(caller._session.EnumHosts(address(second).c_str()));

    const std::vector<XCPeerDP::FoundHost> found = XCPeerDP::FoundHosts();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]._port, second._session.ListenPort());
    EXPECT_EQ(found[1]._port, first._session.ListenPort());
    EXPECT_EQ(found[0]._session_name, SessionTitle);

    ASSERT_TRUE(caller._session.Connect(nullptr, 0));
    ASSERT_TRUE(WaitFor([&] { return caller._recorder._joined.size() == 1; }));
    EXPECT_EQ(caller._recorder._joined.front(), Player(1, "Second"));
    EXPECT_TRUE(first._recorder._joined.empty());
}

TEST_F(PeerSession, ConnectWithoutAFoundHostFails)
{
    Peer caller;
    ASSERT_TRUE(caller._session.Initialize());
    ASSERT_TRUE(caller._session.CreateDeviceAddress());
    ::testing::internal::CaptureStdout();
    const bool connected = caller._session.Connect(nullptr, 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(connected);
    EXPECT_EQ(printed, "Failed Duplicating Host Address: 0x80004005\n");
}

TEST_F(PeerSession, EnumHostsRefusesAnUnreadableAddress)
{
    Peer caller;
    ASSERT_TRUE(caller._session.Initialize());
    ::testing::internal::CaptureStdout();
    const bool found = caller._session.EnumHosts("127.0.0.1:99999");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(found);
    EXPECT_NE(printed.find("Failed Creating Host Address: 0x"), std::string::npos);
    EXPECT_TRUE(XCPeerDP::FoundHosts().empty());
}

// A hand-driven connection to a host, for feeding it what a faulty or hostile peer would send.
class RawPeer
{
public:
    // From the loopback address unless another (127.0.0.2, say) is given.
    explicit RawPeer(uint16_t port, const QHostAddress &from = QHostAddress::LocalHost)
    {
        EXPECT_TRUE(_socket.bind(from));
        _socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(_socket.waitForConnected(WaitLimitMs));
    }

    void Send(const std::vector<uint8_t> &bytes)
    {
        _socket.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<qint64>(bytes.size()));
        _socket.waitForBytesWritten(WaitLimitMs);
    }

    // Joins properly: says it reached every other player (it links to none) and waits for the
    // host to admit it. The id the host gave, 0 when it gave none; the welcome stays in _welcome.
    PlayerId Join(uint16_t listen_port = 1)
    {
        const PlayerId id = Welcome(listen_port);
        return id != 0 && Report({}) ? id : 0;
    }

    // The join request and the host's welcome, nothing more.
    PlayerId Welcome(uint16_t listen_port = 1)
    {
        peer::Hello hello;
        hello._app_id = GameApp;
        hello._purpose = peer::HelloPurpose::Join;
        hello._listen_port = listen_port;
        hello._session_name = SessionTitle;
        hello._name = "Raw";
        Send(peer::EncodeHello(hello));
        std::string error;
        const std::vector<uint8_t> body = Receive();
        return peer::DecodeWelcome(body, _welcome, error) ? _welcome._your_id : 0;
    }

    // Names the players it could not link to; true once the host admits it.
    bool Report(const std::vector<uint32_t> &unlinked)
    {
        Send(peer::EncodeLinked(unlinked));
        for (;;) {
            const std::vector<uint8_t> body = Receive();
            const auto kind = peer::KindOf(body);
            if (!kind.has_value()) return false;
            if (*kind != peer::FrameKind::Admit) continue;
            uint32_t id = 0;
            std::string name;
            std::string error;
            if (!peer::DecodeAdmit(body, id, name, error))
                return false;
            if (id == _welcome._your_id)
                return true;
        }
    }

    // The next frame body, empty when none came.
    std::vector<uint8_t> Receive()
    {
        std::vector<uint8_t> body;
        std::string error;
        while (_reader.Next(body, error) == peer::FrameReader::Result::NeedMore) {
            // The event loop may have read ahead into the socket's buffer already.
            if (_socket.bytesAvailable() == 0 && !_socket.waitForReadyRead(WaitLimitMs))
                return {};
            const QByteArray data = _socket.readAll();
            _reader.Feed(reinterpret_cast<const uint8_t *>(data.constData()),
                         static_cast<size_t>(data.size()));
        }
        return body;
    }

    peer::Welcome _welcome;

    // The socket, for polling several raw peers at once.
    int Descriptor() const { return static_cast<int>(_socket.socketDescriptor()); }

    // The frames come so far, without waiting for more.
    std::vector<std::vector<uint8_t>> Take()
    {
        _socket.waitForReadyRead(0);
        const QByteArray data = _socket.readAll();
        _reader.Feed(reinterpret_cast<const uint8_t *>(data.constData()),
                     static_cast<size_t>(data.size()));
        std::vector<std::vector<uint8_t>> frames;
        std::vector<uint8_t> body;
        std::string error;
        while (_reader.Next(body, error) == peer::FrameReader::Result::Frame)
            frames.push_back(body);
        return frames;
    }

    // Qt would otherwise keep reading into its own buffer whenever the event loop runs.
    void StopReading() { _socket.setReadBufferSize(1); }

    // True when the other side closed the connection.
    bool Dropped()
    {
        if (_socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            _socket.readAll();
            if (_socket.state() == QAbstractSocket::UnconnectedState ||
                _socket.waitForDisconnected(100))
                return true;
        }
        return false;
    }

private:
    QTcpSocket _socket;
    peer::FrameReader _reader{peer::MaxFrameSize};
};

std::vector<uint8_t> HelloFrame(const XCPeerDP::ApplicationId &app, uint16_t version,
                                const char *title = SessionTitle)
{
    peer::Hello hello;
    hello._app_id = app;
    hello._version = version;
    hello._purpose = peer::HelloPurpose::Join;
    hello._listen_port = 1;
    hello._session_name = title;
    hello._name = "Intruder";
    return peer::EncodeHello(hello);
}

TEST_F(PeerSession, HandshakesThatBreakTheRulesAreDropped)
{
    // Short, so that the silent ones go soon; long enough for the proper caller's whole join.
    constexpr int HandshakeMs = 2000;
    Peer host;
    host._session.SetHandshakeTimeout(HandshakeMs);
    ASSERT_TRUE(host.Host("Host"));
    struct Case
    {
        const char *_name;
        std::vector<uint8_t> _bytes;
    };
    const std::vector<Case> cases = {
        {"ZeroLength", {0, 0, 0, 0}},
        {"OverHandshakeLimit", {0, 0, 0x10, 0x01}},
        {"Garbage", {0, 0, 0, 3, 0xEE, 0xEE, 0xEE}},
        {"WrongApplication", HelloFrame(OtherApp, peer::ProtocolVersion)},
        {"WrongVersion", HelloFrame(GameApp, peer::ProtocolVersion + 1)},
        {"WrongTitle", HelloFrame(GameApp, peer::ProtocolVersion, "Campaign Elsewhere")},
        {"TextBeforeHello", peer::EncodeText("s0")},
        {"Silent", {}},
        {"HalfAFrame", {0, 0, 0, 40, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        RawPeer raw(host._session.ListenPort());
        if (!c._bytes.empty())
            raw.Send(c._bytes);
        EXPECT_TRUE(raw.Dropped());
    }
    // The host is unharmed and still takes a proper caller.
    Peer caller;
    ASSERT_TRUE(caller.Join("Caller", host));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._joined.size() == 1; }));
    EXPECT_EQ(host._recorder._joined.front(), Player(2, "Caller"));
}

TEST_F(PeerSession, AMemberSendingABadFrameIsDroppedAsLeft)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    peer::Member fake{7, "Fake", "127.0.0.1", 5, {}};
    // One byte beyond the largest frame a link takes (a text carried for others).
    const uint32_t too_long = peer::MaxLinkFrameSize + 1;
    std::vector<uint8_t> oversize = {static_cast<uint8_t>(too_long >> 24),
                                     static_cast<uint8_t>(too_long >> 16),
                                     static_cast<uint8_t>(too_long >> 8),
                                     static_cast<uint8_t>(too_long), 7};
    // A text frame itself may not be larger than a frame: only what the host carries is.
    std::vector<uint8_t> oversize_text(peer::MaxFrameSize + 1 + peer::LengthSize, 'a');
    oversize_text[0] = 0;
    oversize_text[1] = static_cast<uint8_t>((peer::MaxFrameSize + 1) >> 16);
    oversize_text[2] = static_cast<uint8_t>((peer::MaxFrameSize + 1) >> 8);
    oversize_text[3] = static_cast<uint8_t>(peer::MaxFrameSize + 1);
    oversize_text[4] = 7;
    oversize_text.back() = 0;
    const std::vector<std::pair<const char *, std::vector<uint8_t>>> cases = {
        {"Unterminated", {0, 0, 0, 3, 7, 'a', 'b'}},
        {"NulInside", {0, 0, 0, 5, 7, 'a', 0, 'b', 0}},
        {"Oversize", oversize},
        {"OversizeText", oversize_text},
        {"AnnounceFromANonHost", peer::EncodeAnnounce(fake)},
        {"SecondHello", HelloFrame(GameApp, peer::ProtocolVersion)},
    };
    PlayerId expected_id = 2;
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        RawPeer raw(host._session.ListenPort());
        const PlayerId id = raw.Join();
        ASSERT_EQ(id, expected_id++);
        raw.Send(bytes);
        EXPECT_TRUE(raw.Dropped());
        ASSERT_TRUE(WaitFor([&] { return host._recorder._left.size() == id - 1; }));
        EXPECT_EQ(host._recorder._left.back(), Player(id, "Raw"));
    }
    EXPECT_TRUE(host._recorder._texts.empty());
}

// Each member has a credential of his own for the newcomer's link: the one to another member, or
// one changed by a bit, is refused, and the newcomer's own links still go through.
TEST_F(ThreePlayers, AMemberAcceptsANewcomerOnlyWithTheCredentialTheHostGaveForHim)
{
    RawPeer newcomer(_host._session.ListenPort());
    const PlayerId id = newcomer.Welcome();
    ASSERT_EQ(id, 4u);
    const auto member = [&](PlayerId player) {
        const auto found = std::find_if(
            newcomer._welcome._members.begin(), newcomer._welcome._members.end(),
            [&](const peer::Member &listed) { return listed._id == player; });
        EXPECT_NE(found, newcomer._welcome._members.end());
        return found == newcomer._welcome._members.end() ? peer::Member{} : *found;
    };
    const peer::Member alpha = member(2);
    const peer::Member beta = member(3);
    EXPECT_EQ(alpha._address, "127.0.0.1");
    EXPECT_EQ(alpha._port, _alpha._session.ListenPort());
    EXPECT_NE(alpha._token, beta._token);

    peer::Hello hello;
    hello._app_id = GameApp;
    hello._purpose = peer::HelloPurpose::Link;
    hello._sender_id = id;
    hello._session_name = SessionTitle;
    hello._token = alpha._token;
    hello._token[0] ^= 1;
    RawPeer forger(alpha._port);
    forger.Send(peer::EncodeHello(hello));
    EXPECT_TRUE(forger.Dropped());
    hello._token = beta._token;
    RawPeer other_pair(alpha._port);
    other_pair.Send(peer::EncodeHello(hello));
    EXPECT_TRUE(other_pair.Dropped());

    hello._token = alpha._token;
    RawPeer link(alpha._port);
    link.Send(peer::EncodeHello(hello));
    uint32_t accepted_by = 0;
    std::string error;
    ASSERT_TRUE(peer::DecodeAccept(link.Receive(), accepted_by, error)) << error;
    EXPECT_EQ(accepted_by, 2u);
    hello._token = beta._token;
    RawPeer to_beta(_beta._session.ListenPort());
    to_beta.Send(peer::EncodeHello(hello));
    ASSERT_TRUE(peer::DecodeAccept(to_beta.Receive(), accepted_by, error)) << error;
    EXPECT_EQ(accepted_by, 3u);

    // What he says before the host admits him waits for the admission.
    link.Send(peer::EncodeText("from four"));
    ASSERT_TRUE(newcomer.Report({}));
    ASSERT_TRUE(WaitFor([&] { return _alpha._recorder._joined.size() == 3; }));
    EXPECT_EQ(_alpha._recorder._joined.back(), Player(4, "Raw"));

    // Texts on that link come from player 4.
    ASSERT_TRUE(WaitFor([&] { return _alpha._recorder._texts.size() == 1; }));
    EXPECT_EQ(_alpha._recorder._texts.front(), Player(4, "from four"));
}

// The listening end of a hand-driven player, on a thread of its own because the test thread is
// blocked in Connect while a newcomer links to it. It accepts one link, answers it as player
// accepted_as, then writes on that link whatever it is given, until destroyed.
class RawListener
{
public:
    explicit RawListener(PlayerId accepted_as)
    {
        std::promise<uint16_t> port;
        std::future<uint16_t> listening = port.get_future();
        _thread = std::thread([this, accepted_as, &port] { Run(accepted_as, port); });
        _port = listening.get();
    }
    ~RawListener()
    {
        {
            const std::lock_guard<std::mutex> lock(_lock);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    RawListener(const RawListener &) = delete;
    RawListener &operator=(const RawListener &) = delete;

    uint16_t Port() const { return _port; }
    // Hands the bytes to the thread, which writes them on the accepted link.
    void Send(std::vector<uint8_t> bytes)
    {
        {
            const std::lock_guard<std::mutex> lock(_lock);
            _outgoing.push_back(std::move(bytes));
        }
        _wake.notify_all();
    }

private:
    void Run(PlayerId accepted_as, std::promise<uint16_t> &port)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        if (!server.waitForNewConnection(WaitLimitMs))
            return;
        QTcpSocket *link = server.nextPendingConnection();
        if (!link->waitForReadyRead(WaitLimitMs))
            return;
        link->readAll();
        std::vector<uint8_t> bytes = peer::EncodeAccept(accepted_as);
        for (;;) {
            link->write(reinterpret_cast<const char *>(bytes.data()),
                        static_cast<qint64>(bytes.size()));
            link->waitForBytesWritten(WaitLimitMs);
            std::unique_lock<std::mutex> lock(_lock);
            if (!_wake.wait_for(lock, std::chrono::milliseconds(WaitLimitMs),
                                [this] { return _stop || !_outgoing.empty(); }) ||
                _stop)
                return;
            bytes = std::move(_outgoing.front());
            _outgoing.pop_front();
        }
    }

    std::thread _thread;
    uint16_t _port = 0;
    std::mutex _lock;
    std::condition_variable _wake;
    std::deque<std::vector<uint8_t>> _outgoing;
    bool _stop = false;
};

TEST_F(PeerSession, TheSuccessorsAnnouncementWaitsUntilTheHostIsSeenLeaving)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    // Player 2 is hand-driven, so it can speak as host before player 3 sees the host go.
    RawListener successor_end(2);
    RawPeer successor(host._session.ListenPort());
    ASSERT_EQ(successor.Join(successor_end.Port()), 2u);
    Peer alpha;
    ASSERT_TRUE(alpha.Join("Alpha", host));
    ASSERT_EQ(alpha._session.OwnId(), 3u);

    peer::Member ghost{10, "Ghost", "127.0.0.1", 9, {}};
    ghost._token[5] = 0x5A;
    // The text behind the announcement shows when player 3 has read both.
    std::vector<uint8_t> frames = peer::EncodeAnnounce(ghost);
    const std::vector<uint8_t> marker = peer::EncodeText("after the announcement");
    frames.insert(frames.end(), marker.begin(), marker.end());
    successor_end.Send(frames);
    ASSERT_TRUE(WaitFor([&] { return alpha._recorder._texts.size() == 1; }));
    EXPECT_EQ(alpha._recorder._texts.front(), Player(2, "after the announcement"));
    EXPECT_TRUE(alpha._recorder._left.empty());

    host._session.Close();
    ASSERT_TRUE(WaitFor([&] { return alpha._recorder._migrations == 1; }));
    EXPECT_EQ(alpha._session.HostId(), 2u);

    // The announcement now holds: the newcomer it named links with its credential.
    peer::Hello hello;
    hello._app_id = GameApp;
    hello._purpose = peer::HelloPurpose::Link;
    hello._sender_id = ghost._id;
    hello._token = ghost._token;
    hello._session_name = SessionTitle;
    RawPeer newcomer(alpha._session.ListenPort());
    newcomer.Send(peer::EncodeHello(hello));
    uint32_t accepted_by = 0;
    std::string error;
    ASSERT_TRUE(peer::DecodeAccept(newcomer.Receive(), accepted_by, error)) << error;
    EXPECT_EQ(accepted_by, 3u);
    // He plays once the new host says so.
    successor_end.Send(peer::EncodeAdmit(ghost._id, "Ghost"));
    ASSERT_TRUE(WaitFor([&] { return alpha._recorder._joined.size() == 3; }));
    EXPECT_EQ(alpha._recorder._joined.back(), Player(10, "Ghost"));
}

// A newcomer's admission may come to a player before the announcement of him, or without it (the
// host admitted him while his announcement to that player was lost with a link, or under load):
// the player keeps his host and lists the newcomer, whose texts the host carries to him. Dropping
// the host for it left the two computers each playing a game of its own.
TEST_F(PeerSession, AnAdmissionOfANewcomerNeverAnnouncedKeepsTheHost)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    RawListener successor_end(2);
    RawPeer successor(host._session.ListenPort());
    ASSERT_EQ(successor.Join(successor_end.Port()), 2u);
    Peer alpha;
    ASSERT_TRUE(alpha.Join("Alpha", host));
    ASSERT_EQ(alpha._session.OwnId(), 3u);
    host._session.Close();
    ASSERT_TRUE(WaitFor([&] { return alpha._recorder._migrations == 1; }));
    ASSERT_EQ(alpha._session.HostId(), 2u);

    std::vector<uint8_t> frames = peer::EncodeAdmit(11, "Stray");
    const std::vector<uint8_t> marker = peer::EncodeText("after the admission");
    frames.insert(frames.end(), marker.begin(), marker.end());
    successor_end.Send(frames);
    ASSERT_TRUE(WaitFor([&] { return alpha._recorder._texts.size() == 1; }));
    EXPECT_EQ(alpha._recorder._texts.front(), Player(2, "after the admission"));
    EXPECT_EQ(alpha._recorder._joined.back(), Player(11, "Stray"));
    // Only the host who left is gone.
    ASSERT_EQ(alpha._recorder._left.size(), 1u);
    EXPECT_EQ(alpha._recorder._left.front().first, 1u);
    EXPECT_EQ(alpha._recorder._migrations, 1);
    EXPECT_EQ(alpha._session.HostId(), 2u);
    const std::vector<unsigned> members = alpha._session.Members();
    EXPECT_NE(std::find(members.begin(), members.end(), 2u), members.end());
    EXPECT_NE(std::find(members.begin(), members.end(), 11u), members.end());
}

TEST_F(PeerSession, NamesTravelWithoutControlCharactersAndWithinTheirLength)
{
    Peer host;
    ASSERT_TRUE(host.Host("Line\nBreak"));
    const std::string long_name(300, 'L');
    Peer caller;
    ASSERT_TRUE(caller.Join(long_name.c_str(), host));
    ASSERT_TRUE(WaitFor([&] {
        return host._recorder._joined.size() == 1 && caller._recorder._joined.size() == 1;
    }));
    EXPECT_EQ(caller._recorder._joined.front(), Player(1, "Line Break"));
    EXPECT_EQ(host._recorder._joined.front(), Player(2, std::string(peer::MaxNameLength, 'L')));
}

TEST_F(PeerSession, TheHostTurnsAwayPlayersBeyondTheCap)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    // Spread over as many loopback networks as the seats of one network need.
    const auto address = [](size_t player) {
        return QHostAddress(
            QString("127.0.%1.2").arg(2 + player / XCPeerDP::MaxPlayersPerAddress));
    };
    std::vector<std::unique_ptr<RawPeer>> players;
    for (size_t i = 1; i < peer::MaxPlayers; ++i) {
        players.push_back(std::make_unique<RawPeer>(host._session.ListenPort(), address(i)));
        ASSERT_EQ(players.back()->Join(), i + 1);
    }
    RawPeer one_too_many(host._session.ListenPort(), address(0));
    EXPECT_EQ(one_too_many.Join(), 0u);
    EXPECT_TRUE(one_too_many.Dropped());
    ASSERT_TRUE(WaitFor([&] { return host._recorder._joined.size() == peer::MaxPlayers - 1; }));
}

// What the host carries to a player who takes none of it: the host reads the sender's link on all
// the same, so that the sender's own text after the flood reaches it while the receiver is still
// in the game; after the silence limit the receiver goes as one who does not take his data.
TEST_F(PeerSession, APlayerWhoTakesNothingCarriedToHimGoesAndTheSenderGoesOn)
{
    constexpr int SilenceMs = 5000;
    Peer host;
    host._session.SetSilenceLimit(SilenceMs);
    ASSERT_TRUE(host.Host("Host"));
    // He listens nowhere (port 1), so the other player's link to him fails and the host carries
    // their texts; he pings the host but reads nothing.
    RawPeer deaf(host._session.ListenPort());
    ASSERT_EQ(deaf.Join(), 2u);
    deaf.StopReading();
    QTimer pings;
    QObject::connect(&pings, &QTimer::timeout, [&] { deaf.Send(peer::EncodePing()); });
    pings.start(SilenceMs / 10);
    Peer alpha;
    alpha._session.SetSilenceLimit(SilenceMs);
    ASSERT_TRUE(alpha.Join("Alpha", host));
    const std::string big(7 << 20, 'x');
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(alpha._session.SendTo(2, big.c_str()));
    ASSERT_TRUE(alpha._session.SendTo(1, "after the flood"));
    ASSERT_TRUE(WaitFor([&] { return !host._recorder._texts.empty(); }));
    EXPECT_EQ(host._recorder._texts.back(), Player(3, "after the flood"));
    EXPECT_TRUE(host._recorder._left.empty());
    ASSERT_TRUE(WaitFor([&] { return !host._recorder._left.empty(); }));
    EXPECT_EQ(host._recorder._left.front().first, 2u);
    ASSERT_TRUE(WaitFor([&] { return alpha._session.Members() == host._session.Members(); }));
    EXPECT_EQ(host._session.Members(), (std::vector<PlayerId>{1, 3}));
}

// The host carries a text of one number once while it is on its way, and again only when its sender
// sends it again as an honest sender does, the silence limit after it was carried: the receiver may
// have passed over it, when one before it was lost on the way to him. Here the second text comes
// before the first; sent again within the silence limit it is not carried, and after it the
// receiver takes both, in their order.
TEST_F(PeerSession, ACarriedTextSentAgainAfterAWhileIsCarriedAgain)
{
    constexpr int SilenceMs = 2000;
    Peer host;
    host._session.SetSilenceLimit(SilenceMs);
    ASSERT_TRUE(host.Host("Host"));
    Peer receiver;
    receiver._session.SetSilenceLimit(SilenceMs);
    ASSERT_TRUE(receiver.Join("Receiver", host));
    // He links to nobody, so the host carries his texts to the receiver.
    RawPeer sender(host._session.ListenPort());
    const PlayerId id = sender.Join();
    ASSERT_EQ(id, 3u);
    QTimer pings;
    QObject::connect(&pings, &QTimer::timeout, [&] { sender.Send(peer::EncodePing()); });
    pings.start(SilenceMs / 10);
    ASSERT_TRUE(WaitFor([&] { return receiver._session.IsMember(id); }));
    const auto carry = [&](uint32_t number, const char *text) {
        sender.Send(peer::EncodeRelay({peer::RelayTarget{2, number}}, text));
    };
    carry(2, "second");
    carry(1, "first");
    carry(2, "second");
    ASSERT_TRUE(WaitFor([&] { return receiver._recorder._texts.size() == 1; }));
    const auto wait = [](int ms) {
        QTimer later;
        later.setSingleShot(true);
        later.start(ms);
        ASSERT_TRUE(WaitFor([&] { return !later.isActive(); }));
    };
    wait(SilenceMs * 3 / 4);
    carry(2, "second");
    wait(SilenceMs / 8);
    EXPECT_EQ(receiver._recorder._texts.size(), 1u);
    wait(SilenceMs / 2);
    carry(2, "second");
    ASSERT_TRUE(WaitFor([&] { return receiver._recorder._texts.size() == 2; }));
    EXPECT_EQ(receiver._recorder._texts,
              (std::vector<Player>{Player(id, "first"), Player(id, "second")}));
    EXPECT_TRUE(host._session.IsMember(id));
}

// A link quiet for the ping interval carries a ping then, wherever its last frame fell between the
// computer's own timers: a text written just after a ping, or a little later, puts the next ping
// off by one interval from that text, never by two. So a computer that stands still for the
// silence limit less a little more than one interval keeps its seat.
TEST_F(PeerSession, AQuietLinkIsPingedOneIntervalAfterItsLastFrame)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    constexpr int SilenceMs = 9000;
    constexpr milliseconds Interval(SilenceMs / 6);
    constexpr milliseconds Slack = Interval / 5;
    Peer host;
    host._session.SetSilenceLimit(SilenceMs);
    ASSERT_TRUE(host.Host("Host"));
    RawPeer raw(host._session.ListenPort());
    ASSERT_EQ(raw.Join(), 2u);
    // The next frame of that kind from the host, and when it came.
    const auto next = [&](peer::FrameKind kind, Clock::time_point &at) {
        for (;;) {
            const std::vector<uint8_t> body = raw.Receive();
            at = Clock::now();
            if (body.empty() || peer::KindOf(body) == kind)
                return !body.empty();
        }
    };
    for (int step = 0; step < 6; ++step) {
        raw.Send(peer::EncodePing());
        Clock::time_point pinged;
        ASSERT_TRUE(next(peer::FrameKind::Ping, pinged)) << step;
        std::this_thread::sleep_for(Interval * step / 10);
        const std::string text = "cstep " + std::to_string(step);
        ASSERT_TRUE(host._session.SendTo(2, text.c_str()));
        Clock::time_point written;
        ASSERT_TRUE(next(peer::FrameKind::Text, written)) << step;
        Clock::time_point after;
        const std::vector<uint8_t> body = raw.Receive();
        after = Clock::now();
        ASSERT_EQ(peer::KindOf(body), peer::FrameKind::Ping) << step;
        // Up to the slack early, so that one wake pings the links that fall due about then.
        EXPECT_GE(after - written, Interval - Slack - milliseconds(100)) << step;
        EXPECT_LE(after - written, Interval + milliseconds(500)) << step;
    }
    EXPECT_TRUE(host._session.IsMember(2));
}

// What comes to several raw peers, each frame with when it came. The raw peers ping the host now
// and then, so that it does not take them for silent.
class Ear
{
public:
    using Clock = std::chrono::steady_clock;

    struct Heard
    {
        size_t _peer = 0;
        peer::FrameKind _kind{};
        Clock::time_point _at;
    };

    explicit Ear(std::vector<RawPeer *> peers)
        : _peers(std::move(peers))
    {}

    // Listens until the deadline or until `done` says so after a frame, doing each deed when its
    // time comes.
    void Listen(Clock::time_point until,
                std::vector<std::pair<Clock::time_point, std::function<void()>>> deeds = {},
                const std::function<bool(const Heard &)> &done = {})
    {
        std::vector<pollfd> fds(_peers.size());
        for (size_t i = 0; i < _peers.size(); ++i)
            fds[i] = pollfd{_peers[i]->Descriptor(), POLLIN, 0};
        for (;;) {
            auto now = Clock::now();
            for (auto &[at, deed] : deeds) {
                if (deed && at <= now) {
                    deed();
                    deed = nullptr;
                }
            }
            if (now - _pinged >= KeepAlive) {
                for (RawPeer *peer : _peers)
                    peer->Send(peer::EncodePing());
                _pinged = now;
            }
            auto wake = std::min(until, _pinged + KeepAlive);
            for (const auto &[at, deed] : deeds) {
                if (deed) wake = std::min(wake, at);
            }
            if (now >= until) return;
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
            if (::poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0) continue;
            now = Clock::now();
            for (size_t i = 0; i < _peers.size(); ++i) {
                if ((fds[i].revents & POLLIN) == 0) continue;
                for (const std::vector<uint8_t> &body : _peers[i]->Take()) {
                    const auto kind = peer::KindOf(body);
                    if (!kind.has_value()) continue;
                    _heard.push_back({i, *kind, now});
                    if (done && done(_heard.back())) return;
                }
            }
        }
    }

    // When the frames of that kind came to one peer, from a moment on.
    std::vector<Clock::time_point> Times(size_t peer, peer::FrameKind kind,
                                         Clock::time_point from = {}) const
    {
        std::vector<Clock::time_point> times;
        for (const Heard &heard : _heard) {
            if (heard._peer == peer && heard._kind == kind && heard._at >= from)
                times.push_back(heard._at);
        }
        return times;
    }

private:
    static constexpr auto KeepAlive = std::chrono::seconds(2);
    std::vector<RawPeer *> _peers;
    std::vector<Heard> _heard;
    Clock::time_point _pinged{};
};

// Quiet links are pinged together, whenever their quiet began: those that fall due within the
// slack of one another by one wake, the others once the slack a round has brought each to the
// beat. A ping comes up to the slack early, never late.
TEST_F(PeerSession, QuietLinksArePingedTogetherNoneLate)
{
    using Clock = Ear::Clock;
    using std::chrono::milliseconds;
    constexpr int SilenceMs = 6000;
    constexpr milliseconds Interval(SilenceMs / 6);
    constexpr milliseconds Slack = Interval / 5;
    // How far apart pings written by one wake may come, and how late a loaded machine may be.
    constexpr milliseconds Together(30);
    constexpr milliseconds Leeway(250);
    constexpr size_t Links = 3;
    Peer host;
    host._session.SetSilenceLimit(SilenceMs);
    ASSERT_TRUE(host.Host("Host"));
    std::vector<std::unique_ptr<RawPeer>> raws;
    std::vector<RawPeer *> peers;
    std::vector<PlayerId> ids;
    for (size_t i = 0; i < Links; ++i) {
        raws.push_back(std::make_unique<RawPeer>(host._session.ListenPort()));
        peers.push_back(raws.back().get());
        ids.push_back(raws.back()->Join());
        ASSERT_NE(ids.back(), 0u) << i;
    }
    Ear ear(peers);
    // Every frame to the peer from its text on: none is quiet for longer than the interval, and
    // none is pinged more than the slack early.
    const auto check_gaps = [&](size_t i, Clock::time_point from, Clock::time_point until) {
        const std::vector<Clock::time_point> texts = ear.Times(i, peer::FrameKind::Text, from);
        ASSERT_FALSE(texts.empty()) << i;
        std::vector<Clock::time_point> frames = ear.Times(i, peer::FrameKind::Ping, texts.front());
        frames.insert(frames.begin(), texts.front());
        frames.push_back(until);
        for (size_t k = 1; k < frames.size(); ++k) {
            EXPECT_LE(frames[k] - frames[k - 1], Interval + Leeway) << i << " " << k;
            if (k + 1 < frames.size()) {
                EXPECT_GE(frames[k] - frames[k - 1], Interval - Slack - Leeway) << i << " " << k;
            }
        }
    };
    // Pinged together: a ping of each other peer within `Together` of each of peer 0's, but for
    // one that came so near the end of the listening that the others' may have come after it.
    const auto check_together = [&](const std::vector<Clock::time_point> &pings0,
                                    Clock::time_point from, Clock::time_point until) {
        for (const Clock::time_point at : pings0) {
            if (until - at < Together) continue;
            for (size_t i = 1; i < Links; ++i) {
                const std::vector<Clock::time_point> pings =
                    ear.Times(i, peer::FrameKind::Ping, from);
                const bool near = std::any_of(pings.begin(), pings.end(), [&](Clock::time_point p) {
                    return p - at < Together && at - p < Together;
                });
                EXPECT_TRUE(near) << "peer " << i << ", ping " << (at - from).count() / 1000000
                                  << " ms";
            }
        }
    };

    // Quiet begun a third of the interval apart, more than the slack: within four rounds (the
    // interval less the slack, a slack a round) each has come to the beat.
    const auto spread = Clock::now();
    std::vector<std::pair<Clock::time_point, std::function<void()>>> texts;
    for (size_t i = 0; i < Links; ++i) {
        texts.emplace_back(spread + Interval * i / Links,
                           [&, i] { EXPECT_TRUE(host._session.SendTo(ids[i], "cspread")); });
    }
    const auto spread_end = spread + Interval * 8;
    ear.Listen(spread_end, texts);
    for (size_t i = 0; i < Links; ++i)
        check_gaps(i, spread, spread_end);
    check_together(ear.Times(0, peer::FrameKind::Ping, spread + Interval * 6),
                   spread + Interval * 6, spread_end);

    // Quiet begun within the slack just after a beat, 45 ms apart (more than `Together`, so that
    // pings at each link's own moment do not pass): the next beat pings them all.
    ear.Listen(Clock::now() + Interval * 2, {}, [](const Ear::Heard &heard) {
        return heard._peer == 0 && heard._kind == peer::FrameKind::Ping;
    });
    const auto beat = Clock::now();
    texts.clear();
    for (size_t i = 0; i < Links; ++i) {
        texts.emplace_back(beat + milliseconds(10) + milliseconds(45) * i,
                           [&, i] { EXPECT_TRUE(host._session.SendTo(ids[i], "cslack")); });
    }
    const auto slack_end = beat + Interval + Slack + Leeway;
    ear.Listen(slack_end, texts);
    std::vector<Clock::time_point> written;
    for (size_t i = 0; i < Links; ++i) {
        written.push_back(ear.Times(i, peer::FrameKind::Text, beat).at(0));
        check_gaps(i, beat, slack_end);
        EXPECT_EQ(ear.Times(i, peer::FrameKind::Ping, written.back()).size(), 1u) << i;
    }
    check_together(ear.Times(0, peer::FrameKind::Ping, written[0]), beat, slack_end);
    for (size_t i = 0; i < Links; ++i)
        EXPECT_TRUE(host._session.IsMember(ids[i])) << i;
}

TEST_F(PeerSession, APeerThatStopsReadingIsDroppedInsteadOfStallingTheSender)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    RawPeer raw(host._session.ListenPort());
    ASSERT_EQ(raw.Join(), 2u);
    raw.StopReading();
    ASSERT_TRUE(WaitFor([&] { return host._recorder._joined.size() == 1; }));
    // Far more than the socket buffers and the pending-data limit hold together.
    constexpr int Texts = 64;
    const std::string big(1 << 20, 'z');
    for (int i = 0; i < Texts && host._recorder._left.empty(); ++i) {
        if (!host._session.SendTo(0, big.c_str()))
            break;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitFor([&] { return host._recorder._left.size() == 1; }));
    EXPECT_EQ(host._recorder._left.front(), Player(2, "Raw"));
}

// What a computer holds for a peer is sized from the battle played: a frame longer than the
// battle's largest text drops its sender, from the moment the size is known and for a frame already
// begun; before it, the largest frame of the protocol stands.
TEST_F(PeerSession, AFrameLongerThanTheBattlesLargestTextDropsItsSender)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    RawPeer raw(host._session.ListenPort());
    ASSERT_EQ(raw.Join(), 2u);
    const std::string long_text(3000, 'l');
    raw.Send(peer::EncodeText(long_text));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._texts.size() == 1; }));
    constexpr size_t Largest = 2000;
    host._session.SetLargestText(Largest);
    EXPECT_EQ(host._session.CurrentCaps()._text, Largest);
    raw.Send(peer::EncodeText(std::string(Largest, 's')));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._texts.size() == 2; }));
    // Begun before it was too long, ended after.
    const std::vector<uint8_t> frame = peer::EncodeText(long_text);
    raw.Send(std::vector<uint8_t>(frame.begin(), frame.begin() + 100));
    raw.Send(std::vector<uint8_t>(frame.begin() + 100, frame.end()));
    EXPECT_TRUE(raw.Dropped());
    ASSERT_TRUE(WaitFor([&] { return host._recorder._left.size() == 1; }));
    EXPECT_EQ(host._recorder._texts.size(), 2u);
}

// The host may begin another battle, larger than the one a player sized his caps from: its whole
// state reaches him, from the host or carried from another player through it.
TEST_F(PeerSession, APlayerTakesTheHostsLongTextsWhateverHisBattle)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    Peer member;
    ASSERT_TRUE(member.Join("Member", host));
    ASSERT_TRUE(WaitFor([&] { return member._recorder._joined.size() == 1; }));
    member._session.SetLargestText(1000);
    const std::string state(5000, 's');
    ASSERT_TRUE(host._session.SendTo(0, state.c_str()));
    ASSERT_TRUE(WaitFor([&] { return !member._recorder._texts.empty(); }));
    EXPECT_EQ(member._recorder._texts.front(), Player(1, state));
    EXPECT_TRUE(member._recorder._left.empty());
    EXPECT_EQ(member._recorder._migrations, 0);
}

// A newcomer's texts to a player before the host's admission reaches that player: what an honest
// newcomer sends first is kept for the admission, and one who sends more than that loses his link
// to the player (the host would carry their texts), which keeps nothing more of his.
TEST_F(PeerSession, ANewcomerMaySendAPlayerOnlyHisFirstWordsBeforeHisAdmission)
{
    for (const bool too_much : {false, true}) {
        SCOPED_TRACE(too_much ? "too much" : "his first words");
        Peer host;
        ASSERT_TRUE(host.Host("Host"));
        Peer member;
        ASSERT_TRUE(member.Join("Member", host));
        RawPeer newcomer(host._session.ListenPort());
        const PlayerId id = newcomer.Welcome();
        ASSERT_NE(id, 0u);
        const auto listed = std::find_if(
            newcomer._welcome._members.begin(), newcomer._welcome._members.end(),
            [&](const peer::Member &m) { return m._id == member._session.OwnId(); });
        ASSERT_NE(listed, newcomer._welcome._members.end());
        RawPeer link(member._session.ListenPort());
        peer::Hello hello;
        hello._app_id = GameApp;
        hello._purpose = peer::HelloPurpose::Link;
        hello._sender_id = id;
        hello._token = listed->_token;
        hello._listen_port = 1;
        hello._session_name = SessionTitle;
        link.Send(peer::EncodeHello(hello));
        ASSERT_EQ(peer::KindOf(link.Receive()), peer::FrameKind::Accept);
        // A join and a chat line, well within; or texts of a kilobyte past the bound.
        const int texts = too_much ? 9 : 2;
        for (int i = 0; i < texts; ++i)
            link.Send(peer::EncodeText(std::string(too_much ? 1000 : 60, 'a' + i)));
        if (too_much) {
            EXPECT_TRUE(link.Dropped());
        }
        ASSERT_TRUE(newcomer.Report({}));
        ASSERT_TRUE(WaitFor([&] { return member._recorder._joined.size() == 2; }));
        if (!too_much) {
            ASSERT_TRUE(WaitFor([&] { return member._recorder._texts.size() == 2; }));
            EXPECT_EQ(member._recorder._texts.front(), Player(id, std::string(60, 'a')));
        } else {
            // He plays all the same: the host lists him, and so does the player.
            EXPECT_TRUE(member._session.IsMember(id));
            EXPECT_TRUE(member._recorder._texts.empty());
        }
    }
}

TEST_F(PeerSession, AClosedHostIsNotFoundAndCannotBeJoined)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    const std::string address = "127.0.0.1:" + std::to_string(host._session.ListenPort());
    host._session.Close();
    Peer caller;
    ASSERT_TRUE(caller._session.Initialize());
    ASSERT_TRUE(caller._session.CreateDeviceAddress());
    // Nobody listens there any more: the enumeration itself succeeds but lists nothing.
    ASSERT_TRUE(caller._session.EnumHosts(address.c_str()));
    EXPECT_TRUE(XCPeerDP::FoundHosts().empty());
    ::testing::internal::CaptureStdout();
    const bool connected = caller._session.Connect(nullptr, 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(connected);
    EXPECT_EQ(printed, "Failed Duplicating Host Address: 0x80004005\n");
}

// Connections that never say who they are, from one address or from many, more than the caps
// hold; the host's handshake timer is far longer than the test, so only the caps make room.
struct FloodCase
{
    const char *_name;
    int _addresses;
};

class JoinThroughAFlood : public PeerSession, public ::testing::WithParamInterface<FloodCase>
{
};

TEST_P(JoinThroughAFlood, ARealJoinStillGoesThrough)
{
    constexpr int LongHandshakeMs = 120000;
    constexpr size_t Flood = 3 * XCPeerDP::MaxHalfOpen;
    Peer host;
    host._session.SetHandshakeTimeout(LongHandshakeMs);
    ASSERT_TRUE(host.Host("Host"));
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (size_t i = 0; i < Flood; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        const int last_byte = 1 + static_cast<int>(i % static_cast<size_t>(GetParam()._addresses));
        ASSERT_TRUE(socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(last_byte))));
        socket->connectToHost(QHostAddress::LocalHost, host._session.ListenPort());
        ASSERT_TRUE(socket->waitForConnected(WaitLimitMs));
        flood.push_back(std::move(socket));
    }
    // The oldest of them were dropped to make room.
    ASSERT_TRUE(WaitFor([&] {
        return std::any_of(flood.begin(), flood.end(), [](const auto &socket) {
            socket->waitForReadyRead(0);
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    }));
    Peer player;
    ASSERT_TRUE(player.Join("Player", host));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._joined.size() == 1; }));
    EXPECT_EQ(host._recorder._joined.front(), Player(2, "Player"));
    EXPECT_TRUE(player._session.SendTo(0, "hello"));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._texts.size() == 1; }));
}

const FloodCase FloodCases[] = {{"FromOneAddress", 1}, {"FromManyAddresses", 60}};

INSTANTIATE_TEST_SUITE_P(PeerSession, JoinThroughAFlood, ::testing::ValuesIn(FloodCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(PeerSession, APlayerWhoseUnreadTextsPassTheCapIsDropped)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    RawPeer raw(host._session.ListenPort());
    ASSERT_EQ(raw.Join(), 2u);
    ASSERT_TRUE(WaitFor([&] { return host._recorder._joined.size() == 1; }));
    // Three texts of a little over a third of the cap each, sent while the interface takes
    // none: the third would pass the cap.
    const std::string text(host._session.CurrentCaps()._unread * 2 / 5, 't');
    for (int i = 0; i < 3; ++i)
        raw.Send(peer::EncodeText(text));
    EXPECT_TRUE(raw.Dropped());
    ASSERT_TRUE(WaitFor([&] { return host._recorder._left.size() == 1; }));
    EXPECT_EQ(host._recorder._left.front(), Player(2, "Raw"));
    // What came before the cap was kept for the interface.
    EXPECT_EQ(host._recorder._texts.size(), 2u);
    // Texts taken by the interface no longer count: another player may send as much again.
    RawPeer again(host._session.ListenPort());
    ASSERT_EQ(again.Join(), 3u);
    for (int i = 0; i < 2; ++i)
        again.Send(peer::EncodeText(text));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._texts.size() == 4; }));
    for (int i = 0; i < 2; ++i)
        again.Send(peer::EncodeText(text));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._texts.size() == 6; }));
    EXPECT_EQ(host._recorder._left.size(), 1u);
}

// ---- joiners that never become players, players dropped on request, the text limit

TEST_F(PeerSession, AJoinerThatSaysNothingLosesItsSeatAndOneThatSpeaksKeepsIt)
{
    // The speaker's first text reaches the host well within it, however loaded the machine.
    constexpr int AdmissionMs = 3000;
    Peer host;
    host._session.SetAdmissionTimeout(AdmissionMs);
    ASSERT_TRUE(host.Host("Host"));
    RawPeer speaker(host._session.ListenPort());
    ASSERT_EQ(speaker.Join(), 2u);
    speaker.Send(peer::EncodeText("ehello"));
    RawPeer silent(host._session.ListenPort());
    ASSERT_EQ(silent.Join(), 3u);
    EXPECT_TRUE(silent.Dropped());
    ASSERT_TRUE(WaitFor([&] { return host._recorder._left.size() == 1; }));
    EXPECT_EQ(host._recorder._left.front(), Player(3, "Raw"));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._texts.size() == 1; }));
    // Well past the admission time the speaker is still there.
    (void)WaitFor([&] { return false; }, 2 * AdmissionMs);
    EXPECT_TRUE(host._session.IsMember(2));
    EXPECT_FALSE(host._session.IsMember(3));
}

TEST_F(PeerSession, SilentJoinersOfOneAddressHoldOnlySoManySeats)
{
    constexpr int LongAdmissionMs = 120000;
    Peer host;
    host._session.SetAdmissionTimeout(LongAdmissionMs);
    ASSERT_TRUE(host.Host("Host"));
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (size_t i = 1; i < peer::MaxPlayers; ++i) {
        silent.push_back(std::make_unique<RawPeer>(host._session.ListenPort()));
        ASSERT_NE(silent.back()->Join(), 0u) << i;
    }
    const size_t over = silent.size() - XCPeerDP::MaxSilentJoinersPerAddress;
    ASSERT_TRUE(WaitFor([&] { return host._recorder._left.size() == over; }));
    // The oldest went first; a proper player joins, though the silent ones take no links.
    EXPECT_EQ(host._recorder._left.front().first, 2u);
    Peer player;
    ASSERT_TRUE(player.Join("Player", host));
    EXPECT_TRUE(player._session.SendTo(0, "ehello"));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._texts.size() == 1; }));
}

// The listening end of a scripted player, on a thread of its own: it answers links and probes as
// a player does until told to behave otherwise.
class ScriptedEnd
{
public:
    enum class Way
    {
        Answers,     // as a player: every link and probe answered with its id
        Refuses,     // nothing listens: every link is refused
        StaysSilent, // takes links and says nothing
        Closes,      // takes links and closes them at once
        OtherId,     // answers as another player
        Vanishes     // its computer stopped: links are taken by the system, nothing more happens
    };

    explicit ScriptedEnd(PlayerId id)
        : _id(id)
    {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(_listener, reinterpret_cast<sockaddr *>(&address), size), 0);
        EXPECT_EQ(::listen(_listener, 16), 0);
        EXPECT_EQ(::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &size), 0);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { Run(); });
    }
    ~ScriptedEnd()
    {
        _stop = true;
        _thread.join();
        for (const int fd : _links)
            ::close(fd);
        if (_listener >= 0)
            ::close(_listener);
    }
    ScriptedEnd(const ScriptedEnd &) = delete;
    ScriptedEnd &operator=(const ScriptedEnd &) = delete;

    uint16_t Port() const { return _port; }
    // Returns once the thread behaves so: nothing after it meets the old way.
    void Behave(Way way)
    {
        _way = way;
        while (_seen != way)
            std::this_thread::yield();
    }

private:
    void Run()
    {
        std::map<int, peer::FrameReader> readers;
        while (!_stop) {
            const Way way = _way;
            if (way == Way::Refuses && _listener >= 0) {
                ::close(_listener);
                _listener = -1;
            }
            _seen = way;
            std::vector<pollfd> ready;
            if (_listener >= 0 && way != Way::Vanishes)
                ready.push_back({_listener, POLLIN, 0});
            for (const int fd : _links) {
                if (way != Way::Vanishes)
                    ready.push_back({fd, POLLIN, 0});
            }
            if (::poll(ready.data(), ready.size(), 20) <= 0)
                continue;
            for (const pollfd &one : ready) {
                if ((one.revents & POLLIN) == 0)
                    continue;
                if (one.fd == _listener) {
                    const int fd = ::accept(_listener, nullptr, nullptr);
                    if (fd < 0)
                        continue;
                    if (way == Way::Closes) {
                        ::close(fd);
                        continue;
                    }
                    _links.push_back(fd);
                    readers.emplace(fd, peer::FrameReader());
                    continue;
                }
                uint8_t buffer[4096];
                const ssize_t n = ::recv(one.fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    Forget(one.fd, readers);
                    continue;
                }
                peer::FrameReader &reader = readers[one.fd];
                reader.Feed(buffer, static_cast<size_t>(n));
                std::vector<uint8_t> body;
                std::string error;
                while (reader.Next(body, error) == peer::FrameReader::Result::Frame) {
                    peer::Hello hello;
                    if (!peer::DecodeHello(body, hello, error))
                        continue;
                    if (way == Way::StaysSilent)
                        continue;
                    const std::vector<uint8_t> accept =
                        peer::EncodeAccept(way == Way::OtherId ? _id + 100 : _id);
                    (void)::send(one.fd, accept.data(), accept.size(), MSG_NOSIGNAL);
                }
            }
        }
    }

    void Forget(int fd, std::map<int, peer::FrameReader> &readers)
    {
        ::close(fd);
        readers.erase(fd);
        std::erase(_links, fd);
    }

    PlayerId _id;
    int _listener = -1;
    uint16_t _port = 0;
    std::vector<int> _links;
    std::atomic<Way> _way{Way::Answers};
    std::atomic<Way> _seen{Way::Answers};
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// Whatever a player does with a newcomer's link, the join ends within its bound and the newcomer
// plays; the player stays too, nobody is dropped, every computer lists the same players, and the
// host carries the texts between the two.
TEST_F(PeerSession, ANewcomerJoinsWhateverAPlayerDoesWithHisLinkAndTheHostCarriesTheirTexts)
{
    // A player's answer takes milliseconds; half of this is what a link may take.
    constexpr int HandshakeMs = 6000;
    using Way = ScriptedEnd::Way;
    const std::pair<const char *, Way> cases[] = {
        {"refuses", Way::Refuses},         {"stays silent", Way::StaysSilent},
        {"closes", Way::Closes},           {"answers as another", Way::OtherId},
        {"vanishes mid-game", Way::Vanishes},
    };
    for (const auto &[name, way] : cases) {
        SCOPED_TRACE(name);
        Peer host;
        host._session.SetHandshakeTimeout(HandshakeMs);
        ASSERT_TRUE(host.Host("Host"));
        // The scripted player joins first, so that the real one links to him as to any player.
        ScriptedEnd scripted_end(2);
        RawPeer scripted(host._session.ListenPort());
        ASSERT_EQ(scripted.Join(scripted_end.Port()), 2u);
        Peer alpha;
        alpha._session.SetHandshakeTimeout(HandshakeMs);
        ASSERT_TRUE(alpha.Join("Alpha", host));
        ASSERT_TRUE(WaitFor([&] { return host._recorder._joined.size() == 2; }));
        EXPECT_EQ(host._session.Members(), (std::vector<PlayerId>{1, 2, 3}));

        scripted_end.Behave(way);
        Peer newcomer;
        newcomer._session.SetHandshakeTimeout(HandshakeMs);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(newcomer.Join("Newcomer", host));
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  std::chrono::milliseconds(XCPeerDP::JoinBoundMs(HandshakeMs)));

        const std::vector<PlayerId> after{1, 2, 3, 4};
        ASSERT_TRUE(WaitFor([&] {
            return host._session.Members() == after && alpha._session.Members() == after &&
                   newcomer._session.Members() == after;
        })) << ::testing::PrintToString(host._session.Members()) << ", "
            << ::testing::PrintToString(alpha._session.Members()) << " and "
            << ::testing::PrintToString(newcomer._session.Members());
        EXPECT_TRUE(alpha._recorder._left.empty());
        EXPECT_TRUE(host._recorder._left.empty());
        // Every message reaches every player: the scripted one's through the host, named as the
        // newcomer's.
        EXPECT_TRUE(newcomer._session.SendTo(0, "cto all"));
        ASSERT_TRUE(WaitFor([&] {
            return host._recorder._texts.size() == 1 && alpha._recorder._texts.size() == 1;
        }));
        EXPECT_EQ(host._recorder._texts.front(), Player(4, "cto all"));
        bool carried = false;
        while (!carried) {
            const std::vector<uint8_t> body = scripted.Receive();
            if (body.empty())
                break;
            uint32_t from = 0;
            uint32_t number = 0;
            std::vector<char> text;
            std::string error;
            carried = peer::DecodeRelayed(body, from, number, text, error) && from == 4 &&
                      number == 1 && std::string(text.data()) == "cto all";
        }
        EXPECT_TRUE(carried);
    }
}

// A player whose computer stops without closing its links is found by the silence of his link and
// dropped for everyone; players whose computers run on stay, however quiet they are.
TEST_F(PeerSession, APlayerWhoseLinkFallsSilentIsDroppedForEveryone)
{
    constexpr int SilenceMs = 6000;
    Peer host;
    host._session.SetSilenceLimit(SilenceMs);
    ASSERT_TRUE(host.Host("Host"));
    // It answers links (the other player joins through it) but sends nothing of its own.
    ScriptedEnd silent_end(2);
    RawPeer silent(host._session.ListenPort());
    ASSERT_EQ(silent.Join(silent_end.Port()), 2u);
    Peer alpha;
    alpha._session.SetSilenceLimit(SilenceMs);
    ASSERT_TRUE(alpha.Join("Alpha", host));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._left.size() == 1; }));
    EXPECT_EQ(host._recorder._left.front().first, 2u);
    ASSERT_TRUE(WaitFor([&] { return alpha._session.Members() == host._session.Members(); }));
    EXPECT_EQ(host._session.Members(), (std::vector<PlayerId>{1, 3}));
    // Several silence limits later the two who send nothing but their pings still play.
    QTimer later;
    later.setSingleShot(true);
    later.start(2 * SilenceMs);
    ASSERT_TRUE(WaitFor([&] { return !later.isActive(); }));
    EXPECT_EQ(host._session.Members(), (std::vector<PlayerId>{1, 3}));
    EXPECT_EQ(alpha._session.Members(), (std::vector<PlayerId>{1, 3}));
}

// The error log as it stands: every session of the test writes to the same one.
std::string ErrorLogNow()
{
    std::ifstream in(RealPath(ErrorLogPath));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ThreePlayers, ADroppedPlayerLeavesEveryoneWhenTheHostDropsHim)
{
    // A home of its own, for the error log.
    GameHome home;
    home.Enter("peer-drop");
    struct Leave
    {
        GameHome &_home;
        ~Leave() { _home.Leave(); }
    } leave{home};
    const PlayerId alpha = _alpha._session.OwnId();
    const size_t logged = ErrorLogNow().size();
    _host._session.DropPlayer(alpha, "tested");
    ASSERT_TRUE(WaitFor([&] {
        return _host._recorder._left.size() == 1 && _beta._recorder._left.size() == 1;
    }));
    // The dropped player's computer says why its game ended, as far as it knows.
    const std::string told = "Lost the link to the host 127.0.0.1 (player " +
                             std::to_string(_host._session.OwnId()) + "): ";
    EXPECT_TRUE(WaitFor([&] { return ErrorLogNow().find(told, logged) != std::string::npos; }))
        << ErrorLogNow().substr(logged);
    EXPECT_EQ(_host._recorder._left.front(), Player(alpha, "Alpha"));
    EXPECT_EQ(_beta._recorder._left.front(), Player(alpha, "Alpha"));
    EXPECT_FALSE(_host._session.IsMember(alpha));
    // Nobody drops himself, and an id that is no player changes nothing.
    _host._session.DropPlayer(_host._session.OwnId(), "tested");
    _host._session.DropPlayer(99, "tested");
    EXPECT_TRUE(_host._session.SendTo(0, "still here"));
    ASSERT_TRUE(WaitFor([&] { return _beta._recorder._texts.size() == 1; }));
    EXPECT_EQ(_host._recorder._left.size(), 1u);
}

TEST_F(PeerSession, TextsBeyondTheTextLimitAreDroppedAndCountedAndTheSenderStays)
{
    Peer host;
    host._session.SetTextLimit({'c', 0.001, 3, 100});
    ASSERT_TRUE(host.Host("Host"));
    RawPeer raw(host._session.ListenPort());
    ASSERT_EQ(raw.Join(), 2u);
    for (int i = 0; i < 10; ++i)
        raw.Send(peer::EncodeText("cline " + std::to_string(i)));
    raw.Send(peer::EncodeText("xnot limited"));
    ASSERT_TRUE(WaitFor([&] { return host._recorder._texts.size() == 4; }));
    EXPECT_EQ(host._recorder._texts.back(), Player(2, "xnot limited"));
    EXPECT_EQ(host._recorder._texts.front(), Player(2, "cline 0"));
    EXPECT_EQ(host._session.TakeDroppedTexts(), (std::map<PlayerId, size_t>{{2, 7}}));
    EXPECT_TRUE(host._session.TakeDroppedTexts().empty());
    EXPECT_TRUE(host._session.IsMember(2));

    // At most so many wait for the interface, however fast the allowance fills.
    Peer other;
    other._session.SetTextLimit({'c', 1e9, 1e9, 2});
    ASSERT_TRUE(other.Host("Other"));
    other._recorder._hold = true;
    RawPeer fast(other._session.ListenPort());
    ASSERT_EQ(fast.Join(), 2u);
    for (int i = 0; i < 5; ++i)
        fast.Send(peer::EncodeText("cfast " + std::to_string(i)));
    fast.Send(peer::EncodeText("xmarker"));
    ASSERT_TRUE(WaitFor([&] { return other._recorder._text_events == 3; }));
    other._recorder._hold = false;
    while (const std::unique_ptr<char[]> text = other._session.PopReceived())
        other._recorder._texts.emplace_back(other._session.LastSenderId(), text.get());
    EXPECT_EQ(other._recorder._texts.size(), 3u);
    EXPECT_EQ(other._session.TakeDroppedTexts(), (std::map<PlayerId, size_t>{{2, 3}}));
}

// Ids a recorded session's texts name are not given out again: each session counts from a number
// drawn for it.
TEST_F(PeerSession, EachSessionNumbersItsPlayersUpFromANumberOfItsOwn)
{
    Peer first;
    Peer second;
    ASSERT_TRUE(first.Host("First", 0));
    ASSERT_TRUE(second.Host("Second", 0));
    const PlayerId first_id = first._session.OwnId();
    EXPECT_GE(first_id, 1u);
    EXPECT_LE(first_id, 1u << 30);
    EXPECT_NE(first_id, second._session.OwnId());
    Peer alpha;
    Peer beta;
    ASSERT_TRUE(alpha.Join("Alpha", first));
    ASSERT_TRUE(beta.Join("Beta", first));
    EXPECT_EQ(alpha._session.OwnId(), first_id + 1);
    EXPECT_EQ(beta._session.OwnId(), first_id + 2);
    EXPECT_EQ(beta._session.HostId(), first_id);
}

// One network holds a few seats: one more player from it is turned away as a join into a full
// session is, while a player from another network still finds a seat, and a seat given back is
// free again.
TEST_F(PeerSession, ANetworkTakesOnlyItsFewSeats)
{
    Peer host;
    ASSERT_TRUE(host.Host("Host"));
    const uint16_t port = host._session.ListenPort();
    std::vector<std::unique_ptr<RawPeer>> seated;
    for (size_t i = 0; i < XCPeerDP::MaxPlayersPerAddress; ++i) {
        seated.push_back(std::make_unique<RawPeer>(port));
        ASSERT_NE(seated.back()->Join(), 0u);
    }
    RawPeer one_more(port);
    EXPECT_EQ(one_more.Join(), 0u);
    EXPECT_TRUE(one_more.Dropped());
    // Another address of the same network is the same network.
    RawPeer neighbour(port, QHostAddress("127.0.0.2"));
    EXPECT_EQ(neighbour.Join(), 0u);
    EXPECT_TRUE(neighbour.Dropped());
    RawPeer elsewhere(port, QHostAddress("127.0.1.2"));
    EXPECT_NE(elsewhere.Join(), 0u);
    const size_t joined = XCPeerDP::MaxPlayersPerAddress + 1;
    ASSERT_TRUE(WaitFor([&] { return host._recorder._joined.size() == joined; }));

    seated.pop_back();
    ASSERT_TRUE(WaitFor([&] { return host._recorder._left.size() == 1; }));
    RawPeer again(port);
    EXPECT_NE(again.Join(), 0u);
}

// Seats are counted by IPv4 /24 and IPv6 /64; an IPv4 address reached over IPv6 is IPv4.
TEST(PeerNetwork, AddressesAreGroupedByTheirNetwork)
{
    const std::pair<const char *, const char *> cases[] = {
        {"192.168.7.1", "192.168.7.0/24"},
        {"192.168.7.254", "192.168.7.0/24"},
        {"192.168.8.1", "192.168.8.0/24"},
        {"::ffff:10.1.2.3", "10.1.2.0/24"},
        {"::1", "::/64"},
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:bbbb:cccc:dddd:eeee", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
    };
    for (const auto &[address, network] : cases)
        EXPECT_EQ(XCPeerDP::NetworkOf(QHostAddress(address)), network) << address;
}

// Joiners who say nothing do not count until they do: then the first to speak beyond the seats
// is turned away, and what he said is not taken.
TEST_F(PeerSession, SilentJoinersOfOneAddressCountFromTheirFirstText)
{
    Peer host;
    host._session.SetAdmissionTimeout(WaitLimitMs);
    ASSERT_TRUE(host.Host("Host"));
    const uint16_t port = host._session.ListenPort();
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (size_t i = 0; i <= XCPeerDP::MaxPlayersPerAddress; ++i) {
        silent.push_back(std::make_unique<RawPeer>(port));
        ASSERT_NE(silent.back()->Join(), 0u);
    }
    for (size_t i = 0; i < XCPeerDP::MaxPlayersPerAddress; ++i)
        silent[i]->Send(peer::EncodeText("chere " + std::to_string(i)));
    ASSERT_TRUE(
        WaitFor([&] { return host._recorder._texts.size() == XCPeerDP::MaxPlayersPerAddress; }));
    silent.back()->Send(peer::EncodeText("cone too many"));
    EXPECT_TRUE(silent.back()->Dropped());
    ASSERT_TRUE(WaitFor([&] { return host._recorder._left.size() == 1; }));
    EXPECT_EQ(host._recorder._texts.size(), XCPeerDP::MaxPlayersPerAddress);
}

} // namespace
