/*
 * Checks how a record of AI settings is filled from plain numbers, which are taken by position and
 * laid over the values the record already holds. The first tests start from the built-in defaults
 * and give Read a string, checking the count it returns as well as the members. The later ones go
 * through real files, either with Load or with the constructor, which looks for Data/main.ai in
 * the working folder. They therefore use a temporary folder and make it the working folder only
 * while a record is built.
 */
#include "src/Ai/AIData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The members in member order, for comparing whole records.
std::vector<int> Values(const AIData &data)
{
    std::vector<int> values;
    // Value counts in member order, which differs from the order in the file, so this list is not
    // one that Read would take back unchanged.
    for (int i = 0; i < AIData::ValueCount; ++i)
        values.push_back(data.Value(i));
    return values;
}

// A record with every value at its default, whatever the working folder holds.
AIData Defaults()
{
    AIData data;
    // The constructor has already looked for Data/main.ai at this point, so the defaults are set
    // over anything it may have read.
    data.SetDefaults();
    return data;
}

// The twenty numbers are written out here, not taken from SetDefaults, so that a changed default
// fails a test.
void ExpectDefaults(const AIData &data)
{
    EXPECT_EQ(data._reserved0, 2);
    EXPECT_EQ(data._artillery_exposure, 4);
    EXPECT_EQ(data._enemy_horizon, 20);
    EXPECT_EQ(data._engagement_radius, 12);
    EXPECT_EQ(data._reserved4, 2);
    EXPECT_EQ(data._reserved5, 300);
    EXPECT_EQ(data._contact_distance, 5);
    EXPECT_EQ(data._division_floor, 80);
    EXPECT_EQ(data._wagon_distance, 5);
    EXPECT_EQ(data._cavalry_spent, 90);
    EXPECT_EQ(data._infantry_spent, 40);
    EXPECT_EQ(data._artillery_spent, 50);
    EXPECT_EQ(data._entrench_chance[0], 25);
    EXPECT_EQ(data._entrench_chance[1], 10);
    EXPECT_EQ(data._stacking_range, 12);
    EXPECT_EQ(data._column_distance, 12);
    EXPECT_EQ(data._indirect_fire_day, 10);
    EXPECT_EQ(data._indirect_fire_night, 50);
    EXPECT_EQ(data._stacking_percent, 50);
    EXPECT_EQ(data._column_stacking_percent, 60);
}

TEST(AIData, DefaultsAreTheBuiltInValues)
{
    ExpectDefaults(Defaults());
}

TEST(AIData, FilePositionsMapToMembers)
{
    AIData data = Defaults();
    // Each number equals its place in the file, so a member's value tells which place it was read
    // from.
    std::istringstream in("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20");
    EXPECT_EQ(data.Read(in), 20);
    EXPECT_EQ(data._reserved0, 1);
    EXPECT_EQ(data._artillery_exposure, 2);
    EXPECT_EQ(data._enemy_horizon, 3);
    EXPECT_EQ(data._reserved4, 4);
    EXPECT_EQ(data._reserved5, 5);
    EXPECT_EQ(data._contact_distance, 6);
    // The radius is seventh in the file but fourth among the members; the three values before it
    // in the file come after it in the record.
    EXPECT_EQ(data._engagement_radius, 7);
    EXPECT_EQ(data._division_floor, 8);
    EXPECT_EQ(data._wagon_distance, 9);
    EXPECT_EQ(data._cavalry_spent, 10);
    EXPECT_EQ(data._infantry_spent, 11);
    EXPECT_EQ(data._artillery_spent, 12);
    EXPECT_EQ(data._entrench_chance[0], 13);
    EXPECT_EQ(data._entrench_chance[1], 14);
    EXPECT_EQ(data._stacking_range, 15);
    EXPECT_EQ(data._column_distance, 16);
    EXPECT_EQ(data._indirect_fire_day, 17);
    EXPECT_EQ(data._indirect_fire_night, 18);
    EXPECT_EQ(data._stacking_percent, 19);
    EXPECT_EQ(data._column_stacking_percent, 20);
    // Member order puts the engagement radius fourth.
    EXPECT_EQ(data.Value(3), 7);
    EXPECT_EQ(data.Value(4), 4);
    // The last valid index is 19; one past it gives 0.
    EXPECT_EQ(data.Value(20), 0);
}

TEST(AIData, ShortFileSetsTheFirstValuesOnly)
{
    AIData data = Defaults();
    std::istringstream in("7 8 9\n");
    EXPECT_EQ(data.Read(in), 3);
    EXPECT_EQ(data._reserved0, 7);
    EXPECT_EQ(data._artillery_exposure, 8);
    EXPECT_EQ(data._enemy_horizon, 9);
    EXPECT_EQ(data._reserved4, 2);
    EXPECT_EQ(data._engagement_radius, 12);
    EXPECT_EQ(data._column_stacking_percent, 60);
}

