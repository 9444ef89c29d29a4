#include "common/vulm/lib/Scroller.h"

#include "common/addons/lib/Logging.h"
#include "tests/common/platform/AccessibleInput.h"
#include "tests/common/platform/TestApplication.h"
#include "tests/common/platform/TestEvents.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

constexpr int Step = 10;

// Records the drawing hooks in the order they are called.
class RecordingScroller : public XCScroller
{
public:
    std::vector<std::string> _calls;

protected:
    void ShiftBufferX(int d) override { _calls.push_back("shift x " + std::to_string(d)); }
    void ShiftBufferY(int d) override { _calls.push_back("shift y " + std::to_string(d)); }
    void DrawExposedX(int d) override { _calls.push_back("exposed x " + std::to_string(d)); }
    void DrawExposedY(int d) override { _calls.push_back("exposed y " + std::to_string(d)); }
    void RedrawAll() override { _calls.push_back("redraw"); }
};

using Calls = std::vector<std::string>;

class Scroller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _scroller.resize(200, 100);
        _scroller.SetScrollSizesX(Step, 20);
        _scroller.SetScrollSizesY(Step, 30);
    }
    void TearDown() override { _pause_auto_scrollX = false; }

    QApplication &_app = TestApplication(); // before any widget
    RecordingScroller _scroller;
};

struct ClampCase
{
    int _max;
    int _from;
    int _request;
    int _result;
};

TEST_F(Scroller, PositionsAreLimitedToTheRange)
{
    const std::array cases = {
        ClampCase{20, 5, -3, 0}, ClampCase{20, 5, 99, 20}, ClampCase{20, 5, 20, 20},
        ClampCase{20, 5, 7, 7},  ClampCase{0, 0, 4, 0},    ClampCase{1, 0, 1, 1},
    };
    for (const ClampCase &c : cases) {
        SCOPED_TRACE(std::to_string(c._max) + " " + std::to_string(c._request));
        _scroller.SetScrollSizesX(Step, c._max);
        _scroller.SetPositionX(c._from);
        _scroller.SetScrollX(c._request);
        EXPECT_EQ(_scroller.PosX(), c._result);
        EXPECT_EQ(_scroller.horizontalScrollBar()->value(), c._result);
    }
}

TEST_F(Scroller, ARequestForTheCurrentPositionDrawsNothing)
{
    _scroller.SetPositionX(4);
    _scroller.SetScrollX(4);
    _scroller.SetScrollX(-1); // limited to 0
    _scroller.SetScrollX(0);
    EXPECT_EQ(_scroller._calls, (Calls{"shift x 40", "exposed x 40"}));
}

TEST_F(Scroller, OneAxisMovesShiftTheBufferAndDrawTheStrip)
{
    _scroller.SetScrollX(3);
    _scroller.SetScrollY(2);
    _scroller.SetScrollY(1);
    EXPECT_EQ(_scroller._calls, (Calls{"shift x -30", "exposed x -30", "shift y -20",
                                       "exposed y -20", "shift y 10", "exposed y 10"}));
}

TEST_F(Scroller, FullRedrawOnlyRedraws)
{
    _scroller.SetFullRedraw(true);
    _scroller.SetScrollX(3);
    _scroller.ScrollDown();
    EXPECT_EQ(_scroller._calls, (Calls{"redraw", "redraw"}));
    EXPECT_EQ(_scroller.PosY(), 1);
}

TEST_F(Scroller, OneStepJumpsTakeTheLineScroll)
{
    _scroller.SetPositionX(5);
    _scroller.SetPositionY(5);
    _scroller.ScrollTo(5, 6);
    _scroller.ScrollTo(6, 6);
    _scroller.ScrollTo(6, 5);
    _scroller.ScrollTo(5, 5);
    EXPECT_EQ(_scroller._calls,
              (Calls{"shift y -10", "exposed y -10", "shift x -10", "exposed x -10", "shift y 10",
                     "exposed y 10", "shift x 10", "exposed x 10"}));
}

TEST_F(Scroller, OneAxisJumpsShiftOnceAndTwoAxisJumpsRedrawOnce)
{
    _scroller.ScrollTo(0, 7);
    EXPECT_EQ(_scroller._calls, (Calls{"shift y -70", "exposed y -70"}));
    _scroller._calls.clear();
    _scroller.ScrollTo(12, 3);
    EXPECT_EQ(_scroller._calls, (Calls{"redraw"}));
    EXPECT_EQ(_scroller.PosX(), 12);
    EXPECT_EQ(_scroller.PosY(), 3);
    EXPECT_EQ(_scroller.horizontalScrollBar()->value(), 12);
    EXPECT_EQ(_scroller.verticalScrollBar()->value(), 3);
    _scroller._calls.clear();
    _scroller.ScrollTo(500, 500); // beyond both maxima
    EXPECT_EQ(_scroller._calls, (Calls{"redraw"}));
    EXPECT_EQ(_scroller.PosX(), 20);
    EXPECT_EQ(_scroller.PosY(), 30);
}

