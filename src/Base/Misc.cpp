/*
 * Holds the shared random generators and game marks, and works out hex directions and lines. Dice
 * rolls and plain fractions draw from one of two generators, chosen by the same flag that seeding
 * takes, so seed the one that will be drawn from. Sector finding compares rows with the two vertex
 * offsets, while lines use hex centres.
 */
#include "src/Base/Misc.h"

#include <algorithm>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

RandomSC Global_RandomSC;
RandomMTW Global_RandomMTW;
bool _game_ended = false;
bool _game_ready = false;

long double RandomFraction(bool use_mtw)
{
    return use_mtw ? Global_RandomMTW.Next() : Global_RandomSC.Next();
}

int Dice(int n, bool use_mtw)
{
    // The cast cuts off the fraction: with n = 6, a draw of 0.5 gives 4. A draw of 1 would give n
    // + 1.
    return static_cast<int>(RandomFraction(use_mtw) * n + 1.0L);
}

void SetRandomSeed(int seed, bool use_mtw)
{
    if (use_mtw)
        Global_RandomMTW.SetSeed(seed);
    else
        Global_RandomSC.SetSeed(seed);
}

HexCoord _torpedo_hex;

namespace {

bool IsOdd(int x)
{
    return x % 2 != 0;
}

} // namespace

std::ostream &operator<<(std::ostream &out, HexCoord hex)
{
    return out << hex._x << ' ' << hex._y;
}

std::istream &operator>>(std::istream &in, HexCoord &hex)
{
    int x = 0;
    int y = 0;
    // The target changes only when both numbers were read.
    if (in >> x >> y) hex = HexCoord(x, y);
    return in;
}

int UpperVertexOffset(int x1, int x2)
{
    const int d = std::abs(x1 - x2);
    // The border climbs 1.5 rows per column. Odd columns sit half a row higher, so for odd
    // distances the offset rounds up from an odd column (d = 1 gives 2) and down from an even one
    // (1).
    return IsOdd(x1) ? d + (d + 1) / 2 : d + d / 2;
}

int LowerVertexOffset(int x1, int x2)
{
    const int d = std::abs(x1 - x2);
    return IsOdd(x1) ? d + d / 2 : d + (d + 1) / 2;
}

HexSectorResult HexSector(int x1, int y1, int x2, int y2)
{
    const auto inside = [](int direction) {
        return HexSectorResult{direction, direction};
    };
    const auto border = [](int first, int second) {
        return HexSectorResult{first, second};
    };
    if (x2 == x1) {
        if (y1 < y2) return inside(DirectionDown);
        if (y2 < y1) return inside(DirectionUp);
        return inside(DirectionNone);
    }
    const int upper = UpperVertexOffset(x1, x2);
    const int lower = LowerVertexOffset(x1, x2);
    const bool same_parity = (x1 - x2) % 2 == 0;
    if (x2 > x1) {
        if (y2 == y1) {
            // An even column distance puts both centres level, exactly on the border; an odd one
            // leaves them half a row apart.
            if (same_parity) return border(DirectionUpRight, DirectionDownRight);
            return inside(IsOdd(x1) ? DirectionDownRight : DirectionUpRight);
        }
        if (y2 < y1 - upper) return inside(DirectionUp);
        if (y2 == y1 - upper) return border(DirectionUp, DirectionUpRight);
        if (y2 < y1) return inside(DirectionUpRight);
        if (y2 > y1 + lower) return inside(DirectionDown);
        if (y2 == y1 + lower) return border(DirectionDownRight, DirectionDown);
        return inside(DirectionDownRight);
    }
    if (y2 == y1) {
        if (same_parity) return border(DirectionDownLeft, DirectionUpLeft);
        return inside(IsOdd(x1) ? DirectionDownLeft : DirectionUpLeft);
    }
    if (y2 < y1 - upper) return inside(DirectionUp);
    if (y2 == y1 - upper) return border(DirectionUpLeft, DirectionUp);
    if (y2 < y1) return inside(DirectionUpLeft);
    if (y2 > y1 + lower) return inside(DirectionDown);
    if (y2 == y1 + lower) return border(DirectionDown, DirectionDownLeft);
    return inside(DirectionDownLeft);
}

HexLineResult HexLine(int x1, int y1, int x2, int y2)
{
    const double cx1 = HexCenterX(x1);
    const double cy1 = HexCenterY(x1, y1);
    const double cx2 = HexCenterX(x2);
    const double cy2 = HexCenterY(x2, y2);
    // Within one column this divides by zero. From (0, 0) to (2, 0) the slope is 0 and the
    // intercept 0.5.
    const double slope = (cy2 - cy1) / (cx2 - cx1);
    return HexLineResult{slope, cy1 - slope * cx1};
}

String AtHexText(int x, int y)
{
    std::ostringstream text;
    text << " at (" << x << ", " << y << ")";
    return String(text);
}
