/*
 * Runs the game's main frame window against a small real battle and checks how its parts work
 * together: layout, status panes, report boxes, highlights, keys and commands, timers, settings,
 * first paint and intro. Tests go through Open, which builds the window, fills its engine, creates
 * and shows it and runs its start-up. Units are then put in with Place and selected with Select,
 * and the effects are read back from the map view, the panel, the toolbar or a status pane.
 * Dialogs, beeps and held keys go through hooks. Much state is global, so SetUp and TearDown reset
 * what tests change.
 */
#include "common/dorq/lib/SplashDS.h"
#include "common/dorq/lib/WaveFile.h"
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/Curtain.h"
#include "common/vulm/lib/Dib.h"
#include "common/vulm/lib/Video.h"
#include "common/vulm/lib/Xc.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Ai/MinPath.h"
#include "tests/src/Scenario/EngineWorld.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/Appl.h"
#include "zrk/Resources.h"
#include "zrk/Zrk.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QRegion>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The frame with its start-up check counted.
class CountingWindow : public ApplWindow
{
public:
    using ApplWindow::ApplWindow;
    // Notes whether the check was entered from within paintEvent, then lets the real check run so
    // the window behaves as usual.
    bool CheckStartup() override
    {
        ++_startups;
        // Once set it stays set, so a later check outside a paint can't hide an earlier one
        // inside.
        _inside_paint = _inside_paint || _painting;
        return ApplWindow::CheckStartup();
    }
    int _startups = 0;
    bool _inside_paint = false;

protected:
    // _painting is true exactly while the base class paints, so whatever it calls directly is seen
    // as inside the paint, and whatever it posts is not.
    void paintEvent(QPaintEvent *event) override
    {
        _painting = true;
        ApplWindow::paintEvent(event);
        _painting = false;
    }

private:
    bool _painting = false;
};

// Fixture for tests that need a whole frame window; it owns the window and stands in for the beep
// and the keyboard.
class Frame : public FrameTest
{
protected:
    Frame()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        ResetWindowStartValues();
        _hex_highlight_type = 0;
        // The intro has tests of its own.
        WriteOption("intro", 0);
        // Both hooks capture the fixture, so TearDown has to remove them before it is destroyed.
        SetBeepHook([this] { ++_beeps; });
        SetKeyStateHook([this] { return _held; });
    }

    void TearDown() override
    {
        // The window goes first, while the hooks and the base fixture it may still use on its way
        // out are in place.
        _window.reset();
        SetBeepHook(nullptr);
        SetKeyStateHook(nullptr);
        // These are globals that outlive the window. Left as one test set them, they would make
        // the next one start in test mode, skip its first-paint work or lose its command reports.
        _test_mode = false;
        _first_paint = true;
        _command_report_allowed = true;
        FrameTest::TearDown();
    }

    // The sample order of battle on an 8 x 8 map with the shipped sample rules, as the panel's
    // tests have it, on the frame's own engine.
    static void MakeBattle(Control &engine)
    {
        // The map and the rules go into the engine the window already owns, so the frame and the
        // test look at the same battle.
        MakeFrameMap(engine, "Frame Battle");
        ReadFrameRules(engine);
        engine._pdata._allowance = {8, 12, 6, 4};
    }

    // Window may be a class derived from ApplWindow, which lets a test count calls or catch
    // timers; the reference comes back with that type, while the fixture keeps the window as an
    // ApplWindow.
    template <class Window = ApplWindow>
    Window &Open(bool campaign = false)
    {
        auto window = std::make_unique<Window>(campaign, 1);
        Window &w = *window;
        // The fixture takes the window before it is created and shown, because the dialog hook of
        // the intro tests reads _window while Open is still running. The reference w stays good,
        // since the move hands over the pointer and not the object.
        _window = std::move(window);
        // The battle has to be there before Create and Startup, which work on a filled engine.
        MakeBattle(*w.Engine());
        EXPECT_TRUE(w.Create());
        w.resize(1000, 700);
        w.show();
        // Delivers the resize and show events, so that the layout is settled before the start-up
        // runs.
        QCoreApplication::processEvents();
        (void)w.Startup();
        return w;
    }

    // Puts a unit of the order of battle, found by its dotted path, on a hex. It returns the
    // counter held in the hex's own list, not the local copy, so flags set through the reference
    // reach the engine.
    Counter &Place(const char *path, int x, int y, DirectionSet facing = DirectionUp)
    {
        Control &engine = *_window->Engine();
        Counter counter(engine._ob.FindItem(path));
        counter._facing = facing;
        engine.AddUnit(counter, x, y);
        return engine._units[x][y].Get(0)->_value;
    }

    // The hex made current with the units at those positions (from 0) selected.
    void Select(int x, int y, std::vector<int> positions)
    {
        // Positions count from 0 while the engine's lists count from 1: position 0 here is Get(1)
        // there. An empty list passes a count of 0, which clears the selection.
        _window->SelectUnits(x, y, positions.data(), static_cast<int>(positions.size()));
    }

    QString Pane(int pane) const { return _window->StatusBar()->PaneText(pane); }

    // Copies the engine's linked list in its own order, so tests can compare the order or turn it
    // into a set.
    static std::vector<HexCoord> Hexes(const List<HexCoord> &list)
    {
        std::vector<HexCoord> hexes;
        for (const ListNode<HexCoord> *n = list.Head(); n != nullptr; n = n->_next)
            hexes.push_back(n->_value);
        return hexes;
    }

    std::unique_ptr<ApplWindow> _window;
    int _beeps = 0;
    // What the key-state hook reports as held. Sending a key event doesn't change it, so a test
    // that simulates a held key sets both.
    Qt::KeyboardModifiers _held = Qt::NoModifier;
};

// ---- layout

struct LayoutCase
{
    // One side of the window for the panel, with the geometry the map and the panel must then
    // have, given as functions of the free area's size.
    HexInfoPosition _side;
    bool _full_screen;
    // In the area between toolbar and status bar, of width W and height H.
    QRect (*_map)(int W, int H);
    // Null when the map is full screen: the panel is hidden then and its geometry isn't checked.
    QRect (*_panel)(int W, int H);
};

