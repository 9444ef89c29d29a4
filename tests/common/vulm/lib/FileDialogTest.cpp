/*
 * Checks how filter strings and start paths are turned into what a Qt file dialog takes, and that
 * a hook can answer for the user. NameFilters and InitialFilePath are tested as plain functions,
 * while the dialog test records the request that DoModal hands to the hook.
 */
#include "common/vulm/lib/FileDialog.h"

#include "tests/common/platform/TestApplication.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

TEST(NameFilters, EachPairBecomesOneQtFilter)
{
    EXPECT_EQ(NameFilters("Battle Files (*.btl)|*.btl|"), QStringList{"Battle Files (*.btl)"});
    EXPECT_EQ(NameFilters("Scenarios|*.scn|All Files (*.*)|*.*|"),
              (QStringList{"Scenarios (*.scn)", "All Files (*.*)"}));
    // The pattern half decides what is shown, whatever the description claims.
    EXPECT_EQ(NameFilters("Saved Games (*.btl)|*.btl;*.btx|"),
              QStringList{"Saved Games (*.btl *.btx)"});
    // A description without a pattern after it makes no filter.
    EXPECT_TRUE(NameFilters("").isEmpty());
    EXPECT_TRUE(NameFilters("Lonely description|").isEmpty());
}

struct PathCase
{
    const char *_folder;
    const char *_file;
    const char *_extension;
    const char *_path;
};

TEST(InitialFilePath, JoinsTheFolderAndTheBareName)
{
    const std::array cases = {
        PathCase{"Saves", "Shiloh.btl", "btl", "/games/zrk/Saves/Shiloh.btl"},
        PathCase{"Saves", "Scenarios\\Shiloh.btl", "btl", "/games/zrk/Saves/Shiloh.btl"},
        PathCase{"Saves", "/elsewhere/Shiloh.btl", "btl", "/games/zrk/Saves/Shiloh.btl"},
        PathCase{"Scenarios", "", "scn", "/games/zrk/*.scn"},
        PathCase{"", "main.scn", "scn", "/games/zrk/main.scn"},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c._file);
        EXPECT_EQ(InitialFilePath("/games/zrk", c._folder, c._file, c._extension), c._path);
    }
}

TEST(FileDialog, TheHookAnswersInPlaceOfTheUser)
{
    TestApplication();
    std::vector<FileDialogRequest> requests;
    SetFileDialogHook([&requests](const FileDialogRequest &request) -> std::optional<QString> {
        requests.push_back(request);
        // No path stands for a cancelled dialog, so DoModal returns false and the path stays
        // empty.
        return std::nullopt;
    });
    XCFileSaveDialog save("Saves", "btl", "x.btl", OFN_OVERWRITEPROMPT,
                          "Battle Files (*.btl)|*.btl|", nullptr);
    EXPECT_FALSE(save.DoModal());
    EXPECT_TRUE(save.PathName().isEmpty());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0]._save);
    EXPECT_EQ(requests[0]._flags, OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(requests[0]._initial_path.endsWith("/Saves/x.btl"));
    EXPECT_EQ(save.nameFilters(), QStringList{"Battle Files (*.btl)"});
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    // The hook refers to the local vector, so it must be gone before the test returns.
    SetFileDialogHook(nullptr);
}

} // namespace
