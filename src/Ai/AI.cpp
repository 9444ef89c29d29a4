/*
 * Keeps both sides' orders and a cursor that walks them: one order of the side to move and one hex
 * of that order's scan. NewPhase runs the rules' phase start, then refreshes the order boxes,
 * sorts the orders and sets the cursor, which NextHex and NextOrder move on. ComputeEnemyDistances
 * fills a grid that EnemyDistance reads and MeasureOrderFront sums up as a nearest and farthest
 * distance, so the grid has to be computed first. Write stores units, orders and cursor, and Read
 * takes them back in that order. The fog flags decide what a side is shown.
 */
#include "src/Ai/AI.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Misc.h"

#include <istream>
#include <ostream>
#include <vector>

namespace {

// Direction bits 1 ("Up") doubling to 32 ("Up-Left").
constexpr int FirstDirection = 1;
// Each direction is a single bit, so loops shift left from 1 to 32 and visit six neighbours.
constexpr int LastDirection = 32;
// Units that cannot hold a front line.
constexpr unsigned NotInLine = CounterRouted | CounterUncrewed | CounterFixed | CounterSpiked;
// Battle files carry the commander's second flag word in orders from this version on.
constexpr int OrdersFlags2Version = 19;

// Guards every use of a side as an array index, and also 1 - side, which is the other side only
// for 0 and 1.
bool ValidSide(int side)
{
    return side == 0 || side == 1;
}

} // namespace

AI::AI()
    : _front_nearest(FrontNone)
    , _front_farthest(FrontNoneFarthest)
    , _current_order(nullptr)
    , _current_hex()
    , _scan_order(1)
{
    XC_TRACE(TraceMain);
    // The tuning values read "Data/main.ai" as they are built.
    AllocateDistances();
}

AI::~AI() = default;

// Without a map there is no grid at all. A fresh grid is all zeros, which EnemyDistance reads as
// the full horizon, that is, no enemy near.
void AI::AllocateDistances()
{
    if (Width() > 0 && Height() > 0)
        _enemy_distance.Allocate(Width(), Height(), 0);
    else
        _enemy_distance.Free();
}

void AI::NoCursor()
{
    _current_order = nullptr;
    _current_hex = HexCoord();
}

// ---- engine slots

bool AI::HexShowsUnits(int x, int y) const
{
    if (!IsOnMap(x, y) || _units[x][y].IsEmpty()) return false;
    const int side = HexSide(x, y);
    // A hex held by neither side has no entry in the fog and spotting tables, so its units are
    // simply shown.
    if (!ValidSide(side)) return true;
    const int other = 1 - side;
    // Through the fog test that lifts when the battle has ended: then every unit shows.
    // Spiked guns and empty batteries give nothing away unless their own side looks at them.
    if (HasFogOfWar(other) && HexHasNoLiveUnits(x, y) && _spotted[side][x][y] != 1) return false;
    if (HasFogOfWar(side)) return SpottedByEnemy(x, y) == 1;
    return true;
}

int AI::SideAIMode(int side) const
{
    return ValidSide(side) ? _ai_mode[side] : ModeManual;
}

int AI::StackingPercent() const
{
    return _aidata._stacking_percent;
}

int AI::ColumnStackingPercent() const
{
    return _aidata._column_stacking_percent;
}

int AI::StackingRange() const
{
    return _aidata._stacking_range;
}

bool AI::HasFogOfWar(int side) const
{
    // Once the battle is over both sides see everything.
    if (_game_ended) return false;
    return ValidSide(side) && _ai_fog[side];
}

bool AI::OpponentHasFogOfWar(int side) const
{
    // Reads the setting itself, so unlike HasFogOfWar it does not turn false when the battle has
    // ended.
    return ValidSide(side) && _ai_fog[1 - side];
}

