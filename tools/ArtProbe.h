/*
 * Turns the layout constants into a list of picture files and their cells, and maps a file and
 * cell number to a colour and back. Each builder in the detail namespace makes one sheet: it sets
 * the name and size, appends cells in number order, then corrects the exceptions, such as empty
 * places, hex shapes and highlight marks. The position in the catalogue is the file number and the
 * position in a file's cell list is the cell number, and those two numbers are what ProbeColour
 * packs, so the order of appending is part of the encoding. ProbePaintOrder and InsideArtCell
 * settle which cell a pixel belongs to, and DecodeProbe leads from a drawn pixel back to the
 * numbers. The functions share no state, and the catalogue is built anew at each call.
 */
#pragma once
// Every picture file the program loads, with its size and its cells, and the probe code: in the
// probe art each cell (or piece) is one flat colour that names its file and cell, so that a test
// reading a single pixel of a drawing knows which cell of which file, and so which scale, was
// drawn there. The art generator draws both sets from this list; the tests check them against it.

#include "gr/ArtLayout.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A cell's number is its place in its file's grid (or its piece number); a place the layout
// leaves empty has an empty rectangle.
struct ArtCell
{
    // Measured in the file's own pixels, after scaling, so InsideArtCell can compare it with a
    // pixel directly.
    ArtRect _rect;
    bool _hex = false; // only the pixels InsideHexCell names belong to it
    // Read only when _hex is set.
    HexCellShape _shape = HexCellShape::Flat;
    // Has an effect only together with _hex, because InsideArtCell returns for a plain rectangle
    // before it looks at this flag.
    bool _mark = false; // a highlight mark: the pixels InsideMarkCell names
};

struct ArtFile
{
    std::string _name; // below the home folder, "Map/2DGround50.bmp"
    int _width = 0;
    int _height = 0;
    bool _transparent = false; // magenta at (0, 0) marks the transparent colour
    // Picture and PictureGrid leave this at 1; their cells are plain rectangles, for which the
    // level is not read.
    int _level = 1;            // the zoom level a map sheet serves
    // The index is the cell number, so an unused place inside a grid stays in the list as an empty
    // entry; removing it would renumber the cells after it.
    std::vector<ArtCell> _cells;
};

struct ProbeRgb
{
    std::uint8_t _r = 0;
    std::uint8_t _g = 0;
    std::uint8_t _b = 0;
    constexpr bool operator==(const ProbeRgb &) const = default;
};

// No cell colour can equal this: blue in a cell colour runs from 64 to 127, and here it is 255.
inline constexpr ProbeRgb ProbeKey = {255, 0, 255};
// What the probe art holds where no cell is: in an opaque file this grey, which decodes to none.
inline constexpr ProbeRgb ProbeBackground = {128, 128, 128};
// File numbers run from 0 to 253 and give red 1 to 254. A file number of 254 would give red 255,
// which DecodeProbe refuses.
inline constexpr int ProbeMaxFiles = 254;
// Eight bits of the cell go into green and six into blue, 14 in all. Cell 16383 gives green 255
// and blue 127; cell 16384 would come out with the same colour as cell 0.
inline constexpr int ProbeMaxCells = 1 << 14;

// Red is the file number plus one, green the low byte of the cell, blue 64 plus the cell's high
// bits: never black, white or magenta.
constexpr ProbeRgb ProbeColour(int file, int cell)
{
    // File 2, cell 300 gives red 3, green 300 & 255 = 44 and blue 64 | 1 = 65. The ranges are not
    // checked here, so the caller must keep both numbers below the two limits above.
    return {static_cast<std::uint8_t>(file + 1), static_cast<std::uint8_t>(cell & 0xFF),
            static_cast<std::uint8_t>(0x40 | (cell >> 8))};
}

// False for a colour no probe cell has.
constexpr bool DecodeProbe(ProbeRgb rgb, int &file, int &cell)
{
    // The top two bits of blue must be exactly 01. That turns away black (00), the grey background
    // (128 is 10) and magenta or white (255 is 11). On false, file and cell are left as they were.
    if (rgb._r == 0 || rgb._r > ProbeMaxFiles || (rgb._b & 0xC0) != 0x40) return false;
    file = rgb._r - 1;
    // Undoes the packing: green 44 and blue 65 give (1 << 8) | 44 = 300. The numbers are not
    // compared with a catalogue, so a caller that indexes one with them has to check the range
    // itself.
    cell = ((rgb._b & 0x3F) << 8) | rgb._g;
    return true;
}

