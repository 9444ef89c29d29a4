// Reads and writes the multi-player layer's files, checking all of what comes from outside before
// it is used.

#include "zrk/ModemFile.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Crypt.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "zrk/ModemText.h"

#include <openssl/crypto.h>

#include <charconv>
#include <cstdint>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

namespace modem {

namespace {

// Handles three formats: records ended by "|", e-mail files and masked network saves, along with
// the password lines that e-mail files carry. An e-mail file is read through EmailReader and
// written through WriteLine; both run one cipher through the file, so passwords, header, battle
// and log must pass in the same order on both sides, while the markers stay in clear. Passwords
// are stored as salted PBKDF2 lines, and legacy plain lines are hashed on writing. The readers of
// e-mail files and saves fill local values and hand them over after the checks pass.
constexpr size_t SaltLength = 16;
constexpr size_t HashLength = 32;
constexpr char HexDigits[] = "0123456789abcdef";
// Kept as an int, as sbumpc returns it: the byte 0xFF arrives as 255 and stays distinct from the
// end.
constexpr int Eof = std::char_traits<char>::eof();

enum class LineRead { Line, End, TooLong };

// One line without its line end (a carriage return before it dropped); the last line may lack
// the line end. End when nothing is left.
LineRead ReadLine(std::istream &in, std::string &line, size_t cap)
{
    line.clear();
    std::streambuf *buffer = in.rdbuf();
    if (buffer == nullptr || !in.good()) return LineRead::End;
    // Tells an empty line from the end of the input: "a\n" gives "a" and then End, not an extra
    // empty line.
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == Eof) {
            // Reading from the buffer directly bypasses the stream's state, so the end must be
            // recorded by hand for the next call to see it.
            in.setstate(std::ios::eofbit);
            if (!any) return LineRead::End;
            break;
        }
        any = true;
        if (c == '\n') break;
        // A line of exactly cap characters passes, a carriage return counted among them. After
        // TooLong the rest of the line is still unread.
        if (line.size() >= cap) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::Line;
}

// Two lower-case digits a byte, the high half first: 0x3A gives "3a".
std::string Hex(const std::uint8_t *bytes, size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += HexDigits[bytes[i] >> 4];
        text += HexDigits[bytes[i] & 0xF];
    }
    return text;
}

bool FromHex(std::string_view text, std::vector<std::uint8_t> &bytes)
{
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [at, fault] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // The end position is checked as well, since from_chars accepts a shorter number: "4g"
        // would otherwise read as 4.
        if (fault != std::errc() || at != text.data() + i + 2) return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

// The parts of a stored hash line; false for anything else.
struct PasswordHash
{
    unsigned _iterations = 0;
    std::vector<std::uint8_t> _salt;
    std::vector<std::uint8_t> _hash;
};

// Takes the mark, the iterations, "$", 32 hex digits of salt, "$" and 64 hex digits of hash, with
// nothing after them. On false the hash may be partly filled and must not be used.
bool ParseHash(std::string_view line, PasswordHash &hash)
{
    if (line.substr(0, PasswordMark.size()) != PasswordMark) return false;
    line.remove_prefix(PasswordMark.size());
    const size_t first = line.find('$');
    if (first == std::string_view::npos) return false;
    const std::string_view count = line.substr(0, first);
    const auto [at, fault] =
        std::from_chars(count.data(), count.data() + count.size(), hash._iterations);
    // The count comes from the file and sets how long Derive works, so it is bounded here before a
    // key is derived.
    if (fault != std::errc() || at != count.data() + count.size() ||
        hash._iterations < MinPasswordIterations || hash._iterations > MaxPasswordIterations)
        return false;
    const std::string_view rest = line.substr(first + 1);
    const size_t second = rest.find('$');
    if (second == std::string_view::npos) return false;
    return FromHex(rest.substr(0, second), hash._salt) && hash._salt.size() == SaltLength &&
           FromHex(rest.substr(second + 1), hash._hash) && hash._hash.size() == HashLength;
}

bool Derive(std::string_view password, const std::vector<std::uint8_t> &salt, unsigned iterations,
            std::uint8_t *key)
{
    return DeriveKeyPbkdf2(reinterpret_cast<const std::uint8_t *>(password.data()), password.size(),
                           salt.data(), salt.size(), iterations, key, HashLength) == CryptOk;
}

bool IsLegacyPassword(std::string_view line)
{
    if (line.size() > MaxPasswordLength) return false;
    for (const char c : line) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == 0x7F) return false;
    }
    return true;
}

// Lines of a text without their line ends; a last line without one still counts.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    // The views point into the text, which must outlive them. "a\nb" and "a\nb\n" both give two
    // lines, and an empty text gives none.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Reads an e-mail file's lines in order, deciphering as the key runs on.
