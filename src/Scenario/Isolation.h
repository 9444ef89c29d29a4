#pragma once
// Isolation under the optional isolation rules: the hexes that a path of passable hexes across
// open crossings joins to a supply source of the side to move are connected; the side's units
// anywhere else are isolated. Connected artillery gets its ammunition state back step by step
// while its side's pool lasts.
//
// These pieces work on the movement layer of the engine and a connection grid that the caller
// owns.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Command.h"
#include "src/Units/Units.h"

class Move;

// Optional rule "Isolation Rules".
constexpr int OptionIsolationRules = 0x80;

// 1 for a hex connected to a source of the side to move, 0 otherwise.
using IsolationGrid = Grid<unsigned char>;

// Units named in the report; later ones are summed up in one line.
constexpr int IsolationNamedUnits = 8;

// A source of the side to move: a map-edge hex, a Blocked hex or one of the side's supply
// sources.
[[nodiscard]] bool IsIsolationSource(const Move &engine, int x, int y);
// Held by the side to move; else free of enemy zones of control and not held by the enemy.
[[nodiscard]] bool IsIsolationPassable(const Move &engine, int x, int y);
// Water is crossed along a trail or over a strong enough bridge; a creek only where a road, trail,
// pike or rail crosses it.
[[nodiscard]] bool IsolationCrossingOpen(const Move &engine, HexCoord from, HexCoord to);
// Marks every hex the start joins through passable hexes across open crossings.
void IsolationFloodFill(const Move &engine, IsolationGrid &grid, HexCoord start);

// The report state of one check.
struct IsolationReport
{
    bool _changed = false;
    int _count = 0;
};

// Isolates or connects every counter of a hex; the names of newly counted isolated units.
String IsolateHex(Move &engine, const IsolationGrid &grid, IsolationReport &report, int x, int y);
// The whole check for the side to move; the report, empty when no unit is isolated.
String CheckIsolation(Move &engine, IsolationGrid &grid, List<HexCoord> &hexes);

// The engine layer of isolation; it owns the connection grid and the report state of a check.
class Isolation : public Command
{
public:
    Isolation();
    ~Isolation() override;

    // Engine slot 15: the grid follows the new map's size.
    [[nodiscard]] bool ReadModuleData() override;

    String CheckIsolation(List<HexCoord> &hexes);
    [[nodiscard]] bool IsSource(int x, int y) const { return IsIsolationSource(*this, x, y); }
    [[nodiscard]] bool IsPassable(int x, int y) const { return IsIsolationPassable(*this, x, y); }
    [[nodiscard]] bool CrossingOpen(HexCoord from, HexCoord to) const
    {
        return IsolationCrossingOpen(*this, from, to);
    }
    void FloodFill(HexCoord start);
    String IsolateHex(int x, int y);

protected:
    IsolationGrid &ConnectionGrid();

    IsolationGrid _connected;
    IsolationReport _isolation_report;
};
