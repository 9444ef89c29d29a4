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

class Move : public Fatigue, public micropather::Graph
{
public:
    // A selection names at most this many stack positions; more is refused as malformed.
    static constexpr int MaxSelection = 128;
    // Guns count as this many men in a stacking total.
    static constexpr int MenPerGun = 80;
    // Refusals of malformed requests, which the user interface never makes but a peer may send.
    static constexpr const char *HexOffMap = "Hex is not on the map";
    static constexpr const char *BadSelection = "Invalid selection of units";
    // Optional-rule bits of `_options` that only movement tests; the others live below.
    static constexpr int OptionArtilleryCapture = 0x20000;
    static constexpr int OptionNoUnlimberInside = 0x8000000;
    // Bits of `_terrain_flags`: entering such terrain disrupts.
    static constexpr int TerrainLineDisruption = 0x1;
    static constexpr int TerrainCavalryDisruption = 0x2;
    static constexpr int TerrainAllDisruption = 0x4;

    Move();
    Move(const Move &) = delete;
    Move &operator=(const Move &) = delete;
    ~Move() override;

    // ---- engine slot 17 and the hex graph
    // The cost of one step for the path searches; 0 (impassable) in this layer.
    virtual int StepCost(int x1, int y1, int x2, int y2);
    float LeastCostEstimate(micropather::State a, micropather::State b) override;
    void AdjacentCost(micropather::State state,
                      std::vector<micropather::StateCost> &adjacent) override;
    void PrintStateInfo(micropather::State state) override;
    micropather::State HexState(int x, int y) const;
    void StateHex(micropather::State state, int &x, int &y) const;

    // ---- movement costs (0 = the step is impossible)
    int UnitMoveCost(const Counter &counter, int x, int y, DirectionSet direction, int n,
                     bool embarked) const;
    int LineMoveCost(int x, int y, const Counter &counter, DirectionSet direction) const;
    int ColumnMoveCost(int x, int y, DirectionSet direction, int n) const;
    int MountedMoveCost(int x, int y, DirectionSet direction, int n) const;
    int LimberedArtilleryMoveCost(int x, int y, DirectionSet direction, int n) const;
    int WagonMoveCost(int x, int y, DirectionSet direction, int n) const;
    int HexsideAndElevationCost(int x1, int y1, int x2, int y2, DirectionSet direction,
                                const std::array<int, FeatureLayerCount> &table,
                                int elevation_cost) const;
    int FacingCost(const Counter &counter) const;
    int AboutFaceCost(const Counter &counter) const;
    int FormationChangeCost(const Counter &counter) const;
    int BridgeLoad(const Counter &counter) const;
    int MaxBridgeLoad(int x, int y, const int *positions, int count) const;
    [[nodiscard]] bool FollowsRoad(int x1, int y1, int x2, int y2, int n, int load,
                                   bool enemy_hex) const;
    [[nodiscard]] bool RoadMoveAllowed(int n, int x2, int y2, bool enemy_hex) const;
    [[nodiscard]] bool IsRoadHexside(int x1, int y1, int x2, int y2) const;
    [[nodiscard]] bool BridgeCrossing(int x1, int y1, int x2, int y2, int load) const;
    [[nodiscard]] bool IsFordCrossing(int x1, int y1, int x2, int y2) const;
    [[nodiscard]] bool IsRoadOverCreek(int x, int y, DirectionSet direction) const;
    [[nodiscard]] bool IsRestrictedEntry(const Counter &counter, int x1, int y1, int x2, int y2,
                                         int n) const;
    int MoveCost(const Counter &counter, int x1, int y1, int x2, int y2, int n, bool embarked,
                 int load) const;
    int StepCostWithZoc(const Counter &counter, int x1, int y1, int x2, int y2, HexCoord goal,
                        int n, bool embarked, int load, bool final_step);
    int PathStepCost(const Counter &counter, int x1, int y1, int x2, int y2, HexCoord goal, int n,
                     int strength, bool column, bool embarked, int load, bool final_step);
    [[nodiscard]] bool IsCoverHex(int x, int y) const;
    int PlacementEntryCost(int x, int y) const;

    // ---- moving a stack
    String MoveUnits(int x1, int y1, int x2, int y2, int *positions, int &count, String &report);
    [[nodiscard]] bool MoveUnitsI(int x1, int y1, int x2, int y2, int *positions, int &count,
                                  String &report);
    [[nodiscard]] bool MoveUnitsI(int x1, int y1, int x2, int y2, int *positions, int &count);
    [[nodiscard]] bool CanMove(int x1, int y1, int x2, int y2, const int *positions, int &count);
    [[nodiscard]] bool CheckEachUnitMove(int x, int y, DirectionSet direction, const int *positions,
                                         int count);
    [[nodiscard]] bool CanUnitMove(const Counter &counter);
    [[nodiscard]] bool WaterMove(int x1, int y1, int x2, int y2, int *positions, int count);
    void PayStep(int x, int y, DirectionSet direction, const int *positions, int count);
    void PayMovement(Counter &counter, int x, int y, int cost);
    void CaptureOnEntry(int x, int y, String &report);
    void CaptureInHex(int x, int y);
    void FitSelectionToStacking(int x, int y, const int *positions, int &count) const;
    void ExhaustMovement(int x, int y, const int *positions, int count);
    void PruneSelection(int x, int y, int *positions, int &count) const;
    [[nodiscard]] bool HasCrossingNearby(int x, int y) const;
    int NearestFriendlyDistance(int x, int y, int side, int range, int ex, int ey) const;
    Counter *HighestRankingCounter(int x, int y);
    Counter *HighestRankingSelected(int x, int y, const int *positions, int count);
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
    [[nodiscard]] bool CanTurn(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanWheel(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanAboutFace(int x, int y, const int *positions, int count);
    [[nodiscard]] bool ChangeFormation(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanChangeFormation(int x, int y, const int *positions, int count);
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
    [[nodiscard]] bool Refuse(const char *text);
    String CommandResult(bool done) const;

private:
    int ClassMoveCost(int mover, int x, int y, DirectionSet direction, int n) const;
    int ArmCost(const Counter &counter, const std::array<int, 3> &table) const;
    [[nodiscard]] bool CheckTurn(int x, int y, const int *positions, int count, int kind);
    [[nodiscard]] bool Turn(int x, int y, const int *positions, int count, int kind);
    void Capture(int x, int y, String *report);
};
