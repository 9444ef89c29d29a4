/*
 * Resolves morale for the side to move: disruption and rout checks, the flight of routed units,
 * rallying and rest. The free functions hold the arithmetic and dice for one counter, while the
 * Rout methods gather facts from the map, walk the hexes and build the reports. Flags on the
 * counters link the steps: a pending flag selects who is checked, a checked flag prevents a second
 * roll, and a must-rout flag holds the result until RoutStep applies it. Altered hexes are added
 * to the caller's lists without duplicates.
 */
#include "src/Scenario/Rout.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr int MoraleDie = 6;
constexpr int ExhaustedLevel = 2;
// The rout report names this many units; the rest are "others".
constexpr int NamedRoutingUnits = 8;

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

} // namespace

// The result never falls below 0. A rating of 4 with a leader in the hex, at night and at fatigue
// level 1, gives 4 + 1 - 2 - 1 = 2.
int MoraleValue(const Counter &counter, const MoraleFacts &facts)
{
    int m = counter.RatingOrOne();
    if (facts._leader_in_hex) m += 1;
    if (counter.Has(CounterLowAmmo | CounterOutOfAmmo)) m -= 1;
    if (facts._night) m -= 2;
    // Fatigue levels above 2 cost no more than level 2.
    m -= std::clamp(facts._fatigue_level, 0, 2);
    if (counter.Has(CounterOffFront)) m -= 2;
    if (counter.IsDisrupted()) m -= 1;
    if (facts._flanks_covered) m += 1;
    if (facts._mixed_organization) m -= 1;
    return std::max(0, m);
}

// Returns true when the counter fails. A roll equal to morale holds: at morale 3, a roll of 3
// passes and a roll of 4 disorders the counter.
bool DisruptionRoll(Counter &counter, int morale)
{
    if (morale >= Dice(MoraleDie)) return false;
    counter.Disorder();
    return true;
}

// Rolls at most once per counter until CounterMoraleChecked is cleared; a repeated call returns a
// result that is not marked as checked. Failure only sets CounterMustRout, and the caller turns
// the flag into an actual rout later. Strength is reduced here, but booking the stragglers as
// losses is left to the caller.
RoutRollResult RoutRoll(Counter &counter, int morale, int fatigue_level, int strength_point)
{
    RoutRollResult result;
    if (counter.Has(CounterMoraleChecked)) return result;
    counter.SetFlags(CounterMoraleChecked);
    result._checked = true;
    const bool guns = HasGuns(counter);
    // Guns out of column and below the exhausted level count as checked but do not roll, so they
    // neither rout nor become disordered.
    if (guns && !counter.IsColumn() && fatigue_level < ExhaustedLevel) return result;
    const int roll = Dice(MoraleDie);
    // Passing still disorders the counter, unlike in DisruptionRoll, where a pass leaves it
    // untouched.
    if (morale >= roll) {
        counter.Disorder();
        return result;
    }
    result._must_rout = true;
    counter.SetFlags(CounterMustRout);
    // Only a counter that was already routed loses stragglers, by the margin of failure. With
    // morale 2, a roll of 5 and 50 men to a strength point, 400 men lose 3 * 50 = 150 and 250
    // remain. Guns lose one per point of margin.
    if (counter.IsRouted()) {
        const int d = (roll - morale) * (guns ? 1 : strength_point);
        const int left = std::max(1, counter._strength - d);
        result._stragglers = std::max(0, counter._strength - left);
        // At least one man stays with the unit. The minimum matters for a strength of 0, where
        // `left` is 1 and would otherwise raise it.
        counter._strength = std::min(counter._strength, left);
    }
    return result;
}

