// Reads a map file through the line-counting buffer; a map that reads is written and must read
// back, so that the writer never produces a file its own reader refuses.
#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "src/Base/Map.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <sstream>
#include <string>

namespace {
// Encrypted seeds in the corpus were written with this key.
const String FuzzKey("fuzz key");

// Invalid feature characters are reported on standard output; keep the fuzzer's output readable.
struct QuietOutput
{
    QuietOutput() { std::cout.setstate(std::ios::badbit); }
};
const QuietOutput quiet;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream file(std::string(reinterpret_cast<const char *>(data), size));
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    _read_error = false;
    Map map;
    if (!map.Read(in, FuzzKey)) return 0;
    std::ostringstream out;
    if (!map.Write(out)) return 0;
    std::istringstream written(out.str());
    Map back;
    if (!back.Read(written) || back.Width() != map.Width() || back.Height() != map.Height())
        std::abort();
    for (int x = 0; x < map.Width(); ++x)
        for (int y = 0; y < map.Height(); ++y)
            if (!(back.GetHex(x, y) == map.GetHex(x, y))) std::abort();
    return 0;
}
