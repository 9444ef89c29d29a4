// The new-battle setup dialogs, run modally and answered by hook: the modes, fog flags, side and
// advantage each hands back however it closed, `_isai` written by the computer-opponent choice,
// the rules through "Rules..." kept or replaced, and the keyboard.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/vulm/lib/SmartDialog.h"
#include "tests/common/platform/TestApplication.h"
#include "zrk/FileM.h"

#include <QApplication>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A test installs an answer under a dialog's template name and then runs that dialog with
// RunModal. The answer receives the open dialog, works its controls and returns the id to close
// with, so the modal loop ends without a user.
class SetupDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        // `_isai` lives outside the fixture, so a choice made by one test would still be there for
        // the next without this reset.
        _isai[0] = _isai[1] = false;
    }
    // The hooks are kept outside the fixture and some capture a test's locals by reference, so
    // they must not outlast the test.
    void TearDown() override { ClearDialogHooks(); }

    // Answers the dialog of that name with the action.
    static void Answer(const char *name, const std::function<int(QDialog &)> &act)
    {
        SetDialogHook(QString::fromLatin1(name), act);
    }

    // The id must belong to a QSlider on this dialog, because the cast is not checked.
    static void SetSlider(QDialog &dialog, int id, int value)
    {
        static_cast<QSlider *>(FindControl(&dialog, id))->setValue(value);
    }

    // A chooser that records the rules it was given and answers with the ones set here.
    RulesChooser Chooser()
    {
        // Captures the fixture, so `_chooser_ok` and `_chosen_rules` are read when the button is
        // pressed, not when the chooser is made. On refusal it leaves `rules` alone, and the
        // caller's value has to survive.
        return [this](QWidget *, int &rules) {
            _given.push_back(rules);
            if (!_chooser_ok) return false;
            rules = _chosen_rules;
            return true;
        };
    }

    // The rules passed to the chooser, in order of call, shared by all dialogs a test builds.
    std::vector<int> _given;
    bool _chooser_ok = true;
    int _chosen_rules = 0;
};

TEST_F(SetupDialogs, CampaignDialogModes)
{
    struct Case
    {
        int radio; // 0: as it starts
        int answer;
        int mode;
    };
    // The last case cancels after picking the automatic mode and still expects mode 2: the choice
    // can be read back whichever way the dialog closed.
    for (const Case c : {Case{0, IDOK, 0}, Case{CampaignDialog::CommanderId, IDOK, 1},
                         Case{CampaignDialog::AutomaticId, IDOK, 2},
                         Case{CampaignDialog::AutomaticId, IDCANCEL, 2}}) {
        SCOPED_TRACE(c.radio);
        Answer(CampaignDialog::TemplateName, [c](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Campaign Dialog");
            EXPECT_TRUE(IsControlChecked(&d, CampaignDialog::ManualId));
            if (c.radio != 0) {
                EXPECT_TRUE(SetControlCheck(&d, c.radio, true));
            }
            return c.answer;
        });
        // No case presses "Rules...", so 0x1234 has to come back untouched.
        CampaignDialog dialog(nullptr, 0x1234, Chooser());
        EXPECT_EQ(RunModal(dialog), c.answer == IDOK ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.Mode(), c.mode);
        EXPECT_EQ(dialog.Rules(), 0x1234);
    }
}

TEST_F(SetupDialogs, ChooseDialogSidesAndAdvantage)
{
    struct Case
    {
        int union_radio;
        int rebel_radio;
        int slider;
        std::array<int, 2> modes;
        std::array<bool, 2> fog;
        std::array<bool, 2> isai;
        int advantage;
    };
    // The Union radios run from 102 and the rebel ones from 107, in the same order: modes 0, 1, 2,
    // then 2 again with fog. A side counts as a computer player for any mode but 0, and the
    // advantage is 100 minus the slider. Row four: 105 gives the Union mode 2 with fog, 107 gives
    // the rebels mode 0, and 130 gives -30.
    const std::vector<Case> cases = {
        {102, 107, 100, {0, 0}, {false, false}, {false, false}, 0},
        {103, 108, 0, {1, 1}, {false, false}, {true, true}, 100},
        {104, 109, 200, {2, 2}, {false, false}, {true, true}, -100},
        {105, 107, 130, {2, 0}, {true, false}, {true, false}, -30},
        {102, 110, 70, {0, 2}, {false, true}, {false, true}, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.union_radio) + " " + std::to_string(c.rebel_radio));
        // Both flags start as the opposite of what is expected, so the check below passes only if
        // the dialog wrote each of them, false included.
        _isai[0] = !c.isai[0];
        _isai[1] = !c.isai[1];
        Answer(ChooseDialog::TemplateName, [&c](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "A/I Selection Dialog");
            const auto *slider = static_cast<QSlider *>(FindControl(&d, ChooseDialog::SliderId));
            EXPECT_EQ(slider->value(), 100);
            EXPECT_EQ(slider->minimum(), 0);
            EXPECT_EQ(slider->maximum(), 200);
            EXPECT_EQ(slider->tickInterval(), 10);
            EXPECT_TRUE(IsControlChecked(&d, 102));
            EXPECT_TRUE(IsControlChecked(&d, 107));
            EXPECT_TRUE(SetControlCheck(&d, c.union_radio, true));
            EXPECT_TRUE(SetControlCheck(&d, c.rebel_radio, true));
            SetSlider(d, ChooseDialog::SliderId, c.slider);
            return IDOK;
        });
        ChooseDialog dialog(nullptr, 0, Chooser());
        EXPECT_EQ(RunModal(dialog), QDialog::Accepted);
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(dialog.Mode(side), c.modes[static_cast<std::size_t>(side)]);
            EXPECT_EQ(dialog.Fog(side), c.fog[static_cast<std::size_t>(side)]);
            EXPECT_EQ(_isai[side], c.isai[static_cast<std::size_t>(side)]);
        }
        EXPECT_EQ(dialog.Advantage(), c.advantage);
    }
}

