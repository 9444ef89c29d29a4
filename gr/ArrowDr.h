#pragma once
// Draws the outline of a flat arrow between two points of a surface, or a small ellipse when the
// points coincide; flattened to half its height it seems to lie on the ground of the 3D views.
// Built on the stack for one drawing: it borrows the surface and the pen, and gives the surface
// back its brush and pen when done.

#include "common/platform/Dc.h"

#include <QPoint>

#include <array>

class ArrowDraw
{
public:
    // The start, the eight corners of a shaft of the arrow's width and a head twice as wide,
    // and the start again.
    static constexpr int OutlinePoints = 9;
    using Outline = std::array<QPoint, OutlinePoints>;

    // Selects the hollow brush, so that ellipses are not filled.
    ArrowDraw(XCDC *dc, const XCPen &pen, bool flatten);
    ~ArrowDraw();
    ArrowDraw(const ArrowDraw &) = delete;
    ArrowDraw &operator=(const ArrowDraw &) = delete;

    // The arrow from (x1, y1) to its tip (x2, y2), surface pixels, with the shaft's width.
    void DrawArrow(int x1, int y1, int x2, int y2, int width);
    // The outline DrawArrow draws when the points differ.
    Outline ArrowOutline(int x1, int y1, int x2, int y2, int width);
    // The ellipse it draws when they coincide: left, top, right, bottom.
    XCRect EqualPointsEllipse(int x, int y, int width) const;

private:
    XCDC *_dc;
    const XCPen &_pen;
    double _ux;
    double _uy;
    bool _flatten;
    XCBrush _previous_brush;
};