// Walks outward depth-first from `start`, whose neighbours have depth 1, and goes on from a hex
// only when `check` returned true for it. Visited hexes are not remembered, so `check` must at
// some point answer false for a hex it has seen, or the walk would not end. CheckHex does so
// because counters already checked are skipped.
void SpreadRout(HexCoord start, int width, int height,
                const std::function<bool(HexCoord hex, int depth)> &check)
{
    struct Frame
    {
        HexCoord _hex;
        int _depth;
        int _next; // index of the next direction to take, 0 for Up
    };
    constexpr int Directions = 6;
    std::vector<Frame> stack{{start, 1, 0}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame._next == Directions) {
            stack.pop_back();
            continue;
        }
        // The next direction is stored in the frame, so the walk resumes with the following one
        // after a deeper hex is finished.
        const DirectionSet direction = DirectionFromIndex(frame._next++);
        const HexCoord here = frame._hex;
        const int depth = frame._depth;
        HexCoord neighbour;
        if (!NeighbourHex(direction, here._x, here._y, width, height, neighbour)) continue;
        // `frame` may move when the stack grows: everything needed was copied above.
        if (check(neighbour, depth)) stack.push_back({neighbour, depth + 1, 0});
    }
}

// Empty when nothing was checked. With checks but no routs, the headline still appears.
String RoutReport(int routed, int checked, const std::vector<RoutedUnitLine> &units)
{
    if (checked == 0) return String();
    std::ostringstream text;
    text << "***** " << routed << " units routed out of " << checked << " units checked *****\n";
    int listed = 0;
    for (const RoutedUnitLine &unit : units) {
        // The cut comes when a ninth unit turns up, so exactly eight units are listed without the
        // closing line.
        if (listed == NamedRoutingUnits) {
            text << "and others...\n";
            break;
        }
        text << unit._name.Text() << AtHexText(unit._hex).Text()
             << (unit._stragglers ? " [lost stragglers]" : "") << '\n';
        ++listed;
    }
    return String(text);
}

String MoraleCountReport(int n, const char *what, int checked)
{
    std::ostringstream text;
    text << "***** " << n << ' ' << what << " out of " << checked << " units checked *****\n";
    return String(text);
}

// A leader better than the current value replaces it. One who is no better adds 1, but only while
// the value is still the unit's own rating, so such a bonus comes once at most. Rating 3 with
// leaders of 2 and 2 gives 4; with leaders of 2 and 5 it gives 5.
int RallyValue(int rating, const std::vector<int> &own_hex_leaders,
               const std::vector<int> &neighbour_leaders, bool night)
{
    int v = rating;
    const auto lead = [&](int leader) {
        if (leader > v)
            v = leader;
        else if (v == rating)
            v += 1;
    };
    for (const int leader : own_hex_leaders)
        lead(leader);
    // Night halves the value, rounding up, and leaves neighbouring leaders out: 4 becomes 2 and 5
    // becomes 3.
    if (night) return std::max(1, (v + 1) / 2);
    for (const int leader : neighbour_leaders)
        lead(leader);
    return std::max(1, v);
}

// Returns whether fatigue was reduced. `checked` counts the counters that were eligible to rest,
// `recovered` those that reached zero.
bool RestCounter(Counter &counter, bool night, int fatigue_level, int day_recovery,
                 int night_recovery, bool higher_recovery, int &checked, int &recovered)
{
    if (counter._fatigue <= 0) return false;
    if (counter.Has(CounterRouted | CounterUncrewed | CounterActive | CounterBuildingWorks |
                    CounterRepairingBridge))
        return false;
    ++checked;
    double r = night ? night_recovery : day_recovery;
    // The option favours fresher units: level 0 doubles the rate, level 1 adds half, and higher
    // levels keep the plain rate.
    if (higher_recovery) {
        if (fatigue_level == 0)
            r *= 2.0;
        else if (fatigue_level == 1)
            r *= 1.5;
    }
    // The gain is random around the rate and cut to a whole number. At a rate of 3, a fraction of
    // 0.5 gives 2 * 0.5 * 4 = 4, and a small fraction can give 0.
    const int gain = static_cast<int>(2.0L * RandomFraction() * (r + 1.0));
    counter._fatigue = std::max(0, counter._fatigue - gain);
    if (counter._fatigue == 0) ++recovered;
    return gain > 0;
}

// ---------------------------------------------------------------- the morale layer

namespace {

bool IsCombatCounter(const Counter &counter)
{
    return counter._item != nullptr && counter._item->Type() == ItemUnit;
}

void AddOnce(List<HexCoord> &list, HexCoord hex)
{
    for (const auto *node = list.Head(); node != nullptr; node = node->_next)
        if (node->_value == hex) return;
    list.Append(hex);
}

} // namespace

