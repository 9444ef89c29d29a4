// The forces at the oblique levels: figure and base sheets and cells of every kind of counter,
// the places of a hex, selected and highlighted bases, carnage, the 3D markers, the leader
// letter and the clip of a hex behind a higher one. Drawn with the probe art on the small battle
// of the rules tests; one pixel read names the cell drawn there.

#include "gr/ZoomDr.h"
#include "tests/gr/ForcesKit.h"

#include <QPolygon>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ZoomView = LayerView<ZoomDraw>;

class ZoomDrawTest : public ForcesWorld<ZoomView>
{
protected:
    static constexpr int Width3D = 1000;
    static constexpr int Height3D = 800;

    ZoomView &Open3D(int level) { return Open(level, Width3D, Height3D); }

    // A counter of the item at the bottom of the hex, facing and standing as given.
    Counter &Stand(const char *path, int x, int y, int place, DirectionSet facing = DirectionUp,
                   unsigned flags = 0)
    {
        Counter &counter = Place(path, x, y, facing, flags);
        counter._position = place < 0 ? DirectionSet(DirectionNone) : DirectionFromIndex(place);
        return counter;
    }

    std::string FigureFile(int type) const
    {
        return std::string("Map/3DUnits") + (_view->Zoom() == 4 ? "100" : "50") +
               static_cast<char>('a' + type) + ".bmp";
    }
    std::string BaseFile(int type) const
    {
        return std::string("Map/3DBases") + (_view->Zoom() == 4 ? "100" : "50") +
               static_cast<char>('a' + type) + ".bmp";
    }
};

// ---------------------------------------------------------------------------------------------
// Sheets and cells

TEST_F(ZoomDrawTest, FigureSheetsAndCellsByKind)
{
    ZoomView &view = Open3D(3);
    ASSERT_EQ(view.RoutedRow(), 24); // the probe sheet c holds 25 rows of 66 pixels at level 4
    struct Case
    {
        const char *_name;
        const char *_path;
        unsigned _flags;
        int _facing;
        int _type;
        int _cell;
    };
    // Subtypes: 19th Indiana and 8th Georgia 1, the batteries 2, 3rd Cavalry 6, the gunboat 1.
    const Case cases[] = {
        {"leader on foot", "1.1", 0, 2, 5, 2},
        {"mounted leader", "1.1", CounterColumn, 2, 4, 2},
        {"Confederate leader", "2.1", 0, 3, 5, 9},
        {"infantry in line", "1.2.2.3", 0, 1, 2, 13},
        {"infantry in column", "1.2.2.3", CounterColumn, 1, 2, 19},
        {"routed infantry", "1.2.2.3", CounterRouted | CounterColumn, 1, 2, 1 + 12 * 24},
        {"routed Confederate infantry", "2.3", CounterRouted, 0, 2, 6 + 12 * 24},
        {"mounted cavalry", "2.2", CounterColumn, 4, 1, 4 + 36},
        {"dismounted cavalry", "2.2", 0, 4, 2, 4 + 72},
        {"unlimbered guns", "1.2.2.4", 0, 5, 0, 5 + 12},
        {"limbered guns", "1.2.2.4", CounterColumn, 5, 3, 5},
        {"limbered Confederate guns", "2.4", CounterColumn, 0, 3, 6},
        {"spiked guns", "1.2.2.4", CounterSpiked, 3, 0, 3},
        {"uncrewed limbered guns", "2.4", CounterUncrewed | CounterColumn, 1, 0, 1},
        {"gunboat", "3", 0, 2, 6, 2 + 6},
        {"supply wagon", "4", CounterColumn, 1, 3, 1 + 12},
        {"facing None", "1.2.2.3", 0, -1, 2, 12},
    };
    for (const Case &c : cases) {
        Counter counter(Find(c._path));
        counter._facing =
            c._facing < 0 ? DirectionSet(DirectionNone) : DirectionFromIndex(c._facing);
        counter.SetFlags(c._flags);
        EXPECT_EQ(view.FigureType(counter), c._type) << c._name;
        EXPECT_EQ(view.FigureCell(counter), c._cell) << c._name;
    }
    // A spiked gun of a later subtype group takes that group's row.
    auto *battery = static_cast<UnitItem *>(Find("1.2.2.4"));
    battery->_art = 7;
    Counter spiked(battery);
    spiked._facing = DirectionDown;
    spiked.SetFlags(CounterSpiked);
    EXPECT_EQ(view.FigureCell(spiked), 3 + 6 * 5);
    battery->_art = 23;
    EXPECT_EQ(view.FigureCell(spiked), 3 + 6 * 21);
    // An arm the sheets do not know.
    battery->_arm = 9;
    EXPECT_EQ(view.FigureType(Counter(battery)), 0);
    EXPECT_EQ(view.FigureCell(Counter(battery)), 0);
    EXPECT_EQ(ZoomDraw::BaseType(Counter(battery)), ZoomDraw::NoSheet);
}

