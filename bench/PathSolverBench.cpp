// The A* path solver against Boost.Graph's A* on the same generated hex maps, with the same step
// costs and the same heuristic (hex distance), in one run; reported as ratios. Boost searches two
// graphs built from the same lists: an adjacency_list and a compressed_sparse_row_graph (Boost's
// type for a graph that does not change, its edges and weights in flat arrays: the peer to beat).
// On each, astar_search (every vertex's maps set up at each call) and astar_search_no_init (maps
// kept between searches, put back only where the last one wrote). The five run in rounds, each
// round in a random order, and the medians are reported.

#include "src/Ai/PathSolver.h"
#include "src/Base/Misc.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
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

// An edge's weight as the compressed graph's bundled edge property.
struct CsrEdge
{
    float _weight;
};
using CsrGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, CsrEdge>;
static_assert(std::is_same_v<boost::graph_traits<CsrGraph>::vertex_descriptor, Vertex>);

// The steps Boost may take, in the lists' order (impassable steps left out, since our solver
// never takes them): source by source, so the compressed graph takes them as sorted.
struct BoostEdges
{
    std::vector<std::pair<Vertex, Vertex>> _ends;
    std::vector<CsrEdge> _weights;
};

BoostEdges PassableSteps(const BenchHexGraph &graph, std::size_t states)
{
    BoostEdges edges;
    for (std::size_t s = 0; s < states; ++s) {
        for (int i = graph.First()[s]; i < graph.First()[s + 1]; ++i) {
            const StateCost &step = graph.Steps()[i];
            if (step._cost < Impassable) {
                edges._ends.emplace_back(s, step._state);
                edges._weights.push_back(CsrEdge{step._cost});
            }
        }
    }
    return edges;
}

BoostGraph MakeBoostGraph(const BoostEdges &edges, std::size_t states)
{
    BoostGraph boost_graph(states);
    for (std::size_t i = 0; i < edges._ends.size(); ++i)
        boost::add_edge(edges._ends[i].first, edges._ends[i].second, edges._weights[i]._weight,
                        boost_graph);
    return boost_graph;
}

CsrGraph MakeCsrGraph(const BoostEdges &edges, std::size_t states)
{
    return CsrGraph(boost::edges_are_sorted, edges._ends.begin(), edges._ends.end(),
                    edges._weights.begin(), states);
}

class HexHeuristic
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

// Boost stops at the goal by a throw from this visitor, the usual way to end its search early.
class GoalVisitor : public boost::default_astar_visitor
{
public:
    explicit GoalVisitor(Vertex goal)
        : _goal(goal)
    {}
    template <typename Graph> void examine_vertex(Vertex v, const Graph &)
    {
        if (v == _goal)
            throw GoalFound{};
    }

private:
    Vertex _goal;
};

// The same, also listing every vertex the search discovers, so that the maps kept between
// searches can be put back for just those.
class TouchingGoalVisitor : public GoalVisitor
{
public:
    TouchingGoalVisitor(Vertex goal, std::vector<Vertex> &touched)
        : GoalVisitor(goal)
        , _touched(&touched)
    {}
    template <typename Graph> void discover_vertex(Vertex v, const Graph &)
    {
        _touched->push_back(v);
    }

private:
    std::vector<Vertex> *_touched;
};

// Who is timed: our solver; on each of Boost's two graphs, astar_search (which initialises every
// vertex's maps at each call) and astar_search_no_init with maps kept between calls and only the
// vertices a search touched put back after it. The compressed graph's astar_search is the peer
// the target is set against.
enum Contender : int
{
    Ours = 0,
    BoostAstar = 1,
    BoostNoInit = 2,
    CsrAstar = 3,
    CsrNoInit = 4,
    ContenderCount = 5
};

// Rounds of the five, each round in a random order, so that none always runs on a machine warmed
// (or slowed) by the other; the figures are the medians over the rounds. A case whose round is
// short (the ten searches to an unreachable goal on a small map take about a millisecond each)
// runs more rounds, up to a tenth of a second for the quickest contender, so that one round
// disturbed by the machine does not move the median.
constexpr int Rounds = 5;
constexpr int MaxRounds = 25;
constexpr double LeastSecondsPerContender = 0.1;
constexpr std::uint32_t OrderSeed = 52;

