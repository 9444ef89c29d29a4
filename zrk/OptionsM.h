#pragma once
// The Settings menu: each item sets or flips one setting of the registry and shows its state with
// a check mark; "Optional Rules..." shows the rules of the battle in play and "Clear Settings..."
// puts every setting back to its default. Also the dialog of the 28 optional-rule bits, which the
// new-battle dialogs use to choose the rules of a new battle.

#include "zrk/Appl.h"

#include <QCheckBox>
#include <QDialog>
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <span>

class QEvent;
class QFont;
class QPushButton;

// What a Settings-menu command does with its setting.
enum class SettingCommandKind : int {
    Toggle,      // flips a bool setting
    Value,       // sets the value
    ToolBarNone, // "toolbartype" to 0, or back to the remembered type
    InitialView, // "initial" = value, then "last" = 0
    Rules,       // the optional rules dialog, read-only
    Clear,       // every setting back to its default
};

// One command of the Settings menu: id, menu text, setting and value.
struct SettingCommand
{
    int _id;
    const char *_text;
    const char *_key;
    int _value;
    SettingCommandKind _kind;
};

inline constexpr int OptionsRuleCommand = 1207;
inline constexpr int ClearSettingsCommand = 40002;
inline constexpr int HandDrawnMapCommand = 1114;
inline constexpr int ConfirmSpeedsCommand = 1625;
// The update handler's range: the Settings menu and the action-speed commands.
inline constexpr int FirstOptionsUpdate = 1101;
inline constexpr int LastOptionsUpdate = 1625;

// Every command of the Settings menu but the action speeds, ids ascending.
std::span<const SettingCommand> SettingCommands();
// The row of an id; null for an id the menu does not hold.
const SettingCommand *FindSettingCommand(int id);
// Sets any registered setting to the value through the change operation of its type; false when
// the key is not registered or the change is refused.
bool SetOptionValue(const char *key, int value);
// Carries out a command that changes settings (toggle, value, "None", initial view); false for
// the two dialog commands and for a refused change.
bool RunSettingCommand(const SettingCommand &command);
// The check mark of an id of the update range: set or clear, or none for an id whose mark this
// menu does not decide.
std::optional<bool> SettingCheck(int id);

// The optional rules of a battle: 23 check boxes, one for each bit a player may choose (the five
// rules always in force have none), with a tooltip describing the rule. Read-only, it only shows
// them. After the dialog has closed, the rule bits are the checked ones with the required ones.
class RuleDialog : public QDialog
{
public:
    static constexpr const char *TemplateName = "RuleDialog";
    static constexpr const char *CaptionText = "Optional Rules Dialog";
    static constexpr const char *RefusalText =
        "Optional rules can only be changed at the beginning of a scenario";
    static constexpr const char *RefusalCaption = "Optional Rule Dialog";
    static constexpr const char *HelpDocument = "zrk.pdf";
    static constexpr int OkId = 1;
    static constexpr int DefaultId = 2;
    static constexpr int HelpId = 9;
    static constexpr int FirstBoxId = 101;
    // The tooltips: at most this wide, and shown this long.
    static constexpr int TipWidth = 400;
    static constexpr int TipShowTime = 32767;

    // A box's caption; null for the bits that have no box.
    static const char *BoxCaption(int bit);
    // The tip's text broken into lines that each fit the width in that font; a word longer than
    // the width stands on a line of its own.
    static QString WrapTipText(const QString &text, const QFont &font, int width);

    RuleDialog(const char *template_name, QWidget *parent, int rules, bool read_only);

    // The rule bits: those given, and after the dialog closed, the chosen ones.
    int Rules() const { return _rules; }
    bool IsReadOnly() const { return _read_only; }
    // The box of bit i; null for a bit without one.
    QCheckBox *Box(int bit) const;
    // The tooltip text of a control; empty for one without a tip.
    QString TipText(const QWidget *control) const;

    // "Default": each box takes its bit of the default of "rules"; read-only, the refusal.
    void OnDefault();
    void OnHelp();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A check box that the user can toggle only when the dialog is not read-only; a click or
    // Space on a read-only box leaves it and shows the refusal.
    class RuleBox;

    void CreateControls();
    void OnBoxClicked();
    void ShowRefusal();

    bool _read_only;
    int _rules;
    std::array<RuleBox *, RuleBitCount> _boxes{};
    QPushButton *_ok;
};

// The layer of the main window above the frame: the Settings menu's commands and check marks,
// the optional rules of the battle in play, and "Clear Settings...". It keeps no state.
class OptionsMenu : public ApplWindow
{
public:
    static constexpr const char *ClearSettingsCaption = "Clear Settings";
    static constexpr const char *ClearSettingsText =
        "Are you sure? This will clear all of your existing settings and reset the saved "
        "position and sizes of all dialog windows.";

    OptionsMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~OptionsMenu() override;

    // A command of the table that changes a setting.
    void OnOptionsCommand(int id);
    // Check marks of 1101 to 1625, and "Hand-Drawn 3D Map" only with a hand-drawn picture.
    void OnUpdateOptions(CommandUi &update);
    // The rules of the battle in play, shown read-only; nothing is applied.
    void OnOptionsRule();
    // After a Yes: the dialogs' placements forgotten and every setting back to its default.
    void OnClearSettings();

    // Timer 9 of the frame: the movement sound's hold.
    void OnTimer(int id) override;

protected:
    // The end notice of a music piece, posted by the sound player.
    bool event(QEvent *event) override;
};
