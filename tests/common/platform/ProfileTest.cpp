/*
 * Checks that values named by section and key survive the trip through the ini file at
 * ProfilePath(). The fixture starts each test without that file, so a read gives either what the
 * test itself wrote or the default passed in. The tests write through the profile calls, then look
 * at the result through the matching reads or in the raw text of the file.
 */
#include "common/platform/Profile.h"

#include "tests/common/platform/TestApplication.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace
{

class ProfileFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before ProfilePath(): making the application points ZRK_CONFIG_DIR at a
        // temporary folder, and the path follows that variable.
        TestApplication();
        QFile::remove(ProfilePath());
    }
    void TearDown() override { QFile::remove(ProfilePath()); }
};

TEST_F(ProfileFile, LivesInTheOverriddenFolder)
{
    const QString folder = qEnvironmentVariable("ZRK_CONFIG_DIR");
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(ProfilePath(), QDir(folder).filePath("zrk.ini"));
}

TEST_F(ProfileFile, MissingValuesReadAsTheirDefaults)
{
    EXPECT_EQ(GetProfileInt("DialogPreferences", "ArrivedDialog_POS_X", 17), 17);
    EXPECT_EQ(GetProfileString("Install", "Sounds", "none"), "none");
}

TEST_F(ProfileFile, ValuesAreWrittenAsIniSections)
{
    WriteProfileInt("DialogPreferences", "ArrivedDialog_POS_X", 250);
    WriteProfileInt("Options", "prompt", 1);
    WriteProfileString("Install", "Music", "Music");
    EXPECT_EQ(GetProfileInt("DialogPreferences", "ArrivedDialog_POS_X", 0), 250);

    // The file is read straight after the writes, so they must reach the disk without a closing or
    // flushing call.
    QFile file(ProfilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[DialogPreferences]"));
    EXPECT_TRUE(text.contains("ArrivedDialog_POS_X=250"));
    EXPECT_TRUE(text.contains("[Options]"));
    EXPECT_TRUE(text.contains("prompt=1"));
    EXPECT_TRUE(text.contains("[Install]"));
}

TEST_F(ProfileFile, DeletingASectionLeavesTheOthers)
{
    WriteProfileInt("DialogPreferences", "A_POS_X", 1);
    WriteProfileInt("DialogPreferences", "B_SIZE_X", 2);
    WriteProfileInt("Options", "delay", 512);
    DeleteProfileValue("DialogPreferences", "A_POS_X");
    // -1 is written nowhere, so getting it back means the value is gone.
    EXPECT_EQ(GetProfileInt("DialogPreferences", "A_POS_X", -1), -1);
    EXPECT_EQ(GetProfileInt("DialogPreferences", "B_SIZE_X", -1), 2);
    DeleteProfileSection("DialogPreferences");
    EXPECT_EQ(GetProfileInt("DialogPreferences", "B_SIZE_X", -1), -1);
    EXPECT_EQ(GetProfileInt("Options", "delay", -1), 512);
}

TEST_F(ProfileFile, ATextIsNoNumber)
{
    // A value that is present but not numeric reads like a missing one: 1024 here, not 0.
    WriteProfileString("Options", "delay", "fast");
    EXPECT_EQ(GetProfileInt("Options", "delay", 1024), 1024);
}

} // namespace
