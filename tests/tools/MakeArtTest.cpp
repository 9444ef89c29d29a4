// The art generator: every picture the program loads is in the home and in the probe art with the
// size its layout needs; one probe pixel names its file and cell; the road-aware terrain lists keep
// their rules.

#include "common/dorq/lib/WaveFile.h"
#include "common/vulm/lib/Dib.h"
#include "gr/ArtLayout.h"
#include "src/Base/Counter.h"
#include "src/Scenario/Scenario.h"
#include "tests/GameHome.h"
#include "tools/ArtProbe.h"
#include "tools/BattleMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The probe art has a colour for each cell that can be decoded back to its file and cell number,
// while the home holds the drawn pictures. The tests only read from both folders, so their order
// does not matter.
const fs::path ProbeFolder = fs::path(XC_TEST_BINARY_DIR) / "probe-art";
const fs::path HomeFolder = fs::path(XC_TEST_BINARY_DIR) / "home";

// A made file read back, by its name below a folder.
class Sheet
{
public:
    // Nothing is reported here when the picture cannot be read. Callers test Empty() before they
    // use At(), which reads the pixel without any range check.
    Sheet(const fs::path &folder, const std::string &name)
        : _dib((folder / name).string().c_str())
        , _name(name)
    {}
    bool Empty() const { return _dib.IsEmpty(); }
    int Width() const { return _dib.Width(); }
    int Height() const { return _dib.Height(); }
    // Takes y from the top, while the rows are stored from the bottom: in a picture 10 high, y 0
    // is stored row 9. The step between rows is RowBytes and not three times the width, since rows
    // are padded to four bytes: 114 pixels need 342 bytes and take 344. Each pixel is stored blue,
    // green, red, so the bytes are taken in reverse.
    ProbeRgb At(int x, int y) const
    {
        const unsigned char *p = _dib.Bits() + _dib.RowBytes() * (_dib.Height() - 1 - y) + 3 * x;
        return {p[2], p[1], p[0]};
    }
    // Magenta is the one transparent colour, compared exactly; a pixel that is off by one in any
    // channel counts as drawn.
    bool Opaque(int x, int y) const { return !(At(x, y) == ProbeKey); }

private:
    Dib _dib;
    std::string _name;
};

// One pixel of a 24-bit picture; rows run bottom first.
ProbeRgb Pixel(const Dib &dib, int x, int y)
{
    // The same reckoning as Sheet::At, for callers that already hold a Dib. The coordinates must
    // lie inside the picture.
    const unsigned char *p = dib.Bits() + dib.RowBytes() * (dib.Height() - 1 - y) + 3 * x;
    return {p[2], p[1], p[0]};
}

std::string Describe(ProbeRgb c)
{
    return "(" + std::to_string(c._r) + "," + std::to_string(c._g) + "," + std::to_string(c._b) +
           ")";
}

// Each file of the list read back through Dib: present, 24-bit, the size of its layout, and a
// transparent sheet with magenta at (0, 0).
void CheckFiles(const fs::path &folder)
{
    for (const ArtFile &file : ArtCatalogue()) {
        SCOPED_TRACE(file._name);
        const fs::path path = folder / file._name;
        // An ASSERT leaves only this helper, so a missing file ends the check of the files after
        // it, while a wrong size or colour below is noted and the loop goes on.
        ASSERT_TRUE(fs::exists(path));
        const Dib dib(path.string().c_str());
        ASSERT_FALSE(dib.IsEmpty());
        EXPECT_EQ(dib.BitCount(), 24);
        EXPECT_EQ(dib.Width(), file._width);
        EXPECT_EQ(dib.Height(), file._height);
        // A cell's x plus width is one past its last pixel, so it may equal the sheet's width but
        // not exceed it.
        for (const ArtCell &cell : file._cells) {
            EXPECT_LE(cell._rect._x + cell._rect._w, file._width);
            EXPECT_LE(cell._rect._y + cell._rect._h, file._height);
        }
        if (file._transparent) {
            EXPECT_EQ(Pixel(dib, 0, 0), ProbeKey);
        }
    }
}

TEST(MakeArt, EveryFileIsInTheProbeArtWithItsSize)
{
    CheckFiles(ProbeFolder);
}

TEST(MakeArt, EveryFileIsInTheHomeWithItsSize)
{
    CheckFiles(HomeFolder);
}

