// Moving a stack: the checks in their order with their texts, payment, road movement, creeks,
// captures, the zone-of-control stop, gunboats, undo, malformed selections and the hex graph.

#include "tests/src/Scenario/MoveFixture.h"

#include <functional>

namespace {

// The arguments of one MoveUnits call. Positions count from 1 within the stack of the origin hex,
// so {1} picks a unit that stands there alone.
struct Request
{
    HexCoord _from;
    HexCoord _to;
    std::vector<int> _positions;
};

// One refusal: the setup arranges a fresh battle and returns the request that must fail in it, so
// the scene and the request that depends on it stay together. The text is compared whole, so
// rewording a message in the engine breaks its case here.
struct RefusalCase
{
    const char *_name;
    std::function<Request(TestBattle &)> _setup;
    const char *_text;
};

// The default request: a 500-man line regiment of the side to move steps Up from (2,4) to (2,3).
Request Step(TestBattle &b, int x = 2, int y = 4)
{
    // Side 0 is the side to move in the fixture's opening state. A setup that changes the phase,
    // the side or the terrain first can still end with this call, because it just adds a unit and
    // builds the request.
    b.Infantry(0, x, y);
    return {HexCoord(x, y), HexCoord(x, y - 1), {1}};
}

// The default step with state flags on the regiment. Most flag cases also set the flag of the next
// check: Meleed comes with Fired and must answer with the melee text, Fired comes with Fixed, and
// so on down to BuildingWorks with RepairingBridge. This pins the order of the checks as well as
// their texts.
Request StepWith(TestBattle &b, unsigned flags)
{
    b.Infantry(0, 2, 4, 500, DirectionUp, flags);
    return {HexCoord(2, 4), HexCoord(2, 3), {1}};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// RefusalCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c._name;
}

// Each case fails at its own check and passes every earlier one.
const std::vector<RefusalCase> &MoveRefusals()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A new case belongs at the place of its check in the order, with a setup that
    // satisfies the checks before it.
    static const std::vector<RefusalCase> cases = {
        {"DestinationOffMap",
         [](TestBattle &b) {
             // Row 0 is the top edge, so a step Up leads to row -1.
             b.Infantry(0, 2, 0);
             return Request{HexCoord(2, 0), HexCoord(2, -1), {1}};
         },
         "Cannot move off map"},
        {"SelectionOverStackingLimit",
         [](TestBattle &b) {
             // 3500 men are over the limit by themselves, so no leading part of the selection
             // could go ahead either. The text is the same as for ImpossibleStep, but this check
             // comes much earlier.
             b.Infantry(0, 2, 4, 3500);
             return Request{HexCoord(2, 4), HexCoord(2, 3), {1}};
         },
         "Unit is not allowed to make requested move"},
        {"NotMovementPhase",
         [](TestBattle &b) {
             b.SetPhase(1);
             return Step(b);
         },
         "Cannot move units unless in Movement Phase"},
        {"OtherSide",
         [](TestBattle &b) {
             // The regiment still belongs to side 0, so giving the turn to side 1 makes it a
             // foreign unit.
             b.SetSide(1);
             return Step(b);
         },
         "Cannot move units from other side"},
        {"NotAdjacent",
         [](TestBattle &b) {
             b.Infantry(0, 2, 4);
             return Request{HexCoord(2, 4), HexCoord(2, 2), {1}};
         },
         "Cannot move units to non-adjacent hex"},
        {"EnemyHex",
         [](TestBattle &b) {
             b.Infantry(1, 2, 3);
             return Step(b);
         },
         "Cannot move into hex containing enemy units"},
        {"BlockedHex",
         [](TestBattle &b) {
             b.SetTerrain(2, 3, TerrainBlocked);
             return Step(b);
         },
         "Cannot move units into blocked hex"},
        {"WeakBridge",
         [](TestBattle &b) {
             // The load matters under this option alone. Foot then weighs 50, as
             // BridgeLoadsFollowTheOption shows, against the 10 this bridge bears.
             b._options |= OptionBridgeRules;
             b._bridges[2][3] = Bridge{DirectionSet(DirectionUp | DirectionDown), 10};
             return Step(b);
         },
         "Bridge too weak to support movement"},
        {"WaterWithoutBoats",
         [](TestBattle &b) {
             b.SetTerrain(2, 3, TerrainWater);
             return Step(b);
         },
         "Crossing water without boats only possible by road movement across bridges or fords"},
        {"GunboatOnLand",
         [](TestBattle &b) {
             // Boat and regiment are both selected, and the origin is land, so the boat's
             // water-to-water rule refuses the whole request.
             b.Place(b.NewGunboat(0), 2, 4);
             b.Infantry(0, 2, 4);
             return Request{HexCoord(2, 4), HexCoord(2, 3), {1, 2}};
         },
         "Must move boat units from one water hex to another"},
        {"LeaderLeftInWater",
         [](TestBattle &b) {
             b.SetTerrain(2, 4, TerrainWater);
             Item *general = b.NewLeader(0);
             b.Place(general, 2, 4);
             // The regiment is in boats, so it may stand in the water hex; the refusal is about
             // the general who would stay there alone.
             Counter &boat = b.Infantry(0, 2, 4, 500, DirectionUp, CounterInBoats | CounterColumn);
             // The stack also holds the general, so the regiment's position is looked up instead
             // of being taken as 1.
             return Request{HexCoord(2, 4), HexCoord(2, 3), {b.Position(2, 4, boat._item)}};
         },
         "Cannot leave leaders behind in water hexes"},
        {"StackingLimit",
         [](TestBattle &b) {
             // 2800 men already there and 500 arriving make 3300, which is over the limit, though
             // either group would fit alone.
             b.Infantry(0, 2, 3, 2800);
             return Step(b);
         },
         "Movement exceeds maximum stacking limitation"},
        {"CounterLimit",
         [](TestBattle &b) {
             // The two counters in the destination already fill this limit. They have 100 men
             // each, so with the mover the hex would hold 700 men and the stacking check before
             // this one passes.
             b._pdata._max_counters = 2;
             b.Infantry(0, 2, 3, 100);
             b.Infantry(0, 2, 3, 100);
             return Step(b);
         },
         "Movement exceeds maximum counter limitation"},
        {"ZocToZoc",
         [](TestBattle &b) {
             // This enemy faces Down onto the destination (2,3), and the next one faces Up onto
             // the origin (2,4), so the step runs from one zone into another.
             // WeakZocLetsUnitsStepFromZoneToZone uses the same layout and passes.
             b.Infantry(1, 2, 2, 500, DirectionDown);
             b.Infantry(1, 2, 5, 500, DirectionUp);
             return Step(b);
         },
         "Cannot move units from enemy ZOC to enemy ZOC"},
        {"LeaderThreat",
         [](TestBattle &b) {
             // The enemy faces away from the leader, so its zone of control plays no part. The
             // leader travels alone and would end three hexes from it.
             b.Infantry(1, 2, 1, 500, DirectionUp);
             b.Place(b.NewLeader(0), 2, 5);
             return Request{HexCoord(2, 5), HexCoord(2, 4), {1}};
         },
         "Leader movement prevent by enemy threat"},
        {"Emplaced", [](TestBattle &b) { return StepWith(b, CounterEmplaced); },
         "Emplaced units cannot turn or move"},
        {"Meleed", [](TestBattle &b) { return StepWith(b, CounterMeleed | CounterFired); },
         "Unit that has meleed cannot move"},
        {"Fired", [](TestBattle &b) { return StepWith(b, CounterFired | CounterFixed); },
         "Unit that has fired cannot move"},
        {"Fixed", [](TestBattle &b) { return StepWith(b, CounterFixed | CounterUncrewed); },
         "Fixed unit cannot move"},
        {"Uncrewed", [](TestBattle &b) { return StepWith(b, CounterUncrewed | CounterSpiked); },
         "Uncrewed artillery cannot move"},
        {"Spiked", [](TestBattle &b) { return StepWith(b, CounterSpiked | CounterBuildingWorks); },
         "Spiked artillery cannot move"},
        {"BuildingWorks",
         [](TestBattle &b) { return StepWith(b, CounterBuildingWorks | CounterRepairingBridge); },
         "Entrenching units cannot move"},
        {"RepairingBridge", [](TestBattle &b) { return StepWith(b, CounterRepairingBridge); },
         "Units repairing bridges cannot move"},
        {"ImpossibleStep",
         [](TestBattle &b) {
             // A creek on the crossed hexside gives a unit in line a cost of 0, which means that
             // the step cannot be made at all.
             b.Feature(2, 4, DirectionUp, LayerCreek);
             return Step(b);
         },
         "Unit is not allowed to make requested move"},
        {"AllowanceExceeded",
         [](TestBattle &b) {
             // With 5 points used, the Clear cost of 2 makes 7 against an allowance of 6. The
             // points already used matter: a unit that has spent nothing may take its first step
             // whatever it costs.
             b.Infantry(0, 2, 4)._movement_used = 5;
             return Request{HexCoord(2, 4), HexCoord(2, 3), {1}};
         },
         "Movement allowance exceeded"},
        {"RoutedTowardsEnemy",
         [](TestBattle &b) {
             // The step from (2,4) to (2,3) cuts the distance to this enemy from 4 to 3. It faces
             // Up, away from the routed unit, so no zone of control is involved.
             b.Infantry(1, 2, 0, 500, DirectionUp);
             b.Infantry(0, 2, 4, 500, DirectionUp, CounterRouted | CounterColumn);
             return Request{HexCoord(2, 4), HexCoord(2, 3), {1}};
         },
         "Routed units can only increase distance to nearby enemies"},
        {"SecondWagon",
         [](TestBattle &b) {
             b.Place(b.NewWagon(0, 10), 2, 3);
             b.Place(b.NewWagon(0, 10), 2, 4);
             return Request{HexCoord(2, 4), HexCoord(2, 3), {1}};
         },
         "Cannot move supply unit into hex with another supply unit"},
    };
    return cases;
}