class EmailReader
{
public:
    EmailReader(std::istream &in, EmailRead &result)
        : _in(in)
        , _result(result)
    {}

    // Returns false so that a failing step can record its fault and leave in one statement.
    bool Fail(EmailFault fault, std::string why)
    {
        _result._fault = fault;
        _result._line = _line;
        _result._why = std::move(why);
        return false;
    }

    // The next line as stored; Data fault at the end of the file or past the cap.
    bool Next(std::string &line, const char *what, EmailFault fault = EmailFault::Data)
    {
        // Counted before the read, so a fault names the line that failed, from 1.
        ++_line;
        switch (ReadLine(_in, line, MaxEmailLine)) {
        case LineRead::Line:
            return true;
        case LineRead::End:
            return Fail(fault, std::string("the file ends before ") + what);
        case LineRead::TooLong:
            return Fail(EmailFault::Data, std::string("a line over the size cap in ") + what);
        }
        return false;
    }

    bool Decipher(std::string &line, const char *what)
    {
        // Decode gets a pointer without a length, so a NUL inside the line would pass for its end.
        if (line.find('\0') != std::string::npos)
            return Fail(EmailFault::Data, std::string("a NUL byte in ") + what);
        _cipher.Decode(line.data());
        return true;
    }

    bool SkipToMarker(bool &enciphered)
    {
        std::string line;
        // Text ahead of the marker is skipped but still counted in the line number. It does not go
        // through the cipher, whose key starts after the marker.
        for (;;) {
            if (!Next(line, "a header marker", EmailFault::Header)) return false;
            if (line == PemHeader || line == PemxHeader) {
                enciphered = line == PemxHeader;
                return true;
            }
        }
    }

    bool Header(EmailHeader &header)
    {
        std::string line;
        if (!Next(line, "the header line", EmailFault::Header) || !Decipher(line, "the header"))
            return false;
        std::istringstream in(line);
        // The flag and the side must be present, the bids may be missing: "0 1" and "0 1 3 -1" are
        // both taken, "0 1 5" is refused for its bid and "0 1 3 2 x" for the text after it.
        if (!(in >> header._replay >> header._side))
            return Fail(EmailFault::Header, "no replay flag and side on the header line");
        if ((header._replay != 0 && header._replay != 1) ||
            (header._side != 0 && header._side != 1))
            return Fail(EmailFault::Data, "replay flag or side out of range");
        for (int *bid : {&header._first_bid, &header._second_bid}) {
            in >> std::ws;
            // A bid left out keeps the value the header came with.
            if (in.eof()) break;
            if (!(in >> *bid) || *bid < -1 || *bid > 4)
                return Fail(EmailFault::Data, "a bid that is not -1 to 4");
        }
        in >> std::ws;
        return in.eof() || Fail(EmailFault::Data, "text after the bids");
    }

    // Lines up to the marker, deciphered, each ended by a line end; the seed sums the stored
    // characters.
    bool Section(std::string_view marker, const char *what, std::string &text, long long *sum)
    {
        std::string line;
        for (;;) {
            if (!Next(line, what)) return false;
            // The marker is compared with the stored line, before deciphering, because it is
            // written in clear.
            if (line == marker) return true;
            if (sum != nullptr) {
                // The cast fixes the sign where plain char may be unsigned, so that the same file
                // gives the same seed on each platform: the bytes 0x41 and 0xE9 add 65 and -23,
                // together 42.
                for (const char c : line)
                    *sum += static_cast<signed char>(c);
            }
            if (!Decipher(line, what)) return false;
            text += line;
            text += '\n';
        }
    }

    // Keeps its place in the key from line to line, so a line skipped or deciphered twice would
    // garble those after it.
    TextCipher _cipher;

private:
    std::istream &_in;
    EmailRead &_result;
    int _line = 0;
};

bool WriteLine(std::ostream &out, TextCipher &cipher, std::string_view line)
{
    const std::string text(line);
    // Refused before encoding: Encode takes a C string, and a NUL would cut the line short.
    if (text.find('\0') != std::string::npos || text.find('\x7F') != std::string::npos)
        return false;
    const std::string stored = cipher.Encode(text.c_str());
    // The reader takes one carriage return before a line end as part of the line end, so a
    // line that itself ends in one gets a second: it then reads back whole.
    out << stored << (!stored.empty() && stored.back() == '\r' ? "\r\n" : "\n");
    return true;
}

} // namespace

// ---------------------------------------------------------------- records

