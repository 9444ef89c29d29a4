#include "src/Scenario/Sight.h"

#include "src/Base/Counter.h"

#include <cstdlib>

namespace {

bool OnMap(int width, int height, int x, int y)
{
    return x >= 0 && x < width && y >= 0 && y < height;
}

// Crossing the hexes one side at a time, trying the side toward the target's sector first and
// then its two neighbours.
SightWalk GeneralWalk(int width, int height, int x1, int y1, int x2, int y2, DirectionSet sector,
                      const SightHexTest &blocks)
{
    const HexLineResult line = HexLine(x1, y1, x2, y2);
    const DirectionSet tries[3] = {sector, sector.Clockwise(), sector.CounterClockwise()};
    // The line meets each hex at most once; a walk longer than this has lost its way.
    const int step_limit = 4 * HexDistance(x1, y1, x2, y2) + 4;
    HexCoord here(x1, y1);
    for (int steps = 0; here != HexCoord(x2, y2); ++steps) {
        if (steps > step_limit) return SightWalk::Lost;
        if (here != HexCoord(x1, y1) && blocks(here._x, here._y)) return SightWalk::Blocked;
        HexCoord next;
        bool crossed = false;
        for (const DirectionSet side : tries) {
            if (LineCrossesHexSide(side, here._x, here._y, line._slope, line._intercept)) {
                crossed = NeighbourHex(side, here._x, here._y, width, height, next);
                break;
            }
        }
        if (!crossed) return SightWalk::Lost;
        here = next;
    }
    return SightWalk::Clear;
}

SightWalk ColumnWalk(int x, int y1, int y2, const SightHexTest &blocks)
{
    const int step = y1 < y2 ? 1 : -1;
    for (int y = y1 + step; y != y2; y += step)
        if (blocks(x, y)) return SightWalk::Blocked;
    return SightWalk::Clear;
}

// A horizontal line: centres in the columns of the observer's parity, the shared side of two
// hexes in the others.
SightWalk StraightWalk(int height, int x1, int y1, int x2, const SightHexTest &blocks)
{
    const int step = x1 < x2 ? 1 : -1;
    for (int i = x1; i != x2; i += step) {
        if (i == x1) continue;
        if (!blocks(i, y1)) continue;
        const int k = std::abs(i - x1);
        if (k % 2 == 0) return SightWalk::Blocked;
        const int partner = i % 2 != 0 ? y1 + 1 : y1 - 1;
        if (partner >= 0 && partner < height && blocks(i, partner)) return SightWalk::Blocked;
    }
    return SightWalk::Clear;
}

// A line at 60 degrees from the horizontal: a centre in every column, and between two columns
// the side shared by the partner below (or above) one centre and the hex beside the next.
SightWalk SlantWalk(int height, int x1, int y1, int x2, bool downward, const SightHexTest &blocks)
{
    const int step = x1 < x2 ? 1 : -1;
    const int toward = downward ? 1 : -1;
    bool partner_failed = false;
    for (int i = x1;; i += step) {
        const int r = downward ? y1 + LowerVertexOffset(x1, i) : y1 - UpperVertexOffset(x1, i);
        if (i != x1) {
            const int back = r - toward;
            if (partner_failed && back >= 0 && back < height && blocks(i, back))
                return SightWalk::Blocked;
            if (i != x2 && blocks(i, r)) return SightWalk::Blocked;
        }
        if (i == x2) break;
        const int ahead = r + toward;
        partner_failed = ahead >= 0 && ahead < height && blocks(i, ahead);
    }
    return SightWalk::Clear;
}

} // namespace

SightWalk WalkSightLine(int width, int height, int x1, int y1, int x2, int y2,
                        const SightHexTest &blocks)
{
    if (!OnMap(width, height, x1, y1) || !OnMap(width, height, x2, y2)) return SightWalk::Lost;
    if (x1 == x2 && y1 == y2) return SightWalk::Clear;
    if (x1 == x2) return ColumnWalk(x1, y1, y2, blocks);
    const HexSectorResult sector = HexSector(x1, y1, x2, y2);
    const int first = sector._first.Value();
    const int second = sector._second.Value();
    const auto border = [&](int a, int b) {
        return first == a && second == b;
    };
    if (border(DirectionUpRight, DirectionDownRight) || border(DirectionDownLeft, DirectionUpLeft))
        return StraightWalk(height, x1, y1, x2, blocks);
    if (border(DirectionDownRight, DirectionDown) || border(DirectionDown, DirectionDownLeft))
        return SlantWalk(height, x1, y1, x2, true, blocks);
    if (border(DirectionUp, DirectionUpRight) || border(DirectionUpLeft, DirectionUp))
        return SlantWalk(height, x1, y1, x2, false, blocks);
    return GeneralWalk(width, height, x1, y1, x2, y2, sector._first, blocks);
}

