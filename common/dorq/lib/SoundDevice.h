#pragma once
// Our own sound buffers and mixer: each buffer holds a few seconds of one sound in its own format,
// with a play cursor that wraps when looping; the device mixes the playing buffers into its two
// outputs, through SDL or through null outputs that move only when told (the virtual clock).

#include "common/dorq/lib/WaveFile.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SoundDevice;

// Which of the device's two outputs plays a buffer. The short-block output starts a sound within
// about 46 ms of its Play; the long-block one wakes the machine a sixteenth as often, for sounds
// such as music that may start three quarters of a second late.
enum class OutputBlock : std::uint8_t { Short, Long };

// One sound's buffer. Lock hands out the region to write, in two parts when it runs over the
// buffer's end; the buffer stays locked against the mixer until Unlock.
class SoundBuffer
{
public:
    struct Region
    {
        std::uint8_t *_first = nullptr;
        std::size_t _first_bytes = 0;
        std::uint8_t *_second = nullptr; // from the buffer's beginning; null when not needed
        std::size_t _second_bytes = 0;
    };

    ~SoundBuffer();
    SoundBuffer(const SoundBuffer &) = delete;
    SoundBuffer &operator=(const SoundBuffer &) = delete;

    // Where the play cursor stands and how far it has gone since the buffer was made, read
    // together.
    struct Progress
    {
        std::size_t _play = 0;     // bytes
        std::uint64_t _passed = 0; // frames, never reset
    };

    // The play cursor in bytes; the write cursor is the same here (no hardware lead).
    [[nodiscard]] bool GetCurrentPosition(std::size_t &play, std::size_t &write) const;
    Progress PlayProgress() const;
    [[nodiscard]] bool SetCurrentPosition(std::size_t play);
    // bytes == 0 or more than the buffer, or an offset outside it, is refused.
    [[nodiscard]] bool Lock(std::size_t offset, std::size_t bytes, Region &region);
    [[nodiscard]] bool Unlock(const Region &region);
    [[nodiscard]] bool Play(bool looping);
    // A playing buffer stops at its end instead of wrapping; a stopped one stays stopped.
    void EndLooping();
    void Stop();
    bool IsPlaying() const;
    bool IsLooping() const;
    std::size_t Size() const { return _bytes.size(); }
    const WaveFormat &Format() const { return _format; }
    OutputBlock Block() const { return _block; }

private:
    friend class SoundDevice;
    SoundBuffer(SoundDevice &device, const WaveFormat &format, std::size_t size, OutputBlock block);
    // Adds this buffer's next frames, converted to the output's channels and rate, to the sums.
    void MixInto(std::int32_t *sums, int frames, int out_channels, int out_rate);
    // Writes this buffer's next frames as the output's samples, silence after its end, when it
    // plays sample for sample; false (nothing written) otherwise.
    bool CopyInto(std::int16_t *out, int frames, int out_channels, int out_rate);
    bool PlaysSampleForSample(int out_channels, int out_rate) const;
    // The next frames of a buffer that plays sample for sample: added to 32-bit sums, or written
    // to 16-bit output.
    template <typename Sample>
    void PlaySampleForSample(Sample *to, int frames, int out_channels);
    int SampleAt(std::size_t frame, int channel) const;

    SoundDevice &_device;
    WaveFormat _format;
    OutputBlock _block;
    std::vector<std::uint8_t> _bytes;
    mutable std::mutex _mutex;
    bool _locked;
    std::size_t _frame;    // play cursor in frames
    std::uint64_t _phase;  // progress towards the next frame, in output-rate units
    std::uint64_t _passed; // frames the cursor has passed since the buffer was made
    bool _playing;
    bool _looping;
};

// The mixer with its two outputs: the stand-in for the sound card's driver object.
class SoundDevice
{
public:
    // The outputs' blocks in frames. About 46 ms at 22050 Hz: an effect starts that soon after
    // its Play. About 0.74 s: 1.35 wake-ups a second for music instead of 21.5; the music's refill
    // (a second apart, into buffers of four seconds) stays well ahead of a cursor moving in such
    // steps.
    static constexpr int ShortBlockFrames = 1024;
    static constexpr int LongBlockFrames = 16384;

    ~SoundDevice();
    SoundDevice(const SoundDevice &) = delete;
    SoundDevice &operator=(const SoundDevice &) = delete;

