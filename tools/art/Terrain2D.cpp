// The 2D map sheets: ground, terrain symbols, label symbols, bridges and marks; the line sheets;
// hexside features and slopes; shore pieces; trenches. Every cell is drawn at its own scale from
// the level's hex, so the three scales show the same map.

#include "tools/art/Art.h"
#include "tools/art/Features.h"
#include "tools/art/Lines.h"
#include "tools/art/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace art {

namespace {

constexpr double Pi = std::numbers::pi;

using Sheet = MapSheet;

// The halves are whole-number divisions, so the centre falls on a whole pixel: a cell at x 10 that
// is 75 wide has its centre at 10 + 37 = 47, not 47.5. Features halves w and h the same way for
// its clearance masks, which keeps mask and drawing aligned.
QPointF CentreOf(const ArtRect &r)
{
    return {static_cast<double>(r._x + r._w / 2), static_cast<double>(r._y + r._h / 2)};
}

// The same cell draws the same at every scale; the season changes it.
std::uint64_t CellSeed(const Sheet &s, std::size_t cell)
{
    // A name without a slash works too: rfind then gives npos, and npos + 1 wraps to 0, which
    // takes the whole name.
    std::string stem = s._file._name.substr(s._file._name.rfind('/') + 1);
    // The cut is not checked. A file name shorter than four characters would make size() - 4 wrap
    // round to a huge number, and resize would throw.
    stem.resize(stem.size() - 4); // ".bmp"
    // The trailing digits go so that sheets whose names differ just in them share one seed.
    // Stripping stops at the first character from the end that is not a digit, so the digit that
    // 2DFeatures begins with stays.
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back())) != 0)
        stem.pop_back();
    return Seed(stem, static_cast<int>(cell), s._season == Season::Winter ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// 2DFeatures

void Bridge(QPainter &p, const Hex &hex, int axis, bool broken, const Palette &pal)
{
    const double u = hex.Unit();
    const QPointF a = hex.SpokeEnd(axis);
    const QPointF b = hex.SpokeEnd(axis + 3);
    // The way runs from b to a, two opposite spoke ends, and across is the same direction turned a
    // quarter. Both have length one, so the factors of u below are true distances. The two ends
    // must differ, or this divides by zero.
    const QPointF along = (a - b) / std::hypot(a.x() - b.x(), a.y() - b.y());
    const QPointF across(-along.y(), along.x());
    const QColor deck(150, 112, 72);
    auto segment = [&](QPointF from, QPointF to) {
        // Ink goes down first and the narrower plank over it, which leaves 1u of ink on either
        // side of the deck (6u less 4u, halved). Flat caps stop a segment exactly at its ends, so
        // the parts of a broken span do not grow into the gap.
        QPen edge(pal._ink, std::max(1.6, 6.0 * u));
        edge.setCapStyle(Qt::FlatCap);
        p.setPen(edge);
        p.drawLine(from, to);
        QPen plank(deck, std::max(1.0, 4.0 * u));
        plank.setCapStyle(Qt::FlatCap);
        p.setPen(plank);
        p.drawLine(from, to);
        QPen seam(Scale(deck, 0.7), std::max(0.5, 0.5 * u));
        p.setPen(seam);
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        // Seams reach 2u to either side of the middle line, the half width of the deck. A segment
        // 10u long gets them at 1.2, 2.8, 4.4, 6.0, 7.6 and 9.2u; the next would lie at 10.8u,
        // past the end.
        for (double t = 1.2 * u; t < length; t += 1.6 * u) {
            const QPointF at = from + (to - from) * (t / length);
            p.drawLine(at - across * 2 * u, at + across * 2 * u);
        }
    };
    if (!broken) {
        segment(b, a);
        return;
    }
    // A broken span: the middle gone, the ends jagged.
    segment(b, b + (a - b) * 0.36);
    // Both parts cover 36 per cent of the way, so the 28 per cent in the middle stays open. The
    // fractions 0.36 and 0.64 below mark the same two ends and must change together with these.
    segment(a + (b - a) * 0.36, a);
    p.setPen(QPen(pal._ink, std::max(1.0, 0.8 * u)));
    // Two strokes make a V at each end, its tip 1.2u back toward b. At 0.36 the tip therefore
    // bites into the deck, while at 0.64 it juts out into the gap.
    for (double t : {0.36, 0.64}) {
        const QPointF at = b + (a - b) * t;
        p.drawLine(at + across * 2 * u, at - along * 1.2 * u);
        p.drawLine(at - along * 1.2 * u, at - across * 2 * u);
    }
}

void Blocked(QImage &image, const ArtRect &rect, const Hex &hex, std::uint64_t seed,
             const Palette &pal)
{
    const QPointF c = CentreOf(rect);
    const double u = hex.Unit();
    for (int y = rect._y; y < rect._y + rect._h; ++y)
        for (int x = rect._x; x < rect._x + rect._w; ++x) {
            // The pixel's centre is measured from the cell's centre in hex units. The noise is
            // read at the same place of the hex whatever the scale, so the crags keep their place
            // and grow with the cell.
            const double gx = (x + 0.5 - c.x()) / u;
            const double gy = (y + 0.5 - c.y()) / u;
            const double crag = Fractal(gx / 4, gy / 4, seed, 3);
            // The noise is near zero along thin winding lines, so testing its absolute value
            // against 0.12 below draws dark cracks rather than patches. The shifted seed keeps the
            // cracks independent of the crags.
            const double ridge = std::abs(Noise(gx / 3 + gy / 5, gy / 2, seed + 3));
            QColor col = Mix(pal._rock_dark, pal._rock, 0.5 + 0.5 * crag);
            if (ridge < 0.12) col = Scale(pal._rock_dark, 0.7);
            image.setPixel(x, y, col.rgb());
        }
}

void Checkerboard(QImage &image, const ArtRect &rect)
{
    const QRgb dark = qRgb(24, 24, 34);
    // The parity is counted from the cell's own corner, so the pattern does not depend on where
    // the cell lies in the sheet. The other pixels are written as 0, clearing what was there,
    // rather than skipped.
    for (int j = 0; j < rect._h; ++j)
        for (int i = 0; i < rect._w; ++i)
            image.setPixel(rect._x + i, rect._y + j, (i + j) % 2 == 0 ? dark : 0u);
}

QImage Features(const ArtFile &file)
{
    Sheet s(file);
    // The size of cell 0 serves for the clearance masks of the whole sheet. Cell 0 must therefore
    // not be an empty cell, and the road cells must have its size.
    const int w = file._cells[0]._rect._w;
    const int h = file._cells[0]._rect._h;
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtCell &cell = file._cells[n];
        if (cell._rect._w == 0) continue;
        const int row = static_cast<int>(n) / Terrain2DColumns;
        const int column = static_cast<int>(n) % Terrain2DColumns;
        Rng rng(CellSeed(s, n));
        const QPointF centre = CentreOf(cell._rect);
        if (row == Features2DWaterRow) {
            PaintWater(s._image, cell._rect, centre, s._hex, s._season, CellSeed(s, n));
        } else if (row == Features2DLastRow) {
            if (column == Features2DBlockedColumn)
                Blocked(s._image, cell._rect, s._hex, CellSeed(s, n), s._palette);
            else
                Checkerboard(s._image, cell._rect);
        } else {
            // The road cells leave room for every line that may cross them.
            int open = 0;
            // The open tables start at the first cell of their own rows, so the cells before those
            // rows are subtracted: the second cell of the first forest road row reads entry 1. The
            // factor 6 must agree with Terrain2DColumns, by which row and column were split. An
            // open value of 0 means that no room is kept.
            if (row >= Features2DForestRoadRow && row < Features2DTownRoadRow)
                open = ForestRoadOpen[static_cast<std::size_t>(n) - Features2DForestRoadRow * 6];
            else if (row >= Features2DTownRoadRow && row < Features2DOrchardRoadRow)
                open = TownRoadOpen[static_cast<std::size_t>(n) - Features2DTownRoadRow * 6];
            else if (row == Features2DOrchardRoadRow)
                open = OrchardRoadOpen[static_cast<std::size_t>(column)];
            const QImage mask = open != 0
                                    ? ClearanceMask(file._level, open, w, h, QPointF(w / 2, h / 2))
                                    : QImage();
            // Trees stand back from the lines by the extra pixel of the mask; houses, which
            // would hardly find room in a town cell open on many sides, and the ground cover (a
            // wood's floor, a town's yards) give way to exactly the room of the lines.
            const QImage tight = open != 0 ? ClearanceMask(file._level, open, w, h,
                                                           QPointF(w / 2, h / 2), false, false)
                                           : QImage();
            const bool town = row >= Features2DTownRoadRow && row < Features2DOrchardRoadRow;
            // The clearance points at the masks of this turn of the loop and must not be kept
            // beyond it. Towns test against the tight mask, woods and orchards against the wider
            // one, and a null mask means that nothing has to be avoided.
            const Clearance clear{open == 0 ? nullptr
                                  : town    ? &tight
                                            : &mask,
                                  QPointF(w / 2, h / 2)};
            {
                // The braces around this painter end its life before ClearMasked and ClipToHex
                // work on the same image directly.
                CellPainter cp(s._image, cell._rect);
                QPainter &p = cp.P();
                switch (row) {
                case Features2DForestRow:
                    PaintForest(p, s._hex, s._palette, rng, {});
                    break;
                case Features2DOrchardRow:
                    PaintOrchard(p, s._hex, s._palette, column, rng, {});
                    break;
                case Features2DRoughRow:
                    PaintRough(p, s._hex, s._palette, rng);
                    break;
                case Features2DMarshRow:
                    PaintMarsh(p, s._hex, s._palette, rng);
                    break;
                case Features2DFieldRow:
                    PaintField(p, s._hex, s._palette, column, rng);
                    break;
                case Features2DLabelRow:
                    PaintLabelSymbol(p, FirstLabelSymbolKind + column, s._hex.Unit(), s._palette);
                    break;
                case Features2DTownRow:
                    PaintTown(p, s._hex, s._palette, column, 0, rng, {}, true);
                    break;
                case Features2DBridgeRow:
                    // The first three columns are the three axes with a whole span, the columns
                    // from 3 on the same axes broken: column 4 is axis 1, broken.
                    Bridge(p, s._hex, column % 3, column >= 3, s._palette);
                    break;
                default:
                    // The road rows arrive here and are told apart by ranges, so the order forest,
                    // town, orchard of the row constants matters. A town with roads takes its
                    // variant from the cell number n, not from the column as the plain town does.
                    if (row < Features2DTownRoadRow)
                        PaintForest(p, s._hex, s._palette, rng, clear);
                    else if (row < Features2DOrchardRoadRow)
                        PaintTown(p, s._hex, s._palette, static_cast<int>(n), open, rng, clear,
                                  false);
                    else
                        PaintOrchard(p, s._hex, s._palette, column, rng, clear);
                    break;
                }
            }
            // Clearing comes after the drawing, because the ground cover and overhanging crowns
            // may still reach into the room of the lines.
            if (open != 0) ClearMasked(s._image, cell._rect, tight);
        }
        // Woods reach over their hex's sides to join the next hex's wood.
        const bool wood = row == Features2DForestRow ||
                          (row >= Features2DForestRoadRow && row < Features2DTownRoadRow);
        if (cell._hex && !wood) ClipToHex(s._image, file, cell);
    }
    return s.Done();
}

