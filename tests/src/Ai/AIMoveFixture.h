#pragma once
// A small battle for the computer opponent's movement tests: a Clear map tall enough to put the
// enemy at any distance up to 14 along one column, the order of battle of the rules-layer tests
// and a parameter table with allowances, costs and the time of day set.

#include "src/Ai/AIMove.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

// The step engine with its protected state reachable from the tests.
class StepEngine : public AIMove
{
public:
    void SetCursor(HexCoord hex) { _current_hex = hex; }
    void SetInPosition(bool in_position) { _in_position = in_position; }
    void SetUnitActions(const Item *item, int count) { _unit_actions[item] = count; }
    void SetOrderActions(const Item *formation, int count) { _order_actions[formation] = count; }
    [[nodiscard]] bool InPositionNow() const { return _in_position; }
};

class MoveWorld : public ::testing::Test
{
protected:
    static constexpr int Width = 12;
    static constexpr int Height = 24;
    // Where the tests put the acting units; the enemy stands straight up from it.
    static constexpr int HomeX = 4;
    static constexpr int HomeY = 16;
    static constexpr int NoonHour = 12;
    static constexpr int MidnightHour = 0;

    // A fresh engine each time, so that a test may start over.
    void SetUp() override
    {
        _engine = std::make_unique<StepEngine>();
        std::istringstream in(WorldOB);
        _read_error = false;
        ASSERT_TRUE(_engine->_ob.Read(in));
        _engine->Resize(Width, Height);
        _engine->AllocateGrids();
        _engine->AllocateTrail();
        _engine->SetSide(0);
        _engine->SetPhase(0);
        _engine->SetTurn(1);
        _engine->SetLastTurn(10);
        _engine->_options = 0;
        _engine->_artillery_ammo = {100, 100};
        Pdata &p = _engine->_pdata;
        UseWorldMoveRules(p);
        p._bridge_maximum = 8;
        p._dawn_hour = 6;
        p._dawn_minute = 0;
        p._night_hour = 19;
        p._night_minute = 0;
        SetHour(NoonHour);
    }

    void SetHour(int hour)
    {
        Date date = _engine->GetDate();
        date._hour = hour;
        date._minute = 0;
        _engine->SetDate(date);
    }

    // The weapon reaches exactly that far.
    void SetWeaponRange(char code, int range)
    {
        Pdata &p = _engine->_pdata;
        const size_t row = static_cast<size_t>(code - 'A') * Pdata::MaxRange;
        for (int r = 0; r < Pdata::MaxRange; ++r)
            p._weapon_fire[row + r] = r < range ? 1.0 : 0.0;
    }

    Item *Find(const char *path) { return _engine->_ob.FindItem(path); }

    // A counter of the item at the bottom of the hex's stack.
    Counter &Place(const char *path, int x, int y, DirectionSet facing = DirectionUp,
                   unsigned flags = 0)
    {
        Counter counter(Find(path));
        counter._facing = facing;
        counter._flags |= flags;
        _engine->AddUnit(counter, x, y);
        return _engine->_units[x][y].Get(0)->_value;
    }

    Counter &At(int x, int y, int position) { return _engine->_units[x][y].Get(position)->_value; }

    // The 8th Georgia that many hexes straight up from the home hex, and the distances.
    void PlaceEnemy(int distance)
    {
        Place("2.3", HomeX, HomeY - distance, DirectionDown);
        _engine->ComputeEnemyDistances();
    }

    // An order of the formation over the home hex.
    void AddOrder(const char *path, int type, HexCoord objective = HexCoord(), int sequence = 0)
    {
        Order order(Find(path), type, objective._x, objective._y, HomeX, HomeX, HomeY, HomeY,
                    Counter(), -1, -1, 0);
        order._sequence = sequence;
        ASSERT_TRUE(_engine->Orders().AppendOrder(order, 0));
        _engine->FirstOrder();
    }

    std::string Step()
    {
        String text;
        _hexes.Clear();
        const String report = _engine->MoveAI(text, _hexes);
        EXPECT_EQ(std::string(text.Text()), std::string(report.Text()));
        return report.Text();
    }

    static std::string HexText(int x, int y)
    {
        return " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }

    std::unique_ptr<StepEngine> _engine;
    List<HexCoord> _hexes;
};
