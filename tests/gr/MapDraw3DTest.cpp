// The oblique terrain drawn with the probe art, read back pixel by pixel at levels 3 and 4: a probe
// pixel names the file (and so the scale) and the cell drawn there, so each rule is seen picking
// its cell from the 100 sheet at level 4 and from the 50 sheet at half places at level 3. Then
// the stream and creek pieces, the drawing order, and the pre-drawn picture of the map.

#include "common/vulm/lib/Dib.h"
#include "tests/gr/MapViewKit.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::array<int, 2> ObliqueLevels = {3, 4};
// Plain ints, so they can be combined into a set of sides with |, as in Up | Down.
constexpr int Up = DirectionUp;
constexpr int UpRight = DirectionUpRight;
constexpr int DownRight = DirectionDownRight;
constexpr int Down = DirectionDown;
constexpr int DownLeft = DirectionDownLeft;
constexpr int UpLeft = DirectionUpLeft;

// Turns the bit of one direction into its place in the order Up, Up-Right, Down-Right, Down,
// Down-Left, Up-Left: Down is 8 and gives 3. The tables of this file that list six sides follow
// this order.
int Index(int direction)
{
    return DirectionIndex(DirectionSet(direction));
}

// Unlike a fixture that opens its view in SetUp, this one leaves Open to the test, since a test
// first shapes its map and names the pictures to be missing. The map belongs to the test and the
// view only points to it, so a test that makes a map in a loop has to drop the view before the map
// goes.
class Oblique : public ::testing::Test
{
protected:
    // Also runs after tests that have already dropped their view and left their home at the end of
    // a loop, so both calls must bear being repeated.
    void TearDown() override
    {
        _view.reset();
        _home.Leave();
    }

    // The files in left_out are kept out of the home, so their art is not drawn and whatever lies
    // beneath it can be read. The current hex is set off the map at the end, because its outline
    // would otherwise fall on pixels that the tests decode.
    void Open(Map &map, const std::set<std::string> &left_out = {})
    {
        _home.Enter("oblique", left_out, false);
        _view = std::make_unique<TestView>(&map);
        OpenView(*_view, 700, 700);
        _view->SetCurrentHex(-1, -1);
    }
    // A failed ASSERT returns from this helper alone; the calling test goes on at the old level.
    void Level(int level) { ASSERT_TRUE(_view->SetZoomLevel(level, 0, 0)); }
    ProbeHit Hit(QPoint p) const { return Decode(_view->At(p.x(), p.y())); }
    // Builds the sheet name from the view's present zoom level, for instance Map/3DGround100.bmp
    // at level 4, so it has to be called after Level and not be kept from one level to the next.
    ProbeHit Expect(const char *base, int cell) const
    {
        return {SheetAt(std::string("Map/") + base, _view->Zoom()), cell};
    }
    // An offset given at level-4 scale, at the view's level.
    QPoint Off(int dx, int dy) const { return {_view->Scaled(dx), _view->Scaled(dy)}; }
    QPoint Centre(int column, int row) const { return _view->HexCentre(column, row); }
    int Lift() const { return _view->GroundLift3D(); }

    QApplication &_app = TestApplication();
    ProbeHome _home;
    std::unique_ptr<TestView> _view;
};

// ---------------------------------------------------------------------------------------------
// Ground and water

struct GroundCase
{
    int _terrain;
    // The first argument of SetDisplay. In mode 0 each elevation level has its own ground row, in
    // mode 1 two levels share one.
    int _mode;
    int _elevation;
    int _row;
    bool _variant; // the cell's column is the hex's variant, else 0
};

// Clear ground takes the elevation as its row in mode 0 and half of it in mode 1, and stops at row
// 13: in mode 1 elevation 5 gives row 2, 27 gives 13, and 30 would give 15 but stays at 13. Marsh,
// rough and blocked ground have the fixed rows 14, 15 and 16, which is why the limit matters: a
// hill running past 13 would be drawn with their cells.
TEST_F(Oblique, GroundTakesItsRowByLevelKindAndModeAndKeepsWithinTheShadingRows)
{
    const std::array cases = {
        GroundCase{TerrainClear, 0, 0, 0, true},   GroundCase{TerrainClear, 0, 5, 5, true},
        GroundCase{TerrainClear, 0, 13, 13, true}, GroundCase{TerrainClear, 0, 14, 13, true},
        GroundCase{TerrainClear, 0, 20, 13, true}, GroundCase{TerrainClear, 0, 35, 13, true},
        GroundCase{TerrainClear, 1, 5, 2, true},   GroundCase{TerrainClear, 1, 27, 13, true},
        GroundCase{TerrainClear, 1, 30, 13, true}, GroundCase{TerrainMarsh, 0, 3, 14, true},
        GroundCase{TerrainRough, 1, 20, 15, true}, GroundCase{TerrainBlocked, 0, 3, 16, false},
    };
    Map map = FlatMap(5, 5);
    Open(map);
    for (const GroundCase &c : cases) {
        map.SetDisplay(c._mode, 0);
        // The whole map gets the one elevation, so the hex under test stands neither above nor
        // below its neighbours.
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                map.SetElevationLevel(x, y, c._elevation);
        map.SetTerrain(2, 2, c._terrain);
        for (int level : ObliqueLevels) {
            SCOPED_TRACE("terrain " + std::to_string(c._terrain) + " mode " +
                         std::to_string(c._mode) + " elevation " + std::to_string(c._elevation) +
                         " level " + std::to_string(level));
            Level(level);
            const int column = c._variant ? RuleVariant(2, 2, TerrainVariants) : 0;
            // Cells are counted along the rows of the sheet, so a cell is its row times
            // TerrainVariants plus its column. Blocked ground takes column 0 whatever the variant
            // of the hex.
            EXPECT_EQ(Hit(Centre(2, 2)), Expect("3DGround", c._row * TerrainVariants + column));
            // The cell is lowered by the lift: its top face's top edge is the hex's (which lies
            // above the picture of the whole map on the highest hills).
            const QPoint top = Centre(2, 2) - QPoint(0, _view->HalfRowHeight() - 1);
            // On high ground the hex is drawn so far up that its top edge can have a negative y,
            // where there is no pixel to read.
            if (top.y() >= 0) {
                EXPECT_EQ(Hit(top)._file, SheetAt("Map/3DGround", level));
            }
        }
    }
}

// The trail is put on one side at a time. The ford on that side must have the cell numbered like
// the side, and the point mirrored through the centre must still be plain water, so a ford
// covering more than its own side would fail.
TEST_F(Oblique, WaterShowsAFordTowardEachSideOfItsTrail)
{
    Map map = FlatMap(5, 5, TerrainWater);
    Open(map);
    for (int level : ObliqueLevels) {
        Level(level);
        const int h = _view->HalfRowHeight();
        const int hp = _view->HalfColumnPitch();
        // Points about halfway from the centre to the middle of each side, in direction order.
        const std::array<QPoint, 6> toward = {QPoint(0, -h / 2),      QPoint(hp / 2, -h / 4),
                                              QPoint(hp / 2, h / 4),  QPoint(0, h / 2),
                                              QPoint(-hp / 2, h / 4), QPoint(-hp / 2, -h / 4)};
        for (std::size_t i = 0; i < DirectionBits.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(level) + " side " + std::to_string(i));
            SetFeature(map, 2, 2, LayerTrail, DirectionBits[i]);
            // SetFeature changes the map alone, so the picture has to be drawn again before it is
            // read.
            _view->RedrawAll();
            EXPECT_EQ(Hit(Centre(2, 2) + toward[i]), Expect("3DFords", static_cast<int>(i)));
            // No trail line over water, and the water cell under the ford.
            const QPoint away = Centre(2, 2) - toward[i];
            EXPECT_EQ(Hit(away), Expect("3DWater", RuleVariant(2, 2, TerrainVariants)));
        }
    }
}

