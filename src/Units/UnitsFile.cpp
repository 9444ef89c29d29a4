// The scenario and battle file of the Units layer: the header, the numbered sections and the
// computer opponent's script lists, read for versions 2 to 19 and written as version 19.

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "src/Base/TextBuilder.h"
#include "src/Base/ValueRange.h"
#include "src/Units/Units.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace {
// Versions from which the header carries a field.
constexpr int OptionsVersion = 4;
// Not a header field. From this version a spotted line names its side before the value; older
// lines give one value, which ReadSpotted stores for both sides.
constexpr int SpottedSideVersion = 5;
// Files below this version give infantry, cavalry, supply and bridge values in coarse points,
// which ReadCounter and ReadBridge multiply up.
constexpr int CountersVersion = 7;
constexpr int AdfVersion = 8;
// Compared for equality in ReadParts, not as a threshold: version 9 has a line skipped where the
// other versions carry their script lists.
constexpr int NoScriptsVersion = 9;
constexpr int WagonsVersion = 11;
constexpr int SpikedVersion = 12;
constexpr int WeatherVersion = 13;
constexpr int AltArtVersion = 14;
constexpr int GunboatsVersion = 17;
// Not a header field. The readers of counters, scheduled entries and reinforcements receive the
// outcome of this test as a yes or no argument.
constexpr int Flags2Version = 19;

// Older files give strengths and values in coarser steps.
constexpr int MenPerStrengthPoint = 25;
constexpr int FatiguePerPoint = 100;
constexpr int SuppliesPerPoint = 50;
constexpr int BridgePerPoint = 25;
constexpr int ByteMask = 0xFF;
// The shortest map name from which the extension can be cut for the picture retry.
constexpr int ExtensionLength = 4;

// Victory points per 100 men, per gun, per wagon point: a side's losses times these are summed.
constexpr ValueRange PointsValue{0, 100};
constexpr ValueRange VictoryLevelValue{-1000000, 1000000};
// The chance, in percent, with which each draw moves a fire result by one.
constexpr ValueRange AdvantageValue{-100, 100};
// The number of the current weather entry, 0 for none.
constexpr ValueRange WeatherValue{0, 1000};
// Automatic defensive fire: minimum, medium or maximum range.
constexpr ValueRange AdfValue{0, 2};
// A file places at most this many counters (on the map and in arrivals): the rules total the
// strengths of a hex, a formation or a side in int arithmetic.
constexpr int MaxCounters = 10000;

// These numbers stand at the head of each section line in the file, so an existing code must keep
// its value or older battle files would be read as something else. 0 ends the sections.
enum SectionCode : int {
    EndOfSections = 0,
    CounterSection = 1,
    ScheduledSection = 2,
    FallenSection = 3,
    ReleaseSection = 4,
    ReinforceSection = 5,
    CostSection = 6,
    ObjectiveSection = 7,
    SpottedSection = 8,
    BodiesSection = 9,
    BreastworksSection = 10,
    BridgeSection = 11,
    ExitSection = 12,
    DeadSection = 13,
    HexFlagsSection = 14,
    SourceSection = 15,
    SaveSection = 16,
    TrenchSection = 17
};

// The first cell from `from` on whose key is not `none`, else `end`. Most hexes of a map hold
// nothing of a section, so the cells are tested a block at a time, a test the compiler makes a
// few wide instructions, before the one cell is looked for.
template <class Cell, class Key, class Value>
int NextSet(const Cell *cells, int from, int end, Key key, Value none)
{
    // With cells 0 to 69 and the first set cell at 40, the block 0 to 31 passes, the block 32 to
    // 63 stops the loop with `from` still at 32, and the single steps then find 40. With no set
    // cell the blocks reach 64 and the single steps run on to 70, the end.
    constexpr int Block = 32;
    using Bits = std::make_unsigned_t<Value>;
    for (; from + Block <= end; from += Block) {
        // XOR gives 0 for a cell equal to `none`, and OR gathers the differences, so the block
        // needs one test and its inner loop has no early exit.
        Bits differs = 0;
        for (int k = 0; k < Block; ++k)
            differs |= static_cast<Bits>(key(cells[from + k]) ^ none);
        if (differs != 0) break;
    }
    // This loop also covers the tail of fewer than 32 cells, and its bound makes an empty range
    // return `from` unchanged.
    while (from < end && key(cells[from]) == none)
        ++from;
    return from;
}

// Returns false so that a reader can mark the error, give the reason and leave in one return
// statement. It does not touch the line counter, unlike the two variants below that name a line.
bool Fail(const char *reason)
{
    _read_error = true;
    XC_DETAIL("scenario data error: %s", reason);
    return false;
}

// A benign read-error mark (a dropped script entry) is forgotten, also by the line counter, so
// that a later failure names its own line.
void ForgetReadError(std::istream &in)
{
    _read_error = false;
    // The cast gives null when the stream does not run through the line-counting buffer; then
    // there is no line to forget and clearing the flag is enough.
    if (auto *counted = dynamic_cast<CountingStreamBuffer *>(in.rdbuf())) counted->_error_line = 0;
}

// The failure concerns the whole line just read: the line counter is told that line.
bool FailOnLastLine(std::istream &in, const char *reason)
{
    _read_error = true;
    auto *counted = dynamic_cast<CountingStreamBuffer *>(in.rdbuf());
    if (counted != nullptr && counted->_error_line == 0) counted->_error_line = counted->Line() - 1;
    XC_DETAIL("scenario data error: %s", reason);
    return false;
}

// Marks a line for a failure found after the stream has gone past it.
bool FailAtLine(std::istream &in, int line, const char *reason)
{
    _read_error = true;
    auto *counted = dynamic_cast<CountingStreamBuffer *>(in.rdbuf());
    if (counted != nullptr && line > 0) counted->_error_line = line;
    XC_DETAIL("scenario data error: %s", reason);
    return false;
}

