#pragma once
// A reinforcement group still to arrive, from a date on, at one of its possible hexes.

#include "common/addons/lib/List.h"
#include "src/Base/Date.h"
#include "src/Base/Misc.h"
#include "src/Units/Reinforce.h"

#include <iosfwd>

class OB;

// One possible arrival hex with its chance in percent.
struct ArrivalHex
{
    ArrivalHex();

    // x, y and percent; false, with the read-error flag, unless all three were read.
    [[nodiscard]] bool Read(std::istream &in);

    HexCoord _hex;
    int _percent;
};

class Scheduled : public Reinforce
{
public:
    // Files carry arrival hexes from this version on, the arrival bonus from the next but two.
    static constexpr int ArrivalHexesVersion = 15;
    static constexpr int BonusVersion = 18;

    Scheduled();

    // Reads the record; on failure it stays as it was and the read-error flag is set.
    [[nodiscard]] bool Read(std::istream &in, const OB &ob, int version, bool with_flags2);
    bool Write(std::ostream &out, const OB &ob) const;

    Date _date;
    int _chance;
    int _bonus;
    List<ArrivalHex> _hexes;
};
