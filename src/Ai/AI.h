#pragma once
// The computer opponent's shared state: each side's mode and fog of war, both sides' orders, the
// tuning values, the distance of every hex to the nearest enemy, and the cursor that lets the
// step functions above resume, one action per call, where the last call stopped.

#include "src/Ai/AIData.h"
#include "src/Ai/Column.h"
#include "src/Ai/Orderset.h"

#include <array>
#include <iosfwd>

class AI : public Column
{
public:
    static constexpr int ModeManual = 0;
    static constexpr int ModeCommanderControl = 1;
    static constexpr int ModeAutomatic = 2;
    // The front band before any unit is measured.
    static constexpr int FrontNone = 2147483647;
    static constexpr int FrontNoneFarthest = -2147483647 - 1;

    AI();
    AI(const AI &) = delete;
    AI &operator=(const AI &) = delete;
    ~AI() override;

    // Engine slots.
    bool HexShowsUnits(int x, int y) const override;
    int SideAIMode(int side) const override;
    int StackingPercent() const override;
    int ColumnStackingPercent() const override;
    int StackingRange() const override;
    bool HasFogOfWar(int side) const override;
    void ComputeEnemyDistances() override;
    int EnemyDistance(int x, int y) const override;
    int MaxEnemyDistance() const override;
    [[nodiscard]] bool ReadModuleData() override;
    [[nodiscard]] bool OpponentHasFogOfWar(int side) const override;

    // ---- lifecycle
    [[nodiscard]] bool New(const char *name, String &report, List<Arrival> &arrivals,
                           List<int> &releases, List<HexCoord> &hexes);
    void Reset();
    void ClearAllOrders();
    void ClearOrders(int side);
    // The rules' phase start, then the orders' boxes, sorting and the cursor on the first order
    // of the side to move. The report is empty for a side under fog of war.
    String NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                    List<int> &releases);

    // ---- the cursor
    void FirstHex();
    void NextHex();
    // The cursor on the first order of the side to move and its first hex.
    void FirstOrder();
    // Moves the cursor to the next order of the side to move and its first hex.
    void NextOrder();
    int ScanOrder(const Order &order) const;
    void MeasureOrderFront(const Order &order);

    // ---- box upkeep
    void RebuildOrderBox(Order &order, int side);
    void RebuildOrderBoxes(int side);
    void ExtendOrderBoxesAt(int x, int y, int side);
    void ExtendOrderBoxesForArrivals();

    // ---- questions about orders and hexes
    int OrderTypeOf(const Item *item) const;
    [[nodiscard]] bool HasDefendOrder(const Counter &counter) const;
    [[nodiscard]] bool FindUnitOrder(const Counter &counter, Order &out) const;
    [[nodiscard]] bool IsNegativeObjective(int x, int y, int side) const;
    [[nodiscard]] bool CanShowHex(int x, int y) const;
    int DecisionValue() const;
    void Trace(const char *word, const Order &order) const;

    // ---- the battle file
    [[nodiscard]] bool Read(std::istream &in, bool convert);
    [[nodiscard]] bool Write(std::ostream &out) const;

    void SetAIMode(int side, int mode);
    void SetAIFog(int side, bool fog);
    int FrontNearest() const { return _front_nearest; }
    int FrontFarthest() const { return _front_farthest; }
    OrderSet &Orders() { return _orderset; }
    const OrderSet &Orders() const { return _orderset; }
    AIData &Data() { return _aidata; }
    const List<Order>::Node *CurrentOrder() const { return _current_order; }
    HexCoord CurrentHex() const { return _current_hex; }
    int CurrentScanOrder() const { return _scan_order; }

protected:
    // 0 far from the enemy, the horizon on enemy hexes, one less per step.
    Grid<int> _enemy_distance;
    int _front_nearest;
    int _front_farthest;
    std::array<int, 2> _ai_mode{};
    std::array<bool, 2> _ai_fog{};
    OrderSet _orderset;
    List<Order>::Node *_current_order;
    HexCoord _current_hex;
    int _scan_order;
    AIData _aidata;

private:
    void AllocateDistances();
    void NoCursor();
    [[nodiscard]] bool ReadCursor(std::istream &in);
};
