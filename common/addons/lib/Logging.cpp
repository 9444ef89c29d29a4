// Writes the program's log files and message boxes, and the traces of its operations, from any
// thread.

#include "common/addons/lib/Logging.h"

#include "common/platform/FilePath.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

// Formats messages, adds a dated header, appends them to the log files and shows some of them in a
// message box. The logging calls that carry a severity meet in LogAndShow, which writes the line
// under one lock and opens the box after releasing it; logit_raw writes its text without a header.
// XCTrace and XCDetail build on logit and take the function's name from its signature. The log
// paths, the log level and the test flag are globals shared by all of these; until InitLogPaths
// has set the paths, file lines go to standard error. LogBudget stands apart and only counts.
int _loglevel = 0;
int _ai_loglevel = 0;
std::string ProgramFileName;
std::string ErrorLogPath;
std::string EngineLogPath;
std::string AiLogPath;
std::string PathLogPath;
bool _in_test = false;
int _scrolling_type = 0;
bool _pause_auto_scrollX = false;

namespace
{

// Indexed by LogSeverity, so the order must follow that enum; SeverityName checks the range first.
constexpr const char *SeverityNames[] = {"DEBUG", "INFO", "NOTICE", "WARNING", "ERROR", "TRACE"};

// The sound player's refill thread logs too; one lock keeps lines whole and the hook safe.
std::mutex &LogMutex()
{
    // Created on first use, so that logging works even from the constructor of another file's
    // global object.
    static std::mutex mutex;
    return mutex;
}

// Holds the installed hook; callers take LogMutex before they read or change it.
MessageBoxHook &BoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

std::string VFormat(const char *format, va_list args)
{
    // The text is formatted twice, first to measure and then to write. A va_list cannot be walked
    // twice, so the measuring pass gets a copy.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0)
        return {};
    // One extra byte takes the terminating null that vsnprintf writes, and the resize below drops
    // it again: "abc" measures 3, uses 4 and ends as 3.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(size));
    return text;
}

std::string BaseName(const char *path)
{
    const std::string text = path == nullptr ? "" : path;
    // Cuts at either kind of separator, so "lib\\x/Logging.cpp" gives "Logging.cpp"; a path
    // without one is kept whole.
    const size_t cut = text.find_last_of("\\/");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// Opens, appends and closes per line. A file that cannot be opened or closed sends the line to
// standard error instead: a full disk must not end a battle and lose it unsaved.
void AppendToFile(const std::string &path, const std::string &line, const char *caller)
{
    // An empty path, as before InitLogPaths, takes the same way out as a file that cannot be
    // opened.
    std::FILE *file = path.empty() ? nullptr : std::fopen(RealPath(path).c_str(), "a");
    if (file == nullptr) {
        std::fprintf(stderr, "in %s() (called from %s()): %s file open error\n", "logit", caller,
                     ShownPath(path).c_str());
        std::fputs(line.c_str(), stderr);
        return;
    }
    std::fputs(line.c_str(), file);
    std::fflush(file);
    if (std::fclose(file) != 0)
        std::fprintf(stderr, "in %s(): %s file close error\n", "logit", ShownPath(path).c_str());
}

void WriteLine(int destination, const std::string &line, const char *caller)
{
    switch (destination) {
    case LogToConsole:
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        break;
    case LogToErrorLog:
        // Errors go to both files, so the engine log shows them in sequence with the lines around
        // them.
        AppendToFile(ErrorLogPath, line, caller);
        AppendToFile(EngineLogPath, line, caller);
        break;
    case LogToEngineLog:
        AppendToFile(EngineLogPath, line, caller);
        break;
    case LogToAiLog:
        AppendToFile(AiLogPath, line, caller);
        break;
    case LogToPathLog:
        AppendToFile(PathLogPath, line, caller);
        break;
    default:
        break;
    }
}

// Severities whose header names the source file, line and function; the others print only the
// severity and the id.
bool HasPosition(int severity)
{
    return severity == LogDebug || severity == LogError || severity == LogTrace;
}

std::string HeadedLine(int severity, int id, const char *source_file, int line,
                       const char *function_name, const std::string &message)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills a struct of our own, which matters because the header is built
    // before LogMutex is taken.
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string text = stamp;
    const std::string header =
        HasPosition(severity)
            ? std::string(" ") + ProgramFileName + ": [" + SeverityName(severity) + " ID " +
                  std::to_string(id) + "] (" + BaseName(source_file) + ", line " +
                  std::to_string(line) + ", " + (function_name ? function_name : "") + "()) "
            : std::string(" ") + ProgramFileName + ": [" + SeverityName(severity) + " ID " +
                  std::to_string(id) + "] ";
    return text + header + message + "\n";
}

// Pauses edge scrolling while a line is written or its box is up, as the map view expects.
class ScrollPause
{
public:
    explicit ScrollPause(bool pause)
        : _saved(_pause_auto_scrollX)
    {
        if (pause)
            _pause_auto_scrollX = true;
    }
    // Puts back the saved value rather than false, so that a pause inside another one does not end
    // the outer pause early.
    ~ScrollPause() { _pause_auto_scrollX = _saved; }

private:
    bool _saved;
};

// The line goes to the log with its header; the box, for the player, shows only the words of the
// message: where in the source it was written belongs in the log alone.
void LogAndShow(int destination, bool box, int severity, int id, const char *source_file, int line,
                const char *function_name, const std::string &message, const std::string &shown)
{
    const ScrollPause pause(_scrolling_type == 1);
    const std::string text = HeadedLine(severity, id, source_file, line, function_name, message);
    {
        // The lock covers only the writing. ShowMessageBox takes the same mutex, which is not
        // recursive, so holding it any longer would deadlock; it would also block other threads
        // while the box is up.
        const std::lock_guard<std::mutex> lock(LogMutex());
        WriteLine(destination, text, function_name ? function_name : "");
    }
    // In a test run the call is skipped, since ShowMessageBox would write the same message to the
    // engine log a second time.
    if (box && !_in_test) ShowMessageBox(shown.c_str(), SeverityName(severity), MB_OK);
}

void VLogit(int destination, bool box, int severity, int id, const char *source_file, int line,
            const char *function_name, const char *format, va_list args)
{
    const std::string message = VFormat(format, args);
    LogAndShow(destination, box, severity, id, source_file, line, function_name, message, message);
}

} // namespace

