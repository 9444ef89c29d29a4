// Draws the arrows of moves and fire on the map view, lying flat on the ground in the 3D views.

#include "gr/ArrowDr.h"

#include "common/addons/lib/Logging.h"

#include <cmath>

namespace {

// Truncated toward zero, as the outline's corners are; a value a rounding error away from a whole
// number is that number, so that a tip computed as len times len's own fraction lands on the end.
int Truncate(double v)
{
    constexpr double Noise = 1e-6;
    const double nearest = std::round(v);
    if (std::abs(v - nearest) < Noise) return static_cast<int>(nearest);
    return static_cast<int>(std::trunc(v));
}

} // namespace

ArrowDraw::ArrowDraw(XCDC *dc, const XCPen &pen, bool flatten)
    : _dc(dc)
    , _pen(pen)
    , _ux(0.0)
    , _uy(0.0)
    , _flatten(flatten)
    , _previous_brush(dc->SelectObject(XCBrush::Hollow()))
{
    XC_TRACE(TraceLevel);
}

ArrowDraw::~ArrowDraw()
{
    // The surface outlives the arrow: its later fills (label boxes) keep their own brush.
    _dc->SelectObject(_previous_brush);
}

XCRect ArrowDraw::EqualPointsEllipse(int x, int y, int width) const
{
    const int r = width * 3 / 4;
    const int rv = _flatten ? r / 2 : r;
    return {x - r, y - rv, x + r, y + rv};
}

ArrowDraw::Outline ArrowDraw::ArrowOutline(int x1, int y1, int x2, int y2, int width)
{
    const double dx = x2 - x1;
    const double dy = (y2 - y1) * (_flatten ? 2.0 : 1.0);
    const double len = std::sqrt(dx * dx + dy * dy);
    _ux = len == 0.0 ? 0.0 : dx / len;
    _uy = len == 0.0 ? 0.0 : dy / len;
    const double e = width;
    const double half = width / 2;
    // Along the arrow (a) and across it (b): the shaft, the head and back to the start.
    const std::array<std::array<double, 2>, OutlinePoints - 1> corners = {{
        {0, half},
        {len - e, half},
        {len - e, e},
        {len, 0},
        {len - e, -e},
        {len - e, -half},
        {0, -half},
        {0, 0},
    }};
    const double across_scale = _flatten ? 0.5 : 1.0;
    Outline outline;
    outline[0] = QPoint(x1, y1);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const double a = corners[i][0];
        const double b = corners[i][1];
        outline[i + 1] = QPoint(Truncate(x1 + a * _ux - b * _uy),
                                Truncate(y1 + (a * _uy + b * _ux) * across_scale));
    }
    return outline;
}

void ArrowDraw::DrawArrow(int x1, int y1, int x2, int y2, int width)
{
    const XCPen previous = _dc->SelectObject(_pen);
    if (x1 == x2 && y1 == y2) {
        const XCRect r = EqualPointsEllipse(x1, y1, width);
        _dc->Ellipse(r._left, r._top, r._right, r._bottom);
    } else {
        const Outline outline = ArrowOutline(x1, y1, x2, y2, width);
        _dc->Polyline(outline.data(), OutlinePoints);
    }
    _dc->SelectObject(previous);
}
