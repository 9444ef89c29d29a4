// Where every hex lies on the map view's picture at each zoom level, and which hex lies under a
// pixel.

#include "gr/Geometry.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Dib.h"
#include "common/vulm/lib/Xc.h"
#include "src/Base/Map.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// The small hexagons above a hex centre that the upper layers place figures on, per 3D level.
constexpr std::array<Geometry::SmallHex, 2> SmallHexes = {{
    {{{2, -11}, {7, -6}, {2, -1}, {-2, -1}, {-7, -6}, {-2, -11}}},
    {{{5, -21}, {14, -12}, {5, -3}, {-5, -3}, {-14, -12}, {-5, -21}}},
}};
constexpr std::array<Geometry::SmallHex, 2> WideSmallHexes = {{
    {{{2, -4}, {19, 0}, {14, 5}, {-2, 6}, {-19, 0}, {-14, -5}}},
    {{{5, -7}, {38, 0}, {29, 9}, {-5, 11}, {-38, 0}, {-29, -9}}},
}};

bool IsOddColumn(int column)
{
    return column % 2 != 0;
}

// The 3D pulls of a bottom corner when the Down neighbour is higher: outward by KX per level on
// the left (sign -1) and right (sign +1), up by KY.
QPoint PulledBottom(QPoint corner, int sign, int levels, int kx, int ky)
{
    return {corner.x() + sign * kx * levels, corner.y() - ky * levels};
}

} // namespace

Geometry::Geometry(Map *map, QWidget *parent)
    : XCScroller(parent)
    , _map(map)
    , _zoom(1)
{
    XC_TRACE(TraceLevel);
    assert(map != nullptr);
    LoadCursors();
}

Geometry::~Geometry() = default;

void Geometry::LoadCursors()
{
    XC_TRACE(TraceLevel);
    for (std::size_t i = 0; i < CursorArts.size(); ++i) {
        const CursorArt &art = CursorArts[i];
        const Dib dib(CursorFileName(art._id).c_str());
        XCDeviceBitmap bitmap;
        if (dib.IsEmpty() || !XcCreate(bitmap, dib, nullptr)) continue;
        QImage image = bitmap.Image().convertToFormat(QImage::Format_ARGB32);
        // The cursor's transparent colour is its pixel (0, 0).
        const QRgb key = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == key) line[x] = 0;
        }
        _cursors[i] = QCursor(QPixmap::fromImage(image), art._hot_x, art._hot_y);
    }
    ApplyCursor();
}

int Geometry::MapPixelWidth() const
{
    return ColumnPitch() * (_map->Width() + 1);
}

int Geometry::MapPixelHeight() const
{
    return RowHeight() * (_map->Height() + 1) + TopMargin();
}

int Geometry::ViewOriginX() const
{
    return ColumnPitch() * _pos_x;
}

int Geometry::ViewOriginY() const
{
    return RowHeight() * _pos_y;
}

Geometry::ColumnRows Geometry::HexInColumn(int parity_column, int column, int y) const
{
    const LevelGeometry &g = Level();
    const int band =
        IsOddColumn(parity_column) ? y - g._top_margin : y - g._top_margin - g._half_row_height;
    ColumnRows rows;
    rows._column = column;
    rows._band_row = std::clamp(band / g._row_height, 0, _map->Height() - 1);
    rows._row = rows._band_row;
    // A hex further down the column, lifted so that its top covers the pixel, wins.
    if (g._elevation_step != 0) {
        for (int i = rows._row + 1; i < _map->Height(); ++i) {
            if (y < HexCentreY(column, i) - g._half_row_height) break;
            rows._row = i;
        }
    }
    return rows;
}

HexCoord Geometry::BandHex(int x, int y) const
{
    const int column = (x - HalfColumnPitch()) / ColumnPitch();
    const ColumnRows rows = HexInColumn(column, std::clamp(column, 0, _map->Width() - 1), y);
    return {rows._column, rows._row};
}

bool Geometry::HexHolds(int column, int row, int x, int y) const
{
    const LevelGeometry &g = Level();
    const int dx = std::abs(x - HexCentreX(column, row));
    const int dy = std::abs(y - HexCentreY(column, row));
    if (dy > g._half_row_height) return false;
    // The slanted sides run from the corner at P - Q to the top corner at Q over H rows.
    const int w = g._column_pitch - g._quarter_width;
    const int slant = g._column_pitch - 2 * g._quarter_width;
    return dx * g._half_row_height <= w * g._half_row_height - slant * dy;
}

