#pragma once
// Terrain drawn from above, shared by the 2D sheets and the flat parts of the 3D ones: ground
// texture, water, fields, marsh, rough, woods, orchards and towns, each within the hex of a
// level around the painter's origin.

#include "tools/art/Art.h"
#include "tools/art/Palette.h"

class QPainter;

namespace art {

// The textured ground of a shading row over a whole cell, pixel by pixel; (cx, cy) is the hex
// centre in the sheet.
void PaintGround(QImage &sheet, const ArtRect &rect, QPointF centre, const Hex &hex, Season season,
                 double row, std::uint64_t seed);
void PaintWater(QImage &sheet, const ArtRect &rect, QPointF centre, const Hex &hex, Season season,
                std::uint64_t seed);

// Overlays on the ground; the flatten factor squeezes them vertically for the 3D views.
void PaintField(QPainter &p, const Hex &hex, const Palette &palette, int variant, Rng &rng);
void PaintMarsh(QPainter &p, const Hex &hex, const Palette &palette, Rng &rng);
void PaintRough(QPainter &p, const Hex &hex, const Palette &palette, Rng &rng);

// Woods, orchards and towns seen from above; a clearance mask (may be null) keeps them off the
// lines of a road cell, given in the painter's coordinates shifted by mask_origin.
struct Clearance
{
    const QImage *_mask = nullptr;
    QPointF _origin; // where the painter's origin lies in the mask
};
void PaintForest(QPainter &p, const Hex &hex, const Palette &palette, Rng &rng,
                 const Clearance &clear);
void PaintOrchard(QPainter &p, const Hex &hex, const Palette &palette, int variant, Rng &rng,
                  const Clearance &clear);
// A town's houses line its open sides (or, with none, streets of its own, drawn when asked).
void PaintTown(QPainter &p, const Hex &hex, const Palette &palette, int variant, int open, Rng &rng,
               const Clearance &clear, bool draw_streets);

// A tree crown seen from above, with its shadow.
void PaintCrown(QPainter &p, QPointF c, double r, const Palette &palette, Rng &rng);
// A house seen from above: walls, roof and ridge, turned by the angle (degrees).
void PaintHouse(QPainter &p, QPointF c, double length, double depth, double angle,
                const Palette &palette, bool church);

// The bank along the land sides of a shore piece (its _land and _any_land sides) of a water hex:
// the pixels of the piece's rectangle that lie in the hex within bank of a land side; the
// rectangle's corner sits at hex_offset from the hex centre.
void PaintShore(QImage &sheet, const ArtRect &rect, QPointF hex_offset, const Hex &hex,
                const ShorePiece &piece, const Palette &palette, std::uint64_t seed, double bank);

// The map sign of a label kind 3 to 8, u pixels to a level-1 pixel.
void PaintLabelSymbol(QPainter &p, int kind, double u, const Palette &palette);

// The distance from a point to a segment.
double SegmentDistance(QPointF p, QPointF a, QPointF b);

// Whether a point lies inside the hex shrunk by the factor.
bool InsideHex(const Hex &hex, QPointF point, double shrink);

} // namespace art
