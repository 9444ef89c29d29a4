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

protected:
    String _fire_report;
    HexCoord _firing_hex;
    HexCoord _target_hex;
    int _firer_index;
    int _target_unit_index;
    DirectionSet _target_direction;
    DirectionSet _firer_direction;
};
