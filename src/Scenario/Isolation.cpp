/*
 * Finds the current player's units that are cut off from any source. CheckIsolation clears the
 * grid, lays out the passable hexes, floods outward from each passable source not yet reached, and
 * then passes the player's hexes to IsolateHex, which sets or clears the isolated flag and
 * collects names. IsolateHex relies on the grid, so the fill has to run before it. The Isolation
 * class owns the grid and the report used for single hexes, and its methods hand them to the free
 * functions.
 */
#include "src/Scenario/Isolation.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/Hex.h"
#include "src/Base/Side.h"
#include "src/Scenario/Move.h"

#include <vector>

namespace {
constexpr int RoadLayerList[] = {LayerRoad, LayerTrail, LayerPike, LayerRail};

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

// Only a change of the isolated flag is reported; recovered ammunition alone does not set
// _changed.
void Connect(const Move &engine, IsolationReport &report, Counter &counter)
{
    if (counter.Has(CounterIsolated)) report._changed = true;
    counter.ClearFlags(CounterIsolated);
    const int side = counter._item != nullptr ? counter._item->_side : -1;
    // The side must be 0 or 1 before it indexes the ammunition array, and a side with none left
    // restores nothing.
    if (!HasGuns(counter) || side < 0 || side > 1 || engine._artillery_ammo[side] == 0) return;
    // One step a check: out of ammunition becomes low, low becomes normal.
    if (counter.Has(CounterLowAmmo))
        counter.ClearFlags(CounterLowAmmo);
    else if (counter.Has(CounterOutOfAmmo)) {
        counter.ClearFlags(CounterOutOfAmmo);
        counter.SetFlags(CounterLowAmmo);
    }
}
} // namespace

// Edge and blocked hexes serve either player, while a marked source serves only its own side.
// CheckIsolation still requires the hex to be passable before it starts there.
bool IsIsolationSource(const Move &engine, int x, int y)
{
    if (x == 0 || y == 0 || x == engine.Width() - 1 || y == engine.Height() - 1) return true;
    if (engine.Terrain(x, y) == TerrainBlocked) return true;
    return engine._source[x][y] == engine.CurrentSide();
}

bool IsIsolationPassable(const Move &engine, int x, int y)
{
    const int side = engine.CurrentSide();
    // Tested before the zone of control, so a hex the player holds stays open even under enemy
    // control.
    if (engine.HexSide(x, y) == side) return true;
    if (engine.InEnemyZoc(x, y)) return false;
    return engine.HexSide(x, y) != OtherSide(side);
}

bool IsolationCrossingOpen(const Move &engine, HexCoord from, HexCoord to)
{
    if (engine.Terrain(to._x, to._y) == TerrainWater) {
        // A trail on any side of the water hex opens it, not just one on the side being crossed.
        if (engine.SideFeature(to._x, to._y, LayerTrail).Value() & DirectionAll) return true;
        // The same quarter load that InfantryBridgeLoad gives.
        const int required =
            (engine._options & OptionBridgeRules) != 0 ? engine._pdata._bridge_maximum / 4 : 1;
        return engine.BridgeCrossing(from._x, from._y, to._x, to._y, required);
    }
    DirectionSet direction;
    // Gives no valid direction unless the hexes are neighbours, and such a pair counts as closed.
    direction.FromNeighbour(from._x, from._y, to._x, to._y);
    if (!direction.IsValid()) return false;
    // A creek side is closed unless one of the road layers runs across that same side.
    if (!engine.SideFeature(from._x, from._y, LayerCreek).Contains(direction)) return true;
    for (int layer : RoadLayerList) {
        if (engine.SideFeature(from._x, from._y, layer).Contains(direction)) return true;
    }
    return false;
}

