#include "common/dorq/lib/SoundDS.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/PostedMessage.h"
#include "tests/common/platform/TestApplication.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Rate = 22050;

// The sample of a test sound: every frame differs from its neighbours, left and right too.
std::int16_t Sample(std::size_t frame, int channel)
{
    const int v = static_cast<int>(frame % 20000) - 10000 + 1;
    return static_cast<std::int16_t>(channel == 0 ? v : -v);
}

std::vector<std::int16_t> Frames(std::size_t count)
{
    std::vector<std::int16_t> samples;
    for (std::size_t f = 0; f < count; ++f) {
        samples.push_back(Sample(f, 0));
        samples.push_back(Sample(f, 1));
    }
    return samples;
}

// Counts the notifications a window receives.
class Window : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (auto *message = dynamic_cast<PostedMessage *>(event)) {
            _received.push_back({message->Message(), message->WParam(), message->LParam()});
            return true;
        }
        return QObject::event(event);
    }
    struct Received
    {
        int _message;
        std::intptr_t _wparam;
        std::intptr_t _lparam;
    };
    std::vector<Received> _received;
};

class SoundPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        _folder = fs::temp_directory_path() /
                  ("xc-sound-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(_folder);
        fs::create_directories(_folder);
        _player = std::make_unique<XCSoundDS>(
            4, 1, nullptr, XCSoundDS::Setup{[] { return SoundDevice::OpenNull(); }, false});
        ASSERT_EQ(_player->OnCreate(), 0);
        ASSERT_NE(_player->Device(), nullptr);
    }
    void TearDown() override
    {
        _player.reset();
        fs::remove_all(_folder);
    }
    std::string Stereo(const char *name, double seconds)
    {
        const auto frames = static_cast<std::size_t>(std::lround(seconds * Rate));
        const std::vector<std::int16_t> samples = Frames(frames);
        const std::string path = (_folder / name).string();
        EXPECT_EQ(WaveSave(path.c_str(), samples.size() * 2, static_cast<std::uint32_t>(frames),
                           PcmFormat(2, 16, Rate),
                           reinterpret_cast<const std::uint8_t *>(samples.data())),
                  0u);
        return path;
    }
    std::unique_ptr<SoundNotify> Notify(std::intptr_t wparam = 1)
    {
        return std::make_unique<SoundNotify>(SoundNotify{&_window, MM_MCINOTIFY, wparam, 0});
    }
    // Plays frames of output, then the refill step; returns what was played.
    std::vector<std::int16_t> Advance(int frames)
    {
        std::vector<std::int16_t> out = _player->Device()->Render(frames);
        _player->RefillAll();
        QCoreApplication::sendPostedEvents();
        return out;
    }
    std::size_t Received() const { return _window._received.size(); }

    fs::path _folder;
    Window _window;
    std::unique_ptr<XCSoundDS> _player;
};

TEST_F(SoundPlayer, TwoSecondSoundDoesNotLoopAndNotifiesOnceAtTheEndOfData)
{
    const int id = _player->Play(Stereo("two.wav", 2).c_str(), Notify(), true);
    ASSERT_EQ(id, 1);
    std::vector<std::int16_t> played = Advance(Rate);
    // The first refill after all data was read finds nothing left: the notification goes now.
    ASSERT_EQ(Received(), 1u);
    EXPECT_EQ(_window._received[0]._message, MM_MCINOTIFY);
    EXPECT_EQ(_window._received[0]._wparam, 1);
    EXPECT_EQ(_window._received[0]._lparam, 0);
    for (int second = 2; second <= 4; ++second) {
        const std::vector<std::int16_t> more = Advance(Rate);
        played.insert(played.end(), more.begin(), more.end());
        EXPECT_EQ(_player->IsPlaying(id), second < 4) << second;
    }
    EXPECT_EQ(Received(), 1u);
    std::vector<std::int16_t> expected = Frames(2 * Rate);
    expected.resize(4 * 2 * Rate, 0);
    EXPECT_EQ(played, expected);
    EXPECT_EQ(Advance(Rate), std::vector<std::int16_t>(2 * Rate, 0));
    EXPECT_EQ(Received(), 1u);
}

