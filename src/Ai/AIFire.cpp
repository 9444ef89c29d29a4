/*
 * Chooses the computer opponent's shots and carries them out. FireAI walks the orders and their
 * hexes from the shared cursor and, depending on the phase, hands each hex to a direct or an
 * ordinary fire step. The step counts through the stack in _firer_index, and the Try methods test
 * targets for that unit. A successful try leaves the firing hex, target hex, target unit and
 * report in members, which FireAI copies out and FireOk later uses to fire. AutoFire is separate:
 * it searches the whole map for a unit able to hit a given hex and returns its choice through its
 * parameters.
 */
#include "src/Ai/AIFire.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "src/Base/Side.h"

#include <algorithm>
#include <climits>

namespace {

// Terrain whose combat modifier is below this covers its units.
constexpr int CoverModifier = -19;
// Guns reach this far under the shortest setting.
constexpr int AdfMinArtilleryRange = 4;

} // namespace

AIFire::AIFire()
    : _firer_index(0)
    , _target_unit_index(0)
    , _target_direction(DirectionUp)
    , _firer_direction(DirectionUp)
{}

AIFire::~AIFire() = default;

// A counter without an item has range 0. Halving rounds down, so a range of 5 gives 2 and stays 5,
// while 6 gives 3 and becomes 4. A larger weapon range can therefore yield a smaller effective
// one.
int AIFire::EffectiveRange(const Counter &counter, bool full) const
{
    const int m = counter._item == nullptr ? 0 : WeaponMaxRange(counter._item->WeaponCode());
    if (full || m / 2 < 3) return m;
    return m / 2 + 1;
}

// INT_MAX means that the hex is off the map or that no listed position holds a unit, so callers
// must not take it for a real range.
int AIFire::MinEffectiveRange(HexCoord hex, const int *positions, int count) const
{
    int best = INT_MAX;
    if (!IsOnMap(hex._x, hex._y)) return best;
    for (int i = 0; i < count; ++i) {
        // Positions count from the top of the stack, as the fire commands count them.
        const HexStack::Node *n = NodeAt(hex._x, hex._y, positions[i]);
        if (n != nullptr) best = std::min(best, EffectiveRange(n->_value, false));
    }
    return best;
}

int AIFire::FireRange(const Counter &counter, bool half) const
{
    const int m = counter._item == nullptr ? 0 : WeaponMaxRange(counter._item->WeaponCode());
    // Side -1 makes the condition below fail for a counter without an item, which keeps the later
    // use of the item from touching null.
    const int side = counter._item == nullptr ? -1 : counter._item->_side;
    if (CurrentPhase() == DefensiveFirePhase && (side == 0 || side == 1) &&
        SideAIMode(side) == ModeManual) {
        const bool guns = counter._item->HasGuns();
        // The side's setting outranks the half argument. With a weapon range of 10, the minimum
        // setting gives 4 for guns and 1 for others, the medium one gives 6, and any other setting
        // gives the full 10.
        const int setting = guns ? _adf_artillery[static_cast<size_t>(side)]
                                 : _adf_infantry[static_cast<size_t>(side)];
        if (setting == AdfMin) return guns ? AdfMinArtilleryRange : 1;
        if (setting == AdfMed) return m / 2 + 1;
        return m;
    }
    return half ? m / 2 + 1 : m;
}

// The tests run from most to least urgent and the first match decides, so their order is part of
// the result. Guns in the open score 3 at range 1 but 6 at range 2; in cover they score 5 and 9.
// The target must have an item, as it is used without a test.
int AIFire::TargetPriority(const Counter &target, int range, bool covered) const
{
    if (target.Has(CounterAttacking)) return 2;
    if ((range == 1 && target._item->HasGuns()) || IsMountedCavalry(target)) return covered ? 5 : 3;
    if (IsInfantryInColumn(target)) return covered ? 7 : 4;
    if (IsInLine(target)) return covered ? 8 : 5;
    if (target._item->HasGuns()) return covered ? 9 : 6;
    return PriorityNone;
}

