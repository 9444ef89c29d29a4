// The forces at the flat levels: the symbol of every kind of counter, the boxes of a stack, the
// cells of a hex, the highlight modes, the strength and modifier texts, the formation colours and
// their bars, the leader letters, the overview's marks and the order arrows. Drawn with the probe
// art on the small battle of the rules tests; one pixel read names the cell drawn there.

#include "common/addons/lib/Logging.h"
#include "gr/ArrowDr.h"
#include "tests/gr/ForcesKit.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ForcesView = LayerView<ForcesDraw>;

class ForcesDrawTest : public ForcesWorld<ForcesView>
{
protected:
    // The box k of a stack of n (0 the bottom one) at a flat level: its rectangle.
    XCRect Box(int column, int row, int n, int k) const
    {
        const int step = _view->Zoom() == 0 ? 1 : (_view->Zoom() == 1 ? 2 : 4);
        const int start = (n - 1) * step / 2;
        XCRect r = _view->CounterRect(column, row);
        const int dx = -start + k * step;
        const int dy = start - k * step;
        return {r._left + dx, r._top + dy, r._right + dx, r._bottom + dy};
    }
    // The probe cell at the bottom-left corner of box k, which the boxes above leave free.
    ProbeHit BoxCorner(int column, int row, int n, int k) const
    {
        const XCRect b = Box(column, row, n, k);
        return _view->Hit(b._left, b._bottom - 1);
    }
    ProbeHit Centre(int column, int row) const { return _view->Hit(_view->HexCentre(column, row)); }
};

// ---------------------------------------------------------------------------------------------
// Symbols

TEST_F(ForcesDrawTest, SymbolCellsByKindArmFormationAndFacing)
{
    struct Case
    {
        const char *_path;
        unsigned _flags;
        int _first; // the cell facing Up; the next facings follow clockwise
        bool _turns;
    };
    const Case cases[] = {
        {"1.1", 0, 70, false},                             // Union leader
        {"2.1", CounterRouted | CounterColumn, 71, false}, // Confederate leader, even routed
        {"4", CounterColumn, 61, false},                   // supply wagon
        {"3", CounterRouted, 63, false},                   // gunboat, even routed
        {"1.2.2.3", CounterRouted, 62, false},             // routed infantry
        {"2.2", CounterRouted | CounterColumn, 62, false}, // routed cavalry
        {"1.2.2.3", 0, 24, true},                          // infantry in line
        {"1.2.2.3", CounterColumn, 30, true},              // infantry in column
        {"2.2", 0, 36, true},                              // cavalry dismounted
        {"2.2", CounterColumn, 42, true},                  // cavalry mounted
        {"1.2.2.4", 0, 48, true},                          // artillery unlimbered
        {"1.2.2.4", CounterColumn, 54, true},              // artillery limbered
        {"2.4", 0, 48, true},                              // horse artillery unlimbered
        {"2.4", CounterColumn, 54, true},                  // horse artillery limbered
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 6; ++i) {
            Counter counter(Find(c._path));
            counter._facing = DirectionFromIndex(i);
            counter.SetFlags(c._flags);
            SCOPED_TRACE(std::string(c._path) + " facing " + std::to_string(i));
            EXPECT_EQ(ForcesDraw::SymbolCell(counter, 1), c._first + (c._turns ? i : 0));
        }
    }
    Counter none(Find("1.2.2.3"));
    none._facing = DirectionNone;
    EXPECT_EQ(ForcesDraw::SymbolCell(none, 0), 24);
    EXPECT_EQ(ForcesDraw::SymbolCell(Counter(), 2), 24);
}

// ---------------------------------------------------------------------------------------------
// Stacks

TEST_F(ForcesDrawTest, SixUnitsDrawTheLastFourBoxesUnderTheFirstUnitsSymbol)
{
    // Moved units (mode 2) take the highlighted box: counters 3 and 5 of the list.
    for (const char *path : {"1.2.2.3", "1.2.3.2", "1.3.2.2", "1.2.2.4", "4", "1.2.2.3"})
        Place(path, 3, 3);
    At(3, 3, 3)._movement_used = 2;
    At(3, 3, 5)._movement_used = 2;
    ForcesView &view = Open(2);
    view.ToggleHighlight(ForcesDraw::MovedUnits);
    // Bottom to top: counters 6, 5, 4 show their corners, 3 lies under the symbol of 1.
    EXPECT_EQ(BoxCorner(3, 3, 4, 0), Cell(15));
    EXPECT_EQ(BoxCorner(3, 3, 4, 1), Cell(16));
    EXPECT_EQ(BoxCorner(3, 3, 4, 2), Cell(15));
    const XCRect top = Box(3, 3, 4, 3);
    EXPECT_EQ(view.Hit(top._left + 32, top._top + 32), Cell(24));
    // Nothing of a fifth box below the fourth.
    const XCRect below = Box(3, 3, 5, 0);
    EXPECT_NE(view.Hit(below._left, below._bottom - 1)._file, Symbols());
}

TEST_F(ForcesDrawTest, TheTopCounterFollowsLeadersOnTop)
{
    Place("1.2.2.3", 2, 2);
    Place("1.2.2.1", 2, 2); // the brigade's commander
    Place("1.2.3.2", 2, 2);
    Place("1.3.1", 4, 4);
    Place("1.3.2.1", 4, 4);
    Place("2.2", 5, 5);
    ForcesView &view = Open(1);
    EXPECT_EQ(view.TopCounter(2, 2), &At(2, 2, 1));
    EXPECT_EQ(view.TopCounter(4, 4), &At(4, 4, 1)); // only leaders: the first leader
    view.SetLeadersOnTop(true);
    EXPECT_EQ(view.TopCounter(2, 2), &At(2, 2, 2));
    EXPECT_EQ(view.TopCounter(5, 5), &At(5, 5, 1)); // no leader: the first counter
    EXPECT_EQ(view.TopCounter(6, 6), nullptr);
    // The leader on top stands on the box of the stack's last place, the unit on top as a unit.
    const QPoint c = view.HexCentre(2, 2);
    EXPECT_EQ(view.Hit(Box(2, 2, 2, 1)._left + 16, Box(2, 2, 2, 1)._top + 16), Cell(70));
    EXPECT_EQ(view.Hit(c + QPoint(0, 0)), Cell(70));
    EXPECT_EQ(view.Hit(view.HexCentre(5, 5)), Cell(36));
}

