/*
 * Holds the behaviour of a whole map: its hex grid, scale and labels, with the text format they
 * are stored in. Read parses into a scratch map through ReadFile and ReadSection, which accepts
 * plain grids, a window of another map file, or an encrypted body holding one of these. Grid text
 * depends on the shared MapScrambler, which KeyScrambler must seed from the map's size and title
 * before the first grid. Hexes are stored column by column, while files list them row by row.
 * Resize and Paste end by mirroring hexside features, so that neighbouring hexes agree.
 */
#include "src/Base/Map.h"

#include "common/addons/lib/Crypt.h"
#include "common/addons/lib/Logging.h"
#include "common/addons/lib/Scrambler.h"
#include "common/platform/FilePath.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>

namespace {
// The first word of every map file.
constexpr const char *FileTag = "ZRKMAP";
constexpr const char *GridsSection = "GRIDS";
constexpr const char *SubMapSection = "SUBMAP";
constexpr const char *EncryptedSection = "ENCRYPTED";

// Terrain letters of the ground grid, indexed by terrain type.
constexpr std::array<char, TerrainTypeCount> TerrainLetters = {'x', ' ', 'w', 'f', 'o',
                                                               's', 't', 'd', 'r'};
constexpr char BlockedLetter = 'x';
constexpr int DigitLevels = 10;
// Letters after the digits count on from ten: 'a' is 10.
constexpr int LetterLevelOffset = 'a' - DigitLevels;
constexpr int FeatureCharOffset = 32;
// 'z' is 122 and the letter offset is 87, which makes 35 the highest level one character can hold.
constexpr int MaxGridLevel = 'z' - LetterLevelOffset;
// The delete character, code 127, is the last one a feature grid holds.
constexpr int MaxFeatureValue = 127 - FeatureCharOffset;
// Layers 0 to 7, trail to stone, are listed by both hexes of a side and get mirrored; embankment
// and cut, 8 and 9, do not.
constexpr int TwoSidedLayers = LayerStone + 1;
// Layers from the streams upwards lose their outer sides at a cut map edge, while trails, roads,
// pikes and rails keep theirs.
constexpr int FirstEdgeLayer = LayerStream;
// The ten low bits, 1023: one for each feature layer a file can announce.
constexpr int AllLayersMask = (1 << FeatureLayerCount) - 1;

// Bounds that keep the elevation arithmetic of a read map far from overflow.
constexpr int MaxBaseElevation = 100000;
constexpr int MaxContourInterval = 10000;
constexpr int NormalisedLevels = 26;
constexpr int ScaledLevels = 128;

// An encrypted map is at most this many bytes of ciphertext, written as hex lines.
constexpr long MaxCipherBytes = 32L * 1024 * 1024;
// Two digits make a byte, so a full line carries 32 bytes.
constexpr int HexDigitsPerLine = 64;

// Always returns false, so a failed check can log its reason and leave in one return statement.
bool DataError(const char *reason)
{
    _read_error = true;
    XC_LOG(LogToEngineLog, false, LogWarning, 1000, "in %s(), map data error: %s", "Map::Read",
           reason);
    return false;
}

bool WriteError(const char *reason)
{
    XC_LOG(LogToEngineLog, false, LogError, 1000, "in %s(), cannot write the map: %s", "Map::Write",
           reason);
    return false;
}

// The position in the letter table is the terrain type: 's' stands at index 5, which is marsh. An
// unknown letter becomes blocked terrain and does not fail the read.
int LetterToTerrain(char c)
{
    for (int t = 0; t < TerrainTypeCount; ++t) {
        if (TerrainLetters[t] == c) return t;
    }
    return TerrainBlocked;
}

char TerrainToLetter(int terrain)
{
    return terrain >= 0 && terrain < TerrainTypeCount ? TerrainLetters[terrain] : BlockedLetter;
}

bool IsTerrainLetter(char c)
{
    return std::find(TerrainLetters.begin(), TerrainLetters.end(), c) != TerrainLetters.end();
}

// Reads one grid character; a line end inside a row is a short row and fails the stream. The
// character is taken from the stream's buffer directly, as `get` takes it but without setting up
// a sentry for each of the several hundred thousand characters of a large map.
bool GetGridChar(std::istream &in, bool scrambled, char &c)
{
    if (!in) return false;
    const std::istream::int_type got = in.rdbuf()->sbumpc();
    if (std::istream::traits_type::eq_int_type(got, std::istream::traits_type::eof())) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    c = std::istream::traits_type::to_char_type(got);
    // Line ends are written unscrambled, so the test has to look at the raw character, before it
    // is decoded.
    if (c == '\n' || c == '\r') {
        in.setstate(std::ios::failbit);
        return false;
    }
    if (scrambled) c = MapScrambler.EncodeChar(c);
    return true;
}

// The characters of one grid row, as GetGridChar takes them one by one: into `row`, which holds
// the width; false at a line end inside the row or the end of the input, with the stream failed
// and `taken` counting the characters before it, which are unscrambled all the same. The row is
// unscrambled in one pass once its characters are taken.
bool GetGridRow(std::istream &in, bool scrambled, std::vector<char> &row, int &taken)
{
    taken = 0;
    if (!in) return false;
    std::streambuf *buffer = in.rdbuf();
    const int width = static_cast<int>(row.size());
    bool whole = true;
    for (; taken < width; ++taken) {
        const std::istream::int_type got = buffer->sbumpc();
        if (std::istream::traits_type::eq_int_type(got, std::istream::traits_type::eof())) {
            in.setstate(std::ios::eofbit | std::ios::failbit);
            whole = false;
            break;
        }
        const char c = std::istream::traits_type::to_char_type(got);
        if (c == '\n' || c == '\r') {
            in.setstate(std::ios::failbit);
            whole = false;
            break;
        }
        row[static_cast<size_t>(taken)] = c;
    }
    if (scrambled) MapScrambler.EncodeChars(row.data(), static_cast<size_t>(taken));
    return whole;
}

// Every hex of a grid in file order, rows top to bottom, through `read` (x, y, character).
template <class F>
bool ReadGrid(std::istream &in, int width, int height, bool scrambled, F read)
{
    // One buffer serves all rows, and its size tells GetGridRow how many characters to take.
    std::vector<char> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        int taken = 0;
        const bool whole = GetGridRow(in, scrambled, row, taken);
        // The characters ahead of a premature line end are still delivered, so a failed read
        // leaves the grid partly filled.
        for (int x = 0; x < taken; ++x)
            read(x, y, row[static_cast<size_t>(x)]);
        if (!whole) return false;
        // Drops whatever follows the last column, such as the carriage return of a two-character
        // line end, so that the next row starts at its first character.
        SkipLine(in);
    }
    return true;
}

