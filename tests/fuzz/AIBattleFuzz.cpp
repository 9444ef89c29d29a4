// The battle file reader of the computer opponent's layer on arbitrary bytes: the units part, both
// sides' orders and the cursor line, over the sample battle's map and order of battle in a
// temporary home folder. Whatever reads is checked, written, read back and written again to the
// same text; whatever fails leaves no orders and no cursor.
#include "src/Ai/AI.h"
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
    AI units;
    if (!ReadBattle(units, text)) {
        Check(units.CurrentOrder() == nullptr);
        Check(units.Orders().Orders(0).Head() == nullptr &&
              units.Orders().Orders(1).Head() == nullptr);
        return 0;
    }
    const HexCoord hex = units.CurrentHex();
    Check(hex.IsNone() || units.IsOnMap(hex._x, hex._y));
    std::ostringstream first;
    Check(units.Write(first));
    AI again;
    Check(ReadBattle(again, first.str()));
    std::ostringstream second;
    Check(again.Write(second));
    Check(first.str() == second.str());
    return 0;
}
