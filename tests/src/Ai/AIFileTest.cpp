/*
 * Round-trips the order lists and the cursor, meaning the current order and its hex, through text.
 * The fixture loads a scenario and gives each side one order, and a test calls FirstOrder when it
 * needs the cursor set. The written text ends with the cursor line, so the failure cases keep
 * everything before it, swap in another last line and read the result into a fresh engine. The
 * last test covers the trace log instead, comparing the whole log with one expected line.
 */
#include "common/addons/lib/CountingStreamBuffer.h"
#include "src/Ai/AI.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::string WriteText(const AI &engine)
{
    std::ostringstream out;
    EXPECT_TRUE(engine.Write(out));
    return out.str();
}

// Hands back the result of Read instead of asserting it, since some tests expect the read to fail.
bool ReadText(AI &engine, const std::string &text)
{
    std::istringstream stream(text);
    // The three streams are chained: in reads through counted, which reads through the buffer of
    // stream. All of them must live until Read returns.
    CountingStreamBuffer counted(stream.rdbuf());
    std::istream in(&counted);
    return engine.Read(in, false);
}

class AIFile : public UnitsHome
{
protected:
    // The sample scenario with one order per side, each over the hex of a unit of a formation.
    void SetUp() override
    {
        UnitsHome::SetUp();
        ASSERT_TRUE(_engine.ReadScenarioFile("main.scn")) << Boxes();
        for (int side = 0; side < 2; ++side) {
            HexCoord hex;
            Item *formation = FormationOnMap(side, hex);
            ASSERT_NE(formation, nullptr) << side;
            // The four values after the hex repeat its column and row, so the order covers that
            // single hex and the tests can predict CurrentHex.
            Order order(formation, side == 0 ? OrderAttack : OrderDefend, hex._x, hex._y, hex._x,
                        hex._x, hex._y, hex._y, Counter(), -1, -1, 0);
            ASSERT_TRUE(_engine.Orders().AppendOrder(order, side));
            _hexes[side] = hex;
        }
    }

    // Scans column by column and returns the formation of the first unit that belongs to the side
    // and has no order yet. The hex is set only on success; otherwise the result is null.
    Item *FormationOnMap(int side, HexCoord &hex) const
    {
        for (int x = 0; x < _engine.Width(); ++x) {
            for (int y = 0; y < _engine.Height(); ++y) {
                for (auto *n = _engine._units[x][y].Head(); n != nullptr; n = n->_next) {
                    Item *formation = n->_value.Formation();
                    if (formation != nullptr && formation->_side == side &&
                        _engine.Orders().FindOrder(formation) == nullptr) {
                        hex = HexCoord(x, y);
                        return formation;
                    }
                }
            }
        }
        return nullptr;
    }

    AI _engine;
    HexCoord _hexes[2];
};

TEST_F(AIFile, OrdersAndCursorSurviveWriteAndRead)
{
    _engine.FirstOrder();
    ASSERT_NE(_engine.CurrentOrder(), nullptr);
    const int side = _engine.CurrentSide();
    EXPECT_EQ(_engine.CurrentHex(), _hexes[side]);
    const std::string first = WriteText(_engine);
    // The cursor line: first order of the side to move, and its hex.
    const std::string cursor =
        "1 " + std::to_string(_hexes[side]._x) + ' ' + std::to_string(_hexes[side]._y) + '\n';
    // Without this check a shorter text would make the unsigned subtraction below wrap around.
    ASSERT_GE(first.size(), cursor.size());
    EXPECT_EQ(first.substr(first.size() - cursor.size()), cursor);

    AI again;
    ASSERT_TRUE(ReadText(again, first)) << Boxes();
    EXPECT_EQ(again.Orders().Orders(0).Count(), 1);
    EXPECT_EQ(again.Orders().Orders(1).Count(), 1);
    ASSERT_NE(again.CurrentOrder(), nullptr);
    // Compares pointers: the restored cursor must point into the new engine's own list.
    EXPECT_EQ(again.CurrentOrder(), again.Orders().Orders(side).Head());
    EXPECT_EQ(again.CurrentHex(), _hexes[side]);
    EXPECT_EQ(WriteText(again), first);
}

