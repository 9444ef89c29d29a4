// The path layer: solver-based path queries in their modes, the step cost each mode gives the hex
// graph, and the reach search, a uniform-cost expansion with the movement allowance's own rules.

#include "src/Ai/MinPath.h"

#include "common/addons/lib/Logging.h"

#include <queue>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <functional>
#include <utility>

namespace {

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

bool IsCavalry(const Counter &counter)
{
    return counter._item != nullptr && counter._item->Type() == ItemUnit &&
           counter._item->Arm() == ArmCavalry;
}

} // namespace

MinPath::MinPath()
    : _path_mode(ModeNone)
    , _last_result(PathSolver::Result::NoSolution)
    , _moving_side(0)
    , _moving_non_leaders(0)
    , _moving_strength(0)
    , _embarked(false)
    , _column(false)
    , _mounted_cavalry(false)
    , _unsteady(false)
    , _disrupted_on_path(false)
    , _bridge_load(1)
    , _allowance(0)
    , _budget(0)
    , _cost_so_far(0)
    , _reset_before_search(true)
    , _selection_agrees(false)
    , _strict_search(0)
    , _use_strict_costs(false)
{
    XC_TRACE(TraceLevel);
    // The solver only keeps a reference to the graph here; it asks nothing before a search.
    _solver = std::make_unique<PathSolver>(*this, FirstSolverNodes, TypicalNeighbours, true);
    AllocateMarks();
}

MinPath::~MinPath()
{
    XC_TRACE(TraceLevel);
}

bool MinPath::ReadModuleData()
{
    _solver.reset();
    _marks.Free();
    const bool read = Scenario::ReadModuleData();
    // Sized after the read, so that one block of nodes covers the new map; a failed read leaves
    // the old map, which the solver and the grid then fit.
    _solver = std::make_unique<PathSolver>(*this, std::max(1, Width() * Height()),
                                           TypicalNeighbours, true);
    AllocateMarks();
    return read;
}

void MinPath::AllocateMarks()
{
    _marks.Allocate(Width(), Height(), MarkUnvisited);
}

int MinPath::SideOf(const Counter &counter) const
{
    // A counter without an item (no wagon in the order of battle) moves for the side to move.
    return counter._item == nullptr ? CurrentSide() : counter._item->_side;
}

Counter MinPath::SupplyWagon() const
{
    return Counter(_ob.SupplyItem(CurrentSide()));
}

// ---- solver-based queries

int MinPath::FindPath(int x1, int y1, int x2, int y2, const int *positions, int count,
                      List<HexCoord> &hexes, int time_limit_ms)
{
    return SolveInMode(ModeSelection, x1, y1, x2, y2, positions, count, hexes, time_limit_ms);
}

int MinPath::FindPathStrict(int x1, int y1, int x2, int y2, const int *positions, int count,
                            List<HexCoord> &hexes, int time_limit_ms)
{
    // Its steps' costs are kept for the selection's search that may follow.
    const size_t hexes_on_map = static_cast<size_t>(Width()) * static_cast<size_t>(Height());
    if (_strict_marks.size() != hexes_on_map) {
        _strict_marks.assign(hexes_on_map, 0);
        _strict_costs.assign(hexes_on_map * 6, -1);
        _strict_search = 0;
    }
    if (++_strict_search == 0) {
        std::fill(_strict_marks.begin(), _strict_marks.end(), 0);
        _strict_search = 1;
    }
    _strict_start = HexCoord(x1, y1);
    _strict_goal = HexCoord(x2, y2);
    _strict_selection.assign(positions, positions + std::max(count, 0));
    return SolveInMode(ModeStrict, x1, y1, x2, y2, positions, count, hexes, time_limit_ms);
}

int MinPath::FindPathAfterStrict(int x1, int y1, int x2, int y2, const int *positions, int count,
                                 List<HexCoord> &hexes, int time_limit_ms)
{
    const bool same = _strict_start == HexCoord(x1, y1) && _strict_goal == HexCoord(x2, y2) &&
                      count >= 0 && _strict_selection.size() == static_cast<size_t>(count) &&
                      std::equal(_strict_selection.begin(), _strict_selection.end(), positions);
    _use_strict_costs = same && _strict_search != 0;
    const int found =
        SolveInMode(ModeSelection, x1, y1, x2, y2, positions, count, hexes, time_limit_ms);
    _use_strict_costs = false;
    return found;
}

