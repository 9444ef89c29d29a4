// The map view's state: the current hex and its blinking outline, the hex message's redraws, zoom
// changes, the compass hex, the clip stack, the display toggles and the window's buffer.

#include "tests/gr/MapViewKit.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The pixel checks compare the whole 32-bit QRgb value, the 0xFF alpha byte included, so a pixel
// of the same colour with another alpha would count as different.
constexpr QRgb OutlineWhite = 0xFFF4EFEF; // (244, 239, 239)
constexpr QRgb OutlineGold = 0xFFFFD700;  // (255, 215, 0)

// GoogleTest builds a new fixture for each test, so a map replaced or raised in one test does not
// reach the next. A test that needs another map assigns _map before it calls Open, so the view is
// created over the map it will show.
class MapDrawTest : public ::testing::Test
{
protected:
    void SetUp() override { _home.Enter("mapdraw", {}, false); }
    void TearDown() override
    {
        // The view is destroyed here, while the home is still entered and _map still exists,
        // instead of later with the other members.
        _view.reset();
        _home.Leave();
    }

    // A view over _map with a client of that size, created and started.
    TestView &Open(int width, int height)
    {
        // The view gets the address of _map, so a later change to the map's contents reaches the
        // same object. A second call would replace the view and end any reference the first call
        // returned.
        _view = std::make_unique<TestView>(&_map);
        OpenView(*_view, width, height);
        return *_view;
    }

    // The rectangle RedrawHexArea takes around a hex.
    static XCRect Around(const TestView &view, int column, int row, int a, int b)
    {
        return AroundHex(view, column, row, a, b);
    }
    // A pixel of the outline of a hex: the middle of its top edge.
    static QPoint OnOutline(const TestView &view, int column, int row)
    {
        return view.HexCentre(column, row) - QPoint(0, view.HalfRowHeight());
    }

    // Members are initialised in the order of declaration, so the application exists before
    // anything else here. Qt needs that before a widget can be created.
    QApplication &_app = TestApplication();
    ProbeHome _home;
    Map _map = FlatMap(12, 10);
    // Declared after _map, because the view is given a pointer to it and members are destroyed in
    // reverse order.
    std::unique_ptr<TestView> _view;
};

TEST_F(MapDrawTest, StartsWithTheValuesItIsGiven)
{
    // A local map and view that never go through Open, so the checks see what construction alone
    // leaves behind.
    Map map = FlatMap(12, 10);
    TestView view(&map);
    EXPECT_EQ(view.Zoom(), 1);
    EXPECT_TRUE(view.BlinkPhase());
    EXPECT_TRUE(view.IsBlinking());
    EXPECT_TRUE(view.IsReady());
    EXPECT_EQ(view.CurrentHex(), HexCoord(0, 0));
    EXPECT_EQ(view.CompassHex(), HexCoord(1, 1));
    EXPECT_TRUE(view.HexMessage().IsEmpty());
    EXPECT_TRUE(view.HexMessageHex().IsNone());
    EXPECT_EQ(view.BackBuffer(), nullptr);
    EXPECT_EQ(SymbolSheet, view.Symbols());
    // An ASSERT leaves the test at once, which keeps the next line from dereferencing a null
    // sheet.
    ASSERT_NE(SymbolSheet, nullptr);
    EXPECT_FALSE(SymbolSheet->IsNull()); // "Map/2DSymbols50.bmp" of the probe art
    // Drawing before the window exists does nothing.
    view.RedrawAll();
    // Both redraw calls must leave the log of drawn rectangles empty, since there is no buffer yet
    // to draw into.
    view.RedrawHex(2, 2);
    EXPECT_TRUE(view._drawn.empty());
}

TEST_F(MapDrawTest, TheSymbolSheetLivesAsLongAsTheView)
{
    Map map = FlatMap(4, 4);
    {
        TestView view(&map);
        EXPECT_NE(SymbolSheet, nullptr);
    }
    // The inner block has already ended the view, so it is the view's destruction that must have
    // reset the global pointer.
    EXPECT_EQ(SymbolSheet, nullptr);
}

