// Mixes the playing sound buffers into the one output the sound player hears, on SDL or on a silent
// output for tests.

#include "common/dorq/lib/SoundDevice.h"

#include "common/addons/lib/Logging.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <mutex>

namespace {

// SDL and the sound libraries it brings (some thirty) are loaded when the output is first
// opened, not at the program's start, where their loading and relocation would delay the
// window. Only the few calls below are used.
struct SdlAudio
{
    decltype(&SDL_SetHint) _set_hint = nullptr;
    decltype(&SDL_InitSubSystem) _init_subsystem = nullptr;
    decltype(&SDL_QuitSubSystem) _quit_subsystem = nullptr;
    decltype(&SDL_GetError) _get_error = nullptr;
    decltype(&SDL_OpenAudioDevice) _open_audio_device = nullptr;
    decltype(&SDL_PauseAudioDevice) _pause_audio_device = nullptr;
    decltype(&SDL_CloseAudioDevice) _close_audio_device = nullptr;
    decltype(&SDL_TLSCleanup) _tls_cleanup = nullptr;
};

// Set once the library is loaded, so that a thread's clean-up never loads it.
std::atomic<bool> sdl_loaded{false};

template <typename Function>
bool FindSdlCall(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The loaded library's calls, or null when it cannot be loaded; loaded once, kept for the
// process (SDL's threads and handlers must not outlive their code).
const SdlAudio *LoadedSdl()
{
    static std::once_flag once;
    static SdlAudio sdl;
    static bool loaded = false;
    std::call_once(once, [] {
        void *library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            XC_DETAIL("no audio: %s", dlerror());
            return;
        }
        loaded = FindSdlCall(library, "SDL_SetHint", sdl._set_hint) &&
                 FindSdlCall(library, "SDL_InitSubSystem", sdl._init_subsystem) &&
                 FindSdlCall(library, "SDL_QuitSubSystem", sdl._quit_subsystem) &&
                 FindSdlCall(library, "SDL_GetError", sdl._get_error) &&
                 FindSdlCall(library, "SDL_OpenAudioDevice", sdl._open_audio_device) &&
                 FindSdlCall(library, "SDL_PauseAudioDevice", sdl._pause_audio_device) &&
                 FindSdlCall(library, "SDL_CloseAudioDevice", sdl._close_audio_device);
        if (!loaded) XC_DETAIL("no audio: the SDL library lacks a call");
        // Older libraries lack it; their threads' state is then kept, as it always was.
        (void)FindSdlCall(library, "SDL_TLSCleanup", sdl._tls_cleanup);
        sdl_loaded = loaded;
    });
    return loaded ? &sdl : nullptr;
}

constexpr int DefaultChannels = 2;
constexpr int DefaultBits = 16;
constexpr int DefaultRate = 22050;
// About 46 ms at 22050 Hz: short enough that the play cursor moves smoothly.
constexpr Uint16 OutputFrames = 1024;
constexpr int EightBitMiddle = 128;
constexpr int EightToSixteen = 256;

bool IsPlayableShape(int channels, int bits, int rate)
{
    return PcmFormat(channels, bits, rate).IsPlayablePcm();
}

void OutputCallback(void *device, Uint8 *stream, int length)
{
    auto *self = static_cast<SoundDevice *>(device);
    const int frames = length / static_cast<int>(sizeof(std::int16_t)) / self->Channels();
    self->Mix(reinterpret_cast<std::int16_t *>(stream), frames);
}

std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// ---------------------------------------------------------------------------------------------

SoundBuffer::SoundBuffer(SoundDevice &device, const WaveFormat &format, std::size_t size)
    : _device(device)
    , _format(format)
    , _bytes(size, format._bits_per_sample == 8 ? EightBitMiddle : 0)
    , _locked(false)
    , _frame(0)
    , _phase(0)
    , _playing(false)
    , _looping(false)
{}

SoundBuffer::~SoundBuffer()
{
    _device.Unregister(this);
}

bool SoundBuffer::GetCurrentPosition(std::size_t &play, std::size_t &write) const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    play = _frame * _format._block_align;
    write = play;
    return true;
}

bool SoundBuffer::SetCurrentPosition(std::size_t play)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    if (play >= _bytes.size()) return false;
    _frame = play / _format._block_align;
    _phase = 0;
    return true;
}

