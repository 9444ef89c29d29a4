// Mixes the playing sound buffers into the outputs the sound player hears, on SDL or on silent
// outputs for tests.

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
#include <type_traits>
#include <utility>

namespace {

// SDL and the sound libraries it brings (some thirty) are loaded when the output is first
// opened, not at the program's start, where their loading and relocation would delay the
// window. Only the few calls below are used.
struct SdlAudio
{
    // decltype takes each signature from SDL's header without calling the function, so calls
    // through these pointers are type-checked like direct ones.
    decltype(&SDL_SetHint) _set_hint = nullptr;
    decltype(&SDL_InitSubSystem) _init_subsystem = nullptr;
    decltype(&SDL_QuitSubSystem) _quit_subsystem = nullptr;
    decltype(&SDL_GetError) _get_error = nullptr;
    decltype(&SDL_OpenAudioDevice) _open_audio_device = nullptr;
    decltype(&SDL_PauseAudioDevice) _pause_audio_device = nullptr;
    decltype(&SDL_CloseAudioDevice) _close_audio_device = nullptr;
    // May still be null after a successful load, so EndThread tests it before the call.
    decltype(&SDL_TLSCleanup) _tls_cleanup = nullptr;
};

// Set once the library is loaded, so that a thread's clean-up never loads it.
std::atomic<bool> sdl_loaded{false};

// Looks the name up and casts the untyped address to the pointer's own type. Nothing checks that
// the name and the member belong together, so keep the pairs below in step.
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
        // RTLD_NOW resolves the library's symbols here, so an unresolved function fails the load
        // instead of a later call. RTLD_LOCAL keeps its symbols from satisfying libraries loaded
        // afterwards.
        void *library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            XC_DETAIL("no audio: %s", dlerror());
            return;
        }
        // The chain stops at the first name not found, and a partly filled table is never handed
        // out: LoadedSdl then returns null.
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
    // call_once lets other threads past only after the first run has finished, so they see the
    // table complete. A failed load is not tried again; later calls get null at once.
    return loaded ? &sdl : nullptr;
}

constexpr int DefaultChannels = 2;
constexpr int DefaultBits = 16;
constexpr int DefaultRate = 22050;
// Eight-bit wave samples are unsigned around 128. Less the middle and times 256 they span the
// 16-bit range: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
constexpr int EightBitMiddle = 128;
constexpr int EightToSixteen = 256;

// Puts an output's shape to the same test that CreateBuffer puts to a sound's format.
bool IsPlayableShape(int channels, int bits, int rate)
{
    return PcmFormat(channels, bits, rate).IsPlayablePcm();
}

const char *BlockName(OutputBlock block)
{
    switch (block) {
    case OutputBlock::Short:
        return "short";
    case OutputBlock::Long:
        return "long";
    }
    return "?";
}

OutputBlock OtherBlock(OutputBlock block)
{
    return block == OutputBlock::Short ? OutputBlock::Long : OutputBlock::Short;
}

constexpr std::array<OutputBlock, 2> Blocks = {OutputBlock::Short, OutputBlock::Long};

// The steady clock does not jump when the system's time is set, so the quiet time CloseIfSilent
// measures from it stays true.
std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// ---------------------------------------------------------------------------------------------

SoundBuffer::SoundBuffer(SoundDevice &device, const WaveFormat &format, std::size_t size,
                         OutputBlock block)
    : _device(device)
    , _format(format)
    , _block(block)
    , _bytes(size, format._bits_per_sample == 8 ? EightBitMiddle : 0)
    , _locked(false)
    , _frame(0)
    , _phase(0)
    , _passed(0)
    , _playing(false)
    , _looping(false)
{}

// Unregister waits for the device's mutex, which MixBuffers holds while it mixes. A block being
// mixed therefore finishes with this buffer before its bytes go, and later blocks no longer find
// it. The device must outlive its buffers.
SoundBuffer::~SoundBuffer()
{
    _device.Unregister(this);
}

// Positions are byte offsets: frame 100 of 4-byte frames is 400. The write position equals the
// play position, as the mixer reads the bytes only under the lock and needs no lead.
bool SoundBuffer::GetCurrentPosition(std::size_t &play, std::size_t &write) const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    play = _frame * _format._block_align;
    write = play;
    return true;
}

