#include "src/Ai/AIMove.h"
#include "src/Base/Hex.h"
#include "tests/src/Ai/AIMoveWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class AIMoveGroup : public AIMoveWorld
{
protected:
    void SetUp() override
    {
        AIMoveWorld::SetUp();
        _brigade = Find("1.2.2");
        _indiana = Find("1.2.2.3");
        _battery = Find("1.2.2.4");
        _engine._pdata._max_stacking = 800;
        _engine.Data()._stacking_percent = 100;
        _engine.Data()._column_stacking_percent = 100;
        // The cursor far from the hexes the cases look at.
        _engine.SetCursor(HexCoord(0, 7));
    }

    // The Iron Brigade's order over the whole board.
    Order BrigadeOrder(int type, Counter commander = Counter(), HexCoord commander_hex = {},
                       int sequence = 0)
    {
        Order order(_brigade, type, 3, 0, 0, Size - 1, 0, Size - 1, commander, commander_hex._x,
                    commander_hex._y, 0);
        order._sequence = sequence;
        return order;
    }

    std::vector<const Item *> Items(HexCoord hex, const int *positions, int count)
    {
        std::vector<const Item *> items;
        for (int i = 0; i < count; ++i)
            items.push_back(_engine._units[hex._x][hex._y].Get(positions[i])->_value._item);
        return items;
    }

    Item *_brigade = nullptr;
    Item *_indiana = nullptr;
    Item *_battery = nullptr;
    List<HexCoord> _hexes_list;
};

// ---- the stacking test

