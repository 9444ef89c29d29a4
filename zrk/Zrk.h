#pragma once
// The program's application object: it reads the command line into the start-up state, sets up
// the home folder, the logs and the profile, creates the main window, and at exit hands control
// back to the campaign launcher when the battle was started from it.

#include "common/addons/lib/Auxiliary.h"
#include "src/Base/Phase.h"
#include "zrk/FileM.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class XCWindow;

// Process-wide start-up values the command line sets and the window layers read.
extern int _initial_view;        // 0..4 in the order of the "Initial View" menu, -1 the setting
extern bool _continuous_start;   // continuous mode, both sides run by the computer opponent
extern bool _test_phase_play;    // test runs: play in phases
extern bool _test_turn_play;     // test runs: play in turns
extern bool _wait_for_pass;      // start-up waits for the file "pass"
extern bool _return_to_launcher; // the launcher is restarted with "-R"
extern bool _print_version;      // the version banner goes to standard output at exit
extern bool _show_started;       // open "started.pdf" once the window exists
extern int _campaign_result;     // -1, or the result level 0..4 (2 a draw)
extern int _campaign_mail_state; // 0, 1 campaign e-mail start, 2 e-mail file written

class Application
{
public:
    static constexpr const char *Version = "4.05.6";
    static constexpr const char *Launcher = "kx_start.exe";
    // The longest file name the command line may carry, quotes included.
    static constexpr int MaxFileNameLength = 511;

    // Starts a program detached from this one: program, arguments, working folder.
    using ProcessStarter = std::function<bool(const QString &program, const QStringList &arguments,
                                              const QString &folder)>;

    Application();
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    // Start-up before the event loop; the command line is argv[1..] joined with single blanks.
    bool InitInstance(int argc, char **argv);
    void ParseCommandLine(const char *line);
    // Hands back to the launcher when started by it, then the banner or the exit line.
    int ExitInstance(int exit_code);
    void CampaignExec();
    // Start-up, event loop, exit.
    int Run(int argc, char **argv);

    // The campaign hand-back as one line, as it is logged, and as the launcher's arguments.
    String CampaignCommandLine() const;
    QStringList CampaignArguments() const;
    void SetProcessStarter(ProcessStarter starter) { _start_process = std::move(starter); }
    XCWindow *MainWindow() const { return _main_window.get(); }

    String _scenario;
    int _start_mode;
    bool _open_saved;
    bool _campaign;
    int _campaign_side;
    bool _launched;

private:
    void StartLauncher(const String &line, const QStringList &arguments);
    void LogStartup(const String &command_line) const;
    void CreateMainWindow();

    ProcessStarter _start_process;
    std::unique_ptr<XCWindow> _main_window;
};

// argv[1..] joined with single blanks: the command line the parser reads.
String JoinArguments(int argc, char **argv);

// What one mouse action on the map comes to in the main window.
enum class MapAction {
    RemoteRefusal,   // "Invalid command while under Remote Control"
    SelectRefusal,   // "Cannot select units while under Remote Control"
    MoveRefusal,     // "Cannot move units unless in Movement Phase"
    ToggleSelectAll, // all units of the current hex selected, or none if all were
    SetObjective,    // the target becomes the objective of the order being edited
    BatteryFire,     // the Artillery Dialog's battery fires at the target
    Fire,            // the selected units fire at the target
    AutoFire,        // a unit that can fire at the target is picked and asked to
    BeginMelee,      // a melee against the target begins
    MeleeStatus,     // the selected units commit to the melee against the target
    Move,            // the selected units move to the target
    SelectTarget,    // the target only becomes the current hex
};

