// The 3D map sheets: ground and water with their side faces, standing trees and houses, fields,
// lines, fords, bridges, stream and creek pieces, hexside obstacles, cut faces, shore pieces and
// trenches. Cells at the 50 scale are drawn from level 3's hex, at 100 from level 4's.

#include "tools/art/Art.h"
#include "tools/art/Features.h"
#include "tools/art/Lines.h"
#include "tools/art/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace art {

namespace {

constexpr double Pi = std::numbers::pi;

using Sheet = MapSheet;

std::uint64_t CellSeed(const Sheet &s, const char *what, std::size_t cell)
{
    // Here the caller names the seed, unlike the 2D sheets, which take it from the file name. Two
    // kinds of drawing given the same word would get the same random numbers in cells of the same
    // number.
    return Seed(what, static_cast<int>(cell), s._season == Season::Winter ? 1 : 0);
}

// A value given at the 100 scale, at the sheet's scale.
int R(const Sheet &s, int v)
{
    return ScaleValue(v, s._scale, Reference3DScale);
}

// A painter on a cell with its origin at a point of the cell.
class At
{
public:
    At(QImage &sheet, const ArtRect &rect, QPointF origin)
        : _painter(&sheet)
    {
        _painter.setRenderHint(QPainter::Antialiasing, true);
        // The clip is set before the translation, so its rectangle counts in pixels of the sheet.
        // In the other order the clip would move along with the origin and cut the wrong area.
        _painter.setClipRect(rect._x, rect._y, rect._w, rect._h);
        _painter.translate(rect._x + origin.x(), rect._y + origin.y());
    }
    // The painter stays active on the sheet as long as the At object lives. Callers therefore
    // close its block before they change the sheet's pixels by other means.
    QPainter &P() { return _painter; }

private:
    QPainter _painter;
};

// ---------------------------------------------------------------------------------------------
// Ground and water

// The side face under a hex: earth in bands, darker toward the bottom.
QColor CliffColour(const Palette &pal, double depth, double x, std::uint64_t seed)
{
    // The noise is stretched three times as far across as down, which makes it lie in flat bands.
    const double band = Noise(x / 9.0, depth / 3.0, seed);
    // The share of dark earth grows from 0.3 at the top edge to 0.6 at a depth of 30 pixels and
    // stays there: depth 15 gives 0.45.
    QColor c = Mix(pal._cliff, pal._earth_dark, 0.3 + 0.3 * std::min(1.0, depth / 30.0));
    return Scale(c, 1 + 0.08 * band);
}

// Which pixels of a w x h ground or water cell are its top face and which its side face, and
// how far below the face each side pixel lies: the same for every cell of a sheet.
struct PrismShape
{
    PrismShape(int level, int w, int h)
        : _w(w)
        , _h(h)
        , _kind(static_cast<std::size_t>(w * h), 0)
    {
        // The face belongs to a cell just one row height tall, while the prism fills the whole
        // cell. The two tests below therefore pass different heights, and the face is asked for
        // only in the first rh rows.
        const int rh = GeometryOfLevel(level)._row_height;
        for (int i = 0; i < w; ++i) {
            // Each column is walked from top to bottom, and below counts the side pixels since the
            // last face pixel; -1 means that no face has been met yet.
            int below = -1;
            for (int j = 0; j < h; ++j) {
                const std::size_t k = static_cast<std::size_t>(j * w + i);
                if (j < rh && InsideHexCell(HexCellShape::Face, level, w, rh, i, j)) {
                    _kind[k] = 1;
                    below = 0;
                } else if (InsideHexCell(HexCellShape::Prism, level, w, h, i, j)) {
                    // If a column's face ends at row 40, row 41 gets 2, row 42 gets 3 and so on.
                    // Prism pixels with no face above them get 2 as well, without counting, so
                    // they are coloured like the top edge of the side.
                    _kind[k] = 2 + std::max(0, below);
                    if (below >= 0) ++below;
                }
            }
        }
    }
    // 0 outside, 1 the top face, 2 + d the side face d pixels below the face.
    int Kind(int i, int j) const { return _kind[static_cast<std::size_t>(j * _w + i)]; }