TEST_F(Frame, TheMapViewAndThePanelShareTheAreaByThePanelsSideUnlessTheMapIsFullScreen)
{
    ApplWindow &w = Open();
    const LayoutCase cases[] = {
        {HexInfoPosition::Left, false, [](int W, int H) { return QRect(188, 0, W - 188, H); },
         [](int, int H) {
             return QRect(0, 0, 188, H);
         }},
        {HexInfoPosition::Right, false, [](int W, int H) { return QRect(0, 0, W - 188, H); },
         [](int W, int H) {
             return QRect(W - 188, 0, 188, H);
         }},
        {HexInfoPosition::Top, false, [](int W, int H) { return QRect(0, 125, W, H - 125); },
         [](int W, int) {
             return QRect(0, 0, W, 125);
         }},
        {HexInfoPosition::Bottom, false, [](int W, int H) { return QRect(0, 0, W, H - 125); },
         [](int W, int H) {
             return QRect(0, H - 125, W, 125);
         }},
        {HexInfoPosition::Left, true, [](int W, int H) { return QRect(0, 0, W, H); }, nullptr},
        {HexInfoPosition::Right, true, [](int W, int H) { return QRect(0, 0, W, H); }, nullptr},
        {HexInfoPosition::Top, true, [](int W, int H) { return QRect(0, 0, W, H); }, nullptr},
        {HexInfoPosition::Bottom, true, [](int W, int H) { return QRect(0, 0, W, H); }, nullptr},
    };
    constexpr int Width = 1000;
    constexpr int Height = 700;
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c._side) * 10 + (c._full_screen ? 1 : 0));
        // The side is changed through the option while the full-screen flag is set directly, so
        // OnSize is called by hand to lay the frame out with both.
        ASSERT_TRUE(SetOption<HexInfoPosition>("info", c._side));
        _full_screen_map = c._full_screen;
        w.OnSize(ApplWindow::SizeRestored, Width, Height);
        // QRect::bottom is the last row inside the rectangle, so the free area starts one below
        // it.
        const int top = w.ToolBar()->geometry().bottom() + 1;
        const int status = w.StatusBar()->height();
        EXPECT_EQ(w.StatusBar()->geometry(), QRect(0, Height - status, Width, status));
        const int H = Height - top - status;
        // The expected rectangles are relative to the free area and are moved down past the
        // toolbar. With the panel at the left and the width 1000, the map must be 812 wide and
        // start at 188.
        EXPECT_EQ(w.MapView()->geometry(), c._map(Width, H).translated(0, top));
        EXPECT_EQ(w.Panel()->isHidden(), c._full_screen);
        if (c._panel != nullptr) {
            EXPECT_EQ(w.Panel()->geometry(), c._panel(Width, H).translated(0, top));
        }
        // Edge scrolling leaves the panel and the toolbar out.
        const bool left = c._side == HexInfoPosition::Left && !c._full_screen;
        const bool above = c._side == HexInfoPosition::Top && !c._full_screen;
        // Only a panel at the left or the top lies between the window's edge and the map on a side
        // with a margin; at the right or bottom both panel margins stay 0.
        EXPECT_EQ(_edge_left_margin, left ? 188 : 0);
        EXPECT_EQ(_edge_top_margin, _toolbar_height + (above ? 125 : 0));
    }
}

TEST_F(Frame, FullScreenMapTogglesAndLaysTheFrameOutAgain)
{
    ApplWindow &w = Open();
    const QRect before = w.MapView()->geometry();
    w.ToggleFullScreenMap();
    EXPECT_TRUE(_full_screen_map);
    EXPECT_TRUE(w.Panel()->isHidden());
    EXPECT_EQ(w.MapView()->geometry().left(), 0);
    // With the panel hidden, the map takes over the panel's 188 pixels and starts at the left
    // edge.
    EXPECT_EQ(w.MapView()->geometry().width(), before.width() + 188);
    w.ToggleFullScreenMap();
    EXPECT_FALSE(_full_screen_map);
    EXPECT_EQ(w.MapView()->geometry(), before);
}

TEST_F(Frame, AResizedWindowLaysItsChildrenOutOverTheWholeClient)
{
    // The resize goes through Qt's own event here, where the layout test calls OnSize directly.
    // Adding 1 to bottom and right turns the last pixel inside into the edge.
    ApplWindow &w = Open();
    w.resize(900, 640);
    QCoreApplication::processEvents();
    const QSize client = w.ClientSize();
    EXPECT_EQ(w.StatusBar()->geometry().bottom() + 1, client.height());
    EXPECT_EQ(w.MapView()->geometry().right() + 1, client.width());
    EXPECT_EQ(w.Panel()->geometry().height(), w.MapView()->geometry().height());
}

// ---- messages

TEST_F(Frame, ErrorMessagesShowOnPaneZeroAndBeepOnlyWhenBeepIsOn)
{
    ApplWindow &w = Open();
    w.ErrorMessage("No units have been selected to move");
    EXPECT_EQ(Pane(0), "No units have been selected to move");
    EXPECT_EQ(_beeps, 1);
    ASSERT_TRUE(SetOption<bool>("beep", false));
    w.ErrorMessage("Cannot move units from other side");
    EXPECT_EQ(Pane(0), "Cannot move units from other side");
    EXPECT_EQ(_beeps, 1);
    w.StatusMessage("Plain");
    EXPECT_EQ(_beeps, 1);
}

// The coordinates pane shows the whole text of the widest hexes: bench250's last one and the
// largest a map may have. In the pane's picture the text's ink runs to its closing parenthesis.
TEST_F(Frame, TheCoordinatesPaneShowsTheWidestHexesWhole)
{
    ApplWindow &w = Open();
    // The (-1, -1) pair covers the text used when there is no hex.
    for (const HexCoord hex : {HexCoord(125, 125), HexCoord(249, 249), HexCoord(888, 888),
                               HexCoord(999, 999), HexCoord(-1, -1)}) {
        const QString text = MapStatus::CoordinatesText(hex._x, hex._y);
        SCOPED_TRACE(text.toStdString());
        // The label is then found by its text, because the status bar's panes are plain QLabel
        // children with nothing else to tell them apart here.
        w.ShowHexCoordinates(hex._x, hex._y);
        ASSERT_EQ(Pane(1), text);
        QLabel *pane = nullptr;
        for (QLabel *label : w.StatusBar()->findChildren<QLabel *>())
            if (label->text() == text) pane = label;
        ASSERT_NE(pane, nullptr);
        const int advance = pane->fontMetrics().horizontalAdvance(text);
        // Room for the text by the font's measure; the picture is checked as well, since the
        // measure alone doesn't show what was painted.
        EXPECT_GE(pane->contentsRect().width(), advance);
        const QImage picture = pane->grab().toImage();
        // The background is the colour most pixels have; the rightmost column holding another.
        std::map<QRgb, int> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ++colours[picture.pixel(x, y)];
        // Counting colours avoids relying on a theme's background. It works because the letters
        // cover fewer pixels than the empty part of the pane.
        const QRgb background =
            std::max_element(colours.begin(), colours.end(), [](const auto &a, const auto &b) {
                return a.second < b.second;
            })->first;
        int ink_end = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != background) ink_end = std::max(ink_end, x);
        // The x offset at which the closing parenthesis starts: the width of the text without its
        // last character, so "(5, 6" for "(5, 6)".
        const int closing = pane->fontMetrics().horizontalAdvance(text.left(text.size() - 1));
        EXPECT_GE(ink_end, pane->contentsRect().left() + closing) << "the closing parenthesis";
        // Ink in the very last column would mean that the text may have been cut there.
        EXPECT_LT(ink_end, picture.width() - 1) << "the ink reaches the pane's edge";
    }
}

// Every widget painted while the filter lives, with the region it was asked to paint.
class PaintRecorder : public QObject
{
public:
    // A filter on the application object sees events before the widgets they are meant for, so no
    // widget has to be known beforehand.
    PaintRecorder() { qApp->installEventFilter(this); }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }
    PaintRecorder(const PaintRecorder &) = delete;
    PaintRecorder &operator=(const PaintRecorder &) = delete;

    std::vector<std::pair<QObject *, QRegion>> _painted;

protected:
    // Returning false lets the event go on to its widget, so watching doesn't change what is
    // painted. The region is copied because the event doesn't outlive its delivery.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            _painted.emplace_back(watched, static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

