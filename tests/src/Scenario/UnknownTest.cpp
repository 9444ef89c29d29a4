/*
 * Checks which hexes an enemy controls, which ones it screens and how contact with it is marked.
 * FoggyUnknown replaces the fog settings and the spotting call, so the engine's own rules run
 * against switches that a test sets. The tests place units, ask about the hexes around them, and
 * then change a strength, flag, option or hex edge to see the answer turn. Marks in _spotted are
 * indexed by the viewing side, then x and y: 0 is unseen, 1 seen and 2 contact.
 */
#include "src/Scenario/Unknown.h"

#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// The enemy of the tests can be hidden under fog of war.
class FoggyUnknown : public Unknown
{
public:
    bool HasFogOfWar(int side) const override { return _fog[side]; }
    // Sides are 0 and 1, so 1 - side is the opponent; another value would index outside _fog.
    bool OpponentHasFogOfWar(int side) const override { return _fog[1 - side]; }
    // Records the call without running the base version, so spotting by range writes no marks
    // here. Marks found after UpdateContacts therefore come from the contact rules.
    void SpotFromHex(int x, int y, int side, int range) override
    {
        ++_spot_calls;
        _last_spot = {x, y, side, range};
    }

    std::array<bool, 2> _fog{false, false};
    int _spot_calls = 0;
    std::array<int, 4> _last_spot{};
};

using UnknownWorld = EngineWorld<FoggyUnknown>;

namespace {

constexpr int Middle = 3; // the odd column 3, row 3, well inside the 8 x 8 map

} // namespace

// One row of the table: a unit to place and whether it holds the hex in front of it. _name becomes
// part of the test's name, where googletest wants letters, digits or underscores and no
// duplicates.
struct ZocCase
{
    const char *_name;
    const char *_path;
    int _strength; // 0 keeps the item's
    unsigned _flags;
    bool _exerts;
};

// Strength 10 is the lowest that gives a zone: ten men have one, nine do not. Guns are counted the
// same way, so twelve are enough and four are not. Being in column takes the zone from a battery,
// but not from infantry or cavalry.
const std::array ZocCases = {
    ZocCase{"Infantry", "2.3", 0, 0, true},
    ZocCase{"TenMen", "2.3", 10, 0, true},
    ZocCase{"NineMen", "2.3", 9, 0, false},
    ZocCase{"Routed", "2.3", 0, CounterRouted, false},
    ZocCase{"Disrupted", "2.3", 0, CounterDisrupted, true},
    ZocCase{"InColumn", "2.3", 0, CounterColumn, true},
    ZocCase{"FourGunBattery", "2.4", 0, 0, false}, // strength counts guns: under 10
    ZocCase{"TwelveGunBattery", "2.4", 12, 0, true},
    ZocCase{"LimberedBattery", "2.4", 12, CounterColumn, false},
    ZocCase{"UncrewedBattery", "2.4", 0, CounterUncrewed, false},
    ZocCase{"SpikedBattery", "2.4", 0, CounterSpiked, false},
    ZocCase{"MountedCavalry", "2.2", 0, CounterColumn, true},
    ZocCase{"Leader", "2.1", 0, 0, false},
    ZocCase{"Wagon", "5", 0, 0, false},
    ZocCase{"Gunboat", "3", 0, 0, false}};

class UnknownZocTest : public EngineWorld<FoggyUnknown>,
                       public ::testing::WithParamInterface<ZocCase>
{};

TEST_P(UnknownZocTest, WhoHoldsTheHexInFront)
{
    const ZocCase &c = GetParam();
    // The unit belongs to side 1, so its zone counts when side 0 asks and not when side 1 does.
    Counter &enemy = Place(c._path, Middle, Middle, DirectionDown, c._flags);
    if (c._strength != 0) enemy._strength = c._strength;
    HexCoord front;
    ASSERT_TRUE(_engine.Neighbour(DirectionSet(DirectionDown), Middle, Middle, front));
    EXPECT_EQ(_engine.ExertsZoc(enemy, DirectionDown), c._exerts);
    EXPECT_EQ(_engine.InEnemyZoc(front._x, front._y, 0), c._exerts);
    EXPECT_EQ(_engine.InEnemyZoc(front._x, front._y), c._exerts); // Union to move
    EXPECT_EQ(_engine.InSpottedEnemyZoc(front._x, front._y, 0), c._exerts);
    EXPECT_FALSE(_engine.InEnemyZoc(front._x, front._y, 1)); // no zone against its own side
}