QImage Ground(const ArtFile &file)
{
    Sheet s(file);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtCell &cell = file._cells[n];
        // The 3D ground sheet builds its seed from the same word, variant and season. A change to
        // the seed here has to be made there too, or the two views no longer share their textures.
        const int variant = static_cast<int>(n) % TerrainVariants;
        const int row = static_cast<int>(n) / TerrainVariants;
        // The texture of a variant is the same on every shading row: only the colour rises.
        PaintGround(s._image, cell._rect, CentreOf(cell._rect), s._hex, s._season, row,
                    Seed("ground", variant, s._season == Season::Winter ? 1 : 0));
        ClipToHex(s._image, file, cell);
    }
    return s.Done();
}

// ---------------------------------------------------------------------------------------------
// 2DHexSides

// Points along a side from corner to corner, swayed across it (the wobble of a watercourse).
QPolygonF Along(QPointF a, QPointF b, double sway, double waves, int steps)
{
    QPolygonF points;
    const QPointF d = b - a;
    // The length divides here, so a and b must differ; steps must be at least 1 for the division
    // in the loop.
    const QPointF across = QPointF(-d.y(), d.x()) / std::hypot(d.x(), d.y());
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        // The factor sin(t * Pi) is zero at both ends, so the line starts and ends on the corners
        // and the water of two sides meets there. With two waves the offset is 0.71 of sway at a
        // quarter of the way, 0 in the middle and -0.71 of sway at three quarters.
        points << a + d * t + across * (sway * std::sin(t * Pi * waves) * std::sin(t * Pi));
    }
    return points;
}

