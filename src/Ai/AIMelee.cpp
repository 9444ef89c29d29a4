/*
 * Finds melees worth making for the computer opponent and resolves them. MeleeAI walks the orders
 * and hexes from the shared cursor, TryMeleeFromHex picks directions from the counters' facings,
 * and TryMeleeToward weighs the attack on the hex in that direction. An accepted attack stays in
 * _melee_target and _melee_report, which MeleeOk needs when it resolves the fight. The fire code
 * also calls TryMeleeFromHex as a mere test and then clears the result.
 */
#include "src/Ai/AIMelee.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Misc.h"
#include "src/Base/Side.h"

namespace {

constexpr int OrderTypeAttack = OrderAttack;
constexpr int OrderTypeAttackEchelon = OrderAttackExtreme;
// Before any odds are computed: below every threshold.
constexpr int OddsNone = -4;

} // namespace

AIMelee::AIMelee()
{
    XC_TRACE(TraceMain);
}

AIMelee::~AIMelee() = default;

String AIMelee::MeleeAI(String &text, HexCoord &hex)
{
    // A found melee leaves the cursor in place, so the next call tries the same hex again. When
    // the orders run out the cursor is not rewound here, and further calls return empty text until
    // it is set again.
    while (_current_order != nullptr) {
        const Item *formation = _current_order->_value._formation;
        while (!_current_hex.IsNone()) {
            if (TryMeleeFromHex(_current_hex, formation)) {
                text = _melee_report;
                hex = _melee_target;
                return _melee_report;
            }
            NextHex();
        }
        NextOrder();
    }
    text = String();
    return String();
}

String AIMelee::MeleeOk(String &text, HexCoord &hex)
{
    hex = _melee_target;
    text = ResolveMelee();
    if (IsOnMap(_melee_target._x, _melee_target._y))
        ExtendOrderBoxesAt(_melee_target._x, _melee_target._y, CurrentSide());
    UpdateAfterMelee(_melee_target);
    return text;
}

// Extends the order boxes of the other side's hexes around the fought-over hex, after MeleeOk has
// done so for the hex itself and the side to move.
void AIMelee::UpdateAfterMelee(HexCoord hex)
{
    const int other = OtherSide(CurrentSide());
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (!NeighbourHex(d, hex._x, hex._y, Width(), Height(), n)) continue;
        if (HexSide(n._x, n._y) == other) ExtendOrderBoxesAt(n._x, n._y, other);
    }
}

bool AIMelee::TryMeleeFromHex(HexCoord from, const Item *formation)
{
    if (!IsOnMap(from._x, from._y) || HexSide(from._x, from._y) != CurrentSide()) return false;
    DirectionSet tried(0);
    for (const HexStack::Node *n = _units[from._x][from._y].Head(); n != nullptr; n = n->_next) {
        const Counter &c = n->_value;
        if (c._item == nullptr || (c.Formation() != formation && c._item != formation)) continue;
        const DirectionSet d = c._facing;
        // An index of 6 or more is not one of the six hex directions, so such a counter offers
        // nothing to try.
        if (DirectionIndex(d) >= 6) continue;
        if (!tried.Contains(d) && TryMeleeToward(from, d, formation)) return true;
        // Only facings are marked as tried. If two counters both face up, the second skips up but
        // tries the two directions beside it again.
        tried.Add(d);
        // The two sides beside the facing are tried but stay open for other counters.
        for (const DirectionSet side : {d.Clockwise(), d.CounterClockwise()}) {
            if (!tried.Contains(side) && TryMeleeToward(from, side, formation)) return true;
        }
    }
    return false;
}

