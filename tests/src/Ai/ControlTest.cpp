/*
 * Exercises the battle engine's control settings: who plays each side, fog of war, picked leaders,
 * the orders and the planning queue. The base fixture starts the sample battle by hand for both
 * sides and notes the side to move, and the tests are phrased as that side against the other. The
 * derived fixture sets a mixed state, saves it as text and works out where the closing lines
 * stand, so tests can swap or cut lines and read the result into a second engine. Flags outside
 * the engine are shared between engines, so set-up and tear-down clear them.
 */
#include "src/Ai/Control.h"

#include "common/addons/lib/CountingStreamBuffer.h"
#include "tests/EngineText.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The engine reads through a counting buffer laid over the string's own buffer. Neither outer
// layer owns the one beneath, so the three locals must be declared in this order to be destroyed
// in reverse.
bool ReadText(Control &engine, const std::string &text)
{
    std::istringstream stream(text);
    CountingStreamBuffer counted(stream.rdbuf());
    std::istream in(&counted);
    return engine.Read(in, false);
}

// getline drops the newline and yields no extra empty line after a final one, so Join(Lines(text))
// gives back the text exactly when it ends in a newline.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Join(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + '\n';
    return text;
}

// Keeps null entries in their places, so a test can tell an entry without an item from a missing
// entry.
std::vector<const Item *> Leaders(const Control &engine, int side)
{
    std::vector<const Item *> items;
    for (const auto *n = engine.ManualLeaders(side).Head(); n != nullptr; n = n->_next)
        items.push_back(n->_value);
    return items;
}

bool MapIsEmpty(const Control &engine)
{
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            if (!engine._units[x][y].IsEmpty()) return false;
        }
    }
    return true;
}

// The sample battle started with both sides played by hand.
class ControlFile : public UnitsHome
{
protected:
    // The flags are cleared before the engine starts because the status text and the battle read
    // depend on them.
    void SetUp() override
    {
        UnitsHome::SetUp();
        _in_pause = false;
        _in_test = false;
        _engine = std::make_unique<Control>();
        ASSERT_TRUE(Start(*_engine, ModeManual, ModeManual)) << Boxes();
        // Tests use _side for the side to move and 1 - _side for the other, which is why the value
        // must be 0 or 1 before they run.
        _side = _engine->CurrentSide();
        ASSERT_TRUE(_side == 0 || _side == 1);
    }

    void TearDown() override
    {
        _in_pause = false;
        _in_test = false;
        _isai[0] = false;
        _isai[1] = false;
        // The engine goes before the base class takes down the surroundings it was built in.
        _engine.reset();
        UnitsHome::TearDown();
    }

    static constexpr int ModeManual = AI::ModeManual;

    // Modes and fog flags are handed over indexed by side. The report and the lists that New fills
    // are dropped here, as the tests look at the engine's state instead.
    bool Start(Control &engine, int mode0, int mode1, bool fog0 = false, bool fog1 = false)
    {
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {mode0, mode1};
        const bool fogs[2] = {fog0, fog1};
        return engine.New("main.scn", report, arrivals, releases, hexes, modes, fogs);
    }

    ::Item *ItemAt(const char *path) const
    {
        ::Item *item = _engine->_ob.FindItem(path);
        // An ASSERT cannot be used in a function that returns a value, so a missing item is
        // reported and the null still goes back to the caller.
        EXPECT_NE(item, nullptr) << path;
        return item;
    }

    // One order of the side over the hex of one of its formations' units.
    void GiveOrder(int side)
    {
        // Takes the first unit in column order whose formation belongs to the side, and returns
        // from inside the loops, so reaching the end means that no such unit stands on the map.
        for (int x = 0; x < _engine->Width(); ++x) {
            for (int y = 0; y < _engine->Height(); ++y) {
                for (auto *n = _engine->_units[x][y].Head(); n != nullptr; n = n->_next) {
                    ::Item *formation = n->_value.Formation();
                    if (formation == nullptr || formation->_side != side) continue;
                    Order order(formation, OrderDefend, x, y, x, x, y, y, Counter(), -1, -1, 0);
                    ASSERT_TRUE(_engine->Orders().AppendOrder(order, side));
                    return;
                }
            }
        }
        FAIL() << "no formation of side " << side;
    }

