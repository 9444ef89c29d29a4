// Draws the forces on the map view at the flat levels: unit stacks, their markers and what they
// build.

#include "gr/ForcesDr.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "gr/ArrowDr.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"

#include <algorithm>
#include <array>
#include <vector>

// Paints the forces over the terrain and holds back what fog of war hides. DrawBackground runs the
// base layer first, then, once a battle is ready, sends the touched hexes through RegionDraw,
// where HexNeedsDrawing filters them and DrawHex paints bottom to top: bridges and works,
// counters, then objective, supply and trench value. Combat modifiers and strengths follow as
// text. Toggles and highlight calls store state, which is read back while painting; HighlightTest
// does so counter by counter. Map data stays in the engine, whose grids are indexed directly, so
// hexes must be on the map.
bool ScenarioEditorBuild = false;

namespace {

// Level 0 is flat too, yet gets no breastworks, cost marks or leader symbol under the echelon
// letter.
bool IsFlatLevel12(int level)
{
    return level == 1 || level == 2;
}

constexpr Colour UnionBlue = PaletteRgb(0, 0, 255);
constexpr Colour ConfederateRed = PaletteRgb(255, 0, 0);
constexpr Colour ObjectiveYellow = PaletteRgb(255, 255, 0);
constexpr Colour BarOutlineYellow = Rgb(255, 255, 0);
constexpr int BarOutlineWidth = 2;
// The log level from which every colour bar drawn is logged.
constexpr int ColorBarLogLevel = 4;

// At most this many boxes show under a stack's top symbol.
constexpr int MaxBoxes = 4;
// How far each box of a stack lies right of and above the one under it, by flat level.
constexpr std::array<int, 3> StackSteps = {1, 2, 4};
// Hexes that take no depth: the deepest stack the leader letter follows.
constexpr int MaxLetterDepth = 3;

// A bar's place in the counter's rectangle: moved right and down, widened and heightened, by
// level.
struct BarShift
{
    int _dx;
    int _dy;
    int _dw;
    int _dh;
};
constexpr std::array<BarShift, 5> BarShifts = {{
    {0, 2, -15, -3},
    {-6, -2, -16, 8},
    {-13, -6, -34, 14},
    {-3, 0, 0, 0},
    {-5, 0, 0, 0},
}};

// The leader letter by the depth of the stack under it (0 to 3), by flat level.
constexpr std::array<std::array<QPoint, 4>, 3> LetterOffsets = {{
    {QPoint(0, 4), QPoint(1, 3), QPoint(2, 2), QPoint(2, 2)},
    {QPoint(0, -2), QPoint(1, -3), QPoint(1, -4), QPoint(3, -4)},
    {QPoint(0, -1), QPoint(2, -3), QPoint(3, -4), QPoint(4, -4)},
}};
// With the alternative symbols the letter moves left, by flat level.
constexpr std::array<int, 3> AltSymbolLetterShift = {0, 7, 14};

// The strength label's white halo around the black text three pixels below the centre.
constexpr std::array<QPoint, 4> StrengthHalo = {QPoint(1, 4), QPoint(-1, 2), QPoint(1, 2),
                                                QPoint(-1, 4)};
constexpr QPoint HexTextAt(0, 3);
constexpr QPoint HexTextShadow(1, 4);
// The hexes within which a hidden hex's strength is seen close enough to count.
constexpr int StrengthSightLimit = 3;
// Hidden strengths are cut to tens, hundreds and thousands.
constexpr int Tens = 10;
constexpr int Hundreds = 100;
constexpr int Thousands = 1000;

// The overview's unit squares are at least this large.
constexpr int OverviewMinimum = 6;
// An order's arrow is so many rows wide: army to division, brigade, anything else.
constexpr int FormationArrowRows = 3;
constexpr int BrigadeArrowRows = 2;
constexpr int OtherArrowRows = 1;

void ShiftRect(XCRect &rect, int dx, int dy)
{
    rect._left += dx;
    rect._right += dx;
    rect._top += dy;
    rect._bottom += dy;
}

// The counters of a stack, top first.
std::vector<const Counter *> StackOf(const HexStack &stack)
{
    // These point into the stack itself and copy nothing, so they hold only as long as the stack
    // does not change.
    std::vector<const Counter *> counters;
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next)
        counters.push_back(&node->_value);
    return counters;
}

} // namespace

ForcesDraw::ForcesDraw(Control *engine, QWidget *parent)
    : MapCopy(engine, parent)
    , _engine(engine)
    , _show_units(true)
    , _show_objectives(true)
    , _bases(true)
    , _colors(false)
    , _carnage(true)
    , _leaders_on_top(false)
    , _ai_orders(false)
    , _supply_sources(true)
    , _trench_values(false)
    , _highlight_mode(NoHighlight)
    , _highlighted_organization(nullptr)
    , _battery_range(0)
    , _battery_hex()
    , _battery_facing(DirectionNone)
    , _bar_outline_pen{PS_SOLID, BarOutlineWidth, BarOutlineYellow}
{
    XC_TRACE(TraceLevel);
}

ForcesDraw::~ForcesDraw()
{
    XC_TRACE(TraceLevel);
}

// ---------------------------------------------------------------------------------------------
// Toggles

void ForcesDraw::SetShowUnits(bool on)
{
    _show_units = on;
    RedrawAll();
}

void ForcesDraw::SetShowObjectives(bool on)
{
    _show_objectives = on;
    RedrawAll();
}

void ForcesDraw::SetBases(bool on)
{
    _bases = on;
    RedrawAll();
}

void ForcesDraw::SetColors(bool on)
{
    _colors = on;
    RedrawAll();
}