    int _w;
    int _h;
    std::vector<int> _kind;
};

void Prism(QImage &image, const ArtRect &r, const PrismShape &shape, const Sheet &s,
           const QImage &face, bool water)
{
    for (int j = 0; j < r._h; ++j)
        for (int i = 0; i < r._w; ++i) {
            // The shape is indexed with this cell's pixels, so the cell must not be larger than
            // the one the shape was built for. Pixels of kind 0 are left as they are in the sheet.
            const int kind = shape.Kind(i, j);
            if (kind == 0) continue;
            QRgb c;
            if (kind == 1) {
                // The face image is only one row height tall. Reading it here stays within its
                // bounds because kind 1 occurs just in those rows. Setting the top byte makes the
                // pixel opaque.
                c = face.pixel(i, j) | 0xFF000000u;
            } else if (water) {
                // The side of a water hex has one flat colour, with neither bands nor a bright
                // edge.
                c = Mix(s._palette._water_dark, s._palette._bank_dark, 0.3).rgb();
            } else {
                const int depth = kind - 2;
                QColor cliff = CliffColour(s._palette, depth, i, Seed("cliff"));
                // The face's front edge catches the light.
                if (depth <= 1) cliff = Scale(cliff, 1.2);
                c = cliff.rgb();
            }
            image.setPixel(r._x + i, r._y + j, c);
        }
}

QImage Ground(const ArtFile &file)
{
    Sheet s(file);
    const int rh = GeometryOfLevel(file._level)._row_height;
    // Working out the shape tests each pixel against the hex, so it is done once from cell 0 and
    // shared. Cell 0 must be a real cell, and the prism cells must have its size.
    const PrismShape shape(file._level, file._cells[0]._rect._w, file._cells[0]._rect._h);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtCell &cell = file._cells[n];
        const ArtRect &r = cell._rect;
        if (r._w == 0) continue;
        const int row = static_cast<int>(n) / TerrainVariants;
        const int variant = static_cast<int>(n) % TerrainVariants;
        // Mark cells have just the height of a face and no side, so they are dealt with before the
        // prism is built. Pixels between the dark ones stay untouched.
        if (cell._shape == HexCellShape::Face) {
            // The highlight mark: a checkerboard over the top face, the same in every cell.
            for (int j = 0; j < r._h; ++j)
                for (int i = 0; i < r._w; ++i)
                    if ((i + j) % 2 == 0 &&
                        InsideMarkCell(HexCellShape::Face, file._level, r._w, r._h, i, j))
                        s._image.setPixel(r._x + i, r._y + j, qRgb(24, 24, 34));
            continue;
        }
        // The face's texture comes from the 2D ground of twice the row, so both views agree.
        QImage face = NewSheet(r._w, rh);
        const QPointF centre(r._w / 2, rh / 2);
        // A shading row here stands for two rows of the 2D sheet, held at 27: row 5 gives 10, and
        // row 14 gives 27 instead of 28. The rows after the shading rows lie on ground of shade 8.
        const double shade = row < Ground3DShadingRows ? std::min(2 * row, 27) : 8;
        PaintGround(face, {0, 0, r._w, rh}, centre, s._hex, s._season, shade,
                    Seed("ground", variant, s._season == Season::Winter ? 1 : 0));
        if (row == Ground3DLastRow) {
            // Blocked: crags.
            for (int j = 0; j < rh; ++j)
                for (int i = 0; i < r._w; ++i) {
                    // The noise is stretched more across than down, which suits ground seen at a
                    // slant. It replaces all the ground just painted on the face, and as neither
                    // seed nor position depends on the variant, the cells of this row share one
                    // pattern.
                    const double crag = Fractal(i / (3.0 * s._hex.Unit()),
                                                j / (2.0 * s._hex.Unit()), Seed("crag"), 3);
                    face.setPixel(
                        i, j, Mix(s._palette._rock_dark, s._palette._rock, 0.5 + 0.6 * crag).rgb());
                }
        } else if (row == Ground3DMarshRow || row == Ground3DRoughRow) {
            // Marsh and rough marks are painted on the face image, not on the sheet, so that Prism
            // cuts them to the hex together with the ground. The painter ends with this block,
            // before Prism reads the image.
            QPainter p(&face);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(centre);
            Rng rng(CellSeed(s, "overlay", n));
            if (row == Ground3DMarshRow)
                PaintMarsh(p, s._hex, s._palette, rng);
            else
                PaintRough(p, s._hex, s._palette, rng);
        }
        Prism(s._image, r, shape, s, face, false);
    }
    return s.Done();
}

QImage Water(const ArtFile &file)
{
    Sheet s(file);
    const int rh = GeometryOfLevel(file._level)._row_height;
    const PrismShape shape(file._level, file._cells[0]._rect._w, file._cells[0]._rect._h);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtRect &r = file._cells[n]._rect;
        QImage face = NewSheet(r._w, rh);
        // The water takes its seed from the cell number, so cells differ from each other. It fills
        // a plain rectangle; the shape trims it to the hex in Prism.
        PaintWater(face, {0, 0, r._w, rh}, QPointF(r._w / 2, rh / 2), s._hex, s._season,
                   CellSeed(s, "water", n));
        Prism(s._image, r, shape, s, face, true);
    }
    return s.Done();
}

// ---------------------------------------------------------------------------------------------
// Trees and houses standing on the ground

// A tree standing on a point of the ground: trunk, crown and shadow; winter trees are bare or
// snowy firs.
void StandingTree(QPainter &p, QPointF base, double u, const Palette &pal, Rng &rng, double size)
{
    // Heights are subtracted, since y grows downward. At size 1 the trunk ends 2.34u above the
    // base and the crown is centred at 3.22u with a half height of 2.3u. The crown thus starts at
    // 0.92u and hides the top of the trunk, which is why the trunk is drawn first.
    const double h = 5.2 * u * size;
    const double rx = 1.9 * u * size;
    const double ry = 2.3 * u * size;
    p.setPen(Qt::NoPen);
    p.setBrush(Mix(pal._tree_dark, GroundColour(pal._season, 8), 0.5));
    p.drawEllipse(base + QPointF(0.9 * u * size, 0), rx * 1.1, 0.7 * u * size);
    p.setPen(QPen(pal._trunk, std::max(1.0, 0.5 * u * size)));
    p.drawLine(base, base - QPointF(0, h * 0.45));
    const QPointF crown = base - QPointF(0, h * 0.62);
    const bool winter = pal._season == Season::Winter;
    // In summer the test stops at winter and takes no random number. The number of draws per tree
    // thus depends on the season and on the kind of tree, and any added draw changes the look of
    // the trees that follow.
    if (winter && rng.Uniform() < 0.6) {
        // Bare: branches fanning up.
        p.setPen(QPen(pal._tree_dark, std::max(0.8, 0.28 * u * size)));
        for (int k = 0; k < 6; ++k) {
            // An angle of -Pi / 2 points straight up; 0.9 radians to either side spreads the
            // branches over a fan of about 100 degrees.
            const double a = -Pi / 2 + rng.Uniform(-0.9, 0.9);
            const QPointF from = base - QPointF(0, h * rng.Uniform(0.3, 0.55));
            p.drawLine(from, from + QPointF(std::cos(a), std::sin(a)) * ry * 1.2);
        }
        return;
    }
    if (winter) {
        // A fir with snow on its tiers.
        QPolygonF fir({crown + QPointF(0, -ry * 1.4), crown + QPointF(rx * 1.1, ry * 1.0),
                       crown + QPointF(-rx * 1.1, ry * 1.0)});
        p.setPen(QPen(pal._tree_dark, std::max(0.6, 0.15 * u * size)));
        p.setBrush(pal._conifer);
        p.drawPolygon(fir);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 244, 248));
        p.drawEllipse(crown + QPointF(-rx * 0.2, -ry * 0.4), rx * 0.3, ry * 0.15);
        return;
    }
    const QColor base_colour = Mix(pal._tree, pal._tree_light, rng.Uniform(0, 0.3));
    // The gradient's light centre lies up and to the left of the crown's middle, which agrees with
    // the shadow lying to the right of the base.
    QRadialGradient g(crown - QPointF(rx * 0.4, ry * 0.45), rx * 1.8);
    g.setColorAt(0, Mix(base_colour, pal._tree_light, 0.6));
    g.setColorAt(0.5, base_colour);
    g.setColorAt(1, pal._tree_dark);
    p.setPen(QPen(pal._tree_dark, std::max(0.6, 0.15 * u * size)));
    p.setBrush(g);
    p.drawEllipse(crown, rx, ry);
}

