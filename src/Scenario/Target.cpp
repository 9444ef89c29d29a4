/*
 * Resolves fire combat on a hex map, from whether a stack may shoot to the casualties, fatigue and
 * ammunition left afterwards. The free functions hold the rules and report texts that need only
 * their arguments and random draws; the Target methods gather map, option and phase facts and feed
 * them in. CheckFire and its helpers decide if a shot is allowed; Fire does not repeat those
 * checks, resolves the shot, and hands bridge hexes and leader-only hexes to separate routines.
 * Indirect fire causes only fatigue. Refusal texts travel through the shared _report_refusals and
 * _fire_message. Firing units are 1-based stack positions, looked up anew at each stage, so the
 * firing stack must keep its order meanwhile.
 */
#include "src/Scenario/Target.h"

#include "src/Base/Counter.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "src/Base/Side.h"
#include "src/Scenario/Pdata.h"

#include <algorithm>
#include <sstream>

namespace {

// Fatigue levels of the fire modifiers: level 1 from 300, level 2 from 600.
constexpr int FatigueLevelOne = 300;
constexpr int FatigueLevelTwo = 600;
// Quality ratings of the fire modifiers: good from 5, poor below 3.
constexpr int GoodQuality = 5;
constexpr int PoorQuality = 3;
// Below 100 percent less nothing is left of a fire.
constexpr int FullReduction = -100;
// In LeaderLossCheck and LossFatigueChance the weight is the loss at which the chance reaches one
// half: 50 for leaders, 25 for fatigue.
constexpr int LeaderLossWeight = 50;
constexpr int LossFatigueWeight = 25;
// A remnant of this many strength points or more survives any draw below 1.
constexpr int RemnantScale = 10;

bool IsGunboat(const Item *item)
{
    return item != nullptr && item->Type() == ItemGunboat;
}

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

// Picks the singular for exactly 1, so 1 gives "1 hex" and 2 gives "2 hexes".
String HexesText(const char *head, int n)
{
    std::ostringstream text;
    text << head << n << (n == 1 ? " hex" : " hexes");
    return String(text.str().c_str());
}

} // namespace

// Divides and rounds up at random in proportion to the remainder, so small hits are not always
// truncated away. For 7 / 3 the quotient is 2 with remainder 1, and the result is 3 when the draw
// times 3 is below 1, otherwise 2. The divisor must not be 0; the callers here clamp it to at
// least 1.
int RandomDivide(int a, int b)
{
    const int quotient = a / b;
    const int remainder = a % b;
    return remainder > RandomFraction() * b ? quotient + 1 : quotient;
}

// Multiplies before dividing, then truncates, with a floor of 1: 5 at 1/2 gives 2, and 1 at 1/2
// gives 1 instead of 0. An input of 0 also comes back as 1.
int ScaleAtLeastOne(int v, int num, int den)
{
    return std::max(1, v * num / den);
}

// The chance rises with n but never reaches certainty: 10 gives 10/60, 50 gives 0.5, 150 gives
// 0.75. The floating-point cast keeps the division from truncating to 0.
bool LeaderLossCheck(int n)
{
    return static_cast<long double>(n) / (n + LeaderLossWeight) > RandomFraction();
}

// Has the same curve as LeaderLossCheck but climbs faster, with 25 giving 0.5 and 75 giving 0.75.
// Fire uses it to choose between LossFatigue and FiredFatigue for a unit that survived its loss.
bool LossFatigueChance(int n)
{
    return static_cast<long double>(n) / (n + LossFatigueWeight) > RandomFraction();
}

// Decides whether the few points left after a loss vanish too. With strength 40 and loss 36, 4
// remain, and they are lost when the draw times 10 is at least 4. Guns and supply are exempt, so
// they leave the map only when their strength really reaches 0. The loss must not yet be
// subtracted from _strength when this is called.
bool RemnantLost(const Counter &target, int loss)
{
    if (HasGuns(target)) return false;
    if (target._item != nullptr && target._item->Type() == ItemSupply) return false;
    return RandomFraction() * RemnantScale >= target._strength - loss;
}

// Returns the first rule that forbids the unit to fire, or nullptr when none does. The order
// matters because the player sees only the first match, so the phase rules come before the state
// of the unit and specific texts before general ones. Everything about the map and the turn
// arrives in facts, which CanUnitFire fills in.
const char *UnitFireRefusal(const Counter &counter, const UnitFireFacts &facts)
{
    const Item *item = counter._item;
    const bool fire_phase =
        facts._phase == DefensiveFirePhase || facts._phase == OffensiveFirePhase;
    const bool guns = HasGuns(counter);
    // _any_phase lifts only this rule; the melee rule below still applies when it is set.
    if (facts._fire_phases_only && !facts._any_phase && !fire_phase)
        return "Cannot fire on units except in fire phases";
    if (facts._separate_melee && facts._phase == MeleePhase && facts._own_side)
        return "Cannot fire on units in Melee Phase";
    if (facts._water && !IsGunboat(item)) return "Cannot fire while in water hex";
    if (counter.Has(CounterFired) && facts._own_side)
        return "Cannot fire using unit that has already fired";
    if (counter.Has(CounterMeleed)) return "Cannot fire using unit that has meleed";
    if (counter.Has(CounterSpiked)) return "Spiked artillery unit cannot fire";
    // Uncrewed guns may pass here if a crew is at hand to take them over, but the next test still
    // stops them when they were overrun.
    if (counter.IsUncrewed() && !facts._can_recrew) return "Uncrewed artillery unit cannot fire";
    if (counter.IsUncrewed() && counter.Has(CounterOverrun))
        return "Overrun artillery unit cannot fire";
    // The limit applies only to the side whose turn it is, and defensive fire stays open to units
    // low on ammunition.
    if (counter.Has(CounterLowAmmo) && facts._own_side && facts._phase != DefensiveFirePhase)
        return "Units low on ammo cannot fire during their turn";
    if (counter.Has(CounterOutOfAmmo)) return "Units with no ammo cannot fire";
    if (counter.IsRouted()) return "Routed units cannot fire";
    if (item != nullptr && item->Arm() == ArmCavalry && counter.IsColumn())
        return "Mounted cavalry cannot fire";
    // Must stand before the general column test, which would otherwise catch limbered guns and
    // give them the less exact text.
    if (guns && counter.IsColumn()) return "Limbered artillery cannot fire";
    if (counter.IsColumn()) return "Units in column cannot fire";
    if (counter.Has(CounterDismounting)) return "Dismounting cavalry cannot fire";
    if (guns && facts._artillery_ammo == 0) return "No artillery ammunition";
    // Gunboats are exempt, and so are guns flagged as having moved while unlimbered.
    if (guns && !IsGunboat(item) && counter._movement_used > 0 &&
        !counter.Has(CounterMovedUnlimbered))
        return "Artillery cannot move and fire in same turn";
    if (item != nullptr && item->Type() == ItemSupply) return "Supply wagons cannot fire";
    return nullptr;
}