// A blink tick repaints the current hex's outline and nothing else of the window: not the rest
// of the map, nor the status bar, the panel or the toolbar.
TEST_F(Frame, ABlinkTickRepaintsOnlyTheOutlinesRectangle)
{
    ApplWindow &w = Open();
    Draw &view = *w.MapView();
    ASSERT_TRUE(view.IsBlinking());
    // The view may own several timers; the blinking one is known by its interval.
    QTimer *blink = nullptr;
    for (QTimer *timer : view.findChildren<QTimer *>())
        if (timer->interval() == MapDraw::BlinkPeriod) blink = timer;
    ASSERT_NE(blink, nullptr);
    ASSERT_TRUE(blink->isActive());
    // The ticks come from here alone: the real one would tick in between on a slow machine.
    blink->stop();
    w.SelectHex(3, 4);
    // Paints the change of hex now. Left pending, that larger repaint would land in the first
    // recorder and fail the test.
    QCoreApplication::processEvents();
    const XCRect outline = view.CurrentOutlineRect();
    // The outline is in map coordinates and paint regions are in the viewport's, so the view's
    // origin is taken off.
    const QRect shown(outline._left - view.ViewOriginX(), outline._top - view.ViewOriginY(),
                      outline.Width(), outline.Height());
    ASSERT_TRUE(view.BlinkPhase()) << "a new current hex starts shown";
    for (int tick = 0; tick < 4; ++tick) {
        SCOPED_TRACE(tick);
        PaintRecorder recorder;
        // Raises the timer's signal directly, so its slots have run when the call returns.
        ASSERT_TRUE(QMetaObject::invokeMethod(blink, "timeout", Qt::DirectConnection));
        // The outline starts shown, so tick 0 hides it, tick 1 shows it, and so on: it is visible
        // after the odd ticks.
        EXPECT_EQ(view.BlinkPhase(), tick % 2 != 0);
        // The repaint a tick asks for comes through the event loop, so it is processed while the
        // recorder is still alive.
        QCoreApplication::processEvents();
        ASSERT_FALSE(recorder._painted.empty());
        for (const auto &[widget, region] : recorder._painted) {
            EXPECT_EQ(widget, view.viewport()) << widget->metaObject()->className();
            EXPECT_TRUE(shown.contains(region.boundingRect())) << region.boundingRect().width();
        }
    }
}

TEST_F(Frame, ClearMessageShowsTheTitleAndForgetsTheMarkedHexAndTheMapMessage)
{
    ApplWindow &w = Open();
    Control &engine = *w.Engine();
    // Three leftovers are set, a blocked hex, a message on the map and a status line, so that each
    // has something to lose.
    engine._blocked_at = HexCoord(3, 4);
    w.MapView()->SetHexMessage(String("Range: 3"), 2, 2);
    w.StatusMessage("Line of sight blocked");
    w.ClearMessage();
    String title;
    engine.StatusText(title);
    EXPECT_EQ(Pane(0), QString::fromUtf8(title.Text()));
    EXPECT_FALSE(Pane(0).isEmpty());
    EXPECT_TRUE(engine._blocked_at.IsNone());
    EXPECT_TRUE(w.MapView()->HexMessage().IsEmpty());
    EXPECT_TRUE(w.MapView()->HexMessageHex().IsNone());
}

TEST_F(Frame, StartupNamesTheWindowAndShowsTheHexAndTheTitle)
{
    ApplWindow &w = Open();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(w.Engine()->Title().Text()));
    // One call must reach three places: the coordinates pane, the panel and the map view.
    w.SelectHex(5, 6);
    EXPECT_EQ(Pane(1), "(5, 6)");
    EXPECT_EQ(w.Panel()->Hex(), HexCoord(5, 6));
    EXPECT_EQ(w.MapView()->CurrentHex(), HexCoord(5, 6));
}

TEST_F(Frame, ACampaignGameIsTitledAsOne)
{
    ApplWindow &w = Open(true);
    EXPECT_EQ(w.windowTitle(), "Campaign Game");
    EXPECT_TRUE(w.IsCampaignGame());
}

TEST_F(Frame, SelectingAnotherHexEndsAnActionPauseButTheSameHexDoesNot)
{
    ApplWindow &w = Open();
    w.SelectHex(2, 2);
    _in_pause = true;
    // Choosing the hex that is already current must leave the pause alone; a different hex ends it
    // and becomes current.
    w.SelectHexIfNew(2, 2);
    EXPECT_TRUE(_in_pause);
    w.SelectHexIfNew(3, 2);
    EXPECT_FALSE(_in_pause);
    EXPECT_EQ(w.MapView()->CurrentHex(), HexCoord(3, 2));
}

TEST_F(Frame, ShowFireLineForgetsTheLastShotsHexes)
{
    ApplWindow &w = Open();
    Control &engine = *w.Engine();
    // Both ends of an earlier shot are set, and drawing a fire line must forget them even though
    // the new line uses the same two hexes.
    engine._fire_from = HexCoord(1, 1);
    engine._fire_to = HexCoord(3, 3);
    w.ShowFireLine(1, 1, 3, 3);
    EXPECT_TRUE(engine._fire_from.IsNone());
    EXPECT_TRUE(engine._fire_to.IsNone());
}

TEST_F(Frame, ClearMeleeClearsOnlyAPendingMelee)
{
    ApplWindow &w = Open();
    Control &engine = *w.Engine();
    Place("1.2.2.3", 2, 2);
    Select(2, 2, {0});
    // With no defending hex set nothing is pending, and the selection has to survive. Once
    // _defending_hex is set, the same call clears both the hex and the selection.
    w.ClearMelee();
    EXPECT_EQ(w.Panel()->SelectedIndices(), std::vector<int>{0});
    engine._defending_hex = HexCoord(3, 3);
    w.ClearMelee();
    EXPECT_TRUE(engine._defending_hex.IsNone());
    EXPECT_TRUE(w.Panel()->SelectedIndices().empty());
}

// ---- reports

struct ReportCase
{
    const char *_name;
    bool _on_map;
    // The value of Global_Delay for the case. The box appears at 1024 and not at 512, so 1024
    // belongs to the slow side of the limit.
    int _delay;
    bool _box;
};

TEST_F(Frame, ResultsGoOnTheMapOrIntoABoxOnlyWhenTheSideToMoveIsSlow)
{
    ApplWindow &w = Open();
    const ReportCase cases[] = {
        {"on the map", true, 1024, false},
        {"a box at 1024 ms", false, 1024, true},
        {"a box at 4096 ms", false, 4096, true},
        {"nothing below 1024 ms", false, 512, false},
    };
    for (const ReportCase &c : cases) {
        SCOPED_TRACE(c._name);
        // Empties the map's message, so that one left by the round before can't pass for this
        // round's.
        w.MapView()->SetHexMessage(String(""), -1, -1);
        ASSERT_TRUE(SetOption<bool>("onmap", c._on_map));
        Global_Delay = c._delay;
        std::vector<std::string> shown;
        // The hook answers in place of a person: it records the text and caption and returns OK,
        // so nothing waits for a click.
        SetDialogHook(ReportDialog::OkTemplate, [&shown](QDialog &dialog) {
            auto &box = dynamic_cast<ReportDialog &>(dialog);
            shown.push_back(box.Text() + "|" + box.Caption().Text());
            return IDOK;
        });
        w.ReportMessage("The 19th Indiana fires\n", "Fire Results", 4, 5);
        EXPECT_EQ(shown.size(), c._box ? 1U : 0U);
        if (c._box) {
            // The box's text has lost the final newline, while the map's message keeps it.
            EXPECT_EQ(shown.front(), "The 19th Indiana fires|Fire Results");
        }
        if (c._on_map) {
            EXPECT_STREQ(w.MapView()->HexMessage().Text(), "The 19th Indiana fires\n");
            EXPECT_EQ(w.MapView()->HexMessageHex(), HexCoord(4, 5));
        } else {
            EXPECT_TRUE(w.MapView()->HexMessage().IsEmpty());
        }
    }
}