RecordRead ReadRecord(std::istream &in, std::string &record)
{
    record.clear();
    std::streambuf *buffer = in.rdbuf();
    if (buffer == nullptr || !in.good()) return RecordRead::End;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == Eof) {
            // Failbit is set besides eofbit, so that a test of the stream itself also shows that
            // no record came.
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return RecordRead::End;
        }
        // Tested before the size, so a record of exactly MaxRecordSize characters passes. Line
        // ends before the "|" belong to the record.
        if (c == '|') break;
        if (record.size() >= MaxRecordSize) {
            in.setstate(std::ios::failbit);
            return RecordRead::TooLong;
        }
        record.push_back(static_cast<char>(c));
    }
    // Drops what stands between the "|" and the line end: "abc|\r\n" gives "abc". A last record
    // without a line end counts as End, although its text is already in the string, so callers
    // must go by the result.
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == Eof) {
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return RecordRead::End;
        }
        if (c == '\n') return RecordRead::Record;
    }
}

bool WriteRecord(std::ostream &out, std::string_view text)
{
    // A "|" inside the text would end the record early when read back, so it is refused before a
    // byte is written.
    if (text.find('|') != std::string_view::npos) return false;
    out << text << "|\n";
    return static_cast<bool>(out);
}

// ---------------------------------------------------------------- passwords

std::string HashPassword(std::string_view password, unsigned iterations)
{
    // An empty password stays an empty line, which IsStoredPassword accepts. The iterations must
    // lie within the limits ParseHash checks, or the line will not be recognised later.
    if (password.empty()) return std::string();
    std::vector<std::uint8_t> salt(SaltLength);
    std::uint8_t key[HashLength];
    if (RandomBytes(salt.data(), salt.size()) != CryptOk ||
        !Derive(password, salt, iterations, key))
        return std::string();
    std::string line = std::string(PasswordMark) + std::to_string(iterations) + '$' +
                       Hex(salt.data(), salt.size()) + '$' + Hex(key, HashLength);
    // A plain memset of an array that is not read again may be optimised away; OPENSSL_cleanse is
    // not.
    OPENSSL_cleanse(key, sizeof key);
    return line;
}

bool IsPasswordHash(std::string_view line)
{
    PasswordHash hash;
    return ParseHash(line, hash);
}

bool IsStoredPassword(std::string_view line)
{
    // A line with the mark must parse in full, so a damaged hash is not taken for a legacy
    // password.
    if (line.substr(0, PasswordMark.size()) == PasswordMark) return IsPasswordHash(line);
    return IsLegacyPassword(line);
}

bool CheckPassword(std::string_view stored, std::string_view typed)
{
    PasswordHash hash;
    if (ParseHash(stored, hash)) {
        std::uint8_t key[HashLength];
        if (!Derive(typed, hash._salt, hash._iterations, key)) return false;
        // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how
        // much matched.
        const bool same = CRYPTO_memcmp(key, hash._hash.data(), HashLength) == 0;
        OPENSSL_cleanse(key, sizeof key);
        return same;
    }
    // A legacy line holds the password itself; the lengths are no secret worth keeping.
    if (stored.size() != typed.size()) return false;
    return CRYPTO_memcmp(stored.data(), typed.data(), stored.size()) == 0;
}

void HashLegacyPasswords(std::array<std::string, 2> &passwords)
{
    for (std::string &line : passwords) {
        if (line.empty() || IsPasswordHash(line)) continue;
        std::string hashed = HashPassword(line);
        // The old text is wiped before the assignment, which may release its buffer.
        OPENSSL_cleanse(line.data(), line.size());
        line = std::move(hashed);
    }
}

// ---------------------------------------------------------------- e-mail files

EmailHeader EmailHeaderFor(bool writer_acts, int side, int bid, int opponent_bid)
{
    // For side 0 with bid 2 and an opponent's bid of 3, a writer who acts gets {0, 0, 3, 2};
    // otherwise the header is {1, 1, 2, -1}, naming the other side and leaving the second bid at
    // -1.
    if (writer_acts) return EmailHeader{0, side, opponent_bid, bid};
    return EmailHeader{1, side == 0 ? 1 : 0, bid, -1};
}

EmailRead ReadEmailFile(std::istream &in, std::string_view key, EmailFile &file)
{
    XC_TRACE(TraceLevel);
    EmailRead result;
    EmailReader reader(in, result);
    // Filled apart from the caller's file, which is replaced after both sections are read; a fault
    // leaves it as it was.
    EmailFile read;
    if (!reader.SkipToMarker(read._enciphered)) return result;
    if (read._enciphered) {
        // The key is set once, ahead of the password lines, and runs on through the header and
        // both sections. A plain file passes through the same steps with no key set.
        reader._cipher.SetKey(std::string(key).c_str());
        for (std::string &password : read._passwords) {
            if (!reader.Next(password, "the password lines") ||
                !reader.Decipher(password, "a password line"))
                return result;
            if (!IsStoredPassword(password)) {
                reader.Fail(EmailFault::Data,
                            "a password line that is neither a hash nor a password");
                return result;
            }
        }
    }
    if (!reader.Header(read._header)) return result;
    // Wider than the seed, so that adding up a long battle does not overflow a signed int; it is
    // cut to 32 bits at the end.
    long long sum = 0;
    if (!reader.Section(PemMiddle, "the battle state", read._battle, &sum) ||
        !reader.Section(PemTrailer, "the message log", read._log, nullptr))
        return result;
    // Wraps like the 32-bit sum of the players' other copies.
    read._seed = static_cast<int>(static_cast<std::uint32_t>(sum));
    file = std::move(read);
    return result;
}

