#pragma once
// The helpers of the battles built in code on a rules layer: units and leaders made for the order
// of battle (kept by it, named in turn), where an item's counter stands, a stack's size and
// hexside features on both sides.

#include "common/addons/lib/Auxiliary.h"
#include "src/Base/Counter.h"
#include "src/Base/Direction.h"

#include <memory>
#include <sstream>
#include <utility>

template <class Layer>
class CodedBattle : public Layer
{
public:
    Item *NewUnit(int side, int arm, int strength, CompoundItem *parent = nullptr)
    {
        auto item = std::make_unique<UnitItem>(side, parent, false);
        item->_arm = arm;
        item->_strength = strength;
        item->_weapon = arm == ArmInfantry || arm == ArmCavalry ? 'R' : 'N';
        item->_name = Name("Unit");
        return Keep(std::move(item));
    }

    Item *NewLeader(int side, CompoundItem *parent = nullptr)
    {
        auto item = std::make_unique<Leader>(side, parent);
        item->_command = 3;
        item->_name = Name("General");
        return Keep(std::move(item));
    }

    HexCoord Where(const Item *item) const
    {
        for (int x = 0; x < this->Width(); ++x) {
            for (int y = 0; y < this->Height(); ++y) {
                for (const HexStack::Node *n = this->_units[x][y].Head(); n != nullptr;
                     n = n->_next) {
                    if (n->_value._item == item) return HexCoord(x, y);
                }
            }
        }
        return HexCoord();
    }

    int StackSize(int x, int y) const { return this->_units[x][y].Count(); }

    // The hexsides of both hexes of a side carry the feature.
    void Feature(int x, int y, int direction, int layer)
    {
        this->SetFeatureMirrored(x, y, DirectionSet(direction), layer);
    }

protected:
    // "Unit 1", "General 2", ...: every item of the battle named apart.
    String Name(const char *stem)
    {
        std::ostringstream text;
        text << stem << ' ' << ++_names;
        return String(text.str());
    }

    // The order of battle keeps the item; the pointer stays good for the battle's life.
    Item *Keep(std::unique_ptr<Item> item)
    {
        Item *raw = item.get();
        this->_ob._items.push_back(std::move(item));
        return raw;
    }

private:
    int _names = 0;
};