struct Contest
{
    const HexMap &_map;
    const std::vector<QueryPair> &_queries;
    PathSolver &_solver;
    const BoostGraph &_boost_graph;
    const CsrGraph &_csr_graph;
    std::vector<micropather::State> _path;
    std::vector<Vertex> _predecessor;
    std::vector<float> _distance;
    std::vector<float> _rank;
    std::vector<boost::default_color_type> _color;
    // The kept maps of astar_search_no_init, and the vertices its last search touched.
    std::vector<Vertex> _kept_predecessor;
    std::vector<float> _kept_distance;
    std::vector<float> _kept_rank;
    std::vector<boost::default_color_type> _kept_color;
    std::vector<Vertex> _touched;
    std::vector<Vertex> _boost_path;
    int _time_limit_hits = 0;

    Contest(const HexMap &map, const std::vector<QueryPair> &queries, PathSolver &solver,
            const BoostGraph &boost_graph, const CsrGraph &csr_graph)
        : _map(map)
        , _queries(queries)
        , _solver(solver)
        , _boost_graph(boost_graph)
        , _csr_graph(csr_graph)
        , _predecessor(map._cost.size())
        , _distance(map._cost.size())
        , _rank(map._cost.size())
        , _color(map._cost.size())
        , _kept_predecessor(map._cost.size())
        , _kept_distance(map._cost.size(), Impassable)
        , _kept_rank(map._cost.size(), Impassable)
        , _kept_color(map._cost.size(), boost::white_color)
    {
        for (std::size_t v = 0; v < map._cost.size(); ++v)
            _kept_predecessor[v] = v;
    }

    // The cost of every query (-1: no path), into `costs`.
    void RunOurs(std::vector<float> &costs)
    {
        for (const QueryPair &q : _queries) {
            // The path layer resets before every search of a unit's path.
            _solver.Reset();
            float cost = 0;
            const PathSolver::Result result =
                _solver.Solve(q._start, q._goal, _path, cost, TimeLimitMs);
            _time_limit_hits += result == PathSolver::Result::TimeLimitReached;
            costs.push_back(result == PathSolver::Result::Solved ? cost : -1);
            benchmark::DoNotOptimize(_path.data());
        }
    }

    void TakeBoostPath(const QueryPair &q, const std::vector<Vertex> &predecessor)
    {
        _boost_path.clear();
        for (Vertex v = q._goal; v != q._start; v = predecessor[v])
            _boost_path.push_back(v);
        _boost_path.push_back(q._start);
        benchmark::DoNotOptimize(_boost_path.data());
    }

    // The same call on either graph; `weights` is the graph's edge weight map.
    template <typename Graph, typename Weights>
    void RunBoost(const Graph &graph, Weights weights, std::vector<float> &costs)
    {
        for (const QueryPair &q : _queries) {
            float cost = -1;
            try {
                boost::astar_search(graph, q._start, HexHeuristic(_map, q._goal),
                                    boost::visitor(GoalVisitor(q._goal))
                                        .predecessor_map(_predecessor.data())
                                        .distance_map(_distance.data())
                                        .rank_map(_rank.data())
                                        .color_map(_color.data())
                                        .weight_map(weights));
            } catch (const GoalFound &) {
                cost = _distance[q._goal];
                TakeBoostPath(q, _predecessor);
            }
            costs.push_back(cost);
        }
    }

    template <typename Graph, typename Weights>
    void RunBoostNoInit(const Graph &graph, Weights weights, std::vector<float> &costs)
    {
        for (const QueryPair &q : _queries) {
            const HexHeuristic heuristic(_map, q._goal);
            float cost = -1;
            _touched.clear();
            _kept_distance[q._start] = 0;
            _kept_rank[q._start] = heuristic(q._start);
            try {
                boost::astar_search_no_init(
                    graph, q._start, heuristic, TouchingGoalVisitor(q._goal, _touched),
                    _kept_predecessor.data(), _kept_rank.data(), _kept_distance.data(), weights,
                    _kept_color.data(), boost::get(boost::vertex_index, graph), std::less<float>(),
                    boost::closed_plus<float>(Impassable), Impassable, 0.0f);
            } catch (const GoalFound &) {
                cost = _kept_distance[q._goal];
                TakeBoostPath(q, _kept_predecessor);
            }
            costs.push_back(cost);
            // Back to unreached for the next search: only what this one touched.
            for (const Vertex v : _touched) {
                _kept_color[v] = boost::white_color;
                _kept_distance[v] = Impassable;
                _kept_rank[v] = Impassable;
                _kept_predecessor[v] = v;
            }
        }
    }