// Floods outward from the enemy's hexes, breadth first. A cell holds the horizon minus the
// distance: with a horizon of 10, an enemy hex gets 10, its neighbours 9, and so on down to 1,
// while hexes out of reach stay 0.
void AI::ComputeEnemyDistances()
{
    if (_enemy_distance.Size() != static_cast<size_t>(Width()) * Height()) AllocateDistances();
    _enemy_distance.Fill(0);
    const int horizon = _aidata._enemy_horizon;
    const int enemy = 1 - CurrentSide();
    std::vector<HexCoord> queue;
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            // Hexes with gunboats, or without an effective unit, do not count as a source of
            // distance.
            if (HexSide(x, y) == enemy && HasEffectiveUnit(x, y) && CountGunboats(x, y) == 0) {
                _enemy_distance[x][y] = horizon;
                queue.push_back(HexCoord(x, y));
            }
        }
    }
    // Walks by index because the queue grows inside the loop. The hex is copied out for the same
    // reason: push_back may move the elements and leave a reference dangling.
    for (size_t next = 0; next < queue.size(); ++next) {
        const HexCoord hex = queue[next];
        const int a = _enemy_distance[hex._x][hex._y];
        // From a value of 1 the neighbours could get only 0, which they already hold.
        if (a < 2) continue;
        for (int d = FirstDirection; d <= LastDirection; d <<= 1) {
            HexCoord n;
            if (!Neighbour(DirectionSet(d), hex._x, hex._y, n)) continue;
            // Only a higher value, meaning a nearer enemy, is written. Values leave the queue in
            // falling order, so a hex is set and queued at most once.
            if (_enemy_distance[n._x][n._y] < a - 1) {
                _enemy_distance[n._x][n._y] = a - 1;
                // The neighbour has a - 1, and below 2 it has nothing to pass on, so it is not
                // queued.
                if (a >= 3) queue.push_back(n);
            }
        }
    }
}

int AI::EnemyDistance(int x, int y) const
{
    const int horizon = _aidata._enemy_horizon;
    // Off the map, or while the grid does not match the map's size, the answer is the horizon, the
    // same as for a hex with no enemy in reach.
    if (!IsOnMap(x, y) || _enemy_distance.Size() != static_cast<size_t>(Width()) * Height())
        return horizon;
    return horizon - _enemy_distance[x][y];
}

int AI::MaxEnemyDistance() const
{
    return _aidata._enemy_horizon;
}

bool AI::ReadModuleData()
{
    // The map size can change with the module, so the old grid goes first. It is allocated again
    // even when the read fails, to match whatever size the map then has.
    _enemy_distance.Free();
    const bool ok = Column::ReadModuleData();
    AllocateDistances();
    return ok;
}

// ---- lifecycle

bool AI::New(const char *name, String &report, List<Arrival> &arrivals, List<int> &releases,
             List<HexCoord> &hexes)
{
    // Orders hold pointers to formations, so they are dropped before the new scenario is set up,
    // and stay dropped if that fails.
    ClearAllOrders();
    return Scenario::New(name, report, arrivals, releases, hexes);
}

// Takes back the selection, the cursor and the fog settings. The order lists and the AI modes are
// not cleared here.
void AI::Reset()
{
    ResetSelection();
    NoCursor();
    _ai_fog = {false, false};
}

void AI::ClearAllOrders()
{
    _orderset.Clear();
    // The cursor points at a node of the lists just cleared and would dangle.
    NoCursor();
}

void AI::ClearOrders(int side)
{
    if (!ValidSide(side)) return;
    // The cursor can still stand in the side's list from its last phase, and a resumed turn
    // would step on from there: it goes with the list.
    bool cursor_in_list = side == CurrentSide();
    for (const auto *n = _orderset.Orders(side).Head(); n != nullptr && !cursor_in_list;
         n = n->_next)
        cursor_in_list = n == _current_order;
    _orderset.ClearOrders(side);
    if (cursor_in_list) NoCursor();
}

String AI::NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                    List<int> &releases)
{
    String report = Scenario::NewPhase(hexes, rout_list, arrivals, releases);
    // Read only after the rules' phase start, so that it names the side now to move.
    const int s = CurrentSide();
    if (!ValidSide(s)) {
        NoCursor();
        return report;
    }
    const int o = 1 - s;
    const bool s_has = _orderset.Orders(s).Head() != nullptr;
    // With option bit 0x100 set, the side keeps its existing boxes here. Rebuilding empties the
    // boxes first, so the arrivals in the next step have to be added after it, not before.
    if ((_options & 0x100) == 0 && s_has) RebuildOrderBoxes(s);
    if (CurrentPhase() == 0 && s_has) ExtendOrderBoxesForArrivals();
    // In phase 1 the other side's boxes are rebuilt too, whatever the option bit says.
    if (CurrentPhase() == 1 && _orderset.Orders(o).Head() != nullptr) RebuildOrderBoxes(o);
    if (s_has) {
        // Sorting comes before FirstOrder, which takes the head of the list as it stands.
        _orderset.SortOrders(s);
        FirstOrder();
    } else {
        NoCursor();
    }
    return _ai_fog[s] ? String() : report;
}

