// The small picture of the whole map that the jump dialog shows, with the view's frame marked on
// it.

#include "gr/JumpMap.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Xc.h"
#include "src/Base/Map.h"

#include <algorithm>
#include <array>

namespace {

// The overview samples the middle of a hex's cell on the 25-scale sheets: 4 x 4 pixels of
// ground, and a smaller block of the terrain's symbol over it.
constexpr int Block = 4;
constexpr int Cell25Width = Terrain2DCellWidth / 2;
constexpr int Cell25Height = Terrain2DCellHeight / 2;
constexpr int CellMiddleX = Cell25Width / 2;
constexpr int CellMiddleY = Cell25Height / 2;
constexpr int SymbolWidth = 3;
constexpr int SymbolHeight = 2;
constexpr int OrchardSymbolHeight = 4;
// Even columns sit half a row lower, here 2 pixels.
constexpr int EvenColumnDrop = 2;

// The row of a 25-scale 2DFeatures cell that gives a terrain its overview symbol; -1 for none.
int SymbolRow(int terrain)
{
    switch (terrain) {
    case TerrainForest:
        return Features2DForestRow;
    case TerrainOrchard:
        return Features2DOrchardRow;
    case TerrainRough:
        return Features2DRoughRow;
    case TerrainMarsh:
        return Features2DMarshRow;
    case TerrainField:
        return Features2DFieldRow;
    case TerrainTown:
        return Features2DTownRow;
    default:
        return -1;
    }
}

struct OverviewLine
{
    int _layer;
    Colour _colour;
};
// Drawn in this order, each over the ones before.
constexpr std::array<OverviewLine, 4> OverviewLines = {{
    {LayerTrail, Rgb(128, 128, 128)},
    {LayerRoad, Rgb(206, 148, 90)},
    {LayerPike, Rgb(0, 0, 0)},
    {LayerRail, Rgb(192, 192, 192)},
}};
constexpr std::array<OverviewLine, 2> OverviewWater = {{
    {LayerStream, Rgb(66, 173, 206)},
    {LayerCreek, Rgb(0, 107, 148)},
}};
constexpr std::array<int, 3> OwnSideList = {DirectionUp, DirectionUpRight, DirectionDownRight};

constexpr Colour FrameColour = Rgb(255, 51, 0);
constexpr int FramePen = 3;
constexpr Colour MarkColour = Rgb(255, 0, 0);
constexpr int MarkPen = 2;
constexpr int MarkHalf = 3;

// v x a / b in wide arithmetic: whole-map pixels times overview pixels overflow an int.
int Scale(long long v, long long a, long long b)
{
    return static_cast<int>(v * a / b);
}

} // namespace

JumpMap::JumpMap(Map *map, QWidget *parent)
    : MapDraw(map, parent)
{
    XC_TRACE(TraceLevel);
}

JumpMap::~JumpMap()
{
    XC_TRACE(TraceLevel);
    ReleaseOverview();
}

QPoint JumpMap::OverviewPoint(int column, int row, int w, int h) const
{
    const int columns = _map->Width();
    const int rows = _map->Height();
    if (columns <= 0 || rows <= 0) return {};
    const int x = Scale(static_cast<long long>(column) * w + w / 2, 1, columns);
    const int y = column % 2 == 0 ? Scale(row + 1, h, rows)
                                  : Scale(static_cast<long long>(row) * h + h / 2, 1, rows);
    return {x, y};
}

void JumpMap::RenderOverview(XCDC *dc, int w, int h)
{
    if (w <= 0 || h <= 0) return;
    if (_overview == nullptr || _overview->Width() != w || _overview->Height() != h)
        BuildOverview(w, h);
    if (_overview == nullptr) return;
    dc->BitBlt(0, 0, w, h, _overview_dc.get(), 0, 0, SRCCOPY);
}

void JumpMap::ReleaseOverview()
{
    if (_overview_dc != nullptr) _overview_dc->RestoreBitmap();
    _overview_dc.reset();
    _overview.reset();
}

void JumpMap::BuildOverview(int w, int h)
{
    XC_TRACE(TraceLevel);
    ReleaseOverview();
    auto bitmap = std::make_unique<XCDeviceBitmap>();
    // A new bitmap is black.
    if (!bitmap->Create(w, h, false)) return;
    _overview_dc = std::make_unique<XCMemoryDC>();
    _overview_dc->SelectObject(bitmap.get());
    _overview = std::move(bitmap);
    if (_map->Width() <= 0 || _map->Height() <= 0) return;
    XCDC *dc = _overview_dc.get();
    DrawOverviewTerrain(dc, w, h);
    DrawOverviewLines(dc, w, h);
    DrawOverviewWater(dc, w, h);
}