bool RectClear(const QImage *mask, const QRectF &rect)
{
    if (mask == nullptr) return true;
    // Both edges are included: a rectangle from x 3.2 to 5.9 tests columns 3, 4 and 5. Parts
    // outside the mask count as clear, so a tree or house near the cell's edge is not refused for
    // that. A single pixel that is not fully transparent is enough to refuse the place.
    for (int y = static_cast<int>(std::floor(rect.top())); y <= static_cast<int>(rect.bottom());
         ++y)
        for (int x = static_cast<int>(std::floor(rect.left())); x <= static_cast<int>(rect.right());
             ++x)
            if (x >= 0 && y >= 0 && x < mask->width() && y < mask->height() &&
                qAlpha(mask->pixel(x, y)) != 0)
                return false;
    return true;
}

// Trees over the face of a hex whose centre is the painter's origin; with a mask (in cell
// pixels, the origin at `origin`) a tree stands only where no line can pass.
void StandingWood(QPainter &p, const Hex &hex, const Palette &pal, Rng &rng, bool orchard,
                  int variant, const QImage *mask, QPointF origin)
{
    const double u = hex.Unit();
    // Places are gathered first and drawn later, because the trees must be painted in order of
    // depth. The mask is not consulted yet: it removes trees from the pattern afterwards but does
    // not move the others.
    std::vector<std::pair<QPointF, double>> trees;
    if (orchard) {
        static constexpr double Shifts[] = {0, 0.5, 0.25, 0.75, 0.1, 0.6};
        const double step = 5.0 * u;
        int row = 0;
        for (double y = -hex._h; y <= hex._h; y += step * 0.5, ++row)
            for (double x = -hex._w; x <= hex._w; x += step) {
                // Rows lie 2.5u apart and alternate by half a step, and the variant shifts the
                // whole grid sideways. Variant 2 in an odd row is moved by (0.25 + 0.5) * 5u =
                // 3.75u.
                const QPointF at(x + (Shifts[variant % 6] + 0.5 * (row % 2)) * step, y);
                if (InsideHex(hex, at, 0.86)) trees.push_back({at, 0.7});
            }
    } else {
        const double spacing = 3.9 * u;
        int row = 0;
        // Rows are 1.56u apart against 3.9u between trees in a row, as ground seen at a slant
        // looks shorter in depth. Odd rows start half a spacing further on, and the random shift
        // hides what is left of the grid.
        for (double y = -hex._h; y <= hex._h; y += spacing * 0.4, ++row)
            for (double x = -hex._w + (row % 2) * spacing / 2; x <= hex._w; x += spacing) {
                const QPointF at(x + rng.Uniform(-0.8, 0.8) * u, y + rng.Uniform(-0.4, 0.4) * u);
                if (InsideHex(hex, at, 0.94)) trees.push_back({at, rng.Uniform(0.85, 1.15)});
            }
    }
    // Trees lower on the sheet are nearer to the viewer and have to cover those behind them. The
    // stable sort keeps trees of equal y, as whole orchard rows have, in the order they were
    // found, so the result repeats exactly.
    std::stable_sort(trees.begin(), trees.end(),
                     [](const auto &a, const auto &b) { return a.first.y() < b.first.y(); });
    for (const auto &[at, size] : trees) {
        // A tree may stand beside a line; what of its crown hangs over one is cut away after.
        const QPointF base = at + origin;
        if (!RectClear(mask, QRectF(base.x() - 1.2 * u * size, base.y() - 2.0 * u * size,
                                    2.4 * u * size, 2.4 * u * size)))
            continue;
        // The palette is copied so that the orchard's leaf colour does not change the sheet's own.
        // It shows in summer crowns; the winter trees do not use this colour.
        Palette tree_palette = pal;
        if (orchard) tree_palette._tree = pal._orchard;
        StandingTree(p, at, u, tree_palette, rng, size);
    }
}

