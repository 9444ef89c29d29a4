/*
 * Answers which hexes an enemy controls or screens, and keeps the contact marks a side gets on
 * enemy hexes. The zone queries look from the asked hex to its enemy neighbours and test whether a
 * counter there faces back towards it. The screen queries reach two hexes, one step straight ahead
 * and one fanning step beyond. UpdateContacts applies the same screen test from the moving side's
 * end and writes the results into the _spotted grid.
 */
#include "src/Scenario/Unknown.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Side.h"

namespace {

// A mark of 0 means nothing is known yet. InContact is written only over 0, so a contact never
// replaces an earlier sighting.
constexpr int Seen = 1;
constexpr int InContact = 2;

} // namespace

Unknown::Unknown()
{
    XC_TRACE(TraceLevel);
}

Unknown::~Unknown() = default;

bool Unknown::OpponentHasFogOfWar(int) const
{
    return false;
}

// The direction runs from the counter towards the hex in question. Being in column matters only
// for units with guns, and a strength of exactly 10 is still enough.
bool Unknown::ExertsZoc(const Counter &counter, DirectionSet direction) const
{
    if (counter._item == nullptr || counter._item->Type() != ItemUnit) return false;
    if (counter.Has(CounterRouted | CounterUncrewed | CounterSpiked)) return false;
    if (counter._item->HasGuns() && counter.IsColumn()) return false;
    if (counter._strength < LeastZocStrength) return false;
    return counter._facing.IsAdjacent(direction);
}

bool Unknown::InZoc(int x, int y, int side, bool spotted_only) const
{
    const int enemy = OtherSide(SideOrPhasing(side));
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (!Neighbour(d, x, y, n) || HexSide(n._x, n._y) != enemy) continue;
        // When only known enemies count, the hex must show its units or carry a contact mark.
        if (spotted_only && !HexShowsUnits(n._x, n._y) && SpottedByEnemy(n._x, n._y) != InContact)
            continue;
        // The loop looks outward but ExertsZoc wants the enemy's view, so the direction is turned
        // round: an enemy found above must face down.
        const DirectionSet back = d.Opposite();
        for (const auto *node = _units[n._x][n._y].Head(); node != nullptr; node = node->_next) {
            if (ExertsZoc(node->_value, back)) return true;
        }
    }
    return false;
}

bool Unknown::InEnemyZoc(int x, int y, int side) const
{
    return InZoc(x, y, side, false);
}

bool Unknown::InSpottedEnemyZoc(int x, int y, int side) const
{
    return InZoc(x, y, side, true);
}

bool Unknown::IsScreeningUnit(const Counter &counter) const
{
    const bool cavalry = counter._item != nullptr && counter._item->Type() == ItemUnit &&
                         counter._item->Arm() == ArmCavalry;
    // Strength 50 is too weak here and 51 is enough. Cavalry that fails this test can still screen
    // through the skirmisher mark below.
    if (HasOption(OptionMountedCavalryDetection) && cavalry && counter.IsColumn() &&
        !counter.IsRouted() && counter._strength > LeastScreenStrength)
        return true;
    return counter.Has(CounterSkirmishers);
}

bool Unknown::InFrontalContact(const Counter &counter, int x, int y) const
{
    if (counter._item == nullptr) return false;
    const int enemy = OtherSide(counter._item->_side);
    for (const DirectionSet d :
         {counter._facing, counter._facing.Clockwise(), counter._facing.CounterClockwise()}) {
        HexCoord n;
        if (Neighbour(d, x, y, n) && HexSide(n._x, n._y) == enemy) return true;
    }
    return false;
}

bool Unknown::ScreenStep(int x, int y, DirectionSet direction, HexCoord &reached) const
{
    if (!Neighbour(direction, x, y, reached)) return false;
    if (Terrain(reached._x, reached._y) == TerrainWater) return false;
    return !IsObstacleCrossing(x, y, reached._x, reached._y, direction);
}

