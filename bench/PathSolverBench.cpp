// The A* path solver against Boost.Graph's astar_search on the same generated hex maps, with the
// same step costs and the same heuristic (hex distance), in one run; reported as a ratio.

#include "src/Ai/PathSolver.h"
#include "src/Base/Misc.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <random>
#include <vector>

namespace
{

using micropather::Impassable;
using micropather::StateCost;

constexpr int QueriesPerDistance = 1000;
// Each of these searches the whole map, so a few are enough to measure.
constexpr int UnreachableQueries = 10;
// What the computer opponent gives every search.
constexpr int TimeLimitMs = 250;
constexpr int TypicalNeighbours = 6;
constexpr std::uint32_t MapSeed = 20261212;
constexpr std::uint32_t QuerySeed = 7;

enum class Costs : int
{
    Uniform = 0,
    Mixed = 1,  // 1 to 5, a tenth of the hexes impassable
    Walled = 2, // 1, with walls down the map, each with a gap in every stretch of rows
};

constexpr int MixedMaxCost = 5;
constexpr int MixedImpassablePercent = 10;
constexpr int WallSpacing = 10;
constexpr int WallGap = 2;
constexpr int WallStretch = 50;

// The cost of entering each hex (0: impassable) on a map whose even columns sit half a hex lower.
struct HexMap
{
    int _width;
    int _height;
    std::vector<int> _cost;
    std::vector<int> _component; // -1 for impassable hexes
    int _main_component;
    micropather::State _pocket; // a passable hex ringed by impassable ones
    // Cube coordinates of every hex, so that both searches get the same cheap heuristic.
    std::vector<int> _q;
    std::vector<int> _r;

    float Distance(micropather::State a, micropather::State b) const
    {
        const int dq = _q[a] - _q[b];
        const int dr = _r[a] - _r[b];
        return static_cast<float>(std::max({std::abs(dq), std::abs(dr), std::abs(dq + dr)}));
    }

    micropather::State StateOf(int x, int y) const
    {
        return static_cast<micropather::State>(y * _width + x);
    }
    int X(micropather::State s) const { return static_cast<int>(s) % _width; }
    int Y(micropather::State s) const { return static_cast<int>(s) / _width; }
};

template <typename Visit> void ForNeighbours(const HexMap &map, micropather::State s, Visit visit)
{
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord next;
        if (NeighbourHex(d, map.X(s), map.Y(s), map._width, map._height, next))
            visit(map.StateOf(next._x, next._y));
    }
}

void LabelComponents(HexMap &map)
{
    map._component.assign(map._cost.size(), -1);
    std::vector<int> sizes;
    for (micropather::State s = 0; s < map._cost.size(); ++s) {
        if (map._cost[s] == 0 || map._component[s] >= 0)
            continue;
        const int label = static_cast<int>(sizes.size());
        sizes.push_back(0);
        std::queue<micropather::State> queue;
        queue.push(s);
        map._component[s] = label;
        while (!queue.empty()) {
            const micropather::State at = queue.front();
            queue.pop();
            ++sizes[label];
            ForNeighbours(map, at, [&](micropather::State next) {
                if (map._cost[next] != 0 && map._component[next] < 0) {
                    map._component[next] = label;
                    queue.push(next);
                }
            });
        }
    }
    map._main_component = 0;
    for (int i = 1; i < static_cast<int>(sizes.size()); ++i) {
        if (sizes[i] > sizes[map._main_component])
            map._main_component = i;
    }
}

