// The scrolled window at the base of the map view: scroll bars, moving the contents, and scrolling
// while the mouse rests at an edge.

#include "common/vulm/lib/Scroller.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/ExposureCover.h"
#include "common/platform/InputGuard.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>

int _edge_left_margin = 0;
int _edge_top_margin = 0;

namespace
{

constexpr int WindowEdgeMode = 1;
// How close to the frame's right and bottom borders the cursor starts scrolling, and how far
// above the view it must be to scroll up.
constexpr int RightBand = 24;
constexpr int BottomBand = 88;
constexpr int TopBand = 24;

int NewPosition(int code, int position, int current, int page, int max)
{
    switch (code) {
    case XCScroller::LineUp:
        return current - 1;
    case XCScroller::LineDown:
        return current + 1;
    case XCScroller::PageUp:
        return current - page;
    case XCScroller::PageDown:
        return current + page;
    case XCScroller::ThumbPosition:
    case XCScroller::ThumbTrack:
        return position;
    case XCScroller::Top:
        return 0;
    case XCScroller::Bottom:
        return max;
    default:
        return current;
    }
}

} // namespace

XCScroller::XCScroller(QWidget *parent)
    : QAbstractScrollArea(parent)
    , _pos_y(0)
    , _step_y(0)
    , _max_y(0)
    , _page_y(0)
    , _pos_x(0)
    , _step_x(0)
    , _max_x(0)
    , _page_x(0)
    , _auto_scroll(false)
    , _thumb_tracking(true)
    , _full_redraw(false)
    , _cursor_index(0)
    , _edge_timer(new QTimer(this))
{
    XC_TRACE(TraceMain);
    _pause_auto_scrollX = false;
    XC_DETAIL("_pause_auto_scrollX %d", 0);
    _edge_timer->setInterval(EdgeScrollPeriod);
    connect(_edge_timer, &QTimer::timeout, this, &XCScroller::AutoScrolling);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnBarAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnBarAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this,
            [this] { OnHScroll(ThumbPosition, horizontalScrollBar()->sliderPosition()); });
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this,
            [this] { OnVScroll(ThumbPosition, verticalScrollBar()->sliderPosition()); });
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this,
            [this](int value) { OnBarValue(Qt::Horizontal, value); });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this,
            [this](int value) { OnBarValue(Qt::Vertical, value); });
    ResetBars();
}

XCScroller::~XCScroller() = default;

int XCScroller::Limit(int pos, int max)
{
    if (std::min(pos, max) < 1)
        return 0;
    return pos >= max ? max : pos;
}

void XCScroller::ResetBars()
{
    const SettingBars setting(*this);
    horizontalScrollBar()->setRange(0, _max_x);
    horizontalScrollBar()->setValue(_pos_x);
    verticalScrollBar()->setRange(0, _max_y);
    verticalScrollBar()->setValue(_pos_y);
}

void XCScroller::SetScrollSizesX(int step, int max)
{
    // A step below one pixel would divide by zero and scroll nothing; one pixel is the least.
    _step_x = std::max(step, 1);
    _max_x = std::max(max, 0);
    if (_pos_x > _max_x)
        _pos_x = _max_x;
    _page_x = viewport()->width() / _step_x;
    if (!_auto_scroll) {
        const SettingBars setting(*this);
        horizontalScrollBar()->setRange(0, _max_x);
        horizontalScrollBar()->setPageStep(std::max(_page_x, 1));
    }
}

void XCScroller::SetScrollSizesY(int step, int max)
{
    _step_y = std::max(step, 1);
    _max_y = std::max(max, 0);
    if (_pos_y > _max_y)
        _pos_y = _max_y;
    _page_y = viewport()->height() / _step_y;
    if (!_auto_scroll) {
        const SettingBars setting(*this);
        verticalScrollBar()->setRange(0, _max_y);
        verticalScrollBar()->setPageStep(std::max(_page_y, 1));
    }
}

