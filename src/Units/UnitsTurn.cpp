// The turn work of the Units layer: reading a new scenario with its script choice, reinforcement
// arrivals, releases of fixed units, the phase advance and the per-phase counter flags.

#include "common/addons/lib/Logging.h"
#include "src/Base/Side.h"
#include "src/Units/Units.h"

namespace {
constexpr int Percent = 100;
constexpr double PercentScale = 100.0;
// A late reinforcement's chance grows by a point per failed phase, up to this many points.
constexpr int MaxArrivalBonus = 10;
constexpr const char *ArrivedHeader = "***** Reinforcements have arrived *****\n";
constexpr const char *ReleasedHeader = "***** Units that have been released *****\n";
// Cleared on both sides as a movement phase begins; the fire and melee phases leave these flags
// alone.
constexpr unsigned PhaseStartFlags = CounterMeleed | CounterDismounting;

// The hex at which an arriving entry enters: one of its arrival hexes by their percents, or its
// own hex.
HexCoord ArrivalHexOf(const Scheduled &entry)
{
    // The percents are summed until they pass r. With hexes of 30 and 50 percent, r = 29 takes the
    // first, r = 30 the second, and r = 85 runs off the list to the entry's own hex, as does an
    // empty list.
    const int r = static_cast<int>(RandomFraction() * Percent);
    int sum = 0;
    for (const auto *node = entry._hexes.Head(); node != nullptr; node = node->_next) {
        sum += node->_value._percent;
        if (r < sum) return node->_value._hex;
    }
    return entry._hex;
}

} // namespace

bool Units::ReadScenario(std::istream &in)
{
    XC_TRACE(TraceMain);
    if (!Read(in, true)) return false;
    _exited.Clear();
    _dead.Clear();
    _script_index = static_cast<int>(RandomFraction() * _script_count);
    // With no scripts the product is 0 and this makes the index -1, which IsScripted and
    // ClearCurrentScript both take as no script.
    if (_script_index >= _script_count) _script_index = _script_count - 1;
    for (int i = 0; i < static_cast<int>(_scripts.size()); ++i) {
        // The scripts not chosen are emptied in place, not erased, so that the index still points
        // at the chosen one.
        if (i != _script_index) _scripts[i]._entries.Clear();
    }
    return true;
}

// Does the work of a movement phase for the side in turn and returns the text to show; in other
// phases it gives an empty text and touches nothing. Hexes are added to `changed` without a check
// for doubles, so one hex may be listed twice.
String &Units::Next(String &out, List<Arrival> &arrivals, List<int> &released,
                    List<HexCoord> &changed)
{
    XC_TRACE(TraceLevel);
    out = String();
    if (_phase != MovementPhase) return out;
    String text;
    // The callees empty the string they are given, so they write to `text` and not to `out`, which
    // would lose what was gathered before.
    out += ArriveReinforcements(text, arrivals);
    out += ReleaseUnits(text, released, changed);
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            if (CostFlag(x, y)) changed.Append(HexCoord(x, y));
        }
    }
    // The costs are zeroed after the loop, so that CostFlag is asked while they still stand.
    _entry_cost.Fill(0);
    return out;
}

bool Units::Next(int first_side, int minutes)
{
    XC_TRACE(TraceLevel);
    if (!CanGoOn()) return false;
    // Both refusals come before the switch, so a false result leaves the counter flags and used
    // movement as they were. The switch reads the phase as this call leaves it.
    if (!Phase::Next(first_side, minutes, (_options & OptionPlayInPhases) != 0,
                     (_options & OptionSeparateMelee) != 0))
        return false;
    switch (_phase) {
    case MovementPhase:
        ClearUnitFlagEverywhere(PhaseStartFlags);
        ClearUnitFlagEverywhere(CounterOverrun);
        ClearUnitFlagEverywhere(CounterFired);
        ClearUnitFlagOnSide(CounterFiredOn, OtherSide(_side));
        ResetMovementUsed();
        break;
    case DefensiveFirePhase:
    case OffensiveFirePhase:
        ClearUnitFlagEverywhere(CounterFired);
        ClearUnitFlagOnSide(CounterFiredOn, OtherSide(_side));
        break;
    case MeleePhase:
        ResetMovementUsed();
        break;
    default:
        break;
    }
    return true;
}

