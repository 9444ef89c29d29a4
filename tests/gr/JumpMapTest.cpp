// The overview of the whole map, read back with the probe art: each block names the 25-scale cell
// sampled for its hex, even columns sit lower, lines and water run between overview points, the
// window's frame and the current hex are marked, and the cached picture is made anew only when
// asked at another size or after a load.

#include "tests/gr/MapCopyKit.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

class JumpMapTest : public ::testing::Test
{
protected:
    void SetUp() override { _home.Enter("jumpmap", {}, false); }
    void TearDown() override
    {
        _view.reset();
        _home.Leave();
    }
    CopyView &Open(int width = 300, int height = 240)
    {
        _view = std::make_unique<CopyView>(&_map);
        OpenView(*_view, width, height);
        return *_view;
    }
    // An overview drawn into a surface of its own, black beforehand.
    QImage Overview(int w, int h, bool jump_map = false)
    {
        XCDeviceBitmap bitmap;
        EXPECT_TRUE(bitmap.Create(w, h, false));
        XCMemoryDC dc;
        dc.SelectObject(&bitmap);
        if (jump_map)
            _view->DrawJumpMap(&dc, w, h);
        else
            _view->RenderOverview(&dc, w, h);
        dc.RestoreBitmap();
        return bitmap.Image().copy();
    }

    QApplication &_app = TestApplication();
    ProbeHome _home;
    Map _map = FlatMap(10, 8);
    std::unique_ptr<CopyView> _view;
};

TEST_F(JumpMapTest, EachBlockSamplesTheMiddleOfItsHexsCell)
{
    const std::array<int, 9> terrains = {TerrainBlocked, TerrainClear,   TerrainWater,
                                         TerrainForest,  TerrainOrchard, TerrainMarsh,
                                         TerrainTown,    TerrainField,   TerrainRough};
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y)
            _map.SetTerrain(x, y, terrains[static_cast<std::size_t>(x + y) % terrains.size()]);
    _map.SetElevationLevel(3, 3, 5);
    _map.SetElevationLevel(4, 4, 20); // in shading mode 0 past the sheet's last row
    CopyView &view = Open();
    // Four pixels to a column and to a row: block (4c, 4r) samples hex (c, r).
    const QImage overview = Overview(40, 32);
    for (int column = 0; column < 10; ++column)
        for (int row = 0; row < 8; ++row) {
            SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
            const int terrain = _map.Terrain(column, row);
            const int v = view.HexVariant(column, row, 6);
            const int top = 4 * row + (column % 2 == 0 ? 2 : 0);
            // The last block of an even column hangs over the overview's bottom.
            if (top + 3 >= overview.height()) continue;
            const QRgb ground = overview.pixel(4 * column + 3, top + 3);
            ProbeHit expected;
            if (terrain == TerrainBlocked)
                expected = {"Map/2DFeatures25.bmp", 15 * 6};
            else if (terrain == TerrainWater)
                expected = {"Map/2DFeatures25.bmp", 7 * 6 + v};
            else
                expected = {"Map/2DGround25.bmp",
                            std::min(2 * _map.ElevationLevel(column, row), 27) * 6 + v};
            if (column == 4 && row == 4) {
                ASSERT_NE(terrain, TerrainWater);
                ASSERT_NE(terrain, TerrainBlocked);
                EXPECT_EQ(expected._cell, 27 * 6 + v);
            }
            EXPECT_EQ(Decode(ground), expected);
            const std::array<std::pair<int, int>, 6> symbols = {{{TerrainForest, 0},
                                                                 {TerrainOrchard, 1},
                                                                 {TerrainRough, 2},
                                                                 {TerrainMarsh, 3},
                                                                 {TerrainField, 4},
                                                                 {TerrainTown, 6}}};
            ProbeHit symbol = expected;
            for (const auto &[kind, symbol_row] : symbols)
                if (kind == terrain) symbol = {"Map/2DFeatures25.bmp", symbol_row * 6 + v};
            EXPECT_EQ(Decode(overview.pixel(4 * column, top)), symbol);
            EXPECT_EQ(Decode(overview.pixel(4 * column + 2, top + 1)), symbol);
            // The symbol is 3 pixels wide, 2 high, and 4 high for an orchard.
            EXPECT_EQ(Decode(overview.pixel(4 * column + 3, top)), expected);
            EXPECT_EQ(Decode(overview.pixel(4 * column, top + 2)),
                      terrain == TerrainOrchard ? symbol : expected);
            // Even columns 2 pixels lower: nothing above their first block.
            if (row == 0 && column % 2 == 0) {
                EXPECT_EQ(overview.pixel(4 * column + 3, 1), qRgb(0, 0, 0));
            }
        }
}

struct LineCase
{
    int _layer;
    QRgb _colour;
};

