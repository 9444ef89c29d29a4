// Shows the splash picture over the whole screen while its sound plays, until a key, a click or the
// time-out.

#include "common/dorq/lib/SplashDS.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/SoundDS.h"
#include "common/platform/Dc.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/Dib.h"
#include "common/vulm/lib/SmartDialog.h"
#include "common/vulm/lib/Xc.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace {

// The dialog follows a fixed path: Init loads the picture, OnInitDialog covers the primary screen
// or cancels when there is no picture, and the first paintEvent starts the sound or, failing that,
// the timer. A key or a left click ends it as accepted; the sound's end, the time-out and a
// missing picture end it as rejected. These endings all pass through done, which marks the dialog
// ended and has OnDestroy stop the sound and the timer.
constexpr int NotFoundId = 100;
constexpr int CaptionMargin = 10;
constexpr int CaptionLift = 3;

} // namespace

XCSplashDS::XCSplashDS(const char *sound_file, const char *picture_file, XCSoundDS *player,
                       int timeout_ms)
    : QDialog(nullptr, Qt::FramelessWindowHint)
{
    XC_TRACE(TraceConstructor);
    Init(sound_file, picture_file, player, timeout_ms);
}

XCSplashDS::XCSplashDS(const char *template_name, QWidget *parent, const char *sound_file,
                       const char *picture_file, XCSoundDS *player, int timeout_ms)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    XC_TRACE(TraceConstructor);
    setObjectName(template_name);
    Init(sound_file, picture_file, player, timeout_ms);
}

XCSplashDS::~XCSplashDS()
{
    OnDestroy();
}

// Only the pointers are kept: the sound file's name must live until the first paint, the player
// until OnDestroy has run. _picture stays null when the file is missing or holds an empty picture,
// and OnInitDialog then cancels the splash.
void XCSplashDS::Init(const char *sound_file, const char *picture_file, XCSoundDS *player,
                      int timeout_ms)
{
    XC_TRACE(TraceLevel);
    _sound_file = sound_file;
    _player = player;
    _play_id = 0;
    _timeout = timeout_ms;
    _first_paint = true;
    _caption = nullptr;
    _timer_id = 0;
    _ended = false;
    _destroyed = false;
    if (picture_file != nullptr && FileExists(picture_file)) {
        auto picture = std::make_unique<Dib>(picture_file);
        if (!picture->IsEmpty()) {
            _palette = XcDibPalette(*picture, 0);
            _picture = std::move(picture);
        }
        return;
    }
    XC_LOG(LogToEngineLog, false, LogNotice, NotFoundId, "in %s(), %s not found",
           "XCSplashDS::Init", picture_file == nullptr ? "" : ShownPath(picture_file).c_str());
}

void XCSplashDS::SetCaption(const char *text)
{
    _caption = text;
}

// Returns true even for a cancelled splash, so DoModal and Create look at _ended instead, which
// reject sets through done.
bool XCSplashDS::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    if (_picture == nullptr) {
        reject();
        return true;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) setGeometry(screen->geometry());
    return true;
}

int XCSplashDS::DoModal()
{
    OnInitDialog();
    if (_ended) return result();
    return RunModal(*this);
}

void XCSplashDS::Create()
{
    OnInitDialog();
    if (!_ended) show();
}

void XCSplashDS::done(int result)
{
    _ended = true;
    OnDestroy();
    QDialog::done(result);
}

bool XCSplashDS::event(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(SoundEndMessage)) {
        reject();
        return true;
    }
    return QDialog::event(event);
}

void XCSplashDS::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (_picture == nullptr) return;
    OnPaint(painter);
    if (_first_paint) {
        // Cleared before the call, so that a paint arriving while the sound is being started
        // cannot start it twice.
        _first_paint = false;
        OnFirstPaint();
    }
}

void XCSplashDS::OnPaint(QPainter &painter)
{
    XCDC dc(&painter, size());
    dc.SelectPalette(_palette.get(), false);
    dc.RealizePalette();
    const int client_width = width();
    const int client_height = height();
    // Centres the picture; one larger than the window gets a negative corner and loses both edges
    // evenly. A width of 1024 in a window of 800 gives 400 - 512 = -112.
    const int left = client_width / 2 - _picture->Width() / 2;
    const int top = client_height / 2 - _picture->Height() / 2;
    dc.SetDIBitsToDevice(left, top, _picture->Width(), _picture->Height(), 0, 0, _picture->Ref());
    if (_caption == nullptr) return;
    const QString caption = QString::fromUtf8(_caption);
    const QSize text = dc.GetTextExtent(caption);
    // The text's baseline lies at three quarters of the height, with the box around it. In a
    // window 1080 high, text 20 high gets a box of 30 from 810 - 15 - 3 = 792 to 822.
    const int box_height = text.height() + text.height() / 2;
    const int box_width = text.width() + CaptionMargin;
    const int box_left = client_width / 2 - box_width / 2;
    const int box_top = client_height * 3 / 4 - box_height / 2 - CaptionLift;
    dc.Rectangle(box_left, box_top, box_left + box_width, box_top + box_height);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    dc.TextOut(client_width / 2, client_height * 3 / 4, caption);
}

// The notification carries a pointer to this dialog, which is why OnDestroy stops the sound before
// the dialog goes. With neither a playing sound nor a positive time-out, the splash waits for a
// key or a click.
void XCSplashDS::OnFirstPaint()
{
    XC_TRACE(TraceLevel);
    if (_sound_file != nullptr && _player != nullptr) {
        auto notify = std::make_unique<SoundNotify>(SoundNotify{this, SoundEndMessage, 1, 0});
        _play_id = _player->Play(_sound_file, std::move(notify), false);
    }
    // A sound that cannot play would leave the splash up until a key; its time-out ends it.
    if (_play_id == 0 && _timeout > 0) _timer_id = startTimer(_timeout);
}

void XCSplashDS::keyPressEvent(QKeyEvent *)
{
    accept();
}

void XCSplashDS::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) accept();
}

void XCSplashDS::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == _timer_id)
        reject();
    else
        QDialog::timerEvent(event);
}

// Runs from done and again from the destructor, which covers a splash destroyed without having
// ended; _destroyed makes the second call do nothing.
void XCSplashDS::OnDestroy()
{
    if (_destroyed) return;
    _destroyed = true;
    if (_play_id != 0 && _player != nullptr) _player->Stop(_play_id);
    if (_timer_id != 0) killTimer(_timer_id);
    _timer_id = 0;
}