template <class F>
bool WriteGrid(std::ostream &out, int width, int height, F letter)
{
    for (int y = 0; y < height; ++y) {
        // Writing and reading use the same encode operation, so both must have keyed MapScrambler
        // from the same seed. The line end goes out as it is, because the readers look for it
        // before decoding.
        for (int x = 0; x < width; ++x)
            out.put(MapScrambler.EncodeChar(letter(x, y)));
        out.put('\n');
    }
    return static_cast<bool>(out);
}

// A size of 0 or less becomes 1, so the grid has at least hex (0, 0), which Clear relies on.
int ClampSize(int size)
{
    return std::clamp(size, 1, Map::MaxMapSize);
}

std::string ToHex(const CryptBytes &bytes)
{
    static constexpr const char *Digits = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += Digits[b >> 4];
        text += Digits[b & 0xf];
    }
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + DigitLevels;
    if (c >= 'A' && c <= 'F') return c - 'A' + DigitLevels;
    return -1;
}

// count bytes of hex digits, white space between them allowed.
bool ReadHexBytes(std::istream &in, size_t count, CryptBytes &bytes)
{
    bytes.clear();
    bytes.reserve(count);
    // Holds the first digit of a pair, or -1 between pairs. For "4f" it keeps 4 until the f
    // arrives, and 4 << 4 | 15 gives the byte 79.
    int high = -1;
    char c = 0;
    // The size is tested before another character is taken, so reading stops right behind the last
    // digit and leaves the rest to the caller.
    while (bytes.size() < count && in.get(c)) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        const int value = HexValue(c);
        if (value < 0) return false;
        if (high < 0) {
            high = value;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
        high = -1;
    }
    // Input that ends early, even between the two digits of a byte, leaves fewer than count bytes
    // and fails here.
    return bytes.size() == count;
}

bool HexWord(const String &word, size_t count, CryptBytes &bytes)
{
    std::istringstream in(word.Str());
    // ReadHexBytes stops after count bytes and would not notice a longer word, so the length is
    // compared as well.
    return word.Length() == static_cast<int>(2 * count) && ReadHexBytes(in, count, bytes);
}

bool StartsWithMapsFolder(const String &path)
{
    const std::string text = path.Str();
    const std::string folder = MapsFolder.Str();
    // A separator must follow the folder name; a longer folder name that only begins with the same
    // letters does not match.
    if (text.size() <= folder.size() || (text[folder.size()] != '\\' && text[folder.size()] != '/'))
        return false;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(folder[i])))
            return false;
    }
    return true;
}

bool HasLineBreak(const String &text)
{
    return std::strpbrk(text.Text(), "\r\n") != nullptr;
}
} // namespace

// The values that stand ahead of the section word. They are kept apart from the map until the
// section is read, because a sub-map's file brings a header of its own and fills the same map.
struct Map::Header
{
    int _version = 0;
    String _title;
    int _shading_mode = 0;
    int _compass_orientation = 0;
};

