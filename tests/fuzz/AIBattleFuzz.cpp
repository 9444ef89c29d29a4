// The battle file reader of the computer opponent's layer on arbitrary bytes: the units part, both
// sides' orders and the cursor line, over the sample battle's map and order of battle in a
// temporary home folder. Whatever reads is checked, written, read back and written again to the
// same text; whatever fails leaves no orders and no cursor.
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/AI.h"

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
    std::string pattern = (fs::temp_directory_path() / "ai-battle-fuzz-XXXXXX").string();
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

bool ReadBattle(AI &units, const std::string &text)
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
    AI units;
    if (!ReadBattle(units, text)) {
        Check(units.CurrentOrder() == nullptr);
        Check(units.Orders().Orders(0).Head() == nullptr &&
              units.Orders().Orders(1).Head() == nullptr);
        return 0;
    }
    const HexCoord hex = units.CurrentHex();
    Check(hex.IsNone() || units.IsOnMap(hex._x, hex._y));
    std::ostringstream first;
    Check(units.Write(first));
    AI again;
    Check(ReadBattle(again, first.str()));
    std::ostringstream second;
    Check(again.Write(second));
    Check(first.str() == second.str());
    return 0;
}
