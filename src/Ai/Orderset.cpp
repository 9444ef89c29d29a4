/*
 * Keeps one list of orders per side and a single list of assessments for both sides. An order is
 * filed under the side of its formation, and lookups compare formation pointers from the head of
 * the list, so the first match wins. AddUnit gathers counters into the assessments, and MergeAll
 * then merges them upward and ends in UpdateFlags, which carries the weak mark and the commander
 * over to the orders. ReadOrders fills separate lists and replaces the current ones only after
 * both sides have been read.
 */
#include "src/Ai/Orderset.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Map.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

namespace {

bool IsSide(int side)
{
    return side >= 0 && side < OrderSideCount;
}

// The list an item's orders belong in; -1 for no item or a side no list holds.
int SideOf(const Item *item)
{
    if (item == nullptr || !IsSide(item->_side)) return -1;
    return item->_side;
}

bool Fail(std::istream &in)
{
    in.setstate(std::ios_base::failbit);
    _read_error = true;
    return false;
}

// Scripted orders (non-zero sequence) before the rest, in the order of their sequence numbers
// taken as unsigned 32-bit values.
bool RunsBefore(const Order &a, const Order &b)
{
    // Two orders without a sequence are neither before the other, as the sort requires, and so
    // keep their places. Taken as unsigned, a sequence of -1 is 4294967295 and runs after 5.
    if (a._sequence == 0) return false;
    if (b._sequence == 0) return true;
    return static_cast<std::uint32_t>(a._sequence) < static_cast<std::uint32_t>(b._sequence);
}

void SortList(List<Order> &list)
{
    std::vector<Order> orders;
    bool sequenced = false;
    for (const ListNode<Order> *node = list.Head(); node != nullptr; node = node->_next) {
        orders.push_back(node->_value);
        sequenced = sequenced || node->_value._sequence != 0;
    }
    // With no scripted order the list is left untouched. Otherwise it is emptied and rebuilt
    // below, so pointers obtained from FindOrder before the sort must not be used after it.
    if (!sequenced || orders.size() < 2) return;
    // Sequences 0, 2, 0, 1 come out as 1, 2, 0, 0, with the two zeros in their former order.
    std::stable_sort(orders.begin(), orders.end(), RunsBefore);
    list.Clear();
    for (const Order &order : orders)
        list.Append(order);
}

// One side's count line and orders, into `list`.
bool ReadSide(std::istream &in, const OB &ob, bool with_flags2, const Map &map, int side,
              List<Order> &list)
{
    int count = 0;
    if (!(in >> count) || count < 0) return Fail(in);
    for (int i = 0; i < count; ++i) {
        Order order;
        if (!order.Read(in, ob, with_flags2)) return false;
        // Order::Read accepts the word "0" as no formation, but the lists are kept by formation,
        // so such an order is refused here.
        if (order._formation == nullptr || order._formation->_side != side) {
            XC_LOG(LogToEngineLog, false, LogWarning, 1000,
                   "in %s(), order %d of side %d names no formation of that side",
                   "OrderSet::ReadOrders", i + 1, side);
            return Fail(in);
        }
        if (!order.FitsMap(map.Width(), map.Height())) {
            XC_LOG(LogToEngineLog, false, LogWarning, 1000,
                   "in %s(), order %d of side %d lies off the %dx%d map", "OrderSet::ReadOrders",
                   i + 1, side, map.Width(), map.Height());
            return Fail(in);
        }
        list.Append(order);
    }
    return true;
}

} // namespace

Order *OrderSet::FindOrder(const Item *item)
{
    const int side = SideOf(item);
    if (side < 0) return nullptr;
    for (ListNode<Order> *node = _orders[side].Head(); node != nullptr; node = node->_next) {
        if (node->_value._formation == item) return &node->_value;
    }
    return nullptr;
}

const Order *OrderSet::FindOrder(const Item *item) const
{
    return const_cast<OrderSet *>(this)->FindOrder(item);
}