TEST_F(MapDrawTest, TheCurrentHexAgainRedrawsOnlyItAndKeepsThePhase)
{
    TestView &view = Open(300, 240);
    view.SetCurrentHex(3, 4);
    // The phase starts as shown. Without this tick, a SetCurrentHex that wrongly reset it to shown
    // would go unnoticed.
    view.OnBlinkTimer(); // hidden now
    ASSERT_FALSE(view.BlinkPhase());
    // Emptying the log drops the rectangles of opening and of the first SetCurrentHex, so the
    // comparison below sees one call only.
    view._drawn.clear();
    view.SetCurrentHex(3, 4);
    EXPECT_FALSE(view.BlinkPhase());
    EXPECT_EQ(view._drawn, (std::vector<XCRect>{Around(view, 3, 4, 1, 1)}));
}

TEST_F(MapDrawTest, AnotherHexRedrawsBothAndShowsTheOutlineAtOnce)
{
    TestView &view = Open(300, 240);
    view.SetCurrentHex(3, 4);
    view.OnBlinkTimer();
    ASSERT_FALSE(view.BlinkPhase());
    view._drawn.clear();
    view.SetCurrentHex(5, 2);
    EXPECT_TRUE(view.BlinkPhase());
    // The vector comparison also fixes the order: the hex that is left comes first, then the new
    // one.
    EXPECT_EQ(view._drawn,
              (std::vector<XCRect>{Around(view, 3, 4, 1, 1), Around(view, 5, 2, 1, 1)}));
    const QPoint outline = OnOutline(view, 5, 2);
    EXPECT_EQ(view.At(outline.x(), outline.y()), OutlineWhite);
    const QPoint old = OnOutline(view, 3, 4);
    // The old hex must have been drawn without its outline, not merely listed among the redraws.
    EXPECT_NE(view.At(old.x(), old.y()), OutlineWhite);
}

TEST_F(MapDrawTest, TheBlinkTimerFlipsThePhaseInTheOutlinesRectangleOnly)
{
    TestView &view = Open(300, 240);
    view.SetCurrentHex(4, 3);
    const QPoint outline = OnOutline(view, 4, 3);
    const XCRect rect = view.CurrentOutlineRect();
    const QPoint centre = view.HexCentre(4, 3);
    // The outline point has the same x as the hex centre, so this checks that the rectangle begins
    // left of the middle.
    EXPECT_LT(rect._left, outline.x());
    EXPECT_LE(rect.Width(), 2 * view.ColumnPitch());
    EXPECT_LE(rect.Height(), 2 * view.RowHeight());
    EXPECT_TRUE(rect._left < centre.x() && centre.x() < rect._right);
    view._drawn.clear();
    view.OnBlinkTimer();
    EXPECT_FALSE(view.BlinkPhase());
    // The first tick draws the outline's rectangle; the next ones put back what the ticks before
    // left there, while nothing else drew into the buffer.
    EXPECT_EQ(view._drawn, (std::vector<XCRect>{rect}));
    EXPECT_NE(view.At(outline.x(), outline.y()), OutlineWhite);
    view.OnBlinkTimer();
    EXPECT_TRUE(view.BlinkPhase());
    EXPECT_EQ(view.At(outline.x(), outline.y()), OutlineWhite);
    view.OnBlinkTimer();
    EXPECT_NE(view.At(outline.x(), outline.y()), OutlineWhite);
    // The log still holds only the first tick's rectangle, so the second and third ticks changed
    // the pixel without a logged drawing.
    EXPECT_EQ(view._drawn.size(), 1u);
    // Another drawing in between: the next tick draws the rectangle again.
    view.RedrawHex(4, 3);
    // Drops the entry of the RedrawHex just made, leaving only what the next tick draws. Three
    // ticks have gone shown, hidden, shown, hidden, so the fourth shows the outline again.
    view._drawn.clear();
    view.OnBlinkTimer();
    EXPECT_TRUE(view.BlinkPhase());
    EXPECT_EQ(view._drawn, (std::vector<XCRect>{rect}));
    EXPECT_EQ(view.At(outline.x(), outline.y()), OutlineWhite);
    // Off the map nothing is redrawn.
    view.SetCurrentHex(-1, -1);
    // Leaving hex (4, 3) may itself draw, so the log is emptied before the tick that must draw
    // nothing.
    view._drawn.clear();
    view.OnBlinkTimer();
    EXPECT_TRUE(view._drawn.empty());
}

