#pragma once
// The engine object: the most-derived layer, which owns how each side is played (by hand, under
// commander control or by the computer), plans the computer opponent's orders top-down through the
// order of battle, and saves the computer opponent's whole state with the battle.

#include "src/Ai/AIMove.h"

#include <array>
#include <istream>
#include <ostream>

// An objective hex as the planner weighs it.
class Goal
{
public:
    Goal();
    Goal(const Objective &objective, HexCoord hex);

    // Side that owns the objective: 0, 1, or -1 for none.
    int Owner() const { return _objective._owner; }

    Objective _objective;
    HexCoord _hex;
    // Own minus enemy effective strength near the goal, plus defenders on their way.
    int _balance;
    // Share of an enemy goal in the draw of attack targets.
    double _weight;
    // The other side holds a hex within the engagement radius.
    bool _contested;
};

// Where one subordinate goes on a frontage, and which rule put it there.
struct FlankChoice
{
    HexCoord _flank;
    int _mode = OrderModeDefault;
    List<Order>::Node *_candidate = nullptr;
};

class Control : public AIMove
{
public:
    // No hex of the side: farther than any distance.
    static constexpr int FarAway = 2147483647;

    Control();
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;
    ~Control() override;

    // Engine slots 0 and 2.
    bool IsAISide(int side) const override;
    String &StatusText(String &out) const override;

