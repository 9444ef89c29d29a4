// The file chooser in its own game folder: the list by kind and mode (by name regardless of case,
// newest first), the preview of a scenario and of saved battles, Delete confirmed, cancelled and
// refused outside the saved battles, what it hands back, and the keyboard.

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/vulm/lib/SmartDialog.h"
#include "tests/GameHome.h"
#include "tests/common/platform/TestApplication.h"
#include "zrk/FileM.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileSelDialogs : public GameHomeTest
{
protected:
    FileSelDialogs()
        : GameHomeTest("filesel")
    {}

    // The base class goes first because the relative paths below are meant for the game folder,
    // and the copies need its Scenarios/main.scn.
    void SetUp() override
    {
        GameHomeTest::SetUp();
        TestApplication();
        fs::create_directory("Saves");
        // Written oldest first: b, A, c.
        const auto now = fs::file_time_type::clock::now();
        // The ages become 3, 2 and 1 hours for b, A and c, so newest first gives c, A, b, which
        // differs from the order by name.
        int age = 3;
        for (const char *name : {"b.btl", "A.btl", "c.btl"}) {
            Write(std::string("Saves/") + name, "19\nBattle " + std::string(name) + "\n1 2 3\n");
            // Set after the file is written, since writing would replace the time again.
            fs::last_write_time(std::string("Saves/") + name, now - std::chrono::hours(age--));
        }
        Write("Saves/x.bte", "----- PEM Header -----\n1 1 3 -1\n19\nMail battle\n1863 5 14 4\n");
        // An empty file is enough here: the list goes by the file's name, not by whether its
        // contents can be read.
        Write("Saves/y.btt", "");
        // The title and the 9 turns are readable on purpose, so that an empty preview shows they
        // were held back rather than not found.
        Write("Saves/h.btx", "19\nHost battle\n1 2 3 9\n");
        fs::copy_file(fs::path(XC_TEST_SOURCE_DIR) / "tests/fuzz/corpus/Preview/enciphered.bte",
                      "Saves/sealed.bte");
        fs::copy_file("Scenarios/main.scn", "Scenarios/alpha.scn");
        // The capital Z proves that case is ignored: by character code, Zeta would come before
        // alpha.
        fs::copy_file("Scenarios/main.scn", "Scenarios/Zeta.scn");
    }

    static void Write(const std::string &path, const std::string &text)
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the caller changes the file's time or opens a dialog.
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::vector<std::string> Lines(FileSelDialog &dialog)
    {
        std::vector<std::string> lines;
        const auto *list = static_cast<QListWidget *>(FindControl(&dialog, FileSelDialog::ListId));
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }

    static QListWidget *List(FileSelDialog &dialog)
    {
        return static_cast<QListWidget *>(FindControl(&dialog, FileSelDialog::ListId));
    }

    // The description is a multi-line edit and is read through its own class. Its line breaks come
    // back as a single \n, even where the preview holds \r\n.
    static std::string Text(FileSelDialog &dialog, int id)
    {
        if (id == FileSelDialog::DescriptionId)
            return static_cast<QPlainTextEdit *>(FindControl(&dialog, id))
                ->toPlainText()
                .toStdString();
        return ControlText(&dialog, id).toStdString();
    }
};