TEST_F(MapDrawTest, TheHighlightSettingDrawsTheOutlineInGold)
{
    TestView &view = Open(300, 240);
    // Set before the hex is chosen, so the drawing that SetCurrentHex causes already uses the
    // other colour.
    view.SetHighlight(true);
    view.SetCurrentHex(2, 2);
    const QPoint outline = OnOutline(view, 2, 2);
    EXPECT_EQ(view.At(outline.x(), outline.y()), OutlineGold);
}

TEST_F(MapDrawTest, AnObliqueOutlineIsHiddenByAHigherHexInFront)
{
    _map.SetElevationLevel(4, 4, 3); // Down of (4, 3): its raised top covers the bottom edge
    TestView &view = Open(500, 400);
    // Level 3 is one of the oblique levels, where a raised hex can cover part of the one behind
    // it. The points below are taken after the zoom because they depend on the level's row height.
    ASSERT_TRUE(view.SetZoomLevel(3, 4, 3));
    view.SetCurrentHex(4, 3);
    const QPoint c = view.HexCentre(4, 3);
    const QPoint top = c - QPoint(0, view.HalfRowHeight());
    const QPoint bottom = c + QPoint(0, view.HalfRowHeight());
    EXPECT_EQ(view.At(top.x(), top.y()), OutlineWhite);
    EXPECT_NE(view.At(bottom.x(), bottom.y()), OutlineWhite);
    // Level with the hex in front, the whole outline shows.
    _map.SetElevationLevel(4, 4, 0);
    // The elevation was changed on the map and not through the view, so the test asks for the
    // redraw itself before it reads the pixels.
    view.RedrawAll();
    EXPECT_EQ(view.At(bottom.x(), bottom.y()), OutlineWhite);
    EXPECT_EQ(view.At(top.x(), top.y()), OutlineWhite);
}

TEST_F(MapDrawTest, SwitchingBlinkingOffWhileHiddenLeavesTheOutlineVisible)
{
    TestView &view = Open(300, 240);
    view.SetCurrentHex(4, 3);
    view.OnBlinkTimer();
    const QPoint outline = OnOutline(view, 4, 3);
    ASSERT_NE(view.At(outline.x(), outline.y()), OutlineWhite);
    // With blinking off no later tick can be relied on to bring the outline back, so the toggle
    // itself must set the phase to shown and draw it.
    view.ToggleBlink();
    EXPECT_FALSE(view.IsBlinking());
    EXPECT_TRUE(view.BlinkPhase());
    EXPECT_EQ(view.At(outline.x(), outline.y()), OutlineWhite);
    // What the toggle drew is what a full redraw draws.
    const QImage toggled = view.Client();
    view.RedrawAll();
    // Compares the whole client image, so leftovers anywhere in the picture would fail, not only
    // at the outline point.
    EXPECT_EQ(view.Client(), toggled);
    view.ToggleBlink();
    EXPECT_TRUE(view.IsBlinking());
}

struct RadiusCase
{
    int _level;
    int _length;
    int _radius;
};

