#include "src/Ai/MinPath.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

namespace {

class MinPathFileTest : public UnitsHome
{
protected:
    // Reads the sample map with the small order of battle and the default parameter data.
    [[nodiscard]] bool ReadSample(const char *map)
    {
        _engine._map_file = map;
        _engine._oob_file = "OOBs\\test.oob";
        _engine._param_file = "";
        return _engine.ReadModuleData();
    }

    MinPath _engine;
};

TEST_F(MinPathFileTest, SearchesCoverTheWholeMapReadAfterConstruction)
{
    ASSERT_EQ(_engine.Width() * _engine.Height(), 1);
    ASSERT_TRUE(ReadSample("Maps\\harrow.map")) << Boxes();
    const int w = _engine.Width();
    const int h = _engine.Height();
    ASSERT_GT(w * h, 1);
    // The far corner: beyond the grid and the solver's first block of the 1 x 1 map.
    const Counter wagon(_engine._ob.SupplyItem(0));
    List<PathHex> reach;
    _engine.ReachableHexes(w - 1, h - 1, wagon, reach);
    ASSERT_GE(reach.Count(), 1);
    EXPECT_EQ(reach.Head()->_value._x, w - 1);
    EXPECT_EQ(reach.Head()->_value._y, h - 1);
    List<HexCoord> hexes;
    int cost = -1;
    EXPECT_EQ(_engine.FindPathMode(w - 1, h - 1, w - 1, h - 1, hexes, cost, MinPath::ModeUnit, 250),
              0);
    // The first hex off the map's last column is off the map, not the next row's first hex.
    EXPECT_EQ(_engine.FindPathMode(w, 0, 0, 1, hexes, cost, MinPath::ModeUnit, 250), -1);
}

TEST_F(MinPathFileTest, FailedReadLeavesWorkingSearches)
{
    ASSERT_TRUE(ReadSample("Maps\\harrow.map")) << Boxes();
    EXPECT_FALSE(ReadSample("Maps\\absent.map"));
    EXPECT_FALSE(_boxes.empty());
    const Counter wagon(_engine._ob.SupplyItem(0));
    List<PathHex> reach;
    _engine.ReachableHexes(_engine.Width() - 1, _engine.Height() - 1, wagon, reach);
    EXPECT_GE(reach.Count(), 1);
}

} // namespace
