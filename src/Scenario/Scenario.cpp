/*
 * Runs the scenario layer over the unit map: it loads a scenario, steps through its phases, scores
 * objectives and losses, and advances field works and bridge repair. Much of the work is done by
 * free functions on a Units or Count, to which the Scenario methods pass themselves and their own
 * parameters. NewPhase takes a print of the map, runs the steps of the phase, then compares the
 * map with the print to list the changed hexes. The stack cursor is shared by NextStack, PrevStack
 * and the HexCan queries, and HexCoord() in it means that no stack is chosen.
 */
#include "src/Scenario/Scenario.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/Direction.h"
#include "src/Base/Side.h"
#include "src/Scenario/Count.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace {
// Bridge repair and the share of a unit's strength are counted in percent.
constexpr int PercentBase = 100;
// Trench work: every started hundred men adds one point.
constexpr int TrenchMen = 100;
// Optional rule "Per Cannon Ammunition" multiplies an arriving battery's reserve by its guns.
constexpr int AmmoPerGunRule = OptionPerCannonAmmo;

// A counter may have no item, so the pointer is tested before it is asked about guns.
bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

String HexLine(int x, int y)
{
    return String("    ") + AtHexText(x, y) + "\n";
}

// Turns a side into an array index: 1 stays 1 and every other value becomes 0, so the result can
// index a two-place array without a range check.
int SideIndex(int side)
{
    return side == 1 ? 1 : 0;
}

// The entries of a script list, or none for an index out of range.
const AIScriptList *ScriptList(const Units &units, int index)
{
    if (index < 0 || index >= static_cast<int>(units._scripts.size())) return nullptr;
    return &units._scripts[static_cast<size_t>(index)];
}
} // namespace

namespace {

// The values are given by position, so their order must follow the members of HexValues. A hex
// field left out here can change without the comparison noticing it.
MapFingerprint::HexValues ValuesOfHex(const Units &units, int x, int y)
{
    return MapFingerprint::HexValues{units._objectives[x][y]._owner,
                                     units._entry_cost[x][y],
                                     {units._casualties[0][x][y], units._casualties[1][x][y]},
                                     units._breastworks[x][y].Value(),
                                     units._bridges[x][y]._sides.Value(),
                                     units._bridges[x][y]._value,
                                     units._trench_value[x][y]};
}

// Two counters count as equal when these eight values agree. The item is compared by its pointer,
// and a change to any other field of a counter does not mark its hex as changed.
MapFingerprint::CounterValues ValuesOfCounter(const Counter &c)
{
    return MapFingerprint::CounterValues{c._item,     c._facing.Value(), c._position.Value(),
                                         c._strength, c._fatigue,        c._movement_used,
                                         c._flags,    c._flags2};
}

} // namespace

// Hexes are numbered column by column, so hex (x, y) has the index x * Height() + y. The counters
// of all hexes lie in one sequence, and _first_counter tells where those of each hex begin. Stacks
// of 2, 0 and 3 counters give 0, 2, 2, 5. The print is resized and cleared first, so an old one
// can be filled again.
void TakeFingerprint(const Units &units, MapFingerprint &print)
{
    const size_t hexes = units._units.Size();
    print._hexes.resize(hexes);
    print._first_counter.resize(hexes + 1);
    print._counters.clear();
    size_t i = 0;
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y, ++i) {
            print._first_counter[i] = static_cast<std::uint32_t>(print._counters.size());
            for (const auto *node = units._units[x][y].Head(); node != nullptr; node = node->_next)
                print._counters.push_back(ValuesOfCounter(node->_value));
            print._hexes[i] = ValuesOfHex(units, x, y);
        }
    }
    // The extra last place closes the range of the last hex, so that hex i can be read as first[i]
    // to first[i + 1] without a special case.
    print._first_counter[hexes] = static_cast<std::uint32_t>(print._counters.size());
}

MapFingerprint Fingerprint(const Units &units)
{
    MapFingerprint print;
    TakeFingerprint(units, print);
    return print;
}

namespace {

// The hexes the list holds, by index in map order.
std::vector<bool> ListedHexes(const Units &units, const List<HexCoord> &hexes)
{
    // One flag for each hex spares the callers a walk through the list for each hex they compare.
    std::vector<bool> listed(units._units.Size(), false);
    for (const auto *node = hexes.Head(); node != nullptr; node = node->_next) {
        const HexCoord hex = node->_value;
        // A hex off the map has no place in the vector and would index outside it or hit another
        // hex.
        if (units.IsOnMap(hex._x, hex._y))
            listed[static_cast<size_t>(hex._x) * static_cast<size_t>(units.Height()) +
                   static_cast<size_t>(hex._y)] = true;
    }
    return listed;
}

// Whether hex i's counters in the print are those of the stack.
bool SameCounters(const MapFingerprint &print, size_t i, const HexStack &stack)
{
    // Walks the stored range and the live stack together. The end of the range is tested before
    // the print is read, so a stack that has grown stops there, and one that has shrunk leaves
    // `at` short of `end`. The order in the stack matters: the same counters in another order
    // count as a change.
    std::uint32_t at = print._first_counter[i];
    const std::uint32_t end = print._first_counter[i + 1];
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next, ++at) {
        if (at == end || !(print._counters[at] == ValuesOfCounter(node->_value))) return false;
    }
    return at == end;
}

} // namespace