TEST_F(SetupDialogs, NewModemDialogSideFogAndAdvantage)
{
    struct Case
    {
        bool rebel;
        bool fog;
        int slider;
        int answer;
    };
    // The slider maps as in the choose dialog: 0 gives 100 and 200 gives -100. The third case
    // cancels, yet side, fog and advantage must still match the controls.
    for (const Case c : {Case{false, false, 100, IDOK}, Case{true, true, 0, IDOK},
                         Case{true, false, 200, IDCANCEL}}) {
        SCOPED_TRACE(std::to_string(c.rebel) + std::to_string(c.fog) + std::to_string(c.slider));
        Answer(NewModemDialog::TemplateName, [c](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "New Scenario Dialog");
            EXPECT_TRUE(IsControlChecked(&d, NewModemDialog::UnionId));
            EXPECT_FALSE(IsControlChecked(&d, NewModemDialog::FogId));
            if (c.rebel) {
                EXPECT_TRUE(SetControlCheck(&d, NewModemDialog::RebelId, true));
            }
            EXPECT_TRUE(SetControlCheck(&d, NewModemDialog::FogId, c.fog));
            SetSlider(d, NewModemDialog::SliderId, c.slider);
            return c.answer;
        });
        NewModemDialog dialog(nullptr, 5, Chooser());
        (void)RunModal(dialog);
        EXPECT_EQ(dialog.Side(), c.rebel ? 1 : 0);
        EXPECT_EQ(dialog.Fog(), c.fog);
        EXPECT_EQ(dialog.Advantage(), 100 - c.slider);
    }
}

TEST_F(SetupDialogs, RulesButtonKeepsOrReplacesTheRules)
{
    struct Case
    {
        bool chooser_ok;
        int expected;
    };
    for (const Case c : {Case{true, 0x3c8100}, Case{false, 0x42}}) {
        SCOPED_TRACE(c.chooser_ok);
        // One fixture serves both cases, so the record of the first must go before the second.
        _given.clear();
        _chooser_ok = c.chooser_ok;
        _chosen_rules = 0x3c8100;
        // Builds an answer that presses the given button and then cancels. The new rules are
        // therefore expected to stay in the dialog even though it was not accepted.
        const auto press_rules = [](int id) {
            return [id](QDialog &d) {
                EXPECT_TRUE(ClickControl(&d, id));
                return IDCANCEL;
            };
        };
        // Hooks are looked up by template name, so all three can be in place at once before any
        // dialog runs.
        Answer(CampaignDialog::TemplateName, press_rules(CampaignDialog::RulesId));
        Answer(ChooseDialog::TemplateName, press_rules(ChooseDialog::RulesId));
        Answer(NewModemDialog::TemplateName, press_rules(NewModemDialog::RulesId));
        CampaignDialog campaign(nullptr, 0x42, Chooser());
        ChooseDialog choose(nullptr, 0x42, Chooser());
        NewModemDialog modem(nullptr, 0x42, Chooser());
        (void)RunModal(campaign);
        (void)RunModal(choose);
        (void)RunModal(modem);
        // Each dialog offered its own current rules to the chooser exactly once; a refusal leaves
        // 0x42 in place, a choice gives 0x3c8100.
        EXPECT_EQ(_given, (std::vector<int>{0x42, 0x42, 0x42}));
        EXPECT_EQ(campaign.Rules(), c.expected);
        EXPECT_EQ(choose.Rules(), c.expected);
        EXPECT_EQ(modem.Rules(), c.expected);
    }
}

TEST_F(SetupDialogs, KeyboardMovesAmongOneSidesRadiosAndTheSlider)
{
    Answer(ChooseDialog::TemplateName, [](QDialog &d) {
        // Key navigation follows the focus of the active window.
        QApplication::setActiveWindow(&d);
        auto *manual = static_cast<QRadioButton *>(FindControl(&d, ChooseDialog::UnionManualId));
        manual->setFocus();
        QTest::keyClick(manual, Qt::Key_Down);
        // The first Down moved the focus to the next radio, so the second key goes to whichever
        // widget holds it now. Two steps from the manual radio end on mode 2.
        QTest::keyClick(d.focusWidget(), Qt::Key_Down);
        EXPECT_TRUE(IsControlChecked(&d, ChooseDialog::UnionManualId + 2));
        // The other side's choice stays.
        EXPECT_TRUE(IsControlChecked(&d, ChooseDialog::RebelManualId));
        auto *slider = static_cast<QSlider *>(FindControl(&d, ChooseDialog::SliderId));
        slider->setFocus();
        // One page step takes the slider from 100 to 110, which reads as an advantage of 100 - 110
        // = -10.
        QTest::keyClick(slider, Qt::Key_PageUp);
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        // The Return key has already accepted the dialog, so the result checked below comes from
        // the keyboard and not from this value.
        return 0;
    });
    ChooseDialog dialog(nullptr, 0, Chooser());
    EXPECT_EQ(RunModal(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.Mode(0), 2);
    EXPECT_EQ(dialog.Mode(1), 0);
    EXPECT_EQ(dialog.Advantage(), -10);
}

} // namespace