// Both values are taken under one lock, so they belong to the same moment. _passed counts frames
// and does not wrap with the cursor, so a whole trip round the buffer, which brings the offset
// back to where it was, still shows as progress.
SoundBuffer::Progress SoundBuffer::PlayProgress() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return Progress{_frame * _format._block_align, _passed};
}

// Rounds down to a whole frame: with 4-byte frames, 10 gives frame 2. The phase must be cleared,
// as a leftover one would rule out the sample-for-sample path. _passed is not moved.
bool SoundBuffer::SetCurrentPosition(std::size_t play)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    if (play >= _bytes.size()) return false;
    _frame = play / _format._block_align;
    _phase = 0;
    return true;
}

// On success the mutex stays held until Unlock, which keeps the mixer waiting. The caller must not
// call a method that locks it in between, such as PlayProgress or Stop, or it would wait for
// itself. A refused range leaves the mutex untaken.
bool SoundBuffer::Lock(std::size_t offset, std::size_t bytes, Region &region)
{
    if (offset >= _bytes.size() || bytes == 0 || bytes > _bytes.size()) return false;
    _mutex.lock();
    _locked = true;
    region = Region{};
    region._first = _bytes.data() + offset;
    region._first_bytes = std::min(bytes, _bytes.size() - offset);
    // The range runs over the end and goes on at the start: 300 bytes at offset 800 of a 1000-byte
    // buffer give 200 at 800 and 100 at 0.
    if (region._first_bytes < bytes) {
        region._second = _bytes.data();
        region._second_bytes = bytes - region._first_bytes;
    }
    return true;
}

// Releases the mutex Lock left held, so it must run on the thread that locked. _locked refuses a
// call without a Lock before it, since a mutex that is not held must not be unlocked.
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
        // The lock ends before Wake, which takes the device's _output_mutex: CloseIfSilent holds
        // that one while it asks IsPlaying, and the opposite order here could block both threads.
        // _playing is set first, so that a CloseIfSilent coming in between sees the sound and
        // keeps its output open.
        const std::lock_guard<std::mutex> lock(_mutex);
        _playing = true;
        _looping = looping;
    }
    _device.Wake(_block);
    return true;
}

// The sound plays on to the buffer's end, where the mixer stops it and marks the end.
void SoundBuffer::EndLooping()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _looping = false;
}

// The cursor stays where it is, so Play would go on from there. _ended_in_block is not set: a
// sound stopped this way is not announced as one that reached its end.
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

// Needs _mutex held by the caller. The 16-bit sample is put together low byte first, whatever the
// machine's byte order: the bytes 00 80 give -32768.
int SoundBuffer::SampleAt(std::size_t frame, int channel) const
{
    const std::uint8_t *p = _bytes.data() + frame * _format._block_align;
    if (_format._bits_per_sample == 8) return (p[channel] - EightBitMiddle) * EightToSixteen;
    const std::uint8_t *s = p + 2 * channel;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(s[0] | s[1] << 8));
}

// Adds to the sums and never clears them, so the buffers can be mixed one after another into one
// array that the caller has zeroed. A buffer that is not playing adds nothing.
void SoundBuffer::MixInto(std::int32_t *sums, int frames, int out_channels, int out_rate)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    if (PlaysSampleForSample(out_channels, out_rate)) {
        PlaySampleForSample(sums, frames, out_channels);
        return;
    }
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
        // Frames are repeated or skipped, not interpolated. At 11025 into 22050 the phase fills at
        // every second output frame, so each frame is heard twice; at 44100 it fills twice per
        // output frame, and every other frame is skipped.
        while (_phase >= static_cast<std::uint64_t>(out_rate) && _playing) {
            _phase -= static_cast<std::uint64_t>(out_rate);
            ++_passed;
            if (++_frame < total) continue;
            _frame = 0;
            // A looping buffer keeps its phase over the wrap, so its timing does not slip. One
            // that ends clears it, which leaves the sample-for-sample path open to a later Play.
            if (!_looping) {
                _playing = false;
                _phase = 0;
                _device._ended_in_block = true;
            }
        }
    }
}

