// The order-of-battle reader on arbitrary bytes, then the counter and record readers over the same
// order of battle. After a "%%" line the input holds a file version and records, each led by a
// code: 1 counter, 2 scheduled, 3 fallen, 4 release, 5 reinforcement, 6 script list.
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Units/AIScript.h"
#include "src/Units/Fallen.h"
#include "src/Units/Release.h"
#include "src/Units/Schedule.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

// The newlines belong to the match, so "%%" must fill a line of its own, and one on the very first
// line of the input does not split it.
constexpr const char *Separator = "\n%%\n";
constexpr int OldestVersion = 2;
constexpr int NewestVersion = 19;
constexpr int MaxRecords = 64;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whatever was read is written, read back and written again to the same text, and every item is
// found again by its path.
void CheckRoundTrip(const OB &ob)
{
    // The two written texts are compared with each other, not with the input, so input laid out
    // differently from what Write produces still passes.
    std::ostringstream first;
    Check(ob.Write(first));
    std::istringstream in(first.str());
    OB again;
    Check(again.Read(in));
    std::ostringstream second;
    Check(again.Write(second));
    Check(first.str() == second.str());

    List<Item *> items;
    ob.CollectAll(items);
    List<Item *> formations;
    ob.CollectFormations(formations);
    for (const List<Item *> *list : {&items, &formations}) {
        // Pointers are compared, so a path must lead back to the very same item; two items sharing
        // one path would abort here.
        ListIterator<Item *> walk(*list);
        while (const auto *node = walk.Next())
            Check(ob.FindItem(ob.PathOf(node->_value).Text()) == node->_value);
    }
}

// Each record is read and, if that succeeds, written to a text that is then dropped. The first
// record that fails either step ends the run without an abort, since nothing marks where the next
// code would begin.
void ReadRecords(std::istream &in, const OB &ob)
{
    int version = 0;
    if (!(in >> version))
        return;
    // Any number the input gives is pulled into the range: 500 becomes 19 and -4 becomes 2.
    version = std::min(std::max(version, OldestVersion), NewestVersion);
    const bool flags2 = version >= Counter::Flags2Version;
    std::ostringstream out;
    int code = 0;
    for (int n = 0; n < MaxRecords && (in >> code); ++n) {
        bool read = false;
        switch (code) {
        case 1: {
            Counter counter;
            read = counter.Read(in, ob, flags2) && counter.Write(out, ob);
            Check(!read || counter._item != nullptr);
            break;
        }
        case 2: {
            Scheduled scheduled;
            read = scheduled.Read(in, ob, version, flags2) && scheduled.Write(out, ob);
            break;
        }
        case 3: {
            Fallen fallen;
            read = fallen.Read(in, ob, version) && fallen.Write(out, ob);
            Check(!read || fallen._leader._item != nullptr);
            break;
        }
        case 4: {
            Release release;
            // Unlike the other readers here, this one returns 0 for success, hence the comparison.
            read = release.Read(in, ob, version > Release::ChanceAfterVersion) == 0 &&
                   release.Write(out, ob);
            break;
        }
        case 5: {
            Reinforce reinforce;
            read = reinforce.Read(in, ob, version, flags2) && reinforce.Write(out, ob);
            break;
        }
        case 6: {
            AIScriptList list;
            read = static_cast<bool>(list.Read(in, ob)) && list.Write(out, ob, 0, 0);
            break;
        }
        default:
            return;
        }
        if (!read)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    _in_test = true;
    _loglevel = 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t split = input.find(Separator);
    // Without a separator split is npos, and substr then takes the whole input as the order of
    // battle.
    std::istringstream text(input.substr(0, split));
    CountingStreamBuffer counted(text.rdbuf());
    std::istream in(&counted);
    // The flag is global and outlives a call, so it is cleared before each input.
    _read_error = false;
    OB ob;
    if (!ob.Read(in))
        return 0;
    CheckRoundTrip(ob);
    if (split == std::string::npos)
        return 0;
    // Skips the four characters of the separator: found at 10, the records start at 14.
    std::istringstream records(input.substr(split + std::string(Separator).size()));
    ReadRecords(records, ob);
    return 0;
}
