#pragma once
// The peer-to-peer network session of the multi-player layer: one player hosts, the others find
// the host by name and join; every player links to every other over TCP and they exchange texts
// (the host carries those of two players who have no link of their own).
// The links run on a worker thread, which queues what arrives and posts one event per entry to
// the notification object; the user-interface thread then pops the entries.

#include "common/addons/lib/Auxiliary.h"
#include "common/platform/PeerFrame.h"

#include <QEvent>
#include <QHostAddress>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PeerMesh;
class QObject;
class QThread;

class XCPeerDP
{
public:
    using PlayerId = uint32_t;
    using ApplicationId = peer::AppId;

    // The user-message base the notification object's handlers are numbered from.
    static constexpr int UserMessage = 0x0400;
    static constexpr auto TextReceived = static_cast<QEvent::Type>(UserMessage + 0);
    static constexpr auto PlayerJoined = static_cast<QEvent::Type>(UserMessage + 1);
    static constexpr auto HostMigrated = static_cast<QEvent::Type>(UserMessage + 2);
    static constexpr auto PlayerLeft = static_cast<QEvent::Type>(UserMessage + 3);
    static constexpr int DefaultHandshakeTimeoutMs = 5000;
    // A join ends within this, whatever the other players and joiners do: the newcomer plays, or
    // is refused. The host gives a join the handshake time to finish.
    static constexpr int JoinBoundMs(int handshake_timeout_ms) { return 2 * handshake_timeout_ms; }
    // A player's link that carries nothing for this long is taken for lost (each side sends a
    // ping on a quiet link several times within it).
    static constexpr int DefaultSilenceLimitMs = 30000;
    // Connections still in their handshake: a joiner opens one to the host and one to each
    // member, and a few players behind one address may join at once. Beyond these the oldest
    // gives way, so a flood of connections that never finish cannot keep a real player out.
    static constexpr size_t MaxHalfOpenPerAddress = 8;
    static constexpr size_t MaxHalfOpen = 32;
    // What this computer holds for any one peer, sized from the largest text a player sends in
    // the battle played (its whole state, with room to grow); before a battle is known, from the
    // largest frame. A peer who sends or leaves more than these is dropped (by the host) or has
    // his link ended, rather than anything growing.
    struct Caps
    {
        size_t _text = 0;    // the largest text
        size_t _frame = 0;   // the largest frame on a player's link: that text, carried to all
        size_t _unread = 0;  // a player's texts waiting for the interface: two of the largest
        size_t _kept = 0;    // this computer's texts to a player not acknowledged yet: three
        size_t _pending = 0; // what a link holds unsent: four, so that all kept goes again
        size_t _held = 0;    // frames kept for a host-to-be, or from the next host: four
    };
    static Caps CapsFor(size_t largest_text);
    // What keeping one text for its receiver costs against those caps, on its sender's computer
    // and on the host alike: the text frame's bytes (the text with its NUL) and the bookkeeping
    // around them.
    static constexpr size_t TextCost(size_t text_with_nul)
    {
        constexpr size_t Bookkeeping = 64;
        return peer::LengthSize + 1 + text_with_nul + Bookkeeping;
    }
    // What a newcomer may send a player before the host's admission reaches him: an honest one
    // sends his join, perhaps a key and a chat line. Beyond it their link ends and the host
    // carries their texts.
    static constexpr size_t MaxEarlyBytes = 8 << 10;
    // Joiners of one network (an IPv4 /24, an IPv6 /64) that have not sent their first text yet:
    // beyond these the oldest gives way, so that joins which never become players cannot fill the
    // session's seats.
    static constexpr size_t MaxSilentJoinersPerAddress = MaxHalfOpenPerAddress;
    // Joiners of one network that have spoken (become players) on the host: enough for a room of
    // players behind one router to field both sides, while one network can hold no more than an
    // eighth of the session's seats. A join beyond it is refused as a join into a full session.
    static constexpr size_t MaxPlayersPerAddress = 4;
    // Joins of one network under way at once (joins do not wait for one another): beyond these
    // the oldest gives way, and so does the oldest of the network with the most when they would
    // fill the session.
    static constexpr size_t MaxJoiningPerAddress = 4;