struct CodeCase
{
    int _code;
    int _carried;
    bool _tracking;
    int _result;
};

TEST_F(Scroller, ScrollCodesMoveAsTheBarAsks)
{
    _scroller.show();
    _scroller.SetScrollSizesY(Step, 30); // again, now that the viewport has its size
    const int page = _scroller.PageY();
    ASSERT_EQ(page, _scroller.viewport()->height() / Step);
    ASSERT_GT(page, 1);
    const std::array cases = {
        CodeCase{XCScroller::LineUp, 0, true, 9},
        CodeCase{XCScroller::LineDown, 0, true, 11},
        CodeCase{XCScroller::PageUp, 0, true, 10 - page},
        CodeCase{XCScroller::PageDown, 0, true, 10 + page},
        CodeCase{XCScroller::ThumbPosition, 17, false, 17},
        CodeCase{XCScroller::ThumbTrack, 17, true, 17},
        CodeCase{XCScroller::ThumbTrack, 17, false, 10},
        CodeCase{XCScroller::Top, 0, true, 0},
        CodeCase{XCScroller::Bottom, 0, true, 30},
        CodeCase{8, 17, true, 10},
        CodeCase{-1, 17, true, 10},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c._code);
        _scroller.SetPositionY(10);
        _scroller.SetThumbTracking(c._tracking);
        _scroller.OnVScroll(c._code, c._carried);
        EXPECT_EQ(_scroller.PosY(), c._result);
    }
}

TEST_F(Scroller, TheBarsOwnButtonsScrollThroughTheCodes)
{
    _scroller.show();
    _scroller.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    _scroller.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(_scroller._calls,
              (Calls{"shift x -10", "exposed x -10", "shift x -190", "exposed x -190"}));
    EXPECT_EQ(_scroller.PosX(), 20);
    EXPECT_EQ(_scroller.horizontalScrollBar()->value(), 20);
}

// A screen reader sets a scroll bar's value through its accessible interface, which moves the
// thumb without any request of the bar's own: the view follows it as it follows a drag of the
// thumb, one shifted copy per axis, the bar limiting the value to its range.
TEST_F(Scroller, ABarSetThroughAccessibilityMovesTheView)
{
    _scroller.show();
    ASSERT_TRUE(SetValueAccessibly(*_scroller.horizontalScrollBar(), 4));
    ASSERT_TRUE(SetValueAccessibly(*_scroller.verticalScrollBar(), 5));
    EXPECT_EQ(_scroller.PosX(), 4);
    EXPECT_EQ(_scroller.PosY(), 5);
    EXPECT_EQ(_scroller._calls,
              (Calls{"shift x -40", "exposed x -40", "shift y -50", "exposed y -50"}));
    ASSERT_TRUE(SetValueAccessibly(*_scroller.verticalScrollBar(), 99));
    EXPECT_EQ(_scroller.PosY(), 30);
    EXPECT_EQ(_scroller.verticalScrollBar()->value(), 30);
}