TEST_F(AIFile, NoCursorIsWrittenAsZero)
{
    _engine.ClearAllOrders();
    const std::string text = WriteText(_engine);
    // The tail is 12 characters: four for the two zero lines and eight for the cursor line, where
    // order 0 and hex -1 -1 stand for none.
    EXPECT_EQ(text.substr(text.size() - 12), "0\n0\n0 -1 -1\n");
    AI again;
    ASSERT_TRUE(ReadText(again, text));
    EXPECT_EQ(again.CurrentOrder(), nullptr);
    EXPECT_TRUE(again.CurrentHex().IsNone());
}

// A bad cursor line fails the read and leaves no orders behind.
TEST_F(AIFile, BadCursorLeavesNoOrders)
{
    _engine.FirstOrder();
    const std::string good = WriteText(_engine);
    // The search starts before the final newline, so it finds the one ending the previous line. In
    // "0\n0\n0 -1 -1\n" it starts at 10, finds 3, and the cursor line begins at 4.
    const size_t line = good.rfind('\n', good.size() - 2) + 1;
    const std::string body = good.substr(0, line);
    // In turn: a column off the map, a negative order number, coordinates that are not numbers,
    // and no cursor line at all.
    const std::string bad_lines[] = {"1 999 0\n", "-1 -1 -1\n", "1 x y\n", ""};
    for (const std::string &bad : bad_lines) {
        AI again;
        EXPECT_FALSE(ReadText(again, body + bad)) << bad;
        EXPECT_EQ(again.Orders().Orders(0).Count(), 0) << bad;
        EXPECT_EQ(again.Orders().Orders(1).Count(), 0) << bad;
        EXPECT_EQ(again.CurrentOrder(), nullptr) << bad;
    }
}

// A cursor past the end of the list is no order.
TEST_F(AIFile, CursorPastTheListIsNoOrder)
{
    _engine.FirstOrder();
    const std::string good = WriteText(_engine);
    const size_t line = good.rfind('\n', good.size() - 2) + 1;
    AI again;
    // Each list holds one order, so 5 is past the end. The read still succeeds, but the hex 0 0 is
    // dropped along with the order.
    ASSERT_TRUE(ReadText(again, good.substr(0, line) + "5 0 0\n"));
    EXPECT_EQ(again.CurrentOrder(), nullptr);
    EXPECT_TRUE(again.CurrentHex().IsNone());
    EXPECT_EQ(again.CurrentScanOrder(), 0);
}

// One line per traced order in the computer opponent's log, only at a log level above 0.
TEST_F(AIFile, TraceWritesOneLineToTheAiLog)
{
    CompoundItem brigade(0, ItemBrigade, nullptr, false);
    brigade._name = String("Iron Brigade");
    Order order(&brigade, OrderAttack, 3, 4, 3, 3, 4, 4, Counter(), -1, -1, OrderWeak);
    order._mode = OrderModeScript;
    order._sequence = 2;
    Objective &objective = _engine._objectives[3][4];
    objective._owner = 1;
    objective._value = {7, 0};
    _engine.GetDate()._hour = 9;
    _engine.GetDate()._minute = 5;
    // Traced at the level found on entry; the exact match at the end fails if this call writes a
    // line too.
    _engine.Trace("Prime", order);
    // The level lives outside the engine, so it is put back for the tests that follow.
    const int level = _ai_loglevel;
    _ai_loglevel = 1;
    _engine.Trace("SCR 1", order);
    _ai_loglevel = level;
    std::ifstream log(_home.Path() / "Logs" / "ai.log");
    std::stringstream text;
    text << log.rdbuf();
    // Numbers are padded with zeros: 9 and 5 give 09:05, the hex 003/004, the objective's 7 gives
    // 0007 and sequence 2 gives 002. The name is filled with blanks to 20 characters.
    EXPECT_EQ(text.str(), "09:05 SCR 1: U Brigade  (Iron Brigade        ): A  (S-) -01/-01 -> "
                          "003/004 O(0007) SCR (002)\n");
}

} // namespace
