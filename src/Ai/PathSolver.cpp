#include "src/Ai/PathSolver.h"

#include "common/addons/lib/Logging.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace
{

using micropather::Impassable;
using micropather::State;
using micropather::StateCost;

constexpr int MinSlotBits = 4;
// A table at most half full keeps linear probes short.
constexpr int SlotsPerNode = 2;
// Fibonacci hashing spreads the consecutive numbers of hex states over the table.
constexpr std::uint32_t GoldenRatio32 = 0x9E3779B9u;

constexpr std::uint32_t FnvOffsetBasis = 2166136261u;
constexpr std::uint32_t FnvPrime = 16777619u;
constexpr int RouteEntriesPerNode = 4;
constexpr int NanosecondsPerMillisecond = 1000000;
// A clock read costs as much as a few expansions; every 32nd pop overshoots a limit by
// microseconds only.
constexpr int PopsPerClockRead = 32;

std::uint32_t FnvBytes(std::uint32_t hash, std::uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte) {
        hash ^= (value >> (8 * byte)) & 0xFFu;
        hash *= FnvPrime;
    }
    return hash;
}

std::int64_t MonotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

NodePool::NodePool(int nodes_per_block, int typical_neighbours)
    : _per_block(std::max(nodes_per_block, 1))
    , _first_block(std::make_unique<SearchNode[]>(_per_block))
    , _far_in_use(0)
    , _in_use(0)
    , _slot_bits(MinSlotBits)
    , _search(0)
    , _first_search(1)
    , _neighbour_cache_size(_per_block * std::max(typical_neighbours, 1))
    , _neighbour_cache_used(0)
{
    // Every list is written before it is read: the cache's pages are touched only where lists go.
    _neighbour_cache = std::make_unique_for_overwrite<NeighbourEntry[]>(_neighbour_cache_size);
    _slots.assign(std::size_t{1} << _slot_bits, Slot{0, 0, NoNode});
}

std::uint32_t NodePool::NewSearch()
{
    // After four billion searches the numbers would repeat: start the pool afresh.
    if (_search == std::numeric_limits<std::uint32_t>::max()) {
        Clear();
        for (int i = 0; i < _per_block; ++i)
            _first_block[i]._search = 0;
        std::fill(_slots.begin(), _slots.end(), Slot{0, 0, NoNode});
        _search = 0;
        _first_search = 1;
    }
    return ++_search;
}

std::uint32_t NodePool::Bucket(State state) const
{
    return (state * GoldenRatio32) >> (32 - _slot_bits);
}

SearchNode &NodePool::FarNode(NodeId id)
{
    const NodeId k = id - static_cast<NodeId>(_per_block);
    return _blocks[k / _per_block][k % _per_block];
}

const SearchNode &NodePool::FarNode(NodeId id) const
{
    const NodeId k = id - static_cast<NodeId>(_per_block);
    return _blocks[k / _per_block][k % _per_block];
}

NodeId NodePool::GetFarNode(State state, float cost_from_start, float estimate, NodeId parent)
{
    const std::uint32_t mask = static_cast<std::uint32_t>(_slots.size()) - 1;
    std::uint32_t index = Bucket(state);
    while (_slots[index]._search >= _first_search) {
        const Slot &slot = _slots[index];
        if (slot._state == state) {
            SearchNode &node = FarNode(slot._node);
            if (node._search != _search)
                Init(node, state, cost_from_start, estimate, parent);
            return slot._node;
        }
        index = (index + 1) & mask;
    }
    if (_far_in_use == static_cast<int>(_blocks.size()) * _per_block)
        _blocks.push_back(std::make_unique<SearchNode[]>(_per_block));
    const NodeId id = static_cast<NodeId>(_per_block + _far_in_use);
    ++_far_in_use;
    SearchNode &node = FarNode(id);
    Take(node);
    Init(node, state, cost_from_start, estimate, parent);
    _slots[index] = Slot{state, _search, id};
    if (static_cast<std::size_t>(_far_in_use) * SlotsPerNode > _slots.size())
        GrowTable();
    return id;
}