HexCoord Geometry::PixelToHex(int x, int y) const
{
    // The column and row bands are rectangles, so a pixel near a slanted side may lie in the hex
    // beside the band's; off the map's edge the band's row follows the column before it was
    // clamped; and the look down a column may pass a hex whose slanted side holds the pixel. Of
    // the hexes of the band's column and the columns beside it, from the band's row to the one
    // looked down to, the front-most that holds the pixel wins (rows from the top, odd columns
    // behind even ones); when none does, the band's answer.
    const HexCoord band = BandHex(x, y);
    HexCoord best = band;
    int best_depth = -1;
    for (int dc = -1; dc <= 1; ++dc) {
        const int column = band._x + dc;
        if (column < 0 || column >= _map->Width()) continue;
        const ColumnRows rows = HexInColumn(column, column, y);
        for (int row = rows._band_row; row <= rows._row; ++row) {
            if (!HexHolds(column, row, x, y)) continue;
            const int depth = 2 * row + (IsOddColumn(column) ? 0 : 1);
            if (depth > best_depth) {
                best_depth = depth;
                best = HexCoord(column, row);
            }
        }
    }
    return best;
}

HexRange Geometry::VisibleHexRange(int x, int y, int w, int h) const
{
    HexRange range;
    const HexCoord first = BandHex(x, y);
    range._column = first._x > 0 ? first._x - 1 : first._x;
    range._row = first._y > 0 ? first._y - 1 : first._y;
    const HexCoord last = BandHex(x + w, y + h);
    range._columns = std::min(last._x - range._column + 2, _map->Width() - range._column);
    range._rows = std::min(last._y - range._row + 2, _map->Height() - range._row);
    // Shaded maps draw wider: one more hex before, and one more after while the map goes on.
    if (_map->ShadingMode() != 0) {
        if (range._column > 0) --range._column;
        if (range._row > 0) --range._row;
        if (range._column + range._columns < _map->Width()) ++range._columns;
        if (range._row + range._rows < _map->Height()) ++range._rows;
    }
    return range;
}

Geometry::Corners Geometry::HexCorners(int column, int row) const
{
    const LevelGeometry &g = Level();
    const int cx = HexCentreX(column, row);
    const int cy = HexCentreY(column, row);
    const int q = g._quarter_width;
    const int h = g._half_row_height;
    const int side = g._column_pitch - q;
    return {{cx - q, cy - h}, {cx + q, cy - h}, {cx + side, cy},
            {cx + q, cy + h}, {cx - q, cy + h}, {cx - side, cy}};
}

Geometry::Polygon Geometry::HexPolygon(int column, int row) const
{
    const Corners c = HexCorners(column, row);
    return {c._top_left,    c._top_right, c._right,   c._bottom_right,
            c._bottom_left, c._left,      c._top_left};
}

int Geometry::HexPolygon(int column, int row, Polygon &points) const
{
    points = HexPolygon(column, row);
    return HexPolygonPoints;
}

Geometry::Prism Geometry::HexPrism3D(int column, int row) const
{
    const Corners c = HexCorners(column, row);
    // The side face hangs 2S below the top face.
    const QPoint drop(0, 2 * ElevationStep());
    return {
        c._top_left,           c._top_right,   c._right, c._right + drop, c._bottom_right + drop,
        c._bottom_left + drop, c._left + drop, c._left,  c._top_left};
}

std::array<Geometry::NearLevel, 6> Geometry::NearLevels(int column, int row) const
{
    std::array<NearLevel, 6> near;
    for (std::size_t i = 0; i < near.size(); ++i) {
        HexCoord hex;
        if (!NeighbourOf(column, row, DirectionBits[i], hex)) continue;
        near[i]._exists = true;
        near[i]._level = LevelAt(hex._x, hex._y);
    }
    return near;
}