Rout::Rout() = default;

Rout::~Rout() = default;

// Each flank is covered by an effective friendly unit in either of two hexes, and both flanks are
// needed. A unit facing Up, index 0, looks at 5 or 4 on its left and at 1 or 2 on its right. A
// facing that is not one of the six directions has no covered flanks.
bool Rout::FlanksCovered(const Counter &counter, int x, int y) const
{
    const DirectionSet facing = counter._facing;
    if (DirectionIndex(facing) > 5) return false;
    const int side = counter._item == nullptr ? -1 : counter._item->_side;
    const auto covered = [&](DirectionSet d) {
        HexCoord n;
        return Neighbour(d, x, y, n) && HexSide(n._x, n._y) == side && HasEffectiveUnit(n._x, n._y);
    };
    const DirectionSet left = facing.CounterClockwise();
    const DirectionSet right = facing.Clockwise();
    return (covered(left) || covered(left.CounterClockwise())) &&
           (covered(right) || covered(right.Clockwise()));
}

int Rout::MoraleValue(const Counter &counter, int x, int y) const
{
    MoraleFacts facts;
    facts._leader_in_hex = HasLeader(x, y);
    facts._night = IsNight();
    facts._fatigue_level = FatigueLevel(counter);
    // The options are tested first, so the neighbours and the stack are examined only when the
    // rule is in play.
    facts._flanks_covered =
        (_options & OptionFlankMoraleModifier) != 0 && FlanksCovered(counter, x, y);
    facts._mixed_organization =
        (_options & OptionMixedOrganizationPenalty) != 0 && HasMixedOrganization(x, y, counter);
    // The `::` is required: inside the class the plain name finds this method, which hides the
    // free function. The same holds for RallyValue and RestCounter below.
    return ::MoraleValue(counter, facts);
}

bool Rout::DisruptionCheck(Counter &counter, int x, int y)
{
    return DisruptionRoll(counter, MoraleValue(counter, x, y));
}

bool Rout::RoutCheck(Counter &counter, int x, int y, int bonus)
{
    int m = MoraleValue(counter, x, y);
    // The bonus goes only to counters drawn in by a spreading rout. One with its own check still
    // pending rolls at plain morale.
    if ((_options & OptionRoutLimiting) != 0 && !counter.Has(CounterMoraleCheckPending)) m += bonus;
    const RoutRollResult result =
        RoutRoll(counter, m, FatigueLevel(counter), _pdata._strength_point);
    // RoutRoll has already taken the stragglers off the counter; this books them as losses.
    if (result._stragglers > 0)
        AddLosses(counter._item, x, y, result._stragglers, counter.Has(CounterSpiked), false);
    return result._must_rout;
}

String Rout::DisruptionStep(List<HexCoord> &changed)
{
    XC_TRACE(TraceMain);
    const int side = CurrentSide();
    int checked = 0;
    int disrupted = 0;
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y) {
            bool any = false;
            for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                Counter &c = node->_value;
                if (c._item == nullptr || c._item->_side != side ||
                    !c.Has(CounterMoraleCheckPending))
                    continue;
                // The pending flag is used up here, so a counter rolled for disruption is not
                // rolled again by RoutStep unless the flag is set anew.
                c.ClearFlags(CounterMoraleCheckPending);
                ++checked;
                if (DisruptionCheck(c, x, y)) {
                    ++disrupted;
                    any = true;
                }
            }
            if (any) AddOnce(changed, HexCoord(x, y));
        }
    if (checked == 0) return String();
    return MoraleCountReport(disrupted, "units disrupted", checked);
}

// Goes through the whole stack even after a failure, since each combat counter not yet checked
// gets its own roll. True means that at least one must rout, which is what lets SpreadRout carry
// on from this hex.
bool Rout::CheckHex(int x, int y, int bonus, int &checked, int &routed)
{
    bool failed = false;
    for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        Counter &c = node->_value;
        if (!IsCombatCounter(c) || c.Has(CounterMoraleChecked)) continue;
        ++checked;
        if (RoutCheck(c, x, y, bonus)) {
            ++routed;
            failed = true;
        }
    }
    return failed;
}