    // Plans the whole queue, placing any order handed to the player unchanged.
    void PlanAll()
    {
        Order order;
        List<Order> list;
        // PlanOrders answers true when it hands out an order and false when there is nothing more
        // to hand out. The limit of 100 rounds keeps a queue that does not drain from hanging the
        // test; callers that need an empty queue check ToPlan themselves.
        for (int guard = 0; guard < 100 && _engine->PlanOrders(order, list); ++guard)
            _engine->PlaceOrders(order, list);
    }

    String Status() const
    {
        String text;
        return _engine->StatusText(text);
    }

    static bool EndsWith(const String &text, const char *tail)
    {
        const std::string s(text.Text());
        const std::string t(tail);
        // The length is compared first, since the unsigned subtraction would wrap for a text
        // shorter than the tail.
        return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
    }

    std::unique_ptr<Control> _engine;
    int _side = 0;
};

// ---- modes

TEST_F(ControlFile, ModesDecideWhoPlaysTheSide)
{
    ::Item *general = ItemAt("1.1");
    ::Item *rebel = ItemAt("3.1");
    const int side = _side;
    ::Item *leader = side == 0 ? general : rebel;
    const struct
    {
        const char *name;
        int leaders; // -1: not under commander control
        int mode;
        bool fog;
        bool ai_side;
    } cases[] = {
        {"Manual", -1, 0, false, false},
        {"Commander Control, nobody picked", 0, 1, false, true},
        {"Commander Control, one leader", 1, 1, false, false},
        {"Automatic", -1, 2, false, true},
        {"Automatic with Fog-of-War", -1, 2, true, true},
    };
    // The cases run in order on one engine, so each also tests the switch from the one before: the
    // leader picked in the third must no longer count as picked in the fourth, when the side turns
    // automatic.
    for (const auto &c : cases) {
        if (c.mode == 0) {
            _engine->SetManual(side);
        } else if (c.mode == 1) {
            List<::Item *> leaders;
            // With an empty list the side counts as the computer's; one picked leader is enough to
            // make IsAISide false while the mode stays 1.
            if (c.leaders == 1) leaders.Append(leader);
            _engine->SetCommanderControl(side, leaders);
        } else if (c.fog) {
            _engine->SetAutomaticFOW(side);
        } else {
            _engine->SetAutomatic(side, false);
        }
        EXPECT_EQ(_engine->SideAIMode(side), c.mode) << c.name;
        EXPECT_EQ(_engine->HasFogOfWar(side), c.fog) << c.name;
        EXPECT_EQ(_engine->IsAISide(side), c.ai_side) << c.name;
        EXPECT_EQ(_engine->IsManualLeader(leader), c.leaders == 1) << c.name;
        // Commander control shows the computer's control even with a leader picked.
        EXPECT_EQ(EndsWith(Status(), " A/I Control"), c.mode != 0) << c.name << Status().Text();
        // The other side is untouched.
        EXPECT_EQ(_engine->SideAIMode(1 - side), 0) << c.name;
        EXPECT_FALSE(_engine->IsAISide(1 - side)) << c.name;
    }
    EXPECT_FALSE(_engine->IsManualLeader(nullptr));
    EXPECT_FALSE(_engine->IsAISide(2));
    // The last case left the side automatic, so the pause mark follows the A/I text. After
    // SetManual the pause is still on, yet the mark is gone.
    _in_pause = true;
    EXPECT_TRUE(EndsWith(Status(), " A/I Control (Paused)")) << Status().Text();
    _engine->SetManual(side);
    EXPECT_FALSE(EndsWith(Status(), " (Paused)")) << Status().Text();
}

TEST_F(ControlFile, FogFlagAloneAndReset)
{
    _engine->SetAutomatic(_side, false);
    // Setting the fog flag by itself leaves the mode at 2.
    _engine->SetFogOfWar(_side, true);
    EXPECT_TRUE(_engine->HasFogOfWar(_side));
    EXPECT_EQ(_engine->SideAIMode(_side), 2);
    const int orders = _engine->Orders().Orders(_side).Count();
    List<::Item *> leaders;
    leaders.Append(ItemAt("1.1"));
    _engine->SetCommanderControl(1 - _side, leaders);
    _engine->Reset();
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(_engine->SideAIMode(side), 0);
        EXPECT_FALSE(_engine->HasFogOfWar(side));
        EXPECT_TRUE(Leaders(*_engine, side).empty());
    }
    // The order lists themselves stay.
    EXPECT_EQ(_engine->Orders().Orders(_side).Count(), orders);
}

