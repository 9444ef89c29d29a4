#include "src/Ai/AIMove.h"
#include "src/Base/Misc.h"
#include "tests/src/Ai/AIMoveFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MoveActions = MoveWorld;

// Guns of the other side in a hex of the side are spiked once, and never again.
TEST_F(MoveActions, CapturedGunsAreSpikedOnce)
{
    Place("1.2.2.3", HomeX, HomeY);
    Counter &guns = Place("2.4", HomeX, HomeY);
    AddOrder("1.2.2", OrderDefend);
    EXPECT_EQ(Step(), "Spiking artillery" + HexText(HomeX, HomeY) + "\n    Horse Battery");
    EXPECT_TRUE(guns.Has(CounterSpiked));
    ASSERT_EQ(_hexes.Count(), 1);
    EXPECT_EQ(_hexes.Head()->_value, HexCoord(HomeX, HomeY));
    EXPECT_EQ(_engine->UnitActionCount(guns._item), 1);
    EXPECT_EQ(Step(), "");
}

// Under fog of war the report keeps the place but not the name.
TEST_F(MoveActions, FogLeavesTheNameOut)
{
    Place("1.2.2.3", HomeX, HomeY);
    Place("2.4", HomeX, HomeY);
    AddOrder("1.2.2", OrderDefend);
    _engine->SetAIFog(0, true);
    // The hex is one the enemy sees, so it may be shown.
    _engine->_spotted[1][HomeX][HomeY] = 1;
    EXPECT_EQ(Step(), "Spiking artillery" + HexText(HomeX, HomeY) + "\n");
}

// A counter that has used up its actions for the phase is left alone; another still acts.
TEST_F(MoveActions, UnitActionGuard)
{
    Place("1.2.2.3", HomeX, HomeY);
    Counter &guns = Place("2.4", HomeX, HomeY);
    AddOrder("1.2.2", OrderDefend);
    _engine->SetUnitActions(guns._item, AIMove::MaxUnitActions);
    EXPECT_EQ(Step(), "");
    EXPECT_FALSE(guns.Has(CounterSpiked));
    // Below the bound it acts again.
    _engine->SetUnitActions(guns._item, AIMove::MaxUnitActions - 1);
    EXPECT_NE(Step(), "");
    EXPECT_TRUE(guns.Has(CounterSpiked));
    EXPECT_EQ(_engine->UnitActionCount(guns._item), AIMove::MaxUnitActions);
}

// A new phase counts afresh.
TEST_F(MoveActions, NewPhaseForgetsTheCounts)
{
    Place("1.2.2.3", HomeX, HomeY);
    Counter &guns = Place("2.4", HomeX, HomeY);
    AddOrder("1.2.2", OrderDefend);
    _engine->SetUnitActions(guns._item, AIMove::MaxUnitActions);
    List<HexCoord> hexes;
    List<HexCoord> routs;
    List<Arrival> arrivals;
    List<int> releases;
    (void)_engine->NewPhase(hexes, routs, arrivals, releases);
    EXPECT_EQ(_engine->UnitActionCount(guns._item), 0);
    EXPECT_EQ(Step(), "Spiking artillery" + HexText(HomeX, HomeY) + "\n    Horse Battery");
}

struct EntrenchCase
{
    const char *_name;
    bool _column;
    int _enemy_distance;
    bool _stops;
};

// Trenches (dug in column) stop within 10 hexes of the enemy, breastworks only within 2.
constexpr EntrenchCase EntrenchCases[] = {
    {"TrenchAtTen", true, 10, true},
    {"TrenchAtEleven", true, 11, false},
    {"BreastworksAtTwo", false, 2, true},
    {"BreastworksAtThree", false, 3, false},
};

class EntrenchStop : public MoveWorld, public ::testing::WithParamInterface<EntrenchCase>
{};

TEST_P(EntrenchStop, StopsOnlyWithinItsDistance)
{
    const EntrenchCase &c = GetParam();
    Counter &unit = Place("1.2.2.3", HomeX, HomeY, DirectionUp,
                          CounterBuildingWorks | (c._column ? CounterColumn : 0u));
    PlaceEnemy(c._enemy_distance);
    AddOrder("1.2.2", OrderDefend);
    ASSERT_EQ(_engine->EnemyDistance(HomeX, HomeY), c._enemy_distance);
    const std::string report = Step();
    if (c._stops) {
        EXPECT_EQ(report,
                  "Units stopped construction" + HexText(HomeX, HomeY) + "\n    19th Indiana");
        EXPECT_FALSE(unit.Has(CounterBuildingWorks));
    } else {
        EXPECT_EQ(report, "");
        EXPECT_TRUE(unit.Has(CounterBuildingWorks));
    }
}

