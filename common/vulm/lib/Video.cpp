// Plays the intro video in a dialog of its own, which closes when the film ends or cannot play.

#include "common/vulm/lib/Video.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/SmartDialog.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QUrl>
#include <QVideoSink>
#include <QVideoWidget>

namespace {

constexpr int MillisecondsPerSecond = 1000;

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

XCVideo::XCVideo(const char *template_name, QWidget *parent, const char *video_file,
                 const XCPalette *palette, int minimum_seconds)
    : QDialog(parent, Qt::FramelessWindowHint)
    , _video_file(video_file)
    , _video_window(nullptr)
    , _palette(palette)
    , _centre(-1, -1)
    , _minimum_seconds(minimum_seconds)
    , _player(nullptr)
    , _audio(nullptr)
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
        XC_DETAIL("video %s cannot be opened", name);
        PostClose();
    } else {
        // The film is decoded by the FFmpeg backend unless the environment asks for another.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        _video_window = new QVideoWidget(this);
        _video_window->setAttribute(Qt::WA_TransparentForMouseEvents);
        _player = new QMediaPlayer(this);
        _player->setVideoOutput(_video_window);
        // The film's sound, to the default device. Without one the film plays silent: the
        // player is given no output, since the decoder would write to a sink that never opened.
        if (!QMediaDevices::defaultAudioOutput().isNull()) {
            _audio = new QAudioOutput(this);
            _player->setAudioOutput(_audio);
        } else {
            XC_DETAIL("no audio device: the film plays without sound");
        }
        // Queued: the player reports from inside its own locks, where asking it back would
        // deadlock; the video window's reports are posted messages anyway.
        connect(
            _video_window->videoSink(), &QVideoSink::videoSizeChanged, this,
            [this] { CentreVideo(); }, Qt::QueuedConnection);
        connect(
            _player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    OnMciNotifyMode(MciModeStop);
                else if (status == QMediaPlayer::InvalidMedia)
                    OnMciNotifyMode(MciModeNotReady);
                else if (status == QMediaPlayer::LoadedMedia)
                    CentreVideo();
            },
            Qt::QueuedConnection);
        connect(
            _player, &QMediaPlayer::errorOccurred, this,
            [this] { OnMciNotifyMode(MciModeNotReady); }, Qt::QueuedConnection);
        _player->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
        _player->play();
    }
    if (_minimum_seconds > 0) _timer_id = startTimer(_minimum_seconds * MillisecondsPerSecond);
    return true;
}

void XCVideo::CentreVideo()
{
    QSize size;
    if (_video_window != nullptr) size = _video_window->videoSink()->videoSize();
    if (size.isEmpty() && _player != nullptr)
        size = _player->metaData().value(QMediaMetaData::Resolution).toSize();
    CentreVideo(size);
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
    if (_video_window != nullptr) _video_window->setGeometry(0, 0, size.width(), size.height());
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
    if (_player != nullptr) grabMouse();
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
    if (_player != nullptr) _player->stop();
    delete _video_window;
    _video_window = nullptr;
    delete _player;
    _player = nullptr;
    delete _audio;
    _audio = nullptr;
}
