// Reads the head of a scenario or saved battle for the file chooser's preview, whatever the file
// holds.

#include "zrk/FilePreview.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <istream>
#include <string>

namespace {

constexpr int SkippedScenarioLines = 10;
constexpr int ScriptlessVersion = 9;
constexpr char TitleSeparator = '|';

// One line without its line end, at most PreviewLineLength characters kept. False at the end of
// the stream with nothing read.
bool ReadLine(std::istream &in, std::string &line)
{
    line.clear();
    std::istream::sentry ok(in, true);
    if (!ok) return false;
    std::streambuf *buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        any = true;
        if (c == '\n') break;
        if (line.size() < static_cast<std::size_t>(PreviewLineLength))
            line.push_back(static_cast<char>(c));
    }
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!any) in.setstate(std::ios::failbit);
    return any;
}

// The whole number the line begins with (blanks first allowed); false when there is none or it is
// out of range.
bool LeadingCount(const std::string &line, long &count)
{
    const char *text = line.c_str();
    char *end = nullptr;
    errno = 0;
    count = std::strtol(text, &end, 10);
    return end != text && errno == 0;
}

// The last blank-separated field of the line; empty for a blank line.
std::string LastField(const std::string &line)
{
    std::size_t end = line.find_last_not_of(" \t");
    if (end == std::string::npos) return {};
    std::size_t begin = line.find_last_of(" \t", end);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return line.substr(begin, end - begin + 1);
}

} // namespace

bool ReadFilePreview(std::istream &in, int kind, FilePreview &preview)
{
    preview = FilePreview{};
    const bool scenario = kind == PreviewScenario;
    std::string line;
    if (!scenario && (kind == 3 || kind == 5)) {
        if (!ReadLine(in, line)) return false;
        preview._encrypted = line == EncipheredHeader;
        if (!ReadLine(in, line)) return false;
    }
    int version = 1;
    if (!ReadLine(in, line)) return false;
    long number = 0;
    if (LeadingCount(line, number)) version = static_cast<int>(number);

    if (!ReadLine(in, line)) return false;
    if (scenario || kind != 1) {
        // A scenario's title line holds the title and the date apart by '|': shown as the
        // battle shows its title, with a blank between.
        std::replace(line.begin(), line.end(), TitleSeparator, ' ');
        preview._title = preview._encrypted ? String(EncryptedTitle) : String(line);
    }

    if (!ReadLine(in, line)) return false;
    if (!scenario && kind == 1) return true;
    if (!preview._encrypted) preview._turns = String(LastField(line));
    if (!scenario) return true;

    for (int i = 0; i < SkippedScenarioLines; ++i)
        if (!ReadLine(in, line)) return false;
    do {
        if (!ReadLine(in, line)) return false;
    } while (line.empty() || line[0] != '0');

    if (version != ScriptlessVersion) {
        // The objectives: a count of groups, each a count line followed by that many lines.
        long groups = 0;
        if (!ReadLine(in, line) || !LeadingCount(line, groups) || groups < 0) return false;
        for (long g = 0; g < groups; ++g) {
            long lines = 0;
            if (!ReadLine(in, line) || !LeadingCount(line, lines) || lines < 0) return false;
            // Each line is read, so a count beyond the file ends at its end.
            for (long i = 0; i < lines; ++i)
                if (!ReadLine(in, line)) return false;
        }
    }

    if (!ReadLine(in, line)) return false;
    preview._designer = String(line);
    std::string description;
    while (ReadLine(in, line)) {
        if (!description.empty()) description += ' ';
        description += line;
    }
    preview._description = BreakLines(description.c_str());
    return true;
}