TEST_F(ForcesDrawTest, OtherSideBoxesAreLimitedInACrowdedHex)
{
    // Union first; six units, two of them Confederate: only one of those is taken.
    for (const char *path : {"1.2.2.3", "1.2.3.2", "1.3.2.2", "2.2", "1.2.2.4", "2.3"})
        Place(path, 3, 3);
    Open(2);
    // From the bottom: 2.3 (other side, taken), 1.2.2.4, 2.2 skipped, then 1.3.2.2 and 1.2.3.2.
    EXPECT_EQ(BoxCorner(3, 3, 4, 0), Cell(12));
    EXPECT_EQ(BoxCorner(3, 3, 4, 1), Cell(15));
    EXPECT_EQ(BoxCorner(3, 3, 4, 2), Cell(15));
    // Four units, one of the other side: all four are taken.
    Place("1.2.2.3", 5, 5);
    Place("2.2", 5, 5);
    Place("1.3.2.2", 5, 5);
    Place("2.3", 5, 5);
    _view->RedrawAll();
    EXPECT_EQ(BoxCorner(5, 5, 4, 0), Cell(12));
    EXPECT_EQ(BoxCorner(5, 5, 4, 1), Cell(15));
    EXPECT_EQ(BoxCorner(5, 5, 4, 2), Cell(12));
}

TEST_F(ForcesDrawTest, StacksAreCentredAtEveryFlatLevel)
{
    for (const char *path : {"1.2.2.3", "1.2.3.2", "1.3.2.2"})
        Place(path, 3, 3);
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        Open(level);
        // The symbol on the third box: two steps up and right of the first, which starts a
        // step down and left of the counter rectangle.
        const XCRect top = Box(3, 3, 3, 2);
        EXPECT_EQ(_view->Hit(top._left + 12, top._top + 16), Cell(24));
        EXPECT_EQ(BoxCorner(3, 3, 3, 0), Cell(15));
    }
}

TEST_F(ForcesDrawTest, BoxCellsBySideHighlightAndHighlightColour)
{
    Place("1.2.2.3", 2, 2);
    Place("2.2", 4, 4);
    ForcesView &view = Open(1);
    struct Case
    {
        HexCoord _hex;
        bool _highlighted;
        bool _other_colour;
        int _cell;
    };
    const Case cases[] = {
        {{2, 2}, false, false, 15}, {{2, 2}, true, false, 16}, {{2, 2}, true, true, 17},
        {{4, 4}, false, false, 12}, {{4, 4}, true, false, 13}, {{4, 4}, true, true, 14},
        {{4, 4}, false, true, 12},
    };
    for (const Case &c : cases) {
        Counter &counter = At(c._hex._x, c._hex._y, 1);
        counter.ClearFlags(CounterAttacking);
        if (c._highlighted) counter.SetFlags(CounterAttacking); // marked with no mode on
        view.SetHighlight(c._other_colour);
        const XCRect rect{0, 0, 32, 32};
        view.DrawCounterBox(view.Dc(), counter, c._hex, rect);
        EXPECT_EQ(view.Hit(16, 16), Cell(c._cell)) << c._hex._x << " " << c._highlighted;
    }
}

// ---------------------------------------------------------------------------------------------
// Cells of a hex

TEST_F(ForcesDrawTest, ContactMarkersAndUnitsOff)
{
    Place("1.2.2.3", 2, 2);
    Place("2.2", 4, 4);
    Place("1.3.2.2", 6, 2);
    // Both sides run hidden; the enemy sees the Union hex in contact, the Confederate one too.
    _engine.SetFogOfWar(0, true);
    _engine.SetFogOfWar(1, true);
    _engine._spotted[1][2][2] = 2;
    _engine._spotted[0][4][4] = 2;
    _engine._spotted[1][6][2] = 1; // seen: shown as units
    ForcesView &view = Open(1);
    EXPECT_EQ(Centre(2, 2), Cell(7));
    EXPECT_EQ(Centre(4, 4), Cell(6));
    EXPECT_EQ(Centre(6, 2), Cell(24));
    view.SetShowUnits(false);
    EXPECT_EQ(Centre(2, 2), Cell(0));
    EXPECT_EQ(Centre(4, 4), Cell(0));
    EXPECT_EQ(Centre(6, 2), Cell(0));
}

TEST_F(ForcesDrawTest, ObjectivesSourcesAndTheCostMark)
{
    _engine._objectives[1][1]._owner = 1;
    _engine._objectives[2][1]._owner = 0;
    _engine._objectives[3][1]._owner = 2;
    _engine._source[1][3] = 1;
    _engine._source[2][3] = 0;
    _engine.SetCostFlag(4, 5);
    Place("1.2.2.3", 5, 5);
    _engine.SetCostFlag(5, 5);
    ForcesView &view = Open(1);
    EXPECT_EQ(Centre(1, 1), Cell(11));
    EXPECT_EQ(Centre(2, 1), Cell(10));
    EXPECT_EQ(Centre(3, 1), Cell(10));
    EXPECT_EQ(Centre(1, 3), Cell(20));
    EXPECT_EQ(Centre(2, 3), Cell(21));
    EXPECT_EQ(Centre(4, 5), Cell(84));
    EXPECT_EQ(Centre(5, 5), Cell(84)); // over the unit
    view.SetShowObjectives(false);
    view.SetShowSupplySources(false);
    EXPECT_NE(Centre(1, 1)._file, Symbols());
    EXPECT_NE(Centre(1, 3)._file, Symbols());
    // At level 0 cell 84 is a trench: no cost mark there.
    Open(0);
    EXPECT_NE(Centre(4, 5), Cell(84));
}

