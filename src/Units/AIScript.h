#pragma once
// The computer opponent's scripts: dated orders for a formation, unit or leader, in named lists of
// which a battle plays one.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/Date.h"
#include "src/Base/Misc.h"

#include <iosfwd>

class Item;
class OB;

class AIScript
{
public:
    AIScript();

    // Reads one entry; the caller checks the stream. An unknown path leaves the item null and the
    // read-error flag set; a path over the length limit fails the stream.
    std::istream &Read(std::istream &in, const OB &ob);

    Item *_item;
    Date _date;
    HexCoord _hex;
    int _order;
};

// A list node's entry with its sequence number, counted from 1 over the entries kept.
struct AIScriptEntry
{
    AIScript _script;
    int _sequence;
};

class AIScriptList
{
public:
    AIScriptList();
    ~AIScriptList();

    // Reads one list, dropping entries whose item is unknown; the caller checks the stream. The
    // list changes only when the whole list was read.
    std::istream &Read(std::istream &in, const OB &ob);
    // Hexes are written relative to the offsets.
    bool Write(std::ostream &out, const OB &ob, int x_offset, int y_offset) const;
    int Count() const { return _entries.Count(); }

    List<AIScriptEntry> _entries;
    String _name;
};
