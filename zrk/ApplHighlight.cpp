// The application frame's highlights: the hex panel's selection turned into the map view's
// selected units, the organisation highlight and the range overlays of the selected units
// (command range, fire range, reachable hexes), each refused for a side hidden by fog of war.

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/Xc.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Ai/MinPath.h"
#include "zrk/Appl.h"

namespace {

// Echelons run from the army (0) to the brigade (3); this is lower than none of them.
constexpr int NoEchelon = 5;

// A counter without an item gives -1, so callers can pass the result straight to the fog check
// without testing the pointer first.
int SideOf(const Counter &counter)
{
    return counter._item != nullptr ? counter._item->_side : -1;
}

// A space and a zero character both mean no weapon. HighlightFireRange supplies the space itself
// for a counter that has no item.
bool IsBlankWeapon(char code)
{
    return code == ' ' || code == '\0';
}

} // namespace

// The pointers lead into the nodes of the current hex's stack, so they hold only while that stack
// is unchanged; use them at once and don't store them. An off-map hex gives an empty list.
std::vector<const Counter *> ApplWindow::SelectedCounters() const
{
    std::vector<const Counter *> counters;
    const HexCoord hex = _draw->CurrentHex();
    if (!_engine->IsOnMap(hex._x, hex._y)) return counters;
    const HexStack &stack = _engine->_units[hex._x][hex._y];
    // Panel index 0 asks the stack for entry 1. An index with no entry behind it is skipped, so
    // the result can be shorter than the panel's selection.
    for (int index : _hex_info->SelectedIndices(HexInfo::MaxSelection)) {
        // The panel counts from 0, the stack from 1.
        if (const auto *node = stack.Get(index + 1)) counters.push_back(&node->_value);
    }
    return counters;
}

// Returns the first selected counter that isn't a leader. A leader is returned only when the
// selection holds nothing else, and null means that nothing is selected.
const Counter *ApplWindow::HighlightUnit() const
{
    const std::vector<const Counter *> selected = SelectedCounters();
    if (selected.empty()) return nullptr;
    for (const Counter *counter : selected)
        if (!counter->IsLeader()) return counter;
    return selected.front();
}

// Copies the panel's selection to the map, then recomputes the overlays that are switched on. The
// panel and the map must already show the same hex, because SelectedCounters takes its indices
// from one and the stack from the other.
void ApplWindow::SelectionChanged()
{
    const std::vector<int> indices = _hex_info->SelectedIndices(HexInfo::MaxSelection);
    _draw->SetSelectedUnits(indices.data(), static_cast<int>(indices.size()));
    if (_draw->HighlightMode() == ForcesDraw::OrganizationUnits) HighlightOrganization();
    switch (_draw->RangeHighlight()) {
    case Draw::RangeCommand:
        HighlightCommandRange();
        break;
    case Draw::RangeReachable:
        HighlightReachableHexes();
        break;
    case Draw::RangeFire:
        HighlightFireRange();
        break;
    default:
        break;
    }
}

// The first selected counter alone decides the formation. An empty selection leaves the present
// highlight as it is, while a fogged side clears it.
void ApplWindow::HighlightOrganization()
{
    const std::vector<const Counter *> selected = SelectedCounters();
    if (selected.empty()) return;
    const Counter &first = *selected.front();
    if (_engine->HasFogOfWar(SideOf(first))) {
        _draw->HighlightOrganization(nullptr);
        return;
    }
    _draw->HighlightOrganization(first.Formation());
    _hex_info->Output();
}

