#include "src/Scenario/Rout.h"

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

int MoraleValue(const Counter &counter, const MoraleFacts &facts)
{
    int m = counter.RatingOrOne();
    if (facts._leader_in_hex) m += 1;
    if (counter.Has(CounterLowAmmo | CounterOutOfAmmo)) m -= 1;
    if (facts._night) m -= 2;
    m -= std::clamp(facts._fatigue_level, 0, 2);
    if (counter.Has(CounterOffFront)) m -= 2;
    if (counter.IsDisrupted()) m -= 1;
    if (facts._flanks_covered) m += 1;
    if (facts._mixed_organization) m -= 1;
    return std::max(0, m);
}

bool DisruptionRoll(Counter &counter, int morale)
{
    if (morale >= Dice(MoraleDie)) return false;
    counter.Disorder();
    return true;
}

RoutRollResult RoutRoll(Counter &counter, int morale, int fatigue_level, int strength_point)
{
    RoutRollResult result;
    if (counter.Has(CounterMoraleChecked)) return result;
    counter.SetFlags(CounterMoraleChecked);
    result._checked = true;
    const bool guns = HasGuns(counter);
    if (guns && !counter.IsColumn() && fatigue_level < ExhaustedLevel) return result;
    const int roll = Dice(MoraleDie);
    if (morale >= roll) {
        counter.Disorder();
        return result;
    }
    result._must_rout = true;
    counter.SetFlags(CounterMustRout);
    if (counter.IsRouted()) {
        const int d = (roll - morale) * (guns ? 1 : strength_point);
        const int left = std::max(1, counter._strength - d);
        result._stragglers = std::max(0, counter._strength - left);
        counter._strength = std::min(counter._strength, left);
    }
    return result;
}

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
        const DirectionSet direction = DirectionFromIndex(frame._next++);
        const HexCoord here = frame._hex;
        const int depth = frame._depth;
        HexCoord neighbour;
        if (!NeighbourHex(direction, here._x, here._y, width, height, neighbour)) continue;
        // `frame` may move when the stack grows: everything needed was copied above.
        if (check(neighbour, depth)) stack.push_back({neighbour, depth + 1, 0});
    }
}

String RoutReport(int routed, int checked, const std::vector<RoutedUnitLine> &units)
{
    if (checked == 0) return String();
    std::ostringstream text;
    text << "***** " << routed << " units routed out of " << checked << " units checked *****\n";
    int listed = 0;
    for (const RoutedUnitLine &unit : units) {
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
    if (night) return std::max(1, (v + 1) / 2);
    for (const int leader : neighbour_leaders)
        lead(leader);
    return std::max(1, v);
}

bool RestCounter(Counter &counter, bool night, int fatigue_level, int day_recovery,
                 int night_recovery, bool higher_recovery, int &checked, int &recovered)
{
    if (counter._fatigue <= 0) return false;
    if (counter.Has(CounterRouted | CounterUncrewed | CounterActive | CounterBuildingWorks |
                    CounterRepairingBridge))
        return false;
    ++checked;
    double r = night ? night_recovery : day_recovery;
    if (higher_recovery) {
        if (fatigue_level == 0)
            r *= 2.0;
        else if (fatigue_level == 1)
            r *= 1.5;
    }
    const int gain = static_cast<int>(2.0L * RandomFraction() * (r + 1.0));
    counter._fatigue = std::max(0, counter._fatigue - gain);
    if (counter._fatigue == 0) ++recovered;
    return gain > 0;
}
