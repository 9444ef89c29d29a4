#pragma once
// The last rules layer: starting a scenario or a saved battle, the phase advance and the fixed
// sequence of phase-start steps, and the queries the user interface asks between steps. Its
// pieces that need no layer above the movement layer stand apart: the weather change,
// the objective score and victory level, breastworks, trenches and bridge repair at the turn
// start, the reserve of ammunition for artillery still to arrive, the condition words of the
// status line, the walking order of the stack cursor, the centre of a side's forces and the
// display data of the computer opponent's scripts.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/BoundHex.h"
#include "src/Base/Date.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Isolation.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

class Count;
class Item;
class Pdata;
class Units;

// ---- weather

// The number of leading weather entries whose date has come; 0 for an empty list. No dice.
int InitialWeather(const Pdata &pdata, const Date &now);
// The turn-start change: one d100 from the Mersenne-twister generator for every entry after the
// current one; an entry whose date has come and whose chance reaches its draw becomes current, a
// later one replacing an earlier in the same pass. Answers the new weather number.
int UpdateWeather(const Pdata &pdata, int weather, const Date &now);

// ---- objectives and victory

// The objective points of the first side (may be negative).
int ObjectivePoints(const Units &units, int first_side);
// Records the present owner of every objective the scenario set for the current turn.
void SetSides(Units &units);
// Whether the phase ending now closes the second side's half turn, the moment the user interface
// records the holders of the objectives: the last phase of a half turn is the Melee phase when
// play runs in phases or with a separate melee, else the Movement phase.
[[nodiscard]] bool PhaseEndRecordsSides(int phase, int side, int options, int first_side);

// Victory levels from the first side's view.
constexpr int VictoryMajorDefeat = 0;
constexpr int VictoryMinorDefeat = 1;
constexpr int VictoryDraw = 2;
constexpr int VictoryMinorVictory = 3;
constexpr int VictoryMajorVictory = 4;

// Objective points plus the other side's loss points less the first side's.
int VictoryScore(const Units &units, int first_side);
// The level of a score against the four thresholds; equal counts as reached.
int VictoryLevel(int score, const std::array<int, 4> &levels);
// "Major Defeat" ... "Major Victory".
const char *VictoryLevelName(int level);
// The level named for a side: "Union Minor Victory", "Confederate Major Defeat"; "Draw" alone.
String SideVictoryText(int side, int level);

// ---- field works and bridge repair

// Breastworks and trench work in every hex of the side to move; the report.
String BuildWorks(Count &engine, List<HexCoord> &hexes);
// True when breastworks were finished on a hexside of the hex; a line per finished side.
[[nodiscard]] bool BuildBreastworks(Count &engine, int x, int y, String &text);
// True when trench work was done in the hex; a line when the trench was finished.
[[nodiscard]] bool DigTrenches(Count &engine, int x, int y, String &text);
// Ends the works of the builders that finished: breastworks builders facing the direction, or
// the trench diggers for None.
void StopBuilding(Count &engine, int x, int y, int direction);
// Bridge repair from every hex of the side to move; the report.
String RepairBridges(Count &engine, List<HexCoord> &hexes);
String RepairBridgesInHex(Count &engine, int x, int y, List<HexCoord> &hexes);

// ---- scenario start and status

// Takes the ammunition of artillery still to arrive out of its side's pool.
void ReserveScheduledAmmo(Count &engine);
// "Day (visibility = 4 hexes)", "Dawn ...", "Poor Weather ..." with the weather's name after it.
String ConditionText(const Count &engine, int visibility);
// The scenario's title, else the parameter data's.
String Title(const Count &engine);

// ---- stack cursor and display queries

// One step of the cursor: down the column, then on to the next column; none past the end.
HexCoord CursorForward(HexCoord hex, int width, int height);
// The reverse walk; none before the start.
HexCoord CursorBackward(HexCoord hex, int width, int height);
// The average hex of the shown hexes that hold the formation (any shown hex with none given).
HexCoord ForcesCentre(const Units &units, const Item *formation);
// One box per formation of the script list not yet in the list of boxes.
void ScriptBounds(const Units &units, int index, List<BoundingHex> &boxes);
// Grows every box by the hexes of its formation's counters, on the map and scheduled.
void ScriptDisplayLists(const Units &units, List<BoundingHex> &boxes);
// The formation's remembered hex, else its box's centre; none without a box.
HexCoord OrderHex(const Item *formation, const List<BoundingHex> &boxes);
// The hex of the latest script entry for the formation strictly before the date.
HexCoord ScriptObjective(const Units &units, int index, const Item *formation, const Date &date);
// The earliest script date for the formation strictly after the date; 1870-01-01 12:00 for none.
Date ScriptDate(const Units &units, int index, const Item *formation, const Date &date);