void ForcesDraw::SetCarnage(bool on)
{
    _carnage = on;
    RedrawAll();
}

void ForcesDraw::SetLeadersOnTop(bool on)
{
    _leaders_on_top = on;
    RedrawAll();
}

void ForcesDraw::SetShowSupplySources(bool on)
{
    _supply_sources = on;
    RedrawAll();
}

void ForcesDraw::SetShowTrenchValues(bool on)
{
    _trench_values = on;
    RedrawAll();
}

void ForcesDraw::ToggleAIOrders()
{
    _ai_orders = !_ai_orders;
    RedrawAll();
}

void ForcesDraw::SetHighlight(bool on)
{
    // Chooses the look of a highlighted box, not whether there is one: DrawCounterBox takes the
    // second cell after the plain one instead of the first.
    _highlight = on;
    RedrawAll();
}

void ForcesDraw::SetUnitSymbols(bool on)
{
    _unit_symbols = on;
    RedrawAll();
}

// ---------------------------------------------------------------------------------------------
// Highlights

void ForcesDraw::ToggleHighlight(int mode)
{
    XC_TRACE(TraceLevel);
    _highlighted_organization = nullptr;
    // The mode that is already on goes off. NoHighlight does not leave every box plain:
    // HighlightTest then marks the attacking counters.
    _highlight_mode = _highlight_mode == mode ? NoHighlight : mode;
    RedrawAll();
}

// The item is kept as a pointer and not owned. Asking for the one already highlighted sets the
// mode without a redraw; a caller that needs one must request it, as Draw::ShowAIOrders does.
void ForcesDraw::HighlightOrganization(const Item *item)
{
    XC_TRACE(TraceLevel);
    _highlight_mode = item != nullptr ? OrganizationUnits : NoHighlight;
    if (item == _highlighted_organization) return;
    _highlighted_organization = item;
    RedrawAll();
}

// The lists are kept for IsCommanded, which reads them at each redraw, so the items they point to
// must live as long as the mode is on.
void ForcesDraw::HighlightCommanded(const List<Item *> &commanders, const List<Item *> &excluded)
{
    XC_TRACE(TraceLevel);
    _highlight_mode = CommandedUnits;
    _commanders = commanders;
    _excluded = excluded;
    RedrawAll();
}

void ForcesDraw::HighlightBatteryRange(int range, int column, int row, DirectionSet facing)
{
    XC_TRACE(TraceLevel);
    _highlight_mode = BatteryRange;
    _battery_range = range;
    _battery_hex = HexCoord(column, row);
    _battery_facing = facing;
    _highlighted_organization = nullptr;
    RedrawAll();
}

void ForcesDraw::ClearBatteryHighlight()
{
    if (_highlight_mode != BatteryRange) return;
    _highlight_mode = NoHighlight;
    RedrawAll();
}

// Asks for no redraw: the old marks stay until something else repaints the view.
void ForcesDraw::ClearHighlight()
{
    _highlight_mode = NoHighlight;
    _highlighted_organization = nullptr;
}

void ForcesDraw::RefreshPhaseHighlight()
{
    // The modes whose marks follow the phase: what fired, moved, routed, ...
    constexpr std::array<int, 11> PhaseModes = {
        SpottedUnits,  FiredUnits,      MovedUnits,   RoutedUnits,      DisruptedUnits, FixedUnits,
        IsolatedUnits, MixedUnitStacks, LowAmmoUnits, HighFatigueUnits, DetachedUnits};
    const bool follows =
        std::find(PhaseModes.begin(), PhaseModes.end(), _highlight_mode) != PhaseModes.end();
    if (_ai_orders || follows) RedrawAll();
}

int ForcesDraw::SideOf(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->_side;
}

QString ForcesDraw::EchelonLetter(int echelon)
{
    // Army, corps, division, brigade.
    constexpr std::array<const char *, 4> Letters = {"A", "C", "D", "B"};
    if (echelon < 0 || echelon >= static_cast<int>(Letters.size())) return QString();
    return QString::fromLatin1(Letters[static_cast<std::size_t>(echelon)]);
}

bool ForcesDraw::IsHidden(int side) const
{
    return _engine->HasFogOfWar(side);
}

bool ForcesDraw::IsHighlighted(const Counter &counter, int column, int row) const
{
    // A mode outside the run from SpottedUnits to CommandedUnits is treated as NoHighlight, so the
    // order of the mode constants matters.
    const int mode = _highlight_mode >= SpottedUnits && _highlight_mode <= CommandedUnits
                         ? _highlight_mode
                         : NoHighlight;
    return HighlightTest(mode, counter, column, row);
}