// What the main window's mouse dispatch reads of the layers below it when an action comes.
struct MapClick
{
    HexCoord _current;                    // the view's current hex
    HexCoord _target;                     // the hex the action happened on
    bool _local_control = true;           // the local player may act now
    bool _order_dialog = false;           // the computer opponent's order dialog waits for orders
    std::optional<BatteryEntry> _battery; // the Artillery Dialog's selected battery
    bool _move_mode = true;               // Move/Fire mode as a held Ctrl inverts it: true is move
    int _phase = MovementPhase;           // the phase of the battle
    bool _selection = false;              // units of the current hex are selected in the panel
    bool _melee_target = false;           // the target is a melee target of the current hex
};

// The operation each of the mouse actions reaches: a right click, an Alt right click, a drop.
MapAction PokeAction(const MapClick &click);
MapAction AltPokeAction(const MapClick &click);
MapAction DropAction(const MapClick &click);
// The refusal text of a refusing action; null for the others.
const char *MapActionRefusal(MapAction action);

class ParameterDialog;

// The main window: the top of the frame chain and the only layer that is instantiated. It sends
// the map view's mouse actions to the command layers below it, owns the parameter data panel and
// carries the Help menu.
class MainWindow : public FileMenu
{
public:
    // The Help menu.
    static constexpr int GeneralHelpCommand = 1401;
    static constexpr int UserManualCommand = 1402;
    static constexpr int ParameterDataCommand = 1403;
    static constexpr int CampaignNotesCommand = 1404;
    static constexpr int GettingStartedCommand = 1405;
    static constexpr int ChangesFileCommand = 1406;
    static constexpr int AboutCommand = 1407;
    // Ctrl+Alt+0 to 9: the log level 0 to 9.
    static constexpr int FirstLogLevelCommand = 1408;
    static constexpr int LastLogLevelCommand = 1417;
    // Ctrl+Alt+F1 to F6: reserved keys that do nothing.
    static constexpr int FirstCtrlAltFCommand = 1418;
    static constexpr int LastCtrlAltFCommand = 1423;

    static constexpr const char *GeneralDocument = "zrk.pdf";
    static constexpr const char *UserDocument = "user.pdf";
    static constexpr const char *NotesDocument = "notes.pdf";
    static constexpr const char *StartedDocument = "started.pdf";
    static constexpr const char *ChangesDocument = "changelog.pdf";
    static constexpr const char *ProgramName = "zrk";
    static constexpr const char *AboutCaption = "About zrk";
    static constexpr const char *LargeIcon = "ProgramIconLg";
    static constexpr const char *SmallIcon = "ProgramIconSm";

    MainWindow(const String &scenario, int start_mode, bool open_saved, bool campaign_game,
               int campaign_side, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Window creation: the lower layers', then the accelerators, the icons and the parameter
    // data panel's window. -1 when the lower layers failed.
    int OnCreate() override;
    // Hides the modeless windows of the main window's own: the parameter data panel.
    void HideAllModeless() override;

    // ---- the map view's callbacks
    // A left click (or roaming) made another hex current.
    void OnMapClear();
    // A left double click.
    void OnMapSelect();
    // A right click, without and with Alt.
    void Poke();
    void AltPoke();
    // The left button released over another hex than the current one.
    void Drop();

    // ---- the Help menu and the hidden keys
    void OnGeneral();
    void OnUser();
    void OnParameter();
    void OnNotes();
    void OnStarted();
    void OnChanges();
    void OnAbout();
    void OnLogLevel(int id);
    void OnCtrlAltF1() {}
    void OnCtrlAltF2() {}
    void OnCtrlAltF3() {}
    void OnCtrlAltF4() {}
    void OnCtrlAltF5() {}
    void OnCtrlAltF6() {}

    // The About box's text: the program's name and version.
    static String AboutText();

    ParameterDialog *ParameterPanel() const { return _parameter_dialog.get(); }

protected:
    // What the dispatch reads of the layers below for a mouse action on the map.
    virtual MapClick ReadMapClick();
    // Runs the operation the dispatch chose.
    virtual void RunMapAction(MapAction action, const MapClick &click);

private:
    void LoadIcons();

    std::unique_ptr<ParameterDialog> _parameter_dialog;
};
