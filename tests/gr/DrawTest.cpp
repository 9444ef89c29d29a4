// The final layer of the map view: switching the range overlays, which hexes each overlay marks
// in each style, when the visible hexes are shown at all, the engine's marks, the trail marks,
// the computer opponent's order arrows, the fire line's redraw and the whole-view redraws of the
// visible-hexes mode. Drawn with the probe art on the small battle of the rules tests; a picture
// expected is drawn from the lower layers and the view's own mark and outline drawings.

#include "gr/Draw.h"

#include "tests/gr/ForcesKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The view, with the current-hex outline reachable for the pictures expected.
class DrawView : public LayerView<Draw>
{
public:
    using LayerView<Draw>::LayerView;
    using MapDraw::DrawCurrentOutline;
    void SetBlinkPhase(bool on) { _blink_phase = on; }
    bool Blinking() const { return _blink_phase; }
    bool Selected(int position) const { return IsSelected(position); }
};

// The engine's local-control flag has no setter in the engine yet: the multi-player layer,
// which answers the question, writes it.
struct LocalControlFlag : Phase
{
    static void Set(Phase &phase, int flag) { phase.*(&LocalControlFlag::_spare) = flag; }
};

// How a hex is expected to be marked.
enum class Marked { None, Shade, Outline };

constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Yellow = 0xFFFFFF00;

class DrawTest : public ForcesWorld<DrawView>
{
protected:
    void SetUp() override
    {
        ForcesWorld<DrawView>::SetUp();
        // Daylight, twenty hexes of sight, and forests that block it.
        _engine.SetElevationScale(0, 10, 0);
        _engine._pdata._terrain_height[TerrainForest] = 40;
        _engine._pdata._man_height = 6;
        _engine._pdata._max_visibility = 20;
        _engine._pdata._dawn_hour = 5;
        _engine._pdata._twilight_hours = 1;
        _engine._pdata._night_hour = 20;
        _engine.GetDate()._hour = 12;
        _engine.GetDate()._minute = 0;
    }
    void TearDown() override
    {
        ForcesWorld<DrawView>::TearDown();
        _hex_highlight_type = 0;
        _in_replay = false;
    }

    DrawView &OpenAt(int level)
    {
        DrawView &view = Open(level);
        view._drawn.clear();
        return view;
    }

    XCRect WholeClient() const
    {
        const int ox = _view->ViewOriginX();
        const int oy = _view->ViewOriginY();
        return {ox, oy, ox + _view->ClientSize().width(), oy + _view->ClientSize().height()};
    }
    int FullRedraws() const
    {
        int n = 0;
        for (const XCRect &r : _view->_drawn)
            if (r == WholeClient()) ++n;
        return n;
    }

    // The view as drawn now, against the same view drawn without an overlay and then marked as
    // expected hex by hex (back to front), the current outline drawn over the marks where the
    // view draws it last: at the flat levels always, at the oblique ones when asked.
    std::string AgainstExpected(const std::function<Marked(int, int)> &expected,
                                bool outline_again_3d)
    {
        DrawView &view = *_view;
        view.RedrawAll();
        const QImage got = view.Client();
        view.ClearRangeHighlight();
        view.RedrawAll();
        XCDC *dc = view.Dc();
        dc->SetViewportOrg(-view.ViewOriginX(), -view.ViewOriginY());
        for (int row = 0; row < _engine.Height(); ++row)
            for (int parity : {1, 0})
                for (int column = parity; column < _engine.Width(); column += 2) {
                    const Marked m = expected(column, row);
                    if (m == Marked::Shade) view.DrawHighlightMark(dc, column, row);
                    if (m == Marked::Outline) view.DrawHighlightOutline(dc, column, row);
                }
        const bool blink = view.Blinking();
        if (!view.Is3D() || outline_again_3d) {
            if (blink) view.DrawCurrentOutline(dc);
        }
        dc->SetViewportOrg(0, 0);
        return Difference(got, view.Client());
    }

    // Marked by the style for a hex in or out of an overlay.
    static Marked ByStyle(int style, bool in)
    {
        if (style == Draw::HexShading) return in ? Marked::None : Marked::Shade;
        if (style == Draw::HexOutline) return in ? Marked::Outline : Marked::None;
        return Marked::None;
    }

    static List<HexCoord> Hexes(std::initializer_list<HexCoord> hexes)
    {
        List<HexCoord> list;
        for (const HexCoord &h : hexes)
            list.Append(h);
        return list;
    }
    static bool Holds(std::initializer_list<HexCoord> hexes, int column, int row)
    {
        for (const HexCoord &h : hexes)
            if (h._x == column && h._y == row) return true;
        return false;
    }

