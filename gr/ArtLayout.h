#pragma once
// The layout of the pictures the map view, the panels and the frame load, shared by the art
// generator that draws them and the code that cuts them, so that the two cannot drift apart:
// file names, scales, cell sizes and places, the cell maps of the unit sheets, the road-aware
// terrain lists, the shore and stream pieces, the cursors and the toolbar strips.

#include "src/Base/Direction.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Folders and names

inline constexpr const char *MapArtFolder = "Map/";
inline constexpr const char *AltArtFolder = "Map/Alt/";
inline constexpr const char *InfoArtFolder = "Info/";
inline constexpr const char *ScreensArtFolder = "Screens/";
// The program's own pictures (cursors, toolbar strips, tree and player pictures, icons), one BMP
// each, named by their resource.
inline constexpr const char *ResourcesArtFolder = "Resources/";

// "2DGround" and 50 give "2DGround50.bmp".
inline std::string MapSheetName(const char *base, int scale)
{
    return std::string(base) + std::to_string(scale) + ".bmp";
}

// The 2D sheets come at 25, 50 and 100 (levels 0, 1, 2), the 3D sheets at 50 and 100 (levels 3,
// 4). Sizes and places are given at the reference scale (50 in 2D, 100 in 3D); another scale
// holds each value truncated to half, or doubled, as the view's sprite drawing reads it.
inline constexpr int Reference2DScale = 50;
inline constexpr int Reference3DScale = 100;
inline constexpr std::array<int, 3> Scales2D = {25, 50, 100};
inline constexpr std::array<int, 2> Scales3D = {50, 100};

constexpr int ScaleValue(int reference_value, int scale, int reference_scale)
{
    if (scale < reference_scale) return reference_value / 2;
    if (scale > reference_scale) return reference_value * 2;
    return reference_value;
}

constexpr int LevelOfScale(int scale, bool three_d)
{
    if (three_d) return scale == Reference3DScale ? 4 : 3;
    return scale == 25 ? 0 : (scale == Reference2DScale ? 1 : 2);
}

// ---------------------------------------------------------------------------------------------
// Hex geometry per zoom level, in pixels: row height, half row height, quarter width, column
// pitch, half column pitch, elevation step, cliff shifts, top margin. Any level outside 0..4 reads
// the level-1 row.

struct LevelGeometry
{
    int _row_height;
    int _half_row_height;
    int _quarter_width;
    int _column_pitch;
    int _half_column_pitch;
    int _elevation_step;
    int _cliff_shift_x;
    int _cliff_shift_y;
    int _top_margin;
};

inline constexpr std::array<LevelGeometry, 5> LevelGeometries = {{
    {15, 8, 4, 13, 7, 0, 0, 0, 8},
    {30, 15, 8, 26, 13, 0, 0, 0, 15},
    {60, 30, 16, 52, 26, 0, 0, 0, 30},
    {32, 16, 18, 55, 27, 4, 3, 3, 48},
    {64, 32, 37, 111, 55, 8, 7, 5, 96},
}};

// A zoom value outside 0..4 behaves as level 1.
constexpr int EffectiveLevel(int zoom)
{
    return zoom >= 0 && zoom <= 4 ? zoom : 1;
}

constexpr const LevelGeometry &GeometryOfLevel(int level)
{
    return LevelGeometries[static_cast<std::size_t>(EffectiveLevel(level))];
}

// How far a 3D ground, water or town sprite is lowered (or a plain feature raised).
constexpr int GroundLift3D(int level)
{
    return level == 3 ? 8 : 15;
}

// A pixel offset given at level-4 scale, converted to the level.
constexpr int ScaledOffset(int v, int level)
{
    switch (level) {
    case 0:
        return v / 8;
    case 2:
    case 3:
        return v / 2;
    case 4:
        return v;
    default:
        return v / 4;
    }
}

// ---------------------------------------------------------------------------------------------
// Directions

// The six directions in index order Up, Up-Right, Down-Right, Down, Down-Left, Up-Left.
inline constexpr std::array<int, 6> DirectionBits = {DirectionUp,        DirectionUpRight,
                                                     DirectionDownRight, DirectionDown,
                                                     DirectionDownLeft,  DirectionUpLeft};

// The cell order of the 63 non-empty direction combinations in the line sheets and the rows of
// the road-aware terrain lists.
inline constexpr std::array<int, 63> DirectionCells = {
    27, 45, 43, 23, 46, 29, 6,  10, 18, 34, 12, 2,  3,  5,  9,  17, 33, 1,  20, 36, 24,
    40, 48, 4,  51, 39, 61, 59, 55, 47, 52, 44, 21, 42, 49, 32, 35, 7,  14, 28, 56, 54,
    19, 22, 26, 38, 37, 16, 25, 13, 11, 41, 50, 8,  58, 53, 15, 30, 60, 57, 31, 62, 63};

// Position of a combination in DirectionCells, -1 for a set not in the list. A table: a map's
// redraw asks it several times a hex, mostly for no line at all.
inline constexpr std::array<signed char, 64> DirectionCellTable = [] {
    std::array<signed char, 64> table{};
    table.fill(-1);
    for (std::size_t n = 0; n < DirectionCells.size(); ++n)
        table[static_cast<std::size_t>(DirectionCells[n])] = static_cast<signed char>(n);
    return table;
}();
constexpr int DirectionCellOf(int set)
{
    return set >= 0 && set < 64 ? DirectionCellTable[static_cast<std::size_t>(set)] : -1;
}

// ---------------------------------------------------------------------------------------------
// Cell rectangles

struct ArtRect
{
    int _x = 0;
    int _y = 0;
    int _w = 0;
    int _h = 0;

    constexpr ArtRect Scaled(int scale, int reference_scale) const
    {
        return {ScaleValue(_x, scale, reference_scale), ScaleValue(_y, scale, reference_scale),
                ScaleValue(_w, scale, reference_scale), ScaleValue(_h, scale, reference_scale)};
    }
    constexpr bool operator==(const ArtRect &) const = default;
};

// Cell n of a grid of columns cells to a row, each w x h from (0, 0).
constexpr ArtRect GridCell(int n, int columns, int w, int h)
{
    return {n % columns * w, n / columns * h, w, h};
}

