// The flat terrain drawn with the probe art, read back pixel by pixel at levels 0, 1 and 2: a
// probe pixel names the file (and so the scale) and the cell drawn there, so each rule is seen
// picking its cell from the 25, 50 and 100 sheets at half, reference and double places.

#include "tests/gr/MapViewKit.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::array<int, 3> FlatLevels = {0, 1, 2};

// The sheets of the lines, left out of a home where what lies under the lines is to be seen.
std::set<std::string> WithoutLines()
{
    return SheetFiles({"2DTrails", "2DRoads", "2DPikes", "2DRail"}, {25, 50, 100});
}

class TerrainTest : public ::testing::Test
{
protected:
    void TearDown() override { _home.Leave(); }

    // A home of the probe art without the named files, a view over the map at the level, big
    // enough to show the whole of a small map.
    void Open(Map &map, const std::set<std::string> &left_out = {}, bool alt = false)
    {
        _home.Enter("terrain", left_out, alt);
        _view = std::make_unique<TestView>(&map);
        OpenView(*_view, 480, 560);
    }
    void Level(int level) { ASSERT_TRUE(_view->SetZoomLevel(level, 0, 0)); }
    ProbeHit CentreOf(int column, int row) const
    {
        const QPoint c = _view->HexCentre(column, row);
        return Decode(_view->At(c.x(), c.y()));
    }
    ProbeHit Expect(const char *base, int cell) const
    {
        return {SheetAt(std::string("Map/") + base, _view->Zoom()), cell};
    }

    QApplication &_app = TestApplication();
    ProbeHome _home;
    std::unique_ptr<TestView> _view;
};

struct ShadeCase
{
    int _mode;
    int _elevation;
    int _row;
};

TEST_F(TerrainTest, GroundTakesItsVariantAndShadingRow)
{
    const std::array cases = {ShadeCase{0, 0, 0},   ShadeCase{0, 3, 6},   ShadeCase{0, 13, 26},
                              ShadeCase{0, 14, 27}, ShadeCase{0, 20, 27}, ShadeCase{1, 5, 5},
                              ShadeCase{1, 27, 27}, ShadeCase{1, 30, 27}};
    Map map = FlatMap(5, 6);
    Open(map);
    for (const ShadeCase &c : cases) {
        map.SetDisplay(c._mode, 0);
        // All at one level: no slope marks over the ground.
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 6; ++y)
                map.SetElevationLevel(x, y, c._elevation);
        for (int level : FlatLevels) {
            SCOPED_TRACE("mode " + std::to_string(c._mode) + " elevation " +
                         std::to_string(c._elevation) + " level " + std::to_string(level));
            Level(level);
            _view->DrawOnly(3, 2);
            const int v = RuleVariant(3, 2, TerrainVariants);
            EXPECT_EQ(CentreOf(3, 2), Expect("2DGround", c._row * TerrainVariants + v));
        }
    }
}

TEST_F(TerrainTest, ALevelOutsideTheFiveDrawsAsLevelOne)
{
    Map map = FlatMap(5, 5);
    map.SetTerrain(2, 2, TerrainForest);
    Open(map);
    Level(1);
    const ProbeHit forest = CentreOf(2, 2);
    const ProbeHit ground = CentreOf(3, 3);
    const QPoint centre = _view->HexCentre(2, 2);
    Level(7);
    EXPECT_EQ(_view->HexCentre(2, 2), centre);
    EXPECT_EQ(CentreOf(2, 2), forest);
    EXPECT_EQ(CentreOf(3, 3), ground);
    EXPECT_EQ(forest._file, "Map/2DFeatures50.bmp");
}

TEST_F(TerrainTest, AHexKeepsItsVariantAndAColumnVaries)
{
    Map map = FlatMap(5, 6);
    Open(map);
    std::vector<int> first;
    // The variants never draw from the battle's dice, which peers keep in step.
    const int dice = Global_RandomSC.Seed();
    for (int level : FlatLevels) {
        Level(level);
        for (int pass = 0; pass < 2; ++pass) {
            _view->RedrawAll();
            EXPECT_EQ(Global_RandomSC.Seed(), dice);
            std::vector<int> cells;
            for (int row = 0; row < 6; ++row)
                cells.push_back(CentreOf(2, row)._cell);
            if (first.empty()) first = cells;
            EXPECT_EQ(cells, first) << "level " << level;
        }
    }
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 1u);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(first[static_cast<std::size_t>(row)], RuleVariant(2, row, TerrainVariants));
}

struct FlatCase
{
    int _terrain;
    int _elevation;
    QRgb _colour;
};

TEST_F(TerrainTest, FlatColourShadingFillsTheHexByLevel)
{
    const std::array cases = {
        FlatCase{TerrainClear, 0, qRgb(96, 128, 0)},
        FlatCase{TerrainForest, 20, qRgb(126, 148, 0)},
        FlatCase{TerrainClear, 35, qRgb(148, 163, 0)},
        FlatCase{TerrainWater, 12, qRgb(64, 128, 164)},
        FlatCase{TerrainMarsh, 1, qRgb(97, 129, 0)},
    };
    Map map = FlatMap(5, 5);
    map.SetDisplay(2, 0);
    Open(map, WithoutLines());
    for (const FlatCase &c : cases) {
        map.SetTerrain(2, 2, c._terrain);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                map.SetElevationLevel(x, y, c._elevation);
        for (int level : FlatLevels) {
            SCOPED_TRACE("elevation " + std::to_string(c._elevation) + " level " +
                         std::to_string(level));
            Level(level);
            _view->DrawOnly(2, 2);
            // Beside the centre, away from the terrain symbols of Forest and the like.
            const QPoint p = _view->HexCentre(2, 2) + QPoint(0, _view->HalfRowHeight() / 2);
            if (c._terrain == TerrainForest) {
                EXPECT_EQ(CentreOf(2, 2), Expect("2DFeatures", RuleVariant(2, 2, 6)));
                continue;
            }
            EXPECT_EQ(_view->At(p.x(), p.y()), c._colour);
            // The outline is the surface's black pen: the middle of the top edge.
            const QPoint top = _view->HexCentre(2, 2) - QPoint(0, _view->HalfRowHeight());
            EXPECT_EQ(_view->At(top.x(), top.y()), qRgb(0, 0, 0));
        }
    }
}