int CurrentLine(std::istream &in)
{
    const auto *counted = dynamic_cast<const CountingStreamBuffer *>(in.rdbuf());
    return counted == nullptr ? 0 : counted->Line();
}

bool IsSide(int side)
{
    return side == 0 || side == 1;
}

// -1 stands for no owner, 0 and 1 for the two sides.
bool IsOwner(int owner)
{
    return owner >= -1 && owner <= 1;
}

// value x factor, false when it does not fit an int.
bool Scale(int &value, int factor)
{
    // The product is formed in long long, where two ints cannot overflow, and `value` keeps its
    // old content when the result is refused.
    const long long scaled = static_cast<long long>(value) * factor;
    if (scaled > INT_MAX || scaled < INT_MIN) return false;
    value = static_cast<int>(scaled);
    return true;
}

// The C conversion of text to int: leading digits, 0 when there are none.
int TextToInt(const char *text)
{
    // The clamp matters where long is wider than int: a number too large ends at INT_MAX instead
    // of losing its upper bits. "12abc" gives 12 and "abc" gives 0.
    return static_cast<int>(
        std::clamp(std::strtol(text, nullptr, 10), long{INT_MIN}, long{INT_MAX}));
}

bool HasBracket(const char *text)
{
    return std::strpbrk(text, "[(") != nullptr;
}

// The next character after blanks and carriage returns, without taking it.
int PeekPastBlanks(std::istream &in)
{
    // Carriage returns are passed over so that a line ended by a carriage return and a newline
    // looks the same as one ended by a newline. The loop stops at the newline itself or at the end
    // of the file, which peek reports as a value of its own.
    for (;;) {
        const int c = in.peek();
        if (c != ' ' && c != '\t' && c != '\r') return c;
        in.get();
    }
}

