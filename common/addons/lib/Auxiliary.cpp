// The support library's shared plumbing: the program's String, the text checks, the game's folders
// and file resolution, the pacing hooks and the random generators every layer draws on.

#include "common/addons/lib/Auxiliary.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <istream>
#include <mutex>
#include <ostream>
#include <random>
#include <sys/stat.h>
#include <thread>

// ---------------------------------------------------------------- String

namespace {

// The text of every empty String, so that an empty one costs no allocation: a battle's grids hold
// one per hex, and a 250 x 250 map made 62,500 of them at every read. Never written: a String
// writes only into text it has allocated itself, and only where it is not empty.
char EmptyText[1] = {'\0'};

// Every release of a text must pass through here, because the shared EmptyText was never
// allocated. A null pointer is fine too, which lets a constructor start from null and then call
// Assign.
void FreeText(char *text)
{
    if (text != EmptyText) delete[] text;
}

} // namespace

String::String()
    : _text(EmptyText)
{
}

String::String(const char *text)
    : _text(nullptr)
{
    // Null counts as the empty text. _text starts as null so that Assign has nothing to free.
    Assign(text ? text : "", text ? std::strlen(text) : 0);
}

String::String(const String &other)
    : _text(nullptr)
{
    Assign(other._text, std::strlen(other._text));
}

String::String(String &&other) noexcept
    : _text(other._text)
{
    // The source is left as a valid empty String, so it can still be read, assigned or destroyed.
    other._text = EmptyText;
}

String::String(const std::ostringstream &stream)
    : _text(nullptr)
{
    const std::string text = stream.str();
    Assign(text.c_str(), text.size());
}

String::String(const std::string &text)
    : _text(nullptr)
{
    Assign(text.c_str(), text.size());
}

String::~String() { FreeText(_text); }