bool WriteEmailFile(std::ostream &out, const EmailFile &file, std::string_view key)
{
    XC_TRACE(TraceLevel);
    TextCipher cipher;
    if (file._enciphered) {
        out << PemxHeader << '\n';
        cipher.SetKey(std::string(key).c_str());
        // Hashing works on a copy, as the caller's file is const. On a later failure the stream
        // already holds part of the output, so a false result means the written file is not
        // usable.
        std::array<std::string, 2> passwords = file._passwords;
        HashLegacyPasswords(passwords);
        for (const std::string &password : passwords) {
            if (!WriteLine(out, cipher, password)) return false;
        }
    } else {
        out << PemHeader << '\n';
    }
    const EmailHeader &h = file._header;
    if (!WriteLine(out, cipher,
                   std::to_string(h._replay) + ' ' + std::to_string(h._side) + ' ' +
                       std::to_string(h._first_bid) + ' ' + std::to_string(h._second_bid)))
        return false;
    for (const std::string_view line : SplitLines(file._battle)) {
        if (!WriteLine(out, cipher, line)) return false;
    }
    out << PemMiddle << '\n';
    for (const std::string_view line : SplitLines(file._log)) {
        if (!WriteLine(out, cipher, line)) return false;
    }
    out << PemTrailer << '\n';
    return static_cast<bool>(out);
}

// ---------------------------------------------------------------- network-game saves

std::string MaskNetworkSave(std::string_view text, std::string_view key)
{
    std::string masked(text);
    // Also keeps the remainder below from dividing by zero.
    if (key.empty()) return masked;
    // XOR undoes itself, so the same call masks and unmasks: with a key character 'k', 'A' (0x41)
    // becomes 0x2A, and 0x2A becomes 'A' again. A key of three characters starts over at the
    // fourth.
    for (size_t i = 0; i < masked.size(); ++i)
        masked[i] = static_cast<char>(masked[i] ^ key[i % key.size()]);
    return masked;
}

bool WriteNetworkSave(std::ostream &out, int side, const Control &engine, std::string_view key)
{
    XC_TRACE(TraceLevel);
    // Built in memory first, so nothing reaches the output when the engine fails to write its
    // state.
    std::ostringstream text;
    text << side << '\n';
    if (!engine.Write(text)) return false;
    const std::string masked = MaskNetworkSave(text.str(), key);
    out.write(masked.data(), static_cast<std::streamsize>(masked.size()));
    return static_cast<bool>(out);
}

bool UnmaskNetworkSave(std::istream &in, std::string_view key, int &side, std::string &state)
{
    XC_TRACE(TraceLevel);
    std::string text;
    std::streambuf *buffer = in.rdbuf();
    if (buffer == nullptr) return false;
    for (int c = buffer->sbumpc(); c != Eof; c = buffer->sbumpc()) {
        // Stops an oversized input while reading instead of after holding it whole in memory.
        if (text.size() >= MaxNetworkSave) return false;
        text.push_back(static_cast<char>(c));
    }
    text = MaskNetworkSave(text, key);
    // Control bytes other than white space do not belong in the text, and a wrong key can produce
    // them. Bytes from 0x80 up pass.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool space = byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
                           byte == '\r' || byte == ' ';
        if ((byte < ' ' && !space) || byte == 0x7F) return false;
    }
    const size_t end = text.find('\n');
    if (end == std::string::npos) return false;
    std::string_view first(text.data(), end);
    // "1\r\n" is accepted as side 1, while " 1" and "+1" are refused, since from_chars skips no
    // space and takes no plus sign.
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    int read_side = -1;
    const auto [at, fault] = std::from_chars(first.data(), first.data() + first.size(), read_side);
    if (fault != std::errc() || at != first.data() + first.size() ||
        (read_side != 0 && read_side != 1))
        return false;
    side = read_side;
    state = text.substr(end + 1);
    return true;
}

bool ReadNetworkSave(std::istream &in, std::string_view key, Control &engine, int &side)
{
    int read_side = -1;
    std::string state;
    if (!UnmaskNetworkSave(in, key, read_side, state)) return false;
    if (!ReadStateKeeping(engine, state, true)) return false;
    // Set after the engine has taken the state, so a refused save leaves the caller's side
    // unchanged.
    side = read_side;
    return true;
}

} // namespace modem