    ProbeHit Centre(int column, int row) const { return _view->Hit(_view->HexCentre(column, row)); }
};

// ---------------------------------------------------------------------------------------------
// Switching the overlays

TEST_F(DrawTest, ToggleRangeHighlightAsATable)
{
    struct Case
    {
        int _on;       // the overlay shown before
        int _kind;     // the menu entry chosen
        int _now;      // the overlay shown after
        bool _redrawn; // the whole view at once
        bool _emptied; // the list (or the command hex) of the kind chosen forgotten
    };
    const Case cases[] = {
        {Draw::RangeFire, Draw::RangeFire, Draw::RangeNone, true, false},
        {Draw::RangeVisibleHexes, Draw::RangeFire, Draw::RangeFire, false, true},
        {Draw::RangeNone, Draw::RangeFire, Draw::RangeFire, false, true},
        {Draw::RangeFire, Draw::RangeReachable, Draw::RangeReachable, false, true},
        {Draw::RangeReachable, Draw::RangeReachable, Draw::RangeNone, true, false},
        {Draw::RangeFire, Draw::RangeCommand, Draw::RangeCommand, false, true},
        {Draw::RangeCommand, Draw::RangeCommand, Draw::RangeNone, true, false},
        {Draw::RangeNone, Draw::RangeVisibleHexes, Draw::RangeVisibleHexes, true, false},
        {Draw::RangeVisibleHexes, Draw::RangeVisibleHexes, Draw::RangeNone, true, false},
        {Draw::RangeCommand, Draw::RangeVisibleHexes, Draw::RangeVisibleHexes, true, false},
    };
    Place("1.2.1", 3, 3);
    DrawView &view = OpenAt(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c._on) + " then " + std::to_string(c._kind));
        view.ClearRangeHighlight();
        if (c._on != Draw::RangeNone) view.ToggleRangeHighlight(c._on);
        view.SetReachableHexes(Hexes({{2, 2}, {3, 3}}));
        view.SetFireRange(Hexes({{4, 4}}));
        view.SetCommandRange(At(3, 3, 1), 3, 3);
        view._drawn.clear();
        view.ToggleRangeHighlight(c._kind);
        EXPECT_EQ(view.RangeHighlight(), c._now);
        EXPECT_EQ(FullRedraws(), c._redrawn ? 1 : 0);
        EXPECT_EQ(view._drawn.size(), c._redrawn ? 1U : 0U);
        const bool fire_gone = view.FireRangeHexes().Count() == 0;
        const bool reach_gone = view.ReachableHexes().Count() == 0;
        const bool hex_gone = view.CommandRangeHex().IsNone();
        EXPECT_EQ(fire_gone, c._emptied && c._kind == Draw::RangeFire);
        EXPECT_EQ(reach_gone, c._emptied && c._kind == Draw::RangeReachable);
        EXPECT_EQ(hex_gone, c._emptied && c._kind == Draw::RangeCommand);
    }
    // The data arriving redraws the whole view.
    view._drawn.clear();
    view.SetFireRange(Hexes({{5, 5}}));
    EXPECT_EQ(FullRedraws(), 1);
    view._drawn.clear();
    view.SetReachableHexes(Hexes({{5, 5}}));
    EXPECT_EQ(FullRedraws(), 1);
    view._drawn.clear();
    view.SetCommandRange(At(3, 3, 1), 3, 3);
    EXPECT_EQ(FullRedraws(), 1);
    // Clearing changes nothing on the screen.
    view._drawn.clear();
    view.ClearRangeHighlight();
    EXPECT_EQ(view.RangeHighlight(), Draw::RangeNone);
    EXPECT_TRUE(view._drawn.empty());
}

TEST_F(DrawTest, StartupForgetsOnlyTheCommandHex)
{
    Place("1.2.1", 3, 3);
    DrawView &view = OpenAt(1);
    view.ToggleRangeHighlight(Draw::RangeFire);
    view.SetFireRange(Hexes({{4, 4}}));
    view.SetCommandRange(At(3, 3, 1), 3, 3);
    view.Startup();
    EXPECT_TRUE(view.CommandRangeHex().IsNone());
    EXPECT_EQ(view.RangeHighlight(), Draw::RangeFire);
    EXPECT_TRUE(view.IsInFireRange(4, 4));
    EXPECT_FALSE(view.IsInFireRange(5, 5));
}

