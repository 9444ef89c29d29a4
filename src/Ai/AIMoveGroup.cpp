/*
 * Chooses the unit that leads an order, gathers the leaders who go with a unit, and sends units
 * toward a shared waypoint. FindOrderUnit scans the order's box for units that IsLeadEligible
 * accepts and ranks them by the cost of their way to the target. MoveUnitTowardWaypoint works from
 * _current_hex, which must be the hex where the unit stands: it settles the waypoint, lets
 * SpreadWaypoint shift it, adds the leaders and passes the selection with its distance limits to
 * MoveToWaypoint. _waypoint, _follow_hex and _follow_state outlive each call, so where a unit is
 * sent depends on the units handled before it.
 */
#include "common/addons/lib/Logging.h"
#include "src/Ai/AIMove.h"
#include "src/Base/Hex.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Spotted.h"

#include <climits>
#include <vector>

namespace {

// Bounds the shared search from the target as well as the single searches of the units.
constexpr int LeadPathTimeLimit = 200;
// A unit without a path to the target is ranked by distance, far behind any path.
constexpr int NoPathCostFactor = 100;
// The terrain flag of the parameter data that disrupts mounted cavalry.
constexpr int TerrainDisruptsCavalry = 0x2;
// Turns a battery's strength into men for the stacking test: 6 guns weigh as much as 480 men.
constexpr int MenPerGunStacking = 80;

bool SameHex(HexCoord a, HexCoord b)
{
    return a._x == b._x && a._y == b._y;
}

// One coordinate other than -1 is enough, so a set hex can still lie off the map and needs its own
// IsOnMap test.
bool IsSet(HexCoord h)
{
    return h._x != -1 || h._y != -1;
}

} // namespace

// ---- lead unit

bool AIMove::IsLeadEligible(const Counter &counter, HexCoord hex, const Order &order) const
{
    if (counter.IsRouted() || counter.IsUncrewed() || counter.Has(CounterFixed) ||
        counter.Has(CounterEmplaced) || counter.Has(CounterSpiked))
        return false;
    const bool gunboat = KindOf(counter) == ItemGunboat;
    // From here on only guns other than gunboats, under an order with sequence 0, are held back.
    // HasGunsOf has also ruled out a missing item, so the item can be used freely below.
    if (!HasGunsOf(counter) || gunboat || order._sequence != 0) return true;
    const int range = WeaponMaxRange(counter._item->WeaponCode());
    if (Order::IsAttack(order._type)) {
        const bool seen = SpottedByEnemy(hex._x, hex._y) == Spotted::Seen;
        // Under an attack order, guns that already have the enemy inside their range stay where
        // they are if they are seen or daylight is not full. With range 5 they are held at
        // distance 4 but may lead at 5.
        if ((seen || !IsFullDaylight()) && ED(hex) < range) return false;
    }
    // Under a defend order, guns already within contact distance of the objective have no need to
    // lead.
    if (Order::IsDefend(order._type) && IsOnMap(_objective._x, _objective._y) &&
        HexDistance(hex, _objective) <= _aidata._contact_distance)
        return false;
    const int side = counter._item->_side;
    // Guns of a side without artillery ammunition do not lead toward an objective that is nearer
    // the enemy than they are. The side is checked first because it indexes the ammunition array.
    if ((side == 0 || side == 1) && _artillery_ammo[static_cast<size_t>(side)] == 0 &&
        IsOnMap(_objective._x, _objective._y) && ED(_objective) < ED(hex))
        return false;
    return true;
}

