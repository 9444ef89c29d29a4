// Reads a parameter-data file through the line-counting buffer, as the Count layer does; a record
// that reads must write and read back to the same record.
#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "src/Scenario/Pdata.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream file(std::string(reinterpret_cast<const char *>(data), size));
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    _read_error = false;
    Pdata pdata;
    const Pdata before = pdata;
    if (!pdata.Read(in)) {
        // A failed read leaves the record as it was.
        if (!(pdata == before) || !_read_error || counted.ReportLine() < 1) std::abort();
        return 0;
    }
    std::ostringstream written;
    if (!pdata.Write(written)) std::abort();
    std::istringstream again(written.str());
    Pdata copy;
    if (!copy.Read(again) || !(copy == pdata)) std::abort();
    int medium = 0;
    int max = 0;
    pdata.WeaponRanges('R', medium, max);
    for (int w = 0; w <= pdata._weather_list.Count() + 1; ++w)
        pdata.WeatherMoveCost(w);
    return 0;
}
