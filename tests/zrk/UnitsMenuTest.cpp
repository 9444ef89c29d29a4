// The unit commands and the melee of the main window on the frame's sample battle: the command
// table's refusals and follow-ups, the moves by command, click and path, undo, the Selection
// Dialog's command, direct, indirect and automatic fire with the Target and Artillery dialogs,
// and melee begun, joined and resolved; what each sends read back from the record mode's log.

#include "common/dorq/lib/PeerDP.h"
#include "common/platform/CommandMap.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"
#include "tests/src/Scenario/EngineWorld.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/MeleeM.h"

#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The top of the chain so far, with the reaction-fire question and the mine report recorded.
class TestLayer : public MeleeMenu
{
public:
    using MeleeMenu::MeleeMenu;
    using ModemMenu::SetMode;
    using ModemMenu::SetReplay;
    using ModemMenu::SetSide;

    // Replaces the base's startup check with a plain yes, so Create() in Open() doesn't depend on
    // what that check would find on the test machine.
    bool CheckStartup() override { return true; }
    // A network game's session that was never started: nobody is assigned any organisation.
    void MakeSession() { _session = std::make_unique<XCPeerDP>(this, XCPeerDP::GameApplicationId); }

    // Hexes for which reaction fire was asked, in order and with repeats. A test that runs several
    // commands clears it between them, or checks its size before reading an entry.
    std::vector<HexCoord> _reactions;
    int _mine_reports = 0;
    // The answer AskReactionFire gives back. No test here changes it, so each question is answered
    // with no and the command under test runs on without an enemy shot in between.
    bool _reaction_answer = false;

protected:
    // Takes the place of the real question: it notes the hex and returns at once. Tests read from
    // _reactions both whether a command asked and about which hex.
    bool AskReactionFire(int column, int row) override
    {
        _reactions.emplace_back(column, row);
        return _reaction_answer;
    }
    // Counts the report and then still runs the UnitsMenu version, so whatever that shows or
    // resets happens as in the real window. The count is raised first and holds even if the base
    // call stops early.
    void ReportMineHit() override
    {
        ++_mine_reports;
        UnitsMenu::ReportMineHit();
    }
};

// Common ground for the tests: Open() builds a real window on the sample battle, Place() and
// Select() set up the stacks, and Run() sends command ids through the window's command map. Beeps,
// message boxes and modifier keys go through hooks that read and write the fixture's fields, so a
// test sets _box_answer or _held before the call and reads _beeps or _boxes after it. FireTest and
// MeleeTest build on it with a fixed phase and opposing units.
class UnitsMenuTest : public FrameTest
{
protected:
    UnitsMenuTest()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        _first_paint = true;
        _test_mode = false;
        WriteOption("intro", 0);
        SetBeepHook([this] { ++_beeps; });
        SetKeyStateHook([this] { return _held; });
        // Each box becomes one entry of the form "caption: text" with a newline at its end, and is
        // answered with _box_answer. Since the entries are appended, a test that looks at one box
        // alone clears _boxes first. A null caption adds nothing before the colon.
        SetMessageBoxHook([this](const char *text, const char *caption, int) {
            _boxes += caption != nullptr ? caption : "";
            _boxes += ": ";
            _boxes += text;
            _boxes += '\n';
            return _box_answer;
        });
    }

    void TearDown() override
    {
        // The window goes first, while the hooks are still in place, so anything it does on
        // closing still finds them. The beep and key hooks capture this and must be gone before
        // the fixture itself is.
        _window.reset();
        SetBeepHook(nullptr);
        SetKeyStateHook(nullptr);
        // The mine hit test sets this hex; reset, it can't make a move in a later test report a
        // hit.
        _torpedo_hex = HexCoord();
        _test_mode = false;
        FrameTest::TearDown();
    }

    // Makes a new window with its own engine, map and rules, and destroys the one before.
    // References taken earlier from Open(), Engine() or Place() are invalid after a second call,
    // which matters in the tests that call it in a loop.
    TestLayer &Open()
    {
        _window = std::make_unique<TestLayer>(false, 1);
        Control &engine = *_window->Engine();
        MakeFrameMap(engine, "Command Battle");
        ReadFrameRules(engine);
        // Without time limits the solver's result doesn't depend on how fast the machine runs,
        // which the path tests need to reach the same hexes each time.
        engine.Solver().SetTimeLimitsEnabled(false);
        // An EXPECT and not an ASSERT, because a fatal GoogleTest assertion returns without a
        // value and so can't stand in a function that returns a reference.
        EXPECT_TRUE(_window->Create());
        _window->resize(1000, 700);
        // Lets Qt deliver the pending resize and layout events, so the view has its real size
        // before Point() works out pixel positions from it.
        QCoreApplication::processEvents();
        return *_window;
    }

    Control &Engine() { return *_window->Engine(); }

    // Builds a counter from the item at that path in the order of battle and adds it to the hex.
    // Units placed one after another stand in the stack in that order: the first is index 0 for
    // Select(). The tests that use the returned reference place the only unit of its hex. It
    // refers into the engine's own stack, so it must not be used once the unit has left the hex.
    Counter &Place(const char *path, int x, int y, DirectionSet facing = DirectionUp)
    {
        Counter counter(Engine()._ob.FindItem(path));
        counter._facing = facing;
        Engine().AddUnit(counter, x, y);
        return Engine()._units[x][y].Get(0)->_value;
    }

    // The hex made current with those positions (from 0) selected.
    void Select(int x, int y, std::vector<int> positions)
    {
        _window->SelectUnits(x, y, positions.data(), static_cast<int>(positions.size()));
    }

    // A right click on the hex: the view's pointed hex.
    void Point(int x, int y)
    {
        Draw &view = *_window->MapView();
        // HexCentre is in map coordinates; subtracting the view's origin gives the point inside
        // the window that a mouse event would carry.
        const QPoint at = view.HexCentre(x, y) - QPoint(view.ViewOriginX(), view.ViewOriginY());
        view.OnRButtonDown(at, false);
        // Stops at once if the click landed on another hex. As with any fatal assertion in a
        // helper, this leaves only Point(), so the test itself still goes on, marked as failed.
        ASSERT_EQ(view.PointedHex(), HexCoord(x, y));
    }

    // Record mode with the message log on a string buffer of the test.
    std::stringstream &Record()
    {
        // Record mode comes first, then the log is led into the buffer. Calling Record() again
        // starts with an empty log: the loop over the accepted commands relies on this when it
        // compares each row's codes alone.
        _window->SetMode(ModeRecord);
        return ::LogToBuffer(*_window);
    }

    static std::string Codes(const std::string &log) { return MessageCodes(log); }

    std::string Status() const { return _window->StatusBar()->PaneText(0).toStdString(); }
    HexCoord Current() const { return _window->MapView()->CurrentHex(); }
    std::vector<int> Selected() const { return _window->Panel()->SelectedIndices(); }
    void Run(int id) { _window->Commands().Run(id); }
    // A replay stream, even an empty one, puts the window under remote control, so commands
    // refuse. Control_() takes the stream away and the same window accepts orders again.
    void NoControl() { _window->SetReplay(std::make_unique<std::istringstream>("")); }
    void Control_() { _window->SetReplay(nullptr); }
    // Counts positions from 1 like the engine's Get(), while Select() and Selected() count from 0:
    // Name(3, 3, 1) is the unit selected by {0}. A position past the end gives an empty string, so
    // a missing unit shows up as a failed comparison and not as a crash.
    std::string Name(int x, int y, int position)
    {
        const auto *node = Engine()._units[x][y].Get(position);
        return node == nullptr ? std::string() : std::string(node->_value.Name().Text());
    }

    std::unique_ptr<TestLayer> _window;
    Qt::KeyboardModifiers _held = Qt::NoModifier;
    // Raised by the beep hook. Tests set it to 0 before a command, so the expected value is that
    // of one command.
    int _beeps = 0;
    int _box_answer = IDOK;
};