TEST_F(FileSelDialogs, ListByKindAndMode)
{
    struct Case
    {
        int kind;
        int mode; // the mode radio's offset from "Normal"
        std::vector<std::string> lines;
    };
    const std::vector<std::string> scenarios = {"alpha.scn", "main.scn", "Zeta.scn"};
    // Scenarios are listed whatever the mode, except for offset 2, the caller, which empties the
    // list for scenarios and battles alike. For saved battles the offset picks the extension: 0
    // btl, 1 btx, 3 bte, 4 btt.
    const std::vector<Case> cases = {
        {FileSelDialog::NewId, 0, scenarios},
        {FileSelDialog::NewId, 3, scenarios},
        {FileSelDialog::ByNameId, 0, {"A.btl", "b.btl", "c.btl"}},
        {FileSelDialog::ByDateId, 0, {"c.btl", "A.btl", "b.btl"}},
        {FileSelDialog::ByNameId, 1, {"h.btx"}},
        {FileSelDialog::ByNameId, 2, {}},
        {FileSelDialog::NewId, 2, {}},
        {FileSelDialog::ByNameId, 3, {"sealed.bte", "x.bte"}},
        {FileSelDialog::ByNameId, 4, {"y.btt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.mode));
        FileSelDialog dialog(nullptr);
        // A new dialog starts on the scenarios in normal mode, before a radio button is touched.
        EXPECT_EQ(Lines(dialog), scenarios);
        // The kind is chosen before the mode because offset 2 disables the kind buttons.
        ASSERT_TRUE(SetControlCheck(&dialog, c.kind, true));
        // Adding the offset relies on the five mode buttons having consecutive ids in this order.
        ASSERT_TRUE(SetControlCheck(&dialog, FileSelDialog::NormalId + c.mode, true));
        EXPECT_EQ(Lines(dialog), c.lines);
        // Filling the list selects its first row; -1 is Qt's row number for no selection.
        EXPECT_EQ(List(dialog)->currentRow(), c.lines.empty() ? -1 : 0);
        EXPECT_EQ(dialog.SelectedName().toStdString(), c.lines.empty() ? "" : c.lines.front());
        const bool caller = c.mode == 2;
        for (int id = FileSelDialog::NewId; id <= FileSelDialog::ByDateId; ++id)
            EXPECT_EQ(FindControl(&dialog, id)->isEnabled(), !caller);
        // Delete follows the kind alone: it stays enabled for saved battles by name even when the
        // caller mode has emptied the list.
        EXPECT_EQ(FindControl(&dialog, FileSelDialog::DeleteId)->isEnabled(),
                  c.kind != FileSelDialog::NewId);
        // Back to normal: the caller's empty list is filled again.
        ASSERT_TRUE(SetControlCheck(&dialog, FileSelDialog::NormalId, true));
        EXPECT_FALSE(Lines(dialog).empty());
    }
}

TEST_F(FileSelDialogs, PreviewOfScenarioAndSavedBattles)
{
    FileSelDialog dialog(nullptr);
    // Row 1, because alpha.scn sorts ahead of it.
    List(dialog)->setCurrentRow(1); // main.scn
    EXPECT_EQ(Text(dialog, FileSelDialog::TitleId), "Harrow Creek 14 May 1863");
    EXPECT_EQ(Text(dialog, FileSelDialog::TurnsId), "12");
    EXPECT_EQ(Text(dialog, FileSelDialog::DesignerId),
              "Designed for zrk as its first sample battle");
    // The first 96 characters run just past the first line break, which shows that the break
    // survived: 87 up to "take", one for the break and 8 for "Millbury".
    EXPECT_EQ(Text(dialog, FileSelDialog::DescriptionId).substr(0, 96),
              "A morning action on invented ground. Kessler's brigade must force Harrow Creek "
              "and take\nMillbury");
    EXPECT_TRUE(FindControl(&dialog, FileSelDialog::DesignerId)->isEnabled());

    // Changing the kind refills the list and selects A.btl, so the preview must follow without a
    // click. The designer text left from the scenario has to be cleared as well as disabled.
    ASSERT_TRUE(SetControlCheck(&dialog, FileSelDialog::ByNameId, true));
    EXPECT_FALSE(FindControl(&dialog, FileSelDialog::DesignerId)->isEnabled());
    EXPECT_FALSE(FindControl(&dialog, FileSelDialog::DescriptionId)->isEnabled());
    EXPECT_EQ(Text(dialog, FileSelDialog::TitleId), "Battle A.btl");
    EXPECT_EQ(Text(dialog, FileSelDialog::TurnsId), "3");
    EXPECT_EQ(Text(dialog, FileSelDialog::DesignerId), "");

    // sealed.bte sorts before x.bte and is therefore selected first. Its turns must be blank, not
    // the 3 left over from A.btl.
    ASSERT_TRUE(SetControlCheck(&dialog, FileSelDialog::NormalId + 3, true));
    EXPECT_EQ(Text(dialog, FileSelDialog::TitleId), "*** Encrypted ***");
    EXPECT_EQ(Text(dialog, FileSelDialog::TurnsId), "");
    List(dialog)->setCurrentRow(1);
    EXPECT_EQ(Text(dialog, FileSelDialog::TitleId), "Mail battle");
    EXPECT_EQ(Text(dialog, FileSelDialog::TurnsId), "4");

    // A host's battle shows no title.
    ASSERT_TRUE(SetControlCheck(&dialog, FileSelDialog::NormalId + 1, true));
    // The file itself holds "Host battle" and 9, so the empty fields below come from the kind of
    // battle, not from its contents.
    EXPECT_EQ(dialog.SelectedName(), "h.btx");
    EXPECT_EQ(Text(dialog, FileSelDialog::TitleId), "");
    EXPECT_EQ(Text(dialog, FileSelDialog::TurnsId), "");
}

TEST_F(FileSelDialogs, DeleteOnlyListedSavedBattlesOnceConfirmed)
{
    struct Case
    {
        const char *what;
        int kind;
        const char *injected; // a line put into the list and selected; null: the first entry
        int answer;
        bool asked;
        const char *path; // the file the selection names
        bool deleted;
    };
    // The cases share one folder and depend on their order: the first removes A.btl, which leaves
    // b.btl as the first entry for the cancelled case. The injected names try to step out of the
    // saved battles with either slash or with a bare "..", and must be refused without a question
    // even though the answer would be OK.
    const std::vector<Case> cases = {
        {"confirmed", FileSelDialog::ByNameId, nullptr, IDOK, true, "Saves/A.btl", true},
        {"cancelled", FileSelDialog::ByNameId, nullptr, IDCANCEL, true, "Saves/b.btl", false},
        {"scenarios", FileSelDialog::NewId, nullptr, IDOK, false, "Scenarios/alpha.scn", false},
        {"folder part", FileSelDialog::ByNameId, "../Scenarios/main.scn", IDOK, false,
         "Scenarios/main.scn", false},
        {"back slash", FileSelDialog::ByNameId, "..\\Scenarios\\main.scn", IDOK, false,
         "Scenarios/main.scn", false},
        {"parent", FileSelDialog::ByNameId, "..", IDOK, false, "Scenarios/main.scn", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        // Only boxes with the chooser's own caption are counted, so a message from the preview
        // cannot pass for a delete question.
        SetMessageBoxHook([&](const char *text, const char *caption, int) {
            // The preview of an injected name reports that it cannot open it.
            if (std::string(caption) != "File Selection Dialog") return IDOK;
            EXPECT_STREQ(text, "OK to delete selected file?");
            ++asked;
            return c.answer;
        });
        FileSelDialog dialog(nullptr);
        ASSERT_TRUE(SetControlCheck(&dialog, c.kind, true));
        if (c.injected != nullptr) {
            List(dialog)->addItem(QString::fromLatin1(c.injected));
            // The new line is at the end, and selecting it makes it the name that Delete acts on.
            List(dialog)->setCurrentRow(List(dialog)->count() - 1);
        } else if (std::string(c.what) == "cancelled") {
            List(dialog)->setCurrentRow(0);
        }
        ASSERT_TRUE(fs::exists(c.path));
        // Taken after the injected line is added, so the count matches what Delete starts from.
        const std::vector<std::string> before = Lines(dialog);
        // Delete is disabled for scenarios. Forcing it on lets the click through, so the refusal
        // has to come from the handler and not just from the greyed button.
        FindControl(&dialog, FileSelDialog::DeleteId)->setEnabled(true);
        ASSERT_TRUE(ClickControl(&dialog, FileSelDialog::DeleteId));
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(fs::exists(c.path), !c.deleted);
        if (c.deleted) {
            // The deleted entry must leave the open list too, not only the disk.
            EXPECT_EQ(Lines(dialog).size() + 1, before.size());
        }
    }
}

TEST_F(FileSelDialogs, HandsBackTheChoiceAndWorksByKeyboard)
{
    struct Case
    {
        const char *what;
        // Works on the open dialog. The cases returning 0 rely on their own key press or double
        // click to accept it; the others return the button that should end it.
        std::function<int(QDialog &)> act;
        int result;
        bool is_new;
        int mode;
        const char *name;
    };
    // Mode() is not simply the button's offset: offsets 0, 2 and 3 come back unchanged, but the
    // hot-seat button at offset 4 gives 5. The choice can still be read after the dialog is
    // cancelled.
    const std::vector<Case> cases = {
        {"scenario by keyboard",
         [](QDialog &d) {
             QApplication::setActiveWindow(&d);
             QWidget *list = FindControl(&d, FileSelDialog::ListId);
             // The list must have the focus as soon as the dialog opens, or the keyboard could not
             // be used without a click first.
             EXPECT_EQ(d.focusWidget(), list);
             // Moves from alpha.scn in row 0 to main.scn in row 1, which Return then accepts.
             QTest::keyClick(list, Qt::Key_Down);
             QTest::keyClick(list, Qt::Key_Return);
             return 0;
         },
         QDialog::Accepted, true, 0, "main.scn"},
        {"e-mail battle by double click",
         [](QDialog &d) {
             SetControlCheck(&d, FileSelDialog::ByDateId, true);
             SetControlCheck(&d, FileSelDialog::NormalId + 3, true);
             auto *list = static_cast<QListWidget *>(FindControl(&d, FileSelDialog::ListId));
             list->setCurrentRow(1);
             // The signal is emitted directly, so the test does not depend on where the row is
             // drawn.
             emit list->itemDoubleClicked(list->item(1));
             return 0;
         },
         QDialog::Accepted, false, 3, nullptr},
        {"caller, nothing to choose",
         [](QDialog &d) {
             // OK has to work with an empty list here. The kind was never changed, so IsNew()
             // stays true while the name is empty.
             SetControlCheck(&d, FileSelDialog::NormalId + 2, true);
             return IDOK;
         },
         QDialog::Accepted, true, 2, ""},
        {"hot-seat",
         [](QDialog &d) {
             SetControlCheck(&d, FileSelDialog::ByNameId, true);
             SetControlCheck(&d, FileSelDialog::NormalId + 4, true);
             return IDCANCEL;
         },
         QDialog::Rejected, false, 5, "y.btt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The hook must be in place before RunModal, since the dialog does not return control to
        // this loop until it ends.
        SetDialogHook(FileSelDialog::TemplateName, c.act);
        FileSelDialog dialog(nullptr);
        EXPECT_EQ(RunModal(dialog), c.result);
        EXPECT_EQ(dialog.IsNew(), c.is_new);
        EXPECT_EQ(dialog.Mode(), c.mode);
        if (c.name != nullptr) {
            EXPECT_EQ(dialog.SelectedName().toStdString(), c.name);
        } else {
            // The order by date of the two e-mail battles rests on file times that SetUp does not
            // fix, so only some name is required.
            EXPECT_FALSE(dialog.SelectedName().isEmpty());
        }
    }
    // Removes the last case's action so that it cannot drive a dialog opened by a later test.
    ClearDialogHooks();
}

} // namespace