// The table pins both sides of a step: at level 0, 5 characters give radius 2 and 6 give 4. The
// level matters too, as 5 characters give only 1 at level 1. Only the first extent varies; the
// second stays 1.
TEST_F(MapDrawTest, AHexMessageRedrawsARadiusByItsLengthAndLevel)
{
    const std::array cases = {
        RadiusCase{0, 5, 2},  RadiusCase{0, 6, 4},  RadiusCase{0, 1, 1},
        RadiusCase{1, 13, 3}, RadiusCase{1, 36, 6}, RadiusCase{1, 5, 1},
        RadiusCase{2, 12, 2}, RadiusCase{2, 30, 3}, RadiusCase{7, 13, 3},
    };
    _map = FlatMap(30, 30);
    TestView &view = Open(400, 300);
    for (const RadiusCase &c : cases) {
        SCOPED_TRACE(std::to_string(c._level) + " " + std::to_string(c._length));
        ASSERT_TRUE(view.SetZoomLevel(c._level, 8, 8));
        // Removes the previous case's message. Otherwise the new one would also redraw the old
        // one's rectangle, and the log would hold two entries instead of one.
        view.SetHexMessage(String(), -1, -1);
        view._drawn.clear();
        // The cast picks the string constructor that takes a count and a character, so length 5
        // gives "xxxxx".
        view.SetHexMessage(String(std::string(static_cast<std::size_t>(c._length), 'x')), 9, 7);
        EXPECT_EQ(view._drawn, (std::vector<XCRect>{Around(view, 9, 7, c._radius, 1)}));
    }
}

TEST_F(MapDrawTest, AShortMessageElsewhereClearsTheLongOneOverItsOwnWidth)
{
    _map = FlatMap(30, 30);
    TestView &view = Open(500, 400);
    view.SetHexMessage("Range: 12 and a good deal more text here", 6, 6); // 40: k = 6, r = 6
    view._drawn.clear();
    view.SetHexMessage("Range: 2", 10, 8); // 8: r = 1 + 1
    // The old message is cleared with the radius of its own 40 characters, 6, not with the new
    // one's 2. With the smaller radius the ends of the long text would stay on screen.
    EXPECT_EQ(view._drawn,
              (std::vector<XCRect>{Around(view, 6, 6, 6, 1), Around(view, 10, 8, 2, 1)}));
    EXPECT_EQ(view.HexMessageHex(), HexCoord(10, 8));
    // An empty text removes the message with a full redraw.
    view._drawn.clear();
    view.SetHexMessage(String(), 10, 8);
    // Checked with ASSERT because the next line indexes the first entry.
    ASSERT_EQ(view._drawn.size(), 1u);
    EXPECT_EQ(view._drawn[0].Width(), view.ClientSize().width());
}

TEST_F(MapDrawTest, ObliqueLevelsAreRefusedOnAFlatColourMap)
{
    _map = FlatMap(40, 40);
    _map.SetDisplay(2, 0);
    TestView &view = Open(400, 300);
    view._drawn.clear();
    // A refused change must have no effect: the level stays 1 and nothing is drawn. Level 2 is
    // accepted on the same map, so the refusal concerns the oblique levels and not zooming as
    // such.
    EXPECT_FALSE(view.SetZoomLevel(3, 10, 10));
    EXPECT_FALSE(view.SetZoomLevel(4, 10, 10));
    EXPECT_EQ(view.Zoom(), 1);
    EXPECT_TRUE(view._drawn.empty());
    EXPECT_TRUE(view.SetZoomLevel(2, 10, 10));
    EXPECT_EQ(view.Zoom(), 2);
}

struct CentreCase
{
    int _level;
    int _column;
    int _row;
};

// The cases near (1, 2) and (59, 49) ask for centres at the map's corners, where the position must
// stop at 0 or at the largest scroll value instead of centring.
TEST_F(MapDrawTest, AZoomChangeKeepsTheCentreHexInTheMiddle)
{
    _map = FlatMap(60, 50);
    TestView &view = Open(520, 390);
    const std::array cases = {CentreCase{0, 30, 25}, CentreCase{1, 30, 25}, CentreCase{2, 12, 9},
                              CentreCase{3, 40, 30}, CentreCase{4, 20, 20}, CentreCase{1, 1, 2},
                              CentreCase{2, 59, 49}};
    for (const CentreCase &c : cases) {
        SCOPED_TRACE(std::to_string(c._level) + " " + std::to_string(c._column) + "," +
                     std::to_string(c._row));
        ASSERT_TRUE(view.SetZoomLevel(c._level, c._column, c._row));
        const QSize visible = view.VisibleHexCount();
        // Integer division, less one column. At level 1 the pitch is 26, so 520 / 26 - 1 = 19
        // columns. Centre column 30 then gives position 30 - 9 = 21, while centre column 1 gives
        // -8, which is clamped to 0.
        const int columns = 520 / view.ColumnPitch() - 1;
        // The oblique levels, 3 and 4 here, count one row fewer than the flat ones.
        const int rows = 390 / view.RowHeight() - 1 - (c._level >= 3 ? 1 : 0);
        ASSERT_EQ(visible, QSize(columns, rows));
        // In the middle, unless the map's edge stops the view.
        EXPECT_EQ(view.PosX(), std::clamp(c._column - columns / 2, 0, 60 - columns));
        EXPECT_EQ(view.PosY(), std::clamp(c._row - rows / 2, 0, 50 - rows));
        EXPECT_EQ(view.MaxX(), 60 - columns);
        // The last position still fills the view: position plus visible rows is exactly the map's
        // 50 rows.
        EXPECT_EQ(view.MaxY(), 50 - rows);
    }
}

