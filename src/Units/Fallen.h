#pragma once
// A leader that has fallen: his counter as it was, where he fell, and his fate.

#include "src/Base/Counter.h"
#include "src/Base/Misc.h"

#include <iosfwd>

class OB;

constexpr int FallenKilled = 0;
constexpr int FallenWounded = 1;
constexpr int FallenCaptured = 2;

class Fallen
{
public:
    // Files carry the fate and the replaced mark from this version on.
    static constexpr int FateVersion = 4;

    Fallen();
    Fallen(const Counter &leader, int x, int y, int fate, bool replaced);

    // Reads the record; on failure it stays as it was and the read-error flag is set.
    [[nodiscard]] bool Read(std::istream &in, const OB &ob, int version);
    // No line end: the section writer adds it.
    bool Write(std::ostream &out, const OB &ob) const;

    Counter _leader;
    HexCoord _hex;
    int _fate;
    bool _replaced;
};