HexOutline Geometry::HexOutlineEdges(int column, int row) const
{
    const LevelGeometry &g = Level();
    const bool three_d = Is3D();
    const int e0 = LevelAt(column, row);
    const Corners corners = HexCorners(column, row);
    const int kx = g._cliff_shift_x;
    const int ky = g._cliff_shift_y;

    const std::array<NearLevel, 6> near = NearLevels(column, row);
    auto lower = [&](const NearLevel &n) {
        return n._exists && n._level < e0;
    };
    // A side is a contour where the level falls away, or at a flat level where it changes.
    auto edge_flag = [&](const NearLevel &n) {
        return n._exists && (n._level < e0 || (!three_d && n._level != e0));
    };
    const NearLevel &up = near[0];
    const NearLevel &up_right = near[1];
    const NearLevel &down_right = near[2];
    const NearLevel &down = near[3];
    const NearLevel &down_left = near[4];
    const NearLevel &up_left = near[5];
    // Levels the Down neighbour rises above the hex in 3D.
    const int down_rise = three_d && down._exists ? std::max(down._level - e0, 0) : 0;
    const QPoint bottom_left = PulledBottom(corners._bottom_left, -1, down_rise, kx, ky);
    const QPoint bottom_right = PulledBottom(corners._bottom_right, +1, down_rise, kx, ky);

    HexOutline out;

    // Left end.
    if (down_left._exists && three_d && down_left._level > e0) {
        // A higher hex in front pulls the corner in and up.
        const int k = down_left._level - e0;
        out.Add(corners._left + QPoint(kx * k, -ky * k), lower(up_left));
    } else if (down_left._exists && three_d && down_left._level < e0) {
        out.Add(bottom_left, true);
        out.Add(corners._left, lower(up_left));
    } else if (down_left._exists) {
        out.Add(corners._left, edge_flag(up_left));
    } else {
        out.Add(bottom_left, false);
        out.Add(corners._left, edge_flag(up_left));
    }
    // The top.
    out.Add(corners._top_left, edge_flag(up));
    out.Add(corners._top_right, edge_flag(up_right));
    // Right end.
    if (down_right._exists && three_d && down_right._level > e0) {
        const int k = down_right._level - e0;
        out.Add(corners._right + QPoint(-kx * k, -ky * k), false);
    } else if (down_right._exists && three_d && down_right._level < e0) {
        out.Add(corners._right, true);
        out.Add(bottom_right, false);
    } else if (down_right._exists) {
        out.Add(corners._right, false);
    } else {
        out.Add(corners._right, false);
        out.Add(bottom_right, false);
    }
    return out;
}

HexOutline Geometry::FlatHexOutline(int column, int row, bool &bottom) const
{
    const Corners corners = HexCorners(column, row);
    HexCoord hex;
    HexOutline out;
    if (!NeighbourOf(column, row, DirectionDownLeft, hex)) out.Add(corners._bottom_left, false);
    out.Add(corners._left, false);
    out.Add(corners._top_left, false);
    out.Add(corners._top_right, false);
    out.Add(corners._right, false);
    if (!NeighbourOf(column, row, DirectionDownRight, hex)) out.Add(corners._bottom_right, false);
    bottom = !NeighbourOf(column, row, DirectionDown, hex);
    return out;
}

HexBottom Geometry::HexBottomEdge(int column, int row) const
{
    const Corners corners = HexCorners(column, row);
    HexBottom bottom;
    bottom._from = corners._bottom_left;
    bottom._to = corners._bottom_right;
    HexCoord below;
    if (!NeighbourOf(column, row, DirectionDown, below)) {
        bottom._drawn = true;
        return bottom;
    }
    bottom._lower = LevelAt(below._x, below._y) < LevelAt(column, row);
    bottom._drawn = Is3D() && bottom._lower;
    return bottom;
}

Geometry::SmallHex Geometry::SmallHexAt(int column, int row, const SmallHex &offsets) const
{
    const QPoint centre = HexCentre(column, row);
    SmallHex points;
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = centre + offsets[i];
    return points;
}

Geometry::SmallHex Geometry::HexOutline3D(int column, int row) const
{
    // Only the 3D levels place figures on it; the others read the level-3 shape.
    return SmallHexAt(column, row, SmallHexes[_zoom == 4 ? 1 : 0]);
}

Geometry::SmallHex Geometry::HexOutline3DTurned(int column, int row) const
{
    const SmallHex points = HexOutline3D(column, row);
    SmallHex turned;
    for (std::size_t i = 0; i < turned.size(); ++i)
        turned[i] = points[(i + 1) % points.size()];
    return turned;
}

Geometry::SmallHex Geometry::HexOutline3DWide(int column, int row) const
{
    return SmallHexAt(column, row, WideSmallHexes[_zoom == 4 ? 1 : 0]);
}

int Geometry::LabelPixelX(double fx) const
{
    return static_cast<int>(std::trunc(ColumnPitch() * fx)) + HalfColumnPitch();
}

int Geometry::LabelPixelY(double fx, double fy) const
{
    const LevelGeometry &g = Level();
    const int column = static_cast<int>(std::trunc(fx));
    const int row = static_cast<int>(std::trunc(fy));
    const int stagger = IsOddColumn(column) ? 0 : g._half_row_height;
    // Labels are not range-checked when a map is read: one outside takes the nearest hex's lift.
    const int lift = g._elevation_step * LevelAt(std::clamp(column, 0, _map->Width() - 1),
                                                 std::clamp(row, 0, _map->Height() - 1));
    return static_cast<int>(std::trunc(g._row_height * fy)) + stagger + g._top_margin - lift;
}