std::istream &SkipLine(std::istream &in)
{
    // The largest possible count means no limit to the stream. The line end itself is consumed
    // too.
    return in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

// ---------------------------------------------------------------- construction

Map::Map(int width, int height)
    : _version(CurrentVersion)
    , _width(ClampSize(width))
    , _height(ClampSize(height))
    , _grid(static_cast<size_t>(_width) * _height)
    , _base_elevation(0)
    , _contour_interval(DefaultContourInterval)
    , _half_contours(0)
    , _spare(0)
    , _shading_mode(0)
    , _compass_orientation(0)
{
    XC_TRACE(TraceMain);
}

Map::Map(const Map &other) = default;
Map::Map(Map &&other) = default;
Map &Map::operator=(const Map &other) = default;
Map &Map::operator=(Map &&other) = default;
Map::~Map() = default;

void Map::Clear()
{
    XC_TRACE(TraceLevel);
    Resize(1, 1);
    _base_elevation = 0;
    _contour_interval = DefaultContourInterval;
    _spare = 0;
    _half_contours = 0;
    _shading_mode = 0;
    _compass_orientation = 0;
    _title = String();
    // Resize keeps what hex (0, 0) held, so that hex has to be reset separately.
    At(0, 0) = Hex();
}

// ---------------------------------------------------------------- queries

int Map::Elevation(int x, int y) const
{
    // Level 3 with interval 20 and base 400 gives 460.
    return ElevationLevel(x, y) * _contour_interval + _base_elevation;
}

bool Map::IsTownOrForest(int x, int y) const
{
    const int terrain = Terrain(x, y);
    return terrain == TerrainTown || terrain == TerrainForest;
}

bool Map::IsInsideTownOrForest(int x, int y) const
{
    if (!IsTownOrForest(x, y)) return false;
    // Town and forest count alike, so a town ringed by forest is inside. A side without a
    // neighbour is passed over, which lets a hex at the map edge qualify.
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord next;
        if (Neighbour(d, x, y, next) && !IsTownOrForest(next._x, next._y)) return false;
    }
    return true;
}

// Both bounds are inclusive: column 1 with range 3 on a map 10 wide gives 0 to 4. A centre farther
// off the map than r gives a maximum below the minimum, so a loop from one to the other does
// nothing.
void Map::ClampRange(int x, int y, int r, int &min_x, int &max_x, int &min_y, int &max_y) const
{
    min_x = std::max(x - r, 0);
    max_x = std::min(x + r, _width - 1);
    min_y = std::max(y - r, 0);
    max_y = std::min(y + r, _height - 1);
}

String Map::HexText(int x, int y) const
{
    return At(x, y).Description(_base_elevation, _contour_interval) + AtHexText(x, y);
}

// Covers the size, the key text, the terrain types and the feature values. Text characters are
// added as signed char, so a code above 127 counts the same whether plain char is signed or not.
// Any change to what is summed makes files carrying the present sum fail in ReadGrids.
int Map::Checksum(const String &text) const
{
    // Wrapping unsigned sum: the value only has to match between writer and reader.
    unsigned sum = static_cast<unsigned>(_width) + static_cast<unsigned>(_height);
    for (const char *p = text.Text(); *p != '\0'; ++p)
        sum += static_cast<unsigned>(static_cast<signed char>(*p));
    for (const Hex &hex : _grid) {
        sum += static_cast<unsigned>(hex.Terrain());
        for (int k = 0; k < FeatureLayerCount; ++k)
            sum += static_cast<unsigned>(hex.Feature(k).Value());
    }
    return static_cast<int>(sum);
}

// Takes the values as they are; ReadGrids checks their ranges before calling it.
void Map::SetElevationScale(int base, int interval, int half_contours)
{
    _base_elevation = base;
    _contour_interval = interval;
    _half_contours = half_contours;
}

void Map::SetDisplay(int shading_mode, int compass_orientation)
{
    _shading_mode = shading_mode;
    _compass_orientation = compass_orientation;
}

// ---------------------------------------------------------------- text grids

bool Map::GroundRead(std::istream &in)
{
    XC_TRACE(TraceMain);
    // Version 1 files hold plain letters and later ones scrambled letters, so _version must be set
    // before any grid is read.
    return ReadGrid(in, _width, _height, _version > 1,
                    [this](int x, int y, char c) { At(x, y).SetTerrain(LetterToTerrain(c)); });
}

bool Map::GroundWrite(std::ostream &out) const
{
    XC_TRACE(TraceMain);
    return WriteGrid(out, _width, _height,
                     [this](int x, int y) { return TerrainToLetter(Terrain(x, y)); });
}

bool Map::ElevationRead(std::istream &in)
{
    XC_TRACE(TraceMain);
    return ReadGrid(in, _width, _height, _version > 1, [this](int x, int y, char c) {
        // A digit stands for itself, and letters continue from there: 'c' is code 99, and 99 - 87
        // gives level 12.
        At(x, y).SetElevationLevel(c >= '0' && c <= '9' ? c - '0' : c - LetterLevelOffset);
    });
}

bool Map::ElevationWrite(std::ostream &out) const
{
    XC_TRACE(TraceMain);
    return WriteGrid(out, _width, _height, [this](int x, int y) {
        // The level must lie between 0 and 35, which WriteGrids checks beforehand. Level 12
        // becomes 87 + 12 = 99, the letter 'c'.
        const int level = ElevationLevel(x, y);
        return static_cast<char>(level < DigitLevels ? '0' + level : LetterLevelOffset + level);
    });
}

bool Map::FeatureLayerRead(std::istream &in, int k)
{
    XC_TRACE(TraceMain);
    return ReadGrid(in, _width, _height, _version > 1, [this, k](int x, int y, char c) {
        // The character ')' has code 41 and gives 9, the sides Up and Down. The signed cast makes
        // codes above 127 negative, so they are reported and stored as an empty set, just like
        // codes below the blank.
        int value = static_cast<signed char>(c) - FeatureCharOffset;
        if (value < 0) {
            std::cout << "Hex(" << x << "," << y << ") Side: " << SideFeatureName(k)
                      << " Invalid DirectionSet value: " << value << '\n';
            value = 0;
        }
        At(x, y).StoreFeature(k, DirectionSet(value));
    });
}