TEST_F(ZoomDrawTest, BaseTypesByKind)
{
    struct Case
    {
        const char *_path;
        unsigned _flags;
        int _type;
    };
    const Case cases[] = {
        {"1.1", CounterColumn, 4},
        {"1.1", 0, 5},
        {"4", CounterColumn, 1},
        {"3", 0, -1},
        {"1.2.2.3", CounterRouted, 0},
        {"1.2.2.3", 0, 2},
        {"1.2.2.3", CounterColumn, 3},
        {"2.2", CounterColumn, 0},
        {"2.2", 0, 2},
        {"2.4", CounterColumn, 1},
        {"1.2.2.4", 0, 0},
    };
    for (const Case &c : cases) {
        Counter counter(Find(c._path));
        counter.SetFlags(c._flags);
        EXPECT_EQ(ZoomDraw::BaseType(counter), c._type) << c._path << " " << c._flags;
    }
}

TEST_F(ZoomDrawTest, BaseCellsPlainSelectedHighlightedAndOff)
{
    Counter &union_unit = Stand("1.2.2.3", 2, 2, 0, DirectionDown); // facing 3: f = 0
    Counter &rebel = Stand("2.3", 2, 2, 1, DirectionDownLeft);      // facing 4: f = 1
    ZoomView &view = Open3D(3);
    view.MakeCurrent(2, 2);
    const HexCoord hex(2, 2);
    EXPECT_EQ(view.BaseCell(union_unit, hex, 0), 0);
    EXPECT_EQ(view.BaseCell(rebel, hex, 1), 1 + 3);
    const int positions[] = {1, 8};
    view.SetSelectedUnits(positions, 2);
    EXPECT_EQ(view.BaseCell(union_unit, hex, 0), 0);
    EXPECT_EQ(view.BaseCell(rebel, hex, 1), 1 + 3 + 6);
    // The ninth counter has no flag; a hex other than the current one shows none.
    EXPECT_FALSE(view.IsSelected(8));
    EXPECT_EQ(view.BaseCell(rebel, hex, 8), 1 + 3);
    EXPECT_EQ(view.BaseCell(rebel, HexCoord(3, 3), 1), 1 + 3);
    rebel.SetFlags(CounterAttacking); // marked with no mode on
    EXPECT_EQ(view.BaseCell(rebel, hex, 1), 1 + 3 + 6 + 12);
    union_unit.SetFlags(CounterAttacking);
    EXPECT_EQ(view.BaseCell(union_unit, hex, 0), 12);
    // Bases off or units hidden: the last row, highlighted then plain.
    view.SetBases(false);
    EXPECT_EQ(view.BaseCell(union_unit, hex, 0), 24);
    union_unit.ClearFlags(CounterAttacking);
    EXPECT_EQ(view.BaseCell(union_unit, hex, 0), 27);
    view.SetBases(true);
    view.SetShowUnits(false);
    EXPECT_EQ(view.BaseCell(rebel, hex, 1), 24 + 1);
}

// ---------------------------------------------------------------------------------------------
// Places

