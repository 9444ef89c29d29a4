/*
 * Picks and applies the facing of units in a hex, going by how far the enemy is from the hexes
 * around them. BestFacing scores the six directions once the enemy is within contact distance,
 * FacingOk judges one given facing, and ChooseFacing falls back on that judgement when no best
 * facing exists. To act on the result, FaceWithCommander tries the commander's facing and
 * otherwise hands over to FaceUnits, which goes through TurnUnits to TurnTo, where the difference
 * in direction becomes a turn, a wheel or an about-face. Units are named by their position in the
 * stack, and the acting methods return whether something was turned.
 */
#include "common/addons/lib/Logging.h"
#include "src/Ai/AIMove.h"
#include "src/Base/Misc.h"
#include "src/Base/Side.h"

#include <vector>

namespace {

// Callers pass DirectionNone for "no preference" and rely on it failing this test.
bool IsDirection(DirectionSet d)
{
    return DirectionIndex(d) < 6;
}

} // namespace

// ---- helpers shared by the movers

int AIMove::KindOf(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

// Gunboats are a kind of their own, ItemGunboat, and do not count here.
bool AIMove::IsCombat(const Counter &counter)
{
    return KindOf(counter) == ItemUnit;
}

bool AIMove::HasGunsOf(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

// The map test has to come first, so that the side is looked up only for coordinates on the map.
bool AIMove::IsOwnHex(HexCoord hex) const
{
    return IsOnMap(hex._x, hex._y) && HexSide(hex._x, hex._y) == CurrentSide();
}

HexStack::Node *AIMove::StackNode(HexCoord hex, int position) const
{
    // Positions count from 1 at the top; the list's Get(0) would give the bottom.
    if (position < 1 || !IsOnMap(hex._x, hex._y)) return nullptr;
    return _units[hex._x][hex._y].Get(position);
}

// Hands the coordinates on unchecked, so callers make sure that the hex is on the map.
int AIMove::ED(HexCoord hex) const
{
    return EnemyDistance(hex._x, hex._y);
}

// ---- facing

DirectionSet AIMove::BestFacing(HexCoord hex) const
{
    XC_TRACE(TraceLevel);
    const int contact = _aidata._contact_distance;
    if (!IsOnMap(hex._x, hex._y) || ED(hex) > contact) return DirectionNone;

    // A flank hex of our own counts one farther: it is covered already.
    auto flank = [&](DirectionSet d, bool &exists) {
        // A neighbour off the map counts as the full contact distance, so the map edge looks like
        // a quiet side and not like a near enemy.
        HexCoord n;
        exists = Neighbour(d, hex._x, hex._y, n);
        if (!exists) return contact;
        return ED(n) + (IsOwnHex(n) ? 1 : 0);
    };

    int score[6] = {};
    int front[6] = {};
    bool has_front[6] = {};
    int nearest = 0;
    bool any = false;
    // The first pass scores every direction and finds the smallest enemy distance among the front
    // hexes. Low scores are better: a front at 1 with flanks at 2 and 2 gives 5, but 6 if one
    // flank hex is our own.
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        const int i = DirectionIndex(d);
        HexCoord f;
        has_front[i] = Neighbour(d, hex._x, hex._y, f);
        bool left = false;
        bool right = false;
        const int l = flank(d.CounterClockwise(), left);
        const int r = flank(d.Clockwise(), right);
        front[i] = has_front[i] ? ED(f) : contact;
        score[i] = l + r + front[i];
        // Only a front hex with both flank hexes on the map can take this shortcut, which is why
        // the two unchecked Neighbour calls below are sure to fill in their hexes.
        if (has_front[i] && front[i] == 1 && left && right) {
            HexCoord ln;
            HexCoord rn;
            (void)Neighbour(d.CounterClockwise(), hex._x, hex._y, ln);
            (void)Neighbour(d.Clockwise(), hex._x, hex._y, rn);
            // Enemy on both sides of the front hex: face it whatever the rest says.
            if (ED(ln) == 0 && ED(rn) == 0) return d;
        }
        if (has_front[i] && (!any || front[i] < nearest)) {
            nearest = front[i];
            any = true;
        }
    }
    if (!any) return DirectionNone;

    DirectionSet best(DirectionNone);
    int best_score = 0;
    int best_arc = 0;
    // The second pass looks only at directions whose front hex is at the nearest distance. The
    // lowest score wins, then the larger count of enemy hexes in the front arc. If both are equal
    // the later direction wins, because the arc test is >=.
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        const int i = DirectionIndex(d);
        if (!has_front[i] || front[i] != nearest) continue;
        const int arc = FrontArcCount(hex, d);
        if (best == DirectionSet(DirectionNone) || score[i] < best_score ||
            (score[i] == best_score && arc >= best_arc)) {
            best = d;
            best_score = score[i];
            best_arc = arc;
        }
    }
    return best;
}