bool ForcesDraw::HighlightTest(int mode, const Counter &counter, int column, int row) const
{
    const Item *item = counter._item;
    // Tests that would give away what fog hides, such as losses or fatigue, also demand that the
    // side is not hidden; movement, rout and spotting are marked for both sides.
    const bool hidden = IsHidden(SideOf(counter));
    switch (mode) {
    case SpottedUnits:
        return _engine->SpottedByEnemy(column, row) == 1;
    case FiredUnits:
        return counter.Has(_engine->CurrentPhase() == 3 ? CounterMeleed : CounterFired);
    case MovedUnits:
        return counter._movement_used != 0;
    case RoutedUnits:
        return counter.IsRouted();
    case DisruptedUnits:
        return counter.IsDisrupted() && !(counter.IsLeader() && hidden);
    case SupplyWagons:
        return item != nullptr && item->Type() == ItemSupply;
    case NonFullStrengthUnits:
        return item != nullptr && counter._strength != item->Strength() && !hidden;
    case FixedUnits:
        return counter.Has(CounterFixed) && !hidden;
    case IsolatedUnits:
        return counter.Has(CounterIsolated);
    case MixedUnitStacks:
        return _engine->HasMixedOrganization(column, row, counter) && !hidden;
    case OrganizationUnits:
        return _highlighted_organization != nullptr &&
               Item::Contains(_highlighted_organization, counter.Formation());
    case LowAmmoUnits:
        return (counter.Has(CounterLowAmmo | CounterOutOfAmmo) && !hidden) || counter.IsUncrewed();
    case HighFatigueUnits:
        return _engine->FatigueLevel(counter) == 2 && !hidden;
    case DetachedUnits:
        return counter.Has(CounterDetached) && !hidden;
    case BatteryRange:
        // Spotted, held by the side opposing the current one, in range, in the facing and in
        // sight. Each test runs only if those before it pass, so the sight line is walked just for
        // the hexes left over. A hex exactly at the range counts.
        return _engine->SpottedByEnemy(column, row) == 1 &&
               _engine->HexSide(column, row) == OtherSide(_engine->CurrentSide()) &&
               HexDistance(_battery_hex._x, _battery_hex._y, column, row) <= _battery_range &&
               IsFacing(_battery_hex._x, _battery_hex._y, _battery_facing, column, row) &&
               _engine->HasLineOfSight(_battery_hex._x, _battery_hex._y, column, row);
    case CommandedUnits:
        return IsCommanded(counter.Formation());
    default:
        return counter.Has(CounterAttacking);
    }
}

namespace {

// The deepest item of the list that holds the formation: a later one is deeper when the best so
// far holds it.
const Item *DeepestHolder(const List<Item *> &items, const Item *formation)
{
    const Item *best = nullptr;
    ListIterator<Item *> each(items);
    for (const ListNode<Item *> *node = each.Next(); node != nullptr; node = each.Next()) {
        const Item *item = node->_value;
        if (!Item::Contains(item, formation)) continue;
        // The holders of one formation form a single chain, so the result does not depend on the
        // list's order. With an army and one of its corps listed, the army if met first gives way
        // to the corps, and a corps met first stays, as it does not hold the army.
        if (best == nullptr || Item::Contains(best, item)) best = item;
    }
    return best;
}

} // namespace

// The deeper entry wins. With a corps commanded and one of its divisions excluded, that division's
// units are out; with a brigade of the division commanded too, that brigade is back in, since the
// exclusion now holds the commander.
bool ForcesDraw::IsCommanded(const Item *formation) const
{
    const Item *commander = DeepestHolder(_commanders, formation);
    if (commander == nullptr) return false;
    const Item *exclusion = DeepestHolder(_excluded, formation);
    return exclusion == nullptr || Item::Contains(exclusion, commander);
}

// ---------------------------------------------------------------------------------------------
// Cells and colours

int ForcesDraw::SymbolCell(const Counter &counter, [[maybe_unused]] int zoom)
{
    const Item *item = counter._item;
    const int kind = item == nullptr ? -1 : item->Type();
    // Leaders, wagons and gunboats are settled before the rout test, so being routed changes the
    // symbol of the remaining counters only.
    if (kind == ItemLeader) return item->_side == 1 ? ConfederateLeaderCell : UnionLeaderCell;
    if (kind == ItemSupply) return SupplyWagonCell;
    if (kind == ItemGunboat) return GunboatCell;
    if (counter.IsRouted()) return RoutedCell;
    const int facing = DirectionIndex(counter._facing);
    // A facing without an index below 6 falls back to the first picture. The leading :: names the
    // constant; inside the class the bare name is the function that DrawSymbol calls.
    const int cell = ::UnitSymbolCell + (facing < 6 ? facing : 0);
    const bool column = counter.IsColumn();
    switch (item == nullptr ? ArmNone : item->Arm()) {
    case ArmInfantry:
        return cell + (column ? InfantryColumnOffset : 0);
    case ArmCavalry:
        return cell + (column ? CavalryMountedOffset : CavalryDismountedOffset);
    case ArmArtillery:
    case ArmHorseArtillery:
        return cell + (column ? ArtilleryLimberedOffset : ArtilleryUnlimberedOffset);
    default:
        return cell;
    }
}

// The same name gives the same colour each time. For the name A the hash is 65: blue 65 % 6 = 5,
// green 65 / 6 % 6 = 4, red 65 / 36 % 6 = 1, so Rgb(51, 204, 255). A null or empty name leaves 0,
// which the brightening below turns into steps of 1, 1, 1, a dark grey.
Colour ForcesDraw::FormationColor(const char *name)
{
    // The name's bytes as signed values, each paired with the one after it.
    int h = 0;
    for (const char *p = name; p != nullptr && *p != '\0'; ++p) {
        const int c = static_cast<signed char>(p[0]);
        const int d = static_cast<signed char>(p[1]);
        h ^= c + 36 * d;
    }
    constexpr int Steps = 6;
    constexpr int StepValue = 51;
    // The remainder keeps the sign of h, so a negative hash gives steps from -5 to 0; one left at
    // -1 becomes -51, whose low byte is 205.
    int blue = h % Steps;
    int green = h / Steps % Steps;
    int red = h / (Steps * Steps) % Steps;
    // Too dark a colour would not show on the dark boxes.
    if (blue + green + red <= 3) {
        ++blue;
        ++green;
        ++red;
    }
    // Rgb keeps each component's low byte: a negative one is taken modulo 256.
    return Rgb(red * StepValue, green * StepValue, blue * StepValue);
}

// Starts at the parent, so units under one formation share its colour. An item with no formation
// above it stands for itself.
const Item *ForcesDraw::ColourFormation(const Item *item)
{
    if (item == nullptr) return nullptr;
    for (const Item *up = item->_parent; up != nullptr; up = up->_parent)
        if (up->IsFormation()) return up;
    return item;
}

