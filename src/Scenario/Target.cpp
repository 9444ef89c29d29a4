#include "src/Scenario/Target.h"

#include "src/Base/Counter.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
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
constexpr int LeaderLossWeight = 50;
constexpr int LossFatigueWeight = 25;
constexpr int RemnantScale = 10;

bool IsGunboat(const Item *item)
{
    return item != nullptr && item->Type() == ItemGunboat;
}

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

String HexesText(const char *head, int n)
{
    std::ostringstream text;
    text << head << n << (n == 1 ? " hex" : " hexes");
    return String(text.str().c_str());
}

} // namespace

int RandomDivide(int a, int b)
{
    const int quotient = a / b;
    const int remainder = a % b;
    return remainder > RandomFraction() * b ? quotient + 1 : quotient;
}

int ScaleAtLeastOne(int v, int num, int den)
{
    return std::max(1, v * num / den);
}

bool LeaderLossCheck(int n)
{
    return static_cast<long double>(n) / (n + LeaderLossWeight) > RandomFraction();
}

bool LossFatigueChance(int n)
{
    return static_cast<long double>(n) / (n + LossFatigueWeight) > RandomFraction();
}

bool RemnantLost(const Counter &target, int loss)
{
    if (HasGuns(target)) return false;
    if (target._item != nullptr && target._item->Type() == ItemSupply) return false;
    return RandomFraction() * RemnantScale >= target._strength - loss;
}

const char *UnitFireRefusal(const Counter &counter, const UnitFireFacts &facts)
{
    const Item *item = counter._item;
    const bool fire_phase =
        facts._phase == DefensiveFirePhase || facts._phase == OffensiveFirePhase;
    const bool guns = HasGuns(counter);
    if (facts._fire_phases_only && !facts._any_phase && !fire_phase)
        return "Cannot fire on units except in fire phases";
    if (facts._separate_melee && facts._phase == MeleePhase && facts._own_side)
        return "Cannot fire on units in Melee Phase";
    if (facts._water && !IsGunboat(item)) return "Cannot fire while in water hex";
    if (counter.Has(CounterFired) && facts._own_side)
        return "Cannot fire using unit that has already fired";
    if (counter.Has(CounterMeleed)) return "Cannot fire using unit that has meleed";
    if (counter.Has(CounterSpiked)) return "Spiked artillery unit cannot fire";
    if (counter.IsUncrewed() && !facts._can_recrew) return "Uncrewed artillery unit cannot fire";
    if (counter.IsUncrewed() && counter.Has(CounterOverrun))
        return "Overrun artillery unit cannot fire";
    if (counter.Has(CounterLowAmmo) && facts._own_side && facts._phase != DefensiveFirePhase)
        return "Units low on ammo cannot fire during their turn";
    if (counter.Has(CounterOutOfAmmo)) return "Units with no ammo cannot fire";
    if (counter.IsRouted()) return "Routed units cannot fire";
    if (item != nullptr && item->Arm() == ArmCavalry && counter.IsColumn())
        return "Mounted cavalry cannot fire";
    if (guns && counter.IsColumn()) return "Limbered artillery cannot fire";
    if (counter.IsColumn()) return "Units in column cannot fire";
    if (counter.Has(CounterDismounting)) return "Dismounting cavalry cannot fire";
    if (guns && facts._artillery_ammo == 0) return "No artillery ammunition";
    if (guns && !IsGunboat(item) && counter._movement_used > 0 &&
        !counter.Has(CounterMovedUnlimbered))
        return "Artillery cannot move and fire in same turn";
    if (item != nullptr && item->Type() == ItemSupply) return "Supply wagons cannot fire";
    return nullptr;
}

int WeaponMinRange(const Pdata &pdata, char code)
{
    for (int r = 1; r <= Pdata::MaxRange; ++r)
        if (pdata.WeaponValue(code, r) != 0.0) return r;
    return Pdata::MaxRange;
}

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