// A flat level can keep the picture it has and draw only what a scroll exposes; an oblique one
// must draw the full client width again.
TEST_F(MapDrawTest, TheObliqueLevelsRedrawWholeOnEveryScroll)
{
    _map = FlatMap(60, 50);
    TestView &view = Open(520, 390);
    ASSERT_TRUE(view.SetZoomLevel(3, 30, 25));
    view._drawn.clear();
    view.ScrollRight();
    ASSERT_EQ(view._drawn.size(), 1u);
    EXPECT_EQ(view._drawn[0].Width(), 520);
    // The same centre lies well inside the map, so the view still has room to move right at this
    // level.
    ASSERT_TRUE(view.SetZoomLevel(1, 30, 25));
    view._drawn.clear();
    view.ScrollRight();
    ASSERT_EQ(view._drawn.size(), 1u);
    EXPECT_EQ(view._drawn[0].Width(), view.ColumnPitch()); // the exposed strip
}

struct CompassCase
{
    int _h;
    int _v;
    HexCoord _compass;
};

TEST_F(MapDrawTest, LabelsPlaceTheCompassNearTheTopLeftCorner)
{
    // The compass column is the horizontal position plus 1. The row depends on both positions:
    // with vertical position 3 it is 3 at horizontal position 1 but 4 at 2. At vertical position 0
    // it is 1 in each case.
    const std::array cases = {CompassCase{0, 0, {1, 1}}, CompassCase{1, 0, {2, 1}},
                              CompassCase{1, 3, {2, 3}}, CompassCase{2, 3, {3, 4}},
                              CompassCase{4, 0, {5, 1}}};
    _map = FlatMap(40, 40);
    TestView &view = Open(300, 200);
    for (const CompassCase &c : cases) {
        view.SetPositionX(c._h);
        view.SetPositionY(c._v);
        // The compass is placed by this call, so both positions have to be set first.
        view.SetLabels(true, false);
        EXPECT_EQ(view.CompassHex(), c._compass) << c._h << "," << c._v;
    }
    // Column 9 would put the compass in column 10 if it were placed again; (5, 1) below is still
    // the place from the last case.
    view.SetPositionX(9);
    view.SetLabels(false, false);
    EXPECT_EQ(view.CompassHex(), HexCoord(5, 1)); // switching off leaves it
    view._drawn.clear();
    view.SetLabels(true, false);
    EXPECT_TRUE(view._drawn.empty());
    // The second argument asks for the redraw. The labels are on already, so it takes effect even
    // without a change of state.
    view.SetLabels(true, true);
    EXPECT_EQ(view._drawn.size(), 1u);
}

TEST_F(MapDrawTest, TheClipStackIntersectsAndPopsBack)
{
    _map = FlatMap(8, 8);
    TestView &view = Open(200, 200);
    XCDC *dc = view.Dc();
    view.PushClip(dc, XCRegion::Rect({10, 10, 60, 60}));
    view.PushClip(dc, XCRegion::Rect({40, 40, 100, 100}));
    EXPECT_EQ(dc->ClipDepth(), 2);
    EXPECT_TRUE(dc->IsVisible(50, 50));
    EXPECT_FALSE(dc->IsVisible(20, 20)); // in the first only
    EXPECT_FALSE(dc->IsVisible(80, 80)); // in the second only
    // Popping restores the first clip alone: (20, 20) shows again, while (80, 80), which only the
    // second held, stays hidden.
    view.PopClip(dc);
    EXPECT_TRUE(dc->IsVisible(20, 20));
    EXPECT_FALSE(dc->IsVisible(80, 80));
    view.PopClip(dc);
    EXPECT_EQ(dc->ClipDepth(), 0);
    // A point outside both rectangles is visible once the stack is empty.
    EXPECT_TRUE(dc->IsVisible(150, 150));
}

