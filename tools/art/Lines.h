#pragma once
// The line features drawn from a hex centre to its sides, the same in 2D and 3D (the hex of the
// level gives the sides): trails dashed, roads edged, pikes wider, rail with its ties, fords of
// stepping stones; and the room that road-aware terrain leaves for them.

#include "tools/art/Art.h"
#include "tools/art/Palette.h"

class QPainter;

namespace art {

enum class LineKind {
    Trail,
    Road,
    Pike,
    Rail,
    Ford,
};

// The spokes of a direction set (DirectionSet bits) around the painter's origin, the hex centre.
void PaintLines(QPainter &p, const Hex &hex, LineKind kind, int set, const Palette &palette);

// A line sheet, 2D or 3D: cell n the spokes of DirectionCells[n].
QImage LineSheet(const ArtFile &file, LineKind kind);

// A w x h mask (alpha only) of every pixel that a single-direction trail, road, pike or rail cell
// of either season could cover for any side of the open set, grown by a pixel, with the hex
// centre at the given point of the mask. With roads_only, the room of a road alone (a town's own
// streets); without grown, exactly the pixels the lines may touch (what a ground cover gives way
// to, while trees and roofs keep the extra pixel).
QImage ClearanceMask(int level, int open, int w, int h, QPointF centre, bool roads_only = false,
                     bool grown = true);

// Makes transparent every pixel of the sheet's rectangle that the mask (placed at the
// rectangle's corner) covers.
void ClearMasked(QImage &sheet, const ArtRect &rect, const QImage &mask);
// Whether a disc of the mask is free.
bool DiscIsClear(const QImage &mask, QPointF centre, double radius);

} // namespace art
