/*
 * Checks how game-style paths are turned into paths that exist on disk, and which names count as
 * staying inside a folder. RealPath is run against a small tree that the fixture builds in the
 * temporary folder and makes the working directory, so relative names resolve there.
 * IsConfinedName is judged on the text alone, from a table, and needs no tree.
 */
#include "common/platform/FilePath.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace
{

namespace fs = std::filesystem;

class HomeFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _home = fs::temp_directory_path() / "xc-filepath";
        // Leftovers of a run that broke off would add entries for the letter case matching to
        // find.
        fs::remove_all(_home);
        fs::create_directories(_home / "Maps" / "Alt");
        std::ofstream(_home / "Maps" / "Alt" / "River.map") << "x";
        _saved = fs::current_path();
        fs::current_path(_home);
    }
    void TearDown() override
    {
        // The working directory belongs to the whole process, so it is put back before the folder
        // it points to is deleted.
        fs::current_path(_saved);
        fs::remove_all(_home);
    }
    fs::path _home;
    fs::path _saved;
};

TEST_F(HomeFolder, BackslashesAndLetterCaseResolve)
{
    EXPECT_EQ(RealPath("Maps\\Alt\\River.map"), "Maps/Alt/River.map");
    EXPECT_EQ(RealPath("maps\\ALT\\river.MAP"), "Maps/Alt/River.map");
    EXPECT_EQ(RealPath((_home / "MAPS" / "alt").string()), (_home / "Maps" / "Alt").string());
    // A file still to be written keeps its name in the matched folder.
    EXPECT_EQ(RealPath("maps\\New.map"), "Maps/New.map");
    // With no folder to match, the name comes back as given apart from its separators.
    EXPECT_EQ(RealPath("nowhere\\x\\y"), "nowhere/x/y");
    EXPECT_EQ(RealPath(""), "");
}

TEST(FilePath, ConfinedNames)
{
    // Two dots inside a name are harmless, as in a..b.map; as a whole part they climb. In
    // a/../../x.map the first pair undoes a and the second leaves the folder.
    const std::array<std::pair<const char *, bool>, 9> cases = {{{"Field.map", true},
                                                                 {"Alt\\Field.map", true},
                                                                 {"a..b.map", true},
                                                                 {"", false},
                                                                 {"/etc/passwd", false},
                                                                 {"\\x.map", false},
                                                                 {"C:x.map", false},
                                                                 {"..\\x.map", false},
                                                                 {"a/../../x.map", false}}};
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(IsConfinedName(name), expected) << name;
}

} // namespace