TEST_F(ForcesDrawTest, AbatisTrenchesAndBreastworksByLevel)
{
    _engine.SetHexFlags(1, 1, HexAbatis);
    _engine.SetHexFlags(3, 4, HexAbatis);
    _engine.SetBreastworks(5, 2, DirectionUp | DirectionDownLeft);
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        ForcesView &view = Open(level);
        EXPECT_EQ(Centre(1, 1), Cell((level == 0 ? 72 : 108) + 2));
        EXPECT_EQ(Centre(3, 4), Cell((level == 0 ? 72 : 108) + 1));
        // Breastworks cells 96 + 0 and 96 + 4 lie at the same place: the last one shows.
        const ProbeHit works = view.Hit(view.HexCentre(5, 2));
        if (level == 0)
            EXPECT_NE(works._file, Symbols());
        else
            EXPECT_EQ(works, Cell(100));
    }
    // Hidden by fog of war and unseen, the works are not drawn.
    _engine.SetFogOfWar(0, true);
    _engine.SetFogOfWar(1, true);
    Open(1);
    EXPECT_NE(Centre(1, 1)._file, Symbols());
    EXPECT_NE(Centre(5, 2)._file, Symbols());
}

TEST_F(ForcesDrawTest, TrenchArtTakesTheNeighbourMask)
{
    // A lone trench takes mask 21. Even columns sit lower: the Down-Right neighbour of (4, 4)
    // is (5, 5), whose Down-Left neighbour is (4, 5).
    _engine.SetHexFlags(1, 1, HexTrench);
    for (HexCoord h : {HexCoord(4, 3), HexCoord(4, 4), HexCoord(4, 5), HexCoord(5, 5)})
        _engine.SetHexFlags(h._x, h._y, HexTrench);
    ForcesView &view = Open(1);
    auto cell_of = [](int mask) {
        return static_cast<int>(std::find(TrenchCells2D.begin(), TrenchCells2D.end(), mask) -
                                TrenchCells2D.begin());
    };
    EXPECT_EQ(Centre(1, 1), (ProbeHit{"Map/2DTrench50.bmp", cell_of(21)}));
    EXPECT_EQ(Centre(4, 3), (ProbeHit{"Map/2DTrench50.bmp", cell_of(8)}));
    EXPECT_EQ(Centre(4, 4), (ProbeHit{"Map/2DTrench50.bmp", cell_of(1 + 4 + 8)}));
    EXPECT_EQ(Centre(4, 5), (ProbeHit{"Map/2DTrench50.bmp", cell_of(1 + 2)}));
    EXPECT_EQ(Centre(5, 5), (ProbeHit{"Map/2DTrench50.bmp", cell_of(16 + 32)}));
    // A mask the art does not know takes its first cell.
    view.DrawTrenchArt2D(view.Dc(), 6, 6, 64);
    EXPECT_EQ(Centre(6, 6), (ProbeHit{"Map/2DTrench50.bmp", 0}));
}

TEST_F(ForcesDrawTest, WithoutTrenchArtTrenchesAreSymbolCells)
{
    ProbeHome bare;
    bare.Enter("forces-bare", {"2DTrench100.bmp"});
    _engine.SetHexFlags(1, 1, HexTrench);
    _engine.SetHexFlags(5, 1, HexTrench);
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        Open(level);
        EXPECT_EQ(Centre(1, 1), Cell((level == 0 ? 84 : 120) + 2));
        EXPECT_EQ(Centre(5, 1), Cell(level == 0 ? 84 : 120));
    }
    _view.reset();
    bare.Leave();
}

TEST_F(ForcesDrawTest, MineLettersOnlyInTheEditorBuild)
{
    _engine.SetHexFlags(2, 2, HexMine);
    _engine.SetHexFlags(4, 4, HexMine);
    _engine.SetTerrain(4, 4, TerrainWater);
    ForcesView &view = Open(1);
    Redraw();
    EXPECT_TRUE(Texts("M").empty());
    EXPECT_TRUE(Texts("T").empty());
    ScenarioEditorBuild = true;
    Redraw();
    const std::vector<XCDrawnText> m = Texts("M");
    const std::vector<XCDrawnText> t = Texts("T");
    ASSERT_EQ(m.size(), 2u);
    ASSERT_EQ(t.size(), 2u);
    const QPoint c = view.HexCentre(2, 2);
    EXPECT_EQ(m[0]._at, c + QPoint(1, 4));
    EXPECT_EQ(m[0]._colour, BlackColour);
    EXPECT_EQ(m[1]._at, c + QPoint(0, 3));
    EXPECT_NE(m[1]._colour, BlackColour);
    EXPECT_EQ(m[1]._alignment, static_cast<unsigned>(TA_CENTER | TA_BASELINE));
    EXPECT_EQ(t[1]._at, view.HexCentre(4, 4) + QPoint(0, 3));
}

TEST_F(ForcesDrawTest, TrenchValuesAreShownWhenAsked)
{
    _engine.SetTrenchValue(3, 3, 2);
    ForcesView &view = Open(1);
    Redraw();
    EXPECT_TRUE(Texts("2").empty());
    view.SetShowTrenchValues(true);
    Redraw();
    const std::vector<XCDrawnText> two = Texts("2");
    ASSERT_EQ(two.size(), 2u);
    const QPoint c = view.HexCentre(3, 3);
    EXPECT_EQ(two[0]._at, c + QPoint(1, 1));
    EXPECT_EQ(two[0]._colour, BlackColour);
    EXPECT_EQ(two[1]._at, c);
    // The surface is left opaque, black on white, for what draws next.
    EXPECT_EQ(view.Dc()->GetTextColor(), BlackColour);
    EXPECT_EQ(view.Dc()->GetBkColor(), WhiteColour);
}

TEST_F(ForcesDrawTest, NoUnitsBeforeABattleIsReady)
{
    Place("1.2.2.3", 2, 2);
    _engine._objectives[4][4]._owner = 0;
    ForcesView &view = Open(1);
    EXPECT_EQ(Centre(2, 2), Cell(24));
    _game_ready = false;
    view.RedrawAll();
    EXPECT_NE(Centre(2, 2)._file, Symbols());
    EXPECT_NE(Centre(4, 4)._file, Symbols());
}

// ---------------------------------------------------------------------------------------------
// Highlights

