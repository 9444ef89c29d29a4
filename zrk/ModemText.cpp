// The peer messages of the multi-player layer: built from the engine, parsed whole, and applied to
// the engine.

#include "zrk/ModemText.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/PeerFrame.h"
#include "src/Base/Counter.h"
#include "src/Base/Misc.h"
#include "src/Base/Side.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <istream>
#include <iterator>
#include <limits>
#include <sstream>
#include <type_traits>
#include <utility>

namespace modem {

namespace {

// Room for the whole state's text: about a character per hex beside a part that does not grow
// with the map; a bigger text grows as it is written.
size_t WholeStateRoom(int width, int height)
{
    constexpr size_t Fixed = 16 * 1024;
    // Negative sizes count as 0, since cast to `size_t` they would ask for an enormous room. A map
    // of 100 by 80 gives 16384 + 8000 = 24384 characters.
    return Fixed + static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
}

constexpr std::string_view BattleCodes = "sghoxfaDbirwlvCnpB";
constexpr std::string_view HostOnlyCodes = "duyqA";
// These four are engine codes as well; `Apply` looks for pacing only inside its engine branch, so
// a code listed here but missing from `EngineCodes` would never be paced.
constexpr std::string_view PacedCodes = "Dafx";
// The battle codes the applier carries out on the engine; 'n', 'p' and 'B' are the window's.
constexpr std::string_view EngineCodes = "sghoxfaDbirwlvC";

bool IsSideValue(int side)
{
    return side == 0 || side == 1;
}

// Reads the fields of one payload with the formatted input of streams, naming the first fault.
class PayloadReader
{
public:
    // The payload is copied into the stream, but the engine and the error text are held by
    // reference and must outlive the reader.
    PayloadReader(std::string_view payload, const Control &engine, std::string &error)
        : _in(std::string(payload))
        , _engine(engine)
        , _error(error)
    {}

    bool Fail(const std::string &why)
    {
        // The first reason is kept, so a broader message added by a caller does not hide it. The
        // fixed false result lets a check be written as `test || Fail(...)`.
        if (_error.empty()) _error = why;
        return false;
    }

    bool Int(int &value, const char *what)
    {
        if (_in >> value) return true;
        return Fail(std::string(what) + " missing or not a number");
    }

    bool Id(unsigned &id, const char *what)
    {
        // The number is read signed and wide because reading straight into an unsigned would
        // accept "-1" and wrap it to 4294967295. Here -1 is read as it stands and refused by the
        // range test.
        long long value = 0;
        if (!(_in >> value)) return Fail(std::string(what) + " missing or not a number");
        if (value < 0 || value > static_cast<long long>(UINT_MAX))
            return Fail(std::string(what) + " out of range");
        id = static_cast<unsigned>(value);
        return true;
    }

    bool Side(int &side, const char *what)
    {
        if (!Int(side, what)) return false;
        return IsSideValue(side) || Fail(std::string(what) + " is not 0 or 1");
    }

    bool Position(int &position, const char *what)
    {
        if (!Int(position, what)) return false;
        // Only the lower end is checked here. Whether an entry exists is settled when the message
        // is applied: 'i' and 'w' skip a missing one, 'r' rejects the message.
        return position >= 0 || Fail(std::string(what) + " is negative");
    }

    bool Direction(DirectionSet &direction, const char *what)
    {
        int value = 0;
        if (!Int(value, what)) return false;
        // `DirectionNone` itself is accepted, because `Texts::Fire` writes it for both the facing
        // and the place when it finds no counter.
        if (value < 0 || value > DirectionNone) return Fail(std::string(what) + " out of range");
        direction = DirectionSet(value);
        return true;
    }

    bool Hex(HexCoord &hex, const char *what, bool none_allowed = false)
    {
        if (!(_in >> hex._x >> hex._y)) return Fail(std::string(what) + " missing");
        // This test is what lets `ApplyBattle` index `_objectives` and `_spotted` by a parsed hex
        // without checking again. A message must therefore be applied to an engine with the same
        // map size as the one it was parsed against.
        if (_engine.IsOnMap(hex._x, hex._y) || (none_allowed && hex.IsNone())) return true;
        return Fail(std::string(what) + " (" + std::to_string(hex._x) + ", " +
                    std::to_string(hex._y) + ") is off the map");
    }

    bool Path(std::string &path, const char *what)
    {
        // The global `_read_error` is put back after the path is read, so a bad path in a message
        // is told through the return value and the error text and leaves no mark on later reads.
        const bool flagged = _read_error;
        const bool read = ReadItemPath(_in, path);
        _read_error = flagged;
        return read || Fail(std::string(what) + " missing or over 255 characters");
    }

    // One separating character, then everything up to the end of the payload.
    bool Rest(std::string &text, const char *what)
    {
        // Exactly one character is dropped, whatever it is, so further blanks belong to the text:
        // "3 4  hi" gives the hex (3, 4) and " hi". A separator with nothing after it gives an
        // empty text, while no separator at all is a fault.
        if (_in.get() == std::char_traits<char>::eof()) return Fail(std::string(what) + " missing");
        text.assign(std::istreambuf_iterator<char>(_in), std::istreambuf_iterator<char>());
        return true;
    }

    // One separating character, then a name to the end of its line.
    bool Name(std::string &name, const char *what)
    {
        if (_in.get() == std::char_traits<char>::eof()) return Fail(std::string(what) + " missing");
        std::getline(_in, name);
        // `getline` stops at '\n' and leaves a '\r' before it in the name; it has to go before the
        // check for control characters, which would refuse the name because of it.
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (name.size() > MaxPlayerName) return Fail(std::string(what) + " over 79 characters");
        return peer::IsCleanName(name) || Fail(std::string(what) + " holds control characters");
    }

    bool HexUnitsOf(HexUnits &units, const char *what)
    {
        return _engine.ParseHexUnits(_in, units) || Fail(std::string(what) + " does not read");
    }

    bool AtEnd()
    {
        // Trailing blanks and line ends are allowed. `peek` also answers end of file on a stream
        // that has failed, so this proves nothing unless the fields before it were checked one by
        // one, as `ParseFields` does.
        _in >> std::ws;
        return _in.peek() == std::char_traits<char>::eof() || Fail("text after the last field");
    }

