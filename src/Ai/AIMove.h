#pragma once
// The computer opponent's movement phase: one action per step, driven by the side's orders.

#include "src/Ai/AIFire.h"

#include <istream>
#include <map>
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
    // Actions one counter may take in one phase; a counter that reaches it is left alone, so that
    // two actions undoing each other cannot keep the side from finishing its movement.
    static constexpr int MaxUnitActions = 20;
    // Objective-phase actions an order may take in one phase, per counter of its formation.
    static constexpr int MaxOrderActionsPerUnit = 20;
    // Objectives are brought this close to where the order starts.
    static constexpr int ObjectiveDistanceLimit = 80;
    // Path searches of the movement step give up after this long.
    static constexpr int PathSearchMs = 250;

    // One movement step of the side to move: at most one action. Answers its report (also put in
    // `text`) with the touched hexes, or "" once the side has nothing left to do in this pass.
    String MoveAI(String &text, List<HexCoord> &hexes);
    // The 1-based place, in the side's list of arrived groups as it stood before the step, of the
    // group the last step placed on the map; 0 when it placed none. The other computers learn of
    // the placement by that place, as of a player's.
    [[nodiscard]] int PlacedArrival() const { return _placed_arrival; }
    // One action of the order's objective phase; false when the phase is over for the order.
    [[nodiscard]] bool MoveOrder(Order &order, List<HexCoord> &hexes);
    // The units of the cursor hex act; true on the first action.
    [[nodiscard]] bool HexActions(Order &order, List<HexCoord> &hexes);
    // The twelve actions of one counter of the cursor hex, in their fixed order.
    [[nodiscard]] bool UnitActions(Counter &unit, Order &order, List<HexCoord> &hexes);
    // Columns near the enemy deploy, or skirmishers are called back.
    [[nodiscard]] bool DeployAtHex(HexCoord hex, List<HexCoord> &hexes);

    // The tests of the step and the actions.
    [[nodiscard]] bool CrossingAhead(const Order &order, HexCoord hex, HexCoord target, int limit);
    [[nodiscard]] bool InPosition(const Order &order) const;
    [[nodiscard]] bool ShouldMarch(const Order &order) const;
    [[nodiscard]] bool ShouldDeploy(const Counter &counter, HexCoord hex) const;
    [[nodiscard]] bool IsExposedGunUnit(const Counter &counter, HexCoord hex) const;
    [[nodiscard]] bool ShouldUnlimber(const Counter &counter, HexCoord hex) const;
    [[nodiscard]] bool MayEntrench(const Counter &counter);
    [[nodiscard]] bool ShouldDigTrench(const Counter &counter, HexCoord hex);
    [[nodiscard]] bool ShouldBuildBreastworks(const Counter &counter, HexCoord hex);
    [[nodiscard]] bool ShouldStopRepair(const Counter &counter, HexCoord hex,
                                        DirectionSet facing) const;
    // The direction of a bridge the counter may start to repair; None when there is none.
    DirectionSet RepairDirection(const Counter &counter, HexCoord hex) const;
    // Actions the counter has taken in this phase.
    int UnitActionCount(const Item *item) const;

    // Reaction fire shown by the user interface; not owned.
    Callbackk *_hook;