// Overwrites the output, with silence after the sound's end. On false nothing has been written or
// moved, so the caller can still mix the buffer through the sums.
bool SoundBuffer::CopyInto(std::int16_t *out, int frames, int out_channels, int out_rate)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    if (!PlaysSampleForSample(out_channels, out_rate)) return false;
    PlaySampleForSample(out, frames, out_channels);
    return true;
}

// 16-bit sound at the output's rate, in its channels or mono into stereo (as the player's music
// and effects are written): each output frame takes one frame, and the phase stays 0.
bool SoundBuffer::PlaysSampleForSample(int out_channels, int out_rate) const
{
    return _format._bits_per_sample == 16 &&
           (_format._channels == out_channels || (_format._channels == 1 && out_channels == 2)) &&
           _format._samples_per_sec == static_cast<std::uint32_t>(out_rate) && _phase == 0;
}

// In runs up to the buffer's end: the output's thread, woken for each block of music, mixes it
// several times faster than converting.
template <typename Sample>
void SoundBuffer::PlaySampleForSample(Sample *to, int frames, int out_channels)
{
    // The type of the target picks the work: 16-bit output is overwritten, 32-bit sums are added
    // to.
    const auto put = [](Sample &at, const std::uint8_t *in) {
        const auto sample =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | in[1] << 8));
        if constexpr (std::is_same_v<Sample, std::int16_t>)
            at = sample;
        else
            at += sample;
    };
    const std::size_t total = _bytes.size() / _format._block_align;
    const std::size_t in_channels = _format._channels;
    const auto out_step = static_cast<std::size_t>(out_channels);
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(frames) && _playing) {
        // A run ends at the block's end or the buffer's, whichever is nearer. With 256 frames
        // wanted at frame 900 of 1000, the first run is 100; a looping buffer then gives 156 from
        // its start.
        const std::size_t run = std::min(static_cast<std::size_t>(frames) - done, total - _frame);
        const std::uint8_t *in = _bytes.data() + _frame * _format._block_align;
        Sample *run_to = to + done * out_step;
        if (in_channels == out_step) {
            for (std::size_t k = 0; k < run * in_channels; ++k)
                put(run_to[k], in + 2 * k);
        } else {
            // PlaysSampleForSample lets through only one other shape, mono into stereo, so the
            // same two bytes go to left and right.
            for (std::size_t k = 0; k < run; ++k) {
                put(run_to[2 * k], in + 2 * k);
                put(run_to[2 * k + 1], in + 2 * k);
            }
        }
        done += run;
        _frame += run;
        _passed += run;
        // Short of the buffer's end the run has filled the block, and the loop ends here by its
        // own condition.
        if (_frame < total) continue;
        _frame = 0;
        if (!_looping) {
            _playing = false;
            _device._ended_in_block = true;
        }
    }
    // What a stopped or ended sound leaves of the output must be made silent, as it was not
    // cleared before. In the sums the rest holds other sounds' samples and must stay.
    if constexpr (std::is_same_v<Sample, std::int16_t>)
        std::fill(to + done * out_step, to + static_cast<std::size_t>(frames) * out_step, 0);
}

// ---------------------------------------------------------------------------------------------

SoundDevice::SoundDevice(bool sdl, int streams)
    : _sdl(sdl)
    , _streams(streams)
    , _channels(DefaultChannels)
    , _bits(DefaultBits)
    , _rate(DefaultRate)
{
    for (const OutputBlock block : Blocks) {
        Output &output = OutputOf(block);
        // SDL's callback is handed only the Output, so it needs this way back to the device.
        output._device = this;
        output._block = block;
        output._last_sound = SteadyNow();
        _played_through[static_cast<std::size_t>(block)] = block;
    }
}

SoundDevice::~SoundDevice()
{
    // The outputs go first, since SDL's threads call into this object until they are closed. The
    // quit then pairs with OpenDefault's initialisation; a null device has made none.
    CloseOutputs();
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
    // How many outputs may be open at once is SDL's driver's matter (its dummy takes one, a sound
    // server many): an opening it refuses tells.
    auto device =
        std::unique_ptr<SoundDevice>(new SoundDevice(true, std::numeric_limits<int>::max()));
    // Opened once to learn that there is an output, then closed until something plays.
    if (!device->OpenOutput(OutputBlock::Short, DefaultChannels, DefaultRate)) {
        // Returning destroys the device, and its destructor gives the audio subsystem back.
        tell(false);
        return nullptr;
    }
    // Told before the close, which has to wait for the output's thread, so that whoever waits for
    // the answer gets it sooner.
    tell(true);
    device->CloseOutput(OutputBlock::Short);
    return device;
}