    std::istream &Stream() { return _in; }
    const Control &Engine() const { return _engine; }

private:
    std::istringstream _in;
    const Control &_engine;
    std::string &_error;
};

int ItemCount(const Control &engine)
{
    List<Item *> items;
    engine._ob.CollectAll(items);
    return items.Count();
}

bool ParseFields(char code, std::string_view payload, PayloadReader &r, Fields &fields)
{
    switch (code) {
    case 'A': {
        TimerFields f;
        if (!r.Int(f._minutes, "minutes")) return false;
        // Out-of-range minutes are pulled into range rather than refused: -5 becomes 0 and a value
        // above `MaxTimerMinutes` becomes that limit. Text that is no number is still a fault.
        f._minutes = std::clamp(f._minutes, 0, MaxTimerMinutes);
        fields = f;
        return r.AtEnd();
    }
    case 'B': {
        HexReportFields f;
        // No `AtEnd` follows, because `Rest` takes the remainder whole, line ends included. The
        // report must therefore stay the last field; 'n' works the same way.
        if (!r.Hex(f._hex, "report hex") || !r.Rest(f._text, "report text")) return false;
        fields = std::move(f);
        return true;
    }
    case 'C': {
        WeatherFields f;
        if (!r.Int(f._weather, "weather")) return false;
        if (f._weather < 0 || f._weather > r.Engine()._pdata._weather_list.Count())
            return r.Fail("weather " + std::to_string(f._weather) + " is not in the list");
        fields = f;
        return r.AtEnd();
    }
    case 'D':
    case 'a': {
        HexFields f;
        if (!r.Hex(f._hex, "hex")) return false;
        fields = f;
        return r.AtEnd();
    }
    case 'b': {
        HexValueFields f;
        if (!r.Hex(f._hex, "hex") || !r.Int(f._value, "value")) return false;
        fields = f;
        return r.AtEnd();
    }
    case 'c': {
        ChatFields f;
        // The first two characters are the marks and the rest is the line: "10hello" gives '1',
        // '0' and "hello". A shorter payload is not refused; the fields keep their defaults and
        // the message still parses.
        if (payload.size() > 1) {
            f._side_only = payload[0];
            f._same_side_as_host = payload[1];
            f._line = std::string(payload.substr(2));
        }
        fields = std::move(f);
        return true;
    }
    case 'd':
    case 'u': {
        PlayerFields f;
        if (!r.Side(f._side, "side") || !r.Id(f._id, "player id") || !r.Name(f._name, "name"))
            return false;
        fields = std::move(f);
        return r.AtEnd();
    }
    case 'e': {
        PlayerFields f;
        // Here the id comes before the side, the reverse of 'd' and 'u', though the three share
        // `PlayerFields`. `Format` and `Texts::Join` keep the same order, so a change has to be
        // made in all of them.
        if (!r.Id(f._id, "player id") || !r.Side(f._side, "side") || !r.Name(f._name, "name"))
            return false;
        fields = std::move(f);
        return r.AtEnd();
    }
    case 'f': {
        FireFields f;
        // The `||` chain reads the fields from left to right and stops at the first fault, so the
        // order of the calls is the order in the text. It must match `Texts::Fire` and the
        // `FireFields` branch of `Format`.
        if (!r.Path(f._path, "shooter path") || !r.Direction(f._facing, "facing") ||
            !r.Direction(f._place, "place") || !r.Hex(f._from, "shooter hex") ||
            !r.Direction(f._direction, "fire direction") || !r.Hex(f._to, "target hex"))
            return false;
        fields = std::move(f);
        return r.AtEnd();
    }
    case 'g':
    case 'h':
    case 'o': {
        HexContentsFields f;
        if (!r.Hex(f._hex, "hex") || !r.HexUnitsOf(f._units, "hex state")) return false;
        fields = std::move(f);
        return r.AtEnd();
    }
    case 'i': {
        // (-1, -1) is an arrival without a hex of its own: the entry keeps its scheduled hex.
        PositionHexFields f;
        if (!r.Position(f._position, "position") || !r.Hex(f._hex, "arrival hex", true))
            return false;
        fields = f;
        return r.AtEnd();
    }
    case 'j': {
        PlayerIdFields f;
        if (!r.Id(f._id, "player id")) return false;
        fields = f;
        return r.AtEnd();
    }
    case 'k':
    case 'm':
        fields = TextFields{std::string(payload)};
        return true;
    case 'l': {
        FallenFields f;
        if (!r.Engine().ParseFallenList(r.Stream(), f._fallen))
            return r.Fail("fallen list does not read");
        fields = std::move(f);
        return r.AtEnd();
    }
    case 'n': {
        CommandReportFields f;
        if (!r.Side(f._side, "side") || !r.Rest(f._text, "report text")) return false;
        fields = std::move(f);
        return true;
    }
    case 'p':
    case 'q':
    case 'z':
        // These codes carry no data, and `AtEnd` refuses a payload holding more than blanks: "p"
        // parses, "p1" does not.
        fields = NoFields{};
        return r.AtEnd();
    case 'r':
    case 'w': {
        PositionFields f;
        if (!r.Position(f._position, "position")) return false;
        fields = f;
        return r.AtEnd();
    }
    case 't': {
        AssignFields f;
        int count = 0;
        if (!r.Side(f._side, "side") || !r.Id(f._id, "player id") || !r.Int(count, "count"))
            return false;
        // The count comes from the text, so it is held against the number of items in the order of
        // battle before the loop trusts it. A claim of a billion paths ends here instead of
        // filling the vector; a count of 0 is valid.
        if (count < 0 || count > ItemCount(r.Engine()))
            return r.Fail("count beyond the order of battle");
        for (int i = 0; i < count; ++i) {
            std::string path;
            if (!r.Path(path, "organisation path")) return false;
            f._paths.push_back(std::move(path));
        }
        fields = std::move(f);
        return r.AtEnd();
    }
    case 'v': {
        LossFields f;
        if (!Units::ParseLossState(r.Stream(), f._losses)) return r.Fail("losses do not read");
        fields = f;
        return r.AtEnd();
    }
    case 'x': {
        MoveFields f;
        if (!r.Hex(f._from, "from hex") || !r.HexUnitsOf(f._from_units, "from hex state") ||
            !r.Hex(f._to, "to hex") || !r.HexUnitsOf(f._to_units, "to hex state"))
            return false;
        fields = std::move(f);
        return r.AtEnd();
    }
    case 'y': {
        PromoteFields f;
        if (!r.Position(f._position, "position") || !r.Side(f._side, "side")) return false;
        fields = f;
        return r.AtEnd();
    }
    default:
        fields = NoFields{};
        return true;
    }
}

// 's': the side on the first line, the state after it, read without copying the state twice.
bool ParseWholeState(std::string_view payload, WholeStateFields &fields, std::string &error)
{
    const size_t end = payload.find('\n');
    // Without a line end `end` is `npos` and this takes the whole payload; the test below then
    // refuses it before `end + 1` is used.
    std::string_view first = payload.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    int side = -1;
    const auto [at, fault] = std::from_chars(first.data(), first.data() + first.size(), side);
    // `from_chars` skips no blanks and takes no plus sign, and the end pointer must reach the end
    // of the line. So "1" and "1\r" pass, while "1 ", "+1" and "1x" do not.
    if (end == std::string_view::npos || fault != std::errc() ||
        at != first.data() + first.size()) {
        error = "side and line end missing";
        return false;
    }
    if (!IsSideValue(side)) {
        error = "side is not 0 or 1";
        return false;
    }
    fields._side = side;
    fields._state = std::string(payload.substr(end + 1));
    return true;
}

std::string HexText(HexCoord hex)
{
    return std::to_string(hex._x) + ' ' + std::to_string(hex._y);
}

} // namespace

PhaseMark CurrentPhaseMark(const Control &engine)
{
    // The cast asks for the turn through the `Phase` base of the engine; the phase and the side
    // come from the engine directly.
    return {static_cast<const Phase &>(engine).Turn(), engine.CurrentPhase(), engine.CurrentSide()};
}

bool PhaseBefore(const PhaseMark &earlier, const PhaseMark &later, int first_side)
{
    // Four phases at most in a side's part, two parts a turn.
    constexpr int PhasesPerPart = 4;
    const auto place = [first_side](const PhaseMark &mark) {
        // In the defensive fire phase the side named is the one firing, not the one whose part of
        // the turn it is, so the phase is counted into the other side's part.
        const int moved = mark._phase == DefensiveFirePhase ? OtherSide(mark._side) : mark._side;
        // Each turn takes eight places, four for each side's part. With side 0 first, side 0 in
        // phase 2 of turn 3 is (6 + 0) * 4 + 2 = 26, and side 1 in phase 0 of that turn is (6 + 1)
        // * 4 + 0 = 28, hence later. Equal marks are not before one another.
        return (static_cast<long long>(mark._turn) * 2 + (moved == first_side ? 0 : 1)) *
                   PhasesPerPart +
               mark._phase;
    };
    return place(earlier) < place(later);
}

std::string PhaseEndedText(const PhaseMark &mark)
{
    // The layout is the code, then turn, phase and side parted by blanks. `PhaseEndedWithoutText`
    // reuses it by cutting off the first character, so the code must stay one character long.
    return std::string(1, PhaseEndedCode) + std::to_string(mark._turn) + ' ' +
           std::to_string(mark._phase) + ' ' + std::to_string(mark._side);
}

namespace {

// A phase's turn, phase and side from the stream, in range.
bool ReadPhaseMark(std::istream &in, PhaseMark &mark)
{
    constexpr int LastPhase = 3;
    PhaseMark read;
    if (!(in >> read._turn >> read._phase >> read._side)) return false;
    // Turns count from 1 and phases from 0 to 3. The values are read into a local mark, so a
    // failure leaves the caller's mark as it was.
    if (read._turn < 1 || read._phase < 0 || read._phase > LastPhase ||
        (read._side != 0 && read._side != 1))
        return false;
    mark = read;
    return true;
}

// A decimal number of digits alone (no sign), within the limit.
bool ReadCount(std::istream &in, unsigned long long limit, unsigned long long &value)
{
    in >> std::ws;
    // The first character must be a digit because reading into an unsigned type would accept "-1"
    // and wrap it to a huge value. At the end of the text `peek` gives end of file, which is no
    // digit either.
    if (!std::isdigit(in.peek())) return false;
    unsigned long long read = 0;
    // A number too big for the type makes the extraction fail, and one that fits the type but
    // exceeds the limit is refused by the comparison.
    if (!(in >> read) || read > limit) return false;
    value = read;
    return true;
}

bool AtEnd(std::istream &in)
{
    in >> std::ws;
    return in.eof();
}

} // namespace

bool ParsePhaseEnded(std::string_view text, PhaseMark &mark)
{
    if (text.empty() || text.front() != PhaseEndedCode) return false;
    std::istringstream in{std::string(text.substr(1))};
    PhaseMark read;
    // Text after the side makes the whole message fail, and the caller's mark is written only once
    // everything has been read.
    if (!ReadPhaseMark(in, read) || !AtEnd(in)) return false;
    mark = read;
    return true;
}

std::string PhaseEndedWithoutText(const PhaseEndedWithout &word)
{
    // For turn 3, phase 1, side 0, player 7 and count 12 the text after the code is "3 1 0 7 12".
    // The `substr(1)` drops the other message's code.
    return std::string(1, PhaseEndedWithoutCode) + PhaseEndedText(word._mark).substr(1) + ' ' +
           std::to_string(word._player) + ' ' + std::to_string(word._count);
}

bool ParsePhaseEndedWithout(std::string_view text, PhaseEndedWithout &word)
{
    if (text.empty() || text.front() != PhaseEndedWithoutCode) return false;
    std::istringstream in{std::string(text.substr(1))};
    PhaseEndedWithout read;
    unsigned long long player = 0;
    unsigned long long count = 0;
    // The two limits are those of the target types, so the casts below lose no digits. Player 0 is
    // refused; `ApplySwitch` likewise takes 0 as having no local id.
    if (!ReadPhaseMark(in, read._mark) ||
        !ReadCount(in, std::numeric_limits<unsigned>::max(), player) || player == 0 ||
        !ReadCount(in, std::numeric_limits<size_t>::max(), count) || !AtEnd(in))
        return false;
    read._player = static_cast<unsigned>(player);
    read._count = static_cast<size_t>(count);
    word = read;
    return true;
}

bool IsOperationCode(char code)
{
    return (code >= 'A' && code <= 'D') || (code >= 'a' && code <= 'z');
}

bool IsBattleCode(char code)
{
    return code != '\0' && BattleCodes.find(code) != std::string_view::npos;
}

bool IsHostOnlyCode(char code)
{
    return code != '\0' && HostOnlyCodes.find(code) != std::string_view::npos;
}

bool IsPacedCode(char code)
{
    return code != '\0' && PacedCodes.find(code) != std::string_view::npos;
}

bool Parse(std::string_view text, const Control &engine, Message &message, std::string &error)
{
    XC_TRACE(TraceFrequent);
    error.clear();
    Message parsed;
    parsed._code = text.empty() ? '\0' : text.front();
    // An empty text or an unknown code is not an error: the caller gets a message with that code
    // and default fields, and the payload is dropped. `Apply` then changes nothing in the engine
    // for it.
    if (!IsOperationCode(parsed._code)) {
        message = std::move(parsed);
        return true;
    }
    const std::string_view payload = text.substr(1);
    // The whole state branches off here because the constructor of `PayloadReader` would first
    // copy the payload into its stream.
    if (parsed._code == 's') {
        WholeStateFields fields;
        if (!ParseWholeState(payload, fields, error)) return false;
        parsed._fields = std::move(fields);
        message = std::move(parsed);
        return true;
    }
    PayloadReader reader(payload, engine, error);
    // Fields are parsed into a local message that is moved out at the end, so on a false return
    // the caller's message is untouched.
    if (!ParseFields(parsed._code, payload, reader, parsed._fields)) {
        // A false return comes with a reason even if the failing step named none.
        if (error.empty()) error = "payload does not read";
        return false;
    }
    message = std::move(parsed);
    return true;
}

std::string Format(const Message &message, const Control &engine)
{
    std::ostringstream out;
    if (message._code != '\0') out << message._code;
    // The layout follows the type held in the variant, not the code, so the two must belong
    // together. `NoFields` matches no branch and writes nothing, which leaves the bare code, as in
    // "p".
    const auto text = [&](const auto &fields) {
        using T = std::decay_t<decltype(fields)>;
        if constexpr (std::is_same_v<T, TimerFields>) {
            out << fields._minutes;
        } else if constexpr (std::is_same_v<T, HexReportFields>) {
            out << fields._hex << ' ' << fields._text;
        } else if constexpr (std::is_same_v<T, WeatherFields>) {
            out << fields._weather;
        } else if constexpr (std::is_same_v<T, HexFields>) {
            out << fields._hex;
        } else if constexpr (std::is_same_v<T, HexValueFields>) {
            out << fields._hex << ' ' << fields._value;
        } else if constexpr (std::is_same_v<T, ChatFields>) {
            // Both marks are left out when the first is '\0', since writing it would put a null
            // character into the text.
            if (fields._side_only != '\0') out << fields._side_only << fields._same_side_as_host;
            out << fields._line;
        } else if constexpr (std::is_same_v<T, PlayerFields>) {
            // The one place where the code picks the layout: a join writes the id first, the other
            // player messages the side.
            if (message._code == 'e')
                out << fields._id << ' ' << fields._side << ' ' << fields._name;
            else
                out << fields._side << ' ' << fields._id << ' ' << fields._name;
        } else if constexpr (std::is_same_v<T, FireFields>) {
            out << fields._path << ' ' << fields._facing << ' ' << fields._place << ' '
                << fields._from << ' ' << fields._direction << ' ' << fields._to;
        } else if constexpr (std::is_same_v<T, HexContentsFields>) {
            out << fields._hex << ' ';
            engine.WriteHexUnits(out, fields._units);
        } else if constexpr (std::is_same_v<T, PositionHexFields>) {
            out << fields._position << ' ' << fields._hex;
        } else if constexpr (std::is_same_v<T, PlayerIdFields>) {
            out << fields._id;
        } else if constexpr (std::is_same_v<T, TextFields>) {
            out << fields._text;
        } else if constexpr (std::is_same_v<T, FallenFields>) {
            engine.WriteFallenList(out, fields._fallen);
        } else if constexpr (std::is_same_v<T, CommandReportFields>) {
            out << fields._side << ' ' << fields._text;
        } else if constexpr (std::is_same_v<T, PositionFields>) {
            out << fields._position;
        } else if constexpr (std::is_same_v<T, WholeStateFields>) {
            // The line end after the side is needed, since `ParseWholeState` splits at the first
            // '\n' and takes everything after it as the state.
            out << fields._side << '\n' << fields._state;
        } else if constexpr (std::is_same_v<T, AssignFields>) {
            // The count goes ahead of the paths, because the parser needs it to know how many to
            // read.
            out << fields._side << ' ' << fields._id << ' ' << fields._paths.size();
            for (const std::string &path : fields._paths)
                out << '\n' << path;
        } else if constexpr (std::is_same_v<T, LossFields>) {
            Units::WriteLossState(out, fields._losses);
        } else if constexpr (std::is_same_v<T, MoveFields>) {
            out << fields._from << ' ';
            engine.WriteHexUnits(out, fields._from_units);
            out << ' ' << fields._to << ' ';
            engine.WriteHexUnits(out, fields._to_units);
        } else if constexpr (std::is_same_v<T, PromoteFields>) {
            out << fields._position << ' ' << fields._side;
        }
    };
    std::visit(text, message._fields);
    return out.str();
}

bool IsChatShown(const ChatFields &chat, bool same_side_as_host)
{
    if (chat._side_only == '\0') return false;
    // The second mark matters only when the first is '1'. A line marked '1', '0' is shown to a
    // receiver that is not on the host's side, as '0' equals '0', and hidden from one that is, as
    // '0' differs from '1'.
    return chat._side_only != '1' || chat._same_side_as_host == (same_side_as_host ? '1' : '0');
}

std::vector<Item *> AssignedOrganizations(const Control &engine, const AssignFields &assign)
{
    std::vector<Item *> items;
    const bool flagged = _read_error;
    for (const std::string &path : assign._paths) {
        // Paths that name no item are left out without a word, so the result can be shorter than
        // the list in the message. Those found keep their order.
        if (Item *item = engine._ob.FindItem(path.c_str()); item != nullptr) items.push_back(item);
    }
    _read_error = flagged;
    return items;
}

// ---------------------------------------------------------------- senders

Texts::Texts(const Control &engine)
    : _engine(engine)
{}

std::string Texts::HexState(char code, HexCoord hex) const
{
    std::ostringstream out;
    out << code << hex << ' ';
    // Given a hex, the engine writes the units standing there now, so the text has to be built
    // after the change it is to report.
    _engine.WriteHexUnits(out, hex);
    return out.str();
}

std::vector<std::string> Texts::Move(HexCoord from, HexCoord to) const
{
    std::ostringstream out;
    // Both hexes travel in one record, so `ApplyMove` can set the two before it redraws either.
    out << 'x' << from << ' ';
    _engine.WriteHexUnits(out, from);
    out << ' ' << to << ' ';
    _engine.WriteHexUnits(out, to);
    return {out.str()};
}

std::vector<std::string> Texts::HexUpdate(HexCoord hex) const
{
    // Of the three hex codes, 'o' alone makes the receiver mark the hex as spotted and perhaps
    // turn the view to it.
    return {HexState('o', hex)};
}

std::vector<std::string> Texts::HexContents(HexCoord hex) const
{
    // With 'g' the receiver refreshes the hex only if it is spotted, so a change out of sight is
    // applied without being drawn.
    return {HexState('g', hex)};
}

std::vector<std::string> Texts::HexData(HexCoord hex) const
{
    // With 'h' the hex is refreshed whether spotted or not, and `ApplyHexUnits` gets true as its
    // last argument.
    return {HexState('h', hex)};
}

std::vector<std::string> Texts::HexList(const List<HexCoord> &hexes) const
{
    std::vector<std::string> texts;
    for (const auto *node = hexes.Head(); node != nullptr; node = node->_next)
        texts.push_back(HexState('h', node->_value));
    // This is the 'l' text alone; a caller who needs the 'v' text adds it, as `PhaseStart` does.
    // An empty list of hexes still yields this one text.
    texts.push_back(Losses().front());
    return texts;
}

std::vector<std::string> Texts::Fire(int position, HexCoord from, DirectionSet direction,
                                     HexCoord to) const
{
    std::ostringstream out;
    // It stays null when no counter stands at that position. The text then carries "0" as the path
    // and `DirectionNone` twice, which keeps the number of fields the parser expects.
    const Counter *counter = nullptr;
    if (_engine.IsOnMap(from._x, from._y)) {
        const auto *node = _engine._units[from._x][from._y].Get(position);
        if (node != nullptr) counter = &node->_value;
    }
    if (counter != nullptr)
        out << 'f' << _engine._ob.PathOf(counter->_item) << ' ' << counter->_facing << ' '
            << counter->_position;
    else
        out << "f0 " << DirectionSet(DirectionNone) << ' ' << DirectionSet(DirectionNone);
    out << ' ' << from << ' ' << direction << ' ' << to;
    // The fire comes first and the two hex states after it, so the receiver shows the shot while
    // the hexes still hold their units from before it. The 'l' and 'v' texts close the list.
    std::vector<std::string> texts{out.str(), HexState('g', from), HexState('g', to)};
    for (std::string &text : Losses())
        texts.push_back(std::move(text));
    return texts;
}

std::vector<std::string> Texts::Melee(HexCoord hex) const
{
    // The 'a' leads because applying it sets the spotted mark that `IsHexSpotted` reads when the
    // 'g' texts behind it are applied.
    std::vector<std::string> texts{"a" + HexText(hex)};
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord neighbour;
        // At the edge of the map `NeighbourHex` answers false and that direction is skipped, so a
        // corner hex gives fewer texts than one in the middle.
        if (NeighbourHex(d, hex._x, hex._y, _engine.Width(), _engine.Height(), neighbour))
            texts.push_back(HexState('g', neighbour));
    }
    texts.push_back(HexState('g', hex));
    for (std::string &text : Losses())
        texts.push_back(std::move(text));
    return texts;
}

