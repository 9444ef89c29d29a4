/*
 * Prices steps, carries out movement commands and serves as the graph for the path solver.
 * MoveUnits turns the result of MoveUnitsI into an empty string or the text that Refuse left in
 * _move_refusal. For a stack move, MoveUnitsI validates the selection, lets CanMove judge and
 * shorten it, captures, records undo, pays, and only then moves the counters. CheckEachUnitMove
 * and PayStep ask UnitMoveCost with the same arguments, so check and payment start from the same
 * cost. The solver enters through AdjacentCost, which numbers hexes with HexState and prices them
 * with StepCost.
 */
#pragma once
// The movement layer of the engine: what a step, a turn and a formation change cost for each
// mover class, the player commands of the movement phase (moving a stack one hex, turning,
// formation, works, bridge repair, skirmishers, guns, leaving the map, placing arrivals, order
// inside a hex), and the hex graph that the path solver searches.

#include "common/addons/lib/Auxiliary.h"
#include "src/Ai/micropather.h"
#include "src/Scenario/Fatigue.h"

#include <array>
#include <vector>

// The refusal texts of the movement commands, as the user sees them.
namespace MoveRefusal {
// For a stack on land this applies only once a counter has spent some movement, because the first
// step is free of the allowance test. A gunboat gets it as soon as its allowance is used up.
constexpr const char *AllowanceExceeded = "Movement allowance exceeded";
constexpr const char *BackwardSide = "Cannot move units from other side backward";
constexpr const char *BatteryCrewed = "Selected battery is not uncrewed";
constexpr const char *BatteryMoved = "Battery that has moved cannot recrew";
constexpr const char *BlockedHex = "Cannot move units into blocked hex";
// Arises in two ways: a group of gunboats heading for a hex that is not water, or a mixed group
// with at least one gunboat doing the same.
constexpr const char *BoatsOnWater = "Must move boat units from one water hex to another";
constexpr const char *BreastworksExist = "Breastworks already exist on facing side";
constexpr const char *BridgeRuleOff = "Optional bridge repair rule not selected";
constexpr const char *BridgeTooWeak = "Bridge too weak to support movement";
// Leaders in the moving group are not counted towards this limit.
constexpr const char *CounterLimit = "Movement exceeds maximum counter limitation";
constexpr const char *CrewDisrupted = "Disrupted and routed units cannot be used to recrew";
constexpr const char *CrewMoved = "Unit that has moved cannot be used to recrew";
constexpr const char *CrewTooSmall = "Unit does not have enough men to recrew battery";
constexpr const char *Emplaced = "Emplaced units cannot turn or move";
// CanMove makes an exception for a hex that EntersUndefendedEnemyHex accepts; WaterMove makes
// none, so gunboats cannot enter any hex held by the enemy.
constexpr const char *EnemyHex = "Cannot move into hex containing enemy units";
constexpr const char *EntrenchArm = "Only infantry and cavalry can entrench";
constexpr const char *EntrenchDisrupted = "Disrupted and routed units cannot entrench";
constexpr const char *EntrenchMoved = "Units that have moved cannot entrench";
constexpr const char *EntrenchPhase = "Can only start or stop entrenching in Movement Phase";
constexpr const char *EntrenchSide = "Cannot entrench with units from other side";
constexpr const char *FacingEntrenching = "Entrenching units cannot change facing";
constexpr const char *FacingOverrun = "Overrun artillery cannot change facing";
constexpr const char *FacingPhase = "Units can change facing only in their Movement Phase";
constexpr const char *FacingRepairing = "Units repairing bridges cannot change facing";
constexpr const char *FacingSide = "Cannot change facing of units from other side";
constexpr const char *FacingUncrewed = "Uncrewed artillery cannot change facing";
constexpr const char *Fired = "Unit that has fired cannot move";
constexpr const char *FormationEntrenching = "Entrenching units cannot change formation";
constexpr const char *FormationGunboat = "Gunboats cannot change formation";
constexpr const char *FormationInfantryMoved =
    "Infantry can only change formation at beginning of move";
constexpr const char *FormationOnBridge = "Cannot change formation on bridges";
constexpr const char *FormationPhase = "Cannot change formation of units unless in Movement Phase";
constexpr const char *FormationRepairing = "Units repairing bridges cannot change formation";
constexpr const char *FormationRouted = "Cannot change formation of routed unit";
constexpr const char *FormationSide = "Cannot change formation of units from other side";
constexpr const char *FormationUncrewed = "Uncrewed artillery cannot change formation";
constexpr const char *FormationWagon = "Supply wagons cannot change formation";
constexpr const char *ForwardSide = "Cannot move units from other side forward";
// The limit is two gunboats in a hex, counting those already there and those arriving.
constexpr const char *GunboatLimit = "Movement exceeds maximum gunboat stacking limitation";
constexpr const char *HorseArtilleryCrew = "Must use cavalry unit to recrew horse artillery";
// Applies to a selection made up of leaders whose side has AI mode 0, and only when the target hex
// is empty.
constexpr const char *LeaderThreat = "Leader movement prevent by enemy threat";
// Judged by who remains in the stack, not by who moves: moving the last unit out of open water is
// refused while leaders stay there.
constexpr const char *LeadersLeftInWater = "Cannot leave leaders behind in water hexes";
constexpr const char *Meleed = "Unit that has meleed cannot move";
constexpr const char *MoveEntrenching = "Entrenching units cannot move";
constexpr const char *MoveFixed = "Fixed unit cannot move";
constexpr const char *MovePhase = "Cannot move units unless in Movement Phase";
constexpr const char *MoveRepairing = "Units repairing bridges cannot move";
constexpr const char *MoveSide = "Cannot move units from other side";
constexpr const char *MoveSpiked = "Spiked artillery cannot move";
constexpr const char *MoveUncrewed = "Uncrewed artillery cannot move";
constexpr const char *NoBatteryToRecrew = "No batteries have been selected to recrew";
constexpr const char *NoBreastworks = "Breastworks cannot be constructed in this scenario";
constexpr const char *NoBridgeRepair = "Bridges cannot be repaired in this scenario";
constexpr const char *NoRepairableBridge =
    "No repairable bridge exists in direction unit is facing";
constexpr const char *NoTrenches = "Trenches cannot be constructed in this scenario";
constexpr const char *NoUnlimberInside = "Artillery cannot unlimber within forests and towns";
constexpr const char *NobodyToSpike = "No units are available to spike the guns";
constexpr const char *NoneBackward = "No units have been selected to move backward";
constexpr const char *NoneForward = "No units have been selected to move forward";
constexpr const char *NoneToAboutFace = "No units have been selected to about face";
constexpr const char *NoneToEntrench = "No units have been selected to entrench";
constexpr const char *NoneToFace = "No units have been selected to change facing";
constexpr const char *NoneToFormation = "No units have been selected to change formation";
constexpr const char *NoneToRecrew = "No units have been selected to recrew battery";
constexpr const char *NoneToRemove = "No units have been selected to remove";
constexpr const char *NoneToRepair = "No units have been selected to repair bridges";
constexpr const char *NoneToSkirmish = "No units have been selected to deploy/recall Skirmishers";
constexpr const char *NoneToSpike = "No units have been selected to spike";
constexpr const char *NotAdjacent = "Cannot move units to non-adjacent hex";
// The general refusal, used when no more specific text fits: nothing selected, a first counter too
// big for the stacking limits, or a step whose cost is 0.
constexpr const char *NotAllowed = "Unit is not allowed to make requested move";
constexpr const char *NotExitHex = "Units are not on a valid exit hex";
// Speaks of the target hex. A starting hex outside the map is caught earlier by ValidSelection and
// answered with HexOffMap.
constexpr const char *OffMap = "Cannot move off map";
constexpr const char *OrderSide = "Cannot change units from other side";
constexpr const char *PlaceWithEnemy = "Cannot place unit with enemy units";
constexpr const char *RecrewEnemyGuns = "Cannot recrew artillery units from other side";
constexpr const char *RecrewPhase = "Cannot recrew battery unless in Movement Phase";
constexpr const char *RecrewSide = "Cannot recrew battery from other side";
constexpr const char *RemoveEntrenching = "Entrenching units cannot be removed";
constexpr const char *RemoveFixed = "Fixed unit cannot be removed";
constexpr const char *RemovePhase = "Cannot remove units unless in Movement Phase";
constexpr const char *RemoveRepairing = "Units repairing bridges cannot be removed";
constexpr const char *RemoveSide = "Cannot remove units from other side";
constexpr const char *RemoveUncrewed = "Uncrewed artillery cannot be removed";
constexpr const char *RemoveUnlimbered = "Unlimbered artillery cannot be removed from map";
constexpr const char *RepairArm = "Only infantry and cavalry in column can repair bridges";
constexpr const char *RepairDisrupted = "Disrupted and routed units cannot repair bridges";
constexpr const char *RepairMoved = "Units that have moved cannot repair bridges";
constexpr const char *RepairPhase = "Can only start or stop repairs in Movement Phase";
constexpr const char *RepairSide = "Cannot repair bridges with units from other side";
// The rule looks at seen enemies up to 6 hexes from the target, and a nearer friendly unit can
// lift it unless the step ends next to the enemy.
constexpr const char *RoutedTowardsEnemy =
    "Routed units can only increase distance to nearby enemies";
constexpr const char *SecondWagon = "Cannot move supply unit into hex with another supply unit";
constexpr const char *SkirmisherArm = "Only infantry and dismounted cavalry can deploy Skirmishers";
constexpr const char *SkirmisherColumn = "Only units in line formation can deploy Skirmishers";
constexpr const char *SkirmisherDisrupted = "Disrupted and Routed units cannot deploy Skirmishers";
constexpr const char *SkirmisherInZoc = "Units in ZOC of enemy units cannot deploy Skirmishers";
constexpr const char *SkirmisherPhase = "Unit can only deploy/recall Skirmishers in Movement Phase";
constexpr const char *SkirmisherPoints =
    "Unit does not have enough Movement Points to deploy/recall Skirmishers";
constexpr const char *SkirmisherRecallMoved =
    "Units may not recall Skirmishers after expending Movement Points";
constexpr const char *SkirmisherSide = "Cannot deploy/recall Skirmishers of other side";
constexpr const char *SkirmisherTooSmall = "Units must have more than 50 men to deploy Skirmishers";
constexpr const char *SpikePhase = "Cannot spike battery unless in Movement Phase";
constexpr const char *SpikeSide = "Cannot spike battery from other side";
// Tested when the moving side already holds the target hex, with the strength there and the
// strength arriving added together.
constexpr const char *StackingLimit = "Movement exceeds maximum stacking limitation";
// Unlike a refusal, this is stored after a step that was carried out, so it comes together with a
// true result from WaterMove.
constexpr const char *Sunk = "Unit was sunk";
constexpr const char *TrenchExists = "Trenches already exist in hex";
// Being in column on a road is not enough if one selected counter is out of column; the condition
// holds for the whole group.
constexpr const char *WaterWithoutBoats =
    "Crossing water without boats only possible by road movement across bridges or fords";
// Both the hex left and the hex entered must lie in an enemy zone. The OptionWeakZoc rule switches
// the test off.
constexpr const char *ZocToZoc = "Cannot move units from enemy ZOC to enemy ZOC";
// Refusals of malformed requests, which the user interface never makes but a peer may send.
constexpr const char *HexOffMap = "Hex is not on the map";
// Covers a count outside 0..128, a missing array with a non-zero count, and a position that is
// below 1, beyond the stack or named twice.
constexpr const char *BadSelection = "Invalid selection of units";
} // namespace MoveRefusal

