#pragma once
// The A* path solver of the computer opponent and the path layer: cheapest paths between two
// states of a micropather::Graph, with a time limit, a cost bound, cached neighbour lists and a
// cache of solved and unsolvable routes.

#include "src/Ai/micropather.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// A node's number in its pool: the state itself for states below the first block's size.
using NodeId = std::uint32_t;
constexpr NodeId NoNode = 0xFFFFFFFFu;

// One state's bookkeeping in the search, kept to 32 bytes and aligned to them, so that a node
// never straddles two cache lines: the search touches many of them.
struct alignas(32) SearchNode
{
    static constexpr int Closed = -1;
    static constexpr int NotInHeap = 0; // heap positions start at 1

    [[nodiscard]] bool IsOpen() const { return _heap_position > 0; }
    [[nodiscard]] bool IsClosed() const { return _heap_position == Closed; }
    // The largest float when either part is.
    static float Total(float cost_from_start, float estimate)
    {
        if (cost_from_start == micropather::Impassable || estimate == micropather::Impassable)
            return micropather::Impassable;
        return cost_from_start + estimate;
    }
    [[nodiscard]] float Total() const { return Total(_cost_from_start, _estimate); }
    void SetCosts(float cost_from_start, float estimate)
    {
        _cost_from_start = cost_from_start;
        _estimate = estimate;
    }

    micropather::State _state;
    float _cost_from_start;
    // Kept rather than the total: the graph gives a state the same estimate towards the same goal
    // every time, so a node whose cost from the start improves needs no new call for it, and the
    // total, worked out again from both, comes out the same to the bit.
    float _estimate;
    // The search in which the costs were last set; searches are numbered across resets, so an
    // older number also tells a node left over from before the last reset.
    std::uint32_t _search;
    NodeId _parent;
    int _neighbour_count; // -1 until the graph has been asked
    int _neighbour_index; // into the pool's neighbour cache; -1 when not cached
    int _heap_position;   // > 0 in the open heap there; Closed; or NotInHeap
};
static_assert(sizeof(SearchNode) == 32);

struct NeighbourEntry
{
    NodeId _node;
    float _cost;
};

// The nodes of the states reached since the last Clear, one per state, and the neighbour lists
// of the expanded ones. The first block holds the states below its size at their own index;
// other states take nodes from further blocks through a hash table. Clear is constant-time:
// a node or table slot stamped with a search from before it no longer counts.
class NodePool
{
public:
    NodePool(int nodes_per_block, int typical_neighbours);

    // Starts a search; its number.
    std::uint32_t NewSearch();
    // Searches since the last Clear.
    int SearchesSinceClear() const { return static_cast<int>(_search - _first_search) + 1; }
    std::uint32_t Search() const { return _search; }

    // The node of `state`, initialised for the current search unless it already was.
    NodeId GetNode(micropather::State state, float cost_from_start, float estimate, NodeId parent)
    {
        if (state < static_cast<micropather::State>(_per_block)) {
            SearchNode &node = _first_block[state];
            if (node._search < _first_search)
                Take(node);
            else if (node._search == _search)
                return state;
            Init(node, state, cost_from_start, estimate, parent);
            return state;
        }
        return GetFarNode(state, cost_from_start, estimate, parent);
    }
    // The node of a state listed as a neighbour: unreached, without a parent, unless the current
    // search has set it up already. GetNode with those costs, without its arithmetic.
    NodeId GetNeighbourNode(micropather::State state)
    {
        if (state < static_cast<micropather::State>(_per_block)) {
            SearchNode &node = _first_block[state];
            if (node._search == _search)
                return state;
            if (node._search < _first_search)
                Take(node);
            InitUnreached(node, state);
            return state;
        }
        return GetFarNode(state, Impassable, Impassable, NoNode);
    }
    SearchNode &Node(NodeId id)
    {
        if (id < static_cast<NodeId>(_per_block))
            return _first_block[id];
        return FarNode(id);
    }
    // The first block stays where it is for the pool's lifetime; the hot loops keep its address.
    SearchNode *FirstBlock() const { return _first_block.get(); }
    NodeId PerBlock() const { return static_cast<NodeId>(_per_block); }
    SearchNode &FarNode(NodeId id);
    // Unreached, no parent, neither open nor closed, for the current search.
    void Refresh(SearchNode &node) { InitUnreached(node, node._state); }
    // The first search since the last Clear: a node stamped before it is free to be taken again.
    std::uint32_t FirstSearch() const { return _first_search; }
    // A node stamped before the last Clear counts as in use again, its neighbour list unknown;
    // the caller then stamps it for the current search and sets it up.
    void Take(SearchNode &node)
    {
        node._neighbour_count = -1;
        node._neighbour_index = -1;
        ++_in_use;
    }
    void Clear();