bool Map::FeatureLayerWrite(std::ostream &out, int k) const
{
    XC_TRACE(TraceMain);
    return WriteGrid(out, _width, _height, [this, k](int x, int y) {
        // Relies on WriteGrids having limited each value to 0 to 95; a larger one would not fit
        // the character range.
        return static_cast<char>(SideFeature(x, y, k).Value() + FeatureCharOffset);
    });
}

bool Map::IsFeatureLayerEmpty(int k) const
{
    return std::all_of(_grid.begin(), _grid.end(),
                       [k](const Hex &hex) { return hex.Feature(k).IsEmpty(); });
}

// Returns true when the next lines are not a terrain grid: one character that is no terrain
// letter, or one row shorter than width, is enough. With scrambled set, it decodes with whatever
// key MapScrambler holds at the time, so the caller has to key it first. The characters examined
// are consumed, and a short row leaves the stream failed.
bool Map::MapGibberish(std::istream &in, int width, int lines, bool scrambled)
{
    XC_TRACE(TraceLevel);
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) {
            char c = 0;
            if (!GetGridChar(in, scrambled, c) || !IsTerrainLetter(c)) return true;
        }
        SkipLine(in);
    }
    return false;
}

// The seed is the width, the height and the codes of the key's characters added up: a 10 by 20 map
// with the key "AB" gives 30 + 65 + 66 = 161. No member changes, hence const, but the shared
// MapScrambler gets a new key. A map's grids must therefore be handled before another map is
// keyed.
void Map::KeyScrambler(const String &key) const
{
    unsigned seed = static_cast<unsigned>(_width) + static_cast<unsigned>(_height);
    for (const char *p = key.Text(); *p != '\0'; ++p)
        seed += static_cast<unsigned>(static_cast<signed char>(*p));
    RandomSC generator(static_cast<int>(seed));
    MapScrambler.Key(generator);
}

String Map::KeyString(const String &title)
{
    // A blank title is logged but not refused. Reading and writing both come through here, so they
    // agree on the key in this case too.
    if (title.IsBlank()) {
        XC_LOG(LogToEngineLog, false, LogWarning, 1000, "in %s(), unable to determine keystring",
               "Map::KeyString");
        return String();
    }
    return title;
}

// ---------------------------------------------------------------- map file

bool Map::Read(std::istream &in, const String &password)
{
    XC_TRACE(TraceMain);
    // Everything is parsed into a scratch map and moved over only on success, so a failed read
    // leaves this map as it was.
    Map read;
    if (!read.ReadFile(in, password, 0)) return false;
    *this = std::move(read);
    return true;
}

// Reads one whole file into this map, which may be left half changed on failure. depth is 0 for
// the file the caller opened and grows by one with each sub-map reference followed.
bool Map::ReadFile(std::istream &in, const String &password, int depth)
{
    String tag;
    if (!(in >> tag) || tag != FileTag) return DataError("not a map file");
    Header header;
    if (!(in >> header._version) || header._version < 1 || header._version > CurrentVersion)
        return DataError("unknown map format version");
    // Ends the version line; otherwise the title would be read from its empty remainder.
    SkipLine(in);
    if (!header._title.ReadLine(in)) return DataError("no title line");
    ReadEnum(in, header._shading_mode);
    ReadEnum(in, header._compass_orientation);
    if (!in || header._shading_mode < 0 || header._shading_mode >= ShadingModeCount ||
        header._compass_orientation < 0 || header._compass_orientation >= CompassOrientationCount)
        return DataError("bad shading mode or compass orientation");
    return ReadSection(in, header, password, depth, true);
}

// Dispatches on the section word. ReadFile allows an encrypted section, while ReadEncrypted passes
// false for the text it has decrypted, so an encrypted body cannot directly contain another one.
bool Map::ReadSection(std::istream &in, const Header &header, const String &password, int depth,
                      bool allow_encrypted)
{
    String section;
    if (!(in >> section)) return DataError("no grids or sub-map reference");
    bool done = false;
    if (section == GridsSection)
        done = ReadGrids(in, header);
    else if (section == SubMapSection)
        done = ReadSub(in, password, depth + 1);
    else if (section == EncryptedSection && allow_encrypted)
        return ReadEncrypted(in, header, password, depth);
    else
        return DataError("unknown section");
    // The encrypted case has returned already: its inner call made the end check and took over the
    // header, and ReadEncrypted looked for text behind the ciphertext.
    if (!done) return false;
    // Labels run to the end of the file: anything else left there is damage.
    in.clear();
    in >> std::ws;
    // This works only on the cleared stream: on a failed one, peek reports the end of the file
    // whatever text is left.
    if (in.peek() != std::char_traits<char>::eof()) return DataError("unreadable place label");
    // The header is taken over last. A sub-map has just set these members from its own file, and
    // the values of the file that refers to it must replace them.
    _version = header._version;
    _title = header._title;
    _shading_mode = header._shading_mode;
    _compass_orientation = header._compass_orientation;
    return true;
}