// The organisation tree shows an item's kind by the same picture on both sides: a kind's picture
// in a side's colours would make a Union division look Confederate. The body of each kind's
// picture is sampled against the side pictures' colours (cell 8 the Union flag, cell 9 the
// Confederate one: its grey inside and its reddest pixel).
TEST(MakeArt, OrganisationKindPicturesCarryNoSideColour)
{
    const Sheet sides(HomeFolder, "Resources/Sides.bmp");
    ASSERT_FALSE(sides.Empty());
    // A point of a cell's picture in its unit square (the pictures are drawn one pixel in).
    const auto at = [&](int cell, double x, double y) {
        // Both axes are scaled by the height because the picture is a square of that size: x 0.5
        // in cell 9 is column 9 * SidesPictureWidth + 1 + half the height.
        return sides.At(cell * SidesPictureWidth + 1 + static_cast<int>(x * SidesPictureHeight),
                        static_cast<int>(y * SidesPictureHeight));
    };
    // The search starts from the grey inside of cell 9, so any reddish pixel beats it. A pixel
    // scores its red less the larger of green and blue: (200, 30, 40) scores 160, a plain grey 0,
    // and magenta 0 as well because its blue equals its red.
    ProbeRgb red = at(9, 0.5, 0.35);
    for (int y = 0; y < SidesPictureHeight; ++y)
        for (int x = 9 * SidesPictureWidth; x < 10 * SidesPictureWidth; ++x) {
            const ProbeRgb c = sides.At(x, y);
            if (c._r - std::max(c._g, c._b) > red._r - std::max(red._g, red._b)) red = c;
        }
    const std::vector<ProbeRgb> side_colours = {at(8, 0.5, 0.35), at(9, 0.5, 0.35), red};
    // Straight-line distance between two colours. The differences are taken as int so that they
    // may be negative before squaring. Two colours 60 apart in one channel only are at exactly 60,
    // which does not pass the strict checks below.
    const auto distance = [](ProbeRgb a, ProbeRgb b) {
        const int dr = a._r - b._r;
        const int dg = a._g - b._g;
        const int db = a._b - b._b;
        return std::sqrt(static_cast<double>(dr * dr + dg * dg + db * db));
    };
    // The side pictures differ from each other, or the samples missed them.
    EXPECT_GT(distance(side_colours[0], side_colours[1]), 60.0);
    EXPECT_GT(distance(side_colours[0], side_colours[2]), 60.0);
    struct Body
    {
        int _cell;
        const char *_kind;
        double _x;
        double _y;
    };
    // The last two numbers are a point in the unit square that at() takes, placed on the body of
    // the picture. A picture redrawn with its body elsewhere needs its point moved too, or the
    // background is sampled instead.
    const Body bodies[] = {{0, "army flag", 0.25, 0.2},     {1, "corps badge", 0.5, 0.45},
                           {2, "division flag", 0.4, 0.32}, {3, "brigade pennant", 0.3, 0.3},
                           {5, "combat unit", 0.5, 0.22},   {7, "gunboat hull", 0.5, 0.7}};
    for (const Body &body : bodies) {
        const ProbeRgb colour = at(body._cell, body._x, body._y);
        for (const ProbeRgb &side : side_colours)
            EXPECT_GT(distance(colour, side), 60.0)
                << body._kind << " (" << int(colour._r) << ", " << int(colour._g) << ", "
                << int(colour._b) << ") against (" << int(side._r) << ", " << int(side._g) << ", "
                << int(side._b) << ")";
    }
}

// The list holds exactly the files the program loads, named as the map view, the panels and the
// frame name them.
TEST(MakeArt, TheListHoldsEveryFileTheProgramLoads)
{
    // The names are spelled out here and not taken from the catalogue, so that a file dropped from
    // it or added to it shows as a difference. A new picture has to be entered in both places.
    std::set<std::string> expected;
    // The flat sheets come in three scales: "2DRail" below "Map/" gives 2DRail25.bmp, 2DRail50.bmp
    // and 2DRail100.bmp.
    const auto add2d = [&expected](const std::string &folder, const char *base) {
        for (const char *scale : {"25", "50", "100"})
            expected.insert(folder + base + scale + ".bmp");
    };
    // The 3D sheets have no 25 scale, so each base name gives two files.
    const auto add3d = [&expected](const std::string &folder, const std::string &base) {
        for (const char *scale : {"50", "100"})
            expected.insert(folder + base + scale + ".bmp");
    };
    for (const char *base : {"2DFeatures", "2DPikes", "2DTrails", "2DFords", "2DRail", "2DRoads",
                             "2DHexSides", "2DEdges", "2DGround", "2DTrench"})
        add2d("Map/", base);
    for (const char *base : {"3DTrench", "3DHexEdges", "3DFords",   "3DBridges",   "3DGround",
                             "3DWater",  "3DFeatures", "3DPikes",   "3DRail",      "3DTrails",
                             "3DRoads",  "3DStreams",  "3DCreeks",  "3DBlocked",   "3DDrops",
                             "3DTrees",  "3DBridge",   "3DSymbols", "3DExplosion", "3DFiring"})
        add3d("Map/", base);
    for (const char *base : {"2DFeatures", "2DGround", "2DTrails"})
        add2d("Map/Alt/", base);
    for (const char *base : {"3DGround", "3DWater", "3DTrees"})
        add3d("Map/Alt/", base);
    for (const char *scale : {"25", "50", "100"}) {
        expected.insert(std::string("Map/2DSymbols") + scale + ".bmp");
        expected.insert(std::string("Map/2DSymbols") + scale + "a.bmp");
    }
    for (const char *scale : {"50", "100"}) {
        // Seven unit sheets, a to g, and six base sheets, a to f, at each of two scales make 26
        // files.
        for (char letter = 'a'; letter <= 'g'; ++letter)
            expected.insert(std::string("Map/3DUnits") + scale + letter + ".bmp");
        for (char letter = 'a'; letter <= 'f'; ++letter)
            expected.insert(std::string("Map/3DBases") + scale + letter + ".bmp");
    }
    for (const char *name :
         {"TerrainH", "TerrainV", "BlankboxH", "BlankboxV", "Unitbox", "Leaderbox", "Unitname",
          "Units", "Units color", "Leaders", "Leaders color", "Anon", "Anon color", "Unknown"})
        expected.insert(std::string("Info/") + name + ".bmp");
    for (const char *arrow : {"Up", "Down", "Left", "Right"})
        for (const char *state : {"U", "D", "X"})
            expected.insert(std::string("Info/Shift") + arrow + state + ".bmp");
    for (const char *name : {"phasebox", "uvictory", "cvictory", "nvictory"})
        expected.insert(std::string("Screens/") + name + ".bmp");
    for (int id = 7; id <= 12; ++id)
        expected.insert("Resources/Cursor" + std::to_string(id) + ".bmp");
    // The numbers 17 and 30 are left out, so this range of 24 gives 22 files.
    for (int id = 10; id <= 33; ++id)
        if (id != 17 && id != 30) expected.insert("Resources/Bitmap" + std::to_string(id) + ".bmp");
    for (const char *name : {"Sides", "Players", "ProgramIconLg", "ProgramIconSm"})
        expected.insert(std::string("Resources/") + name + ".bmp");

    // The set would swallow a name that is listed twice, and the comparison at the end would still
    // pass. The result of insert is therefore checked for each file.
    std::set<std::string> listed;
    for (const ArtFile &file : ArtCatalogue())
        EXPECT_TRUE(listed.insert(file._name).second) << file._name << " twice";
    EXPECT_EQ(listed, expected);
}

