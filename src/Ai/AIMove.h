#pragma once
// The computer opponent's movement phase: one action per step, driven by the side's orders.

#include "src/Ai/AIFire.h"

#include <istream>
#include <ostream>
#include <vector>

class Callbackk;

class AIMove : public AIFire
{
public:
    AIMove();
    ~AIMove() override;

    // ---- lifecycle and the battle file
    // Forget the current order's march, then the lower layers' start.
    [[nodiscard]] bool New(const char *name, String &report, List<Arrival> &arrivals,
                           List<int> &releases, List<HexCoord> &hexes);
    String NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                    List<int> &releases);
    [[nodiscard]] bool Read(std::istream &in, bool convert);
    [[nodiscard]] bool Write(std::ostream &out) const;

    // ---- facing, path movers and march groups
    // The most units one selection holds (the size of the movers' position arrays).
    static constexpr int MaxSelection = 128;
    // Facing. Selections are 1-based stack positions of the hex.
    // The facing that meets the nearest enemy in the hex; None beyond the contact distance.
    DirectionSet BestFacing(HexCoord hex) const;
    // Enemy hexes with an effective unit within the horizon and in the front arc of d.
    int FrontArcCount(HexCoord hex, DirectionSet d) const;
    // Whether a unit in the hex may keep that facing.
    [[nodiscard]] bool FacingOk(HexCoord hex, DirectionSet facing) const;
    // An acceptable facing instead of the given one; None when there is none.
    DirectionSet ChooseFacing(HexCoord hex, DirectionSet facing) const;
    // One facing command from current to target; false when refused or nothing to do.
    bool TurnTo(HexCoord hex, const int *positions, int count, DirectionSet current,
                DirectionSet target);
    // Turns the selected units that face current; a None target is chosen.
    bool TurnUnits(const int *positions, int count, HexCoord hex, DirectionSet current,
                   DirectionSet target);
    // Every unit of the selection to an acceptable facing, target preferred.
    bool FaceUnits(HexCoord hex, const int *positions, int count, DirectionSet target);
    // The commander's facing when acceptable there, else as FaceUnits without target.
    bool FaceWithCommander(HexCoord hex, const int *positions, int count, const Order &order);
    // Whether the unit takes facing commands at all.
    [[nodiscard]] bool CanTurnUnit(const Counter &counter) const;

    // Intermediate objective and roads.
    // Brings target within limit hexes of from, snapped to a road; false (target unchanged)
    // when target is not on the map.
    bool IntermediateObjective(HexCoord from, HexCoord &target, int limit) const;
    // A Road, Pike, Rail or Trail hexside around the hex.
    [[nodiscard]] bool HasRoadSide(HexCoord hex) const;
    // The nearest hex with a road-type hexside within radius; false when none.
    [[nodiscard]] bool NearestRoadHex(HexCoord hex, int radius, HexCoord &out) const;
    // How far from the enemy a leader keeps, from his command range.
    int LeaderMoveRange(const Counter &leader) const;

    // Path movers. Each writes _report and leaves the visited hexes, start first, in hexes;
    // positions and count are pruned of units lost on the way.
    bool MoveToWaypoint(HexCoord start, int *positions, int &count, int approach_limit,
                        int retreat_limit, const Order &order, List<HexCoord> &hexes);
    bool MoveToTarget(HexCoord start, HexCoord &target, int *positions, int &count, bool weak,
                      int stop_distance, List<HexCoord> &hexes);
    bool MoveTowardUnit(HexCoord start, HexCoord &target, int *positions, int &count,
                        int stop_distance, List<HexCoord> &hexes);
    bool MoveLeader(const Counter &leader, HexCoord start, HexCoord goal, List<HexCoord> &hexes);
    bool Withdraw(HexCoord start, int *positions, int &count, int distance, List<HexCoord> &hexes);

    // Reports of the movers.
    // "Moving units" with the hex and the names; assigns _report.
    void ReportMovingUnits(HexCoord start, const int *positions, int count);
    // "to hex" with the end hex, or the eliminated text when count is 0; appends to _report.
    void ReportEndOfWalk(HexCoord end, int count);
    // "Moving leader" with the hex and the name; assigns _report.
    void ReportLeaderMove(HexCoord start, const Counter &leader);

    // Common steps of the movers.
    // Every unit of the side in the hex extends its order's box (unless the rules forbid it).
    void UpdateBoxAt(HexCoord hex);
    // Stops the selected units building works; true when some stopped.
    bool StopWorks(HexCoord hex, const int *positions, int count);
    // Stops works and puts the selection into column (limbers guns).
    bool PrepareMarch(HexCoord hex, const int *positions, int count);
    // Takes the selected units out of column; force also those building works.
    bool DeployUnits(HexCoord hex, const int *positions, int count, bool force);
    // A steady combat unit of the selection has used two thirds of its allowance.
    [[nodiscard]] bool WeakStop(HexCoord hex, const int *positions, int count) const;
    // With the mixed organization rule, a unit would share next with another organization.
    [[nodiscard]] bool MixedStop(HexCoord hex, HexCoord next, const int *positions,
                                 int count) const;
    // A unit of the selection belongs to an order crossing water ahead.
    [[nodiscard]] bool CrossingOrderTest(HexCoord hex, const int *positions, int count) const;
    // Deploys a column that sees the enemy close; true when the walk must stop there.
    bool ContactDeploy(HexCoord hex, const int *positions, int count);
    // The same, telling whether units deployed.
    bool ContactDeploy(HexCoord hex, const int *positions, int count, bool &deployed);
    // Within the first limit hexes of the path a hex is Water or a step crosses a creek or cut.
    [[nodiscard]] bool PathCrossesWater(const List<HexCoord> &path, int limit) const;
    // The effective range of a gun unit, full when its order holds its position.
    int UnitEffectiveRange(const Counter &counter) const;
    // Takes the units off the map at an exit objective of their side; true when removed.
    bool ExitRemoval(HexCoord hex, int *positions, int &count);
    // Marks the selection as having spent this phase's movement.
    void MarkExhausted(HexCoord hex, const int *positions, int count);
    // The mover path, start first: selection mode, else strict mode; false when none.
    bool FindWalkPath(HexCoord from, HexCoord to, const int *positions, int count,
                      List<HexCoord> &hexes);
    // Drops the path nodes after the end hex.
    static void TrimPathAfter(List<HexCoord> &hexes, HexCoord end);
    // Reaction fire at the hex entered: the hook, then prune; true when fire was answered.
    bool ReactionFireAt(HexCoord hex, int *positions, int &count);
    // The neighbour to withdraw into, away from the enemy; false when none.
    [[nodiscard]] bool WithdrawalHex(HexCoord from, const int *positions, int count, HexCoord &out);

    // March groups and waypoints.
    // The order's lead unit toward target: its counter and hex; null when none.
    Counter *FindOrderUnit(const Order &order, HexCoord target, HexCoord &hex);
    // Whether the counter at the hex may lead the order.
    [[nodiscard]] bool IsLeadEligible(const Counter &counter, HexCoord hex,
                                      const Order &order) const;
    // Adds the leaders of the hex that go with the selection of formation's units; positions
    // must have room for MaxSelection entries.
    void AccompanyingLeaders(HexCoord hex, const Item *formation, int *positions, int &count,
                             bool higher, bool any_kind, bool allowance);
    // Whether the order's units may still march in column.
    [[nodiscard]] bool MayMarch(const Order &order) const;
    // One unit without guns at the cursor hex with its leaders toward the waypoint.
    bool MoveUnitTowardWaypoint(const Counter &unit, const Order &order, List<HexCoord> &hexes);
    // Moves _waypoint aside so that the next unit does not crowd into it.
    void SpreadWaypoint(const Counter &unit);
    // Whether the unit may stand at the hex, acting from the cursor hex.
    [[nodiscard]] bool MayStack(HexCoord hex, const Counter &unit) const;
    // Approach and retreat limits from the band of the order's line units.
    void MarchLimits(int &approach_limit, int &retreat_limit) const;
    // The waypoint directions of the table for a scan order and follow state 2.
    static void SpreadDirections(int scan_order, bool second, DirectionSet out[3]);
    int FollowState() const { return _follow_state; }
    HexCoord Waypoint() const { return _waypoint; }
    HexCoord FollowHex() const { return _follow_hex; }
    const String &Report() const { return _report; }

    // ---- unit actions and the step

    // Reaction fire shown by the user interface; not owned.
    Callbackk *_hook;

protected:
    void ForgetOrderMarch();

    // ---- facing, path movers and march groups: helpers
    static int KindOf(const Counter &counter);
    static bool IsCombat(const Counter &counter);
    static bool HasGunsOf(const Counter &counter);
    [[nodiscard]] bool IsOwnHex(HexCoord hex) const;
    int ED(HexCoord hex) const;
    // The counter at a 1-based stack position of the hex; null when there is none.
    HexStack::Node *StackNode(HexCoord hex, int position) const;
    // The items of a selection, to find the same units again after losses.
    std::vector<const Item *> SelectedItems(HexCoord hex, const int *positions, int count) const;
    // Positions in the hex of those items still there; returns the new count.
    int Reselect(HexCoord hex, const std::vector<const Item *> &items, int *positions) const;

    String _report;
    bool _reinforcements_pending;
    bool _objective_pending;
    bool _box_pending;
    HexCoord _waypoint;
    int _follow_state;
    HexCoord _follow_hex;
    HexCoord _objective;
    bool _in_position;
};
