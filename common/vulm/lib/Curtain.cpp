// The black window that covers the screen behind the intro video and the cover.

#include "common/vulm/lib/Curtain.h"

#include "common/addons/lib/Logging.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

XCCurtain::XCCurtain(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    XC_TRACE(TraceConstructor);
    setObjectName("BlankDialog");
    if (parent != nullptr) parent->installEventFilter(this);
}

void XCCurtain::Create()
{
    XC_TRACE(TraceLevel);
    OnInitDialog();
}

void XCCurtain::OnInitDialog()
{
    // The screen's own rectangle: asking to be maximised needs a window manager that obliges.
    const QWidget *frame = parentWidget();
    QScreen *screen = frame != nullptr ? frame->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) setGeometry(screen->geometry());
    show();
    raise();
}

void XCCurtain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

bool XCCurtain::eventFilter(QObject *watched, QEvent *event)
{
    const bool frame_up = event->type() == QEvent::Show || event->type() == QEvent::WindowActivate;
    if (watched == parentWidget() && frame_up && isVisible()) raise();
    return QDialog::eventFilter(watched, event);
}
