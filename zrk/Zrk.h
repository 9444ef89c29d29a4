#pragma once
// The program's application object: it reads the command line into the start-up state, sets up
// the home folder, the logs and the profile, creates the main window, and at exit hands control
// back to the campaign launcher when the battle was started from it.

#include "common/addons/lib/Auxiliary.h"
#include "zrk/FileM.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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

// The main window: the top of the frame chain and the only layer that is instantiated. It sends
// the map view's mouse actions to the command layers below it, owns the parameter data panel and
// carries the Help menu.
class MainWindow : public FileMenu
{
public:
    MainWindow(const String &scenario, int start_mode, bool open_saved, bool campaign_game,
               int campaign_side, QWidget *parent = nullptr);
    ~MainWindow() override;
};
