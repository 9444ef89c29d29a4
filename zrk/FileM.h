#pragma once
// The new-battle setup dialogs of the file layer: who plays each side (the player, the computer
// as commander or in full), the fog of war, the advantage and the optional rules. Each reads its
// controls as it closes, however it closed, so its values can be read after the modal run.
// "Rules..." runs the optional-rules dialog through the chooser the layer hands in, so these
// dialogs do not depend on the settings layer that owns it.

#include "zrk/DisplayM.h"

#include <QDialog>

#include <array>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QRadioButton;
class QSlider;

// Runs the optional-rules dialog over the parent with the rules given; true, with the rules
// changed to the ones chosen, when the player pressed OK there.
using RulesChooser = std::function<bool(QWidget *parent, int &rules)>;

// The advantage slider: 0 to 200, a tick every 10, starting in the middle; the advantage is 100
// minus its position.
constexpr int AdvantageSliderMaximum = 200;
constexpr int AdvantageSliderTick = 10;
constexpr int AdvantageSliderStart = 100;
constexpr int AdvantageOf(int position)
{
    return 100 - position;
}

// What each setup dialog shares: Help (9) opening the manual, OK and Cancel, "Rules...".
class SetupDialog : public QDialog
{
public:
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int HelpId = 9;

    int Rules() const { return _rules; }
    // "Rules...": the chooser runs with the current rules; on OK they become its choice.
    void OnRules();
    void done(int result) override;

protected:
    SetupDialog(const char *template_name, const char *caption, QWidget *parent, int rules,
                RulesChooser chooser);
    // Reads the controls into the results; runs as the dialog closes.
    virtual void ReadControls() = 0;
    void AddButtons(int rules_id, int top);
    // Three or four radios in a group box, the first checked; ids from first_id on.
    void AddRadios(const char *title, const char *const *texts, int count, int first_id, int left,
                   int top, int width);
    QSlider *AddSlider(int id, int left, int top, int width);
    // The id of the checked radio among those ids; 0 for none.
    int CheckedId(int first_id, int count) const;

private:
    int _rules;
    RulesChooser _chooser;
};

class CampaignDialog : public SetupDialog
{
public:
    static constexpr const char *TemplateName = "CampaignDialog";
    static constexpr int ManualId = 102;
    static constexpr int CommanderId = 103;
    static constexpr int AutomaticId = 104;
    static constexpr int RulesId = 105;

    CampaignDialog(QWidget *parent, int rules, RulesChooser chooser);
    // 0 Manual, 1 Commander Control, 2 Automatic.
    int Mode() const { return _mode; }

protected:
    void ReadControls() override;

private:
    int _mode;
};

class ChooseDialog : public SetupDialog
{
public:
    static constexpr const char *TemplateName = "ChooseDialog";
    static constexpr int UnionManualId = 102; // then Commander Control, Automatic, with FOW
    static constexpr int RebelManualId = 107;
    static constexpr int SliderId = 111;
    static constexpr int RulesId = 112;

    ChooseDialog(QWidget *parent, int rules, RulesChooser chooser);
    // Per side: 0 Manual, 1 Commander Control, 2 Automatic (with or without fog of war).
    int Mode(int side) const { return _modes.at(static_cast<std::size_t>(side)); }
    bool Fog(int side) const { return _fog.at(static_cast<std::size_t>(side)); }
    int Advantage() const { return _advantage; }

protected:
    // Also marks each side the computer plays in `_isai`.
    void ReadControls() override;

private:
    std::array<int, 2> _modes;
    std::array<bool, 2> _fog;
    int _advantage;
};

class NewModemDialog : public SetupDialog
{
public:
    static constexpr const char *TemplateName = "NewModemDialog";
    static constexpr int UnionId = 101;
    static constexpr int RebelId = 102;
    static constexpr int FogId = 103;
    static constexpr int SliderId = 106;
    static constexpr int RulesId = 107;

    NewModemDialog(QWidget *parent, int rules, RulesChooser chooser);
    int Side() const { return _side; }
    bool Fog() const { return _fog; }
    int Advantage() const { return _advantage; }

protected:
    void ReadControls() override;

private:
    int _side;
    bool _fog;
    int _advantage;
};

class QListWidget;
class QLineEdit;
class QPlainTextEdit;

// The file chooser: a mode of play and either a scenario or a saved battle of that mode, with a
// preview of the file chosen. Delete removes only a listed saved battle, inside "Saves".
class FileSelDialog : public QDialog
{
public:
    static constexpr const char *TemplateName = "FileSelDialog";
    static constexpr const char *Caption = "File Selection Dialog";
    static constexpr const char *DeleteQuestion = "OK to delete selected file?";
    static constexpr int NewId = 101;
    static constexpr int ByNameId = 102;
    static constexpr int ByDateId = 103;
    static constexpr int NormalId = 104; // then host, caller, e-mail, hot-seat
    static constexpr int ListId = 109;
    static constexpr int TitleId = 110;
    static constexpr int DesignerId = 111;
    static constexpr int DescriptionId = 112;
    static constexpr int DeleteId = 113;
    static constexpr int TurnsId = 114;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int HelpId = 9;

    explicit FileSelDialog(QWidget *parent);

    // Scenarios rather than saved battles.
    bool IsNew() const { return _new; }
    // 0 normal, 1 host, 2 caller, 3 e-mail, 5 hot-seat.
    int Mode() const { return _mode; }
    // The list entry selected last, a file name without folder; empty for none.
    const QString &SelectedName() const { return _selected; }

    // The pattern the list shows, in the program's path form ("Scenarios\*.scn").
    static QString Pattern(bool scenarios, int mode);
    // The saved battles' extension of a mode; empty for the caller, who has no file.
    static const char *SavedExtension(int mode);

    void Fill();
    void Preview();
    void OnDelete();
    void OnKind();
    void OnMode();

private:
    QListWidget *_list;
    QLineEdit *_title;
    QLineEdit *_turns;
    QLineEdit *_designer;
    QPlainTextEdit *_description;
    bool _new;
    int _mode;
    QString _selected;
};

// The file layer of the main window: the File menu, the battle file of each multi-player mode,
// new battles from a scenario, saved battles reopened, and the start-up action the command line
// or the file chooser asked for.
class FileMenu : public DisplayMenu
{
public:
    FileMenu(const String &scenario, int start_mode, bool open_saved, bool campaign_game,
             int campaign_side, QWidget *parent = nullptr);
    ~FileMenu() override;

protected:
    String _scenario;
    int _start_mode;
    bool _open_saved;
};