    // Room at the end of the neighbour cache for a list of `count`, or null.
    NeighbourEntry *NeighbourRoom(int count)
    {
        if (count > _neighbour_cache_size - _neighbour_cache_used)
            return nullptr;
        return &_neighbour_cache[_neighbour_cache_used];
    }
    // The list just written into NeighbourRoom is kept; its index.
    int KeepNeighbours(int count)
    {
        const int index = _neighbour_cache_used;
        _neighbour_cache_used += count;
        return index;
    }
    NeighbourEntry *CachedNeighbours(int index) { return &_neighbour_cache[index]; }

    int NodesInUse() const { return _in_use; }
    // The states of the nodes set up in the current search: the first block's in state order,
    // then the rest in the order they were taken.
    void StatesInSearch(std::vector<micropather::State> &states) const;

private:
    static constexpr float Impassable = micropather::Impassable;

    struct Slot
    {
        micropather::State _state;
        std::uint32_t _search; // the slot is empty when this is from before the last Clear
        NodeId _node;
    };

    void InitUnreached(SearchNode &node, micropather::State state)
    {
        node._state = state;
        node._cost_from_start = Impassable;
        node._estimate = Impassable;
        node._parent = NoNode;
        node._search = _search;
        node._heap_position = SearchNode::NotInHeap;
    }
    void Init(SearchNode &node, micropather::State state, float cost_from_start, float estimate,
              NodeId parent)
    {
        node._state = state;
        node.SetCosts(cost_from_start, estimate);
        node._parent = parent;
        node._search = _search;
        node._heap_position = SearchNode::NotInHeap;
    }
    NodeId GetFarNode(micropather::State state, float cost_from_start, float estimate,
                      NodeId parent);
    const SearchNode &FarNode(NodeId id) const;
    std::uint32_t Bucket(micropather::State state) const;
    void GrowTable();

    int _per_block;
    std::unique_ptr<SearchNode[]> _first_block;
    std::vector<std::unique_ptr<SearchNode[]>> _blocks; // for states beyond the first block
    int _far_in_use;
    int _in_use;
    std::vector<Slot> _slots; // open addressing, linear probing, a power of two in size
    int _slot_bits;
    std::uint32_t _search;       // the current search
    std::uint32_t _first_search; // the first search after the last Clear
    std::unique_ptr<NeighbourEntry[]> _neighbour_cache;
    int _neighbour_cache_size;
    int _neighbour_cache_used;
};

// A node by its number, as the hot loops reach it: the first block directly, the others through
// the pool. Held in a local, its two fields stay in registers across the stores of a loop.
struct NodeAccess
{
    explicit NodeAccess(NodePool &pool)
        : _first(pool.FirstBlock())
        , _per_block(pool.PerBlock())
        , _pool(&pool)
    {}
    SearchNode &operator[](NodeId id) const
    {
        return id < _per_block ? _first[id] : _pool->FarNode(id);
    }

    SearchNode *_first;
    NodeId _per_block;
    NodePool *_pool;
};

// A 1-based binary min-heap on total cost; on equal totals the node already in place stays.
// Its operations are inline: the search spends much of its time in them.
class OpenHeap
{
public:
    explicit OpenHeap(NodePool &pool);