INSTANTIATE_TEST_SUITE_P(MoveActions, EntrenchStop, ::testing::ValuesIn(EntrenchCases),
                         [](const auto &info) { return std::string(info.param._name); });

// A column three hexes from the enemy deploys by day; at night no day-only action runs.
TEST_F(MoveActions, NightSkipsTheDayOnlyActions)
{
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night);
        SetUp();
        Counter &guns = Place("1.2.2.4", HomeX, HomeY, DirectionUp, CounterColumn);
        PlaceEnemy(3);
        AddOrder("1.2.2", OrderDefend);
        SetHour(night ? MidnightHour : NoonHour);
        const std::string report = Step();
        if (night) {
            EXPECT_EQ(report, "");
            EXPECT_TRUE(guns.IsColumn());
        } else {
            EXPECT_EQ(report,
                      "Changing formation of units" + HexText(HomeX, HomeY) + "\n    Battery B");
            EXPECT_FALSE(guns.IsColumn());
        }
    }
}

// The deploy test: a column with an order, near the enemy, and not busy otherwise.
TEST_F(MoveActions, ShouldDeploy)
{
    Counter &unit = Place("1.2.2.3", HomeX, HomeY, DirectionUp, CounterColumn);
    const HexCoord home(HomeX, HomeY);
    PlaceEnemy(5);
    EXPECT_FALSE(_engine->ShouldDeploy(unit, home)) << "no order";
    AddOrder("1.2.2", OrderAttack);
    EXPECT_TRUE(_engine->ShouldDeploy(unit, home));
    unit.SetFlags(CounterBuildingWorks);
    EXPECT_FALSE(_engine->ShouldDeploy(unit, home));
    unit.ClearFlags(CounterBuildingWorks);
    unit.ClearFlags(CounterColumn);
    EXPECT_FALSE(_engine->ShouldDeploy(unit, home)) << "already deployed";
    // Six hexes off, only being seen makes it deploy.
    SetUp();
    Counter &far = Place("1.2.2.3", HomeX, HomeY, DirectionUp, CounterColumn);
    PlaceEnemy(6);
    AddOrder("1.2.2", OrderAttack);
    EXPECT_FALSE(_engine->ShouldDeploy(far, home));
    _engine->_spotted[1][HomeX][HomeY] = 1;
    EXPECT_TRUE(_engine->ShouldDeploy(far, home));
}

// Unlimbered guns alone in sight of the enemy are exposed; a friendly line nearby covers them.
TEST_F(MoveActions, ExposedGunUnit)
{
    Counter &guns = Place("1.2.2.4", HomeX, HomeY);
    const HexCoord home(HomeX, HomeY);
    PlaceEnemy(4);
    EXPECT_FALSE(_engine->IsExposedGunUnit(guns, home)) << "not seen";
    _engine->_spotted[1][HomeX][HomeY] = 1;
    EXPECT_TRUE(_engine->IsExposedGunUnit(guns, home));
    guns.SetFlags(CounterColumn);
    EXPECT_FALSE(_engine->IsExposedGunUnit(guns, home)) << "limbered";
    guns.ClearFlags(CounterColumn);
    Place("1.2.3.2", HomeX + 2, HomeY);
    EXPECT_FALSE(_engine->IsExposedGunUnit(guns, home)) << "covered";
    // Without ammunition guns are always exposed.
    _engine->_artillery_ammo = {0, 100};
    EXPECT_TRUE(_engine->IsExposedGunUnit(guns, home));
}