bool SoundBuffer::Lock(std::size_t offset, std::size_t bytes, Region &region)
{
    if (offset >= _bytes.size() || bytes == 0 || bytes > _bytes.size()) return false;
    _mutex.lock();
    _locked = true;
    region = Region{};
    region._first = _bytes.data() + offset;
    region._first_bytes = std::min(bytes, _bytes.size() - offset);
    if (region._first_bytes < bytes) {
        region._second = _bytes.data();
        region._second_bytes = bytes - region._first_bytes;
    }
    return true;
}

bool SoundBuffer::Unlock(const Region &region)
{
    if (!_locked || region._first < _bytes.data() || region._first >= _bytes.data() + _bytes.size())
        return false;
    _locked = false;
    _mutex.unlock();
    return true;
}

bool SoundBuffer::Play(bool looping)
{
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _playing = true;
        _looping = looping;
    }
    _device.Wake();
    return true;
}

void SoundBuffer::EndLooping()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _looping = false;
}

void SoundBuffer::Stop()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _playing = false;
}

bool SoundBuffer::IsPlaying() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _playing;
}

bool SoundBuffer::IsLooping() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _looping;
}

int SoundBuffer::SampleAt(std::size_t frame, int channel) const
{
    const std::uint8_t *p = _bytes.data() + frame * _format._block_align;
    if (_format._bits_per_sample == 8) return (p[channel] - EightBitMiddle) * EightToSixteen;
    const std::uint8_t *s = p + 2 * channel;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(s[0] | s[1] << 8));
}