// The line starts with the folder's name and a backslash, in any case, as every path of the game
// is matched without regard to case.
bool HasFolderPrefix(const std::string &text, const std::string &folder)
{
    // The length test comes first because both the backslash lookup and the comparison below read
    // `text` as far as the folder's length. A text that is just the folder's name therefore has no
    // prefix.
    if (text.size() <= folder.size() || text[folder.size()] != '\\') return false;
    return std::equal(folder.begin(), folder.end(), text.begin(), [](char a, char b) {
        // The casts are needed because tolower is undefined for negative values, which a plain
        // char above 127 can have.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// A name line of the file held as "Folder\name"; the name must stay inside its folder.
bool HeldName(const String &line, const String &folder, String &held)
{
    // Both spellings end up the same: "name.map" and "Folder\name.map" are held as
    // "Folder\name.map". The prefix is cut before the check, so IsConfinedName judges the bare
    // name, and `held` is set only when the name passes.
    const std::string text = line.Str();
    const std::string name =
        HasFolderPrefix(text, folder.Str()) ? text.substr(folder.Str().size() + 1) : text;
    if (!IsConfinedName(name)) return false;
    held = String(folder.Str() + "\\" + name);
    return true;
}

// The name as the file writes it: without its folder prefix.
std::string WrittenName(const String &name, const String &folder)
{
    // The counterpart of HeldName. A blank name has no prefix and comes out as an empty line,
    // which ReadFileNames takes as no parameter data when the file is read again.
    const std::string text = name.Str();
    return HasFolderPrefix(text, folder.Str()) ? text.substr(folder.Str().size() + 1) : text;
}

// The failure has been told to the user already: the data error that ends the read would only
// repeat it.
void MarkReported(std::istream &in)
{
    if (auto *counted = dynamic_cast<CountingStreamBuffer *>(in.rdbuf())) counted->_reported = true;
}

// A file the scenario names is missing: said once, in the box that names it.
bool FailMissing(std::istream &in, const char *name)
{
    (void)KeepGameFileFailure("%s", XC_FILE_ERROR(100, name, "not found").c_str());
    MarkReported(in);
    return FailOnLastLine(in, "a file the scenario names is missing");
}

} // namespace

// ---------------------------------------------------------------- reading

bool Units::Read(std::istream &in, bool convert)
{
    XC_TRACE(TraceMain);
    // A file may ask for more memory than there is; that is its failure, not the program's.
    try {
        return ReadParts(in, convert);
    } catch (const std::bad_alloc &) {
        // What was read before memory ran out stays in the object, so a caller that gets false
        // must not play on with it; Forget is the way back to an empty engine.
        XC_LOG(LogToErrorLog, false, LogError, 1000, "in %s(), out of memory while reading",
               "Units::Read");
        _read_error = true;
        return false;
    }
}

// The order of the steps is that of the file, and later steps lean on earlier ones: the header
// gives the version and the last turn, the names lead to the map and the order of battle, and the
// sections need both to check hexes and find items. The scripts come last.
bool Units::ReadParts(std::istream &in, bool convert)
{
    // The flag outlives a single read, so a mark left by an earlier file has to go before this one
    // starts.
    ForgetReadError(in);
    Reset();
    if (!ReadHeader(in) || !ReadFileNames(in)) return false;
    // The map, order-of-battle and parameter-data readers report their own failures.
    if (!ReadModuleData()) {
        MarkReported(in);
        return Fail("map, order of battle or parameter data");
    }
    if (!ReadLosses(in)) return Fail("losses");
    // The values stand side by side, infantry then artillery for the first side, then the same for
    // the second. The chain stops at the first bad value; files before version 8 have no such
    // numbers and nothing is taken from the stream.
    if (_read_version >= AdfVersion && !(ReadInRange(in, _adf_infantry[0], AdfValue) &&
                                         ReadInRange(in, _adf_artillery[0], AdfValue) &&
                                         ReadInRange(in, _adf_infantry[1], AdfValue) &&
                                         ReadInRange(in, _adf_artillery[1], AdfValue)))
        return Fail("auto defensive fire values");
    if (!ReadSections(in)) return false;
    // This can only be judged after the sections, because the counters come from counter lines,
    // scheduled entries and arrived groups together. The exited, dead and saved lists do not count
    // towards the limit.
    if (CountersPlaced() > MaxCounters) return Fail("more counters than the rules can total");
    if (_read_version == NoScriptsVersion) {
        SkipLine(in);
    } else if (!ReadAllScripts(in)) {
        return false;
    }
    // Only the file version moves on; _read_version keeps the number found in the file.
    if (convert) _file_version = CurrentVersion;
    return true;
}

// Reads the fields in the order WriteHeader puts them out, leaving out those the file's version
// does not know. Phase::Read has to come before the turn check, which tests the values it brings.
bool Units::ReadHeader(std::istream &in)
{
    int version = 0;
    if (!(in >> version) || version < OldestVersion || version > CurrentVersion)
        return Fail("version");
    _file_version = version;
    _read_version = version;
    // Drops the rest of the version line; the title is read as a whole line and would otherwise
    // come out as that remainder.
    SkipLine(in);
    String title;
    if (!title.ReadLine(in)) return Fail("title");
    std::string text = title.Str();
    std::replace(text.begin(), text.end(), '|', ' ');
    _scenario_title = String(text);
    if (!Phase::Read(in)) return Fail("phase line");
    // Objective values are kept per turn, so the turns must index them.
    if (_last_turn < 1 || _last_turn > MaxLastTurn || _turn < 1 || _turn > _last_turn)
        return Fail("turn or last turn");
    // Each value is checked as soon as it is read, so that a bad one names its own line.
    for (int s = 0; s < 2; ++s) {
        // The version tests stand inside the chain so that an absent field takes nothing from the
        // stream. A version 11 file has four numbers per side, infantry, cavalry, artillery and
        // wagons; a version 17 file has the gunboats as a fifth, placed before the wagons.
        if (!ReadInRange(in, _infantry_points[s], PointsValue) ||
            !ReadInRange(in, _cavalry_points[s], PointsValue) ||
            !ReadInRange(in, _artillery_points[s], PointsValue) ||
            (version >= GunboatsVersion && !ReadInRange(in, _gunboat_points[s], LossValue)) ||
            (version >= WagonsVersion && !ReadInRange(in, _wagon_points[s], PointsValue)))
            return Fail("victory points");
    }
    for (int &level : _victory_levels) {
        if (!ReadInRange(in, level, VictoryLevelValue)) return Fail("victory levels");
    }
    int army_plan = 0;
    if (!ReadInRange(in, _ai_posture[0], OrderTypeValue) ||
        !ReadInRange(in, _ai_posture[1], OrderTypeValue) || !(in >> army_plan) ||
        !ReadInRange(in, _advantage, AdvantageValue))
        return Fail("postures and advantage");
    _army_plan = army_plan != 0;
    // In a file before version 4 the options stay as Reset left them, and the weather does the
    // same before version 13.
    if (version >= OptionsVersion && !(in >> _options)) return Fail("options");
    if (version >= WeatherVersion && !ReadInRange(in, _weather, WeatherValue))
        return Fail("weather");
    // Starts at 0, so a file older than the field switches the alternative art off rather than
    // leaving the member alone.
    int alt_art = 0;
    if (version >= AltArtVersion && !(in >> alt_art)) return Fail("alternative art");
    _alt_art = alt_art != 0;
    if (!ReadInRange(in, _artillery_ammo[0], AmmunitionValue) ||
        !ReadInRange(in, _artillery_ammo[1], AmmunitionValue))
        return Fail("artillery ammunition");
    // The file names that follow are read by whole lines, so the end of the ammunition line has to
    // be taken first.
    SkipLine(in);
    return true;
}

// Takes three lines: map, order of battle, parameter data. Each name is confined to its folder
// before the disk is asked whether the file exists. A bad or missing name is reported on its own
// line, which has already been passed.
bool Units::ReadFileNames(std::istream &in)
{
    String map_line;
    String oob_line;
    String param_line;
    if (!map_line.ReadLine(in)) return Fail("map file name");
    if (!HeldName(map_line, MapsFolder, _map_file))
        return FailOnLastLine(in, "map file name leaves its folder");
    if (!FileExists(_map_file.Text())) {
        XC_LOG(LogToEngineLog, false, LogWarning, 100, "%s not found",
               ShownPath(_map_file.Str()).c_str());
        // The map may be given by its picture's name; a name too short for an extension is not.
        const std::string name = _map_file.Str();
        // The folder name, its backslash and four characters are the least from which four can be
        // cut without reaching into the folder part. With a folder name of four letters that is 9.
        // "Valley.map" is then tried as "Valley.bmp".
        const size_t shortest = ExtensionLength + MapsFolder.Str().size() + 1;
        const std::string picture = name.size() >= shortest
                                        ? name.substr(0, name.size() - ExtensionLength) + ".bmp"
                                        : std::string();
        if (picture.empty() || !FileExists(picture.c_str()))
            return FailMissing(in, picture.empty() ? _map_file.Text() : picture.c_str());
        // The picture's name replaces the one in the file from here on, so it is also what
        // WriteHeader puts into a saved battle.
        _map_file = String(picture);
    }
    if (!oob_line.ReadLine(in)) return Fail("order of battle file name");
    if (!HeldName(oob_line, OobsFolder, _oob_file))
        return FailOnLastLine(in, "order of battle file name leaves its folder");
    if (!FileExists(_oob_file.Text())) return FailMissing(in, _oob_file.Text());
    if (!param_line.ReadLine(in)) return Fail("parameter data file name");
    // A scenario that names no parameter data plays with the built-in defaults.
    if (param_line.IsBlank()) {
        _param_file = "";
        return true;
    }
    if (!HeldName(param_line, DataFolder, _param_file))
        return FailOnLastLine(in, "parameter data file name leaves its folder");
    if (!FileExists(_param_file.Text())) return FailMissing(in, _param_file.Text());
    return true;
}

bool Units::ReadLosses(std::istream &in)
{
    // The pairs are read into copies and stored back after the last one, so a bad number leaves
    // the six members as they were. A pair the file lacks keeps the value it had.
    std::array<std::array<int, 2>, 6> lost{_lost_infantry,    _lost_cavalry,  _lost_guns,
                                           _lost_spiked_guns, _lost_gunboats, _lost_wagons};
    // Runs parallel to `lost`: the version from which each pair is in the file, 0 for those
    // present from the start. A version 12 file thus gives infantry, cavalry, guns, spiked guns
    // and wagons, with the gunboats passed over.
    const std::array<int, 6> since{0, 0, 0, SpikedVersion, GunboatsVersion, WagonsVersion};
    for (size_t kind = 0; kind < lost.size(); ++kind) {
        if (_file_version < since[kind]) continue;
        for (int &value : lost[kind]) {
            if (!ReadInRange(in, value, LossValue)) {
                _read_error = true;
                return false;
            }
        }
    }
    _lost_infantry = lost[0];
    _lost_cavalry = lost[1];
    _lost_guns = lost[2];
    _lost_spiked_guns = lost[3];
    _lost_gunboats = lost[4];
    _lost_wagons = lost[5];
    return true;
}

bool Units::ReadSections(std::istream &in)
{
    int code = 0;
    while (in >> code) {
        // Leaves the stream directly behind the 0, where the script count follows.
        if (code == EndOfSections) return true;
        if (!ReadSection(in, code)) return false;
    }
    // A file may end without its 0; anything but the end is bad data.
    if (!in.eof()) return Fail("section code");
    return true;
}

bool Units::ReadSection(std::istream &in, int code)
{
    // Each code introduces one record, and no order among the sections is demanded here. A
    // repeated line adds another entry for counters, arrivals and the other lists, but replaces
    // the earlier value for a per-hex grid.
    switch (code) {
    case CounterSection:
        return ReadCounter(in);
    case ScheduledSection:
        return ReadScheduled(in);
    case FallenSection:
        return ReadLeaders(in);
    case ReleaseSection:
        return ReadRelease(in);
    case ReinforceSection: {
        int side = -1;
        // The side stands between the section code and the group, as WriteRecordSections writes
        // it, so it is taken here and picks the list.
        if (!(in >> side) || !IsSide(side)) return Fail("reinforcement side");
        return ReadReinforce(in, side);
    }
    case CostSection:
        return ReadCost(in);
    case ObjectiveSection:
        return ReadObjective(in);
    case SpottedSection:
        return ReadSpotted(in);
    case BodiesSection:
        return ReadBodies(in);
    case BreastworksSection:
        return ReadBreastworks(in);
    case BridgeSection:
        return ReadBridge(in);
    case ExitSection:
        return ReadListCounter(in, _exited);
    case DeadSection:
        return ReadListCounter(in, _dead);
    case HexFlagsSection:
        return ReadHexFlags(in);
    case SourceSection:
        return ReadSource(in);
    case SaveSection:
        return ReadListCounter(in, _saved);
    case TrenchSection:
        return ReadTrenchValue(in);
    default:
        return Fail("unknown section code");
    }
}

// This is the bounds check for the per-hex readers, which index their grids with x and y straight
// afterwards. The numbers are tested against the map only after both have been read.
bool Units::ReadHexCoord(std::istream &in, int &x, int &y) const
{
    return static_cast<bool>(in >> x >> y) && IsOnMap(x, y);
}

// For records that may do without a place; where a hex is required, the readers ask IsOnMap
// directly.
bool Units::IsOnMapOrNone(HexCoord hex) const
{
    return hex.IsNone() || IsOnMap(hex._x, hex._y);
}

int Units::CountersPlaced() const
{
    int count = 0;
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y)
            count += _units[x][y].Count();
    }
    for (const auto *node = _scheduled.Head(); node != nullptr; node = node->_next)
        count += node->_value._units.Count();
    for (const auto &groups : _arrived) {
        for (const auto *node = groups.Head(); node != nullptr; node = node->_next)
            count += node->_value._units.Count();
    }
    return count;
}

