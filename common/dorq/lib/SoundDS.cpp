// Plays the game's sounds and music from their wave files, each streamed into its own buffer, and
// tells the window when one ends.

#include "common/dorq/lib/SoundDS.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/PostedMessage.h"

#include <QCoreApplication>
#include <QThread>

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::chrono::milliseconds OutputQuietTime{1000};


constexpr int PrimaryChannels = 2;
constexpr int PrimaryBits = 16;
constexpr int PrimaryRate = 22050;
constexpr int SoundErrorId = 800;
constexpr std::uint8_t EightBitSilence = 0x80;

void PostNotify(std::unique_ptr<SoundNotify> notify)
{
    if (notify == nullptr || notify->_window == nullptr) return;
    QCoreApplication::postEvent(
        notify->_window, new PostedMessage(notify->_message, notify->_wparam, notify->_lparam));
}

// A refill-thread failure, carried to the window's thread to be shown there.
class ErrorBoxEvent : public QEvent
{
public:
    explicit ErrorBoxEvent(std::string text)
        : QEvent(static_cast<QEvent::Type>(XCSoundDS::ErrorBoxMessage))
        , _text(std::move(text))
    {}
    std::string _text;
};

} // namespace

struct XCSoundDS::SoundStream
{
    std::unique_ptr<SoundBuffer> _buffer;
    WaveFile _wave;
    std::size_t _write = 0;
    // How far the play cursor had gone at the last fill; none before the first.
    std::optional<std::uint64_t> _passed_at_fill;
    int _id = 0;
    std::unique_ptr<SoundNotify> _notify;
    bool _notify_at_end_of_data = false;
    // The refill reads into this first and copies it in under the buffer's lock, which also
    // holds off the mixer: a slow read must not hold up the sound of every other buffer.
    std::vector<std::uint8_t> _spare;
};

XCSoundDS::XCSoundDS(int buffer_seconds, int refill_seconds, QWidget *parent, Setup setup)
    : QWidget(parent)
    , _buffer_seconds(buffer_seconds)
    , _refill_seconds(refill_seconds)
    , _next_id(1)
    , _stop_signalled(false)
    , _setup(std::move(setup))
{
    XC_TRACE(TraceConstructor);
    hide();
}

XCSoundDS::~XCSoundDS()
{
    XC_TRACE(TraceConstructor);
    {
        const std::lock_guard<std::mutex> lock(_stop_mutex);
        _stop_signalled = true;
    }
    _stop_event.notify_all();
    if (_thread.joinable()) _thread.join();
    // Notifications die with their streams, unposted.
    {
        const std::lock_guard<std::mutex> lock(_lock);
        _streams.clear();
    }
    _ds.reset();
}

void XCSoundDS::BeginOpen()
{
    XC_TRACE(TraceLevel);
    if (_ds != nullptr || _opening.valid()) return;
    auto verdict = std::make_shared<std::promise<bool>>();
    _opened = verdict->get_future();
    _opening = std::async(std::launch::async, [open = _setup._open_device, verdict] {
        bool told = false;
        const auto tell = [&told, &verdict](bool opened) {
            if (told) return;
            told = true;
            verdict->set_value(opened);
        };
        std::unique_ptr<SoundDevice> device = open ? open() : SoundDevice::OpenDefault(tell);
        tell(device != nullptr);
        SoundDevice::EndThread();
        return device;
    });
}

int XCSoundDS::OnCreate()
{
    XC_TRACE(TraceLevel);
    if (_opened.valid()) {
        const bool opened = _opened.get();
        // The window needs only to know that there is an output: the thread still closes the
        // trial output, which waits for SDL's output thread, and the device is taken when first
        // used.
        if (opened && _opening.valid()) {
            _format_when_taken = true;
            return 0;
        }
        (void)OpenedDevice();
    } else {
        TakeDevice(_setup._open_device ? _setup._open_device() : SoundDevice::OpenDefault());
    }
    if (_ds == nullptr) {
        ReportError("Failure to create Direct Sound object");
        return 0;
    }
    SetFormat(PrimaryChannels, PrimaryBits, PrimaryRate);
    // The refill thread starts with the first sound: with sound and music off there is none.
    return 0;
}