// ---------------------------------------------------------------------------------------------
// What each overlay marks

TEST_F(DrawTest, ReachableHexesByStyle)
{
    const auto reach = {HexCoord(3, 3), HexCoord(4, 3), HexCoord(3, 4), HexCoord(6, 1)};
    for (int level : {1, 3}) {
        DrawView &view = OpenAt(level);
        for (int style : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(level) + " style " + std::to_string(style));
            _hex_highlight_type = style;
            view.ToggleRangeHighlight(Draw::RangeReachable);
            view.SetReachableHexes(Hexes(reach));
            EXPECT_EQ(AgainstExpected(
                          [&](int c, int r) { return ByStyle(style, Holds(reach, c, r)); }, false),
                      "");
            // An empty list: every hex is reachable.
            view.ToggleRangeHighlight(Draw::RangeReachable);
            view.SetReachableHexes(List<HexCoord>());
            EXPECT_EQ(AgainstExpected([&](int, int) { return ByStyle(style, true); }, false), "");
        }
    }
}

TEST_F(DrawTest, FireRangeMarksTheHexesOutsideWhateverTheStyleWithTheCurrentHexAmongThem)
{
    const auto range = {HexCoord(3, 3), HexCoord(4, 3), HexCoord(2, 3)};
    for (int level : {0, 1, 4}) {
        DrawView &view = OpenAt(level);
        view.SetCurrentHex(3, 3);
        for (int style : {0, 1, 7}) {
            SCOPED_TRACE(std::to_string(level) + " style " + std::to_string(style));
            _hex_highlight_type = style;
            view.ToggleRangeHighlight(Draw::RangeFire);
            view.SetFireRange(Hexes(range));
            EXPECT_FALSE(view.IsInFireRange(3, 3));
            EXPECT_EQ(AgainstExpected(
                          [&](int c, int r) {
                              const bool in = Holds(range, c, r) && !(c == 3 && r == 3);
                              return in ? Marked::None : Marked::Shade;
                          },
                          false),
                      "");
            // An empty list holds every hex, the current one too.
            view.ToggleRangeHighlight(Draw::RangeFire);
            view.SetFireRange(List<HexCoord>());
            EXPECT_TRUE(view.IsInFireRange(3, 3));
            EXPECT_EQ(AgainstExpected([](int, int) { return Marked::None; }, false), "");
        }
    }
}

TEST_F(DrawTest, CommandRangeByDistanceWithTheCurrentOutlineOnTopAtTheObliqueLevels)
{
    // Gen. Ash commands a division; Maj. Spare commands nothing: distance 0.
    _engine._pdata._command_distance = {{{6, 6}, {4, 4}, {3, 3}, {2, 2}}};
    Place("1.2.1", 3, 3);
    Place("1.2.2.2", 5, 5);
    const int distance = _engine.CommandRange(At(3, 3, 1), false);
    ASSERT_GT(distance, 0);
    ASSERT_LT(distance, 5);
    ASSERT_EQ(_engine.CommandRange(At(5, 5, 1), false), 0);
    for (int level : {1, 3}) {
        DrawView &view = OpenAt(level);
        view.SetCurrentHex(2, 5);
        view.SetBlinkPhase(true);
        for (int style : {0, 1}) {
            SCOPED_TRACE(std::to_string(level) + " style " + std::to_string(style));
            _hex_highlight_type = style;
            view.ToggleRangeHighlight(Draw::RangeCommand);
            view.SetCommandRange(At(3, 3, 1), 3, 3);
            EXPECT_EQ(AgainstExpected(
                          [&](int c, int r) {
                              return ByStyle(style, HexDistance(3, 3, c, r) <= distance);
                          },
                          true),
                      "");
            // No command distance: every hex is in.
            view.ToggleRangeHighlight(Draw::RangeCommand);
            view.SetCommandRange(At(5, 5, 1), 5, 5);
            EXPECT_EQ(AgainstExpected([&](int, int) { return ByStyle(style, true); }, true), "");
            // No leader stored: nothing at all, and no outline drawn again.
            view.ToggleRangeHighlight(Draw::RangeCommand);
            view.SetCommandRange(Counter(), -1, -1);
            EXPECT_EQ(AgainstExpected([](int, int) { return Marked::None; }, false), "");
        }
    }
}