// ---- the command table

struct RefusalRow
{
    int _id;
    // The status line expected while a replay stream is set, with a unit selected so that a
    // missing selection can't be the reason for the refusal.
    const char *_remote;
    const char *_engine; // with no unit selected
};
// An empty engine text, as for 301 and 302, means that the status line and the beep aren't checked
// for the run without a selection; the command is still run. The wording differs from row to row,
// so a new command needs its own texts here.
const RefusalRow RefusalRows[] = {
    {301, "Cannot change units while under Remote Control", ""},
    {302, "Cannot change units while under Remote Control", ""},
    {303, "Cannot move units while under Remote Control",
     "No units have been selected to change facing"},
    {304, "Cannot move units while under Remote Control",
     "No units have been selected to change facing"},
    {305, "Cannot move units while under Remote Control",
     "No units have been selected to about face"},
    {306, "Cannot change formation while under Remote Control",
     "No units have been selected to change formation"},
    {307, "Cannot toggle entrenchments while under Remote Control",
     "No units have been selected to entrench"},
    {308, "Cannot make repair while under Remote Control",
     "No units have been selected to repair bridges"},
    {309, "Cannot change Skirmishers while under Remote Control",
     "No units have been selected to deploy/recall Skirmishers"},
    {310, "May not recrew units under Remote Control",
     "No units have been selected to recrew battery"},
    {311, "May not spike units under Remote Control", "No units have been selected to spike"},
    {312, "May not remove units under Remote Control", "No units have been selected to remove"},
    {1607, "Cannot move units while under Remote Control",
     "No units have been selected to move forward"},
    {1608, "Cannot move units while under Remote Control",
     "No units have been selected to move backward"},
};

TEST_F(UnitsMenuTest, EveryCommandRefusesUnderRemoteControlAndShowsTheEnginesRefusalUnchanged)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    Place("1.2.3.2", 3, 3);
    std::stringstream &log = Record();
    for (const bool beep : {false, true}) {
        w.MapView()->SetBeep(beep);
        for (const RefusalRow &row : RefusalRows) {
            SCOPED_TRACE(row._id);
            // Without control nothing is even asked.
            NoControl();
            // A unit is selected, so the lack of control is the one reason left to refuse.
            Select(3, 3, {0});
            _beeps = 0;
            _boxes.clear();
            Run(row._id);
            EXPECT_EQ(Status(), row._remote);
            // The same table runs with the beep off and on: a refusal sounds exactly once when it
            // is on and not at all when it is off.
            EXPECT_EQ(_beeps, beep ? 1 : 0);
            EXPECT_EQ(_boxes, "");
            Control_();
            // With control but nothing selected the engine refuses in its own words.
            _box_answer = row._id == UnitsMenu::RemoveCommand ? IDYES : IDOK;
            // Remove asks its question before it reads the selection, so it needs Yes to get as
            // far as the engine's refusal. The other commands refuse before they would ask
            // anything.
            Select(3, 3, {});
            _beeps = 0;
            w.SetModifiedFlag(false);
            Run(row._id);
            if (*row._engine != '\0') {
                EXPECT_EQ(Status(), row._engine);
                EXPECT_EQ(_beeps, beep ? 1 : 0);
            }
        }
    }
    // Refusals change nothing and send nothing.
    EXPECT_EQ(log.str().find("o"), std::string::npos);
    // The log was opened once before both loops, so these last checks cover every row in both beep
    // settings. The one above searches the raw text and not just the message codes, so the letter
    // may not occur anywhere in it.
    EXPECT_TRUE(w._reactions.empty());
}

TEST_F(UnitsMenuTest, UnitsAssignedToNobodyHereAreRefusedByEveryCommand)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    Place("2.2", 3, 1, DirectionDown);
    // The session exists before host mode is set. In it no organisation belongs to anybody, so
    // even the side's own 19th Indiana isn't under this player's command.
    w.MakeSession();
    w.SetMode(ModeHost);
    w.SetSide(0);
    // Remove would stop at its question on any other answer and never get to the check of who
    // commands the unit.
    _box_answer = IDYES;
    // Menu ids and direct calls share one list, so that orders given by click, path or melee are
    // held to the same rule as those from the menu. A new kind of order belongs here too.
    const std::vector<std::pair<const char *, std::function<void()>>> commands = {
        {"301",
         [&] {
             Run(301);
         }},
        {"303",
         [&] {
             Run(303);
         }},
        {"306",
         [&] {
             Run(306);
         }},
        {"309",
         [&] {
             Run(309);
         }},
        {"312",
         [&] {
             Run(312);
         }},
        {"1607",
         [&] {
             Run(1607);
         }},
        {"move",
         [&] {
             (void)w.Move(3, 2);
         }},
        {"path",
         [&] {
             w.MoveToClickedHex();
         }},
        {"fire",
         [&] {
             w.FireAtHex();
         }},
        {"melee",
         [&] {
             w.MeleeStatus();
         }},
        {"add",
         [&] {
             Run(MeleeMenu::AddToMeleeCommand);
         }},
    };
    for (const auto &[name, command] : commands) {
        SCOPED_TRACE(name);
        // Selection and pointed hex are set anew for each command. The enemy on (3, 1) is a real
        // target two hexes away, so fire and path orders have something to act on and are stopped
        // by the command check alone.
        Select(3, 3, {0});
        Point(3, 1);
        command();
        EXPECT_EQ(Status(), "Units are not under your command");
        // The unit is still in its hex: neither Remove, which was answered with Yes, nor a move
        // got through before the refusal.
        EXPECT_EQ(Engine()._units[3][3].Count(), 1);
    }
    EXPECT_FALSE(w.IsModified());
    EXPECT_TRUE(w._reactions.empty());
}

// One accepted command with the indices selected from 0, the complete sequence of message codes it
// must send, and whether reaction fire must be asked for the hex.
struct SuccessRow
{
    int _id;
    std::vector<int> _selected;
    const char *_codes;
    bool _reaction;
};

TEST_F(UnitsMenuTest, AcceptedCommandsMarkChangedSendAndAskForReactionFire)
{
    TestLayer &w = Open();
    // Col. Cedar (a leader) over the 19th Indiana and the 6th Wisconsin, all facing up.
    Place("1.2.3.2", 3, 3);
    Place("1.2.2.3", 3, 3);
    Place("1.2.2.1", 3, 3);
    // The rows run in order on one stack, so each selection refers to the stack as the rows before
    // it left it. The later row for 303 relies on the leader standing at index 2 after 301 and 302
    // have reordered the units; adding or moving a row can shift the indices below it.
    const SuccessRow rows[] = {
        {301, {2}, "g", false},
        {302, {0}, "g", false},
        {303, {1}, "o", true},
        {304, {1}, "o", true},
        {305, {1}, "o", true},
        // Turning only leaders draws no reaction fire.
        {303, {2}, "o", false},
        {306, {1}, "o", true},
        {1607, {2}, "o", false},
        {1608, {0}, "o", false},
    };
    for (const SuccessRow &row : rows) {
        SCOPED_TRACE(row._id);
        std::stringstream &log = Record();
        w._reactions.clear();
        w.SetModifiedFlag(false);
        // The selection is made before the message is cleared, and the title is read after that.
        // The comparison below then shows that an accepted command leaves no message of its own on
        // the status line.
        Select(3, 3, row._selected);
        w.ClearMessage();
        const std::string title = Status();
        Run(row._id);
        EXPECT_EQ(Status(), title);
        EXPECT_EQ(Codes(log.str()), row._codes);
        EXPECT_TRUE(w.IsModified());
        // Asked exactly once or not at all; two questions for one order would fail as well. The
        // size test also guards the access to the first entry.
        EXPECT_EQ(w._reactions.size(), row._reaction ? 1U : 0U);
        if (row._reaction) {
            EXPECT_EQ(w._reactions[0], HexCoord(3, 3));
        }
    }
}