// The conditions of the oblique shore pieces, on which neighbours are land.
const std::array<std::function<bool(const Land &)>, 16> &ShoreRules3D()
{
    // The place in this array is the index of the piece in ShorePieces3D, so the two must keep the
    // same order. Each rule looks at two sides that meet at a corner. With land on Up alone, the
    // second and the fourth rule hold: Up is land, Up-Right and Up-Left are not.
    static const std::array<std::function<bool(const Land &)>, 16> rules = {
        [](const Land &l) { return l._u && l._ur; },  [](const Land &l) { return l._u && !l._ur; },
        [](const Land &l) { return l._u && l._ul; },  [](const Land &l) { return l._u && !l._ul; },
        [](const Land &l) { return !l._u && l._ur; }, [](const Land &l) { return !l._u && l._ul; },
        [](const Land &l) { return l._dl && l._ul; }, [](const Land &l) { return l._dl && !l._ul; },
        [](const Land &l) { return l._d && l._dl; },  [](const Land &l) { return l._d && !l._dl; },
        [](const Land &l) { return l._d && l._dr; },  [](const Land &l) { return l._d && !l._dr; },
        [](const Land &l) { return !l._d && l._dl; }, [](const Land &l) { return !l._d && l._dr; },
        [](const Land &l) { return l._dr && l._ur; }, [](const Land &l) { return l._dr && !l._ur; },
    };
    return rules;
}

// Where a piece lands, and the place in it that shows its own probe colour: the middle, unless a
// smaller piece's source shares that pixel of the sheet (the sheet holds some pieces once).
struct PieceSpot
{
    QRect _rect;
    QPoint _spot;
};
// Gives the rectangle that a piece covers on the map at the view's level, and a pixel in it whose
// probe colour belongs to this piece. The second part needs care because sources overlap in the
// sheet, and a shared pixel would decode as the smaller piece.
PieceSpot SpotOf(const TestView &view, QPoint centre, std::size_t p)
{
    const ShorePiece &piece = ShorePieces3D[p];
    const int w = view.SpriteSize(piece._source._w);
    const int h = view.SpriteSize(piece._source._h);
    const QPoint at = centre + QPoint(view.Scaled(piece._dx), view.Scaled(piece._dy));
    // The offset of a piece leads to its middle, so half its size is taken off to get the corner.
    const QRect rect(at.x() - w / 2, at.y() - h / 2, w, h);
    const QRect source(view.SpriteSize(piece._source._x), view.SpriteSize(piece._source._y), w, h);
    // Tries the middle of the piece first, then a quarter and three quarters of its width, at half
    // its height: for a width of 40 these are the columns 20, 10 and 30.
    for (int quarter : {2, 1, 3}) {
        const QPoint in(w * quarter / 4, h / 2);
        bool shared = false;
        for (const ShorePiece &other : ShorePieces3D) {
            const QRect o(view.SpriteSize(other._source._x), view.SpriteSize(other._source._y),
                          view.SpriteSize(other._source._w), view.SpriteSize(other._source._h));
            // Only a smaller piece spoils a pixel, so a larger one that contains it does not
            // count. The piece itself is in the loop too, but is never smaller than itself.
            shared =
                shared || (o.width() * o.height() < w * h && o.contains(source.topLeft() + in));
        }
        if (!shared) return {rect, rect.topLeft() + in};
    }
    // Reached when all three places are shared; the middle is then returned all the same.
    return {rect, rect.center()};
}