// Every hex's counters and per-hex values, apart from the spotted marks, in map order: what the
// peers hold of a hex, so that whatever changed the battle can list every hex it changed.
struct MapFingerprint
{
    // A hex's own values.
    struct HexValues
    {
        int _owner;
        int _entry_cost;
        std::array<int, 2> _casualties;
        int _breastworks;
        int _bridge_sides;
        int _bridge_value;
        int _trench_value;
        bool operator==(const HexValues &) const = default;
    };
    // A counter's values.
    struct CounterValues
    {
        const Item *_item;
        int _facing;
        int _position;
        int _strength;
        int _fatigue;
        int _movement_used;
        unsigned _flags;
        unsigned _flags2;
        bool operator==(const CounterValues &) const = default;
    };

    std::vector<HexValues> _hexes;
    // The counters of every hex in map order; a hex's run starts at its _first_counter.
    std::vector<CounterValues> _counters;
    std::vector<std::uint32_t> _first_counter; // one per hex, then the end
};

MapFingerprint Fingerprint(const Units &units);
// The same into a print whose room is kept from an earlier one.
void TakeFingerprint(const Units &units, MapFingerprint &print);
// Appends every hex whose print changed and that the list does not hold yet.
void AppendChangedHexes(const Units &units, const MapFingerprint &before,
                        const MapFingerprint &after, List<HexCoord> &hexes);
// The same with the battle as it stands now as the print after.
void AppendChangedHexes(const Units &units, const MapFingerprint &before, List<HexCoord> &hexes);

// The last rules layer of the engine: start, phase advance, phase-start steps, victory, works and
// the stack cursor.
class Scenario : public Isolation
{
public:
    Scenario();
    ~Scenario() override;

    // Engine slot 2: the clock's caption, then the light, visibility and weather.
    String &StatusText(String &out) const override;

    // ---- start, advance and phase start
    [[nodiscard]] bool New(const char *name, String &report, List<Arrival> &arrivals,
                           List<int> &releases, List<HexCoord> &hexes);
    [[nodiscard]] bool Read(std::istream &in, bool convert);
    void ResetSelection();
    // False once the battle is over.
    [[nodiscard]] bool NextPhase();
    String NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                    List<int> &releases);
    void UpdateWeather();
    void InitialWeather();
    void ReserveScheduledAmmo();

    // ---- objectives and victory
    int ObjectivePoints() const;
    void SetSides();
    // True when the phase that is ending closes the second side's half turn.
    [[nodiscard]] bool PhaseEndRecordsSides() const;
    int VictoryScore() const;
    int VictoryLevel() const;

    // ---- field works and bridge repair
    String BuildWorks(List<HexCoord> &hexes);
    [[nodiscard]] bool BuildBreastworks(int x, int y, String &text);
    [[nodiscard]] bool DigTrenches(int x, int y, String &text);
    void StopBuilding(int x, int y, int direction);
    String RepairBridges(List<HexCoord> &hexes);
    String RepairBridgesInHex(int x, int y, List<HexCoord> &hexes);

    // ---- stack cursor and display queries
    HexCoord NextStack(bool move);
    HexCoord PrevStack(bool move);
    [[nodiscard]] bool HexCanMove();
    [[nodiscard]] bool HexCanFire();
    [[nodiscard]] bool HexCanMelee();
    [[nodiscard]] bool UnitHasTarget(const Counter &counter);
    HexCoord ForcesCentre(const Item *formation) const;
    void ScriptBounds(int index, List<BoundingHex> &boxes) const;
    void ScriptDisplayLists(List<BoundingHex> &boxes) const;
    HexCoord OrderHex(const Item *formation, const List<BoundingHex> &boxes) const;
    HexCoord ScriptObjective(int index, const Item *formation, const Date &date) const;
    Date ScriptDate(int index, const Item *formation, const Date &date) const;
    String Title() const;
    void ApplyStrengthPoint();

    HexCoord _stack_cursor;

private:
    // The phase-start steps of NewPhase, which lists every changed hex on top of theirs.
    String NewPhaseSteps(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                         List<int> &releases);
    // Whether the cursor hex holds units of the side to move that can act in this phase.
    [[nodiscard]] bool CursorQualifies(bool move);

    // The print taken at every phase start, its room kept from one phase to the next.
    MapFingerprint _phase_start_print;
};
