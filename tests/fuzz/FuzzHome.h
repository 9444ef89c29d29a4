#pragma once
// Shared by the fuzz targets that read battle files: a temporary home folder holding the sample
// battle's map, order of battle and parameter data, and the reading of a text through the
// line-counting buffer as the file layer does it.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace fuzz_home {

// A broken property is a finding: abort so that the fuzzer keeps the input.
inline void Check(bool condition)
{
    if (!condition) std::abort();
}

inline std::filesystem::path &Home()
{
    static std::filesystem::path home;
    return home;
}

inline void RemoveHome()
{
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(Home(), ignored);
}

// Made once per fuzzer process and removed when it ends; message boxes are answered at once.
inline void MakeHome(const char *name)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    Check(::mkdtemp(pattern.data()) != nullptr);
    Home() = fs::path(pattern);
    std::atexit(RemoveHome);
    const fs::path game = fs::path(XC_SOURCE_DIR) / "game";
    for (const char *folder : {"Maps", "OOBs", "Data"})
        fs::copy(game / folder, Home() / folder, fs::copy_options::recursive);
    fs::create_directories(Home() / "Scenarios");
    fs::create_directories(Home() / "Logs");
    fs::current_path(Home());
    InitLogPaths(Home().string(), true);
    SetMessageBoxHook([](const char *, const char *, int) { return IDOK; });
}

template <class Engine>
bool ReadBattle(Engine &engine, const std::string &text)
{
    std::istringstream stream(text);
    CountingStreamBuffer counted(stream.rdbuf());
    std::istream in(&counted);
    _read_error = false;
    return engine.Read(in, false);
}

} // namespace fuzz_home
