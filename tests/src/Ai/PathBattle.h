#pragma once
// A small battle for the path and column tests: a 10 x 10 map of Clear hexes, a parameter table
// whose costs tell the mover classes and the road rate apart, and helpers that put units, leaders
// and wagons of a brigade on the map.

#include "src/Ai/Column.h"
#include "tests/src/Scenario/CodedBattle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class PathBattle : public CodedBattle<Column>
{
public:
    static constexpr int Size = 10;

    PathBattle()
    {
        Resize(Size, Size);
        AllocateGrids();
        // The layers' own grids follow the new map size, as after reading a scenario.
        AllocateTrail();
        if constexpr (requires { AllocateSpotting(); }) AllocateSpotting();
        SetSide(0);
        SetPhase(0);
        _options = 0;
        Pdata &p = _pdata;
        // Infantry, cavalry, artillery, supply.
        p._allowance = {6, 12, 8, 10};
        // Blocked, Clear, Water, Forest, Orchard, Marsh, Town, Field, Rough: Clear costs 2 for
        // every class, Forest 3, Rough 7 (more than an infantry allowance).
        for (int c = 0; c < MoverClassCount; ++c) {
            p._terrain_cost[c] = {0, 2, 0, 3, 2, 4, 2, 2, 7};
            // Trail, Road, Pike, Rail, Stream, Creek, Fence, Stone, Embank, Cut
            p._hexside_cost[c] = {1, 1, 1, 1, 2, 3, 1, 2, 4, 4};
            p._elevation_cost[c] = 3;
        }
        p._max_stacking = 3000;
        p._max_counters = 6;
        p._terrain_flags = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        p._bridge_maximum = 8;
    }

    // A formation of the side, optionally inside another; kept by the order of battle.
    CompoundItem *NewFormation(int side, int echelon = ItemBrigade, CompoundItem *parent = nullptr)
    {
        auto item = std::make_unique<CompoundItem>(side, echelon, parent, false);
        item->_name = Name("Formation");
        return static_cast<CompoundItem *>(Keep(std::move(item)));
    }

    Item *NewWagon(int side)
    {
        auto item = std::make_unique<SupplyType>(side, nullptr, false);
        item->_supplies = 500;
        item->_name = Name("Wagon");
        Item *raw = Keep(std::move(item));
        _ob._supply[side] = raw;
        return raw;
    }

    // Adds a counter for the item at the bottom of the stack at (x, y).
    Counter &Place(Item *item, int x, int y, unsigned flags = 0, int facing = DirectionUp)
    {
        Counter counter(item);
        counter._facing = facing;
        counter._flags |= flags;
        AddUnit(counter, x, y);
        return _units[x][y].Head()->_last->_value;
    }

    Counter &Infantry(int x, int y, unsigned flags = 0, CompoundItem *brigade = nullptr)
    {
        return Place(NewUnit(0, ArmInfantry, 400, brigade), x, y, flags);
    }

    // A road from (x, y) through `steps` hexes in one direction.
    void Road(int x, int y, int direction, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            Feature(x, y, direction, LayerRoad);
            HexCoord next;
            if (!Neighbour(DirectionSet(direction), x, y, next)) return;
            x = next._x;
            y = next._y;
        }
    }
};

// The hexes of a path list, in order.
inline std::vector<HexCoord> Hexes(const List<HexCoord> &list)
{
    std::vector<HexCoord> hexes;
    for (const ListNode<HexCoord> *n = list.Head(); n != nullptr; n = n->_next)
        hexes.push_back(n->_value);
    return hexes;
}
