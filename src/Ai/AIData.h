#pragma once
// The computer opponent's twenty tuning values (distances in hex steps, percentages, chances in
// percent), with built-in defaults that the file "Data/main.ai" may replace.

#include <iosfwd>

class AIData
{
public:
    static constexpr int ValueCount = 20;

    // The defaults, then "Data/main.ai" when it exists.
    AIData();

    // Every value back to its default.
    void SetDefaults();
    // Reads the named file over the current values. A missing file is a warning and an unopenable
    // one an error; either way the values stay.
    void Load(const char *name);
    // Up to twenty numbers in file order. Reading stops at the first token that is not a number:
    // it and every later value keep what they had. A value outside its range is clamped to it,
    // with a warning. Returns how many values were read.
    int Read(std::istream &in);

    // The value of a member by its index in member order (0 to 19); 0 outside.
    int Value(int index) const;

    int _reserved0;
    int _artillery_exposure;
    int _enemy_horizon;
    int _engagement_radius;
    int _reserved4;
    int _reserved5;
    int _contact_distance;
    int _division_floor;
    int _wagon_distance;
    int _cavalry_spent;
    int _infantry_spent;
    int _artillery_spent;
    int _entrench_chance[2];
    int _stacking_range;
    int _column_distance;
    int _indirect_fire_day;
    int _indirect_fire_night;
    int _stacking_percent;
    int _column_stacking_percent;

private:
    int *Member(int index);
};