// For a thread that has used SDL, just before it ends. With sdl_loaded set, LoadedSdl cannot
// return null here.
void SoundDevice::EndThread()
{
    if (!sdl_loaded) return;
    const SdlAudio *sdl = LoadedSdl();
    if (sdl->_tls_cleanup != nullptr) sdl->_tls_cleanup();
}

// No thread pulls sound from these outputs: the caller does, with Mix or Render. The argument
// limits how many can be open at once, so 1 behaves like a system that takes a single output.
std::unique_ptr<SoundDevice> SoundDevice::OpenNull(int streams)
{
    return std::unique_ptr<SoundDevice>(new SoundDevice(false, streams));
}

void SoundDevice::OutputCallback(void *output, std::uint8_t *stream, int length)
{
    auto *self = static_cast<Output *>(output);
    // The length is in bytes: 4096 in stereo are 1024 frames. The channel count holds for as long
    // as an output is open, because SetFormat closes the outputs before it changes the count.
    const int frames = length / static_cast<int>(sizeof(std::int16_t)) / self->_device->Channels();
    self->_device->MixBuffers(self, reinterpret_cast<std::int16_t *>(stream), frames);
}

// Callers hold _output_mutex, except OpenDefault, whose device no other thread has yet. The
// channels passed must be those in _channels, by which the callback divides its block. An output
// already open counts as success and keeps its shape.
bool SoundDevice::OpenOutput(OutputBlock block, int channels, int samples_per_sec)
{
    Output &output = OutputOf(block);
    if (output._open) return true;
    if (!_sdl) {
        const auto open = std::count_if(_outputs.begin(), _outputs.end(),
                                        [](const Output &o) { return o._open; });
        if (open >= _streams) {
            XC_DETAIL("cannot open audio output: the system allows %d at once", _streams);
            return false;
        }
        output._open = true;
        return true;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = samples_per_sec;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples =
        static_cast<Uint16>(block == OutputBlock::Long ? LongBlockFrames : ShortBlockFrames);
    wanted.callback = &SoundDevice::OutputCallback;
    wanted.userdata = &output;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to what the hardware takes, so Mix sees our format.
    const SdlAudio &sdl = *LoadedSdl();
    output._id = sdl._open_audio_device(nullptr, 0, &wanted, &obtained, 0);
    if (output._id == 0) {
        XC_DETAIL("cannot open the %s-block audio output: %s", BlockName(block), sdl._get_error());
        return false;
    }
    output._open = true;
    XC_DETAIL("%s-block audio output open: %d frames a block at %d Hz", BlockName(block),
              obtained.samples, obtained.freq);
    // SDL opens a device paused; the callback starts to mix sound only from here.
    sdl._pause_audio_device(output._id, 0);
    return true;
}

// Must not be called with _mutex held: the close waits for the output's thread, which may itself
// be waiting for that mutex in MixBuffers.
void SoundDevice::CloseOutput(OutputBlock block)
{
    Output &output = OutputOf(block);
    if (!output._open) return;
    // Returns only when the output's thread is out of Mix.
    if (output._id != 0) LoadedSdl()->_close_audio_device(output._id);
    output._id = 0;
    output._open = false;
    XC_DETAIL("%s-block audio output closed", BlockName(block));
}

void SoundDevice::CloseOutputs()
{
    for (const OutputBlock block : Blocks)
        CloseOutput(block);
}

// The bits are checked and recorded, but an output opens with 16-bit samples whatever they say.
bool SoundDevice::SetFormat(int channels, int bits, int samples_per_sec)
{
    if (!IsPlayableShape(channels, bits, samples_per_sec)) return false;
    const std::lock_guard<std::mutex> lock(_output_mutex);
    // Noted before the close, which would lose which outputs to bring back.
    std::vector<OutputBlock> open;
    for (const OutputBlock block : Blocks)
        if (OutputOf(block)._open) open.push_back(block);
    if ((channels == _channels && samples_per_sec == _rate) || open.empty()) {
        // Closed outputs open in the new shape when something plays.
        _channels = channels;
        _rate = samples_per_sec;
        _bits = bits;
        return true;
    }
    CloseOutputs();
    const int old_channels = _channels;
    const int old_rate = _rate;
    _channels = channels;
    _rate = samples_per_sec;
    // Stops at the first output that fails, so one may already be open in the new shape; that is
    // why both are closed again before the old shape returns.
    const bool reopened = std::all_of(open.begin(), open.end(), [&](OutputBlock block) {
        return OpenOutput(block, channels, samples_per_sec);
    });
    if (reopened) {
        _bits = bits;
        return true;
    }
    // Both outputs keep one shape, the old one.
    CloseOutputs();
    _channels = old_channels;
    _rate = old_rate;
    for (const OutputBlock block : open)
        if (!OpenOutput(block, old_channels, old_rate)) XC_DETAIL("audio output lost");
    return false;
}

std::unique_ptr<SoundBuffer> SoundDevice::CreateBuffer(const WaveFormat &format, std::size_t size,
                                                       OutputBlock block)
{
    // Less than one frame would be cut to an empty buffer below: with 4-byte frames 1003 bytes
    // become 1000, but 3 would become 0 and leave the cursor no frame to stand on.
    if (!format.IsPlayablePcm() || size < format._block_align) return nullptr;
    // Whole frames only, so the cursor never stands inside one.
    size -= size % format._block_align;
    auto buffer = std::unique_ptr<SoundBuffer>(new SoundBuffer(*this, format, size, block));
    const std::lock_guard<std::mutex> lock(_mutex);
    // The device only borrows the pointer. The caller owns the buffer, whose destructor takes it
    // off this list.
    _buffers.push_back(buffer.get());
    return buffer;
}

void SoundDevice::Unregister(SoundBuffer *buffer)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _buffers.erase(std::remove(_buffers.begin(), _buffers.end(), buffer), _buffers.end());
}