TEST_F(ForcesDrawTest, EveryHighlightModeMarksItsUnits)
{
    // (2, 2): Union, seen by the enemy; (4, 4): Confederate, in contact.
    Counter &a = Place("1.2.2.3", 2, 2);
    Place("1.3.2.2", 2, 2); // of another brigade: a mixed stack
    Counter &b = Place("2.2", 4, 4);
    _engine._spotted[1][2][2] = 1;
    _engine._spotted[0][4][4] = 2;
    ForcesView &view = Open(1);
    struct Case
    {
        int _mode;
        unsigned _flags;
        bool _a;
        bool _b;
    };
    const Case cases[] = {
        {-1, CounterAttacking, true, true},
        {0, 0, true, false},
        {1, CounterFired, true, true},
        {1, CounterMeleed, false, false},
        {3, CounterRouted, true, true},
        {4, CounterDisrupted, true, true},
        {7, CounterFixed, true, true},
        {8, CounterIsolated, true, true},
        {9, 0, true, false},
        {11, CounterLowAmmo, true, true},
        {11, CounterOutOfAmmo, true, true},
        {11, CounterUncrewed, true, true},
        {13, CounterDetached, true, true},
        {16, CounterAttacking, true, true},
        {-2, CounterAttacking, true, true},
        {16, CounterFired, false, false},
    };
    for (const Case &c : cases) {
        a._flags = c._flags;
        b._flags = c._flags;
        view.ToggleHighlight(c._mode);
        if (view.HighlightMode() != c._mode) view.ToggleHighlight(c._mode);
        SCOPED_TRACE(std::to_string(c._mode) + " flags " + std::to_string(c._flags));
        EXPECT_EQ(view.IsHighlighted(a, 2, 2), c._a);
        EXPECT_EQ(view.IsHighlighted(b, 4, 4), c._b);
    }
    a._flags = 0;
    b._flags = 0;
    // 1 in the melee phase: meleed units.
    _engine.SetPhase(3);
    a.SetFlags(CounterMeleed);
    view.ToggleHighlight(ForcesDraw::FiredUnits);
    EXPECT_TRUE(view.IsHighlighted(a, 2, 2));
    EXPECT_FALSE(view.IsHighlighted(b, 4, 4));
    // 2 moved, 5 wagons, 6 below full strength, 12 tired.
    view.ToggleHighlight(ForcesDraw::MovedUnits);
    a._movement_used = 3;
    EXPECT_TRUE(view.IsHighlighted(a, 2, 2));
    EXPECT_FALSE(view.IsHighlighted(b, 4, 4));
    view.ToggleHighlight(ForcesDraw::SupplyWagons);
    EXPECT_FALSE(view.IsHighlighted(a, 2, 2));
    EXPECT_TRUE(view.IsHighlighted(Counter(Find("4")), 1, 1));
    view.ToggleHighlight(ForcesDraw::NonFullStrengthUnits);
    b._strength = 399;
    EXPECT_FALSE(view.IsHighlighted(a, 2, 2));
    EXPECT_TRUE(view.IsHighlighted(b, 4, 4));
    view.ToggleHighlight(ForcesDraw::HighFatigueUnits);
    a._fatigue = 600;
    b._fatigue = 599;
    EXPECT_TRUE(view.IsHighlighted(a, 2, 2));
    EXPECT_FALSE(view.IsHighlighted(b, 4, 4));
}

TEST_F(ForcesDrawTest, AHiddenSideIsNotMarkedByWhatOnlyItsOwnerKnows)
{
    Counter &unit = Place("2.2", 4, 4);
    Counter &leader = Place("2.1", 4, 4);
    Place("2.3", 4, 4);
    _engine.SetFogOfWar(1, true);
    _engine._spotted[0][4][4] = 1;
    unit._strength = 10;
    unit._fatigue = 900;
    unit._flags = CounterDisrupted | CounterFixed | CounterLowAmmo | CounterDetached;
    leader._flags = CounterDisrupted;
    ForcesView &view = Open(1);
    for (int mode : {6, 7, 9, 11, 12, 13}) {
        view.ToggleHighlight(mode);
        EXPECT_FALSE(view.IsHighlighted(unit, 4, 4)) << mode;
        view.ToggleHighlight(mode);
    }
    view.ToggleHighlight(ForcesDraw::DisruptedUnits);
    EXPECT_TRUE(view.IsHighlighted(unit, 4, 4));
    EXPECT_FALSE(view.IsHighlighted(leader, 4, 4));
    // Uncrewed guns show even so.
    view.ToggleHighlight(ForcesDraw::LowAmmoUnits);
    unit._flags = CounterUncrewed;
    EXPECT_TRUE(view.IsHighlighted(unit, 4, 4));
}

TEST_F(ForcesDrawTest, ToggleHighlightTurnsAModeOnAndOff)
{
    Place("1.2.2.3", 2, 2);
    ForcesView &view = Open(1);
    EXPECT_EQ(view.HighlightMode(), -1);
    view.HighlightOrganization(Find("1.2"));
    EXPECT_EQ(view.HighlightMode(), ForcesDraw::OrganizationUnits);
    view._drawn.clear();
    view.ToggleHighlight(ForcesDraw::RoutedUnits);
    EXPECT_EQ(view.HighlightMode(), ForcesDraw::RoutedUnits);
    EXPECT_EQ(view.HighlightedOrganization(), nullptr);
    EXPECT_EQ(view._drawn.size(), 1u);
    view.ToggleHighlight(ForcesDraw::RoutedUnits);
    EXPECT_EQ(view.HighlightMode(), -1);
    // Organisation: redrawn only for another item.
    view._drawn.clear();
    view.HighlightOrganization(Find("1.2"));
    view.HighlightOrganization(Find("1.2"));
    EXPECT_EQ(view._drawn.size(), 1u);
    EXPECT_TRUE(view.IsHighlighted(At(2, 2, 1), 2, 2));
    view.HighlightOrganization(Find("1.3"));
    EXPECT_FALSE(view.IsHighlighted(At(2, 2, 1), 2, 2));
    view.HighlightOrganization(nullptr);
    EXPECT_EQ(view.HighlightMode(), -1);
    // Battery range: cleared only while it is on; the plain clear does not redraw.
    view.HighlightBatteryRange(3, 1, 1, DirectionDown);
    EXPECT_EQ(view.HighlightMode(), ForcesDraw::BatteryRange);
    view.ToggleHighlight(ForcesDraw::RoutedUnits);
    view._drawn.clear();
    view.ClearBatteryHighlight();
    EXPECT_EQ(view.HighlightMode(), ForcesDraw::RoutedUnits);
    EXPECT_TRUE(view._drawn.empty());
    view.ClearHighlight();
    EXPECT_EQ(view.HighlightMode(), -1);
    EXPECT_TRUE(view._drawn.empty());
}