int MinPath::StrictCost(int x1, int y1, int x2, int y2) const
{
    DirectionSet d;
    d.FromNeighbour(x1, y1, x2, y2);
    const size_t hex = static_cast<size_t>(y1) * Width() + x1;
    if (!d.IsValid() || hex >= _strict_marks.size() || _strict_marks[hex] != _strict_search)
        return -1;
    return _strict_costs[hex * 6 +
                         static_cast<size_t>(std::countr_zero(static_cast<unsigned>(d.Value())))];
}

void MinPath::KeepStrictCost(int x1, int y1, int x2, int y2, int cost)
{
    DirectionSet d;
    d.FromNeighbour(x1, y1, x2, y2);
    const size_t hex = static_cast<size_t>(y1) * Width() + x1;
    if (!d.IsValid() || hex >= _strict_marks.size() || cost < 0) return;
    if (_strict_marks[hex] != _strict_search) {
        _strict_marks[hex] = _strict_search;
        std::fill_n(_strict_costs.begin() + static_cast<std::ptrdiff_t>(hex * 6), 6, -1);
    }
    _strict_costs[hex * 6 +
                  static_cast<size_t>(std::countr_zero(static_cast<unsigned>(d.Value())))] = cost;
}

int MinPath::SolveInMode(int mode, int x1, int y1, int x2, int y2, const int *positions, int count,
                         List<HexCoord> &hexes, int time_limit_ms)
{
    hexes.Clear();
    _last_result = PathSolver::Result::NoSolution;
    // Off-map hexes have no state: they would number states of other hexes or none at all.
    if (!IsOnMap(x1, y1) || !IsOnMap(x2, y2)) return -1;
    if (!ValidSelection(x1, y1, positions, count)) return -1;
    _path_mode = mode;
    _path_start = HexCoord(x1, y1);
    _path_goal = HexCoord(x2, y2);
    SetupForSelection(positions, count);
    _selection_agrees = mode == ModeStrict;
    if (_path_start != _path_goal && !GoalCanBeEntered()) return -1;
    _solver->Reset();
    float cost = 0;
    const PathSolver::Result result = Solve(hexes, cost, time_limit_ms);
    _last_result = result;
    if (result == PathSolver::Result::StartIsGoal) return 0;
    if (result != PathSolver::Result::Solved) return -1;
    return hexes.Count();
}

int MinPath::FindPathMode(int x1, int y1, int x2, int y2, List<HexCoord> &hexes, int &cost,
                          int mode, int time_limit_ms)
{
    hexes.Clear();
    cost = 0;
    if (!IsOnMap(x1, y1) || !IsOnMap(x2, y2)) return -1;
    _path_mode = mode;
    _path_start = HexCoord(x1, y1);
    _path_goal = HexCoord(x2, y2);
    SetupForCounter(SupplyWagon());
    // Without the reset the search goes by the step costs it kept, which the goal's test would
    // not see; it answers for the costs as they are now.
    if (_reset_before_search && _path_start != _path_goal && !GoalCanBeEntered()) return -1;
    if (_reset_before_search) _solver->Reset();
    float path_cost = 0;
    const PathSolver::Result result = Solve(hexes, path_cost, time_limit_ms);
    if (result == PathSolver::Result::StartIsGoal) return 0;
    if (result != PathSolver::Result::Solved) return -1;
    cost = static_cast<int>(path_cost);
    return hexes.Count() - 1;
}