    // Texts beginning with one character (the chat lines) that a player may send: so many a
    // second on average with bursts up to `_burst`, and at most `_max_waiting` of them waiting for
    // the interface. Beyond either a text is dropped and counted, the player stays.
    struct TextLimit
    {
        char _code = '\0';
        double _per_second = 0;
        double _burst = 0;
        size_t _max_waiting = 0;
    };
    // The program's own identifier, the same in every copy: sessions of anything else are
    // neither listed nor joined.
    static constexpr ApplicationId GameApplicationId = {0x5b, 0x3e, 0x91, 0xc4, 0x27, 0xd0,
                                                        0x4a, 0x86, 0xb1, 0x6f, 0x08, 0xe2,
                                                        0x73, 0x9d, 0xc5, 0x14};

    // One entry of the process-wide list of sessions found by EnumHosts, newest first.
    struct FoundHost
    {
        ApplicationId _application_id{};
        peer::Token _instance{};
        std::string _session_name;
        QHostAddress _address;
        uint16_t _port = 0;
    };

    XCPeerDP(QObject *notify_window, const ApplicationId &application_id);
    ~XCPeerDP();
    XCPeerDP(const XCPeerDP &) = delete;
    XCPeerDP &operator=(const XCPeerDP &) = delete;

    [[nodiscard]] bool Initialize();
    [[nodiscard]] bool CreateDeviceAddress();
    [[nodiscard]] bool SetPlayerName(const char *name);
    [[nodiscard]] bool Host(const char *session_name);
    [[nodiscard]] bool EnumHosts(const char *host_name);
    // 0 on success, else the failure code; builds _host_address from "host", "host:port" or
    // "[v6]:port".
    unsigned CreateHostAddress(const char *host_name);
    [[nodiscard]] bool Connect(const void *user_data, size_t user_data_size);
    // To one player, or to every other player for id 0; never back to the sender.
    bool SendTo(PlayerId id, const char *text);
    // A block is sent only when it is one text with its terminating NUL.
    bool SendData(PlayerId id, const void *bytes, size_t size);
    // The oldest received text with its NUL, or null; the caller owns it.
    std::unique_ptr<char[]> PopReceived();
    // Who sent the text that PopReceived returned last; 0 before the first.
    PlayerId LastSenderId() const;
    std::unique_ptr<char[]> PopPlayerName();
    PlayerId PopPlayerId();
    std::unique_ptr<char[]> GetPlayerName(PlayerId id);
    bool HasTcpIpProvider() const;
    void Close();

    PlayerId OwnId() const;
    PlayerId HostId() const;
    bool IsHost() const;
    // Where this peer listens: any interface by default. Set before Host or Connect.
    void SetLocalAddress(const QHostAddress &address) { _local_address = address; }
    // The host's listening port (0: any free port); callers always listen on a free port.
    void SetPort(uint16_t port) { _port = port; }
    uint16_t ListenPort() const;
    // How long a peer may take over its handshake before it is dropped.
    void SetHandshakeTimeout(int milliseconds) { _handshake_timeout_ms = milliseconds; }
    // On the host: how long a joiner may take to send its first text before it is dropped; 0
    // (the default) lets it wait. Set before Host.
    void SetAdmissionTimeout(int milliseconds) { _admission_timeout_ms = milliseconds; }
    // How long a player's link may carry nothing before it is taken for lost. Set before Host or
    // Connect.
    void SetSilenceLimit(int milliseconds) { _silence_limit_ms = milliseconds; }
    // Set before Host or Connect.
    void SetTextLimit(const TextLimit &limit) { _text_limit = limit; }
    // The id a host numbers itself with, drawn afresh for every session unless set here (for
    // tests that name ids). Set before Host.
    void SetFirstId(PlayerId id) { _first_id = id; }
    // The largest text a player sends in the battle played, which sizes the caps; it may be set
    // at any time, and is kept within the largest frame. Until it is set, the largest frame.
    void SetLargestText(size_t bytes);
    Caps CurrentCaps() const { return CapsFor(_largest_text.load()); }
    // The caps for what a player sends: those of the battle, but for the host's texts elsewhere,
    // which may begin another battle of any size (and whoever hosts, every text goes through him).
    Caps CapsOf(PlayerId sender) const;
    // The texts dropped by the text limit since the last call, per sender.
    std::map<PlayerId, size_t> TakeDroppedTexts();
    // The player is in the session, as the host lists him.
    bool IsMember(PlayerId id) const;
    // Every player in the session, this one included, in the order of their ids.
    std::vector<PlayerId> Members() const;
    // Drops a player: on the host for everyone. Elsewhere only the host himself (his link ends,
    // and the host is taken for gone): the host alone removes a player, from what its own links
    // bring, so another player stays. The reason goes to the error log.
    void DropPlayer(PlayerId id, const char *reason);