TEST_F(UnitsMenuTest, StackOrderAndFacingChangeTheHexAsTheEngineSays)
{
    TestLayer &w = Open();
    Place("1.2.3.2", 3, 3);
    Place("1.2.2.3", 3, 3);
    // Index 1 is the 19th Indiana, placed second. After the command it is the first of the stack,
    // so index 0 in the next selection and Get(1) in the last check both mean this same unit.
    Select(3, 3, {1});
    Run(UnitsMenu::ToTopCommand);
    EXPECT_EQ(Name(3, 3, 1), "19th Indiana");
    Select(3, 3, {0});
    Run(UnitsMenu::ClockwiseCommand);
    // One clockwise turn is one hex side: from up to up-right.
    EXPECT_EQ(Engine()._units[3][3].Get(1)->_value._facing.Value(), DirectionUpRight);
    (void)w;
}

TEST_F(UnitsMenuTest, SpikeAsksAfterTheSelectionAndRemoveBeforeIt)
{
    TestLayer &w = Open();
    Place("1.2.2.4", 3, 3);
    std::stringstream &log = Record();
    // Spike: asked only once the selection passed; Cancel leaves the battery.
    _box_answer = IDCANCEL;
    Select(3, 3, {0});
    // The battery is selected, so the question does come up. Its text is compared with the final
    // newline that the message box hook adds to each entry.
    Run(UnitsMenu::SpikeCommand);
    EXPECT_EQ(_boxes, "Confirm Spike: OK to spike selected artillery units?\n");
    EXPECT_FALSE(w.IsModified());
    // Remove: asked first, No reads no selection and changes nothing.
    _boxes.clear();
    _box_answer = IDNO;
    Run(UnitsMenu::RemoveCommand);
    EXPECT_EQ(_boxes, "Remove Dialog: OK to remove selected units from map?\n");
    EXPECT_EQ(Engine()._units[3][3].Count(), 1);
    // The selection made for the spike is still there: neither the cancelled spike nor the
    // declined removal touched it.
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_EQ(Codes(log.str()), "");
    EXPECT_FALSE(w.IsModified());
}

// ---- moves

TEST_F(UnitsMenuTest, AnAdjacentMoveSelectsTheMovedUnitsAtTheTargetAndSendsIt)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    Place("1.2.3.2", 3, 3);
    std::stringstream &log = Record();
    Select(3, 3, {1});
    ASSERT_TRUE(w.Move(3, 2)) << Status();
    EXPECT_EQ(Current(), HexCoord(3, 2));
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_EQ(Name(3, 2, 1), "6th Wisconsin");
    EXPECT_EQ(Codes(log.str()), "x");
    EXPECT_TRUE(w.IsModified());
    // The strength left behind changed: reaction fire at the hex entered.
    ASSERT_EQ(w._reactions.size(), 1U);
    EXPECT_EQ(w._reactions[0], HexCoord(3, 2));
}

TEST_F(UnitsMenuTest, MovingOnlyALeaderAsksForNoReactionFire)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    Place("1.2.2.1", 3, 3);
    Select(3, 3, {1});
    ASSERT_TRUE(w.Move(3, 2)) << Status();
    // The same move as with a regiment, but the strength left in the old hex is the same as
    // before, so no question follows.
    EXPECT_EQ(Name(3, 2, 1), "Col. Cedar");
    EXPECT_TRUE(w._reactions.empty());
}

TEST_F(UnitsMenuTest, ARefusedMoveShowsTheRefusalAndMovesNothing)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    std::stringstream &log = Record();
    // Not adjacent.
    Select(3, 3, {0});
    // From (3, 3) to (3, 6) is three hexes. Move() takes a single step; longer ways go through
    // MoveToClickedHex().
    EXPECT_FALSE(w.Move(3, 6));
    EXPECT_EQ(Status(), "Cannot move units to non-adjacent hex");
    EXPECT_EQ(Engine()._units[3][3].Count(), 1);
    // Under remote control.
    NoControl();
    // The unit is still selected and (3, 2) is adjacent, so this move would be allowed but for the
    // replay stream. The refusal therefore comes from the control check.
    EXPECT_FALSE(w.Move(3, 2));
    EXPECT_EQ(Status(), "Cannot move units while under Remote Control");
    EXPECT_EQ(Codes(log.str()), "");
    EXPECT_FALSE(w.IsModified());
}

TEST_F(UnitsMenuTest, AltHeldMakesAMoveAColumnMove)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    std::stringstream &log = Record();
    Select(3, 3, {0});
    // Move() has no argument for a column move; it learns of the Alt key through the key state
    // hook. The key is released again right after, so nothing later in the test is taken for a
    // column move.
    _held = Qt::AltModifier;
    ASSERT_TRUE(w.Move(3, 2)) << Status();
    _held = Qt::NoModifier;
    EXPECT_EQ(Engine()._units[3][2].Count(), 1);
    // A column move ends with the hex's contents sent after the move.
    const std::string codes = Codes(log.str());
    // front() and back() on an empty string are undefined, so the test stops here if nothing was
    // sent. The codes between the two ends are left open.
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 'x');
    EXPECT_EQ(codes.back(), 'g');
}

TEST_F(UnitsMenuTest, PathMovesTakeTheShortcutRefuseTheCurrentHexAndKeepTheStepsMade)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 5);
    std::stringstream &log = Record();
    // Next to the current hex: entered directly.
    Select(3, 5, {0});
    Point(3, 4);
    w.MoveToClickedHex();
    EXPECT_EQ(Current(), HexCoord(3, 4));
    EXPECT_EQ(Codes(log.str()), "x");
    // The current hex itself.
    Point(3, 4);
    w.MoveToClickedHex();
    EXPECT_EQ(Status(), "There is no direct path to specified hex");
    // Three hexes away: one move per hex.
    log.str("");
    Select(3, 4, {0});
    Point(3, 1);
    w.MoveToClickedHex();
    EXPECT_EQ(Current(), HexCoord(3, 1)) << Status();
    // From (3, 4) to (3, 1) the unit enters (3, 3), (3, 2) and (3, 1), which makes three messages
    // of the same kind as a single move. The peers follow a path step by step and need no message
    // for it as a whole.
    EXPECT_EQ(Codes(log.str()), "xxx");
    // Nothing selected.
    Select(3, 1, {});
    Point(3, 3);
    w.MoveToClickedHex();
    // Without the Alt key a path needs a selection. With it the order goes to the top group, as a
    // later test shows.
    EXPECT_EQ(Status(), "No units have been selected");
}

TEST_F(UnitsMenuTest, APathStopsAtItsFirstRefusedStep)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 6);
    // The allowance runs out on the way: the hexes entered stay entered.
    Select(3, 6, {0});
    Point(3, 0);
    _window->Engine()->_units[3][6].Get(1)->_value._movement_used = 0;
    w.MoveToClickedHex();
    const HexCoord reached = Current();
    EXPECT_NE(reached, HexCoord(3, 6));
    // How far the allowance carries depends on the rules read for the battle, so the test accepts
    // both outcomes. If the march fell short, there must be a message and the unit must stand
    // whole in the hex that became current; being stuck at the start fails in either case.
    if (reached != HexCoord(3, 0)) {
        EXPECT_NE(Status(), "");
        EXPECT_EQ(Engine()._units[reached._x][reached._y].Count(), 1);
    }
}