namespace art_catalogue_detail {

// Width, height and the resulting position are given at the reference scale and scaled afterwards.
// Callers whose cell sizes are already in file pixels pass 1 and 1.
inline void AddGrid(ArtFile &file, int count, int columns, int w, int h, int scale, int reference)
{
    // The list must be empty on entry for n to become the cell number; the builders call this
    // once, on a fresh file.
    for (int n = 0; n < count; ++n)
        file._cells.push_back({GridCell(n, columns, w, h).Scaled(scale, reference)});
}

// Takes the sheet's size at the reference scale of its view, 2D or 3D, and returns the file with
// no cells yet. The cells must be scaled with the same reference, or they will not fit the sheet.
inline ArtFile MapFile(const char *folder, const char *base, int scale, bool three_d, int w, int h)
{
    const int reference = three_d ? Reference3DScale : Reference2DScale;
    ArtFile file;
    file._name = std::string(folder) + MapSheetName(base, scale);
    file._width = ScaleValue(w, scale, reference);
    file._height = ScaleValue(h, scale, reference);
    file._transparent = true;
    file._level = LevelOfScale(scale, three_d);
    return file;
}

// The cell must already be in the list, since the index is not checked; call it after the grid has
// been added.
inline void MarkHex(ArtFile &file, std::size_t cell, HexCellShape shape)
{
    file._cells[cell]._hex = true;
    file._cells[cell]._shape = shape;
}

inline ArtFile Features2D(const char *folder, int scale)
{
    ArtFile f = MapFile(folder, "2DFeatures", scale, false, Features2DWidth, Features2DHeight);
    // All 16 rows are added in full, so that a cell's number stays row times columns plus column;
    // the places without a picture are emptied afterwards.
    AddGrid(f, 16 * Terrain2DColumns, Terrain2DColumns, Terrain2DCellWidth, Terrain2DCellHeight,
            scale, Reference2DScale);
    // Row 15 holds Blocked and the two highlight marks; its other three places are empty.
    for (std::size_t n = 15 * Terrain2DColumns + 3; n < f._cells.size(); ++n)
        f._cells[n]._rect = {};
    // Cells in the label and bridge rows keep their whole rectangle, because their pictures are
    // not cut to a hex. The emptied places may be marked too, which changes nothing: an empty
    // rectangle contains no pixel.
    for (std::size_t n = 0; n < f._cells.size(); ++n) {
        const int row = static_cast<int>(n) / Terrain2DColumns;
        if (row != Features2DLabelRow && row != Features2DBridgeRow)
            MarkHex(f, n, HexCellShape::Flat);
    }
    // Adds to what MarkHex set above: the mark test is reached only in a cell that also has _hex.
    for (int column : {Features2DHighlightColumnLevel1, Features2DHighlightColumnOther})
        f._cells[static_cast<std::size_t>(Features2DLastRow * Terrain2DColumns + column)]._mark =
            true;
    return f;
}

inline ArtFile Lines2D(const char *folder, const char *base, int scale)
{
    ArtFile f = MapFile(folder, base, scale, false, Lines2DWidth, Lines2DHeight);
    // There is no MarkHex here, so a line cell owns its full rectangle, corners included.
    AddGrid(f, 63, Terrain2DColumns, Terrain2DCellWidth, Terrain2DCellHeight, scale,
            Reference2DScale);
    return f;
}

inline ArtFile Ground2D(const char *folder, int scale)
{
    ArtFile f = MapFile(folder, "2DGround", scale, false, Ground2DWidth, Ground2DHeight);
    AddGrid(f, TerrainVariants * Ground2DShadingRows, Terrain2DColumns, Terrain2DCellWidth,
            Terrain2DCellHeight, scale, Reference2DScale);
    for (std::size_t n = 0; n < f._cells.size(); ++n)
        MarkHex(f, n, HexCellShape::Flat);
    return f;
}

inline ArtFile HexSides2D(int scale)
{
    ArtFile f =
        MapFile(MapArtFolder, "2DHexSides", scale, false, HexSides2DWidth, HexSides2DHeight);
    // How many cells each row uses, counted from the left. It is indexed by row, so it needs one
    // entry for each of the 11 rows added below.
    constexpr std::array<int, 11> row_cells = {7, 7, 3, 3, 3, 6, 7, 7, 6, 0, 6};
    AddGrid(f, 11 * HexSides2DColumns, HexSides2DColumns, HexSides2DCellWidth, HexSides2DCellHeight,
            scale, Reference2DScale);
    // The remainder is the column and the quotient the row. In row 2, which uses three cells,
    // columns 0 to 2 stay and those from 3 on are emptied; row 9 uses none and is emptied whole.
    for (std::size_t n = 0; n < f._cells.size(); ++n)
        if (static_cast<int>(n) % HexSides2DColumns >= row_cells[n / HexSides2DColumns])
            f._cells[n]._rect = {};
    return f;
}

// The cell number is the piece's place in the table, so reordering the table changes the probe
// colours. Source rectangles may lie inside one another, which is why painting goes by
// ProbePaintOrder.
template <std::size_t N>
inline ArtFile Pieces(const char *base, int scale, bool three_d, int w, int h,
                      const std::array<ShorePiece, N> &pieces)
{
    const int reference = three_d ? Reference3DScale : Reference2DScale;
    ArtFile f = MapFile(MapArtFolder, base, scale, three_d, w, h);
    for (const ShorePiece &p : pieces)
        f._cells.push_back({p._source.Scaled(scale, reference)});
    return f;
}

inline ArtFile Ground3D(const char *folder, int scale)
{
    ArtFile f = MapFile(folder, "3DGround", scale, true, Ground3DWidth, Ground3DHeight);
    AddGrid(f, 17 * TerrainVariants, TerrainVariants, Terrain3DCellWidth, Ground3DCellHeight, scale,
            Reference3DScale);
    // Gives all cells the prism first; the loop below then changes the last row except its first
    // place, Blocked, which stays a full prism.
    for (std::size_t n = 0; n < f._cells.size(); ++n)
        MarkHex(f, n, HexCellShape::Prism);
    // Row 16: Blocked, the two highlight marks (only the top face high), three empty places.
    const std::size_t last = Ground3DLastRow * TerrainVariants;
    // Starts at 1 to leave Blocked alone. Columns 1 and 2 are the marks, and those from 3 on
    // become empty.
    for (std::size_t column = 1; column < TerrainVariants; ++column) {
        ArtCell &cell = f._cells[last + column];
        // A mark starts at the top left of its grid place but has the highlight's own size. It is
        // put together at the reference scale and scaled once, as the grid cells are.
        cell._rect = column > 2 ? ArtRect{}
                                : ArtRect{static_cast<int>(column) * Terrain3DCellWidth,
                                          Ground3DLastRow * Ground3DCellHeight, Highlight3DWidth,
                                          Highlight3DHeight}
                                      .Scaled(scale, Reference3DScale);
        cell._shape = HexCellShape::Face;
        cell._mark = column <= 2;
    }
    return f;
}

// Leaves its cells as plain rectangles; a sheet with hex-shaped cells, such as the water, has to
// be marked by the caller.
inline ArtFile Grid3D(const char *folder, const char *base, int scale, int w, int h, int count,
                      int columns, int cell_w, int cell_h)
{
    ArtFile f = MapFile(folder, base, scale, true, w, h);
    AddGrid(f, count, columns, cell_w, cell_h, scale, Reference3DScale);
    return f;
}

inline ArtFile Streams3D(const char *base, int scale)
{
    ArtFile f = MapFile(MapArtFolder, base, scale, true, Streams3DWidth, Streams3DHeight);
    AddGrid(f, Stream3DCells, Stream3DColumns, Stream3DCellWidth, Stream3DCellHeight, scale,
            Reference3DScale);
    // Emptied rather than erased, so that the cells after it keep their numbers.
    f._cells[UnusedStreamCell]._rect = {};
    return f;
}

inline ArtFile Drops3D(int scale)
{
    ArtFile f = MapFile(MapArtFolder, "3DDrops", scale, true, Drops3DWidth, Drops3DHeight);
    // Depth is the outer loop, so a cell's number is the depth's index times the number of sides,
    // plus the side's index.
    for (const DropDepth &depth : DropDepths3D)
        for (const DropSide &side : DropSides3D)
            f._cells.push_back(
                {ArtRect{side._x, depth._y, side._w, depth._h}.Scaled(scale, Reference3DScale)});
    return f;
}

// A figure, base or animation sheet: the 50 sheet has the zoom-3 cells, the 100 sheet doubles
// them unless told its own size.
inline ArtFile Figures(const std::string &name, const FigureSheet &sheet, int scale,
                       bool own_size = false)
{
    const int k = scale == 100 && !own_size ? 2 : 1;
    ArtFile f;
    f._name = std::string(MapArtFolder) + name;
    // A sheet with cells 40 wide and 5 to a row would be 200 wide at scale 50 and 400 at scale
    // 100, where k is 2.
    f._width = sheet._w * k * sheet._per_row;
    f._height = sheet._h * k * sheet._rows;
    f._transparent = true;
    f._level = scale == 100 ? 4 : 3;
    // The cell size already includes k, so the scale passed is 1 to 1; passing the sheet's scale
    // as well would enlarge the cells twice.
    AddGrid(f, sheet._per_row * sheet._rows, sheet._per_row, sheet._w * k, sheet._h * k, 1, 1);
    return f;
}

inline ArtFile Symbols(const std::string &name, int cells, int size, int level)
{
    ArtFile f;
    f._name = std::string(MapArtFolder) + name;
    f._width = size * SymbolColumns;
    // Rounds up, so that a last row only partly filled still gets its full height.
    f._height = size * ((cells + SymbolColumns - 1) / SymbolColumns);
    f._transparent = true;
    f._level = level;
    AddGrid(f, cells, SymbolColumns, size, size, 1, 1);
    return f;
}

inline ArtFile Picture(const std::string &name, int w, int h, bool transparent = false)
{
    ArtFile f;
    f._name = name;
    f._width = w;
    f._height = h;
    f._transparent = transparent;
    // The whole picture is cell 0, so any probe pixel of it decodes to the same number.
    f._cells.push_back({ArtRect{0, 0, w, h}});
    return f;
}

inline ArtFile PictureGrid(const std::string &name, int cells, int columns, int w, int h,
                           bool transparent = false)
{
    ArtFile f;
    f._name = name;
    f._width = w * columns;
    // Rounds up to whole rows: 4 cells in 2 columns give (4 + 1) / 2 = 2 rows, and 5 cells would
    // give 3. The column count is a divisor and must be at least 1.
    f._height = h * ((cells + columns - 1) / columns);
    f._transparent = transparent;
    AddGrid(f, cells, columns, w, h, 1, 1);
    return f;
}

inline int NonSeparators(const int *ids, std::size_t n)
{
    int count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += ids[i] != 0 ? 1 : 0;
    return count;
}

} // namespace art_catalogue_detail

