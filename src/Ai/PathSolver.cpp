#include "src/Ai/PathSolver.h"

#include "common/addons/lib/Logging.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace
{

using micropather::Impassable;

// A table at most half full keeps linear probes short.
constexpr int MinSlotBits = 4;
constexpr int SlotsPerNode = 2;
// Fibonacci hashing spreads the consecutive numbers of hex states over the table.
constexpr std::uint32_t GoldenRatio32 = 0x9E3779B9u;

constexpr std::uint32_t FnvOffsetBasis = 2166136261u;
constexpr std::uint32_t FnvPrime = 16777619u;
constexpr int RouteEntriesPerNode = 4;
constexpr int NanosecondsPerMillisecond = 1000000;

float Total(float cost_from_start, float estimate)
{
    if (cost_from_start == Impassable || estimate == Impassable)
        return Impassable;
    return cost_from_start + estimate;
}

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

void SearchNode::Init(int frame, State state, float cost_from_start, float estimate,
                      SearchNode *parent)
{
    _state = state;
    SetCosts(cost_from_start, estimate);
    _parent = parent;
    _frame = frame;
    _heap_position = -1;
    _in_open = false;
    _in_closed = false;
}

void SearchNode::Reinit(int frame)
{
    Init(frame, _state, Impassable, Impassable, nullptr);
}

void SearchNode::SetCosts(float cost_from_start, float estimate)
{
    _cost_from_start = cost_from_start;
    _estimate = estimate;
    _total = Total(cost_from_start, estimate);
}

NodePool::NodePool(int nodes_per_block, int typical_neighbours)
    : _per_block(std::max(nodes_per_block, 1))
    , _in_use(0)
    , _slot_bits(MinSlotBits)
    , _generation(1)
    , _neighbour_cache(static_cast<std::size_t>(_per_block) * std::max(typical_neighbours, 1))
    , _neighbour_cache_used(0)
{
    _blocks.push_back(std::make_unique<SearchNode[]>(_per_block));
    while ((std::size_t{1} << _slot_bits) < static_cast<std::size_t>(_per_block) * SlotsPerNode)
        ++_slot_bits;
    _slots.assign(std::size_t{1} << _slot_bits, Slot{0, 0, nullptr});
}

std::uint32_t NodePool::Bucket(State state) const
{
    return (state * GoldenRatio32) >> (32 - _slot_bits);
}

SearchNode *NodePool::GetNode(int frame, State state, float cost_from_start, float estimate,
                              SearchNode *parent)
{
    const std::uint32_t mask = static_cast<std::uint32_t>(_slots.size()) - 1;
    std::uint32_t index = Bucket(state);
    while (_slots[index]._generation == _generation) {
        Slot &slot = _slots[index];
        if (slot._state == state) {
            SearchNode *node = slot._node;
            if (node->_frame != frame)
                node->Init(frame, state, cost_from_start, estimate, parent);
            return node;
        }
        index = (index + 1) & mask;
    }
    SearchNode *node = TakeNode();
    node->_neighbour_count = -1;
    node->_neighbour_index = -1;
    node->Init(frame, state, cost_from_start, estimate, parent);
    _slots[index] = Slot{state, _generation, node};
    if (static_cast<std::size_t>(_in_use) * SlotsPerNode > _slots.size())
        GrowTable();
    return node;
}

SearchNode *NodePool::TakeNode()
{
    if (_in_use == static_cast<int>(_blocks.size()) * _per_block)
        _blocks.push_back(std::make_unique<SearchNode[]>(_per_block));
    const int i = _in_use++;
    return &_blocks[i / _per_block][i % _per_block];
}

void NodePool::GrowTable()
{
    std::vector<Slot> old(std::size_t{1} << (_slot_bits + 1), Slot{0, 0, nullptr});
    old.swap(_slots);
    ++_slot_bits;
    const std::uint32_t mask = static_cast<std::uint32_t>(_slots.size()) - 1;
    for (const Slot &slot : old) {
        if (slot._generation != _generation)
            continue;
        std::uint32_t index = Bucket(slot._state);
        while (_slots[index]._generation == _generation)
            index = (index + 1) & mask;
        _slots[index] = slot;
    }
}

void NodePool::Clear()
{
    _blocks.resize(1);
    _in_use = 0;
    _neighbour_cache_used = 0;
    ++_generation;
    // After four billion clears the stamps would repeat: start the table afresh.
    if (_generation == 0) {
        std::fill(_slots.begin(), _slots.end(), Slot{0, 0, nullptr});
        _generation = 1;
    }
}

std::optional<int> NodePool::CacheNeighbours(const std::vector<NeighbourEntry> &list)
{
    if (list.size() > _neighbour_cache.size() - _neighbour_cache_used)
        return std::nullopt;
    const int index = _neighbour_cache_used;
    std::copy(list.begin(), list.end(), _neighbour_cache.begin() + index);
    _neighbour_cache_used += static_cast<int>(list.size());
    return index;
}

OpenHeap::OpenHeap()
    : _heap(1, nullptr)
{}

void OpenHeap::Clear()
{
    _heap.resize(1);
}

void OpenHeap::Push(SearchNode *node)
{
    _heap.push_back(node);
    node->_in_open = true;
    node->_heap_position = static_cast<int>(_heap.size()) - 1;
    MoveUp(node->_heap_position);
}

SearchNode *OpenHeap::Pop()
{
    SearchNode *top = _heap[1];
    top->_in_open = false;
    top->_heap_position = -1;
    SearchNode *last = _heap.back();
    _heap.pop_back();
    if (last != top) {
        _heap[1] = last;
        last->_heap_position = 1;
        MoveDown(1);
    }
    return top;
}

void OpenHeap::Update(SearchNode *node)
{
    MoveUp(node->_heap_position);
}

void OpenHeap::MoveUp(int position)
{
    SearchNode *node = _heap[position];
    while (position > 1) {
        SearchNode *parent = _heap[position / 2];
        if (!(parent->_total > node->_total))
            break;
        _heap[position] = parent;
        parent->_heap_position = position;
        position /= 2;
    }
    _heap[position] = node;
    node->_heap_position = position;
}

void OpenHeap::MoveDown(int position)
{
    const int size = static_cast<int>(_heap.size()) - 1;
    SearchNode *node = _heap[position];
    for (;;) {
        const int left = 2 * position;
        if (left > size)
            break;
        // The left child is tried first; the right one wins only when strictly smaller.
        int best = position;
        float best_total = node->_total;
        if (_heap[left]->_total < best_total) {
            best = left;
            best_total = _heap[left]->_total;
        }
        if (left + 1 <= size && _heap[left + 1]->_total < best_total)
            best = left + 1;
        if (best == position)
            break;
        _heap[position] = _heap[best];
        _heap[position]->_heap_position = position;
        position = best;
    }
    _heap[position] = node;
    node->_heap_position = position;
}

RouteCache::RouteCache(int entries)
    : _entries(static_cast<std::size_t>(std::max(entries, 1)), Entry{0, 0, 0, 0.0f})
    , _used(0)
    , _hits(0)
    , _misses(0)
{}

std::size_t RouteCache::Find(State start, State goal) const
{
    const std::uint32_t hash = FnvBytes(FnvBytes(FnvOffsetBasis, start), goal);
    std::size_t slot = hash % _entries.size();
    while (!IsEmpty(_entries[slot])) {
        if (_entries[slot]._start == start && _entries[slot]._goal == goal)
            return slot;
        slot = (slot + 1) % _entries.size();
    }
    return slot;
}

bool RouteCache::HasRoom(std::size_t count) const
{
    return static_cast<std::size_t>(_used) + count <= _entries.size() * 3 / 4;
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
        _entries.size() * sizeof(Entry),
        static_cast<std::size_t>(_used) * sizeof(Entry),
        static_cast<double>(_used) / static_cast<double>(_entries.size()),
        _hits,
        _misses,
        asked == 0 ? 0.0 : static_cast<double>(_hits) / asked};
}