// The engine object is itself the solver's graph, so a search reads the live board through these
// overrides and not a copy of it. A change to the board or to StepCost changes what later calls
// report.
class Move : public Fatigue, public micropather::Graph
{
public:
    // A selection names at most this many stack positions; more is refused as malformed.
    static constexpr int MaxSelection = 128;
    // Guns count as this many men in a stacking total.
    static constexpr int MenPerGun = 80;
    // Optional-rule bits of `_options` that only movement tests; the others live below.
    static constexpr int OptionArtilleryCapture = 0x20000;
    // Each option occupies a bit of its own, so 0x20000 and 0x8000000 can be switched on
    // independently of each other.
    static constexpr int OptionNoUnlimberInside = 0x8000000;
    // Bits of `_terrain_flags`: entering such terrain disrupts.
    static constexpr int TerrainLineDisruption = 0x1;
    static constexpr int TerrainCavalryDisruption = 0x2;
    // The three values are separate bits and one terrain may carry several: 0x5 holds the line bit
    // and this one. Test them with a bitwise and, not with equality.
    static constexpr int TerrainAllDisruption = 0x4;

    Move();
    // Deleting the copy operations also leaves the class without move operations, so pass the
    // engine by reference or pointer.
    Move(const Move &) = delete;
    Move &operator=(const Move &) = delete;
    ~Move() override;