// ---- the cursor

int AI::ScanOrder(const Order &order) const
{
    return order.ScanOrder();
}

void AI::FirstHex()
{
    if (_current_order == nullptr) {
        _current_hex = HexCoord();
        _scan_order = 1;
        return;
    }
    const Order &order = _current_order->_value;
    // Only phase 0 measures the front band. In other phases it keeps the values of the last
    // measurement.
    if (CurrentPhase() == 0) MeasureOrderFront(order);
    // NextHex goes on with this stored scan order, so it has to be set before the first hex is
    // asked for.
    _scan_order = ScanOrder(order);
    _current_hex = order.FirstScanHex(_scan_order);
}

void AI::NextHex()
{
    // Once the hex is none, further calls leave it so until FirstHex sets a new one.
    if (_current_order == nullptr || _current_hex.IsNone()) {
        _current_hex = HexCoord();
        return;
    }
    _current_hex = _current_order->_value.NextScanHex(_scan_order, _current_hex);
}

void AI::FirstOrder()
{
    const int side = CurrentSide();
    _current_order = ValidSide(side) ? _orderset.Orders(side).Head() : nullptr;
    FirstHex();
}

void AI::NextOrder()
{
    // After the last order the pointer becomes null and FirstHex clears the hex. Calling again
    // then changes nothing.
    if (_current_order != nullptr) _current_order = _current_order->_next;
    FirstHex();
}

void AI::MeasureOrderFront(const Order &order)
{
    // The extremes are set the wrong way round, so that the first unit measured replaces both.
    // Distances 3, 5 and 4 end as nearest 3 and farthest 5. If no unit qualifies, both keep these
    // marks.
    _front_nearest = FrontNone;
    _front_farthest = FrontNoneFarthest;
    if (order._box.IsEmpty()) return;
    const int side = CurrentSide();
    for (int x = order._box._x_min; x <= order._box._x_max; ++x) {
        for (int y = order._box._y_min; y <= order._box._y_max; ++y) {
            if (!IsOnMap(x, y) || HexSide(x, y) != side) continue;
            for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next) {
                const Counter &c = n->_value;
                if (c._item == nullptr || c.Formation() != order._formation) continue;
                // Guns, leaders and supply do not make a front, nor do counters with one of the
                // NotInLine flags.
                if (c.Has(NotInLine) || c._item->HasGuns()) continue;
                const int type = c._item->Type();
                if (type == ItemLeader || type == ItemSupply) continue;
                const int distance = EnemyDistance(x, y);
                if (distance < _front_nearest) _front_nearest = distance;
                if (distance > _front_farthest) _front_farthest = distance;
                // All counters in a hex share one distance, so the first that qualifies settles
                // the hex.
                break;
            }
        }
    }
}

// ---- box upkeep

void AI::ExtendOrderBoxesAt(int x, int y, int side)
{
    if (!IsOnMap(x, y) || HexSide(x, y) != side) return;
    for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next)
        _orderset.ExtendOrderBox(n->_value, x, y);
}

void AI::RebuildOrderBoxes(int side)
{
    if (!ValidSide(side)) return;
    // Boxes are only ever extended by the walk below, so without this they would keep hexes the
    // units have left.
    _orderset.ClearBoxes(side);
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y)
            ExtendOrderBoxesAt(x, y, side);
    }
}

void AI::RebuildOrderBox(Order &order, int side)
{
    order._box = BoundingBox();
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            if (HexSide(x, y) != side) continue;
            for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next) {
                const Counter &c = n->_value;
                // The null test on the order matters: a counter without a formation would
                // otherwise match an order without one.
                if (c._item == nullptr || order._formation == nullptr) continue;
                // The second comparison covers an order given to the counter's own item rather
                // than to the formation above it.
                if (c.Formation() != order._formation && c._item != order._formation) continue;
                order._box.Extend(x, y);
                if (c.IsCommandingLeader()) order.SetCommander(c, x, y);
            }
        }
    }
}