bool AIFire::BestTarget(HexCoord &target, const Counter &firer, int range) const
{
    // Cleared first, so that a caller may ignore the return value and test the hex for none
    // instead.
    target = HexCoord();
    const HexCoord from = _current_hex;
    if (!IsOnMap(from._x, from._y)) return false;
    const int enemy = OtherSide(CurrentSide());
    int best = PriorityNone;
    const int x_min = std::max(0, from._x - range);
    const int x_max = std::min(Width() - 1, from._x + range);
    const int y_min = std::max(0, from._y - range);
    const int y_max = std::min(Height() - 1, from._y + range);
    for (int x = x_min; x <= x_max; ++x) {
        for (int y = y_min; y <= y_max; ++y) {
            // The box holds nearer hexes as well; this keeps the ring at exactly the asked
            // distance. Callers wanting several distances must call once for each.
            if (HexDistance(from._x, from._y, x, y) != range) continue;
            if (!IsFacing(from._x, from._y, firer._facing, x, y) || HexSide(x, y) != enemy)
                continue;
            const bool covered = _pdata._terrain_combat[static_cast<size_t>(Terrain(x, y))] <
                                 CoverModifier;
            for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next) {
                const Counter &c = n->_value;
                if (c._item == nullptr || c._item->Type() == ItemLeader ||
                    c._item->Type() == ItemSupply)
                    continue;
                const int priority = TargetPriority(c, range, covered);
                if (priority == PriorityNone) continue;
                if (_ai_loglevel > 3)
                    logit_raw(3, "AIFire::BestTarget", "Prio %d (%d): %d/%d -> %d/%d\n", priority,
                              range, from._x, from._y, x, y);
                // A melee attacker displaces only a choice of priority 3 or worse.
                const bool better = priority == 2 ? best >= 3 : priority < best;
                // An equal priority does not replace the choice, so among equals the first hex in
                // the scan wins, lower x first and then lower y.
                if (better) {
                    best = priority;
                    target = HexCoord(x, y);
                }
            }
        }
    }
    if (!target.IsNone() && _ai_loglevel > 3)
        logit_raw(3, "AIFire::BestTarget", "=> Prio %d: %d/%d -> %d/%d\n", best, from._x, from._y,
                  target._x, target._y);
    return !target.IsNone();
}

// Gives the value of the best single unit in the hex, not a sum over the stack. Casualties are
// reckoned from the cursor hex, so the cursor must stand on the firer's hex. Zero also covers an
// off-map hex, a firer without an item and a hex the enemy does not hold.
int AIFire::TargetValue(const Counter &firer, HexCoord target, int range) const
{
    if (!IsOnMap(target._x, target._y) || firer._item == nullptr) return 0;
    if (HexSide(target._x, target._y) != OtherSide(firer._item->_side)) return 0;
    const int threshold = AIFireThreshold(firer);
    int best = 0;
    for (const HexStack::Node *n = _units[target._x][target._y].Head(); n != nullptr;
         n = n->_next) {
        const Counter &c = n->_value;
        if (c._item == nullptr || c.IsLeader() || c.IsUncrewed()) continue;
        if (c._item->Type() == ItemGunboat && !firer._item->HasGuns()) continue;
        int value = _pdata.FireCasualties(
            FireValueAgainst(firer, c, _current_hex, range, target), true);
        // The quartering comes before the threshold test and rounds down. Expected casualties of
        // 10 on supply count as 2, which a threshold of 3 rejects.
        if (c._item->Type() == ItemSupply) value /= 4;
        if (value >= threshold) best = std::max(best, value);
    }
    return best;
}

void AIFire::ReportFiringUnit(const Counter &firer, HexCoord hex)
{
    _firing_hex = hex;
    _firer_direction = firer._position;
    // Starts the report afresh, while ChooseTargetUnit appends to it. This method must therefore
    // run first, or the target lines would be lost.
    _fire_report = String("Firing unit") + AtHexText(hex) + String("\n");
    if (!HasFogOfWar(CurrentSide())) _fire_report += String("    ") + firer.Name() + String("\n");
}

void AIFire::ChooseTargetUnit(const Counter &firer, HexCoord from, HexCoord target)
{
    _target_hex = target;
    _target_unit_index = 0;
    int best = AIFireThreshold(firer);
    // The seed mixes in the firer's stack position, which must already be set by the calling step.
    RandomChooser chooser(DecisionValue() ^ _firer_index);
    const int range = HexDistance(from, target);
    int index = 0;
    const Counter *chosen = nullptr;
    for (const HexStack::Node *n = _units[target._x][target._y].Head(); n != nullptr;
         n = n->_next) {
        const Counter &c = n->_value;
        if (c._item == nullptr || c.IsLeader()) continue;
        // Leaders and counters without an item are passed over before counting, but uncrewed units
        // are counted although they cannot be chosen. With a leader on top of two units, the units
        // have indexes 1 and 2.
        ++index;
        if (c.IsUncrewed()) continue;
        int value = _pdata.FireCasualties(FireValueAgainst(firer, c, from, range, target), true);
        if (c._item->Type() == ItemSupply) value /= 4;
        const bool take = value > best || (value == best && chosen != nullptr && chooser.Offer());
        if (value > best) chooser.TakeBetter();
        if (take) {
            best = value;
            chosen = &c;
            _target_unit_index = index;
            _target_direction = c._position;
        }
    }
    _fire_report += String("Target unit") + AtHexText(target) + String("\n");
    if (chosen != nullptr) _fire_report += String("    ") + chosen->Name();
}

