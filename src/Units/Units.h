#pragma once
// The first layer of the engine: the map and the clock as plain bases, the order of battle, the
// unit stacks and per-hex values of every hex, the off-map unit lists, losses, objectives, the
// computer opponent's scripts and the scenario and battle file that carries all of them.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/Counter.h"
#include "src/Base/Direction.h"
#include "src/Base/Map.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "src/Units/AIScript.h"
#include "src/Units/Fallen.h"
#include "src/Units/Reinforce.h"
#include "src/Units/Release.h"
#include "src/Units/Schedule.h"

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

// Optional-rule bits of `_options`.
constexpr int OptionLeaderVictoryPoints = 0x10;
constexpr int OptionPlayInPhases = 0x100;
constexpr int OptionPerCannonAmmo = 0x200000;
constexpr int OptionSeparateMelee = 0x400000;
constexpr int OptionExtremeFogOfWar = 0x4000000;
constexpr int DefaultOptions = 0x6fffcd4;

// Per-hex bits.
constexpr int HexAbatis = 0x1;
constexpr int HexTrench = 0x2;
constexpr int HexMine = 0x4;
constexpr int CostClearedByFire = 0x40;
constexpr int BodiesMark = 0x4000;

// The counters of one hex, the head being the top counter.
class HexStack : public List<Counter>
{
public:
    HexStack() = default;
    HexStack(const HexStack &other) = default;
    HexStack(HexStack &&other) noexcept;
    HexStack &operator=(const HexStack &other) = default;
    HexStack &operator=(HexStack &&other) noexcept;

    Node *Prepend(const Counter &counter) { return InsertBefore(_head, counter); }
    void Exchange(HexStack &other) noexcept;
    bool IsEmpty() const { return _head == nullptr; }
};

// A grid indexed [x][y] over the map's columns and rows; column x is contiguous.
template <class T>
class Grid
{
public:
    void Allocate(int width, int height, const T &value)
    {
        _height = height;
        _cells.assign(static_cast<size_t>(width) * height, value);
    }
    void Free()
    {
        _cells.clear();
        _cells.shrink_to_fit();
        _height = 0;
    }
    void Fill(const T &value) { std::fill(_cells.begin(), _cells.end(), value); }
    T *operator[](int x) { return _cells.data() + static_cast<size_t>(x) * _height; }
    const T *operator[](int x) const { return _cells.data() + static_cast<size_t>(x) * _height; }
    T &operator()(int x, int y) { return (*this)[x][y]; }
    const T &operator()(int x, int y) const { return (*this)[x][y]; }
    size_t Size() const { return _cells.size(); }

private:
    std::vector<T> _cells;
    int _height = 0;
};

// One formation's tally of strength.
struct Organization
{
    CompoundItem *_formation = nullptr;
    int _strength = 0;
    int _routed_strength = 0;
};

// The bridged hexsides of a hex and the bridge's strength.
struct Bridge
{
    DirectionSet _sides = DirectionSet(DirectionNone);
    int _value = 0;
};

// The objective record of one hex; owner -1 when the hex is none.
class Objective
{
public:
    // The kinds of an objective value text, as `_single` keeps them.
    static constexpr int TwoValues = 0;
    static constexpr int OneValue = 1;
    static constexpr int NoValue = 2;
    // No kind yet, or a token that was refused.
    static constexpr int NoKind = -1;

    void Allocate(int turns);
    void DeAllocate();
    // Fills the values from their text; a bad one is shown in a message box.
    [[nodiscard]] bool ParseObjectiveValues(const char *spec, int last_turn);
    int Value(int turn) const;
    int Value(int turn, int side) const;
    [[nodiscard]] bool IsObjective() const { return _owner != -1; }
    [[nodiscard]] bool IsExit() const { return _value[0] < 0; }
    void Clear();

    int _owner = -1;
    std::vector<int> _owner_by_turn;
    std::array<int, 2> _value{0, 0};
    std::array<std::vector<int>, 2> _turn_values;
    String _spec;
    int _single = NoValue;
    int _ai_made = 0;

private:
    // One token of a value text: its kind, or NoKind when it is refused.
    int ParseToken(const std::string &token, int last_turn, int &covered);
};