TEST_F(DrawTest, NoOverlayResetsTheCommandCounter)
{
    Place("1.2.1", 3, 3);
    DrawView &view = OpenAt(1);
    view.SetCommandRange(At(3, 3, 1), 3, 3);
    // Drawn with no overlay on: the stored leader is let go.
    EXPECT_EQ(view.CommandRangeCounter()._item, nullptr);
    view.ToggleRangeHighlight(Draw::RangeCommand);
    view.SetCommandRange(At(3, 3, 1), 3, 3);
    EXPECT_EQ(view.CommandRangeCounter()._item, At(3, 3, 1)._item);
}

TEST_F(DrawTest, VisibleHexesAreThoseInSightOfTheCurrentHex)
{
    // A wood across the middle hides the hexes behind it from (1, 1).
    for (int column = 0; column < 8; ++column)
        _engine.SetTerrain(column, 4, TerrainForest);
    Place("1.2.2.3", 1, 1);
    for (int level : {1, 3}) {
        DrawView &view = OpenAt(level);
        view.SetCurrentHex(1, 1);
        view.SetBlinkPhase(true);
        int hidden = 0;
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r)
                hidden += _engine.HasLineOfSight(1, 1, c, r) ? 0 : 1;
        ASSERT_GT(hidden, 0);
        ASSERT_LT(hidden, 64);
        for (int style : {0, 1}) {
            SCOPED_TRACE(std::to_string(level) + " style " + std::to_string(style));
            _hex_highlight_type = style;
            view.ToggleRangeHighlight(Draw::RangeVisibleHexes);
            ASSERT_TRUE(view.VisibleHexesShown());
            EXPECT_EQ(AgainstExpected(
                          [&](int c, int r) {
                              return ByStyle(style, _engine.HasLineOfSight(1, 1, c, r));
                          },
                          true),
                      "");
        }
    }
}

TEST_F(DrawTest, TheVisibleHexesLeaveTheSightBlockMarkAsTheyFoundIt)
{
    // Every sight check of the engine forgets the last blocking hex; the overlay checks many.
    for (int column = 0; column < 8; ++column)
        _engine.SetTerrain(column, 4, TerrainForest);
    _engine._blocked_at = HexCoord(3, 1);
    _engine._report_sight = true;
    DrawView &view = OpenAt(1);
    view.SetCurrentHex(1, 1);
    view.ToggleRangeHighlight(Draw::RangeVisibleHexes);
    view.RedrawAll();
    EXPECT_EQ(_engine._blocked_at, HexCoord(3, 1));
    EXPECT_TRUE(_engine._report_sight);
    EXPECT_EQ(view.Hit(view.HexCentre(3, 1) - QPoint(0, 8)), Cell(SightBlockCell2D));
}

TEST_F(DrawTest, VisibleHexesGating)
{
    struct Case
    {
        const char *_what;
        int _local;
        bool _replay;
        bool _extreme;
        bool _hidden[2];
        const char *_unit; // at the current hex (3, 3); none when null
        unsigned _flags;
        bool _shown;
    };
    const Case cases[] = {
        {"local control", 1, false, false, {false, false}, "1.2.2.3", 0, true},
        {"no local control", 0, false, false, {false, false}, "1.2.2.3", 0, false},
        {"a replay", 0, true, false, {false, false}, "1.2.2.3", 0, true},
        {"an empty hex without the rule", 1, false, false, {false, false}, nullptr, 0, true},
        {"an empty hex with the rule", 1, false, true, {false, false}, nullptr, 0, false},
        {"a spotting unit with the rule", 1, false, true, {false, false}, "1.2.2.3", 0, true},
        {"a wagon alone", 1, false, true, {false, false}, "4", 0, false},
        {"a routed unit", 1, false, true, {false, false}, "1.2.2.3", CounterRouted, false},
        {"phasing hidden, own hex", 1, false, true, {true, false}, "1.2.2.3", 0, false},
        {"phasing hidden, enemy hex", 1, false, true, {true, false}, "2.3", 0, true},
        {"phasing hidden, enemy wagon", 1, false, true, {true, false}, "5", 0, false},
        {"other hidden, own hex", 1, false, true, {false, true}, "1.2.2.3", 0, true},
        {"other hidden, enemy hex", 1, false, true, {false, true}, "2.3", 0, false},
        {"other hidden, own wagon", 1, false, true, {false, true}, "4", 0, false},
        {"both hidden", 1, false, true, {true, true}, "2.3", 0, false},
        {"fog without the rule", 1, false, false, {true, true}, "2.3", 0, true},
    };
    _engine.SetSide(0);
    DrawView &view = OpenAt(1);
    view.SetCurrentHex(3, 3);
    view.ToggleRangeHighlight(Draw::RangeVisibleHexes);
    // Shading with a wood in the way, so that a shown overlay marks something.
    _hex_highlight_type = 0;
    for (int row = 0; row < 8; ++row)
        _engine.SetTerrain(6, row, TerrainForest);
    for (const Case &c : cases) {
        SCOPED_TRACE(c._what);
        _engine._units[3][3].Clear();
        if (c._unit != nullptr) Place(c._unit, 3, 3, DirectionUp, c._flags);
        LocalControlFlag::Set(_engine, c._local);
        _in_replay = c._replay;
        _engine._options = c._extreme ? OptionExtremeFogOfWar : 0;
        _engine.SetFogOfWar(0, c._hidden[0]);
        _engine.SetFogOfWar(1, c._hidden[1]);
        EXPECT_EQ(view.VisibleHexesShown(), c._shown);
        EXPECT_EQ(AgainstExpected(
                      [&](int col, int r) {
                          if (!c._shown) return Marked::None;
                          return ByStyle(0, _engine.HasLineOfSight(3, 3, col, r));
                      },
                      true),
                  "");
        view.ToggleRangeHighlight(Draw::RangeVisibleHexes);
    }
    LocalControlFlag::Set(_engine, 1);
}