bool AIMelee::TryMeleeToward(HexCoord from, DirectionSet direction, const Item *formation)
{
    HexCoord target;
    if (!NeighbourHex(direction, from._x, from._y, Width(), Height(), target)) {
        _melee_target = HexCoord();
        return false;
    }
    // Stored before the checks, so it may name a hex even when the result is false. It is a valid
    // choice only after true.
    _melee_target = target;
    const int side = CurrentSide();
    if (HexSide(target._x, target._y) != OtherSide(side)) return false;
    const int type = OrderTypeOf(formation);
    const bool attack = type == OrderTypeAttack || type == OrderTypeAttackEchelon;
    const bool no_fire = AllOutOfAmmo(from._x, from._y);
    // A hex wholly out of ammunition skips both refusals: the one for a lone attack without an
    // attack order and the one for breastworks on the side to be crossed.
    if (!no_fire) {
        if (!attack && IsLoneAttack(from, target)) return false;
        if (Breastworks(from._x, from._y).Contains(direction)) return false;
    }
    if (!CanMeleeHex(target._x, target._y, true)) return false;
    _melee_report = String("Melee attack by\n");
    const bool fog = HasFogOfWar(side);
    int attack_strength = 0;
    // Gathers attackers from all the hexes around the target, not just the starting one, as long
    // as their formation matches or is related through Item::Contains.
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (!NeighbourHex(d, target._x, target._y, Width(), Height(), n)) continue;
        for (HexStack::Node *node = _units[n._x][n._y].Head(); node != nullptr;
             node = node->_next) {
            Counter &c = node->_value;
            if (c._item == nullptr) continue;
            const Item *f = c.Formation();
            if (f != formation && !Item::Contains(f, formation)) continue;
            if (!CanAttackFrom(n._x, n._y, c)) continue;
            // Leaders and other non-units are named in the report but add no strength, so they
            // cannot make an attack by themselves.
            if (c._item->Type() == ItemUnit) attack_strength += c._strength;
            if (!fog) _melee_report += String("    ") + c.Name() + String("\n");
        }
    }
    if (attack_strength == 0) {
        ClearMelee();
        return false;
    }
    const bool defender_artillery = HasArtilleryOf(target._x, target._y, OtherSide(side), true);
    const int defence = DefenceStrength(target);
    // Normally odds of 0 are needed. A hex without ammunition accepts -1 if it has been fired on
    // or the target holds artillery.
    const int threshold =
        no_fire && (HasFiredOnUnit(from._x, from._y, nullptr) || defender_artillery) ? -1 : 0;
    int odds = OddsNone;
    (void)ShowOdds(odds);
    // A defence of 0 is attacked whatever the odds. Otherwise odds left at their starting -4 fail
    // either threshold.
    if (defence == 0 || odds >= threshold) {
        _melee_report += String("against defenders") + AtHexText(target);
        return true;
    }
    ClearMelee();
    return false;
}

// True when the starting hex has a friend beside it, no other friendly hex touches the target, and
// the target holds a unit without guns. A friend beside both hexes counts as another attacker and
// makes it false.
bool AIMelee::IsLoneAttack(HexCoord from, HexCoord target) const
{
    const int side = CurrentSide();
    bool friend_beside = false;
    bool other_attacker = false;
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (NeighbourHex(d, from._x, from._y, Width(), Height(), n) && HexSide(n._x, n._y) == side)
            friend_beside = true;
        if (NeighbourHex(d, target._x, target._y, Width(), Height(), n) &&
            !(n._x == from._x && n._y == from._y) && HexSide(n._x, n._y) == side)
            other_attacker = true;
    }
    if (!friend_beside || other_attacker) return false;
    for (const HexStack::Node *n = _units[target._x][target._y].Head(); n != nullptr;
         n = n->_next) {
        const Counter &c = n->_value;
        if (c._item != nullptr && c._item->Type() == ItemUnit && !c._item->HasGuns()) return true;
    }
    return false;
}

// Units without guns count their plain strength, and crewed, unspiked guns count theirs times
// _strength_point. Strengths 5 and 3 with a battery of 4 give 8 plus 4 times that factor; if the
// battery is spiked, just 8. An empty hex, or one with only spiked or uncrewed guns, gives 0.
int AIMelee::DefenceStrength(HexCoord target) const
{
    int strength = 0;
    for (const HexStack::Node *n = _units[target._x][target._y].Head(); n != nullptr;
         n = n->_next) {
        const Counter &c = n->_value;
        if (c._item == nullptr || c._item->Type() != ItemUnit) continue;
        if (!c._item->HasGuns())
            strength += c._strength;
        else if (!c.IsUncrewed() && !c.Has(CounterSpiked))
            strength += c._strength * _pdata._strength_point;
    }
    return strength;
}