TEST_F(MapDrawTest, HexTextsTurnEachOtherOff)
{
    _map = FlatMap(8, 8);
    TestView &view = Open(200, 200);
    view.ToggleElevations();
    EXPECT_TRUE(view.ShowsHexText(0));
    // One text at most is on: switching coordinates on clears index 0 and sets index 1.
    view.ToggleCoordinates();
    EXPECT_FALSE(view.ShowsHexText(0));
    EXPECT_TRUE(view.ShowsHexText(1));
    view.ToggleUnitStrength();
    view.ToggleCombatModifiers();
    EXPECT_FALSE(view.ShowsHexText(3));
    EXPECT_TRUE(view.ShowsHexText(2));
    // Toggling the text that is already on switches it off and brings none of the others back.
    view.ToggleCombatModifiers();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(view.ShowsHexText(i)) << i;
}

TEST_F(MapDrawTest, TheBufferGrowsWithTheClientAndNeverShrinks)
{
    _map = FlatMap(80, 80);
    TestView &view = Open(200, 150);
    ASSERT_NE(view.BackBuffer(), nullptr);
    EXPECT_EQ(view.BackBuffer()->Width(), 200);
    EXPECT_EQ(view.BackBuffer()->Height(), 150);
    view.resize(320, 100);
    // Lets Qt deliver pending events before the buffer is examined.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.BackBuffer()->Width(), 320);
    // Each side grows on its own: the width follows the client to 320, while the height stays 150
    // although the client is only 100 high.
    EXPECT_EQ(view.BackBuffer()->Height(), 150);
    // A resize lays the scroll range out anew and redraws.
    EXPECT_EQ(view.MaxX(), 80 - (320 / 26 - 1));
    view._drawn.clear();
    view.resize(330, 110);
    QCoreApplication::processEvents();
    ASSERT_FALSE(view._drawn.empty());
    // The last rectangle is the one checked, as the resize may log more than one.
    EXPECT_EQ(view._drawn.back().Width(), 330);
}

// With the program's scroll bars, a zoom to a level where the whole map fits hides them: the
// map is drawn once, at the client's size without them, into the buffer it had (made for that
// size already), not first at the old size and again after the client grew.
TEST_F(MapDrawTest, AZoomThatHidesTheScrollBarsDrawsOnceIntoTheSameBuffer)
{
    _map = FlatMap(24, 16);
    TestView &view = Open(520, 390);
    // The bars have to appear and vanish by need here, since their vanishing is what enlarges the
    // client during the zoom.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ASSERT_TRUE(view.SetZoomLevel(2, 12, 8));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.horizontalScrollBar()->isVisible());
    const QSize with_bars = view.ClientSize();
    // Kept only to compare addresses later, which tells whether the view still uses the same
    // buffer object.
    const XCDeviceBitmap *buffer = view.BackBuffer();
    view._drawn.clear();
    ASSERT_TRUE(view.SetZoomLevel(0, 12, 8));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    const QSize without_bars = view.ClientSize();
    // Makes sure the client really grew; with equal sizes the check on the drawn size could not
    // tell the old size from the new.
    ASSERT_GT(without_bars.width(), with_bars.width());
    ASSERT_EQ(view._drawn.size(), 1u);
    EXPECT_EQ(view._drawn[0].Width(), without_bars.width());
    EXPECT_EQ(view._drawn[0].Height(), without_bars.height());
    EXPECT_EQ(view.BackBuffer(), buffer);
}

