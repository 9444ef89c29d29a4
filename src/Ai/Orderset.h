#pragma once
// The computer opponent's orders of both sides and the assessments of the formations they
// command; the lists are walked in order by the planner, the step functions and the map view.

#include "common/addons/lib/List.h"
#include "src/Ai/Assess.h"
#include "src/Ai/Order.h"

#include <iosfwd>

class Map;

constexpr int OrderSideCount = 2;

class OrderSet
{
public:
    // Below this share of its nominal strength a formation's order is marked weak.
    static constexpr double WeakShare = 0.66;

    OrderSet() = default;

    // The first order of the item's side for that item; null when there is none.
    Order *FindOrder(const Item *item);
    const Order *FindOrder(const Item *item) const;
    // Appends a copy. An order without a formation, or one of the other side, is refused.
    [[nodiscard]] bool AppendOrder(const Order &order, int side);
    // Drops the formation's order from its side's list, if any, and appends (or puts first) the
    // new one. An order without a formation is refused.
    [[nodiscard]] bool ReplaceOrder(const Order &order);
    [[nodiscard]] bool ReplaceOrderFirst(const Order &order);
    void ClearOrders(int side);
    // Both order lists and the assessments.
    void Clear();
    void ClearBoxes(int side);
    // The first order of the counter's formation or of its own item takes in the hex, and its
    // commander when the counter is a commanding leader.
    void ExtendOrderBox(const Counter &counter, int column, int row);
    // Copies of the orders of the formations directly below, and of the formation's own order.
    // False when the formation has no order of its own.
    bool CollectSubordinateOrders(const Item *formation, Order &own, List<Order> &list) const;
    // Scripted orders first, by sequence; the rest keep their places behind them.
    void SortOrders(int side);

    // The formation's assessment; a new one takes in those of the formations below it.
    Assess *FindAssessment(Item *formation);
    void AddUnit(const Counter &counter, int column, int row, bool arrived);
    void ClearAssessments();
    void ResetAssessments(int side);
    void MergeAll(int side);
    // Weak mark, crossing mark and commander of every order of the side from its assessment.
    void UpdateFlags(int side);

    // The orders part of a battle file: for each side a count line, then one line per order.
    bool WriteOrders(std::ostream &out, const OB &ob) const;
    // Reads both sides' lists, sorts each and, only when all of it read well, puts them in place
    // of the current lists and empties the assessments. Every order must name a formation of its
    // list's side and lie on the map. On failure nothing changes and the read-error flag is set.
    [[nodiscard]] bool ReadOrders(std::istream &in, const OB &ob, bool with_flags2, const Map &map);

    List<Order> &Orders(int side) { return _orders[side]; }
    const List<Order> &Orders(int side) const { return _orders[side]; }
    const List<Assess> &Assessments() const { return _assessments; }

private:
    [[nodiscard]] bool Replace(const Order &order, bool first);

    List<Assess> _assessments;
    List<Order> _orders[OrderSideCount];
};

// Where the computer opponent stands in its walk of the side to move's orders, as the battle file
// keeps it: the order's place in the list counted from 1 (0 for none) and the hex in its box.
struct OrderCursor
{
    bool Write(std::ostream &out) const;
    // A negative place, a hex off the map (other than (-1,-1)) or an unreadable line fails,
    // leaving the cursor unchanged and the read-error flag set.
    [[nodiscard]] bool Read(std::istream &in, const Map &map);

    int _position = 0;
    HexCoord _hex;
};
