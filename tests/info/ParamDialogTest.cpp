// The parameter data panel: made hidden with its controls, each Display a fresh report shown as
// lines, the layout on resizing, the placement kept in the profile, and Help.

#include "info/ParamDialog.h"

#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/Profile.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "info/ParamReport.h"
#include "src/Scenario/Pdata.h"
#include "tests/GameHome.h"
#include "tests/common/platform/AccessibleInput.h"
#include "tests/common/platform/TestApplication.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The report as the edit shows it: lines broken at "\n" alone.
QString AsLines(std::string report)
{
    // The report ends its lines with "\r\n"; dropping each '\r' turns "Weather\r\n" into
    // "Weather\n", as the edit gives it back. The text is passed by value, so the caller's report
    // is untouched.
    report.erase(std::remove(report.begin(), report.end(), '\r'), report.end());
    return QString::fromLatin1(report.c_str());
}

// Every test starts with a panel already made but still hidden over a shown parent, and with two
// sets of rules whose reports differ.
class ParamDialogTest : public GameHomeTest
{
protected:
    ParamDialogTest()
        : GameHomeTest("param-dialog")
    {}

    void SetUp() override
    {
        GameHomeTest::SetUp();
        // The profile goes before the panel is made and again afterwards, since a placement saved
        // by another test would move and resize the panel here.
        QFile::remove(ProfilePath());
        _parent.setGeometry(40, 30, 700, 600);
        _parent.show();
        std::ifstream in("Data/harrow.pdt");
        ASSERT_TRUE(_harrow.Read(in));
        _other._param_title = "Other Rules";
        _other._max_stacking = 1000;
        // A small font, so that the panel fits the offscreen screen of 800 x 800 with room to move.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(9);
        // The font has to be set before Make, because the panel's size is worked out from dialog
        // units, which scale with the font.
        _dialog.setFont(font);
        _dialog.Make(&_parent);
    }

    void TearDown() override
    {
        // The Help test's hook refers to a local vector that is gone by now, so it must not stay
        // installed.
        SetDocumentOpenerHook(nullptr);
        QFile::remove(ProfilePath());
        GameHomeTest::TearDown();
    }

    QPlainTextEdit *Edit() const
    {
        // The cast gives null both when the control is missing and when it is of another kind, so
        // the first test asserts on it before use.
        return qobject_cast<QPlainTextEdit *>(FindControl(&_dialog, ParameterDialog::EditId));
    }
    QPushButton *Button(int id) const
    {
        return qobject_cast<QPushButton *>(FindControl(&_dialog, id));
    }

    QApplication &_app = TestApplication(); // before any widget
    QWidget _parent;
    // Make turns this into a child of _parent. Declared after it, the panel is destroyed first and
    // leaves the parent's list of children, so the parent never tries to delete a member.
    ParameterDialog _dialog;
    Pdata _harrow;
    Pdata _other;
};

TEST_F(ParamDialogTest, MadeHiddenAsAModelessWindowWithItsControls)
{
    EXPECT_FALSE(_dialog.isVisible());
    EXPECT_FALSE(_dialog.isModal());
    EXPECT_TRUE(_dialog.isWindow());
    EXPECT_EQ(_dialog.parentWidget(), &_parent);
    EXPECT_EQ(_dialog.windowTitle(), "Parameter Data Dialog");
    EXPECT_EQ(_dialog.objectName(), "ParameterDialog");
    ASSERT_NE(Edit(), nullptr);
    EXPECT_TRUE(Edit()->isReadOnly());
    ASSERT_NE(Button(1), nullptr);
    EXPECT_EQ(Button(1)->text(), "OK");
    ASSERT_NE(Button(9), nullptr);
    EXPECT_EQ(Button(9)->text(), "Help");
    const QList<QLabel *> labels = _dialog.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Parameter Data");
    // The template's 432 by 210 are dialog units, so the expected pixels are computed with the
    // panel's own font.
    EXPECT_EQ(_dialog.size(), MapDialogRect(_dialog.font(), QRect(0, 0, 432, 210)).size());
}

TEST_F(ParamDialogTest, DisplayShowsTheReportAsLines)
{
    _dialog.Display(_harrow);
    EXPECT_TRUE(_dialog.isVisible());
    const QString shown = Edit()->toPlainText();
    EXPECT_FALSE(shown.contains('\r'));
    EXPECT_EQ(shown, AsLines(ParameterReport(_harrow)));
    EXPECT_TRUE(shown.startsWith("General Data\n    Title: Harrow Creek Rules\n"));
    EXPECT_EQ(Edit()->tabStopDistance(),
              MapDialogRect(_dialog.font(), QRect(0, 0, ParameterDialog::TabStop, 0)).width());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor outlived the report";
}

