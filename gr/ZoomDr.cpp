// Draws the forces on the map view at the oblique levels: figures on their bases and the 3D
// markers.

#include "gr/ZoomDr.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "src/Ai/Control.h"

#include <algorithm>

namespace {

// The routed row is the last of sheet c, whose cells are this high at level 4.
constexpr int RoutedSheet = 2;
// Pixel height of one cell row on the level 4 foot sheet: a 33 pixel cell doubled. OnCreate
// divides the picture height by it to count rows.
constexpr int FigureLevel4Height = 2 * 33;

// Figure sheets.
constexpr int SheetUnlimbered = 0;
constexpr int SheetMounted = 1;
constexpr int SheetFoot = 2;
constexpr int SheetLimbered = 3;
constexpr int SheetMountedLeader = 4;
constexpr int SheetLeaderOnFoot = 5;
constexpr int SheetGunboat = 6;
// Base sheets.
constexpr int BaseSquare = 0;
constexpr int BaseTeam = 1;
constexpr int BaseLine = 2;
constexpr int BaseColumn = 3;
constexpr int BaseMountedLeader = 4;
constexpr int BaseLeaderOnFoot = 5;

// Cells of a sheet row: one per facing, Union then Confederate where rows hold both.
constexpr int Facings = 6;
// A row of sheet c holds 6 * 2 = 12 cells. For routed infantry the second six belong to the other
// side; for steady infantry they show the column formation.
constexpr int SidesPerRow = 2;
// Base cells: three facings a side, rows plain, selected, highlighted, both; then the row for
// bases drawn while units are hidden or bases are off.
constexpr int BaseFacings = 3;
// One state takes 3 facings * 2 sides = 6 cells, so selected adds 6, highlighted adds 12 and both
// add 18. The highest such cell is 2 + 3 + 18 = 23, just below the first cell used for bases that
// are off.
constexpr int BaseSelectedRow = 6;
constexpr int BaseHighlightedRow = 12;
constexpr int BaseOffHighlighted = 24;
constexpr int BaseOffPlain = 27;

// The unit points around the hex centre: (e, c, b, d) by level; the leader points are the unit
// points turned one place on.
struct PointScale
{
    // The drop from the ring of six points up to its middle: the ring is centred this far above
    // the hex centre, so figures stand in the upper part of the hex.
    int _d;
    int _c;
    int _b;
    int _e;
};
constexpr PointScale PointsLevel3 = {6, 7, 5, 2};
constexpr PointScale PointsLevel4 = {12, 14, 9, 5};

// How far a figure, base, breastworks or marker of a hex reaches from its centre at a level, for
// the view's redraw rectangle and region to hold: the cell rectangles around the six unit points
// (the leader points are the same points), the bases moved by up to 3s across and 4s to 7s down,
// the breastworks points 12s aside and 6s or 7s down, the marker cells on the centre.
constexpr HexReach ForcesReach(const PointScale &k, int s)
{
    // The highest and lowest unit points relative to the centre, negative being up. At level 4
    // they lie at -(12 + 9) = -21 and -12 + 9 = -3.
    const int top = -(k._d + k._b);
    const int low = -k._d + k._b;
    const int side = k._c;
    HexReach reach{0, 0, 0};
    auto hold = [&reach](int up, int down, int across) {
        reach._above = std::max(reach._above, up);
        reach._below = std::max(reach._below, down);
        reach._across = std::max(reach._across, across);
    };
    for (const FigureSheet &f : FigureSheets) {
        const int w = f._w * s;
        const int h = f._h * s;
        // Halves are taken as h / 2 and h - h / 2 so that odd sizes lose no pixel: a height of 33
        // reaches 16 up and 17 down, as FigureRect lays it out.
        hold(h / 2 - top, low + h - h / 2, side + w - w / 2);
    }
    constexpr int LeastBaseDrop = 4;
    constexpr int MostBaseDrop = 7;
    constexpr int MostBaseShift = 3;
    for (const FigureSheet &b : BaseSheets) {
        const int w = b._w * s;
        const int h = b._h * s;
        // The least drop decides how far up a base may reach and the most drop how far down. The
        // limits must follow the drops and shifts in BaseRect; a larger value there needs the same
        // change here.
        hold(h / 2 - top - LeastBaseDrop * s, low + MostBaseDrop * s + h - h / 2,
             side + MostBaseShift * s + w - w / 2);
    }
    const int cell = SymbolCellSize(s == 2 ? 4 : 3);
    constexpr int WorksAside = 12;
    constexpr int WorksDrop = 6;
    constexpr int WorksLower = 7;
    // These figures repeat the offsets of BreastworksPoint. They also cover markers on the centre:
    // at level 4 the works reach 21 - 12 = 9 pixels higher and -3 + 14 = 11 lower than a centred
    // cell.
    hold(cell / 2 - top - WorksDrop * s, low + WorksLower * s + cell - cell / 2,
         side + WorksAside * s + cell - cell / 2);
    return reach;
}

// Compares each direction on its own, so a larger reach one way cannot make up for a smaller one
// another way.
constexpr bool Holds(const HexReach &outer, const HexReach &inner)
{
    return inner._above <= outer._above && inner._below <= outer._below &&
           inner._across <= outer._across;
}
// A gunboat reaches 77 pixels up at level 4: the view's reach covers it.
static_assert(Holds(MapDraw::Reach3DLevel3, ForcesReach(PointsLevel3, 1)));
// Checked at compile time: a taller sheet or a wider offset stops the build here instead of
// leaving unpainted edges in the view. Of the 77 pixels up, 21 come from the highest unit point
// and 56 from half the cell.
static_assert(Holds(MapDraw::Reach3DLevel4, ForcesReach(PointsLevel4, 2)));
static_assert(ForcesReach(PointsLevel4, 2)._above == 77);

// Casualty marks: up to 200 bodies light, up to 400 medium, heavy above.
constexpr int BodiesPerMark = 25;
// Eight marks of 25 bodies make one level, which gives the steps at 200 and 400.
constexpr int MarksPerLevel = 8;

// The leader letter stands above the hex's top-left corner cell: so far down from its top.
constexpr int LetterDropLevel3 = 2;
constexpr int LetterDropLevel4 = 3;
int ArmOf(const Counter &counter)
{
    return counter._item == nullptr ? ArmNone : counter._item->Arm();
}

// A counter without an item gives -1, so the switches on kind fall to their default and go on to
// the arm, where ArmNone ends in the default as well.
int KindOf(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

int SubtypeOf(const Counter &counter)
{
    return counter._item == nullptr ? 0 : counter._item->Subtype();
}

bool IsGun(const Counter &counter)
{
    // The arm alone does not make a gun: the item must also be a unit, so a leader or supply item
    // is never treated as one whatever its arm.
    const int arm = ArmOf(counter);
    return KindOf(counter) == ItemUnit && (arm == ArmArtillery || arm == ArmHorseArtillery);
}

// A spiked or uncrewed gun shows its subtype group's spiked row of sheet a, limbered or not.
bool IsDeadGun(const Counter &counter)
{
    return IsGun(counter) && counter.Has(CounterSpiked | CounterUncrewed);
}

int FacingOf(const Counter &counter)
{
    const int f = DirectionIndex(counter._facing);
    // The result is added straight into cell numbers, so an index of 6 or more becomes 0;
    // otherwise it would pick a cell from the next block of facings.
    return f < Facings ? f : 0;
}

// A place in a hex: the direction index of the counter's second direction set; -1 for "None".
int PlaceOf(const Counter &counter)
{
    const int place = DirectionIndex(counter._position);
    return place < Facings ? place : -1;
}

// There is no range check: the type must be one of the seven that FigureType returns.
const FigureSheet &FigureLayout(int type)
{
    return FigureSheets[static_cast<std::size_t>(type)];
}

} // namespace

ZoomDraw::ZoomDraw(Control *engine, QWidget *parent)
    : ForcesDraw(engine, parent)
    , _selected{}
    , _routed_row(0)
{
    XC_TRACE(TraceLevel);
}

ZoomDraw::~ZoomDraw()
{
    XC_TRACE(TraceLevel);
}

bool ZoomDraw::OnCreate()
{
    XC_TRACE(TraceLevel);
    // The lower layers come first, and a failure there ends creation before any art is asked for.
    if (!ForcesDraw::OnCreate()) return false;
    // The last row of the infantry sheet; without the sheet, the first, never a row above it.
    // Its height comes from the file: the sheet is converted only when a level draws with it.
    const ArtSheet *sheet = UnitArtAt(Level4, RoutedSheet);
    // Whole rows only, as the division drops a remainder. A picture 660 pixels high gives 10 rows
    // and so routed row 9; a missing sheet gives 0 rows, which the next step turns into row 0
    // instead of -1.
    const int rows = sheet == nullptr ? 0 : sheet->PictureHeight() / FigureLevel4Height;
    _routed_row = std::max(rows - 1, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Selection

void ZoomDraw::SetSelectedUnits(const int *positions, int count)
{
    // The new list replaces the old selection entirely. Positions outside 0 to 7 are skipped and
    // duplicates do no harm, since each only sets a flag.
    _selected.fill(0);
    for (int i = 0; i < count; ++i)
        if (positions[i] >= 0 && positions[i] < SelectableUnits)
            _selected[static_cast<std::size_t>(positions[i])] = 1;
    // The flags show only in the base cells, so without oblique bases there is nothing to repaint.
    if (Is3D() && _bases) RedrawHex(_current_hex._x, _current_hex._y);
}

void ZoomDraw::ClearSelectedUnits()
{
    // Only the flags change; nothing is redrawn here, so a base already on screen keeps its
    // selected look until its hex is painted again.
    _selected.fill(0);
}

bool ZoomDraw::IsSelected(int position) const
{
    // Any position may be asked about: those past the eighth counter, and the -1 of an empty
    // place, read as not selected.
    return position >= 0 && position < SelectableUnits &&
           _selected[static_cast<std::size_t>(position)] != 0;
}

void ZoomDraw::SetCurrentHex(int column, int row)
{
    // The flags are list positions, not counters. Kept across a change of hex, they would mark
    // whichever units stand at the same positions in the new one.
    ClearSelectedUnits();
    ForcesDraw::SetCurrentHex(column, row);
}

void ZoomDraw::MakeCurrent(int column, int row)
{
    ClearSelectedUnits();
    ForcesDraw::SetCurrentHex(column, row);
}

void ZoomDraw::MakeCurrent(int column, int row, const int *positions, int count)
{
    // The flags are set before the hex changes, so that drawing started by the change already sees
    // them. SetSelectedUnits would not do here, as it redraws the hex that is still current.
    _selected.fill(0);
    for (int i = 0; i < count; ++i)
        if (positions[i] >= 0 && positions[i] < SelectableUnits)
            _selected[static_cast<std::size_t>(positions[i])] = 1;
    // The call names the base class on purpose: this class's own SetCurrentHex would clear the
    // flags just set.
    ForcesDraw::SetCurrentHex(column, row);
}

// ---------------------------------------------------------------------------------------------
// The view chain

void ZoomDraw::RegionDraw(XCDC *dc, int column, int row, int columns, int rows)
{
    // At the flat levels the forces layer does the whole region; nothing of this class is drawn
    // there.
    if (!Is3D()) {
        ForcesDraw::RegionDraw(dc, column, row, columns, rows);
        return;
    }
    // Back to front: row by row, the higher odd columns before the lower even ones.
    for (int r = row; r < row + rows; ++r)
        for (int parity : {1, 0})
            for (int c = column; c < column + columns; ++c)
                if (c % 2 == parity && HexNeedsDrawing(c, r)) DrawForces3D(dc, c, r);
}

void ZoomDraw::RenderOverview(XCDC *dc, int w, int h)
{
    ForcesDraw::RenderOverview(dc, w, h);
}

// ---------------------------------------------------------------------------------------------
// Figures and bases

int ZoomDraw::FigureType(const Counter &counter) const
{
    // The kind is settled first and the arm only afterwards. FigureCell must take the same
    // branches, because its cell number has meaning only on the sheet chosen here.
    switch (KindOf(counter)) {
    case ItemLeader:
        return counter.IsColumn() ? SheetMountedLeader : SheetLeaderOnFoot;
    case ItemSupply:
        // Supply shares the sheet of the limbered guns and has its own row there, WagonRow.
        return SheetLimbered;
    case ItemGunboat:
        return SheetGunboat;
    default:
        break;
    }
    switch (ArmOf(counter)) {
    case ArmInfantry:
        return SheetFoot;
    case ArmCavalry:
        return counter.IsColumn() ? SheetMounted : SheetFoot;
    case ArmArtillery:
    case ArmHorseArtillery:
        // A dead gun is shown unlimbered even when its counter is in column, because the spiked
        // rows are on that sheet.
        return counter.IsColumn() && !IsDeadGun(counter) ? SheetLimbered : SheetUnlimbered;
    default:
        return SheetUnlimbered;
    }
}

int ZoomDraw::FigureCell(const Counter &counter) const
{
    const int f = FacingOf(counter);
    // A negative side is taken as side 0, which keeps the cell number from falling below the row.
    const int side = std::max(SideOf(counter), 0);
    const int sub = SubtypeOf(counter);
    const int wide = Facings * SidesPerRow; // the cells of a row of sheet c
    switch (KindOf(counter)) {
    case ItemLeader:
        return f + Facings * side;
    case ItemSupply:
        return f + Facings * WagonRow;
    case ItemGunboat:
        return f + Facings * sub;
    default:
        break;
    }
    switch (ArmOf(counter)) {
    case ArmInfantry:
        // Routed infantry ignores subtype and formation; only facing and side count. With routed
        // row 9, side 1 and facing 2 the cell is 2 + 6 + 12 * 9 = 116.
        if (counter.IsRouted()) return f + Facings * side + wide * _routed_row;
        // The side is not used here, only the subtype and formation. Subtype 3 in column with
        // facing 2 gives 2 + 12 * 3 + 6 = 44.
        return f + wide * sub + (counter.IsColumn() ? Facings : 0);
    case ArmCavalry:
        // Mounted cavalry has a sheet with six cells a subtype, while dismounted cavalry shares
        // the infantry sheet, where each subtype takes twelve.
        return counter.IsColumn() ? f + Facings * sub : f + wide * sub;
    case ArmArtillery:
    case ArmHorseArtillery: {
        // The row depends on the sheet FigureType chose: dead guns use the spiked row of their
        // subtype, limbered guns a row for each side, and unlimbered guns a row for each subtype.
        const int row = IsDeadGun(counter) ? SpikedRowOf(sub) : counter.IsColumn() ? side : sub;
        return f + Facings * row;
    }
    default:
        return 0;
    }
}

int ZoomDraw::BaseType(const Counter &counter)
{
    switch (KindOf(counter)) {
    case ItemLeader:
        return counter.IsColumn() ? BaseMountedLeader : BaseLeaderOnFoot;
    case ItemSupply:
        return BaseTeam;
    case ItemGunboat:
        return NoSheet;
    default:
        break;
    }
    switch (ArmOf(counter)) {
    case ArmInfantry:
        // Rout is tested before formation, so routed infantry gets the square base even when it is
        // in column.
        if (counter.IsRouted()) return BaseSquare;
        return counter.IsColumn() ? BaseColumn : BaseLine;
    case ArmCavalry:
        return counter.IsColumn() ? BaseSquare : BaseLine;
    case ArmArtillery:
    case ArmHorseArtillery:
        return counter.IsColumn() ? BaseTeam : BaseSquare;
    default:
        return NoSheet;
    }
}

int ZoomDraw::BaseCell(const Counter &counter, HexCoord hex, int position) const
{
    // Opposite facings share a base cell, since a base looks the same from front and back: facings
    // 1 and 4 both give 1.
    const int f = FacingOf(counter) % BaseFacings;
    const bool highlighted = IsHighlighted(counter, hex._x, hex._y);
    // Side and selection are not shown in this state; only the highlight and the facing choose
    // among cells 24 to 29.
    if (!_show_units || !_bases) return (highlighted ? BaseOffHighlighted : BaseOffPlain) + f;
    // The position must be compared together with the hex, because the flags describe the current
    // hex alone.
    const bool selected = hex == _current_hex && IsSelected(position);
    // Facing 4 of side 1, selected and highlighted, gives 1 + 3 + 6 + 12 = 22.
    return f + BaseFacings * std::max(SideOf(counter), 0) + (selected ? BaseSelectedRow : 0) +
           (highlighted ? BaseHighlightedRow : 0);
}

QPoint ZoomDraw::UnitPoint(int column, int row, int place) const
{
    const PointScale &k = Zoom() == Level4 ? PointsLevel4 : PointsLevel3;
    const QPoint c = HexCentre(column, row);
    const int y0 = c.y() - k._d;
    // The places run clockwise from Up. At level 4 place 0 is 5 right and 21 up from the centre,
    // place 1 is 14 right and 12 up, and place 3 is 5 left and 3 up. A place out of range is moved
    // to the nearer end of the list.
    const std::array<QPoint, Places> points = {
        QPoint(c.x() + k._e, y0 - k._b), QPoint(c.x() + k._c, y0), QPoint(c.x() + k._e, y0 + k._b),
        QPoint(c.x() - k._e, y0 + k._b), QPoint(c.x() - k._c, y0), QPoint(c.x() - k._e, y0 - k._b),
    };
    return points[static_cast<std::size_t>(std::clamp(place, 0, Places - 1))];
}

QPoint ZoomDraw::LeaderPoint(int column, int row, int place) const
{
    // The remainder closes the ring, so leader place 5 stands at unit point 0. A leader and the
    // unit of the next place therefore share a point, and the drawing order decides which one
    // covers the other.
    return UnitPoint(column, row, (place + 1) % Places);
}

QPoint ZoomDraw::BreastworksPoint(int column, int row, int place) const
{
    const int s = Zoom() == Level4 ? 2 : 1;
    constexpr int Lower = 7;
    constexpr int Aside = 12;
    constexpr int Down = 6;
    const QPoint p = UnitPoint(column, row, place);
    // The Up and Down sides sit straight below their unit point; the two right sides move outward
    // to the right and the two left sides outward to the left. ForcesReach must allow for the same
    // distances.
    switch (place) {
    case 0:
    case 3:
        return p + QPoint(0, Lower * s);
    case 1:
    case 2:
        return p + QPoint(Aside * s, Down * s);
    default:
        return p + QPoint(-Aside * s, Down * s);
    }
}

XCRect ZoomDraw::BaseRect(const Counter &counter, QPoint point) const
{
    const int type = BaseType(counter);
    if (type == NoSheet) return {};
    const int s = Zoom() == Level4 ? 2 : 1;
    const FigureSheet &sheet = BaseSheets[static_cast<std::size_t>(type)];
    const int w = sheet._w * s;
    const int h = sheet._h * s;
    const int f = FacingOf(counter);
    const bool sideways =
        f == DirectionIndex(DirectionDownLeft) || f == DirectionIndex(DirectionUpRight);
    const bool gun = IsGun(counter);
    const bool mounted = ArmOf(counter) == ArmCavalry && counter.IsColumn();
    int dx = 0;
    // A limbered gun's base moves 2 pixels a scale step, left for Down-Left and right for
    // Up-Right. The other kinds listed below move 3 to the right for both facings, so this case
    // must be tested first.
    if (gun && counter.IsColumn()) {
        constexpr int TeamShift = 2;
        if (f == DirectionIndex(DirectionDownLeft)) dx = -TeamShift * s;
        if (f == DirectionIndex(DirectionUpRight)) dx = TeamShift * s;
    } else if (sideways && (counter.IsLeader() || mounted || gun)) {
        constexpr int Shift = 3;
        dx = Shift * s;
    }
    constexpr int ColumnDrop = 7;
    constexpr int Drop = 6;
    constexpr int GunDrop = 4;
    // The base lies below the point on which the figure is centred, so it comes under the figure's
    // feet. An unlimbered gun facing Up-Right at level 4 ends up 6 right and 8 down.
    int dy = Drop * s;
    if (ArmOf(counter) == ArmInfantry && KindOf(counter) == ItemUnit && counter.IsColumn() &&
        !counter.IsRouted())
        dy = ColumnDrop * s;
    else if (gun && !counter.IsColumn())
        dy = GunDrop * s;
    // The far edges are the near ones plus the full size, so the rectangle matches the cell
    // exactly even at odd sizes; DrawBase uses its width and height to find the cell in the sheet.
    const int x = point.x() + dx - w / 2;
    const int y = point.y() + dy - h / 2;
    return {x, y, x + w, y + h};
}

XCRect ZoomDraw::FigureRect(const Counter &counter, QPoint point) const
{
    const int s = Zoom() == Level4 ? 2 : 1;
    const FigureSheet &sheet = FigureLayout(FigureType(counter));
    const int w = sheet._w * s;
    const int h = sheet._h * s;
    return {point.x() - w / 2, point.y() - h / 2, point.x() - w / 2 + w, point.y() - h / 2 + h};
}

ZoomDraw::HexPlaces ZoomDraw::PlacesOf(int column, int row) const
{
    HexPlaces places;
    int position = 0;
    for (const auto *node = _engine->_units[column][row].Head(); node != nullptr;
         node = node->_next, ++position) {
        const Counter &counter = node->_value;
        const int place = PlaceOf(counter);
        // Counters without a place are left out, but the loop still counts them, so the stored
        // positions stay true list positions as IsSelected expects.
        if (place < 0) continue;
        auto &taken = counter.IsLeader() ? places._leaders : places._units;
        // The entry points into the engine's list and owns nothing, so the result must not outlive
        // a change to that list. Leaders and units have separate tables and do not push each other
        // out of a place.
        taken[static_cast<std::size_t>(place)] = {&counter, position};
    }
    return places;
}

void ZoomDraw::DrawSymbolAt(XCDC *dc, int cell, QPoint centre) const
{
    const int size = SymbolCellSize(Zoom());
    const int left = centre.x() - size / 2;
    const int top = centre.y() - size / 2;
    DrawSymbol(dc, cell, {left, top, left + size, top + size});
}

// ---------------------------------------------------------------------------------------------
// One hex

void ZoomDraw::DrawForces3D(XCDC *dc, int column, int row)
{
    const Control &e = *_engine;
    const QPoint centre = HexCentre(column, row);
    // Ground features and casualties go down first, then the forces, and the markers last so that
    // no figure hides them.
    DrawHexFeatures(dc, column, row);
    DrawCarnage(dc, column, row);
    if (e.HexShowsUnits(column, row)) {
        const HexPlaces places = PlacesOf(column, row);
        // Worked out once, so that bases and figures are clipped alike.
        const bool overlapped = IsOverlapped(column, row, places);
        // All bases are drawn before any figure, so no base covers a figure of its own hex. This
        // pass also runs with units hidden, when the bases take their off cells.
        DrawBases(dc, column, row, places, overlapped);
        if (_show_units) DrawFigures(dc, column, row, places, overlapped);
    } else if (e.IsInContact(column, row) && _show_units) {
        DrawBreastworks3D(dc, column, row);
        DrawSymbolAt(dc,
                     e.HexSide(column, row) == 0 ? UnionContactCell3D : ConfederateContactCell3D,
                     centre);
    } else if (!e.Breastworks(column, row).IsEmpty()) {
        DrawBreastworks3D(dc, column, row);
    }
    if (e.CostFlag(column, row)) DrawSymbolAt(dc, CostMarkCell3D, centre);
    const Objective &objective = e._objectives[column][row];
    if (_show_objectives && objective.IsObjective())
        DrawSymbolAt(dc, objective._owner == 0 ? ObjectiveCell3D : ObjectiveCell3D + 1, centre);
    // A source of -1 means none; otherwise the number is the side, and sides other than 0 use the
    // second cell.
    const int source = e._source[column][row];
    if (_supply_sources && source != -1)
        DrawSymbolAt(dc, source == 0 ? SupplySourceCell3D : SupplySourceCell3D + 1, centre);
    DrawTrenchValue(dc, column, row);
}

void ZoomDraw::DrawCarnage(XCDC *dc, int column, int row)
{
    const Control &e = *_engine;
    if (!_show_units || !_carnage || !e.HasBodies(column, row)) return;
    const QPoint centre = HexCentre(column, row);
    // The variant comes from the hex's coordinates, not from chance, so every redraw shows the
    // same picture. Hex 7, 5 gives 12 and so light variant 12 % 5 = 2.
    const int mix = column + row;
    for (int side : {0, 1}) {
        const int n = e.BodiesCount(column, row, side);
        if (n <= 0) continue;
        // Both divisions round up. 200 bodies make 8 marks and level 1, 201 make 9 marks and level
        // 2, and 401 make 17 marks and level 3.
        const int level =
            ((n + BodiesPerMark - 1) / BodiesPerMark + MarksPerLevel - 1) / MarksPerLevel;
        // Each side has its own row of the symbol sheet, so moving on by a full row of cells keeps
        // the same mark for the other side.
        const int side_cells = SymbolColumns * side;
        if (level == 1)
            DrawSymbolAt(dc, CarnageLightCell3D + side_cells + mix % 5, centre);
        else if (level == 2)
            DrawSymbolAt(dc, CarnageMediumCell3D + side_cells + mix % 2, centre);
        else
            DrawSymbolAt(dc, CarnageHeavyCell3D + side_cells, centre);
    }
    if (e.FirstSideBodiesMark(column, row))
        DrawSymbolAt(dc, FirstSideBodiesCell3D + mix % 3, centre);
    if (e.SecondSideBodiesMark(column, row))
        DrawSymbolAt(dc, SecondSideBodiesCell3D + mix % 2, centre);
}

void ZoomDraw::DrawBreastworksSide(XCDC *dc, int column, int row, int place)
{
    if (!_engine->Breastworks(column, row).Contains(DirectionBits[static_cast<std::size_t>(place)]))
        return;
    DrawSymbolAt(dc, BreastworksCell3D + place, BreastworksPoint(column, row, place));
}

void ZoomDraw::DrawBreastworks3D(XCDC *dc, int column, int row)
{
    // This holds for all six sides at once. DrawFigures calls DrawBreastworksSide directly, so
    // that its works can be mixed in among the figures.
    if (!_engine->IsHexVisible(column, row)) return;
    // Back to front: Up, Up-Right, Up-Left, Down-Right, Down-Left, Down.
    for (int place : {0, 1, 5, 2, 4, 3})
        DrawBreastworksSide(dc, column, row, place);
}

bool ZoomDraw::IsOverlapped(int column, int row, const HexPlaces &places) const
{
    // The front places: Up-Right, Down-Right, Down, Down-Left.
    bool front = false;
    const DirectionSet works = _engine->Breastworks(column, row);
    for (int place : {1, 2, 3, 4}) {
        const auto i = static_cast<std::size_t>(place);
        front = front || places._units[i]._counter != nullptr ||
                places._leaders[i]._counter != nullptr || works.Contains(DirectionBits[i]);
    }
    // With nothing at the front places there is nothing to cover, and the neighbours need not be
    // looked at.
    if (!front) return false;
    const int level = LevelAt(column, row);
    for (int direction : {DirectionDown, DirectionDownRight, DirectionDownLeft}) {
        HexCoord next;
        // A neighbour counts only when it exists and is strictly higher; ground of equal height
        // leaves the hex unclipped.
        if (NeighbourOf(column, row, direction, next) && LevelAt(next._x, next._y) > level)
            return true;
    }
    return false;
}

void ZoomDraw::PushFrontClip(XCDC *dc, int column, int row)
{
    // All a hex may draw, less the higher hexes in front: a tall figure keeps its top.
    const QPoint c = HexCentre(column, row);
    // The starting rectangle is the full reach of the level, not the hex's own outline, since
    // figures rise far above it. Whoever calls this must call PopClip once afterwards.
    const HexReach reach = Reach3D();
    PushClip(dc, FrontClip(dc, column, row,
                           {c.x() - reach._across, c.y() - reach._above, c.x() + reach._across,
                            c.y() + reach._below}));
}

void ZoomDraw::DrawBase(XCDC *dc, HexCoord hex, const PlacedCounter &placed, QPoint point)
{
    if (placed._counter == nullptr) return;
    const Counter &counter = *placed._counter;
    const int type = BaseType(counter);
    if (type == NoSheet) return;
    const XCRect rect = BaseRect(counter, point);
    const bool highlighted = IsHighlighted(counter, hex._x, hex._y);
    // Colours take the place of the base art and are drawn even when bases are switched off, so
    // this test comes before the next one.
    if (_colors) {
        DrawColors(dc, counter, hex, rect, highlighted);
        return;
    }
    // With bases off, a highlighted counter still gets its base while units are shown, so that the
    // highlight can be seen.
    if (!_bases && !(_show_units && highlighted)) return;
    const ArtSheet *sheet = BaseArt(type);
    if (sheet == nullptr) return;
    const int cell = BaseCell(counter, hex, placed._position);
    const FigureSheet &layout = BaseSheets[static_cast<std::size_t>(type)];
    // The cell number is split into column and row of the sheet: with 6 cells a row, cell 22 is
    // column 4, row 3. Multiplying by the size of the rectangle gives the pixel corner.
    sheet->Draw(
        dc, rect,
        QPoint(cell % layout._per_row * rect.Width(), cell / layout._per_row * rect.Height()));
}

void ZoomDraw::DrawBases(XCDC *dc, int column, int row, const HexPlaces &places, bool overlapped)
{
    const HexCoord hex(column, row);
    auto unit = [&](int place) {
        DrawBase(dc, hex, places._units[static_cast<std::size_t>(place)],
                 UnitPoint(column, row, place));
    };
    auto leader = [&](int place) {
        DrawBase(dc, hex, places._leaders[static_cast<std::size_t>(place)],
                 LeaderPoint(column, row, place));
    };
    // Places 0 and 5 lie at the back and are drawn before the clip, so a higher hex in front does
    // not cut them; IsOverlapped does not look at them either.
    unit(0);
    leader(0);
    unit(5);
    leader(5);
    if (overlapped) PushFrontClip(dc, column, row);
    unit(1);
    leader(1);
    // From here the leader comes before the unit of the same place: leader 4 stands at unit point
    // 5, farther back than unit 4.
    leader(4);
    unit(4);
    leader(2);
    unit(2);
    leader(3);
    unit(3);
    // Must match the push above, or the clip would stay in force for the hexes drawn next.
    if (overlapped) PopClip(dc);
}

void ZoomDraw::DrawFigure(XCDC *dc, const PlacedCounter &placed, QPoint point)
{
    if (placed._counter == nullptr) return;
    const Counter &counter = *placed._counter;
    const int type = FigureType(counter);
    const ArtSheet *sheet = UnitArtAt(_zoom, type);
    // A counter whose sheet is missing is left out, and the rest of the hex is still drawn.
    if (sheet == nullptr) return;
    const XCRect rect = FigureRect(counter, point);
    const int cell = FigureCell(counter);
    const int per_row = FigureLayout(type)._per_row;
    sheet->Draw(dc, rect, QPoint(cell % per_row * rect.Width(), cell / per_row * rect.Height()));
}

void ZoomDraw::DrawFigures(XCDC *dc, int column, int row, const HexPlaces &places, bool overlapped)
{
    auto unit = [&](int place) {
        DrawFigure(dc, places._units[static_cast<std::size_t>(place)],
                   UnitPoint(column, row, place));
    };
    auto leader = [&](int place) {
        DrawFigure(dc, places._leaders[static_cast<std::size_t>(place)],
                   LeaderPoint(column, row, place));
    };
    auto works = [&](int place) {
        DrawBreastworksSide(dc, column, row, place);
    };
    // The order of units and leaders is the one in DrawBases. The works of the back sides come
    // before the figures at their place, so the figures stand in front of them.
    works(0);
    unit(0);
    leader(0);
    works(5);
    unit(5);
    leader(5);
    if (overlapped) PushFrontClip(dc, column, row);
    works(1);
    unit(1);
    leader(1);
    leader(4);
    unit(4);
    works(2);
    leader(2);
    unit(2);
    works(4);
    leader(3);
    unit(3);
    // The works on the Down side are nearest the viewer and so cover the figures behind them.
    works(3);
    // The letter comes after all figures but still inside the clip, so a higher hex in front may
    // cover part of it.
    DrawLeaderLetter(dc, column, row, places);
    if (overlapped) PopClip(dc);
}

void ZoomDraw::DrawLeaderLetter(XCDC *dc, int column, int row, const HexPlaces &places)
{
    // The placed commander of the highest formation; the first in list order on a tie.
    const Counter *best = nullptr;
    int best_position = 0;
    int best_echelon = 0;
    for (const PlacedCounter &placed : places._leaders) {
        const Counter *leader = placed._counter;
        if (leader == nullptr || !leader->IsCommandingLeader()) continue;
        const Item *formation = leader->Formation();
        if (formation == nullptr || !formation->IsFormation()) continue;
        // A smaller type number ranks higher. The table is ordered by place and not by list, so a
        // tie has to be settled by comparing the stored positions.
        const int echelon = formation->Type();
        if (best == nullptr || echelon < best_echelon ||
            (echelon == best_echelon && placed._position < best_position)) {
            best = leader;
            best_position = placed._position;
            best_echelon = echelon;
        }
    }
    // The choice is made before the side is checked: if the best leader's side is hidden, no
    // letter is drawn, and no lower commander takes its place.
    if (best == nullptr || !_leaders_on_top || IsHidden(SideOf(*best))) return;
    const int size = SymbolCellSize(Zoom());
    const QPoint c = HexCentre(column, row);
    const int x = c.x() - size / 2;
    const int y = c.y() - size / 2 + (Zoom() == Level4 ? LetterDropLevel4 : LetterDropLevel3);
    const QString letter = EchelonLetter(best_echelon);
    const int saved = dc->SaveDC();
    SetHexTextStyle(dc);
    dc->SetTextColor(BlackColour);
    // The black copies, each moved diagonally, form an outline. The white letter must come last,
    // on top of them, to stay readable on any ground.
    for (const QPoint d : Diagonals)
        dc->TextOut(x + d.x(), y + d.y(), letter);
    dc->SetTextColor(TextWhite);
    dc->TextOut(x, y, letter);
    // Restores the text style and colour, so that later drawing on the same context is not
    // affected.
    dc->RestoreDC(saved);
}
