/*
 * Loads and saves a dated release of a unit or formation. The values are read into locals in the
 * order Write puts them out, date, chance, path, and stored only once the item has been found.
 */
#include "src/Units/Release.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/ValueRange.h"

#include <istream>
#include <ostream>
#include <string>

namespace {

constexpr int ReadFailed = 1;

} // namespace

Release::Release()
    : _chance(FullChance)
    , _item(nullptr)
{}

int Release::Read(std::istream &in, const OB &ob, bool with_chance)
{
    XC_TRACE(TraceLevel);
    Date date;
    // Without a chance in the file the release stays certain, at 100 percent.
    int chance = FullChance;
    std::string path;
    if (!date.Read(in) || (with_chance && !ReadInRange(in, chance, PercentValue)) ||
        !ReadItemPath(in, path)) {
        _read_error = true;
        return ReadFailed;
    }
    Item *item = ob.FindItem(path.c_str());
    if (item == nullptr) return ReadFailed; // the lookup has set the read-error flag
    _date = date;
    _chance = chance;
    _item = item;
    return 0;
}

bool Release::Write(std::ostream &out, const OB &ob) const
{
    _date.Write(out);
    out << ' ' << _chance << ' ' << ob.PathOf(_item) << '\n';
    return out.good();
}