    // ---- lifecycle and modes
    // Starts a scenario with the given modes and fog flags; the side to move is primed when the
    // computer plays it.
    [[nodiscard]] bool New(const char *name, String &report, List<Arrival> &arrivals,
                           List<int> &releases, List<HexCoord> &hexes, const int modes[2],
                           const bool fogs[2]);
    void Reset();
    String NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                    List<int> &releases);
    void SetManual(int side);
    void SetCommanderControl(int side, const List<Item *> &leaders);
    void SetAutomatic(int side, bool fog);
    void SetAutomaticFOW(int side);
    void SetFogOfWar(int side, bool flag);
    [[nodiscard]] bool IsManualLeader(const Item *item) const;
    const List<Item *> &ManualLeaders(int side) const { return _manual_leaders[side]; }

    // ---- planning handshake
    void PrimeOrders();
    // True with an order of a leader the player commands and its subordinates' orders; false
    // once the queue is planned.
    [[nodiscard]] bool PlanOrders(Order &order, List<Order> &list);
    void PlaceOrders(const Order &order, const List<Order> &list);
    const List<Order> &ToPlan() const { return _to_plan; }
    const List<Goal> &Goals() const { return _goals; }

    // ---- the battle file
    // A failed read leaves the engine empty, as after a reset, never half loaded.
    [[nodiscard]] bool Read(std::istream &in, bool convert);
    [[nodiscard]] bool Write(std::ostream &out) const;

    // ---- goals and their weighing
    int EffectiveStrength(const Counter &counter) const;
    void BuildGoals(List<Goal> &goals) const;
    void EvaluateGoals(int side, List<Goal> &goals) const;
    void WeighGoals(int side, List<Goal> &goals) const;
    Goal *DrawEnemyGoal(int side, List<Goal> &goals) const;
    Goal *WeakestOwnGoal(int side, List<Goal> &goals) const;
    Goal *GoalNearestEnemy(int owner, List<Goal> &goals) const;
    [[nodiscard]] bool EnemyHasGoal(const List<Goal> &goals) const;
    int DistanceFromSide(int side, int x, int y) const;
    int BalanceAt(int side, int x, int y) const;

    // ---- order planning
    void RebuildAssessments();
    Order MakeOrder(Item *item);
    [[nodiscard]] bool NeedsNewOrder(const Item *item, const Order *order) const;
    void InstallOrder(const Order &order);
    void InstallOrderFirst(const Order &order);
    Order OrderFromAssessment(const Assess &assessment, int type, int x, int y) const;
    Order NoOrder(Item *item);
    Order DefendOrder(Item *item, int type);
    Order AttackOrder(Item *item, int type);
    [[nodiscard]] bool UnderManualLeader(const Item *item) const;
    List<Order>::Node *NearestSubordinate(List<Order> &list, int type, int x, int y);
    [[nodiscard]] static bool AllNoOrders(const List<Order> &list);
    [[nodiscard]] bool IsSpent(const Assess &assessment, int type) const;
    void CollectSubordinates(const Order &order, List<Order> &list, bool &changed);
    void ApplyFormationScripts(Order &order, bool &changed);
    void ApplyUnitScripts();
    static void ApplyScriptEntry(Order &order, const AIScriptEntry &entry);
    void PlanSubordinates(const Order &order, List<Order> &list, bool changed);
    void PlanArmy(const Order &order, List<Order> &list, bool changed);
    void AssignAttackGoals(const Order &order, List<Order> &list);
    void AssignDefendGoals(const Order &order, List<Order> &list);
    void PlanArrivals();
    void OrderForArrival(const Assess &assessment);
    void WithdrawSpent();
    void FallBack(Order &order, HexCoord centre, bool gunboats);
    HexCoord FallBackHex(HexCoord start, bool gunboats) const;
    void CommitReserve();
    Order *NearestColumnBrigade(HexCoord goal);

    // ---- deployment along a frontage
    void DeploySubordinates(const Order &order, List<Order> &list, bool changed);
    void PlaceArrivedSubordinates(const Order &order, List<Order> &list);
    void SelectCandidates(List<Order> &list, List<Order> &candidates, List<HexCoord> &taken,
                          bool cavalry, bool artillery, int type, bool changed);
    [[nodiscard]] bool CanJoin(const Assess &assessment, int type) const;
    [[nodiscard]] bool PlaceSubordinate(List<Order> &list, List<Order> &candidates,
                                        List<HexCoord> &taken, const Order &order, int cx, int cy,
                                        bool cavalry, bool artillery, bool gunboats);
    // The two flank hexes; a flank on ground the parent cannot hold falls back to the objective.
    void Frontage(const Order &order, int cx, int cy, const List<HexCoord> &taken, bool gunboats,
                  HexCoord &left, HexCoord &right) const;
    // The frontage width of the order's formation, before an "AE" order halves it.
    int FrontageWidth(const Order &order) const;
    static void FlankHexes(int octant, int ox, int oy, const List<HexCoord> &taken, HexCoord &left,
                           HexCoord &right);
    // Moves the flank hexes out to the width f (u = f / 2, v = (f + 1) / 2) for the octant.
    static void ShiftFlanks(int octant, bool attack, int f, HexCoord &left, HexCoord &right);
    [[nodiscard]] bool ChooseAttacker(HexCoord left, HexCoord right, List<Order> &candidates,
                                      FlankChoice &choice);
    [[nodiscard]] bool ChooseByObjective(HexCoord left, HexCoord right, List<Order> &candidates,
                                         int ox, int oy, FlankChoice &choice);
    [[nodiscard]] bool ChooseByEnemy(HexCoord left, HexCoord right, List<Order> &candidates,
                                     FlankChoice &choice);
    [[nodiscard]] bool IsUnusableSpot(int x, int y, bool gunboats) const;
    HexCoord ClampToMap(HexCoord hex) const;

protected:
    std::array<List<Item *>, 2> _manual_leaders;
    List<Order> _to_plan;
    List<Goal> _goals;

private:
    // The side holding the hex; -1 off the map or for an empty hex.
    int SideAt(int x, int y) const;
    [[nodiscard]] bool IsDue(const AIScript &script) const;
    AIScriptList *SelectedScripts();
    // Both flanks chosen by a rule: the nearer one by the measure, a coin at equal measure.
    [[nodiscard]] bool ChooseFlank(HexCoord left, HexCoord right, List<Order> &candidates,
                                   int left_measure, int right_measure, int left_mode,
                                   FlankChoice &choice);
    [[nodiscard]] bool ReadState(std::istream &in, bool convert);
    [[nodiscard]] bool ReadSide(std::istream &in, int &mode, bool &fog, List<Item *> &leaders);
    // Empties the battle and the computer opponent's state after a failed read.
    void ClearAfterFailedRead();
};