// ---------------------------------------------------------------------------------------------
// 2D terrain sheets (reference scale 50)

inline constexpr int Terrain2DCellWidth = 36;
inline constexpr int Terrain2DCellHeight = 30;
inline constexpr int Terrain2DColumns = 6;
inline constexpr int TerrainVariants = 6;

// 2DFeatures, 216 x 480: rows of six 36 x 30 cells.
inline constexpr int Features2DWidth = 216;
inline constexpr int Features2DHeight = 480;
inline constexpr int Features2DForestRow = 0;
inline constexpr int Features2DOrchardRow = 1;
inline constexpr int Features2DRoughRow = 2;
inline constexpr int Features2DMarshRow = 3;
inline constexpr int Features2DFieldRow = 4;
inline constexpr int Features2DLabelRow = 5; // column = label kind - 3
inline constexpr int Features2DTownRow = 6;
inline constexpr int Features2DWaterRow = 7;
inline constexpr int Features2DForestRoadRow = 8;   // 18 cells, rows 8 to 10
inline constexpr int Features2DTownRoadRow = 11;    // 12 cells, rows 11 and 12
inline constexpr int Features2DOrchardRoadRow = 13; // 6 cells
inline constexpr int Features2DBridgeRow = 14;      // direction index % 3, plus 3 for strength 0
inline constexpr int Features2DLastRow = 15;        // Blocked (column 0), highlight marks (1, 2)
inline constexpr int Features2DBlockedColumn = 0;
// The highlight mark: column 1 on the 50 sheet, column 2 on the 25 and 100 sheets; both columns
// hold it on every sheet.
inline constexpr int Features2DHighlightColumnLevel1 = 1;
inline constexpr int Features2DHighlightColumnOther = 2;
// Label kinds 3 to 8 have a symbol; higher kinds draw nothing.
inline constexpr int FirstLabelSymbolKind = 3;
inline constexpr int LabelSymbolCount = 6;

// The line sheets 2DTrails, 2DRoads, 2DPikes, 2DRail, 2DFords: 216 x 330, 63 cells in the
// DirectionCells order, six to a row.
inline constexpr int Lines2DWidth = 216;
inline constexpr int Lines2DHeight = 330;

// 2DHexSides, 294 x 396: rows of seven 42 x 36 cells (row 9 empty).
inline constexpr int HexSides2DWidth = 294;
inline constexpr int HexSides2DHeight = 396;
inline constexpr int HexSides2DCellWidth = 42;
inline constexpr int HexSides2DCellHeight = 36;
inline constexpr int HexSides2DColumns = 7;
inline constexpr int HexSidesStreamRow = 0;      // own-side combination - 1
inline constexpr int HexSidesCreekRow = 1;       // own-side combination - 1
inline constexpr int HexSidesBridgeLightRow = 2; // Pike over Stream, Road or Trail over Creek
inline constexpr int HexSidesBridgePikeRow = 3;  // Pike over Creek
inline constexpr int HexSidesBridgeRailRow = 4;  // Rail over Stream or Creek
inline constexpr int HexSidesCutRow = 5;         // direction index
inline constexpr int HexSidesStoneRow = 6;       // own-side combination - 1
inline constexpr int HexSidesFenceRow = 7;       // own-side combination - 1
inline constexpr int HexSidesEmbankRow = 8;      // direction index
inline constexpr int HexSidesSlopeRow = 10;      // direction index

// 2DGround, 216 x 840: six variants across, 28 shading rows down.
inline constexpr int Ground2DWidth = 216;
inline constexpr int Ground2DHeight = 840;
inline constexpr int Ground2DShadingRows = 28;

// 2DTrench 228 x 372 (cells 38 x 31) and 3DTrench 744 x 780 (cells 124 x 65), 67 cells each,
// six to a row.
inline constexpr int TrenchCells = 67;
inline constexpr int Trench2DWidth = 228;
inline constexpr int Trench2DHeight = 372;
inline constexpr int Trench2DCellWidth = 38;
inline constexpr int Trench2DCellHeight = 31;
inline constexpr int Trench3DWidth = 744;
inline constexpr int Trench3DHeight = 780;
inline constexpr int Trench3DCellWidth = 124;
inline constexpr int Trench3DCellHeight = 65;

// The neighbour masks of the trench cells, cell n for the first entry that matches.
inline constexpr std::array<int, TrenchCells> TrenchCells2D = {
    48, 6,  7,  14, 19, 26, 27, 45, 3,  44, 50, 24, 12, 17, 5,  29, 43, 58, 16, 32, 49, 8,  53,
    46, 1,  2,  4,  25, 13, 41, 40, 10, 20, 57, 17, 5,  15, 54, 63, 9,  36, 18, 33, 47, 31, 61,
    11, 59, 39, 60, 57, 22, 38, 34, 51, 30, 55, 23, 21, 62, 28, 35, 37, 42, 52, 56, 26};
inline constexpr std::array<int, TrenchCells> TrenchCells3D = {
    3,  5,  9,  17, 33, 1,  6,  10, 18, 34, 12, 2,  20, 36, 24, 40, 48, 4,  25, 13, 11, 41, 50,
    8,  19, 22, 26, 38, 37, 16, 52, 44, 21, 42, 49, 32, 35, 7,  14, 28, 56, 54, 27, 45, 43, 23,
    46, 29, 58, 53, 15, 30, 60, 57, 51, 39, 61, 59, 55, 47, 31, 62, 63, 0,  0,  0,  0};

// Shore pieces. A piece is drawn when every side of _land is land (a neighbour that is not
// Water), every side of _water is not, and, when _any_land or _any_water is set, at least one
// side of _any_land is land or one side of _any_water is not. Source and size at the reference
// scale; placed at the hex centre plus ScaledOffset of (dx, dy).
struct ShorePiece
{
    ArtRect _source;
    int _dx;
    int _dy;
    int _land;
    int _water;
    int _any_land;
    int _any_water;
};