bool MinPath::CostsToTarget(HexCoord target, const std::vector<HexCoord> &starts,
                            std::vector<int> &costs, int mode, int time_limit_ms,
                            const std::vector<int> &fallbacks)
{
    costs.assign(starts.size(), -1);
    if (!IsOnMap(target._x, target._y)) return true;
    // The same set-up as FindPathMode's, so that the steps cost what its searches see.
    _path_mode = mode;
    _path_goal = target;
    SetupForCounter(SupplyWagon());
    const int width = Width();
    const size_t hexes = static_cast<size_t>(width) * Height();
    _cost_to_target.assign(hexes, INT_MAX);
    _settled.assign(hexes, 0);
    _wanted.assign(hexes, 0);
    // With fallbacks, the search ends once the cheapest start is known: a start's fallback is
    // what it costs its caller without a path. By hex, the smallest fallback of its starts.
    const bool decide = fallbacks.size() == starts.size();
    std::vector<HexCoord> aims;
    std::vector<int> least_fallback;
    int left = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const HexCoord &start = starts[i];
        if (!IsOnMap(start._x, start._y)) continue;
        _path_start = start;
        int &wanted = _wanted[static_cast<size_t>(start._y) * width + start._x];
        if (wanted == 0) {
            ++left;
            aims.push_back(start);
            least_fallback.push_back(decide ? fallbacks[i] : INT_MAX);
            wanted = static_cast<int>(aims.size());
        } else if (decide) {
            int &least = least_fallback[static_cast<size_t>(wanted - 1)];
            least = std::min(least, fallbacks[i]);
        }
    }
    // Every step costs at least 1, so the hex distance to the nearest start never overstates
    // the rest of the way and falls by at most a step's cost: each hex is settled at its
    // cheapest cost, and the starts in the order of their costs.
    auto estimate = [&aims](int x, int y) {
        int nearest = INT_MAX;
        for (const HexCoord &aim : aims)
            nearest = std::min(nearest, HexDistance(x, y, aim._x, aim._y));
        return nearest;
    };
    // Once a start is settled, the first is the cheapest; the search goes on only while a start
    // not yet settled could cost as little without a path.
    int cheapest = INT_MAX;
    int could_tie = 0;
    bool decided = false;
    using Entry = std::pair<int, int>; // cost to the target plus the estimate, hex index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const int target_index = target._y * width + target._x;
    _cost_to_target[static_cast<size_t>(target_index)] = 0;
    open.emplace(estimate(target._x, target._y), target_index);
    const bool timed = time_limit_ms > 0 && _solver->TimeLimitsEnabled();
    const auto t0 = std::chrono::steady_clock::now();
    bool complete = true;
    int pops = 0;
    while (!open.empty() && left > 0) {
        // A clock read costs as much as a few expansions: every 32nd pop reads it.
        if (timed && (pops++ & 31) == 0 &&
            std::chrono::steady_clock::now() - t0 >= std::chrono::milliseconds(time_limit_ms)) {
            complete = false;
            break;
        }
        const auto [least, index] = open.top();
        open.pop();
        const size_t here = static_cast<size_t>(index);
        if (_settled[here] != 0) continue;
        // No start still open costs less than `least`.
        if (decide && least > cheapest && could_tie == 0) {
            decided = true;
            break;
        }
        _settled[here] = 1;
        const int cost = _cost_to_target[here];
        if (_wanted[here] != 0) {
            --left;
            const size_t aim = static_cast<size_t>(_wanted[here] - 1);
            if (cheapest == INT_MAX) {
                cheapest = cost;
                for (size_t a = 0; a < aims.size(); ++a) {
                    const HexCoord h = aims[a];
                    could_tie += a != aim && _settled[static_cast<size_t>(h._y) * width + h._x] ==
                                                     0 &&
                                 least_fallback[a] <= cheapest;
                }
            } else if (least_fallback[aim] <= cheapest) {
                --could_tie;
            }
        }
        const int x = index % width;
        const int y = index / width;
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
            HexCoord from;
            if (!Neighbour(d, x, y, from)) continue;
            const size_t there = static_cast<size_t>(from._y) * width + from._x;
            if (_settled[there] != 0) continue;
            // A path through this hex goes from the neighbour into it.
            const int step = StepCost(from._x, from._y, x, y);
            if (step == 0 || cost + step >= _cost_to_target[there]) continue;
            _cost_to_target[there] = cost + step;
            open.emplace(cost + step + estimate(from._x, from._y), static_cast<int>(there));
        }
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        const HexCoord &start = starts[i];
        if (!IsOnMap(start._x, start._y)) continue;
        const size_t index = static_cast<size_t>(start._y) * width + start._x;
        if (_settled[index] != 0)
            costs[i] = _cost_to_target[index];
        else if (decided)
            costs[i] = NotCheapest;
    }
    return complete;
}

bool MinPath::SelectionRefuses(int x1, int y1, int x2, int y2)
{
    // As StepCost weighs the step in the selection's mode.
    const bool manual = SideAIMode(_moving_side) == 0;
    const bool water = Terrain(x1, y1) == TerrainWater || Terrain(x2, y2) == TerrainWater;
    if ((manual && HexCoord(x2, y2) == _path_goal) || water) return false;
    return PathStackingRefuses(_representative, x2, y2, _path_goal, _moving_non_leaders,
                               _moving_strength, _column, false);
}

bool MinPath::StrictSearchServesSelection() const
{
    // A search its time limit stopped says nothing of where it would have ended.
    const bool complete = _last_result == PathSolver::Result::Solved ||
                          _last_result == PathSolver::Result::NoSolution ||
                          _last_result == PathSolver::Result::StartIsGoal;
    return _path_mode == ModeStrict && _selection_agrees && complete;
}

