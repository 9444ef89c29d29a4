/*
 * Holds the state of a battle on top of the map: counters, objectives, per-hex grids, losses,
 * reinforcements and scripts. The grids must have the map's width and height, so whatever changes
 * the map frees them and allocates them again. Reset empties the battle but keeps map and file
 * names, while Forget drops those too. A group of engine slots gives constant answers, those of a
 * game without fog of war or a computer side.
 */
#include "src/Units/Units.h"

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "src/Base/Side.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>

namespace {
constexpr int SideCount = 2;
constexpr double AdvantageScale = 100.0;

String ScriptName(int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "AI Script #%d", number);
    return String(text);
}

} // namespace

// ---------------------------------------------------------------- HexStack

HexStack::HexStack(HexStack &&other) noexcept
{
    // The nodes are taken over without copying, and the source is emptied so that two stacks never
    // own the same nodes.
    _head = std::exchange(other._head, nullptr);
}

HexStack &HexStack::operator=(HexStack &&other) noexcept
{
    // Moving a stack onto itself would otherwise clear the very nodes it is about to take.
    if (this != &other) {
        Clear();
        _head = std::exchange(other._head, nullptr);
    }
    return *this;
}

void HexStack::Exchange(HexStack &other) noexcept
{
    // Only the heads change places, so pointers to counters stay valid but now belong to the other
    // stack.
    std::swap(_head, other._head);
}

// ---------------------------------------------------------------- construction

Units::Units()
    : Map(1, 1)
    , _file_version(CurrentVersion)
    , _read_version(CurrentVersion)
    , _options(DefaultOptions)
    , _artillery_ammo{0, 0}
    , _lost_infantry{0, 0}
    , _lost_cavalry{0, 0}
    , _lost_guns{0, 0}
    , _lost_spiked_guns{0, 0}
    , _lost_gunboats{0, 0}
    , _lost_wagons{0, 0}
    , _infantry_points{InfantryWeight, InfantryWeight}
    , _cavalry_points{CavalryWeight, CavalryWeight}
    , _artillery_points{ArtilleryWeight, ArtilleryWeight}
    , _gunboat_points{0, 0}
    , _wagon_points{0, 0}
    , _victory_levels{0, 0, 0, 0}
    , _ai_posture{DefaultPosture, DefaultPosture}
    , _army_plan(false)
    , _script_count(1)
    , _script_index(0)
    , _advantage(0)
    , _adf_infantry{DefaultAdf, DefaultAdf}
    , _adf_artillery{DefaultAdf, DefaultAdf}
    , _test_mode(_in_test)
    , _weather(0)
    , _alt_art(false)
    , _on_map_results(true)
{
    XC_TRACE(TraceConstructor);
    _scripts.resize(1);
    // There is at least one script list at any time, so script index 0 is valid from the start.
    _scripts[0]._name = ScriptName(1);
    // The map starts as a single hex, and the grids are allocated to match it.
    AllocateGrids();
}

Units::~Units()
{
    XC_TRACE(TraceConstructor);
    FreeGrids();
}

// ---------------------------------------------------------------- engine slots

bool Units::IsAISide(int) const
{
    return false;
}

String &Units::StatusText(String &out) const
{
    // The caption depends only on the option for playing in phases. The result is the caller's own
    // string, so it lives as long as that does.
    out = Caption((_options & OptionPlayInPhases) != 0);
    return out;
}

bool Units::HexShowsUnits(int x, int y) const
{
    return !_units[x][y].IsEmpty();
}

int Units::SideAIMode(int) const
{
    return 0;
}

int Units::StackingPercent() const
{
    return 100;
}

int Units::ColumnStackingPercent() const
{
    return 100;
}

int Units::StackingRange() const
{
    return 0;
}

bool Units::HasLineOfSight(int, int, int, int) const
{
    return true;
}

bool Units::HasFogOfWar(int) const
{
    // While this answer stands, MarkContact marks a touched hex as seen and not merely as in
    // contact.
    return false;
}

void Units::SpotFromHex(int, int, int, int)
{}

int Units::NearestSeenUnitDistance(int, int, int, int) const
{
    return 0;
}

void Units::ComputeEnemyDistances()
{}

int Units::EnemyDistance(int, int) const
{
    return 0;
}

int Units::MaxEnemyDistance() const
{
    return 0;
}

// ---------------------------------------------------------------- lifecycle

void Units::ResetGrids()
{
    // Contents go but the allocation stays. The loop trusts _width and _height, so the grids must
    // have been allocated for the map's present size.
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            _units[x][y].Clear();
            _objectives[x][y].Clear();
        }
    }
    _entry_cost.Fill(0);
    _spotted[0].Fill(0);
    _spotted[1].Fill(0);
    _casualties[0].Fill(0);
    _casualties[1].Fill(0);
    _breastworks.Fill(DirectionSet(0));
    _bridges.Fill(Bridge());
    _hex_flags.Fill(0);
    _trench_value.Fill(0);
    // Here -1 is the empty value, as 0 is for the other number grids.
    _source.Fill(-1);
}

