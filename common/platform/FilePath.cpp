// Turns the program's own paths, as the data files write them, into real paths at the moment a file
// is opened.

#include "common/platform/FilePath.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace
{

// Any failure of stat counts as missing, a link whose target is gone included.
bool Exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // Bytes are compared one by one; tolower needs the cast, since a negative char is outside the
    // range it accepts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The entry of folder whose name equals component but for letter case; empty when there is none.
std::string MatchInFolder(const std::string &folder, std::string_view component)
{
    // An empty folder is the start of a relative path, so the current folder is searched.
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return {};
    std::string found;
    while (const dirent *entry = ::readdir(dir)) {
        if (SameIgnoringCase(entry->d_name, component)) {
            // Copied out before closedir, which ends the life of the entry. Where several names
            // differ only in case, the first one readdir gives wins.
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string Join(const std::string &folder, std::string_view component)
{
    if (folder.empty())
        return std::string(component);
    if (folder.back() == '/')
        return folder + std::string(component);
    return folder + "/" + std::string(component);
}

} // namespace

std::string RealPath(std::string_view path)
{
    std::string slashed(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // A path that exists as written is returned without any folder being read.
    if (slashed.empty() || Exists(slashed))
        return slashed;

    std::string result = slashed.front() == '/' ? "/" : "";
    bool matching = true; // once a component is missing, the rest cannot exist either
    size_t start = result.size();
    // After the last component start becomes size() + 1, which ends the loop.
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos)
            end = slashed.size();
        const std::string_view component(slashed.data() + start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string next = Join(result, component);
        // With maps/town.bmp on the disk, "Maps\Town.bmp" first gives "maps", then
        // "maps/town.bmp": each component is looked up in the folder already matched. Once one has
        // no match, it and the rest are kept as written.
        if (matching && component != "." && component != ".." && !Exists(next)) {
            const std::string match = MatchInFolder(result, component);
            if (match.empty())
                matching = false;
            else
                next = Join(result, match);
        }
        result = std::move(next);
    }
    // Empty components are skipped above, so a trailing slash has to be put back here.
    if (!slashed.empty() && slashed.back() == '/' && (result.empty() || result.back() != '/'))
        result += '/';
    return result;
}

std::string ShownPath(std::string_view path)
{
    const std::string real = RealPath(path);
    if (real.empty()) return real;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(real, error);
    // The ".." parts are folded in the text alone, without following links.
    return error ? real : absolute.lexically_normal().string();
}

bool IsConfinedName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    // A colon is refused anywhere in the name, not just after a first letter.
    if (name.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        // Only a whole component counts: "a..b" passes, while "a/../b" is refused although it
        // would end up inside.
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}
