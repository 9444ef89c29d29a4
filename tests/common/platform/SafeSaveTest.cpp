/*
 * Checks that a save either replaces the old content whole or reports an error and leaves it as it
 * was, and what happens to the scratch file beside the target on the way. Each test works on
 * _battle in a folder of its own, preparing files with Put and reading them back with Contents.
 * RefuseNewFiles makes that folder reject new entries, and TearDown has to lift this before the
 * folder can be deleted.
 */
#include "common/platform/SafeSave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Contents(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes on return, so the bytes are written before the
// code under test opens the file.
void Put(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh folder under the system's temporary folder, removed afterwards.
class SafeSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "safe-save-XXXXXX").string();
        // mkdtemp fills in the six X in place, so pattern names the real folder only after this
        // call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        _battle = _folder / "battle.btl";
    }

    void TearDown() override
    {
        (void)RefuseNewFiles(false);
        // With an error code a failed clean-up does not throw out of TearDown.
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    // A folder in which no file can be made: read-only for a user; for root, whom permissions
    // do not stop, immutable where the file system has the flag.
    bool RefuseNewFiles(bool refuse)
    {
        if (::geteuid() != 0) {
            // This overload throws on failure, so reaching the return means the mode was set.
            // Without the write bit no entry can be added, yet files inside can still be read.
            fs::permissions(_folder, refuse ? fs::perms::owner_read | fs::perms::owner_exec
                                            : fs::perms::owner_all);
            return true;
        }
        const int fd = ::open(_folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        // The present flags are read first so that only the immutable bit changes. Where the file
        // system has no such flags the call fails and the answer is false.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = refuse ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    fs::path _folder;
    fs::path _battle;
};

TEST_F(SafeSave, WritesANewFileAndReplacesAnOldOneLeavingNoScratch)
{
    ASSERT_EQ(SaveReplacing(_battle.string(), "first"), SaveResult::Saved);
    EXPECT_EQ(Contents(_battle), "first");
    ASSERT_EQ(SaveReplacing(_battle.string(), "second, longer"), SaveResult::Saved);
    EXPECT_EQ(Contents(_battle), "second, longer");
    EXPECT_FALSE(fs::exists(ScratchPath(_battle.string())));
    EXPECT_EQ(ScratchPath(_battle.string()), _battle.string() + ".saving");
}

TEST_F(SafeSave, StaleScratchFileOfACrashIsRemovedFirst)
{
    Put(_battle, "old");
    // Longer than the new text, so leftover bytes would show if the scratch file were reused
    // without being cut.
    Put(ScratchPath(_battle.string()), "half a battle from a save that was cut short");
    ASSERT_EQ(SaveReplacing(_battle.string(), "new"), SaveResult::Saved);
    EXPECT_EQ(Contents(_battle), "new");
    EXPECT_FALSE(fs::exists(ScratchPath(_battle.string())));
}

// A link planted at the scratch name must not be written through: the save is refused and the
// file it points at, the old battle and the link stay as they were.
TEST_F(SafeSave, LinkAtTheScratchNameIsRefused)
{
    const fs::path outside = _folder / "elsewhere.txt";
    // A dangling link needs its own round: an existence check that follows links finds nothing
    // there, while a plain creating open would make the file it points at.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        fs::remove(outside);
        if (!dangling) Put(outside, "not the game's");
        Put(_battle, "old");
        const fs::path scratch = ScratchPath(_battle.string());
        // The first round leaves its link behind, and create_symlink throws when the name is
        // taken.
        fs::remove(scratch);
        fs::create_symlink(outside, scratch);
        EXPECT_EQ(SaveReplacing(_battle.string(), "new"), SaveResult::OpenError);
        EXPECT_EQ(Contents(_battle), "old");
        EXPECT_TRUE(fs::is_symlink(scratch));
        if (dangling)
            EXPECT_FALSE(fs::exists(outside));
        else
            EXPECT_EQ(Contents(outside), "not the game's");
    }
}

TEST_F(SafeSave, FolderThatRefusesNewFilesKeepsTheOldFile)
{
    Put(_battle, "old");
    if (!RefuseNewFiles(true)) GTEST_SKIP() << "the file system cannot make the folder refuse";
    EXPECT_EQ(SaveReplacing(_battle.string(), "new"), SaveResult::OpenError);
    // TearDown does this again, for a run that stops earlier.
    ASSERT_TRUE(RefuseNewFiles(false));
    EXPECT_EQ(Contents(_battle), "old");
    EXPECT_FALSE(fs::exists(ScratchPath(_battle.string())));
}

TEST_F(SafeSave, MissingFolderIsAnOpenError)
{
    EXPECT_EQ(SaveReplacing((_folder / "no such folder" / "battle.btl").string(), "new"),
              SaveResult::OpenError);
}

} // namespace