std::vector<std::string> Texts::Explosion(HexCoord hex) const
{
    // The 'D' only shows the explosion; the 'g' brings what is left in the hex and the last text
    // the loss state. The fallen list is not sent.
    return {"D" + HexText(hex), HexState('g', hex), Losses().back()};
}

std::vector<std::string> Texts::Losses() const
{
    std::ostringstream fallen;
    fallen << 'l';
    _engine.WriteFallenList(fallen);
    std::ostringstream losses;
    losses << 'v';
    _engine.WriteLossState(losses);
    // The order is relied on: callers take `front()` for the fallen list 'l' and `back()` for the
    // loss state 'v'. A text added at either end would change what they send.
    return {fallen.str(), losses.str()};
}

std::vector<std::string> Texts::HexValue(HexCoord hex) const
{
    if (!_engine.IsOnMap(hex._x, hex._y)) return {};
    const int value =
        _engine._objectives[hex._x][hex._y].Value(static_cast<const Phase &>(_engine).Turn());
    // Only a negative value is worth a message. For the hex (3, 4) a value of -1 gives "b3 4 -1",
    // while 0 or 2 gives an empty list, as does a hex off the map.
    if (value >= 0) return {};
    return {"b" + HexText(hex) + ' ' + std::to_string(value)};
}

