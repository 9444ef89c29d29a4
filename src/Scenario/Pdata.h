#pragma once
// The scenario's rule parameters: time of day and visibility, stacking, command distances,
// fatigue, movement allowances and costs, combat modifiers, ammunition, leader losses, works,
// casualty ranges, the fire value of every weapon at every range and the weather changes. A plain
// record held by the Count layer and read by every rules layer.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/Date.h"
#include "src/Base/Hex.h"

#include <array>
#include <iosfwd>
#include <vector>

class Counter;

// Mover classes: the rows of the movement-cost tables.
constexpr int MoverLineInfantry = 0;
constexpr int MoverColumnInfantry = 1;
constexpr int MoverMountedCavalry = 2;
constexpr int MoverArtillery = 3;
constexpr int MoverSupplyWagon = 4;
constexpr int MoverClassCount = 5;

// Movement allowances by kind of mover.
constexpr int AllowInfantry = 0;
constexpr int AllowCavalry = 1;
constexpr int AllowArtillery = 2;
constexpr int AllowSupply = 3;
constexpr int AllowanceCount = 4;

// Leader-loss thresholds, cumulative per side.
constexpr int LeaderFireWound = 0;
constexpr int LeaderFireKill = 1;
constexpr int LeaderMeleeWound = 2;
constexpr int LeaderMeleeKill = 3;
constexpr int LeaderMeleeCapture = 4;
constexpr int LeaderLossCount = 5;

// One entry of the weather list: it may become current from its date on.
class WeatherData
{
public:
    WeatherData();

    // The date, chance, visibility, move cost, artillery and attack modifiers, the flags as 0 or 1,
    // then one separating character and the rest of the line as the name.
    [[nodiscard]] bool Read(std::istream &in);
    // The same fields on one line, line end included; the name follows one blank.
    void Write(std::ostream &out) const;

    bool operator==(const WeatherData &other) const;

    Date _date;
    int _chance;
    int _visibility;
    int _move_cost;
    int _artillery_modifier;
    int _attack_modifier;
    bool _flags;
    String _name;
};

class Pdata
{
public:
    static constexpr int DefaultVersion = 11;
    // Fire values are given for ranges 1 to this.
    static constexpr int MaxRange = 100;
    // 'A'..'Z', 'a'..'z' and the six characters from ';' to the at sign.
    static constexpr int WeaponCodeCount = 58;
    // A gunboat's movement allowance, whatever the tables say.
    static constexpr int GunboatAllowance = 6;
    // WeaponRead: a range of -1 ends a weapon's pairs; '$' ends the weapon data.
    static constexpr int EndOfPairs = -1;
    static constexpr char EndOfWeapons = '$';
    // ReadWeather: each entry is opened by this number; any other ends the list.
    static constexpr int WeatherEntryMark = 1;
    // The roll LeaderLossRoll answers when the die is 0: above every threshold.
    static constexpr int NoLeaderLossRoll = 0x7fffffff;

    Pdata();

    // Reads a whole parameter-data file into a fresh record and takes it over only on success; on
    // bad data the read-error flag is set and this record is unchanged.
    [[nodiscard]] bool Read(std::istream &in);
    // Writes the record in the form Read reads, with '#' lines naming the fields.
    [[nodiscard]] bool Write(std::ostream &out) const;
    // The weapon tables up to and including '$'; all three blocks start from 0.0. The tables change
    // only on success.
    [[nodiscard]] bool WeaponRead(std::istream &in);
    // The weather list up to the first number other than 1; it replaces the list on success.
    [[nodiscard]] bool ReadWeather(std::istream &in);

    // 0.0 for a range outside 1..100 or a character that is no weapon code.
    double WeaponValue(char code, int range) const;
    static const char *WeaponName(char code);
    // With max 0 on entry it becomes the largest range with a non-zero value (0 if none); then
    // medium is max / 2 + 1.
    void WeaponRanges(char code, int &medium, int &max) const;

    int MovementAllowance(const Counter &counter, bool two_thirds) const;

    int FireCasualties(int base, bool expected) const;
    int AttackCasualties(int base, bool expected) const;
    int DefenseCasualties(int base, bool expected) const;
    void ClearCombatModifiers();

