// Objectives of the Units layer: the record, the four grammars of objective values, changes of
// owner and the scoring of units that leave the map through an exit hex.

#include "common/addons/lib/Logging.h"
#include "src/Units/Units.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {
constexpr const char *InvalidValues = "Invalid objective value(s)";
constexpr const char *InvalidTurns = "Invalid turn value(s)";
constexpr const char *InvalidCaption = "Invalid input";
constexpr int ExpectedFields = 3;
// Cavalry strength is divided by this as well, not infantry strength alone.
constexpr int InfantryMenPerPoint = 25;
constexpr int WagonStrengthPerPoint = 10;

// Logs the offending text but shows the user the general message alone. The result is false in
// every case, so a caller can report and fail in one return statement.
bool Refuse(const char *text, const char *offending)
{
    XC_LOG(LogToErrorLog, false, LogError, 1030, "%s: %s", text, offending);
    MessageBoxX(text, InvalidCaption, MB_OK | MB_ICONERROR);
    return false;
}

// Reports like Refuse but answers NoKind, the failure value of ParseToken. ParseObjectiveValues
// then stops without a second message box.
int RefuseToken(const char *text, const char *offending)
{
    Refuse(text, offending);
    return Objective::NoKind;
}

bool EndsWith(const std::string &token, const char *ends)
{
    return !token.empty() && std::strchr(ends, token.back()) != nullptr;
}

bool EndsWithDigit(const std::string &token)
{
    return !token.empty() && std::isdigit(static_cast<unsigned char>(token.back())) != 0;
}

} // namespace

// ---------------------------------------------------------------- Objective

void Objective::Allocate(int turns)
{
    // A zero or negative turn count gives empty tables rather than a huge unsigned size. The
    // assigns also wipe what was there: -1 for no owner, 0 for no value.
    const size_t n = turns > 0 ? static_cast<size_t>(turns) : 0;
    _owner_by_turn.assign(n, -1);
    _turn_values[0].assign(n, 0);
    _turn_values[1].assign(n, 0);
}

void Objective::DeAllocate()
{
    _owner_by_turn.clear();
    _turn_values[0].clear();
    _turn_values[1].clear();
}

void Objective::Clear()
{
    DeAllocate();
    _owner = -1;
    _value = {0, 0};
    _spec = String();
    _single = NoValue;
    _ai_made = 0;
}

// Reads the blank-separated tokens of spec in turn order, with covered holding the last turn that
// has a value so far. Tokens are written to the record as they are read, so a false result can
// leave it partly changed.
bool Objective::ParseObjectiveValues(const char *spec, int last_turn)
{
    XC_TRACE(TraceLevel);
    const char *whole = spec == nullptr ? "" : spec;
    if (last_turn < 1) return Refuse(InvalidTurns, whole);
    // Tables are only ever grown here, and growing clears them, the owners by turn included.
    if (static_cast<int>(_turn_values[0].size()) < last_turn) Allocate(last_turn);
    std::istringstream tokens(whole);
    std::string token;
    int covered = 0;
    int kind = NoKind;
    while (tokens >> token) {
        const int token_kind = ParseToken(token, last_turn, covered);
        if (token_kind == NoKind) return false;
        // The first token fixes the kind and the others must match it: "1-5[10] 6-10[5/7]" is
        // refused because one value per turn is mixed with two.
        if (kind == NoKind)
            kind = token_kind;
        else if (kind != token_kind)
            return Refuse(InvalidValues, token.c_str());
    }
    _single = kind == NoKind ? NoValue : kind;
    // The ranges must reach the last turn exactly. With last_turn 10, "1-5[10]" stops at 5 and is
    // refused, as is an empty spec, which covers 0.
    if (covered != last_turn) return Refuse(InvalidValues, whole);
    return true;
}