namespace {

// Marks every hex reachable from the start through hexes the fill may enter (enters(from, to)),
// depth first with an explicit stack of the directions still to try, so that a large map cannot
// exhaust the call stack.
template <class Enters>
void FillWhere(const Move &engine, IsolationGrid &grid, HexCoord start, Enters enters)
{
    struct Step
    {
        HexCoord _hex;
        int _next; // the next direction bit to try
    };
    std::vector<Step> stack;
    // Hexes are marked when pushed, so none is stacked twice and the stack never outgrows the map.
    grid(start._x, start._y) = 1;
    stack.push_back({start, DirectionUp});
    while (!stack.empty()) {
        Step &top = stack.back();
        if (top._next >= DirectionNone) {
            stack.pop_back();
            continue;
        }
        const int bit = top._next;
        // Advanced before the push below, so the search resumes at the next side on its return.
        // The push may also move the vector's storage, which is why the bit and hex are copied out
        // of top first.
        top._next <<= 1;
        const HexCoord current = top._hex;
        HexCoord n;
        if (!engine.Neighbour(DirectionSet(bit), current._x, current._y, n)) continue;
        // A refused neighbour stays unmarked and may still be entered from another side, since a
        // crossing depends on the side used.
        if (grid(n._x, n._y) != 0 || !enters(current, n)) continue;
        grid(n._x, n._y) = 1;
        stack.push_back({n, DirectionUp});
    }
}

} // namespace

// Adds to whatever the grid already holds and marks the start without testing it; clearing the
// grid and choosing a passable start are left to the caller.
void IsolationFloodFill(const Move &engine, IsolationGrid &grid, HexCoord start)
{
    FillWhere(engine, grid, start, [&engine](HexCoord from, HexCoord to) {
        return IsolationCrossingOpen(engine, from, to) && IsIsolationPassable(engine, to._x, to._y);
    });
}

namespace {

// Which hexes the fill may enter, for the whole map at once: what IsIsolationPassable answers hex
// by hex, but with each hex's holder asked once and the enemy's zones of control laid out from the
// enemy's own hexes, rather than every hex asking its six neighbours. Units do not move while the
// fill runs.
std::vector<unsigned char> PassableHexes(const Move &engine)
{
    const int width = engine.Width();
    const int height = engine.Height();
    // Cells are laid out as x * height + y; FillFrom and CheckIsolation index the table the same
    // way.
    const size_t hexes = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int own = engine.CurrentSide();
    const int enemy = OtherSide(own);
    std::vector<int> sides(hexes);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            sides[static_cast<size_t>(x) * height + y] = engine.HexSide(x, y);
    // A hex is in the enemy's zone of control when a unit of an enemy-held neighbour exerts it
    // towards the hex.
    std::vector<unsigned char> zoc(hexes, 0);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (sides[static_cast<size_t>(x) * height + y] != enemy) continue;
            for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
                HexCoord n;
                if (!engine.Neighbour(d, x, y, n)) continue;
                for (const auto *node = engine._units[x][y].Head(); node != nullptr;
                     node = node->_next) {
                    // One unit exerting control is enough for this side of the hex, so the rest of
                    // the stack is skipped.
                    if (engine.ExertsZoc(node->_value, d)) {
                        zoc[static_cast<size_t>(n._x) * height + n._y] = 1;
                        break;
                    }
                }
            }
        }
    }
    std::vector<unsigned char> passable(hexes);
    // Keeps the order of IsIsolationPassable: own hexes pass regardless of enemy control, others
    // must be free of both control and enemy units.
    for (size_t i = 0; i < hexes; ++i)
        passable[i] = sides[i] == own || (zoc[i] == 0 && sides[i] != enemy) ? 1 : 0;
    return passable;
}

// IsolationFloodFill with the passable hexes worked out beforehand.
void FillFrom(const Move &engine, IsolationGrid &grid, const std::vector<unsigned char> &passable,
              HexCoord start)
{
    const size_t height = static_cast<size_t>(engine.Height());
    FillWhere(engine, grid, start, [&engine, &passable, height](HexCoord from, HexCoord to) {
        // The table lookup goes first to spare the costlier crossing test.
        return passable[static_cast<size_t>(to._x) * height + to._y] != 0 &&
               IsolationCrossingOpen(engine, from, to);
    });
}

} // namespace

