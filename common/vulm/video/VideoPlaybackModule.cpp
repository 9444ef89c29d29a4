// The film player of the intro video on the media libraries, built as a module of its own that
// the video dialog loads when a film first plays (see VideoPlayback.h).

#include "common/vulm/lib/VideoPlayback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>
#include <QVideoWidget>

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define XC_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define XC_LEAK_CHECK_AT_EXIT 1
#endif
#endif
#if defined(XC_LEAK_CHECK_AT_EXIT)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Qt's sound engine (6.4) closes its connection to the sound server at exit without taking the
// lock of its own loop, whose thread is still running: once a film had played its sound, some
// exits in a few hundred aborted or crashed inside the sound library. So the process then ends
// before the libraries' exit-time teardown, with the status it exits with. Nothing of the game
// waits for that teardown: its settings and logs are written as they change.
void EndBeforeLibraryTeardown(int status, void * /*unused*/)
{
#if defined(XC_LEAK_CHECK_AT_EXIT)
    __lsan_do_leak_check(); // the leak check would otherwise run after this, never
#endif
    std::fflush(nullptr);
    std::_Exit(status);
}

// Run at exit before every handler the libraries registered until now, the sound engine's among
// them: handlers run in the reverse order of their registering. This module stays loaded for the
// process, so the handler does too.
void EndBeforeLibraryTeardownAtExit()
{
    static const bool registered = on_exit(EndBeforeLibraryTeardown, nullptr) == 0;
    (void)registered;
}

class MediaPlayback final : public VideoPlayback
{
public:
    MediaPlayback(QWidget *dialog, const QString &file, const VideoPlayback::Reports &reports)
        : _window(new QVideoWidget(dialog))
        , _player(new QMediaPlayer(dialog))
        , _audio(nullptr)
    {
        _window->setAttribute(Qt::WA_TransparentForMouseEvents);
        _player->setVideoOutput(_window);
        // The film's sound, to the default device. Without one the film plays silent: the
        // player is given no output, since the decoder would write to a sink that never opened.
        if (!QMediaDevices::defaultAudioOutput().isNull()) {
            _audio = new QAudioOutput(dialog);
            _player->setAudioOutput(_audio);
        }
        // Each report holds its own copy of the dialog's function: a report still queued when
        // this player is gone reaches the dialog alone, never this object.
        QObject::connect(
            _window->videoSink(), &QVideoSink::videoSizeChanged, dialog,
            [size_known = reports._size_known] { size_known(); }, Qt::QueuedConnection);
        QObject::connect(
            _player, &QMediaPlayer::mediaStatusChanged, dialog,
            [reports](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    reports._ended();
                else if (status == QMediaPlayer::InvalidMedia)
                    reports._failed();
                else if (status == QMediaPlayer::LoadedMedia)
                    reports._size_known();
            },
            Qt::QueuedConnection);
        QObject::connect(
            _player, &QMediaPlayer::errorOccurred, dialog, [failed = reports._failed] { failed(); },
            Qt::QueuedConnection);
        _player->setSource(QUrl::fromLocalFile(file));
        _player->play();
    }

    ~MediaPlayback() override
    {
        _player->stop();
        delete _window;
        delete _player;
        // After the film's sound has been played, when the sound engine is surely made.
        if (_audio != nullptr) EndBeforeLibraryTeardownAtExit();
        delete _audio;
    }

    MediaPlayback(const MediaPlayback &) = delete;
    MediaPlayback &operator=(const MediaPlayback &) = delete;

    QVideoWidget *Window() const override { return _window; }
    QMediaPlayer *Player() const override { return _player; }

    QSize FilmSize() const override
    {
        QSize size = _window->videoSink()->videoSize();
        if (size.isEmpty()) size = _player->metaData().value(QMediaMetaData::Resolution).toSize();
        return size;
    }

    void FitWindow(QSize size) override { _window->setGeometry(0, 0, size.width(), size.height()); }

    bool HasSoundOutput() const override { return _audio != nullptr; }

private:
    QVideoWidget *_window;
    QMediaPlayer *_player;
    QAudioOutput *_audio; // the film's sound, to the default output device; null without one
};

} // namespace

extern "C" __attribute__((visibility("default"))) VideoPlayback *
XcStartVideoPlayback(QWidget *dialog, const QString &file, const VideoPlayback::Reports &reports)
{
    return new MediaPlayback(dialog, file, reports);
}

// The entry's type is the one the dialog looks it up by.
static_assert(std::is_same_v<decltype(&XcStartVideoPlayback), StartVideoPlaybackFunction>);
