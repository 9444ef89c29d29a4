#pragma once
// Where the battle stands: the clock, the side to move, the phase, the turn and the last turn, and
// how they follow one another in the three phase schemes. A plain base of the engine.

#include "common/addons/lib/Auxiliary.h"
#include "src/Base/Date.h"

#include <iosfwd>

constexpr int MovementPhase = 0;
constexpr int DefensiveFirePhase = 1;
constexpr int OffensiveFirePhase = 2;
constexpr int MeleePhase = 3;

// "Movement Phase" .. "Melee Phase"; an empty text for any other number.
const char *PhaseName(int phase);

class Phase
{
public:
    Phase();
    Phase(const Date &date, int side, int phase);

    void Reset();
    void Assign(const Phase &other);
    // Advances to the next phase; false, with nothing changed, when the battle is over. Four
    // phases per side with play_in_phases, else movement and melee per side with
    // movement_and_melee, else one phase per side. A turn end advances the clock by `minutes`.
    [[nodiscard]] bool Next(int first_side, int minutes, bool play_in_phases,
                            bool movement_and_melee);
    // The status line: date, side, phase (or "Turn"), turn and last turn.
    String Caption(bool play_in_phases) const;
    // The date, then side, phase, turn and last turn; a negative turn becomes 0. Nothing changes
    // unless all of it reads and side and phase are known values.
    std::istream &Read(std::istream &in);
    std::ostream &Write(std::ostream &out) const;

    const Date &GetDate() const { return _date; }
    Date &GetDate() { return _date; }
    void SetDate(const Date &date) { _date.Assign(date); }
    int CurrentSide() const { return _side; }
    void SetSide(int side) { _side = side; }
    int CurrentPhase() const { return _phase; }
    void SetPhase(int phase) { _phase = phase; }
    int Turn() const { return _turn; }
    void SetTurn(int turn) { _turn = turn; }
    int LastTurn() const { return _last_turn; }
    void SetLastTurn(int last_turn) { _last_turn = last_turn; }
    // Whether the local player may act now, as the multi-player layer last answered it; 1 until
    // it answers. Not part of the battle: never copied, read or written with it.
    int LocalControl() const { return _spare; }

protected:
    Date _date;
    int _side;
    int _phase;
    int _turn;
    int _last_turn;
    // The local-control flag (LocalControl); never copied, read or written with the battle.
    int _spare;

private:
    void EndTurn(int first_side, int minutes);
    [[nodiscard]] bool IsLastTurn() const { return _turn >= _last_turn; }
};