TEST_F(Frame, AReportBoxFollowsTheReportModeAndStopsEdgeScrollingWhileUp)
{
    ApplWindow &w = Open();
    ASSERT_TRUE(SetOption<bool>("onmap", false));
    ASSERT_TRUE(SetOption<ScrollingTypeValue>("scrollingtype", ScrollingTypeValue::WindowEdge));
    QWidget other;
    // Gives reports another parent, closing by themselves, and a time of 300 until the matching
    // PopReportMode. It is popped before the test ends because other is a local widget.
    w.PushReportMode(&other, true, 300);
    bool auto_close = false;
    int time = 0;
    QWidget *parent = nullptr;
    bool paused = false;
    SetDialogHook(ReportDialog::OkTemplate, [&](QDialog &dialog) {
        auto &box = dynamic_cast<ReportDialog &>(dialog);
        auto_close = box.AutoClose();
        time = box.AutoCloseTime();
        parent = box.parentWidget();
        // Read while the box is up, since the flag is expected to be false again once
        // ReportMessage has returned.
        paused = _pause_auto_scrollX;
        // It closes by itself after its time.
        return 0;
    });
    w.ReportMessage("Melee results", "Melee", 1, 1);
    EXPECT_TRUE(auto_close);
    EXPECT_EQ(time, 300);
    EXPECT_EQ(parent, &other);
    EXPECT_TRUE(paused);
    EXPECT_FALSE(_pause_auto_scrollX);
    w.PopReportMode();
    // Popping has to undo all three parts: the automatic closing, the time and the parent.
    EXPECT_FALSE(IsOptionSet("continuous"));
    EXPECT_EQ(w.ReportTime(), ApplWindow::DefaultReportTime);
    EXPECT_EQ(w.ReportParent(), &w);
}

// A test run's report box closes by itself after the report time, "continuous" on or off: nobody
// is there to press OK. A person's box waits for him unless "continuous" is on.
TEST_F(Frame, InATestRunAReportBoxClosesByItself)
{
    ApplWindow &w = Open();
    ASSERT_TRUE(SetOption<bool>("onmap", false));
    Global_Delay = 1024;
    for (const bool test_run : {false, true}) {
        SCOPED_TRACE(test_run ? "test run" : "a person's run");
        _test_mode = test_run;
        // Starts with the wrong answer, so the check below fails if the hook never runs.
        bool auto_close = !test_run;
        int boxes = 0;
        SetDialogHook(ReportDialog::OkTemplate, [&](QDialog &dialog) {
            auto_close = dynamic_cast<ReportDialog &>(dialog).AutoClose();
            ++boxes;
            // A box that closes by itself is left to do so.
            return auto_close ? 0 : IDOK;
        });
        // A short time of 50 keeps the box that closes by itself from slowing the test; it is
        // restored right after the report.
        w.SetReportTime(50);
        w.ReportMessage("3 Men", "Fire Report", 2, 3);
        w.RestoreReportTime();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(auto_close, test_run);
    }
    _test_mode = false;
}

TEST_F(Frame, CommandReportsAreCaptionedBySideNeverTwoAtOnceAndNoneInTestRuns)
{
    ApplWindow &w = Open();
    std::vector<std::string> captions;
    SetDialogHook(ReportDialog::CommandTemplate, [&](QDialog &dialog) {
        auto &box = dynamic_cast<ReportDialog &>(dialog);
        captions.push_back(box.Caption().Text());
        // A second report while this one is up is not shown.
        w.CommandReport("Another report", 0);
        return IDOK;
    });
    w.CommandReport("Reinforcements arrive", 0);
    w.CommandReport("Reinforcements arrive", 1);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Union Command Report", "Confederate Command Report"}));
    // The guard must be open again once the box has closed, or later reports would be lost.
    EXPECT_TRUE(_command_report_allowed);
    _test_mode = true;
    w.CommandReport("Test run", 0);
    _test_mode = false;
    // Turns continuous mode on, the second condition that silences command reports; the count
    // stays at 2 after both attempts.
    w.OnContinuous();
    w.CommandReport("Continuous", 0);
    EXPECT_EQ(captions.size(), 2U);
}

TEST_F(Frame, ContinuousModeTogglesWithOneBoxEachAndReturnsToTheStart)
{
    ApplWindow &w = Open();
    const bool start = w.IsContinuous();
    // Run through the command table rather than by a direct call, so the binding of the command is
    // covered too.
    ASSERT_TRUE(w.Commands().Run(ApplWindow::ContinuousCommand));
    EXPECT_EQ(_boxes, "Continuous mode on\n");
    ASSERT_TRUE(w.Commands().Run(ApplWindow::ContinuousCommand));
    EXPECT_EQ(_boxes, "Continuous mode on\nContinuous mode off\n");
    EXPECT_EQ(w.IsContinuous(), start);
}

TEST_F(Frame, TestRunsStartInContinuousMode)
{
    // Has to be set before Open, because the window takes its starting mode from it.
    _test_mode = true;
    ApplWindow &w = Open();
    EXPECT_TRUE(w.IsContinuous());
}

// ---- highlights

TEST_F(Frame, TheCommandRangeIsTheLowestEchelonsCommanderTheFirstOnATie)
{
    ApplWindow &w = Open();
    // Bottom to top: Gen. Ash (division), Col. Cedar (brigade), Col. Elm (brigade), 19th Indiana.
    Place("1.2.1", 3, 3);
    Place("1.2.2.1", 3, 3);
    Place("1.3.2.1", 3, 3);
    Place("1.2.2.3", 3, 3);
    Control &engine = *w.Engine();
    // Gives an empty name when no leader was found, which the highlight shows by a counter without
    // an item.
    auto name = [&] {
        const Counter &c = w.MapView()->CommandRangeCounter();
        return c._item != nullptr ? std::string(c._item->_name.Text()) : std::string();
    };
    struct Case
    {
        // Positions from the bottom of the stack. The expected results put the division's leader
        // before the brigades', take the first of two brigade leaders, and give nothing for a unit
        // alone. An empty selection gives the same leader as selecting all four.
        std::vector<int> _selected;
        std::string _leader;
    };
    for (int position = 0; position < 4; ++position) {
        const char *names[] = {"Gen. Ash", "Col. Cedar", "Col. Elm", "19th Indiana"};
        // Confirms the stacking order first, since the cases below speak of positions only.
        ASSERT_STREQ(engine._units[3][3].Get(position + 1)->_value._item->_name.Text(),
                     names[position]);
    }
    const Case cases[] = {
        {{0, 1, 2, 3}, "Gen. Ash"}, {{1, 2}, "Col. Cedar"}, {{2, 3}, "Col. Elm"}, {{3}, ""},
        {{}, "Gen. Ash"},
    };
    w.MapView()->ToggleRangeHighlight(Draw::RangeCommand);
    for (const Case &c : cases) {
        SCOPED_TRACE(c._leader);
        Select(3, 3, c._selected);
        EXPECT_EQ(name(), c._leader);
        // Without a leader the highlighted hex must be the "none" value, or an old hex would stay
        // marked.
        EXPECT_EQ(w.MapView()->CommandRangeHex(), c._leader.empty() ? HexCoord() : HexCoord(3, 3));
    }
}

