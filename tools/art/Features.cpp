// Paints the terrain seen from above, for the 2D sheets and the flat parts of the 3D ones.

#include "tools/art/Features.h"

#include "tools/art/Lines.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace art {

namespace {

constexpr double Pi = std::numbers::pi;

QPointF Turn(QPointF v, double degrees)
{
    const double a = degrees * Pi / 180;
    return {v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a)};
}

bool Clear(const Clearance &clear, QPointF at, double radius)
{
    return clear._mask == nullptr || DiscIsClear(*clear._mask, at + clear._origin, radius);
}

// Whether a footprint (with half a pixel of its edge) keeps off the mask.
bool PolygonIsClear(const Clearance &clear, const QPolygonF &footprint)
{
    if (clear._mask == nullptr) return true;
    const QRectF box = footprint.boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5);
    for (double y = std::floor(box.top()); y <= box.bottom(); y += 1)
        for (double x = std::floor(box.left()); x <= box.right(); x += 1) {
            // The pixel counts when its square comes within half a pixel of the footprint.
            bool near = false;
            for (double dy : {0.0, 0.5, 1.0})
                for (double dx : {0.0, 0.5, 1.0})
                    near =
                        near || footprint.containsPoint(QPointF(x + dx, y + dy), Qt::OddEvenFill);
            if (!near) continue;
            const QPointF m = QPointF(x, y) + clear._origin;
            const int px = static_cast<int>(std::floor(m.x()));
            const int py = static_cast<int>(std::floor(m.y()));
            if (px >= 0 && py >= 0 && px < clear._mask->width() && py < clear._mask->height() &&
                qAlpha(clear._mask->pixel(px, py)) != 0)
                return false;
        }
    return true;
}

// Points spread over the hex on a jittered staggered grid.
std::vector<QPointF> Scatter(const Hex &hex, double spacing, double jitter, double shrink, Rng &rng)
{
    std::vector<QPointF> points;
    const double row_step = spacing * 0.866;
    int row = 0;
    for (double y = -hex._h; y <= hex._h; y += row_step, ++row) {
        const double offset = (row % 2) * spacing / 2;
        for (double x = -hex._w + offset; x <= hex._w; x += spacing) {
            const QPointF at(x + rng.Uniform(-jitter, jitter), y + rng.Uniform(-jitter, jitter));
            if (InsideHex(hex, at, shrink)) points.push_back(at);
        }
    }
    return points;
}

} // namespace

double SegmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double t =
        std::clamp(QPointF::dotProduct(p - a, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
    const QPointF q = a + d * t - p;
    return std::hypot(q.x(), q.y());
}

void PaintShore(QImage &sheet, const ArtRect &rect, QPointF hex_offset, const Hex &hex,
                const ShorePiece &piece, const Palette &palette, std::uint64_t seed, double bank)
{
    const int land = piece._land | piece._any_land;
    const double u = hex.Unit();
    for (int j = 0; j < rect._h; ++j)
        for (int i = 0; i < rect._w; ++i) {
            const QPointF at = hex_offset + QPointF(i + 0.5, j + 0.5);
            if (!InsideHex(hex, at, 1.0)) continue;
            double nearest = 1e9;
            for (int d = 0; d < 6; ++d)
                if ((land & DirectionBits[static_cast<std::size_t>(d)]) != 0)
                    nearest =
                        std::min(nearest, SegmentDistance(at, hex.SideStart(d), hex.SideEnd(d)));
            const double edge =
                bank + 0.6 * u * Noise(at.x() / (2.5 * u), at.y() / (2.5 * u), seed);
            if (nearest > edge) continue;
            const QColor c = nearest > edge - 0.8 * u ? palette._bank_dark : palette._bank;
            sheet.setPixel(rect._x + i, rect._y + j, c.rgb());
        }
}

bool InsideHex(const Hex &hex, QPointF point, double shrink)
{
    const double h = hex._h * shrink;
    const double w = hex._w * shrink;
    const double e = (hex._w - hex._q) * shrink;
    return std::abs(point.y()) <= h && std::abs(point.x()) + e * std::abs(point.y()) / h <= w;
}

void PaintGround(QImage &sheet, const ArtRect &rect, QPointF centre, const Hex &hex, Season season,
                 double row, std::uint64_t seed)
{
    const QColor base = GroundColour(season, row);
    const QColor grass = season == Season::Winter ? QColor(206, 214, 226) : QColor(128, 162, 84);
    const QColor straw = season == Season::Winter ? QColor(244, 244, 246) : QColor(196, 186, 110);
    const double u = hex.Unit();
    for (int y = rect._y; y < rect._y + rect._h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(sheet.scanLine(y));
        for (int x = rect._x; x < rect._x + rect._w; ++x) {
            // Texture in level-1 pixels, so that every scale shows the same ground.
            const double gx = (x + 0.5 - centre.x()) / u;
            const double gy = (y + 0.5 - centre.y()) / u;
            // Fine patterns only: a hex's average stays the row's colour, so neighbouring
            // variants meet without a seam.
            const double blotch = Fractal(gx / 4.5, gy / 4.5, seed, 2);
            const double grain = Noise(gx / 1.4, gy / 1.4, seed + 11);
            const double tint = Fractal(gx / 5.5 + 3.1, gy / 5.5, seed + 23, 2);
            QColor c = Mix(base, tint > 0 ? straw : grass, std::abs(tint) * 0.3);
            c = Scale(c, 1 + 0.04 * blotch + 0.03 * grain);
            line[x] = c.rgb();
        }
    }
}

void PaintWater(QImage &sheet, const ArtRect &rect, QPointF centre, const Hex &hex, Season season,
                std::uint64_t seed)
{
    const Palette &pal = PaletteOf(season);
    const double u = hex.Unit();
    for (int y = rect._y; y < rect._y + rect._h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(sheet.scanLine(y));
        for (int x = rect._x; x < rect._x + rect._w; ++x) {
            const double gx = (x + 0.5 - centre.x()) / u;
            const double gy = (y + 0.5 - centre.y()) / u;
            const double depth = Fractal(gx / 12, gy / 12, seed, 2);
            // Ripples: thin light streaks along the current.
            const double ripple = Noise(gx / 5.0, gy / 1.1, seed + 5);
            QColor c = Mix(pal._water, pal._water_dark, 0.25 + 0.25 * depth);
            if (ripple > 0.55) c = Mix(c, pal._water_light, (ripple - 0.55) * 2.2);
            line[x] = c.rgb();
        }
    }
}

void PaintField(QPainter &p, const Hex &hex, const Palette &palette, int variant, Rng &rng)
{
    const double u = hex.Unit();
    static constexpr double Angles[] = {0, 60, -60, 90, 30, -30};
    const double angle = Angles[variant % 6];
    // The hex is split into two plots by a hedge; each plot has its own crop and furrows.
    const QPointF hedge_dir = Turn(QPointF(1, 0), angle + 90 + rng.Uniform(-20, 20));
    const QPointF hedge_at(rng.Uniform(-0.3, 0.3) * hex._w, rng.Uniform(-0.3, 0.3) * hex._h);
    const QPointF normal(-hedge_dir.y(), hedge_dir.x());
    const double reach = 2 * (hex._w + hex._h);
    for (int plot = 0; plot < 2; ++plot) {
        QPainterPath half;
        const QPointF side = normal * (plot == 0 ? reach : -reach);
        half.moveTo(hedge_at - hedge_dir * reach);
        half.lineTo(hedge_at + hedge_dir * reach);
        half.lineTo(hedge_at + hedge_dir * reach + side);
        half.lineTo(hedge_at - hedge_dir * reach + side);
        half.closeSubpath();
        p.save();
        p.setClipPath(half, Qt::IntersectClip);
        const QColor crop = (plot + variant) % 2 == 0 ? palette._field_a : palette._field_b;
        QPen furrow(crop, std::max(1.0, 1.1 * u));
        furrow.setCapStyle(Qt::FlatCap);
        p.setPen(furrow);
        const QPointF along = Turn(QPointF(1, 0), angle + plot * 70);
        const QPointF across(-along.y(), along.x());
        const double step = std::max(2.0, 2.2 * u);
        for (double t = -reach / 2; t <= reach / 2; t += step)
            p.drawLine(across * t - along * reach, across * t + along * reach);
        p.restore();
    }
    QPen hedge(palette._hedge, std::max(1.0, 1.2 * u));
    hedge.setCapStyle(Qt::RoundCap);
    hedge.setDashPattern({1.2, 0.6});
    p.setPen(hedge);
    p.drawLine(hedge_at - hedge_dir * reach, hedge_at + hedge_dir * reach);
}

void PaintMarsh(QPainter &p, const Hex &hex, const Palette &palette, Rng &rng)
{
    const double u = hex.Unit();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const QPointF at(rng.Uniform(-0.6, 0.6) * hex._w, rng.Uniform(-0.55, 0.55) * hex._h);
        p.setBrush(palette._marsh_water);
        p.drawEllipse(at, rng.Uniform(2.5, 4.5) * u, rng.Uniform(1.0, 1.8) * u);
    }
    // The map sign of marsh: a short water line with a tuft of reeds above it.
    QPen reed(palette._reed, std::max(1.0, 0.8 * u));
    reed.setCapStyle(Qt::RoundCap);
    QPen water(palette._water_dark, std::max(1.0, 0.7 * u));
    for (const QPointF &at : Scatter(hex, 7.5 * u, 1.6 * u, 0.8, rng)) {
        p.setPen(water);
        p.drawLine(at + QPointF(-2.4 * u, 0), at + QPointF(2.4 * u, 0));
        p.setPen(reed);
        for (int k = -1; k <= 1; ++k)
            p.drawLine(at + QPointF(k * 0.6 * u, -0.3 * u),
                       at + QPointF(k * 1.5 * u, -(2.6 - std::abs(k) * 0.6) * u));
    }
}

