#pragma once
// Pauses edge scrolling for its life when the scrolling type is window edge, so that the map does
// not scroll under a modal dialog or a wait; the commands of the menu layers, their reports and
// the unit list of the schedule run inside one.

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Scroller.h"
#include "zrk/ApplOptions.h"

class EdgeScrollPause
{
public:
    EdgeScrollPause()
        : _paused(_scrolling_type == static_cast<int>(ScrollingTypeValue::WindowEdge))
    {
        if (_paused) XCScroller::PauseAutoScroll(true);
    }
    ~EdgeScrollPause()
    {
        if (_paused) XCScroller::PauseAutoScroll(false);
    }
    EdgeScrollPause(const EdgeScrollPause &) = delete;
    EdgeScrollPause &operator=(const EdgeScrollPause &) = delete;

private:
    bool _paused;
};