bool Units::ReadCounter(std::istream &in)
{
    Counter counter;
    // The item is tested apart from the success of the read because the code below asks it for its
    // type, arm and strength.
    if (!counter.Read(in, _ob, _read_version >= Flags2Version) || counter._item == nullptr)
        return Fail("counter");
    int x = 0;
    int y = 0;
    if (!ReadHexCoord(in, x, y)) return Fail("counter hex");
    const int type = counter._item->Type();
    const int arm = counter._item->Arm();
    if (type == ItemSupply) counter.SetFlags(CounterColumn);
    // Old files count in points: infantry of strength 20 and fatigue 2 becomes 500 men with
    // fatigue 200, and a supply of 6 becomes 300. If the item's full strength is 480, the 500 is
    // cut to 480. Other arms keep their numbers as read. The ranges are tested after the scaling,
    // since that is when a value can leave them.
    if (_read_version < CountersVersion) {
        bool scaled = true;
        if (type == ItemUnit && (arm == ArmInfantry || arm == ArmCavalry))
            scaled = Scale(counter._strength, MenPerStrengthPoint) &&
                     Scale(counter._fatigue, FatiguePerPoint);
        else if (type == ItemSupply)
            scaled = Scale(counter._strength, SuppliesPerPoint);
        if (!scaled || !MenValue.Contains(counter._strength) ||
            !FatigueValue.Contains(counter._fatigue))
            return Fail("old counter values");
        // Strength points scale past the item's full strength; cut as a current file would be.
        if (!counter.IsLeader() && counter._strength > counter._item->Strength())
            counter._strength = counter._item->Strength();
    }
    // Appending keeps the stacking order: the first counter line of a hex is its top counter, and
    // WriteSections walks the stack from that end.
    _units[x][y].Append(counter);
    return true;
}