// Only mode, fog and the side's orders change; nothing is planned until its phase starts.
TEST_F(ControlFile, AutomaticOnTheSideNotToMoveOnlyRecords)
{
    const int other = 1 - _side;
    GiveOrder(other);
    GiveOrder(_side);
    // The second argument turns the fog on along with the mode. This side is not to move, so its
    // order goes but the queue stays empty.
    _engine->SetAutomatic(other, true);
    EXPECT_EQ(_engine->SideAIMode(other), 2);
    EXPECT_TRUE(_engine->HasFogOfWar(other));
    EXPECT_EQ(_engine->Orders().Orders(other).Count(), 0);
    EXPECT_EQ(_engine->Orders().Orders(_side).Count(), 1);
    EXPECT_EQ(_engine->ToPlan().Count(), 0);

    // The same call for the side to move fills the queue at once, besides dropping that side's
    // order.
    _engine->SetAutomatic(_side, false);
    EXPECT_GT(_engine->ToPlan().Count(), 0);
    EXPECT_EQ(_engine->Orders().Orders(_side).Count(), 0);
}

TEST_F(ControlFile, NewScenarioWithTheComputerToMovePrimes)
{
    Control engine;
    // The computer gets whichever side is to move: modes are {2, 0} when _side is 0 and {0, 2}
    // when it is 1. Fog is given to side 0 in both cases, so it is checked apart from the mode.
    ASSERT_TRUE(Start(engine, _side == 0 ? 2 : 0, _side == 1 ? 2 : 0, true, false)) << Boxes();
    EXPECT_GT(engine.ToPlan().Count(), 0);
    EXPECT_EQ(engine.SideAIMode(_side), 2);
    EXPECT_TRUE(engine.HasFogOfWar(0));
    EXPECT_FALSE(engine.HasFogOfWar(1));
    // The queue belongs to its engine: starting the second one leaves the fixture's empty.
    EXPECT_EQ(_engine->ToPlan().Count(), 0);
}

// ---- phase start

TEST_F(ControlFile, NewPhaseOfAManualSideDropsItsOrders)
{
    // One order on each side shows that the phase start clears the moving side's list and leaves
    // the other's alone.
    GiveOrder(_side);
    GiveOrder(1 - _side);
    List<HexCoord> hexes;
    List<HexCoord> routs;
    List<Arrival> arrivals;
    List<int> releases;
    (void)_engine->NewPhase(hexes, routs, arrivals, releases);
    EXPECT_EQ(_engine->Orders().Orders(_side).Count(), 0);
    EXPECT_EQ(_engine->CurrentOrder(), nullptr);
    EXPECT_EQ(_engine->Orders().Orders(1 - _side).Count(), 1);
    EXPECT_EQ(_engine->ToPlan().Count(), 0);
}

TEST_F(ControlFile, DefensiveFirePhaseKeepsOrdersMovementPhasePrimesAgain)
{
    _engine->SetAutomatic(_side, false);
    PlanAll();
    ASSERT_EQ(_engine->ToPlan().Count(), 0);
    const int orders = _engine->Orders().Orders(_side).Count();
    // Without at least one order, the later checks that the count is unchanged would prove
    // nothing.
    ASSERT_GT(orders, 0);
    List<HexCoord> hexes;
    List<HexCoord> routs;
    List<Arrival> arrivals;
    List<int> releases;
    // Phase 1 is the defensive fire phase: its start fills the assessments but queues nothing.
    _engine->SetPhase(1);
    (void)_engine->NewPhase(hexes, routs, arrivals, releases);
    EXPECT_EQ(_engine->Orders().Orders(_side).Count(), orders);
    EXPECT_EQ(_engine->ToPlan().Count(), 0);
    EXPECT_FALSE(_engine->Orders().Assessments().Head() == nullptr);

    _engine->SetPhase(0);
    (void)_engine->NewPhase(hexes, routs, arrivals, releases);
    EXPECT_GT(_engine->ToPlan().Count(), 0);
    // Priming keeps the existing orders.
    EXPECT_EQ(_engine->Orders().Orders(_side).Count(), orders);
}