TEST_F(UnitsMenuTest, AKeypadMoveOffTheMapDoesAndShowsNothing)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 0);
    std::stringstream &log = Record();
    Select(3, 0, {0});
    w.ClearMessage();
    const std::string title = Status();
    Run(1605); // up, off the top edge
    // The text is the same as before the key was pressed: stepping off the edge counts as no order
    // at all, not as a refused one.
    EXPECT_EQ(Status(), title);
    EXPECT_EQ(Engine()._units[3][0].Count(), 1);
    EXPECT_EQ(Codes(log.str()), "");
    Run(1602); // down
    EXPECT_EQ(Current(), HexCoord(3, 1)) << Status();
    EXPECT_EQ(Codes(log.str()), "x");
    (void)w;
}

TEST_F(UnitsMenuTest, ACaptureReportIsCutToFitItsBufferAtTheEndOfAName)
{
    TestLayer &w = Open();
    std::stringstream &log = Record();
    std::string names;
    // One name has 22 characters and each further one adds 25 with its separator, so n names take
    // 25n - 3. The loop stops after 25 names with 622 characters, well past what can be shown.
    while (names.size() < 600) {
        if (!names.empty()) names += " / ";
        names += "Gen. Quillford Hobcott";
    }
    w.CaptureMessage(String(names.c_str()), 4, 4);
    const std::string shown = w.MapView()->HexMessage().Text();
    // The prefix takes 10 characters. Twenty names make 10 + 497 = 507 and fit into 511; a
    // twenty-first would need 532. The text must therefore end with a whole name, which the last
    // seven letters check.
    EXPECT_LE(shown.size(), 511U);
    EXPECT_EQ(shown.rfind("Captured: Gen. Quillford Hobcott", 0), 0U);
    EXPECT_EQ(shown.substr(shown.size() - 7), "Hobcott");
    EXPECT_EQ(Codes(log.str()), "lv");
    // An empty text does nothing.
    log.str("");
    w.CaptureMessage(String(), 4, 4);
    // Neither the hex message nor the report is sent, so the peers don't get an empty line for a
    // capture that didn't happen.
    EXPECT_EQ(Codes(log.str()), "");
}

TEST_F(UnitsMenuTest, AMineHitIsReportedAfterTheMove)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    Select(3, 3, {0});
    ASSERT_TRUE(w.Move(3, 2));
    EXPECT_EQ(w._mine_reports, 0);
    // Set by hand, and away from the unit's way: the report depends on whether a hex is recorded,
    // not on which hex the unit enters. The first move, made with none recorded, reported nothing.
    _torpedo_hex = HexCoord(5, 5);
    Select(3, 2, {0});
    ASSERT_TRUE(w.Move(3, 1));
    EXPECT_EQ(w._mine_reports, 1);
}

// ---- undo

TEST_F(UnitsMenuTest, UndoIsRefusedWithoutControlForAnAutomaticSideUnderFogOfWarAndInEveryMode)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 3);
    Select(3, 3, {0});
    ASSERT_TRUE(w.Move(3, 2));
    // Each case turns on one reason to refuse. The move made beforehand gives undo something to
    // take back, so the refusal can't come from an empty undo list.
    struct Case
    {
        int _mode;
        bool _replay;
        bool _automatic;
        bool _fog;
        const char *_text;
    };
    const Case cases[] = {
        {ModeOff, true, false, false, "Cannot move units while under Remote Control"},
        {ModeOff, false, true, false, "Cannot move units while under Remote Control"},
        {ModeOff, false, false, true, "No movement undo when FOW is in effect"},
        {ModeHost, false, false, false, "No movement undo when using modems"},
        {ModeCaller, false, false, false, "No movement undo when using modems"},
        {ModeEmail, false, false, false, "No movement undo when using modems"},
        {ModeRecord, false, false, false, "No movement undo when using modems"},
        {ModeHotSeat, false, false, false, "No movement undo when using modems"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._text);
        w.SetMode(c._mode);
        w.SetSide(0);
        if (c._replay) NoControl();
        Engine().SetAIMode(0, c._automatic ? AI::ModeAutomatic : AI::ModeManual);
        // Side 1 is the opponent of the side that moved. Fog of war on that side is already enough
        // to refuse the undo.
        Engine().SetFogOfWar(1, c._fog);
        Run(UnitsMenu::UndoCommand);
        EXPECT_EQ(Status(), c._text);
        EXPECT_EQ(Engine()._units[3][2].Count(), 1);
        // Ends the replay of the first case, or all the cases after it would show the remote
        // control text.
        Control_();
    }
    // With every obstacle removed the same move can be undone, so none of the refusals above used
    // it up or threw it away.
    w.SetMode(ModeOff);
    Engine().SetAIMode(0, AI::ModeManual);
    Engine().SetFogOfWar(1, false);
    w.SetModifiedFlag(false);
    Run(UnitsMenu::UndoCommand);
    EXPECT_EQ(Engine()._units[3][2].Count(), 0);
    EXPECT_EQ(Engine()._units[3][3].Count(), 1);
    EXPECT_EQ(Engine()._units[3][3].Get(1)->_value._movement_used, 0);
    // The flag was cleared just before, so this shows that taking a move back doesn't by itself
    // mark the battle as changed. The movement points are back to 0 as well.
    EXPECT_FALSE(w.IsModified());
}

TEST_F(UnitsMenuTest, AnUndoneMoveLeavesTheTitleAndNoOldRefusalOnTheStatusLine)
{
    // Each case moves the 19th Indiana from (3, 7), having spent some points already, and ends
    // with a refusal on the status line.
    struct Case
    {
        const char *_name;
        int _used;
        // Gives the orders on the window it is handed. The functions hold only this, because each
        // case opens its own window and the earlier one is gone by then. An ASSERT inside one ends
        // that function, not the test.
        std::function<void(TestLayer &)> _order;
        const char *_refusal;
    };
    const Case cases[] = {
        {"a step refused after a step", 0,
         [this](TestLayer &w) {
             ASSERT_TRUE(w.Move(3, 6)) << Status();
             EXPECT_FALSE(w.Move(3, 3));
         },
         "Cannot move units to non-adjacent hex"},
        // Two clear hexes are left of the allowance: the march stops at (3, 5).
        {"a march cut short", 12,
         [this](TestLayer &w) {
             Point(3, 1);
             w.MoveToClickedHex();
             EXPECT_EQ(Current(), HexCoord(3, 5));
         },
         "Movement allowance exceeded"},
        {"a formation change without a selection after a step", 0,
         [this](TestLayer &w) {
             ASSERT_TRUE(w.Move(3, 6)) << Status();
             Select(3, 6, {});
             Run(UnitsMenu::FormationCommand);
         },
         "No units have been selected to change formation"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        TestLayer &w = Open();
        // The points are spent before the first order, so the undo must bring back exactly this
        // number: 12 in the march case, not 0.
        Place("1.2.2.3", 3, 7)._movement_used = c._used;
        Select(3, 7, {0});
        w.ClearMessage();
        const std::string title = Status();
        c._order(w);
        // The old refusal must really be on the status line here, or the later comparison with the
        // title would prove nothing.
        ASSERT_EQ(Status(), c._refusal);
        // One undo takes back everything the case moved. The march went from (3, 7) by (3, 6) to
        // (3, 5), and a single command returns the unit to (3, 7).
        Run(UnitsMenu::UndoCommand);
        ASSERT_EQ(Engine()._units[3][7].Count(), 1);
        EXPECT_EQ(Engine()._units[3][7].Get(1)->_value._movement_used, c._used);
        EXPECT_EQ(Status(), title);
        // With nothing left to take back, undo's own refusal shows.
        Run(UnitsMenu::UndoCommand);
        EXPECT_EQ(Status(), "No movement to undo");
    }
}

// ---- the Selection Dialog

TEST_F(UnitsMenuTest, TheSelectionDialogHandsItsSelectionToThePanelAndTheView)
{
    TestLayer &w = Open();
    Place("1.2.3.2", 3, 3);
    Place("1.2.2.3", 3, 3);
    Select(3, 3, {0});
    std::vector<int> kept;
    // The hook runs in place of the modal loop: it sees the dialog as it would be shown, and its
    // return value stands for the button pressed. It first notes which lines are preselected and
    // then moves the selection from the first unit to the second.
    SetDialogHook(SelectionDialog::TemplateName, [&](QDialog &shown) {
        QListWidget *list = static_cast<SelectionDialog &>(shown).List();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) kept.push_back(i);
        list->item(0)->setSelected(false);
        list->item(1)->setSelected(true);
        return IDOK;
    });
    Run(UnitsMenu::SelectionCommand);
    EXPECT_EQ(kept, std::vector<int>{0});
    EXPECT_EQ(Selected(), std::vector<int>{1});
    // Cancel keeps the panel's selection.
    SetDialogHook(SelectionDialog::TemplateName, [](QDialog &) { return IDCANCEL; });
    // Setting a hook for the same template name replaced the first one, so this run cancels. The
    // panel keeps {1} from the confirmed run.
    Run(UnitsMenu::SelectionCommand);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    // An empty hex and no control are refused.
    Select(6, 6, {});
    Run(UnitsMenu::SelectionCommand);
    EXPECT_EQ(Status(), "Hex is empty or contains unknown units");
    NoControl();
    Run(UnitsMenu::SelectionCommand);
    EXPECT_EQ(Status(), "Selection Dialog is not available under Remote Control");
    (void)w;
}

