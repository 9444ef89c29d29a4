/*
 * Drives the main window with synthetic Qt mouse, key and menu events and checks which operation
 * is reached and what the window, its panels and the engine show afterwards. The window subclass
 * records the action and the click before passing them on, so a test can read the choice made even
 * when the operation itself is held back. The table-driven mouse tests set the lower layers'
 * answers by hand, while the sample battle tests let the whole chain run against a loaded
 * scenario. The fixture puts hooks and program-wide values in place before a window exists and
 * takes them back after it is gone. Its helpers for units, hexes and events work on the open
 * window, so each test opens one first.
 */
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "common/vulm/lib/SmartDialog.h"
#include "gr/ArtLayout.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "info/ParamDialog.h"
#include "info/ParamReport.h"
#include "src/Ai/Control.h"
#include "tests/EngineText.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ApplToolBar.h"
#include "zrk/Resources.h"
#include "zrk/Zrk.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the layers below would answer that a table row sets: the order dialog, the Artillery
// Dialog's battery and the melee target.
struct LowerLayers
{
    bool _order_dialog = false;
    // Empty stands for no battery selected; a table row that wants one fills in an entry for the
    // current hex.
    std::optional<BatteryEntry> _battery;
    bool _melee_target = false;
};

// The main window with the operations its mouse dispatch reached recorded. In a table row the
// lower layers' answers are the row's and only the main window's own operations run (refusals,
// selections, the current hex); otherwise everything runs as in the program.
class DispatchWindow : public MainWindow
{
public:
    DispatchWindow()
        : MainWindow(String(), 0, false, false, 1)
    {}

    // Control can only be taken away here. With the flag set the real answer still decides, so the
    // flag never grants control that the program would deny.
    bool HasLocalControl() override
    {
        return _local_control ? MainWindow::HasLocalControl() : false;
    }

    bool _local_control = true;
    // Its presence is the switch between the two ways of running: filled, the three lower answers
    // are replaced and only the window's own operations run; empty, clicks and actions pass
    // through unchanged.
    std::optional<LowerLayers> _lower;
    // Grows together with the list of clicks, so the same index in both belongs to one dispatch.
    std::vector<MapAction> _actions;
    std::vector<MapClick> _clicks;

protected:
    // The real click is read first and only the three lower answers are overwritten. Its hexes,
    // phase, selection and move mode therefore still come from the window under test.
    MapClick ReadMapClick() override
    {
        MapClick click = MainWindow::ReadMapClick();
        if (_lower.has_value()) {
            click._order_dialog = _lower->_order_dialog;
            click._battery = _lower->_battery;
            click._melee_target = _lower->_melee_target;
        }
        return click;
    }
    // The record is made before the decision to run, so an operation that is held back is still
    // seen by the test. SetObjective in a table row, for instance, is recorded but changes
    // nothing.
    void RunMapAction(MapAction action, const MapClick &click) override
    {
        _actions.push_back(action);
        _clicks.push_back(click);
        // A refusal text marks an action that only reports why nothing happens, so it can run
        // without a real battle behind it. Selecting is likewise the window's own work.
        const bool own = MapActionRefusal(action) != nullptr ||
                         action == MapAction::ToggleSelectAll || action == MapAction::SelectTarget;
        if (!_lower.has_value() || own) MainWindow::RunMapAction(action, click);
    }
};

// Holds one window per test. The pointer is empty until Open runs, and the helpers below
// dereference it unchecked, so Open has to come first.
class MainWindowTest : public FrameTest
{
protected:
    MainWindowTest()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        // These values are program-wide and would otherwise carry over from an earlier test in the
        // same process.
        ResetWindowStartValues();
        // The start-up action has tests of its own: no first-paint start-up here.
        _first_paint = false;
        for (const char *key : {"intro", "prompt", "sound", "music", "ask", "save"})
            WriteOption(key, 0);
        // The lambda reads the member at each call, so a test can press or release a modifier at
        // any time by assigning it, without installing the hook again.
        SetKeyStateHook([this] { return _held; });
        SetBeepHook([] {});
        // Documents are recorded by path instead of being handed to a viewer.
        SetDocumentOpenerHook([this](const std::string &path) { _opened.push_back(path); });
        // The log level is program-wide and the key tests change it, so it is kept here for
        // TearDown.
        _loglevel_before = _loglevel;
    }

    // The order matters: the window goes first, while the hooks are still installed, then the
    // hooks, then the program-wide values, and the base fixture last.
    void TearDown() override
    {
        _window.reset();
        // The key state and document hooks capture this fixture, so leaving them installed would
        // let a later test call into a destroyed object.
        SetKeyStateHook(nullptr);
        SetBeepHook(nullptr);
        SetDocumentOpenerHook(nullptr);
        _loglevel = _loglevel_before;
        _pause_auto_scrollX = false;
        // Back to the value ResetWindowStartValues gives it, since SetUp switched it off for these
        // tests.
        _first_paint = true;
        FrameTest::TearDown();
    }

    // Battle and rules are put into the engine before Create, so the window is created over a
    // filled map. The fixed size and the processed events give the map view its geometry before At
    // turns hexes into points. The reference stays valid until TearDown or another call of Open
    // replaces the window.
    DispatchWindow &Open()
    {
        _window = std::make_unique<DispatchWindow>();
        DispatchWindow &w = *_window;
        MakeFrameMap(*w.Engine(), "Main Window Battle");
        ReadFrameRules(*w.Engine());
        EXPECT_TRUE(w.Create());
        w.resize(1000, 700);
        w.show();
        QCoreApplication::processEvents();
        return w;
    }

    Counter &Place(const char *path, int x, int y)
    {
        Control &engine = *_window->Engine();
        Counter counter(engine._ob.FindItem(path));
        engine.AddUnit(counter, x, y);
        return engine._units[x][y].Get(0)->_value;
    }

    // Hex centres are in map coordinates and mouse events in those of the viewport, so the view's
    // origin is subtracted: a centre at (500, 300) with the origin at (120, 40) gives (380, 260).
    // Nothing is scrolled, so a hex outside the view gives a point outside the viewport.
    QPoint At(HexCoord hex) const
    {
        const Draw &view = *_window->MapView();
        return view.HexCentre(hex._x, hex._y) - QPoint(view.ViewOriginX(), view.ViewOriginY());
    }

    // Delivers one event synchronously, so its effects can be checked on return. The button is the
    // one that changed and held is what is down afterwards: a right press has the right button in
    // both, a drag's move has no button but the left one held, a release has the button but
    // nothing held. The keys travel in the event only; the key state hook answers from _held, so a
    // test that needs both to agree sets both.
    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, HexCoord hex,
              Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // Qt delivers a scrolling view's mouse input to its viewport, so the events are sent there
        // and not to the view itself.
        QWidget *viewport = _window->MapView()->viewport();
        const QPointF local(At(hex));
        QMouseEvent event(type, local, local, viewport->mapToGlobal(local), button, held, keys);
        QCoreApplication::sendEvent(viewport, &event);
    }

    // Pane 0 carries the messages and refusals; the current hex is named in pane 1.
    QString Pane() const { return _window->StatusBar()->PaneText(0); }

    std::unique_ptr<DispatchWindow> _window;
    Qt::KeyboardModifiers _held = Qt::NoModifier;
    std::vector<std::string> _opened;
    int _loglevel_before = 0;
};

