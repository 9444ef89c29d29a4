/*
 * Reads and writes reinforcements still to come, adding a date, chances and possible arrival hexes
 * around the base group record. The parts are read in the order they are written, and what an
 * older version lacks keeps its constructor value.
 */
#include "src/Units/Schedule.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/ValueRange.h"

#include <istream>
#include <ostream>

namespace {

constexpr const char *Indent = "    ";

bool Fail()
{
    _read_error = true;
    return false;
}

} // namespace

ArrivalHex::ArrivalHex()
    : _percent(0)
{}

bool ArrivalHex::Read(std::istream &in)
{
    int x = 0;
    int y = 0;
    int percent = 0;
    // Any bad token fails the entry, not only the end of the stream.
    if (!(in >> x >> y) || !ReadInRange(in, percent, PercentValue)) return Fail();
    _hex = HexCoord(x, y);
    _percent = percent;
    return true;
}

Scheduled::Scheduled()
    : _chance(0)
    , _bonus(0)
{}

bool Scheduled::Read(std::istream &in, const OB &ob, int version, bool with_flags2)
{
    XC_TRACE(TraceLevel);
    Scheduled read;
    if (!read._date.Read(in)) return Fail();
    // A version 16 file has arrival hexes but no bonus, so the bonus stays 0 and the group follows
    // the chance directly.
    if (!ReadInRange(in, read._chance, PercentValue) ||
        (version >= BonusVersion && !ReadInRange(in, read._bonus, PercentValue)))
        return Fail();
    // The base read has already raised the read-error flag when it fails.
    if (!read.Reinforce::Read(in, ob, version, with_flags2)) return false;
    int count = 0;
    // No count, or none, ends the record: older files stop here.
    if (version >= ArrivalHexesVersion && (in >> count) && count > 0) {
        for (int i = 0; i < count; ++i) {
            ArrivalHex hex;
            // Once a count is given, every hex it promises must be readable, or the whole record
            // is refused.
            if (!hex.Read(in)) return false;
            read._hexes.Append(hex);
        }
    }
    *this = read;
    return true;
}

bool Scheduled::Write(std::ostream &out, const OB &ob) const
{
    _date.Write(out);
    out << ' ' << _chance << ' ' << _bonus << ' ';
    // The group's text ends with a line break, so the hex count starts a line of its own.
    Reinforce::Write(out, ob);
    out << Indent << _hexes.Count() << '\n';
    ListIterator<ArrivalHex> walk(_hexes);
    while (const auto *node = walk.Next()) {
        const ArrivalHex &hex = node->_value;
        out << Indent << hex._hex._x << ' ' << hex._hex._y << ' ' << hex._percent << '\n';
    }
    return out.good();
}
