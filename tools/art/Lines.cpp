// Paints the roads, trails, rails and fords that run from a hex centre to its sides.

#include "tools/art/Lines.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace art {

namespace {

// No line is thinner than what stays visible at the smallest scale.
double Width(const Hex &hex, double level1_width)
{
    return std::max(1.2, level1_width * hex.LineUnit());
}

// Where a spoke stops: a little past the side, so that the spokes of two neighbours overlap
// and no seam opens between them at any scale.
QPointF Reach(const Hex &hex, int d)
{
    const QPointF end = hex.SpokeEnd(d);
    const double length = std::hypot(end.x(), end.y());
    return end * ((length + std::max(0.75, 0.5 * hex.LineUnit())) / length);
}

void Spokes(QPainter &p, const Hex &hex, int set, const QPen &pen)
{
    p.setPen(pen);
    for (int d = 0; d < 6; ++d)
        if ((set & DirectionBits[static_cast<std::size_t>(d)]) != 0)
            p.drawLine(QPointF(0, 0), Reach(hex, d));
}

// A cased line (a road or a pike): the casing, then the surface. The spokes end square, each
// layer as far as the other, so that where the next hex's line overlaps this one its casing
// stays at the sides and never crosses the surface; discs round the joint at the centre.
void Cased(QPainter &p, const Hex &hex, int set, const QColor &casing, double casing_width,
           const QColor &surface, double surface_width)
{
    for (int pass = 0; pass < 2; ++pass) {
        const QColor &colour = pass == 0 ? casing : surface;
        const double width = pass == 0 ? casing_width : surface_width;
        QPen pen(colour, width);
        pen.setCapStyle(Qt::FlatCap);
        Spokes(p, hex, set, pen);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(0, 0), width / 2, width / 2);
    }
}

QPen Round(const QColor &colour, double width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void PaintRail(QPainter &p, const Hex &hex, int set, const Palette &palette)
{
    const double u = hex.LineUnit();
    QPen tie(palette._earth_dark, Width(hex, 0.9));
    tie.setCapStyle(Qt::FlatCap);
    p.setPen(tie);
    for (int d = 0; d < 6; ++d) {
        if ((set & DirectionBits[static_cast<std::size_t>(d)]) == 0) continue;
        const QPointF end = hex.SpokeEnd(d);
        const double length = std::hypot(end.x(), end.y());
        const QPointF along = end / length;
        const QPointF across(-along.y(), along.x());
        for (double t = 2.0 * u; t < length; t += 3.2 * u) {
            const QPointF at = along * t;
            p.drawLine(at - across * 2.0 * u, at + across * 2.0 * u);
        }
    }
    Spokes(p, hex, set, Round(palette._rail, Width(hex, 1.5)));
}

void PaintFord(QPainter &p, const Hex &hex, int set, const Palette &palette)
{
    const double u = hex.LineUnit();
    QPen shallows = Round(palette._water_light, Width(hex, 5.0));
    Spokes(p, hex, set, shallows);
    QPen stones(palette._ford, Width(hex, 2.6));
    stones.setCapStyle(Qt::RoundCap);
    stones.setDashPattern({1.0, 0.8});
    Spokes(p, hex, set, stones);
    p.setPen(Qt::NoPen);
    p.setBrush(palette._ford);
    p.drawEllipse(QPointF(0, 0), 1.8 * u + 0.3, 1.8 * u + 0.3);
}

} // namespace

void PaintLines(QPainter &p, const Hex &hex, LineKind kind, int set, const Palette &palette)
{
    p.save();
    switch (kind) {
    case LineKind::Trail: {
        QPen pen(palette._trail, Width(hex, 1.8));
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({2.2, 1.4});
        Spokes(p, hex, set, pen);
        p.setPen(Qt::NoPen);
        p.setBrush(palette._trail);
        p.drawEllipse(QPointF(0, 0), Width(hex, 1.8) / 2, Width(hex, 1.8) / 2);
        break;
    }
    // At the smallest scale a casing narrower than a whole pixel a side comes and goes along
    // the line: there both are solid lines two pixels wide, the road a darker dust, the pike
    // pale.
    case LineKind::Road:
        if (hex._level == 0)
            Cased(p, hex, set, palette._road_edge, 2.0,
                  Mix(palette._road, palette._road_edge, 0.45), 2.0);
        else
            Cased(p, hex, set, palette._road_edge, Width(hex, 4.2), palette._road,
                  std::max(1.0, 2.4 * hex.LineUnit()));
        break;
    case LineKind::Pike:
        if (hex._level == 0)
            Cased(p, hex, set, palette._pike_edge, 2.0, palette._pike, 2.0);
        else
            Cased(p, hex, set, palette._pike_edge, Width(hex, 5.6), palette._pike,
                  std::max(1.2, 3.4 * hex.LineUnit()));
        break;
    case LineKind::Rail:
        PaintRail(p, hex, set, palette);
        break;
    case LineKind::Ford:
        PaintFord(p, hex, set, palette);
        break;
    }
    p.restore();
}

QImage LineSheet(const ArtFile &file, LineKind kind)
{
    MapSheet sheet(file);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        CellPainter cp(sheet._image, file._cells[n]._rect);
        PaintLines(cp.P(), sheet._hex, kind, DirectionCells[n], sheet._palette);
    }
    return sheet.Done();
}

QImage ClearanceMask(int level, int open, int w, int h, QPointF centre, bool roads_only, bool grown)
{
    QImage mask = NewSheet(w, h);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(centre);
        const Hex hex(level);
        for (Season season : {Season::Summer, Season::Winter})
            for (LineKind kind : {LineKind::Trail, LineKind::Road, LineKind::Pike, LineKind::Rail})
                for (int d = 0; d < 6 && (!roads_only || kind == LineKind::Road); ++d)
                    if ((open & DirectionBits[static_cast<std::size_t>(d)]) != 0)
                        PaintLines(p, hex, kind, DirectionBits[static_cast<std::size_t>(d)],
                                   PaletteOf(season));
    }
    if (!grown) return mask;
    // Grown by a pixel, so that no edge pixel of a tree or a roof can touch a line.
    QImage wider = NewSheet(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool any = false;
            for (int dy = -1; dy <= 1 && !any; ++dy)
                for (int dx = -1; dx <= 1 && !any; ++dx) {
                    const int sx = x + dx;
                    const int sy = y + dy;
                    any = sx >= 0 && sy >= 0 && sx < w && sy < h && qAlpha(mask.pixel(sx, sy)) > 0;
                }
            if (any) wider.setPixel(x, y, 0xFF000000);
        }
    return wider;
}

void ClearMasked(QImage &sheet, const ArtRect &rect, const QImage &mask)
{
    for (int y = 0; y < rect._h && y < mask.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(sheet.scanLine(rect._y + y));
        const auto *m = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < rect._w && x < mask.width(); ++x)
            if (qAlpha(m[x]) != 0) line[rect._x + x] = 0;
    }
}

bool DiscIsClear(const QImage &mask, QPointF centre, double radius)
{
    const int x0 = static_cast<int>(std::floor(centre.x() - radius));
    const int x1 = static_cast<int>(std::ceil(centre.x() + radius));
    const int y0 = static_cast<int>(std::floor(centre.y() - radius));
    const int y1 = static_cast<int>(std::ceil(centre.y() + radius));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height()) continue;
            const double dx = x + 0.5 - centre.x();
            const double dy = y + 0.5 - centre.y();
            if (dx * dx + dy * dy <= radius * radius && qAlpha(mask.pixel(x, y)) != 0) return false;
        }
    return true;
}

} // namespace art
