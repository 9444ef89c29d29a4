#pragma once
// A position on the map in hex units: x counts columns, y rows, fractions allowed; (c + 0.5,
// r + 0.5) is the centre of hex (c, r).

#include <iosfwd>

class LabelCoor
{
public:
    LabelCoor(double x = -1.0, double y = -1.0);

    bool operator==(const LabelCoor &other) const = default;

    double _x;
    double _y;
};

// x, one blank, y, in the stream's default floating-point format.
std::ostream &operator<<(std::ostream &out, const LabelCoor &coor);
std::istream &operator>>(std::istream &in, LabelCoor &coor);
