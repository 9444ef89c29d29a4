#pragma once
// A temporary copy of the game's home folder as the current folder, with the message boxes and
// log lines of the engine caught, for tests of the Units layer that read real files.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "src/Units/Units.h"
#include "tests/GameHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A small order of battle for the rule tests. Paths: 1 Ashford Brigade, 1.1 Col. Reed, 1.2 4th
// Foot (450 men), 1.3 Hale's Battery (6 guns), 1.4 7th Foot (400 men), 1.5 Lowe's Troop (300
// cavalry), 1.6 Maj. Pine; 2 Union wagon; 3 Delta Flotilla (3 boats, 6 guns); 4 Ridge Brigade,
// 4.1 Gen. Vale, 4.2 2nd Horse (400 cavalry), 4.3 Cobb's Battery (4 guns); 5 Rebel wagon.
inline const char *TestOB = "3\n"
                            "Union B Ashford Brigade\n"
                            "\tBegin\n"
                            "\tL 3 2 10 Col. Reed\n"
                            "\tU 450 3 I R 0 1 4th Foot\n"
                            "\tU 6 4 A N 0 2 Hale's Battery\n"
                            "\tU 400 3 I R 0 1 7th Foot\n"
                            "\tU 300 3 C C 0 3 Lowe's Troop\n"
                            "\tL 1 1 0 Maj. Pine\n"
                            "\tEnd\n"
                            "Union S 800 0 Union Supply Wagon\n"
                            "Union G.3 6 3 X 0 5 Delta Flotilla\n"
                            "Confederate B Ridge Brigade\n"
                            "\tBegin\n"
                            "\tL 2 2 12 Gen. Vale\n"
                            "\tU 400 3 C S 0 6 2nd Horse\n"
                            "\tU 4 3 A N 0 7 Cobb's Battery\n"
                            "\tEnd\n"
                            "Confederate S 600 0 Rebel Supply Wagon\n";

class UnitsHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _home.Enter("units-home");
        WriteFile("OOBs/test.oob", TestOB);
        _boxes.clear();
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes.emplace_back(text);
            return IDOK;
        });
        _read_error = false;
    }

    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        _home.Leave();
    }

    static void WriteFile(const std::string &path, const std::string &text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    // Loads the sample map with the small test order of battle and empty grids.
    void LoadTestBattle(Units &units)
    {
        units._map_file = "Maps\\harrow.map";
        units._oob_file = "OOBs\\test.oob";
        ASSERT_TRUE(units.ReadModuleData());
        units.SetLastTurn(10);
    }

    // Every caught box text, each ended by a line feed.
    std::string Boxes() const
    {
        std::string all;
        for (const std::string &box : _boxes)
            all += box + "\n";
        return all;
    }

    // A file of the home as a box names it: where it lies on the disk.
    static std::string Shown(const char *program_path) { return ShownPath(program_path); }

    bool BoxContains(const std::string &text) const
    {
        return Boxes().find(text) != std::string::npos;
    }

    GameHome _home;
    std::vector<std::string> _boxes;
};

inline Counter MakeCounter(const Units &units, const char *path, int facing, unsigned flags = 0)
{
    Counter counter(units._ob.FindItem(path));
    counter._facing = facing;
    counter._position = facing;
    counter._flags |= flags;
    return counter;
}
