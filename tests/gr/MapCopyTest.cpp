// The mouse layer of the map view: gesture scripts sent as mouse events against the callbacks
// they fire and the hexes they leave; scrolling to a hex, smooth steps, zoom changes and jumps;
// the redraw operations; the unit art by level; the frame wait.

#include "tests/common/platform/TestEvents.h"
#include "tests/gr/MapCopyKit.h"

#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Act {
    Press,
    Move,
    Release,
    DoubleClick,
    RightPress,
    // Sends no mouse event: Send calls StartRoaming on the view itself, so the hex and the keys of
    // such a step have no effect.
    Roam,
};

// One step of a script: an act at a hex (or at a window pixel outside the client).
struct Step
{
    Act _act;
    // A None hex makes Send aim at _outside; any other hex is hit at its centre pixel.
    HexCoord _hex;
    Qt::KeyboardModifiers _keys = Qt::NoModifier;
    QPoint _outside = QPoint(-1, -1);
};

// One script with the state expected after its last step. The hexes and the message are compared
// once at the end, while _calls also pins the order of the callbacks and what each could read from
// the view when it ran.
struct GestureCase
{
    const char *_name;
    std::vector<Step> _steps;
    std::vector<std::string> _calls; // "name current pointed" at the moment of each call
    HexCoord _current;
    HexCoord _pointed;
    HexCoord _range;
    const char *_message;
    // False leaves all five callbacks unset, to check that a gesture still stores its hexes when
    // there is nothing to call.
    bool _callbacks = true;
};

// The current hex before the first step of each script. A plain press here changes nothing, while
// a plain press on another hex has to fire the select callback.
const HexCoord Start(2, 2);
const HexCoord None;

// The call "select 4,3 0,0" shows that the select callback runs when the pressed hex is already
// current but the pointed hex is still (0, 0); "drop 4,3 5,3" sees both ends of the drag. The
// range counts from Start: from (2, 2) to (5, 2) is three columns along one row, hence "Range: 3".
std::vector<GestureCase> Gestures()
{
    const HexCoord a(4, 3);
    const HexCoord b(5, 3);
    return {
        {"ClickOnTheCurrentHex",
         {{Act::Press, Start}, {Act::Release, Start}},
         {},
         Start,
         Start,
         None,
         ""},
        {"PressOnARelaseOnBDrops",
         {{Act::Press, a}, {Act::Move, b}, {Act::Release, b}},
         {"select 4,3 0,0", "drop 4,3 5,3"},
         a,
         b,
         None,
         ""},
        {"PressAndReleaseOnOneHexDoNotDrop",
         {{Act::Press, a}, {Act::Release, a}},
         {"select 4,3 0,0"},
         a,
         a,
         None,
         ""},
        {"ShiftClickShowsTheRangeAndFollowsTheMouse",
         {{Act::Press, Start, Qt::ShiftModifier}, {Act::Move, HexCoord(5, 2)}},
         {},
         Start,
         HexCoord(0, 0),
         HexCoord(5, 2),
         "Range: 3"},
        {"ShiftClickOnTheCurrentHexShowsRangeZero",
         {{Act::Press, Start, Qt::ShiftModifier}},
         {},
         Start,
         HexCoord(0, 0),
         Start,
         "Range: 0"},
        {"ReleasingEndsTheRangeDisplay",
         {{Act::Press, Start, Qt::ShiftModifier}, {Act::Move, b}, {Act::Release, b}},
         {},
         Start,
         HexCoord(0, 0),
         None,
         ""},
        {"ShiftClickWhileRoamingIsAClickThatEndsRoaming",
         {{Act::Roam, None}, {Act::Press, a, Qt::ShiftModifier}, {Act::Move, b}},
         {"select 4,3 0,0"},
         a,
         HexCoord(0, 0),
         None,
         ""},
        {"RoamingFollowsTheMouse",
         {{Act::Roam, None}, {Act::Move, a}, {Act::Move, a}, {Act::Move, b}},
         {"select 4,3 0,0", "select 5,3 0,0"},
         b,
         HexCoord(0, 0),
         None,
         ""},
        {"RoamingIgnoresTheMouseOutsideTheWindow",
         {{Act::Roam, None}, {Act::Move, None, Qt::NoModifier, QPoint(-20, 400)}},
         {},
         Start,
         HexCoord(0, 0),
         None,
         ""},
        {"RightClickPokes", {{Act::RightPress, b}}, {"poke 2,2 5,3"}, Start, b, None, ""},
        {"AltRightClickPokesTheOtherWay",
         {{Act::RightPress, b, Qt::AltModifier}},
         {"altpoke 2,2 5,3"},
         Start,
         b,
         None,
         ""},
        {"ARightClickStoresTheHexWithoutCallbacks",
         {{Act::RightPress, b}},
         {},
         Start,
         b,
         None,
         "",
         false},
        {"DoubleClick",
         {{Act::Press, a}, {Act::Release, a}, {Act::DoubleClick, a}, {Act::Release, a}},
         {"select 4,3 0,0", "doubleclick 4,3 4,3"},
         a,
         a,
         None,
         ""},
        {"AReleaseOutsideTheWindowDropsNothing",
         {{Act::Press, a}, {Act::Release, None, Qt::NoModifier, QPoint(-3, 60)}},
         {"select 4,3 0,0"},
         a,
         HexCoord(0, 0),
         None,
         ""},
        {"AReleaseBelowTheWindowDropsNothing",
         {{Act::Press, a}, {Act::Release, None, Qt::NoModifier, QPoint(60, 5000)}},
         {"select 4,3 0,0"},
         a,
         HexCoord(0, 0),
         None,
         ""},
    };
}

