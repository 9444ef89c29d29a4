// The battle generator: a made battle starts as a scenario without an error and holds what the
// generator says it made; the same seed makes the same files, another seed other files; its
// victory levels make the start a Draw; the shipped benchmark battles are what the tool makes.

#include "common/addons/lib/Logging.h"
#include "src/Scenario/Scenario.h"
#include "tests/GameHome.h"
#include "tools/BattleMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string ReadWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class MakeBattle : public GameHomeTest
{
protected:
    MakeBattle()
        : GameHomeTest("make-battle")
    {}

    // Makes the battle into the home folder; answers the scenario text the engine wrote.
    std::string Make(const battle_maker::Recipe &recipe, battle_maker::Made &made)
    {
        std::string scenario;
        std::string error;
        EXPECT_TRUE(battle_maker::MakeIntoCurrentFolder(recipe, made, scenario, error)) << error;
        return scenario;
    }

    static battle_maker::Recipe Small(unsigned seed)
    {
        battle_maker::Recipe recipe;
        recipe._name = "small";
        recipe._width = 40;
        recipe._height = 36;
        recipe._counters_per_side = 45;
        recipe._seed = seed;
        recipe._last_turn = 6;
        return recipe;
    }
};

} // namespace

TEST_F(MakeBattle, StartsAsAScenarioWithWhatWasMade)
{
    battle_maker::Made made;
    const std::string text = Make(Small(7), made);
    ASSERT_FALSE(text.empty());
    // Counters of each side, about as many as asked for, and both sides have an arrival.
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_GE(made._on_map[side] + made._arriving[side], 45);
        EXPECT_LE(made._on_map[side] + made._arriving[side], 45 + 8);
        EXPECT_GT(made._arriving[side], 1);
    }
    EXPECT_GE(made._towns, 4);
    EXPECT_GE(made._bridges, 1);

    auto engine = std::make_unique<Scenario>();
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    ASSERT_TRUE(engine->New("small.scn", report, arrivals, releases, hexes)) << _boxes;
    EXPECT_EQ(_boxes, "");
    EXPECT_FALSE(_read_error);
    EXPECT_EQ(engine->Width(), 40);
    EXPECT_EQ(engine->Height(), 36);
    EXPECT_EQ(engine->LastTurn(), 6);

    std::array<int, 2> on_map{};
    int objectives = 0;
    int bridges = 0;
    for (int x = 0; x < engine->Width(); ++x) {
        for (int y = 0; y < engine->Height(); ++y) {
            for (const auto *node = engine->_units[x][y].Head(); node != nullptr;
                 node = node->_next) {
                ASSERT_NE(node->_value._item, nullptr);
                const int side = node->_value._item->_side;
                ASSERT_TRUE(side == 0 || side == 1);
                ++on_map[static_cast<size_t>(side)];
                EXPECT_NE(engine->Terrain(x, y), TerrainBlocked);
                EXPECT_NE(engine->Terrain(x, y), TerrainWater);
            }
            if (engine->_objectives[x][y]._owner != -1) {
                ++objectives;
                EXPECT_EQ(engine->Terrain(x, y), TerrainTown);
            }
            if (engine->HasBridge(x, y)) {
                ++bridges;
                EXPECT_EQ(engine->Terrain(x, y), TerrainWater);
            }
        }
    }
    EXPECT_EQ(on_map[0], made._on_map[0]);
    EXPECT_EQ(on_map[1], made._on_map[1]);
    EXPECT_EQ(objectives, made._towns);
    EXPECT_EQ(bridges, made._bridges);
    // The arrivals wait, one group per side, for the third turn.
    std::array<int, 2> arriving{};
    for (const auto *entry = engine->_scheduled.Head(); entry != nullptr; entry = entry->_next) {
        const int side = entry->_value.Side();
        ASSERT_TRUE(side == 0 || side == 1);
        arriving[static_cast<size_t>(side)] += entry->_value._units.Count();
    }
    EXPECT_EQ(arriving[0], made._arriving[0]);
    EXPECT_EQ(arriving[1], made._arriving[1]);
    // The script gives every corps an order: the first side's attack, the second's defend.
    ASSERT_EQ(engine->_script_count, 1);
    int attacks = 0;
    int defends = 0;
    for (const auto *entry = engine->_scripts[0]._entries.Head(); entry != nullptr;
         entry = entry->_next) {
        ASSERT_NE(entry->_value._script._item, nullptr);
        EXPECT_EQ(entry->_value._script._item->Type(), ItemCorps);
        (entry->_value._script._item->_side == 0 ? attacks : defends) += 1;
    }
    EXPECT_GT(attacks, 0);
    EXPECT_GT(defends, 0);
}

