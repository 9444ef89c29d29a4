#pragma once
// Our own sound buffers and mixer: each buffer holds a few seconds of one sound in its own format,
// with a play cursor that wraps when looping; the device mixes every playing buffer into one
// output, through SDL or through a null output that moves only when told (the virtual clock).

#include "common/dorq/lib/WaveFile.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SoundDevice;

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

    // The play cursor in bytes; the write cursor is the same here (no hardware lead).
    [[nodiscard]] bool GetCurrentPosition(std::size_t &play, std::size_t &write) const;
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

private:
    friend class SoundDevice;
    SoundBuffer(SoundDevice &device, const WaveFormat &format, std::size_t size);
    // Adds this buffer's next frames, converted to the output's channels and rate, to the sums.
    void MixInto(std::int32_t *sums, int frames, int out_channels, int out_rate);
    int SampleAt(std::size_t frame, int channel) const;

    SoundDevice &_device;
    WaveFormat _format;
    std::vector<std::uint8_t> _bytes;
    mutable std::mutex _mutex;
    bool _locked;
    std::size_t _frame;   // play cursor in frames
    std::uint64_t _phase; // progress towards the next frame, in output-rate units
    bool _playing;
    bool _looping;
};

// The mixer with its output: the stand-in for the sound card's driver object.
class SoundDevice
{
public:
    ~SoundDevice();
    SoundDevice(const SoundDevice &) = delete;
    SoundDevice &operator=(const SoundDevice &) = delete;

    // The system's default audio output through SDL (SDL_AUDIODRIVER picks it); null when there
    // is none. Whether there is one is known once the output has opened, before it is closed
    // again (which waits for SDL's output thread): `told`, when given, hears it then.
    static std::unique_ptr<SoundDevice> OpenDefault(const std::function<void(bool)> &told = {});
    // SDL keeps state (its error text) for every thread that calls it: a thread of ours that
    // opened an output gives it back before it ends.
    static void EndThread();
    // Plays only when Render is called: a virtual clock for tests and silent runs.
    static std::unique_ptr<SoundDevice> OpenNull();

    // The mixed output's format: 1 or 2 channels, 8 or 16 bits, 8 to 96 kHz.
    [[nodiscard]] bool SetFormat(int channels, int bits, int samples_per_sec);
    int Channels() const { return _channels; }
    int SamplesPerSec() const { return _rate; }

    // A stopped buffer of size bytes in a playable PCM format; null otherwise.
    std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat &format, std::size_t size);

    // Mixes the next frames of output as interleaved 16-bit samples, clamped.
    void Mix(std::int16_t *out, int frames);
    // Moves the clock on by frames of output and returns what was played.
    std::vector<std::int16_t> Render(int frames);

    // The SDL output runs (with a thread of SDL's waking every few milliseconds) only while
    // there is something to play: a buffer that starts playing opens it, and this closes it once
    // nothing has played for quiet. Never from the output's own thread.
    void CloseIfSilent(std::chrono::milliseconds quiet);
    bool IsOutputOpen() const;

private:
    friend class SoundBuffer;
    explicit SoundDevice(bool sdl);
    bool OpenOutput(int channels, int samples_per_sec);
    void CloseOutput();
    void Unregister(SoundBuffer *buffer);
    // A buffer starts playing: the output opens if closed, and the silence starts again.
    void Wake();

    bool _sdl;
    std::uint32_t _output; // SDL's device id; 0 when closed
    // Guards the opening and closing of the output (not held while mixing).
    mutable std::mutex _output_mutex;
    // When something last played or started, on the steady clock (nanoseconds).
    std::atomic<std::int64_t> _last_sound;
    int _channels;
    int _bits;
    int _rate;
    std::mutex _mutex; // guards _buffers against the output's thread
    std::vector<SoundBuffer *> _buffers;
    std::vector<std::int32_t> _sums;
};
