// Writes the map and the order of battle of the shipped sample battle "Harrow Creek" through the
// engine's own writers, so that every shipped file reads back identically.
//
//     MakeSampleBattle [game folder]     (default "game")

#include "common/addons/lib/Auxiliary.h"
#include "common/platform/FilePath.h"
#include "src/Base/Counter.h"
#include "src/Base/Hex.h"
#include "src/Base/Map.h"

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace {
constexpr int MapWidth = 20;
constexpr int MapHeight = 15;
constexpr const char *MapTitle = "Harrow Creek";
constexpr const char *MapName = "harrow.map";
constexpr const char *OobName = "harrow.oob";

// Both divisions; path numbers are given beside each item as the scenario uses them.
constexpr const char *OrderOfBattle = "3\n"
                                      "Union D Third Division\n" // 1
                                      "\tBegin\n"
                                      "\tL 3 3 1 Gen. Amos Whitcombe\n" // 1.1
                                      "\tB Kessler's Brigade\n"         // 1.2
                                      "\t\tBegin\n"
                                      "\t\tL 2 3 2 Col. Jonas Kessler\n"    // 1.2.1
                                      "\t\tU 420 3 I R 0 1 14th Infantry\n" // 1.2.2
                                      "\t\tU 380 3 I R 0 1 22nd Infantry\n" // 1.2.3
                                      "\t\tU 450 2 I S 0 1 31st Infantry\n" // 1.2.4
                                      "\t\tEnd\n"
                                      "\tB Dunmore's Brigade\n" // 1.3
                                      "\t\tBegin\n"
                                      "\t\tL 2 2 3 Col. Elias Dunmore\n"    // 1.3.1
                                      "\t\tU 400 3 I R 0 1 8th Infantry\n"  // 1.3.2
                                      "\t\tU 360 4 I R 0 1 17th Infantry\n" // 1.3.3
                                      "\t\tEnd\n"
                                      "\tU 6 3 A X 0 2 Battery F Light Artillery\n" // 1.4
                                      "\tU 300 3 C C 0 3 5th Cavalry\n"             // 1.5
                                      "\tEnd\n"
                                      "Union S 600 0 Union Supply Wagon\n" // 2
                                      "Confederate D Rayburn's Division\n" // 3
                                      "\tBegin\n"
                                      "\tL 2 2 4 Gen. Thaddeus Rayburn\n" // 3.1
                                      "\tB Coulter's Brigade\n"           // 3.2
                                      "\t\tBegin\n"
                                      "\t\tL 2 2 5 Col. Amory Coulter\n"    // 3.2.1
                                      "\t\tU 440 3 I R 0 4 3rd Infantry\n"  // 3.2.2
                                      "\t\tU 410 2 I S 0 4 9th Infantry\n"  // 3.2.3
                                      "\t\tU 390 3 I R 0 4 12th Infantry\n" // 3.2.4
                                      "\t\tEnd\n"
                                      "\tB Pell's Brigade\n" // 3.3
                                      "\t\tBegin\n"
                                      "\t\tL 3 3 6 Col. Virgil Pell\n"      // 3.3.1
                                      "\t\tU 420 3 I R 0 4 6th Infantry\n"  // 3.3.2
                                      "\t\tU 370 3 I S 0 4 15th Infantry\n" // 3.3.3
                                      "\t\tEnd\n"
                                      "\tU 4 3 A N 0 7 Tillman's Battery\n" // 3.4
                                      "\tU 280 2 C C 0 6 Lacey's Horse\n"   // 3.5
                                      "\tEnd\n"
                                      "Confederate S 500 0 Rebel Supply Wagon\n"; // 4

struct Area
{
    int _x0;
    int _y0;
    int _x1;
    int _y1;
    int _terrain;
};

// Terrain by rectangles, later ones over earlier ones; the rest stays Clear.
constexpr Area Areas[] = {
    {2, 2, 4, 5, TerrainForest},    // Kettle Wood
    {0, 9, 3, 12, TerrainForest},   // Ash Grove
    {15, 0, 17, 1, TerrainWater},   // Harrow Pond
    {14, 2, 18, 2, TerrainMarsh},   // the fen below the pond
    {10, 6, 11, 7, TerrainTown},    // Millbury
    {8, 10, 9, 11, TerrainOrchard}, // Widow Pryor's orchard
    {12, 10, 14, 13, TerrainField}, // Ransom's wheat field
    {17, 10, 19, 14, TerrainRough}, // Gallows Knob
    {0, 14, 1, 14, TerrainBlocked}, // the quarry
    {6, 12, 6, 12, TerrainWater},   // the ford of Harrow Creek
};

struct Level
{
    int _x0;
    int _y0;
    int _x1;
    int _y1;
    int _level;
};

constexpr Level Levels[] = {
    {0, 0, 19, 14, 1},   {2, 1, 5, 6, 2},     {3, 2, 4, 4, 3},   {16, 9, 19, 14, 2},
    {17, 10, 19, 13, 3}, {18, 11, 19, 12, 4}, {15, 0, 18, 2, 0},
};

constexpr int U = DirectionUp;
constexpr int UR = DirectionUpRight;
constexpr int DR = DirectionDownRight;
constexpr int D = DirectionDown;

// Sets a two-sided feature along a walk from a hex, one direction per step.
void FeaturePath(Map &map, int layer, HexCoord from, std::initializer_list<int> steps)
{
    for (const int step : steps) {
        HexCoord next;
        if (!map.Neighbour(step, from._x, from._y, next)) return;
        map.SetFeatureMirrored(from._x, from._y, step, layer);
        from = next;
    }
}

// Sets a feature on the given sides of each hex: one-sided layers stay with that hex.
void FeatureSides(Map &map, int layer, int sides, std::initializer_list<HexCoord> hexes)
{
    for (const HexCoord &hex : hexes) {
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
            if ((sides & d.Value()) != 0) map.SetFeatureMirrored(hex._x, hex._y, d, layer);
        }
    }
}