// The sizes the layout gives at the reference scale, and the truncated halves of the 25 sheets
// (the rows of 2DTrench25 start at 0, 15, 31, 46).
TEST(MakeArt, SheetsHaveTheirScaledSizes)
{
    const std::vector<ArtFile> catalogue = ArtCatalogue();
    struct Size
    {
        const char *_name;
        int _w;
        int _h;
    };
    const Size sizes[] = {
        {"Map/2DFeatures50.bmp", 216, 480},   {"Map/2DFeatures25.bmp", 108, 240},
        {"Map/2DFeatures100.bmp", 432, 960},  {"Map/2DTrails50.bmp", 216, 330},
        {"Map/2DHexSides50.bmp", 294, 396},   {"Map/2DGround50.bmp", 216, 840},
        {"Map/2DTrench50.bmp", 228, 372},     {"Map/2DTrench25.bmp", 114, 186},
        {"Map/3DTrench100.bmp", 744, 780},    {"Map/3DGround100.bmp", 900, 1598},
        {"Map/3DGround50.bmp", 450, 799},     {"Map/3DWater100.bmp", 900, 93},
        {"Map/3DFeatures100.bmp", 900, 560},  {"Map/3DTrees100.bmp", 900, 564},
        {"Map/3DRoads100.bmp", 744, 704},     {"Map/3DFords100.bmp", 360, 33},
        {"Map/3DBridges100.bmp", 213, 46},    {"Map/3DBridge100.bmp", 408, 156},
        {"Map/3DStreams100.bmp", 180, 270},   {"Map/3DBlocked100.bmp", 243, 117},
        {"Map/Alt/2DTrails25.bmp", 108, 165}, {"Map/Alt/3DTrees50.bmp", 450, 282},
        {"Map/2DSymbols50.bmp", 384, 352},    {"Map/2DSymbols100a.bmp", 768, 704},
        {"Map/3DSymbols100.bmp", 768, 384},   {"Map/3DExplosion100.bmp", 756, 384},
        {"Map/3DFiring50.bmp", 360, 336},     {"Info/Unitbox.bmp", 368, 242},
        {"Info/Leaderbox.bmp", 220, 242},     {"Info/Unknown.bmp", 140, 86},
        {"Resources/Bitmap11.bmp", 1400, 20}, {"Resources/Bitmap27.bmp", 3760, 80},
        {"Resources/Players.bmp", 594, 12},
    };
    for (const Size &s : sizes) {
        SCOPED_TRACE(s._name);
        // The lookup gives a negative number for an unknown name. It has to be ruled out before
        // the cast, which would turn -1 into a huge index.
        const int n = ArtFileNumber(catalogue, s._name);
        ASSERT_GE(n, 0);
        EXPECT_EQ(catalogue[static_cast<std::size_t>(n)]._width, s._w);
        EXPECT_EQ(catalogue[static_cast<std::size_t>(n)]._height, s._h);
    }
    const ArtFile &trench =
        catalogue[static_cast<std::size_t>(ArtFileNumber(catalogue, "Map/2DTrench25.bmp"))];
    // With six cells to a row, cells 6, 12 and 18 open rows 1, 2 and 3. Rows are 31 high at scale
    // 50, so their starts 31, 62 and 93 halve to 15, 31 and 46. The step is therefore not even,
    // and a start worked out as row times 15 would drift from the layout.
    EXPECT_EQ(trench._cells[6]._rect, (ArtRect{0, 15, 19, 15}));
    EXPECT_EQ(trench._cells[12]._rect, (ArtRect{0, 31, 19, 15}));
    EXPECT_EQ(trench._cells[18]._rect, (ArtRect{0, 46, 19, 15}));
}

TEST(MakeArt, ProbeColoursNameOneFileAndCellEach)
{
    const std::vector<ArtFile> catalogue = ArtCatalogue();
    // The probe colours can number only so many files. A catalogue that outgrows the limit must
    // fail here, before two files could share a colour.
    ASSERT_LE(catalogue.size(), static_cast<std::size_t>(ProbeMaxFiles));
    std::set<std::tuple<int, int, int>> seen;
    for (std::size_t f = 0; f < catalogue.size(); ++f)
        for (std::size_t c = 0; c < catalogue[f]._cells.size(); ++c) {
            const ProbeRgb rgb = ProbeColour(static_cast<int>(f), static_cast<int>(c));
            // Magenta, black and white are kept free: a cell in one of them could not be told from
            // transparent or plain pixels, and decoding refuses them, as the checks at the end of
            // the test show.
            EXPECT_NE(rgb, ProbeKey);
            EXPECT_NE(rgb, (ProbeRgb{0, 0, 0}));
            EXPECT_NE(rgb, (ProbeRgb{255, 255, 255}));
            EXPECT_TRUE(seen.insert({rgb._r, rgb._g, rgb._b}).second);
            // Both start at -1, so a decoder that returned true without filling them in would fail
            // the two comparisons.
            int file = -1;
            int cell = -1;
            ASSERT_TRUE(DecodeProbe(rgb, file, cell));
            EXPECT_EQ(file, static_cast<int>(f));
            EXPECT_EQ(cell, static_cast<int>(c));
        }
    int file = 0;
    int cell = 0;
    // The colours that belong to no cell must be refused and not decoded to some file and cell.
    // The pixel scan in the next test relies on this to skip background.
    EXPECT_FALSE(DecodeProbe(ProbeKey, file, cell));
    EXPECT_FALSE(DecodeProbe(ProbeBackground, file, cell));
    EXPECT_FALSE(DecodeProbe({0, 0, 0}, file, cell));
    EXPECT_FALSE(DecodeProbe({255, 255, 255}, file, cell));
}