// Picks one commanding leader, from the selection if there is one, otherwise from the whole stack
// of the current hex.
void ApplWindow::HighlightCommandRange()
{
    const HexCoord hex = _draw->CurrentHex();
    const Counter *best = nullptr;
    int best_echelon = NoEchelon;
    const auto consider = [&](const Counter &counter) {
        if (!counter.IsCommandingLeader()) return;
        const Item *formation = counter.Formation();
        // The lowest type number wins and a tie keeps the earlier leader. With types 2, 1, 1 in
        // turn, 2 beats the starting 5, the first 1 replaces it and the second 1 is refused.
        if (formation == nullptr || formation->Type() >= best_echelon) return;
        best = &counter;
        best_echelon = formation->Type();
    };
    const std::vector<const Counter *> selected = SelectedCounters();
    if (!selected.empty()) {
        for (const Counter *counter : selected) {
            // One fogged counter cancels the whole selection, even if a leader was already found
            // before it.
            if (_engine->HasFogOfWar(SideOf(*counter))) {
                ErrorMessage("Cannot highlight command range under FOW");
                best = nullptr;
                break;
            }
            consider(*counter);
        }
    } else if (_engine->IsOnMap(hex._x, hex._y)) {
        ListIterator<Counter> it(_engine->_units[hex._x][hex._y]);
        while (const auto *node = it.Next()) {
            // With nothing selected, fogged counters are passed over silently and the rest of the
            // stack is still considered.
            if (_engine->HasFogOfWar(SideOf(node->_value))) continue;
            consider(node->_value);
        }
    }
    if (best != nullptr)
        _draw->SetCommandRange(*best, hex._x, hex._y);
    else
        _draw->SetCommandRange(Counter(), -1, -1);
}

// Tests each hex within weapon range for a possible shot. The early exits hand over an empty list,
// so the range of an earlier unit is replaced.
void ApplWindow::HighlightFireRange()
{
    const XcWaitCursor wait;
    List<HexCoord> hexes;
    const Counter *unit = HighlightUnit();
    if (unit == nullptr) {
        _draw->SetFireRange(hexes);
        return;
    }
    if (_engine->HasFogOfWar(SideOf(*unit))) {
        ErrorMessage("Cannot highlight fire range under FOW");
        _draw->SetFireRange(hexes);
        return;
    }
    const char code = unit->_item != nullptr ? unit->_item->WeaponCode() : ' ';
    if (IsBlankWeapon(code)) {
        _draw->SetFireRange(hexes);
        return;
    }
    const HexCoord from = _draw->CurrentHex();
    const int range = _engine->WeaponMaxRange(code);
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    // The limits form a box around the unit, and the distance test below trims it. With range 2, a
    // box hex at distance 3 is skipped before the costlier fire test.
    _engine->ClampRange(from._x, from._y, range, min_x, max_x, min_y, max_y);
    // A display query: no refusal text is kept.
    const bool reporting = _engine->_report_refusals;
    // Engine-wide state, put back after the loops. An exit added between here and there must
    // restore it too.
    _engine->_report_refusals = false;
    for (int x = min_x; x <= max_x; ++x) {
        for (int y = min_y; y <= max_y; ++y) {
            if (HexDistance(from._x, from._y, x, y) > range) continue;
            const bool can_fire =
                _engine->CanFireAtTarget(*unit, from, HexCoord(x, y), false, true);
            // Reset after every probe so that no mark is left behind for ClearMessage to redraw.
            _engine->_blocked_at = HexCoord();
            if (can_fire) hexes.Append(HexCoord(x, y));
        }
    }
    _engine->_report_refusals = reporting;
    // An armed unit with no target still gets its own hex, so an empty list is sent only for no
    // unit, a fogged side or a blank weapon.
    if (hexes.Count() == 0) hexes.Append(from);
    _draw->SetFireRange(hexes);
}

// The search result stays in _reachable after the call and the map gets its coordinates. Both are
// emptied together when there is no unit or its side is fogged, so they agree.
void ApplWindow::HighlightReachableHexes()
{
    const XcWaitCursor wait;
    List<HexCoord> hexes;
    const Counter *unit = HighlightUnit();
    if (unit == nullptr) {
        _reachable->Clear();
        _draw->SetReachableHexes(hexes);
        return;
    }
    if (_engine->HasFogOfWar(SideOf(*unit))) {
        ErrorMessage("Cannot highlight reachable hexes under FOW");
        _reachable->Clear();
        _draw->SetReachableHexes(hexes);
        return;
    }
    const HexCoord from = _draw->CurrentHex();
    _reachable->Clear();
    _engine->ReachableHexes(from._x, from._y, *unit, *_reachable);
    ListIterator<PathHex> it(*_reachable);
    while (const auto *node = it.Next())
        hexes.Append(HexCoord(node->_value._x, node->_value._y));
    _draw->SetReachableHexes(hexes);
}