TEST_F(TerrainTest, WaterShowsAFordAndNoTrailLine)
{
    Map map = FlatMap(5, 5, TerrainWater);
    SetFeature(map, 2, 2, LayerTrail, DirectionUp | DirectionDown); // cell 14
    map.SetTerrain(4, 2, TerrainClear);
    SetFeature(map, 4, 2, LayerTrail, DirectionUp | DirectionDown);
    Open(map);
    for (int level : FlatLevels) {
        SCOPED_TRACE(level);
        Level(level);
        EXPECT_EQ(CentreOf(2, 2), Expect("2DFords", 14));
        EXPECT_EQ(CentreOf(4, 2), Expect("2DTrails", 14));
        EXPECT_EQ(CentreOf(1, 1),
                  Expect("2DFeatures", Features2DWaterRow * 6 + RuleVariant(1, 1, 6)));
    }
}

// The shore pieces by the rule's table, each a condition on which neighbours are land.
const std::array<std::function<bool(const Land &)>, 18> &ShoreRules()
{
    static const std::array<std::function<bool(const Land &)>, 18> rules = {
        [](const Land &l) { return l._u && l._ur; },
        [](const Land &l) { return l._u && !l._ur; },
        [](const Land &l) { return l._u && l._ul; },
        [](const Land &l) { return l._u && !l._ul; },
        [](const Land &l) { return !l._u && l._ur; },
        [](const Land &l) { return !l._u && l._ul; },
        [](const Land &l) { return l._dl && l._ul; },
        [](const Land &l) { return l._dl && !l._ul; },
        [](const Land &l) { return !l._dl && l._ul; },
        [](const Land &l) { return l._d && l._dl; },
        [](const Land &l) { return l._d && !l._dl; },
        [](const Land &l) { return l._d && l._dr; },
        [](const Land &l) { return l._d && !l._dr; },
        [](const Land &l) { return !l._d && l._dl; },
        [](const Land &l) { return !l._d && l._dr; },
        [](const Land &l) { return !l._d && l._dr && l._ur; },
        [](const Land &l) { return !l._d && l._dr && !l._ur; },
        [](const Land &l) { return l._ur && (l._d || !l._dr); },
    };
    return rules;
}

// Where a shore piece lands at a level: its rectangle, from the rule's source size and offset.
QRect PieceRect(const TestView &view, QPoint centre, const ShorePiece &piece)
{
    auto size = [&view](int v) {
        return view.Zoom() == 0 ? v / 2 : (view.Zoom() == 2 ? v * 2 : v);
    };
    const int w = size(piece._source._w);
    const int h = size(piece._source._h);
    const QPoint at = centre + QPoint(view.Scaled(piece._dx), view.Scaled(piece._dy));
    return {at.x() - w / 2, at.y() - h / 2, w, h};
}

// Reads each piece at the middle of where it lands: a drawn piece shows there unless a later
// drawn piece covers the spot; a piece not drawn never shows there.
void ExpectShore(const TestView &view, int column, int row, const Land &land)
{
    const QPoint centre = view.HexCentre(column, row);
    const std::string file = SheetAt("Map/2DEdges", view.Zoom());
    for (std::size_t p = 0; p < ShorePieces2D.size(); ++p) {
        SCOPED_TRACE("piece " + std::to_string(p + 1));
        const QRect rect = PieceRect(view, centre, ShorePieces2D[p]);
        const QPoint spot = rect.center();
        const ProbeHit seen = Decode(view.At(spot.x(), spot.y()));
        const ProbeHit own{file, static_cast<int>(p)};
        if (!ShoreRules()[p](land)) {
            EXPECT_NE(seen, own);
            continue;
        }
        bool covered = false;
        for (std::size_t q = p + 1; q < ShorePieces2D.size(); ++q)
            covered = covered || (ShoreRules()[q](land) &&
                                  PieceRect(view, centre, ShorePieces2D[q]).contains(spot));
        if (!covered) {
            EXPECT_EQ(seen, own);
        }
    }
}

TEST_F(TerrainTest, EachShorePieceShowsExactlyWhenItsSidesAreLand)
{
    Map map = FlatMap(3, 3);
    Open(map);
    // Around the odd hex (1, 1): Up (1, 0), Up-Right (2, 0), Down-Right (2, 1), Down (1, 2),
    // Down-Left (0, 1), Up-Left (0, 0).
    const std::array<HexCoord, 6> around = {HexCoord(1, 0), HexCoord(2, 0), HexCoord(2, 1),
                                            HexCoord(1, 2), HexCoord(0, 1), HexCoord(0, 0)};
    for (int level : FlatLevels) {
        Level(level);
        for (int mask = 0; mask < 64; ++mask) {
            SCOPED_TRACE("level " + std::to_string(level) + " land " + std::to_string(mask));
            map.SetTerrain(1, 1, TerrainWater);
            for (std::size_t i = 0; i < around.size(); ++i)
                map.SetTerrain(around[i]._x, around[i]._y,
                               (mask >> i & 1) != 0 ? TerrainClear : TerrainWater);
            const Land land{(mask & 1) != 0, (mask & 2) != 0,  (mask & 4) != 0,
                            (mask & 8) != 0, (mask & 16) != 0, (mask & 32) != 0};
            _view->DrawOnly(1, 1);
            ExpectShore(*_view, 1, 1, land);
        }
    }
}