// Tries the grammars from the most specific to the plainest: a range with two values, a range with
// one, a pair, a single number. A token that fits stores its values and moves covered forward; a
// refused one has been reported already and yields NoKind.
int Objective::ParseToken(const std::string &token, int last_turn, int &covered)
{
    const char *text = token.c_str();
    int from = 0;
    int to = 0;
    int first = 0;
    int second = 0;
    // sscanf counts conversions only and would not notice a missing closing bracket, so the end of
    // the token is tested separately. "1-5[10/20" converts four fields and still fails here.
    const bool two_range = (std::sscanf(text, "%d-%d[%d/%d]", &from, &to, &first, &second) == 4 ||
                            std::sscanf(text, "%d-%d(%d/%d)", &from, &to, &first, &second) == 4) &&
                           EndsWith(token, "])");
    const bool one_range = !two_range &&
                           (std::sscanf(text, "%d-%d[%d]", &from, &to, &first) == 3 ||
                            std::sscanf(text, "%d-%d(%d)", &from, &to, &first) == 3) &&
                           EndsWith(token, "])");
    if (two_range || one_range) {
        if (one_range) second = first;
        if (first < 0 || second < 0) return RefuseToken(InvalidValues, text);
        // Ranges must join without gap or overlap. After "1-5[10]" covered is 5, so the next range
        // has to start at turn 6.
        if (from != covered + 1 || to < from || to > last_turn)
            return RefuseToken(InvalidTurns, text);
        for (int t = from; t <= to; ++t) {
            _turn_values[0][t - 1] = first;
            _turn_values[1][t - 1] = second;
        }
        // Value prefers a nonzero flat value to the table, so the flat pair has to be zero for the
        // range to show.
        _value = {0, 0};
        covered = to;
        return two_range ? TwoValues : OneValue;
    }
    // The digit test rejects trailing text such as "10/20x", which sscanf would accept as two
    // fields.
    if (std::sscanf(text, "%d/%d", &first, &second) == 2 && EndsWithDigit(token)) {
        if (first < 0 || second < 0 || (first == 0 && second == 0))
            return RefuseToken(InvalidValues, text);
        _value = {first, second};
        // A flat value holds for the whole game, so it counts as covering all turns at once.
        covered = last_turn;
        return TwoValues;
    }
    if (!IsNumber(text)) {
        // sscanf returns a negative EOF when the text ends before a conversion; the log shows that
        // as 0 fields.
        const int assigned = std::max(std::sscanf(text, "%d", &first), 0);
        XC_LOG(LogToErrorLog, false, LogError, 1030,
               "expected %d assignments, but %d fields were assigned: %s", ExpectedFields, assigned,
               text);
        MessageBoxX(InvalidValues, InvalidCaption, MB_OK | MB_ICONERROR);
        return NoKind;
    }
    // strtol yields a long, which may be wider than int, so the number is clamped before the cast:
    // where long has 64 bits, 3000000000 becomes 2147483647.
    first =
        static_cast<int>(std::clamp(std::strtol(text, nullptr, 10), long{INT_MIN}, long{INT_MAX}));
    _value = {first, first};
    covered = last_turn;
    return OneValue;
}

// Answers for side 0, which equals side 1 when the objective was given by single values.
int Objective::Value(int turn) const
{
    return Value(turn, 0);
}

int Objective::Value(int turn, int side) const
{
    if (!IsObjective() || side < 0 || side > 1) return 0;
    // A flat value of 0 means "look in the table", where turn 1 sits at index 0 and turns outside
    // the table are worth 0.
    if (_value[side] != 0) return _value[side];
    const auto &values = _turn_values[side];
    if (turn < 1 || turn > static_cast<int>(values.size())) return 0;
    return values[turn - 1];
}

// ---------------------------------------------------------------- owners and exits

void Units::UpdateObjectiveOwner(int x, int y)
{
    // Leaders, wagons and routed counters cannot take an objective by themselves, and an exit
    // objective keeps its owner whoever stands on it.
    if (!HasFormedUnit(x, y)) return;
    Objective &objective = _objectives[x][y];
    if (!objective.IsObjective() || objective.IsExit()) return;
    const int side = HexSide(x, y);
    if (side != objective._owner && side != -1) objective._owner = side;
}

namespace {

// Victory points of one counter leaving the map, by its own side's weights.
int ExitPoints(const Counter &counter, const Units &units)
{
    const Item *item = counter._item;
    if (item == nullptr || item->_side < 0 || item->_side > 1) return 0;
    const int s = item->_side;
    switch (item->Type()) {
    case ItemSupply:
        // Multiplying before dividing keeps the fraction until the end, where it is dropped:
        // strength 25 at weight 3 gives 75 / 10 = 7 points.
        return counter._strength * units._wagon_points[s] / WagonStrengthPerPoint;
    case ItemGunboat:
        return counter._strength * units._artillery_points[s];
    case ItemUnit:
        break;
    default:
        return 0;
    }
    switch (item->Arm()) {
    case ArmInfantry:
        // Truncated for each counter separately, so 130 men at weight 2 give 260 / 25 = 10, and
        // remainders are not pooled across the group.
        return counter._strength * units._infantry_points[s] / InfantryMenPerPoint;
    case ArmCavalry:
        return counter._strength * units._cavalry_points[s] / InfantryMenPerPoint;
    case ArmArtillery:
    case ArmHorseArtillery: {
        const int points = counter._strength * units._artillery_points[s];
        // Spiked guns score half, rounded down: 15 points become 7.
        return counter.Has(CounterSpiked) ? points / 2 : points;
    }
    default:
        return 0;
    }
}

} // namespace

// Scores the selected counters, records them in _exited and only then takes them off the map. The
// nodes point into the hex's stack, so everything read from them must come before the removal.
void Units::ExitUnits(int x, int y, const int *positions, int count)
{
    XC_TRACE(TraceLevel);
    const std::vector<HexStack::Node *> nodes = Selection(x, y, positions, count);
    int points = 0;
    for (const HexStack::Node *node : nodes) {
        points += ExitPoints(node->_value, *this);
        _exited.Append(node->_value);
    }
    Objective &objective = _objectives[x][y];
    // HexSide looks at the counters still in the stack; once they were removed, an emptied hex
    // would answer -1 and the owner would not match.
    if (objective.IsExit() && objective._owner == HexSide(x, y)) {
        // Points are taken off the exit's value, so 100 with 30 points leaving becomes 70 for both
        // sides.
        const int value = objective._value[0] - points;
        objective._value = {value, value};
    }
    HexStack &stack = _units[x][y];
    for (HexStack::Node *node : nodes)
        stack.Remove(node);
}