namespace shore_detail {

inline constexpr int U = DirectionUp;
inline constexpr int UR = DirectionUpRight;
inline constexpr int DR = DirectionDownRight;
inline constexpr int D = DirectionDown;
inline constexpr int DL = DirectionDownLeft;
inline constexpr int UL = DirectionUpLeft;

inline constexpr std::array<ShorePiece, 18> Pieces2D = {{
    {{88, 1, 16, 16}, 32, -28, U | UR, 0, 0, 0},
    {{179, 46, 16, 11}, 32, -44, U, UR, 0, 0},
    {{38, 1, 25, 13}, -16, -36, U | UL, 0, 0, 0},
    {{164, 46, 16, 11}, -32, -44, U, UL, 0, 0},
    {{14, 48, 20, 12}, 40, -40, UR, U, 0, 0},
    {{110, 48, 20, 12}, -32, -40, UL, U, 0, 0},
    {{0, 7, 18, 18}, -36, 0, DL | UL, 0, 0, 0},
    {{90, 49, 16, 10}, -36, 12, DL, UL, 0, 0},
    {{195, 36, 16, 12}, -40, -16, UL, DL, 0, 0},
    {{179, 18, 18, 14}, -32, 32, D | DL, 0, 0, 0},
    {{54, 39, 12, 12}, -16, 40, D, DL, 0, 0},
    {{160, 18, 16, 14}, 24, 32, D | DR, 0, 0, 0},
    {{80, 38, 12, 12}, 16, 36, D, DR, 0, 0},
    {{114, 38, 12, 12}, -36, 44, DL, D, 0, 0},
    {{18, 38, 12, 12}, 36, 32, DR, D, 0, 0},
    {{128, 8, 16, 20}, 36, 0, DR | UR, D, 0, 0},
    {{42, 45, 14, 12}, 40, 8, DR, D | UR, 0, 0},
    {{149, 34, 16, 14}, 36, -16, UR, 0, D, DR},
}};

inline constexpr std::array<ShorePiece, 16> Pieces3D = {{
    {{150, 0, 75, 66}, 37, 0, U | UR, 0, 0, 0},
    {{375, 66, 75, 66}, 36, -46, U, UR, 0, 0},
    {{75, 0, 75, 66}, -37, 0, U | UL, 0, 0, 0},
    {{300, 66, 75, 66}, -36, -46, U, UL, 0, 0},
    {{0, 99, 75, 33}, 34, -16, UR, U, 0, 0},
    {{225, 99, 75, 33}, -34, -16, UL, U, 0, 0},
    {{0, 0, 75, 66}, -57, 0, DL | UL, 0, 0, 0},
    {{187, 66, 37, 66}, -54, -13, DL, UL, 0, 0},
    {{375, 0, 75, 66}, -27, 0, D | DL, 0, 0, 0},
    {{75, 66, 75, 66}, -37, 16, D, DL, 0, 0},
    {{300, 0, 75, 66}, 27, 0, D | DR, 0, 0, 0},
    {{150, 66, 75, 66}, 37, 16, D, DR, 0, 0},
    {{225, 66, 75, 33}, -34, 16, DL, D, 0, 0},
    {{0, 66, 75, 33}, 34, 16, DR, D, 0, 0},
    {{225, 0, 75, 66}, 57, 0, DR | UR, 0, 0, 0},
    {{75, 66, 37, 66}, 54, -13, DR, UR, 0, 0},
}};

} // namespace shore_detail

// 2DEdges (216 x 60), the 18 pieces in drawing order.
inline constexpr int Edges2DWidth = 216;
inline constexpr int Edges2DHeight = 60;
inline constexpr std::array<ShorePiece, 18> ShorePieces2D = shore_detail::Pieces2D;

// ---------------------------------------------------------------------------------------------
// 3D terrain sheets (reference scale 100)

inline constexpr int Terrain3DCellWidth = 150;
inline constexpr int Ground3DCellHeight = 94;
inline constexpr int Ground3DWidth = 900;
inline constexpr int Ground3DHeight = 1598;
inline constexpr int Ground3DShadingRows = 14;
inline constexpr int Ground3DMarshRow = 14;
inline constexpr int Ground3DRoughRow = 15;
inline constexpr int Ground3DLastRow = 16; // Blocked (column 0), highlight marks (1, 2)
inline constexpr int Highlight3DWidth = 150;
inline constexpr int Highlight3DHeight = 64;
// The highlight mark: column 2 on the 50 sheet (level 3), column 1 on the 100 sheet.
inline constexpr int Ground3DHighlightColumnLevel3 = 2;
inline constexpr int Ground3DHighlightColumnLevel4 = 1;

inline constexpr int Water3DWidth = 900;
inline constexpr int Water3DHeight = 93;
inline constexpr int Water3DCellHeight = 93;

// 3DFeatures 900 x 560, 150 x 140 cells: row 0 Field, row 1 label symbols, rows 2 and 3 Town
// road cells (row 2 is also the plain Town of variant V).
inline constexpr int Features3DWidth = 900;
inline constexpr int Features3DHeight = 560;
inline constexpr int Features3DCellHeight = 140;
inline constexpr int Features3DFieldRow = 0;
inline constexpr int Features3DLabelRow = 1;
inline constexpr int Features3DTownRow = 2;

// 3DTrees 900 x 564, 150 x 94 cells: row 0 Forest, 1 Orchard, 2 to 4 Forest road cells, 5
// Orchard road cells.
inline constexpr int Trees3DWidth = 900;
inline constexpr int Trees3DHeight = 564;
inline constexpr int Trees3DCellHeight = 94;
inline constexpr int Trees3DForestRow = 0;
inline constexpr int Trees3DOrchardRow = 1;
inline constexpr int Trees3DForestRoadRow = 2;
inline constexpr int Trees3DOrchardRoadRow = 5;

// 3DTrails, 3DRoads, 3DPikes, 3DRail: 744 x 704, 63 cells of 124 x 64 in DirectionCells order.
inline constexpr int Lines3DWidth = 744;
inline constexpr int Lines3DHeight = 704;
inline constexpr int Line3DCellWidth = 124;
inline constexpr int Line3DCellHeight = 64;