TEST_F(Frame, HighlightsOfASideUnderFogOfWarAreRefusedOnTheStatusLine)
{
    ApplWindow &w = Open();
    Place("2.2", 4, 4);
    Place("2.1", 4, 4);
    Control &engine = *w.Engine();
    engine.SetAIFog(1, true);
    // Seen by the other side, so that the panel shows and selects them.
    engine._spotted[0][4][4] = 1;
    engine._spotted[1][4][4] = 1;
    struct Case
    {
        int _kind;
        const char *_text;
    };
    const Case cases[] = {
        {Draw::RangeCommand, "Cannot highlight command range under FOW"},
        {Draw::RangeFire, "Cannot highlight fire range under FOW"},
        {Draw::RangeReachable, "Cannot highlight reachable hexes under FOW"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._text);
        // Removes the last round's highlight before the toggle, so that one kind at a time is on.
        w.MapView()->ClearRangeHighlight();
        w.MapView()->ToggleRangeHighlight(c._kind);
        // Empties the pane, so the refusal read below was written by this selection.
        w.StatusMessage("");
        Select(4, 4, {0, 1});
        EXPECT_EQ(Pane(0), c._text);
        // A refusal must not leave a partial result: all three highlights are checked whichever
        // kind was asked for.
        EXPECT_TRUE(w.MapView()->FireRangeHexes().Count() == 0);
        EXPECT_TRUE(w.MapView()->ReachableHexes().Count() == 0);
        EXPECT_TRUE(w.MapView()->CommandRangeHex().IsNone());
    }
}

TEST_F(Frame, TheFireRangeIsEveryHexTheEngineLetsTheUnitFireAt)
{
    ApplWindow &w = Open();
    // Col. Cedar above the 19th Indiana: the unit, not the leader, is the one asked.
    Place("1.2.2.1", 3, 1, DirectionDown);
    Place("1.2.2.3", 3, 1, DirectionDown);
    Control &engine = *w.Engine();
    // The second counter placed, since the list counts from 1; the selection names the same unit
    // as position 1.
    const Counter &unit = engine._units[3][1].Get(2)->_value;
    ASSERT_STREQ(unit._item->_name.Text(), "19th Indiana");
    engine.SetPhase(2);
    w.MapView()->ToggleRangeHighlight(Draw::RangeFire);
    Select(3, 1, {0, 1});
    // The expected hexes come from asking the engine about all 64 hexes, so the test follows the
    // rules instead of a fixed list.
    std::set<HexCoord> expected;
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            if (engine.CanFireAtTarget(unit, HexCoord(3, 1), HexCoord(x, y), false, true))
                expected.insert(HexCoord(x, y));
        }
    }
    ASSERT_FALSE(expected.empty());
    const std::vector<HexCoord> shown = Hexes(w.MapView()->FireRangeHexes());
    EXPECT_EQ(std::set<HexCoord>(shown.begin(), shown.end()), expected);
    // The set above would swallow duplicates; equal sizes show that the view holds each hex once.
    EXPECT_EQ(shown.size(), expected.size());
    // Neither the highlight nor the questions asked here may leave a blocked hex marked.
    EXPECT_TRUE(engine._blocked_at.IsNone());
}

TEST_F(Frame, AUnitThatCanFireNowhereHasItsOwnHexAsTheFireRange)
{
    ApplWindow &w = Open();
    // A routed unit fires at nothing.
    Counter &unit = Place("1.2.2.3", 3, 3);
    // Set before the selection is made, because the fire range is worked out when the units are
    // selected.
    unit.SetFlags(CounterRouted);
    Control &engine = *w.Engine();
    engine.SetPhase(2);
    // Proves the precondition: the engine allows no target on the whole map, so the single hex
    // shown is the unit's own and not a real target.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            ASSERT_FALSE(engine.CanFireAtTarget(unit, HexCoord(3, 3), HexCoord(x, y), false, true));
    w.MapView()->ToggleRangeHighlight(Draw::RangeFire);
    Select(3, 3, {0});
    EXPECT_EQ(Hexes(w.MapView()->FireRangeHexes()), std::vector<HexCoord>{HexCoord(3, 3)});
    // No selection: no list.
    Select(3, 3, {});
    EXPECT_EQ(w.MapView()->FireRangeHexes().Count(), 0);
}

TEST_F(Frame, TheReachableHexesAreThoseTheEngineFinds)
{
    ApplWindow &w = Open();
    Place("1.2.2.3", 2, 2);
    Control &engine = *w.Engine();
    w.MapView()->ToggleRangeHighlight(Draw::RangeReachable);
    Select(2, 2, {0});
    List<PathHex> reach;
    // Asks the engine the same question as the frame does. The lists are then compared as vectors,
    // so the order must agree as well.
    engine.ReachableHexes(2, 2, engine._units[2][2].Get(1)->_value, reach);
    std::vector<HexCoord> expected;
    for (const ListNode<PathHex> *n = reach.Head(); n != nullptr; n = n->_next)
        expected.push_back(HexCoord(n->_value._x, n->_value._y));
    // A unit that could reach nothing beyond one hex would make the comparison almost empty.
    ASSERT_GT(expected.size(), 1U);
    EXPECT_EQ(Hexes(w.MapView()->ReachableHexes()), expected);
    EXPECT_EQ(w.ReachableResult().Count(), static_cast<int>(expected.size()));
    Select(2, 2, {});
    EXPECT_EQ(w.MapView()->ReachableHexes().Count(), 0);
    // The frame keeps the full path results beside the view's plain hexes, and both must be
    // emptied with the selection.
    EXPECT_EQ(w.ReachableResult().Count(), 0);
}

TEST_F(Frame, TheOrganisationHighlightFollowsTheFirstSelectedCounter)
{
    ApplWindow &w = Open();
    Place("1.2.3.2", 5, 5);
    w.MapView()->ToggleHighlight(ForcesDraw::OrganizationUnits);
    Select(5, 5, {0});
    ASSERT_NE(w.MapView()->HighlightedOrganization(), nullptr);
    EXPECT_STREQ(w.MapView()->HighlightedOrganization()->_name.Text(), "Second Brigade");
}

// ---- Move/Fire mode, keys and commands

