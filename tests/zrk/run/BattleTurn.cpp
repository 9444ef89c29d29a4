// Reads a saved battle the way the program opens one and prints where it stands, for the scripts
// that run the real program: "turn <t> of <last>, side <s>, phase <p>". Run in the game's home
// folder (the battle names its map and order of battle there). Exit 1 with the reader's line when
// the battle does not read.
//
// Usage: battle_turn <battle file>

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Phase.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <battle file>\n", argv[0]);
        return 2;
    }
    _GameHomeDirectory = std::filesystem::current_path().string();
    // Any complaint of the reader goes to standard error, not into the home's logs.
    InitLogPaths((std::filesystem::temp_directory_path() / "battle-turn").string(), false);
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    _read_error = false;
    auto engine = std::make_unique<Control>();
    if (!engine->Read(in, true)) {
        std::printf("%s does not read: data error at or before line %d\n", argv[1],
                    counted.ReportLine());
        return 1;
    }
    const Phase &phase = *engine;
    std::printf("turn %d of %d, side %d, phase %d\n", phase.Turn(), phase.LastTurn(),
                phase.CurrentSide(), phase.CurrentPhase());
    return 0;
}