// Scans outward from 1 for the first range with a nonzero weapon value. A code with no value at
// any range yields MaxRange, the same as a weapon that works only there, so the result alone does
// not prove the weapon is defined.
int WeaponMinRange(const Pdata &pdata, char code)
{
    for (int r = 1; r <= Pdata::MaxRange; ++r)
        if (pdata.WeaponValue(code, r) != 0.0) return r;
    return Pdata::MaxRange;
}

// Explains a shot whose weapon value is 0. With a maximum of 5 and a distance of 7 it says
// "exceeded by 2 hexes"; with a minimum of 3 and a distance of 2 it says "lacking by 1 hex". A
// distance inside both limits can be blamed on neither, which leaves the parameter data error.
String RangeRefusalText(const Pdata &pdata, char code, int distance)
{
    int medium = 0;
    int max = 0;
    pdata.WeaponRanges(code, medium, max);
    const int exceeded = distance - max;
    if (exceeded >= 1) return HexesText("Range of weapon exceeded by ", exceeded);
    const int lacking = WeaponMinRange(pdata, code) - distance;
    if (lacking >= 1) return HexesText("Range of weapon lacking by ", lacking);
    return String("Error: weapon type is not defined in parameter data");
}

// Turns fatigue into a percent modifier that is doubled for guns. At 650 with a maximum of 900,
// infantry gets -20 and guns -40. The heaviest step needs fatigue exactly equal to max_fatigue,
// and is reached only when that value is at least the second level.
int FatigueFireModifier(const Counter &firer, int max_fatigue)
{
    constexpr int LevelOne = -10;
    constexpr int LevelTwo = -20;
    constexpr int Exhausted = -40;
    int m = 0;
    if (firer._fatigue >= FatigueLevelTwo)
        m = firer._fatigue == max_fatigue ? Exhausted : LevelTwo;
    else if (firer._fatigue >= FatigueLevelOne)
        m = LevelOne;
    return HasGuns(firer) ? 2 * m : m;
}

// Only infantry and cavalry units are rated here; guns, gunboats, supply and empty counters get 0.
// Ratings 3 and 4 are the neutral band between the poor and the good modifier.
int QualityFireModifier(const Counter &firer)
{
    constexpr int Good = 10;
    constexpr int Poor = -10;
    const Item *item = firer._item;
    if (item == nullptr || item->Type() != ItemUnit) return 0;
    if (item->Arm() != ArmInfantry && item->Arm() != ArmCavalry) return 0;
    const int rating = firer.RatingOrOne();
    if (rating >= GoodQuality) return Good;
    if (rating < PoorQuality) return Poor;
    return 0;
}

// Scales the fire value by the percent modifier and turns it into casualties. A value of 37 at -20
// becomes 80 * 37 / 100 = 29. The clamp keeps the factor from going negative, so -130 acts like
// -100 and gives a base of 0. With optional results two separate lookups are averaged, which pulls
// extreme results toward the middle; 3 and 6 give 4.
int FireResult(const Pdata &pdata, int value, int modifier, bool optional_results)
{
    constexpr int Percent = 100;
    const int base =
        modifier == 0 ? value : (std::max(modifier, FullReduction) + Percent) * value / Percent;
    const int first = pdata.FireCasualties(base, false);
    if (!optional_results) return first;
    const int second = pdata.FireCasualties(base, false);
    return (first + second) / 2;
}

String LossText(const Item *item, int n)
{
    std::ostringstream text;
    text << n << ' ' << StrengthUnitName(item, n);
    return String(text.str().c_str());
}

// Lists each firer's value in firing order and adds its own modifier only when that is not 0. The
// modifier in the heading belongs to the target and is common to the firers.
String FireDetailText(const FireDetail &detail)
{
    std::ostringstream text;
    text << "Range = " << detail._range << " Modifier = " << detail._modifier << "\nFire = ";
    for (const FireDetail::Firer &firer : detail._firers) {
        text << ' ' << firer._value;
        if (firer._quality != 0) text << " (mod " << firer._quality << ')';
    }
    text << '\n';
    return String(text);
}

// Builds the report in two styles: short fragments for short_texts, full lines ending in a newline
// otherwise. Fatigue is mentioned only when there is neither a strength loss nor a crew loss, so
// it never appears beside casualties.
String FireOutcomeText(const FireOutcome &outcome, bool short_texts)
{
    String text;
    if (outcome._loss == 0 && outcome._crew == 0) {
        if (outcome._fatigue > 0)
            text += short_texts ? "Fatigue" : "Fire increased fatigue of target unit\n";
        else
            text += short_texts ? "No Effect" : "Fire had no effect\n";
    }
    if (outcome._loss > 0) {
        if (short_texts) {
            text += LossText(outcome._target, outcome._loss);
        } else {
            std::ostringstream loss;
            loss << "Loss of " << outcome._loss << " to target unit\n";
            text += String(loss);
        }
    }
    if (outcome._eliminated) {
        if (short_texts)
            text += outcome._sunk ? ", Ship sunk" : ", Unit eliminated";
        else
            text += outcome._sunk ? "*** Target ship sunk ***\n"
                                  : "*** Target unit was eliminated ***\n";
    }
    if (outcome._crew > 0) text += short_texts ? "Crew Killed" : "Artillery crew was killed\n";
    // The short form only says that a leader was hit; the names are in the lines of the long form.
    if (outcome._leader_lines.Length() > 0)
        text += short_texts ? String(", Leader casualty") : outcome._leader_lines;
    return text;
}

String BridgeFireText(int damage, bool short_texts)
{
    if (damage <= 0) return String(short_texts ? "No Effect" : "Fire had no effect\n");
    std::ostringstream text;
    if (short_texts)
        text << damage;
    else
        text << "Loss of " << damage << " to bridge\n";
    return String(text);
}

// checked tells whether the fire led to a leader loss check at all. The long form says so even
// when leader_lines is empty, which means the leaders came through.
String LeaderFireText(bool checked, const String &leader_lines, bool short_texts)
{
    if (!checked) return String(short_texts ? "No Effect" : "Fire had no effect\n");
    if (short_texts) return leader_lines;
    String text("Fire caused check for leader loss\n");
    text += leader_lines;
    return text;
}

String IndirectFireText(const String &target_name, HexCoord hex, int fatigue, bool short_texts)
{
    if (fatigue <= 0) return String(short_texts ? "No Effect" : "Fire had no effect\n");
    if (short_texts) return String("Fatigue");
    String text("Target unit: ");
    text += target_name;
    text += AtHexText(hex);
    text += "\nFire increased fatigue of target unit\n";
    return text;
}

