#pragma once
// The files of the multi-player layer that come from outside, free of Qt: the record files (the
// message log, ".btr" replays), the e-mail battle file (".bte" and ".btt", plain or enciphered,
// with hashed passwords) and the network-game save (".btx"). Each reader checks the whole input
// before it hands anything on, so a bad file changes nothing; the window layer (`ModemMenu`) keeps
// the dialogs, boxes and the files themselves.
//
// Use by the window layer:
//   record     WriteRecord(_log, text) for every logged message (report a false once, id 108);
//              ReadRecord(_replay, record) per tick of timer 5: Record -> apply (an empty record
//              ends the replay like End), End -> "End of Battle Replay", TooLong -> NackData.
//   e-mail     writing: HashLegacyPasswords(_passwords); fill an EmailFile (EmailHeaderFor, the
//              engine's text, the message log's text) and WriteEmailFile with the key setting.
//              reading: ReadEmailFile into a temporary; on failure report the line and change
//              nothing; on success commit: passwords, bids, side, SetRandomSeed(file._seed), the
//              log text into "Saves/pbemail.yyy", then CheckPassword for the enciphered form,
//              and the battle through ReadStateKeeping (ModemText.h).
//   save       WriteNetworkSave(out, _side, engine, _key); ReadNetworkSave(in, _key, engine,
//              side): on true set `_side` to side (swapping the lists when it changed).

#include "common/platform/PeerFrame.h"

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

class Control;

namespace modem {

// ---- record files

// A record longer than one session frame is bad data: the largest message, the whole battle
// state, is sent in one frame.
constexpr size_t MaxRecordSize = peer::MaxFrameSize;

enum class RecordRead {
    Record, // a record was read (it may be empty)
    End,    // no whole record is left: the stream ended before the line end after a "|"
    TooLong // the record ran past MaxRecordSize
};

// The characters up to "|", then everything up to and including the next line end. So the last
// record is read only when the line end after its "|" is present.
RecordRead ReadRecord(std::istream &in, std::string &record);
// The text, "|" and a line end. False, with nothing written, for a text holding "|" (it would
// end the record early); false when the stream failed.
[[nodiscard]] bool WriteRecord(std::ostream &out, std::string_view text);

// ---- passwords of the enciphered e-mail file

// A stored password is one line: the mark, the iteration count, the salt and the PBKDF2-HMAC-
// SHA256 hash in hexadecimal ("$pbkdf2-sha256$600000$<32 hex>$<64 hex>"), or, in files written
// before, the password itself (a legacy line of at most MaxPasswordLength characters).
constexpr std::string_view PasswordMark = "$pbkdf2-sha256$";
constexpr size_t MaxPasswordLength = 29;
constexpr unsigned PasswordIterations = 600000;
// Counts a file may give: fewer are too weak to have been written here, more would stall a check.
constexpr unsigned MinPasswordIterations = 1000;
constexpr unsigned MaxPasswordIterations = 10000000;

// The stored form of a typed password with a fresh random salt; empty for an empty password or
// when the system's random source fails.
std::string HashPassword(std::string_view password, unsigned iterations = PasswordIterations);
[[nodiscard]] bool IsPasswordHash(std::string_view line);
// A stored line as a file may hold it: empty, a well-formed hash, or a legacy password.
[[nodiscard]] bool IsStoredPassword(std::string_view line);
// The typed password against a stored line (hash or legacy), compared in constant time.
[[nodiscard]] bool CheckPassword(std::string_view stored, std::string_view typed);
// Legacy lines become hashes; hashes and empty lines stay.
void HashLegacyPasswords(std::array<std::string, 2> &passwords);

// ---- the e-mail battle file

constexpr std::string_view PemHeader = "----- PEM Header -----";
constexpr std::string_view PemxHeader = "----- PEMX Header -----";
constexpr std::string_view PemMiddle = "----- PEM Middle -----";
constexpr std::string_view PemTrailer = "----- PEM Trailer -----";
// The built-in key of the enciphered form; the program keeps the key as a setting with this
// default, and every copy must use the same.
constexpr std::string_view DefaultEmailKey = "Wolfram Deepcrest";
// A line of an e-mail file longer than this is bad data (a message log line may be a whole
// record).
constexpr size_t MaxEmailLine = MaxRecordSize;

// The header line: the replay flag, the side of the player who opens the file next, that
// player's opponent's bid and his own bid (-1 for none).
struct EmailHeader
{
    int _replay = 0;
    int _side = 0;
    int _first_bid = -1;
    int _second_bid = -1;

