/*
 * Moves the battle from phase to phase, side to side and turn to turn, and saves, restores and
 * describes where it stands. Next steps through one side's phases; after the last of them it hands
 * over to the other side or, when the second side is done, goes through EndTurn. Read and Write
 * share one field order (date, side, phase, turn, last turn), so a change to one needs the same
 * change to the other.
 */
#include "src/Base/Phase.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Side.h"

#include <ios>
#include <istream>
#include <ostream>
#include <sstream>

// Read takes the empty text as the sign of an unknown phase, so a new phase constant must get a
// name here or saved battles in that phase are refused.
const char *PhaseName(int phase)
{
    switch (phase) {
    case MovementPhase:
        return "Movement Phase";
    case DefensiveFirePhase:
        return "Defensive Fire Phase";
    case OffensiveFirePhase:
        return "Offensive Fire Phase";
    case MeleePhase:
        return "Melee Phase";
    default:
        return "";
    }
}

Phase::Phase()
    : _side(UnionSide)
    , _phase(MovementPhase)
    , _turn(1)
    , _last_turn(1)
    , _local_control(1)
{
    XC_TRACE(TraceLevel);
}

// The battle starts as turn 1 of 1, so unless SetLastTurn raises the limit, Next ends it after the
// second side's first go.
Phase::Phase(const Date &date, int side, int phase)
    : _date(date)
    , _side(side)
    , _phase(phase)
    , _turn(1)
    , _last_turn(1)
    , _local_control(1)
{}

void Phase::Reset()
{
    _date.SetDefault();
    _side = UnionSide;
    _phase = MovementPhase;
    _turn = 1;
    _last_turn = 1;
    _local_control = 1;
}

void Phase::Assign(const Phase &other)
{
    _date.Assign(other._date);
    _side = other._side;
    _phase = other._phase;
    _turn = other._turn;
    _last_turn = other._last_turn;
}

// Raises the turn without testing the limit; Next has ruled out the last turn before it calls
// this, and sets the phase itself.
void Phase::EndTurn(int first_side, int minutes)
{
    ++_turn;
    _side = first_side;
    _date.AddMinutes(minutes);
}

// With play_in_phases and the Union first, the steps are Union movement, Confederate defensive
// fire, Union offensive fire, Union melee, then Confederate movement. The same first_side must be
// passed throughout a battle, because the end of a turn is recognised by comparing the side with
// it.
bool Phase::Next(int first_side, int minutes, bool play_in_phases, bool movement_and_melee)
{
    XC_TRACE(TraceLevel);
    // Meaningful only in a side's last phase: during defensive fire the current side is the
    // opponent of the one whose go it is, but that case returns before the value is used.
    const bool second_side = _side != first_side;
    if (play_in_phases) {
        switch (_phase) {
        case MovementPhase:
            // The side that did not move fires first.
            _phase = DefensiveFirePhase;
            _side = OtherSide(_side);
            return true;
        case DefensiveFirePhase:
            _phase = OffensiveFirePhase;
            _side = OtherSide(_side);
            return true;
        case OffensiveFirePhase:
            _phase = MeleePhase;
            return true;
        default:
            break;
        }
    } else if (movement_and_melee && _phase == MovementPhase) {
        // The fire phases are skipped in this scheme; any phase other than movement counts as the
        // side's last one.
        _phase = MeleePhase;
        return true;
    }
    // The side's last phase: the other side moves next, or the turn ends.
    if (second_side && IsLastTurn()) return false;
    // Written only after the last-turn test, so a false answer leaves the state untouched. When
    // the second side finishes turn 3 of 4, turn 4 begins with first_side; when it finishes turn 4
    // of 4, the battle is over.
    _phase = MovementPhase;
    if (second_side)
        EndTurn(first_side, minutes);
    else
        _side = OtherSide(_side);
    return true;
}

String Phase::Caption(bool play_in_phases) const
{
    std::ostringstream text;
    text << _date.Text();
    if (_side == UnionSide)
        text << " Union";
    else if (_side == ConfederateSide)
        text << " Confederate";
    // Without phases a side's movement phase stands for its whole go and reads "Turn", as in
    // "Union Turn, Turn 3 of 20"; a melee phase keeps its name in every scheme.
    text << ' ' << (play_in_phases || _phase != MovementPhase ? PhaseName(_phase) : "Turn");
    text << ", Turn " << _turn << " of " << _last_turn;
    return String(text);
}

std::istream &Phase::Read(std::istream &in)
{
    XC_TRACE(TraceLevel);
    // Everything is parsed into locals and copied to the fields only after the checks, so a broken
    // record cannot leave a half-read position behind.
    Date date;
    int side = 0;
    int phase = 0;
    int turn = 0;
    int last_turn = 0;
    if (!date.Read(in) || !(in >> side >> phase >> turn >> last_turn)) return in;
    // The rest of the engine indexes by side and phase: anything else is bad data.
    if (OtherSide(side) < 0 || PhaseName(phase)[0] == '\0') {
        XC_DETAIL("side %d or phase %d out of range", side, phase);
        // Makes a value out of range look like an unreadable number, so the caller needs to test
        // only the stream.
        in.setstate(std::ios::failbit);
        return in;
    }
    _date.Assign(date);
    _side = side;
    _phase = phase;
    // Only the turn is adjusted; the last turn is kept as read, and one at or below the turn lets
    // Next end the battle once the second side is done.
    _turn = turn < 0 ? 0 : turn;
    _last_turn = last_turn;
    return in;
}

// A blank goes before each number because Read extracts them with >>, and digits side by side
// would run together into one number.
std::ostream &Phase::Write(std::ostream &out) const
{
    _date.Write(out);
    return out << ' ' << _side << ' ' << _phase << ' ' << _turn << ' ' << _last_turn;
}