// Asks whether the unit at _firer_index could fire from the cursor hex, without firing. Both must
// be set beforehand. A refusal resets _blocked_at, so trial shots leave no blocked hex behind.
bool AIFire::FireTest(HexCoord to)
{
    const int units[] = {_firer_index};
    if (CheckFireCommand(_current_hex, to, units, 1, false, false)) return true;
    _blocked_at = HexCoord();
    return false;
}

bool AIFire::TryBestTarget(const Counter &firer)
{
    HexCoord t;
    // Range 2 is searched when range 1 offers no target and the weapon reaches that far. A target
    // found at range 1 that then proves worthless or impossible ends the try without a look at
    // range 2.
    if (!BestTarget(t, firer, 1) && FireRange(firer, false) > 1) (void)BestTarget(t, firer, 2);
    if (t.IsNone() || TargetValue(firer, t, HexDistance(_current_hex, t)) == 0) return false;
    if (!FireTest(t)) return false;
    ReportFiringUnit(firer, _current_hex);
    ChooseTargetUnit(firer, _current_hex, t);
    return true;
}

bool AIFire::TryAdjacentFire(const Counter &firer)
{
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        // Limits the search to the facing and the directions beside it. The first of these hexes
        // that can be hit with some effect is taken, without comparing it with the others.
        if (d != firer._facing && !d.IsAdjacent(firer._facing)) continue;
        HexCoord n;
        if (!NeighbourHex(d, _current_hex._x, _current_hex._y, Width(), Height(), n)) continue;
        if (TargetValue(firer, n, 1) <= 0 || !FireTest(n)) continue;
        ReportFiringUnit(firer, _current_hex);
        ChooseTargetUnit(firer, _current_hex, n);
        return true;
    }
    return false;
}

// Searches a box around the given hex, but measures distance from the cursor hex. With an
// objective as the centre, only hexes near the objective and also within the firer's range remain.
bool AIFire::FireArea(const Counter &firer, HexCoord hex, int range)
{
    int x_min = hex._x - range;
    int x_max = hex._x + range;
    int y_min = hex._y - range;
    int y_max = hex._y + range;
    const bool gunboat = firer._item != nullptr && firer._item->Type() == ItemGunboat;
    // Around the firer's own hex the box is cut to the half it faces; gunboats keep the whole box.
    // At 10/10 with range 3, facing up leaves x 7 to 13 and y 7 to 10. A facing outside the six
    // directions means no shot.
    if (hex._x == _current_hex._x && hex._y == _current_hex._y && !gunboat) {
        switch (firer._facing.Value()) {
        case DirectionUp: y_max = hex._y; break;
        case DirectionDown: y_min = hex._y; break;
        case DirectionUpRight:
        case DirectionDownRight: x_min = hex._x; break;
        case DirectionDownLeft:
        case DirectionUpLeft: x_max = hex._x; break;
        default: return false;
        }
    }
    x_min = std::max(0, x_min);
    y_min = std::max(0, y_min);
    x_max = std::min(Width() - 1, x_max);
    y_max = std::min(Height() - 1, y_max);
    HexCoord winner;
    int best = 0;
    for (int x = x_min; x <= x_max; ++x) {
        for (int y = y_min; y <= y_max; ++y) {
            const int distance = HexDistance(_current_hex._x, _current_hex._y, x, y);
            if (distance > range) continue;
            const int value = TargetValue(firer, HexCoord(x, y), distance);
            // The value is compared first, so the fire test runs just for hexes that would improve
            // the choice. The best value rises only after that test passes, so a rich target that
            // cannot be hit does not shut out a poorer one.
            if (value <= best || !FireTest(HexCoord(x, y))) continue;
            best = value;
            winner = HexCoord(x, y);
        }
    }
    if (winner.IsNone()) return false;
    ReportFiringUnit(firer, _current_hex);
    ChooseTargetUnit(firer, _current_hex, winner);
    return true;
}

bool AIFire::TryDirectFire(const Counter &firer, HexCoord hex)
{
    if (!IsFireCapable(firer)) return false;
    if (TryBestTarget(firer) || TryAdjacentFire(firer)) return true;
    // The close targets come first; this wider search uses the half range, leaving the full range
    // to TryAreaFire.
    return FireArea(firer, hex, FireRange(firer, true));
}

