/*
 * Runs command control for the side to move. CommandUpdate collects the commanding leaders into
 * the check list, links each to his nearest listed superior and rolls their checks from the top
 * down, leaving the results in the counters' strength and flags. CheckUnits then reads those
 * results through LeaderModifier to decide which disrupted units recover, so it must run after the
 * update. The work is done by free functions on the engine and a list; the Command methods at the
 * end pass in themselves and their own list.
 */
#include "src/Scenario/Command.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Scenario/Count.h"

#include <algorithm>
#include <string>

namespace {
// Details are logged only above this level; testing it first also saves working out the log
// arguments, such as names and nominal ratings.
constexpr int LeaderLogLevel = 3;

// Rows of the command distances.
constexpr int BrigadeDistance = 0;
constexpr int DivisionDistance = 1;
constexpr int CorpsDistance = 2;
constexpr int ArmyDistance = 3;

// The column is 1 for side 1 and 0 for any other value. An all-cavalry formation triples the table
// value, so 4 becomes 12. The formation must not be null; both callers test it first.
int Distance(const Count &engine, const Item *formation, int row)
{
    int range = engine._pdata._command_distance[row][formation->_side == 1 ? 1 : 0];
    if (formation->IsAllCavalry()) range *= 3;
    return range;
}

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}
} // namespace

char RatingLetter(int rating)
{
    // 71 is the character code of 'G', so 6 gives 65, which is 'A', and 0 gives 'G'.
    return static_cast<char>(71 - rating);
}

// Reads a leader's rating from his item and not from the counter's strength, where AssignModifier
// stores the modified rating; repeated checks therefore start from the same base and do not add
// up.
int CommandStrength(const Count &engine, const Counter &counter)
{
    int strength = 1;
    if (counter.IsLeader() && !counter.Has(CounterReplacementLeader))
        strength = counter._item->Strength();
    else if (HasGuns(counter))
        strength = counter.RatingOrOne();
    // Applies to the default of 1 as well, so a counter without a rating of its own comes to 0 at
    // night.
    if (engine.IsNight()) --strength;
    return strength;
}

// Depends only on the leader's own formation, not on who his listed superior is: a brigade leader
// placed directly under a corps leader is still measured by the division distance. An army leader
// gets 0, which CheckListPass takes as no limit.
int SuperiorRange(const Count &engine, const Counter &leader)
{
    const Item *formation = leader.Formation();
    if (formation == nullptr) return 0;
    switch (formation->Type()) {
    case ItemCorps:
        return Distance(engine, formation, ArmyDistance);
    case ItemDivision:
        return Distance(engine, formation, CorpsDistance);
    case ItemBrigade:
        return Distance(engine, formation, DivisionDistance);
    default:
        return 0;
    }
}

// Uses the formation's own row, where SuperiorRange uses the next one up. LeaderModifier takes a
// result of 0 as no limit, not as out of reach.
int CommandRange(const Count &engine, const Counter &counter, bool force)
{
    if (!force && !counter.IsCommandingLeader()) return 0;
    const Item *formation = counter.Formation();
    if (formation == nullptr) return 0;
    switch (formation->Type()) {
    case ItemArmy:
        return Distance(engine, formation, ArmyDistance);
    case ItemCorps:
        return Distance(engine, formation, CorpsDistance);
    case ItemDivision:
        return Distance(engine, formation, DivisionDistance);
    case ItemBrigade:
        return Distance(engine, formation, BrigadeDistance);
    default:
        return 0;
    }
}

void CheckListMake(Count &engine, CommandCheckList &list)
{
    list.Clear();
    const int side = engine.CurrentSide();
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            if (engine.HexSide(x, y) != side) continue;
            for (auto *node = engine._units[x][y].Head(); node != nullptr; node = node->_next) {
                Counter &counter = node->_value;
                if (!counter.IsLeader()) continue;
                // Both marks are cleared before the test for command, so leaders who stay off the
                // list lose them too. Those on the list may be marked disrupted again by
                // AssignModifier.
                counter.ClearFlags(CounterDisrupted);
                counter._flags2 &= ~CounterTemporaryDisruption;
                const bool commands =
                    Item::IsCommander(counter._item) ||
                    counter.Has(CounterReplacementLeader | CounterActingCommander);
                // The entry points to the counter inside the hex's list and keeps a copy of its
                // hex, so the check list goes stale once counters move or are removed, and must
                // then be rebuilt.
                if (commands) list.Append(CommandCheckEntry{&counter, HexCoord(x, y), nullptr});
                // The modified rating logged here is still the one from before this update, since
                // AssignModifier has not run yet.
                if (_loglevel > LeaderLogLevel)
                    XC_DETAIL("turn %d, leader %s, modified command rating %c, nominal command "
                              "rating %c, %s to check list",
                              engine.Turn(), counter.Name().Text(), RatingLetter(counter._strength),
                              RatingLetter(CommandStrength(engine, counter)),
                              commands ? "appended" : "not appended");
            }
        }
    }
}