void XCScroller::SetPositionX(int pos)
{
    _pos_x = std::clamp(pos, 0, _max_x);
    const SettingBars setting(*this);
    horizontalScrollBar()->setValue(_pos_x);
}

void XCScroller::SetPositionY(int pos)
{
    _pos_y = std::clamp(pos, 0, _max_y);
    const SettingBars setting(*this);
    verticalScrollBar()->setValue(_pos_y);
}

void XCScroller::SetScrollX(int pos)
{
    const int p = Limit(pos, _max_x);
    if (p == _pos_x)
        return;
    const int d = _step_x * (_pos_x - p);
    _pos_x = p;
    if (_full_redraw) {
        RedrawAll();
    } else {
        ShiftBufferX(d);
        ScrollViewport(d, 0);
        DrawExposedX(d);
    }
    const SettingBars setting(*this);
    horizontalScrollBar()->setValue(p);
}

void XCScroller::SetScrollY(int pos)
{
    const int p = Limit(pos, _max_y);
    if (p == _pos_y)
        return;
    const int d = _step_y * (_pos_y - p);
    _pos_y = p;
    if (_full_redraw) {
        RedrawAll();
    } else {
        ShiftBufferY(d);
        ScrollViewport(0, d);
        DrawExposedY(d);
    }
    const SettingBars setting(*this);
    verticalScrollBar()->setValue(p);
}

void XCScroller::OnHScroll(int code, int position)
{
    if (code == ThumbTrack && !_thumb_tracking)
        return;
    if (code < LineUp || code > Bottom)
        return;
    SetScrollX(NewPosition(code, position, _pos_x, _page_x, _max_x));
}

void XCScroller::OnVScroll(int code, int position)
{
    if (code == ThumbTrack && !_thumb_tracking)
        return;
    if (code < LineUp || code > Bottom)
        return;
    SetScrollY(NewPosition(code, position, _pos_y, _page_y, _max_y));
}

void XCScroller::OnBarAction(Qt::Orientation orientation, int action)
{
    QScrollBar *bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = LineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = LineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = PageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = PageDown;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = Top;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = Bottom;
        break;
    case QAbstractSlider::SliderMove:
        code = ThumbTrack;
        break;
    default:
        return;
    }
    const int requested = bar->sliderPosition();
    if (orientation == Qt::Horizontal)
        OnHScroll(code, requested);
    else
        OnVScroll(code, requested);
    // A dragged thumb without tracking stays where the user holds it until released.
    if (code == ThumbTrack && !_thumb_tracking)
        return;
    const SettingBars setting(*this);
    bar->setSliderPosition(orientation == Qt::Horizontal ? _pos_x : _pos_y);
}

void XCScroller::OnBarValue(Qt::Orientation orientation, int value)
{
    const bool across = orientation == Qt::Horizontal;
    const int position = across ? _pos_x : _pos_y;
    QScrollBar *bar = across ? horizontalScrollBar() : verticalScrollBar();
    // A dragged thumb scrolls through the bar's requests, or on its release without tracking;
    // while edge scrolling the bars are hidden and their ranges left as they were.
    if (_setting_bars > 0 || value == position || bar->isSliderDown() || _auto_scroll) return;
    if (!InputReaches(bar)) {
        // Where the mouse could not have moved the thumb: it goes back.
        const SettingBars setting(*this);
        bar->setValue(position);
        return;
    }
    if (across)
        OnHScroll(ThumbPosition, value);
    else
        OnVScroll(ThumbPosition, value);
    // A value the view does not take (beyond the range it scrolls) shows where it stands.
    const SettingBars setting(*this);
    bar->setValue(across ? _pos_x : _pos_y);
}

void XCScroller::scrollContentsBy(int, int) {}

void XCScroller::ScrollLeft()
{
    OnHScroll(LineUp, 0);
    if (!_full_redraw)
        UpdateWindow();
}

void XCScroller::ScrollRight()
{
    OnHScroll(LineDown, 0);
    if (!_full_redraw)
        UpdateWindow();
}