// At every scale the centre of each cell's rectangle decodes to its own file and cell; where the
// layout lets pieces share pixels, the one painted last shows there, and every cell still shows
// somewhere.
TEST(MakeArt, ProbeCellCentresDecodeToTheirCell)
{
    const std::vector<ArtFile> catalogue = ArtCatalogue();
    for (std::size_t f = 0; f < catalogue.size(); ++f) {
        const ArtFile &file = catalogue[f];
        SCOPED_TRACE(file._name);
        const Dib dib((ProbeFolder / file._name).string().c_str());
        ASSERT_EQ(dib.Width(), file._width);
        // Which cells show somewhere: a flag per cell, as every pixel of every file is decoded.
        std::vector<char> shown(file._cells.size(), 0);
        for (int y = 0; y < dib.Height(); ++y)
            for (int x = 0; x < dib.Width(); ++x) {
                int pf = -1;
                int pc = -1;
                if (DecodeProbe(Pixel(dib, x, y), pf, pc)) {
                    // A pixel that decodes at all must name this very file, wherever it stands;
                    // otherwise a picture was painted with another file's number.
                    ASSERT_EQ(pf, static_cast<int>(f)) << x << "," << y;
                    if (pc >= 0 && static_cast<std::size_t>(pc) < shown.size()) shown[pc] = 1;
                }
            }
        for (std::size_t c = 0; c < file._cells.size(); ++c) {
            const ArtCell &cell = file._cells[c];
            // A cell without width has no pixels to look at. It still has its place in the list,
            // because a cell's index is the number its colour carries.
            if (cell._rect._w == 0) continue;
            SCOPED_TRACE("cell " + std::to_string(c));
            EXPECT_TRUE(shown[c]);
            const int x = cell._rect._x + cell._rect._w / 2;
            const int y = cell._rect._y + cell._rect._h / 2;
            int expected = static_cast<int>(c);
            // Goes through the cells in the order they were painted and lets each one that covers
            // the point replace the one before, so the last painted wins. If cell 2 and then cell
            // 5 cover the centre of cell 2, the pixel there must decode to 5.
            for (std::size_t other : ProbePaintOrder(file))
                if (InsideArtCell(file, file._cells[other], x, y))
                    expected = static_cast<int>(other);
            int pf = -1;
            int pc = -1;
            ASSERT_TRUE(DecodeProbe(Pixel(dib, x, y), pf, pc)) << Describe(Pixel(dib, x, y));
            EXPECT_EQ(pc, expected);
        }
    }
}

// A home with the probe art links the build's folders and reads its pictures.
TEST(MakeArt, GameHomeLinksTheArt)
{
    GameHome home;
    home.Enter("make-art", HomeArt::Probe);
    EXPECT_TRUE(fs::is_symlink(home.Path() / "Map"));
    // The name is relative: it is found because Enter has made the new home the current folder.
    // Reading it after Leave would look elsewhere.
    const Dib dib("Map/2DGround50.bmp");
    EXPECT_EQ(dib.Width(), Ground2DWidth);
    home.Leave();
    // Leaving the home may take away the link but must not follow it: the build's own pictures
    // have to be there for the tests that run later.
    EXPECT_TRUE(fs::exists(ProbeFolder / "Map/2DGround50.bmp"));
}

// The file of the list by its name.
const ArtFile &FileOf(const std::vector<ArtFile> &catalogue, const std::string &name)
{
    // EXPECT does not stop the caller, so a missing name falls back to entry 0 and the reference
    // stays valid as long as the catalogue has an entry. The result points into the caller's
    // catalogue, which must outlive it.
    const int n = ArtFileNumber(catalogue, name);
    EXPECT_GE(n, 0) << name;
    return catalogue[static_cast<std::size_t>(std::max(n, 0))];
}

// Checks one table of road lists: row n holds the numbers of the cells that may be used where
// roads leave by the sides in DirectionCells[n], closed by -1. Rows named in fixed must match
// exactly, order included, while the others only have to keep the general rules.
template <std::size_t Capacity, std::size_t Cells>
void CheckRoadLists(const std::array<RoadList<Capacity>, 63> &lists,
                    const std::array<int, Cells> &open,
                    const std::map<int, std::vector<int>> &fixed)
{
    for (std::size_t n = 0; n < 63; ++n) {
        SCOPED_TRACE("row " + std::to_string(n));
        std::vector<int> row;
        for (int v : lists[n]) {
            if (v < 0) break;
            row.push_back(v);
        }
        // Each row has to offer at least two cells, so that the view has a choice for every set of
        // sides.
        EXPECT_GE(row.size(), 2u);
        EXPECT_LT(row.size(), Capacity); // room for the closing -1
        for (int c : row) {
            ASSERT_LT(c, static_cast<int>(Cells));
            // A cell fits if it is open on all the sides the row needs; more open sides do no
            // harm. For needed sides 5, an open mask of 7 gives 7 & 5 = 5 and passes, while 6
            // gives 4 and fails.
            EXPECT_EQ(open[static_cast<std::size_t>(c)] & DirectionCells[n], DirectionCells[n]);
        }
        const auto it = fixed.find(static_cast<int>(n));
        if (it != fixed.end()) {
            EXPECT_EQ(row, it->second);
        }
    }
}

TEST(MakeArt, RoadAwareListsKeepTheirRules)
{
    // The three tables have 18, 6 and 12 cells, taken from the size of their open masks. The rows
    // written out here fail on a mere change of order, so an edit to those rows of a table has to
    // be made here as well.
    CheckRoadLists(ForestRoadLists, ForestRoadOpen,
                   {{0, {1, 3, 7, 9, 10, 13, 15, 16, 17}},
                    {1, {10, 16, 17}},
                    {2, {0, 3, 6, 7, 9, 10, 12, 13, 14, 15, 16, 17}},
                    {62, {12, 13, 14, 15, 16, 17}}});
    CheckRoadLists(
        OrchardRoadLists, OrchardRoadOpen,
        {{0, {1, 3, 4, 5}}, {1, {4, 5}}, {2, {0, 1, 2, 3, 4, 5}}, {62, {0, 1, 2, 3, 4, 5}}});
    CheckRoadLists(TownRoadLists, TownRoadOpen,
                   {{0, {1, 3, 7, 9, 10, 11}},
                    {1, {10, 11}},
                    {2, {0, 3, 6, 7, 8, 9, 10, 11}},
                    {62, {6, 7, 8, 9, 10, 11}}});
}