    void Clear() { _heap.resize(1); }
    [[nodiscard]] bool IsEmpty() const { return _heap.size() == 1; }
    void Push(NodeId id) { Push(id, _pool.Node(id).Total()); }
    // The same with the node's total worked out by the caller.
    void Push(NodeId id, float total)
    {
        _heap.push_back(Entry{OrderKey(total), id});
        MoveUp(static_cast<int>(_heap.size()) - 1);
    }
    // The smallest total, that of the node Pop gives next; the heap must not be empty.
    [[nodiscard]] float TopTotal() const { return _pool.Node(_heap[1]._node).Total(); }
    NodeId Pop()
    {
        const NodeId top = _heap[1]._node;
        _pool.Node(top)._heap_position = SearchNode::NotInHeap;
        const Entry last = _heap.back();
        _heap.pop_back();
        if (last._node != top)
            MoveDown(last);
        return top;
    }
    // The node's total went down: move it up from where it is.
    void Update(NodeId id)
    {
        const SearchNode &node = _pool.Node(id);
        Lower(node._heap_position, node.Total());
    }
    // The same for the node at `position`, whose total went down to `total`.
    void Lower(int position, float total)
    {
        _heap[position]._key = OrderKey(total);
        MoveUp(position);
    }

private:
    // A total as an integer that orders as the total does (minus zero as zero; a total is never
    // NaN): integer loads and comparisons take fewer cycles than floating-point ones, and the
    // sift from the top is a chain of them, one level waiting for the one above.
    static std::int32_t OrderKey(float total)
    {
        std::int32_t bits = 0;
        std::memcpy(&bits, &total, sizeof bits);
        if (bits == std::numeric_limits<std::int32_t>::min()) bits = 0;
        // Negative floats grow more negative with their magnitude bits: those are turned round.
        return bits ^ ((bits >> 31) & std::numeric_limits<std::int32_t>::max());
    }

    // The total's key sits beside the node so that comparisons stay within the heap's own memory.
    struct Entry
    {
        std::int32_t _key;
        NodeId _node;
    };

    static void Place(Entry *heap, const NodeAccess &nodes, int position, Entry entry)
    {
        heap[position] = entry;
        nodes[entry._node]._heap_position = position;
    }

    void MoveUp(int position)
    {
        Entry *heap = _heap.data();
        const NodeAccess nodes(_pool);
        const Entry entry = heap[position];
        while (position > 1) {
            const Entry parent = heap[position / 2];
            if (!(parent._key > entry._key)) break;
            Place(heap, nodes, position, parent);
            position /= 2;
        }
        Place(heap, nodes, position, entry);
    }

    // Puts `entry` in the place of the top, which has left. The rule: the left child is tried
    // first and the right one wins only when strictly smaller than it; the entry moves down only
    // to a child strictly smaller than itself. Going down from the top by that rule moves each
    // entry on the way once and stops where the entry belongs; the search's totals tie often,
    // and the entry stops on average half a level (costs that differ) to over two levels
    // (uniform costs) above the leaves, below which a descent to a leaf and back moved entries
    // twice.
    void MoveDown(const Entry entry)
    {
        Entry *heap = _heap.data();
        const NodeAccess nodes(_pool);
        const int size = static_cast<int>(_heap.size()) - 1;
        int hole = 1;
        int left = 2;
        // The child is picked by arithmetic on the comparison, not by a branch: which child is
        // smaller is a coin toss the processor cannot predict.
        while (left < size) {
            const int child = left + (heap[left + 1]._key < heap[left]._key ? 1 : 0);
            const Entry moved = heap[child];
            if (!(moved._key < entry._key)) {
                Place(heap, nodes, hole, entry);
                return;
            }
            Place(heap, nodes, hole, moved);
            hole = child;
            left = 2 * hole;
        }
        if (left == size && heap[left]._key < entry._key) {
            Place(heap, nodes, hole, heap[left]);
            hole = left;
        }
        Place(heap, nodes, hole, entry);
    }

    NodePool &_pool;
    std::vector<Entry> _heap; // slot 0 stays empty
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
    Answer Solve(micropather::State start, micropather::State goal,
                 std::vector<micropather::State> &path, float &cost);
    // step_costs[i] is the cost from path[i] to path[i + 1].
    void AddRoute(const std::vector<micropather::State> &path,
                  const std::vector<float> &step_costs);
    void AddNoSolution(micropather::State goal, micropather::State start);
    void Reset();

    int Used() const { return _used; }
    int Entries() const { return static_cast<int>(_size); }
    RouteCacheStatistics Statistics() const;

private:
    struct Entry
    {
        micropather::State _start;
        micropather::State _goal;
        micropather::State _next;
        float _cost; // the largest float: no route from start to goal
    };

    // The slot holding (start, goal), or the empty slot where it belongs.
    std::size_t Find(micropather::State start, micropather::State goal) const;
    static bool IsEmpty(const Entry &entry) { return entry._start == 0 && entry._goal == 0; }
    // Stores the entry unless its key is already there.
    void Insert(const Entry &entry);
    // Room for `count` more entries without passing three quarters of the table.
    [[nodiscard]] bool HasRoom(std::size_t count) const;