    // ---- engine slot 17 and the hex graph
    // The cost of one step for the path searches; 0 (impassable) in this layer.
    virtual int StepCost(int x1, int y1, int x2, int y2);
    float LeastCostEstimate(micropather::State a, micropather::State b) override;
    // Appends to the vector without clearing it, so entries already in it stay in front of the new
    // ones.
    void AdjacentCost(micropather::State state,
                      std::vector<micropather::StateCost> &adjacent) override;
    void PrintStateInfo(micropather::State state) override;
    // The number depends on the width of the current map. A state kept from a map of another width
    // would name a different hex.
    micropather::State HexState(int x, int y) const;
    // Does no range check; AdjacentCost tests the resulting hex with IsOnMap before using it.
    void StateHex(micropather::State state, int &x, int &y) const;

    // ---- movement costs (0 = the step is impossible)
    int UnitMoveCost(const Counter &counter, int x, int y, DirectionSet direction, int n,
                     bool embarked) const;
    // Takes no count of the counters moving along, unlike the column, mounted, artillery and wagon
    // forms below.
    int LineMoveCost(int x, int y, const Counter &counter, DirectionSet direction) const;
    int ColumnMoveCost(int x, int y, DirectionSet direction, int n) const;
    int MountedMoveCost(int x, int y, DirectionSet direction, int n) const;
    int LimberedArtilleryMoveCost(int x, int y, DirectionSet direction, int n) const;
    int WagonMoveCost(int x, int y, DirectionSet direction, int n) const;
    int HexsideAndElevationCost(int x1, int y1, int x2, int y2, DirectionSet direction,
                                const std::array<int, FeatureLayerCount> &table,
                                int elevation_cost) const;
    // This and the next two functions take the counter as const: they quote a price, and charging
    // it is up to the caller.
    int FacingCost(const Counter &counter) const;
    int AboutFaceCost(const Counter &counter) const;
    int FormationChangeCost(const Counter &counter) const;
    int BridgeLoad(const Counter &counter) const;
    // CanMove compares the result with the value of the bridge in the target hex: a bridge of 3
    // carries a load of 3 and refuses a load of 4.
    int MaxBridgeLoad(int x, int y, const int *positions, int count) const;
    // CanMove relies on this to let a group in column enter or leave water without boats, so a
    // looser answer here would also loosen the water rule.
    [[nodiscard]] bool FollowsRoad(int x1, int y1, int x2, int y2, int n, int load,
                                   bool enemy_hex) const;
    [[nodiscard]] bool RoadMoveAllowed(int n, int x2, int y2, bool enemy_hex) const;
    [[nodiscard]] bool IsRoadHexside(int x1, int y1, int x2, int y2) const;
    // The load decides whether a bridge counts, so the same pair of hexes can be a crossing for a
    // light group and none for a heavy one.
    [[nodiscard]] bool BridgeCrossing(int x1, int y1, int x2, int y2, int load) const;
    [[nodiscard]] bool IsFordCrossing(int x1, int y1, int x2, int y2) const;
    [[nodiscard]] bool IsRoadOverCreek(int x, int y, DirectionSet direction) const;
    // Not a ban: PayStep lets the counter enter and disrupts it when this is true.
    [[nodiscard]] bool IsRestrictedEntry(const Counter &counter, int x1, int y1, int x2, int y2,
                                         int n) const;
    // Leaves counter and engine unchanged, so it can be asked about steps that are merely being
    // considered.
    int MoveCost(const Counter &counter, int x1, int y1, int x2, int y2, int n, bool embarked,
                 int load) const;
    int StepCostWithZoc(const Counter &counter, int x1, int y1, int x2, int y2, HexCoord goal,
                        int n, bool embarked, int load, bool final_step);
    int PathStepCost(const Counter &counter, int x1, int y1, int x2, int y2, HexCoord goal, int n,
                     int strength, bool column, bool embarked, int load, bool final_step);
    // Whether the stacking limits make PathStepCost refuse the step into (x2, y2); when they do
    // not, it costs what StepCostWithZoc gives.
    [[nodiscard]] bool PathStackingRefuses(const Counter &counter, int x2, int y2, HexCoord goal,
                                           int n, int strength, bool column, bool final_step);
    [[nodiscard]] bool IsCoverHex(int x, int y) const;
    int PlacementEntryCost(int x, int y) const;

