// Road columns: the first step of a column move and the steps of the units that follow it, found
// counter by counter or by formation.

#include "src/Ai/Column.h"

#include "common/addons/lib/Logging.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// A counter without an item gives -1, so callers can compare kinds without first testing for a
// null item.
int Kind(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

} // namespace

Column::Column()
    : _column_formation(nullptr)
    , _column_group(nullptr)
{
    XC_TRACE(TraceMain);
}

Column::~Column() = default;

bool Column::RoadConnected(HexCoord from, HexCoord to) const
{
    return BridgeCrossing(from._x, from._y, to._x, to._y, 1) ||
           IsRoadHexside(from._x, from._y, to._x, to._y);
}

bool Column::Visited(HexCoord hex) const
{
    for (const ListNode<HexCoord> *node = _column_visited.Head(); node != nullptr;
         node = node->_next) {
        if (node->_value == hex) return true;
    }
    return false;
}

// With no column formation set, any counter passes. When the column is followed counter by
// counter, the closing-up test in NextColumnStep therefore counts every column unit in the tail
// hex.
bool Column::InColumnFormation(const Counter &counter) const
{
    return _column_formation == nullptr || Item::Contains(_column_formation, counter.Formation());
}

// Counts down from the top and stops at the first counter that is no leader. A stack of leader,
// leader, unit, unit gives 3, and an empty hex gives 0. The hex must be on the map, because it
// indexes the stacks directly.
int Column::TopGroupSize(HexCoord hex) const
{
    int position = 0;
    for (const HexStack::Node *node = _units[hex._x][hex._y].Head(); node != nullptr;
         node = node->_next) {
        ++position;
        if (!node->_value.IsLeader()) return position;
    }
    return position; // only leaders: all of them
}

// The old tail must become the hex ahead before it is overwritten. With tail A, hex ahead B and
// next C, A joins the visited hexes, the hex ahead becomes A and the tail C, so the next move runs
// from C to A.
void Column::Advance(HexCoord next)
{
    _column_visited.Append(_column_hex);
    _column_ahead = _column_hex;
    _column_hex = next;
}

// Moves from the tail hex to the hex ahead, so both must be set first: StartColumnMove sets them
// itself, and the following steps call Advance. The cap at MaxSelection keeps the count within the
// fixed array.
String &Column::MoveTopGroup(String &text, String &captures)
{
    int positions[MaxSelection];
    int count = std::min(TopGroupSize(_column_hex), MaxSelection);
    for (int i = 0; i < count; ++i)
        positions[i] = i + 1;
    text = MoveUnits(_column_hex._x, _column_hex._y, _column_ahead._x, _column_ahead._y, positions,
                     count, captures);
    return text;
}

// Drops all state of an earlier column before testing the map. After an off-map refusal the hexes
// stay as given, and NextColumnStep stops at its own map test.
String &Column::StartColumnMove(String &text, int x1, int y1, int x2, int y2, int *positions,
                                int count, String &captures)
{
    text = String();
    _column_hex = HexCoord(x1, y1);
    _column_ahead = HexCoord(x2, y2);
    _column_group = nullptr;
    _column_formation = nullptr;
    _column_visited.Clear();
    // Later the hex ahead is no longer this destination, but the tail may still border it. Marking
    // it visited keeps units that have already moved from being picked up again.
    _column_visited.Append(_column_ahead);
    if (!IsOnMap(x1, y1) || !IsOnMap(x2, y2)) {
        text = MoveRefusal::HexOffMap;
        return text;
    }
    // The formation is still null here, so the later steps go through FollowByCounter.
    if (count == 0) return MoveTopGroup(text, captures);
    for (const HexStack::Node *node = _units[x1][y1].Head(); node != nullptr; node = node->_next) {
        const Counter &counter = node->_value;
        Item *formation = counter.Formation();
        if (formation == nullptr || Kind(counter) == ItemSupply || Kind(counter) == ItemGunboat)
            continue;
        // Looks at the whole stack, not just the selection, and lets a formation replace the
        // current one if it contains it. A brigade followed by its division ends as the division,
        // while an unrelated formation changes nothing.
        if (_column_formation == nullptr || Item::Contains(formation, _column_formation))
            _column_formation = formation;
    }
    // On a road only the leading entries move. Cut, never raised: the selection holds no more.
    if (RoadConnected(_column_hex, _column_ahead))
        count = std::min(count, TopGroupSize(_column_hex));
    text = MoveUnits(x1, y1, x2, y2, positions, count, captures);
    return text;
}