void Water(QPainter &p, const Hex &hex, int combination, bool stream, const Palette &pal)
{
    const double u = hex.Unit();
    const double outer = stream ? 3.6 : 2.4;
    const double inner = stream ? 2.2 : 1.1;
    // The dark bank of all chosen sides is drawn before the lighter water of the first one.
    // Drawing side by side instead would lay the bank of one side across the water of another at
    // their common corner. A stream keeps 0.7u of bank on either side (3.6u less 2.2u, halved).
    for (int pass = 0; pass < 2; ++pass) {
        QPen pen(pass == 0 ? pal._water_dark : pal._water,
                 std::max(pass == 0 ? 1.6 : 1.0, (pass == 0 ? outer : inner) * u));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        for (int d = 0; d < 3; ++d)
            if ((combination & DirectionBits[static_cast<std::size_t>(d)]) != 0)
                p.drawPolyline(Along(hex.SideStart(d), hex.SideEnd(d), 0.8 * u, 2, 16));
    }
}

void Fence(QPainter &p, const Hex &hex, int combination, const Palette &pal)
{
    const double u = hex.Unit();
    // Split rails laid zigzag, dark enough to show on a field as on grass.
    QPen pen(Scale(pal._trunk, 0.8), std::max(1.0, 1.1 * u));
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (int d = 0; d < 3; ++d) {
        if ((combination & DirectionBits[static_cast<std::size_t>(d)]) == 0) continue;
        const QPointF a = hex.SideStart(d);
        const QPointF b = hex.SideEnd(d);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const QPointF along = (b - a) / length;
        const QPointF across(-along.y(), along.x());
        // Whole zigzags from corner to corner, so that the fences of two sides meet.
        const int legs = std::max(2, static_cast<int>(std::round(length / (2.0 * u))));
        // The number of legs is rounded to fit the side, so a leg is only about 2u long: a side of
        // 21u gets 11 legs (10.5 rounded) of 1.91u each. The two end points get no sway, which
        // puts them on the corners.
        const double amplitude = std::max(0.7, 1.3 * u);
        QPolygonF zig;
        for (int k = 0; k <= legs; ++k)
            zig << a + along * (length * k / legs) +
                       across * (k == 0 || k == legs ? 0 : (k % 2 == 0 ? amplitude : -amplitude));
        p.drawPolyline(zig);
    }
}