HexMap MakeMap(int width, int height, Costs costs)
{
    HexMap map{width, height, std::vector<int>(static_cast<std::size_t>(width) * height, 1),
               {},    0,     0,
               {},    {}};
    std::mt19937 random(MapSeed);
    switch (costs) {
    case Costs::Uniform:
        break;
    case Costs::Mixed: {
        std::uniform_int_distribution<int> cost(1, MixedMaxCost);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int &c : map._cost)
            c = percent(random) < MixedImpassablePercent ? 0 : cost(random);
        break;
    }
    case Costs::Walled: {
        std::uniform_int_distribution<int> offset(0, WallStretch - WallGap);
        for (int x = WallSpacing / 2; x < width; x += WallSpacing) {
            for (int top = 0; top < height; top += WallStretch) {
                const int gap = top + offset(random);
                for (int y = top; y < std::min(top + WallStretch, height); ++y) {
                    if (y < gap || y >= gap + WallGap)
                        map._cost[map.StateOf(x, y)] = 0;
                }
            }
        }
        break;
    }
    }
    // The pocket sits beside a wall column, so its ring never closes a wall's gap.
    map._pocket = map.StateOf(width / 2 - 2, height / 2);
    map._cost[map._pocket] = 1;
    ForNeighbours(map, map._pocket, [&](micropather::State next) { map._cost[next] = 0; });
    LabelComponents(map);
    for (micropather::State s = 0; s < map._cost.size(); ++s) {
        const int x = map.X(s);
        map._q.push_back(x);
        map._r.push_back(map.Y(s) - (x + x % 2) / 2);
    }
    return map;
}

// The graph our solver searches: neighbour lists worked out once, as Boost's graph is.
class BenchHexGraph : public micropather::Graph
{
public:
    explicit BenchHexGraph(const HexMap &map)
        : _map(map)
        , _first(map._cost.size() + 1, 0)
    {
        for (micropather::State s = 0; s < map._cost.size(); ++s) {
            ForNeighbours(map, s, [&](micropather::State next) {
                const int cost = map._cost[next];
                const float step = cost == 0 ? Impassable : static_cast<float>(cost);
                _steps.push_back(StateCost{next, step});
            });
            _first[s + 1] = static_cast<int>(_steps.size());
        }
    }

    float LeastCostEstimate(micropather::State a, micropather::State b) override
    {
        return _map.Distance(a, b);
    }

    void AdjacentCost(micropather::State state, std::vector<StateCost> &adjacent) override
    {
        for (int i = _first[state]; i < _first[state + 1]; ++i)
            adjacent.push_back(_steps[i]);
    }

    void PrintStateInfo(micropather::State) override {}

    const std::vector<StateCost> &Steps() const { return _steps; }
    const std::vector<int> &First() const { return _first; }

private:
    const HexMap &_map;
    std::vector<int> _first;
    std::vector<StateCost> _steps;
};

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS,
                                         boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

BoostGraph MakeBoostGraph(const BenchHexGraph &graph, std::size_t states)
{
    BoostGraph boost_graph(states);
    for (std::size_t s = 0; s < states; ++s) {
        for (int i = graph.First()[s]; i < graph.First()[s + 1]; ++i) {
            const StateCost &step = graph.Steps()[i];
            if (step._cost < Impassable)
                boost::add_edge(s, step._state, step._cost, boost_graph);
        }
    }
    return boost_graph;
}

class HexHeuristic : public boost::astar_heuristic<BoostGraph, float>
{
public:
    HexHeuristic(const HexMap &map, Vertex goal)
        : _map(map)
        , _goal(static_cast<micropather::State>(goal))
    {}
    float operator()(Vertex v) const
    {
        return _map.Distance(static_cast<micropather::State>(v), _goal);
    }

private:
    const HexMap &_map;
    micropather::State _goal;
};

struct GoalFound
{};

class GoalVisitor : public boost::default_astar_visitor
{
public:
    explicit GoalVisitor(Vertex goal)
        : _goal(goal)
    {}
    void examine_vertex(Vertex v, const BoostGraph &)
    {
        if (v == _goal)
            throw GoalFound{};
    }

private:
    Vertex _goal;
};

struct QueryPair
{
    micropather::State _start;
    micropather::State _goal;
};

micropather::State RandomMainState(const HexMap &map, std::mt19937 &random)
{
    std::uniform_int_distribution<micropather::State> pick(0, map._cost.size() - 1);
    for (;;) {
        const micropather::State s = pick(random);
        if (map._component[s] == map._main_component)
            return s;
    }
}

