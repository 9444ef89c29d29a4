#pragma once
// The wire format of the peer session: length-prefixed frames, their contents and the checks a
// received frame must pass before the session acts on it. Free of Qt so that a fuzzer can drive it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peer
{

using AppId = std::array<uint8_t, 16>;
using Token = std::array<uint8_t, 16>;

// Raised whenever the meaning of a frame changes; peers of another version are refused.
constexpr uint16_t ProtocolVersion = 3;
// A frame body; big enough for the whole battle state sent to a newly joined player.
constexpr uint32_t MaxFrameSize = 8u << 20;
// Until a peer has passed its handshake it may only send this much in one frame.
constexpr uint32_t MaxHandshakeFrameSize = 4096;
constexpr size_t MaxNameLength = 255;
constexpr size_t MaxAddressLength = 63;
constexpr size_t MaxUserDataSize = 1024;
// Players in one session, the host included.
constexpr size_t MaxPlayers = 32;
constexpr uint16_t DefaultPort = 28920;
// The length prefix in front of every frame body.
constexpr size_t LengthSize = 4;
// The largest welcome: the fixed part, then every other player with the longest name and address.
constexpr size_t MaxMemberSize = 4 + 2 + MaxNameLength + 2 + MaxAddressLength + 2 + 16;
constexpr uint32_t MaxWelcomeSize = 1 + 16 + 4 + 4 + 2 + (MaxPlayers - 1) * MaxMemberSize;
// What a relayed text carries on top of a text frame: the players it goes to, each with its number.
constexpr uint32_t MaxRelayHeaderSize = 1 + 1 + MaxPlayers * 8;
// A frame on a player's link: the largest text, relayed.
constexpr uint32_t MaxLinkFrameSize = MaxFrameSize + MaxRelayHeaderSize;

enum class FrameKind : uint8_t
{
    Hello = 1,    // first frame on every connection: who is asking for what
    EnumReply = 2, // the host's answer to an enumeration
    Welcome = 3,  // the host's answer to a joiner: its id and the members to link to
    Accept = 4,   // a member's answer to a newcomer's link
    Announce = 5, // host to members: a newcomer will link to you
    Remove = 6,   // host to members: a player is gone
    Text = 7,     // one text, with its terminating NUL; the link's nth text is its number n
    Linked = 8,   // to the host: the players this peer has no link with
    Admit = 9,    // host to everyone: a newcomer plays from now on
    Ping = 10,    // keeps a quiet link alive
    Ack = 11,     // the other's texts up to this number have arrived
    Relay = 12,   // to the host: a text for players this peer has no link with
    Relayed = 13, // from the host: another player's text, with its sender and number
    RelayAck = 14,   // to the host: an acknowledgement for a player this peer has no link with
    RelayedAck = 15, // from the host: another player's acknowledgement
    RelayWith = 16   // host to a player: his texts with another go through the host from now on
};

enum class HelloPurpose : uint8_t
{
    Enumerate = 1,
    Join = 2,
    Link = 3
};

struct Hello
{
    AppId _app_id{};
    uint16_t _version = ProtocolVersion;
    HelloPurpose _purpose = HelloPurpose::Enumerate;
    uint32_t _sender_id = 0; // Link: the id the host gave the newcomer
    Token _token{};          // Link: the credential for this pair, known to its two and the host
    uint16_t _listen_port = 0;
    std::string _session_name; // Join and Link: the title of the session asked for
    std::string _name;
    std::vector<uint8_t> _user_data;
};

struct EnumReply
{
    AppId _app_id{};
    uint16_t _version = ProtocolVersion;
    Token _instance{}; // tells two sessions apart, so one host answering twice is listed once
    std::string _session_name;
};

struct Member
{
    uint32_t _id = 0;
    std::string _name;
    std::string _address; // empty for the host itself: the joiner already talks to it
    uint16_t _port = 0;
    // The credential of the newcomer's link to this member: told to the two of them alone.
    Token _token{};
};

struct Welcome
{
    Token _instance{};
    uint32_t _your_id = 0;
    uint32_t _host_id = 0;
    std::vector<Member> _members; // everybody in the session but the joiner
};

// One player a relayed text goes to, and its number among the sender's texts to him.
struct RelayTarget
{
    uint32_t _id = 0;
    uint32_t _number = 0;
    bool operator==(const RelayTarget &) const = default;
};

// Encoders give a whole frame, length prefix included.
std::vector<uint8_t> EncodeHello(const Hello &hello);
std::vector<uint8_t> EncodeEnumReply(const EnumReply &reply);
std::vector<uint8_t> EncodeWelcome(const Welcome &welcome);
std::vector<uint8_t> EncodeAccept(uint32_t id);
std::vector<uint8_t> EncodeAnnounce(const Member &member);
std::vector<uint8_t> EncodeRemove(uint32_t id);
std::vector<uint8_t> EncodeLinked(const std::vector<uint32_t> &unlinked);
std::vector<uint8_t> EncodeAdmit(uint32_t id, std::string_view name);
std::vector<uint8_t> EncodePing();
// The text with its terminating NUL; empty when the text does not fit in one frame.
std::vector<uint8_t> EncodeText(std::string_view text);
std::vector<uint8_t> EncodeAck(uint32_t number);
// Each takes the text without its NUL, as EncodeText does, and is empty when the text would not
// fit in a text frame.
std::vector<uint8_t> EncodeRelay(const std::vector<RelayTarget> &targets, std::string_view text);
std::vector<uint8_t> EncodeRelayed(uint32_t from, uint32_t number, std::string_view text);
std::vector<uint8_t> EncodeRelayAck(uint32_t to, uint32_t number);
std::vector<uint8_t> EncodeRelayedAck(uint32_t from, uint32_t number);
std::vector<uint8_t> EncodeRelayWith(uint32_t id);

// Decoders take a frame body (kind byte first) and accept it only when it is whole, within the
// limits and has nothing left over; error names what was wrong.
bool DecodeHello(const std::vector<uint8_t> &body, Hello &hello, std::string &error);
bool DecodeEnumReply(const std::vector<uint8_t> &body, EnumReply &reply, std::string &error);
bool DecodeWelcome(const std::vector<uint8_t> &body, Welcome &welcome, std::string &error);
bool DecodeAccept(const std::vector<uint8_t> &body, uint32_t &id, std::string &error);
bool DecodeAnnounce(const std::vector<uint8_t> &body, Member &member, std::string &error);
bool DecodeRemove(const std::vector<uint8_t> &body, uint32_t &id, std::string &error);
// At most MaxPlayers ids, none of them 0 and none twice.
bool DecodeLinked(const std::vector<uint8_t> &body, std::vector<uint32_t> &unlinked,
                  std::string &error);
bool DecodeAdmit(const std::vector<uint8_t> &body, uint32_t &id, std::string &name,
                 std::string &error);
bool DecodePing(const std::vector<uint8_t> &body, std::string &error);
// A text frame holds exactly one NUL, its last byte; the text comes back with that NUL.
bool DecodeText(const std::vector<uint8_t> &body, std::vector<char> &text, std::string &error);
bool DecodeAck(const std::vector<uint8_t> &body, uint32_t &number, std::string &error);
// One to MaxPlayers targets, none 0 and none twice, then a text as a text frame holds it.
bool DecodeRelay(const std::vector<uint8_t> &body, std::vector<RelayTarget> &targets,
                 std::vector<char> &text, std::string &error);
bool DecodeRelayed(const std::vector<uint8_t> &body, uint32_t &from, uint32_t &number,
                   std::vector<char> &text, std::string &error);
bool DecodeRelayAck(const std::vector<uint8_t> &body, uint32_t &to, uint32_t &number,
                    std::string &error);
bool DecodeRelayedAck(const std::vector<uint8_t> &body, uint32_t &from, uint32_t &number,
                      std::string &error);
bool DecodeRelayWith(const std::vector<uint8_t> &body, uint32_t &id, std::string &error);

// Cuts a byte stream into frame bodies. A length of zero or above the limit is an error that ends
// the stream: the peer that sent it is dropped.
class FrameReader
{
public:
    enum class Result
    {
        NeedMore,
        Frame,
        Error
    };

    explicit FrameReader(uint32_t max_frame_size = MaxHandshakeFrameSize);

    void SetMaxFrameSize(uint32_t max_frame_size) { _max_frame_size = max_frame_size; }
    void Feed(const uint8_t *data, size_t size);
    // The next whole frame body into body; after an error every call answers Error.
    Result Next(std::vector<uint8_t> &body, std::string &error);
    size_t Buffered() const { return _buffer.size() - _start; }

private:
    std::vector<uint8_t> _buffer;
    size_t _start = 0;
    uint32_t _max_frame_size;
    bool _failed = false;
};

// Names and titles are shown to the user and copied into line-based messages: no control
// characters, within MaxNameLength.
bool IsCleanName(std::string_view name);

// The kind of a frame body, or nothing for an unknown kind.
std::optional<FrameKind> KindOf(const std::vector<uint8_t> &body);

// "name", "name:port", "a.b.c.d:port", "[v6]:port", "[v6]" or a bare IPv6 address; the port is
// DefaultPort when none is given. False for an empty host, a bad port or stray brackets.
bool ParseHostPort(std::string_view text, std::string &host, uint16_t &port);

} // namespace peer