TEST_F(Frame, HoldingCtrlInvertsTheModesCheckMarkAndCursorButNotTheMode)
{
    ApplWindow &w = Open();
    ASSERT_TRUE(SetOption<CursorSizeValue>("cursorsize", CursorSizeValue::Large));
    // The table comes down to one rule: fire is shown when move mode and Ctrl are both on or both
    // off. Move mode with Ctrl held gives a check mark and cursor 5, fire mode with Ctrl gives no
    // mark and cursor 2.
    struct Case
    {
        bool _move;
        Qt::KeyboardModifiers _held;
        bool _checked;
        int _cursor;
    };
    const Case cases[] = {
        {true, Qt::NoModifier, false, 2},
        {true, Qt::ControlModifier, true, 5},
        {false, Qt::NoModifier, true, 5},
        {false, Qt::ControlModifier, false, 2},
    };
    for (const Case &c : cases) {
        // Command 1627 toggles, so it runs only when the mode differs from the one the case needs.
        if (w.MoveFireMode() != c._move) {
            ASSERT_TRUE(w.Commands().Run(1627));
        }
        _held = c._held;
        CommandUi update(ApplWindow::MoveFireModeCommand);
        ASSERT_TRUE(w.Commands().Update(update));
        // The fallback is the opposite of what is expected, so an update that never set the check
        // mark fails.
        EXPECT_EQ(update._checked.value_or(!c._checked), c._checked);
        EXPECT_EQ(w.MapView()->CursorIndex(), c._cursor);
        EXPECT_EQ(w.MoveFireMode(), c._move);
    }
}

TEST_F(Frame, TheMoveFireModeIsSetAndRestoredByTheLayers)
{
    ApplWindow &w = Open();
    EXPECT_TRUE(w.MoveFireMode());
    // Setting the mode for a while keeps the former one, and RestoreMoveFireMode brings back move
    // mode.
    w.SetMoveFireMode(false);
    EXPECT_FALSE(w.MoveFireModeState());
    w.RestoreMoveFireMode();
    EXPECT_TRUE(w.MoveFireModeState());
}

TEST_F(Frame, TabShowsThePanelsTabViewWhileHeldAndTheArrowsScrollTheMap)
{
    ApplWindow &w = Open();
    // The handlers are called directly first, so a failure further down points at the way keys
    // travel through the window.
    w.OnKeyDown(Qt::Key_Tab);
    EXPECT_TRUE(w.Panel()->IsTabView());
    w.OnKeyUp(Qt::Key_Tab);
    EXPECT_FALSE(w.Panel()->IsTabView());
    // The same keys through the window: the frame takes Tab ahead of the focus chain.
    w.show();
    QApplication::setActiveWindow(&w);
    w.MapView()->setFocus();
    QCoreApplication::processEvents();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyPress(focus, Qt::Key_Tab);
    EXPECT_TRUE(w.Panel()->IsTabView());
    // Tab normally moves the focus in Qt; here the focus must stay where it was.
    EXPECT_EQ(QApplication::focusWidget(), focus);
    QTest::keyRelease(focus, Qt::Key_Tab);
    EXPECT_FALSE(w.Panel()->IsTabView());
    // The map is small: make the window smaller so that it scrolls.
    w.resize(420, 300);
    QCoreApplication::processEvents();
    // Without room to scroll the arrow keys would have nothing to move, and the position checks
    // would say nothing.
    ASSERT_GT(w.MapView()->MaxX(), 0);
    const int x = w.MapView()->PosX();
    QTest::keyClick(focus, Qt::Key_Right);
    EXPECT_EQ(w.MapView()->PosX(), x + 1);
    QTest::keyClick(focus, Qt::Key_Left);
    EXPECT_EQ(w.MapView()->PosX(), x);
}

TEST_F(Frame, ReleasingShiftLeavesTheLabelsAsTheSettingHasThem)
{
    ApplWindow &w = Open();
    for (bool labels : {true, false}) {
        // Both values are tried, so that a release which simply turned the labels on or off would
        // fail one round.
        ASSERT_TRUE(SetOption<bool>("labels", labels));
        w.OnKeyUp(Qt::Key_Shift);
        EXPECT_EQ(w.MapView()->Labels(), labels);
    }
}

TEST_F(Frame, TheBareKeyRStartsRoamingOnlyWhileTheMapHasTheFocus)
{
    ApplWindow &w = Open();
    // The main window installs the accelerators at the end of its creation.
    w.LoadAccelerators();
    w.show();
    QApplication::setActiveWindow(&w);
    // Qt's shortcuts act in the active window, so the key presses have to wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, TestWaitMs));
    w.Panel()->setFocusPolicy(Qt::StrongFocus);
    // Takes the focus away from the map, so that the first press of R must be ignored; the second,
    // with the map focused, starts roaming.
    w.Panel()->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_R);
    EXPECT_FALSE(w.MapView()->IsRoaming());
    w.MapView()->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R);
    EXPECT_TRUE(w.MapView()->IsRoaming());
}

TEST_F(Frame, APromptStandsInThePanesPlaceWhileThePointerRestsOnItsCommand)
{
    ApplWindow &w = Open();
    w.ShowTitle();
    const QString title = Pane(0);
    ASSERT_FALSE(title.isEmpty());
    XCToolBar &bar = *w.ToolBar();
    const auto at = [&bar](int index) {
        return bar.ItemRect(index).ToQRect().center();
    };
    const int next = bar.CommandToIndex(202);
    const int save = bar.CommandToIndex(103);
    ASSERT_GE(next, 0);
    ASSERT_GE(save, 0);
    int separator = 0;
    // The search stops at the end of the bar, and the assertion after it keeps a bar without
    // separators from being indexed past its end.
    while (separator < bar.ButtonCount() && !bar.IsSeparator(separator))
        ++separator;
    ASSERT_LT(separator, bar.ButtonCount());
    // Over the toolbar: each button's prompt, nothing over a separator, and off the bar the pane
    // has its own text back.
    QTest::mouseMove(&bar, at(next));
    EXPECT_EQ(Pane(0), "Advance to next turn");
    QTest::mouseMove(&bar, at(save));
    EXPECT_EQ(Pane(0), "Save current battle");
    QTest::mouseMove(&bar, at(separator));
    EXPECT_EQ(Pane(0), title);
    QTest::mouseMove(&bar, at(next));
    EXPECT_EQ(Pane(0), "Advance to next turn");
    QTest::mouseMove(w.MapView(), QPoint(20, 20));
    EXPECT_EQ(Pane(0), title);
    // A highlighted menu item tells its prompt as a menu does, and an empty one when it is left.
    QAction *beep = FindMenuCommand(*w.MainMenuBar(), 1103);
    ASSERT_NE(beep, nullptr);
    EXPECT_TRUE(beep->showStatusText(w.MainMenuBar()));
    EXPECT_EQ(Pane(0), "Beep when a command is refused");
    // An empty status tip is what Qt sends when the pointer leaves an item that had one.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(w.MainMenuBar(), &none);
    EXPECT_EQ(Pane(0), title);
    // A message shown meanwhile ends the prompt and stays.
    EXPECT_TRUE(beep->showStatusText(w.MainMenuBar()));
    // Sent while the prompt is up. The empty tip that follows must not bring back the older title,
    // because the message has replaced it as the pane's own text.
    w.ErrorMessage("Cannot move units while under Remote Control");
    QCoreApplication::sendEvent(w.MainMenuBar(), &none);
    EXPECT_EQ(Pane(0), "Cannot move units while under Remote Control");
}

TEST_F(Frame, CommandsWithoutAHandlerAreGreyedOnTheToolbar)
{
    ApplWindow &w = Open();
    // Brings the buttons up to date at once, without waiting for something to trigger it.
    w.UpdateCommandStates();
    XCToolBar &bar = *w.ToolBar();
    const int mode = bar.CommandToIndex(ApplWindow::MoveFireModeCommand);
    const int roaming = bar.CommandToIndex(ApplWindow::RoamingModeCommand);
    const int save = bar.CommandToIndex(103);
    ASSERT_GE(mode, 0);
    ASSERT_GE(roaming, 0);
    ASSERT_GE(save, 0);
    EXPECT_TRUE(bar.IsButtonEnabled(mode));
    EXPECT_TRUE(bar.IsButtonEnabled(roaming));
    // No layer of this window handles 103, so its button is grey, while the two mode commands have
    // handlers.
    EXPECT_FALSE(bar.IsButtonEnabled(save));
    // The toolbar's button runs the command.
    emit bar.CommandTriggered(ApplWindow::MoveFireModeCommand);
    EXPECT_FALSE(w.MoveFireMode());
}