// Works in three stages: roll for pending counters and spread each failure, list the units that
// must rout, then rout them. Because Rout() is held back to the end, the checks all see the
// counters' routed state from before the step.
String Rout::RoutStep(List<HexCoord> &changed)
{
    XC_TRACE(TraceMain);
    const int side = CurrentSide();
    int checked = 0;
    int routed = 0;
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y) {
            if (HexSide(x, y) != side || side == -1) continue;
            bool failed = false;
            bool any_checked = false;
            for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                Counter &c = node->_value;
                if (c.Has(CounterMoraleCheckPending)) {
                    c.ClearFlags(CounterMoraleCheckPending);
                    ++checked;
                    any_checked = true;
                    if (RoutCheck(c, x, y, 0)) {
                        ++routed;
                        failed = true;
                    }
                }
                // Cleared only after the counter's own check, because MoraleValue subtracts 2 for
                // it.
                c.ClearFlags(CounterOffFront);
            }
            // A failure first makes the other combat units of the same hex check, without a bonus,
            // and then reaches the neighbours.
            if (failed) {
                (void)CheckHex(x, y, 0, checked, routed);
                SpreadRout(HexCoord(x, y), Width(), Height(), [&](HexCoord n, int depth) {
                    if (HexSide(n._x, n._y) != side) return false;
                    const int before = checked;
                    // The depth serves as the morale bonus, so under the rout limiting option a
                    // rout weakens with distance: 1 for adjacent hexes, 2 for those beyond.
                    // CheckHex gives a false result once all units of a hex have been checked,
                    // which ends the spread.
                    const bool spread = CheckHex(n._x, n._y, depth, checked, routed);
                    if (checked != before) AddOnce(changed, n);
                    return spread;
                });
            }
            if (any_checked) AddOnce(changed, HexCoord(x, y));
        }
    String report;
    if (checked > 0) {
        // The lines are gathered before Rout() runs, so IsRouted still picks out the units that
        // were routed earlier, the ones RoutRoll takes stragglers from.
        std::vector<RoutedUnitLine> lines;
        for (int x = 0; x < Width(); ++x)
            for (int y = 0; y < Height(); ++y)
                for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next)
                    if (node->_value.Has(CounterMustRout))
                        lines.push_back(
                            {node->_value.Name(), HexCoord(x, y), node->_value.IsRouted()});
        report = RoutReport(routed, checked, lines);
        for (int x = 0; x < Width(); ++x)
            for (int y = 0; y < Height(); ++y)
                for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next)
                    if (node->_value.Has(CounterMustRout)) node->_value.Rout();
    }
    // Clears the flags on the whole map, so the next step starts with none left over. A stale
    // CounterMoraleChecked would make RoutRoll skip its counter.
    ClearUnitFlagEverywhere(CounterMoraleCheckPending | CounterMoraleChecked | CounterMustRout |
                            CounterOffFront);
    return report;
}