void PaintRough(QPainter &p, const Hex &hex, const Palette &palette, Rng &rng)
{
    const double u = hex.Unit();
    for (const QPointF &at : Scatter(hex, 6.0 * u, 2.2 * u, 0.86, rng)) {
        if (rng.Uniform() < 0.55) {
            // A rock: an uneven polygon, lit from the upper left.
            QPolygonF rock;
            const double r = rng.Uniform(1.3, 2.4) * u;
            const int sides = 5 + rng.Below(3);
            for (int k = 0; k < sides; ++k) {
                const double a = 2 * Pi * k / sides + rng.Uniform(-0.3, 0.3);
                rock << at + QPointF(std::cos(a), std::sin(a) * 0.8) * r * rng.Uniform(0.75, 1.1);
            }
            p.setPen(QPen(palette._rock_dark, std::max(0.8, 0.6 * u)));
            p.setBrush(palette._rock);
            p.drawPolygon(rock);
            p.setPen(Qt::NoPen);
            p.setBrush(palette._rock.lighter(125));
            p.drawEllipse(at - QPointF(0.4 * r, 0.35 * r), 0.35 * r, 0.3 * r);
        } else {
            // Scrub: a clump of small bushes.
            p.setPen(Qt::NoPen);
            for (int k = 0; k < 3; ++k) {
                p.setBrush(k == 0 ? palette._scrub.darker(130) : palette._scrub);
                p.drawEllipse(at + QPointF(rng.Uniform(-1.2, 1.2), rng.Uniform(-1, 1)) * u, 1.1 * u,
                              1.0 * u);
            }
        }
    }
}