const char *SeverityName(int severity)
{
    if (severity < LogDebug || severity > LogTrace)
        return "UNKNOWN";
    return SeverityNames[severity];
}

void logit(int destination, bool box, int severity, int id, const char *source_file, int line,
           const char *function_name, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    VLogit(destination, box, severity, id, source_file, line, function_name, format, args);
    va_end(args);
}

void logit_fatal(int destination, bool box, int severity, int id, const char *source_file,
                 int line, const char *function_name, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    VLogit(destination, box, severity, id, source_file, line, function_name, format, args);
    va_end(args);
    // Runs the destructors of static objects but not those of locals in the calling functions, so
    // traces still open there write no "exiting" line.
    std::exit(1);
}

void logit_raw(int destination, const char *caller_name, const char *format, ...)
{
    // Pauses for any nonzero scrolling type, whereas LogAndShow does so only for type 1.
    const ScrollPause pause(_scrolling_type != 0);
    va_list args;
    va_start(args, format);
    const std::string text = VFormat(format, args);
    va_end(args);
    const std::lock_guard<std::mutex> lock(LogMutex());
    // The text is written as it is, so the caller's format must bring its own line end.
    WriteLine(destination, text, caller_name ? caller_name : "");
}

void SetLogLevel(int level)
{
    constexpr const char *Name = "SetLogLevel";
    // The "entering" line is judged by the old level and the "exiting" line by the new one. Going
    // from 0 to 3 writes only "exiting", going from 3 to 0 only "entering"; the line between them
    // is written in both cases.
    const int old_level = _loglevel;
    if (old_level > 0)
        logit(LogToEngineLog, false, LogTrace, TraceMain._enter_id, __FILE__, __LINE__, Name,
              "entering %s()", Name);
    _loglevel = level;
    logit(LogToEngineLog, true, LogInfo, 1, __FILE__, __LINE__, Name,
          "in %s(), old log level %d, new log level %d", Name, old_level, level);
    if (level > 0)
        logit(LogToEngineLog, false, LogTrace, TraceMain._exit_id, __FILE__, __LINE__, Name,
              "exiting %s()", Name);
}