// One hex's counters and per-hex state as the peer messages carry them: read whole before it
// replaces anything on the map.
struct HexUnits
{
    HexStack _stack;
    std::array<int, 2> _spotted{0, 0};
    int _owner = -1;
    int _entry_cost = 0;
    std::array<int, 2> _casualties{0, 0};
    DirectionSet _breastworks;
    Bridge _bridge;
    int _trench_value = 0;
};

// The ammunition pools and the six loss pairs that the peer messages carry.
struct LossState
{
    std::array<int, 2> _artillery_ammo{0, 0};
    std::array<int, 2> _lost_infantry{0, 0};
    std::array<int, 2> _lost_cavalry{0, 0};
    std::array<int, 2> _lost_guns{0, 0};
    std::array<int, 2> _lost_spiked_guns{0, 0};
    std::array<int, 2> _lost_gunboats{0, 0};
    std::array<int, 2> _lost_wagons{0, 0};

    auto operator<=>(const LossState &) const = default;
};

// One arrival as the multi-player layer repeats it: the entry's place in `_scheduled`, the hex.
struct Arrival
{
    int _position = 0;
    HexCoord _hex;
};

// The twelve side pairs of the loss part of the victory result.
struct LossSummaryResult
{
    std::array<int, 2> _infantry_lost{};
    std::array<int, 2> _cavalry_lost{};
    std::array<int, 2> _guns_lost{};
    std::array<int, 2> _gunboats_lost{};
    std::array<int, 2> _wagons_lost{};
    std::array<int, 2> _leaders_lost{};
    std::array<int, 2> _infantry_points{};
    std::array<int, 2> _cavalry_points{};
    std::array<int, 2> _artillery_points{};
    std::array<int, 2> _gunboat_points{};
    std::array<int, 2> _wagon_points{};
    std::array<int, 2> _leader_points{};
};

// The five victory-point weight pairs in the order infantry, cavalry, artillery, gunboat, wagon.
using PointWeightTable = std::array<std::array<int, 2>, 5>;

class Units : public Map, public Phase
{
public:
    // Battle files of these versions are read; the writer writes the last.
    static constexpr int OldestVersion = 2;
    static constexpr int CurrentVersion = 19;
    // Objective arrays hold one entry per turn: longer battles are bad data.
    static constexpr int MaxLastTurn = 1000;
    static constexpr int InfantryWeight = 10;
    static constexpr int CavalryWeight = 20;
    static constexpr int ArtilleryWeight = 30;
    static constexpr int DefaultPosture = 2;
    static constexpr int DefaultAdf = 1;
    // A peer message carries at most this many counters for one hex; stacks are far smaller.
    static constexpr int MaxHexCounters = 512;

    Units();
    Units(const Units &) = delete;
    Units &operator=(const Units &) = delete;
    virtual ~Units();

    // Engine slots 0 and 2 to 15.
    virtual bool IsAISide(int side) const;
    virtual String &StatusText(String &out) const;
    virtual bool HexShowsUnits(int x, int y) const;
    virtual int SideAIMode(int side) const;
    virtual int StackingPercent() const;
    virtual int ColumnStackingPercent() const;
    virtual int StackingRange() const;
    virtual bool HasLineOfSight(int x1, int y1, int x2, int y2) const;
    virtual bool HasFogOfWar(int side) const;
    virtual void SpotFromHex(int x, int y, int side, int range);
    virtual int NearestSeenUnitDistance(int x, int y, int side, int range) const;
    virtual void ComputeEnemyDistances();
    virtual int EnemyDistance(int x, int y) const;
    virtual int MaxEnemyDistance() const;
    [[nodiscard]] virtual bool ReadModuleData();

    // ---- data, grids and lifecycle
    void Reset();
    // No battle at all, as before the first one was read: an empty 1 x 1 map without a title
    // and without the names of its files. What a failed read left half made goes with it; the
    // order of battle stays, for nothing is drawn from it without a map; the layers above forget
    // their own part.
    virtual void Forget();
    // Anything but the empty engine: a new one, and one forgotten, hold a 1 x 1 map read from no
    // file.
    [[nodiscard]] bool HoldsBattle() const;
    void AllocateGrids();
    void FreeGrids();
    void SetOptions(int bits);
    List<Reinforce> &Reinforcements(int side);
    void SetPointWeights(const PointWeightTable &weights);
    PointWeightTable PointWeights() const;
    void SetVictoryLevels(int level0, int level1, int level2, int level3);
    void ApplyAdvantage(int &value, int limit, int side) const;
    void ResizeScripts(int n);