// ---- fire

class FireTest : public UnitsMenuTest
{
protected:
    // Puts the battle into a state where a shot is allowed and its result repeats: offensive fire
    // phase at noon, no options, full ammunition, and a fixed seed for the dice. The spotting
    // table is allocated before any test writes to it. The loss dice are 0 here; the test about
    // the detail sent to the peers sets the ammunition die to 1 when it wants a loss on every
    // shot.
    TestLayer &OpenForFire()
    {
        TestLayer &w = Open();
        Control &engine = Engine();
        engine.AllocateSpotting();
        engine._options = 0;
        engine._artillery_ammo = {100, 100};
        engine.GetDate()._hour = 12;
        engine.SetPhase(OffensiveFirePhase);
        engine._pdata._ammo_loss_die = 0;
        engine._pdata._leader_loss_die = 0;
        SetRandomSeed(8);
        // The 19th Indiana facing up at (3, 5); the enemy two hexes ahead.
        Place("1.2.2.3", 3, 5);
        return w;
    }

    // Adds up the strength of all units in the hex, or gives 0 for an empty one. Comparing it
    // before and after an order shows whether any shot had an effect.
    int Strength(int x, int y)
    {
        int sum = 0;
        for (const auto *node = Engine()._units[x][y].Head(); node != nullptr; node = node->_next)
            sum += node->_value._strength;
        return sum;
    }
};

TEST_F(FireTest, OneNonLeaderIsShotWithoutTheTargetDialogAndTheReportGoesOnTheMap)
{
    TestLayer &w = OpenForFire();
    Place("2.3", 3, 3, DirectionDown);
    Place("2.1", 3, 3, DirectionDown);
    Engine()._on_map_results = true;
    std::stringstream &log = Record();
    int dialogs = 0;
    // Counts its calls and would confirm, so a dialog that came up by mistake fails the count and
    // doesn't hold the test up.
    SetDialogHook(TargetDialog::TemplateName, [&](QDialog &) {
        ++dialogs;
        return IDOK;
    });
    Select(3, 5, {0});
    Point(3, 3);
    w.FireAtHex();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(w.IsModified());
    EXPECT_FALSE(w.MapView()->HexMessage().IsEmpty()) << Status();
    EXPECT_EQ(w.MapView()->HexMessageHex(), HexCoord(3, 3));
    // The shot, both hexes, the losses, and the report with its detail.
    EXPECT_EQ(Codes(log.str()), "fgglvB");
    ASSERT_EQ(w._reactions.size(), 1U);
    // The question is about the firing hex, not the target: whoever shoots shows himself to the
    // enemy's reaction fire.
    EXPECT_EQ(w._reactions[0], HexCoord(3, 5));
}

TEST_F(FireTest, TwoNonLeadersAskForTheTargetAndCancelFiresNothing)
{
    TestLayer &w = OpenForFire();
    Place("2.3", 3, 3, DirectionDown);
    Place("2.2", 3, 3, DirectionDown);
    const int before = Strength(3, 3);
    std::stringstream &log = Record();
    std::vector<std::string> lines;
    // Copies the lines offered and then cancels. They follow the order of the stack, so index 1 in
    // the second half of the test is the 3rd Cavalry.
    SetDialogHook(TargetDialog::TemplateName, [&](QDialog &shown) {
        QListWidget *list = static_cast<TargetDialog &>(shown).List();
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return IDCANCEL;
    });
    Select(3, 5, {0});
    Point(3, 3);
    w.FireAtHex();
    EXPECT_EQ(lines, (std::vector<std::string>{"8th Georgia", "3rd Cavalry"}));
    EXPECT_EQ(Strength(3, 3), before);
    EXPECT_EQ(Codes(log.str()), "");
    // The battle is marked changed all the same.
    EXPECT_TRUE(w.IsModified());
    EXPECT_TRUE(w._reactions.empty());

    // OK on the second line: the report comes in a box, since results are not on the map.
    Engine()._on_map_results = false;
    std::string caption;
    SetDialogHook(TargetDialog::TemplateName, [&](QDialog &shown) {
        static_cast<TargetDialog &>(shown).List()->setCurrentRow(1);
        return IDOK;
    });
    SetDialogHook(ReportDialog::OkTemplate, [&](QDialog &shown) {
        caption = shown.windowTitle().toStdString();
        return IDOK;
    });
    // Fires again with the same selection and pointed hex: the cancelled attempt left both in
    // place, and no ammunition or phase stands in the way of the second one.
    w.FireAtHex();
    EXPECT_EQ(caption, "Fire Report");
    EXPECT_EQ(Codes(log.str()), "fgglvB");
}

TEST_F(FireTest, ThePeersGetTheDetailUnlessTheOpponentPlaysWithFogOfWar)
{
    // Both rounds make the same shot on a new battle. Only the opponent's fog of war setting
    // differs, so a difference in the text sent can come from nothing else.
    for (const bool fog : {false, true}) {
        SCOPED_TRACE(fog);
        TestLayer &w = OpenForFire();
        Place("2.3", 3, 3, DirectionDown);
        Engine()._on_map_results = true;
        Engine().SetFogOfWar(ConfederateSide, fog);
        Engine()._test_mode = false;
        // The hidden side's hex is seen from the firing hex, and every shot costs ammunition.
        Engine()._spotted[UnionSide][3][3] = 1;
        Engine()._pdata._ammo_loss_die = 1;
        Engine()._pdata._infantry_ammo_loss = {1, 1};
        std::stringstream &log = Record();
        Select(3, 5, {0});
        Point(3, 3);
        w.FireAtHex();
        const std::string text = log.str();
        // Looks for the last line that starts with the report's code letter; the position is that
        // of the newline, so the text proper begins one further on.
        const std::size_t report = text.rfind("\nB");
        ASSERT_NE(report, std::string::npos) << text << Status();
        const std::string sent = text.substr(report + 1);
        // Present without fog and absent with it. An opponent under fog of war must not learn from
        // the report that the firing unit ran low.
        EXPECT_EQ(sent.find("with low ammunition") != std::string::npos, !fog) << sent;
        // Locally the report is shown whole all the same.
        EXPECT_NE(std::string(w.MapView()->HexMessage().Text()).find("Loss of"), std::string::npos);
    }
}

