// The sound table reader on arbitrary bytes: whatever fails leaves every entry at its default,
// whatever reads answers every lookup from the table it read.
#include "common/addons/lib/CountingStreamBuffer.h"
#include "tests/fuzz/FuzzHome.h"
#include "zrk/SoundsDat.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using fuzz_home::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream text(std::string(reinterpret_cast<const char *>(data), size));
    CountingStreamBuffer counted(text.rdbuf());
    std::istream in(&counted);
    SoundsDat table;
    const SoundsDat defaults;
    _read_error = false;
    if (!table.Read(in)) {
        Check(_read_error);
        Check(table._weapon_counts == defaults._weapon_counts);
        Check(table._melee_counts == defaults._melee_counts);
        Check(table._movement_counts == defaults._movement_counts);
        Check(table._letters == defaults._letters);
        return 0;
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        const size_t i = static_cast<size_t>(c - 'A');
        Check(table.WeaponCount(c) == table._weapon_counts[i]);
        Check(table.MovementCount(c) == table._movement_counts[i]);
        Check(table.LetterFor(c) == table._letters[i]);
        // Letters are read as words' characters: never white space.
        Check(table._letters[i] != ' ' && table._letters[i] != '\n');
    }
    Check(table.WeaponCount('a') == 0 && table.LetterFor('[') == SoundsDat::NoLetter);
    return 0;
}
