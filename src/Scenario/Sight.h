#pragma once
// Line of sight between two hexes: which hexes lie between them along the line joining their
// centres, and whether the ground, the terrain or the men standing in those hexes rise above the
// line drawn from ground to ground.
//
// The walks know the map only by its size; what blocks is asked of a hex test, so that the
// engine layer can judge terrain and units while tests and benchmarks judge anything they like.

#include "src/Base/Misc.h"
#include "src/Scenario/Retreat.h"

#include <cstdlib>
#include <functional>
#include <vector>

// The outcome of walking the hexes strictly between two hexes.
enum class SightWalk {
    Clear,   // no hex (or pair of hexes) blocked
    Blocked, // a hex blocked; the test that failed last named it
    Lost     // the line left the map or crossed no side: the general walk cannot go on
};

// True when the hex (x, y) blocks the line. Called once per hex that the line passes, in order
// from the observer, never for the observer's or the target's own hex. The walks take any such
// callable by its own type, so a test is called directly rather than through a wrapper: the
// spotting pass walks hundreds of thousands of lines at a battle's start.
using SightHexTest = std::function<bool(int x, int y)>;

namespace sight_walk {

// Crossing the hexes one side at a time, trying the side toward the target's sector first and
// then its two neighbours.
template <class Test>
SightWalk GeneralWalk(int width, int height, int x1, int y1, int x2, int y2, DirectionSet sector,
                      const Test &blocks)
{
    HexSideCrossings crossings(HexLine(x1, y1, x2, y2));
    const DirectionSet tries[3] = {sector, sector.Clockwise(), sector.CounterClockwise()};
    // The line meets each hex at most once; a walk longer than this has lost its way.
    const int step_limit = 4 * HexDistance(x1, y1, x2, y2) + 4;
    HexCoord here(x1, y1);
    for (int steps = 0; here != HexCoord(x2, y2); ++steps) {
        if (steps > step_limit) return SightWalk::Lost;
        if (here != HexCoord(x1, y1) && blocks(here._x, here._y)) return SightWalk::Blocked;
        HexCoord next;
        bool crossed = false;
        crossings.SetHex(here._x, here._y);
        for (const DirectionSet side : tries) {
            if (crossings.Crosses(side)) {
                crossed = NeighbourHex(side, here._x, here._y, width, height, next);
                break;
            }
        }
        if (!crossed) return SightWalk::Lost;
        here = next;
    }
    return SightWalk::Clear;
}

template <class Test>
SightWalk ColumnWalk(int x, int y1, int y2, const Test &blocks)
{
    const int step = y1 < y2 ? 1 : -1;
    for (int y = y1 + step; y != y2; y += step)
        if (blocks(x, y)) return SightWalk::Blocked;
    return SightWalk::Clear;
}

// A horizontal line: centres in the columns of the observer's parity, the shared side of two
// hexes in the others.
template <class Test>
SightWalk StraightWalk(int height, int x1, int y1, int x2, const Test &blocks)
{
    const int step = x1 < x2 ? 1 : -1;
    for (int i = x1 + step; i != x2; i += step) {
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
template <class Test>
SightWalk SlantWalk(int height, int x1, int y1, int x2, bool downward, const Test &blocks)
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

} // namespace sight_walk

// The hexes strictly between (x1, y1) and (x2, y2), both on a width x height map, each given to
// `blocks` in order until one blocks. A line that runs along the side shared by two hexes is
// blocked there only when both hexes block; a hex whose centre lies on the line blocks alone.
template <class Test>
SightWalk WalkSightLine(int width, int height, int x1, int y1, int x2, int y2, const Test &blocks)
{
    const auto on_map = [&](int x, int y) {
        return x >= 0 && x < width && y >= 0 && y < height;
    };
    if (!on_map(x1, y1) || !on_map(x2, y2)) return SightWalk::Lost;
    if (x1 == x2 && y1 == y2) return SightWalk::Clear;
    if (x1 == x2) return sight_walk::ColumnWalk(x1, y1, y2, blocks);
    const HexSectorResult sector = HexSector(x1, y1, x2, y2);
    const int first = sector._first.Value();
    const int second = sector._second.Value();
    const auto border = [&](int a, int b) {
        return first == a && second == b;
    };
    if (border(DirectionUpRight, DirectionDownRight) || border(DirectionDownLeft, DirectionUpLeft))
        return sight_walk::StraightWalk(height, x1, y1, x2, blocks);
    if (border(DirectionDownRight, DirectionDown) || border(DirectionDown, DirectionDownLeft))
        return sight_walk::SlantWalk(height, x1, y1, x2, true, blocks);
    if (border(DirectionUp, DirectionUpRight) || border(DirectionUpLeft, DirectionUp))
        return sight_walk::SlantWalk(height, x1, y1, x2, false, blocks);
    return sight_walk::GeneralWalk(width, height, x1, y1, x2, y2, sector._first, blocks);
}

// The sight line from an observer's ground to a target's ground, `rise` feet above the observer
// at `distance` hexes, passes over an intermediate hex `d` hexes away whose ground lies `h` feet
// above the observer's and whose terrain (or men) stand `height` feet tall. True when that hex
// rises above the line; touching it exactly does not block.
[[nodiscard]] constexpr bool RisesAboveSightLine(int h, int height, int d, int distance, int rise)
{
    return static_cast<long long>(h + height) * distance > static_cast<long long>(d) * rise;
}

// The visibility range in hexes: the day's range, the twilight range at dawn or dusk, the night
// range otherwise at night, each lowered to the weather's visibility when that is above 0 and
// smaller.
[[nodiscard]] int VisibilityRange(int max_visibility, int twilight_visibility, int night_visibility,
                                  bool twilight, bool night, int weather_visibility);

// The engine layer of line of sight: within the visibility range, along the straight line between
// two hex centres, every hex in between tested against the line's height above the ground, with
// the terrain's height and, where crewed units stand, the height of men.
class Sight : public Retreat
{
public:
    Sight();
    ~Sight() override;

    // Engine slot 8: the check without report; a failed check leaves no blocking hex.
    bool HasLineOfSight(int x1, int y1, int x2, int y2) const override;
    // The full check; with report on, a failure leaves its reason in the sight message and the
    // blocking hex in `_blocked_at`.
    [[nodiscard]] bool CheckLineOfSight(int x1, int y1, int x2, int y2, bool report) const;
    // The "look" command: "" when (x1, y1) sees (x2, y2), else the reason.
    String LookCommand(int x1, int y1, int x2, int y2) const;
    // The visibility range in hexes now.
    int MaxVisibility() const;
    // The reason the last reported check failed.
    static const String &LineOfSightMessage();

    // Set while spotting is recomputed: units hidden from the player still block sight.
    bool _spotting_pass;
    // The current check writes its refusal text.
    mutable bool _report_sight;
    // The hex where the last reported check was blocked; (-1,-1) for none.
    mutable HexCoord _blocked_at;

protected:
    // A spotting recomputation checks hundreds of thousands of lines while nothing moves and the
    // clock and the weather stand still. Between these two calls a check without report takes the
    // visibility range of the start and weighs each hex by one figure worked out at the start:
    // the height of the highest of its terrain and, where crewed units stand, its men. Units that
    // the player does not see count, as they do while `_spotting_pass` is set.
    void BeginSpottingPass();
    void EndSpottingPass();

private:
    // One check's observer and the figures every hex of its line is tested against.
    struct Line
    {
        int _x1 = 0;
        int _y1 = 0;
        int _base_level = 0; // the observer's elevation level
        int _interval = 0;   // feet per level
        int _distance = 0;
        int _rise = 0; // the target's ground above the observer's, in feet
    };

    [[nodiscard]] bool HexBlocksSight(const Line &line, int x, int y) const;
    // HexBlocksSight during a spotting pass, without report, from the figures of its start.
    [[nodiscard]] bool PassHexBlocksSight(const Line &line, int x, int y) const;

    // During a spotting pass its visibility range, else -1.
    int _pass_visibility;
    // During a spotting pass, per hex (index x * height + y): the ground's level times the
    // contour interval plus the taller of the terrain and, with crewed units there, the men.
    std::vector<int> _pass_tops;
    // Leaves the blocking hex and, with report on, the reason; true.
    bool Blocked(int x, int y, const char *reason) const;
};