TEST_F(TerrainTest, AMissingNeighbourIsNoLand)
{
    Map map = FlatMap(3, 3);
    map.SetTerrain(0, 0, TerrainWater); // Up, Up-Left and Down-Left are off the map
    Open(map);
    // Column 0 is even: Up-Right is (1, 0), Down-Right (1, 1), Down (0, 1), all Clear.
    for (int level : FlatLevels) {
        SCOPED_TRACE(level);
        Level(level);
        _view->DrawOnly(0, 0);
        ExpectShore(*_view, 0, 0, Land{false, true, true, true, false, false});
    }
}

struct TerrainCase
{
    int _terrain;
    const char *_base;
    int _row; // -1: the cell of column 0 of the last row (Blocked)
};

TEST_F(TerrainTest, TerrainCellsLieOverTheGround)
{
    const std::array cases = {
        TerrainCase{TerrainMarsh, "2DFeatures", Features2DMarshRow},
        TerrainCase{TerrainField, "2DFeatures", Features2DFieldRow},
        TerrainCase{TerrainRough, "2DFeatures", Features2DRoughRow},
        TerrainCase{TerrainForest, "2DFeatures", Features2DForestRow},
        TerrainCase{TerrainOrchard, "2DFeatures", Features2DOrchardRow},
        TerrainCase{TerrainTown, "2DFeatures", Features2DTownRow},
        TerrainCase{TerrainBlocked, "2DFeatures", -1},
        TerrainCase{TerrainClear, "2DGround", 0},
    };
    Map map = FlatMap(5, 5);
    Open(map);
    for (const TerrainCase &c : cases) {
        map.SetTerrain(2, 3, c._terrain);
        for (int level : FlatLevels) {
            SCOPED_TRACE("terrain " + std::to_string(c._terrain) + " level " +
                         std::to_string(level));
            Level(level);
            const int v = RuleVariant(2, 3, TerrainVariants);
            const int cell = c._row < 0 ? Features2DLastRow * 6 : c._row * 6 + v;
            EXPECT_EQ(CentreOf(2, 3), Expect(c._base, cell));
        }
    }
}

struct RoadCase
{
    int _terrain;
    int _first_row; // of the terrain's road cells on the sheet
    int _trail;
    int _road;
    int _pike;
    int _rail;
    std::set<int> _cells; // the candidates as the rule lists them
};

TEST_F(TerrainTest, RoadCrossedTerrainPicksFromItsListAndKeepsItsPick)
{
    constexpr int Forest = Features2DForestRoadRow;
    constexpr int Orchard = Features2DOrchardRoadRow;
    constexpr int Town = Features2DTownRoadRow;
    // The combinations 27 (position 0), 45 (1), 43 (2) and 63 (62), spread over the layers.
    const std::vector<RoadCase> cases = {
        {TerrainForest, Forest, 1 | 8, 2 | 16, 0, 0, {1, 3, 7, 9, 10, 13, 15, 16, 17}},
        {TerrainOrchard, Orchard, 27, 0, 0, 0, {1, 3, 4, 5}},
        {TerrainTown, Town, 0, 0, 1 | 2, 8 | 16, {1, 3, 7, 9, 10, 11}},
        {TerrainForest, Forest, 0, 1 | 4, 0, 8 | 32, {10, 16, 17}},
        {TerrainOrchard, Orchard, 1, 4, 8, 32, {4, 5}},
        {TerrainTown, Town, 45, 0, 0, 0, {10, 11}},
        {TerrainForest, Forest, 0, 43, 0, 0, {0, 3, 6, 7, 9, 10, 12, 13, 14, 15, 16, 17}},
        {TerrainOrchard, Orchard, 1, 2, 8, 32, {0, 1, 2, 3, 4, 5}},
        {TerrainTown, Town, 0, 0, 43, 0, {0, 3, 6, 7, 8, 9, 10, 11}},
        {TerrainForest, Forest, 7, 56, 0, 0, {12, 13, 14, 15, 16, 17}},
        {TerrainOrchard, Orchard, 0, 0, 0, 63, {0, 1, 2, 3, 4, 5}},
        {TerrainTown, Town, 63, 63, 63, 63, {6, 7, 8, 9, 10, 11}},
    };
    Map map = FlatMap(6, 5);
    Open(map, WithoutLines());
    for (const RoadCase &c : cases) {
        for (int x = 0; x < 6; ++x) {
            for (int y = 0; y < 5; ++y) {
                map.SetTerrain(x, y, c._terrain);
                SetFeature(map, x, y, LayerTrail, c._trail);
                SetFeature(map, x, y, LayerRoad, c._road);
                SetFeature(map, x, y, LayerPike, c._pike);
                SetFeature(map, x, y, LayerRail, c._rail);
            }
        }
        std::vector<int> first;
        for (int level : FlatLevels) {
            SCOPED_TRACE("terrain " + std::to_string(c._terrain) + " level " +
                         std::to_string(level));
            Level(level);
            std::vector<int> picks;
            for (int x = 0; x < 6; ++x) {
                for (int y = 0; y < 5; ++y) {
                    const ProbeHit hit = CentreOf(x, y);
                    ASSERT_EQ(hit._file, SheetAt("Map/2DFeatures", level));
                    const int cell = hit._cell - c._first_row * Terrain2DColumns;
                    EXPECT_TRUE(c._cells.contains(cell))
                        << "hex " << x << "," << y << " cell " << cell;
                    picks.push_back(cell);
                }
            }
            if (first.empty()) first = picks;
            EXPECT_EQ(picks, first); // one hex keeps its pick at every level
        }
        if (c._cells.size() > 2) {
            EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 1u);
        }
    }
}