TEST_F(SoundPlayer, WithoutTheEndOfDataFlagTheStopIsNotified)
{
    const int id = _player->Play(Stereo("two.wav", 2).c_str(), Notify(), false);
    for (int second = 1; second <= 3; ++second)
        Advance(Rate);
    EXPECT_EQ(Received(), 0u);
    EXPECT_TRUE(_player->IsPlaying(id));
    Advance(Rate);
    EXPECT_EQ(Received(), 1u);
    EXPECT_FALSE(_player->IsPlaying(id));
    Advance(Rate);
    EXPECT_EQ(Received(), 1u);
}

// A sound longer than its buffer streams through the looping buffer whatever the refill rhythm,
// including refills that meet the buffer's end exactly, and then ends.
class LongSound : public SoundPlayer, public ::testing::WithParamInterface<int>
{};

TEST_P(LongSound, PlaysEveryFrameThenEndsOnce)
{
    const int step = GetParam();
    const int id = _player->Play(Stereo("six.wav", 6.5).c_str(), Notify(), false);
    ASSERT_NE(id, 0);
    std::vector<std::int16_t> played;
    int rendered = 0;
    while (_player->IsPlaying(id) && rendered < 20 * Rate) {
        const std::vector<std::int16_t> more = Advance(step);
        played.insert(played.end(), more.begin(), more.end());
        rendered += step;
    }
    EXPECT_FALSE(_player->IsPlaying(id));
    // Ends within one buffer pass and one refill after the data.
    EXPECT_LE(rendered, (6.5 + 4) * Rate + step);
    EXPECT_EQ(Received(), 1u);
    std::vector<std::int16_t> expected = Frames(static_cast<std::size_t>(6.5 * Rate));
    expected.resize(played.size(), 0);
    EXPECT_EQ(played, expected);
}

INSTANTIATE_TEST_SUITE_P(RefillSteps, LongSound,
                         ::testing::Values(Rate, Rate * 3 / 2, Rate * 7 / 10, Rate / 2));

// Music on the long-block output: its play cursor moves a block (16384 frames, 0.74 s) at a time,
// each block mixed at once ahead of its playing, while the refill comes each second on its own
// rhythm, here before the first block, in the middle of one, or late. Every frame of the piece
// plays once, in order, with no gap and no repeat, and the piece ends once.
struct RhythmCase
{
    const char *_name;
    int _first_refill; // frames of output before the first refill
    int _refill_period;
};

class LongBlockMusic : public SoundPlayer, public ::testing::WithParamInterface<RhythmCase>
{};

