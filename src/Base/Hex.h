#pragma once
// The terrain record of one hex: terrain type, elevation level and the ten hexside feature
// layers, each the set of this hex's sides that carry the feature.

#include "common/addons/lib/Auxiliary.h"
#include "src/Base/Direction.h"

#include <array>

// Terrain types, as map files and the rules number them.
constexpr int TerrainBlocked = 0;
constexpr int TerrainClear = 1;
constexpr int TerrainWater = 2;
constexpr int TerrainForest = 3;
constexpr int TerrainOrchard = 4;
constexpr int TerrainMarsh = 5;
constexpr int TerrainTown = 6;
constexpr int TerrainField = 7;
constexpr int TerrainRough = 8;
constexpr int TerrainTypeCount = 9;

// Hexside feature layers; a side carries at most one feature of each group (trail to rail,
// stream and creek, fence and stone wall, embankment and cut).
constexpr int LayerTrail = 0;
constexpr int LayerRoad = 1;
constexpr int LayerPike = 2;
constexpr int LayerRail = 3;
constexpr int LayerStream = 4;
constexpr int LayerCreek = 5;
constexpr int LayerFence = 6;
constexpr int LayerStone = 7;
constexpr int LayerEmbank = 8;
constexpr int LayerCut = 9;
constexpr int FeatureLayerCount = 10;

// "Blocked" ... "Rough"; "Unknown" outside the table.
String TerrainName(int type);
// "Trail" ... "Cut"; "Unknown" outside the table.
String SideFeatureName(int k);
// The exclusive group of a layer: 0 roads, 1 waters, 2 walls, 3 embankment and cut.
int FeatureGroup(int k);
// Embank and Cut belong to the hex that lists them only; the others to both hexes of a side.
[[nodiscard]] bool IsOneSidedFeature(int k);

class Hex
{
public:
    Hex();

    // Clears the directions from every layer of k's group, then adds them to layer k.
    void SetFeature(DirectionSet directions, int k);
    // Clears the directions from layer k only.
    void ClearFeature(DirectionSet directions, int k);
    // Water with a trail leading through it.
    [[nodiscard]] bool IsFord() const;
    String TerrainName() const;
    // "Forest 450ft Road: Up Down Stream: Up-Left".
    String Description(int base, int interval) const;

    int Terrain() const { return _terrain; }
    int ElevationLevel() const { return _elevation_level; }
    DirectionSet Feature(int k) const { return _features[k]; }
    void SetTerrain(int terrain) { _terrain = terrain; }
    void SetElevationLevel(int level) { _elevation_level = level; }
    // Stores a layer's value as it stands, without the group rule: for the grid reader.
    void StoreFeature(int k, DirectionSet value) { _features[k] = value; }

    bool operator==(const Hex &other) const = default;

private:
    int _terrain;
    int _elevation_level;
    std::array<DirectionSet, FeatureLayerCount> _features;
};
