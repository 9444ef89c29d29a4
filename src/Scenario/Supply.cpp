/*
 * Refills units that are short of ammunition by drawing points from wagons, scanning the side's
 * hexes column by column. For each such unit the search tries the unit's own hex, then spreads
 * outward one distance at a time over a byte grid until a suitable wagon turns up. The grid is
 * scratch space shared by all searches, so each spreading search clears its area first. The free
 * functions do the work on a grid passed in; the class members hand them its own grid, sized to
 * the map.
 */
#include "src/Scenario/Supply.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/Side.h"

#include <string>

namespace {

bool IsWagon(const Counter &counter)
{
    return counter._item != nullptr && counter._item->Type() == ItemSupply;
}

bool NeedsAmmo(const Counter &counter)
{
    return counter.Has(CounterLowAmmo | CounterOutOfAmmo);
}

// Any neighbour of the hex held by the side.
bool NextToSide(const Units &units, HexCoord h, int side)
{
    for (int d = DirectionUp; d < DirectionNone; d <<= 1) {
        HexCoord n;
        if (units.Neighbour(DirectionSet(d), h._x, h._y, n) && units.HexSide(n._x, n._y) == side)
            return true;
    }
    return false;
}
} // namespace

int AmmoNeeded(const Counter &counter)
{
    // Integer division after adding 9 rounds up: strength 41 needs 5 points, 40 needs 4.
    return (counter._strength + 9) / 10;
}

bool HasWagonWith(const Units &units, int x, int y, int need)
{
    for (auto *node = units._units[x][y].Head(); node != nullptr; node = node->_next) {
        // A single wagon must cover the whole need; two wagons with 3 points each do not serve a
        // need of 5.
        if (IsWagon(node->_value) && node->_value._strength >= need) return true;
    }
    return false;
}

bool SupplyReach(const Units &units, SupplyGrid &grid, HexCoord h, int d, int enemy)
{
    // A hex keeps the first distance it gets, which is its shortest, and is not offered to the
    // caller again.
    if (grid(h._x, h._y) != SupplyUnreached) return false;
    if (units.HexSide(h._x, h._y) == enemy || NextToSide(units, h, enemy)) return false;
    for (int bit = DirectionUp; bit < DirectionNone; bit <<= 1) {
        HexCoord n;
        if (!units.Neighbour(DirectionSet(bit), h._x, h._y, n)) continue;
        if (units.IsObstacleCrossing(h._x, h._y, n._x, n._y, DirectionSet(bit))) continue;
        // The sum is an int, so an unreached neighbour gives 256 and cannot match. Hexes marked
        // earlier in the same pass hold d, not d - 1, so the scan order does not affect the
        // distances.
        if (grid(n._x, n._y) + 1 == d) {
            grid(h._x, h._y) = static_cast<unsigned char>(d);
            return true;
        }
    }
    return false;
}

bool FindSupply(Units &units, SupplyGrid &grid, int need, int x, int y, HexCoord &wagon)
{
    if (HasWagonWith(units, x, y, need)) {
        wagon = HexCoord(x, y);
        units.DrawSupply(need, x, y, x, y);
        return true;
    }
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    units.ClampRange(x, y, SupplyRadius, min_x, max_x, min_y, max_y);
    // The ring around the box is cleared as well: its stale distances must not feed the search.
    int gx0 = 0, gx1 = 0, gy0 = 0, gy1 = 0;
    units.ClampRange(x, y, SupplyRadius + 1, gx0, gx1, gy0, gy1);
    for (int i = gx0; i <= gx1; ++i)
        for (int j = gy0; j <= gy1; ++j)
            grid(i, j) = SupplyUnreached;
    // The start is set directly, without the enemy test in SupplyReach, so a unit next to the
    // enemy can still search outward.
    grid(x, y) = 0;
    const int side = units.CurrentSide();
    const int enemy = OtherSide(side);
    // Rising distance makes the first hit a nearest wagon; among equals the lowest column wins,
    // then the lowest row.
    for (int d = 1; d <= SupplyRadius; ++d) {
        for (int i = min_x; i <= max_x; ++i) {
            for (int j = min_y; j <= max_y; ++j) {
                const HexCoord h(i, j);
                // This call must come before the wagon test, because it also marks the hex, and
                // the next pass spreads from hexes without a wagon too.
                if (!SupplyReach(units, grid, h, d, enemy)) continue;
                if (units.HexSide(i, j) != side || !HasWagonWith(units, i, j, need)) continue;
                wagon = h;
                units.DrawSupply(need, x, y, i, j);
                return true;
            }
        }
    }
    return false;
}

