// Feeds arbitrary bytes to the wave reader: open, stream every sample byte, close.
#include "common/dorq/lib/WaveFile.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    WaveFile wave;
    if (wave.OpenStream(RiffFile::OpenMemory(data, size)) != 0) return 0;
    (void)wave.Format()->IsPlayablePcm();
    std::array<std::uint8_t, 1024> piece{};
    std::size_t n = 0;
    do {
        if (wave.Read(piece.size(), piece.data(), n) != 0) break;
    } while (n > 0);
    return 0;
}
