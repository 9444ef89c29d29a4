#pragma once
// Fire combat: who may fire at what, with a fixed refusal text for each case, the percentage
// modifiers of the firer, the casualty draw and the texts a fire reports.
//
// These pieces need only a counter, the parameter data and the facts the caller gathers about
// the two hexes, so they are kept apart from the engine layer that gathers them.

#include "common/addons/lib/Auxiliary.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Spotted.h"

#include <vector>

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

// The first range with a non-zero fire value (100 if none).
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

// The detail of a direct fire, long texts only: "Range = R Modifier = M", a line end, "Fire = ",
// then for each firer a blank and its value, with " (mod Q)" when its own modifier is not 0, and a
// line end.
struct FireDetail
{
    int _range = 0;
    int _modifier = 0;
    struct Firer
    {
        int _value;
        int _quality;
    };
    std::vector<Firer> _firers;
};
String FireDetailText(const FireDetail &detail);

// What a direct fire did to its target.
struct FireOutcome
{
    const Item *_target = nullptr; // names the loss: men, guns or supplies
    int _loss = 0;
    int _crew = 0;    // crew kill points (the crew was killed when above 0)
    int _fatigue = 0; // fatigue the fire caused
    bool _eliminated = false;
    bool _sunk = false;   // the target was a gunboat and it was eliminated
    String _leader_lines; // "Wounded: "/"Killed: " lines of the target hex's leaders
};
// The outcome text, long or short (test mode).
String FireOutcomeText(const FireOutcome &outcome, bool short_texts);
// A fire at a bridge: "Loss of N to bridge\n" or N, or no effect.
String BridgeFireText(int damage, bool short_texts);
// A fire at a hex holding only leaders; `checked` when the fire made the leader-loss check.
String LeaderFireText(bool checked, const String &leader_lines, bool short_texts);
// Indirect fire at a unit, with the fatigue it caused.
String IndirectFireText(const String &target_name, HexCoord hex, int fatigue, bool short_texts);
// The ammunition report of the firing units.
String AmmoReportText(int became_low, int ran_out, bool gunboat_lost);

// Optional rules of fire combat.
constexpr int OptionOptionalFireResults = 0x1;
constexpr int OptionQualityFireModifiers = 0x4;
constexpr int OptionFullMeleeDefensiveFire = 0x2000;
constexpr int OptionDensityFireModifier = 0x4000;

// The engine layer of fire combat: legality, fire values and modifiers, and the resolution of a
// fire of the selected units of one hex at one hex.
class Target : public Spotted
{
public:
    Target();
    ~Target() override;

    // ---- legality
    String CheckFire(HexCoord from, HexCoord to, const int *units, int count);
    String CheckIndirectFire(HexCoord from, HexCoord to, const int *units, int count);
    [[nodiscard]] bool CheckFireCommand(HexCoord from, HexCoord to, const int *units, int count,
                                        bool indirect, bool report);
    [[nodiscard]] bool CanFireAt(const Counter &counter, HexCoord from, HexCoord to, bool indirect,
                                 bool report);
    [[nodiscard]] bool NeedsIndirectFire(const int *units, int count, HexCoord from, HexCoord to);
    [[nodiscard]] bool CanFireAtTarget(const Counter &counter, HexCoord from, HexCoord to,
                                       bool indirect, bool any_phase);
    [[nodiscard]] bool CanUnitFire(const Counter &counter, HexCoord at, bool report,
                                   bool any_phase);
    [[nodiscard]] bool IsFireCapable(const Counter &counter) const;
    [[nodiscard]] bool FireStackingOk(HexCoord from);
    String RangeRefusalText(char code, int distance) const;
    int WeaponMinRange(char code) const;

    // ---- values and modifiers
    int FireValueAgainst(const Counter &firer, const Counter &target, HexCoord from, int range,
                         HexCoord to) const;
    int BaseFireValue(const Counter &firer, HexCoord from, int range, bool target_attacking) const;
    int FireResult(int value, int modifier) const;
    int FireModifier(HexCoord from, HexCoord to, Counter &target) const;
    int TerrainFireModifier(HexCoord from, HexCoord to, const Counter &target) const;
    int TargetFormationModifier(HexCoord from, HexCoord to, Counter &target) const;
    int QualityModifier(const Counter &firer) const;

    // ---- resolution
    void RecordFireDirection(const int *units, int count, HexCoord from, HexCoord to,
                             int target_index);
    String Fire(HexCoord from, HexCoord to, const int *units, int count, int target_index,
                String &ammo_report);
    String IndirectFire(HexCoord from, HexCoord &to, const int *units, int count,
                        String &ammo_report);
    String IndirectFireAtHex(HexCoord from, HexCoord to, const int *units, int count,
                             String &ammo_report);
    void ScatterHex(HexCoord &hex) const;
    String AmmoLoss(HexCoord from, const int *units, int count);
    String LeaderCasualties(HexCoord hex, bool unit_eliminated);
    void MarkClearedByFire(HexCoord hex);

    String _fire_message;
    bool _report_refusals;
    DirectionSet _fire_from_direction;
    HexCoord _fire_from;
    DirectionSet _fire_to_direction;
    HexCoord _fire_to;

private:
    // Ammunition losses of one firing unit.
    enum class AmmoDraw { None, Low, Out };

    [[nodiscard]] bool RefuseFire(const char *text);
    [[nodiscard]] bool RefuseFire(const String &text);
    // The selected counters of a hex; positions off the stack or repeated are left out.
    std::vector<Counter *> FiringUnits(HexCoord from, const int *units, int count) const;
    String FireAtBridge(HexCoord from, HexCoord to, const int *units, int count,
                        String &ammo_report);
    String FireAtLeaders(HexCoord from, HexCoord to, const int *units, int count,
                         String &ammo_report);
    void FatigueRandomUnit(HexCoord hex, int fatigue);
    Counter *RandomCombatUnit(HexCoord hex);
    AmmoDraw AmmoCheck(Counter &counter, HexCoord from);
    AmmoDraw GunboatAmmoCheck(Counter &counter);
    static AmmoDraw LoseAmmunition(Counter &counter);
};