// The right and bottom edges are counted from the left and top, so the size is exact even when
// odd: a size of 25 runs from 12 before the centre to 13 after it.
XCRect ForcesDraw::CounterRect(int column, int row) const
{
    const int size = SymbolCellSize(EffectiveLevel(_zoom));
    const QPoint c = HexCentre(column, row);
    return {c.x() - size / 2, c.y() - size / 2, c.x() - size / 2 + size, c.y() - size / 2 + size};
}

void ForcesDraw::DrawSymbol(XCDC *dc, int cell, const XCRect &rect) const
{
    const ArtSheet *sheet = UnitArtAt(_zoom, -1);
    if (sheet == nullptr) return;
    sheet->Draw(dc, rect, UnitSymbolCell(cell));
}

XCRect ForcesDraw::ColorBar(const XCRect &rect) const
{
    const BarShift &s = BarShifts[static_cast<std::size_t>(EffectiveLevel(_zoom))];
    const int w = rect.Width();
    const int h = rect.Height();
    const int x = rect._left + w / 3 + s._dx;
    const int y = rect._top - 1 + h / 3 + s._dy;
    // On a 20 by 20 rectangle at 100,100 level 0 gives x 106, y 107, width 10 - 2 - 15 = -7 and
    // height 5; the min and max below turn that into 99 to 106 across and 107 to 112 down.
    const int bar_w = w / 2 - 2 + s._dw;
    const int bar_h = h / 2 - 2 + s._dh;
    // At the flat levels the width comes out negative: a thin stripe left of x.
    return {std::min(x, x + bar_w), std::min(y, y + bar_h), std::max(x, x + bar_w),
            std::max(y, y + bar_h)};
}

void ForcesDraw::DrawColors(XCDC *dc, const Counter &counter, HexCoord hex, const XCRect &rect,
                            bool outline)
{
    // The colour tells which formation a unit belongs to, so a hidden side gets no bar.
    if (!_colors || counter._item == nullptr || IsHidden(SideOf(counter))) return;
    const Item *formation = ColourFormation(counter._item);
    const Colour colour = FormationColor(formation->_name.Text());
    const XCRect bar = ColorBar(rect);
    if (_loglevel >= ColorBarLogLevel)
        XCDetail(XC_HERE, "hex %d,%d, zoom %d, left %d, top %d, width %d, height %d, color %d",
                 hex._x, hex._y, _zoom, bar._left, bar._top, bar.Width(), bar.Height(),
                 static_cast<int>(colour));
    dc->FillSolidRect(bar, colour);
    if (!outline) return;
    const XCPen pen = dc->SelectObject(_bar_outline_pen);
    // Rectangle fills with the current brush; the hollow one keeps the bar's colour visible inside
    // the outline.
    const XCBrush brush = dc->SelectObject(XCBrush::Hollow());
    dc->Rectangle(bar._left, bar._top, bar._right, bar._bottom);
    dc->SelectObject(brush);
    dc->SelectObject(pen);
}

// ---------------------------------------------------------------------------------------------
// The view chain

void ForcesDraw::DrawBackground(XCDC *dc, const XCRect &rect)
{
    MapCopy::DrawBackground(dc, rect);
    // Before a battle is ready the engine's grids are not the map's.
    if (!_game_ready) return;
    const HexRange range = ForcesRange(rect);
    RegionDraw(dc, range._column, range._row, range._columns, range._rows);
    // The texts wait until every hex is drawn, or the stack of a neighbouring hex could cover
    // them.
    DrawModifiers(dc, rect);
    DrawStrengths(dc, rect);
}

HexRange ForcesDraw::ForcesRange(const XCRect &rect) const
{
    // At the oblique levels the terrain's reach covers the figures too.
    if (Is3D()) return TerrainRange(rect);
    // A hex's cells reach beyond its own outline: half a cell, and the boxes of a stack further.
    const int level = EffectiveLevel(_zoom);
    const int reach =
        SymbolCellSize(level) / 2 + MaxBoxes * StackSteps[static_cast<std::size_t>(level)];
    // The reach is added on both sides, hence twice in width and height. At level 2 the boxes add
    // 4 * 4 = 16 pixels to half a cell.
    return VisibleHexRange(rect._left - reach, rect._top - reach, rect.Width() + 2 * reach,
                           rect.Height() + 2 * reach);
}

bool ForcesDraw::UseAltArt() const
{
    return _engine->_alt_art;
}

void ForcesDraw::Startup()
{
    XC_TRACE(TraceLevel);
    // A new battle brings its own items, so a pointer to a highlighted one is dropped, and the
    // mode with it; a mode set without an organisation stays on.
    if (_highlighted_organization != nullptr) {
        _highlighted_organization = nullptr;
        _highlight_mode = NoHighlight;
    }
    _map_file_name = _engine->_map_file;
    MapCopy::Startup();
}

