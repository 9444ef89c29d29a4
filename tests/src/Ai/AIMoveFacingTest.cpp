#include "src/Ai/AIMove.h"
#include "tests/src/Ai/AIMoveWorld.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const HexCoord Centre(3, 3);

class AIMoveFacing : public AIMoveWorld
{
protected:
    void SetUp() override
    {
        AIMoveWorld::SetUp();
        _indiana = Find("1.2.2.3");
        _georgia = Find("2.3");
    }

    DirectionSet Facing(const Item *item) { return CounterOf(item)._facing; }

    Item *_indiana = nullptr;
    Item *_georgia = nullptr;
};

// ---- best facing and acceptance

TEST_F(AIMoveFacing, NoBestFacingBeyondContactDistance)
{
    // Four hexes below: farther than the contact distance of 3.
    const HexCoord enemy = Walk(Centre, DirectionDown, 4);
    Place("2.3", enemy._x, enemy._y, DirectionUp);
    Distances();
    ASSERT_EQ(ED(Centre), 4);
    EXPECT_EQ(_engine.BestFacing(Centre), DirectionSet(DirectionNone));
    // Without a best facing a unit may face the enemy, but not turn its back on the threat.
    EXPECT_TRUE(_engine.FacingOk(Centre, DirectionDown));
    EXPECT_FALSE(_engine.FacingOk(Centre, DirectionUp));
    // Three hexes away the enemy is within contact: it sets the facing.
    const HexCoord nearer = Toward(Centre, DirectionDown);
    EXPECT_EQ(_engine.BestFacing(nearer), DirectionSet(DirectionDown));
}

TEST_F(AIMoveFacing, NoEnemyEveryInlandFacingIsAcceptable)
{
    Distances();
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next())
        EXPECT_TRUE(_engine.FacingOk(Centre, d)) << d.Value();
    EXPECT_FALSE(_engine.FacingOk(Centre, DirectionNone));
}

TEST_F(AIMoveFacing, SingleEnemyAheadIsTheOnlyAcceptableFacing)
{
    const HexCoord enemy = Walk(Centre, DirectionUp, 2);
    Place("2.3", enemy._x, enemy._y, DirectionDown);
    Distances();
    EXPECT_EQ(_engine.BestFacing(Centre), DirectionSet(DirectionUp));
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next())
        EXPECT_EQ(_engine.FacingOk(Centre, d), d == DirectionSet(DirectionUp)) << d.Value();
    // Any other facing is replaced by the best one.
    EXPECT_EQ(_engine.ChooseFacing(Centre, DirectionDown), DirectionSet(DirectionUp));
}

TEST_F(AIMoveFacing, EnemyOnBothSidesOfTheFrontHexWins)
{
    // Enemies down-left and down-right: their hexes are nearer fronts (distance 0), but the hex
    // between them is flanked on both sides and is taken at once.
    const HexCoord left = Toward(Centre, DirectionDownLeft);
    const HexCoord right = Toward(Centre, DirectionDownRight);
    Place("2.3", left._x, left._y, DirectionUp);
    Place("2.2", right._x, right._y, DirectionUp);
    Distances();
    ASSERT_EQ(ED(Toward(Centre, DirectionDown)), 1);
    EXPECT_EQ(_engine.BestFacing(Centre), DirectionSet(DirectionDown));
}

TEST_F(AIMoveFacing, OneEnemyHexBesideTheFrontIsFacedDirectly)
{
    // Only the down-right enemy: its own hex is the nearest front.
    const HexCoord right = Toward(Centre, DirectionDownRight);
    Place("2.2", right._x, right._y, DirectionUp);
    Distances();
    EXPECT_EQ(_engine.BestFacing(Centre), DirectionSet(DirectionDownRight));
}