TEST_F(AIMoveGroup, StackingLimitsByArmAndFormation)
{
    _engine._pdata._max_stacking = 1000;
    _engine.Data()._stacking_percent = 60;
    _engine.Data()._column_stacking_percent = 90;
    const HexCoord michigan(5, 2);
    const HexCoord wisconsin(5, 4);
    const HexCoord empty(1, 2);
    Place("1.3.2.2", michigan._x, michigan._y);
    Place("1.2.3.2", wisconsin._x, wisconsin._y);
    Counter line(_indiana);
    Counter column(_indiana);
    column._flags |= CounterColumn;
    Distances();
    const struct
    {
        const Counter *unit;
        HexCoord hex;
        bool ok;
    } cases[] = {
        // Line infantry 450 against 60% of 1000; column infantry against 90%.
        {&line, empty, true},
        {&line, wisconsin, false},
        {&column, wisconsin, true},
        {&column, michigan, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(_engine.MayStack(c.hex, *c.unit), c.ok) << c.hex._x << "," << c.hex._y;

    // Six guns count 80 men each against three quarters of the plain limit.
    Counter guns(_battery);
    EXPECT_TRUE(_engine.MayStack(empty, guns));
    _engine._pdata._max_stacking = 600;
    EXPECT_FALSE(_engine.MayStack(empty, guns));
}

TEST_F(AIMoveGroup, StackingTestExceptions)
{
    const HexCoord full(5, 2);
    Place("1.3.2.2", full._x, full._y);
    Distances();
    Counter unit(_indiana);
    EXPECT_FALSE(_engine.MayStack(full, unit));
    // The unit's own hex while the waypoint is not following anyone.
    _engine.SetCursor(full);
    EXPECT_TRUE(_engine.MayStack(full, unit));
    _engine.SetMarch(HexCoord(3, 3), 2, HexCoord());
    EXPECT_FALSE(_engine.MayStack(full, unit));

    // A defending brigade keeps out of hexes with an abatis.
    _engine.SetCursor(HexCoord(0, 7));
    const HexCoord abatis(1, 2);
    EXPECT_TRUE(_engine.MayStack(abatis, unit));
    _engine.SetHexFlags(abatis._x, abatis._y, HexAbatis);
    EXPECT_TRUE(_engine.MayStack(abatis, unit));
    ASSERT_TRUE(_engine.Orders().AppendOrder(BrigadeOrder(OrderDefend), 0));
    EXPECT_FALSE(_engine.MayStack(abatis, unit));
}

// ---- waypoint spreading

TEST_F(AIMoveGroup, FullWaypointMovesToTheFirstAcceptableNeighbour)
{
    const HexCoord base(3, 3);
    Place("1.3.2.2", base._x, base._y);
    Distances();
    Counter unit(_indiana);
    // Scan order 0: Down-Left, Down, Down-Right; the first is water, the second takes it.
    const HexCoord water = Toward(base, DirectionDownLeft);
    _engine.SetTerrain(water._x, water._y, TerrainWater);
    _engine.SetMarch(base, 0, HexCoord());
    _engine.SpreadWaypoint(unit);
    EXPECT_EQ(_engine.Waypoint(), Toward(base, DirectionDown));
    EXPECT_EQ(_engine.FollowState(), 0);

    // Scan order 3: Up-Right first.
    _engine.SetCursor(HexCoord(0, 7), 3);
    _engine.SetMarch(base, 0, HexCoord());
    _engine.SpreadWaypoint(unit);
    EXPECT_EQ(_engine.Waypoint(), Toward(base, DirectionUpRight));

    // Room at the base: the waypoint stays.
    Counter small(Find("1.2.3.2"));
    small._strength = 100;
    _engine.SetMarch(base, 0, HexCoord());
    _engine.SpreadWaypoint(small);
    EXPECT_EQ(_engine.Waypoint(), base);
}

TEST_F(AIMoveGroup, NoAcceptableNeighbourKeepsTheFullHex)
{
    const HexCoord base(3, 3);
    Place("1.3.2.2", base._x, base._y);
    for (const int d : {DirectionDownLeft, DirectionDown, DirectionDownRight}) {
        const HexCoord n = Toward(base, d);
        _engine.SetTerrain(n._x, n._y, TerrainWater);
    }
    Distances();
    _engine.SetMarch(base, 0, HexCoord());
    _engine.SpreadWaypoint(Counter(_indiana));
    EXPECT_EQ(_engine.Waypoint(), base);
}

TEST_F(AIMoveGroup, NeighbourNearerTheEnemyIsNotTaken)
{
    const HexCoord base(3, 3);
    Place("1.3.2.2", base._x, base._y);
    // An enemy two hexes down-left: the Down-Left neighbour is nearer to it than the base.
    const HexCoord enemy = Walk(base, DirectionDownLeft, 2);
    Place("2.3", enemy._x, enemy._y, DirectionUp);
    Distances();
    ASSERT_LT(ED(Toward(base, DirectionDownLeft)), ED(base));
    ASSERT_GE(ED(Toward(base, DirectionDown)), ED(base));
    _engine.SetMarch(base, 0, HexCoord());
    _engine.SpreadWaypoint(Counter(_indiana));
    EXPECT_EQ(_engine.Waypoint(), Toward(base, DirectionDown));
}

TEST_F(AIMoveGroup, FollowingUnitsAlternateSidesOfTheWaypoint)
{
    const HexCoord previous(3, 3);
    const HexCoord waypoint(3, 1);
    Place("1.3.2.2", previous._x, previous._y);
    Distances();
    Counter unit(_indiana);
    // State 1 spreads around the previous waypoint toward Down-Left first, then hands over.
    _engine.SetMarch(waypoint, 1, previous);
    _engine.SpreadWaypoint(unit);
    const HexCoord first = Toward(previous, DirectionDownLeft);
    EXPECT_EQ(_engine.Waypoint(), first);
    EXPECT_EQ(_engine.FollowHex(), waypoint);
    EXPECT_EQ(_engine.FollowState(), 2);

    // State 2 spreads the other way, Up-Left first, and flips back.
    Place("1.2.3.2", first._x, first._y);
    _engine.SpreadWaypoint(unit);
    EXPECT_EQ(_engine.Waypoint(), Toward(first, DirectionUpLeft));
    EXPECT_EQ(_engine.FollowHex(), waypoint);
    EXPECT_EQ(_engine.FollowState(), 1);
}

TEST_F(AIMoveGroup, SpreadDirectionTable)
{
    const struct
    {
        int scan;
        bool second;
        int d[3];
    } cases[] = {
        {0, false, {DirectionDownLeft, DirectionDown, DirectionDownRight}},
        {0, true, {DirectionUpLeft, DirectionUp, DirectionUpRight}},
        {3, false, {DirectionUpRight, DirectionUp, DirectionUpLeft}},
        {4, false, {DirectionUpRight, DirectionDownRight, DirectionDown}},
        {5, true, {DirectionUpRight, DirectionDownRight, DirectionDown}},
        {7, false, {DirectionDownLeft, DirectionUpLeft, DirectionUp}},
        {7, true, {DirectionDownRight, DirectionUpRight, DirectionUp}},
    };
    for (const auto &c : cases) {
        DirectionSet out[3];
        AIMove::SpreadDirections(c.scan, c.second, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], DirectionSet(c.d[i])) << c.scan << " " << c.second << " " << i;
    }
}

// ---- walking toward the waypoint

TEST_F(AIMoveGroup, UnitsBehindAColumnCommanderTakeTurnsLeftAndRight)
{
    const HexCoord start(3, 6);
    Place("1.2.2.3", start._x, start._y);
    Distances();
    Counter commander(Find("1.2.2.1"));
    commander._flags |= CounterColumn;
    const HexCoord commander_hex(3, 2);
    const Order order = BrigadeOrder(OrderDefend, commander, commander_hex);
    // Holding its position, the order does not march: its units follow the commander.
    _engine.SetInPosition(true);
    _engine.SetCursor(start);
    _engine.SetObjective(HexCoord(3, 0));
    ASSERT_FALSE(_engine.MayMarch(order));
    ASSERT_TRUE(_engine.MoveUnitTowardWaypoint(CounterOf(_indiana), order, _hexes_list));
    EXPECT_EQ(_engine.FollowState(), 2);
    EXPECT_EQ(_engine.FollowHex(), commander_hex);
    // Line infantry: three Clear hexes for six points, straight up.
    const HexCoord reached(3, 3);
    EXPECT_EQ(Where(_indiana), reached);
    EXPECT_EQ(Hexes(_hexes_list).front(), start);
    EXPECT_TRUE(Adjacent(Hexes(_hexes_list)));
    // The next unit heads for where the first stopped.
    EXPECT_EQ(_engine.Waypoint(), reached);

    // The next unit finds that hex full and spreads to the other side, Up-Left first.
    Place("1.3.2.2", start._x, start._y);
    const Item *michigan = Find("1.3.2.2");
    _hexes_list.Clear();
    ASSERT_TRUE(_engine.MoveUnitTowardWaypoint(CounterOf(michigan), order, _hexes_list));
    EXPECT_EQ(_engine.FollowState(), 1);
    const HexCoord target = Toward(reached, DirectionUpLeft);
    EXPECT_EQ(Hexes(_hexes_list).front(), start);
    EXPECT_EQ(Hexes(_hexes_list).back(), Where(michigan));
    EXPECT_LE(HexDistance(Where(michigan), target), HexDistance(start, target) - 2);
}

TEST_F(AIMoveGroup, ObjectiveIsTheWaypointWhenTheOrderMarches)
{
    const HexCoord start(3, 6);
    Place("1.2.2.3", start._x, start._y, DirectionUp, CounterColumn);
    Distances();
    const Order order = BrigadeOrder(OrderAttack);
    _engine.SetCursor(start);
    _engine.SetObjective(HexCoord(3, 2));
    ASSERT_TRUE(_engine.MayMarch(order));
    ASSERT_TRUE(_engine.MoveUnitTowardWaypoint(CounterOf(_indiana), order, _hexes_list));
    EXPECT_EQ(_engine.FollowState(), 0);
    EXPECT_EQ(Where(_indiana), HexCoord(3, 3));
}

TEST_F(AIMoveGroup, NothingToWalkTowardDoesNothing)
{
    const HexCoord start(3, 6);
    Place("1.2.2.3", start._x, start._y);
    Distances();
    _engine.SetCursor(start);
    EXPECT_FALSE(_engine.MoveUnitTowardWaypoint(CounterOf(_indiana), BrigadeOrder(OrderAttack),
                                                _hexes_list));
    EXPECT_EQ(Where(_indiana), start);
}

TEST_F(AIMoveGroup, MayMarchTests)
{
    const HexCoord cursor(3, 6);
    Place("1.2.2.3", cursor._x, cursor._y);
    Distances();
    _engine.SetCursor(cursor);
    Order order = BrigadeOrder(OrderAttack);
    // Far from any enemy.
    EXPECT_TRUE(_engine.MayMarch(order));
    _engine.SetInPosition(true);
    EXPECT_FALSE(_engine.MayMarch(order));
    // Crossing water ahead overrides everything.
    order._flags |= OrderCrossingAhead;
    EXPECT_TRUE(_engine.MayMarch(order));
    order._flags = 0;
    _engine.SetInPosition(false);
    CounterOf(_indiana)._flags |= CounterFiredOn;
    EXPECT_FALSE(_engine.MayMarch(order));
    CounterOf(_indiana)._flags &= ~CounterFiredOn;
    // The enemy within the stacking range of 2.
    Place("2.3", 3, 4, DirectionDown);
    Distances();
    EXPECT_FALSE(_engine.MayMarch(order));
}

TEST_F(AIMoveGroup, MarchLimitsFromTheFrontBand)
{
    int approach = 0;
    int retreat = 0;
    _engine.MarchLimits(approach, retreat);
    EXPECT_EQ(approach, 1);
    EXPECT_EQ(retreat, 20);
    _engine.SetFront(3, 10);
    _engine.MarchLimits(approach, retreat);
    EXPECT_EQ(approach, 4);
    EXPECT_EQ(retreat, 9);
    // A wide band would give a retreat limit below the approach limit: they swap.
    _engine.SetFront(2, 20);
    _engine.MarchLimits(approach, retreat);
    EXPECT_EQ(approach, 8);
    EXPECT_EQ(retreat, 14);
}

// ---- leaders going along

TEST_F(AIMoveGroup, AccompanyingLeadersByFormationAndSwitches)
{
    const HexCoord hex(3, 4);
    Place("1.2.2.3", hex._x, hex._y);
    Place("1.2.2.1", hex._x, hex._y, DirectionUp, CounterColumn);
    Place("1.2.2.2", hex._x, hex._y);
    Place("1.2.1", hex._x, hex._y);
    Place("1.1", hex._x, hex._y);
    Place("1.3.1", hex._x, hex._y);
    const struct
    {
        bool higher;
        bool any_kind;
        std::vector<const char *> joined;
    } cases[] = {
        {false, false, {"1.2.2.1", "1.2.2.2"}},
        // The division's general comes along; the corps commander only on the march.
        {true, false, {"1.2.2.1", "1.2.2.2", "1.2.1"}},
        {true, true, {"1.2.2.1", "1.2.2.2", "1.2.1", "1.1"}},
    };
    for (const auto &c : cases) {
        int positions[AIMove::MaxSelection] = {PositionOf(hex, _indiana)};
        int count = 1;
        _engine.AccompanyingLeaders(hex, _brigade, positions, count, c.higher, c.any_kind, true);
        std::vector<const Item *> expected = {_indiana};
        for (const char *path : c.joined)
            expected.push_back(Find(path));
        std::vector<const Item *> got = Items(hex, positions, count);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.higher << " " << c.any_kind;
    }
    // Staying deployed, the brigade's own leader leaves his march column.
    EXPECT_FALSE(CounterOf(Find("1.2.2.1")).IsColumn());
}

TEST_F(AIMoveGroup, LeaderWhoMovedComesOnlyWhenHeCanKeepUp)
{
    const HexCoord hex(3, 4);
    Place("1.2.2.3", hex._x, hex._y);
    Place("1.2.2.1", hex._x, hex._y);
    CounterOf(Find("1.2.2.1"))._movement_used = 2;
    int positions[AIMove::MaxSelection] = {PositionOf(hex, _indiana)};
    int count = 1;
    _engine.AccompanyingLeaders(hex, _brigade, positions, count, true, false, false);
    EXPECT_EQ(count, 1);
    // A leader's allowance is at least the infantry's six.
    _engine.AccompanyingLeaders(hex, _brigade, positions, count, true, false, true);
    EXPECT_EQ(count, 2);
}

// ---- the lead unit

TEST_F(AIMoveGroup, LeadUnitIsTheCheapestEligibleUnit)
{
    for (int r = 0; r < 6; ++r)
        _engine._pdata._weapon_fire[static_cast<size_t>('N' - 'A') * Pdata::MaxRange + r] = 1.0;
    Place("2.3", 3, 0, DirectionDown);
    Place("1.2.2.3", 3, 6, DirectionUp);
    Place("1.2.2.4", 3, 4, DirectionUp);
    // A unit of another brigade nearer still is not the order's.
    Place("1.2.3.2", 3, 3, DirectionUp);
    Distances();
    const Order attack = BrigadeOrder(OrderAttack);
    HexCoord hex;
    // By day, unseen: the battery is nearest the target.
    Counter *lead = _engine.FindOrderUnit(attack, HexCoord(3, 2), hex);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->_item, _battery);
    EXPECT_EQ(hex, HexCoord(3, 4));
    // At night guns within range of the enemy do not lead an attack; the infantry does.
    _engine.GetDate()._hour = 23;
    lead = _engine.FindOrderUnit(attack, HexCoord(3, 2), hex);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->_item, _indiana);
    EXPECT_EQ(hex, HexCoord(3, 6));
    // A scripted order takes them anyway.
    lead = _engine.FindOrderUnit(BrigadeOrder(OrderAttack, Counter(), HexCoord(), 1),
                                 HexCoord(3, 2), hex);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->_item, _battery);
    // Units that moved, or routed, lead nothing.
    CounterOf(_indiana)._movement_used = 1;
    EXPECT_EQ(_engine.FindOrderUnit(attack, HexCoord(3, 2), hex), nullptr);
}

TEST_F(AIMoveGroup, DefendingGunsStayNearTheObjective)
{
    for (int r = 0; r < 6; ++r)
        _engine._pdata._weapon_fire[static_cast<size_t>('N' - 'A') * Pdata::MaxRange + r] = 1.0;
    Place("1.2.2.4", 3, 4, DirectionUp);
    Distances();
    const Order defend = BrigadeOrder(OrderDefend);
    HexCoord hex;
    _engine.SetObjective(HexCoord(3, 2));
    EXPECT_EQ(_engine.FindOrderUnit(defend, HexCoord(3, 2), hex), nullptr);
    _engine.SetObjective(HexCoord(3, 0));
    EXPECT_NE(_engine.FindOrderUnit(defend, HexCoord(3, 2), hex), nullptr);
    // Without artillery ammunition, guns do not lead toward an objective nearer the enemy.
    Place("2.3", 3, 0, DirectionDown);
    Distances();
    _engine._artillery_ammo = {0, 0};
    EXPECT_EQ(_engine.FindOrderUnit(defend, HexCoord(3, 2), hex), nullptr);
}

} // namespace
