#pragma once
// Reaction fire: the side that is not moving fires at a stack that has just entered a hex. The
// pieces here are the reach of a reacting unit, the chance of a hex to react, the shuffled
// candidate hexes, the search among them with its falling chance for each further shot, and the
// choice of the firing unit and of its target.
//
// The candidate hexes are shuffled by a generator of their own, seeded from the operating system
// so that the game's dice are not disturbed; a fixed seed can be set instead for tests.

#include "common/addons/lib/Auxiliary.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Melee.h"

#include <array>
#include <optional>
#include <vector>

class Counter;

// Hexes within this distance of the mover may react.
constexpr int ReactionRadius = 20;

// A value fixes the shuffle's seeds from now on (a sequence starting from it); none returns to the
// operating system's random source.
void SetReactionShuffleSeed(std::optional<unsigned> seed);

// Every hex of the map within ReactionRadius of `to`, `to` included, in a uniformly random order.
std::vector<HexCoord> ReactionCandidates(HexCoord to, int width, int height);

// Auto defensive fire settings of a side played by a person.
constexpr int AdfMin = 0;
constexpr int AdfMed = 1;
constexpr int AdfMax = 2;

// How far a unit reacts, `max_range` being the largest range its weapon reaches. `person`: its
// side is played by a person, whose setting `adf` (for guns or for other units) decides;
// otherwise guns reach their full range while their side has ammunition for the remaining turns.
int ReactionRange(int max_range, bool guns, bool person, int adf, bool ammo_for_turns);

// A unit that may react at all: a combat unit that is not repairing a bridge and has not already
// fired at the present mover.
[[nodiscard]] bool MayUnitReact(const Counter &counter);

// The chance of a hex at `distance` to react, before the divisor of later shots: 1 / (b + 1), or
// 1 / b with attackers in the mover's hex (1 at distance 0); under "Proportional Opportunity
// Fire" scaled by 2 x strength / max_stacking.
double ReactionChance(int distance, bool attackers, bool proportional, int strength,
                      int max_stacking);

// What the search asks of the board.
class ReactionBoard
{
public:
    virtual ~ReactionBoard() = default;
    // Optional rule "Manual Defensive Fire": defensive fire is ordered in its own phase.
    [[nodiscard]] virtual bool FirePhasesOnly() const = 0;
    [[nodiscard]] virtual bool HasNonLeader(HexCoord hex) const = 0;
    // The enemy of the hex's holder sees it.
    [[nodiscard]] virtual bool MoverSeen(HexCoord hex) const = 0;
    // Stacking strength, guns counting 80 men.
    virtual int StackingStrength(HexCoord hex) const = 0;
    [[nodiscard]] virtual bool HasAttackers(HexCoord hex) const = 0;
    // "Proportional Opportunity Fire" is on.
    [[nodiscard]] virtual bool Proportional() const = 0;
    virtual int MaxStacking() const = 0;
    // `from` is held by the enemy of the holder of `to` and holds a unit that may react.
    [[nodiscard]] virtual bool HexMayReact(HexCoord from, HexCoord to) const = 0;
    // Chooses the firing unit in `from` and its target in `to`; false when none.
    [[nodiscard]] virtual bool ChooseFirerAndTarget(HexCoord from, HexCoord to) = 0;
    // Every counter within ReactionRadius of the hex may react again.
    virtual void ClearReactionMarks(HexCoord to) = 0;
};

// The pending shot of a reaction-fire sequence.
struct ReactionState
{
    HexCoord _from; // none: no shot pending
    HexCoord _to;
    int _factor = 1; // 1 for the first shot at a mover, then 3, 5, 7 ...
};

// One question of the sequence for the hex a stack has entered: true with a shot pending in
// `state`; false ends the sequence (the divisor back to 1, the reaction marks cleared around the
// hex) unless the rule or an empty hex answered before any search. `candidates` is the order in
// which hexes are tried (ReactionCandidates).
[[nodiscard]] bool ReactionSearch(ReactionBoard &board, ReactionState &state, HexCoord to,
                                  const std::vector<HexCoord> &candidates);

// The target of the firer among the counters of the mover's hex, `values` being the expected
// casualties of the firer's fire at each: attacking units first, then steady ones (neither routed
// nor disrupted), then any; leaders, wagons, uncrewed and spiked guns never. The highest value
// from `threshold` up wins, ties broken by the chooser. -1 when none qualifies.
int ChooseReactionTarget(const std::vector<const Counter *> &counters,
                         const std::vector<int> &values, int threshold, RandomChooser &chooser);

// "Firing unit: <name>\n", nothing in short-report mode.
String FiringUnitText(const String &name, bool short_texts);

// Optional rules of reaction fire.
constexpr int OptionManualDefensiveFire = 0x100;
constexpr int OptionProportionalOpportunityFire = 0x800000;

// The engine layer of reaction fire during the other side's movement.
class TripFire : public Melee
{
public:
    TripFire();
    ~TripFire() override;

    // A stack has entered (x, y): true when an enemy unit will fire at it, with the shot pending.
    [[nodiscard]] bool TripWire(int x, int y);
    // Carries out the pending shot and returns its report ("" when none is pending).
    String ResolveTripFire(String &ammo_report);
    [[nodiscard]] bool HasTripFire() const { return _from._x != -1 && _from._y != -1; }

    // The hexes whose reaction marks the last trip-wire test cleared: changes the other
    // computers of the battle learn only by a message.
    [[nodiscard]] const std::vector<HexCoord> &ClearedReactionMarks() const { return _cleared; }

    HexCoord _from;
    HexCoord _to;
    int _firer_position;
    int _target_position;
    int _factor;

protected:
    // How far the unit reacts.
    int ReactionRangeOf(const Counter &counter) const;
    // The unit in `from` may fire at the mover in `to`.
    [[nodiscard]] bool MayReact(const Counter &counter, HexCoord from, HexCoord to);
    [[nodiscard]] bool HexMayReact(HexCoord from, HexCoord to);
    // The mean casualties the unit's fire would cause the target.
    int ExpectedCasualties(const Counter &firer, const Counter &target, HexCoord from,
                           HexCoord to) const;
    [[nodiscard]] bool ChooseFirerAndTarget(HexCoord from, HexCoord to);
    void ClearReactionMarks(HexCoord to);

private:
    std::vector<HexCoord> _cleared;

    // Whether the side's guns have ammunition for the turns left, as HasAmmoForRemainingTurns
    // answers, kept for the length of one trip-wire test.
    bool AmmoForRemainingTurns(int side) const;

    // A trip-wire test asks every enemy unit within reach for its range, and each asks for its
    // side's ammunition, a count over the whole map that the test itself never changes: the
    // test keeps the answers (-1: not asked yet) while it runs. Mutable: a cache of a query.
    mutable std::array<int, 2> _ammo_for_turns{-1, -1};
    bool _in_trip_wire = false;
};