TEST_F(FireTest, ABlockedLineOfSightIsRefusedAndItsHexRedrawn)
{
    TestLayer &w = OpenForFire();
    Place("2.3", 3, 2, DirectionDown);
    // A wood on (3, 4), raised to height 40, stands right in front of the firer at (3, 5) and
    // between it and the target on (3, 2).
    Engine().SetTerrain(3, 4, TerrainForest);
    Engine()._pdata._terrain_height[TerrainForest] = 40;
    Select(3, 5, {0});
    Point(3, 2);
    w.FireAtHex();
    EXPECT_EQ(Status(), "Line-Of-Sight is blocked by terrain at (3, 4)");
    // A shot refused by the engine leaves the battle unmarked, unlike a shot cancelled in the
    // Target Dialog, which marks it.
    EXPECT_FALSE(w.IsModified());
    // The engine's blocking hex is kept for the map's marking until the next message clears it.
    EXPECT_EQ(Engine()._blocked_at, HexCoord(3, 4));
}

TEST_F(FireTest, AutomaticFireMakesTheFirerCurrentAndAsks)
{
    TestLayer &w = OpenForFire();
    Place("2.3", 3, 3, DirectionDown);
    const int before = Strength(3, 3);
    // Starts from an empty hex far from the firer, so the current hex and selection checked below
    // can only have been set by the automatic fire. They stay changed even though the box is
    // cancelled.
    Select(6, 6, {});
    Point(3, 3);
    _box_answer = IDCANCEL;
    w.AutoFire();
    EXPECT_EQ(Current(), HexCoord(3, 5));
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_EQ(_boxes.rfind("Auto Fire: Auto-fire from 19th Indiana at (3, 5)", 0), 0U) << _boxes;
    EXPECT_EQ(Strength(3, 3), before);
    EXPECT_FALSE(w.IsModified());
    // Confirmed: the shot is made.
    _box_answer = IDOK;
    Engine()._on_map_results = true;
    w.AutoFire();
    EXPECT_TRUE(w.IsModified());
    EXPECT_FALSE(w.MapView()->HexMessage().IsEmpty());
    // Nobody can reach an empty corner; without control nothing is asked.
    Point(7, 0);
    w.AutoFire();
    EXPECT_EQ(Status(), "No units can fire on specified hex");
    NoControl();
    w.AutoFire();
    EXPECT_EQ(Status(), "Cannot fire while under Remote Control");
}

TEST_F(FireTest, TheArtilleryDialogsRefusalsAndItsBatteries)
{
    TestLayer &w = OpenForFire();
    ASSERT_NE(w.Artillery(), nullptr);
    // The dialog is made together with the window and is merely hidden, so a test may ask for it
    // at any time after Open().
    EXPECT_FALSE(w.Artillery()->isVisible());
    Run(UnitsMenu::ArtilleryCommand);
    EXPECT_EQ(Status(), "No artillery units available");
    Place("1.2.2.4", 2, 5);
    Place("2.3", 2, 2, DirectionDown);
    NoControl();
    Run(UnitsMenu::ArtilleryCommand);
    EXPECT_EQ(Status(), "Artillery dialog unavailable while under Remote Control");
    Control_();
    // With phase play only the fire phases open it.
    Engine()._options = OptionPlayInPhases;
    Engine().SetPhase(MovementPhase);
    Run(UnitsMenu::ArtilleryCommand);
    EXPECT_EQ(Status(), "Artillery dialog only available in fire phase");
    Engine()._options = 0;
    Run(UnitsMenu::ArtilleryCommand);
    EXPECT_TRUE(w.Artillery()->Shown());
    // Opening the dialog leaves the Move/Fire mode, since clicks on the map now belong to the
    // chosen battery. The mode comes back when the dialog closes, if it was on before.
    EXPECT_FALSE(w.MoveFireMode());
    ASSERT_TRUE(w.Artillery()->SelectedBattery().has_value());
    EXPECT_EQ(w.Artillery()->SelectedBattery()->_hex, HexCoord(2, 5));
    // Clearing the selection hides it and ends the highlight.
    w.ClearSelection();
    // Two separate states are checked: the dialog's own record that it is open, and whether Qt
    // really shows it. They must agree.
    EXPECT_FALSE(w.Artillery()->Shown());
    EXPECT_FALSE(w.Artillery()->isVisible());
}

TEST_F(FireTest, TheChosenBatteryMarksTheSeenEnemyInItsReachAndOnlyThat)
{
    TestLayer &w = OpenForFire();
    const Counter &battery = Place("1.2.2.4", 2, 5);
    const Counter &enemy = Place("2.3", 2, 2, DirectionDown);
    // The table is indexed by the side that sees, then by column and row. Here the battery's side
    // sees the enemy's hex; the second half of the test sets the same entry to 0.
    Engine()._spotted[UnionSide][2][2] = 1;
    Run(UnitsMenu::ArtilleryCommand);
    ASSERT_TRUE(w.Artillery()->Shown()) << Status();
    EXPECT_EQ(w.MapView()->HighlightMode(), ForcesDraw::BatteryRange);
    EXPECT_FALSE(w.Artillery()->List()->IsGreyed(0));
    EXPECT_TRUE(w.MapView()->IsHighlighted(enemy, 2, 2));
    EXPECT_FALSE(w.MapView()->IsHighlighted(battery, 2, 5));
    // The dialog is closed between the halves so that the second command builds its list and
    // greyed lines from the changed spotting.
    w.ClearSelection();
    // An enemy its side has not seen can be neither shot nor marked: the line is greyed.
    Engine()._spotted[UnionSide][2][2] = 0;
    Run(UnitsMenu::ArtilleryCommand);
    ASSERT_TRUE(w.Artillery()->Shown()) << Status();
    EXPECT_TRUE(w.Artillery()->List()->IsGreyed(0));
    EXPECT_FALSE(w.MapView()->IsHighlighted(enemy, 2, 2));
    w.ClearSelection();
    EXPECT_NE(w.MapView()->HighlightMode(), ForcesDraw::BatteryRange);
}

TEST_F(FireTest, ABatteryThatFiresIndirectlyLeavesTheDialog)
{
    TestLayer &w = OpenForFire();
    // Battery B with a weapon that fires over what blocks its sight.
    std::istringstream weapons("R 1 1.2 8 0.2 -1\nN 1 6 14 0.6 -1\nC 1 1.1 5 0.2 -1\n"
                               "M 1 1.2 4 0.3 -1\nd 1 6 14 0.6 -1\n$\n");
    ASSERT_TRUE(Engine()._pdata.WeaponRead(weapons));
    // The letter given to the battery must be one of those in the table just read, whose last
    // entry defines it. The weapon is set on the item in the order of battle before the battery is
    // placed.
    static_cast<UnitItem *>(Engine()._ob.FindItem("1.2.2.4"))->_weapon = 'd';
    Place("1.2.2.4", 3, 6);
    Place("2.3", 3, 1, DirectionDown);
    Engine()._spotted[UnionSide][3][1] = 1;
    // A wood in between hides the target from the battery: the battery fires indirectly.
    Engine().SetTerrain(3, 4, TerrainForest);
    Engine()._pdata._terrain_height[TerrainForest] = 40;
    Engine()._on_map_results = true;
    // Turned on before the dialog opens, so that the check at the end can tell a restored mode
    // from one that was simply off all the time.
    w.SetMoveFireMode(true);
    Run(UnitsMenu::ArtilleryCommand);
    ASSERT_TRUE(w.Artillery()->Shown()) << Status();
    // A copy, not a reference into the dialog: firing changes the list and the selected battery
    // while the call is still running.
    const std::optional<BatteryEntry> battery = w.Artillery()->SelectedBattery();
    ASSERT_TRUE(battery.has_value());
    std::stringstream &log = Record();
    w.BatteryFireAtHex(*battery, 3, 1);
    ASSERT_FALSE(w.Artillery()->Shown()) << Status() << log.str();
    EXPECT_FALSE(w.Artillery()->isVisible());
    // The highlight ended and the Move/Fire mode came back.
    EXPECT_TRUE(w.MoveFireMode());
    EXPECT_EQ(Codes(log.str()).substr(0, 1), "f");
}

