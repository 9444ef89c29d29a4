// The program's application object: the command line, the home folder, the logs and the profile,
// and the main window.

#include "zrk/Zrk.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/Profile.h"
#include "common/platform/UiHooks.h"
#include "common/vulm/lib/Window.h"
#include "src/Base/Misc.h"
#include "zrk/ApplOptions.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

// Carries a run of the program from its command line to its exit. Run builds the Qt application
// and calls InitInstance, which sets up the folders and logs, has ParseCommandLine turn the joined
// arguments into start-up state, and then shows the main window. That state lives partly in the
// process-wide variables below and partly in the Application's public fields. After the event loop
// ends, ExitInstance reads both again to decide whether the launcher is started and with which
// arguments. Parsing must come before the window is made, because the window's constructor takes
// its results.
int _initial_view = -1;
bool _continuous_start = false;
bool _test_phase_play = false;
bool _test_turn_play = true;
bool _wait_for_pass = false;
bool _return_to_launcher = false;
bool _print_version = false;
bool _show_started = false;
int _campaign_result = -1;
int _campaign_mail_state = 0;

namespace
{

constexpr const char *ProfileKeyName = "zrk";
constexpr const char *LogsFolder = "Logs";
constexpr const char *PassFile = "pass";
constexpr int InitialViews = 5;
// Values for _start_mode, which goes to the main window's constructor. The mode stays 0 when no
// flag of the command line sets one.
constexpr int StartNetworkHost = 1;
constexpr int StartNetworkCaller = 2;
constexpr int StartEmail = 3;
constexpr int StartHotSeat = 5;
constexpr int StartNoAction = 6;
// The window's first size; the window layers above choose their own later.
constexpr int FirstWidth = 1024;
constexpr int FirstHeight = 768;

bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// Stops at the end of the line as well, since the end-of-file value is not a blank.
void SkipBlanks(std::istream &in)
{
    while (IsBlank(in.peek()))
        in.get();
}

// The digit's value, or -1 when the character is none.
int DigitValue(int c) { return std::isdigit(c) != 0 ? c - '0' : -1; }

// The arguments travel as a list, not as one command string, so an argument with blanks in it
// reaches the program whole.
bool DefaultStarter(const QString &program, const QStringList &arguments, const QString &folder)
{
    return QProcess::startDetached(program, arguments, folder);
}

} // namespace

// The boundaries between arguments are lost here: "-T" and "my battle" become "-T my battle". The
// parser copes because it takes everything after the flags as one name. With no arguments the
// result is empty.
String JoinArguments(int argc, char **argv)
{
    String line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += " ";
        line += argv[i];
    }
    return line;
}

// The real process starter is in place from the start, so a launch works without any call to
// SetProcessStarter.
Application::Application()
    : _start_mode(0)
    , _open_saved(false)
    , _campaign(false)
    , _campaign_side(0)
    , _launched(false)
    , _start_process(DefaultStarter)
{
}

// Defined here because the unique_ptr member can delete the window only where XCWindow is a
// complete type.
Application::~Application() = default;

