#pragma once
// The support library's small value types and helpers: the program's own String, the text checks,
// the game's folders and file resolution, the pacing globals and hooks, and the random generators.

#include "common/addons/lib/List.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <sstream>
#include <string>

// A heap text with value semantics; never null, an empty String holds "".
class String
{
public:
    // Lines read by ReadLine are cut at this many characters, as the data files were written for.
    static constexpr int MaxLineLength = 10239;
    // One word read with >> holds at most this many characters.
    static constexpr int MaxWordLength = 1023;

    String();
    String(const char *text); // NOLINT: implicit by design, texts mix freely with literals
    String(const String &other);
    String(String &&other) noexcept;
    explicit String(const std::ostringstream &stream);
    explicit String(const std::string &text);
    ~String();

    String &operator=(const String &other);
    String &operator=(String &&other) noexcept;
    String &operator=(const char *text);
    String &operator+=(const String &other);
    String &operator+=(const char *text);

    int Length() const;
    bool IsEmpty() const { return _text[0] == '\0'; }
    bool IsBlank() const;
    void StripLast(char c);
    std::istream &ReadLine(std::istream &in, char delimiter = '\n');
    std::ostream &WriteLine(std::ostream &out, char end = '\n') const;
    const char *Text() const { return _text; }
    std::string Str() const { return _text; }

    friend std::istream &operator>>(std::istream &in, String &s);
    friend std::ostream &operator<<(std::ostream &out, const String &s);

private:
    void Assign(const char *text, size_t length);

    char *_text;
};

int Compare(const char *a, const char *b);
inline bool operator==(const String &a, const String &b) { return Compare(a.Text(), b.Text()) == 0; }
inline bool operator==(const String &a, const char *b) { return Compare(a.Text(), b) == 0; }
inline bool operator!=(const String &a, const String &b) { return Compare(a.Text(), b.Text()) != 0; }
inline bool operator!=(const String &a, const char *b) { return Compare(a.Text(), b) != 0; }
inline bool operator<(const String &a, const String &b) { return Compare(a.Text(), b.Text()) < 0; }
inline bool operator<(const String &a, const char *b) { return Compare(a.Text(), b) < 0; }
inline bool operator<=(const String &a, const String &b) { return Compare(a.Text(), b.Text()) <= 0; }
inline bool operator<=(const String &a, const char *b) { return Compare(a.Text(), b) <= 0; }
inline bool operator>(const String &a, const String &b) { return Compare(a.Text(), b.Text()) > 0; }
inline bool operator>(const String &a, const char *b) { return Compare(a.Text(), b) > 0; }
inline bool operator>=(const String &a, const String &b) { return Compare(a.Text(), b.Text()) >= 0; }
inline bool operator>=(const String &a, const char *b) { return Compare(a.Text(), b) >= 0; }

String Concat(const char *a, const char *b);
String operator+(const String &a, const String &b);
String operator+(const String &a, const char *b);
String operator+(const char *a, const String &b);

// Backslashes become line breaks, dropping one blank after each; the result is overwritten by the
// next call, as the file chooser expects of it.
const char *BreakLines(const char *text);
bool IsNumber(const char *text);
bool ContainsWord(const std::string &text, const std::string &word);

// Game folders, relative to the home folder.
extern const String DataFolder;
extern const String ManualsFolder;
extern const String MapsFolder;
extern const String OobsFolder;
extern const String SavesFolder;
extern const String ScenariosFolder;

extern std::string _GameHomeDirectory;
extern std::string ProgramStemText;
extern String _title;
extern String _map_title;

// Pacing values shared by the engine and the user interface.
extern bool _isai[2];
extern bool _in_replay;
extern bool _in_pause;
extern int Global_Delay;
extern int Global_IsAI;
extern int Global_Delay_In_Replay;

// Set by readers of data files on bad data; the line-counting buffer notes the line.
extern bool _read_error;

// The name joined into the folder as "folder\name", unless it names its own place already.
String GameFile(const String &folder, const char *name);
bool FileExists(const char *name);
String GameFolder();
void InitProgramName(const char *module_path);
const char *ProgramStem();

int MessageBoxX(const char *text, const char *caption, int type);
int Delay(int side);
void SetDelay(int side, int milliseconds);
void PumpMessages(unsigned milliseconds);
void WaitForFile(const char *name);
void BusyWait(int seconds);

// The user interface's message pump and clock. Without a pump the wait simply sleeps.
using PumpMessagesHook = std::function<void(unsigned milliseconds)>;
void SetPumpMessagesHook(PumpMessagesHook hook);
using ClockHook = std::function<std::uint64_t()>;
void SetClockHook(ClockHook hook);
// Milliseconds from a monotonic clock (or the installed one).
std::uint64_t TickCount();

// A generator of fractions in [0, 1).
class Random
{
public:
    virtual ~Random() = default;
    virtual long double Next() = 0;
};

// The linear congruential generator that drives nearly all dice.
class RandomSC : public Random
{
public:
    explicit RandomSC(int seed);
    RandomSC(const char *text, int factor);
    RandomSC();
    long double Next() override;
    // The same step as a whole number: Next() is this over 2^31. No floating point, for callers
    // that draw tens of thousands at a time (the map's variant of every hex).
    std::uint32_t NextDraw();
    int Seed() const { return _seed; }
    void SetSeed(int seed) { _seed = seed; }

private:
    int _seed;
};

// The Mersenne twister that serves the weather.
class RandomMTW : public Random
{
public:
    explicit RandomMTW(int seed);
    RandomMTW();
    ~RandomMTW() override;
    RandomMTW(const RandomMTW &) = delete;
    RandomMTW &operator=(const RandomMTW &) = delete;
    long double Next() override;
    void SetSeed(int seed);
    int Seed() const { return _seed; }

private:
    struct Engine;
    int _seed;
    Engine *_engine;
};

// The millisecond part of the current time, shifted left 16 bits: the time-based seed.
int TimeSeed();

// Fair choice among equal candidates: the k-th offered one is taken with chance 1/k.
class RandomChooser
{
public:
    explicit RandomChooser(int seed);
    explicit RandomChooser(Random *generator);
    RandomChooser();
    ~RandomChooser();
    RandomChooser(const RandomChooser &) = delete;
    RandomChooser &operator=(const RandomChooser &) = delete;

    // One draw: true when the offered candidate replaces the current choice.
    bool Offer();
    // A strictly better candidate was taken directly; equal ones now compete with it.
    void TakeBetter() { _count = 2; }
    int Count() const { return _count; }

private:
    Random *_generator;
    int _count;
    bool _owns;
};

// An additive shift of printable characters by the characters of a key text, for the lines of
// e-mail battle files. Control characters and bytes from 128 up pass unchanged and take no shift.
class TextCipher
{
public:
    TextCipher();
    ~TextCipher();
    TextCipher(const TextCipher &) = delete;
    TextCipher &operator=(const TextCipher &) = delete;

    // The key position returns to the key's first character.
    void SetKey(const char *key);
    // The enciphered text, in the cipher's own buffer until the next Encode; with an empty key the
    // input itself.
    const char *Encode(const char *text);
    // Deciphers in place; with an empty key nothing changes.
    char *Decode(char *buffer);

private:
    int NextShift();

    String _key;
    int _key_position;
    int _capacity;
    char *_buffer;
};