SoundDevice *XCSoundDS::OpenedDevice()
{
    if (_opening.valid()) {
        TakeDevice(_opening.get());
        if (_format_when_taken && _ds != nullptr) {
            _format_when_taken = false;
            SetFormat(PrimaryChannels, PrimaryBits, PrimaryRate);
        }
    }
    return _ds.get();
}

void XCSoundDS::TakeDevice(std::unique_ptr<SoundDevice> device)
{
    _ds = std::move(device);
    if (_ds == nullptr) return;
    // The sound's end is then noticed within a block of it, not up to a refill period later
    // (a splash waits for its sound's end, the music's next piece for the last one's).
    _ds->SetEndHeard([this] {
        {
            const std::lock_guard<std::mutex> lock(_stop_mutex);
            _end_heard = true;
        }
        _stop_event.notify_all();
    });
}

bool XCSoundDS::SetFormat(int channels, int bits, int samples_per_sec)
{
    XC_TRACE(TraceLevel);
    if (OpenedDevice() == nullptr) {
        ReportError("Error creating primary sound buffer");
        return false;
    }
    if (!_ds->SetFormat(channels, bits, samples_per_sec)) {
        ReportError("Error setting format of primary sound buffer");
        return false;
    }
    return true;
}

int XCSoundDS::Play(const char *file, std::unique_ptr<SoundNotify> notify,
                    bool notify_at_end_of_data, OutputBlock block)
{
    XC_TRACE(TraceLevel);
    if (OpenedDevice() == nullptr) return 0;
    auto stream = std::make_unique<SoundStream>();
    const unsigned opened = _setup._open_file ? stream->_wave.OpenStream(_setup._open_file(file))
                                              : stream->_wave.Open(file);
    if (opened != 0) return 0;
    const WaveFormat &format = *stream->_wave.Format();
    // Only what the mixer can play: a compressed or odd-shaped file would be played as noise.
    if (!format.IsPlayablePcm()) return 0;
    const std::size_t size = static_cast<std::size_t>(_buffer_seconds) * format._avg_bytes_per_sec;
    stream->_buffer = _ds->CreateBuffer(format, size, block);
    if (stream->_buffer == nullptr || !stream->_buffer->SetCurrentPosition(0)) return 0;
    stream->_notify = std::move(notify);
    stream->_notify_at_end_of_data = notify_at_end_of_data;
    const bool looping = stream->_wave.BytesLeft() > stream->_buffer->Size();
    if (!FillBuffer(*stream) || !stream->_buffer->Play(looping)) {
        stream->_buffer->Stop();
        return 0;
    }
    if (_setup._refill_thread && !_thread.joinable())
        _thread = std::thread(&XCSoundDS::RefillLoop, this);
    const std::lock_guard<std::mutex> lock(_lock);
    stream->_id = _next_id;
    _streams.push_back(std::move(stream));
    return _next_id++;
}

bool XCSoundDS::Stop(int id)
{
    XC_TRACE(TraceLevel);
    const std::lock_guard<std::mutex> lock(_lock);
    const auto found = std::find_if(_streams.begin(), _streams.end(),
                                    [id](const auto &stream) { return stream->_id == id; });
    if (found == _streams.end()) return false;
    (*found)->_buffer->Stop();
    _streams.erase(found);
    return true;
}

bool XCSoundDS::IsPlaying(int id)
{
    const std::lock_guard<std::mutex> lock(_lock);
    return std::any_of(_streams.begin(), _streams.end(),
                       [id](const auto &stream) { return stream->_id == id; });
}

