// The sound player's mixer as its output threads run it: one output block of music (a long block)
// and of an effect (a short block) into the player's output (16-bit stereo, 22050 Hz), from
// buffers in the shipped sounds' format (16-bit mono at that rate), in the output's own, and in
// 8-bit mono at 11025 Hz, which the mixer converts. Every iteration mixes the next block: the
// buffers loop, so the cursors walk their whole buffers over the run.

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

void Mix(benchmark::State &state, const WaveFormat &format, OutputBlock block, int frames)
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
        device->Mix(block, out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BenchMusicLongBlock(benchmark::State &state)
{
    Mix(state, Pcm(1, 16, Rate), OutputBlock::Long, SoundDevice::LongBlockFrames);
}
BENCHMARK(BenchMusicLongBlock)->Unit(benchmark::kMicrosecond);

void BenchEffectShortBlock(benchmark::State &state)
{
    Mix(state, Pcm(1, 16, Rate), OutputBlock::Short, SoundDevice::ShortBlockFrames);
}
BENCHMARK(BenchEffectShortBlock)->Unit(benchmark::kMicrosecond);

void BenchStereoMusicLongBlock(benchmark::State &state)
{
    Mix(state, Pcm(2, 16, Rate), OutputBlock::Long, SoundDevice::LongBlockFrames);
}
BENCHMARK(BenchStereoMusicLongBlock)->Unit(benchmark::kMicrosecond);

void BenchConvertedEffectShortBlock(benchmark::State &state)
{
    Mix(state, Pcm(1, 8, Rate / 2), OutputBlock::Short, SoundDevice::ShortBlockFrames);
}
BENCHMARK(BenchConvertedEffectShortBlock)->Unit(benchmark::kMicrosecond);

} // namespace
