#pragma once
// A text built from numbers and characters without a stream. The battle's writers put tens of
// thousands of numbers into one text (a whole battle state sent to a joining player), and a stream
// formats each through its locale's facets, at several times the cost of the digits themselves.
// The digits are those a stream with its default flags writes.

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

class TextBuilder
{
public:
    // Not the character types nor bool: a stream writes those as letters.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, signed char> &&
             !std::same_as<T, unsigned char>) void Number(T value)
    {
        // Room for the longest number; the digits are written in place, not through a copy.
        constexpr size_t Longest = 24;
        char *at = Room(Longest);
        _used = static_cast<size_t>(std::to_chars(at, at + Longest, value).ptr - _text.data());
    }
    // Numbers each followed by the separator, as in "1 2 3 ".
    template <std::integral... T>
    void Numbers(char separator, T... values)
    {
        ((Number(values), Char(separator)), ...);
    }
    void Char(char c)
    {
        *Room(1) = c;
        ++_used;
    }
    void Text(std::string_view text)
    {
        std::copy(text.begin(), text.end(), Room(text.size()));
        _used += text.size();
    }

    [[nodiscard]] std::string_view View() const { return {_text.data(), _used}; }
    [[nodiscard]] bool IsEmpty() const { return _used == 0; }
    void Clear() { _used = 0; }

private:
    // Where the next characters go, with room for `count` of them; the room doubles as it fills.
    char *Room(size_t count)
    {
        if (_used + count > _text.size())
            _text.resize(std::max(_text.size() * 2, _used + count + InitialRoom));
        return _text.data() + _used;
    }

    static constexpr size_t InitialRoom = 256;
    std::string _text; // the built text is its first `_used` characters
    size_t _used = 0;
};
