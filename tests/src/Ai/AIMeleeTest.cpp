/*
 * Checks how the computer player picks, proposes and resolves a melee for one infantry brigade. A
 * typical test places counters, appends an order with AddOrder and then takes one of two routes.
 * TryMeleeFromHex is asked directly about one hex and brigade, or FirstOrder selects the order and
 * MeleeAI searches for an attack, whose outcome MeleeOk then produces. Both routes leave their
 * choice in the engine, as a defending hex and as flags on the attacking counters, so refusals are
 * checked by finding neither trace.
 */
#include "src/Ai/AIMelee.h"

#include "src/Base/Misc.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The Iron BrigadeHex's infantry at (3, 4) facing Up; the Confederates are placed around it.
const HexCoord BrigadeHex(3, 4);

// Fixture for a melee phase with ammunition on both sides, so a test that needs an unarmed unit
// has to set CounterOutOfAmmo itself.
class AIMeleeWorld : public EngineWorld<AIMelee>
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below adjust the engine and its data, and
        // Find needs the units to exist.
        EngineWorld<AIMelee>::SetUp();
        Pdata &p = _engine._pdata;
        UseWorldMoveRules(p);
        _engine._options = 0;
        _engine._test_mode = false;
        _engine._artillery_ammo = {100, 100};
        // Rifles reach five hexes: the units are armed.
        for (int r = 0; r < 5; ++r)
            p._weapon_fire[static_cast<size_t>('R' - 'A') * Pdata::MaxRange + r] = 1.0;
        _engine.SetPhase(MeleePhase);
        _brigade = Find("1.2.2");
    }

    // An empty board without orders for the next case of a table.
    void Fresh()
    {
        // A successful case leaves a defending hex and flagged attackers behind, which
        // NothingCommitted could mistake for a commitment by the next, refused case.
        _engine.ClearMelee();
        _engine.ClearAllOrders();
        for (int x = 0; x < Size; ++x)
            for (int y = 0; y < Size; ++y)
                _engine._units[x][y] = HexStack();
    }

    // Uses EXPECT because ASSERT cannot return from a function with a value. If the neighbour is
    // off the board the test fails but still runs on with a default hex.
    HexCoord Toward(DirectionSet d, HexCoord from = BrigadeHex) const
    {
        HexCoord n;
        EXPECT_TRUE(NeighbourHex(d, from._x, from._y, Size, Size, n));
        return n;
    }

    // The order covers the whole board, 0 to Size - 1 both ways, so its area excludes no hex. The
    // commander's position of -1, -1 means he is not on the map. A failed ASSERT here leaves this
    // helper, not the calling test.
    void AddOrder(int type)
    {
        Order order(_brigade, type, BrigadeHex._x, BrigadeHex._y, 0, Size - 1, 0, Size - 1,
                    Counter(), -1, -1, 0);
        ASSERT_TRUE(_engine.Orders().AppendOrder(order, 0));
    }

    // Looks through every stack, not just the brigade's, so a flag left on any counter counts as a
    // commitment.
    bool NothingCommitted() const
    {
        if (!_engine._defending_hex.IsNone()) return false;
        for (int x = 0; x < Size; ++x)
            for (int y = 0; y < Size; ++y)
                for (const auto *n = _engine._units[x][y].Head(); n != nullptr; n = n->_next)
                    if (n->_value.Has(CounterAttacking)) return false;
        return true;
    }

    Item *_brigade = nullptr;
};

// Facing Up, a hex tries Up, then Up-Right and Up-Left; the three sides behind it never.
TEST_F(AIMeleeWorld, TriesTheFacingAndItsTwoNeighboursOnly)
{
    struct Case
    {
        int direction;
        bool melee;
    };
    const Case cases[] = {
        {DirectionUp, true},       {DirectionUpRight, true}, {DirectionUpLeft, true},
        {DirectionDownRight, false}, {DirectionDown, false},  {DirectionDownLeft, false},
    };
    for (const Case &c : cases) {
        Fresh();
        Place("1.2.2.3", BrigadeHex._x, BrigadeHex._y, DirectionUp);
        const HexCoord target = Toward(c.direction);
        // The defender faces back at the brigade in each case, so the cases differ in the side
        // attacked and not in how the enemy stands to it.
        Place("2.3", target._x, target._y, DirectionSet(c.direction).Opposite());
        // A defend order is enough here because no friends stand beside the brigade; the lone
        // attack test covers the case where they do.
        AddOrder(OrderDefend);
        EXPECT_EQ(_engine.TryMeleeFromHex(BrigadeHex, _brigade), c.melee) << c.direction;
        if (c.melee) {
            EXPECT_EQ(_engine.MeleeTarget()._x, target._x);
            EXPECT_EQ(_engine.MeleeTarget()._y, target._y);
            EXPECT_EQ(_engine._defending_hex._x, target._x);
            EXPECT_TRUE(At(BrigadeHex._x, BrigadeHex._y, 0).Has(CounterAttacking));
        } else {
            EXPECT_TRUE(NothingCommitted()) << c.direction;
        }
    }
}

