#pragma once
// The home folder of a benchmark on Qt: a fresh folder of its own with logs, whose data folders
// are links to the build's benchmarks' home (the made art, maps and scenarios, the made benchmark
// battles among them), made the current folder.

#include "common/addons/lib/Logging.h"

#include <filesystem>
#include <initializer_list>

// The folder below the temporary folder, with a link to each named folder of the benchmarks' home.
inline std::filesystem::path EnterBenchHome(const char *name,
                                            std::initializer_list<const char *> folders)
{
    namespace fs = std::filesystem;
    const fs::path built = XC_BENCH_HOME;
    fs::path home = fs::temp_directory_path() / name;
    fs::remove_all(home);
    fs::create_directories(home / "Logs");
    for (const char *folder : folders)
        fs::create_directory_symlink(built / folder, home / folder);
    fs::current_path(home);
    InitLogPaths(home.string(), true);
    return home;
}

// Leaves the home and removes it.
inline void LeaveBenchHome(const std::filesystem::path &home)
{
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(home);
}