// ---- the mouse

enum class Gesture {
    RightClick,
    AltRightClick,
    Drop,
    DoubleClick,
};

// One row of the mouse table: the gesture, the state it meets and the single action it must reach.
// The rows also fix which condition wins where several hold, so many of them set more conditions
// than the expected action needs. The first, for example, has an open order dialog and a battery
// as well, and lack of control still decides.
struct DispatchCase
{
    const char *_name;
    Gesture _gesture;
    bool _local_control;
    bool _order_dialog;
    bool _battery;
    // True is move mode and false is fire mode, as SetMoveFireMode takes it.
    bool _move_mode; // the mode as set; Ctrl below inverts it
    bool _ctrl;
    int _phase;
    bool _selection;
    bool _melee_target;
    MapAction _expected;
};

// Both lie on the 8 x 8 map that Open makes. The table test puts its units on this hex and leaves
// the other empty, so a change of the current hex can be told from none.
const HexCoord Current(3, 3);
const HexCoord Target(4, 3);

// clang-format off
const DispatchCase DispatchCases[] = {
    // name                                  gesture                 local  order  batt   move   ctrl   phase                sel    melee  reached
    {"RightClickUnderRemoteControl",         Gesture::RightClick,    false, true,  true,  true,  false, MovementPhase,       true,  false, MapAction::RemoteRefusal},
    {"RightClickWithTheOrderDialogOpen",     Gesture::RightClick,    true,  true,  true,  true,  false, MovementPhase,       true,  false, MapAction::SetObjective},
    {"OrderDialogInTheMeleePhase",           Gesture::RightClick,    true,  true,  false, true,  false, MeleePhase,          false, true,  MapAction::SetObjective},
    {"OrderDialogInFireMode",                Gesture::RightClick,    true,  true,  false, false, false, OffensiveFirePhase,  true,  false, MapAction::SetObjective},
    {"RightClickWithABatterySelected",       Gesture::RightClick,    true,  false, true,  true,  false, MovementPhase,       true,  false, MapAction::BatteryFire},
    {"RightClickInFireMode",                 Gesture::RightClick,    true,  false, false, false, false, OffensiveFirePhase,  true,  false, MapAction::Fire},
    {"CtrlRightClickInMoveModeFires",        Gesture::RightClick,    true,  false, false, true,  true,  MovementPhase,       true,  false, MapAction::Fire},
    {"CtrlRightClickInFireModeMoves",        Gesture::RightClick,    true,  false, false, false, true,  MovementPhase,       true,  false, MapAction::Move},
    {"RightClickInMoveMode",                 Gesture::RightClick,    true,  false, false, true,  false, MovementPhase,       true,  false, MapAction::Move},
    {"RightClickOnAMeleeTarget",             Gesture::RightClick,    true,  false, false, true,  false, MovementPhase,       true,  true,  MapAction::MeleeStatus},
    {"MeleePhaseWithNothingSelected",        Gesture::RightClick,    true,  false, false, true,  false, MeleePhase,          false, false, MapAction::BeginMelee},
    {"MeleePhaseOnAMeleeTarget",             Gesture::RightClick,    true,  false, false, true,  false, MeleePhase,          true,  true,  MapAction::MeleeStatus},
    {"MeleePhaseOnNoMeleeTarget",            Gesture::RightClick,    true,  false, false, true,  false, MeleePhase,          true,  false, MapAction::MoveRefusal},
    {"MeleePhaseInFireMode",                 Gesture::RightClick,    true,  false, false, false, false, MeleePhase,          false, false, MapAction::Fire},
    {"AltRightClickUnderRemoteControl",      Gesture::AltRightClick, false, false, false, false, false, MovementPhase,       true,  false, MapAction::RemoteRefusal},
    {"AltRightClickInFireMode",              Gesture::AltRightClick, true,  false, false, false, false, OffensiveFirePhase,  true,  false, MapAction::AutoFire},
    {"AltRightClickIgnoresTheOrderDialog",   Gesture::AltRightClick, true,  true,  true,  false, false, OffensiveFirePhase,  true,  false, MapAction::AutoFire},
    {"CtrlAltRightClickInMoveMode",          Gesture::AltRightClick, true,  false, false, true,  true,  MovementPhase,       true,  false, MapAction::AutoFire},
    {"AltRightClickInMoveMode",              Gesture::AltRightClick, true,  false, false, true,  false, MovementPhase,       true,  false, MapAction::Move},
    {"AltRightClickOnAMeleeTarget",          Gesture::AltRightClick, true,  false, false, true,  false, MeleePhase,          true,  true,  MapAction::MeleeStatus},
    {"DropUnderRemoteControl",               Gesture::Drop,          false, false, false, true,  false, MovementPhase,       true,  false, MapAction::RemoteRefusal},
    {"DropWithNothingSelected",              Gesture::Drop,          true,  false, false, true,  false, MovementPhase,       false, true,  MapAction::SelectTarget},
    {"DropWithNothingSelectedInFireMode",    Gesture::Drop,          true,  false, false, false, false, OffensiveFirePhase,  false, false, MapAction::SelectTarget},
    {"DropInFireMode",                       Gesture::Drop,          true,  false, false, false, false, OffensiveFirePhase,  true,  false, MapAction::Fire},
    {"CtrlDropInMoveMode",                   Gesture::Drop,          true,  false, false, true,  true,  MovementPhase,       true,  false, MapAction::Fire},
    {"DropInMoveMode",                       Gesture::Drop,          true,  true,  true,  true,  false, MovementPhase,       true,  false, MapAction::Move},
    {"DropOnAMeleeTarget",                   Gesture::Drop,          true,  false, false, true,  false, MeleePhase,          true,  true,  MapAction::MeleeStatus},
    {"DoubleClickUnderRemoteControl",        Gesture::DoubleClick,   false, false, false, true,  false, MovementPhase,       false, false, MapAction::SelectRefusal},
    {"DoubleClick",                          Gesture::DoubleClick,   true,  false, false, true,  false, MovementPhase,       false, false, MapAction::ToggleSelectAll},
};
// clang-format on