// A defending brigade next to friends does not attack infantry from a single hex; an attack order
// does, and so does a hex whose units have no ammunition left.
TEST_F(AIMeleeWorld, LoneAttackOnlyUnderAnAttackOrder)
{
    const HexCoord target = Toward(DirectionUp);
    const HexCoord beside = Toward(DirectionDown);
    for (const int type : {OrderDefend, OrderAttack}) {
        Fresh();
        Place("1.2.2.3", BrigadeHex._x, BrigadeHex._y, DirectionUp);
        // This friend is behind the brigade, two hexes from the target: it touches the brigade but
        // gives no support against the enemy.
        Place("1.2.3.2", beside._x, beside._y, DirectionUp);
        Place("2.3", target._x, target._y, DirectionDown);
        AddOrder(type);
        // True under both orders: the test for a lone attack looks at the positions, and the order
        // type then decides whether it may go ahead.
        EXPECT_TRUE(_engine.IsLoneAttack(BrigadeHex, target));
        const bool melee = _engine.TryMeleeFromHex(BrigadeHex, _brigade);
        EXPECT_EQ(melee, type == OrderAttack) << type;
        if (!melee) {
            EXPECT_TRUE(NothingCommitted());
        }
    }
    // A second friendly hex next to the target makes it no lone attack.
    Fresh();
    Place("1.2.2.3", BrigadeHex._x, BrigadeHex._y, DirectionUp);
    Place("1.2.3.2", beside._x, beside._y, DirectionUp);
    // The hex to the Up-Right of the brigade also touches the one above it, so this unit borders
    // the target and faces it.
    Place("1.3.2.2", Toward(DirectionUpRight)._x, Toward(DirectionUpRight)._y, DirectionUpLeft);
    Place("2.3", target._x, target._y, DirectionDown);
    EXPECT_FALSE(_engine.IsLoneAttack(BrigadeHex, target));
}

TEST_F(AIMeleeWorld, BreastworksTowardTheTargetStopAnArmedHex)
{
    const HexCoord target = Toward(DirectionUp);
    Place("1.2.2.3", BrigadeHex._x, BrigadeHex._y, DirectionUp);
    Place("2.3", target._x, target._y, DirectionDown);
    AddOrder(OrderAttack);
    _engine.SetBreastworks(BrigadeHex._x, BrigadeHex._y, DirectionUp);
    EXPECT_FALSE(_engine.TryMeleeFromHex(BrigadeHex, _brigade));
    EXPECT_TRUE(NothingCommitted());
    // Order, works and positions stay the same, so the lack of ammunition alone turns the refusal
    // into an attack.
    At(BrigadeHex._x, BrigadeHex._y, 0).SetFlags(CounterOutOfAmmo);
    EXPECT_TRUE(_engine.TryMeleeFromHex(BrigadeHex, _brigade));
}

TEST_F(AIMeleeWorld, DefenceStrengthCountsGunsByTheirMenAndNotWreckedGuns)
{
    const HexCoord target = Toward(DirectionUp);
    Place("2.3", target._x, target._y);
    Place("2.4", target._x, target._y);
    // 300 men and 4 guns of 100 men each.
    EXPECT_EQ(_engine.DefenceStrength(target), 700);
    // Position 0 is the counter placed last, the guns. Spiking them removes their 4 x 100 men from
    // the 700 and leaves the infantry's 300.
    At(target._x, target._y, 0).SetFlags(CounterSpiked);
    EXPECT_EQ(_engine.DefenceStrength(target), 300);
}

TEST_F(AIMeleeWorld, MeleeAiProposesThenResolvesAndWalksOn)
{
    const HexCoord target = Toward(DirectionUp);
    Place("1.2.2.3", BrigadeHex._x, BrigadeHex._y, DirectionUp);
    Place("2.3", target._x, target._y, DirectionDown);
    AddOrder(OrderAttack);
    // MeleeAI is given no brigade, so the current order has to be selected first.
    _engine.FirstOrder();
    String text;
    HexCoord hex;
    const String report = _engine.MeleeAI(text, hex);
    EXPECT_EQ(std::string(report.Text()), std::string("Melee attack by\n    ") +
                                              At(BrigadeHex._x, BrigadeHex._y, 0).Name().Text() +
                                              "\nagainst defenders" + AtHexText(target).Text());
    EXPECT_EQ(std::string(text.Text()), std::string(report.Text()));
    EXPECT_EQ(hex._x, target._x);
    EXPECT_EQ(hex._y, target._y);
    String result;
    HexCoord resolved;
    // Checks just that some result is reported; the hex must still be the one proposed above.
    EXPECT_FALSE(std::string(_engine.MeleeOk(result, resolved).Text()).empty());
    EXPECT_EQ(resolved._x, target._x);
    EXPECT_EQ(resolved._y, target._y);
}

TEST_F(AIMeleeWorld, FogOfWarLeavesTheAttackersUnnamed)
{
    const HexCoord target = Toward(DirectionUp);
    Place("1.2.2.3", BrigadeHex._x, BrigadeHex._y, DirectionUp);
    Place("2.3", target._x, target._y, DirectionDown);
    AddOrder(OrderAttack);
    _engine.SetAIFog(0, true);
    ASSERT_TRUE(_engine.HasFogOfWar(0));
    _engine.FirstOrder();
    String text;
    HexCoord hex;
    // The indented name line drops out together with its line break, while the defenders' hex is
    // still given.
    EXPECT_EQ(std::string(_engine.MeleeAI(text, hex).Text()),
              std::string("Melee attack by\nagainst defenders") + AtHexText(target).Text());
}

TEST_F(AIMeleeWorld, NoMeleeLeftGivesAnEmptyText)
{
    Place("1.2.2.3", BrigadeHex._x, BrigadeHex._y, DirectionUp);
    AddOrder(OrderAttack);
    _engine.FirstOrder();
    // Starts with old content to show that MeleeAI empties the text when it finds no attack,
    // rather than leaving it untouched.
    String text("old");
    HexCoord hex;
    EXPECT_TRUE(std::string(_engine.MeleeAI(text, hex).Text()).empty());
    EXPECT_TRUE(std::string(text.Text()).empty());
    EXPECT_TRUE(NothingCommitted());
}

} // namespace
