// Makes an original battle of any size from a seed and writes its scenario, map, order of battle
// and parameter data into a game folder. The rules are taken from the sample battle's parameter
// data: the game folder's Data/harrow.pdt, or the file given with --rules.
//
//     MakeBattle [--rules pdt-file] game-folder name width height counters-per-side seed
//                [last-turn [title]]
//
// The benchmarks' battles live apart from the game's, in bench/game/:
// MakeBattle --rules game/Data/harrow.pdt bench/game bench120 120 120 200 120 writes
// bench/game/Scenarios/bench120.scn, bench/game/Maps/bench120.map, bench/game/OOBs/bench120.oob
// and bench/game/Data/bench120.pdt.

#include "common/platform/FilePath.h"
#include "tools/BattleMaker.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A whole decimal number within the bounds, or false.
bool Number(const char *text, long low, long high, long &value)
{
    char *end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char **argv)
{
    // The rules' source, made absolute before the game folder becomes the current folder.
    std::string rules = battle_maker::RulesSource;
    if (argc > 2 && std::string(argv[1]) == "--rules") {
        std::error_code ignored;
        rules = std::filesystem::absolute(argv[2], ignored).string();
        argc -= 2;
        argv += 2;
    }
    if (argc < 7 || argc > 9) {
        std::fprintf(stderr, "usage: MakeBattle [--rules pdt-file] game-folder name width height "
                             "counters-per-side seed [last-turn [title]]\n");
        return 2;
    }
    battle_maker::Recipe recipe;
    recipe._name = argv[2];
    long width = 0, height = 0, counters = 0, seed = 0, last_turn = 16;
    if (!IsConfinedName(recipe._name) || !Number(argv[3], 24, 1000, width) ||
        !Number(argv[4], 24, 1000, height) || !Number(argv[5], 12, 100000, counters) ||
        !Number(argv[6], 0, 0xffffffffL, seed) ||
        (argc > 7 && !Number(argv[7], 1, 999, last_turn))) {
        std::fprintf(stderr, "MakeBattle: a name without folders, a size of 24 to 1000, at "
                             "least 12 counters, a seed and a last turn of 1 to 999\n");
        return 2;
    }
    recipe._width = static_cast<int>(width);
    recipe._height = static_cast<int>(height);
    recipe._counters_per_side = static_cast<int>(counters);
    recipe._seed = static_cast<unsigned>(seed);
    recipe._last_turn = static_cast<int>(last_turn);
    if (argc > 8) recipe._title = argv[8];

    const std::string game = argv[1];
    battle_maker::Made made;
    std::string scenario;
    std::string error;
    // The made files go beside the shipped ones, the scenario read back from there.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::error_code entered;
    std::filesystem::current_path(game, entered);
    const bool ok =
        !entered && battle_maker::MakeIntoCurrentFolder(recipe, made, scenario, error, rules);
    std::filesystem::current_path(previous);
    if (!ok) {
        std::fprintf(stderr, "MakeBattle: %s: %s\n", game.c_str(),
                     entered ? entered.message().c_str() : error.c_str());
        return 1;
    }
    std::printf("%s: %dx%d, %d towns, %d bridges; counters on the map %d and %d, arriving %d "
                "and %d; combat units %d and %d\n",
                recipe._name.c_str(), recipe._width, recipe._height, made._towns, made._bridges,
                made._on_map[0], made._on_map[1], made._arriving[0], made._arriving[1],
                made._units[0], made._units[1]);
    return 0;
}