TEST_F(MakeBattle, ScenarioReadsBackToTheSameText)
{
    battle_maker::Made made;
    const std::string text = Make(Small(11), made);
    ASSERT_FALSE(text.empty());
    std::string again;
    std::string error;
    ASSERT_TRUE(battle_maker::CanonicalScenario(text, again, error)) << error;
    EXPECT_EQ(again, text);
}

TEST_F(MakeBattle, SameSeedSameFilesOtherSeedOtherFiles)
{
    battle_maker::Made first;
    battle_maker::Made second;
    battle_maker::Made other;
    const std::string a = Make(Small(3), first);
    const std::string b = Make(Small(3), second);
    const std::string c = Make(Small(4), other);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first._map, second._map);
    EXPECT_EQ(first._oob, second._oob);
    EXPECT_EQ(first._pdt, second._pdt);
    EXPECT_NE(first._map, other._map);
    EXPECT_NE(first._oob, other._oob);
}

TEST_F(MakeBattle, RefusesSizesItCannotMake)
{
    for (const auto &[width, height, counters] :
         {std::tuple{10, 40, 40}, std::tuple{40, 2000, 40}, std::tuple{40, 40, 5}}) {
        battle_maker::Recipe recipe;
        recipe._width = width;
        recipe._height = height;
        recipe._counters_per_side = counters;
        battle_maker::Made made;
        std::string error;
        battle_maker::Maker maker(recipe);
        EXPECT_FALSE(maker.Make(ReadWhole("Data/harrow.pdt"), made, error));
        EXPECT_FALSE(error.empty());
    }
}

// A game folder of its own, as bench/game/ is, takes its rules from the sample battle's folder:
// without them named it has none to take.
TEST_F(MakeBattle, MakesIntoAFolderWithoutRulesFromTheRulesNamed)
{
    namespace fs = std::filesystem;
    for (const char *folder : {"Scenarios", "Maps", "OOBs", "Data"})
        fs::create_directories(fs::path("apart") / folder);
    fs::current_path("apart");
    battle_maker::Made made;
    std::string scenario;
    std::string error;
    EXPECT_FALSE(battle_maker::MakeIntoCurrentFolder(Small(7), made, scenario, error));
    EXPECT_EQ(error, "cannot read Data/harrow.pdt");
    error.clear();
    ASSERT_TRUE(
        battle_maker::MakeIntoCurrentFolder(Small(7), made, scenario, error, "../Data/harrow.pdt"))
        << error;
    EXPECT_EQ(ReadWhole("Scenarios/small.scn"), scenario);
    for (const char *file : {"Maps/small.map", "OOBs/small.oob", "Data/small.pdt"})
        EXPECT_FALSE(ReadWhole(file).empty()) << file;
    fs::current_path("..");
    EXPECT_FALSE(fs::exists("Scenarios/small.scn"));
}

