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

namespace {

class AIFireWalk : public AIFireWorld
{
protected:
    void AddOrder()
    {
        Order order(Find("1.2.2"), OrderDefend, -1, -1, 2, 4, 3, 5, Counter(), -1, -1, 0);
        ASSERT_TRUE(_engine.Orders().AppendOrder(order, 0));
        _engine.FirstOrder();
    }
};

TEST_F(AIFireWalk, ExhaustionGivesAnEmptyTextAndTheCursorBackOnTheFirstHex)
{
    AddOrder();
    const HexCoord first = _engine.CurrentHex();
    ASSERT_FALSE(first.IsNone());
    _engine.NextHex();
    String report("old");
    HexCoord from;
    HexCoord to;
    int index = -1;
    EXPECT_TRUE(std::string(_engine.FireAI(report, from, to, index, false).Text()).empty());
    EXPECT_TRUE(std::string(report.Text()).empty());
    ASSERT_NE(_engine.CurrentOrder(), nullptr);
    EXPECT_EQ(_engine.CurrentOrder(), _engine.Orders().Orders(0).Head());
    EXPECT_EQ(_engine.CurrentHex()._x, first._x);
    EXPECT_EQ(_engine.CurrentHex()._y, first._y);
    EXPECT_TRUE(from.IsNone());
    EXPECT_TRUE(to.IsNone());
}

// In the offensive fire phase a hex whose units can melee keeps them for the melee.
TEST_F(AIFireWalk, UnitsAbleToMeleeDoNotFire)
{
    Pdata &p = _engine._pdata;
    p._max_stacking = 3000;
    p._max_counters = 6;
    p._strength_point = 100;
    p._allowance = {6, 12, 8, 10};
    for (int c = 0; c < MoverClassCount; ++c) {
        p._terrain_cost[static_cast<size_t>(c)] = {0, 2, 0, 3, 2, 4, 2, 2, 3};
        p._hexside_cost[static_cast<size_t>(c)] = {1, 1, 1, 1, 2, 3, 1, 2, 4, 4};
    }
    _engine._artillery_ammo = {100, 100};
    AddOrder();
    _engine.SetCursor(From);
    const HexCoord up = Toward(DirectionUp);
    Place("2.3", up._x, up._y, DirectionDown);
    ASSERT_TRUE(_engine.TryMeleeFromHex(From, Find("1.2.2")));
    _engine.ClearMelee();
    String report;
    HexCoord from;
    HexCoord to;
    int index = 0;
    EXPECT_TRUE(std::string(_engine.FireAI(report, from, to, index, false).Text()).empty());
    EXPECT_TRUE(_engine._defending_hex.IsNone());
    EXPECT_FALSE(At(From._x, From._y, 0).Has(CounterAttacking));
}

// Under fog of war the report names the hexes and the target unit but not the firer.
TEST_F(AIFireWorld, FogHidesOnlyTheFirersName)
{
    const HexCoord up = Toward(DirectionUp);
    Place("2.3", up._x, up._y, DirectionDown);
    const Counter &firer = At(From._x, From._y, 0);
    for (const bool fog : {false, true}) {
        _engine.SetAIFog(0, fog);
        _engine.ReportFiringUnit(firer, From);
        String expected = String("Firing unit") + AtHexText(From) + String("\n");
        if (!fog) expected += String("    ") + firer.Name() + String("\n");
        EXPECT_EQ(std::string(_engine.FireReport().Text()), std::string(expected.Text())) << fog;
    }
}

} // namespace

namespace {

// Casualties of exactly the firer's threshold select the hex but no unit in it; one more selects
// the unit.
TEST_F(AIFireWorld, ValueAtTheThresholdChoosesTheHexWithoutAUnit)
{
    const HexCoord up = Toward(DirectionUp);
    Place("2.3", up._x, up._y, DirectionDown);
    const Counter &firer = At(From._x, From._y, 0);
    ASSERT_EQ(_engine.AIFireThreshold(firer), 1);
    const int base = _engine.FireValueAgainst(firer, At(up._x, up._y, 0), From, 1, up);
    ASSERT_GT(base, 0);
    struct Case
    {
        double per_base; // casualties per fire point, per mille
        int value;
        int unit;
    };
    const Case cases[] = {{1000.0, 1, 0}, {2000.0, 2, 1}};
    for (const Case &c : cases) {
        _engine._pdata._fire_low = _engine._pdata._fire_high = c.per_base / base;
        EXPECT_EQ(_engine.TargetValue(firer, up, 1), c.value);
        _engine.ReportFiringUnit(firer, From);
        _engine.ChooseTargetUnit(firer, From, up);
        EXPECT_EQ(_engine.TargetUnitIndex(), c.unit);
        String expected = String("Firing unit") + AtHexText(From) + String("\n    ") +
                          firer.Name() + String("\nTarget unit") + AtHexText(up) + String("\n");
        if (c.unit != 0) expected += String("    ") + At(up._x, up._y, 0).Name();
        EXPECT_EQ(std::string(_engine.FireReport().Text()), std::string(expected.Text()));
    }
}

} // namespace

