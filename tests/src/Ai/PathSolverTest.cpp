#include "src/Ai/PathSolver.h"

#include "src/Base/Misc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

using micropather::Impassable;
using micropather::State;
using micropather::StateCost;
using Result = PathSolver::Result;

constexpr int TypicalNeighbours = 6;

// A hex map whose step cost is the entry cost of the hex stepped into; 0 cannot be entered.
class TestHexGraph : public micropather::Graph
{
public:
    TestHexGraph(int width, int height)
        : _width(width)
        , _height(height)
        , _costs(static_cast<std::size_t>(width) * height, 1)
    {}

    State StateOf(int x, int y) const { return static_cast<State>(y * _width + x); }
    int Size() const { return _width * _height; }
    void SetCost(int x, int y, int cost) { _costs[StateOf(x, y)] = cost; }
    void SetStateCost(State state, int cost) { _costs[state] = cost; }
    int Cost(State state) const { return _costs[state]; }
    int AdjacentCalls() const { return _adjacent_calls; }

    // The neighbours in the graph's own order, from Up clockwise; off-map ones left out.
    std::vector<State> NeighbourStates(State state) const
    {
        std::vector<State> states;
        const int x = static_cast<int>(state) % _width;
        const int y = static_cast<int>(state) / _width;
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
            HexCoord next;
            if (NeighbourHex(d, x, y, _width, _height, next))
                states.push_back(StateOf(next._x, next._y));
        }
        return states;
    }

    float LeastCostEstimate(State a, State b) override
    {
        return static_cast<float>(HexDistance(static_cast<int>(a) % _width,
                                              static_cast<int>(a) / _width,
                                              static_cast<int>(b) % _width,
                                              static_cast<int>(b) / _width));
    }

    void AdjacentCost(State state, std::vector<StateCost> &adjacent) override
    {
        ++_adjacent_calls;
        for (const State next : NeighbourStates(state)) {
            const int cost = _costs[next];
            adjacent.push_back(StateCost{next, cost == 0 ? Impassable : static_cast<float>(cost)});
        }
    }

    void PrintStateInfo(State) override {}

private:
    int _width;
    int _height;
    std::vector<int> _costs;
    int _adjacent_calls = 0;
};

struct Query
{
    Result _result;
    std::vector<State> _path;
    float _cost;
};

Query Solve(PathSolver &solver, State start, State goal, float bound = 0, int limit_ms = 0)
{
    Query query{Result::Solved, {}, bound};
    query._result = solver.Solve(start, goal, query._path, query._cost, limit_ms);
    return query;
}

// A one-column map: the only route from the top runs straight down.
TestHexGraph Column(int height, int cost)
{
    TestHexGraph graph(1, height);
    for (int y = 0; y < height; ++y)
        graph.SetCost(0, y, cost);
    return graph;
}

struct ResultCase
{
    const char *_name;
    State _start;
    State _goal;
    int _wall_row; // -1: none
    float _bound;
    int _limit_ms;
    int _result;
    float _cost;
    std::vector<State> _path;
};

void PrintTo(const ResultCase &c, std::ostream *out)
{
    *out << c._name;
}

// A column of 7 hexes, each costing 2 to enter. The estimate is the hex distance, so on the way
// down from 0 to 6 the node k hexes down carries the total 2k + (6 - k) = k + 6.
const std::vector<ResultCase> ResultCases = {
    {"StartIsGoal", 3, 3, -1, 7.0f, 0, 2, 0.0f, {}},
    {"Solved", 0, 6, -1, 0.0f, 0, 0, 12.0f, {0, 1, 2, 3, 4, 5, 6}},
    // The first node over the bound of 10 is hex 5 (total 11); hex 4 carries exactly 10.
    {"BoundExceeded", 0, 6, -1, 10.0f, 0, 4, 11.0f, {}},
    {"BoundAtTheCost", 0, 6, -1, 12.0f, 0, 0, 12.0f, {0, 1, 2, 3, 4, 5, 6}},
    {"NoSolution", 0, 6, 5, 0.0f, 0, 1, 0.0f, {}},
    // The clock moves 1 ms a read: the check before the first pop already finds 1 ms gone.
    {"TimeLimitReached", 0, 6, -1, 0.0f, 1, 3, 0.0f, {}},
    {"BoundWinsOverNoSolution", 0, 6, 5, 7.0f, 0, 4, 8.0f, {}},
};

