#include "common/vulm/lib/Curtain.h"

#include "common/addons/lib/Logging.h"

#include <QPainter>

XCCurtain::XCCurtain(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    XC_TRACE(TraceConstructor);
    setObjectName("BlankDialog");
}

void XCCurtain::Create()
{
    XC_TRACE(TraceLevel);
    OnInitDialog();
}

void XCCurtain::OnInitDialog()
{
    showMaximized();
}

void XCCurtain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}