    auto operator<=>(const EmailHeader &) const = default;
};

// The header the writer writes: while it still acts in this turn (local control, or conducting
// the opponent's defensive fire) 0, its own side, the opponent's bid, its own bid; when the turn
// passes 1, the other side, its own bid, -1.
EmailHeader EmailHeaderFor(bool writer_acts, int side, int bid, int opponent_bid);

struct EmailFile
{
    // The "PEMX" form: passwords present, every line but the markers enciphered.
    bool _enciphered = false;
    // Union, then Confederate: stored lines (see above); empty when not set.
    std::array<std::string, 2> _passwords;
    EmailHeader _header;
    // The battle state, lines as `Control::Write` writes them, each ended by a line end.
    std::string _battle;
    // The turn's message log, records as WriteRecord writes them.
    std::string _log;
    // Read only: the sum of the battle lines' characters as stored in the file, each a signed
    // byte, line ends not counted (wrapping at 32 bits): the dice seed of both players.
    int _seed = 0;
};

// Why a file did not read, and the line (from 1) at or before which it failed.
enum class EmailFault {
    None,
    Header, // no marker, or no replay flag and side on the header line
    Data    // anything else: a password line, the battle or log lines, a marker, a cap
};

struct EmailRead
{
    EmailFault _fault = EmailFault::None;
    int _line = 0;
    std::string _why;

    explicit operator bool() const { return _fault == EmailFault::None; }
};

// Text before the marker is skipped; the marker alone decides whether the lines are deciphered
// with the key (from the key's first character on, running on over every line but the markers)
// and whether password lines follow. The whole file is read and checked before `file` changes.
EmailRead ReadEmailFile(std::istream &in, std::string_view key, EmailFile &file);
// Writes the file in line order, enciphered with the key when `file._enciphered` (passwords
// still in the legacy form are written as hashes). False when the stream failed or a line of the
// battle or log holds a character the form cannot carry (NUL, DEL).
[[nodiscard]] bool WriteEmailFile(std::ostream &out, const EmailFile &file, std::string_view key);

// ---- the network-game save

// A save larger than one session frame is refused before it is read whole.
constexpr size_t MaxNetworkSave = MaxRecordSize;

// Every byte combined by exclusive or with the key's bytes in turn; an empty key leaves the text.
std::string MaskNetworkSave(std::string_view text, std::string_view key);
// The local side, a line end and the engine's state, masked; false when the engine cannot write
// its state or the stream failed.
[[nodiscard]] bool WriteNetworkSave(std::ostream &out, int side, const Control &engine,
                                    std::string_view key);
// Reads and unmasks the save, and accepts it only when every byte is a printable character, white
// space or a byte from 0x80 up (text in UTF-8); NUL, DEL and other control characters refuse it,
// as does a side other than 0 or 1 on the first line. Gives the side and the battle state.
[[nodiscard]] bool UnmaskNetworkSave(std::istream &in, std::string_view key, int &side,
                                     std::string &state);
// UnmaskNetworkSave, then the engine reads the state; a state that does not read leaves the
// battle as it was. The side is given only when the whole save was read.
[[nodiscard]] bool ReadNetworkSave(std::istream &in, std::string_view key, Control &engine,
                                   int &side);

} // namespace modem