bool Map::ReadGrids(std::istream &in, const Header &header)
{
    int width = 0;
    int height = 0;
    int base = 0;
    int interval = 0;
    int half = 0;
    int spare = 0;
    int layers = 0;
    int checksum = 0;
    in >> width >> height >> base >> interval;
    ReadEnum(in, half);
    in >> spare >> layers;
    // Version 1 has no checksum field, so reading one there would swallow the start of the grids.
    if (header._version > 1) in >> checksum;
    if (!in) return DataError("unreadable size and scale line");
    // The size is checked before the grid is allocated, so a damaged number cannot ask for a huge
    // block of memory.
    if (width < 1 || width > MaxMapSize || height < 1 || height > MaxMapSize)
        return DataError("map size out of range");
    if (base < -MaxBaseElevation || base > MaxBaseElevation || interval < 0 ||
        interval > MaxContourInterval || half < 0 || half > 1 || layers < 0 ||
        layers > AllLayersMask)
        return DataError("elevation scale or layer list out of range");
    SkipLine(in);

    // These members go in before the grids are read, because the grid readers use the version and
    // the size, and the scrambler's seed is built from the size.
    _version = header._version;
    _width = width;
    _height = height;
    // All hexes start afresh, so a layer the file does not list stays empty.
    _grid.assign(static_cast<size_t>(width) * height, Hex());
    SetElevationScale(base, interval, half);
    _spare = spare;
    const String key = KeyString(header._title);
    KeyScrambler(key);
    if (!GroundRead(in) || !ElevationRead(in)) return DataError("short terrain or elevation grid");
    // The bits of layers say which feature grids follow, in rising order. 18 is 2 + 16, so a road
    // grid comes first and then a stream grid.
    for (int k = 0; k < FeatureLayerCount; ++k) {
        if ((layers & (1 << k)) != 0 && !FeatureLayerRead(in, k))
            return DataError("short feature grid");
    }
    // The key text is part of the sum, so an altered title line can fail this check as well as an
    // altered grid.
    if (header._version > 1 && Checksum(key) != checksum)
        return DataError("checksum does not match the grids");
    ReadLabels(in, _labels);
    return true;
}

bool Map::ReadEncrypted(std::istream &in, const Header &header, const String &password, int depth)
{
    String salt_text;
    String iv_text;
    long count = 0;
    CryptBytes salt;
    CryptBytes iv;
    if (!(in >> salt_text >> iv_text >> count) || !HexWord(salt_text, CryptSaltLength, salt) ||
        !HexWord(iv_text, CryptBlockLength, iv))
        return DataError("unreadable encryption header");
    // The count is checked before memory is reserved for it. It must be a whole number of cipher
    // blocks, and the lower bound also turns away zero and negative counts.
    if (count < static_cast<long>(CryptBlockLength) || count > MaxCipherBytes ||
        count % static_cast<long>(CryptBlockLength) != 0)
        return DataError("encrypted length out of range");
    CryptBytes ciphertext;
    if (!ReadHexBytes(in, static_cast<size_t>(count), ciphertext))
        return DataError("short or damaged ciphertext");
    in >> std::ws;
    if (in.peek() != std::char_traits<char>::eof()) return DataError("text after the ciphertext");
    if (password.IsEmpty()) return DataError("the map is encrypted and no key was given");
    CryptBytes plain;
    const auto *key = reinterpret_cast<const std::uint8_t *>(password.Text());
    // Every status other than CryptOk ends here, so a wrong key and a damaged file share one
    // message.
    if (DecryptWithPassword(key, static_cast<size_t>(password.Length()), salt, iv, ciphertext,
                            plain) != CryptOk)
        return DataError("wrong key or damaged encrypted map");
    std::istringstream body(std::string(plain.begin(), plain.end()));
    std::fill(plain.begin(), plain.end(), 0);
    // The decrypted text is laid out like a plain file's section, so the same parser takes it. The
    // header read outside goes along, as its title keys the scrambler.
    return ReadSection(body, header, password, depth, false);
}

bool Map::Write(std::ostream &out, const String &password) const
{
    XC_TRACE(TraceMain);
    // The title chosen here is both written out and passed to WriteGrids for the key. The reader
    // knows only the written line, so the two must be the same text.
    const String title = _title.IsBlank() ? _map_title : _title;
    if (HasLineBreak(title)) return WriteError("title with a line break");
    // These lines stay readable in an encrypted map, since the reader needs them before it reaches
    // the section word. They go out before the grids are checked, so a false return can leave an
    // incomplete file.
    out << FileTag << ' ' << CurrentVersion << '\n'
        << title << '\n'
        << _shading_mode << ' ' << _compass_orientation << '\n';
    if (password.IsEmpty()) return WriteGrids(out, title);

    // The section is built in memory first, because the encryption call takes the whole text at
    // once.
    std::ostringstream body;
    if (!WriteGrids(body, title)) return false;
    const std::string text = body.str();
    const CryptBytes plain(text.begin(), text.end());
    CryptBytes salt;
    CryptBytes iv;
    CryptBytes ciphertext;
    const auto *key = reinterpret_cast<const std::uint8_t *>(password.Text());
    // The call fills in salt and iv, which are written ahead of the ciphertext because decryption
    // needs them again.
    const int status = EncryptWithPassword(key, static_cast<size_t>(password.Length()), plain, salt,
                                           iv, ciphertext);
    if (status != CryptOk) {
        XC_LOG(LogToEngineLog, false, LogError, 1000, "in %s(), map encryption failed, status %d",
               "Map::Write", status);
        return false;
    }
    out << EncryptedSection << '\n'
        << ToHex(salt) << '\n'
        << ToHex(iv) << '\n'
        << ciphertext.size() << '\n';
    const std::string hex = ToHex(ciphertext);
    for (size_t i = 0; i < hex.size(); i += HexDigitsPerLine)
        out << hex.substr(i, HexDigitsPerLine) << '\n';
    return static_cast<bool>(out);
}