class Gesture : public ::testing::TestWithParam<GestureCase>
{
protected:
    void SetUp() override { _home.Enter("gesture", {}, false); }
    void TearDown() override { _home.Leave(); }

    // Set up while the fixture is constructed, so the application exists before a test body makes
    // its first widget, as Qt demands.
    QApplication &_app = TestApplication();
    ProbeHome _home;
};

// Delivers one step to the viewport, where a scroll area takes its mouse input. sendEvent returns
// after the handlers have run, so the callbacks of a step are in the list before the next step is
// sent.
void Send(CopyView &view, const Step &step)
{
    const QPoint at =
        step._hex.IsNone() ? step._outside : view.WindowCentre(step._hex._x, step._hex._y);
    const QPointF local(at);
    const QPointF global = view.viewport()->mapToGlobal(local);
    // The held set is the state after the event, as Qt reports it: a press includes its own
    // button, a release no longer does. The local point also serves as the scene position.
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, local, local, global, button, held, step._keys);
        QCoreApplication::sendEvent(view.viewport(), &event);
    };
    switch (step._act) {
    case Act::Press:
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        break;
    case Act::Move:
        // No button is reported as held, even between a press and a release, so a drag in a script
        // rests on what the view remembers of the press and not on the button state of the move.
        send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        break;
    case Act::Release:
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        break;
    case Act::DoubleClick:
        // Takes the place of the second press: Qt sends press, release, double click, release, and
        // the DoubleClick script follows that sequence.
        send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
        break;
    case Act::RightPress:
        send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
        break;
    case Act::Roam:
        view.StartRoaming();
        break;
    }
}

TEST_P(Gesture, FiresTheCallbacksAndLeavesTheHexes)
{
    const GestureCase &c = GetParam();
    // Declared before the view, which is given its address, so that it is destroyed after it.
    Map map = FlatMap(12, 10);
    CopyView view(&map);
    OpenView(view, 400, 300);
    // Done before the callbacks are installed, so the list holds calls of the script alone.
    view.SetCurrentHex(Start._x, Start._y);
    std::vector<std::string> calls;
    if (c._callbacks) {
        view.SetSelectCallback(std::make_unique<RecordingCallback>("select", view, calls));
        view.SetDoubleClickCallback(
            std::make_unique<RecordingCallback>("doubleclick", view, calls));
        view.SetPokeCallback(std::make_unique<RecordingCallback>("poke", view, calls));
        view.SetAltPokeCallback(std::make_unique<RecordingCallback>("altpoke", view, calls));
        view.SetDropCallback(std::make_unique<RecordingCallback>("drop", view, calls));
    }
    // Drops the rectangles drawn by opening the view and by setting the current hex; without this
    // the check for an empty list further down could not hold.
    view._drawn.clear();
    for (const Step &step : c._steps)
        Send(view, step);
    EXPECT_EQ(calls, c._calls);
    EXPECT_EQ(view.CurrentHex(), c._current);
    EXPECT_EQ(view.PointedHex(), c._pointed);
    EXPECT_EQ(view.RangeHex(), c._range);
    EXPECT_EQ(std::string(view.HexMessage().Text()), c._message);
    // Binds the scripts that end with a release: they must leave the view unpressed. Scripts that
    // end with another act pass whatever the pressed state is.
    EXPECT_FALSE(view.IsPressed() && c._steps.back()._act == Act::Release);
    if (std::string(c._name) == "ClickOnTheCurrentHex") {
        // No callback, and nothing redrawn.
        EXPECT_TRUE(view._drawn.empty());
    }
}

