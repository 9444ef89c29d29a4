#include "common/dorq/lib/SoundDevice.h"

#include "tests/common/platform/TestApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Writes 16-bit samples (frames of channels) into the buffer from its start.
void Write16(SoundBuffer &buffer, const std::vector<std::int16_t> &samples)
{
    SoundBuffer::Region region;
    ASSERT_TRUE(buffer.Lock(0, samples.size() * 2, region));
    std::memcpy(region._first, samples.data(), samples.size() * 2);
    ASSERT_TRUE(buffer.Unlock(region));
}

std::size_t PlayCursor(const SoundBuffer &buffer)
{
    std::size_t play = 0;
    std::size_t write = 0;
    EXPECT_TRUE(buffer.GetCurrentPosition(play, write));
    return play;
}

TEST(SoundBuffer, LockComesInTwoPartsAcrossTheEnd)
{
    auto device = SoundDevice::OpenNull();
    auto buffer = device->CreateBuffer(PcmFormat(1, 8, 8000), 100);
    ASSERT_NE(buffer, nullptr);
    struct Case
    {
        std::size_t _offset;
        std::size_t _bytes;
        std::ptrdiff_t _first_at;
        std::size_t _first_bytes;
        std::size_t _second_bytes; // 0: no second part
    };
    const Case cases[] = {
        {90, 30, 90, 10, 20}, {0, 100, 0, 100, 0}, {50, 50, 50, 50, 0},
        {99, 100, 99, 1, 99}, {10, 1, 10, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._offset);
        SoundBuffer::Region region;
        ASSERT_TRUE(buffer->Lock(c._offset, c._bytes, region));
        EXPECT_EQ(region._first_bytes, c._first_bytes);
        EXPECT_EQ(region._second_bytes, c._second_bytes);
        ASSERT_TRUE(buffer->Unlock(region));
        SoundBuffer::Region base;
        ASSERT_TRUE(buffer->Lock(0, 1, base));
        EXPECT_EQ(region._first - base._first, c._first_at);
        EXPECT_EQ(region._second, c._second_bytes == 0 ? nullptr : base._first);
        ASSERT_TRUE(buffer->Unlock(base));
    }
    SoundBuffer::Region region;
    EXPECT_FALSE(buffer->Lock(100, 1, region));
    EXPECT_FALSE(buffer->Lock(0, 101, region));
    EXPECT_FALSE(buffer->Lock(0, 0, region));
}

TEST(SoundBuffer, RefusesFormatsTheMixerCannotPlay)
{
    auto device = SoundDevice::OpenNull();
    EXPECT_EQ(device->CreateBuffer(PcmFormat(1, 24, 22050), 300), nullptr);
    EXPECT_EQ(device->CreateBuffer(PcmFormat(2, 16, 22050), 3), nullptr);
    auto buffer = device->CreateBuffer(PcmFormat(2, 16, 22050), 4003);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Size(), 4000u);
}

class NullDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _device = SoundDevice::OpenNull();
        ASSERT_TRUE(_device->SetFormat(2, 16, 22050));
    }
    std::unique_ptr<SoundDevice> _device;
};

TEST_F(NullDevice, PlayCursorFollowsTheVirtualClock)
{
    auto buffer = _device->CreateBuffer(PcmFormat(2, 16, 22050), 4000);
    ASSERT_TRUE(buffer->Play(false));
    _device->Render(250);
    EXPECT_EQ(PlayCursor(*buffer), 1000u);
    _device->Render(749);
    EXPECT_EQ(PlayCursor(*buffer), 3996u);
    EXPECT_TRUE(buffer->IsPlaying());
    _device->Render(1);
    EXPECT_FALSE(buffer->IsPlaying());

    ASSERT_TRUE(buffer->SetCurrentPosition(0));
    ASSERT_TRUE(buffer->Play(true));
    _device->Render(1200);
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_EQ(PlayCursor(*buffer), 800u);
}

TEST_F(NullDevice, SlowerBufferAdvancesByItsOwnRate)
{
    auto buffer = _device->CreateBuffer(PcmFormat(1, 8, 11025), 1000);
    ASSERT_TRUE(buffer->Play(false));
    _device->Render(100);
    EXPECT_EQ(PlayCursor(*buffer), 50u);
}