TEST_F(TerrainTest, EveryRoadCombinationStaysInItsList)
{
    Map map = FlatMap(4, 4);
    map.SetTerrain(1, 2, TerrainForest);
    map.SetTerrain(2, 1, TerrainOrchard);
    map.SetTerrain(2, 2, TerrainTown);
    Open(map, WithoutLines());
    Level(1);
    for (std::size_t n = 0; n < DirectionCells.size(); ++n) {
        SCOPED_TRACE(DirectionCells[n]);
        for (const HexCoord hex : {HexCoord(1, 2), HexCoord(2, 1), HexCoord(2, 2)})
            SetFeature(map, hex._x, hex._y, LayerRoad, DirectionCells[n]);
        _view->RedrawAll();
        auto in = [](const auto &list, int cell) {
            return std::find(list.begin(), list.end(), cell) != list.end() && cell >= 0;
        };
        EXPECT_TRUE(in(ForestRoadLists[n], CentreOf(1, 2)._cell - Features2DForestRoadRow * 6));
        EXPECT_TRUE(in(OrchardRoadLists[n], CentreOf(2, 1)._cell - Features2DOrchardRoadRow * 6));
        EXPECT_TRUE(in(TownRoadLists[n], CentreOf(2, 2)._cell - Features2DTownRoadRow * 6));
    }
}

TEST_F(TerrainTest, LinesDrawInTheirOrderAndATrailMeetingARoadTakesTheUnion)
{
    // Trail Up, road Down, rail Up-Right, pike Down-Right in one hex; what is on top shows with
    // the sheets of the later lines left out.
    struct Case
    {
        const char *_name;
        std::vector<const char *> _without;
        const char *_base;
        int _cell;
    };
    const std::vector<Case> order = {
        {"PikeIsLast", {}, "2DPikes", 23},                                    // {4}
        {"RailBeforePike", {"2DPikes"}, "2DRail", 11},                        // {2}
        {"RoadMeetsPike", {"2DPikes", "2DRail"}, "2DRoads", 10},              // {8} with {4}: 12
        {"TrailMeetsRoad", {"2DPikes", "2DRail", "2DRoads"}, "2DTrails", 14}, // {1} with {8}: 9
    };
    for (const Case &c : order) {
        SCOPED_TRACE(c._name);
        const std::set<std::string> left_out = SheetFiles(c._without, {25, 50, 100});
        Map map = FlatMap(4, 4);
        SetFeature(map, 1, 1, LayerTrail, DirectionUp);
        SetFeature(map, 1, 1, LayerRoad, DirectionDown);
        SetFeature(map, 1, 1, LayerRail, DirectionUpRight);
        SetFeature(map, 1, 1, LayerPike, DirectionDownRight);
        // A trail alone keeps its own set.
        SetFeature(map, 2, 2, LayerTrail, DirectionUp);
        Open(map, left_out);
        for (int level : FlatLevels) {
            SCOPED_TRACE(level);
            Level(level);
            EXPECT_EQ(CentreOf(1, 1), Expect(c._base, c._cell));
            EXPECT_EQ(CentreOf(2, 2), Expect("2DTrails", 17));
        }
        _view.reset();
        _home.Leave();
    }
}

struct SlopeCase
{
    const char *_name;
    int _direction_index;
    bool _cut_facing_back;
    bool _drawn;
};

TEST_F(TerrainTest, SlopesFaceLowerNeighboursUnlessACutFacesBack)
{
    const std::array cases = {
        SlopeCase{"Up", 0, false, true},        SlopeCase{"UpRight", 1, false, true},
        SlopeCase{"DownRight", 2, false, true}, SlopeCase{"Down", 3, false, true},
        SlopeCase{"DownLeft", 4, false, true},  SlopeCase{"UpLeft", 5, false, true},
        SlopeCase{"DownCut", 3, true, false},   SlopeCase{"UpLeftCut", 5, true, false},
    };
    // Around the even hex (2, 2).
    const std::array<HexCoord, 6> around = {HexCoord(2, 1), HexCoord(3, 2), HexCoord(3, 3),
                                            HexCoord(2, 3), HexCoord(1, 3), HexCoord(1, 2)};
    Map map = FlatMap(5, 5);
    Open(map);
    for (const SlopeCase &c : cases) {
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) {
                map.SetElevationLevel(x, y, 2);
                SetFeature(map, x, y, LayerCut, 0);
            }
        const HexCoord lower = around[static_cast<std::size_t>(c._direction_index)];
        map.SetElevationLevel(lower._x, lower._y, 1);
        if (c._cut_facing_back)
            SetFeature(map, lower._x, lower._y, LayerCut,
                       DirectionBits[static_cast<std::size_t>((c._direction_index + 3) % 6)]);
        for (int level : FlatLevels) {
            SCOPED_TRACE(std::string(c._name) + " level " + std::to_string(level));
            Level(level);
            _view->DrawOnly(2, 2);
            const ProbeHit slope = Expect("2DHexSides", HexSidesSlopeRow * 7 + c._direction_index);
            const ProbeHit ground = Expect("2DGround", 2 * 2 * 6 + RuleVariant(2, 2, 6));
            EXPECT_EQ(CentreOf(2, 2), c._drawn ? slope : ground);
        }
    }
    // Switched off, no slope at all.
    _view->ToggleSlopes();
    map.SetElevationLevel(2, 3, 0);
    _view->DrawOnly(2, 2);
    EXPECT_EQ(CentreOf(2, 2)._file, SheetAt("Map/2DGround", _view->Zoom()));
}

struct SideCase
{
    const char *_name;
    std::vector<std::pair<int, int>> _layers; // layer, set
    const char *_base;
    int _cell; // -1: the ground shows
};

