/*
 * Builds one order, aims it, walks the hexes of its box and turns it into a text line and back.
 * The octant links these parts: the full constructor and Set derive it through Direction,
 * ScanOrder turns it into a scan order, and FirstScanHex and NextScanHex step through the box by
 * that number. Write and Read share one field order, so a change to one needs the same change in
 * the other. Read checks what can be judged without a map, and FitsMap checks the rest.
 */
#include "src/Ai/Order.h"

#include "common/addons/lib/Logging.h"

#include <array>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

// Indexed by the order type, so the strings must follow the type constants: index 3, OrderAttack,
// gives "A". A count raised without a new string would leave a null pointer at the end.
constexpr std::array<const char *, OrderTypeCount> TypeCodes = {"DE", "D", "NO", "A", "AE"};
constexpr std::array<const char *, OrderTypeCount> TypeLabels = {
    "Defend (Extreme)", "Defend", "No Order", "Attack", "Attack (Extreme)"};
constexpr std::array<const char *, OrderModeCount> ModeCodes = {
    "UDF", "AAT", "ADE", "ATL", "ATR", "DRL", "DRR", "DDL", "DDR", "FBA", "SCR", "RES"};

// Scan orders: bit 0 walks leftward (from the largest column), bit 1 upward (from the largest
// row); the first four walk rows, the next four columns.
constexpr int ScanCorners = 4;
// These bits match the ones Direction sets: an objective to the right sets bit 0, so the walk
// starts at the right edge of the box, the side nearest the objective.
constexpr int ScanLeftward = 1;
constexpr int ScanUpward = 2;

int ScanIndex(int scan_order)
{
    // The remainder of a negative number is negative in C++, so it is lifted by 8 and reduced
    // again: -1 becomes 7.
    return ((scan_order % OctantCount) + OctantCount) % OctantCount;
}

// The formation word of an order that names none.
constexpr const char *NoItemWord = "0";

bool Fail(std::istream &in)
{
    in.setstate(std::ios_base::failbit);
    _read_error = true;
    return false;
}

// A hex field is a position on some map or the marker (-1,-1).
bool IsHexOrNone(HexCoord hex)
{
    return hex.IsNone() || (hex._x >= 0 && hex._y >= 0);
}

bool IsBoxShape(const BoundingBox &box)
{
    return box.IsEmpty() || (box._x_min >= 0 && box._y_min >= 0 && box._x_min <= box._x_max &&
                             box._y_min <= box._y_max);
}

bool IsOnMapOrNone(HexCoord hex, int width, int height)
{
    return hex.IsNone() || (hex._x >= 0 && hex._x < width && hex._y >= 0 && hex._y < height);
}

// The commander counter of an order line. The counter reader refuses an unknown item, but an
// order without a commander carries a default counter, written with the item word "0".
bool ReadCommander(std::istream &in, const OB &ob, bool with_flags2, Counter &commander)
{
    std::string path;
    if (!ReadItemPath(in, path)) return Fail(in);
    int facing = 0;
    int position = 0;
    int strength = 0;
    int fatigue = 0;
    int movement_used = 0;
    unsigned flags = 0;
    unsigned flags2 = 0;
    if (!(in >> facing >> position >> strength >> fatigue >> movement_used >> flags))
        return Fail(in);
    if (with_flags2 && !(in >> flags2)) return Fail(in);
    if (path == NoItemWord) {
        Counter none;
        none._facing = facing;
        none._position = position;
        none._strength = strength;
        none._fatigue = fatigue;
        none._movement_used = movement_used;
        none._flags = flags;
        none._flags2 = flags2;
        commander = none;
        return true;
    }
    // The counter's own reader keeps its repairs and its refusal of formations in one place.
    std::ostringstream fields;
    fields << path << ' ' << facing << ' ' << position << ' ' << strength << ' ' << fatigue << ' '
           << movement_used << ' ' << flags << ' ' << flags2;
    std::istringstream counter_in(fields.str());
    Counter read;
    // The rebuilt text has its own stream, so a refusal there leaves the caller's stream unmarked
    // until Fail carries it over.
    if (!read.Read(counter_in, ob, with_flags2)) return Fail(in);
    commander = read;
    return true;
}

} // namespace

Order::Order()
    : _formation(nullptr)
    , _type(OrderNone)
    , _octant(0)
    , _flags(0)
    , _sequence(0)
    , _mode(OrderModeDefault)
{}

Order::Order(Item *formation, int type, int objective_x, int objective_y, int box_x_min,
             int box_x_max, int box_y_min, int box_y_max, const Counter &commander, int commander_x,
             int commander_y, unsigned flags)
    : _formation(formation)
    , _type(type)
    , _objective(objective_x, objective_y)
    , _commander(commander)
    , _commander_hex(commander_x, commander_y)
    , _octant(0)
    , _flags(flags)
    , _sequence(0)
    , _mode(OrderModeDefault)
{
    _box._x_min = box_x_min;
    _box._x_max = box_x_max;
    _box._y_min = box_y_min;
    _box._y_max = box_y_max;
    // The centre is read from _box, so the four bounds must be set first. Columns 2 to 6 and rows
    // 4 to 8 have the centre (4,6); toward (10,5) the octant is 1 + 4 = 5.
    const HexCoord centre = BoxCentre();
    _octant = Direction(centre._x, centre._y, _objective._x, _objective._y);
}

HexCoord Order::BoxCentre() const
{
    // In wide arithmetic: the bounds of a box read from a file may be anything.
    const long long x = (static_cast<long long>(_box._x_min) + _box._x_max) / 2;
    const long long y = (static_cast<long long>(_box._y_min) + _box._y_max) / 2;
    return HexCoord(static_cast<int>(x), static_cast<int>(y));
}

