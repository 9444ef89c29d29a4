#pragma once
// The path layer of the engine: cheapest paths for the selected units or a supply wagon, found by
// the A* solver over the engine's own hex graph with step costs that follow the current path mode,
// and the hexes a counter can still reach this turn.

#include "common/addons/lib/List.h"
#include "src/Ai/PathSolver.h"
#include "src/Scenario/Scenario.h"

#include <cstdint>
#include <memory>
#include <vector>

// One hex of a reach list: its cost from the start, the node it was reached from (in the same
// list; null for the start) and whether a step on the way disrupted the mover.
struct PathHex
{
    int _x = -1;
    int _y = -1;
    int _cost = 0;
    const ListNode<PathHex> *_previous = nullptr;
    bool _flag = false;
};

class MinPath : public Scenario
{
public:
    // What the graph's step cost follows; nothing sets 4.
    static constexpr int ModeNone = 0; // every step impossible
    static constexpr int ModeUnit = 1; // plain movement of one counter
    static constexpr int ModeSelection =
        2;                                 // the selected units, with stacking and zones of control
    static constexpr int ModeStrict = 3;   // the selected units, zones of control only
    static constexpr int ModeReach = 5;    // the reach search, not the solver
    static constexpr int ModeUnitAlso = 6; // as 1
    // Nodes per block of the first solver, before a map is read.
    static constexpr int FirstSolverNodes = 10000;
    static constexpr int TypicalNeighbours = 6;
    // A start of CostsToTarget that is not the cheapest, with or without a path.
    static constexpr int NotCheapest = -2;

    MinPath();
    MinPath(const MinPath &) = delete;
    MinPath &operator=(const MinPath &) = delete;
    ~MinPath() override;

    // The path of the selected units of the start hex to the goal (mode 2): the number of hexes
    // in it, start and goal included; 0 when start is the goal (the list then holds the goal);
    // -1 when there is none, a hex is off the map or the selection is malformed.
    int FindPath(int x1, int y1, int x2, int y2, const int *positions, int count,
                 List<HexCoord> &hexes, int time_limit_ms);
    // The same with zones of control but without the stacking limits (mode 3).
    int FindPathStrict(int x1, int y1, int x2, int y2, const int *positions, int count,
                       List<HexCoord> &hexes, int time_limit_ms);
    // FindPath, asked right after FindPathStrict of the same units and hexes with nothing changed
    // in between: the steps that search weighed are not weighed again. A step costs the same in
    // both but where the stacking limits refuse it, which is cheap to tell.
    int FindPathAfterStrict(int x1, int y1, int x2, int y2, const int *positions, int count,
                            List<HexCoord> &hexes, int time_limit_ms);
    // The path of a supply wagon of the side to move in the given mode (1 or 6): the number of
    // steps, with the path cost truncated; 0 when start is the goal; -1 when there is none.
    int FindPathMode(int x1, int y1, int x2, int y2, List<HexCoord> &hexes, int &cost, int mode,
                     int time_limit_ms);
    // The path cost FindPathMode gives from each start to the target in the same mode, for all
    // starts at once: one cheapest-first search from the target outwards over the steps taken
    // backwards, which ends once every start is settled. costs[i] is 0 when starts[i] is the
    // target and -1 when no path leads from it (or a hex is off the map). False when the time
    // limit stopped the search: the starts not settled by then hold -1 and are not known.
    // With fallbacks (one per start: what the caller counts for a start without a path), the
    // search ends as soon as the cheapest start is known; every start it has not settled then
    // costs more than that, with or without a path, and holds NotCheapest.
    [[nodiscard]] bool CostsToTarget(HexCoord target, const std::vector<HexCoord> &starts,
                                     std::vector<int> &costs, int mode, int time_limit_ms,
                                     const std::vector<int> &fallbacks = {});
    // Every hex the counter, standing at (x, y), can still reach this turn, cheapest first, the
    // start first. Empty when the hex is off the map.
    void ReachableHexes(int x, int y, const Counter &counter, List<PathHex> &list);