void Units::ResetLists()
{
    _scheduled.Clear();
    _arrived[0].Clear();
    _arrived[1].Clear();
    _releases.Clear();
    _fallen.Clear();
    _organizations.Clear();
    _exited.Clear();
    _dead.Clear();
    _saved.Clear();
    // Clearing before the resize throws away the old first list as well; a resize to 1 alone would
    // keep its entries.
    _scripts.clear();
    _scripts.resize(1);
    _scripts[0]._name = ScriptName(1);
    _script_count = 1;
    _script_index = 0;
}

// Puts the battle's values back to those of a new object. Test mode and the on-map results setting
// are left as they are, along with the map, the order of battle and the file names.
void Units::Reset()
{
    XC_TRACE(TraceLevel);
    _file_version = CurrentVersion;
    _read_version = CurrentVersion;
    _scenario_title = String();
    _options = DefaultOptions;
    _artillery_ammo = {0, 0};
    _lost_infantry = {0, 0};
    _lost_cavalry = {0, 0};
    _lost_guns = {0, 0};
    _lost_spiked_guns = {0, 0};
    _lost_gunboats = {0, 0};
    _lost_wagons = {0, 0};
    _infantry_points = {InfantryWeight, InfantryWeight};
    _cavalry_points = {CavalryWeight, CavalryWeight};
    _artillery_points = {ArtilleryWeight, ArtilleryWeight};
    _gunboat_points = {0, 0};
    _wagon_points = {0, 0};
    _victory_levels = {0, 0, 0, 0};
    _ai_posture = {DefaultPosture, DefaultPosture};
    _army_plan = false;
    _advantage = 0;
    _adf_infantry = {DefaultAdf, DefaultAdf};
    _adf_artillery = {DefaultAdf, DefaultAdf};
    _weather = 0;
    _alt_art = false;
    Phase::Reset();
    ResetGrids();
    ResetLists();
}

void Units::Forget()
{
    XC_TRACE(TraceLevel);
    // The reset runs first because it walks the grids by the map's size, which has to be the size
    // they were allocated for. They are rebuilt after the map has been cleared.
    Reset();
    Map::Clear();
    _map_file = String();
    _oob_file = String();
    _param_file = String();
    FreeGrids();
    AllocateGrids();
}

bool Units::HoldsBattle() const
{
    // A lone hex without a map file name is the state after construction, and it does not count as
    // a battle.
    return !_map_file.IsEmpty() || Width() > 1 || Height() > 1;
}

// Gives every grid the map's present width and height, filled with its empty value. It has to run
// after each change of the map's size and before a hex is looked up.
void Units::AllocateGrids()
{
    XC_TRACE(TraceLevel);
    _units.Allocate(_width, _height, HexStack());
    _entry_cost.Allocate(_width, _height, 0);
    _spotted[0].Allocate(_width, _height, 0);
    _spotted[1].Allocate(_width, _height, 0);
    _objectives.Allocate(_width, _height, Objective());
    _casualties[0].Allocate(_width, _height, 0);
    _casualties[1].Allocate(_width, _height, 0);
    _breastworks.Allocate(_width, _height, DirectionSet(0));
    _bridges.Allocate(_width, _height, Bridge());
    _hex_flags.Allocate(_width, _height, 0);
    _trench_value.Allocate(_width, _height, 0);
    _source.Allocate(_width, _height, -1);
}

void Units::FreeGrids()
{
    XC_TRACE(TraceLevel);
    _units.Free();
    _entry_cost.Free();
    _spotted[0].Free();
    _spotted[1].Free();
    _objectives.Free();
    _casualties[0].Free();
    _casualties[1].Free();
    _breastworks.Free();
    _bridges.Free();
    _hex_flags.Free();
    _trench_value.Free();
    _source.Free();
}

// Loads the map named by _map_file, then the order of battle. The grids are freed at the start and
// every way out allocates them again, so hex lookups work after a failure too.
bool Units::ReadModuleData()
{
    XC_TRACE(TraceMain);
    FreeGrids();
    if (_map_file.IsEmpty()) {
        XC_LOG(LogToErrorLog, true, LogError, 1000, "%s is empty", "map file name");
        AllocateGrids();
        return false;
    }
    const String map_path = GameFile(MapsFolder, _map_file.Text());
    if (!FileExists(map_path.Text())) {
        (void)XC_FILE_ERROR(100, map_path.Str(), "not found");
        AllocateGrids();
        return false;
    }
    std::ifstream map_in(RealPath(map_path.Str()), std::ios::binary);
    if (!map_in) {
        (void)XC_FILE_ERROR(102, map_path.Str(), "file open error");
        AllocateGrids();
        return false;
    }
    // Allocation waits until here because the map's size is known only after it has been read.
    if (!Map::Read(map_in)) {
        (void)XC_FILE_ERROR(1000, map_path.Str(), "data read error");
        AllocateGrids();
        return false;
    }
    if (!ReadOrderOfBattle()) {
        // A map without its order of battle is not kept. It is cleared before the allocation so
        // that the grids fit the cleared map.
        Map::Clear();
        AllocateGrids();
        return false;
    }
    AllocateGrids();
    return true;
}