    // A die of 0 means no leader ever falls: its roll is then above every threshold.
    [[nodiscard]] bool HasLeaderLosses() const { return _leader_loss_die > 0; }
    int LeaderLossRoll() const;

    // Weather lookups by entry number from 1; 0 is fair weather, a number past the list the same
    // with chance 0.
    int WeatherChance(int w) const;
    int WeatherVisibility(int w) const;
    int WeatherMoveCost(int w) const;
    int WeatherArtilleryModifier(int w) const;
    int WeatherAttackModifier(int w) const;
    [[nodiscard]] bool WeatherHasFlags(int bits, int w) const;
    const String &WeatherName(int w) const;
    const Date &WeatherDate(int w) const;

    bool operator==(const Pdata &other) const;

    int _param_version;
    String _param_title;
    int _first_side;
    int _dawn_hour;
    int _dawn_minute;
    int _night_hour;
    int _night_minute;
    int _twilight_hours;
    int _twilight_visibility;
    int _night_visibility;
    int _max_visibility;
    int _day_turn_minutes;
    int _night_turn_minutes;
    int _max_stacking;
    int _max_counters;
    int _strength_point;
    // [brigade, division, corps, army][side]
    std::array<std::array<int, 2>, 4> _command_distance;
    int _max_fatigue;
    std::array<int, 3> _reserved_fatigue;
    int _day_recovery;
    int _night_recovery;
    std::array<int, AllowanceCount> _allowance;
    std::array<std::array<int, TerrainTypeCount>, MoverClassCount> _terrain_cost;
    std::array<std::array<int, FeatureLayerCount>, MoverClassCount> _hexside_cost;
    std::array<int, MoverClassCount> _elevation_cost;
    // [infantry, cavalry, artillery]
    std::array<int, 3> _facing_cost;
    std::array<int, 3> _about_face_cost;
    std::array<int, 3> _formation_cost;
    int _rear_move;
    int _ammo_loss_die;
    std::array<int, 2> _infantry_ammo_loss;
    std::array<int, 2> _artillery_ammo_loss;
    // Row per weapon code (upper case, lower case, then ';' to the at sign), column range - 1.
    std::vector<double> _weapon_fire;
    int _enfilade_modifier;
    int _cavalry_fire_modifier;
    int _gunboat_divisor;
    std::array<int, TerrainTypeCount> _terrain_combat;
    std::array<int, FeatureLayerCount> _hexside_combat;
    int _elevation_combat;
    int _leader_loss_die;
    std::array<std::array<int, 2>, LeaderLossCount> _leader_loss;
    std::array<int, TerrainTypeCount> _terrain_height;
    int _man_height;
    int _breastworks_building;
    int _breastworks_movement;
    int _breastworks_combat;
    int _gunboat_ammo_loss;
    std::array<int, 2> _artillery_resupply;
    std::array<int, TerrainTypeCount> _terrain_flags;
    int _abatis_movement;
    int _abatis_fire;
    int _trench_movement;
    int _trench_fire;
    int _trench_construction;
    int _skirmisher_cost;
    int _night_attack_penalty;
    bool _poor_weather;
    int _bridge_maximum;
    int _bridge_repair;
    int _night_movement_penalty;
    List<WeatherData> _weather_list;
    int _crew_kill;
    double _fire_low;
    double _fire_high;
    double _attack_low;
    double _attack_high;
    double _defense_low;
    double _defense_high;
    double _fatigue_multiplier;
    int _gun_loss;

private:
    // The row of a weapon code, -1 for any other character.
    static int WeaponRow(char code);
    const WeatherData *WeatherEntry(int w) const;
    [[nodiscard]] bool ReadFields(std::istream &in);
    [[nodiscard]] bool ReadGeneral(std::istream &in);
    [[nodiscard]] bool ReadMovement(std::istream &in);
    [[nodiscard]] bool ReadCombat(std::istream &in);
    [[nodiscard]] bool ReadWorks(std::istream &in);
    [[nodiscard]] bool ReadCasualties(std::istream &in);
    void WriteGeneral(std::ostream &out) const;
    void WriteMovement(std::ostream &out) const;
    void WriteWeapons(std::ostream &out) const;
    void WriteCombat(std::ostream &out) const;
    void WriteWorks(std::ostream &out) const;
    void WriteCasualties(std::ostream &out) const;
};