// Appends every hex whose print changed and that the list does not hold yet.
void AppendChangedHexes(const Units &units, const MapFingerprint &before,
                        const MapFingerprint &after, List<HexCoord> &hexes)
{
    // The flags are taken once, before anything is appended. That is enough, because each hex is
    // visited only once and so cannot be added twice. Both prints must have been taken from a map
    // of this size.
    const std::vector<bool> listed = ListedHexes(units, hexes);
    size_t i = 0;
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y, ++i) {
            const auto b = before._counters.begin();
            const auto a = after._counters.begin();
            // std::equal gets both ends of both ranges, so stacks of different heights compare as
            // different.
            const bool same =
                before._hexes[i] == after._hexes[i] &&
                std::equal(b + before._first_counter[i], b + before._first_counter[i + 1],
                           a + after._first_counter[i], a + after._first_counter[i + 1]);
            if (!same && !listed[i]) hexes.Append(HexCoord(x, y));
        }
    }
}

// Compares the earlier print with the live map, which saves building a second print. The indices
// are valid only while the map keeps the size it had when the print was taken.
void AppendChangedHexes(const Units &units, const MapFingerprint &before, List<HexCoord> &hexes)
{
    const std::vector<bool> listed = ListedHexes(units, hexes);
    size_t i = 0;
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y, ++i) {
            const bool same = before._hexes[i] == ValuesOfHex(units, x, y) &&
                              SameCounters(before, i, units._units[x][y]);
            if (!same && !listed[i]) hexes.Append(HexCoord(x, y));
        }
    }
}

// ---- weather

int InitialWeather(const Pdata &pdata, const Date &now)
{
    // Counts the entries from the head of the list whose date has come, which gives the 1-based
    // number of the last one, or 0 when none is due. The count stops at the first later date, so
    // the list must be in date order. No chance is drawn here, unlike in UpdateWeather.
    int weather = 0;
    for (auto *node = pdata._weather_list.Head(); node != nullptr; node = node->_next) {
        if (!DateNotAfter(node->_value._date, now)) break;
        ++weather;
    }
    return weather;
}

// Looks only at entries after the current one, so the weather never goes back to an earlier entry.
// When several are due and win their draw, the last of them is taken. With weather 1 and entries 2
// and 3 both winning, the result is 3.
int UpdateWeather(const Pdata &pdata, int weather, const Date &now)
{
    const int count = pdata._weather_list.Count();
    int current = weather;
    for (int i = weather + 1; i <= count; ++i) {
        // A draw for every later entry, due or not, so that the sequence of draws is fixed.
        const int roll = Dice(100, true);
        if (DateNotAfter(pdata.WeatherDate(i), now) && pdata.WeatherChance(i) >= roll) current = i;
    }
    return current;
}

// ---- objectives and victory

int ObjectivePoints(const Units &units, int first_side)
{
    XC_TRACE(TraceLevel);
    // The score is seen from the first side: a is its index and b is the other side's.
    const int a = SideIndex(first_side);
    const int b = 1 - a;
    const int turn = units.Turn();
    int sum = 0;
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y) {
            const Objective &objective = units._objectives[x][y];
            if (!objective.IsObjective()) continue;
            if (IsNumber(objective._spec.Text())) {
                const int v = objective._value[a];
                // A negative value counts for or against the first side by one less than its size:
                // -5 gives 4 when the first side owns the hex and -4 otherwise. A value of 10
                // gives 10 to an owner and nothing otherwise.
                if (v < 0)
                    sum += objective._owner == a ? -1 - v : v + 1;
                else if (objective._owner == a)
                    sum += v;
            } else if (objective._single == Objective::TwoValues) {
                const int va = objective._value[a];
                const int vb = objective._value[b];
                if (va > 0 || vb > 0 || (va == 0 && vb == 0)) {
                    // Points are summed over the turns so far from the owners that SetSides
                    // recorded. The sum stops at the end of the record, so a turn beyond it adds
                    // nothing. If Value gave 5 each time, two turns held by a and one by b would
                    // give 5 + 5 - 5 = 5.
                    const int recorded = static_cast<int>(objective._owner_by_turn.size());
                    for (int t = 1; t <= turn && t <= recorded; ++t) {
                        const int owner = objective._owner_by_turn[static_cast<size_t>(t - 1)];
                        if (owner == a)
                            sum += objective.Value(t, a);
                        else if (owner == b)
                            sum -= objective.Value(t, b);
                    }
                }
            } else if (objective._single == Objective::OneValue && objective._value[a] == 0 &&
                       objective._value[b] == 0 && objective._owner == a) {
                // This kind counts once, with the value for the current turn, and only while the
                // first side holds the hex.
                sum += objective.Value(turn, a);
            }
        }
    }
    return sum;
}

