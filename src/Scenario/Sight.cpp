/*
 * Decides whether one hex sees another by walking the hexes between them and testing each against
 * a straight line from ground to ground. Every check goes through CheckLineOfSight, which settles
 * map bounds, adjacency and range before it builds the line and walks it. Between
 * BeginSpottingPass and EndSpottingPass, unreported checks read heights stored at the start, so
 * units, terrain, clock and weather must stay unchanged until the pass ends. Checks are const yet
 * write the mutable blocking hex and report flag, and the refusal text is shared by all Sight
 * objects.
 */
#include "src/Scenario/Sight.h"

#include "src/Base/Counter.h"

#include <cstdlib>

int VisibilityRange(int max_visibility, int twilight_visibility, int night_visibility,
                    bool twilight, bool night, int weather_visibility)
{
    // Twilight wins if both flags are set. Weather can only shorten the range, and 0 means it sets
    // no limit: with a day range of 10, a twilight range of 4 and weather 6, day gives 6 and
    // twilight stays 4.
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
    , _pass_visibility(-1)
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
    // The walk may have recorded a blocking hex, which callers of this unreported check must not
    // see.
    if (!seen) _blocked_at = HexCoord();
    return seen;
}

// What blocks is tested cheapest first: the ground and terrain by arithmetic, then the men's
// height by arithmetic, and only where men would rise above the line are the hex's units asked.
// Inline into the walk, which asks it for every hex of every line.
inline bool Sight::HexBlocksSight(const Line &line, int x, int y) const
{
    const int d = HexDistance(line._x1, line._y1, x, y);
    const int h = (ElevationLevel(x, y) - line._base_level) * line._interval;
    const int terrain = Terrain(x, y);
    const int terrain_height =
        terrain >= 0 && terrain < TerrainTypeCount ? _pdata._terrain_height[terrain] : 0;
    if (RisesAboveSightLine(h, terrain_height, d, line._distance, line._rise))
        return Blocked(x, y, "Line-Of-Sight is blocked by terrain");
    // Men are measured from the ground, not from the top of the terrain, so the two heights are
    // never added.
    if (!RisesAboveSightLine(h, _pdata._man_height, d, line._distance, line._rise)) return false;
    // Outside a spotting pass, a hex that does not show its units cannot block by them, so a
    // refusal does not give them away.
    if (_units[x][y].IsEmpty() || (!_spotting_pass && !HexShowsUnits(x, y)) || !HasCrewedUnit(x, y))
        return false;
    return Blocked(x, y, "Line-Of-Sight is blocked by units");
}

inline bool Sight::PassHexBlocksSight(const Line &line, int x, int y) const
{
    const int d = HexDistance(line._x1, line._y1, x, y);
    const int top = _pass_tops[static_cast<size_t>(x) * static_cast<size_t>(Height()) +
                               static_cast<size_t>(y)] -
                    line._base_level * line._interval;
    // Equivalent to both tests of HexBlocksSight, since the stored top already holds the taller
    // height. With distance 4, rise 40 and d 2, a top of 20 gives 80 against 80 and does not
    // block; 21 gives 84 and does. The products are widened to avoid int overflow.
    if (static_cast<long long>(top) * line._distance <= static_cast<long long>(d) * line._rise)
        return false;
    _blocked_at = HexCoord(x, y);
    return true;
}

void Sight::BeginSpottingPass()
{
    _pass_visibility = MaxVisibility();
    const int width = Width();
    const int height = Height();
    const int interval = ContourInterval();
    // The loop below overwrites every entry, so nothing stale survives from an earlier pass. The
    // index must match the one in PassHexBlocksSight.
    _pass_tops.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const int terrain = Terrain(x, y);
            int tallest =
                terrain >= 0 && terrain < TerrainTypeCount ? _pdata._terrain_height[terrain] : 0;
            if (_pdata._man_height > tallest && !_units[x][y].IsEmpty() && HasCrewedUnit(x, y))
                tallest = _pdata._man_height;
            _pass_tops[static_cast<size_t>(x) * static_cast<size_t>(height) +
                       static_cast<size_t>(y)] = ElevationLevel(x, y) * interval + tallest;
        }
}

void Sight::EndSpottingPass()
{
    // Only the range is reset, which is enough to send checks back to live values; the stored
    // heights keep their room.
    _pass_visibility = -1;
}

bool Sight::Blocked(int x, int y, const char *reason) const
{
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
    // Adjacent hexes see each other whatever the visibility, even at range 0, because this comes
    // before the range test.
    if (distance <= 1) return true;
    if ((_pass_visibility >= 0 ? _pass_visibility : MaxVisibility()) < distance) {
        if (report) SightMessage() = "Range exceeds maximum visibility";
        return false;
    }
    Line line;
    line._x1 = x1;
    line._y1 = y1;
    line._base_level = ElevationLevel(x1, y1);
    line._interval = ContourInterval();
    line._distance = distance;
    line._rise = (ElevationLevel(x2, y2) - line._base_level) * line._interval;
    // A reported check takes the full test even during a pass, because the quick one writes no
    // reason.
    const SightWalk walk =
        _pass_visibility >= 0 && !report
            ? WalkSightLine(Width(), Height(), x1, y1, x2, y2,
                            [&](int x, int y) { return PassHexBlocksSight(line, x, y); })
            : WalkSightLine(Width(), Height(), x1, y1, x2, y2,
                            [&](int x, int y) { return HexBlocksSight(line, x, y); });
    // On a line along a shared side, one hex may have blocked and been recorded while its partner
    // did not, so a clear walk still has to erase the hex.
    if (walk == SightWalk::Clear) {
        _blocked_at = HexCoord();
        return true;
    }
    if (walk == SightWalk::Lost && report) SightMessage() = "Failure of general LOS algorithm";
    return false;
}

String Sight::LookCommand(int x1, int y1, int x2, int y2) const
{
    // The map test must come first, as it guards the index into the units.
    if (!IsOnMap(x1, y1) || _units[x1][y1].IsEmpty()) return String("No units in hex to look from");
    if (HexSide(x1, y1) != CurrentSide()) return String("Cannot look using units from other side");
    if (CheckLineOfSight(x1, y1, x2, y2, true)) return String();
    return SightMessage();
}