bool MinPath::GoalCanBeEntered()
{
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord from;
        if (Neighbour(d, _path_goal._x, _path_goal._y, from) &&
            StepCost(from._x, from._y, _path_goal._x, _path_goal._y) != 0)
            return true;
    }
    return false;
}

PathSolver::Result MinPath::Solve(List<HexCoord> &hexes, float &cost, int time_limit_ms)
{
    hexes.Clear();
    cost = 0; // no bound
    const PathSolver::Result result =
        _solver->Solve(HexState(_path_start._x, _path_start._y),
                       HexState(_path_goal._x, _path_goal._y), _path, cost, time_limit_ms);
    if (result == PathSolver::Result::StartIsGoal) {
        hexes.Append(_path_goal);
    } else if (result == PathSolver::Result::Solved) {
        for (const micropather::State state : _path) {
            HexCoord hex;
            StateHex(state, hex._x, hex._y);
            hexes.Append(hex);
        }
    }
    return result;
}

void MinPath::SetupForSelection(const int *positions, int count)
{
    const int x = _path_start._x;
    const int y = _path_start._y;
    // Cut for this search only; the caller's count stays.
    FitSelectionToStacking(x, y, positions, count);
    const std::vector<Counter *> selected = Selected(x, y, positions, count);
    _moving_strength = SelectedStackingStrength(x, y, positions, count);
    _moving_non_leaders = CountNonLeaders(x, y, positions, count);
    _embarked = AllEmbarked(x, y, positions, count);
    const Counter *representative = nullptr;
    for (const Counter *counter : selected) {
        if (!counter->IsLeader()) {
            representative = counter;
            break;
        }
    }
    if (representative == nullptr && !selected.empty()) representative = selected.back();
    _representative = representative != nullptr ? *representative : SupplyWagon();
    _moving_side = SideOf(_representative);
    _column = AllInColumn(x, y, positions, count);
    _unsteady = NoSteadyCombatUnit(x, y, positions, count);
    _mounted_cavalry = IsCavalry(_representative) && _representative.IsColumn();
    _bridge_load = MaxBridgeLoad(x, y, positions, count);
    _allowance = 0;
    for (size_t i = 0; i < selected.size(); ++i) {
        const int allowance = MovementAllowance(*selected[i]);
        _allowance = i == 0 ? allowance : std::min(_allowance, allowance);
    }
    _budget = 0;
    _cost_so_far = 0;
}

void MinPath::SetupForCounter(const Counter &counter)
{
    _representative = counter;
    if (counter.Has(CounterFired | CounterMeleed | CounterUncrewed | CounterFixed) ||
        (HasGuns(counter) && !counter.IsColumn()))
        _path_mode = ModeNone;
    _moving_strength = HasGuns(counter) ? counter._strength * MenPerGun : counter._strength;
    _moving_non_leaders = counter.IsLeader() ? 0 : 1;
    _moving_side = SideOf(counter);
    _bridge_load = BridgeLoad(counter);
    _allowance = MovementAllowance(counter);
    _column = counter.IsColumn();
    _unsteady = counter.IsRouted() || counter.IsDisrupted();
    _embarked = counter.Has(CounterInBoats);
    _cost_so_far = 0;
    _budget = _allowance - counter._movement_used;
    // The mounted-cavalry flag stays: only the selection modes read it, and they set it.
}

// ---- the graph's step cost

int MinPath::StepCost(int x1, int y1, int x2, int y2)
{
    const Counter &mover = _representative;
    int cost = 0;
    switch (_path_mode) {
    case ModeUnit:
    case ModeUnitAlso:
        return MoveCost(mover, x1, y1, x2, y2, _moving_non_leaders, _embarked, _bridge_load);
    case ModeSelection: {
        if (_use_strict_costs) {
            // The strict search's cost, unless the stacking limits refuse the step.
            if (const int strict = StrictCost(x1, y1, x2, y2); strict >= 0)
                return strict != 0 && SelectionRefuses(x1, y1, x2, y2) ? 0 : strict;
        }
        const bool manual = SideAIMode(_moving_side) == 0;
        const bool water = Terrain(x1, y1) == TerrainWater || Terrain(x2, y2) == TerrainWater;
        if ((manual && HexCoord(x2, y2) == _path_goal) || water)
            cost = StepCostWithZoc(mover, x1, y1, x2, y2, _path_goal, _moving_non_leaders,
                                   _embarked, _bridge_load, false);
        else
            cost = PathStepCost(mover, x1, y1, x2, y2, _path_goal, _moving_non_leaders,
                                _moving_strength, _column, _embarked, _bridge_load, false);
        break;
    }
    case ModeStrict:
        cost = StepCostWithZoc(mover, x1, y1, x2, y2, _path_goal, _moving_non_leaders, _embarked,
                               _bridge_load, false);
        if (_selection_agrees && cost != 0 && SelectionRefuses(x1, y1, x2, y2))
            _selection_agrees = false;
        break;
    default:
        return 0;
    }
    // Mounted cavalry keeps out of cover unless a road leads in: it costs two whole allowances.
    if (cost != 0 && !_unsteady && _mounted_cavalry && IsCoverHex(x2, y2) &&
        !FollowsRoad(x1, y1, x2, y2, _moving_non_leaders, _bridge_load, true))
        cost = 2 * _allowance;
    if (_path_mode == ModeStrict) KeepStrictCost(x1, y1, x2, y2, cost);
    return cost;
}