// 3DFords 360 x 33: one 60 x 33 cell per direction index.
inline constexpr int Fords3DWidth = 360;
inline constexpr int Fords3DHeight = 33;
inline constexpr int Ford3DCellWidth = 60;
inline constexpr int Ford3DCellHeight = 33;

// 3DBridges 213 x 46: bridges over streams and creeks, 71 x 46, columns Up, Up-Right, Up-Left.
inline constexpr int Bridges3DWidth = 213;
inline constexpr int Bridges3DHeight = 46;
inline constexpr int Bridges3DCellWidth = 71;
// 3DBridge 408 x 156: the forces layer's bridges, 136 x 78, column direction index % 3, row 1
// for a bridge of strength 0.
inline constexpr int Bridge3DWidth = 408;
inline constexpr int Bridge3DHeight = 156;
inline constexpr int Bridge3DCellWidth = 136;
inline constexpr int Bridge3DCellHeight = 78;

// 3DStreams and 3DCreeks 180 x 270: 27 cells of 60 x 30, three to a row (cell 8 unused).
inline constexpr int Streams3DWidth = 180;
inline constexpr int Streams3DHeight = 270;
inline constexpr int Stream3DCellWidth = 60;
inline constexpr int Stream3DCellHeight = 30;
inline constexpr int Stream3DColumns = 3;
inline constexpr int Stream3DCells = 27;
inline constexpr int UnusedStreamCell = 8;

struct StreamPiece
{
    int _dx;
    int _dy;
    int _cell;
};
inline constexpr std::array<StreamPiece, 26> StreamPieces3D = {{
    {30, -17, 18},  {54, -17, 19},  {-36, -11, 20}, {30, -17, 3},  {64, -15, 4},   {27, -18, 5},
    {30, -16, 0},   {54, 35, 1},    {27, -16, 2},   {54, -16, 15}, {28, -17, 16},  {-45, -1, 17},
    {54, 33, 21},   {-15, -15, 22}, {-27, -14, 23}, {76, 0, 24},   {-29, -15, 25}, {-29, -15, 26},
    {-18, -14, 12}, {-29, -17, 13}, {-15, 32, 14},  {-6, -14, 9},  {-29, -14, 10}, {-29, -14, 11},
    {76, 3, 6},     {-14, 33, 7},
}};

// 3DBlocked 243 x 117: 81 x 39 cells, row 0 Fence, 1 Embank, 2 Stone; column 0 the sides
// Up-Left and Down-Right, 1 Up and Down, 2 Up-Right and Down-Left.
inline constexpr int Blocked3DWidth = 243;
inline constexpr int Blocked3DHeight = 117;
inline constexpr int Blocked3DCellWidth = 81;
inline constexpr int Blocked3DCellHeight = 39;
inline constexpr int Blocked3DFenceRow = 0;
inline constexpr int Blocked3DEmbankRow = 1;
inline constexpr int Blocked3DStoneRow = 2;
constexpr int Blocked3DColumn(int direction_index)
{
    constexpr std::array<int, 6> columns = {1, 2, 0, 1, 2, 0};
    return columns[static_cast<std::size_t>(direction_index)];
}

// 3DDrops: the faces of cuts on the front sides, by side and difference in levels (1, 2, 3 or
// more). Sheet 286 x 180.
inline constexpr int Drops3DWidth = 286;
inline constexpr int Drops3DHeight = 180;
struct DropSide
{
    int _direction;
    int _x;
    int _w;
};
inline constexpr std::array<DropSide, 3> DropSides3D = {{
    {DirectionDownLeft, 150, 36},
    {DirectionDown, 187, 75},
    {DirectionDownRight, 250, 36},
}};
struct DropDepth
{
    int _y;
    int _h;
};
inline constexpr std::array<DropDepth, 3> DropDepths3D = {{{20, 40}, {70, 50}, {120, 60}}};

// 3DHexEdges (450 x 132), the 16 shore pieces in drawing order. Piece 16 is the left part of
// piece 10 and piece 8 the right part of piece 12: the sheet holds them once.
inline constexpr int HexEdges3DWidth = 450;
inline constexpr int HexEdges3DHeight = 132;
inline constexpr std::array<ShorePiece, 16> ShorePieces3D = shore_detail::Pieces3D;

// ---------------------------------------------------------------------------------------------
// Road-aware terrain lists

// A road cell of a Forest, Orchard or Town leaves room on these sides (DirectionSet bits) for a
// line from the hex centre to the side: its trees, tree rows or houses stand clear of them.
inline constexpr std::array<int, 18> ForestRoadOpen = {43, 27, 9,  59, 18, 36, 47, 59, 21,
                                                       59, 63, 42, 63, 63, 63, 63, 63, 63};
inline constexpr std::array<int, 6> OrchardRoadOpen = {63, 63, 63, 63, 63, 63};
inline constexpr std::array<int, 12> TownRoadOpen = {43, 27, 9, 59, 18, 36, 63, 63, 63, 63, 63, 63};

inline constexpr int ForestListCapacity = 19;
inline constexpr int OrchardListCapacity = 7;
inline constexpr int TownListCapacity = 15;

template <std::size_t Capacity>
using RoadList = std::array<int, Capacity>;