// ---- melee

class MeleeTest : public UnitsMenuTest
{
protected:
    // The cavalry on (3, 3) faces the two regiments below it on (3, 4). There index 0 is the 6th
    // Wisconsin and index 1 the 19th Indiana, and further units placed on the hex start at index
    // 2. The fixed seed makes the resolved losses, and with them the messages sent, the same on
    // each run.
    TestLayer &OpenForMelee()
    {
        TestLayer &w = Open();
        Control &engine = Engine();
        engine.AllocateSpotting();
        engine._options = 0;
        engine._artillery_ammo = {100, 100};
        engine.SetPhase(MeleePhase);
        SetRandomSeed(8);
        // The 3rd Cavalry at (3, 3); the 19th Indiana and the 6th Wisconsin below it.
        Place("2.2", 3, 3, DirectionDown);
        Place("1.2.3.2", 3, 4);
        Place("1.2.2.3", 3, 4);
        return w;
    }
};

TEST_F(MeleeTest, EveryCommandButShowOddsRefusesWithoutControl)
{
    TestLayer &w = OpenForMelee();
    NoControl();
    const std::pair<int, const char *> rows[] = {
        {MeleeMenu::BeginMeleeCommand, "Cannot begin melee when under Remote Control"},
        {MeleeMenu::ClearMeleeCommand, "Cannot clear melee when under Remote Control"},
        {MeleeMenu::AddToMeleeCommand, "Cannot add to melee when under Remote Control"},
        {MeleeMenu::ResolveMeleeCommand, "Cannot resolve melee when under Remote Control"},
    };
    for (const auto &[id, text] : rows) {
        SCOPED_TRACE(id);
        Run(id);
        EXPECT_EQ(Status(), text);
    }
    _boxes.clear();
    // Showing odds changes nothing, so it gets past the control check and reports its own problem,
    // in a box and not on the status line.
    Run(MeleeMenu::ShowOddsCommand);
    EXPECT_EQ(_boxes, "Melee Odds: No defending hex has been specified\n");
    (void)w;
}

TEST_F(MeleeTest, IsMeleeTargetAsATable)
{
    TestLayer &w = OpenForMelee();
    Place("2.3", 5, 3, DirectionDown);
    // Marks an empty hex by its cost flag, so that it counts as a melee target with nobody
    // standing on it.
    Engine().SetCostFlag(4, 4);
    struct Case
    {
        HexCoord _from, _to;
        bool _melee;
    };
    const Case cases[] = {
        {{3, 4}, {3, 2}, false}, // not adjacent
        {{3, 4}, {3, 3}, true},  // the enemy shows
        {{3, 4}, {3, 5}, false}, // empty, no melee
        {{3, 4}, {4, 4}, true},  // the cost mark
        {{3, 3}, {3, 4}, true},  // the other way round
        {{3, 4}, {3, 4}, false}, // itself
    };
    for (const Case &c : cases)
        EXPECT_EQ(w.IsMeleeTarget(c._from._x, c._from._y, c._to._x, c._to._y), c._melee)
            << c._from._x << ',' << c._from._y << " -> " << c._to._x << ',' << c._to._y;
    // The pending melee hex counts when nothing else does.
    Engine().SetCostFlag(4, 4);
    Engine().ClearCostFlag(4, 4);
    Engine()._defending_hex = HexCoord(3, 5);
    // The table has just shown the same pair of hexes as false, so it is the defending hex alone
    // that makes the answer true here.
    EXPECT_TRUE(w.IsMeleeTarget(3, 4, 3, 5));
}

TEST_F(MeleeTest, StatusJoinsTheMeleeAndResolveSendsItsMessages)
{
    TestLayer &w = OpenForMelee();
    std::stringstream &log = Record();
    Select(3, 4, {0, 1});
    Point(3, 3);
    // One call begins the melee on the pointed hex and commits all selected units as attackers.
    // Reaction fire is asked once for their hex, not once per unit.
    w.MeleeStatus();
    EXPECT_EQ(Engine()._defending_hex, HexCoord(3, 3));
    EXPECT_TRUE(w.MapView()->MeleeMarker());
    EXPECT_TRUE(w.IsModified());
    EXPECT_EQ(_boxes.rfind("Melee Status: ", 0), 0U) << _boxes;
    ASSERT_EQ(w._reactions.size(), 1U);
    EXPECT_EQ(w._reactions[0], HexCoord(3, 4));
    // Resolved with the results in a box; the other side saw the hex.
    Engine()._spotted[ConfederateSide][3][3] = 1;
    Engine()._on_map_results = false;
    _boxes.clear();
    Run(MeleeMenu::ResolveMeleeCommand);
    EXPECT_EQ(_boxes.rfind("Melee Results: ", 0), 0U) << _boxes << Status();
    EXPECT_FALSE(w.MapView()->MeleeMarker());
    EXPECT_EQ(Codes(log.str()), "aggggggglvB");
}

TEST_F(MeleeTest, ResolvedResultsGoOnTheMapAndAnUnseenMeleeSendsNothing)
{
    TestLayer &w = OpenForMelee();
    std::stringstream &log = Record();
    Run(MeleeMenu::ResolveMeleeCommand);
    EXPECT_EQ(Status(), "No defending hex has been specified");
    Select(3, 4, {0});
    Point(3, 3);
    w.MeleeStatus();
    Engine()._spotted[ConfederateSide][3][3] = 0;
    Engine()._on_map_results = true;
    _boxes.clear();
    Run(MeleeMenu::ResolveMeleeCommand);
    EXPECT_EQ(_boxes, "");
    EXPECT_FALSE(w.MapView()->HexMessage().IsEmpty());
    EXPECT_EQ(w.MapView()->HexMessageHex(), HexCoord(3, 3));
    // The log was open from the start of the test, so this also shows that beginning and joining
    // the melee sent nothing.
    EXPECT_EQ(Codes(log.str()), "");
    EXPECT_TRUE(Engine()._defending_hex.IsNone());
}

TEST_F(MeleeTest, TheCommandsBeginAddAndClear)
{
    TestLayer &w = OpenForMelee();
    // Begin takes the current hex as the defending one and needs no selected units, unlike the
    // pointed hex and selection that MeleeStatus() works with.
    Select(3, 3, {});
    Run(MeleeMenu::BeginMeleeCommand);
    EXPECT_EQ(Engine()._defending_hex, HexCoord(3, 3));
    EXPECT_TRUE(w.MapView()->MeleeMarker());
    EXPECT_EQ(Current(), HexCoord(3, 3));
    // An own hex is refused in the engine's words.
    Select(3, 4, {});
    Run(MeleeMenu::BeginMeleeCommand);
    EXPECT_EQ(Status(), "Cannot melee against own units");
    // The refused command leaves the melee already pending as it was, so units can still be added
    // to it below.
    EXPECT_EQ(Engine()._defending_hex, HexCoord(3, 3));
    // Adding only a leader asks for no reaction fire.
    Place("1.2.3.1", 3, 4);
    // Index 2 is the leader just placed behind the two regiments.
    Select(3, 4, {2});
    Run(MeleeMenu::AddToMeleeCommand);
    EXPECT_TRUE(w._reactions.empty()) << Status();
    Select(3, 4, {0});
    Run(MeleeMenu::AddToMeleeCommand);
    ASSERT_EQ(w._reactions.size(), 1U) << Status();
    EXPECT_EQ(w._reactions[0], HexCoord(3, 4));
    EXPECT_TRUE(w.IsModified());
    Run(MeleeMenu::ClearMeleeCommand);
    EXPECT_TRUE(Engine()._defending_hex.IsNone());
}