// Goes through all 64 ways to spread land and water over the six neighbours. A piece whose rule
// fails must not show at its spot. A piece whose rule holds must show there, unless a later piece
// that is also due lies over the spot, in which case the pixel says nothing about it and is not
// checked.
TEST_F(Oblique, EachShorePieceShowsExactlyWhenItsSidesAreLand)
{
    Map map = FlatMap(3, 3);
    Open(map);
    // Around the odd hex (1, 1) in direction order Up, Up-Right, Down-Right, Down, Down-Left,
    // Up-Left.
    std::array<HexCoord, 6> around;
    for (std::size_t i = 0; i < around.size(); ++i)
        around[i] = NeighbourHex(map, 1, 1, DirectionBits[i]);
    for (int level : ObliqueLevels) {
        Level(level);
        const QPoint centre = Centre(1, 1);
        const std::string file = SheetAt("Map/3DHexEdges", level);
        for (int mask = 0; mask < 64; ++mask) {
            // Bit i of the mask makes neighbour i land, with the bits in direction order: mask 9
            // is 1 + 8, land above and below, and water on the other four sides.
            map.SetTerrain(1, 1, TerrainWater);
            for (std::size_t i = 0; i < around.size(); ++i)
                map.SetTerrain(around[i]._x, around[i]._y,
                               (mask >> i & 1) != 0 ? TerrainClear : TerrainWater);
            // The same bits as the loop above put on the map, now in the form that the rules read.
            const Land land{(mask & 1) != 0, (mask & 2) != 0,  (mask & 4) != 0,
                            (mask & 8) != 0, (mask & 16) != 0, (mask & 32) != 0};
            _view->DrawOnly(1, 1);
            for (std::size_t p = 0; p < ShorePieces3D.size(); ++p) {
                SCOPED_TRACE("level " + std::to_string(level) + " land " + std::to_string(mask) +
                             " piece " + std::to_string(p + 1));
                const PieceSpot spot = SpotOf(*_view, centre, p);
                const ProbeHit seen = Hit(spot._spot);
                const ProbeHit own{file, static_cast<int>(p)};
                if (!ShoreRules3D()[p](land)) {
                    EXPECT_NE(seen, own);
                    continue;
                }
                bool covered = false;
                // Pieces are drawn in table order, so only those after p can cover it.
                for (std::size_t q = p + 1; q < ShorePieces3D.size(); ++q)
                    covered = covered || (ShoreRules3D()[q](land) &&
                                          SpotOf(*_view, centre, q)._rect.contains(spot._spot));
                if (!covered) {
                    EXPECT_EQ(seen, own);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Hexside obstacles, cut faces, bridges

// The place of a hexside obstacle of a hex, by side, at the view's level.
QPoint ObstacleAt(const TestView &view, QPoint centre, int direction)
{
    // The back sides sit 19 above the centre and the front sides 13 below it at level 4, so the
    // places are not mirror images: each side needs its own entry in the table. Up and Down lie on
    // the middle of the edge, half a row away.
    const int h = view.HalfRowHeight();
    const int hp = view.HalfColumnPitch();
    const int back = view.Scaled(19);
    const int front = view.Scaled(13);
    const std::array<QPoint, 6> at = {QPoint(0, -h), QPoint(hp, -back),  QPoint(hp, front),
                                      QPoint(0, h),  QPoint(-hp, front), QPoint(-hp, -back)};
    return centre + at[static_cast<std::size_t>(Index(direction))];
}

// Rows of three cells: fence 0 to 2, embankment 3 to 5, stone 6 to 8. Opposite sides share a
// column, since the test of shared sides expects the same cell whether the hex behind or the hex
// in front draws the obstacle. Any layer other than fence and embankment is taken as stone.
int BlockedCell(int layer, int direction)
{
    const int row = layer == LayerFence ? 0 : (layer == LayerEmbank ? 1 : 2);
    return row * 3 + Blocked3DColumn(Index(direction));
}

struct SharedSideCase
{
    int _layer;
    int _front; // the side of the hex behind, A, that faces the hex in front, B
    int _level_a;
    int _level_b;
    bool _a_draws; // else B draws it
};

// Each case draws the two hexes of a shared side one after the other and asks which of them drew
// the obstacle. Exactly one may: A when it is higher, B when it is higher or level with A. Two
// layers, three front sides and three pairs of levels make 18 cases.
TEST_F(Oblique, ASharedFenceOrStoneIsDrawnOnceByTheHigherOrElseTheFrontHex)
{
    std::vector<SharedSideCase> cases;
    for (int layer : {LayerFence, LayerStone}) {
        for (int front : {Down, DownLeft, DownRight}) {
            cases.push_back({layer, front, 2, 2, false}); // equal: B's back side
            cases.push_back({layer, front, 3, 2, true});  // A higher
            cases.push_back({layer, front, 2, 3, false}); // B higher
        }
    }
    Map map = FlatMap(5, 5);
    Open(map);
    const HexCoord a(2, 1);
    for (const SharedSideCase &c : cases) {
        const HexCoord b = NeighbourHex(map, a._x, a._y, c._front);
        const int back = DirectionSet(c._front).Opposite().Value();
        // Both layers are cleared on the whole map, since the side of the case before would
        // otherwise still be there.
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                for (int layer : {LayerFence, LayerStone})
                    SetFeature(map, x, y, layer, 0);
        map.SetElevationLevel(a._x, a._y, c._level_a);
        map.SetElevationLevel(b._x, b._y, c._level_b);
        AddSide(map, a._x, a._y, c._layer, c._front);
        for (int level : ObliqueLevels) {
            SCOPED_TRACE("layer " + std::to_string(c._layer) + " side " + std::to_string(c._front) +
                         " levels " + std::to_string(c._level_a) + "," +
                         std::to_string(c._level_b) + " level " + std::to_string(level));
            Level(level);
            const ProbeHit obstacle = Expect("3DBlocked", BlockedCell(c._layer, c._front));
            // Each hex is drawn by itself and read at once, because the next DrawOnly makes a new
            // picture. The place is worked out from the hex being drawn: the side is the same, but
            // the centres lie at different heights when the levels differ.
            _view->DrawOnly(a._x, a._y);
            const ProbeHit by_a = Hit(ObstacleAt(*_view, Centre(a._x, a._y), c._front));
            _view->DrawOnly(b._x, b._y);
            const ProbeHit by_b = Hit(ObstacleAt(*_view, Centre(b._x, b._y), back));
            EXPECT_EQ(by_a == obstacle, c._a_draws) << by_a;
            EXPECT_EQ(by_b == obstacle, !c._a_draws) << by_b;
        }
        // The next case may take another neighbour as B, and this one would then keep its level of
        // 3. A needs no such step, as each case sets it.
        map.SetElevationLevel(b._x, b._y, 2);
    }
}

// Unlike fence and stone, an embankment is not left to the neighbour: the hex draws all six of its
// sides by itself. The two fence hexes lie in the top and bottom rows and point off the map, where
// no neighbour could draw the fence for them.
TEST_F(Oblique, EmbankIsDrawnOnEveryOneOfItsSidesAndASideOffTheMapCounts)
{
    Map map = FlatMap(5, 5);
    map.SetElevationLevel(2, 2, 3);
    SetFeature(map, 2, 2, LayerEmbank, DirectionAll);
    // Fences toward sides beyond the map: drawn, a missing neighbour is neither higher nor lower.
    SetFeature(map, 2, 0, LayerFence, Up);
    SetFeature(map, 2, 4, LayerFence, Down);
    Open(map);
    for (int level : ObliqueLevels) {
        SCOPED_TRACE(level);
        Level(level);
        _view->DrawOnly(2, 2);
        for (int direction : DirectionBits)
            EXPECT_EQ(Hit(ObstacleAt(*_view, Centre(2, 2), direction)),
                      Expect("3DBlocked", BlockedCell(LayerEmbank, direction)))
                << "side " << direction;
        _view->DrawOnly(2, 0);
        EXPECT_EQ(Hit(ObstacleAt(*_view, Centre(2, 0), Up)),
                  Expect("3DBlocked", BlockedCell(LayerFence, Up)));
        _view->DrawOnly(2, 4);
        EXPECT_EQ(Hit(ObstacleAt(*_view, Centre(2, 4), Down)),
                  Expect("3DBlocked", BlockedCell(LayerFence, Down)));
    }
}

// The order is read from one pixel, where the top of the hex's growth and the fence on its Up side
// meet. Over a field the fence shows there, so the crops were drawn before it; over a forest the
// trees show, so they were drawn after it.
TEST_F(Oblique, FieldCropsStandBehindAFenceAndTreesInFrontOfIt)
{
    Map map = FlatMap(5, 5);
    map.SetTerrain(2, 2, TerrainField);
    SetFeature(map, 2, 2, LayerFence, Up);
    Open(map);
    for (int level : ObliqueLevels) {
        SCOPED_TRACE(level);
        Level(level);
        const QPoint fence = ObstacleAt(*_view, Centre(2, 2), Up);
        const QPoint crops = Centre(2, 2) + Off(0, 20);
        const int v = RuleVariant(2, 2, TerrainVariants);
        // The end of the loop body leaves the hex as forest, so the second level has to make it a
        // field again.
        map.SetTerrain(2, 2, TerrainField);
        _view->RedrawAll();
        EXPECT_EQ(Hit(fence), Expect("3DBlocked", BlockedCell(LayerFence, Up)));
        EXPECT_EQ(Hit(crops), Expect("3DFeatures", v));
        map.SetTerrain(2, 2, TerrainForest);
        _view->RedrawAll();
        EXPECT_EQ(Hit(fence), Expect("3DTrees", v));
    }
}

// A face belongs to the higher hex and is drawn with it, but the Cut feature is read from the
// lower hex, on the side that looks back at the higher one.
struct DropCase
{
    int _side;       // of the higher hex, toward the lower one
    int _difference; // in levels
    int _cut;        // the lower hex's Cut set
    int _height;     // of the face at level 4, 0 for none
};

// The height grows by 10 for each level of the drop, from 40 for one level to 60 for three, and
// stays at 60 beyond. There is no face when the cut looks another way, when the two hexes are
// level or when the neighbour is the higher one.
TEST_F(Oblique, ACutShowsAFaceAsHighAsTheDropUpToThreeLevels)
{
    const int dl_back = UpRight; // the lower hex's side that faces the higher one
    const std::array cases = {
        DropCase{Down, 1, Up, 40},          DropCase{Down, 2, Up, 50},
        DropCase{Down, 3, Up, 60},          DropCase{Down, 4, Up, 60},
        DropCase{DownLeft, 1, dl_back, 40}, DropCase{DownLeft, 4, dl_back, 60},
        DropCase{DownRight, 2, UpLeft, 50}, DropCase{DownRight, 4, UpLeft, 60},
        DropCase{Down, 2, UpLeft, 0}, // the cut faces elsewhere
        DropCase{Down, 0, Up, 0},     // no drop
        DropCase{Down, -2, Up, 0},    // the neighbour is higher
    };
    Map map = FlatMap(5, 5);
    Open(map);
    const HexCoord high(2, 2);
    for (const DropCase &c : cases) {
        const HexCoord low = NeighbourHex(map, high._x, high._y, c._side);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) {
                map.SetElevationLevel(x, y, 5);
                SetFeature(map, x, y, LayerCut, 0);
            }
        // The higher hex stays at level 5: a difference of 4 puts the neighbour at 1, and a
        // difference of -2 puts it at 7, above the hex.
        map.SetElevationLevel(low._x, low._y, 5 - c._difference);
        SetFeature(map, low._x, low._y, LayerCut, c._cut);
        for (int level : ObliqueLevels) {
            SCOPED_TRACE("side " + std::to_string(c._side) + " difference " +
                         std::to_string(c._difference) + " level " + std::to_string(level));
            Level(level);
            _view->DrawOnly(high._x, high._y);
            const int side = c._side == DownLeft ? 0 : (c._side == Down ? 1 : 2);
            // The three faces sit side by side, 50 to the left, in the middle and 50 to the right
            // at level 4, and begin at the height of the hex's centre.
            const int dx = c._side == DownLeft ? -50 : (c._side == DownRight ? 50 : 0);
            const QPoint top = Centre(high._x, high._y) + Off(dx, 0);
            const int height = _view->SpriteSize(c._height);
            if (c._height == 0) {
                // With no face due, none of the three depths may show, so a face of the wrong
                // height is caught too.
                for (int depth = 0; depth < 3; ++depth)
                    EXPECT_NE(Hit(top + QPoint(0, 10)), Expect("3DDrops", depth * 3 + side));
                continue;
            }
            const int depth = c._height == 40 ? 0 : (c._height == 50 ? 1 : 2);
            // One row of the sheet for each depth, one column for each side: a drop of two levels
            // toward Down-Right is cell 1 * 3 + 2 = 5.
            const ProbeHit face = Expect("3DDrops", depth * 3 + side);
            // Four readings pin both ends of the face. Its first and last rows show it, the row
            // above and the row below do not; with a height of 50 at level 4 it fills the rows 0
            // to 49 below its top.
            EXPECT_EQ(Hit(top), face);
            EXPECT_EQ(Hit(top + QPoint(0, height - 1)), face);
            EXPECT_NE(Hit(top + QPoint(0, height)), face);
            EXPECT_NE(Hit(top - QPoint(0, 1)), face);
        }
    }
}

struct BridgeCase
{
    const char *_name;
    int _side;
    int _water;  // LayerStream or LayerCreek
    int _line;   // the line layer that crosses the side
    int _beyond; // the neighbour's level, the hex's being 3
    bool _drawn;
};

// The rows show what a bridge needs: a back side, a neighbour that is not lower, and a fitting
// pair of line and water. Over a creek a trail, a road and a pike each get one, over a stream the
// pike does but the road does not, and a railway over a creek gets none.
TEST_F(Oblique, BridgesStandOnTheBackSidesOnly)
{
    const std::array cases = {
        BridgeCase{"RoadOverCreekUp", Up, LayerCreek, LayerRoad, 3, true},
        BridgeCase{"TrailOverCreekUpRight", UpRight, LayerCreek, LayerTrail, 3, true},
        BridgeCase{"PikeOverCreekUpLeft", UpLeft, LayerCreek, LayerPike, 4, true},
        BridgeCase{"PikeOverStreamUp", Up, LayerStream, LayerPike, 3, true},
        BridgeCase{"RoadOverStreamUp", Up, LayerStream, LayerRoad, 3, false},
        BridgeCase{"RailOverCreekUp", Up, LayerCreek, LayerRail, 3, false},
        BridgeCase{"NeighbourBelow", Up, LayerCreek, LayerRoad, 2, false},
        BridgeCase{"FrontSide", DownRight, LayerCreek, LayerRoad, 3, false},
    };
    Map map = FlatMap(5, 5);
    // The stream and creek sheets are kept out, so that their pieces do not lie on the places
    // where the bridges are read.
    Open(map, SheetFiles({"3DStreams", "3DCreeks"}, {50, 100}));
    for (const BridgeCase &c : cases) {
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) {
                map.SetElevationLevel(x, y, 3);
                // AddSide adds to what a hex already has, so all layers are emptied before the
                // sides of the next case go in.
                for (int layer = 0; layer < FeatureLayerCount; ++layer)
                    SetFeature(map, x, y, layer, 0);
            }
        const HexCoord beyond = NeighbourHex(map, 2, 2, c._side);
        map.SetElevationLevel(beyond._x, beyond._y, c._beyond);
        AddSide(map, 2, 2, c._water, c._side);
        AddSide(map, 2, 2, c._line, c._side);
        for (int level : ObliqueLevels) {
            SCOPED_TRACE(std::string(c._name) + " level " + std::to_string(level));
            Level(level);
            _view->DrawOnly(2, 2);
            // The bridge of each back side, at its place.
            const std::array<std::pair<int, QPoint>, 3> places = {std::pair{Up, Off(0, -12)},
                                                                  std::pair{UpRight, Off(31, -6)},
                                                                  std::pair{UpLeft, Off(-31, -6)}};
            for (std::size_t column = 0; column < places.size(); ++column) {
                // All three places are read in every case, so a bridge on the wrong side fails the
                // test as surely as a missing one.
                const bool here = c._drawn && places[column].first == c._side;
                const ProbeHit bridge = Expect("3DBridges", static_cast<int>(column));
                EXPECT_EQ(Hit(Centre(2, 2) + places[column].second) == bridge, here)
                    << "column " << column;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Terrain features

TEST_F(Oblique, PlainFeaturesStandRaisedByTheLift)
{
    struct FeatureCase
    {
        int _terrain;
        const char *_base;
        int _row;
        // In pixels of the 100 sheet; SpriteSize brings it to the level of the view.
        int _height;
    };
    const std::array cases = {
        FeatureCase{TerrainTown, "3DFeatures", Features3DTownRow, Features3DCellHeight},
        FeatureCase{TerrainField, "3DFeatures", Features3DFieldRow, Features3DCellHeight},
        FeatureCase{TerrainForest, "3DTrees", Trees3DForestRow, Trees3DCellHeight},
        FeatureCase{TerrainOrchard, "3DTrees", Trees3DOrchardRow, Trees3DCellHeight},
    };
    Map map = FlatMap(5, 5);
    Open(map);
    for (const FeatureCase &c : cases) {
        map.SetTerrain(2, 2, c._terrain);
        for (int level : ObliqueLevels) {
            SCOPED_TRACE("terrain " + std::to_string(c._terrain) + " level " +
                         std::to_string(level));
            Level(level);
            // The hex is drawn without its neighbours, because a hex in front would cover the
            // lower rows of the cell that are read below.
            _view->DrawOnly(2, 2);
            const ProbeHit cell = Expect(c._base, c._row * 6 + RuleVariant(2, 2, 6));
            // The cell is centred at the lift above the hex's centre, so its top is half its
            // height above that. The readings at the first row, the row above it and the last row
            // fix both its place and its size.
            const int top = Centre(2, 2).y() - Lift() - _view->SpriteSize(c._height) / 2;
            const int x = Centre(2, 2).x();
            EXPECT_EQ(Hit({x, top}), cell);
            EXPECT_NE(Hit({x, top - 1}), cell);
            EXPECT_EQ(Hit({x, top + _view->SpriteSize(c._height) - 1}), cell);
        }
    }
}

struct RoadCase3D
{
    int _terrain;
    const char *_base;
    // The row where the list for this terrain begins; a pick is counted from the first cell of
    // that row.
    int _first_row;
    bool _raised; // drawn at the lift above the centre, else at the centre
};

// The flat view at level 1 serves as the reference. Its picks are read from the screen for all 30
// hexes, and the oblique levels must show the same place in their own lists. If the flat cell is
// the fourth of its row, the oblique cell has to be the fourth counted from _first_row.
TEST_F(Oblique, RoadCrossedTerrainTakesTheFlatViewsPickFromItsList)
{
    const std::array cases = {
        RoadCase3D{TerrainForest, "3DTrees", Trees3DForestRoadRow, false},
        RoadCase3D{TerrainOrchard, "3DTrees", Trees3DOrchardRoadRow, false},
        RoadCase3D{TerrainTown, "3DFeatures", Features3DTownRow, true},
    };
    Map map = FlatMap(6, 5);
    Open(map,
         {"2DRoads25.bmp", "2DRoads50.bmp", "2DRoads100.bmp", "3DRoads50.bmp", "3DRoads100.bmp"});
    for (const RoadCase3D &c : cases) {
        // Four entries of the table of direction sets, a sample and not the whole table.
        for (std::size_t n : {std::size_t{0}, std::size_t{2}, std::size_t{17}, std::size_t{62}}) {
            for (int x = 0; x < 6; ++x)
                for (int y = 0; y < 5; ++y) {
                    map.SetTerrain(x, y, c._terrain);
                    SetFeature(map, x, y, LayerRoad, DirectionCells[n]);
                }
            // The flat view's picks.
            Level(1);
            // Filled column by column. The loops over the oblique levels must run in the same
            // order, since they step through this list with one running index.
            std::vector<int> flat;
            const int flat_row = c._terrain == TerrainForest    ? Features2DForestRoadRow
                                 : c._terrain == TerrainOrchard ? Features2DOrchardRoadRow
                                                                : Features2DTownRoadRow;
            for (int x = 0; x < 6; ++x)
                for (int y = 0; y < 5; ++y)
                    flat.push_back(Hit(Centre(x, y))._cell - flat_row * 6);
            for (int level : ObliqueLevels) {
                SCOPED_TRACE("terrain " + std::to_string(c._terrain) + " combination " +
                             std::to_string(n) + " level " + std::to_string(level));
                Level(level);
                std::size_t i = 0;
                for (int x = 0; x < 6; ++x) {
                    for (int y = 0; y < 5; ++y, ++i) {
                        _view->DrawOnly(x, y);
                        // A town stands raised, so it is read at the lift above the centre;
                        // road-crossed forest and orchard lie at the centre itself.
                        const QPoint at = Centre(x, y) - QPoint(0, c._raised ? Lift() : 0);
                        const ProbeHit hit = Hit(at);
                        // Stops at a wrong sheet, because a cell number from another sheet could
                        // match by chance.
                        ASSERT_EQ(hit._file, SheetAt(std::string("Map/") + c._base, level));
                        EXPECT_EQ(hit._cell - c._first_row * 6, flat[i]) << x << "," << y;
                    }
                }
            }
        }
    }
}

// The lines all pass the centre of the hex, so the pixel there shows the last one drawn. Leaving
// out the sheets from the top down uncovers the order one layer at a time. The cells also show the
// joins: the road takes in the pike's side and the trail the road's, even with the pike and road
// sheets missing, so a join comes from the map and not from the art.
TEST_F(Oblique, LinesDrawTrailRoadPikeRailInThatOrderAndNoTrailOverWater)
{
    struct Case
    {
        const char *_name;
        std::vector<const char *> _without;
        const char *_base;
        int _cell;
    };
    // Trail Up, road Down, pike Up-Right, rail Down-Right in one hex.
    const std::vector<Case> order = {
        {"RailIsLast", {}, "3DRail", 23},                                     // {4}
        {"PikeBeforeRail", {"3DRail"}, "3DPikes", 11},                        // {2}
        {"RoadMeetsPike", {"3DRail", "3DPikes"}, "3DRoads", 7},               // {8} with {2}: 10
        {"TrailMeetsRoad", {"3DRail", "3DPikes", "3DRoads"}, "3DTrails", 14}, // {1} with {8}: 9
    };
    for (const Case &c : order) {
        SCOPED_TRACE(c._name);
        // A new map, view and home for each case, because the missing sheets are fixed when the
        // home is entered. The view has to go at the end of the turn, before the map it points to.
        Map map = FlatMap(4, 4);
        SetFeature(map, 1, 1, LayerTrail, Up);
        SetFeature(map, 1, 1, LayerRoad, Down);
        SetFeature(map, 1, 1, LayerPike, UpRight);
        SetFeature(map, 1, 1, LayerRail, DownRight);
        Open(map, SheetFiles(c._without, {50, 100}));
        for (int level : ObliqueLevels) {
            Level(level);
            EXPECT_EQ(Hit(Centre(1, 1)), Expect(c._base, c._cell)) << level;
        }
        _view.reset();
        _home.Leave();
    }
    Map map = FlatMap(4, 4, TerrainWater);
    SetFeature(map, 1, 1, LayerTrail, Up | Down);
    // Without the ford sheets nothing hides the centre, so a trail line drawn over water by
    // mistake would show there.
    Open(map, {"3DFords50.bmp", "3DFords100.bmp"});
    for (int level : ObliqueLevels) {
        Level(level);
        EXPECT_EQ(Hit(Centre(1, 1)), Expect("3DWater", RuleVariant(1, 1, 6))) << level;
    }
}

TEST_F(Oblique, LabelSymbolsAreTheObliqueOnes)
{
    Map map = FlatMap(6, 5);
    map.Labels().Append(MapLabel(2.5, 2.5, 1, 1, "Mill", 4));
    Open(map);
    for (int level : ObliqueLevels) {
        Level(level);
        // The anchor is asked for at each level, since its pixel moves with the scale. Its y needs
        // both label coordinates, as the height of the place depends on the column too.
        const QPoint anchor(_view->LabelPixelX(2.5), _view->LabelPixelY(2.5, 2.5));
        // The second cell of the label row, on the oblique feature sheet and not the flat one.
        EXPECT_EQ(Hit(anchor), Expect("3DFeatures", Features3DLabelRow * 6 + 1)) << level;
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing order

TEST_F(Oblique, AHexInFrontCoversTheOneBehindAndAnEvenColumnTheOddOneBesideIt)
{
    Map map = FlatMap(5, 5);
    map.SetTerrain(1, 1, TerrainTown);  // odd, behind to the left of (2, 1)
    map.SetTerrain(2, 1, TerrainField); // even, beside it and half a row lower
    map.SetTerrain(2, 2, TerrainTown);  // in front of (2, 1)
    Open(map);
    // Here the whole map is drawn, not a single hex as in most tests above, because the order
    // among the hexes is what is being read.
    for (int level : ObliqueLevels) {
        SCOPED_TRACE(level);
        Level(level);
        const ProbeHit field = Expect("3DFeatures", RuleVariant(2, 1, 6));
        // Towns begin at cell 12, the third row of six cells; the field above is in the first row
        // and so is the bare variant.
        const ProbeHit front_town = Expect("3DFeatures", 12 + RuleVariant(2, 2, 6));
        // Where the town of (1, 1) and the field of (2, 1) overlap, above the hexes' faces.
        const QPoint beside = Centre(2, 1) + Off(-60, -30);
        EXPECT_EQ(Hit(beside), field);
        // The town of (2, 2) reaches up over the field of (2, 1).
        EXPECT_EQ(Hit(Centre(2, 1) + Off(0, 20)), front_town);
    }
}

// ---------------------------------------------------------------------------------------------
// Streams and creeks

struct NearCase
{
    // The side of the tested hex on which this neighbour lies. The defaults of the other fields
    // describe a neighbour that differs in nothing from the rest of the map.
    int _direction;
    int _level = 2;
    bool _water = false;
    int _water_sides = 0; // on the other water layer
};

struct StreamCase
{
    const char *_name;
    HexCoord _hex;
    int _drawn;     // the hex's sides of the drawn layer
    int _other = 0; // its sides of the other water layer
    std::vector<NearCase> _near = {};
    // Compared as a list, so the order of the pieces counts as well as their numbers.
    std::vector<int> _pieces = {};
};

// The hex is at level 2, and so is every neighbour not named, land without water.
std::vector<StreamCase> StreamCases()
{
    // Has all six neighbours on the map; the edge cases name hexes of their own. The 63 in the
    // rows is the set of all six sides. Most rows change a little from a simpler one, so the
    // effect can be read off: the level map gives 2, 16, 3, 15, and lowering only the hex above it
    // gives 2, 22, 9, 15.
    const HexCoord mid(2, 2);
    return {
        {"AllSidesAllLevel", mid, 63, 0, {}, {2, 16, 3, 15}},
        {"NeighboursWithWater",
         mid,
         63,
         0,
         {{DownLeft, 2, false, Up},
          {UpLeft, 2, false, UpRight},
          {UpRight, 2, false, UpLeft},
          {DownRight, 2, false, Up}},
         {11, 19, 6, 24}},
        {"FrontCornersHigher", mid, 63, 0, {{DownLeft, 3}, {DownRight, 3}}, {20, 2, 16, 3, 15, 7}},
        {"FrontCornersAndDownHigher",
         mid,
         63,
         0,
         {{DownLeft, 3}, {DownRight, 3}, {Down, 3}},
         {2, 16, 3, 15}},
        {"DownIsWater",
         mid,
         63,
         0,
         {{DownLeft, 3}, {DownRight, 3}, {Down, 2, true}},
         {25, 2, 16, 3, 15, 12}},
        {"DownWetOnOneSide",
         mid,
         63,
         0,
         {{DownLeft, 3}, {DownRight, 3}, {Down, 2, false, UpLeft}},
         {25, 2, 16, 3, 15, 7}},
        {"BackCornersLower", mid, 63, 0, {{UpLeft, 1}, {UpRight, 1}}, {13, 0}},
        {"UpLower", mid, 63, 0, {{Up, 1}}, {2, 22, 9, 15}},
        {"CornersHigherNoUpSide",
         mid,
         UpLeft | UpRight,
         0,
         {{UpLeft, 3}, {UpRight, 3}},
         {2, 14, 1, 15}},
        {"CornerHigherMeetsWater", mid, UpLeft, 0, {{UpLeft, 3, false, UpRight}, {Up, 3}}, {2, 17}},
        {"CornerHigherUpWet", mid, UpRight, 0, {{UpRight, 3}, {Up, 2, false, DownRight}}, {9, 15}},
        {"CornerLevelUpBelowIt", mid, UpLeft, 0, {{UpLeft, 2, false, UpRight}, {Up, 1}}, {2, 22}},
        {"CornerLevelPlain", mid, UpLeft, 0, {}, {2, 14}},
        {"CornerIsWater", mid, UpLeft, 0, {{UpLeft, 2, true}}, {2, 17}},
        {"UpIsWater", mid, UpLeft, 0, {{Up, 2, true}}, {2, 22}},
        {"UpHalfCornerHigherMeetsWater",
         mid,
         Up,
         0,
         {{UpLeft, 3, false, UpRight}, {Up, 3}},
         {18, 0}},
        {"UpHalfCornerHigherUpWet",
         mid,
         Up,
         0,
         {{UpLeft, 3}, {UpRight, 3}, {Up, 2, false, DownLeft}},
         {21, 0}},
        {"UpHalfCornerHigherPlain",
         mid,
         Up,
         0,
         {{UpLeft, 3}, {UpRight, 2, false, DownLeft}},
         {13, 5}},
        {"TopEdgeEvenColumn", HexCoord(2, 0), UpLeft | UpRight, 0, {}, {2, 22, 9, 15}},
        {"TopEdgeOddColumn", HexCoord(1, 0), Up | UpLeft | UpRight, 0, {}, {2, 16, 3, 15}},
        {"TopEdgeOddColumnUpOnly", HexCoord(1, 0), Up, 0, {}, {18, 5}},
        {"LeftEdge", HexCoord(0, 2), DownLeft | UpLeft | Up, 0, {}, {20, 11, 16, 0}},
        {"AlongAHigherCorner", mid, UpLeft | Up, 0, {{UpLeft, 3, false, UpRight}}, {2, 23, 0}},
        {"OtherLayerOnTheUpSide", mid, UpLeft | UpRight, Up, {}, {2, 16, 3, 15}},
        {"OnlyTheOtherLayersUpSide", mid, Up, UpLeft | UpRight, {}, {13, 0}},
    };
}

// Asks for the chosen pieces without opening a window or drawing anything. Each case runs twice
// with the two water layers in exchanged roles, and the same list must come out, so the choice
// does not depend on which of the two is drawn.
TEST(ObliqueStreams, PiecesFollowTheSideRulesForBothLayers)
{
    // Has to come before the TestView below, since a widget needs the application. The fixture is
    // not used here, so the test gets it by itself.
    QApplication &app = TestApplication();
    (void)app;
    GameHome home;
    home.Enter("streams");
    for (const StreamCase &c : StreamCases()) {
        for (int drawn : {LayerStream, LayerCreek}) {
            const int other = drawn == LayerStream ? LayerCreek : LayerStream;
            SCOPED_TRACE(std::string(c._name) + (drawn == LayerStream ? " stream" : " creek"));
            Map map = FlatMap(6, 6);
            for (int x = 0; x < 6; ++x)
                for (int y = 0; y < 6; ++y)
                    map.SetElevationLevel(x, y, 2);
            SetFeature(map, c._hex._x, c._hex._y, drawn, c._drawn);
            SetFeature(map, c._hex._x, c._hex._y, other, c._other);
            for (const NearCase &near : c._near) {
                const HexCoord hex = NeighbourHex(map, c._hex._x, c._hex._y, near._direction);
                // The map calls below need a real hex, so a case that names a neighbour off the
                // map stops the test here.
                ASSERT_FALSE(hex.IsNone());
                map.SetElevationLevel(hex._x, hex._y, near._level);
                if (near._water) map.SetTerrain(hex._x, hex._y, TerrainWater);
                // The neighbour's water goes on the layer that is not being drawn, so the expected
                // pieces show that water on the other layer counts as well.
                SetFeature(map, hex._x, hex._y, other, near._water_sides);
            }
            TestView view(&map);
            const StreamPieceList list = view.ChooseStreamPieces(c._hex._x, c._hex._y, drawn);
            EXPECT_EQ(std::vector<int>(list.begin(), list.end()), c._pieces);
        }
    }
    home.Leave();
}

TEST_F(Oblique, StreamAndCreekPiecesAreDrawnAtTheirPlacesFromTheirSheets)
{
    Map map = FlatMap(5, 5);
    Open(map);
    for (int drawn : {LayerStream, LayerCreek}) {
        // Both layers are emptied first, or the streams of the first turn would lie under the
        // creeks of the second.
        SetFeature(map, 2, 2, LayerStream, 0);
        SetFeature(map, 2, 2, LayerCreek, 0);
        // The map is level, so this is the case AllSidesAllLevel from the list above.
        SetFeature(map, 2, 2, drawn, DirectionAll); // pieces 2, 16, 3 and 15
        const char *sheet = drawn == LayerStream ? "3DStreams" : "3DCreeks";
        for (int level : ObliqueLevels) {
            SCOPED_TRACE(std::string(sheet) + " level " + std::to_string(level));
            Level(level);
            _view->DrawOnly(2, 2);
            for (int n : {16, 3, 15}) {
                // A piece's number is not its cell: the table gives the cell and the offset from
                // the hex's centre, and a sheet cell is found through it. Piece 2 is not read
                // here.
                const StreamPiece &piece = StreamPieces3D[static_cast<std::size_t>(n)];
                EXPECT_EQ(Hit(Centre(2, 2) + Off(piece._dx, piece._dy)), Expect(sheet, piece._cell))
                    << "piece " << n;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The pre-drawn picture

// A colour that tells the picture pixel it was taken from (never black).
QRgb PictureColour(int x, int y)
{
    // Red and green hold the low eight bits of x and y. Blue holds 0x80, four more bits of x from
    // bit 3 on and three more of y below them, which is enough for x under 4096 and y under 2048.
    // Pixel (1000, 300) becomes red 232, green 44 and blue 0x99; the 0x80 is what keeps every such
    // colour from being black.
    return qRgb(x & 0xFF, y & 0xFF, 0x80 | (x >> 8) << 3 | (y >> 8));
}
QPoint PicturePixel(QRgb colour)
{
    // Undoes PictureColour; the masks drop the 0x80 mark. Blue 0x99 gives 3 for x and 1 for y, so
    // red 232 and green 44 lead back to 3 * 256 + 232 = 1000 and 256 + 44 = 300.
    const int b = qBlue(colour);
    return {qRed(colour) | (b >> 3 & 0x0F) << 8, qGreen(colour) | (b & 0x07) << 8};
}

// Writes a 24-bit picture into the home.
void WritePicture(const std::string &path, int width, int height,
                  const std::function<QRgb(int, int)> &colour)
{
    Dib dib(width, height, 0);
    ASSERT_FALSE(dib.IsEmpty());
    for (int y = 0; y < height; ++y) {
        // The bitmap stores its rows from the bottom up, so row 0 of the picture is the last in
        // memory. The step is RowBytes and not 3 * width, because bitmap rows are padded to a
        // multiple of four bytes.
        unsigned char *row = dib.Bits() + (height - 1 - y) * dib.RowBytes();
        for (int x = 0; x < width; ++x) {
            const QRgb c = colour(x, y);
            // A 24-bit bitmap keeps its bytes in the order blue, green, red.
            row[3 * x] = static_cast<unsigned char>(qBlue(c));
            row[3 * x + 1] = static_cast<unsigned char>(qGreen(c));
            row[3 * x + 2] = static_cast<unsigned char>(qRed(c));
        }
    }
    ASSERT_TRUE(dib.WriteFile(path.c_str()));
}

// The default size is small but still covers the pixel (10, 10) that the tests read, at level 3 as
// well, where the picture shrinks to about half.
void WriteFlat(const std::string &path, QRgb colour, int width = 64, int height = 48)
{
    WritePicture(path, width, height, [colour](int, int) { return colour; });
}

constexpr QRgb DarkRed = qRgb(200, 10, 10);
constexpr QRgb Green = qRgb(10, 200, 10);
constexpr QRgb Black = qRgb(0, 0, 0);

struct LookupCase
{
    const char *_name;
    const char *_map_file;
    std::vector<std::pair<const char *, QRgb>> _files; // written below the home
    QRgb _shown;                                       // Black for no picture
};

// The name with %100 comes before the plain one. The stem ends at a dot in the file name, but a
// dot in a folder name does not cut it, as Maps\Old.v2\Valley shows. A Maps folder in front is
// accepted, while a path that climbs out of it finds no picture even though the file exists.
TEST_F(Oblique, ThePictureIsLookedForByTheMapsStemInMaps)
{
    const std::array cases = {
        LookupCase{"PercentFirst",
                   "Valley.map",
                   {{"Maps/Valley%100.bmp", DarkRed}, {"Maps/Valley.bmp", Green}},
                   DarkRed},
        LookupCase{"ThenPlain", "Valley.map", {{"Maps/Valley.bmp", Green}}, Green},
        LookupCase{"NoneThere", "Valley.map", {{"Maps/Other%100.bmp", DarkRed}}, Black},
        LookupCase{"ShortStem", "Ab", {{"Maps/Ab%100.bmp", DarkRed}}, DarkRed},
        LookupCase{"NoExtension", "Valley", {{"Maps/Valley%100.bmp", DarkRed}}, DarkRed},
        LookupCase{"OtherExtension", "Valley.mp", {{"Maps/Valley.bmp", Green}}, Green},
        LookupCase{"DotInAFolder",
                   "Maps\\Old.v2\\Valley",
                   {{"Maps/Old.v2/Valley%100.bmp", DarkRed}},
                   DarkRed},
        LookupCase{
            "WithTheFolder", "Maps\\Valley.map", {{"Maps/Valley%100.bmp", DarkRed}}, DarkRed},
        LookupCase{"OutOfTheFolder",
                   "Maps\\..\\Scenarios\\Valley.map",
                   {{"Scenarios/Valley%100.bmp", DarkRed}},
                   Black},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c._name);
        Map map = FlatMap(5, 5);
        Open(map);
        for (const auto &[file, colour] : c._files) {
            std::filesystem::create_directories((_home.Path() / file).parent_path());
            WriteFlat((_home.Path() / file).string(), colour);
        }
        // The name and the files must be in place before Startup, which is where the picture is
        // looked for.
        _view->SetMapFileName(c._map_file);
        _view->Startup();
        // Open had set this already, but Startup has run again since then.
        _view->SetCurrentHex(-1, -1);
        _view->SetHandDrawn3DMap(true);
        EXPECT_EQ(_view->HasPredrawn(), c._shown != Black);
        Level(4);
        const QRgb seen = _view->At(10, 10);
        if (c._shown == Black) {
            // With no picture the option is on but has no effect: the ground is drawn from its
            // sheet as usual.
            EXPECT_EQ(Decode(_view->At(Centre(2, 2).x(), Centre(2, 2).y()))._file,
                      "Map/3DGround100.bmp");
        } else {
            EXPECT_EQ(seen, c._shown);
        }
        // The map is local to this turn, so the view must be gone before it; the next case also
        // needs a home without these files.
        _view.reset();
        _home.Leave();
    }
}

// The damaged file is the one looked for first, and a sound plain file lies beside it. The view
// must end up without a picture, so a file that cannot be read does not lead on to the next name.
TEST_F(Oblique, ADamagedPictureLeavesTheTerrainToBeDrawn)
{
    Map map = FlatMap(5, 5);
    Open(map);
    WriteFlat((_home.Path() / "Maps/Valley.bmp").string(), Green);
    const std::string damaged = (_home.Path() / "Maps/Valley%100.bmp").string();
    WriteFlat(damaged, DarkRed);
    // The 64 x 48 picture needs 9216 bytes of pixels, so 200 bytes keep the headers and only a
    // small piece of the first stored rows.
    std::filesystem::resize_file(damaged, 200);
    _view->SetMapFileName("Valley.map");
    _view->Startup();
    EXPECT_FALSE(_view->HasPredrawn());
    _view->SetHandDrawn3DMap(true);
    Level(4);
    EXPECT_EQ(Hit(Centre(2, 2))._file, "Map/3DGround100.bmp");
}

TEST_F(Oblique, ThePictureIsShownOnlyWithTheOptionAndAtTheObliqueLevels)
{
    Map map = FlatMap(5, 5);
    Open(map);
    WriteFlat((_home.Path() / "Maps/Valley.bmp").string(), DarkRed);
    _view->SetMapFileName("Valley.map");
    _view->Startup();
    _view->SetCurrentHex(-1, -1);
    ASSERT_TRUE(_view->HasPredrawn());
    for (int level : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        _view->SetHandDrawn3DMap(false);
        Level(level);
        const QPoint centre = Centre(2, 2);
        EXPECT_NE(_view->At(centre.x(), centre.y()), DarkRed);
        // No redraw follows before the pixel is read, so switching the option has to bring the new
        // picture into the buffer by itself.
        _view->SetHandDrawn3DMap(true);
        // Checks both ways: the picture shows at levels 3 and 4, and at the flat levels it does
        // not, even with the option on.
        EXPECT_EQ(_view->At(10, 10) == DarkRed, level >= 3);
    }
}

TEST_F(Oblique, Level4CopiesThePicturePixelForPixelWithBlackBeyondIt)
{
    Map map = FlatMap(12, 9);
    Open(map);
    constexpr int Width = 1000;
    // Less than the height of the window, so rows beyond the picture are certain to be on view.
    constexpr int Height = 601;
    WritePicture((_home.Path() / "Maps/Valley%100.bmp").string(), Width, Height, PictureColour);
    _view->SetMapFileName("Valley.map");
    _view->Startup();
    _view->SetHandDrawn3DMap(true);
    _view->SetCurrentHex(-1, -1);
    // Scrolls away from the corner, so a copy that ignored the view's origin would be noticed. The
    // two checks of the origin below make sure that the scroll took place on both axes.
    ASSERT_TRUE(_view->SetZoomLevel(4, 6, 6));
    const int ox = _view->ViewOriginX();
    const int oy = _view->ViewOriginY();
    ASSERT_GT(ox, 0);
    ASSERT_GT(oy, 0);
    const QImage client = _view->Client();
    int wrong = 0;
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x) {
            const int mx = x + ox;
            const int my = y + oy;
            const QRgb want = mx < Width && my < Height ? PictureColour(mx, my) : Black;
            // The top byte, alpha, is masked off, as only the colour matters. Mismatches are
            // counted and checked once, which gives one failure and not one for each pixel.
            wrong += (client.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF) ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Oblique, Level3StretchesThePictureTo55Of111AcrossAndHalfDown)
{
    Map map = FlatMap(12, 9);
    Open(map);
    constexpr int Width = 1050; // nine whole periods of 111 columns and a part
    constexpr int Height = 601;
    // 1050 * 55 = 57750, and 57750 / 111 is 520 with the rest dropped. The width is no multiple of
    // 111, so the last, partial period is tested too.
    constexpr int Shown = Width * 55 / 111; // 520
    constexpr int ShownHigh = Height / 2;   // 300
    WritePicture((_home.Path() / "Maps/Valley%100.bmp").string(), Width, Height, PictureColour);
    _view->SetMapFileName("Valley.map");
    _view->Startup();
    _view->SetHandDrawn3DMap(true);
    _view->SetCurrentHex(-1, -1);
    Level(3);
    ASSERT_EQ(_view->ViewOriginX(), 0);
    // The last pixel of the stretched picture is still coloured, and the first one beyond it is
    // black on each axis. PictureColour never gives black, so the two cannot be confused.
    EXPECT_NE(_view->At(Shown - 1, ShownHigh - 1), Black);
    EXPECT_EQ(_view->At(Shown, 0), Black);
    EXPECT_EQ(_view->At(0, ShownHigh), Black);
    int wrong = 0;
    for (int y = 0; y < ShownHigh; ++y)
        for (int x = 0; x < Shown; ++x) {
            const QPoint from = PicturePixel(_view->At(x, y));
            // Allows one source column to either side of the exact span, as the column picked
            // within it may differ: for x = 100 the span is 201 to 203, so 200 to 204 pass.
            // Downward there is no such margin: y = 10 must come from row 20 or 21.
            const bool across = from.x() >= x * 111 / 55 - 1 && from.x() <= (x + 1) * 111 / 55 + 1;
            const bool down = from.y() == 2 * y || from.y() == 2 * y + 1;
            wrong += across && down ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Oblique, OutlinesAndContoursAreDrawnOverThePicture)
{
    Map map = FlatMap(5, 5);
    map.SetElevationLevel(2, 2, 1); // its bottom edge is a contour over (2, 3)
    Open(map);
    // Large enough to lie under all the points read below, at level 3 too, where about half of its
    // width and height is shown.
    WriteFlat((_home.Path() / "Maps/Valley%100.bmp").string(), DarkRed, 700, 500);
    _view->SetMapFileName("Valley.map");
    _view->Startup();
    _view->SetCurrentHex(-1, -1);
    _view->SetHandDrawn3DMap(true);
    // Switched once before the loop: inside it, the second turn would switch both off again.
    _view->ToggleOutlines();
    _view->ToggleContours();
    for (int level : ObliqueLevels) {
        SCOPED_TRACE(level);
        Level(level);
        const int h = _view->HalfRowHeight();
        const QPoint top_edge = Centre(1, 1) - QPoint(0, h);
        const QPoint bottom_edge = Centre(2, 2) + QPoint(0, h);
        EXPECT_EQ(_view->At(top_edge.x(), top_edge.y()), qRgb(64, 64, 64));
        // This edge is an outline as well, so the contour colour here shows that contours are
        // drawn over outlines.
        EXPECT_EQ(_view->At(bottom_edge.x(), bottom_edge.y()), qRgb(115, 74, 0));
        // Inside the hexes, the picture.
        EXPECT_EQ(_view->At(Centre(1, 1).x(), Centre(1, 1).y()), DarkRed);
    }
}

} // namespace