namespace road_lists_detail {

// The rows fixed by the rules: combination positions 0, 1, 2 and 62.
struct FixedRow
{
    int _row;
    std::array<int, 13> _cells; // ends at -1
};
inline constexpr std::array<FixedRow, 4> ForestFixed = {{
    {0, {1, 3, 7, 9, 10, 13, 15, 16, 17, -1}},
    {1, {10, 16, 17, -1}},
    {2, {0, 3, 6, 7, 9, 10, 12, 13, 14, 15, 16, 17, -1}},
    {62, {12, 13, 14, 15, 16, 17, -1}},
}};
inline constexpr std::array<FixedRow, 4> OrchardFixed = {{
    {0, {1, 3, 4, 5, -1}},
    {1, {4, 5, -1}},
    {2, {0, 1, 2, 3, 4, 5, -1}},
    {62, {0, 1, 2, 3, 4, 5, -1}},
}};
inline constexpr std::array<FixedRow, 4> TownFixed = {{
    {0, {1, 3, 7, 9, 10, 11, -1}},
    {1, {10, 11, -1}},
    {2, {0, 3, 6, 7, 8, 9, 10, 11, -1}},
    {62, {6, 7, 8, 9, 10, 11, -1}},
}};

// The other rows: every cell open on all sides of the combination whose extra open sides are
// within one of the tightest fit, widened to the second tightest when that leaves fewer than
// two, in cell order; the tightest fits look least like a clearing.
template <std::size_t Capacity, std::size_t Cells>
constexpr std::array<RoadList<Capacity>, 63> MakeLists(const std::array<int, Cells> &open,
                                                       const std::array<FixedRow, 4> &fixed)
{
    std::array<RoadList<Capacity>, 63> lists{};
    for (std::size_t n = 0; n < 63; ++n) {
        RoadList<Capacity> &list = lists[n];
        for (int &v : list)
            v = -1;
        const int combination = DirectionCells[n];
        bool is_fixed = false;
        for (const FixedRow &row : fixed) {
            if (row._row != static_cast<int>(n)) continue;
            for (std::size_t i = 0; i < Capacity && row._cells[i] >= 0; ++i)
                list[i] = row._cells[i];
            is_fixed = true;
        }
        if (is_fixed) continue;
        std::array<int, 7> count_by_extra{};
        for (int o : open)
            if ((o & combination) == combination)
                ++count_by_extra[static_cast<std::size_t>(
                    std::popcount(static_cast<unsigned>(o & ~combination)))];
        int best = 0;
        while (best < 7 && count_by_extra[static_cast<std::size_t>(best)] == 0)
            ++best;
        int limit = best + 1;
        int within = 0;
        for (int e = 0; e <= limit && e < 7; ++e)
            within += count_by_extra[static_cast<std::size_t>(e)];
        while (within < 2 && limit < 6)
            within += count_by_extra[static_cast<std::size_t>(++limit)];
        std::size_t k = 0;
        for (std::size_t c = 0; c < Cells && k + 1 < Capacity; ++c) {
            const int o = open[c];
            if ((o & combination) != combination) continue;
            if (std::popcount(static_cast<unsigned>(o & ~combination)) > limit) continue;
            list[k++] = static_cast<int>(c);
        }
    }
    return lists;
}

} // namespace road_lists_detail

// Row n: the candidate cells for combination DirectionCells[n], ending at -1.
inline constexpr std::array<RoadList<ForestListCapacity>, 63> ForestRoadLists =
    road_lists_detail::MakeLists<ForestListCapacity>(ForestRoadOpen,
                                                     road_lists_detail::ForestFixed);
inline constexpr std::array<RoadList<OrchardListCapacity>, 63> OrchardRoadLists =
    road_lists_detail::MakeLists<OrchardListCapacity>(OrchardRoadOpen,
                                                      road_lists_detail::OrchardFixed);
inline constexpr std::array<RoadList<TownListCapacity>, 63> TownRoadLists =
    road_lists_detail::MakeLists<TownListCapacity>(TownRoadOpen, road_lists_detail::TownFixed);

// ---------------------------------------------------------------------------------------------
// Unit and marker sheets: grids of square cells, 12 to a row

inline constexpr int SymbolColumns = 12;
constexpr int SymbolCellSize(int level)
{
    return level == 2 || level == 4 ? 64 : 32;
}
// 2DSymbols25/50/100 and the "a" alternatives hold cells 0 to 131, 3DSymbols50/100 0 to 71.
inline constexpr int Symbols2DCells = 132;
inline constexpr int Symbols3DCells = 72;

// Cells of the 2D symbol sheets.
inline constexpr int UnitsPresentCell = 0;
inline constexpr int TargetMarkCell2D = 1; // the melee hex and the current fire's target
inline constexpr int ConfederateContactCell = 6;
inline constexpr int UnionContactCell = 7;
inline constexpr int SightBlockCell2D = 9;
inline constexpr int ObjectiveCell = 10; // any owner but 1
inline constexpr int ConfederateObjectiveCell = 11;
inline constexpr int ConfederateBoxCell = 12; // normal, highlighted, other highlight colour
inline constexpr int UnionBoxCell = 15;
inline constexpr int SupplySourceCell = 20; // source value 1; 21 any other
inline constexpr int CompassCell = 23;
inline constexpr int UnitSymbolCell = 24; // + facing index + arm offset
inline constexpr int InfantryColumnOffset = 6;
inline constexpr int CavalryDismountedOffset = 12;
inline constexpr int CavalryMountedOffset = 18;
inline constexpr int ArtilleryUnlimberedOffset = 24;
inline constexpr int ArtilleryLimberedOffset = 30;
inline constexpr int SupplyWagonCell = 61;
inline constexpr int RoutedCell = 62;
inline constexpr int GunboatCell = 63;
inline constexpr int DisruptedMarkCell = 66; // the unit lists' mark, source (192, 160)
inline constexpr int UnionLeaderCell = 70;
inline constexpr int ConfederateLeaderCell = 71;
inline constexpr int AbatisCellLevel0 = 72; // + (column + row) % 6, 2DSymbols25 only
inline constexpr int TrenchCellLevel0 = 84; // + (column + row) % 6, 2DSymbols25 only
// The panel's formation symbols on 2DSymbols50 (and 100): line, column, skirmishers + facing.
inline constexpr int FormationLineCell = 72;
inline constexpr int FormationColumnCell = 78;
inline constexpr int CostMarkCell = 84; // zoom 1 and 2
inline constexpr int FormationSkirmishCell = 85;
inline constexpr int BreastworksCell = 96; // + direction index, zoom 1 and 2
// The movement trail marks: cell 101 + v for a trail value v of 1 to 6 (the direction index of
// the step that left the hex, plus 1); they sit in free cells, clear of the contact markers.
inline constexpr int TrailMarkBase2D = 101;
inline constexpr int AbatisCell = 108;    // + (column + row) % 6, zoom 1 and 2
inline constexpr int TurnTimerCell = 114; // states 1, 2, 4, 3 in cells 114 to 117
inline constexpr int TrenchCell = 120;    // + (column + row) % 6, zoom 1 and 2
constexpr int TrailMarkCell2D(int v)
{
    return TrailMarkBase2D + v;
}
// The status bar's turn-timer icon of a state 1 to 4.
constexpr int TurnTimerIconCell(int state)
{
    constexpr std::array<int, 5> cells = {-1, 114, 115, 117, 116};
    return state >= 1 && state <= 4 ? cells[static_cast<std::size_t>(state)] : -1;
}