    // Seconds for one run of the contender over every query.
    double Run(int contender, std::vector<float> &costs)
    {
        costs.clear();
        const auto t0 = std::chrono::steady_clock::now();
        switch (contender) {
        case Ours:
            RunOurs(costs);
            break;
        case BoostAstar:
            RunBoost(_boost_graph, boost::get(boost::edge_weight, _boost_graph), costs);
            break;
        case BoostNoInit:
            RunBoostNoInit(_boost_graph, boost::get(boost::edge_weight, _boost_graph), costs);
            break;
        case CsrAstar:
            RunBoost(_csr_graph, boost::get(&CsrEdge::_weight, _csr_graph), costs);
            break;
        default:
            RunBoostNoInit(_csr_graph, boost::get(&CsrEdge::_weight, _csr_graph), costs);
            break;
        }
        return Seconds(std::chrono::steady_clock::now() - t0);
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The peers' names in the counters and the side lines, by contender.
constexpr std::array<const char *, ContenderCount> PeerNames = {
    "ours", "adj", "adj_no_init", "csr", "csr_no_init"};

// The medians of every case of one map side, summed, for the line printed after its last case.
struct SideTotals
{
    int _cases = 0;
    std::array<double, ContenderCount> _ms{};
    // Against the compressed graph's two searches: astar_search (the peer to beat) and
    // astar_search_no_init.
    std::array<double, 2> _smallest_ratio{1e9, 1e9};
    std::array<const char *, 2> _smallest_case{"", ""};
    std::array<int, 2> _cases_behind{};
};

SideTotals &TotalsOf(int side)
{
    static std::map<int, SideTotals> totals;
    return totals[side];
}

const char *CaseName(Costs costs, int distance)
{
    static const char *const names[3][4] = {
        {"uniform/unreachable", "uniform/10", "uniform/40", "uniform/80"},
        {"mixed/unreachable", "mixed/10", "mixed/40", "mixed/80"},
        {"walled/unreachable", "walled/10", "walled/40", "walled/80"}};
    const int column = distance == 0 ? 0 : distance == 10 ? 1 : distance == 40 ? 2 : 3;
    return names[static_cast<int>(costs)][column];
}

// Args: map side, cost pattern, query distance (0: an unreachable goal).
void BenchPathSearch(benchmark::State &state)
{
    const int side = static_cast<int>(state.range(0));
    const auto costs = static_cast<Costs>(state.range(1));
    const int distance = static_cast<int>(state.range(2));
    const HexMap map = MakeMap(side, side, costs);
    BenchHexGraph graph(map);
    const BoostEdges edges = PassableSteps(graph, map._cost.size());
    const BoostGraph boost_graph = MakeBoostGraph(edges, map._cost.size());
    const CsrGraph csr_graph = MakeCsrGraph(edges, map._cost.size());
    const std::vector<QueryPair> queries = MakeQueries(map, distance);

    // As the path layer makes it: one block covers the whole map.
    PathSolver solver(graph, static_cast<int>(map._cost.size()), TypicalNeighbours, true);
    Contest contest(map, queries, solver, boost_graph, csr_graph);
    std::array<std::vector<double>, ContenderCount> seconds;
    std::vector<double> csr_ratios;
    int cost_mismatches = 0;
    std::mt19937 order_random(OrderSeed + static_cast<std::uint32_t>(side + distance) +
                              static_cast<std::uint32_t>(costs) * 1000);
    for (auto _ : state) {
        int rounds = Rounds;
        for (int round = 0; round < rounds; ++round) {
            std::array<int, ContenderCount> order = {Ours, BoostAstar, BoostNoInit, CsrAstar,
                                                     CsrNoInit};
            // Fisher-Yates from the generator's raw numbers.
            for (int i = ContenderCount - 1; i > 0; --i)
                std::swap(order[i], order[order_random() % static_cast<std::uint32_t>(i + 1)]);
            std::array<std::vector<float>, ContenderCount> answers;
            std::array<double, ContenderCount> taken{};
            for (const int contender : order) {
                taken[contender] = contest.Run(contender, answers[contender]);
                seconds[contender].push_back(taken[contender]);
            }
            if (round == 0) {
                const double quickest = *std::min_element(taken.begin(), taken.end());
                const double wanted =
                    std::ceil(LeastSecondsPerContender / std::max(quickest, 1e-6));
                rounds = static_cast<int>(std::clamp(wanted, double{Rounds}, double{MaxRounds}));
            }
            csr_ratios.push_back(taken[CsrAstar] / taken[Ours]);
            for (std::size_t i = 0; i < queries.size(); ++i) {
                for (int peer = BoostAstar; peer < ContenderCount; ++peer)
                    cost_mismatches += answers[Ours][i] != answers[peer][i];
            }
        }
    }
    std::array<double, ContenderCount> ms{};
    for (int c = 0; c < ContenderCount; ++c)
        ms[c] = 1000 * Median(seconds[c]);
    state.SetItemsProcessed(static_cast<std::int64_t>(seconds[Ours].size() * queries.size()));
    state.counters["ours_ms"] = ms[Ours];
    for (int peer = BoostAstar; peer < ContenderCount; ++peer) {
        state.counters[std::string(PeerNames[peer]) + "_ms"] = ms[peer];
        state.counters[std::string(PeerNames[peer]) + "_over_ours"] = ms[peer] / ms[Ours];
    }
    state.counters["rounds"] = static_cast<double>(seconds[Ours].size());
    state.counters["csr_round_min"] = *std::min_element(csr_ratios.begin(), csr_ratios.end());
    state.counters["csr_round_max"] = *std::max_element(csr_ratios.begin(), csr_ratios.end());
    state.counters["limit_hits"] = contest._time_limit_hits;
    state.counters["cost_mismatch"] = cost_mismatches;

    SideTotals &totals = TotalsOf(side);
    ++totals._cases;
    for (int c = 0; c < ContenderCount; ++c)
        totals._ms[c] += ms[c];
    for (const int peer : {CsrAstar, CsrNoInit}) {
        const int k = peer == CsrAstar ? 0 : 1;
        const double ratio = ms[peer] / ms[Ours];
        if (ratio < totals._smallest_ratio[k]) {
            totals._smallest_ratio[k] = ratio;
            totals._smallest_case[k] = CaseName(costs, distance);
        }
        totals._cases_behind[k] += ratio < 1.0;
    }
    // The last case of a side (walled costs, the unreachable goal) closes its line.
    if (costs == Costs::Walled && distance == 0) {
        const auto over = [&totals](int peer) { return totals._ms[peer] / totals._ms[Ours]; };
        std::fprintf(stderr,
                     "side %d, %d cases: ours %.1f ms; compressed_sparse_row_graph astar_search "
                     "%.1f ms (%.2f x ours), astar_search_no_init %.1f ms (%.2f x ours); "
                     "adjacency_list astar_search %.1f ms (%.2f x ours), astar_search_no_init "
                     "%.1f ms (%.2f x ours); against the compressed astar_search: smallest case "
                     "%.2f (%s), cases behind it %d; against its astar_search_no_init: smallest "
                     "case %.2f (%s), cases behind it %d\n",
                     side, totals._cases, totals._ms[Ours], totals._ms[CsrAstar], over(CsrAstar),
                     totals._ms[CsrNoInit], over(CsrNoInit), totals._ms[BoostAstar],
                     over(BoostAstar), totals._ms[BoostNoInit], over(BoostNoInit),
                     totals._smallest_ratio[0], totals._smallest_case[0], totals._cases_behind[0],
                     totals._smallest_ratio[1], totals._smallest_case[1],
                     totals._cases_behind[1]);
    }
}

BENCHMARK(BenchPathSearch)
    ->ArgNames({"side", "costs", "distance"})
    ->ArgsProduct({{100, 200, 300, 400}, {0, 1, 2}, {10, 40, 80, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