// Each part is left out when its count is 0 or its flag is false, so a fire without ammunition
// trouble gives an empty report.
String AmmoReportText(int became_low, int ran_out, bool gunboat_lost)
{
    std::ostringstream text;
    if (became_low > 0)
        text << became_low << (became_low == 1 ? " firing unit" : " firing units")
             << " with low ammunition\n";
    if (ran_out > 0)
        text << ran_out << (ran_out == 1 ? " firing unit" : " firing units")
             << " out of ammunition\n";
    if (gunboat_lost) text << "Gunboat with loss of ammunition\n";
    return String(text);
}

// ---------------------------------------------------------------- the fire layer

namespace {

// Gives -1 for a counter without an item. The code below reads _item without a null test once the
// kind is known to be ItemUnit or ItemGunboat, so neither type may ever have the value -1.
int KindOf(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

bool IsCombatUnit(const Counter &counter)
{
    return KindOf(counter) == ItemUnit;
}

char CodeOf(const Counter &counter)
{
    return counter._item == nullptr ? ' ' : counter._item->WeaponCode();
}

// A blank or zero code means there is no weapon to look up; CanFireAtTarget then skips its range
// test.
bool IsBlankCode(char code)
{
    return code == ' ' || code == '\0';
}

constexpr int GunFireScale = 50;
// The weather modifier for guns starts beyond this distance, so at range 4.
constexpr int LongArtilleryRange = 3;
constexpr int Percent = 100;
// Floor for the terrain part alone. The formation and firer modifiers are added later and can push
// the sum lower, where FireResult clamps it at -100.
constexpr int LeastTerrainModifier = -90;
constexpr int MaxElevationSteps = 2;
constexpr int ScatterSteps = 2;
constexpr double GunboatSinkingScale = 1000.0;
constexpr double GunboatSinkingDivisor = 20.0;
constexpr int ManyBoats = 5;
constexpr double FewBoatsFactor = 3.5;
constexpr double ManyBoatsFactor = 4.5;

} // namespace

Target::Target()
    : _report_refusals(false)
    , _fire_from_direction(DirectionUp)
    , _fire_to_direction(DirectionUp)
{}

Target::~Target() = default;

// Returns false on every call, so a check can refuse and explain itself in one return statement.
// The text is stored only while reporting is on; quiet probes therefore leave an earlier message
// untouched.
bool Target::RefuseFire(const char *text)
{
    if (_report_refusals) _fire_message = text;
    return false;
}

bool Target::RefuseFire(const String &text)
{
    if (_report_refusals) _fire_message = text;
    return false;
}

// Turns the selected positions into counters, in the order of selection. Positions count from 1;
// those out of range or repeated are dropped, so in a stack of 3 the list 2, 2, 5, 1 yields the
// second and the first counter. The pointers lead into the stack's own nodes, so changes reach the
// map, and they must not be kept once a node is removed.
std::vector<Counter *> Target::FiringUnits(HexCoord from, const int *units, int count) const
{
    std::vector<Counter *> selected;
    if (!IsOnMap(from._x, from._y) || units == nullptr) return selected;
    const int size = _units[from._x][from._y].Count();
    // One slot more than the stack size, so the 1-based position can serve as the index.
    std::vector<bool> taken(static_cast<size_t>(size) + 1, false);
    for (int k = 0; k < count && k < MaxSelection; ++k) {
        const int p = units[k];
        if (p < 1 || p > size || taken[p]) continue;
        taken[p] = true;
        selected.push_back(&NodeAt(from._x, from._y, p)->_value);
    }
    return selected;
}

// An empty result means the fire is allowed; otherwise it is the text to show. The message is
// cleared first so that no old refusal can come back, and reporting is switched off again
// afterwards.
String Target::CheckFire(HexCoord from, HexCoord to, const int *units, int count)
{
    _fire_message = String();
    const bool ok = CheckFireCommand(from, to, units, count, false, true);
    _report_refusals = false;
    return ok ? String() : _fire_message;
}

String Target::CheckIndirectFire(HexCoord from, HexCoord to, const int *units, int count)
{
    _fire_message = String();
    const bool ok = CheckFireCommand(from, to, units, count, true, true);
    _report_refusals = false;
    return ok ? String() : _fire_message;
}

// Tests the whole order first and then each selected unit, stopping at the first refusal. Leaders
// in the selection are passed over, and a selection with nothing but leaders counts as having no
// firing units. The report setting stays in _report_refusals after the return, which is why
// CheckFire and CheckIndirectFire reset it.
bool Target::CheckFireCommand(HexCoord from, HexCoord to, const int *units, int count,
                              bool indirect, bool report)
{
    _report_refusals = report;
    if (count <= 0) return RefuseFire("No units have been selected to fire");
    const int phase = CurrentPhase();
    if ((_options & OptionPlayInPhases) != 0 && phase != DefensiveFirePhase &&
        phase != OffensiveFirePhase)
        return RefuseFire("Cannot fire on units except in fire phases");
    if ((_options & OptionSeparateMelee) != 0 && phase == MeleePhase)
        return RefuseFire("Cannot fire on units in Melee Phase");
    // Hexes come from the user or a peer: anything off the map has nothing to fire.
    if (!IsOnMap(from._x, from._y) || !IsOnMap(to._x, to._y))
        return RefuseFire("No valid firing units have been selected");
    // Must follow the map test above, since HexSide and the bridge table below are indexed with
    // these coordinates.
    if (HexSide(from._x, from._y) != CurrentSide())
        return RefuseFire("Cannot fire using units from other side");
    // Indirect fire may be aimed at an empty hex and is not held to the stacking limits. A direct
    // shot needs visible units or a standing bridge as its target.
    if (!indirect) {
        if (!HexShowsUnits(to._x, to._y) && _bridges[to._x][to._y]._value == 0)
            return RefuseFire("Target hex is empty");
        if (!FireStackingOk(from)) return false;
    }
    bool any = false;
    for (const Counter *unit : FiringUnits(from, units, count)) {
        if (unit->IsLeader()) continue;
        any = true;
        if (!CanFireAtTarget(*unit, from, to, indirect, false)) return false;
    }
    if (!any) return RefuseFire("No valid firing units have been selected");
    return true;
}

bool Target::CanFireAt(const Counter &counter, HexCoord from, HexCoord to, bool indirect,
                       bool report)
{
    _report_refusals = report;
    return FireStackingOk(from) && CanFireAtTarget(counter, from, to, indirect, false);
}

// True when each selected unit has an indirect weapon and the line of sight is blocked. One unit
// without such a weapon, leaders included, makes the answer false.
bool Target::NeedsIndirectFire(const int *units, int count, HexCoord from, HexCoord to)
{
    if (!IsOnMap(from._x, from._y) || !IsOnMap(to._x, to._y)) return false;
    const std::vector<Counter *> selected = FiringUnits(from, units, count);
    if (selected.empty()) return false;
    for (const Counter *unit : selected)
        if (unit->_item == nullptr || !IsIndirectFireWeapon(*unit->_item)) return false;
    if (CheckLineOfSight(from._x, from._y, to._x, to._y, false)) return false;
    // Clears the blocked hex after the probe, so that merely asking the question leaves no trace
    // of it.
    _blocked_at = HexCoord();
    return true;
}

// Checks one unit against one target hex, cheapest facts first: distance, visibility at night, the
// unit's own state, facing, range, then line of sight. CanUnitFire is given the current report
// setting so that it does not change it halfway through.
bool Target::CanFireAtTarget(const Counter &counter, HexCoord from, HexCoord to, bool indirect,
                             bool any_phase)
{
    if (!IsOnMap(from._x, from._y) || !IsOnMap(to._x, to._y))
        return RefuseFire("No valid firing units have been selected");
    const int d = HexDistance(from, to);
    if (d == 0) return RefuseFire("Cannot fire at own hex");
    const bool indirect_weapon = counter._item != nullptr && IsIndirectFireWeapon(*counter._item);
    if (!indirect) {
        if (IsNight() && d > _pdata._night_visibility)
            return RefuseFire("Firing distance exceeds maximum night visibility");
    } else if (!indirect_weapon) {
        return RefuseFire("Only designated units may fire indirect");
    }
    if (!CanUnitFire(counter, from, _report_refusals, any_phase)) return false;
    // Only ordinary combat units need to face the target; gunboats and other counters may fire in
    // any direction.
    if (IsCombatUnit(counter) && !IsFacing(from._x, from._y, counter._facing, to._x, to._y))
        return RefuseFire("Firing unit is not facing target");
    const char code = CodeOf(counter);
    // A value of 0 at this distance means the weapon cannot reach it, whether too far or too near.
    // RangeRefusalText works out which.
    if (!IsBlankCode(code) && _pdata.WeaponValue(code, d) == 0.0)
        return RefuseFire(RangeRefusalText(code, d));
    // Units with an indirect weapon skip this test even for a direct order; NeedsIndirectFire is
    // the separate question whether their view is blocked.
    if (!indirect_weapon && !CheckLineOfSight(from._x, from._y, to._x, to._y, _report_refusals)) {
        if (!_report_refusals) _blocked_at = HexCoord();
        return RefuseFire(LineOfSightMessage());
    }
    // A hex showing no units but holding a bridge is a bridge target, and only guns can damage
    // one.
    if (!HexShowsUnits(to._x, to._y) && _bridges[to._x][to._y]._value > 0 &&
        (counter._item == nullptr || !counter._item->HasGuns()))
        return RefuseFire("Only artillery may fire at bridges");
    return true;
}

// Collects the facts for UnitFireRefusal from the options, the phase and the hex. The holder is
// the side that occupies the hex, which may differ from the side of the counter when guns have
// been captured.
bool Target::CanUnitFire(const Counter &counter, HexCoord at, bool report, bool any_phase)
{
    _report_refusals = report;
    if (!IsOnMap(at._x, at._y)) return RefuseFire("No valid firing units have been selected");
    const int holder = HexSide(at._x, at._y);
    UnitFireFacts facts;
    facts._fire_phases_only = (_options & OptionPlayInPhases) != 0;
    facts._separate_melee = (_options & OptionSeparateMelee) != 0;
    facts._any_phase = any_phase;
    facts._phase = CurrentPhase();
    facts._own_side = holder == CurrentSide();
    facts._water = Terrain(at._x, at._y) == TerrainWater;
    // Guns can be recrewed only when they belong to the other side and a crewed unit shares the
    // hex.
    facts._can_recrew =
        counter._item != nullptr && counter._item->_side != holder && HasCrewedUnit(at._x, at._y);
    // A hex held by neither side 0 nor side 1 has no ammunition pool, and the test also guards the
    // array index.
    facts._artillery_ammo = holder == 0 || holder == 1 ? _artillery_ammo[holder] : 0;
    const char *refusal = UnitFireRefusal(counter, facts);
    return refusal == nullptr || RefuseFire(refusal);
}

// A rough test of the unit alone: it looks at no phase, target or line of sight and leaves no
// message. A weapon with no value at range 1 counts as unable to fire, and guns must be
// unlimbered.
bool Target::IsFireCapable(const Counter &counter) const
{
    const int kind = KindOf(counter);
    if (kind != ItemUnit && kind != ItemGunboat) return false;
    if (counter.Has(CounterRouted | CounterFired | CounterUncrewed | CounterDismounting |
                    CounterOutOfAmmo))
        return false;
    if (_pdata.WeaponValue(CodeOf(counter), 1) == 0.0) return false;
    return !counter._item->HasGuns() || !counter.IsColumn();
}

// Refuses when either the strength or the number of units in the hex exceeds its limit; exactly at
// the limit is still allowed. An off-map hex fails without a message.
bool Target::FireStackingOk(HexCoord from)
{
    if (!IsOnMap(from._x, from._y)) return false;
    if (StackStrength(from._x, from._y, false) > _pdata._max_stacking ||
        CountUnits(from._x, from._y) > _pdata._max_counters)
        return RefuseFire("Cannot fire from over-stacked hex");
    return true;
}

String Target::RangeRefusalText(char code, int distance) const
{
    return ::RangeRefusalText(_pdata, code, distance);
}

int Target::WeaponMinRange(char code) const
{
    return ::WeaponMinRange(_pdata, code);
}

// Computes a unit's fire value before anything about the target hex is applied. Weapon value times
// strength is truncated to an integer, with guns scaled up by 50. Penalties then multiply: 100 for
// a disrupted unit that has moved in the enemy's turn goes 50, 25, 12.
int Target::BaseFireValue(const Counter &firer, HexCoord from, int range,
                          bool target_attacking) const
{
    const bool guns = firer._item != nullptr && firer._item->HasGuns();
    const int s = EffectiveStrength(firer);
    int v =
        static_cast<int>(_pdata.WeaponValue(CodeOf(firer), range) * s * (guns ? GunFireScale : 1));
    const int holder = HexSide(from._x, from._y);
    // Fire in the other side's turn is halved, unless the option for full melee defence is on and
    // the target is attacking.
    const bool enemy_turn = holder != CurrentSide() &&
                            !((_options & OptionFullMeleeDefensiveFire) != 0 && target_attacking);
    // Each true entry halves the value once more. The last one is for units used by a side other
    // than their own.
    const bool halvings[] = {
        firer.IsDisrupted(),
        firer._movement_used > 0,
        firer.Has(CounterBuildingWorks | CounterRepairingBridge),
        enemy_turn,
        firer._item != nullptr && firer._item->_side != holder,
    };
    for (const bool halve : halvings)
        if (halve) v = ScaleAtLeastOne(v, 1, 2);
    // Applies to cavalry out of column, after the halvings, so the 12 from above would become 9.
    if (firer._item != nullptr && firer._item->Arm() == ArmCavalry && !firer.IsColumn())
        v = ScaleAtLeastOne(v, 3, 4);
    return v;
}

// Adjusts the base value to the target. Against a gunboat only guns count, and their value is
// divided; a supply target doubles it.
int Target::FireValueAgainst(const Counter &firer, const Counter &target, HexCoord from, int range,
                             HexCoord to) const
{
    const bool guns = firer._item != nullptr && firer._item->HasGuns();
    int v = BaseFireValue(firer, from, range, target.Has(CounterAttacking));
    if (KindOf(target) == ItemGunboat)
        v = guns ? v / std::max(1, _pdata._gunboat_divisor) : 0;
    else if (KindOf(target) == ItemSupply)
        v *= 2;
    if ((_options & OptionDensityFireModifier) != 0) {
        // Crowded hexes suffer more once they hold over two thirds of the stacking limit. With a
        // limit of 1000 the threshold is 666, and a stack of 999 raises a value of 40 to 999 * 40
        // / 666 = 60. The wider type keeps the product from overflowing.
        const int limit = _pdata._max_stacking * 2 / 3;
        const int s = StackStrength(to._x, to._y, true);
        if (limit > 0 && s > limit) v = static_cast<int>(static_cast<long long>(s) * v / limit);
    }
    if (guns && range > LongArtilleryRange)
        v = v * _pdata.WeatherArtilleryModifier(_weather) / Percent;
    return v;
}

int Target::FireResult(int value, int modifier) const
{
    return ::FireResult(_pdata, value, modifier, (_options & OptionOptionalFireResults) != 0);
}

// Adds up what the target's hex contributes as percent, with negative numbers protecting the
// target. The direction from firer to target is turned round to get the sides of the target hex
// that face the fire, and hexside features and breastworks count only there.
int Target::TerrainFireModifier(HexCoord from, HexCoord to, const Counter &target) const
{
    const HexSectorResult sector = HexSector(from._x, from._y, to._x, to._y);
    DirectionSet facing_sides(0);
    if (DirectionIndex(sector._first) < 6) facing_sides.Add(sector._first.Opposite());
    if (DirectionIndex(sector._second) < 6) facing_sides.Add(sector._second.Opposite());
    const int terrain = Terrain(to._x, to._y);
    // A terrain number outside the table counts as open ground with modifier 0.
    int m = terrain >= 0 && terrain < TerrainTypeCount ? _pdata._terrain_combat[terrain] : 0;
    const bool guns = target._item != nullptr && target._item->HasGuns();
    // Unlimbered guns in a town or forest lose the cover of the terrain when a side facing the
    // fire borders on a hex that is neither. This must run before the hexside sums below, because
    // it sets the modifier back to 0.
    if (guns && !target.IsColumn() && (terrain == TerrainTown || terrain == TerrainForest)) {
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
            HexCoord n;
            if (facing_sides.Contains(d) && Neighbour(d, to._x, to._y, n) &&
                !IsTownOrForest(n._x, n._y))
                m = 0;
        }
    }
    for (int k = 0; k < FeatureLayerCount; ++k) {
        if (!SideFeature(to._x, to._y, k).Contains(facing_sides)) continue;
        // Embankments and cuts protect a target that has moved; the other features only one that
        // has not.
        if (k == LayerEmbank || k == LayerCut || target._movement_used == 0)
            m += _pdata._hexside_combat[k];
    }
    const DirectionSet works = Breastworks(to._x, to._y);
    if (works != DirectionSet(DirectionNone) && works.Contains(facing_sides))
        m += _pdata._breastworks_combat;
    // Abatis and trench do not add up; when both are present only the abatis counts.
    if (TestHexFlags(to._x, to._y, HexAbatis))
        m += _pdata._abatis_fire;
    else if (TestHexFlags(to._x, to._y, HexTrench))
        m += _pdata._trench_fire;
    const int e = ElevationLevel(to._x, to._y) - ElevationLevel(from._x, from._y);
    // Only a target higher than the firer gains, and for two levels at most: level 4 against level
    // 1 counts as 2 steps. A lower target gets nothing either way.
    if (e > 0) m += std::min(e, MaxElevationSteps) * _pdata._elevation_combat;
    return std::max(m, LeastTerrainModifier);
}