void SoundDevice::Wake(OutputBlock block)
{
    const std::lock_guard<std::mutex> lock(_output_mutex);
    std::atomic<OutputBlock> &through = _played_through[static_cast<std::size_t>(block)];
    Output &current = OutputOf(through);
    // The route may lead to the other block's output from an earlier Wake; while that one is open
    // it is used again without trying the own one. The new time holds off CloseIfSilent.
    if (current._open) {
        current._last_sound = SteadyNow();
        return;
    }
    if (OpenOutput(block, _channels, _rate)) {
        through = block;
        OutputOf(block)._last_sound = SteadyNow();
        return;
    }
    // A system that takes one output at a time: the other one, open or opened now, plays these
    // buffers too (an effect then starts up to a long block late, but it is heard).
    const OutputBlock other = OtherBlock(block);
    // Succeeds at once when the other output is already open, so this covers both cases.
    if (OpenOutput(other, _channels, _rate)) {
        through = other;
        OutputOf(other)._last_sound = SteadyNow();
        XC_DETAIL("the %s-block sounds play through the %s-block audio output", BlockName(block),
                  BlockName(other));
        return;
    }
    XC_DETAIL("audio output not reopened");
}

// Takes _output_mutex, then _mutex, then each buffer's own through IsPlaying. Code that needs more
// than one of them must keep this order.
void SoundDevice::CloseIfSilent(std::chrono::milliseconds quiet)
{
    const std::lock_guard<std::mutex> lock(_output_mutex);
    const std::int64_t quiet_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(quiet).count();
    for (const OutputBlock block : Blocks) {
        Output &output = OutputOf(block);
        if (!output._open) continue;
        {
            // Held only for the search and released before CloseOutput, which waits for a thread
            // that may want it.
            const std::lock_guard<std::mutex> buffers(_mutex);
            const bool playing =
                std::any_of(_buffers.begin(), _buffers.end(), [this, block](const SoundBuffer *b) {
                    return PlayedThrough(b->Block()) == block && b->IsPlaying();
                });
            if (playing) continue;
        }
        if (SteadyNow() - output._last_sound < quiet_ns) continue;
        CloseOutput(block);
        // Sounds that went through it try their own output again when they next play.
        for (const OutputBlock own : Blocks) {
            std::atomic<OutputBlock> &through = _played_through[static_cast<std::size_t>(own)];
            // If the short sounds went through the long output and that one closes, their route
            // returns to the short output, which the next Wake tries first.
            if (through == block) through = own;
        }
    }
}