TEST_F(ForcesDrawTest, ThePhaseRefreshRedrawsOnlyForModesThatFollowThePhase)
{
    ForcesView &view = Open(1);
    for (int mode = -1; mode <= 15; ++mode) {
        view.ClearHighlight();
        if (mode >= 0) view.ToggleHighlight(mode);
        view._drawn.clear();
        view.RefreshPhaseHighlight();
        const bool follows =
            (mode >= 0 && mode <= 4) || (mode >= 7 && mode <= 9) || (mode >= 11 && mode <= 13);
        EXPECT_EQ(view._drawn.size(), follows ? 1u : 0u) << mode;
    }
    view.ClearHighlight();
    view.ToggleAIOrders();
    view._drawn.clear();
    view.RefreshPhaseHighlight();
    EXPECT_EQ(view._drawn.size(), 1u);
}

TEST_F(ForcesDrawTest, BatteryRangeMarksSeenEnemiesInRangeAndArc)
{
    // The battery at (2, 4) faces Down-Right; the enemy units lie around it.
    Place("2.2", 4, 5);     // 2 hexes Down-Right: in range and arc
    Place("2.3", 2, 1);     // straight up: behind the arc
    Place("2.4", 6, 7);     // in the arc, 4 hexes away
    Place("1.2.2.3", 3, 5); // own side
    for (int x : {4, 2, 6})
        for (int y : {5, 1, 7})
            _engine._spotted[0][x][y] = 1;
    _engine._spotted[1][3][5] = 1;
    ForcesView &view = Open(1);
    view.HighlightBatteryRange(3, 2, 4, DirectionDownRight);
    EXPECT_TRUE(view.IsHighlighted(At(4, 5, 1), 4, 5));
    EXPECT_FALSE(view.IsHighlighted(At(2, 1, 1), 2, 1));
    EXPECT_FALSE(view.IsHighlighted(At(6, 7, 1), 6, 7));
    EXPECT_FALSE(view.IsHighlighted(At(3, 5, 1), 3, 5));
    // Unseen, or in contact rather than seen: not marked.
    _engine._spotted[0][4][5] = 2;
    EXPECT_FALSE(view.IsHighlighted(At(4, 5, 1), 4, 5));
}