    // Gives back what calloc gave.
    struct FreeEntries
    {
        void operator()(Entry *entries) const { std::free(entries); }
    };

    std::size_t _size; // entries
    // From calloc: an empty slot is all zero bytes, and the system hands a table this large over
    // as zero pages, touched only where a route is stored. Filling it slot by slot took a tenth of
    // the load of a 250 x 250 battle, which makes the solver afresh.
    std::unique_ptr<Entry[], FreeEntries> _entries;
    std::uint64_t _inverse_size; // 2^64 / entry count, rounded up, for the slot's modulo
    std::vector<std::size_t> _used_slots; // so that Reset clears only what was written
    int _used;
    int _hits;
    int _misses;
};

// Cheapest paths by A*; the path layer owns one over the engine's own hex graph.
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
    // of the first node found over the bound. A time limit of 0 or less: none; otherwise the
    // clock is read before the first pop and every 32nd after it.
    Result Solve(micropather::State start, micropather::State goal,
                 std::vector<micropather::State> &path, float &cost, int time_limit_ms);
    // Every state whose cost from start is at most max_cost, cheapest first, start included.
    void ReachWithin(micropather::State start, float max_cost,
                     std::vector<micropather::StateCost> &reached);
    // The states whose nodes the last search set up.
    void StatesInFrame(std::vector<micropather::State> &states) const;
    // Must follow every change of the graph's costs: neighbour lists keep their step costs.
    void Reset();

    std::optional<RouteCacheStatistics> CacheStatistics() const;
    // Searches since the last reset, those answered from the route cache not counted.
    int Frame() const { return _pool.SearchesSinceClear(); }

    void SetClock(Clock clock);
    // Off: every search runs to its end, whatever limit it is given.
    void SetTimeLimitsEnabled(bool enabled) { _time_limits_enabled = enabled; }
    [[nodiscard]] bool TimeLimitsEnabled() const { return _time_limits_enabled; }

    // Calls of Solve and those stopped by their time limit, for measurements; never reset by
    // Reset.
    struct Tally
    {
        long _solves = 0;
        long _time_limit_hits = 0;
    };
    const Tally &Counts() const { return _tally; }
    void ClearCounts() { _tally = Tally(); }

private:
    // Relaxes the neighbours of a node just closed; without a goal every estimate is 0.
    template <bool WithGoal> void Expand(NodeId id, micropather::State goal);
    // One neighbour of the node just closed, reached at cost_from_start.
    template <bool WithGoal>
    void Relax(NodeId from, NodeId next_id, SearchNode &next, micropather::State next_state,
               float cost_from_start, micropather::State goal);
    // The same for a neighbour not reached before in this search: it is opened.
    template <bool WithGoal>
    void Open(NodeId from, NodeId next_id, SearchNode &next, micropather::State next_state,
              float cost_from_start, micropather::State goal);
    // A neighbour open or closed in this search, reached more cheaply than before.
    void Improve(NodeId from, SearchNode &next, int position, float cost_from_start);
    const NeighbourEntry *Neighbours(NodeId id, int &count);
    // False, with an empty path, when the parent links from the goal do not lead back to the
    // start within the states the search opened.
    [[nodiscard]] bool BuildPath(NodeId goal_node, std::vector<micropather::State> &path);
    float StepCost(NodeId from, NodeId to);
    // The cached neighbour list of a node that has one.
    const NeighbourEntry *CachedList(NodeId id, int &count)
    {
        const SearchNode &node = _pool.Node(id);
        count = node._neighbour_count;
        return _pool.CachedNeighbours(node._neighbour_index);
    }

    micropather::Graph &_graph;
    NodePool _pool;
    OpenHeap _open;
    std::vector<micropather::StateCost> _adjacent;         // the graph's answer
    std::vector<NeighbourEntry> _neighbours;  // the same with nodes, when the cache is full
    std::vector<float> _step_costs;           // of a path being cached
    std::vector<NodeId> _path_nodes;          // of a path being built
    std::size_t _opened = 0;                  // states pushed on the open heap this search
    std::unique_ptr<RouteCache> _route_cache; // null when off
    Clock _clock;
    bool _time_limits_enabled;
    Tally _tally;
};