bool Units::ReadScheduled(std::istream &in)
{
    Scheduled entry;
    if (!entry.Read(in, _ob, _read_version, _read_version >= Flags2Version))
        return Fail("scheduled reinforcement");
    // An entry that comes back with side -1 is dropped without failing the file, so its hexes are
    // not checked either.
    if (entry.Side() == -1) return true;
    if (!IsOnMap(entry._hex._x, entry._hex._y)) return Fail("scheduled reinforcement hex");
    // The entry's own hex must lie on the map, while each of its listed arrival hexes may also be
    // none.
    for (const auto *node = entry._hexes.Head(); node != nullptr; node = node->_next) {
        if (!IsOnMapOrNone(node->_value._hex)) return Fail("arrival hex");
    }
    _scheduled.Append(entry);
    return true;
}

bool Units::ReadLeaders(std::istream &in)
{
    Fallen fallen;
    if (!fallen.Read(in, _ob, _read_version)) return Fail("fallen leader");
    if (!IsOnMapOrNone(fallen._hex)) return Fail("fallen leader hex");
    _fallen.Append(fallen);
    return true;
}

bool Units::ReadRelease(std::istream &in)
{
    Release release;
    // Release::Read answers 0 for success, the other way round from the bool readers beside it.
    // The version test is strictly greater, so files of ChanceAfterVersion itself still have the
    // older layout.
    if (release.Read(in, _ob, _read_version > Release::ChanceAfterVersion) != 0)
        return Fail("release");
    _releases.Append(release);
    return true;
}

bool Units::ReadReinforce(std::istream &in, int side)
{
    Reinforce group;
    if (!group.Read(in, _ob, _read_version, _read_version >= Flags2Version))
        return Fail("reinforcement");
    if (group.Side() == -1) return true;
    if (!IsOnMap(group._hex._x, group._hex._y)) return Fail("reinforcement hex");
    // The list is chosen by the side given on the section line, not by the side the group reports
    // for itself.
    _arrived[side].Append(group);
    return true;
}

bool Units::ReadCost(std::istream &in)
{
    int x = 0;
    int y = 0;
    int value = 0;
    if (!ReadHexCoord(in, x, y) || !(in >> value)) return Fail("entry cost");
    // Keeps the low eight bits as a signed value, so 200 is stored as -56. WriteSections puts out
    // -56, and masking that on the next read gives 200 and again -56, which means the flag bits in
    // the cost survive saving and loading.
    _entry_cost[x][y] = static_cast<signed char>(value & ByteMask);
    return true;
}

bool Units::ReadObjective(std::istream &in)
{
    int x = 0;
    int y = 0;
    if (!ReadHexCoord(in, x, y)) return Fail("objective hex");
    String word;
    if (!(in >> word)) return Fail("objective value");
    std::string text;
    String owner_word;
    // The value text has no fixed number of words. A plain number or a pair such as "50/20" is a
    // single word, and the next word is the owner. Otherwise words are gathered as long as they
    // hold a bracket, and the first one without is the owner: of three words with brackets in the
    // first two, those two form the text, joined by a blank.
    const bool slash = std::strchr(word.Text(), '/') != nullptr && !HasBracket(word.Text());
    if (IsNumber(word.Text()) || slash) {
        text = word.Str();
        in >> owner_word;
    } else {
        while (HasBracket(word.Text())) {
            text += word.Str() + " ";
            // When the file ends among the bracketed words the stream is left failed, and the test
            // after both branches turns that into an error.
            if (!(in >> word)) break;
        }
        if (!text.empty()) text.pop_back();
        owner_word = word;
    }
    if (!in) return Fail("objective owner");
    const int owner = TextToInt(owner_word.Text());
    if (!IsOwner(owner)) return Fail("objective owner");
    Objective objective;
    // Has to come before the per-turn owners are read, since they are stored by index up to the
    // last turn.
    objective.Allocate(_last_turn);
    if (!objective.ParseObjectiveValues(text.c_str(), _last_turn)) return Fail("objective value");
    objective._owner = owner;
    objective._spec = String(text);
    // The owners per turn are optional. Plain extraction would run over the line end and swallow
    // the next section's numbers as owners, so the rest of the line is looked at first. If
    // anything is there, one owner for each turn up to the last is required.
    const int next = PeekPastBlanks(in);
    if (next != '\n' && next != std::char_traits<char>::eof()) {
        for (int t = 0; t < _last_turn; ++t) {
            if (!(in >> objective._owner_by_turn[t]) || !IsOwner(objective._owner_by_turn[t]))
                return Fail("objective owner per turn");
        }
    }
    // The objective is built aside and moved in once the whole line has proved good, replacing
    // whatever an earlier line gave this hex.
    _objectives[x][y] = std::move(objective);
    return true;
}

bool Units::ReadSpotted(std::istream &in)
{
    int x = 0;
    int y = 0;
    int side = -1;
    int value = 0;
    if (!ReadHexCoord(in, x, y)) return Fail("spotted hex");
    if (_read_version >= SpottedSideVersion) in >> side;
    if (!ReadInRange(in, value, SpottedValue)) return Fail("spotted value");
    // The side is still -1 when the file is older than the field, and then both sides get the
    // value. Any other number that is no side is treated the same way.
    if (IsSide(side)) {
        _spotted[side][x][y] = value;
    } else {
        _spotted[0][x][y] = value;
        _spotted[1][x][y] = value;
    }
    return true;
}

bool Units::ReadBodies(std::istream &in)
{
    int x = 0;
    int y = 0;
    int men0 = 0;
    int men1 = 0;
    if (!ReadHexCoord(in, x, y) || !ReadInRange(in, men0, BodiesValue) ||
        !ReadInRange(in, men1, BodiesValue))
        return Fail("casualties");
    _casualties[0][x][y] = men0;
    _casualties[1][x][y] = men1;
    return true;
}

bool Units::ReadBreastworks(std::istream &in)
{
    int x = 0;
    int y = 0;
    int sides = 0;
    if (!ReadHexCoord(in, x, y) || !ReadInRange(in, sides, DirectionsValue))
        return Fail("breastworks");
    _breastworks[x][y] = sides;
    return true;
}