void XCScroller::ScrollUp()
{
    OnVScroll(LineUp, 0);
    if (!_full_redraw)
        UpdateWindow();
}

void XCScroller::ScrollDown()
{
    OnVScroll(LineDown, 0);
    if (!_full_redraw)
        UpdateWindow();
}

void XCScroller::ScrollTo(int col, int row)
{
    XC_TRACE(TraceLevel);
    col = std::min(col, _max_x);
    row = std::min(row, _max_y);
    if (col == _pos_x && row == _pos_y + 1)
        return ScrollDown();
    if (col == _pos_x && row == _pos_y - 1)
        return ScrollUp();
    if (row == _pos_y && col == _pos_x + 1)
        return ScrollRight();
    if (row == _pos_y && col == _pos_x - 1)
        return ScrollLeft();
    if (col == _pos_x) {
        OnVScroll(ThumbPosition, row);
        UpdateWindow();
        return;
    }
    if (row == _pos_y) {
        OnHScroll(ThumbPosition, col);
        UpdateWindow();
        return;
    }
    _pos_x = std::max(col, 0);
    _pos_y = std::max(row, 0);
    {
        const SettingBars setting(*this);
        horizontalScrollBar()->setValue(_pos_x);
        verticalScrollBar()->setValue(_pos_y);
    }
    RedrawAll();
    UpdateViewport();
    UpdateWindow();
}

void XCScroller::LayOutBars()
{
    // Setting a policy lays the bars and the viewport out at once; the viewport's resize comes
    // before this returns.
    setHorizontalScrollBarPolicy(horizontalScrollBarPolicy());
}

void XCScroller::UpdateWindow()
{
    if (_paint_later > 0) return;
    PaintPending();
}

void XCScroller::UpdateViewport(const QRect &rect)
{
    if (rect.isEmpty()) return;
    _unpainted += rect.intersected(viewport()->rect());
    viewport()->update(rect);
}

void XCScroller::UpdateViewport()
{
    _unpainted = QRegion(viewport()->rect());
    viewport()->update();
}

void XCScroller::PaintPending()
{
    if (!viewport()->isVisible() || _unpainted.isEmpty()) return;
    const QRegion unpainted = _unpainted;
    const std::optional<std::uint32_t> mark = XCExposureCover::Mark();
    // A repaint of any part paints all that waits in the window.
    viewport()->repaint(_unpainted);
    // What it painted went to the screen with it: the window's exposures of that part from
    // before (a dialog closed over the map) are answered.
    if (mark) XCExposureCover::Covered(*viewport(), *mark, unpainted - _unpainted);
}

bool XCScroller::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint && !_unpainted.isEmpty())
        _unpainted -= static_cast<QPaintEvent *>(event)->region();
    return QAbstractScrollArea::viewportEvent(event);
}

void XCScroller::focusInEvent(QFocusEvent *)
{
    update(QRegion(rect()) - contentsRect());
}

void XCScroller::focusOutEvent(QFocusEvent *)
{
    update(QRegion(rect()) - contentsRect());
}

XCScroller::StepShow XCScroller::_step_show = XCScroller::StepShow::ByAxis;

void XCScroller::SetStepShow(StepShow how)
{
    _step_show = how;
}

void XCScroller::ScrollViewport(int dx, int dy)
{
    // Under X the window system's scroll moves the pixels in the server's copy of the window and
    // then copies all of that copy to the window. Moving rows down or up is a plain copy of memory
    // there; moving them sideways onto themselves is a slow bit-by-bit copy, which costs more than
    // painting the whole viewport from the buffer (one copy here, one upload there). The server's
    // copy is made for the window's size and first written at its first scroll (on a virtual
    // machine a window's worth of fresh memory, a tenth of a second at 3840 x 2160): a move of
    // more than a row (a page, a thumb's move, a jump) paints whole, so that only the line steps
    // that gain by it use it.
    const bool whole =
        _step_show == StepShow::PaintWhole ||
        (_step_show == StepShow::ByAxis && (dx != 0 || std::abs(dy) > _step_y));
    if (whole) {
        UpdateViewport();
        return;
    }
    viewport()->scroll(dx, dy);
    _unpainted.translate(dx, dy);
    _unpainted &= viewport()->rect();
}

