#pragma once
// Clang before version 15 lacks the built-in that the standard library's source_location needs,
// and the fuzz build compiles with clang: there the library leaves the type out, so a stand-in
// with the same interface takes its place. Every other compiler uses the library's own.

#include <source_location>

#if !defined(__cpp_lib_source_location)
#include <cstdint>

namespace std // NOLINT: fills in a type the library left out
{
struct source_location
{
    static constexpr source_location current(const char *file = __builtin_FILE(),
                                             const char *function = __builtin_FUNCTION(),
                                             uint_least32_t line = __builtin_LINE(),
                                             uint_least32_t column = __builtin_COLUMN()) noexcept
    {
        source_location where;
        where._file = file;
        where._function = function;
        where._line = line;
        where._column = column;
        return where;
    }
    constexpr const char *file_name() const noexcept { return _file; }
    constexpr const char *function_name() const noexcept { return _function; }
    constexpr uint_least32_t line() const noexcept { return _line; }
    constexpr uint_least32_t column() const noexcept { return _column; }

    const char *_file = "";
    const char *_function = "";
    uint_least32_t _line = 0;
    uint_least32_t _column = 0;
};
} // namespace std
#endif