void NodePool::GrowTable()
{
    std::vector<Slot> old(std::size_t{1} << (_slot_bits + 1), Slot{0, 0, NoNode});
    old.swap(_slots);
    ++_slot_bits;
    const std::uint32_t mask = static_cast<std::uint32_t>(_slots.size()) - 1;
    for (const Slot &slot : old) {
        if (slot._search < _first_search)
            continue;
        std::uint32_t index = Bucket(slot._state);
        while (_slots[index]._search >= _first_search)
            index = (index + 1) & mask;
        _slots[index] = slot;
    }
}

void NodePool::Clear()
{
    _blocks.clear();
    _far_in_use = 0;
    _in_use = 0;
    _neighbour_cache_used = 0;
    _first_search = _search + 1;
}

void NodePool::StatesInSearch(std::vector<State> &states) const
{
    states.clear();
    for (int i = 0; i < _per_block; ++i) {
        const SearchNode &node = _first_block[i];
        if (node._search == _search && node._search >= _first_search)
            states.push_back(node._state);
    }
    for (int i = 0; i < _far_in_use; ++i) {
        const SearchNode &node = FarNode(static_cast<NodeId>(_per_block + i));
        if (node._search == _search)
            states.push_back(node._state);
    }
}

OpenHeap::OpenHeap(NodePool &pool)
    : _pool(pool)
    , _heap(1, Entry{0, NoNode})
{}

RouteCache::RouteCache(int entries)
    : _size(static_cast<std::size_t>(std::max(entries, 1)))
    , _entries(static_cast<Entry *>(std::calloc(_size, sizeof(Entry))))
    , _inverse_size(~std::uint64_t{0} / _size + 1)
    , _used(0)
    , _hits(0)
    , _misses(0)
{
    static_assert(std::is_trivially_copyable_v<Entry> && std::is_trivially_destructible_v<Entry>);
    if (!_entries)
        throw std::bad_alloc();
}

std::size_t RouteCache::Find(State start, State goal) const
{
    const std::uint32_t hash = FnvBytes(FnvBytes(FnvOffsetBasis, start), goal);
    const std::size_t size = _size;
    // The hash modulo the entry count, by a multiplication with the count's precomputed inverse:
    // exact for 32-bit numbers, and several times cheaper than a division.
    std::size_t slot = static_cast<std::size_t>(
        (static_cast<unsigned __int128>(_inverse_size * hash) * size) >> 64);
    while (!IsEmpty(_entries[slot])) {
        if (_entries[slot]._start == start && _entries[slot]._goal == goal)
            return slot;
        if (++slot == size)
            slot = 0;
    }
    return slot;
}

bool RouteCache::HasRoom(std::size_t count) const
{
    return static_cast<std::size_t>(_used) + count <= _size * 3 / 4;
}

void RouteCache::Insert(const Entry &entry)
{
    const std::size_t slot = Find(entry._start, entry._goal);
    if (!IsEmpty(_entries[slot]))
        return;
    _entries[slot] = entry;
    _used_slots.push_back(slot);
    ++_used;
}

RouteCache::Answer RouteCache::Solve(State start, State goal, std::vector<State> &path,
                                     float &cost)
{
    std::size_t slot = Find(start, goal);
    if (IsEmpty(_entries[slot])) {
        ++_misses;
        return Answer::Miss;
    }
    ++_hits;
    if (_entries[slot]._cost == Impassable)
        return Answer::NoRoute;
    path.push_back(start);
    cost = 0;
    // Every stored route reaches its goal; the step count only guards a table gone wrong.
    for (int steps = 0; steps <= _used; ++steps) {
        const Entry &entry = _entries[slot];
        cost += entry._cost;
        path.push_back(entry._next);
        if (entry._next == goal)
            return Answer::Route;
        slot = Find(entry._next, goal);
        if (IsEmpty(_entries[slot]) || _entries[slot]._cost == Impassable)
            break;
    }
    path.clear();
    cost = 0;
    return Answer::Miss;
}

void RouteCache::AddRoute(const std::vector<State> &path, const std::vector<float> &step_costs)
{
    if (path.size() < 2 || !HasRoom(path.size()))
        return;
    const State goal = path.back();
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        Insert(Entry{path[i], goal, path[i + 1], step_costs[i]});
}

void RouteCache::AddNoSolution(State goal, State start)
{
    if (!HasRoom(1))
        return;
    Insert(Entry{start, goal, 0, Impassable});
}