void SoundBuffer::MixInto(std::int32_t *sums, int frames, int out_channels, int out_rate)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    const std::size_t total = _bytes.size() / _format._block_align;
    for (int i = 0; i < frames && _playing; ++i) {
        const int left = SampleAt(_frame, 0);
        const int right = _format._channels == 2 ? SampleAt(_frame, 1) : left;
        if (out_channels == 2) {
            sums[2 * i] += left;
            sums[2 * i + 1] += right;
        } else {
            sums[i] += (left + right) / 2;
        }
        // The buffer's own rate against the output's: whole frames step when the phase fills.
        _phase += _format._samples_per_sec;
        while (_phase >= static_cast<std::uint64_t>(out_rate) && _playing) {
            _phase -= static_cast<std::uint64_t>(out_rate);
            if (++_frame < total) continue;
            _frame = 0;
            if (!_looping) {
                _playing = false;
                _phase = 0;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

SoundDevice::SoundDevice(bool sdl)
    : _sdl(sdl)
    , _output(0)
    , _last_sound(SteadyNow())
    , _channels(DefaultChannels)
    , _bits(DefaultBits)
    , _rate(DefaultRate)
{}

SoundDevice::~SoundDevice()
{
    CloseOutput();
    if (_sdl) LoadedSdl()->_quit_subsystem(SDL_INIT_AUDIO);
}

std::unique_ptr<SoundDevice> SoundDevice::OpenDefault(const std::function<void(bool)> &told)
{
    XC_TRACE(TraceLevel);
    const auto tell = [&told](bool opened) {
        if (told) told(opened);
    };
    const SdlAudio *sdl = LoadedSdl();
    if (sdl == nullptr) {
        tell(false);
        return nullptr;
    }
    // SDL would otherwise take SIGINT and SIGTERM for an event loop the program does not run, and
    // the program could no longer be ended by them.
    sdl->_set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->_init_subsystem(SDL_INIT_AUDIO) != 0) {
        XC_DETAIL("no audio: %s", sdl->_get_error());
        tell(false);
        return nullptr;
    }
    auto device = std::unique_ptr<SoundDevice>(new SoundDevice(true));
    // Opened once to learn that there is an output, then closed until something plays.
    if (!device->OpenOutput(DefaultChannels, DefaultRate)) {
        tell(false);
        return nullptr;
    }
    tell(true);
    device->CloseOutput();
    return device;
}

void SoundDevice::EndThread()
{
    if (!sdl_loaded) return;
    const SdlAudio *sdl = LoadedSdl();
    if (sdl->_tls_cleanup != nullptr) sdl->_tls_cleanup();
}

std::unique_ptr<SoundDevice> SoundDevice::OpenNull()
{
    return std::unique_ptr<SoundDevice>(new SoundDevice(false));
}

bool SoundDevice::OpenOutput(int channels, int samples_per_sec)
{
    if (!_sdl) return true;
    SDL_AudioSpec wanted{};
    wanted.freq = samples_per_sec;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = OutputFrames;
    wanted.callback = OutputCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to what the hardware takes, so Mix sees our format.
    const SdlAudio &sdl = *LoadedSdl();
    _output = sdl._open_audio_device(nullptr, 0, &wanted, &obtained, 0);
    if (_output == 0) {
        XC_DETAIL("cannot open audio output: %s", sdl._get_error());
        return false;
    }
    sdl._pause_audio_device(_output, 0);
    return true;
}

void SoundDevice::CloseOutput()
{
    if (_output == 0) return;
    // Returns only when the output's thread is out of Mix.
    LoadedSdl()->_close_audio_device(_output);
    _output = 0;
}

bool SoundDevice::SetFormat(int channels, int bits, int samples_per_sec)
{
    if (!IsPlayableShape(channels, bits, samples_per_sec)) return false;
    const std::lock_guard<std::mutex> output(_output_mutex);
    if ((channels == _channels && samples_per_sec == _rate) || _output == 0) {
        // A closed output opens in the new shape when something plays.
        _channels = channels;
        _rate = samples_per_sec;
        _bits = bits;
        return true;
    }
    CloseOutput();
    const int old_channels = _channels;
    const int old_rate = _rate;
    _channels = channels;
    _rate = samples_per_sec;
    if (OpenOutput(channels, samples_per_sec)) {
        _bits = bits;
        return true;
    }
    _channels = old_channels;
    _rate = old_rate;
    if (!OpenOutput(old_channels, old_rate)) XC_DETAIL("audio output lost");
    return false;
}

std::unique_ptr<SoundBuffer> SoundDevice::CreateBuffer(const WaveFormat &format, std::size_t size)
{
    if (!format.IsPlayablePcm() || size < format._block_align) return nullptr;
    // Whole frames only, so the cursor never stands inside one.
    size -= size % format._block_align;
    auto buffer = std::unique_ptr<SoundBuffer>(new SoundBuffer(*this, format, size));
    const std::lock_guard<std::mutex> lock(_mutex);
    _buffers.push_back(buffer.get());
    return buffer;
}

void SoundDevice::Unregister(SoundBuffer *buffer)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _buffers.erase(std::remove(_buffers.begin(), _buffers.end(), buffer), _buffers.end());
}

void SoundDevice::Wake()
{
    const std::lock_guard<std::mutex> output(_output_mutex);
    _last_sound = SteadyNow();
    if (_sdl && _output == 0 && !OpenOutput(_channels, _rate))
        XC_DETAIL("audio output not reopened");
}

void SoundDevice::CloseIfSilent(std::chrono::milliseconds quiet)
{
    const std::lock_guard<std::mutex> output(_output_mutex);
    if (_output == 0) return;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        for (const SoundBuffer *buffer : _buffers)
            if (buffer->IsPlaying()) return;
    }
    const std::int64_t silent_for = SteadyNow() - _last_sound;
    if (silent_for >= std::chrono::duration_cast<std::chrono::nanoseconds>(quiet).count())
        CloseOutput();
}

bool SoundDevice::IsOutputOpen() const
{
    const std::lock_guard<std::mutex> output(_output_mutex);
    return _output != 0;
}

void SoundDevice::Mix(std::int16_t *out, int frames)
{
    if (frames <= 0) return;
    const std::size_t samples = static_cast<std::size_t>(frames) * _channels;
    const std::lock_guard<std::mutex> lock(_mutex);
    _sums.assign(samples, 0);
    bool playing = false;
    for (SoundBuffer *buffer : _buffers) {
        playing = playing || buffer->IsPlaying();
        buffer->MixInto(_sums.data(), frames, _channels, _rate);
    }
    if (playing) _last_sound = SteadyNow();
    constexpr std::int32_t Low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t High = std::numeric_limits<std::int16_t>::max();
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(_sums[i], Low, High));
}

std::vector<std::int16_t> SoundDevice::Render(int frames)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(std::max(frames, 0)) * _channels);
    Mix(out.data(), frames);
    return out;
}