// Returns null when no unit qualifies, and leaves `hex` untouched in that case. The pointer refers
// to the counter inside the stack itself, not to a copy.
Counter *AIMove::FindOrderUnit(const Order &order, HexCoord target, HexCoord &hex)
{
    XC_TRACE(TraceLevel);
    if (order._box.IsEmpty() || order._formation == nullptr) return nullptr;
    const int side = CurrentSide();
    std::vector<Counter *> units;
    std::vector<HexCoord> hexes;
    for (int x = order._box._x_min; x <= order._box._x_max; ++x) {
        for (int y = order._box._y_min; y <= order._box._y_max; ++y) {
            if (!IsOnMap(x, y) || HexSide(x, y) != side) continue;
            Counter *unit = nullptr;
            // Each hex offers at most one candidate, the first from the top that has not moved,
            // belongs to the order's formation and may lead.
            for (HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next) {
                Counter &c = n->_value;
                const int kind = KindOf(c);
                if (c._movement_used != 0 || c.Formation() != order._formation) continue;
                if (kind != ItemUnit && kind != ItemGunboat) continue;
                if (!IsLeadEligible(c, HexCoord(x, y), order)) continue;
                unit = &c;
                break;
            }
            if (unit == nullptr) continue;
            units.push_back(unit);
            hexes.emplace_back(x, y);
        }
    }
    if (units.empty()) return nullptr;
    const bool on_map = IsOnMap(target._x, target._y);
    // A lone unit leads whatever its way costs.
    if (units.size() == 1 && ResetBeforeSearch()) {
        hex = hexes.front();
        return units.front();
    }
    std::vector<int> costs(hexes.size(), -1);
    std::vector<int> fallbacks;
    // A unit 3 hexes away gets 300 as its stand-by cost. With a target off the map no search is
    // made, and these values alone decide.
    for (const HexCoord &h : hexes)
        fallbacks.push_back(NoPathCostFactor * HexDistance(h._x, h._y, target._x, target._y));
    // One search from the target gives the unit's path cost that is cheapest, and tells the
    // others they are dearer. While a planning pass shares the solver's route cache, the
    // searches of their own answer as before.
    bool known = on_map && ResetBeforeSearch() &&
                 CostsToTarget(target, hexes, costs, ModeUnit, LeadPathTimeLimit, fallbacks);
    List<HexCoord> path;
    Counter *best = nullptr;
    int best_cost = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const int x = hexes[i]._x;
        const int y = hexes[i]._y;
        int cost = costs[i];
        // The largest int keeps such a unit behind any real cost; it can only hold the lead until
        // a cheaper one comes up.
        if (known && cost == NotCheapest) cost = INT_MAX;
        // A search stopped by its time limit leaves the units it did not reach to searches of
        // their own.
        if (on_map && !known && cost < 0 &&
            FindPathMode(x, y, target._x, target._y, path, cost, ModeUnit, LeadPathTimeLimit) < 0)
            cost = -1;
        // Negative covers both a failed search and one that was never made.
        if (cost < 0) cost = fallbacks[i];
        // On equal cost the earlier unit in scan order keeps the lead, unless the later one stands
        // on a hex with a road side.
        if (best == nullptr || cost < best_cost ||
            (cost == best_cost && HasRoadSide(HexCoord(x, y)))) {
            best = units[i];
            best_cost = cost;
            hex = HexCoord(x, y);
        }
    }
    return best;
}

// ---- leaders going along

void AIMove::AccompanyingLeaders(HexCoord hex, const Item *formation, int *positions, int &count,
                                 bool higher, bool any_kind, bool allowance)
{
    if (!IsOnMap(hex._x, hex._y) || formation == nullptr) return;
    // Stays -1 when nothing is selected, and then only leaders that have not moved can join.
    int slowest = -1;
    for (const Counter *c : Selected(hex._x, hex._y, positions, count)) {
        const int a = MovementAllowance(*c);
        if (slowest < 0 || a < slowest) slowest = a;
    }
    // Comparing with the original entries is enough to avoid duplicates, since the loop visits
    // each position once.
    const int before = count;
    int position = 1;
    for (HexStack::Node *n = _units[hex._x][hex._y].Head(); n != nullptr && count < MaxSelection;
         n = n->_next, ++position) {
        Counter &leader = n->_value;
        if (!leader.IsLeader()) continue;
        bool already = false;
        for (int i = 0; i < before; ++i)
            already = already || positions[i] == position;
        if (already) continue;
        // A leader who has already moved may still join if he can keep up: with a slowest unit of
        // 4, an allowance of 4 or 5 will do and 3 will not.
        const bool fresh = leader._movement_used == 0 ||
                           (allowance && slowest >= 0 && MovementAllowance(leader) >= slowest);
        if (!fresh) continue;
        const Item *own = leader.Formation();
        const bool joins =
            own == formation || (higher && own != nullptr && Item::Contains(own, formation) &&
                                 (any_kind || own->Type() >= ItemDivision));
        if (!joins) continue;
        positions[count++] = position;
        // A brigadier who stays with deployed troops does not stay in march order.
        if (!any_kind && own != nullptr && own->Type() == ItemBrigade)
            leader.ClearFlags(CounterColumn);
    }
}

