// The new-battle setup dialogs: who plays each side, the fog of war, the advantage and the optional
// rules.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "zrk/DialogParts.h"
#include "zrk/FileM.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <utility>

namespace {

// Builds the setup dialogs from shared parts and turns their controls into plain values. Each
// derived constructor lays its groups out from the top down and calls AddButtons last, because
// that call fixes the dialog's size from where the buttons end. Closing the dialog goes through
// done, which has the derived class read its controls into fields before the base class finishes.
// The rules take a path of their own: OnRules hands them to the chooser given at construction.
// Positions are in dialog units, turned into pixels by MapDialogRect.
constexpr int DialogWidth = 240;
// The constructors add up this height to place what follows a group, so it must agree with the box
// height in AddRadios.
constexpr int RadioHeight = 12;

} // namespace

// ---------------------------------------------------------------------------------------------
// SetupDialog

SetupDialog::SetupDialog(const char *template_name, const char *caption, QWidget *parent, int rules,
                         RulesChooser chooser)
    : QDialog(parent)
    , _rules(rules)
    , _chooser(std::move(chooser))
{
    XC_TRACE(TraceConstructor);
    setObjectName(QString::fromLatin1(template_name));
    setWindowTitle(QString::fromLatin1(caption));
}

// The top is that of the "Rules..." button; the row with OK, Cancel and Help follows 8 units below
// it.
void SetupDialog::AddButtons(int rules_id, int top)
{
    QPushButton *rules = MakeDialogButton(*this, "Rules...", rules_id,
                                          {7, top, DialogButtonWidth, DialogButtonHeight});
    ConnectCommand(rules, &QPushButton::clicked, this, [this] { OnRules(); });
    const int buttons_top = top + DialogButtonHeight + 8;
    QPushButton *ok = MakeDialogButton(*this, "OK", OkId,
                                       {7, buttons_top, DialogButtonWidth, DialogButtonHeight});
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, this, [this] { accept(); });
    QPushButton *cancel = MakeDialogButton(
        *this, "Cancel", CancelId, {64, buttons_top, DialogButtonWidth, DialogButtonHeight});
    ConnectCommand(cancel, &QPushButton::clicked, this, [this] { reject(); });
    MakeHelpButton(
        *this, HelpId,
        {DialogWidth - 7 - DialogButtonWidth, buttons_top, DialogButtonWidth, DialogButtonHeight});
    // Leaves a margin of 7 units under the last row. Anything placed lower afterwards would be cut
    // off.
    setFixedSize(
        MapDialogRect(font(), {0, 0, DialogWidth, buttons_top + DialogButtonHeight + 7}).size());
}

// The radios get consecutive ids from first_id on, in the order of the texts. CheckedId and the
// ReadControls methods count on that order, so a text moved here changes the value read.
void SetupDialog::AddRadios(const char *title, const char *const *texts, int count, int first_id,
                            int left, int top, int width)
{
    auto *box = new QGroupBox(QString::fromLatin1(title), this);
    // 14 units for the title and frame plus 12 for each radio: four radios make a box 62 high.
    box->setGeometry(MapDialogRect(font(), {left, top, width, 14 + count * RadioHeight}));
    auto *layout = new QVBoxLayout(box);
    // Arrows move among the radios of one group only.
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < count; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(texts[i]), box);
        SetControlId(radio, first_id + i);
        group->addButton(radio);
        layout->addWidget(radio);
        // One radio is checked from the start, so a group has a choice even if the user touches
        // nothing.
        if (i == 0) radio->setChecked(true);
    }
}

// Takes 36 units of height with its captions and scale, and callers put the buttons 40 below its
// top. The scale runs from 100 over 0 to 100, with the even balance in the middle; the raw
// position becomes an advantage in ReadControls, through AdvantageOf.
QSlider *SetupDialog::AddSlider(int id, int left, int top, int width)
{
    auto *slider = new QSlider(Qt::Horizontal, this);
    SetControlId(slider, id);
    slider->setRange(0, AdvantageSliderMaximum);
    slider->setTickInterval(AdvantageSliderTick);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setPageStep(AdvantageSliderTick);
    slider->setValue(AdvantageSliderStart);
    slider->setGeometry(MapDialogRect(font(), {left, top + 10, width, 16}));
    MakeDialogLabel(*this, "Union", {left, top, 40, 8});
    MakeDialogLabel(*this, "Rebel", {left + width - 40, top, 40, 8})->setAlignment(Qt::AlignRight);
    MakeDialogLabel(*this, "100", {left, top + 28, 20, 8});
    MakeDialogLabel(*this, "0", {left + width / 2 - 5, top + 28, 10, 8})
        ->setAlignment(Qt::AlignCenter);
    MakeDialogLabel(*this, "100", {left + width - 20, top + 28, 20, 8})
        ->setAlignment(Qt::AlignRight);
    return slider;
}

