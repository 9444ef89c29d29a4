#pragma once
// The engine layer of zones of control: the three hexes in front of a combat unit, the screen that
// skirmishers and mounted cavalry throw two hexes forward, and the contact marks a side gets on
// the enemy hexes it touches.

#include "src/Scenario/Undo.h"

class Unknown : public Undo
{
public:
    // Units this weak hold no ground; mounted cavalry must be stronger than this to screen.
    static constexpr int LeastZocStrength = 10;
    static constexpr int LeastScreenStrength = 50;
    // The range of the spotting that follows a move under fog of war.
    static constexpr int ContactSpotRange = 6;
    static constexpr int ScreenRange = 2;

    Unknown();
    ~Unknown() override;

    // Engine slot 16: every side plays without fog of war here; the computer opponent overrides.
    [[nodiscard]] virtual bool OpponentHasFogOfWar(int side) const;

    // Side -1 stands for the side to move in every query below.
    [[nodiscard]] bool InEnemyZoc(int x, int y, int side = -1) const;
    [[nodiscard]] bool InSpottedEnemyZoc(int x, int y, int side = -1) const;
    [[nodiscard]] bool ExertsZoc(const Counter &counter, DirectionSet direction) const;
    [[nodiscard]] bool InEnemyScreen(int x, int y, int side = -1) const;
    [[nodiscard]] bool IsScreeningUnit(const Counter &counter) const;
    [[nodiscard]] bool InFrontalContact(const Counter &counter, int x, int y) const;
    [[nodiscard]] bool ScreensHex(int target_x, int target_y, const Counter &counter, int x,
                                  int y) const;
    [[nodiscard]] bool ScreensHexFrom(int target_x, int target_y, int x, int y, int side) const;
    // The neighbour a screen reaches in the direction: not Water, no creek or cut without a road.
    [[nodiscard]] bool ScreenStep(int x, int y, DirectionSet direction, HexCoord &reached) const;

    void UpdateContacts(int x, int y, int side);
    void MarkAdjacentContacts(int x, int y, int side);
    void MarkScreenContacts(int x, int y, int side = -1);
    void MarkContact(int x, int y, int side = -1);

private:
    int SideOrPhasing(int side) const { return side == -1 ? CurrentSide() : side; }
    [[nodiscard]] bool InZoc(int x, int y, int side, bool spotted_only) const;
};