namespace {

// A shot chosen at the threshold has no target unit: it is carried out as fire at the hex.
TEST_F(AIFireWalk, ShotWithoutATargetUnitIsFiredAtTheHex)
{
    _engine._pdata._max_stacking = 3000;
    _engine._pdata._max_counters = 6;
    AddOrder();
    _engine.SetCursor(From);
    const HexCoord up = Toward(DirectionUp);
    Place("2.3", up._x, up._y, DirectionDown);
    // A defending brigade beside friends does not melee infantry from a single hex.
    const HexCoord beside = Toward(DirectionDown);
    Place("1.2.3.2", beside._x, beside._y, DirectionUp);
    const Counter &firer = At(From._x, From._y, 0);
    const int base = _engine.FireValueAgainst(firer, At(up._x, up._y, 0), From, 1, up);
    ASSERT_GT(base, 0);
    _engine._pdata._fire_low = _engine._pdata._fire_high = 1000.0 / base;
    String report;
    HexCoord from;
    HexCoord to;
    int index = 0;
    ASSERT_FALSE(std::string(_engine.FireAI(report, from, to, index, false).Text()).empty());
    EXPECT_EQ(index, 1);
    EXPECT_EQ(from._x, From._x);
    EXPECT_EQ(to._x, up._x);
    EXPECT_EQ(to._y, up._y);
    EXPECT_EQ(_engine.TargetUnitIndex(), 0);
    String text;
    String detail;
    HexCoord fired_from;
    HexCoord fired_to;
    EXPECT_FALSE(std::string(_engine.FireOk(text, fired_from, fired_to, detail).Text()).empty());
    EXPECT_EQ(fired_to._x, up._x);
    EXPECT_EQ(fired_to._y, up._y);
}

} // namespace

namespace {

TEST_F(AIFireWalk, AutoFireFindsTheNearestUnitOrNothing)
{
    _engine._pdata._max_stacking = 3000;
    _engine._pdata._max_counters = 6;
    const HexCoord up = Toward(DirectionUp);
    String text("old");
    HexCoord from;
    int index = 0;
    // No enemy there: nobody fires, the hexes stay unset.
    EXPECT_TRUE(std::string(_engine.AutoFire(text, from, index, up._x, up._y).Text()).empty());
    EXPECT_TRUE(from.IsNone());
    Place("2.3", up._x, up._y, DirectionDown);
    const String expected = String("Auto-fire from ") + At(From._x, From._y, 0).Name() +
                            AtHexText(From) + String("\n");
    EXPECT_EQ(std::string(_engine.AutoFire(text, from, index, up._x, up._y).Text()),
              std::string(expected.Text()));
    EXPECT_EQ(from._x, From._x);
    EXPECT_EQ(from._y, From._y);
    EXPECT_EQ(index, 1);
    // A unit that has fired is no candidate.
    At(From._x, From._y, 0).SetFlags(CounterFired);
    from = HexCoord();
    EXPECT_TRUE(std::string(_engine.AutoFire(text, from, index, up._x, up._y).Text()).empty());
    EXPECT_TRUE(from.IsNone());
}

} // namespace

namespace {

// The 6th Wisconsin turned into a mortar company: a weapon that may fire indirect. It belongs to
// the Second Brigade, not to the Iron Brigade whose order is walked.
class AIFireIndirect : public AIFireWalk
{
protected:
    void SetUp() override
    {
        AIFireWalk::SetUp();
        _engine._pdata._max_stacking = 3000;
        _engine._pdata._max_counters = 6;
        _engine.SetPhase(MovementPhase);
        static_cast<UnitItem *>(Find("1.2.3.2"))->_weapon = 'd';
        MortarRange(6);
    }

