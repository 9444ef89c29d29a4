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

// No trace in the constructors: the path searches make millions of sets, and even an inactive
// trace's entry cost a twentieth of a search.
DirectionSet::DirectionSet()
    : _value(0)
{
}

DirectionSet::DirectionSet(int value)
    : _value(value)
{
}

DirectionSet DirectionSet::Clockwise() const
{
    if (_value == DirectionUpLeft) return DirectionUp;
    if (_value == DirectionNone) return DirectionNone;
    return _value << 1;
}

DirectionSet DirectionSet::CounterClockwise() const
{
    if (_value == DirectionUp) return DirectionUpLeft;
    if (_value == DirectionNone) return DirectionNone;
    return _value >> 1;
}

DirectionSet DirectionSet::Rotate(int n) const
{
    DirectionSet result = *this;
    for (int i = 0; i < n; ++i)
        result = result.Clockwise();
    for (int i = 0; i > n; --i)
        result = result.CounterClockwise();
    return result;
}

DirectionSet DirectionSet::Opposite() const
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

bool DirectionSet::IsAdjacent(DirectionSet other) const
{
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

void DirectionSet::FromNeighbour(int x1, int y1, int x2, int y2)
{
    _value = DirectionNone;
    // Odd columns sit half a hex higher, so their side neighbours share the row or the one above.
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
    for (int v = direction.Value(); v > DirectionUp; v >>= 1)
        ++index;
    return index;
}

DirectionSet DirectionFromIndex(int n)
{
    DirectionSet direction(DirectionUp);
    for (int i = 0; i < n && direction.IsValid(); ++i)
        direction.Next();
    return direction;
}
