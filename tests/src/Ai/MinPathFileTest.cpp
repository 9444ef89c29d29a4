#include "src/Ai/MinPath.h"
#include "tests/src/Units/UnitsHome.h"
#include "tools/BattleMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

    // For targets and starts drawn with a fixed seed, the costs of the one search from each
    // target equal those of a path search from every start; answers how many had a path.
    int CompareCostsToTarget(unsigned seed, int targets, int starts_per_target)
    {
        const int w = _engine.Width();
        const int h = _engine.Height();
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> column(0, w - 1);
        std::uniform_int_distribution<int> row(0, h - 1);
        // Whole turns: no search may stop on the machine's speed.
        _engine.Solver().SetTimeLimitsEnabled(false);
        int with_path = 0;
        for (int t = 0; t < targets; ++t) {
            const HexCoord target(column(random), row(random));
            std::vector<HexCoord> starts;
            for (int i = 0; i < starts_per_target; ++i)
                starts.emplace_back(column(random), row(random));
            // The target itself and its neighbours, where a step's direction matters most.
            starts.push_back(target);
            for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
                HexCoord next;
                if (_engine.Neighbour(d, target._x, target._y, next)) starts.push_back(next);
            }
            std::vector<int> costs;
            EXPECT_TRUE(_engine.CostsToTarget(target, starts, costs, MinPath::ModeUnit, LeadLimit));
            CompareCheapest(target, starts, costs);
            for (size_t i = 0; i < starts.size(); ++i) {
                List<HexCoord> hexes;
                int cost = 0;
                const int steps =
                    _engine.FindPathMode(starts[i]._x, starts[i]._y, target._x, target._y, hexes,
                                         cost, MinPath::ModeUnit, LeadLimit);
                EXPECT_EQ(costs[i], steps < 0 ? -1 : cost)
                    << "from " << starts[i]._x << "," << starts[i]._y << " to " << target._x << ","
                    << target._y;
                with_path += steps > 0 ? 1 : 0;
            }
        }
        return with_path;
    }

    // With fallbacks the search that ends once the cheapest start is known gives the same
    // cheapest cost, the exact cost of every start it settled, and NotCheapest only to starts
    // that cost more, by path or by fallback.
    void CompareCheapest(HexCoord target, const std::vector<HexCoord> &starts,
                         const std::vector<int> &full)
    {
        std::vector<int> fallbacks;
        for (const HexCoord &start : starts)
            fallbacks.push_back(100 * HexDistance(start, target));
        std::vector<int> costs;
        EXPECT_TRUE(_engine.CostsToTarget(target, starts, costs, MinPath::ModeUnit, LeadLimit,
                                          fallbacks));
        auto final_cost = [&](size_t i) { return full[i] < 0 ? fallbacks[i] : full[i]; };
        int cheapest = INT_MAX;
        for (size_t i = 0; i < starts.size(); ++i)
            cheapest = std::min(cheapest, final_cost(i));
        for (size_t i = 0; i < starts.size(); ++i) {
            if (costs[i] == MinPath::NotCheapest)
                EXPECT_GT(final_cost(i), cheapest) << i;
            else
                EXPECT_EQ(costs[i], full[i]) << i;
        }
    }

    static constexpr int LeadLimit = 200;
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

TEST_F(MinPathFileTest, CostsToTargetMatchEachStartsSearchOnTheSampleMap)
{
    // With the sample battle's own movement costs.
    _engine._map_file = "Maps\\harrow.map";
    _engine._oob_file = "OOBs\\test.oob";
    _engine._param_file = "harrow.pdt";
    ASSERT_TRUE(_engine.ReadModuleData()) << Boxes();
    const int with_path = CompareCostsToTarget(1863, 12, 40);
    // Most hexes of the sample map lead to most others.
    EXPECT_GT(with_path, 12 * 40 / 2);
}

// A made battle's river with its few bridges and fords makes long detours and hexes without a
// way out.
TEST_F(MinPathFileTest, CostsToTargetMatchEachStartsSearchOnAMadeMap)
{
    battle_maker::Recipe recipe;
    recipe._name = "made";
    recipe._width = 48;
    recipe._height = 40;
    recipe._counters_per_side = 40;
    recipe._seed = 120;
    recipe._last_turn = 4;
    battle_maker::Made made;
    std::string scenario;
    std::string error;
    ASSERT_TRUE(battle_maker::MakeIntoCurrentFolder(recipe, made, scenario, error)) << error;
    _engine._map_file = "Maps\\made.map";
    _engine._oob_file = "OOBs\\test.oob";
    _engine._param_file = "made.pdt";
    ASSERT_TRUE(_engine.ReadModuleData()) << Boxes();
    const int with_path = CompareCostsToTarget(250, 16, 60);
    EXPECT_GT(with_path, 16 * 60 / 2);
}

} // namespace
