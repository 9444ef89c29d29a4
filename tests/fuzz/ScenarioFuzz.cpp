// The scenario and battle file reader of the Units layer on arbitrary bytes, over the sample
// battle's map and order of battle in a temporary home folder. Whatever reads is written, read back
// and written again to the same text.
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "src/Units/Units.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

// The temporary home folder, removed when the fuzzer ends.
std::filesystem::path Home;

void RemoveHome()
{
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(Home, ignored);
}

// The home folder with the sample's map, orders of battle and parameter data, made once.
void MakeHome()
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "scenario-fuzz-XXXXXX").string();
    Check(::mkdtemp(pattern.data()) != nullptr);
    const fs::path home(pattern);
    Home = home;
    std::atexit(RemoveHome);
    const fs::path game = fs::path(XC_SOURCE_DIR) / "game";
    for (const char *folder : {"Maps", "OOBs", "Data"})
        fs::copy(game / folder, home / folder, fs::copy_options::recursive);
    fs::create_directories(home / "Scenarios");
    fs::create_directories(home / "Logs");
    fs::current_path(home);
    InitLogPaths(home.string(), true);
}

bool ReadUnits(Units &units, const std::string &text)
{
    std::istringstream stream(text);
    CountingStreamBuffer counted(stream.rdbuf());
    std::istream in(&counted);
    _read_error = false;
    return units.Read(in, false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MakeHome();
    SetMessageBoxHook([](const char *, const char *, int) { return IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    Units units;
    if (!ReadUnits(units, text)) return 0;
    std::ostringstream first;
    Check(units.Write(first));
    Units again;
    Check(ReadUnits(again, first.str()));
    std::ostringstream second;
    Check(again.Write(second));
    Check(first.str() == second.str());
    return 0;
}
