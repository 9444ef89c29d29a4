#pragma once
// Spotting and fog of war: which hexes each side sees (1) or knows to be occupied (2), kept in
// the spotted grids of the units layer, recomputed at the start of the movement and defensive
// fire phases and updated while units move and fire.

#include "common/addons/lib/List.h"
#include "src/Scenario/Sight.h"

#include <vector>

// Optional rule "Alternate Fixed Unit Release".
constexpr int OptionAlternateFixedRelease = 0x1000000;

class Spotted : public Sight
{
public:
    // Spotted values.
    static constexpr int Unseen = 0;
    static constexpr int Seen = 1;
    static constexpr int Contact = 2;
    // Spotting at the phase start reaches at least this far.
    static constexpr int LeastSpottingRange = 5;
    // Weak spotters, and everyone during movement beyond it, only make contact past this range.
    static constexpr int CloseRange = 3;
    // Fixed units seen by enemies this close are released.
    static constexpr int ReleaseRange = 5;

    Spotted();
    ~Spotted() override;

    // Engine slots 10, 11 and 15.
    void SpotFromHex(int x, int y, int side, int range) override;
    int NearestSeenUnitDistance(int x, int y, int side, int range) const override;
    [[nodiscard]] bool ReadModuleData() override;

    // The full recomputation for the side to move; every hex whose value changed is appended.
    void RefreshSpotting(List<HexCoord> &changed);
    void Recompute();
    // After a fire: the firing hex may become seen or in contact for its enemy.
    void MarkSpotted(int x, int y);
    // side -1: the side opposing the hex's occupant.
    [[nodiscard]] bool IsVisibleToEnemy(int x, int y, int side) const;
    [[nodiscard]] bool CanBeSeenBy(int x, int y, int side) const;
    [[nodiscard]] bool CanSideSeeHex(int x, int y, int side, int range) const;
    [[nodiscard]] bool HexHasSpottingUnit(int x, int y, bool weak) const;

    // Allocates the layer's grids for the map's size, all zero.
    void AllocateSpotting();

    std::array<Grid<int>, 2> _prev_spotted;
    Grid<char> _spotted_changed;

private:
    // An occupied hex, as the recomputation visits them: column by column, each column top to
    // bottom, the order of a scan of the map.
    struct HeldHex
    {
        int _x;
        int _y;
        int _side;        // Units::HexSide
        bool _live_units; // HoldsLiveUnits
        bool _spotter;    // HexHasSpottingUnit, strong
        bool _weak;       // HexHasSpottingUnit, weak
    };

    [[nodiscard]] bool HoldsLiveUnits(int x, int y) const;
    [[nodiscard]] bool HasWorksOrBridge(int x, int y) const;
    // The occupied hexes of the map, in scan order.
    std::vector<HeldHex> HeldHexes() const;
    // The first of them in a column at or right of x.
    static std::vector<HeldHex>::const_iterator FirstInColumn(const std::vector<HeldHex> &held,
                                                              int x);
    void SpotFromOwnHex(int fx, int fy, int own, const std::vector<HeldHex> &held);
    void SpotWorks(int x, int y, const std::vector<HeldHex> &held);
    void SetReleasePending(int x, int y);
    void EnsureGrids();
};