// ---------------------------------------------------------------------------------------------
// Engine marks and trails

TEST_F(DrawTest, EngineMarksAtFlatAndObliqueLevels)
{
    struct Case
    {
        int _level;
        bool _melee_marker;
        int _melee_cell; // -1: none
        int _block_cell;
        int _target_cell;
    };
    const Case cases[] = {
        {1, true, 1, 9, 1},    {1, false, -1, 9, 1},   {0, true, 1, 9, 1},
        {3, true, 13, 36, -1}, {3, false, -1, 36, -1}, {4, true, 13, 36, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c._level) + (c._melee_marker ? " marker" : ""));
        _engine._defending_hex = HexCoord(1, 1);
        _engine._blocked_at = HexCoord(3, 1);
        _engine._fire_from = HexCoord(1, 3);
        _engine._fire_to = HexCoord(3, 3);
        DrawView &view = OpenAt(c._level);
        view.SetMeleeMarker(c._melee_marker);
        EXPECT_TRUE(view.MeleeMarker() == c._melee_marker);
        view.RedrawAll();
        // Read a little above the centre, where the level fire line does not pass.
        const auto mark = [&](int column, int row) {
            const int size = SymbolCellSize(view.Zoom());
            return view.Hit(view.HexCentre(column, row) - QPoint(0, size / 4));
        };
        const auto expect = [&](int cell, int column, int row) {
            if (cell < 0)
                EXPECT_NE(mark(column, row)._file, Symbols());
            else
                EXPECT_EQ(mark(column, row), Cell(cell));
        };
        expect(c._melee_cell, 1, 1);
        expect(c._block_cell, 3, 1);
        expect(c._target_cell, 3, 3);
        // The red fire line, flat levels only, running level between the odd columns.
        const QPoint middle = (view.HexCentre(1, 3) + view.HexCentre(3, 3)) / 2;
        EXPECT_EQ(view.At(middle.x(), middle.y()) == Red, !view.Is3D());
        // None once the melee and the sight check are over and the shot is gone.
        _engine._defending_hex = HexCoord();
        _engine._blocked_at = HexCoord();
        _engine._fire_from = HexCoord();
        _engine._fire_to = HexCoord();
        view.RedrawAll();
        for (const HexCoord h : {HexCoord(1, 1), HexCoord(3, 1), HexCoord(3, 3)})
            EXPECT_NE(mark(h._x, h._y)._file, Symbols());
        EXPECT_NE(view.At(middle.x(), middle.y()), Red);
    }
}

TEST_F(DrawTest, TheFireLineNeedsTwoDifferentHexesAndAFiringHexOnTheMap)
{
    struct Case
    {
        HexCoord _from;
        HexCoord _to;
        bool _line;
    };
    const Case cases[] = {
        {{1, 5}, {5, 5}, true},    {{5, 5}, {5, 5}, false},
        {{-1, 5}, {5, 5}, false},  {{8, 5}, {5, 5}, false}, // past the map's last column
        {{1, 5}, {-1, -1}, false},
    };
    DrawView &view = OpenAt(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c._from._x) + "," + std::to_string(c._from._y));
        _engine._fire_from = c._from;
        _engine._fire_to = c._to;
        view.RedrawAll();
        // Columns 1 and 5 stand at the same height: the line runs level through (3, 5).
        const QPoint middle = (view.HexCentre(1, 5) + view.HexCentre(5, 5)) / 2;
        EXPECT_EQ(view.At(middle.x(), middle.y()) == Red, c._line);
    }
}

