// Drives the peer session's frame reader and every frame decoder with arbitrary bytes, as a peer
// could send them.
#include "common/platform/PeerFrame.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Takes whole frames from the reader until it gives no more and hands each to the decoder for its
// kind. Decoder results are ignored, since refusing a body is a valid answer; the run only shows
// that every call returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace peer;
    // The first byte picks the limit, so both the handshake and the member limits are exercised.
    const bool handshake = size > 0 && (data[0] & 1) != 0;
    // The byte that picks the limit is not used up: it is fed below as the first byte of the
    // stream too. An odd one picks the handshake limit; an even one or empty input picks the link
    // limit.
    FrameReader reader(handshake ? MaxHandshakeFrameSize : MaxLinkFrameSize);
    // Feed in two pieces so a frame split across reads is covered too.
    const size_t half = size / 2;
    // For 5 bytes the pieces are 2 and 3; for a single byte the first piece is empty.
    reader.Feed(data, half);
    reader.Feed(data + half, size - half);
    std::vector<uint8_t> body;
    std::string error;
    while (reader.Next(body, error) == FrameReader::Result::Frame) {
        // Declared inside the loop so that each decoder starts from fresh outputs, with nothing
        // left from the frame before.
        Hello hello;
        EnumReply reply;
        Welcome welcome;
        Member member;
        uint32_t id = 0;
        std::vector<char> text;
        std::vector<uint32_t> ids;
        std::vector<RelayTarget> targets;
        std::string name;
        uint32_t number = 0;
        // A body for which KindOf gives no kind goes to DecodeText, so that decoder also meets
        // bodies that are not text frames.
        switch (KindOf(body).value_or(FrameKind::Text)) {
        case FrameKind::Hello:
            DecodeHello(body, hello, error);
            break;
        case FrameKind::EnumReply:
            DecodeEnumReply(body, reply, error);
            break;
        case FrameKind::Welcome:
            DecodeWelcome(body, welcome, error);
            break;
        case FrameKind::Accept:
            DecodeAccept(body, id, error);
            break;
        case FrameKind::Announce:
            DecodeAnnounce(body, member, error);
            break;
        case FrameKind::Remove:
            DecodeRemove(body, id, error);
            break;
        case FrameKind::Text:
            DecodeText(body, text, error);
            break;
        case FrameKind::Linked:
            DecodeLinked(body, ids, error);
            break;
        case FrameKind::Admit:
            DecodeAdmit(body, id, name, error);
            break;
        case FrameKind::Ping:
            DecodePing(body, error);
            break;
        case FrameKind::Ack:
            DecodeAck(body, number, error);
            break;
        case FrameKind::Relay:
            DecodeRelay(body, targets, text, error);
            break;
        case FrameKind::Relayed:
            DecodeRelayed(body, id, number, text, error);
            break;
        case FrameKind::RelayAck:
            DecodeRelayAck(body, id, number, error);
            break;
        case FrameKind::RelayedAck:
            DecodeRelayedAck(body, id, number, error);
            break;
        case FrameKind::RelayWith:
            DecodeRelayWith(body, id, error);
            break;
        }
    }
    std::string host;
    uint16_t port = 0;
    // The whole input is used again, unframed, as an address; the view carries its length because
    // the bytes have no terminating zero.
    ParseHostPort(std::string_view(reinterpret_cast<const char *>(data), size), host, port);
    return 0;
}