    // The system's default audio output through SDL (SDL_AUDIODRIVER picks it); null when there
    // is none. Whether there is one is known once an output has opened, before it is closed
    // again (which waits for SDL's output thread): `told`, when given, hears it then.
    static std::unique_ptr<SoundDevice> OpenDefault(const std::function<void(bool)> &told = {});
    // SDL keeps state (its error text) for every thread that calls it: a thread of ours that
    // opened an output gives it back before it ends.
    static void EndThread();
    // Plays only when Render is called: a virtual clock for tests and silent runs. Its outputs
    // open and close as SDL's would, on a system that lets at most `streams` be open at once
    // (a sound card without a mixer of its own allows one).
    static std::unique_ptr<SoundDevice> OpenNull(int streams = 2);

    // The mixed outputs' format: 1 or 2 channels, 8 or 16 bits, 8 to 96 kHz.
    [[nodiscard]] bool SetFormat(int channels, int bits, int samples_per_sec);
    int Channels() const { return _channels; }
    int SamplesPerSec() const { return _rate; }

    // A stopped buffer of size bytes in a playable PCM format, played by the output of that
    // block; null otherwise.
    std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat &format, std::size_t size,
                                              OutputBlock block = OutputBlock::Short);

    // Mixes the next frames of every buffer, or of the buffers one output plays, as interleaved
    // 16-bit samples, clamped.
    void Mix(std::int16_t *out, int frames);
    void Mix(OutputBlock output, std::int16_t *out, int frames);
    // Moves the clock on by frames of output (of every buffer, or of one output's) and returns
    // what was played.
    std::vector<std::int16_t> Render(int frames);
    std::vector<std::int16_t> Render(OutputBlock output, int frames);

    // Called after a block in which a buffer played to its end, on the thread that mixed it (an
    // output's, or Render's caller), outside the device's locks: the player hears of a sound's
    // end at once instead of at its next refill.
    void SetEndHeard(std::function<void()> heard);

    // An SDL output runs (with a thread of SDL's waking for every block) only while there is
    // something for it to play: a buffer that starts playing opens its output, and this closes
    // each output once nothing has played on it for quiet. Never from an output's own thread.
    void CloseIfSilent(std::chrono::milliseconds quiet);
    // Whether any output is open, or that one.
    bool IsOutputOpen() const;
    bool IsOutputOpen(OutputBlock output) const;
    // The output that plays the buffers of a block: their own, or the other one while the system
    // refused a second output beside it.
    OutputBlock PlayedThrough(OutputBlock block) const;

private:
    friend class SoundBuffer;

    // One output: SDL's device and its callback's way back here.
    struct Output
    {
        SoundDevice *_device = nullptr;
        OutputBlock _block = OutputBlock::Short;
        bool _open = false;
        std::uint32_t _id = 0; // SDL's device id; 0 when closed or null
        // When something last played or started on it, on the steady clock (nanoseconds).
        std::atomic<std::int64_t> _last_sound{0};
    };
    static constexpr std::size_t OutputCount = 2;

    SoundDevice(bool sdl, int streams);
    // SDL's callback of an output: the Output is its user data.
    static void OutputCallback(void *output, std::uint8_t *stream, int length);
    Output &OutputOf(OutputBlock output) { return _outputs[static_cast<std::size_t>(output)]; }
    const Output &OutputOf(OutputBlock output) const
    {
        return _outputs[static_cast<std::size_t>(output)];
    }
    bool OpenOutput(OutputBlock output, int channels, int samples_per_sec);
    void CloseOutput(OutputBlock output);
    void CloseOutputs();
    void Unregister(SoundBuffer *buffer);
    // A buffer of that block starts playing: its output opens if closed, and the silence starts
    // again.
    void Wake(OutputBlock block);
    // Mixes the buffers the output plays, or all of them when none is given.
    void MixBuffers(const Output *output, std::int16_t *out, int frames);
    void MixHeldBuffers(const Output *output, std::int16_t *out, int frames); // _mutex held

    bool _sdl;
    int _streams; // how many outputs the null device's system lets be open at once
    std::array<Output, OutputCount> _outputs;
    // Which output plays each block's buffers, indexed by block.
    std::array<std::atomic<OutputBlock>, OutputCount> _played_through;
    // Guards the opening and closing of the outputs (not held while mixing).
    mutable std::mutex _output_mutex;
    int _channels;
    int _bits;
    int _rate;
    std::mutex _mutex; // guards _buffers against the outputs' threads
    std::vector<SoundBuffer *> _buffers;
    bool _ended_in_block = false;    // under _mutex: a buffer played to its end in this block
    std::function<void()> _end_heard; // under _mutex
    std::vector<std::int32_t> _sums;
};