TEST_F(NullDevice, EndLoopingStopsAtTheEndAndDoesNotStartAStoppedBuffer)
{
    auto buffer = _device->CreateBuffer(PcmFormat(2, 16, 22050), 400);
    ASSERT_TRUE(buffer->Play(true));
    _device->Render(150);
    buffer->EndLooping();
    _device->Render(49);
    EXPECT_TRUE(buffer->IsPlaying());
    _device->Render(1);
    EXPECT_FALSE(buffer->IsPlaying());
    buffer->EndLooping();
    EXPECT_FALSE(buffer->IsPlaying());
}

TEST_F(NullDevice, MixesTheSumClampedToSixteenBits)
{
    auto a = _device->CreateBuffer(PcmFormat(2, 16, 22050), 12);
    auto b = _device->CreateBuffer(PcmFormat(2, 16, 22050), 12);
    Write16(*a, {1000, 30000, -30000, 5, 0, 7});
    Write16(*b, {2000, 10000, -10000, -5, 0, 0});
    ASSERT_TRUE(a->Play(false));
    ASSERT_TRUE(b->Play(false));
    EXPECT_EQ(_device->Render(4), (std::vector<std::int16_t>{3000, 32767, -32768, 0, 0, 7, 0, 0}));
}

// 16-bit buffers at the output's rate, sample for sample (mono into stereo on both channels):
// across the buffer's end within one block (wrapping or ending), from a cursor set mid-buffer,
// with signed samples, into an output that still holds an earlier block (as SDL's may).
TEST_F(NullDevice, SixteenBitAtTheOutputsRatePlaysSampleForSampleAcrossTheBuffersEnd)
{
    struct Case
    {
        const char *name;
        int channels;
        int out_channels;
        bool looping;
        std::size_t start_frame;
        int frames;
        std::vector<std::int16_t> expected;
    };
    const std::vector<std::int16_t> stereo = {1, -1, 2, -2, 3, -3, -32768, 32767};
    const std::vector<std::int16_t> mono = {10, -20, 30, -40};
    const Case cases[] = {
        {"stereo, looping", 2, 2, true, 0, 6, {1, -1, 2, -2, 3, -3, -32768, 32767, 1, -1, 2, -2}},
        {"stereo, ending", 2, 2, false, 0, 6, {1, -1, 2, -2, 3, -3, -32768, 32767, 0, 0, 0, 0}},
        {"stereo, looping from frame 3", 2, 2, true, 3, 3, {-32768, 32767, 1, -1, 2, -2}},
        {"mono, looping twice over", 1, 1, true, 1, 9, {-20, 30, -40, 10, -20, 30, -40, 10, -20}},
        {"mono, ending", 1, 1, false, 2, 4, {30, -40, 0, 0}},
        {"mono into stereo, looping", 1, 2, true, 3, 3, {-40, -40, 10, 10, -20, -20}},
        {"mono into stereo, ending", 1, 2, false, 1, 4, {-20, -20, 30, 30, -40, -40, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(_device->SetFormat(c.out_channels, 16, 22050));
        const std::vector<std::int16_t> &samples = c.channels == 2 ? stereo : mono;
        auto buffer = _device->CreateBuffer(PcmFormat(c.channels, 16, 22050), samples.size() * 2);
        Write16(*buffer, samples);
        ASSERT_TRUE(buffer->SetCurrentPosition(c.start_frame * c.channels * 2));
        ASSERT_TRUE(buffer->Play(c.looping));
        std::vector<std::int16_t> out(c.expected.size(), 12345);
        _device->Mix(out.data(), c.frames);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(buffer->IsPlaying(), c.looping);
        EXPECT_EQ(buffer->PlayProgress()._passed,
                  c.looping ? static_cast<std::uint64_t>(c.frames)
                            : samples.size() / c.channels - c.start_frame);
    }
}

// The player is told after a block in which a buffer played to its end, whichever way it was
// mixed; not for a loop passing its end, a stop, or a block short of the end.
TEST_F(NullDevice, ABufferPlayedToItsEndIsHeardAfterTheBlock)
{
    struct Case
    {
        const char *name;
        WaveFormat format;
        bool looping;
        bool stopped;
        bool beside_another;
        int frames;
        int heard;
        int heard_at_last; // after the next block, which passes every end
    };
    const Case cases[] = {
        {"alone, sample for sample", PcmFormat(2, 16, 22050), false, false, false, 6, 1, 1},
        {"alone, converted", PcmFormat(1, 8, 22050), false, false, false, 6, 1, 1},
        {"beside another", PcmFormat(2, 16, 22050), false, false, true, 6, 1, 1},
        {"short of the end", PcmFormat(2, 16, 22050), false, false, false, 3, 0, 1},
        {"looping past its end", PcmFormat(2, 16, 22050), true, false, false, 6, 0, 0},
        {"stopped", PcmFormat(2, 16, 22050), false, true, false, 6, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int heard = 0;
        bool mixing_after = true;
        _device->SetEndHeard([&] {
            ++heard;
            // Outside the device's lock: the device can be used from here.
            mixing_after = _device->CreateBuffer(PcmFormat(2, 16, 22050), 4) != nullptr;
        });
        auto buffer = _device->CreateBuffer(c.format, 4 * c.format._block_align);
        auto other = _device->CreateBuffer(PcmFormat(2, 16, 22050), 400);
        ASSERT_TRUE(buffer->Play(c.looping));
        if (c.beside_another) ASSERT_TRUE(other->Play(true));
        if (c.stopped) buffer->Stop();
        _device->Render(2);
        EXPECT_EQ(heard, 0);
        _device->Render(c.frames - 2);
        EXPECT_EQ(heard, c.heard);
        EXPECT_TRUE(mixing_after);
        _device->Render(8);
        EXPECT_EQ(heard, c.heard_at_last);
    }
    _device->SetEndHeard({});
}

TEST_F(NullDevice, EightBitAndMonoAreWidenedToStereoSixteen)
{
    auto buffer = _device->CreateBuffer(PcmFormat(1, 8, 22050), 3);
    SoundBuffer::Region region;
    ASSERT_TRUE(buffer->Lock(0, 3, region));
    region._first[0] = 0x80 + 10;
    region._first[1] = 0x80;
    region._first[2] = 0;
    ASSERT_TRUE(buffer->Unlock(region));
    ASSERT_TRUE(buffer->Play(false));
    EXPECT_EQ(_device->Render(3), (std::vector<std::int16_t>{2560, 2560, 0, 0, -32768, -32768}));
}

TEST_F(NullDevice, StoppedOrDestroyedBuffersAreSilent)
{
    auto a = _device->CreateBuffer(PcmFormat(2, 16, 22050), 8);
    Write16(*a, {100, 100, 100, 100});
    ASSERT_TRUE(a->Play(true));
    a->Stop();
    EXPECT_EQ(_device->Render(1), (std::vector<std::int16_t>{0, 0}));
    ASSERT_TRUE(a->Play(true));
    EXPECT_EQ(_device->Render(1), (std::vector<std::int16_t>{100, 100}));
    a.reset();
    EXPECT_EQ(_device->Render(1), (std::vector<std::int16_t>{0, 0}));
}

TEST_F(NullDevice, MonoOutputAveragesTheChannels)
{
    ASSERT_TRUE(_device->SetFormat(1, 16, 22050));
    EXPECT_FALSE(_device->SetFormat(3, 16, 22050));
    auto buffer = _device->CreateBuffer(PcmFormat(2, 16, 22050), 4);
    Write16(*buffer, {1000, 3000});
    ASSERT_TRUE(buffer->Play(false));
    EXPECT_EQ(_device->Render(1), (std::vector<std::int16_t>{2000}));
}

// Writes the same 16-bit sample into every sample of the buffer.
void Fill16(SoundBuffer &buffer, std::int16_t value)
{
    Write16(buffer, std::vector<std::int16_t>(buffer.Size() / 2, value));
}

std::vector<std::int16_t> Constant(int frames, int channels, std::int16_t value)
{
    return std::vector<std::int16_t>(static_cast<std::size_t>(frames * channels), value);
}

// Music on the long-block output, an effect on the short one: each output mixes and moves on
// only its own buffers, and the whole mix hears both.
TEST_F(NullDevice, EachOutputPlaysItsOwnBuffersAndTheMixHearsBoth)
{
    auto music = _device->CreateBuffer(PcmFormat(2, 16, 22050), 400, OutputBlock::Long);
    auto effect = _device->CreateBuffer(PcmFormat(2, 16, 22050), 400);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(music->Block(), OutputBlock::Long);
    EXPECT_EQ(effect->Block(), OutputBlock::Short);
    Fill16(*music, 100);
    Fill16(*effect, 10);
    ASSERT_TRUE(music->Play(true));
    ASSERT_TRUE(effect->Play(true));

    EXPECT_EQ(_device->Render(OutputBlock::Long, 2), Constant(2, 2, 100));
    EXPECT_EQ(PlayCursor(*music), 8u);
    EXPECT_EQ(PlayCursor(*effect), 0u);
    EXPECT_EQ(_device->Render(OutputBlock::Short, 3), Constant(3, 2, 10));
    EXPECT_EQ(PlayCursor(*music), 8u);
    EXPECT_EQ(PlayCursor(*effect), 12u);
    EXPECT_EQ(_device->Render(1), Constant(1, 2, 110));
    EXPECT_EQ(PlayCursor(*music), 12u);
    EXPECT_EQ(PlayCursor(*effect), 16u);
}

// Each output opens when one of its buffers plays and closes on its own silence, whatever the
// other one does; the quiet time counts from the last sound on that output.
TEST_F(NullDevice, EachOutputClosesOnItsOwnSilenceWhileTheOtherPlays)
{
    auto music = _device->CreateBuffer(PcmFormat(2, 16, 22050), 400, OutputBlock::Long);
    auto effect = _device->CreateBuffer(PcmFormat(2, 16, 22050), 400);
    Fill16(*music, 100);
    Fill16(*effect, 10);
    const auto open = [this] {
        return std::vector<bool>{_device->IsOutputOpen(OutputBlock::Short),
                                 _device->IsOutputOpen(OutputBlock::Long)};
    };
    using Open = std::vector<bool>;
    EXPECT_EQ(open(), (Open{false, false}));
    ASSERT_TRUE(music->Play(true));
    EXPECT_EQ(open(), (Open{false, true}));
    ASSERT_TRUE(effect->Play(true));
    EXPECT_EQ(open(), (Open{true, true}));

    effect->Stop();
    _device->CloseIfSilent(std::chrono::hours(1));
    EXPECT_EQ(open(), (Open{true, true}));
    _device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_EQ(open(), (Open{false, true}));
    EXPECT_EQ(_device->Render(OutputBlock::Long, 1), Constant(1, 2, 100));

    ASSERT_TRUE(effect->Play(true));
    EXPECT_EQ(open(), (Open{true, true}));
    music->Stop();
    _device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_EQ(open(), (Open{true, false}));
    EXPECT_EQ(_device->Render(OutputBlock::Short, 1), Constant(1, 2, 10));
    effect->Stop();
    _device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_EQ(open(), (Open{false, false}));
    EXPECT_FALSE(_device->IsOutputOpen());
}

// A system that takes one output at a time (a card without a mixer): what cannot have its own
// output plays through the open one rather than not at all, until that one closes.
TEST(SoundDevice, OnASystemOfOneOutputBothBlocksPlayThroughTheOpenOne)
{
    auto device = SoundDevice::OpenNull(1);
    auto music = device->CreateBuffer(PcmFormat(2, 16, 22050), 400, OutputBlock::Long);
    auto effect = device->CreateBuffer(PcmFormat(2, 16, 22050), 400);
    Fill16(*music, 100);
    Fill16(*effect, 10);
    ASSERT_TRUE(music->Play(true));
    ASSERT_TRUE(effect->Play(true));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Long));
    EXPECT_FALSE(device->IsOutputOpen(OutputBlock::Short));
    EXPECT_EQ(device->PlayedThrough(OutputBlock::Short), OutputBlock::Long);
    EXPECT_EQ(device->Render(OutputBlock::Long, 1), Constant(1, 2, 110));
    EXPECT_EQ(device->Render(OutputBlock::Short, 1), Constant(1, 2, 0));

    // The open output stays while either sound plays on it.
    music->Stop();
    device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Long));
    effect->Stop();
    device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_FALSE(device->IsOutputOpen());
    // Closed, it no longer stands for the other: the effect gets its own output again.
    EXPECT_EQ(device->PlayedThrough(OutputBlock::Short), OutputBlock::Short);
    ASSERT_TRUE(effect->Play(false));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Short));
    EXPECT_EQ(device->Render(OutputBlock::Short, 1), Constant(1, 2, 10));
}