    void MortarRange(int range)
    {
        // The weapon table's rows: 'A' to 'Z', then 'a' to 'z'.
        constexpr size_t MortarRow = 26 + ('d' - 'a');
        double *row = &_engine._pdata._weapon_fire[MortarRow * Pdata::MaxRange];
        for (int r = 0; r < Pdata::MaxRange; ++r)
            row[r] = r < range ? 1.0 : 0.0;
    }

    // The mortar below the 19th Indiana, facing Down toward the Georgians three rows below; the
    // Indiana, on top and of the order, faces Up and sees nothing.
    Counter &PlaceMortarAndTarget(DirectionSet facing = DirectionDown)
    {
        Place("2.3", From._x, From._y + 3, DirectionUp);
        return Place("1.2.3.2", From._x, From._y, facing);
    }

    void Night() { _engine.SetDate(Date(1862, 9, 17, 23, 0)); }
};

// The chance comes up below 10 % by day and below 50 % at night. The seeds' first draws are
// 0.028 (seed 2), 0.166 (seed 12) and 0.514 (seed 1).
TEST_F(AIFireIndirect, ChanceDecidesByDayAndNight)
{
    ASSERT_EQ(_engine.Data()._indirect_fire_day, 10);
    ASSERT_EQ(_engine.Data()._indirect_fire_night, 50);
    const HexCoord georgians(From._x, From._y + 3);
    struct Case
    {
        int seed;
        bool night;
        bool fires;
    };
    const Case cases[] = {{2, false, true}, {12, false, false}, {12, true, true}, {1, true, false}};
    PlaceMortarAndTarget();
    AddOrder();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << (c.night ? " night" : " day"));
        _engine.SetDate(Date(1862, 9, 17, c.night ? 23 : 12, 0));
        ASSERT_EQ(_engine.IsNight(), c.night);
        _engine.FirstOrder();
        SetRandomSeed(c.seed);
        String report;
        HexCoord from;
        HexCoord to;
        int index = 0;
        const std::string text(_engine.FireAI(report, from, to, index, false).Text());
        if (!c.fires) {
            EXPECT_TRUE(text.empty());
            EXPECT_TRUE(from.IsNone());
            EXPECT_TRUE(to.IsNone());
            continue;
        }
        EXPECT_EQ(index, 2);
        EXPECT_EQ(from, From);
        // Fired at the hex, not at a unit; the scatter moves the shot at most two hexes.
        ASSERT_FALSE(to.IsNone());
        EXPECT_LE(HexDistance(to, georgians), 2);
        EXPECT_EQ(_engine.TargetUnitIndex(), 0);
        EXPECT_EQ(_engine._fire_to, to);
        EXPECT_EQ(_engine._fire_to_direction, DirectionSet(DirectionNone));
        const String expected = String("Firing unit") + AtHexText(From) + String("\n    ") +
                                At(From._x, From._y, 0).Name() +
                                String("\nfiring indirect fire") + AtHexText(to);
        EXPECT_EQ(text, std::string(expected.Text()));
        EXPECT_EQ(std::string(report.Text()), text);
    }
}

struct IndirectCase
{
    const char *name;
    const char *firer; // the item that tries
    unsigned flags;
    int range; // the mortar's; the target stands three hexes off
    int facing;
    int phase;
    int mode; // the side to move's player
    bool friends_there;
    bool fires;
};

void PrintTo(const IndirectCase &c, std::ostream *out)
{
    *out << c.name;
}

class AIFireIndirectPreconditions : public AIFireIndirect,
                                    public testing::WithParamInterface<IndirectCase>
{};

// Which units, what target and how far; the chance always comes up here (100 %).
TEST_P(AIFireIndirectPreconditions, DecideTheShot)
{
    const IndirectCase &c = GetParam();
    _engine.Data()._indirect_fire_day = 100;
    MortarRange(c.range);
    _engine.SetPhase(c.phase);
    _engine.SetAIMode(0, c.mode);
    const HexCoord target(From._x, From._y + 3);
    Place(c.friends_there ? "1.3.2.2" : "2.3", target._x, target._y, DirectionUp);
    const Counter &firer = Place(c.firer, From._x, From._y, c.facing, c.flags);
    _engine.SetCursor(From);
    SetRandomSeed(2);
    EXPECT_EQ(_engine.TryIndirectFire(firer, From), c.fires);
    if (c.fires) {
        EXPECT_EQ(_engine.TargetUnitIndex(), 0);
        ASSERT_FALSE(_engine.TargetHex().IsNone());
        EXPECT_LE(HexDistance(_engine.TargetHex(), target), 2);
    }
}