void ForcesDraw::RenderOverview(XCDC *dc, int w, int h)
{
    MapCopy::RenderOverview(dc, w, h);
    if (!_game_ready || w <= 0 || h <= 0 || _engine->Width() <= 0 || _engine->Height() <= 0) return;
    const int map_w = MapPixelWidth();
    const int map_h = MapPixelHeight();
    // 200 pixels for 60 columns give 200 / 60 + 1 = 4, less than 6, so each mark is a 6 by 6
    // square; 600 pixels give 11, and the mark is a rectangle at the scale of the hexes.
    const int mark_w = w / _engine->Width() + 1;
    const int mark_h = h / _engine->Height() + 1;
    auto mark = [&](int column, int row, Colour colour) {
        // The product can outgrow an int on a large map, so it is formed as long long before the
        // division.
        const int x = static_cast<int>(static_cast<long long>(w) * HexCentreX(column, row) / map_w);
        const int y = static_cast<int>(static_cast<long long>(h) * HexCentreY(column, row) / map_h);
        if (mark_w >= OverviewMinimum) {
            dc->SelectObject(XCBrush::Solid(colour));
            dc->Rectangle(x - mark_w / 2, y - mark_h / 2, x - mark_w / 2 + mark_w,
                          y - mark_h / 2 + mark_h);
            return;
        }
        dc->FillSolidRect({x - OverviewMinimum / 2, y - OverviewMinimum / 2,
                           x + OverviewMinimum / 2, y + OverviewMinimum / 2},
                          colour);
    };
    for (int column = 0; column < _engine->Width(); ++column)
        for (int row = 0; row < _engine->Height(); ++row) {
            if (!_engine->HexShowsUnits(column, row) && !_engine->IsInContact(column, row))
                continue;
            mark(column, row, _engine->HexSide(column, row) == 1 ? ConfederateRed : UnionBlue);
        }
    if (_show_objectives)
        for (int column = 0; column < _engine->Width(); ++column)
            for (int row = 0; row < _engine->Height(); ++row)
                if (_engine->_objectives[column][row].IsObjective())
                    mark(column, row, ObjectiveYellow);
    // Otherwise the last mark's solid brush would stay selected and fill the next Rectangle drawn
    // on this surface.
    dc->SelectObject(XCBrush::Hollow());
}

// The last two arguments are counts: column 10 with 3 columns means 10, 11 and 12. The region must
// lie on the map, since the engine's grids are indexed without a check.
void ForcesDraw::RegionDraw(XCDC *dc, int column, int row, int columns, int rows)
{
    for (int c = column; c < column + columns; ++c)
        for (int r = row; r < row + rows; ++r)
            if (HexNeedsDrawing(c, r)) DrawHex(dc, c, r);
}

// ---------------------------------------------------------------------------------------------
// One hex

bool ForcesDraw::HexNeedsDrawing(int column, int row) const
{
    // Has to say yes to whatever DrawHex can paint; a mark added there but not here would not show
    // on a hex that has nothing else. Strengths and modifiers have their own loops and do not
    // count.
    const Control &e = *_engine;
    if (e.HexShowsUnits(column, row) || e.IsInContact(column, row)) return true;
    if (_show_objectives && e._objectives[column][row].IsObjective()) return true;
    if (e.CostFlag(column, row)) return true;
    if (_supply_sources && e._source[column][row] != -1) return true;
    if (e.HasBridge(column, row) || e.HasBodies(column, row)) return true;
    const bool visible_marks = !e.Breastworks(column, row).IsEmpty() ||
                               e.TestHexFlags(column, row, HexAbatis | HexTrench | HexMine) ||
                               (_trench_values && e.TrenchValue(column, row) != 0);
    return visible_marks && e.IsHexVisible(column, row);
}

bool ForcesDraw::TrenchArtLoaded() const
{
    // The set is loaded when its largest file is there; asking whether it is must not convert
    // a sheet of another level.
    return !_trench_2d._sheets.back().Path().empty();
}

int ForcesDraw::TrenchMask(int column, int row) const
{
    // Up, Down-Right and Down-Left: the trench of a hex alone.
    constexpr int LoneTrench = DirectionUp | DirectionDownRight | DirectionDownLeft;
    // Each direction bit comes up once, so adding the bits is the same as or-ing them. Trenches in
    // the hexes above and below give the bits for up and down; with no trench around, the mask
    // stays 0 and the three-armed lone shape is used.
    int mask = 0;
    for (int direction : DirectionBits) {
        HexCoord next;
        if (NeighbourOf(column, row, direction, next) &&
            _engine->TestHexFlags(next._x, next._y, HexTrench))
            mask += direction;
    }
    return mask == 0 ? LoneTrench : mask;
}

void ForcesDraw::DrawHexFeatures(XCDC *dc, int column, int row)
{
    const Control &e = *_engine;
    const int level = EffectiveLevel(_zoom);
    const XCRect rect = CounterRect(column, row);
    // Picks one of six pictures from the place alone, so a hex looks the same at each redraw: hex
    // 7,4 takes 11 % 6 = 5.
    const int variant = (column + row) % 6;
    const Bridge &bridge = e._bridges[column][row];
    if (bridge._sides != DirectionSet(DirectionNone))
        DrawBridgeArt(dc, column, row, bridge._value, bridge._sides);
    const bool visible = e.IsHexVisible(column, row);
    if (e.TestHexFlags(column, row, HexAbatis) && visible) {
        const int base = Is3D() ? AbatisCell3D : (level == 0 ? AbatisCellLevel0 : AbatisCell);
        DrawSymbol(dc, base + variant, rect);
    }
    if (e.TestHexFlags(column, row, HexTrench) && visible) {
        if (TrenchArtLoaded()) {
            if (Is3D())
                DrawTrenchArt3D(dc, column, row, TrenchMask(column, row));
            else
                DrawTrenchArt2D(dc, column, row, TrenchMask(column, row));
        } else {
            const int base = Is3D() ? TrenchCell3D : (level == 0 ? TrenchCellLevel0 : TrenchCell);
            DrawSymbol(dc, base + variant, rect);
        }
    }
    if (ScenarioEditorBuild && e.TestHexFlags(column, row, HexMine) && visible) {
        const int saved = dc->SaveDC();
        SetHexTextStyle(dc);
        const QString letter =
            e.Terrain(column, row) == TerrainWater ? QStringLiteral("T") : QStringLiteral("M");
        DrawShadowedText(dc, HexCentre(column, row) + HexTextAt, letter, HexTextShadow - HexTextAt);
        dc->RestoreDC(saved);
    }
}