// The build stages the made benchmark battles into the benchmarks' home beside the sample battle,
// and keeps them out of the game's home, whose scenarios the file chooser lists to a player.
TEST_F(MakeBattle, TheBuildStagesTheBenchmarkBattlesOnlyForTheBenchmarks)
{
    namespace fs = std::filesystem;
    const fs::path built(XC_TEST_BINARY_DIR);
    const fs::path source(XC_TEST_SOURCE_DIR);
    std::vector<std::string> played;
    for (const fs::directory_entry &entry : fs::directory_iterator(built / "home" / "Scenarios"))
        played.push_back(entry.path().filename().string());
    EXPECT_EQ(played, std::vector<std::string>{"main.scn"});
    for (const char *name : {"bench120", "bench250"}) {
        SCOPED_TRACE(name);
        for (const std::string &file :
             {std::string("Scenarios/") + name + ".scn", std::string("Maps/") + name + ".map",
              std::string("OOBs/") + name + ".oob", std::string("Data/") + name + ".pdt"}) {
            EXPECT_FALSE(fs::exists(built / "home" / file)) << file;
            EXPECT_FALSE(fs::exists(source / "game" / file)) << file;
            const std::string kept = ReadWhole((source / "bench" / "game" / file).string());
            ASSERT_FALSE(kept.empty()) << file;
            EXPECT_TRUE(ReadWhole((built / "bench-home" / file).string()) == kept) << file;
        }
    }
    EXPECT_TRUE(fs::exists(built / "bench-home" / "Scenarios" / "main.scn"));
}

// The two made battles the benchmarks play are kept in bench/game/; both start and hold their
// armies.
TEST_F(MakeBattle, ShippedBenchmarkBattlesStart)
{
    _home.AddBenchBattles();
    struct Case
    {
        const char *_name;
        int _size;
        int _counters;
    };
    for (const Case &c : {Case{"bench120.scn", 120, 200}, Case{"bench250.scn", 250, 600}}) {
        SCOPED_TRACE(c._name);
        auto engine = std::make_unique<Scenario>();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        ASSERT_TRUE(engine->New(c._name, report, arrivals, releases, hexes)) << _boxes;
        EXPECT_EQ(_boxes, "");
        EXPECT_EQ(engine->Width(), c._size);
        EXPECT_EQ(engine->Height(), c._size);
        std::array<int, 2> counters{};
        for (int x = 0; x < engine->Width(); ++x)
            for (int y = 0; y < engine->Height(); ++y)
                for (const auto *node = engine->_units[x][y].Head(); node != nullptr;
                     node = node->_next)
                    ++counters[static_cast<size_t>(node->_value._item->_side)];
        for (const auto *entry = engine->_scheduled.Head(); entry != nullptr; entry = entry->_next)
            counters[static_cast<size_t>(entry->_value.Side())] += entry->_value._units.Count();
        for (int side = 0; side < 2; ++side) {
            EXPECT_GE(counters[static_cast<size_t>(side)], c._counters) << side;
            EXPECT_LE(counters[static_cast<size_t>(side)], c._counters + 8) << side;
        }
    }
}

// The benchmark battles are the generator's own: making them again from their recipes (as
// `MakeBattle --rules game/Data/harrow.pdt bench/game bench120 120 120 200 120` does) gives the
// committed files byte for byte, so a change of the generator or of the sample battle's rules
// shows here until they are made again.
TEST_F(MakeBattle, ShippedBenchmarkBattlesAreWhatTheToolMakes)
{
    struct Case
    {
        const char *_name;
        int _size;
        int _counters;
        unsigned _seed;
    };
    for (const Case &c : {Case{"bench120", 120, 200, 120}, Case{"bench250", 250, 600, 250}}) {
        SCOPED_TRACE(c._name);
        battle_maker::Recipe recipe;
        recipe._name = c._name;
        recipe._width = c._size;
        recipe._height = c._size;
        recipe._counters_per_side = c._counters;
        recipe._seed = c._seed;
        battle_maker::Made made;
        Make(recipe, made);
        const std::string shipped = std::string(XC_TEST_SOURCE_DIR) + "/bench/game/";
        for (const std::string &file : {std::string("Scenarios/") + c._name + ".scn",
                                       std::string("Maps/") + c._name + ".map",
                                       std::string("OOBs/") + c._name + ".oob",
                                       std::string("Data/") + c._name + ".pdt"}) {
            const std::string made_text = ReadWhole(file);
            ASSERT_FALSE(made_text.empty()) << file;
            EXPECT_TRUE(made_text == ReadWhole(shipped + file))
                << file << " differs from what the tool makes: make it again with tools/MakeBattle";
        }
    }
}