// A house standing with its front on a point of the ground: walls, gable roof, maybe a church.
void StandingHouse(QPainter &p, QPointF base, double u, const Palette &pal, double length,
                   bool church, bool slate)
{
    // The base is the middle of the front wall's foot. The wall rises 1.9u and the ridge lies
    // another 0.6u + 1.4u higher, 3.9u in all, which HouseBounds covers with 4.0u for a plain
    // house. Changes to these sizes have to be carried over there.
    const double wall = 1.9 * u;
    const double depth = 1.2 * u;
    const double roof = 1.4 * u;
    const QRectF front(base.x() - length / 2, base.y() - wall, length, wall);
    const QColor roof_colour = church ? pal._church : (slate ? QColor(104, 104, 116) : pal._roof);
    const double line = std::max(0.6, 0.22 * u);
    p.setPen(QPen(pal._roof_dark, line));
    // Shadow, front wall, the roof's slope toward us, the gable end on the right.
    p.setBrush(Mix(pal._tree_dark, GroundColour(pal._season, 8), 0.5));
    p.drawEllipse(QPointF(base.x() + 0.8 * u, base.y()), length * 0.55, 0.6 * u);
    p.setBrush(pal._wall);
    p.drawRect(front);
    p.setBrush(Scale(pal._wall, 0.8));
    // The five points go round the gable end: the front corner from top to bottom, the far corner
    // from bottom to top, then the ridge above the middle. The roof drawn next uses the same ridge
    // point, so the two join.
    p.drawPolygon(QPolygonF({front.topRight(), front.bottomRight(),
                             front.bottomRight() + QPointF(depth, -depth),
                             front.topRight() + QPointF(depth, -depth),
                             front.topRight() + QPointF(depth / 2, -depth / 2 - roof)}));
    p.setBrush(roof_colour);
    p.drawPolygon(QPolygonF({front.topLeft() + QPointF(-0.3 * u, 0.2 * u),
                             front.topRight() + QPointF(0.3 * u, 0.2 * u),
                             front.topRight() + QPointF(depth / 2, -depth / 2 - roof),
                             front.topLeft() + QPointF(depth / 2, -depth / 2 - roof)}));
    // Windows.
    p.setPen(Qt::NoPen);
    p.setBrush(Scale(pal._roof_dark, 0.8));
    // Windows are 0.6u wide, and the limit keeps the last one at least 0.2u from the right corner.
    // A front of 3.2u gets one at 0.9u, as the next at 2.5u would be past the limit of 2.4u.
    for (double x = front.left() + 0.9 * u; x < front.right() - 0.8 * u; x += 1.6 * u)
        p.drawRect(QRectF(x, front.top() + 0.7 * u, 0.6 * u, 0.7 * u));
    if (church) {
        const QPointF tower = front.topLeft() + QPointF(0.6 * u, 0);
        p.setPen(QPen(pal._roof_dark, line));
        p.setBrush(pal._church);
        // The tower stands at the left end of the front and reaches from 4.2u above the eaves down
        // to the ground, hence the wall height added. It comes last and covers the roof and any
        // window behind it.
        p.drawRect(QRectF(tower.x() - 1.0 * u, tower.y() - 4.2 * u, 2.0 * u, 4.2 * u + wall));
        p.setBrush(Scale(pal._church, 0.7));
        p.drawPolygon(
            QPolygonF({tower + QPointF(-1.2 * u, -4.2 * u), tower + QPointF(1.2 * u, -4.2 * u),
                       tower + QPointF(0, -7.8 * u)}));
        p.setPen(QPen(pal._ink, line));
        p.drawLine(tower + QPointF(0, -7.8 * u), tower + QPointF(0, -9.0 * u));
        p.drawLine(tower + QPointF(-0.5 * u, -8.5 * u), tower + QPointF(0.5 * u, -8.5 * u));
    }
}

QRectF HouseBounds(QPointF base, double u, double length, bool church)
{
    const double top = church ? 9.2 * u : 4.0 * u;
    // The box includes what sticks out from the front: on the right the 1.2u of the gable end, on
    // the left the roof's overhang, and 0.8u below the base for the shadow, whose half height is
    // 0.6u. It counts in the same pixels as the base it is given.
    return {base.x() - length / 2 - 0.6 * u, base.y() - top, length + 2.2 * u, top + 0.8 * u};
}

void StandingTown(QPainter &p, const Hex &hex, const Palette &pal, Rng &rng, int variant, int open,
                  const QImage *mask, QPointF origin)
{
    const double u = hex.Unit();
    // The yards and lanes of the town on the hex's face, kept in from its sides (where streams,
    // fences and walls run), so that the town reads as one place among the fields.
    {
        QPolygonF lot;
        for (const QPointF &corner : hex.Outline())
            lot << corner * 0.86;
        p.setPen(Qt::NoPen);
        p.setBrush(Mix(pal._lot, GroundColour(pal._season, 8), 0.25));
        p.drawPolygon(lot);
    }
    struct House
    {
        QPointF _base;
        double _length;
        bool _church;
        bool _slate;
        double _unit; // a cottage is drawn smaller
    };
    std::vector<House> houses;
    // Towns of an even variant get one church. With an odd variant church_done starts as true, so
    // no place is tried for one.
    const bool church_wanted = variant % 2 == 0;
    bool church_done = !church_wanted;
    for (double y = -hex._h * 0.9; y <= hex._h * 0.95; y += 1.5 * u)
        for (double x = -hex._w; x <= hex._w; x += 1.0 * u) {
            const QPointF at(x + rng.Uniform(-0.3, 0.3) * u, y);
            if (!InsideHex(hex, at, 0.84)) continue;
            const bool church =
                !church_done && std::abs(at.x()) < hex._w * 0.4 && std::abs(at.y()) < hex._h * 0.5;
            const double share = rng.Uniform(2.6, 3.8);
            // Where a house would stand over the room of a line, a smaller one may fit.
            for (double scale : {1.0, 0.8, 0.64, 0.5}) {
                // A church is not made smaller. Where it does not fit, the place stays empty, and
                // the next place near the centre is tried for the church again; ordinary houses
                // are not set in that middle part until the church stands.
                if (church && scale < 1.0) break;
                const double su = u * scale;
                const double length = church ? 4.2 * su : share * su;
                // Only a clash with the room of a line leads on to the next smaller size. A share
                // of 3.0 is tried as 3.0u, 2.4u, 1.92u and 1.5u long.
                if (!RectClear(mask, HouseBounds(at + origin, su, length, church))) continue;
                bool apart = true;
                for (const House &h : houses)
                    if (std::abs(h._base.y() - at.y()) < 1.2 * u &&
                        std::abs(h._base.x() - at.x()) < (h._length + length) / 2 + 0.5 * u)
                        apart = false;
                // Rows are 1.5u apart and the test looks 1.2u up and down, so houses compete just
                // within their own row. Two houses of 3u need more than 3.5u between their middles
                // to clear the gap. A clash with a neighbour gives the place up instead of trying
                // a smaller house.
                if (!apart) break;
                houses.push_back({at, length, church, rng.Uniform() < 0.25, su});
                church_done = church_done || church;
                break;
            }
        }
    (void)open;
    std::stable_sort(houses.begin(), houses.end(),
                     [](const House &a, const House &b) { return a._base.y() < b._base.y(); });
    // Slate roofs are drawn by lot in both seasons but shown in summer only. The lot is still
    // taken in winter, so the season does not alter how many random numbers a house uses.
    for (const House &h : houses)
        StandingHouse(p, h._base, h._unit, pal, h._length, h._church,
                      h._slate && pal._season == Season::Summer);
}