// The black copy must come first, as the white text is drawn over it. The text colour stays white
// afterwards, so callers set or restore it.
void ForcesDraw::DrawShadowedText(XCDC *dc, QPoint at, const QString &text, QPoint shadow) const
{
    dc->SetTextColor(BlackColour);
    dc->TextOut(at.x() + shadow.x(), at.y() + shadow.y(), text);
    dc->SetTextColor(TextWhite);
    dc->TextOut(at.x(), at.y(), text);
}

void ForcesDraw::DrawHex(XCDC *dc, int column, int row)
{
    const Control &e = *_engine;
    const int level = EffectiveLevel(_zoom);
    const XCRect rect = CounterRect(column, row);
    DrawHexFeatures(dc, column, row);
    const DirectionSet breastworks = e.Breastworks(column, row);
    // Breastworks have one cell for each direction, in the order of DirectionBits, and several may
    // lie on one hex.
    if (IsFlatLevel12(level) && !breastworks.IsEmpty() && e.IsHexVisible(column, row))
        for (std::size_t i = 0; i < DirectionBits.size(); ++i)
            if (breastworks.Contains(DirectionBits[i]))
                DrawSymbol(dc, BreastworksCell + static_cast<int>(i), rect);
    const bool shows = e.HexShowsUnits(column, row);
    const bool contact = e.IsInContact(column, row);
    if (_show_units) {
        if (shows) {
            const Counter *top = TopCounter(column, row);
            if (top != nullptr && top->IsLeader())
                DrawLeaderCounter(dc, HexCoord(column, row), *top);
            else if (top != nullptr)
                DrawUnitCounter(dc, HexCoord(column, row), *top);
        } else if (contact) {
            // The hex is in contact but its units do not show: only the side of the first unit
            // comes out, not the kind or number of them.
            const Counter *first = e.TopUnit(column, row);
            const bool confederate = first != nullptr && SideOf(*first) == 1;
            DrawSymbol(dc, confederate ? ConfederateContactCell : UnionContactCell, rect);
        }
        if (IsFlatLevel12(level) && e.CostFlag(column, row)) DrawSymbol(dc, CostMarkCell, rect);
    } else if (shows || contact) {
        DrawSymbol(dc, UnitsPresentCell, rect);
    }
    const Objective &objective = e._objectives[column][row];
    if (_show_objectives && objective.IsObjective())
        DrawSymbol(dc, objective._owner == 1 ? ConfederateObjectiveCell : ObjectiveCell, rect);
    const int source = e._source[column][row];
    if (_supply_sources && source != -1)
        DrawSymbol(dc, source == 1 ? SupplySourceCell : SupplySourceCell + 1, rect);
    DrawTrenchValue(dc, column, row);
}

void ForcesDraw::DrawTrenchValue(XCDC *dc, int column, int row)
{
    const int value = _engine->TrenchValue(column, row);
    if (!_trench_values || value == 0 || !_engine->IsHexVisible(column, row)) return;
    // In the surface's current font.
    dc->SetTextAlign(TA_CENTER | TA_BASELINE);
    dc->SetBkMode(TRANSPARENT);
    DrawShadowedText(dc, HexCentre(column, row), QString::number(value), QPoint(1, 1));
    dc->SetBkMode(OPAQUE);
    dc->SetTextColor(BlackColour);
    dc->SetBkColor(WhiteColour);
}

const Counter *ForcesDraw::TopCounter(int column, int row) const
{
    const HexStack &stack = _engine->_units[column][row];
    // The first counter of the wanted kind wins. A hex without one falls back to the head of the
    // stack, so with leaders not on top a hex of leaders alone still shows a leader.
    for (const auto *node = stack.Head(); node != nullptr; node = node->_next)
        if (node->_value.IsLeader() == _leaders_on_top) return &node->_value;
    return stack.IsEmpty() ? nullptr : &stack.Head()->_value;
}

void ForcesDraw::DrawCounterBox(XCDC *dc, const Counter &counter, HexCoord hex, const XCRect &rect)
{
    int cell = SideOf(counter) == 0 ? UnionBoxCell : ConfederateBoxCell;
    // Each side's plain box is followed by its two highlighted forms, so the cells must stay in
    // that order on the sheet.
    if (IsHighlighted(counter, hex._x, hex._y)) cell += _highlight ? 2 : 1;
    DrawSymbol(dc, cell, rect);
}