TEST_F(ForcesDrawTest, CommandedUnitsFollowTheDeepestCommanderAndExclusion)
{
    ForcesView &view = Open(1);
    auto list = [this](std::initializer_list<const char *> paths) {
        List<Item *> items;
        for (const char *p : paths)
            items.Append(Find(p));
        return items;
    };
    struct Case
    {
        std::initializer_list<const char *> _commanders;
        std::initializer_list<const char *> _excluded;
        const char *_formation;
        bool _commanded;
    };
    const Case cases[] = {
        {{"1"}, {}, "1.2.2", true},
        {{"1.3"}, {}, "1.2.2", false},
        {{}, {}, "1.2.2", false},
        {{"1"}, {"1.2"}, "1.2.2", false},       // excluded below the commander
        {{"1.2", "1"}, {"1.2"}, "1.2.2", true}, // commanded again within the exclusion
        {{"1"}, {"1.2"}, "1.3.2", true},
        {{"1", "1.2.2"}, {"1.2"}, "1.2.2", true},
        {{"1.2.2", "1"}, {"1.2"}, "1.2.2", true}, // the order of the list does not matter
        {{"1"}, {"1.2", "1.2.2"}, "1.2.2", false},
    };
    for (const Case &c : cases) {
        view.HighlightCommanded(list(c._commanders), list(c._excluded));
        EXPECT_EQ(view.IsCommanded(Find(c._formation)), c._commanded)
            << c._formation << " with " << c._commanders.size() << " commanders";
    }
    EXPECT_EQ(view.HighlightMode(), ForcesDraw::CommandedUnits);
    // Mode 15 tests a counter's formation.
    view.HighlightCommanded(list({"1.2.3"}), list({}));
    EXPECT_TRUE(view.IsHighlighted(Counter(Find("1.2.3.2")), 0, 0));
    EXPECT_FALSE(view.IsHighlighted(Counter(Find("1.2.2.3")), 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST_F(ForcesDrawTest, StrengthTexts)
{
    // The shipped rules: the sight range of a hidden hex's neighbours.
    std::ifstream pdt("Data/harrow.pdt");
    ASSERT_TRUE(_engine._pdata.Read(pdt));
    // (0, 0) open: 450 + 380 men and a battery of 6 guns; (4, 4) Confederate, limbered guns.
    Place("1.2.2.3", 0, 0);
    Place("1.2.3.2", 0, 0);
    Place("1.2.2.4", 0, 0);
    Place("1.3.2.2", 7, 0); // men only
    Counter &cavalry = Place("2.2", 4, 4);
    Place("2.4", 4, 4, DirectionUp, CounterColumn);
    Place("2.1", 4, 4);
    ForcesView &view = Open(1);
    EXPECT_EQ(view.StrengthText(0, 0), "830 / 6");
    EXPECT_EQ(view.StrengthText(4, 4), "400 / 4");
    EXPECT_EQ(view.StrengthText(7, 0), "500");
    EXPECT_EQ(view.StrengthText(6, 6), "");
    // Hidden, seen by the enemy but with no enemy near enough to count its men.
    _engine.SetFogOfWar(1, true);
    _engine._spotted[0][4][4] = 1;
    struct Case
    {
        int _men;
        bool _extreme;
        int _terrain;
        const char *_text;
    };
    const Case cases[] = {
        {1234, false, TerrainClear, "1XXX / 0"}, {1234, true, TerrainForest, "XXXX / X"},
        {9, true, TerrainForest, "X / X"},       {55, false, TerrainClear, "5X / 0"},
        {55, true, TerrainForest, "XX / X"},     {555, true, TerrainForest, "XXX / X"},
        {555, false, TerrainForest, "5XX / 0"},  {555, true, TerrainClear, "5XX / X"},
    };
    for (const Case &c : cases) {
        cavalry._strength = c._men;
        _engine._options = c._extreme ? OptionExtremeFogOfWar : 0;
        _engine.SetTerrain(4, 4, c._terrain);
        EXPECT_EQ(view.StrengthText(4, 4), c._text) << c._men << " " << c._extreme;
    }
    // Unlimbered guns count; with one more battery limbered the count takes a plus.
    _engine._options = 0;
    At(4, 4, 2).ClearFlags(CounterColumn);
    EXPECT_EQ(view.StrengthText(4, 4), "5XX / 4");
    Place("2.4", 4, 4, DirectionUp, CounterColumn);
    EXPECT_EQ(view.StrengthText(4, 4), "5XX / 4+");
    // In Clear and seen, Extreme Fog of War leaves the numbers; a trench hides them.
    _engine._options = OptionExtremeFogOfWar;
    EXPECT_EQ(view.StrengthText(4, 4), "5XX / 4+");
    _engine.SetHexFlags(4, 4, HexTrench);
    EXPECT_EQ(view.StrengthText(4, 4), "XXX / X");
    // Unless a spotter stands close by.
    Place("1.3.2.2", 4, 6);
    EXPECT_EQ(view.StrengthText(4, 4), "5XX / 4+");
}

TEST_F(ForcesDrawTest, StrengthLabelsAreHaloedBelowTheCentre)
{
    Place("1.2.2.3", 3, 3);
    ForcesView &view = Open(1);
    view.SetShowStrength(true);
    Redraw();
    const std::vector<XCDrawnText> label = Texts("450");
    ASSERT_EQ(label.size(), 5u);
    const QPoint c = view.HexCentre(3, 3);
    const std::array<QPoint, 5> at = {QPoint(1, 4), QPoint(-1, 2), QPoint(1, 2), QPoint(-1, 4),
                                      QPoint(0, 3)};
    for (std::size_t i = 0; i < label.size(); ++i) {
        EXPECT_EQ(label[i]._at, c + at[i]) << i;
        EXPECT_EQ(label[i]._colour == BlackColour, i == 4) << i;
        EXPECT_EQ(label[i]._alignment, static_cast<unsigned>(TA_CENTER | TA_BASELINE));
    }
}

TEST_F(ForcesDrawTest, CombatModifierTexts)
{
    _engine._pdata._terrain_combat.fill(0);
    _engine._pdata._terrain_combat[TerrainForest] = -25;
    _engine.SetTerrain(2, 2, TerrainForest);
    ForcesView &view = Open(1);
    view.SetShowModifiers(true);
    Redraw();
    const std::vector<XCDrawnText> m = Texts("-25%");
    ASSERT_EQ(m.size(), 2u);
    const QPoint c = view.HexCentre(2, 2);
    EXPECT_EQ(m[0]._at, c + QPoint(1, 4));
    EXPECT_EQ(m[0]._colour, BlackColour);
    EXPECT_EQ(m[1]._at, c + QPoint(0, 3));
    EXPECT_EQ(_texts.size(), 2u); // Clear has no modifier
}

// ---------------------------------------------------------------------------------------------
// Colours and letters

TEST(FormationColor, HandWorkedNames)
{
    struct Case
    {
        const char *_name;
        int _red;
        int _green;
        int _blue;
    };
    // "AB": h = (65 + 36 * 66) ^ (66 + 0) = 2441 ^ 66 = 2507; blue 2507 % 6 = 5, green 417 % 6
    // = 3, red 69 % 6 = 3. "A": h = 65: 5, 10 % 6 = 4, 1. "": 0, 0, 0, raised to 1, 1, 1.
    // "\xC9": c = -55, h = -55: blue -1, green -9 % 6 = -3, red -1 % 6 = -1; sum -5 <= 3, so
    // 0, -2, 0, times 51 modulo 256: 0, 154, 0. "a": h = 97: 1, 16 % 6 = 4, 2.
    // "\x01\x01": h = (1 + 36) ^ 1 = 36: 0, 0, 1, sum 1, raised to 1, 1, 2.
    const Case cases[] = {
        {"AB", 153, 153, 255}, {"A", 51, 204, 255}, {"", 51, 51, 51},
        {"\xC9", 0, 154, 0},   {"a", 102, 204, 51}, {"\x01\x01", 102, 51, 51},
    };
    for (const Case &c : cases) {
        const Colour colour = ForcesDraw::FormationColor(c._name);
        EXPECT_EQ(RedOf(colour), c._red) << c._name;
        EXPECT_EQ(GreenOf(colour), c._green) << c._name;
        EXPECT_EQ(BlueOf(colour), c._blue) << c._name;
    }
}

TEST_F(ForcesDrawTest, ColourBarsByLevelAndNoneForAHiddenSide)
{
    // Each level's bar in the counter rectangle at (0, 0), hand-worked from the shifts.
    const std::array<XCRect, 3> bars = {{
        {9, 11, 10, 22}, // 32: x 0 + 10 + 0, width 16 - 2 - 15 = -1; y -1 + 10 + 2, height 11
        {2, 7, 4, 29},   // 32: x 10 - 6 = 4, width -2; y 7, height 22
        {4, 14, 8, 58},  // 64: x 21 - 13 = 8, width -4; y 14, height 44
    }};
    Place("1.2.2.3", 3, 3);
    Place("1.2.3.2", 3, 3);
    for (int level : {0, 1, 2}) {
        ForcesView &view = Open(level);
        const int size = level == 2 ? 64 : 32;
        EXPECT_EQ(view.ColorBar({0, 0, size, size}), bars[static_cast<std::size_t>(level)])
            << level;
    }
    // At the oblique levels the bar fills a base's rectangle: 48 x 30 at level 3 gives x = 16 -
    // 3 = 13, width 22, y = -1 + 10 = 9, height 13; 96 x 60 at 4: x 32 - 5 = 27, width 46, y 19,
    // height 28.
    Open(3);
    EXPECT_EQ(_view->ColorBar({0, 0, 48, 30}), (XCRect{13, 9, 35, 22}));
    Open(4);
    EXPECT_EQ(_view->ColorBar({0, 0, 96, 60}), (XCRect{27, 19, 73, 47}));
    // Drawn in the formation's colour, outlined in yellow when asked, and only while colours
    // are on and the side is not hidden.
    ForcesView &view = Open(2);
    const Counter &unit = At(3, 3, 1);
    const XCRect rect{100, 100, 164, 164};
    const XCRect bar = view.ColorBar(rect);
    const Colour colour = ForcesDraw::FormationColor("Iron Brigade");
    auto drawn = [&](bool outline) {
        view.Dc()->FillSolidRect({90, 90, 180, 180}, Rgb(1, 2, 3));
        view.DrawColors(view.Dc(), unit, HexCoord(3, 3), rect, outline);
    };
    drawn(false);
    EXPECT_EQ(FromPixel(view.At(bar._left + 1, bar._top + 5)), Rgb(1, 2, 3));
    view.SetColors(true);
    drawn(false);
    EXPECT_EQ(FromPixel(view.At(bar._left + 1, bar._top + 5)), colour);
    EXPECT_EQ(FromPixel(view.At(bar._left - 2, bar._top + 5)), Rgb(1, 2, 3));
    drawn(true);
    EXPECT_EQ(FromPixel(view.At(bar._left - 1, bar._top + 5)), Rgb(255, 255, 0));
    _engine.SetFogOfWar(0, true);
    drawn(false);
    EXPECT_EQ(FromPixel(view.At(bar._left + 1, bar._top + 5)), Rgb(1, 2, 3));
}

TEST_F(ForcesDrawTest, ColourBarsAreLoggedFromLevelFour)
{
    Place("1.2.2.3", 3, 3);
    Place("1.2.3.2", 3, 3);
    ForcesView &view = Open(1);
    view.SetColors(true);
    const int saved = _loglevel;
    _loglevel = 4;
    view.RedrawAll();
    _loglevel = saved;
    std::ifstream log("Logs/engine.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("in ForcesDraw::DrawColors(), hex 3,3, zoom 1, left "),
              std::string::npos);
}

TEST_F(ForcesDrawTest, LeaderLettersStandByTheDepthOfTheStack)
{
    // Commanders: Gen. Rook commands the corps (C), Col. Cedar the brigade (B); Maj. Spare none.
    Place("1.1", 1, 1);
    Place("1.2.2.3", 3, 3);
    Place("1.2.2.1", 3, 3);
    Place("1.2.2.2", 5, 5);
    Place("2.1", 6, 2);
    Place("2.2", 6, 2);
    Place("2.3", 6, 2);
    const std::array<std::array<QPoint, 4>, 3> offsets = {{
        {QPoint(0, 4), QPoint(1, 3), QPoint(2, 2), QPoint(2, 2)},
        {QPoint(0, -2), QPoint(1, -3), QPoint(1, -4), QPoint(3, -4)},
        {QPoint(0, -1), QPoint(2, -3), QPoint(3, -4), QPoint(4, -4)},
    }};
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        ForcesView &view = Open(level);
        for (int depth = 0; depth < 4; ++depth)
            EXPECT_EQ(view.LeaderLetterOffset(depth), offsets[level][depth]);
        EXPECT_EQ(view.LeaderLetterOffset(9), offsets[level][3]);
        EXPECT_EQ(view.LeaderLetterOffset(-1), offsets[level][0]);
        view.SetUnitSymbols(true);
        EXPECT_EQ(view.LeaderLetterOffset(1).x(), offsets[level][1].x() - 7 * level);
        view.SetUnitSymbols(false);
        view.SetLeadersOnTop(true);
        Redraw();
        // The corps commander alone: depth 0. With one unit under the brigade commander: 1 with
        // leaders on top. Maj. Spare commands nothing: no letter.
        const std::vector<XCDrawnText> c = Texts("C");
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0]._at, view.HexCentre(1, 1) + offsets[level][0]);
        EXPECT_EQ(c[0]._colour & 0xFFFFFF, WhiteColour);
        EXPECT_EQ(c[0]._alignment,
                  static_cast<unsigned>(level == 0 ? TA_CENTER | TA_BASELINE : TA_LEFT | TA_TOP));
        const std::vector<XCDrawnText> b = Texts("B");
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(b[0]._at, view.HexCentre(3, 3) + offsets[level][1]);
        // A Confederate hex's letter is black; two units under the leader.
        EXPECT_EQ(b[1]._at, view.HexCentre(6, 2) + offsets[level][2]);
        EXPECT_EQ(b[1]._colour, BlackColour);
        // The leader symbol under the letter at levels 1 and 2 only.
        const ProbeHit symbol = view.Hit(view.HexCentre(1, 1) + QPoint(-8, 8));
        if (level == 0)
            EXPECT_EQ(symbol, Cell(15));
        else
            EXPECT_EQ(symbol, Cell(70));
        EXPECT_EQ(view.Hit(view.HexCentre(5, 5)), Cell(70));
        // Hidden by fog of war: the symbol, no letter.
        _engine.SetFogOfWar(1, true);
        _engine._spotted[0][6][2] = 1;
        Redraw();
        EXPECT_EQ(Texts("B").size(), 1u);
        _engine.SetFogOfWar(1, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Overview and arrows

TEST_F(ForcesDrawTest, OverviewMarksUnitsAndObjectives)
{
    Place("1.2.2.3", 2, 2);
    Place("2.2", 5, 5);
    _engine._objectives[6][1]._owner = 0;
    ForcesView &view = Open(1);
    XCDeviceBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(160, 160, false));
    XCMemoryDC dc;
    dc.SelectObject(&bitmap);
    view.RenderOverview(&dc, 160, 160);
    EXPECT_TRUE(dc.Brush()._hollow);
    auto at = [&](int column, int row) {
        const int x = 160 * view.HexCentreX(column, row) / view.MapPixelWidth();
        const int y = 160 * view.HexCentreY(column, row) / view.MapPixelHeight();
        return FromPixel(bitmap.Image().pixel(x, y));
    };
    // 160 / 8 + 1 = 21 pixels: outlined and filled in the side's colour.
    EXPECT_EQ(at(2, 2), Rgb(0, 0, 255));
    EXPECT_EQ(at(5, 5), Rgb(255, 0, 0));
    EXPECT_EQ(at(6, 1), Rgb(255, 255, 0));
    view.SetShowObjectives(false);
    view.RenderOverview(&dc, 160, 160);
    EXPECT_NE(at(6, 1), Rgb(255, 255, 0));
    dc.RestoreBitmap();
}

TEST_F(ForcesDrawTest, AWideMapsOverviewMarksAreSixPixelSquares)
{
    _engine.Resize(600, 8);
    _engine.AllocateGrids();
    Place("1.2.2.3", 300, 4);
    ForcesView &view = Open(1, 400, 300);
    XCDeviceBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(300, 100, false));
    XCMemoryDC dc;
    dc.SelectObject(&bitmap);
    dc.FillSolidRect({0, 0, 300, 100}, Rgb(9, 9, 9));
    view.RenderOverview(&dc, 300, 100);
    const int x = 300 * view.HexCentreX(300, 4) / view.MapPixelWidth();
    const int y = 100 * view.HexCentreY(300, 4) / view.MapPixelHeight();
    int w = 0;
    int h = 0;
    for (int i = x - 10; i < x + 10; ++i)
        w += FromPixel(bitmap.Image().pixel(i, y)) == Rgb(0, 0, 255) ? 1 : 0;
    for (int j = y - 10; j < y + 10; ++j)
        h += FromPixel(bitmap.Image().pixel(x, j)) == Rgb(0, 0, 255) ? 1 : 0;
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 6);
    dc.RestoreBitmap();
}