bool AIFire::TryAreaFire(const Counter &firer)
{
    if (!IsFireCapable(firer) || IsNight()) return false;
    return FireArea(firer, _current_hex, FireRange(firer, false));
}

// An objective draws direct fire towards itself before fire over the full range. Without one, a
// unit that has been fired on, or any unit in the movement phase, skips direct fire and goes
// straight to the area search.
bool AIFire::TryFire(const Counter &firer, HexCoord objective)
{
    if (!objective.IsNone()) return TryDirectFire(firer, objective) || TryAreaFire(firer);
    if (firer.Has(CounterFiredOn) || CurrentPhase() == MovementPhase) return TryAreaFire(firer);
    return TryDirectFire(firer, _current_hex) || TryAreaFire(firer);
}

bool AIFire::DirectFireStep(const Item *formation, HexCoord objective)
{
    const HexCoord at = _current_hex;
    if (!IsOnMap(at._x, at._y) || HexSide(at._x, at._y) != CurrentSide()) return false;
    _firer_index = 0;
    for (const HexStack::Node *n = _units[at._x][at._y].Head(); n != nullptr; n = n->_next) {
        // Counts every counter, even those skipped below, so the number stays a true stack
        // position. It is left at the firer on success, and FireAI and FireOk rely on that.
        ++_firer_index;
        const Counter &c = n->_value;
        if (c._item == nullptr) continue;
        const bool member = c.Formation() == formation || c._item == formation;
        if (member && IsFireCapable(c) && TryFire(c, objective)) return true;
        // Indirect fire is open to any suitable weapon in the stack, whatever its formation, and
        // also to a member whose direct fire found nothing.
        if (IsIndirectFireWeapon(*c._item) && TryIndirectFire(c, at)) return true;
    }
    return false;
}

bool AIFire::OtherFireStep(const Item *formation, HexCoord objective, bool artillery_only)
{
    const HexCoord at = _current_hex;
    if (!IsOnMap(at._x, at._y) || HexSide(at._x, at._y) != CurrentSide()) return false;
    _firer_index = 0;
    for (const HexStack::Node *n = _units[at._x][at._y].Head(); n != nullptr; n = n->_next) {
        ++_firer_index;
        const Counter &c = n->_value;
        if (c._item == nullptr) continue;
        if (c.Formation() != formation && c._item != formation) continue;
        if (artillery_only) {
            Order order;
            // With artillery only, guns qualify if they have no order of their own or one whose
            // sequence is 0.
            if (!c._item->HasGuns() || (FindUnitOrder(c, order) && order._sequence != 0)) continue;
        }
        // Units that can melee from here are kept for the melee.
        if (TryMeleeFromHex(at, formation)) {
            // The melee test has stored a target and report as a side effect. They are cleared
            // because no melee is being chosen here, and the whole hex gives up its fire.
            ClearMelee();
            return false;
        }
        if (IsFireCapable(c) && TryFire(c, objective)) return true;
    }
    return false;
}

String AIFire::FireAI(String &report, HexCoord &from, HexCoord &to, int &firer_index,
                      bool artillery_only)
{
    const bool direct = CurrentPhase() == MovementPhase || CurrentPhase() == DefensiveFirePhase;
    while (_current_order != nullptr) {
        const Order &order = _current_order->_value;
        while (!_current_hex.IsNone()) {
            const bool found = direct ? DirectFireStep(order._formation, order._objective)
                                      : OtherFireStep(order._formation, order._objective,
                                                      artillery_only);
            if (found) {
                // The cursor is not moved on after a shot, so the next call tries the same hex
                // again from the top of its stack.
                from = _firing_hex;
                to = _target_hex;
                firer_index = _firer_index;
                _fire_from_direction = _firer_direction;
                _fire_from = _firing_hex;
                _fire_to_direction = _target_direction;
                _fire_to = _target_hex;
                report = _fire_report;
                return _fire_report;
            }
            NextHex();
        }
        NextOrder();
    }
    // Rewinds the cursor once all is tried, so a later call starts again from the first order.
    FirstOrder();
    report = String();
    return String();
}

