// The jump dialog: its size by the map's proportions, its picture redrawn by a timer, a click
// that chooses a whole-map point and closes it, and closing without a click that chooses nothing.

#include "info/JumpDialog.h"

#include "tests/gr/MapCopyKit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// One map size in hexes and the dialog size expected for it in pixels.
struct SizeCase
{
    int _columns;
    int _rows;
    QSize _size;
};

// SizeFor is called without an object, so this test needs neither a map nor a view, and no dialog
// is built.
TEST(JumpDialog, TheSizeFollowsTheMapsProportions)
{
    // The sizes fit a width of 640 with a height of 640 * rows * 6 / (5 * columns). Above 480
    // high, the width shrinks in proportion: 100 x 80 gives 614, so 640 * 480 / 614 = 500.
    // Fractions are dropped before the reduction for small maps: 60 x 1 gives 12 high, halved to
    // 6.
    const std::array cases = {
        SizeCase{100, 80, {500, 480}}, // 640 x 614, limited to 480 high
        SizeCase{50, 40, {250, 240}},  // the same, halved for a small map
        SizeCase{120, 60, {640, 384}}, // wide: no reduction
        SizeCase{80, 60, {399, 360}},  // 533 x 480, three quarters
        SizeCase{70, 90, {311, 480}},  // tall enough to stay
        SizeCase{40, 100, {160, 480}},
        SizeCase{60, 50, {360, 360}}, // 640 x 640 limited to 480 x 480, three quarters
        SizeCase{1, 60, {4, 360}},    // one column
        SizeCase{60, 1, {320, 6}},    // one row
        SizeCase{0, 0, {200, 240}},   // no columns or rows: as one hex
        SizeCase{200, 150, {533, 480}},
    };
    for (const SizeCase &c : cases)
        EXPECT_EQ(JumpDialog::SizeFor(c._columns, c._rows), c._size)
            << c._columns << " x " << c._rows;
}

// Dialogs are locals of the test bodies, so they are gone before TearDown destroys the view whose
// raw pointer they were given.
class JumpDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _home.Enter("jumpdialog", {}, false);
        _view = std::make_unique<CopyView>(&_map);
        OpenView(*_view, 600, 400);
    }
    void TearDown() override
    {
        // The view goes first, while the map it points to and the entered home are still there.
        _view.reset();
        _home.Leave();
    }
    // Sends only the press, straight to the dialog and not to a child under the point. sendEvent
    // returns after handling, so callers can check the outcome on the next line.
    static void Click(JumpDialog &dialog, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(at),
                          dialog.mapToGlobal(QPointF(at)), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &press);
    }

    // Declared first because members are built in order and Qt needs its application object before
    // any widget exists.
    QApplication &_app = TestApplication();
    ProbeHome _home;
    // 100 x 80 hexes make the dialog 500 x 480, the numbers the tests below scale by.
    Map _map = FlatMap(100, 80);
    std::unique_ptr<CopyView> _view;
};

TEST_F(JumpDialogTest, AClickChoosesAWholeMapPointAndTheViewJumpsThere)
{
    JumpDialog dialog("JumpDialog", nullptr, _view.get());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Jump Dialog"));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("JumpDialog"));
    EXPECT_EQ(dialog.size(), QSize(500, 480));
    ASSERT_NE(dialog.Picture(), nullptr);
    EXPECT_EQ(dialog.Picture()->Width(), 500);
    EXPECT_TRUE(dialog.IsRedrawing());
    // The picture covers the text.
    const QLabel *text = dialog.findChild<QLabel *>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Jump map not available"));
    EXPECT_FALSE(text->isVisible());
    // A right click chooses nothing.
    Click(dialog, QPoint(10, 10), Qt::RightButton);
    EXPECT_TRUE(dialog.isVisible());
    Click(dialog, QPoint(250, 120));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsRedrawing());
    const QPoint chosen = dialog.ChosenPoint();
    // Half across and a quarter down the picture, scaled to whole-map pixels. The product comes
    // before the division, as 250 / 500 in integers would be 0.
    EXPECT_EQ(chosen,
              QPoint(250 * _view->MapPixelWidth() / 500, 120 * _view->MapPixelHeight() / 480));
    _view->JumpTo(chosen);
    const HexCoord hex = _view->PixelToHex(chosen.x(), chosen.y());
    EXPECT_EQ(_view->CurrentHex(), hex);
    // The jump centres on the hex under the point, not on the exact pixel.
    EXPECT_EQ(QPoint(_view->PosX(), _view->PosY()), _view->CentreScroll(hex._x, hex._y));
}

TEST_F(JumpDialogTest, AClickAtTheTopLeftIsAChoiceToo)
{
    JumpDialog dialog("JumpDialog", nullptr, _view.get());
    dialog.show();
    Click(dialog, QPoint(0, 0));
    // The point (0, 0) is also what an unanswered dialog reports, so only the result tells the two
    // apart.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenPoint(), QPoint(0, 0));
}

TEST_F(JumpDialogTest, EscapeOrClosingChoosesNothing)
{
    {
        JumpDialog dialog("JumpDialog", nullptr, _view.get());
        dialog.show();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &escape);
        EXPECT_FALSE(dialog.isVisible());
        // Rejected is also a new QDialog's result, so the visibility check above is what shows
        // that Escape closed it.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.IsRedrawing());
        EXPECT_EQ(dialog.ChosenPoint(), QPoint(0, 0));
    }
    JumpDialog dialog("JumpDialog", nullptr, _view.get());
    dialog.show();
    dialog.close();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.IsRedrawing());
}

TEST_F(JumpDialogTest, ThePictureFollowsTheGameOnEachTick)
{
    JumpDialog dialog("JumpDialog", nullptr, _view.get());
    dialog.show();
    // Fetched once and read after every tick, so a redraw has to paint into the same bitmap
    // object.
    const XCDeviceBitmap *picture = dialog.Picture();
    ASSERT_NE(picture, nullptr);
    // Scales the hex centre from whole-map pixels to the 500 x 480 picture and looks for pure red
    // 3 pixels to its left.
    auto mark_at = [&](int column, int row) {
        const int x = 500 * _view->HexCentreX(column, row) / _view->MapPixelWidth();
        const int y = 480 * _view->HexCentreY(column, row) / _view->MapPixelHeight();
        return picture->Image().pixel(x - 3, y) == qRgb(255, 0, 0);
    };
    _view->SetCurrentHex(10, 10);
    // Called directly, so the test need not wait for the real timer.
    dialog.OnTimer();
    EXPECT_TRUE(mark_at(10, 10));
    _view->SetCurrentHex(70, 50);
    EXPECT_TRUE(mark_at(10, 10)); // until the next tick
    dialog.OnTimer();
    EXPECT_TRUE(mark_at(70, 50));
    // The old mark is gone, so a tick repaints the map beneath and does not just add a mark.
    EXPECT_FALSE(mark_at(10, 10));
}

TEST_F(JumpDialogTest, WithoutAViewTheTextShowsAndAClickChoosesTheOrigin)
{
    JumpDialog dialog("JumpDialog", nullptr, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.Picture(), nullptr);
    const QLabel *text = dialog.findChild<QLabel *>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    Click(dialog, QPoint(5, 5));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The click at (5, 5) is accepted, yet without a view the point stays at the origin.
    EXPECT_EQ(dialog.ChosenPoint(), QPoint(0, 0));
}

} // namespace