// Adds the effect of the target's formation and facing. This is more than a calculation: a target
// hit outside its front is flagged CounterOffFront, which is why the counter is not const.
int Target::TargetFormationModifier(HexCoord from, HexCoord to, Counter &target) const
{
    const Item *item = target._item;
    const int arm = item == nullptr ? ArmNone : item->Arm();
    int m = 0;
    if (arm == ArmCavalry && target.Has(CounterColumn | CounterDismounting))
        m = _pdata._cavalry_fire_modifier;
    if (arm == ArmInfantry && target.IsColumn()) m += _pdata._enfilade_modifier;
    const bool guns = item != nullptr && item->HasGuns();
    // Limbered guns return here with a single enfilade modifier.
    if (guns && KindOf(target) != ItemGunboat && target.IsColumn())
        return m + _pdata._enfilade_modifier;
    // Only a target out of column has a front to turn, so a column cannot collect the enfilade
    // modifier a second time here.
    if (!target.IsColumn() && !IsFacing(to._x, to._y, target._facing, from._x, from._y)) {
        m += _pdata._enfilade_modifier;
        target.SetFlags(CounterOffFront);
    }
    return m;
}

// May flag the target through TargetFormationModifier, so the fire routines call it once per shot
// and share the result among the firers.
int Target::FireModifier(HexCoord from, HexCoord to, Counter &target) const
{
    return TerrainFireModifier(from, to, target) + TargetFormationModifier(from, to, target);
}

