// The art generator: every picture the program loads is in the home and in the probe art with the
// size its layout needs; one probe pixel names its file and cell; the road-aware terrain lists keep
// their rules.

#include "common/vulm/lib/Dib.h"
#include "gr/ArtLayout.h"
#include "tests/GameHome.h"
#include "tools/ArtProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path ProbeFolder = fs::path(XC_TEST_BINARY_DIR) / "probe-art";

// One pixel of a 24-bit picture; rows run bottom first.
ProbeRgb Pixel(const Dib &dib, int x, int y)
{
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
        ASSERT_TRUE(fs::exists(path));
        const Dib dib(path.string().c_str());
        ASSERT_FALSE(dib.IsEmpty());
        EXPECT_EQ(dib.BitCount(), 24);
        EXPECT_EQ(dib.Width(), file._width);
        EXPECT_EQ(dib.Height(), file._height);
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
        const int n = ArtFileNumber(catalogue, s._name);
        ASSERT_GE(n, 0);
        EXPECT_EQ(catalogue[static_cast<std::size_t>(n)]._width, s._w);
        EXPECT_EQ(catalogue[static_cast<std::size_t>(n)]._height, s._h);
    }
    const ArtFile &trench =
        catalogue[static_cast<std::size_t>(ArtFileNumber(catalogue, "Map/2DTrench25.bmp"))];
    EXPECT_EQ(trench._cells[6]._rect, (ArtRect{0, 15, 19, 15}));
    EXPECT_EQ(trench._cells[12]._rect, (ArtRect{0, 31, 19, 15}));
    EXPECT_EQ(trench._cells[18]._rect, (ArtRect{0, 46, 19, 15}));
}

TEST(MakeArt, ProbeColoursNameOneFileAndCellEach)
{
    const std::vector<ArtFile> catalogue = ArtCatalogue();
    ASSERT_LE(catalogue.size(), static_cast<std::size_t>(ProbeMaxFiles));
    std::set<std::tuple<int, int, int>> seen;
    for (std::size_t f = 0; f < catalogue.size(); ++f)
        for (std::size_t c = 0; c < catalogue[f]._cells.size(); ++c) {
            const ProbeRgb rgb = ProbeColour(static_cast<int>(f), static_cast<int>(c));
            EXPECT_NE(rgb, ProbeKey);
            EXPECT_NE(rgb, (ProbeRgb{0, 0, 0}));
            EXPECT_NE(rgb, (ProbeRgb{255, 255, 255}));
            EXPECT_TRUE(seen.insert({rgb._r, rgb._g, rgb._b}).second);
            int file = -1;
            int cell = -1;
            ASSERT_TRUE(DecodeProbe(rgb, file, cell));
            EXPECT_EQ(file, static_cast<int>(f));
            EXPECT_EQ(cell, static_cast<int>(c));
        }
    int file = 0;
    int cell = 0;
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
        std::set<int> shown;
        for (int y = 0; y < dib.Height(); ++y)
            for (int x = 0; x < dib.Width(); ++x) {
                int pf = -1;
                int pc = -1;
                if (DecodeProbe(Pixel(dib, x, y), pf, pc)) {
                    ASSERT_EQ(pf, static_cast<int>(f)) << x << "," << y;
                    shown.insert(pc);
                }
            }
        for (std::size_t c = 0; c < file._cells.size(); ++c) {
            const ArtCell &cell = file._cells[c];
            if (cell._rect._w == 0) continue;
            SCOPED_TRACE("cell " + std::to_string(c));
            EXPECT_TRUE(shown.count(static_cast<int>(c)));
            const int x = cell._rect._x + cell._rect._w / 2;
            const int y = cell._rect._y + cell._rect._h / 2;
            int expected = static_cast<int>(c);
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
    const Dib dib("Map/2DGround50.bmp");
    EXPECT_EQ(dib.Width(), Ground2DWidth);
    home.Leave();
    EXPECT_TRUE(fs::exists(ProbeFolder / "Map/2DGround50.bmp"));
}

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
        EXPECT_GE(row.size(), 2u);
        EXPECT_LT(row.size(), Capacity); // room for the closing -1
        for (int c : row) {
            ASSERT_LT(c, static_cast<int>(Cells));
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
        int _lift;
    };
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
        for (int y = g._row_height * 3; y < g._row_height * 7; ++y)
            for (int x = g._column_pitch * 3; x < g._column_pitch * 7; ++x)
                gaps += covered[static_cast<std::size_t>(y * w + x)] == 0 ? 1 : 0;
        EXPECT_EQ(gaps, 0);
    }
}

} // namespace