// ---- the reach search

void MinPath::ReachableHexes(int x, int y, const Counter &counter, List<PathHex> &list)
{
    list.Clear();
    if (!IsOnMap(x, y)) return;
    _path_mode = ModeReach;
    _path_start = HexCoord(x, y);
    SetupForCounter(counter);
    // The map may have been reshaped since the grid was made.
    if (_marks.Size() != static_cast<size_t>(Width()) * Height())
        AllocateMarks();
    else
        _marks.Fill(MarkUnvisited);
    ReachSearch(list);
}

void MinPath::ReachSearch(List<PathHex> &list)
{
    PathHex start;
    start._x = _path_start._x;
    start._y = _path_start._y;
    list.Append(start);
    _marks(start._x, start._y) = MarkReached;
    PathHex next;
    while (ReachStep(list, next) && next._cost <= _budget) {
        list.Append(next);
        _marks(next._x, next._y) = MarkReached;
    }
}

bool MinPath::ReachStep(List<PathHex> &list, PathHex &next)
{
    int best = INT_MAX;
    bool found = false;
    for (const ListNode<PathHex> *node = list.Head(); node != nullptr; node = node->_next) {
        const PathHex &from = node->_value;
        int &mark = _marks(from._x, from._y);
        if (mark == MarkExhausted) continue;
        mark = MarkExhausted;
        _cost_so_far = from._cost;
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
            HexCoord to;
            if (!Neighbour(d, from._x, from._y, to) || _marks(to._x, to._y) != MarkUnvisited)
                continue;
            mark = MarkReached;
            const int step = ReachStepCost(from._x, from._y, from._flag, to._x, to._y);
            // Ties keep the first candidate found.
            if (step != 0 && from._cost + step < best) {
                best = from._cost + step;
                next._x = to._x;
                next._y = to._y;
                next._cost = best;
                next._flag = from._flag || _disrupted_on_path;
                next._previous = node;
                found = true;
            }
            _disrupted_on_path = false;
        }
    }
    return found;
}

int MinPath::ReachStepCost(int x1, int y1, bool flag, int x2, int y2)
{
    if (_path_mode != ModeReach) return 0;
    const Counter &mover = _representative;
    const int n = _moving_non_leaders;
    // Bridges and fords are crossed only at the road rate.
    if (!FollowsRoad(x1, y1, x2, y2, n, _bridge_load, false) &&
        (BridgeCrossing(x1, y1, x2, y2, _bridge_load) || IsFordCrossing(x1, y1, x2, y2)))
        return 0;
    int r = PathStepCost(mover, x1, y1, x2, y2, _path_goal, n, _moving_strength, _column, _embarked,
                         _bridge_load, true);
    if (r == 0) return 0;
    const int left = _budget - _cost_so_far;
    if (HasOption(OptionWeakZoc) && InSpottedEnemyZoc(x2, y2, _moving_side)) {
        // The first hex inside a seen zone of control ends the move.
        r = std::max(r, left);
    } else if (!_unsteady && !flag && IsRestrictedEntry(mover, x1, y1, x2, y2, n)) {
        // Entering disrupts: the step also costs the allowance the disruption takes away.
        _disrupted_on_path = true;
        const int kept = HasOption(OptionTwoThirdsDisrupted) ? 2 * _allowance / 3 : _allowance / 2;
        const int e = _allowance + r - kept;
        r = e < left ? e : std::max(r, left);
    }
    // A unit that has not moved may always make one step.
    if (_cost_so_far == 0 && r > _budget) r = _budget == _allowance ? _budget : 0;
    return r;
}