    // ---- stacks, placement and per-hex state
    Counter *TopUnit(int x, int y);
    const Counter *TopUnit(int x, int y) const;
    int HexSide(int x, int y) const;
    Counter *NthNonLeader(int x, int y, int n);
    [[nodiscard]] bool HasFormedUnit(int x, int y) const;
    int FindCounter(const Item *item, HexCoord &hex, bool commander) const;
    void AddUnit(const Counter &counter, int x, int y);
    void EnterHex(const Reinforce &group, int cost);
    [[nodiscard]] bool MoveTo(int from_x, int from_y, int to_x, int to_y, int *positions,
                              int count);
    [[nodiscard]] bool MineAttack(HexCoord hex, Counter &counter);
    void MoveUnitsToTop(int x, int y, const int *positions, int count);
    void MoveUnitsToBottom(int x, int y, const int *positions, int count);
    void RestackUnits(int x, int y, const int *positions, int count);
    void RestackUnitsBackward(int x, int y, const int *positions, int count);
    void TurnUnitsClockwise(int x, int y, const int *positions, int count);
    void TurnUnitsCounterClockwise(int x, int y, const int *positions, int count);
    void TurnAboutUnits(int x, int y, const int *positions, int count);
    void ToggleUnitsFormation(int x, int y, const int *positions, int count);
    void ToggleUnitsMarker(int x, int y, const int *positions, int count);
    void DrawSupply(int amount, int keep_x, int keep_y, int x, int y);
    void ExchangeHexState(int x, int y, HexStack &stack, int &owner);
    void ExchangeHexUnits(int x, int y, HexStack &stack);
    void ShiftContents(int dx, int dy, int width, int height);

    void ClearHexUnitFlag(int x, int y, unsigned flag);
    void ClearUnitFlagEverywhere(unsigned flag);
    void ClearUnitFlagOnSide(unsigned flag, int side);
    void ResetMovementUsed();

    void SetHexFlags(int x, int y, int bits) { _hex_flags[x][y] |= bits; }
    void ClearHexFlags(int x, int y, int bits) { _hex_flags[x][y] &= ~bits; }
    [[nodiscard]] bool TestHexFlags(int x, int y, int bits) const
    {
        return (_hex_flags[x][y] & bits) != 0;
    }
    void AddBreastworks(int x, int y, DirectionSet sides) { _breastworks[x][y].Add(sides); }
    void SetBreastworks(int x, int y, DirectionSet sides) { _breastworks[x][y] = sides; }
    DirectionSet Breastworks(int x, int y) const { return _breastworks[x][y]; }
    void SetTrenchValue(int x, int y, int value) { _trench_value[x][y] = value; }
    int TrenchValue(int x, int y) const { return _trench_value[x][y]; }
    [[nodiscard]] bool HasBridge(int x, int y) const
    {
        return _bridges[x][y]._sides != DirectionSet(DirectionNone);
    }
    [[nodiscard]] bool HasBridgeOrTrail(int x, int y) const;
    void SetCostFlag(int x, int y);
    void ClearCostFlag(int x, int y);
    [[nodiscard]] bool CostFlag(int x, int y) const
    {
        return (_entry_cost[x][y] & CostClearedByFire) != 0;
    }
    int AddCasualties(int men, int x, int y, int side);
    int BodiesCount(int x, int y, int side) const;
    void SetFirstSideBodiesMark(int x, int y) { _casualties[0][x][y] |= BodiesMark; }
    void SetSecondSideBodiesMark(int x, int y) { _casualties[1][x][y] |= BodiesMark; }
    [[nodiscard]] bool FirstSideBodiesMark(int x, int y) const
    {
        return (_casualties[0][x][y] & BodiesMark) != 0;
    }
    [[nodiscard]] bool SecondSideBodiesMark(int x, int y) const
    {
        return (_casualties[1][x][y] & BodiesMark) != 0;
    }
    [[nodiscard]] bool HasBodies(int x, int y) const
    {
        return _casualties[0][x][y] != 0 || _casualties[1][x][y] != 0;
    }
    int SpottedByEnemy(int x, int y) const;
    [[nodiscard]] bool IsInContact(int x, int y) const;
    [[nodiscard]] bool IsHexVisible(int x, int y) const;
    void ClearSpotted();
    void ClearSpottedHex(int x, int y);

