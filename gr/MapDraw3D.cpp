// The oblique levels 3 and 4: the terrain drawn from a pre-drawn picture of the whole map, or hex
// by hex from the back to the front, every hex lifted by its elevation, with tall sprites that
// overlap the hexes behind them.

#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/Dib.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"

#include <algorithm>
#include <string>

namespace {

constexpr int CellW3D = Terrain3DCellWidth;
constexpr int GroundH = Ground3DCellHeight;
constexpr int FeatureH = Features3DCellHeight;
constexpr int TreesH = Trees3DCellHeight;
constexpr int Columns = TerrainVariants; // cells to a row of the ground, water, feature sheets
// Level 3 shows the level-4 picture 55 / 111 across (the column pitches) and 1 / 2 down.
constexpr int PictureAcross3 = 55;
constexpr int PictureAcross4 = 111;
constexpr int PictureDown = 2;

constexpr int Up = 0;
constexpr int UpRight = 1;
constexpr int DownRight = 2;
constexpr int Down = 3;
constexpr int DownLeft = 4;
constexpr int UpLeft = 5;

// The other direction index of a side: Up and Down, Up-Right and Down-Left, Down-Right and
// Up-Left.
constexpr int OppositeIndex(int index)
{
    return (index + 3) % 6;
}

int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The map file name without its extension: without the part from the last dot of the last path
// component, when it has one.
std::string MapFileStem(const std::string &name)
{
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

} // namespace

void MapDraw::CheckDrawn()
{
    XC_TRACE(TraceLevel);
    _predrawn.reset();
    if (_map_file_name.IsEmpty()) return;
    // The name comes from the scenario: a picture is looked for only inside "Maps".
    if (!IsConfinedName(_map_file_name.Str())) {
        XC_LOG(LogToEngineLog, false, LogNotice, 0, "in %s(), %s leaves the folder Maps",
               "MapDraw::CheckDrawn", _map_file_name.Text());
        return;
    }
    const std::string stem = MapFileStem(_map_file_name.Str());
    for (const char *suffix : {"%100.bmp", ".bmp"}) {
        const String name = GameFile("Maps", (stem + suffix).c_str());
        if (!FileExists(name.Text())) continue;
        auto picture = std::make_unique<Dib>(name.Text());
        // A picture the reader refuses leaves the terrain to be drawn hex by hex.
        if (picture->IsEmpty())
            XC_LOG(LogToEngineLog, false, LogNotice, 0,
                   "in %s(), %s is no picture that can be read", "MapDraw::CheckDrawn",
                   ShownPath(name.Str()).c_str());
        else
            _predrawn = std::move(picture);
        return;
    }
}

void MapDraw::DrawPredrawn3D(XCDC *dc, const XCRect &rect)
{
    const Dib &picture = *_predrawn;
    const bool level4 = _zoom == Level4;
    const int width = level4 ? picture.Width() : picture.Width() * PictureAcross3 / PictureAcross4;
    const int height = level4 ? picture.Height() : picture.Height() / PictureDown;
    const XCRect shown{std::max(rect._left, 0), std::max(rect._top, 0),
                       std::min(rect._right, width), std::min(rect._bottom, height)};
    if (!shown.IsEmpty()) {
        if (level4)
            (void)dc->SetDIBitsToDevice(shown._left, shown._top, shown.Width(), shown.Height(),
                                        shown._left, shown._top, picture.Ref());
        else
            StretchPredrawn(dc, shown);
    }
    // Beside the picture, black.
    const XCRect bands[] = {
        {rect._left, rect._top, std::min(rect._right, 0), rect._bottom},
        {std::max(rect._left, width), rect._top, rect._right, rect._bottom},
        {std::max(rect._left, 0), rect._top, std::min(rect._right, width),
         std::min(rect._bottom, 0)},
        {std::max(rect._left, 0), std::max(rect._top, height), std::min(rect._right, width),
         rect._bottom},
    };
    for (const XCRect &band : bands)
        if (!band.IsEmpty()) (void)dc->FillRect(band, _margin_brush);
    dc->SetBkColor(WhiteColour);
    DrawOutlines(dc, rect);
    DrawContours(dc, rect);
}

void MapDraw::StretchPredrawn(XCDC *dc, const XCRect &shown) const
{
    // The picture is stretched in whole periods of 111 columns drawn 55 wide, each period at its
    // own place, so that every redraw of a part samples the same picture pixels as a redraw of
    // all; only a last, partial period has its own proportion.
    const Dib &picture = *_predrawn;
    const int whole = picture.Width() / PictureAcross4 * PictureAcross3;
    const int width = picture.Width() * PictureAcross3 / PictureAcross4;
    const int mode = dc->SetStretchBltMode(COLORONCOLOR);
    const int left = shown._left / PictureAcross3 * PictureAcross3;
    const int right = std::min(
        FloorDiv(shown._right + PictureAcross3 - 1, PictureAcross3) * PictureAcross3, whole);
    if (right > left)
        (void)dc->StretchDIBits(left, shown._top, right - left, shown.Height(),
                                left / PictureAcross3 * PictureAcross4, shown._top * PictureDown,
                                (right - left) / PictureAcross3 * PictureAcross4,
                                shown.Height() * PictureDown, picture.Ref(), SRCCOPY);
    if (shown._right > whole && width > whole) {
        const int from = whole / PictureAcross3 * PictureAcross4;
        (void)dc->StretchDIBits(whole, shown._top, width - whole, shown.Height(), from,
                                shown._top * PictureDown, picture.Width() - from,
                                shown.Height() * PictureDown, picture.Ref(), SRCCOPY);
    }
    dc->SetStretchBltMode(mode);
}

void MapDraw::DrawTerrain3D(XCDC *dc, int column, int row, int columns, int rows) const
{
    // Even columns sit half a row lower: after the odd ones of their row, every hex is drawn
    // after the hexes behind it.
    for (int r = row; r < row + rows; ++r) {
        for (int parity : {1, 0}) {
            for (int c = column; c < column + columns; ++c)
                if (c % 2 == parity) DrawHex3D(dc, c, r);
        }
    }
}

int MapDraw::GroundLift3D() const
{
    return ::GroundLift3D(_zoom);
}

HexReach MapDraw::Reach3D() const
{
    return _zoom == Level3 ? Reach3DLevel3 : Reach3DLevel4;
}

void MapDraw::FindLevelSpan()
{
    _lowest_level = 0;
    _highest_level = 0;
    for (int x = 0; x < _map->Width(); ++x) {
        for (int y = 0; y < _map->Height(); ++y) {
            const int level = _map->ElevationLevel(x, y);
            _lowest_level = std::min(_lowest_level, level);
            _highest_level = std::max(_highest_level, level);
        }
    }
}

HexRange MapDraw::TerrainRange(const XCRect &rect) const
{
    HexRange range = VisibleHexRange(rect._left, rect._top, rect.Width(), rect.Height());
    if (!Is3D()) return range;
    // A hex's unlifted centre lies at its row's band; lifted, it rises by up to the map's highest
    // lift (or sinks by its lowest), and its sprites reach further above and below. Every row and
    // column whose hexes may reach into the rectangle joins the range.
    const HexReach reach = Reach3D();
    const int step = ElevationStep();
    const int rh = RowHeight();
    const int p = ColumnPitch();
    const int top = rect._top - reach._below + step * _lowest_level - TopMargin() - rh;
    const int bottom =
        rect._bottom + reach._above + step * _highest_level - TopMargin() - HalfRowHeight();
    const int first_row = std::max(FloorDiv(top, rh), 0);
    const int last_row = std::min(FloorDiv(bottom, rh) + 1, _map->Height() - 1);
    const int first_column = std::max(FloorDiv(rect._left - reach._across, p) - 1, 0);
    const int last_column = std::min(FloorDiv(rect._right + reach._across, p), _map->Width() - 1);
    const int end_row = std::max(range._row + range._rows, last_row + 1);
    const int end_column = std::max(range._column + range._columns, last_column + 1);
    range._row = std::min(range._row, first_row);
    range._column = std::min(range._column, first_column);
    range._rows = std::max(end_row - range._row, 0);
    range._columns = std::max(end_column - range._column, 0);
    return range;
}

MapDraw::Around3D MapDraw::Surroundings3D(int column, int row) const
{
    Around3D around;
    for (std::size_t i = 0; i < around.size(); ++i) {
        Near3D &near = around[i];
        if (!NeighbourOf(column, row, DirectionBits[i], near._hex)) continue;
        near._exists = true;
        near._level = _map->ElevationLevel(near._hex._x, near._hex._y);
        near._water = _map->Terrain(near._hex._x, near._hex._y) == TerrainWater;
        near._water_sides = _map->SideFeature(near._hex._x, near._hex._y, LayerStream).Value() |
                            _map->SideFeature(near._hex._x, near._hex._y, LayerCreek).Value();
    }
    return around;
}

void MapDraw::DrawHex3D(XCDC *dc, int column, int row) const
{
    const int terrain = _map->Terrain(column, row);
    const int v = HexVariant(column, row, TerrainVariants);
    const Around3D around = Surroundings3D(column, row);
    if (terrain == TerrainWater) {
        DrawWater3D(dc, column, row, v);
    } else {
        DrawGround3D(dc, column, row, v);
        // The crops stand behind the obstacles on the hex's sides.
        if (terrain == TerrainField) DrawFeature3D(dc, column, row, v);
        DrawObstacles3D(dc, column, row, around);
        DrawDrops3D(dc, column, row, around);
    }
    if (terrain != TerrainWater)
        DrawLineFeature(dc, column, row, LayerTrail, LayerRoad, _trails_3d);
    DrawLineFeature(dc, column, row, LayerRoad, LayerPike, _roads_3d);
    DrawLineFeature(dc, column, row, LayerPike, LayerPike, _pikes_3d);
    DrawLineFeature(dc, column, row, LayerRail, LayerRail, _rail_3d);
    const QPoint centre = HexCentre(column, row);
    for (int layer : {LayerStream, LayerCreek}) {
        const SheetGroup &sheet = layer == LayerStream ? _streams_3d : _creeks_3d;
        for (int n : StreamPiecesOf(column, row, layer, around)) {
            const StreamPiece &piece = StreamPieces3D[static_cast<std::size_t>(n)];
            DrawSprite(
                dc, sheet, centre + QPoint(Scaled(piece._dx), Scaled(piece._dy)),
                GridCell(piece._cell, Stream3DColumns, Stream3DCellWidth, Stream3DCellHeight));
        }
    }
    DrawBridges3D(dc, column, row, around);
    if (terrain != TerrainField) DrawFeature3D(dc, column, row, v);
}

void MapDraw::DrawWater3D(XCDC *dc, int column, int row, int variant) const
{
    const QPoint centre = HexCentre(column, row);
    DrawSprite(dc, _water_3d, centre + QPoint(0, GroundLift3D()),
               {variant * CellW3D, 0, CellW3D, Water3DCellHeight});
    // A trail through water is a ford toward each of its sides.
    const int h = HalfRowHeight();
    const int hp = HalfColumnPitch();
    const std::array<QPoint, 6> toward = {QPoint(0, -h / 2),      QPoint(hp / 2, -h / 4),
                                          QPoint(hp / 2, h / 4),  QPoint(0, h / 2),
                                          QPoint(-hp / 2, h / 4), QPoint(-hp / 2, -h / 4)};
    const DirectionSet trail = _map->SideFeature(column, row, LayerTrail);
    for (std::size_t i = 0; i < DirectionBits.size(); ++i)
        if (trail.Contains(DirectionBits[i]))
            DrawSprite(dc, _fords_3d, centre + toward[i],
                       GridCell(static_cast<int>(i), Columns, Ford3DCellWidth, Ford3DCellHeight));
    DrawShore(dc, column, row, ShorePieces3D, _hex_edges_3d);
}

void MapDraw::DrawGround3D(XCDC *dc, int column, int row, int variant) const
{
    int cell_column = variant;
    int cell_row = 0;
    switch (_map->Terrain(column, row)) {
    case TerrainBlocked:
        cell_column = 0;
        cell_row = Ground3DLastRow;
        break;
    case TerrainMarsh:
        cell_row = Ground3DMarshRow;
        break;
    case TerrainRough:
        cell_row = Ground3DRoughRow;
        break;
    default: {
        const int level = _map->ElevationLevel(column, row);
        // Higher levels keep the last shading row: the rows after it are Marsh, Rough, Blocked.
        cell_row =
            std::clamp(_map->ShadingMode() == 0 ? level : level / 2, 0, Ground3DShadingRows - 1);
        break;
    }
    }
    DrawSprite(dc, _ground_3d, HexCentre(column, row) + QPoint(0, GroundLift3D()),
               {cell_column * CellW3D, cell_row * GroundH, CellW3D, GroundH});
}

void MapDraw::DrawObstacles3D(XCDC *dc, int column, int row, const Around3D &around) const
{
    struct Obstacle
    {
        int _layer;
        int _row;
        bool _shared; // stored on both hexes of a side
    };
    constexpr Obstacle Obstacles[] = {{LayerStone, Blocked3DStoneRow, true},
                                      {LayerFence, Blocked3DFenceRow, true},
                                      {LayerEmbank, Blocked3DEmbankRow, false}};
    constexpr int Sides[] = {UpLeft, Up, UpRight, DownRight, DownLeft, Down};
    const int level = _map->ElevationLevel(column, row);
    const int h = HalfRowHeight();
    const int hp = HalfColumnPitch();
    const int back = Scaled(19);
    const int front = Scaled(13);
    const std::array<QPoint, 6> at = {QPoint(0, -h), QPoint(hp, -back),  QPoint(hp, front),
                                      QPoint(0, h),  QPoint(-hp, front), QPoint(-hp, -back)};
    const QPoint centre = HexCentre(column, row);
    for (const Obstacle &obstacle : Obstacles) {
        const DirectionSet sides = _map->SideFeature(column, row, obstacle._layer);
        for (int side : Sides) {
            if (!sides.Contains(DirectionBits[static_cast<std::size_t>(side)])) continue;
            const Near3D &near = around[static_cast<std::size_t>(side)];
            // A shared side is drawn once: by the higher hex, or by the hex behind it.
            const bool is_back = side == UpLeft || side == Up || side == UpRight;
            if (obstacle._shared && near._exists &&
                (is_back ? near._level > level : near._level >= level))
                continue;
            DrawSprite(dc, _blocked_3d, centre + at[static_cast<std::size_t>(side)],
                       {Blocked3DColumn(side) * Blocked3DCellWidth,
                        obstacle._row * Blocked3DCellHeight, Blocked3DCellWidth,
                        Blocked3DCellHeight});
        }
    }
}

void MapDraw::DrawDrops3D(XCDC *dc, int column, int row, const Around3D &around) const
{
    const int level = _map->ElevationLevel(column, row);
    const QPoint centre = HexCentre(column, row);
    for (const DropSide &side : DropSides3D) {
        const int index = DirectionIndex(side._direction);
        const Near3D &near = around[static_cast<std::size_t>(index)];
        if (!near._exists || near._level >= level) continue;
        const int facing = DirectionBits[static_cast<std::size_t>(OppositeIndex(index))];
        if (!_map->SideFeature(near._hex._x, near._hex._y, LayerCut).Contains(facing)) continue;
        const std::size_t depth = static_cast<std::size_t>(
            std::min(level - near._level, static_cast<int>(DropDepths3D.size())) - 1);
        const DropDepth &drop = DropDepths3D[depth];
        const int dx = side._direction == DirectionDownLeft    ? -Scaled(50)
                       : side._direction == DirectionDownRight ? Scaled(50)
                                                               : 0;
        DrawSprite(dc, _drops_3d, centre + QPoint(dx, Scaled(drop._h / 2)),
                   {side._x, drop._y, side._w, drop._h});
    }
}

void MapDraw::DrawBridges3D(XCDC *dc, int column, int row, const Around3D &around) const
{
    struct Bridge
    {
        int _side;
        QPoint _at; // at level-4 scale
    };
    constexpr Bridge Bridges[] = {{Up, {0, -12}}, {UpRight, {31, -6}}, {UpLeft, {-31, -6}}};
    const Hex &hex = _map->GetHex(column, row);
    const int level = hex.ElevationLevel();
    const QPoint centre = HexCentre(column, row);
    for (std::size_t i = 0; i < std::size(Bridges); ++i) {
        const Bridge &bridge = Bridges[i];
        const Near3D &near = around[static_cast<std::size_t>(bridge._side)];
        if (near._exists && near._level < level) continue;
        const int bit = DirectionBits[static_cast<std::size_t>(bridge._side)];
        auto has = [&](int layer) {
            return hex.Feature(layer).Contains(bit);
        };
        const bool over_stream = has(LayerStream) && has(LayerPike);
        const bool over_creek =
            has(LayerCreek) && (has(LayerRoad) || has(LayerTrail) || has(LayerPike));
        if (!over_stream && !over_creek) continue;
        DrawSprite(
            dc, _bridges_3d, centre + QPoint(Scaled(bridge._at.x()), Scaled(bridge._at.y())),
            {static_cast<int>(i) * Bridges3DCellWidth, 0, Bridges3DCellWidth, Bridges3DHeight});
    }
}

void MapDraw::DrawFeature3D(XCDC *dc, int column, int row, int variant) const
{
    const int terrain = _map->Terrain(column, row);
    const QPoint centre = HexCentre(column, row);
    const QPoint raised = centre - QPoint(0, GroundLift3D());
    const int cell = RoadCell(column, row);
    if (cell >= 0) {
        const int x = cell % Columns * CellW3D;
        const int down = cell / Columns;
        switch (terrain) {
        case TerrainForest:
            DrawSprite(dc, _trees_3d, centre,
                       {x, (Trees3DForestRoadRow + down) * TreesH, CellW3D, TreesH});
            break;
        case TerrainOrchard:
            DrawSprite(dc, _trees_3d, centre,
                       {x, (Trees3DOrchardRoadRow + down) * TreesH, CellW3D, TreesH});
            break;
        default:
            DrawSprite(dc, _features_3d, raised,
                       {x, (Features3DTownRow + down) * FeatureH, CellW3D, FeatureH});
            break;
        }
        return;
    }
    const int x = variant * CellW3D;
    switch (terrain) {
    case TerrainForest:
        DrawSprite(dc, _trees_3d, raised, {x, Trees3DForestRow * TreesH, CellW3D, TreesH});
        break;
    case TerrainOrchard:
        DrawSprite(dc, _trees_3d, raised, {x, Trees3DOrchardRow * TreesH, CellW3D, TreesH});
        break;
    case TerrainTown:
        DrawSprite(dc, _features_3d, raised, {x, Features3DTownRow * FeatureH, CellW3D, FeatureH});
        break;
    case TerrainField:
        DrawSprite(dc, _features_3d, raised, {x, Features3DFieldRow * FeatureH, CellW3D, FeatureH});
        break;
    default:
        break;
    }
}

StreamPieceList MapDraw::ChooseStreamPieces(int column, int row, int layer) const
{
    return StreamPiecesOf(column, row, layer, Surroundings3D(column, row));
}

namespace {

// One half of a hex's top edge: the corner side beside the Up side; the sides of the corner's
// neighbour that face the Up neighbour and this hex; the Up neighbour's side that faces the
// corner's neighbour; and the half's pieces in the order of the left half's 16, 23, 19, 17, 22,
// 14, 18, 21, 13.
struct TopHalf
{
    int _corner;
    int _corner_inner;
    int _corner_facing;
    int _up_inner;
    std::array<int, 9> _pieces;
};
constexpr std::array<int, 9> LeftTopPieces = {16, 23, 19, 17, 22, 14, 18, 21, 13};
constexpr TopHalf LeftHalf = {UpLeft, UpRight, DownRight, DownLeft, LeftTopPieces};
constexpr TopHalf RightHalf = {UpRight, UpLeft, DownLeft, DownRight, {3, 10, 6, 4, 9, 1, 5, 8, 0}};

// The half's counterpart of a piece of the left half.
int HalfPiece(const TopHalf &half, int left_piece)
{
    const auto at = std::find(LeftTopPieces.begin(), LeftTopPieces.end(), left_piece);
    return half._pieces[static_cast<std::size_t>(at - LeftTopPieces.begin())];
}

} // namespace

StreamPieceList MapDraw::StreamPiecesOf(int column, int row, int layer,
                                        const Around3D &around) const
{
    const DirectionSet drawn = _map->SideFeature(column, row, layer);
    const int level = _map->ElevationLevel(column, row);
    const int own_water = _map->SideFeature(column, row, LayerStream).Value() |
                          _map->SideFeature(column, row, LayerCreek).Value();
    auto bit = [](int side) {
        return DirectionBits[static_cast<std::size_t>(side)];
    };
    auto near = [&around](int side) -> const Near3D & {
        return around[static_cast<std::size_t>(side)];
    };
    auto carries = [&](int side) {
        return drawn.Contains(bit(side));
    };
    auto higher = [&](int side) {
        return near(side)._exists && near(side)._level > level;
    };
    auto lower = [&](int side) {
        return near(side)._exists && near(side)._level < level;
    };
    // The neighbour exists and has water on one of its sides.
    auto wet = [&](int side, int its_side) {
        return near(side)._exists && (near(side)._water_sides & bit(its_side)) != 0;
    };
    // Land, with no water on either of two of its sides.
    auto dry_land = [&](int side, int a, int b) {
        return near(side)._exists && !near(side)._water && !wet(side, a) && !wet(side, b);
    };
    auto missing_or_water = [&](int side) {
        return !near(side)._exists || near(side)._water;
    };

    // The piece of one half of the top, -1 for none; the rules read as for the left half.
    auto top_half = [&](const TopHalf &half) -> int {
        auto piece = [&half](int left_piece) {
            return HalfPiece(half, left_piece);
        };
        const Near3D &corner = near(half._corner);
        const Near3D &up = near(Up);
        const bool corner_meets = wet(half._corner, half._corner_inner);
        if (carries(half._corner) && !lower(half._corner)) {
            if ((own_water & bit(Up)) != 0 && !lower(Up)) {
                if (!corner_meets) return piece(16);
                return piece(corner._level > level ? 23 : 19);
            }
            if (higher(half._corner)) {
                if (up._exists && corner_meets && up._level >= corner._level) return piece(17);
                if (missing_or_water(Up) || wet(Up, half._up_inner) || wet(Up, Down))
                    return piece(22);
                return piece(14);
            }
            if (corner._exists && up._exists && corner_meets && up._level < corner._level)
                return piece(22);
            if ((own_water & bit(Up)) != 0 || missing_or_water(Up)) return piece(22);
            if (missing_or_water(half._corner) || corner_meets) return piece(17);
            return piece(14);
        }
        // Without the corner's side, the half of the Up side.
        if (!carries(Up) || lower(Up)) return -1;
        if (higher(half._corner)) {
            if (up._exists && corner_meets && corner._level <= up._level) return piece(18);
            if (missing_or_water(Up) || wet(Up, half._up_inner)) return piece(21);
            return piece(13);
        }
        if (missing_or_water(half._corner) || corner_meets ||
            wet(half._corner, half._corner_facing))
            return piece(18);
        return piece(13);
    };

    StreamPieceList pieces;
    // A front side shows only where the hex beside it does not stand in front of the water.
    if (carries(DownLeft) && !(near(DownLeft)._exists && !higher(DownLeft)) && !higher(Down))
        pieces.Add(dry_land(Down, Up, UpLeft) ? 20 : 25);
    if (carries(UpLeft) && !lower(UpLeft)) pieces.Add(dry_land(DownLeft, Up, UpRight) ? 2 : 11);
    for (const TopHalf &half : {LeftHalf, RightHalf}) {
        const int piece = top_half(half);
        if (piece >= 0) pieces.Add(piece);
    }
    if (carries(UpRight) && !lower(UpRight)) pieces.Add(dry_land(DownRight, Up, UpLeft) ? 15 : 24);
    if (carries(DownRight) && !(near(DownRight)._exists && !higher(DownRight)) && !higher(Down))
        pieces.Add(dry_land(Down, Up, UpRight) ? 7 : 12);
    return pieces;
}
