// Scrambles and unscrambles text with a keyed rotor machine, as the map files' text grids are
// stored.

#include "common/addons/lib/Scrambler.h"

#include "common/addons/lib/Logging.h"

#include <cstring>

namespace {
constexpr char Blank = ' ';
constexpr int MapScramblerRotors = 2;

bool IsPrintable(char c)
{
    return c >= ScramblerRotor::First && c <= ScramblerRotor::Last;
}

int Index(char c)
{
    return c - ScramblerRotor::First;
}

// Uniform choice among the candidates not yet taken, one draw per free candidate in ascending
// order, so that keying consumes a fixed sequence of draws.
int ChooseFree(Random &generator, const std::array<bool, ScramblerRotor::Size> &taken)
{
    RandomChooser chooser(&generator);
    int choice = -1;
    for (int i = 0; i < ScramblerRotor::Size; ++i) {
        if (taken[i]) continue;
        if (chooser.Offer()) choice = i;
    }
    return choice;
}

char DrawPrintable(Random &generator)
{
    return static_cast<char>(ScramblerRotor::First +
                             static_cast<int>(ScramblerRotor::Size * generator.Next()));
}
} // namespace

TextScrambler MapScrambler(MapScramblerRotors);

ScramblerRotor::ScramblerRotor()
    : _position(Blank)
    , _notch(Blank)
{
    for (int i = 0; i < Size; ++i) {
        _forward[i] = static_cast<char>(First + i);
        _inverse[i] = static_cast<char>(First + i);
    }
}

void ScramblerRotor::Advance()
{
    // The next printable character, after "~" the blank; a position outside the printables
    // (only ever set by hand) is brought into them as the modulo brings it.
    if (_position >= First && _position < Last)
        ++_position;
    else
        _position = static_cast<char>((_position - (First - 1)) % Size + First);
}

char ScramblerRotor::EntryShift(char c) const
{
    return static_cast<char>((c + _position - 2 * First) % Size + First);
}

char ScramblerRotor::ExitShift(char c) const
{
    return static_cast<char>((c - _position + Size) % Size + First);
}

char ScramblerRotor::Forward(char c) const
{
    return IsPrintable(c) ? _forward[Index(c)] : c;
}

char ScramblerRotor::Backward(char c) const
{
    return IsPrintable(c) ? _inverse[Index(c)] : c;
}

void ScramblerRotor::Wire(char a, char b)
{
    if (!IsPrintable(a) || !IsPrintable(b)) return;
    _forward[Index(a)] = b;
    _inverse[Index(b)] = a;
}

TextScrambler::TextScrambler(int rotor_count)
    : _rotors(rotor_count > 0 ? rotor_count : 0)
    , _forward_tables(_rotors.size())
    , _backward_tables(_rotors.size())
{
    BuildTables();
}

void TextScrambler::BuildTables()
{
    for (size_t r = 0; r < _rotors.size(); ++r) {
        ScramblerRotor rotor = _rotors[r];
        for (int p = 0; p < ScramblerRotor::Size; ++p) {
            rotor.SetPosition(static_cast<char>(ScramblerRotor::First + p));
            for (int i = 0; i < ScramblerRotor::Size; ++i) {
                const char c = static_cast<char>(ScramblerRotor::First + i);
                _forward_tables[r][p][i] = static_cast<unsigned char>(Index(rotor.ForwardPass(c)));
                _backward_tables[r][p][i] =
                    static_cast<unsigned char>(Index(rotor.BackwardPass(c)));
            }
        }
    }
    for (int i = 0; i < ScramblerRotor::Size; ++i) {
        const char c = static_cast<char>(ScramblerRotor::First + i);
        _reflector_table[i] = static_cast<unsigned char>(Index(_reflector.ForwardPass(c)));
    }
}