TEST_F(MapDrawTest, AScrollStepNarrowerThanTheClientCopiesNothingAmiss)
{
    _map = FlatMap(80, 80);
    TestView &view = Open(20, 20); // narrower than a column at level 2
    ASSERT_TRUE(view.SetZoomLevel(2, 10, 10));
    const QImage before = view.Client();
    // Each step moves the picture further than the client reaches, so no old pixels are left to
    // reuse and the exposed part is the whole client.
    view.ScrollRight();
    view.ScrollDown();
    const QImage shifted = view.Client();
    view.RedrawAll();
    // The picture left by the two scrolls must equal one drawn from scratch.
    EXPECT_EQ(view.Client(), shifted);
    EXPECT_EQ(before.size(), shifted.size());
}

TEST_F(MapDrawTest, ABatchDrawsOverlappingRedrawsOnceWhenTheLastOneEnds)
{
    TestView &view = Open(300, 240);
    view.SetCurrentHex(1, 1);
    // Tests containment, edges included, because joined redraws may be drawn as one rectangle
    // larger than any that was asked for.
    const auto holds = [](const XCRect &outer, const XCRect &inner) {
        return outer._left <= inner._left && outer._top <= inner._top &&
               outer._right >= inner._right && outer._bottom >= inner._bottom;
    };
    view._drawn.clear();
    {
        const MapDraw::RedrawBatch batch(view);
        {
            // A nested batch. Its end must not draw, as the outer one is still open; the empty log
            // checked below would show it.
            const MapDraw::RedrawBatch inner(view);
            view.SetCurrentHex(3, 4); // the old current hex and the new one
            view.RedrawHex(3, 4);
        }
        view.RedrawHex(4, 4);
        EXPECT_TRUE(view._drawn.empty()) << "drawn before the outer batch ended";
        EXPECT_FALSE(view.PendingRedraws().empty());
    }
    EXPECT_TRUE(view.PendingRedraws().empty());
    // Four redraws asked for, (3, 4) twice and (4, 4) beside it: at most the two apart drawn.
    ASSERT_FALSE(view._drawn.empty());
    // The rectangle around (1, 1) may stay separate, while those around (3, 4) and (4, 4) overlap
    // and must be joined.
    EXPECT_LE(view._drawn.size(), 2U);
    // Both hexes must lie within the same drawn rectangle; being covered by two different ones
    // would not count as joined.
    bool together = false;
    for (const XCRect &drawn : view._drawn)
        together = together || (holds(drawn, Around(view, 3, 4, 1, 1)) &&
                                holds(drawn, Around(view, 4, 4, 1, 1)));
    EXPECT_TRUE(together);
    // The hex that lost the outline must be covered too, or its old outline would remain.
    bool old_hex = false;
    for (const XCRect &drawn : view._drawn)
        old_hex = old_hex || holds(drawn, Around(view, 1, 1, 1, 1));
    EXPECT_TRUE(old_hex);
    // What the batch drew is what a whole redraw draws: the outline moved to (3, 4).
    const QImage batched = view.Client();
    view.RedrawAll();
    EXPECT_EQ(view.Client(), batched);
    const QPoint outline = OnOutline(view, 3, 4);
    EXPECT_EQ(view.At(outline.x(), outline.y()), OutlineWhite);
}

TEST_F(MapDrawTest, RedrawsWaitingInABatchLandWhereTheyBelongAfterScrolls)
{
    _map = FlatMap(80, 80);
    TestView &view = Open(300, 240);
    ASSERT_TRUE(view.SetZoomLevel(2, 20, 20));
    view.SetCurrentHex(20, 20);
    {
        const MapDraw::RedrawBatch batch(view);
        // Asks for redraws of the old and new hex at the present scroll position. The scrolls that
        // follow move the picture, so rectangles kept at their old client coordinates would miss
        // the hexes and leave a stale outline.
        view.SetCurrentHex(22, 21);
        view.ScrollRight();
        view.ScrollDown();
    }
    const QImage batched = view.Client();
    view.RedrawAll();
    // Checks the whole image after the batch has ended, so a misplaced outline or an undrawn strip
    // would both show.
    EXPECT_EQ(view.Client(), batched);
}

} // namespace