void InitLogPaths(const std::string &home_folder, bool empty_run_logs)
{
    const std::string logs = home_folder + "\\Logs\\";
    ErrorLogPath = logs + "error.log";
    EngineLogPath = logs + "engine.log";
    AiLogPath = logs + "ai.log";
    PathLogPath = logs + "path.log";
    if (!empty_run_logs)
        return;
    // The error log is left out, so errors of earlier runs stay. A file that does not exist yet
    // makes remove fail, which does no harm.
    for (const std::string *path : {&EngineLogPath, &AiLogPath, &PathLogPath})
        std::remove(RealPath(*path).c_str());
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    const std::lock_guard<std::mutex> lock(LogMutex());
    BoxHook() = std::move(hook);
}

MessageBoxHook ExchangeMessageBoxHook(MessageBoxHook hook)
{
    const std::lock_guard<std::mutex> lock(LogMutex());
    // Taking the old hook and setting the new one under a single lock keeps another thread's hook
    // from slipping in between and being lost.
    MessageBoxHook old = std::move(BoxHook());
    BoxHook() = std::move(hook);
    return old;
}

int DefaultMessageBoxAnswer(int type)
{
    // The low four bits choose the buttons and 0xF00 the default one; the icon bits fall in
    // neither mask. MB_YESNO | MB_DEFBUTTON2 is 0x104: 4 gives yes and no, 0x100 gives index 1, so
    // the answer is IDNO.
    constexpr int ButtonsMask = 0xF;
    constexpr int DefaultMask = 0xF00;
    int buttons[3] = {IDOK, 0, 0};
    switch (type & ButtonsMask) {
    case MB_OKCANCEL:
        buttons[0] = IDOK;
        buttons[1] = IDCANCEL;
        break;
    case MB_YESNOCANCEL:
        buttons[0] = IDYES;
        buttons[1] = IDNO;
        buttons[2] = IDCANCEL;
        break;
    case MB_YESNO:
        buttons[0] = IDYES;
        buttons[1] = IDNO;
        break;
    default:
        break;
    }
    const int index = (type & DefaultMask) == MB_DEFBUTTON3   ? 2
                      : (type & DefaultMask) == MB_DEFBUTTON2 ? 1
                                                              : 0;
    // A default that names a button the box lacks falls back to the first: MB_OK with
    // MB_DEFBUTTON2 finds 0 at index 1 and answers IDOK.
    return buttons[index] != 0 ? buttons[index] : buttons[0];
}

int ShowMessageBox(const char *text, const char *caption, int type)
{
    // A test run has nobody to answer a box: its text goes to the engine log and the run goes on
    // with the box's default answer.
    if (_in_test) {
        const int answer = DefaultMessageBoxAnswer(type);
        logit(LogToEngineLog, false, LogInfo, 1, __FILE__, __LINE__, "ShowMessageBox",
              "in ShowMessageBox(), \"%s\" answered %d: %s", caption ? caption : "", answer,
              text ? text : "");
        return answer;
    }
    // The hook is copied under the lock and called without it, so that it may itself log or
    // exchange hooks while the box is open.
    MessageBoxHook hook;
    {
        const std::lock_guard<std::mutex> lock(LogMutex());
        hook = BoxHook();
    }
    if (hook)
        return hook(text ? text : "", caption ? caption : "", type);
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return DefaultMessageBoxAnswer(type);
}

// Reduces a signature in three cuts: "bool Map::ReadSub(int) [with T = int]" loses the template
// note, then the parameter list, then everything up to the last space, leaving "Map::ReadSub". A
// bare name passes through unchanged.
std::string QualifiedName(const char *signature)
{
    if (signature == nullptr)
        return {};
    std::string text = signature;
    const size_t with = text.find(" [with ");
    if (with != std::string::npos)
        text.erase(with);
    // The parameter list opens at the first '(' outside template brackets.
    int depth = 0;
    size_t open = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<')
            ++depth;
        else if (text[i] == '>')
            --depth;
        else if (text[i] == '(' && depth == 0) {
            open = i;
            break;
        }
    }
    if (open != std::string::npos)
        text.erase(open);
    depth = 0;
    // Scans backwards for the space that ends the return type, so '>' opens a bracket and '<'
    // closes it. In "int Foo<a, b>::Get" the space inside the brackets has depth 1 and is passed
    // over, which gives "Foo<a, b>::Get".
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == '>')
            ++depth;
        else if (text[i] == '<')
            --depth;
        else if (text[i] == ' ' && depth == 0)
            return text.substr(i + 1);
    }
    return text;
}

