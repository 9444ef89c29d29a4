// The display layer on the sample battle: every View and Highlight command with its check mark,
// the refusals by phase, zoom by command, key and wheel, the start view, stack stepping (a
// network game's skipping included), the search, organisation and jump dialogs answered by
// script, and every display setting's redraw against a fresh one.

#include "common/dorq/lib/PeerDP.h"
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "info/JumpDialog.h"
#include "info/OrgTree.h"
#include "src/Ai/Control.h"
#include "src/Base/Map.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/DisplayM.h"
#include "zrk/Resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The layer above the display layer, as the file layer is: a test sets the mode and may open a
// network session.
class DisplayLayer : public DisplayMenu
{
public:
    using DisplayMenu::DisplayMenu;
    using ModemMenu::SetMode;
    using ModemMenu::SetSide;

    bool CheckStartup() override { return true; }
    // The program's keys, as the main window loads them.
    int OnCreate() override
    {
        if (DisplayMenu::OnCreate() != 0) return -1;
        LoadAccelerators();
        return 0;
    }

    // A network session that is never opened: the local player's id is 0.
    void OpenSession() { _session = std::make_unique<XCPeerDP>(this, XCPeerDP::GameApplicationId); }
};

struct Box
{
    std::string _text;
    std::string _caption;
    int _type;
};

class DisplayMenuTest : public FrameTest
{
protected:
    DisplayMenuTest()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        ResetWindowStartValues();
        WriteOption("intro", 0);
        SetKeyStateHook([this] { return _held; });
        SetMessageBoxHook([this](const char *text, const char *caption, int type) {
            _shown.push_back({text, caption, type});
            return IDOK;
        });
    }

    void TearDown() override
    {
        _window.reset();
        _game_ready = false;
        SetKeyStateHook(nullptr);
        ResetWindowStartValues();
        FrameTest::TearDown();
    }

    // The sample battle on a map of that size.
    DisplayLayer &Open(int columns = 8, int rows = 8)
    {
        _window = std::make_unique<DisplayLayer>(false, 1);
        Control &engine = *_window->Engine();
        MakeFrameMap(engine, "Display Battle");
        ReadFrameRules(engine);
        engine._pdata._allowance = {8, 12, 6, 4};
        if (columns != 8 || rows != 8) {
            engine.Resize(columns, rows);
            engine.AllocateGrids();
            engine.AllocateTrail();
        }
        EXPECT_TRUE(_window->Create());
        _window->resize(1000, 700);
        _window->show();
        QCoreApplication::processEvents();
        return *_window;
    }

    Control &Engine() { return *_window->Engine(); }
    Draw &View() { return *_window->MapView(); }
    Item *Path(const char *path) { return Engine()._ob.FindItem(path); }

    // A counter of the item on top of the hex's stack; its position there, from 1.
    int Place(const char *path, int x, int y, unsigned flags = 0)
    {
        Counter counter(Path(path));
        counter.SetFlags(flags);
        Engine().AddUnit(counter, x, y);
        return Engine()._units[x][y].Count();
    }

    bool Run(int id) { return _window->Commands().Run(id); }

    std::optional<bool> Check(int id)
    {
        CommandUi update(id);
        EXPECT_TRUE(_window->Commands().Update(update)) << id;
        return update._checked;
    }

    QString Status() const { return _window->StatusBar()->PaneText(0); }
    // The status line's hex coordinates.
    QString Coordinates() const { return _window->StatusBar()->PaneText(1); }
    static QString CoordinatesOf(HexCoord hex)
    {
        return MapStatus::CoordinatesText(hex._x, hex._y);
    }
    std::vector<int> Selected() const { return _window->Panel()->SelectedIndices(); }

    // The hex at the middle of the window.
    HexCoord WindowCentre()
    {
        const QSize visible = View().VisibleHexCount();
        return {View().PosX() + visible.width() / 2, View().PosY() + visible.height() / 2};
    }

    std::unique_ptr<DisplayLayer> _window;
    Qt::KeyboardModifiers _held = Qt::NoModifier;
    std::vector<Box> _shown;
};

// ---- the View menu

