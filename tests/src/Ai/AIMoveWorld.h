#pragma once
// The small battle of the rules-layer tests under the computer opponent's movement layer: the
// cursor, march state and front band set by hand, the enemy distances computed after placing, and
// a reaction-fire hook that stands in for the user interface.

#include "common/addons/lib/Callbackk.h"
#include "src/Ai/AIMove.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Retreat.h"
#include "src/Scenario/TripFire.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class MoveEngine : public AIMove
{
public:
    void SetCursor(HexCoord hex, int scan_order = 0)
    {
        _current_hex = hex;
        _scan_order = scan_order;
    }
    void SetCurrentOrder(int side) { _current_order = _orderset.Orders(side).Head(); }
    void SetMarch(HexCoord waypoint, int follow_state, HexCoord follow_hex)
    {
        _waypoint = waypoint;
        _follow_state = follow_state;
        _follow_hex = follow_hex;
    }
    void SetObjective(HexCoord objective) { _objective = objective; }
    void SetInPosition(bool in_position) { _in_position = in_position; }
    void SetFront(int nearest, int farthest)
    {
        _front_nearest = nearest;
        _front_farthest = farthest;
    }
    void SetReport(const char *text) { _report = text; }
    // An exit objective of the side: a negative value every turn.
    void SetExit(HexCoord hex, int side)
    {
        Objective &objective = _objectives[hex._x][hex._y];
        objective._owner = side;
        objective._value = {-10, -10};
    }
    // The item's counter in the hex to the dead pile.
    void Kill(HexCoord hex, const Item *item)
    {
        for (auto *n = _units[hex._x][hex._y].Head(); n != nullptr; n = n->_next)
            if (n->_value._item == item) {
                RemoveToDead(hex._x, hex._y, n);
                return;
            }
    }
    // Every counter of the hex to the dead pile, as a fire that destroys the stack would.
    void Eliminate(HexCoord hex)
    {
        while (_units[hex._x][hex._y].Head() != nullptr)
            RemoveToDead(hex._x, hex._y, _units[hex._x][hex._y].Head());
    }
};

// The user interface's part: count the calls and resolve the pending shot, here by destroying the
// whole target stack when asked to.
class RecordingHook : public Callbackk
{
public:
    explicit RecordingHook(MoveEngine &engine)
        : _engine(engine)
    {}

    void operator()() override
    {
        ++_calls;
        _hexes.push_back(_engine._to);
        if (_destroy) _engine.Eliminate(_engine._to);
        // The shot has been dealt with: no fire is left pending.
        _engine._from = HexCoord();
    }

    MoveEngine &_engine;
    int _calls = 0;
    bool _destroy = false;
    std::vector<HexCoord> _hexes;
};

class AIMoveWorld : public EngineWorld<MoveEngine>
{
protected:
    void SetUp() override
    {
        EngineWorld<MoveEngine>::SetUp();
        _engine.AllocateSpotting();
        Pdata &p = _engine._pdata;
        UseWorldMoveRules(p);
        p._facing_cost = {1, 1, 2};
        p._about_face_cost = {2, 2, 3};
        p._formation_cost = {2, 2, 3};
        p._max_visibility = 20;
        p._terrain_flags = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int r = 0; r < 6; ++r) {
            p._weapon_fire[static_cast<size_t>('R' - 'A') * Pdata::MaxRange + r] = 1.0;
            p._weapon_fire[static_cast<size_t>('M' - 'A') * Pdata::MaxRange + r] = 1.0;
        }
        _engine._options = 0;
        _engine._test_mode = false;
        _engine._artillery_ammo = {100, 100};
        _engine.GetDate()._hour = 12;
        _engine.SetPhase(MovementPhase);
        _engine.SetAIMode(0, AI::ModeAutomatic);
        AIData &d = _engine.Data();
        d.SetDefaults();
        d._enemy_horizon = 20;
        d._contact_distance = 3;
        d._engagement_radius = 6;
        d._column_distance = 4;
        d._stacking_range = 2;
        d._wagon_distance = 3;
        _engine.SetFront(AI::FrontNone, AI::FrontNoneFarthest);
        SetRandomSeed(7);
        SetReactionShuffleSeed(7);
        SetChooserSeed(7);
    }

    void TearDown() override
    {
        _engine._hook = nullptr;
        SetReactionShuffleSeed(std::nullopt);
        SetChooserSeed(std::nullopt);
    }

    HexCoord Toward(HexCoord from, DirectionSet d) const
    {
        HexCoord n;
        EXPECT_TRUE(NeighbourHex(d, from._x, from._y, Size, Size, n)) << from._x << "," << from._y;
        return n;
    }

    // The hex `steps` hexes from `from` in one direction.
    HexCoord Walk(HexCoord from, DirectionSet d, int steps) const
    {
        for (int i = 0; i < steps; ++i)
            from = Toward(from, d);
        return from;
    }

    void Distances() { _engine.ComputeEnemyDistances(); }
    int ED(HexCoord h) const { return _engine.EnemyDistance(h._x, h._y); }

    HexCoord Where(const Item *item) const
    {
        for (int x = 0; x < Size; ++x)
            for (int y = 0; y < Size; ++y)
                for (const auto *n = _engine._units[x][y].Head(); n != nullptr; n = n->_next)
                    if (n->_value._item == item) return HexCoord(x, y);
        return HexCoord();
    }

    // The stack position (from 1) of the item in the hex; 0 when it is not there.
    int PositionOf(HexCoord hex, const Item *item) const
    {
        int p = 1;
        for (const auto *n = _engine._units[hex._x][hex._y].Head(); n != nullptr; n = n->_next, ++p)
            if (n->_value._item == item) return p;
        return 0;
    }

    Counter &CounterOf(const Item *item)
    {
        const HexCoord h = Where(item);
        for (auto *n = _engine._units[h._x][h._y].Head(); n != nullptr; n = n->_next)
            if (n->_value._item == item) return n->_value;
        ADD_FAILURE() << "no counter";
        return _engine._units[0][0].Head()->_value;
    }

    static std::vector<HexCoord> Hexes(const List<HexCoord> &list)
    {
        std::vector<HexCoord> hexes;
        for (const ListNode<HexCoord> *n = list.Head(); n != nullptr; n = n->_next)
            hexes.push_back(n->_value);
        return hexes;
    }

    static bool Adjacent(const std::vector<HexCoord> &path)
    {
        for (size_t i = 1; i < path.size(); ++i)
            if (HexDistance(path[i - 1], path[i]) != 1) return false;
        return true;
    }

    std::string Report() const { return _engine.Report().Text(); }
};