// Tells whether units may go in march order. A crossing ahead overrides every other test. The last
// line looks up _current_hex unchecked, so it must be on the map before this is called.
bool AIMove::MayMarch(const Order &order) const
{
    if ((order._flags & OrderCrossingAhead) != 0) return true;
    if (_in_position) return false;
    const int side = CurrentSide();
    if (!order._box.IsEmpty()) {
        for (int x = order._box._x_min; x <= order._box._x_max; ++x)
            for (int y = order._box._y_min; y <= order._box._y_max; ++y)
                if (IsOnMap(x, y) && HexSide(x, y) == side && HasFiredOnUnit(x, y, nullptr))
                    return false;
    }
    // The distance must be strictly greater: with a stacking range of 3, marching starts at 4.
    return ED(_current_hex) > _aidata._stacking_range;
}

// ---- toward the waypoint

void AIMove::MarchLimits(int &approach_limit, int &retreat_limit) const
{
    if (_front_nearest == FrontNone || _front_farthest == FrontNoneFarthest) {
        approach_limit = 1;
        retreat_limit = _aidata._enemy_horizon;
        return;
    }
    // Nearest 4 and farthest 9 give the limits 3 and 10. If the two lie more than 12 apart the
    // limits cross, as with 2 and 20, which give 14 and 8, and are swapped so that the approach
    // limit is the smaller. A near front can make it negative.
    approach_limit = _front_farthest - 6;
    retreat_limit = _front_nearest + 6;
    if (retreat_limit < approach_limit) std::swap(approach_limit, retreat_limit);
}

bool AIMove::MoveUnitTowardWaypoint(const Counter &unit, const Order &order, List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    const HexCoord here = _current_hex;
    if (!IsOnMap(here._x, here._y) || unit._item == nullptr) return false;
    const bool march = MayMarch(order);
    // Only the first unit to find no waypoint sets one; later units start from what it left.
    // Following a commander in column starts the alternation of _follow_state at 1, while heading
    // for the objective leaves the state as it is.
    if (!IsSet(_waypoint)) {
        if (order._commander.IsColumn() && !march &&
            IsOnMap(order._commander_hex._x, order._commander_hex._y)) {
            _follow_state = 1;
            _follow_hex = order._commander_hex;
            _waypoint = order._commander_hex;
        } else {
            _waypoint = _objective;
        }
    }
    // Each unit moves the shared waypoint aside for itself, so that they do not crowd.
    if (IsSet(_waypoint)) SpreadWaypoint(unit);
    // The objective may itself be unset or off the map, so the check comes after the waypoint has
    // been filled in.
    if (!IsOnMap(_waypoint._x, _waypoint._y)) return false;

    int positions[MaxSelection] = {};
    int count = 0;
    int position = 1;
    for (const HexStack::Node *n = _units[here._x][here._y].Head(); n != nullptr;
         n = n->_next, ++position) {
        // The unit is found by its item, because the selection needs its position in the stack. If
        // it does not stand in _current_hex, count stays 0 and nothing moves.
        if (n->_value._item == unit._item) {
            positions[count++] = position;
            break;
        }
    }
    if (count == 0) return false;
    // `march` serves as any_kind: on the march leaders of any containing formation come along,
    // otherwise only those of a division or larger, besides the unit's own.
    AccompanyingLeaders(here, unit.Formation(), positions, count, true, march, true);
    int approach = 0;
    int retreat = 0;
    MarchLimits(approach, retreat);
    return MoveToWaypoint(here, positions, count, approach, retreat, order, hexes);
}