TEST_F(DrawTest, TrailMarksByValueAndNoneForASnapshotWithoutTrail)
{
    for (int level : {1, 0, 3}) {
        DrawView &view = OpenAt(level);
        for (int v = 1; v <= 6; ++v) {
            SCOPED_TRACE(std::to_string(level) + " value " + std::to_string(v));
            _engine.ResetUndo();
            HexCoord to;
            ASSERT_TRUE(_engine.Neighbour(DirectionFromIndex(v - 1), 3, 3, to));
            _engine.MarkTrail(3, 3, to._x, to._y);
            ASSERT_EQ(_engine.Trail(3, 3), v);
            view.RedrawAll();
            EXPECT_EQ(Centre(3, 3), Cell(view.Is3D() ? TrailMarkCell3D(v) : TrailMarkCell2D(v)));
        }
        // A hex in the undo record that no step has left.
        _engine.ResetUndo();
        _engine.UndoSnapshot(4, 4);
        List<HexCoord> listed;
        _engine.UndoHexes(listed);
        ASSERT_EQ(listed.Count(), 1);
        ASSERT_EQ(_engine.Trail(4, 4), 0);
        view.RedrawAll();
        EXPECT_NE(Centre(4, 4)._file, Symbols());
    }
}

// ---------------------------------------------------------------------------------------------
// The computer opponent's orders

TEST_F(DrawTest, OrderFilter)
{
    struct Case
    {
        const char *_formation;
        int _type;
        HexCoord _objective;
        const char *_highlighted; // null: no organisation highlighted
        bool _passes;
    };
    const Case cases[] = {
        {"1.2.2", OrderAttack, {5, 5}, nullptr, true},
        {"1.2.2", OrderNone, {5, 5}, nullptr, false},
        {"1.2.2", OrderDefend, {-1, -1}, nullptr, false},
        {"1.2.2", OrderDefend, {-1, 5}, nullptr, true},
        {"1.2.2", OrderAttack, {5, 5}, "1.2", true},   // a brigade of the division
        {"1.2.2", OrderAttack, {5, 5}, "1.3", false},  // of another division
        {"1.2.2", OrderAttack, {5, 5}, "1.2.2", true}, // the brigade itself
        {"1.2", OrderAttack, {5, 5}, "1.2", false},    // a division itself
        {"1.2", OrderAttack, {5, 5}, "1", true},
        {"1.2.2", OrderAttack, {5, 5}, "1", false}, // a grandchild
    };
    DrawView &view = OpenAt(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c._formation) + " type " + std::to_string(c._type) + " under " +
                     (c._highlighted == nullptr ? "none" : c._highlighted));
        view.ClearHighlight();
        if (c._highlighted != nullptr) view.HighlightOrganization(Find(c._highlighted));
        Order order;
        order._formation = Find(c._formation);
        order._type = c._type;
        order._objective = c._objective;
        EXPECT_EQ(view.OrderPasses(order), c._passes);
    }
    // A highlight of another mode filters nothing, whatever organisation was last highlighted.
    view.HighlightOrganization(Find("1.3"));
    view.ToggleHighlight(ForcesDraw::MovedUnits);
    Order order;
    order._formation = Find("1.2.2");
    order._type = OrderAttack;
    order._objective = HexCoord(5, 5);
    EXPECT_TRUE(view.OrderPasses(order));
}

