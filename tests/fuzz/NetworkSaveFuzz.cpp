// The network-game save reader with a fixed key on arbitrary bytes, over the sample battle: a save
// that is refused leaves the battle and the side as they were; one that reads gives side 0 or 1
// and a battle that, saved again, reads back the same.
#include "tests/fuzz/ModemFuzzHome.h"
#include "zrk/ModemFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using fuzz_home::Check;

namespace {
constexpr const char *Key = "shared key";
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    modem_fuzz::MakeSampleBattle("network-save-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    auto engine = modem_fuzz::FreshSample();
    const std::string before = modem_fuzz::BattleText(*engine);
    int side = 7;
    if (!modem::ReadNetworkSave(in, Key, *engine, side)) {
        Check(side == 7);
        Check(modem_fuzz::BattleText(*engine) == before);
        return 0;
    }
    Check(side == 0 || side == 1);
    std::ostringstream out;
    Check(modem::WriteNetworkSave(out, side, *engine, Key));
    std::istringstream again(out.str());
    Control second;
    int second_side = -1;
    Check(modem::ReadNetworkSave(again, Key, second, second_side));
    Check(second_side == side);
    Check(modem_fuzz::BattleText(second) == modem_fuzz::BattleText(*engine));
    return 0;
}