TEST_F(DisplayMenuTest, EachToggleFlipsItsFlagOrSettingAndItsCheckMarkFollows)
{
    DisplayLayer &w = Open();
    Draw &view = View();
    struct Case
    {
        int id;
        std::function<bool()> state; // what the check mark shows
        const char *setting;         // the setting behind it, or null
    };
    const std::vector<Case> cases = {
        {701, [&] { return !view.ShowUnits(); }, nullptr},
        {702, [&] { return view.LeadersOnTop(); }, "leaders"},
        {703, [&] { return view.Bases(); }, "bases"},
        {704, [&] { return view.Carnage(); }, "carnage"},
        {705, [&] { return view.ShowObjectives(); }, nullptr},
        {706, [&] { return view.ShowSupplySources(); }, nullptr},
        {708, [&] { return view.RangeHighlight() == Draw::RangeVisibleHexes; }, nullptr},
        {710, [&] { return view.Labels(); }, "labels"},
        {711, [&] { return _full_screen_map && !w.Panel()->isVisible(); }, nullptr},
        {712, [&] { return view.Slopes(); }, "slopes"},
        {713, [&] { return view.Contours(); }, "contours"},
        {714, [&] { return view.ShowsElevations(); }, nullptr},
        {715, [&] { return view.ShowsCoordinates(); }, nullptr},
        {716, [&] { return view.ShowsCombatModifiers(); }, nullptr},
        {717, [&] { return view.ShowsUnitStrength(); }, nullptr},
        {721, [&] { return view.ShowAIOrders(); }, nullptr},
        {722, [&] { return view.Colors(); }, "colors"},
        {723, [&] { return view.ShowTrenchValues(); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const bool before = c.state();
        EXPECT_EQ(Check(c.id), before);
        if (c.setting != nullptr) {
            EXPECT_EQ(IsOptionSet(c.setting), before);
        }
        ASSERT_TRUE(Run(c.id));
        EXPECT_EQ(c.state(), !before);
        EXPECT_EQ(Check(c.id), !before);
        if (c.setting != nullptr) {
            EXPECT_EQ(IsOptionSet(c.setting), !before);
        }
        ASSERT_TRUE(Run(c.id));
        EXPECT_EQ(c.state(), before);
        EXPECT_EQ(Check(c.id), before);
    }
    // The dialogs and the keys of the toolbar carry no mark.
    for (int id : {718, 719, 720})
        EXPECT_EQ(Check(id), std::nullopt) << id;
}

TEST_F(DisplayMenuTest, TheRangeHighlightsAreRefusedInTheirPhases)
{
    DisplayLayer &w = Open();
    (void)w;
    struct Case
    {
        int id;
        int phase;
        const char *refusal; // null: the overlay goes on
    };
    const std::vector<Case> cases = {
        {707, MovementPhase, nullptr},
        {707, DefensiveFirePhase, DisplayMenu::ReachableRefusal},
        {707, OffensiveFirePhase, DisplayMenu::ReachableRefusal},
        {707, MeleePhase, DisplayMenu::ReachableRefusal},
        {729, MovementPhase, nullptr},
        {729, DefensiveFirePhase, nullptr},
        {729, OffensiveFirePhase, nullptr},
        {729, MeleePhase, DisplayMenu::FireRangeRefusal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " in phase " + std::to_string(c.phase));
        View().ClearRangeHighlight();
        _window->ClearMessage();
        Engine().SetPhase(c.phase);
        ASSERT_TRUE(Run(c.id));
        const int kind = c.id == 707 ? Draw::RangeReachable : Draw::RangeFire;
        if (c.refusal != nullptr) {
            EXPECT_EQ(View().RangeHighlight(), Draw::RangeNone);
            EXPECT_EQ(Status(), c.refusal);
        } else {
            EXPECT_EQ(View().RangeHighlight(), kind);
            EXPECT_EQ(Check(c.id), true);
            // Chosen again, it goes off.
            ASSERT_TRUE(Run(c.id));
            EXPECT_EQ(View().RangeHighlight(), Draw::RangeNone);
        }
    }
}

TEST_F(DisplayMenuTest, TheRangeHighlightsAreComputedOnlyWhenTurnedOn)
{
    DisplayLayer &w = Open();
    Engine().SetPhase(MovementPhase);
    const int leader = Place("1.2.1", 3, 3); // Gen. Ash
    const int unit = Place("1.2.2.3", 3, 3); // 19th Indiana
    w.SelectUnits(3, 3, std::vector<int>{leader - 1, unit - 1}.data(), 2);

    // Turned on, each is worked out for the selection.
    ASSERT_TRUE(Run(709));
    EXPECT_EQ(View().CommandRangeHex(), HexCoord(3, 3));
    ASSERT_TRUE(Run(709));
    ASSERT_TRUE(Run(707));
    EXPECT_GT(View().ReachableHexes().Count(), 1);
    ASSERT_TRUE(Run(707));
    ASSERT_TRUE(Run(729));
    EXPECT_GT(View().FireRangeHexes().Count(), 1);
    ASSERT_TRUE(Run(729));

    // Under fog of war the working out says so on the status line: turning an overlay on says
    // it, turning it off does not, as nothing is worked out.
    Engine().SetAIFog(0, true);
    struct Case
    {
        int id;
        const char *computed; // what the working out shows
    };
    const std::vector<Case> cases = {
        {709, "Cannot highlight command range under FOW"},
        {707, "Cannot highlight reachable hexes under FOW"},
        {729, "Cannot highlight fire range under FOW"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        w.ClearMessage();
        ASSERT_TRUE(Run(c.id));
        EXPECT_NE(View().RangeHighlight(), Draw::RangeNone);
        EXPECT_EQ(Status(), c.computed);
        EXPECT_EQ(Check(c.id), true);
        w.ClearMessage();
        const QString title = Status();
        ASSERT_TRUE(Run(c.id));
        EXPECT_EQ(View().RangeHighlight(), Draw::RangeNone);
        EXPECT_EQ(Status(), title);
        EXPECT_EQ(Check(c.id), false);
    }
}

// ---- zoom, the wheel and the start view

TEST_F(DisplayMenuTest, ZoomCommandsStepThroughTheLevelsAndStopAtBothEnds)
{
    Open();
    struct Case
    {
        int from;
        int id;
        int to;
    };
    const std::vector<Case> cases = {
        {0, 1501, 1}, {1, 1501, 2}, {2, 1501, 3}, {3, 1501, 4}, {4, 1501, 4},
        {4, 1502, 3}, {3, 1502, 2}, {2, 1502, 1}, {1, 1502, 0}, {0, 1502, 0},
        {2, 724, 0},  {0, 725, 1},  {1, 726, 2},  {2, 727, 3},  {3, 728, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.id));
        _window->SetZoom(c.from);
        ASSERT_EQ(View().Zoom(), c.from);
        ASSERT_TRUE(Run(c.id));
        EXPECT_EQ(View().Zoom(), c.to);
        for (int level = 0; level <= 4; ++level)
            EXPECT_EQ(Check(DisplayMenu::FirstZoomCommand + level), level == c.to) << level;
    }
}

TEST_F(DisplayMenuTest, WithAltTheZoomKeepsTheWindowsCentreElseTheCurrentHex)
{
    DisplayLayer &w = Open(60, 50);
    w.SetZoom(2);
    w.SelectHex(2, 2);
    View().ScrollTo(20, 18);
    const HexCoord centre = WindowCentre();
    ASSERT_NE(centre, HexCoord(2, 2));

    _held = Qt::AltModifier;
    ASSERT_TRUE(Run(1502));
    EXPECT_EQ(View().Zoom(), 1);
    EXPECT_EQ(WindowCentre(), centre);

    _held = Qt::NoModifier;
    ASSERT_TRUE(Run(1501));
    EXPECT_EQ(View().Zoom(), 2);
    // The current hex is brought to the middle as far as the map's edge allows.
    EXPECT_EQ(View().PosX(), 0);
    EXPECT_EQ(View().PosY(), 0);
    EXPECT_EQ(View().CurrentHex(), HexCoord(2, 2));
}

TEST_F(DisplayMenuTest, TheWheelZoomsOnlyWithTheSettingOnAndNeverScrolls)
{
    DisplayLayer &w = Open(60, 50);
    w.SetZoom(1);
    const auto wheel = [&](int delta) {
        QWidget *target = View().viewport();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    struct Case
    {
        bool wheel_on;
        int delta;
        int zoom_after;
    };
    const std::vector<Case> cases = {
        {true, 120, 2},  {true, -120, 1},  {true, -120, 0}, {true, -120, 0},
        {false, 120, 0}, {false, -120, 0}, {true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.wheel_on) + " " + std::to_string(c.delta));
        ASSERT_TRUE(SetOptionValue("wheel", c.wheel_on ? 1 : 0));
        View().ScrollTo(3, 3);
        const int zoom = View().Zoom();
        const int x = View().PosX();
        const int y = View().PosY();
        wheel(c.delta);
        EXPECT_EQ(View().Zoom(), c.zoom_after);
        if (c.zoom_after == zoom) {
            EXPECT_EQ(View().PosX(), x);
            EXPECT_EQ(View().PosY(), y);
        }
    }
}

TEST_F(DisplayMenuTest, TheStartViewIsTheCommandLinesElseTheSettings)
{
    struct Case
    {
        int command_line;
        int setting;
        int zoom;
    };
    const std::vector<Case> cases = {
        {-1, 0, 0}, {-1, 1, 1}, {-1, 4, 4}, {0, 3, 0}, {2, 0, 2}, {4, 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.command_line) + " " + std::to_string(c.setting));
        _window.reset();
        OptionRegistry.Clear();
        WriteOption("initial", c.setting);
        _initial_view = c.command_line;
        Open();
        EXPECT_EQ(View().Zoom(), c.zoom);
        EXPECT_EQ(Check(DisplayMenu::FirstZoomCommand + c.zoom), true);
    }
}

// The settings redraw the map as the window's creation applies them, before the start view is
// set: nothing of those redraws may convert a sheet of level 1 when the window starts at another
// level (the ground sheet of level 1 stands for them).
TEST_F(DisplayMenuTest, TheWindowsCreationConvertsNoArtOfAnotherLevel)
{
    for (int level : {0, 2, 3, 4}) {
        SCOPED_TRACE(level);
        _window.reset();
        OptionRegistry.Clear();
        WriteOption("initial", level);
        _window = std::make_unique<DisplayLayer>(false, 1);
        MakeFrameMap(Engine(), "Display Battle");
        ReadFrameRules(Engine());
        ASSERT_TRUE(_window->Create());
        ASSERT_EQ(View().Zoom(), level);
        for (const std::string &sheet : View().ConvertedSheets())
            EXPECT_EQ(sheet.find("2DGround50"), std::string::npos) << sheet;
        // Shown, the window draws its map at the start view's level.
        _window->resize(1000, 700);
        _window->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(View().ConvertedSheets().empty());
    }
}

// The window maps without waiting for its map: its creation converts no art and makes the map's
// buffer at the least size (the view is laid out only as the window shows); the first paint,
// once the window is on the screen, draws the map at the start view's level into a buffer of the
// view's size.
TEST_F(DisplayMenuTest, TheWindowsCreationLeavesTheMapToItsFirstPaint)
{
    _window.reset();
    OptionRegistry.Clear();
    WriteOption("initial", 2);
    _window = std::make_unique<DisplayLayer>(false, 1);
    MakeFrameMap(Engine(), "Display Battle");
    ReadFrameRules(Engine());
    ASSERT_TRUE(_window->Create());
    EXPECT_TRUE(View().ConvertedSheets().empty());
    ASSERT_NE(View().BackBuffer(), nullptr);
    EXPECT_LE(View().BackBuffer()->Width() * View().BackBuffer()->Height(), 1);
    _window->resize(1000, 700);
    _window->show();
    QCoreApplication::processEvents();
    const QSize client = View().viewport()->size();
    ASSERT_FALSE(client.isEmpty());
    EXPECT_GE(View().BackBuffer()->Width(), client.width());
    EXPECT_GE(View().BackBuffer()->Height(), client.height());
    const std::vector<std::string> sheets = View().ConvertedSheets();
    EXPECT_TRUE(std::any_of(sheets.begin(), sheets.end(), [](const std::string &sheet) {
        return sheet.find("2DGround100") != std::string::npos;
    }));
}

// ---- the Highlight submenu

TEST_F(DisplayMenuTest, EachHighlightModeTurnsOnWithItsCheckMarkAndOffWhenChosenAgain)
{
    Open();
    for (int id : HighlightMenuOrder()) {
        if (id == DisplayMenu::OrganizationHighlightCommand ||
            id == DisplayMenu::CommandedHighlightCommand)
            continue;
        SCOPED_TRACE(id);
        ASSERT_TRUE(Run(id));
        EXPECT_EQ(View().HighlightMode(), id - 801);
        for (int other : HighlightMenuOrder())
            EXPECT_EQ(Check(other), other == id) << other;
        ASSERT_TRUE(Run(id));
        EXPECT_EQ(View().HighlightMode(), ForcesDraw::NoHighlight);
        EXPECT_EQ(Check(id), false);
    }
    // One mode replaces another.
    ASSERT_TRUE(Run(803));
    ASSERT_TRUE(Run(805));
    EXPECT_EQ(View().HighlightMode(), ForcesDraw::DisruptedUnits);
}

TEST_F(DisplayMenuTest, OrganizationHighlightInItsThreeCases)
{
    DisplayLayer &w = Open();
    const int unit = Place("1.2.2.3", 4, 4); // 19th Indiana of the Iron Brigade
    w.SelectUnits(4, 4, std::vector<int>{unit - 1}.data(), 1);

    // None highlighted: the first selected unit's formation.
    ASSERT_TRUE(Run(811));
    EXPECT_EQ(View().HighlightedOrganization(), Path("1.2.2"));
    EXPECT_EQ(Check(811), true);
    // With Alt, the formation above, and above that; the top stays.
    _held = Qt::AltModifier;
    ASSERT_TRUE(Run(811));
    EXPECT_EQ(View().HighlightedOrganization(), Path("1.2"));
    ASSERT_TRUE(Run(811));
    EXPECT_EQ(View().HighlightedOrganization(), Path("1"));
    ASSERT_TRUE(Run(811));
    EXPECT_EQ(View().HighlightedOrganization(), Path("1"));
    // Without Alt, off.
    _held = Qt::NoModifier;
    ASSERT_TRUE(Run(811));
    EXPECT_EQ(View().HighlightedOrganization(), nullptr);
    EXPECT_EQ(View().HighlightMode(), ForcesDraw::NoHighlight);
    EXPECT_EQ(Check(811), false);
}

TEST_F(DisplayMenuTest, CommandedUnitsShowsThePlayersOrganizationsOrTurnsOff)
{
    DisplayLayer &w = Open();
    // Outside network play there are no players' organisations to show.
    ASSERT_TRUE(Run(816));
    EXPECT_EQ(View().HighlightMode(), ForcesDraw::NoHighlight);

    w.SetMode(ModeHost);
    w.SetSide(0);
    w.OpenSession();
    MultiPlayers &players = w.Players();
    (void)players.Add("Local", 0, 0, Engine()._ob);
    (void)players.Add("Other", 0, 7, Engine()._ob);
    ASSERT_TRUE(players.SetAssignments(0, 0, {Path("1.2")}));
    ASSERT_TRUE(players.SetAssignments(0, 7, {Path("1.3")}));
    ASSERT_TRUE(Run(805)); // another mode first: replaced, not turned off
    ASSERT_TRUE(Run(816));
    EXPECT_EQ(View().HighlightMode(), ForcesDraw::CommandedUnits);
    EXPECT_EQ(Check(816), true);
    EXPECT_EQ(Check(805), false);
    EXPECT_TRUE(View().IsCommanded(Path("1.2.2")));
    EXPECT_FALSE(View().IsCommanded(Path("1.3.2")));
    // Shown: the same command turns the mode off.
    ASSERT_TRUE(Run(816));
    EXPECT_EQ(View().HighlightMode(), ForcesDraw::NoHighlight);
    EXPECT_EQ(Check(816), false);
}

// ---- stepping through the stacks

TEST_F(DisplayMenuTest, NextAndPreviousStackVisitTheStacksThatCanActThenSaySo)
{
    DisplayLayer &w = Open();
    Engine().SetPhase(MovementPhase);
    Place("1.2.2.3", 1, 1);
    Place("1.3.2.2", 5, 2);
    Place("2.2", 3, 3); // the enemy's: never visited
    w.SelectHex(7, 7);

    std::vector<HexCoord> forward;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Run(DisplayMenu::NextStackCommand));
        forward.push_back(View().CurrentHex());
    }
    EXPECT_TRUE(_shown.empty());
    EXPECT_EQ(std::set<HexCoord>(forward.begin(), forward.end()),
              (std::set<HexCoord>{{1, 1}, {5, 2}}));
    EXPECT_EQ(w.Panel()->Hex(), forward.back());
    // Past the last: the box, and the current hex stays.
    ASSERT_TRUE(Run(DisplayMenu::NextStackCommand));
    ASSERT_EQ(_shown.size(), 1u);
    EXPECT_EQ(_shown[0]._text, DisplayMenu::AllConsideredText);
    EXPECT_EQ(_shown[0]._caption, DisplayMenu::NextStackCaption);
    EXPECT_EQ(View().CurrentHex(), forward.back());

    // Backwards the other way round, with its own caption.
    _shown.clear();
    std::vector<HexCoord> backward;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Run(DisplayMenu::PrevStackCommand));
        backward.push_back(View().CurrentHex());
    }
    EXPECT_EQ(backward, (std::vector<HexCoord>{forward[1], forward[0]}));
    ASSERT_TRUE(Run(DisplayMenu::PrevStackCommand));
    ASSERT_EQ(_shown.size(), 1u);
    EXPECT_EQ(_shown[0]._caption, DisplayMenu::PrevStackCaption);
    EXPECT_EQ(View().CurrentHex(), forward[0]);
}