    // ---- arrivals, releases and phase-start work
    [[nodiscard]] bool ReadScenario(std::istream &in);
    // Opens a scenario of the "Scenarios" folder through the line-counting buffer and reads it;
    // every failure is reported in the system's words.
    [[nodiscard]] bool ReadScenarioFile(const char *name);
    String &Next(String &out, List<Arrival> &arrivals, List<int> &released,
                 List<HexCoord> &changed);
    [[nodiscard]] bool Next(int first_side, int minutes);
    String &ArriveReinforcements(String &out, List<Arrival> &arrivals);
    String &ReleaseUnits(String &out, List<int> &released, List<HexCoord> &changed);
    String &ClearSideMarks(String &out, List<HexCoord> &changed);
    void ArriveScheduled(ListNode<Scheduled> *entry, int x, int y);
    // On a computer that learns of a movement phase's start from the messages only: every due
    // group of the side to move grows its chance as the arrival roll does when it fails; those
    // that arrived are taken off by their own messages after this.
    void GrowDueArrivalChances();
    [[nodiscard]] bool HasReinforcementsPending() const;
    void ClearCurrentScript();

    // ---- objectives
    void UpdateObjectiveOwner(int x, int y);
    void ExitUnits(int x, int y, const int *positions, int count);

    // ---- losses and partial state
    void AddLosses(const Item *item, int x, int y, int amount, bool spiked, bool whole_gunboat);
    void EliminateUnits(int x, int y, const int *positions, int count);
    void RemoveToDead(int x, int y, HexStack::Node *node);
    LossSummaryResult LossSummary() const;
    int FallenLeaderValue(const Fallen &fallen) const;
    int AmmoPerGun(int side) const;
    void ConsumePool(int side, int amount);
    void TallyOrganizations(int strength_point);
    // The partial state of the peer messages. Each reader takes its payload whole into a
    // temporary and answers false, with nothing changed (the read-error flag included), unless
    // all of it read; the Parse forms only read, the Apply forms commit what a Parse form read.
    HexUnits HexUnitsAt(HexCoord hex) const;
    void WriteHexUnits(std::ostream &out, HexCoord hex) const;
    void WriteHexUnits(std::ostream &out, const HexUnits &units) const;
    [[nodiscard]] bool ParseHexUnits(std::istream &in, HexUnits &units) const;
    // The spotted marks of both sides are taken only with with_spotting.
    void ApplyHexUnits(HexCoord hex, const HexUnits &units, bool with_spotting);
    [[nodiscard]] bool ReadHexUnits(std::istream &in, HexCoord hex, bool with_spotting);
    void WriteFallenList(std::ostream &out) const;
    void WriteFallenList(std::ostream &out, const List<Fallen> &list) const;
    [[nodiscard]] bool ParseFallenList(std::istream &in, List<Fallen> &list) const;
    [[nodiscard]] bool ReadFallenList(std::istream &in);
    LossState CurrentLossState() const;
    void WriteLossState(std::ostream &out) const;
    static void WriteLossState(std::ostream &out, const LossState &state);
    [[nodiscard]] static bool ParseLossState(std::istream &in, LossState &state);
    void ApplyLossState(const LossState &state);
    [[nodiscard]] bool ReadLossState(std::istream &in);
    [[nodiscard]] bool WriteRegion(std::ostream &out, int x0, int y0, int width, int height) const;

    // ---- the scenario and battle file
    [[nodiscard]] bool Read(std::istream &in, bool convert);
    [[nodiscard]] bool Write(std::ostream &out) const;
    void WriteHeader(std::ostream &out) const;
    [[nodiscard]] bool ReadLosses(std::istream &in);
    [[nodiscard]] bool ReadAllScripts(std::istream &in);