    // ---- moving a stack
    String MoveUnits(int x1, int y1, int x2, int y2, int *positions, int &count, String &report);
    // On success count may be smaller than it was, and the counters beyond it have stayed behind;
    // on refusal it is unchanged. A land move resets report once the checks have passed, while a
    // gunboat move leaves it as handed in, so pass an empty one.
    [[nodiscard]] bool MoveUnitsI(int x1, int y1, int x2, int y2, int *positions, int &count,
                                  String &report);
    [[nodiscard]] bool MoveUnitsI(int x1, int y1, int x2, int y2, int *positions, int &count);
    // Expects a selection that ValidSelection has accepted. A caller that goes on to make the step
    // must use the count as it stands afterwards, not the one it passed in.
    [[nodiscard]] bool CanMove(int x1, int y1, int x2, int y2, const int *positions, int &count);
    // Ask this before paying. Afterwards _movement_used is no longer zero, the free first step is
    // gone, and the same step may fail on the allowance.
    [[nodiscard]] bool CheckEachUnitMove(int x, int y, DirectionSet direction, const int *positions,
                                         int count);
    // Judges the flags of the counter alone. Side, phase, terrain and remaining movement are
    // tested elsewhere.
    [[nodiscard]] bool CanUnitMove(const Counter &counter);
    // Expects a valid selection consisting of gunboats; MoveUnitsI makes sure of both before
    // calling it.
    [[nodiscard]] bool WaterMove(int x1, int y1, int x2, int y2, int *positions, int count);
    // Makes no checks of its own apart from the map edge, where it charges nothing. CanMove must
    // have accepted the same selection and step.
    void PayStep(int x, int y, DirectionSet direction, const int *positions, int count);
    // Here x and y name the hex being entered, not the one being left.
    void PayMovement(Counter &counter, int x, int y, int cost);
    void CaptureOnEntry(int x, int y, String &report);
    // Does the same as CaptureOnEntry without describing the result, for callers that have no
    // report to fill.
    void CaptureInHex(int x, int y);
    // Lowers count and leaves the array alone, so the counters dropped are the last ones in the
    // selection and their positions can still be read behind the new count.
    void FitSelectionToStacking(int x, int y, const int *positions, int &count) const;
    // Sets the used amount to the allowance instead of adding to it, so calling it twice has the
    // same effect as calling it once.
    void ExhaustMovement(int x, int y, const int *positions, int count);
    // Repairs a selection where ValidSelection would refuse it, for instance after the stack has
    // shrunk. The hex itself must be on the map, since it is used as an index without a check.
    void PruneSelection(int x, int y, int *positions, int &count) const;
    [[nodiscard]] bool HasCrossingNearby(int x, int y) const;
    // The hex (ex, ey) is left out of the search. Movement checks pass the hex being left, so that
    // the mover's own stack does not pass for a friend near the target.
    int NearestFriendlyDistance(int x, int y, int side, int range, int ex, int ey) const;
    // The result points into the stack of the hex, so it must not be kept once counters are moved
    // or removed.
    Counter *HighestRankingCounter(int x, int y);
    // On a tie the counter named first in the selection wins, whatever its place in the stack. An
    // empty selection gives null.
    Counter *HighestRankingSelected(int x, int y, const int *positions, int count);
    // The positions count from 1 at the head of the stack, as in the other selection functions.
    [[nodiscard]] bool LeavesLeadersAlone(int x, int y, const int *positions, int count) const;