TEST_P(LongBlockMusic, PlaysEveryFrameOnceInOrder)
{
    constexpr int Block = SoundDevice::LongBlockFrames;
    const int id =
        _player->Play(Stereo("piece.wav", 6.5).c_str(), Notify(), false, OutputBlock::Long);
    ASSERT_NE(id, 0);
    std::vector<std::int16_t> played;
    long next_block = 0;
    long next_refill = GetParam()._first_refill;
    // The earlier of the two comes first; at the same moment the refill does, the harder case.
    while (_player->IsPlaying(id) && next_block < 20L * Rate) {
        if (next_refill <= next_block) {
            _player->RefillAll();
            next_refill += GetParam()._refill_period;
            continue;
        }
        const std::vector<std::int16_t> block = _player->Device()->Render(OutputBlock::Long, Block);
        played.insert(played.end(), block.begin(), block.end());
        next_block += Block;
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(_player->IsPlaying(id));
    EXPECT_EQ(Received(), 1u);
    std::vector<std::int16_t> expected = Frames(static_cast<std::size_t>(6.5 * Rate));
    ASSERT_GE(played.size(), expected.size());
    expected.resize(played.size(), 0);
    EXPECT_EQ(played, expected);
    // Nothing of it went to the short-block output.
    EXPECT_EQ(_player->Device()->Render(OutputBlock::Short, 4), std::vector<std::int16_t>(8, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Rhythms, LongBlockMusic,
    ::testing::Values(RhythmCase{"RefillBeforeTheFirstBlock", 0, Rate},
                      RhythmCase{"RefillWithinABlock", 4000, Rate},
                      RhythmCase{"RefillEveryOneAndAHalfSeconds", 100, Rate * 3 / 2},
                      RhythmCase{"RefillEveryTwoAndAHalfSeconds", 5000, Rate * 5 / 2}),
    [](const auto &info) { return std::string(info.param._name); });

// A refill step that comes between a sound's start and its output's first mix finds nothing
// played: it refills nothing (a whole buffer's refill would skip the sound's first seconds).
TEST_F(SoundPlayer, ARefillBeforeTheFirstMixChangesNothing)
{
    const int id = _player->Play(Stereo("long.wav", 6).c_str(), nullptr, false);
    ASSERT_NE(id, 0);
    _player->RefillAll();
    _player->RefillAll();
    const std::vector<std::int16_t> played = Advance(Rate / 2);
    EXPECT_EQ(played, Frames(Rate / 2));
}

TEST_F(SoundPlayer, StopUnknownIdFailsKnownIdStopsWithoutNotifying)
{
    EXPECT_FALSE(_player->Stop(1));
    const int id = _player->Play(Stereo("long.wav", 6).c_str(), Notify(), true);
    ASSERT_EQ(id, 1);
    EXPECT_FALSE(_player->Stop(2));
    EXPECT_TRUE(_player->Stop(id));
    EXPECT_FALSE(_player->IsPlaying(id));
    EXPECT_FALSE(_player->Stop(id));
    for (int second = 0; second < 12; ++second)
        EXPECT_EQ(Advance(Rate), std::vector<std::int16_t>(2 * Rate, 0));
    EXPECT_EQ(Received(), 0u);
}

TEST_F(SoundPlayer, IdsCountUpAndFailedPlaysUseNone)
{
    const std::string good = Stereo("good.wav", 1);
    const std::string adpcm = (_folder / "adpcm.wav").string();
    WaveFormat other = PcmFormat(1, 16, Rate);
    other._format_tag = 2;
    const std::vector<std::uint8_t> bytes(100, 1);
    ASSERT_EQ(WaveSave(adpcm.c_str(), bytes.size(), 50, other, bytes.data()), 0u);
    const std::string deep = (_folder / "deep.wav").string();
    ASSERT_EQ(WaveSave(deep.c_str(), bytes.size(), 33, PcmFormat(1, 24, Rate), bytes.data()), 0u);

    EXPECT_EQ(_player->Play(good.c_str(), nullptr, false), 1);
    EXPECT_EQ(_player->Play((_folder / "missing.wav").string().c_str(), Notify(), true), 0);
    EXPECT_EQ(_player->Play(adpcm.c_str(), Notify(), true), 0);
    EXPECT_EQ(_player->Play(deep.c_str(), Notify(), true), 0);
    EXPECT_EQ(_player->Play(good.c_str(), nullptr, false), 2);
    EXPECT_EQ(_player->Play(good.c_str(), nullptr, false), 3);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Received(), 0u);
}

TEST_F(SoundPlayer, EightBitSoundPadsWithItsSilence)
{
    const std::string path = (_folder / "eight.wav").string();
    const std::vector<std::uint8_t> bytes(Rate / 2, 0x80 + 1);
    ASSERT_EQ(WaveSave(path.c_str(), bytes.size(), Rate / 2, PcmFormat(1, 8, Rate), bytes.data()),
              0u);
    ASSERT_EQ(_player->Play(path.c_str(), nullptr, false), 1);
    std::vector<std::int16_t> expected(Rate, 256);
    expected.resize(2 * Rate, 0);
    EXPECT_EQ(Advance(Rate), expected);
}

TEST_F(SoundPlayer, TwoSoundsPlayTogether)
{
    const std::string a = Stereo("a.wav", 1);
    ASSERT_EQ(_player->Play(a.c_str(), nullptr, false), 1);
    ASSERT_EQ(_player->Play(a.c_str(), nullptr, false), 2);
    const std::vector<std::int16_t> played = Advance(4);
    EXPECT_EQ(played, (std::vector<std::int16_t>{-19998, 19998, -19996, 19996, -19994, 19994,
                                                 -19992, 19992}));
}

TEST_F(SoundPlayer, DestroyingThePlayerPostsNothing)
{
    ASSERT_NE(_player->Play(Stereo("long.wav", 6).c_str(), Notify(), false), 0);
    ASSERT_NE(_player->Play(Stereo("short.wav", 0.5).c_str(), Notify(), false), 0);
    Advance(Rate / 4);
    _player.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Received(), 0u);
}

TEST_F(SoundPlayer, RefillThreadEndsWithThePlayer)
{
    XCSoundDS threaded(4, 1, nullptr, XCSoundDS::Setup{[] {
                           return SoundDevice::OpenNull();
                       }});
    ASSERT_EQ(threaded.OnCreate(), 0);
    EXPECT_EQ(threaded.Play(Stereo("t.wav", 1).c_str(), Notify(), false), 1);
}

// A sound's end is told within a block of it, not at the refill period (an hour here), and the
// refill thread goes on to the next sound's end.
TEST_F(SoundPlayer, TheRefillThreadTellsASoundsEndWithoutWaitingForItsPeriod)
{
    XCSoundDS threaded(1, 3600, nullptr, XCSoundDS::Setup{[] {
                           return SoundDevice::OpenNull();
                       }});
    ASSERT_EQ(threaded.OnCreate(), 0);
    const std::string path = Stereo("t.wav", 0.5);
    for (std::intptr_t sound = 1; sound <= 2; ++sound) {
        SCOPED_TRACE(sound);
        const int id = threaded.Play(path.c_str(), Notify(sound), false);
        ASSERT_NE(id, 0);
        // The buffer (a second) plays the half second, then silence to its end.
        threaded.Device()->Render(Rate - 1);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(threaded.IsPlaying(id));
        threaded.Device()->Render(1);
        // Only a machine that takes a minute to wake a thread fails here.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (Received() < static_cast<std::size_t>(sound) &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            QCoreApplication::sendPostedEvents();
        }
        ASSERT_EQ(Received(), static_cast<std::size_t>(sound));
        EXPECT_EQ(_window._received.back()._wparam, sound);
        EXPECT_FALSE(threaded.IsPlaying(id));
    }
}