// A clock that moves one millisecond every time it is read.
struct SteppingClock
{
    std::int64_t _now = 0;
    int _reads = 0;
    PathSolver::Clock Function()
    {
        return [this] {
            ++_reads;
            const std::int64_t now = _now;
            _now += 1000000;
            return now;
        };
    }
};

using ResultCodeTest = ::testing::TestWithParam<ResultCase>;

TEST_P(ResultCodeTest, GivesCodeCostAndPath)
{
    const ResultCase &c = GetParam();
    TestHexGraph graph = Column(7, 2);
    if (c._wall_row >= 0)
        graph.SetCost(0, c._wall_row, 0);
    PathSolver solver(graph, 7, TypicalNeighbours, true);
    SteppingClock clock;
    solver.SetClock(clock.Function());
    const Query query = Solve(solver, c._start, c._goal, c._bound, c._limit_ms);
    EXPECT_EQ(static_cast<int>(query._result), c._result);
    EXPECT_EQ(query._cost, c._cost);
    EXPECT_EQ(query._path, c._path);
}

INSTANTIATE_TEST_SUITE_P(PathSolver, ResultCodeTest, ::testing::ValuesIn(ResultCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(PathSolverResult, CachedRouteStillHonoursTheBound)
{
    TestHexGraph graph = Column(7, 2);
    PathSolver solver(graph, 7, TypicalNeighbours, true);
    EXPECT_EQ(Solve(solver, 0, 6)._result, Result::Solved);
    const Query bounded = Solve(solver, 0, 6, 11.0f);
    EXPECT_EQ(bounded._result, Result::BoundExceeded);
    EXPECT_EQ(solver.Frame(), 1) << "answered from the cache";
}

TEST(PathSolverResult, UnreachableGivesOneAndIsAnsweredAgainFromTheCache)
{
    // The goal at the foot of the column is walled off by an impassable hex above it.
    TestHexGraph graph = Column(5, 1);
    graph.SetCost(0, 3, 0);
    PathSolver solver(graph, 5, TypicalNeighbours, true);
    const Query first = Solve(solver, 0, 4);
    EXPECT_EQ(static_cast<int>(first._result), 1);
    EXPECT_TRUE(first._path.empty());
    EXPECT_EQ(solver.Frame(), 1);
    const int calls = graph.AdjacentCalls();

    const Query again = Solve(solver, 0, 4);
    EXPECT_EQ(static_cast<int>(again._result), 1);
    EXPECT_TRUE(again._path.empty());
    EXPECT_EQ(solver.Frame(), 1) << "no search was made";
    EXPECT_EQ(graph.AdjacentCalls(), calls);
    const RouteCacheStatistics stats = *solver.CacheStatistics();
    EXPECT_EQ(stats._hits, 1);
    EXPECT_EQ(stats._misses, 1);
}

TEST(PathSolverResult, UnreachableWithoutCacheSearchesAgain)
{
    TestHexGraph graph = Column(5, 1);
    graph.SetCost(0, 3, 0);
    PathSolver solver(graph, 5, TypicalNeighbours, false);
    EXPECT_EQ(Solve(solver, 0, 4)._result, Result::NoSolution);
    EXPECT_EQ(Solve(solver, 0, 4)._result, Result::NoSolution);
    EXPECT_EQ(solver.Frame(), 2);
    EXPECT_FALSE(solver.CacheStatistics().has_value());
}

// A graph of one-way edges with an estimate of 0; a cost below zero is what a broken cost table
// could hand the solver.
class EdgeGraph : public micropather::Graph
{
public:
    explicit EdgeGraph(int states)
        : _edges(static_cast<std::size_t>(states))
    {}

    void Add(State from, State to, float cost) { _edges[from].push_back(StateCost{to, cost}); }

    float LeastCostEstimate(State, State) override { return 0.0f; }
    void AdjacentCost(State state, std::vector<StateCost> &adjacent) override
    {
        adjacent.insert(adjacent.end(), _edges[state].begin(), _edges[state].end());
    }
    void PrintStateInfo(State) override {}

private:
    std::vector<std::vector<StateCost>> _edges;
};

// 0 -> 1 -> 2 -> 3, and 2 -> 1 at -10: state 1, already closed, takes 2 as its parent, so the
// links back from the goal run 3, 2, 1, 2, 1, ... and never reach the start.
TEST(PathSolverResult, ParentLinksThatLoopEndTheSearchWithNoSolution)
{
    for (const bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "with route cache" : "without route cache");
        EdgeGraph graph(4);
        graph.Add(0, 1, 1.0f);
        graph.Add(1, 2, 1.0f);
        graph.Add(2, 1, -10.0f);
        graph.Add(2, 3, 100.0f);
        PathSolver solver(graph, 4, TypicalNeighbours, cache);
        const Query query = Solve(solver, 0, 3);
        EXPECT_EQ(query._result, Result::NoSolution);
        EXPECT_TRUE(query._path.empty());
        EXPECT_EQ(query._cost, 0.0f);
        // Nothing of the broken search is remembered as a route.
        if (cache) {
            EXPECT_EQ(solver.CacheStatistics()->_bytes_used, 0u);
        }
        // A search whose links are sound still finds its path.
        EXPECT_EQ(Solve(solver, 0, 2)._path, (std::vector<State>{0, 1, 2}));
    }
}

TEST(PathSolverResult, TimeLimitGivesThreeWithEmptyPath)
{
    TestHexGraph graph = Column(200, 1);
    PathSolver solver(graph, 200, TypicalNeighbours, true);
    SteppingClock clock;
    solver.SetClock(clock.Function());
    // t0 reads 0 ms; the clock is read before the 1st pop (1 ms), the 33rd (2 ms), the 65th,
    // the 97th and the 129th (5 ms), which stops the search.
    const Query query = Solve(solver, 0, 199, 0, 5);
    EXPECT_EQ(static_cast<int>(query._result), 3);
    EXPECT_TRUE(query._path.empty());
    EXPECT_EQ(query._cost, 0.0f);
    EXPECT_EQ(clock._reads, 6);
    // 128 nodes were expanded, touching the states 0 to 128.
    std::vector<State> touched;
    solver.StatesInFrame(touched);
    ASSERT_EQ(touched.size(), 129u);
    EXPECT_EQ(touched.back(), 128u);

    // Nothing was cached: the same query without a limit searches and solves.
    const Query unlimited = Solve(solver, 0, 199);
    EXPECT_EQ(unlimited._result, Result::Solved);
    EXPECT_EQ(unlimited._path.size(), 200u);
    EXPECT_EQ(clock._reads, 6) << "no limit, no clock";
    // Both searches counted, one of them stopped by its limit; a reset keeps the counts.
    solver.Reset();
    EXPECT_EQ(solver.Counts()._solves, 2);
    EXPECT_EQ(solver.Counts()._time_limit_hits, 1);
    solver.ClearCounts();
    EXPECT_EQ(solver.Counts()._solves, 0);
    EXPECT_EQ(solver.Counts()._time_limit_hits, 0);
}

TEST(PathSolverResult, TimeLimitsSwitchedOffSearchToTheEnd)
{
    TestHexGraph graph = Column(200, 1);
    PathSolver solver(graph, 200, TypicalNeighbours, false);
    SteppingClock clock;
    solver.SetClock(clock.Function());
    solver.SetTimeLimitsEnabled(false);
    const Query query = Solve(solver, 0, 199, 0, 5);
    EXPECT_EQ(query._result, Result::Solved);
    EXPECT_EQ(query._cost, 199.0f);
    EXPECT_EQ(clock._reads, 0);
}

// Cheapest costs by a plain Dijkstra over the same map, asked of NeighbourHex directly.
std::vector<long> DijkstraCosts(const TestHexGraph &graph, State start)
{
    constexpr long Unreached = -1;
    std::vector<long> best(graph.Size(), Unreached);
    using Item = std::pair<long, State>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    queue.push({0, start});
    while (!queue.empty()) {
        const auto [cost, state] = queue.top();
        queue.pop();
        if (best[state] != Unreached)
            continue;
        best[state] = cost;
        for (const State next : graph.NeighbourStates(state)) {
            if (graph.Cost(next) != 0 && best[next] == Unreached)
                queue.push({cost + graph.Cost(next), next});
        }
    }
    return best;
}

void ExpectValidPath(const TestHexGraph &graph, const Query &query, State start, State goal)
{
    ASSERT_GE(query._path.size(), 2u);
    EXPECT_EQ(query._path.front(), start);
    EXPECT_EQ(query._path.back(), goal);
    long sum = 0;
    for (std::size_t i = 1; i < query._path.size(); ++i) {
        const std::vector<State> around = graph.NeighbourStates(query._path[i - 1]);
        EXPECT_NE(std::find(around.begin(), around.end(), query._path[i]), around.end());
        EXPECT_NE(graph.Cost(query._path[i]), 0);
        sum += graph.Cost(query._path[i]);
    }
    EXPECT_EQ(static_cast<float>(sum), query._cost);
}

TEST(PathSolverOptimal, MatchesDijkstraOnRandomSmallMaps)
{
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> side(2, 12);
    std::uniform_int_distribution<int> cost(1, 5);
    std::uniform_int_distribution<int> percent(0, 99);
    int solved = 0;
    int unsolved = 0;
    for (int map = 0; map < 150; ++map) {
        TestHexGraph graph(side(random), side(random));
        const int walls = percent(random) % 30;
        for (State s = 0; s < static_cast<State>(graph.Size()); ++s)
            graph.SetStateCost(s, percent(random) < walls ? 0 : cost(random));
        // One solver per map, with and without a reset between queries: both must be optimal.
        PathSolver kept(graph, 8, TypicalNeighbours, true);
        PathSolver reset(graph, graph.Size(), TypicalNeighbours, true);
        for (int query = 0; query < 12; ++query) {
            std::uniform_int_distribution<int> pick(0, graph.Size() - 1);
            const State start = static_cast<State>(pick(random));
            const State goal = static_cast<State>(pick(random));
            if (start == goal)
                continue;
            SCOPED_TRACE(testing::Message() << "map " << map << " query " << query);
            const std::vector<long> best = DijkstraCosts(graph, start);
            reset.Reset();
            for (PathSolver *solver : {&kept, &reset}) {
                const Query found = Solve(*solver, start, goal);
                if (best[goal] < 0) {
                    EXPECT_EQ(found._result, Result::NoSolution);
                    ++unsolved;
                    continue;
                }
                ASSERT_EQ(found._result, Result::Solved);
                EXPECT_EQ(found._cost, static_cast<float>(best[goal]));
                ExpectValidPath(graph, found, start, goal);
                ++solved;
            }
        }
    }
    EXPECT_GT(solved, 500);
    EXPECT_GT(unsolved, 20);
}

// The search as the solver's rules state it, written plainly: nodes by state, a 1-based binary
// heap on totals that moves a node up only past strictly greater totals and down only to a child
// strictly smaller (the left child unless the right one is strictly smaller than it). It keeps
// the order in which it expanded the states, so that a faster solver can be held to the same
// tie order, not only to the same costs.
class ReferenceSearch
{
public:
    explicit ReferenceSearch(TestHexGraph &graph)
        : _graph(graph)
    {}

    Query Solve(State start, State goal)
    {
        _nodes.assign(static_cast<std::size_t>(_graph.Size()), Node{});
        _heap.assign(1, 0);
        _expanded.clear();
        Query query{Result::Solved, {}, 0};
        if (start == goal) {
            query._result = Result::StartIsGoal;
            return query;
        }
        Node &first = _nodes[start];
        first._g = 0;
        first._total = _graph.LeastCostEstimate(start, goal);
        Push(start);
        while (_heap.size() > 1) {
            const State at = Pop();
            if (at == goal) {
                for (State s = goal; s != NoState; s = _nodes[s]._parent)
                    query._path.insert(query._path.begin(), s);
                query._cost = _nodes[goal]._g;
                return query;
            }
            _nodes[at]._closed = true;
            _expanded.push_back(at);
            std::vector<StateCost> adjacent;
            _graph.AdjacentCost(at, adjacent);
            for (const StateCost &step : adjacent) {
                if (!(step._cost < Impassable))
                    continue;
                Node &next = _nodes[step._state];
                const float g = _nodes[at]._g + step._cost;
                const bool known = next._position > 0 || next._closed;
                if (known && !(g < next._g))
                    continue;
                next._parent = at;
                next._g = g;
                next._total = g + _graph.LeastCostEstimate(step._state, goal);
                if (!known)
                    Push(step._state);
                else if (next._position > 0)
                    MoveUp(next._position);
            }
        }
        query._result = Result::NoSolution;
        return query;
    }

    const std::vector<State> &Expanded() const { return _expanded; }

private:
    static constexpr State NoState = 0xFFFFFFFFu;

    struct Node
    {
        float _g = Impassable;
        float _total = Impassable;
        State _parent = NoState;
        int _position = 0;
        bool _closed = false;
    };

    float Total(int position) const { return _nodes[_heap[position]]._total; }
    void Put(int position, State state)
    {
        _heap[position] = state;
        _nodes[state]._position = position;
    }
    void Push(State state)
    {
        _heap.push_back(state);
        MoveUp(static_cast<int>(_heap.size()) - 1);
    }
    void MoveUp(int position)
    {
        const State state = _heap[position];
        while (position > 1 && Total(position / 2) > _nodes[state]._total) {
            Put(position, _heap[position / 2]);
            position /= 2;
        }
        Put(position, state);
    }
    State Pop()
    {
        const State top = _heap[1];
        _nodes[top]._position = 0;
        const State last = _heap.back();
        _heap.pop_back();
        if (last == top)
            return top;
        int position = 1;
        const int size = static_cast<int>(_heap.size()) - 1;
        for (;;) {
            int child = 2 * position;
            if (child > size)
                break;
            if (child + 1 <= size && Total(child + 1) < Total(child))
                ++child;
            if (!(Total(child) < _nodes[last]._total))
                break;
            Put(position, _heap[child]);
            position = child;
        }
        Put(position, last);
        return top;
    }

    TestHexGraph &_graph;
    std::vector<Node> _nodes;
    std::vector<State> _heap;
    std::vector<State> _expanded;
};

// A graph that lists the states whose neighbours the solver asks for: after a reset the solver
// asks once for each state it expands, in the order it expands them.
class RecordingGraph : public micropather::Graph
{
public:
    explicit RecordingGraph(TestHexGraph &graph)
        : _graph(graph)
    {}
    float LeastCostEstimate(State a, State b) override { return _graph.LeastCostEstimate(a, b); }
    void AdjacentCost(State state, std::vector<StateCost> &adjacent) override
    {
        _asked.push_back(state);
        _graph.AdjacentCost(state, adjacent);
    }
    void PrintStateInfo(State) override {}

    std::vector<State> _asked;

private:
    TestHexGraph &_graph;
};

enum class Pattern
{
    Uniform, // every step alike: a great many equal totals
    Mixed,   // 1 to 5, some hexes impassable
    Walled   // walls with gaps: long detours
};

// 0 to n - 1 from the generator's raw numbers, the same with every standard library.
int Draw(std::mt19937 &random, int n)
{
    return static_cast<int>(random() % static_cast<std::uint32_t>(n));
}

TestHexGraph PatternMap(int width, int height, Pattern pattern, std::mt19937 &random)
{
    TestHexGraph graph(width, height);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            switch (pattern) {
            case Pattern::Uniform:
                break;
            case Pattern::Mixed:
                graph.SetCost(x, y, Draw(random, 100) < 12 ? 0 : 1 + Draw(random, 5));
                break;
            case Pattern::Walled:
                if (x % 7 == 3 && (y + 3 * x) % 19 > 1)
                    graph.SetCost(x, y, 0);
                break;
            }
        }
    }
    return graph;
}