void XCScroller::SetAutoScroll(bool on)
{
    XC_TRACE(TraceLevel);
    _auto_scroll = on;
    if (on) {
        _edge_timer->start();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return;
    }
    _edge_timer->stop();
    ResetBars();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void XCScroller::PauseAutoScroll(bool pause)
{
    XC_TRACE(TraceConstructor);
    _pause_auto_scrollX = pause;
    XC_DETAIL("_pause_auto_scrollX %d", pause ? 1 : 0);
}

void XCScroller::SetCursorIndex(int index)
{
    if (index == _cursor_index || index < 0 || index >= CursorCount)
        return;
    _cursor_index = index;
    ApplyCursor();
}

void XCScroller::ApplyCursor()
{
    if (_cursors[_cursor_index].has_value())
        viewport()->setCursor(*_cursors[_cursor_index]);
    else
        viewport()->unsetCursor();
}

XCScroller::EdgeStep XCScroller::EdgeScrollStep(const EdgeScrollInput &in)
{
    if (in._scrolling_type == WindowEdgeMode) {
        if (!in._program_active)
            return EdgeStep::None;
        const int cx = in._client_cursor.x();
        const int cy = in._client_cursor.y();
        const QRect &r = in._active_window;
        // QRect's right and bottom are inclusive; the rules count the border one pixel further.
        if (cx + in._left_margin <= 0)
            return EdgeStep::Left;
        if (cy + in._top_margin + TopBand <= 0)
            return EdgeStep::Up;
        if (r.left() + in._left_margin + cx + RightBand >= r.right() + 1)
            return EdgeStep::Right;
        if (r.top() + in._top_margin + cy + BottomBand >= r.bottom() + 1)
            return EdgeStep::Down;
        return EdgeStep::None;
    }
    const QPoint &p = in._screen_cursor;
    if (p.x() <= 0)
        return EdgeStep::Left;
    if (p.y() <= 0)
        return EdgeStep::Up;
    if (p.x() >= in._screen.width() - 1)
        return EdgeStep::Right;
    if (p.y() >= in._screen.height() - 1)
        return EdgeStep::Down;
    return EdgeStep::None;
}

void XCScroller::AutoScrolling()
{
    XC_TRACE(TraceConstructor);
    if (!_auto_scroll || _pause_auto_scrollX)
        return;
    const QWidget *active = QApplication::activeWindow();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QPoint cursor = QCursor::pos();
    const EdgeScrollInput input{
        _scrolling_type,
        active != nullptr,
        active != nullptr ? active->frameGeometry() : QRect(),
        viewport()->mapFromGlobal(cursor),
        cursor,
        screen != nullptr ? screen->geometry().size() : QSize(),
        _edge_left_margin,
        _edge_top_margin};
    AutoScrollingStep(input);
}

void XCScroller::AutoScrollingStep(const EdgeScrollInput &input)
{
    if (!_auto_scroll || _pause_auto_scrollX)
        return;
    switch (EdgeScrollStep(input)) {
    case EdgeStep::None:
        break;
    case EdgeStep::Left:
        ScrollLeft();
        break;
    case EdgeStep::Up:
        ScrollUp();
        break;
    case EdgeStep::Right:
        ScrollRight();
        break;
    case EdgeStep::Down:
        ScrollDown();
        break;
    }
}

void XCScroller::ShiftBufferX(int) {}
void XCScroller::ShiftBufferY(int) {}
void XCScroller::DrawExposedX(int) {}
void XCScroller::DrawExposedY(int) {}
void XCScroller::RedrawAll() {}