int Order::Direction(int x1, int y1, int x2, int y2)
{
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    int octant = 0;
    if (dx > 0) octant += 1;
    if (dy > 0) octant += 2;
    if (std::llabs(dx) >= std::llabs(dy)) octant += 4;
    return octant;
}

const char *Order::TypeCode(int type)
{
    return type >= 0 && type < OrderTypeCount ? TypeCodes[type] : "??";
}

const char *Order::TypeLabel(int type)
{
    return type >= 0 && type < OrderTypeCount ? TypeLabels[type] : "Unknown";
}

const char *Order::ModeCode(int mode)
{
    return mode >= 0 && mode < OrderModeCount ? ModeCodes[mode] : "???";
}

// Formation, box, commander and flags stay as they are. The octant follows the box as it is now;
// extending the box later does not change it until Set runs again.
void Order::Set(int type, int column, int row, int mode, int sequence)
{
    _type = type;
    _objective = HexCoord(column, row);
    _mode = mode;
    _sequence = sequence;
    const HexCoord centre = BoxCentre();
    _octant = Direction(centre._x, centre._y, column, row);
}

void Order::SetCommander(const Counter &commander, int column, int row)
{
    _commander = commander;
    _commander_hex = HexCoord(column, row);
}

int Order::ScanOrder() const
{
    constexpr int HalfTurn = OctantCount / 2;
    // Adding 4 modulo 8 keeps the two corner bits and flips the choice of rows or columns: octant
    // 5 becomes 1, so the walk starts in the same corner but goes row by row. A commander column
    // of -1 means that none stands on the map.
    if (_commander_hex._x != -1 && !_commander.IsColumn())
        return (_octant + HalfTurn) % OctantCount;
    return _octant;
}

HexCoord Order::FirstScanHex(int scan_order) const
{
    if (_box.IsEmpty()) return HexCoord();
    const int corner = ScanIndex(scan_order) % ScanCorners;
    const int x = (corner & ScanLeftward) != 0 ? _box._x_max : _box._x_min;
    const int y = (corner & ScanUpward) != 0 ? _box._y_max : _box._y_min;
    return HexCoord(x, y);
}

// The previous hex is all the walk depends on, so a caller passes back what it was last given. In
// a box of columns 2 to 4 and rows 5 to 6, order 1 yields (4,5), (3,5), (2,5), (4,6), (3,6), (2,6)
// and then (-1,-1).
HexCoord Order::NextScanHex(int scan_order, HexCoord hex) const
{
    if (_box.IsEmpty() || hex.IsNone()) return HexCoord();
    const int index = ScanIndex(scan_order);
    const int corner = index % ScanCorners;
    const int dx = (corner & ScanLeftward) != 0 ? -1 : 1;
    const int dy = (corner & ScanUpward) != 0 ? -1 : 1;
    int x = hex._x;
    int y = hex._y;
    if (index < ScanCorners) {
        x += dx;
        if (x < _box._x_min || x > _box._x_max) {
            x = dx > 0 ? _box._x_min : _box._x_max;
            y += dy;
        }
    } else {
        y += dy;
        if (y < _box._y_min || y > _box._y_max) {
            y = dy > 0 ? _box._y_min : _box._y_max;
            x += dx;
        }
    }
    // The inner coordinate has been wrapped back inside by now, so this ends the walk once the
    // outer one has passed the last row or column.
    if (x < _box._x_min || x > _box._x_max || y < _box._y_min || y > _box._y_max) return HexCoord();
    return HexCoord(x, y);
}

bool Order::Write(std::ostream &out, const OB &ob) const
{
    XC_TRACE(TraceFrequent);
    out << ob.PathOf(_formation) << ' ' << _type << ' ' << _objective << ' ';
    _box.Write(out) << ' ';
    _commander.Write(out, ob);
    out << ' ' << _octant << ' ' << _commander_hex << ' ' << _flags;
    return out.good();
}

bool Order::Read(std::istream &in, const OB &ob, bool with_flags2)
{
    XC_TRACE(TraceFrequent);
    // Everything is read into a local order, so an early return cannot leave a half-read one
    // behind. The final copy also resets _sequence to 0 and _mode to the default, as neither is in
    // the line.
    Order read;
    std::string path;
    if (!ReadItemPath(in, path)) return Fail(in);
    if (path != NoItemWord) {
        read._formation = ob.FindItem(path.c_str());
        if (read._formation == nullptr) return Fail(in);
    }
    if (!(in >> read._type >> read._objective) || !read._box.Read(in)) return Fail(in);
    if (!ReadCommander(in, ob, with_flags2, read._commander)) return Fail(in);
    if (!(in >> read._octant >> read._commander_hex >> read._flags)) return Fail(in);
    if (read._type < 0 || read._type >= OrderTypeCount) return Fail(in);
    if (read._octant < 0 || read._octant >= OctantCount) return Fail(in);
    // Only lower bounds and the order of the box's bounds can be tested here; the upper limits
    // depend on the map.
    if (!IsBoxShape(read._box) || !IsHexOrNone(read._objective) ||
        !IsHexOrNone(read._commander_hex))
        return Fail(in);
    *this = read;
    return true;
}

bool Order::FitsMap(int width, int height) const
{
    if (!IsOnMapOrNone(_objective, width, height)) return false;
    if (!IsOnMapOrNone(_commander_hex, width, height)) return false;
    // An empty box holds no hexes to place, so its bounds are not compared with the map.
    if (_box.IsEmpty()) return true;
    return _box._x_min >= 0 && _box._x_max < width && _box._y_min >= 0 && _box._y_max < height &&
           _box._x_min <= _box._x_max && _box._y_min <= _box._y_max;
}