// Relies on the members left by a successful choice. If either hex is off the map, nothing is
// fired and the text is empty.
String AIFire::FireOk(String &text, HexCoord &from, HexCoord &to, String &detail)
{
    XC_TRACE(TraceLevel);
    from = _firing_hex;
    to = _target_hex;
    if (!IsOnMap(from._x, from._y) || !IsOnMap(to._x, to._y)) {
        text = String();
        return text;
    }
    std::vector<int> units;
    int position = 0;
    for (const HexStack::Node *n = _units[from._x][from._y].Head(); n != nullptr; n = n->_next) {
        ++position;
        // Other units in the hex able to hit the target join the chosen firer. If position 3 was
        // chosen and position 1 can also fire, the list is 1 and 3. With target index 0 the firer
        // stays alone.
        if (position == _firer_index ||
            (_target_unit_index != 0 && CanFireAt(n->_value, from, to, false, false)))
            units.push_back(position);
    }
    const int count = static_cast<int>(units.size());
    if (_target_unit_index != 0)
        text = Fire(from, to, units.data(), count, _target_unit_index, detail);
    else
        text = IndirectFireAtHex(from, to, &_firer_index, 1, detail);
    return text;
}

bool AIFire::TryIndirectFire(const Counter &firer, HexCoord hex)
{
    const int side = CurrentSide();
    if (CurrentPhase() == DefensiveFirePhase && SideAIMode(side) == ModeManual) return false;
    if (firer._item == nullptr || firer.Has(CounterFired | CounterLowAmmo | CounterOutOfAmmo))
        return false;
    const int percent = IsNight() ? _aidata._indirect_fire_night : _aidata._indirect_fire_day;
    // A setting of 10 lets fractions below 0.10 through, about one try in ten.
    if (RandomFraction() >= percent / 100.0L) return false;
    ReportFiringUnit(firer, hex);
    _target_hex = HexCoord();
    // Index 0 is what makes FireOk use indirect fire against the hex rather than fire at a unit.
    _target_unit_index = 0;
    _target_direction = DirectionNone;
    const int range = WeaponMaxRange(firer._item->WeaponCode());
    const int enemy = OtherSide(side);
    RandomChooser chooser(DecisionValue() ^ _firer_index);
    HexCoord chosen;
    for (int x = std::max(0, hex._x - range); x <= std::min(Width() - 1, hex._x + range); ++x) {
        for (int y = std::max(0, hex._y - range); y <= std::min(Height() - 1, hex._y + range);
             ++y) {
            if (HexDistance(hex._x, hex._y, x, y) > range || HexSide(x, y) != enemy) continue;
            if (!CanFireAt(firer, hex, HexCoord(x, y), true, false)) continue;
            // Each enemy hex in range that can be hit is offered to the chooser, so the pick is
            // random and takes no account of expected casualties.
            if (chooser.Offer()) chosen = HexCoord(x, y);
        }
    }
    if (chosen.IsNone()) return false;
    // Scattering comes before the hex is stored and reported, so both agree on where the shot is
    // aimed.
    ScatterHex(chosen);
    _target_hex = chosen;
    _fire_report += String("firing indirect fire") + AtHexText(chosen);
    return true;
}

String AIFire::AutoFire(String &text, HexCoord &from, int &firer_index, int x, int y)
{
    text = String();
    const int side = CurrentSide();
    const HexCoord target(x, y);
    // Seeded from the engine's own firer index: the caller's output variable may hold anything.
    RandomChooser chooser(DecisionValue() ^ _firer_index);
    int nearest = INT_MAX;
    const Counter *chosen = nullptr;
    for (int cx = 0; cx < Width(); ++cx) {
        for (int cy = 0; cy < Height(); ++cy) {
            if (HexSide(cx, cy) != side) continue;
            int position = 0;
            for (const HexStack::Node *n = _units[cx][cy].Head(); n != nullptr; n = n->_next) {
                ++position;
                const Counter &c = n->_value;
                if (c._item == nullptr || c.Has(CounterFired)) continue;
                const int units[] = {position};
                if (!CheckFireCommand(HexCoord(cx, cy), target, units, 1, false, false)) continue;
                const int distance = HexDistance(cx, cy, x, y);
                // For distances 4, 6, 4 and 3 the first is taken, the second passed over, the
                // third left to chance and the last taken outright.
                const bool take = distance < nearest || (distance == nearest && chooser.Offer());
                if (distance < nearest) chooser.TakeBetter();
                if (!take) continue;
                nearest = distance;
                chosen = &c;
                from = HexCoord(cx, cy);
                firer_index = position;
            }
        }
    }
    _blocked_at = HexCoord();
    // With no unit able to fire, the firing hex and index parameters keep whatever the caller had
    // in them.
    if (chosen == nullptr) return text;
    text = String("Auto-fire from ") + (HasFogOfWar(side) ? String() : chosen->Name()) +
           AtHexText(from) + String("\n");
    return text;
}
