// The scenario and battle file reader of the Units layer on arbitrary bytes, over the sample
// battle's map and order of battle in a temporary home folder. Whatever reads is written, read back
// and written again to the same text.
#include "src/Units/Units.h"
#include "tests/fuzz/FuzzHome.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using fuzz_home::Check;
using fuzz_home::ReadBattle;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_home::MakeHome("scenario-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    Units units;
    if (!ReadBattle(units, text)) return 0;
    std::ostringstream first;
    Check(units.Write(first));
    Units again;
    Check(ReadBattle(again, first.str()));
    std::ostringstream second;
    Check(again.Write(second));
    Check(first.str() == second.str());
    return 0;
}