bool Unknown::ScreensHex(int target_x, int target_y, const Counter &counter, int x, int y) const
{
    // An enemy in one of the three front hexes stops the counter from screening at all.
    if (!IsScreeningUnit(counter) || InFrontalContact(counter, x, y)) return false;
    HexCoord ahead;
    if (!ScreenStep(x, y, counter._facing, ahead)) return false;
    const HexCoord target(target_x, target_y);
    // Both steps must pass ScreenStep, so water or an obstacle straight ahead also closes off
    // everything beyond it.
    if (target == ahead) return true;
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        if (!counter._facing.IsAdjacent(d)) continue;
        HexCoord beyond;
        if (ScreenStep(ahead._x, ahead._y, d, beyond) && target == beyond) return true;
    }
    return false;
}

bool Unknown::ScreensHexFrom(int target_x, int target_y, int x, int y, int side) const
{
    if (HexSide(x, y) != OtherSide(side)) return false;
    for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        if (ScreensHex(target_x, target_y, node->_value, x, y)) return true;
    }
    return false;
}

bool Unknown::InEnemyScreen(int x, int y, int side) const
{
    // The side is resolved before the loop because ScreensHexFrom does not translate -1.
    side = SideOrPhasing(side);
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    ClampRange(x, y, ScreenRange, min_x, max_x, min_y, max_y);
    for (int hx = min_x; hx <= max_x; ++hx) {
        for (int hy = min_y; hy <= max_y; ++hy) {
            // The clamped range is a box whose corners can lie more than two steps away, so the
            // true distance is checked as well.
            if (HexDistance(x, y, hx, hy) > ScreenRange) continue;
            if (ScreensHexFrom(x, y, hx, hy, side)) return true;
        }
    }
    return false;
}

void Unknown::MarkContact(int x, int y, int side)
{
    side = SideOrPhasing(side);
    int &mark = _spotted[side][x][y];
    // Playing in phases against a hidden enemy, touching an unseen hex only reveals contact.
    if (HasOption(OptionPlayInPhases) && HasFogOfWar(OtherSide(side))) {
        if (mark == 0) mark = InContact;
        return;
    }
    mark = Seen;
}

void Unknown::MarkAdjacentContacts(int x, int y, int side)
{
    side = SideOrPhasing(side);
    const int enemy = OtherSide(side);
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (Neighbour(d, x, y, n) && HexSide(n._x, n._y) == enemy) MarkContact(n._x, n._y, side);
    }
}

void Unknown::MarkScreenContacts(int x, int y, int side)
{
    side = SideOrPhasing(side);
    const int enemy = OtherSide(side);
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    ClampRange(x, y, ScreenRange, min_x, max_x, min_y, max_y);
    for (int hx = min_x; hx <= max_x; ++hx) {
        for (int hy = min_y; hy <= max_y; ++hy) {
            if (HexDistance(x, y, hx, hy) > ScreenRange || HexSide(hx, hy) != enemy ||
                _spotted[side][hx][hy] != 0)
                continue;
            // Here the screening counters stand on x, y and look outward, the reverse of
            // InEnemyScreen. One counter that reaches the hex is enough.
            for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                const Counter &c = node->_value;
                if (c._item != nullptr && c._item->_side == side && ScreensHex(hx, hy, c, x, y)) {
                    _spotted[side][hx][hy] = InContact;
                    break;
                }
            }
        }
    }
}

void Unknown::UpdateContacts(int x, int y, int side)
{
    XC_TRACE(TraceLevel);
    side = SideOrPhasing(side);
    // OpponentHasFogOfWar is false in this class, so no marks are made unless an override answers
    // otherwise.
    if (!OpponentHasFogOfWar(side)) return;
    // Spotting and touching come first, because the screen pass fills only hexes that still have
    // no mark.
    SpotFromHex(x, y, side, ContactSpotRange);
    MarkAdjacentContacts(x, y, side);
    MarkScreenContacts(x, y, side);
}
