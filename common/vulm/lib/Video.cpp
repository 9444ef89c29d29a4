// Plays the intro video in a dialog of its own, which closes when the film ends or cannot play.

#include "common/vulm/lib/Video.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/SmartDialog.h"
#include "common/vulm/lib/VideoPlayback.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include <dlfcn.h>

namespace {

constexpr int MillisecondsPerSecond = 1000;
constexpr const char *VideoModuleName = "libzrkvideo.so";

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The video module's entry, loaded at the first film and kept for the process; null when the
// module cannot be loaded. It lies beside the program, or in the build's own folder for the
// tests and benchmarks built beside it.
StartVideoPlaybackFunction VideoModuleEntry()
{
    static const StartVideoPlaybackFunction entry = []() -> StartVideoPlaybackFunction {
        const QString folders[] = {QCoreApplication::applicationDirPath(),
                                   QStringLiteral(XC_VIDEO_MODULE_DIR)};
        for (const QString &folder : folders) {
            const QString path = folder + "/" + VideoModuleName;
            if (!QFileInfo::exists(path)) continue;
            void *module = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr) {
                XC_DETAIL("video module %s: %s", path.toLocal8Bit().constData(), dlerror());
                continue;
            }
            if (auto *start = reinterpret_cast<StartVideoPlaybackFunction>(
                    dlsym(module, StartVideoPlaybackName)))
                return start;
        }
        XC_DETAIL("no video module %s", VideoModuleName);
        return nullptr;
    }();
    return entry;
}

} // namespace

XCVideo::XCVideo(const char *template_name, QWidget *parent, const char *video_file,
                 const XCPalette *palette, int minimum_seconds)
    : QDialog(parent, Qt::FramelessWindowHint)
    , _video_file(video_file)
    , _palette(palette)
    , _centre(-1, -1)
    , _minimum_seconds(minimum_seconds)
    , _timer_id(0)
{
    XC_TRACE(TraceConstructor);
    setObjectName(template_name);
}

XCVideo::~XCVideo()
{
    OnDestroy();
}

void XCVideo::SetPosition(QPoint centre)
{
    _centre = centre;
}

bool XCVideo::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    // The picture is drawn in true colour; a palette has nothing to map.
    (void)_palette;
    const char *name = _video_file == nullptr ? "" : _video_file;
    const QFileInfo file(QString::fromStdString(RealPath(name)));
    if (name[0] == '\0' || !file.isFile()) {
        XC_DETAIL("video %s cannot be opened", ShownPath(name).c_str());
        PostClose();
    } else {
        // The film is decoded by the FFmpeg backend unless the environment asks for another.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        const StartVideoPlaybackFunction start = VideoModuleEntry();
        VideoPlayback::Reports reports;
        reports._size_known = [this] { CentreVideo(); };
        reports._ended = [this] { OnMciNotifyMode(MciModeStop); };
        reports._failed = [this] { OnMciNotifyMode(MciModeNotReady); };
        if (start != nullptr) _playback.reset(start(this, file.absoluteFilePath(), reports));
        if (_playback == nullptr) {
            // Without the player the film cannot play: closed as a film that cannot start.
            PostClose();
        } else if (!_playback->HasSoundOutput()) {
            XC_DETAIL("no audio device: the film plays without sound");
        }
    }
    if (_minimum_seconds > 0) _timer_id = startTimer(_minimum_seconds * MillisecondsPerSecond);
    return true;
}

void XCVideo::CentreVideo()
{
    CentreVideo(_playback != nullptr ? _playback->FilmSize() : QSize());
}

void XCVideo::CentreVideo(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0) {
        PostClose();
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect();
    const int x = _centre.x() == -1 ? area.width() / 2 : _centre.x();
    const int y = _centre.y() == -1 ? area.height() / 2 : _centre.y();
    setGeometry(x - size.width() / 2, y - size.height() / 2, size.width(), size.height());
    if (_playback != nullptr) _playback->FitWindow(size);
}

QVideoWidget *XCVideo::VideoWindow() const
{
    return _playback != nullptr ? _playback->Window() : nullptr;
}

QMediaPlayer *XCVideo::Player() const
{
    return _playback != nullptr ? _playback->Player() : nullptr;
}

int XCVideo::OnMciNotifyMode(int mode)
{
    if (mode == MciModeStop || mode == MciModeNotReady) PostClose();
    return 0;
}

void XCVideo::OnTimer()
{
    _minimum_seconds = 0;
    if (_timer_id != 0) killTimer(_timer_id);
    _timer_id = 0;
}

int XCVideo::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

void XCVideo::accept()
{
    if (_minimum_seconds == 0) QDialog::accept();
}

void XCVideo::done(int result)
{
    OnDestroy();
    QDialog::done(result);
}

void XCVideo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void XCVideo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A click anywhere, also on the curtain around the film, counts as a click on the film.
    if (_playback != nullptr) grabMouse();
}

void XCVideo::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && _minimum_seconds == 0) PostClose();
}

void XCVideo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && _minimum_seconds > 0) return;
    if (IsEnter(event->key())) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void XCVideo::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && _minimum_seconds > 0) return;
    QDialog::keyReleaseEvent(event);
}

void XCVideo::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == _timer_id)
        OnTimer();
    else
        QDialog::timerEvent(event);
}

void XCVideo::PostClose()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void XCVideo::OnDestroy()
{
    if (QWidget::mouseGrabber() == this) releaseMouse();
    _playback.reset();
}