// Writes the present owner of each objective into the place of the current turn, where turn 1 is
// index 0. ObjectivePoints adds up this record, so ownership that was not written here does not
// reach the score of a two-value objective. Calling it again in the same turn overwrites the same
// place.
void SetSides(Units &units)
{
    XC_TRACE(TraceLevel);
    const int turn = units.Turn();
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y) {
            Objective &objective = units._objectives[x][y];
            if (!objective.IsObjective() || objective._ai_made != 0) continue;
            // The record holds one place per turn of the scenario; a turn past it has none.
            if (turn >= 1 && turn <= static_cast<int>(objective._owner_by_turn.size()))
                objective._owner_by_turn[static_cast<size_t>(turn - 1)] = objective._owner;
        }
    }
}

// True at the end of the last phase of the second side to play, which is when both sides have had
// their part of the turn. The last phase is 3 if either option is set, and 0 if neither is.
bool PhaseEndRecordsSides(int phase, int side, int options, int first_side)
{
    const bool melee_ends = (options & (OptionPlayInPhases | OptionSeparateMelee)) != 0;
    const int last_phase = melee_ends ? 3 : 0;
    return phase == last_phase && side != first_side;
}

// Losses of the other side raise the score and losses of the first side lower it. With 30
// objective points, 50 points lost by the other side and 20 by the first, the score is 30 + 50 -
// 20 = 60.
int VictoryScore(const Units &units, int first_side)
{
    const int a = SideIndex(first_side);
    const int b = 1 - a;
    const LossSummaryResult losses = units.LossSummary();
    auto points = [&](int side) {
        return losses._infantry_points[side] + losses._cavalry_points[side] +
               losses._artillery_points[side] + losses._gunboat_points[side] +
               losses._wagon_points[side] + losses._leader_points[side];
    };
    return ObjectivePoints(units, first_side) + points(b) - points(a);
}

// The four levels must rise from first to last. The outer bounds are tested before the inner ones,
// since a score beyond levels[3] also passes levels[2]. With -100, -50, 50 and 100, a score of 60
// is a minor victory, 100 a major one and 0 a draw.
int VictoryLevel(int score, const std::array<int, 4> &levels)
{
    if (score <= levels[0]) return VictoryMajorDefeat;
    if (score <= levels[1]) return VictoryMinorDefeat;
    if (score >= levels[3]) return VictoryMajorVictory;
    if (score >= levels[2]) return VictoryMinorVictory;
    return VictoryDraw;
}

const char *VictoryLevelName(int level)
{
    static const char *const names[] = {"Major Defeat", "Minor Defeat", "Draw", "Minor Victory",
                                        "Major Victory"};
    // The level indexes the table directly, so the names must stay in the order of the Victory
    // constants. A level outside them reads as a draw rather than running past the table.
    if (level < VictoryMajorDefeat || level > VictoryMajorVictory) return "Draw";
    return names[level];
}

String SideVictoryText(int side, int level)
{
    if (level == VictoryDraw) return String("Draw");
    return String(side == 1 ? "Confederate " : "Union ") + VictoryLevelName(level);
}

// ---- field works and bridge repair

String BuildWorks(Count &engine, List<HexCoord> &hexes)
{
    // Only hexes of the side whose phase it is are worked. Trench work in a hex is tried only when
    // no breastworks were built there in this step, since || stops at the first success. The two
    // texts are collected apart so that each gets its own heading, and a heading appears only if
    // something stands under it.
    XC_TRACE(TraceLevel);
    String breastworks;
    String trenches;
    const int side = engine.CurrentSide();
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            if (engine.HexSide(x, y) != side) continue;
            if (BuildBreastworks(engine, x, y, breastworks) || DigTrenches(engine, x, y, trenches))
                hexes.Append(HexCoord(x, y));
        }
    }
    String report;
    if (!breastworks.IsEmpty())
        report = String("**** Units constructed breastworks ****\n") + breastworks;
    if (!trenches.IsEmpty()) report += String("**** Hexes with new trenches ****\n") + trenches;
    return report;
}

// Builders in column dig trenches instead, so only the others count here. Their strength is added
// up by the way they face, and each of the six sides then has its own roll.
bool BuildBreastworks(Count &engine, int x, int y, String &text)
{
    std::array<int, 6> sums{};
    for (auto *node = engine._units[x][y].Head(); node != nullptr; node = node->_next) {
        const Counter &counter = node->_value;
        if (!counter.Has(CounterBuildingWorks) || counter.IsColumn()) continue;
        const int index = DirectionIndex(counter._facing);
        if (index >= 0 && index < 6)
            sums[static_cast<size_t>(index)] += engine.EffectiveStrength(counter);
    }
    bool built = false;
    const Pdata &pdata = engine._pdata;
    for (int index = 0; index < 6; ++index) {
        const int sum = sums[static_cast<size_t>(index)];
        // A side without builders makes no draw, so the number of random draws depends on how many
        // sides are being worked.
        if (sum == 0) continue;
        // The chance grows with the strength on that side and equals the building percentage at a
        // third of the stacking limit. With 50 percent, a limit of 3000 and 500 men it is 0.5 *
        // (500 / 1000) = 0.25. Larger forces may pass 1.
        const double chance =
            (pdata._breastworks_building / 100.0) * (sum / (pdata._max_stacking / 3.0));
        const long double roll = RandomFraction();
        if (chance < roll) continue;
        const DirectionSet direction = DirectionFromIndex(index);
        engine.AddBreastworks(x, y, direction);
        StopBuilding(engine, x, y, direction.Value());
        text += HexLine(x, y);
        built = true;
    }
    return built;
}