class MoveRefusal : public ::testing::TestWithParam<RefusalCase>
{};

// Runs each setup in a new battle and compares the written state before and after the call. A
// check that fails after the engine has begun to change something would show up here even if its
// text were right.
TEST_P(MoveRefusal, RefusesWithItsTextAndChangesNothing)
{
    TestBattle b;
    Request r = GetParam()._setup(b);
    // Taken after the setup, so that the comparison covers the move request and not the arranging
    // of units.
    const std::string before = b.Written();
    // MoveUnits gets a writable array and a count it can lower, as
    // ALargeSelectionMovesItsLeadingPart shows. The call works on copies, so the original request
    // remains for comparison.
    std::vector<int> positions = r._positions;
    int count = static_cast<int>(positions.size());
    String report("unchanged");
    const String text =
        b.MoveUnits(r._from._x, r._from._y, r._to._x, r._to._y, positions.data(), count, report);
    EXPECT_EQ(text, GetParam()._text);
    EXPECT_EQ(count, static_cast<int>(r._positions.size()));
    EXPECT_EQ(positions, r._positions);
    EXPECT_EQ(b.Written(), before);
    // A refused move must leave no hex in the undo record, or a later undo would restore hexes for
    // a move that did not happen.
    List<HexCoord> undo;
    b.UndoHexes(undo);
    EXPECT_EQ(undo.Count(), 0);
}

// The case names become part of the test names, so they must be unique and hold letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(CheckOrder, MoveRefusal, ::testing::ValuesIn(MoveRefusals()),
                         [](const auto &info) { return std::string(info.param._name); });

// ---- malformed requests, as a peer might send them

struct MalformedCase
{
    const char *_name;
    int _x;
    std::vector<int> _positions;
    // Kept apart from the positions because the claimed count may be negative or larger than the
    // list, as from a sender that lies about its length.
    int _count;
    const char *_text;
};

void PrintTo(const MalformedCase &c, std::ostream *out)
{
    *out << c._name;
}

class MalformedMove : public ::testing::TestWithParam<MalformedCase>
{};

