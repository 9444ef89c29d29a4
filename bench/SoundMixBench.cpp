// The sound player's mixer as its output threads run it: one output block of music (a long block)
// and of an effect (a short block) into the player's output (16-bit stereo, 22050 Hz), from
// buffers in the shipped sounds' format (16-bit mono at that rate), in the output's own, and in
// 8-bit mono at 11025 Hz, which the mixer converts. Every iteration mixes the next block: the
// buffers loop, so the cursors walk their whole buffers over the run. The processor's caches are
// emptied (untimed) before each block, as the output's thread finds them after its sleep; the
// case of the music with the caches left warm stands beside it, labelled.

#include "common/dorq/lib/SoundDevice.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr int BufferSeconds = 4;

WaveFormat Pcm(int channels, int bits, int rate)
{
    WaveFormat format;
    format._channels = static_cast<std::uint16_t>(channels);
    format._bits_per_sample = static_cast<std::uint16_t>(bits);
    format._samples_per_sec = static_cast<std::uint32_t>(rate);
    format._block_align = static_cast<std::uint16_t>(channels * bits / 8);
    format._avg_bytes_per_sec = static_cast<std::uint32_t>(rate) * format._block_align;
    return format;
}

// A looping buffer of BufferSeconds filled with a ramp, playing through the given output.
std::unique_ptr<SoundBuffer> PlayingBuffer(SoundDevice &device, const WaveFormat &format,
                                           OutputBlock block)
{
    auto buffer = device.CreateBuffer(
        format, static_cast<std::size_t>(format._avg_bytes_per_sec) * BufferSeconds, block);
    SoundBuffer::Region region;
    if (!buffer || !buffer->Lock(0, buffer->Size(), region)) return nullptr;
    for (std::size_t i = 0; i < region._first_bytes; ++i)
        region._first[i] = static_cast<std::uint8_t>(i * 7);
    if (!buffer->Unlock(region) || !buffer->Play(true)) return nullptr;
    return buffer;
}

// Writes over memory larger than the processor's caches, so that what the mixer reads and writes
// next comes from memory.
void EmptyCaches()
{
    static std::vector<std::uint8_t> sweep(std::size_t{128} << 20);
    for (std::size_t i = 0; i < sweep.size(); i += 64)
        ++sweep[i];
    benchmark::DoNotOptimize(sweep.data());
    benchmark::ClobberMemory();
}

enum class Caches : std::uint8_t { Emptied, Warm };

void Mix(benchmark::State &state, const WaveFormat &format, OutputBlock block, int frames,
         Caches caches = Caches::Emptied)
{
    auto device = SoundDevice::OpenNull();
    if (!device->SetFormat(2, 16, Rate)) {
        state.SkipWithError("the player's format was refused");
        return;
    }
    auto buffer = PlayingBuffer(*device, format, block);
    if (!buffer) {
        state.SkipWithError("no playing buffer");
        return;
    }
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    for (auto _ : state) {
        if (caches == Caches::Emptied) {
            state.PauseTiming();
            EmptyCaches();
            state.ResumeTiming();
        }
        device->Mix(block, out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

// Each block with the caches emptied takes a sweep of some milliseconds: a fixed count of blocks.
constexpr int EmptiedBlocks = 300;

void BenchMusicLongBlock(benchmark::State &state)
{
    Mix(state, Pcm(1, 16, Rate), OutputBlock::Long, SoundDevice::LongBlockFrames);
}
BENCHMARK(BenchMusicLongBlock)->Unit(benchmark::kMicrosecond)->Iterations(EmptiedBlocks);

void BenchMusicLongBlockCached(benchmark::State &state)
{
    Mix(state, Pcm(1, 16, Rate), OutputBlock::Long, SoundDevice::LongBlockFrames, Caches::Warm);
}
BENCHMARK(BenchMusicLongBlockCached)->Unit(benchmark::kMicrosecond);

void BenchEffectShortBlock(benchmark::State &state)
{
    Mix(state, Pcm(1, 16, Rate), OutputBlock::Short, SoundDevice::ShortBlockFrames);
}
BENCHMARK(BenchEffectShortBlock)->Unit(benchmark::kMicrosecond)->Iterations(EmptiedBlocks);

void BenchStereoMusicLongBlock(benchmark::State &state)
{
    Mix(state, Pcm(2, 16, Rate), OutputBlock::Long, SoundDevice::LongBlockFrames);
}
BENCHMARK(BenchStereoMusicLongBlock)->Unit(benchmark::kMicrosecond)->Iterations(EmptiedBlocks);

void BenchConvertedEffectShortBlock(benchmark::State &state)
{
    Mix(state, Pcm(1, 8, Rate / 2), OutputBlock::Short, SoundDevice::ShortBlockFrames);
}
BENCHMARK(BenchConvertedEffectShortBlock)->Unit(benchmark::kMicrosecond)->Iterations(EmptiedBlocks);

} // namespace