class MouseDispatch : public MainWindowTest, public ::testing::WithParamInterface<DispatchCase>
{};

// For a right click the rows rank the conditions: no control, then the order dialog, then a
// battery, then fire mode. In move mode a melee target comes next. Failing that, the Melee Phase
// begins a melee with nothing selected and refuses a move otherwise, and other phases move. Alt
// and a right click, and a drop, pass over the dialog and the battery. A drop with nothing
// selected only selects the target, even on a melee target or in fire mode.
TEST_P(MouseDispatch, ReachesItsOperationFromTheMapViewsOwnMouseEvents)
{
    const DispatchCase &c = GetParam();
    DispatchWindow &w = Open();
    Control &engine = *w.Engine();
    // Two units, so that selecting the whole hex gives the indices 0 and 1 and differs from the
    // single unit a row may select.
    Place("1.2.2.3", Current._x, Current._y);
    Place("1.2.1", Current._x, Current._y);
    engine.SetPhase(c._phase);
    w.SelectHex(Current._x, Current._y);
    // Boxes in the unit panel count from 0, so this selects the first one. Without a selection the
    // hex is merely current.
    if (c._selection) {
        const int first = 0;
        w.SelectUnits(Current._x, Current._y, &first, 1);
    }
    ASSERT_EQ(w.MapView()->CurrentHex(), Current);
    w.SetMoveFireMode(c._move_mode);
    // Ctrl is reported both by the hook and in the events sent below, so the two sources agree.
    _held = c._ctrl ? Qt::ControlModifier : Qt::NoModifier;
    // Control is taken away only now, after the units are placed and selected, so the setup itself
    // runs with control.
    w._local_control = c._local_control;
    // From here on the window answers with the row's values and holds back the operations of the
    // lower layers.
    LowerLayers &lower = w._lower.emplace();
    lower._order_dialog = c._order_dialog;
    if (c._battery) lower._battery = BatteryEntry{1, Current, true};
    lower._melee_target = c._melee_target;
    // A pause and an old message are planted so that the checks below can tell whether the gesture
    // ended the one and cleared the other.
    _in_pause = true;
    w.ErrorMessage("an old message");

    switch (c._gesture) {
    case Gesture::RightClick:
        Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Target, _held);
        break;
    // Alt goes into the event alone; the hook goes on reporting just the row's Ctrl.
    case Gesture::AltRightClick:
        Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Target,
             _held | Qt::AltModifier);
        break;
    // A drag takes three events: the press on the current hex, a move to the target with the
    // button still held, and the release there. The press and the move must not reach an action of
    // their own, since exactly one is expected below.
    case Gesture::Drop:
        Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Current, _held);
        Send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Target, _held);
        Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Target, _held);
        break;
    case Gesture::DoubleClick:
        Send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Current, _held);
        break;
    }

    // Comparing the whole list catches an extra action as well as a wrong one, and the fatal check
    // ensures there is a click to read next.
    ASSERT_EQ(w._actions, std::vector<MapAction>{c._expected});
    const MapClick &click = w._clicks.front();
    EXPECT_EQ(click._current, Current);
    // The double click is sent to the current hex, so its target is not compared with the other
    // hex.
    if (c._gesture != Gesture::DoubleClick) {
        EXPECT_EQ(click._target, Target);
    }
    EXPECT_EQ(click._phase, c._phase);
    EXPECT_EQ(click._selection, c._selection);
    // The inequality works as an exclusive or: move mode with Ctrl gives false, which is fire, and
    // fire mode with Ctrl gives true, which is move.
    EXPECT_EQ(click._move_mode, c._move_mode != c._ctrl);

    // What the window itself shows of the action.
    if (const char *refusal = MapActionRefusal(c._expected)) {
        EXPECT_EQ(Pane(), refusal);
    } else if (c._gesture == Gesture::RightClick) {
        // A right click clears the old message first.
        EXPECT_NE(Pane(), "an old message");
    }
    // A right click and a drop end an action pause; the others leave it.
    const bool ends_pause = c._gesture == Gesture::RightClick || c._gesture == Gesture::Drop;
    EXPECT_EQ(_in_pause, !ends_pause);
    // SelectTarget is the one action here that shifts the current hex. SetObjective is held back
    // in a table row, so the current hex stays put even there; the sample battle checks its real
    // effect.
    if (c._expected == MapAction::SelectTarget) {
        EXPECT_EQ(w.MapView()->CurrentHex(), Target);
    } else if (c._gesture != Gesture::DoubleClick) {
        EXPECT_EQ(w.MapView()->CurrentHex(), Current);
    }
    if (c._expected == MapAction::ToggleSelectAll) {
        EXPECT_EQ(w.Panel()->SelectedIndices(), (std::vector<int>{0, 1}));
    }
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, MouseDispatch, ::testing::ValuesIn(DispatchCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(MainWindowTest, AClickMakingAnotherHexCurrentClearsTheMessageWhateverTheControl)
{
    DispatchWindow &w = Open();
    w.SelectHex(Current._x, Current._y);
    // Looking at another hex needs no control, so the click is made without it.
    w._local_control = false;
    w.ErrorMessage("an old message");
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Target);
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Target);
    EXPECT_EQ(w.MapView()->CurrentHex(), Target);
    EXPECT_NE(Pane(), "an old message");
    // Making a hex current with a plain click does not go through the map actions, so nothing is
    // recorded.
    EXPECT_TRUE(w._actions.empty());
    // The status bar names the new current hex.
    EXPECT_EQ(w.StatusBar()->PaneText(1), MapStatus::CoordinatesText(Target._x, Target._y));
}