// Adds the work of the counters in column to the hex's running total, which is kept from one phase
// to the next. True means that work was added, even if no trench was finished, because the stored
// total changed and the hex must be listed. Text is added only for a finished trench.
bool DigTrenches(Count &engine, int x, int y, String &text)
{
    const HexStack &stack = engine._units[x][y];
    if (stack.IsEmpty()) return false;
    int sum = 0;
    for (auto *node = stack.Head(); node != nullptr; node = node->_next) {
        const Counter &counter = node->_value;
        // Each counter is rounded up on its own, before the sum: 250 men give (250 + 99) / 100 =
        // 3, and two counters of 50 give 1 each.
        if (counter.Has(CounterBuildingWorks) && counter.IsColumn())
            sum += (engine.EffectiveStrength(counter) + TrenchMen - 1) / TrenchMen;
    }
    if (sum == 0) return false;
    engine.SetTrenchValue(x, y, engine.TrenchValue(x, y) + sum);
    if (engine.TrenchValue(x, y) >= engine._pdata._trench_construction) {
        engine.SetHexFlags(x, y, HexTrench);
        StopBuilding(engine, x, y, DirectionNone);
        // The total starts again at 0, so work beyond the threshold is not carried over. With a
        // threshold of 10, a total of 8 and 3 added points finish the trench and the extra point
        // is dropped.
        engine.SetTrenchValue(x, y, 0);
        text += HexLine(x, y);
    }
    return true;
}

// Direction has two meanings: one of the six sides ends the work of those building breastworks
// that way, while DirectionNone ends the work of the trench diggers. Clearing the column flag
// along with the building flag takes diggers out of column.
void StopBuilding(Count &engine, int x, int y, int direction)
{
    for (auto *node = engine._units[x][y].Head(); node != nullptr; node = node->_next) {
        Counter &counter = node->_value;
        if (!counter.Has(CounterBuildingWorks)) continue;
        const bool digger = counter.IsColumn();
        if ((!digger && counter._facing.Value() == direction) ||
            (digger && direction == DirectionNone))
            counter.ClearFlags(CounterBuildingWorks | CounterColumn);
    }
}

String RepairBridges(Count &engine, List<HexCoord> &hexes)
{
    XC_TRACE(TraceLevel);
    String text;
    const int side = engine.CurrentSide();
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            if (engine.HexSide(x, y) == side) text += RepairBridgesInHex(engine, x, y, hexes);
        }
    }
    if (text.IsEmpty()) return text;
    return String("**** Units repairing bridges ****\n") + text;
}

// The progress of a repair is stored in the hex a unit faces, not in the one it stands in, so
// several units, even from different hexes, can add to the same bridge.
String RepairBridgesInHex(Count &engine, int x, int y, List<HexCoord> &hexes)
{
    String text;
    const Pdata &pdata = engine._pdata;
    const int enemy = OtherSide(engine.HexSide(x, y));
    for (auto *node = engine._units[x][y].Head(); node != nullptr; node = node->_next) {
        Counter &counter = node->_value;
        if (!counter.Has(CounterRepairingBridge)) continue;
        HexCoord n;
        // A unit facing off the map has no bridge to work on, so its order is dropped and its hex
        // listed to show the change.
        if (!engine.Neighbour(counter._facing, x, y, n)) {
            counter.ClearFlags(CounterRepairingBridge);
            hexes.Append(HexCoord(x, y));
            continue;
        }
        // These units add nothing this time but keep their flag, so they go on with the work once
        // the hindrance is gone.
        if (counter.IsRouted() || counter.IsDisrupted() || engine.HexSide(n._x, n._y) == enemy)
            continue;
        // A percentage of the strength, rounded down but at least 1, so that a small unit still
        // makes progress. At 5 percent, 250 men add 12 and 10 men add 1 instead of 0.
        int increment = pdata._bridge_repair * counter._strength / PercentBase;
        if (increment == 0) increment = 1;
        int value = engine._bridges[n._x][n._y]._value + increment;
        // The value is held at the maximum and the unit stops. A later unit in the stack working
        // on the same bridge also reaches the maximum and stops; an earlier one keeps its flag
        // until the next repair step.
        if (value >= pdata._bridge_maximum) {
            value = pdata._bridge_maximum;
            counter.ClearFlags(CounterRepairingBridge);
            hexes.Append(HexCoord(x, y));
        }
        engine._bridges[n._x][n._y]._value = value;
        text += String("    ") + counter.Name() + AtHexText(x, y) + "\n";
        hexes.Append(n);
    }
    return text;
}

// ---- scenario start and status