QImage Trees(const ArtFile &file)
{
    Sheet s(file);
    const int lift = GroundLift3D(file._level);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtRect &r = file._cells[n]._rect;
        const int row = static_cast<int>(n) / TerrainVariants;
        const int column = static_cast<int>(n) % TerrainVariants;
        const bool road = row >= Trees3DForestRoadRow;
        const bool orchard = row == Trees3DOrchardRow || row == Trees3DOrchardRoadRow;
        // Plain woods are drawn raised by the lift, road cells at the hex centre.
        const QPointF origin(r._w / 2, r._h / 2 + (road ? 0 : lift));
        int open = 0;
        // The same tables serve the 2D road cells, counted from the first forest road row. The
        // factor 6 must agree with TerrainVariants, by which row and column were split.
        if (row >= Trees3DForestRoadRow && row < Trees3DOrchardRoadRow)
            open =
                ForestRoadOpen[static_cast<std::size_t>((row - Trees3DForestRoadRow) * 6 + column)];
        else if (row == Trees3DOrchardRoadRow)
            open = OrchardRoadOpen[static_cast<std::size_t>(column)];
        // The mask is made with the same origin as the painter, so both speak of the same pixels.
        // Without open sides no mask is made, and the wood is given a null pointer, for which
        // RectClear accepts each place.
        const QImage mask =
            open != 0 ? ClearanceMask(file._level, open, r._w, r._h, origin) : QImage();
        Rng rng(CellSeed(s, orchard ? "orchard3" : "forest3", n));
        {
            At a(s._image, r, origin);
            StandingWood(a.P(), s._hex, s._palette, rng, orchard, column,
                         open != 0 ? &mask : nullptr, origin);
        }
        // StandingWood tests just the foot of a tree, from 2.0u above the base to 0.4u below it at
        // size 1. Crowns reach higher and may hang into a line's room; this step removes those
        // parts.
        if (open != 0) ClearMasked(s._image, r, mask);
    }
    return s.Done();
}

QImage Features(const ArtFile &file)
{
    Sheet s(file);
    const int lift = GroundLift3D(file._level);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtRect &r = file._cells[n]._rect;
        const int row = static_cast<int>(n) / TerrainVariants;
        const int column = static_cast<int>(n) % TerrainVariants;
        // Fields and towns stand raised by the lift: the hex centre lies that far below the
        // cell's centre.
        const QPointF origin(r._w / 2, r._h / 2 + lift);
        Rng rng(CellSeed(s, "features3", n));
        if (row == Features3DLabelRow) {
            // A label symbol belongs to no spot on the ground, so it sits in the middle of the
            // cell without the lift.
            At a(s._image, r, QPointF(r._w / 2, r._h / 2));
            PaintLabelSymbol(a.P(), FirstLabelSymbolKind + column, s._hex.Unit() * 0.9, s._palette);
            continue;
        }
        if (row == Features3DFieldRow) {
            At a(s._image, r, origin);
            QPainterPath clip;
            clip.addPolygon(s._hex.Outline());
            // The clip to the hex is intersected with the one set by At. Replacing that one
            // instead would let the field spill into neighbouring cells wherever the lowered hex
            // reaches past the cell.
            a.P().setClipPath(clip, Qt::IntersectClip);
            PaintField(a.P(), s._hex, s._palette, column, rng);
            continue;
        }
        // What is neither a label nor a field is taken as a town and numbered from the first town
        // cell. That number reads the table of open sides and also serves as the variant, so the
        // even town cells have a church.
        const int cell = static_cast<int>(n) - Features3DTownRow * TerrainVariants;
        const int open = TownRoadOpen[static_cast<std::size_t>(cell)];
        const QImage mask = ClearanceMask(file._level, open, r._w, r._h, origin);
        {
            At a(s._image, r, origin);
            StandingTown(a.P(), s._hex, s._palette, rng, cell, open, &mask, origin);
        }
        // The houses keep the extra pixel of the mask; the yards give way to the lines' room.
        ClearMasked(s._image, r,
                    ClearanceMask(file._level, open, r._w, r._h, origin, false, false));
    }
    return s.Done();
}

// ---------------------------------------------------------------------------------------------
// Lines, fords, bridges

QImage Fords(const ArtFile &file)
{
    Sheet s(file);
    const double u = s._hex.Unit();
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        CellPainter cp(s._image, file._cells[n]._rect);
        QPainter &p = cp.P();
        // Stepping stones across the shallows, along the way toward the side.
        const QPointF end = s._hex.SpokeEnd(static_cast<int>(n));
        const QPointF along = end / std::hypot(end.x(), end.y());
        // The ford is limited by the cell, counting its height twice because the cells are seen at
        // a slant: 60 by 20 pixels gives min(60, 40) * 0.42 = 16.8 to either side of the middle.
        const double half = std::min(file._cells[n]._rect._w, file._cells[n]._rect._h * 2) * 0.42;
        QPen shallows(s._palette._water_light, 4.0 * u);
        shallows.setCapStyle(Qt::RoundCap);
        p.setPen(shallows);
        p.drawLine(-along * half, along * half);
        p.setPen(QPen(s._palette._rock_dark, std::max(0.6, 0.3 * u)));
        p.setBrush(s._palette._ford);
        // The stones are 2u wide and 2.4u apart, so 0.4u of water shows between them where the way
        // runs level. The ellipses are not turned with the way: they lie flat on the water in all
        // directions.
        for (double t = -half + 1.5 * u; t < half; t += 2.4 * u)
            p.drawEllipse(along * t, 1.0 * u, 0.55 * u);
    }
    return s.Done();
}