std::vector<std::string> Texts::HexReport(std::string_view text, HexCoord hex)
{
    return {"B" + HexText(hex) + ' ' + std::string(text)};
}

std::vector<std::string> Texts::CommandReport(int side, std::string_view text)
{
    return {"n" + std::to_string(side) + ' ' + std::string(text)};
}

std::vector<std::string> Texts::UnitPositions(const List<Arrival> &arrivals)
{
    std::vector<std::string> texts;
    for (const auto *node = arrivals.Head(); node != nullptr; node = node->_next)
        texts.push_back("i" + std::to_string(node->_value._position) + ' ' +
                        HexText(node->_value._hex));
    return texts;
}

std::vector<std::string> Texts::Releases(const List<int> &released)
{
    std::vector<std::string> texts;
    // The receiver removes entries one by one, so a position counts in the list as the texts
    // before it left it. Releasing the first two entries takes the same position twice.
    for (const auto *node = released.Head(); node != nullptr; node = node->_next)
        texts.push_back("w" + std::to_string(node->_value));
    return texts;
}

std::vector<std::string> Texts::PlaceArrival(int position, HexCoord hex) const
{
    // The 'r' takes the reinforcement off the receiver's arrived list and the 'h' brings the hex
    // where it now stands. Either one alone would leave the group in both places or in neither.
    return {"r" + std::to_string(position), HexState('h', hex), Losses().back()};
}