TEST_F(AIMoveFacing, MapEdgeRefusesFacingsWithAMissingFrontOrFlank)
{
    Distances();
    const HexCoord edge(0, 3);
    const struct
    {
        int facing;
        bool ok;
    } cases[] = {
        // Left of column 0 there is nothing: the front or a flank hex is missing.
        {DirectionUp, false},   {DirectionUpRight, true},   {DirectionDownRight, true},
        {DirectionDown, false}, {DirectionDownLeft, false}, {DirectionUpLeft, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(_engine.FacingOk(edge, c.facing), c.ok) << c.facing;
}

TEST_F(AIMoveFacing, ChooseTakesTheOppositeWhenAcceptable)
{
    Distances();
    // Facing the map edge at the left: the opposite, toward the board, is fine.
    EXPECT_EQ(_engine.ChooseFacing(HexCoord(0, 3), DirectionDownLeft),
              DirectionSet(DirectionUpRight));
}

TEST_F(AIMoveFacing, TwoEqualCandidatesAreDrawnBySeed)
{
    Distances();
    // A hex on the bottom row of an odd (upper) column: Down leaves the map, so Up's opposite is
    // refused and the first pair, Up-Left and Up-Right, are both acceptable.
    const HexCoord bottom(3, Size - 1);
    HexCoord below;
    ASSERT_FALSE(_engine.Neighbour(DirectionDown, bottom._x, bottom._y, below));
    ASSERT_TRUE(_engine.FacingOk(bottom, DirectionUpLeft));
    ASSERT_TRUE(_engine.FacingOk(bottom, DirectionUpRight));
    std::set<int> seen;
    for (int seed = 1; seed <= 30; ++seed) {
        SetRandomSeed(seed);
        const DirectionSet first = _engine.ChooseFacing(bottom, DirectionUp);
        SetRandomSeed(seed);
        EXPECT_EQ(_engine.ChooseFacing(bottom, DirectionUp), first) << seed;
        seen.insert(first.Value());
    }
    EXPECT_EQ(seen, (std::set<int>{DirectionUpLeft, DirectionUpRight}));
}

TEST_F(AIMoveFacing, NoAcceptableFacingAnywhereGivesNone)
{
    // A 1 x 1 corner of the map has no neighbours at all.
    _engine.Resize(1, 1);
    _engine.AllocateGrids();
    _engine.AllocateSpotting();
    Distances();
    EXPECT_EQ(_engine.ChooseFacing(HexCoord(0, 0), DirectionUp), DirectionSet(DirectionNone));
}

// ---- carrying out turns

TEST_F(AIMoveFacing, TurnToUsesOneCommandPerDistance)
{
    Place("1.2.2.3", Centre._x, Centre._y, DirectionUp);
    Distances();
    const int one[] = {1};
    const struct
    {
        int target;
        int used;
    } cases[] = {
        // Facing cost 1; a wheel costs two facings; an about face costs 2.
        {DirectionUpRight, 1},  {DirectionDownRight, 2}, {DirectionDown, 2},
        {DirectionDownLeft, 2}, {DirectionUpLeft, 1},
    };
    for (const auto &c : cases) {
        Counter &unit = At(Centre._x, Centre._y, 0);
        unit._facing = DirectionUp;
        unit._movement_used = 0;
        EXPECT_TRUE(_engine.TurnTo(Centre, one, 1, DirectionUp, c.target)) << c.target;
        EXPECT_EQ(At(Centre._x, Centre._y, 0)._facing, DirectionSet(c.target)) << c.target;
        EXPECT_EQ(At(Centre._x, Centre._y, 0)._movement_used, c.used) << c.target;
    }
    EXPECT_FALSE(_engine.TurnTo(Centre, one, 1, DirectionUp, DirectionUp));
    EXPECT_FALSE(_engine.TurnTo(Centre, one, 1, DirectionUp, DirectionNone));
}

TEST_F(AIMoveFacing, RefusedWheelFallsBackToOneTurn)
{
    Place("1.2.2.3", Centre._x, Centre._y, DirectionUp);
    const int one[] = {1};
    // One point left of six: a wheel (2) is refused, a single turn (1) is not.
    At(Centre._x, Centre._y, 0)._movement_used = 5;
    EXPECT_TRUE(_engine.TurnTo(Centre, one, 1, DirectionUp, DirectionDownRight));
    EXPECT_EQ(At(Centre._x, Centre._y, 0)._facing, DirectionSet(DirectionUpRight));

    At(Centre._x, Centre._y, 0)._facing = DirectionUp;
    At(Centre._x, Centre._y, 0)._movement_used = 5;
    EXPECT_TRUE(_engine.TurnTo(Centre, one, 1, DirectionUp, DirectionDownLeft));
    EXPECT_EQ(At(Centre._x, Centre._y, 0)._facing, DirectionSet(DirectionUpLeft));

    // An about face has no fallback.
    At(Centre._x, Centre._y, 0)._facing = DirectionUp;
    At(Centre._x, Centre._y, 0)._movement_used = 5;
    EXPECT_FALSE(_engine.TurnTo(Centre, one, 1, DirectionUp, DirectionDown));
    EXPECT_EQ(At(Centre._x, Centre._y, 0)._facing, DirectionSet(DirectionUp));
}

TEST_F(AIMoveFacing, TurnUnitsTurnsOnlyThoseFacingTheGivenWay)
{
    // The wagon and a unit facing elsewhere stay as they are.
    Place("4", Centre._x, Centre._y, DirectionUp);
    Place("1.2.3.2", Centre._x, Centre._y, DirectionDown);
    Place("1.2.2.3", Centre._x, Centre._y, DirectionUp);
    Distances();
    const int all[] = {1, 2, 3};
    EXPECT_TRUE(_engine.TurnUnits(all, 3, Centre, DirectionUp, DirectionUpRight));
    EXPECT_EQ(Facing(_indiana), DirectionSet(DirectionUpRight));
    EXPECT_EQ(Facing(Find("1.2.3.2")), DirectionSet(DirectionDown));
    EXPECT_EQ(Facing(Find("4")), DirectionSet(DirectionUp));
    // Nobody faces Up-Left: nothing to do.
    EXPECT_FALSE(_engine.TurnUnits(all, 3, Centre, DirectionUpLeft, DirectionUp));
}

TEST_F(AIMoveFacing, TurnUnitsWithoutTargetChoosesOne)
{
    const HexCoord enemy = Walk(Centre, DirectionUp, 2);
    Place("2.3", enemy._x, enemy._y, DirectionDown);
    Place("1.2.2.3", Centre._x, Centre._y, DirectionDown);
    Distances();
    const int one[] = {1};
    EXPECT_TRUE(_engine.TurnUnits(one, 1, Centre, DirectionDown, DirectionNone));
    EXPECT_EQ(Facing(_indiana), DirectionSet(DirectionUp));
}

TEST_F(AIMoveFacing, FaceUnitsPrefersTargetAndFixesBadFacings)
{
    const HexCoord enemy = Walk(Centre, DirectionUp, 2);
    Place("2.3", enemy._x, enemy._y, DirectionDown);
    Place("1.2.3.2", Centre._x, Centre._y, DirectionUp);
    Place("1.2.2.3", Centre._x, Centre._y, DirectionDownLeft);
    Distances();
    const int both[] = {1, 2};
    // No target: the unit facing away turns to the enemy, the other already faces it.
    EXPECT_TRUE(_engine.FaceUnits(Centre, both, 2, DirectionNone));
    EXPECT_EQ(Facing(_indiana), DirectionSet(DirectionUp));
    EXPECT_EQ(Facing(Find("1.2.3.2")), DirectionSet(DirectionUp));
    // Everyone acceptable already: nothing to do.
    EXPECT_FALSE(_engine.FaceUnits(Centre, both, 2, DirectionNone));
    // A target turns them even from an acceptable facing.
    EXPECT_TRUE(_engine.FaceUnits(Centre, both, 2, DirectionUpRight));
    EXPECT_EQ(Facing(_indiana), DirectionSet(DirectionUpRight));
    EXPECT_EQ(Facing(Find("1.2.3.2")), DirectionSet(DirectionUpRight));
}

TEST_F(AIMoveFacing, FaceWithCommanderCopiesAnAcceptableFacing)
{
    Place("1.2.3.2", Centre._x, Centre._y, DirectionUp);
    Place("1.2.2.3", Centre._x, Centre._y, DirectionDownLeft);
    Distances();
    Counter commander(Find("1.2.2.1"));
    commander._facing = DirectionDown;
    Order order(Find("1.2.2"), OrderAttack, 3, 6, 0, Size - 1, 0, Size - 1, commander, 3, 5, 0);
    const int both[] = {1, 2};
    EXPECT_TRUE(_engine.FaceWithCommander(Centre, both, 2, order));
    EXPECT_EQ(Facing(_indiana), DirectionSet(DirectionDown));
    EXPECT_EQ(Facing(Find("1.2.3.2")), DirectionSet(DirectionDown));
    EXPECT_FALSE(_engine.FaceWithCommander(Centre, both, 2, order));

    // Without the commander on the map the units keep any acceptable facing.
    Order alone(Find("1.2.2"), OrderAttack, 3, 6, 0, Size - 1, 0, Size - 1, commander, -1, -1, 0);
    EXPECT_FALSE(_engine.FaceWithCommander(Centre, both, 2, alone));
    EXPECT_EQ(Facing(_indiana), DirectionSet(DirectionDown));
}

TEST_F(AIMoveFacing, FaceWithCommanderIgnoresAnUnacceptableFacing)
{
    const HexCoord enemy = Walk(Centre, DirectionUp, 2);
    Place("2.3", enemy._x, enemy._y, DirectionDown);
    Place("1.2.2.3", Centre._x, Centre._y, DirectionDownLeft);
    Distances();
    Counter commander(Find("1.2.2.1"));
    commander._facing = DirectionDown;
    Order order(Find("1.2.2"), OrderAttack, 3, 6, 0, Size - 1, 0, Size - 1, commander, 3, 5, 0);
    const int one[] = {1};
    // The commander faces away from the enemy: the unit faces the enemy instead.
    EXPECT_TRUE(_engine.FaceWithCommander(Centre, one, 1, order));
    EXPECT_EQ(Facing(_indiana), DirectionSet(DirectionUp));
}

} // namespace