bool OrderSet::AppendOrder(const Order &order, int side)
{
    // SideOf gives -1 for a missing formation, which would equal a side of -1; the second test
    // keeps that value from indexing the array.
    if (SideOf(order._formation) != side || side < 0) return false;
    _orders[side].Append(order);
    return true;
}

bool OrderSet::ReplaceOrder(const Order &order)
{
    return Replace(order, false);
}

bool OrderSet::ReplaceOrderFirst(const Order &order)
{
    return Replace(order, true);
}

bool OrderSet::Replace(const Order &order, bool first)
{
    const int side = SideOf(order._formation);
    if (side < 0) return false;
    List<Order> &list = _orders[side];
    for (ListNode<Order> *node = list.Head(); node != nullptr; node = node->_next) {
        if (node->_value._formation == order._formation) {
            // The walk must stop here because the node is gone from the list. The new order is
            // read again below, so a caller passes a copy rather than a reference to the listed
            // order itself.
            list.Remove(node);
            break;
        }
    }
    if (first)
        list.InsertBefore(list.Head(), order);
    else
        list.Append(order);
    return true;
}

void OrderSet::ClearOrders(int side)
{
    if (IsSide(side)) _orders[side].Clear();
}

void OrderSet::Clear()
{
    for (List<Order> &list : _orders)
        list.Clear();
    _assessments.Clear();
}

void OrderSet::ClearBoxes(int side)
{
    if (!IsSide(side)) return;
    for (ListNode<Order> *node = _orders[side].Head(); node != nullptr; node = node->_next)
        node->_value._box = BoundingBox();
}

void OrderSet::ExtendOrderBox(const Counter &counter, int column, int row)
{
    const int side = SideOf(counter._item);
    if (side < 0) return;
    const Item *formation = counter.Formation();
    for (ListNode<Order> *node = _orders[side].Head(); node != nullptr; node = node->_next) {
        Order &order = node->_value;
        // An order for the unit itself matches as well as one for its formation. The return below
        // ends the walk at the first match, so when both exist their places in the list decide
        // which box grows.
        if (order._formation != formation && order._formation != counter._item) continue;
        order._box.Extend(column, row);
        if (counter.IsCommandingLeader()) order.SetCommander(counter, column, row);
        return;
    }
}

bool OrderSet::CollectSubordinateOrders(const Item *formation, Order &own, List<Order> &list) const
{
    const int side = SideOf(formation);
    if (side < 0) return false;
    bool found = false;
    for (const ListNode<Order> *node = _orders[side].Head(); node != nullptr; node = node->_next) {
        const Order &order = node->_value;
        // Only direct children match. Their copies go behind whatever the list already holds, and
        // they are added even when the formation has no order of its own and the result is false.
        if (order._formation != nullptr && order._formation->_parent == formation)
            list.Append(order);
        if (order._formation == formation && !found) {
            own = order;
            found = true;
        }
    }
    return found;
}

void OrderSet::SortOrders(int side)
{
    if (IsSide(side)) SortList(_orders[side]);
}

// The result points into the list, so it must not be kept across ClearAssessments or ReadOrders.
Assess *OrderSet::FindAssessment(Item *formation)
{
    for (ListNode<Assess> *node = _assessments.Head(); node != nullptr; node = node->_next) {
        if (node->_value._formation == formation) return &node->_value;
    }
    Assess made(formation);
    for (const ListNode<Assess> *node = _assessments.Head(); node != nullptr; node = node->_next) {
        const Item *below = node->_value._formation;
        if (below != formation && Item::Contains(formation, below)) made.Merge(node->_value);
    }
    return &_assessments.Append(made)->_value;
}

void OrderSet::AddUnit(const Counter &counter, int column, int row, bool arrived)
{
    Item *formation = counter.Formation();
    if (formation == nullptr) return;
    // The formation test comes first: a unit without a parent is its own formation and must be
    // counted once.
    for (ListNode<Assess> *node = _assessments.Head(); node != nullptr; node = node->_next) {
        Assess &assess = node->_value;
        if (assess._formation == formation) {
            assess.Add(counter, column, row, arrived);
            return;
        }
        // A unit assessed in its own right is counted there, and the walk goes on to look for its
        // formation.
        if (assess._formation == counter._item) assess.Add(counter, column, row, arrived);
    }
    // No assessment of the formation was met, so one is made from this unit alone; unlike
    // FindAssessment, this does not take in the formations below.
    Assess made(formation);
    made.Add(counter, column, row, arrived);
    _assessments.Append(made);
}