TEST_F(MainWindowTest, ADoubleClickTogglesTheWholeHexSelected)
{
    DispatchWindow &w = Open();
    Place("1.2.2.3", Current._x, Current._y);
    Place("1.2.1", Current._x, Current._y);
    w.SelectHex(Current._x, Current._y);
    Send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Current);
    EXPECT_EQ(w.Panel()->SelectedIndices(), (std::vector<int>{0, 1}));
    // The same gesture on a fully selected hex clears the selection, which is why the second round
    // expects an empty list.
    Send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Current);
    EXPECT_TRUE(w.Panel()->SelectedIndices().empty());
}

// ---- the operations of the layers below, reached in the sample battle

class SampleBattle : public MainWindowTest
{
protected:
    // The base SetUp comes first. The catch-all hook then accepts the dialogs that loading a
    // scenario opens, so no test waits for input.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The new-battle dialog as it starts: both sides played by hand.
        SetDialogHook(AnyDialog, [](QDialog &) { return IDOK; });
    }

    // Open's small battle is replaced by the sample scenario, so the hexes in these tests belong
    // to that map. The hex (8, 7) used below, for one, would lie outside the 8 x 8 map.
    DispatchWindow &OpenSample()
    {
        DispatchWindow &w = Open();
        EXPECT_TRUE(w.NewScenario("main.scn"));
        QCoreApplication::processEvents();
        return w;
    }

    // A hex of the side to move with a clear, empty neighbour on the map.
    std::pair<HexCoord, HexCoord> UnitAndRoom() const
    {
        // The scan goes column by column and returns the first match, so the same battle yields
        // the same pair each time. The tests stay free of fixed coordinates this way.
        const Control &engine = *_window->Engine();
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y) {
                if (engine.HexSide(x, y) != engine.CurrentSide() || !engine.HexShowsUnits(x, y))
                    continue;
                for (const int direction : DirectionBits) {
                    HexCoord next;
                    // Directions without a neighbour, as at the map's edge, are passed over.
                    if (!engine.Neighbour(DirectionSet(direction), x, y, next)) continue;
                    // Both conditions keep the move simple: an empty hex makes the later count of
                    // one exact, and clear terrain avoids a refusal on account of the ground.
                    if (engine._units[next._x][next._y].Count() == 0 &&
                        engine.Terrain(next._x, next._y) == TerrainClear)
                        return {HexCoord(x, y), next};
                }
            }
        // This marks the test as failed without stopping it, and the caller goes on with two
        // default hexes.
        ADD_FAILURE() << "no unit of the side to move has room beside it";
        return {};
    }
};

TEST_F(SampleBattle, ARightClickInMoveModeMovesTheSelectedUnitThere)
{
    DispatchWindow &w = OpenSample();
    const auto [from, to] = UnitAndRoom();
    Control &engine = *w.Engine();
    const int before = engine._units[from._x][from._y].Count();
    // Positions in a hex's unit list count from 1 while the panel's boxes count from 0, so box 0
    // below is the unit at position 1. The item's address identifies the unit after the move,
    // whatever becomes of the counter that held it.
    const Item *moving = engine._units[from._x][from._y].Get(1)->_value._item;
    const int first = 0;
    w.SelectUnits(from._x, from._y, &first, 1);
    Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, to);
    EXPECT_EQ(w._actions, std::vector<MapAction>{MapAction::Move});
    EXPECT_EQ(engine._units[from._x][from._y].Count(), before - 1) << Pane().toStdString();
    ASSERT_EQ(engine._units[to._x][to._y].Count(), 1);
    EXPECT_EQ(engine._units[to._x][to._y].Get(1)->_value._item, moving);
}

TEST_F(SampleBattle, ADropWithNothingSelectedMovesNothing)
{
    DispatchWindow &w = OpenSample();
    const auto [from, to] = UnitAndRoom();
    Control &engine = *w.Engine();
    const int before = engine._units[from._x][from._y].Count();
    w.SelectHex(from._x, from._y);
    // With a unit selected the drop would be a move, so the empty selection is a precondition and
    // is checked fatally.
    ASSERT_TRUE(w.Panel()->SelectedIndices().empty());
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    Send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    // The action is run in full here, as no lower answers are set, and the unchanged counts below
    // show that it only shifts the current hex.
    EXPECT_EQ(w._actions, std::vector<MapAction>{MapAction::SelectTarget});
    EXPECT_EQ(w.MapView()->CurrentHex(), to);
    EXPECT_EQ(engine._units[from._x][from._y].Count(), before);
    EXPECT_EQ(engine._units[to._x][to._y].Count(), 0);
}

