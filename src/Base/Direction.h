#pragma once
// The program's one type for hex directions: a facing, a stack position, the hexsides carrying a
// feature. An int bit set of the six directions, with 64 as the marker None.

#include "common/addons/lib/Auxiliary.h"

#include <iosfwd>

// The six directions clockwise from straight up, the marker None and the set of all six.
constexpr int DirectionUp = 1;
constexpr int DirectionUpRight = 2;
constexpr int DirectionDownRight = 4;
constexpr int DirectionDown = 8;
constexpr int DirectionDownLeft = 16;
constexpr int DirectionUpLeft = 32;
constexpr int DirectionNone = 64;
constexpr int DirectionAll = 63;

class DirectionSet
{
public:
    // No trace in the constructors and the small operations, which are inline: the path
    // searches and the movement costs make and turn millions of sets.
    DirectionSet()
        : _value(0)
    {}
    DirectionSet(int value) // NOLINT: implicit by design, the bit values mix freely with sets
        : _value(value)
    {}

    int Value() const { return _value; }
    void Set(int value) { _value = value; }
    void Set(DirectionSet value) { _value = value._value; }
    void Add(int bits) { _value |= bits; }
    void Add(DirectionSet bits) { _value |= bits._value; }
    void Remove(int bits) { _value &= ~bits; }
    void Remove(DirectionSet bits) { _value &= ~bits._value; }
    // True when any of the bits is set.
    [[nodiscard]] bool Contains(int bits) const { return (_value & bits) != 0; }
    [[nodiscard]] bool Contains(DirectionSet bits) const { return (_value & bits._value) != 0; }
    [[nodiscard]] bool IsEmpty() const { return _value == 0; }
    // Iteration from Up ends when the value reaches None.
    [[nodiscard]] bool IsValid() const { return _value != DirectionNone; }
    void Next() { _value <<= 1; }

    DirectionSet Clockwise() const
    {
        if (_value == DirectionUpLeft) return DirectionUp;
        if (_value == DirectionNone) return DirectionNone;
        return _value << 1;
    }
    DirectionSet CounterClockwise() const
    {
        if (_value == DirectionUp) return DirectionUpLeft;
        if (_value == DirectionNone) return DirectionNone;
        return _value >> 1;
    }
    DirectionSet Rotate(int n) const;
    DirectionSet Opposite() const
    {
        switch (_value) {
        case DirectionUp:
            return DirectionDown;
        case DirectionUpRight:
            return DirectionDownLeft;
        case DirectionDownRight:
            return DirectionUpLeft;
        case DirectionDown:
            return DirectionUp;
        case DirectionDownLeft:
            return DirectionUpRight;
        case DirectionUpLeft:
            return DirectionDownRight;
        default:
            return DirectionNone;
        }
    }
    [[nodiscard]] bool IsAdjacent(DirectionSet other) const;
    String Name() const;

    // The direction in which hex 2 neighbours hex 1, or None when it does not.
    void FromNeighbour(int x1, int y1, int x2, int y2)
    {
        _value = DirectionNone;
        // Odd columns sit half a hex higher, so their side neighbours share the row or the one
        // above.
        const bool odd = x1 % 2 != 0;
        if (x2 == x1) {
            if (y2 == y1 + 1)
                _value = DirectionDown;
            else if (y2 == y1 - 1)
                _value = DirectionUp;
            return;
        }
        if (x2 != x1 + 1 && x2 != x1 - 1) return;
        const bool right = x2 == x1 + 1;
        const int upper_row = odd ? y1 - 1 : y1;
        if (y2 == upper_row)
            _value = right ? DirectionUpRight : DirectionUpLeft;
        else if (y2 == upper_row + 1)
            _value = right ? DirectionDownRight : DirectionDownLeft;
    }

    // The one-character form of the map's hexside layers: the value plus 32.
    void WriteChar(std::ostream &out) const;
    std::istream &ReadChar(std::istream &in);

    friend bool operator==(DirectionSet a, DirectionSet b) { return a._value == b._value; }
    friend bool operator!=(DirectionSet a, DirectionSet b) { return a._value != b._value; }
    // The int form of scenario and battle files.
    friend std::ostream &operator<<(std::ostream &out, DirectionSet d);
    friend std::istream &operator>>(std::istream &in, DirectionSet &d);

private:
    int _value;
};

// 0 for Up to 5 for Up-Left; 6 for anything that is not one single direction.
int DirectionIndex(DirectionSet direction);
// One of the six single directions, or None: what a counter may face or stand at.
[[nodiscard]] bool IsDirectionOrNone(int value);
// Up turned n times clockwise, stopping at None: n <= 0 gives Up, n >= 6 None.
DirectionSet DirectionFromIndex(int n);
