#pragma once
// Exposures the program has already answered. On an X server without a compositor, a window taken
// down over another (the Jump Dialog closed over the map) leaves the server asking the window below
// for that part again, and Qt answers by putting the part from its backing store once more. Where
// the program has put that part anew after the window went (the map drawn at its new place), the
// second put carries the same pixels and only keeps the player waiting for the last of them. A put
// marks its place in the stream of requests first; an exposure the server made at or before that
// place, of a part the put covered, then needs no answer.

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

// The puts of one window since their marks, and the exposures they answer.
class XCPutCovers
{
public:
    // The latest puts kept: a put makes the ones long before it moot, as every exposure made
    // before them was made before it too.
    static constexpr std::size_t Kept = 4;

    // The region (the window's own pixels) put by requests issued after the one numbered mark.
    void Add(std::uint32_t mark, const QRegion &region);

    // Whether the exposure of the rectangle, made when the server had taken this program's
    // requests up to sequence, count more of its batch to follow, needs no answer. Qt gathers a
    // batch until its last part: once a part went on to it, so does the batch's last.
    [[nodiscard]] bool Answered(std::uint32_t sequence, const QRect &rect, int count);

private:
    struct Cover
    {
        std::uint32_t _mark;
        QRegion _region;
    };
    std::vector<Cover> _covers; // oldest first
    bool _batch_open = false;   // a part of the batch went on to Qt, its last not seen yet
};

class XCExposureCover
{
public:
    // The place in the stream of requests now, before a paint put at once; none off an X server.
    [[nodiscard]] static std::optional<std::uint32_t> Mark();

    // The region of the widget (its own coordinates) painted and put since the mark: exposures of
    // it made before the mark are then left unanswered.
    static void Covered(const QWidget &widget, std::uint32_t mark, const QRegion &region);
};
