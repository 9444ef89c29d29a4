// Reads lines, words and numbers through the line-counting buffer, as every data reader does.
#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/CountingStreamBuffer.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream file(std::string(reinterpret_cast<const char *>(data), size));
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    _read_error = false;
    String line;
    int number = 0;
    while (in) {
        line.ReadLine(in);
        in >> line >> number;
        // A word where the number should stand fails the read. Clearing the state and skipping the
        // rest of that line lets the loop go on. The clear also drops the end-of-file bit, so eof
        // is tested only after ReadLine has used the stream again.
        if (!in) {
            _read_error = true;
            in.clear();
            line.ReadLine(in);
            if (in.eof())
                break;
        }
        IsNumber(line.Text());
        ContainsWord(line.Str(), "Brigade");
        BreakLines(line.Text());
    }
    return counted.ReportLine() > 0 ? 0 : 1;
}
