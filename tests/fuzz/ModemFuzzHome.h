#pragma once
// Shared by the fuzz targets of the multi-player layer: the sample battle ("main.scn", both sides
// by hand) started once in the temporary home folder, its battle text, and a fresh engine read
// from that text for every input.

#include "src/Ai/Control.h"
#include "tests/fuzz/FuzzHome.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace modem_fuzz {

inline std::string &SampleText()
{
    static std::string text;
    return text;
}

inline void MakeSampleBattle(const char *name)
{
    fuzz_home::MakeHome(name);
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(XC_SOURCE_DIR) / "game" / "Scenarios" / "main.scn",
                  fuzz_home::Home() / "Scenarios" / "main.scn");
    Control engine;
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {0, 0};
    const bool fogs[2] = {false, false};
    fuzz_home::Check(engine.New("main.scn", report, arrivals, releases, hexes, modes, fogs));
    std::ostringstream out;
    fuzz_home::Check(engine.Write(out));
    SampleText() = out.str();
}

inline std::string BattleText(const Control &engine)
{
    std::ostringstream out;
    fuzz_home::Check(engine.Write(out));
    return out.str();
}

inline std::unique_ptr<Control> FreshSample()
{
    auto engine = std::make_unique<Control>();
    fuzz_home::Check(fuzz_home::ReadBattle(*engine, SampleText()));
    return engine;
}

// A written battle reads back and writes the same text again.
inline void CheckReadsBack(const Control &engine)
{
    const std::string text = BattleText(engine);
    Control again;
    fuzz_home::Check(fuzz_home::ReadBattle(again, text));
    fuzz_home::Check(BattleText(again) == text);
}

} // namespace modem_fuzz