// Cells of the 3D symbol sheets.
inline constexpr int UnionContactCell3D = 0;
inline constexpr int ConfederateContactCell3D = 1;
inline constexpr int CarnageLightCell3D = 4;   // + 12 side + (column + row) % 5
inline constexpr int CarnageHeavyCell3D = 9;   // + 12 side
inline constexpr int CarnageMediumCell3D = 10; // + 12 side + (column + row) % 2
inline constexpr int MeleeMarkCell3D = 13;
inline constexpr int ObjectiveCell3D = 14;   // owner 0; 15 any other
inline constexpr int TrailMarkBase3D = 23;   // cell 23 + v
inline constexpr int BreastworksCell3D = 30; // + direction index
inline constexpr int SightBlockCell3D = 36;
inline constexpr int CostMarkCell3D = 38;
inline constexpr int FirstSideBodiesCell3D = 39;  // + (column + row) % 3
inline constexpr int SecondSideBodiesCell3D = 42; // + (column + row) % 2
inline constexpr int AbatisCell3D = 48;           // + (column + row) % 6
inline constexpr int SupplySourceCell3D = 54;     // value 0; 55 any other
inline constexpr int TrenchCell3D = 60;           // + (column + row) % 6
constexpr int TrailMarkCell3D(int v)
{
    return TrailMarkBase3D + v;
}

// Where a counter box sits in its cell at zoom 0, 1 and 2: along the left edge of the box runs
// the formation colour bar.
inline constexpr std::array<ArtRect, 3> CounterBoxes = {{
    {10, 11, 12, 11},
    {4, 7, 24, 22},
    {8, 14, 48, 44},
}};

// ---------------------------------------------------------------------------------------------
// Art variants and portraits

// Every unit picture number (an item's art variant) from 0 to UnitArtVariants - 1 has an "Info"
// picture and a row on each figure sheet of letters a, b, c and g. Its side and the arm its
// picture shows:
enum class VariantArm : int {
    Infantry,
    Artillery,
    Cavalry,
    Gunboat,
};
struct ArtVariant
{
    int _side;
    VariantArm _arm;
    int _style; // the uniform or boat of the side: 0 plain, 1 trimmed, 2 distinct
};
inline constexpr int UnitArtVariants = 24;
inline constexpr std::array<ArtVariant, UnitArtVariants> ArtVariants = {{
    {0, VariantArm::Artillery, 0}, // 0 spiked row
    {0, VariantArm::Infantry, 0},  {0, VariantArm::Artillery, 1}, {0, VariantArm::Cavalry, 1},
    {1, VariantArm::Infantry, 0},  {1, VariantArm::Artillery, 0}, // 5 spiked row
    {1, VariantArm::Cavalry, 1},   {1, VariantArm::Artillery, 1}, {0, VariantArm::Infantry, 1},
    {0, VariantArm::Artillery, 0}, // 9 spiked row
    {0, VariantArm::Infantry, 2},  {0, VariantArm::Cavalry, 2},   {0, VariantArm::Artillery, 2},
    {1, VariantArm::Artillery, 0}, // 13 spiked row
    {1, VariantArm::Infantry, 1},  {1, VariantArm::Infantry, 2},  {1, VariantArm::Cavalry, 2},
    {0, VariantArm::Artillery, 0}, // 17 spiked row
    {1, VariantArm::Artillery, 2}, {0, VariantArm::Gunboat, 0},   {1, VariantArm::Gunboat, 0},
    {1, VariantArm::Artillery, 0}, // 21 spiked row
    {0, VariantArm::Gunboat, 1},   {1, VariantArm::Gunboat, 1},
}};
// Rows of "3DUnits%c" a that show spiked guns: the first row of each subtype group.
inline constexpr std::array<int, 6> SpikedGunRows = {0, 5, 9, 13, 17, 21};
constexpr int SpikedRowOf(int subtype)
{
    if (subtype <= 4) return 0;
    if (subtype <= 8) return 5;
    if (subtype <= 12) return 9;
    if (subtype <= 16) return 13;
    if (subtype <= 20) return 17;
    return 21;
}
constexpr bool IsSpikedRow(int row)
{
    return std::find(SpikedGunRows.begin(), SpikedGunRows.end(), row) != SpikedGunRows.end();
}

// Portraits 0 to Portraits - 1 of "Info/Leaders"; none wears a side's colours.
inline constexpr int Portraits = 24;

// ---------------------------------------------------------------------------------------------
// 3D figure, base and animation sheets (sizes at zoom 3; the 100 sheets double them)

struct FigureSheet
{
    char _letter;
    int _w;
    int _h;
    int _per_row;
    int _rows;
};
// a unlimbered artillery and other arms, b mounted cavalry, c infantry and dismounted cavalry
// (its last row routed), d limbered artillery (rows by side) and supply wagons (row 2), e mounted
// leaders, f leaders on foot (rows by side), g gunboats.
inline constexpr std::array<FigureSheet, 7> FigureSheets = {{
    {'a', 51, 48, 6, UnitArtVariants},
    {'b', 37, 27, 6, UnitArtVariants},
    {'c', 33, 33, 12, UnitArtVariants + 1},
    {'d', 60, 43, 6, 3},
    {'e', 25, 28, 6, 2},
    {'f', 10, 22, 6, 2},
    {'g', 52, 56, 6, UnitArtVariants},
}};
inline constexpr int RoutedRow = UnitArtVariants; // on sheet c
inline constexpr int WagonRow = 2;                // on sheet d