// Flees with one unit, step by step, through the hexes ChooseRetreatHex gives. `item` must not be
// null; if no counter in the hex carries it, nothing happens.
void Rout::RoutMove(int x, int y, const Item *item, List<HexCoord> &changed,
                    List<HexCoord> &rout_list)
{
    HexStack::Node *unit_node = _units[x][y].Head();
    int position = 1;
    while (unit_node != nullptr && unit_node->_value._item != item) {
        unit_node = unit_node->_next;
        ++position;
    }
    if (unit_node == nullptr) return;
    Counter &unit = unit_node->_value;
    unit.ClearFlags(CounterFixed);
    // Charged before the first step. A value other than zero also tells MoveRoutedUnits that the
    // unit has had its flight.
    unit._movement_used = MovementAllowance(unit) / 2;

    std::vector<int> group{position};
    // With no effective unit left in the hex, all its leaders flee along. Otherwise only an AI
    // side sends leaders with the unit, and only commanding ones or superiors of the unit.
    const bool alone = CountEffectiveUnits(x, y) == 0;
    const int side = item->_side;
    int p = 1;
    for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next, ++p) {
        const Counter &c = node->_value;
        if (!c.IsLeader()) continue;
        if (alone || (IsAISide(side) && (c.IsCommandingLeader() || c.IsSuperiorLeaderOf(item))))
            group.push_back(p);
    }
    int count = static_cast<int>(group.size());
    const Item *formation = item->_parent;
    // Heading for friends is tried only for units placed directly under a brigade or division.
    const bool prefer_friends = formation != nullptr && (formation->Type() == ItemBrigade ||
                                                         formation->Type() == ItemDivision);
    HexCoord here(x, y);
    std::vector<HexCoord> entered{here};
    int steps = 0;
    // The unit tries for at least LeastRoutSteps hexes. After that it runs on only while it is in
    // clear terrain and seen by the enemy, and never beyond MostRoutSteps.
    while ((steps < LeastRoutSteps || (SpottedByEnemy(here._x, here._y) != Unseen &&
                                       Terrain(here._x, here._y) == TerrainClear)) &&
           steps < MostRoutSteps && count > 0) {
        const HexCoord next =
            ChooseRetreatHex(here._x, here._y, group.data(), count, prefer_friends);
        if (next.IsNone()) break;
        // Stops rather than enter a hex again, which would otherwise let the unit run back and
        // forth between two hexes until its steps ran out.
        if (std::find(entered.begin(), entered.end(), next) != entered.end()) break;
        const int holder = HexSide(next._x, next._y);
        if (holder != -1 && holder != side) CaptureInHex(next._x, next._y);
        (void)MoveTo(here._x, here._y, next._x, next._y, group.data(), count);
        PruneSelection(next._x, next._y, group.data(), count);
        int q = 1;
        for (auto *node = _units[next._x][next._y].Head(); node != nullptr;
             node = node->_next, ++q) {
            Counter &c = node->_value;
            if (q <= count || !IsCombatCounter(c) || c.IsRouted() || c._item->HasGuns()) continue;
            c.SetDisrupted(false);
        }
        MarkTrail(here._x, here._y, next._x, next._y);
        // The hexes where the flight starts and ends go to `changed`, the ones passed through to
        // `rout_list`.
        if (steps == 0)
            AddOnce(changed, here);
        else
            AddOnce(rout_list, here);
        here = next;
        entered.push_back(here);
        ++steps;
    }
    // A unit that found no way out gets its movement back. The reference is still good here,
    // because no step means that the counter was not moved.
    if (steps == 0) {
        unit._movement_used = 0;
    }
    AddOnce(changed, here);
}

void Rout::MoveRoutedUnits(List<HexCoord> &changed, List<HexCoord> &rout_list)
{
    XC_TRACE(TraceMain);
    const int side = CurrentSide();
    // The movers are collected before any of them runs. Moving during the scan would alter the
    // stacks being walked and could bring a unit up again in a later hex.
    std::vector<std::pair<HexCoord, const Item *>> movers;
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y) {
            if (HexSide(x, y) != side || side == -1) continue;
            for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                const Counter &c = node->_value;
                if (c.IsRouted() && c._movement_used == 0 && !c.Has(CounterEmplaced) &&
                    c._item != nullptr && !c.IsLeader())
                    movers.push_back({HexCoord(x, y), c._item});
            }
        }
    for (const auto &[hex, item] : movers) {
        HexCoord where = hex;
        // An earlier flight may have carried the unit along; find it where it stands now.
        if (FindCounter(item, where, false) < 1) continue;
        const HexStack::Node *node = _units[where._x][where._y].Head();
        while (node != nullptr && node->_value._item != item)
            node = node->_next;
        // The movement is tested again because it was read before the earlier flights took place.
        if (node == nullptr || node->_value._movement_used != 0) continue;
        RoutMove(where._x, where._y, item, changed, rout_list);
    }
}

