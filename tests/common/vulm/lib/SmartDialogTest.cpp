/*
 * Checks where a dialog opens, how its controls move when it is resized, and how modal runs are
 * answered without a user. The placement tests write numbers to the profile, or let a dialog save
 * them, then show a dialog and compare its geometry with figures worked out from a fixed parent
 * and screen. The layout tests register control ids with anchors and resize the dialog afterwards.
 * The hook tests register a callback under a dialog's name before starting the modal run, and the
 * callback's answer or button press decides the result. Profile and hooks outlive a single test,
 * so the fixtures clear them.
 */
#include "common/vulm/lib/SmartDialog.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/Profile.h"
#include "tests/common/platform/TestApplication.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace
{

constexpr int ListId = 101;
constexpr int OkId = 1;

// A dialog of a fixed first size, as a template would give it.
class ArrivedDialog : public CSmartDialog
{
public:
    // The one fraction serves both axes. The default width is odd, so the expected positions also
    // pin the rounding: half of 301 counts as 150.
    ArrivedDialog(QWidget *parent, float fraction, int save_flags, QSize first = {301, 200})
        : CSmartDialog("ArrivedDialog", parent, fraction, fraction, save_flags)
    {
        // Sized before any show, because the size a dialog has when first shown is its default and
        // also its minimum, as the maximum-size test below expects.
        resize(first);
    }
};

// A parent window of 1000 x 700 at (30, 20); the offscreen screen is 800 x 800.
class SmartDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Placements saved by an earlier test would otherwise be restored here in place of the
        // defaults.
        QFile::remove(ProfilePath());
        const QScreen *screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        // The expected coordinates are worked out from this screen and from the parent's corner
        // checked below. A different platform setup stops the test here rather than in misleading
        // geometry failures.
        ASSERT_EQ(screen->availableGeometry(), QRect(0, 0, 800, 800));
        _parent.setGeometry(30, 20, 1000, 700);
        _parent.show();
        ASSERT_EQ(_parent.mapToGlobal(QPoint(0, 0)), QPoint(30, 20));
    }
    void TearDown() override { QFile::remove(ProfilePath()); }

    QApplication &_app = TestApplication(); // before any widget
    // Stays declared after _app: members are initialised in declaration order, and Qt ends the
    // program when a QWidget is built before the QApplication.
    QWidget _parent;
};

TEST_F(SmartDialog, FirstPlacementIsAtTheFractionOfTheParent)
{
    ArrivedDialog dialog(&_parent, 0.5F, CSmartDialog::SavePosition | CSmartDialog::SaveSize);
    dialog.show();
    // (1000 - 300) / 2 and (700 - 200) / 2 from the parent's corner.
    EXPECT_EQ(dialog.geometry(), QRect(30 + 350, 20 + 250, 301, 200));
    EXPECT_EQ(dialog.DefaultRect(), QRect(380, 270, 301, 200));
}

// A fraction of 1.75 acts as 1, so the offset is the whole spare room, 700 by 500. The dialog then
// reaches from x 730 to 1031 on an 800-pixel screen, so this default placement is expected to stay
// where it falls and is not shifted back.
TEST_F(SmartDialog, FractionsAreLimitedToTheParent)
{
    ArrivedDialog dialog(&_parent, 1.75F, 0);
    dialog.show();
    EXPECT_EQ(dialog.geometry().topLeft(), QPoint(30 + 700, 20 + 500));
}

TEST_F(SmartDialog, PlacementIsSavedAndRestoredPerTemplate)
{
    {
        // The inner scope accepts and destroys this dialog before the profile is read, so the
        // values are found whether they are written on closing or on destruction.
        ArrivedDialog dialog(&_parent, 0.5F, CSmartDialog::SavePosition | CSmartDialog::SaveSize);
        dialog.show();
        dialog.setGeometry(120, 90, 320, 210);
        dialog.accept();
    }
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_SAVED", 0), 1);
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_X", 0), 120);
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_Y", 0), 90);
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ArrivedDialog_SIZE_SAVED", 0), 1);
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ArrivedDialog_SIZE_X", 0), 320);
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "ArrivedDialog_SIZE_Y", 0), 210);

    // Built with the usual 301 x 200 first size, so the geometry expected below can come only from
    // the profile.
    ArrivedDialog again(&_parent, 0.5F, CSmartDialog::SavePosition | CSmartDialog::SaveSize);
    again.show();
    EXPECT_EQ(again.geometry(), QRect(120, 90, 320, 210));
}