void Stone(QPainter &p, const Hex &hex, int combination, const Palette &pal)
{
    const double u = hex.Unit();
    for (int d = 0; d < 3; ++d) {
        if ((combination & DirectionBits[static_cast<std::size_t>(d)]) == 0) continue;
        const QPointF a = hex.SideStart(d);
        const QPointF b = hex.SideEnd(d);
        // A dry wall: dark joints, and at the larger scales the stones laid along it.
        QPen wall(pal._rock_dark, std::max(2.0, 2.8 * u));
        wall.setCapStyle(Qt::RoundCap);
        p.setPen(wall);
        p.drawLine(a, b);
        // Below this unit the single stones would be too small to read, and the dark line alone
        // stands for the wall.
        if (u < 0.75) continue;
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const QPointF along = (b - a) / length;
        const QPointF across(-along.y(), along.x());
        const double angle = std::atan2(along.y(), along.x()) * 180 / Pi;
        p.setPen(Qt::NoPen);
        int k = 0;
        // Stones are 1.5u long and 1.7u apart, which leaves 0.2u of dark joint between them. They
        // step 0.35u to alternate sides of the line, and the second of every three is lighter.
        for (double t = 0.9 * u; t < length - 0.5 * u; t += 1.7 * u, ++k) {
            p.save();
            p.translate(a + along * t + across * ((k % 2 == 0 ? 0.35 : -0.35) * u));
            // QPainter turns in degrees, hence the conversion of the angle above. Translating
            // before rotating lets the ellipse be drawn at the origin with its long axis along the
            // wall; save and restore keep one stone's turn from adding to the next.
            p.rotate(angle);
            p.setBrush(k % 3 == 1 ? pal._rock.lighter(112) : pal._rock);
            p.drawEllipse(QPointF(0, 0), 0.75 * u, 0.6 * u);
            p.restore();
        }
    }
}

