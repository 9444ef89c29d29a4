// Saves documents so that a failed or interrupted save never costs the file already on disk.

#include "common/platform/SafeSave.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *ScratchSuffix = ".saving";
constexpr mode_t NewFileMode = 0666; // narrowed by the umask, as any new file

// A file descriptor closed when it goes out of scope, unless closed by hand.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : _fd(fd)
    {}
    ~Descriptor()
    {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int Get() const { return _fd; }
    [[nodiscard]] bool Close()
    {
        const int fd = _fd;
        _fd = -1;
        return ::close(fd) == 0;
    }

private:
    int _fd;
};

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A folder's entries reach the disk; a file system that cannot flush a folder has nothing to do.
bool FlushFolder(const std::string &folder)
{
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) return false;
    return ::fsync(fd.Get()) == 0 || errno == EINVAL;
}

// A regular file at the scratch name is what a save cut short leaves; anything else (a link, a
// folder) is not ours to remove, and the exclusive creation will refuse it.
void RemoveStaleScratch(const std::string &scratch)
{
    struct stat status
    {};
    if (::lstat(scratch.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        ::unlink(scratch.c_str());
}

SaveResult Abandon(const std::string &scratch, SaveResult result)
{
    ::unlink(scratch.c_str());
    return result;
}

} // namespace

std::string ScratchPath(const std::string &path)
{
    return path + ScratchSuffix;
}

SaveResult SaveReplacing(const std::string &path, std::string_view bytes)
{
    const std::string scratch = ScratchPath(path);
    const std::string folder = FolderOf(path);
    RemoveStaleScratch(scratch);
    Descriptor fd(
        ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode));
    if (fd.Get() < 0) return SaveResult::OpenError;
    if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0) {
        (void)fd.Close();
        return Abandon(scratch, SaveResult::WriteError);
    }
    if (!fd.Close()) return Abandon(scratch, SaveResult::CloseError);
    if (!FlushFolder(folder) || ::rename(scratch.c_str(), path.c_str()) != 0)
        return Abandon(scratch, SaveResult::WriteError);
    // The rename itself must reach the disk before the save counts as done.
    return FlushFolder(folder) ? SaveResult::Saved : SaveResult::WriteError;
}