void ResupplyHex(Units &units, SupplyGrid &grid, int x, int y, List<HexCoord> &hexes, int &examined,
                 int &resupplied)
{
    bool any = false;
    // Drawing supply may remove an emptied wagon of another hex, never a counter of this one, so
    // the walk stays valid.
    for (auto *node = units._units[x][y].Head(); node != nullptr; node = node->_next) {
        Counter &counter = node->_value;
        if (!NeedsAmmo(counter)) continue;
        ++examined;
        // Routed units are already counted as examined, so with three units short and one routed
        // the report can reach at most 2 out of 3.
        if (counter.IsRouted()) continue;
        HexCoord wagon;
        if (FindSupply(units, grid, AmmoNeeded(counter), x, y, wagon)) {
            counter.ClearFlags(CounterLowAmmo | CounterOutOfAmmo);
            ++resupplied;
            any = true;
            hexes.Append(wagon);
        }
    }
    HexStack &stack = units._units[x][y];
    for (auto *node = stack.Head(); node != nullptr;) {
        // The successor is read before the node may be removed from the stack.
        auto *next = node->_next;
        if (IsWagon(node->_value) && node->_value._strength == 0) stack.Remove(node);
        node = next;
    }
    if (any) hexes.Append(HexCoord(x, y));
}

String ResupplySide(Units &units, SupplyGrid &grid, List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    int examined = 0;
    int resupplied = 0;
    const int side = units.CurrentSide();
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y) {
            if (units.HexSide(x, y) == side)
                ResupplyHex(units, grid, x, y, hexes, examined, resupplied);
        }
    }
    String report;
    if (examined > 0)
        report = String("***** " + std::to_string(resupplied) + " units resupplied out of " +
                        std::to_string(examined) + " units checked *****\n");
    return report;
}

Supply::Supply()
{
    XC_TRACE(TraceConstructor);
}

Supply::~Supply() = default;

bool Supply::ReadModuleData()
{
    _supply_grid.Free();
    const bool read = TripFire::ReadModuleData();
    // The size is taken after the base class has read the module, and the grid is allocated even
    // when that read reports failure.
    _supply_grid.Allocate(Width(), Height(), SupplyUnreached);
    return read;
}

SupplyGrid &Supply::DistanceGrid()
{
    if (_supply_grid.Size() != static_cast<size_t>(Width()) * Height())
        _supply_grid.Allocate(Width(), Height(), SupplyUnreached);
    return _supply_grid;
}

String Supply::Resupply(List<HexCoord> &hexes)
{
    return ResupplySide(*this, DistanceGrid(), hexes);
}

void Supply::ResupplyHex(int x, int y, List<HexCoord> &hexes, int &examined, int &resupplied)
{
    ::ResupplyHex(*this, DistanceGrid(), x, y, hexes, examined, resupplied);
}

bool Supply::FindSupply(int need, int x, int y, HexCoord &wagon)
{
    // The leading :: selects the free function; the member of the same name would otherwise hide
    // it.
    return ::FindSupply(*this, DistanceGrid(), need, x, y, wagon);
}

bool Supply::Reach(HexCoord h, int d, int enemy)
{
    // The answer depends on the distances the grid holds at the time, and a success writes d into
    // it.
    return SupplyReach(*this, DistanceGrid(), h, d, enemy);
}