    int _file_version;
    int _read_version;
    String _map_file;
    String _oob_file;
    String _param_file;
    String _scenario_title;
    int _options;
    OB _ob;
    List<Organization> _organizations;
    Grid<HexStack> _units;
    Grid<signed char> _entry_cost;
    Grid<Objective> _objectives;
    std::array<Grid<int>, 2> _spotted;
    Grid<int> _source;
    Grid<DirectionSet> _breastworks;
    Grid<Bridge> _bridges;
    List<Scheduled> _scheduled;
    List<Fallen> _fallen;
    List<Release> _releases;
    std::array<List<Reinforce>, 2> _arrived;
    HexStack _exited;
    HexStack _dead;
    HexStack _saved;
    std::array<int, 2> _artillery_ammo;
    std::array<int, 2> _lost_infantry;
    std::array<int, 2> _lost_cavalry;
    std::array<int, 2> _lost_guns;
    std::array<int, 2> _lost_spiked_guns;
    std::array<int, 2> _lost_gunboats;
    std::array<int, 2> _lost_wagons;
    std::array<Grid<int>, 2> _casualties;
    Grid<int> _hex_flags;
    Grid<int> _trench_value;
    std::array<int, 2> _infantry_points;
    std::array<int, 2> _cavalry_points;
    std::array<int, 2> _artillery_points;
    std::array<int, 2> _gunboat_points;
    std::array<int, 2> _wagon_points;
    std::array<int, 4> _victory_levels;
    std::array<int, 2> _ai_posture;
    bool _army_plan;
    std::vector<AIScriptList> _scripts;
    int _script_count;
    int _script_index;
    int _advantage;
    std::array<int, 2> _adf_infantry;
    std::array<int, 2> _adf_artillery;
    bool _test_mode;
    int _weather;
    bool _alt_art;
    // The setting "onmap": results of actions shown on the map instead of in report boxes. A
    // player's preference, so a new or loaded battle keeps it.
    bool _on_map_results;

protected:
    // The selected counters of a hex, collected before any of them moves.
    std::vector<HexStack::Node *> Selection(int x, int y, const int *positions, int count) const;
    // Places a group against the counters already in a hex, leaders first.
    void RestackGroup(const std::vector<Counter *> &group, const HexStack &target,
                      bool backward) const;

private:
    [[nodiscard]] bool ReadParts(std::istream &in, bool convert);
    [[nodiscard]] bool ReadOrderOfBattle();
    [[nodiscard]] bool ReadHeader(std::istream &in);
    [[nodiscard]] bool ReadFileNames(std::istream &in);
    [[nodiscard]] bool ReadSections(std::istream &in);
    [[nodiscard]] bool ReadSection(std::istream &in, int code);
    [[nodiscard]] bool ReadCounter(std::istream &in);
    [[nodiscard]] bool ReadScheduled(std::istream &in);
    [[nodiscard]] bool ReadLeaders(std::istream &in);
    [[nodiscard]] bool ReadRelease(std::istream &in);
    [[nodiscard]] bool ReadReinforce(std::istream &in, int side);
    [[nodiscard]] bool ReadCost(std::istream &in);
    [[nodiscard]] bool ReadObjective(std::istream &in);
    [[nodiscard]] bool ReadSpotted(std::istream &in);
    [[nodiscard]] bool ReadBodies(std::istream &in);
    [[nodiscard]] bool ReadBreastworks(std::istream &in);
    [[nodiscard]] bool ReadBridge(std::istream &in);
    [[nodiscard]] bool ReadListCounter(std::istream &in, HexStack &list);
    [[nodiscard]] bool ReadHexFlags(std::istream &in);
    [[nodiscard]] bool ReadSource(std::istream &in);
    [[nodiscard]] bool ReadTrenchValue(std::istream &in);
    [[nodiscard]] bool ReadHexCoord(std::istream &in, int &x, int &y) const;
    [[nodiscard]] bool IsOnMapOrNone(HexCoord hex) const;
    // Counters on the map and in the arrived and scheduled groups.
    int CountersPlaced() const;
    void WriteSections(std::ostream &out, int x0, int y0, int width, int height, bool whole) const;
    void WriteRecordSections(std::ostream &out) const;
    void WriteListSections(std::ostream &out) const;
    void WriteObjective(std::ostream &out, int x, int y, int wx, int wy) const;
    void ResetGrids();
    void ResetLists();
    void ConvertAmmunition();
    [[nodiscard]] bool CanGoOn() const;
    [[nodiscard]] bool IsScripted(const Item *item) const;
    void ClearReleasedFlags(std::vector<const Item *> &items, List<HexCoord> &changed);
    void ShiftGrids(int dx, int dy, int width, int height);
};