// Guns unlimber within the contact distance, or within their range when seen.
TEST_F(MoveActions, UnlimberTest)
{
    SetWeaponRange('N', 8);
    Counter &guns = Place("1.2.2.4", HomeX, HomeY, DirectionUp, CounterColumn);
    const HexCoord home(HomeX, HomeY);
    PlaceEnemy(5);
    EXPECT_TRUE(_engine->ShouldUnlimber(guns, home));
    SetUp();
    SetWeaponRange('N', 8);
    Counter &far = Place("1.2.2.4", HomeX, HomeY, DirectionUp, CounterColumn);
    PlaceEnemy(6);
    EXPECT_FALSE(_engine->ShouldUnlimber(far, home));
    _engine->_spotted[1][HomeX][HomeY] = 1;
    // Half of 8 plus 1 reaches 5 hexes: still not 6.
    EXPECT_FALSE(_engine->ShouldUnlimber(far, home));
    EXPECT_EQ(_engine->EffectiveRange(far, false), 5);
    SetUp();
    SetWeaponRange('N', 8);
    Counter &near = Place("1.2.2.4", HomeX, HomeY, DirectionUp, CounterColumn);
    PlaceEnemy(5);
    _engine->Data()._contact_distance = 2;
    EXPECT_FALSE(_engine->ShouldUnlimber(near, home)) << "unseen beyond contact";
    _engine->_spotted[1][HomeX][HomeY] = 1;
    EXPECT_TRUE(_engine->ShouldUnlimber(near, home));
}

// Repairs start only where they would not stop at once, and stop when the enemy closes in.
TEST_F(MoveActions, BridgeRepairDoesNotStartAndStop)
{
    for (const int distance : {3, 2}) {
        SCOPED_TRACE(distance);
        SetUp();
        _engine->_options = OptionBridgeRules;
        _engine->_pdata._bridge_repair = 1;
        // Close enough to the enemy to stop repairs, not to deploy.
        _engine->Data()._contact_distance = 1;
        // Facing the enemy, with a broken bridge between, along the column.
        Counter &unit = Place("1.2.2.3", HomeX, HomeY, DirectionUp, CounterColumn);
        _engine->_bridges[HomeX][HomeY - 1]._sides = DirectionSet(DirectionUp | DirectionDown);
        _engine->_bridges[HomeX][HomeY - 1]._value = 0;
        PlaceEnemy(distance);
        AddOrder("1.2.2", OrderDefend);
        const HexCoord home(HomeX, HomeY);
        if (distance == 3) {
            EXPECT_EQ(_engine->RepairDirection(unit, home), DirectionSet(DirectionUp));
            EXPECT_EQ(Step(),
                      "Units repairing bridge" + HexText(HomeX, HomeY) + "\n    19th Indiana");
            EXPECT_TRUE(unit.Has(CounterRepairingBridge));
            EXPECT_EQ(Step(), "");
        } else {
            EXPECT_FALSE(_engine->RepairDirection(unit, home).IsValid());
            EXPECT_EQ(Step(), "");
            EXPECT_FALSE(unit.Has(CounterRepairingBridge));
            // A unit already at work there stops, and does not start again.
            unit.SetFlags(CounterRepairingBridge);
            EXPECT_EQ(Step(),
                      "Units stopped repair" + HexText(HomeX, HomeY) + "\n    19th Indiana");
            EXPECT_EQ(Step(), "");
            EXPECT_FALSE(unit.Has(CounterRepairingBridge));
        }
    }
}

// The stop test: the enemy close, no bridge ahead, or one strong enough.
TEST_F(MoveActions, StopRepairTest)
{
    _engine->_options = OptionBridgeRules;
    const Counter &unit = Place("1.2.2.3", HomeX, HomeY, DirectionDown, CounterColumn);
    const HexCoord home(HomeX, HomeY);
    PlaceEnemy(6);
    EXPECT_TRUE(_engine->ShouldStopRepair(unit, home, DirectionDown)) << "no bridge";
    _engine->_bridges[HomeX][HomeY + 1]._sides = DirectionSet(DirectionUp | DirectionDown);
    _engine->_bridges[HomeX][HomeY + 1]._value = 1;
    EXPECT_FALSE(_engine->ShouldStopRepair(unit, home, DirectionDown));
    // Infantry needs a bridge of 8 / 4.
    _engine->_bridges[HomeX][HomeY + 1]._value = 2;
    EXPECT_TRUE(_engine->ShouldStopRepair(unit, home, DirectionDown));
}

