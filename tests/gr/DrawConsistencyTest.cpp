// The final layer's marks redraw consistently: a mark of the engine or a trail set, or taken
// away, and its hex redrawn leaves the buffer as a full redraw would; so does the fire line
// redrawn over its two hexes, and every overlay in both styles under such a redraw. At every
// level, with the probe art (every cell filled to its edges) and the shipped art.

#include "gr/Draw.h"
#include "tests/gr/ForcesKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DrawLayerView = LayerView<Draw>;

struct DrawCase
{
    HomeArt _art;
    int _level;
};

std::vector<DrawCase> DrawCases()
{
    std::vector<DrawCase> cases;
    for (HomeArt art : {HomeArt::Probe, HomeArt::Normal})
        for (int level : {0, 1, 2, 3, 4})
            cases.push_back({art, level});
    return cases;
}

class DrawConsistency : public ForcesWorld<DrawLayerView>,
                        public ::testing::WithParamInterface<DrawCase>
{
protected:
    static constexpr int Columns = 20;
    static constexpr int Rows = 16;

    void SetUp() override
    {
        ForcesWorld<DrawLayerView>::SetUp();
        if (GetParam()._art == HomeArt::Normal) _shipped.Enter("draw-shipped", HomeArt::Normal);
        _engine.Resize(Columns, Rows);
        _engine.AllocateGrids();
        _engine.AllocateTrail();
        for (int x = 0; x < Columns; ++x)
            for (int y = 0; y < Rows; ++y)
                _engine.SetTerrain(x, y, TerrainClear);
        // A hill among the marks, so that the oblique levels lift some of them.
        for (int x = 8; x < 12; ++x)
            for (int y = 7; y < 10; ++y)
                _engine.SetElevationLevel(x, y, 2 + (x + y) % 2);
        _engine.SetElevationScale(0, 10, 0);
        _engine._pdata._max_visibility = 20;
        _engine.GetDate()._hour = 12;
        for (const char *path : {"1.2.2.3", "1.2.3.2", "1.1", "1.2.1"})
            Place(path, 10, 8);
        Place("2.3", 12, 7);
        Place("2.2", 9, 10);
        Open(GetParam()._level, 620, 460);
        _view->SetCurrentHex(10, 8);
        ASSERT_TRUE(_view->SetZoomLevel(GetParam()._level, 10, 8));
    }
    void TearDown() override
    {
        ForcesWorld<DrawLayerView>::TearDown();
        if (GetParam()._art == HomeArt::Normal) _shipped.Leave();
        _hex_highlight_type = 0;
    }

    void ExpectAsFullRedraw(const std::string &what)
    {
        const QImage partial = _view->Client();
        _view->RedrawAll();
        EXPECT_EQ(Difference(partial, _view->Client()), "") << what;
    }

    // Each mark set and its hex redrawn, then taken away again.
    void MarksOneByOne(const std::string &under)
    {
        struct Mark
        {
            const char *_what;
            HexCoord Control::*_field;
            HexCoord _hex;
        };
        const Mark marks[] = {
            {"melee", &Control::_defending_hex, {10, 8}},
            {"sight block", &Control::_blocked_at, {11, 9}},
            {"target", &Control::_fire_to, {12, 7}},
        };
        for (const Mark &m : marks) {
            _engine.*m._field = m._hex;
            _view->RedrawHex(m._hex._x, m._hex._y);
            ExpectAsFullRedraw(under + m._what + " set");
            _engine.*m._field = HexCoord();
            _view->RedrawHex(m._hex._x, m._hex._y);
            ExpectAsFullRedraw(under + m._what + " gone");
        }
        // Trails: a step out of the crowded hex and one out of an empty hex on the hill, each hex
        // redrawn as the move commands do.
        _engine.UndoMarkStep(10, 8, 10, 9);
        _view->RedrawHex(10, 8);
        _view->RedrawHex(10, 9);
        ExpectAsFullRedraw(under + "trail from the stack");
        _engine.MarkTrail(9, 7, 8, 7);
        _view->RedrawHex(9, 7);
        ExpectAsFullRedraw(under + "trail on the hill");
        _engine.ResetUndo();
        _view->RedrawHex(10, 8);
        _view->RedrawHex(9, 7);
        ExpectAsFullRedraw(under + "trails cleared");
    }

    GameHome _shipped;
};

TEST_P(DrawConsistency, AMarkOrATrailAndItsHexRedrawnEqualAFullRedraw)
{
    MarksOneByOne("");
}

TEST_P(DrawConsistency, TheFireLineRedrawnOverItsHexesEqualsAFullRedraw)
{
    _engine._fire_from_direction = DirectionFromIndex(1);
    _engine._fire_to_direction = DirectionFromIndex(3);
    const std::pair<HexCoord, HexCoord> shots[] = {
        {{10, 8}, {12, 7}}, {{12, 7}, {9, 10}}, {{9, 10}, {13, 11}}};
    for (const auto &[from, to] : shots) {
        _engine._fire_from = from;
        _engine._fire_to = to;
        _view->RedrawFireLine();
        _view->RedrawHex(from._x, from._y);
        _view->RedrawHex(to._x, to._y);
        ExpectAsFullRedraw("shot to " + std::to_string(to._x) + "," + std::to_string(to._y));
        // Gone again, as the frame clears it.
        _engine._fire_from = HexCoord();
        _engine._fire_to = HexCoord();
        _view->RedrawLine(from._x, from._y, to._x, to._y);
        _view->RedrawHex(from._x, from._y);
        _view->RedrawHex(to._x, to._y);
        ExpectAsFullRedraw("shot gone");
    }
}

TEST_P(DrawConsistency, EveryOverlayInBothStylesUnderHexRedraws)
{
    List<HexCoord> near;
    for (int x = 8; x <= 12; ++x)
        for (int y = 6; y <= 10; ++y)
            if ((x + y) % 3 != 0) near.Append(HexCoord(x, y));
    for (int style : {0, 1}) {
        _hex_highlight_type = style;
        const std::string s = "style " + std::to_string(style) + ", ";
        _view->ToggleRangeHighlight(Draw::RangeVisibleHexes);
        MarksOneByOne(s + "visible hexes, ");
        _view->ToggleRangeHighlight(Draw::RangeCommand);
        _view->SetCommandRange(At(10, 8, 4), 10, 8);
        MarksOneByOne(s + "command range, ");
        _view->ToggleRangeHighlight(Draw::RangeReachable);
        _view->SetReachableHexes(near);
        MarksOneByOne(s + "reachable hexes, ");
        _view->ToggleRangeHighlight(Draw::RangeFire);
        _view->SetFireRange(near);
        MarksOneByOne(s + "fire range, ");
        _view->ToggleRangeHighlight(Draw::RangeFire);
    }
}

INSTANTIATE_TEST_SUITE_P(ArtAndLevels, DrawConsistency, ::testing::ValuesIn(DrawCases()),
                         [](const ::testing::TestParamInfo<DrawCase> &info) {
                             return std::string(info.param._art == HomeArt::Probe ? "Probe"
                                                                                  : "Shipped") +
                                    "Level" + std::to_string(info.param._level);
                         });

} // namespace