TEST_F(SampleBattle, ARightClickInFireModeFiresAndInTheMeleePhaseBeginsAMelee)
{
    DispatchWindow &w = OpenSample();
    const auto [from, to] = UnitAndRoom();
    Control &engine = *w.Engine();
    const int first = 0;
    w.SelectUnits(from._x, from._y, &first, 1);
    // Fire mode: the fire command refuses an empty hex as the engine does.
    w.SetMoveFireMode(false);
    // CheckFire takes list positions, which start at 1, so this names the same unit as box 0
    // selected above.
    const int unit = 1;
    // The expected text is asked of the engine rather than written out. It must not be empty, or
    // the comparison with the pane could pass with no message shown.
    const String refusal = engine.CheckFire(from, to, &unit, 1);
    ASSERT_FALSE(refusal.IsEmpty());
    Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, to);
    EXPECT_EQ(w._actions, std::vector<MapAction>{MapAction::Fire});
    EXPECT_EQ(Pane(), refusal.Text());
    EXPECT_EQ(engine._units[to._x][to._y].Count(), 0);

    // The Melee Phase with nothing selected: a melee against the empty hex is refused by the
    // melee command itself.
    w.RestoreMoveFireMode();
    // Move mode has to be back before this phase is tried, since in fire mode a right click still
    // fires in the Melee Phase.
    engine.SetPhase(MeleePhase);
    // Makes the hex current without selecting a unit. With a selection and no melee target the
    // click would be refused as a move instead of beginning a melee.
    w.SelectHex(from._x, from._y);
    Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, to);
    // Only the last entry is compared because the list still holds the Fire of the first half.
    EXPECT_EQ(w._actions.back(), MapAction::BeginMelee);
    EXPECT_EQ(Pane(), "No units in target hex");
    EXPECT_EQ(engine._units[to._x][to._y].Count(), 0);
}

TEST_F(SampleBattle, ARightClickWhileTheOrderDialogIsOpenSetsTheObjectiveAndMovesNothing)
{
    DispatchWindow &w = OpenSample();
    Control &engine = *w.Engine();
    const auto [from, to] = UnitAndRoom();
    const int side = engine.CurrentSide();
    // The side's first leader is kept under the player's command: the Order Dialog opens.
    SetDialogHook(LeaderDialog::TemplateName, [](QDialog &dialog) {
        // The hook stands in for the player: it selects the first leader in the list and accepts
        // the dialog.
        auto *list = static_cast<QListWidget *>(FindControl(&dialog, LeaderDialog::ListId));
        list->item(0)->setSelected(true);
        return IDOK;
    });
    // The commands of the sides lie four apart, and this runs the second of the side's block: the
    // first id plus 1 for side 0, plus 5 for side 1.
    ASSERT_TRUE(w.Commands().Run(AIMenu::FirstModeCommand + 4 * side + 1));
    OrderDialog &orders = *w.Orders();
    ASSERT_TRUE(orders.IsActive());
    ASSERT_TRUE(orders.isVisible());
    const auto *objective_field =
        static_cast<const QLineEdit *>(FindControl(&orders, OrderDialog::ObjectiveId));
    ASSERT_NE(objective_field, nullptr);

    // Units selected in move mode: still no move, whatever the phase.
    const int first = 0;
    // The Melee Phase is tried too because there a click with units selected would otherwise be
    // refused as a move, so it shows that the dialog wins over the phase.
    for (const int phase : {MovementPhase, MeleePhase}) {
        SCOPED_TRACE(phase);
        engine.SetPhase(phase);
        // The battle written out as text is the yardstick: if it reads the same after the click,
        // no unit moved. It is taken after the phase is set, so that change does not count.
        const std::string battle = WriteText(engine);
        orders.OnType(OrderAttack);
        w.SelectUnits(from._x, from._y, &first, 1);
        // Cleared each round so that the exact comparison covers this click alone.
        w._actions.clear();
        Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, to);
        EXPECT_EQ(w._actions, std::vector<MapAction>{MapAction::SetObjective});
        // The objective has to agree in the order itself, the dialog, its text field and the order
        // drawn on the map.
        EXPECT_EQ(orders.SelectedOrder()->_objective, to);
        EXPECT_EQ(orders.ShownObjective(), to);
        EXPECT_EQ(objective_field->text(), OrderDialog::HexText(to));
        EXPECT_EQ(w.MapView()->ShownOrder()._objective, to);
        EXPECT_EQ(w.MapView()->CurrentHex(), to);
        EXPECT_EQ(WriteText(engine), battle) << Pane().toStdString();
        // Back for the next round.
        orders.SetObjective(from._x, from._y);
        ASSERT_EQ(orders.SelectedOrder()->_objective, from);
    }

    // A No Order keeps its objective; the click still only makes the hex current.
    engine.SetPhase(MovementPhase);
    const std::string battle = WriteText(engine);
    orders.OnType(OrderNone);
    // Read after the change of type, so whatever that change does to the objective is already
    // included.
    const HexCoord kept = orders.SelectedOrder()->_objective;
    w.SelectUnits(from._x, from._y, &first, 1);
    Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, to);
    // The open dialog decides the action, not the type of order; the type only decides whether the
    // objective is taken over.
    EXPECT_EQ(w._actions.back(), MapAction::SetObjective);
    EXPECT_EQ(orders.SelectedOrder()->_objective, kept);
    EXPECT_EQ(w.MapView()->CurrentHex(), to);
    EXPECT_EQ(WriteText(engine), battle);

    // Closed, the dialog no longer takes the click: the selected unit moves.
    orders.OnCancel();
    ASSERT_FALSE(orders.isVisible());
    w.SelectUnits(from._x, from._y, &first, 1);
    Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, to);
    EXPECT_EQ(w._actions.back(), MapAction::Move);
    // The count is exactly one because the hex was chosen empty and the earlier clicks moved
    // nothing into it.
    EXPECT_EQ(engine._units[to._x][to._y].Count(), 1) << Pane().toStdString();
}