TEST_P(MalformedMove, IsRefusedBeforeAnythingIsRead)
{
    TestBattle b;
    b.Infantry(0, 2, 4);
    // Two units make positions 1 and 2 valid, so 3 is the first position past the stack.
    b.Infantry(0, 2, 4);
    const std::string before = b.Written();
    std::vector<int> positions = GetParam()._positions;
    // Pads the array with valid positions up to 200 entries, so a claimed count of 129 still lies
    // inside memory the test owns.
    positions.resize(200, 1);
    int count = GetParam()._count;
    String report;
    // The origin column is the one coordinate that varies; row 4 and the destination (2,3) are
    // fixed and valid. A wrong origin must be reported as a hex off the map, not as a bad
    // selection.
    EXPECT_EQ(b.MoveUnits(GetParam()._x, 4, 2, 3, positions.data(), count, report),
              GetParam()._text);
    EXPECT_EQ(b.Written(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, MalformedMove,
    ::testing::Values(MalformedCase{"OriginOffMap", 9, {1}, 1, "Hex is not on the map"},
                      MalformedCase{"NegativeColumn", -1, {1}, 1, "Hex is not on the map"},
                      MalformedCase{"PositionZero", 2, {0}, 1, "Invalid selection of units"},
                      MalformedCase{"PastTheStack", 2, {3}, 1, "Invalid selection of units"},
                      MalformedCase{"Duplicate", 2, {1, 1}, 2, "Invalid selection of units"},
                      MalformedCase{"NegativeCount", 2, {1}, -1, "Invalid selection of units"},
                      MalformedCase{
                          "OverLongSelection", 2, {1, 2}, 129, "Invalid selection of units"}),
    [](const auto &info) { return std::string(info.param._name); });

TEST(MalformedState, EveryStateCommandValidatesItsSelection)
{
    TestBattle b;
    b.Infantry(0, 2, 4);
    const std::string before = b.Written();
    // One array serves three kinds of call: with count 1 it is a valid selection, with count 2 it
    // names the same unit twice, and with count 200 it claims far more entries than exist.
    const int duplicate[] = {1, 1};
    EXPECT_EQ(b.TurnClockwiseCommand(2, 4, duplicate, 2), "Invalid selection of units");
    // The count of 1 makes the selection itself valid, so row 9 is the sole reason for the
    // refusal.
    EXPECT_EQ(b.AboutFaceCommand(2, 9, duplicate, 1), "Hex is not on the map");
    EXPECT_EQ(b.ChangeFormationCommand(2, 4, duplicate, 2), "Invalid selection of units");
    // The array has two entries, so the command must reject the count of 200 before reading along
    // it.
    EXPECT_EQ(b.MakeEntrenchmentsCommand(2, 4, duplicate, 200), "Invalid selection of units");
    EXPECT_EQ(b.RepairBridgeCommand(-3, 4, duplicate, 1), "Hex is not on the map");
    EXPECT_EQ(b.DeploySkirmishersCommand(2, 4, duplicate, 2), "Invalid selection of units");
    EXPECT_EQ(b.RecrewBatteryCommand(2, 4, duplicate, 2), "Invalid selection of units");
    EXPECT_EQ(b.SpikeBatteryCommand(2, 4, duplicate, 2), "Invalid selection of units");
    EXPECT_EQ(b.RemoveFromMapCommand(2, 4, duplicate, 2), "Invalid selection of units");
    EXPECT_EQ(b.MoveForwardCommand(2, 4, duplicate, 2), "Invalid selection of units");
    EXPECT_EQ(b.MoveBackwardCommand(2, 4, duplicate, 2), "Invalid selection of units");
    EXPECT_EQ(b.ToTopOfStackCommand(2, 4, duplicate, 2), "Invalid selection of units");
    EXPECT_EQ(b.ToBottomOfStackCommand(2, 4, duplicate, 2), "Invalid selection of units");
    EXPECT_EQ(b.Written(), before);
}

// ---- payment

TEST(MovePayment, FirstStepIsAlwaysAllowedAndTheSecondIsChecked)
{
    TestBattle b;
    // 9 is more than the whole allowance of 6, so this step could not be paid for in the normal
    // way.
    b._pdata._terrain_cost[MoverLineInfantry][TerrainForest] = 9;
    b.SetTerrain(2, 3, TerrainForest);
    Counter &unit = b.Infantry(0, 2, 4);
    // The item is kept as the handle across moves, and Find fetches its counter afresh afterwards.
    // The test does not rely on the counter reference outliving a move.
    Item *item = unit._item;
    int positions[] = {1};
    int count = 1;
    String report;
    EXPECT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
    // The full price is recorded and not cut down to the allowance, so the unit now stands at 9 of
    // 6.
    EXPECT_EQ(b.Find(item)->_movement_used, 9);
    EXPECT_EQ(b.MoveUnits(2, 3, 2, 2, positions, count, report), "Movement allowance exceeded");
    EXPECT_EQ(b.Where(item), HexCoord(2, 3));
}

// The loop moves from row 6 to row 3 and pays 2 each time, so the points used go 2, 4, 6. Spending
// the allowance exactly is permitted; the next step would make 8.
TEST(MovePayment, StepsAreChargedUntilTheAllowanceIsSpent)
{
    TestBattle b;
    Item *item = b.Infantry(0, 2, 6)._item;
    int positions[] = {1};
    int count = 1;
    String report;
    // Clear costs 2 in line: three steps spend the allowance of 6, the fourth is refused.
    for (int y = 6; y > 3; --y)
        ASSERT_EQ(b.MoveUnits(2, y, 2, y - 1, positions, count, report), "");
    EXPECT_EQ(b.Find(item)->_movement_used, 6);
    EXPECT_EQ(b.MoveUnits(2, 3, 2, 2, positions, count, report), "Movement allowance exceeded");
}

// The unit faces Up and steps Down. In front of it the same Clear hex would cost 2; behind it the
// price is 3.
TEST(MovePayment, StepOutsideTheFrontArcCostsTheRearMove)
{
    TestBattle b;
    Item *item = b.Infantry(0, 2, 4, 500, DirectionUp)._item;
    int positions[] = {1};
    int count = 1;
    String report;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 5, positions, count, report), "");
    EXPECT_EQ(b.Find(item)->_movement_used, 3);
}

struct RoadCase
{
    const char *_name;
    int _movers;
    bool _occupied;
    bool _with_leader;
    // The cost expected of each unit: 1 is the road rate, 2 is the plain Clear rate paid when the
    // road rate is lost.
    int _cost;
};

void PrintTo(const RoadCase &c, std::ostream *out)
{
    *out << c._name;
}