void Deck(QPainter &p, QPointF a, QPointF b, double width, double rise, const QColor &deck,
          const Palette &pal, bool broken)
{
    const QPointF along = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
    // The halving makes width the full width of the deck: with 2.6u the edges lie 1.3u to either
    // side of the middle line. The two ends must differ, as the line above divides by their
    // distance.
    const QPointF across(-along.y() * 0.5, along.x() * 0.5);
    const QPointF up(0, -rise);
    auto span = [&](QPointF from, QPointF to) {
        // Piers, then the deck, then its railing.
        p.setPen(QPen(pal._ink, std::max(0.8, width * 0.12)));
        p.setBrush(Scale(deck, 0.6));
        // A pier starts at the height of the deck and is exactly rise tall, so it ends on the
        // ground point it was given. The deck is painted later and hides its top.
        p.drawRect(QRectF(from + up - QPointF(width * 0.12, 0), QSizeF(width * 0.24, rise)));
        p.drawRect(QRectF(to + up - QPointF(width * 0.12, 0), QSizeF(width * 0.24, rise)));
        QPolygonF top({from + up + across * width, to + up + across * width,
                       to + up - across * width, from + up - across * width});
        p.setBrush(deck);
        p.drawPolygon(top);
        p.setPen(QPen(Scale(deck, 0.5), std::max(0.8, width * 0.12)));
        // The railing runs above the edge on the minus side of across, lifted by 0.3 of the width.
        // That side follows from the order of a and b, so swapping them moves the railing to the
        // other edge.
        p.drawLine(from + up - across * width - QPointF(0, width * 0.3),
                   to + up - across * width - QPointF(0, width * 0.3));
    };
    if (!broken) {
        span(a, b);
        return;
    }
    // The parts cover 38 per cent from either end and leave 24 per cent open. Both get piers at
    // their broken ends too.
    span(a, a + (b - a) * 0.38);
    span(b + (a - b) * 0.38, b);
}

QImage Bridges(const ArtFile &file)
{
    Sheet s(file);
    const double u = s._hex.Unit();
    static constexpr int Sides[] = {0, 1, 5}; // Up, Up-Right, Up-Left
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtRect &r = file._cells[n]._rect;
        // The table has three entries, so the sheet may have no more than three cells.
        const int d = Sides[n];
        // The cell is drawn at the hex centre moved up (and aside): find the side's middle in it.
        const QPointF offset = d == 0   ? QPointF(0, -R(s, 12) * 1.0)
                               : d == 1 ? QPointF(R(s, 31), -R(s, 6))
                                        : QPointF(-R(s, 31), -R(s, 6));
        // The offset tells where the cell's centre lies from the hex centre, so it is subtracted
        // to get from one to the other. For Up at the 100 scale, a side whose middle is 30 above
        // the hex centre is drawn 30 - 12 = 18 above the cell's centre.
        const QPointF side = (s._hex.SideStart(d) + s._hex.SideEnd(d)) / 2 - offset;
        const QPointF end = s._hex.SpokeEnd(d);
        const QPointF along = end / std::hypot(end.x(), end.y());
        At a(s._image, r, QPointF(r._w / 2, r._h / 2));
        const double half = 4.0 * u;
        Deck(a.P(), side - along * half, side + along * half, 2.6 * u, 1.2 * u,
             QColor(150, 112, 72), s._palette, false);
    }
    return s.Done();
}

QImage Bridge(const ArtFile &file)
{
    Sheet s(file);
    const double u = s._hex.Unit();
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        // The first three cells are the three axes whole, the cells from 3 on the same axes
        // broken. The deck runs from one spoke end to the opposite one, across the entire hex.
        const int axis = static_cast<int>(n) % 3;
        CellPainter cp(s._image, file._cells[n]._rect);
        Deck(cp.P(), s._hex.SpokeEnd(axis + 3), s._hex.SpokeEnd(axis), 3.2 * u, 2.0 * u,
             QColor(150, 112, 72), s._palette, n >= 3);
    }
    return s.Done();
}

// ---------------------------------------------------------------------------------------------
// Streams and creeks, obstacles, cut faces, shores, trenches

// The sides (direction indexes) whose water a stream piece carries, with how far it runs on past
// its corners: the pieces of one side differ in whether the water turns on into the next hex.
struct PieceWater
{
    // Side 0 is the Up side, and the two half flags below have an effect on that side alone:
    // Streams ignores them for the others in the list.
    std::vector<int> _sides;
    bool _up_left_half = false;  // only the left half of the Up side
    bool _up_right_half = false; // only the right half
    bool _continues = true;
};

// The number is the index into StreamPieces3D, not the cell, so reordering that table means
// renumbering these cases. Each result names at least one side, on which the distance search in
// Streams relies.
PieceWater WaterOfPiece(int piece)
{
    switch (piece) {
    case 25:
        return {{4}, false, false, true};
    case 20:
        return {{4}, false, false, false};
    case 11:
        return {{5}, false, false, true};
    case 2:
        return {{5}, false, false, false};
    case 24:
        return {{1}, false, false, true};
    case 15:
        return {{1}, false, false, false};
    case 12:
        return {{2}, false, false, true};
    case 7:
        return {{2}, false, false, false};
    case 16:
    case 23:
    case 19:
        // Three pieces share these sides, and the last value sets them apart: 16 stops at the
        // corners, while 23 and 19 run on. The grouped cases below work the same way.
        return {{0, 5}, true, false, piece != 16};
    case 17:
    case 22:
    case 14:
        return {{5}, false, false, piece == 17};
    case 18:
    case 21:
    case 13:
        return {{0}, true, false, piece != 13};
    case 3:
    case 10:
    case 6:
        return {{0, 1}, false, true, piece != 3};
    case 4:
    case 9:
    case 1:
        return {{1}, false, false, piece == 4};
    default:
        return {{0}, false, true, piece != 0}; // 5, 8, 0
    }
}