// The score counts the first side's towns from the start: the levels put that start at a Draw,
// and taking every town of the second side is a Major Victory.
TEST_F(MakeBattle, StartIsADrawAndTakingTheDefendersTownsWins)
{
    battle_maker::Made made;
    ASSERT_FALSE(Make(Small(7), made).empty());
    _home.AddBenchBattles();
    for (const char *name : {"small.scn", "bench120.scn", "bench250.scn"}) {
        SCOPED_TRACE(name);
        auto engine = std::make_unique<Scenario>();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        ASSERT_TRUE(engine->New(name, report, arrivals, releases, hexes)) << _boxes;
        const int first = engine->_pdata._first_side;
        ASSERT_EQ(first, 0);
        EXPECT_EQ(engine->VictoryLevel(), VictoryDraw) << engine->VictoryScore();
        int defended = 0;
        for (int x = 0; x < engine->Width(); ++x) {
            for (int y = 0; y < engine->Height(); ++y) {
                Objective &objective = engine->_objectives[x][y];
                if (!objective.IsObjective() || objective._owner == first) continue;
                objective._owner = first;
                ++defended;
            }
        }
        EXPECT_GT(defended, 0);
        EXPECT_EQ(engine->VictoryLevel(), VictoryMajorVictory) << engine->VictoryScore();
    }
}

// On a map too wide and tall for the armies to meet within the battle's turns, the generator
// draws the field together: the sides' lines stand 36 hexes apart about the middle, along a band
// of 120 rows, and only the towns of that field and just behind it are objectives.
TEST_F(MakeBattle, WideMapArmiesStartWithinAFewTurnsMarch)
{
    battle_maker::Recipe recipe;
    recipe._name = "wide";
    recipe._width = 200;
    recipe._height = 180;
    recipe._counters_per_side = 120;
    recipe._seed = 52;
    battle_maker::Made made;
    ASSERT_FALSE(Make(recipe, made).empty());
    auto engine = std::make_unique<Scenario>();
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    ASSERT_TRUE(engine->New("wide.scn", report, arrivals, releases, hexes)) << _boxes;
    // The Union's front line at column 82, the Confederates' at 118 (a battery may stand a hex
    // before its line, a unit move aside from impassable ground); rows 30 to 149.
    std::array<int, 2> nearest{0, 1000};
    for (int x = 0; x < engine->Width(); ++x) {
        for (int y = 0; y < engine->Height(); ++y) {
            for (const auto *node = engine->_units[x][y].Head(); node != nullptr;
                 node = node->_next) {
                const Item *item = node->_value._item;
                if (item == nullptr || item->Type() != ItemUnit) continue;
                EXPECT_GE(y, 30);
                EXPECT_LT(y, 150);
                if (item->_side == 0) nearest[0] = std::max(nearest[0], x);
                if (item->_side == 1) nearest[1] = std::min(nearest[1], x);
            }
        }
    }
    EXPECT_GE(nearest[0], 80);
    EXPECT_LE(nearest[0], 85);
    EXPECT_GE(nearest[1], 115);
    EXPECT_LE(nearest[1], 120);
    int objectives = 0;
    for (int x = 0; x < engine->Width(); ++x) {
        for (int y = 0; y < engine->Height(); ++y) {
            if (!engine->_objectives[x][y].IsObjective()) continue;
            ++objectives;
            EXPECT_GE(x, 82 - 12);
            EXPECT_LE(x, 118 + 12);
            EXPECT_GE(y, 30);
            EXPECT_LT(y, 150);
        }
    }
    EXPECT_GT(objectives, 0);
    EXPECT_LT(objectives, made._towns);
}
