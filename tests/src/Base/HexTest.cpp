/*
 * Checks one Hex alone: its terrain, its elevation level and the set of sides held for each
 * feature layer. The tests cover how layers of one group push each other off a side, how a ford
 * follows from terrain and trail, and how the description is put together from these values.
 */
#include "src/Base/Hex.h"

#include <gtest/gtest.h>

namespace {

TEST(Hex, NewHexIsClearAtLevelZeroWithoutFeatures)
{
    const Hex hex;
    EXPECT_EQ(hex.Terrain(), TerrainClear);
    EXPECT_EQ(hex.ElevationLevel(), 0);
    for (int k = 0; k < FeatureLayerCount; ++k)
        EXPECT_TRUE(hex.Feature(k).IsEmpty()) << k;
}

TEST(Hex, SetFeatureClearsTheSameSidesFromItsGroupOnly)
{
    Hex hex;
    hex.SetFeature(DirectionUp | DirectionDown, LayerTrail);
    hex.SetFeature(DirectionUp, LayerFence);
    // Road and trail share a group, so the road takes Up from the trail and leaves it Down.
    hex.SetFeature(DirectionUp, LayerRoad);
    EXPECT_EQ(hex.Feature(LayerTrail), DirectionSet(DirectionDown));
    EXPECT_EQ(hex.Feature(LayerRoad), DirectionSet(DirectionUp));

    hex.SetFeature(DirectionUp, LayerStream); // another group: the fence stays
    EXPECT_EQ(hex.Feature(LayerFence), DirectionSet(DirectionUp));

    hex.SetFeature(DirectionUpLeft | DirectionDown, LayerEmbank);
    // Embankment and cut exclude each other side by side: the cut takes Down, and Up-Left stays an
    // embankment.
    hex.SetFeature(DirectionDown, LayerCut);
    EXPECT_EQ(hex.Feature(LayerEmbank), DirectionSet(DirectionUpLeft));
    EXPECT_EQ(hex.Feature(LayerCut), DirectionSet(DirectionDown));

    hex.ClearFeature(DirectionUp | DirectionDown, LayerRoad);
    EXPECT_TRUE(hex.Feature(LayerRoad).IsEmpty());
    EXPECT_EQ(hex.Feature(LayerTrail), DirectionSet(DirectionDown)); // clearing leaves the group
}

TEST(Hex, FordIsWaterWithATrail)
{
    Hex hex;
    hex.SetTerrain(TerrainWater);
    hex.SetFeature(DirectionUp, LayerRoad);
    EXPECT_FALSE(hex.IsFord());
    EXPECT_EQ(hex.TerrainName(), "Water");
    // One trail side is enough, but a road does not count. The stored terrain remains water; the
    // ford is worked out when asked for.
    hex.SetFeature(DirectionDownLeft, LayerTrail);
    EXPECT_TRUE(hex.IsFord());
    EXPECT_EQ(hex.TerrainName(), "Ford");
    hex.SetTerrain(TerrainClear);
    EXPECT_EQ(hex.TerrainName(), "Clear");
}

TEST(Hex, DescriptionListsTerrainHeightAndEachLayerClockwise)
{
    Hex hex;
    hex.SetElevationLevel(3);
    // Height is base plus level times interval: 400 + 3 * 30 = 490.
    EXPECT_EQ(hex.Description(400, 30), "Clear 490ft");
    hex.SetTerrain(TerrainForest);
    hex.SetElevationLevel(15);
    // Down is named first here, yet the text lists Up first; empty layers are left out.
    hex.SetFeature(DirectionDown | DirectionUp, LayerRoad);
    hex.SetFeature(DirectionUpLeft, LayerStream);
    EXPECT_EQ(hex.Description(0, 30), "Forest 450ft Road: Up Down Stream: Up-Left");
}

TEST(Hex, NamesAndSidedness)
{
    const char *terrains[] = {"Blocked", "Clear", "Water", "Forest", "Orchard",
                              "Marsh",   "Town",  "Field", "Rough"};
    for (int t = 0; t < TerrainTypeCount; ++t)
        EXPECT_EQ(TerrainName(t), terrains[t]);
    const char *layers[] = {"Trail", "Road",  "Pike",  "Rail",   "Stream",
                            "Creek", "Fence", "Stone", "Embank", "Cut"};
    for (int k = 0; k < FeatureLayerCount; ++k) {
        EXPECT_EQ(SideFeatureName(k), layers[k]);
        EXPECT_EQ(IsOneSidedFeature(k), k == LayerEmbank || k == LayerCut) << k;
    }
    // 9 is the first value past the terrain table.
    EXPECT_EQ(TerrainName(9), "Unknown");
}

} // namespace