// Checks all hexes and labels before writing anything, then puts out the scale line, the grids and
// the labels in the order ReadGrids takes them. An unchecked value would become a character that
// reads back as something else.
bool Map::WriteGrids(std::ostream &out, const String &title) const
{
    // The grids hold one character per hex: levels 0 to 35 and feature values up to 95 only.
    for (const Hex &hex : _grid) {
        if (hex.ElevationLevel() < 0 || hex.ElevationLevel() > MaxGridLevel)
            return WriteError("elevation level the grid cannot hold");
        for (int k = 0; k < FeatureLayerCount; ++k) {
            if (hex.Feature(k).Value() < 0 || hex.Feature(k).Value() > MaxFeatureValue)
                return WriteError("feature value the grid cannot hold");
        }
    }
    if (_labels.Count() > 0) {
        for (const ListNode<MapLabel> *node = _labels.Head(); node != nullptr; node = node->_next)
            if (HasLineBreak(node->_value._text)) return WriteError("label with a line break");
    }
    int layers = 0;
    for (int k = 0; k < FeatureLayerCount; ++k) {
        // An empty layer is neither announced nor written.
        if (!IsFeatureLayerEmpty(k)) layers |= 1 << k;
    }
    const String key = KeyString(title);
    out << GridsSection << '\n'
        << _width << ' ' << _height << ' ' << _base_elevation << ' ' << _contour_interval << ' '
        << _half_contours << ' ' << _spare << ' ' << layers << ' ' << Checksum(key) << '\n';
    // The scrambler gets the same key text as the checksum; the reader derives both from the title
    // line.
    KeyScrambler(key);
    if (!GroundWrite(out) || !ElevationWrite(out)) return false;
    for (int k = 0; k < FeatureLayerCount; ++k) {
        if ((layers & (1 << k)) != 0 && !FeatureLayerWrite(out, k)) return false;
    }
    WriteLabels(out, _labels);
    return static_cast<bool>(out);
}

// ---------------------------------------------------------------- reshaping

void Map::Resize(int width, int height)
{
    XC_TRACE(TraceLevel);
    // ResizeGrid sets the new size that CropLabels compares with. Mirroring comes last, so it
    // works on the hexes that remain.
    ResizeGrid(width, height);
    CropLabels();
    MirrorAllFeatures();
}

void Map::Shift(int dx, int dy)
{
    XC_TRACE(TraceLevel);
    // Whole column pairs only, so every hex keeps the parity of its column.
    if (dx % 2 != 0) dx += dx > 0 ? 1 : -1;
    // dx is even by now, an odd step having been rounded away from zero: 3 moves by 4 and -3 by
    // -4. The labels get the same rounded step and stay with their hexes.
    ShiftGrid(dx, dy);
    ShiftLabels(dx, dy);
}

void Map::ResizeGrid(int width, int height)
{
    width = ClampSize(width);
    height = ClampSize(height);
    // A hex lies at x * height + y, so a new height changes the positions: hex (2, 3) is at 23
    // with height 10 and at 27 with height 12. That is why the copy goes hex by hex. Places
    // without an old hex stay clear ground at level 0.
    std::vector<Hex> grid(static_cast<size_t>(width) * height);
    const int old_width = _width;
    const int old_height = _height;
    for (int x = 0; x < std::min(width, old_width); ++x) {
        for (int y = 0; y < std::min(height, old_height); ++y)
            grid[static_cast<size_t>(x) * height + y] = At(x, y);
    }
    _grid.swap(grid);
    // The size may change only after the copy, which still looks up hexes in the old grid. The
    // edge clearing below needs the new size.
    _width = width;
    _height = height;
    // Only an edge that moved inwards has cut hexes off from their neighbours.
    if (width < old_width) ClearColumnEdge(width - 1, height);
    if (height < old_height) ClearRowEdge(height - 1, width);
}

void Map::ShiftGrid(int dx, int dy)
{
    // A second grid lets hexes move either way without overwriting ones still to be moved. Places
    // that nothing moves into become clear ground at level 0.
    std::vector<Hex> grid(_grid.size());
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            if (IsOnMap(x + dx, y + dy))
                grid[static_cast<size_t>(x + dx) * _height + y + dy] = At(x, y);
        }
    }
    _grid.swap(grid);
    // Clears the edge over which hexes were pushed out: a shift to the left takes the left sides
    // of column 0.
    if (dx < 0)
        ClearColumnEdge(0, _height);
    else if (dx > 0)
        ClearColumnEdge(_width - 1, _height);
    if (dy < 0)
        ClearRowEdge(0, _width);
    else if (dy > 0)
        ClearRowEdge(_height - 1, _width);
}

