// With units on the map every partial redraw still leaves the buffer as a full redraw would: a
// unit entering or leaving a hex and the hexes redrawn (stacks of boxes at level 0, tall figures
// and gunboats at the oblique levels, strength labels), the oblique view redrawn strip by strip,
// and scroll steps (a shifted copy and the exposed strip at the flat levels). At every level, with
// the probe art (every cell filled to its edges, the widest any art can draw) and the shipped art.

#include "gr/Animate.h"
#include "tests/gr/ForcesKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using AnimateLayerView = LayerView<AnimateDraw>;

struct ForcesCase
{
    HomeArt _art;
    int _level;
};

std::vector<ForcesCase> ForcesCases()
{
    std::vector<ForcesCase> cases;
    for (HomeArt art : {HomeArt::Probe, HomeArt::Normal})
        for (int level : {0, 1, 2, 3, 4})
            cases.push_back({art, level});
    return cases;
}

class ForcesConsistency : public ForcesWorld<AnimateLayerView>,
                          public ::testing::WithParamInterface<ForcesCase>
{
protected:
    static constexpr int Columns = 24;
    static constexpr int Rows = 18;

    void SetUp() override
    {
        ForcesWorld<AnimateLayerView>::SetUp();
        if (GetParam()._art == HomeArt::Normal) _shipped.Enter("forces-shipped", HomeArt::Normal);
        _engine.Resize(Columns, Rows);
        _engine.AllocateGrids();
        for (int x = 0; x < Columns; ++x)
            for (int y = 0; y < Rows; ++y)
                _engine.SetTerrain(x, y, TerrainClear);
        // A hill in front of the units and a river for the gunboat.
        for (int x = 9; x < 13; ++x)
            for (int y = 9; y < 12; ++y)
                _engine.SetElevationLevel(x, y, 2 + (x + y) % 2);
        for (int y = 0; y < Rows; ++y)
            _engine.SetTerrain(15, y, TerrainWater);
        // A crowded hex of both sides, a stack with leaders, a gunboat, guns and works.
        int place = 0;
        for (const char *path :
             {"1.2.2.3", "1.2.3.2", "1.3.2.2", "1.2.2.4", "2.2", "2.3", "1.1", "1.2.2.1"})
            Stand(path, 10, 8, place++ % 6);
        Stand("2.4", 12, 7, 1, DirectionDownLeft, CounterColumn);
        Stand("2.1", 12, 7, 3);
        Stand("3", 15, 6, 0, DirectionDown);
        Stand("4", 8, 10, 2, DirectionUpRight, CounterColumn);
        _engine.SetBreastworks(11, 8, DirectionDown | DirectionDownRight | DirectionUp);
        Stand("1.3.1", 11, 8, 3);
        _engine._casualties[0][9][7] = 250 | BodiesMark;
        _engine._objectives[13][9]._owner = 1;
        _engine._source[7][7] = 0;
        _engine.SetHexFlags(12, 10, HexTrench);
        _engine.SetHexFlags(12, 11, HexAbatis);
        _engine.SetCostFlag(9, 9);
        Open(GetParam()._level, 620, 460);
        _view->SetCurrentHex(10, 8);
        ASSERT_TRUE(_view->SetZoomLevel(GetParam()._level, 11, 8));
    }
    void TearDown() override
    {
        ForcesWorld<AnimateLayerView>::TearDown();
        if (GetParam()._art == HomeArt::Normal) _shipped.Leave();
    }

    Counter &Stand(const char *path, int x, int y, int place, DirectionSet facing = DirectionUp,
                   unsigned flags = 0)
    {
        Counter &counter = Place(path, x, y, facing, flags);
        counter._position = DirectionFromIndex(place);
        return counter;
    }

    void ExpectAsFullRedraw(const std::string &what)
    {
        const QImage partial = _view->Client();
        _view->RedrawAll();
        EXPECT_EQ(Difference(partial, _view->Client()), "") << what;
    }

    // Moves the first counter of a hex to another, redrawing both hexes as the commands do.
    void MoveFirst(HexCoord from, HexCoord to)
    {
        HexStack &stack = _engine._units[from._x][from._y];
        ASSERT_FALSE(stack.IsEmpty());
        const Counter counter = stack.Head()->_value;
        stack.Remove(stack.Head());
        _engine._units[to._x][to._y].Prepend(counter);
        _view->RedrawHex(from._x, from._y);
        _view->RedrawHex(to._x, to._y);
    }

    GameHome _shipped;
};

TEST_P(ForcesConsistency, UnitsEnteringAndLeavingAHexRedrawAsTheWholeView)
{
    const std::vector<std::pair<HexCoord, HexCoord>> moves = {
        {{10, 8}, {10, 7}},                     // out of the crowd, up
        {{10, 8}, {11, 9}},                     // down onto the hill
        {{15, 6}, {15, 7}},                     // the gunboat down the river
        {{15, 7}, {15, 6}}, {{12, 7}, {12, 8}}, // limbered guns
        {{10, 7}, {10, 8}},                     // back into the crowd
        {{8, 10}, {9, 11}},                     // the wagon behind the hill
    };
    for (const auto &[from, to] : moves) {
        MoveFirst(from, to);
        ExpectAsFullRedraw("from " + std::to_string(from._x) + "," + std::to_string(from._y) +
                           " to " + std::to_string(to._x) + "," + std::to_string(to._y));
    }
    // With strength labels, whose numbers change with the units.
    _view->ToggleUnitStrength();
    MoveFirst({10, 8}, {10, 7});
    ExpectAsFullRedraw("a label changed");
    MoveFirst({10, 7}, {9, 7});
    ExpectAsFullRedraw("a label gone");
}

TEST_P(ForcesConsistency, StripsRedrawnOneByOneEqualOneFullRedraw)
{
    _view->SetColors(GetParam()._level == 4);
    _view->RedrawAll();
    const QImage full = _view->Client();
    const QSize client = _view->ClientSize();
    const int ox = _view->ViewOriginX();
    const int oy = _view->ViewOriginY();
    for (int strip : {7, 23, 64}) {
        for (int y = 0; y < client.height(); y += strip)
            _view->RedrawRect({ox, oy + y, ox + client.width(), oy + y + strip});
        EXPECT_EQ(Difference(_view->Client(), full), "") << "rows of " << strip;
        for (int x = 0; x < client.width(); x += strip)
            _view->RedrawRect({ox + x, oy, ox + x + strip, oy + client.height()});
        EXPECT_EQ(Difference(_view->Client(), full), "") << "columns of " << strip;
    }
}

TEST_P(ForcesConsistency, ScrollStepsEqualAFullRedraw)
{
    // A window smaller than the map, so that it scrolls both ways.
    _view->resize(200, 150);
    QCoreApplication::processEvents();
    ASSERT_TRUE(_view->SetZoomLevel(GetParam()._level, 11, 8));
    _view->ToggleUnitStrength();
    ASSERT_GT(_view->PosX(), 0);
    ASSERT_GT(_view->PosY(), 0);
    _view->RedrawAll();
    ScrollEachWay(*_view, [this](const char *what) { ExpectAsFullRedraw(what); });
}

INSTANTIATE_TEST_SUITE_P(Forces, ForcesConsistency, ::testing::ValuesIn(ForcesCases()),
                         [](const auto &info) {
                             return std::string(info.param._art == HomeArt::Normal ? "Shipped"
                                                                                   : "Probe") +
                                    "Level" + std::to_string(info.param._level);
                         });

} // namespace
