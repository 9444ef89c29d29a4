#pragma once
// A small battle for the rules-layer tests: an 8 x 8 Clear map and an order of battle with a
// Union corps of two divisions and a Confederate brigade, counters placed by item path.

#include "src/Base/Counter.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Pdata.h"

#include <gtest/gtest.h>

#include <sstream>

// Union: 1 First Corps, 1.1 Gen. Rook (rating 3); 1.2 First Division, 1.2.1 Gen. Ash (2);
// 1.2.2 Iron Brigade, 1.2.2.1 Col. Cedar (2), 1.2.2.2 Maj. Spare (1), 1.2.2.3 19th Indiana (450),
// 1.2.2.4 Battery B (6 guns); 1.2.3 Second Brigade, 1.2.3.1 Col. Birch (3), 1.2.3.2 6th
// Wisconsin (380); 1.3 Second Division, 1.3.1 Gen. Oak (4); 1.3.2 Third Brigade, 1.3.2.1 Col. Elm
// (2), 1.3.2.2 2nd Michigan (500). 4 Union wagon (800).
// Confederate: 2 Horse Brigade, 2.1 Gen. Vale (2), 2.2 3rd Cavalry (400), 2.3 8th Georgia (300),
// 2.4 Horse Battery (4 guns); 3 River Gunboat (2 boats); 5 Rebel wagon (600).
inline const char *WorldOB = "3\n"
                             "Union C First Corps\n"
                             "\tBegin\n"
                             "\tL 3 3 0 Gen. Rook\n"
                             "\tD First Division\n"
                             "\t\tBegin\n"
                             "\t\tL 2 2 0 Gen. Ash\n"
                             "\t\tB Iron Brigade\n"
                             "\t\t\tBegin\n"
                             "\t\t\tL 2 2 0 Col. Cedar\n"
                             "\t\t\tL 1 1 0 Maj. Spare\n"
                             "\t\t\tU 450 3 I R 0 1 19th Indiana\n"
                             "\t\t\tU 6 3 A N 0 2 Battery B\n"
                             "\t\t\tEnd\n"
                             "\t\tB Second Brigade\n"
                             "\t\t\tBegin\n"
                             "\t\t\tL 3 2 0 Col. Birch\n"
                             "\t\t\tU 380 3 I R 0 1 6th Wisconsin\n"
                             "\t\t\tEnd\n"
                             "\t\tEnd\n"
                             "\tD Second Division\n"
                             "\t\tBegin\n"
                             "\t\tL 4 2 0 Gen. Oak\n"
                             "\t\tB Third Brigade\n"
                             "\t\t\tBegin\n"
                             "\t\t\tL 2 2 0 Col. Elm\n"
                             "\t\t\tU 500 3 I R 0 1 2nd Michigan\n"
                             "\t\t\tEnd\n"
                             "\t\tEnd\n"
                             "\tEnd\n"
                             "Confederate B Horse Brigade\n"
                             "\tBegin\n"
                             "\tL 2 2 0 Gen. Vale\n"
                             "\tU 400 3 C C 0 6 3rd Cavalry\n"
                             "\tU 300 3 I M 0 1 8th Georgia\n"
                             "\tU 4 3 H N 0 2 Horse Battery\n"
                             "\tEnd\n"
                             "Confederate G.2 10 3 ; 0 1 River Gunboat\n"
                             "Union S 800 0 Union Supply Wagon\n"
                             "Confederate S 600 0 Rebel Supply Wagon\n";

// The movement rules the worlds of the melee and computer-opponent tests share: allowances
// (infantry, cavalry, artillery, supply) 6, 12, 8 and 10; the same terrain, hexside and height
// costs for every class (Clear 2, Forest 3); 3000 men or 6 counters a hex; 100 men a strength
// point.
inline void UseWorldMoveRules(Pdata &p)
{
    p._allowance = {6, 12, 8, 10};
    for (int c = 0; c < MoverClassCount; ++c) {
        p._terrain_cost[static_cast<size_t>(c)] = {0, 2, 0, 3, 2, 4, 2, 2, 3};
        p._hexside_cost[static_cast<size_t>(c)] = {1, 1, 1, 1, 2, 3, 1, 2, 4, 4};
        p._elevation_cost[static_cast<size_t>(c)] = 3;
    }
    p._max_stacking = 3000;
    p._max_counters = 6;
    p._strength_point = 100;
}

template <class Engine>
class EngineWorld : public ::testing::Test
{
protected:
    static constexpr int Size = 8;

    void SetUp() override
    {
        std::istringstream in(WorldOB);
        _read_error = false;
        ASSERT_TRUE(_engine._ob.Read(in));
        _engine.Resize(Size, Size);
        _engine.AllocateGrids();
        // The layers' own grids follow the new map size, as after reading a scenario.
        if constexpr (requires { _engine.AllocateTrail(); }) _engine.AllocateTrail();
        _engine.SetSide(0);
        _engine.SetTurn(1);
        _engine.SetLastTurn(10);
    }

    Item *Find(const char *path) { return _engine._ob.FindItem(path); }

    // A counter of the item at the bottom of the hex's stack, facing as given.
    Counter &Place(const char *path, int x, int y, DirectionSet facing = DirectionUp,
                   unsigned flags = 0)
    {
        Counter counter(Find(path));
        counter._facing = facing;
        counter._flags |= flags;
        _engine.AddUnit(counter, x, y);
        return _engine._units[x][y].Get(0)->_value;
    }

    Counter &At(int x, int y, int position) { return _engine._units[x][y].Get(position)->_value; }
    int StackSize(int x, int y) const { return _engine._units[x][y].Count(); }

    Engine _engine;
};