// Reinforcements not yet on the map count at their entry hex, so an order's box already covers the
// place where its units will appear. Entries off the map are skipped.
void AI::ExtendOrderBoxesForArrivals()
{
    const int side = CurrentSide();
    if (!ValidSide(side)) return;
    for (const auto *r = Reinforcements(side).Head(); r != nullptr; r = r->_next) {
        const HexCoord hex = r->_value._hex;
        if (!IsOnMap(hex._x, hex._y)) continue;
        for (const auto *u = r->_value._units.Head(); u != nullptr; u = u->_next)
            _orderset.ExtendOrderBox(u->_value, hex._x, hex._y);
    }
}

// ---- questions

int AI::OrderTypeOf(const Item *item) const
{
    // Looks only for an order given to this very item. FindUnitOrder is the one that falls back on
    // the formation.
    const Order *order = item == nullptr ? nullptr : _orderset.FindOrder(item);
    return order == nullptr ? OrderNone : order->_type;
}

bool AI::FindUnitOrder(const Counter &counter, Order &out) const
{
    const Order *order = counter._item == nullptr ? nullptr : _orderset.FindOrder(counter._item);
    if (order == nullptr) {
        const Item *formation = counter.Formation();
        if (formation != nullptr) order = _orderset.FindOrder(formation);
    }
    if (order == nullptr) return false;
    // Hands out a copy, so changing it does not alter the order in the list. When no order is
    // found, out is left as it was.
    out = *order;
    return true;
}

// A unit's own order does not hide its formation's here. With another kind of order of its own and
// a defend order on the formation, the answer is true, although FindUnitOrder would return the
// unit's own.
bool AI::HasDefendOrder(const Counter &counter) const
{
    if (counter._item != nullptr) {
        const Order *own = _orderset.FindOrder(counter._item);
        if (own != nullptr && Order::IsDefend(own->_type)) return true;
    }
    const Item *formation = counter.Formation();
    if (formation == nullptr) return false;
    const Order *order = _orderset.FindOrder(formation);
    return order != nullptr && Order::IsDefend(order->_type);
}

bool AI::IsNegativeObjective(int x, int y, int side) const
{
    if (!IsOnMap(x, y)) return false;
    const Objective &objective = _objectives[x][y];
    // The value depends on the turn, so the same objective can be negative on one turn and not on
    // another.
    return objective.IsObjective() && objective.Value(Phase::Turn()) < 0 &&
           objective._owner == side;
}

bool AI::CanShowHex(int x, int y) const
{
    const int side = CurrentSide();
    if (!ValidSide(side) || !_ai_fog[side]) return true;
    return IsOnMap(x, y) && _spotted[1 - side][x][y] == 1;
}

// Mixes the cursor's hex with the date by XOR, so the same hex at the same time gives the same
// number again, also after a reload. Hex 12/10 contributes 12 ^ 10 = 6.
int AI::DecisionValue() const
{
    const Date &date = GetDate();
    return _current_hex._x ^ _current_hex._y ^ date._year ^ date._month ^ date._day ^ date._hour ^
           date._minute;
}

