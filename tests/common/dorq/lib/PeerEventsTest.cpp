// The host's session through any order of what peers may do to it: connections from a few
// networks that join, link, report, send, have texts carried, acknowledge, fall silent or close,
// and real players who join, send, lose links and leave, while the timers run out, in orders
// drawn from fixed seeds. Every computer must come through every order without a memory fault
// (the sanitizer build checks that), list the same players, and still take a real caller.
#include "common/dorq/lib/PeerDP.h"

#include "common/platform/PeerFrame.h"
#include "tests/common/platform/TestApplication.h"
#include "tests/common/platform/TestEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace peer_events
{

using PlayerId = XCPeerDP::PlayerId;

constexpr const char *Title = "Campaign Kessmoor";
// Short, so that handshakes, joins and admissions run out many times within a run.
constexpr int HandshakeMs = 150;
constexpr int AdmissionMs = 300;
constexpr int SilenceMs = 1200;
// The networks the connections come from: 127.0.(First + n).x.
constexpr int Networks = 4;
constexpr int FirstNetwork = 40;
constexpr size_t MaxConnections = 40;

// Takes every entry the session queues, as the main window does.
class Drain : public QObject
{
public:
    bool event(QEvent *event) override
    {
        switch (static_cast<int>(event->type())) {
        case XCPeerDP::TextReceived:
            (void)_session->PopReceived();
            return true;
        case XCPeerDP::PlayerJoined:
        case XCPeerDP::PlayerLeft:
            (void)_session->PopPlayerName();
            (void)_session->PopPlayerId();
            return true;
        case XCPeerDP::HostMigrated:
            return true;
        default:
            return QObject::event(event);
        }
    }
    XCPeerDP *_session = nullptr;
};

struct Player
{
    Player()
        : _session(&_drain, XCPeerDP::GameApplicationId)
    {
        _drain._session = &_session;
        _session.SetLocalAddress(QHostAddress::LocalHost);
        _session.SetPort(0);
    }
    Drain _drain;
    XCPeerDP _session;
};

// One connection to the host over a plain socket that never blocks: whatever it is told to send
// goes out as far as the socket takes it, and what comes back is read as frames.
class Connection
{
public:
    Connection(uint16_t port, int network, int host_byte)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        const std::string address =
            "127.0." + std::to_string(FirstNetwork + network) + "." + std::to_string(host_byte);
        ::inet_pton(AF_INET, address.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
            ::connect(_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            Close();
            return;
        }
        ::fcntl(_fd, F_SETFL, ::fcntl(_fd, F_GETFL) | O_NONBLOCK);
    }
    ~Connection() { Close(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool Open() const { return _fd >= 0; }
    void Close()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

    void Send(const std::vector<uint8_t> &bytes)
    {
        if (_fd < 0)
            return;
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    // Reads what has come, and keeps what the host said of this connection.
    void Read()
    {
        while (_fd >= 0) {
            uint8_t buffer[8192];
            const ssize_t n = ::recv(_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                Close();
                return;
            }
            if (n < 0)
                break;
            _reader.Feed(buffer, static_cast<size_t>(n));
        }
        std::vector<uint8_t> body;
        std::string error;
        while (_reader.Next(body, error) == peer::FrameReader::Result::Frame) {
            peer::Welcome welcome;
            uint32_t id = 0;
            std::string name;
            if (peer::DecodeWelcome(body, welcome, error)) {
                _welcome = welcome;
                _id = welcome._your_id;
            } else if (peer::KindOf(body) == peer::FrameKind::Admit &&
                       peer::DecodeAdmit(body, id, name, error) && id == _id) {
                _admitted = true;
            }
        }
    }

    uint32_t Id() const { return _id; }
    bool Admitted() const { return _admitted; }
    const peer::Welcome &Welcome() const { return _welcome; }
    bool _hello_sent = false;

private:
    int _fd = -1;
    peer::FrameReader _reader{peer::MaxFrameSize};
    uint32_t _id = 0;
    bool _admitted = false;
    peer::Welcome _welcome;
};

peer::Hello MakeHello(peer::HelloPurpose purpose, const std::string &name)
{
    peer::Hello hello;
    hello._app_id = XCPeerDP::GameApplicationId;
    hello._purpose = purpose;
    hello._listen_port = 1;
    hello._session_name = Title;
    hello._name = name;
    return hello;
}

// One run: a host, and events drawn from the seed until there have been so many.
class Storm
{
public:
    explicit Storm(unsigned seed)
        : _random(seed)
    {
        _host._session.SetHandshakeTimeout(HandshakeMs);
        _host._session.SetAdmissionTimeout(AdmissionMs);
        _host._session.SetSilenceLimit(SilenceMs);
        _host._session.SetFirstId(1);
        EXPECT_TRUE(_host._session.Initialize() && _host._session.CreateDeviceAddress() &&
                    _host._session.SetPlayerName("Host") && _host._session.Host(Title));
        _port = _host._session.ListenPort();
    }

    // The event: what a peer does, or the time that passes.
    enum class Event
    {
        Connect,
        JoinHello,
        LinkHello,
        EnumHello,
        Report,
        Text,
        Ping,
        Garbage,
        Close,
        Wait,
        Relay,
        RelayAck,
        Ack,
        RealJoin,
        RealSend,
        RealCut,
        RealClose
    };

    void Run(int events)
    {
        // How often each event comes, in the order of the enumeration.
        std::discrete_distribution<int> pick({12, 16, 4, 2, 10, 6, 3, 2, 10, 8, 5, 3, 3, 2, 4, 2, 1});
        for (int i = 0; i < events; ++i) {
            Step(static_cast<Event>(pick(_random)));
            for (const auto &connection : _connections)
                connection->Read();
        }
    }

    // Every connection closes: the host lists itself and the real players still in, as each of
    // them does; then it takes a real caller, and all list the same players.
    void End()
    {
        for (const auto &connection : _connections)
            connection->Close();
        std::vector<PlayerId> expected{_host._session.OwnId()};
        for (const auto &player : _real)
            expected.push_back(player->_session.OwnId());
        std::sort(expected.begin(), expected.end());
        const auto all_list = [&](const std::vector<PlayerId> &players) {
            if (_host._session.Members() != players)
                return false;
            return std::all_of(_real.begin(), _real.end(), [&](const auto &player) {
                return player->_session.Members() == players;
            });
        };
        ASSERT_TRUE(WaitFor([&] { return all_list(expected); }))
            << ::testing::PrintToString(_host._session.Members()) << " for "
            << ::testing::PrintToString(expected);
        auto caller = std::make_unique<Player>();
        ASSERT_TRUE(JoinReal(*caller));
        expected.push_back(caller->_session.OwnId());
        _real.push_back(std::move(caller));
        ASSERT_TRUE(WaitFor([&] { return all_list(expected); }))
            << ::testing::PrintToString(_host._session.Members()) << " for "
            << ::testing::PrintToString(expected);
    }

    // The host leaves after the storm: each real player hosts, or plays under one of them, and
    // lists the very players his host lists, himself among them.
    void EndByTheHostLeaving()
    {
        for (const auto &connection : _connections)
            connection->Close();
        _host._session.Close();
        const auto agreed = [&] {
            return std::all_of(_real.begin(), _real.end(), [&](const auto &player) {
                const std::vector<PlayerId> listed = player->_session.Members();
                const auto host = std::find_if(_real.begin(), _real.end(), [&](const auto &other) {
                    return other->_session.OwnId() == player->_session.HostId();
                });
                return host != _real.end() && (*host)->_session.Members() == listed &&
                       std::count(listed.begin(), listed.end(), player->_session.OwnId()) == 1;
            });
        };
        ASSERT_TRUE(WaitFor(agreed));
    }

    // The order that once made the host take up a freed link: a join that never reports, a
    // second join behind it that closes, and then the first one's time runs out.
    void HeldJoinThenAWaitingOneCloses()
    {
        auto first = Add(2, 1);
        first->Send(peer::EncodeHello(MakeHello(peer::HelloPurpose::Join, "First")));
        auto second = Add(2, 2);
        second->Send(peer::EncodeHello(MakeHello(peer::HelloPurpose::Join, "Second")));
        Pump(20);
        second->Close();
        Pump(20);
        Pump(3 * HandshakeMs);
        first->Read();
    }

private:
    bool JoinReal(Player &player)
    {
        player._session.SetHandshakeTimeout(HandshakeMs);
        player._session.SetSilenceLimit(SilenceMs);
        const std::string address = "127.0.0.1:" + std::to_string(_port);
        // A player says who he is at once: the host gives a joiner who says nothing his
        // admission time only.
        return player._session.Initialize() && player._session.CreateDeviceAddress() &&
               player._session.SetPlayerName("Real") &&
               player._session.EnumHosts(address.c_str()) && player._session.Connect(nullptr, 0) &&
               player._session.SendTo(0, "e0 0 Real");
    }

    Player *AnyReal()
    {
        if (_real.empty())
            return nullptr;
        return _real[std::uniform_int_distribution<size_t>(0, _real.size() - 1)(_random)].get();
    }

    std::shared_ptr<Connection> Add(int network, int host_byte)
    {
        auto connection = std::make_shared<Connection>(_port, network, host_byte);
        _connections.push_back(connection);
        return connection;
    }

    std::shared_ptr<Connection> Any()
    {
        std::vector<std::shared_ptr<Connection>> open;
        for (const auto &connection : _connections) {
            if (connection->Open())
                open.push_back(connection);
        }
        if (open.empty())
            return nullptr;
        return open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(_random)];
    }

    // An id the host gave, or one near them.
    uint32_t SomeId()
    {
        std::vector<uint32_t> ids{_host._session.OwnId()};
        for (const auto &connection : _connections) {
            if (connection->Id() != 0)
                ids.push_back(connection->Id());
        }
        const uint32_t id = ids[std::uniform_int_distribution<size_t>(0, ids.size() - 1)(_random)];
        return id + std::uniform_int_distribution<uint32_t>(0, 2)(_random);
    }

    void Pump(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (const auto &connection : _connections)
                connection->Read();
            if (milliseconds > 0)
                ::usleep(2000);
        } while (std::chrono::steady_clock::now() < end);
    }

    void Step(Event event)
    {
        std::uniform_int_distribution<int> coin(0, 1);
        const std::shared_ptr<Connection> some = Any();
        switch (event) {
        case Event::Connect: {
            std::erase_if(_connections, [](const auto &connection) { return !connection->Open(); });
            if (_connections.size() < MaxConnections)
                Add(std::uniform_int_distribution<int>(0, Networks - 1)(_random),
                    std::uniform_int_distribution<int>(1, 3)(_random));
            return;
        }
        case Event::JoinHello:
            if (some != nullptr && !some->_hello_sent) {
                some->_hello_sent = true;
                some->Send(peer::EncodeHello(MakeHello(peer::HelloPurpose::Join, "Joiner")));
            }
            return;
        case Event::LinkHello:
            if (some != nullptr && !some->_hello_sent) {
                some->_hello_sent = true;
                peer::Hello hello = MakeHello(peer::HelloPurpose::Link, "Linker");
                hello._sender_id = SomeId();
                some->Send(peer::EncodeHello(hello));
            }
            return;
        case Event::EnumHello:
            if (some != nullptr && !some->_hello_sent) {
                some->_hello_sent = true;
                some->Send(peer::EncodeHello(MakeHello(peer::HelloPurpose::Enumerate, "")));
            }
            return;
        case Event::Report:
            if (some != nullptr && some->Id() != 0) {
                std::vector<uint32_t> unlinked;
                if (coin(_random) != 0)
                    unlinked.push_back(SomeId());
                some->Send(peer::EncodeLinked(unlinked));
            }
            return;
        case Event::Text:
            if (some != nullptr)
                some->Send(peer::EncodeText(coin(_random) != 0 ? "chello" : "e2 0 Joiner"));
            return;
        case Event::Ping:
            if (some != nullptr)
                some->Send(peer::EncodePing());
            return;
        case Event::Garbage:
            if (some != nullptr)
                some->Send({0, 0, 0, 2, 0xEE, 0xEE});
            return;
        case Event::Close:
            if (some != nullptr)
                some->Close();
            return;
        case Event::Relay:
            if (some != nullptr && some->Id() != 0) {
                std::vector<peer::RelayTarget> targets;
                const int count = std::uniform_int_distribution<int>(1, 3)(_random);
                for (int i = 0; i < count; ++i) {
                    const peer::RelayTarget target{SomeId(),
                                                   std::uniform_int_distribution<uint32_t>(0, 3)(_random)};
                    if (std::none_of(targets.begin(), targets.end(),
                                     [&](const auto &other) { return other._id == target._id; }))
                        targets.push_back(target);
                }
                some->Send(peer::EncodeRelay(targets, "ccarried"));
            }
            return;
        case Event::RelayAck:
            if (some != nullptr && some->Id() != 0)
                some->Send(peer::EncodeRelayAck(SomeId(),
                                                std::uniform_int_distribution<uint32_t>(0, 5)(_random)));
            return;
        case Event::Ack:
            if (some != nullptr)
                some->Send(peer::EncodeAck(std::uniform_int_distribution<uint32_t>(0, 5)(_random)));
            return;
        case Event::RealJoin:
            if (_real.size() < 3) {
                auto player = std::make_unique<Player>();
                if (JoinReal(*player))
                    _real.push_back(std::move(player));
            }
            return;
        case Event::RealSend:
            if (Player *player = AnyReal())
                (void)player->_session.SendTo(0, "creal");
            return;
        case Event::RealCut:
            // A link between two players; one to the host, lost, would take the player out.
            if (Player *player = AnyReal()) {
                std::vector<PlayerId> others = player->_session.Members();
                std::erase(others, player->_session.OwnId());
                std::erase(others, _host._session.OwnId());
                if (!others.empty())
                    player->_session.CutLink(
                        others[std::uniform_int_distribution<size_t>(0, others.size() - 1)(_random)]);
            }
            return;
        case Event::RealClose:
            if (!_real.empty())
                _real.erase(_real.begin() + static_cast<std::ptrdiff_t>(std::uniform_int_distribution<size_t>(0, _real.size() - 1)(_random)));
            return;
        case Event::Wait: {
            // Mostly short; now and then past a handshake's or a join's time.
            static constexpr int Waits[] = {0, 2, 10, 40, HandshakeMs + 10, 2 * HandshakeMs + 20};
            std::discrete_distribution<size_t> wait({4, 4, 4, 3, 2, 1});
            Pump(Waits[wait(_random)]);
            return;
        }
        }
    }

    std::mt19937 _random;
    Player _host;
    std::vector<std::unique_ptr<Player>> _real;
    uint16_t _port = 0;
    std::vector<std::shared_ptr<Connection>> _connections;
};

class PeerEvents : public ::testing::Test
{
protected:
    void SetUp() override { TestApplication(); }
};

TEST_F(PeerEvents, AJoinThatWaitedAndClosedIsNeverTakenUpAfterTheOneBeforeItRunsOut)
{
    Storm storm(0);
    storm.HeldJoinThenAWaitingOneCloses();
    storm.End();
}

// Each seed its own order of events; the seeds are fixed, so a failing order comes back.
TEST_F(PeerEvents, TheHostComesThroughAnyOrderOfJoinsClosesAndTimeOuts)
{
    constexpr unsigned Seeds = 6;
    constexpr int EventsPerSeed = 120;
    for (unsigned seed = 1; seed <= Seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Storm storm(seed);
        storm.Run(EventsPerSeed);
        // Half the runs end with the host leaving, the others with a caller joining.
        if (seed % 2 == 0)
            storm.EndByTheHostLeaving();
        else
            storm.End();
    }
}

} // namespace peer_events