// Trenches are started only by units of an order in position, far from the enemy, by chance.
TEST_F(MoveActions, TrenchAndBreastworksTests)
{
    _engine->_pdata._trench_construction = 1;
    _engine->Data()._entrench_chance[0] = 100;
    Counter &unit = Place("1.2.2.3", HomeX, HomeY);
    const HexCoord home(HomeX, HomeY);
    PlaceEnemy(14);
    EXPECT_FALSE(_engine->ShouldDigTrench(unit, home)) << "not in position";
    _engine->SetInPosition(true);
    EXPECT_TRUE(_engine->ShouldDigTrench(unit, home));
    EXPECT_TRUE(_engine->ShouldBuildBreastworks(unit, home));
    unit.SetFlags(CounterFired);
    EXPECT_FALSE(_engine->ShouldDigTrench(unit, home));
    unit.ClearFlags(CounterFired);
    _engine->SetHexFlags(HomeX, HomeY, HexTrench);
    EXPECT_FALSE(_engine->ShouldDigTrench(unit, home));
    _engine->AddBreastworks(HomeX, HomeY, DirectionUp);
    EXPECT_FALSE(_engine->ShouldBuildBreastworks(unit, home));
    _engine->Data()._entrench_chance[0] = 0;
    _engine->ClearHexFlags(HomeX, HomeY, HexTrench);
    EXPECT_FALSE(_engine->ShouldDigTrench(unit, home)) << "no chance";
}

// A boat sunk by a mine on its first step did act: the walk reports it, ending where it began,
// and the step goes no further over the hex it left (its place in the stack is gone).
TEST_F(MoveActions, ABoatSunkOnItsFirstStepHasActed)
{
    const HexCoord start(HomeX, HomeY);
    const HexCoord mine(HomeX, HomeY - 1);
    bool sunk_seen = false;
    for (int seed = 1; seed < 60 && !sunk_seen; ++seed) {
        SCOPED_TRACE(seed);
        SetUp();
        _engine->SetSide(1);
        for (int y = 0; y < Height; ++y)
            _engine->SetTerrain(HomeX, y, TerrainWater);
        Place("3", HomeX, HomeY);
        Objective &objective = _engine->_objectives[HomeX][HomeY - 10];
        objective._owner = 0;
        objective._value = {10, 10};
        _engine->SetHexFlags(mine._x, mine._y, HexMine);
        SetRandomSeed(seed);
        SetRandomSeed(seed, true);
        int positions[AIMove::MaxSelection] = {1};
        int count = 1;
        HexCoord target(HomeX, HomeY - 10);
        List<HexCoord> hexes;
        const bool acted = _engine->MoveToTarget(start, target, positions, count, false, 2, hexes);
        bool afloat = false;
        for (int y = 0; y < Height; ++y)
            afloat = afloat || _engine->_units[HomeX][y].Count() > 0;
        if (afloat) continue;
        sunk_seen = true;
        EXPECT_TRUE(acted);
        EXPECT_EQ(count, 0);
        ASSERT_EQ(hexes.Count(), 1);
        EXPECT_EQ(hexes.Head()->_value, start);
    }
    EXPECT_TRUE(sunk_seen);
}

// A gunboat heads for the nearest objective unless one is within 6 hexes; without any
// objective on the map it stays.
TEST_F(MoveActions, GunboatNeedsAnObjective)
{
    const int distances[] = {0, 10, 6};
    for (const int distance : distances) {
        SCOPED_TRACE(distance);
        SetUp();
        // The boats are Confederate.
        _engine->SetSide(1);
        for (int y = 0; y < Height; ++y)
            _engine->SetTerrain(HomeX, y, TerrainWater);
        Place("3", HomeX, HomeY);
        if (distance != 0) {
            Objective &objective = _engine->_objectives[HomeX][HomeY - distance];
            objective._owner = 0;
            objective._value = {10, 10};
        }
        Order order(Find("3"), OrderAttack, -1, -1, HomeX, HomeX, HomeY, HomeY, Counter(), -1, -1,
                    0);
        ASSERT_TRUE(_engine->Orders().AppendOrder(order, 1));
        _engine->FirstOrder();
        const std::string report = Step();
        if (distance == 10) {
            EXPECT_EQ(report.rfind("Moving units" + HexText(HomeX, HomeY), 0), 0u) << report;
            EXPECT_EQ(_engine->_units[HomeX][HomeY].Count(), 0);
            ASSERT_GT(_hexes.Count(), 1);
            EXPECT_EQ(_hexes.Head()->_value, HexCoord(HomeX, HomeY));
        } else {
            EXPECT_EQ(report, "");
            EXPECT_EQ(_engine->_units[HomeX][HomeY].Count(), 1);
        }
    }
}

