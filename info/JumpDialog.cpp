// The dialog that shows the whole map and lets the player choose where the view jumps to.

#include "info/JumpDialog.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Xc.h"
#include "gr/JumpMap.h"
#include "src/Base/Map.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// The template's size, in dialog units: a quarter of the font's mean character width across, an
// eighth of its height down.
constexpr int TemplateWidth = 207;
constexpr int TemplateHeight = 111;
constexpr int UnitsPerCharacterWidth = 4;
constexpr int UnitsPerCharacterHeight = 8;

// The picture's width, and the height it takes from the map's proportions.
constexpr int WideWidth = 640;
constexpr int WideScale = 76800;
constexpr int TallHeight = 480;
constexpr int TallScale = 48000;
constexpr int TallLimit = 481;
constexpr int HexesPerWidth = 100; // the proportions count a column 100 wide and a row 120 high
constexpr int HexesPerHeight = 120;

} // namespace

JumpDialog::JumpDialog(const char *template_name, QWidget *parent, JumpMap *view)
    : QDialog(parent)
    , _view(view)
    , _x(0)
    , _y(0)
    , _timer(new QTimer(this))
    , _text(new QLabel(QStringLiteral("Jump map not available"), this))
    , _initialised(false)
{
    XC_TRACE(TraceLevel);
    setObjectName(QString::fromUtf8(template_name));
    setWindowTitle(QStringLiteral("Jump Dialog"));
    const QFontMetrics metrics(font());
    resize(TemplateWidth * metrics.averageCharWidth() / UnitsPerCharacterWidth,
           TemplateHeight * metrics.height() / UnitsPerCharacterHeight);
    _text->move(metrics.averageCharWidth(), metrics.height());
    connect(_timer, &QTimer::timeout, this, &JumpDialog::OnTimer);
}

JumpDialog::~JumpDialog()
{
    XC_TRACE(TraceLevel);
    if (_dc != nullptr) _dc->RestoreBitmap();
}

QSize JumpDialog::SizeFor(int columns, int rows)
{
    // A map without columns or rows is sized as one of a single hex.
    const int c = std::max(columns, 1);
    const int r = std::max(rows, 1);
    int width = WideWidth;
    int height = static_cast<int>(static_cast<long long>(r) * WideScale / (c * HexesPerWidth));
    if (height >= TallLimit) {
        width = static_cast<int>(static_cast<long long>(c) * TallScale / (r * HexesPerHeight));
        height = TallHeight;
    }
    // Smaller maps take a smaller picture.
    constexpr int FewColumns = 63;
    constexpr int SomeColumns = 95;
    constexpr int FewRows = 48;
    constexpr int SomeRows = 71;
    auto three_quarters = [&] {
        width = width * 3 / 4;
        height = height * 3 / 4;
    };
    if (c <= FewColumns) {
        if (r < FewRows) {
            width /= 2;
            height /= 2;
        } else if (r <= SomeRows) {
            three_quarters();
        }
    } else if (c <= SomeColumns && r <= SomeRows) {
        three_quarters();
    }
    return {width, height};
}

bool JumpDialog::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    _initialised = true;
    // The rule sizes the client area: the frame belongs to the window manager.
    const QSize size = _view == nullptr
                           ? QSize(width(), height())
                           : SizeFor(_view->GetMap().Width(), _view->GetMap().Height());
    setFixedSize(size);
    const QRect around = parentWidget() != nullptr ? parentWidget()->window()->frameGeometry()
                         : screen() != nullptr     ? screen()->availableGeometry()
                                                   : QRect();
    if (around.isValid()) move(around.center() - QPoint(size.width() / 2, size.height() / 2));
    if (_view != nullptr && size.width() > 0 && size.height() > 0) {
        auto bitmap = std::make_unique<XCDeviceBitmap>();
        if (bitmap->Create(size.width(), size.height(), false)) {
            _dc = std::make_unique<XCMemoryDC>();
            _dc->SelectObject(bitmap.get());
            _bitmap = std::move(bitmap);
            // The picture covers the text.
            _text->hide();
            DrawPicture();
        }
    }
    _timer->start(RedrawPeriod);
    return true;
}

bool JumpDialog::IsRedrawing() const
{
    return _timer->isActive();
}

void JumpDialog::DrawPicture()
{
    if (_bitmap == nullptr) return;
    _view->DrawJumpMap(_dc.get(), _bitmap->Width(), _bitmap->Height());
}

void JumpDialog::OnTimer()
{
    DrawPicture();
    update();
}

void JumpDialog::showEvent(QShowEvent *event)
{
    if (!_initialised) OnInitDialog();
    QDialog::showEvent(event);
}

void JumpDialog::paintEvent(QPaintEvent *)
{
    if (_bitmap == nullptr) return;
    DrawPicture();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), std::as_const(*_bitmap).Image());
}

void JumpDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    _timer->stop();
    const QPoint at = event->position().toPoint();
    if (_view != nullptr && width() > 0 && height() > 0) {
        _x = static_cast<int>(static_cast<long long>(at.x()) * _view->MapPixelWidth() / width());
        _y = static_cast<int>(static_cast<long long>(at.y()) * _view->MapPixelHeight() / height());
    }
    accept();
}

void JumpDialog::done(int result)
{
    _timer->stop();
    QDialog::done(result);
}
