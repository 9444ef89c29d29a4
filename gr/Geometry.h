#pragma once
// The first layer of the map view: the zoom level, and where every hex, corner and edge lies on
// the whole-map picture of that level (origin at the picture's top-left corner, not the window's);
// which hex lies under a pixel. It draws nothing; the layers above subtract the view origin.

#include "common/vulm/lib/Scroller.h"
#include "gr/ArtLayout.h"
#include "src/Base/Map.h"
#include "src/Base/Misc.h"

#include <QPoint>

#include <array>

// The map view's zoom levels: three flat scales, then two oblique ones. Another value behaves as
// level 1.
enum class ZoomLevel : int {
    ExtremeZoomOut2D = 0,
    ZoomOut2D = 1,
    Normal2D = 2,
    ZoomOut3D = 3,
    Normal3D = 4,
};
// The oblique levels as the numbers the drawing code compares the current level with.
inline constexpr int Level3 = static_cast<int>(ZoomLevel::ZoomOut3D);
inline constexpr int Level4 = static_cast<int>(ZoomLevel::Normal3D);

// The part of a hex outline that one hex draws: a polyline, flag i for the segment from point i
// to point i + 1 (true where the hex meets a lower neighbour: an elevation contour).
struct HexOutline
{
    static constexpr int MaxPoints = 7;

    void Add(QPoint point, bool flag)
    {
        _points[static_cast<std::size_t>(_count)] = point;
        _flags[static_cast<std::size_t>(_count)] = flag;
        ++_count;
    }

    std::array<QPoint, MaxPoints> _points{};
    std::array<bool, MaxPoints> _flags{};
    int _count = 0;
};

// The bottom edge of a hex, which the outline polyline leaves out.
struct HexBottom
{
    QPoint _from;
    QPoint _to;
    bool _lower = false; // the Down neighbour exists and lies lower
    bool _drawn = false; // the hex draws it: no Down neighbour, or in 3D a lower one
};

// The hexes that may touch a pixel rectangle: first column and row, and their counts.
struct HexRange
{
    int _column = 0;
    int _row = 0;
    int _columns = 0;
    int _rows = 0;
};

class Geometry : public XCScroller
{
public:
    static constexpr int HexPolygonPoints = 7;
    static constexpr int HexPrismPoints = 9;
    static constexpr int SmallHexPoints = 6;

    using Polygon = std::array<QPoint, HexPolygonPoints>;
    using Prism = std::array<QPoint, HexPrismPoints>;
    using SmallHex = std::array<QPoint, SmallHexPoints>;

    // The map is borrowed; the zoom starts at level 1.
    explicit Geometry(Map *map, QWidget *parent = nullptr);
    ~Geometry() override;

    int Zoom() const { return _zoom; }
    // Levels 3 and 4, where every hex is lifted by its elevation.
    bool Is3D() const { return _zoom == 3 || _zoom == 4; }
    const Map &GetMap() const { return *_map; }

    int RowHeight() const { return Level()._row_height; }
    int HalfRowHeight() const { return Level()._half_row_height; }
    int QuarterWidth() const { return Level()._quarter_width; }
    int ColumnPitch() const { return Level()._column_pitch; }
    int HalfColumnPitch() const { return Level()._half_column_pitch; }
    int ElevationStep() const { return Level()._elevation_step; }
    int CliffShiftX() const { return Level()._cliff_shift_x; }
    int CliffShiftY() const { return Level()._cliff_shift_y; }
    int TopMargin() const { return Level()._top_margin; }

    // Inline: every pass of the terrain asks them for every hex it draws.
    int HexCentreX(int column, int) const { return ColumnPitch() * (column + 1); }
    int HexCentreY(int column, int row) const
    {
        const LevelGeometry &g = Level();
        const int stagger = column % 2 != 0 ? g._half_row_height : g._row_height;
        // Off the map there is no elevation to read: such a hex lies flat.
        const int lift = g._elevation_step == 0 ? 0 : g._elevation_step * LevelAt(column, row);
        return stagger + row * g._row_height + g._top_margin - lift;
    }
    QPoint HexCentre(int column, int row) const
    {
        return {HexCentreX(column, row), HexCentreY(column, row)};
    }
    int MapPixelWidth() const;
    int MapPixelHeight() const;
    int ViewOriginX() const;
    int ViewOriginY() const;

    // The hex under a whole-map pixel, always on the map.
    HexCoord PixelToHex(int x, int y) const;
    HexRange VisibleHexRange(int x, int y, int w, int h) const;
    Polygon HexPolygon(int column, int row) const;
    // The form that fills: the point count with the points.
    int HexPolygon(int column, int row, Polygon &points) const;
    // True when the closed outline of the hex holds the pixel.
    bool HexHolds(int column, int row, int x, int y) const;
    Prism HexPrism3D(int column, int row) const;
    HexOutline HexOutlineEdges(int column, int row) const;
    // At a flat level: the points HexOutlineEdges gives, found from which neighbours the map has
    // without reading a level (flags left clear); bottom tells whether the hex draws its bottom
    // side as HexBottomEdge would.
    HexOutline FlatHexOutline(int column, int row, bool &bottom) const;
    HexBottom HexBottomEdge(int column, int row) const;
    SmallHex HexOutline3D(int column, int row) const;
    SmallHex HexOutline3DTurned(int column, int row) const;
    SmallHex HexOutline3DWide(int column, int row) const;
    int LabelPixelX(double fx) const;
    int LabelPixelY(double fx, double fy) const;

protected:
    const LevelGeometry &Level() const { return GeometryOfLevel(_zoom); }
    // The elevation level of a hex, 0 off the map.
    int LevelAt(int column, int row) const
    {
        return _map->IsOnMap(column, row) ? _map->ElevationLevel(column, row) : 0;
    }
    // The neighbour in one direction, when it is on the map.
    // Inline: the terrain's passes ask it several times for every hex drawn.
    bool NeighbourOf(int column, int row, int direction, HexCoord &neighbour) const
    {
        return _map->Neighbour(DirectionSet(direction), column, row, neighbour);
    }

    Map *_map;
    int _zoom;

private:
    // The row whose band in a column holds a pixel's y, clamped, and the row the look down the
    // column for hexes lifted over the pixel ends at.
    struct ColumnRows
    {
        int _column = 0;
        int _band_row = 0;
        int _row = 0;
    };
    // A neighbour: whether it is on the map, and its elevation level.
    struct NearLevel
    {
        bool _exists = false;
        int _level = 0;
    };
    // The six corners of a hex.
    struct Corners
    {
        QPoint _top_left;
        QPoint _top_right;
        QPoint _right;
        QPoint _bottom_right;
        QPoint _bottom_left;
        QPoint _left;
    };

    void LoadCursors();
    // parity_column decides the band (the column before clamping).
    ColumnRows HexInColumn(int parity_column, int column, int y) const;
    // The hex by the column and row bands alone, as the range search and the pick start from.
    HexCoord BandHex(int x, int y) const;
    SmallHex SmallHexAt(int column, int row, const SmallHex &offsets) const;
    Corners HexCorners(int column, int row) const;
    // The neighbours in direction order Up, Up-Right, Down-Right, Down, Down-Left, Up-Left.
    std::array<NearLevel, 6> NearLevels(int column, int row) const;
};
