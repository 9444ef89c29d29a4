#pragma once
// The A* path solver of the computer opponent and the path layer: cheapest paths between two
// states of a micropather::Graph, with a time limit, a cost bound, cached neighbour lists and a
// cache of solved and unsolvable routes.

#include "src/Ai/micropather.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using micropather::State;
using micropather::StateCost;

// One state's bookkeeping in the search. Costs are valid only while _frame is the solver's frame.
struct SearchNode
{
    // Sets the costs and parent for this frame; keeps the neighbour list.
    void Init(int frame, State state, float cost_from_start, float estimate, SearchNode *parent);
    // Fresh for this frame: unreached, no parent, neither open nor closed.
    void Reinit(int frame);
    void SetCosts(float cost_from_start, float estimate);

    State _state;
    float _cost_from_start;
    float _estimate;
    float _total; // the largest float when either part is
    SearchNode *_parent;
    int _frame;
    int _neighbour_count; // -1 until the graph has been asked
    int _neighbour_index; // into the pool's neighbour cache; -1 when not cached
    int _heap_position;   // -1 when not in the open heap
    bool _in_open;
    bool _in_closed;
};

struct NeighbourEntry
{
    SearchNode *_node;
    float _cost;
};

// The nodes of the states reached since the last Clear, one per state, and the neighbour lists
// of the expanded ones. Clear is constant-time: a generation stamp retires every node and lookup.
class NodePool
{
public:
    NodePool(int nodes_per_block, int typical_neighbours);

    // The node of `state`, initialised for `frame` unless it is already valid in that frame.
    SearchNode *GetNode(int frame, State state, float cost_from_start, float estimate,
                        SearchNode *parent);
    void Clear();

    // Appends the list to the neighbour cache when all of it fits; its index, else nothing.
    std::optional<int> CacheNeighbours(const std::vector<NeighbourEntry> &list);
    const NeighbourEntry *CachedNeighbours(int index) const { return &_neighbour_cache[index]; }

    int NodesInUse() const { return _in_use; }
    int NodesAvailable() const { return static_cast<int>(_blocks.size()) * _per_block - _in_use; }
    // The i-th node taken since the last Clear, 0 <= i < NodesInUse().
    const SearchNode &NodeAt(int i) const { return _blocks[i / _per_block][i % _per_block]; }

private:
    struct Slot
    {
        State _state;
        std::uint32_t _generation; // the slot is empty unless this is the pool's generation
        SearchNode *_node;
    };

    SearchNode *TakeNode();
    std::uint32_t Bucket(State state) const;
    void GrowTable();

    int _per_block;
    std::vector<std::unique_ptr<SearchNode[]>> _blocks; // the first is kept for the lifetime
    int _in_use;
    std::vector<Slot> _slots; // open addressing, linear probing, a power of two in size
    int _slot_bits;
    std::uint32_t _generation;
    std::vector<NeighbourEntry> _neighbour_cache;
    int _neighbour_cache_used;
};

// A 1-based binary min-heap on total cost; on equal totals the node already in place stays.
class OpenHeap
{
public:
    OpenHeap();

    void Clear();
    [[nodiscard]] bool IsEmpty() const { return _heap.size() == 1; }
    void Push(SearchNode *node);
    SearchNode *Pop();
    // The node's total went down: move it up from where it is.
    void Update(SearchNode *node);

private:
    void MoveUp(int position);
    void MoveDown(int position);

    std::vector<SearchNode *> _heap; // slot 0 stays empty
};

struct RouteCacheStatistics
{
    std::size_t _bytes_allocated;
    std::size_t _bytes_used;
    double _fraction_used;
    int _hits;
    int _misses;
    double _hit_fraction;
};

// Solved routes, one entry per step {start, goal, next, step cost}, and pairs without a route.
class RouteCache
{
public:
    enum class Answer
    {
        Route,
        NoRoute,
        Miss
    };

    explicit RouteCache(int entries);

    // On Route the path runs from start to goal and cost is the sum of its step costs.
    Answer Solve(State start, State goal, std::vector<State> &path, float &cost);
    // step_costs[i] is the cost from path[i] to path[i + 1].
    void AddRoute(const std::vector<State> &path, const std::vector<float> &step_costs);
    void AddNoSolution(State goal, State start);
    void Reset();

    int Used() const { return _used; }
    int Entries() const { return static_cast<int>(_entries.size()); }
    RouteCacheStatistics Statistics() const;

private:
    struct Entry
    {
        State _start;
        State _goal;
        State _next;
        float _cost; // the largest float: no route from start to goal
    };

    // The slot holding (start, goal), or the empty slot where it belongs.
    std::size_t Find(State start, State goal) const;
    static bool IsEmpty(const Entry &entry) { return entry._start == 0 && entry._goal == 0; }
    // Stores the entry unless its key is already there.
    void Insert(const Entry &entry);
    // Room for `count` more entries without passing three quarters of the table.
    [[nodiscard]] bool HasRoom(std::size_t count) const;

    std::vector<Entry> _entries;
    std::vector<std::size_t> _used_slots; // so that Reset clears only what was written
    int _used;
    int _hits;
    int _misses;
};

class PathSolver
{
public:
    enum class Result : int
    {
        Solved = 0,
        NoSolution = 1,
        StartIsGoal = 2,
        TimeLimitReached = 3,
        BoundExceeded = 4
    };

    // Nanoseconds from a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    PathSolver(micropather::Graph &graph, int nodes_per_block, int typical_neighbours,
               bool use_route_cache);
    ~PathSolver();
    PathSolver(const PathSolver &) = delete;
    PathSolver &operator=(const PathSolver &) = delete;

    // cost: in, the bound (0 or less: none); out, the path cost, or on BoundExceeded the total
    // of the first node found over the bound. A time limit of 0 or less: none.
    Result Solve(State start, State goal, std::vector<State> &path, float &cost,
                 int time_limit_ms);
    // Every state whose cost from start is at most max_cost, cheapest first, start included.
    void ReachWithin(State start, float max_cost, std::vector<StateCost> &reached);
    // The states whose nodes the last search set up.
    void StatesInFrame(std::vector<State> &states) const;
    // Must follow every change of the graph's costs: neighbour lists keep their step costs.
    void Reset();

    std::optional<RouteCacheStatistics> CacheStatistics() const;
    int Frame() const { return _frame; }

    void SetClock(Clock clock);
    // Off: every search runs to its end, whatever limit it is given.
    void SetTimeLimitsEnabled(bool enabled) { _time_limits_enabled = enabled; }

private:
    // Relaxes the neighbours of a node just closed; without a goal every estimate is 0.
    void Expand(SearchNode *node, std::optional<State> goal);
    const NeighbourEntry *Neighbours(SearchNode *node, int &count);
    float Estimate(State state, std::optional<State> goal);
    void BuildPath(SearchNode *goal_node, std::vector<State> &path);
    float StepCost(SearchNode *from, State to);

    micropather::Graph &_graph;
    NodePool _pool;
    OpenHeap _open;
    std::vector<StateCost> _adjacent;         // the graph's answer
    std::vector<NeighbourEntry> _neighbours;  // the same with nodes
    std::vector<float> _step_costs;           // of a path being cached
    std::vector<SearchNode *> _path_nodes;    // of a path being built
    int _frame;
    std::unique_ptr<RouteCache> _route_cache; // null when off
    Clock _clock;
    bool _time_limits_enabled;
};