// Fatigue counts in every game, the quality rating only with its option. Infantry at fatigue 300
// with rating 5 ends at -10 + 10 = 0.
int Target::QualityModifier(const Counter &firer) const
{
    int m = FatigueFireModifier(firer, _pdata._max_fatigue);
    if ((_options & OptionQualityFireModifiers) != 0) m += QualityFireModifier(firer);
    return m;
}

// Stores both hexes and the positions of target and firers within them. When fog of war applies to
// the firing side and its hex is not seen by the enemy, it returns before the firers' position is
// looked up. Otherwise the first selected non-leader with a position decides.
void Target::RecordFireDirection(const int *units, int count, HexCoord from, HexCoord to,
                                 int target_index)
{
    _fire_from = from;
    _fire_to = to;
    _fire_to_direction = DirectionNone;
    if (!IsOnMap(from._x, from._y) || !IsOnMap(to._x, to._y)) return;
    if (const Counter *target = NthNonLeader(to._x, to._y, target_index))
        _fire_to_direction = target->_position;
    const int side = HexSide(from._x, from._y);
    if ((side == 0 || side == 1) && HasFogOfWar(side) && SpottedByEnemy(from._x, from._y) != Seen)
        return;
    _fire_from_direction = DirectionNone;
    for (const Counter *unit : FiringUnits(from, units, count)) {
        if (unit->IsLeader() || unit->_position == DirectionSet(DirectionNone)) continue;
        _fire_from_direction = unit->_position;
        break;
    }
}