void ReserveScheduledAmmo(Count &engine)
{
    // Takes the resupply of each battery still on the schedule out of its side's pool in advance.
    // Under the per-gun rule a battery of 4 guns with a resupply of 20 takes 80. The pool stops at
    // 0, so a pool of 50 would end at 0 and not at -30.
    for (auto *entry = engine._scheduled.Head(); entry != nullptr; entry = entry->_next) {
        for (auto *node = entry->_value._units.Head(); node != nullptr; node = node->_next) {
            const Counter &counter = node->_value;
            if (!HasGuns(counter)) continue;
            const int side = SideIndex(counter._item->_side);
            int amount = engine._pdata._artillery_resupply[static_cast<size_t>(side)];
            if ((engine._options & AmmoPerGunRule) != 0) amount *= counter._strength;
            int &pool = engine._artillery_ammo[static_cast<size_t>(side)];
            pool = std::max(0, pool - amount);
        }
    }
}

// Poor weather replaces the words Dawn and Dusk but not Day and Night. The weather name is added
// only when an entry is in force, since 0 stands for none.
String ConditionText(const Count &engine, int visibility)
{
    const bool poor = engine._pdata._poor_weather;
    String text;
    if (engine.IsDawn())
        text = poor ? "Poor Weather (visibility = " : "Dawn (visibility = ";
    else if (engine.IsDusk())
        text = poor ? "Poor Weather (visibility = " : "Dusk (visibility = ";
    else
        text = engine.IsFullDaylight() ? "Day (visibility = " : "Night (visibility = ";
    text += String(std::to_string(visibility));
    text += visibility == 1 ? " hex)" : " hexes)";
    if (engine._weather != 0)
        text += String(" (") + engine._pdata.WeatherName(engine._weather) + ")";
    return text;
}

String Title(const Count &engine)
{
    // The scenario's own title goes first; the title of the parameter data is used only when that
    // one is empty.
    if (!engine._scenario_title.IsEmpty()) return engine._scenario_title;
    return engine._pdata._param_title;
}

// ---- stack cursor and display queries

HexCoord CursorForward(HexCoord hex, int width, int height)
{
    // Goes down a column and then to the top of the next, so with a height of 10 (3, 9) is
    // followed by (4, 0). HexCoord() after the last hex tells the caller that the walk is over.
    if (hex._y + 1 < height) return HexCoord(hex._x, hex._y + 1);
    if (hex._x + 1 < width) return HexCoord(hex._x + 1, 0);
    return HexCoord();
}

HexCoord CursorBackward(HexCoord hex, int width, int height)
{
    (void)width;
    // The exact reverse of CursorForward: with a height of 10, (4, 0) leads back to (3, 9), and
    // nothing comes before (0, 0).
    if (hex._y > 0) return HexCoord(hex._x, hex._y - 1);
    if (hex._x > 0) return HexCoord(hex._x - 1, height - 1);
    return HexCoord();
}

// Averages the positions of the hexes that show units, each hex counting once however many
// counters it holds. Without a formation every such hex counts; with one, only hexes holding a
// counter of it. The division drops the fraction, so columns 2, 3 and 5 give 3.
HexCoord ForcesCentre(const Units &units, const Item *formation)
{
    long sum_x = 0;
    long sum_y = 0;
    long count = 0;
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y) {
            if (!units.HexShowsUnits(x, y)) continue;
            // Without a formation this starts out true, so the loop below does not run and
            // Contains is not asked about a null formation.
            bool holds = formation == nullptr;
            for (auto *node = units._units[x][y].Head(); node != nullptr && !holds;
                 node = node->_next) {
                const Counter &counter = node->_value;
                holds =
                    counter._item == formation || Item::Contains(formation, counter.Formation());
            }
            if (!holds) continue;
            sum_x += x;
            sum_y += y;
            ++count;
        }
    }
    // Tells the caller that the formation was not found, while a search over all forces still gets
    // a usable hex on the map.
    if (count == 0) return formation != nullptr ? HexCoord() : HexCoord(0, 0);
    const HexCoord centre(static_cast<int>(sum_x / count), static_cast<int>(sum_y / count));
    // For the whole force, an occupied centre gives way to the first neighbour that shows no
    // units, in the order of the direction bits. If each neighbour on the map shows units, the
    // centre itself is returned.
    if (formation == nullptr && units.HexShowsUnits(centre._x, centre._y)) {
        for (int bit = DirectionUp; bit < DirectionNone; bit <<= 1) {
            HexCoord n;
            if (units.Neighbour(DirectionSet(bit), centre._x, centre._y, n) &&
                !units.HexShowsUnits(n._x, n._y))
                return n;
        }
    }
    return centre;
}

// Adds one box for each formation named in the script, however many entries it has. The boxes come
// without positions, so ScriptDisplayLists has to run afterwards and before OrderHex reads them.
void ScriptBounds(const Units &units, int index, List<BoundingHex> &boxes)
{
    const AIScriptList *list = ScriptList(units, index);
    if (list == nullptr) return;
    for (auto *entry = list->_entries.Head(); entry != nullptr; entry = entry->_next) {
        const Item *formation = entry->_value._script._item;
        bool present = false;
        for (auto *box = boxes.Head(); box != nullptr && !present; box = box->_next)
            present = box->_value._key == formation;
        if (!present) boxes.Append(BoundingHex(formation));
    }
}

