// Reads the frame's sound table, which says which sound each weapon makes.

#include "zrk/SoundsDat.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"

#include <istream>

namespace {

// The index of a letter 'A' to 'Z', -1 for anything else.
int LetterIndex(char letter)
{
    // Relies on the letters having consecutive codes, as in ASCII: 'C' gives 2, while 'c' gives
    // -1.
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

} // namespace

SoundsDat::SoundsDat()
{
    _weapon_counts.fill(1);
    _melee_counts = {1, 1};
    _movement_counts.fill(0);
    _letters.fill(NoLetter);
}

SoundsDat::SoundsDat(const char *file_name)
    : SoundsDat()
{
    XC_TRACE(TraceConstructor);
    // The result can be dropped because the delegated constructor has already set the defaults,
    // which a failed read leaves alone.
    ReadFile(file_name);
}

bool SoundsDat::Read(std::istream &in)
{
    XC_TRACE(TraceLevel);
    // Reading goes into a scratch table, so a stream that fails halfway cannot leave this one half
    // replaced.
    SoundsDat read;
    for (int &count : read._weapon_counts)
        in >> count;
    in >> read._melee_counts[InfantryMelee] >> read._melee_counts[MountedMelee];
    for (int &count : read._movement_counts)
        in >> count;
    for (char &letter : read._letters)
        in >> letter;
    // One test covers the whole table: after a failed extraction the stream stays failed and later
    // ones read nothing.
    if (!in) {
        _read_error = true;
        return false;
    }
    *this = read;
    return true;
}

bool SoundsDat::ReadFile(const char *file_name)
{
    XC_TRACE(TraceLevel);
    return ReadGameFile(GameFile(DataFolder, file_name),
                        [this](std::istream &in) { return Read(in); });
}

int SoundsDat::WeaponCount(char letter) const
{
    const int i = LetterIndex(letter);
    // The sign must be tested before the cast, which would turn -1 into a huge index.
    return i < 0 ? 0 : _weapon_counts[static_cast<size_t>(i)];
}

int SoundsDat::MovementCount(char letter) const
{
    const int i = LetterIndex(letter);
    return i < 0 ? 0 : _movement_counts[static_cast<size_t>(i)];
}

char SoundsDat::LetterFor(char weapon_code) const
{
    const int i = LetterIndex(weapon_code);
    return i < 0 ? NoLetter : _letters[static_cast<size_t>(i)];
}
