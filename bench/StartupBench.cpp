// StartupBench: how long the program takes to show its window and its map, how much memory it
// takes on the way, and what it does when left alone. Run by hand under an X server, never as a
// test:
//
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/StartupBench [options]
//
// Each run starts a program from here by fork and exec and watches the X server for the map of
// its top-level windows (MapNotify on the root window, the window known by its _NET_WM_PID):
// - the plain window (PlainWindow beside this program): an empty Qt main window, the yardstick;
// - the program (StartupProbe beside this program: the program as zrk starts it) on a scenario,
//   in a fresh home folder whose data folders are links to the build's benchmarks' home, with a
//   profile of its own ("intro" off). Its A/I Selection Dialog is answered as a player answers
//   it: once the X server has mapped the dialog's window, xdotool gives it the keyboard and
//   presses Return (its OK); the probe tells when the program took the answer.
// Reported per run: exec to main window mapped, exec to the dialog mapped, exec to the dialog
// answered, exec to map drawn (the probe's own stamps on the monotonic clock every process
// shares), the map drawn after the answer, and the peak resident memory (VmHWM) half a second
// after the map was drawn. Each kind of run is made once unmeasured first, so that every
// measured run finds the files in the page cache.
//
// A tour (--tour) drives the program as a player: in a window of the size asked for, the zoom keys
// 1 to 5, then 1 and 3, with three jumps through the Jump Dialog (its key, then a click on its
// map) at each level, each waited for until the probe tells the map painted. It reports the
// resident memory (VmRSS) before the tour and after each step, back at level 0 (both read once the
// program has been left alone for a few seconds, as a player looking at the map leaves it), and
// the peak (VmHWM).
//
// The moves (--moves WIDTHxHEIGHT) time what a player waits for after a key or a click: in a
// window of that size, the zoom keys 1 to 5 twice over, each followed by three jumps through the
// Jump Dialog, on the program as shipped but for the blinking (off, so that only the move draws
// into the map). Input goes to the X server as a keyboard's and a mouse's (XTest); a move's time
// runs from the key press (for a jump, the click on the dialog's map) to the last rectangle the
// server reports drawn into the map view's part of the window (XDamage), once the probe has told
// the map painted as the move asks and nothing more has come for 300 ms; beside it, the time to
// the last rectangle of at least half the view (the whole picture: a jump's last rectangle is
// the dialog's part put again at its exposure). After every move the
// probe draws the view directly where the move left it, finding nothing kept (its "draw"), timed
// the same way from the request: the peer, side by side. What a level's first visit read from
// the disk is put out of the system's cache again before its peer, which reads it there too. --move-runs N (3) runs of each size and
// scenario, interleaved; the medians by scenario, size, level and kind of move (a zoom to a level
// not visited before, a zoom again, a jump).
//
// The idle measurements start a program, wait for its window (the program's map) and a few
// seconds more, then read from /proc over the given time: the processor time of every thread
// (the scheduler's count in nanoseconds) and the wake-ups, counted as context switches (voluntary
// and not) of every thread, and of the main thread alone; the threads are listed by name. Side by
// side, in rounds: the yardstick, a plain Qt window with a text field whose cursor blinks (it is
// given the keyboard, as a player's window has it), the program on the sample battle as shipped
// (every setting as it ships: sound, music and the blinking current hex on; only the intro film
// off), and with music off. Then, once, with sound and music off, blinking on and off: the
// processor time a blink tick costs (the difference over the ticks of the time measured, one each
// 512 ms).
//
// Options: --runs N (8; 0 leaves the start-up runs out), --idle SECONDS (30; 0 skips them),
// --idle-rounds N (3), --scenario NAME (main.scn and bench250.scn; repeat the option to name
// others), --home FOLDER (the build's benchmarks' home), --music 0|1 (the measurement with music
// off beside the shipped one; 1), --tour WIDTHxHEIGHT (a tour of the map in a
// window of that size, below; repeat for others), --set SETTING=VALUE (a profile line the tours
// add), --shots FOLDER (the tours' screenshots there, by ImageMagick's import), --moves
// WIDTHxHEIGHT (the moves in a window of that size; repeat for others), --move-runs N. Needs
// xdotool.
// SDL_AUDIODRIVER is "dummy" unless set: a machine without a sound server would otherwise open a
// message box at start.

#include "bench/PageCache.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace fs = std::filesystem;

namespace {

constexpr long long Second = 1000000000LL;
// A run that shows nothing within this long is given up.
constexpr long long RunLimit = 120 * Second;
// The peak memory is read this long after the map was drawn (or the plain window mapped).
constexpr auto SettleTime = std::chrono::milliseconds(500);
// The idle measurement begins this long after the map was drawn.
constexpr auto IdleSettleTime = std::chrono::seconds(3);
// The map drawn within this long of the answer, in every run: the target.
constexpr long long AnswerToMapTarget = 300000000LL;
// Before memory is read in a tour, the program is left alone this long.
constexpr auto TourSettleTime = std::chrono::seconds(3);
// The period of the current hex's blinking, ms.
constexpr double BlinkPeriodMs = 512;
// The caption of the dialog a start-up asks the sides' players in.
constexpr const char *SideDialogCaption = "A/I Selection Dialog";

long long Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * Second + now.tv_nsec;
}

double Ms(long long nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e6;
}

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A "Name:  value ..." line of a /proc status file, its first number; -1 when missing.
long long StatusValue(const std::string &status, const char *name)
{
    std::istringstream lines(status);
    const std::string key = std::string(name) + ":";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key, 0) != 0) continue;
        return std::atoll(line.c_str() + key.size());
    }
    return -1;
}

// A started program with its standard output read line by line, and its standard input
// written to.
struct Child
{
    pid_t _pid = -1;
    int _out = -1;
    int _in = -1;
    std::string _pending;

    ~Child() { Stop(); }

    void Stop()
    {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
        if (_out >= 0) {
            close(_out);
            _out = -1;
        }
        if (_in >= 0) {
            close(_in);
            _in = -1;
        }
    }

    // A line to the program's standard input.
    bool Send(const std::string &line)
    {
        const std::string text = line + "\n";
        return _in >= 0 && write(_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Reads what is there; the whole lines it completes.
    std::vector<std::string> ReadLines()
    {
        std::vector<std::string> lines;
        char buffer[4096];
        const ssize_t n = read(_out, buffer, sizeof buffer);
        if (n <= 0) return lines;
        _pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = _pending.find('\n')) != std::string::npos;) {
            lines.push_back(_pending.substr(0, end));
            _pending.erase(0, end + 1);
        }
        return lines;
    }
};

