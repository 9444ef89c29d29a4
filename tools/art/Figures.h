#pragma once
// Soldiers, horses, guns, wagons and boats, drawn standing on a point of the ground in the
// oblique view for the 3D figure sheets and, larger, for the panel's unit pictures; and the
// uniforms of the art variants.

#include "tools/art/Art.h"

#include <QColor>

class QPainter;

namespace art {

// The coat, trim and hat of a side and style.
struct Uniform
{
    QColor _coat;
    QColor _trousers;
    QColor _trim;
    QColor _hat;
    QColor _skin;
    bool _zouave = false; // a fez and baggy trousers
};

Uniform UniformOf(int side, int style, VariantArm arm);
Uniform UniformOfVariant(int variant);
// The colour of a side's counters, flags and bases.
QColor SideColour(int side);
QColor SideLight(int side);

// The unit vector on the ground of a facing index (0 Up, away from the viewer, to 5 Up-Left).
QPointF FacingOnGround(int facing);
// A ground vector as the oblique view shows it (depth halved).
QPointF OnScreen(QPointF ground);

// One figure of height h standing at base, its musket (or sabre) pointing along the facing.
void Soldier(QPainter &p, QPointF base, double h, int facing, const Uniform &uniform, bool running);
// A horse of length l at base heading along the facing, with its rider when given.
void Horseman(QPainter &p, QPointF base, double l, int facing, const Uniform *rider,
              const QColor &horse);
// A field gun of length l at base, its barrel along the facing; spiked: a nail in the vent.
void Gun(QPainter &p, QPointF base, double l, int facing, bool spiked);
// A limber or a covered wagon behind a team of horses heading along the facing.
void Team(QPainter &p, QPointF base, double l, int facing, bool wagon, const QColor &horse);
// A gunboat of length l heading along the facing, flying the side's colour.
void Boat(QPainter &p, QPointF base, double l, int facing, const QColor &flag, int style);

} // namespace art
