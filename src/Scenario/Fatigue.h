#pragma once
// The engine layer that adds fatigue for night movement, firing, being fired on and losses, and
// grades it into three levels; a gunboat's fatigue is its damage.

#include "src/Scenario/Replace.h"

class Fatigue : public Replace
{
public:
    // Fatigue from these values on is level 1 and level 2.
    static constexpr int TiredFatigue = 300;
    static constexpr int ExhaustedFatigue = 600;

    Fatigue();
    ~Fatigue() override;

    // Adds up to the maximum; a counter already there gets a morale check when asked.
    void AddFatigue(Counter &counter, int amount, bool at_maximum_check);
    int FatigueLevel(const Counter &counter) const;
    // A random gain for a base amount: at least 2a and at most the multiplier times a.
    int FatigueAmount(int base) const;
    void FiredFatigue(Counter &counter, int amount);
    void LossFatigue(Counter &counter, int amount);
    void NightMoveFatigue(Counter &counter);

private:
    void ApplyGunboatDamage(Counter &counter) const;
};
