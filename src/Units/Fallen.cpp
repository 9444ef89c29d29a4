/*
 * Loads and saves the record of one fallen leader. Reading fills a local record and copies it over
 * this one only after every check has passed.
 */
#include "src/Units/Fallen.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/ValueRange.h"

#include <istream>
#include <ostream>

Fallen::Fallen()
    : _fate(FallenKilled)
    , _replaced(false)
{}

Fallen::Fallen(const Counter &leader, int x, int y, int fate, bool replaced)
    : _leader(leader)
    , _hex(x, y)
    , _fate(fate)
    , _replaced(replaced)
{}

bool Fallen::Read(std::istream &in, const OB &ob, int version)
{
    XC_TRACE(TraceLevel);
    Fallen read;
    // A leader whose path is unknown fails the record: replacement needs his item.
    if (!read._leader.Read(in, ob, version >= Counter::Flags2Version)) return false;
    int x = 0;
    int y = 0;
    int replaced = 0;
    in >> x >> y;
    // Killed, wounded or captured.
    constexpr ValueRange FateValue{FallenKilled, FallenCaptured};
    // Records older than version 4 end after the hex, so the fate stays killed and the leader not
    // replaced, as the constructor set them.
    if (version >= FateVersion && ReadInRange(in, read._fate, FateValue)) in >> replaced;
    if (!in) {
        _read_error = true;
        return false;
    }
    read._hex = HexCoord(x, y);
    read._replaced = replaced != 0;
    *this = read;
    return true;
}

bool Fallen::Write(std::ostream &out, const OB &ob) const
{
    // The fate and the mark are written whatever version was read, so the output has to be read
    // back as version 4 or later.
    _leader.Write(out, ob);
    out << ' ' << _hex._x << ' ' << _hex._y << ' ' << _fate << ' ' << (_replaced ? 1 : 0);
    return out.good();
}