TEST_F(DisplayMenuTest, StackSteppingIsRefusedUnderFogAndWithoutControl)
{
    DisplayLayer &w = Open();
    Engine().SetPhase(MovementPhase);
    Place("1.2.2.3", 1, 1);
    w.SelectHex(6, 6);
    struct Case
    {
        int id;
        bool fog;
        int mode;
        int side;
        const char *refusal;
    };
    const std::vector<Case> cases = {
        {1503, true, ModeOff, 0, DisplayMenu::FogStackRefusal},
        {1504, true, ModeOff, 0, DisplayMenu::FogStackRefusal},
        {1503, false, ModeHost, 1, DisplayMenu::RemoteStackRefusal},
        {1504, false, ModeHost, 1, DisplayMenu::RemoteStackRefusal},
        // Control is asked first.
        {1503, true, ModeHost, 1, DisplayMenu::RemoteStackRefusal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        Engine().SetAIFog(0, c.fog);
        w.SetMode(c.mode);
        w.SetSide(c.side);
        w.ClearMessage();
        ASSERT_TRUE(Run(c.id));
        EXPECT_EQ(Status(), c.refusal);
        EXPECT_EQ(View().CurrentHex(), HexCoord(6, 6));
        EXPECT_TRUE(_shown.empty());
    }
}

TEST_F(DisplayMenuTest, InANetworkGameNextStackSkipsStacksThePlayerDoesNotCommand)
{
    DisplayLayer &w = Open();
    Engine().SetPhase(MovementPhase);
    Place("1.2.2.3", 1, 1); // First Division: the local player's
    Place("1.3.2.2", 5, 2); // Second Division: another player's
    w.SetMode(ModeHost);
    w.SetSide(0);
    w.OpenSession();
    MultiPlayers &players = w.Players();
    (void)players.Add("Local", 0, 0, Engine()._ob);
    (void)players.Add("Other", 0, 7, Engine()._ob);
    ASSERT_TRUE(players.SetAssignments(0, 0, {Path("1.2")}));
    ASSERT_TRUE(players.SetAssignments(0, 7, {Path("1.3")}));
    w.SelectHex(7, 7);

    ASSERT_TRUE(Run(DisplayMenu::NextStackCommand));
    EXPECT_EQ(View().CurrentHex(), HexCoord(1, 1));
    EXPECT_TRUE(_shown.empty());
    ASSERT_TRUE(Run(DisplayMenu::NextStackCommand));
    ASSERT_EQ(_shown.size(), 1u);
    EXPECT_EQ(_shown[0]._text, DisplayMenu::AllConsideredText);
    EXPECT_EQ(View().CurrentHex(), HexCoord(1, 1));
}

// ---- search, organisation and jump

TEST_F(DisplayMenuTest, SearchShowsWhatItFindsOrSaysWhyNot)
{
    DisplayLayer &w = Open();
    const int ash = Place("1.2.1", 5, 6);          // Gen. Ash
    (void)Place("1.2.2.4", 2, 6, CounterUncrewed); // Battery B, abandoned
    (void)Place("2.1", 6, 1);                      // Gen. Vale
    struct Case
    {
        const char *text;
        bool enemy_fog;
        HexCoord current;          // the current hex afterwards
        std::vector<int> selected; // the panel's selection afterwards
        const char *highlighted;   // the highlighted organisation's path, or null
        const char *box;           // the box shown, or null
        const char *caption;
        int type;
    };
    const std::vector<Case> cases = {
        {"Gen. Ash", false, {5, 6}, {ash - 1}, nullptr, nullptr, nullptr, 0},
        {"Iron Brigade", false, {0, 0}, {}, "1.2.2", nullptr, nullptr, 0},
        {"Nobody",
         false,
         {0, 0},
         {},
         nullptr,
         DisplayMenu::NotFoundText,
         DisplayMenu::FindErrorCaption,
         MB_OK | MB_ICONWARNING},
        {"Gen. Rook",
         false,
         {0, 0},
         {},
         nullptr,
         DisplayMenu::NotOnMapText,
         DisplayMenu::FindErrorCaption,
         MB_OK | MB_ICONWARNING},
        {"Gen. Vale",
         true,
         {0, 0},
         {},
         nullptr,
         DisplayMenu::ExtremeFogText,
         DisplayMenu::FindFogCaption,
         MB_OK},
        {"Horse Brigade",
         true,
         {0, 0},
         {},
         nullptr,
         DisplayMenu::ExtremeFogText,
         DisplayMenu::FindFogCaption,
         MB_OK},
        {"Battery",
         true,
         {0, 0},
         {},
         nullptr,
         DisplayMenu::NotVisibleText,
         DisplayMenu::FindFogCaption,
         MB_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Engine().SetAIFog(1, c.enemy_fog);
        w.SelectHex(0, 0);
        View().ScrollTo(0, 0);
        View().HighlightOrganization(Path("2"));
        _shown.clear();
        SetDialogHook(FindDialog::TemplateName, [&c](QDialog &d) {
            SetControlText(&d, FindDialog::EditId, QString::fromLatin1(c.text));
            ClickControl(&d, FindDialog::SearchId);
            return IDOK;
        });
        ASSERT_TRUE(Run(DisplayMenu::SearchCommand));
        EXPECT_EQ(View().CurrentHex(), c.current);
        EXPECT_EQ(Coordinates(), CoordinatesOf(c.current));
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(View().HighlightedOrganization(),
                  c.highlighted != nullptr ? Path(c.highlighted) : nullptr);
        if (c.box == nullptr) {
            EXPECT_TRUE(_shown.empty());
            continue;
        }
        ASSERT_EQ(_shown.size(), 1u);
        EXPECT_EQ(_shown[0]._text, c.box);
        EXPECT_EQ(_shown[0]._caption, c.caption);
        EXPECT_EQ(_shown[0]._type, c.type);
    }
}

TEST_F(DisplayMenuTest, SearchHighlightsAFormationWithoutMovingTheView)
{
    DisplayLayer &w = Open(60, 50);
    (void)Place("1.3.1", 40, 30); // Gen. Oak of the Second Division
    w.SelectHex(3, 3);
    View().ScrollTo(2, 2);
    SetDialogHook(FindDialog::TemplateName, [](QDialog &d) {
        SetControlText(&d, FindDialog::EditId, "Second Division");
        return IDOK;
    });
    ASSERT_TRUE(Run(DisplayMenu::SearchCommand));
    EXPECT_EQ(View().HighlightedOrganization(), Path("1.3"));
    EXPECT_EQ(View().PosX(), 2);
    EXPECT_EQ(View().PosY(), 2);
    EXPECT_EQ(View().CurrentHex(), HexCoord(3, 3));

    // A leader is shown: the view moves to him.
    SetDialogHook(FindDialog::TemplateName, [](QDialog &d) {
        SetControlText(&d, FindDialog::EditId, "Gen. Oak");
        return IDOK;
    });
    ASSERT_TRUE(Run(DisplayMenu::SearchCommand));
    EXPECT_EQ(View().CurrentHex(), HexCoord(40, 30));
    EXPECT_NE(View().PosX(), 2);
    // Cancel shows nothing and highlights nothing.
    View().HighlightOrganization(Path("1"));
    SetDialogHook(FindDialog::TemplateName, [](QDialog &d) {
        SetControlText(&d, FindDialog::EditId, "Gen. Ash");
        return IDCANCEL;
    });
    ASSERT_TRUE(Run(DisplayMenu::SearchCommand));
    EXPECT_EQ(View().CurrentHex(), HexCoord(40, 30));
    EXPECT_EQ(View().HighlightedOrganization(), nullptr);
    EXPECT_TRUE(_shown.empty());
}

TEST_F(DisplayMenuTest, OfTwoSameNamedResultsTheSelectedOneIsShown)
{
    DisplayLayer &w = Open();
    Path("1.3.1")->_name = "Gen. Ash"; // Gen. Oak renamed
    (void)Place("1.2.1", 1, 1);
    (void)Place("1.3.1", 6, 5);
    for (int row : {1, 0}) {
        SCOPED_TRACE(row);
        w.SelectHex(0, 0);
        SetDialogHook(FindDialog::TemplateName, [row](QDialog &d) {
            SetControlText(&d, FindDialog::EditId, "Gen. Ash");
            ClickControl(&d, FindDialog::SearchId);
            static_cast<QListWidget *>(FindControl(&d, FindDialog::ListId))->setCurrentRow(row);
            return IDOK;
        });
        ASSERT_TRUE(Run(DisplayMenu::SearchCommand));
        EXPECT_EQ(View().CurrentHex(), row == 0 ? HexCoord(1, 1) : HexCoord(6, 5));
    }
}

TEST_F(DisplayMenuTest, OrganizationTreeSelectionShowsTheCommandingLeader)
{
    DisplayLayer &w = Open();
    (void)Place("1.3.2.2", 4, 4);
    const int oak = Place("1.3.1", 4, 4);          // commands the Second Division
    (void)Place("1.2.2.1", 6, 6, CounterUncrewed); // Col. Cedar, Iron Brigade, abandoned
    Engine().SetAIFog(1, true);
    w.SelectHex(0, 0);
    const auto line = [](OrgTree &tree, const char *text) {
        const QList<QTreeWidgetItem *> found =
            tree.findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.front() : nullptr;
    };
    struct Seen
    {
        HexCoord current;
        QString coordinates;
        std::vector<int> selected;
        const Item *highlighted;
        size_t boxes;
    };
    std::vector<Seen> seen;
    SetDialogHook(OrgDialog::TemplateName, [&](QDialog &d) {
        OrgTree &tree = *static_cast<OrgDialog &>(d).Tree();
        // The side played with fog of war is not in the tree.
        EXPECT_EQ(line(tree, "Horse Brigade"), nullptr);
        for (const char *name : {"Second Division", "Third Brigade", "Iron Brigade"}) {
            QTreeWidgetItem *item = line(tree, name);
            EXPECT_NE(item, nullptr) << name;
            tree.setCurrentItem(item);
            seen.push_back({View().CurrentHex(), Coordinates(), Selected(),
                            View().HighlightedOrganization(), _shown.size()});
        }
        tree.setCurrentItem(line(tree, "Second Division"));
        return IDOK;
    });
    ASSERT_TRUE(Run(DisplayMenu::OrganizationCommand));
    ASSERT_EQ(seen.size(), 3u);
    // Found and shown: the leader's hex current, the leader selected in the panel.
    EXPECT_EQ(seen[0].current, HexCoord(4, 4));
    EXPECT_EQ(seen[0].coordinates, CoordinatesOf({4, 4}));
    EXPECT_EQ(seen[0].selected, std::vector<int>{oak - 1});
    EXPECT_EQ(seen[0].highlighted, Path("1.3"));
    EXPECT_EQ(seen[0].boxes, 0u);
    // Its leader not on the map: nothing selected, the organisation still highlighted.
    EXPECT_EQ(seen[1].current, HexCoord(4, 4));
    EXPECT_TRUE(seen[1].selected.empty());
    EXPECT_EQ(seen[1].highlighted, Path("1.3.2"));
    EXPECT_EQ(seen[1].boxes, 0u);
    // Hidden: the box.
    EXPECT_EQ(seen[2].highlighted, Path("1.2.2"));
    ASSERT_EQ(_shown.size(), 1u);
    EXPECT_EQ(_shown[0]._text, DisplayMenu::NotVisibleText);
    EXPECT_EQ(_shown[0]._caption, DisplayMenu::FindFogCaption);
    // OK keeps the chosen organisation highlighted, Cancel none.
    EXPECT_EQ(View().HighlightedOrganization(), Path("1.3"));
    SetDialogHook(OrgDialog::TemplateName, [&](QDialog &d) {
        OrgTree &tree = *static_cast<OrgDialog &>(d).Tree();
        tree.setCurrentItem(line(tree, "Third Brigade"));
        return IDCANCEL;
    });
    ASSERT_TRUE(Run(DisplayMenu::OrganizationCommand));
    EXPECT_EQ(View().HighlightedOrganization(), nullptr);
}

// As a player chooses: a click makes its line current before it selects it, an arrow key moves
// both; each time the map goes to the leader of the line chosen, and OK leaves it there.
TEST_F(DisplayMenuTest, OrganizationLinesClickedOrSteppedToShowTheirOwnLeader)
{
    DisplayLayer &w = Open();
    (void)Place("1.2.1", 1, 1);   // Gen. Ash, First Division
    (void)Place("1.2.2.1", 2, 3); // Col. Cedar, Iron Brigade
    (void)Place("1.2.3.1", 5, 6); // Col. Birch, Second Brigade
    (void)Place("1.3.1", 6, 2);   // Gen. Oak, Second Division
    w.SelectHex(0, 0);
    struct Step
    {
        const char *click; // the line clicked; null: the key pressed
        Qt::Key key;
        const char *chosen;
        HexCoord hex;
    };
    const std::vector<Step> steps = {
        {"First Division", Qt::Key_unknown, "1.2", {1, 1}},
        {"Iron Brigade", Qt::Key_unknown, "1.2.2", {2, 3}},
        {"Second Brigade", Qt::Key_unknown, "1.2.3", {5, 6}},
        {"Iron Brigade", Qt::Key_unknown, "1.2.2", {2, 3}},
        {nullptr, Qt::Key_Down, "1.2.3", {5, 6}},
        {nullptr, Qt::Key_Down, "1.3", {6, 2}},
        {nullptr, Qt::Key_Up, "1.2.3", {5, 6}},
        {nullptr, Qt::Key_Up, "1.2.2", {2, 3}},
        {"Second Brigade", Qt::Key_unknown, "1.2.3", {5, 6}},
    };
    SetDialogHook(OrgDialog::TemplateName, [&](QDialog &d) {
        auto &dialog = static_cast<OrgDialog &>(d);
        OrgTree &tree = *dialog.Tree();
        const auto line = [&tree](const char *text) {
            const QList<QTreeWidgetItem *> found =
                tree.findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
            return found.size() == 1 ? found.front() : nullptr;
        };
        QTreeWidgetItem *division = line("First Division");
        EXPECT_NE(division, nullptr);
        if (division == nullptr) return IDCANCEL;
        for (QTreeWidgetItem *open = division; open != nullptr; open = open->parent())
            open->setExpanded(true);
        for (const Step &s : steps) {
            SCOPED_TRACE(s.click != nullptr ? s.click : s.key == Qt::Key_Down ? "Down" : "Up");
            if (s.click != nullptr) {
                QTreeWidgetItem *item = line(s.click);
                EXPECT_NE(item, nullptr);
                if (item == nullptr) return IDCANCEL;
                QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                                  tree.visualItemRect(item).center());
            } else {
                QTest::keyClick(&tree, s.key);
            }
            EXPECT_EQ(dialog.Chosen(), Path(s.chosen));
            EXPECT_EQ(View().HighlightedOrganization(), Path(s.chosen));
            EXPECT_EQ(View().CurrentHex(), s.hex);
            EXPECT_EQ(w.Panel()->Hex(), s.hex);
        }
        return IDOK;
    });
    ASSERT_TRUE(Run(DisplayMenu::OrganizationCommand));
    EXPECT_EQ(View().HighlightedOrganization(), Path("1.2.3"));
    EXPECT_EQ(View().CurrentHex(), HexCoord(5, 6));
    EXPECT_EQ(Coordinates(), CoordinatesOf({5, 6}));
    EXPECT_TRUE(_shown.empty());
}

TEST_F(DisplayMenuTest, TheOrganizationDialogLivesWithTheModelessDialogs)
{
    DisplayLayer &w = Open();
    ASSERT_NE(w.Organizations(), nullptr);
    w.DestroyDialogs();
    EXPECT_EQ(w.Organizations(), nullptr);
    // Without it the command does nothing.
    ASSERT_TRUE(Run(DisplayMenu::OrganizationCommand));
    w.MakeDialogs();
    EXPECT_NE(w.Organizations(), nullptr);
}

TEST_F(DisplayMenuTest, JumpMovesTheViewToTheHexClicked)
{
    DisplayLayer &w = Open(60, 50);
    w.SetZoom(2);
    w.SelectHex(1, 1);
    QPoint chosen;
    SetDialogHook(DisplayMenu::JumpTemplate, [&](QDialog &d) {
        QTest::mouseClick(&d, Qt::LeftButton, Qt::NoModifier,
                          QPoint(d.width() * 3 / 4, d.height() * 2 / 3));
        chosen = static_cast<JumpDialog &>(d).ChosenPoint();
        return 0;
    });
    ASSERT_TRUE(Run(DisplayMenu::JumpCommand));
    const HexCoord expected = View().PixelToHex(chosen.x(), chosen.y());
    EXPECT_GT(expected._x, 20);
    EXPECT_EQ(View().CurrentHex(), expected);
    EXPECT_EQ(w.Panel()->Hex(), expected);
    EXPECT_EQ(WindowCentre()._x, expected._x);

    // Cancel leaves the view.
    const int x = View().PosX();
    SetDialogHook(DisplayMenu::JumpTemplate, [](QDialog &) { return IDCANCEL; });
    ASSERT_TRUE(Run(DisplayMenu::JumpCommand));
    EXPECT_EQ(View().CurrentHex(), expected);
    EXPECT_EQ(View().PosX(), x);
}

// ---- keys

TEST_F(DisplayMenuTest, TheKeysRunTheirCommandsAndTheKeypadsKeysAreTheirOwn)
{
    DisplayLayer &w = Open();
    QApplication::setActiveWindow(&w);
    View().setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, TestWaitMs));
    int organisation_runs = 0;
    int search_runs = 0;
    SetDialogHook(OrgDialog::TemplateName, [&](QDialog &) {
        ++organisation_runs;
        return IDCANCEL;
    });
    SetDialogHook(FindDialog::TemplateName, [&](QDialog &) {
        ++search_runs;
        return IDCANCEL;
    });
    w.SetZoom(2);
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> done;
    };
    const std::vector<Case> cases = {
        {Qt::Key_U, Qt::NoModifier,
         [&] {
             return !View().ShowUnits();
         }},
        {Qt::Key_Slash, Qt::NoModifier,
         [&] {
             return View().ShowsCombatModifiers();
         }},
        {Qt::Key_Slash, Qt::KeypadModifier,
         [&] {
             return View().HighlightMode() == ForcesDraw::RoutedUnits;
         }},
        {Qt::Key_Asterisk, Qt::KeypadModifier,
         [&] {
             return View().HighlightMode() == ForcesDraw::MixedUnitStacks;
         }},
        {Qt::Key_Minus, Qt::KeypadModifier,
         [&] {
             return View().HighlightMode() == ForcesDraw::NonFullStrengthUnits;
         }},
        {Qt::Key_Minus, Qt::NoModifier,
         [&] {
             return View().Zoom() == 1;
         }},
        {Qt::Key_Equal, Qt::NoModifier,
         [&] {
             return View().Zoom() == 2;
         }},
        {Qt::Key_1, Qt::NoModifier,
         [&] {
             return View().Zoom() == 0;
         }},
        {Qt::Key_F, Qt::ShiftModifier,
         [&] {
             return View().RangeHighlight() == Draw::RangeFire;
         }},
        {Qt::Key_F, Qt::NoModifier,
         [&] {
             return View().HighlightMode() == ForcesDraw::FiredUnits;
         }},
        {Qt::Key_Backslash, Qt::NoModifier,
         [&] {
             return _full_screen_map;
         }},
        {Qt::Key_Backslash, Qt::AltModifier,
         [&] {
             return search_runs == 1;
         }},
        {Qt::Key_Q, Qt::AltModifier,
         [&] {
             return organisation_runs == 1;
         }},
        // Tab on the map is "Map Unit Strength", not the panel's tab view.
        {Qt::Key_Tab, Qt::NoModifier,
         [&] {
             return View().ShowsUnitStrength() && !w.Panel()->IsTabView();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString());
        EXPECT_FALSE(c.done());
        // A dialog run by a key before leaves the window without focus here.
        QApplication::setActiveWindow(&w);
        View().setFocus();
        ASSERT_EQ(QApplication::focusWidget(), &View());
        QTest::keyClick(&View(), c.key, c.modifiers);
        EXPECT_TRUE(c.done());
    }
}