TEST_F(TerrainTest, HexsideFeaturesBridgesEmbankmentsAndCuts)
{
    const std::vector<SideCase> cases = {
        {"StreamUp", {{LayerStream, 1}}, "2DHexSides", 0},
        {"StreamUpAndDownRight", {{LayerStream, 1 | 4}}, "2DHexSides", 4},
        {"CreekOwnSides", {{LayerCreek, 7}}, "2DHexSides", 7 + 6},
        {"StoneUpRight", {{LayerStone, 2}}, "2DHexSides", 6 * 7 + 1},
        {"FenceTwoSides", {{LayerFence, 2 | 4}}, "2DHexSides", 7 * 7 + 5},
        {"StreamOnTheOtherSides", {{LayerStream, 8 | 16 | 32}}, "2DGround", -1},
        {"StreamUpAndDown", {{LayerStream, 1 | 8}}, "2DHexSides", 0},
        {"PikeOverStream", {{LayerStream, 1}, {LayerPike, 1 | 8}}, "2DHexSides", 2 * 7 + 0},
        {"RailOverStream", {{LayerStream, 2}, {LayerRail, 2}}, "2DHexSides", 4 * 7 + 1},
        {"RoadOverStreamNoBridge", {{LayerStream, 1}, {LayerRoad, 1}}, "2DHexSides", 0},
        {"RoadOverCreek", {{LayerCreek, 4}, {LayerRoad, 4}}, "2DHexSides", 2 * 7 + 2},
        {"TrailOverCreek", {{LayerCreek, 1}, {LayerTrail, 1}}, "2DHexSides", 2 * 7 + 0},
        {"PikeOverCreek", {{LayerCreek, 2}, {LayerPike, 2}}, "2DHexSides", 3 * 7 + 1},
        {"RailOverCreek", {{LayerCreek, 4}, {LayerRail, 4}}, "2DHexSides", 4 * 7 + 2},
        {"CreekDownIsTheNeighbours", {{LayerCreek, 8}, {LayerRoad, 8}}, "2DGround", -1},
        {"EmbankDownLeft", {{LayerEmbank, 16}}, "2DHexSides", 8 * 7 + 4},
        {"EmbankUpAndDown", {{LayerEmbank, 1 | 8}}, "2DHexSides", 8 * 7 + 3},
        {"CutUp", {{LayerCut, 1}}, "2DHexSides", 5 * 7 + 0},
        {"CutAfterEmbank", {{LayerEmbank, 1}, {LayerCut, 8}}, "2DHexSides", 5 * 7 + 3},
        {"CutAfterBridge",
         {{LayerCreek, 1}, {LayerPike, 1}, {LayerCut, 32}},
         "2DHexSides",
         5 * 7 + 5},
    };
    Map map = FlatMap(5, 5);
    Open(map, WithoutLines());
    for (const SideCase &c : cases) {
        for (int layer = 0; layer < FeatureLayerCount; ++layer)
            SetFeature(map, 2, 2, layer, 0);
        for (const auto &[layer, set] : c._layers)
            SetFeature(map, 2, 2, layer, set);
        for (int level : FlatLevels) {
            SCOPED_TRACE(std::string(c._name) + " level " + std::to_string(level));
            Level(level);
            _view->DrawOnly(2, 2);
            const int cell = c._cell >= 0 ? c._cell : RuleVariant(2, 2, 6);
            EXPECT_EQ(CentreOf(2, 2), Expect(c._base, cell));
        }
    }
}

TEST_F(TerrainTest, LabelSymbolsAndTheAreaOutsideTheMap)
{
    Map map = FlatMap(5, 5);
    map.Labels().Append(MapLabel(2.5, 1.5, 1, 1, "Mill", 4));  // kind 4: cell 1 of row 5
    map.Labels().Append(MapLabel(3.5, 3.5, 1, 1, "Creek", 2)); // text only
    map.Labels().Append(MapLabel(1.5, 3.5, 1, 1, "Other", 9)); // no symbol for that kind
    Open(map);
    for (int level : FlatLevels) {
        SCOPED_TRACE(level);
        Level(level);
        EXPECT_EQ(CentreOf(2, 1), Expect("2DFeatures", Features2DLabelRow * 6 + 1));
        EXPECT_EQ(CentreOf(3, 3)._file, SheetAt("Map/2DGround", level));
        EXPECT_EQ(CentreOf(1, 3)._file, SheetAt("Map/2DGround", level));
        // Left of the first column's corners, above the first row, past the last column.
        EXPECT_EQ(_view->At(1, _view->HexCentreY(0, 2)), qRgb(0, 0, 0));
        EXPECT_EQ(_view->At(_view->HexCentreX(2, 0), 1), qRgb(0, 0, 0));
        EXPECT_EQ(_view->At(_view->MapPixelWidth() - 1, _view->HexCentreY(4, 2)), qRgb(0, 0, 0));
    }
}

TEST_F(TerrainTest, AMissingSheetDrawsNothingOfItsOwn)
{
    Map map = FlatMap(4, 4);
    map.SetTerrain(1, 1, TerrainForest);
    Open(map, {"2DGround50.bmp", "2DFeatures100.bmp"});
    Level(1);
    const QRgb before = _view->At(_view->HexCentreX(2, 2), _view->HexCentreY(2, 2));
    EXPECT_EQ(Decode(before)._file, ""); // no ground at level 1
    EXPECT_EQ(CentreOf(1, 1)._file, "Map/2DFeatures50.bmp");
    Level(2);
    EXPECT_EQ(CentreOf(2, 2)._file, "Map/2DGround100.bmp");
    EXPECT_EQ(CentreOf(1, 1)._file, "Map/2DGround100.bmp"); // no Forest cell at level 2
}