// Only leaders of the unit's own chain of command count, both in its hex and, by day, in
// neighbouring hexes of its side.
int Rout::RallyValue(const Counter &counter, int x, int y) const
{
    const Item *item = counter._item;
    const int side = item == nullptr ? -1 : item->_side;
    std::vector<int> own;
    for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        const Counter &c = node->_value;
        if (c.IsLeader() && (c.LeadsFormationOf(item) || c.IsSuperiorLeaderOf(item)))
            own.push_back(c.RatingOrOne());
    }
    std::vector<int> neighbours;
    if (!IsNight()) {
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
            HexCoord n;
            if (!Neighbour(d, x, y, n) || HexSide(n._x, n._y) != side) continue;
            for (const auto *node = _units[n._x][n._y].Head(); node != nullptr;
                 node = node->_next) {
                const Counter &c = node->_value;
                if (!c.IsLeader()) continue;
                const Item *led = c.Formation();
                // Item types run from large formations to small, so this leaves just leaders of a
                // corps or higher to help from a neighbouring hex.
                if (led == nullptr || led->Type() > ItemCorps) continue;
                if (c.LeadsFormationOf(item) || c.IsSuperiorLeaderOf(item))
                    neighbours.push_back(c.RatingOrOne());
            }
        }
    }
    return ::RallyValue(counter.RatingOrOne(), own, neighbours, IsNight());
}

// Returns whether the counter changed, which is wider than `rallied`: it also covers a unit freed
// from CounterFixed, which is counted in neither total.
bool Rout::RallyCheck(Counter &counter, int x, int y, int &checked, int &rallied)
{
    if (counter.IsRouted()) {
        ++checked;
        // The roll must be below the rally value: with a value of 4, a 3 rallies the unit and a 4
        // does not.
        if (Dice(6) >= RallyValue(counter, x, y)) return false;
        counter.Rally();
        // Follows Rally() so that the owner of an objective here is worked out with the unit
        // already rallied.
        UpdateObjectiveOwner(x, y);
        ++rallied;
        return true;
    }
    const int side = counter._item == nullptr ? -1 : counter._item->_side;
    if (counter.Has(CounterFixed) && InEnemyZoc(x, y, side)) {
        counter.ClearFlags(CounterFixed);
        return true;
    }
    return false;
}

String Rout::RallyUnits(List<HexCoord> &changed)
{
    XC_TRACE(TraceMain);
    const int side = CurrentSide();
    int checked = 0;
    int rallied = 0;
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y) {
            bool any = false;
            for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                Counter &c = node->_value;
                if (c._item == nullptr || c._item->_side != side || c.Has(CounterMineStruck))
                    continue;
                // `|=` calls RallyCheck for every remaining counter; a short-circuiting `||` with
                // `any` in front would stop the rolls after the first success in the hex.
                any |= RallyCheck(c, x, y, checked, rallied);
            }
            if (any) AddOnce(changed, HexCoord(x, y));
        }
    if (checked == 0) return String();
    return MoraleCountReport(rallied, "units rallied", checked);
}

bool Rout::RestCounter(Counter &counter, int &checked, int &recovered)
{
    return ::RestCounter(counter, IsNight(), FatigueLevel(counter), _pdata._day_recovery,
                         _pdata._night_recovery, (_options & OptionHigherFatigueRecovery) != 0,
                         checked, recovered);
}

// Counters that were active do not rest, and their flag is cleared only after the whole stack has
// been handled. Clearing it earlier would let them recover in the same step.
String Rout::RestUnits(List<HexCoord> &changed)
{
    XC_TRACE(TraceMain);
    const int side = CurrentSide();
    int checked = 0;
    int recovered = 0;
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y) {
            if (HexSide(x, y) != side || side == -1) continue;
            XC_DETAIL("resting units in hex %d,%d for side %d", x, y, side);
            const int before = recovered;
            for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next)
                if (!node->_value.Has(CounterActive))
                    (void)RestCounter(node->_value, checked, recovered);
            XC_DETAIL("reset XActive flags in hex %d,%d for side %d", x, y, side);
            ClearHexUnitFlag(x, y, CounterActive);
            // A hex is reported when some counter in it got rid of its last fatigue, not for a
            // partial recovery.
            if (recovered != before) AddOnce(changed, HexCoord(x, y));
        }
    if (checked == 0) return String();
    return MoraleCountReport(recovered, "units recovered all fatigue", checked);
}