// Ticks along a side, inside the hex: toward the side (into a cut or down a slope) or away.
void Ticks(QPainter &p, const Hex &hex, int d, const QPen &pen, double length, double spacing,
           bool alternate)
{
    const QPointF a = hex.SideStart(d);
    const QPointF b = hex.SideEnd(d);
    const double side = std::hypot(b.x() - a.x(), b.y() - a.y());
    const QPointF along = (b - a) / side;
    const QPointF inward(along.y(), -along.x());
    // Inward points toward the hex centre.
    const QPointF mid = (a + b) / 2;
    // The painter's origin is the hex centre, so -mid points from the side to the centre. The sign
    // of the product picks the perpendicular on that side, whichever way the side's corners run.
    const QPointF in = QPointF::dotProduct(inward, -mid) > 0 ? inward : -inward;
    p.setPen(pen);
    int k = 0;
    // The first tick stands half a spacing from the corner, so ticks of neighbouring sides do not
    // start from one point. The spacing must be above zero, or the loop would not end.
    for (double t = spacing / 2; t < side; t += spacing, ++k) {
        const QPointF at = a + along * t;
        const double l = alternate && k % 2 == 1 ? length * 0.6 : length;
        // The length counts from the side itself, not from the tick's start at 0.4u: a length of
        // 3.2u shows 2.8u of line. With alternate set, each second tick ends at 0.6 of the length,
        // so 2.6u becomes 1.56u.
        p.drawLine(at + in * 0.4 * hex.Unit(), at + in * l);
    }
}