void Map::CropLabels()
{
    ListIterator<MapLabel> labels(_labels);
    while (ListNode<MapLabel> *node = labels.Next()) {
        const LabelCoor &at = node->_value._position;
        // Resizing keeps the top left corner in place, so only the right and bottom limits can cut
        // a label off.
        if (at._x >= _width || at._y >= _height) _labels.Remove(node);
    }
}

void Map::ShiftLabels(int dx, int dy)
{
    ListIterator<MapLabel> labels(_labels);
    while (ListNode<MapLabel> *node = labels.Next()) {
        LabelCoor &at = node->_value._position;
        at._x += dx;
        at._y += dy;
        // A shift can push labels over any of the four edges: x = 1.5 moved by -2 becomes -0.5,
        // and the label is removed.
        if (at._x < 0 || at._x >= _width || at._y < 0 || at._y >= _height) _labels.Remove(node);
    }
}

void Map::ClearColumnEdge(int x, int rows)
{
    for (int y = 0; y < rows; ++y) {
        if (x == 0)
            ClearEdgeFeatures(x, y, DirectionUpLeft, DirectionDownLeft, DirectionNone);
        else
            ClearEdgeFeatures(x, y, DirectionUpRight, DirectionDownRight, DirectionNone);
    }
}

// Odd columns sit half a hex higher. In the top row their three upper sides therefore face off the
// map, while even columns lose only Up. In the bottom row it is the even columns that lose three
// sides.
void Map::ClearRowEdge(int y, int columns)
{
    for (int x = 0; x < columns; ++x) {
        const bool even = x % 2 == 0;
        if (y == 0 && !even)
            ClearEdgeFeatures(x, y, DirectionUpLeft, DirectionUp, DirectionUpRight);
        else if (y == 0)
            ClearEdgeFeatures(x, y, DirectionUp, DirectionNone, DirectionNone);
        else if (even)
            ClearEdgeFeatures(x, y, DirectionDownLeft, DirectionDown, DirectionDownRight);
        else
            ClearEdgeFeatures(x, y, DirectionDown, DirectionNone, DirectionNone);
    }
}

void Map::ClearEdgeFeatures(int x, int y, DirectionSet d1, DirectionSet d2, DirectionSet d3)
{
    DirectionSet sides = d1;
    // None fills the places a caller does not need and must be skipped, or its bit 64 would join
    // the set.
    if (d2.IsValid()) sides.Add(d2);
    if (d3.IsValid()) sides.Add(d3);
    Hex &hex = At(x, y);
    for (int k = FirstEdgeLayer; k < FeatureLayerCount; ++k)
        hex.ClearFeature(sides, k);
}

// Copies features from this hex to its neighbour across side d, not the other way. What only the
// neighbour lists is carried over when that hex is visited in its turn.
void Map::MirrorFeatures(int x, int y, DirectionSet d)
{
    HexCoord next;
    if (!Neighbour(d, x, y, next)) return;
    const DirectionSet opposite = d.Opposite();
    for (int k = 0; k < TwoSidedLayers; ++k) {
        if (!At(x, y).Feature(k).Contains(d)) continue;
        Hex &other = At(next._x, next._y);
        // SetFeature also removes a rival of the same group: if this hex has a road on the side
        // and the neighbour a rail, the neighbour ends up with the road.
        if (!other.Feature(k).Contains(opposite)) other.SetFeature(opposite, k);
    }
}

// When two hexes give different features of one group for their common side, the hex visited first
// prevails: the one in the lower column or, within a column, the one in the upper row.
void Map::MirrorAllFeatures()
{
    XC_TRACE(TraceLevel);
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            for (DirectionSet d(DirectionUp); d.IsValid(); d.Next())
                MirrorFeatures(x, y, d);
        }
    }
}

void Map::SetFeatureMirrored(int x, int y, DirectionSet d, int k)
{
    // The group rule is applied in both hexes, so a rival feature disappears from both sides of
    // the edge. A side without a neighbour, and embankments and cuts, change only the hex given.
    At(x, y).SetFeature(d, k);
    HexCoord next;
    if (!IsOneSidedFeature(k) && Neighbour(d, x, y, next))
        At(next._x, next._y).SetFeature(d.Opposite(), k);
}

void Map::ClearFeatureMirrored(int x, int y, DirectionSet d, int k)
{
    // Clears layer k alone, in the neighbour as well where the layer is two-sided. Left uncleared
    // there, the feature would come back with the next MirrorAllFeatures.
    At(x, y).ClearFeature(d, k);
    HexCoord next;
    if (!IsOneSidedFeature(k) && Neighbour(d, x, y, next))
        At(next._x, next._y).ClearFeature(d.Opposite(), k);
}

void Map::Paste(const Map &other, int dx, int dy)
{
    XC_TRACE(TraceLevel);
    if (&other == this) {
        // Labels inserted while walking the same list would be met again.
        const Map copy(other);
        // The grid needs the copy as well: with dx = 2, column 2 would be overwritten before it
        // was copied to column 4.
        Paste(copy, dx, dy);
        return;
    }
    for (int x = 0; x < other._width; ++x) {
        for (int y = 0; y < other._height; ++y) {
            // A hex is replaced as a whole, clear ground included, and those that would land off
            // the map are dropped.
            if (IsOnMap(x + dx, y + dy)) At(x + dx, y + dy) = other.At(x, y);
        }
    }
    for (const ListNode<MapLabel> *node = other._labels.Head(); node != nullptr;
         node = node->_next) {
        // A copy is moved, so the labels of the other map keep their positions.
        MapLabel label = node->_value;
        label._position._x += dx;
        label._position._y += dy;
        const LabelCoor &at = label._position;
        // Both ends included: a label may stand on the far edge of the last hex.
        if (at._x >= 0 && at._x <= _width && at._y >= 0 && at._y <= _height)
            InsertLabelSorted(label);
    }
    // Along its border the pasted block may disagree with the hexes around it, so all sides are
    // matched again.
    MirrorAllFeatures();
}