std::vector<std::string> Texts::NewPhase() const
{
    // This text is due at each phase even if the weather stays the same, because applying 'C' also
    // grows the arrival chances. Sent twice, it would grow them twice.
    return {"C" + std::to_string(_engine._weather)};
}

std::vector<std::string> Texts::PhaseStart(const List<HexCoord> &changed,
                                           const List<Arrival> &arrivals,
                                           const List<int> &released) const
{
    std::vector<std::string> texts = NewPhase();
    for (std::string &text : HexList(changed))
        texts.push_back(std::move(text));
    // `HexList` ended with the fallen list; this adds the loss state that goes with it. The full
    // order is C, h for each changed hex, l, v, i, w.
    texts.push_back(Losses().back());
    for (std::string &text : UnitPositions(arrivals))
        texts.push_back(std::move(text));
    for (std::string &text : Releases(released))
        texts.push_back(std::move(text));
    return texts;
}

std::vector<std::string> Texts::Advance()
{
    return {"p"};
}

std::vector<std::string> Texts::All(int side) const
{
    // The text is written into room set aside for a battle of this size, and moved out, not
    // copied: a big battle's text would otherwise be copied at each growth and once at the end.
    std::string room;
    room.reserve(WholeStateRoom(_engine.Width(), _engine.Height()));
    std::ostringstream out(std::move(room));
    out << 's' << side << '\n';
    // An empty list tells the caller that the state could not be written; `RecordLog::WriteAll`
    // turns it into false.
    if (!_engine.Write(out)) return {};
    return {std::move(out).str()};
}

