// The numbers of the sample battle changed, then the battle played: the input picks numbers of the
// parameter data, the scenario (its scripts included) and the order of battle and gives them new
// values; the battle is started from the changed files and the computer opponent plays a phase or
// two for both sides, with the search time limits on, so that every value the readers let through
// reaches the rules. The sanitizers catch overflows and bad memory use on the way; every save must
// read back and write the same text.
//
// Input: one byte of play options (bit 0: a second phase; bit 1: play in phases; bit 2: fog of
// war), then records of eight bytes: the file (0 parameter data, 1 scenario, 2 order of battle),
// the number's index (two bytes, taken modulo the file's count of numbers), how to change it
// (0: add a small signed step; 1: a 16-bit value; 2: a 32-bit value; 3: a power of ten with a small
// step), and four bytes of value.
#include "src/Ai/Control.h"
#include "tests/fuzz/FuzzHome.h"
#include "tests/src/Ai/AutoPlay.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using fuzz_home::Check;

namespace {

constexpr int FileCount = 3;
constexpr std::array<const char *, FileCount> SourceFiles = {
    "Data/harrow.pdt", "Scenarios/main.scn", "OOBs/harrow.oob"};
constexpr std::array<const char *, FileCount> ChangedFiles = {"Data/fuzz.pdt", "Scenarios/fuzz.scn",
                                                              "OOBs/fuzz.oob"};
constexpr std::size_t RecordSize = 8;
constexpr std::size_t MaxRecords = 16;
// A phase is stopped, without a finding, after this many actions or this much time: the run is
// after wrong arithmetic, not after long battles.
constexpr int MaxStepsPerPhase = 400;
constexpr auto PlayBudget = std::chrono::seconds(3);

// A file's text and where its whole-number tokens stand.
struct Source
{
    std::string _text;
    std::vector<std::pair<std::size_t, std::size_t>> _numbers; // offset, length
};

std::array<Source, FileCount> &Sources()
{
    static std::array<Source, FileCount> sources;
    return sources;
}

bool IsWholeNumber(const std::string &token)
{
    const std::size_t first = token[0] == '-' ? 1 : 0;
    if (first == token.size() || token.size() > 11) return false;
    return token.find_first_not_of("0123456789", first) == std::string::npos;
}

// The file's text; an order of battle loses its check sum, which any change would break.
Source Load(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Source source{text.str(), {}};
    if (const std::size_t sum = source._text.find("\nChecksum "); sum != std::string::npos)
        source._text.erase(sum + 1);
    const std::string &s = source._text;
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t start = s.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos) break;
        std::size_t end = s.find_first_of(" \t\r\n", start);
        if (end == std::string::npos) end = s.size();
        if (IsWholeNumber(s.substr(start, end - start)))
            source._numbers.emplace_back(start, end - start);
        at = end;
    }
    return source;
}

