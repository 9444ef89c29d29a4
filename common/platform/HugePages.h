// Anonymous memory that the kernel is asked to back with huge pages, for the large buffers the
// map view fills as soon as it takes them: on fresh memory a fault every 4 KB costs about 12 us
// where measured, more than the filling.

#pragma once

#include <cstddef>

class HugePageMemory
{
public:
    static constexpr std::size_t HugePage = std::size_t{2} << 20;

    // Nothing.
    HugePageMemory() = default;
    // At least bytes, starting on a huge page's boundary and rounded up to whole huge pages;
    // empty (Data null) when the system refuses the mapping.
    explicit HugePageMemory(std::size_t bytes);
    ~HugePageMemory();
    HugePageMemory(HugePageMemory &&other) noexcept;
    HugePageMemory &operator=(HugePageMemory &&other) noexcept;
    HugePageMemory(const HugePageMemory &) = delete;
    HugePageMemory &operator=(const HugePageMemory &) = delete;

    unsigned char *Data() const { return _data; }
    // The bytes usable from Data: whole huge pages.
    std::size_t Size() const { return _size; }

private:
    void *_mapping = nullptr;
    std::size_t _length = 0; // of the mapping
    unsigned char *_data = nullptr;
    std::size_t _size = 0;
};
