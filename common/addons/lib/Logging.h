#pragma once
// The one logging facility: dated, headed lines appended to the log files under the home folder,
// optionally shown in a message box; entry and exit traces of the program's operations.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
using XCSourceLocation = std::source_location;
#define XC_HERE XCSourceLocation::current()
#else
// Some standard libraries (clang 14 over libstdc++ 12, the fuzz build) lack std::source_location;
// the compiler's builtins give the same three facts.
struct XCSourceLocation
{
    static constexpr XCSourceLocation current(const char *file = __builtin_FILE(),
                                              unsigned line = __builtin_LINE(),
                                              const char *function = __builtin_FUNCTION()) noexcept
    {
        XCSourceLocation where;
        where._file = file;
        where._line = line;
        where._function = function;
        return where;
    }
    constexpr const char *file_name() const noexcept { return _file; }
    constexpr unsigned line() const noexcept { return _line; }
    constexpr const char *function_name() const noexcept { return _function; }

    const char *_file = "";
    unsigned _line = 0;
    const char *_function = "";
};
// The builtin gives only the bare function name; the logs name the class too
// ("Scenario::NextPhase").
#define XC_HERE XCSourceLocation::current(__FILE__, __LINE__, __PRETTY_FUNCTION__)
#endif

enum LogDestination : int
{
    LogToConsole = 0,
    LogToErrorLog = 1,
    LogToEngineLog = 2,
    LogToAiLog = 3,
    LogToPathLog = 4
};

enum LogSeverity : int
{
    LogDebug = 0,
    LogInfo = 1,
    LogNotice = 2,
    LogWarning = 3,
    LogError = 4,
    LogTrace = 5
};

// Message box type flags and answers, as the message-box hook receives and returns them.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

extern int _loglevel;
extern int _ai_loglevel;
extern std::string ProgramFileName;
extern std::string ErrorLogPath;
extern std::string EngineLogPath;
extern std::string AiLogPath;
extern std::string PathLogPath;
extern bool _in_test;
extern int _scrolling_type;
extern bool _pause_auto_scrollX;

void logit(int destination, bool box, int severity, int id, const char *source_file, int line,
           const char *function_name, const char *format, ...)
    __attribute__((format(printf, 8, 9)));
[[noreturn]] void logit_fatal(int destination, bool box, int severity, int id,
                              const char *source_file, int line, const char *function_name,
                              const char *format, ...) __attribute__((format(printf, 8, 9)));
void logit_raw(int destination, const char *caller_name, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void SetLogLevel(int level);

// Builds the four log paths as "<home>\Logs\<name>"; with empty_run_logs the engine,
// computer-opponent and path logs are emptied so each run starts them afresh.
void InitLogPaths(const std::string &home_folder, bool empty_run_logs);

// The platform's message box. The user interface installs one; without it the box is written to
// standard error and answered with its default button, so the engine runs without a window.
using MessageBoxHook = std::function<int(const char *text, const char *caption, int type)>;
void SetMessageBoxHook(MessageBoxHook hook);
// Installs the hook and gives back the one it replaces, so that a caller can put it back.
MessageBoxHook ExchangeMessageBoxHook(MessageBoxHook hook);
int ShowMessageBox(const char *text, const char *caption, int type);
int DefaultMessageBoxAnswer(int type);

// The severity's name as printed in a header: "DEBUG" ... "TRACE".
const char *SeverityName(int severity);
// "Map::ReadSub" out of a compiler's full function signature.
std::string QualifiedName(const char *signature);

// Trace classes: the log level above which the pair is written, and its message ids.
struct TraceClass
{
    int _above;
    int _enter_id;
    int _exit_id;
};
constexpr TraceClass TraceMain{0, 2011, 2012};
constexpr TraceClass TraceLevel{2, 2021, 2022};
constexpr TraceClass TraceFrequent{4, 2031, 2032};
constexpr TraceClass TraceConstructor{6, 2041, 2042};

// Writes "entering %s()" on construction and "exiting %s()" on every way out of the scope.
class XCTrace
{
public:
    XCTrace(const TraceClass &level, const XCSourceLocation &where);
    ~XCTrace();
    XCTrace(const XCTrace &) = delete;
    XCTrace &operator=(const XCTrace &) = delete;

private:
    const TraceClass *_level;
    XCSourceLocation _where;
    bool _active;
};

#define XC_TRACE(level) const XCTrace xc_trace_scope(level, XC_HERE)

// A detail line "in <function>(), ..." to the engine log at log level above 1.
void XCDetail(const XCSourceLocation &where, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
#define XC_DETAIL(...)                                                                             \
    do {                                                                                           \
        if (_loglevel > 1) XCDetail(XC_HERE, __VA_ARGS__);                                         \
    } while (0)

// A line with the calling function's position and qualified name filled in.
void XCLogAt(const XCSourceLocation &where, int destination, bool box, int severity, int id,
             const char *format, ...) __attribute__((format(printf, 6, 7)));
#define XC_LOG(destination, box, severity, id, ...)                                                \
    XCLogAt(XC_HERE, destination, box, severity, id, __VA_ARGS__)

// A failure with a file, to the error log and in a box, both naming the file by where it lies on
// the disk ("/home/me/zrk/Saves/harrow.bte file data error, at or before line 3") however the
// program holds its name. Answers the message, for a caller that keeps it.
std::string XCFileErrorAt(const XCSourceLocation &where, int id, std::string_view path,
                          const char *format, ...) __attribute__((format(printf, 4, 5)));
#define XC_FILE_ERROR(id, path, ...) XCFileErrorAt(XC_HERE, id, path, __VA_ARGS__)

// Lines of one kind that can come in floods (what a peer sends that is refused, connections that
// are dropped): at most so many a period are written one by one; the rest are only counted, and
// the count is written as one line once the period is over. Each object serves one thread.
class LogBudget
{
public:
    using Clock = std::chrono::steady_clock;

    LogBudget(int lines, Clock::duration period);

    // True when a line may be written now; false when it is only counted.
    [[nodiscard]] bool Take(Clock::time_point now = Clock::now());
    // The lines counted but not written in a period that is over (0 while the period lasts);
    // each count is given once.
    [[nodiscard]] int Overflow(Clock::time_point now = Clock::now());
    // The lines counted but not written so far, given once, whether the period is over or not.
    [[nodiscard]] int Flush();

private:
    int _lines;
    Clock::duration _period;
    Clock::time_point _period_end{};
    int _written = 0;
    int _counted = 0;
};