void OrderSet::ClearAssessments()
{
    _assessments.Clear();
}

void OrderSet::ResetAssessments(int side)
{
    // The list is shared, so the other side's assessments go too, even when the side is out of
    // range.
    ClearAssessments();
    if (!IsSide(side)) return;
    for (const ListNode<Order> *node = _orders[side].Head(); node != nullptr; node = node->_next) {
        Item *formation = node->_value._formation;
        if (formation != nullptr && formation->Type() > ItemBrigade) FindAssessment(formation);
    }
}

void OrderSet::MergeAll(int side)
{
    for (const ListNode<Assess> *sub = _assessments.Head(); sub != nullptr; sub = sub->_next) {
        const Item *below = sub->_value._formation;
        for (ListNode<Assess> *up = _assessments.Head(); up != nullptr; up = up->_next) {
            const Item *above = up->_value._formation;
            if (above != below && Item::Contains(above, below)) up->_value.Merge(sub->_value);
        }
    }
    // The weak mark and the commander are taken from the merged assessments, so this step comes
    // last.
    UpdateFlags(side);
}

void OrderSet::UpdateFlags(int side)
{
    if (!IsSide(side)) return;
    for (ListNode<Order> *node = _orders[side].Head(); node != nullptr; node = node->_next) {
        Order &order = node->_value;
        // FindAssessment adds an entry when the formation has none, so this walk can lengthen the
        // assessment list.
        const Assess *assess = FindAssessment(order._formation);
        const int nominal = assess->NominalTotal();
        // The zero test avoids a division by zero, and the cast keeps the fraction: 65 of 100 is
        // weak, 66 is not.
        const bool weak =
            nominal != 0 && static_cast<double>(assess->EffectiveTotal()) / nominal < WeakShare;
        // Both marks are cleared first so that a former result does not linger; the other flag
        // bits stay.
        order._flags &= ~(OrderWeak | OrderCrossingAhead);
        if (weak) order._flags |= OrderWeak;
        order.SetCommander(assess->_commander, assess->_commander_hex._x,
                           assess->_commander_hex._y);
    }
}

bool OrderSet::WriteOrders(std::ostream &out, const OB &ob) const
{
    XC_TRACE(TraceLevel);
    for (const List<Order> &list : _orders) {
        // ReadSide takes its loop count from this line, so it must equal the number of order lines
        // that follow.
        out << list.Count() << '\n';
        for (const ListNode<Order> *node = list.Head(); node != nullptr; node = node->_next) {
            node->_value.Write(out, ob);
            out << '\n';
        }
    }
    return out.good();
}

bool OrderSet::ReadOrders(std::istream &in, const OB &ob, bool with_flags2, const Map &map)
{
    XC_TRACE(TraceLevel);
    List<Order> read[OrderSideCount];
    for (int side = 0; side < OrderSideCount; ++side) {
        if (!ReadSide(in, ob, with_flags2, map, side, read[side])) return false;
        SortList(read[side]);
    }
    for (int side = 0; side < OrderSideCount; ++side)
        _orders[side] = read[side];
    _assessments.Clear();
    return true;
}

bool OrderCursor::Write(std::ostream &out) const
{
    out << _position << ' ' << _hex << '\n';
    return out.good();
}

bool OrderCursor::Read(std::istream &in, const Map &map)
{
    int position = 0;
    HexCoord hex;
    if (!(in >> position >> hex) || position < 0) return Fail(in);
    // The marker for no hex is let through before the map is asked about it.
    if (!hex.IsNone() && !map.IsOnMap(hex._x, hex._y)) return Fail(in);
    _position = position;
    _hex = hex;
    return true;
}