// The names become part of the test names, so googletest needs each to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(MapCopy, Gesture, ::testing::ValuesIn(Gestures()),
                         [](const auto &info) { return std::string(info.param._name); });

class MapCopyTest : public ::testing::Test
{
protected:
    void SetUp() override { _home.Enter("mapcopy", {}, false); }
    void TearDown() override
    {
        // The view is destroyed while its home is still entered, the reverse of the order in which
        // they were set up.
        _view.reset();
        _home.Leave();
    }
    CopyView &Open(int width, int height)
    {
        _view = std::make_unique<CopyView>(&_map);
        OpenView(*_view, width, height);
        return *_view;
    }
    QApplication &_app = TestApplication();
    ProbeHome _home;
    // Larger than the windows opened on it, which leaves room to scroll both ways. It must stay
    // declared before _view, because the view holds a pointer to it and members are destroyed in
    // reverse order.
    Map _map = FlatMap(60, 50);
    std::unique_ptr<CopyView> _view;
};

struct ScrollCase
{
    HexCoord _from; // scroll position before
    HexCoord _hex;
    // True centres the hex in any case; false moves the view only as far as brings the hex into
    // the middle half, and not at all when it is already there.
    bool _exact;
    HexCoord _to;
};

// Exact: hex (30, 25) goes to column 30 - 19 / 2 = 21 and row 25 - 12 / 2 = 19. Not exact: hex
// (40, 30) seen from (21, 19) is 19 columns and 11 rows in, beyond 14 and 9, so the view moves to
// 40 - 14 = 26 and 30 - 9 = 21. Each axis is judged by itself: for (25, 19) the column is just
// within its quarter and the row alone moves.
TEST_F(MapCopyTest, ScrollToHexCentresOrMovesTheLeastIntoTheMiddleHalf)
{
    // At level 1 a client of 520 x 390 shows 19 columns and 12 rows: a quarter is 4 columns and
    // 3 rows, three quarters 14 and 9.
    const std::array cases = {
        ScrollCase{{21, 19}, {30, 25}, true, {21, 19}},
        ScrollCase{{0, 0}, {30, 25}, true, {21, 19}},
        ScrollCase{{21, 19}, {27, 24}, false, {21, 19}}, // already in the middle half
        ScrollCase{{21, 19}, {23, 20}, false, {19, 17}}, // left and above of it
        ScrollCase{{21, 19}, {40, 30}, false, {26, 21}}, // right and below of it
        ScrollCase{{21, 19}, {2, 1}, false, {0, 0}},     // limited by the map's edge
        ScrollCase{{21, 19}, {59, 49}, false, {41, 38}}, // and by the maxima
        ScrollCase{{21, 19}, {59, 49}, true, {41, 38}},
        ScrollCase{{21, 19}, {25, 19}, false, {21, 16}},
    };
    CopyView &view = Open(520, 390);
    // The table is worked out for exactly this client, so the test stops if the size gives other
    // counts. The maxima follow from the map: 60 - 19 = 41 and 50 - 12 = 38.
    ASSERT_EQ(view.VisibleHexCount(), QSize(19, 12));
    ASSERT_EQ(view.MaxX(), 41);
    ASSERT_EQ(view.MaxY(), 38);
    for (const ScrollCase &c : cases) {
        SCOPED_TRACE(std::to_string(c._hex._x) + "," + std::to_string(c._hex._y) +
                     (c._exact ? " exact" : ""));
        // Puts each case at its own start, which makes it independent of where the case before it
        // ended.
        view.ScrollTo(c._from._x, c._from._y);
        view.ScrollToHex(c._hex._x, c._hex._y, c._exact);
        EXPECT_EQ(HexCoord(view.PosX(), view.PosY()), c._to);
    }
}

