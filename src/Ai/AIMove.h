#pragma once
// The computer opponent's movement phase: one action per step, driven by the side's orders.

#include "src/Ai/AIFire.h"

#include <istream>
#include <map>
#include <ostream>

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

    // ---- unit actions and the step
    // Actions one counter may take in one phase; a counter that reaches it is left alone, so that
    // two actions undoing each other cannot keep the side from finishing its movement.
    static constexpr int MaxUnitActions = 20;
    // Objective-phase actions an order may take in one phase, per counter of its formation.
    static constexpr int MaxOrderActionsPerUnit = 20;
    // Objectives are brought this close to where the order starts.
    static constexpr int ObjectiveLimit = 80;
    // Path searches of the movement step give up after this long.
    static constexpr int PathTimeLimit = 250;

    // One movement step of the side to move: at most one action. Answers its report (also put in
    // `text`) with the touched hexes, or "" once the side has nothing left to do in this pass.
    String MoveAI(String &text, List<HexCoord> &hexes);
    // One action of the order's objective phase; false when the phase is over for the order.
    [[nodiscard]] bool MoveOrder(Order &order, List<HexCoord> &hexes);
    // The units of the cursor hex act; true on the first action.
    [[nodiscard]] bool HexActions(Order &order, List<HexCoord> &hexes);
    // The twelve actions of one counter of the cursor hex, in their fixed order.
    [[nodiscard]] bool UnitActions(Counter &unit, Order &order, List<HexCoord> &hexes);
    // Columns near the enemy deploy, or skirmishers are called back.
    [[nodiscard]] bool DeployAtHex(HexCoord hex, List<HexCoord> &hexes);

    // The tests of the step and the actions.
    [[nodiscard]] bool CrossingAhead(const Order &order, HexCoord hex, HexCoord target,
                                     int limit);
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
    void ForgetActionCounts();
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

    [[nodiscard]] bool RoutedWithdrawal(const Counter &unit, HexCoord hex,
                                        List<HexCoord> &hexes);
    [[nodiscard]] bool SpikeCapturedGuns(const Counter &unit, int position, HexCoord hex,
                                         List<HexCoord> &hexes);
    [[nodiscard]] bool LeaderAction(Counter &unit, int position, HexCoord hex,
                                    List<HexCoord> &hexes);
    [[nodiscard]] bool HoldsUnitOf(HexCoord hex, const Item *formation) const;
    [[nodiscard]] bool HasGunlessUnitOnShownMap(const Item *formation) const;
    HexCoord NearestHexHolding(HexCoord hex, const Item *formation, int min_distance) const;
    [[nodiscard]] bool TakeAdjacentObjective(const Counter &unit, int position, HexCoord hex,
                                             List<HexCoord> &hexes);
    [[nodiscard]] bool WagonAction(const Counter &unit, int position, HexCoord hex,
                                   List<HexCoord> &hexes);
    HexCoord WagonTarget(const Counter &unit, HexCoord hex);
    [[nodiscard]] bool WagonOffRoad(const Counter &unit, int position, HexCoord hex,
                                    List<HexCoord> &hexes);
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
    // Infantry sent behind its guns in this phase, so that two such units do not take turns.
    std::map<const Item *, bool> _moved_to_back;
    // ---- end of the unit actions part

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