void RouteCache::Reset()
{
    // An unused table keeps its hit and miss counts.
    if (_used == 0)
        return;
    // Clearing only the written slots leaves the same empty table as clearing all of it.
    for (const std::size_t slot : _used_slots)
        _entries[slot] = Entry{0, 0, 0, 0.0f};
    _used_slots.clear();
    _used = 0;
    _hits = 0;
    _misses = 0;
}

RouteCacheStatistics RouteCache::Statistics() const
{
    const int asked = _hits + _misses;
    return RouteCacheStatistics{
        _size * sizeof(Entry),
        static_cast<std::size_t>(_used) * sizeof(Entry),
        static_cast<double>(_used) / static_cast<double>(_size),
        _hits,
        _misses,
        asked == 0 ? 0.0 : static_cast<double>(_hits) / asked};
}

PathSolver::PathSolver(micropather::Graph &graph, int nodes_per_block, int typical_neighbours,
                       bool use_route_cache)
    : _graph(graph)
    , _pool(nodes_per_block, typical_neighbours)
    , _open(_pool)
    , _clock(MonotonicNanoseconds)
    , _time_limits_enabled(true)
{
    XC_TRACE(TraceConstructor);
    if (use_route_cache)
        _route_cache = std::make_unique<RouteCache>(RouteEntriesPerNode *
                                                    std::max(nodes_per_block, 1));
}

PathSolver::~PathSolver()
{
    XC_TRACE(TraceConstructor);
}

void PathSolver::SetClock(Clock clock)
{
    _clock = clock ? std::move(clock) : Clock(MonotonicNanoseconds);
}

void PathSolver::Reset()
{
    XC_TRACE(TraceFrequent);
    _pool.Clear();
    if (_route_cache)
        _route_cache->Reset();
}

PathSolver::Result PathSolver::Solve(State start, State goal, std::vector<State> &path,
                                     float &cost, int time_limit_ms)
{
    XC_TRACE(TraceFrequent);
    ++_tally._solves;
    path.clear();
    const float bound = cost;
    cost = 0;
    if (start == goal)
        return Result::StartIsGoal;
    if (_route_cache) {
        switch (_route_cache->Solve(start, goal, path, cost)) {
        case RouteCache::Answer::Route:
            return bound > 0 && cost > bound ? Result::BoundExceeded : Result::Solved;
        case RouteCache::Answer::NoRoute:
            return Result::NoSolution;
        case RouteCache::Answer::Miss:
            break;
        }
    }

    _pool.NewSearch();
    _open.Clear();
    _opened = 1;
    _open.Push(_pool.GetNode(start, 0, _graph.LeastCostEstimate(start, goal), NoNode));
    const bool timed = time_limit_ms > 0 && _time_limits_enabled;
    const std::int64_t t0 = timed ? _clock() : 0;
    int pops_to_clock_read = 0;
    while (!_open.IsEmpty()) {
        if (timed && --pops_to_clock_read < 0) {
            pops_to_clock_read = PopsPerClockRead - 1;
            if ((_clock() - t0) / NanosecondsPerMillisecond >= time_limit_ms) {
                ++_tally._time_limit_hits;
                return Result::TimeLimitReached;
            }
        }
        const float total = _open.TopTotal();
        const NodeId id = _open.Pop();
        SearchNode &node = _pool.Node(id);
        if (bound > 0 && total > bound) {
            cost = total;
            return Result::BoundExceeded;
        }
        if (node._state == goal) {
            if (bound > 0 && node._cost_from_start > bound) {
                cost = node._cost_from_start;
                return Result::BoundExceeded;
            }
            if (!BuildPath(id, path)) {
                cost = 0;
                return Result::NoSolution;
            }
            cost = node._cost_from_start;
            return Result::Solved;
        }
        node._heap_position = SearchNode::Closed;
        Expand<true>(id, goal);
    }
    if (_route_cache)
        _route_cache->AddNoSolution(goal, start);
    return Result::NoSolution;
}

void PathSolver::ReachWithin(State start, float max_cost, std::vector<StateCost> &reached)
{
    XC_TRACE(TraceFrequent);
    reached.clear();
    _pool.NewSearch();
    _open.Clear();
    _opened = 1;
    _open.Push(_pool.GetNode(start, 0, 0, NoNode));
    while (!_open.IsEmpty()) {
        const float total = _open.TopTotal();
        const NodeId id = _open.Pop();
        SearchNode &node = _pool.Node(id);
        // The heap gives the states cheapest first: the first one over the limit ends the list.
        if (total > max_cost) break;
        reached.push_back(StateCost{node._state, node._cost_from_start});
        node._heap_position = SearchNode::Closed;
        Expand<false>(id, 0);
    }
}

