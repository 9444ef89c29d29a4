#pragma once
// One order of the computer opponent: what a formation (or a single scripted unit or leader) is
// told to do, where its units stand and who leads it; saved with the battle as one text line.

#include "src/Base/Bounding.h"
#include "src/Base/Counter.h"
#include "src/Base/Misc.h"

#include <iosfwd>

// Order types, from the most defensive to the most aggressive.
constexpr int OrderDefendExtreme = 0;
constexpr int OrderDefend = 1;
constexpr int OrderNone = 2;
constexpr int OrderAttack = 3;
constexpr int OrderAttackExtreme = 4;
constexpr int OrderTypeCount = 5;

// How an order was made; the log shows the three-letter codes.
constexpr int OrderModeDefault = 0;
constexpr int OrderModeArmyAttack = 1;
constexpr int OrderModeArmyDefend = 2;
constexpr int OrderModeAttackFirstFlank = 3;
constexpr int OrderModeAttackSecondFlank = 4;
constexpr int OrderModeDefendFirstNearObjective = 5;
constexpr int OrderModeDefendSecondNearObjective = 6;
constexpr int OrderModeDefendFirstNearEnemy = 7;
constexpr int OrderModeDefendSecondNearEnemy = 8;
constexpr int OrderModeFallBack = 9;
constexpr int OrderModeScript = 10;
constexpr int OrderModeReserve = 11;
constexpr int OrderModeCount = 12;

// Order flag bits.
constexpr unsigned OrderWeak = 0x1;          // effective strength below WeakShare of nominal
constexpr unsigned OrderCrossingAhead = 0x2; // water, creek or cut ahead on the order's path

constexpr int OctantCount = 8;

class Order
{
public:
    Order();
    Order(Item *formation, int type, int objective_x, int objective_y, int box_x_min, int box_x_max,
          int box_y_min, int box_y_max, const Counter &commander, int commander_x, int commander_y,
          unsigned flags);

    // Integer centre of the box; (-1,-1) for the empty box.
    HexCoord BoxCentre() const;
    // The octant from (x1, y1) toward (x2, y2): 1 when it leads right, 2 when it leads down, 4
    // when it is mostly horizontal (diagonals included); a point to itself gives 4.
    static int Direction(int x1, int y1, int x2, int y2);
    [[nodiscard]] static bool IsAttack(int type)
    {
        return type == OrderAttack || type == OrderAttackExtreme;
    }
    [[nodiscard]] static bool IsDefend(int type)
    {
        return type == OrderDefendExtreme || type == OrderDefend;
    }
    // "DE", "D", "NO", "A", "AE"; "??" outside the table.
    static const char *TypeCode(int type);
    // The Order Dialog's label of a type; "Unknown" outside the table.
    static const char *TypeLabel(int type);
    // "UDF" ... "RES"; "???" outside the table.
    static const char *ModeCode(int mode);

    // A new objective and type; the octant follows the objective.
    void Set(int type, int column, int row, int mode, int sequence);
    void SetCommander(const Counter &commander, int column, int row);
    // How the computer opponent walks the box: the octant toward the objective, turned half
    // round when the commander stands on the map and is not in column.
    int ScanOrder() const;
    // The first hex of the box walk in a scan order: the box corner for the order modulo 4;
    // (-1,-1) for an empty box.
    HexCoord FirstScanHex(int scan_order) const;
    // The hex after `hex` in the walk: orders 0 to 3 go row by row, 4 to 7 column by column;
    // (-1,-1) once the walk leaves the box.
    HexCoord NextScanHex(int scan_order, HexCoord hex) const;
    [[nodiscard]] bool IsWeak() const { return (_flags & OrderWeak) != 0; }
    [[nodiscard]] bool HasCrossingAhead() const { return (_flags & OrderCrossingAhead) != 0; }

    // The text line without its line end; sequence and mode are not saved.
    bool Write(std::ostream &out, const OB &ob) const;
    // Reads the line's fields into this order; flags2 of the commander only in the newer format.
    // The formation word "0" reads as no formation; a word naming no item fails. Fields that no
    // order can hold (type, octant, a box or hex with negative bounds) fail too. On failure the
    // read-error flag is set and this order is unchanged.
    [[nodiscard]] bool Read(std::istream &in, const OB &ob, bool with_flags2);
    // Box, objective and commander hex lie on a width x height map, or are none.
    [[nodiscard]] bool FitsMap(int width, int height) const;

    Item *_formation;
    int _type;
    HexCoord _objective;
    BoundingBox _box;
    Counter _commander;
    HexCoord _commander_hex;
    int _octant;
    unsigned _flags;
    int _sequence;
    int _mode;
};