TEST_F(ForcesDrawTest, OrderArrowsBySizeOfFormation)
{
    ForcesView &view = Open(1);
    struct Case
    {
        const char *_path;
        int _rows;
    };
    const Case cases[] = {{"1", 3}, {"1.2", 3}, {"1.2.2", 2}, {"1.2.2.3", 1}, {"1.1", 1}};
    const XCPen pen{PS_SOLID, 1, Rgb(0, 0, 255)};
    for (const Case &c : cases) {
        view.RedrawAll();
        view.DrawOrderArrow(view.Dc(), pen, Find(c._path), HexCoord(0, 3), HexCoord(6, 3));
        // A horizontal arrow along row 3: the shaft's lower edge half the width below.
        const QPoint from = view.HexCentre(0, 3);
        const int half = c._rows * view.RowHeight() / 2;
        EXPECT_EQ(FromPixel(view.At(from.x() + 20, from.y() + half)), Rgb(0, 0, 255)) << c._path;
        EXPECT_NE(FromPixel(view.At(from.x() + 20, from.y() + half + 2)), Rgb(0, 0, 255));
    }
    // At the oblique levels the arrow lies flat: its shaft half as wide on the surface.
    Open(3, 1000, 800);
    _view->RedrawAll();
    _view->DrawOrderArrow(_view->Dc(), pen, Find("1.2.2"), HexCoord(0, 3), HexCoord(6, 3));
    const QPoint start = _view->HexCentre(0, 3);
    const int brigade_half = 2 * _view->RowHeight() / 2;
    EXPECT_EQ(FromPixel(_view->At(start.x() + 20, start.y() + brigade_half / 2)), Rgb(0, 0, 255));
    EXPECT_NE(FromPixel(_view->At(start.x() + 20, start.y() + brigade_half)), Rgb(0, 0, 255));
    // Nothing for a missing item or a coordinate of -1.
    for (auto [item, from, to] : {std::tuple<Item *, HexCoord, HexCoord>{nullptr, {1, 2}, {5, 2}},
                                  {Find("1"), {-1, 2}, {5, 2}},
                                  {Find("1"), {1, 2}, {5, -1}}}) {
        _view->RedrawAll();
        const QImage before = _view->Client();
        _view->DrawOrderArrow(_view->Dc(), pen, item, from, to);
        EXPECT_EQ(_view->Client(), before);
    }
}