// The cells of neighbouring hexes tile the plane at every level: a block of hexes placed as the
// view places them leaves no pixel uncovered.
TEST(MakeArt, HexCellsTileWithoutGaps)
{
    struct Shape
    {
        int _level;
        int _w;
        int _h;
        HexCellShape _shape;
        // Pixels by which the cell stands below the hex centre, as y grows downwards. Only the
        // prism shapes use it.
        int _lift;
    };
    // The level 4 prism appears with heights 94 and 93 at the same lift of 15: both have to tile,
    // so the odd row of pixels must not be needed to close a gap.
    const Shape shapes[] = {
        {0, 18, 15, HexCellShape::Flat, 0},    {1, 36, 30, HexCellShape::Flat, 0},
        {2, 72, 60, HexCellShape::Flat, 0},    {3, 75, 47, HexCellShape::Prism, 8},
        {4, 150, 94, HexCellShape::Prism, 15}, {4, 150, 93, HexCellShape::Prism, 15},
        {3, 75, 32, HexCellShape::Face, 0},    {4, 150, 64, HexCellShape::Face, 0},
    };
    for (const Shape &s : shapes) {
        SCOPED_TRACE("level " + std::to_string(s._level) + " " + std::to_string(s._h));
        const LevelGeometry &g = GeometryOfLevel(s._level);
        const int w = g._column_pitch * 10;
        const int h = g._row_height * 10 + g._top_margin;
        std::vector<int> covered(static_cast<std::size_t>(w * h), 0);
        for (int col = 0; col < 9; ++col)
            for (int row = 0; row < 9; ++row) {
                const int cx = g._column_pitch * (col + 1);
                // Odd columns stand half a row higher than even ones. With a row height of 30, the
                // first centre is at 30 in column 0 and at 15 in column 1, each plus the top
                // margin.
                const int cy = (col % 2 != 0 ? g._half_row_height : g._row_height) +
                               row * g._row_height + g._top_margin;
                const int left = cx - s._w / 2;
                const int top = cy + s._lift - s._h / 2;
                for (int j = 0; j < s._h; ++j)
                    for (int i = 0; i < s._w; ++i)
                        if (InsideHexCell(s._shape, s._level, s._w, s._h, i, j) && left + i >= 0 &&
                            top + j >= 0 && left + i < w && top + j < h)
                            ++covered[static_cast<std::size_t>((top + j) * w + left + i)];
            }
        int gaps = 0;
        // Only the middle of the block is searched, rows and columns 3 to 7, since pixels near the
        // rim lack some of the neighbours that would cover them. Cells may overlap; just a count
        // of 0 is a gap.
        for (int y = g._row_height * 3; y < g._row_height * 7; ++y)
            for (int x = g._column_pitch * 3; x < g._column_pitch * 7; ++x)
                gaps += covered[static_cast<std::size_t>(y * w + x)] == 0 ? 1 : 0;
        EXPECT_EQ(gaps, 0);
    }
}

// A road cell's trees, tree rows or houses leave transparent every pixel that a line of one of
// its open sides covers, with line and road cell placed where the view puts them.
struct RoadCells
{
    const char *_features; // the sheet of the road cells
    int _first_row;        // of the road cells, in that sheet's rows
    int _row_height;       // at the reference scale
    int _cell_width;
    // Points to _cells masks, one for each road cell, with a bit set for each side that is open.
    // The array is borrowed and has to be at least _cells long.
    const int *_open;
    int _cells;
    bool _town3d; // drawn raised by the ground lift
};

// For each of the six directions, lays that direction's line cell over every road cell open to it
// and counts the pixels that are drawn in both. One clash fails, with the direction and the cell
// in the message.
void CheckRoadRoom(const std::vector<ArtFile> &catalogue, const std::string &folder,
                   const std::string &lines, const RoadCells &road, int scale, bool three_d)
{
    const int reference = three_d ? Reference3DScale : Reference2DScale;
    const std::string features = folder + MapSheetName(road._features, scale);
    // Among the line sheets only 2DTrails has a version in the other folder. Roads, pikes, rails
    // and the 3D trails are read from the main folder even when the features come from the other
    // one.
    const std::string line_name =
        (lines.find("2DTrails") != std::string::npos ? folder : std::string(MapArtFolder)) +
        MapSheetName(lines.c_str(), scale);
    SCOPED_TRACE(features + " against " + line_name);
    const Sheet line_sheet(HomeFolder, line_name);
    const Sheet feature_sheet(HomeFolder, features);
    ASSERT_FALSE(line_sheet.Empty());
    ASSERT_FALSE(feature_sheet.Empty());
    const ArtFile &line_file = FileOf(catalogue, line_name);
    const int level = LevelOfScale(scale, three_d);
    for (int d = 0; d < 6; ++d) {
        const ArtRect &l = line_file
                               ._cells[static_cast<std::size_t>(
                                   DirectionCellOf(DirectionBits[static_cast<std::size_t>(d)]))]
                               ._rect;
        for (int c = 0; c < road._cells; ++c) {
            if ((road._open[c] & DirectionBits[static_cast<std::size_t>(d)]) == 0) continue;
            // Road cells lie six to a row: cell 8 is column 2 of the second row after _first_row.
            // The rectangle is worked out at the reference scale and scaled afterwards, so halves
            // are cut off where the layout cuts them.
            const ArtRect f =
                ArtRect{c % 6 * road._cell_width, (road._first_row + c / 6) * road._row_height,
                        road._cell_width, road._row_height}
                    .Scaled(scale, reference);
            // Both are centred on the hex centre; a town stands raised by the lift.
            const int dx = f._w / 2 - l._w / 2;
            const int dy = f._h / 2 - l._h / 2 + (road._town3d ? GroundLift3D(level) : 0);
            int clashes = 0;
            for (int j = 0; j < l._h; ++j)
                for (int i = 0; i < l._w; ++i) {
                    if (!line_sheet.Opaque(l._x + i, l._y + j)) continue;
                    const int x = i + dx;
                    const int y = j + dy;
                    // Where the line runs out of the road cell there is nothing of that cell to
                    // clash with.
                    if (x < 0 || y < 0 || x >= f._w || y >= f._h) continue;
                    clashes += feature_sheet.Opaque(f._x + x, f._y + y) ? 1 : 0;
                }
            EXPECT_EQ(clashes, 0) << "direction " << d << ", road cell " << c;
        }
    }
}

