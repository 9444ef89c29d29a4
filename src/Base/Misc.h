#pragma once
// Process-wide values of the engine (the two dice generators, the game-ended mark, the hex of the
// last mine attack) and the geometry of the hex grid: positions, neighbours, distances, sectors,
// facing arcs and the straight line between two hex centres.

#include "common/addons/lib/Auxiliary.h"
#include "src/Base/Direction.h"

#include <algorithm>
#include <compare>
#include <cstdlib>
#include <iosfwd>
#include <limits>

extern RandomSC Global_RandomSC;
extern RandomMTW Global_RandomMTW;

// Set while a finished battle is shown; the computer opponent then lifts the fog of war.
extern bool _game_ended;
// Set once a battle is created or loaded: only then does the map view draw units.
extern bool _game_ready;

long double RandomFraction(bool use_mtw = false);
// 1 to n.
int Dice(int n, bool use_mtw = false);
void SetRandomSeed(int seed, bool use_mtw = false);

// A hex position: column, then row. (-1,-1) is no hex.
struct HexCoord
{
    HexCoord()
        : _x(-1)
        , _y(-1)
    {}
    HexCoord(int column, int row)
        : _x(column)
        , _y(row)
    {}

    [[nodiscard]] bool IsNone() const { return _x == -1 && _y == -1; }
    auto operator<=>(const HexCoord &) const = default;

    int _x;
    int _y;
};

// The text form: the column, one blank, the row.
std::ostream &operator<<(std::ostream &out, HexCoord hex);
std::istream &operator>>(std::istream &in, HexCoord &hex);

// The hex of the last successful mine attack; (-1,-1) when none is pending.
extern HexCoord _torpedo_hex;

// The neighbour of (x, y) in one single direction on a width x height map. False, with the
// neighbour set to (-1,-1), for anything but a single direction or a neighbour off the map.
// Inline, as the movement costs and the searches ask it for every step they weigh.
[[nodiscard]] inline bool NeighbourHex(DirectionSet direction, int x, int y, int width, int height,
                                       HexCoord &neighbour)
{
    neighbour = HexCoord();
    // Odd columns sit half a hex higher: their side neighbours are the row above and their own.
    const int upper = x % 2 != 0 ? y - 1 : y;
    HexCoord next;
    switch (direction.Value()) {
    case DirectionUp:
        next = HexCoord(x, y - 1);
        break;
    case DirectionUpRight:
        next = HexCoord(x + 1, upper);
        break;
    case DirectionDownRight:
        next = HexCoord(x + 1, upper + 1);
        break;
    case DirectionDown:
        next = HexCoord(x, y + 1);
        break;
    case DirectionDownLeft:
        next = HexCoord(x - 1, upper + 1);
        break;
    case DirectionUpLeft:
        next = HexCoord(x - 1, upper);
        break;
    default:
        return false;
    }
    if (next._x < 0 || next._x >= width || next._y < 0 || next._y >= height) return false;
    neighbour = next;
    return true;
}

// Steps between two hexes; 0 from a hex to itself. Inline: spotting, sight and the computer
// opponent ask it millions of times a turn.
inline int HexDistance(int x1, int y1, int x2, int y2)
{
    // Cube coordinates: q along the columns, r along one diagonal, s = -q - r.
    const int q1 = x1;
    const int r1 = y1 - (x1 + x1 % 2) / 2;
    const int q2 = x2;
    const int r2 = y2 - (x2 + x2 % 2) / 2;
    const int dq = std::abs(q2 - q1);
    const int dr = std::abs(r2 - r1);
    const int ds = std::abs((q2 + r2) - (q1 + r1));
    return std::max({dq, dr, ds});
}
inline int HexDistance(HexCoord a, HexCoord b)
{
    return HexDistance(a._x, a._y, b._x, b._y);
}

