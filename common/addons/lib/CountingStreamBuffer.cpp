// Counts the line ends a reader has passed, so that a file that fails to read can be reported with
// the line where it went wrong.

#include "common/addons/lib/CountingStreamBuffer.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>

// The inner buffer's get area is protected, so it is reached through the public streambuf calls:
// sgetc looks without taking, sbumpc takes, sungetc steps back.

CountingStreamBuffer::CountingStreamBuffer(std::streambuf *inner)
    : _inner(inner)
    , _line(1)
    , _error_line(0)
    , _reported(false)
{}

// Only looks at the next character, so nothing is counted here. This class sets up no get area of
// its own, so characters are taken one by one through uflow, where the counting happens.
CountingStreamBuffer::int_type CountingStreamBuffer::underflow()
{
    return _inner == nullptr ? traits_type::eof() : _inner->sgetc();
}

CountingStreamBuffer::int_type CountingStreamBuffer::uflow()
{
    if (_inner == nullptr) return traits_type::eof();
    const int_type c = _inner->sbumpc();
    if (c == traits_type::to_int_type('\n')) {
        if (_read_error && _error_line == 0) _error_line = _line;
        ++_line;
    }
    return c;
}

// Steps back one character, where eof as c means whichever came before. Going back over a line end
// lowers the count, so reading it again does not count it twice.
CountingStreamBuffer::int_type CountingStreamBuffer::pbackfail(int_type c)
{
    if (_inner == nullptr) return traits_type::eof();
    const int_type back = _inner->sungetc();
    if (back == traits_type::eof()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof()) && !traits_type::eq_int_type(c, back)) {
        // A different character cannot be put back into a file; take the step again.
        _inner->sbumpc();
        return traits_type::eof();
    }
    if (back == traits_type::to_int_type('\n')) --_line;
    return back;
}

// Callers must have checked _inner for null. The counters restart with the position, as the line
// number is known without reading only at the beginning.
CountingStreamBuffer::pos_type CountingStreamBuffer::Rewind(std::ios_base::openmode which)
{
    _line = 1;
    _error_line = 0;
    _reported = false;
    return _inner->pubseekpos(0, which);
}

CountingStreamBuffer::pos_type CountingStreamBuffer::seekoff(off_type off,
                                                             std::ios_base::seekdir dir,
                                                             std::ios_base::openmode which)
{
    // Any other target is refused, and so is asking for the current position, because the line
    // count could not follow.
    if (_inner == nullptr || off != 0 || dir != std::ios_base::beg) return pos_type(off_type(-1));
    return Rewind(which);
}

CountingStreamBuffer::pos_type CountingStreamBuffer::seekpos(pos_type pos,
                                                             std::ios_base::openmode which)
{
    if (_inner == nullptr || pos != pos_type(0)) return pos_type(off_type(-1));
    return Rewind(which);
}

namespace {

std::string &LastFailure()
{
    static std::string text;
    return text;
}

} // namespace

// Formats in two passes, the first only measuring the length. That pass uses up args, hence the
// copy for the second. A formatting error leaves an empty text. The returned pointer holds until
// the kept text next changes.
const char *KeepGameFileFailure(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string &text = LastFailure();
    text.assign(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text.c_str();
}

// Refers to the single kept text itself, which the next ReadGameFile clears; copy it to keep it
// longer.
const std::string &LastGameFileFailure()
{
    return LastFailure();
}

void ForgetGameFileFailure()
{
    LastFailure().clear();
}

// Returns what read returns, or false when the file is missing or cannot be opened. The failure
// text is cleared first, so an old message cannot be taken for this file's.
bool ReadGameFile(const String &path, const std::function<bool(std::istream &)> &read)
{
    XC_TRACE(TraceLevel);
    LastFailure().clear();
    if (!FileExists(path.Text())) {
        (void)KeepGameFileFailure("%s", XC_FILE_ERROR(100, path.Str(), "not found").c_str());
        return false;
    }
    std::ifstream file(RealPath(path.Str()));
    if (!file) {
        (void)KeepGameFileFailure("%s", XC_FILE_ERROR(102, path.Str(), "file open error").c_str());
        return false;
    }
    // Borrows the file's buffer, so it is declared after file and destroyed before it.
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    // Cleared for each file, or an error from an earlier one would mark this file's first line end
    // as faulty.
    _read_error = false;
    if (!read(in)) {
        // When _reported is set, the general message is left out and the text kept so far stands.
        if (!counted._reported) {
            const std::string failure = XC_FILE_ERROR(
                1000, path.Str(), "file data error, at or before line %d", counted.ReportLine());
            (void)KeepGameFileFailure("%s", failure.c_str());
        }
        return false;
    }
    return true;
}