String IsolateHex(Move &engine, const IsolationGrid &grid, IsolationReport &report, int x, int y)
{
    String text;
    // Water without a bridge counts as connected even if the fill never reached it.
    const bool connected =
        grid(x, y) != 0 || (engine.Terrain(x, y) == TerrainWater && !engine.HasBridge(x, y));
    for (auto *node = engine._units[x][y].Head(); node != nullptr; node = node->_next) {
        Counter &counter = node->_value;
        const bool gunboat = counter._item != nullptr && counter._item->Type() == ItemGunboat;
        // Gunboats and these disabled counters are never reported as isolated, and an old flag is
        // cleared.
        if (connected || gunboat || counter.Has(CounterSpiked | CounterUncrewed)) {
            Connect(engine, report, counter);
            continue;
        }
        if (!counter.Has(CounterIsolated)) report._changed = true;
        counter.SetFlags(CounterIsolated);
        ++report._count;
        // The count lives in the report, so the naming limit spans all hexes that share it. With a
        // limit of 10 the eleventh unit adds the closing line and later ones are only counted.
        if (report._count <= IsolationNamedUnits)
            text += counter.Name() + AtHexText(x, y) + "\n";
        else if (report._count == IsolationNamedUnits + 1)
            text += "and others...\n";
    }
    return text;
}

String CheckIsolation(Move &engine, IsolationGrid &grid, List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    grid.Fill(0);
    const std::vector<unsigned char> passable = PassableHexes(engine);
    const size_t height = static_cast<size_t>(engine.Height());
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            // A source already marked was explored by an earlier fill, so starting from it again
            // would add nothing.
            if (grid(x, y) == 0 && IsIsolationSource(engine, x, y) &&
                passable[static_cast<size_t>(x) * height + y] != 0)
                FillFrom(engine, grid, passable, HexCoord(x, y));
        }
    }
    IsolationReport report;
    String text;
    const int side = engine.CurrentSide();
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            if (engine.HexSide(x, y) != side) continue;
            // Reset for each hex so that only hexes whose counters changed are listed, while the
            // count runs on.
            report._changed = false;
            text += IsolateHex(engine, grid, report, x, y);
            if (report._changed) hexes.Append(HexCoord(x, y));
        }
    }
    // The list of hexes may still have entries here, because reconnected units change flags
    // without adding text.
    if (text.IsEmpty()) return text;
    return String("***** The following units are isolated *****\n") + text;
}

Isolation::Isolation()
{
    XC_TRACE(TraceConstructor);
}

Isolation::~Isolation() = default;

bool Isolation::ReadModuleData()
{
    _connected.Free();
    const bool read = Supply::ReadModuleData();
    // Done whatever the read returned, so the grid fits the current map size even after a failure.
    _connected.Allocate(Width(), Height(), 0);
    return read;
}

// Makes the grid on demand when its size does not match the map. A new one is all 0, so nothing is
// connected until a fill has run.
IsolationGrid &Isolation::ConnectionGrid()
{
    if (_connected.Size() != static_cast<size_t>(Width()) * Height())
        _connected.Allocate(Width(), Height(), 0);
    return _connected;
}

String Isolation::CheckIsolation(List<HexCoord> &hexes)
{
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide.
    return ::CheckIsolation(*this, ConnectionGrid(), hexes);
}

void Isolation::FloodFill(HexCoord start)
{
    IsolationFloodFill(*this, ConnectionGrid(), start);
}

String Isolation::IsolateHex(int x, int y)
{
    // Uses the object's own report and does not reset it, so the count and naming limit carry over
    // between calls.
    return ::IsolateHex(*this, ConnectionGrid(), _isolation_report, x, y);
}
