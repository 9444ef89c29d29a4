#pragma once
// Morale: a unit's morale value, the disruption and rout rolls, the spread of a rout from hex to
// neighbouring hex, the value a routed unit rallies on, rest, and the texts these report.
//
// These pieces need only a counter and the facts the caller gathers about its hex and its
// neighbours, so they are kept apart from the engine layer that gathers them.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Target.h"

#include <functional>
#include <vector>

class Counter;

// What the caller knows about a unit's situation.
struct MoraleFacts
{
    bool _leader_in_hex = false;
    bool _night = false;
    int _fatigue_level = 0;           // 0, 1 or 2
    bool _flanks_covered = false;     // only asked under "Flank Morale Modifier"
    bool _mixed_organization = false; // only asked under "Mixed Organization Penalty"
};

// The unit's rating with the modifiers of its situation; at least 0.
int MoraleValue(const Counter &counter, const MoraleFacts &facts);

// A disruption roll against the morale value: a d6 above it disorders the unit (true).
[[nodiscard]] bool DisruptionRoll(Counter &counter, int morale);

// The outcome of one rout check.
struct RoutRollResult
{
    bool _checked = false; // the unit had not yet been checked this turn
    bool _must_rout = false;
    int _stragglers = 0; // men (or guns) an already routed unit lost
};

// The rout check of one unit with its morale (bonus included): a unit already checked this turn
// is not checked again; unlimbered guns hold unless exhausted; a pass still disorders; a failure
// marks the unit to rout, and a unit already routed loses (roll - morale) strength points (guns
// for guns), keeping at least 1.
RoutRollResult RoutRoll(Counter &counter, int morale, int fatigue_level, int strength_point);

// The spread of a rout from the hex where a unit failed: the six neighbours are visited in the
// order Up, Up-Right, Down-Right, Down, Down-Left, Up-Left; `check` is asked for each neighbour
// on the map with the depth (1 for the first hex's neighbours) and answers whether a unit there
// failed, and a failing neighbour is spread from at once, one deeper, before the next direction
// is taken. Kept on an explicit stack: a long line of failing hexes cannot exhaust the call stack.
// The spread ends because `check` fails a hex only while it still has unchecked units.
void SpreadRout(HexCoord start, int width, int height,
                const std::function<bool(HexCoord hex, int depth)> &check);

// One unit named in the rout report.
struct RoutedUnitLine
{
    String _name;
    HexCoord _hex;
    bool _stragglers = false;
};

// "***** R units routed out of C units checked *****\n" and the first eight routing units, one a
// line; a ninth adds "and others...\n" once. Empty when nothing was checked.
String RoutReport(int routed, int checked, const std::vector<RoutedUnitLine> &units);

// "***** N <what> out of C units checked *****\n": the disruption, rally and rest reports.
String MoraleCountReport(int n, const char *what, int checked);

// The rally value: the unit's rating raised by the leaders of its own hex and, by day, by those
// of the neighbouring hexes; at night only its own hex counts and the value is halved, rounded
// up. At least 1.
int RallyValue(int rating, const std::vector<int> &own_hex_leaders,
               const std::vector<int> &neighbour_leaders, bool night);

// Rest of one unit: removes int(2 x random x (r + 1)) fatigue, r being the night or day
// recovery (raised under "Higher Fatigue Recovery Rates" at low fatigue levels). Units that
// moved or fought, build, repair, are routed or uncrewed do not rest. True when fatigue fell.
[[nodiscard]] bool RestCounter(Counter &counter, bool night, int fatigue_level, int day_recovery,
                               int night_recovery, bool higher_recovery, int &checked,
                               int &recovered);

// Optional rules of morale.
constexpr int OptionHigherFatigueRecovery = 0x8;
constexpr int OptionRoutLimiting = 0x20;
constexpr int OptionFlankMoraleModifier = 0x800;
constexpr int OptionMixedOrganizationPenalty = 0x2000000;

// The engine layer of morale: disruption, rout and its spread, the flight of routed units, rally
// and rest, each a phase-start step that reports and lists the hexes it changed.
class Rout : public Target
{
public:
    // A routed unit makes at least this many steps, and at most the second while it stays in
    // open ground in the enemy's view.
    static constexpr int LeastRoutSteps = 3;
    static constexpr int MostRoutSteps = 6;

    Rout();
    ~Rout() override;

    String DisruptionStep(List<HexCoord> &changed);
    String RallyUnits(List<HexCoord> &changed);
    String RestUnits(List<HexCoord> &changed);
    String RoutStep(List<HexCoord> &changed);
    void MoveRoutedUnits(List<HexCoord> &changed, List<HexCoord> &rout_list);

    int MoraleValue(const Counter &counter, int x, int y) const;
    [[nodiscard]] bool DisruptionCheck(Counter &counter, int x, int y);
    [[nodiscard]] bool RoutCheck(Counter &counter, int x, int y, int bonus);
    int RallyValue(const Counter &counter, int x, int y) const;
    [[nodiscard]] bool RallyCheck(Counter &counter, int x, int y, int &checked, int &rallied);
    [[nodiscard]] bool RestCounter(Counter &counter, int &checked, int &recovered);

private:
    [[nodiscard]] bool FlanksCovered(const Counter &counter, int x, int y) const;
    // The rout checks of the combat units of a hex not yet checked this turn.
    [[nodiscard]] bool CheckHex(int x, int y, int bonus, int &checked, int &routed);
    void RoutMove(int x, int y, const Item *item, List<HexCoord> &changed,
                  List<HexCoord> &rout_list);
};