TEST_F(SoundPlayer, WithoutAnOutputNothingPlays)
{
    XCSoundDS silent(4, 1, nullptr, XCSoundDS::Setup{[] { return nullptr; }, false});
    EXPECT_EQ(silent.OnCreate(), 0);
    EXPECT_EQ(silent.Play(Stereo("t.wav", 1).c_str(), Notify(), true), 0);
}

// The output may be opened beside the window's making (BeginOpen) or by the window's creation
// alone: either way the creation takes it, the opening runs once, and an output that cannot be
// had is reported by the creation, not before it and not later.
TEST_F(SoundPlayer, TheOutputOpensOnceBesideTheCreationAndFailsAtTheCreation)
{
    struct Case
    {
        const char *_what;
        bool _begin;  // BeginOpen before the creation
        bool _output; // the opening gives an output
    };
    const Case cases[] = {{"opened by the creation", false, true},
                          {"opened beside it", true, true},
                          {"none, found by the creation", false, false},
                          {"none, found beside it", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c._what);
        std::atomic<int> openings = 0;
        std::thread::id opened_on;
        std::promise<void> begun;
        XCSoundDS player(4, 1, nullptr,
                         XCSoundDS::Setup{[&, output = c._output]() -> std::unique_ptr<SoundDevice> {
                                              opened_on = std::this_thread::get_id();
                                              ++openings;
                                              begun.set_value();
                                              return output ? SoundDevice::OpenNull() : nullptr;
                                          },
                                          false});
        bool creating = false;
        std::vector<std::string> boxes;
        const MessageBoxHook old = ExchangeMessageBoxHook([&](const char *text, const char *, int) {
            // The box's text is the log line; the message is what counts.
            const std::string message = "Failure to create Direct Sound object";
            const bool named = std::string(text).find(message) != std::string::npos;
            boxes.push_back((named ? message : std::string(text)) +
                            (creating ? "" : " (outside the creation)"));
            return IDOK;
        });
        if (c._begin) {
            player.BeginOpen();
            player.BeginOpen(); // once is enough
            // It runs without waiting for the creation.
            ASSERT_EQ(begun.get_future().wait_for(std::chrono::milliseconds(TestWaitMs)),
                      std::future_status::ready);
            EXPECT_NE(opened_on, std::this_thread::get_id());
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(boxes.empty());
        creating = true;
        EXPECT_EQ(player.OnCreate(), 0);
        creating = false;
        QCoreApplication::processEvents();
        SetMessageBoxHook(old);
        EXPECT_EQ(openings, 1);
        EXPECT_EQ(player.Device() != nullptr, c._output);
        const std::vector<std::string> expected =
            c._output ? std::vector<std::string>{}
                      : std::vector<std::string>{"Failure to create Direct Sound object"};
        EXPECT_EQ(boxes, expected);
        if (!c._begin) {
            EXPECT_EQ(opened_on, std::this_thread::get_id());
        }
    }
}

// A player that began opening its output but never got to its creation (the window failed to be
// made) waits for the opening and frees the output it made.
TEST_F(SoundPlayer, APlayerGoneBeforeItsCreationFreesTheOutputItBeganOpening)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> opened = false;
    {
        XCSoundDS player(4, 1, nullptr, XCSoundDS::Setup{[&opened, released] {
                                            released.wait();
                                            opened = true;
                                            return SoundDevice::OpenNull();
                                        },
                                        false});
        player.BeginOpen();
        release.set_value();
    }
    EXPECT_TRUE(opened);
}