void PathSolver::StatesInFrame(std::vector<State> &states) const
{
    _pool.StatesInSearch(states);
}

std::optional<RouteCacheStatistics> PathSolver::CacheStatistics() const
{
    if (!_route_cache)
        return std::nullopt;
    return _route_cache->Statistics();
}

const NeighbourEntry *PathSolver::Neighbours(NodeId id, int &count)
{
    count = _pool.Node(id)._neighbour_count;
    if (count == 0)
        return nullptr;
    if (const int index = _pool.Node(id)._neighbour_index; index >= 0) {
        NeighbourEntry *list = _pool.CachedNeighbours(index);
        for (int i = 0; i < count; ++i) {
            SearchNode &next = _pool.Node(list[i]._node);
            if (next._search != _pool.Search())
                _pool.Refresh(next);
        }
        return list;
    }
    _adjacent.clear();
    _graph.AdjacentCost(_pool.Node(id)._state, _adjacent);
    count = static_cast<int>(_adjacent.size());
    // The list goes straight into the cache; one that does not fit is asked again next time.
    NeighbourEntry *list = _pool.NeighbourRoom(count);
    const bool cached = list != nullptr;
    if (!cached) {
        _neighbours.resize(_adjacent.size());
        list = _neighbours.data();
    }
    for (int i = 0; i < count; ++i)
        list[i] = NeighbourEntry{_pool.GetNeighbourNode(_adjacent[i]._state), _adjacent[i]._cost};
    SearchNode &node = _pool.Node(id);
    node._neighbour_count = count;
    if (cached)
        node._neighbour_index = _pool.KeepNeighbours(count);
    return list;
}

template <bool WithGoal>
inline void PathSolver::Open(NodeId from, NodeId next_id, SearchNode &next, State next_state,
                             float cost_from_start, State goal)
{
    const float estimate = WithGoal ? _graph.LeastCostEstimate(next_state, goal) : 0.0f;
    next._parent = from;
    next._cost_from_start = cost_from_start;
    next._estimate = estimate;
    ++_opened;
    _open.Push(next_id, SearchNode::Total(cost_from_start, estimate));
}

void PathSolver::Improve(NodeId from, SearchNode &next, int position, float cost_from_start)
{
    // A closed node takes the cheaper costs but is not opened again. The estimate is the one
    // the node was opened with in this search, towards the same goal.
    next._parent = from;
    next._cost_from_start = cost_from_start;
    if (position > 0) _open.Lower(position, SearchNode::Total(cost_from_start, next._estimate));
}

template <bool WithGoal>
inline void PathSolver::Relax(NodeId from, NodeId next_id, SearchNode &next, State next_state,
                              float cost_from_start, State goal)
{
    const int position = next._heap_position;
    if (position == SearchNode::NotInHeap)
        Open<WithGoal>(from, next_id, next, next_state, cost_from_start, goal);
    else if (cost_from_start < next._cost_from_start)
        Improve(from, next, position, cost_from_start);
}