TEST_F(JumpMapTest, LinesAndWaterRunBetweenOverviewPoints)
{
    const std::array lines = {
        LineCase{LayerTrail, qRgb(128, 128, 128)}, LineCase{LayerRoad, qRgb(206, 148, 90)},
        LineCase{LayerPike, qRgb(0, 0, 0)}, LineCase{LayerRail, qRgb(192, 192, 192)}};
    constexpr int W = 400;
    constexpr int H = 320;
    for (const LineCase &line : lines) {
        SCOPED_TRACE(line._layer);
        _map = FlatMap(10, 8);
        SetFeature(_map, 3, 3, line._layer, DirectionUp | DirectionDownRight);
        // A trail under a road: the road is drawn over it.
        SetFeature(_map, 6, 4, LayerTrail, DirectionUp);
        SetFeature(_map, 6, 4, LayerRoad, DirectionUp);
        CopyView &view = Open();
        const QImage overview = Overview(W, H);
        const QPoint from = view.OverviewPoint(3, 3, W, H);
        for (int direction : {DirectionUp, DirectionDownRight}) {
            HexCoord next;
            ASSERT_TRUE(_map.Neighbour(DirectionSet(direction), 3, 3, next));
            const QPoint to = view.OverviewPoint(next._x, next._y, W, H);
            EXPECT_EQ(overview.pixel((from + to) / 2), line._colour) << direction;
        }
        const QPoint crossing =
            (view.OverviewPoint(6, 4, W, H) + view.OverviewPoint(6, 3, W, H)) / 2;
        EXPECT_EQ(overview.pixel(crossing), qRgb(206, 148, 90));
        // The points themselves: x by the column's middle, y at the bottom of the row's band in
        // even columns and its middle in odd ones.
        EXPECT_EQ(view.OverviewPoint(3, 3, W, H),
                  QPoint((3 * W + W / 2) / 10, (3 * H + H / 2) / 8));
        EXPECT_EQ(view.OverviewPoint(4, 3, W, H), QPoint((4 * W + W / 2) / 10, H * 4 / 8));
    }
    // Water starts above (Up-Right) or below (Down-Right) the hex's point by half a row.
    for (const LineCase &water :
         {LineCase{LayerStream, qRgb(66, 173, 206)}, LineCase{LayerCreek, qRgb(0, 107, 148)}}) {
        SCOPED_TRACE(water._layer);
        _map = FlatMap(10, 8);
        SetFeature(_map, 3, 3, water._layer, DirectionUpRight | DirectionDownRight);
        CopyView &view = Open();
        const QImage overview = Overview(W, H);
        const int m = H / (8 * 2);
        const QPoint at = view.OverviewPoint(3, 3, W, H);
        HexCoord up_right;
        HexCoord down_right;
        ASSERT_TRUE(_map.Neighbour(DirectionSet(DirectionUpRight), 3, 3, up_right));
        ASSERT_TRUE(_map.Neighbour(DirectionSet(DirectionDownRight), 3, 3, down_right));
        EXPECT_EQ(overview.pixel(at - QPoint(0, m)), water._colour);
        EXPECT_EQ(overview.pixel(at + QPoint(0, m)), water._colour);
        EXPECT_EQ(
            overview.pixel(
                ((at - QPoint(0, m)) + view.OverviewPoint(up_right._x, up_right._y, W, H)) / 2),
            water._colour);
        EXPECT_EQ(
            overview.pixel(
                ((at + QPoint(0, m)) + view.OverviewPoint(down_right._x, down_right._y, W, H)) / 2),
            water._colour);
    }
}

TEST_F(JumpMapTest, TheFrameShowsTheWindowsPartAndTheMarkTheCurrentHex)
{
    _map = FlatMap(60, 50);
    CopyView &view = Open(400, 300);
    view.SetPositionX(20);
    view.SetPositionY(10);
    view.SetCurrentHex(30, 20);
    constexpr int W = 300;
    constexpr int H = 250;
    const QImage picture = Overview(W, H, true);
    const int map_w = view.MapPixelWidth();
    const int map_h = view.MapPixelHeight();
    const int left = view.ViewOriginX() * W / map_w;
    const int top = view.ViewOriginY() * H / map_h;
    const int right = (view.ViewOriginX() + 400) * W / map_w;
    const int bottom = (view.ViewOriginY() + 300) * H / map_h;
    const QRgb frame = qRgb(255, 51, 0);
    const int middle_y = (top + bottom) / 2;
    const int middle_x = (left + right) / 2;
    EXPECT_EQ(picture.pixel(left, middle_y), frame);
    EXPECT_EQ(picture.pixel(right - 1, middle_y), frame);
    EXPECT_EQ(picture.pixel(middle_x, top), frame);
    EXPECT_EQ(picture.pixel(middle_x, bottom - 1), frame);
    // Three pixels wide, hollow.
    EXPECT_EQ(picture.pixel(left + 1, middle_y), frame);
    EXPECT_NE(picture.pixel(left + 3, middle_y), frame);
    const int x = W * view.HexCentreX(30, 20) / map_w;
    const int y = H * view.HexCentreY(30, 20) / map_h;
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(picture.pixel(x - 3, y), red);
    EXPECT_EQ(picture.pixel(x + 2, y), red);
    EXPECT_EQ(picture.pixel(x, y - 3), red);
    EXPECT_NE(picture.pixel(x, y), red);
}

TEST_F(JumpMapTest, TheCachedOverviewIsMadeAnewAfterALoadOrAtAnotherSize)
{
    CopyView &view = Open();
    EXPECT_EQ(view.Overview(), nullptr);
    const QImage first = Overview(40, 32);
    const XCDeviceBitmap *cached = view.Overview();
    ASSERT_NE(cached, nullptr);
    // The map changes; the cache still shows it as it was.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y)
            _map.SetTerrain(x, y, TerrainWater);
    EXPECT_EQ(Overview(40, 32), first);
    EXPECT_EQ(view.Overview(), cached);
    view.Startup();
    EXPECT_EQ(view.Overview(), nullptr);
    const QImage water = Overview(40, 32);
    EXPECT_NE(water, first);
    EXPECT_EQ(Decode(water.pixel(7, 3))._file, "Map/2DFeatures25.bmp");
    Overview(48, 40);
    ASSERT_NE(view.Overview(), nullptr);
    EXPECT_EQ(view.Overview()->Width(), 48);
    EXPECT_EQ(view.Overview()->Height(), 40);
    // Nothing to draw on a surface without pixels.
    XCMemoryDC dc;
    view.RenderOverview(&dc, 0, 32);
    view.DrawJumpMap(&dc, 40, 0);
    EXPECT_EQ(view.Overview()->Width(), 48);
}

} // namespace