constexpr int Manual = AI::ModeManual;
constexpr int Automatic = AI::ModeAutomatic;
const IndirectCase IndirectCases[] = {
    {"Plain", "1.2.3.2", 0, 6, DirectionDown, MovementPhase, Manual, false, true},
    {"HasFired", "1.2.3.2", CounterFired, 6, DirectionDown, MovementPhase, Manual, false, false},
    {"LowOnAmmunition", "1.2.3.2", CounterLowAmmo, 6, DirectionDown, MovementPhase, Manual, false,
     false},
    {"OutOfAmmunition", "1.2.3.2", CounterOutOfAmmo, 6, DirectionDown, MovementPhase, Manual,
     false, false},
    {"TargetBeyondRange", "1.2.3.2", 0, 2, DirectionDown, MovementPhase, Manual, false, false},
    {"TargetAtFullRange", "1.2.3.2", 0, 3, DirectionDown, MovementPhase, Manual, false, true},
    {"TargetBehind", "1.2.3.2", 0, 6, DirectionUp, MovementPhase, Manual, false, false},
    {"FriendsHoldTheHex", "1.2.3.2", 0, 6, DirectionDown, MovementPhase, Manual, true, false},
    {"RiflesMayNotFireIndirect", "1.3.2.2", 0, 6, DirectionDown, MovementPhase, Manual, false,
     false},
    {"PersonsDefensiveFire", "1.2.3.2", 0, 6, DirectionDown, DefensiveFirePhase, Manual, false,
     false},
    {"ComputersDefensiveFire", "1.2.3.2", 0, 6, DirectionDown, DefensiveFirePhase, Automatic,
     false, true},
    // The fire rules let units low on ammunition fire in the defensive fire phase; this does not.
    {"LowOnAmmunitionInDefensiveFire", "1.2.3.2", CounterLowAmmo, 6, DirectionDown,
     DefensiveFirePhase, Automatic, false, false},
};