// A new shape while both outputs play reopens both in it.
TEST_F(NullDevice, ANewFormatKeepsBothOutputsPlaying)
{
    auto music = _device->CreateBuffer(PcmFormat(2, 16, 22050), 400, OutputBlock::Long);
    auto effect = _device->CreateBuffer(PcmFormat(2, 16, 22050), 400);
    Write16(*music, {100, 300});
    Write16(*effect, {10, 30});
    ASSERT_TRUE(music->Play(false));
    ASSERT_TRUE(effect->Play(false));
    ASSERT_TRUE(_device->SetFormat(1, 16, 22050));
    EXPECT_TRUE(_device->IsOutputOpen(OutputBlock::Short));
    EXPECT_TRUE(_device->IsOutputOpen(OutputBlock::Long));
    EXPECT_EQ(_device->Render(OutputBlock::Long, 1), (std::vector<std::int16_t>{200}));
    EXPECT_EQ(_device->Render(OutputBlock::Short, 1), (std::vector<std::int16_t>{20}));
}

TEST(SdlDevice, OpensOnTheDummyDriverWithoutASoundCard)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = SoundDevice::OpenDefault();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->SetFormat(2, 16, 44100));
    EXPECT_EQ(device->SamplesPerSec(), 44100);
    auto buffer = device->CreateBuffer(PcmFormat(2, 16, 22050), 88200);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->Play(true));
}