void TextScrambler::Key(Random &generator)
{
    XC_TRACE(TraceLevel);
    for (ScramblerRotor &rotor : _rotors) {
        rotor.SetPosition(DrawPrintable(generator));
        rotor.SetNotch(DrawPrintable(generator));
        std::array<bool, ScramblerRotor::Size> used{};
        for (int i = 0; i < ScramblerRotor::Size; ++i) {
            const int out = ChooseFree(generator, used);
            used[out] = true;
            rotor.Wire(static_cast<char>(ScramblerRotor::First + i),
                       static_cast<char>(ScramblerRotor::First + out));
        }
    }
    _reflector.SetPosition(Blank);
    _reflector.SetNotch(Blank);
    std::array<bool, ScramblerRotor::Size> paired{};
    for (int i = 0; i < ScramblerRotor::Size; ++i) {
        if (paired[i]) continue;
        const int partner = ChooseFree(generator, paired);
        paired[i] = true;
        paired[partner] = true;
        const char a = static_cast<char>(ScramblerRotor::First + i);
        const char b = static_cast<char>(ScramblerRotor::First + partner);
        _reflector.Wire(a, b);
        _reflector.Wire(b, a);
    }
    BuildTables();
}

void TextScrambler::KeyFromNumber(int n)
{
    RandomSC generator(n);
    Key(generator);
}

void TextScrambler::KeyFromText(const char *text)
{
    // Wrapping sum, as the seed of a 32-bit generator.
    unsigned sum = 0;
    for (const char *p = text ? text : ""; *p != '\0'; ++p)
        sum += static_cast<unsigned>(static_cast<signed char>(*p));
    KeyFromNumber(static_cast<int>(sum));
}

void TextScrambler::Step()
{
    // An odometer: a rotor that reaches its notch carries the next one along.
    const int count = RotorCount();
    for (int i = 0; i < count; ++i) {
        _rotors[i].Advance();
        if (i + 1 >= count || _rotors[i].Position() != _rotors[i].Notch()) break;
    }
}

char TextScrambler::EncodeChar(char c)
{
    Step();
    if (!IsPrintable(c)) return c;
    // The rotors' passes at their present positions, then the reflector, then back: what the
    // rotors' own passes give, looked up. Positions are always printable (keyed or the blank).
    const size_t count = _rotors.size();
    int v = Index(c);
    for (size_t r = 0; r < count; ++r)
        v = _forward_tables[r][static_cast<size_t>(Index(_rotors[r].Position()))][v];
    v = _reflector_table[v];
    for (size_t r = count; r-- > 0;)
        v = _backward_tables[r][static_cast<size_t>(Index(_rotors[r].Position()))][v];
    return static_cast<char>(ScramblerRotor::First + v);
}

void TextScrambler::EncodeChars(char *text, size_t n)
{
    if (_rotors.size() != 2) {
        for (size_t i = 0; i < n; ++i)
            text[i] = EncodeChar(text[i]);
        return;
    }
    // The map files' machine: the first rotor steps at every character, the second when the
    // first comes to its notch, as Step does for two rotors.
    ScramblerRotor first = _rotors[0];
    ScramblerRotor second = _rotors[1];
    const RotorTables &forward0 = _forward_tables[0];
    const RotorTables &forward1 = _forward_tables[1];
    const RotorTables &backward0 = _backward_tables[0];
    const RotorTables &backward1 = _backward_tables[1];
    for (size_t i = 0; i < n; ++i) {
        first.Advance();
        if (first.Position() == first.Notch()) second.Advance();
        const char c = text[i];
        if (!IsPrintable(c)) continue;
        const size_t p0 = static_cast<size_t>(Index(first.Position()));
        const size_t p1 = static_cast<size_t>(Index(second.Position()));
        int v = Index(c);
        v = forward0[p0][static_cast<size_t>(v)];
        v = forward1[p1][static_cast<size_t>(v)];
        v = _reflector_table[static_cast<size_t>(v)];
        v = backward1[p1][static_cast<size_t>(v)];
        v = backward0[p0][static_cast<size_t>(v)];
        text[i] = static_cast<char>(ScramblerRotor::First + v);
    }
    _rotors[0] = first;
    _rotors[1] = second;
}

const char *TextScrambler::ScrambleText(const char *text)
{
    const size_t length = text ? std::strlen(text) : 0;
    _buffer.assign(length + 1, '\0');
    if (length > 0) std::memcpy(_buffer.data(), text, length);
    EncodeChars(_buffer.data(), length);
    return _buffer.data();
}