TEST_F(ControlFile, FogSideGetsAnEmptyPhaseReport)
{
    _engine->SetAutomaticFOW(_side);
    List<HexCoord> hexes;
    List<HexCoord> routs;
    List<Arrival> arrivals;
    List<int> releases;
    EXPECT_EQ(_engine->NewPhase(hexes, routs, arrivals, releases), "");
}

// ---- the battle file

class ControlSaved : public ControlFile
{
protected:
    // Side 0 under commander control with two leaders, side 1 automatic with fog of war, the
    // planning stopped at the order handed to the player when side 0 moves.
    void SetUp() override
    {
        ControlFile::SetUp();
        List<::Item *> leaders;
        leaders.Append(ItemAt("1.1"));
        leaders.Append(ItemAt("1.2.1"));
        _engine->SetCommanderControl(0, leaders);
        _engine->SetAutomaticFOW(1);
        Order order;
        List<Order> list;
        // When side 0 is to move, planning stops at an order for a picked leader. That order is
        // not placed here, so it stays in the queue and is saved with it.
        _handed_out = _engine->PlanOrders(order, list);
        // Puts the cursor on an order, so the saved text has a position to bring back.
        _engine->FirstOrder();
        _text = WriteText(*_engine);
        // The file ends with side 0's line, its two leader lines, side 1's line, the queue count
        // and one line for each queued order. With 100 lines and one queued order, the count is at
        // index 98, side 1 at 97, and side 0 at 97 - 1 - 2 = 94.
        _lines = Lines(_text);
        // From the end: queue, side 1, side 0.
        _queue_line = _lines.size() - 1 - static_cast<size_t>(_engine->ToPlan().Count());
        _side1_line = _queue_line - 1;
        _side0_line = _side1_line - 1 - 2;
    }

    bool _handed_out = false;
    std::string _text;
    std::vector<std::string> _lines;
    // Indexes into _lines; they hold for the two leaders picked in SetUp.
    size_t _queue_line = 0;
    size_t _side1_line = 0;
    size_t _side0_line = 0;
};

TEST_F(ControlSaved, WriteReadWriteKeepsModesLeadersCursorAndQueue)
{
    // A side's line holds its mode, fog flag and number of leaders, and the leaders follow one to
    // a line.
    EXPECT_EQ(_lines[_side0_line], "1 0 2");
    EXPECT_EQ(_lines[_side0_line + 1], "    1.1");
    EXPECT_EQ(_lines[_side0_line + 2], "    1.2.1");
    EXPECT_EQ(_lines[_side1_line], "2 1 0");
    EXPECT_EQ(_lines[_queue_line], std::to_string(_engine->ToPlan().Count()));
    if (_side == 0) {
        EXPECT_TRUE(_handed_out);
        EXPECT_EQ(_engine->ToPlan().Count(), 1);
    }

    Control again;
    ASSERT_TRUE(ReadText(again, _text)) << Boxes();
    EXPECT_EQ(WriteText(again), _text);
    EXPECT_EQ(again.SideAIMode(0), 1);
    EXPECT_EQ(again.SideAIMode(1), 2);
    EXPECT_FALSE(again.HasFogOfWar(0));
    EXPECT_TRUE(again.HasFogOfWar(1));
    // Each engine has its own items, so the expected pointers are looked up in the engine that did
    // the reading.
    EXPECT_EQ(Leaders(again, 0), (std::vector<const ::Item *>{again._ob.FindItem("1.1"),
                                                              again._ob.FindItem("1.2.1")}));
    EXPECT_TRUE(Leaders(again, 1).empty());
    EXPECT_EQ(again.ToPlan().Count(), _engine->ToPlan().Count());
    // Orders are separate objects in the two engines, so the cursors are compared by position in
    // the list.
    const int position = _engine->Orders().Orders(_side).Position(_engine->CurrentOrder());
    EXPECT_EQ(again.Orders().Orders(_side).Position(again.CurrentOrder()), position);
    EXPECT_EQ(again.CurrentHex(), _engine->CurrentHex());
    // Set for side 0 as well, though it has picked leaders: this flag follows a mode other than
    // manual, unlike IsAISide.
    EXPECT_TRUE(_isai[0]);
    EXPECT_TRUE(_isai[1]);
}