TEST_F(SmartDialog, SizeOnlyDialogsKeepTheirDefaultPosition)
{
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_SAVED", 1);
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_X", 5);
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_Y", 5);
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_SIZE_SAVED", 1);
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_SIZE_X", 340);
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_SIZE_Y", 220);
    // The profile holds a position too, but without SavePosition it must be ignored. The default
    // corner comes from the first size, not the restored one: 340 x 220 would give (360, 260)
    // instead of (380, 270).
    ArrivedDialog dialog(&_parent, 0.5F, CSmartDialog::SaveSize);
    dialog.show();
    EXPECT_EQ(dialog.geometry(), QRect(380, 270, 340, 220));
}

// Each axis is corrected by itself: x 2500 goes back to 800 - 301 = 499, where the dialog just
// touches the right border, and y -40 goes to 0. The size is left alone.
TEST_F(SmartDialog, APositionOffTheScreenIsShiftedBackInside)
{
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_SAVED", 1);
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_X", 2500);
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_Y", -40);
    ArrivedDialog dialog(&_parent, 0.5F, CSmartDialog::SavePosition);
    dialog.show();
    EXPECT_EQ(dialog.geometry(), QRect(800 - 301, 0, 301, 200));
}

// A profile is a file anyone may edit; extreme saved numbers still show the dialog on the screen,
// in the saved size as far as the screen takes it.
TEST_F(SmartDialog, ExtremeSavedPlacementsEndOnTheScreen)
{
    struct Case
    {
        const char *_name;
        int _x;
        int _y;
        int _width;
        int _height;
        QSize _size;
    };
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    // The limits of int make a sum such as position plus width overflow unless the numbers are
    // limited first. HugeSize is cut to the 800 x 800 screen, and NegativeSize ends at the 200 x
    // 100 minimum.
    const std::array cases = {
        Case{"HugePosition", Max, Max, 340, 220, {340, 220}},
        Case{"MostNegativePosition", Min, Min, 340, 220, {340, 220}},
        Case{"HugeSize", 10, 20, Max, Max, {800, 800}},
        Case{"NegativeSize", 10, 20, Min, -5, {200, 100}},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        // Starts each case from an empty profile, so no key of the case before can take part.
        QFile::remove(ProfilePath());
        WriteProfileInt(CSmartDialog::Section, "Free_POS_SAVED", 1);
        WriteProfileInt(CSmartDialog::Section, "Free_POS_X", c._x);
        WriteProfileInt(CSmartDialog::Section, "Free_POS_Y", c._y);
        WriteProfileInt(CSmartDialog::Section, "Free_SIZE_SAVED", 1);
        WriteProfileInt(CSmartDialog::Section, "Free_SIZE_X", c._width);
        WriteProfileInt(CSmartDialog::Section, "Free_SIZE_Y", c._height);
        CSmartDialog dialog("Free", &_parent, 0.5F, 0.5F,
                            CSmartDialog::SavePosition | CSmartDialog::SaveSize);
        // This first size is the lower limit that the NegativeSize case falls back to.
        dialog.resize(200, 100);
        dialog.show();
        EXPECT_EQ(dialog.size(), c._size);
        // Only an overlap with the screen is asked for, as the exact corner is not part of this
        // rule; the position is printed to explain a failure.
        EXPECT_TRUE(screen.intersects(dialog.geometry())) << dialog.geometry().x() << ", "
                                                          << dialog.geometry().y();
    }
}

