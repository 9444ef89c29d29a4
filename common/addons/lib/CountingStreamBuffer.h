#pragma once
// An input stream buffer over an opened file's buffer that counts line ends, so that a reader that
// fails can name the line: "%s file data error, at or before line %d".

#include <functional>
#include <istream>
#include <streambuf>
#include <string>

class String;

class CountingStreamBuffer : public std::streambuf
{
public:
    explicit CountingStreamBuffer(std::streambuf *inner);

    // The line to report after a failed read: the noted line, or else the current one.
    int ReportLine() const { return _error_line != 0 ? _error_line : _line; }
    int Line() const { return _line; }
    int ErrorLine() const { return _error_line; }

    std::streambuf *_inner;
    int _line;
    int _error_line;
    // Set by a reader that has already told the user why it fails (a file it names is missing):
    // the data-error message would only repeat it.
    bool _reported;

protected:
    int_type pbackfail(int_type c) override;
    int_type underflow() override;
    int_type uflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    pos_type Rewind(std::ios_base::openmode which);
};

// Opens a game file, clears the read-error flag and hands the reader a stream through a counting
// buffer; a missing file, an unopenable one or a failed read is reported to the user with the
// file's name ("%s not found", "%s file open error", "%s file data error, at or before line %d").
// A failure the reader has reported itself (the buffer's `_reported`) is not reported again.
bool ReadGameFile(const String &path, const std::function<bool(std::istream &)> &read);

// What the last failed `ReadGameFile` told the user, word for word, or empty when the last one
// read its file. A caller that shows no message boxes (a test run) prints it instead, so that the
// file and the line are named there too. A read nested in another (a scenario's order of battle)
// leaves its own text when the outer read fails through it.
const std::string &LastGameFileFailure();
// Keeps a failure's text as the last one (for a reader that tells the user itself) and answers it,
// to be logged.
const char *KeepGameFileFailure(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Forgets the last failure, before a read that may fail without `ReadGameFile`.
void ForgetGameFileFailure();