bool Units::ReadBridge(std::istream &in)
{
    int x = 0;
    int y = 0;
    int sides = 0;
    int value = 0;
    if (!ReadHexCoord(in, x, y) || !ReadInRange(in, sides, DirectionsValue) || !(in >> value))
        return Fail("bridge");
    // Scaling precedes the range test so that old and new files are held to the same limits: an
    // old value of 4 is judged as 100. The bridge is stored only after both tests.
    if (_read_version < CountersVersion && !Scale(value, BridgePerPoint))
        return Fail("bridge value");
    if (!BridgeValue.Contains(value)) return Fail("bridge value");
    _bridges[x][y]._sides = sides;
    _bridges[x][y]._value = value;
    return true;
}

bool Units::ReadListCounter(std::istream &in, HexStack &list)
{
    Counter counter;
    // A listed counter without its item could never be scored or shown.
    if (!counter.Read(in, _ob, _read_version >= Flags2Version) || counter._item == nullptr)
        return Fail("listed counter");
    list.Append(counter);
    return true;
}

bool Units::ReadHexFlags(std::istream &in)
{
    int x = 0;
    int y = 0;
    // Read as unsigned to match the writer: flags with the top bit set are written as a number
    // above INT_MAX, which an int extraction would refuse.
    unsigned flags = 0;
    if (!ReadHexCoord(in, x, y) || !(in >> flags)) return Fail("hex flags");
    _hex_flags[x][y] = static_cast<int>(flags);
    return true;
}

bool Units::ReadSource(std::istream &in)
{
    int x = 0;
    int y = 0;
    int side = -1;
    if (!ReadHexCoord(in, x, y) || !(in >> side) || !IsOwner(side)) return Fail("supply source");
    // -1 is accepted and means no source; the writer leaves such hexes out.
    _source[x][y] = side;
    return true;
}

bool Units::ReadTrenchValue(std::istream &in)
{
    int x = 0;
    int y = 0;
    int value = 0;
    if (!ReadHexCoord(in, x, y) || !ReadInRange(in, value, FatigueValue))
        return Fail("trench value");
    _trench_value[x][y] = value;
    return true;
}

// Builds the lists aside and replaces the present scripts at the very end, so a failure leaves
// them untouched and the count always matches the lists stored with it. At least one list is
// required, because the index has to point at one.
bool Units::ReadAllScripts(std::istream &in)
{
    XC_TRACE(TraceLevel);
    int count = 0;
    int index = 0;
    if (!(in >> count >> index) || count < 1) return Fail("script count");
    if (index < 0 || index >= count) return Fail("script index");
    // Lists are added as they are read, so a count the file cannot back allocates nothing.
    std::vector<AIScriptList> lists;
    for (int i = 0; i < count; ++i) {
        in >> std::ws;
        // Taken after the white space is skipped, so it is the line on which the list itself
        // begins. A bad hex is found only when the list has been read to its end, and the error
        // then names this line.
        const int first_line = CurrentLine(in);
        AIScriptList list;
        if (!list.Read(in, _ob)) return Fail("script list");
        if (list._name.IsBlank()) {
            char name[32];
            // Lists are numbered from 1 for display, so the unnamed list at index 0 becomes "AI
            // Script #1". The buffer holds the text with the largest int.
            std::snprintf(name, sizeof name, "AI Script #%d", i + 1);
            list._name = name;
        }
        for (const auto *node = list._entries.Head(); node != nullptr; node = node->_next) {
            if (!IsOnMapOrNone(node->_value._script._hex))
                return FailAtLine(in, first_line, "script hex");
        }
        lists.push_back(list);
    }
    // Entries for unknown items were dropped by design; that is no error of the file.
    ForgetReadError(in);
    _scripts = std::move(lists);
    _script_count = count;
    _script_index = index;
    return true;
}

// ---------------------------------------------------------------- writing

void Units::WriteHeader(std::ostream &out) const
{
    // The current version is written whatever version was read, so each field of that layout has
    // to follow, in the order in which ReadHeader, ReadFileNames and ReadLosses take them. A field
    // added here needs its version constant and a matching step in the reader.
    out << CurrentVersion << '\n' << _scenario_title << '\n';
    Phase::Write(out) << '\n';
    for (int s = 0; s < 2; ++s)
        out << _infantry_points[s] << ' ' << _cavalry_points[s] << ' ' << _artillery_points[s]
            << ' ' << _gunboat_points[s] << ' ' << _wagon_points[s] << '\n';
    out << _victory_levels[0] << ' ' << _victory_levels[1] << ' ' << _victory_levels[2] << ' '
        << _victory_levels[3] << '\n';
    out << _ai_posture[0] << ' ' << _ai_posture[1] << ' ' << (_army_plan ? 1 : 0) << ' '
        << _advantage << ' ' << _options << ' ' << _weather << ' ' << (_alt_art ? 1 : 0) << '\n';
    out << _artillery_ammo[0] << ' ' << _artillery_ammo[1] << '\n';
    out << WrittenName(_map_file, MapsFolder) << '\n'
        << WrittenName(_oob_file, OobsFolder) << '\n'
        << WrittenName(_param_file, DataFolder) << '\n';
    out << _lost_infantry[0] << ' ' << _lost_infantry[1] << ' ' << _lost_cavalry[0] << ' '
        << _lost_cavalry[1] << ' ' << _lost_guns[0] << ' ' << _lost_guns[1] << ' '
        << _lost_spiked_guns[0] << ' ' << _lost_spiked_guns[1] << ' ' << _lost_gunboats[0] << ' '
        << _lost_gunboats[1] << ' ' << _lost_wagons[0] << ' ' << _lost_wagons[1] << '\n';
    out << _adf_infantry[0] << ' ' << _adf_artillery[0] << ' ' << _adf_infantry[1] << ' '
        << _adf_artillery[1] << '\n';
}