QImage Streams(const ArtFile &file, bool stream)
{
    Sheet s(file);
    const double u = s._hex.Unit();
    // This is the distance from the middle line to the bank, so the water is twice as wide. It
    // follows LineUnit, while the wobble and the dark rim follow Unit.
    const double width = (stream ? 2.2 : 1.4) * s._hex.LineUnit();
    for (std::size_t piece = 0; piece < StreamPieces3D.size(); ++piece) {
        const StreamPiece &sp = StreamPieces3D[piece];
        // The loop runs over pieces, and each one names its cell. The sheet must therefore contain
        // all the cells that the table mentions.
        const ArtRect &r = file._cells[static_cast<std::size_t>(sp._cell)]._rect;
        const QPointF corner(ScaledOffset(sp._dx, file._level) - r._w / 2,
                             ScaledOffset(sp._dy, file._level) - r._h / 2);
        const PieceWater water = WaterOfPiece(static_cast<int>(piece));
        std::vector<std::pair<QPointF, QPointF>> runs;
        for (int d : water._sides) {
            QPointF a = s._hex.SideStart(d);
            QPointF b = s._hex.SideEnd(d);
            // Halving comes before the extension, so the extension is a quarter of the half. A
            // side from 0 to 40 is first cut to 0 to 20 and then runs from -5 to 25, a little past
            // the side's middle.
            if (d == 0 && water._up_left_half) b = (a + b) / 2;
            if (d == 0 && water._up_right_half) a = (a + b) / 2;
            if (water._continues) {
                const QPointF ext = (b - a) * 0.25;
                a -= ext;
                b += ext;
            }
            runs.push_back({a, b});
        }
        for (int j = 0; j < r._h; ++j)
            for (int i = 0; i < r._w; ++i) {
                const QPointF at = corner + QPointF(i + 0.5, j + 0.5);
                double nearest = 1e9;
                // Taking the nearest of the runs merges two sides into one body of water with a
                // round bend at their corner, without a dark rim between them.
                for (const auto &[a, b] : runs)
                    nearest = std::min(nearest, SegmentDistance(at, a, b));
                // The noise is read by position from the hex centre and with a fixed seed. Pieces
                // that meet get the same bank there, without a step at the cell's edge.
                const double edge = width + 0.4 * u * Noise(at.x() / (3 * u), at.y() / (3 * u), 7);
                if (nearest > edge) continue;
                const QColor c =
                    nearest > edge - 0.6 * u ? s._palette._water_dark : s._palette._water;
                s._image.setPixel(r._x + i, r._y + j, c.rgb());
            }
    }
    return s.Done();
}

QImage Blocked(const ArtFile &file)
{
    Sheet s(file);
    const double u = s._hex.Unit();
    // The ends below are written for the 100 scale, and any other scale takes half of them: the
    // first one, (-19, 19) to (18, -13), becomes (-9.5, 9.5) to (9, -6.5).
    const double k = s._scale == 100 ? 1.0 : 0.5;
    // The side's two ends in each column, from the cell centre (at the 100 scale).
    const std::array<std::pair<QPointF, QPointF>, 3> ends = {{
        {QPointF(-19, 19), QPointF(18, -13)},
        {QPointF(-37, 0), QPointF(37, 0)},
        {QPointF(-18, -13), QPointF(19, 19)},
    }};
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const int row = static_cast<int>(n) / 3;
        const int column = static_cast<int>(n) % 3;
        CellPainter cp(s._image, file._cells[n]._rect);
        QPainter &p = cp.P();
        const QPointF a = ends[static_cast<std::size_t>(column)].first * k;
        const QPointF b = ends[static_cast<std::size_t>(column)].second * k;
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const QPointF along = (b - a) / length;
        if (row == Blocked3DFenceRow) {
            // Posts and two rails.
            p.setPen(QPen(s._palette._trunk, std::max(1.0, 0.5 * u)));
            // Posts start at the left end and stand 2.6u apart, so the last one may fall short of
            // the right end. The rails below still run the full length.
            for (double t = 0; t <= length; t += 2.6 * u) {
                const QPointF at = a + along * t;
                p.drawLine(at, at - QPointF(0, 3.2 * u));
            }
            for (double h : {1.2, 2.6})
                p.drawLine(a - QPointF(0, h * u), b - QPointF(0, h * u));
        } else if (row == Blocked3DStoneRow) {
            for (double t = 0; t <= length; t += 1.4 * u) {
                const QPointF at = a + along * t;
                for (int layer = 0; layer < 2; ++layer) {
                    p.setPen(QPen(s._palette._rock_dark, std::max(0.6, 0.25 * u)));
                    p.setBrush(layer == 0 ? s._palette._rock : s._palette._rock.lighter(115));
                    // Stones are 1.8u wide at 1.4u apart, so neighbours overlap. The upper layer
                    // sits 1.1u higher and 0.6u to the left, over the joint. Both layers are drawn
                    // before the next place, so a lower stone may cover part of the upper one
                    // before it.
                    p.drawEllipse(at - QPointF((layer % 2) * 0.6 * u, (0.7 + layer * 1.1) * u),
                                  0.9 * u, 0.65 * u);
                }
            }
        } else {
            // An embankment: a ridge of earth, lit on top.
            QPolygonF ridge({a, b, b - QPointF(0, 1.5 * u) - along * 1.2 * u,
                             a - QPointF(0, 1.5 * u) + along * 1.2 * u});
            p.setPen(QPen(s._palette._earth_dark, std::max(0.6, 0.3 * u)));
            p.setBrush(s._palette._earth);
            p.drawPolygon(ridge);
            p.setPen(QPen(s._palette._earth.lighter(125), std::max(0.8, 0.5 * u)));
            // The line retraces the ridge's top edge, which is 1.2u shorter than the foot at
            // either end. The outline is drawn first, so the light line covers its dark edge
            // there.
            p.drawLine(a - QPointF(0, 1.5 * u) + along * 1.2 * u,
                       b - QPointF(0, 1.5 * u) - along * 1.2 * u);
        }
    }
    return s.Done();
}