// SDL's output runs a thread that wakes every few milliseconds: it is open only while something
// plays, and closes after the quiet time the caller gives.
TEST(SdlDevice, TheOutputIsOpenOnlyFromAPlayUntilItIsQuiet)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = SoundDevice::OpenDefault();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsOutputOpen());
    // A new shape while closed is taken for the next opening.
    EXPECT_TRUE(device->SetFormat(1, 16, 11025));
    EXPECT_FALSE(device->IsOutputOpen());
    auto buffer = device->CreateBuffer(PcmFormat(1, 16, 11025), 22050);
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(device->IsOutputOpen());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(buffer->Play(true));
        EXPECT_TRUE(device->IsOutputOpen());
        EXPECT_EQ(device->SamplesPerSec(), 11025);
        // Playing is never quiet.
        device->CloseIfSilent(std::chrono::milliseconds(0));
        EXPECT_TRUE(device->IsOutputOpen());
        buffer->Stop();
        device->CloseIfSilent(std::chrono::hours(1));
        EXPECT_TRUE(device->IsOutputOpen());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        device->CloseIfSilent(std::chrono::milliseconds(1));
        EXPECT_FALSE(device->IsOutputOpen());
    }
}

// Waits until the condition holds, for as long as a loaded machine may need; whether it held.
bool WaitUntil(const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWaitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::uint64_t Passed(const SoundBuffer &buffer)
{
    return buffer.PlayProgress()._passed;
}

// The outputs' block sizes at 22050 Hz, and an SDL device of that driver with a one-second
// music buffer for the long-block output and one for an effect; no device when it cannot open.
constexpr std::uint64_t LongBlock = SoundDevice::LongBlockFrames;
constexpr std::uint64_t ShortBlock = SoundDevice::ShortBlockFrames;

struct MusicAndEffect
{
    explicit MusicAndEffect(const char *driver)
    {
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        _device = SoundDevice::OpenDefault();
        if (_device == nullptr || !_device->SetFormat(2, 16, 22050)) {
            _device.reset();
            return;
        }
        _music = _device->CreateBuffer(PcmFormat(2, 16, 22050), 88200, OutputBlock::Long);
        _effect = _device->CreateBuffer(PcmFormat(2, 16, 22050), 88200);
    }
    // Declared first, so ended last: the buffers are registered with it.
    std::unique_ptr<SoundDevice> _device;
    std::unique_ptr<SoundBuffer> _music;
    std::unique_ptr<SoundBuffer> _effect;
};

// On SDL's own threads (a buffer at the outputs' rate moves by whole blocks of the output that
// mixes it): an effect alone goes through the short-block output, music through the long-block
// one. SDL's dummy driver, like a card without a mixer, takes one output at a time: an effect
// beside the music then plays through the music's output, which stays open while either plays
// and closes on its own silence; the effect has its own output again once that one closed.
TEST(SdlDevice, EffectsAndMusicPlayThroughTheirOutputs)
{
    MusicAndEffect sound("dummy");
    ASSERT_NE(sound._device, nullptr);
    SoundDevice *device = sound._device.get();
    SoundBuffer *music = sound._music.get();
    SoundBuffer *effect = sound._effect.get();

    ASSERT_TRUE(effect->Play(true));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Short));
    EXPECT_FALSE(device->IsOutputOpen(OutputBlock::Long));
    bool effect_in_short_blocks = true;
    ASSERT_TRUE(WaitUntil([&] {
        const std::uint64_t passed = Passed(*effect);
        effect_in_short_blocks = effect_in_short_blocks && passed % ShortBlock == 0;
        return passed % LongBlock != 0;
    })) << "the effect moved by long blocks";
    EXPECT_TRUE(effect_in_short_blocks);
    effect->Stop();
    device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_FALSE(device->IsOutputOpen());

    ASSERT_TRUE(music->Play(true));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Long));
    EXPECT_FALSE(device->IsOutputOpen(OutputBlock::Short));
    ASSERT_TRUE(WaitUntil([&] { return Passed(*music) >= 2 * LongBlock; }));
    EXPECT_EQ(Passed(*music) % LongBlock, 0u);

    const std::uint64_t effect_at = Passed(*effect);
    ASSERT_TRUE(effect->Play(true));
    EXPECT_EQ(device->PlayedThrough(OutputBlock::Short), OutputBlock::Long);
    EXPECT_FALSE(device->IsOutputOpen(OutputBlock::Short));
    ASSERT_TRUE(WaitUntil([&] { return Passed(*effect) >= effect_at + LongBlock; }))
        << "the effect is not heard beside the music";
    music->Stop();
    device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Long)) << "closed under the playing effect";
    effect->Stop();
    device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_FALSE(device->IsOutputOpen());
    EXPECT_EQ(device->PlayedThrough(OutputBlock::Short), OutputBlock::Short);
    ASSERT_TRUE(effect->Play(true));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Short));
}

