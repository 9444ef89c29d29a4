// The Settings menu of the main window, and the dialog of the optional rules.

#include "zrk/OptionsM.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "common/platform/PostedMessage.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "common/vulm/lib/Scroller.h"
#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "zrk/ApplToolBar.h"
#include "zrk/DialogParts.h"
#include "zrk/Resources.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPushButton>
#include <QStringList>
#include <QToolTip>

#include <algorithm>

namespace {

using SettingKind = SettingCommandKind;

// The Settings menu's commands, ids ascending.
constexpr SettingCommand SettingCommandRows[] = {
    {1101, "Introduction", "intro", 0, SettingKind::Toggle},
    {1102, "Prompt for Scenario", "prompt", 0, SettingKind::Toggle},
    {1103, "Beep on Error", "beep", 0, SettingKind::Toggle},
    {1104, "Blink Hot Spot", "blink", 0, SettingKind::Toggle},
    {1105, "Smooth Scroll", "smooth", 0, SettingKind::Toggle},
    {1107, "Scroll Bar", "scrollingtype", 0, SettingKind::Value},
    {1108, "Window Edge", "scrollingtype", 1, SettingKind::Value},
    {1109, "Screen Edge", "scrollingtype", 2, SettingKind::Value},
    {1110, "Mouse Wheel Zoom", "wheel", 0, SettingKind::Toggle},
    {1111, "Sound Effects", "sound", 0, SettingKind::Toggle},
    {1112, "Background Music", "music", 0, SettingKind::Toggle},
    {1113, "Hex Outlines", "outlines", 0, SettingKind::Toggle},
    {1114, "Hand-Drawn 3D Map", "handdrawn3Dmap", 0, SettingKind::Toggle},
    {1115, "Hex Shading", "hexhighlighttype", 0, SettingKind::Value},
    {1116, "Hex Outline", "hexhighlighttype", 1, SettingKind::Value},
    {1117, "Light", "contourscolor", 0, SettingKind::Value},
    {1118, "Medium", "contourscolor", 1, SettingKind::Value},
    {1119, "Dark", "contourscolor", 2, SettingKind::Value},
    {1120, "Green", "contourscolor", 3, SettingKind::Value},
    {1121, "1", "contourswidth", 1, SettingKind::Value},
    {1122, "2", "contourswidth", 2, SettingKind::Value},
    {1123, "3", "contourswidth", 3, SettingKind::Value},
    {1124, "Auto Save", "save", 0, SettingKind::Toggle},
    {1125, "Static All", "toolbarcategory", -1, SettingKind::Value},
    {1126, "All", "toolbarcategory", 0, SettingKind::Value},
    {1127, "Unit", "toolbarcategory", 1, SettingKind::Value},
    {1128, "Combat", "toolbarcategory", 2, SettingKind::Value},
    {1129, "Report", "toolbarcategory", 4, SettingKind::Value},
    {1130, "Map", "toolbarcategory", 5, SettingKind::Value},
    {1131, "Highlight", "toolbarcategory", 6, SettingKind::Value},
    {1132, "None", "toolbartype", 0, SettingKind::ToolBarNone},
    {1133, "Small", "toolbartype", 3, SettingKind::Value},
    {1134, "Medium", "toolbartype", 4, SettingKind::Value},
    {1135, "Large", "toolbartype", 5, SettingKind::Value},
    {1136, "Small", "cursorsize", 0, SettingKind::Value},
    {1137, "Standard", "cursorsize", 1, SettingKind::Value},
    {1138, "Large", "cursorsize", 2, SettingKind::Value},
    {1139, "Alternative Unit Symbols", "unitsymbols", 0, SettingKind::Toggle},
    {1140, "Alternative Highlight Color", "highlight", 0, SettingKind::Toggle},
    {1141, "PBEM Encryption", "encrypt", 0, SettingKind::Toggle},
    {1142, "Alternative Scrolling", "altscroll", 0, SettingKind::Toggle},
    {1143, "Alternative Labels", "altlabels", 0, SettingKind::Toggle},
    {1144, "Ask Before Advancing", "ask", 0, SettingKind::Toggle},
    {1145, "On Map Results", "onmap", 0, SettingKind::Toggle},
    {1146, "Color", "unitboxescolor", 1, SettingKind::Value},
    {1147, "No Color", "unitboxescolor", 0, SettingKind::Value},
    {1201, "Last View", "last", 1, SettingKind::Value},
    {1202, "2D Extreme Zoom-Out View", "initial", 0, SettingKind::InitialView},
    {1203, "2D Zoom-Out View", "initial", 1, SettingKind::InitialView},
    {1204, "2D Normal View", "initial", 2, SettingKind::InitialView},
    {1205, "3D Zoom-Out View", "initial", 3, SettingKind::InitialView},
    {1206, "3D Normal View", "initial", 4, SettingKind::InitialView},
    {1207, "Optional Rules...", nullptr, 0, SettingKind::Rules},
    {1301, "Left", "info", 0, SettingKind::Value},
    {1302, "Right", "info", 1, SettingKind::Value},
    {1303, "Top", "info", 2, SettingKind::Value},
    {1304, "Bottom", "info", 3, SettingKind::Value},
    {40002, "Clear Settings...", nullptr, 0, SettingKind::Clear},
};

// Compares each id with the one before it, starting at the second row. The test is >=, so an equal
// pair fails just like a falling one: 1105 followed by 1105 would return false.
constexpr bool CommandIdsAscend()
{
    for (std::size_t i = 1; i < std::size(SettingCommandRows); ++i)
        if (SettingCommandRows[i - 1]._id >= SettingCommandRows[i]._id) return false;
    return true;
}
// FindSettingCommand searches this table by halving it, so a row inserted out of order could
// become unfindable. The check turns that into a failed build.
static_assert(CommandIdsAscend(), "the Settings menu's ids ascend, each once");

// The rule dialog's template, in dialog units: three columns of boxes, the buttons below.
constexpr QRect DialogRect(0, 0, 457, 154);
constexpr int BoxLeft = 7;
constexpr int BoxTop = 7;
// Column step and box width leave a gap of 5 units. The third column starts at 7 + 2 * 150 = 307
// and ends at 452, inside the dialog's width of 457.
constexpr int SettingsColumnWidth = 150;
constexpr int BoxWidth = 145;
constexpr int BoxHeight = 10;
constexpr int RowHeight = 14;
// With eight rows the last box starts at 7 + 7 * 14 = 105 and ends at 115, above the buttons at
// 133. More rows per column would need the buttons and the dialog's height moved too.
constexpr int BoxesPerColumn = 8;
constexpr int SettingsButtonTop = 133;
constexpr int SettingsButtonGap = 6;
constexpr int ButtonsRight = 450;

constexpr const char *DefaultText = "Default";
constexpr const char *HelpText = "Help";

// The boxes' captions by bit; null for the rules always in force.
constexpr std::array<const char *, RuleBitCount> BoxCaptions = {
    "Optional Fire Results",
    "Optional Melee Results",
    "Quality Fire Modifiers",
    "Higher Fatigue Recovery Rates",
    "Victory Points for Leader Casualties",
    "Rout Limiting",
    "Quality Melee Modifiers",
    "Isolation Rules",
    "Manual Defensive Fire",
    "Partial Retreats",
    "Automated Defensive Fire",
    "Flank Morale Modifier",
    "Weak Zone-Of-Control",
    "Full Melee Defensive Fire",
    "Density Fire Modifier",
    nullptr,
    "Night Movement Fatigue",
    "Artillery Capture",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Optional Melee Resolution",
    "Proportional Opportunity Fire",
    "Alternate Fixed Unit Release",
    "Mixed Organization Penalty",
    "Extreme Fog of War",
    "Limited Artillery Unlimber",
};
// The mask holds bit 15 and bits 18 to 21 (0xf << 18), the null captions above. A required rule
// outside it would have a box whose state could not matter, since RuleDialog::done sets the
// required bits whatever the boxes show.
static_assert((RequiredRules & ((1 << 15) | (0xf << 18))) == RequiredRules,
              "the required rules are exactly those without a box");

// Tests one bit by its number, not by its mask: for rules 5, bit 2 gives 5 & 4, so true, and bit 1
// gives 5 & 2, so false.
bool HasBit(int rules, int bit)
{
    return (rules & (1 << bit)) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The command table

std::span<const SettingCommand> SettingCommands()
{
    return SettingCommandRows;
}

// Binary search over the ascending ids. The result points into the constant table, so it stays
// valid for the whole run and the caller does not own it.
const SettingCommand *FindSettingCommand(int id)
{
    const auto found =
        std::lower_bound(std::begin(SettingCommandRows), std::end(SettingCommandRows), id,
                         [](const SettingCommand &row, int v) { return row._id < v; });
    // lower_bound yields the first row whose id is not below the one asked for, which need not be
    // a match: 1106 lands on the row of 1107. Hence the second comparison, after the test for the
    // end.
    if (found == std::end(SettingCommandRows) || found->_id != id) return nullptr;
    return &*found;
}

// The table stores its values as plain int, while SetOption is chosen by type. The kind registered
// for the key decides which type the value is converted to, so a new OptionKind needs a case here
// before menu rows can set it.
bool SetOptionValue(const char *key, int value)
{
    const OptionDefaultEntry *entry = FindOptionDefault(key);
    if (entry == nullptr) {
        ReportMissingOption(key);
        return false;
    }
    switch (entry->_kind) {
    case OptionKind::Bool:
        // Any nonzero value counts as true, so 1 and 4 set a Bool setting alike.
        return SetOption<bool>(key, value != 0);
    case OptionKind::Int:
        return SetOption<int>(key, value);
    case OptionKind::Unsigned:
        return SetOption<unsigned>(key, static_cast<unsigned>(value));
    case OptionKind::ScrollingType:
        return SetOption<ScrollingTypeValue>(key, static_cast<ScrollingTypeValue>(value));
    case OptionKind::ToolBarType:
        return SetOption<ToolBarTypeValue>(key, static_cast<ToolBarTypeValue>(value));
    case OptionKind::ToolBarCategory:
        return SetOption<ToolBarCategoryValue>(key, static_cast<ToolBarCategoryValue>(value));
    case OptionKind::CursorSize:
        return SetOption<CursorSizeValue>(key, static_cast<CursorSizeValue>(value));
    case OptionKind::HexHighlight:
        return SetOption<HexHighlightValue>(key, static_cast<HexHighlightValue>(value));
    case OptionKind::Zoom:
        return SetOption<ZoomLevel>(key, static_cast<ZoomLevel>(value));
    case OptionKind::HexInfo:
        return SetOption<HexInfoPosition>(key, static_cast<HexInfoPosition>(value));
    }
    // Reached only when the kind matches no case; nothing has been set then. Leaving out a default
    // label lets compilers that check enum switches point out a missing kind.
    return false;
}

bool RunSettingCommand(const SettingCommand &command)
{
    XC_TRACE(TraceLevel);
    switch (command._kind) {
    case SettingKind::Toggle:
        return ToggleOption(command._key);
    case SettingKind::Value:
        return SetOptionValue(command._key, command._value);
    case SettingKind::ToolBarNone:
        // ToggleNoToolBar's outcome is not passed on, so this command reports success in every
        // case. The row's value 0 is not used here, but SettingCheck compares against it for the
        // check mark.
        ToggleNoToolBar();
        return true;
    case SettingKind::InitialView:
        // "last" is cleared only after the view was accepted, so a refused view leaves the
        // start-up choice as it was. For 1204, "initial" becomes 2 and "last" false, which moves
        // the check mark from "Last View" to "2D Normal View".
        if (!SetOptionValue(command._key, command._value)) return false;
        return SetOption<bool>("last", false);
    case SettingKind::Rules:
    case SettingKind::Clear:
        // These two need a window to open their dialogs, so OptionsMenu binds them to handlers of
        // its own and they do not come through here from the menu.
        return false;
    }
    return false;
}

std::optional<bool> SettingCheck(int id)
{
    // The action-speed id has no row in the table, so it must be answered before the lookup, which
    // would return null for it.
    if (id == ConfirmSpeedsCommand) return IsOptionSet("confirmspeeds");
    const SettingCommand *command = FindSettingCommand(id);
    if (command == nullptr) return std::nullopt;
    switch (command->_kind) {
    case SettingKind::Toggle:
        return OptionValue(command->_key) != 0;
    case SettingKind::Value:
    case SettingKind::ToolBarNone:
        // Keys of these rows must be registered, because the entry is used without a null test.
        // For a Bool setting both sides are reduced to true or false first, so a row with value 1
        // is marked for any nonzero stored value.
        if (FindOptionDefault(command->_key)->_kind == OptionKind::Bool)
            return (OptionValue(command->_key) != 0) == (command->_value != 0);
        // Rows sharing a key act as a radio group through this comparison: a stored
        // "contourscolor" of 2 marks "Dark" (1119) and leaves 1117, 1118 and 1120 clear.
        return OptionValue(command->_key) == command->_value;
    case SettingKind::InitialView:
        // While "last" is set, no initial view is marked even though "initial" still holds one;
        // the mark then belongs to "Last View" alone.
        return OptionValue("last") == 0 && OptionValue(command->_key) == command->_value;
    case SettingKind::Rules:
    case SettingKind::Clear:
        return std::nullopt;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// RuleDialog

class RuleDialog::RuleBox : public QCheckBox
{
public:
    RuleBox(const QString &text, QWidget *parent)
        : QCheckBox(text, parent)
    {}

    // A plain check box: the user's click does not change it; the dialog answers the click.
    void SetPlain(bool plain) { _plain = plain; }
    void SetTip(const QString &tip) { _tip = tip; }
    const QString &Tip() const { return _tip; }

protected:
    // Qt calls this on a user's click, before it emits clicked. Skipping the base call keeps the
    // mark as it is, yet clicked still follows and lets the dialog show its refusal. setChecked
    // does not pass through here, so code can still fill a plain box.
    void nextCheckState() override
    {
        if (!_plain) QCheckBox::nextCheckState();
    }

private:
    bool _plain = false;
    QString _tip;
};

// Null has two causes, a bit outside 0 to 27 and a bit without a caption such as 15.
// CreateControls relies on the null to skip a bit.
const char *RuleDialog::BoxCaption(int bit)
{
    if (bit < 0 || bit >= RuleBitCount) return nullptr;
    return BoxCaptions[static_cast<std::size_t>(bit)];
}

// Fills lines greedily. With characters one unit wide and a width of 6, "aa bbb cc" gives "aa bbb"
// (exactly 6, still accepted) and then "cc". Runs of spaces shrink to one, and text that is empty
// or only spaces gives an empty string.
QString RuleDialog::WrapTipText(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (const QString &word : words) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // An empty line takes its word without measuring. Otherwise a word wider than the limit
        // would push an empty line out ahead of itself.
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            line = longer;
            continue;
        }
        lines.append(line);
        line = word;
    }
    // The loop stores a line only when the next word overflows it, so the last line is still
    // pending here.
    if (!line.isEmpty()) lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

// The flag and the rules are set before CreateControls runs, because it reads both to fill the
// boxes. A null template name falls back to TemplateName as the object name.
RuleDialog::RuleDialog(const char *template_name, QWidget *parent, int rules, bool read_only)
    : QDialog(parent)
    , _read_only(read_only)
    , _rules(rules)
    , _ok(nullptr)
{
    XC_TRACE(TraceConstructor);
    setObjectName(QString::fromUtf8(template_name != nullptr ? template_name : TemplateName));
    CreateControls();
}

void RuleDialog::CreateControls()
{
    const QFont &units = font();
    setWindowTitle(QString::fromLatin1(CaptionText));
    setFixedSize(MapDialogRect(units, DialogRect).size());

    // Counts the boxes made, not the bits, so skipped bits leave no holes in the grid. Bit 16 is
    // place 15, at column 15 / 8 = 1 and row 15 % 8 = 7; bit 17 is place 16 and opens column 2 at
    // row 0.
    int place = 0;
    for (int bit = 0; bit < RuleBitCount; ++bit) {
        const char *caption = BoxCaption(bit);
        if (caption == nullptr) continue;
        auto *box = new RuleBox(QString::fromLatin1(caption), this);
        // The id follows the bit and not the place: bit 16 has id 117 although it is the sixteenth
        // box. Ids therefore do not shift when another bit gains or loses its caption.
        SetControlId(box, FirstBoxId + bit);
        const int column = place / BoxesPerColumn;
        const int row = place % BoxesPerColumn;
        box->setGeometry(
            MapDialogRect(units, QRect(BoxLeft + column * SettingsColumnWidth,
                                       BoxTop + row * RowHeight, BoxWidth, BoxHeight)));
        box->setChecked(HasBit(_rules, bit));
        box->SetPlain(_read_only);
        box->SetTip(LoadResourceString(RuleTextIds[static_cast<std::size_t>(bit)]._text_id));
        // Brings the box's tooltip events to eventFilter, which wraps and shows the text.
        box->installEventFilter(this);
        // clicked and not toggled: setChecked emits only the latter, so filling the boxes from
        // code cannot raise the refusal.
        connect(box, &QCheckBox::clicked, this, [this] { OnBoxClicked(); });
        // Bits without a box keep the null from the array's initializer; Box, TipText and done
        // depend on that.
        _boxes[static_cast<std::size_t>(bit)] = box;
        ++place;
    }

    // OK, Default and Help from the right, OK the default button so that Enter closes with it.
    const auto button_rect = [](int from_right) {
        // Position 0 is the rightmost button, Help, whose right edge lies at 450; Default is 1 and
        // OK is 2. If a button were 50 units wide, the left edges would be 400, 344 and 288.
        return QRect(ButtonsRight - (from_right + 1) * DialogButtonWidth -
                         from_right * SettingsButtonGap,
                     SettingsButtonTop, DialogButtonWidth, DialogButtonHeight);
    };
    _ok = new QPushButton(QString::fromLatin1(OkText), this);
    SetControlId(_ok, OkId);
    _ok->setGeometry(MapDialogRect(units, button_rect(2)));
    _ok->setDefault(true);
    ConnectCommand(_ok, &QPushButton::clicked, this, [this] { accept(); });

    auto *reset = new QPushButton(QString::fromLatin1(DefaultText), this);
    SetControlId(reset, DefaultId);
    // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
    // would take Enter away from OK. Help is switched off below for the same reason.
    reset->setAutoDefault(false);
    reset->setGeometry(MapDialogRect(units, button_rect(1)));
    ConnectCommand(reset, &QPushButton::clicked, this, [this] { OnDefault(); });

    auto *help = new QPushButton(QString::fromLatin1(HelpText), this);
    SetControlId(help, HelpId);
    help->setAutoDefault(false);
    help->setGeometry(MapDialogRect(units, button_rect(0)));
    ConnectCommand(help, &QPushButton::clicked, this, [this] { OnHelp(); });
}

QCheckBox *RuleDialog::Box(int bit) const
{
    if (bit < 0 || bit >= RuleBitCount) return nullptr;
    return _boxes[static_cast<std::size_t>(bit)];
}

// Matches by address against the boxes. Empty slots are skipped first, so a null control finds
// nothing and gets the empty string.
QString RuleDialog::TipText(const QWidget *control) const
{
    for (const RuleBox *box : _boxes)
        if (box != nullptr && box == control) return box->Tip();
    return {};
}

void RuleDialog::ShowRefusal()
{
    (void)MessageBoxX(RefusalText, RefusalCaption, MB_OK);
}

void RuleDialog::OnBoxClicked()
{
    if (_read_only) ShowRefusal();
}

void RuleDialog::OnDefault()
{
    XC_TRACE(TraceLevel);
    // The read-only test is needed here because setChecked gets past a plain box, which only holds
    // back the user's own clicks.
    if (_read_only) {
        ShowRefusal();
        return;
    }
    // The table's default, whatever the profile holds now.
    const int rules = OptionDefault("rules");
    // Bits without a box are passed over, even if the default has them set; done puts the required
    // ones back.
    for (int bit = 0; bit < RuleBitCount; ++bit)
        if (QCheckBox *box = Box(bit)) box->setChecked(HasBit(rules, bit));
}

void RuleDialog::OnHelp()
{
    PdfHelp(HelpDocument);
}

// OK, Esc and closing the window all end here, as QDialog's accept and reject both call done. The
// boxes are read whatever the result, so a caller that wants to drop a cancelled choice must look
// at the result and not just at Rules().
void RuleDialog::done(int result)
{
    // Starts from the required bits and not from the old rules, so a given bit that has no box and
    // is not required is dropped. With only boxes 0 and 2 checked the outcome is RequiredRules | 1
    // | 4.
    int rules = RequiredRules;
    for (int bit = 0; bit < RuleBitCount; ++bit) {
        const QCheckBox *box = Box(bit);
        if (box != nullptr && box->isChecked()) rules |= 1 << bit;
    }
    // Stored before the base call, which emits finished and accepted or rejected; a slot on those
    // signals already reads the new rules.
    _rules = rules;
    QDialog::done(result);
}

bool RuleDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The cast gives null for an object that is not a widget, and TipText answers that with an
        // empty string. A non-empty tip means the object is one of the boxes, which is what
        // permits the static_cast below.
        const QString tip = TipText(qobject_cast<QWidget *>(watched));
        if (!tip.isEmpty()) {
            const auto *help = static_cast<QHelpEvent *>(event);
            auto *control = static_cast<QWidget *>(watched);
            QToolTip::showText(help->globalPos(), WrapTipText(tip, QToolTip::font(), TipWidth),
                               control, QRect(), TipShowTime);
            // Reports the event as handled, so the box's own tooltip processing does not run after
            // it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// OptionsMenu

OptionsMenu::OptionsMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : ApplWindow(campaign_game, campaign_side, parent)
{
    XC_TRACE(TraceConstructor);
    CommandTable &table = _commands.AddLayer("OptionsMenu");
    for (const SettingCommand &command : SettingCommands()) {
        // Only the two dialog commands get a handler of their own. The four kinds that change a
        // setting share OnOptionsCommand, which finds the row again by its id; a new kind must be
        // added here or its command has no handler.
        switch (command._kind) {
        case SettingKind::Rules:
            table.On(command._id, this, &OptionsMenu::OnOptionsRule);
            break;
        case SettingKind::Clear:
            table.On(command._id, this, &OptionsMenu::OnClearSettings);
            break;
        case SettingKind::Toggle:
        case SettingKind::Value:
        case SettingKind::ToolBarNone:
        case SettingKind::InitialView:
            table.OnCommand(command._id, [this, id = command._id] { OnOptionsCommand(id); });
            break;
        }
    }
    // The range also covers ids without a row, such as 1106; SettingCheck gives no answer for
    // those and their marks stay untouched. "Clear Settings..." at 40002 lies outside it.
    table.OnUpdateRange(FirstOptionsUpdate, LastOptionsUpdate,
                        [this](CommandUi &update) { OnUpdateOptions(update); });
}

OptionsMenu::~OptionsMenu()
{
    XC_TRACE(TraceConstructor);
}

void OptionsMenu::OnOptionsCommand(int id)
{
    XC_TRACE(TraceLevel);
    // The result is dropped: after a refused change the setting is as before, and the next update
    // draws the check mark from the stored value again.
    if (const SettingCommand *command = FindSettingCommand(id)) (void)RunSettingCommand(*command);
}

void OptionsMenu::OnUpdateOptions(CommandUi &update)
{
    if (const std::optional<bool> check = SettingCheck(update._id)) update.SetCheck(*check);
    // Separate from the check mark: the item can be checked and disabled at once. Without a draw
    // object it is disabled too.
    if (update._id == HandDrawnMapCommand) update.Enable(_draw != nullptr && _draw->HasPredrawn());
}

void OptionsMenu::OnOptionsRule()
{
    XC_TRACE(TraceLevel);
    // Kept in a local so that the pause and the resume around the modal dialog go together; with
    // another scrolling type neither call is made.
    const bool pause = _scrolling_type == static_cast<int>(ScrollingTypeValue::WindowEdge);
    if (pause) XCScroller::PauseAutoScroll(true);
    // Passes the battle's current bits with read_only true. Rules() is not read afterwards, so the
    // engine's options stay as they are.
    RuleDialog dialog(RuleDialog::TemplateName, this, _engine->_options, true);
    (void)RunModal(dialog);
    if (pause) XCScroller::PauseAutoScroll(false);
}

void OptionsMenu::OnClearSettings()
{
    XC_TRACE(TraceLevel);
    // MB_DEFBUTTON2 makes No the default button, so a hasty Enter clears nothing. Any answer other
    // than Yes leaves before the first change.
    if (MessageBoxX(ClearSettingsText, ClearSettingsCaption, MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    CSmartDialog::ClearAllPreferences();
    ResetOptionsToDefaults();
}

void OptionsMenu::OnTimer(int id)
{
    if (id == MovementSoundTimer) {
        OnMovementSoundTimer();
        return;
    }
    // Other timers belong to the frame; without this call they would stop having an effect.
    ApplWindow::OnTimer(id);
}

bool OptionsMenu::event(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MusicNotifyMessage)) {
        // The cast depends on events of this type being posted as PostedMessage objects; the event
        // type alone is checked.
        const auto *message = static_cast<PostedMessage *>(event);
        OnMciNotify(message->WParam(), message->LParam());
        return true;
    }
    // Everything else must reach the base class, which handles the window's ordinary events such
    // as painting and input.
    return ApplWindow::event(event);
}