long long Power(int exponent)
{
    long long value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// The new value of a number by the record's way of change.
int NewValue(int original, int how, const std::uint8_t *bytes)
{
    const auto step = static_cast<std::int8_t>(bytes[0]);
    long long value = original;
    switch (how % 4) {
    case 0:
        value = static_cast<long long>(original) + step;
        break;
    case 1:
        value = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
        break;
    case 2:
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                          static_cast<std::uint32_t>(bytes[1]) << 8 |
                                          static_cast<std::uint32_t>(bytes[2]) << 16 |
                                          static_cast<std::uint32_t>(bytes[3]) << 24);
        break;
    default:
        value = (bytes[1] & 1 ? -1 : 1) * Power(bytes[2] % 10) + step;
        break;
    }
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The texts with the records' changes; the scenario names the changed files.
std::array<std::string, FileCount> ChangedTexts(const std::uint8_t *data, std::size_t size)
{
    std::array<std::vector<std::pair<std::size_t, int>>, FileCount> changes;
    for (std::size_t r = 0; r < MaxRecords && (r + 1) * RecordSize <= size; ++r) {
        const std::uint8_t *record = data + r * RecordSize;
        const int file = record[0] % FileCount;
        const Source &source = Sources()[static_cast<std::size_t>(file)];
        if (source._numbers.empty()) continue;
        const std::size_t index = (record[1] | record[2] << 8) % source._numbers.size();
        const auto [offset, length] = source._numbers[index];
        const int original = std::stoi(source._text.substr(offset, length));
        changes[static_cast<std::size_t>(file)].emplace_back(
            index, NewValue(original, record[3], record + 4));
    }
    std::array<std::string, FileCount> texts;
    for (int file = 0; file < FileCount; ++file) {
        const Source &source = Sources()[static_cast<std::size_t>(file)];
        std::vector<std::string> values(source._numbers.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = source._text.substr(source._numbers[i].first, source._numbers[i].second);
        for (const auto &[index, value] : changes[static_cast<std::size_t>(file)])
            values[index] = std::to_string(value);
        std::string &text = texts[static_cast<std::size_t>(file)];
        std::size_t at = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            text += source._text.substr(at, source._numbers[i].first - at) + values[i];
            at = source._numbers[i].first + source._numbers[i].second;
        }
        text += source._text.substr(at);
    }
    // The scenario's order-of-battle and parameter-data lines name the changed files.
    for (const auto &[from, to] :
         {std::pair<const char *, const char *>{"\nharrow.oob", "\nfuzz.oob"},
          std::pair<const char *, const char *>{"\nharrow.pdt", "\nfuzz.pdt"}}) {
        const std::size_t at = texts[1].find(from);
        if (at != std::string::npos) texts[1].replace(at, std::string(from).size(), to);
    }
    return texts;
}

// The saves of a battle are read back as the program would open them.
void CheckSave(const Control &engine)
{
    std::string why;
    if (auto_play::SaveReadsBack(engine, why)) return;
    // The reason goes with the finding into the run's report.
    std::fprintf(stderr, "%s\n", why.c_str());
    Check(false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_home::MakeHome("battle-numbers-fuzz");
    const std::string game = std::string(XC_SOURCE_DIR) + "/game/";
    for (int file = 0; file < FileCount; ++file)
        Sources()[static_cast<std::size_t>(file)] = Load(game + SourceFiles[file]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) return 0;
    const std::uint8_t options = data[0];
    const std::array<std::string, FileCount> texts = ChangedTexts(data + 1, size - 1);
    for (int file = 0; file < FileCount; ++file) {
        std::ofstream out(ChangedFiles[file], std::ios::binary | std::ios::trunc);
        out << texts[static_cast<std::size_t>(file)];
    }
    SetRandomSeed(1);
    SetRandomSeed(1, true);
    auto engine = std::make_unique<Control>();
    auto_play::Player player(*engine);
    String report;
    const bool fog = (options & 4) != 0;
    _read_error = false;
    if (!player.Start("fuzz.scn", fog, fog, report)) return 0;
    if ((options & 2) != 0)
        engine->_options |= OptionPlayInPhases;
    else
        engine->_options &= ~OptionPlayInPhases;
    CheckSave(*engine);
    const auto start = std::chrono::steady_clock::now();
    player._max_steps_per_phase = MaxStepsPerPhase;
    player._after_step = [&start](const std::string &) {
        return std::chrono::steady_clock::now() - start < PlayBudget;
    };
    const int phases = (options & 1) != 0 ? 2 : 1;
    for (int phase = 0; phase < phases; ++phase) {
        auto_play::PhaseRecord record;
        // A stopped phase is no finding; what it did must still save and read back.
        const bool played = player.PlayPhase(record);
        CheckSave(*engine);
        if (!played) break;
        String phase_report;
        const bool goes_on = player.Advance(phase_report);
        CheckSave(*engine);
        if (!goes_on) break;
    }
    return 0;
}