// Pairs in the main part of the map at exactly `distance` hexes; distance 0: to the pocket.
std::vector<QueryPair> MakeQueries(const HexMap &map, int distance)
{
    std::mt19937 random(QuerySeed + distance);
    std::vector<QueryPair> queries;
    if (distance == 0) {
        for (int i = 0; i < UnreachableQueries; ++i)
            queries.push_back(QueryPair{RandomMainState(map, random), map._pocket});
        return queries;
    }
    std::uniform_int_distribution<int> offset(-distance, distance);
    while (static_cast<int>(queries.size()) < QueriesPerDistance) {
        const micropather::State start = RandomMainState(map, random);
        const int x = map.X(start) + offset(random);
        const int y = map.Y(start) + offset(random);
        if (x < 0 || y < 0 || x >= map._width || y >= map._height)
            continue;
        const micropather::State goal = map.StateOf(x, y);
        if (map._component[goal] == map._main_component &&
            HexDistance(map.X(start), map.Y(start), x, y) == distance)
            queries.push_back(QueryPair{start, goal});
    }
    return queries;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Args: map side, cost pattern, query distance (0: an unreachable goal).
void BenchPathSearch(benchmark::State &state)
{
    const int side = static_cast<int>(state.range(0));
    const auto costs = static_cast<Costs>(state.range(1));
    const int distance = static_cast<int>(state.range(2));
    const HexMap map = MakeMap(side, side, costs);
    BenchHexGraph graph(map);
    BoostGraph boost_graph = MakeBoostGraph(graph, map._cost.size());
    const std::vector<QueryPair> queries = MakeQueries(map, distance);
    const std::size_t states = map._cost.size();

    // As the path layer makes it: one block covers the whole map.
    PathSolver solver(graph, static_cast<int>(states), TypicalNeighbours, true);
    std::vector<micropather::State> path;
    std::vector<Vertex> predecessor(states);
    std::vector<float> cost_from_start(states);
    std::vector<float> rank(states);
    std::vector<boost::default_color_type> color(states);
    std::vector<Vertex> boost_path;

    double ours = 0;
    double peer = 0;
    int time_limit_hits = 0;
    int cost_mismatches = 0;
    for (auto _ : state) {
        std::vector<float> our_costs;
        const auto t0 = std::chrono::steady_clock::now();
        for (const QueryPair &q : queries) {
            // The path layer resets before every search of a unit's path.
            solver.Reset();
            float cost = 0;
            const PathSolver::Result result = solver.Solve(q._start, q._goal, path, cost,
                                                           TimeLimitMs);
            time_limit_hits += result == PathSolver::Result::TimeLimitReached;
            our_costs.push_back(result == PathSolver::Result::Solved ? cost : -1);
            benchmark::DoNotOptimize(path.data());
        }
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<float> peer_costs;
        for (const QueryPair &q : queries) {
            float cost = -1;
            try {
                boost::astar_search(
                    boost_graph, q._start, HexHeuristic(map, q._goal),
                    boost::visitor(GoalVisitor(q._goal))
                        .predecessor_map(predecessor.data())
                        .distance_map(cost_from_start.data())
                        .rank_map(rank.data())
                        .color_map(color.data()));
            } catch (const GoalFound &) {
                cost = cost_from_start[q._goal];
                boost_path.clear();
                for (Vertex v = q._goal; v != q._start; v = predecessor[v])
                    boost_path.push_back(v);
                boost_path.push_back(q._start);
                benchmark::DoNotOptimize(boost_path.data());
            }
            peer_costs.push_back(cost);
        }
        const auto t2 = std::chrono::steady_clock::now();
        ours += Seconds(t1 - t0);
        peer += Seconds(t2 - t1);
        for (std::size_t i = 0; i < queries.size(); ++i)
            cost_mismatches += our_costs[i] != peer_costs[i];
    }
    const double runs = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(runs * queries.size()));
    state.counters["ours_ms"] = 1000 * ours / runs;
    state.counters["boost_ms"] = 1000 * peer / runs;
    state.counters["boost_over_ours"] = peer / ours;
    state.counters["limit_hits"] = time_limit_hits;
    state.counters["cost_mismatch"] = cost_mismatches;
}

BENCHMARK(BenchPathSearch)
    ->ArgNames({"side", "costs", "distance"})
    ->ArgsProduct({{100, 200, 300, 400}, {0, 1, 2}, {10, 40, 80, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