TEST_F(TerrainTest, AHomeWithoutArtDrawsOnlyTheMarginAndTheOutline)
{
    Map map = FlatMap(4, 4);
    _home.Enter("terrain-bare", {}, false);
    std::filesystem::remove_all(_home.Path() / "Map");
    _view = std::make_unique<TestView>(&map);
    OpenView(*_view, 200, 200);
    for (int level : FlatLevels) {
        Level(level);
        _view->SetCurrentHex(1, 1);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                EXPECT_EQ(CentreOf(x, y)._file, "");
        const QPoint top = _view->HexCentre(1, 1) - QPoint(0, _view->HalfRowHeight());
        EXPECT_EQ(_view->At(top.x(), top.y()), qRgb(244, 239, 239));
    }
}

TEST_F(TerrainTest, TrenchArtLoadsOnlyWithItsLargestSheet)
{
    Map map = FlatMap(3, 3);
    Open(map);
    for (std::size_t scale = 0; scale < 3; ++scale)
        EXPECT_NE(_view->TrenchSheet(false, scale), nullptr);
    EXPECT_NE(_view->TrenchSheet(true, 1), nullptr);
    _view.reset();
    _home.Leave();
    Open(map, {"2DTrench100.bmp"});
    for (std::size_t scale = 0; scale < 3; ++scale) {
        EXPECT_EQ(_view->TrenchSheet(false, scale), nullptr);
        EXPECT_EQ(_view->TrenchSheet(true, scale), nullptr);
    }
}

class AltArtTest : public TerrainTest
{};

TEST_F(AltArtTest, AHomeWithoutAlternativesLooksTheSameEitherWay)
{
    Map map = FlatMap(5, 5);
    map.SetTerrain(1, 1, TerrainForest);
    SetFeature(map, 3, 3, LayerTrail, 9);
    Open(map, {}, false);
    for (int level : FlatLevels) {
        Level(level);
        _view->_use_alt = false;
        _view->Startup();
        const QImage standard = _view->Client();
        _view->_use_alt = true;
        _view->Startup();
        EXPECT_TRUE(_view->AltArtLoaded());
        EXPECT_EQ(_view->Client(), standard) << "level " << level;
    }
}

TEST_F(AltArtTest, OnlyTheGroupWithAnAlternativeChanges)
{
    Map map = FlatMap(5, 5);
    map.SetTerrain(1, 1, TerrainForest);
    SetFeature(map, 3, 3, LayerTrail, DirectionUp);
    // The alternatives of the features and the trails are not there: only the ground has one.
    std::set<std::string> left_out;
    for (const char *base : {"2DFeatures", "2DTrails"})
        for (int scale : {25, 50, 100})
            left_out.insert(std::string("Alt/") + base + std::to_string(scale) + ".bmp");
    for (const char *base : {"3DGround", "3DWater", "3DTrees"})
        for (int scale : {50, 100})
            left_out.insert(std::string("Alt/") + base + std::to_string(scale) + ".bmp");
    Open(map, left_out, true);
    _view->_use_alt = true;
    _view->Startup();
    for (int level : FlatLevels) {
        SCOPED_TRACE(level);
        Level(level);
        EXPECT_EQ(CentreOf(2, 2)._file, SheetAt("Map/Alt/2DGround", level));
        EXPECT_EQ(CentreOf(1, 1)._file, SheetAt("Map/2DFeatures", level));
        EXPECT_EQ(CentreOf(3, 3)._file, SheetAt("Map/2DTrails", level));
    }
    _view->_use_alt = false;
    _view->Startup();
    EXPECT_FALSE(_view->AltArtLoaded());
    EXPECT_EQ(CentreOf(2, 2)._file, SheetAt("Map/2DGround", _view->Zoom()));
}

TEST_F(AltArtTest, NothingReloadsWhileTheWantedSetStays)
{
    Map map = FlatMap(4, 4);
    Open(map, {}, true);
    const XCBitmap *standard = _view->GroundSheet(1);
    ASSERT_NE(standard, nullptr);
    _view->ReloadAltArt();
    EXPECT_EQ(_view->GroundSheet(1), standard);
    _view->_use_alt = true;
    _view->ReloadAltArt();
    // The sheets are converted when first drawn: a new sheet may take the freed one's address,
    // so the file tells the two apart.
    EXPECT_EQ(_view->GroundSheetFile(1), "Map/Alt/2DGround50.bmp");
    const XCBitmap *alternative = _view->GroundSheet(1);
    ASSERT_NE(alternative, nullptr);
    _view->ReloadAltArt();
    _view->Startup();
    EXPECT_EQ(_view->GroundSheet(1), alternative);
    EXPECT_EQ(_view->GroundSheetFile(1), "Map/Alt/2DGround50.bmp");
}

// ---- the art converted when first drawn

// The files of the sheets converted now, without the folder.
std::set<std::string> Converted(const TestView &view)
{
    std::set<std::string> files;
    for (const std::string &path : view.ConvertedSheets())
        files.insert(path.substr(std::string("Map/").size()));
    return files;
}

// The lines of the engine log that name the file.
int LogLinesNaming(const ProbeHome &home, const std::string &file)
{
    std::ifstream log(home.Path() / "Logs" / "engine.log");
    int count = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find(file) != std::string::npos) ++count;
    return count;
}

TEST_F(TerrainTest, ArtIsCheckedAtCreationAndConvertedWhenFirstDrawn)
{
    Map map = FlatMap(5, 5);
    map.SetTerrain(2, 2, TerrainForest);
    _home.Enter("terrain-lazy", {"2DRoads50.bmp"}, false);
    _view = std::make_unique<TestView>(&map);
    _view->resize(480, 560);
    _view->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(_view->OnCreate());
    // The missing file is told at window creation, as when every sheet was read then.
    EXPECT_EQ(LogLinesNaming(_home, "Map/2DRoads50.bmp not found"), 1);
    EXPECT_TRUE(Converted(*_view).empty());
    _view->Startup();
    // The first drawing, at level 1, converts the sheets it draws with: the 50s of the flat art.
    const std::set<std::string> drawn = Converted(*_view);
    EXPECT_TRUE(drawn.contains("2DGround50.bmp"));
    EXPECT_TRUE(drawn.contains("2DFeatures50.bmp"));
    for (const std::string &file : drawn)
        EXPECT_TRUE(file.starts_with("2D") && file.ends_with("50.bmp")) << file;
    EXPECT_EQ(CentreOf(2, 2)._file, "Map/2DFeatures50.bmp");
    // Drawing on neither reads the missing file again nor tells it again.
    _view->RedrawAll();
    EXPECT_EQ(LogLinesNaming(_home, "Map/2DRoads50.bmp"), 1);
}