PathSolver::PathSolver(micropather::Graph &graph, int nodes_per_block, int typical_neighbours,
                       bool use_route_cache)
    : _graph(graph)
    , _pool(nodes_per_block, typical_neighbours)
    , _frame(0)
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
    _frame = 0;
}

PathSolver::Result PathSolver::Solve(State start, State goal, std::vector<State> &path,
                                     float &cost, int time_limit_ms)
{
    XC_TRACE(TraceFrequent);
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

    ++_frame;
    _open.Clear();
    _open.Push(_pool.GetNode(_frame, start, 0, _graph.LeastCostEstimate(start, goal), nullptr));
    const bool timed = time_limit_ms > 0 && _time_limits_enabled;
    const std::int64_t t0 = timed ? _clock() : 0;
    while (!_open.IsEmpty()) {
        if (timed && (_clock() - t0) / NanosecondsPerMillisecond >= time_limit_ms)
            return Result::TimeLimitReached;
        SearchNode *node = _open.Pop();
        if (bound > 0 && node->_total > bound) {
            cost = node->_total;
            return Result::BoundExceeded;
        }
        if (node->_state == goal) {
            if (bound > 0 && node->_cost_from_start > bound) {
                cost = node->_cost_from_start;
                return Result::BoundExceeded;
            }
            BuildPath(node, path);
            cost = node->_cost_from_start;
            return Result::Solved;
        }
        node->_in_closed = true;
        Expand(node, goal);
    }
    if (_route_cache)
        _route_cache->AddNoSolution(goal, start);
    return Result::NoSolution;
}