namespace hex_geometry {

// sqrt(3)/2: the distance between the centres of neighbouring columns, in rows.
constexpr double ColumnWidth = 0.8660254037844386;
// Corner offsets from the centre: 1/(2 sqrt(3)) for the corners above and below, 1/sqrt(3) for
// the corners level with the centre.
constexpr double CornerNear = 0.28867513459481287;
constexpr double CornerFar = 0.5773502691896257;
constexpr double HalfRow = 0.5;

// Single precision as the hardware rounds, without the undefined cast of an out-of-range value.
inline float ToSingle(double v)
{
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

} // namespace hex_geometry

// Centres in a frame where one row is 1.0 and columns are sqrt(3)/2 apart.
inline double HexCenterX(int x)
{
    return x * hex_geometry::ColumnWidth;
}
inline double HexCenterY(int x, int y)
{
    return x % 2 == 1 ? y : y + hex_geometry::HalfRow;
}

// Rows above (upper) or below (lower) hex 1 at which the borders of the Up and Down sectors
// pass through column x2.
int UpperVertexOffset(int x1, int x2);
int LowerVertexOffset(int x1, int x2);

// The sector of hex 2 seen from hex 1: both the same inside a sector, the two neighbouring
// directions in clockwise order on a border, None for the same hex.
struct HexSectorResult
{
    DirectionSet _first;
    DirectionSet _second;
};
HexSectorResult HexSector(int x1, int y1, int x2, int y2);

// Hex 2 lies in the 120-degree front arc, borders included, of a unit in hex 1 facing `facing`.
[[nodiscard]] inline bool IsFacing(int x1, int y1, DirectionSet facing, int x2, int y2)
{
    // The 30-degree lines through hex 1: rows at or above `upper` lie on or above the upper ones,
    // rows at or below `lower` on or below the lower ones.
    const int e = x1 % 2;
    const int d = std::abs(x2 - x1);
    const int upper = y1 - (d + e) / 2;
    const int lower = y1 + (d - e + 1) / 2;
    switch (facing.Value()) {
    case DirectionUp:
        return y2 <= upper;
    case DirectionUpRight:
        return x2 >= x1 && y2 <= lower;
    case DirectionDownRight:
        return x2 >= x1 && y2 >= upper;
    case DirectionDown:
        return y2 >= lower;
    case DirectionDownLeft:
        return x2 <= x1 && y2 >= upper;
    case DirectionUpLeft:
        return x2 <= x1 && y2 <= lower;
    default:
        return false;
    }
}

// y = _slope * x + _intercept through two hex centres; not finite within one column.
struct HexLineResult
{
    double _slope;
    double _intercept;
};
HexLineResult HexLine(int x1, int y1, int x2, int y2);

// b lies between a and c, both ends included, in either order, compared in single precision.
[[nodiscard]] inline bool Between(double a, double b, double c)
{
    const float fa = hex_geometry::ToSingle(a);
    const float fb = hex_geometry::ToSingle(b);
    const float fc = hex_geometry::ToSingle(c);
    return (fa <= fb && fb <= fc) || (fc <= fb && fb <= fa);
}

// The line crosses the segment between (x1, y1) and (x2, y2); parallel lines never do.
[[nodiscard]] inline bool LineCrossesSegment(double x1, double y1, double x2, double y2,
                                             double slope, double intercept)
{
    const double m = (y2 - y1) / (x2 - x1);
    if (m == slope) return false;
    const double x = (intercept - (y1 - m * x1)) / (m - slope);
    return Between(x1, x, x2);
}

// The line crosses the side of hex (x, y) that lies in the single direction `side`. Inline, as
// every line of sight asks it for each hex it crosses.
[[nodiscard]] inline bool LineCrossesHexSide(DirectionSet side, int x, int y, double slope,
                                             double intercept)
{
    using hex_geometry::CornerFar;
    using hex_geometry::CornerNear;
    const double cx = HexCenterX(x);
    const double cy = HexCenterY(x, y);
    const double top = cy - hex_geometry::HalfRow;
    const double bottom = cy + hex_geometry::HalfRow;
    switch (side.Value()) {
    case DirectionUp:
        return LineCrossesSegment(cx - CornerNear, top, cx + CornerNear, top, slope, intercept);
    case DirectionUpRight:
        return LineCrossesSegment(cx + CornerNear, top, cx + CornerFar, cy, slope, intercept);
    case DirectionDownRight:
        return LineCrossesSegment(cx + CornerFar, cy, cx + CornerNear, bottom, slope, intercept);
    case DirectionDown:
        return LineCrossesSegment(cx + CornerNear, bottom, cx - CornerNear, bottom, slope,
                                  intercept);
    case DirectionDownLeft:
        return LineCrossesSegment(cx - CornerNear, bottom, cx - CornerFar, cy, slope, intercept);
    case DirectionUpLeft:
        return LineCrossesSegment(cx - CornerFar, cy, cx - CornerNear, top, slope, intercept);
    default:
        return false;
    }
}

// LineCrossesHexSide for the sides of one hex after another along a line, mostly without its
// divisions. A side whose two corners lie well apart on the same side of the line is not crossed,
// one whose corners lie well apart on opposite sides is; the margin (a thousandth of a row for
// every unit of the line's steepness and two more) keeps where the exact test would put the
// crossing more than a thousandth of a column from the side's ends, where neither the rounding of
// its arithmetic nor its single-precision comparison can move it across an end. Only a side with
// a corner close to the line goes to the exact test.
class HexSideCrossings
{
public:
    explicit HexSideCrossings(const HexLineResult &line)
        : _slope(line._slope)
        , _intercept(line._intercept)
        , _slope_near(line._slope * hex_geometry::CornerNear)
        , _slope_far(line._slope * hex_geometry::CornerFar)
        , _margin(1e-3 * (2.0 + std::abs(line._slope)))
    {}

