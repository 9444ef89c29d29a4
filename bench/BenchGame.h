#pragma once
// The game folder of the engine's benchmarks: where the made benchmark battles are found, and
// the stay in it that every benchmark on the engine alone sets up the same way.

#include "common/addons/lib/Logging.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// The game folder holding the scenario: the one XC_GAME_DIR names, else the build's benchmarks'
// home when it has the scenario (the made benchmark battles live there, beside the game's own),
// else the "game" folder of the current folder or of the nearest folder above it that has the
// scenario; empty when none has.
inline std::filesystem::path BenchGameFolder(const char *scenario)
{
    namespace fs = std::filesystem;
    if (const char *named = std::getenv("XC_GAME_DIR"); named != nullptr && *named != '\0')
        return fs::path(named);
#ifdef XC_BENCH_HOME
    if (fs::exists(fs::path(XC_BENCH_HOME) / "Scenarios" / scenario)) return XC_BENCH_HOME;
#endif
    for (fs::path at = fs::current_path(); !at.empty(); at = at.parent_path()) {
        if (fs::exists(at / "game" / "Scenarios" / scenario)) return at / "game";
        if (at == at.parent_path()) break;
    }
    return fs::path();
}

// For its life the game folder is the current folder, the logs go to a folder of that name
// below the temporary folder, and every message box is printed and answered OK, so that a
// benchmark never waits for a person. The folder and the message boxes are restored after.
class InBenchGame
{
public:
    InBenchGame(const std::filesystem::path &game, const char *logs_name)
        : _previous(std::filesystem::current_path())
    {
        const std::filesystem::path logs = std::filesystem::temp_directory_path() / logs_name;
        std::filesystem::create_directories(logs / "Logs");
        std::filesystem::current_path(game);
        InitLogPaths(logs.string(), true);
        SetMessageBoxHook([](const char *text, const char *, int) {
            std::fprintf(stderr, "message: %s\n", text);
            return IDOK;
        });
    }
    ~InBenchGame()
    {
        SetMessageBoxHook(nullptr);
        std::error_code ignored;
        std::filesystem::current_path(_previous, ignored);
    }
    InBenchGame(const InBenchGame &) = delete;
    InBenchGame &operator=(const InBenchGame &) = delete;

private:
    std::filesystem::path _previous;
};