std::string Texts::Timer(int minutes)
{
    return "A" + std::to_string(minutes);
}

std::string Texts::Chat(bool side_only, bool same_side_as_host, std::string_view line)
{
    std::string text = "c";
    // The marks are the characters '1' and '0', not numbers: a line "go" for the own side from a
    // player not on the host's side becomes "c10go".
    text += side_only ? '1' : '0';
    text += same_side_as_host ? '1' : '0';
    return text + std::string(line);
}

std::string Texts::Player(int side, unsigned id, std::string_view name)
{
    return "d" + std::to_string(side) + ' ' + std::to_string(id) + ' ' + std::string(name);
}

std::string Texts::Join(unsigned id, int side, std::string_view name)
{
    return "e" + std::to_string(id) + ' ' + std::to_string(side) + ' ' + std::string(name);
}

std::string Texts::PlayerDone(unsigned id)
{
    return "j" + std::to_string(id);
}

std::string Texts::Key(std::string_view key)
{
    return "k" + std::string(key);
}

std::string Texts::SwapSide()
{
    return "q";
}

std::string Texts::Assign(int side, unsigned id, const std::vector<const Item *> &orgs) const
{
    // With no organisations the text ends after the count, as in "t0 5 0", which parses to an
    // empty list of paths.
    std::string text =
        "t" + std::to_string(side) + ' ' + std::to_string(id) + ' ' + std::to_string(orgs.size());
    for (const Item *org : orgs)
        text += '\n' + _engine._ob.PathOf(org).Str();
    return text;
}

std::string Texts::Switch(int side, unsigned id, std::string_view name)
{
    return "u" + std::to_string(side) + ' ' + std::to_string(id) + ' ' + std::string(name);
}

std::string Texts::Promote(int position, int side)
{
    // The position stands before the side, as `ParseFields` reads 'y'. Both are small numbers, so
    // swapped fields could parse without a fault and promote the wrong player.
    return "y" + std::to_string(position) + ' ' + std::to_string(side);
}

std::string Texts::TimerWarning()
{
    return "z";
}

// ---------------------------------------------------------------- the applier