void PaintCrown(QPainter &p, QPointF c, double r, const Palette &palette, Rng &rng)
{
    const bool winter = palette._season == Season::Winter;
    const bool conifer = winter && rng.Uniform() < 0.3;
    const QColor shadow = Mix(palette._tree_dark, GroundColour(palette._season, 8), 0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(c + QPointF(0.3 * r, 0.3 * r), r, r * 0.92);
    const QColor base =
        conifer ? palette._conifer : Mix(palette._tree, palette._tree_light, rng.Uniform(0, 0.3));
    QRadialGradient g(c - QPointF(0.35 * r, 0.4 * r), r * 1.5);
    g.setColorAt(0, Mix(base, palette._tree_light, 0.55));
    g.setColorAt(0.55, base);
    g.setColorAt(1, palette._tree_dark);
    p.setBrush(g);
    p.setPen(QPen(palette._tree_dark, std::max(0.5, 0.18 * r)));
    if (conifer) {
        QPolygonF star;
        for (int k = 0; k < 16; ++k) {
            const double a = 2 * Pi * k / 16;
            star << c + QPointF(std::cos(a), std::sin(a)) * r * (k % 2 == 0 ? 1.0 : 0.62);
        }
        p.drawPolygon(star);
        p.setBrush(QColor(240, 244, 248));
        p.setPen(Qt::NoPen);
        p.drawEllipse(c - QPointF(0.25 * r, 0.3 * r), 0.25 * r, 0.22 * r);
    } else {
        p.drawEllipse(c, r, r);
        if (winter) {
            // Bare branches against the crown.
            p.setPen(QPen(palette._tree_dark, std::max(0.5, 0.12 * r)));
            for (int k = 0; k < 5; ++k) {
                const double a = 2 * Pi * k / 5 + rng.Uniform(0, 1);
                p.drawLine(c, c + QPointF(std::cos(a), std::sin(a)) * r * 0.85);
            }
        }
    }
}

void PaintForest(QPainter &p, const Hex &hex, const Palette &palette, Rng &rng,
                 const Clearance &clear)
{
    const double u = hex.Unit();
    // The shade under the canopy fills the hex, so that the hexes of a wood join without a seam
    // of open ground between their rows of crowns.
    const QColor floor = palette._season == Season::Winter
                             ? Mix(GroundColour(palette._season, 8), palette._tree_dark, 0.35)
                             : Mix(palette._tree_dark, palette._tree, 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(floor);
    p.drawPolygon(hex.Outline());
    std::vector<std::pair<QPointF, double>> trees;
    // Beside a road the trees stand closer and smaller; their crowns are cut back to the road.
    const bool road = clear._mask != nullptr;
    // Trees reach over the hex's slanted sides, so that the hexes of a wood join into one wood;
    // their crowns stay within the cell, whose top and bottom are the hex's.
    for (const QPointF &at : Scatter(hex, (road ? 4.0 : 4.8) * u, 1.0 * u, 1.08, rng)) {
        const double r = rng.Uniform(road ? 2.0 : 2.6, road ? 2.9 : 3.5) * u;
        if (std::abs(at.y()) > hex._h - 0.85 * r || std::abs(at.x()) > hex._w - 0.85 * r) continue;
        if (Clear(clear, at, 0.4 * u)) trees.push_back({at, r});
    }
    // Trees further down overlap those above them, as a wood seen from the south-east sun.
    std::stable_sort(trees.begin(), trees.end(),
                     [](const auto &a, const auto &b) { return a.first.y() < b.first.y(); });
    for (const auto &[at, r] : trees)
        PaintCrown(p, at, r, palette, rng);
}

void PaintOrchard(QPainter &p, const Hex &hex, const Palette &palette, int variant, Rng &rng,
                  const Clearance &clear)
{
    const double u = hex.Unit();
    static constexpr double Angles[] = {0, 30, -30, 60, -60, 90};
    const double angle = Angles[variant % 6];
    const bool road = clear._mask != nullptr;
    const double spacing = (road ? 4.2 : 5.2) * u;
    const double r = (road ? 1.6 : 1.8) * u;
    const QPointF along = Turn(QPointF(1, 0), angle);
    const QPointF across(-along.y(), along.x());
    const double reach = hex._w + hex._h;
    // The rows keep their spacing; beside roads they shift to the offset that leaves the most
    // trees clear of the lines.
    auto trees = [&](double oa, double ob) {
        std::vector<QPointF> at;
        for (double b = -reach; b <= reach; b += spacing)
            for (double a = -reach; a <= reach; a += spacing) {
                const QPointF point = along * (a + oa) + across * (b + ob);
                if (InsideHex(hex, point, 0.86) && Clear(clear, point, r + 0.2 * u))
                    at.push_back(point);
            }
        return at;
    };
    std::vector<QPointF> best = trees(spacing * 0.25, spacing * 0.3);
    if (road)
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                std::vector<QPointF> at = trees(spacing * i / 5, spacing * j / 5);
                if (at.size() > best.size()) best = at;
            }
    Palette tree_palette = palette;
    tree_palette._tree = palette._orchard;
    for (const QPointF &at : best)
        PaintCrown(p, at, r, tree_palette, rng);
}

namespace {

// Below this depth a house is a plain roof on the pixel grid, square to the map, which reads
// better at that size than a turned and shaded one.
constexpr double SmallHouse = 4.5;

QRectF SquareRoof(QPointF c, double length, double depth, double angle)
{
    const bool across = std::fmod(std::abs(angle) + 45, 180) >= 90;
    const double w = std::round(across ? depth : length);
    const double h = std::round(across ? length : depth);
    return {std::round(c.x() - w / 2), std::round(c.y() - h / 2), w, h};
}

} // namespace

// The ground a house covers, grown by a margin on every side (the margin may be negative).
QPolygonF HouseFootprint(QPointF c, double length, double depth, double angle, double grow = 0)
{
    if (depth < SmallHouse)
        return QPolygonF(SquareRoof(c, length, depth, angle).adjusted(-grow, -grow, grow, grow));
    const QPointF along = Turn(QPointF(1, 0), angle);
    const QPointF across(-along.y(), along.x());
    const QPointF a = along * (length / 2 + grow);
    const QPointF b = across * (depth / 2 + grow);
    return QPolygonF({c - a - b, c + a - b, c + a + b, c - a + b, c - a - b});
}

void PaintHouse(QPainter &p, QPointF c, double length, double depth, double angle,
                const Palette &palette, bool church)
{
    const QColor roof = church ? palette._church : palette._roof;
    if (depth < SmallHouse) {
        const QRectF r = SquareRoof(c, length, depth, angle);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        if (depth < 2.5) {
            // A speck of roof: its colour against the yards is all that shows.
            p.setBrush(church ? palette._church : Scale(roof, 0.9));
            p.drawRect(r);
            if (church) {
                p.setBrush(palette._ink);
                p.drawRect(QRectF(r.right() - 1, r.top(), 1, 1));
            }
        } else {
            // Lit from the upper left: the roof, its lower and right eaves in shade.
            p.setBrush(roof);
            p.drawRect(r);
            p.setBrush(palette._roof_dark);
            p.drawRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1));
            p.drawRect(QRectF(r.right() - 1, r.top(), 1, r.height()));
            if (church) {
                // The tower: a dark square at one end.
                p.setBrush(palette._ink);
                p.drawRect(QRectF(r.right() - 2, r.top(), 2, 2));
            }
        }
        p.restore();
        return;
    }
    p.save();
    p.translate(c);
    p.rotate(angle);
    const double line = std::max(0.6, 0.16 * depth);
    // The shadow on the ground, then the roof with its ridge; a church has a tower and cross.
    p.setPen(Qt::NoPen);
    p.setBrush(Mix(palette._roof_dark, palette._lot, 0.5));
    p.drawRect(QRectF(-length / 2 + line * 1.5, -depth / 2 + line * 1.5, length, depth));
    p.setPen(QPen(palette._roof_dark, line));
    p.setBrush(roof);
    p.drawRect(QRectF(-length / 2, -depth / 2, length, depth));
    p.setPen(Qt::NoPen);
    p.setBrush(Scale(roof, 0.82));
    p.drawRect(QRectF(-length / 2 + line / 2, 0, length - line, depth / 2 - line / 2));
    p.setPen(QPen(Scale(roof, 0.55), line));
    p.drawLine(QPointF(-length / 2, 0), QPointF(length / 2, 0));
    if (church) {
        const double t = depth * 0.9;
        p.setPen(QPen(palette._roof_dark, line));
        p.setBrush(Scale(palette._church, 0.85));
        p.drawRect(QRectF(length / 2 - t * 0.1, -t / 2, t, t));
        p.setPen(QPen(palette._ink, std::max(0.8, 0.22 * depth)));
        const QPointF top(length / 2 + t * 0.4, 0);
        p.drawLine(top - QPointF(0, t * 0.32), top + QPointF(0, t * 0.32));
        p.drawLine(top - QPointF(t * 0.22, t * 0.1), top + QPointF(t * 0.22, -t * 0.1));
    }
    p.restore();
}