// Nothing polls the command states: they follow a command, a key and the opening of a menu at
// once, with only the events already queued handled in between.
TEST_F(Frame, CommandStatesFollowACommandAKeyAndAMenuAtOnce)
{
    ApplWindow &w = Open();
    ASSERT_TRUE(SetOption<CursorSizeValue>("cursorsize", CursorSizeValue::Large));
    // Settles the updates queued by Open and the option, so the changes seen below come from the
    // test's own steps.
    QCoreApplication::processEvents();
    XCToolBar &bar = *w.ToolBar();
    const int mode = bar.CommandToIndex(ApplWindow::MoveFireModeCommand);
    ASSERT_GE(mode, 0);
    EXPECT_FALSE(bar.IsChecked(mode));
    // The toolbar's button, clicked: fire mode, its button checked and the fire cursor.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ItemRect(mode).ToQRect().center());
    QCoreApplication::processEvents();
    ASSERT_FALSE(w.MoveFireMode());
    EXPECT_TRUE(bar.IsChecked(mode));
    EXPECT_EQ(w.MapView()->CursorIndex(), 5);
    // Ctrl held turns the cursor back while held.
    _held = Qt::ControlModifier;
    // The key event makes the frame look again, and the hook supplies what it then finds held;
    // both are needed. The release below works the same way, with _held cleared first.
    QTest::keyPress(w.MapView(), Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.MapView()->CursorIndex(), 2);
    EXPECT_FALSE(bar.IsChecked(mode));
    _held = Qt::NoModifier;
    QTest::keyRelease(w.MapView(), Qt::Key_Control);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.MapView()->CursorIndex(), 5);
    // A menu item whose update handler refuses its command is greyed when its menu opens, and
    // comes back when the handler allows it again.
    bool allowed = false;
    // The update handler holds allowed by reference, so the loop below changes its answer without
    // touching the command table.
    w.Commands().AddLayer("Refusing").OnCommand(301, [] {}).OnUpdate(301, [&](CommandUi &update) {
        update.Enable(allowed);
    });
    QAction *top = FindMenuCommand(*w.MainMenuBar(), 301);
    ASSERT_NE(top, nullptr);
    QMenu *menu = MenuBarItem(*w.MainMenuBar(), 2)->menu();
    ASSERT_NE(menu, nullptr);
    // Off, on and off again covers both directions of change, each seen when the menu opens.
    for (bool now : {false, true, false}) {
        allowed = now;
        menu->popup(w.mapToGlobal(QPoint(10, 10)));
        QCoreApplication::processEvents();
        EXPECT_EQ(top->isEnabled(), now);
        menu->close();
        QCoreApplication::processEvents();
    }
}

class TimedWindow : public ApplWindow
{
public:
    using ApplWindow::ApplWindow;
    // Records the tick in place of the frame's own handling. Timer 9 is killed from within its own
    // tick, which must keep a second one from arriving.
    void OnTimer(int id) override
    {
        _ticks.push_back(id);
        if (id == 9) KillTimer(9);
    }
    std::vector<int> _ticks;
};

TEST_F(Frame, WindowTimersReachTheLayersByTheirOwnIds)
{
    auto &w = Open<TimedWindow>();
    // Both run every 5 ms, so timer 6 going on shows that the loop was alive while timer 9 stayed
    // silent.
    w.SetTimer(9, 5);
    w.SetTimer(6, 5);
    EXPECT_TRUE(w.HasTimer(9));
    // However long the window's first paint holds the loop (its art starts then): two ticks of
    // timer 6, timer 9 once, since its first tick kills it.
    const auto count = [&](int id) {
        return std::count(w._ticks.begin(), w._ticks.end(), id);
    };
    ASSERT_TRUE(WaitFor([&] { return count(6) >= 2; }));
    EXPECT_FALSE(w.HasTimer(9));
    EXPECT_EQ(count(9), 1);
    w.KillTimer(6);
    // After the kill the count is held against a wait of 30 ms, six periods of the timer, in which
    // nothing more may arrive.
    const auto ticks = w._ticks.size();
    QTest::qWait(30);
    EXPECT_EQ(w._ticks.size(), ticks);
}

// ---- settings through the frame

TEST_F(Frame, TheViewAndThePanelFollowTheirSettings)
{
    ApplWindow &w = Open();
    Draw &view = *w.MapView();
    // The starting values are checked first, so that the changes below are known to be changes.
    EXPECT_TRUE(view.Outlines());
    EXPECT_TRUE(view.Slopes());
    EXPECT_FALSE(view.Contours());
    EXPECT_TRUE(view.Beep());
    EXPECT_EQ(view.ContourWidth(), 2);
    // The options are changed alone, without any call on the view; the frame has to pass each
    // change on by itself.
    ASSERT_TRUE(ToggleOption("outlines"));
    EXPECT_FALSE(view.Outlines());
    ASSERT_TRUE(ToggleOption("contours"));
    EXPECT_TRUE(view.Contours());
    ASSERT_TRUE(SetOption<int>("contourscolor", 3));
    EXPECT_EQ(view.ContourColour(), 3);
    ASSERT_TRUE(SetOption<HexHighlightValue>("hexhighlighttype", HexHighlightValue::Outline));
    EXPECT_EQ(_hex_highlight_type, 1);
    ASSERT_TRUE(ToggleOption("unitboxescolor"));
    EXPECT_FALSE(w.Panel()->UnitBoxColour());
    ASSERT_TRUE(SetOption<HexInfoPosition>("info", HexInfoPosition::Right));
    EXPECT_EQ(w.Panel()->Position(), HexInfoPosition::Right);
    // The new side also has to move the panel at once, without a resize of the window.
    EXPECT_EQ(w.Panel()->geometry().right() + 1, w.ClientSize().width());
}

TEST_F(Frame, ToolbarSettingsRemakeTheToolbarAndLayTheFrameOut)
{
    ApplWindow &w = Open();
    ASSERT_TRUE(
        SetOption<ToolBarCategoryValue>("toolbarcategory", ToolBarCategoryValue::StaticAll));
    // The toolbar is asked for anew each time, because a change of these settings replaces the
    // object and an older pointer would be stale.
    EXPECT_EQ(dynamic_cast<XCDrawnToolBar *>(w.ToolBar()), nullptr);
    EXPECT_EQ(w.ToolBar()->ButtonCount(), 83);
    EXPECT_EQ(w.MapView()->geometry().top(), w.ToolBar()->geometry().bottom() + 1);
    ToggleNoToolBar();
    EXPECT_EQ(w.ToolBar()->ButtonCount(), 1);
    // Without a toolbar the map doesn't start at the very top: the strip holding the one separator
    // keeps its height.
    EXPECT_EQ(w.MapView()->geometry().top(), NoneToolBarHeight);
    ToggleNoToolBar();
    EXPECT_EQ(w.ToolBar()->ButtonCount(), 83);
    // Back from none, the bar has the medium size again, which shows that the type was remembered
    // along with the category.
    EXPECT_EQ(w.ToolBar()->ButtonSize(), QSize(41, 37));
}