QImage Drops(const ArtFile &file)
{
    Sheet s(file);
    for (std::size_t n = 0; n < file._cells.size(); ++n) {
        const ArtRect &r = file._cells[n]._rect;
        const int side = static_cast<int>(n) % 3;
        // The face hangs below its side: slanted for the side faces, square for Down.
        const double slant = side == 1 ? 0 : r._w * 0.86;
        for (int j = 0; j < r._h; ++j)
            for (int i = 0; i < r._w; ++i) {
                const double top =
                    side == 0 ? slant * i / r._w : (side == 2 ? slant * (r._w - 1 - i) / r._w : 0);
                // The lower edge runs parallel to the upper one, so the face has the height r._h -
                // slant in all columns. In a cell 50 wide and 60 high the slant is 43: the face
                // covers 0 to 17 in the first column and about 42 to 59 in the last. A cell no
                // taller than its slant would stay empty.
                const double bottom = r._h - (slant - top);
                if (j < top || j >= bottom) continue;
                // The depth counts from the slanted edge and not from the cell's top, so the bands
                // and the darkening follow the side.
                QColor c = CliffColour(s._palette, j - top, i, Seed("drop"));
                if (j - top < 1.5) c = c.lighter(120);
                s._image.setPixel(r._x + i, r._y + j, c.rgb());
            }
    }
    return s.Done();
}

QImage HexEdges(const ArtFile &file)
{
    Sheet s(file);
    // The order of painting comes from ProbePaintOrder instead of the cell number, but n still
    // finds both the piece and its cell, so ShorePieces3D must keep the order of the cells.
    for (std::size_t n : ProbePaintOrder(file)) {
        const ShorePiece &piece = ShorePieces3D[n];
        const ArtRect &r = file._cells[n]._rect;
        const QPointF corner(ScaledOffset(piece._dx, file._level) - r._w / 2,
                             ScaledOffset(piece._dy, file._level) - r._h / 2);
        PaintShore(s._image, r, corner, s._hex, piece, s._palette, Seed("shore3"),
                   2.2 * s._hex.Unit());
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
        const int mask = TrenchCells3D[n];
        std::vector<std::pair<QPointF, QPointF>> runs;
        // The runs stop at 0.92 of the spoke, a little short of its end, but the round caps carry
        // them on by half the pen's width.
        for (int d = 0; d < 6; ++d)
            if ((mask & DirectionBits[static_cast<std::size_t>(d)]) != 0)
                runs.push_back({QPointF(0, 0), s._hex.SpokeEnd(d) * 0.92});
        if (runs.empty())
            runs.push_back({QPointF(-0.5 * s._hex._w, 0), QPointF(0.5 * s._hex._w, 0)});
        // The parapet of thrown-up earth, then the dark trench behind it.
        for (int pass = 0; pass < 3; ++pass) {
            // Each colour is laid along all runs before the next, so the runs join cleanly at the
            // centre. The widths 3.4u, 2.6u and 1.2u leave a dark rim of 0.4u around the earth.
            const QColor colour = pass == 0   ? s._palette._earth_dark
                                  : pass == 1 ? s._palette._earth
                                              : Scale(s._palette._earth_dark, 0.6);
            QPen pen(colour, (pass == 0 ? 3.4 : pass == 1 ? 2.6 : 1.2) * u);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            // Raising the trench by 0.4u puts it off the middle of the parapet. On a level run
            // 1.1u of earth shows in front of it and 0.3u behind, which makes the bank seem to
            // stand toward the viewer.
            const QPointF lift(0, pass == 2 ? -0.4 * u : 0);
            for (const auto &[a, b] : runs)
                p.drawLine(a + lift, b + lift);
        }
    }
    return s.Done();
}

} // namespace

QImage DrawTerrain3D(const ArtFile &file)
{
    // Two names differ by a single letter: 3DBridges draws the spans over three of the sides,
    // 3DBridge those that cross the whole hex. As in the 2D view, an unknown name gives a null
    // image.
    const std::string_view name = file._name;
    if (NameIs(name, "3DGround")) return Ground(file);
    if (NameIs(name, "3DWater")) return Water(file);
    if (NameIs(name, "3DTrees")) return Trees(file);
    if (NameIs(name, "3DFeatures")) return Features(file);
    if (NameIs(name, "3DTrails")) return LineSheet(file, LineKind::Trail);
    if (NameIs(name, "3DRoads")) return LineSheet(file, LineKind::Road);
    if (NameIs(name, "3DPikes")) return LineSheet(file, LineKind::Pike);
    if (NameIs(name, "3DRail")) return LineSheet(file, LineKind::Rail);
    if (NameIs(name, "3DFords")) return Fords(file);
    if (NameIs(name, "3DBridges")) return Bridges(file);
    if (NameIs(name, "3DBridge")) return Bridge(file);
    if (NameIs(name, "3DStreams")) return Streams(file, true);
    if (NameIs(name, "3DCreeks")) return Streams(file, false);
    if (NameIs(name, "3DBlocked")) return Blocked(file);
    if (NameIs(name, "3DDrops")) return Drops(file);
    if (NameIs(name, "3DHexEdges")) return HexEdges(file);
    if (NameIs(name, "3DTrench")) return Trench(file);
    return {};
}

} // namespace art