void PaintTown(QPainter &p, const Hex &hex, const Palette &palette, int variant, int open, Rng &rng,
               const Clearance &clear, bool draw_streets)
{
    const double u = hex.Unit();
    const bool tiny = u < 0.75;
    // A town without a road has streets of its own; its houses keep off them as off a road.
    static constexpr int Plain[] = {9, 18, 36, 27, 45, 54};
    const int streets = open != 0 ? open : Plain[variant % 6];
    QImage own_mask;
    Clearance keep = clear;
    if (keep._mask == nullptr) {
        const int w = 2 * static_cast<int>(std::ceil(hex._w)) + 4;
        const int h = 2 * static_cast<int>(std::ceil(hex._h)) + 4;
        own_mask = ClearanceMask(hex._level, streets, w, h, QPointF(w / 2, h / 2), true, false);
        keep = {&own_mask, QPointF(w / 2, h / 2)};
    }
    // The built-up ground, yards and lanes behind the houses, fills the hex, so that the hexes of
    // a town join into one place and it reads as a town from afar; the streets cut through it
    // (the room of a road cell's lines is cleared from it after).
    p.setPen(Qt::NoPen);
    p.setBrush(palette._lot);
    p.drawPolygon(hex.Outline());
    if (tiny) {
        // Too small for single houses: the hex is a block of roofs, pixel by pixel tile, slate
        // and yard, as a map shows a town.
        const QColor slate =
            palette._season == Season::Summer ? QColor(112, 110, 120) : Scale(palette._roof, 0.85);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        for (double y = -std::ceil(hex._h); y < hex._h; y += 1)
            for (double x = -std::ceil(hex._w); x < hex._w; x += 1) {
                const double pick = rng.Uniform();
                if (!InsideHex(hex, QPointF(x + 0.5, y + 0.5), 0.98) || pick < 0.3) continue;
                p.setBrush(pick < 0.45  ? slate
                           : pick < 0.7 ? palette._roof
                                        : Mix(palette._roof, palette._roof_dark, 0.5));
                p.drawRect(QRectF(x, y, 1, 1));
            }
        p.restore();
    }
    if (draw_streets && open == 0) {
        const QColor street = Mix(palette._road, QColor(255, 255, 255), 0.35);
        const double width = tiny ? 2.0 : std::max(1.2, 2.6 * u);
        QPen pen(street, width);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        for (int d = 0; d < 6; ++d)
            if ((streets & DirectionBits[static_cast<std::size_t>(d)]) != 0)
                p.drawLine(QPointF(0, 0), hex.SpokeEnd(d) * 1.1);
        p.setPen(Qt::NoPen);
        p.setBrush(street);
        p.drawEllipse(QPointF(0, 0), width / 2, width / 2);
    }
    struct House
    {
        QPointF _at;
        double _length;
        double _depth;
        double _angle;
        bool _church;
    };
    std::vector<House> houses;
    std::vector<QPolygonF> taken; // footprints grown by the gap between houses
    // Small houses join into terraces along the streets, their shaded eaves parting them;
    // larger ones stand a little apart.
    const bool small = !tiny && 3.5 * u < SmallHouse;
    const double depth = tiny ? 2.0 : small ? 3.5 * u : 3.1 * u;
    const double gap = small ? -0.05 : 0.3 * u;
    auto fits = [&](QPointF at, double length, double d, double angle) {
        const QPolygonF footprint = HouseFootprint(at, length, d, angle);
        for (const QPointF &corner : footprint)
            if (!InsideHex(hex, corner, small ? 1.0 : 0.95)) return false;
        if (!PolygonIsClear(keep, footprint)) return false;
        const QPolygonF grown = HouseFootprint(at, length, d, angle, gap);
        for (const QPolygonF &other : taken)
            if (grown.intersects(other)) return false;
        return true;
    };
    auto take = [&](const House &h) {
        houses.push_back(h);
        taken.push_back(HouseFootprint(h._at, h._length, h._depth, h._angle, gap));
    };
    // Every other variant has a church, near the middle beside a street.
    struct Street
    {
        QPointF _along;
        double _length;
        double _angle;
    };
    std::vector<Street> lines;
    for (int d = 0; d < 6; ++d)
        if ((streets & DirectionBits[static_cast<std::size_t>(d)]) != 0) {
            const QPointF end = hex.SpokeEnd(d);
            const double length = std::hypot(end.x(), end.y());
            lines.push_back({end / length, length, std::atan2(end.y(), end.x()) * 180 / Pi});
        }
    // The nearest place beside a street, at a distance t from the middle of the town, where a
    // house fits: its front as close to the street as the room of the lines allows.
    auto front = [&](const Street &street, int side, double t, double length, double d,
                     QPointF &at) {
        const QPointF across = QPointF(-street._along.y(), street._along.x()) * side;
        for (double o = 0; o < hex._h; o += tiny ? 1.0 : 0.5) {
            at = street._along * t + across * (o + d / 2);
            if (fits(at, length, d, street._angle)) return true;
        }
        return false;
    };
    if (variant % 2 == 0 && !tiny) {
        const double length = 6.6 * u;
        const double d = 3.9 * u;
        bool done = false;
        for (const Street &street : lines)
            for (int side : {1, -1})
                for (double t = length / 2 + 2 * u; t < 0.6 * hex._w && !done; t += u) {
                    QPointF at;
                    if (front(street, side, t, length, d, at)) {
                        take({at, length, d, street._angle, true});
                        done = true;
                    }
                }
    }
    // Houses side by side along each side of every street, from the middle outward.
    for (const Street &street : lines)
        for (int side : {1, -1}) {
            if (tiny) break; // the roofs are drawn already
            double t = 0;
            while (t < street._length) {
                bool placed = false;
                // The longest house that fits, down to a cottage.
                for (double length = rng.Uniform(small ? 5.0 : 4.2, small ? 6.5 : 5.8) * u;
                     length >= 3.0 * u && !placed; length -= 1.0 * u)
                    for (double d = depth; d >= 3.0 * u - 0.01 && !placed; d -= 0.5 * u) {
                        QPointF at;
                        if (front(street, side, t + length / 2, length, d, at)) {
                            take({at, length, d, street._angle, false});
                            t += length + std::max(0.0, gap);
                            placed = true;
                        }
                    }
                if (!placed) t += 0.5 * u;
            }
        }
    // Then the yards behind them, wherever another house fits.
    struct Spot
    {
        QPointF _at;
        double _order;
        double _angle;
    };
    std::vector<Spot> spots;
    const double step = tiny ? 1.0 : 0.5 * depth;
    for (double y = -hex._h; y <= hex._h; y += step)
        for (double x = -hex._w; x <= hex._w; x += step) {
            const QPointF at(x + rng.Uniform(-0.2, 0.2) * step, y + rng.Uniform(-0.2, 0.2) * step);
            double nearest = 1e9;
            double angle = 0;
            for (const Street &street : lines) {
                const double t =
                    std::clamp(QPointF::dotProduct(at, street._along), 0.0, street._length);
                const QPointF off = at - street._along * t;
                const double distance = std::hypot(off.x(), off.y());
                if (distance < nearest) {
                    nearest = distance;
                    angle = street._angle;
                }
            }
            spots.push_back({at, nearest + rng.Uniform(0, 0.5 * depth), angle});
        }
    std::stable_sort(spots.begin(), spots.end(),
                     [](const Spot &a, const Spot &b) { return a._order < b._order; });
    for (const Spot &spot : spots) {
        if (tiny) break;
        bool placed = false;
        for (double length = rng.Uniform(small ? 4.5 : 4.0, small ? 6.0 : 5.2) * u;
             length >= 3.0 * u && !placed; length -= 1.0 * u)
            for (double d = depth; d >= 3.0 * u - 0.01 && !placed; d -= 0.5 * u)
                if (fits(spot._at, length, d, spot._angle)) {
                    take({spot._at, length, d, spot._angle, false});
                    placed = true;
                }
    }
    // A few garden trees in the yards left behind the houses.
    if (!tiny && !small) {
        const double r = 1.3 * u;
        int gardens = 0;
        for (auto spot = spots.rbegin(); spot != spots.rend() && gardens < 3; ++spot) {
            if (rng.Uniform() < 0.5 || !fits(spot->_at, 2 * r, 2 * r, 0)) continue;
            Palette garden = palette;
            garden._tree = palette._orchard;
            PaintCrown(p, spot->_at, r, garden, rng);
            taken.push_back(HouseFootprint(spot->_at, 2 * r, 2 * r, 0, gap));
            ++gardens;
        }
    }
    std::stable_sort(houses.begin(), houses.end(),
                     [](const House &a, const House &b) { return a._at.y() < b._at.y(); });
    for (const House &h : houses) {
        Palette roofs = palette;
        // Most roofs are red tile, some slate.
        if (!h._church && rng.Uniform() < 0.3 && palette._season == Season::Summer)
            roofs._roof = QColor(112, 110, 120);
        PaintHouse(p, h._at, h._length, h._depth, h._angle, roofs, h._church);
    }
}