std::unique_ptr<Child> Start(const std::vector<std::string> &arguments, const fs::path &folder,
                             const std::map<std::string, std::string> &environment)
{
    int pipe_ends[2];
    int input_ends[2];
    // Not inherited by the programs started later: each program sees its input end when it ends.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(input_ends, O_CLOEXEC) != 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid < 0) return nullptr;
    if (pid == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(input_ends[0], STDIN_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        close(input_ends[0]);
        close(input_ends[1]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        for (const auto &[name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char *> argv;
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    close(input_ends[0]);
    auto child = std::make_unique<Child>();
    child->_pid = pid;
    child->_out = pipe_ends[0];
    child->_in = input_ends[1];
    return child;
}

// The X server's maps of top-level windows, each with the process id its client gave it.
class MapWatch
{
public:
    MapWatch()
    {
        int screen_number = 0;
        _connection = xcb_connect(nullptr, &screen_number);
        if (xcb_connection_has_error(_connection) != 0) return;
        const xcb_setup_t *setup = xcb_get_setup(_connection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screen_number; ++i)
            xcb_screen_next(&screens);
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(_connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
        const char *name = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            _connection,
            xcb_intern_atom(_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        if (atom != nullptr) _pid_atom = atom->atom;
        std::free(atom);
        xcb_flush(_connection);
        _ok = _pid_atom != XCB_ATOM_NONE;
    }
    ~MapWatch() { xcb_disconnect(_connection); }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    bool IsOk() const { return _ok; }
    int Descriptor() const { return xcb_get_file_descriptor(_connection); }

    struct Mapped
    {
        pid_t _pid;
        xcb_window_t _window;
    };
    // The windows mapped since the last call, with the process ids their clients gave them.
    std::vector<Mapped> MappedWindows()
    {
        std::vector<Mapped> windows;
        while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
                if (map->override_redirect == 0)
                    windows.push_back({PidOf(map->window), map->window});
            }
            std::free(event);
        }
        return windows;
    }

    // A window's title (WM_NAME).
    std::string NameOf(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(_connection,
                                   xcb_get_property(_connection, 0, window, XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr);
        std::string name;
        if (reply != nullptr)
            name.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return name;
    }

    // A window's size; empty when the server does not answer.
    std::pair<int, int> SizeOf(xcb_window_t window)
    {
        xcb_get_geometry_reply_t *reply =
            xcb_get_geometry_reply(_connection, xcb_get_geometry(_connection, window), nullptr);
        std::pair<int, int> size(0, 0);
        if (reply != nullptr) size = {reply->width, reply->height};
        std::free(reply);
        return size;
    }

private:
    pid_t PidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            _connection,
            xcb_get_property(_connection, 0, window, _pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (reply != nullptr && xcb_get_property_value_length(reply) == 4)
            pid = static_cast<pid_t>(*static_cast<std::uint32_t *>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    xcb_connection_t *_connection = nullptr;
    xcb_atom_t _pid_atom = XCB_ATOM_NONE;
    bool _ok = false;
};

// The tool's own view of the X server for --moves: the damage of the program's main window, as
// the server reports each rectangle drawn into it, and input sent as a player's keyboard and
// mouse send it (XTest).
class Screen
{
public:
    struct Damage
    {
        long long _at; // when read
        int _x, _y, _width, _height;
    };

    Screen()
    {
        _connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(_connection) != 0) return;
        _root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
        const xcb_query_extension_reply_t *damage =
            xcb_get_extension_data(_connection, &xcb_damage_id);
        const xcb_query_extension_reply_t *test = xcb_get_extension_data(_connection, &xcb_test_id);
        if (damage == nullptr || damage->present == 0 || test == nullptr || test->present == 0)
            return;
        _damage_event = static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
        std::free(xcb_damage_query_version_reply(
            _connection, xcb_damage_query_version(_connection, 1, 1), nullptr));
        _ok = true;
    }
    ~Screen() { xcb_disconnect(_connection); }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    bool IsOk() const { return _ok; }
    int Descriptor() const { return xcb_get_file_descriptor(_connection); }

    // Every rectangle drawn into the window from now on is reported.
    void Watch(xcb_window_t window)
    {
        _damage = xcb_generate_id(_connection);
        xcb_damage_create(_connection, _damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        std::free(xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection),
                                            nullptr));
    }

    // Every event the server has sent so far is here once this returns.
    void Sync()
    {
        std::free(xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection),
                                            nullptr));
    }

    // The damage reported since the last call, each stamped when read.
    std::vector<Damage> Damages()
    {
        std::vector<Damage> damages;
        while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
            if ((event->response_type & 0x7F) == _damage_event) {
                const auto *d = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
                damages.push_back({Now(), d->area.x, d->area.y, d->area.width, d->area.height});
            }
            std::free(event);
        }
        return damages;
    }

    // The keyboard given to the window, as a window manager gives it to the window clicked.
    void Focus(xcb_window_t window)
    {
        xcb_set_input_focus(_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection),
                                            nullptr));
    }

    // A key pressed and let go (a Latin-1 key's symbol); the time the press was sent, -1 for a
    // key the keyboard does not have.
    long long Key(std::uint32_t symbol)
    {
        const xcb_keycode_t code = KeyCode(symbol);
        if (code == 0) return -1;
        const long long at = Now();
        xcb_test_fake_input(_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(_connection);
        return at;
    }

    // The mouse moved to a point of the window and its left button clicked there; the time the
    // press was sent.
    long long Click(xcb_window_t window, int x, int y)
    {
        xcb_translate_coordinates_reply_t *to = xcb_translate_coordinates_reply(
            _connection,
            xcb_translate_coordinates(_connection, window, _root, static_cast<std::int16_t>(x),
                                      static_cast<std::int16_t>(y)),
            nullptr);
        if (to == nullptr) return -1;
        xcb_test_fake_input(_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, _root, to->dst_x,
                            to->dst_y, 0);
        std::free(to);
        // The move taken before the press, as a hand takes its time to press.
        std::free(xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection),
                                            nullptr));
        const long long at = Now();
        xcb_test_fake_input(_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(_connection);
        return at;
    }

private:
    xcb_keycode_t KeyCode(std::uint32_t symbol)
    {
        const xcb_setup_t *setup = xcb_get_setup(_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            _connection,
            xcb_get_keyboard_mapping(_connection, setup->min_keycode,
                                     static_cast<std::uint8_t>(count)),
            nullptr);
        if (map == nullptr) return 0;
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(map);
        const int per = map->keysyms_per_keycode;
        xcb_keycode_t code = 0;
        for (int i = 0; i < count && code == 0; ++i)
            for (int k = 0; k < per; ++k)
                if (symbols[i * per + k] == symbol) {
                    code = static_cast<xcb_keycode_t>(setup->min_keycode + i);
                    break;
                }
        std::free(map);
        return code;
    }

    xcb_connection_t *_connection = nullptr;
    xcb_window_t _root = XCB_NONE;
    xcb_damage_damage_t _damage = 0;
    std::uint8_t _damage_event = 0;
    bool _ok = false;
};

struct RunResult
{
    bool _ok = false;
    long long _mapped = -1; // from exec, ns
    long long _dialog = -1;
    long long _answered = -1;
    long long _drawn = -1;
    long long _peak_kb = -1;
    xcb_window_t _window = 0; // the main window
};

// The key a player answers the dialog with, by xdotool in a process of its own (reaped by
// Reap): the window is given the keyboard first, as no window manager gives it.
std::vector<pid_t> answering;

void Answer(xcb_window_t window)
{
    const std::string id = std::to_string(window);
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("xdotool", "xdotool", "windowfocus", "--sync", id.c_str(), "key", "Return",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid > 0) answering.push_back(pid);
}

void Reap(bool wait)
{
    for (auto it = answering.begin(); it != answering.end();) {
        if (waitpid(*it, nullptr, wait ? 0 : WNOHANG) != 0)
            it = answering.erase(it);
        else
            ++it;
    }
}

// Runs xdotool with the arguments and waits for it; false when it failed.
bool Xdotool(const std::vector<std::string> &arguments)
{
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char *> argv = {const_cast<char *>("xdotool")};
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits until the child's main window is mapped and, when asked, its map drawn; the side
// dialog is answered once it is mapped. The child is left running.
RunResult Watch(MapWatch &x, Child &child, long long start, bool wait_for_map_drawn)
{
    RunResult result;
    const long long limit = start + RunLimit;
    while (Now() < limit) {
        Reap(false);
        if (result._mapped >= 0 && (!wait_for_map_drawn || result._drawn >= 0)) {
            result._ok = true;
            return result;
        }
        pollfd fds[2] = {{x.Descriptor(), POLLIN, 0}, {child._out, POLLIN, 0}};
        (void)poll(fds, 2, 100);
        for (const MapWatch::Mapped &mapped : x.MappedWindows()) {
            if (mapped._pid != child._pid) continue;
            const long long at = Now() - start;
            if (x.NameOf(mapped._window) == SideDialogCaption) {
                if (result._dialog < 0) {
                    result._dialog = at;
                    Answer(mapped._window);
                }
            } else if (result._mapped < 0) {
                result._mapped = at;
                result._window = mapped._window;
            }
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            for (const std::string &line : child.ReadLines()) {
                std::istringstream words(line);
                std::string what;
                long long at = 0;
                if (!(words >> what >> at)) continue;
                if (what == "answered") result._answered = at - start;
                if (what == "drawn") result._drawn = at - start;
            }
            if ((fds[1].revents & POLLHUP) != 0 && (fds[1].revents & POLLIN) == 0) break;
        }
    }
    return result;
}

long long PeakKb(pid_t pid)
{
    return StatusValue(ReadFile(fs::path("/proc") / std::to_string(pid) / "status"), "VmHWM");
}

struct Options
{
    int _runs = 8;
    int _idle_seconds = 30;
    std::vector<std::string> _scenarios;
    fs::path _home = XC_BENCH_HOME;
    bool _music = true;
    int _idle_rounds = 3;
    fs::path _programs;
    std::vector<std::pair<int, int>> _tours; // window sizes
    std::vector<std::string> _settings;      // profile lines the tours add ("blink=0")
    fs::path _shots;                         // where a tour puts its screenshots; none if empty
    std::vector<std::pair<int, int>> _moves; // window sizes of the moves' runs
    int _move_runs = 3;
};

// A fresh home: links to the build's home folders, the scenario folders copied, a profile of its
// own.
fs::path MakeHome(const Options &options, const char *name, const std::vector<std::string> &profile)
{
    const fs::path home = fs::temp_directory_path() / ("startup-bench-" + std::to_string(getpid())) / name;
    fs::remove_all(home);
    fs::create_directories(home / "Logs");
    fs::create_directories(home / "Saves");
    fs::create_directories(home / "config");
    for (const fs::directory_entry &entry : fs::directory_iterator(options._home)) {
        const std::string base = entry.path().filename().string();
        if (base == "Logs" || base == "Saves" || base == "config") continue;
        fs::create_symlink(entry.path(), home / base);
    }
    std::ofstream ini(home / "config" / "zrk.ini");
    ini << "[Options]\n";
    for (const std::string &line : profile)
        ini << line << "\n";
    return home;
}

std::map<std::string, std::string> Environment(const fs::path &home)
{
    std::map<std::string, std::string> environment = {{"QT_QPA_PLATFORM", "xcb"},
                                                       {"ZRK_CONFIG_DIR", (home / "config").string()}};
    const char *audio = std::getenv("SDL_AUDIODRIVER");
    environment["SDL_AUDIODRIVER"] = audio != nullptr ? audio : "dummy";
    return environment;
}

RunResult RunPlain(MapWatch &x, const Options &options)
{
    const fs::path folder = fs::temp_directory_path();
    const long long start = Now();
    std::unique_ptr<Child> child =
        Start({(options._programs / "PlainWindow").string()}, folder, Environment(folder));
    if (child == nullptr) return {};
    RunResult result = Watch(x, *child, start, false);
    std::this_thread::sleep_for(SettleTime);
    result._peak_kb = PeakKb(child->_pid);
    return result;
}

RunResult RunProgram(MapWatch &x, const Options &options, const std::string &scenario)
{
    const fs::path home = MakeHome(options, "run", {"intro=0"});
    const long long start = Now();
    std::unique_ptr<Child> child =
        Start({(options._programs / "StartupProbe").string(), scenario}, home, Environment(home));
    if (child == nullptr) return {};
    RunResult result = Watch(x, *child, start, true);
    std::this_thread::sleep_for(SettleTime);
    result._peak_kb = PeakKb(child->_pid);
    return result;
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string LoadAverage()
{
    std::string text = ReadFile("/proc/loadavg");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

struct ThreadCounts
{
    std::string _name;
    long long _switches = 0;
};

// Context switches of every thread of the process, by thread id.
std::map<int, ThreadCounts> Switches(pid_t pid)
{
    std::map<int, ThreadCounts> threads;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code error;
    for (const fs::directory_entry &task : fs::directory_iterator(tasks, error)) {
        const std::string status = ReadFile(task.path() / "status");
        ThreadCounts &counts = threads[std::atoi(task.path().filename().c_str())];
        counts._name = ReadFile(task.path() / "comm");
        if (!counts._name.empty() && counts._name.back() == '\n') counts._name.pop_back();
        counts._switches = StatusValue(status, "voluntary_ctxt_switches") +
                           StatusValue(status, "nonvoluntary_ctxt_switches");
    }
    return threads;
}

// The processor time of each thread of the process, in nanoseconds, by thread id (the first
// field of each thread's schedstat, the scheduler's own count: finer than utime and stime's clock
// ticks).
std::map<int, long long> CpuNs(pid_t pid)
{
    std::map<int, long long> threads;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code error;
    for (const fs::directory_entry &task : fs::directory_iterator(tasks, error))
        threads[std::atoi(task.path().filename().c_str())] =
            std::atoll(ReadFile(task.path() / "schedstat").c_str());
    return threads;
}

// The time the threads spent between two readings: a thread that ended took its time with it,
// one that began counts from 0.
long long CpuNsBetween(const std::map<int, long long> &before,
                       const std::map<int, long long> &after)
{
    long long ns = 0;
    for (const auto &[tid, now] : after) {
        const auto was = before.find(tid);
        ns += now - (was != before.end() ? was->second : 0);
    }
    return ns;
}

struct IdleResult
{
    bool _ok = false;
    double _seconds = 0;
    double _cpu = 0;     // s
    double _wakeups = 0; // a second
};

// The processor time and wake-ups of a process left alone for the options' idle time, begun
// after it settled; each thread's wake-ups and the sums printed under the heading.
IdleResult MeasureIdleOf(pid_t pid, const Options &options, const std::string &what)
{
    IdleResult idle;
    std::this_thread::sleep_for(IdleSettleTime);
    const std::map<int, ThreadCounts> before = Switches(pid);
    const std::map<int, long long> cpu_before = CpuNs(pid);
    const long long from = Now();
    std::this_thread::sleep_for(std::chrono::seconds(options._idle_seconds));
    const std::map<int, ThreadCounts> after = Switches(pid);
    const std::map<int, long long> cpu_after = CpuNs(pid);
    const double seconds = static_cast<double>(Now() - from) / Second;
    const double cpu = static_cast<double>(CpuNsBetween(cpu_before, cpu_after)) / Second;
    long long wakeups = 0;
    long long main_wakeups = 0;
    std::printf("idle, %s, over %.1f s (load %s):\n", what.c_str(), seconds,
                LoadAverage().c_str());
    for (const auto &[tid, counts] : after) {
        const auto was = before.find(tid);
        const long long delta = counts._switches - (was != before.end() ? was->second._switches : 0);
        wakeups += delta;
        if (tid == pid) main_wakeups = delta;
        std::printf("  thread %d %-16s %8.2f wake-ups/s\n", tid, counts._name.c_str(),
                    static_cast<double>(delta) / seconds);
    }
    for (const auto &[tid, counts] : before)
        if (after.count(tid) == 0)
            std::printf("  thread %d %-16s ended during the measurement\n", tid,
                        counts._name.c_str());
    std::printf("  threads at the end: %zu\n", after.size());
    std::printf("  CPU: %.4f s = %.3f %% of one CPU\n", cpu, 100.0 * cpu / seconds);
    std::printf("  wake-ups: %.2f /s in all, %.2f /s on the main thread\n",
                static_cast<double>(wakeups) / seconds, static_cast<double>(main_wakeups) / seconds);
    idle._ok = true;
    idle._seconds = seconds;
    idle._cpu = cpu;
    idle._wakeups = static_cast<double>(wakeups) / seconds;
    return idle;
}

// One idle measurement of the program on the sample battle with the profile's lines.
IdleResult MeasureIdle(MapWatch &x, const Options &options, const std::string &what,
                       const std::vector<std::string> &profile)
{
    const fs::path home = MakeHome(options, "idle", profile);
    const long long start = Now();
    std::unique_ptr<Child> child =
        Start({(options._programs / "StartupProbe").string(), "main.scn"}, home, Environment(home));
    if (child == nullptr) return {};
    const RunResult shown = Watch(x, *child, start, true);
    if (!shown._ok) {
        std::printf("idle %s: the program showed no map\n", what.c_str());
        return {};
    }
    return MeasureIdleOf(child->_pid, options, "the program on main.scn, " + what);
}

// The yardstick of the idle time: the plain Qt window with a text field whose cursor blinks,
// given the keyboard as the program's window is.
IdleResult MeasurePlainIdle(MapWatch &x, const Options &options)
{
    const fs::path folder = fs::temp_directory_path();
    const long long start = Now();
    std::unique_ptr<Child> child = Start(
        {(options._programs / "PlainWindow").string(), "--text-cursor"}, folder, Environment(folder));
    if (child == nullptr) return {};
    const RunResult shown = Watch(x, *child, start, false);
    if (!shown._ok || !Xdotool({"windowfocus", "--sync", std::to_string(shown._window)})) {
        std::printf("idle of the plain window: not shown\n");
        return {};
    }
    return MeasureIdleOf(child->_pid, options,
                         "a plain Qt window with a blinking text cursor (the yardstick)");
}

// Side by side, in rounds: the yardstick, the program as shipped (every setting as the program
// ships it: sound, music and the blinking current hex on; only the intro film off), and with
// music off; then, once, sound and music off with blinking on and off, for the processor time of
// a blink tick.
int MeasureIdle(MapWatch &x, const Options &options)
{
    struct Contender
    {
        const char *_what;
        std::vector<std::string> _profile; // empty: the yardstick
        std::vector<IdleResult> _results;
    };
    std::vector<Contender> contenders = {
        {"the yardstick", {}, {}},
        {"as shipped (sound, music and blinking on)", {"intro=0"}, {}},
    };
    if (options._music)
        contenders.push_back({"music off (sound and blinking on)", {"intro=0", "music=0"}, {}});
    for (int round = 0; round < options._idle_rounds; ++round)
        for (Contender &c : contenders)
            c._results.push_back(c._profile.empty() ? MeasurePlainIdle(x, options)
                                                    : MeasureIdle(x, options, c._what, c._profile));
    std::printf("idle, side by side over %d rounds (processor %% of one CPU, wake-ups a second, "
                "each round):\n",
                options._idle_rounds);
    for (const Contender &c : contenders) {
        std::printf("  %-45s", c._what);
        for (const IdleResult &r : c._results)
            std::printf("  %.3f %% %.2f/s", r._seconds > 0 ? 100.0 * r._cpu / r._seconds : 0.0,
                        r._wakeups);
        std::printf("\n");
    }
    const IdleResult blinking = MeasureIdle(x, options, "sound and music off, blink on",
                                            {"intro=0", "sound=0", "music=0"});
    const IdleResult still = MeasureIdle(x, options, "sound and music off, blink off",
                                         {"intro=0", "sound=0", "music=0", "blink=0"});
    if (!blinking._ok || !still._ok) return 1;
    const double ticks = blinking._seconds * 1000.0 / BlinkPeriodMs;
    std::printf("a blink tick: %.3f ms of processor time (over %.0f ticks)\n",
                1000.0 * (blinking._cpu - still._cpu * blinking._seconds / still._seconds) /
                    ticks,
                ticks);
    return 0;
}

// What the probe's "painted" lines tell of the map view.
struct Painted
{
    int _level = -1;
    int _column = -1;
    int _row = -1;
    int _width = 0; // the map view's
    int _height = 0;
    int _window_width = 0; // the main window's
    int _window_height = 0;
    int _x = 0; // the map view's place in the main window
    int _y = 0;
    long long _at = 0;    // when painted, and when the last key or click before came to it
    long long _input = 0;
};

// A program driven through the map by keys and clicks, as a player drives it.
class Tour
{
public:
    Tour(MapWatch &x, Child &child, xcb_window_t window)
        : _x(x)
        , _child(child)
        , _window(window)
    {}

    const Painted &Shown() const { return _shown; }
    // From the last key or click that came to the program to the map painted after it, in ms;
    // -1 when none came before the paint.
    double ShownAfterInput() const
    {
        if (_shown._input <= 0 || _shown._input > _shown._at) return -1;
        return Ms(_shown._at - _shown._input);
    }

    // Waits until the view has painted with what the test asks for; false after the limit.
    template <typename Wanted>
    bool WaitForPaint(Wanted wanted)
    {
        const long long limit = Now() + StepLimit;
        while (!wanted(_shown)) {
            if (Now() > limit) return false;
            pollfd fds[1] = {{_child._out, POLLIN, 0}};
            (void)poll(fds, 1, 100);
            if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) continue;
            for (const std::string &line : _child.ReadLines()) {
                std::istringstream words(line);
                std::string what;
                Painted painted;
                if (!(words >> what)) continue;
                if (what == "input") words >> _input;
                if (what == "painted" &&
                    words >> painted._level >> painted._column >> painted._row >>
                        painted._width >> painted._height >> painted._window_width >>
                        painted._window_height >> painted._x >> painted._y >> painted._at) {
                    painted._input = _input;
                    _shown = painted;
                }
            }
            if ((fds[0].revents & POLLHUP) != 0 && (fds[0].revents & POLLIN) == 0) return false;
        }
        return true;
    }

    // The keys pressed in the main window, which takes the keyboard first.
    bool Keys(const std::string &keys)
    {
        const std::string id = std::to_string(_window);
        return Xdotool({"windowfocus", "--sync", id}) && Xdotool({"key", keys});
    }

    // A zoom by its key (1 to 5); the map painted at that level.
    bool Zoom(int level)
    {
        if (!Keys(std::to_string(level + 1))) return false;
        return WaitForPaint([level](const Painted &p) { return p._level == level; });
    }

    // The Jump Dialog opened by its key and clicked at a share of its width and height; the map
    // painted at the hex chosen.
    bool Jump(double across, double down)
    {
        (void)_x.MappedWindows();
        if (!Keys("j")) return false;
        xcb_window_t dialog = 0;
        const long long limit = Now() + StepLimit;
        while (dialog == 0 && Now() < limit) {
            pollfd fds[1] = {{_x.Descriptor(), POLLIN, 0}};
            (void)poll(fds, 1, 100);
            for (const MapWatch::Mapped &mapped : _x.MappedWindows())
                if (mapped._pid == _child._pid && _x.NameOf(mapped._window) == "Jump Dialog")
                    dialog = mapped._window;
        }
        if (dialog == 0) return false;
        const auto [width, height] = _x.SizeOf(dialog);
        const Painted before = _shown;
        const std::string id = std::to_string(dialog);
        if (!Xdotool({"mousemove", "--window", id, std::to_string(static_cast<int>(width * across)),
                      std::to_string(static_cast<int>(height * down)), "click", "1"}))
            return false;
        return WaitForPaint([&before](const Painted &p) {
            return p._column != before._column || p._row != before._row;
        });
    }

private:
    // A key or a click shows its map within this long, or the tour is given up.
    static constexpr long long StepLimit = 30 * Second;

    MapWatch &_x;
    Child &_child;
    xcb_window_t _window;
    Painted _shown;
    long long _input = 0;
};

// A picture of the whole screen into the shots folder, named by the tour's step, level and jump
// (0 after the zoom), when the options ask for them.
void Shoot(const Options &options, const std::string &scenario, int width, int height, int step,
           int level, int jump)
{
    if (options._shots.empty()) return;
    fs::create_directories(options._shots);
    char name[160];
    std::snprintf(name, sizeof name, "%s-%dx%d-step%d-level%d-jump%d.png",
                  fs::path(scenario).stem().c_str(), width, height, step, level, jump);
    const std::string file = (options._shots / name).string();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("import", "import", "-window", "root", file.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid > 0) waitpid(pid, nullptr, 0);
}

long long RssKb(pid_t pid)
{
    return StatusValue(ReadFile(fs::path("/proc") / std::to_string(pid) / "status"), "VmRSS");
}

// The tour of the map a player may make: the program on a scenario in a window of that size
// (shipped settings, the intro off), then the zoom keys 1 to 5, then 1 and 3, with three jumps
// through the Jump Dialog at each level. The resident memory after each step, before the tour
// and back at level 0 (each read once the program has been left alone for a while), and the peak.
int RunTour(MapWatch &x, const Options &options, const std::string &scenario, int width,
            int height)
{
    std::vector<std::string> profile = {"intro=0"};
    profile.insert(profile.end(), options._settings.begin(), options._settings.end());
    const fs::path home = MakeHome(options, "tour", profile);
    const long long start = Now();
    std::unique_ptr<Child> child =
        Start({(options._programs / "StartupProbe").string(), scenario}, home, Environment(home));
    if (child == nullptr) return 1;
    const RunResult shown = Watch(x, *child, start, true);
    std::printf("tour of %s in a window of %dx%d:\n", scenario.c_str(), width, height);
    if (!shown._ok) {
        std::printf("  the program showed no map\n");
        return 1;
    }
    Tour tour(x, *child, shown._window);
    // The window made that size (its map view a little smaller, by the panels around it), and
    // the map painted in it.
    if (!Xdotool({"windowsize", "--sync", std::to_string(shown._window), std::to_string(width),
                  std::to_string(height)}) ||
        !tour.WaitForPaint([width, height](const Painted &p) {
            return p._window_width == width && p._window_height == height;
        })) {
        std::printf("  the window was not resized\n");
        return 1;
    }
    const pid_t pid = child->_pid;
    std::this_thread::sleep_for(TourSettleTime);
    const long long before = RssKb(pid);
    std::printf("  before: level %d, map view %dx%d, resident %.1f MB\n", tour.Shown()._level,
                tour.Shown()._width, tour.Shown()._height, static_cast<double>(before) / 1024);
    // Jumps to places across the overview, apart from each other.
    constexpr std::array<std::pair<double, double>, 3> JumpPlaces = {
        {{0.15, 0.2}, {0.85, 0.8}, {0.5, 0.45}}};
    long long back_at_0 = -1;
    int step = 0;
    for (const int level : {0, 1, 2, 3, 4, 0, 2}) {
        ++step;
        if (!tour.Zoom(level)) {
            std::printf("  the zoom to level %d showed no map\n", level);
            return 1;
        }
        const long long zoomed = RssKb(pid);
        char after_zoom[32];
        std::snprintf(after_zoom, sizeof after_zoom, "%.1f, jumps", tour.ShownAfterInput());
        std::string shown = after_zoom;
        Shoot(options, scenario, width, height, step, level, 0);
        long long jumped = zoomed;
        int jump = 0;
        for (const auto &[across, down] : JumpPlaces) {
            if (!tour.Jump(across, down)) {
                std::printf("  a jump at level %d showed no map\n", level);
                return 1;
            }
            jumped = std::max(jumped, RssKb(pid));
            char after[32];
            std::snprintf(after, sizeof after, " %.1f", tour.ShownAfterInput());
            shown += after;
            Shoot(options, scenario, width, height, step, level, ++jump);
        }
        std::printf("  step %d, level %d: resident %.1f MB after the zoom, at most %.1f MB "
                    "after the jumps; the map painted after the key or click in ms: zoom %s\n",
                    step, level, static_cast<double>(zoomed) / 1024,
                    static_cast<double>(jumped) / 1024, shown.c_str());
        if (step == 6) {
            std::this_thread::sleep_for(TourSettleTime);
            back_at_0 = RssKb(pid);
        }
    }
    const long long peak = PeakKb(pid);
    std::printf("  peak %.1f MB; back at level 0 %.1f MB, %+.1f MB against before the tour\n",
                static_cast<double>(peak) / 1024, static_cast<double>(back_at_0) / 1024,
                static_cast<double>(back_at_0 - before) / 1024);
    return 0;
}

// --moves: the time from a key or a click to the map on the screen, as a player waits for it, on
// the program as shipped (blinking off, so that nothing but the move draws into the map),
// beside the time the same view takes drawn directly at the same place. A move's time runs from
// the input sent (XTest) to the last rectangle the X server reports drawn into the map view's
// part of the main window (XDamage), once the probe has told the map painted as the move asks and
// nothing more has been drawn into the map for a while. Beside it, what the program had read
// from the disk meanwhile: a level's art not read for a while may have left the page cache, and
// its first picture then waits for the disk, which the view drawn right after it does not.
struct MoveTime
{
    bool _ok = false;
    double _ms = -1;
    // To the last rectangle of at least half the map view: the whole picture. Where a later
    // rectangle comes after it, something put a part of the map again.
    double _whole_ms = -1;
    int _paints = 0; // rectangles of at least half the map view
    // What the program had the system fetch from the disk meanwhile (its files' pages that
    // were not in the page cache), in KB; -1 where the system does not tell.
    double _disk_kb = -1;
};

// The bytes a process has had the system fetch from the storage (/proc/<pid>/io); -1 where the
// system does not tell.
long long DiskReadBytes(pid_t pid)
{
    const std::string io = ReadFile(fs::path("/proc") / std::to_string(pid) / "io");
    const std::size_t at = io.find("\nread_bytes:");
    if (at == std::string::npos) return -1;
    return std::atoll(io.c_str() + at + 12);
}

class MoveDriver
{
public:
    MoveDriver(MapWatch &x, Screen &screen, Child &child, xcb_window_t window)
        : _x(x)
        , _screen(screen)
        , _child(child)
        , _window(window)
    {}

    const Painted &Shown() const { return _shown; }

    // Reads the probe's lines until it has painted as wanted (and the damage meanwhile); false
    // after the limit.
    template <typename Wanted>
    bool WaitForPaint(Wanted wanted)
    {
        const long long limit = Now() + StepLimit;
        while (!wanted(_shown)) {
            if (Now() > limit) return false;
            Read(100);
        }
        return true;
    }

    // The map's time after input sent at that moment: wanted tells the probe's paint the move
    // asks for (or, with drew, the probe's "drew").
    template <typename Wanted>
    MoveTime Follow(long long input_at, Wanted wanted, bool drew = false)
    {
        MoveTime time;
        const long long disk_before = DiskReadBytes(_child._pid);
        const Painted start = _shown;
        _drew = false;
        long long seen_at = -1;
        long long last_map = -1;
        long long last_whole = -1;
        const long long limit = input_at + StepLimit;
        for (;;) {
            const long long now = Now();
            if (seen_at >= 0 && now - std::max(seen_at, last_map) >= Quiet) break;
            if (now > limit) return time;
            for (const Screen::Damage &d : Read(10)) {
                if (d._at < input_at) continue;
                const auto within = [&d](const Painted &p) {
                    return d._x < p._x + p._width && p._x < d._x + d._width &&
                           d._y < p._y + p._height && p._y < d._y + d._height;
                };
                if (!within(start) && !within(_shown)) continue;
                last_map = d._at;
                const long long area = static_cast<long long>(d._width) * d._height;
                if (2 * area >= static_cast<long long>(_shown._width) * _shown._height) {
                    ++time._paints;
                    last_whole = d._at;
                }
            }
            if (seen_at < 0 && (drew ? _drew : wanted(_shown))) seen_at = Now();
        }
        if (last_map < 0) return time;
        time._ok = true;
        time._ms = Ms(last_map - input_at);
        time._whole_ms = last_whole >= 0 ? Ms(last_whole - input_at) : -1;
        const long long disk_after = DiskReadBytes(_child._pid);
        if (disk_before >= 0 && disk_after >= disk_before)
            time._disk_kb = static_cast<double>(disk_after - disk_before) / 1024;
        return time;
    }

    // A zoom by its key (1 to 5).
    MoveTime Zoom(int level)
    {
        _screen.Focus(_window);
        Drain();
        const long long at = _screen.Key(static_cast<std::uint32_t>('1' + level));
        if (at < 0) return {};
        return Follow(at, [level](const Painted &p) { return p._level == level; });
    }

    // The Jump Dialog opened by its key and clicked at a share of its width and height: the
    // time from the click.
    MoveTime Jump(double across, double down)
    {
        (void)_x.MappedWindows();
        _screen.Focus(_window);
        if (_screen.Key('j') < 0) return {};
        xcb_window_t dialog = 0;
        const long long limit = Now() + StepLimit;
        while (dialog == 0 && Now() < limit) {
            pollfd fds[1] = {{_x.Descriptor(), POLLIN, 0}};
            (void)poll(fds, 1, 100);
            for (const MapWatch::Mapped &mapped : _x.MappedWindows())
                if (mapped._pid == _child._pid && _x.NameOf(mapped._window) == "Jump Dialog")
                    dialog = mapped._window;
        }
        if (dialog == 0) return {};
        // The dialog drawn and settled, as a player looks before he clicks.
        const long long settle = Now() + Quiet;
        while (Now() < settle)
            (void)Read(10);
        const auto [width, height] = _x.SizeOf(dialog);
        const Painted before = _shown;
        Drain();
        const long long at = _screen.Click(dialog, static_cast<int>(width * across),
                                           static_cast<int>(height * down));
        if (at < 0) return {};
        return Follow(at, [&before](const Painted &p) {
            return p._column != before._column || p._row != before._row;
        });
    }

    // The view drawn directly where it is (the probe's "draw").
    MoveTime DrawDirectly()
    {
        Drain();
        const long long at = Now();
        if (!_child.Send("draw")) return {};
        return Follow(at, [](const Painted &) { return false; }, true);
    }

private:
    // The damage reported before the input is sent (the window's earlier drawing), left out.
    void Drain()
    {
        _screen.Sync();
        (void)Read(0);
    }

    // What came within the wait: the damage, and the probe's lines taken in.
    std::vector<Screen::Damage> Read(int wait_ms)
    {
        pollfd fds[2] = {{_screen.Descriptor(), POLLIN, 0}, {_child._out, POLLIN, 0}};
        (void)poll(fds, 2, wait_ms);
        std::vector<Screen::Damage> damages = _screen.Damages();
        if ((fds[1].revents & POLLIN) != 0)
            for (const std::string &line : _child.ReadLines()) {
                std::istringstream words(line);
                std::string what;
                Painted painted;
                if (!(words >> what)) continue;
                if (what == "drew") _drew = true;
                if (what == "painted" &&
                    words >> painted._level >> painted._column >> painted._row >>
                        painted._width >> painted._height >> painted._window_width >>
                        painted._window_height >> painted._x >> painted._y >> painted._at)
                    _shown = painted;
            }
        return damages;
    }

    // Nothing more drawn into the map for this long ends a move.
    static constexpr long long Quiet = 300000000LL;
    static constexpr long long StepLimit = 30 * Second;

    MapWatch &_x;
    Screen &_screen;
    Child &_child;
    xcb_window_t _window;
    Painted _shown;
    bool _drew = false;
};

// The figures of one kind of move: the move's times and, beside each, the view drawn directly
// at the same place right after it.
struct MoveFigures
{
    std::vector<double> _move;
    std::vector<double> _whole; // to the whole picture, where the move drew one
    std::vector<double> _direct;
    std::vector<int> _paints;
    // Read from the disk during the move (KB) and during the view drawn directly after it.
    std::vector<double> _disk;
    std::vector<double> _direct_disk;
};
// By "scenario size level kind".
using MoveTable = std::map<std::string, MoveFigures>;

// One run of the moves: the program on a scenario in a window of that size, then the zoom keys
// 1 to 5 twice over (the first time, each level's first visit but for the one the program
// started at), each followed by three jumps through the Jump Dialog; every move followed by the
// view drawn directly where the move left it.
bool RunMoves(MapWatch &x, const Options &options, const std::string &scenario, int width,
              int height, MoveTable &table)
{
    std::vector<std::string> profile = {"intro=0", "blink=0"};
    profile.insert(profile.end(), options._settings.begin(), options._settings.end());
    const fs::path home = MakeHome(options, "moves", profile);
    Screen screen;
    if (!screen.IsOk()) {
        std::printf("moves: the X server has no XDamage or XTest\n");
        return false;
    }
    // The art's pages out of the system's cache before the program starts: what a move finds
    // there is what this program read, not what the runs before it left.
    DropFromPageCache(home / "Map");
    const long long start = Now();
    std::unique_ptr<Child> child =
        Start({(options._programs / "StartupProbe").string(), scenario}, home, Environment(home));
    if (child == nullptr) return false;
    const RunResult shown = Watch(x, *child, start, true);
    if (!shown._ok) {
        std::printf("moves on %s: the program showed no map\n", scenario.c_str());
        return false;
    }
    MoveDriver driver(x, screen, *child, shown._window);
    if (!Xdotool({"windowsize", "--sync", std::to_string(shown._window), std::to_string(width),
                  std::to_string(height)}) ||
        !driver.WaitForPaint([width, height](const Painted &p) {
            return p._window_width == width && p._window_height == height;
        })) {
        std::printf("moves on %s: the window was not resized to %dx%d\n", scenario.c_str(), width,
                    height);
        return false;
    }
    screen.Watch(shown._window);
    std::this_thread::sleep_for(TourSettleTime);
    const int first_level = driver.Shown()._level;
    constexpr std::array<std::pair<double, double>, 3> JumpPlaces = {
        {{0.15, 0.2}, {0.85, 0.8}, {0.5, 0.45}}};
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    std::printf("moves on %s at %s (load %s), the map view's time after the key or click, in ms, "
                "[the view drawn directly there], (rectangles of half the view or more):\n",
                scenario.c_str(), size, LoadAverage().c_str());
    bool ok = true;
    const auto record = [&](const std::string &kind, int level, const MoveTime &move,
                            const MoveTime &direct) {
        if (!move._ok || !direct._ok) {
            ok = false;
            return std::string(" failed");
        }
        MoveFigures &figures =
            table[scenario + " " + size + " " + std::to_string(level) + " " + kind];
        figures._move.push_back(move._ms);
        if (move._whole_ms >= 0) figures._whole.push_back(move._whole_ms);
        figures._direct.push_back(direct._ms);
        figures._paints.push_back(move._paints);
        if (move._disk_kb >= 0) figures._disk.push_back(move._disk_kb);
        if (direct._disk_kb >= 0) figures._direct_disk.push_back(direct._disk_kb);
        char text[96];
        std::snprintf(text, sizeof text, " %.1f [%.1f] (%d)", move._ms, direct._ms, move._paints);
        std::string shown = text;
        if (move._disk_kb > 0) {
            std::snprintf(text, sizeof text, " {%.0f KB from the disk}", move._disk_kb);
            shown += text;
        }
        return shown;
    };
    for (int pass = 0; pass < 2 && ok; ++pass)
        for (int level = 0; level < 5 && ok; ++level) {
            const bool first = pass == 0 && level != first_level;
            // What a level's first visit reads from the disk, the view drawn directly after it
            // reads there too.
            const CachedPages cached = first ? PagesInCache(home / "Map") : CachedPages{};
            const MoveTime zoom = driver.Zoom(level);
            if (first) DropReadSince(home / "Map", cached);
            const MoveTime zoom_direct = driver.DrawDirectly();
            std::string line = "  level " + std::to_string(level) + (first ? ", first" : "") +
                               ": zoom" +
                               record(first ? "zoom-first" : "zoom", level, zoom, zoom_direct) +
                               "; jumps";
            for (const auto &[across, down] : JumpPlaces) {
                if (!ok) break;
                const MoveTime jump = driver.Jump(across, down);
                const MoveTime jump_direct = driver.DrawDirectly();
                line += record("jump", level, jump, jump_direct);
            }
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
    if (!ok) std::printf("  a move showed no map\n");
    return ok;
}

double Most(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// The medians of every kind of move over the runs, beside the view drawn directly.
void ReportMoves(const MoveTable &table)
{
    std::printf("moves, medians over the runs in ms: the map after the key or click / the view "
                "drawn directly there (the ratio), the slowest move, the whole picture (the "
                "last rectangle of half the view or more) after the key or click, rectangles of "
                "half the view or more a move (the most), read from the disk during the move / "
                "during the view drawn directly (the most of the runs):\n");
    for (const auto &[kind, figures] : table) {
        const double move = Median(figures._move);
        const double direct = Median(figures._direct);
        std::printf("  %-32s %7.1f / %7.1f (%.2fx)  slowest %7.1f  whole %7.1f (%.2fx)  "
                    "paints %d  disk %.0f / %.0f KB  (%zu moves)\n",
                    kind.c_str(), move, direct, direct > 0 ? move / direct : 0.0,
                    *std::max_element(figures._move.begin(), figures._move.end()),
                    Median(figures._whole), direct > 0 ? Median(figures._whole) / direct : 0.0,
                    *std::max_element(figures._paints.begin(), figures._paints.end()),
                    Most(figures._disk), Most(figures._direct_disk), figures._move.size());
    }
}

void Report(const char *what, const std::vector<RunResult> &runs, bool program)
{
    std::vector<double> mapped;
    std::vector<double> drawn;
    std::vector<double> after_answer;
    std::vector<double> peak;
    int within = 0;
    std::printf("%s\n", what);
    std::printf("  %-4s %12s %12s %12s %12s %14s %10s\n", "run", "mapped ms", "dialog ms",
                "answered ms", "drawn ms", "drawn-answ ms", "peak MB");
    int n = 0;
    for (const RunResult &r : runs) {
        ++n;
        if (!r._ok) {
            std::printf("  %-4d failed\n", n);
            continue;
        }
        mapped.push_back(Ms(r._mapped));
        peak.push_back(static_cast<double>(r._peak_kb) / 1024.0);
        if (program) {
            drawn.push_back(Ms(r._drawn));
            after_answer.push_back(Ms(r._drawn - r._answered));
            within += r._drawn - r._answered <= AnswerToMapTarget ? 1 : 0;
            std::printf("  %-4d %12.1f %12.1f %12.1f %12.1f %14.1f %10.1f\n", n, Ms(r._mapped),
                        Ms(r._dialog), Ms(r._answered), Ms(r._drawn), Ms(r._drawn - r._answered),
                        static_cast<double>(r._peak_kb) / 1024.0);
        } else {
            std::printf("  %-4d %12.1f %12s %12s %12s %14s %10.1f\n", n, Ms(r._mapped), "", "", "",
                        "", static_cast<double>(r._peak_kb) / 1024.0);
        }
    }
    if (program) {
        std::printf("  median: mapped %.1f ms, drawn %.1f ms, drawn after answer %.1f ms, peak "
                    "%.1f MB\n",
                    Median(mapped), Median(drawn), Median(after_answer), Median(peak));
        std::printf("  drawn after answer: at most %.1f ms; within %.0f ms in %d of %zu runs\n",
                    after_answer.empty()
                        ? 0.0
                        : *std::max_element(after_answer.begin(), after_answer.end()),
                    Ms(AnswerToMapTarget), within, runs.size());
    } else
        std::printf("  median: mapped %.1f ms, peak %.1f MB\n", Median(mapped), Median(peak));
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    options._programs = fs::absolute(fs::path(argv[0])).parent_path();
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool has_value = i + 1 < argc;
        if (option == "--runs" && has_value) {
            options._runs = std::max(0, std::atoi(argv[++i]));
        } else if (option == "--idle" && has_value) {
            options._idle_seconds = std::max(0, std::atoi(argv[++i]));
        } else if (option == "--scenario" && has_value) {
            options._scenarios.emplace_back(argv[++i]);
        } else if (option == "--home" && has_value) {
            // The runs' homes link to its folders from elsewhere: a relative name would leave
            // the links pointing nowhere.
            options._home = fs::absolute(argv[++i]);
        } else if (option == "--music" && has_value) {
            options._music = std::atoi(argv[++i]) != 0;
        } else if (option == "--idle-rounds" && has_value) {
            options._idle_rounds = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--tour" && has_value) {
            int width = 0;
            int height = 0;
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 ||
                height <= 0) {
                std::fprintf(stderr, "--tour takes a window size, as 1024x768\n");
                return 2;
            }
            options._tours.emplace_back(width, height);
        } else if (option == "--moves" && has_value) {
            int width = 0;
            int height = 0;
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 ||
                height <= 0) {
                std::fprintf(stderr, "--moves takes a window size, as 1920x1080\n");
                return 2;
            }
            options._moves.emplace_back(width, height);
        } else if (option == "--move-runs" && has_value) {
            options._move_runs = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--set" && has_value) {
            options._settings.emplace_back(argv[++i]);
        } else if (option == "--shots" && has_value) {
            options._shots = fs::absolute(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--idle SECONDS] [--scenario NAME]... "
                         "[--home FOLDER] [--music 0|1] [--idle-rounds N] [--tour WIDTHxHEIGHT]... "
                         "[--set SETTING=VALUE]... [--shots FOLDER] [--moves WIDTHxHEIGHT]... "
                         "[--move-runs N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (options._scenarios.empty()) options._scenarios = {"main.scn", "bench250.scn"};
    MapWatch x;
    if (!x.IsOk()) {
        std::fprintf(stderr, "no X server (DISPLAY) to watch\n");
        return 1;
    }
    std::printf("load average at the start: %s\n", LoadAverage().c_str());
    // Unmeasured first runs: the files into the page cache.
    (void)RunPlain(x, options);
    for (const std::string &scenario : options._scenarios)
        (void)RunProgram(x, options, scenario);
    int status = 0;
    for (const auto &[width, height] : options._tours) {
        for (const std::string &scenario : options._scenarios)
            status |= RunTour(x, options, scenario, width, height);
        std::printf("load average after the tours: %s\n", LoadAverage().c_str());
    }
    if (!options._moves.empty()) {
        MoveTable moves;
        // Interleaved, so that a change of the machine's load touches every size alike.
        for (int run = 0; run < options._move_runs; ++run)
            for (const auto &[width, height] : options._moves)
                for (const std::string &scenario : options._scenarios)
                    status |= RunMoves(x, options, scenario, width, height, moves) ? 0 : 1;
        ReportMoves(moves);
        std::printf("load average after the moves: %s\n", LoadAverage().c_str());
    }
    std::vector<RunResult> plain;
    std::map<std::string, std::vector<RunResult>> program;
    // Interleaved, so that a change of the machine's load touches every kind alike.
    for (int run = 0; run < options._runs; ++run) {
        plain.push_back(RunPlain(x, options));
        for (const std::string &scenario : options._scenarios)
            program[scenario].push_back(RunProgram(x, options, scenario));
    }
    if (options._runs > 0) {
        Report("plain Qt main window", plain, false);
        for (const std::string &scenario : options._scenarios)
            Report(("the program on " + scenario).c_str(), program[scenario], true);
        std::printf("load average after the runs: %s\n", LoadAverage().c_str());
    }
    if (options._idle_seconds > 0) {
        status |= MeasureIdle(x, options);
        std::printf("load average after the idle measurement: %s\n", LoadAverage().c_str());
    }
    Reap(true);
    fs::remove_all(fs::temp_directory_path() / ("startup-bench-" + std::to_string(getpid())));
    return status;
}