QImage HexSides(const ArtFile &file)
{
    Sheet s(file);
    const double u = s._hex.Unit();
    const Palette &pal = s._palette;
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtCell &cell = file._cells[n];
        // Skipping comes before the column is used, since several rows below take the column
        // directly as a direction.
        if (cell._rect._w == 0) continue;
        const int row = static_cast<int>(n) / HexSides2DColumns;
        const int column = static_cast<int>(n) % HexSides2DColumns;
        CellPainter cp(s._image, cell._rect);
        QPainter &p = cp.P();
        switch (row) {
        case HexSidesStreamRow:
        case HexSidesCreekRow:
            // In the water, stone and fence rows the column stands for a set of sides as bits.
            // Adding 1 leaves out the empty set, which would draw nothing.
            Water(p, s._hex, column + 1, row == HexSidesStreamRow, pal);
            break;
        case HexSidesStoneRow:
            Stone(p, s._hex, column + 1, pal);
            break;
        case HexSidesFenceRow:
            Fence(p, s._hex, column + 1, pal);
            break;
        case HexSidesBridgeLightRow:
        case HexSidesBridgePikeRow:
        case HexSidesBridgeRailRow: {
            // A short span across the side, square to it.
            const QPointF a = s._hex.SideStart(column);
            const QPointF b = s._hex.SideEnd(column);
            const QPointF mid = (a + b) / 2;
            const QPointF along = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
            const QPointF across(-along.y(), along.x());
            const QColor deck = row == HexSidesBridgeLightRow  ? QColor(150, 112, 72)
                                : row == HexSidesBridgePikeRow ? QColor(176, 170, 160)
                                                               : QColor(60, 54, 50);
            // The same line is drawn twice, 8.4u long: ink 5.2u wide, then the deck 3.4u wide, so
            // 0.9u of ink shows along either edge. The flat caps leave the ends open, where the
            // way goes on.
            QPen edge(pal._ink, std::max(1.8, 5.2 * u));
            edge.setCapStyle(Qt::FlatCap);
            p.setPen(edge);
            p.drawLine(mid - across * 4.2 * u, mid + across * 4.2 * u);
            QPen top(deck, std::max(1.0, 3.4 * u));
            top.setCapStyle(Qt::FlatCap);
            p.setPen(top);
            p.drawLine(mid - across * 4.2 * u, mid + across * 4.2 * u);
            if (row == HexSidesBridgeRailRow) {
                p.setPen(QPen(QColor(150, 112, 72), std::max(0.6, 0.6 * u)));
                for (double t = -3.6; t <= 3.6; t += 1.2)
                    p.drawLine(mid + across * t * u - along * 1.6 * u,
                               mid + across * t * u + along * 1.6 * u);
            }
            break;
        }
        case HexSidesCutRow:
            Ticks(p, s._hex, column, QPen(pal._earth_dark, std::max(1.0, 1.1 * u)), 3.2 * u,
                  1.7 * u, false);
            p.setPen(QPen(pal._earth_dark, std::max(1.0, 0.9 * u)));
            // At larger units the line is 0.9u wide and reaches 0.45u inward, just past the start
            // of the ticks at 0.4u, so rim and ticks join.
            p.drawLine(s._hex.SideStart(column), s._hex.SideEnd(column));
            break;
        case HexSidesEmbankRow: {
            QPen bank(pal._earth, std::max(1.6, 2.2 * u));
            bank.setCapStyle(Qt::FlatCap);
            p.setPen(bank);
            // The bank goes down before its ticks. It reaches 1.1u inward at larger units, so the
            // ticks begin on top of it and would be partly hidden in the other order.
            p.drawLine(s._hex.SideStart(column), s._hex.SideEnd(column));
            Ticks(p, s._hex, column, QPen(pal._earth_dark, std::max(1.0, 0.8 * u)), 2.6 * u,
                  1.5 * u, true);
            break;
        }
        case HexSidesSlopeRow: {
            // Hachures down the slope toward the lower neighbour, fine and close like an
            // engraver's.
            // At the smallest scale the marks thin out, or they would draw the hex grid.
            const QColor hachure =
                s._season == Season::Winter ? QColor(150, 154, 170) : QColor(122, 102, 60);
            const QColor mark =
                file._level == 0 ? Mix(hachure, GroundColour(s._season, 10), 0.45) : hachure;
            // The spacing stops shrinking at 2.5 pixels, which happens below a unit of about 1.56;
            // closer lines a pixel wide would run together into a solid band.
            Ticks(p, s._hex, column, QPen(mark, std::max(1.0, 0.6 * u)), 3.0 * u,
                  std::max(2.5, 1.6 * u), true);
            break;
        }
        default:
            break;
        }
    }
    return s.Done();
}

// ---------------------------------------------------------------------------------------------
// 2DEdges and 2DTrench

