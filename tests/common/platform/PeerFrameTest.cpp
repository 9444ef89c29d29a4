/*
 * Pins down the byte format that peers speak and what its decoders refuse. A message goes through
 * its encoder into a length-prefixed frame, FrameReader cuts the body out of the byte stream, and
 * the matching decoder reads it back; the tests compare the result or expect a refusal. Bad bodies
 * are mostly made by encoding a good message with one thing wrong, or by changing its encoded
 * bytes, so that a single rule is at stake. The last parts cover host and port texts and the
 * frames the host relays between players.
 */
#include "common/platform/PeerFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace peer;

namespace
{

// Every byte of the id is different, so one that arrives shifted or cut doesn't compare equal.
AppId TestApp()
{
    AppId id{};
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<uint8_t>(0xA0 + i);
    return id;
}

// Feeds a whole encoded frame and hands back its body.
std::vector<uint8_t> BodyOf(const std::vector<uint8_t> &frame)
{
    FrameReader reader(MaxFrameSize);
    reader.Feed(frame.data(), frame.size());
    std::vector<uint8_t> body;
    std::string error;
    // An ASSERT can't be used in a function that returns a value; a failure is recorded here and
    // the test goes on with whatever body there is.
    EXPECT_EQ(reader.Next(body, error), FrameReader::Result::Frame) << error;
    // Nothing may be left over: the length prefix has to cover the frame exactly.
    EXPECT_EQ(reader.Buffered(), 0u);
    return body;
}

// A valid welcome for a newcomer with id 3, who isn't in the list himself. The host, id 1, is
// listed without address or port, while the other member needs an address. The tests below copy
// this and break one rule at a time.
Welcome TwoMemberWelcome()
{
    Welcome welcome;
    welcome._instance[0] = 7;
    welcome._your_id = 3;
    welcome._host_id = 1;
    welcome._members.push_back(Member{1, "Host", "", 0, {}});
    welcome._members.push_back(Member{2, "Second", "127.0.0.1", 40001, {}});
    welcome._members.back()._token[15] = 9;
    return welcome;
}

} // namespace

TEST(PeerFrame, TextTravelsWithItsNulBehindALengthPrefix)
{
    // The first 7 ends the four-byte length, high byte first: 1 + 5 + 1 bytes of body. The second
    // 7 is the text kind, and equal to the length by chance.
    const std::vector<uint8_t> frame = EncodeText("hello");
    // Body: kind byte, five letters, NUL.
    const std::vector<uint8_t> expected = {0, 0, 0, 7, 7, 'h', 'e', 'l', 'l', 'o', 0};
    EXPECT_EQ(frame, expected);
    std::vector<char> text;
    std::string error;
    ASSERT_TRUE(DecodeText(BodyOf(frame), text, error)) << error;
    // The NUL is kept in the decoded text, so it counts: five letters and one more.
    ASSERT_EQ(text.size(), 6u);
    EXPECT_STREQ(text.data(), "hello");
}

