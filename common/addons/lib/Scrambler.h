#pragma once
// A rotor machine with a reflector over the printable characters, wired from a random generator;
// the same operation scrambles and unscrambles. MapScrambler scrambles the text grids of map files.

#include "common/addons/lib/Auxiliary.h"

#include <array>
#include <cstddef>
#include <vector>

// One wheel of the machine: a permutation of the printable characters, turned by its position.
class ScramblerRotor
{
public:
    static constexpr int First = 32;
    static constexpr int Last = 126;
    static constexpr int Size = 95;

    ScramblerRotor();

    void Advance();
    char EntryShift(char c) const;
    char ExitShift(char c) const;
    char Forward(char c) const;
    char Backward(char c) const;
    char ForwardPass(char c) const { return ExitShift(Forward(EntryShift(c))); }
    char BackwardPass(char c) const { return ExitShift(Backward(EntryShift(c))); }
    // forward[a] = b and inverse[b] = a, when both are printable.
    void Wire(char a, char b);

    char Position() const { return _position; }
    char Notch() const { return _notch; }
    void SetPosition(char position) { _position = position; }
    void SetNotch(char notch) { _notch = notch; }

private:
    std::array<char, Size> _forward;
    std::array<char, Size> _inverse;
    char _position;
    char _notch;
};

class TextScrambler
{
public:
    explicit TextScrambler(int rotor_count);

    // Draws the whole wiring from the generator: a fixed sequence of draws, so one generator
    // state always gives one machine.
    void Key(Random &generator);
    void KeyFromNumber(int n);
    // Keys from the sum of the text's characters taken as signed bytes.
    void KeyFromText(const char *text);
    // Steps the rotors, then passes the character through the machine. A character outside the
    // printable range steps the rotors and comes back unchanged.
    char EncodeChar(char c);
    // EncodeChar on each of the first n characters, in place and in order: a map's grid row at a
    // time, the rotors held in locals rather than stepped through the machine per character.
    void EncodeChars(char *text, size_t n);
    // EncodeChar on every character; the result lives in the scrambler until the next call.
    const char *ScrambleText(const char *text);

    int RotorCount() const { return static_cast<int>(_rotors.size()); }
    const ScramblerRotor &Rotor(int i) const { return _rotors[i]; }

private:
    // A rotor's pass at one position, as a table from printable index (0 to 94) to printable index.
    using PassTable = std::array<unsigned char, ScramblerRotor::Size>;
    // The rotor's passes at each of the 95 positions, indexed by position index.
    using RotorTables = std::array<PassTable, ScramblerRotor::Size>;

    void Step();
    // Works out every pass of the wiring in place, so that a character goes through the machine by
    // table lookups alone: map files run a few hundred thousand characters through it.
    void BuildTables();

    std::vector<ScramblerRotor> _rotors;
    ScramblerRotor _reflector;
    std::vector<RotorTables> _forward_tables;  // per rotor
    std::vector<RotorTables> _backward_tables; // per rotor
    PassTable _reflector_table{};
    std::vector<char> _buffer;
};

// The map files' scrambler: two rotors, keyed by the map reader and writer before the grids.
extern TextScrambler MapScrambler;
