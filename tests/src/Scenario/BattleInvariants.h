#pragma once
// The whole-engine invariants of a played battle, checked after every action by the headless
// players: every unit in exactly one place, leaders in at most one, nothing on Blocked ground,
// leaders' ratings and wagons' supplies in range, strength plus losses never growing, and the
// clock only moving forward.

#include "src/Base/Counter.h"
#include "src/Base/Date.h"
#include "src/Scenario/Scenario.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace battle_invariants {

// The movement layer's Turn command hides the clock's turn.
inline int TurnOf(const Scenario &engine)
{
    return static_cast<const Phase &>(engine).Turn();
}

// Where every unit and gunboat item stands, counted over the map and the off-map lists.
using Places = std::map<const Item *, int>;

inline bool IsFighter(const Counter &counter)
{
    if (counter._item == nullptr) return false;
    const int type = counter._item->Type();
    return type == ItemUnit || type == ItemGunboat;
}

// A leader of the order of battle; a replacement leader stands for a fallen one and shares his
// item, so it is left out.
inline bool IsOwnLeader(const Counter &counter)
{
    return counter.IsLeader() && !counter.Has(CounterReplacementLeader);
}

class Invariants
{
public:
    explicit Invariants(const Scenario &engine)
        : _engine(engine)
    {}

    // Records the starting strength totals and places.
    void Start()
    {
        _totals = Totals();
        _places = CountPlaces();
        _date = _engine.GetDate();
        _turn = TurnOf(_engine);
    }

    // Checks every invariant after one action; `what` names the action in failures.
    void Check(const std::string &what)
    {
        SCOPED_TRACE(what);
        // Every unit is in exactly one place, and none came or went.
        const Places places = CountPlaces();
        for (const auto &[item, count] : places)
            EXPECT_EQ(count, 1) << item->_name.Str() << " stands in " << count << " places";
        // A leader is in one place at most: a fallen one is in none.
        for (const auto &[item, count] : _leaders)
            EXPECT_LE(count, 1) << item->_name.Str() << " stands in " << count << " places";
        EXPECT_EQ(places.size(), _places.size());
        CheckLeadersAndWagons();
        // Nothing on Blocked terrain.
        for (int x = 0; x < _engine.Width(); ++x) {
            for (int y = 0; y < _engine.Height(); ++y) {
                if (!_engine._units[x][y].IsEmpty()) {
                    EXPECT_NE(_engine.Terrain(x, y), TerrainBlocked) << x << "," << y;
                }
            }
        }
        // Strength plus recorded losses never grows.
        const std::array<long, 2> totals = Totals();
        for (int side = 0; side < 2; ++side)
            EXPECT_LE(totals[side], _totals[side]) << "side " << side;
        _totals = totals;
        // The clock only moves forward.
        EXPECT_TRUE(DateNotAfter(_date, _engine.GetDate()));
        EXPECT_GE(TurnOf(_engine), _turn);
        _date = _engine.GetDate();
        _turn = TurnOf(_engine);
    }

private:
    // A leader's strength holds his effective command rating; a wagon's its supply points, which
    // only run down to nothing.
    void CheckLeadersAndWagons() const
    {
        for (int x = 0; x < _engine.Width(); ++x) {
            for (int y = 0; y < _engine.Height(); ++y) {
                for (const auto *node = _engine._units[x][y].Head(); node != nullptr;
                     node = node->_next) {
                    const Counter &counter = node->_value;
                    if (counter.IsLeader()) {
                        EXPECT_GE(counter._strength, 0) << counter.Name().Str();
                        EXPECT_LE(counter._strength, MaxCommandRating) << counter.Name().Str();
                    } else if (counter._item != nullptr && counter._item->Type() == ItemSupply) {
                        EXPECT_GE(counter._strength, 0) << x << "," << y;
                    }
                }
            }
        }
    }

    void Add(Places &places, const List<Counter> &list) const
    {
        for (const auto *node = list.Head(); node != nullptr; node = node->_next) {
            if (IsFighter(node->_value))
                ++places[node->_value._item];
            else if (IsOwnLeader(node->_value))
                ++_leaders[node->_value._item];
        }
    }

    Places CountPlaces() const
    {
        _leaders.clear();
        Places places;
        for (int x = 0; x < _engine.Width(); ++x)
            for (int y = 0; y < _engine.Height(); ++y)
                Add(places, _engine._units[x][y]);
        Add(places, _engine._dead);
        Add(places, _engine._exited);
        for (const auto *entry = _engine._scheduled.Head(); entry != nullptr; entry = entry->_next)
            Add(places, entry->_value._units);
        for (const auto &arrived : _engine._arrived)
            for (const auto *entry = arrived.Head(); entry != nullptr; entry = entry->_next)
                Add(places, entry->_value._units);
        return places;
    }

    void Sum(std::array<long, 2> &totals, const List<Counter> &list) const
    {
        for (const auto *node = list.Head(); node != nullptr; node = node->_next) {
            const Counter &counter = node->_value;
            if (IsFighter(counter) && counter._item->_side >= 0 && counter._item->_side <= 1)
                totals[counter._item->_side] += counter._strength;
        }
    }

    // The dead are counted by the losses they were recorded with.
    std::array<long, 2> Totals() const
    {
        std::array<long, 2> totals{};
        for (int x = 0; x < _engine.Width(); ++x)
            for (int y = 0; y < _engine.Height(); ++y)
                Sum(totals, _engine._units[x][y]);
        Sum(totals, _engine._exited);
        for (const auto *entry = _engine._scheduled.Head(); entry != nullptr; entry = entry->_next)
            Sum(totals, entry->_value._units);
        for (const auto &arrived : _engine._arrived)
            for (const auto *entry = arrived.Head(); entry != nullptr; entry = entry->_next)
                Sum(totals, entry->_value._units);
        for (int side = 0; side < 2; ++side)
            totals[side] += _engine._lost_infantry[side] + _engine._lost_cavalry[side] +
                            _engine._lost_guns[side] + _engine._lost_spiked_guns[side] +
                            _engine._lost_gunboats[side];
        return totals;
    }

    const Scenario &_engine;
    std::array<long, 2> _totals{};
    Places _places;
    mutable Places _leaders;
    Date _date;
    int _turn = 0;
};

} // namespace battle_invariants