TEST(PathSolverOrder, ExpandsInTheOrderOfTheTieRulesAndFindsTheSamePaths)
{
    std::mt19937 random(52);
    int compared = 0;
    for (const Pattern pattern : {Pattern::Uniform, Pattern::Mixed, Pattern::Walled}) {
        for (const int side : {9, 24, 41}) {
            TestHexGraph graph = PatternMap(side, side + 3, pattern, random);
            RecordingGraph recording(graph);
            PathSolver solver(recording, graph.Size(), TypicalNeighbours, true);
            ReferenceSearch reference(graph);
            for (int query = 0; query < 40; ++query) {
                const State start = static_cast<State>(Draw(random, graph.Size()));
                const State goal = static_cast<State>(Draw(random, graph.Size()));
                SCOPED_TRACE(testing::Message() << "pattern " << static_cast<int>(pattern)
                                                << " side " << side << " from " << start
                                                << " to " << goal);
                solver.Reset();
                recording._asked.clear();
                const Query found = Solve(solver, start, goal);
                const Query expected = reference.Solve(start, goal);
                ASSERT_EQ(found._result, expected._result);
                EXPECT_EQ(found._path, expected._path);
                EXPECT_EQ(found._cost, expected._cost);
                EXPECT_EQ(recording._asked, reference.Expanded());
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 360);
}

// Every answer of a long run of queries folded into one number: results, costs and paths, with a
// reset before each query, with none (the route cache and the neighbour lists kept, nodes beyond
// a small first block), with a reset now and then, with and without cost bounds. The number is
// what the solver gave before it was made faster; a change of any path or cost shows here.
std::uint64_t AnswersDigest()
{
    std::uint64_t digest = 14695981039346656037ull;
    const auto fold = [&digest](std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            digest ^= (value >> (8 * byte)) & 0xFFu;
            digest *= 1099511628211ull;
        }
    };
    std::mt19937 random(1863);
    for (const Pattern pattern : {Pattern::Uniform, Pattern::Mixed, Pattern::Walled}) {
        for (const int side : {30, 57}) {
            TestHexGraph graph = PatternMap(side, side, pattern, random);
            for (const int reset_every : {1, 0, 10}) {
                const int per_block = reset_every == 0 ? 8 : graph.Size();
                PathSolver solver(graph, per_block, TypicalNeighbours, true);
                for (int query = 0; query < 100; ++query) {
                    if (reset_every > 0 && query % reset_every == 0)
                        solver.Reset();
                    const State start = static_cast<State>(Draw(random, graph.Size()));
                    const State goal = static_cast<State>(Draw(random, graph.Size()));
                    const float limit =
                        query % 3 == 0 ? static_cast<float>(Draw(random, 3 * side)) : 0;
                    const Query found = Solve(solver, start, goal, limit);
                    fold(static_cast<std::uint64_t>(found._result));
                    std::uint32_t bits = 0;
                    std::memcpy(&bits, &found._cost, sizeof bits);
                    fold(bits);
                    fold(found._path.size());
                    for (const State s : found._path)
                        fold(s);
                }
            }
        }
    }
    return digest;
}

TEST(PathSolverOrder, AnswersAsBeforeTheSolverWasMadeFaster)
{
    EXPECT_EQ(AnswersDigest(), 12114211892896231643u);
}

// Nodes of states 1, 2, ... with the given totals, in a heap over their pool.
struct HeapFixture
{
    explicit HeapFixture(const std::vector<float> &totals)
        : _pool(8, TypicalNeighbours)
        , _heap(_pool)
    {
        _pool.NewSearch();
        State state = 1;
        for (const float total : totals)
            _heap.Push(_pool.GetNode(state++, total, 0, NoNode));
    }
    void Lower(State state, float total)
    {
        _pool.Node(state).SetCosts(total, 0);
        _heap.Update(state);
    }
    std::vector<State> PopAll()
    {
        std::vector<State> order;
        while (!_heap.IsEmpty())
            order.push_back(_pool.Node(_heap.Pop())._state);
        return order;
    }
    NodePool _pool;
    OpenHeap _heap;
};

TEST(OpenHeap, EqualTotalsKeepTheNodeInPlace)
{
    // Three equal totals: after the first pop the last node moves to the top and stays there,
    // since its left child is not strictly smaller.
    HeapFixture fixture({1, 1, 1});
    EXPECT_EQ(fixture.PopAll(), (std::vector<State>{1, 3, 2}));
}

TEST(OpenHeap, LeftChildWinsATieBetweenChildren)
{
    HeapFixture fixture({1, 2, 2, 3});
    EXPECT_EQ(fixture.PopAll(), (std::vector<State>{1, 2, 3, 4}));
    EXPECT_FALSE(fixture._pool.Node(1).IsOpen());
    EXPECT_EQ(fixture._pool.Node(1)._heap_position, SearchNode::NotInHeap);
}

TEST(OpenHeap, ImprovedNodeMovesUpOnlyPastStrictlyGreaterTotals)
{
    HeapFixture fixture({5, 6, 7, 8});
    fixture.Lower(4, 5); // ties with the top: stops below it
    EXPECT_EQ(fixture._pool.Node(4)._heap_position, 2);
    fixture.Lower(3, 4);
    EXPECT_EQ(fixture._pool.Node(3)._heap_position, 1);
    // 3 leaves the last node, 2, on top; its children 4 and 1 tie and the left one, 4, moves up.
    EXPECT_EQ(fixture.PopAll(), (std::vector<State>{3, 4, 1, 2}));
}

struct PinnedCase
{
    const char *_name;
    int _start_x, _start_y, _goal_x, _goal_y;
    std::vector<State> _path;
};

// On a uniform 3x3 map two routes of 2 steps join each pair; the one the solver takes follows
// from the neighbour order and the heap's tie rules (worked through by hand).
const std::vector<PinnedCase> PinnedCases = {
    // Up-Right is listed before Down-Right: (1,1) enters the heap first and is expanded first.
    {"RightwardsThroughTheUpperHex", 0, 1, 2, 1, {3, 4, 5}},
    // Down-Left is listed before Up-Left: (1,2) is expanded first and becomes the goal's parent.
    {"LeftwardsThroughTheLowerHex", 2, 1, 0, 1, {5, 7, 3}},
};

void PrintTo(const PinnedCase &c, std::ostream *out)
{
    *out << c._name;
}

using PinnedPathTest = ::testing::TestWithParam<PinnedCase>;

TEST_P(PinnedPathTest, FollowsTheTieRules)
{
    const PinnedCase &c = GetParam();
    TestHexGraph graph(3, 3);
    PathSolver solver(graph, 9, TypicalNeighbours, true);
    const Query query =
        Solve(solver, graph.StateOf(c._start_x, c._start_y), graph.StateOf(c._goal_x, c._goal_y));
    EXPECT_EQ(query._result, Result::Solved);
    EXPECT_EQ(query._cost, 2.0f);
    EXPECT_EQ(query._path, c._path);
}

INSTANTIATE_TEST_SUITE_P(PathSolver, PinnedPathTest, ::testing::ValuesIn(PinnedCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(PathSolverCache, RepeatedQueryGetsTheSamePathWithoutASearch)
{
    TestHexGraph graph(6, 6);
    graph.SetCost(2, 2, 4);
    graph.SetCost(3, 3, 0);
    PathSolver solver(graph, 36, TypicalNeighbours, true);
    const Query first = Solve(solver, graph.StateOf(0, 0), graph.StateOf(5, 5));
    ASSERT_EQ(first._result, Result::Solved);
    const int calls = graph.AdjacentCalls();
    const int frame = solver.Frame();

    const Query again = Solve(solver, graph.StateOf(0, 0), graph.StateOf(5, 5));
    EXPECT_EQ(again._result, Result::Solved);
    EXPECT_EQ(again._path, first._path);
    EXPECT_EQ(again._cost, first._cost);
    EXPECT_EQ(solver.Frame(), frame);
    EXPECT_EQ(graph.AdjacentCalls(), calls);

    // Any later part of a cached route is a cached route to the same goal.
    const std::vector<State> tail(first._path.begin() + 2, first._path.end());
    const Query rest = Solve(solver, tail.front(), graph.StateOf(5, 5));
    EXPECT_EQ(rest._path, tail);
    EXPECT_EQ(solver.Frame(), frame);
    EXPECT_EQ(solver.CacheStatistics()->_hits, 2);
}

TEST(PathSolverCache, ThreeQuartersFullStopsStoringButSearchesGoOn)
{
    // Four nodes per block: a route cache of 16 entries, of which 12 may be used. The foot of
    // the column, 13, is cut off by the impassable 12.
    TestHexGraph graph = Column(14, 1);
    graph.SetCost(0, 12, 0);
    PathSolver solver(graph, 4, TypicalNeighbours, true);
    const Query long_route = Solve(solver, 0, 9);
    ASSERT_EQ(long_route._result, Result::Solved);
    EXPECT_EQ(solver.CacheStatistics()->_bytes_used, 9u * 16u);
    EXPECT_EQ(solver.CacheStatistics()->_bytes_allocated, 16u * 16u);

    // 9 used + a path of 3 states fits in 12: two more entries.
    EXPECT_EQ(Solve(solver, 11, 9)._result, Result::Solved);
    EXPECT_EQ(solver.CacheStatistics()->_bytes_used, 11u * 16u);

    // 11 used + 3 states would pass 12: the route is found but not stored.
    const Query short_route = Solve(solver, 10, 8);
    EXPECT_EQ(short_route._result, Result::Solved);
    EXPECT_EQ(short_route._path, (std::vector<State>{10, 9, 8}));
    EXPECT_EQ(short_route._cost, 2.0f);
    int frame = solver.Frame();
    EXPECT_EQ(Solve(solver, 10, 8)._path, short_route._path);
    EXPECT_EQ(solver.Frame(), frame + 1) << "searched again";
    EXPECT_EQ(solver.CacheStatistics()->_bytes_used, 11u * 16u);

    // One unsolvable pair still fits, reaching three quarters; the next is not stored.
    EXPECT_EQ(Solve(solver, 0, 13)._result, Result::NoSolution);
    EXPECT_EQ(solver.CacheStatistics()->_fraction_used, 0.75);
    EXPECT_EQ(Solve(solver, 1, 13)._result, Result::NoSolution);
    frame = solver.Frame();
    EXPECT_EQ(Solve(solver, 1, 13)._result, Result::NoSolution);
    EXPECT_EQ(solver.Frame(), frame + 1) << "searched again";
    EXPECT_EQ(Solve(solver, 0, 13)._result, Result::NoSolution);
    EXPECT_EQ(solver.Frame(), frame + 1) << "answered from the cache";
    EXPECT_EQ(solver.CacheStatistics()->_fraction_used, 0.75);
}

TEST(PathSolverCache, ResetAfterCostChangeFindsTheNewRoute)
{
    // Two ways round a wall on a 3x3 map; raising the cost of the way taken moves the route.
    TestHexGraph graph(3, 3);
    PathSolver solver(graph, 9, TypicalNeighbours, true);
    const State start = graph.StateOf(0, 1);
    const State goal = graph.StateOf(2, 1);
    EXPECT_EQ(Solve(solver, start, goal)._path, (std::vector<State>{3, 4, 5}));

    graph.SetCost(1, 1, 5);
    // Without a reset the old costs are still cached.
    EXPECT_EQ(Solve(solver, start, goal)._path, (std::vector<State>{3, 4, 5}));

    solver.Reset();
    EXPECT_EQ(solver.Frame(), 0);
    EXPECT_EQ(solver.CacheStatistics()->_bytes_used, 0u);
    EXPECT_EQ(solver.CacheStatistics()->_hits, 0);
    const Query moved = Solve(solver, start, goal);
    EXPECT_EQ(moved._path, (std::vector<State>{3, 7, 5}));
    EXPECT_EQ(moved._cost, 2.0f);

    graph.SetCost(1, 2, 0);
    solver.Reset();
    // Round the top row is now cheaper than through the dear hex.
    const Query around = Solve(solver, start, goal);
    EXPECT_EQ(around._path, (std::vector<State>{3, 0, 1, 2, 5}));
    EXPECT_EQ(around._cost, 4.0f);
}

TEST(PathSolverReach, ListsStatesWithinTheLimitCheapestFirst)
{
    // Costs down a column of 6: 1, 2, 3, 1, 1 to enter hexes 1 to 5.
    TestHexGraph graph = Column(6, 1);
    graph.SetCost(0, 2, 2);
    graph.SetCost(0, 3, 3);
    PathSolver solver(graph, 6, TypicalNeighbours, true);
    std::vector<StateCost> reached;
    solver.ReachWithin(0, 6.0f, reached);
    ASSERT_EQ(reached.size(), 4u);
    const std::vector<std::pair<State, float>> expected{{0, 0}, {1, 1}, {2, 3}, {3, 6}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reached[i]._state, expected[i].first);
        EXPECT_EQ(reached[i]._cost, expected[i].second);
    }
    solver.ReachWithin(3, 1.0f, reached);
    ASSERT_EQ(reached.size(), 2u);
    EXPECT_EQ(reached[1]._state, 4u);
    // The states below and above 3 were touched; the far end was not.
    std::vector<State> touched;
    solver.StatesInFrame(touched);
    EXPECT_EQ(touched, (std::vector<State>{2, 3, 4, 5}));
}

} // namespace