void PaintLabelSymbol(QPainter &p, int kind, double u, const Palette &pal)
{
    QPen ink(pal._ink, std::max(1.0, 1.0 * u));
    ink.setJoinStyle(Qt::MiterJoin);
    p.setPen(ink);
    switch (kind) {
    case 3: // a village: a ring with a dot
        p.setBrush(QColor(250, 244, 228));
        p.drawEllipse(QPointF(0, 0), 4.5 * u, 4.5 * u);
        p.setBrush(pal._ink);
        p.drawEllipse(QPointF(0, 0), 1.6 * u, 1.6 * u);
        break;
    case 4: // a church: a cross on a square
        p.setBrush(QColor(250, 244, 228));
        p.drawRect(QRectF(-3 * u, -1 * u, 6 * u, 5 * u));
        p.drawLine(QPointF(0, -1 * u), QPointF(0, -7 * u));
        p.drawLine(QPointF(-2.2 * u, -4.6 * u), QPointF(2.2 * u, -4.6 * u));
        break;
    case 5: // a farm: a house
        p.setBrush(pal._roof);
        p.drawPolygon(QPolygonF({QPointF(-5 * u, 0), QPointF(0, -5 * u), QPointF(5 * u, 0)}));
        p.setBrush(QColor(250, 244, 228));
        p.drawRect(QRectF(-3.8 * u, 0, 7.6 * u, 4.5 * u));
        break;
    case 6: { // a mill: a wheel with spokes
        p.setBrush(QColor(250, 244, 228));
        p.drawEllipse(QPointF(0, 0), 5 * u, 5 * u);
        for (int k = 0; k < 4; ++k) {
            const double a = k * Pi / 4;
            p.drawLine(QPointF(std::cos(a), std::sin(a)) * 5 * u,
                       QPointF(-std::cos(a), -std::sin(a)) * 5 * u);
        }
        break;
    }
    case 7: // a height: a hachured triangle
        p.setBrush(QColor(250, 244, 228));
        p.drawPolygon(
            QPolygonF({QPointF(-5.5 * u, 4 * u), QPointF(0, -5 * u), QPointF(5.5 * u, 4 * u)}));
        for (int k = -2; k <= 2; ++k)
            p.drawLine(QPointF(k * 1.6 * u, 4 * u), QPointF(k * 0.9 * u, 0));
        break;
    default: // 8, a cemetery: small crosses in a fence
        p.setBrush(QColor(250, 244, 228));
        p.drawRect(QRectF(-5.5 * u, -4 * u, 11 * u, 8 * u));
        for (int k = -1; k <= 1; ++k) {
            p.drawLine(QPointF(k * 3.2 * u, -2.5 * u), QPointF(k * 3.2 * u, 2.5 * u));
            p.drawLine(QPointF(k * 3.2 * u - 1.2 * u, -0.9 * u),
                       QPointF(k * 3.2 * u + 1.2 * u, -0.9 * u));
        }
        break;
    }
}

} // namespace art
