#pragma once
// The second layer of the engine: owns the scenario's parameter data and answers the questions
// every rule asks of a hex's stack or a selection of units: counts and strengths by kind, state
// tests, the time of day, allowances, bridge loads and the weather's effect on movement.

#include "src/Scenario/Pdata.h"
#include "src/Units/Units.h"

class CompoundItem;

// Optional-rule bits of `_options` read by the rules layers.
constexpr int OptionWeakZoc = 0x1000;
constexpr int OptionBridgeRules = 0x8000;
constexpr int OptionNightMovementFatigue = 0x10000;
constexpr int OptionMountedCavalryDetection = 0x40000;
constexpr int OptionRearMove = 0x80000;
constexpr int OptionTwoThirdsDisrupted = 0x100000;

class Count : public Units
{
public:
    // Men a gun counts for stacking, and in light (density) counting.
    static constexpr int MenPerGun = 80;
    static constexpr int LightMenPerGun = 50;
    // Skirmishers deployed take this many men out of a unit's fire.
    static constexpr int SkirmisherMen = 50;

    Count();
    ~Count() override;

    // Map and order of battle through Units, then the parameter data into a fresh record.
    [[nodiscard]] bool ReadModuleData() override;
    // No battle, and so no rules of one: the parameter data back to the defaults.
    void Forget() override;

    // ---- one hex
    [[nodiscard]] bool HasEnemy(int x, int y, int side) const;
    [[nodiscard]] bool HasFriendly(int x, int y, int side) const;
    [[nodiscard]] bool HasNonPhasingUnit(int x, int y) const;
    [[nodiscard]] bool HasLeader(int x, int y) const;
    [[nodiscard]] bool HasEffectiveUnit(int x, int y) const;
    [[nodiscard]] bool HasCrewedUnit(int x, int y) const;
    [[nodiscard]] bool HexHasNoLiveUnits(int x, int y) const;
    [[nodiscard]] bool HexHasNoFighters(int x, int y) const;
    [[nodiscard]] bool IsUndefendedEnemyHex(bool movers, int x, int y) const;
    [[nodiscard]] bool HasArtilleryOf(int x, int y, int side, bool with_limbered) const;
    [[nodiscard]] bool HasCommittedAttacker(int x, int y) const;
    [[nodiscard]] bool HasFiredOnUnit(int x, int y, const CompoundItem *formation) const;
    [[nodiscard]] bool HasMixedOrganization(int x, int y, const Counter &counter) const;
    [[nodiscard]] bool HasWagonWithAtLeast(int x, int y, int amount) const;
    [[nodiscard]] bool AllOutOfAmmo(int x, int y) const;
    [[nodiscard]] bool IsAdjacentToEnemy(int x, int y, int side) const;
    int CountUnits(int x, int y) const;
    int CountEffectiveUnits(int x, int y) const;
    int CountGunboats(int x, int y) const;
    int CountOtherSideUnits(int x, int y) const;
    int StackStrength(int x, int y, bool light) const;
    int ArtilleryStackingStrength(int x, int y) const;
    int StrengthByArm(int x, int y, bool guns) const;
    int InfantryEquivalentStrength(int x, int y) const;
    int DisplayStrength(int x, int y, bool &limbered, bool guns) const;

    // ---- a selection: positions from 1 at the top of the hex's stack
    [[nodiscard]] bool AllLeaders(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool AllLeadersOrRouted(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool AllArtillery(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool AllGunboats(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool AllInColumn(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool AllEmbarked(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool NoSteadyCombatUnit(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool AnyMountedCavalry(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool AnyHasGuns(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool AnyGunboat(int x, int y, const int *positions, int count) const;
    int CountNonLeaders(int x, int y, const int *positions, int count) const;
    int CountSelectedGunboats(int x, int y, const int *positions, int count) const;
    int SelectedStackingStrength(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool EntersUndefendedEnemyHex(int from_x, int from_y, int to_x, int to_y,
                                                const int *positions, int count) const;
    void ClearInBoats(int x, int y, const int *positions, int count);

    // ---- one counter or item
    int MovementAllowance(const Counter &counter) const;
    int EffectiveStrength(const Counter &counter) const;
    [[nodiscard]] bool IsMountedCavalry(const Counter &counter) const;
    [[nodiscard]] bool IsInfantryInColumn(const Counter &counter) const;
    [[nodiscard]] bool IsInLine(const Counter &counter) const;
    [[nodiscard]] bool IsIndirectFireWeapon(const Item &item) const;
    int WeaponMaxRange(char code) const;
    [[nodiscard]] bool IsRearMove(const Counter &counter, int x, int y,
                                  DirectionSet direction) const;
    int AIFireThreshold(const Counter &counter) const;

    // ---- rules and time of day
    int InfantryBridgeLoad() const;
    int CavalryBridgeLoad() const;
    int HeavyBridgeLoad() const;
    [[nodiscard]] bool IsDaytime() const;
    [[nodiscard]] bool IsDawn() const;
    [[nodiscard]] bool IsDusk() const;
    [[nodiscard]] bool IsFullDaylight() const;
    [[nodiscard]] bool IsNight() const;
    // The weather's share of a movement cost; a cost that was not 0 stays at least 1, since 0
    // means impassable.
    int WeatherMoveCost(int cost) const;
    int ArtilleryAmmoUsers(int side) const;
    [[nodiscard]] bool HasAmmoForRemainingTurns(int side) const;

    Pdata _pdata;

protected:
    [[nodiscard]] bool HasOption(int bits) const { return (_options & bits) != 0; }
    // Reads the named parameter-data file into `_pdata`; every failure is reported.
    [[nodiscard]] bool ReadParameterData();
};