    static std::vector<FoundHost> FoundHosts();
    // The network an address counts its seats in: its IPv4 /24 or its IPv6 /64, an IPv4 address
    // reached over IPv6 counted as IPv4 ("192.168.7.0/24", "2001:db8:1:2::/64").
    static std::string NetworkOf(const QHostAddress &address);

    // Peers played in process instead of over links, for a driver of the window's side (the
    // fuzz target of a hosting window): what the links report, queued and posted as they would
    // be. The program never calls these.
    void FeedJoined(PlayerId id, const std::string &name) { OnCreatePlayer(id, name); }
    void FeedLeft(PlayerId id) { OnDestroyPlayer(id); }
    // False when the sender would have been dropped for the unread texts he has waiting.
    [[nodiscard]] bool FeedText(std::vector<char> text, PlayerId sender)
    {
        return OnReceive(std::move(text), sender);
    }
    // Breaks this computer's own link to a player as a network fault would, whatever its sockets
    // still held (for the tests of texts in flight). The program never calls it.
    void CutLink(PlayerId id);

private:
    friend class PeerMesh;

    struct Received
    {
        std::vector<char> _text;
        PlayerId _sender = 0;
    };
    // What the text limit keeps of one sender.
    struct Allowance
    {
        double _tokens = 0;
        std::chrono::steady_clock::time_point _filled{};
        size_t _waiting = 0;
        size_t _dropped = 0;
        bool _started = false;
    };
    struct DeviceAddress
    {
        QHostAddress _address;
        uint16_t _port = 0;
    };
    struct HostAddress
    {
        std::string _host;
        uint16_t _port = 0;
    };

    bool QueryHost(const QHostAddress &address, uint16_t port);
    static void OnEnumHostsResponse(FoundHost host);
    static void ClearFoundHosts();

    // Called on the worker thread.
    void Post(QEvent::Type type);
    // False, with nothing queued, when the sender's unread texts would pass their cap. A text
    // beyond the text limit is dropped and counted, and the answer is true.
    [[nodiscard]] bool OnReceive(std::vector<char> text, PlayerId sender);
    // Under _received_lock: the text limit lets this text of the sender through.
    bool WithinTextLimit(const std::vector<char> &text, PlayerId sender);
    void OnCreatePlayer(PlayerId id, const std::string &name);
    void OnDestroyPlayer(PlayerId id);
    void SetMembership(PlayerId own_id, PlayerId host_id, const std::string &own_name);
    void OnHostMigrate(PlayerId host_id);

    std::mutex _notify_lock; // a post and Close never overlap
    QObject *_notify_window;
    ApplicationId _application_id;
    std::unique_ptr<PeerMesh> _peer;
    std::unique_ptr<QThread> _thread;
    std::unique_ptr<DeviceAddress> _device_address;
    std::unique_ptr<HostAddress> _host_address;
    String _player_name;
    PlayerId _own_id = 0;
    PlayerId _host_id = 0;
    bool _is_host = false;
    PlayerId _last_sender = 0;
    std::deque<Received> _received;
    std::map<PlayerId, size_t> _unread_bytes; // of _received, per sender
    TextLimit _text_limit;
    std::map<PlayerId, Allowance> _allowances; // of the text limit, per sender
    std::deque<std::string> _player_names;
    std::deque<PlayerId> _player_ids;
    std::map<PlayerId, std::string> _members; // every player in the session, this one included
    mutable std::mutex _players_lock;
    std::mutex _received_lock;
    QHostAddress _local_address{QHostAddress::Any};
    uint16_t _port = peer::DefaultPort;
    int _handshake_timeout_ms = DefaultHandshakeTimeoutMs;
    int _admission_timeout_ms = 0;
    int _silence_limit_ms = DefaultSilenceLimitMs;
    PlayerId _first_id = 0;
    std::atomic<size_t> _largest_text{peer::MaxFrameSize};
};