bool SoundDevice::IsOutputOpen() const
{
    const std::lock_guard<std::mutex> lock(_output_mutex);
    return std::any_of(_outputs.begin(), _outputs.end(), [](const Output &o) { return o._open; });
}

bool SoundDevice::IsOutputOpen(OutputBlock output) const
{
    const std::lock_guard<std::mutex> lock(_output_mutex);
    return OutputOf(output)._open;
}

// The routes are atomic because the mixer reads them on an output's thread without _output_mutex,
// under which Wake changes them.
OutputBlock SoundDevice::PlayedThrough(OutputBlock block) const
{
    return _played_through[static_cast<std::size_t>(block)];
}

// The hearer runs on the output's thread, and a close waits for that thread with _output_mutex
// held. It must therefore not call what takes that mutex, such as a buffer's Play. A call already
// copied out by the mixer can still come after a replacement.
void SoundDevice::SetEndHeard(std::function<void()> heard)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _end_heard = std::move(heard);
}

void SoundDevice::MixBuffers(const Output *output, std::int16_t *out, int frames)
{
    if (frames <= 0) return;
    std::function<void()> heard;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        MixHeldBuffers(output, out, frames);
        // Reading clears the mark, so several sounds that end in one block bring a single call.
        if (std::exchange(_ended_in_block, false)) heard = _end_heard;
    }
    // Unlocked: the hearer takes locks of its own, held elsewhere around calls into the device.
    if (heard) heard();
}

// The caller holds _mutex, which keeps the buffer list and the shared sums steady. A null output
// means the sounds of both outputs mixed together.
void SoundDevice::MixHeldBuffers(const Output *output, std::int16_t *out, int frames)
{
    const std::size_t samples = static_cast<std::size_t>(frames) * _channels;
    const auto heard = [this, output](const SoundBuffer *buffer) {
        return output == nullptr || PlayedThrough(buffer->Block()) == output->_block;
    };
    std::array<bool, OutputCount> playing{};
    SoundBuffer *alone = nullptr;
    int playing_count = 0;
    for (SoundBuffer *buffer : _buffers) {
        if (!heard(buffer) || !buffer->IsPlaying()) continue;
        playing[static_cast<std::size_t>(PlayedThrough(buffer->Block()))] = true;
        alone = buffer;
        ++playing_count;
    }
    // The time is renewed with each block that has a playing sound, so the quiet time counts from
    // the last of them.
    const std::int64_t now = SteadyNow();
    for (const OutputBlock block : Blocks)
        if (playing[static_cast<std::size_t>(block)]) OutputOf(block)._last_sound = now;
    // One sound alone played sample for sample (the music, mostly) is written straight out: the
    // thread woken for its block touches half the memory it would through the sums.
    if (playing_count == 1 && alone->CopyInto(out, frames, _channels, _rate)) return;
    _sums.assign(samples, 0);
    for (SoundBuffer *buffer : _buffers)
        if (heard(buffer)) buffer->MixInto(_sums.data(), frames, _channels, _rate);
    constexpr std::int32_t Low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t High = std::numeric_limits<std::int16_t>::max();
    // Clamped once, after all sounds are added: 30000 + 10000 gives 32767, while 30000 + 10000 -
    // 20000 still gives the exact 20000.
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(_sums[i], Low, High));
}

void SoundDevice::Mix(std::int16_t *out, int frames)
{
    MixBuffers(nullptr, out, frames);
}

void SoundDevice::Mix(OutputBlock output, std::int16_t *out, int frames)
{
    MixBuffers(&OutputOf(output), out, frames);
}

// Moves the cursors and reports ends just as an output's own block would. A negative count gives
// an empty result; unclamped, it would turn into a huge size.
std::vector<std::int16_t> SoundDevice::Render(int frames)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(std::max(frames, 0)) * _channels);
    Mix(out.data(), frames);
    return out;
}

std::vector<std::int16_t> SoundDevice::Render(OutputBlock output, int frames)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(std::max(frames, 0)) * _channels);
    Mix(output, out.data(), frames);
    return out;
}
