#pragma once
// Line of sight between two hexes: which hexes lie between them along the line joining their
// centres, and whether the ground, the terrain or the men standing in those hexes rise above the
// line drawn from ground to ground.
//
// The walks know the map only by its size; what blocks is asked of a hex test, so that the
// engine layer can judge terrain and units while tests and benchmarks judge anything they like.

#include "src/Base/Misc.h"
#include "src/Scenario/Retreat.h"

#include <functional>

// The outcome of walking the hexes strictly between two hexes.
enum class SightWalk {
    Clear,   // no hex (or pair of hexes) blocked
    Blocked, // a hex blocked; the test that failed last named it
    Lost     // the line left the map or crossed no side: the general walk cannot go on
};

// True when the hex (x, y) blocks the line. Called once per hex that the line passes, in order
// from the observer, never for the observer's or the target's own hex.
using SightHexTest = std::function<bool(int x, int y)>;

// The hexes strictly between (x1, y1) and (x2, y2), both on a width x height map, each given to
// `blocks` in order until one blocks. A line that runs along the side shared by two hexes is
// blocked there only when both hexes block; a hex whose centre lies on the line blocks alone.
SightWalk WalkSightLine(int width, int height, int x1, int y1, int x2, int y2,
                        const SightHexTest &blocks);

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

private:
    [[nodiscard]] bool HexBlocksSight(int x1, int y1, int x, int y, int distance, int rise) const;
};