TEST_F(MapCopyTest, SmoothScrollingStepsAColumnThenARowAtATime)
{
    CopyView &view = Open(520, 390);
    view.SetSmooth(true);
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(view.SetZoomLevel(level, 0, 0));
        const QSize visible = view.VisibleHexCount();
        view.ScrollTo(10, 10);
        view._drawn.clear();
        // Centred, the hex puts the view 10 columns right and 5 rows down.
        view.ScrollToHex(20 + visible.width() / 2, 15 + visible.height() / 2, true);
        EXPECT_EQ(HexCoord(view.PosX(), view.PosY()), HexCoord(20, 15));
        // Ten column steps and five row steps, one rectangle for each. It is an ASSERT because the
        // loop below indexes all fifteen.
        ASSERT_EQ(view._drawn.size(), 15u);
        for (std::size_t i = 0; i < 15; ++i) {
            // A strip of one column, then of one row: the buffer shifts even at level 3.
            if (i < 10)
                EXPECT_EQ(view._drawn[i].Width(), view.ColumnPitch()) << i;
            else
                EXPECT_EQ(view._drawn[i].Height(), view.RowHeight()) << i;
        }
        // The flag is set at level 3 although the steps above drew single strips there: it does
        // not turn a smooth step into a redraw of the whole view.
        EXPECT_EQ(view.FullRedraw(), level == 3);
    }
    // Without smooth steps, one jump.
    view.SetSmooth(false);
    ASSERT_TRUE(view.SetZoomLevel(1, 0, 0));
    view.ScrollTo(10, 10);
    view._drawn.clear();
    // The same way as the smooth scroll went, (10, 10) to (20, 15), since 29 - 9 = 20 and 21 - 6 =
    // 15, but drawn as one rectangle.
    view.ScrollToHex(29, 21, true);
    EXPECT_EQ(view._drawn.size(), 1u);
}

// With true the hex in the middle of the window is kept: 10 + 19 / 2 = 19 across and 10 + 12 / 2 =
// 16 down. With false the current hex (40, 30) is centred, and the result is held between 0 and
// the scroll maxima of the new level.
TEST_F(MapCopyTest, AZoomChangeCentresTheCurrentHexOrKeepsTheWindowCentre)
{
    CopyView &view = Open(520, 390);
    view.SetCurrentHex(40, 30);
    view.ScrollTo(10, 10);
    // The window's centre at level 1: 19 x 12 hexes shown from (10, 10).
    ASSERT_TRUE(view.ChangeZoom(2, true));
    EXPECT_EQ(view.Zoom(), 2);
    QSize visible = view.VisibleHexCount();
    EXPECT_EQ(HexCoord(view.PosX(), view.PosY()),
              HexCoord(19 - visible.width() / 2, 16 - visible.height() / 2));
    ASSERT_TRUE(view.ChangeZoom(0, false));
    visible = view.VisibleHexCount();
    EXPECT_EQ(HexCoord(view.PosX(), view.PosY()),
              HexCoord(std::clamp(40 - visible.width() / 2, 0, view.MaxX()),
                       std::clamp(30 - visible.height() / 2, 0, view.MaxY())));
}

TEST_F(MapCopyTest, AJumpMakesTheHexCurrentAndCentresItWithoutACallback)
{
    CopyView &view = Open(520, 390);
    std::vector<std::string> calls;
    view.SetSelectCallback(std::make_unique<RecordingCallback>("select", view, calls));
    // JumpTo takes a pixel of the whole map and not a hex, so the hex is passed by its centre.
    view.JumpTo(view.HexCentre(30, 20));
    EXPECT_EQ(view.CurrentHex(), HexCoord(30, 20));
    EXPECT_EQ(QPoint(view.PosX(), view.PosY()), view.CentreScroll(30, 20));
    EXPECT_TRUE(calls.empty());
    // The top-left point is a place like any other.
    view.JumpTo(QPoint(0, 0));
    EXPECT_EQ(view.CurrentHex(), HexCoord(0, 0));
    EXPECT_EQ(QPoint(view.PosX(), view.PosY()), QPoint(0, 0));
}