// Counts hexes and not units: a hex held by the enemy adds one however many effective units stand
// in it.
int AIMove::FrontArcCount(HexCoord hex, DirectionSet d) const
{
    const int horizon = _aidata._enemy_horizon;
    const int enemy = OtherSide(CurrentSide());
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    ClampRange(hex._x, hex._y, horizon, min_x, max_x, min_y, max_y);
    int n = 0;
    for (int x = min_x; x <= max_x; ++x) {
        for (int y = min_y; y <= max_y; ++y) {
            // The loops cover a rectangle, so hexes in it that lie beyond the horizon are dropped
            // here.
            if (HexDistance(hex._x, hex._y, x, y) > horizon) continue;
            if (HexSide(x, y) != enemy || !HasEffectiveUnit(x, y)) continue;
            if (IsFacing(hex._x, hex._y, d, x, y)) ++n;
        }
    }
    return n;
}

// When BestFacing has an answer, no other facing passes. The further tests apply to that answer
// too, so being the best facing is necessary but not sufficient.
bool AIMove::FacingOk(HexCoord hex, DirectionSet facing) const
{
    XC_TRACE(TraceLevel);
    if (!IsOnMap(hex._x, hex._y) || !IsDirection(facing)) return false;
    const DirectionSet best = BestFacing(hex);
    if (IsDirection(best) && best != facing) return false;
    HexCoord f;
    HexCoord fl;
    HexCoord fr;
    // All three front hexes must exist, so a facing that looks over the map edge is refused.
    if (!Neighbour(facing, hex._x, hex._y, f) ||
        !Neighbour(facing.CounterClockwise(), hex._x, hex._y, fl) ||
        !Neighbour(facing.Clockwise(), hex._x, hex._y, fr))
        return false;
    const int ef = ED(f);
    const int el = ED(fl);
    const int er = ED(fr);
    // The enemy may not be nearer to a flank hex than to the front hex: front 3 with flanks 3 and
    // 4 passes, front 3 with a flank at 2 does not.
    if (el < ef || er < ef) return false;
    const DirectionSet back = facing.Opposite();
    const DirectionSet rear[3] = {back, back.CounterClockwise(), back.Clockwise()};
    // A rear hex counts as a threat only if the enemy is also nearer to it than to the unit's own
    // hex. With the unit at 4 and front distances 3, 3 and 4, a rear hex at 3 that is not ours
    // fails the facing.
    const int here = ED(hex);
    for (const DirectionSet d : rear) {
        HexCoord b;
        if (!Neighbour(d, hex._x, hex._y, b)) continue;
        const int eb = ED(b);
        // A threat behind that is nearer than the front and not covered by our own units.
        if ((eb < ef || eb < el || eb < er) && eb < here && !IsOwnHex(b)) return false;
    }
    return true;
}

// May return DirectionNone, so callers have to test the result. Without a best facing the opposite
// of the current one is tried first, then the directions one step and more to either side; a tie
// between the two sides is settled at random, so repeated calls can differ.
DirectionSet AIMove::ChooseFacing(HexCoord hex, DirectionSet facing) const
{
    XC_TRACE(TraceLevel);
    const DirectionSet best = BestFacing(hex);
    if (IsDirection(best)) return best;
    if (!IsDirection(facing)) return DirectionNone;
    if (FacingOk(hex, facing.Opposite())) return facing.Opposite();
    for (int steps = 1; steps <= 3; ++steps) {
        const DirectionSet a = facing.Rotate(-steps);
        const DirectionSet b = facing.Rotate(steps);
        const bool ok_a = FacingOk(hex, a);
        const bool ok_b = FacingOk(hex, b);
        if (ok_a && ok_b) return RandomFraction() < 0.5 ? a : b;
        if (ok_a) return a;
        if (ok_b) return b;
    }
    return DirectionNone;
}