struct FitCase
{
    const char *_name;
    QRect _rect;
    bool _resizable;
    // Matters only for a resizable window: it is the size below which shrinking to the work area
    // must not go.
    QSize _min_track;
    QRect _fitted;
};

// FittedRect gets all it needs as arguments, so no dialog, profile or real screen takes part and
// the work area can start away from the origin.
TEST(FitToMonitor, KeepsTheWindowInsideTheWorkArea)
{
    // A work area of 1000 x 700 at (100, 50): right and bottom borders at 1100 and 750.
    const QRect work(100, 50, 1000, 700);
    const std::array cases = {
        FitCase{"Inside", {200, 100, 300, 200}, true, {300, 200}, {200, 100, 300, 200}},
        FitCase{"EndsAtTheBorders", {800, 550, 300, 200}, true, {300, 200}, {800, 550, 300, 200}},
        FitCase{"OffToTheRight", {1000, 100, 300, 200}, false, {300, 200}, {800, 100, 300, 200}},
        FitCase{"OffBelowAndLeft", {20, 700, 300, 200}, false, {300, 200}, {100, 550, 300, 200}},
        FitCase{"AboveTheTop", {400, -90, 300, 200}, true, {300, 200}, {400, 50, 300, 200}},
        FitCase{"LargerFixedKeepsItsSize", {300, 300, 1200, 800}, false, {300, 200},
                {100, 50, 1200, 800}},
        FitCase{"LargerResizableIsShrunk", {300, 300, 1200, 800}, true, {300, 200},
                {100, 50, 1000, 700}},
        FitCase{"NotBelowTheMinimum", {300, 300, 1200, 800}, true, {1100, 750},
                {100, 50, 1100, 750}},
    };
    for (const FitCase &c : cases) {
        SCOPED_TRACE(c._name);
        // OffToTheRight ends at 1300, 200 past the border at 1100, so x goes from 1000 to 800.
        // When a window is too large for both borders, the left and top ones win:
        // LargerFixedKeepsItsSize ends at (100, 50) and hangs over on the right and below.
        EXPECT_EQ(CSmartDialog::FittedRect(c._rect, work, c._resizable, c._min_track), c._fitted);
    }
}

TEST_F(SmartDialog, ARestoredSizeLargerThanTheScreenIsFitted)
{
    WriteProfileInt(CSmartDialog::Section, "Wide_SIZE_SAVED", 1);
    WriteProfileInt(CSmartDialog::Section, "Wide_SIZE_X", 1200);
    WriteProfileInt(CSmartDialog::Section, "Wide_SIZE_Y", 300);
    CSmartDialog wide("Wide", &_parent, 0.5F, 0.5F, CSmartDialog::SaveSize);
    wide.resize(200, 100);
    // Without this minimum the width would be cut to the screen's 800, as in the HugeSize case
    // above.
    wide.SetMinTrackSize(900, 100);
    wide.show();
    // Placed at (80, 320) as 900 x 100; the saved 1200 wide is moved to x 0 and shrunk to the
    // 900-pixel minimum, wider than the 800-pixel screen.
    EXPECT_EQ(wide.geometry(), QRect(0, 320, 900, 300));
}

TEST_F(SmartDialog, ClearingAllPreferencesBringsBackTheDefaults)
{
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_SAVED", 1);
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_X", 10);
    WriteProfileInt(CSmartDialog::Section, "ArrivedDialog_POS_Y", 10);
    // An entry of another section, which must survive the clearing of the dialogs' own.
    WriteProfileInt("Options", "prompt", 1);
    CSmartDialog::ClearAllPreferences();
    EXPECT_EQ(GetProfileInt("Options", "prompt", 0), 1);
    ArrivedDialog dialog(&_parent, 0.5F, CSmartDialog::SavePosition);
    dialog.show();
    EXPECT_EQ(dialog.geometry().topLeft(), QPoint(380, 270));
}