// Compares every entry with every other. For a brigade leader with army, corps and division
// leaders listed, the choice narrows to the division in whatever order they come, because a
// candidate replaces the best one only when it lies inside it.
void CheckListReports(CommandCheckList &list)
{
    for (auto *entry = list.Head(); entry != nullptr; entry = entry->_next) {
        const Item *own = entry->_value._leader->Formation();
        const Item *best = nullptr;
        for (auto *other = list.Head(); other != nullptr; other = other->_next) {
            const Item *formation = other->_value._leader->Formation();
            // Skips the leader himself and others who lead the same formation, so nobody becomes
            // his own superior.
            if (formation == own || !Item::Contains(formation, own)) continue;
            if (best == nullptr || Item::Contains(best, formation)) best = formation;
        }
        entry->_value._superior = best;
    }
}

// With modifier 2 and a base of 3 the rating is 5: a roll of 5 passes and gives subordinates 3,
// while a roll of 6 fails, marks the leader disrupted and gives them 0.
int AssignModifier(const Count &engine, Counter &leader, int modifier)
{
    const int base = CommandStrength(engine, leader);
    // An isolated leader gets no help from above, but if he passes on his own rating he still
    // hands 1 down.
    const int given = leader.Has(CounterIsolated) ? 0 : modifier;
    const int old_strength = leader._strength;
    const int rating = std::min(given + base, MaxCommandRating);
    // Overwrites the last check's rating; LeaderModifier later reads this value as the commander's
    // help to his units.
    leader._strength = rating;
    const int roll = Dice(6);
    const bool passed = rating >= roll;
    const int result = passed ? given + 1 : 0;
    if (!passed) leader.SetFlags(CounterDisrupted);
    if (_loglevel > LeaderLogLevel)
        XC_DETAIL("turn %d, leader %s, modified command rating %c, nominal command rating %c, "
                  "modifier %d, old strength %d, new strength %d, command check %s, return value "
                  "%d",
                  engine.Turn(), leader.Name().Text(), RatingLetter(rating), RatingLetter(base),
                  modifier, old_strength, rating, passed ? "pass" : "fail", result);
    return result;
}

// Works down the chain by depth: each leader whose superior matches is checked, then those under
// his formation with what he passes on. CheckListReports must have filled the superiors first,
// since they alone decide who is reached.
void CheckListPass(const Count &engine, CommandCheckList &list, const Item *superior, int modifier,
                   HexCoord superior_hex)
{
    for (auto *node = list.Head(); node != nullptr; node = node->_next) {
        CommandCheckEntry &entry = node->_value;
        if (entry._superior != superior) continue;
        Counter &leader = *entry._leader;
        const int range = SuperiorRange(engine, leader);
        const int distance = HexDistance(entry._hex, superior_hex);
        int given = modifier;
        // At the top there is no superior, so the distance is ignored and the leader counts as
        // attached. Standing exactly at the range still counts as within reach: a range of 5
        // detaches from distance 6 on.
        if (superior != nullptr && range != 0 && range < distance) {
            leader.SetFlags(CounterDetached);
            // A detached leader still takes his check, without help; success then starts a new
            // chain below him at 1.
            given = 0;
        } else {
            leader.ClearFlags(CounterDetached);
        }
        const int passed_on = AssignModifier(engine, leader, given);
        if (_loglevel > LeaderLogLevel)
            XC_DETAIL("turn %d, leader %s, modified command rating %c, nominal command rating %c, "
                      "modifier_value %d, new_modifier %d",
                      engine.Turn(), leader.Name().Text(), RatingLetter(leader._strength),
                      RatingLetter(CommandStrength(engine, leader)), given, passed_on);
        const Item *own = leader.Formation();
        // The test stops endless recursion: a top leader without a formation would otherwise call
        // this again with the same null superior.
        if (own != superior) CheckListPass(engine, list, own, passed_on, entry._hex);
    }
}

// The order matters: the links need the complete list, and the checks follow the links. The
// starting hex is only a placeholder, as distance is not considered for leaders without a
// superior.
void CommandUpdate(Count &engine, CommandCheckList &list)
{
    CheckListMake(engine, list);
    CheckListReports(list);
    CheckListPass(engine, list, nullptr, 0, HexCoord(0, 0));
}