// The battle goes on while a side that still has units has an objective to gain, or when neither
// side has anything to gain. Scheduled entries count as units, so a side with an empty map but
// reinforcements due is not finished.
bool Units::CanGoOn() const
{
    std::array<bool, 2> has_units{false, false};
    std::array<bool, 2> can_gain{false, false};
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            const int side = HexSide(x, y);
            if (side == 0 || side == 1) has_units[side] = true;
            const Objective &objective = _objectives[x][y];
            if (!objective.IsObjective()) continue;
            // An objective with a value above 0 is a gain for the side that does not own it; at 0
            // or below the owner is the gainer. If side 0 owns one worth 50, side 1 can gain, and
            // it needs units for that to count.
            const int gainer =
                objective.Value(_turn) > 0 ? OtherSide(objective._owner) : objective._owner;
            if (gainer == 0 || gainer == 1) can_gain[gainer] = true;
        }
    }
    if (!can_gain[0] && !can_gain[1]) return true;
    for (const auto *node = _scheduled.Head(); node != nullptr; node = node->_next) {
        const int side = node->_value.Side();
        if (side == 0 || side == 1) has_units[side] = true;
    }
    return (has_units[0] && can_gain[0]) || (has_units[1] && can_gain[1]);
}

String &Units::ArriveReinforcements(String &out, List<Arrival> &arrivals)
{
    XC_TRACE(TraceLevel);
    out = String();
    bool arrived = false;
    // Positions count from 1 in the list as it stands at that moment, so an arrival does not
    // advance the count. If the first two entries both arrive, they are recorded as 1 and 1, and
    // repeating the removals in that order finds the same entries.
    int position = 1;
    ListIterator<Scheduled> walk(_scheduled);
    while (auto *node = walk.Next()) {
        Scheduled &entry = node->_value;
        if (!DateNotAfter(entry._date, _date) || entry.Side() != _side) {
            ++position;
            continue;
        }
        const int roll = Dice(Percent);
        // A chance of 60 with a bonus of 3 arrives on a roll of 63 or less. A failed roll adds a
        // point for the next try, and the entry stays in the list.
        if (entry._chance + entry._bonus >= roll) {
            const HexCoord hex = ArrivalHexOf(entry);
            arrivals.Append(Arrival{position, hex});
            ArriveScheduled(node, hex._x, hex._y);
            arrived = true;
            continue;
        }
        if (entry._bonus < MaxArrivalBonus) ++entry._bonus;
        ++position;
    }
    if (arrived) out = ArrivedHeader;
    return out;
}

// Adds the point of a failed arrival to the due entries of the side in turn, without rolling or
// removing. ArriveReinforcements adds that point itself, so running both in one phase would raise
// a waiting entry twice.
void Units::GainArrivalBonuses()
{
    if (_phase != MovementPhase) return;
    for (auto *node = _scheduled.Head(); node != nullptr; node = node->_next) {
        Scheduled &entry = node->_value;
        if (DateNotAfter(entry._date, _date) && entry.Side() == _side &&
            entry._bonus < MaxArrivalBonus)
            ++entry._bonus;
    }
}

// Moves an entry from the schedule to the arrived groups of its side. An x or y of -1 keeps the
// entry's own hex. The group is copied before the removal because `scheduled` refers into the
// node; callers must not use the node afterwards.
void Units::ArriveScheduled(ListNode<Scheduled> *entry, int x, int y)
{
    if (entry == nullptr) return;
    Scheduled &scheduled = entry->_value;
    if (x != -1 && y != -1) scheduled._hex = HexCoord(x, y);
    const int side = scheduled.Side();
    if (side == 0 || side == 1) {
        Reinforce group;
        group._units = scheduled._units;
        group._displacement = scheduled._displacement;
        group._hex = scheduled._hex;
        _arrived[side].Append(group);
    }
    _scheduled.Remove(entry);
}