// The cases share one view and each jump starts where the last one ended, so their order is part
// of the test: "a row" is one row only because "far" came before it, and the last case stays in
// place for the same reason.
TEST_F(MapCopyTest, AJumpPaintsTheViewOnceWithTheOutlineAtTheNewHex)
{
    CopyView &view = Open(520, 390);
    struct Case
    {
        const char *_name;
        HexCoord _to;
    };
    // Far (the whole view drawn anew), a row down (the window's copy), a column across, and
    // to the hex it stands at (the view stays).
    for (const Case &c :
         {Case{"far", HexCoord(30, 20)}, Case{"a row", HexCoord(30, 21)},
          Case{"a column", HexCoord(31, 21)}, Case{"the same hex", HexCoord(31, 21)}}) {
        SCOPED_TRACE(c._name);
        // Lets paints still waiting from earlier work go out before the filter starts to count.
        QCoreApplication::processEvents();
        PaintCount paints;
        view.viewport()->installEventFilter(&paints);
        view.JumpTo(view.HexCentre(c._to._x, c._to._y));
        // Nothing goes to the screen before the jump is whole (its panels with it).
        EXPECT_EQ(paints._paints, 0);
        QCoreApplication::processEvents();
        view.viewport()->removeEventFilter(&paints);
        EXPECT_EQ(paints._paints, 1);
        EXPECT_TRUE(view.PendingRedraws().empty());
        // What went to the screen is the view drawn afresh at that place.
        const QImage shown = view.BackBuffer()->Image().copy(QRect(QPoint(), view.ClientSize()));
        view.RedrawAll();
        EXPECT_EQ(shown, view.BackBuffer()->Image().copy(QRect(QPoint(), view.ClientSize())));
    }
}