String &Column::NextColumnStep(String &text, HexCoord &moved_from, HexCoord &moved_to,
                               String &captures)
{
    text = String();
    moved_from = HexCoord();
    // Taken before the tail advances: today's tail hex is where the next units step in. It is set
    // even when nothing moves, so callers must judge by moved_from.
    moved_to = _column_hex;
    if (!IsOnMap(_column_hex._x, _column_hex._y) || !IsOnMap(_column_ahead._x, _column_ahead._y))
        return text;
    // The column has closed up: a unit of it still stands in the tail hex on the road.
    bool column_left = false;
    for (const HexStack::Node *node = _units[_column_hex._x][_column_hex._y].Head();
         node != nullptr; node = node->_next) {
        if (node->_value.IsColumn() && InColumnFormation(node->_value)) column_left = true;
    }
    if (column_left && RoadConnected(_column_hex, _column_ahead)) return text;
    if (_column_formation != nullptr) return FollowByFormation(text, moved_from, captures);
    return FollowByCounter(text, moved_from, captures);
}

// Searches the neighbours in direction order, skipping the hex ahead and visited hexes, for a top
// unit in column. Of several off-road hexes the last one found stands; a road-connected hex beats
// them all.
String &Column::FollowByCounter(String &text, HexCoord &moved_from, String &captures)
{
    DirectionSet ahead;
    ahead.FromNeighbour(_column_hex._x, _column_hex._y, _column_ahead._x, _column_ahead._y);
    HexCoord candidate;
    bool on_road = false;
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (d == ahead || !Neighbour(d, _column_hex._x, _column_hex._y, n) || Visited(n)) continue;
        const Counter *top = TopUnit(n._x, n._y);
        if (top == nullptr || !top->IsColumn()) continue;
        const bool road = RoadConnected(_column_hex, n);
        // A second road-connected hex ends the search before Advance, so the column's state stays
        // as it was.
        if (on_road && road) {
            moved_from = HexCoord();
            text = AmbiguousText;
            return text;
        }
        if (!on_road) {
            candidate = n;
            on_road = road;
        }
    }
    if (candidate.IsNone()) return text;
    Advance(candidate);
    MoveTopGroup(text, captures);
    // A refusal leaves moved_from at none, which tells the caller that no unit followed.
    if (text.IsEmpty()) moved_from = candidate;
    return text;
}

// Chooses the hex first, then the counters in it. A road-connected hex holding a column unit of
// the formation outranks any move cost; without one, the cheapest hex to move from is taken.
String &Column::FollowByFormation(String &text, HexCoord &moved_from, String &captures)
{
    DirectionSet ahead;
    ahead.FromNeighbour(_column_hex._x, _column_hex._y, _column_ahead._x, _column_ahead._y);
    int best = INT_MAX;
    bool on_road = false;
    HexCoord chosen;
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (d == ahead || !Neighbour(d, _column_hex._x, _column_hex._y, n) || Visited(n)) continue;
        const bool road = RoadConnected(_column_hex, n);
        for (const HexStack::Node *node = _units[n._x][n._y].Head(); node != nullptr;
             node = node->_next) {
            const Counter &c = node->_value;
            if (!InColumnFormation(c)) continue;
            if (c.IsColumn() && !c.IsLeader() && road) {
                chosen = n;
                on_road = true;
                _column_group = c.Formation();
                // Leaves only this stack. The search goes on, and a later road-connected hex that
                // qualifies replaces both the hex and the group.
                break;
            }
            if (on_road) continue;
            const int cost = MoveCost(c, n._x, n._y, _column_hex._x, _column_hex._y,
                                      c.IsLeader() ? 0 : 1, c.Has(CounterInBoats), BridgeLoad(c));
            // A cost of 0 is passed over, and equal costs keep the earlier hex: costs of 4, 0, 3
            // and 3 choose the first 3.
            if (cost != 0 && cost < best) {
                chosen = n;
                best = cost;
            }
        }
    }
    if (chosen.IsNone()) return text;

    std::vector<int> positions;
    auto pick = [&](bool exact_group) {
        positions.clear();
        bool unit_taken = false;
        int position = 0;
        for (const HexStack::Node *node = _units[chosen._x][chosen._y].Head(); node != nullptr;
             node = node->_next) {
            // Counted before any filter, so that the number is the counter's 1-based place in the
            // full stack, as MoveUnits takes it.
            ++position;
            const Counter &c = node->_value;
            if (!c.IsColumn()) continue;
            if (exact_group ? c.Formation() != _column_group : !InColumnFormation(c)) continue;
            // On a road every leader and the first unit; off it everything of the column.
            if (on_road && !c.IsLeader()) {
                if (unit_taken) continue;
                unit_taken = true;
            }
            if (static_cast<int>(positions.size()) == MaxSelection) break;
            positions.push_back(position);
            _column_group = c.Formation();
        }
    };
    if (on_road) pick(true);
    // Falls back from the exact group to the whole column formation. If that finds nothing either,
    // as when the cheapest counter is not in column, the step ends before Advance.
    if (positions.empty()) pick(false);
    if (positions.empty()) return text;

    Advance(chosen);
    int count = static_cast<int>(positions.size());
    text = MoveUnits(_column_hex._x, _column_hex._y, _column_ahead._x, _column_ahead._y,
                     positions.data(), count, captures);
    if (text.IsEmpty()) moved_from = chosen;
    return text;
}