void JumpMap::DrawOverviewTerrain(XCDC *dc, int w, int h)
{
    // A sheet whose file was missing draws nothing.
    const ArtSheet &features = _features_2d._sheets[0];
    const ArtSheet &ground = _ground_2d._sheets[0];
    const int columns = _map->Width();
    const int rows = _map->Height();
    for (int x = 0; x < w; x += Block) {
        const int column = Scale(x, columns, w);
        const int a = column % 2 == 0 ? EvenColumnDrop : 0;
        const int b = EvenColumnDrop - a;
        for (int y = 0; y < h; y += Block) {
            // The last blocks of a column may reach past the map's last row.
            const int row = std::min(Scale(y + b, rows, h), rows - 1);
            const int terrain = _map->Terrain(column, row);
            const int v = HexVariant(column, row, TerrainVariants);
            const int middle_x = v * Cell25Width + CellMiddleX;
            const XCRect block{x, y + a, x + Block, y + a + Block};
            if (terrain == TerrainBlocked) {
                features.Draw(dc, block,
                              {Features2DBlockedColumn * Cell25Width + CellMiddleX,
                               Features2DLastRow * Cell25Height + CellMiddleY});
            } else if (terrain == TerrainWater) {
                features.Draw(dc, block,
                              {middle_x, Features2DWaterRow * Cell25Height + CellMiddleY});
            } else {
                // The ground sheet's last shading row serves every higher level, as in 2D.
                const int shade = std::clamp(ShadeIndex(column, row), 0, Ground2DShadingRows - 1);
                ground.Draw(dc, block, {middle_x, shade * Cell25Height + CellMiddleY});
            }
            const int symbol = SymbolRow(terrain);
            if (symbol < 0) continue;
            const int height = terrain == TerrainOrchard ? OrchardSymbolHeight : SymbolHeight;
            features.Draw(dc, {x, y + a, x + SymbolWidth, y + a + height},
                          {middle_x, symbol * Cell25Height + CellMiddleY});
        }
    }
}

void JumpMap::DrawOverviewLines(XCDC *dc, int w, int h)
{
    for (const OverviewLine &line : OverviewLines) {
        const XCPen previous = dc->SelectObject(XCPen{PS_SOLID, 1, line._colour});
        for (int column = 0; column < _map->Width(); ++column)
            for (int row = 0; row < _map->Height(); ++row) {
                const DirectionSet sides = _map->SideFeature(column, row, line._layer);
                for (int side : OwnSideList) {
                    HexCoord next;
                    if (!sides.Contains(side) || !NeighbourOf(column, row, side, next)) continue;
                    const QPoint from = OverviewPoint(column, row, w, h);
                    const QPoint to = OverviewPoint(next._x, next._y, w, h);
                    dc->MoveTo(from.x(), from.y());
                    dc->LineTo(to.x(), to.y());
                }
            }
        dc->SelectObject(previous);
    }
}

void JumpMap::DrawOverviewWater(XCDC *dc, int w, int h)
{
    // Water runs along a side: from above or below the hex's point to the neighbour's.
    const int m = h / (_map->Height() * 2);
    for (const OverviewLine &water : OverviewWater) {
        const XCPen previous = dc->SelectObject(XCPen{PS_SOLID, 1, water._colour});
        for (int column = 0; column < _map->Width(); ++column)
            for (int row = 0; row < _map->Height(); ++row) {
                const DirectionSet sides = _map->SideFeature(column, row, water._layer);
                for (int side : {DirectionUpRight, DirectionDownRight}) {
                    HexCoord next;
                    if (!sides.Contains(side) || !NeighbourOf(column, row, side, next)) continue;
                    const QPoint at = OverviewPoint(column, row, w, h);
                    const QPoint to = OverviewPoint(next._x, next._y, w, h);
                    dc->MoveTo(at.x(), side == DirectionUpRight ? at.y() - m : at.y() + m);
                    dc->LineTo(to.x(), to.y());
                }
            }
        dc->SelectObject(previous);
    }
}

void JumpMap::DrawJumpMap(XCDC *dc, int w, int h)
{
    if (w <= 0 || h <= 0) return;
    RenderOverview(dc, w, h);
    const int map_w = MapPixelWidth();
    const int map_h = MapPixelHeight();
    const int saved = dc->SaveDC();
    dc->SelectObject(XCBrush::Hollow());
    // The window's part of the map.
    const QSize client = ClientSize();
    const int ox = ViewOriginX();
    const int oy = ViewOriginY();
    dc->SelectObject(XCPen{PS_SOLID, FramePen, FrameColour});
    dc->Rectangle(Scale(ox, w, map_w), Scale(oy, h, map_h), Scale(ox + client.width(), w, map_w),
                  Scale(oy + client.height(), h, map_h));
    // The current hex.
    const int x = Scale(HexCentreX(_current_hex._x, _current_hex._y), w, map_w);
    const int y = Scale(HexCentreY(_current_hex._x, _current_hex._y), h, map_h);
    dc->SelectObject(XCPen{PS_SOLID, MarkPen, MarkColour});
    dc->Rectangle(x - MarkHalf, y - MarkHalf, x + MarkHalf, y + MarkHalf);
    dc->RestoreDC(saved);
}