String &Units::ReleaseUnits(String &out, List<int> &released, List<HexCoord> &changed)
{
    XC_TRACE(TraceLevel);
    out = String();
    std::vector<const Item *> items;
    String names;
    int position = 1;
    ListIterator<Release> walk(_releases);
    while (auto *node = walk.Next()) {
        const Release &release = node->_value;
        if (release._item == nullptr || !DateNotAfter(release._date, _date) ||
            release._item->_side != _side) {
            ++position;
            continue;
        }
        // The draw comes first, so an entry that reaches this test uses one random number whether
        // or not a script names its item. A chance of 0 cannot win the draw, but a script entry
        // that has come due can still release the item for a computer side.
        const bool due = release._chance / PercentScale > static_cast<double>(RandomFraction()) ||
                         (IsAISide(_side) && IsScripted(release._item));
        if (!due) {
            ++position;
            continue;
        }
        names += release._item->_name;
        names += "\n";
        items.push_back(release._item);
        released.Append(position);
        // The name and item pointer are taken before this, as `release` refers into the node. The
        // position is not advanced, so the recorded positions follow the shrinking list as in
        // ArriveReinforcements.
        _releases.Remove(node);
    }
    if (items.empty()) return out;
    ClearReleasedFlags(items, changed);
    out = ReleasedHeader;
    out += names;
    return out;
}

// Looks for the item in the chosen script with a date already reached; what the entry orders is
// not considered.
bool Units::IsScripted(const Item *item) const
{
    if (_script_index < 0 || _script_index >= static_cast<int>(_scripts.size())) return false;
    const AIScriptList &list = _scripts[_script_index];
    for (const auto *node = list._entries.Head(); node != nullptr; node = node->_next) {
        const AIScript &script = node->_value._script;
        if (script._item == item && DateNotAfter(script._date, _date)) return true;
    }
    return false;
}

// Frees the counters on the map that belong to the released items, using up `items` on the way so
// that the scan can stop once the list is empty. A hex is reported once, however many of its
// counters were freed.
void Units::ClearReleasedFlags(std::vector<const Item *> &items, List<HexCoord> &changed)
{
    for (int x = 0; x < _width && !items.empty(); ++x) {
        for (int y = 0; y < _height && !items.empty(); ++y) {
            bool cleared = false;
            for (auto *node = _units[x][y].Head(); node != nullptr && !items.empty();
                 node = node->_next) {
                Counter &counter = node->_value;
                for (auto it = items.begin(); it != items.end();) {
                    const Item *released = *it;
                    if (released == counter._item) {
                        counter.ClearFlags(CounterFixed);
                        cleared = true;
                        // An item other than supply is dropped at its first match. Supply items
                        // and formations stay in the list, so later counters can match them too,
                        // and the scan then covers the whole map.
                        if (released->Type() != ItemSupply) {
                            it = items.erase(it);
                            continue;
                        }
                    } else if (released->IsFormation() && Item::Contains(released, counter._item)) {
                        counter.ClearFlags(CounterFixed);
                        cleared = true;
                    }
                    ++it;
                }
            }
            if (cleared) changed.Append(HexCoord(x, y));
        }
    }
}

String &Units::ClearSideMarks(String &out, List<HexCoord> &changed)
{
    XC_TRACE(TraceLevel);
    out = String();
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            if (HexSide(x, y) != _side) continue;
            bool cleared = false;
            for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                Counter &counter = node->_value;
                if (!counter.Has(CounterReleasePending)) continue;
                // The fixed flag goes together with the pending mark; fixed counters without that
                // mark stay fixed.
                counter.ClearFlags(CounterFixed | CounterReleasePending);
                cleared = true;
            }
            if (cleared) changed.Append(HexCoord(x, y));
        }
    }
    return out;
}

bool Units::HasReinforcementsPending() const
{
    if (_phase != MovementPhase || (_side != 0 && _side != 1)) return false;
    return _arrived[_side].Head() != nullptr;
}

void Units::ClearCurrentScript()
{
    // The index itself is kept, so later questions to IsScripted search an empty list and answer
    // false.
    if (_script_index >= 0 && _script_index < static_cast<int>(_scripts.size()))
        _scripts[_script_index]._entries.Clear();
}