TEST_F(SampleBattle, ARoadColumnIsLedByTheTopUnitAndUndoneUntilAnotherHexIsMadeCurrent)
{
    DispatchWindow &w = OpenSample();
    Control &engine = *w.Engine();
    const HexCoord bridge(5, 7);
    // Gives the name at a position counted from 1 at the top. An unoccupied position gives an
    // empty string, so a missing unit fails the comparison instead of dereferencing null.
    const auto name = [&](HexCoord hex, int position) {
        const auto *node = engine._units[hex._x][hex._y].Get(position);
        return node == nullptr ? std::string() : std::string(node->_value.Name().Text());
    };
    // The 14th (below Kessler at (5, 6)), then the 22nd (alone at (5, 8)), each turned into
    // column and moved onto the bridge hex: the 22nd arrives last and stands on top.
    for (const auto &[hex, box] : {std::pair{HexCoord(5, 6), 1}, std::pair{HexCoord(5, 8), 0}}) {
        // Box 1 is the second unit of the first hex and box 0 the only one of the second. The
        // order of the two matters, as the later arrival ends up on top and will lead.
        w.SelectUnits(hex._x, hex._y, &box, 1);
        ASSERT_TRUE(w.Commands().Run(UnitsMenu::FormationCommand));
        Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, bridge);
    }
    ASSERT_EQ(name(bridge, 1), "22nd Infantry") << Pane().toStdString();
    ASSERT_EQ(name(bridge, 2), "14th Infantry");

    // Kept as a lambda because the move is made twice, once to be undone and once to be fixed in
    // place. A fatal check in it leaves only the lambda, not the test.
    const auto column_move = [&] {
        const std::vector<int> both{0, 1};
        w.SelectUnits(bridge._x, bridge._y, both.data(), 2);
        // Alt is set for the hook as well as in the event, and released afterwards so that later
        // clicks count as plain ones.
        _held = Qt::AltModifier;
        // The leader goes from (5, 7) to (8, 7). The follower ends on (7, 7), the last hex the
        // leader passed through, and the bridge is left empty.
        Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, HexCoord(8, 7),
             Qt::AltModifier);
        _held = Qt::NoModifier;
        // The top unit leads; the other follows into the hex it left.
        ASSERT_EQ(name(HexCoord(8, 7), 1), "22nd Infantry") << Pane().toStdString();
        ASSERT_EQ(name(HexCoord(7, 7), 1), "14th Infantry");
        ASSERT_EQ(engine._units[bridge._x][bridge._y].Count(), 0);
    };
    column_move();
    // One undo takes back the whole column move: both units return and keep their order in the
    // stack.
    ASSERT_TRUE(w.Commands().Run(UnitsMenu::UndoCommand));
    EXPECT_EQ(name(bridge, 1), "22nd Infantry") << Pane().toStdString();
    EXPECT_EQ(name(bridge, 2), "14th Infantry");
    EXPECT_EQ(engine._units[8][7].Count(), 0);
    EXPECT_EQ(engine._units[7][7].Count(), 0);

    // A look at the follower's hex ends what can be taken back, and undo says so.
    column_move();
    // A plain click with no drag changes just the current hex, and that is enough to drop the
    // stored move.
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, HexCoord(7, 7));
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, HexCoord(7, 7));
    ASSERT_EQ(w.MapView()->CurrentHex(), HexCoord(7, 7));
    ASSERT_TRUE(w.Commands().Run(UnitsMenu::UndoCommand));
    // The command still counts as run; the message and the unmoved units show that it had nothing
    // to take back.
    EXPECT_EQ(Pane().toStdString(), "No movement to undo");
    EXPECT_EQ(name(HexCoord(8, 7), 1), "22nd Infantry");
    EXPECT_EQ(name(HexCoord(7, 7), 1), "14th Infantry");
}

// ---- the Help menu and the keys

TEST_F(MainWindowTest, TheHelpMenuIsLastAndEachCommandOpensItsDocument)
{
    DispatchWindow &w = Open();
    fs::create_directories("Manuals");
    // The ids 1403 and 1407 are absent because they open no document: one shows the parameter
    // panel, the other the About box.
    const std::map<int, std::string> documents = {
        {1401, "zrk.pdf"},     {1402, "user.pdf"},      {1404, "notes.pdf"},
        {1405, "started.pdf"}, {1406, "changelog.pdf"},
    };
    // The files only have to exist under the working directory, since the hook records the path
    // and nothing reads the contents.
    for (const auto &[id, name] : documents)
        std::ofstream(fs::path("Manuals") / name) << "%PDF-1.4\n";

    const QList<QAction *> bar = w.MainMenuBar()->actions();
    ASSERT_FALSE(bar.isEmpty());
    QMenu *help = bar.back()->menu();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(bar.back()->text(), "Help");
    // Ids, texts and order are compared in one go. The part after the tab is the key shown beside
    // the item.
    std::vector<std::pair<int, QString>> items;
    for (const QAction *action : help->actions())
        items.emplace_back(CommandId(action), action->text());
    const std::vector<std::pair<int, QString>> expected = {
        {1401, "General Help\tF1"},
        {1402, "User Manual\tF2"},
        {1403, "Parameter Data\tF3"},
        {1404, "Campaign Notes\tF4"},
        {1405, "Getting Started"},
        {1406, "Changes File"},
        {1407, "About "},
    };
    EXPECT_EQ(items, expected);

    for (const auto &[id, name] : documents) {
        SCOPED_TRACE(id);
        // Each command is judged alone: one document, and no leftover from the command before.
        _opened.clear();
        FindMenuCommand(*w.MainMenuBar(), id)->trigger();
        ASSERT_EQ(_opened.size(), 1U);
        // Only the file name and its folder are compared, so the test does not depend on whether
        // the path is absolute.
        EXPECT_EQ(fs::path(_opened[0]).filename(), name);
        EXPECT_EQ(fs::path(_opened[0]).parent_path().filename(), "Manuals");
    }
    // A missing document opens nothing and says so in the log.
    fs::remove(fs::path("Manuals") / "notes.pdf");
    _opened.clear();
    // Run still returns true, as the command has its handler even when there is nothing to open.
    ASSERT_TRUE(w.Commands().Run(1404));
    EXPECT_TRUE(_opened.empty());
    EXPECT_TRUE(_boxes.empty()) << _boxes;
}