namespace {
// There is no stop at the first match, because formations nest and a counter may belong to several
// boxes. The keys must point to Item objects, as those set by ScriptBounds do.
void ExtendBoxes(List<BoundingHex> &boxes, const Counter &counter, int x, int y)
{
    for (auto *box = boxes.Head(); box != nullptr; box = box->_next) {
        const auto *formation = static_cast<const Item *>(box->_value._key);
        if (!Item::Contains(formation, counter._item)) continue;
        // A commanding leader goes through the Extend of the whole entry, any other counter only
        // through that of its inner box. OrderHex makes use of the difference by looking at
        // _last_hex before the box.
        if (counter.IsCommandingLeader())
            box->_value.Extend(x, y);
        else
            box->_value._box.Extend(x, y);
    }
}
} // namespace

void ScriptDisplayLists(const Units &units, List<BoundingHex> &boxes)
{
    for (int x = 0; x < units.Width(); ++x) {
        for (int y = 0; y < units.Height(); ++y) {
            for (auto *node = units._units[x][y].Head(); node != nullptr; node = node->_next)
                ExtendBoxes(boxes, node->_value, x, y);
        }
    }
    // Units still on the schedule count at the hex of their schedule entry.
    for (auto *entry = units._scheduled.Head(); entry != nullptr; entry = entry->_next) {
        const HexCoord hex = entry->_value._hex;
        for (auto *node = entry->_value._units.Head(); node != nullptr; node = node->_next)
            ExtendBoxes(boxes, node->_value, hex._x, hex._y);
    }
}

// Prefers the recorded last hex and otherwise takes the middle of the box, rounded down: columns 4
// to 9 give 6. HexCoord() means that the formation has no box.
HexCoord OrderHex(const Item *formation, const List<BoundingHex> &boxes)
{
    for (auto *box = boxes.Head(); box != nullptr; box = box->_next) {
        if (box->_value._key != formation) continue;
        if (box->_value._last_hex != HexCoord()) return box->_value._last_hex;
        const BoundingBox &b = box->_value._box;
        return HexCoord((b._x_min + b._x_max) / 2, (b._y_min + b._y_max) / 2);
    }
    return HexCoord();
}

// Finds the latest script entry dated before the given date that names a hex. An entry for a
// larger formation also applies to the formations inside it.
HexCoord ScriptObjective(const Units &units, int index, const Item *formation, const Date &date)
{
    const AIScriptList *list = ScriptList(units, index);
    if (list == nullptr) return HexCoord();
    // Entries dated before the default date are never taken.
    Date latest;
    HexCoord hex;
    for (auto *entry = list->_entries.Head(); entry != nullptr; entry = entry->_next) {
        const AIScript &script = entry->_value._script;
        if (!Item::Contains(script._item, formation) || !DateBefore(script._date, date) ||
            script._hex == HexCoord())
            continue;
        // An equal date passes too, so of two entries with the same date the one later in the list
        // wins.
        if (DateNotAfter(latest, script._date)) {
            latest = script._date;
            hex = script._hex;
        }
    }
    return hex;
}

// Finds the next entry dated after the given date for the formation or one that contains it. The
// starting date doubles as the answer for no entry, so a caller must take it to mean none, and an
// entry dated then or later is not found.
Date ScriptDate(const Units &units, int index, const Item *formation, const Date &date)
{
    Date earliest(1870, 1, 1, 12, 0);
    const AIScriptList *list = ScriptList(units, index);
    if (list == nullptr) return earliest;
    for (auto *entry = list->_entries.Head(); entry != nullptr; entry = entry->_next) {
        const AIScript &script = entry->_value._script;
        if (Item::Contains(script._item, formation) && DateBefore(date, script._date) &&
            DateBefore(script._date, earliest))
            earliest = script._date;
    }
    return earliest;
}

// ---- the layer

Scenario::Scenario()
    : _stack_cursor()
{
    XC_TRACE(TraceLevel);
}

Scenario::~Scenario() = default;

String &Scenario::StatusText(String &out) const
{
    Units::StatusText(out);
    out = out + ", " + ConditionText(*this, MaxVisibility());
    return out;
}

// On a failed read it returns false with the cursor, torpedo hex and melee already cleared and
// none of the later steps done.
bool Scenario::New(const char *name, String &report, List<Arrival> &arrivals, List<int> &releases,
                   List<HexCoord> &hexes)
{
    XC_TRACE(TraceMain);
    _stack_cursor = HexCoord();
    _torpedo_hex = HexCoord();
    ClearMelee();
    if (!ReadScenarioFile(name)) return false;
    InitialWeather();
    CommandUpdate();
    // Runs before ArriveReinforcements, so the ammunition is set aside from the schedule before
    // any arrival is handled.
    ReserveScheduledAmmo();
    ArriveReinforcements(report, arrivals);
    String released;
    ReleaseUnits(released, releases, hexes);
    report += released;
    Recompute();
    String marks;
    ClearSideMarks(marks, hexes);
    report += marks;
    return true;
}

// The selection is cleared before reading, so no cursor or prepared melee from the earlier game
// remains, even when the read fails.
bool Scenario::Read(std::istream &in, bool convert)
{
    XC_TRACE(TraceLevel);
    _stack_cursor = HexCoord();
    _torpedo_hex = HexCoord();
    ClearMelee();
    return Units::Read(in, convert);
}

