#pragma once
// Fire combat: who may fire at what, with a fixed refusal text for each case, the percentage
// modifiers of the firer, the casualty draw and the texts a fire reports.
//
// These pieces need only a counter, the parameter data and the facts the caller gathers about
// the two hexes, so they are kept apart from the engine layer that gathers them.

#include "common/addons/lib/Auxiliary.h"

class Counter;
class Item;
class Pdata;

// a / b, plus 1 when the remainder a mod b exceeds random x b. b must be above 0.
int RandomDivide(int a, int b);
// v x num / den, raised to 1 when below 1.
int ScaleAtLeastOne(int v, int num, int den);
// True when n / (n + 50) exceeds a random fraction.
[[nodiscard]] bool LeaderLossCheck(int n);
// True when n / (n + 25) exceeds a random fraction: losses tire the target more.
[[nodiscard]] bool LossFatigueChance(int n);
// The last men of a unit without guns scatter: true when random x 10 >= strength - loss. Never
// for guns or wagons.
[[nodiscard]] bool RemnantLost(const Counter &target, int loss);

// What the caller knows about the hex a unit fires from (or would fire from).
struct UnitFireFacts
{
    bool _fire_phases_only = false; // optional rule "Manual Defensive Fire"
    bool _separate_melee = false;   // optional rule "Optional Melee Resolution"
    bool _any_phase = false;        // the phase does not matter to this caller
    int _phase = 0;                 // the current phase
    bool _own_side = false;         // the hex is held by the side to move
    bool _water = false;            // the hex is a Water hex
    bool _can_recrew = false;       // the unit is of a side other than the hex's, and the hex
                                    // holds a non-leader unit that is not uncrewed
    int _artillery_ammo = 0;        // the artillery pool of the side holding the hex
};

// The refusal text when the unit may not fire, null when it may. The tests run in a fixed order;
// the first that applies refuses.
const char *UnitFireRefusal(const Counter &counter, const UnitFireFacts &facts);

// The largest range with a non-zero fire value (0 if none) and the first one (100 if none).
int WeaponMaxRange(const Pdata &pdata, char code);
int WeaponMinRange(const Pdata &pdata, char code);
// "Range of weapon exceeded by N hex(es)", "Range of weapon lacking by N hex(es)", or the error
// for a gap inside the weapon's table.
String RangeRefusalText(const Pdata &pdata, char code, int distance);

// The firer's fatigue modifier in percent, doubled for units with guns.
int FatigueFireModifier(const Counter &firer, int max_fatigue);
// +10 for good and -10 for poor infantry and cavalry, 0 for anything else.
int QualityFireModifier(const Counter &firer);

// Casualties of a fire value under a percentage modifier: a draw between the parameter data's
// low and high per mille; with "Optional Fire Results" the mean of two draws.
int FireResult(const Pdata &pdata, int value, int modifier, bool optional_results);

// "1 Man", "2 Men", "1 Gun", "3 Guns", "1 Supply", "4 Supplies": the short text of a loss.
String LossText(const Item *item, int n);