TEST_F(TerrainTest, ArtPreparedAheadIsDrawnFromItsOpenFiles)
{
    Map map = FlatMap(5, 5);
    map.SetTerrain(2, 2, TerrainForest);
    SetFeature(map, 3, 3, LayerRoad, DirectionUp | DirectionDown);
    const auto make = [&](int level) {
        _view = std::make_unique<TestView>(&map);
        _view->resize(480, 560);
        _view->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(_view->OnCreate());
        _view->SetZoom(level);
    };
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        _home.Enter("terrain-prepared", {}, false);
        // The picture with the art converted as the drawing asks for it.
        make(level);
        _view->Startup();
        const QImage drawn = _view->Client();
        make(level);
        _view->PrepareArt();
        // Mapped, not converted: nothing counts as converted before a drawing asks.
        EXPECT_TRUE(Converted(*_view).empty());
        // The files gone, the drawing can only read the files the sheets hold open: every
        // sprite of the level is drawn from its sheet's parts, none through a bitmap read from
        // the file.
        std::filesystem::remove_all(_home.Path() / "Map");
        _view->Startup();
        EXPECT_EQ(Difference(_view->Client(), drawn), "");
        EXPECT_FALSE(Converted(*_view).empty());
        // A change of level gives back the converted art and the pages read, not the open
        // files: the other level, and this one again, draw from them.
        ASSERT_TRUE(_view->SetZoomLevel(level == 1 ? 3 : 1, 2, 2));
        EXPECT_FALSE(Converted(*_view).empty());
        ASSERT_TRUE(_view->SetZoomLevel(level, 2, 2));
        EXPECT_EQ(Difference(_view->Client(), drawn), "");
        _view.reset();
        _home.Leave();
    }
}

// A sheet's part drawn onto a grey surface, or the whole sheet's bitmap drawn the same way.
QImage DrawnPart(const ArtSheet &sheet, const XCRect &rect, QPoint source, bool by_bitmap,
                 const XCRegion *clip, Colour text)
{
    XCDeviceBitmap surface;
    EXPECT_TRUE(surface.Create(160, 120, false));
    XCMemoryDC dc;
    dc.SelectObject(&surface);
    dc.FillSolidRect({0, 0, 160, 120}, Rgb(90, 90, 90));
    if (clip != nullptr) dc.PushClip(*clip);
    dc.SetTextColor(text);
    dc.SetBkColor(WhiteColour);
    if (by_bitmap)
        sheet.Get()->Draw(&dc, rect, source);
    else
        sheet.Draw(&dc, rect, source);
    dc.RestoreBitmap();
    return surface.Image().copy();
}

TEST_F(TerrainTest, APartOfASheetDrawsAsTheWholeSheetsBitmap)
{
    _home.Enter("art-parts", {}, false);
    ArtArena arena;
    // A large sheet and a small one, whose part may be most of it.
    const ArtSheet large("2DFeatures100.bmp", &arena);
    const ArtSheet small("2DFeatures25.bmp", &arena);
    ASSERT_NE(large.Get(), nullptr);
    ASSERT_NE(small.Get(), nullptr);
    XCRegion two;
    two.Combine(XCRegion::Rect({0, 0, 70, 60}), XCRegion::Rect({90, 70, 160, 120}), RGN_OR);
    struct Source
    {
        const char *_what;
        QPoint _at;
    };
    for (const ArtSheet *sheet : {&large, &small}) {
        const int w = sheet->Get()->Width();
        const int h = sheet->Get()->Height();
        const std::array sources = {
            Source{"a cell", {72, 60}},
            Source{"over the left and top edges", {-20, -15}},
            Source{"over the right and bottom edges", {w - 30, h - 25}},
            Source{"outside", {w + 5, 10}},
        };
        for (const Source &source : sources) {
            for (const XCRegion *clip : std::array<const XCRegion *, 2>{nullptr, &two}) {
                for (const Colour text : {BlackColour, Rgb(200, 0, 0)}) {
                    SCOPED_TRACE(sheet->Path() + ", " + source._what +
                                 (clip != nullptr ? ", two clip rectangles" : "") +
                                 (text != BlackColour ? ", red text" : ""));
                    const XCRect rect{20, 15, 20 + 72, 15 + 60};
                    EXPECT_EQ(Difference(DrawnPart(*sheet, rect, source._at, false, clip, text),
                                         DrawnPart(*sheet, rect, source._at, true, clip, text)),
                              "");
                }
            }
        }
        // Parts of every width up to a few times the pixels converted and searched for runs
        // together, across the sheet's transparent and opaque pixels.
        for (int width = 1; width <= 13; ++width) {
            SCOPED_TRACE(sheet->Path() + ", " + std::to_string(width) + " pixels wide");
            const XCRect rect{20, 15, 20 + width, 15 + 60};
            for (const QPoint at : {QPoint(72, 60), QPoint(13, 7), QPoint(w - width, h - 60)})
                EXPECT_EQ(Difference(DrawnPart(*sheet, rect, at, false, nullptr, BlackColour),
                                     DrawnPart(*sheet, rect, at, true, nullptr, BlackColour)),
                          "");
        }
    }
    // A part taller than a band of rows the read buffer holds (a megabyte): read band by band,
    // its top rows and its bottom rows as the bitmap has them.
    {
        const int w = large.Get()->Width();
        const int h = large.Get()->Height();
        ASSERT_GT(static_cast<long long>(w) * 3 * h, 1LL << 20);
        for (const XCRect &rect : {XCRect{20, 0, 92, h}, XCRect{20, 120 - h, 92, 120}}) {
            SCOPED_TRACE("a part of the whole height, from " + std::to_string(rect._top));
            EXPECT_EQ(Difference(DrawnPart(large, rect, {72, 0}, false, nullptr, BlackColour),
                                 DrawnPart(large, rect, {72, 0}, true, nullptr, BlackColour)),
                      "");
        }
    }
    // Emptied, the arena's memory goes to other parts: a part converted before is converted
    // again, never read from memory another part has written since.
    const XCRect rect{0, 0, 72, 60};
    const QImage before = DrawnPart(large, rect, {144, 0}, true, nullptr, BlackColour);
    ASSERT_EQ(Difference(DrawnPart(large, rect, {144, 0}, false, nullptr, BlackColour), before),
              "");
    arena.Empty();
    const ArtSheet other("2DGround100.bmp", &arena);
    (void)DrawnPart(other, rect, {0, 0}, false, nullptr, BlackColour);
    EXPECT_EQ(Difference(DrawnPart(large, rect, {144, 0}, false, nullptr, BlackColour), before),
              "");
    // Given back, a sheet holds nothing converted.
    EXPECT_TRUE(large.IsConverted());
    large.Drop();
    EXPECT_FALSE(large.IsConverted());
    _home.Leave();
}