// Replaces the held text with length bytes from text and a terminator. A length of zero allocates
// nothing and falls back to EmptyText. Because the allocation comes first, a failed one leaves the
// old text in place.
void String::Assign(const char *text, size_t length)
{
    // Copy before freeing: the argument may be this String's own text.
    char *copy = EmptyText;
    if (length > 0) {
        copy = new char[length + 1];
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    FreeText(_text);
    _text = copy;
}

String &String::operator=(const String &other)
{
    // Equal pointers mean either self-assignment or two empty Strings sharing EmptyText, and
    // neither needs a copy.
    if (_text != other._text)
        Assign(other._text, std::strlen(other._text));
    return *this;
}

String &String::operator=(String &&other) noexcept
{
    // Swapping frees nothing here: the old text moves to the other String and goes when that one
    // is destroyed or assigned. Moving a String onto itself leaves it unchanged.
    std::swap(_text, other._text);
    return *this;
}

String &String::operator=(const char *text)
{
    Assign(text ? text : "", text ? std::strlen(text) : 0);
    return *this;
}

String &String::operator+=(const String &other) { return *this += other._text; }

String &String::operator+=(const char *text)
{
    if (text == nullptr || *text == '\0')
        return *this;
    const size_t mine = std::strlen(_text);
    const size_t theirs = std::strlen(text);
    // Both parts are copied before the old text is freed, so appending a String to itself works.
    // The extra byte copied from text is its terminator.
    char *joined = new char[mine + theirs + 1];
    std::memcpy(joined, _text, mine);
    std::memcpy(joined + mine, text, theirs + 1);
    FreeText(_text);
    _text = joined;
    return *this;
}

// The length is not stored, so each call walks the whole text.
int String::Length() const { return static_cast<int>(std::strlen(_text)); }

// An empty String counts as blank. The cast to unsigned char is needed because isspace is
// undefined for negative values other than EOF.
bool String::IsBlank() const
{
    for (const char *p = _text; *p != '\0'; ++p) {
        if (!std::isspace(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

// Removes one matching character at most and shortens the text inside its own allocation. The
// length test also keeps the shared EmptyText from being written.
void String::StripLast(char c)
{
    const size_t length = std::strlen(_text);
    if (length > 0 && _text[length - 1] == c)
        _text[length - 1] = '\0';
}

std::istream &String::ReadLine(std::istream &in, char delimiter)
{
    std::array<char, MaxLineLength + 1> line{};
    // When the delimiter does not turn up within MaxLineLength characters, getline keeps those
    // read so far and sets failbit, so the stream needs clearing before more can be read.
    in.getline(line.data(), line.size(), delimiter);
    size_t length = std::strlen(line.data());
    // Files with Windows line ends leave a carriage return before the delimiter; it is dropped so
    // that both kinds of file give the same text.
    if (length > 0 && line[length - 1] == '\r')
        line[--length] = '\0';
    Assign(line.data(), length);
    return in;
}

std::ostream &String::WriteLine(std::ostream &out, char end) const
{
    out << _text << end;
    return out;
}

// Takes one word delimited by white space. A word longer than MaxWordLength is split, its rest
// staying in the stream for the next read. When the read fails, s keeps its former text.
std::istream &operator>>(std::istream &in, String &s)
{
    std::string word;
    in >> std::setw(String::MaxWordLength) >> word;
    if (in)
        s.Assign(word.c_str(), word.size());
    return in;
}

std::ostream &operator<<(std::ostream &out, const String &s) { return out << s._text; }

// Orders by byte value, so upper-case letters sort before lower-case ones. Null equals the empty
// text, which the comparison operators in the header rely on when given a null pointer.
int Compare(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : ""); }

String Concat(const char *a, const char *b)
{
    String result(a);
    result += b;
    return result;
}

String operator+(const String &a, const String &b) { return Concat(a.Text(), b.Text()); }
String operator+(const String &a, const char *b) { return Concat(a.Text(), b); }
String operator+(const char *a, const String &b) { return Concat(a, b.Text()); }

const char *BreakLines(const char *text)
{
    static std::string broken; // the caller reads the result before the next call
    broken.clear();
    if (text == nullptr)
        return broken.c_str();
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p != '\\') {
            broken += *p;
            continue;
        }
        broken += "\r\n";
        // Looking one character ahead is valid because *p is not the terminator; at worst p[1] is.
        // Only one blank is skipped, so a second one stays at the start of the new line.
        if (p[1] == ' ')
            ++p;
    }
    return broken.c_str();
}

// Accepts a whole number with an optional minus sign and blanks around either part, so " - 12 "
// passes while "", "-", "+3" and "1.5" do not. The size is not checked: a digit run too long for
// an int passes as well.
bool IsNumber(const char *text)
{
    if (text == nullptr)
        return false;
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    const char *p = text;
    while (space(*p))
        ++p;
    if (*p == '-')
        ++p;
    while (space(*p))
        ++p;
    if (!digit(*p))
        return false;
    while (digit(*p))
        ++p;
    while (space(*p))
        ++p;
    return *p == '\0';
}

// Finds word where no letter or digit touches it, with case significant. For "art" in "cart art"
// the match at 1 fails because of the "c" before it, and the search resumes at 2 and succeeds at
// 5. An underscore counts as a boundary.
bool ContainsWord(const std::string &text, const std::string &word)
{
    if (word.empty() || word.size() > text.size())
        return false;
    const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at > 0 && alnum(text[at - 1]);
        const size_t end = at + word.size();
        const bool after = end < text.size() && alnum(text[end]);
        if (!before && !after)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- folders and files

const String DataFolder("Data");
const String ManualsFolder("Manuals");
const String MapsFolder("Maps");
const String OobsFolder("OOBs");
const String SavesFolder("Saves");
const String ScenariosFolder("Scenarios");

std::string _GameHomeDirectory;
std::string ProgramStemText;
String _title;
String _map_title;

// Indexed by side, 0 or 1. Callers may pass other side values such as -1, so check the range
// before indexing, as IsAISide does.
bool _isai[2] = {false, false};
bool _in_replay = false;
bool _in_pause = false;
int Global_Delay = 1024;
int Global_IsAI = 1024;
int Global_Delay_In_Replay = 1024;

bool _read_error = false;

// For MapsFolder and "a.map" the result is "Maps\a.map". An empty or null name is logged and gives
// an empty String, not the bare folder.
String GameFile(const String &folder, const char *name)
{
    XC_TRACE(TraceLevel);
    if (name == nullptr || name[0] == '\0') {
        logit(LogToEngineLog, false, LogDebug, 0, __FILE__, __LINE__, "GameFile",
              "in %s(), file is empty string", "GameFile");
        return String();
    }
    // A colon, a backslash or the folder's own text in the name marks it as already placed, and it
    // is returned unchanged.
    if (std::strchr(name, ':') != nullptr || std::strchr(name, '\\') != nullptr ||
        std::strstr(name, folder.Text()) != nullptr)
        return String(name);
    return folder + "\\" + name;
}

namespace
{

// Succeeds for anything stat can reach, so a directory counts as existing too.
bool PathExists(const std::string &path)
{
    struct stat st;
    return ::stat(RealPath(path).c_str(), &st) == 0;
}

} // namespace

bool FileExists(const char *name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    // The name as given wins; the home directory is tried only when that finds nothing.
    if (PathExists(name))
        return true;
    return PathExists(_GameHomeDirectory + "\\" + name);
}

// Returns the last component of the home directory: "C:\Games\Demo" gives "Demo". Without a
// separator the whole text is returned, and with a trailing one the result is empty.
String GameFolder()
{
    const size_t cut = _GameHomeDirectory.find_last_of("\\/");
    const std::string folder =
        cut == std::string::npos ? _GameHomeDirectory : _GameHomeDirectory.substr(cut + 1);
    XC_DETAIL("_GameHomeDirectory %s, gamefolder %s", _GameHomeDirectory.c_str(),
              folder.c_str());
    return String(folder);
}

void InitProgramName(const char *module_path)
{
    const std::string path = module_path ? module_path : "";
    const size_t cut = path.find_last_of("\\/");
    ProgramFileName = cut == std::string::npos ? path : path.substr(cut + 1);
    // Only the last dot ends the stem, so "play.v2.exe" gives "play.v2". A name without a dot is
    // its own stem.
    const size_t dot = ProgramFileName.rfind('.');
    ProgramStemText = dot == std::string::npos ? ProgramFileName : ProgramFileName.substr(0, dot);
}

// The pointer refers to ProgramStemText and may be invalid once InitProgramName runs again.
const char *ProgramStem() { return ProgramStemText.c_str(); }

// ---------------------------------------------------------------- pacing and hooks

namespace
{

// One mutex guards both hooks. It and the hooks are function-local statics, created at first use,
// so they can be used even while other globals are still being initialised.
std::mutex &HookMutex()
{
    static std::mutex mutex;
    return mutex;
}

PumpMessagesHook &PumpHook()
{
    static PumpMessagesHook hook;
    return hook;
}

ClockHook &Clock()
{
    static ClockHook hook;
    return hook;
}

const char *TrueFalse(bool value) { return value ? "true" : "false"; }

void DelayDetail(int side, int delay)
{
    const bool isai = side == 0 || side == 1 ? _isai[side] : false;
    XC_DETAIL("side %d, _isai %s, _in_replay %s, delay %d, Global_Delay %d, Global_IsAI %d, "
              "Global_Delay_In_Replay %d, _in_pause %s",
              side, TrueFalse(isai), TrueFalse(_in_replay), delay, Global_Delay, Global_IsAI,
              Global_Delay_In_Replay, TrueFalse(_in_pause));
}

bool IsAISide(int side) { return (side == 0 || side == 1) && _isai[side]; }

} // namespace

int MessageBoxX(const char *text, const char *caption, int type)
{
    XC_TRACE(TraceLevel);
    // The earlier value is put back afterwards, not simply false, so a pause already in force
    // outlasts the box.
    const bool saved = _pause_auto_scrollX;
    if (_scrolling_type == 1)
        _pause_auto_scrollX = true;
    XC_DETAIL("_pause_auto_scrollX %d", _pause_auto_scrollX ? 1 : 0);
    const int result = ShowMessageBox(text, caption, type);
    _pause_auto_scrollX = saved;
    XC_DETAIL("_pause_auto_scrollX %d", _pause_auto_scrollX ? 1 : 0);
    return result;
}

// Returns the delay in milliseconds that applies to side; apart from the pause loop it does not
// wait itself. A replay, or side -1, takes the replay value whatever the side settings say.
int Delay(int side)
{
    constexpr unsigned PausePoll = 512;
    // While paused, the call blocks here for every side not played by the AI. Pumping in slices
    // gives the installed hook a chance to run, and the flag is tested again after each slice.
    while (_in_pause && !IsAISide(side))
        PumpMessages(PausePoll);
    const int delay = _in_replay || side == -1 ? Global_Delay_In_Replay
                      : IsAISide(side)         ? Global_IsAI
                                               : Global_Delay;
    DelayDetail(side, delay);
    return delay;
}

void SetDelay(int side, int milliseconds)
{
    DelayDetail(side, milliseconds);
    // A replay takes precedence over the side: during one, even an AI side's value goes into
    // Global_Delay_In_Replay and leaves Global_IsAI alone.
    if (_in_replay)
        Global_Delay_In_Replay = milliseconds;
    else if (IsAISide(side))
        Global_IsAI = milliseconds;
    else
        Global_Delay = milliseconds;
    DelayDetail(side, milliseconds);
}

void SetPumpMessagesHook(PumpMessagesHook hook)
{
    const std::lock_guard<std::mutex> lock(HookMutex());
    PumpHook() = std::move(hook);
}

void SetClockHook(ClockHook hook)
{
    const std::lock_guard<std::mutex> lock(HookMutex());
    Clock() = std::move(hook);
}

// The steady clock counts from an arbitrary point, so only differences between two results mean
// anything.
std::uint64_t TickCount()
{
    ClockHook hook;
    {
        const std::lock_guard<std::mutex> lock(HookMutex());
        // The hook is copied under the lock and called after its release. The mutex is not
        // recursive, so a hook that set a hook or asked for the time would otherwise deadlock.
        hook = Clock();
    }
    if (hook)
        return hook();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void PumpMessages(unsigned milliseconds)
{
    PumpMessagesHook hook;
    {
        const std::lock_guard<std::mutex> lock(HookMutex());
        hook = PumpHook();
    }
    if (hook) {
        hook(milliseconds);
        return;
    }
    // No window: nothing to dispatch, so the wait sleeps rather than spins.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Tries once a second until the file can be opened. There is no time limit, and no messages are
// pumped while it waits.
void WaitForFile(const char *name)
{
    XC_TRACE(TraceLevel);
    while (true) {
        std::ifstream file(RealPath(name ? name : ""));
        if (file.is_open())
            return;
        BusyWait(1);
    }
}

// Sleeps the calling thread; zero and negative values return at once.
void BusyWait(int seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

// ---------------------------------------------------------------- random numbers

int TimeSeed()
{
    constexpr int MillisecondsPerSecond = 1000;
    constexpr int SeedShift = 16;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Only 1000 different seeds can result: 250 ms gives 16,384,000, and the largest, 999 << 16,
    // is 65,470,464 and fits an int. Generators seeded within the same millisecond produce the
    // same sequence.
    return static_cast<int>(ms % MillisecondsPerSecond) << SeedShift;
}

RandomSC::RandomSC(int seed)
    : _seed(seed)
{
}

// The seed is the character sum times factor: "AB" with 3 gives (65 + 66) * 3 = 393. The order of
// the characters does not matter, and a null or empty text gives 0.
RandomSC::RandomSC(const char *text, int factor)
    : _seed(0)
{
    // Sum of the characters as signed bytes, in wrapping arithmetic.
    std::uint32_t sum = 0;
    for (const char *p = text ? text : ""; *p != '\0'; ++p)
        sum += static_cast<std::uint32_t>(static_cast<signed char>(*p));
    _seed = static_cast<int>(sum * static_cast<std::uint32_t>(factor));
}

RandomSC::RandomSC()
    : _seed(TimeSeed())
{
}

long double RandomSC::Next()
{
    constexpr long double TwoTo31 = 2147483648.0L;
    // The largest draw is 2^31 - 1, so the quotient stays below 1.
    return static_cast<long double>(NextDraw()) / TwoTo31;
}

std::uint32_t RandomSC::NextDraw()
{
    constexpr std::uint32_t Multiplier = 1103515245u;
    constexpr std::uint32_t Increment = 12345u;
    constexpr std::uint32_t Low31 = 0x7fffffffu;
    // Unsigned arithmetic wraps as the generator requires, without signed overflow.
    const std::uint32_t next = static_cast<std::uint32_t>(_seed) * Multiplier + Increment;
    // All 32 bits are kept as the state although only the low 31 are returned. Seed() therefore
    // gives the current state, and passing it to SetSeed later resumes the sequence there. From
    // seed 1 the first draw is 1103527590.
    _seed = static_cast<int>(next);
    return next & Low31;
}

struct RandomMTW::Engine
{
    std::mt19937 _mt;
};

RandomMTW::RandomMTW(int seed)
    : _seed(seed)
    , _engine(new Engine)
{
    SetSeed(seed);
}

RandomMTW::RandomMTW()
    : RandomMTW(TimeSeed())
{
}

RandomMTW::~RandomMTW() { delete _engine; }

// Restarts the sequence from its beginning. Seed() keeps returning this value however many draws
// follow, unlike in RandomSC. Seeding through seed_seq gives a different sequence from passing the
// int to the engine directly, so changing it would alter every result for a given seed.
void RandomMTW::SetSeed(int seed)
{
    _seed = seed;
    std::seed_seq sequence{seed};
    _engine->_mt.seed(sequence);
}

long double RandomMTW::Next()
{
    constexpr long double TwoTo32 = 4294967296.0L;
    constexpr long double TwoTo64 = TwoTo32 * TwoTo32;
    // Each value uses two engine outputs, the low half first. The separate statements fix that
    // order; swapping them would change the sequence.
    const std::uint32_t low = _engine->_mt();
    const std::uint32_t high = _engine->_mt();
    const long double exact = (static_cast<long double>(low) + high * TwoTo32) / TwoTo64;
    // Rounding to 53 bits can reach 1.0; the generator promises a value below it.
    const double value = static_cast<double>(exact);
    // The replacement is the largest double below 1.
    return value < 1.0 ? value : std::nextafter(1.0, 0.0);
}

RandomChooser::RandomChooser(int seed)
    : _generator(new RandomSC(seed))
    , _count(1)
    , _owns(true)
{
}

// A generator passed in is borrowed: the caller keeps ownership and it must outlive the chooser.
// For null the chooser makes its own time-seeded RandomSC and deletes it in the destructor.
RandomChooser::RandomChooser(Random *generator)
    : _generator(generator)
    , _count(1)
    , _owns(generator == nullptr)
{
    if (_generator == nullptr)
        _generator = new RandomSC();
}

RandomChooser::RandomChooser()
    : RandomChooser(static_cast<Random *>(nullptr))
{
}

RandomChooser::~RandomChooser()
{
    if (_owns)
        delete _generator;
}

// The first offer has chance 1 and always wins, since draws stay below 1. With three offers the
// first survives with 1/2 * 2/3 = 1/3, the same as the others. A draw is spent even on the certain
// first offer, so dropping it would shift all later numbers of a shared generator.
bool RandomChooser::Offer()
{
    const long double chance = 1.0L / _count;
    const long double draw = _generator->Next();
    ++_count;
    return chance > draw;
}

// ---------------------------------------------------------------- text cipher

namespace
{
constexpr int FirstPrintable = 32;
constexpr int LastPrintable = 126;
constexpr int PrintableCount = 95;
// An underscore in the key shifts by this instead of its code, as e-mail files were written.
constexpr int UnderscoreShift = 96;
} // namespace

TextCipher::TextCipher()
    : _key_position(0)
    , _capacity(0)
    , _buffer(nullptr)
{
}

TextCipher::~TextCipher() { delete[] _buffer; }

void TextCipher::SetKey(const char *key)
{
    // A null key becomes the empty String, which switches the cipher off.
    _key = key;
    _key_position = 0;
}

// Steps through the key one shift at a time: the key "AB" gives 65, 66, 0, 65 and so on. The
// position carries over between Encode and Decode calls, so lines must be deciphered in the order
// they were enciphered, starting from a SetKey at the same point.
int TextCipher::NextShift()
{
    const signed char c = static_cast<signed char>(_key.Text()[_key_position]);
    if (c == '\0') {
        // The key's end gives one unshifted character, then the key starts over.
        _key_position = 0;
        return 0;
    }
    ++_key_position;
    // With 95 printable characters, a shift by the underscore's own code, 95, would wrap back to
    // the same character; 96 moves it on by one.
    return c == '_' ? UnderscoreShift : c;
}

const char *TextCipher::Encode(const char *text)
{
    if (text == nullptr || _key.IsEmpty())
        return text;
    const int length = static_cast<int>(std::strlen(text));
    // The buffer grows but never shrinks, and growing it invalidates the pointer returned earlier.
    if (_capacity < length + 1) {
        delete[] _buffer;
        _capacity = length + 1;
        _buffer = new char[_capacity];
    }
    for (int i = 0; i < length; ++i) {
        const int c = static_cast<signed char>(text[i]);
        // Bytes from 128 up are negative as signed char, so this one test passes them through
        // along with the control characters. Decode makes the same test, which keeps both sides at
        // the same key position.
        if (c < FirstPrintable) {
            _buffer[i] = text[i];
            continue;
        }
        // Sums past 126 wrap round to 32: "A" (65) shifted by 66 is 131, and (131 - 127) % 95 + 32
        // gives 36, "$".
        const int v = c + NextShift();
        _buffer[i] = static_cast<char>(
            v <= LastPrintable ? v : (v - LastPrintable - 1) % PrintableCount + FirstPrintable);
    }
    _buffer[length] = '\0';
    return _buffer;
}

char *TextCipher::Decode(char *buffer)
{
    if (buffer == nullptr || _key.IsEmpty())
        return buffer;
    for (char *p = buffer; *p != '\0'; ++p) {
        const int c = static_cast<signed char>(*p);
        if (c < FirstPrintable)
            continue;
        // The reverse wrap: "$" (36) less 66 is -30, and 126 - (31 + 30) % 95 gives 65, "A" again.
        const int v = c - NextShift();
        *p = static_cast<char>(v >= FirstPrintable
                                   ? v
                                   : LastPrintable - (FirstPrintable - 1 - v) % PrintableCount);
    }
    return buffer;
}