// Where the mouse could not move the thumb, neither may a screen reader: under a modal box, or
// in a disabled window, the thumb goes back and the view stays.
TEST_F(Scroller, ABarSetWhereNoInputReachesGoesBack)
{
    QWidget window;
    auto *scroller = new RecordingScroller;
    scroller->setParent(&window);
    scroller->resize(200, 100);
    scroller->SetScrollSizesX(Step, 20);
    window.show();
    QScrollBar *bar = scroller->horizontalScrollBar();
    ASSERT_TRUE(WhileAModalBoxWaits(&window, [&] { EXPECT_TRUE(SetValueAccessibly(*bar, 4)); }));
    window.setEnabled(false);
    EXPECT_TRUE(SetValueAccessibly(*bar, 6));
    window.setEnabled(true);
    EXPECT_EQ(scroller->PosX(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(scroller->_calls.empty());
    ASSERT_TRUE(SetValueAccessibly(*bar, 4));
    EXPECT_EQ(scroller->PosX(), 4);
}

// Without thumb tracking the view waits for the dragged thumb's release, whatever the bar's value
// does meanwhile.
TEST_F(Scroller, ADraggedThumbWithoutTrackingMovesTheViewOnlyWhenReleased)
{
    _scroller.show();
    _scroller.SetThumbTracking(false);
    QScrollBar *bar = _scroller.verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(12);
    EXPECT_EQ(_scroller.PosY(), 0);
    bar->setSliderDown(false);
    EXPECT_EQ(_scroller.PosY(), 12);
    EXPECT_EQ(bar->value(), 12);
}

// While edge scrolling the bars are hidden and their ranges are left as they were: a position
// beyond a bar's old range stays, the bar's own limit on its thumb notwithstanding.
TEST_F(Scroller, EdgeScrollingBeyondAHiddenBarsRangeKeepsItsPosition)
{
    _scroller.SetAutoScroll(true);
    _scroller.SetScrollSizesX(Step, 50);
    _scroller.SetScrollX(40);
    EXPECT_EQ(_scroller.PosX(), 40);
    _scroller.SetAutoScroll(false);
    EXPECT_EQ(_scroller.PosX(), 40);
    EXPECT_EQ(_scroller.horizontalScrollBar()->value(), 40);
}

TEST_F(Scroller, AMaximumBelowThePositionMovesItWithoutDrawing)
{
    _scroller.SetPositionX(15);
    _scroller.SetScrollSizesX(Step, 8);
    EXPECT_EQ(_scroller.PosX(), 8);
    _scroller.SetScrollSizesX(Step, -4);
    EXPECT_EQ(_scroller.PosX(), 0);
    EXPECT_EQ(_scroller.MaxX(), 0);
    EXPECT_TRUE(_scroller._calls.empty());
}

TEST_F(Scroller, AStepOfZeroDividesNothing)
{
    _scroller.SetScrollSizesX(0, 10);
    _scroller.SetScrollSizesY(-5, 10);
    _scroller.SetScrollX(2);
    _scroller.SetScrollY(3);
    EXPECT_EQ(_scroller._calls,
              (Calls{"shift x -2", "exposed x -2", "shift y -3", "exposed y -3"}));
}

TEST_F(Scroller, CursorIndexChangesOnlyForAnotherEntry)
{
    EXPECT_EQ(_scroller.CursorIndex(), 0);
    _scroller.SetCursorIndex(3);
    EXPECT_EQ(_scroller.CursorIndex(), 3);
    _scroller.SetCursorIndex(XCScroller::CursorCount);
    EXPECT_EQ(_scroller.CursorIndex(), 3);
}

struct EdgeCase
{
    const char *_name;
    int _type;
    bool _active;
    QPoint _client;
    QPoint _screen_cursor;
    XCScroller::EdgeStep _step;
};

TEST(EdgeScrolling, TheFirstRuleThatHoldsPicksTheStep)
{
    using Step = XCScroller::EdgeStep;
    // A frame at (100, 50) of 800 x 600; panel 188 at the left, toolbar 30 on top.
    const QRect frame(100, 50, 800, 600);
    const std::array cases = {
        EdgeCase{"inside", 1, true, {300, 200}, {0, 0}, Step::None},
        EdgeCase{"at the panel's left edge", 1, true, {-188, 200}, {0, 0}, Step::Left},
        EdgeCase{"left wins over up", 1, true, {-200, -100}, {0, 0}, Step::Left},
        EdgeCase{"above the view", 1, true, {10, -54}, {0, 0}, Step::Up},
        EdgeCase{"just below the up band", 1, true, {10, -53}, {0, 0}, Step::None},
        // 100 + 188 + 588 + 24 reaches the right border at 900.
        EdgeCase{"right band", 1, true, {588, 10}, {0, 0}, Step::Right},
        EdgeCase{"left of the right band", 1, true, {587, 10}, {0, 0}, Step::None},
        // 50 + 30 + 482 + 88 reaches the bottom border at 650.
        EdgeCase{"bottom band", 1, true, {10, 482}, {0, 0}, Step::Down},
        EdgeCase{"above the bottom band", 1, true, {10, 481}, {0, 0}, Step::None},
        EdgeCase{"no active window", 1, false, {-500, 10}, {0, 0}, Step::None},
        EdgeCase{"screen left", 2, true, {300, 200}, {0, 500}, Step::Left},
        EdgeCase{"screen top", 2, false, {300, 200}, {10, 0}, Step::Up},
        EdgeCase{"screen right", 2, true, {300, 200}, {1279, 500}, Step::Right},
        EdgeCase{"screen bottom", 0, true, {300, 200}, {10, 1023}, Step::Down},
        EdgeCase{"screen middle", 2, true, {-300, 200}, {640, 512}, Step::None},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c._name);
        const EdgeScrollInput input{c._type, c._active, frame, c._client, c._screen_cursor,
                                    QSize(1280, 1024), 188, 30};
        EXPECT_EQ(XCScroller::EdgeScrollStep(input), c._step);
    }
}

TEST_F(Scroller, ThePauseFlagStopsEdgeScrollingUntilCleared)
{
    const EdgeScrollInput at_left{2, true, QRect(), QPoint(), QPoint(0, 300), QSize(1280, 1024),
                                  0, 0};
    _scroller.SetPositionX(5);
    _scroller.AutoScrollingStep(at_left); // edge scrolling is off
    EXPECT_EQ(_scroller.PosX(), 5);
    _scroller.SetAutoScroll(true);
    XCScroller::PauseAutoScroll(true);
    _scroller.AutoScrollingStep(at_left);
    EXPECT_EQ(_scroller.PosX(), 5);
    XCScroller::PauseAutoScroll(false);
    _scroller.AutoScrollingStep(at_left);
    _scroller.AutoScrollingStep(at_left);
    EXPECT_EQ(_scroller.PosX(), 3);
    _scroller.SetAutoScroll(false);
}

TEST_F(Scroller, ANewScrollerClearsThePause)
{
    XCScroller::PauseAutoScroll(true);
    XCScroller another;
    EXPECT_FALSE(_pause_auto_scrollX);
}

// A view of one colour.
class ColourScroller : public XCScroller
{
public:
    using XCScroller::XCScroller;
    QColor _colour = Qt::red;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), _colour);
    }
};