TEST_F(DisplayMenuTest, EveryCommandHasAMenuItemOrAKeyAndAPrompt)
{
    DisplayLayer &w = Open();
    std::vector<int> ids;
    for (const DisplayCommand &command : DisplayCommands())
        ids.push_back(command._id);
    for (int id : HighlightMenuOrder())
        ids.push_back(id);
    for (int id = 1501; id <= 1504; ++id)
        ids.push_back(id);
    for (int id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(*w.Commands().HandlingLayer(id), "DisplayMenu");
        EXPECT_FALSE(CommandPrompt(id).isEmpty());
        EXPECT_FALSE(CommandToolTip(id).isEmpty());
        QAction *item = FindMenuCommand(*w.MainMenuBar(), id);
        const bool keyed = std::any_of(ProgramAccel().begin(), ProgramAccel().end(),
                                       [id](const AccelEntry &e) { return e._id == id; });
        EXPECT_TRUE(item != nullptr || keyed);
        if (id < 1501) {
            ASSERT_NE(item, nullptr);
            const char *text = id < 800 ? FindDisplayCommand(id)->_text : HighlightText(id);
            EXPECT_EQ(item->text().section(QLatin1Char('\t'), 0, 0).toStdString(), text);
        }
    }
    // The Highlight submenu of the View menu, in its order.
    QMenu *highlight = nullptr;
    for (QAction *menu : w.MainMenuBar()->actions()) {
        if (menu->text() != "View" || menu->menu() == nullptr) continue;
        for (QAction *entry : menu->menu()->actions())
            if (entry->text() == "Highlight") highlight = entry->menu();
    }
    ASSERT_NE(highlight, nullptr);
    const QList<QAction *> submenu = highlight->actions();
    ASSERT_EQ(submenu.size(), static_cast<qsizetype>(HighlightMenuOrder().size()));
    for (qsizetype i = 0; i < submenu.size(); ++i)
        EXPECT_EQ(CommandId(submenu[i]), HighlightMenuOrder()[i]);
}