// The comparison is strict: TraceLevel, with 2, needs log level 3. Only a pointer to the trace
// class is kept, so that object must outlive the trace.
XCTrace::XCTrace(const TraceClass &level, const XCSourceLocation &where)
    : _level(&level)
    , _where(where)
    , _active(_loglevel > level._above)
{
    if (!_active)
        return;
    // The name is worked out only for an active trace, so a trace that is switched off costs
    // little more than the comparison.
    const std::string name = QualifiedName(_where.function_name());
    logit(LogToEngineLog, false, LogTrace, _level->_enter_id, _where.file_name(),
          static_cast<int>(_where.line()), name.c_str(), "entering %s()", name.c_str());
}

XCTrace::~XCTrace()
{
    // No exit is written without its entry, even if the level rises inside the scope; if the level
    // drops, the exit is left out.
    if (!_active || _loglevel <= _level->_above)
        return;
    const std::string name = QualifiedName(_where.function_name());
    logit(LogToEngineLog, false, LogTrace, _level->_exit_id, _where.file_name(),
          static_cast<int>(_where.line()), name.c_str(), "exiting %s()", name.c_str());
}

void XCDetail(const XCSourceLocation &where, const char *format, ...)
{
    // The log level is not tested here; the XC_DETAIL macro does that before it evaluates the
    // arguments.
    const std::string name = QualifiedName(where.function_name());
    va_list args;
    va_start(args, format);
    const std::string message = VFormat(format, args);
    va_end(args);
    // The finished message goes in through "%s", so percent signs in it are not read as a format
    // again.
    logit(LogToEngineLog, false, LogDebug, 0, where.file_name(), static_cast<int>(where.line()),
          name.c_str(), "in %s(), %s", name.c_str(), message.c_str());
}

void XCLogAt(const XCSourceLocation &where, int destination, bool box, int severity, int id,
             const char *format, ...)
{
    // Kept in a local because the c_str() pointer passed on must stay valid until VLogit returns.
    const std::string name = QualifiedName(where.function_name());
    va_list args;
    va_start(args, format);
    VLogit(destination, box, severity, id, where.file_name(), static_cast<int>(where.line()),
           name.c_str(), format, args);
    va_end(args);
}

std::string XCFileErrorAt(const XCSourceLocation &where, int id, std::string_view path,
                          const char *format, ...)
{
    const std::string name = QualifiedName(where.function_name());
    va_list args;
    va_start(args, format);
    const std::string words = VFormat(format, args);
    va_end(args);
    // The path is joined on after formatting, so a percent sign in a file name is harmless.
    const std::string message = ShownPath(path) + " " + words;
    LogAndShow(LogToErrorLog, true, LogError, id, where.file_name(), static_cast<int>(where.line()),
               name.c_str(), message, message);
    return message;
}

// With 3 lines a period, five calls of Take in one period answer true three times and then false
// twice; once the period is over, Overflow gives 2 and, if asked again, 0.
LogBudget::LogBudget(int lines, Clock::duration period)
    : _lines(lines)
    , _period(period)
{
}

bool LogBudget::Take(Clock::time_point now)
{
    // A period starts with the first Take after the last one ended, not on a fixed beat. Since
    // _period_end begins at the clock's zero point, the first call normally opens one.
    if (now >= _period_end) {
        // The count of a period that is over waits for Overflow; a new period begins.
        _period_end = now + _period;
        _written = 0;
    }
    if (_written < _lines) {
        ++_written;
        return true;
    }
    // Not reset with _written, so lines held back in several periods add up until Overflow or
    // Flush collects them.
    ++_counted;
    return false;
}

int LogBudget::Overflow(Clock::time_point now)
{
    if (now < _period_end)
        return 0;
    return Flush();
}

int LogBudget::Flush()
{
    // Setting the count to zero as it is read is what makes each held-back line reported once.
    const int counted = _counted;
    _counted = 0;
    return counted;
}
