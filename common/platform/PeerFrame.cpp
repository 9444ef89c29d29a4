// Builds and checks the frames of the peer session, so that nothing a peer sends is acted on before
// it passes the checks.

#include "common/platform/PeerFrame.h"

#include <algorithm>
#include <cstring>

namespace peer {
namespace {

// Builds one frame: the length prefix is filled in when the body is complete.
class Writer
{
public:
    // Reserves four zero bytes for the length, so Finish can fill them in place instead of
    // shifting the whole body, then writes the kind as the first body byte.
    explicit Writer(FrameKind kind)
        : _bytes(LengthSize, 0)
    {
        U8(static_cast<uint8_t>(kind));
    }
    void U8(uint8_t value) { _bytes.push_back(value); }
    // Numbers go out high byte first, and Reader puts them together in the same order: 0x1234
    // becomes 12 34.
    void U16(uint16_t value)
    {
        U8(static_cast<uint8_t>(value >> 8));
        U8(static_cast<uint8_t>(value));
    }
    // Two 16-bit halves, high half first: 0x12345678 becomes 12 34 56 78.
    void U32(uint32_t value)
    {
        U16(static_cast<uint16_t>(value >> 16));
        U16(static_cast<uint16_t>(value));
    }
    // Fixed-size fields carry no length on the wire. The array type alone sets the size, so
    // changing it shifts whatever follows and has to happen on both sides together.
    template <size_t N>
    void Bytes(const std::array<uint8_t, N> &value)
    {
        _bytes.insert(_bytes.end(), value.begin(), value.end());
    }
    // Short texts carry a 16-bit length; callers keep them within their caps.
    void Text(std::string_view text)
    {
        U16(static_cast<uint16_t>(text.size()));
        _bytes.insert(_bytes.end(), text.begin(), text.end());
    }
    void Blob(const std::vector<uint8_t> &data)
    {
        U16(static_cast<uint16_t>(data.size()));
        _bytes.insert(_bytes.end(), data.begin(), data.end());
    }
    // The length counts the body without its own four bytes, high byte first: an id frame has a
    // body of 1 + 4 bytes and starts 00 00 00 05. The buffer is moved out, so a writer is spent
    // after this call.
    std::vector<uint8_t> Finish()
    {
        const auto body = static_cast<uint32_t>(_bytes.size() - LengthSize);
        for (size_t i = 0; i < LengthSize; ++i)
            _bytes[i] = static_cast<uint8_t>(body >> (8 * (LengthSize - 1 - i)));
        return std::move(_bytes);
    }

private:
    std::vector<uint8_t> _bytes;
};

// Reads a frame body after its kind byte; the first failure sticks and names the field.
class Reader
{
public:
    // Keeps references to both arguments, so they must outlive the reader. StartBody has to
    // succeed first: it shows that the body has a kind byte, which reading from position 1 relies
    // on.
    Reader(const std::vector<uint8_t> &body, std::string &error)
        : _body(body)
        , _error(error)
    {}
    bool Ok() const { return _ok; }
    // A failed read gives 0 and leaves the position alone. Decoders can therefore read field after
    // field and ask for the outcome once at the end.
    uint8_t U8(const char *what)
    {
        if (!Need(1, what)) return 0;
        return _body[_pos++];
    }
    uint16_t U16(const char *what)
    {
        if (!Need(2, what)) return 0;
        const auto value = static_cast<uint16_t>((_body[_pos] << 8) | _body[_pos + 1]);
        _pos += 2;
        return value;
    }
    // Separate statements fix the order in which the halves are read; inside one expression the
    // compiler could choose either first. Bytes 00 01 00 02 give 65538.
    uint32_t U32(const char *what)
    {
        const uint32_t high = U16(what);
        const uint32_t low = U16(what);
        return (high << 16) | low;
    }
    // On failure the array keeps what it held before.
    template <size_t N>
    void Bytes(std::array<uint8_t, N> &value, const char *what)
    {
        if (!Need(N, what)) return;
        std::copy_n(_body.begin() + static_cast<std::ptrdiff_t>(_pos), N, value.begin());
        _pos += N;
    }
    // Reads a 16-bit length, then that many bytes. The cap is tested before the bytes are looked
    // for, so a length over the cap is reported as too long even when the body is also cut short.
    std::string Text(size_t max_length, const char *what)
    {
        const size_t length = U16(what);
        if (!_ok) return {};
        if (length > max_length) return Fail(what, " too long"), std::string();
        if (!Need(length, what)) return {};
        std::string text(reinterpret_cast<const char *>(_body.data() + _pos), length);
        _pos += length;
        // The length prefix would let a NUL through inside the text, where code that treats it as
        // a C string would see a shorter one.
        if (text.find('\0') != std::string::npos) return Fail(what, " holds a NUL"), std::string();
        return text;
    }
    // Laid out like Text, but NUL bytes are allowed because the content is plain data.
    std::vector<uint8_t> Blob(size_t max_size, const char *what)
    {
        const size_t size = U16(what);
        if (!_ok) return {};
        if (size > max_size) return Fail(what, " too long"), std::vector<uint8_t>();
        if (!Need(size, what)) return {};
        const auto begin = _body.begin() + static_cast<std::ptrdiff_t>(_pos);
        _pos += size;
        return {begin, begin + static_cast<std::ptrdiff_t>(size)};
    }
    // After an earlier failure the condition no longer counts. If a member id is cut short it
    // reads as 0, yet the error stays "member id cut short" and is not replaced by "member id is
    // 0".
    bool Check(bool condition, const char *what)
    {
        if (_ok && !condition) Fail(what, "");
        return _ok;
    }
    // The body must be used up exactly.
    bool End()
    {
        if (_ok && _pos != _body.size()) Fail("frame", " has bytes left over");
        return _ok;
    }

private:
    // Each read asks here before it touches the body. The subtraction can't wrap: the position
    // starts at 1 in a body that is not empty and moves only over bytes granted here.
    bool Need(size_t count, const char *what)
    {
        if (!_ok) return false;
        if (_body.size() - _pos < count) Fail(what, " cut short");
        return _ok;
    }
    // Only the first failure writes the error text; later ones are mostly consequences of it.
    void Fail(const char *what, const char *how)
    {
        if (!_ok) return;
        _ok = false;
        _error = std::string(what) + how;
    }