void PathSolver::ReachWithin(State start, float max_cost, std::vector<StateCost> &reached)
{
    XC_TRACE(TraceFrequent);
    reached.clear();
    ++_frame;
    _open.Clear();
    _open.Push(_pool.GetNode(_frame, start, 0, 0, nullptr));
    while (!_open.IsEmpty()) {
        SearchNode *node = _open.Pop();
        // The heap gives the states cheapest first: the first one over the limit ends the list.
        if (node->_total > max_cost)
            break;
        reached.push_back(StateCost{node->_state, node->_cost_from_start});
        node->_in_closed = true;
        Expand(node, std::nullopt);
    }
}

void PathSolver::StatesInFrame(std::vector<State> &states) const
{
    states.clear();
    for (int i = 0; i < _pool.NodesInUse(); ++i) {
        const SearchNode &node = _pool.NodeAt(i);
        if (node._frame == _frame)
            states.push_back(node._state);
    }
}

std::optional<RouteCacheStatistics> PathSolver::CacheStatistics() const
{
    if (!_route_cache)
        return std::nullopt;
    return _route_cache->Statistics();
}

float PathSolver::Estimate(State state, std::optional<State> goal)
{
    return goal ? _graph.LeastCostEstimate(state, *goal) : 0.0f;
}

const NeighbourEntry *PathSolver::Neighbours(SearchNode *node, int &count)
{
    count = node->_neighbour_count;
    if (count == 0)
        return nullptr;
    if (node->_neighbour_index >= 0) {
        const NeighbourEntry *list = _pool.CachedNeighbours(node->_neighbour_index);
        for (int i = 0; i < count; ++i) {
            if (list[i]._node->_frame != _frame)
                list[i]._node->Reinit(_frame);
        }
        return list;
    }
    _adjacent.clear();
    _graph.AdjacentCost(node->_state, _adjacent);
    _neighbours.clear();
    for (const StateCost &next : _adjacent) {
        _neighbours.push_back(NeighbourEntry{
            _pool.GetNode(_frame, next._state, Impassable, Impassable, nullptr), next._cost});
    }
    count = static_cast<int>(_neighbours.size());
    node->_neighbour_count = count;
    // A list that does not fit is asked of the graph again next time.
    if (const std::optional<int> index = _pool.CacheNeighbours(_neighbours))
        node->_neighbour_index = *index;
    return _neighbours.data();
}

void PathSolver::Expand(SearchNode *node, std::optional<State> goal)
{
    int count = 0;
    const NeighbourEntry *list = Neighbours(node, count);
    for (int i = 0; i < count; ++i) {
        const float step = list[i]._cost;
        if (!(step < Impassable))
            continue;
        SearchNode *next = list[i]._node;
        const float cost_from_start = node->_cost_from_start + step;
        if (next->_in_open || next->_in_closed) {
            if (!(cost_from_start < next->_cost_from_start))
                continue;
            // A closed node takes the cheaper costs but is not opened again.
            next->_parent = node;
            next->SetCosts(cost_from_start, Estimate(next->_state, goal));
            if (next->_in_open)
                _open.Update(next);
            continue;
        }
        next->_parent = node;
        next->SetCosts(cost_from_start, Estimate(next->_state, goal));
        _open.Push(next);
    }
}

float PathSolver::StepCost(SearchNode *from, State to)
{
    int count = 0;
    const NeighbourEntry *list = Neighbours(from, count);
    float cheapest = Impassable;
    for (int i = 0; i < count; ++i) {
        if (list[i]._node->_state == to)
            cheapest = std::min(cheapest, list[i]._cost);
    }
    return cheapest;
}

void PathSolver::BuildPath(SearchNode *goal_node, std::vector<State> &path)
{
    _path_nodes.clear();
    for (SearchNode *node = goal_node; node != nullptr; node = node->_parent)
        _path_nodes.push_back(node);
    std::reverse(_path_nodes.begin(), _path_nodes.end());
    path.clear();
    for (const SearchNode *node : _path_nodes)
        path.push_back(node->_state);
    if (!_route_cache)
        return;
    _step_costs.clear();
    for (std::size_t i = 0; i + 1 < _path_nodes.size(); ++i)
        _step_costs.push_back(StepCost(_path_nodes[i], _path_nodes[i + 1]->_state));
    _route_cache->AddRoute(path, _step_costs);
}