// Bases: rows plain, selected, highlighted, both (Union columns 0-2, Confederate 3-5), then the
// row of cells 24 to 29 (highlighted, then plain, with bases off).
inline constexpr std::array<FigureSheet, 6> BaseSheets = {{
    {'a', 42, 30, 6, 5},
    {'b', 48, 24, 6, 5},
    {'c', 43, 22, 6, 5},
    {'d', 51, 25, 6, 5},
    {'e', 46, 20, 6, 5},
    {'f', 20, 10, 6, 5},
}};

// Explosion (six rows: 0-4 artillery strikes, 5 musketry and melee) and firing (twelve rows:
// facing index, plus 6 for guns), twelve frames a row; the explosion's zoom-4 cells are 63 x 64,
// not twice 31 x 32.
inline constexpr FigureSheet ExplosionSheet = {'x', 31, 32, 12, 6};
inline constexpr FigureSheet ExplosionSheet100 = {'x', 63, 64, 12, 6};
inline constexpr FigureSheet FiringSheet = {'f', 30, 28, 12, 12};

// ---------------------------------------------------------------------------------------------
// Panel pictures ("Info/")

inline constexpr int UnitBoxWidth = 184;
inline constexpr int UnitBoxHeight = 121;
inline constexpr int LeaderBoxWidth = 110;
inline constexpr int LeaderBoxHeight = 121;
inline constexpr int TerrainBoxSize = 121;
inline constexpr int UnitNameWidth = 90;
inline constexpr int UnitNameHeight = 18;
inline constexpr int UnitPictureWidth = 70;
inline constexpr int UnitPictureHeight = 86;
inline constexpr int PortraitWidth = 70;
inline constexpr int PortraitHeight = 80;
inline constexpr int PictureColumns = 12;
inline constexpr int ShiftVerticalWidth = 92; // ShiftUp, ShiftDown
inline constexpr int ShiftVerticalHeight = 16;
inline constexpr int ShiftSideWidth = 20; // ShiftLeft, ShiftRight
inline constexpr int ShiftSideHeight = 60;
// "Info/Anon": row = side; cell 0 the unknown figure, 1 to 11 replacement leaders.
inline constexpr int AnonReplacements = 11;

// ---------------------------------------------------------------------------------------------
// "Screens/"

inline constexpr int PhaseBoxWidth = 266;
inline constexpr int PhaseBoxHeight = 137;
inline constexpr int PhaseBoxColumns = 5;
inline constexpr int PhaseBoxRows = 2;
constexpr ArtRect PhaseBoxCell(int column, int row)
{
    return {PhaseBoxWidth * column + 1, PhaseBoxHeight * row + 1, PhaseBoxWidth, PhaseBoxHeight};
}
// "Turn %d of %d" is centred on this x with its top at this y.
inline constexpr int PhaseBoxTurnX = 49;
inline constexpr int PhaseBoxTurnY = 106;
inline constexpr int VictoryWidth = 800; // the cover's size
inline constexpr int VictoryHeight = 600;

// ---------------------------------------------------------------------------------------------
// "Resources/"

// Cursors 7 to 9 move (small, standard, large), 10 to 12 fire; the transparent colour is the
// pixel (0, 0), the hot spot the pixel that points.
struct CursorArt
{
    int _id;
    int _size;
    int _hot_x;
    int _hot_y;
};
inline constexpr std::array<CursorArt, 6> CursorArts = {{
    {7, 24, 2, 2},
    {8, 32, 2, 2},
    {9, 48, 3, 3},
    {10, 24, 12, 12},
    {11, 32, 16, 16},
    {12, 48, 24, 24},
}};
inline std::string CursorFileName(int id)
{
    return std::string(ResourcesArtFolder) + "Cursor" + std::to_string(id) + ".bmp";
}
inline std::string BitmapFileName(int id)
{
    return std::string(ResourcesArtFolder) + "Bitmap" + std::to_string(id) + ".bmp";
}
inline std::string ResourceFileName(const char *resource)
{
    return std::string(ResourcesArtFolder) + resource + ".bmp";
}

// The toolbar's button sets (command ids in order, 0 a separator).
inline constexpr std::array<int, 34> ToolbarCommonSet = {
    1627, 1503, 1504, 1506, 720,  910,  103,  0,    1126, 1126, 1126, 1127,
    1127, 1127, 1128, 1128, 1128, 1129, 1129, 1129, 1130, 1130, 1130, 1131,
    1131, 1131, 0,    1612, 1611, 1610, 1609, 1621, 202,  0};
inline constexpr std::array<int, 63> ToolbarAllOwn = {
    301,  302,  306, 309, 304, 305, 303, 307, 311, 310, 308, 312,  314, 313, 909, 604,
    601,  501,  503, 502, 605, 718, 607, 602, 603, 609, 606, 401,  403, 405, 404, 402,
    1501, 1502, 711, 710, 715, 713, 712, 716, 714, 705, 723, 1113, 702, 701, 703, 722,
    707,  708,  709, 802, 803, 808, 814, 805, 813, 809, 812, 801,  806, 811, 816};
inline constexpr std::array<int, 16> ToolbarUnitOwn = {301, 302, 306, 309, 304, 305, 303, 307,
                                                       311, 310, 308, 312, 314, 707, 708, 709};
inline constexpr std::array<int, 7> ToolbarCombatOwn = {313, 909, 401, 403, 405, 404, 402};
inline constexpr std::array<int, 12> ToolbarReportOwn = {604, 601, 501, 503, 502, 605,
                                                         718, 607, 602, 603, 609, 606};
inline constexpr std::array<int, 17> ToolbarMapOwn = {
    1501, 1502, 711, 710, 715, 713, 712, 716, 714, 705, 723, 1113, 702, 701, 703, 722, 0};
inline constexpr std::array<int, 12> ToolbarHighlightOwn = {802, 803, 808, 814, 805, 813,
                                                            809, 812, 801, 806, 811, 816};
inline constexpr std::array<int, 83> ToolbarStaticAll = {
    201, 910, 103, 301, 302, 0,    306, 309, 304,  305,  303, 0,   307,  311,  310, 308, 312,
    0,   314, 313, 909, 604, 601,  0,   501, 503,  502,  605, 718, 0,    607,  602, 603, 609,
    606, 0,   401, 403, 405, 404,  402, 0,   1501, 1502, 711, 720, 710,  0,    715, 713, 712,
    716, 714, 0,   705, 723, 1113, 702, 0,   701,  703,  722, 707, 708,  709,  0,   802, 803,
    808, 814, 805, 0,   813, 809,  812, 801, 806,  0,    811, 816, 1503, 1504, 1627};