void Scenario::ResetSelection()
{
    _stack_cursor = HexCoord();
    _torpedo_hex = HexCoord();
    ClearMelee();
    Reset();
}

bool Scenario::NextPhase()
{
    XC_TRACE(TraceMain);
    // With no cursor, the next call of NextStack searches the map from its first hex for the new
    // phase.
    _stack_cursor = HexCoord();
    _torpedo_hex = HexCoord();
    // The turn's length is chosen by the time before the clock moves.
    const int minutes = IsDaytime() ? _pdata._day_turn_minutes : _pdata._night_turn_minutes;
    return Next(_pdata._first_side, minutes);
}

String Scenario::NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                          List<int> &releases)
{
    XC_TRACE(TraceMain);
    // The steps list the hexes they mean to show; some change counters elsewhere too (fatigue
    // rest, command ratings and flags), and the peers learn of a phase start only through the
    // listed hexes. So every changed hex is listed.
    TakeFingerprint(*this, _phase_start_print);
    // The steps append their own hexes first, in their own order. The comparison after them adds
    // only changed hexes not yet in the list, and it must come after the last step or that step's
    // changes would be missed.
    String report = NewPhaseSteps(hexes, rout_list, arrivals, releases);
    AppendChangedHexes(*this, _phase_start_print, hexes);
    return report;
}

// Next moves the schedule and releases on first, whatever the phase. Phase 2 then has only the
// disruption step, phase 0 has the full round of upkeep, and phases 0 and 1 end by refreshing the
// spotting and clearing side marks.
String Scenario::NewPhaseSteps(List<HexCoord> &hexes, List<HexCoord> &rout_list,
                               List<Arrival> &arrivals, List<int> &releases)
{
    String report;
    Next(report, arrivals, releases, hexes);
    const int phase = CurrentPhase();
    if (phase == 2) {
        report += DisruptionStep(hexes);
        return report;
    }
    if (phase == 0) {
        // Phase 0 comes up for both sides, so this test keeps the weather to the first side's
        // phase and out of the second's.
        if (CurrentSide() == _pdata._first_side) UpdateWeather();
        ClearMelee();
        if (HasOption(OptionIsolationRules)) report += CheckIsolation(hexes);
        report += CommandCheck(hexes);
        // Rally comes ahead of the rout checks, and the flight of routed units comes last.
        // Spotting is refreshed only after that flight, so it works from where the units ended up.
        report += RallyUnits(hexes);
        report += RestUnits(hexes);
        report += RoutStep(hexes);
        report += Resupply(hexes);
        report += ReplacedLeaders(hexes, -1);
        report += BuildWorks(hexes);
        report += RepairBridges(hexes);
        MoveRoutedUnits(hexes, rout_list);
    }
    if (phase == 0 || phase == 1) {
        RefreshSpotting(hexes);
        String marks;
        ClearSideMarks(marks, hexes);
        report += marks;
    }
    return report;
}

void Scenario::UpdateWeather()
{
    // The leading :: is needed here and in the wrappers below: without it the name would find the
    // member itself and not the free function.
    _weather = ::UpdateWeather(_pdata, _weather, GetDate());
}

void Scenario::InitialWeather()
{
    _weather = ::InitialWeather(_pdata, GetDate());
}

void Scenario::ReserveScheduledAmmo()
{
    ::ReserveScheduledAmmo(*this);
}

int Scenario::ObjectivePoints() const
{
    return ::ObjectivePoints(*this, _pdata._first_side);
}

void Scenario::SetSides()
{
    ::SetSides(*this);
}

bool Scenario::PhaseEndRecordsSides() const
{
    return ::PhaseEndRecordsSides(CurrentPhase(), CurrentSide(), _options, _pdata._first_side);
}

int Scenario::VictoryScore() const
{
    return ::VictoryScore(*this, _pdata._first_side);
}

// Recomputes the score on each call and measures it against the levels of this scenario.
int Scenario::VictoryLevel() const
{
    return ::VictoryLevel(VictoryScore(), _victory_levels);
}

String Scenario::BuildWorks(List<HexCoord> &hexes)
{
    return ::BuildWorks(*this, hexes);
}

bool Scenario::BuildBreastworks(int x, int y, String &text)
{
    return ::BuildBreastworks(*this, x, y, text);
}

bool Scenario::DigTrenches(int x, int y, String &text)
{
    return ::DigTrenches(*this, x, y, text);
}

void Scenario::StopBuilding(int x, int y, int direction)
{
    ::StopBuilding(*this, x, y, direction);
}

String Scenario::RepairBridges(List<HexCoord> &hexes)
{
    return ::RepairBridges(*this, hexes);
}

String Scenario::RepairBridgesInHex(int x, int y, List<HexCoord> &hexes)
{
    return ::RepairBridgesInHex(*this, x, y, hexes);
}

// Moves to the next hex that qualifies and returns it. At the end of the map it returns HexCoord()
// once, and the call after that starts again at (0, 0), so repeated calls go round the map.
HexCoord Scenario::NextStack(bool move)
{
    _stack_cursor = _stack_cursor == HexCoord() ? HexCoord(0, 0)
                                                : CursorForward(_stack_cursor, Width(), Height());
    while (_stack_cursor != HexCoord() && !CursorQualifies(move))
        _stack_cursor = CursorForward(_stack_cursor, Width(), Height());
    return _stack_cursor;
}