void Units::WriteObjective(std::ostream &out, int x, int y, int wx, int wy) const
{
    const Objective &objective = _objectives[x][y];
    // The first value that is not 0, used to recognise an exit by its negative number: values of
    // -50 and 0 are written as -50. Failing that, the text as read has precedence. Without a text,
    // equal values give one number, and 0 and 30 give "0/30".
    const int fixed = objective._value[0] != 0 ? objective._value[0] : objective._value[1];
    out << ObjectiveSection << ' ' << wx << ' ' << wy << ' ';
    if (fixed < 0)
        out << fixed;
    else if (!objective._spec.IsBlank())
        out << objective._spec;
    else if (objective._value[0] == objective._value[1])
        out << objective._value[0];
    else
        out << objective._value[0] << '/' << objective._value[1];
    out << ' ' << objective._owner;
    // Only the kind with two values carries its owners per turn; for the others the line ends
    // after the owner, which ReadObjective accepts. Turns without a record are filled with -1,
    // because the reader wants the full number once the first is there.
    if (objective._single == Objective::TwoValues) {
        for (int t = 0; t < _last_turn; ++t) {
            const bool recorded = t < static_cast<int>(objective._owner_by_turn.size());
            out << ' ' << (recorded ? objective._owner_by_turn[t] : -1);
        }
    }
    out << '\n';
}

void Units::WriteRecordSections(std::ostream &out) const
{
    for (const auto *node = _scheduled.Head(); node != nullptr; node = node->_next) {
        out << ScheduledSection << ' ';
        node->_value.Write(out, _ob);
    }
    // The fallen lines get their newline here, unlike the scheduled, release and reinforcement
    // lines around them.
    for (const auto *node = _fallen.Head(); node != nullptr; node = node->_next) {
        out << FallenSection << ' ';
        node->_value.Write(out, _ob);
        out << '\n';
    }
    for (const auto *node = _releases.Head(); node != nullptr; node = node->_next) {
        out << ReleaseSection << ' ';
        node->_value.Write(out, _ob);
    }
    for (int s = 0; s < 2; ++s) {
        for (const auto *node = _arrived[s].Head(); node != nullptr; node = node->_next) {
            out << ReinforceSection << ' ' << s << ' ';
            node->_value.Write(out, _ob);
        }
    }
}

void Units::WriteListSections(std::ostream &out) const
{
    // One line per counter from the head on, which ReadListCounter appends again, so a list keeps
    // its order.
    const auto write_list = [&](int code, const HexStack &list) {
        for (const auto *node = list.Head(); node != nullptr; node = node->_next) {
            out << code << ' ';
            node->_value.Write(out, _ob);
            out << '\n';
        }
    };
    write_list(ExitSection, _exited);
    write_list(DeadSection, _dead);
    write_list(SaveSection, _saved);
}

