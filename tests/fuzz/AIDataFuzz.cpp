// The computer opponent's tuning values file on arbitrary bytes: whatever it holds, every value
// stays in its range and those after the last one read keep their defaults. The warnings the
// reader logs for bad values go nowhere: millions of them would drown the run's own report.
#include "common/addons/lib/Logging.h"
#include "src/Ai/AIData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    constexpr const char *Nowhere = "/dev/null";
    for (std::string *path : {&ErrorLogPath, &EngineLogPath, &AiLogPath, &PathLogPath})
        *path = Nowhere;
    _in_test = true;
    _loglevel = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Built once: the constructor looks for the shipped file.
    static const AIData defaults = [] {
        AIData made;
        made.SetDefaults();
        return made;
    }();
    AIData read = defaults;
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    const int count = read.Read(in);
    Check(Within(count, 0, AIData::ValueCount));
    Check(Within(read._enemy_horizon, 1, 1000));
    Check(Within(read._artillery_exposure, 0, 1000));
    Check(Within(read._contact_distance, 0, 1000));
    Check(Within(read._engagement_radius, 0, 1000));
    for (const int percent :
         {read._division_floor, read._cavalry_spent, read._infantry_spent, read._artillery_spent,
          read._entrench_chance[0], read._entrench_chance[1], read._indirect_fire_day,
          read._indirect_fire_night, read._stacking_percent, read._column_stacking_percent})
        Check(Within(percent, 0, 100));
    // The last values of the file are the last members but two; see the file order.
    if (count == 0)
        Check(read._reserved0 == defaults._reserved0 &&
              read._enemy_horizon == defaults._enemy_horizon);
    if (count < AIData::ValueCount)
        Check(read._column_stacking_percent == defaults._column_stacking_percent);
    return 0;
}