TEST_F(DrawTest, OrderArrowsFromTheSecondHexOrTheBoxCentreInTheSidesPen)
{
    // Union brigade from its commander's hex, Confederate brigade from its box centre, a Union
    // order with no order type (not drawn).
    Order union_order(Find("1.2.2"), OrderAttack, 6, 1, 0, 0, 0, 0, Counter(), 1, 6, 0);
    Order rebel_order(Find("2"), OrderDefend, 1, 1, 4, 6, 4, 6, Counter(), -1, -1, 0);
    Order idle(Find("1.3.2"), OrderNone, 6, 6, 0, 0, 0, 0, Counter(), 0, 6, 0);
    // A division's arrow is wider than a brigade's.
    Order division(Find("1.3"), OrderDefend, 6, 4, 2, 2, 3, 5, Counter(), -1, 3, 0);
    ASSERT_TRUE(_engine.Orders().AppendOrder(union_order, 0));
    ASSERT_TRUE(_engine.Orders().AppendOrder(division, 0));
    ASSERT_TRUE(_engine.Orders().AppendOrder(rebel_order, 1));
    ASSERT_TRUE(_engine.Orders().AppendOrder(idle, 0));
    struct Case
    {
        bool _hide_union;
        bool _union_drawn;
    };
    for (int level : {1, 3}) {
        for (const Case c : {Case{false, true}, Case{true, false}}) {
            SCOPED_TRACE(std::to_string(level) + (c._hide_union ? " union hidden" : ""));
            _engine.SetFogOfWar(0, c._hide_union);
            DrawView &view = OpenAt(level);
            view.ToggleAIOrders();
            view.RedrawAll();
            const QImage got = view.Client();
            view.ToggleAIOrders();
            XCDC *dc = view.Dc();
            dc->SetViewportOrg(-view.ViewOriginX(), -view.ViewOriginY());
            if (c._union_drawn) {
                view.DrawOrderArrow(dc, view.OrderPen(0), Find("1.2.2"), {1, 6}, {6, 1});
                // From the box centre: the second hex has only its row.
                view.DrawOrderArrow(dc, view.OrderPen(0), Find("1.3"), {2, 4}, {6, 4});
            }
            view.DrawOrderArrow(dc, view.OrderPen(1), Find("2"), {5, 5}, {1, 1});
            dc->SetViewportOrg(0, 0);
            EXPECT_EQ(Difference(got, view.Client()), "");
        }
    }
    _engine.SetFogOfWar(0, false);
    // The pens themselves.
    DrawView &view = OpenAt(1);
    EXPECT_EQ(view.OrderPen(0)._colour, Rgb(0, 0, 255));
    EXPECT_EQ(view.OrderPen(1)._colour, Rgb(255, 255, 0));
    EXPECT_EQ(view.OrderPen(0)._width, 2);
    EXPECT_EQ(view.FireLinePen()._colour, Rgb(255, 0, 0));
    // An arrow's pixels in the side's colours.
    view.ToggleAIOrders();
    const QPoint u = (view.HexCentre(1, 6) + view.HexCentre(6, 1)) / 2;
    const QPoint y = (view.HexCentre(5, 5) + view.HexCentre(1, 1)) / 2;
    int blue = 0;
    int yellow = 0;
    for (int dx = -40; dx <= 40; ++dx)
        for (int dy = -40; dy <= 40; ++dy) {
            blue += view.At(u.x() + dx, u.y() + dy) == Blue ? 1 : 0;
            yellow += view.At(y.x() + dx, y.y() + dy) == Yellow ? 1 : 0;
        }
    EXPECT_GT(blue, 0);
    EXPECT_GT(yellow, 0);
}

TEST_F(DrawTest, AShownOrderAloneAndNoFormationTurnsTheDisplayOff)
{
    Order union_order(Find("1.2.2"), OrderAttack, 6, 1, 0, 0, 0, 0, Counter(), 1, 6, 0);
    Order rebel_order(Find("2"), OrderDefend, 1, 1, 4, 6, 4, 6, Counter(), -1, -1, 0);
    ASSERT_TRUE(_engine.Orders().AppendOrder(union_order, 0));
    ASSERT_TRUE(_engine.Orders().AppendOrder(rebel_order, 1));
    DrawView &view = OpenAt(1);
    view.ShowAIOrders(rebel_order);
    EXPECT_TRUE(view.ShowAIOrders());
    EXPECT_EQ(view.HighlightedOrganization(), Find("2"));
    EXPECT_EQ(FullRedraws(), 1);
    // Only the shown order: its arrow, not the other side's.
    const QImage got = view.Client();
    view.ShowAIOrders(Order());
    EXPECT_FALSE(view.ShowAIOrders());
    EXPECT_EQ(view.HighlightedOrganization(), nullptr);
    view.HighlightOrganization(Find("2"));
    XCDC *dc = view.Dc();
    dc->SetViewportOrg(-view.ViewOriginX(), -view.ViewOriginY());
    view.DrawOrderArrow(dc, view.OrderPen(1), Find("2"), {5, 5}, {1, 1});
    dc->SetViewportOrg(0, 0);
    EXPECT_EQ(Difference(got, view.Client()), "");
    // The same formation again with another objective redraws too.
    view.ShowAIOrders(rebel_order);
    view._drawn.clear();
    Order moved = rebel_order;
    moved._objective = HexCoord(6, 6);
    view.ShowAIOrders(moved);
    EXPECT_EQ(FullRedraws(), 1);
    EXPECT_EQ(view.ShownOrder()._objective, HexCoord(6, 6));
}