TEST_F(ControlSaved, AnyNonZeroFogReadsAsFogAndTestModeMakesBothSidesComputerRun)
{
    // Manual mode, fog 7, no leaders: the fog is kept even for a side played by hand.
    _lines[_side1_line] = "0 7 0";
    Control again;
    ASSERT_TRUE(ReadText(again, Join(_lines)));
    EXPECT_TRUE(again.HasFogOfWar(1));
    EXPECT_EQ(again.SideAIMode(1), 0);
    EXPECT_FALSE(_isai[1]);
    // The flag is looked at during the read, so the same text must be read again to see its
    // effect.
    _in_test = true;
    ASSERT_TRUE(ReadText(again, Join(_lines)));
    EXPECT_TRUE(_isai[0]);
    EXPECT_TRUE(_isai[1]);
}

TEST_F(ControlSaved, CursorZeroReadsBackWithoutCurrentOrder)
{
    // With no orders left there is no current order, and the cursor must come back as none, with
    // no current hex.
    _engine->ClearAllOrders();
    const std::string text = WriteText(*_engine);
    Control again;
    ASSERT_TRUE(ReadText(again, text));
    EXPECT_EQ(again.CurrentOrder(), nullptr);
    EXPECT_TRUE(again.CurrentHex().IsNone());
    EXPECT_EQ(WriteText(again), text);
}

TEST_F(ControlSaved, LeaderWordNamingNoItemIsAnEmptyEntry)
{
    _lines[_side0_line + 2] = "    9.9.9";
    Control again;
    // Cleared first, so the check below speaks for this read alone.
    _read_error = false;
    ASSERT_TRUE(ReadText(again, Join(_lines)));
    EXPECT_FALSE(_read_error);
    EXPECT_EQ(Leaders(again, 0), (std::vector<const ::Item *>{again._ob.FindItem("1.1"), nullptr}));
    // The empty entry still makes the side one the player commands in part.
    _lines[_side0_line + 1] = "    " + std::string(255, 'x');
    // A word of 255 characters is still accepted; one of 256 makes the read fail, as the
    // failed-read cases below show.
    ASSERT_TRUE(ReadText(again, Join(_lines)));
    EXPECT_EQ(Leaders(again, 0), (std::vector<const ::Item *>{nullptr, nullptr}));
    EXPECT_FALSE(again.IsAISide(0));
    EXPECT_EQ(again.SideAIMode(0), 1);
}

// The well-formed twin of the bad queue lines below reads and queues its order.
TEST_F(ControlSaved, QueuedOrderLineReads)
{
    // Everything before the queue count, so the test can append a queue of its own: a count of 1,
    // then an order line that opens with the formation's path and has the objective's column and
    // row as its third and fourth fields.
    const std::vector<std::string> head(_lines.begin(),
                                        _lines.begin() + static_cast<long>(_queue_line));
    Control again;
    ASSERT_TRUE(ReadText(again, Join(head) + "1\n1 1 3 3 -1 -1 -1 -1 0 0 0 0 0 0 0 0 4 -1 -1 0\n"));
    ASSERT_EQ(again.ToPlan().Count(), 1);
    EXPECT_EQ(again.ToPlan().Head()->_value._formation, again._ob.FindItem("1"));
    EXPECT_EQ(again.ToPlan().Head()->_value._objective, HexCoord(3, 3));
}