// Marks a hex emptied during offensive fire. It has to be called after units are removed, since it
// asks whether any non-phasing unit is still there.
void Target::MarkClearedByFire(HexCoord hex)
{
    if (CurrentPhase() == OffensiveFirePhase && !HasNonPhasingUnit(hex._x, hex._y))
        SetCostFlag(hex._x, hex._y);
}

// Rolls once for each leader in the hex and compares the roll with two thresholds, wound first.
// With thresholds 2 and 5 a leader in column has 4 and 10, so a roll of 4 wounds, 5 to 10 kills
// and 11 does nothing. Returns one line per casualty, or an empty text.
String Target::LeaderCasualties(HexCoord hex, bool unit_eliminated)
{
    const int x = hex._x;
    const int y = hex._y;
    bool any_non_leader = false;
    for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next)
        any_non_leader |= !node->_value.IsLeader();
    // Leaders alone on water without a bridge are lost, as are leaders whose last unit was just
    // eliminated. The wound test comes first, so a low enough roll still turns either case into a
    // wound.
    const bool drown = Terrain(x, y) == TerrainWater && !HasBridge(x, y) && !any_non_leader;
    const bool gone = unit_eliminated && StackStrength(x, y, false) == 0;
    String lines;
    std::vector<int> hit;
    int position = 1;
    for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next, ++position) {
        Counter &c = node->_value;
        if (!c.IsLeader()) continue;
        c.SetFlags(CounterFiredOn);
        const int roll = _pdata.LeaderLossRoll();
        const int m = c.IsColumn() ? 2 : 1;
        const int s = c._item->_side == 1 ? 1 : 0;
        const int wound = _pdata._leader_loss[LeaderFireWound][s] * m;
        const int kill = _pdata._leader_loss[LeaderFireKill][s] * m;
        if (roll <= wound) {
            lines += "Wounded: ";
            lines += c.Name();
            lines += "\n";
            // The fallen leader is recorded while its counter still exists in the stack.
            AddFallenLeader(c, x, y, FallenWounded);
        } else if (roll <= kill || drown || gone) {
            lines += "Killed: ";
            lines += c.Name();
            lines += "\n";
            AddFallenLeader(c, x, y, FallenKilled);
        } else {
            continue;
        }
        // Positions are only collected here and removed after the walk; taking nodes out inside
        // the loop would break the chain it follows and shift later positions.
        hit.push_back(position);
    }
    if (!hit.empty()) {
        EliminateUnits(x, y, hit.data(), static_cast<int>(hit.size()));
        MarkClearedByFire(hex);
    }
    return lines;
}

// Passes the fatigue of a shot to a random survivor after its target was eliminated. Uncrewed
// counters and unlimbered guns are not eligible, and with no eligible unit the fatigue is dropped.
void Target::FatigueRandomUnit(HexCoord hex, int fatigue)
{
    RandomChooser chooser(ChooserSeed());
    Counter *chosen = nullptr;
    for (auto *node = _units[hex._x][hex._y].Head(); node != nullptr; node = node->_next) {
        Counter &c = node->_value;
        if (!IsCombatUnit(c) || c.IsUncrewed()) continue;
        if (c._item->HasGuns() && !c.IsColumn()) continue;
        // Chooses in a single pass without counting first: the last counter the chooser accepts is
        // the one kept.
        if (chooser.Offer()) chosen = &c;
    }
    if (chosen != nullptr) LossFatigue(*chosen, fatigue);
}

// Uses the same one-pass choice over the combat units of the hex and returns nullptr when there
// are none.
Counter *Target::RandomCombatUnit(HexCoord hex)
{
    RandomChooser chooser(ChooserSeed());
    Counter *chosen = nullptr;
    for (auto *node = _units[hex._x][hex._y].Head(); node != nullptr; node = node->_next)
        if (IsCombatUnit(node->_value) && chooser.Offer()) chosen = &node->_value;
    return chosen;
}