TEST_F(ParamDialogTest, EachDisplayWritesAFreshReport)
{
    _dialog.Display(_harrow);
    _dialog.Display(_other);
    const QString shown = Edit()->toPlainText();
    EXPECT_EQ(shown, AsLines(ParameterReport(_other)));
    // Finding no trace of the first title shows that the second report replaced the first and was
    // not added to it.
    EXPECT_FALSE(shown.contains("Harrow"));
    EXPECT_TRUE(shown.contains("    Title: Other Rules\n"));
    EXPECT_TRUE(shown.contains("    Max Stacking: 1000 men\t   12 guns\t"));
}

TEST_F(ParamDialogTest, EditGrowsAndButtonsFollowTheBottom)
{
    _dialog.Display(_harrow);
    const QRect edit = Edit()->geometry();
    const QRect ok = Button(1)->geometry();
    const QRect help = Button(9)->geometry();
    _dialog.resize(_dialog.size() + QSize(100, 60));
    // The edit keeps its top left corner and takes the whole growth, 100 across and 60 down, while
    // the buttons keep their size and only move.
    EXPECT_EQ(Edit()->geometry(), QRect(edit.topLeft(), edit.size() + QSize(100, 60)));
    EXPECT_EQ(Button(1)->size(), ok.size());
    EXPECT_EQ(Button(1)->y(), ok.y() + 60);
    EXPECT_EQ(Button(9)->y(), help.y() + 60);
    // Across, each button moves by the share of its centre in the first width.
    EXPECT_GT(Button(1)->x(), ok.x());
    EXPECT_LT(Button(1)->x(), ok.x() + 100);
    // A button centred at a quarter of the first width would move 25 of the 100 added pixels; Help
    // sits further right than OK and so moves more.
    EXPECT_GT(Button(9)->x() - help.x(), Button(1)->x() - ok.x());
}

// The panel stands beside the window: its OK pressed through accessibility (which a modal box
// does not hold back) waits while a modal box of the program is up.
TEST_F(ParamDialogTest, OkPressedThroughAccessibilityWaitsForAModalBox)
{
    _parent.show();
    _dialog.Display(_harrow);
    ASSERT_TRUE(WhileAModalBoxWaits(&_parent, [&] { EXPECT_TRUE(PressAccessibly(*Button(1))); }));
    // The press was delivered, yet the panel stays; only the second press, with the box gone,
    // closes it.
    EXPECT_TRUE(_dialog.isVisible());
    EXPECT_TRUE(PressAccessibly(*Button(1)));
    EXPECT_FALSE(_dialog.isVisible());
}

TEST_F(ParamDialogTest, PlacementIsSavedOnOkAndComesBackOnTheNextDisplay)
{
    _dialog.Display(_harrow);
    // The panel is both moved and resized, so the saved numbers differ from those it was made
    // with.
    _dialog.setGeometry(70, 60, _dialog.width() + 40, _dialog.height() + 30);
    const QRect placed = _dialog.geometry();
    Button(1)->click();
    EXPECT_FALSE(_dialog.isVisible());
    // The default of 0 passed here makes a value that was never written fail the check.
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ParameterDialog_POS_SAVED", 0), 1);
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ParameterDialog_POS_X", 0), placed.x());
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ParameterDialog_POS_Y", 0), placed.y());
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ParameterDialog_SIZE_SAVED", 0), 1);
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ParameterDialog_SIZE_X", 0), placed.width());
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ParameterDialog_SIZE_Y", 0), placed.height());

    // The hidden panel is pushed elsewhere first, so Display can only pass by applying the saved
    // placement again, not by leaving the window where it was.
    _dialog.setGeometry(5, 5, _dialog.width() + 10, _dialog.height() + 10);
    _dialog.Display(_other);
    EXPECT_EQ(_dialog.geometry(), placed);

    // A second panel has no earlier geometry of its own, so the placement must come from the
    // profile.
    ParameterDialog again;
    again.setFont(_dialog.font());
    again.Make(&_parent);
    again.Display(_other);
    EXPECT_EQ(again.geometry(), placed);
}

TEST_F(ParamDialogTest, HelpOpensTheManual)
{
    namespace fs = std::filesystem;
    fs::create_directories("Manuals");
    // The unnamed stream closes at the end of the statement, so the manual is complete on disk
    // before Help looks for it.
    std::ofstream("Manuals/zrk.pdf") << "%PDF-1.4\n";
    std::vector<std::string> opened;
    // The hook records the path in place of opening a viewer.
    SetDocumentOpenerHook([&opened](const std::string &path) { opened.push_back(path); });
    _dialog.Display(_harrow);
    Button(9)->click();
    ASSERT_EQ(opened.size(), 1u);
    // The path is compared with the canonical one, so Help must hand over a full path and not the
    // relative "Manuals/zrk.pdf".
    EXPECT_EQ(fs::path(opened[0]), fs::canonical(_home.Path() / "Manuals" / "zrk.pdf"));
    EXPECT_TRUE(_dialog.isVisible());
}

} // namespace
