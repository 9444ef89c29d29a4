// The map view's top layer: what belongs to the moment of play, over the terrain and the forces.

#include "gr/Draw.h"

#include "common/addons/lib/Logging.h"
#include "gr/ArtLayout.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"

#include <algorithm>

// Paints the map view's topmost layer and holds what that needs. DrawBackground lets the lower
// layers paint, then adds the engine's marks, the trail marks, the order arrows and last the range
// overlay. An overlay takes two steps: ToggleRangeHighlight picks the kind and forgets old data,
// then the matching setter supplies new data and asks for a redraw. Hex lists are kept twice, as
// the list, whose emptiness means no limit, and as a grid for quick lookup, so both must change
// together. Fire, melee, sight, trail and order data are read from the engine while painting.
int _hex_highlight_type = 0;

namespace {

constexpr Colour FireRed = Rgb(255, 0, 0);
constexpr Colour UnionOrderBlue = Rgb(0, 0, 255);
constexpr Colour ConfederateOrderYellow = Rgb(255, 255, 0);
// Trail values are a direction index plus 1.
constexpr int LastTrailValue = 6;

// The rectangles are half open: two that only share an edge do not overlap. With a right edge of
// 10 against a left edge of 10, 10 < 10 fails and the mark is skipped.
bool Overlaps(const XCRect &a, const XCRect &b)
{
    return a._left < b._right && b._left < a._right && a._top < b._bottom && b._top < a._bottom;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Membership grids

void Draw::HexSet::Build(const List<HexCoord> &hexes, int width, int height)
{
    // A negative size would turn into a huge one in the cast to size_t below, so it counts as
    // zero.
    _width = std::max(width, 0);
    _height = std::max(height, 0);
    _cells.assign(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height), 0);
    for (const auto *node = hexes.Head(); node != nullptr; node = node->_next) {
        const HexCoord &h = node->_value;
        if (h._x < 0 || h._y < 0 || h._x >= _width || h._y >= _height) continue;
        // Cells run down one column before the next starts: with a height of 20, hex 2,3 is cell 2
        // * 20 + 3 = 43. Holds must use the same formula. A hex listed twice just sets its cell
        // again.
        _cells[static_cast<std::size_t>(h._x) * static_cast<std::size_t>(_height) +
               static_cast<std::size_t>(h._y)] = 1;
    }
}

// Anything outside the grid is not a member, and a grid not yet built has size zero, so it holds
// nothing.
bool Draw::HexSet::Holds(int column, int row) const
{
    if (column < 0 || row < 0 || column >= _width || row >= _height) return false;
    return _cells[static_cast<std::size_t>(column) * static_cast<std::size_t>(_height) +
                  static_cast<std::size_t>(row)] != 0;
}

// ---------------------------------------------------------------------------------------------

Draw::Draw(Control *engine, QWidget *parent)
    : AnimateDraw(engine, parent)
    , _melee_marker(true)
    , _red_pen{PS_SOLID, LineWidth, FireRed}
    , _blue_pen{PS_SOLID, LineWidth, UnionOrderBlue}
    , _yellow_pen{PS_SOLID, LineWidth, ConfederateOrderYellow}
    , _range_highlight(RangeNone)
    , _command_hex()
    , _in_background(false)
{
    XC_TRACE(TraceLevel);
}

Draw::~Draw()
{
    XC_TRACE(TraceLevel);
}

const XCPen &Draw::OrderPen(int side) const
{
    return side == ConfederateSide ? _yellow_pen : _blue_pen;
}

// ---------------------------------------------------------------------------------------------
// Operations

void Draw::ToggleRangeHighlight(int kind)
{
    XC_TRACE(TraceLevel);
    // Asking for the kind already on switches it off: from 0, a call with 4 gives 4 and a second
    // one gives 0.
    _range_highlight = _range_highlight == kind ? RangeNone : kind;
    switch (_range_highlight) {
    case RangeNone:
    case RangeVisibleHexes:
        RedrawAll();
        break;
    case RangeCommand:
        _command_hex = HexCoord();
        break;
    case RangeReachable:
        _reachable.Clear();
        _reachable_set.Build(_reachable, _engine->Width(), _engine->Height());
        break;
    case RangeFire:
        _fire_range.Clear();
        _fire_range_set.Build(_fire_range, _engine->Width(), _engine->Height());
        break;
    default:
        break;
    }
}

void Draw::ClearRangeHighlight()
{
    _range_highlight = RangeNone;
}

// Call it after ToggleRangeHighlight(RangeCommand). The toggle resets the hex, and while no
// overlay or the visible hexes are on, the next DrawOverlay drops the leader set here.
void Draw::SetCommandRange(const Counter &leader, int column, int row)
{
    _command_counter = leader;
    _command_hex = HexCoord(column, row);
    RedrawAll();
}

void Draw::SetReachableHexes(const List<HexCoord> &hexes)
{
    _reachable = hexes;
    _reachable_set.Build(_reachable, _engine->Width(), _engine->Height());
    RedrawAll();
}

void Draw::SetFireRange(const List<HexCoord> &hexes)
{
    _fire_range = hexes;
    _fire_range_set.Build(_fire_range, _engine->Width(), _engine->Height());
    RedrawAll();
}

void Draw::ShowAIOrders(const Order &order)
{
    XC_TRACE(TraceLevel);
    _shown_order = order;
    _ai_orders = order._formation != nullptr;
    // The highlight redraws only when the organisation changes; another order of the same one,
    // or the display switched, must show too.
    const bool same =
        order._formation == _highlighted_organization &&
        _highlight_mode == (order._formation != nullptr ? OrganizationUnits : NoHighlight);
    // This overwrites both fields that the test above compares, so the comparison has to be made
    // first.
    HighlightOrganization(order._formation);
    if (same) RedrawAll();
}

void Draw::SetMeleeMarker(bool on)
{
    _melee_marker = on;
}

void Draw::SelectUnits(int column, int row, const int *positions, int count)
{
    XC_TRACE(TraceLevel);
    if (positions == nullptr) count = 0;
    if (_range_highlight != RangeVisibleHexes) {
        MakeCurrent(column, row, positions, count);
        return;
    }
    // What the hex sees changes with it: the whole view.
    _selected.fill(0);
    for (int i = 0; i < count; ++i)
        if (positions[i] >= 0 && positions[i] < SelectableUnits)
            _selected[static_cast<std::size_t>(positions[i])] = 1;
    _current_hex = HexCoord(column, row);
    // DrawOverlay repaints the current hex's outline at the oblique levels only in this phase of
    // the blink, so the new hex shows its outline at once.
    _blink_phase = true;
    RedrawAll();
}

// The box around both ends, grown by half a column and half a row on each side. Ends at 100,80 and
// 60,120 with halves of 10 and 8 give left 50, top 72, right 110 and bottom 128; min and max make
// the direction of the line irrelevant.
std::optional<XCRect> Draw::LineRect(int column1, int row1, int column2, int row2) const
{
    if (column1 == -1 || row1 == -1 || column2 == -1 || row2 == -1) return std::nullopt;
    if (column1 == column2 && row1 == row2) return std::nullopt;
    if (!_engine->IsOnMap(column1, row1)) return std::nullopt;
    QPoint from = HexCentre(column1, row1);
    QPoint to = HexCentre(column2, row2);
    if (Is3D()) {
        const int place = DirectionIndex(_engine->_fire_from_direction);
        // When the direction's index is not below Places there is no such fire point, and the line
        // starts at the hex centre.
        if (place < Places) from = UnitPoint(column1, row1, place);
        to = TargetPoint(column2, row2);
    }
    const int dx = HalfColumnPitch();
    const int dy = HalfRowHeight();
    return XCRect{std::min(from.x(), to.x()) - dx, std::min(from.y(), to.y()) - dy,
                  std::max(from.x(), to.x()) + dx, std::max(from.y(), to.y()) + dy};
}

void Draw::RedrawLine(int column1, int row1, int column2, int row2)
{
    const std::optional<XCRect> rect = LineRect(column1, row1, column2, row2);
    if (rect.has_value()) RedrawRect(*rect);
}

void Draw::RedrawFireLine()
{
    const Control &e = *_engine;
    RedrawLine(e._fire_from._x, e._fire_from._y, e._fire_to._x, e._fire_to._y);
}

void Draw::RedrawUnless3D()
{
    if (!Is3D()) RedrawAll();
}

// ---------------------------------------------------------------------------------------------
// The view chain

void Draw::Startup()
{
    XC_TRACE(TraceLevel);
    // The overlay kind survives a new map, but the leader's hex is a place on the old one.
    _command_hex = HexCoord();
    // The lists stay; their grids take the new map's size.
    _reachable_set.Build(_reachable, _engine->Width(), _engine->Height());
    _fire_range_set.Build(_fire_range, _engine->Width(), _engine->Height());
    AnimateDraw::Startup();
}

// With the visible hexes shown, each hex's mark depends on the current hex, so the base's handling
// is bypassed and the whole view repainted.
void Draw::SetCurrentHex(int column, int row)
{
    if (_range_highlight != RangeVisibleHexes) {
        AnimateDraw::SetCurrentHex(column, row);
        return;
    }
    ClearSelectedUnits();
    _current_hex = HexCoord(column, row);
    _blink_phase = true;
    RedrawAll();
}

// Drawing hexes again paints over arrows that cross them, so a region drawn by itself gets the
// arrows again: the whole display, not just the arrows of the region.
void Draw::RegionDraw(XCDC *dc, int column, int row, int columns, int rows)
{
    AnimateDraw::RegionDraw(dc, column, row, columns, rows);
    // The background draws the arrows itself, over its marks.
    if (!_in_background) DrawOrders(dc);
}

void Draw::DrawBackground(XCDC *dc, const XCRect &rect)
{
    // Kept as it was: a background may be drawn within another's drawing (the art fetched when
    // a part waits for the disk).
    const bool outer = _in_background;
    _in_background = true;
    AnimateDraw::DrawBackground(dc, rect);
    _in_background = outer;
    // Before a battle is ready the engine's grids are not the map's.
    if (!_game_ready) return;
    // Each step paints over the ones before, so the overlay's marks end up on top of counters,
    // trail marks and arrows.
    DrawEngineMarks(dc);
    DrawTrailMarks(dc, rect);
    DrawOrders(dc);
    DrawOverlay(dc, rect);
}

// ---------------------------------------------------------------------------------------------
// Marks and orders

void Draw::DrawMark(XCDC *dc, int cell, int column, int row)
{
    DrawSymbol(dc, cell, CounterRect(column, row));
}

// Coordinates off the map mean that the engine has nothing to mark. The melee and blocked-sight
// marks do not depend on the level, apart from their cells; the target mark and the red line
// belong to the flat levels.
void Draw::DrawEngineMarks(XCDC *dc)
{
    const Control &e = *_engine;
    const bool three_d = Is3D();
    const HexCoord melee = e._defending_hex;
    if (_melee_marker && e.IsOnMap(melee._x, melee._y))
        DrawMark(dc, three_d ? MeleeMarkCell3D : TargetMarkCell2D, melee._x, melee._y);
    const HexCoord block = e._blocked_at;
    if (e.IsOnMap(block._x, block._y))
        DrawMark(dc, three_d ? SightBlockCell3D : SightBlockCell2D, block._x, block._y);
    if (three_d) return;
    const HexCoord from = e._fire_from;
    const HexCoord to = e._fire_to;
    if (e.IsOnMap(to._x, to._y)) DrawMark(dc, TargetMarkCell2D, to._x, to._y);
    const bool both = from._x != -1 && from._y != -1 && to._x != -1 && to._y != -1;
    if (!both || from == to || !e.IsOnMap(from._x, from._y)) return;
    const QPoint a = HexCentre(from._x, from._y);
    const QPoint b = HexCentre(to._x, to._y);
    const XCPen previous = dc->SelectObject(_red_pen);
    dc->MoveTo(a.x(), a.y());
    dc->LineTo(b.x(), b.y());
    dc->SelectObject(previous);
}

void Draw::DrawTrailMarks(XCDC *dc, const XCRect &rect)
{
    const Control &e = *_engine;
    List<HexCoord> hexes;
    e.UndoHexes(hexes);
    const bool three_d = Is3D();
    for (const auto *node = hexes.Head(); node != nullptr; node = node->_next) {
        const HexCoord h = node->_value;
        if (!e.IsOnMap(h._x, h._y)) continue;
        const int v = e.Trail(h._x, h._y);
        // A snapshot of a hex that no step has left yet has no trail.
        if (v < 1 || v > LastTrailValue) continue;
        // The counter's rectangle is tested, not the hex centre, so a mark that is only partly in
        // the redrawn area is painted too.
        if (!Overlaps(CounterRect(h._x, h._y), rect)) continue;
        DrawMark(dc, three_d ? TrailMarkCell3D(v) : TrailMarkCell2D(v), h._x, h._y);
    }
}

bool Draw::OrderPasses(const Order &order) const
{
    if (order._type == OrderNone) return false;
    if (order._objective._x == -1 && order._objective._y == -1) return false;
    if (_highlight_mode != OrganizationUnits || _highlighted_organization == nullptr) return true;
    const Item *formation = order._formation;
    if (formation == nullptr) return false;
    const Item *organization = _highlighted_organization;
    // Orders are shown one level down: with a corps highlighted, those of its own divisions pass,
    // but not those of the brigades inside them. A highlighted brigade passes with its own order.
    return formation->_parent == organization ||
           (formation == organization && organization->Type() == ItemBrigade);
}

void Draw::DrawOrder(XCDC *dc, const Order &order)
{
    const Item *formation = order._formation;
    if (formation == nullptr) return;
    const HexCoord second = order._commander_hex;
    const HexCoord from = second._x != -1 && second._y != -1 ? second : order.BoxCentre();
    DrawOrderArrow(dc, OrderPen(formation->_side), formation, from, order._objective);
}

void Draw::DrawOrders(XCDC *dc)
{
    if (!_ai_orders) return;
    // A single order set by ShowAIOrders takes the place of the lists and goes through neither the
    // side test nor OrderPasses.
    if (_shown_order._formation != nullptr) {
        DrawOrder(dc, _shown_order);
        return;
    }
    const Control &e = *_engine;
    for (int side = 0; side < OrderSideCount; ++side) {
        if (IsHidden(side)) continue;
        for (const auto *node = e.Orders().Orders(side).Head(); node != nullptr; node = node->_next)
            if (OrderPasses(node->_value)) DrawOrder(dc, node->_value);
    }
}

// ---------------------------------------------------------------------------------------------
// Overlays

bool Draw::IsReachable(int column, int row) const
{
    return _reachable.Head() == nullptr || _reachable_set.Holds(column, row);
}

// Once there is a list, the current hex counts as outside even if listed, so DrawOverlay marks it
// like the hexes beyond the range.
bool Draw::IsInFireRange(int column, int row) const
{
    if (_fire_range.Head() == nullptr) return true;
    if (column == _current_hex._x && row == _current_hex._y) return false;
    return _fire_range_set.Holds(column, row);
}

// No leader's hex, or a distance of 0, means no limit. Otherwise the edge counts as inside: with a
// distance of 3, a hex 3 away passes and one 4 away does not.
bool Draw::IsInCommandRange(int column, int row) const
{
    if (_command_hex._x == -1 && _command_hex._y == -1) return true;
    const int distance = _engine->CommandRange(_command_counter, false);
    if (distance == 0) return true;
    return HexDistance(_command_hex, HexCoord(column, row)) <= distance;
}

bool Draw::IsVisibleFromCurrent(int column, int row) const
{
    const HexCoord c = _current_hex;
    if (!_engine->IsOnMap(c._x, c._y) || !_engine->IsOnMap(column, row)) return false;
    // A sight check forgets the hex that stopped the last reported one, which the view marks:
    // drawing must leave the engine as it found it.
    const HexCoord blocked = _engine->_blocked_at;
    const bool report = _engine->_report_sight;
    const bool seen = _engine->HasLineOfSight(c._x, c._y, column, row);
    _engine->_blocked_at = blocked;
    _engine->_report_sight = report;
    return seen;
}

bool Draw::VisibleHexesShown() const
{
    const Control &e = *_engine;
    if (!_in_replay && e.LocalControl() == 0) return false;
    const HexCoord c = _current_hex;
    if (!e.IsOnMap(c._x, c._y)) return false;
    if ((e._options & OptionExtremeFogOfWar) == 0) return true;
    const int phasing = e.CurrentSide();
    const int other = OtherSide(phasing);
    const int side = e.HexSide(c._x, c._y);
    // Under extreme fog a hidden phasing side leaves only hexes of the other side, and a hidden
    // other side only those of the phasing one; with both hidden nothing passes. If side 0 is
    // phasing and only side 1 is hidden, the current hex must belong to side 0 and, by the last
    // test, have a spotting unit.
    if (IsHidden(phasing) && side != other) return false;
    if (IsHidden(other) && side != phasing) return false;
    if (!IsHidden(side) && !e.HexHasSpottingUnit(c._x, c._y, false)) return false;
    return true;
}

void Draw::MarkHex(XCDC *dc, int column, int row, bool in, bool always_outside)
{
    if (always_outside || _hex_highlight_type == HexShading) {
        if (!in) DrawHighlightMark(dc, column, row);
        return;
    }
    if (_hex_highlight_type == HexOutline && in) DrawHighlightOutline(dc, column, row);
}

void Draw::DrawOverlay(XCDC *dc, const XCRect &rect)
{
    switch (_range_highlight) {
    case RangeNone:
        _command_counter = Counter();
        return;
    case RangeVisibleHexes:
        _command_counter = Counter();
        if (!VisibleHexesShown()) return;
        break;
    case RangeCommand:
        if (_command_counter._item == nullptr) return;
        break;
    case RangeReachable:
    case RangeFire:
        break;
    default:
        return;
    }
    // The command distance is the same for every hex.
    const int command_distance =
        _range_highlight == RangeCommand ? _engine->CommandRange(_command_counter, false) : 0;
    // The same rule as IsInCommandRange, written out so that the engine is asked for the distance
    // once; a change to one belongs in the other too.
    const bool no_command_hex = _command_hex._x == -1 && _command_hex._y == -1;
    // No hex beyond the visibility range is in sight: those need no sight line walked.
    const int sight = _range_highlight == RangeVisibleHexes ? _engine->MaxVisibility() : 0;
    const HexRange range = TerrainRange(rect);
    // Back to front, as the oblique terrain is drawn.
    for (int r = range._row; r < range._row + range._rows; ++r)
        for (int parity : {1, 0})
            for (int c = range._column; c < range._column + range._columns; ++c) {
                // Within a row the odd columns come first: columns 4 to 7 are marked in the order
                // 5, 7, 4, 6.
                if (c % 2 != parity) continue;
                switch (_range_highlight) {
                case RangeVisibleHexes: {
                    const int d = HexDistance(_current_hex, HexCoord(c, r));
                    // The distance is tested before the sight line is walked. The current hex and
                    // its neighbours go to the sight check even when the range is 0.
                    MarkHex(dc, c, r, (d <= 1 || d <= sight) && IsVisibleFromCurrent(c, r), false);
                    break;
                }
                case RangeCommand:
                    MarkHex(dc, c, r,
                            no_command_hex || command_distance == 0 ||
                                HexDistance(_command_hex, HexCoord(c, r)) <= command_distance,
                            false);
                    break;
                case RangeReachable:
                    MarkHex(dc, c, r, IsReachable(c, r), false);
                    break;
                default:
                    MarkHex(dc, c, r, IsInFireRange(c, r), true);
                    break;
                }
            }
    // At the oblique levels the marks cover the current hex's outline: it goes on top again.
    const bool outline_again =
        _range_highlight == RangeVisibleHexes || _range_highlight == RangeCommand;
    if (outline_again && Is3D() && _blink_phase) DrawCurrentOutline(dc);
}
