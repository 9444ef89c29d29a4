// Anonymous memory aligned on huge pages.

#include "common/platform/HugePages.h"

#include <cstdint>
#include <sys/mman.h>
#include <utility>

// Maps private anonymous memory one huge page longer than the rounded size, and exposes only an
// aligned stretch inside it. The mapping and its length are kept beside the aligned pointer and
// size because munmap needs the first pair, while callers use the second. Moves hand over all four
// fields and leave the source empty, so one object unmaps each mapping.
HugePageMemory::HugePageMemory(std::size_t bytes)
{
    const std::size_t size = (bytes + HugePage - 1) / HugePage * HugePage;
    // One huge page more than needed, so that the memory can start on a huge page's boundary.
    const std::size_t length = size + HugePage;
    void *mapping =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return;
    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    // Rounds up to the next 2 MB boundary: 0x201000 becomes 0x400000. The shift is less than one
    // huge page, so size bytes still fit.
    auto *aligned = reinterpret_cast<unsigned char *>((address + HugePage - 1) & ~(HugePage - 1));
    (void)madvise(aligned, size, MADV_HUGEPAGE);
    _mapping = mapping;
    _length = length;
    _data = aligned;
    _size = size;
}

HugePageMemory::~HugePageMemory()
{
    if (_mapping != nullptr) (void)munmap(_mapping, _length);
}

HugePageMemory::HugePageMemory(HugePageMemory &&other) noexcept
    : _mapping(std::exchange(other._mapping, nullptr))
    , _length(std::exchange(other._length, 0))
    , _data(std::exchange(other._data, nullptr))
    , _size(std::exchange(other._size, 0))
{}

HugePageMemory &HugePageMemory::operator=(HugePageMemory &&other) noexcept
{
    if (this != &other) {
        if (_mapping != nullptr) (void)munmap(_mapping, _length);
        _mapping = std::exchange(other._mapping, nullptr);
        _length = std::exchange(other._length, 0);
        _data = std::exchange(other._data, nullptr);
        _size = std::exchange(other._size, 0);
    }
    return *this;
}