INSTANTIATE_TEST_SUITE_P(Unknown, UnknownZocTest, ::testing::ValuesIn(ZocCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(UnknownWorld, ZoneCoversTheThreeHexesInFront)
{
    Place("2.3", Middle, Middle, DirectionUp);
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        ASSERT_TRUE(_engine.Neighbour(d, Middle, Middle, n));
        // The front is the facing and one direction to either side of it. The other neighbours
        // stay free, and so does the hex straight ahead at distance two.
        const bool in_front = d == DirectionSet(DirectionUp) ||
                              d == DirectionSet(DirectionUpRight) ||
                              d == DirectionSet(DirectionUpLeft);
        EXPECT_EQ(_engine.InEnemyZoc(n._x, n._y, 0), in_front) << d.Name().Text();
    }
    EXPECT_FALSE(_engine.InEnemyZoc(Middle, Middle - 2, 0)); // two hexes ahead
}

TEST_F(UnknownWorld, HiddenEnemiesCountOnlyInContact)
{
    Place("2.3", Middle, Middle, DirectionDown);
    HexCoord front;
    ASSERT_TRUE(_engine.Neighbour(DirectionSet(DirectionDown), Middle, Middle, front));
    EXPECT_TRUE(_engine.InSpottedEnemyZoc(front._x, front._y, 0));

    // A view that hides the enemy hex: only a contact mark reveals its zone.
    class Hiding : public FoggyUnknown
    {
    public:
        bool HexShowsUnits(int, int) const override { return false; }
    };
    // Hiding is an engine type of its own, so the fixture's engine cannot be used and the world is
    // built by hand. The order matters: the order of battle has to be read before FindItem can
    // find the unit, and the grids must exist before AddUnit and _spotted use them.
    Hiding hiding;
    std::istringstream in(WorldOB);
    ASSERT_TRUE(hiding._ob.Read(in));
    hiding.Resize(Size, Size);
    hiding.AllocateGrids();
    Counter enemy(hiding._ob.FindItem("2.3"));
    enemy._facing = DirectionDown;
    hiding.AddUnit(enemy, Middle, Middle);
    EXPECT_TRUE(hiding.InEnemyZoc(front._x, front._y, 0));
    EXPECT_FALSE(hiding.InSpottedEnemyZoc(front._x, front._y, 0));
    // A mark of 1 is not enough while HexShowsUnits denies the hex; only the contact mark 2
    // reveals the zone. InEnemyZoc, in contrast, takes no notice of what can be seen.
    hiding._spotted[0][Middle][Middle] = 1;
    EXPECT_FALSE(hiding.InSpottedEnemyZoc(front._x, front._y, 0));
    hiding._spotted[0][Middle][Middle] = 2;
    EXPECT_TRUE(hiding.InSpottedEnemyZoc(front._x, front._y, 0));
}

class UnknownScreenWorld : public EngineWorld<FoggyUnknown>
{
protected:
    // Uses EXPECT because googletest's ASSERT cannot stand in a function that returns a value.
    HexCoord Step(HexCoord from, int d)
    {
        HexCoord to;
        EXPECT_TRUE(_engine.Neighbour(DirectionSet(d), from._x, from._y, to));
        return to;
    }

    // Skirmishers of the Confederate 8th Georgia at (3, 5) facing Up screen (3, 4) and the three
    // hexes ahead of it.
    void SetUp() override
    {
        // The base has to run first, since Place needs the world it prepares.
        EngineWorld<FoggyUnknown>::SetUp();
        _screener = HexCoord(Middle, 5);
        _ahead = Step(_screener, DirectionUp);
        Place("2.3", _screener._x, _screener._y, DirectionUp, CounterSkirmishers);
    }

    HexCoord _screener;
    HexCoord _ahead;
};

// The screen goes from (3, 5) over (3, 4) to the three neighbours of (3, 4) in the facing's front.
// The skirmishers' own hex, the hex behind them and the rearward neighbours of (3, 4) are not
// covered.
TEST_F(UnknownScreenWorld, SkirmishersScreenTheHexAheadAndThreeBeyond)
{
    const HexCoord up = Step(_ahead, DirectionUp);
    const HexCoord up_right = Step(_ahead, DirectionUpRight);
    const HexCoord up_left = Step(_ahead, DirectionUpLeft);
    const HexCoord down_right = Step(_ahead, DirectionDownRight);
    const HexCoord behind = Step(_screener, DirectionDown);
    for (const HexCoord h : {_ahead, up, up_right, up_left})
        EXPECT_TRUE(_engine.InEnemyScreen(h._x, h._y, 0)) << h._x << "," << h._y;
    for (const HexCoord h : {down_right, behind, _screener})
        EXPECT_FALSE(_engine.InEnemyScreen(h._x, h._y, 0)) << h._x << "," << h._y;
    EXPECT_FALSE(_engine.InEnemyScreen(_ahead._x, _ahead._y, 1)); // not against its own side
    At(_screener._x, _screener._y, 1)._strength = 5; // skirmishers screen whatever their size
    EXPECT_TRUE(_engine.InEnemyScreen(up._x, up._y, 0));
}

// Each terrain obstacle is removed before the next one is set, so that every false answer has a
// single cause.
TEST_F(UnknownScreenWorld, WaterCreeksAndContactStopTheScreen)
{
    const HexCoord up = Step(_ahead, DirectionUp);
    _engine.SetTerrain(up._x, up._y, TerrainWater);
    EXPECT_FALSE(_engine.InEnemyScreen(up._x, up._y, 0));
    _engine.SetTerrain(up._x, up._y, TerrainClear);

    // A creek on the skirmishers' own front edge shuts off (3, 4) and with it everything beyond.
    // The cut used further down lies on the far edge of (3, 4), so it stops the hex behind it and
    // leaves (3, 4) screened.
    _engine.GetHex(_screener._x, _screener._y).SetFeature(DirectionUp, LayerCreek);
    EXPECT_FALSE(_engine.InEnemyScreen(_ahead._x, _ahead._y, 0));
    EXPECT_FALSE(_engine.InEnemyScreen(up._x, up._y, 0));
    _engine.GetHex(_screener._x, _screener._y).SetFeature(DirectionUp, LayerRoad);
    EXPECT_TRUE(_engine.InEnemyScreen(up._x, up._y, 0)); // a road leads across the creek
    _engine.GetHex(_screener._x, _screener._y).ClearFeature(DirectionUp, LayerRoad);
    _engine.GetHex(_screener._x, _screener._y).ClearFeature(DirectionUp, LayerCreek);

    _engine.GetHex(_ahead._x, _ahead._y).SetFeature(DirectionUp, LayerCut);
    EXPECT_FALSE(_engine.InEnemyScreen(up._x, up._y, 0));
    EXPECT_TRUE(_engine.InEnemyScreen(_ahead._x, _ahead._y, 0));
    _engine.GetHex(_ahead._x, _ahead._y).ClearFeature(DirectionUp, LayerCut);

    // The Union unit stands to the front left and not on the path to the screened hex. Contact in
    // the front is enough to end the screen, with no obstacle on the way.
    const HexCoord front_left = Step(_screener, DirectionUpLeft);
    Place("1.2.2.3", front_left._x, front_left._y);
    EXPECT_TRUE(
        _engine.InFrontalContact(At(_screener._x, _screener._y, 1), _screener._x, _screener._y));
    EXPECT_FALSE(_engine.InEnemyScreen(up._x, up._y, 0));
}

// The limit itself does not count: 51 men screen, 50 do not.
TEST_F(UnknownWorld, MountedCavalryScreensWithTheDetectionRuleAboveFiftyMen)
{
    Counter &cavalry = Place("2.2", Middle, 5, DirectionUp, CounterColumn);
    HexCoord ahead;
    ASSERT_TRUE(_engine.Neighbour(DirectionSet(DirectionUp), Middle, 5, ahead));
    _engine._options |= OptionMountedCavalryDetection;
    cavalry._strength = 51;
    EXPECT_TRUE(_engine.IsScreeningUnit(cavalry));
    EXPECT_TRUE(_engine.InEnemyScreen(ahead._x, ahead._y, 0));
    cavalry._strength = 50;
    EXPECT_FALSE(_engine.IsScreeningUnit(cavalry));
    // Well above the limit again, so that the refusals that follow come from the flags or the
    // option and not from the strength.
    cavalry._strength = 400;
    cavalry.SetFlags(CounterRouted);
    EXPECT_FALSE(_engine.IsScreeningUnit(cavalry));
    cavalry.ClearFlags(CounterRouted | CounterColumn);
    EXPECT_FALSE(_engine.IsScreeningUnit(cavalry)); // dismounted
    cavalry.SetFlags(CounterColumn);
    _engine._options &= ~OptionMountedCavalryDetection;
    EXPECT_FALSE(_engine.IsScreeningUnit(cavalry));
}

TEST_F(UnknownWorld, ContactMarksUnderPhasesAndFog)
{
    Place("1.2.2.3", Middle, Middle, DirectionUp);
    HexCoord front;
    ASSERT_TRUE(_engine.Neighbour(DirectionSet(DirectionUp), Middle, Middle, front));
    HexCoord side_hex;
    ASSERT_TRUE(_engine.Neighbour(DirectionSet(DirectionDown), Middle, Middle, side_hex));
    Place("2.3", front._x, front._y);
    Place("2.2", side_hex._x, side_hex._y);
    // References into the grid, so every later check reads what the engine has just written.
    int &front_mark = _engine._spotted[0][front._x][front._y];
    int &side_mark = _engine._spotted[0][side_hex._x][side_hex._y];

    _engine._options |= OptionPlayInPhases;
    _engine._fog[1] = true;
    // Set to seen beforehand: a contact must not turn a hex already seen back into a mere contact.
    side_mark = 1;
    _engine.MarkAdjacentContacts(Middle, Middle, 0);
    EXPECT_EQ(front_mark, 2); // unseen becomes contact
    EXPECT_EQ(side_mark, 1);  // seen stays seen

    _engine._options &= ~OptionPlayInPhases;
    _engine.MarkContact(front._x, front._y, 0);
    EXPECT_EQ(front_mark, 1); // without phases a contact is written over as seen

    _engine._options |= OptionPlayInPhases;
    // The mark 2 needs both play in phases and a hidden opponent. With the fog gone a contact
    // counts as seen, so the 2 set by hand turns into 1.
    _engine._fog[1] = false;
    front_mark = 2;
    _engine.MarkContact(front._x, front._y, 0);
    EXPECT_EQ(front_mark, 1);
}

TEST_F(UnknownWorld, UpdateContactsOnlyAgainstAHiddenOpponent)
{
    Place("1.2.2.3", Middle, Middle, DirectionUp, CounterSkirmishers);
    HexCoord ahead;
    ASSERT_TRUE(_engine.Neighbour(DirectionSet(DirectionUp), Middle, Middle, ahead));
    HexCoord beyond;
    ASSERT_TRUE(_engine.Neighbour(DirectionSet(DirectionUp), ahead._x, ahead._y, beyond));
    // The enemy stands at (3, 1), two hexes from the skirmishers at (3, 3). That is too far for
    // adjacent contact but inside their screen.
    Place("2.3", beyond._x, beyond._y);

    _engine.UpdateContacts(Middle, Middle, 0);
    EXPECT_EQ(_engine._spot_calls, 0);
    EXPECT_EQ(_engine._spotted[0][beyond._x][beyond._y], 0);

    _engine._fog[1] = true;
    _engine.UpdateContacts(Middle, Middle, 0);
    EXPECT_EQ(_engine._spot_calls, 1);
    // The arguments are the unit's hex, the viewing side 0 and a range of 6.
    EXPECT_EQ(_engine._last_spot, (std::array<int, 4>{Middle, Middle, 0, 6}));
    // SpotFromHex only records here, so this 2 was written by UpdateContacts through the screen.
    EXPECT_EQ(_engine._spotted[0][beyond._x][beyond._y], 2); // screened, two hexes away
}
