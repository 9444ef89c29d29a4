// The battle file reader of the engine object on arbitrary bytes: the units part, both sides'
// orders, the cursor line, the movement layer's line, each side's mode, fog flag and leaders, and
// the queue of orders still to plan, over the sample battle's map and order of battle in a
// temporary home folder. Whatever reads is checked, written, read back and written again to the
// same text; whatever fails leaves an engine played by hand with no orders, cursor or queue.
#include "src/Ai/Control.h"
#include "tests/fuzz/FuzzHome.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using fuzz_home::Check;
using fuzz_home::ReadBattle;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_home::MakeHome("ai-battle-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    Control units;
    if (!ReadBattle(units, text)) {
        Check(units.CurrentOrder() == nullptr);
        Check(units.Orders().Orders(0).Head() == nullptr &&
              units.Orders().Orders(1).Head() == nullptr);
        Check(units.ToPlan().Head() == nullptr);
        Check(units.SideAIMode(0) == 0 && units.SideAIMode(1) == 0);
        Check(units.ManualLeaders(0).Head() == nullptr && units.ManualLeaders(1).Head() == nullptr);
        return 0;
    }
    for (const auto *n = units.ToPlan().Head(); n != nullptr; n = n->_next)
        Check(n->_value._formation != nullptr);
    const HexCoord hex = units.CurrentHex();
    Check(hex.IsNone() || units.IsOnMap(hex._x, hex._y));
    std::ostringstream first;
    Check(units.Write(first));
    Control again;
    Check(ReadBattle(again, first.str()));
    std::ostringstream second;
    Check(again.Write(second));
    Check(first.str() == second.str());
    return 0;
}