// On a sound server that takes several outputs at once (a desktop's; SoundServer.sh starts a
// private one), music and an effect play at the same time, each through its own output, and the
// effect's output closes on its silence while the music goes on.
TEST(SdlDevice, OnASoundServerMusicAndAnEffectPlayThroughTwoOutputsAtOnce)
{
    if (std::getenv("XC_SOUND_SERVER") == nullptr) GTEST_SKIP() << "no sound server of our own";
    MusicAndEffect sound("pulseaudio");
    ASSERT_NE(sound._device, nullptr);
    SoundDevice *device = sound._device.get();
    SoundBuffer *music = sound._music.get();
    SoundBuffer *effect = sound._effect.get();
    ASSERT_TRUE(music->Play(true));
    ASSERT_TRUE(effect->Play(true));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Long));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Short));
    EXPECT_EQ(device->PlayedThrough(OutputBlock::Short), OutputBlock::Short);
    bool effect_in_short_blocks = true;
    bool music_in_long_blocks = true;
    ASSERT_TRUE(WaitUntil([&] {
        const std::uint64_t passed = Passed(*effect);
        effect_in_short_blocks = effect_in_short_blocks && passed % ShortBlock == 0;
        music_in_long_blocks = music_in_long_blocks && Passed(*music) % LongBlock == 0;
        return passed % LongBlock != 0 && Passed(*music) >= LongBlock;
    }));
    EXPECT_TRUE(effect_in_short_blocks);
    EXPECT_TRUE(music_in_long_blocks);

    effect->Stop();
    device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_FALSE(device->IsOutputOpen(OutputBlock::Short));
    EXPECT_TRUE(device->IsOutputOpen(OutputBlock::Long));
    const std::uint64_t music_at = Passed(*music);
    EXPECT_TRUE(WaitUntil([&] { return Passed(*music) > music_at; })) << "the music stopped";
    music->Stop();
    device->CloseIfSilent(std::chrono::milliseconds(0));
    EXPECT_FALSE(device->IsOutputOpen());
}

} // namespace