// Takes the first listed leader who leads the unit's formation and looks no further, even if he is
// out of range. The unit's detached mark is updated on every path, so the call has an effect even
// when the answer is not used.
int LeaderModifier(const Count &engine, const CommandCheckList &list, Counter &unit, HexCoord hex)
{
    const CommandCheckEntry *commander = nullptr;
    for (auto *node = list.Head(); node != nullptr; node = node->_next) {
        if (node->_value._leader->LeadsFormationOf(unit._item)) {
            commander = &node->_value;
            break;
        }
    }
    if (commander == nullptr) {
        unit.SetFlags(CounterDetached);
        return 0;
    }
    const int range = CommandRange(engine, *commander->_leader, false);
    if (range != 0 && range < HexDistance(hex, commander->_hex)) {
        unit.SetFlags(CounterDetached);
        return 0;
    }
    unit.ClearFlags(CounterDetached);
    // Comes after the detached mark is cleared: a unit with guns, or one whose commander failed
    // his check, is still within command but gets no help.
    if (HasGuns(unit) || commander->_leader->IsDisrupted()) return 0;
    return commander->_leader->_strength;
}

// Goes over the hexes of the side to move and gives each disrupted unit at most one roll. Hexes
// where a unit recovered are added to the caller's list, which is not emptied here.
String CheckUnits(Count &engine, const CommandCheckList &list, List<HexCoord> &hexes)
{
    int examined = 0;
    int undisrupted = 0;
    const int side = engine.CurrentSide();
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            if (engine.HexSide(x, y) != side) continue;
            bool changed = false;
            for (auto *node = engine._units[x][y].Head(); node != nullptr; node = node->_next) {
                Counter &unit = node->_value;
                if (unit._item == nullptr || unit._item->Type() != ItemUnit) continue;
                // Called before the test for disruption so that the detached mark is brought up to
                // date for units in good order too.
                const int modifier = LeaderModifier(engine, list, unit, HexCoord(x, y));
                if (_loglevel > LeaderLogLevel)
                    XC_DETAIL("turn %d, unit %s, leader modifier %d", engine.Turn(),
                              unit.Name().Text(), modifier);
                if (!unit.IsDisrupted()) continue;
                ++examined;
                bool recovers = false;
                // Temporary disruption ends without a roll, even for a mine-struck unit; otherwise
                // a mine-struck unit gets no roll and stays disrupted, though it counts as
                // checked.
                if (unit.Has2(CounterTemporaryDisruption))
                    recovers = true;
                else if (!unit.Has(CounterMineStruck))
                    recovers = Dice(6) <= CommandStrength(engine, unit) + modifier;
                if (recovers) {
                    unit.ClearDisrupted();
                    ++undisrupted;
                    changed = true;
                }
            }
            // Added after the whole stack is done, so a hex appears once however many of its units
            // recovered.
            if (changed) hexes.Append(HexCoord(x, y));
        }
    }
    if (examined == 0) return String();
    return String("***** " + std::to_string(undisrupted) + " units undisrupted out of " +
                  std::to_string(examined) + " units checked *****\n");
}

// The leaders go first because the units' rolls use the ratings and failures that this turn's
// leader checks have just stored.
String CommandCheck(Count &engine, CommandCheckList &list, List<HexCoord> &hexes)
{
    {
        XC_TRACE(TraceMain);
        CommandUpdate(engine, list);
    }
    return CheckUnits(engine, list, hexes);
}

Command::Command()
{
    XC_TRACE(TraceConstructor);
}

Command::~Command() = default;

// The leading :: in this and the following methods is required: without it the name would find the
// method itself, which hides the free function of the same name.
String Command::CommandCheck(List<HexCoord> &hexes)
{
    return ::CommandCheck(*this, _check_list, hexes);
}

void Command::CommandUpdate()
{
    ::CommandUpdate(*this, _check_list);
}

void Command::CheckListMake()
{
    ::CheckListMake(*this, _check_list);
}

void Command::CheckListReports()
{
    ::CheckListReports(_check_list);
}

// Works on the list as it stands, so CheckListMake and CheckListReports must have run on it
// before.
void Command::CheckListPass(const Item *superior, int modifier, HexCoord superior_hex)
{
    ::CheckListPass(*this, _check_list, superior, modifier, superior_hex);
}

int Command::AssignModifier(Counter &leader, int modifier)
{
    return ::AssignModifier(*this, leader, modifier);
}

int Command::CommandStrength(const Counter &counter) const
{
    return ::CommandStrength(*this, counter);
}

int Command::SuperiorRange(const Counter &leader) const
{
    return ::SuperiorRange(*this, leader);
}

int Command::CommandRange(const Counter &counter, bool force) const
{
    return ::CommandRange(*this, counter, force);
}

// Reads the list left by the last CommandUpdate and does not refresh it; CommandCheck does both
// steps.
String Command::CheckUnits(List<HexCoord> &hexes)
{
    return ::CheckUnits(*this, _check_list, hexes);
}

int Command::LeaderModifier(Counter &unit, HexCoord hex)
{
    return ::LeaderModifier(*this, _check_list, unit, hex);
}