TEST(MakeArt, RoadCellsLeaveRoomForTheirLines)
{
    const std::vector<ArtFile> catalogue = ArtCatalogue();
    // The mask table and the number after it belong together: 18 forest cells fill three rows from
    // the first road row, 12 town cells two and 6 orchard cells one. A number larger than the
    // table would read past its end.
    const RoadCells forest2d{"2DFeatures",
                             Features2DForestRoadRow,
                             Terrain2DCellHeight,
                             Terrain2DCellWidth,
                             ForestRoadOpen.data(),
                             18,
                             false};
    const RoadCells town2d{"2DFeatures",
                           Features2DTownRoadRow,
                           Terrain2DCellHeight,
                           Terrain2DCellWidth,
                           TownRoadOpen.data(),
                           12,
                           false};
    const RoadCells orchard2d{"2DFeatures",
                              Features2DOrchardRoadRow,
                              Terrain2DCellHeight,
                              Terrain2DCellWidth,
                              OrchardRoadOpen.data(),
                              6,
                              false};
    const RoadCells forest3d{"3DTrees",
                             Trees3DForestRoadRow,
                             Trees3DCellHeight,
                             Terrain3DCellWidth,
                             ForestRoadOpen.data(),
                             18,
                             false};
    const RoadCells orchard3d{"3DTrees",
                              Trees3DOrchardRoadRow,
                              Trees3DCellHeight,
                              Terrain3DCellWidth,
                              OrchardRoadOpen.data(),
                              6,
                              false};
    // The one set that is raised: the last value adds the ground lift of the level to the vertical
    // offset, so lines are compared with the houses where they really stand.
    const RoadCells town3d{"3DFeatures",
                           Features3DTownRow,
                           Features3DCellHeight,
                           Terrain3DCellWidth,
                           TownRoadOpen.data(),
                           12,
                           true};
    for (const char *lines : {"2DTrails", "2DRoads", "2DPikes", "2DRail"})
        for (int scale : Scales2D)
            for (const RoadCells &road : {forest2d, town2d, orchard2d}) {
                CheckRoadRoom(catalogue, MapArtFolder, lines, road, scale, false);
                CheckRoadRoom(catalogue, AltArtFolder, lines, road, scale, false);
            }
    for (const char *lines : {"3DTrails", "3DRoads", "3DPikes", "3DRail"})
        for (int scale : Scales3D) {
            for (const RoadCells &road : {forest3d, orchard3d}) {
                CheckRoadRoom(catalogue, MapArtFolder, lines, road, scale, true);
                CheckRoadRoom(catalogue, AltArtFolder, lines, road, scale, true);
            }
            // The 3D towns are on 3DFeatures, which the other folder does not have, so they are
            // checked once and outside the loop over tree sheets.
            CheckRoadRoom(catalogue, MapArtFolder, lines, town3d, scale, true);
        }
}