Map BuildMap()
{
    Map map(MapWidth, MapHeight);
    map.SetTitle(MapTitle);
    map.SetElevationScale(420, 20, 0);
    for (const Area &area : Areas) {
        for (int x = area._x0; x <= area._x1; ++x)
            for (int y = area._y0; y <= area._y1; ++y)
                map.SetTerrain(x, y, area._terrain);
    }
    for (const Level &level : Levels) {
        for (int x = level._x0; x <= level._x1; ++x)
            for (int y = level._y0; y <= level._y1; ++y)
                map.SetElevationLevel(x, y, level._level);
    }
    // The Millbury road, west to east through the town.
    FeaturePath(map, LayerRoad, {0, 7},
                {UR, DR, UR, DR, UR, DR, UR, DR, UR, DR, UR, DR, UR, DR, UR, DR, UR, DR, UR});
    // The turnpike from Millbury north to the map edge.
    FeaturePath(map, LayerPike, {10, 6}, {U, U, U, U, U, U});
    // The railway from the south-west, on an embankment over the low ground and in a cut
    // through the rise by the pond.
    FeaturePath(map, LayerRail, {4, 14},
                {UR, UR, UR, UR, UR, UR, UR, UR, UR, UR, UR, UR, UR, UR, UR});
    FeatureSides(map, LayerEmbank, DirectionUp | DirectionDown, {{5, 14}, {6, 13}, {7, 13}});
    FeatureSides(map, LayerCut, DirectionUp | DirectionDown, {{18, 7}, {19, 7}});
    // A farm track through Kettle Wood to the road, and one across the ford of the creek.
    FeaturePath(map, LayerTrail, {3, 2}, {D, D, D, D, DR, D});
    FeaturePath(map, LayerTrail, {5, 12}, {DR, UR, DR});
    // Harrow Creek runs north to south between the fifth and sixth columns; a stream feeds the
    // pond.
    FeatureSides(map, LayerCreek, DirectionDownRight | DirectionUpRight,
                 {{5, 0},
                  {5, 1},
                  {5, 2},
                  {5, 3},
                  {5, 4},
                  {5, 5},
                  {5, 6},
                  {5, 7},
                  {5, 8},
                  {5, 9},
                  {5, 10},
                  {5, 11}});
    // The stream runs along hexsides that meet end to end, so that it draws as one line: from
    // a corner of the pond south past the fen, with a bend west; each hex's sides in the order
    // of its course.
    FeatureSides(map, LayerStream, DR, {{14, 1}});
    FeatureSides(map, LayerStream, UR | DR, {{14, 2}});
    FeatureSides(map, LayerStream, UR | DR | D, {{14, 3}});
    FeatureSides(map, LayerStream, DR, {{13, 4}});
    FeatureSides(map, LayerStream, UR | DR, {{13, 5}});
    // Rail fences round the wheat field, a stone wall along the orchard.
    FeatureSides(map, LayerFence, DirectionUp, {{12, 10}, {13, 10}, {14, 10}});
    FeatureSides(map, LayerFence, DirectionUpLeft | DirectionDownLeft, {{12, 11}, {12, 12}});
    FeatureSides(map, LayerStone, DirectionUpRight | DirectionDownRight, {{9, 10}, {9, 11}});
    map.Labels().Append(MapLabel(10.5, 5.6, 2, MapLabel::AlignCentre, "Millbury", 0));
    map.Labels().Append(MapLabel(3.0, 1.4, 1, MapLabel::AlignCentre, "Kettle Wood", 0));
    map.Labels().Append(
        MapLabel(16.0, 0.3, 1, MapLabel::AlignCentre, "Harrow Pond", MapLabel::ColourBlue));
    map.Labels().Append(
        MapLabel(5.6, 3.0, 1, MapLabel::AlignStart, "Harrow Creek", MapLabel::ColourBlue));
    map.Labels().Append(MapLabel(18.0, 9.4, 1, MapLabel::AlignCentre, "Gallows Knob", 0));
    map.Labels().Append(
        MapLabel(13.0, 13.6, 1, MapLabel::AlignCentre, "Ransom Farm", MapLabel::ColourGreen));
    return map;
}

bool WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return out.good();
}

} // namespace

int main(int argc, char **argv)
{
    const std::string game = argc > 1 ? argv[1] : "game";
    std::ostringstream map_text;
    if (!BuildMap().Write(map_text)) {
        std::fprintf(stderr, "the map could not be written\n");
        return 1;
    }
    OB ob;
    std::istringstream oob_in(OrderOfBattle);
    std::ostringstream oob_text;
    if (!ob.Read(oob_in) || !ob.Write(oob_text)) {
        std::fprintf(stderr, "the order of battle could not be read or written\n");
        return 1;
    }
    // Both must read back as they were written.
    Map check;
    std::istringstream map_again(map_text.str());
    OB ob_check;
    std::istringstream oob_again(oob_text.str());
    if (!check.Read(map_again) || !ob_check.Read(oob_again)) {
        std::fprintf(stderr, "a written file does not read back\n");
        return 1;
    }
    if (!WriteFile(RealPath(game + "/Maps/" + MapName), map_text.str()) ||
        !WriteFile(RealPath(game + "/OOBs/" + OobName), oob_text.str())) {
        std::fprintf(stderr, "cannot write into %s\n", game.c_str());
        return 1;
    }
    return 0;
}