TEST_F(MainWindowTest, AboutShowsTheProgramsNameAndVersionInABoxWithOk)
{
    DispatchWindow &w = Open();
    std::vector<std::tuple<std::string, std::string, int>> boxes;
    // Stands in for the message box, so nothing waits for a click, and keeps the text, caption and
    // type for the exact comparisons below.
    SetMessageBoxHook([&](const char *text, const char *caption, int type) {
        boxes.emplace_back(text, caption, type);
        return IDOK;
    });
    ASSERT_TRUE(w.Commands().Run(1407));
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(std::get<0>(boxes[0]), "zrk\nVersion 4.05.6");
    EXPECT_EQ(std::get<1>(boxes[0]), "About zrk");
    EXPECT_EQ(std::get<2>(boxes[0]), MB_OK);
}

TEST_F(MainWindowTest, ParameterDataShowsTheEnginesReportAndANewOneForAnotherBattle)
{
    DispatchWindow &w = Open();
    ParameterDialog &panel = *w.ParameterPanel();
    EXPECT_FALSE(panel.isVisible());
    // The edit is looked up on each call, and a panel without one gives an empty text, which then
    // fails the comparison with the report.
    auto shown = [&] {
        const auto *edit = panel.findChild<QPlainTextEdit *>();
        return edit != nullptr ? edit->toPlainText() : QString();
    };
    // The edit shows the report's lines without their carriage returns.
    auto as_lines = [](std::string report) {
        std::erase(report, '\r');
        return QString::fromStdString(report);
    };
    _scrolling_type = 1;
    w.MapView()->setFocus();
    QTest::keyClick(w.MapView(), Qt::Key_F3);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(_pause_auto_scrollX);
    const QString first = shown();
    // The expected text is made from the engine's current parameters by the same report function.
    // Both sides are trimmed so that blank ends do not matter.
    EXPECT_EQ(first.trimmed(), as_lines(ParameterReport(w.Engine()->_pdata)).trimmed());

    // Another battle's parameters: F3 reports them, not the old text.
    w.HideAllModeless();
    EXPECT_FALSE(panel.isVisible());
    w.Engine()->_pdata._max_stacking += 100;
    // The value has to differ whatever the rules file holds: 5 becomes 6 and anything else becomes
    // 5. The new report is then certain to have something to show.
    w.Engine()->_pdata._dawn_hour = w.Engine()->_pdata._dawn_hour == 5 ? 6 : 5;
    ASSERT_TRUE(w.Commands().Run(1403));
    EXPECT_TRUE(panel.isVisible());
    // Checked besides the match with the new report, so that an unchanged report could not pass
    // for a fresh one.
    EXPECT_NE(shown(), first);
    EXPECT_EQ(shown().trimmed(), as_lines(ParameterReport(w.Engine()->_pdata)).trimmed());
}