bool XCSoundDS::FillBuffer(SoundStream &stream)
{
    SoundBuffer &buffer = *stream._buffer;
    const SoundBuffer::Progress progress = buffer.PlayProgress();
    // A cursor that has not moved since the last fill (its output has not mixed yet: a long
    // block comes three quarters of a second apart) leaves nothing to refill. Taken for a whole
    // pass, the refill would write over the part still to be played.
    if (stream._passed_at_fill == progress._passed) return true;
    stream._passed_at_fill = progress._passed;
    const std::size_t play = progress._play;
    const std::size_t size = buffer.Size();
    const std::size_t bytes =
        stream._write < play ? play - stream._write : play + size - stream._write;
    // The region in two parts when it runs over the buffer's end, as the lock will hand it out.
    const std::size_t first_bytes = std::min(bytes, size - stream._write);
    const std::size_t second_bytes = bytes - first_bytes;
    const std::uint8_t silence = buffer.Format()._bits_per_sample == 8 ? EightBitSilence : 0;
    std::vector<std::uint8_t> &spare = stream._spare;
    spare.resize(bytes);
    std::size_t first = 0;
    if (stream._wave.Read(first_bytes, spare.data(), first) != 0) {
        ReportError("Error reading from wave file");
        return false;
    }
    std::fill(spare.begin() + static_cast<std::ptrdiff_t>(first),
              spare.begin() + static_cast<std::ptrdiff_t>(first_bytes), silence);
    bool data_ended = false;
    if (second_bytes > 0) {
        std::size_t second = 0;
        if (stream._wave.Read(second_bytes, spare.data() + first_bytes, second) != 0) {
            ReportError("Error reading from wave file");
            return false;
        }
        std::fill(spare.begin() + static_cast<std::ptrdiff_t>(first_bytes + second), spare.end(),
                  silence);
        data_ended = second == 0;
    } else if (play == 0) {
        // The region ends exactly at the buffer's end: everything still to play lies in the
        // coming pass, so once the file has run short here the buffer may stop at its end.
        data_ended = first < first_bytes;
    }
    SoundBuffer::Region region;
    if (!buffer.Lock(stream._write, bytes, region)) {
        ReportError("Failure to lock Direct Sound buffer");
        return false;
    }
    std::copy(spare.begin(), spare.begin() + static_cast<std::ptrdiff_t>(region._first_bytes),
              region._first);
    if (region._second != nullptr)
        std::copy(spare.begin() + static_cast<std::ptrdiff_t>(region._first_bytes), spare.end(),
                  region._second);
    if (!buffer.Unlock(region)) {
        ReportError("Error unlocking Direct Sound buffer");
        return false;
    }
    if (first == 0 && stream._notify_at_end_of_data) PostNotify(std::move(stream._notify));
    if (data_ended) buffer.EndLooping();
    stream._write = (stream._write + bytes) % size;
    return true;
}

void XCSoundDS::RefillAll()
{
    XC_TRACE(TraceFrequent);
    const std::lock_guard<std::mutex> lock(_lock);
    for (auto it = _streams.begin(); it != _streams.end();) {
        SoundStream &stream = **it;
        if (stream._buffer->IsPlaying() && FillBuffer(stream)) {
            ++it;
            continue;
        }
        stream._buffer->Stop();
        std::unique_ptr<SoundNotify> notify = std::move(stream._notify);
        it = _streams.erase(it);
        PostNotify(std::move(notify));
    }
}

void XCSoundDS::RefillLoop()
{
    // Ends are heard from the output at once, so only the top-up waits for the time-out, and it
    // has the rest of the buffer to spare: the time-out may come up to half a period late, so
    // that the system wakes this thread together with others (the music's output, the blink)
    // rather than on its own. Each wake-up of its own costs more than the refill's work.
    const auto slack = std::chrono::nanoseconds(std::chrono::seconds(_refill_seconds)) / 2;
    if (prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack.count())) != 0)
        XC_DETAIL("refill thread: timer slack not set");
    std::unique_lock<std::mutex> lock(_stop_mutex);
    const auto period = std::chrono::seconds(_refill_seconds);
    for (;;) {
        _stop_event.wait_for(lock, period, [this] { return _stop_signalled || _end_heard; });
        if (_stop_signalled) break;
        _end_heard = false;
        lock.unlock();
        RefillAll();
        // The output closes after a second of silence; the next sound opens it again.
        _ds->CloseIfSilent(OutputQuietTime);
        lock.lock();
    }
}

void XCSoundDS::ReportError(const char *text)
{
    if (QThread::currentThread() == thread()) {
        XC_LOG(LogToErrorLog, true, LogError, SoundErrorId, "%s", text);
        return;
    }
    // A message box belongs to the window's thread; the refill thread only logs and asks.
    XC_LOG(LogToErrorLog, false, LogError, SoundErrorId, "%s", text);
    QCoreApplication::postEvent(this, new ErrorBoxEvent(text));
}

bool XCSoundDS::event(QEvent *event)
{
    if (event->type() != static_cast<QEvent::Type>(ErrorBoxMessage)) return QWidget::event(event);
    if (!_in_test)
        ShowMessageBox(static_cast<ErrorBoxEvent *>(event)->_text.c_str(), SeverityName(LogError),
                       MB_OK);
    return true;
}