TEST_F(Frame, AnOlderToolbarTypeIsBuiltMediumAndSavedAsMediumAtTheClose)
{
    // Written before Open, so the conversion from 1 to 4 happens as the frame starts.
    WriteOption("toolbartype", 1);
    ApplWindow &w = Open();
    EXPECT_NE(dynamic_cast<XCDrawnToolBar *>(w.ToolBar()), nullptr);
    EXPECT_EQ(_toolbar_type, 4);
    EXPECT_EQ(_toolbar_button_height, 30);
    w.close();
    EXPECT_EQ(SavedOption("toolbartype"), 4);
}

TEST_F(Frame, TheCloseSavesTheSettingsOnceWithTheDelaysOfTheGame)
{
    ApplWindow &w = Open();
    // Changed in the global and not in the option, so the saved 2048 shows that the close collects
    // the game's current delay.
    Global_Delay = 2048;
    ASSERT_TRUE(SetOption<bool>("last", true));
    w.close();
    EXPECT_EQ(SavedOption("delay"), 2048);
    EXPECT_EQ(SavedOption("initial"), w.MapView()->Zoom());
    EXPECT_EQ(SavedOption("rules"), 0x6fffcd4);
    // Once: a later change is not written by the destruction.
    Global_Delay = 512;
    // The destructor runs after close has already saved; writing again would replace 2048 by 512.
    _window.reset();
    EXPECT_EQ(SavedOption("delay"), 2048);
}

TEST_F(Frame, NextFollowsTurnOrPhasePlayAtTheStartOfABattle)
{
    ApplWindow &w = Open();
    for (bool phases : {true, false}) {
        // Bit 0x100 of the engine's options chooses phase play. Startup is run again after the
        // change, because the start of a battle is where menu and toolbar are adjusted.
        w.Engine()->_options = phases ? 0x100 : 0;
        (void)w.Startup();
        EXPECT_EQ(MenuBarItem(*w.MainMenuBar(), 1)->text(), phases ? "Phase" : "Turn");
        const int next = phases ? 201 : 202;
        EXPECT_NE(FindMenuCommand(*w.MainMenuBar(), next), nullptr);
        // Both places must carry the same command, 201 or 202, or the button would run something
        // other than the menu item.
        EXPECT_GE(w.ToolBar()->CommandToIndex(static_cast<unsigned>(next)), 0);
    }
}

// ---- first paint

TEST_F(Frame, TheFirstPaintRunsTheStartupCheckOnceAfterThePaint)
{
    auto &w = Open<CountingWindow>();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, TestWaitMs));
    // repaint paints at once, so _first_paint can be checked without going through the event loop.
    w.repaint();
    EXPECT_FALSE(_first_paint);
    QCoreApplication::processEvents();
    EXPECT_EQ(w._startups, 1);
    // Posted: not inside the paint itself.
    EXPECT_FALSE(w._inside_paint);
    // A second paint must post nothing more, so the count stays at 1.
    w.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(w._startups, 1);
}

// ---- the intro

class Intro : public Frame
{
protected:
    // Builds on the frame's own set-up, which turns the intro off, and so has to turn it on again
    // afterwards.
    void SetUp() override
    {
        Frame::SetUp();
        // A home of the frame's own pictures and sounds: the probe art links its folders.
        fs::remove(fs::path("Screens"));
        // The old entry was removed first. If it is a symbolic link, only the link goes and not
        // the folder behind it, so the new picture is written into a folder of the test's own.
        fs::create_directories("Screens");
        fs::create_directories("Media");
        Dib cover(40, 30, 0);
        ASSERT_TRUE(cover.WriteFile("Screens/cover.bmp"));
        constexpr int Rate = 22050;
        // Two seconds of stereo 16-bit sound: 2 x 22050 frames of 4 bytes each, 176400 bytes. It
        // is silent but long enough to be playing when its id is read.
        const std::vector<std::uint8_t> silence(2 * Rate * 4, 0);
        ASSERT_EQ(WaveSave("Media/cover.wav", silence.size(), 2 * Rate, PcmFormat(2, 16, Rate),
                           silence.data()),
                  0u);
        WriteOption("intro", 1);
        // Every window of the intro closed by a key, its name and sound recorded.
        SetDialogHook(AnyDialog, [this](QDialog &dialog) {
            // Lets the dialog handle its show and paint events before it is examined and closed.
            QCoreApplication::processEvents();
            _shown.push_back(dialog.objectName().toStdString());
            if (auto *splash = dynamic_cast<XCSplashDS *>(&dialog)) _sound_id = splash->PlayId();
            // Kept once true, as several dialogs may pass and the curtain need only be up during
            // one of them. _window is set by then, because Open stores it before creating the
            // window.
            _curtain_up =
                _curtain_up || (_window->Curtain() != nullptr && _window->Curtain()->isVisible());
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return 0;
        });
    }

    std::vector<std::string> _shown;
    // Starts at -1, which keeps a splash that never appeared apart from one that played nothing
    // and left 0.
    int _sound_id = -1;
    bool _curtain_up = false;
};

TEST_F(Intro, WithoutAVideoOnlyTheSplashShowsOverTheCurtainWithItsSound)
{
    ApplWindow &w = Open();
    EXPECT_EQ(_shown, std::vector<std::string>{"BlankDialog"});
    EXPECT_GT(_sound_id, 0);
    EXPECT_TRUE(_curtain_up);
    // The curtain went at the first paint.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, TestWaitMs));
    EXPECT_FALSE(_first_paint);
    // The curtain is no longer needed once the frame has painted itself, and its pointer must be
    // null from then on.
    EXPECT_EQ(w.Curtain(), nullptr);
}

TEST_F(Intro, WithSoundOffTheCoverIsSilent)
{
    // Written before Open, as the intro reads its settings while the frame starts. The splash
    // still shows, with a sound id of 0.
    WriteOption("sound", 0);
    Open();
    EXPECT_EQ(_shown, std::vector<std::string>{"BlankDialog"});
    EXPECT_EQ(_sound_id, 0);
}

TEST_F(Intro, AVideoInTheVideosFolderPlaysBeforeTheSplash)
{
    // The temporary stream closes at the end of the statement, so the file is complete before Open
    // looks for it. Its text can't be played, yet the video's window must still come first and the
    // splash last.
    std::ofstream("Media/intro.avi") << "not a film";
    Open();
    ASSERT_FALSE(_shown.empty());
    EXPECT_EQ(_shown.back(), "BlankDialog");
    EXPECT_EQ(_shown.front(), "VideoDialog");
}

TEST_F(Intro, NoIntroInACampaignGameOrWhenTheSettingIsOff)
{
    Open(true);
    EXPECT_TRUE(_shown.empty());
    // The campaign's window goes before the registry is cleared, so the second one starts from
    // fresh options.
    _window.reset();
    OptionRegistry.Clear();
    WriteOption("intro", 0);
    Open();
    EXPECT_TRUE(_shown.empty());
    // With no intro to cover, the curtain isn't made at all.
    EXPECT_EQ(_window->Curtain(), nullptr);
}

} // namespace