// The dialog saves its size only, so SIZE_X is gone and reads as the default -1, while POS_X keeps
// its 7.
TEST_F(SmartDialog, ClearPreferencesRemovesOnlyWhatTheDialogSaves)
{
    ArrivedDialog dialog(&_parent, 0.5F, CSmartDialog::SaveSize);
    dialog.WritePreference("POS_X", 7);
    dialog.WritePreference("SIZE_X", 8);
    dialog.ClearPreferences();
    EXPECT_EQ(dialog.GetPreference("POS_X", -1), 7);
    EXPECT_EQ(dialog.GetPreference("SIZE_X", -1), -1);
}

TEST_F(SmartDialog, AMaximumNotAboveTheMinimumIsIgnored)
{
    ArrivedDialog dialog(&_parent, 0.5F, 0);
    // Each axis is judged alone: 250 is not above the minimum width 301 and is dropped, leaving
    // Qt's own limit, while 400 is above 200 and holds.
    dialog.SetMaxTrackSize(250, 400);
    dialog.show();
    EXPECT_EQ(dialog.minimumSize(), QSize(301, 200));
    EXPECT_EQ(dialog.maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(dialog.maximumHeight(), 400);
}

TEST_F(SmartDialog, ControlsFollowTheirAnchorsOnResize)
{
    ArrivedDialog dialog(&_parent, 0.5F, 0, QSize(400, 300));
    auto *list = new QWidget(&dialog);
    list->setGeometry(10, 10, 200, 100);
    SetControlId(list, ListId);
    auto *ok = new QPushButton("OK", &dialog);
    ok->setGeometry(150, 260, 80, 24);
    SetControlId(ok, OkId);
    dialog.show();
    // Called while the dialog still has its 400 x 300, which the later growth is measured from.
    // The list takes the full 100 extra pixels both ways; OK keeps its size and moves down by 100.
    dialog.AddLayout({{ListId, 9, 3}, {OkId, 2, 0}}, 0);
    dialog.resize(500, 400);
    EXPECT_EQ(list->geometry(), QRect(10, 10, 300, 200));
    // OK's centre at x 190 of 400 moves it 47 % of the 100 extra pixels.
    EXPECT_EQ(ok->geometry(), QRect(197, 360, 80, 24));
}

TEST_F(SmartDialog, SharedGrowthSplitsTheExtraSpace)
{
    ArrivedDialog dialog(&_parent, 0.5F, 0, QSize(400, 300));
    auto *left = new QWidget(&dialog);
    left->setGeometry(10, 10, 180, 200);
    SetControlId(left, ListId);
    auto *right = new QWidget(&dialog);
    right->setGeometry(210, 10, 180, 200);
    SetControlId(right, ListId + 1);
    dialog.show();
    // With shared growth, the 200 extra pixels are split: both controls widen by 100, and the
    // right one also moves by the left one's 100, from 210 to 310, which keeps the 20-pixel gap
    // between them.
    dialog.AddLayout({{ListId, 9, 3}, {ListId + 1, 1, 3}}, CSmartDialog::ShareWidthGrowth);
    dialog.resize(600, 300);
    EXPECT_EQ(left->geometry(), QRect(10, 10, 280, 200));
    EXPECT_EQ(right->geometry(), QRect(310, 10, 280, 200));
}

TEST_F(SmartDialog, ALayoutOfAnEmptyDialogDividesNothing)
{
    CSmartDialog dialog("Empty", nullptr, 0.5F, 0.5F, 0);
    // With a width and height of 0, a proportional move such as the OK button's above would have 0
    // as its divisor. The control must stay at the origin instead.
    dialog.resize(0, 0);
    auto *control = new QWidget(&dialog);
    SetControlId(control, ListId);
    dialog.AddLayout({{ListId, 0, 0}}, 0);
    dialog.resize(100, 100);
    EXPECT_EQ(control->pos(), QPoint(0, 0));
}

// The dialog hook: a modal run answered in place of the user, keyed by the dialog's name.
class DialogHook : public SmartDialog
{
protected:
    void TearDown() override
    {
        // Hooks are kept outside the fixture, and the tests' lambdas capture local variables by
        // reference. One left behind could answer a later test's dialog through variables that no
        // longer exist.
        ClearDialogHooks();
        SmartDialog::TearDown();
    }
};

// A dialog on a template with an edit, a check box and OK and Cancel.
class EntryDialog : public CSmartDialog
{
public:
    explicit EntryDialog(QWidget *parent)
        : CSmartDialog("EntryDialog", parent, 0.5F, 0.5F, 0)
    {
        _edit = new QLineEdit(this);
        SetControlId(_edit, EditId);
        _check = new QCheckBox(this);
        SetControlId(_check, CheckId);
        auto *ok = new QPushButton("OK", this);
        SetControlId(ok, OkId);
        // Lets a hook end the dialog by pressing the button, with no answer of its own.
        connect(ok, &QPushButton::clicked, this, &EntryDialog::accept);
        resize(200, 100);
    }
    bool OnInitDialog() override
    {
        (void)CSmartDialog::OnInitDialog();
        // Set after the base class has done its part; the hook test reads this text to show that
        // hooks run after the initialisation.
        _edit->setText("start");
        return true;
    }

    static constexpr int EditId = 101;
    static constexpr int CheckId = 102;
    QLineEdit *_edit;
    QCheckBox *_check;
};

TEST_F(DialogHook, AHookFillsTheControlsOfTheShownDialogAndAnswers)
{
    struct Case
    {
        int _answer;
        int _result;
    };
    for (const Case c : {Case{IDOK, QDialog::Accepted}, Case{IDCANCEL, QDialog::Rejected}}) {
        SCOPED_TRACE(c._answer);
        EntryDialog dialog(&_parent);
        QString seen;
        // The returned id ends the modal run: IDOK gives Accepted and IDCANCEL gives Rejected.
        // What the hook typed and checked stays in the controls either way.
        SetDialogHook("EntryDialog", [&](QDialog &shown) {
            seen = ControlText(&shown, EntryDialog::EditId);
            EXPECT_TRUE(SetControlText(&shown, EntryDialog::EditId, "typed"));
            EXPECT_TRUE(SetControlCheck(&shown, EntryDialog::CheckId, true));
            return c._answer;
        });
        EXPECT_EQ(dialog.DoModal(), c._result);
        EXPECT_EQ(seen, "start"); // answered after its initialisation
        EXPECT_EQ(dialog._edit->text(), "typed");
        EXPECT_TRUE(dialog._check->isChecked());
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(DialogHook, AHookMayPressAButtonItselfAndAnyDialogHasAFallback)
{
    EntryDialog dialog(&_parent);
    SetDialogHook("EntryDialog", [](QDialog &shown) {
        EXPECT_TRUE(ClickControl(&shown, OkId));
        EXPECT_FALSE(ClickControl(&shown, 77));
        // The press on OK has already accepted the dialog, so this 0 does not change the result.
        // Id 77 belongs to no control, hence the false above.
        return 0;
    });
    EXPECT_EQ(RunModal(dialog), QDialog::Accepted);

    // A plain dialog is known by the name it was created under; the fallback answers the rest.
    QDialog plain(&_parent);
    plain.setObjectName("PhaseDialog");
    std::vector<QString> answered;
    SetDialogHook(AnyDialog, [&](QDialog &shown) {
        answered.push_back(shown.objectName());
        return IDCANCEL;
    });
    EXPECT_EQ(RunModal(plain), QDialog::Rejected);
    EXPECT_EQ(RunModal(dialog), QDialog::Accepted); // its own hook still wins
    // A null hook removes the named one, so the next run of the same dialog falls to the AnyDialog
    // hook and is rejected.
    SetDialogHook("EntryDialog", nullptr);
    EXPECT_EQ(RunModal(dialog), QDialog::Rejected);
    // Two names for three runs since the fallback was set: the middle one went to the dialog's own
    // hook and left no entry.
    EXPECT_EQ(answered, (std::vector<QString>{"PhaseDialog", "EntryDialog"}));
}

} // namespace