    // Engine slot 17: the cost of one step in the current mode, 0 when impossible.
    int StepCost(int x1, int y1, int x2, int y2) override;
    // Engine slot 15: the solver and the mark grid follow the new map.
    [[nodiscard]] bool ReadModuleData() override;

    // The computer opponent clears it while one planning pass shares the solver's caches.
    void SetResetBeforeSearch(bool reset) { _reset_before_search = reset; }
    [[nodiscard]] bool ResetBeforeSearch() const { return _reset_before_search; }
    int PathMode() const { return _path_mode; }
    PathSolver &Solver() { return *_solver; }
    // How the last search for a selection ended (a time limit differs from no way at all).
    PathSolver::Result LastResult() const { return _last_result; }
    // After FindPathStrict: whether FindPath of the same selection and hexes would find the very
    // same answer. The selection's steps cost what the strict ones cost, save those the stacking
    // limits refuse; when the strict search met none of those, the selection's search would take
    // every step it took, in the same order, and end where it ended.
    [[nodiscard]] bool StrictSearchServesSelection() const;

protected:
    void SetupForSelection(const int *positions, int count);
    void SetupForCounter(const Counter &counter);
    void ReachSearch(List<PathHex> &list);
    // The cheapest hex one step beyond the list, or false when none is left.
    [[nodiscard]] bool ReachStep(List<PathHex> &list, PathHex &next);
    int ReachStepCost(int x1, int y1, bool flag, int x2, int y2);

    int _path_mode;
    PathSolver::Result _last_result;
    HexCoord _path_start;
    HexCoord _path_goal;
    int _moving_side;
    Counter _representative;
    int _moving_non_leaders;
    int _moving_strength;
    bool _embarked;
    bool _column;
    bool _mounted_cavalry;
    bool _unsteady;
    bool _disrupted_on_path;
    int _bridge_load;
    int _allowance;
    int _budget;
    int _cost_so_far;
    bool _reset_before_search;
    // During a strict search: no step it weighed would the stacking limits refuse.
    bool _selection_agrees;
    // The steps the last strict search weighed and what each cost: per hex (index y * width + x)
    // six costs, from Up clockwise, -1 for a step not weighed; a hex's six count only when its
    // mark is that search's number.
    std::vector<int> _strict_costs;
    std::vector<std::uint32_t> _strict_marks;
    std::uint32_t _strict_search;
    // The units and hexes of that search, and whether the search under way may use its costs.
    HexCoord _strict_start;
    HexCoord _strict_goal;
    std::vector<int> _strict_selection;
    bool _use_strict_costs;
    std::vector<micropather::State> _path;
    std::unique_ptr<PathSolver> _solver;
    // 0 unvisited, 1 reached, 2 every neighbour visited.
    Grid<int> _marks;
    // The reverse search's cost of every hex (index y * width + x) and whether it is settled.
    std::vector<int> _cost_to_target;
    std::vector<unsigned char> _settled;
    std::vector<int> _wanted;

private:
    static constexpr int MarkUnvisited = 0;
    static constexpr int MarkReached = 1;
    static constexpr int MarkExhausted = 2;

    int SolveInMode(int mode, int x1, int y1, int x2, int y2, const int *positions, int count,
                    List<HexCoord> &hexes, int time_limit_ms);
    // Runs the solver and lists the path; the solver's answer.
    PathSolver::Result Solve(List<HexCoord> &hexes, float &cost, int time_limit_ms);
    // Whether a neighbour of the goal can step into it in the current mode. When none can, there
    // is no path, and a search would learn it only after trying every hex it can reach: with an
    // objective on impassable ground that is most of the map, asked again from every hex of an
    // order in one step.
    [[nodiscard]] bool GoalCanBeEntered();
    // Whether the selection's search would refuse a step the strict search may take.
    [[nodiscard]] bool SelectionRefuses(int x1, int y1, int x2, int y2);
    // The cost of a step as the last strict search weighed it, or -1.
    int StrictCost(int x1, int y1, int x2, int y2) const;
    void KeepStrictCost(int x1, int y1, int x2, int y2, int cost);
    void AllocateMarks();
    Counter SupplyWagon() const;
    int SideOf(const Counter &counter) const;
};
