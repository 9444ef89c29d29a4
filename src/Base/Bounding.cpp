/*
 * Grows a box of hexes from the empty state, where all four bounds are -1, one hex at a time, and
 * streams it as four numbers.
 */
#include "src/Base/Bounding.h"

#include "common/addons/lib/Logging.h"

#include <algorithm>
#include <istream>
#include <ostream>

BoundingBox::BoundingBox()
    : _x_min(-1)
    , _x_max(-1)
    , _y_min(-1)
    , _y_max(-1)
{
    XC_TRACE(TraceConstructor);
}

BoundingBox::BoundingBox(int x, int y)
    : _x_min(x)
    , _x_max(x)
    , _y_min(y)
    , _y_max(y)
{}

bool BoundingBox::IsEmpty() const
{
    return _x_min == -1 && _x_max == -1 && _y_min == -1 && _y_max == -1;
}

void BoundingBox::Extend(int x, int y)
{
    // The first hex replaces the -1 bounds, because min() would otherwise keep -1: adding (3, 4)
    // gives 3, 3, 4, 4.
    if (IsEmpty()) {
        *this = BoundingBox(x, y);
        return;
    }
    _x_min = std::min(_x_min, x);
    _x_max = std::max(_x_max, x);
    _y_min = std::min(_y_min, y);
    _y_max = std::max(_y_max, y);
}

std::istream &BoundingBox::Read(std::istream &in)
{
    return in >> _x_min >> _x_max >> _y_min >> _y_max;
}

std::ostream &BoundingBox::Write(std::ostream &out) const
{
    return out << _x_min << ' ' << _x_max << ' ' << _y_min << ' ' << _y_max;
}