namespace {

// A read-only stream buffer over text held elsewhere, with seeking.
class TextViewBuffer : public std::streambuf
{
public:
    explicit TextViewBuffer(std::string_view text)
    {
        // The get area is only read from.
        char *begin = const_cast<char *>(text.data());
        // The buffer points into the caller's text, which must stay in place while the stream is
        // in use. With no refill function the stream simply ends at the last character.
        setg(begin, begin, begin + text.size());
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override
    {
        if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
        const off_type size = egptr() - eback();
        const off_type base = dir == std::ios_base::beg   ? 0
                              : dir == std::ios_base::cur ? gptr() - eback()
                                                          : size;
        // The target may lie anywhere from 0 to the size, the end included. In a text of 10
        // characters read up to 4, going back 6 gives -2 and is refused without moving the
        // position.
        const off_type to = base + off;
        if (to < 0 || to > size) return pos_type(off_type(-1));
        setg(eback(), eback() + to, egptr());
        return pos_type(to);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
};

} // namespace

namespace {

// The battle held and a battle read on its own are one battle at one moment of its play.
bool IsSameBattle(const Control &held, const Control &read)
{
    const Phase &at = held;
    const Phase &then = read;
    // Only the moment, the map and the title are compared. Units and losses may differ, so a state
    // that corrects them at the same moment still counts as the same battle.
    return at.Turn() == then.Turn() && at.LastTurn() == then.LastTurn() &&
           at.CurrentSide() == then.CurrentSide() && at.CurrentPhase() == then.CurrentPhase() &&
           held.Width() == read.Width() && held.Height() == read.Height() &&
           held._map_file == read._map_file && held.Title() == read.Title();
}

enum class Trial { Reads, DoesNotRead, OtherBattle };

// Reads the state on an engine of its own, with boxes answered unseen: what a state from outside
// names amiss is logged by the readers, never put before the player. With `held`, the state must
// also be that battle at the same moment.
Trial ReadOnItsOwn(std::string_view state, bool convert, const Control *held)
{
    struct QuietBoxes
    {
        QuietBoxes()
            : _shown(ExchangeMessageBoxHook(
                  [](const char *, const char *, int type) { return DefaultMessageBoxAnswer(type); }))
        {}
        // The destructor puts the former hook back on whichever return is taken, so boxes show
        // again once the trial is over.
        ~QuietBoxes() { (void)ExchangeMessageBoxHook(std::move(_shown)); }
        QuietBoxes(const QuietBoxes &) = delete;
        QuietBoxes &operator=(const QuietBoxes &) = delete;
        MessageBoxHook _shown;
    };
    const QuietBoxes quiet;
    Control trial;
    TextViewBuffer buffer(state);
    std::istream in(&buffer);
    // The flag is global and may be set from an earlier read. It starts clear for the trial, and
    // `ReadStateKeeping` puts the former value back afterwards.
    _read_error = false;
    if (!trial.Read(in, convert)) return Trial::DoesNotRead;
    if (held != nullptr && !IsSameBattle(*held, trial)) return Trial::OtherBattle;
    return Trial::Reads;
}

} // namespace

bool ReadStateKeeping(Control &engine, std::string_view state, bool convert, StateRead *result,
                      bool same_battle)
{
    XC_TRACE(TraceLevel);
    const bool flagged = _read_error;
    StateRead ignored;
    StateRead &read_result = result != nullptr ? *result : ignored;
    read_result = StateRead{};
    // An engine without a map holds no battle that the state could match, so the request is
    // refused before anything is read.
    if (same_battle && engine.Width() <= 0) {
        read_result._other_battle = true;
        return false;
    }
    // A battle is held once its map is read; an empty engine has nothing worth keeping.
    std::string kept;
    if (engine.Width() > 0) {
        // The text is first read on a separate engine. If that fails or finds another battle, the
        // function returns with the engine held never touched, and no restoring is needed.
        const Trial trial = ReadOnItsOwn(state, convert, same_battle ? &engine : nullptr);
        _read_error = flagged;
        if (trial == Trial::OtherBattle) {
            XC_LOG(LogToEngineLog, false, LogWarning, 4,
                   "whole battle state of another battle, turn or phase; the battle held is left "
                   "as it was");
            read_result._other_battle = true;
            return false;
        }
        if (trial == Trial::DoesNotRead) {
            XC_LOG(LogToEngineLog, false, LogWarning, 4,
                   "whole battle state did not read; the battle held is left as it was");
            return false;
        }
        std::ostringstream out;
        // This copy guards against a state that passed the trial and yet fails on the real engine.
        // If it cannot be written, `kept` stays empty and the restoring below is skipped.
        if (engine.Write(out)) kept = out.str();
    }
    // The text is read where it lies, through a buffer the stream reads directly: no copy, and
    // no line counting, which only a file's error message uses.
    const auto read = [&engine](std::string_view text, bool with_convert) {
        TextViewBuffer buffer(text);
        std::istream in(&buffer);
        _read_error = false;
        return engine.Read(in, with_convert);
    };
    bool done = read(state, convert);
    if (!done && !kept.empty()) {
        XC_LOG(LogToEngineLog, false, LogWarning, 4,
               "whole battle state did not read; the battle before it is kept");
        (void)read(kept, true);
        read_result._restored = true;
    }
    _read_error = flagged;
    // A battle that arrives whole is loaded as one opened from its file: the map view draws its
    // forces from now on.
    if (done) _game_ready = true;
    return done;
}

Applier::Applier(Control &engine, View &view)
    : _engine(engine)
    , _view(view)
{}

bool Applier::IsHexSpotted(HexCoord hex) const
{
    const int mover = _engine.CurrentSide();
    const int other = OtherSide(mover);
    // Without fog for the side to move, everything counts as spotted. The test for a negative
    // `other` must come before the last line, which uses it as an index.
    if (!_engine.HasFogOfWar(mover) || other < 0) return true;
    if (!_engine.IsOnMap(hex._x, hex._y)) return true;
    // The question is what the side not moving can see: a hex held by that side is known to it
    // without a mark in `_spotted`.
    if (_engine.HexSide(hex._x, hex._y) == other) return true;
    return _engine._spotted[other][hex._x][hex._y] != 0;
}

bool Applier::ShouldShowAction(HexCoord hex, const Receiver &receiver) const
{
    // The receiver's own actions do not move the view, since that player has just made them; in a
    // replay both sides' actions do.
    return receiver._scroll_to_enemy && IsHexSpotted(hex) &&
           (_engine.CurrentSide() != receiver._side || receiver._in_replay);
}

Applied Applier::Apply(std::string_view text, const Receiver &receiver)
{
    Message message;
    std::string error;
    if (!Parse(text, _engine, message, error)) {
        Applied refused;
        refused._outcome = Outcome::Reject;
        // Parsing takes the engine as const, so a refused text has changed nothing. The code is
        // kept so that the caller can tell which kind of message failed.
        refused._message._code = text.empty() ? '\0' : text.front();
        refused._error = std::move(error);
        return refused;
    }
    return Apply(std::move(message), receiver);
}

Applied Applier::Apply(Message message, const Receiver &receiver)
{
    XC_TRACE(TraceFrequent);
    Applied applied;
    const char code = message._code;
    // Other codes, such as chat or assignments, change nothing here; they come back parsed for the
    // caller to act on.
    if (code != '\0' && EngineCodes.find(code) != std::string_view::npos) {
        if (!ApplyBattle(message, receiver, applied)) {
            applied._outcome = Outcome::Reject;
            applied._message = std::move(message);
            return applied;
        }
        // An explosion only shows: its hex's state comes in the 'g' after it.
        applied._modified = code != 'D';
        if (IsPacedCode(code)) applied._outcome = Outcome::Paced;
    } else if (code == 'p') {
        // The phase is not advanced here. The caller sees the mark and does it.
        applied._advance = true;
    } else if (code == 'u') {
        ApplySwitch(std::get<PlayerFields>(message._fields), receiver, applied);
    }
    applied._message = std::move(message);
    return applied;
}

bool Applier::ApplyBattle(Message &message, const Receiver &receiver, Applied &applied)
{
    const char code = message._code;
    switch (code) {
    case 's':
        return ApplyWholeState(std::get<WholeStateFields>(message._fields), receiver, applied);
    case 'g':
    case 'h':
    case 'o':
        ApplyHexState(code, std::get<HexContentsFields>(message._fields), receiver);
        return true;
    case 'x':
        ApplyMove(std::get<MoveFields>(message._fields), receiver);
        return true;
    case 'f':
        ApplyFire(std::get<FireFields>(message._fields), receiver);
        return true;
    case 'a': {
        const HexCoord hex = std::get<HexFields>(message._fields)._hex;
        if (ShouldShowAction(hex, receiver)) _view.ShowActionHex(hex);
        _view.MeleeEffects(hex);
        // `OtherSide` can give a negative number, which must not be used as an index, hence the
        // test on the next line.
        const int watcher = OtherSide(_engine.CurrentSide());
        if (watcher >= 0) _engine._spotted[watcher][hex._x][hex._y] = Spotted::Seen;
        return true;
    }
    case 'D': {
        const HexCoord hex = std::get<HexFields>(message._fields)._hex;
        _view.RedrawFireLine();
        if (ShouldShowAction(hex, receiver)) _view.ShowActionHex(hex);
        _view.ExplosionEffects(hex);
        // The ends of the fire line are cleared before the last redraw, which therefore gets its
        // hexes as arguments instead of finding them in the engine.
        _engine._fire_from = HexCoord(-1, -1);
        _engine._fire_to = HexCoord(-1, -1);
        _view.RedrawLine(HexCoord(-1, -1), hex);
        return true;
    }
    case 'b': {
        const auto &f = std::get<HexValueFields>(message._fields);
        Objective &objective = _engine._objectives[f._hex._x][f._hex._y];
        // The message carries one number, so both entries of the objective's value take it.
        objective._value = {f._value, f._value};
        const int owner = objective._owner;
        // The owner may be neither side, so it is checked before `HasFogOfWar` is asked about it.
        if (IsSideValue(owner) && !_engine.HasFogOfWar(owner)) _view.ObjectiveChanged(f._hex);
        return true;
    }
    case 'i': {
        const auto &f = std::get<PositionHexFields>(message._fields);
        // A missing entry is skipped: the arrival was already repeated.
        _engine.ArriveScheduled(_engine._scheduled.Get(f._position), f._hex._x, f._hex._y);
        return true;
    }
    case 'r': {
        const int position = std::get<PositionFields>(message._fields)._position;
        List<Reinforce> &arrived = _engine.Reinforcements(-1);
        auto *node = arrived.Get(position);
        // Unlike 'i' and 'w', a missing entry is a fault here: the message is rejected and the
        // list left as it was.
        if (node == nullptr) {
            applied._error = "no arrived reinforcement at position " + std::to_string(position);
            return false;
        }
        arrived.Remove(node);
        return true;
    }
    case 'w': {
        const int position = std::get<PositionFields>(message._fields)._position;
        if (auto *node = _engine._releases.Get(position); node != nullptr)
            _engine._releases.Remove(node);
        return true;
    }
    case 'l':
        _engine._fallen = std::get<FallenFields>(message._fields)._fallen;
        return true;
    case 'v':
        _engine.ApplyLossState(std::get<LossFields>(message._fields)._losses);
        return true;
    case 'C':
        _engine._weather = std::get<WeatherFields>(message._fields)._weather;
        // The phase's start ran on the sender only: the arrival rolls it made grow the chance
        // of the groups that did not come ('i' brings those that did).
        _engine.GrowDueArrivalChances();
        return true;
    default:
        return true;
    }
}

void Applier::ApplyHexState(char code, const HexContentsFields &fields, const Receiver &receiver)
{
    const HexCoord hex = fields._hex;
    _engine.ApplyHexUnits(hex, fields._units, code == 'h');
    if (code == 'h') {
        _view.RefreshHex(hex);
        return;
    }
    if (code == 'g') {
        if (IsHexSpotted(hex)) _view.RefreshHex(hex);
        return;
    }
    // The mark must be set before `ShouldShowAction` is asked, as that depends on `IsHexSpotted`;
    // the other way round a newly seen hex could be passed over.
    _engine.MarkSpotted(hex._x, hex._y);
    if (ShouldShowAction(hex, receiver))
        _view.ShowActionHex(hex);
    else if (IsHexSpotted(hex))
        _view.RedrawHex(hex);
}

void Applier::ApplyMove(const MoveFields &move, const Receiver &receiver)
{
    _engine.ApplyHexUnits(move._from, move._from_units, false);
    _engine.ApplyHexUnits(move._to, move._to_units, false);
    _engine.MarkSpotted(move._to._x, move._to._y);
    // The destination comes first. The second branch is reached with a spotted start only when the
    // destination is not spotted, so a unit moving out of sight turns the view to the hex it left
    // and the hidden destination is not redrawn.
    if (ShouldShowAction(move._to, receiver)) {
        if (IsHexSpotted(move._from)) _view.RedrawHex(move._from);
        _view.ShowActionHex(move._to);
    } else if (ShouldShowAction(move._from, receiver)) {
        _view.ShowActionHex(move._from);
    } else {
        if (IsHexSpotted(move._from)) _view.RedrawHex(move._from);
        if (IsHexSpotted(move._to)) _view.RedrawHex(move._to);
    }
    const Objective &objective = _engine._objectives[move._to._x][move._to._y];
    // A destination worth more than 0 this turn is redrawn even if it is not spotted, because the
    // objective is shown there whatever stands on it.
    if (receiver._shows_objectives &&
        objective.Value(static_cast<const Phase &>(_engine).Turn()) > 0)
        _view.RedrawHex(move._to);
}

void Applier::ApplyFire(const FireFields &fire, const Receiver &receiver)
{
    _engine.MarkSpotted(fire._from._x, fire._from._y);
    // These four fields describe the line, and `RedrawFireLine` takes no arguments, so they have
    // to be set before it is called.
    _engine._fire_from_direction = fire._place;
    _engine._fire_from = fire._from;
    _engine._fire_to_direction = fire._direction;
    _engine._fire_to = fire._to;
    _view.RedrawFireLine();
    if (ShouldShowAction(fire._to, receiver)) _view.ShowActionHex(fire._to);
    const bool flagged = _read_error;
    const Item *item = _engine._ob.FindItem(fire._path.c_str());
    _read_error = flagged;
    // An unknown path costs only the effects. The line is drawn and cleared all the same, and the
    // message still counts as applied.
    if (item != nullptr) _view.FireEffects(item, fire._facing, fire._from, fire._to);
    _engine._fire_from = HexCoord(-1, -1);
    _engine._fire_to = HexCoord(-1, -1);
    _view.RedrawLine(fire._from, fire._to);
}

bool Applier::ApplyWholeState(const WholeStateFields &state, const Receiver &receiver,
                              Applied &applied)
{
    XC_TRACE(TraceLevel);
    // The text names the host's side. If it says 0, a receiver on the host's side plays 0 and one
    // on the other side plays 1.
    const int side = receiver._same_side_as_host ? state._side : OtherSide(state._side);
    StateRead read;
    if (!ReadStateKeeping(_engine, state._state, !receiver._in_replay, &read,
                          receiver._same_battle)) {
        applied._restored = read._restored;
        applied._error = read._other_battle ? "whole battle state of another battle, turn or phase"
                                            : "whole battle state does not read";
        return false;
    }
    // This must follow the read, which brings the fog settings of the new state, and come before
    // the calls below that overwrite them.
    const bool fog = _engine.HasFogOfWar(side);
    if (receiver._in_replay) {
        _engine.SetManual(0);
        _engine.SetManual(1);
    }
    // The state was written from the host's seat, so the fog is turned round for the other one. If
    // side 1 is local and had fog, side 1 ends without it and side 0 with it.
    if (!receiver._same_side_as_host) {
        _engine.SetFogOfWar(side, false);
        _engine.SetFogOfWar(OtherSide(side), fog);
    }
    applied._side = side;
    // When the side worked out here is not the one the receiver had, the two player lists no
    // longer fit and the caller is told to exchange them.
    applied._swap_lists = side != receiver._side;
    applied._startup = true;
    return true;
}

void Applier::ApplySwitch(const PlayerFields &player, const Receiver &receiver, Applied &applied)
{
    // A switch of another player changes nothing in this engine, and an id of 0 means that there
    // is no local player to compare with.
    if (receiver._local_id == 0 || player._id != receiver._local_id) return;
    const int side = player._side;
    // The setting is read before either call changes it. A local player moving to side 1, which
    // had fog, leaves side 0 with fog and side 1 without.
    const bool fog = _engine.HasFogOfWar(side);
    _engine.SetFogOfWar(OtherSide(side), fog);
    _engine.SetFogOfWar(side, false);
    applied._switched = true;
}

} // namespace modem