HexCoord Scenario::PrevStack(bool move)
{
    // Without a cursor the search starts at the last hex of the map and works backwards.
    _stack_cursor = _stack_cursor == HexCoord() ? HexCoord(Width() - 1, Height() - 1)
                                                : CursorBackward(_stack_cursor, Width(), Height());
    while (_stack_cursor != HexCoord() && !CursorQualifies(move))
        _stack_cursor = CursorBackward(_stack_cursor, Width(), Height());
    return _stack_cursor;
}

// The cursor must be on the map when this is called, which the loops in NextStack and PrevStack
// ensure. The move argument matters only in phase 0, where it chooses between stacks that can move
// and stacks that can fire.
bool Scenario::CursorQualifies(bool move)
{
    if (HexSide(_stack_cursor._x, _stack_cursor._y) != CurrentSide()) return false;
    switch (CurrentPhase()) {
    case 0:
        return move ? HexCanMove() : HexCanFire();
    case 1:
    case 2:
        return HexCanFire();
    case 3:
        return HexCanMelee();
    default:
        return false;
    }
}

bool Scenario::HexCanMove()
{
    const HexStack &stack = _units[_stack_cursor._x][_stack_cursor._y];
    for (auto *node = stack.Head(); node != nullptr; node = node->_next) {
        // A unit that has already spent movement does not make its stack qualify, even if it could
        // go further.
        if (node->_value._movement_used == 0 && CanUnitMove(node->_value)) return true;
    }
    return false;
}

bool Scenario::HexCanFire()
{
    const HexStack &stack = _units[_stack_cursor._x][_stack_cursor._y];
    for (auto *node = stack.Head(); node != nullptr; node = node->_next) {
        const Counter &counter = node->_value;
        // Leaders pass the item's test, so they are excluded separately; what is left are combat
        // units.
        if (counter._item == nullptr || !counter._item->IsCombatOrLeader() || counter.IsLeader())
            continue;
        if (!counter.Has(CounterFired) && UnitHasTarget(counter)) return true;
    }
    return false;
}

// Needs a counter with an item, which HexCanFire has already checked. The range only limits the
// box of hexes searched; CanFireAt makes the decision, and it is asked only about enemy hexes that
// show units.
bool Scenario::UnitHasTarget(const Counter &counter)
{
    const int range = WeaponMaxRange(counter._item->WeaponCode()) + 1;
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    ClampRange(_stack_cursor._x, _stack_cursor._y, range, min_x, max_x, min_y, max_y);
    const int enemy = OtherSide(CurrentSide());
    for (int x = min_x; x <= max_x; ++x) {
        for (int y = min_y; y <= max_y; ++y) {
            if (HexSide(x, y) == enemy && HexShowsUnits(x, y) &&
                CanFireAt(counter, _stack_cursor, HexCoord(x, y), false, false))
                return true;
        }
    }
    _fire_to = HexCoord(-1, -1); // no target: nothing stays marked
    return false;
}

// True when a unit here other than a leader can attack at least one neighbour. The units are
// tested only against a hex that CanMeleeHex accepts.
bool Scenario::HexCanMelee()
{
    HexStack &stack = _units[_stack_cursor._x][_stack_cursor._y];
    for (int bit = DirectionUp; bit < DirectionNone; bit <<= 1) {
        HexCoord n;
        if (!Neighbour(DirectionSet(bit), _stack_cursor._x, _stack_cursor._y, n)) continue;
        bool found = false;
        if (CanMeleeHex(n._x, n._y, true)) {
            for (auto *node = stack.Head(); node != nullptr && !found; node = node->_next) {
                if (!node->_value.IsLeader() &&
                    CanAttackFrom(_stack_cursor._x, _stack_cursor._y, node->_value))
                    found = true;
            }
        }
        // A melee being prepared is given up as the cursor looks around.
        ClearMelee();
        // The answer waits in `found` until the melee is cleared; returning from inside the loop
        // would leave the prepared melee standing.
        if (found) return true;
    }
    return false;
}

HexCoord Scenario::ForcesCentre(const Item *formation) const
{
    return ::ForcesCentre(*this, formation);
}

void Scenario::ScriptBounds(int index, List<BoundingHex> &boxes) const
{
    ::ScriptBounds(*this, index, boxes);
}

void Scenario::ScriptDisplayLists(List<BoundingHex> &boxes) const
{
    ::ScriptDisplayLists(*this, boxes);
}

HexCoord Scenario::OrderHex(const Item *formation, const List<BoundingHex> &boxes) const
{
    return ::OrderHex(formation, boxes);
}

HexCoord Scenario::ScriptObjective(int index, const Item *formation, const Date &date) const
{
    return ::ScriptObjective(*this, index, formation, date);
}

Date Scenario::ScriptDate(int index, const Item *formation, const Date &date) const
{
    return ::ScriptDate(*this, index, formation, date);
}

String Scenario::Title() const
{
    return ::Title(*this);
}

void Scenario::ApplyStrengthPoint()
{
    TallyOrganizations(_pdata._strength_point);
}
