/*
 * Builds a map position from two coordinates and streams it as two numbers, x first, in the same
 * order both ways.
 */
#include "src/Base/LabelCoor.h"

#include "common/addons/lib/Logging.h"

#include <istream>
#include <ostream>

LabelCoor::LabelCoor(double x, double y)
    : _x(x)
    , _y(y)
{
    XC_TRACE(TraceLevel);
}

std::ostream &operator<<(std::ostream &out, const LabelCoor &coor)
{
    return out << coor._x << ' ' << coor._y;
}

std::istream &operator>>(std::istream &in, LabelCoor &coor)
{
    return in >> coor._x >> coor._y;
}