// Draws the boxes from the bottom up and moves the caller's rectangle along; once a box is drawn,
// the rectangle comes back lying on the last one, where the caller puts the symbol. with_leader
// gives one leader a box if the units leave room.
void ForcesDraw::DrawStackBelow(XCDC *dc, HexCoord hex, XCRect &rect, bool with_leader)
{
    const Control &e = *_engine;
    int n = e.CountUnits(hex._x, hex._y);
    int m = e.CountOtherSideUnits(hex._x, hex._y);
    // With n 6 and m 3 the other side is cut to 3 - 6 + 4 = 1 box; with n 10 and m 8 it gets 2.
    // Without the max, n 6 and m 2 would give 0 and hide it.
    if (n > MaxBoxes) {
        // A crowded hex still shows one box of the other side, if it holds any.
        if (m >= 1) m = std::max(1, m - n + MaxBoxes);
        n = MaxBoxes;
    }
    const int level = EffectiveLevel(_zoom);
    const int step = StackSteps[static_cast<std::size_t>(std::min(level, 2))];
    // The stack is centred on the hex: it starts half its rise down and left.
    const int start = (n - 1) * step / 2;
    // Four boxes with a step of 2 start 3 * 2 / 2 = 3 pixels off, so they lie at -3, -1, 1 and 3
    // around the centre.
    ShiftRect(rect, -start, start);
    const int side = e.HexSide(hex._x, hex._y);
    const std::vector<const Counter *> counters = StackOf(e._units[hex._x][hex._y]);
    const Counter *leader = nullptr;
    int taken = 0;
    int other_taken = 0;
    // The colour bar is placed by the rectangle one step up and right of its own box, and the
    // rectangle is left there for the next box.
    auto draw = [&](const Counter &counter) {
        DrawCounterBox(dc, counter, hex, rect);
        ShiftRect(rect, step, -step);
        DrawColors(dc, counter, hex, rect, false);
    };
    // The stack lists the top counter first, so it is walked backwards: later boxes must cover
    // earlier ones.
    for (auto it = counters.rbegin(); it != counters.rend(); ++it) {
        const Counter &counter = **it;
        if (counter.IsLeader()) {
            if (leader == nullptr) leader = &counter;
            continue;
        }
        const bool own = SideOf(counter) == side;
        if (!own && other_taken >= m) continue;
        if (!own) ++other_taken;
        // Counting goes on past the fourth unit without drawing, so a full stack leaves no room
        // for the leader's box below.
        if (taken++ < MaxBoxes) draw(counter);
    }
    if (taken < MaxBoxes && with_leader && leader != nullptr) draw(*leader);
    ShiftRect(rect, -step, step);
}

void ForcesDraw::DrawUnitCounter(XCDC *dc, HexCoord hex, const Counter &top)
{
    XCRect rect = CounterRect(hex._x, hex._y);
    DrawStackBelow(dc, hex, rect, false);
    DrawSymbol(dc, SymbolCell(top, _zoom), rect);
}

QPoint ForcesDraw::LeaderLetterOffset(int depth) const
{
    const std::size_t level = static_cast<std::size_t>(std::min(EffectiveLevel(_zoom), 2));
    // Depths outside 0 to 3 use the nearest entry: a stack of 7 is lettered like one of 3.
    QPoint at =
        LetterOffsets[level][static_cast<std::size_t>(std::clamp(depth, 0, MaxLetterDepth))];
    if (_unit_symbols) at.rx() -= AltSymbolLetterShift[level];
    return at;
}

void ForcesDraw::DrawLeaderCounter(XCDC *dc, HexCoord hex, const Counter &top)
{
    const Control &e = *_engine;
    const int level = EffectiveLevel(_zoom);
    const int step = StackSteps[static_cast<std::size_t>(std::min(level, 2))];
    XCRect rect = CounterRect(hex._x, hex._y);
    DrawStackBelow(dc, hex, rect, true);
    // The leader's box goes on the place of the last box drawn. If the units filled all four, it
    // covers the top one.
    DrawCounterBox(dc, top, hex, rect);
    // The bar takes the same shifted place as in DrawStackBelow; the rectangle then comes back for
    // the symbol.
    ShiftRect(rect, step, -step);
    DrawColors(dc, top, hex, rect, false);
    ShiftRect(rect, -step, step);
    const int symbol = SymbolCell(top, _zoom);
    const int side = e.HexSide(hex._x, hex._y);
    const Item *formation = top.Formation();
    // The letter would tell the rank, so a hidden side gets the plain symbol, as does a leader
    // without command or formation. Past this point a letter is drawn: over the symbol at levels 1
    // and 2, in its place at the others.
    if (IsHidden(side) || !top.IsCommandingLeader() || formation == nullptr ||
        !formation->IsFormation()) {
        DrawSymbol(dc, symbol, rect);
        return;
    }
    if (IsFlatLevel12(level)) DrawSymbol(dc, symbol, rect);
    const int units = e.CountUnits(hex._x, hex._y);
    // With leaders on top and a leader here the whole unit count is the depth; otherwise one is
    // taken off, so 3 units give 3 or 2.
    const int depth = _leaders_on_top && e.HasLeader(hex._x, hex._y) ? units : units - 1;
    const QPoint at = HexCentre(hex._x, hex._y) + LeaderLetterOffset(depth);
    const int saved = dc->SaveDC();
    dc->SelectObject(_fonts[level == 2 ? Font18Bold : Font12]);
    dc->SetTextAlign(level == 0 ? TA_CENTER | TA_BASELINE : TA_LEFT | TA_TOP);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(side == 0 ? TextWhite : BlackColour);
    dc->TextOut(at.x(), at.y(), EchelonLetter(formation->Type()));
    dc->RestoreDC(saved);
}

// ---------------------------------------------------------------------------------------------
// Texts