TEST(AIData, NonNumberKeepsItsDefaultAndThoseAfterIt)
{
    AIData data = Defaults();
    std::istringstream in("1 2 3 4 five 6 7 8");
    // Reading stops at the word: the 6, 7 and 8 behind it are not used, so the radius, seventh in
    // the file, stays at 12 and does not become 7.
    EXPECT_EQ(data.Read(in), 4);
    EXPECT_EQ(data._reserved4, 4);
    EXPECT_EQ(data._reserved5, 300);
    EXPECT_EQ(data._contact_distance, 5);
    EXPECT_EQ(data._engagement_radius, 12);
}

TEST(AIData, ValuesOutsideTheirRangeAreClamped)
{
    AIData data = Defaults();
    // Horizon 0 would leave the enemy-distance grid empty; chances and shares stop at 100;
    // distances are never negative; a number past the int range is held by its bound too.
    std::istringstream in("-7 -3 0 -9 99999999999 1001 5000 101 -1 250 40 50 300 -20 12 12 "
                          "-10 50 0 900");
    // A clamped value still counts as read, so the result is the full 20.
    EXPECT_EQ(data.Read(in), 20);
    // The reserved values have no range of their own and keep a negative number, as the -9 below
    // does.
    EXPECT_EQ(data._reserved0, -7);
    EXPECT_EQ(data._artillery_exposure, 0);
    EXPECT_EQ(data._enemy_horizon, 1);
    EXPECT_EQ(data._reserved4, -9);
    // Extracting such a number into an int puts a standard stream in a failed state, yet unlike
    // the word "five" it must not end the reading: the values after it are still expected.
    EXPECT_EQ(data._reserved5, 2147483647);
    EXPECT_EQ(data._contact_distance, 1000);
    EXPECT_EQ(data._engagement_radius, 1000);
    EXPECT_EQ(data._division_floor, 100);
    EXPECT_EQ(data._wagon_distance, 0);
    EXPECT_EQ(data._cavalry_spent, 100);
    EXPECT_EQ(data._entrench_chance[0], 100);
    EXPECT_EQ(data._entrench_chance[1], 0);
    EXPECT_EQ(data._indirect_fire_day, 0);
    EXPECT_EQ(data._stacking_percent, 0);
    EXPECT_EQ(data._column_stacking_percent, 100);
}

TEST(AIData, ShippedFileHoldsTheDefaults)
{
    AIData data = Defaults();
    std::ifstream file(std::string(XC_TEST_SOURCE_DIR) + "/game/Data/main.ai");
    ASSERT_TRUE(file);
    // The record already holds the defaults, so a file cut short would pass the comparison below;
    // the count is what proves that all values are in the file.
    EXPECT_EQ(data.Read(file), AIData::ValueCount);
    EXPECT_EQ(Values(data), Values(Defaults()));
}

class AIDataFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The test's name and the process number keep tests that run at the same time out of each
        // other's folders.
        _folder = std::filesystem::temp_directory_path() /
                  ("aidata-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_folder / "Data");
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }

    std::string Write(const char *text)
    {
        const std::filesystem::path path = _folder / "Data" / "main.ai";
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is handed back.
        std::ofstream(path) << text;
        return path.string();
    }

    std::filesystem::path _folder;
};

TEST_F(AIDataFile, LoadReadsTheNamedFile)
{
    AIData data = Defaults();
    data.Load(Write("3 5 30\n").c_str());
    EXPECT_EQ(data._reserved0, 3);
    EXPECT_EQ(data._artillery_exposure, 5);
    EXPECT_EQ(data._enemy_horizon, 30);
    EXPECT_EQ(data._reserved4, 2);
}

TEST_F(AIDataFile, MissingFileKeepsTheValues)
{
    AIData data = Defaults();
    // The 33 differs from the default of 20, so a Load that fell back to the defaults for a
    // missing file would show.
    data._enemy_horizon = 33;
    data.Load((_folder / "Data" / "absent.ai").string().c_str());
    EXPECT_EQ(data._enemy_horizon, 33);
    EXPECT_EQ(data._reserved0, 2);
}

TEST_F(AIDataFile, BuiltFromDataMainAiInTheWorkingFolder)
{
    Write("1 2 3 4 5 6 7\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(_folder);
    const AIData data;
    // The old folder is restored before any check, so later code does not run in a folder that
    // TearDown removes.
    std::filesystem::current_path(before);
    EXPECT_EQ(data._enemy_horizon, 3);
    EXPECT_EQ(data._engagement_radius, 7);
    // The file has seven values and this is the eighth, so the constructor must have set the
    // defaults before reading.
    EXPECT_EQ(data._division_floor, 80);
}

TEST_F(AIDataFile, BuiltWithoutAFileHasTheDefaults)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(_folder);
    // The Data folder exists but is empty, so only the file itself is missing.
    const AIData data;
    std::filesystem::current_path(before);
    ExpectDefaults(data);
}

} // namespace