// Resolves direct fire and applies it to the map. Each firer's result is computed separately and
// summed as strength loss, crew loss and fatigue; the sums are then applied to the target once,
// followed by leaders, loss records and ammunition. It expects the order to have passed CheckFire,
// though off-map hexes are answered with a plain no-effect text.
String Target::Fire(HexCoord from, HexCoord to, const int *units, int count, int target_index,
                    String &ammo_report)
{
    ammo_report = String();
    if (!IsOnMap(from._x, from._y) || !IsOnMap(to._x, to._y))
        return String(_test_mode ? "No Effect" : "Fire had no effect\n");
    if (!HexShowsUnits(to._x, to._y)) return FireAtBridge(from, to, units, count, ammo_report);
    // Fire from the other side releases the units in the target hex from their fixed state,
    // whether or not it hits.
    if (HexSide(from._x, from._y) != HexSide(to._x, to._y))
        for (auto *node = _units[to._x][to._y].Head(); node != nullptr; node = node->_next)
            node->_value.ClearFlags(CounterFixed);
    Counter *target = NthNonLeader(to._x, to._y, target_index);
    if (target == nullptr) {
        MarkSpotted(from._x, from._y);
        return FireAtLeaders(from, to, units, count, ammo_report);
    }
    // Read now because the target may be gone by the time the loss is recorded.
    const bool spiked = target->Has(CounterSpiked);
    _fire_to_direction = target->_position;
    const bool gunboat = KindOf(*target) == ItemGunboat;
    const bool target_guns = target->_item->HasGuns();
    const int boats = gunboat ? target->_item->Count() : 1;
    const int range = HexDistance(from, to);
    // Computed once before the loop, so the target is flagged at most once and the firers share
    // the same value.
    const int modifier = FireModifier(from, to, *target);
    FireDetail detail{range, modifier, {}};

    int loss = 0;
    int crew = 0;
    int fatigue = 0;
    const double f = GunboatFactor(target->_item, boats);
    for (const Counter *unit : FiringUnits(from, units, count)) {
        const int kind = KindOf(*unit);
        if (kind != ItemUnit && kind != ItemGunboat) continue;
        const int v = FireValueAgainst(*unit, *target, from, range, to);
        const int q = QualityModifier(*unit);
        detail._firers.push_back({v, q});
        int r = FireResult(v, q + modifier);
        ApplyAdvantage(r, target->_strength, HexSide(to._x, to._y));
        fatigue += FatigueAmount(r);
        // Small arms fired at guns kill crew and not guns. Guns fired at guns cost gun strength,
        // gunboats use a divisor of their own, and other targets lose the full result.
        if (!unit->_item->HasGuns() && target_guns) {
            crew += RandomDivide(r, std::max(1, _pdata._crew_kill));
        } else if (gunboat) {
            const double k = boats < ManyBoats ? FewBoatsFactor : ManyBoatsFactor;
            loss += RandomDivide(r, std::max(1, static_cast<int>(f * k * _pdata._strength_point)));
        } else if (target_guns) {
            loss += RandomDivide(r, std::max(1, _pdata._gun_loss));
        } else {
            loss += r;
        }
    }
    // A gunboat can sink in two ways, and sinking is expressed as losing its whole strength.
    // Enough fatigue does it at once, so with f at 0.8 the threshold is 800. Otherwise each point
    // of loss brings one draw, with a chance of (1 - 0.8) / 20 = 0.01 in that case.
    if (gunboat) {
        if (target->_fatigue >= static_cast<int>(f * GunboatSinkingScale)) {
            loss = target->_strength;
        } else {
            const double p = (1.0 - f) / GunboatSinkingDivisor;
            for (int draw = 0; draw < loss; ++draw)
                if (RandomFraction() <= p) {
                    loss = target->_strength;
                    break;
                }
        }
    }
    // Caps the loss at the strength present before the remnant test and the loss records use it.
    loss = std::min(loss, target->_strength);
    // Guns that are already uncrewed have no crew left to lose.
    if (target->IsUncrewed()) crew = 0;

    FireOutcome outcome;
    outcome._target = target->_item;
    outcome._loss = loss;
    outcome._crew = crew;
    outcome._fatigue = fatigue;
    // Kept apart because target becomes nullptr on elimination, while AddLosses still needs the
    // item.
    const Item *target_item = target->_item;
    if (loss == 0 && crew == 0) {
        if (fatigue > 0) FiredFatigue(*target, fatigue);
    } else {
        if (loss > 0) {
            // A remnant too small to survive raises the loss to the whole strength, and the
            // outcome must then report that larger number.
            if (::RemnantLost(*target, loss)) loss = target->_strength;
            outcome._loss = loss;
            target->_strength -= loss;
            if (target->_strength <= 0) {
                // RemoveToDead works on the stack node, so the node holding this counter is looked
                // up first.
                HexStack::Node *node = _units[to._x][to._y].Head();
                while (node != nullptr && &node->_value != target)
                    node = node->_next;
                RemoveToDead(to._x, to._y, node);
                // The counter has left the stack, so the pointer is cleared and the crew step
                // below can tell that no target is left.
                target = nullptr;
                outcome._eliminated = true;
                outcome._sunk = gunboat;
                MarkClearedByFire(to);
                FatigueRandomUnit(to, fatigue);
            } else if (::LossFatigueChance(loss)) {
                LossFatigue(*target, fatigue);
            } else {
                FiredFatigue(*target, fatigue);
            }
        }
        if (crew > 0 && target != nullptr) {
            // With the crew dead, its fatigue, rout, disruption and column state go too, and only
            // the uncrewed mark remains.
            target->_flags2 &= ~CounterTemporaryDisruption;
            target->_fatigue = 0;
            target->ClearFlags(CounterRouted | CounterDisrupted | CounterColumn);
            target->SetFlags(CounterUncrewed);
            // A crew loss is dropped from the report when the guns themselves were eliminated by
            // the same fire.
            SetSecondSideBodiesMark(to._x, to._y);
        } else if (crew > 0) {
            outcome._crew = 0;
        }
        if (loss > 0 && target_guns && !gunboat) SetFirstSideBodiesMark(to._x, to._y);
    }
    // An elimination triggers the leader rolls at once; otherwise the chance grows with the
    // strength lost.
    if (outcome._eliminated || LeaderLossCheck(loss))
        outcome._leader_lines = LeaderCasualties(to, outcome._eliminated);
    AddLosses(target_item, to._x, to._y, loss, spiked, outcome._eliminated);
    MarkSpotted(from._x, from._y);
    String text = FireOutcomeText(outcome, _test_mode);
    if (!_test_mode) text += FireDetailText(detail);
    // Ammunition comes last because AmmoLoss flags the firers, and those flags must not affect the
    // values computed above.
    ammo_report = AmmoLoss(from, units, count);
    return text;
}

// Lowers the bridge value by the fire of the guns only, without terrain or quality modifiers. The
// damage is capped at what is left: a bridge of 30 hit for 20 and 15 ends at 0 and reports 30.
String Target::FireAtBridge(HexCoord from, HexCoord to, const int *units, int count,
                            String &ammo_report)
{
    const int range = HexDistance(from, to);
    FireDetail detail{range, 0, {}};
    // A reference into the map, so the subtraction below changes the bridge itself.
    int &value = _bridges[to._x][to._y]._value;
    int damage = 0;
    for (const Counter *unit : FiringUnits(from, units, count)) {
        if (unit->_item == nullptr || !unit->_item->HasGuns()) continue;
        const int v = BaseFireValue(*unit, from, range, false);
        detail._firers.push_back({v, 0});
        int r = FireResult(v, 0);
        if (r > 0) {
            ApplyAdvantage(r, value, OtherSide(CurrentSide()));
            damage += r;
        }
        // Once the bridge is down the remaining guns add nothing and do not appear in the detail,
        // yet AmmoLoss still charges the whole selection.
        if (damage >= value) {
            damage = value;
            break;
        }
    }
    damage = std::max(0, damage);
    value -= damage;
    String text = BridgeFireText(damage, _test_mode);
    if (!_test_mode) text += FireDetailText(detail);
    ammo_report = AmmoLoss(from, units, count);
    return text;
}