TEST_F(SoundPlayer, ReadFailureOnTheRefillThreadLogsAndShowsTheBoxOnTheWindowThread)
{
    std::vector<std::thread::id> box_threads;
    SetMessageBoxHook([&](const char *, const char *, int) {
        box_threads.push_back(std::this_thread::get_id());
        return IDOK;
    });
    const std::string path = Stereo("cut.wav", 10);
    const int id = _player->Play(path.c_str(), Notify(), false);
    ASSERT_EQ(id, 1);
    fs::resize_file(path, 5 * Rate * 4);
    _player->Device()->Render(Rate);
    std::thread([this] { _player->RefillAll(); }).join();
    _player->Device()->Render(Rate);
    std::thread([this] { _player->RefillAll(); }).join();
    EXPECT_FALSE(_player->IsPlaying(id));
    EXPECT_TRUE(box_threads.empty());
    QCoreApplication::sendPostedEvents();
    SetMessageBoxHook(nullptr);
    ASSERT_EQ(box_threads.size(), 1u);
    EXPECT_EQ(box_threads[0], std::this_thread::get_id());
    // The failed stream counts as ended.
    EXPECT_EQ(Received(), 1u);
}

// A wave file whose next read can be held up, as on a slow disk or share, to see what else
// waits for it. Served from memory through a C stream of our own.
class SlowFile
{
public:
    explicit SlowFile(std::vector<char> bytes)
        : _bytes(std::move(bytes))
    {}

