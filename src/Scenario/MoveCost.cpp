// Movement costs: one step of one counter, turns and formation changes, road movement, bridges
// and fords, the steps that disrupt, and the path forms the searches use.

#include "src/Scenario/Move.h"

#include <algorithm>

namespace {

// A counter without an item counts as no unit, so it gets none of the unit costs below.
bool IsCombatUnit(const Counter &counter)
{
    return counter._item != nullptr && counter._item->Type() == ItemUnit;
}

// The -1 for a missing item matches no case in the switches, so such a counter falls through to
// their default results.
int Kind(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

// Asks the item for its arm whatever kind of item it is, so callers test the kind first, as
// ArmCost does with IsCombatUnit.
int Arm(const Counter &counter)
{
    return counter._item == nullptr ? ArmNone : counter._item->Arm();
}

bool HasSkirmishers(const Counter &counter)
{
    return counter.Has(CounterSkirmishers);
}

// The hexside layers that make a road; Trail, Road, Pike and Rail.
constexpr int RoadLayers[] = {LayerTrail, LayerRoad, LayerPike, LayerRail};

} // namespace

// Picks the rate for the counter's kind, arm and formation. A result of 0 means the step is not
// allowed, so callers must not read it as free.
int Move::UnitMoveCost(const Counter &counter, int x, int y, DirectionSet direction, int n,
                       bool embarked) const
{
    HexCoord next;
    // An embarked counter entering water pays a quarter of its allowance, rounded down: an
    // allowance of 12 gives 3, and so does 14. This comes before the kind switch, so it overrides
    // the rates of every arm.
    if (embarked && Neighbour(direction, x, y, next) && Terrain(next._x, next._y) == TerrainWater)
        return MovementAllowance(counter) / 4;
    switch (Kind(counter)) {
    case ItemLeader:
        // For a leader the column state stands for being mounted; on foot he pays the infantry
        // column rate.
        return counter.IsColumn() ? MountedMoveCost(x, y, direction, n)
                                  : ColumnMoveCost(x, y, direction, n);
    case ItemUnit:
        switch (Arm(counter)) {
        case ArmInfantry:
            return counter.IsColumn() ? ColumnMoveCost(x, y, direction, n)
                                      : LineMoveCost(x, y, counter, direction);
        case ArmCavalry:
            return counter.IsColumn() ? MountedMoveCost(x, y, direction, n)
                                      : LineMoveCost(x, y, counter, direction);
        case ArmArtillery:
        case ArmHorseArtillery:
            if (counter.IsColumn()) return LimberedArtilleryMoveCost(x, y, direction, n);
            // Unlimbered guns can make a rear move and no other, and it costs their whole
            // allowance.
            return IsRearMove(counter, x, y, direction) ? MovementAllowance(counter) : 0;
        default:
            return 0;
        }
    case ItemSupply:
        return WagonMoveCost(x, y, direction, n);
    case ItemGunboat:
        return 1;
    default:
        return 0;
    }
}

// Adds up a step in line: terrain entered, hexside and slope, rear move, skirmishers, and last the
// weather on the whole sum. Terrain 3, a stream at 1, a rear move at 2 and skirmishers make 7
// before weather. It takes no count n because line units get no road rate.
int Move::LineMoveCost(int x, int y, const Counter &counter, DirectionSet direction) const
{
    const Pdata &p = _pdata;
    HexCoord next;
    if (!Neighbour(direction, x, y, next)) return 0;
    // Line units never cross a creek or cut, not even where a road leads over it.
    if (IsCreekOrCutCrossing(x, y, next._x, next._y, direction)) return 0;
    // Terrain with a cost of 0 is closed to the class, for leaving as well as entering. Water is
    // excepted for the starting hex, so a unit standing on a water hex can still step off it.
    if (p._terrain_cost[MoverLineInfantry][Terrain(x, y)] == 0 && Terrain(x, y) != TerrainWater)
        return 0;
    const int t = p._terrain_cost[MoverLineInfantry][Terrain(next._x, next._y)];
    if (t == 0) return 0;
    int cost = t + HexsideAndElevationCost(x, y, next._x, next._y, direction,
                                           p._hexside_cost[MoverLineInfantry],
                                           p._elevation_cost[MoverLineInfantry]);
    // The surcharge falls on a step into a hex the unit does not face.
    if (!IsFacing(x, y, counter._facing, next._x, next._y)) cost += p._rear_move;
    if (HasSkirmishers(counter)) cost += 1;
    return WeatherMoveCost(cost);
}

int Move::ColumnMoveCost(int x, int y, DirectionSet direction, int n) const
{
    return ClassMoveCost(MoverColumnInfantry, x, y, direction, n);
}

int Move::MountedMoveCost(int x, int y, DirectionSet direction, int n) const
{
    return ClassMoveCost(MoverMountedCavalry, x, y, direction, n);
}

int Move::LimberedArtilleryMoveCost(int x, int y, DirectionSet direction, int n) const
{
    return ClassMoveCost(MoverArtillery, x, y, direction, n);
}

int Move::WagonMoveCost(int x, int y, DirectionSet direction, int n) const
{
    return ClassMoveCost(MoverSupplyWagon, x, y, direction, n);
}

// Works in two regimes. A step that follows a road returns a flat hexside rate and skips terrain,
// slope, works and weather; any other step pays all of them and can be refused with 0.
int Move::ClassMoveCost(int mover, int x, int y, DirectionSet direction, int n) const
{
    const Pdata &p = _pdata;
    HexCoord next;
    if (!Neighbour(direction, x, y, next)) return 0;
    // The load comes from the mover class, not from the counter, so guns and wagons both count as
    // heavy. It decides whether a bridge makes this a road step.
    int load = 1;
    if (mover == MoverColumnInfantry)
        load = InfantryBridgeLoad();
    else if (mover == MoverMountedCavalry)
        load = CavalryBridgeLoad();
    else
        load = HeavyBridgeLoad();
    const auto &side_cost = p._hexside_cost[mover];
    if (FollowsRoad(x, y, next._x, next._y, n, load, true)) {
        // Road movement ignores the weather.
        const int h = Terrain(next._x, next._y) == TerrainWater ? side_cost[LayerStream] : 0;
        // The first layer found sets the rate, even if another on the same hexside is cheaper.
        // With road at 2 and pike at 1 on one hexside the step costs 2.
        if (SideFeature(x, y, LayerRoad).Contains(direction)) return side_cost[LayerRoad];
        if (SideFeature(x, y, LayerTrail).Contains(direction)) return side_cost[LayerTrail] + h;
        if (SideFeature(x, y, LayerPike).Contains(direction)) return side_cost[LayerPike];
        if (SideFeature(x, y, LayerRail).Contains(direction)) return side_cost[LayerRail];
        // A bridge or ford without a road layer: the column rate on a trail, for every class.
        return p._hexside_cost[MoverColumnInfantry][LayerTrail];
    }
    // Reached only when the step is not road movement, so from here on the obstacles, terrain and
    // weather count.
    if (IsObstacleCrossing(x, y, next._x, next._y, direction)) return 0;
    if (p._terrain_cost[mover][Terrain(x, y)] == 0 && Terrain(x, y) != TerrainWater) return 0;
    const int t = p._terrain_cost[mover][Terrain(next._x, next._y)];
    if (t == 0) return 0;
    return WeatherMoveCost(t + HexsideAndElevationCost(x, y, next._x, next._y, direction, side_cost,
                                                       p._elevation_cost[mover]));
}

// Sums what lies between the two hexes, before weather. It refuses nothing itself, so callers must
// have ruled out closed crossings and terrain first.
int Move::HexsideAndElevationCost(int x1, int y1, int x2, int y2, DirectionSet direction,
                                  const std::array<int, FeatureLayerCount> &table,
                                  int elevation_cost) const
{
    const Pdata &p = _pdata;
    const DirectionSet back = direction.Opposite();
    int cost = 0;
    for (int layer = 0; layer < FeatureLayerCount; ++layer) {
        // Embankments and cuts belong to one hex of the pair. Crossing from that hex costs the
        // full rate, crossing from the other side half, rounded down: a rate of 3 costs 3 one way
        // and 1 the other.
        if (layer == LayerEmbank || layer == LayerCut) {
            if (SideFeature(x1, y1, layer).Contains(direction))
                cost += table[layer];
            else if (SideFeature(x2, y2, layer).Contains(back))
                cost += table[layer] / 2;
            continue;
        }
        // Skips the layers numbered up to LayerRail, since road layers are no obstacle. This
        // relies on the order of the layer constants; a new obstacle layer placed below LayerRail
        // would cost nothing here.
        if (layer <= LayerRail || !SideFeature(x1, y1, layer).Contains(direction)) continue;
        cost += table[layer];
    }
    // Breastworks on either side of the hexside are charged once, even when both hexes have them.
    if (Breastworks(x1, y1).Contains(direction) || Breastworks(x2, y2).Contains(back))
        cost += p._breastworks_movement;
    // Abatis hides a trench in the same hex, so the two costs do not add up.
    if (TestHexFlags(x2, y2, HexAbatis))
        cost += p._abatis_movement;
    else if (TestHexFlags(x2, y2, HexTrench))
        cost += p._trench_movement;
    // Climbing pays the full rate for each level, descending half of the total, rounded down. At a
    // rate of 1, three levels up cost 3 and three levels down cost 1.
    const int d = ElevationLevel(x2, y2) - ElevationLevel(x1, y1);
    if (d > 0)
        cost += d * elevation_cost;
    else
        cost += (-d * elevation_cost) / 2;
    return cost;
}

// Shared price of turns and about-faces. The table holds foot at 0, mounted cavalry at 1 and guns
// at 2. Leaders and wagons get 0, which here means a free turn and not a refusal; a gunboat pays 1
// whatever the weather.
int Move::ArmCost(const Counter &counter, const std::array<int, 3> &table) const
{
    if (Kind(counter) == ItemGunboat) return 1;
    if (!IsCombatUnit(counter)) return 0;
    int cost = 0;
    switch (Arm(counter)) {
    case ArmInfantry:
        cost = table[0] + (HasSkirmishers(counter) ? 1 : 0);
        break;
    case ArmArtillery:
    case ArmHorseArtillery:
        cost = table[2];
        break;
    case ArmCavalry:
        // Cavalry in line is dismounted and pays as foot, skirmishers included.
        cost = counter.IsColumn() ? table[1] : table[0] + (HasSkirmishers(counter) ? 1 : 0);
        break;
    default:
        return 0;
    }
    return WeatherMoveCost(cost);
}

int Move::FacingCost(const Counter &counter) const
{
    return ArmCost(counter, _pdata._facing_cost);
}

int Move::AboutFaceCost(const Counter &counter) const
{
    return ArmCost(counter, _pdata._about_face_cost);
}

// Differs from ArmCost in two ways: cavalry pays its own entry whether mounted or not, and a
// gunboat gets 0.
int Move::FormationChangeCost(const Counter &counter) const
{
    if (!IsCombatUnit(counter)) return 0;
    const auto &table = _pdata._formation_cost;
    int cost = 0;
    switch (Arm(counter)) {
    case ArmInfantry:
        cost = table[0] + (HasSkirmishers(counter) ? 1 : 0);
        break;
    case ArmCavalry:
        cost = table[1] + (HasSkirmishers(counter) ? 1 : 0);
        break;
    case ArmArtillery:
    case ArmHorseArtillery:
        cost = table[2];
        break;
    default:
        return 0;
    }
    return WeatherMoveCost(cost);
}

// Loads are shares of the strongest bridge. With a maximum of 8, infantry and leaders weigh 2,
// cavalry 4, guns and wagons 6. With the bridge rules off everything weighs 1, so a bridge of
// value 1 is enough.
int Move::BridgeLoad(const Counter &counter) const
{
    if (!HasOption(OptionBridgeRules)) return 1;
    const int maximum = _pdata._bridge_maximum;
    switch (Kind(counter)) {
    case ItemLeader:
        return maximum / 4;
    case ItemSupply:
        return maximum * 3 / 4;
    case ItemUnit:
        switch (Arm(counter)) {
        case ArmInfantry:
            return maximum / 4;
        case ArmCavalry:
            return maximum / 2;
        case ArmArtillery:
        case ArmHorseArtillery:
            return maximum * 3 / 4;
        default:
            return 1;
        }
    default:
        return 1;
    }
}

// Takes the heaviest counter, not the sum: infantry at 2 together with guns at 6 needs a bridge of
// 6. An empty selection gives 1.
int Move::MaxBridgeLoad(int x, int y, const int *positions, int count) const
{
    int load = 1;
    for (const Counter *counter : Selected(x, y, positions, count))
        load = std::max(load, BridgeLoad(*counter));
    return load;
}

bool Move::FollowsRoad(int x1, int y1, int x2, int y2, int n, int load, bool enemy_hex) const
{
    return RoadMoveAllowed(n, x2, y2, enemy_hex) &&
           (IsRoadHexside(x1, y1, x2, y2) || BridgeCrossing(x1, y1, x2, y2, load) ||
            IsFordCrossing(x1, y1, x2, y2));
}

// Limits road movement by the count n: 0 may use the road freely, 1 needs an empty hex ahead, more
// than 1 may not use it. With enemy_hex set, a hex held by the other side does not block the road
// for a count of 1.
bool Move::RoadMoveAllowed(int n, int x2, int y2, bool enemy_hex) const
{
    if (n == 0) return true;
    if (n > 1) return false;
    const int side = HexSide(x2, y2);
    if (enemy_hex && side != -1 && side != CurrentSide()) return true;
    return CountUnits(x2, y2) == 0;
}

// Reads the layers of the starting hex only, so the map data must carry a road on both hexes for
// it to work both ways. Hexes that are not neighbours give false.
bool Move::IsRoadHexside(int x1, int y1, int x2, int y2) const
{
    DirectionSet direction;
    direction.FromNeighbour(x1, y1, x2, y2);
    if (!direction.IsValid()) return false;
    for (int layer : RoadLayers) {
        if (SideFeature(x1, y1, layer).Contains(direction)) return true;
    }
    return false;
}

// The bridge may be stored in either hex of the pair, so both are tried. Its value must reach the
// load: a value of 5 does not carry a load of 6.
bool Move::BridgeCrossing(int x1, int y1, int x2, int y2, int load) const
{
    DirectionSet direction;
    direction.FromNeighbour(x1, y1, x2, y2);
    if (!direction.IsValid()) return false;
    // A bridge spans its hexsides both ways.
    const DirectionSet along = DirectionSet(direction.Value() | direction.Opposite().Value());
    auto carries = [&](const Bridge &bridge) {
        return bridge._value >= load && bridge._sides.Contains(along);
    };
    return carries(_bridges[x1][y1]) || carries(_bridges[x2][y2]);
}

// A ford joins its own hex to land. From a ford to another hex of water it gives no crossing.
bool Move::IsFordCrossing(int x1, int y1, int x2, int y2) const
{
    return (IsFord(x1, y1) && Terrain(x2, y2) != TerrainWater) ||
           (IsFord(x2, y2) && Terrain(x1, y1) != TerrainWater);
}

bool Move::IsRoadOverCreek(int x, int y, DirectionSet direction) const
{
    if (!SideFeature(x, y, LayerCreek).Contains(direction)) return false;
    for (int layer : RoadLayers) {
        if (SideFeature(x, y, layer).Contains(direction)) return true;
    }
    return false;
}

// Tells whether the step is one that disrupts. Routed units and counters that are not combat units
// are exempt. A column on a road escapes every test below; a line never gets that relief.
bool Move::IsRestrictedEntry(const Counter &counter, int x1, int y1, int x2, int y2, int n) const
{
    if (!IsCombatUnit(counter) || counter.IsRouted()) return false;
    const int f = _pdata._terrain_flags[Terrain(x2, y2)];
    const bool road = FollowsRoad(x1, y1, x2, y2, n, BridgeLoad(counter), true);
    const bool column = counter.IsColumn();
    // At night a unit in line is disrupted by entering any hex, whatever its terrain.
    if (!column && ((f & TerrainLineDisruption) != 0 || IsNight())) return true;
    if (Arm(counter) == ArmCavalry && column && !road && (f & TerrainCavalryDisruption) != 0)
        return true;
    const bool column_road = column && road;
    if ((f & TerrainAllDisruption) != 0 && !column_road) return true;
    if (TestHexFlags(x2, y2, HexAbatis) && !column_road) return true;
    // A trench disrupts on the way in from open ground; moving from one trench hex to the next
    // does not.
    if (!TestHexFlags(x1, y1, HexTrench) && TestHexFlags(x2, y2, HexTrench) && !column_road)
        return true;
    return false;
}

// Settles what holds for every kind before the rates are looked up: blocked terrain, gunboats kept
// to water, neighbouring hexes, then water and obstacles. A result of 0 is a refusal.
int Move::MoveCost(const Counter &counter, int x1, int y1, int x2, int y2, int n, bool embarked,
                   int load) const
{
    if (Terrain(x2, y2) == TerrainBlocked) return 0;
    const bool water1 = Terrain(x1, y1) == TerrainWater;
    const bool water2 = Terrain(x2, y2) == TerrainWater;
    if (Kind(counter) == ItemGunboat) return water1 && water2 ? 1 : 0;
    DirectionSet direction;
    direction.FromNeighbour(x1, y1, x2, y2);
    if (!direction.IsValid()) return 0;
    // Without boats, a step touching water needs a bridge that bears the load or a trail. It then
    // costs the infantry column's trail rate for every arm, with no weather, and UnitMoveCost is
    // not reached.
    if ((water1 || water2) && !counter.Has(CounterInBoats)) {
        if (!BridgeCrossing(x1, y1, x2, y2, load) &&
            !SideFeature(x1, y1, LayerTrail).Contains(direction))
            return 0;
        return _pdata._hexside_cost[MoverColumnInfantry][LayerTrail];
    }
    if (IsObstacleCrossing(x1, y1, x2, y2, direction)) return 0;
    return UnitMoveCost(counter, x1, y1, direction, n, embarked);
}

// Adds the limits set by the enemy to MoveCost. A side whose AI mode is 0 is played by hand and
// gets different rules from one the computer plays.
int Move::StepCostWithZoc(const Counter &counter, int x1, int y1, int x2, int y2, HexCoord goal,
                          int n, bool embarked, int load, bool final_step)
{
    const int side = CurrentSide();
    const bool manual = SideAIMode(side) == 0;
    const bool shows = HexShowsUnits(x2, y2);
    const int holder = HexSide(x2, y2);
    if (manual && shows && holder != -1 && holder != side && !IsUndefendedEnemyHex(n > 0, x2, y2))
        return 0;
    // Without the weak zone option a step from one enemy zone hex straight into another is
    // refused, unless the target hex shows units.
    if (!shows && !HasOption(OptionWeakZoc) && InEnemyZoc(x1, y1, -1) && InEnemyZoc(x2, y2, -1))
        return 0;
    // The final step skips the spotted zone test below, but has already passed the two above.
    if (final_step) return MoveCost(counter, x1, y1, x2, y2, n, embarked, load);
    const bool at_goal = x2 == goal._x && y2 == goal._y;
    // A path laid by hand may enter a spotted enemy zone only at its goal. For the computer the
    // test applies only when n is 0.
    if ((manual && !at_goal) || (!manual && n == 0)) {
        if (InSpottedEnemyZoc(x2, y2, -1)) return 0;
    }
    return MoveCost(counter, x1, y1, x2, y2, n, embarked, load);
}

int Move::PathStepCost(const Counter &counter, int x1, int y1, int x2, int y2, HexCoord goal, int n,
                       int strength, bool column, bool embarked, int load, bool final_step)
{
    if (PathStackingRefuses(counter, x2, y2, goal, n, strength, column, final_step)) return 0;
    return StepCostWithZoc(counter, x1, y1, x2, y2, goal, n, embarked, load, final_step);
}

// Looks only at hexes the moving side already holds; empty and enemy hexes are left to the other
// tests.
bool Move::PathStackingRefuses(const Counter &counter, int x2, int y2, HexCoord goal, int n,
                               int strength, bool column, bool final_step)
{
    const Pdata &p = _pdata;
    const int side = CurrentSide();
    if (HexSide(x2, y2) != side) return false;
    const bool at_goal = x2 == goal._x && y2 == goal._y;
    // On a search that is not the final step, the goal hex is let off the two stacking limits. The
    // limits themselves are allowed: with a maximum of 1000, 600 joining 400 passes and 601 does
    // not.
    if (!(at_goal && !final_step)) {
        if (StackStrength(x2, y2, false) + strength > p._max_stacking) return true;
        if (CountUnits(x2, y2) + n > p._max_counters) return true;
    }
    if (SideAIMode(side) != 0) {
        const int d = EnemyDistance(x2, y2);
        // Near the enemy the computer's infantry stacks lower. With a maximum of 1000 and 60
        // percent the limit is 600. This holds at the goal too, and a hex with no strength in it
        // is not refused.
        if (Arm(counter) == ArmInfantry && IsCombatUnit(counter) && d <= StackingRange()) {
            const int e = InfantryEquivalentStrength(x2, y2);
            const int percent = column ? ColumnStackingPercent() : StackingPercent();
            if (e != 0 && strength + e > p._max_stacking * percent / 100) return true;
        } else if (counter._item != nullptr && counter._item->HasGuns() && d < MaxEnemyDistance()) {
            // Guns inside the enemy distance limit are held to three quarters of the maximum, so
            // 750 of 1000.
            const int a = ArtilleryStackingStrength(x2, y2);
            if (a != 0 && strength + a > p._max_stacking * 3 / 4) return true;
        }
    }
    return false;
}

// Derives cover from the movement data: works in the hex, or terrain that disrupts cavalry or
// everyone. Terrain that disrupts lines alone does not count.
bool Move::IsCoverHex(int x, int y) const
{
    if (TestHexFlags(x, y, HexAbatis | HexTrench)) return true;
    const int f = _pdata._terrain_flags[Terrain(x, y)];
    return (f & (TerrainCavalryDisruption | TerrainAllDisruption)) != 0;
}

// An arriving unit has no hexside it came over, so the cheapest of the terrain and every road
// layer touching the hex is used. Terrain at 3 with a pike at 1 gives 1. Unlike a road step, the
// result still takes the weather.
int Move::PlacementEntryCost(int x, int y) const
{
    const Pdata &p = _pdata;
    int cost = p._terrain_cost[MoverColumnInfantry][Terrain(x, y)];
    for (int layer : RoadLayers) {
        if (!SideFeature(x, y, layer).IsEmpty())
            cost = std::min(cost, p._hexside_cost[MoverColumnInfantry][layer]);
    }
    return WeatherMoveCost(cost);
}

int Move::StepCost(int, int, int, int)
{
    return 0;
}
