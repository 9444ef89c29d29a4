// The unit and marker sheets: counters and their symbols in 2D (period pictograms on the
// standard sheets, NATO-like frames on the "a" sheets), the 3D markers, the figure and base
// sheets, and the explosion and muzzle-flash animations.

#include "tools/art/Art.h"
#include "tools/art/Figures.h"
#include "tools/art/Palette.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace art {

namespace {

// Turns one ArtFile at a time into a finished image. DrawUnits reads the kind of sheet, the scale
// and the letter from the file name, and a loop over the sheet's cells then decides from the cell
// number what to draw. Each cell gets a painter of its own, clipped to that cell, and small
// helpers draw in sizes taken from the cell or the counter box. Done closes the work on a sheet
// after those painters are gone. Scatter comes from random streams seeded by variant, cell or row,
// so the order of the draws is part of the picture.
constexpr double Pi = std::numbers::pi;
const QColor Ink(22, 20, 24);
const QColor White(240, 238, 228);
const QColor Gold(255, 215, 0);
const QColor AltHighlight(244, 239, 239);

// The rotation that turns "forward is up" into the facing (index 0 Up .. 5 Up-Left).
double FacingDegrees(int facing)
{
    // QPainter turns clockwise on a sheet whose y runs downward, so facing 2 gives 120 degrees,
    // which points down and to the right.
    return 60.0 * facing;
}

// The sheets drawn here all leave through this call, so a change to the flag or the colour changes
// every one of them.
QImage Done(QImage &sheet)
{
    return Finish(sheet, true, QColor(150, 160, 110));
}

// A painter at the top-left corner of cell n of a square grid.
class Cell
{
public:
    // The cells are counted row by row. With 8 columns and a size of 32, cell 10 would start at x
    // = 10 % 8 * 32 = 64 and y = 10 / 8 * 32 = 32.
    Cell(QImage &sheet, int n, int size)
        : _painter(&sheet)
        , _size(size)
    {
        _painter.setRenderHint(QPainter::Antialiasing, true);
        const int x = n % SymbolColumns * size;
        const int y = n / SymbolColumns * size;
        // The clip is set before the translation because it is given in sheet coordinates; set
        // afterwards, it would be shifted a second time. It keeps oversized symbols and pen edges
        // out of the neighbouring cells.
        _painter.setClipRect(x, y, size, size);
        _painter.translate(x, y);
    }
    // The reference is good only while the Cell lives, since the painter is a member and ends with
    // it.
    QPainter &P() { return _painter; }

private:
    QPainter _painter;
    int _size;
};

// ---------------------------------------------------------------------------------------------
// 2D counters

struct Box2D
{
    QRectF _box; // the counter box in the cell
    int _zoom;   // 0, 1, 2
    // 0.5, 1 or 2 for the three zooms. Line widths derived from it are mostly clamped from below,
    // because half a pixel would be too faint on the smallest sheet.
    double _u;   // one zoom-1 pixel
    // Read by LeaderSymbol to choose the staff's side and to leave out the star.
    bool _nato;
};

// The box is relative to the cell's corner, which fits the translated painter of a Cell. The zoom
// indexes CounterBoxes without a check, so it must be a valid level.
Box2D BoxOf(int zoom, bool nato)
{
    const ArtRect &b = CounterBoxes[static_cast<std::size_t>(zoom)];
    return {QRectF(b._x, b._y, b._w, b._h), zoom, zoom == 0 ? 0.5 : (zoom == 1 ? 1.0 : 2.0), nato};
}

// Highlight 0 draws the plain box, 1 adds a gold frame and a higher value the pale one. The order
// matters: the fill goes down first, then the bevel, then the frame over the bevel.
void CounterBox(QPainter &p, const Box2D &b, int side, int highlight)
{
    const QColor fill = SideColour(side);
    const double line = std::max(1.0, b._u);
    // Without a pen the rectangles cover exactly their own area; an outline would widen the bevel
    // strips by half a pen on either side.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRect(b._box);
    // A bevel: lit top and left, shaded bottom and right.
    p.setBrush(SideLight(side));
    p.drawRect(QRectF(b._box.left(), b._box.top(), b._box.width(), line));
    p.drawRect(QRectF(b._box.left(), b._box.top(), line, b._box.height()));
    // Painted after the lit strips, so the two corners that both kinds share, bottom left and top
    // right, end up dark.
    p.setBrush(Scale(fill, 0.55));
    p.drawRect(QRectF(b._box.left(), b._box.bottom() - line, b._box.width(), line));
    p.drawRect(QRectF(b._box.right() - line, b._box.top(), line, b._box.height()));
    if (highlight > 0) {
        p.setBrush(Qt::NoBrush);
        const double w = std::max(1.0, 2 * b._u);
        p.setPen(QPen(highlight == 1 ? Gold : AltHighlight, w, Qt::SolidLine, Qt::SquareCap,
                      Qt::MiterJoin));
        // A pen is centred on its path, so the path moves in by half the width to keep the frame
        // inside the box. At zoom 1 the width is 2, the path lies 1 pixel in, and the stroke
        // covers the outer 2 pixels.
        p.drawRect(b._box.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
}

// White strokes with a dark edge, so that a symbol reads on a counter and on a white list.
void Stroke(QPainter &p, const QPainterPath &path, double width, const QColor &colour = White)
{
    // The extra 1.2 leaves 0.6 of a pixel of dark edge on either side once the coloured stroke
    // lies on top, whatever the width. strokePath takes its own pen, so the painter's pen and
    // brush stay as the caller left them.
    QPen edge(Ink, width + 1.2);
    edge.setCapStyle(Qt::RoundCap);
    edge.setJoinStyle(Qt::RoundJoin);
    p.strokePath(path, edge);
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(path, pen);
}

// Unlike Stroke, this leaves its pen and brush set on the painter, so code that draws directly
// afterwards must set its own. The outline stays one pixel wide at each zoom.
void Fill(QPainter &p, const QPainterPath &path, const QColor &colour = White)
{
    p.setPen(QPen(Ink, 1.0));
    p.setBrush(colour);
    p.drawPath(path);
}

// The small triangle at the box's side that faces the unit's way.
void FacingPip(QPainter &p, const Box2D &b, int facing)
{
    const QPointF c = b._box.center();
    const QPointF dir = FacingOnGround(facing);
    const double rx = b._box.width() / 2;
    const double ry = b._box.height() / 2;
    // The distance from the centre to the box's edge along the facing is the smaller of the
    // distances to the vertical and the horizontal sides. For a box of 20 by 10 and a direction of
    // (0, -1), they are 10 / 1e-6 and 5 / 1, so the tip lies 5 up. The 1e-6 stands in for a zero
    // component and prevents a division by zero.
    const double reach =
        std::min(rx / std::max(1e-6, std::abs(dir.x())), ry / std::max(1e-6, std::abs(dir.y())));
    // The factor 0.98 holds the tip just inside the edge.
    const QPointF tip = c + dir * reach * 0.98;
    const QPointF across(-dir.y(), dir.x());
    // Gives 1.6, 3 and 6 for the three zooms; the lower bound acts only on the smallest, where the
    // product would be 1.5.
    const double s = std::max(1.6, 3.0 * b._u);
    QPainterPath pip;
    pip.moveTo(tip);
    pip.lineTo(tip - dir * s * 1.2 + across * s);
    pip.lineTo(tip - dir * s * 1.2 - across * s);
    pip.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Gold);
    p.drawPath(pip);
}

// The order is part of the sheet's layout: Symbols2D casts the index of a block of six cells
// straight to this type, so moving a value moves its symbols to other cells.
enum class Pictogram {
    InfantryLine,
    InfantryColumn,
    CavalryDismounted,
    CavalryMounted,
    GunsUnlimbered,
    GunsLimbered,
};

// A period pictogram, turned so that its front faces the unit's way.
void PeriodSymbol(QPainter &p, const Box2D &b, Pictogram kind, int facing)
{
    // The shapes below are given in multiples of s around the centre, with negative y toward the
    // front. The farthest point, a rear corner of the riders' wedge, is about 1.08 s away, or 0.45
    // of the shorter side, so the paths stay within the box at any rotation.
    const double s = std::min(b._box.width(), b._box.height()) * 0.42; // half size
    const double w = std::max(1.0, 2.0 * b._u);
    // The rotation must be undone at the end, because Symbols2D goes on to draw the facing pip
    // with the same painter in unturned coordinates.
    p.save();
    p.translate(b._box.center());
    p.rotate(FacingDegrees(facing));
    QPainterPath path;
    switch (kind) {
    case Pictogram::InfantryLine:
        // A line of men with their muskets toward the front.
        path.moveTo(-s, 0.15 * s);
        path.lineTo(s, 0.15 * s);
        for (int k = -2; k <= 2; ++k) {
            path.moveTo(k * 0.45 * s, 0.15 * s);
            path.lineTo(k * 0.45 * s, -0.45 * s);
        }
        Stroke(p, path, w);
        break;
    case Pictogram::InfantryColumn: {
        // Companies one behind another, the head toward the front.
        QPainterPath block;
        // The blocks start at -0.85 s, -0.23 s and 0.39 s and are 0.36 s deep, which leaves gaps
        // of 0.26 s and keeps the group roughly centred.
        for (int k = 0; k < 3; ++k)
            block.addRect(QRectF(-0.42 * s, -0.85 * s + k * 0.62 * s, 0.84 * s, 0.36 * s));
        Fill(p, block);
        break;
    }
    case Pictogram::CavalryDismounted:
        path.moveTo(-s, 0.2 * s);
        path.lineTo(s, 0.2 * s);
        Stroke(p, path, w);
        // Stroke has not touched the painter's own pen and brush, so both are set here for the
        // ellipses.
        p.setPen(QPen(Ink, 0.8));
        p.setBrush(White);
        for (int k = -1; k <= 1; ++k)
            p.drawEllipse(QPointF(k * 0.65 * s, -0.35 * s), 0.2 * s, 0.2 * s);
        break;
    case Pictogram::CavalryMounted:
        // A wedge of riders, the point to the front, and their sabres.
        path.moveTo(-0.9 * s, 0.6 * s);
        path.lineTo(0, -0.7 * s);
        path.lineTo(0.9 * s, 0.6 * s);
        path.moveTo(-0.45 * s, 0.75 * s);
        path.lineTo(0.45 * s, 0.75 * s);
        Stroke(p, path, w);
        break;
    case Pictogram::GunsUnlimbered: {
        // A gun seen from above: barrel forward, wheels at the breech, trail behind.
        QPainterPath barrel;
        barrel.addRect(QRectF(-0.16 * s, -0.95 * s, 0.32 * s, 1.05 * s));
        Fill(p, barrel);
        // These lines come after the barrel, so the axle crosses over its rear end, which also
        // lies at 0.1 s (-0.95 + 1.05).
        path.moveTo(-0.75 * s, 0.1 * s);
        path.lineTo(0.75 * s, 0.1 * s);
        path.moveTo(0, 0.1 * s);
        path.lineTo(0, 0.9 * s);
        Stroke(p, path, w);
        break;
    }
    case Pictogram::GunsLimbered: {
        // The gun hitched behind its limber, barrel to the rear, moving forward.
        QPainterPath barrel;
        barrel.addRect(QRectF(-0.14 * s, 0.25 * s, 0.28 * s, 0.75 * s));
        Fill(p, barrel);
        path.moveTo(-0.6 * s, 0.2 * s);
        path.lineTo(0.6 * s, 0.2 * s);
        path.moveTo(-0.6 * s, -0.35 * s);
        path.lineTo(0.6 * s, -0.35 * s);
        path.moveTo(0, 0.2 * s);
        path.lineTo(0, -0.9 * s);
        path.moveTo(-0.3 * s, -0.6 * s);
        path.lineTo(0, -0.9 * s);
        path.lineTo(0.3 * s, -0.6 * s);
        Stroke(p, path, w);
        break;
    }
    }
    p.restore();
}

// A NATO-like frame with its arm's sign; the frame stays square to the map and the pip shows
// the facing.
void NatoSymbol(QPainter &p, const Box2D &b, Pictogram kind, int facing)
{
    // The insets leave 60 percent of the width and 52 percent of the height, so there is room
    // around the frame for the pip, the bars and the wheels.
    const QRectF f = b._box.adjusted(b._box.width() * 0.2, b._box.height() * 0.24,
                                     -b._box.width() * 0.2, -b._box.height() * 0.24);
    const double w = std::max(1.0, 1.2 * b._u);
    QPainterPath frame;
    frame.addRect(f);
    QPainterPath sign;
    const bool infantry = kind == Pictogram::InfantryLine || kind == Pictogram::InfantryColumn;
    const bool cavalry = kind == Pictogram::CavalryDismounted || kind == Pictogram::CavalryMounted;
    // Infantry and dismounted cavalry pass both tests and get a cross, mounted cavalry gets the
    // rising diagonal alone, and guns get neither. For guns the path stays empty and stroking it
    // draws nothing.
    if (infantry || kind == Pictogram::CavalryDismounted) {
        sign.moveTo(f.topLeft());
        sign.lineTo(f.bottomRight());
    }
    if (infantry || cavalry) {
        sign.moveTo(f.bottomLeft());
        sign.lineTo(f.topRight());
    }
    Stroke(p, frame, w);
    Stroke(p, sign, w);
    if (kind == Pictogram::GunsUnlimbered || kind == Pictogram::GunsLimbered) {
        QPainterPath dot;
        const double r = std::min(f.width(), f.height()) * 0.24;
        dot.addEllipse(f.center(), r, r);
        Fill(p, dot);
    }
    if (kind == Pictogram::GunsLimbered) {
        // Wheels under the frame: towed.
        QPainterPath wheels;
        const double r = std::max(1.0, f.height() * 0.12);
        // The wheel's centre lies 1.4 radii below the frame, which leaves a gap of 0.4 r between
        // the frame's line and the wheel's path.
        wheels.addEllipse(QPointF(f.left() + f.width() * 0.25, f.bottom() + r * 1.4), r, r);
        wheels.addEllipse(QPointF(f.right() - f.width() * 0.25, f.bottom() + r * 1.4), r, r);
        Stroke(p, wheels, std::max(0.8, 0.8 * b._u));
    }
    if (kind == Pictogram::InfantryColumn) {
        // Column: a bar over the frame.
        QPainterPath bar;
        // The bar clears the frame by 1.5, 2 or 4 pixels, depending on the zoom.
        bar.moveTo(f.left() + f.width() * 0.3, f.top() - std::max(1.5, 2.0 * b._u));
        bar.lineTo(f.right() - f.width() * 0.3, f.top() - std::max(1.5, 2.0 * b._u));
        Stroke(p, bar, w);
    }
    if (kind == Pictogram::CavalryMounted) {
        QPainterPath bar;
        bar.moveTo(f.left() + f.width() * 0.2, f.bottom() + std::max(1.5, 2.0 * b._u));
        bar.lineTo(f.right() - f.width() * 0.2, f.bottom() + std::max(1.5, 2.0 * b._u));
        Stroke(p, bar, w);
    }
    // Drawn last, so that no part of the symbol covers it.
    FacingPip(p, b, facing);
}

// A leader's sign, clear of where the view writes the echelon letter (right of the middle on
// the standard sheets, left of it on the "a" sheets).
void LeaderSymbol(QPainter &p, const Box2D &b)
{
    const QRectF &r = b._box;
    const double s = std::min(r.width(), r.height());
    // The two sheet styles mirror each other: the staff stands at 28 percent from the left edge on
    // the standard sheets and at 24 percent from the right edge on the others.
    const bool left = !b._nato;
    const double x = left ? r.left() + r.width() * 0.28 : r.right() - r.width() * 0.24;
    const QPointF foot(x, r.bottom() - s * 0.12);
    const QPointF top(x, r.top() + s * 0.12);
    QPainterPath staff;
    staff.moveTo(foot);
    staff.lineTo(top);
    Stroke(p, staff, std::max(1.0, 1.0 * b._u));
    QPainterPath flag;
    // The sign makes the flag fly from the staff toward the middle of the box on both kinds of
    // sheet.
    const double fw = s * 0.42 * (left ? 1 : -1);
    flag.moveTo(top);
    flag.lineTo(top + QPointF(fw, s * 0.12));
    flag.lineTo(top + QPointF(0, s * 0.26));
    flag.closeSubpath();
    Fill(p, flag, Gold);
    if (b._nato) return;
    // A general's star under the flag.
    QPainterPath star;
    const QPointF c(x + fw * 0.55, r.top() + s * 0.62);
    // Ten points, 36 degrees apart and starting straight up, alternate between the outer and the
    // inner radius, which gives a star of five points.
    for (int k = 0; k < 10; ++k) {
        const double a = -Pi / 2 + k * Pi / 5;
        const QPointF pt = c + QPointF(std::cos(a), std::sin(a)) * s * (k % 2 == 0 ? 0.2 : 0.085);
        if (k == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    Fill(p, star, Gold);
}

// The cover is one cubic curve closed along its base. The curve does not reach its control points:
// at its middle the height is 0.25 * 0.1 - 0.75 * 0.45, about 0.31 s above the centre.
void Wagon2D(QPainter &p, const Box2D &b)
{
    const QRectF &r = b._box;
    const double s = std::min(r.width(), r.height());
    QPainterPath cover;
    cover.moveTo(r.center() + QPointF(-s * 0.4, s * 0.1));
    cover.cubicTo(r.center() + QPointF(-s * 0.4, -s * 0.45),
                  r.center() + QPointF(s * 0.4, -s * 0.45), r.center() + QPointF(s * 0.4, s * 0.1));
    cover.closeSubpath();
    Fill(p, cover);
    QPainterPath wheels;
    wheels.addEllipse(r.center() + QPointF(-s * 0.25, s * 0.25), s * 0.12, s * 0.12);
    wheels.addEllipse(r.center() + QPointF(s * 0.25, s * 0.25), s * 0.12, s * 0.12);
    Stroke(p, wheels, std::max(1.0, 0.9 * b._u));
}

// Hull and upright share one path and get one outline style. A QPainterPath fills by the odd-even
// rule unless told otherwise, so the rectangle ends exactly on the deck line at y = 0; an overlap
// would show up as a hole.
void Boat2D(QPainter &p, const Box2D &b)
{
    const QRectF &r = b._box;
    const double s = std::min(r.width(), r.height());
    QPainterPath hull;
    hull.moveTo(r.center() + QPointF(-s * 0.5, 0));
    hull.lineTo(r.center() + QPointF(s * 0.5, 0));
    hull.lineTo(r.center() + QPointF(s * 0.35, s * 0.25));
    hull.lineTo(r.center() + QPointF(-s * 0.4, s * 0.25));
    hull.closeSubpath();
    hull.addRect(QRectF(r.center() + QPointF(-s * 0.08, -s * 0.4), QSizeF(s * 0.16, s * 0.4)));
    Fill(p, hull);
}

void Routed2D(QPainter &p, const Box2D &b)
{
    // The broken line: a jagged white trace between red bars.
    const QRectF &r = b._box;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 30, 30));
    p.drawRect(
        r.adjusted(r.width() * 0.12, r.height() * 0.18, -r.width() * 0.12, -r.height() * 0.18));
    QPainterPath zig;
    const int n = 5;
    for (int k = 0; k <= n; ++k) {
        // Six points run from 18 to 82 percent of the width, alternating above and below the
        // middle. The product 0.64 * k is formed first and is a double, so the division by the
        // integer n loses nothing.
        const QPointF at(r.left() + r.width() * (0.18 + 0.64 * k / n),
                         r.center().y() + (k % 2 == 0 ? -1 : 1) * r.height() * 0.16);
        if (k == 0)
            zig.moveTo(at);
        else
            zig.lineTo(at);
    }
    Stroke(p, zig, std::max(1.0, 1.2 * b._u));
}

// Draws a five-pointed star around c, with the even points at r and the odd ones at 0.42 r. The
// outline grows with r but keeps at least 0.8, so that small stars still have an edge. Pen and
// brush stay changed for the caller.
void Star(QPainter &p, QPointF c, double r, const QColor &colour)
{
    QPainterPath star;
    for (int k = 0; k < 10; ++k) {
        const double a = -Pi / 2 + k * Pi / 5;
        const QPointF pt = c + QPointF(std::cos(a), std::sin(a)) * r * (k % 2 == 0 ? 1.0 : 0.42);
        if (k == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(Ink, std::max(0.8, r * 0.12)));
    p.setBrush(colour);
    p.drawPath(star);
}

// The text is drawn as a path, which allows an outline and centring by the visible glyph rather
// than by the font's line metrics. The rectangle gives only the centre; the size alone sets the
// height, with a minimum of 6 pixels. Where the font is not installed, Qt takes a substitute and
// the shapes differ.
void Letter(QPainter &p, const QRectF &r, const QString &text, const QColor &colour, double size)
{
    QFont font("Liberation Serif");
    font.setBold(true);
    font.setPixelSize(std::max(6, static_cast<int>(size)));
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    path.translate(r.center() - bounds.center());
    p.setPen(QPen(Ink, std::max(0.8, size * 0.05)));
    p.setBrush(colour);
    p.drawPath(path);
}

// An abatis: felled trees with their sharpened branches out; a trench: a zigzag earthwork.
void Abatis(QPainter &p, QPointF c, double s, int variant, double flatten)
{
    // The seed depends on the variant and not on the place or the size, and the offsets scale with
    // s, so a variant keeps its arrangement of trees across the sheets.
    Rng rng(Seed("abatis", variant));
    p.setPen(QPen(QColor(92, 66, 40), std::max(1.0, s * 0.09)));
    for (int k = 0; k < 4; ++k) {
        // The four trunks fan out from -0.5 to 0.49 radians before up to 0.2 of jitter, and each
        // variant turns the whole group by another half radian.
        const double a = -0.5 + k * 0.33 + rng.Uniform(-0.2, 0.2) + variant * 0.5;
        // Squeezes the vertical part for ground seen at a slant. The 2D sheets pass 1.0 and the 3D
        // ones 0.5.
        const QPointF d(std::cos(a), std::sin(a) * flatten);
        const QPointF at =
            c + QPointF(rng.Uniform(-0.3, 0.3), rng.Uniform(-0.3, 0.3) * flatten) * s;
        p.drawLine(at - d * s * 0.55, at + d * s * 0.55);
        // The two passes, -1 and 1, put a branch on either side of the trunk, both from the same
        // point toward its forward end.
        for (int b = -1; b <= 1; b += 2)
            p.drawLine(at + d * s * 0.2, at + d * s * 0.2 + QPointF(-d.y(), d.x()) * b * s * 0.22);
    }
}

// Each variant turns the trench by 30 degrees. Six variants cover half a turn, which is enough for
// a line that looks much the same from either end.
void TrenchMark(QPainter &p, QPointF c, double s, int variant, double flatten)
{
    const double a = variant * Pi / 6;
    const QPointF d(std::cos(a), std::sin(a) * flatten);
    const QPointF n(-d.y(), d.x());
    QPainterPath zig;
    for (int k = 0; k <= 6; ++k) {
        // Seven points run from -0.6 s to 0.6 s along the trench and swing 0.12 s to either side.
        // As 1.2 * k is a double, the division by 6 is not an integer one.
        const QPointF at = c + d * s * (-0.6 + 1.2 * k / 6) + n * s * (k % 2 == 0 ? 0.12 : -0.12);
        if (k == 0)
            zig.moveTo(at);
        else
            zig.lineTo(at);
    }
    // The light bank is twice as wide as the ditch at larger sizes, is shifted to one side and is
    // drawn first. Measured across, it covers about -0.02 to 0.18 s and the ditch -0.05 to 0.05 s,
    // so the earth shows along one side only.
    QPen parapet(QColor(150, 118, 76), std::max(1.6, s * 0.2));
    parapet.setJoinStyle(Qt::RoundJoin);
    p.strokePath(zig.translated(n * s * 0.08), parapet);
    QPen ditch(QColor(70, 50, 30), std::max(1.0, s * 0.1));
    ditch.setJoinStyle(Qt::RoundJoin);
    p.strokePath(zig, ditch);
}

void TurnTimer(QPainter &p, QPointF c, double r, const QColor &face, bool warning)
{
    p.setPen(QPen(Ink, std::max(1.0, r * 0.12)));
    p.setBrush(face);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Ink, std::max(1.0, r * 0.14)));
    p.drawLine(c, c + QPointF(0, -r * 0.65));
    p.drawLine(c, c + QPointF(r * 0.5, 0));
    // The warning is a red exclamation mark at the upper right of the dial. Its stroke begins 0.85
    // r across and 0.9 r up; with r at 0.36 of the cell, that is about 0.31 and 0.32 of the cell,
    // still inside its half.
    if (warning) {
        p.setPen(QPen(QColor(200, 20, 20), std::max(1.4, r * 0.2)));
        p.drawLine(c + QPointF(r * 0.85, -r * 0.9), c + QPointF(r * 0.85, -r * 0.2));
        p.drawPoint(c + QPointF(r * 0.85, r * 0.1));
    }
}

// The blocks of cells are tested first, in order, and the first match ends the cell's turn; the
// switch then handles the single cells. The size must belong to the zoom, because the counter box
// comes from the zoom while the centred marks follow the size.
void Symbols2D(QImage &sheet, int size, int zoom, bool nato)
{
    const Box2D b = BoxOf(zoom, nato);
    const double centre = size / 2.0;
    const Hex hex(zoom);
    for (int n = 0; n < Symbols2DCells; ++n) {
        // A new painter for each cell means that no pen, brush or transform carries over to the
        // next one. It also ends with each pass, so none is still active on the image when the
        // caller finishes the sheet.
        Cell cell(sheet, n, size);
        QPainter &p = cell.P();
        // The 36 cells are six pictograms of six facings each. Offset 15, for example, gives 15 /
        // 6 = 2, the dismounted cavalry, and 15 % 6 = 3, the facing straight down.
        if (n >= UnitSymbolCell && n < UnitSymbolCell + 36) {
            const int facing = (n - UnitSymbolCell) % 6;
            const auto kind = static_cast<Pictogram>((n - UnitSymbolCell) / 6);
            if (nato)
                NatoSymbol(p, b, kind, facing);
            else {
                PeriodSymbol(p, b, kind, facing);
                FacingPip(p, b, facing);
            }
            continue;
        }
        // Both sides' boxes are treated as one run, with three highlight states each. The
        // remainder is right for the Union cells as long as their start lies a multiple of three
        // after the Confederate start.
        if (n >= ConfederateBoxCell && n < UnionBoxCell + 3) {
            const int side = n < UnionBoxCell ? 1 : 0;
            CounterBox(p, b, side, (n - ConfederateBoxCell) % 3);
            continue;
        }
        // The panel's formation symbols of the 50 and 100 sheets; abatis and trench marks
        // where the 25 sheet holds them.
        const bool small = zoom == 0;
        if (!small && n >= FormationLineCell && n < FormationColumnCell + 6) {
            // These symbols belong to no counter, so they get a box of their own that nearly fills
            // the cell, 26 by 22 pixels in a cell of 32. No pip is drawn here; the rotation alone
            // shows the facing.
            const Box2D pb{QRectF(3, 5, size - 6, size - 10), zoom, b._u, false};
            PeriodSymbol(p, pb,
                         n < FormationColumnCell ? Pictogram::InfantryLine
                                                 : Pictogram::InfantryColumn,
                         (n - FormationLineCell) % 6);
            continue;
        }
        if (!small && n >= FormationSkirmishCell && n < FormationSkirmishCell + 6) {
            // Skirmishers: a loose scatter of men ahead of the line.
            p.save();
            p.translate(centre, centre);
            p.rotate(FacingDegrees(n - FormationSkirmishCell));
            p.setPen(QPen(Ink, 1.0));
            p.setBrush(White);
            // In C++ -1 % 2 is -1, not 1, so comparing with zero sorts the negative values
            // correctly too: -2, 0 and 2 stand ahead, -1 and 1 a little behind.
            for (int k = -2; k <= 2; ++k)
                p.drawEllipse(QPointF(k * size * 0.16, (k % 2 == 0 ? -0.1 : 0.05) * size),
                              size * 0.06, size * 0.06);
            p.restore();
            continue;
        }
        // The extra blocks exist just at zoom 0 and use a smaller mark, 0.3 of the cell against
        // 0.45 in the blocks further down.
        if (small && n >= AbatisCellLevel0 && n < AbatisCellLevel0 + 6) {
            Abatis(p, QPointF(centre, centre), size * 0.3, n - AbatisCellLevel0, 1.0);
            continue;
        }
        if (small && n >= TrenchCellLevel0 && n < TrenchCellLevel0 + 6) {
            TrenchMark(p, QPointF(centre, centre), size * 0.3, n - TrenchCellLevel0, 1.0);
            continue;
        }
        // No zoom test here: these cells hold the same marks on each 2D sheet, unless a block
        // above has already claimed the number.
        if (n >= AbatisCell && n < AbatisCell + 6) {
            Abatis(p, QPointF(centre, centre), size * 0.45, n - AbatisCell, 1.0);
            continue;
        }
        if (n >= TrenchCell && n < TrenchCell + 6) {
            TrenchMark(p, QPointF(centre, centre), size * 0.45, n - TrenchCell, 1.0);
            continue;
        }
        // The side's end points serve as offsets from the middle of the cell, hence the
        // translation. The factor 0.82 pulls the logs in from the hexagon's edge, and the thin
        // light line is drawn second as a highlight on the thick dark one.
        if (n >= BreastworksCell && n < BreastworksCell + 6) {
            const int d = n - BreastworksCell;
            p.translate(centre, centre);
            QPen logs(QColor(110, 78, 44), std::max(2.5, 4.0 * b._u));
            logs.setCapStyle(Qt::RoundCap);
            p.setPen(logs);
            const QPointF a = hex.SideStart(d) * 0.82;
            const QPointF e = hex.SideEnd(d) * 0.82;
            p.drawLine(a, e);
            p.setPen(QPen(QColor(160, 124, 80), std::max(1.0, 1.0 * b._u)));
            p.drawLine(a, e);
            continue;
        }
        // The base number itself is not a mark: the first of the six is base + 1 and stands for
        // side 0.
        if (n > TrailMarkBase2D && n <= TrailMarkBase2D + 6) {
            // The way the unit left: a double chevron toward that side.
            const int d = n - TrailMarkBase2D - 1;
            p.translate(centre, centre);
            const QPointF dir = FacingOnGround(d);
            const QPointF across(-dir.y(), dir.x());
            const double s = std::max(2.0, 4.0 * b._u);
            QPainterPath chevrons;
            for (int k = 0; k < 2; ++k) {
                // The tips lie 1.4 s and 2.5 s from the middle, so the second chevron runs 1.1 s
                // ahead of the first.
                const QPointF tip = dir * (s * (1.4 + k * 1.1));
                chevrons.moveTo(tip - dir * s + across * s);
                chevrons.lineTo(tip);
                chevrons.lineTo(tip - dir * s - across * s);
            }
            Stroke(p, chevrons, std::max(1.0, 1.1 * b._u), QColor(255, 236, 140));
            continue;
        }
        if (n >= TurnTimerCell && n < TurnTimerCell + 4) {
            // 114 local control, 115 time warning under local control, 116 remote control,
            // 117 time warning under remote control.
            static const QColor Faces[] = {QColor(120, 200, 110), QColor(240, 200, 60),
                                           QColor(150, 160, 190), QColor(230, 110, 90)};
            // The face is picked by the distance from TurnTimerCell, but the warning by the
            // literal numbers 115 and 117, so the two must be changed together if the block ever
            // moves.
            TurnTimer(p, QPointF(centre, centre), size * 0.36, Faces[n - TurnTimerCell],
                      n == 115 || n == 117);
            continue;
        }
        // A number without a case here leaves its cell as NewSheet made it.
        switch (n) {
        case UnitsPresentCell: {
            p.setPen(QPen(Ink, 1.0));
            // Two overlapping cards, each 55 percent of the box in both directions. The darker one
            // lies to the lower left and is drawn first, so the lighter one at the upper right
            // covers part of it.
            for (int k = 0; k < 2; ++k) {
                p.setBrush(k == 0 ? QColor(150, 150, 150) : QColor(200, 200, 200));
                p.drawRect(b._box.adjusted(
                    b._box.width() * (0.15 + k * 0.15), b._box.height() * (0.3 - k * 0.15),
                    -b._box.width() * (0.3 - k * 0.15), -b._box.height() * (0.15 + k * 0.15)));
            }
            break;
        }
        case TargetMarkCell2D: {
            // At 0.62 of the shorter side the ring reaches beyond the box on purpose of framing
            // it, and the four ticks run from 0.5 r to 1.3 r, which keeps the middle open for the
            // counter below.
            const double r = std::min(b._box.width(), b._box.height()) * 0.62;
            const QPointF c = b._box.center();
            QPen red(QColor(220, 30, 30), std::max(1.2, 1.6 * b._u));
            p.setPen(red);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, r, r);
            p.drawLine(c + QPointF(-r * 1.3, 0), c + QPointF(-r * 0.5, 0));
            p.drawLine(c + QPointF(r * 0.5, 0), c + QPointF(r * 1.3, 0));
            p.drawLine(c + QPointF(0, -r * 1.3), c + QPointF(0, -r * 0.5));
            p.drawLine(c + QPointF(0, r * 0.5), c + QPointF(0, r * 1.3));
            break;
        }
        case ConfederateContactCell:
        case UnionContactCell: {
            const int side = n == UnionContactCell ? 0 : 1;
            CounterBox(p, b, side, 0);
            Letter(p, b._box, "?", White, b._box.height() * 0.9);
            break;
        }
        case SightBlockCell2D: {
            const QPointF c = b._box.center();
            const double r = std::min(b._box.width(), b._box.height()) * 0.45;
            QPainterPath x;
            x.moveTo(c + QPointF(-r, -r));
            x.lineTo(c + QPointF(r, r));
            x.moveTo(c + QPointF(-r, r));
            x.lineTo(c + QPointF(r, -r));
            Stroke(p, x, std::max(1.4, 2.0 * b._u), QColor(250, 220, 40));
            break;
        }
        case ObjectiveCell:
        case ConfederateObjectiveCell: {
            const QPointF c = b._box.center();
            const double r = std::min(b._box.width(), b._box.height()) * 0.55;
            p.setPen(QPen(Ink, std::max(1.0, b._u)));
            // The Union objective uses the side's own colour, while the Confederate one has a
            // fixed red; the objective flags on the 3D sheets use the same pair.
            p.setBrush(n == ObjectiveCell ? SideColour(0) : QColor(170, 40, 40));
            p.drawEllipse(c, r, r);
            Star(p, c, r * 0.8, Gold);
            break;
        }
        case SupplySourceCell:
        case SupplySourceCell + 1: {
            const QRectF crate = b._box.adjusted(b._box.width() * 0.18, b._box.height() * 0.14,
                                                 -b._box.width() * 0.18, -b._box.height() * 0.14);
            p.setPen(QPen(Ink, std::max(1.0, b._u)));
            // The same two colours mark the crates on the 3D sheets, so a change here should be
            // made there as well.
            p.setBrush(n == SupplySourceCell ? QColor(70, 130, 60) : QColor(150, 110, 60));
            p.drawRect(crate);
            Letter(p, crate, "S", White, crate.height() * 0.9);
            break;
        }
        case CompassCell: {
            // A rose of six points, one to each neighbour, the Up point red.
            const QPointF c(centre, centre);
            const double r = size * 0.46;
            p.setPen(QPen(Ink, std::max(0.8, size / 40.0)));
            p.setBrush(QColor(250, 244, 228));
            p.drawEllipse(c, r * 0.72, r * 0.72);
            // Each point is two triangles that share the line from the centre to the tip, one of
            // them lighter, which makes the point look folded.
            for (int k = 0; k < 6; ++k) {
                const QPointF d = FacingOnGround(k);
                const QPointF a(-d.y(), d.x());
                const QColor point = k == 0 ? QColor(190, 30, 30) : QColor(60, 56, 50);
                p.setBrush(point);
                p.drawPolygon(QPolygonF({c + d * r, c + a * r * 0.2, c}));
                p.setBrush(point.lighter(160));
                p.drawPolygon(QPolygonF({c + d * r, c - a * r * 0.2, c}));
            }
            // The hub comes last and covers the place where the twelve triangles meet.
            p.setBrush(QColor(250, 244, 228));
            p.drawEllipse(c, r * 0.12, r * 0.12);
            break;
        }
        case SupplyWagonCell:
            Wagon2D(p, b);
            break;
        case RoutedCell:
            Routed2D(p, b);
            break;
        case GunboatCell:
            Boat2D(p, b);
            break;
        case DisruptedMarkCell: {
            // The lists' disrupted mark: an orange flash beside the symbol.
            QPainterPath bolt;
            // The outline is given on a grid of 32 and scaled to the cell, so the larger sheet
            // doubles it. The counter box plays no part here.
            const double s = size / 32.0;
            bolt.moveTo(QPointF(17, 5) * s);
            bolt.lineTo(QPointF(11, 17) * s);
            bolt.lineTo(QPointF(16, 17) * s);
            bolt.lineTo(QPointF(12, 28) * s);
            bolt.lineTo(QPointF(22, 13) * s);
            bolt.lineTo(QPointF(17, 13) * s);
            bolt.lineTo(QPointF(21, 5) * s);
            bolt.closeSubpath();
            Fill(p, bolt, QColor(250, 140, 30));
            break;
        }
        case UnionLeaderCell:
        case ConfederateLeaderCell:
            LeaderSymbol(p, b);
            break;
        case CostMarkCell:
            // At zoom 0 this cell stays blank.
            if (!small) {
                const QPointF c(b._box.right() - 3 * b._u, b._box.top() + 3 * b._u);
                const double r = 3.2 * b._u;
                p.setPen(QPen(Ink, 1.0));
                p.setBrush(QColor(250, 150, 40));
                p.drawPolygon(QPolygonF({c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r),
                                         c + QPointF(-r, 0)}));
            }
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// 3D markers

void Flag3D(QPainter &p, QPointF foot, double h, const QColor &colour, const QString &mark)
{
    p.setPen(QPen(Ink, std::max(1.0, h * 0.05)));
    p.drawLine(foot, foot - QPointF(0, h));
    p.setBrush(colour);
    // The cloth hangs from the top of the staff and flies to the right; the staff stands on foot,
    // so h is the whole height.
    const QRectF flag(foot.x(), foot.y() - h, h * 0.6, h * 0.38);
    p.drawRect(flag);
    // An empty mark leaves a plain flag, which the objective markers use so that they can put a
    // star on it.
    if (!mark.isEmpty()) Letter(p, flag, mark, White, flag.height() * 0.9);
}

// Scatters the given number of fallen men around c. The vertical spread and the vertical part of
// each direction are kept small, so that they seem to lie on the ground. The seed comes from the
// caller's cell number, so cells with the same count can still differ.
void Bodies(QPainter &p, QPointF c, double s, int side, int count, std::uint64_t seed)
{
    Rng rng(seed);
    const Uniform u = UniformOf(side, 0, VariantArm::Infantry);
    for (int k = 0; k < count; ++k) {
        const QPointF at = c + QPointF(rng.Uniform(-0.4, 0.4) * s, rng.Uniform(-0.15, 0.2) * s);
        const double len = s * 0.26;
        const double a = rng.Uniform(-0.5, 0.5);
        const QPointF d(std::cos(a), std::sin(a) * 0.5);
        p.setPen(QPen(Ink, std::max(0.6, s * 0.02)));
        p.setBrush(u._coat);
        QPainterPath body;
        // Along the body's direction the coat runs from -0.5 to 0.2 of the length, the trousers
        // from there to 0.55, and the head sits at -0.6.
        body.moveTo(at - d * len * 0.5);
        body.lineTo(at + d * len * 0.2);
        p.strokePath(body, QPen(u._coat, std::max(1.6, s * 0.07)));
        p.strokePath(QPainterPath(), QPen());
        p.setPen(QPen(u._trousers, std::max(1.4, s * 0.05)));
        p.drawLine(at + d * len * 0.2, at + d * len * 0.55);
        p.setPen(Qt::NoPen);
        p.setBrush(u._skin);
        p.drawEllipse(at - d * len * 0.6, s * 0.04, s * 0.035);
    }
}

// The chain takes the first range that matches, so the order of the branches decides if ranges
// ever overlap; a number that matches none stays blank. Markers that stand upright use the foot,
// 0.3 of the cell below the middle, the others the middle itself.
void Symbols3D(QImage &sheet, int size)
{
    const double s = size;
    const QPointF c(size / 2.0, size / 2.0);
    // One pixel of the small sheet, so line widths double in the cells of 64.
    const double u = size / 32.0;
    for (int n = 0; n < Symbols3DCells; ++n) {
        Cell cell(sheet, n, size);
        QPainter &p = cell.P();
        const QPointF foot = c + QPointF(0, s * 0.3);
        if (n == UnionContactCell3D || n == ConfederateContactCell3D) {
            Flag3D(p, foot, s * 0.7, SideColour(n == UnionContactCell3D ? 0 : 1), "?");
        } else if ((n >= CarnageLightCell3D && n < CarnageLightCell3D + 5) ||
                   (n >= CarnageLightCell3D + 12 && n < CarnageLightCell3D + 17)) {
            // The second side's cells repeat the first side's 12 numbers later, so n >= 12 tells
            // the sides apart. This holds as long as the first side's carnage cells all lie below
            // 12. Light, medium and heavy differ by their counts of 2, 4 and 7.
            Bodies(p, c + QPointF(0, s * 0.15), s, n >= 12 ? 1 : 0, 2, Seed("carnage", n));
        } else if (n == CarnageHeavyCell3D || n == CarnageHeavyCell3D + 12) {
            Bodies(p, c + QPointF(0, s * 0.15), s, n >= 12 ? 1 : 0, 7, Seed("carnage", n));
        } else if ((n >= CarnageMediumCell3D && n < CarnageMediumCell3D + 2) ||
                   (n >= CarnageMediumCell3D + 12 && n < CarnageMediumCell3D + 14)) {
            Bodies(p, c + QPointF(0, s * 0.15), s, n >= 12 ? 1 : 0, 4, Seed("carnage", n));
        } else if (n == MeleeMarkCell3D) {
            QPen blade(QColor(230, 230, 240), std::max(1.4, 2.0 * u));
            blade.setCapStyle(Qt::RoundCap);
            QPainterPath sabres;
            sabres.moveTo(c + QPointF(-s * 0.3, s * 0.25));
            sabres.lineTo(c + QPointF(s * 0.3, -s * 0.3));
            sabres.moveTo(c + QPointF(s * 0.3, s * 0.25));
            sabres.lineTo(c + QPointF(-s * 0.3, -s * 0.3));
            Stroke(p, sabres, std::max(1.4, 2.0 * u), QColor(220, 40, 30));
        } else if (n == ObjectiveCell3D || n == ObjectiveCell3D + 1) {
            Flag3D(p, foot, s * 0.72, n == ObjectiveCell3D ? SideColour(0) : QColor(170, 40, 40),
                   "");
            // Lies close to the middle of the cloth. The flag is 0.72 s high, so the cloth reaches
            // 0.43 s to the right and from 0.72 s down to 0.45 s above the foot; its middle is
            // near (0.22, 0.58) and the star sits at (0.2, 0.6).
            Star(p, QPointF(c.x() + s * 0.2, foot.y() - s * 0.6), s * 0.1, Gold);
        } else if (n > TrailMarkBase3D && n <= TrailMarkBase3D + 6) {
            const QPointF dir = OnScreen(FacingOnGround(n - TrailMarkBase3D - 1));
            // The perpendicular is taken after the projection, so the arms of the chevrons keep
            // their angle on the screen whichever way they point.
            const QPointF across(-dir.y(), dir.x());
            QPainterPath chevrons;
            for (int k = 0; k < 2; ++k) {
                const QPointF tip = c + dir * s * (0.2 + k * 0.14);
                chevrons.moveTo(tip - dir * s * 0.12 + across * s * 0.12);
                chevrons.lineTo(tip);
                chevrons.lineTo(tip - dir * s * 0.12 - across * s * 0.12);
            }
            Stroke(p, chevrons, std::max(1.0, 1.4 * u), QColor(255, 236, 140));
        } else if (n >= BreastworksCell3D && n < BreastworksCell3D + 6) {
            // Logs laid along the side, seen slanting.
            const QPointF side = FacingOnGround(n - BreastworksCell3D);
            // Here the perpendicular is taken on the ground and projected afterwards, because the
            // logs lie along the hexagon's side and must slant with it.
            const QPointF along = OnScreen(QPointF(-side.y(), side.x()));
            for (int layer = 0; layer < 2; ++layer) {
                QPen log(layer == 0 ? QColor(92, 64, 36) : QColor(140, 104, 64),
                         std::max(1.6, 3.0 * u));
                log.setCapStyle(Qt::RoundCap);
                p.setPen(log);
                // The second, lighter layer is lifted by 2.2 u, less than the logs' usual
                // thickness, so the two overlap like a stack.
                const QPointF lift(0, -layer * 2.2 * u);
                p.drawLine(c - along * s * 0.4 + lift, c + along * s * 0.4 + lift);
            }
        } else if (n == SightBlockCell3D) {
            QPainterPath x;
            x.moveTo(c + QPointF(-s * 0.25, -s * 0.25));
            x.lineTo(c + QPointF(s * 0.25, s * 0.25));
            x.moveTo(c + QPointF(-s * 0.25, s * 0.25));
            x.lineTo(c + QPointF(s * 0.25, -s * 0.25));
            Stroke(p, x, std::max(1.4, 2.2 * u), QColor(250, 220, 40));
        } else if (n == CostMarkCell3D) {
            const double r = s * 0.14;
            const QPointF at = c + QPointF(s * 0.25, -s * 0.25);
            p.setPen(QPen(Ink, 1.0));
            p.setBrush(QColor(250, 150, 40));
            p.drawPolygon(QPolygonF({at + QPointF(0, -r), at + QPointF(r, 0), at + QPointF(0, r),
                                     at + QPointF(-r, 0)}));
        } else if (n >= FirstSideBodiesCell3D && n < FirstSideBodiesCell3D + 3) {
            // Graves: small wooden crosses.
            Rng rng(Seed("graves", n));
            p.setPen(QPen(QColor(120, 88, 52), std::max(1.0, 1.4 * u)));
            for (int k = 0; k < 3; ++k) {
                const QPointF at = c + QPointF(rng.Uniform(-0.3, 0.3) * s, rng.Uniform(0, 0.3) * s);
                p.drawLine(at, at - QPointF(0, s * 0.22));
                // The crossbar sits 0.15 s up a post of 0.22 s and reaches 0.07 s to either side.
                p.drawLine(at - QPointF(s * 0.07, s * 0.15), at - QPointF(-s * 0.07, s * 0.15));
            }
        } else if (n >= SecondSideBodiesCell3D && n < SecondSideBodiesCell3D + 2) {
            // Mounds of fresh earth.
            Rng rng(Seed("mounds", n));
            p.setPen(QPen(QColor(80, 60, 40), 1.0));
            p.setBrush(QColor(130, 100, 66));
            for (int k = 0; k < 3; ++k)
                p.drawEllipse(c + QPointF(rng.Uniform(-0.3, 0.3) * s, rng.Uniform(0, 0.3) * s),
                              s * 0.14, s * 0.06);
        } else if (n >= AbatisCell3D && n < AbatisCell3D + 6) {
            Abatis(p, c + QPointF(0, s * 0.1), s * 0.5, n - AbatisCell3D, 0.5);
        } else if (n == SupplySourceCell3D || n == SupplySourceCell3D + 1) {
            // Stores: barrels and crates.
            p.setPen(QPen(Ink, std::max(0.8, u)));
            p.setBrush(n == SupplySourceCell3D ? QColor(70, 130, 60) : QColor(150, 110, 60));
            p.drawRect(QRectF(c.x() - s * 0.3, c.y(), s * 0.26, s * 0.2));
            p.setBrush(QColor(140, 100, 60));
            p.drawEllipse(QPointF(c.x() + s * 0.12, c.y() + s * 0.08), s * 0.1, s * 0.13);
            p.drawEllipse(QPointF(c.x() + s * 0.3, c.y() + s * 0.12), s * 0.1, s * 0.13);
        } else if (n >= TrenchCell3D && n < TrenchCell3D + 6) {
            TrenchMark(p, c + QPointF(0, s * 0.1), s * 0.5, n - TrenchCell3D, 0.5);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// 3D figures and bases

void Figure(QPainter &p, char letter, int row, int column, QPointF base, double k)
{
    const QColor bay(120, 78, 46);
    // The sheet's letter decides how the row and the column are read. In most sheets the column is
    // the facing, but sheet c packs twelve columns as two groups of six. The row is a variant on
    // some sheets and a side on others, with special rows for routed men and wagons.
    switch (letter) {
    case 'a': {
        const int facing = column;
        const bool spiked = IsSpikedRow(row);
        const Uniform u = UniformOfVariant(row);
        // The crew stand behind the gun unless it is spiked and abandoned.
        const QPointF back = OnScreen(FacingOnGround(facing)) * -12.0 * k;
        const QPointF side =
            OnScreen(QPointF(-FacingOnGround(facing).y(), FacingOnGround(facing).x())) * 9.0 * k;
        // Pieces are collected with their y and painted from the top of the sheet downward, so
        // that whatever stands nearer to the viewer covers what is behind it. For some facings the
        // crew is behind the gun, for others in front.
        std::vector<std::pair<double, std::function<void()>>> order;
        // Capturing by reference works because the calls run before this block ends, while base,
        // facing and spiked still exist.
        order.push_back({base.y(), [&] {
                             Gun(p, base, 26 * k, facing, spiked);
                         }});
        if (!spiked) {
            for (int s = -1; s <= 1; s += 2) {
                const QPointF at = base + back + side * s;
                // The position is captured by value, since it belongs to a single pass of the loop
                // and would be gone by the time the call runs.
                order.push_back({at.y(), [&p, at, k, facing, u] {
                                     Soldier(p, at, 18 * k, facing, u, false);
                                 }});
            }
        }
        // The stable sort keeps the order of insertion for equal heights, so the gun is painted
        // before a man at the same y.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &[y, draw] : order)
            draw();
        break;
    }
    case 'b': {
        const Uniform u = UniformOfVariant(row);
        // The row indexes ArtVariants without a check. The horse's shade depends on the side, so
        // that the two sides differ in more than their uniforms.
        Horseman(p, base, 26 * k, column, &u,
                 ArtVariants[static_cast<std::size_t>(row)]._side == 0 ? bay : bay.darker(120));
        break;
    }
    case 'c': {
        // This row is handled before the row is taken for a variant. Its twelve columns are two
        // sides of six facings: column 8 is side 1, facing 2.
        if (row == RoutedRow) {
            // Routed: men running back the way of the facing, scattered.
            const int side = column / 6;
            const int facing = column % 6;
            const Uniform u = UniformOf(side, 0, VariantArm::Infantry);
            const QPointF dir = OnScreen(FacingOnGround(facing));
            const QPointF across(-dir.y(), dir.x());
            const std::array<QPointF, 3> spots = {across * -7.0 * k + dir * 2.0 * k,
                                                  across * 6.0 * k - dir * 3.0 * k, dir * -1.0 * k};
            for (const QPointF &at : spots)
                Soldier(p, base + at, 15 * k, facing, u, true);
            break;
        }
        // Columns 0 to 5 show the line and 6 to 11 the column, with the same six facings in each
        // half.
        const bool column_formation = column >= 6;
        const int facing = column % 6;
        const Uniform u = UniformOfVariant(row);
        const QPointF dir = FacingOnGround(facing);
        const QPointF across(-dir.y(), dir.x());
        std::vector<QPointF> spots;
        // Three men stand around the base, one behind another in column and side by side in line.
        // The spacing is measured on the ground and then projected, so it shortens on the sheet
        // for some facings.
        for (int m = -1; m <= 1; ++m)
            spots.push_back(
                base + OnScreen(column_formation ? dir * (m * 8.0 * k) : across * (m * 8.5 * k)));
        // Sorted by y for the same reason as the gun and its crew: the men further down the sheet
        // must be painted over those behind them.
        std::stable_sort(spots.begin(), spots.end(),
                         [](QPointF a, QPointF b) { return a.y() < b.y(); });
        for (const QPointF &at : spots)
            Soldier(p, at, 15 * k, facing, u, false);
        break;
    }
    case 'd': {
        // Row 1 gets the darker horses; the wagon row is told to Team through a flag instead of a
        // separate call.
        const QColor horse = row == 1 ? bay.darker(120) : bay;
        Team(p, base, 40 * k, column, row == WagonRow, horse);
        break;
    }
    case 'e': {
        // A local copy, so the gold trim marks these figures without touching the uniform of other
        // sheets. Here the row is the side.
        Uniform u = UniformOf(row, 0, VariantArm::Cavalry);
        u._trim = Gold;
        Horseman(p, base, 19 * k, column, &u, QColor(70, 50, 36));
        break;
    }
    case 'f': {
        Uniform u = UniformOf(row, 0, VariantArm::Infantry);
        u._trim = Gold;
        Soldier(p, base, 18 * k, column, u, false);
        break;
    }
    default: { // 'g'
        const ArtVariant &v = ArtVariants[static_cast<std::size_t>(row)];
        Boat(p, base, 46 * k, column, SideColour(v._side), v._style);
        break;
    }
    }
}

// The cells are read row by row, so cell 14 of a sheet with 12 in a row is row 1, column 2. The
// figures have fixed sizes for scale 50, and k doubles them for scale 100.
QImage FigureSheetImage(const ArtFile &file, const FigureSheet &sheet, int scale)
{
    QImage image = NewSheet(file._width, file._height);
    const double k = scale == 100 ? 2.0 : 1.0;
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtRect &r = file._cells[n]._rect;
        const int row = static_cast<int>(n) / sheet._per_row;
        const int column = static_cast<int>(n) % sheet._per_row;
        // The painter is clipped to the cell but not moved, so the base passed on is in sheet
        // coordinates. It ends with each pass, before the sheet is finished.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipRect(r._x, r._y, r._w, r._h);
        // The figure's feet a little below the cell's centre, which the view puts on the place.
        const QPointF base(r._x + r._w / 2.0, r._y + r._h * 0.78);
        Figure(p, sheet._letter, row, column, base, k);
    }
    return Done(image);
}

QImage BaseSheetImage(const ArtFile &file, const FigureSheet &sheet)
{
    QImage image = NewSheet(file._width, file._height);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtRect &r = file._cells[n]._rect;
        const int cell = static_cast<int>(n);
        // Three directions are enough, because the plate looks the same after half a turn: facings
        // 0 and 3 share a cell, as do 1 and 4, and 2 and 5.
        const int axis = cell % 3;
        QColor fill;
        QColor rim;
        QColor inner;
        // The first 24 cells count through direction, side, selected and highlighted, in that
        // order. Cell 20 has direction 2, side 0 since 20 % 6 / 3 is 0, is selected since 20 / 6 =
        // 3 is odd, and is highlighted since it is at least 12.
        if (cell < 24) {
            const int side = (cell % 6) / 3;
            const bool selected = (cell / 6) % 2 == 1;
            const bool highlighted = cell >= 12;
            fill = SideColour(side);
            // Gold for the highlight wins over the white of the selection. When both apply, the
            // white moves to an inner ring; otherwise inner equals fill and no ring is drawn.
            rim = highlighted ? Gold : (selected ? QColor(250, 250, 250) : SideLight(side));
            inner = highlighted && selected ? QColor(250, 250, 250) : fill;
        } else {
            // Bases off: a highlight ring alone, or a plain dark plate.
            const bool highlighted = cell < 27;
            fill = highlighted ? Qt::transparent : QColor(60, 56, 50);
            rim = highlighted ? Gold : QColor(30, 28, 26);
            inner = fill;
        }
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipRect(r._x, r._y, r._w, r._h);
        p.translate(r._x + r._w / 2.0, r._y + r._h / 2.0);
        // A plate square to the facing, lying on the ground.
        const QPointF dir = FacingOnGround(axis);
        const QPointF across(-dir.y(), dir.x());
        const double half_long = r._w * 0.5;
        const double half_short = r._h * 0.9;
        QPolygonF plate;
        // The corners go round the plate in order, as a polygon needs them, and make it twice as
        // wide across as it is deep along the facing.
        for (const QPointF &corner : {across * 1.0 + dir * 0.5, across * -1.0 + dir * 0.5,
                                      across * -1.0 - dir * 0.5, across * 1.0 - dir * 0.5})
            plate << OnScreen(QPointF(corner.x() * half_long, corner.y() * half_short * 1.2));
        // Fit the plate to the cell.
        const QRectF bounds = plate.boundingRect();
        // The smaller ratio is used for both directions, so the plate is not distorted. Bounds of
        // 50 by 20 in a cell of 42 by 22 give min(40 / 50, 20 / 20) = 0.8 and a plate of 40 by 16.
        const double fit = std::min((r._w - 2) / bounds.width(), (r._h - 2) / bounds.height());
        QTransform t;
        t.scale(fit, fit);
        plate = t.map(plate);
        const double line = std::max(1.5, r._h * 0.12);
        p.setPen(QPen(rim, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The transparent fill is turned into no brush at all, so just the rim is painted.
        p.setBrush(fill == Qt::transparent ? QBrush(Qt::NoBrush) : QBrush(fill));
        p.drawPolygon(plate);
        if (inner != fill) {
            p.setPen(QPen(inner, line * 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(QTransform().scale(0.7, 0.7).map(plate));
        }
        (void)sheet;
    }
    return Done(image);
}

// Twelve frames a row: a flash and a fireball that grows, then smoke that spreads and thins.
QImage ExplosionImage(const ArtFile &file, const FigureSheet &sheet)
{
    QImage image = NewSheet(file._width, file._height);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtRect &r = file._cells[n]._rect;
        const int row = static_cast<int>(n) / sheet._per_row;
        const int frame = static_cast<int>(n) % sheet._per_row;
        // Runs from 0 in the first frame to 1 in the twelfth, so it counts on sheets with twelve
        // cells in a row.
        const double t = frame / 11.0;
        // Row 5 gets fewer and smaller puffs, half the fire and no debris.
        const bool musketry = row == 5;
        // Seeded by the row and not by the frame, so the frames of one row draw the same numbers
        // and a puff keeps its direction throughout the animation.
        Rng rng(Seed("blast", row));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipRect(r._x, r._y, r._w, r._h);
        p.translate(r._x + r._w / 2.0, r._y + r._h * 0.62);
        const double s = r._w / 2.0;
        // Puffs of smoke and dust, rising and spreading; fewer as they thin out.
        const int puffs = musketry ? 7 : 10;
        for (int k = 0; k < puffs; ++k) {
            // All three numbers are drawn before the puff may be skipped. Drawing fewer for a
            // finished puff would shift the stream and make the later puffs and the debris jump
            // between frames.
            const double a = rng.Uniform(0, 2 * Pi);
            const double reach = rng.Uniform(0.2, 0.7);
            const double keep = rng.Uniform(0.55, 1.0);
            // A puff with keep at 0.6 is last seen in frame 6, where t is 0.545, and is gone in
            // frame 7, where t is 0.636.
            if (t > keep) continue;
            // Starts at 0.15 and is full from about t = 0.39, so the cloud has spread by frame 5
            // and from then on mainly rises.
            const double grow = std::min(1.0, t * 2.2 + 0.15);
            const QPointF at(std::cos(a) * reach * s * grow,
                             std::sin(a) * reach * s * 0.5 * grow - t * s * 0.45);
            const double pr = s * (musketry ? 0.18 : 0.26) * (0.4 + grow);
            const QColor smoke = Mix(QColor(110, 100, 90), QColor(200, 196, 188), t);
            p.setPen(Qt::NoPen);
            p.setBrush(smoke);
            p.drawEllipse(at, pr, pr * 0.85);
        }
        // The fire: largest at the start, gone by mid-way; musketry is only spurts of dust.
        if (t < 0.55) {
            // One factor shrinks to nothing at t = 0.55 while the other opens the fire in the
            // first frames. Together they give 0.5, 0.72 and 0.67 in frames 0, 1 and 2. The
            // condition above keeps the radius positive.
            const double fr =
                s * (musketry ? 0.35 : 0.7) * (1.0 - t / 0.55) * std::min(1.0, 0.5 + t * 4);
            QRadialGradient fire(QPointF(0, -s * 0.1), fr);
            fire.setColorAt(0, QColor(255, 250, 200));
            fire.setColorAt(0.45, QColor(255, 200, 60));
            fire.setColorAt(1, QColor(220, 80, 20));
            // The pen is still off from the puffs: none of them ends before t = 0.55, so the loop
            // has always set it by now.
            p.setBrush(fire);
            p.drawEllipse(QPointF(0, -s * 0.1), fr, fr * 0.85);
        }
        // Debris or splinters flying out.
        if (!musketry && t < 0.7) {
            p.setPen(QPen(QColor(60, 50, 40), std::max(1.0, s * 0.06)));
            for (int k = 0; k < 6; ++k) {
                // Negative angles point upward on the sheet, so the splinters fly between 18 and
                // 162 degrees above the ground. They start 0.3 s out and reach about 0.94 s in
                // frame 7, the last that shows them.
                const double a = -Pi * rng.Uniform(0.1, 0.9);
                const double d = s * (0.3 + t * 1.0);
                p.drawPoint(QPointF(std::cos(a) * d, std::sin(a) * d * 0.8));
            }
        }
    }
    return Done(image);
}

QImage FiringImage(const ArtFile &file, const FigureSheet &sheet)
{
    QImage image = NewSheet(file._width, file._height);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtRect &r = file._cells[n]._rect;
        const int row = static_cast<int>(n) / sheet._per_row;
        const int frame = static_cast<int>(n) % sheet._per_row;
        const double t = frame / 11.0;
        // Rows 0 to 5 are small arms and 6 to 11 guns, with the six facings in each half.
        const bool guns = row >= 6;
        const QPointF dir = OnScreen(FacingOnGround(row % 6));
        // The projection shortens some directions more than others; dividing by the length gives
        // every facing the same reach on the sheet.
        const QPointF forward = dir / std::hypot(dir.x(), dir.y());
        Rng rng(Seed("firing", row));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipRect(r._x, r._y, r._w, r._h);
        p.translate(r._x + r._w / 2.0, r._y + r._h / 2.0);
        const double s = std::min(r._w, r._h) / 2.0;
        // Smoke billows out along the shot and drifts up as it thins.
        const int puffs = guns ? 8 : 6;
        for (int k = 0; k < puffs; ++k) {
            const double along = rng.Uniform(0.05, 0.8) * std::min(1.0, t * 2 + 0.1);
            const double keep = rng.Uniform(0.6, 1.0);
            // Frame 0 shows no smoke, just the flash.
            if (t > keep || t == 0) continue;
            const QPointF at =
                forward * along * s + QPointF(rng.Uniform(-0.2, 0.2) * s, -t * s * 0.4);
            // Grows with t over the whole row, from 0.35 to at most 1.35 of the base radius, while
            // the height shift above lets the puff drift up.
            const double pr = s * (guns ? 0.3 : 0.22) * (0.35 + t);
            p.setPen(Qt::NoPen);
            p.setBrush(Mix(QColor(170, 166, 158), QColor(224, 222, 216), t));
            p.drawEllipse(at, pr, pr * 0.8);
        }
        // The flash at the muzzle in the first frames.
        if (t < 0.3) {
            // Shrinks in a straight line: factors 1, 0.70, 0.39 and 0.09 in frames 0 to 3, after
            // which the condition ends the flash.
            const double fr = s * (guns ? 0.55 : 0.35) * (1.0 - t / 0.3);
            QPainterPath flash;
            // Twelve points alternate between the full radius and 0.45 of it, which makes six
            // spikes. The shape is flattened to 0.7 and pushed forward by 0.6 of the radius, so
            // that it leaps out along the shot.
            for (int k = 0; k < 12; ++k) {
                const double a = 2 * Pi * k / 12;
                const QPointF pt = forward * fr * 0.6 + QPointF(std::cos(a), std::sin(a) * 0.7) *
                                                            fr * (k % 2 == 0 ? 1.0 : 0.45);
                if (k == 0)
                    flash.moveTo(pt);
                else
                    flash.lineTo(pt);
            }
            flash.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 214, 90));
            p.drawPath(flash);
            p.setBrush(QColor(255, 250, 220));
            p.drawEllipse(forward * fr * 0.4, fr * 0.3, fr * 0.25);
        }
    }
    return Done(image);
}

} // namespace

// The name decides everything: its prefix picks the kind of sheet, and the digits and the letter
// before the extension pick the scale and the variant. A name that fits none of the tests gives a
// null image, which the caller can check with isNull.
QImage DrawUnits(const ArtFile &file)
{
    const std::string &name = file._name;
    // Without a slash rfind returns npos, and adding 1 wraps it to 0, so the whole name is kept.
    const std::string stem = name.substr(name.rfind('/') + 1);
    // Searching backward from position 0 can match only at the start, so this is a test for the
    // prefix.
    if (stem.rfind("2DSymbols", 0) == 0) {
        QImage image = NewSheet(file._width, file._height);
        // Cuts the ending, five characters with the letter a and four without, and puts the plain
        // extension back. A name ending in 50a.bmp thus becomes one ending in 50.bmp, and both
        // styles get their scale from the same form of name.
        const int scale = ScaleOfName(
            name.substr(0, name.size() - (stem.find("a.bmp") != std::string::npos ? 5 : 4)) +
            ".bmp");
        const bool nato = stem.find("a.bmp") != std::string::npos;
        // Only scale 100 uses cells of 64 pixels; the smaller scales share cells of 32 and differ
        // through the zoom.
        Symbols2D(image, scale == 100 ? 64 : 32, LevelOfScale(scale, false), nato);
        return Done(image);
    }
    if (stem.rfind("3DSymbols", 0) == 0) {
        QImage image = NewSheet(file._width, file._height);
        Symbols3D(image, ScaleOfName(name) == 100 ? 64 : 32);
        return Done(image);
    }
    // For the remaining sheets, any name without 100 in it counts as scale 50.
    const int scale = stem.find("100") != std::string::npos ? 100 : 50;
    if (stem.rfind("3DUnits", 0) == 0) {
        // The fifth character from the end is the one before a four-character extension: c in a
        // name ending in 50c.bmp.
        const char letter = stem[stem.size() - 5];
        // If no sheet has this letter, control falls through the tests below to the empty image.
        for (const FigureSheet &sheet : FigureSheets)
            if (sheet._letter == letter) return FigureSheetImage(file, sheet, scale);
    }
    if (stem.rfind("3DBases", 0) == 0) {
        const char letter = stem[stem.size() - 5];
        for (const FigureSheet &sheet : BaseSheets)
            if (sheet._letter == letter) return BaseSheetImage(file, sheet);
    }
    // Explosions have a layout of their own for scale 100, while the firing sheet below has one
    // layout for all.
    if (stem.rfind("3DExplosion", 0) == 0)
        return ExplosionImage(file, scale == 100 ? ExplosionSheet100 : ExplosionSheet);
    if (stem.rfind("3DFiring", 0) == 0) return FiringImage(file, FiringSheet);
    return {};
}

} // namespace art