bool AIMove::TurnTo(HexCoord hex, const int *positions, int count, DirectionSet current,
                    DirectionSet target)
{
    XC_TRACE(TraceLevel);
    if (count <= 0 || !IsDirection(current) || !IsDirection(target)) return false;
    if (!IsOnMap(hex._x, hex._y)) return false;
    // The remainder can be negative in C++, so 6 is added before the second one. From index 5 to
    // index 1 it goes -4, then 2, which is a clockwise wheel. The result is the number of
    // clockwise hexsides, and 4 and 5 are shorter the other way round.
    const int steps = ((DirectionIndex(target) - DirectionIndex(current)) % 6 + 6) % 6;
    const int x = hex._x;
    const int y = hex._y;
    switch (steps) {
    case 1:
        return TurnClockwise(x, y, positions, count);
    case 2:
        // If the wheel fails, a single turn in the same direction is tried, which leaves the units
        // one hexside short of the target.
        return WheelClockwise(x, y, positions, count) || TurnClockwise(x, y, positions, count);
    case 3:
        return AboutFace(x, y, positions, count);
    case 4:
        return WheelCounterclockwise(x, y, positions, count) ||
               TurnCounterclockwise(x, y, positions, count);
    case 5:
        return TurnCounterclockwise(x, y, positions, count);
    // The units face the target already; false tells the caller that nothing was turned.
    default:
        return false;
    }
}

bool AIMove::CanTurnUnit(const Counter &counter) const
{
    const int kind = KindOf(counter);
    return counter._item != nullptr && !counter.IsUncrewed() && !counter.Has(CounterSpiked) &&
           kind != ItemSupply && kind != ItemGunboat;
}

// Turns together the listed units that share the facing `current`. The restriction matters because
// TurnTo works out one step count for the whole group. Without a valid target, ChooseFacing
// supplies one.
bool AIMove::TurnUnits(const int *positions, int count, HexCoord hex, DirectionSet current,
                       DirectionSet target)
{
    XC_TRACE(TraceLevel);
    if (!IsOnMap(hex._x, hex._y)) return false;
    if (!IsDirection(target)) target = ChooseFacing(hex, current);
    if (!IsDirection(target)) return false;
    std::vector<int> turning;
    for (int i = 0; i < count; ++i) {
        const HexStack::Node *n = StackNode(hex, positions[i]);
        if (n == nullptr) continue;
        if (n->_value._facing == current && CanTurnUnit(n->_value)) turning.push_back(positions[i]);
    }
    if (turning.empty()) return false;
    return TurnTo(hex, turning.data(), static_cast<int>(turning.size()), current, target);
}

bool AIMove::FaceUnits(HexCoord hex, const int *positions, int count, DirectionSet target)
{
    XC_TRACE(TraceLevel);
    if (!IsOnMap(hex._x, hex._y)) return false;
    bool turned = false;
    for (int i = 0; i < count; ++i) {
        // Read again each time: an earlier turn may have turned this unit too.
        const HexStack::Node *n = StackNode(hex, positions[i]);
        if (n == nullptr) continue;
        const DirectionSet c = n->_value._facing;
        // Turned to the preferred facing already, perhaps with an earlier unit: it stays.
        if (IsDirection(target) && target == c) continue;
        bool acted = false;
        if (IsDirection(target)) acted = TurnUnits(positions, count, hex, c, target);
        // Reached when no target was given or turning to it failed. The unit then picks a facing
        // of its own, but only if its present one is not acceptable.
        if (!acted && !FacingOk(hex, c)) acted = TurnUnits(positions, count, hex, c, DirectionNone);
        turned = turned || acted;
    }
    return turned;
}

bool AIMove::FaceWithCommander(HexCoord hex, const int *positions, int count, const Order &order)
{
    XC_TRACE(TraceLevel);
    if (!IsOnMap(hex._x, hex._y)) return false;
    // Without a commander's hex the order's commander is not consulted, and d stays DirectionNone.
    const bool commander = order._commander_hex._x != -1 && order._commander_hex._y != -1;
    const DirectionSet d = commander ? order._commander._facing : DirectionSet(DirectionNone);
    if (IsDirection(d) && FacingOk(hex, d)) {
        bool turned = false;
        for (int i = 0; i < count; ++i) {
            const HexStack::Node *n = StackNode(hex, positions[i]);
            if (n == nullptr || n->_value._facing == d || !CanTurnUnit(n->_value)) continue;
            const int one = positions[i];
            // The call stands left of the ||, so that units after the first success are still
            // turned. They go one at a time because each may start from a different facing.
            turned = TurnTo(hex, &one, 1, n->_value._facing, d) || turned;
        }
        if (turned) return true;
    }
    // Also reached when the commander's facing was acceptable but no unit turned to it, for
    // example because all of them had it already.
    return FaceUnits(hex, positions, count, DirectionNone);
}
