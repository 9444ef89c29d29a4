#pragma once
// Ammunition resupply from supply wagons at the start of a side's movement phase: every unit low
// on or out of ammunition draws its need from a wagon in its own hex or from the nearest wagon a
// path of at most five hexes reaches, a path that keeps clear of the enemy and of creek crossings.
//
// These pieces work on the units data and a distance grid that the caller owns, so that the
// engine layer holding the grid only has to pass it on.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/Misc.h"
#include "src/Scenario/TripFire.h"
#include "src/Units/Units.h"

class Counter;

// The distance grid of the wagon search: one byte per hex.
using SupplyGrid = Grid<unsigned char>;

// The largest distance at which a wagon is found, and the half-size of the searched square.
constexpr int SupplyRadius = 5;
// A hex not reached yet.
constexpr unsigned char SupplyUnreached = 255;

// The supply points a unit needs: its strength / 10, rounded up.
int AmmoNeeded(const Counter &counter);

// True when the hex holds a supply wagon with at least `need` points.
[[nodiscard]] bool HasWagonWith(const Units &units, int x, int y, int need);

// True when `h` is reached at distance `d` from a neighbour reached at d - 1 (and marks it):
// neither `h` nor any neighbour held by `enemy`, and the crossing is no obstacle.
[[nodiscard]] bool SupplyReach(const Units &units, SupplyGrid &grid, HexCoord h, int d, int enemy);

// Draws `need` points for a unit at (x, y) from its own hex or the nearest reachable wagon of the
// side to move within SupplyRadius; `wagon` gets the wagon's hex. False when none has enough.
[[nodiscard]] bool FindSupply(Units &units, SupplyGrid &grid, int need, int x, int y,
                              HexCoord &wagon);

// Resupplies the units of one hex, counting the units examined and those resupplied, and removes
// the wagons of the hex that are empty.
void ResupplyHex(Units &units, SupplyGrid &grid, int x, int y, List<HexCoord> &hexes, int &examined,
                 int &resupplied);

// Resupplies the side to move; the one-line report, empty when no unit needed ammunition.
String ResupplySide(Units &units, SupplyGrid &grid, List<HexCoord> &hexes);

// The engine layer of resupply; it owns the distance grid of the wagon search.
class Supply : public TripFire
{
public:
    Supply();
    ~Supply() override;

    // Engine slot 15: the grid follows the new map's size.
    [[nodiscard]] bool ReadModuleData() override;

    // The step of the movement phase's start.
    String Resupply(List<HexCoord> &hexes);
    void ResupplyHex(int x, int y, List<HexCoord> &hexes, int &examined, int &resupplied);
    [[nodiscard]] bool FindSupply(int need, int x, int y, HexCoord &wagon);
    [[nodiscard]] bool Reach(HexCoord h, int d, int enemy);
    static int AmmoNeeded(const Counter &counter) { return ::AmmoNeeded(counter); }

protected:
    // The grid at the map's size; a map resized without a module read still gets a fitting one.
    SupplyGrid &DistanceGrid();

    SupplyGrid _supply_grid;
};