// An objective held by the other side next to a unit is taken at once.
TEST_F(MoveActions, AdjacentObjectiveIsTaken)
{
    Place("1.2.2.3", HomeX, HomeY);
    Objective &objective = _engine->_objectives[HomeX][HomeY - 1];
    objective._owner = 1;
    objective._value = {10, 10};
    AddOrder("1.2.2", OrderDefend);
    const std::string report = Step();
    EXPECT_EQ(report.rfind("Moving units" + HexText(HomeX, HomeY) + "\n    19th Indiana\n", 0), 0u)
        << report;
    EXPECT_EQ(_engine->_units[HomeX][HomeY - 1].Count(), 1);
    ASSERT_EQ(_hexes.Count(), 2);
    EXPECT_EQ(_hexes.Head()->_value, HexCoord(HomeX, HomeY));
    EXPECT_EQ(_hexes.Head()->_next->_value, HexCoord(HomeX, HomeY - 1));
}

// Routed units near the enemy fall back, unless their movement is spent.
TEST_F(MoveActions, RoutedUnitsWithdraw)
{
    for (const bool spent : {false, true}) {
        SCOPED_TRACE(spent);
        SetUp();
        Counter &unit = Place("1.2.2.3", HomeX, HomeY, DirectionUp, CounterRouted);
        if (spent) unit._movement_used = _engine->MovementAllowance(unit);
        PlaceEnemy(2);
        AddOrder("1.2.2", OrderDefend);
        const std::string report = Step();
        if (spent) {
            EXPECT_EQ(report, "");
            EXPECT_EQ(_engine->_units[HomeX][HomeY].Count(), 1);
            continue;
        }
        EXPECT_NE(report, "");
        EXPECT_EQ(_engine->_units[HomeX][HomeY].Count(), 0);
        ASSERT_GT(_hexes.Count(), 1);
        const HexCoord end = _hexes.Get(0)->_value;
        EXPECT_GT(_engine->EnemyDistance(end._x, end._y), 2);
    }
}

// A brigade leader with a unit of his brigade stays; alone he joins the nearest one.
TEST_F(MoveActions, LeaderJoinsHisFormation)
{
    for (const bool with_unit : {true, false}) {
        SCOPED_TRACE(with_unit);
        SetUp();
        Place("1.2.2.1", HomeX, HomeY);
        Place("1.2.2.3", HomeX, with_unit ? HomeY : HomeY - 3);
        PlaceEnemy(14);
        AddOrder("1.2.2", OrderDefend);
        Order &order = _engine->Orders().Orders(0).Head()->_value;
        order._box = BoundingBox(HomeX, HomeY - 3);
        order._box.Extend(HomeX, HomeY);
        const std::string report = Step();
        if (with_unit) {
            EXPECT_EQ(report, "");
            EXPECT_EQ(_engine->_units[HomeX][HomeY].Count(), 2);
        } else {
            EXPECT_EQ(report.rfind("Moving leader" + HexText(HomeX, HomeY), 0), 0u) << report;
            EXPECT_EQ(_engine->_units[HomeX][HomeY - 3].Count(), 2);
        }
    }
}

// Uncrewed guns take their crew from the first unit of the hex able to give it.
TEST_F(MoveActions, UncrewedGunsAreRecrewed)
{
    _engine->_pdata._strength_point = 50;
    Counter &guns = Place("1.2.2.4", HomeX, HomeY, DirectionUp, CounterUncrewed);
    Counter &crew = Place("1.2.2.3", HomeX, HomeY);
    AddOrder("1.2.2", OrderDefend);
    EXPECT_EQ(Step(), "Recrewing artillery" + HexText(HomeX, HomeY) + "\n    Battery B");
    EXPECT_FALSE(guns.IsUncrewed());
    // Six guns of 50 men each leave 150 of the 450.
    EXPECT_EQ(crew._strength, 150);
}