// With no unit to take losses, the summed fire serves only as the strength of a single leader loss
// check. A total of 50 gives an even chance that the leaders are rolled for at all.
String Target::FireAtLeaders(HexCoord from, HexCoord to, const int *units, int count,
                             String &ammo_report)
{
    _fire_to_direction = DirectionNone;
    const int range = HexDistance(from, to);
    FireDetail detail{range, 0, {}};
    int n = 0;
    for (const Counter *unit : FiringUnits(from, units, count)) {
        const int kind = KindOf(*unit);
        if (kind != ItemUnit && kind != ItemGunboat) continue;
        const int v = BaseFireValue(*unit, from, range, false);
        detail._firers.push_back({v, 0});
        n += std::max(0, FireResult(v, 0));
    }
    const bool checked = LeaderLossCheck(n);
    const String lines = checked ? LeaderCasualties(to, false) : String();
    String text = LeaderFireText(checked, lines, _test_mode);
    if (!_test_mode) text += FireDetailText(detail);
    ammo_report = AmmoLoss(from, units, count);
    return text;
}

// Moves the hex two random steps of one hex each. A step off the map is skipped, so the result
// stays on the map and may be the starting hex again.
void Target::ScatterHex(HexCoord &hex) const
{
    for (int step = 0; step < ScatterSteps; ++step) {
        HexCoord next;
        if (Neighbour(DirectionFromIndex(Dice(6) - 1), hex._x, hex._y, next)) hex = next;
    }
}

// Changes to in place, so the caller learns where the shot came down. IndirectFireAtHex resolves a
// hex already settled and does not scatter again.
String Target::IndirectFire(HexCoord from, HexCoord &to, const int *units, int count,
                            String &ammo_report)
{
    if (IsOnMap(to._x, to._y)) ScatterHex(to);
    return IndirectFireAtHex(from, to, units, count, ammo_report);
}

// Hits one random combat unit with fatigue and never touches its strength. Each result is
// converted by FatigueAmount before it is summed. Selected units without an indirect weapon add
// nothing to the effect.
String Target::IndirectFireAtHex(HexCoord from, HexCoord to, const int *units, int count,
                                 String &ammo_report)
{
    ammo_report = String();
    if (!IsOnMap(from._x, from._y) || !IsOnMap(to._x, to._y))
        return String(_test_mode ? "No Effect" : "Fire had no effect\n");
    Counter *target = RandomCombatUnit(to);
    // Firing into a hex without combat units still uses ammunition.
    if (target == nullptr) {
        ammo_report = AmmoLoss(from, units, count);
        return String(_test_mode ? "No Effect" : "Fire had no effect\n");
    }
    const int range = HexDistance(from, to);
    const int modifier = FireModifier(from, to, *target);
    int fatigue = 0;
    for (const Counter *unit : FiringUnits(from, units, count)) {
        if (unit->_item == nullptr || !IsIndirectFireWeapon(*unit->_item)) continue;
        const int v = FireValueAgainst(*unit, *target, from, range, to);
        fatigue += FatigueAmount(FireResult(v, QualityModifier(*unit) + modifier));
    }
    if (fatigue > 0) FiredFatigue(*target, fatigue);
    const String text = IndirectFireText(target->Name(), to, fatigue, _test_mode);
    ammo_report = AmmoLoss(from, units, count);
    return text;
}

// Ammunition runs down in two stages: the first loss marks the unit low, the second replaces that
// mark with out of ammunition, so a unit does not carry both.
Target::AmmoDraw Target::LoseAmmunition(Counter &counter)
{
    if (counter.Has(CounterLowAmmo)) {
        counter.ClearFlags(CounterLowAmmo);
        counter.SetFlags(CounterOutOfAmmo);
        return AmmoDraw::Out;
    }
    counter.SetFlags(CounterLowAmmo);
    return AmmoDraw::Low;
}

// Rolls against the loss chance for the side holding the hex, with separate tables for guns and
// other units. A die of 0 or less switches the check off.
Target::AmmoDraw Target::AmmoCheck(Counter &counter, HexCoord from)
{
    const int holder = HexSide(from._x, from._y);
    const int s = holder == 1 ? 1 : 0;
    const bool guns = counter._item != nullptr && counter._item->HasGuns();
    const int chance = guns ? _pdata._artillery_ammo_loss[s] : _pdata._infantry_ammo_loss[s];
    const int die = _pdata._ammo_loss_die;
    if (die <= 0) return AmmoDraw::None;
    // Doubling the die in the enemy's turn halves the risk: a chance of 10 on a die of 100 becomes
    // 10 in 200.
    const int roll = Dice(holder == CurrentSide() ? die : 2 * die);
    return chance >= roll ? LoseAmmunition(counter) : AmmoDraw::None;
}

// The loss parameter is a percentage, so 5 means a chance of 0.05, the same in either side's turn.
Target::AmmoDraw Target::GunboatAmmoCheck(Counter &counter)
{
    if (_pdata._gunboat_ammo_loss / 100.0L > RandomFraction()) return LoseAmmunition(counter);
    return AmmoDraw::None;
}

// Charges the firers for one shot and marks them as fired. Infantry and cavalry roll for their own
// ammunition, guns draw on their side's pool, and gunboats roll by a rule of their own. Leaders
// and supply in the selection are left alone.
String Target::AmmoLoss(HexCoord from, const int *units, int count)
{
    int low = 0;
    int out = 0;
    bool gunboat_lost = false;
    const auto tally = [&](AmmoDraw draw) {
        if (draw == AmmoDraw::Low) ++low;
        if (draw == AmmoDraw::Out) ++out;
    };
    const bool own = HexSide(from._x, from._y) == CurrentSide();
    for (Counter *unit : FiringUnits(from, units, count)) {
        const int kind = KindOf(*unit);
        if (kind == ItemUnit) {
            if (unit->_item->HasGuns()) {
                // Must be tested before CounterFired is set below. In its own turn a gun pays for
                // each shot, in the enemy's turn only while it is not yet marked as fired. With
                // the per-cannon option the price is its strength instead of 1.
                if (own || !unit->Has(CounterFired))
                    ConsumePool(unit->_item->_side,
                                (_options & OptionPerCannonAmmo) != 0 ? unit->_strength : 1);
                // Guns live off the pool, so they risk running low themselves only when isolated.
                if (unit->Has(CounterIsolated)) tally(AmmoCheck(*unit, from));
            } else {
                tally(AmmoCheck(*unit, from));
            }
            unit->SetFlags(CounterFired);
            NightMoveFatigue(*unit);
            unit->SetFlags(CounterActive);
        } else if (kind == ItemGunboat) {
            unit->SetFlags(CounterFired);
            NightMoveFatigue(*unit);
            unit->SetFlags(CounterActive);
            const AmmoDraw draw = GunboatAmmoCheck(*unit);
            // A gunboat's loss sets only this flag; it does not enter the low and out counts of
            // the report.
            gunboat_lost |= draw != AmmoDraw::None;
        }
    }
    return AmmoReportText(low, out, gunboat_lost);
}