// Ground and water fill exactly the hex shape of their level; the highlight marks are a
// checkerboard over it that starts the same way in every cell.
TEST(MakeArt, GroundAndWaterFillTheirHexAndHighlightsAlign)
{
    for (const ArtFile &file : ArtCatalogue()) {
        // The name test takes in the ground sheets of both views and folders, and the 3D water.
        // Flat water has no sheet of its own and is a row of 2DFeatures.
        const bool ground = file._name.find("Ground") != std::string::npos ||
                            file._name.find("3DWater") != std::string::npos;
        const bool features = file._name.find("2DFeatures") != std::string::npos;
        if (!ground && !features) continue;
        SCOPED_TRACE(file._name);
        const Sheet sheet(HomeFolder, file._name);
        ASSERT_FALSE(sheet.Empty());
        for (std::size_t n = 0; n < file._cells.size(); ++n) {
            const ArtCell &cell = file._cells[n];
            const int row = static_cast<int>(n) / TerrainVariants;
            const int column = static_cast<int>(n) % TerrainVariants;
            // Highlights are found in two ways: on the flat features sheet they are the last row
            // from column 1 on, on ground sheets the cells with the face shape.
            const bool highlight = (features && row == Features2DLastRow && column >= 1) ||
                                   (ground && cell._shape == HexCellShape::Face);
            // Says which cells must fill their hex completely. On the features sheet that is the
            // water row and the first cell of the last row; the other feature cells leave parts of
            // the hex open and are skipped below.
            const bool filled =
                ground ? cell._rect._w > 0 && !highlight
                       : row == Features2DWaterRow || (row == Features2DLastRow && column == 0);
            if (!filled && !highlight) continue;
            SCOPED_TRACE("cell " + std::to_string(n));
            int wrong = 0;
            for (int j = 0; j < cell._rect._h; ++j)
                for (int i = 0; i < cell._rect._w; ++i) {
                    const bool inside =
                        InsideArtCell(file, cell, cell._rect._x + i, cell._rect._y + j);
                    // The checkerboard is counted from the cell's own corner: (0, 0) and (1, 1)
                    // are drawn, (1, 0) is not. Counting from the sheet's corner would flip the
                    // pattern in cells that start at an odd position, and marks of neighbouring
                    // kinds would no longer match.
                    const bool expected = highlight ? inside && (i + j) % 2 == 0 : inside;
                    // Counts errors both ways, a pixel left open inside the shape and one drawn
                    // outside it.
                    wrong += sheet.Opaque(cell._rect._x + i, cell._rect._y + j) != expected ? 1 : 0;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Two runs write the same bytes: the build's own run, which made the home's art, and this one.
TEST(MakeArt, TwoRunsWriteTheSameBytes)
{
    const fs::path tool = fs::path(XC_TEST_BINARY_DIR) / "tools" / "MakeArt";
    ASSERT_TRUE(fs::exists(tool));
    // A folder of this run's own: other builds on the machine may run the same test at once.
    std::string pattern = (fs::temp_directory_path() / "make-art-run-XXXXXX").string();
    // mkdtemp makes the folder and writes the chosen name over the X's in the string itself. The
    // path is therefore built from pattern only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path run(pattern);
    // Both paths are quoted because a build or temporary folder may have spaces in its name.
    const std::string command = "\"" + tool.string() + "\" \"" + run.string() + "\" 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Reads in binary mode, so that no byte is changed on the way. A file that cannot be opened
    // gives an empty string, and two of those would be equal, which is why the made file is first
    // checked not to be empty.
    auto bytes = [](const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int files = 0;
    for (const ArtFile &file : ArtCatalogue()) {
        SCOPED_TRACE(file._name);
        const std::string made = bytes(run / file._name);
        EXPECT_FALSE(made.empty());
        EXPECT_EQ(made, bytes(HomeFolder / file._name));
        ++files;
    }
    // The list in the test above comes to 179 files. The lower limit here keeps the comparison
    // from passing on a catalogue that has lost most of its entries.
    EXPECT_GT(files, 170);
    fs::remove_all(run);
}

// The sound table as the sound effects read it: 26 weapon counts, two melee counts, 26 movement
// counts, 26 letters.
struct SoundTable
{
    // The weapon and movement counts are indexed by letter, A being 0 and Z 25, and give the
    // number of variants. The letters at the end are indexed by weapon code instead, and '0' there
    // means that the code names no sound.
    std::array<int, 26> _weapon{};
    std::array<int, 2> _melee{};
    std::array<int, 26> _movement{};
    std::array<char, 26> _letters{};
};

SoundTable ReadSoundTable(const fs::path &path)
{
    SoundTable table;
    std::ifstream in(path);
    // The stream operator skips white space for numbers and letters alike, so the line breaks in
    // the table carry no meaning and only the order of the values counts.
    for (int &n : table._weapon)
        in >> n;
    for (int &n : table._melee)
        in >> n;
    for (int &n : table._movement)
        in >> n;
    for (char &c : table._letters)
        in >> c;
    // Once a read fails the stream stays failed, so this single check after the last letter
    // catches a table that ends early or has a wrong character anywhere.
    EXPECT_TRUE(in) << "short table";
    std::string rest;
    // One more read has to fail: if it succeeds, the table has more values than the program reads
    // and may be out of step with it.
    EXPECT_FALSE(in >> rest) << "left over: " << rest;
    return table;
}

TEST(MakeArt, EverySoundTheTableNamesIsAWaveFile)
{
    const SoundTable table = ReadSoundTable(fs::path(XC_TEST_SOURCE_DIR) / "game/Data/sounds.dat");
    std::set<std::string> names;
    // The letters the weapon codes name, and the defaults: 'A' for guns and explosions, 'I' for
    // small arms; each with its weapon and explosion variants.
    std::set<char> letters = {'A', 'I'};
    for (char c : table._letters) {
        EXPECT_TRUE(c == '0' || (c >= 'A' && c <= 'Z')) << c;
        if (c != '0') letters.insert(c);
    }
    for (char c : letters) {
        // The letter gives the index: 'A' reads count 0 and 'I' count 8.
        const int n = table._weapon[static_cast<std::size_t>(c - 'A')];
        EXPECT_GT(n, 0) << c << " names no sound";
        // A count covers both kinds of sound: 2 for A asks for AWeapon0, AWeapon1, AExplosion0 and
        // AExplosion1. Raising a count in the table thus calls for a new explosion file as well.
        for (int v = 0; v < n; ++v) {
            names.insert(std::string(1, c) + "Weapon" + std::to_string(v) + ".wav");
            names.insert(std::string(1, c) + "Explosion" + std::to_string(v) + ".wav");
        }
    }
    // The first melee count belongs to the files that start with i, the second to those that start
    // with c.
    for (int v = 0; v < table._melee[0]; ++v)
        names.insert("iMelee" + std::to_string(v) + ".wav");
    for (int v = 0; v < table._melee[1]; ++v)
        names.insert("cMelee" + std::to_string(v) + ".wav");
    // The letters the movement sounds pick: gunboat, boat, leader, wagon, guns, cavalry, infantry.
    for (char c : {'G', 'B', 'L', 'U', 'A', 'C', 'I'}) {
        const int n = table._movement[static_cast<std::size_t>(c - 'A')];
        EXPECT_GT(n, 0) << c << " moves silently";
        for (int v = 0; v < n; ++v)
            names.insert(std::string(1, c) + "Movement" + std::to_string(v) + ".wav");
    }
    // Without the table every weapon count is 1: the defaults name variant 0 of A and I.
    for (const char *name : {"AWeapon0.wav", "AExplosion0.wav", "IWeapon0.wav", "IExplosion0.wav",
                             "iMelee0.wav", "cMelee0.wav"})
        names.insert(name);
    // Guards against a table whose counts were read as nearly nothing, in which case the loop
    // below would have little to check.
    EXPECT_GE(names.size(), 30u);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        WaveFile wave;
        // Open gives 0 for success. The ASSERT matters, because the format and the byte count are
        // asked for only from a file that did open.
        ASSERT_EQ(wave.Open((HomeFolder / "Media" / name).string().c_str()), 0u);
        EXPECT_TRUE(wave.Format()->IsPlayablePcm());
        EXPECT_GT(wave.BytesLeft(), 0u);
    }
}

// The picture numbers an order of battle uses, read by the program's own reader.
struct Pictures
{
    // The arm is kept beside the variant because it decides which figure sheets have to hold that
    // variant.
    std::vector<std::pair<int, int>> _units; // arm (or -2 for a gunboat), art variant
    std::vector<int> _portraits;
};

// Reads the text as the program would, flattens the tree of items into one list and sorts their
// numbers by item type. Leaders give a portrait, units and gunboats a variant; other types are
// left out. Only plain numbers are returned, as the items come from the local OB.
Pictures PicturesOf(const std::string &text)
{
    Pictures pictures;
    std::istringstream in(text);
    OB ob;
    EXPECT_TRUE(ob.Read(in));
    List<Item *> items;
    ob.CollectAll(items);
    for (ListIterator<Item *> it(items); const ListNode<Item *> *node = it.Next();) {
        const Item *item = node->_value;
        if (item->Type() == ItemLeader) pictures._portraits.push_back(item->PictureNumber());
        if (item->Type() == ItemUnit) pictures._units.push_back({item->Arm(), item->Subtype()});
        // A gunboat is an item type and not an arm, so it gets -2 as a mark that CheckPictures
        // looks for. The two places have to use the same number.
        if (item->Type() == ItemGunboat) pictures._units.push_back({-2, item->Subtype()});
    }
    return pictures;
}

// Every unit picture and portrait the shipped orders of battle and the battle generator use has
// its "Info" cell and a row on each figure sheet of its arm, and no live battery stands on a row
// of spiked guns.
void CheckPictures(const Pictures &pictures, const std::vector<ArtFile> &catalogue)
{
    const ArtFile &units = FileOf(catalogue, "Info/Units color.bmp");
    const ArtFile &leaders = FileOf(catalogue, "Info/Leaders color.bmp");
    auto rows = [&catalogue](char letter) {
        const ArtFile &sheet = FileOf(catalogue, std::string("Map/3DUnits100") + letter + ".bmp");
        // A letter that is not among the figure sheets gives 0 rows, so every variant fails the
        // check instead of passing unseen.
        for (const FigureSheet &f : FigureSheets)
            if (f._letter == letter) return sheet._height / (2 * f._h);
        return 0;
    };
    for (const auto &[arm, variant] : pictures._units) {
        SCOPED_TRACE("arm " + std::to_string(arm) + " variant " + std::to_string(variant));
        // Has to come before the cast below, where a negative variant would turn into a huge
        // number and give a misleading message.
        ASSERT_GE(variant, 0);
        EXPECT_LT(static_cast<std::size_t>(variant), units._cells.size());
        // The sheets that must have a row for this variant; cavalry has to fit on two of them. An
        // arm not named here leaves the list empty and is checked against the Info cells only.
        std::vector<char> sheets;
        if (arm == ArmInfantry) sheets = {'c'};
        if (arm == ArmCavalry) sheets = {'b', 'c'};
        if (arm == ArmArtillery || arm == ArmHorseArtillery) sheets = {'a'};
        if (arm == -2) sheets = {'g'};
        for (char letter : sheets)
            EXPECT_LT(variant, letter == 'c' ? RoutedRow : rows(letter)) << letter;
        if (arm == ArmArtillery || arm == ArmHorseArtillery) {
            EXPECT_FALSE(IsSpikedRow(variant));
        }
    }
    for (int portrait : pictures._portraits) {
        EXPECT_GE(portrait, 0);
        EXPECT_LT(static_cast<std::size_t>(portrait), leaders._cells.size());
    }
}

TEST(MakeArt, ShippedBattlesUseDrawnPictures)
{
    const std::vector<ArtFile> catalogue = ArtCatalogue();
    for (const char *name :
         {"game/OOBs/harrow.oob", "bench/game/OOBs/bench120.oob", "bench/game/OOBs/bench250.oob"}) {
        SCOPED_TRACE(name);
        std::ifstream in(fs::path(XC_TEST_SOURCE_DIR) / name);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const Pictures pictures = PicturesOf(text);
        // An order of battle that was not found or not read would give no units, and CheckPictures
        // would pass on an empty list.
        EXPECT_GT(pictures._units.size(), 10u);
        CheckPictures(pictures, catalogue);
    }
}

TEST(MakeArt, GeneratedBattlesUseDrawnPictures)
{
    GameHome home;
    home.Enter("make-art-battle");
    // Answers every message box with OK, so that no dialog can hold up the run. The hook is global
    // and is taken out again at the end of the test.
    SetMessageBoxHook([](const char *, const char *, int) { return IDOK; });
    battle_maker::Recipe recipe;
    recipe._name = "pictures";
    recipe._width = 40;
    recipe._height = 36;
    recipe._counters_per_side = 60;
    // A fixed seed makes the same battle in each run, so a failure can be repeated.
    recipe._seed = 3;
    battle_maker::Made made;
    std::string scenario;
    std::string error;
    // Works in the current folder, which is why the test has entered a home of its own first. The
    // message in error is shown if the battle cannot be made.
    ASSERT_TRUE(battle_maker::MakeIntoCurrentFolder(recipe, made, scenario, error)) << error;
    const Pictures pictures = PicturesOf(made._oob);
    // Makes sure that the battle has at least one battery. Without one, the check for rows of
    // spiked guns in CheckPictures would have nothing to look at.
    bool battery = false;
    for (const auto &unit : pictures._units)
        battery = battery || unit.first == ArmArtillery;
    EXPECT_TRUE(battery);
    CheckPictures(pictures, ArtCatalogue());
    SetMessageBoxHook(nullptr);
    home.Leave();
}

// The view finds the routed row from the zoom-4 infantry sheet's height; that row is drawn.
TEST(MakeArt, InfantrySheetEndsWithTheRoutedRow)
{
    const Sheet sheet(HomeFolder, "Map/3DUnits100c.bmp");
    ASSERT_FALSE(sheet.Empty());
    constexpr int CellHeight = 66;
    // Rows count from 0, so the number of rows less one is the last row. Adding a row to the sheet
    // without moving RoutedRow fails here, as does the reverse.
    EXPECT_EQ(sheet.Height() / CellHeight - 1, RoutedRow);
    for (int column = 0; column < 12; ++column) {
        SCOPED_TRACE(column);
        int drawn = 0;
        for (int y = RoutedRow * CellHeight; y < sheet.Height(); ++y)
            for (int x = column * 66; x < column * 66 + 66; ++x)
                drawn += sheet.Opaque(x, y) ? 1 : 0;
        // A cell has 66 * 66 = 4356 pixels, so more than 100 drawn ones mean a figure and not a
        // few stray dots. Each of the twelve columns has to pass by itself.
        EXPECT_GT(drawn, 100);
    }
}

} // namespace