TEST_F(MapCopyTest, TheKeyboardComingOrGoingLeavesTheViewAndItsBarsUnpainted)
{
    // In a window, with the bars, as the program has it (a window of its own is not repainted
    // for its focus).
    QWidget window;
    window.resize(540, 410);
    CopyView view(&_map);
    view.setParent(&window);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.resize(520, 390);
    window.show();
    // Waits until the window is exposed, because Qt paints nothing before that. The limit on the
    // turns keeps a window that stays hidden from hanging the test.
    for (int turn = 0; turn < 100 && !window.windowHandle()->isExposed(); ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(view.OnCreate());
    // A blink during the test would repaint the view and be counted as if the focus had caused it.
    if (QTimer *blink = BlinkTimer(view)) blink->stop();
    view.Startup();
    QCoreApplication::processEvents();
    PaintCount paints;
    for (QWidget *part : {view.viewport(), static_cast<QWidget *>(view.horizontalScrollBar()),
                          static_cast<QWidget *>(view.verticalScrollBar())})
        part->installEventFilter(&paints);
    // An update of the whole view paints its bars here.
    view.update();
    QCoreApplication::processEvents();
    // Proves that the filter sees paints of the view and its bars; without this a count of zero
    // below would mean nothing.
    ASSERT_GE(paints._paints, 2);
    paints._paints = 0;
    for (const QEvent::Type type : {QEvent::FocusOut, QEvent::FocusIn}) {
        QFocusEvent event(type, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(&view, &event);
        // An update is only queued by Qt, so the events have to be processed for a paint caused by
        // the focus change to be counted.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(paints._paints, 0);
}

TEST_F(MapCopyTest, TheNeighboursAreRedrawnInDirectionOrder)
{
    CopyView &view = Open(520, 390);
    // An odd column, an even column and a corner. Neighbours off the map are left out of the
    // expected list, so at (0, 0) no rectangle is expected for them.
    for (const HexCoord hex : {HexCoord(5, 5), HexCoord(6, 5), HexCoord(0, 0)}) {
        SCOPED_TRACE(std::to_string(hex._x) + "," + std::to_string(hex._y));
        std::vector<XCRect> expected = {AroundHex(view, hex._x, hex._y)};
        for (int direction : DirectionBits) {
            HexCoord next;
            if (_map.Neighbour(DirectionSet(direction), hex._x, hex._y, next))
                expected.push_back(AroundHex(view, next._x, next._y));
        }
        view._drawn.clear();
        view.RedrawHexAndNeighbours(hex._x, hex._y);
        EXPECT_EQ(view._drawn, expected);
    }
    List<HexCoord> hexes;
    hexes.Append(HexCoord(7, 2));
    hexes.Append(HexCoord(1, 1));
    // The repeated hex is drawn a second time: RedrawHexes neither merges nor sorts its list.
    hexes.Append(HexCoord(7, 2));
    view._drawn.clear();
    view.RedrawHexes(hexes);
    EXPECT_EQ(view._drawn, (std::vector<XCRect>{AroundHex(view, 7, 2), AroundHex(view, 1, 1),
                                                AroundHex(view, 7, 2)}));
}

// Which file a sheet came from: its first cell's middle names it in the probe art.
std::string FileOf(const XCBitmap *sheet, int cell)
{
    if (sheet == nullptr) return "none";
    const QImage &image = sheet->Image();
    const QPoint middle(cell / 2, cell / 2);
    return Decode(image.pixel(middle))._file;
}

struct SheetCase
{
    int _level;
    // -1 asks for the symbol sheet. At levels 3 and 4, 0 to 6 pick the figure sheets a to g and
    // the other tried values give no sheet; at level 0 the symbol sheet comes even for 3.
    int _figure;
    // Picks the sheets with an "a" before the extension at the flat levels; at level 3 the symbol
    // sheet stays the same with it.
    bool _alt;
    const char *_file;
    int _cell; // the sheet's cell size at the level
};

TEST_F(MapCopyTest, UnitSheetsByLevelAndFigureType)
{
    const std::array cases = {
        SheetCase{0, -1, false, "Map/2DSymbols25.bmp", 32},
        SheetCase{0, 3, true, "Map/2DSymbols25a.bmp", 32},
        SheetCase{1, -1, false, "Map/2DSymbols50.bmp", 32},
        SheetCase{1, -1, true, "Map/2DSymbols50a.bmp", 32},
        SheetCase{2, -1, false, "Map/2DSymbols100.bmp", 64},
        SheetCase{2, -1, true, "Map/2DSymbols100a.bmp", 64},
        SheetCase{7, -1, true, "Map/2DSymbols50a.bmp", 32}, // any other level acts as 1
        SheetCase{3, -1, true, "Map/3DSymbols50.bmp", 32},
        SheetCase{4, -1, false, "Map/3DSymbols100.bmp", 64},
        SheetCase{3, 0, false, "Map/3DUnits50a.bmp", 20},
        SheetCase{3, 6, false, "Map/3DUnits50g.bmp", 20},
        SheetCase{4, 2, false, "Map/3DUnits100c.bmp", 20},
        SheetCase{4, 7, false, "none", 20},
        SheetCase{3, -2, false, "none", 20},
    };
    CopyView &view = Open(300, 240);
    for (const SheetCase &c : cases) {
        SCOPED_TRACE(std::to_string(c._level) + " " + std::to_string(c._figure));
        CopyView::SetUnitSymbols(c._alt);
        view.SetZoom(c._level);
        EXPECT_EQ(FileOf(view.UnitSheet(c._figure), c._cell), c._file);
    }
    // The switch is static and so outlives this view; it is put back for the checks below and for
    // later tests.
    CopyView::SetUnitSymbols(false);
    view.SetZoom(3);
    EXPECT_EQ(FileOf(view.BaseSheet(0), 20), "Map/3DBases50a.bmp");
    EXPECT_EQ(FileOf(view.BaseSheet(5), 20), "Map/3DBases50f.bmp");
    EXPECT_EQ(view.BaseSheet(6), nullptr);
    EXPECT_EQ(FileOf(view.ExplosionSheet(), 20), "Map/3DExplosion50.bmp");
    EXPECT_EQ(FileOf(view.FiringSheet(), 20), "Map/3DFiring50.bmp");
    // Level 3 alone takes the 50 scale here; the flat levels use the 100 sheets just as level 4
    // does.
    for (int level : {0, 1, 2, 4}) {
        view.SetZoom(level);
        EXPECT_EQ(FileOf(view.BaseSheet(1), 20), "Map/3DBases100b.bmp");
        EXPECT_EQ(FileOf(view.ExplosionSheet(), 20), "Map/3DExplosion100.bmp");
        EXPECT_EQ(FileOf(view.FiringSheet(), 20), "Map/3DFiring100.bmp");
    }
    // Cells of 64 pixels at levels 2 and 4, of 32 elsewhere, twelve to a row.
    const std::array<std::pair<int, int>, 5> sizes = {
        {{0, 32}, {1, 32}, {2, 64}, {3, 32}, {4, 64}}};
    for (const auto &[level, size] : sizes) {
        view.SetZoom(level);
        EXPECT_EQ(view.UnitSymbolCell(0), QPoint(0, 0));
        // Cell 23 is 1 * 12 + 11: column 11 of the second row, so (704, 64) with cells of 64
        // pixels.
        EXPECT_EQ(view.UnitSymbolCell(23), QPoint(11 * size, size));
        EXPECT_EQ(view.UnitSymbolCell(24), QPoint(0, 2 * size));
    }
}

TEST_F(MapCopyTest, TheUnitSheetsAreReadInTheirOrderAtWindowCreation)
{
    const int level = _loglevel;
    SetLogLevel(2);
    CopyView view(&_map);
    // Emptied after the view is constructed and before it is opened, so the log holds the reads of
    // window creation and nothing earlier.
    std::ofstream(_home.Path() / "Logs" / "engine.log", std::ios::trunc).close();
    OpenView(view, 200, 200);
    SetLogLevel(level);
    std::ifstream log(_home.Path() / "Logs" / "engine.log");
    // The log names each picture where it lies.
    const std::string logged =
        "filename is " + (std::filesystem::current_path() / "Map").string() + "/";
    std::vector<std::string> read;
    for (std::string line; std::getline(log, line);) {
        const std::size_t at = line.find(logged);
        if (at == std::string::npos) continue;
        const std::string name = line.substr(at + logged.size());
        // Other pictures are logged as well; only the unit sheets are kept, in the order of their
        // lines.
        if (name.find("Symbols") != std::string::npos || name.starts_with("3DUnits") ||
            name.starts_with("3DBases") || name.starts_with("3DExplosion") ||
            name.starts_with("3DFiring"))
            read.push_back(name);
    }
    std::vector<std::string> expected = {
        "2DSymbols25.bmp",  "2DSymbols50.bmp",   "2DSymbols100.bmp", "2DSymbols25a.bmp",
        "2DSymbols50a.bmp", "2DSymbols100a.bmp", "3DSymbols100.bmp", "3DSymbols50.bmp"};
    // Seven letters in two scales, the 100 sheet before the 50 sheet of each letter: 3DUnits100a,
    // 3DUnits50a, 3DUnits100b and so on.
    for (char letter = 'a'; letter <= 'g'; ++letter)
        for (const char *scale : {"100", "50"})
            expected.push_back(std::string("3DUnits") + scale + letter + ".bmp");
    for (char letter = 'a'; letter <= 'f'; ++letter)
        for (const char *scale : {"100", "50"})
            expected.push_back(std::string("3DBases") + scale + letter + ".bmp");
    for (const char *name :
         {"3DExplosion100.bmp", "3DExplosion50.bmp", "3DFiring100.bmp", "3DFiring50.bmp"})
        expected.emplace_back(name);
    EXPECT_EQ(read, expected);
}

TEST(FrameWait, WaitsThroughItsHookOrSleepsOnTheMonotonicClock)
{
    // Static, so that the lambda below can reach it without a capture.
    static std::vector<int> waits;
    waits.clear();
    const FrameWaitHook previous = SetFrameWaitHook([](int ms) { waits.push_back(ms); });
    const auto before = std::chrono::steady_clock::now();
    // A wait of two minutes that also slept would outlast any machine's slowness by far.
    constexpr int Long = 120000;
    FrameWait(80);
    FrameWait(0);
    FrameWait(-5);
    FrameWait(Long);
    // The waits of 0 and -5 are missing: a wait that is not positive never reaches the hook.
    EXPECT_EQ(waits, (std::vector<int>{80, Long}));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(Long / 2));
    // Puts the earlier hook back. The call returns the hook it replaces, here the lambda, hence
    // not null.
    EXPECT_NE(SetFrameWaitHook(previous), nullptr);
    // The sleep itself never ends early.
    const auto start = std::chrono::steady_clock::now();
    FrameWait(15);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
}

} // namespace