// Gives 0 when no radio of the range is checked, so callers must handle that before subtracting
// the first id.
int SetupDialog::CheckedId(int first_id, int count) const
{
    for (int id = first_id; id < first_id + count; ++id)
        if (IsControlChecked(this, id)) return id;
    return 0;
}

void SetupDialog::OnRules()
{
    XC_TRACE(TraceLevel);
    if (!_chooser) return;
    // The chooser works on a copy, so its changes are dropped when it returns false. Accepted
    // rules are stored at once, not when this dialog closes.
    int rules = _rules;
    if (_chooser(this, rules)) _rules = rules;
}

void SetupDialog::done(int result)
{
    // Accepting and rejecting both come through here, so the fields are filled after a cancel too,
    // and callers have to look at the result.
    ReadControls();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// CampaignDialog

CampaignDialog::CampaignDialog(QWidget *parent, int rules, RulesChooser chooser)
    : SetupDialog(TemplateName, "Campaign Dialog", parent, rules, std::move(chooser))
    , _mode(0)
{
    static constexpr const char *Texts[] = {"Manual", "Commander Control", "Automatic"};
    AddRadios("", Texts, 3, ManualId, 7, 7, DialogWidth - 14);
    // The box starts at 7 and is 14 + 36 high; with a gap of 6 the buttons start at 63.
    AddButtons(RulesId, 7 + 14 + 3 * RadioHeight + 6);
}

void CampaignDialog::ReadControls()
{
    const int id = CheckedId(ManualId, 3);
    // The mode is the radio's position: 0, 1 or 2 in the order of the texts.
    _mode = id == 0 ? 0 : id - ManualId;
}

// ---------------------------------------------------------------------------------------------
// ChooseDialog

ChooseDialog::ChooseDialog(QWidget *parent, int rules, RulesChooser chooser)
    : SetupDialog(TemplateName, "A/I Selection Dialog", parent, rules, std::move(chooser))
    , _modes{0, 0}
    , _fog{false, false}
    , _advantage(0)
{
    static constexpr const char *Texts[] = {"Manual", "Commander Control", "Automatic",
                                            "Automatic with FOW"};
    // Three margins of 7 are taken off the width: (240 - 21) / 2 gives 109, so the second box runs
    // from 123 to 232.
    const int half = (DialogWidth - 21) / 2;
    AddRadios("Union", Texts, 4, UnionManualId, 7, 7, half);
    AddRadios("Rebel", Texts, 4, RebelManualId, 14 + half, 7, half);
    const int slider_top = 7 + 14 + 4 * RadioHeight + 6;
    AddSlider(SliderId, 7, slider_top, DialogWidth - 14);
    AddButtons(RulesId, slider_top + 40);
}

void ChooseDialog::ReadControls()
{
    for (int side = 0; side < 2; ++side) {
        const int first = side == 0 ? UnionManualId : RebelManualId;
        // With no radio checked, 0 - first is negative and is raised to 0, the manual choice.
        const int choice = std::max(CheckedId(first, 4) - first, 0);
        const auto s = static_cast<std::size_t>(side);
        // Automatic with and without fog of war are the same mode.
        _modes[s] = std::min(choice, 2);
        // The fourth radio, choice 3, is stored as mode 2 with fog, while choice 2 is mode 2
        // without it. Every choice but manual sets _isai.
        _fog[s] = choice == 3;
        _isai[s] = choice != 0;
    }
    // The cast is unchecked and relies on AddSlider having made the control with this id.
    const auto *slider = static_cast<const QSlider *>(FindControl(this, SliderId));
    _advantage = AdvantageOf(slider->value());
}

// ---------------------------------------------------------------------------------------------
// NewModemDialog

NewModemDialog::NewModemDialog(QWidget *parent, int rules, RulesChooser chooser)
    : SetupDialog(TemplateName, "New Scenario Dialog", parent, rules, std::move(chooser))
    , _side(0)
    , _fog(false)
    , _advantage(0)
{
    static constexpr const char *Texts[] = {"Union", "Rebel"};
    AddRadios("Local Side", Texts, 2, UnionId, 7, 7, DialogWidth - 14);
    // The stacked heights give 7 + 14 + 24 + 4 = 49 for the check box, 63 for the slider and 103
    // for the buttons.
    const int fog_top = 7 + 14 + 2 * RadioHeight + 4;
    auto *fog = new QCheckBox(QStringLiteral("Fog-of-War"), this);
    SetControlId(fog, FogId);
    fog->setGeometry(MapDialogRect(font(), {7, fog_top, 100, 10}));
    const int slider_top = fog_top + 14;
    AddSlider(SliderId, 7, slider_top, DialogWidth - 14);
    AddButtons(RulesId, slider_top + 40);
}

void NewModemDialog::ReadControls()
{
    // Side 0 is Union; anything else counts as Rebel, side 1.
    _side = IsControlChecked(this, UnionId) ? 0 : 1;
    _fog = IsControlChecked(this, FogId);
    const auto *slider = static_cast<const QSlider *>(FindControl(this, SliderId));
    _advantage = AdvantageOf(slider->value());
}