class RoadRate : public ::testing::TestWithParam<RoadCase>
{};

TEST_P(RoadRate, OnlyALoneUnitIntoAnEmptyHexMovesAtTheRoadRate)
{
    TestBattle b;
    b.Feature(2, 4, DirectionUp, LayerRoad);
    // A friendly unit of 100 men is far below the stacking limit, so the move still succeeds and
    // just loses the road rate.
    if (GetParam()._occupied) b.Infantry(0, 2, 3, 100);
    // Holds the regiments but not the leader, whose points are not checked. The leader does go
    // along, and must not count as a second unit.
    std::vector<const Item *> movers;
    for (int i = 0; i < GetParam()._movers; ++i)
        movers.push_back(b.Infantry(0, 2, 4, 300, DirectionUp, CounterColumn)._item);
    if (GetParam()._with_leader) b.Place(b.NewLeader(0), 2, 4);
    std::vector<int> positions;
    // Selects the whole stack by position, the leader included, wherever he was placed in it.
    for (int p = 1; p <= b.StackSize(2, 4); ++p)
        positions.push_back(p);
    int count = static_cast<int>(positions.size());
    String report;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions.data(), count, report), "");
    for (const Item *item : movers)
        EXPECT_EQ(b.Find(item)->_movement_used, GetParam()._cost);
}