int VisibilityRange(int max_visibility, int twilight_visibility, int night_visibility,
                    bool twilight, bool night, int weather_visibility)
{
    int v = max_visibility;
    if (twilight)
        v = twilight_visibility;
    else if (night)
        v = night_visibility;
    if (weather_visibility != 0 && weather_visibility < v) v = weather_visibility;
    return v;
}

// ---------------------------------------------------------------- the sight layer

namespace {

// The reason of the last failed reported check; lives for the whole run.
String &SightMessage()
{
    static String message;
    return message;
}

} // namespace

Sight::Sight()
    : _spotting_pass(false)
    , _report_sight(false)
{}

Sight::~Sight() = default;

const String &Sight::LineOfSightMessage()
{
    return SightMessage();
}

int Sight::MaxVisibility() const
{
    return VisibilityRange(_pdata._max_visibility, _pdata._twilight_visibility,
                           _pdata._night_visibility, IsDawn() || IsDusk(), IsNight(),
                           _pdata.WeatherVisibility(_weather));
}

bool Sight::HasLineOfSight(int x1, int y1, int x2, int y2) const
{
    const bool seen = CheckLineOfSight(x1, y1, x2, y2, false);
    if (!seen) _blocked_at = HexCoord();
    return seen;
}

bool Sight::HexBlocksSight(int x1, int y1, int x, int y, int distance, int rise) const
{
    const int d = HexDistance(x1, y1, x, y);
    const int h = (ElevationLevel(x, y) - ElevationLevel(x1, y1)) * ContourInterval();
    const int terrain = Terrain(x, y);
    const int terrain_height =
        terrain >= 0 && terrain < TerrainTypeCount ? _pdata._terrain_height[terrain] : 0;
    const char *reason = nullptr;
    if (RisesAboveSightLine(h, terrain_height, d, distance, rise)) {
        reason = "Line-Of-Sight is blocked by terrain";
    } else if ((!HexShowsUnits(x, y) && !_spotting_pass) || !HasCrewedUnit(x, y)) {
        return false;
    } else if (RisesAboveSightLine(h, _pdata._man_height, d, distance, rise)) {
        reason = "Line-Of-Sight is blocked by units";
    } else {
        return false;
    }
    _blocked_at = HexCoord(x, y);
    if (_report_sight) {
        SightMessage() = reason;
        SightMessage() += AtHexText(x, y);
    }
    return true;
}

bool Sight::CheckLineOfSight(int x1, int y1, int x2, int y2, bool report) const
{
    _report_sight = report;
    _blocked_at = HexCoord();
    // A hex off the map sees nothing and is seen by nothing; callers pass hexes from the user.
    if (!IsOnMap(x1, y1) || !IsOnMap(x2, y2)) {
        if (report) SightMessage() = "Failure of general LOS algorithm";
        return false;
    }
    const int distance = HexDistance(x1, y1, x2, y2);
    if (distance <= 1) return true;
    if (MaxVisibility() < distance) {
        if (report) SightMessage() = "Range exceeds maximum visibility";
        return false;
    }
    const int rise = (ElevationLevel(x2, y2) - ElevationLevel(x1, y1)) * ContourInterval();
    const SightWalk walk = WalkSightLine(Width(), Height(), x1, y1, x2, y2, [&](int x, int y) {
        return HexBlocksSight(x1, y1, x, y, distance, rise);
    });
    if (walk == SightWalk::Clear) {
        _blocked_at = HexCoord();
        return true;
    }
    if (walk == SightWalk::Lost && report) SightMessage() = "Failure of general LOS algorithm";
    return false;
}

String Sight::LookCommand(int x1, int y1, int x2, int y2) const
{
    if (!IsOnMap(x1, y1) || _units[x1][y1].IsEmpty()) return String("No units in hex to look from");
    if (HexSide(x1, y1) != CurrentSide()) return String("Cannot look using units from other side");
    if (CheckLineOfSight(x1, y1, x2, y2, true)) return String();
    return SightMessage();
}
