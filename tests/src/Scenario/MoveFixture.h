#pragma once
// A small battle built in code for the movement tests: an 8 x 8 map of Clear hexes, a parameter
// table whose costs tell the mover classes and the road rate apart, and helpers that put units,
// leaders, guns, wagons and gunboats on the map.

#include "src/Scenario/Move.h"
#include "tests/src/Scenario/CodedBattle.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <vector>

class TestBattle : public CodedBattle<Move>
{
public:
    TestBattle()
    {
        Resize(8, 8);
        AllocateGrids();
        AllocateTrail();
        SetSide(0);
        SetPhase(0);
        _options = 0;
        Pdata &p = _pdata;
        p._allowance = {6, 12, 8, 10};
        for (int c = 0; c < MoverClassCount; ++c) {
            p._terrain_cost[c] = {0, 2, 0, 3, 2, 4, 2, 2, 3};
            // Trail, Road, Pike, Rail, Stream, Creek, Fence, Stone, Embank, Cut
            p._hexside_cost[c] = {1, 1, 1, 1, 2, 3, 1, 2, 4, 4};
            p._elevation_cost[c] = 3;
        }
        p._facing_cost = {1, 1, 2};
        p._about_face_cost = {2, 2, 3};
        p._formation_cost = {2, 2, 3};
        p._rear_move = 1;
        p._max_stacking = 3000;
        p._max_counters = 6;
        p._strength_point = 25;
        p._breastworks_building = 10;
        p._trench_construction = 10;
        p._skirmisher_cost = 3;
        p._terrain_flags = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        _artillery_ammo = {100, 100};
    }

    // The distance to the nearest hex of the side showing units, 0 when there is none in range.
    int NearestSeenUnitDistance(int x, int y, int side, int range) const override
    {
        int best = 0;
        for (int i = 0; i < Width(); ++i) {
            for (int j = 0; j < Height(); ++j) {
                const int d = HexDistance(x, y, i, j);
                if (d == 0 || d > range || HexSide(i, j) != side) continue;
                if (best == 0 || d < best) best = d;
            }
        }
        return best;
    }

    Item *NewWagon(int side, int supplies)
    {
        auto item = std::make_unique<SupplyType>(side, nullptr, false);
        item->_supplies = supplies;
        item->_name = Name("Wagon");
        return Keep(std::move(item));
    }

    Item *NewGunboat(int side)
    {
        auto item = std::make_unique<Gunboat>(side, nullptr, 1);
        item->_strength = 4;
        item->_name = Name("Boat");
        return Keep(std::move(item));
    }

    // Adds a counter for the item at (x, y) and returns it as it stands in the stack.
    Counter &Place(Item *item, int x, int y, int facing = DirectionUp, unsigned flags = 0)
    {
        Counter counter(item);
        counter._facing = facing;
        counter._flags |= flags;
        AddUnit(counter, x, y);
        return *Find(item);
    }

    Counter &Infantry(int side, int x, int y, int strength = 500, int facing = DirectionUp,
                      unsigned flags = 0)
    {
        return Place(NewUnit(side, ArmInfantry, strength), x, y, facing, flags);
    }

    Counter *Find(const Item *item)
    {
        for (int x = 0; x < Width(); ++x) {
            for (int y = 0; y < Height(); ++y) {
                for (HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next) {
                    if (n->_value._item == item) return &n->_value;
                }
            }
        }
        return nullptr;
    }

    int Position(int x, int y, const Item *item) const
    {
        int p = 1;
        for (HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next, ++p) {
            if (n->_value._item == item) return p;
        }
        return 0;
    }

    std::string Written() const
    {
        std::ostringstream out;
        EXPECT_TRUE(Write(out));
        return out.str();
    }

    // Where every counter of the order of battle stands, by item: hexes, dead and exited lists.
    std::map<const Item *, int> Places() const
    {
        std::map<const Item *, int> places;
        for (int x = 0; x < Width(); ++x) {
            for (int y = 0; y < Height(); ++y) {
                for (HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next)
                    ++places[n->_value._item];
            }
        }
        for (HexStack::Node *n = _dead.Head(); n != nullptr; n = n->_next)
            ++places[n->_value._item];
        for (HexStack::Node *n = _exited.Head(); n != nullptr; n = n->_next)
            ++places[n->_value._item];
        for (const ListNode<Fallen> *n = _fallen.Head(); n != nullptr; n = n->_next)
            ++places[n->_value._leader._item];
        return places;
    }
};
