/*
 * Checks the helpers that find a dialog's controls by number and read, fill, check or click them
 * as a user could. The fixture gives one control of each kind an id, and the tests look at both
 * the answer of a helper and the state it leaves. A refusal is a false answer, for a control of
 * the wrong kind, a disabled one or an id nobody has.
 */
#include "common/platform/ControlId.h"

#include "tests/common/platform/TestApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A dialog with one control of each kind a test fills, ids 101 to 106.
struct Form
{
    Form()
    {
        SetControlId(new QLineEdit(&dialog), 101);
        SetControlId(new QPlainTextEdit(&dialog), 102);
        auto *combo = new QComboBox(&dialog);
        combo->addItems({"Union", "Confederate"});
        SetControlId(combo, 103);
        auto *check = new QCheckBox("Fog", &dialog);
        SetControlId(check, 104);
        SetControlId(new QLabel("Turn 3", &dialog), 105);
        auto *button = new QPushButton("OK", &dialog);
        SetControlId(button, 106);
        QObject::connect(button, &QPushButton::clicked, &dialog, [this] { ++clicks; });
    }

    // Declared ahead of dialog so that the application exists before the first widget is made, as
    // Qt requires.
    QApplication &app = TestApplication();
    QDialog dialog;
    int clicks = 0;
};

TEST(ControlId, TextsGoWhereTheUserWouldTypeThem)
{
    Form f;
    EXPECT_TRUE(SetControlText(&f.dialog, 101, "Harrow"));
    EXPECT_TRUE(SetControlText(&f.dialog, 102, "line 1\nline 2"));
    EXPECT_TRUE(SetControlText(&f.dialog, 103, "Confederate"));
    // The refused text leaves the earlier choice standing, as the read of 103 below shows.
    EXPECT_FALSE(SetControlText(&f.dialog, 103, "Neither")); // no such entry to choose
    EXPECT_FALSE(SetControlText(&f.dialog, 105, "a label takes no typing"));
    EXPECT_FALSE(SetControlText(&f.dialog, 999, "no control"));
    EXPECT_EQ(ControlText(&f.dialog, 101), "Harrow");
    EXPECT_EQ(ControlText(&f.dialog, 102), "line 1\nline 2");
    EXPECT_EQ(ControlText(&f.dialog, 103), "Confederate");
    EXPECT_EQ(ControlText(&f.dialog, 105), "Turn 3");
    EXPECT_EQ(ControlText(&f.dialog, 106), "OK");
    // An unknown id reads as an empty text, so this answer alone does not tell it from an empty
    // control.
    EXPECT_TRUE(ControlText(&f.dialog, 999).isEmpty());
}

TEST(ControlId, ChecksAndClicksReachOnlyButtonsThatTakeThem)
{
    Form f;
    EXPECT_FALSE(SetControlCheck(&f.dialog, 106, true)); // a push button holds no check
    EXPECT_TRUE(SetControlCheck(&f.dialog, 104, true));
    EXPECT_TRUE(IsControlChecked(&f.dialog, 104));
    EXPECT_FALSE(SetControlCheck(&f.dialog, 101, true));
    EXPECT_TRUE(ClickControl(&f.dialog, 106));
    FindControl(&f.dialog, 106)->setEnabled(false);
    EXPECT_FALSE(ClickControl(&f.dialog, 106));
    // The count stays at one because the second click met a disabled button.
    EXPECT_EQ(f.clicks, 1);
}

} // namespace