bool Units::ReadOrderOfBattle()
{
    if (_oob_file.IsEmpty()) {
        XC_LOG(LogToErrorLog, true, LogError, 1000, "%s is empty", "order of battle file name");
        return false;
    }
    const String path = GameFile(OobsFolder, _oob_file.Text());
    if (!ReadGameFile(path, [this](std::istream &in) { return _ob.Read(in); })) return false;
    // The read-error flag is shared by the readers, so it is lowered after a successful load and
    // later reads start without it.
    _read_error = false;
    return true;
}

void Units::SetOptions(int bits)
{
    XC_TRACE(TraceLevel);
    _options = bits;
    // Without separate phases the battle stays in the movement phase, so a phase left over from
    // earlier play is dropped.
    if ((bits & OptionPlayInPhases) == 0) _phase = MovementPhase;
    if ((bits & OptionPerCannonAmmo) != 0) ConvertAmmunition();
}

// Multiplies each side's ammunition by its average number of guns per crewed gun unit. With 20
// rounds and two batteries of 6 and 4 guns, the result is 20 * 10 / 2 = 100.
void Units::ConvertAmmunition()
{
    std::array<long long, SideCount> guns{0, 0};
    std::array<long long, SideCount> units{0, 0};
    const auto count = [&](const Counter &counter) {
        if (counter._item == nullptr || !counter._item->HasGuns() || counter.IsUncrewed()) return;
        const int side = counter._item->_side;
        // The side is used as an array index, so other values are left out.
        if (side != 0 && side != 1) return;
        guns[side] += counter._strength;
        ++units[side];
    };
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next)
                count(node->_value);
        }
    }
    // Groups still to arrive count as well, since they will draw on the same supply.
    for (auto *entry = _scheduled.Head(); entry != nullptr; entry = entry->_next) {
        for (auto *node = entry->_value._units.Head(); node != nullptr; node = node->_next)
            count(node->_value);
    }
    for (int s = 0; s < SideCount; ++s) {
        // A side without gun units keeps its ammunition, which also avoids dividing by zero.
        // Multiplying first keeps the fraction: 7 rounds, 5 guns and 2 units give 17, where
        // dividing first would give 14. The product is formed in long long, so it is not limited
        // to the range of int.
        if (units[s] != 0)
            _artillery_ammo[s] = static_cast<int>(_artillery_ammo[s] * guns[s] / units[s]);
    }
}

List<Reinforce> &Units::Reinforcements(int side)
{
    if (side == -1) side = _side;
    // Any side other than 1 gets the first list. The reference is to the stored list, so changes
    // by the caller take effect directly.
    return _arrived[side == 1 ? 1 : 0];
}

void Units::SetPointWeights(const PointWeightTable &weights)
{
    // The rows are in the order infantry, cavalry, artillery, gunboats, wagons. PointWeights
    // returns them in the same order, so a table can be fetched, changed and set again.
    _infantry_points = weights[0];
    _cavalry_points = weights[1];
    _artillery_points = weights[2];
    _gunboat_points = weights[3];
    _wagon_points = weights[4];
}

PointWeightTable Units::PointWeights() const
{
    return {_infantry_points, _cavalry_points, _artillery_points, _gunboat_points, _wagon_points};
}

void Units::SetVictoryLevels(int level0, int level1, int level2, int level3)
{
    _victory_levels = {level0, level1, level2, level3};
}

// Shifts a value by a random number of steps, down for the favoured side and up for the other. A
// positive advantage favours side 0, a negative one side 1. Each successful draw moves one step
// and earns another draw: with an advantage of 25 and even draws from 0 to 1, the first step comes
// with chance 1/4 and a second with 1/16.
void Units::ApplyAdvantage(int &value, int limit, int side) const
{
    XC_TRACE(TraceLevel);
    const long double fraction = std::abs(_advantage) / AdvantageScale;
    const bool favoured = (_advantage > 0 && side == 0) || (_advantage < 0 && side == 1);
    for (;;) {
        const long double draw = RandomFraction();
        // The test is strict, so an advantage of 0 moves nothing even on a draw of 0.
        if (!(fraction > draw)) return;
        if (favoured) {
            // The bounds also end the loop when the advantage is 100 or more and the draws keep
            // succeeding.
            if (value < 1) return;
            --value;
        } else {
            if (value >= limit) return;
            ++value;
        }
    }
}

void Units::ResizeScripts(int n)
{
    // At least one list remains, which keeps index 0 valid.
    if (n < 1) n = 1;
    const int old = static_cast<int>(_scripts.size());
    // Existing lists keep their contents and names, and shrinking drops those at the end. Resizing
    // can move the lists in memory, so references to them must not be held across the call.
    _scripts.resize(static_cast<size_t>(n));
    // Numbers in names start at 1: growing from 2 to 4 lists adds "AI Script #3" and "AI Script
    // #4".
    for (int i = old; i < n; ++i)
        _scripts[i]._name = ScriptName(i + 1);
    _script_count = n;
    // If the selected list has been cut off, the selection falls back to the first one.
    if (_script_index >= n) _script_index = 0;
}