// ---- every display setting redraws what it changes at once

// What the window shows, as the window system holds it: a part the view drew into its buffer but
// did not mark for painting stays as it was here.
QImage WindowPicture(QWidget &window)
{
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage();
}

// The pixels in which two pictures of one size differ.
int Differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

struct SetterCase
{
    const char *_what;
    std::function<void()> _set;         // run twice: on, then back
    bool _shows;                        // at a flat level the picture changes
    std::function<void()> _around = {}; // what it acts on: put on before, and back after
};

TEST_F(DisplayMenuTest, EveryDisplaySettingRedrawsTheWindowAsAFreshRedrawWould)
{
    WriteOption("blink", 0);
    DisplayLayer &w = Open();
    Control &engine = Engine();
    // The battle is in play: the forces are drawn.
    _game_ready = true;
    // What the settings act on: a highlighted stack with its commander, an enemy stack with its
    // leader, a supply wagon, works, an objective, a supply source, heights for the slopes and
    // contours, and a label.
    Place("1.2.2.3", 2, 2, CounterAttacking);
    Place("1.2.2.1", 2, 2);
    Place("2.2", 5, 4);
    Place("2.1", 5, 4);
    Place("4", 4, 1);
    engine.SetHexFlags(3, 5, HexTrench);
    engine.SetTrenchValue(3, 5, 3);
    engine._objectives[1][5]._owner = 1;
    engine._source[6][6] = 0;
    for (int x = 0; x < engine.Width(); ++x)
        for (int y = 0; y < engine.Height(); ++y)
            engine.SetElevationLevel(x, y, (x + y) / 3);
    engine.Labels().Append(MapLabel(3.5, 2.5, 1, 1, "Mill", 3));
    w.SelectHex(2, 2);
    const auto run = [this](int id) {
        return [this, id] {
            ASSERT_TRUE(Run(id));
        };
    };
    // A setting of several values: to the second value and back to the first.
    const auto flip = [this](const char *key, int first, int first_id, int second_id) {
        return [this, key, first, first_id, second_id] {
            ASSERT_TRUE(Run(OptionValue(key) == first ? second_id : first_id));
        };
    };
    const std::vector<SetterCase> cases = {
        {"Alternative Highlight Color", run(1140), true},
        {"Alternative Highlight Color over the supply wagons", run(1140), true, run(806)},
        {"Alternative Unit Symbols", run(1139), true},
        {"Hex Outlines", run(1113), true},
        {"Hand-Drawn 3D Map", [] { ASSERT_TRUE(ToggleOption("handdrawn3Dmap")); }, false},
        {"Hex Outline", flip("hexhighlighttype", 0, 1115, 1116), true, run(708)},
        {"contour colour", flip("contourscolor", 1, 1118, 1117), true, run(713)},
        {"contour width", flip("contourswidth", 2, 1122, 1121), true, run(713)},
        {"Alternative Labels", run(1143), true},
        {"unit boxes' colour", flip("unitboxescolor", 1, 1146, 1147), true},
        {"panel position", flip("info", 0, 1301, 1302), true},
        {"toolbar size", flip("toolbartype", 4, 1134, 1133), true},
        {"toolbar category", flip("toolbarcategory", 0, 1126, 1127), true},
        {"Units Off", run(701), true},
        {"Leaders On Top", run(702), true},
        {"Unit Bases", run(703), false},
        {"Carnage", run(704), false},
        {"Objectives", run(705), true},
        {"Supply Sources", run(706), true},
        {"Map Labels", run(710), true},
        {"2D Map Slopes", run(712), true},
        {"Map Contours", run(713), true},
        {"Map Elevations", run(714), true},
        {"Map Coordinates", run(715), true},
        {"Map Combat Modifiers", run(716), false},
        {"Map Unit Strength", run(717), true},
        {"A/I Orders", run(721), false},
        {"Brigade Colors", run(722), true},
        {"Trench Values", run(723), true},
        {"Highlight Supply Wagons", run(806), true},
    };
    for (const int zoom : {725, 727}) {
        ASSERT_TRUE(Run(zoom));
        for (const SetterCase &c : cases) {
            SCOPED_TRACE(std::string(c._what) +
                         (zoom == 725 ? " at a flat level" : " at an oblique level"));
            if (c._around) c._around();
            for (int pass = 0; pass < 2; ++pass) {
                // Drawn alike thrice, the terrain is kept as a picture a setting may forget.
                for (int i = 0; i < 3; ++i)
                    View().RedrawAll();
                const QImage before = WindowPicture(w);
                c._set();
                const QImage after = WindowPicture(w);
                MapDraw::KeepTerrainPictures(false);
                View().RedrawAll();
                MapDraw::KeepTerrainPictures(true);
                w.Panel()->Output();
                const QImage fresh = WindowPicture(w);
                EXPECT_EQ(Differing(after, fresh), 0) << (pass == 0 ? "set" : "set back");
                if (c._shows && zoom == 725) {
                    EXPECT_GT(Differing(before, after), 0) << "no change shows";
                }
            }
            if (c._around) c._around();
        }
    }
}

} // namespace
