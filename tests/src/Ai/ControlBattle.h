#pragma once
// A Clear map with a hand-made order of battle for the tests of the computer opponent's planner:
// formations nest as in a real order of battle (children owned by their parent), commanders are
// their formation's first child, and objectives are set per hex. Side 0 moves in the movement
// phase; command distances are 4 (brigade) and 6 (division) for side 0, 3 and 5 for side 1.

#include "src/Ai/Control.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

class ControlBattle : public Control
{
public:
    ControlBattle(int width, int height)
    {
        Resize(width, height);
        AllocateGrids();
        AllocateTrail();
        if constexpr (requires { AllocateSpotting(); }) AllocateSpotting();
        ComputeEnemyDistances();
        SetSide(0);
        SetPhase(0);
        _options = 0;
        _aidata.SetDefaults();
        _pdata._command_distance[0] = {4, 3};
        _pdata._command_distance[1] = {6, 5};
        _pdata._command_distance[2] = {8, 8};
        _pdata._command_distance[3] = {10, 10};
    }

    CompoundItem *NewFormation(int side, int echelon, CompoundItem *parent = nullptr)
    {
        auto item = std::make_unique<CompoundItem>(side, echelon, parent, false);
        item->_name = Name("Formation");
        return static_cast<CompoundItem *>(Keep(std::move(item), parent));
    }

    Item *NewUnit(int side, CompoundItem *parent, int arm = ArmInfantry, int strength = 400)
    {
        auto item = std::make_unique<UnitItem>(side, parent, false);
        item->_arm = arm;
        item->_strength = strength;
        item->_weapon = arm == ArmInfantry || arm == ArmCavalry ? 'R' : 'N';
        item->_name = Name("Unit");
        return Keep(std::move(item), parent);
    }

    // The formation's commander: its first child.
    Item *NewCommander(int side, CompoundItem *parent)
    {
        auto item = std::make_unique<Leader>(side, parent);
        item->_command = 3;
        item->_name = Name("General");
        Item *raw = item.get();
        parent->_children.insert(parent->_children.begin(), std::move(item));
        return raw;
    }

    Counter &Place(Item *item, int x, int y, unsigned flags = 0, int strength = -1)
    {
        Counter counter(item);
        counter._flags |= flags;
        if (strength >= 0) counter._strength = strength;
        AddUnit(counter, x, y);
        return _units[x][y].Head()->_last->_value;
    }

    // A brigade of the side with one infantry unit of the given strength at (x, y).
    CompoundItem *Brigade(int side, CompoundItem *parent, int x, int y, int strength = 400)
    {
        CompoundItem *brigade = NewFormation(side, ItemBrigade, parent);
        Place(NewUnit(side, brigade, ArmInfantry, strength), x, y);
        return brigade;
    }

    void SetObjective(int x, int y, int owner, int value)
    {
        Objective &objective = _objectives[x][y];
        objective._owner = owner;
        objective._value = {value, value};
    }

    void SetTerrainAt(int x, int y, int terrain) { SetTerrain(x, y, terrain); }

    Order OrderOf(const Item *formation) const
    {
        const Order *order = _orderset.FindOrder(formation);
        EXPECT_NE(order, nullptr);
        return order == nullptr ? Order() : *order;
    }

    void AddOrder(const Order &order, int side) { ASSERT_TRUE(_orderset.AppendOrder(order, side)); }

    void Queue(const Order &order) { _to_plan.Append(order); }

    List<Goal> &GoalList() { return _goals; }

private:
    String Name(const char *stem)
    {
        std::ostringstream text;
        text << stem << ' ' << ++_names;
        return String(text.str());
    }

    Item *Keep(std::unique_ptr<Item> item, CompoundItem *parent)
    {
        Item *raw = item.get();
        if (parent != nullptr)
            parent->_children.push_back(std::move(item));
        else
            _ob._items.push_back(std::move(item));
        return raw;
    }

    int _names = 0;
};

// The entries of an order list, in order.
inline std::vector<Order> Orders(const List<Order> &list)
{
    std::vector<Order> orders;
    for (const auto *n = list.Head(); n != nullptr; n = n->_next)
        orders.push_back(n->_value);
    return orders;
}

// The order of the formation in a list; a default order when none.
inline Order Find(const List<Order> &list, const Item *formation)
{
    for (const auto *n = list.Head(); n != nullptr; n = n->_next) {
        if (n->_value._formation == formation) return n->_value;
    }
    ADD_FAILURE() << "no order for the formation";
    return Order();
}