INSTANTIATE_TEST_SUITE_P(Movers, RoadRate,
                         ::testing::Values(RoadCase{"Alone", 1, false, false, 1},
                                           RoadCase{"AloneWithLeader", 1, false, true, 1},
                                           RoadCase{"TwoUnits", 2, false, false, 2},
                                           RoadCase{"IntoOccupiedHex", 1, true, false, 2}),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(MoveCosts, RoadMovementIgnoresTheWeatherButTerrainDoesNot)
{
    TestBattle b;
    WeatherData rain;
    // In percent: 150 makes a cost half as high again.
    rain._move_cost = 150;
    b._pdata._weather_list.Append(rain);
    b._weather = 1;
    b.Feature(2, 4, DirectionUp, LayerRoad);
    // A loose counter that stands in no hex is enough here, since UnitMoveCost takes the hex and
    // direction as arguments. The fifth argument is the number of units moving together, and 1
    // allows the road rate.
    Counter column(b.NewUnit(0, ArmInfantry, 300));
    column._flags |= CounterColumn;
    EXPECT_EQ(b.UnitMoveCost(column, 2, 4, DirectionUp, 1, false), 1);
    // Off the road: Clear 2 at 150% is 3.
    EXPECT_EQ(b.UnitMoveCost(column, 2, 4, DirectionDown, 1, false), 3);
    // A facing cost of 1 at 150% rounds down to 1 and is raised to 2.
    EXPECT_EQ(b.FacingCost(column), 2);
}

TEST(MoveCosts, LineUnitsNeverCrossCreekOrCutButColumnsFollowTheRoad)
{
    TestBattle b;
    b.Feature(2, 4, DirectionUp, LayerCreek);
    b.Feature(2, 4, DirectionUp, LayerRoad);
    b.Feature(2, 4, DirectionDown, LayerCut);
    Counter line(b.NewUnit(0, ArmInfantry, 300));
    // Copied before the column flag is set, so the two counters differ in formation alone.
    Counter column = line;
    column._flags |= CounterColumn;
    // 0 stands for an impossible step, not a free one. The road on this side does not help a unit
    // in line.
    EXPECT_EQ(b.UnitMoveCost(line, 2, 4, DirectionUp, 1, false), 0);
    EXPECT_EQ(b.UnitMoveCost(line, 2, 4, DirectionDown, 1, false), 0);
    EXPECT_EQ(b.UnitMoveCost(column, 2, 4, DirectionUp, 1, false), 1);
    // Two together leave the road rate and pay Clear 2 plus the creek's 3.
    EXPECT_EQ(b.UnitMoveCost(column, 2, 4, DirectionUp, 2, false), 2 + 3);
}

TEST(MoveCosts, ElevationCostsFullUpAndHalfDown)
{
    TestBattle b;
    // The origin stays at level 0. Climbing two levels costs 6, or 3 a level, and going down two
    // levels costs half of that, 3. Clear adds 2 in both directions.
    b.SetElevationLevel(2, 3, 2);
    b.SetElevationLevel(2, 5, -2);
    Counter column(b.NewUnit(0, ArmInfantry, 300));
    column._flags |= CounterColumn;
    EXPECT_EQ(b.UnitMoveCost(column, 2, 4, DirectionUp, 2, false), 2 + 6);
    EXPECT_EQ(b.UnitMoveCost(column, 2, 4, DirectionDown, 2, false), 2 + 3);
}

TEST(MoveCosts, HexsidesWorksAndOneSidedFeatures)
{
    TestBattle b;
    const auto &table = b._pdata._hexside_cost[MoverColumnInfantry];
    b.Feature(2, 4, DirectionUp, LayerStone);
    EXPECT_EQ(b.HexsideAndElevationCost(2, 4, 2, 3, DirectionUp, table, 3), 2);
    // A cut kept on the far side costs half seen from this side.
    b.GetHex(2, 3).StoreFeature(LayerCut, DirectionSet(DirectionDown));
    // The wall's 2 is still charged, and the far-side cut adds another 2.
    EXPECT_EQ(b.HexsideAndElevationCost(2, 4, 2, 3, DirectionUp, table, 3), 2 + 2);
    b._pdata._breastworks_movement = 5;
    b._pdata._abatis_movement = 7;
    // The breastworks lie on the Down side of (2,3), the side that faces the mover coming from
    // (2,4).
    b.SetBreastworks(2, 3, DirectionSet(DirectionDown));
    // The trench adds nothing to the price: the sum is wall 2, cut 2, breastworks 5 and abatis 7,
    // which makes 16.
    b.SetHexFlags(2, 3, HexAbatis | HexTrench);
    EXPECT_EQ(b.HexsideAndElevationCost(2, 4, 2, 3, DirectionUp, table, 3), 2 + 2 + 5 + 7);
}

TEST(MoveCosts, BridgeWithoutRoadCostsTheColumnTrailRateForEveryClass)
{
    TestBattle b;
    // The two trail costs are set apart on purpose. A result of 1 for the gun proves that the
    // column infantry's rate was read and not the artillery's 5.
    b._pdata._hexside_cost[MoverArtillery][LayerTrail] = 5;
    b._pdata._hexside_cost[MoverColumnInfantry][LayerTrail] = 1;
    b._bridges[2][3] = Bridge{DirectionSet(DirectionUp | DirectionDown), 200};
    Counter gun(b.NewUnit(0, ArmArtillery, 4));
    gun._flags |= CounterColumn;
    EXPECT_EQ(b.UnitMoveCost(gun, 2, 4, DirectionUp, 1, false), 1);
    EXPECT_TRUE(b.BridgeCrossing(2, 4, 2, 3, 1));
    // The bridge bears 200, so a load of 201 is the first that it refuses.
    EXPECT_FALSE(b.BridgeCrossing(2, 4, 2, 3, 201));
}

// A gun without the column flag is unlimbered. It faces Up, so Down is the direct rear: closed
// without the option, 8 points with it, while a step forward stays closed.
TEST(MoveCosts, UnlimberedArtilleryMovesOnlyByTheRearMoveRule)
{
    TestBattle b;
    Counter gun(b.NewUnit(0, ArmArtillery, 4));
    gun._facing = DirectionUp;
    EXPECT_EQ(b.UnitMoveCost(gun, 2, 4, DirectionDown, 1, false), 0);
    b._options |= OptionRearMove;
    EXPECT_EQ(b.UnitMoveCost(gun, 2, 4, DirectionDown, 1, false), 8);
    EXPECT_EQ(b.UnitMoveCost(gun, 2, 4, DirectionUp, 1, false), 0);
    // The hex behind now lies one level higher, and a rise is enough to close the rear move.
    b.SetElevationLevel(2, 5, 1);
    EXPECT_EQ(b.UnitMoveCost(gun, 2, 4, DirectionDown, 1, false), 0);
}

TEST(MoveCosts, BridgeLoadsFollowTheOption)
{
    TestBattle b;
    Counter foot(b.NewUnit(0, ArmInfantry, 300));
    Counter horse(b.NewUnit(0, ArmCavalry, 300));
    Counter gun(b.NewUnit(0, ArmArtillery, 4));
    // Without the option a gun weighs 1, so the heavier loads below must not be relied on unless
    // the rule is on.
    EXPECT_EQ(b.BridgeLoad(gun), 1);
    b._options |= OptionBridgeRules;
    EXPECT_EQ(b.BridgeLoad(foot), 50);
    EXPECT_EQ(b.BridgeLoad(horse), 100);
    EXPECT_EQ(b.BridgeLoad(gun), 150);
}

TEST(MoveCosts, EmbarkedUnitsPayAQuarterOfTheirAllowanceOnWater)
{
    TestBattle b;
    b.SetTerrain(2, 3, TerrainWater);
    Counter boat(b.NewUnit(0, ArmInfantry, 300));
    boat._flags |= CounterColumn | CounterInBoats;
    // Integer division: a quarter of 6 is 1, the fraction being dropped.
    EXPECT_EQ(b.UnitMoveCost(boat, 2, 4, DirectionUp, 1, true), 6 / 4);
}

TEST(MoveCosts, FordsAndPlacement)
{
    TestBattle b;
    b.SetTerrain(2, 3, TerrainWater);
    // The trail leaves the water hex on its far side, towards (2,2), not across the hexside that
    // is entered from (2,4). The step still counts as a ford crossing.
    b.Feature(2, 3, DirectionUp, LayerTrail);
    EXPECT_TRUE(b.IsFordCrossing(2, 4, 2, 3));
    // Origin and destination are the same hex, so nothing is crossed.
    EXPECT_FALSE(b.IsFordCrossing(2, 3, 2, 3));
    EXPECT_TRUE(b.HasCrossingNearby(2, 4));
    EXPECT_FALSE(b.HasCrossingNearby(6, 6));
    // Clear 2, but the trail leading out of the hex makes it 1.
    EXPECT_EQ(b.PlacementEntryCost(2, 2), 1);
    EXPECT_EQ(b.PlacementEntryCost(6, 6), 2);
}

TEST(MovePathCosts, WaterStepsNeedABridgeOrATrailUnlessInBoats)
{
    TestBattle b;
    b._pdata._hexside_cost[MoverColumnInfantry][LayerTrail] = 1;
    b.SetTerrain(2, 3, TerrainWater);
    b.SetTerrain(2, 2, TerrainBlocked);
    Counter column(b.NewUnit(0, ArmInfantry, 300));
    column._flags |= CounterColumn;
    Counter boat(b.NewGunboat(0));
    // Three closed steps, each for its own reason: a column entering water without bridge or
    // trail, a gunboat starting from land, and a column entering blocked terrain.
    EXPECT_EQ(b.MoveCost(column, 2, 4, 2, 3, 1, false, 1), 0);
    EXPECT_EQ(b.MoveCost(boat, 2, 4, 2, 3, 1, false, 1), 0);
    EXPECT_EQ(b.MoveCost(column, 2, 3, 2, 2, 1, false, 1), 0);
    b.Feature(2, 4, DirectionUp, LayerTrail);
    EXPECT_EQ(b.MoveCost(column, 2, 4, 2, 3, 1, false, 1), 1);
    // With water at both ends the same boat step that was closed above now costs 1.
    b.SetTerrain(2, 4, TerrainWater);
    EXPECT_EQ(b.MoveCost(boat, 2, 4, 2, 3, 1, false, 1), 1);
}

TEST(MovePathCosts, EnemyHexesZonesAndStackingCloseSteps)
{
    TestBattle b;
    Counter column(b.NewUnit(0, ArmInfantry, 300));
    column._flags |= CounterColumn;
    // A goal that is none of the hexes stepped into, so the goal exceptions do not apply where it
    // is passed.
    const HexCoord far(7, 7);
    // A defended enemy hex is closed; a step into a seen enemy zone only at the goal.
    b.Infantry(1, 2, 1, 500, DirectionDown);
    EXPECT_EQ(b.StepCostWithZoc(column, 2, 2, 2, 1, far, 1, false, 1, false), 0);
    // (2,2) lies in front of the enemy at (2,1). It is closed as a way through, but open at the
    // Clear cost of 2 when it is itself the goal, or when the last argument is set.
    EXPECT_EQ(b.StepCostWithZoc(column, 2, 3, 2, 2, far, 1, false, 1, false), 0);
    EXPECT_EQ(b.StepCostWithZoc(column, 2, 3, 2, 2, HexCoord(2, 2), 1, false, 1, false), 2);
    EXPECT_EQ(b.StepCostWithZoc(column, 2, 3, 2, 2, far, 1, false, 1, true), 2);
    // A friendly hex that the movers would overfill is closed unless it is the goal.
    b.Infantry(0, 5, 4, 2900);
    // 2900 men there plus 300 movers make 3200, which is too many. With 100 movers the sum is 3000
    // and the hex stays open even on the way.
    EXPECT_EQ(b.PathStepCost(column, 5, 5, 5, 4, far, 1, 300, true, false, 1, false), 0);
    EXPECT_EQ(b.PathStepCost(column, 5, 5, 5, 4, HexCoord(5, 4), 1, 300, true, false, 1, false), 2);
    // The last argument withdraws the exception for the goal, so an overfull hex is closed there
    // too.
    EXPECT_EQ(b.PathStepCost(column, 5, 5, 5, 4, HexCoord(5, 4), 1, 300, true, false, 1, true), 0);
    EXPECT_EQ(b.PathStepCost(column, 5, 5, 5, 4, far, 1, 100, true, false, 1, false), 2);
}

TEST(MovePathCosts, CoverHexes)
{
    TestBattle b;
    EXPECT_FALSE(b.IsCoverHex(2, 4));
    // A trench gives cover whatever the terrain; further down, terrain that disrupts everyone
    // gives it without any works.
    b.SetHexFlags(2, 4, HexTrench);
    EXPECT_TRUE(b.IsCoverHex(2, 4));
    b._pdata._terrain_flags[TerrainForest] = Move::TerrainAllDisruption;
    b.SetTerrain(3, 3, TerrainForest);
    EXPECT_TRUE(b.IsCoverHex(3, 3));
}

TEST(MoveDisruption, LineUnitsEnteringDisruptingTerrainAreDisruptedForTheTurn)
{
    TestBattle b;
    b._pdata._terrain_flags[TerrainForest] = Move::TerrainLineDisruption;
    b.SetTerrain(2, 3, TerrainForest);
    Item *line = b.Infantry(0, 2, 4)._item;
    int positions[] = {1};
    int count = 1;
    String report;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
    EXPECT_TRUE(b.Find(line)->IsDisrupted());
    // The second flag marks the disruption as temporary, apart from the disrupted state itself, so
    // both are checked.
    EXPECT_TRUE(b.Find(line)->Has2(CounterTemporaryDisruption));
    // A column is disrupted only by terrain that disrupts everyone, and not on a road.
    b.SetTerrain(5, 3, TerrainForest);
    Counter column(b.NewUnit(0, ArmInfantry, 300));
    column._flags |= CounterColumn;
    EXPECT_FALSE(b.IsRestrictedEntry(column, 5, 4, 5, 3, 1));
    b._pdata._terrain_flags[TerrainForest] = Move::TerrainAllDisruption;
    EXPECT_TRUE(b.IsRestrictedEntry(column, 5, 4, 5, 3, 1));
    b.Feature(5, 4, DirectionUp, LayerRoad);
    EXPECT_FALSE(b.IsRestrictedEntry(column, 5, 4, 5, 3, 1));
}

// ---- captures and the zone of control

TEST(MoveCapture, LeadersAreTakenAndGunsRemovedWithoutTheCaptureRule)
{
    TestBattle b;
    Item *general = b.NewLeader(1);
    b.Place(general, 2, 3);
    // An uncrewed battery does not defend its hex. With a crewed unit there the step would be
    // refused as a move into enemy units.
    Item *gun = b.Place(b.NewUnit(1, ArmArtillery, 4), 2, 3, DirectionDown, CounterUncrewed)._item;
    Item *mover = b.Infantry(0, 2, 4)._item;
    int positions[] = {1};
    int count = 1;
    String report;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
    // Without the capture rule the report names the general alone; the guns that were removed are
    // not mentioned.
    EXPECT_EQ(report, general->_name);
    // A default HexCoord means that the item is nowhere on the map. The gun went to the dead and
    // the general to the fallen, marked as captured.
    EXPECT_EQ(b.Where(general), HexCoord());
    EXPECT_EQ(b.Where(gun), HexCoord());
    EXPECT_EQ(b._dead.Count(), 1);
    ASSERT_EQ(b._fallen.Count(), 1);
    EXPECT_EQ(b._fallen.Head()->_value._fate, FallenCaptured);
    EXPECT_EQ(b.Where(mover), HexCoord(2, 3));
}

TEST(MoveCapture, CapturedGunsStayUncrewedAndOverrunUnderTheRule)
{
    TestBattle b;
    b._options |= Move::OptionArtilleryCapture;
    Item *general = b.NewLeader(1);
    b.Place(general, 2, 3);
    Item *gun = b.Place(b.NewUnit(1, ArmArtillery, 4), 2, 3, DirectionDown, CounterUncrewed)._item;
    b.Infantry(0, 2, 4);
    int positions[] = {1};
    int count = 1;
    String report;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
    EXPECT_EQ(report, general->_name + " / 4 Guns");
    EXPECT_EQ(b.Where(gun), HexCoord(2, 3));
    EXPECT_TRUE(b.Find(gun)->Has(CounterUncrewed | CounterOverrun));
    // The hex now belongs to the mover's side, although the battery standing in it came from side
    // 1.
    EXPECT_EQ(b.HexSide(2, 3), 0);
    EXPECT_EQ(b._dead.Count(), 0);
}

TEST(MoveCapture, CrewedGunsWithoutLeadersAreCountedAlone)
{
    TestBattle b;
    b._options |= Move::OptionArtilleryCapture;
    b.Place(b.NewUnit(1, ArmArtillery, 3), 2, 3, DirectionDown, CounterSpiked);
    b.Place(b.NewUnit(1, ArmArtillery, 2), 2, 3, DirectionDown, CounterUncrewed);
    b.Infantry(0, 2, 4);
    int positions[] = {1};
    int count = 1;
    String report;
    // The batteries have 3 and 2 guns. Neither keeps the regiment out, and the report starts
    // directly with the number because no leader was taken.
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
    // The spiked battery is not counted.
    EXPECT_EQ(report, "2 Guns");
}

TEST(MoveZoc, EnteringASeenEnemyZoneOfControlEndsMovement)
{
    TestBattle b;
    b.Infantry(1, 2, 1, 500, DirectionDown);
    Item *item = b.Infantry(0, 2, 4)._item;
    int positions[] = {1};
    int count = 1;
    String report;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
    // The first step ends in (2,3), outside the enemy's zone, and costs the normal 2.
    EXPECT_EQ(b.Find(item)->_movement_used, 2);
    ASSERT_EQ(b.MoveUnits(2, 3, 2, 2, positions, count, report), "");
    // The second step would bring the total to 4, but entering the zone in (2,2) raises it to the
    // full allowance of 6. The move itself is allowed; it is the next one that cannot be paid for.
    EXPECT_EQ(b.Find(item)->_movement_used, 6);
}

TEST(MoveZoc, WeakZocLetsUnitsStepFromZoneToZone)
{
    TestBattle b;
    b._options |= OptionWeakZoc;
    b.Infantry(1, 2, 2, 500, DirectionDown);
    b.Infantry(1, 2, 5, 500, DirectionUp);
    b.Infantry(0, 2, 4);
    int positions[] = {1};
    int count = 1;
    String report;
    EXPECT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
}

TEST(MoveStacking, ALargeSelectionMovesItsLeadingPart)
{
    TestBattle b;
    // Each regiment of 600 fits under 1000, but the two together make 1200, so just the first in
    // the selection can go.
    b._pdata._max_stacking = 1000;
    Item *first = b.Infantry(0, 2, 4, 600)._item;
    Item *second = b.Infantry(0, 2, 4, 600)._item;
    std::vector<int> positions = {b.Position(2, 4, first), b.Position(2, 4, second)};
    int count = 2;
    String report;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions.data(), count, report), "");
    // The count is written back as the number of units that moved. A caller must read it again
    // before using the positions for another step.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(b.Where(positions[0] == 1 ? b.Find(first)->_item : first), b.Where(first));
    EXPECT_EQ(b.StackSize(2, 3), 1);
    EXPECT_EQ(b.StackSize(2, 4), 1);
}

