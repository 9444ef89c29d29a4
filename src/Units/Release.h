#pragma once
// A fixed unit or formation to be released on a date.

#include "src/Base/Date.h"

#include <iosfwd>

class Item;
class OB;

class Release
{
public:
    // Files carry the chance after this version.
    static constexpr int ChanceAfterVersion = 2;
    static constexpr int FullChance = 100;

    Release();

    // 0 on success; non-zero, with the read-error flag and the record unchanged, on failure.
    int Read(std::istream &in, const OB &ob, bool with_chance);
    bool Write(std::ostream &out, const OB &ob) const;

    Date _date;
    int _chance;
    Item *_item;
};