    std::FILE *Open()
    {
        _at = 0;
        std::FILE *file =
            ::fopencookie(this, "rb", {&SlowFile::Read, nullptr, &SlowFile::Seek, nullptr});
        // Unbuffered, so that every read of the player reaches this file.
        if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
        return file;
    }
    void HoldNextRead()
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _hold = true;
    }
    // True once a read is held; false when none came within the limit.
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::milliseconds(TestWaitMs),
                                 [this] { return _held; });
    }
    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _hold = false;
        }
        _changed.notify_all();
    }

private:
    static ssize_t Read(void *cookie, char *into, size_t size)
    {
        auto *self = static_cast<SlowFile *>(cookie);
        std::unique_lock<std::mutex> lock(self->_mutex);
        if (self->_hold) {
            self->_held = true;
            self->_changed.notify_all();
            self->_changed.wait(lock, [self] { return !self->_hold; });
        }
        const size_t n = std::min(size, self->_bytes.size() - self->_at);
        std::copy_n(self->_bytes.data() + self->_at, n, into);
        self->_at += n;
        return static_cast<ssize_t>(n);
    }
    static int Seek(void *cookie, off64_t *offset, int whence)
    {
        auto *self = static_cast<SlowFile *>(cookie);
        const std::lock_guard<std::mutex> lock(self->_mutex);
        const off64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<off64_t>(self->_at)
                                                  : static_cast<off64_t>(self->_bytes.size());
        const off64_t to = base + *offset;
        if (to < 0 || to > static_cast<off64_t>(self->_bytes.size())) return -1;
        self->_at = static_cast<size_t>(to);
        *offset = to;
        return 0;
    }

    std::vector<char> _bytes;
    size_t _at = 0;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _hold = false;
    bool _held = false;
};

std::vector<char> FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SoundPlayer, ASlowReadHoldsUpNoSound)
{
    SlowFile slow(FileBytes(Stereo("slow.wav", 6)));
    _player =
        std::make_unique<XCSoundDS>(4, 1, nullptr,
                                    XCSoundDS::Setup{[] { return SoundDevice::OpenNull(); }, false,
                                                     [&slow](const char *) {
                                                         return RiffFile::OpenStream(slow.Open());
                                                     }});
    ASSERT_EQ(_player->OnCreate(), 0);
    const int id = _player->Play("slow.wav", nullptr, false);
    ASSERT_NE(id, 0);
    constexpr int Played = Rate;
    const std::vector<std::int16_t> start = _player->Device()->Render(Played);
    EXPECT_EQ(start[2 * 100], Sample(100, 0));

    // The refill's read of the file stalls; meanwhile the output goes on mixing.
    slow.HoldNextRead();
    std::thread refill([this] { _player->RefillAll(); });
    ASSERT_TRUE(slow.WaitUntilHeld());
    constexpr int Mixed = 1000;
    auto mixing =
        std::async(std::launch::async, [this] { return _player->Device()->Render(Mixed); });
    const bool mixed_meanwhile =
        mixing.wait_for(std::chrono::milliseconds(TestWaitMs)) == std::future_status::ready;
    slow.Release();
    refill.join();
    EXPECT_TRUE(mixed_meanwhile) << "the output waited for the file";
    const std::vector<std::int16_t> during = mixing.get();
    for (int f = 0; f < Mixed; f += 97)
        EXPECT_EQ(during[static_cast<size_t>(2 * f)], Sample(Played + f, 0)) << f;
    // What the stalled read brought is played in its turn: the buffer's first second again,
    // now holding the sound's fifth second.
    ASSERT_TRUE(_player->IsPlaying(id));
    const std::vector<std::int16_t> rest =
        _player->Device()->Render(4 * Rate - Played - Mixed + 10);
    const size_t wrapped = static_cast<size_t>(4 * Rate - Played - Mixed);
    EXPECT_EQ(rest[2 * wrapped], Sample(4 * Rate, 0));
    EXPECT_EQ(rest[2 * wrapped + 2 * 9 + 1], Sample(4 * Rate + 9, 1));
}

} // namespace