// The buttons of a drawn category toolbar: the common part, then the category's own (0 all,
// 1 unit, 2 combat, 4 report, 5 map, 6 highlight; any other category shows the "All" set).
inline std::vector<int> ToolbarCategorySet(int category)
{
    std::vector<int> ids(ToolbarCommonSet.begin(), ToolbarCommonSet.end());
    auto add = [&ids](const auto &own) {
        ids.insert(ids.end(), own.begin(), own.end());
    };
    switch (category) {
    case 1:
        add(ToolbarUnitOwn);
        break;
    case 2:
        add(ToolbarCombatOwn);
        break;
    case 4:
        add(ToolbarReportOwn);
        break;
    case 5:
        add(ToolbarMapOwn);
        break;
    case 6:
        add(ToolbarHighlightOwn);
        break;
    default:
        add(ToolbarAllOwn);
        break;
    }
    return ids;
}

// The image strips: 10 the "None" toolbar; 11 to 13 "Static All" small, medium, large (one row
// on white); the drawn category toolbars 14 to 16, 18 to 20 small, 21 to 26 medium, 27 to 29
// and 31 to 33 large, categories 0, 1, 2, 4, 5, 6 in that order (two rows, normal above
// pressed).
inline constexpr int NoneToolbarBitmap = 10;
inline constexpr std::array<int, 3> StaticToolbarBitmaps = {11, 12, 13};
inline constexpr std::array<int, 3> ToolbarImageSizes = {20, 30, 40};
inline constexpr std::array<int, 6> ToolbarCategories = {0, 1, 2, 4, 5, 6};
inline constexpr std::array<std::array<int, 6>, 3> CategoryToolbarBitmaps = {{
    {14, 15, 16, 18, 19, 20},
    {21, 22, 23, 24, 25, 26},
    {27, 28, 29, 31, 32, 33},
}};

// "Sides": ten 18-pixel pictures (item kinds 0 to 7, Union 8, Confederate 9); "Players":
// pictures of 18 x 12 from x 0, picture n for player number n, 0 for nobody. White is the mask.
inline constexpr int SidesPictureWidth = 18;
inline constexpr int SidesPictureHeight = 16;
inline constexpr int SidesPictures = 10;
inline constexpr int PlayersPictureWidth = 18;
inline constexpr int PlayersPictureHeight = 12;
inline constexpr int PlayersPictures = 33;
inline constexpr int ProgramIconLargeSize = 32;
inline constexpr int ProgramIconSmallSize = 16;

// ---------------------------------------------------------------------------------------------
// The hex shape of ground, water and highlight cells

enum class HexCellShape : int {
    Flat,  // a 2D cell centred on the hex centre
    Face,  // a 3D highlight: the top face, its top edge on the cell's top row
    Prism, // 3D ground and water: the top face and the side face below it to the cell's bottom
};

namespace hex_shape_detail {

// The smallest factor by which the level's hexagon must grow to hold the point.
inline double Gauge(const LevelGeometry &g, double x, double y)
{
    const double w = g._column_pitch - g._quarter_width;
    const double e = g._column_pitch - 2.0 * g._quarter_width;
    const double h = g._half_row_height;
    return std::max(std::abs(y) / h, (std::abs(x) + e * std::abs(y) / h) / w);
}

// True when no neighbour centre is nearer than the hex's own; the neighbours of an even and an
// odd column differ by a pixel at level 0, and a cell must fit both.
inline bool Nearest(const LevelGeometry &g, double x, double y)
{
    const double own = Gauge(g, x, y);
    const double rh = g._row_height;
    const double p = g._column_pitch;
    const double low = g._row_height - g._half_row_height; // how much lower an even column sits
    const double high = g._half_row_height;
    bool fits_any = false;
    for (int parity = 0; parity < 2; ++parity) {
        // The columns beside an even column sit higher by `low`, beside an odd one lower.
        const double up = parity == 0 ? -low : -high;
        const double down = parity == 0 ? rh - low : rh - high;
        const double others[6][2] = {{0, -rh}, {0, rh}, {p, up}, {p, down}, {-p, up}, {-p, down}};
        bool fits = true;
        for (const auto &o : others)
            if (Gauge(g, x - o[0], y - o[1]) < own - 1e-9) fits = false;
        fits_any = fits_any || fits;
    }
    return fits_any;
}

} // namespace hex_shape_detail

// Whether pixel (i, j) of a w x h cell of that shape at that level is inside the hex: the pixels
// that hold no nearer hex centre, so that the cells of neighbouring hexes tile without gaps.
inline bool InsideHexCell(HexCellShape shape, int level, int w, int h, int i, int j)
{
    if (i < 0 || j < 0 || i >= w || j >= h) return false;
    const LevelGeometry &g = GeometryOfLevel(level);
    const double x = i + 0.5 - w / 2;
    if (shape == HexCellShape::Flat) return hex_shape_detail::Nearest(g, x, j + 0.5 - h / 2);
    const double y = j + 0.5 - g._row_height / 2;
    if (shape == HexCellShape::Face) return hex_shape_detail::Nearest(g, x, y);
    // The side face: the top face swept down to the cell's bottom.
    const double depth = h - g._row_height;
    const double swept = std::clamp(0.0, y - depth, y);
    return hex_shape_detail::Nearest(g, x, swept) && y <= g._half_row_height + depth;
}

// The same for a highlight mark: the hex grown by a pixel all round. The view moves marks by a
// pixel to keep their checkerboards in step, and the marks of neighbouring hexes then still meet
// without a seam; where they overlap, both put their dark pixels on the same places.
inline bool InsideMarkCell(HexCellShape shape, int level, int w, int h, int i, int j)
{
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di)
            if (InsideHexCell(shape, level, w, h, i + di, j + dj)) return true;
    return false;
}