// Reads groups of one-letter flags, each group opened by a dash, then takes the rest of the line
// as the scenario name. For example "-A2L3 -k 1 my battle" sets _ai_loglevel to 2, _loglevel to 3,
// the campaign side to 1 and _scenario to "my battle". A null line counts as empty. Nothing is
// reset first, so values no flag mentions keep what they had.
void Application::ParseCommandLine(const char *line)
{
    XC_TRACE(TraceMain);
    std::istringstream in(line != nullptr ? line : "");
    SkipBlanks(in);
    bool stream_failed = false;
    while (!stream_failed && in.peek() == '-') {
        in.get();
        // Letters may be bundled: the group runs until a blank or the end of the line, and unknown
        // letters are passed over.
        for (int c = in.get(); c != EOF && !IsBlank(c); c = in.get()) {
            switch (c) {
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
                // Menu positions count from 0, so '1' gives 0 and '5' gives 4.
                _initial_view = c - '1';
                break;
            case 'Z':
                // A random view; taking 1 off the roll puts it on the same zero-based scale as the
                // digits above.
                _initial_view = Dice(InitialViews) - 1;
                break;
            case 'A':
                // The digit must follow its letter directly. Only one is read, so the level is 0
                // to 9, and a character that is no digit leaves the level unchanged.
                if (const int digit = DigitValue(in.get()); digit >= 0)
                    _ai_loglevel = digit;
                break;
            case 'L':
                if (const int digit = DigitValue(in.get()); digit >= 0)
                    _loglevel = digit;
                break;
            case 'C':
                _continuous_start = true;
                _backup_saves = true;
                break;
            case 'T':
                // Does all that 'C' does. Test mode also keeps a scenario name from setting
                // _launched at the end of the parse.
                _test_mode = true;
                _continuous_start = true;
                _backup_saves = true;
                break;
            case 'M': {
                // One roll sets both flags, so exactly one of turn play and phase play is on.
                const bool turns = Dice(2) == 1;
                _test_turn_play = turns;
                _test_phase_play = !turns;
                break;
            }
            case 'm': {
                // The second letter chooses: "mt" plays in turns, "mp" in phases. Another letter
                // changes neither flag.
                const int how = in.get();
                if (how == 't' || how == 'p') {
                    _test_phase_play = how == 'p';
                    _test_turn_play = how == 't';
                }
                break;
            }
            case 'P':
                _wait_for_pass = true;
                break;
            case 'R':
                _return_to_launcher = true;
                break;
            case 'V':
                _print_version = true;
                break;
            case 's':
                _show_started = true;
                break;
            case 'h':
                _start_mode = StartNetworkHost;
                _launched = true;
                break;
            case 'c':
                _start_mode = StartNetworkCaller;
                _launched = true;
                break;
            case 'e':
                _start_mode = StartEmail;
                _launched = true;
                break;
            case 't':
                _start_mode = StartHotSeat;
                _launched = true;
                break;
            case 'l':
                // Unlike the other start modes, this one does not set _launched, so by itself it
                // does not bring the launcher up at exit.
                _start_mode = StartNoAction;
                break;
            case 'f':
                _launched = true;
                break;
            case 'o':
                _open_saved = true;
                _launched = true;
                break;
            case 'k': {
                int side = 0;
                // The extraction skips blanks before the number, so "-k 1" and "-k1" read the
                // same. Parsing then goes on in the same group.
                if (!(in >> side)) {
                    // A side that is no number ends the flags, and the line with them.
                    stream_failed = true;
                    break;
                }
                _campaign = true;
                _campaign_side = side;
                _launched = true;
                break;
            }
            default:
                break;
            }
            // The break inside the case leaves only the switch; this one leaves the group.
            if (stream_failed)
                break;
        }
        SkipBlanks(in);
    }
    // Flags read before the bad side keep their effect, but no scenario name is taken.
    if (stream_failed)
        return;
    // Reads the raw buffer to its end, so blanks inside the name survive.
    std::string name((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Measured before the quotes come off: 511 bytes pass, 512 are refused, and _scenario stays as
    // it was.
    if (static_cast<int>(name.size()) > MaxFileNameLength) {
        XC_LOG(LogToErrorLog, true, LogError, 1,
               "command line file name is longer than %d characters, ignored", MaxFileNameLength);
        return;
    }
    // An opening quote goes together with the last character, which is taken as the closing one.
    // The inner check covers a name that was a single quote, since pop_back on an empty string is
    // undefined.
    if (!name.empty() && (name.front() == '"' || name.front() == '\'')) {
        name.erase(0, 1);
        if (!name.empty())
            name.pop_back();
    }
    _scenario = String(name);
    // A named scenario counts as a start from the launcher, except in test runs. The flags have
    // all been read by now, so _test_mode is settled.
    if (!_scenario.IsEmpty() && !_test_mode)
        _launched = true;
}

bool Application::InitInstance(int argc, char **argv)
{
    XC_TRACE(TraceMain);
    SetProfileKey(ProfileKeyName);
    InitProgramName(argc > 0 ? argv[0] : "zrk");
    // The folder the program is started in becomes its home. The relative paths made below resolve
    // against the same folder, and the launcher is later looked up there.
    _GameHomeDirectory = QDir::currentPath().toStdString();
    QDir().mkpath(LogsFolder);
    // Saved battles go there, and a player puts an e-mail turn he receives there before he
    // opens it: the folder is there from the first start, not only after the first save.
    QDir().mkpath(QString::fromStdString(SavesFolder.Str()));
    // Has to precede the parse, which may itself write to the error log.
    InitLogPaths(_GameHomeDirectory, true);
    InstallUiHooks();

    const String command_line = JoinArguments(argc, argv);
    ParseCommandLine(command_line.Text());
    // The logging call shows no boxes in test runs.
    _in_test = _test_mode;
    if (!_scenario.IsEmpty())
        SetOpenedScenarioName(_scenario.Text());
    if (_wait_for_pass)
        WaitForFile(PassFile);
    // Logged after the parse, so the levels it reports are those the command line set.
    LogStartup(command_line);
    CreateMainWindow();
    return true;
}

void Application::LogStartup(const String &command_line) const
{
    const char *program = ProgramFileName.c_str();
    XC_LOG(LogToEngineLog, false, LogInfo, 1, "%s %s startup", program, Version);
    XC_LOG(LogToEngineLog, false, LogInfo, 1, "_GameHomeDirectory is %s",
           _GameHomeDirectory.c_str());
    XC_LOG(LogToEngineLog, false, LogInfo, 1, "_loglevel is %d, _ai_loglevel is %d", _loglevel,
           _ai_loglevel);
    XC_LOG(LogToEngineLog, false, LogInfo, 1, "command line parameters: %s", command_line.Text());
}

void Application::CreateMainWindow()
{
    XC_TRACE(TraceMain);
    // The leading :: is needed because inside Application the plain name MainWindow means the
    // member function, which hides the class.
    auto window = std::make_unique<::MainWindow>(_scenario, _start_mode, _open_saved, _campaign,
                                                 _campaign_side);
    if (!window->Create())
        XC_LOG(LogToErrorLog, false, LogError, 1, "the main window could not be created");
    _main_window = std::move(window);
    QSize size(FirstWidth, FirstHeight);
    // Each side is limited by itself: an available area of 1280 by 700 gives a window of 1024 by
    // 700. Without a primary screen the first size stands.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    _main_window->resize(size);
    _main_window->show();
}

// This text is only for the log; the launcher receives CampaignArguments, so a change to one must
// be made in the other. With log level 3, result 2, mail state 0 and scenario "a b", the line ends
// in "-L3 -k 2 0 a b".
String Application::CampaignCommandLine() const
{
    std::ostringstream line;
    line << Launcher << " -L" << _loglevel << (_return_to_launcher ? "-R " : "") << " -k "
         << _campaign_result << ' ' << _campaign_mail_state << ' ' << _scenario;
    return String(line);
}

QStringList Application::CampaignArguments() const
{
    // The fixed part splits at its blanks; the scenario stays one argument, blanks and all.
    String fixed = String(" -L") + std::to_string(_loglevel).c_str();
    if (_return_to_launcher)
        fixed += "-R ";
    fixed += (" -k " + std::to_string(_campaign_result) + " " +
              std::to_string(_campaign_mail_state))
                 .c_str();
    // Skipping empty parts drops the leading blank, which would otherwise yield an empty first
    // argument. For the values in the example above the list is "-L3", "-k", "2", "0", "a b".
    QStringList arguments = QString::fromUtf8(fixed.Text()).split(' ', Qt::SkipEmptyParts);
    arguments << QString::fromUtf8(_scenario.Text());
    return arguments;
}

void Application::StartLauncher(const String &line, const QStringList &arguments)
{
    XC_LOG(LogToEngineLog, false, LogInfo, 1, "in %s(), exec'ing command: %s", "StartLauncher",
           line.Text());
    // The full path is built from the home folder recorded at start-up, so a later change of the
    // current folder does not matter.
    const QString home = QString::fromStdString(_GameHomeDirectory);
    // Fire and forget: the launcher runs on its own, and a failure to start is not reported.
    (void)_start_process(QDir(home).filePath(Launcher), arguments, home);
}

void Application::CampaignExec()
{
    XC_TRACE(TraceMain);
    XC_DETAIL("_scenario is %s", _scenario.Text());
    StartLauncher(CampaignCommandLine(), CampaignArguments());
}

// Starts the launcher only when _launched is set; _return_to_launcher alone is not enough. The
// exit code passes through unchanged.
int Application::ExitInstance(int exit_code)
{
    XC_TRACE(TraceMain);
    if (_launched) {
        const bool has_gui = QGuiApplication::instance() != nullptr;
        // The override cursor needs a living application object, so it is skipped when there is
        // none. Overrides stack, hence the matching restore below.
        if (has_gui)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The hand-back carries data only if the campaign has something to report: a result other
        // than -1 or a mail state other than 0. A campaign battle left without either falls
        // through to a plain restart.
        if (_campaign && (_campaign_result != -1 || _campaign_mail_state != 0))
            CampaignExec();
        else if (_return_to_launcher)
            StartLauncher(String(Launcher) + " -R", QStringList{"-R"});
        else
            StartLauncher(String(Launcher), QStringList{});
        if (has_gui)
            QGuiApplication::restoreOverrideCursor();
    }
    if (_print_version)
        std::printf("%s %s\n", ProgramFileName.c_str(), Version);
    else
        XC_LOG(LogToEngineLog, false, LogInfo, 1, "%s %s exit", ProgramFileName.c_str(), Version);
    return exit_code;
}

int Application::Run(int argc, char **argv)
{
    // Fontconfig's configuration and font cache, which the first text of the window (the menu
    // bar's) makes Qt read, are read on another thread while Qt starts and the window's parts are
    // made; Qt then finds them read. Fontconfig takes the first of two readings that race.
    const std::jthread fonts([] { (void)FcInit(); });
    // QApplication takes argc by reference and removes the options it recognises itself, so
    // InitInstance sees what is left. Being declared after the font thread, it is destroyed first,
    // and the thread is joined last.
    QApplication framework(argc, argv);
    if (!InitInstance(argc, argv))
        return ExitInstance(1);
    const int code = QApplication::exec();
    // The Application object outlives this function, so the window is destroyed explicitly while
    // the QApplication still exists, as Qt requires of widgets.
    _main_window.reset();
    return ExitInstance(code);
}
