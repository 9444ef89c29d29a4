#pragma once
// The frame's sound table ("sounds.dat" in the "Data" folder): the sound letter each weapon code
// makes, and how many numbered variants of each weapon, explosion, melee and movement sound exist.
// Free of Qt, so that the fuzz build links its reader.

#include <array>
#include <iosfwd>

class SoundsDat
{
public:
    // One entry per letter 'A' to 'Z'.
    static constexpr int LetterCount = 26;
    // The melee counts: [0] infantry ('i'), [1] mounted ('c').
    static constexpr int InfantryMelee = 0;
    static constexpr int MountedMelee = 1;
    // The sound letter of a weapon code without one.
    static constexpr char NoLetter = '0';

    // The defaults: one variant of every weapon, explosion and melee sound, no movement sounds,
    // no weapon code mapped.
    SoundsDat();
    // The defaults, then the named file of the "Data" folder; a missing, unopenable or bad file
    // is reported to the user and leaves the defaults.
    explicit SoundsDat(const char *file_name);

    // The table in file order: 26 weapon counts, the infantry and the mounted melee count, 26
    // movement counts, 26 letters (white space between them skipped). False, with the read-error
    // flag set and the table as it was, unless all of it read; the values are not checked.
    [[nodiscard]] bool Read(std::istream &in);
    // Resolves the name against "Data" and reads it, reporting failures in the system's words.
    bool ReadFile(const char *file_name);

    // 0 for a letter outside 'A' to 'Z'.
    int WeaponCount(char letter) const;
    int MovementCount(char letter) const;
    // '0' for a code outside 'A' to 'Z'.
    char LetterFor(char weapon_code) const;
    int MeleeCount(bool mounted) const
    {
        return _melee_counts[mounted ? MountedMelee : InfantryMelee];
    }

    std::array<int, LetterCount> _weapon_counts;
    std::array<int, 2> _melee_counts;
    std::array<int, LetterCount> _movement_counts;
    std::array<char, LetterCount> _letters;
};
