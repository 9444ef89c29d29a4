#pragma once
// The smallest rectangle of columns and rows that holds a set of hexes; all four bounds -1 is
// the empty box.

#include <iosfwd>

class BoundingBox
{
public:
    BoundingBox();
    BoundingBox(int x, int y);

    [[nodiscard]] bool IsEmpty() const;
    // An empty box becomes the one-hex box; otherwise the bounds widen to take in (x, y).
    void Extend(int x, int y);
    // x min, x max, y min, y max.
    std::istream &Read(std::istream &in);
    std::ostream &Write(std::ostream &out) const;

    bool operator==(const BoundingBox &other) const = default;

    int _x_min;
    int _x_max;
    int _y_min;
    int _y_max;
};
