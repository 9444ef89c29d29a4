#pragma once
// A temporary copy of the shipped game folder, made the current folder with its own logs, so that
// tests may read and write real files without touching the source tree. The made pictures (and,
// with the normal art, the sounds) join it as links to the build's folders, not as copies.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Which pictures a home holds: none, the build's normal art (its home folder, with the sounds) or
// the probe art, in which one pixel names the cell of the file drawn there.
enum class HomeArt {
    None,
    Normal,
    Probe,
};

class GameHome
{
public:
    // Copies game/ into a fresh folder whose name starts with the prefix and enters it.
    void Enter(const char *prefix, HomeArt art = HomeArt::None)
    {
        namespace fs = std::filesystem;
        _previous = fs::current_path();
        std::string pattern =
            (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _path = pattern;
        fs::copy(fs::path(XC_TEST_SOURCE_DIR) / "game", _path, fs::copy_options::recursive);
        fs::create_directories(_path / "Logs");
        LinkArt(art);
        fs::current_path(_path);
        InitLogPaths(_path.string(), true);
    }

    // The made benchmark battles (bench/game/) join the copy, as in the benchmarks' home.
    void AddBenchBattles()
    {
        namespace fs = std::filesystem;
        fs::copy(fs::path(XC_TEST_SOURCE_DIR) / "bench" / "game", _path,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // Returns to the folder of before and removes the copy.
    void Leave()
    {
        if (_path.empty()) return;
        std::filesystem::current_path(_previous);
        std::filesystem::remove_all(_path);
        _path.clear();
    }

    const std::filesystem::path &Path() const { return _path; }

private:
    void LinkArt(HomeArt art)
    {
        namespace fs = std::filesystem;
        if (art == HomeArt::None) return;
        const fs::path from =
            fs::path(XC_TEST_BINARY_DIR) / (art == HomeArt::Normal ? "home" : "probe-art");
        ASSERT_TRUE(fs::is_directory(from / "Map")) << from << " holds no art: build the art first";
        for (const char *folder : {"Map", "Info", "Screens", "Resources", "Media"}) {
            if (art == HomeArt::Probe && std::string(folder) == "Media") continue;
            if (fs::exists(from / folder))
                fs::create_directory_symlink(from / folder, _path / folder);
        }
    }

    std::filesystem::path _previous;
    std::filesystem::path _path;
};

// A test in its own copy of the game folder: message boxes are collected in `_boxes` instead of
// shown, and the read-error flag starts clear.
class GameHomeTest : public ::testing::Test
{
protected:
    explicit GameHomeTest(const char *prefix)
        : _prefix(prefix)
    {}

    void SetUp() override
    {
        _home.Enter(_prefix);
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes += text;
            _boxes += '\n';
            return IDOK;
        });
        _read_error = false;
    }

    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        _home.Leave();
    }

    GameHome _home;
    std::string _boxes;

private:
    const char *_prefix;
};
