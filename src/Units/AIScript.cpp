/*
 * Reads and writes the computer opponent's script lists as text, a header line with count and name
 * followed by one line per entry. Reading builds a separate list and swaps it in at the end, so a
 * broken entry cannot leave half a script behind.
 */
#include "src/Units/AIScript.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/ValueRange.h"

#include <istream>
#include <limits>
#include <ostream>
#include <string>

AIScript::AIScript()
    : _item(nullptr)
    , _order(0)
{}

std::istream &AIScript::Read(std::istream &in, const OB &ob)
{
    std::string path;
    if (!ReadItemPath(in, path)) return in;
    _item = ob.FindItem(path.c_str());
    int x = 0;
    int y = 0;
    // An order the computer opponent has no type for would make a battle it cannot read back.
    if (_date.Read(in) >> x >> y && ReadInRange(in, _order, OrderTypeValue)) _hex = HexCoord(x, y);
    return in;
}

AIScriptList::AIScriptList() = default;

AIScriptList::~AIScriptList()
{
    _entries.Clear();
}

std::istream &AIScriptList::Read(std::istream &in, const OB &ob)
{
    XC_TRACE(TraceLevel);
    int count = 0;
    if (!(in >> count)) return in;
    // Only the single separating space is dropped; further spaces belong to the name.
    if (in.peek() == ' ') in.get();
    String name;
    if (!ReadLineRest(in, name)) return in;
    List<AIScriptEntry> entries;
    int sequence = 0;
    for (int i = 0; i < count; ++i) {
        AIScript script;
        if (!script.Read(in, ob)) return in;
        // Entries for items this order of battle lacks are dropped by design.
        if (script._item != nullptr) entries.Append(AIScriptEntry{script, ++sequence});
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    _entries = entries;
    _name = name;
    return in;
}

bool AIScriptList::Write(std::ostream &out, const OB &ob, int x_offset, int y_offset) const
{
    // The count covers the kept entries, so it matches the lines that follow.
    out << Count() << ' ' << _name << '\n';
    ListIterator<AIScriptEntry> walk(_entries);
    while (const auto *node = walk.Next()) {
        const AIScript &script = node->_value._script;
        out << ob.PathOf(script._item) << ' ';
        script._date.Write(out);
        // A missing hex is written without the offsets, which would turn -1 into another value.
        // With offsets 10 and 5, hex 12, 7 is written as 2 2.
        if (script._hex.IsNone())
            out << " -1 -1";
        else
            out << ' ' << script._hex._x - x_offset << ' ' << script._hex._y - y_offset;
        out << ' ' << script._order << '\n';
    }
    return out.good();
}