INSTANTIATE_TEST_SUITE_P(AIFire, AIFireIndirectPreconditions, testing::ValuesIn(IndirectCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The 19th Indiana on top of Battery B, the Georgians in front of both.
class AIFireArtillery : public AIFireWalk
{
protected:
    void SetUp() override
    {
        AIFireWalk::SetUp();
        Pdata &p = _engine._pdata;
        p._max_stacking = 3000;
        p._max_counters = 6;
        for (int r = 0; r < 8; ++r)
            p._weapon_fire[static_cast<size_t>('N' - 'A') * Pdata::MaxRange + r] = 1.0;
        _engine._artillery_ammo = {100, 100};
        Place("1.2.2.4", From._x, From._y, DirectionUp);
        const HexCoord up = Toward(DirectionUp);
        Place("2.3", up._x, up._y, DirectionDown);
        // A defending brigade beside friends does not melee infantry from a single hex.
        const HexCoord beside = Toward(DirectionDown);
        Place("1.2.3.2", beside._x, beside._y, DirectionUp);
        p._fire_low = p._fire_high = 1000.0;
        AddOrder();
    }
};

// With the artillery-only flag only guns fire, and only those whose order comes first; the flag
// is for the offensive fire and melee phases only.
TEST_F(AIFireArtillery, OnlyGunsFireWhenAsked)
{
    ASSERT_TRUE(_engine.IsFireCapable(At(From._x, From._y, 0)));
    ASSERT_TRUE(_engine.IsFireCapable(At(From._x, From._y, 1)));
    ASSERT_FALSE(_engine.TryMeleeFromHex(From, Find("1.2.2")));
    _engine.ClearMelee();
    struct Case
    {
        int phase;
        bool artillery_only;
        int sequence; // of the Iron Brigade's order
        int firer;    // stack position; 0 for no shot
        const char *name;
    };
    const Case cases[] = {{OffensiveFirePhase, false, 0, 1, "19th Indiana"},
                          {OffensiveFirePhase, true, 0, 2, "Battery B"},
                          {OffensiveFirePhase, true, 1, 0, ""},
                          {OffensiveFirePhase, false, 1, 1, "19th Indiana"},
                          {MovementPhase, true, 0, 1, "19th Indiana"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", artillery only "
                                        << c.artillery_only << ", sequence " << c.sequence);
        _engine.SetPhase(c.phase);
        _engine.Orders().Orders(0).Head()->_value._sequence = c.sequence;
        _engine.FirstOrder();
        String report;
        HexCoord from;
        HexCoord to;
        int index = 0;
        const std::string text(_engine.FireAI(report, from, to, index, c.artillery_only).Text());
        if (c.firer == 0) {
            EXPECT_TRUE(text.empty());
            EXPECT_TRUE(from.IsNone());
            continue;
        }
        EXPECT_EQ(index, c.firer);
        EXPECT_EQ(from, From);
        EXPECT_EQ(to, Toward(DirectionUp));
        EXPECT_EQ(text, std::string("Firing unit at (3, 4)\n    ") + c.name +
                            "\nTarget unit at (3, 3)\n    8th Georgia");
    }
}

} // namespace

namespace {

// Two regiments in one hex are equally near: the draw between them must not hang on what the
// caller's output variable held before the call.
TEST_F(AIFireWalk, AutoFireDrawIgnoresTheIncomingFirerIndex)
{
    _engine._pdata._max_stacking = 3000;
    _engine._pdata._max_counters = 6;
    Place("1.3.2.2", From._x, From._y, DirectionUp);
    const HexCoord up = Toward(DirectionUp);
    Place("2.3", up._x, up._y, DirectionDown);
    int first = 0;
    for (int incoming = 0; incoming < 16; ++incoming) {
        String text;
        HexCoord from;
        int index = incoming;
        ASSERT_FALSE(std::string(_engine.AutoFire(text, from, index, up._x, up._y).Text()).empty());
        EXPECT_EQ(from, From);
        ASSERT_TRUE(index == 1 || index == 2) << index;
        if (incoming == 0) first = index;
        EXPECT_EQ(index, first) << "incoming " << incoming;
    }
}

} // namespace

namespace {

// Stack positions count from the top: the Indiana (1) reaches 4 hexes effectively, the battery
// (2, eight hexes at most) 8 / 2 + 1 = 5.
TEST_F(AIFireArtillery, MinEffectiveRangeTakesTheUnitsAtTheirPositions)
{
    struct Case
    {
        std::vector<int> positions;
        int range;
    };
    const Case cases[] = {{{1}, 4}, {{2}, 5}, {{2, 1}, 4}, {{3}, 2147483647}};
    for (const Case &c : cases) {
        EXPECT_EQ(_engine.MinEffectiveRange(From, c.positions.data(),
                                            static_cast<int>(c.positions.size())),
                  c.range)
            << c.positions.front();
    }
    const int top[] = {1};
    EXPECT_EQ(_engine.MinEffectiveRange(HexCoord(), top, 1), 2147483647);
}

} // namespace

namespace {

// A shot at a chosen unit is fired by every unit of the hex that may fire at it: the Indiana and
// the battery, but not the 2nd Michigan below them, which faces away.
TEST_F(AIFireArtillery, ShotAtAUnitIsFiredByEveryoneInTheHexWhoMay)
{
    Place("1.3.2.2", From._x, From._y, DirectionDown);
    String report;
    HexCoord from;
    HexCoord to;
    int index = 0;
    ASSERT_FALSE(std::string(_engine.FireAI(report, from, to, index, false).Text()).empty());
    ASSERT_EQ(index, 1);
    ASSERT_EQ(_engine.TargetUnitIndex(), 1);
    SetRandomSeed(5);
    String text;
    String detail;
    HexCoord fired_from;
    HexCoord fired_to;
    EXPECT_FALSE(std::string(_engine.FireOk(text, fired_from, fired_to, detail).Text()).empty());
    EXPECT_EQ(fired_from, From);
    EXPECT_EQ(fired_to, Toward(DirectionUp));
    EXPECT_TRUE(At(From._x, From._y, 1).Has(CounterFired)); // 19th Indiana
    EXPECT_TRUE(At(From._x, From._y, 2).Has(CounterFired)); // Battery B
    EXPECT_FALSE(At(From._x, From._y, 3).Has(CounterFired)); // 2nd Michigan
}

// Under fog of war the reports give the hexes and the target unit, never the firing unit.
TEST_F(AIFireArtillery, FogKeepsTheFirerOutOfEveryReport)
{
    _engine.SetAIFog(0, true);
    String report;
    HexCoord from;
    HexCoord to;
    int index = 0;
    EXPECT_EQ(std::string(_engine.FireAI(report, from, to, index, false).Text()),
              "Firing unit at (3, 4)\nTarget unit at (3, 3)\n    8th Georgia");
    String text;
    EXPECT_EQ(std::string(_engine.AutoFire(text, from, index, 3, 3).Text()),
              "Auto-fire from  at (3, 4)\n");
}

} // namespace