// The images of a category toolbar: the common part's and then the category's own, separators
// left out.
inline std::vector<int> CategoryToolbarImages(int category)
{
    std::vector<int> ids;
    // The order of the ids is kept, as an image's index in this list is its column in the toolbar
    // strip.
    for (int id : ToolbarCategorySet(category))
        if (id != 0) ids.push_back(id);
    return ids;
}

inline std::vector<int> StaticToolbarImages()
{
    std::vector<int> ids;
    for (int id : ToolbarStaticAll)
        if (id != 0) ids.push_back(id);
    return ids;
}

// Every picture file, in the order of its file number.
inline std::vector<ArtFile> ArtCatalogue()
{
    using namespace art_catalogue_detail;
    // A file added anywhere but at the end shifts the numbers of those after it, and with them the
    // red value of their probe colours, so art already drawn no longer matches. The list must not
    // grow past ProbeMaxFiles.
    std::vector<ArtFile> files;
    for (const char *folder : {MapArtFolder, AltArtFolder}) {
        // Compares addresses, not text. This works because the loop's list holds the same pointer;
        // a folder name spelt out again as a literal need not compare equal.
        const bool alt = folder == AltArtFolder;
        for (int scale : Scales2D) {
            files.push_back(Features2D(folder, scale));
            files.push_back(Ground2D(folder, scale));
            files.push_back(Lines2D(folder, "2DTrails", scale));
            // At each 2D scale the alternative folder has just the features, ground and trails
            // sheets; what follows is for the main folder.
            if (alt) continue;
            for (const char *base : {"2DRoads", "2DPikes", "2DRail", "2DFords"})
                files.push_back(Lines2D(folder, base, scale));
            files.push_back(HexSides2D(scale));
            files.push_back(
                Pieces("2DEdges", scale, false, Edges2DWidth, Edges2DHeight, ShorePieces2D));
            ArtFile trench =
                MapFile(folder, "2DTrench", scale, false, Trench2DWidth, Trench2DHeight);
            AddGrid(trench, TrenchCells, 6, Trench2DCellWidth, Trench2DCellHeight, scale,
                    Reference2DScale);
            files.push_back(trench);
        }
        for (int scale : Scales3D) {
            files.push_back(Ground3D(folder, scale));
            ArtFile water =
                Grid3D(folder, "3DWater", scale, Water3DWidth, Water3DHeight, TerrainVariants,
                       TerrainVariants, Terrain3DCellWidth, Water3DCellHeight);
            // The marks are set before the push, because push_back stores a copy and later changes
            // to this local would not reach the catalogue.
            for (std::size_t n = 0; n < water._cells.size(); ++n)
                MarkHex(water, n, HexCellShape::Prism);
            files.push_back(water);
            files.push_back(Grid3D(folder, "3DTrees", scale, Trees3DWidth, Trees3DHeight, 36,
                                   TerrainVariants, Terrain3DCellWidth, Trees3DCellHeight));
            // Of the 3D sheets, the alternative folder has ground, water and trees.
            if (alt) continue;
            files.push_back(Grid3D(folder, "3DFeatures", scale, Features3DWidth, Features3DHeight,
                                   24, TerrainVariants, Terrain3DCellWidth, Features3DCellHeight));
            // 63 cells in rows of six fill ten rows and three places of an eleventh. The three
            // places left over have no cell at all, unlike the emptied places of other sheets.
            for (const char *base : {"3DTrails", "3DRoads", "3DPikes", "3DRail"})
                files.push_back(Grid3D(folder, base, scale, Lines3DWidth, Lines3DHeight, 63, 6,
                                       Line3DCellWidth, Line3DCellHeight));
            files.push_back(Grid3D(folder, "3DFords", scale, Fords3DWidth, Fords3DHeight, 6, 6,
                                   Ford3DCellWidth, Ford3DCellHeight));
            // A single row of three, which is why the cell height is the sheet's height.
            files.push_back(Grid3D(folder, "3DBridges", scale, Bridges3DWidth, Bridges3DHeight, 3,
                                   3, Bridges3DCellWidth, Bridges3DHeight));
            files.push_back(Grid3D(folder, "3DBridge", scale, Bridge3DWidth, Bridge3DHeight, 6, 3,
                                   Bridge3DCellWidth, Bridge3DCellHeight));
            files.push_back(Streams3D("3DStreams", scale));
            files.push_back(Streams3D("3DCreeks", scale));
            files.push_back(Grid3D(folder, "3DBlocked", scale, Blocked3DWidth, Blocked3DHeight, 9,
                                   3, Blocked3DCellWidth, Blocked3DCellHeight));
            files.push_back(Drops3D(scale));
            files.push_back(Pieces("3DHexEdges", scale, true, HexEdges3DWidth, HexEdges3DHeight,
                                   ShorePieces3D));
            files.push_back(Grid3D(folder, "3DTrench", scale, Trench3DWidth, Trench3DHeight,
                                   TrenchCells, 6, Trench3DCellWidth, Trench3DCellHeight));
        }
    }
    // The suffix is the outer loop, so the plain sheets of all scales are numbered before the
    // first "a" sheet.
    for (const char *suffix : {"", "a"})
        for (int scale : Scales2D)
            files.push_back(Symbols("2DSymbols" + std::to_string(scale) + suffix + ".bmp",
                                    Symbols2DCells, scale == 100 ? 64 : 32,
                                    LevelOfScale(scale, false)));
    for (int scale : Scales3D) {
        const std::string s = std::to_string(scale);
        files.push_back(Symbols("3DSymbols" + s + ".bmp", Symbols3DCells, scale == 100 ? 64 : 32,
                                LevelOfScale(scale, true)));
        for (const FigureSheet &sheet : FigureSheets)
            files.push_back(Figures("3DUnits" + s + sheet._letter + ".bmp", sheet, scale));
        for (const FigureSheet &sheet : BaseSheets)
            files.push_back(Figures("3DBases" + s + sheet._letter + ".bmp", sheet, scale));
        // The explosion has its own cell sizes for scale 100, so the last argument turns the
        // doubling off. The firing sheet below has one description for both sizes and relies on
        // the doubling.
        files.push_back(Figures("3DExplosion" + s + ".bmp",
                                scale == 100 ? ExplosionSheet100 : ExplosionSheet, scale, true));
        files.push_back(Figures("3DFiring" + s + ".bmp", FiringSheet, scale));
    }

    const std::string info = InfoArtFolder;
    files.push_back(Picture(info + "TerrainH.bmp", TerrainBoxSize, TerrainBoxSize));
    files.push_back(Picture(info + "TerrainV.bmp", UnitBoxWidth, TerrainBoxSize));
    files.push_back(Picture(info + "BlankboxH.bmp", 128, UnitBoxHeight));
    files.push_back(Picture(info + "BlankboxV.bmp", UnitBoxWidth, 128));
    files.push_back(PictureGrid(info + "Unitbox.bmp", 4, 2, UnitBoxWidth, UnitBoxHeight));
    files.push_back(PictureGrid(info + "Leaderbox.bmp", 4, 2, LeaderBoxWidth, LeaderBoxHeight));
    files.push_back(Picture(info + "Unitname.bmp", UnitNameWidth, UnitNameHeight));
    for (const char *colour : {"", " color"}) {
        files.push_back(PictureGrid(info + "Units" + colour + ".bmp", UnitArtVariants,
                                    PictureColumns, UnitPictureWidth, UnitPictureHeight));
        files.push_back(PictureGrid(info + "Leaders" + colour + ".bmp", Portraits, PictureColumns,
                                    PortraitWidth, PortraitHeight));
        files.push_back(PictureGrid(info + "Anon" + colour + ".bmp", 2 * PictureColumns,
                                    PictureColumns, PortraitWidth, PortraitHeight));
    }
    for (const char *arrow : {"Up", "Down", "Left", "Right"}) {
        // The first letter is enough: U and D are Up and Down, L and R the sideways arrows. With
        // the three states this makes 12 files, from "ShiftUpU.bmp" to "ShiftRightX.bmp".
        const bool vertical = arrow[0] == 'U' || arrow[0] == 'D';
        for (const char *state : {"U", "D", "X"})
            files.push_back(Picture(info + "Shift" + arrow + state + ".bmp",
                                    vertical ? ShiftVerticalWidth : ShiftSideWidth,
                                    vertical ? ShiftVerticalHeight : ShiftSideHeight));
    }
    files.push_back(
        PictureGrid(info + "Unknown.bmp", 2, 2, UnitPictureWidth, UnitPictureHeight, true));

    const std::string screens = ScreensArtFolder;
    // The sheet is two pixels wider and higher than its boxes together, so a plain grid would not
    // describe it; PhaseBoxCell gives each box its place.
    ArtFile phase = Picture(screens + "phasebox.bmp", PhaseBoxWidth * PhaseBoxColumns + 2,
                            PhaseBoxHeight * PhaseBoxRows + 2);
    // Picture has added the whole sheet as cell 0. Left in, it would push each box's number up by
    // one.
    phase._cells.clear();
    // Row by row, so a box's number is row * PhaseBoxColumns + column.
    for (int row = 0; row < PhaseBoxRows; ++row)
        for (int column = 0; column < PhaseBoxColumns; ++column)
            phase._cells.push_back({PhaseBoxCell(column, row)});
    files.push_back(phase);
    for (const char *side : {"u", "c", "n"})
        files.push_back(Picture(screens + side + "victory.bmp", VictoryWidth, VictoryHeight));

    for (const CursorArt &cursor : CursorArts)
        files.push_back(Picture(CursorFileName(cursor._id), cursor._size, cursor._size, true));
    files.push_back(Picture(BitmapFileName(NoneToolbarBitmap), 1, 1));
    const std::vector<int> static_images = StaticToolbarImages();
    // The same index picks the pixel size and the bitmaps, so the three tables must list the sizes
    // in the same order.
    for (std::size_t size = 0; size < 3; ++size) {
        const int s = ToolbarImageSizes[size];
        files.push_back(PictureGrid(BitmapFileName(StaticToolbarBitmaps[size]),
                                    static_cast<int>(static_images.size()),
                                    static_cast<int>(static_images.size()), s, s));
        for (std::size_t c = 0; c < ToolbarCategories.size(); ++c) {
            // The strip has two rows of n images: 2 * n cells in n columns. With n = 7, the second
            // row starts at cell 7. A category needs at least one image, since n is the divisor in
            // PictureGrid.
            const int n = static_cast<int>(CategoryToolbarImages(ToolbarCategories[c]).size());
            files.push_back(
                PictureGrid(BitmapFileName(CategoryToolbarBitmaps[size][c]), 2 * n, n, s, s));
        }
    }
    files.push_back(PictureGrid(ResourceFileName("Sides"), SidesPictures, SidesPictures,
                                SidesPictureWidth, SidesPictureHeight));
    files.push_back(PictureGrid(ResourceFileName("Players"), PlayersPictures, PlayersPictures,
                                PlayersPictureWidth, PlayersPictureHeight));
    files.push_back(Picture(ResourceFileName("ProgramIconLg"), ProgramIconLargeSize,
                            ProgramIconLargeSize, true));
    files.push_back(Picture(ResourceFileName("ProgramIconSm"), ProgramIconSmallSize,
                            ProgramIconSmallSize, true));
    return files;
}