    // ---- unit state commands: the command forms return "" or the refusal text
    String TurnClockwiseCommand(int x, int y, const int *positions, int count);
    String TurnCounterclockwiseCommand(int x, int y, const int *positions, int count);
    String AboutFaceCommand(int x, int y, const int *positions, int count);
    String ChangeFormationCommand(int x, int y, const int *positions, int count);
    String MakeEntrenchmentsCommand(int x, int y, const int *positions, int count);
    String RepairBridgeCommand(int x, int y, const int *positions, int count);
    String DeploySkirmishersCommand(int x, int y, const int *positions, int count);
    String RecrewBatteryCommand(int x, int y, const int *positions, int count);
    String SpikeBatteryCommand(int x, int y, const int *positions, int count);
    String RemoveFromMapCommand(int x, int y, const int *positions, int count);
    String MoveForwardCommand(int x, int y, const int *positions, int count);
    String MoveBackwardCommand(int x, int y, const int *positions, int count);
    String ToTopOfStackCommand(int x, int y, const int *positions, int count);
    String ToBottomOfStackCommand(int x, int y, const int *positions, int count);
    String PlaceReinforcementCommand(const Reinforce &reinforce, List<HexCoord> &hexes);

    // Workers and checks: true on success, else false with the text in `_move_refusal`.
    [[nodiscard]] bool TurnClockwise(int x, int y, const int *positions, int count);
    [[nodiscard]] bool TurnCounterclockwise(int x, int y, const int *positions, int count);
    [[nodiscard]] bool WheelClockwise(int x, int y, const int *positions, int count);
    [[nodiscard]] bool WheelCounterclockwise(int x, int y, const int *positions, int count);
    [[nodiscard]] bool AboutFace(int x, int y, const int *positions, int count);
    // The checks among these workers cannot be const, because a failed one writes its text to
    // _move_refusal.
    [[nodiscard]] bool CanTurn(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanWheel(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanAboutFace(int x, int y, const int *positions, int count);
    [[nodiscard]] bool ChangeFormation(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanChangeFormation(int x, int y, const int *positions, int count);
    // The const covers the engine only; the counter comes in by plain reference and can be
    // changed.
    void RescaleMovementUsed(Counter &counter) const;
    [[nodiscard]] bool ToggleEntrench(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanEntrench(int x, int y, const int *positions, int count);
    [[nodiscard]] bool ToggleBridgeRepair(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanRepairBridge(int x, int y, const int *positions, int count);
    [[nodiscard]] bool ToggleSkirmishers(int x, int y, const int *positions, int count);
    [[nodiscard]] bool RecrewBattery(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanRecrewWith(const Counter &crew, const Counter &battery);
    [[nodiscard]] bool SpikeBattery(int x, int y, const int *positions, int count);
    [[nodiscard]] bool RemoveFromMap(int x, int y, const int *positions, int count);
    // Being const, it cannot store a refusal text, so a caller that turns a false answer into a
    // refusal has to call Refuse itself.
    [[nodiscard]] bool IsExitHex(int x, int y) const;
    [[nodiscard]] bool PlaceUnit(const Reinforce &reinforce, List<HexCoord> &hexes);
    void ClearArrivalArea(int x, int y, int radius, List<HexCoord> &hexes);
    void AddArrivalAmmunition(const Reinforce &reinforce);

    // The last refusal; never cleared on success.
    const char *_move_refusal;

protected:
    // A selection as given: a hex on the map, a count of 0..MaxSelection, positions of existing
    // counters without repeats. Commands arrive from peers too, so nothing is taken on trust.
    [[nodiscard]] bool ValidSelection(int x, int y, const int *positions, int count);
    // The selected counters in selection order; the selection must be valid.
    std::vector<Counter *> Selected(int x, int y, const int *positions, int count) const;
    // Whether the undo record holds the hex, so that a change it cannot take back must clear it.
    [[nodiscard]] bool IsUndoHex(int x, int y) const;
    // Marked nodiscard so that a call which drops the false result, and would let the command run
    // on, draws a compiler warning.
    [[nodiscard]] bool Refuse(const char *text);
    String CommandResult(bool done) const;

private:
    int ClassMoveCost(int mover, int x, int y, DirectionSet direction, int n) const;
    // The size is part of the table's type, so each table handed in has exactly three entries.
    int ArmCost(const Counter &counter, const std::array<int, 3> &table) const;
    // Unlike Turn below, it is not told which way the turn goes, so one check serves both
    // directions.
    [[nodiscard]] bool CheckTurn(int x, int y, const int *positions, int count, int kind);
    [[nodiscard]] bool Turn(int x, int y, const int *positions, int count, int kind,
                            bool clockwise);
    // Has no result to report a refusal with, so whatever may forbid the wheel has to be settled
    // before the call.
    void WheelUnits(int x, int y, const int *positions, int count, bool clockwise);
    // A null report means that no description is wanted; the capture itself is the same either
    // way.
    void Capture(int x, int y, String *report);
};
