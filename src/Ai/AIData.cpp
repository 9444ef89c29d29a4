/*
 * Fills the computer opponent's tuning values from built-in defaults and then from a text file of
 * numbers. One table drives both steps: it gives the order of the numbers in the file and, for
 * each, the member it belongs to, its default and its limits. Member turns a table index into the
 * address of a field, so the file order and the class layout can differ. Defaults must be set
 * before loading, because a missing, unopenable or short file leaves the remaining values as they
 * were.
 */
#include "src/Ai/AIData.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"

#include <array>
#include <climits>
#include <fstream>
#include <istream>

namespace {

// Distances in hex steps never need to reach past the widest map.
constexpr int MaxDistance = 1000;
constexpr int MaxPercent = 100;

struct Parameter
{
    // Index understood by Member, not the place in the file. The fourth number in the file goes to
    // index 4 and the seventh to index 3. It must stay within 0 to 19, as the table loops write
    // through Member's result without a null test.
    int _index; // in member order
    const char *_name;
    int _default;
    int _min;
    int _max;
};

// In the order the file lists them. The reserved values have no effect, so any value will do.
constexpr std::array<Parameter, AIData::ValueCount> FileOrder = {{
    {0, "_reserved0", 2, INT_MIN, INT_MAX},
    {1, "_artillery_exposure", 4, 0, MaxDistance},
    {2, "_enemy_horizon", 20, 1, MaxDistance},
    {4, "_reserved4", 2, INT_MIN, INT_MAX},
    {5, "_reserved5", 300, INT_MIN, INT_MAX},
    {6, "_contact_distance", 5, 0, MaxDistance},
    {3, "_engagement_radius", 12, 0, MaxDistance},
    {7, "_division_floor", 80, 0, MaxPercent},
    {8, "_wagon_distance", 5, 0, MaxDistance},
    {9, "_cavalry_spent", 90, 0, MaxPercent},
    {10, "_infantry_spent", 40, 0, MaxPercent},
    {11, "_artillery_spent", 50, 0, MaxPercent},
    {12, "_entrench_chance[0]", 25, 0, MaxPercent},
    {13, "_entrench_chance[1]", 10, 0, MaxPercent},
    {14, "_stacking_range", 12, 0, MaxDistance},
    {15, "_column_distance", 12, 0, MaxDistance},
    {16, "_indirect_fire_day", 10, 0, MaxPercent},
    {17, "_indirect_fire_night", 50, 0, MaxPercent},
    {18, "_stacking_percent", 50, 0, MaxPercent},
    {19, "_column_stacking_percent", 60, 0, MaxPercent},
}};

constexpr const char *FileName = "main.ai";

} // namespace

AIData::AIData()
{
    XC_TRACE(TraceMain);
    SetDefaults();
    Load(GameFile(DataFolder, FileName).Text());
}

void AIData::SetDefaults()
{
    for (const Parameter &parameter : FileOrder)
        *Member(parameter._index) = parameter._default;
}

void AIData::Load(const char *name)
{
    XC_TRACE(TraceLevel);
    // Existence is tested apart from opening so that a missing file gives a warning while one that
    // cannot be opened gives an error.
    if (!FileExists(name)) {
        XC_LOG(LogToEngineLog, false, LogWarning, 100, "%s not found", ShownPath(name).c_str());
        return;
    }
    std::ifstream file(RealPath(name));
    if (!file) {
        (void)XC_FILE_ERROR(102, name, "file open error");
        return;
    }
    Read(file);
}

int AIData::Read(std::istream &in)
{
    XC_TRACE(TraceLevel);
    int position = 0;
    for (const Parameter &parameter : FileOrder) {
        // Read wider than the int members so that 3000000000 still arrives as a number and is
        // clamped to the limit, rather than ending the read.
        long long value = 0;
        if (!(in >> value)) {
            // The end of the file ends a short file quietly; anything else is worth a line.
            if (!in.eof())
                XC_LOG(
                    LogToEngineLog, false, LogWarning, 1000,
                    "computer opponent data: value %d (%s) cannot be read as a number; it and the "
                    "values after it keep their defaults",
                    position + 1, parameter._name);
            break;
        }
        // Counted before the clamp, so a clamped value still counts as read and the warning
        // numbers values from 1. The failure message above adds 1 itself, because its value has
        // not been counted.
        ++position;
        long long kept = value;
        if (kept < parameter._min) kept = parameter._min;
        if (kept > parameter._max) kept = parameter._max;
        if (kept != value)
            XC_LOG(LogToEngineLog, false, LogWarning, 1000,
                   "computer opponent data: value %d (%s) %lld is outside %d to %d; %lld used",
                   position, parameter._name, value, parameter._min, parameter._max, kept);
        *Member(parameter._index) = static_cast<int>(kept);
    }
    return position;
}

int AIData::Value(int index) const
{
    // Member is not const, so the cast lets one switch serve reading and writing. Nothing is
    // written through the pointer here.
    const int *member = const_cast<AIData *>(this)->Member(index);
    return member != nullptr ? *member : 0;
}

int *AIData::Member(int index)
{
    switch (index) {
    case 0:
        return &_reserved0;
    case 1:
        return &_artillery_exposure;
    case 2:
        return &_enemy_horizon;
    case 3:
        return &_engagement_radius;
    case 4:
        return &_reserved4;
    case 5:
        return &_reserved5;
    case 6:
        return &_contact_distance;
    case 7:
        return &_division_floor;
    case 8:
        return &_wagon_distance;
    case 9:
        return &_cavalry_spent;
    case 10:
        return &_infantry_spent;
    case 11:
        return &_artillery_spent;
    case 12:
        return &_entrench_chance[0];
    case 13:
        return &_entrench_chance[1];
    case 14:
        return &_stacking_range;
    case 15:
        return &_column_distance;
    case 16:
        return &_indirect_fire_day;
    case 17:
        return &_indirect_fire_night;
    case 18:
        return &_stacking_percent;
    case 19:
        return &_column_stacking_percent;
    default:
        return nullptr;
    }
}