// A sheet's file cut short after the sheet opened it: its parts cannot be read, and the sheet
// draws nothing of them rather than stopping the program (a mapped page past the file's end
// would).
TEST_F(TerrainTest, ASheetWhoseFileIsCutShortAfterItWasOpenedDrawsNothingOfIt)
{
    namespace fs = std::filesystem;
    _home.Enter("art-cut", {}, false);
    // The home's art links to the probe art every test shares: the file cut is a copy.
    const fs::path file = _home.Path() / "Map" / "2DFeatures100.bmp";
    const fs::path copy = _home.Path() / "Map" / "copy.bmp";
    ASSERT_TRUE(fs::copy_file(file, copy));
    fs::rename(copy, file);
    ASSERT_FALSE(fs::is_symlink(file));
    ArtArena arena;
    const ArtSheet sheet("2DFeatures100.bmp", &arena);
    sheet.Prepare();
    const XCRect rect{20, 15, 20 + 72, 15 + 60};
    const QImage grey = DrawnPart(ArtSheet(), rect, {72, 60}, false, nullptr, BlackColour);
    fs::resize_file(file, fs::file_size(file) / 2);
    (void)DrawnPart(sheet, rect, {72, 0}, false, nullptr, BlackColour);
    const std::size_t taken = arena.TakenBytes();
    for (const QPoint source : {QPoint(72, 0), QPoint(72, 60), QPoint(72, 0)}) {
        SCOPED_TRACE(source.y());
        EXPECT_EQ(Difference(DrawnPart(sheet, rect, source, false, nullptr, BlackColour), grey),
                  "");
    }
    EXPECT_FALSE(sheet.IsConverted());
    // Drawn again and again, it takes no more memory for the parts it cannot read.
    EXPECT_EQ(arena.TakenBytes(), taken);
    _home.Leave();
}

TEST_F(TerrainTest, AZoomChangeGivesBackTheArtOfTheLevelLeft)
{
    Map map = FlatMap(5, 5);
    map.SetTerrain(2, 2, TerrainForest);
    SetFeature(map, 3, 3, LayerRoad, DirectionUp | DirectionDown);
    Open(map);
    Level(1);
    const QImage first = _view->Client();
    ASSERT_TRUE(Converted(*_view).contains("2DGround50.bmp"));
    const auto only = [this](const char *scale) {
        const std::set<std::string> now = Converted(*_view);
        EXPECT_FALSE(now.empty());
        for (const std::string &file : now)
            EXPECT_TRUE(file.ends_with(scale)) << file;
    };
    for (int level : {2, 0, 2}) {
        SCOPED_TRACE(level);
        Level(level);
        only(level == 2 ? "100.bmp" : "25.bmp");
    }
    const std::size_t held = _view->Arena().HeldBytes();
    // Back at a level drawn before: its art converted again, into the memory the levels before
    // left, draws the same picture.
    Level(1);
    only("50.bmp");
    EXPECT_EQ(Difference(_view->Client(), first), "");
    EXPECT_EQ(_view->Arena().HeldBytes(), held);
}

TEST_F(TerrainTest, ASheetThatIsNoPictureIsReadOnlyOnce)
{
    Map map = FlatMap(4, 4);
    _home.Enter("terrain-broken", {"2DGround50.bmp"}, false);
    const std::filesystem::path sheet = _home.Path() / "Map" / "2DGround50.bmp";
    std::ofstream(sheet, std::ios::binary) << "BM not a picture";
    _view = std::make_unique<TestView>(&map);
    OpenView(*_view, 200, 200);
    EXPECT_EQ(CentreOf(1, 1)._file, "");
    // A good picture put there later is not read: the file was found to be no picture once.
    std::filesystem::remove(sheet);
    std::filesystem::copy_file(
        std::filesystem::path(XC_TEST_BINARY_DIR) / "probe-art" / "Map" / "2DGround50.bmp", sheet);
    _view->RedrawAll();
    EXPECT_EQ(CentreOf(1, 1)._file, "");
    EXPECT_EQ(_view->GroundSheet(1), nullptr);
}

} // namespace