// ---------------------------------------------------------------------------------------------
// Toggles and start-up

TEST_F(ForcesDrawTest, TogglesStartAtTheirDefaultsAndRedraw)
{
    ForcesView &view = Open(1);
    EXPECT_TRUE(view.ShowUnits());
    EXPECT_TRUE(view.ShowObjectives());
    EXPECT_TRUE(view.Bases());
    EXPECT_FALSE(view.Colors());
    EXPECT_TRUE(view.Carnage());
    EXPECT_FALSE(view.LeadersOnTop());
    EXPECT_FALSE(view.ShowAIOrders());
    EXPECT_TRUE(view.ShowSupplySources());
    EXPECT_FALSE(view.ShowTrenchValues());
    using Setter = void (ForcesDraw::*)(bool);
    for (Setter set :
         {&ForcesDraw::SetShowUnits, &ForcesDraw::SetShowObjectives, &ForcesDraw::SetBases,
          &ForcesDraw::SetColors, &ForcesDraw::SetCarnage, &ForcesDraw::SetLeadersOnTop,
          &ForcesDraw::SetShowSupplySources, &ForcesDraw::SetShowTrenchValues}) {
        view._drawn.clear();
        (view.*set)(true);
        EXPECT_EQ(view._drawn.size(), 1u);
    }
    view._drawn.clear();
    view.ToggleAIOrders();
    EXPECT_TRUE(view.ShowAIOrders());
    EXPECT_EQ(view._drawn.size(), 1u);
    // The class-wide settings are the lower layers' own values, and redraw as the others do.
    view._drawn.clear();
    view.SetHighlight(true);
    EXPECT_TRUE(ForcesDraw::Highlight());
    EXPECT_EQ(view._drawn.size(), 1u);
    view._drawn.clear();
    view.SetUnitSymbols(true);
    EXPECT_TRUE(MapCopy::UnitSymbols());
    EXPECT_EQ(view._drawn.size(), 1u);
}

TEST_F(ForcesDrawTest, StartupForgetsTheOrganisationAndTakesTheMapFile)
{
    _engine._map_file = "harrow.map";
    _engine._alt_art = true;
    ForcesView &view = Open(1);
    EXPECT_TRUE(view.UseAltArt());
    EXPECT_EQ(view.MapFileName(), "harrow.map");
    view.ToggleHighlight(ForcesDraw::RoutedUnits);
    view.Startup();
    EXPECT_EQ(view.HighlightMode(), ForcesDraw::RoutedUnits);
    view.HighlightOrganization(Find("1"));
    view.Startup();
    EXPECT_EQ(view.HighlightMode(), -1);
    EXPECT_EQ(view.HighlightedOrganization(), nullptr);
}

} // namespace
