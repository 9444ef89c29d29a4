/*
 * Reads and writes a group of reinforcements: a header with displacement, hex and unit count, then
 * the units. Two unit formats are understood on reading, but only full counters are written. The
 * group's fields are assigned after the last unit has been read, which keeps a failed read from
 * changing them.
 */
#include "src/Units/Reinforce.h"

#include "common/addons/lib/Logging.h"

#include <istream>
#include <ostream>
#include <string>

namespace {

constexpr const char *UnitIndent = "    ";

bool Fail()
{
    _read_error = true;
    return false;
}

// An old-style unit: its path, made fresh at full strength with the group's facing.
bool ReadBareUnit(std::istream &in, const OB &ob, DirectionSet facing, Counter &counter)
{
    std::string path;
    if (!ReadItemPath(in, path)) return false;
    Item *item = ob.FindItem(path.c_str());
    // A formation is refused because a group holds counters of single units.
    if (item == nullptr || item->IsFormation()) return Fail();
    counter = Counter(item);
    counter._facing = facing;
    // As a current file's counter is read, so that the battle writes back the same either way.
    counter.Repair();
    return true;
}

} // namespace

Reinforce::Reinforce()
    : _displacement(0)
{}

bool Reinforce::Read(std::istream &in, const OB &ob, int version, bool with_flags2)
{
    XC_TRACE(TraceLevel);
    int displacement = 0;
    int x = 0;
    int y = 0;
    int count = 0;
    DirectionSet facing(DirectionUp);
    // A count of 0 is valid and gives an empty group, whose side is then -1.
    if (!(in >> displacement >> x >> y >> count)) return Fail();
    // From version 7 on no group facing is read, as the counters are read in full. Before that it
    // comes between the count and the units, and no direction is accepted too.
    if (version < CountersVersion && (!(in >> facing) || !IsDirectionOrNone(facing.Value())))
        return Fail();
    List<Counter> units;
    for (int i = 0; i < count; ++i) {
        Counter counter;
        const bool read = version < CountersVersion ? ReadBareUnit(in, ob, facing, counter)
                                                    : counter.Read(in, ob, with_flags2);
        // One unreadable unit fails the whole group.
        if (!read) return Fail();
        units.Append(counter);
    }
    _units = units;
    _displacement = displacement;
    _hex = HexCoord(x, y);
    return true;
}

bool Reinforce::Write(std::ostream &out, const OB &ob) const
{
    out << _displacement << ' ' << _hex._x << ' ' << _hex._y << ' ' << _units.Count() << '\n';
    ListIterator<Counter> walk(_units);
    while (const auto *node = walk.Next()) {
        // The indent is only for the eye where the reader skips leading blanks.
        out << UnitIndent;
        node->_value.Write(out, ob);
        out << '\n';
    }
    return out.good();
}

int Reinforce::Side() const
{
    const auto *first = _units.Head();
    if (first == nullptr || first->_value._item == nullptr) return -1;
    return first->_value._item->_side;
}