// ---------------------------------------------------------------------------------------------
// Redraws

TEST_F(DrawTest, RedrawLineRectangleAndItsNoOps)
{
    struct Case
    {
        int _level;
        HexCoord _a;
        HexCoord _b;
        bool _drawn;
    };
    const Case cases[] = {
        {1, {1, 2}, {5, 6}, true},   {1, {5, 6}, {1, 2}, true},  {0, {6, 1}, {2, 5}, true},
        {3, {1, 2}, {5, 6}, true},   {4, {3, 1}, {1, 2}, true},  {1, {-1, 2}, {5, 6}, false},
        {1, {1, 2}, {5, -1}, false}, {1, {4, 4}, {4, 4}, false}, {1, {8, 2}, {5, 6}, false},
        {3, {2, 2}, {2, 2}, false},
    };
    // The shot's places at the oblique levels: the firer's third place, the target's fifth.
    _engine._fire_from_direction = DirectionFromIndex(2);
    _engine._fire_to_direction = DirectionFromIndex(4);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c._level) + ": " + std::to_string(c._a._x) + "," +
                     std::to_string(c._a._y) + " to " + std::to_string(c._b._x) + "," +
                     std::to_string(c._b._y));
        DrawView &view = OpenAt(c._level);
        view.RedrawLine(c._a._x, c._a._y, c._b._x, c._b._y);
        if (!c._drawn) {
            EXPECT_TRUE(view._drawn.empty());
            EXPECT_FALSE(view.LineRect(c._a._x, c._a._y, c._b._x, c._b._y).has_value());
            continue;
        }
        QPoint p = view.HexCentre(c._a._x, c._a._y);
        QPoint q = view.HexCentre(c._b._x, c._b._y);
        if (view.Is3D()) {
            p = view.UnitPoint(c._a._x, c._a._y, 2);
            q = view.UnitPoint(c._b._x, c._b._y, 4);
        }
        const int dx = view.HalfColumnPitch();
        const int dy = view.HalfRowHeight();
        const XCRect expected{std::min(p.x(), q.x()) - dx, std::min(p.y(), q.y()) - dy,
                              std::max(p.x(), q.x()) + dx, std::max(p.y(), q.y()) + dy};
        ASSERT_EQ(view._drawn.size(), 1U);
        EXPECT_EQ(view._drawn[0], expected);
    }
    // The fire line's redraw is the line's of the engine's two hexes.
    DrawView &view = OpenAt(1);
    _engine._fire_from = HexCoord(2, 2);
    _engine._fire_to = HexCoord(4, 5);
    view.RedrawFireLine();
    ASSERT_EQ(view._drawn.size(), 1U);
    EXPECT_EQ(view._drawn[0], *view.LineRect(2, 2, 4, 5));
}

TEST_F(DrawTest, RedrawUnless3D)
{
    for (int level : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        OpenAt(level);
        _view->RedrawUnless3D();
        EXPECT_EQ(FullRedraws(), level >= 3 ? 0 : 1);
    }
}

TEST_F(DrawTest, InVisibleHexesModeEachClickOnAnotherHexRedrawsTheWholeView)
{
    Place("1.2.2.3", 2, 2);
    Place("1.2.3.2", 2, 2);
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible hexes" : "no overlay");
        DrawView &view = OpenAt(1);
        view.SetCurrentHex(4, 4);
        if (visible) view.ToggleRangeHighlight(Draw::RangeVisibleHexes);
        const int positions[] = {0};
        view.SelectUnits(4, 4, positions, 1);
        view._drawn.clear();
        // A click on another hex.
        const QPoint at = view.HexCentre(2, 2) - QPoint(view.ViewOriginX(), view.ViewOriginY());
        view.OnLButtonDown(at, false);
        view.OnLButtonUp(at);
        EXPECT_EQ(view.CurrentHex(), HexCoord(2, 2));
        EXPECT_EQ(FullRedraws(), visible ? 1 : 0);
        EXPECT_FALSE(view.Selected(0)); // a new current hex starts with nothing selected
        // Units selected in a hex: the whole view again in this mode only.
        view._drawn.clear();
        const int both[] = {0, 1};
        view.SelectUnits(3, 3, both, 2);
        EXPECT_EQ(view.CurrentHex(), HexCoord(3, 3));
        EXPECT_TRUE(view.Selected(0));
        EXPECT_TRUE(view.Selected(1));
        EXPECT_EQ(FullRedraws(), visible ? 1 : 0);
        EXPECT_FALSE(view._drawn.empty());
    }
}

} // namespace