// Halves the contour interval and doubles the levels, which keeps heights the same for an even
// interval: 3 * 20 and 6 * 10 are both 60. Maps without the half-contour flag are left alone.
void Map::ExpandHalfContours()
{
    if (_half_contours != 1) return;
    for (Hex &hex : _grid)
        hex.SetElevationLevel(hex.ElevationLevel() * 2);
    _contour_interval /= 2;
}

void Map::NormaliseElevations(bool scale)
{
    // Stretches levels from a scale of 26 to one of 128. Multiplying first keeps the precision: 13
    // * 128 / 26 is 64, whereas 128 / 26 cut down to 4 would give 52.
    if (scale) {
        for (Hex &hex : _grid)
            hex.SetElevationLevel(hex.ElevationLevel() * ScaledLevels / NormalisedLevels);
        return;
    }
    int lowest = ScaledLevels;
    for (const Hex &hex : _grid)
        lowest = std::min(lowest, hex.ElevationLevel());
    // The lowest level moves to 0 and the rest are capped at 26: levels 5, 9 and 40 become 0, 4
    // and 26.
    for (Hex &hex : _grid)
        hex.SetElevationLevel(std::min(hex.ElevationLevel() - lowest, NormalisedLevels));
}

void Map::InsertLabelSorted(const MapLabel &label)
{
    // Before the first greater text, so equal texts keep their arrival order.
    for (ListNode<MapLabel> *node = _labels.Head(); node != nullptr; node = node->_next) {
        // The search for the first greater text finds the right place only in a list that is
        // already sorted by text.
        if (node->_value._text > label._text) {
            _labels.InsertBefore(node, label);
            return;
        }
    }
    // Reached when the list is empty or no text in it is greater.
    _labels.Append(label);
}

// Reads a reference to another map file, loads that file into this map and cuts the given window
// out of it. Labels that follow the reference are then added to those the window kept.
bool Map::ReadSub(std::istream &in, const String &password, int depth)
{
    XC_TRACE(TraceMain);
    // Ends the line of the section word, so the file name is read from the next line in full.
    SkipLine(in);
    String name;
    name.ReadLine(in);
    int first_column = 0;
    int first_row = 0;
    int width = 0;
    int height = 0;
    if (!(in >> first_column >> first_row >> width >> height))
        return DataError("unreadable sub-map reference");
    if (first_column < 0 || first_column >= MaxMapSize || first_row < 0 ||
        first_row >= MaxMapSize || width < 1 || width > MaxMapSize || height < 1 ||
        height > MaxMapSize)
        return DataError("sub-map window out of range");
    // A name that leaves the folder is no file of the game: it is named as the map writes it.
    if (!IsConfinedName(name.Str())) {
        XC_LOG(LogToErrorLog, true, LogError, 1000, "%s: map file name outside the Maps folder",
               name.Text());
        return false;
    }
    String path = GameFile(MapsFolder, name.Text());
    // Whatever GameFile returns, the path used from here on begins with the Maps folder.
    if (!StartsWithMapsFolder(path)) path = MapsFolder + "\\" + name;
    // Checked before the file is opened, so a map that refers to itself, directly or through
    // others, ends here and does not recurse without limit.
    if (depth > MaxSubMapDepth) {
        XC_LOG(LogToErrorLog, true, LogError, 1000, "%s: sub-maps nested too deeply",
               ShownPath(path.Str()).c_str());
        return false;
    }
    if (!FileExists(path.Text())) {
        (void)XC_FILE_ERROR(100, path.Str(), "not found");
        return false;
    }
    // Binary mode passes the bytes on without line-end translation, and the grid readers drop a
    // carriage return at the end of a row themselves.
    std::ifstream file(RealPath(path.Str()), std::ios::binary);
    if (!file) {
        (void)XC_FILE_ERROR(102, path.Str(), "file open error");
        return false;
    }
    // The file is read into this same map, with the password handed on in case that file is
    // encrypted too.
    if (!ReadFile(file, password, depth)) {
        (void)XC_FILE_ERROR(1000, path.Str(), "file data read error");
        return false;
    }
    // The shift must come before the resize, which keeps the top left part. For a window of 5 rows
    // from row 10, the shift brings row 10 to 0 and the resize keeps rows 0 to 4; resizing first
    // would cut the window away.
    Shift(-first_column, -first_row);
    Resize(width, height);
    // These labels are placed in the finished window, so they are added after the shift and the
    // crop. The loop ends at the first label that cannot be read, and ReadSection then decides
    // whether that was the end of the file or damage.
    for (;;) {
        MapLabel label;
        if (!label.Read(in)) break;
        InsertLabelSorted(label);
    }
    return true;
}