// The file number of a name ("Map/2DGround50.bmp"), -1 when it is none of them.
inline int ArtFileNumber(const std::vector<ArtFile> &catalogue, std::string_view name)
{
    // The match is exact, including folder and letter case, and the first one wins.
    for (std::size_t n = 0; n < catalogue.size(); ++n)
        if (catalogue[n]._name == name) return static_cast<int>(n);
    return -1;
}

// The order the probe paints a file's cells in: larger first, so that a piece whose source lies
// inside another's (3DHexEdges) keeps its own colour; grid cells never share pixels.
inline std::vector<std::size_t> ProbePaintOrder(const ArtFile &file)
{
    // Sorts indices instead of the cells themselves, because a cell's place in the file is its
    // number and must not change.
    std::vector<std::size_t> order(file._cells.size());
    for (std::size_t n = 0; n < order.size(); ++n)
        order[n] = n;
    // A piece of 30 by 20 (600) is painted before one of 10 by 10 (100), so the small one ends on
    // top. The stable sort keeps equal areas in number order, which makes the result the same on
    // each run. Empty cells have area 0 and come last.
    std::stable_sort(order.begin(), order.end(), [&file](std::size_t a, std::size_t b) {
        const ArtRect &ra = file._cells[a]._rect;
        const ArtRect &rb = file._cells[b]._rect;
        return ra._w * ra._h > rb._w * rb._h;
    });
    return order;
}

// Whether pixel (x, y) of the file belongs to the cell (its rectangle and, for a hex cell, its
// shape).
inline bool InsideArtCell(const ArtFile &file, const ArtCell &cell, int x, int y)
{
    const ArtRect &r = cell._rect;
    // The right and bottom edges are excluded: a cell at x 10 with width 5 holds 10 to 14. With a
    // width or height of 0 no pixel passes, so an emptied place never claims one.
    if (x < r._x || y < r._y || x >= r._x + r._w || y >= r._y + r._h) return false;
    if (!cell._hex) return true;
    // Must come before the hex test, because a mark has _hex set as well and would otherwise be
    // given the full hex shape. Both tests take the pixel relative to the cell's corner.
    if (cell._mark) return InsideMarkCell(cell._shape, file._level, r._w, r._h, x - r._x, y - r._y);
    return InsideHexCell(cell._shape, file._level, r._w, r._h, x - r._x, y - r._y);
}