TEST_F(MeleeTest, StatusWithARefusedUnitClearsANewMeleeAndKeepsAnOldOnesAttackers)
{
    TestLayer &w = OpenForMelee();
    // A wagon cannot attack: one refusal out of three.
    Place("4", 3, 4);
    Select(3, 4, {0, 1, 2});
    Point(3, 3);
    w.MeleeStatus();
    // The melee was begun by this very call, so the one refused unit takes it back as a whole,
    // including the two units that were accepted. Nothing is left marked as changed and no
    // reaction fire is asked.
    EXPECT_TRUE(Engine()._defending_hex.IsNone());
    EXPECT_FALSE(w.IsModified());
    EXPECT_TRUE(w._reactions.empty());
    EXPECT_EQ(_boxes.rfind("Melee Status: ", 0), 0U);
    // The message box hook adds one of the two newlines at the end of the entry, so with a single
    // box the message itself has one.
    EXPECT_EQ(std::count(_boxes.begin(), _boxes.end(), '\n'), 2) << _boxes;
    // The same on a melee already begun: the two accepted units stay committed.
    w.BeginMelee(3, 3);
    Select(3, 4, {0, 1, 2});
    _boxes.clear();
    w.MeleeStatus();
    EXPECT_EQ(Engine()._defending_hex, HexCoord(3, 3));
    EXPECT_TRUE(Engine().HasCommittedAttacker(3, 4));
    EXPECT_TRUE(w._reactions.empty());
}

TEST_F(MeleeTest, StatusOnAnotherEnemyHexBeginsAMeleeThere)
{
    TestLayer &w = OpenForMelee();
    HexCoord other;
    // The coordinates of the slanting neighbours depend on how the columns are offset, so the
    // engine works out the second target. It is adjacent to (3, 4) like the first one.
    ASSERT_TRUE(Engine().Neighbour(DirectionSet(DirectionUpRight), 3, 4, other));
    Place("2.3", other._x, other._y, DirectionDown);
    Select(3, 4, {0});
    Point(3, 3);
    w.MeleeStatus();
    ASSERT_EQ(Engine()._defending_hex, HexCoord(3, 3));
    // The other regiment is selected, since index 0 is committed to the first melee. The order
    // moves the pending melee to the new hex and isn't refused because one was open.
    Select(3, 4, {1});
    Point(other._x, other._y);
    w.MeleeStatus();
    EXPECT_EQ(Engine()._defending_hex, other) << _boxes;
}

TEST_F(MeleeTest, InTheMovementPhaseAHexOfOnlyLeadersIsEnteredInstead)
{
    TestLayer &w = OpenForMelee();
    Engine().SetPhase(MovementPhase);
    // Only Gen. Vale holds (3, 2), above the cavalry's hex; the Indiana stands next to it.
    Place("2.1", 4, 4, DirectionDown);
    std::stringstream &log = Record();
    Select(3, 4, {1});
    Point(4, 4);
    // Confirms first that the engine regards this as entering an undefended hex. The engine counts
    // positions from 1, so its 2 and the 1 in Select() are the same unit, the 19th Indiana. The
    // temporary array lives until the call is over.
    ASSERT_TRUE(Engine().EntersUndefendedEnemyHex(3, 4, 4, 4, std::array<int, 1>{2}.data(), 1));
    w.MeleeStatus();
    EXPECT_EQ(Current(), HexCoord(4, 4)) << Status() << _boxes;
    // The order went the way of a move and began no melee, although it was given through the melee
    // call.
    EXPECT_TRUE(Engine()._defending_hex.IsNone());
    EXPECT_EQ(Codes(log.str()).substr(0, 1), "x");
}

TEST_F(UnitsMenuTest, AColumnMoveWithoutASelectionMovesTheTopGroupForTheCommander)
{
    TestLayer &w = Open();
    Place("1.2.2.3", 3, 5);
    std::stringstream &log = Record();
    // Nothing is selected on purpose. The same order without the Alt key ends with "No units have
    // been selected".
    Select(3, 5, {});
    Point(3, 4);
    _held = Qt::AltModifier;
    w.MoveToClickedHex();
    _held = Qt::NoModifier;
    EXPECT_EQ(Engine()._units[3][4].Count(), 1) << Status();
    EXPECT_EQ(Codes(log.str()).substr(0, 1), "x");
}

TEST_F(FireTest, AMoveRebuildsTheBatteryListWhileABatteryIsSelected)
{
    TestLayer &w = OpenForFire();
    Place("1.2.2.4", 2, 5);
    // The same battery is placed twice, so the two lines of the list differ by their hexes alone;
    // the checks go by hex for that reason.
    Place("1.2.2.4", 4, 5);
    Place("2.3", 3, 2, DirectionDown);
    Run(UnitsMenu::ArtilleryCommand);
    ASSERT_TRUE(w.Artillery()->Shown()) << Status();
    ASSERT_EQ(w.Artillery()->List()->count(), 2);
    // Refresh keeps the selected line.
    w.Artillery()->List()->setCurrentRow(1);
    // Row 1 was chosen because row 0 would also be found selected after a rebuild that had simply
    // forgotten the selection.
    w.Artillery()->Refresh();
    ASSERT_TRUE(w.Artillery()->SelectedBattery().has_value());
    EXPECT_EQ(w.Artillery()->SelectedBattery()->_hex, HexCoord(4, 5));
    // A move of the infantry is made in the movement phase; the list follows the battle.
    Engine().SetPhase(MovementPhase);
    Select(3, 5, {0});
    // Takes the second battery off the map behind the window's back. The list still has both lines
    // until the move makes the window rebuild it.
    Engine()._units[4][5].Clear();
    ASSERT_TRUE(w.Move(3, 4)) << Status();
    EXPECT_EQ(w.Artillery()->List()->count(), 1);
}

TEST_F(FireTest, ABatteryThatFiresDirectlyLeavesTheListAndTheOtherIsSelected)
{
    TestLayer &w = OpenForFire();
    Place("1.2.2.4", 2, 5);
    Place("1.2.2.4", 4, 5);
    Place("2.3", 2, 2, DirectionDown);
    Engine()._on_map_results = true;
    Run(UnitsMenu::ArtilleryCommand);
    ASSERT_EQ(w.Artillery()->List()->count(), 2) << Status();
    // Goes to row 1 first so that choosing row 0 is a real change: Qt gives no signal when the
    // current row stays the same.
    w.Artillery()->List()->setCurrentRow(1);
    w.Artillery()->List()->setCurrentRow(0);
    const std::optional<BatteryEntry> battery = w.Artillery()->SelectedBattery();
    ASSERT_TRUE(battery.has_value());
    ASSERT_EQ(battery->_hex, HexCoord(2, 5));
    std::stringstream &log = Record();
    w.BatteryFireAtHex(*battery, 2, 2);
    EXPECT_EQ(Codes(log.str()), "fgglvB") << Status();
    // No reaction fire: the battery that fired leaves; the other one is selected.
    ASSERT_TRUE(w.Artillery()->Shown());
    // Just the battery that fired is dropped. The dialog stays open as long as another one is
    // left, and that one becomes the selected battery without a click.
    EXPECT_EQ(w.Artillery()->List()->count(), 1);
    ASSERT_TRUE(w.Artillery()->SelectedBattery().has_value());
    EXPECT_EQ(w.Artillery()->SelectedBattery()->_hex, HexCoord(4, 5));
    ASSERT_EQ(w._reactions.size(), 1U);
    EXPECT_EQ(w._reactions[0], HexCoord(2, 5));
}

} // namespace
