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
    // The File menu.
    static constexpr int NewCommand = 101;
    static constexpr int OpenCommand = 102;
    static constexpr int SaveCommand = 103;
    static constexpr int SaveAsCommand = 104;
    static constexpr int SelectionCommand = 105;
    static constexpr int SnapshotCommand = 106;
    static constexpr int ReplayCommand = 107;
    static constexpr int ExitCommand = 108;
    // The file dialogs' option flags: an open dialog's file must exist, a save dialog confirms
    // overwriting; neither changes the working folder or offers the read-only box.
    static constexpr int OpenFlags = 4108;
    static constexpr int SaveFlags = 14;
    static constexpr const char *CampaignExtension = ".btc";
    static constexpr const char *ReadErrorText = "Error reading battle file";
    static constexpr const char *ReadErrorCaption = "Incorrect password (else file read error)";
    static constexpr const char *WaitingForCaller = "Waiting for connection from Modem Caller";
    static constexpr const char *NewScenarioCaption = "New Scenario Message";
    static constexpr const char *HotSeatCaption = "Hot-Seat Play";
    static constexpr const char *KeyReceivedText = "New encryption key has been received";
    static constexpr const char *KeyReceivedCaption = "Modem Message";
    static constexpr const char *ReplayRefusal = "Cannot replay while using Special modes";
    static constexpr const char *ReplayErrorCaption = "Replay Error";
    static constexpr const char *SnapshotRefusal = "Replay has to be finished first";
    static constexpr const char *SnapshotErrorCaption = "Snapshot Error";
    // The required rules every new battle gets on top of those chosen.
    static constexpr int NewBattleRules = 0x3c8000;

    FileMenu(const String &filename, int start_mode, bool open_saved, bool campaign_game,
             int campaign_side, QWidget *parent = nullptr);
    ~FileMenu() override;

    // ---- the File menu
    void OnFileNew();
    void OnFileOpen();
    void OnSave();
    void OnSaveAs();
    void OnFileSelection();
    void OnSnapshot();
    void OnReplay();

    // ---- the frame window's file operations
    bool CanClose() override;
    void OnFileSave() override;
    void OnFileSaveAs() override;
    void NewData() override;
    bool ReadData(std::istream &in, const char *path) override;
    bool WriteData(std::ostream &out) override;
    void GetOpenFileSpec(XCData &data) override;
    void GetSaveFileSpec(XCData &data) override;

    // ---- the chain's operations
    bool Startup() override;
    bool AdvanceNext(bool confirm) override;
    bool CheckStartup() override;
    void SignalKey() override;
    // The engine emptied: the window holds no battle until one is made or read.
    void Reset() override;
    // Hides every modeless window of the layers above; the main window supplies it.
    virtual void HideAllModeless();

    // ---- battles
    // A new battle from the scenario (a name in "Scenarios", or a path); false when it did not
    // start, and then the window holds the battle it held before, or none.
    bool NewScenario(const char *name);
    // Reopens a saved battle (a name in "Saves", or a path); false when it was not read, and
    // then the battle of before is still there.
    bool OldBattle(const char *name);
    // The file chooser: true on OK, with the start mode, the open-saved flag and the file name
    // taken from it.
    bool FileSelection();
    // Who plays each side of a new battle, the fog of war, the advantage and the rules; the last
    // two are also read.
    void NewAIFOWSettings(int modes[2], bool fogs[2], int &advantage, int &rules);

    // The battle file of a multi-player mode: proposed name in "Saves", filter, extension, binary.
    static void FillFileSpec(int mode, XCData &data);
    // The name without a leading "Scenarios" folder (either separator).
    static String WithoutScenariosFolder(const char *name);
    // The name as a file of "Saves": kept when it begins with that folder, else put into it.
    static String InSavesFolder(const char *name);

    const String &StartFileName() const { return _filename; }
    int StartMode() const { return _start_mode; }
    bool OpenSaved() const { return _open_saved; }
    bool PendingHostStart() const { return _pending_host_start; }

protected:
    // The actions of the multi-player layer the start-up and the file chooser run: the mode's
    // start (host, caller, e-mail, hot-seat), leaving the current mode (false when the player
    // refused) and a replay of a recorded battle.
    virtual void StartModeAction(int mode);
    virtual bool LeaveMode();
    virtual void StartReplay(const char *path);
    // Runs the optional-rules dialog with the rules; true with the rules chosen on OK.
    virtual bool ChooseRules(QWidget *parent, int &rules);
    // A test run that cannot go on: the line on standard output, then the run ends with exit
    // code 1 (`EndTestRun`).
    void FailTestRun(const String &line);
    virtual void EndTestRun(int exit_code);

    // Start-up step for a saved battle: by name from "Saves", or through the open dialog.
    void OpenSavedAtStart();
    // A battle is in the window (created or read, and not failed since).
    static bool HasBattle();

    String _filename;
    int _start_mode;
    bool _open_saved;

private:
    // The texts New and Open refuse with, where the two commands word them apart.
    struct NewOrOpenRefusals
    {
        const char *_campaign;
        const char *_caller;
        const char *_remote;
    };
    // Shows the first refusal that holds; true when the command must stop.
    bool RefuseNewOrOpen(const NewOrOpenRefusals &texts);
    // Refuses a save on the caller's side or without a battle; otherwise turns to the saves
    // folder, made when missing. True when the save may go on.
    bool PrepareSave();
    // Reads through the mode's reader; the battle of before comes back when the read fails.
    bool ReadBattle(std::istream &in);
    void ResetBattleFlags();
    // The battle the engine holds, as a battle file holds it; empty when it holds none.
    std::string KeepBattle() const;
    // After a read that failed, whatever it left half made goes: the kept battle comes back, or,
    // when none was kept, the window is left without a battle.
    void RestoreBattle(const std::string &kept);
    // No battle: the engine emptied and the window as it is before the first battle.
    void ForgetBattle();

    // The marks a new battle clears, kept so that one that does not start leaves them.
    struct BattleMarks
    {
        bool _game_ended;
        bool _in_replay;
        bool _in_pause;
        bool _pemx_loaded;
    };
    BattleMarks Marks() const;
    void SetMarks(const BattleMarks &marks);

    // Set by a successful read, so that the Open command knows whether its path holds.
    bool _read_succeeded = false;
    // Set when a new battle did not start, so that the New command gives back the window's file.
    bool _new_failed = false;
};