    // Sets up the corners of hex (x, y), which the next calls of Crosses ask about.
    void SetHex(int x, int y)
    {
        _x = x;
        _y = y;
        // How far the line passes below each corner, in rows: its height at the corner's column
        // less the corner's, clockwise from the upper left corner, which begins the Up side.
        const double centre = _slope * HexCenterX(x) + _intercept - HexCenterY(x, y);
        _corner[0] = centre - _slope_near + hex_geometry::HalfRow;
        _corner[1] = centre + _slope_near + hex_geometry::HalfRow;
        _corner[2] = centre + _slope_far;
        _corner[3] = centre + _slope_near - hex_geometry::HalfRow;
        _corner[4] = centre - _slope_near - hex_geometry::HalfRow;
        _corner[5] = centre - _slope_far;
    }

    // LineCrossesHexSide(side, x, y, slope, intercept) for the hex set up and a single direction.
    [[nodiscard]] bool Crosses(DirectionSet side) const
    {
        const int k = SideIndex(side.Value());
        if (k < 0) return false;
        const double a = _corner[k];
        const double b = _corner[k == 5 ? 0 : k + 1];
        if ((a > _margin && b > _margin) || (a < -_margin && b < -_margin)) return false;
        if ((a > _margin && b < -_margin) || (a < -_margin && b > _margin)) return true;
        return LineCrossesHexSide(side, _x, _y, _slope, _intercept);
    }

private:
    // The side's place clockwise from Up, or -1 for anything but a single direction.
    static int SideIndex(int value)
    {
        switch (value) {
        case DirectionUp:
            return 0;
        case DirectionUpRight:
            return 1;
        case DirectionDownRight:
            return 2;
        case DirectionDown:
            return 3;
        case DirectionDownLeft:
            return 4;
        case DirectionUpLeft:
            return 5;
        default:
            return -1;
        }
    }

    double _slope;
    double _intercept;
    double _slope_near;
    double _slope_far;
    double _margin;
    int _x = 0;
    int _y = 0;
    double _corner[6] = {};
};

// " at (x, y)": the end of messages about a hex.
String AtHexText(int x, int y);
inline String AtHexText(HexCoord hex)
{
    return AtHexText(hex._x, hex._y);
}