// A wagon keeps the contact distance from the enemy, 3 hexes more when it has been fired on.
TEST_F(MoveActions, WagonFiredOnKeepsFarther)
{
    for (const bool fired_on : {false, true}) {
        SCOPED_TRACE(fired_on);
        SetUp();
        Place("4", HomeX, HomeY, DirectionUp, fired_on ? CounterFiredOn : 0u);
        PlaceEnemy(_engine->Data()._contact_distance + 2);
        Order order(Find("4"), OrderDefend, -1, -1, HomeX, HomeX, HomeY, HomeY, Counter(), -1, -1,
                    0);
        ASSERT_TRUE(_engine->Orders().AppendOrder(order, 0));
        _engine->FirstOrder();
        const std::string report = Step();
        if (!fired_on) {
            EXPECT_EQ(report, "");
            EXPECT_EQ(_engine->_units[HomeX][HomeY].Count(), 1);
            continue;
        }
        EXPECT_NE(report, "");
        EXPECT_EQ(_engine->_units[HomeX][HomeY].Count(), 0);
        ASSERT_GT(_hexes.Count(), 1);
        const HexCoord end = _hexes.Get(0)->_value;
        EXPECT_GT(_engine->EnemyDistance(end._x, end._y), _engine->Data()._contact_distance + 2);
    }
}

// Infantry on top of its guns steps behind them once; then the guns stay in front.
TEST_F(MoveActions, InfantryStepsBehindItsGuns)
{
    Place("1.2.2.3", HomeX, HomeY);
    Place("1.2.2.4", HomeX, HomeY);
    AddOrder("1.2.2", OrderDefend);
    EXPECT_EQ(Step(), "Unit moves to back" + HexText(HomeX, HomeY) + "\n    19th Indiana\n");
    EXPECT_EQ(At(HomeX, HomeY, 0)._item, Find("1.2.2.3"));
    EXPECT_EQ(Step(), "");
}

// Infantry in line covers guns standing alone near the enemy on its right flank.
TEST_F(MoveActions, InfantryCoversExposedGuns)
{
    Place("1.2.2.3", HomeX, HomeY);
    HexCoord guns;
    ASSERT_TRUE(_engine->Neighbour(DirectionDownRight, HomeX, HomeY, guns));
    Place("1.2.2.4", guns._x, guns._y);
    PlaceEnemy(6);
    ASSERT_LE(_engine->EnemyDistance(guns._x, guns._y), 2 * _engine->Data()._artillery_exposure);
    AddOrder("1.2.2", OrderDefend);
    const std::string report = Step();
    EXPECT_EQ(report.rfind("Moving units" + HexText(HomeX, HomeY) + "\n    19th Indiana\n", 0), 0u)
        << report;
    EXPECT_EQ(_engine->_units[guns._x][guns._y].Count(), 2);
    ASSERT_EQ(_hexes.Count(), 2);
    EXPECT_EQ(_hexes.Get(0)->_value, guns);
}

// In the objective phase a column in the open near the enemy deploys; elsewhere skirmishers
// are called back.
TEST_F(MoveActions, DeployAtHex)
{
    Counter &column = Place("1.2.2.3", HomeX, HomeY, DirectionUp, CounterColumn);
    PlaceEnemy(4);
    AddOrder("1.2.2", OrderAttack);
    const HexCoord home(HomeX, HomeY);
    ASSERT_TRUE(_engine->DeployAtHex(home, _hexes));
    EXPECT_FALSE(column.IsColumn());
    EXPECT_EQ(std::string(_engine->Report().Text()),
              "Changing formation of units" + HexText(HomeX, HomeY) + "\n    19th Indiana");
    EXPECT_FALSE(_engine->DeployAtHex(home, _hexes)) << "nothing left to deploy";
    SetUp();
    Counter &line = Place("1.2.2.3", HomeX, HomeY, DirectionUp, CounterSkirmishers);
    PlaceEnemy(8);
    AddOrder("1.2.2", OrderAttack);
    _engine->SetTerrain(HomeX, HomeY, TerrainForest);
    ASSERT_TRUE(_engine->DeployAtHex(home, _hexes));
    EXPECT_FALSE(line.Has(CounterSkirmishers));
    EXPECT_EQ(std::string(_engine->Report().Text()),
              "Recalling skirmishers" + HexText(HomeX, HomeY) + "\n    19th Indiana");
}

} // namespace