// ---- gunboats

TEST(MoveGunboat, BoatsMoveFromWaterToWaterWithinTheirStackingLimit)
{
    TestBattle b;
    for (int y = 2; y <= 4; ++y)
        b.SetTerrain(2, y, TerrainWater);
    Item *boat = b.Place(b.NewGunboat(0), 2, 4)._item;
    // Two gunboats fill the destination, so the third is refused although the water would let it
    // in.
    b.Place(b.NewGunboat(0), 2, 3);
    b.Place(b.NewGunboat(0), 2, 3);
    int positions[] = {1};
    int count = 1;
    String report;
    EXPECT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report),
              "Movement exceeds maximum gunboat stacking limitation");
    EXPECT_EQ(b.MoveUnits(2, 4, 3, 4, positions, count, report),
              "Must move boat units from one water hex to another");
    b.SetTerrain(2, 3, TerrainClear);
    b.SetTerrain(1, 4, TerrainWater);
    EXPECT_EQ(b.Terrain(1, 4), TerrainWater);
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 5, positions, count, report),
              "Must move boat units from one water hex to another");
    b.SetTerrain(2, 5, TerrainWater);
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 5, positions, count, report), "");
    EXPECT_EQ(b.Find(boat)->_movement_used, 1);
    List<HexCoord> undo;
    b.UndoHexes(undo);
    // The record holds the origin and the destination of the one move that succeeded; the refused
    // attempts before it added nothing.
    EXPECT_EQ(undo.Count(), 2);
    // Undo gives the point back: the snapshot is taken before the payment.
    b.UndoMovement();
    EXPECT_EQ(b.Where(boat), HexCoord(2, 4));
    EXPECT_EQ(b.Find(boat)->_movement_used, 0);
}