void AI::Trace(const char *word, const Order &order) const
{
    if (_ai_loglevel <= 0) return;
    static const char *const kinds[] = {"Army",   "Corps", "Division", "Brigade",
                                        "Leader", "Unit",  "Supply",   "Ship"};
    const Item *f = order._formation;
    const int kind = f == nullptr ? -1 : f->Type();
    // The item type is the index into the names, which must keep its order. No formation, or a
    // type outside 0 to 7, gives an empty name.
    const char *kind_name = kind >= 0 && kind < 8 ? kinds[kind] : "";
    const char side = f != nullptr && f->_side == 1 ? 'C' : 'U';
    const char side_text[2] = {side, '\0'};
    const char flags[3] = {(order._flags & 0x1) != 0 ? 'S' : '-',
                           (order._flags & 0x2) != 0 ? 'C' : '-', '\0'};
    const HexCoord obj = order._objective;
    // Stays 0 when the target is no objective; the line then shows "N" instead of "O".
    int value = 0;
    if (IsOnMap(obj._x, obj._y) && _objectives[obj._x][obj._y].IsObjective())
        value = _objectives[obj._x][obj._y]._value[0];
    const Date &date = GetDate();
    logit_raw(3, __func__,
              "%02d:%02d %-5.5s: %s %-8.8s (%-20.20s): %-2.2s (%-2.2s) %03d/%03d -> %03d/%03d "
              "%s(%04d) %-3.3s (%03d)\n",
              date._hour, date._minute, word, side_text, kind_name,
              f == nullptr ? "" : f->_name.Text(), Order::TypeCode(order._type), flags,
              order._commander_hex._x, order._commander_hex._y, obj._x, obj._y,
              value != 0 ? "O" : "N", value, Order::ModeCode(order._mode), order._sequence);
}

// ---- the battle file

bool AI::Write(std::ostream &out) const
{
    if (!Units::Write(out)) return false;
    _orderset.WriteOrders(out, _ob);
    // The cursor is saved as a place in the current side's list, counted from 1, because a pointer
    // means nothing in a file. The third order is written as 3, and 0 stands for no order.
    int position = 0;
    const int side = CurrentSide();
    if (_current_order != nullptr && ValidSide(side)) {
        int index = 1;
        for (const auto *n = _orderset.Orders(side).Head(); n != nullptr; n = n->_next, ++index) {
            if (n == _current_order) {
                position = index;
                break;
            }
        }
    }
    out << position << ' ' << _current_hex._x << ' ' << _current_hex._y << '\n';
    return true;
}

bool AI::ReadCursor(std::istream &in)
{
    int position = 0;
    HexCoord hex;
    if (!(in >> position >> hex._x >> hex._y)) return false;
    if (position < 0) return false;
    if (!hex.IsNone() && !IsOnMap(hex._x, hex._y)) return false;
    const int side = CurrentSide();
    List<Order>::Node *order = nullptr;
    if (position > 0 && ValidSide(side)) {
        order = _orderset.Orders(side).Head();
        // Position 3 takes two steps from the head. A position beyond the end of the list gives
        // null, which is read as no cursor rather than as an error.
        for (int i = 1; i < position && order != nullptr; ++i)
            order = order->_next;
    }
    _current_order = order;
    _current_hex = order == nullptr ? HexCoord() : hex;
    if (order != nullptr && !_current_hex.IsNone()) {
        // A saved hex must lie inside the order's box, since the scan goes on from it. On this
        // failure the cursor is already set, and Read clears it.
        const BoundingBox &box = order->_value._box;
        if (box.IsEmpty() || hex._x < box._x_min || hex._x > box._x_max || hex._y < box._y_min ||
            hex._y > box._y_max)
            return false;
    }
    _scan_order = order == nullptr ? 0 : ScanOrder(order->_value);
    return true;
}

bool AI::Read(std::istream &in, bool convert)
{
    ClearAllOrders();
    if (!Scenario::Read(in, convert)) return false;
    // The order lists are put in place only when both read well.
    if (!_orderset.ReadOrders(in, _ob, _read_version >= OrdersFlags2Version, *this)) return false;
    if (!ReadCursor(in)) {
        // The orders themselves read well, but without a valid cursor they are dropped again, so a
        // failed read leaves no orders behind.
        _read_error = true;
        ClearAllOrders();
        return false;
    }
    _front_nearest = FrontNone;
    _front_farthest = FrontNoneFarthest;
    // The front band is not in the file, so it is measured again, in phase 0 only, as FirstHex
    // does.
    if (_current_order != nullptr && CurrentPhase() == 0) MeasureOrderFront(_current_order->_value);
    return true;
}

void AI::SetAIMode(int side, int mode)
{
    // A wrong side or mode is ignored and the old mode stays.
    if (ValidSide(side) && mode >= ModeManual && mode <= ModeAutomatic) _ai_mode[side] = mode;
}

void AI::SetAIFog(int side, bool fog)
{
    if (ValidSide(side)) _ai_fog[side] = fog;
}