TEST(PeerFrame, RefusesTextsWithoutTheirNulOrWithOneInside)
{
    struct Case
    {
        const char *_name;
        std::vector<uint8_t> _body;
    };
    // The last case is well formed but for its kind byte, so a decoder must check the kind and not
    // just the text.
    const std::array cases = {
        Case{"NoNul", {7, 'a', 'b'}},
        Case{"NulInside", {7, 'a', 0, 'b', 0}},
        Case{"KindOnly", {7}},
        Case{"WrongKind", {5, 'a', 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        std::vector<char> text;
        std::string error;
        EXPECT_FALSE(DecodeText(c._body, text, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PeerFrame, ReaderCutsFramesFedByteByByte)
{
    std::vector<uint8_t> stream = EncodeText("one");
    const std::vector<uint8_t> second = EncodeText("two");
    stream.insert(stream.end(), second.begin(), second.end());
    FrameReader reader(MaxFrameSize);
    std::vector<std::string> texts;
    std::vector<uint8_t> body;
    std::string error;
    // A frame has to come out once its last byte is in, and not before. Draining until Next has no
    // more also shows that the reader carries on with the second frame after the first.
    for (const uint8_t byte : stream) {
        reader.Feed(&byte, 1);
        while (reader.Next(body, error) == FrameReader::Result::Frame) {
            std::vector<char> text;
            ASSERT_TRUE(DecodeText(body, text, error)) << error;
            texts.emplace_back(text.data());
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"}));
}

TEST(PeerFrame, ReaderRefusesEmptyAndOversizeFramesForGood)
{
    struct Case
    {
        const char *_name;
        std::vector<uint8_t> _bytes;
        uint32_t _limit;
    };
    // The limits apply to the length alone, before a body arrives. 0x1001 is 4097, one past the
    // handshake limit of 4096; 0x00800001 is 8388609, too long for an ordinary frame. A length of
    // zero is refused because a body holds at least its kind byte.
    const std::array cases = {
        Case{"ZeroLength", {0, 0, 0, 0, 7}, MaxFrameSize},
        Case{"OverHandshakeLimit", {0, 0, 0x10, 0x01}, MaxHandshakeFrameSize},
        Case{"OverFrameLimit", {0x00, 0x80, 0x00, 0x01}, MaxFrameSize},
        Case{"HugeLength", {0xFF, 0xFF, 0xFF, 0xFF}, MaxFrameSize},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        FrameReader reader(c._limit);
        reader.Feed(c._bytes.data(), c._bytes.size());
        std::vector<uint8_t> body;
        std::string error;
        EXPECT_EQ(reader.Next(body, error), FrameReader::Result::Error);
        const std::vector<uint8_t> good = EncodeText("x");
        // After a bad length there is no telling where the next frame begins, so the reader stays
        // in error even when sound bytes follow.
        reader.Feed(good.data(), good.size());
        EXPECT_EQ(reader.Next(body, error), FrameReader::Result::Error);
    }
}

TEST(PeerFrame, ReaderWaitsForTheWholeBody)
{
    // 4096 is exactly the handshake limit: allowed, but not complete yet.
    const std::vector<uint8_t> head = {0, 0, 0x10, 0x00, 1, 2, 3};
    FrameReader reader(MaxHandshakeFrameSize);
    reader.Feed(head.data(), head.size());
    std::vector<uint8_t> body;
    std::string error;
    EXPECT_EQ(reader.Next(body, error), FrameReader::Result::NeedMore);
}

TEST(PeerFrame, HelloRoundTrips)
{
    // The version isn't set here, yet it must read back as ProtocolVersion.
    Hello hello;
    hello._app_id = TestApp();
    hello._purpose = HelloPurpose::Link;
    // Four different bytes show up an encoder and a decoder that disagree on byte order.
    hello._sender_id = 0x01020304;
    hello._token[3] = 0x55;
    hello._listen_port = 40123;
    hello._session_name = "Campaign Kessmoor";
    hello._name = "Caller";
    hello._user_data = {1, 2, 3};
    Hello read;
    std::string error;
    ASSERT_TRUE(DecodeHello(BodyOf(EncodeHello(hello)), read, error)) << error;
    EXPECT_EQ(read._app_id, hello._app_id);
    EXPECT_EQ(read._version, ProtocolVersion);
    EXPECT_EQ(read._purpose, HelloPurpose::Link);
    EXPECT_EQ(read._sender_id, 0x01020304u);
    EXPECT_EQ(read._token, hello._token);
    EXPECT_EQ(read._listen_port, 40123);
    EXPECT_EQ(read._session_name, "Campaign Kessmoor");
    EXPECT_EQ(read._name, "Caller");
    EXPECT_EQ(read._user_data, hello._user_data);
}

TEST(PeerFrame, RefusesHellosOutsideTheLimits)
{
    Hello hello;
    hello._app_id = TestApp();
    hello._name = "Caller";
    // The offsets below hold for this body because its session name is empty; a title in it would
    // push the name length further back.
    const std::vector<uint8_t> good = BodyOf(EncodeHello(hello));
    // Offsets in the body: kind 0, application id 1..16, version 17..18, purpose 19, sender id
    // 20..23, token 24..39, listen port 40..41, session name length 42..43 (an empty title).
    constexpr size_t PurposeAt = 19;
    constexpr size_t NameLengthAt = 44;

    std::vector<uint8_t> bad_purpose = good;
    bad_purpose[PurposeAt] = 9;
    // The high byte of the length becomes 1 while the low byte stays 6 for "Caller", so the name
    // claims 262 characters and runs past the end of the body.
    std::vector<uint8_t> long_name = good;
    long_name[NameLengthAt] = 0x01; // 256 + 6 characters
    // One byte too few and one too many are both refused: the fields have to use up the body
    // exactly.
    const std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> extra = good;
    extra.push_back(0);
    Hello nul_name_hello = hello;
    // The explicit length of 3 is needed, since a string made from the literal alone would end at
    // the NUL.
    nul_name_hello._name = std::string("a\0b", 3);
    const std::vector<uint8_t> nul_name = BodyOf(EncodeHello(nul_name_hello));
    // The encoder writes such names as they are given, and BodyOf checks that a frame comes out;
    // it is the decoder that turns control characters away.
    Hello line_break_hello = hello;
    line_break_hello._name = "Caller\nd 0 1 Host";
    const std::vector<uint8_t> line_break = BodyOf(EncodeHello(line_break_hello));
    Hello control_title_hello = hello;
    control_title_hello._session_name = "Campaign\tKessmoor";
    const std::vector<uint8_t> control_title = BodyOf(EncodeHello(control_title_hello));

    for (const auto &body :
         {bad_purpose, long_name, cut, extra, nul_name, line_break, control_title}) {
        Hello read;
        std::string error;
        EXPECT_FALSE(DecodeHello(body, read, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PeerFrame, WelcomeRoundTripsAndRefusesBadMemberLists)
{
    Welcome read;
    std::string error;
    ASSERT_TRUE(DecodeWelcome(BodyOf(EncodeWelcome(TwoMemberWelcome())), read, error)) << error;
    EXPECT_EQ(read._your_id, 3u);
    EXPECT_EQ(read._host_id, 1u);
    ASSERT_EQ(read._members.size(), 2u);
    EXPECT_EQ(read._members[1]._name, "Second");
    EXPECT_EQ(read._members[1]._address, "127.0.0.1");
    EXPECT_EQ(read._members[1]._port, 40001);
    // Each member's own credential for the newcomer's link to him.
    EXPECT_EQ(read._members[1]._token[15], 9);

    // In turn: two members with one id, the newcomer listed among the members, a host id that no
    // member has, a newcomer with id 0, and a member other than the host without an address.
    Welcome repeated = TwoMemberWelcome();
    repeated._members[1]._id = 1;
    Welcome joiner_listed = TwoMemberWelcome();
    joiner_listed._members[1]._id = 3;
    Welcome no_host = TwoMemberWelcome();
    no_host._host_id = 5;
    Welcome zero_id = TwoMemberWelcome();
    zero_id._your_id = 0;
    Welcome no_address = TwoMemberWelcome();
    no_address._members[1]._address.clear();
    Welcome crowded = TwoMemberWelcome();
    // Ids start at 4 to stay clear of 1, 2 and the newcomer's 3, leaving the number of members as
    // the one thing wrong. MaxPlayers listed and the newcomer on top make one player too many.
    for (uint32_t id = 4; crowded._members.size() < MaxPlayers; ++id)
        crowded._members.push_back(Member{id, "P", "127.0.0.1", 1, {}});
    for (const Welcome &bad : {repeated, joiner_listed, no_host, zero_id, no_address, crowded}) {
        EXPECT_FALSE(DecodeWelcome(BodyOf(EncodeWelcome(bad)), read, error));
    }
}

TEST(PeerFrame, AFullSessionWelcomeFitsItsLimit)
{
    // Builds the largest member list allowed: names and addresses at full length, and MaxPlayers -
    // 1 members, which leaves one place for the newcomer.
    Welcome welcome = TwoMemberWelcome();
    welcome._members.clear();
    welcome._members.push_back(Member{1, std::string(MaxNameLength, 'h'), "", 0, {}});
    for (uint32_t id = 2; welcome._members.size() < MaxPlayers - 1; ++id) {
        // Adding 100 gives ids from 102 up, so none meets the host's 1 or the newcomer's 3.
        welcome._members.push_back(Member{id + 100, std::string(MaxNameLength, 'n'),
                                          std::string(MaxAddressLength, 'a'), 1, {}});
    }
    const std::vector<uint8_t> frame = EncodeWelcome(welcome);
    // The reader gets the welcome limit in place of the handshake limit; with the latter it would
    // give an error on the length and the newcomer could not join a full session.
    FrameReader reader(MaxWelcomeSize);
    reader.Feed(frame.data(), frame.size());
    std::vector<uint8_t> body;
    std::string error;
    ASSERT_EQ(reader.Next(body, error), FrameReader::Result::Frame) << error;
    // Bigger than a handshake frame, so the joiner must allow for it.
    EXPECT_GT(body.size(), MaxHandshakeFrameSize);
    Welcome read;
    ASSERT_TRUE(DecodeWelcome(body, read, error)) << error;
    EXPECT_EQ(read._members.size(), MaxPlayers - 1);
}

TEST(PeerFrame, SmallFramesRoundTripAndRefuseIdZero)
{
    uint32_t id = 0;
    std::string error;
    EXPECT_TRUE(DecodeAccept(BodyOf(EncodeAccept(42)), id, error));
    EXPECT_EQ(id, 42u);
    EXPECT_TRUE(DecodeRemove(BodyOf(EncodeRemove(43)), id, error));
    EXPECT_EQ(id, 43u);
    // The encoders do write a 0, so each decoder has to refuse it: no player has that id.
    EXPECT_FALSE(DecodeAccept(BodyOf(EncodeAccept(0)), id, error));
    EXPECT_FALSE(DecodeRemove(BodyOf(EncodeRemove(0)), id, error));

    // The address is a bare IPv6 one, without the brackets that a typed host and port text needs.
    Member member{5, "Third", "::1", 4000, {}};
    member._token[0] = 1;
    Member read;
    ASSERT_TRUE(DecodeAnnounce(BodyOf(EncodeAnnounce(member)), read, error)) << error;
    EXPECT_EQ(read._id, 5u);
    EXPECT_EQ(read._name, "Third");
    EXPECT_EQ(read._address, "::1");
    EXPECT_EQ(read._token, member._token);

    EnumReply reply;
    reply._app_id = TestApp();
    reply._instance[2] = 4;
    reply._session_name = "Campaign Kessmoor";
    EnumReply reply_read;
    ASSERT_TRUE(DecodeEnumReply(BodyOf(EncodeEnumReply(reply)), reply_read, error)) << error;
    EXPECT_EQ(reply_read._session_name, "Campaign Kessmoor");
    EXPECT_EQ(reply_read._instance, reply._instance);
}

TEST(PeerFrame, KindOfKnowsOnlyTheDefinedKinds)
{
    // An empty body has no kind, and 0 and 17 lie just outside the lowest and highest kinds tried
    // here. KindOf doesn't check the rest: {7, 0} counts as a text, though DecodeText might still
    // refuse it.
    EXPECT_EQ(KindOf({}), std::nullopt);
    EXPECT_EQ(KindOf({0}), std::nullopt);
    EXPECT_EQ(KindOf({17}), std::nullopt);
    EXPECT_EQ(KindOf({1}), FrameKind::Hello);
    EXPECT_EQ(KindOf({7, 0}), FrameKind::Text);
    EXPECT_EQ(KindOf({10}), FrameKind::Ping);
    EXPECT_EQ(KindOf({16}), FrameKind::RelayWith);
}

// What a peer reports of its links: the ids come back as sent; none twice, none 0, within the
// session's size, nothing left over.
TEST(PeerFrame, LinkReportsCarryDistinctIdsWithinTheSessionsSize)
{
    std::string error;
    std::vector<uint32_t> ids;
    // A peer without links reports an empty list, which is valid and differs from a failed read.
    ASSERT_TRUE(DecodeLinked(BodyOf(EncodeLinked({})), ids, error)) << error;
    EXPECT_TRUE(ids.empty());
    // The ids are deliberately out of order: the decoder must hand them back as sent and not sort
    // them.
    ASSERT_TRUE(DecodeLinked(BodyOf(EncodeLinked({7, 3})), ids, error)) << error;
    EXPECT_EQ(ids, (std::vector<uint32_t>{7, 3}));

    // The ids run from 1 to MaxPlayers + 1, distinct and none 0, so the count is the sole reason
    // to refuse them.
    std::vector<uint32_t> too_many(MaxPlayers + 1);
    for (size_t i = 0; i < too_many.size(); ++i)
        too_many[i] = static_cast<uint32_t>(i + 1);
    std::vector<uint8_t> extra = BodyOf(EncodeLinked({4}));
    extra.push_back(0);
    const std::vector<std::pair<const char *, std::vector<uint8_t>>> bad = {
        {"repeated", BodyOf(EncodeLinked({4, 4}))},
        {"zero", BodyOf(EncodeLinked({0}))},
        {"too many", BodyOf(EncodeLinked(too_many))},
        {"left over", extra},
        {"cut short", std::vector<uint8_t>{static_cast<uint8_t>(FrameKind::Linked), 0, 2, 0}},
    };
    for (const auto &[name, body] : bad)
        EXPECT_FALSE(DecodeLinked(body, ids, error)) << name;

    uint32_t id = 0;
    std::string name;
    ASSERT_TRUE(DecodeAdmit(BodyOf(EncodeAdmit(9, "Ninth")), id, name, error)) << error;
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(name, "Ninth");
    EXPECT_FALSE(DecodeAdmit(BodyOf(EncodeAdmit(0, "Zero")), id, name, error));
    // The name of an admitted player follows the same rule as in a hello: no line breaks.
    EXPECT_FALSE(DecodeAdmit(BodyOf(EncodeAdmit(9, "Line\nBreak")), id, name, error));
    EXPECT_TRUE(DecodePing(BodyOf(EncodePing()), error)) << error;
    // A ping is its kind byte and nothing more.
    EXPECT_FALSE(DecodePing(std::vector<uint8_t>{static_cast<uint8_t>(FrameKind::Ping), 1}, error));
}

TEST(PeerFrame, ParsesHostAndPort)
{
    struct Case
    {
        const char *_text;
        bool _ok;
        const char *_host;
        uint16_t _port;
    };
    // One colon splits host from port, but ::1 has several and is taken whole as an IPv6 address;
    // to give such an address a port, it has to stand in brackets. Ports run from 1 to 65535, so 0
    // and 65536 fail, and a colon with nothing behind it fails too instead of falling back to
    // DefaultPort.
    const std::array cases = {
        Case{"192.168.1.20", true, "192.168.1.20", DefaultPort},
        Case{"127.0.0.1:4000", true, "127.0.0.1", 4000},
        Case{"gamebox", true, "gamebox", DefaultPort},
        Case{"gamebox:65535", true, "gamebox", 65535},
        Case{"[::1]:4001", true, "::1", 4001},
        Case{"[fe80::1]", true, "fe80::1", DefaultPort},
        Case{"::1", true, "::1", DefaultPort},
        Case{"", false, "", 0},
        Case{":4000", false, "", 0},
        Case{"host:", false, "", 0},
        Case{"host:0", false, "", 0},
        Case{"host:65536", false, "", 0},
        Case{"host:12a", false, "", 0},
        Case{"[::1", false, "", 0},
        Case{"[::1]4000", false, "", 0},
        Case{"[::1]:", false, "", 0},
        Case{"two words", false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._text);
        std::string host;
        uint16_t port = 0;
        ASSERT_EQ(ParseHostPort(c._text, host, port), c._ok);
        // Host and port are compared on success alone; callers shouldn't count on what they hold
        // after a refusal.
        if (c._ok) {
            EXPECT_EQ(host, c._host);
            EXPECT_EQ(port, c._port);
        }
    }
}

// What the host carries between two players without a link of their own: the text with each
// receiver's number going in, the sender and the number coming out; and acknowledgements.
TEST(PeerFrame, RelayedTextsAndAcknowledgementsRoundTrip)
{
    std::string error;
    std::vector<RelayTarget> targets;
    std::vector<char> text;
    // Each target is a receiver's id and that receiver's own number: player 4 gets the text as his
    // number 17, player 9 as his number 1.
    const std::vector<RelayTarget> sent = {{4, 17}, {9, 1}};
    ASSERT_TRUE(DecodeRelay(BodyOf(EncodeRelay(sent, "x12 6")), targets, text, error)) << error;
    EXPECT_EQ(targets, sent);
    EXPECT_EQ(std::string(text.data()), "x12 6");
    EXPECT_EQ(text.size(), 6u);

    uint32_t from = 0;
    uint32_t number = 0;
    ASSERT_TRUE(DecodeRelayed(BodyOf(EncodeRelayed(3, 17, "x12 6")), from, number, text, error))
        << error;
    EXPECT_EQ(from, 3u);
    EXPECT_EQ(number, 17u);
    EXPECT_EQ(std::string(text.data()), "x12 6");

    uint32_t id = 0;
    // A number of 0 is a valid acknowledgement, unlike an id of 0, which the last checks of this
    // test refuse.
    ASSERT_TRUE(DecodeAck(BodyOf(EncodeAck(0)), number, error)) << error;
    EXPECT_EQ(number, 0u);
    ASSERT_TRUE(DecodeRelayAck(BodyOf(EncodeRelayAck(5, 40)), id, number, error)) << error;
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(number, 40u);
    ASSERT_TRUE(DecodeRelayedAck(BodyOf(EncodeRelayedAck(6, 41)), id, number, error)) << error;
    EXPECT_EQ(id, 6u);
    EXPECT_EQ(number, 41u);
    ASSERT_TRUE(DecodeRelayWith(BodyOf(EncodeRelayWith(7)), id, error)) << error;
    EXPECT_EQ(id, 7u);

    // The largest text a text frame holds is carried whole, and nothing larger is.
    const std::string largest(MaxFrameSize - 2, 'z');
    std::vector<RelayTarget> everyone;
    // With the longest target list on top of the longest text, the relay frame outgrows
    // MaxFrameSize, which is why links read with MaxLinkFrameSize.
    for (uint32_t i = 1; i <= MaxPlayers; ++i)
        everyone.push_back({i, i});
    const std::vector<uint8_t> relay = EncodeRelay(everyone, largest);
    ASSERT_FALSE(relay.empty());
    FrameReader reader(MaxLinkFrameSize);
    reader.Feed(relay.data(), relay.size());
    std::vector<uint8_t> body;
    ASSERT_EQ(reader.Next(body, error), FrameReader::Result::Frame) << error;
    ASSERT_TRUE(DecodeRelay(body, targets, text, error)) << error;
    EXPECT_EQ(text.size(), largest.size() + 1);
    // The encoders report a message they can't carry by returning an empty vector, so a sender has
    // to check for that before writing. One letter too many does it, and so does a relay without
    // targets.
    EXPECT_TRUE(EncodeRelay(everyone, largest + "z").empty());
    EXPECT_TRUE(EncodeRelayed(1, 1, largest + "z").empty());
    EXPECT_TRUE(EncodeRelay({}, "x").empty());

    std::vector<uint8_t> no_nul = BodyOf(EncodeRelay({{4, 1}}, "ab"));
    no_nul.pop_back();
    std::vector<uint8_t> nul_inside = BodyOf(EncodeRelay({{4, 1}}, "ab"));
    // The body ends in 'a', 'b', NUL, and the place before the last is the 'b'. The text still
    // ends in a NUL but now has another one in front of it.
    nul_inside[nul_inside.size() - 2] = 0;
    std::vector<uint8_t> no_text = BodyOf(EncodeRelayed(3, 1, "a"));
    // Nine bytes are the kind, the four of the sender and the four of the number: the body stops
    // just where the text should start.
    no_text.resize(9);
    // The body without targets is written by hand, because EncodeRelay gives no frame for an empty
    // list. Its second byte is the number of targets.
    const std::vector<std::pair<const char *, std::vector<uint8_t>>> bad = {
        {"repeated target", BodyOf(EncodeRelay({{4, 1}, {4, 2}}, "a"))},
        {"target 0", BodyOf(EncodeRelay({{0, 1}}, "a"))},
        {"no NUL", no_nul},
        {"NUL inside", nul_inside},
        {"no targets", std::vector<uint8_t>{static_cast<uint8_t>(FrameKind::Relay), 0, 'a', 0}},
        {"too many targets",
         std::vector<uint8_t>{static_cast<uint8_t>(FrameKind::Relay),
                              static_cast<uint8_t>(MaxPlayers + 1), 'a', 0}},
        {"relayed without text", no_text},
        {"relayed from 0", BodyOf(EncodeRelayed(0, 1, "a"))},
    };
    for (const auto &[name, bad_body] : bad) {
        SCOPED_TRACE(name);
        // The kind byte picks the decoder. Given to the wrong one, a body would be refused for its
        // kind, and the fault it was made for would go untested.
        const bool read = KindOf(bad_body) == FrameKind::Relay
                              ? DecodeRelay(bad_body, targets, text, error)
                              : DecodeRelayed(bad_body, from, number, text, error);
        EXPECT_FALSE(read);
    }
    EXPECT_FALSE(DecodeRelayAck(BodyOf(EncodeRelayAck(0, 1)), id, number, error));
    EXPECT_FALSE(DecodeRelayWith(BodyOf(EncodeRelayWith(0)), id, error));
}
