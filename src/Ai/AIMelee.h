#pragma once
// The computer opponent's melee: one attack chosen and set up per call, resolved on the next call,
// and the order boxes refreshed around any hex where a melee was fought.

#include "src/Ai/AI.h"

class AIMelee : public AI
{
public:
    AIMelee();
    ~AIMelee() override;

    // One melee set up for the side to move; "" when no order has a melee left.
    String MeleeAI(String &text, HexCoord &hex);
    // Resolves the attack set up by the last successful MeleeAI.
    String MeleeOk(String &text, HexCoord &hex);
    // The other side's boxes grow over the units next to the hex.
    void UpdateAfterMelee(HexCoord hex);

    // A melee from the hex for the formation's units, trying each facing and its two neighbours.
    [[nodiscard]] bool TryMeleeFromHex(HexCoord from, const Item *formation);
    [[nodiscard]] bool TryMeleeToward(HexCoord from, DirectionSet direction, const Item *formation);
    // A defending formation does not attack infantry or cavalry from a single hex.
    [[nodiscard]] bool IsLoneAttack(HexCoord from, HexCoord target) const;
    // Men of the combat units, guns counted at their strength point; wrecked guns count nothing.
    int DefenceStrength(HexCoord target) const;

    const String &MeleeReport() const { return _melee_report; }
    HexCoord MeleeTarget() const { return _melee_target; }

protected:
    String _melee_report;
    HexCoord _melee_target;
};