// Whatever fails, the engine is left empty and played by hand, never half loaded.
TEST_F(ControlSaved, FailedReadLeavesAClearEngine)
{
    // Works on a copy of the lines, so each case differs from the good text in its own place
    // alone.
    const auto replaced = [this](size_t line, const std::string &text) {
        std::vector<std::string> lines = _lines;
        lines[line] = text;
        return Join(lines);
    };
    // Keeps the lines before the given index; the line at the index is dropped too.
    const auto cut = [this](size_t line) {
        return Join(
            std::vector<std::string>(_lines.begin(), _lines.begin() + static_cast<long>(line)));
    };
    const struct
    {
        const char *name;
        std::string text;
    } cases[] = {
        {"cut before side 1", cut(_side1_line)},
        {"cut before the queue", cut(_queue_line)},
        {"leader word of 256 characters",
         replaced(_side0_line + 1, "    " + std::string(256, '1'))},
        {"unknown mode", replaced(_side0_line, "5 0 2")},
        {"negative leader count", replaced(_side1_line, "2 1 -1")},
        {"queue count not a number", replaced(_queue_line, "x")},
        {"queue longer than its lines", replaced(_queue_line, "9")},
        {"queued order of an unknown formation",
         cut(_queue_line) + "1\n9.9 1 3 3 -1 -1 -1 -1 0 0 0 0 0 0 0 0 4 -1 -1 0\n"},
        {"queued order without a formation",
         cut(_queue_line) + "1\n0 1 3 3 -1 -1 -1 -1 0 0 0 0 0 0 0 0 4 -1 -1 0\n"},
        {"queued order off the map",
         cut(_queue_line) + "1\n1 1 999 3 -1 -1 -1 -1 0 0 0 0 0 0 0 0 4 -1 -1 0\n"},
    };
    for (const auto &c : cases) {
        Control again;
        // A good battle is loaded first, so the failed read has modes, fog, leaders and units to
        // clear away.
        ASSERT_TRUE(ReadText(again, _text)) << c.name;
        _read_error = false;
        EXPECT_FALSE(ReadText(again, c.text)) << c.name;
        EXPECT_TRUE(_read_error) << c.name;
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(again.SideAIMode(side), 0) << c.name;
            EXPECT_FALSE(again.HasFogOfWar(side)) << c.name;
            EXPECT_TRUE(Leaders(again, side).empty()) << c.name;
            EXPECT_EQ(again.Orders().Orders(side).Count(), 0) << c.name;
            EXPECT_FALSE(_isai[side]) << c.name;
        }
        EXPECT_EQ(again.ToPlan().Count(), 0) << c.name;
        EXPECT_EQ(again.CurrentOrder(), nullptr) << c.name;
        EXPECT_TRUE(MapIsEmpty(again)) << c.name;
        // The engine reads a good battle again afterwards.
        EXPECT_TRUE(ReadText(again, _text)) << c.name;
        EXPECT_EQ(WriteText(again), _text) << c.name;
    }
}

} // namespace

// Within a phase the orders keep the commander as it stood at the phase start; a battle saved
// after the commander turned must read back with the orders it was saved with.
TEST_F(ControlFile, OrdersReadBackAsSavedAfterTheirCommanderTurned)
{
    const int automatic = AI::ModeAutomatic;
    // Starts the fixture's engine anew with the computer on both sides, so planning gives the side
    // to move orders of its own.
    ASSERT_TRUE(Start(*_engine, automatic, automatic)) << Boxes();
    PlanAll();
    // The first order of the side to move whose commander stands on the map.
    const Order *order = nullptr;
    for (const auto *n = _engine->Orders().Orders(_side).Head(); n != nullptr; n = n->_next)
        if (order == nullptr && !n->_value._commander_hex.IsNone()) order = &n->_value;
    ASSERT_NE(order, nullptr);
    const HexCoord hex = order->_commander_hex;
    // The order holds its own copy of the commander. The counter on the map is a different object,
    // found by the item they share, and it alone is turned below.
    Counter *commander = nullptr;
    for (auto *n = _engine->_units[hex._x][hex._y].Head(); n != nullptr; n = n->_next)
        if (n->_value._item == order->_commander._item) commander = &n->_value;
    ASSERT_NE(commander, nullptr);
    // Copied before the turn, as the value that the order must still show after reading.
    const DirectionSet saved_facing = order->_commander._facing;
    commander->_facing = saved_facing.Opposite();
    commander->_position = saved_facing.Opposite();

    const std::string text = WriteText(*_engine);
    Control again;
    ASSERT_TRUE(ReadText(again, text)) << Boxes();
    EXPECT_EQ(WriteText(again), text);
    // Pointers do not carry over between engines, so the order is matched by its formation's path,
    // looked up in the second engine.
    const Order *read = nullptr;
    for (const auto *n = again.Orders().Orders(_side).Head(); n != nullptr; n = n->_next)
        if (n->_value._formation == again._ob.FindItem(_engine->_ob.PathOf(order->_formation).Text()))
            read = &n->_value;
    ASSERT_NE(read, nullptr);
    // The order must keep the facing it was saved with, not take that of the turned counter on the
    // map.
    EXPECT_EQ(read->_commander._facing, saved_facing);
}