protected:
    void ForgetOrderMarch();

    // ---- unit actions and the step (protected part)
    // Pending flags of a fresh pass and no actions counted.
    void ForgetPhaseState();
    [[nodiscard]] bool PlaceReinforcements(List<HexCoord> &hexes);
    [[nodiscard]] bool OrderStep(Order &order, List<HexCoord> &hexes);
    void NextOrderOfPass();
    [[nodiscard]] bool MayOrderAct(const Order &order) const;
    [[nodiscard]] bool MayUnitAct(const Item *item);
    [[nodiscard]] bool MayOrderMove(const Order &order);
    [[nodiscard]] bool MoveLeaderOrder(const Order &order, List<HexCoord> &hexes);
    [[nodiscard]] bool MoveWithoutCommander(Order &order, List<HexCoord> &hexes);
    [[nodiscard]] bool MarchOrder(Order &order, List<HexCoord> &hexes);
    [[nodiscard]] bool MarchCommandGroup(Order &order, List<HexCoord> &hexes);
    [[nodiscard]] bool MarchFromExit(Order &order, List<HexCoord> &hexes);
    [[nodiscard]] bool MarchLeadUnit(Order &order, List<HexCoord> &hexes);
    [[nodiscard]] bool AdvanceDeployed(Order &order, List<HexCoord> &hexes);
    [[nodiscard]] bool AdvanceAtHex(Order &order, List<HexCoord> &hexes);
    void UnlimberAtObjective(HexCoord hex, const Item *item);
    [[nodiscard]] bool BoxHasFiredOnUnit(const Order &order) const;
    [[nodiscard]] bool BoxSpottedByEnemy(const Order &order) const;
    [[nodiscard]] bool IsMarchEligible(const Counter &counter, const Order &order) const;
    // The first counter of the hex that may join a march below the order's formation; 0 if none.
    int MarchUnitPosition(HexCoord hex, const Order &order) const;
    // The 1-based stack place of the counter's item in the hex; 0 when it is not there.
    int PositionInHex(HexCoord hex, const Counter &counter) const;
    // A report text, " at (x, y)", a line end and (unless fog) the counter's name.
    void ActionReport(const char *text, HexCoord hex, const Counter &counter);
    // Reaction fire at the hex; its answer is not needed.
    void AskTripWire(HexCoord hex);

    [[nodiscard]] bool RoutedWithdrawal(const Counter &unit, HexCoord hex, List<HexCoord> &hexes);
    [[nodiscard]] bool SpikeCapturedGuns(const Counter &unit, int position, HexCoord hex,
                                         List<HexCoord> &hexes);
    [[nodiscard]] bool LeaderAction(const Counter &unit, int position, HexCoord hex,
                                    List<HexCoord> &hexes);
    [[nodiscard]] bool HoldsUnitOf(HexCoord hex, const Item *formation) const;
    [[nodiscard]] bool HasGunlessUnitOnShownMap(const Item *formation) const;
    HexCoord NearestHexHolding(HexCoord hex, const Item *formation, int min_distance) const;
    [[nodiscard]] bool TakeAdjacentObjective(const Counter &unit, int position, HexCoord hex,
                                             List<HexCoord> &hexes);
    [[nodiscard]] bool WagonAction(const Counter &unit, int position, HexCoord hex,
                                   List<HexCoord> &hexes);
    HexCoord WagonTarget(const Counter &unit, HexCoord hex);
    [[nodiscard]] bool WagonOffRoad(int position, HexCoord hex, List<HexCoord> &hexes);
    [[nodiscard]] bool SupportArtillery(const Counter &unit, int position, HexCoord hex,
                                        List<HexCoord> &hexes);
    [[nodiscard]] bool IsExposedArtilleryHex(HexCoord hex, bool defend) const;
    [[nodiscard]] bool WalkToArtillery(int position, HexCoord hex, HexCoord target,
                                       List<HexCoord> &hexes);
    [[nodiscard]] bool FormationAction(const Counter &unit, HexCoord hex, List<HexCoord> &hexes);
    [[nodiscard]] bool FacingAction(const Counter &unit, HexCoord hex, List<HexCoord> &hexes);
    [[nodiscard]] bool ArtilleryWithdrawal(int position, HexCoord hex, List<HexCoord> &hexes);
    [[nodiscard]] bool UnlimberAction(const Counter &unit, int position, HexCoord hex,
                                      List<HexCoord> &hexes);
    [[nodiscard]] bool EntrenchAction(Counter &unit, int position, HexCoord hex,
                                      List<HexCoord> &hexes);
    [[nodiscard]] bool GunboatAction(const Counter &unit, int position, HexCoord hex,
                                     List<HexCoord> &hexes);
    [[nodiscard]] bool RecrewAction(const Counter &unit, int position, HexCoord hex,
                                    List<HexCoord> &hexes);
    [[nodiscard]] bool BridgeRepairAction(const Counter &unit, int position, HexCoord hex,
                                          List<HexCoord> &hexes);

    // Actions per counter item, and objective-phase actions per order formation, in this phase.
    std::map<const Item *, int> _unit_actions;
    std::map<const Item *, int> _order_actions;
    // ---- end of the unit actions part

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
    int _placed_arrival;
    bool _reinforcements_pending;
    bool _objective_pending;
    bool _box_pending;
    HexCoord _waypoint;
    int _follow_state;
    HexCoord _follow_hex;
    HexCoord _objective;
    bool _in_position;
};
