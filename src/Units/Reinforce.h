#pragma once
// A reinforcement group that has arrived and waits to be placed on the map.

#include "common/addons/lib/List.h"
#include "src/Base/Counter.h"
#include "src/Base/Misc.h"

#include <iosfwd>

class OB;

class Reinforce
{
public:
    // Older files give one facing for the group and bare item paths instead of counters.
    static constexpr int CountersVersion = 7;

    Reinforce();

    // Reads the record; on failure it stays as it was and the read-error flag is set.
    [[nodiscard]] bool Read(std::istream &in, const OB &ob, int version, bool with_flags2);
    bool Write(std::ostream &out, const OB &ob) const;
    // The side of the first unit's item, -1 for a group without units.
    int Side() const;

    List<Counter> _units;
    int _displacement;
    HexCoord _hex;
};
