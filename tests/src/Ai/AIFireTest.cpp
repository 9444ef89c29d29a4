#include "src/Ai/AIFire.h"

#include "src/Base/Hex.h"
#include "src/Base/Misc.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

namespace {

// The cursor set by hand, as the order walk would leave it.
class FireEngine : public AIFire
{
public:
    void SetCursor(HexCoord hex) { _current_hex = hex; }
};

// The 19th Indiana at (3, 4) facing Up; its rifles reach six hexes.
const HexCoord From(3, 4);

class AIFireWorld : public EngineWorld<FireEngine>
{
protected:
    void SetUp() override
    {
        EngineWorld<FireEngine>::SetUp();
        Pdata &p = _engine._pdata;
        for (int r = 0; r < 6; ++r)
            p._weapon_fire[static_cast<size_t>('R' - 'A') * Pdata::MaxRange + r] = 1.0;
        _engine._options = 0;
        _engine.SetPhase(OffensiveFirePhase);
        Place("1.2.2.3", From._x, From._y, DirectionUp);
        _engine.SetCursor(From);
    }

    HexCoord Toward(DirectionSet d) const
    {
        HexCoord n;
        EXPECT_TRUE(NeighbourHex(d, From._x, From._y, Size, Size, n));
        return n;
    }

    HexCoord Best(int range)
    {
        HexCoord target;
        (void)_engine.BestTarget(target, At(From._x, From._y, 0), range);
        return target;
    }
};

TEST_F(AIFireWorld, RangesHalveOnlyLongWeapons)
{
    const Counter &rifles = At(From._x, From._y, 0);
    EXPECT_EQ(_engine.EffectiveRange(rifles, true), 6);
    // Half of 6 is 3, not below 3: 3 + 1.
    EXPECT_EQ(_engine.EffectiveRange(rifles, false), 4);
    EXPECT_EQ(_engine.FireRange(rifles, true), 4);
    EXPECT_EQ(_engine.FireRange(rifles, false), 6);
    const int positions[] = {1};
    EXPECT_EQ(_engine.MinEffectiveRange(From, positions, 1), 4);
    EXPECT_EQ(_engine.MinEffectiveRange(From, positions, 0), 2147483647);
}

// A person's units in the defensive fire phase fire as far as the side's setting allows.
TEST_F(AIFireWorld, AutomatedDefensiveFireRanges)
{
    _engine.SetPhase(DefensiveFirePhase);
    _engine.SetAIMode(0, AI::ModeManual);
    const Counter &rifles = At(From._x, From._y, 0);
    const int expected[] = {1, 4, 6};
    for (int setting = 0; setting < 3; ++setting) {
        _engine._adf_infantry[0] = setting;
        EXPECT_EQ(_engine.FireRange(rifles, false), expected[setting]) << setting;
        EXPECT_EQ(_engine.FireRange(rifles, true), expected[setting]) << setting;
    }
    // The computer opponent's own units keep the plain ranges.
    _engine.SetAIMode(0, AI::ModeAutomatic);
    EXPECT_EQ(_engine.FireRange(rifles, true), 4);
}

TEST_F(AIFireWorld, TargetPriorities)
{
    const HexCoord up = Toward(DirectionUp);
    const HexCoord right = Toward(DirectionUpRight);
    const HexCoord behind = Toward(DirectionDown);
    // Infantry in line ahead, mounted cavalry up right, guns behind the firer's arc.
    Place("2.3", up._x, up._y, DirectionDown);
    Place("2.2", right._x, right._y, DirectionDown, CounterColumn);
    Place("2.4", behind._x, behind._y, DirectionUp);
    HexCoord best = Best(1);
    EXPECT_EQ(best._x, right._x);
    EXPECT_EQ(best._y, right._y);
    // Covered, the cavalry (5) only ties the line (5): the first hex found stays.
    _engine._pdata._terrain_combat[TerrainForest] = -20;
    _engine.SetTerrain(right._x, right._y, TerrainForest);
    best = Best(1);
    EXPECT_EQ(best._x, up._x);
    EXPECT_EQ(best._y, up._y);
    // A unit committed to melee attack displaces a choice of priority 3 or worse.
    At(right._x, right._y, 0).SetFlags(CounterAttacking);
    best = Best(1);
    EXPECT_EQ(best._x, right._x);
    EXPECT_EQ(best._y, right._y);
    // Nothing at range 2.
    EXPECT_TRUE(Best(2).IsNone());
}

TEST_F(AIFireWorld, PriorityTable)
{
    Counter &c = Place("2.3", 0, 0);
    EXPECT_EQ(_engine.TargetPriority(c, 2, false), 5);
    EXPECT_EQ(_engine.TargetPriority(c, 2, true), 8);
    c.SetFlags(CounterColumn);
    EXPECT_EQ(_engine.TargetPriority(c, 2, false), 4);
    EXPECT_EQ(_engine.TargetPriority(c, 2, true), 7);
    Counter &guns = Place("2.4", 0, 1);
    EXPECT_EQ(_engine.TargetPriority(guns, 1, false), 3);
    EXPECT_EQ(_engine.TargetPriority(guns, 2, false), 6);
    EXPECT_EQ(_engine.TargetPriority(guns, 2, true), 9);
}

} // namespace
