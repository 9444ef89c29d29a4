#pragma once
// A folder's files and the system's page cache: what this kind of machine's memory manager does
// to file pages left untouched for about a minute (they leave the cache), done at will. A page a
// process has mapped stays.

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// Calls visit(path, descriptor) for each regular file below the folder that opens.
template <typename Visit>
void ForEachFile(const std::filesystem::path &folder, Visit visit)
{
    std::error_code error;
    for (const std::filesystem::directory_entry &entry :
         std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::follow_directory_symlink, error)) {
        if (!entry.is_regular_file(error)) continue;
        const int file = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) continue;
        visit(entry.path().string(), file);
        close(file);
    }
}

inline void DropFromPageCache(const std::filesystem::path &folder)
{
    ForEachFile(folder, [](const std::string &, int file) {
        (void)posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
    });
}

// Which pages of each file the cache holds (one byte a page, 1 for held).
using CachedPages = std::map<std::string, std::vector<unsigned char>>;

inline CachedPages PagesInCache(const std::filesystem::path &folder)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    CachedPages cached;
    ForEachFile(folder, [&cached, page](const std::string &path, int file) {
        const off_t size = lseek(file, 0, SEEK_END);
        if (size <= 0) return;
        const auto length = static_cast<std::size_t>(size);
        // Mapped, not touched: mincore tells the cache's pages without reading any.
        void *address = mmap(nullptr, length, PROT_READ, MAP_SHARED, file, 0);
        if (address == MAP_FAILED) return;
        std::vector<unsigned char> held((length + page - 1) / page);
        if (mincore(address, length, held.data()) == 0) {
            for (unsigned char &byte : held)
                byte &= 1;
            cached[path] = std::move(held);
        }
        munmap(address, length);
    });
    return cached;
}

// The pages the cache holds now and did not hold then put out of it: what a process read from
// the disk in between goes back there.
inline void DropReadSince(const std::filesystem::path &folder, const CachedPages &then)
{
    const auto page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
    const CachedPages now = PagesInCache(folder);
    ForEachFile(folder, [&](const std::string &path, int file) {
        const auto found = now.find(path);
        if (found == now.end()) return;
        const auto before = then.find(path);
        const std::vector<unsigned char> &held = found->second;
        const auto was_held = [&](std::size_t i) {
            return before != then.end() && i < before->second.size() && before->second[i] != 0;
        };
        for (std::size_t i = 0; i < held.size();) {
            if (held[i] == 0 || was_held(i)) {
                ++i;
                continue;
            }
            const std::size_t from = i;
            while (i < held.size() && held[i] != 0 && !was_held(i))
                ++i;
            (void)posix_fadvise(file, static_cast<off_t>(from) * page,
                                static_cast<off_t>(i - from) * page, POSIX_FADV_DONTNEED);
        }
    });
}
