#include "common/dorq/lib/SoundDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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

} // namespace
