/*
 * Implements the hex direction type, in which single directions are one-bit values and sets are
 * unions of them. Turning goes step by step through the inline clockwise moves, while indices 0 to
 * 5 count how far a direction's bit lies above Up. Values travel as plain integers or as one
 * offset character.
 */
#include "src/Base/Direction.h"

#include "common/addons/lib/Logging.h"

#include <ios>
#include <istream>
#include <ostream>

namespace {

// The character form offsets the value past the control characters.
constexpr int CharOffset = 32;
constexpr int DirectionCount = 6;

bool IsSingle(int value)
{
    return value == DirectionUp || value == DirectionUpRight || value == DirectionDownRight ||
           value == DirectionDown || value == DirectionDownLeft || value == DirectionUpLeft;
}

} // namespace

DirectionSet DirectionSet::Rotate(int n) const
{
    // At most one of the two loops runs, depending on the sign of n, and 0 returns the set
    // unchanged.
    DirectionSet result = *this;
    for (int i = 0; i < n; ++i)
        result = result.Clockwise();
    for (int i = 0; i > n; --i)
        result = result.CounterClockwise();
    return result;
}

bool DirectionSet::IsAdjacent(DirectionSet other) const
{
    // None turned either way is still None, so without this test None would count as adjacent to
    // itself.
    if (_value == DirectionNone || other._value == DirectionNone) return false;
    return *this == other || Clockwise() == other || CounterClockwise() == other;
}

String DirectionSet::Name() const
{
    switch (_value) {
    case DirectionUp:
        return "Up";
    case DirectionUpRight:
        return "Up-Right";
    case DirectionDownRight:
        return "Down-Right";
    case DirectionDown:
        return "Down";
    case DirectionDownLeft:
        return "Down-Left";
    case DirectionUpLeft:
        return "Up-Left";
    default:
        return "None";
    }
}

void DirectionSet::WriteChar(std::ostream &out) const
{
    out.put(static_cast<char>(_value + CharOffset));
}

std::istream &DirectionSet::ReadChar(std::istream &in)
{
    char c = 0;
    if (!in.get(c)) return in;
    // Only the blank to the underscore stand for sets of the six directions.
    const int value = static_cast<unsigned char>(c) - CharOffset;
    // A rejected character fails the stream and leaves the old value in place.
    if (value < 0 || value > DirectionAll)
        in.setstate(std::ios::failbit);
    else
        _value = value;
    return in;
}

std::ostream &operator<<(std::ostream &out, DirectionSet d)
{
    return out << d._value;
}

std::istream &operator>>(std::istream &in, DirectionSet &d)
{
    int value = 0;
    if (in >> value) d._value = value;
    return in;
}

bool IsDirectionOrNone(int value)
{
    return IsSingle(value) || value == DirectionNone;
}

int DirectionIndex(DirectionSet direction)
{
    if (!IsSingle(direction.Value())) return DirectionCount;
    int index = 0;
    // Down-Right, value 4, is halved twice to reach Up, so its index is 2.
    for (int v = direction.Value(); v > DirectionUp; v >>= 1)
        ++index;
    return index;
}

DirectionSet DirectionFromIndex(int n)
{
    DirectionSet direction(DirectionUp);
    // Each step doubles the value, so n = 2 gives 4; the validity test stops the doubling at None
    // however large n is.
    for (int i = 0; i < n && direction.IsValid(); ++i)
        direction.Next();
    return direction;
}