QString ForcesDraw::StrengthText(int column, int row) const
{
    const Control &e = *_engine;
    const int side = e.HexSide(column, row);
    const bool hidden = IsHidden(side);
    int men = 0;
    int guns = 0;
    bool plus = false;
    bool seen = false;
    if (!hidden) {
        men = e.StrengthByArm(column, row, false);
        guns = e.StrengthByArm(column, row, true);
    } else {
        seen = e.CanSideSeeHex(column, row, side, StrengthSightLimit);
        bool ignored = false;
        men = e.DisplayStrength(column, row, ignored, false);
        guns = e.DisplayStrength(column, row, plus, true);
    }
    const bool extreme = (e._options & OptionExtremeFogOfWar) != 0;
    const bool trench = e.TestHexFlags(column, row, HexTrench);
    // Masking needs extreme fog, a hex that is not clear, out of view or entrenched, and no sight
    // of it from close by.
    const bool masked =
        extreme && (e.IsNotClear(column, row) || !e.IsHexVisible(column, row) || trench) && !seen;
    QString men_text;
    // A hidden strength keeps its magnitude and loses its detail: 347 reads 3XX, or XXX when
    // masked, 12345 reads 12XXX, and 8 reads X. A count of 0 gives no text.
    if (men != 0) {
        if (!hidden)
            men_text = QString::number(men);
        else if (men < Tens)
            men_text = QStringLiteral("X");
        else if (men < Hundreds)
            men_text = masked ? QStringLiteral("XX") : QStringLiteral("%1X").arg(men / Tens);
        else if (men < Thousands)
            men_text = masked ? QStringLiteral("XXX") : QStringLiteral("%1XX").arg(men / Hundreds);
        else
            men_text =
                masked ? QStringLiteral("XXXX") : QStringLiteral("%1XXX").arg(men / Thousands);
    }
    QString guns_text;
    if (guns != 0 || plus) {
        const QString counted =
            guns != 0 && plus ? QStringLiteral("%1+").arg(guns) : QString::number(guns);
        if (!hidden)
            guns_text = QString::number(guns);
        else if (!extreme)
            guns_text = counted;
        else if ((trench && !seen) || (guns == 0 && plus))
            guns_text = QStringLiteral("X");
        else
            guns_text = counted;
    }
    // Men come first, as in 3XX / 4+. With one part missing the other stands alone, without the
    // slash; with both missing the text is empty and DrawStrengths skips the hex.
    if (!men_text.isEmpty() && !guns_text.isEmpty())
        return QStringLiteral("%1 / %2").arg(men_text, guns_text);
    return men_text.isEmpty() ? guns_text : men_text;
}

// The sample is measured in the font now selected, so the text style must be set before the call,
// and the sample should be at least as wide as the texts to be drawn.
HexRange ForcesDraw::TextRange(XCDC *dc, const XCRect &rect, const QString &widest) const
{
    // Hexes beside the rectangle whose text reaches into it are drawn too, clipped, so that a
    // partial redraw never cuts a text.
    const QSize extent = dc->GetTextExtent(widest);
    const int grow_x = extent.width() / 2 + 2;
    const int grow_y = extent.height() + HexTextShadow.y() + 1;
    return VisibleHexRange(rect._left - grow_x, rect._top - grow_y, rect.Width() + 2 * grow_x,
                           rect.Height() + 2 * grow_y);
}

void ForcesDraw::DrawStrengths(XCDC *dc, const XCRect &rect)
{
    if (!_show_strength) return;
    const int saved = dc->SaveDC();
    SetHexTextStyle(dc);
    const HexRange range = TextRange(dc, rect, QStringLiteral("88888 / 888+"));
    for (int column = range._column; column < range._column + range._columns; ++column)
        for (int row = range._row; row < range._row + range._rows; ++row) {
            if (!_engine->HexShowsUnits(column, row)) continue;
            const QString text = StrengthText(column, row);
            if (text.isEmpty()) continue;
            const QPoint c = HexCentre(column, row);
            dc->SetTextColor(TextWhite);
            // Four white copies, each one pixel off diagonally from 0,3, go under the black one
            // and keep the figures readable on a dark counter.
            for (const QPoint d : StrengthHalo)
                dc->TextOut(c.x() + d.x(), c.y() + d.y(), text);
            dc->SetTextColor(BlackColour);
            dc->TextOut(c.x() + HexTextAt.x(), c.y() + HexTextAt.y(), text);
        }
    dc->RestoreDC(saved);
}

void ForcesDraw::DrawModifiers(XCDC *dc, const XCRect &rect)
{
    if (!_show_modifiers) return;
    const int saved = dc->SaveDC();
    SetHexTextStyle(dc);
    const HexRange range = TextRange(dc, rect, QStringLiteral("-888%"));
    for (int column = range._column; column < range._column + range._columns; ++column)
        for (int row = range._row; row < range._row + range._rows; ++row) {
            const int terrain = _engine->Terrain(column, row);
            // The terrain value is used as an index, so it is checked first. A modifier of 0 is
            // not shown; one of -20 reads -20%.
            if (terrain < 0 || terrain >= TerrainTypeCount) continue;
            const int modifier = _engine->_pdata._terrain_combat[static_cast<std::size_t>(terrain)];
            if (modifier == 0) continue;
            DrawShadowedText(dc, HexCentre(column, row) + HexTextAt,
                             QStringLiteral("%1%").arg(modifier), HexTextShadow - HexTextAt);
        }
    dc->RestoreDC(saved);
}

// ---------------------------------------------------------------------------------------------
// Orders

void ForcesDraw::DrawOrderArrow(XCDC *dc, const XCPen &pen, const Item *item, HexCoord from,
                                HexCoord to)
{
    // A missing item or a coordinate of -1 in either hex means no arrow, so callers need not check
    // for them.
    if (item == nullptr || from._x == -1 || from._y == -1 || to._x == -1 || to._y == -1) return;
    const int kind = item->Type();
    // The comparison relies on the kinds down to division having the lowest numbers. A division's
    // arrow is 3 rows wide, a brigade's 2, and what follows the brigade gets 1.
    const int rows = kind <= ItemDivision  ? FormationArrowRows
                     : kind == ItemBrigade ? BrigadeArrowRows
                                           : OtherArrowRows;
    ArrowDraw arrow(dc, pen, Is3D());
    const QPoint a = HexCentre(from._x, from._y);
    const QPoint b = HexCentre(to._x, to._y);
    arrow.DrawArrow(a.x(), a.y(), b.x(), b.y(), rows * RowHeight());
}
