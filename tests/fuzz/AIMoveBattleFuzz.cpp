// The battle file reader of the computer opponent's movement layer on arbitrary bytes: the
// computer opponent's part and then the march line (waypoint, follow hex, follow state), over the
// sample battle's map and order of battle in a temporary home folder. Whatever reads keeps its
// march hexes on the map and writes back to the same text; whatever fails leaves no orders.
#include "src/Ai/AIMove.h"
#include "tests/fuzz/FuzzHome.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using fuzz_home::Check;
using fuzz_home::ReadBattle;

namespace {

bool OnMapOrNone(const AIMove &engine, HexCoord hex)
{
    return hex.IsNone() || engine.IsOnMap(hex._x, hex._y);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_home::MakeHome("ai-move-battle-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    AIMove engine;
    if (!ReadBattle(engine, text)) return 0;
    Check(OnMapOrNone(engine, engine.Waypoint()));
    Check(OnMapOrNone(engine, engine.FollowHex()));
    Check(engine.FollowState() >= 0 && engine.FollowState() <= 2);
    std::ostringstream first;
    Check(engine.Write(first));
    AIMove again;
    Check(ReadBattle(again, first.str()));
    std::ostringstream second;
    Check(again.Write(second));
    Check(first.str() == second.str());
    return 0;
}