// Whether the mine sinks the boat is a matter of chance, so the test runs many seeds and checks
// the ones where it did. Setting the seed before each battle makes every run repeat the same
// results.
TEST(MoveGunboat, ABoatSunkByAMineIsNotBroughtBackByUndo)
{
    int sunk = 0;
    for (int seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        TestBattle b;
        for (int y = 2; y <= 4; ++y)
            b.SetTerrain(2, y, TerrainWater);
        b.SetHexFlags(2, 3, HexMine);
        Item *boat = b.Place(b.NewGunboat(0), 2, 4)._item;
        int positions[] = {1};
        int count = 1;
        String report;
        // A sunk boat still counts as a move that was made, so the returned text is empty. The
        // loss is told through _move_refusal instead.
        ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
        if (b.Where(boat) == HexCoord(2, 3)) continue;
        ++sunk;
        EXPECT_STREQ(b._move_refusal, "Unit was sunk");
        List<HexCoord> undo;
        b.UndoHexes(undo);
        // The record is dropped with the sinking. Otherwise the undo would restore the snapshot
        // that still has the boat in it.
        EXPECT_EQ(undo.Count(), 0);
        b.UndoMovement();
        EXPECT_EQ(b.Where(boat), HexCoord());
        // Places counts where an item is held. Exactly one is required: 0 would mean a lost item,
        // 2 a doubled one.
        EXPECT_EQ(b.Places()[boat], 1);
    }
    // Even chances: some of forty seeds sink the boat and some do not.
    EXPECT_GT(sunk, 0);
    EXPECT_LT(sunk, 40);
}

// ---- undo

TEST(MoveUndo, AMoveIsTakenBackWholly)
{
    TestBattle b;
    Item *item = b.Infantry(0, 2, 4)._item;
    int positions[] = {1};
    int count = 1;
    String report;
    // Starting at 1 and not 0 shows that the undo restores the earlier value and does not simply
    // clear it. Two Clear steps bring it to 5, still within 6.
    b.Find(item)->_movement_used = 1;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
    ASSERT_EQ(b.MoveUnits(2, 3, 2, 2, positions, count, report), "");
    // One call takes back both steps, since the record runs over several moves.
    b.UndoMovement();
    b.ClearUndo();
    EXPECT_EQ(b.Where(item), HexCoord(2, 4));
    EXPECT_EQ(b.Find(item)->_movement_used, 1);
    EXPECT_FALSE(b.Find(item)->Has(CounterActive));
    // No copy of the unit may stay behind in the hexes it passed through.
    EXPECT_EQ(b.StackSize(2, 3) + b.StackSize(2, 2), 0);
}