TEST_F(ZoomDrawTest, PlacesPointsAndShiftsOfBases)
{
    ZoomView &view = Open3D(4);
    const QPoint c = view.HexCentre(3, 3);
    const std::vector<QPoint> units = {c + QPoint(5, -21),   c + QPoint(14, -12),
                                       c + QPoint(5, -3),    c + QPoint(-5, -3),
                                       c + QPoint(-14, -12), c + QPoint(-5, -21)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(view.UnitPoint(3, 3, i), units[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(view.LeaderPoint(3, 3, i), units[static_cast<std::size_t>((i + 1) % 6)]) << i;
    }
    // Breastworks: 0 and 3 lowered by 14, 1 and 2 24 right and 12 down, 4 and 5 24 left.
    EXPECT_EQ(view.BreastworksPoint(3, 3, 0), units[0] + QPoint(0, 14));
    EXPECT_EQ(view.BreastworksPoint(3, 3, 1), units[1] + QPoint(24, 12));
    EXPECT_EQ(view.BreastworksPoint(3, 3, 2), units[2] + QPoint(24, 12));
    EXPECT_EQ(view.BreastworksPoint(3, 3, 3), units[3] + QPoint(0, 14));
    EXPECT_EQ(view.BreastworksPoint(3, 3, 4), units[4] + QPoint(-24, 12));
    EXPECT_EQ(view.BreastworksPoint(3, 3, 5), units[5] + QPoint(-24, 12));
    // Base rectangles at level 4 (s = 2): size twice the sheet's cell, centred on the point
    // moved by (dx, dy).
    struct Case
    {
        const char *_path;
        unsigned _flags;
        int _facing;
        int _w;
        int _h;
        QPoint _shift;
    };
    const Case cases[] = {
        {"1.2.2.3", CounterColumn, 0, 102, 50, {0, 14}}, // infantry in column: dy 7s
        {"1.2.2.3", 0, 1, 86, 44, {0, 12}},              // in line, sideways: no dx
        {"1.2.2.3", CounterRouted | CounterColumn, 0, 84, 60, {0, 12}},
        {"1.1", 0, 4, 40, 20, {6, 12}},             // leader facing Down-Left: dx 3s
        {"2.2", CounterColumn, 1, 84, 60, {6, 12}}, // mounted, Up-Right
        {"2.2", 0, 1, 86, 44, {0, 12}},             // dismounted
        {"1.2.2.4", 0, 4, 84, 60, {6, 8}},          // unlimbered guns: dy 4s
        {"1.2.2.4", 0, 0, 84, 60, {0, 8}},
        {"1.2.2.4", CounterColumn, 4, 96, 48, {-4, 12}}, // limbered, Down-Left: dx -2s
        {"1.2.2.4", CounterColumn, 1, 96, 48, {4, 12}},
        {"4", CounterColumn, 1, 96, 48, {0, 12}}, // wagon
    };
    const QPoint p(200, 200);
    for (const Case &k : cases) {
        Counter counter(Find(k._path));
        counter._facing = DirectionFromIndex(k._facing);
        counter.SetFlags(k._flags);
        const QPoint at = p + k._shift;
        EXPECT_EQ(view.BaseRect(counter, p),
                  (XCRect{at.x() - k._w / 2, at.y() - k._h / 2, at.x() - k._w / 2 + k._w,
                          at.y() - k._h / 2 + k._h}))
            << k._path << " " << k._flags << " " << k._facing;
    }
    EXPECT_TRUE(view.BaseRect(Counter(Find("3")), p).IsEmpty());
}

TEST_F(ZoomDrawTest, FiguresStandAtTheirPlacesTheLaterWinning)
{
    Stand("1.2.2.3", 3, 3, 0, DirectionUp);
    Stand("1.2.3.2", 3, 3, 0, DirectionDown); // the later one at place 0
    Stand("1.3.2.2", 3, 3, -1);               // no place: not drawn
    Stand("1.2.2.1", 3, 3, 2, DirectionUp);   // a leader at place 2: unit point 3
    ZoomView &view = Open3D(4);
    view.SetBases(false);
    EXPECT_EQ(view.Hit(view.UnitPoint(3, 3, 0) + QPoint(12, 0)), (ProbeHit{FigureFile(2), 3 + 12}));
    EXPECT_EQ(view.Hit(view.LeaderPoint(3, 3, 2)), (ProbeHit{FigureFile(5), 0}));
    // The first unit at place 0 and the one without a place (both cell 12 of sheet c, facing
    // Up) are not drawn.
    for (int y = -40; y < 40; ++y)
        for (int x = -60; x < 60; ++x) {
            const ProbeHit hit = view.Hit(view.HexCentre(3, 3) + QPoint(x, y));
            ASSERT_FALSE(hit._file == FigureFile(2) && hit._cell == 12) << x << "," << y;
        }
}

TEST_F(ZoomDrawTest, BasesUnderFiguresAndUnitsOff)
{
    Stand("1.2.2.3", 3, 3, 1, DirectionUp);
    ZoomView &view = Open3D(4);
    const XCRect base = view.BaseRect(At(3, 3, 1), view.UnitPoint(3, 3, 1));
    // The base's bottom row lies below the figure (centred on the point) ... its corner shows.
    const QPoint corner(base._left + 1, base._bottom - 2);
    EXPECT_EQ(view.Hit(corner), (ProbeHit{BaseFile(2), 0}));
    EXPECT_EQ(view.Hit(view.UnitPoint(3, 3, 1)), (ProbeHit{FigureFile(2), 12}));
    // Units off: the base in the last row, no figure.
    view.SetShowUnits(false);
    EXPECT_EQ(view.Hit(corner), (ProbeHit{BaseFile(2), 27}));
    EXPECT_NE(view.Hit(view.UnitPoint(3, 3, 1))._file, FigureFile(2));
    // Bases off and units hidden: nothing at all.
    view.SetBases(false);
    EXPECT_NE(view.Hit(corner)._file, BaseFile(2));
    // Bases off with units shown: the base only for a highlighted unit.
    view.SetShowUnits(true);
    EXPECT_NE(view.Hit(corner)._file, BaseFile(2));
    At(3, 3, 1).SetFlags(CounterAttacking);
    view.RedrawAll();
    EXPECT_EQ(view.Hit(corner), (ProbeHit{BaseFile(2), 24}));
    // With brigade colours the bar stands for the base.
    view.SetColors(true);
    EXPECT_NE(view.Hit(corner)._file, BaseFile(2));
}

TEST_F(ZoomDrawTest, SelectedBasesFollowTheCurrentHex)
{
    Stand("1.2.2.3", 2, 2, 1, DirectionUp);
    Stand("1.2.3.2", 4, 4, 1, DirectionUp);
    ZoomView &view = Open3D(3);
    const auto corner = [&](int x, int y) {
        const XCRect base = view.BaseRect(At(x, y, 1), view.UnitPoint(x, y, 1));
        return view.Hit(base._left + 1, base._bottom - 2);
    };
    view.MakeCurrent(2, 2);
    const int first[] = {0};
    view.SetSelectedUnits(first, 1);
    EXPECT_EQ(corner(2, 2), (ProbeHit{BaseFile(2), 6}));
    // Another current hex: the flags go before it is drawn.
    view.SetCurrentHex(4, 4);
    EXPECT_FALSE(view.IsSelected(0));
    EXPECT_EQ(corner(4, 4), (ProbeHit{BaseFile(2), 0}));
    EXPECT_EQ(corner(2, 2), (ProbeHit{BaseFile(2), 0}));
    // The final layer's entry with positions: selected as it becomes current.
    view.MakeCurrent(2, 2, first, 1);
    EXPECT_EQ(corner(2, 2), (ProbeHit{BaseFile(2), 6}));
    view.MakeCurrent(2, 2);
    EXPECT_EQ(corner(2, 2), (ProbeHit{BaseFile(2), 0}));
    // The ninth position selects nothing.
    const int ninth[] = {8};
    view.SetSelectedUnits(ninth, 1);
    EXPECT_EQ(corner(2, 2), (ProbeHit{BaseFile(2), 0}));
}

// ---------------------------------------------------------------------------------------------
// Marks of a hex

TEST_F(ZoomDrawTest, CarnageByTheNumberOfBodies)
{
    struct Case
    {
        int _bodies;
        int _cell; // at (1, 1): (column + row) % 5 = 2, % 2 = 0
    };
    const Case cases[] = {{1, 4 + 2}, {200, 4 + 2}, {201, 10}, {400, 10}, {401, 9}};
    for (int side : {0, 1}) {
        for (const Case &c : cases) {
            _engine._casualties[0][1][1] = 0;
            _engine._casualties[1][1][1] = 0;
            _engine._casualties[side][1][1] = c._bodies;
            ZoomView &view = Open3D(3);
            EXPECT_EQ(view.Hit(view.HexCentre(1, 1)), Cell(c._cell + 12 * side))
                << side << " " << c._bodies;
        }
    }
    // The side marks over them; none with carnage or units off.
    _engine._casualties[1][1][1] = 50 | BodiesMark;
    ZoomView &view = Open3D(3);
    EXPECT_EQ(view.Hit(view.HexCentre(1, 1)), Cell(42));
    _engine._casualties[0][1][1] = BodiesMark;
    _engine._casualties[1][1][1] = 0;
    view.RedrawAll();
    EXPECT_EQ(view.Hit(view.HexCentre(1, 1)), Cell(39 + 2));
    view.SetCarnage(false);
    EXPECT_NE(view.Hit(view.HexCentre(1, 1))._file, Symbols());
}

TEST_F(ZoomDrawTest, MarkersOfAHex)
{
    Place("1.2.2.3", 2, 2);
    Place("2.2", 4, 4);
    _engine.SetFogOfWar(0, true);
    _engine.SetFogOfWar(1, true);
    _engine._spotted[1][2][2] = 2;
    _engine._spotted[0][4][4] = 2;
    _engine._objectives[1][5]._owner = 0;
    _engine._objectives[3][5]._owner = 1;
    _engine._source[5][1] = 0;
    _engine._source[6][1] = 1;
    _engine.SetCostFlag(6, 6);
    _engine.SetHexFlags(1, 1, HexAbatis);
    ZoomView &view = Open3D(4);
    EXPECT_EQ(view.Hit(view.HexCentre(2, 2)), Cell(0));
    EXPECT_EQ(view.Hit(view.HexCentre(4, 4)), Cell(1));
    EXPECT_EQ(view.Hit(view.HexCentre(1, 5)), Cell(14));
    EXPECT_EQ(view.Hit(view.HexCentre(3, 5)), Cell(15));
    EXPECT_EQ(view.Hit(view.HexCentre(5, 1)), Cell(54));
    EXPECT_EQ(view.Hit(view.HexCentre(6, 1)), Cell(55));
    EXPECT_EQ(view.Hit(view.HexCentre(6, 6)), Cell(38));
    // Abatis under fog of war is not seen.
    EXPECT_NE(view.Hit(view.HexCentre(1, 1))._file, Symbols());
    _engine.SetFogOfWar(0, false);
    _engine.SetFogOfWar(1, false);
    view.RedrawAll();
    EXPECT_EQ(view.Hit(view.HexCentre(1, 1)), Cell(48 + 2));
}

TEST_F(ZoomDrawTest, BreastworksWithAndWithoutUnits)
{
    _engine.SetBreastworks(2, 2, DirectionUp | DirectionDownRight);
    Stand("1.2.2.3", 5, 5, 4);
    _engine.SetBreastworks(5, 5, DirectionDown);
    ZoomView &view = Open3D(3);
    // Read where the other cells of the hex do not reach.
    EXPECT_EQ(view.Hit(view.BreastworksPoint(2, 2, 0) + QPoint(-15, -15)), Cell(30));
    EXPECT_EQ(view.Hit(view.BreastworksPoint(2, 2, 2) + QPoint(15, 15)), Cell(32));
    EXPECT_EQ(view.Hit(view.BreastworksPoint(5, 5, 3) + QPoint(0, 15)), Cell(33));
    // At the flat levels the breastworks cells are the 2D ones.
    Open(1);
    EXPECT_EQ(_view->Hit(_view->HexCentre(2, 2)), Cell(98));
}

TEST_F(ZoomDrawTest, TheLeaderLetterOfTheHighestCommander)
{
    Stand("1.2.2.1", 3, 3, 0); // brigade commander
    Stand("1.1", 3, 3, 4);     // corps commander
    Stand("1.2.2.2", 3, 3, 2); // commands nothing
    Stand("2.1", 5, 5, 1);
    ZoomView &view = Open3D(4);
    Redraw();
    EXPECT_TRUE(Texts("C").empty());
    view.SetLeadersOnTop(true);
    Redraw();
    const std::vector<XCDrawnText> c = Texts("C");
    ASSERT_EQ(c.size(), 5u);
    const QPoint at = view.HexCentre(3, 3) + QPoint(-32, -32 + 3);
    EXPECT_EQ(c[4]._at, at);
    EXPECT_NE(c[4]._colour, BlackColour);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c[static_cast<std::size_t>(i)]._colour, BlackColour);
    EXPECT_EQ(c[0]._alignment, static_cast<unsigned>(TA_CENTER | TA_BASELINE));
    EXPECT_TRUE(Texts("B").size() == 5u); // the Confederate brigade
    // A hidden side shows no letter.
    _engine.SetFogOfWar(1, true);
    _engine._spotted[0][5][5] = 1;
    Redraw();
    EXPECT_TRUE(Texts("B").empty());
    // Level 3: two pixels down from the corner of a 32-pixel cell.
    Open3D(3);
    _view->SetLeadersOnTop(true);
    Redraw();
    ASSERT_EQ(Texts("C").size(), 5u);
    EXPECT_EQ(Texts("C")[4]._at, _view->HexCentre(3, 3) + QPoint(-16, -16 + 2));
}

TEST_F(ZoomDrawTest, AHigherHexInFrontCoversTheFrontFigures)
{
    // A unit at the Down place of (3, 3); its Down neighbour (3, 4) three levels higher.
    Stand("1.2.2.3", 3, 3, 3);
    _engine.SetElevationLevel(3, 4, 3);
    ZoomView &view = Open3D(3);
    view.SetBases(false);
    const XCRect figure = view.FigureRect(At(3, 3, 1), view.UnitPoint(3, 3, 3));
    // A pixel of the figure that the raised neighbour's prism takes.
    const Geometry::Prism prism = view.HexPrism3D(3, 4);
    const QPolygon front(QList<QPoint>(prism.begin(), prism.end()));
    QPoint inside(-1, -1);
    for (int y = figure._top; y < figure._bottom && inside.x() < 0; ++y)
        for (int x = figure._left; x < figure._right; ++x)
            if (front.containsPoint(QPoint(x, y), Qt::OddEvenFill)) {
                inside = QPoint(x, y);
                break;
            }
    ASSERT_GE(inside.x(), 0);
    EXPECT_NE(view.Hit(inside)._file, FigureFile(2));
    // Level with it, the figure stands over the neighbour.
    _engine.SetElevationLevel(3, 4, 0);
    view.RedrawAll();
    EXPECT_EQ(view.Hit(inside), (ProbeHit{FigureFile(2), 12}));
}

TEST_F(ZoomDrawTest, TheRoutedRowWithoutItsSheetIsTheFirst)
{
    ProbeHome bare;
    bare.Enter("zoom-bare", {"3DUnits100c.bmp"});
    ZoomView &view = Open3D(3);
    EXPECT_EQ(view.RoutedRow(), 0);
    Counter routed(Find("1.2.2.3"));
    routed.SetFlags(CounterRouted);
    EXPECT_EQ(view.FigureCell(routed), 0);
    _view.reset();
    bare.Leave();
}

// Each level's unit art serves that level alone: a zoom gives back the figure, base and symbol
// sheets of the level left, and coming back converts them again to the same picture.
TEST_F(ZoomDrawTest, AZoomChangeGivesBackTheUnitArtOfTheLevelLeft)
{
    Stand("1.2.2.3", 3, 3, 1, DirectionUp);
    Stand("1.2.2.1", 4, 3, 2, DirectionUp);
    ZoomView &view = Open3D(4);
    const QImage first = view.Client();
    const auto converted = [&view] {
        std::vector<std::string> files = view.ConvertedSheets();
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<std::string> at_4 = converted();
    for (const std::string &file : {FigureFile(2), FigureFile(5), BaseFile(2)})
        EXPECT_TRUE(std::binary_search(at_4.begin(), at_4.end(), file)) << file;
    struct Step
    {
        int _level;
        const char *_scale; // every converted sheet's file names it
    };
    for (const Step step : {Step{0, "25"}, Step{3, "50"}, Step{1, "50"}, Step{4, "100"}}) {
        SCOPED_TRACE(step._level);
        ASSERT_TRUE(view.SetZoomLevel(step._level, 0, 0));
        const std::vector<std::string> now = converted();
        EXPECT_FALSE(now.empty());
        for (const std::string &file : now) {
            EXPECT_NE(file.find(step._scale), std::string::npos) << file;
            EXPECT_EQ(file.starts_with("Map/3D"), step._level >= 3) << file;
        }
    }
    EXPECT_EQ(converted(), at_4);
    EXPECT_EQ(Difference(view.Client(), first), "");
}

TEST_F(ZoomDrawTest, FlatLevelsDrawAsTheForcesLayer)
{
    Stand("1.2.2.3", 3, 3, 0);
    ZoomView &view = Open(1);
    EXPECT_EQ(view.Hit(view.HexCentre(3, 3)), Cell(24));
}

} // namespace