void Units::WriteSections(std::ostream &out, int x0, int y0, int width, int height,
                          bool whole) const
{
    // The region may reach beyond the map, so it is clipped for the search, while the hexes are
    // still numbered from the unclipped x0 and y0. With x0 = -2 and a width of 5, map columns 0 to
    // 2 are written as 2 to 4.
    const int x_begin = std::max(x0, 0);
    const int y_begin = std::max(y0, 0);
    const int x_end = std::min(x0 + width, _width);
    const int y_end = std::min(y0 + height, _height);
    // The hex lines are built in one text, handed to the stream before each writer that writes
    // to the stream itself, and at the end.
    TextBuilder text;
    const auto flush = [&] {
        const std::string_view built = text.View();
        out.write(built.data(), static_cast<std::streamsize>(built.size()));
        text.Clear();
    };
    // The section code and the hex as the region numbers it, each followed by a blank.
    const auto hex_line = [&](int code, int x, int y) {
        text.Numbers(' ', code, x - x0, y - y0);
    };
    // The stretches of grid cells to search, as indices into a grid's cells, column by column as
    // the reader expects them. Whole columns lie one after another: they are one stretch.
    const int rows = _height;
    // On a map 50 rows high, columns 3 to 5 in full are the one stretch from 150 up to 300.
    // Limited to rows 10 to 19 they are three: 160 to 170, 210 to 220 and 260 to 270, each without
    // its end.
    const auto each_stretch = [&](auto search) {
        if (x_begin >= x_end || y_begin >= y_end) return;
        if (y_begin == 0 && y_end == rows) {
            search(x_begin * rows, x_end * rows);
            return;
        }
        for (int x = x_begin; x < x_end; ++x)
            search(x * rows + y_begin, x * rows + y_end);
    };
    // Each hex whose cell, seen through `key`, is not `none`.
    const auto each_set = [&](const auto &grid, auto key, auto none, auto write) {
        // The grid keeps its cells in one block, column after column, so the first column's
        // pointer reaches them all. The hex is regained from the index: with 50 rows, 267 is
        // column 5, row 17.
        const auto *cells = grid[0];
        each_stretch([&](int begin, int end) {
            for (int i = NextSet(cells, begin, end, key, none); i < end;
                 i = NextSet(cells, i + 1, end, key, none))
                write(i / rows, i % rows, cells[i]);
        });
    };
    const auto int_value = [](int cell) {
        return cell;
    };
    // The same over the two sides' grids of one kind: each hex where either is not 0.
    const auto each_set_of_sides = [&](const std::array<Grid<int>, 2> &grids, auto write) {
        const int *first = grids[0][0];
        const int *second = grids[1][0];
        each_stretch([&](int begin, int end) {
            // Merges the two sides' set cells in ascending order. With side 0 set at 4 and 9 and
            // side 1 at 9, `write` is called for 4 and then once for 9 with both values. A side
            // that has run out stands at the end of the stretch and no longer decides the minimum.
            int next_first = NextSet(first, begin, end, int_value, 0);
            int next_second = NextSet(second, begin, end, int_value, 0);
            for (int i = std::min(next_first, next_second); i < end;
                 i = std::min(next_first, next_second)) {
                write(i / rows, i % rows, first[i], second[i]);
                // Both sides are compared with i, not one or the other: on a hex set for both,
                // each search has to move on or the hex would be written twice.
                if (next_first == i) next_first = NextSet(first, i + 1, end, int_value, 0);
                if (next_second == i) next_second = NextSet(second, i + 1, end, int_value, 0);
            }
        });
    };

    // NextSet compares keys with XOR, which pointers do not offer, so the head pointer is passed
    // as an integer, 0 for an empty stack. The hex follows the counter on the line, the order in
    // which ReadCounter takes them.
    each_set(
        _units, [](const HexStack &stack) { return reinterpret_cast<uintptr_t>(stack.Head()); },
        uintptr_t{0},
        [&](int x, int y, const HexStack &stack) {
            for (const auto *node = stack.Head(); node != nullptr; node = node->_next) {
                text.Numbers(' ', static_cast<int>(CounterSection));
                node->_value.AppendText(text, _ob);
                text.Char(' ');
                text.Numbers(' ', x - x0);
                text.Number(y - y0);
                text.Char('\n');
            }
        });
    // A region leaves out what only the whole battle can carry over: the record lists, entry
    // costs, spotted marks, bodies, listed counters and trench values. The text is flushed first
    // because the record writer goes straight to the stream and would otherwise overtake the
    // counters.
    if (whole) {
        flush();
        WriteRecordSections(out);
        each_set(
            _entry_cost, [](signed char cell) { return cell; }, static_cast<signed char>(0),
            [&](int x, int y, signed char cost) {
                hex_line(CostSection, x, y);
                text.Number(static_cast<int>(cost));
                text.Char('\n');
            });
    }
    each_set(
        _objectives, [](const Objective &objective) { return objective._owner; }, -1,
        [&](int x, int y, const Objective &) {
            flush();
            WriteObjective(out, x, y, x - x0, y - y0);
        });
    if (whole) {
        // Spotted marks take a line for each side that has one, while the bodies below put both
        // sides on a single line, 0 included, as ReadBodies expects two numbers.
        each_set_of_sides(_spotted, [&](int x, int y, int first, int second) {
            for (int s = 0; s < 2; ++s) {
                const int spotted = s == 0 ? first : second;
                if (spotted == 0) continue;
                hex_line(SpottedSection, x, y);
                text.Numbers(' ', s);
                text.Number(spotted);
                text.Char('\n');
            }
        });
        each_set_of_sides(_casualties, [&](int x, int y, int first, int second) {
            hex_line(BodiesSection, x, y);
            text.Numbers(' ', first);
            text.Number(second);
            text.Char('\n');
        });
    }
    each_set(
        _breastworks, [](DirectionSet sides) { return sides.Value(); }, 0,
        [&](int x, int y, DirectionSet sides) {
            hex_line(BreastworksSection, x, y);
            text.Number(sides.Value());
            text.Char('\n');
        });
    // The sides decide whether there is a bridge; a value without sides is not written.
    each_set(
        _bridges, [](const Bridge &bridge) { return bridge._sides.Value(); }, DirectionNone,
        [&](int x, int y, const Bridge &bridge) {
            hex_line(BridgeSection, x, y);
            text.Numbers(' ', bridge._sides.Value());
            text.Number(bridge._value);
            text.Char('\n');
        });
    if (whole) {
        flush();
        WriteListSections(out);
    }
    each_set(_hex_flags, int_value, 0, [&](int x, int y, int flags) {
        hex_line(HexFlagsSection, x, y);
        // Written without a sign, as ReadHexFlags reads it.
        text.Number(static_cast<unsigned>(flags));
        text.Char('\n');
    });
    // The empty value here is -1 and not 0, since 0 names the first side.
    each_set(_source, int_value, -1, [&](int x, int y, int source) {
        hex_line(SourceSection, x, y);
        text.Number(source);
        text.Char('\n');
    });
    if (whole) {
        each_set(_trench_value, int_value, 0, [&](int x, int y, int trench) {
            hex_line(TrenchSection, x, y);
            text.Number(trench);
            text.Char('\n');
        });
    }
    text.Number(static_cast<int>(EndOfSections));
    text.Char('\n');
    // The callers write the script lines directly to the stream next, so the built text must be
    // out before this returns.
    flush();
}

bool Units::Write(std::ostream &out) const
{
    XC_TRACE(TraceMain);
    WriteHeader(out);
    WriteSections(out, 0, 0, _width, _height, true);
    out << _script_count << ' ' << _script_index << '\n';
    for (const AIScriptList &list : _scripts)
        list.Write(out, _ob, 0, 0);
    // A stream error stays set once it has happened, so this one test covers the header, the
    // sections and the scripts.
    return out.good();
}

// Writes a part of the map in the layout of a full file. The header is that of the whole battle,
// with its losses and file names, while hexes in sections and scripts are counted from the
// region's corner.
bool Units::WriteRegion(std::ostream &out, int x0, int y0, int width, int height) const
{
    XC_TRACE(TraceLevel);
    WriteHeader(out);
    WriteSections(out, x0, y0, width, height, false);
    out << _script_count << ' ' << _script_index << '\n';
    const auto inside = [&](HexCoord hex) {
        return hex._x >= x0 && hex._x < x0 + width && hex._y >= y0 && hex._y < y0 + height;
    };
    for (const AIScriptList &list : _scripts) {
        // Each list is copied with the entries that lie inside the region or have no hex. A list
        // left empty is still written with its name, because the count and the index above refer
        // to the full set.
        AIScriptList region;
        region._name = list._name;
        for (const auto *node = list._entries.Head(); node != nullptr; node = node->_next) {
            if (node->_value._script._hex.IsNone() || inside(node->_value._script._hex))
                region._entries.Append(node->_value);
        }
        region.Write(out, _ob, x0, y0);
    }
    return out.good();
}

// ---------------------------------------------------------------- scenario files

bool Units::ReadScenarioFile(const char *name)
{
    XC_TRACE(TraceMain);
    const String path = GameFile(ScenariosFolder, name);
    // ReadScenario is handed over as the reading step, so opening the file stays with
    // ReadGameFile, whose answer is passed on unchanged.
    return ReadGameFile(path, [this](std::istream &in) { return ReadScenario(in); });
}