// Each neighbour is set up for the search and relaxed in one pass over its list: relaxing one
// touches no other neighbour's node, so this does what setting up all and then relaxing all does.
template <bool WithGoal> void PathSolver::Expand(NodeId id, State goal)
{
    const NodeAccess nodes(_pool);
    SearchNode &node = nodes[id];
    const float from_cost = node._cost_from_start;
    const int known = node._neighbour_count;
    if (known == 0)
        return;
    const std::uint32_t search = _pool.Search();
    if (const int index = node._neighbour_index; index >= 0) {
        const NeighbourEntry *list = _pool.CachedNeighbours(index);
        for (int i = 0; i < known; ++i) {
            const NeighbourEntry entry = list[i];
            SearchNode &next = nodes[entry._node];
            if (next._search != search)
                _pool.Refresh(next);
            if (entry._cost < Impassable)
                Relax<WithGoal>(id, entry._node, next, next._state, from_cost + entry._cost, goal);
        }
        return;
    }
    _adjacent.clear();
    _graph.AdjacentCost(node._state, _adjacent);
    const int count = static_cast<int>(_adjacent.size());
    // The list goes straight into the cache; one that does not fit is asked again next time.
    NeighbourEntry *list = _pool.NeighbourRoom(count);
    const bool cached = list != nullptr;
    if (!cached) {
        _neighbours.resize(_adjacent.size());
        list = _neighbours.data();
    }
    const StateCost *adjacent = _adjacent.data();
    const std::uint32_t first_search = _pool.FirstSearch();
    // The neighbours' nodes are fetched from memory all at once rather than one after another as
    // the loop below reaches them: a large map's nodes do not stay in the nearest cache.
    for (int i = 0; i < count; ++i) {
        if (adjacent[i]._state < nodes._per_block)
            __builtin_prefetch(&nodes._first[adjacent[i]._state], 1);
    }
    for (int i = 0; i < count; ++i) {
        const StateCost step = adjacent[i];
        if (step._state >= nodes._per_block) {
            const NodeId next_id = _pool.GetNeighbourNode(step._state);
            list[i] = NeighbourEntry{next_id, step._cost};
            if (step._cost < Impassable)
                Relax<WithGoal>(id, next_id, nodes[next_id], step._state, from_cost + step._cost,
                                goal);
            continue;
        }
        // A state of the first block is its own node number. A node not yet in this search is
        // set up and opened in one go, each field written once.
        SearchNode &next = nodes._first[step._state];
        list[i] = NeighbourEntry{step._state, step._cost};
        const bool current = next._search == search;
        if (!(step._cost < Impassable)) {
            // Set up unreached, as the pool sets up any listed neighbour.
            if (!current) (void)_pool.GetNeighbourNode(step._state);
            continue;
        }
        const float cost_from_start = from_cost + step._cost;
        // Open or closed in this search; one test of both, since which it is cannot be foreseen.
        const int position = next._heap_position;
        if (current & (position != SearchNode::NotInHeap)) {
            if (cost_from_start < next._cost_from_start)
                Improve(id, next, position, cost_from_start);
            continue;
        }
        if (!current) {
            if (next._search < first_search) _pool.Take(next);
            next._state = step._state;
            next._search = search;
        }
        Open<WithGoal>(id, step._state, next, step._state, cost_from_start, goal);
    }
    node._neighbour_count = count;
    if (cached)
        node._neighbour_index = _pool.KeepNeighbours(count);
}

float PathSolver::StepCost(NodeId from, NodeId to)
{
    int count = 0;
    // The nodes of a path were expanded in this search, so their lists are at hand; each state
    // has one node, so the nodes are compared rather than the states they hold.
    const NeighbourEntry *list =
        _pool.Node(from)._neighbour_index >= 0 ? CachedList(from, count) : Neighbours(from, count);
    float cheapest = Impassable;
    for (int i = 0; i < count; ++i) {
        if (list[i]._node == to) cheapest = std::min(cheapest, list[i]._cost);
    }
    return cheapest;
}

bool PathSolver::BuildPath(NodeId goal_node, std::vector<State> &path)
{
    _path_nodes.clear();
    path.clear();
    // A path visits each state it opened at most once; a longer walk means the parent links
    // loop (a step cost below zero can do that), and the walk must end.
    for (NodeId id = goal_node; id != NoNode; id = _pool.Node(id)._parent) {
        if (_path_nodes.size() >= _opened) {
            XC_LOG(LogToErrorLog, false, LogError, 1000,
                   "in %s(), the parent links from state %u loop; no path", "PathSolver::BuildPath",
                   static_cast<unsigned>(_pool.Node(goal_node)._state));
            _path_nodes.clear();
            return false;
        }
        _path_nodes.push_back(id);
    }
    std::reverse(_path_nodes.begin(), _path_nodes.end());
    path.clear();
    for (const NodeId id : _path_nodes)
        path.push_back(_pool.Node(id)._state);
    if (!_route_cache) return true;
    _step_costs.clear();
    for (std::size_t i = 0; i + 1 < _path_nodes.size(); ++i)
        _step_costs.push_back(StepCost(_path_nodes[i], _path_nodes[i + 1]));
    _route_cache->AddRoute(path, _step_costs);
    return true;
}
