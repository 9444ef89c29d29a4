// Line of sight: the walk alone over the hexes between two centres, and the whole check of the
// sight layer (heights of ground, terrain and units) on a generated map.

#include "src/Scenario/Sight.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct Pair
{
    HexCoord _from;
    HexCoord _to;
};

// Random pairs at exactly the given distance, all on a side x side map.
std::vector<Pair> PairsAt(int side, int distance, int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(0, side - 1);
    std::vector<Pair> pairs;
    while (static_cast<int>(pairs.size()) < n) {
        const HexCoord a(coordinate(random), coordinate(random));
        const HexCoord b(coordinate(random), coordinate(random));
        if (HexDistance(a, b) == distance) pairs.push_back({a, b});
    }
    return pairs;
}

// The walk with a test that never blocks: every hex between the ends is visited.
void WalkOnly(benchmark::State &state)
{
    constexpr int Side = 120;
    const std::vector<Pair> pairs = PairsAt(Side, static_cast<int>(state.range(0)), 1000, 7);
    long long visited = 0;
    const SightHexTest count = [&visited](int, int) {
        ++visited;
        return false;
    };
    for (auto _ : state)
        for (const Pair &p : pairs)
            benchmark::DoNotOptimize(
                WalkSightLine(Side, Side, p._from._x, p._from._y, p._to._x, p._to._y, count));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(pairs.size()));
    state.counters["hexes/line"] =
        static_cast<double>(visited) / (state.iterations() * static_cast<double>(pairs.size()));
}
BENCHMARK(WalkOnly)->Arg(5)->Arg(10)->Arg(20)->Arg(40);

// The sight layer's check on rolling ground with a tenth of the hexes forest: lines stop at the
// first hex that rises above them.
void SightCheck(benchmark::State &state)
{
    constexpr int Side = 120;
    Sight engine;
    engine.Resize(Side, Side);
    engine.AllocateGrids();
    engine.SetElevationScale(0, 10, 0);
    engine._pdata._max_visibility = 100;
    engine._pdata._terrain_height[TerrainForest] = 40;
    engine.GetDate()._hour = 12;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> tenth(0, 9);
    std::uniform_int_distribution<int> level(0, 3);
    for (int x = 0; x < Side; ++x)
        for (int y = 0; y < Side; ++y) {
            engine.SetElevationLevel(x, y, level(random));
            engine.SetTerrain(x, y, tenth(random) == 0 ? TerrainForest : TerrainClear);
        }
    const std::vector<Pair> pairs = PairsAt(Side, static_cast<int>(state.range(0)), 1000, 13);
    long long seen = 0;
    for (auto _ : state)
        for (const Pair &p : pairs)
            seen += engine.CheckLineOfSight(p._from._x, p._from._y, p._to._x, p._to._y, false);
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(pairs.size()));
    state.counters["seen"] =
        static_cast<double>(seen) / (state.iterations() * static_cast<double>(pairs.size()));
}
BENCHMARK(SightCheck)->Arg(5)->Arg(10)->Arg(20)->Arg(40);

} // namespace