// The three directions are in order of preference, since SpreadWaypoint takes the first that
// works. Scan order 0 gives down-left, down, down-right, and with `second` set up-left, up,
// up-right. An unknown scan order uses row 0.
void AIMove::SpreadDirections(int scan_order, bool second, DirectionSet out[3])
{
    constexpr int U = DirectionUp;
    constexpr int UR = DirectionUpRight;
    constexpr int DR = DirectionDownRight;
    constexpr int D = DirectionDown;
    constexpr int DL = DirectionDownLeft;
    constexpr int UL = DirectionUpLeft;
    // Per scan order: the sides the follow states 0 or 1, then 2, spread toward.
    static const int table[8][2][3] = {
        {{DL, D, DR}, {UL, U, UR}}, {{DR, D, DL}, {UR, U, UL}}, {{UL, U, UR}, {DL, D, DR}},
        {{UR, U, UL}, {DR, D, DL}}, {{UR, DR, D}, {UL, DL, D}}, {{UL, DL, D}, {UR, DR, D}},
        {{DR, UR, U}, {DL, UL, U}}, {{DL, UL, U}, {DR, UR, U}},
    };
    const int row = scan_order >= 0 && scan_order < 8 ? scan_order : 0;
    for (int i = 0; i < 3; ++i)
        out[i] = table[row][second ? 1 : 0][i];
}

void AIMove::SpreadWaypoint(const Counter &unit)
{
    XC_TRACE(TraceLevel);
    HexCoord base = _waypoint;
    // State 1 starts from the remembered hex and stores the present waypoint in its place. This
    // must happen before _waypoint is overwritten below, or the old value would be lost.
    if (_follow_state == 1) {
        base = _follow_hex;
        _follow_hex = _waypoint;
    }
    if (IsOnMap(base._x, base._y) && !MayStack(base, unit)) {
        DirectionSet directions[3];
        SpreadDirections(_scan_order, _follow_state == 2, directions);
        // If no neighbour will do, the waypoint becomes the base hex even though the unit does not
        // fit there.
        HexCoord chosen = base;
        for (const DirectionSet d : directions) {
            HexCoord n;
            if (!Neighbour(d, base._x, base._y, n)) continue;
            // The waypoint never shifts to a hex nearer the enemy or across an obstacle.
            if (ED(n) < ED(base) || IsObstacleCrossing(base._x, base._y, n._x, n._y, d)) continue;
            if (Terrain(n._x, n._y) == TerrainWater || !MayStack(n, unit)) continue;
            chosen = n;
            break;
        }
        _waypoint = chosen;
    }
    // Units that follow a commander alternate between states 1 and 2, and so between the two sets
    // of directions. State 0 never changes here.
    if (_follow_state == 1)
        _follow_state = 2;
    else if (_follow_state == 2)
        _follow_state = 1;
}

bool AIMove::MayStack(HexCoord hex, const Counter &unit) const
{
    if (!IsOnMap(hex._x, hex._y) || unit._item == nullptr) return false;
    // This comes before the test for the unit's own hex, so near a crossing even that hex is
    // refused.
    if (HasCrossingNearby(hex._x, hex._y)) return false;
    if (_follow_state == 0 && SameHex(hex, _current_hex)) return true;
    if (HasDefendOrder(unit) && TestHexFlags(hex._x, hex._y, HexAbatis)) return false;
    if (IsOnMap(_current_hex._x, _current_hex._y)) {
        const int terrain = Terrain(_current_hex._x, _current_hex._y);
        if (terrain >= 0 && terrain < TerrainTypeCount &&
            (_pdata._terrain_flags[static_cast<size_t>(terrain)] & TerrainDisruptsCavalry) != 0 &&
            IsMountedCavalry(unit))
            return false;
    }
    int limit = _pdata._max_stacking;
    const int arm = unit._item->Arm();
    const int present = InfantryEquivalentStrength(hex._x, hex._y);
    // Infantry, and cavalry in line close to the enemy, get only a percentage of the limit, which
    // differs for columns. Multiplying before dividing keeps the integer result exact enough: 1000
    // at 80 percent gives 800, and a total of exactly 800 still fits.
    if (arm == ArmInfantry ||
        (arm == ArmCavalry && IsInLine(unit) && ED(hex) <= _aidata._stacking_range)) {
        limit = limit * (unit.IsColumn() ? ColumnStackingPercent() : StackingPercent()) / 100;
        return unit._strength + present <= limit;
    }
    // Guns are weighed against the artillery strength in the hex and may fill three quarters of
    // the limit. With a limit of 1000 that is 750, so 6 guns at 480 leave room for 270.
    if (HasGunsOf(unit))
        return unit._strength * MenPerGunStacking + ArtilleryStackingStrength(hex._x, hex._y) <=
               3 * limit / 4;
    return unit._strength + present <= limit;
}