// Counts the exposures Qt hands a window.
class ExposureCount : public QObject
{
public:
    int _exposures = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) ++_exposures;
        return false;
    }
};

// The event loop run for a while: what the server has to say about the last requests comes in.
void Settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Every pixel of the window on the screen (the server's, not Qt's backing store) not of the
// colour, counted.
int PixelsNotOf(QWidget &window, const QColor &colour)
{
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    int other = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) != colour) ++other;
    return other;
}

// On a real X server without a compositor (see RealWindows.sh): a dialog closed over the view
// leaves the server asking the window for that part again. Painted at once after the dialog went
// (as the Jump Dialog's jump paints), the view goes to the screen once, that exposure unanswered;
// one made after the paint is answered as ever. The screen holds the view's picture each time.
TEST(RealWindowScroller, APaintAfterADialogClosedOverTheViewAnswersItsExposure)
{
    (void)TestApplication();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    QWidget frame;
    frame.setGeometry(100, 100, 400, 300);
    ColourScroller view(&frame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.setGeometry(0, 0, 400, 300);
    frame.show();
    ASSERT_TRUE(WaitFor([&frame] { return frame.windowHandle()->isExposed(); }));
    Settle();
    view.UpdateViewport();
    view.PaintPending();
    QDialog dialog(&frame);
    dialog.setGeometry(200, 180, 150, 100);
    const auto show_dialog = [&dialog] {
        dialog.show();
        const bool shown = WaitFor([&dialog] { return dialog.windowHandle()->isExposed(); });
        Settle();
        return shown;
    };
    ASSERT_TRUE(show_dialog());
    ExposureCount count;
    frame.windowHandle()->installEventFilter(&count);

    dialog.hide();
    view._colour = Qt::blue;
    view.UpdateViewport();
    view.PaintPending();
    Settle();
    EXPECT_EQ(count._exposures, 0);
    EXPECT_EQ(PixelsNotOf(frame, Qt::blue), 0);

    // Shown and closed again with no paint after it: Qt puts the part again.
    ASSERT_TRUE(show_dialog());
    dialog.hide();
    Settle();
    EXPECT_EQ(count._exposures, 1);
    EXPECT_EQ(PixelsNotOf(frame, Qt::blue), 0);

    // A paint of another part answers nothing of the dialog's.
    ASSERT_TRUE(show_dialog());
    dialog.hide();
    view._colour = Qt::green;
    view.UpdateViewport(QRect(0, 0, 50, 50));
    view.PaintPending();
    view.UpdateViewport();
    Settle();
    EXPECT_EQ(count._exposures, 2);
    EXPECT_EQ(PixelsNotOf(frame, Qt::green), 0);
    frame.windowHandle()->removeEventFilter(&count);
}

} // namespace