TEST(MoveUndo, ACaptureStaysCapturedAfterUndo)
{
    TestBattle b;
    Item *general = b.NewLeader(1);
    b.Place(general, 2, 3);
    Item *mover = b.Infantry(0, 2, 4)._item;
    int positions[] = {1};
    int count = 1;
    String report;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
    b.UndoMovement();
    EXPECT_EQ(b.Where(mover), HexCoord(2, 4));
    // The mover goes back but the general stays off the map: undo returns positions, not
    // prisoners.
    EXPECT_EQ(b.Where(general), HexCoord());
    for (const auto &[item, places] : b.Places())
        EXPECT_EQ(places, 1);
}

TEST(MoveUndo, ACaptureInAHexAlreadyRecordedEndsTheRecord)
{
    TestBattle b;
    Item *general = b.NewLeader(1);
    b.Place(general, 2, 3);
    // The record already holds the hex with the leader in it.
    b.UndoSnapshot(2, 3);
    Item *mover = b.Infantry(0, 2, 4)._item;
    int positions[] = {1};
    int count = 1;
    String report;
    ASSERT_EQ(b.MoveUnits(2, 4, 2, 3, positions, count, report), "");
    b.UndoMovement();
    EXPECT_EQ(b.Where(mover), HexCoord(2, 4));
    EXPECT_EQ(b.Where(general), HexCoord());
    // If the old snapshot of (2,3) came back unchanged, the general would stand on the map and
    // among the fallen at once, and his count would be 2.
    for (const auto &[item, places] : b.Places())
        EXPECT_EQ(places, 1) << item->_name;
}

TEST(MoveUndo, LeavingTheMapFromARecordedHexEndsTheRecord)
{
    TestBattle b;
    Item *item = b.Infantry(0, 0, 4)._item;
    int positions[] = {1};
    // The turn puts the hex into the undo record while the unit is still in it, which is what
    // makes the removal below a special case.
    ASSERT_EQ(b.TurnClockwiseCommand(0, 4, positions, 1), "");
    ASSERT_EQ(b.RemoveFromMapCommand(0, 4, positions, 1), "");
    List<HexCoord> undo;
    b.UndoHexes(undo);
    // Leaving the map empties the record, so the undo that follows has nothing to restore and the
    // unit stays off the map, held in one place.
    EXPECT_EQ(undo.Count(), 0);
    b.UndoMovement();
    EXPECT_EQ(b.Where(item), HexCoord());
    EXPECT_EQ(b.Places()[item], 1);
}

// ---- the hex graph

TEST(HexGraph, StatesNumberRowsTimesColumnsPlusColumn)
{
    TestBattle b;
    // Ten columns and six rows differ on purpose. Hex (3,2) is 2 * 10 + 3 = 23, while a mix-up of
    // rows and columns would give 3 * 6 + 2 = 20.
    b.Resize(10, 6);
    b.AllocateGrids();
    b.AllocateTrail();
    EXPECT_EQ(b.HexState(3, 2), 23u);
    int x = 0;
    int y = 0;
    b.StateHex(23, x, y);
    EXPECT_EQ(HexCoord(x, y), HexCoord(3, 2));
}

TEST(HexGraph, NeighboursAreListedInDirectionOrderAndImpassableByDefault)
{
    TestBattle b;
    std::vector<micropather::StateCost> list;
    b.AdjacentCost(b.HexState(0, 0), list);
    // In a corner the directions that lead off the map are left out of the list and not entered as
    // impassable. The list index is therefore not the direction at the edges.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]._state, b.HexState(1, 0));
    EXPECT_EQ(list[1]._state, b.HexState(1, 1));
    EXPECT_EQ(list[2]._state, b.HexState(0, 1));
    list.clear();
    b.AdjacentCost(b.HexState(3, 3), list);
    ASSERT_EQ(list.size(), 6u);
    for (const auto &entry : list)
        EXPECT_EQ(entry._cost, micropather::Impassable);
    EXPECT_EQ(list[0]._state, b.HexState(3, 2));
    // The estimate is the plain hex distance, one point a hex. It must not exceed the true cost
    // for the search to find the cheapest path, which holds while a step costs at least 1.
    EXPECT_FLOAT_EQ(b.LeastCostEstimate(b.HexState(0, 0), b.HexState(3, 3)),
                    static_cast<float>(HexDistance(0, 0, 3, 3)));
}

TEST(HexGraph, TheSolverCanOwnTheEngineThroughTheGraph)
{
    // The engine is destroyed through a pointer to its Graph base, which needs a virtual
    // destructor there.
    std::unique_ptr<micropather::Graph> graph = std::make_unique<TestBattle>();
    std::vector<micropather::StateCost> list;
    // State 9 is a hex in the interior of the fixture's map, so it has the full six neighbours.
    graph->AdjacentCost(9, list);
    EXPECT_EQ(list.size(), 6u);
    // The whole engine goes with the graph; the sanitizer build sees anything left behind.
    graph.reset();
}

// Replaces the step cost with a value that depends on the destination column, so the test can tell
// which hex each cost was asked for.
class CostlyGraph : public TestBattle
{
public:
    int StepCost(int, int, int x2, int) override { return x2 + 1; }
};

TEST(HexGraph, StepCostsComeFromTheEngineSlot)
{
    CostlyGraph b;
    std::vector<micropather::StateCost> list;
    b.AdjacentCost(b.HexState(3, 3), list);
    ASSERT_EQ(list.size(), 6u);
    // The first neighbour is (3,2), so its cost is 3 + 1 = 4. The second lies in column 4 and
    // costs 5.
    EXPECT_FLOAT_EQ(list[0]._cost, 4.0F);
    EXPECT_FLOAT_EQ(list[1]._cost, 5.0F);
}

} // namespace