TEST_F(MainWindowTest, TheLogLevelKeysSetTheLevelAndTheReservedKeysDoNothing)
{
    DispatchWindow &w = Open();
    _loglevel = 0;
    // Keys with Ctrl and Alt act wherever the focus is in the window.
    auto *edit = new QLineEdit(w.Panel());
    edit->show();
    edit->setFocus();
    QCoreApplication::processEvents();
    // The focus is in an edit, not on the map view, so the level changes only if the key is taken
    // window-wide.
    QTest::keyClick(edit, Qt::Key_7, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(_loglevel, 7);
    EXPECT_NE(_boxes.find("old log level 0, new log level 7"), std::string::npos) << _boxes;
    // The keypad's 3 is no main-row 3.
    QTest::keyClick(edit, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(_loglevel, 7);
    _boxes.clear();
    // The reserved commands do have a handling layer; the key press below shows that handling one
    // changes no level, shows no box and opens no document.
    for (int id = MainWindow::FirstCtrlAltFCommand; id <= MainWindow::LastCtrlAltFCommand; ++id)
        EXPECT_EQ(*w.Commands().HandlingLayer(id), "MainWindow");
    QTest::keyClick(edit, Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(_loglevel, 7);
    EXPECT_TRUE(_boxes.empty()) << _boxes;
    EXPECT_TRUE(_opened.empty());
    // The commands lie in a row, one per level, so the first id plus 7 sets level 7. Running all
    // ten covers both ends of the range.
    for (int level = 0; level <= 9; ++level) {
        ASSERT_TRUE(w.Commands().Run(MainWindow::FirstLogLevelCommand + level));
        EXPECT_EQ(_loglevel, level);
    }
}

// Keys as the player presses them, the focus on the map view or in an edit of the window.
struct KeyCase
{
    Qt::Key _key;
    Qt::KeyboardModifiers _modifiers;
    int _id; // 0: no command
};

TEST_F(MainWindowTest, TheFunctionKeysActAnywhereAndNoKeyIsBoundTwice)
{
    // Key and modifiers are combined into one number, so F1 and Ctrl+Alt+F1 count as different
    // keys. A failed insert means that the pair was there already.
    std::set<int> seen;
    for (const AccelEntry &entry : ProgramAccel()) {
        EXPECT_TRUE(seen.insert(entry._keys.toCombined()).second)
            << QKeySequence(entry._keys).toString().toStdString() << " is bound twice";
    }
    // For the two Ctrl+Alt runs the first and last keys stand for the rest: digit 0 is 1408 and 9
    // is 1417, F1 is 1418 and F6 is 1423.
    const KeyCase cases[] = {
        {Qt::Key_F1, Qt::NoModifier, 1401},
        {Qt::Key_F2, Qt::NoModifier, 1402},
        {Qt::Key_F3, Qt::NoModifier, 1403},
        {Qt::Key_F4, Qt::NoModifier, 1404},
        {Qt::Key_0, Qt::ControlModifier | Qt::AltModifier, 1408},
        {Qt::Key_9, Qt::ControlModifier | Qt::AltModifier, 1417},
        {Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier, 1418},
        {Qt::Key_F6, Qt::ControlModifier | Qt::AltModifier, 1423},
    };
    for (const KeyCase &c : cases) {
        const auto entry =
            std::find_if(ProgramAccel().begin(), ProgramAccel().end(), [&](const AccelEntry &e) {
                return e._keys == QKeyCombination(c._modifiers, c._key);
            });
        // Fatal, because the entry is dereferenced right after and a missing key would leave the
        // end iterator.
        ASSERT_NE(entry, ProgramAccel().end()) << c._id;
        EXPECT_EQ(entry->_id, c._id);
        // A key bound to the map's focus would not act while an edit has it, so none of these may
        // be one.
        EXPECT_FALSE(IsMapFocusKey(entry->_keys)) << c._id;
    }
}

TEST_F(MainWindowTest, TheHelpKeysWorkWithTheFocusInAnEditToo)
{
    DispatchWindow &w = Open();
    fs::create_directories("Manuals");
    std::ofstream(fs::path("Manuals") / "user.pdf") << "%PDF-1.4\n";
    auto *edit = new QLineEdit(w.Panel());
    edit->show();
    edit->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_F2);
    ASSERT_EQ(_opened.size(), 1U);
    EXPECT_EQ(fs::path(_opened[0]).filename(), "user.pdf");
    // A bare letter still types.
    QTest::keyClick(edit, Qt::Key_R);
    EXPECT_EQ(edit->text(), "r");
    EXPECT_FALSE(w.MapView()->IsRoaming());
}

TEST_F(MainWindowTest, TheMenuBarKeepsItsOrderAndEveryItemAndKeyHasAHandler)
{
    DispatchWindow &w = Open();
    // The bar's menus in this order; position 1 is the phase menu the frame renames.
    const std::vector<QString> order = {"File",   "Turn",           "Command", "Melee",
                                        "View",   "Info",           "Status",  "Reinforcements",
                                        "A/I",    "Modes",          "Settings", "Help"};
    const QList<QAction *> bar = w.MainMenuBar()->actions();
    // The size is checked fatally before positions 0 and 1 are read.
    ASSERT_GE(bar.size(), 3);
    EXPECT_EQ(bar.front()->text(), "File");
    EXPECT_EQ(bar[1]->text(), "Turn");
    EXPECT_EQ(bar.back()->text(), "Help");
    // Each search starts after the last match, so the bar may leave out menus from the list but
    // may not swap or repeat them. With File and Turn found, View may follow directly, but a
    // Command after it would fail.
    auto next = order.begin();
    for (const QAction *menu : bar) {
        next = std::find(next, order.end(), menu->text());
        ASSERT_NE(next, order.end()) << menu->text().toStdString() << " is out of order";
        ++next;
    }
    // No menu title carries a mnemonic: Alt with a letter belongs to the commands.
    for (const QAction *menu : bar)
        EXPECT_FALSE(menu->text().contains('&')) << menu->text().toStdString();
    for (const MenuEntry &entry : MainMenu())
        if (entry._id >= MainWindow::GeneralHelpCommand && entry._id <= MainWindow::AboutCommand) {
            EXPECT_EQ(*w.Commands().HandlingLayer(entry._id), "MainWindow") << entry._id;
        }
    for (const AccelEntry &entry : ProgramAccel())
        EXPECT_NE(w.Commands().HandlingLayer(entry._id), nullptr) << entry._id;
    for (const MenuEntry &entry : MainMenu())
        if (entry._id != 0) {
            // Entries with id 0 carry no command and need no handler; the others must be known to
            // some layer, or choosing them would do nothing.
            EXPECT_NE(w.Commands().HandlingLayer(entry._id), nullptr)
                << entry._id << " " << entry._text;
        }
    // Every button of every toolbar set, "Static All" (-1) and the drawn categories, with both
    // "Next" commands, which the toolbar swaps for turn or phase play.
    std::set<int> buttons = {static_cast<int>(NextPhaseCommand), static_cast<int>(NextTurnCommand)};
    // The ids go into a set, so a button shared by several categories is checked once. An id of 0
    // stands for no command here as well.
    for (const int category : {-1, 0, 1, 2, 3, 4, 5, 6})
        for (const unsigned id : ToolBarButtonSet(category))
            if (id != 0) buttons.insert(static_cast<int>(id));
    for (const int id : buttons)
        EXPECT_NE(w.Commands().HandlingLayer(id), nullptr) << "toolbar button " << id;
}

TEST_F(MainWindowTest, TheWindowCarriesTheProgramsIconsInTwoSizes)
{
    DispatchWindow &w = Open();
    const QIcon icon = w.windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // Both sizes must be in the icon itself; asking for a pixmap alone would not show whether the
    // small one is there.
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    // The corner is the icon's transparent colour.
    const QImage large = icon.pixmap(QSize(32, 32)).toImage();
    // An alpha of 0 is fully transparent, so the corner shows that the transparent colour was
    // applied and not painted.
    EXPECT_EQ(qAlpha(large.pixel(0, 0)), 0);
}

} // namespace