QImage Edges(const ArtFile &file)
{
    Sheet s(file);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        // Cells and pieces run in parallel, so the sheet must not have more cells than this table
        // has entries.
        const ShorePiece &piece = ShorePieces2D[n];
        const ArtRect &r = file._cells[n]._rect;
        // The piece is drawn centred on the hex centre plus its offset: its corner lies there.
        const QPointF corner(ScaledOffset(piece._dx, file._level) - r._w / 2,
                             ScaledOffset(piece._dy, file._level) - r._h / 2);
        // The corner gives the cell's top left in pixels from the hex centre: an offset of 20 for
        // a cell 10 wide puts its left edge at 15. One seed serves all the pieces, as they are
        // parts of one shoreline.
        PaintShore(s._image, r, corner, s._hex, piece, s._palette, Seed("shore", 0),
                   2.6 * s._hex.Unit());
    }
    return s.Done();
}

QImage Trench(const ArtFile &file)
{
    Sheet s(file);
    const double u = s._hex.Unit();
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        CellPainter cp(s._image, file._cells[n]._rect);
        QPainter &p = cp.P();
        const int mask = TrenchCells2D[n];
        // A zigzag trench toward each neighbouring trench, its parapet beside it.
        std::vector<std::pair<QPointF, QPointF>> runs;
        for (int d = 0; d < 6; ++d)
            if ((mask & DirectionBits[static_cast<std::size_t>(d)]) != 0)
                runs.push_back({QPointF(0, 0), s._hex.SpokeEnd(d)});
        // A cell with no neighbouring trench gets a single level trench through the hex centre, so
        // runs is not empty below.
        if (runs.empty())
            runs.push_back({QPointF(-0.6 * s._hex._w, 0), QPointF(0.6 * s._hex._w, 0)});
        // The wide earth of all runs goes down before the narrow dark line of the first, so where
        // runs meet at the centre no parapet crosses a trench. At larger units 0.8u of earth shows
        // on either side (3.0u less 1.4u, halved).
        for (int pass = 0; pass < 2; ++pass) {
            QPen pen(pass == 0 ? s._palette._earth : s._palette._earth_dark,
                     std::max(pass == 0 ? 2.0 : 1.0, (pass == 0 ? 3.0 : 1.4) * u));
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            for (const auto &[a, b] : runs) {
                const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
                const QPointF along = (b - a) / length;
                const QPointF across(-along.y(), along.x());
                QPolygonF zig;
                int k = 0;
                for (double t = 0; t < length; t += 2.0 * u, ++k)
                    zig << a + along * t + across * ((k % 2 == 0 ? 1.0 : -1.0) * 0.8 * u);
                // The zigzag rarely lands on the end by itself, so the end is added without sway;
                // the trench then reaches the spoke end, where the neighbour's run can meet it.
                zig << b;
                p.drawPolyline(zig);
            }
        }
    }
    return s.Done();
}

} // namespace

QImage DrawTerrain2D(const ArtFile &file)
{
    // The name alone picks the drawing. A name that fits none of these gives a null image, which
    // the caller has to tell from a drawn sheet.
    const std::string_view name = file._name;
    if (NameIs(name, "2DFeatures")) return Features(file);
    if (NameIs(name, "2DGround")) return Ground(file);
    if (NameIs(name, "2DTrails")) return LineSheet(file, LineKind::Trail);
    if (NameIs(name, "2DRoads")) return LineSheet(file, LineKind::Road);
    if (NameIs(name, "2DPikes")) return LineSheet(file, LineKind::Pike);
    if (NameIs(name, "2DRail")) return LineSheet(file, LineKind::Rail);
    if (NameIs(name, "2DFords")) return LineSheet(file, LineKind::Ford);
    if (NameIs(name, "2DHexSides")) return HexSides(file);
    if (NameIs(name, "2DEdges")) return Edges(file);
    if (NameIs(name, "2DTrench")) return Trench(file);
    return {};
}

} // namespace art