    const std::vector<uint8_t> &_body;
    std::string &_error;
    size_t _pos = 1; // past the kind byte
    bool _ok = true;
};

// Must come before a Reader is made. It refuses an empty body as well as one of another kind.
bool StartBody(const std::vector<uint8_t> &body, FrameKind kind, std::string &error)
{
    if (body.empty() || body[0] != static_cast<uint8_t>(kind)) {
        error = "unexpected frame kind";
        return false;
    }
    return true;
}

// The field order is the wire format shared by the welcome and announce frames; ReadMember has to
// take the fields in the same order.
void WriteMember(Writer &out, const Member &member)
{
    out.U32(member._id);
    out.Text(member._name);
    out.Text(member._address);
    out.U16(member._port);
    out.Bytes(member._token);
}

// Does not stop at a bad field: the failure sticks in the reader, and the caller must look at Ok
// or End before using the member returned. An empty address or a port of 0 passes here;
// DecodeWelcome adds its own rule for those.
Member ReadMember(Reader &in)
{
    Member member;
    member._id = in.U32("member id");
    in.Check(member._id != 0, "member id is 0");
    member._name = in.Text(MaxNameLength, "member name");
    in.Check(IsCleanName(member._name), "member name with control characters");
    member._address = in.Text(MaxAddressLength, "member address");
    in.Check(IsCleanName(member._address), "member address with control characters");
    member._port = in.U16("member port");
    in.Bytes(member._token, "member token");
    return member;
}

} // namespace

// Writes all fields whatever the purpose, so the layout stays the same and those a purpose does
// not use go out with the values they hold.
std::vector<uint8_t> EncodeHello(const Hello &hello)
{
    Writer out(FrameKind::Hello);
    out.Bytes(hello._app_id);
    out.U16(hello._version);
    out.U8(static_cast<uint8_t>(hello._purpose));
    out.U32(hello._sender_id);
    out.Bytes(hello._token);
    out.U16(hello._listen_port);
    out.Text(hello._session_name);
    out.Text(hello._name);
    out.Blob(hello._user_data);
    return out.Finish();
}

// True means the frame is well formed, no more: the application id and version are returned as
// sent, without being compared with this program's own.
bool DecodeHello(const std::vector<uint8_t> &body, Hello &hello, std::string &error)
{
    if (!StartBody(body, FrameKind::Hello, error)) return false;
    Reader in(body, error);
    // Decoding goes into a local value that is moved out after the last check, so a refused frame
    // leaves the caller's object as it was.
    Hello read;
    in.Bytes(read._app_id, "application id");
    read._version = in.U16("version");
    const uint8_t purpose = in.U8("purpose");
    // A purpose added before the first or after the last of these two must move the bound here, or
    // its frames are refused.
    in.Check(purpose >= static_cast<uint8_t>(HelloPurpose::Enumerate) &&
                 purpose <= static_cast<uint8_t>(HelloPurpose::Link),
             "unknown purpose");
    read._purpose = static_cast<HelloPurpose>(purpose);
    read._sender_id = in.U32("sender id");
    in.Bytes(read._token, "token");
    read._listen_port = in.U16("listen port");
    read._session_name = in.Text(MaxNameLength, "session name");
    in.Check(IsCleanName(read._session_name), "session name with control characters");
    read._name = in.Text(MaxNameLength, "name");
    in.Check(IsCleanName(read._name), "name with control characters");
    read._user_data = in.Blob(MaxUserDataSize, "user data");
    if (!in.End()) return false;
    hello = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeEnumReply(const EnumReply &reply)
{
    Writer out(FrameKind::EnumReply);
    out.Bytes(reply._app_id);
    out.U16(reply._version);
    out.Bytes(reply._instance);
    out.Text(reply._session_name);
    return out.Finish();
}

// As with the hello, the application id and version are passed on without being compared.
bool DecodeEnumReply(const std::vector<uint8_t> &body, EnumReply &reply, std::string &error)
{
    if (!StartBody(body, FrameKind::EnumReply, error)) return false;
    Reader in(body, error);
    EnumReply read;
    in.Bytes(read._app_id, "application id");
    read._version = in.U16("version");
    in.Bytes(read._instance, "session instance");
    read._session_name = in.Text(MaxNameLength, "session name");
    in.Check(IsCleanName(read._session_name), "session name with control characters");
    if (!in.End()) return false;
    reply = std::move(read);
    return true;
}

// The member count must agree with the entries that follow, and DecodeWelcome takes 1 to
// MaxPlayers - 1 of them. The list therefore has to include the host and leave out the joiner.
std::vector<uint8_t> EncodeWelcome(const Welcome &welcome)
{
    Writer out(FrameKind::Welcome);
    out.Bytes(welcome._instance);
    out.U32(welcome._your_id);
    out.U32(welcome._host_id);
    out.U16(static_cast<uint16_t>(welcome._members.size()));
    for (const Member &member : welcome._members)
        WriteMember(out, member);
    return out.Finish();
}

bool DecodeWelcome(const std::vector<uint8_t> &body, Welcome &welcome, std::string &error)
{
    if (!StartBody(body, FrameKind::Welcome, error)) return false;
    Reader in(body, error);
    Welcome read;
    in.Bytes(read._instance, "session instance");
    read._your_id = in.U32("your id");
    read._host_id = in.U32("host id");
    // 0 is not a valid id, and the joiner can't be the host.
    in.Check(read._your_id != 0 && read._host_id != 0 && read._your_id != read._host_id, "bad ids");
    // With MaxPlayers at 32 the count may be 1 to 31. The lower bound is there because the host
    // itself must be in the list.
    const size_t count = in.U16("member count");
    // The joiner makes the session one larger.
    in.Check(count >= 1 && count < MaxPlayers, "member count out of range");
    bool host_listed = false;
    // Stops at the first failure, so a count larger than the body can back up does not add further
    // empty members.
    for (size_t i = 0; in.Ok() && i < count; ++i) {
        Member member = ReadMember(in);
        const bool duplicate =
            std::any_of(read._members.begin(), read._members.end(),
                        [&](const Member &other) { return other._id == member._id; });
        // Ids must be unique across the whole session, the joiner included. With your id 5 and
        // host 1, the members 1, 3 pass, while 1, 3, 3 and 1, 5 are refused.
        in.Check(!duplicate && member._id != read._your_id, "member id repeated");
        host_listed = host_listed || member._id == read._host_id;
        // The joiner has to connect to the other members itself, so each needs an address and a
        // port. The host is exempt because the joiner already has a connection to it.
        in.Check(member._id == read._host_id || (!member._address.empty() && member._port != 0),
                 "member without address");
        read._members.push_back(std::move(member));
    }
    in.Check(host_listed, "host not among the members");
    if (!in.End()) return false;
    welcome = std::move(read);
    return true;
}

namespace {

// Frames that carry one player id and nothing else.
std::vector<uint8_t> EncodeId(FrameKind kind, uint32_t id)
{
    // The body is 5 bytes, the kind and the id, which makes a frame of 9 with its prefix.
    Writer out(kind);
    out.U32(id);
    return out.Finish();
}

// Shared by the accept, remove and relay-with frames. The id is handed out only if it is not 0 and
// nothing follows it.
bool DecodeId(const std::vector<uint8_t> &body, FrameKind kind, uint32_t &id, std::string &error)
{
    if (!StartBody(body, kind, error)) return false;
    Reader in(body, error);
    const uint32_t read = in.U32("id");
    in.Check(read != 0, "id is 0");
    if (!in.End()) return false;
    id = read;
    return true;
}

} // namespace

std::vector<uint8_t> EncodeAccept(uint32_t id)
{
    return EncodeId(FrameKind::Accept, id);
}

bool DecodeAccept(const std::vector<uint8_t> &body, uint32_t &id, std::string &error)
{
    return DecodeId(body, FrameKind::Accept, id, error);
}

std::vector<uint8_t> EncodeAnnounce(const Member &member)
{
    Writer out(FrameKind::Announce);
    WriteMember(out, member);
    return out.Finish();
}

// Unlike DecodeWelcome, this puts no demand on the address or port beyond ReadMember's checks.
bool DecodeAnnounce(const std::vector<uint8_t> &body, Member &member, std::string &error)
{
    if (!StartBody(body, FrameKind::Announce, error)) return false;
    Reader in(body, error);
    Member read = ReadMember(in);
    if (!in.End()) return false;
    member = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeRemove(uint32_t id)
{
    return EncodeId(FrameKind::Remove, id);
}

bool DecodeRemove(const std::vector<uint8_t> &body, uint32_t &id, std::string &error)
{
    return DecodeId(body, FrameKind::Remove, id, error);
}

// An empty list is a valid frame and says that no player is without a link; its body is the kind
// byte and a count of 0.
std::vector<uint8_t> EncodeLinked(const std::vector<uint32_t> &unlinked)
{
    Writer out(FrameKind::Linked);
    out.U16(static_cast<uint16_t>(unlinked.size()));
    for (const uint32_t id : unlinked)
        out.U32(id);
    return out.Finish();
}

bool DecodeLinked(const std::vector<uint8_t> &body, std::vector<uint32_t> &unlinked,
                  std::string &error)
{
    if (!StartBody(body, FrameKind::Linked, error)) return false;
    Reader in(body, error);
    const size_t count = in.U16("id count");
    // Tested before the loop, which then does not run at all for a count out of range. This keeps
    // the list, and the search for repeats in it, small.
    in.Check(count <= MaxPlayers, "id count out of range");
    std::vector<uint32_t> read;
    for (size_t i = 0; in.Ok() && i < count; ++i) {
        const uint32_t id = in.U32("id");
        in.Check(id != 0, "id is 0");
        in.Check(std::find(read.begin(), read.end(), id) == read.end(), "id repeated");
        read.push_back(id);
    }
    if (!in.End()) return false;
    unlinked = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeAdmit(uint32_t id, std::string_view name)
{
    Writer out(FrameKind::Admit);
    out.U32(id);
    out.Text(name);
    return out.Finish();
}

// Id and name are handed out together after the last check, so a refusal changes neither.
bool DecodeAdmit(const std::vector<uint8_t> &body, uint32_t &id, std::string &name,
                 std::string &error)
{
    if (!StartBody(body, FrameKind::Admit, error)) return false;
    Reader in(body, error);
    const uint32_t read = in.U32("id");
    in.Check(read != 0, "id is 0");
    std::string read_name = in.Text(MaxNameLength, "name");
    in.Check(IsCleanName(read_name), "name with control characters");
    if (!in.End()) return false;
    id = read;
    name = std::move(read_name);
    return true;
}

std::vector<uint8_t> EncodePing()
{
    return Writer(FrameKind::Ping).Finish();
}

// A ping is its kind byte alone; a body with anything after it is refused.
bool DecodePing(const std::vector<uint8_t> &body, std::string &error)
{
    if (!StartBody(body, FrameKind::Ping, error)) return false;
    Reader in(body, error);
    return in.End();
}

std::vector<uint8_t> EncodeText(std::string_view text)
{
    // Kind byte and NUL come on top of the text.
    if (text.size() + 2 > MaxFrameSize) return {};
    Writer out(FrameKind::Text);
    // Finish has set the length for a body of one byte, the kind. The text and its NUL are
    // appended afterwards, so the length has to be written again below.
    std::vector<uint8_t> frame = out.Finish();
    frame.insert(frame.end(), text.begin(), text.end());
    frame.push_back(0);
    const auto body = static_cast<uint32_t>(frame.size() - LengthSize);
    for (size_t i = 0; i < LengthSize; ++i)
        frame[i] = static_cast<uint8_t>(body >> (8 * (LengthSize - 1 - i)));
    return frame;
}

namespace {

// The text that ends a frame from `start` on: exactly one NUL, its last byte.
bool TextFrom(const std::vector<uint8_t> &body, size_t start, std::vector<char> &text,
              std::string &error)
{
    // Even an empty text needs its NUL, so at least one byte must remain from the start position.
    // This test also keeps the iterators below within the body.
    if (body.size() < start + 1 || body.back() != 0) {
        error = "text without its terminating NUL";
        return false;
    }
    const auto begin = body.begin() + static_cast<std::ptrdiff_t>(start);
    // The first NUL found must be the last byte. "ab" followed by one NUL passes; a NUL between a
    // and b is found earlier and refused.
    if (std::find(begin, body.end(), 0) != body.end() - 1) {
        error = "text with a NUL inside";
        return false;
    }
    // The NUL is kept in the result, so its size is one more than the length of the text.
    text.assign(begin, body.end());
    return true;
}

// Writes the body's length into the prefix of a whole frame.
void FillLength(std::vector<uint8_t> &frame)
{
    const auto body = static_cast<uint32_t>(frame.size() - LengthSize);
    for (size_t i = 0; i < LengthSize; ++i)
        frame[i] = static_cast<uint8_t>(body >> (8 * (LengthSize - 1 - i)));
}

// What the writer holds, then the text and its NUL.
std::vector<uint8_t> WithText(Writer &out, std::string_view text)
{
    // The length Finish wrote covers the header fields only; FillLength replaces it once the text
    // and its NUL are in.
    std::vector<uint8_t> frame = out.Finish();
    frame.insert(frame.end(), text.begin(), text.end());
    frame.push_back(0);
    FillLength(frame);
    return frame;
}

// The largest text a text frame holds, without its NUL.
bool FitsATextFrame(std::string_view text)
{
    // Counts the kind byte and the NUL, leaving room for 8388606 bytes of text. Relay headers are
    // not counted here, because MaxLinkFrameSize allows for them separately.
    return text.size() + 2 <= MaxFrameSize;
}

// Frames of an id and a number.
std::vector<uint8_t> EncodeIdNumber(FrameKind kind, uint32_t id, uint32_t number)
{
    Writer out(kind);
    out.U32(id);
    out.U32(number);
    return out.Finish();
}

// Only the id is held to a rule; a number of 0 is accepted. Both outputs are set together after
// the last check.
bool DecodeIdNumber(const std::vector<uint8_t> &body, FrameKind kind, uint32_t &id,
                    uint32_t &number, std::string &error)
{
    if (!StartBody(body, kind, error)) return false;
    Reader in(body, error);
    const uint32_t read_id = in.U32("id");
    in.Check(read_id != 0, "id is 0");
    const uint32_t read_number = in.U32("number");
    if (!in.End()) return false;
    id = read_id;
    number = read_number;
    return true;
}

} // namespace

bool DecodeText(const std::vector<uint8_t> &body, std::vector<char> &text, std::string &error)
{
    if (!StartBody(body, FrameKind::Text, error)) return false;
    // A link takes larger frames only for what the host carries.
    if (body.size() > MaxFrameSize) {
        error = "text frame too large";
        return false;
    }
    return TextFrom(body, 1, text, error);
}

std::vector<uint8_t> EncodeAck(uint32_t number)
{
    Writer out(FrameKind::Ack);
    out.U32(number);
    return out.Finish();
}

// Any number is accepted, 0 included; whether it makes sense for the link is not judged here.
bool DecodeAck(const std::vector<uint8_t> &body, uint32_t &number, std::string &error)
{
    if (!StartBody(body, FrameKind::Ack, error)) return false;
    Reader in(body, error);
    const uint32_t read = in.U32("number");
    if (!in.End()) return false;
    number = read;
    return true;
}

std::vector<uint8_t> EncodeRelay(const std::vector<RelayTarget> &targets, std::string_view text)
{
    // Keeps to the limits DecodeRelay enforces. The cap on targets also makes the count fit its
    // single byte. An empty result means that there is no frame to send.
    if (targets.empty() || targets.size() > MaxPlayers || !FitsATextFrame(text)) return {};
    Writer out(FrameKind::Relay);
    out.U8(static_cast<uint8_t>(targets.size()));
    for (const RelayTarget &target : targets) {
        out.U32(target._id);
        out.U32(target._number);
    }
    return WithText(out, text);
}

bool DecodeRelay(const std::vector<uint8_t> &body, std::vector<RelayTarget> &targets,
                 std::vector<char> &text, std::string &error)
{
    if (!StartBody(body, FrameKind::Relay, error)) return false;
    Reader in(body, error);
    const size_t count = in.U8("target count");
    in.Check(count >= 1 && count <= MaxPlayers, "target count out of range");
    std::vector<RelayTarget> read;
    for (size_t i = 0; in.Ok() && i < count; ++i) {
        RelayTarget target;
        target._id = in.U32("target id");
        target._number = in.U32("number");
        in.Check(target._id != 0, "target id is 0");
        // A player named twice would be given the same text twice, or two different numbers for
        // it.
        in.Check(std::none_of(read.begin(), read.end(),
                              [&](const RelayTarget &other) { return other._id == target._id; }),
                 "target repeated");
        read.push_back(target);
    }
    // Asks Ok and not End, because the text is still unread at this point and End would count it
    // as bytes left over.
    if (!in.Ok()) return false;
    // One kind byte, one count byte, then 4 + 4 bytes for each target: with 3 targets the text
    // starts at 26. This must follow the layout EncodeRelay writes.
    const size_t text_start = 2 + count * 8;
    if (!TextFrom(body, text_start, text, error)) return false;
    // The text already includes its NUL, so one more byte, for the kind, gives the body it would
    // have as a plain text frame. This way a relayed text obeys the same limit as a direct one.
    if (text.size() + 1 > MaxFrameSize) {
        error = "relayed text too long";
        return false;
    }
    targets = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeRelayed(uint32_t from, uint32_t number, std::string_view text)
{
    if (!FitsATextFrame(text)) return {};
    Writer out(FrameKind::Relayed);
    out.U32(from);
    out.U32(number);
    return WithText(out, text);
}

bool DecodeRelayed(const std::vector<uint8_t> &body, uint32_t &from, uint32_t &number,
                   std::vector<char> &text, std::string &error)
{
    if (!StartBody(body, FrameKind::Relayed, error)) return false;
    Reader in(body, error);
    const uint32_t read_from = in.U32("sender id");
    in.Check(read_from != 0, "sender id is 0");
    const uint32_t read_number = in.U32("number");
    if (!in.Ok()) return false;
    // Kind byte, sender id and number, so the text starts at 9. A field added to the header must
    // be added here too.
    constexpr size_t TextStart = 1 + 4 + 4;
    if (!TextFrom(body, TextStart, text, error)) return false;
    // The same limit as in DecodeRelay: what could not be sent as a text frame is not accepted
    // through the host either.
    if (text.size() + 1 > MaxFrameSize) {
        error = "relayed text too long";
        return false;
    }
    from = read_from;
    number = read_number;
    return true;
}

std::vector<uint8_t> EncodeRelayAck(uint32_t to, uint32_t number)
{
    return EncodeIdNumber(FrameKind::RelayAck, to, number);
}

bool DecodeRelayAck(const std::vector<uint8_t> &body, uint32_t &to, uint32_t &number,
                    std::string &error)
{
    return DecodeIdNumber(body, FrameKind::RelayAck, to, number, error);
}

std::vector<uint8_t> EncodeRelayedAck(uint32_t from, uint32_t number)
{
    return EncodeIdNumber(FrameKind::RelayedAck, from, number);
}

bool DecodeRelayedAck(const std::vector<uint8_t> &body, uint32_t &from, uint32_t &number,
                      std::string &error)
{
    return DecodeIdNumber(body, FrameKind::RelayedAck, from, number, error);
}

std::vector<uint8_t> EncodeRelayWith(uint32_t id)
{
    return EncodeId(FrameKind::RelayWith, id);
}

bool DecodeRelayWith(const std::vector<uint8_t> &body, uint32_t &id, std::string &error)
{
    return DecodeId(body, FrameKind::RelayWith, id, error);
}

FrameReader::FrameReader(uint32_t max_frame_size)
    : _max_frame_size(max_frame_size)
{}

// Only stores the bytes; Next does the cutting. A chunk may end in the middle of a frame or hold
// several. Once the stream has failed, further bytes are dropped so that the buffer stops growing.
void FrameReader::Feed(const uint8_t *data, size_t size)
{
    if (_failed || size == 0) return;
    // Drop what was handed out already before the buffer grows.
    if (_start > 0 && _start == _buffer.size()) {
        _buffer.clear();
        _start = 0;
    } else if (_start > _buffer.size() / 2) {
        // Waits until more than half of the buffer is used up, so each shift moves fewer bytes
        // than it frees. With 100 bytes held and 60 handed out, 40 are moved to the front.
        _buffer.erase(_buffer.begin(), _buffer.begin() + static_cast<std::ptrdiff_t>(_start));
        _start = 0;
    }
    _buffer.insert(_buffer.end(), data, data + size);
}

// One call gives at most one frame, so the caller repeats it until the answer is NeedMore. That
// answer consumes nothing, and the length is read afresh next time; body is changed only when the
// answer is Frame.
FrameReader::Result FrameReader::Next(std::vector<uint8_t> &body, std::string &error)
{
    if (_failed) {
        error = "stream already refused";
        return Result::Error;
    }
    if (Buffered() < LengthSize) return Result::NeedMore;
    uint32_t length = 0;
    for (size_t i = 0; i < LengthSize; ++i)
        length = (length << 8) | _buffer[_start + i];
    // Judged as soon as the four length bytes are in, so a frame that is too large is refused
    // without collecting its body. Refusing 0 means that a body handed out has at least its kind
    // byte.
    if (length == 0 || length > _max_frame_size) {
        // There is no way to find the next frame boundary after a bad length, so the failure is
        // permanent for this reader.
        _failed = true;
        error = length == 0 ? "empty frame" : "frame too large";
        return Result::Error;
    }
    // At least four bytes are buffered here, so the subtraction can't wrap. A length of 5 needs 9
    // bytes buffered, and the start then moves on by 9.
    if (Buffered() - LengthSize < length) return Result::NeedMore;
    const auto begin = _buffer.begin() + static_cast<std::ptrdiff_t>(_start + LengthSize);
    body.assign(begin, begin + length);
    _start += LengthSize + length;
    return Result::Frame;
}

// The length is counted in bytes, not characters, and an empty name passes.
bool IsCleanName(std::string_view name)
{
    constexpr unsigned char FirstPrintable = 0x20;
    constexpr unsigned char Delete = 0x7F;
    return name.size() <= MaxNameLength && std::none_of(name.begin(), name.end(), [](char c) {
               // Where char is signed, bytes from 0x80 up would be negative and count as control
               // characters. The cast lets them through, and with them names in UTF-8.
               const auto byte = static_cast<unsigned char>(c);
               return byte < FirstPrintable || byte == Delete;
           });
}

std::optional<FrameKind> KindOf(const std::vector<uint8_t> &body)
{
    // Relies on the kinds being numbered without gaps from Hello to RelayWith. A kind added after
    // the last one needs this upper bound moved.
    if (body.empty() || body[0] < static_cast<uint8_t>(FrameKind::Hello) ||
        body[0] > static_cast<uint8_t>(FrameKind::RelayWith))
        return std::nullopt;
    return static_cast<FrameKind>(body[0]);
}

// Host and port are set only on success. The host is checked for length and forbidden characters,
// not for being a real name or address.
bool ParseHostPort(std::string_view text, std::string &host, uint16_t &port)
{
    constexpr uint32_t HighestPort = 65535;
    std::string_view name = text;
    std::string_view port_text;
    // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:80"
    // gives the name "::1" and the port text "80". After the closing bracket only a colon with a
    // port may follow.
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        name = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port_text = rest.substr(1);
            if (port_text.empty()) return false;
        }
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        const size_t colon = text.find(':');
        name = text.substr(0, colon);
        port_text = text.substr(colon + 1);
        // A colon promises a port, so "name:" is refused instead of falling back to the default.
        if (port_text.empty()) return false;
    }
    // More than one colon without brackets: a bare IPv6 address on the default port.
    if (name.empty() || name.size() > MaxNameLength ||
        name.find_first_of("[] \t\r\n") != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    uint32_t value = DefaultPort;
    // Empty here means that no colon introduced a port, since the branches above have refused a
    // colon with nothing after it.
    if (!port_text.empty()) {
        value = 0;
        for (const char c : port_text) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<uint32_t>(c - '0');
            // Tested after each digit, so the value never exceeds 655359 before it is refused and
            // can't overflow, however many digits come. "65535" passes, "65536" fails at its last
            // digit, and "0080" is 80.
            if (value > HighestPort) return false;
        }
        if (value == 0) return false;
    }
    host.assign(name);
    port = static_cast<uint16_t>(value);
    return true;
}

} // namespace peer
