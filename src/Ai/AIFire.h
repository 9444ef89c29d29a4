#pragma once
// The computer opponent's fire: the weapon ranges it reckons with and the choice of the best
// target hex around the cursor hex.

#include "src/Ai/AIMelee.h"

class AIFire : public AIMelee
{
public:
    // The priority of a unit no target table row names.
    static constexpr int PriorityNone = 2147483647;

    AIFire();
    ~AIFire() override;

    // The weapon's largest range when full or when half of it is below 3; else half of it + 1.
    int EffectiveRange(const Counter &counter, bool full) const;
    // The smallest effective range over those stack positions (from 1) of the hex.
    int MinEffectiveRange(HexCoord hex, const int *positions, int count) const;
    // The range fired at: automated defensive fire keeps to the side's setting.
    int FireRange(const Counter &counter, bool half) const;
    // The target unit's priority, lower being better; PriorityNone for no target.
    int TargetPriority(const Counter &target, int range, bool covered) const;
    // The best enemy hex at exactly the range from the cursor hex in the firer's front arc.
    [[nodiscard]] bool BestTarget(HexCoord &target, const Counter &firer, int range) const;
    // The largest expected casualties the firer causes in the enemy hex; 0 for none.
    int TargetValue(const Counter &firer, HexCoord target, int range) const;
    // The firing hex and unit into the report.
    void ReportFiringUnit(const Counter &firer, HexCoord hex);
    // The target unit worth more than the firer's threshold, ties chosen at random; 0 for none.
    void ChooseTargetUnit(const Counter &firer, HexCoord from, HexCoord target);

    // One shot chosen for the side to move; "" when every order and hex has been tried.
    String FireAI(String &report, HexCoord &from, HexCoord &to, int &firer_index,
                  bool artillery_only);
    // Carries out the chosen shot.
    String FireOk(String &text, HexCoord &from, HexCoord &to, String &detail);

    // The nearest unit of the side to move able to fire at the target; "" when none.
    String AutoFire(String &text, HexCoord &from, int &firer_index, int x, int y);

    [[nodiscard]] bool TryIndirectFire(const Counter &firer, HexCoord hex);
    [[nodiscard]] bool TryFire(const Counter &firer, HexCoord objective);
    [[nodiscard]] bool TryDirectFire(const Counter &firer, HexCoord hex);
    [[nodiscard]] bool TryAreaFire(const Counter &firer);
    [[nodiscard]] bool TryBestTarget(const Counter &firer);
    [[nodiscard]] bool TryAdjacentFire(const Counter &firer);
    [[nodiscard]] bool FireArea(const Counter &firer, HexCoord hex, int range);

    int TargetUnitIndex() const { return _target_unit_index; }
    HexCoord TargetHex() const { return _target_hex; }
    const String &FireReport() const { return _fire_report; }

protected:
    [[nodiscard]] bool DirectFireStep(const Item *formation, HexCoord objective);
    [[nodiscard]] bool OtherFireStep(const Item *formation, HexCoord objective,
                                     bool artillery_only);
    [[nodiscard]] bool FireTest(HexCoord to);

    String _fire_report;
    HexCoord _firing_hex;
    HexCoord _target_hex;
    int _firer_index;
    int _target_unit_index;
    DirectionSet _target_direction;
    DirectionSet _firer_direction;
};
